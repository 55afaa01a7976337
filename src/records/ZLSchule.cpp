/*
 * Holds the record of one school, loads and saves it as an ini file, exports it as XML and answers
 * merge fields by name. LoadData clears the record, reads texts, levels and the school year from
 * datafile, and only then the dates, because the year names the section they sit in. SaveData uses
 * the same tables of member pointers, so a table row is read and written alike. GetFieldText finds
 * its function in a hashed index over the merge-field table. The shared gSchule exists between
 * ZLSchuleInit and ZLSchuleFinalize and is null outside that span.
 */
#include "records/ZLSchule.h"
#include "platform/os/PrivateFiles.h"

#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/os/Clock.h"
#include "records/ZLIniText.h"
#include "records/ZLSchueler.h"
#include "records/ZLTextUtil.h"
#include "records/ZLZeugnis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamWriter>
#include <stdexcept>

TZLSchule *gSchule = nullptr;

using records::asciiLower;

TZLSchule::TZLSchule()
{
    // The day is read once, so school year and half-year cannot come from two different days when
    // the call runs over midnight.
    const QDate today = os::Clock::today();
    Schuljahr = SchuljahrFromDate(today, QStringLiteral("/"));
    Halbjahr = HalbjahrFromDate(today);
    Gruppenbezeichnung = QStringLiteral("Klasse");
}

// Empties the listed fields, then sets school year and half-year to those of today. LoadData calls
// this first and relies on it: today's values are its fallback for missing keys. datafile is not
// in the lists and must stay out of them, because LoadData reads from that path right after the
// call.
void TZLSchule::Clear()
{
    // The loop runs over addresses, because a list of the strings themselves would hold copies,
    // and clearing those would leave the members as they were.
    for (QString *s : {&schulname1,
                       &schulname2,
                       &schulname3,
                       &ort,
                       &ortsteil,
                       &plz,
                       &strasse,
                       &Telefon,
                       &fax,
                       &email,
                       &internet,
                       &schultraeger,
                       &Landkreis,
                       &bezirksregierung,
                       &bundesland,
                       &schulformen,
                       &schulnummer,
                       &Unfallverband,
                       &UnfallverbandMitgliedsNr,
                       &KontoInhaber,
                       &KontoNr,
                       &KontoBLZ,
                       &KontoBank,
                       &LeitungName,
                       &LeitungUnterschrift,
                       &SLESchuleHS,
                       &SLESchuleRS,
                       &SLESchuleGY,
                       &SLESchuleGE,
                       &SLEDatumHJAusgabe,
                       &SLEDatumHJRueckgabe,
                       &SLEDatumEMKonferenz,
                       &SLEDatumEMAusgabe,
                       &SLEDatumASAusgabe,
                       &SLEDatumASAnmeldung,
                       &SLEDatumASRueckgabe})
        s->clear();
    for (QDate *d :
         {&DatErsterSchultagHJ1, &DatLetzterSchultagHJ1, &DatErsterSchultagHJ2, &DatLetzterSchultagHJ2,
          &DatEinschulung, &DatZeugniskonferenzHJ1, &DatZeugnisAusgabeHJ1, &DatZeugniskonferenzHJ2,
          &DatZeugnisAusgabeHJ2, &DatZeugnisausgabeAbgaenger, &DatSLEKonferenz, &DatSLEAusgabe})
        *d = QDate();
    const QDate today = os::Clock::today();
    Schuljahr = SchuljahrFromDate(today, QStringLiteral("/"));
    Halbjahr = HalbjahrFromDate(today);
}

QString TZLSchule::Schulform1() const
{
    return GetToken(schulformen, QLatin1Char(','), 1);
}

// ---------------------------------------------------------------- merge fields

namespace {

using SchuleFn = QString (*)(const TZLSchule &s, const QString &cr);

// One merge name and the function that produces its text. A null fn marks a name whose function is
// defined below the table; schuleIndex fills it in.
struct SchuleFeld {
    const char16_t *name;
    SchuleFn fn;
};

// A lambda without captures converts to the plain function pointer SchuleFn. The second parameter
// is the line break, which fields taken from one member have no use for.
#define TEXT(member) [](const TZLSchule &s, const QString &) { return s.member; }
#define DATE(member) [](const TZLSchule &s, const QString &) { return DateToStrDef(s.member); }

// The order of the rows is the order FieldNames returns. Several names may lead to the same
// member, as EMail and E-Mail do. Two names must differ by more than the case of A to Z, since
// schuleIndex stores them in lower case and a later row would replace an earlier one.
const SchuleFeld kSchuleFelder[] = {
    {u"Schulname", TEXT(schulname1)},
    {u"Schulname1", TEXT(schulname1)},
    {u"Schulname2", TEXT(schulname2)},
    {u"Schulname3", TEXT(schulname3)},
    {u"Straße", TEXT(strasse)},
    {u"Strasse", TEXT(strasse)},
    {u"PLZOrt", [](const TZLSchule &s, const QString &) { return s.plz + QLatin1Char(' ') + s.ort; }},
    {u"PLZ", TEXT(plz)},
    {u"Ort", TEXT(ort)},
    {u"Ortsteil", TEXT(ortsteil)},
    {u"Telefon", TEXT(Telefon)},
    {u"Fax", TEXT(fax)},
    {u"EMail", TEXT(email)},
    {u"E-Mail", TEXT(email)},
    {u"Internet", TEXT(internet)},
    {u"Schulnummer", TEXT(schulnummer)},
    {u"Schulträger", TEXT(schultraeger)},
    {u"Schultraeger", TEXT(schultraeger)},
    {u"Landkreis", TEXT(Landkreis)},
    {u"Bezirksregierung", TEXT(bezirksregierung)},
    {u"Schulbehoerde", TEXT(bezirksregierung)},
    {u"Bundesland", TEXT(bundesland)},
    {u"Schulform", TEXT(schulformen)},
    {u"Schulformen", TEXT(schulformen)},
    {u"Schulform1", [](const TZLSchule &s, const QString &) { return s.Schulform1(); }},
    {u"Gruppenbezeichnung", TEXT(Gruppenbezeichnung)},
    {u"StufeVon", [](const TZLSchule &s, const QString &) { return QString::number(s.StufeVon); }},
    {u"StufeBis", [](const TZLSchule &s, const QString &) { return QString::number(s.StufeBis); }},
    {u"Unfallverband", TEXT(Unfallverband)},
    {u"UnfallverbandMitgliedsNr", TEXT(UnfallverbandMitgliedsNr)},
    {u"LeitungName", TEXT(LeitungName)},
    {u"LeiterUnterschrift", TEXT(LeitungUnterschrift)},
    {u"UnterschriftSL", TEXT(LeitungUnterschrift)},
    {u"Schuljahr", TEXT(Schuljahr)},
    {u"Halbjahr",
     [](const TZLSchule &s, const QString &) {
         // 3 covers both half-years and prints "1. und 2.", while 2 prints "2.". LoadData takes
         // just 1 or 2 from the ini file, so a 3 does not come from there.
         return s.Halbjahr == 3 ? QStringLiteral("1. und 2.")
                                : QString::number(s.Halbjahr) + QLatin1Char('.');
     }},
    {u"StrasseOrt",
     [](const TZLSchule &s, const QString &) {
         return s.strasse + QStringLiteral(", ") + s.plz + QLatin1Char(' ') + s.ort;
     }},
    {u"OrtDatum",
     [](const TZLSchule &s, const QString &) {
         // Uses the day of the call, not a stored date, and no leading zeros: 5 March 2024 with
         // ort "Musterhausen" gives "Musterhausen, den 5.3.2024".
         return s.ort + QStringLiteral(", den ") + os::Clock::today().toString(QStringLiteral("d.M.yyyy"));
     }},
    {u"KontoInhaber", TEXT(KontoInhaber)},
    {u"KontoNummer", TEXT(KontoNr)},
    {u"KontoBLZ", TEXT(KontoBLZ)},
    {u"KontoBank", TEXT(KontoBank)},
    {u"KontoIBAN", TEXT(KontoIBAN)},
    {u"KontoBIC", TEXT(KontoBIC)},
    {u"DatZeugnisausgabe", DATE(DatZeugnisausgabe)},
    {u"DatZeugniskonferenz", DATE(DatZeugniskonferenz)},
    {u"DatErsterSchultagHJ1", DATE(DatErsterSchultagHJ1)},
    {u"DatErsterSchultagHJ2", DATE(DatErsterSchultagHJ2)},
    {u"DatLetzterSchultagHJ1", DATE(DatLetzterSchultagHJ1)},
    {u"DatLetzterSchultagHJ2", DATE(DatLetzterSchultagHJ2)},
    {u"DatZeugnisausgabeHJ1", DATE(DatZeugnisAusgabeHJ1)},
    {u"DatZeugnisausgabeHJ2", DATE(DatZeugnisAusgabeHJ2)},
    {u"DatZeugnisausgabeAbgaenger", DATE(DatZeugnisausgabeAbgaenger)},
    {u"DatEinschulung", DATE(DatEinschulung)},
    {u"DatSLEKonferenz", DATE(DatSLEKonferenz)},
    {u"DatSLEAusgabe", DATE(DatSLEAusgabe)},
    {u"EM_KDatum", TEXT(SLEDatumEMKonferenz)},
    {u"SLEDatumEMKonferenz", TEXT(SLEDatumEMKonferenz)},
    {u"EM_ADatum", TEXT(SLEDatumEMAusgabe)},
    {u"SLEDatumEMAusgabe", TEXT(SLEDatumEMAusgabe)},
    {u"SLESchuleHS", TEXT(SLESchuleHS)},
    {u"SLESchuleRS", TEXT(SLESchuleRS)},
    {u"SLESchuleGY", TEXT(SLESchuleGY)},
    {u"SLESchuleGE", TEXT(SLESchuleGE)},
    {u"Elternsprechtag", TEXT(Elternsprechtag)},
    {u"Unterrichtsbeginn", TEXT(Unterrichtsbeginn)},
    {u"BriefkopfZ1", TEXT(BriefkopfZ1)},
    {u"BriefkopfZ2", TEXT(BriefkopfZ2)},
    {u"BriefkopfZ3", TEXT(BriefkopfZ3)},
    {u"BriefUnterschrift", TEXT(BriefUnterschrift)},
    {u"BriefBearbeitet", TEXT(BriefBearbeitet)},
    {u"BriefAdresszeile",
     [](const TZLSchule &s, const QString &) {
         if (!s.BriefAdresszeile.isEmpty())
             return s.BriefAdresszeile;
         return s.schulname1 + QLatin1Char(' ') + s.plz + QLatin1Char(' ') + s.ort;
     }},
    {u"BriefPostanschrift", nullptr},
    {u"Postanschrift", nullptr},
    {u"BriefTelFaxMail", nullptr},
    {u"Brief_TelFaxMail", nullptr},
};

#undef TEXT
#undef DATE

QString postanschrift(const TZLSchule &s, const QString &cr)
{
    // A stored address replaces the assembled one as a whole and keeps its own line breaks; cr has
    // no effect on it.
    if (!s.BriefPostanschrift.isEmpty())
        return s.BriefPostanschrift;
    QString out;
    for (const QString &part :
         {s.schulname1, s.schulname2, s.schulname3, s.strasse, s.plz + QLatin1Char(' ') + s.ort})
        out = JoinNonEmpty(out, part, cr);
    return out;
}

// Each entry is tested before its prefix is added, because "Fax " with an empty number would no
// longer count as empty. A school with telephone and e-mail but no fax gets two entries with one
// cr between them.
QString telFaxMail(const TZLSchule &s, const QString &cr)
{
    QString out;
    if (!s.Telefon.isEmpty())
        out = JoinNonEmpty(out, QStringLiteral("Tel. ") + s.Telefon, cr);
    if (!s.fax.isEmpty())
        out = JoinNonEmpty(out, QStringLiteral("Fax ") + s.fax, cr);
    if (!s.email.isEmpty())
        out = JoinNonEmpty(out, QStringLiteral("E-Mail ") + s.email, cr);
    return out;
}

// The hash is a local static, built on the first call and shared by later ones, so a lookup need
// not walk the table.
const QHash<QString, SchuleFn> &schuleIndex()
{
    static const QHash<QString, SchuleFn> index = [] {
        QHash<QString, SchuleFn> h;
        for (const SchuleFeld &f : kSchuleFelder) {
            SchuleFn fn = f.fn;
            const QString name = QString::fromUtf16(f.name);
            // Resolves the null rows by name: BriefTelFaxMail and Brief_TelFaxMail contain the
            // tested part and get telFaxMail, the other two get postanschrift. Another row with
            // nullptr would become an address unless this choice is extended.
            if (!fn)
                fn = name.contains(QLatin1String("TelFaxMail")) ? &telFaxMail : &postanschrift;
            // GetFieldText passes its argument through the same function, and both sides must keep
            // doing so. Umlauts are not folded: "SCHULTRAEGER" finds its row, "SCHULTRÄGER" does
            // not find "Schulträger".
            h.insert(asciiLower(name), fn);
        }
        return h;
    }();
    return index;
}

} // namespace

QString TZLSchule::GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const
{
    const auto &index = schuleIndex();
    const auto it = index.constFind(asciiLower(fieldName));
    // An unknown name hands back oldText. A known text field that is empty gives an empty string
    // and not oldText, so the caller can tell the two apart.
    return it == index.constEnd() ? oldText : (*it)(*this, aCR);
}

QStringList TZLSchule::FieldNames()
{
    QStringList names;
    for (const SchuleFeld &f : kSchuleFelder)
        names << QString::fromUtf16(f.name);
    return names;
}

// Clamps each end on its own, so -3 to 25 becomes 0 to 20. The ends are not swapped; StufeVon may
// still lie above StufeBis afterwards.
void TZLSchule::StufenBegrenzen()
{
    StufeVon = qBound(MinStufe, StufeVon, MaxStufe);
    StufeBis = qBound(MinStufe, StufeBis, MaxStufe);
}

// Replaces the content of strings and returns the number of levels: 5 to 10 gives "5" up to "10"
// and the result 6. The limits are applied again because the members are public and can be set
// without StufenBegrenzen. StufeVon above StufeBis gives an empty list and 0.
int TZLSchule::StufenToSrings(QStringList &strings) const
{
    strings.clear();
    const int bis = qMin(StufeBis, MaxStufe);
    for (int stufe = qMax(StufeVon, MinStufe); stufe <= bis; ++stufe)
        strings << QString::number(stufe);
    return strings.size();
}

// ---------------------------------------------------------------- legacy ini file

namespace {

// Written for an unset date. readIniDate turns it back into a null date, which keeps a date left
// empty apart from a missing key.
const QString kZeroDate = QStringLiteral("30.12.1899");

QString iniDate(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : kZeroDate;
}

// Blank or unreadable text gives def, kZeroDate gives a null date even when def is valid, and text
// that parses gives that day.
QDate readIniDate(const ZLIniText &ini, const QString &section, const QString &key, const QDate &def)
{
    const QString text = ini.value(section, key).trimmed();
    if (text.isEmpty())
        return def;
    // Has to come before the parsing: 30.12.1899 is a valid calendar day and would be returned as
    // a real date.
    if (text == kZeroDate)
        return {};
    // The single letters in the pattern also take days and months without a leading zero, such as
    // 1.8.2024.
    const QDate d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return d.isValid() ? d : def;
}

} // namespace

// Couples each member with its database name and its ini key, which can differ, as
// Aufsichtsbehörde and Bezirksregierung do. LoadData and SaveData walk the table once per teil, so
// a new text needs just a row here to be read and written. If it should not start empty,
// defaultFor needs its ini key as well.
std::span<const TSchulTextFeld> SchulTextFelder()
{
    // Static, because the returned span only points at the array, which has to outlive the call.
    static const TSchulTextFeld felder[] = {
        {&TZLSchule::schulname1, u"Schulname1", u"Schulname1", 1},
        {&TZLSchule::schulname2, u"Schulname2", u"Schulname2", 1},
        {&TZLSchule::schulname3, u"Schulname3", u"Schulname3", 1},
        {&TZLSchule::strasse, u"Strasse", u"Strasse", 1},
        {&TZLSchule::plz, u"PLZ", u"PLZ", 1},
        {&TZLSchule::ort, u"Ort", u"Ort", 1},
        {&TZLSchule::ortsteil, u"Ortsteil", u"Ortsteil", 1},
        {&TZLSchule::Telefon, u"Telefon", u"Telefon", 1},
        {&TZLSchule::fax, u"Fax", u"Fax", 1},
        {&TZLSchule::email, u"EMail", u"eMail", 1},
        {&TZLSchule::internet, u"Internet", u"Internet", 1},
        {&TZLSchule::schultraeger, u"Schulträger", u"Schultraeger", 1},
        {&TZLSchule::Landkreis, u"Landkreis", u"Landkreis", 1},
        {&TZLSchule::bezirksregierung, u"Aufsichtsbehörde", u"Bezirksregierung", 1},
        {&TZLSchule::bundesland, u"Bundesland", u"Bundesland", 1},
        {&TZLSchule::Unfallverband, u"Unfallverband", u"Unfallverband", 1},
        {&TZLSchule::UnfallverbandMitgliedsNr, u"UnfallverbandMitgliedsNr", u"UnfallverbandMitgliedsNr", 1},
        {&TZLSchule::schulformen, u"Schulformen", u"Schulformen", 1},
        {&TZLSchule::schulnummer, u"Schulnummer", u"Schulnummer", 1},
        {&TZLSchule::Gruppenbezeichnung, u"Gruppenbezeichnung", u"Gruppenbezeichnung", 2},
        {&TZLSchule::LeitungName, u"LeitungName", u"LeitungName", 2},
        {&TZLSchule::LeitungUnterschrift, u"LeitungUnterschrift", u"LeitungUnterschrift", 2},
        {&TZLSchule::BriefkopfZ1, u"BriefkopfZ1", u"BriefkopfZ1", 2},
        {&TZLSchule::BriefkopfZ2, u"BriefkopfZ2", u"BriefkopfZ2", 2},
        {&TZLSchule::BriefkopfZ3, u"BriefkopfZ3", u"BriefkopfZ3", 2},
        {&TZLSchule::BriefBearbeitet, u"BriefBearbeitet", u"BriefBearbeitet", 3},
        {&TZLSchule::BriefUnterschrift, u"BriefUnterschrift", u"BriefUnterschrift", 3},
        {&TZLSchule::BriefAdresszeile, u"BriefAdresszeile", u"BriefAdresszeile", 3},
        {&TZLSchule::BriefPostanschrift, nullptr, u"BriefPostanschrift", 3},
        {&TZLSchule::KontoInhaber, u"KontoInhaber", u"KontoInhaber", 3},
        {&TZLSchule::KontoNr, u"KontoNr", u"KontoNr", 3},
        {&TZLSchule::KontoBLZ, u"KontoBLZ", u"KontoBLZ", 3},
        {&TZLSchule::KontoBank, u"KontoBank", u"KontoBank", 3},
        {&TZLSchule::KontoIBAN, u"KontoIBAN", u"KontoIBAN", 3},
        {&TZLSchule::KontoBIC, u"KontoBIC", u"KontoBIC", 3},
    };
    return felder;
}

// LoadData and SaveData walk this table in a single pass without looking at teil, and they pass no
// default for its texts.
std::span<const TSchulTextFeld> SchulSLETextFelder()
{
    static const TSchulTextFeld felder[] = {
        {&TZLSchule::SLESchuleHS, u"SLESchuleHS", u"SLESchuleHS", 1},
        {&TZLSchule::SLESchuleRS, u"SLESchuleRS", u"SLESchuleRS", 1},
        {&TZLSchule::SLESchuleGY, u"SLESchuleGY", u"SLESchuleGY", 1},
        {&TZLSchule::SLESchuleGE, u"SLESchuleGE", u"SLESchuleGE", 1},
        {&TZLSchule::SLEDatumHJAusgabe, u"SLEDatumHJAusgabe", u"SLEDatumHJAusgabe", 1},
        {&TZLSchule::SLEDatumHJRueckgabe, u"SLEDatumHJRueckgabe", u"SLEDatumHJRueckgabe", 1},
        {&TZLSchule::SLEDatumEMKonferenz, u"SLEDatumEMKonferenz", u"SLEDatumEMKonferenz", 1},
        {&TZLSchule::SLEDatumEMAusgabe, u"SLEDatumEMAusgabe", u"SLEDatumEMAusgabe", 1},
        {&TZLSchule::SLEDatumASAusgabe, u"SLEDatumASAusgabe", u"SLEDatumASAusgabe", 1},
        {&TZLSchule::SLEDatumASAnmeldung, u"SLEDatumASAnmeldung", u"SLEDatumASAnmeldung", 1},
        {&TZLSchule::SLEDatumASRueckgabe, u"SLEDatumASRueckgabe", u"SLEDatumASRueckgabe", 1},
    };
    return felder;
}

namespace {

struct IniDate {
    const char16_t *key;
    QDate TZLSchule::*field;
};

// The dates of the current half-year. LoadData pairs these rows by position with its array of
// defaults, so both must keep the same order and length.
const IniDate kTermine[] = {
    {u"DatErsterSchultagHJ", &TZLSchule::DatErsterSchultagHJ},
    {u"DatLetzterSchultagHJ", &TZLSchule::DatLetzterSchultagHJ},
    {u"DatZeugniskonferenz", &TZLSchule::DatZeugniskonferenz},
    {u"DatZeugnisausgabe", &TZLSchule::DatZeugnisausgabe},
};
// The dates of the whole year. They go into a section of their own for each school year, so the
// keys need no year in their names.
const IniDate kJahresTermine[] = {
    {u"ErsterSchultagHJ1", &TZLSchule::DatErsterSchultagHJ1},
    {u"LetzterSchultagHJ1", &TZLSchule::DatLetzterSchultagHJ1},
    {u"ZeugniskonferenzHJ1", &TZLSchule::DatZeugniskonferenzHJ1},
    {u"ZeugnisausgabeHJ1", &TZLSchule::DatZeugnisAusgabeHJ1},
    {u"ErsterSchultagHJ2", &TZLSchule::DatErsterSchultagHJ2},
    {u"LetzterSchultagHJ2", &TZLSchule::DatLetzterSchultagHJ2},
    {u"ZeugniskonferenzHJ2", &TZLSchule::DatZeugniskonferenzHJ2},
    {u"ZeugnisausgabeHJ2", &TZLSchule::DatZeugnisAusgabeHJ2},
    {u"Einschulung", &TZLSchule::DatEinschulung},
    {u"SLEKonferenz", &TZLSchule::DatSLEKonferenz},
    {u"SLEAusgabe", &TZLSchule::DatSLEAusgabe},
    {u"ZeugnisausgabeAbgaenger", &TZLSchule::DatZeugnisausgabeAbgaenger},
};

// Start values for keys the ini file does not hold, looked up by the ini key and not by the
// database name. A key without an entry gives an empty string.
QString defaultFor(const QString &key)
{
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("Schulname1"), QStringLiteral("Schulzentrum Musterhausen")},
        {QStringLiteral("Schulname2"), QStringLiteral("Grundschule")},
        {QStringLiteral("PLZ"), QStringLiteral("0000")},
        {QStringLiteral("Ort"), QStringLiteral("Musterhausen")},
        {QStringLiteral("Bundesland"), QStringLiteral("NI")},
        {QStringLiteral("Schulformen"), QStringLiteral("GS")},
        {QStringLiteral("Gruppenbezeichnung"), QStringLiteral("Klasse")},
    };
    return defaults.value(key);
}

// Cuts the start year out of the school year: "2023/2024" gives TERMINE_SJ2023. Schuljahr must
// therefore begin with its four-digit start year, both when loading and when saving.
QString perYearSection(const QString &schuljahr)
{
    return QStringLiteral("TERMINE_SJ") + schuljahr.left(4);
}

const QString kSchule = QStringLiteral("SCHULE");
const QString kTermineSection = QStringLiteral("TERMINE");
const QString kSLE = QStringLiteral("SLE");
const QString kZeugnis = QStringLiteral("Zeugnis");

} // namespace

// Fills the record from datafile. A non-empty aSchuljahr takes the place of the stored school year
// and so decides which section the dates come from. Schuljahr and Halbjahr must be settled before
// any date is read, and the dates of the whole year before those of the half-year, which fall back
// on them.
void TZLSchule::LoadData(const QString &aSchuljahr)
{
    Clear();
    const ZLIniText ini = ZLIniText::fromFile(datafile);
    auto readTexts = [&](int teil) {
        for (const TSchulTextFeld &t : SchulTextFelder()) {
            if (t.teil != teil)
                continue;
            const QString key = QString::fromUtf16(t.ini);
            this->*t.feld = ini.value(kSchule, key, defaultFor(key));
        }
    };
    readTexts(1);
    StufeVon = ini.intValue(kSchule, QStringLiteral("StufeVon"), 1);
    StufeBis = ini.intValue(kSchule, QStringLiteral("StufeBis"), 13);
    // Runs as soon as both ends are read, so StufeBis=99 in the file leaves 20 in the record.
    StufenBegrenzen();
    readTexts(2);
    BriefkopfArt = qint8(ini.intValue(kSchule, QStringLiteral("BriefkopfArt"), 0));
    readTexts(3);
    // Undoes the encoding of SaveData, which stores each CR LF of the address as "#".
    BriefPostanschrift.replace(QLatin1Char('#'), QLatin1String("\r\n"));
    // The default is the value Clear has just set, so without a stored key today's school year
    // remains.
    Schuljahr = ini.value(kSchule, QStringLiteral("Schuljahr"), Schuljahr);
    // Only the two half-years exist; anything else keeps the current one.
    if (const int halbjahr = ini.intValue(kSchule, QStringLiteral("Halbjahr"), Halbjahr);
        halbjahr == 1 || halbjahr == 2)
        Halbjahr = halbjahr;
    if (!aSchuljahr.isEmpty())
        Schuljahr = aSchuljahr;

    const QString jahr = perYearSection(Schuljahr);
    // The null default leaves a date unset when this year's section lacks it; nothing is carried
    // over from another year.
    for (const IniDate &d : kJahresTermine)
        this->*d.field = readIniDate(ini, jahr, QString::fromUtf16(d.key), QDate());
    Elternsprechtag = ini.value(jahr, QStringLiteral("Elternsprechtag"));
    Unterrichtsbeginn = ini.value(jahr, QStringLiteral("Unterrichtsbeginn"));

    const bool hj1 = Halbjahr == 1;
    // In the order of kTermine: first day, last day, conference, issue. With Halbjahr 2 and no
    // DatZeugnisausgabe key in TERMINE, the field takes the value of DatZeugnisAusgabeHJ2.
    const QDate defaults[] = {hj1 ? DatErsterSchultagHJ1 : DatErsterSchultagHJ2,
                              hj1 ? DatLetzterSchultagHJ1 : DatLetzterSchultagHJ2,
                              hj1 ? DatZeugniskonferenzHJ1 : DatZeugniskonferenzHJ2,
                              hj1 ? DatZeugnisAusgabeHJ1 : DatZeugnisAusgabeHJ2};
    // A date stored in TERMINE wins over the one from the year's section. SaveData writes
    // kZeroDate for an unset date and readIniDate returns that as null, so a date saved empty
    // stays empty and does not fall back.
    for (int i = 0; i < 4; ++i)
        this->*kTermine[i].field =
            readIniDate(ini, kTermineSection, QString::fromUtf16(kTermine[i].key), defaults[i]);

    for (const TSchulTextFeld &t : SchulSLETextFelder())
        this->*t.feld = ini.value(kSLE, QString::fromUtf16(t.ini));
    // The two settings for averages live in gZeugnisnoten, not in this record; without that object
    // they are skipped.
    if (gZeugnisnoten) {
        // Averages are shown with one or two decimal places.
        gZeugnisnoten->DNotenFormat = qBound(1, ini.intValue(kZeugnis, QStringLiteral("DNotenFormat"), 1), 2);
        gZeugnisnoten->DNotenBerechnungsmethode =
            ini.intValue(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"), 0);
    }
}

// Returns false when no path is set, the folder does not exist and cannot be made, or the file
// cannot be opened or committed. Sections and keys must match those of LoadData, or a value would
// come back as its default.
bool TZLSchule::SaveData() const
{
    if (datafile.isEmpty())
        return false;
    const QFileInfo info(datafile);
    ForceDirectoriesSafe(info.absolutePath());
    // Looks at the folder itself instead of relying on the call before it, so a folder that could
    // not be created ends the save here.
    if (!info.absoluteDir().exists())
        return false;

    ZLIniText ini;
    auto writeTexts = [&](int teil) {
        for (const TSchulTextFeld &t : SchulTextFelder())
            if (t.teil == teil)
                ini.setValue(kSchule, QString::fromUtf16(t.ini), this->*t.feld);
    };
    writeTexts(1);
    ini.setInt(kSchule, QStringLiteral("StufeVon"), StufeVon);
    ini.setInt(kSchule, QStringLiteral("StufeBis"), StufeBis);
    writeTexts(2);
    ini.setInt(kSchule, QStringLiteral("BriefkopfArt"), BriefkopfArt);
    writeTexts(3);
    // The pass for teil 3 has already set this key with raw line breaks. It is set again from a
    // copy, since replace changes its string and the method is const. The lines "A" and "B" are
    // stored as "A#B".
    QString post = BriefPostanschrift;
    ini.setValue(kSchule, QStringLiteral("BriefPostanschrift"),
                 post.replace(QLatin1String("\r\n"), QLatin1String("#")));
    ini.setValue(kSchule, QStringLiteral("Schuljahr"), Schuljahr);
    ini.setInt(kSchule, QStringLiteral("Halbjahr"), Halbjahr);
    for (const IniDate &d : kTermine)
        ini.setValue(kTermineSection, QString::fromUtf16(d.key), iniDate(this->*d.field));
    const QString jahr = perYearSection(Schuljahr);
    for (const IniDate &d : kJahresTermine)
        ini.setValue(jahr, QString::fromUtf16(d.key), iniDate(this->*d.field));
    ini.setValue(jahr, QStringLiteral("Elternsprechtag"), Elternsprechtag);
    ini.setValue(jahr, QStringLiteral("Unterrichtsbeginn"), Unterrichtsbeginn);
    for (const TSchulTextFeld &t : SchulSLETextFelder())
        ini.setValue(kSLE, QString::fromUtf16(t.ini), this->*t.feld);
    // Without gZeugnisnoten the values 1 and 0 are written, the same defaults LoadData reads with.
    ini.setInt(kZeugnis, QStringLiteral("DNotenFormat"), gZeugnisnoten ? gZeugnisnoten->DNotenFormat : 1);
    ini.setInt(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"),
               gZeugnisnoten ? gZeugnisnoten->DNotenBerechnungsmethode : 0);

    // The text is complete in memory before datafile is opened. commit has to follow the write,
    // and its result is the result of the save.
    os::PrivateFile file(datafile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ini.toText().toUtf8());
    return file.commit();
}

// ---------------------------------------------------------------- XML school data

void TZLSchule::SaveDataXML(const QString &fileName) const
{
    // Unlike SaveData, this method reports failure by exception: here when the file cannot be
    // opened, and at the end when writing or committing failed.
    os::PrivateFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Schuldaten.xml kann nicht geschrieben werden");
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab per level
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("ZLS-Schuldaten"));
    // Writes the element even for an empty value, so each name passed to it appears in the file.
    auto el = [&xml](const char *name, const QString &value) {
        xml.writeTextElement(QString::fromLatin1(name), value);
    };
    // gProg may be null; the name and version set on the Qt application then take its place.
    el("Programm", gProg ? gProg->PName : QCoreApplication::applicationName());
    el("Programmversion", gProg ? gProg->PVersion : QCoreApplication::applicationVersion());
    el("Datum", QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    el("Schuljahr", Schuljahr);
    el("Halbjahr", QString::number(Halbjahr));

    xml.writeStartElement(QStringLiteral("Schule"));
    el("Schulname1", schulname1);
    el("Schulname2", schulname2);
    el("Schulname3", schulname3);
    el("Strasse", strasse);
    el("PLZ", plz);
    el("Ort", ort);
    el("Telefon", Telefon);
    el("Fax", fax);
    el("E-Mail", email);
    el("Internet", internet);
    el("Schulformen", schulformen);
    el("Land", bundesland);
    el("Schulbehoerde", bezirksregierung);
    el("Landkreis", Landkreis);
    el("Schultraeger", schultraeger);
    el("Schulleitung", LeitungName);
    el("SchulleitungUnterschrift", LeitungUnterschrift);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Schullaufbahnempfehlung"));
    el("SLEStandardschuleHS", SLESchuleHS);
    el("SLEStandardschuleRS", SLESchuleRS);
    el("SLEStandardschuleGY", SLESchuleGY);
    el("SLEStandardschuleGE", SLESchuleGE);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Schuljahre"));
    xml.writeStartElement(QStringLiteral("Schuljahr"));
    xml.writeAttribute(QStringLiteral("SJ"), Schuljahr);
    xml.writeAttribute(QStringLiteral("HJ"), QString::number(Halbjahr));
    // Leaves the element out for an unset date, where el would write an empty one. The comparison
    // also drops kZeroDate, which is a valid QDate. The day is taken as midnight UTC, so 1
    // February 2024 prints as 2024-02-01T00:00:00Z in any local time zone.
    auto dateEl = [&](const char *name, const QDate &d) {
        if (d.isValid() && d > QDate(1899, 12, 31))
            el(name, d.startOfDay(Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    };
    dateEl("DatumZeugnisausgabe", DatZeugnisausgabe);
    dateEl("DatumZeugniskonferenz", DatZeugniskonferenz);
    dateEl("DatumErsterSchultag", DatErsterSchultagHJ);
    dateEl("DatumLetzterSchultag", DatLetzterSchultagHJ);
    el("Elternsprechtag", Elternsprechtag);
    el("Unterrichtsbeginn", Unterrichtsbeginn);
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    // hasError covers a write that failed while the elements were produced; the commit runs only
    // if there was none.
    if (xml.hasError() || !file.commit())
        throw std::runtime_error("Schuldaten.xml kann nicht geschrieben werden");
}

// ---------------------------------------------------------------- unit life

void ZLSchuleInit()
{
    // Each object is created only when its pointer is null, so a second call keeps the existing
    // ones and their data.
    if (!gSchule)
        gSchule = new TZLSchule;
    if (!gSchueler)
        gSchueler = new TZLSchueler;
}

// Setting the pointers to null allows a repeated call, since deleting null does nothing, and lets
// ZLSchuleInit create fresh objects.
void ZLSchuleFinalize()
{
    delete gSchule;
    gSchule = nullptr;
    delete gSchueler;
    gSchueler = nullptr;
}
