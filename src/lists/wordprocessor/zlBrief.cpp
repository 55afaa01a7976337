/*
 * Keeps one letter as plain fields and turns them into the text that merge fields ask for. Loading
 * an address row resets the record and sets the recipient; lookups by field name then return
 * stored values, formatted dates, fallback wording or an address composed on the spot. Because
 * loading resets, sender and subject have to be filled in afterwards. ZLBriefInit creates the
 * shared record and ZLBriefFinalize deletes it and sets the pointer back to null.
 */
#include "lists/wordprocessor/zlBrief.h"

#include "core/ZLText.h"
#include "platform/os/Clock.h"

#include <QSqlRecord>
#include <iterator>

TZLBrief *gBrief = nullptr;


TZLBrief::TZLBrief() : Datum(os::Clock::now()) {}

void TZLBrief::Clear()
{
    // The assignment below overwrites the whole object, so the header lines have to be copied out
    // first. Its fresh record also supplies the new Datum.
    const QString k1 = Kopfzeile1, k2 = Kopfzeile2, k3 = Kopfzeile3;
    *this = TZLBrief();
    Kopfzeile1 = k1;
    Kopfzeile2 = k2;
    Kopfzeile3 = k3;
}

QString TZLBrief::EMPFPostanschrift() const
{
    if (!Postanschrift.isEmpty())
        return Postanschrift;
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // Parts are separated by CRLF in this order, and the search for "Postfach" below looks only at
    // these four, case-sensitively.
    for (const QString *part : {&EMPFAnrede, &EMPFName1, &EMPFName2, &EMPFName3})
        text = JoinNonEmpty(text, *part, crlf);
    // A post-office box replaces the street.
    if (!text.contains(QLatin1String("Postfach")))
        text = JoinNonEmpty(text, JoinNonEmpty(EMPFStrasse, EMPFHausNr, QStringLiteral(" ")), crlf);
    // The country is left out for "D" only: "A", "1010", "Wien" give "A 1010  Wien", with two
    // spaces before the town, while "D" leaves just the postcode and town.
    QString ort = (EMPFStaat == QLatin1String("D")) ? QString() : EMPFStaat;
    ort = JoinNonEmpty(ort, EMPFPLZ, QStringLiteral(" "));
    ort = JoinNonEmpty(ort, EMPFOrt, QStringLiteral("  "));
    return JoinNonEmpty(text, ort, crlf);
}

QString TZLBrief::GetFieldText(const QString &FieldName, const QString &OldText) const
{
    // Paired with names by position: entry i here is the value for names[i], so a new field goes
    // to the same place in both arrays and the asserted count rises with it.
    const QString *same[] = {
        &Versandart,      &Kopfzeile1,      &Kopfzeile2,       &Kopfzeile3,      &Betreff,         &Bearbeiter,
        &IhrZeichen,      &MeinZeichen,     &Grussformel,      &AbsenderPLZ,     &AbsenderOrt,     &AbsenderStrasse,
        &AbsenderHausNr,  &AbsenderTelefon, &AbsenderFax,      &AbsenderEMail,   &AbsenderInternet, &EMPFAnrede,
        &EMPFName1,       &EMPFName2,       &EMPFName3,        &EMPFStrasse,     &EMPFHausNr,      &EMPFStaat,
        &EMPFPLZ,         &EMPFOrt,         &EMPFTelefon,      &EMPFFax,         &EMPFInternet,    &EMPFName,
        &EMPFVorname};
    static const char *const names[] = {
        "Versandart",     "Kopfzeile1",      "Kopfzeile2",  "Kopfzeile3",    "Betreff",          "Bearbeiter",
        "IhrZeichen",     "MeinZeichen",     "Grussformel", "AbsenderPLZ",   "AbsenderOrt",      "AbsenderStrasse",
        "AbsenderHausNr", "AbsenderTelefon", "AbsenderFax", "AbsenderEMail", "AbsenderInternet", "EMPFAnrede",
        "EMPFName1",      "EMPFName2",       "EMPFName3",   "EMPFStrasse",   "EMPFHausNr",       "EMPFStaat",
        "EMPFPLZ",        "EMPFOrt",         "EMPFTelefon", "EMPFFax",       "EMPFInternet",     "EMPFName",
        "EMPFVorname"};
    static_assert(std::size(names) == 31);
    for (size_t i = 0; i < std::size(names); ++i)
        if (FieldName == QLatin1String(names[i]))
            return *same[i];
    if (FieldName == QLatin1String("Datum"))
        return Datum.date().toString(QStringLiteral("dd.MM.yyyy"));
    // "Ort" as a merge field is the sender's town, whereas the column "Ort" read in ZLDatenFromDB
    // is the recipient's.
    if (FieldName == QLatin1String("Ort"))
        return AbsenderOrt;
    if (FieldName == QLatin1String("EMPFGeburtsdatum"))
        return EMPFGeburtsdatum.isValid() ? EMPFGeburtsdatum.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    if (FieldName == QLatin1String("Briefanrede"))
        return Briefanrede.isEmpty() ? QStringLiteral("Sehr geehrte Damen und Herren") : Briefanrede;
    if (FieldName == QLatin1String("AbsenderAdresszeile"))
        return AbsenderAdresszeile.isEmpty() ? QStringLiteral("*** Adresszeile ***") : AbsenderAdresszeile;
    if (FieldName == QLatin1String("EMPFPostanschrift"))
        return EMPFPostanschrift();
    return OldText;
}

void TZLBrief::ZLDatenFromDB(const QSqlRecord &row)
{
    // A record without columns leaves the previous letter untouched; one whose columns are all
    // NULL still clears it.
    if (row.isEmpty())
        return;
    Clear();
    const auto take = [&row](const char *column, QString &target) {
        const int i = row.indexOf(QLatin1String(column));
        // A column the table lacks leaves its field empty, as Clear() left it, so address tables
        // of different shape can be read.
        if (i >= 0)
            target = row.value(i).toString();
    };
    take("Briefanrede", Briefanrede);
    take("Anrede", EMPFAnrede);
    take("Name1", EMPFName1);
    take("Name2", EMPFName2);
    take("Name3", EMPFName3);
    take("Strasse", EMPFStrasse);
    take("HausNr", EMPFHausNr);
    take("Staat", EMPFStaat);
    take("PLZ", EMPFPLZ);
    take("Ort", EMPFOrt);
    take("Telefon1", EMPFTelefon);
    take("Fax", EMPFFax);
    take("EMail", EMPFEMail);
    take("Internet", EMPFInternet);
    take("Vorname", EMPFVorname);
    take("Name", EMPFName);
    take("Geschlecht", EMPFGeschlecht);
    const int g = row.indexOf(QLatin1String("Geburtstag"));
    if (g >= 0)
        EMPFGeburtsdatum = row.value(g).toDateTime();
}

void ZLBriefInit()
{
    if (!gBrief)
        gBrief = new TZLBrief;
}

void ZLBriefFinalize()
{
    delete gBrief;
    gBrief = nullptr;
}
