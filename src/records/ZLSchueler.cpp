/*
 * Fills the merge fields of templates from one pupil record. GetFieldText looks the field name up
 * in a fixed table of small functions, each of which gets the record, the text already in place
 * and the caller's line break, and returns the text to print. A name that is not in the table but
 * holds a slash is read as a pair of male and female wordings. The same table supplies the list of
 * field names, so one new row serves both. Results also depend on the clock, the system locale and
 * the open school, so the same record can print differently on another day.
 */
#include "records/ZLSchueler.h"

#include "core/ZLDatum.h"
#include "core/ZLText.h"
#include "platform/os/Clock.h"
#include "records/ZLAuswahl.h"
#include "records/ZLIniText.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLTextUtil.h"

#include <QHash>
#include <QLocale>

// Null until something assigns it. The methods below work on their own object and never read this
// pointer.
TZLSchueler *gSchueler = nullptr;

using records::dateText;

TZLSchueler::TZLSchueler()
{
    // Upper case like Clear, so that an unloaded record compares as "M" throughout.
    Geschlecht = QStringLiteral("M");
}

// Assigning a fresh record resets every member at once, so a newly added member needs no line here
// as long as its default is right.
void TZLSchueler::Clear()
{
    *this = TZLSchueler();
    // Marks a record without a pupil number; snrText prints SNR only from 1 upwards.
    SNR = -1;
    Geschlecht = QStringLiteral("M");
    // Because of this date a cleared record still prints Zugangdatum, ZugangHJ and ZugangSJ.
    Zugangdatum = os::Clock::today();
}

// Fills the record with an invented pupil for samples. Whatever the record held before is lost.
void TZLSchueler::SetMusterdaten()
{
    // Has to come first: it empties the members not set below, and run later it would wipe the
    // sample values.
    Clear();
    SNR = 9999;
    Name = QStringLiteral("Mustermann");
    Vorname = QStringLiteral("Manfred");
    Geburtsdatum = QDate(2011, 2, 10);
    Geburtsort = QStringLiteral("Musterhausen");
    Kreis = QStringLiteral("Musterstadt");
    Geschlecht = QStringLiteral("M");
    Staat = QStringLiteral("DE");
    Religion = QStringLiteral("EV");
    Strasse = QStringLiteral("Musterweg");
    HausNr = QStringLiteral("10");
    PLZ = QStringLiteral("00000");
    Ort = QStringLiteral("Musterstadt");
    Telefon = QStringLiteral("0000-0001");
    Telefon2 = QStringLiteral("0000-0002");
    Fax = QStringLiteral("0000-0004");
    EMail = QStringLiteral("manfred.mustermann@example.org");
    Schulform = QStringLiteral("GS");
    Stufe = 3;
    Klasse = QStringLiteral("3a");
}

// Returns the salutation without the leading "Sehr", since anredeEB writes that word with a
// capital or a small letter depending on its place. The match is exact; any other or empty title
// gets the neutral form.
QString AnredeGeehrt(const QString &anrede)
{
    if (anrede == QLatin1String("Herr"))
        return QStringLiteral("geehrter Herr");
    if (anrede == QLatin1String("Frau"))
        return QStringLiteral("geehrte Frau");
    return QStringLiteral("geehrte(r) Frau/Herr");
}

// ---------------------------------------------------------------- merge fields

namespace {

// Holds references only, so it must not outlive the GetFieldText call that builds it. "old" is the
// text returned when a field has nothing to say, "cr" the line break the caller wants between
// address lines.
struct Ctx {
    const TZLSchueler &s;
    const QString &old;
    const QString &cr;
};

using SchuelerFn = QString (*)(const Ctx &);

// One row of the table. The function is a plain pointer, so a lambda used here cannot capture
// anything; all it needs must come through Ctx.
struct SchuelerFeld {
    const char16_t *name;
    SchuelerFn fn;
};

// For levels, where 0 stands for "not set" and must not appear in print.
QString number0Empty(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

// A negative number of years means there is no age to print. Unlike in number0Empty, 0 is a real
// value here and prints as "0".
QString ageText(int years)
{
    return years < 0 ? QString() : QString::number(years);
}

// The age on a fixed day of the clock's current calendar year, whether that day has passed or is
// still to come.
int ageAt(const TZLSchueler &s, int month, int day)
{
    return records::wholeYears(s.Geburtsdatum, QDate(os::Clock::today().year(), month, day));
}

// The formats passed here use "mm" for the month. Qt's own date formats read "mm" as minutes, so
// the text has to go through FormatDateText and not through toString.
QString birthPart(const TZLSchueler &s, const QString &format)
{
    return s.Geburtsdatum.isValid() ? FormatDateText(s.Geburtsdatum.startOfDay(), format) : QString();
}

QString label(const char *liste, const QString &code)
{
    return GetBezeichnungFromName(QString::fromLatin1(liste), code);
}

// Codes of a comma list, each replaced by its label, joined by ", ".
QString labels(const char *liste, const QString &codes)
{
    QStringList out;
    // Empty parts are skipped, so a doubled or trailing comma adds no entry. Each code is trimmed
    // before the lookup, so "A, B" finds "B" and not " B".
    for (const QString &code : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << label(liste, code.trimmed());
    return out.join(QStringLiteral(", "));
}

// A flag that is not set returns "old". The table rows pass the text already in place, which then
// stays; zInfo passes an empty text so that the flag drops out of its list.
QString flagText(bool flag, const QString &name, const QString &old)
{
    return flag ? name : old;
}

// A flag that is not set gives an empty text here, so it replaces the old text, where flagText
// would keep it.
QString xText(bool flag)
{
    return flag ? QStringLiteral("X") : QString();
}

// Midnight counts as "no time" and prints nothing, the same as an invalid time. The hour has no
// leading zero: five past seven is "7:05".
QString timeText(const QTime &t)
{
    return t.isValid() && t > QTime(0, 0) ? t.toString(QStringLiteral("H:mm")) : QString();
}

// The amount is a whole number of ten-thousandths. 125000 gives 12 and the rest 5000, which loses
// its zeros and prints as "12,5" where the system's decimal sign is a comma. 120000 leaves no
// fraction and prints "12". Zero and negative amounts print nothing.
QString beitragText(qint64 beitrag)
{
    if (beitrag <= 0)
        return {};
    QString text = QString::number(beitrag / 10000);
    // The padding keeps the place value: 10500 leaves the rest 500, which must become "0500" and
    // then "05" for "1,05"; without it the result would read "1,5".
    QString frac = QString::number(beitrag % 10000).rightJustified(4, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        text += QLocale::system().decimalPoint() + frac;
    return text;
}

// With all three parts empty only the two blanks remain, and trimming turns them into an empty
// text.
QString ebText(const QString &anrede, const QString &vorname, const QString &name)
{
    return (anrede + QLatin1Char(' ') + vorname + QLatin1Char(' ') + name).trimmed();
}

// Builds the address block for the parents: who it goes to, then the street, then postcode and
// town on one line. The second parent is named before the first, as in anredeEB and nameVornameEB.
QString postanschriftEB(const Ctx &c)
{
    const TZLSchueler &s = c.s;
    QString first;
    // This test must stay ahead of the comparison below, because two empty surnames are equal too
    // and would end up in the shared surname case.
    if (s.EB1Name.isEmpty() && s.EB2Name.isEmpty())
        first = QStringLiteral("An die Erziehungsberechtigten von") + c.cr + s.Vorname + QLatin1Char(' ') +
                s.Name;
    else if (s.EB1Name == s.EB2Name)
        first = JoinNonEmpty(JoinNonEmpty(s.EB2Vorname, s.EB1Vorname, QStringLiteral(" und ")), s.EB2Name,
                             QStringLiteral(" "));
    else
        first =
            JoinNonEmpty(JoinNonEmpty(s.EB2Vorname, s.EB2Name, QStringLiteral(" ")),
                         JoinNonEmpty(s.EB1Vorname, s.EB1Name, QStringLiteral(" ")), QStringLiteral(" und "));
    QString out = JoinNonEmpty(first, s.Strasse, c.cr);
    out = JoinNonEmpty(out, s.PLZ, c.cr);
    return JoinNonEmpty(out, s.Ort, QStringLiteral(" "));
}

// One salutation for both parents: "Sehr geehrte Frau Muster," and on the next line "sehr geehrter
// Herr Beispiel". A parent without a surname is left out, and with neither surname the general
// form is used.
QString anredeEB(const Ctx &c)
{
    const TZLSchueler &s = c.s;
    QString out;
    if (!s.EB2Name.isEmpty())
        out = QStringLiteral("Sehr ") + AnredeGeehrt(s.EB2Anrede) + QLatin1Char(' ') + s.EB2Name;
    if (!s.EB1Name.isEmpty()) {
        const QString eb1 = AnredeGeehrt(s.EB1Anrede) + QLatin1Char(' ') + s.EB1Name;
        // The first parent starts the sentence only if the second gave no text; otherwise "sehr"
        // follows a comma and is written small.
        out = out.isEmpty() ? QStringLiteral("Sehr ") + eb1
                            : out + QLatin1Char(',') + c.cr + QStringLiteral("sehr ") + eb1;
    }
    if (out.trimmed().isEmpty())
        out = QStringLiteral("Sehr geehrte Erziehungsberechtigte");
    return out;
}

// Surname first: "Muster, Petra und Jan" for a shared surname, "Muster, Petra und Beispiel, Jan"
// for different ones.
QString nameVornameEB(const Ctx &c)
{
    const TZLSchueler &s = c.s;
    if (s.EB1Name != s.EB2Name)
        return JoinNonEmpty(JoinNonEmpty(s.EB2Name, s.EB2Vorname, QStringLiteral(", ")),
                            JoinNonEmpty(s.EB1Name, s.EB1Vorname, QStringLiteral(", ")),
                            QStringLiteral(" und "));
    return JoinNonEmpty(s.EB2Name, JoinNonEmpty(s.EB2Vorname, s.EB1Vorname, QStringLiteral(" und ")),
                        QStringLiteral(", "));
}

// Collects the flags that are set, parted by commas, and puts the emergency note behind a dash, as
// in "Fahrschüler, Schulessen - Hinweis".
QString zInfo(const Ctx &c)
{
    const TZLSchueler &s = c.s;
    QString out;
    const QString empty;
    out = JoinNonEmpty(out, flagText(s.Fahrschueler, QStringLiteral("Fahrschüler"), empty),
                       QStringLiteral(", "));
    out = JoinNonEmpty(out, flagText(s.Ganztagsschule, QStringLiteral("Ganztagsschule"), empty),
                       QStringLiteral(", "));
    out =
        JoinNonEmpty(out, flagText(s.Schulessen, QStringLiteral("Schulessen"), empty), QStringLiteral(", "));
    out = JoinNonEmpty(out, flagText(s.Nichtschwimmer, QStringLiteral("Nichtschwimmer"), empty),
                       QStringLiteral(", "));
    return JoinNonEmpty(out, s.Notfallhinweis, QStringLiteral(" - "));
}

// The school year comes from the open school, and an empty one is used while no school is open. A
// stated year of enrolment wins over the enrolment date; with neither, the text already in place
// stays.
QString schulbesuchsjahr(const Ctx &c)
{
    const int start = SchuljahrToJahr(gSchule ? gSchule->Schuljahr : QString());
    if (c.s.Einschuljahr >= 1)
        return QString::number(SchulbesuchsjahrFromJahr(start, c.s.Einschuljahr));
    if (c.s.Einschuldatum.isValid())
        return QString::number(SchulbesuchsjahrFromDatum(start, c.s.Einschuldatum));
    return c.old;
}

// Falls back in steps: the pupil number from 1 upwards, then PIDCode, then the record's ID.
QString snrText(const TZLSchueler &s)
{
    if (s.SNR >= 1)
        return QString::number(s.SNR);
    if (s.ID > 0)
        return s.PIDCode.isEmpty() ? QString::number(s.ID) : s.PIDCode;
    return {}; // a cleared record has no pupil number to print
}

// The macros keep the table to one line per field. Each expands to a lambda without captures, and
// they are undefined after the table because such short names would clash with other code.
#define T(member) [](const Ctx &c) { return c.s.member; }
#define D(member) [](const Ctx &c) { return dateText(c.s.member); }
// Takes one entry of a comma list; the table counts the entries from 1, as the field names do.
#define TOK(member, n) [](const Ctx &c) { return GetToken(c.s.member, QLatin1Char(','), n); }
// Looks the member's code up in the named list and prints its label, where T prints the code
// itself.
#define LBL(liste, member) [](const Ctx &c) { return label(liste, c.s.member); }
#define X(member) [](const Ctx &c) { return xText(c.s.member); }

// Names are matched exactly, including letter case. Several names may share one member, as
// "Geburtsland" and "Herkunftsland" do. Renaming or removing a row changes what a template using
// that name prints: the name then falls through to the rules at the end of GetFieldText.
const SchuelerFeld kSchuelerFelder[] = {
    {u"Geschlecht", T(Geschlecht)},
    {u"Name", T(Name)},
    {u"Vorname", T(Vorname)},
    {u"Vorname1", [](const Ctx &c) { return c.s.Vorname.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty); }},
    {u"NameVorname", [](const Ctx &c) { return JoinNonEmpty(c.s.Name, c.s.Vorname, QStringLiteral(", ")); }},
    {u"NameVN",
     [](const Ctx &c) {
         // "Manfred" becomes "M.", so the field reads "Mustermann, M."; without a first name there
         // is no lone point.
         const QString initial = c.s.Vorname.isEmpty() ? QString() : c.s.Vorname.left(1) + QLatin1Char('.');
         return JoinNonEmpty(c.s.Name, initial, QStringLiteral(", "));
     }},
    {u"ID", [](const Ctx &c) { return QString::number(c.s.ID); }},
    {u"MVJ", [](const Ctx &) { return QStringLiteral("X"); }},
    {u"SNR", [](const Ctx &c) { return snrText(c.s); }},
    {u"Geburtsdatum", D(Geburtsdatum)},
    {u"Geburtsjahr", [](const Ctx &c) { return birthPart(c.s, QStringLiteral("yyyy")); }},
    {u"Geburtsmonat", [](const Ctx &c) { return birthPart(c.s, QStringLiteral("mm")); }},
    {u"GeburtsdatumMMMM",
     [](const Ctx &c) {
         return birthPart(c.s, QStringLiteral("mmmm"));
     }},
    {u"GeburtsdatumTT", [](const Ctx &c) { return birthPart(c.s, QStringLiteral("dd")); }},
    {u"GeburtsdatumT", [](const Ctx &c) { return birthPart(c.s, QStringLiteral("d")); }},
    // A day that does not exist in the later year (29 February) prints nothing.
    {u"Geburtsdatum_3J", [](const Ctx &c) { return DatePlusYearsText(c.s.Geburtsdatum, 3); }},
    {u"Geburtsdatum_5J", [](const Ctx &c) { return DatePlusYearsText(c.s.Geburtsdatum, 5); }},
    {u"Alter",
     [](const Ctx &c) {
         // Tested before the unit is added, so that a missing age does not leave the word "Jahre"
         // standing alone.
         const int years = records::wholeYears(c.s.Geburtsdatum, os::Clock::today());
         return years < 0 ? QString() : QString::number(years) + QStringLiteral(" Jahre");
     }},
    {u"Alter_KZ", [](const Ctx &c) { return ageText(records::wholeYears(c.s.Geburtsdatum, os::Clock::today())); }},
    {u"Alter_0103", [](const Ctx &c) { return ageText(ageAt(c.s, 3, 1)); }},
    {u"Alter_0110", [](const Ctx &c) { return ageText(ageAt(c.s, 10, 1)); }},
    {u"AlterImKalenderjahr",
     [](const Ctx &c) {
         // The plain difference of the years, whether or not the birthday has passed: born in
         // 2011, the pupil counts as 14 throughout 2025.
         return c.s.Geburtsdatum.isValid() ? QString::number(os::Clock::today().year() - c.s.Geburtsdatum.year())
                                           : QString();
     }},
    {u"Geburtsort", T(Geburtsort)},
    {u"Herkunftsland", T(Herkunftsland)},
    {u"Geburtsland", T(Herkunftsland)},
    {u"Kreis", T(Kreis)},
    {u"Staat", T(Staat)},
    {u"Staat_BZ", LBL("STAAT", Staat)},
    {u"Staat2", T(Staat2)},
    {u"Staat2_BZ", LBL("STAAT", Staat2)},
    {u"Religion", T(Religion)},
    {u"Religion_BZ", LBL("KONFESSION", Religion)},
    {u"Schulform", T(Schulform)},
    {u"Schulform_BZ", LBL("SCHULFORM", Schulform)},
    {u"Schulform_T", LBL("SCHULFORM", Schulform)},
    {u"SchulformB", LBL("SCHULFORM", Schulform)},
    {u"Schulzweig", [](const Ctx &c) { return SchulzweigBezeichnung(c.s.Schulform); }},
    {u"Stufe", [](const Ctx &c) { return number0Empty(c.s.Stufe); }},
    {u"Klasse", T(Klasse)},
    {u"Gruppe", T(Gruppe)},
    {u"Einschuldatum", D(Einschuldatum)},
    {u"Einschuljahr",
     [](const Ctx &c) {
         // The stated year comes before the year of the date, the same order as in
         // schulbesuchsjahr.
         if (c.s.Einschuljahr >= 1)
             return QString::number(c.s.Einschuljahr);
         return c.s.Einschuldatum.isValid() ? QString::number(c.s.Einschuldatum.year()) : QString();
     }},
    {u"Schulbesuchsjahr", &schulbesuchsjahr},
    {u"Einschulschule", T(Einschulschule)},
    {u"Einschulungschule", T(Einschulschule)},
    {u"Zugangdatum", D(Zugangdatum)},
    {u"Zugangschule", T(Zugangschule)},
    {u"ZugangVon", T(Zugangschule)},
    {u"Zugangstufe", [](const Ctx &c) { return number0Empty(c.s.Zugangstufe); }},
    {u"ZugangHJ",
     [](const Ctx &c) {
         // The point makes it an ordinal, as in "2." for the second half-year.
         return c.s.Zugangdatum.isValid() ? QString::number(HalbjahrFromDate(c.s.Zugangdatum)) + QLatin1Char('.')
                                          : QString();
     }},
    {u"ZugangSJ",
     [](const Ctx &c) {
         return c.s.Zugangdatum.isValid() ? SchuljahrFromDate(c.s.Zugangdatum, QStringLiteral("/")) : QString();
     }},
    {u"Abgangdatum", D(Abgangdatum)},
    {u"Abgangschule", T(Abgangschule)},
    {u"AbgangNach", T(Abgangschule)},
    {u"Abgangstufe", [](const Ctx &c) { return number0Empty(c.s.Abgangstufe); }},
    {u"Abschluss", T(Abschluss)},
    {u"AbschlussBezeichnung", LBL("ABSCHLUSS", Abschluss)},
    {u"Abschluss_BZ", LBL("ABSCHLUSS", Abschluss)},
    {u"Berufswunsch", T(Berufswunsch)},
    {u"Bildungsgang", LBL("BERUF", AusbildungsberufKZ)},
    {u"AusbildungsberufKZ", T(AusbildungsberufKZ)},
    {u"Ausbildungsberuf",
     [](const Ctx &c) {
         // The label is narrowed by the pupil's gender, with the slash as the mark between the two
         // wordings; "Bildungsgang" prints the same label unchanged.
         return GenderAlternative(label("BERUF", c.s.AusbildungsberufKZ), c.s.Geschlecht, QLatin1Char('/'));
     }},
    {u"Ausbildungsbetrieb", T(Ausbildungsbetrieb)},
    {u"Strasse", T(Strasse)},
    {u"HausNr", T(HausNr)},
    {u"PLZ", T(PLZ)},
    {u"Ort", T(Ort)},
    {u"Ortsteil", T(Ortsteil)},
    {u"Telefon",
     [](const Ctx &c) {
         // "Telefon" joins all three numbers, while "Telefon1" gives the first one alone.
         const QString sep = QStringLiteral(", ");
         return JoinNonEmpty(JoinNonEmpty(c.s.Telefon, c.s.Telefon2, sep), c.s.Telefon3, sep);
     }},
    {u"Telefon1", T(Telefon)},
    {u"Telefon2", T(Telefon2)},
    {u"Telefon3", T(Telefon3)},
    {u"EMail", T(EMail)},
    {u"Fax", T(Fax)},
    {u"Linie", T(Linie)},
    {u"Haltestelle", T(Haltestelle)},
    {u"Schulempfehlung", T(Schulempfehlung)},
    {u"Schulempfehlung_T", LBL("SCHULFORM", Schulempfehlung)},
    {u"SchulempfehlungTR", T(SchulempfehlungTR)},
    {u"SchulempfehlungTR_T", LBL("SCHULFORM", SchulempfehlungTR)},
    {u"SchulempfehlungEW", T(SchulempfehlungEW)},
    {u"SchulempfehlungSW", T(SchulempfehlungSW)},
    {u"SchulempfehlungAM", T(SchulempfehlungAM)},
    {u"SchulempfehlungKM", T(SchulempfehlungKM)},
    {u"Schulartempfehlung", T(Schulempfehlung)},
    {u"SLEKZ", T(Schulempfehlung)},
    {u"Anschrift",
     [](const Ctx &c) {
         // Trimming removes the blank when the postcode or the town is missing, and leaves an
         // empty text when both are.
         return JoinNonEmpty(c.s.Strasse, (c.s.PLZ + QLatin1Char(' ') + c.s.Ort).trimmed(), QStringLiteral(", "));
     }},
    {u"Postanschrift",
     [](const Ctx &c) {
         // Three lines, parted by the caller's line break: name, street, then postcode with town.
         const QString name = JoinNonEmpty(c.s.Vorname, c.s.Name, QStringLiteral(" "));
         return JoinNonEmpty(JoinNonEmpty(name, c.s.Strasse, c.cr), (c.s.PLZ + QLatin1Char(' ') + c.s.Ort).trimmed(),
                             c.cr);
     }},
    {u"PostanschriftEB", &postanschriftEB},
    {u"AnredeEB", &anredeEB},
    {u"AnschriftTelefonEB_1Z",
     [](const Ctx &c) {
         // All on one line, as in "Musterweg, 00000 Musterstadt, Tel. 0000-0001".
         QString out = JoinNonEmpty(c.s.Strasse, c.s.PLZ, QStringLiteral(", "));
         out = JoinNonEmpty(out, c.s.Ort, QStringLiteral(" "));
         return JoinNonEmpty(out, c.s.Telefon, QStringLiteral(", Tel. "));
     }},
    {u"NameVornameEB", &nameVornameEB},
    {u"EB1Anrede", T(EB1Anrede)},
    {u"EB1Name", T(EB1Name)},
    {u"EB1Vorname", T(EB1Vorname)},
    {u"EB1Art", T(EB1Kategorie)},
    {u"EB1Kategorie", T(EB1Kategorie)},
    {u"EB1Strasse", T(EB1Strasse)},
    {u"EB1Ort", T(EB1Ort)},
    {u"EB1Telefon", T(EB1Telefon)},
    {u"EB1Telefon2", T(EB1Telefon2)},
    {u"EB1Fax", T(EB1Fax)},
    {u"EB1EMail", T(EB1EMail)},
    {u"EB1Bemerkung", T(EB1Bemerkung)},
    {u"EB2Anrede", T(EB2Anrede)},
    {u"EB2Name", T(EB2Name)},
    {u"EB2Vorname", T(EB2Vorname)},
    {u"EB2Art", T(EB2Kategorie)},
    {u"EB2Kategorie", T(EB2Kategorie)},
    {u"EB2Strasse", T(EB2Strasse)},
    {u"EB2Ort", T(EB2Ort)},
    {u"EB2Telefon", T(EB2Telefon)},
    {u"EB2Telefon2", T(EB2Telefon2)},
    {u"EB2Fax", T(EB2Fax)},
    {u"EB2EMail", T(EB2EMail)},
    {u"EB2Bemerkung", T(EB2Bemerkung)},
    {u"EB1", [](const Ctx &c) { return ebText(c.s.EB1Anrede, c.s.EB1Vorname, c.s.EB1Name); }},
    {u"EB2", [](const Ctx &c) { return ebText(c.s.EB2Anrede, c.s.EB2Vorname, c.s.EB2Name); }},
    {u"EB",
     [](const Ctx &c) {
         // The first parent leads here, unlike in the address and salutation fields, and the two
         // are joined by " u. ".
         return JoinNonEmpty(ebText(c.s.EB1Anrede, c.s.EB1Vorname, c.s.EB1Name),
                             ebText(c.s.EB2Anrede, c.s.EB2Vorname, c.s.EB2Name), QStringLiteral(" u. "));
     }},
    {u"NichtVersetzt", [](const Ctx &c) { return c.s.NV ? QStringLiteral("NV") : QString(); }},
    {u"Versetzungsvermerk", T(Versetzungsvermerk)},
    {u"Wiederholungen", T(Wiederholungen)},
    {u"Klassenlehrer", T(Klassenlehrer)},
    {u"Notfallhinweis", T(Notfallhinweis)},
    {u"Nichtschwimmer", [](const Ctx &c) { return flagText(c.s.Nichtschwimmer, QStringLiteral("Nichtschwimmer"), c.old); }},
    {u"Schulessen", [](const Ctx &c) { return flagText(c.s.Schulessen, QStringLiteral("Schulessen"), c.old); }},
    {u"Ganztagsschule", [](const Ctx &c) { return flagText(c.s.Ganztagsschule, QStringLiteral("Ganztagsschule"), c.old); }},
    {u"Fahrschüler", [](const Ctx &c) { return flagText(c.s.Fahrschueler, QStringLiteral("Fahrschüler"), c.old); }},
    {u"ZInfo", &zInfo},
    {u"Betreuer", T(Betreuer)},
    {u"Schwerpunkt", T(Profil)},
    {u"Schwerpunkt_BZ", LBL("PROFIL", Profil)},
    {u"Profil", T(Profil)},
    {u"Profil_BZ", LBL("PROFIL", Profil)},
    {u"ProfilNr", [](const Ctx &c) { return QString::number(c.s.ProfilNr); }},
    {u"Muttersprache", T(Muttersprache)},
    {u"Herkunftsprache", T(Muttersprache)},
    {u"MSP", T(Muttersprache)},
    {u"MSP_BZ", LBL("HS", Muttersprache)},
    {u"RE", T(Relikurs)},
    {u"RE_BZ", LBL("RE", Relikurs)},
    {u"Relikurs", T(Relikurs)},
    {u"REUnterricht", T(Relikurs)},
    {u"REUnterricht_BZ", LBL("RE", Relikurs)},
    {u"AG", T(AG)},
    {u"AG_BZ", [](const Ctx &c) { return labels("AG", c.s.AG); }},
    {u"AG1", TOK(AG, 1)},
    {u"AG2", TOK(AG, 2)},
    {u"AG3", TOK(AG, 3)},
    {u"AG4", TOK(AG, 4)},
    {u"AG5", TOK(AG, 5)},
    {u"AG6", TOK(AG, 6)},
    {u"WPF", T(WPF)},
    {u"WPF_BZ", [](const Ctx &c) { return labels("WPF", c.s.WPF); }},
    {u"WPF1", TOK(WPF, 1)},
    {u"WPF2", TOK(WPF, 2)},
    {u"WPF3", TOK(WPF, 3)},
    {u"WPF4", TOK(WPF, 4)},
    {u"WF", T(WF)},
    {u"WF_BZ", [](const Ctx &c) { return labels("WF", c.s.WF); }},
    {u"WF1", TOK(WF, 1)},
    {u"WF2", TOK(WF, 2)},
    {u"WF3", TOK(WF, 3)},
    {u"WF4", TOK(WF, 4)},
    {u"Fremdsprachen", T(Fremdsprachen)},
    {u"FS", T(Fremdsprachen)},
    {u"FS_BZ", [](const Ctx &c) { return labels("FS", c.s.Fremdsprachen); }},
    {u"FS1", TOK(Fremdsprachen, 1)},
    {u"FS2", TOK(Fremdsprachen, 2)},
    {u"FS3", TOK(Fremdsprachen, 3)},
    {u"FS4", TOK(Fremdsprachen, 4)},
    {u"FU", T(FU)},
    {u"FU1", TOK(FU, 1)},
    {u"FU2", TOK(FU, 2)},
    {u"FU3", TOK(FU, 3)},
    {u"FU4", TOK(FU, 4)},
    {u"FUnterricht", T(FU)},
    {u"KursDE", T(KursDE)},
    {u"KursMA", T(KursMA)},
    {u"KursFS1", T(KursFS1)},
    {u"KursFS2", T(KursFS2)},
    {u"KursNW", T(KursNW)},
    {u"Ganztagsangebote", T(Ganztagsangebote)},
    {u"Impfnachweis_X", X(Impfnachweis)},
    {u"Fotoerlaubnis_X", X(Fotoerlaubnis)},
    {u"Inklusion_X", X(Inklusion)},
    {u"Hochbegabt_X", X(Hochbegabt)},
    {u"Vorklasse_X", X(Vorklasse)},
    {u"Mittagessen_X", X(Mittagessen)},
    {u"Ankommzeit", [](const Ctx &c) { return timeText(c.s.Ankommzeit); }},
    {u"Abholzeit", [](const Ctx &c) { return timeText(c.s.Abholzeit); }},
    {u"Beitrag", [](const Ctx &c) { return beitragText(c.s.Beitrag); }},
    {u"Bemerkung", T(Bemerkung)},
    {u"DerDieSchuelerIn",
     [](const Ctx &c) {
         // Only an exact capital "M" gives the male form; any other value, an empty one included,
         // gives the female form. The next row differs from this one in the case of its first
         // letter alone, so the lookup must never ignore case.
         return c.s.Geschlecht == QLatin1String("M") ? QStringLiteral("Der Schüler") : QStringLiteral("Die Schülerin");
     }},
    {u"derdieSchuelerIn",
     [](const Ctx &c) {
         return c.s.Geschlecht == QLatin1String("M") ? QStringLiteral("der Schüler") : QStringLiteral("die Schülerin");
     }},
};

#undef T
#undef D
#undef TOK
#undef LBL
#undef X

// Built from the table on the first call and shared by all records from then on; the language
// guarantees that a local static is initialised once, even with several threads.
const QHash<QString, SchuelerFn> &schuelerIndex()
{
    static const QHash<QString, SchuelerFn> index = [] {
        QHash<QString, SchuelerFn> h;
        // Inserting a name twice replaces the earlier function, so with a duplicate row the last
        // one would decide, while FieldNames would list the name twice.
        for (const SchuelerFeld &f : kSchuelerFelder)
            h.insert(QString::fromUtf16(f.name), f.fn);
        return h;
    }();
    return index;
}

} // namespace

// The table is asked first, so a field name in it always wins over the slash rule. A name that is
// neither in the table nor holds a slash returns oldText, which leaves unknown fields as they
// were.
QString TZLSchueler::GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const
{
    const auto &index = schuelerIndex();
    const auto it = index.constFind(fieldName);
    if (it != index.constEnd())
        return (*it)(Ctx{*this, oldText, aCR});
    if (!fieldName.contains(QLatin1Char('/')))
        return oldText;
    // Older templates carry "ü" in one of two broken encodings.
    QString name = fieldName;
    name.replace(QStringLiteral("ï¿½"), QStringLiteral("ü"))
        .replace(QStringLiteral("Ã¼"), QStringLiteral("ü"));
    // A field such as "Schüler/Schülerin" is its own text: the part before the slash for "M", the
    // part after it for every other value.
    return Geschlecht == QLatin1String("M") ? records::beforeSlash(name) : records::afterSlash(name);
}

// Lists the names in table order, aliases included. Slash pairs are missing from it because they
// are free text, though GetFieldText accepts them.
QStringList TZLSchueler::FieldNames()
{
    QStringList names;
    for (const SchuelerFeld &f : kSchuelerFelder)
        names << QString::fromUtf16(f.name);
    return names;
}

// Reads the section "Ausbildung-" plus the pupil's AusbildungsberufKZ from the given INI text and
// replaces what sl held. The result is true whatever was found, so a caller has to look at sl
// itself.
bool TZLSchueler::GetLernfelder(QStringList &sl, const QString &aText) const
{
    sl = ZLIniText::fromText(aText).sectionLines(QStringLiteral("Ausbildung-") + AusbildungsberufKZ);
    return true;
}
