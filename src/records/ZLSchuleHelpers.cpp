/*
 * Converts between stored codes and readable texts for school years, school forms, countries,
 * confessions, languages, grades and conduct sentences. Fixed assignments sit in small constant
 * tables, many of them searched by lookup; others are fetched by list name, such as ABSCHLUSS or
 * STAAT. The functions keep no state, but SchuljahrListe reads the clock and SchulformKZFromNummer
 * falls back on gSchule. What an unknown input gives differs from one function to the next: an
 * empty string, the input itself or a fixed default. Check that before using one in place of
 * another.
 */
#include "records/ZLSchuleHelpers.h"

#include "core/ZLDatum.h"
#include "core/ZLText.h"
#include "platform/os/Clock.h"
#include "records/ZLAuswahl.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "records/ZLTextUtil.h"

#include <algorithm>
#include <utility>

namespace {

struct Pair {
    const char16_t *key;
    const char16_t *value;
};

// Returns the value of the first row whose key equals the whole text, case included; callers that
// accept other spellings trim or change case first. The array is taken by reference so that its
// length N is known to the loop.
template <std::size_t N>
QString lookup(const Pair (&table)[N], const QString &key, const QString &fallback = QString())
{
    for (const Pair &p : table) {
        if (key == QStringView(p.key))
            return QString::fromUtf16(p.value);
    }
    return fallback;
}

} // namespace

// ---------------------------------------------------------------- school years

int SchuljahrToJahr(const QString &schuljahr)
{
    return SchuljahrStartYear(schuljahr);
}

QString JahrToSchuljahr(int startJahr)
{
    return QString::number(startJahr) + QLatin1Char('/') + QString::number(startJahr + 1);
}

// Counts the year of enrolment as 1: enrolled in 2021, the school year starting in 2024 is number
// 4. An invalid date gives 0. The result is not limited, so a start year before enrolment gives 0
// or less.
int SchulbesuchsjahrFromDatum(int startJahr, const QDate &einschuldatum)
{
    if (!einschuldatum.isValid())
        return 0;
    return startJahr - einschuldatum.year() + 1;
}

int SchulbesuchsjahrFromJahr(int startJahr, int einschuljahr)
{
    return startJahr - einschuljahr + 1;
}

// Replaces the content of liste with one entry per start year, both ends included: 2021 to 2023
// ends with "2023/2024". With vonJahr above bisJahr the range adds nothing.
void SchuljahrListe(QStringList &liste, int vonJahr, int bisJahr, bool aktuellesDazu)
{
    liste.clear();
    for (int jahr = vonJahr; jahr <= bisJahr; ++jahr)
        liste << JahrToSchuljahr(jahr);
    if (aktuellesDazu) {
        const QString aktuell = JahrToSchuljahr(os::Clock::today().year());
        // Appended behind the range and only if it is not there yet, so the list holds no entry
        // twice.
        if (!liste.contains(aktuell))
            liste << aktuell;
    }
}

// Takes 1 August as the start of the school year, so " 2024 " gives 1 August 2024. Text that is
// not a plain number, such as "2024/2025", and years outside 1 to 9999 give a null date.
QDate SchuljahrBeginFromJahr(const QString &jahr)
{
    bool ok = false;
    const int j = jahr.trimmed().toInt(&ok);
    if (!ok || j < 1 || j > 9999)
        return {};
    return QDate(j, 8, 1);
}

// ---------------------------------------------------------------- labels

QString AbschlussBezeichnung(const QString &code)
{
    const QString label = GetBezeichnungFromName(QStringLiteral("ABSCHLUSS"), code);
    // A code without a label is shown as it is, so the output does not lose it.
    return label.isEmpty() ? code : label;
}

QString SchulformBezeichnung(const QString &code)
{
    const QString label = GetBezeichnungFromName(QStringLiteral("SCHULFORM"), code);
    return label.isEmpty() ? code : label;
}

// Picks one half of a pair: "Schüler/Schülerin" gives "Schüler" for m and "Schülerin" for w, in
// either case of the letter. Any other value, also an empty one, gives the whole pair.
QString GeschlechtsformText(const QString &paar, const QString &geschlecht)
{
    const QString g = geschlecht.toUpper();
    if (g == QLatin1String("M"))
        return GetToken(paar, QLatin1Char('/'), 1);
    if (g == QLatin1String("W"))
        return GetToken(paar, QLatin1Char('/'), 2);
    return paar;
}

QString SchulzweigBezeichnung(const QString &schulform)
{
    static const Pair table[] = {{u"GS", u"Grundschulzweig"},
                                 {u"HS", u"Hauptschulzweig"},
                                 {u"RS", u"Realschulzweig"},
                                 {u"OBS", u"Gymnasialzweig"},
                                 {u"FÖS", u"Förderschulzweig"}};
    return lookup(table, schulform);
}

QString BundeslandName(const QString &code)
{
    static const Pair table[] = {{u"NI", u"Niedersachsen"},
                                 {u"BE", u"Berlin"},
                                 {u"HE", u"Hessen"},
                                 {u"TH", u"Thüringen"},
                                 {u"NW", u"Nordrhein-Westfalen"},
                                 {u"RP", u"Rheinland-Pfalz"},
                                 {u"MV", u"Mecklenburg-Vorpommern"},
                                 {u"SH", u"Schleswig-Holstein"},
                                 {u"HH", u"Hamburg"},
                                 {u"SN", u"Sachsen"},
                                 {u"ST", u"Sachsen-Anhalt"},
                                 {u"BY", u"Bayern"},
                                 {u"BB", u"Brandenburg"},
                                 {u"HB", u"Bremen"},
                                 {u"BW", u"Baden-Württemberg"},
                                 {u"SL", u"Saarland"},
                                 {u"A", u"Österreich"},
                                 {u"CH", u"Schweiz"},
                                 {u"--", u"Sonstiges"}};
    return lookup(table, code);
}

QString ErziehungsberechtigterArtText(const QString &code)
{
    static const Pair table[] = {{u"V", u"Vater"},       {u"M", u"Mutter"},  {u"GV", u"Großvater"},
                                 {u"GM", u"Großmutter"}, {u"BR", u"Bruder"}, {u"SW", u"Schwester"},
                                 {u"ON", u"Onkel"},      {u"TA", u"Tante"},  {u"VM", u"Vormund"},
                                 {u"JA", u"Jugendamt"}};
    // An empty code stays empty, while a filled but unknown one becomes "Sonstige"; " gv " is
    // cleaned to GV and gives "Großvater".
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return {};
    return lookup(table, c, QStringLiteral("Sonstige"));
}

// ---------------------------------------------------------------- grade texts

int NoteToInt(const QString &note)
{
    const QString t = note.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    // A whole number is taken as it stands, so "12" gives 12 and not 1. Otherwise the first
    // character decides: "2-" and "2,7" give 2. Text that starts with no digit gives 0, the same
    // result as "0".
    if (ok && n != 0)
        return n;
    const int first = t.left(1).toInt(&ok);
    return ok ? first : 0;
}

double NoteToFloat(const QString &note)
{
    QString t = note.trimmed();
    // Signs and asterisks are dropped so that "2-" counts as 2.0; "2,5" becomes 2.5. Unreadable
    // text gives 0.0, which the caller cannot tell from a real zero.
    t.remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char('*'));
    // Grades are read with the program's decimal comma; a point is taken as well.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

QString NoteToText(const QString &note, bool worte, bool kuerzel)
{
    QString text = note.trimmed();
    // A value between two grades ("2-3", "5 - 2") prints as typed: its sign is no tendency.
    if (IstZwischennote(text))
        return text;
    // From here on text is without its signs, while note still has them. Decimal values return
    // next, before the digit in front could be turned into a word.
    text.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('.')))
        return text;
    const int n = NoteToInt(text);
    static const char16_t *const words[] = {u"sehr gut",    u"gut",        u"befriedigend",
                                            u"ausreichend", u"mangelhaft", u"ungenügend"};
    // Words belong to a value that is exactly one grade 1 to 6; any other value
    // ("1/2", "2/", "1/0", points "02", "12") prints as typed, never half in words.
    if (worte && n >= 1 && n <= 6 && EineNote(note) == n)
        return QString::fromUtf16(words[n - 1]) + text.mid(1, 10);
    // Compares without case against the codes of list NKZ and returns the label of the first
    // match. A text that matches none goes on to the digit check.
    if (kuerzel) {
        const QString lower = text.toLower();
        const QString liste = QStringLiteral("NKZ");
        for (const QString &code : AuswahlCodes(liste)) {
            if (code.toLower() == lower)
                return GetBezeichnungFromName(liste, code);
        }
    }
    // With worte set, a value containing a digit that got no word is returned from note, because
    // text has lost its plus and minus signs.
    if (worte && std::any_of(text.cbegin(), text.cend(), [](QChar z) { return z.isDigit(); }))
        return note.trimmed();
    return text;
}

// Maps A to F to 1 to 6, so "c" gives "3". Other input comes back trimmed and in upper case.
QString NoteFromBuchstabe(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t.size() == 1 && t.at(0) >= QLatin1Char('A') && t.at(0) <= QLatin1Char('F'))
        return QString::number(t.at(0).unicode() - 'A' + 1);
    return t;
}

// Finds a fixed conduct sentence inside satz and returns its rank in the chosen form: the fourth
// is "4" for stufenFormat 1, "d" for 2 and "D" for 3. Format 0, another format or no matching
// sentence gives an empty string.
QString VerhaltenToNote(const QString &feld, const QString &satz, int stufenFormat)
{
    Q_UNUSED(feld);
    if (stufenFormat == 0)
        return {};
    static const char16_t *const saetze[] = {
        u"verdient besondere Anerkennung", u"entspricht den Erwartungen in vollem Umfang",
        u"entspricht den Erwartungen", u"entspricht den Erwartungen mit Einschränkungen",
        u"entspricht nicht den Erwartungen"};
    auto symbol = [stufenFormat](int n) -> QString {
        switch (stufenFormat) {
        case 1:
            return QString::number(n);
        case 2:
            return QString(QChar(u'a' + n - 1));
        case 3:
            return QString(QChar(u'A' + n - 1));
        default:
            return {};
        }
    };
    QString result;
    // The longest matching sentence wins: "in vollem Umfang" is tested after its prefix.
    for (int n : {1, 3, 2, 4, 5}) {
        // There is no break, so a later match overwrites an earlier one. A text with "mit
        // Einschränkungen" first matches sentence 3, then 4, and ends as 4; putting 3 behind 2 and
        // 4 would hide both.
        if (satz.contains(QString::fromUtf16(saetze[n - 1])))
            result = symbol(n);
    }
    return result;
}

// ---------------------------------------------------------------- import code tables

QString KonfessionKZFromText(const QString &text)
{
    // These short forms must equal the whole text. Searched as parts they would match too much:
    // "o" also occurs in "katholisch".
    static const Pair exact[] = {
        {u"ev", u"EV"}, {u"rk", u"RK"}, {u"is", u"IS"}, {u"so", u"SO"}, {u"o", u"--"}};
    static const Pair part[] = {
        {u"evang", u"EV"}, {u"kath", u"RK"}, {u"islam", u"IS"}, {u"sonstig", u"SO"}, {u"ohne", u"--"}};
    const QString lower = text.toLower();
    const QString e = lookup(exact, lower);
    if (!e.isEmpty())
        return e;
    for (const Pair &p : part) {
        if (lower.contains(QStringView(p.key)))
            return QString::fromUtf16(p.value);
    }
    // Unknown text comes back unchanged, in its own case, whereas KonfessionKZFromName returns an
    // empty string.
    return text;
}

QString ReliUnterrichtKZFromText(const QString &text)
{
    // The leading digit gives only a provisional code. A word found below wins over it, so "1
    // kath." ends as RK, while "3" alone keeps EU.
    QString result;
    if (text.startsWith(QLatin1Char('1')))
        result = QStringLiteral("EV");
    else if (text.startsWith(QLatin1Char('2')))
        result = QStringLiteral("RK");
    else if (text.startsWith(QLatin1Char('3')))
        result = QStringLiteral("EU");
    static const Pair part[] = {{u"evang", u"EV"}, {u"kath", u"RK"},  {u"islam", u"IS"},
                                {u"werte", u"WN"}, {u"ethik", u"ET"}, {u"kein", u"--"}};
    const QString lower = text.toLower();
    for (const Pair &p : part) {
        if (lower.contains(QStringView(p.key)))
            return QString::fromUtf16(p.value);
    }
    return result;
}

QString StaatKZFromText(const QString &text)
{
    const QString upper = text.toUpper();
    if (text == QLatin1String("Deutschland") || upper == QLatin1String("DEU"))
        return QStringLiteral("DE");
    if (upper == QStringLiteral("TÜRKIS") || upper == QStringLiteral("TÜRKEI"))
        return QStringLiteral("TR");
    QString result = text;
    // Texts of more than four characters are taken as country names and looked up in the list
    // STAAT. Shorter ones count as codes and are just put in upper case, as is a name the list
    // does not know.
    if (text.size() > 4) {
        const QString code = GetNameFromBezeichnung(QStringLiteral("STAAT"), text);
        if (!code.isEmpty())
            result = code;
    }
    return result.toUpper();
}

// The keys are text of two digits, so "01" is found and "1" is not; an unknown key gives an empty
// string. SchulformKZFromNummer has other values for some of the same numbers: 14 is "IGS" here
// and "IGS SEK I" there.
QString SchulformKZFromStatistik(const QString &schluessel)
{
    static const Pair table[] = {{u"00", u"SKG"},        {u"01", u"GS"},     {u"03", u"IGS"},
                                 {u"10", u"OS"},         {u"11", u"HS"},     {u"12", u"RS"},
                                 {u"13", u"GYM SEK I"},  {u"14", u"IGS"},    {u"15", u"KGS OS"},
                                 {u"16", u"KGS HS"},     {u"17", u"KGS RS"}, {u"18", u"KGS GY"},
                                 {u"23", u"GYM SEK II"}, {u"40", u"OBS"},    {u"41", u"OBS HS"},
                                 {u"42", u"OBS RS"},     {u"43", u"OBS GY"}, {u"60", u"FÖS-L"},
                                 {u"65", u"FÖS-GE"},     {u"66", u"FÖS-KM"}, {u"90", u"BBS"}};
    return lookup(table, schluessel.trimmed());
}

QString SpracheKZFromNummer(const QString &text)
{
    // Each key of a list is mapped as a whole, so "12" inside a list and keys
    // such as "111" are treated the same way as a key standing alone.
    static const Pair table[] = {{u"11", u"EN"}, {u"12", u"FR"}, {u"13", u"LA"},
                                 {u"14", u"RS"}, {u"17", u"NL"}, {u"18", u"IT"},
                                 {u"21", u"EN"}, {u"22", u"FR"}, {u"25", u"SN"}};
    QStringList parts = text.split(QLatin1Char(','));
    for (QString &part : parts) {
        const QString key = part.trimmed();
        const QString code = lookup(table, key);
        // Replaces just the key inside its part, so spaces stay: "11, 12" becomes "EN, FR". An
        // unknown key such as "99" is left in the list as it is.
        if (!code.isEmpty())
            part.replace(part.indexOf(key), key.size(), code);
    }
    return parts.join(QLatin1Char(','));
}

QString SchulformKZFromNummer(int schluessel)
{
    static const std::pair<int, const char16_t *> table[] = {{0, u"SKG"},
                                                             {1, u"GS"},
                                                             {3, u"IGS SKG"},
                                                             {11, u"HS"},
                                                             {12, u"RS"},
                                                             {13, u"GYM SEK I"},
                                                             {14, u"IGS SEK I"},
                                                             {16, u"KGS HS"},
                                                             {17, u"KGS RS"},
                                                             {18, u"KGS GYM SEK I"},
                                                             {23, u"GYM SEK II"},
                                                             {24, u"IGS SEK II"},
                                                             {28, u"KGS GYM SEK II"},
                                                             {30, u"Abend-GYM"},
                                                             {40, u"OBS"},
                                                             {60, u"FÖS-L"},
                                                             {61, u"FÖS-ES"},
                                                             {62, u"FÖS-SP"},
                                                             {63, u"FÖS-SE"},
                                                             {64, u"FÖS-HÖ"},
                                                             {65, u"FÖS-GE"},
                                                             {66, u"FÖS-KM"},
                                                             {67, u"FÖS"},
                                                             {68, u"FÖS"},
                                                             {69, u"FÖS"},
                                                             {90, u"BBS"}};
    for (const auto &[key, value] : table) {
        if (key == schluessel)
            return QString::fromUtf16(value);
    }
    // A number outside the table falls back to the first form of the open school, "GS" for
    // "GS,HS", or to an empty string while gSchule is null.
    return gSchule ? GetToken(gSchule->schulformen, QLatin1Char(','), 1) : QString();
}

// Only the exact text "gMaennlich" gives M; any other input, also an empty one, gives W.
QString GeschlechtFromXML(const QString &text)
{
    return text == QLatin1String("gMaennlich") ? QStringLiteral("M") : QStringLiteral("W");
}

QString StaatKZFromName(const QString &name)
{
    static const Pair table[] = {{u"Deutschland", u"DE"}, {u"Türkei", u"TR"}, {u"Italien", u"I"}};
    // The name itself is the fallback, so a country outside the three rows is passed on unchanged
    // and not in upper case.
    return lookup(table, name, name);
}

QString KonfessionKZFromName(const QString &name)
{
    static const Pair table[] = {{u"ev", u"EV"},     {u"evangelisch", u"EV"},      {u"katholisch", u"RK"},
                                 {u"islam", u"IS"},  {u"werte und normen", u"WN"}, {u"ohne", u"--"},
                                 {u"sonstig", u"SO"}};
    // Ignores case but needs the whole name: "Evangelisch" gives EV, a longer text containing it
    // gives an empty string.
    return lookup(table, name.toLower());
}

QString AbschlussKZFromName(const QString &name)
{
    static const Pair table[] = {{u"Hauptschulabschluss", u"HS"}, {u"Realschulabschluss", u"RS"}};
    return lookup(table, name);
}

QString EmpfehlungKZFromXML(const QString &text)
{
    static const Pair table[] = {{u"empfHauptschule", u"HS"},
                                 {u"empfRealschule", u"RS"},
                                 {u"empfGymnasium", u"GY"},
                                 {u"empfGesamtschule", u"GE"},
                                 {u"empfFörderschule", u"FÖ"}};
    // The comparison is exact, case included; a value outside the table gives an empty string.
    return lookup(table, text);
}
