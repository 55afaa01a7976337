/*
 * Supplies the texts that a report card's header data puts into merge fields, formats average
 * grades and owns two global records. GetFieldText looks a field name up in two static tables of
 * small functions, runs the one it finds, and otherwise falls back to a slash rule or the old
 * text. Several functions read more than the report card: the pupil record gSchueler and the
 * text-module function in s_textbausteine also feed the result. ZLZeugnisInit has to run before
 * gZeugnis or gZeugnisnoten is dereferenced, and ZLZeugnisFinalize ends the life of both.
 */
#include "records/ZLZeugnis.h"

#include "core/ZLDatum.h"
#include "platform/os/Clock.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLTextUtil.h"

#include <QHash>

TZLZeugnis *gZeugnis = nullptr;
TZLZeugnisnoten *gZeugnisnoten = nullptr;
std::array<QString, kDNotenListenAnzahl + 1> DNotenListen;

namespace {
// Null until SetTextbausteinQuelle runs. The lookup tests it at the moment a field is filled, so
// it may be set, replaced or taken away at run time without rebuilding the field tables.
TextbausteinQuelle s_textbausteine = nullptr;
}

void SetTextbausteinQuelle(TextbausteinQuelle quelle)
{
    s_textbausteine = quelle;
}

using records::asciiLower;

// School year and half-year come from the current day, so a new record starts with a plausible
// term. Clear() depends on this as well, because it begins with a fresh object.
TZLZeugnis::TZLZeugnis()
{
    const QDate today = os::Clock::today();
    Schuljahr = SchuljahrFromDate(today, QStringLiteral("/"));
    Halbjahr = HalbjahrFromDate(today);
}

// Builds a new object, carries a few members over and assigns the whole. A member added to the
// class is therefore reset here by default; it survives only if it is copied across below.
void TZLZeugnis::Clear()
{
    TZLZeugnis fresh;
    // These stay as they are: they belong to the school, not to one report card.
    fresh.Schulname1 = Schulname1;
    fresh.Schulname2 = Schulname2;
    fresh.Schulname3 = Schulname3;
    fresh.Bundesland = Bundesland;
    fresh.SchuelerID = SchuelerID;
    fresh.UnterschriftSTL = UnterschriftSTL;
    // The three numbers become -1, unlike the 0 of a newly constructed record. The "SNR" field
    // prints nothing for either value, while "ZID" and "SID" print the number as it stands.
    fresh.ZID = -1;
    fresh.SID = -1;
    fresh.SNR = -1;
    *this = fresh;
}

// ---------------------------------------------------------------- merge fields

namespace {

// Holds references, not copies, so it must not outlive the GetFieldText call that builds it on the
// stack.
struct Ctx {
    const TZLZeugnis &z;
    const QString &old;
};

using ZeugnisFn = QString (*)(const Ctx &);

// One table row. The function is a plain pointer, so the lambdas in the tables cannot capture
// anything; whatever they need has to come through Ctx or a global.
struct ZeugnisFeld {
    const char16_t *name;
    ZeugnisFn fn;
    bool exakt; // must match in its exact letter case
};

// Zero and negative numbers give an empty text: 0 and -1 print nothing, 3 prints "3".
QString minEins(int n)
{
    return n < 1 ? QString() : QString::number(n);
}

// Only zero is blank here. A negative number is printed with its sign, unlike in minEins.
QString nichtNull(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

// The singular is for exactly 1, so 0 gives "Tage" although the matching number field stays empty.
QString tage(int n)
{
    return n == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage");
}

QString stunden(int n)
{
    return n == 1 ? QStringLiteral("Stunde") : QStringLiteral("Stunden");
}

// The gender word of "a/b" by the pupil record's sex.
QString genderWord(const QString &paar)
{
    // Upper-casing lets a small "m" or "w" in the pupil record match too.
    const QString g = gSchueler ? gSchueler->Geschlecht.toUpper() : QString();
    if (g == QLatin1String("M"))
        return records::beforeSlash(paar);
    if (g == QLatin1String("W"))
        return records::afterSlash(paar);
    // Without a pupil record, or with another letter, the whole pair such as "Er/Sie" is returned
    // so that the sentence stays readable.
    return paar;
}

// T fits QString members only: the lambda's return type is deduced from the member and has to
// match ZeugnisFn. Dates go through D, numbers need a lambda of their own.
#define T(member) [](const Ctx &c) { return c.z.member; }
#define D(member) [](const Ctx &c) { return DateToStrDef(c.z.member); }

// The order of the rows is the order in FieldNames(). It does not affect the lookup, which goes
// through hashes; there a later row would replace an earlier one with the same key.
const ZeugnisFeld kErsteListe[] = {
    {u"Schulname1", T(Schulname1), false},
    {u"Schulname2", T(Schulname2), false},
    {u"Schulname3", T(Schulname3), false},
    {u"Schulform", T(Schulform), false},
    {u"Schulform_BZ",
     [](const Ctx &c) { return GetBezeichnungFromName(QStringLiteral("SCHULFORM"), c.z.Schulform); }, false},
    {u"SchulformB",
     [](const Ctx &c) { return GetBezeichnungFromName(QStringLiteral("SCHULFORM"), c.z.Schulform); }, false},
    {u"Schulzweig", [](const Ctx &c) { return SchulzweigBezeichnung(c.z.Schulform); }, false},
    {u"Jahr",
     [](const Ctx &c) {
         return c.z.Ausstellungsdatum.isValid() ? c.z.Ausstellungsdatum.toString(QStringLiteral("yyyy"))
                                                : QString();
     },
     false},
    {u"Monat",
     [](const Ctx &c) {
         return c.z.Ausstellungsdatum.isValid() ? c.z.Ausstellungsdatum.toString(QStringLiteral("MM"))
                                                : QString();
     },
     false},
    {u"Schuljahr", T(Schuljahr), false},
    {u"Halbjahr",
     [](const Ctx &c) {
         // 3 stands for the whole year and names both halves; 1 and 2 become "1." and "2.".
         return c.z.Halbjahr == 3 ? QStringLiteral("1. und 2.")
                                  : QString::number(c.z.Halbjahr) + QLatin1Char('.');
     },
     false},
    {u"Stufe", [](const Ctx &c) { return QString::number(c.z.Stufe); }, false},
    {u"Jahrgangsstufe", [](const Ctx &c) { return QString::number(c.z.Stufe); }, false},
    {u"Klasse", T(Klasse), false},
    {u"NeueStufe",
     [](const Ctx &c) { return c.z.Halbjahr == 1 ? QStringLiteral("----") : QString::number(c.z.Stufe + 1); },
     false},
    {u"NeuesSchuljahr",
     [](const Ctx &c) {
         // n + 1 and n + 2 form the following school year: if n is 2023, the result is
         // "2024/2025".
         const int n = SchuljahrToJahr(c.z.Schuljahr);
         return QString::number(n + 1) + QLatin1Char('/') + QString::number(n + 2);
     },
     false},
    {u"ZID", [](const Ctx &c) { return QString::number(c.z.ZID); }, false},
    {u"SID", [](const Ctx &c) { return QString::number(c.z.SID); }, false},
    // A cleared report card (-1) or one without a pupil number prints no number.
    {u"SNR", [](const Ctx &c) { return minEins(c.z.SNR); }, false},
    {u"Name", T(Name), false},
    {u"Vorname", T(Vorname), false},
    {u"Geburtsdatum", D(Geburtsdatum), false},
    {u"Geburtsort", T(Geburtsort), false},
    {u"Einschuljahr", [](const Ctx &c) { return QString::number(c.z.Einschuljahr); }, true},
    {u"Zugangdatum", D(Zugangdatum), true},
    {u"Abgangdatum", D(Abgangdatum), true},
    {u"Text_Abgangsdatum",
     [](const Ctx &c) {
         // The date is taken from the pupil record, not from this report card. With no pupil or no
         // valid date, the field keeps its old text.
         return gSchueler && gSchueler->Abgangdatum.isValid() ? DateToStrDef(gSchueler->Abgangdatum) : c.old;
     },
     true},
    {u"VersetzungsvermerkKZ", T(VersetzungsvermerkKZ), false},
    {u"Versetzungsvermerk",
     [](const Ctx &c) { return s_textbausteine ? s_textbausteine(c.z.VersetzungsvermerkKZ) : c.old; }, false},
    {u"Abschluss", T(Abschluss), false},
    {u"FTG", [](const Ctx &c) { return minEins(c.z.FTGE + c.z.FTGUE); }, false},
    {u"FTGE", [](const Ctx &c) { return minEins(c.z.FTGE); }, false},
    {u"FTGUE", [](const Ctx &c) { return minEins(c.z.FTGUE); }, false},
    {u"FST", [](const Ctx &c) { return minEins(c.z.FSTE + c.z.FSTUE); }, false},
    {u"FSTE", [](const Ctx &c) { return minEins(c.z.FSTE); }, false},
    {u"FSTUE", [](const Ctx &c) { return minEins(c.z.FSTUE); }, false},
    {u"VSP", [](const Ctx &c) { return nichtNull(c.z.VSP); }, false},
    {u"VSPUE", [](const Ctx &c) { return nichtNull(c.z.VSPUE); }, false},
    {u"TX_FTG", [](const Ctx &c) { return tage(c.z.FTGE + c.z.FTGUE); }, false},
    {u"TX_FTGE", [](const Ctx &c) { return tage(c.z.FTGE); }, false},
    {u"TX_FTGUE", [](const Ctx &c) { return tage(c.z.FTGUE); }, false},
    {u"TX_FST", [](const Ctx &c) { return stunden(c.z.FSTE + c.z.FSTUE); }, false},
    {u"TX_FSTE", [](const Ctx &c) { return stunden(c.z.FSTE); }, false},
    {u"TX_FSTUE", [](const Ctx &c) { return stunden(c.z.FSTUE); }, false},
    {u"TX_VSP", [](const Ctx &c) { return stunden(c.z.VSP); }, false},
    {u"TX_VSPUE", [](const Ctx &c) { return stunden(c.z.VSPUE); }, false},
    {u"Ausstellungsdatum", D(Ausstellungsdatum), false},
    {u"Ausstellungsort", T(Ausstellungsort), false},
    {u"AusstellungsOrtDatum",
     [](const Ctx &c) {
         return c.z.Ausstellungsort + QStringLiteral(", den ") + DateToStrDef(c.z.Ausstellungsdatum);
     },
     false},
    {u"Konferenzdatum", D(Konferenzdatum), false},
    {u"Unterrichtsbeginn", T(Unterrichtsbeginn), false},
    {u"WiederbeginnUnterricht", T(Unterrichtsbeginn), false},
    {u"Elternsprechtag", T(Elternsprechtag), false},
    {u"UnterschriftSL",
     [](const Ctx &c) { return c.z.UnterschriftSL.isEmpty() ? c.old : c.z.UnterschriftSL; }, false},
    {u"UnterschriftKL",
     [](const Ctx &c) { return c.z.UnterschriftKL.isEmpty() ? c.old : c.z.UnterschriftKL; }, false},
};

// GetFieldText prefers this table to the first one, so a name entered in both would be answered
// from here.
const ZeugnisFeld kZweiteListe[] = {
    {u"Halbjahr12",
     [](const Ctx &c) { return c.z.Halbjahr == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2."); },
     false},
    {u"HJ1SJ",
     [](const Ctx &c) {
         return c.z.Halbjahr == 1 ? QStringLiteral("1. Halbjahr") : QStringLiteral("Schuljahr");
     },
     false},
    {u"#HJ1SJ",
     [](const Ctx &c) {
         // The result is RTF source with the term that does not apply struck through. The braces
         // must stay balanced when the wording changes.
         return c.z.Halbjahr == 1 ? QStringLiteral("{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }")
                                  : QStringLiteral("{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }");
     },
     false},
    {u"OrtDatum",
     [](const Ctx &c) {
         return c.z.Ausstellungsort + QStringLiteral(", den ") + records::longDateText(c.z.Ausstellungsdatum);
     },
     false},
    {u"Schulartempfehlung",
     [](const Ctx &c) {
         // replace() changes the string in place, hence the local copy. The three steps run over
         // the whole text, so "HS/RS" becomes "Hauptschule/Realschule"; the search respects letter
         // case, so the inserted words are not hit by a later step.
         QString s = c.z.Schulartempfehlung;
         return s.replace(QLatin1String("HS"), QLatin1String("Hauptschule"))
             .replace(QLatin1String("RS"), QLatin1String("Realschule"))
             .replace(QLatin1String("GY"), QLatin1String("Gymnasiums"));
     },
     true},
    {u"VS_BE_Z1",
     [](const Ctx &c) {
         // First line of a sentence that VS_BE_Z2 completes. Both must branch on Halbjahr in the
         // same way, or the two halves no longer fit together.
         const QString er = genderWord(QStringLiteral("Er/Sie"));
         return c.z.Halbjahr == 1 ? er + QStringLiteral(" ist im Schuljahr ") + c.z.Schuljahr
                                  : er + QStringLiteral(" ist im kommenden Schuljahr");
     },
     false},
    {u"VS_BE_Z2",
     [](const Ctx &c) {
         // Half-year 1 names the present class; otherwise the next level is named, so Stufe 5
         // gives "der Jahrgangsstufe 6.".
         const QString wort = genderWord(QStringLiteral("Schüler/Schülerin"));
         return c.z.Halbjahr == 1 ? wort + QStringLiteral(" der Klasse ") + c.z.Klasse + QLatin1Char('.')
                                  : wort + QStringLiteral(" der Jahrgangsstufe ") +
                                        QString::number(c.z.Stufe + 1) + QLatin1Char('.');
     },
     false},
};

#undef T
#undef D

struct Index {
    QHash<QString, ZeugnisFn> exakt;
    QHash<QString, ZeugnisFn> frei; // keyed by the ASCII-lower-cased name
};

// N is deduced from the array, so rows can be added to a table without adjusting a count.
template <std::size_t N> Index buildIndex(const ZeugnisFeld (&liste)[N])
{
    Index index;
    for (const ZeugnisFeld &f : liste) {
        const QString name = QString::fromUtf16(f.name);
        if (f.exakt)
            index.exakt.insert(name, f.fn);
        else
            index.frei.insert(asciiLower(name), f.fn);
    }
    return index;
}

// The exact spelling is tried first, then the lower-cased one. Exact names are not in the second
// hash, so "einschuljahr" finds nothing while "KLASSE" finds "Klasse". A missing key yields a null
// pointer, which the caller tests.
ZeugnisFn find(const Index &index, const QString &name)
{
    if (ZeugnisFn fn = index.exakt.value(name))
        return fn;
    return index.frei.value(asciiLower(name));
}

} // namespace

QString TZLZeugnis::GetFieldText(const QString &fieldName, const QString &oldText, const QString &aCR) const
{
    Q_UNUSED(aCR);
    // Both indexes are built once, on the first call, and shared by all records from then on.
    static const Index erste = buildIndex(kErsteListe);
    static const Index zweite = buildIndex(kZweiteListe);
    const Ctx ctx{*this, oldText};
    ZeugnisFn fn1 = find(erste, fieldName);
    ZeugnisFn fn2 = find(zweite, fieldName);
    if (fn2)
        return fn2(ctx);
    if (fn1)
        return fn1(ctx);
    // A name that is in neither table but contains a slash is itself the text:
    // "Halbjahr/Schuljahr" gives its first part in half-year 1 and its second part for 2 or 3.
    if (fieldName.contains(QLatin1Char('/')))
        return Halbjahr == 1 ? records::beforeSlash(fieldName) : records::afterSlash(fieldName);
    return oldText;
}

QStringList TZLZeugnis::FieldNames()
{
    QStringList names;
    for (const ZeugnisFeld &f : kErsteListe)
        names << QString::fromUtf16(f.name);
    for (const ZeugnisFeld &f : kZweiteListe)
        names << QString::fromUtf16(f.name);
    return names;
}

// ---------------------------------------------------------------- average formatter

QString TZLZeugnisnoten::ZLFormatDNote(const ZLBruch &aDNote, int aStellen, int aBerechnungsmethode) const
{
    // The two arguments fall back independently: (note, 2, -1) prints two decimals with the
    // record's own method. 0 is a real value for both, which is why the default is negative.
    const int stellen = aStellen < 0 ? DNotenFormat : aStellen;
    const int methode = aBerechnungsmethode < 0 ? DNotenBerechnungsmethode : aBerechnungsmethode;
    return aDNote.text(stellen, methode != 0);
}

QString TZLZeugnisnoten::ZLFormatDNote(double aDNote, int aStellen, int aBerechnungsmethode) const
{
    return ZLFormatDNote(ZLBruch::ausDouble(aDNote), aStellen, aBerechnungsmethode);
}

QString TZLZeugnisnoten::ZLDNoteStrInWorten(const QString &aDNoteStr)
{
    // The index is the digit itself, and the blank after each word later becomes the hyphen.
    static const char16_t *const worte[] = {u"Null ", u"Eins ",  u"Zwei ",   u"Drei ", u"Vier ",
                                            u"Fünf ", u"Sechs ", u"Sieben ", u"Acht ", u"Neun "};
    QString out;
    // "1.75" becomes "Eins Komma Sieben Fünf ", then loses its last blank and gets hyphens:
    // "Eins-Komma-Sieben-Fünf". Other characters are copied unchanged, and an empty text stays
    // empty.
    for (const QChar c : aDNoteStr) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            out += QStringLiteral("Komma ");
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += QString::fromUtf16(worte[c.unicode() - '0']);
        else
            out += c;
    }
    return out.trimmed().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// ---------------------------------------------------------------- unit life

void ZLZeugnisInit()
{
    // Existing objects are kept, so a second call does not discard data or leak.
    if (!gZeugnisnoten)
        gZeugnisnoten = new TZLZeugnisnoten;
    if (!gZeugnis)
        gZeugnis = new TZLZeugnis;
}

void ZLZeugnisFinalize()
{
    // The pointers are set back to null so that a repeated call deletes nothing and ZLZeugnisInit
    // can create new objects. Copies of these pointers held elsewhere are invalid from here on.
    delete gZeugnisnoten;
    gZeugnisnoten = nullptr;
    delete gZeugnis;
    gZeugnis = nullptr;
    for (QString &liste : DNotenListen)
        liste.clear();
}
