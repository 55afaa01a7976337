#include "exchange/ZLDatenImportKV4.h"

#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLText.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLSchuelerImport.h"
#include "platform/db/Connection.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/TextDecode.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QUuid>

// The library is static: its resources are registered by name before first use.
static void initKV4Resources()
{
    // Qt does not allow this macro inside a namespace, so the function cannot move into the
    // anonymous one below.
    Q_INIT_RESOURCE(kv_kv4);
}

namespace {

// Column widths of the tables the import writes; a file from outside may hold longer texts.
constexpr int kNameSchueler = 60;
// Cards hold shorter names than the pupil table: a surname of 50 characters is stored whole for a
// new pupil and cut to 40 on his card.
constexpr int kNameZeugnis = 40;
constexpr int kGeburtsort = 80;
constexpr int kKlasse = 25;
constexpr int kSchulform = 16;

// One line taken over as it stands, not even trimmed. Its number counts from 0 at the start of the
// half-year's block, not of the file.
TKV4Feld zeile(const char *name, int z)
{
    return {QLatin1String(name), TKV4Art::Zeile, z, z};
}
// One line that ends up as a whole number; zahlText turns blank or unreadable text into "0".
TKV4Feld zahl(const char *name, int z)
{
    return {QLatin1String(name), TKV4Art::Zahl, z, z};
}
// Both ends belong to the run: 0 to 4 is five lines, which KV4SchuelerLesen passes to Lauf as
// start and count (4 - 0 + 1 = 5).
TKV4Feld lauf(const char *name, int von, int bis)
{
    return {QLatin1String(name), TKV4Art::Lauf, von, bis};
}
// Numbered single lines: name1 .. nameN on lines von .. von + N - 1.
void reihe(QList<TKV4Feld> &plan, const char *name, int anzahl, int von)
{
    for (int i = 0; i < anzahl; ++i)
        plan << TKV4Feld{QLatin1String(name) + QString::number(i + 1), TKV4Art::Zeile, von + i, von + i};
}

// Shared by two forms that differ in the last line of the remarks alone, 57 or 58. The absence
// counts stay on 63 and 64 in both.
QList<TKV4Feld> grundschuleVerbal(int bemerkungenBis)
{
    return {lauf("Text_Arbeitsverhalten", 0, 4), lauf("Text_Sozialverhalten", 5, 9), lauf("Text_Interessen", 10, 19),
            lauf("Text_Lesen", 20, 29),          lauf("Text_Schreiben", 30, 39),     lauf("Text_Mathe", 40, 49),
            lauf("Text_Bemerkungen", 50, bemerkungenBis), zahl("FTG", 63), zahl("FTGUE", 64)};
}

// The key is the form name of KV4Formate, which is also the name of the template document. It must
// be spelled alike in both places: a name without a plan gives an empty one, and the pupils are
// then read without grades and texts.
QHash<QString, QList<TKV4Feld>> zeilenplaene()
{
    QHash<QString, QList<TKV4Feld>> p;
    p.insert(QStringLiteral("KV4GS12"), grundschuleVerbal(57));
    p.insert(QStringLiteral("KV4FOES14"), grundschuleVerbal(58));

    // Lines without an entry, such as 31 and 32 here, are skipped without notice. The highest line
    // of a plan has to stay below the zHJ of its format (59 of 60 here), or the read runs into the
    // next half-year or the next pupil.
    p.insert(QStringLiteral("KV4GS34"),
             {zeile("Note_DE", 0), zeile("Note_RS", 1), zeile("Note_SF", 2), zeile("Note_SU", 3), zeile("Note_RE", 4),
              zeile("Note_FS1", 5), zeile("Note_MA", 6), zeile("Note_MU", 7), zeile("Note_KU", 8), zeile("Note_WE", 9),
              zeile("Note_TG", 10), zeile("Note_SP", 11), zeile("Fach_FS1", 12), lauf("Text_Arbeitsverhalten", 13, 17),
              lauf("Text_Sozialverhalten", 18, 22), lauf("Text_AG", 23, 30), lauf("Text_Interessen", 33, 40),
              lauf("Text_Bemerkungen", 43, 50), zahl("FTG", 58), zahl("FTGUE", 59)});

    // The remarks and the social behaviour share lines 55 to 57, as the version-4 program kept them.
    p.insert(QStringLiteral("KV4HS"),
             {zeile("Note_DE", 0),   zeile("Note_RS", 1),   zeile("Note_EN", 2),   zeile("Note_FS1", 3),
              zeile("Note_GE", 4),   zeile("Note_PO", 5),   zeile("Note_EK", 6),   zeile("Note_RE", 7),
              zeile("Note_WN", 8),   zeile("Note_MA", 9),   zeile("Note_PH", 10),  zeile("Note_CH", 11),
              zeile("Note_BI", 12),  zeile("Note_WI", 13),  zeile("Note_TE", 14),  zeile("Note_HW", 15),
              zeile("Note_MU", 16),  zeile("Note_KU", 17),  zeile("Note_SP", 18),  zeile("Note_WPF1", 19),
              zeile("Note_WPF2", 20), zeile("Note_WPF3", 21), zeile("Note_WPF4", 22), zeile("Note_WE", 23),
              zeile("Note_TG", 24),  zeile("Fach_WPF1", 25), zeile("Fach_WPF2", 26), zeile("Fach_WPF3", 27),
              zeile("Fach_WPF4", 28), zeile("Kurs_EN", 29),  zeile("Kurs_MA", 30),  zeile("Fach_FS1", 31),
              zahl("FTG", 35),       zahl("FTGUE", 36),     lauf("Text_AG", 40, 41), lauf("Text_BOM", 42, 44),
              lauf("Text_Arbeitsverhalten", 45, 48), lauf("Text_Bemerkungen", 50, 57),
              lauf("Text_Sozialverhalten", 55, 58)});

    QList<TKV4Feld> rs = {zeile("Note_DE", 0),  zeile("Note_EN", 1),  zeile("Note_FS1", 2), zeile("Note_GE", 3),
                          zeile("Note_PO", 4),  zeile("Note_EK", 5),  zeile("Note_RE", 6),  zeile("Note_WN", 7),
                          zeile("Note_MA", 8),  zeile("Note_PH", 9),  zeile("Note_CH", 10), zeile("Note_BI", 11),
                          zeile("Note_WI", 12), zeile("Note_WE", 13), zeile("Note_TG", 14), zeile("Note_MU", 15),
                          zeile("Note_KU", 16), zeile("Note_SP", 17)};
    reihe(rs, "Note_WPF", 6, 18);
    rs << zeile("Kurs_EN", 28) << zeile("Kurs_MA", 29) << zeile("Fach_FS1", 30);
    reihe(rs, "Fach_WPF", 6, 31);
    rs << lauf("Text_AG", 45, 47) << lauf("Text_Bemerkungen", 50, 53) << lauf("Text_Arbeitsverhalten", 54, 56)
       << lauf("Text_Sozialverhalten", 57, 59) << zahl("FTG", 48) << zahl("FTGUE", 49);
    p.insert(QStringLiteral("KV4RS"), rs);

    QList<TKV4Feld> gy = {zeile("Note_DE", 0),  zeile("Note_EN", 1),  zeile("Note_FR", 2),  zeile("Note_FS2", 3),
                          zeile("Note_LA", 4),  zeile("Note_GR", 5),  zeile("Note_MU", 6),  zeile("Note_KU", 7),
                          zeile("Note_GE", 8),  zeile("Note_PO", 9),  zeile("Note_EK", 10), zeile("Note_RE", 11),
                          zeile("Note_WN", 12), zeile("Note_MA", 13), zeile("Note_PH", 14), zeile("Note_CH", 15),
                          zeile("Note_BI", 16), zeile("Note_PF1", 17), zeile("Note_SP", 18)};
    reihe(gy, "Note_WPF", 4, 21);
    reihe(gy, "Note_WF", 4, 27);
    gy << zeile("Fach_FS2", 31) << zeile("Fach_PF1", 32);
    reihe(gy, "Fach_WPF", 4, 34);
    reihe(gy, "Fach_WF", 4, 40);
    gy << zahl("FTG", 48) << zahl("FTGUE", 49) << lauf("Text_AG", 50, 52) << lauf("Text_Arbeitsverhalten", 55, 57)
       << lauf("Text_Sozialverhalten", 60, 62) << lauf("Text_Bemerkungen", 65, 68);
    p.insert(QStringLiteral("KV4GY"), gy);

    // Here too lines are shared: the German grade with the working behaviour,
    // the interests with the absence counts.
    p.insert(QStringLiteral("KV4FOES56"),
             {zeile("Note_DE", 0), zeile("Note_LS", 1), zeile("Note_RS", 2), zeile("Note_SG", 3), zeile("Note_MA", 4),
              zeile("Kurs_DE", 6), zeile("Kurs_MA", 7), lauf("Text_Arbeitsverhalten", 0, 4),
              lauf("Text_Sozialverhalten", 5, 9), lauf("Text_Deutsch", 10, 19), lauf("Text_Mathematik", 20, 29),
              lauf("Text_Interessen", 30, 39), lauf("Text_Bemerkungen", 50, 57), zahl("FTG", 38), zahl("FTGUE", 39)});

    // Text_Englisch is a run of one line rather than a single line, so it is trimmed and freed of
    // tabs and paragraph marks, which a field made by zeile is not.
    p.insert(QStringLiteral("KV4FOES710"),
             {zeile("Note_DE", 0),  zeile("Note_LS", 1),  zeile("Note_RS", 2),  zeile("Note_SG", 3),
              zeile("Note_GP", 4),  zeile("Note_EK", 5),  zeile("Note_RE", 6),  zeile("Note_WN", 7),
              zeile("Note_MA", 8),  zeile("Note_PC", 9),  zeile("Note_BI", 10), zeile("Note_AW", 11),
              zeile("Note_TE", 12), zeile("Note_HW", 13), zeile("Note_MU", 14), zeile("Note_KU", 15),
              zeile("Note_WE", 16), zeile("Note_TG", 17), zeile("Note_SP", 18), zeile("Kurs_LS", 25),
              zeile("Kurs_MA", 26), zeile("Kurs_RS", 27), lauf("Text_Englisch", 19, 19), lauf("Text_AG", 30, 34),
              lauf("Text_Veranstaltungen", 35, 39), lauf("Text_Interessen", 40, 44),
              lauf("Text_Arbeitsverhalten", 45, 49), lauf("Text_Bemerkungen", 50, 54),
              lauf("Text_Sozialverhalten", 55, 59), zahl("FTG", 20), zahl("FTGUE", 21)});
    return p;
}

// A birth date counts only when it is a real day after 9 January 1900; the
// version-4 program wrote small numbers for "none".
QDate geburtsdatum(const QString &text)
{
    // 9 January 1900 itself is refused and 10 January is the first day accepted. The null date
    // stands for "unknown" from here on: it is not written over a pupil's stored date.
    const QDate d = StrToDateDef(text.trimmed());
    return d.isValid() && d > QDate(1900, 1, 9) ? d : QDate();
}

// Gives a plain number whatever the line holds: " 007 " becomes "7", while an empty line or "3
// Tage" becomes "0".
QString zahlText(const QString &zeile)
{
    bool ok = false;
    const int n = zeile.trimmed().toInt(&ok);
    return ok && n != 0 ? QString::number(n) : QStringLiteral("0");
}

// An invalid date becomes a null that still carries the date type, so the column is written as
// NULL.
QVariant datumWert(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

} // namespace

// --- formats and line maps

const QList<TKV4Format> &KV4Formate()
{
    static const QList<TKV4Format> formate = {
        {QStringLiteral("z12-V3"), QStringLiteral("Zeugnis GS 1/2 (*.z12)"), QStringLiteral("GS"), 4, 15, 15, 65,
         QStringLiteral("KV4GS12")},
        {QStringLiteral("z34-V3"), QStringLiteral("Zeugnis GS 3/4 (*.z34)"), QStringLiteral("GS"), 4, 15, 15, 60,
         QStringLiteral("KV4GS34")},
        {QStringLiteral("zOS-V3"), QString(), QStringLiteral("OS"), 4, 20, 35, 60, QString()},
        {QStringLiteral("zHS-V2"), QStringLiteral("Zeugnis HS (*.zhs)"), QStringLiteral("HS"), 2, 15, 10, 60,
         QStringLiteral("KV4HS")},
        {QStringLiteral("zRS-V2"), QStringLiteral("Zeugnis RS (*.zrs)"), QStringLiteral("RS"), 2, 15, 10, 60,
         QStringLiteral("KV4RS")},
        {QStringLiteral("zGY-V2"), QStringLiteral("Zeugnis GY (*.zgy)"), QStringLiteral("GY"), 2, 15, 10, 70,
         QStringLiteral("KV4GY")},
        {QStringLiteral("zSoS1-V3"), QStringLiteral("Zeugnis SoS 1-4 (*.zs1)"), QStringLiteral("FÖS"), 4, 15, 15, 65,
         QStringLiteral("KV4FOES14")},
        {QStringLiteral("zSoS5-V3"), QStringLiteral("Zeugnis SoS 5-6 (*.zs5)"), QStringLiteral("FÖS"), 4, 15, 15, 60,
         QStringLiteral("KV4FOES56")},
        {QStringLiteral("zSoS7-V3"), QStringLiteral("Zeugnis SoS 7-10 (*.zs7)"), QStringLiteral("FÖS"), 2, 15, 10, 60,
         QStringLiteral("KV4FOES710")},
    };
    return formate;
}

// The match is exact, including letter case. The pointer leads into the static list, so it stays
// valid and the caller does not own it; nullptr means an unknown format.
const TKV4Format *KV4FormatVonTag(const QString &tag)
{
    for (const TKV4Format &f : KV4Formate())
        if (f.Tag == tag)
            return &f;
    return nullptr;
}

// Two semicolons are what Qt's file dialogs expect between filters.
QString KV4DateiFilter()
{
    QStringList typen;
    for (const TKV4Format &f : KV4Formate())
        if (!f.Dateityp.isEmpty())
            typen << f.Dateityp;
    return typen.join(QStringLiteral(";;"));
}

// An unknown or empty form name gets a reference to a static empty list, so the result can be kept
// by reference. An empty plan also tells KV4SchuelerLesen to skip the checks of half-year and
// school year.
const QList<TKV4Feld> &KV4Zeilenplan(const QString &formular)
{
    static const QHash<QString, QList<TKV4Feld>> plaene = zeilenplaene();
    static const QList<TKV4Feld> keiner;
    const auto it = plaene.constFind(formular);
    return it == plaene.constEnd() ? keiner : *it;
}

// Brings the school year to the long form under which cards are filed: "09/10" and "2009 / 10"
// both become "2009/2010".
QString KV4Schuljahr(const QString &zeile)
{
    QString sj = zeile;
    sj.remove(QLatin1Char(' '));
    sj = sj.trimmed();
    // Length alone decides here: nine characters pass unchanged, so "2009-2010" gets through and
    // is refused later by the pattern in KV4SchuelerLesen.
    if (sj.size() == 9)
        return sj;
    QStringList teile = sj.split(QLatin1Char('/'));
    for (QString &t : teile)
        if (t.size() == 2)
            t.prepend(QStringLiteral("20"));
    return teile.join(QLatin1Char('/'));
}

// --- the file

bool TKV4Datei::Laden(const QString &datei, QString *fehler)
{
    // Emptied first, so a load that fails cannot leave the lines of an earlier file to be
    // imported.
    slImportDaten.clear();
    QFile f(datei);
    const std::optional<QByteArray> inhalt =
        f.open(QIODevice::ReadOnly) ? formats::readForeignFile(f) : std::optional<QByteArray>();
    // An open file without content was refused by readForeignFile for its size; a file that did
    // not open carries its own error text.
    if (!inhalt) {
        if (fehler)
            *fehler = f.isOpen() ? formats::foreignFileTooLargeText() : f.errorString();
        KopfLesen(); // no lines: no format, nothing to start
        return false;
    }
    QString text = formats::fromUtf8OrWindows1252(*inhalt);
    // The pair has to be replaced before the lone carriage return. The other way round, each
    // "\r\n" would become two line breaks, and the doubled lines would shift every line number the
    // plans rely on.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    slImportDaten = text.split(QLatin1Char('\n'));
    // A closing line break ends the last line; it starts no line of its own.
    if (!slImportDaten.isEmpty() && slImportDaten.constLast().isEmpty())
        slImportDaten.removeLast();
    KopfLesen();
    return true;
}

// Derives the head from the lines, so it has to run after each change to slImportDaten. Class,
// school year, half-year and date keep their old value when their line does not exist, but the
// format fields are reset without a known tag: anzHJ becomes 0, and that is what KV4SchuelerLesen
// refuses.
void TKV4Datei::KopfLesen()
{
    aKlasse = Zeile(1).value_or(aKlasse);
    aStufe = StufeFromKlasse(aKlasse);
    if (const auto sj = Zeile(2))
        aSchuljahr = KV4Schuljahr(*sj);
    // Text that is no number gives 0, which the range check in KV4SchuelerLesen turns away for
    // formats with a plan.
    if (const auto hj = Zeile(3))
        aHalbjahr = hj->trimmed().toInt();
    aAusstellungsdatumStr = Zeile(5).value_or(aAusstellungsdatumStr);
    const TKV4Format *f = KV4FormatVonTag(Zeile(0).value_or(QString()).trimmed());
    aSchulform = f ? f->Schulform : QString();
    aFormular = f ? f->Formular : QString();
    anzHJ = f ? f->anzHJ : 0;
    zKL = f ? f->zKL : 0;
    zSD = f ? f->zSD : 0;
    zHJ = f ? f->zHJ : 0;
}

// Keeps apart a line that is empty and one beyond the end of the file: the first is a value, the
// second is nullopt. The index counts from 0, while messages to the user add 1.
std::optional<QString> TKV4Datei::Zeile(int i) const
{
    if (i < 0 || i >= slImportDaten.size())
        return std::nullopt;
    return slImportDaten.at(i);
}

// Joins n lines from i into one text and leaves out blank ones: "liest gern", "", "schreibt
// sicher" becomes "liest gern schreibt sicher". If one of the lines lies beyond the end of the
// file, the whole text is empty, not just cut short.
QString TKV4Datei::Lauf(int i, int n) const
{
    QString text;
    for (int z = i; z < i + n; ++z) {
        const std::optional<QString> l = Zeile(z);
        if (!l)
            return QString();
        const QString t = l->trimmed();
        if (t.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += t;
    }
    // Trimming reached the line ends only; these characters can still stand inside a line. They
    // vanish without a space in their place.
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\t'), QChar(u'\u00B6')})
        text.remove(c);
    return text;
}

// Reads the pupils with the fields of the chosen half-year. It is all or nothing: one incomplete
// record refuses the file with a reason in fehler, so nothing is imported from half a file. A head
// without pupil blocks is no error and gives an empty list.
std::optional<QList<TKV4Schueler>> KV4SchuelerLesen(const TKV4Datei &datei, QString *fehler)
{
    auto nein = [fehler](const QString &grund) -> std::optional<QList<TKV4Schueler>> {
        if (fehler)
            *fehler = grund;
        return std::nullopt;
    };
    if (datei.anzHJ < 1)
        return nein(QStringLiteral("Das Format der Datei ist unbekannt."));
    const QList<TKV4Feld> &plan = KV4Zeilenplan(datei.aFormular);
    // The half-year is used as an index below. With four half-years a 5 would point into the next
    // pupil's block, and a 0 would point to lines before the pupil's first half-year.
    if (!plan.isEmpty() && (datei.aHalbjahr < 1 || datei.aHalbjahr > datei.anzHJ))
        return nein(QStringLiteral("Die Datei enthält kein Halbjahr %1 (Halbjahre 1 bis %2).")
                        .arg(datei.aHalbjahr)
                        .arg(datei.anzHJ));
    // The report cards are filed under the school year: it must be one.
    static const QRegularExpression jahr(QStringLiteral("^\\d{4}/\\d{4}$"));
    if (!plan.isEmpty() && !jahr.match(datei.aSchuljahr).hasMatch())
        return nein(QStringLiteral("Das Schuljahr \"%1\" der Datei ist ungültig.").arg(datei.aSchuljahr));
    QList<TKV4Schueler> schueler;
    const int laenge = datei.zSD + datei.anzHJ * datei.zHJ;
    // For KV4GS12 the first pupil starts at index 16 (15 + 1) and a record is 15 + 4 * 65 = 275
    // lines long, so the second starts at 291. The file's last line cannot start a pupil: a single
    // leftover line there is passed over instead of being reported as an incomplete record.
    for (int a = datei.zKL + 1; a < datei.slImportDaten.size() - 1; a += laenge) {
        auto zeile = [&](int i) -> std::optional<QString> { return datei.Zeile(i); };
        TKV4Schueler s;
        s.Zeile = a;
        const std::optional<QString> name = zeile(a), vorname = zeile(a + 1), geb = zeile(a + 2), ort = zeile(a + 3),
                                     geschlecht = zeile(a + 4);
        // The last of the five lines answers for all of them: if a + 4 exists, so do a to a + 3,
        // and the dereferences below are valid.
        if (!geschlecht)
            return nein(QStringLiteral("Die Datei ist unvollständig: Zeile %1 fehlt.").arg(a + 5));
        s.Name = name->trimmed();
        s.Vorname = vorname->trimmed();
        s.Geburtsdatum = geburtsdatum(*geb);
        s.Geburtsort = ort->trimmed();
        s.Geschlecht = geschlecht->trimmed().toUpper() == QLatin1String("M") ? QStringLiteral("M")
                                                                                : QStringLiteral("W");
        // The line above makes a "W" of whatever is not "M", a blank included. This flag remembers
        // that the file said nothing, so that a found pupil keeps the entry he has.
        s.GeschlechtAngegeben = !geschlecht->trimmed().isEmpty();
        const int b = a + datei.zSD + (datei.aHalbjahr - 1) * datei.zHJ;
        for (const TKV4Feld &f : plan) {
            if (f.Art == TKV4Art::Lauf) {
                s.Daten.AddData(f.Name, datei.Lauf(b + f.Von, f.Bis - f.Von + 1));
                continue;
            }
            const std::optional<QString> l = zeile(b + f.Von);
            // A single line that does not exist refuses the file, unlike a run, which just stays
            // empty.
            if (!l)
                return nein(QStringLiteral("Die Datei ist unvollständig: Zeile %1 fehlt (%2, %3).")
                                .arg(b + f.Von + 1)
                                .arg(s.Name, s.Vorname));
            s.Daten.AddData(f.Name, f.Art == TKV4Art::Zahl ? zahlText(*l) : *l);
        }
        schueler << s;
    }
    return schueler;
}

// --- the import

TFormularDaten TKV4Import::FormularDaten(const TKV4Datei &datei, const TKV4Schueler &s) const
{
    TFormularDaten d;
    d.Skala = SkalaDerKarte(datei.aSchulform, datei.aStufe);
    d.AddData(QStringLiteral("Schulname1"), Schulname1);
    d.AddData(QStringLiteral("Schulname2"), Schulname2);
    d.AddData(QStringLiteral("Schulname3"), Schulname3);
    d.AddData(QStringLiteral("Schulform"), datei.aSchulform);
    d.AddData(QStringLiteral("Klasse"), datei.aKlasse);
    d.AddData(QStringLiteral("Stufe"), QString::number(datei.aStufe));
    d.AddData(QStringLiteral("Ausstellungsort"), Ausstellungsort);
    d.AddData(QStringLiteral("Ausstellungsdatum"), datei.aAusstellungsdatumStr);
    d.AddData(QStringLiteral("Halbjahr"), QString::number(datei.aHalbjahr));
    // Code 1 stands for the first half-year alone; any other code is printed as both.
    d.AddData(QStringLiteral("Halbjahr12"), datei.HalbjahrCode() == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2."));
    d.AddData(QStringLiteral("Schuljahr"), datei.aSchuljahr);
    d.AddData(QStringLiteral("Name"), s.Name);
    d.AddData(QStringLiteral("Vorname"), s.Vorname);
    d.AddData(QStringLiteral("Geburtsort"), s.Geburtsort);
    d.AddData(QStringLiteral("Geburtsdatum"),
              s.Geburtsdatum.isValid() ? s.Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    d.AddData(QStringLiteral("UnterschriftSL"), QStringLiteral("Schulleiterin oder Schulleiter"));
    d.AddData(QStringLiteral("UnterschriftKL"), QStringLiteral("Klassenlehrerin oder Klassenlehrer"));
    for (const TFormularDatenfeld &f : s.Daten.Items)
        d.AddData(f.Name, f.Data);
    return d;
}

// Returns a reference, so a caller can set the function as well as call it. It is one static for
// all imports, empty until set, and SchuelerEinlesen runs it between reading a found pupil and
// reading his card.
std::function<void(int sid)> &TKV4Import::NachDemLesen()
{
    static std::function<void(int)> nachDemLesen;
    return nachDemLesen;
}

// Fills the form template and returns it as document bytes. An empty result means that no template
// could be loaded, and the caller then imports the pupil without a card; a document that cannot be
// produced throws instead, so the two cases stay apart.
QByteArray TKV4Import::ZeugnisDokument(const TKV4Datei &datei, const TKV4Schueler &s) const
{
    initKV4Resources();
    wp::Document doc;
    if (!LoadResourceDocument(doc, datei.aFormular))
        return {};
    if (!Zeugniskopf.isEmpty())
        ZeugniskopfEinsetzen(doc, TZeugniskopfArt::Eigener, Zeugniskopf);
    const TFormularDaten daten = FormularDaten(datei, s);
    // Values are given for the three scopes zeugnis, schueler and schule, in any letter case.
    // Other fields, and one named just "Feld", get no value from here.
    wp::merge(doc, [&daten](const wp::Range &feld) -> std::optional<QString> {
        if (feld.name == QLatin1String("Feld"))
            return std::nullopt;
        const TZLFieldName name = SplitFieldName(feld.name);
        const QString bereich = name.Scope.toLower();
        if (bereich != QLatin1String("zeugnis") && bereich != QLatin1String("schueler") &&
            bereich != QLatin1String("schule"))
            return std::nullopt;
        return NormalizeFieldText(daten.GetData(name.Data));
    });
    QString warum;
    const QByteArray dokument = ZeugnisDokumentDaten(doc, &warum);
    if (dokument.isEmpty())
        throw db::Error(db::ErrorCode::General, warum);
    return dokument;
}

// Columns that a new card and a replaced one have in common. Document, GUID and MDruck are left
// out because SchuelerEinlesen adds them for a new card alone.
db::Params TKV4Import::ZeugnisSpalten(const TKV4Datei &datei, const TKV4Schueler &s, int sid) const
{
    return {{QStringLiteral("SchuelerID"), sid},
            {QStringLiteral("Name"), s.Name.left(kNameZeugnis)},
            {QStringLiteral("Vorname"), s.Vorname.left(kNameZeugnis)},
            {QStringLiteral("Geschlecht"), s.Geschlecht},
            {QStringLiteral("Geburtsdatum"), datumWert(s.Geburtsdatum)},
            {QStringLiteral("Geburtsort"), s.Geburtsort.left(kGeburtsort)},
            // The version-4 forms are the Lower Saxony forms.
            {QStringLiteral("Bundesland"), QStringLiteral("NI")},
            {QStringLiteral("Schulform"), datei.aSchulform.left(kSchulform)},
            {QStringLiteral("Stufe"), datei.aStufe},
            {QStringLiteral("Klasse"), datei.aKlasse.left(kKlasse)},
            {QStringLiteral("Schuljahr"), datei.aSchuljahr},
            {QStringLiteral("SJ"), SchuljahrZahl(datei.aSchuljahr)},
            {QStringLiteral("Halbjahr"), datei.HalbjahrCode()},
            {QStringLiteral("Ausstellungsdatum"), datumWert(StrToDateDef(datei.aAusstellungsdatumStr.trimmed()))},
            {QStringLiteral("Formular"), datei.aFormular},
            {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}};
}

// Describes one record for the lookup. Einlesen hands these to DateiLesen and SchuelerEinlesen
// builds the same again to search, so it has to be built from the file's own values, before the
// pupil's stored data replace them in s.
TSchuelerZuordnung::TDateiZeile TKV4Import::dateiZeile(const TKV4Datei &datei, const TKV4Schueler &s) const
{
    TSchuelerZuordnung::TDateiZeile z;
    z.Wer.Name = s.Name;
    z.Wer.Vorname = s.Vorname;
    z.Wer.Geburtsdatum = s.Geburtsdatum;
    // The file's class: the pupil's now in a current year's file (which moves
    // pupils on), a past class in an older one, which only shows who he could
    // be. The record brings a card, so a name alone does not find him.
    z.Hinweise = TSchuelerHinweise::DerKarte(datei.aKlasse, datei.aStufe, datei.aSchuljahr, 0, AktuellesSchuljahr, 0);
    z.Hinweise.Noten = true;
    // The file keeps no ID of its pupils: its record is who he is there, so
    // that a child typed twice in the old database serves his pupil here once.
    z.Herkunft.ID = s.Zeile + 1;
    return z;
}

// Imports one pupil: find him, read him and his card, write both in one transaction, then count
// and report. Refusals add a message and return; database errors are thrown for Einlesen to sort.
// The value of s is changed on the way, and kopf keeps the file's spelling for the messages.
void TKV4Import::SchuelerEinlesen(const TKV4Datei &datei, TKV4Schueler &s, const QString &kopf,
                                  const std::function<bool()> &weiter)
{
    if (s.Name.isEmpty() || s.Vorname.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Schüler ohne Namen (Zeile %1)").arg(s.Zeile + 1));
    const TSchuelerZuordnung::TDateiZeile dz = dateiZeile(datei, s);
    const TSchuelerIdentitaet &wer = dz.Wer;
    const TSchuelerHinweise &h = dz.Hinweise;
    const TSchuelerHerkunft &woher = dz.Herkunft;
    // Kept as a function because the same search is handed to NeuenSchuelerPruefen as well.
    const auto suchen = [&] { return FZuordnung->Suchen(wer, h, woher); };
    TSchuelerTreffer treffer = suchen();
    // Another machine may have made him since the lookup was read.
    std::optional<db::Transaction> zug;
    // An uncertain match skips this and is refused below. The transaction variable stands outside
    // the block because, if the check fills it, it has to last until the new pupil has been
    // written and committed.
    if (!treffer.gefunden() && treffer.art != TSchuelerTreffer::Unsicher) {
        const std::optional<TSchuelerTreffer> jetzt = NeuenSchuelerPruefen(FSchule, *FZuordnung, suchen, weiter, zug);
        if (!jetzt) {
            ++AnzFehler;
            slMessage << kopf + QStringLiteral(":  abgebrochen, während ein anderer Arbeitsplatz Schüler anlegte - nicht eingelesen");
            return;
        }
        treffer = *jetzt;
    }
    // Only a certain match is changed; a namesake of another birth date is another
    // child. Where the file cannot say which pupil it means, nobody is touched.
    if (treffer.art == TSchuelerTreffer::Unsicher) {
        ++AnzFehler;
        // The lookup's own refusal of a pupil it could not confirm says it already.
        slMessage << kopf + QStringLiteral(":  ") +
                         (treffer.Grund.startsWith(QStringLiteral("Schüler nicht eingelesen"))
                              ? treffer.Grund
                              : QStringLiteral("nicht eingelesen: ") + treffer.Grund);
        return;
    }
    const bool neu = !treffer.gefunden();
    const int hj = datei.HalbjahrCode();
    const QString zeugnisText = QStringLiteral("Zeugnis ") + datei.aSchuljahr + QLatin1Char('-') + QString::number(hj);
    const QString nichts = QStringLiteral(" - weder Schülerdaten noch Zeugnis geändert");
    db::Params w;
    auto text = [&w](const char *spalte, const QString &wert, int laenge) {
        // An empty line of the file says nothing: it never erases what the pupil has.
        if (!wert.isEmpty())
            w.insert(QLatin1String(spalte), wert.left(laenge));
    };
    text("Geburtsort", s.Geburtsort, kGeburtsort);
    // A file without a usable birth date leaves the column out, so a found pupil keeps his date.
    if (s.Geburtsdatum.isValid())
        w.insert(QStringLiteral("Geburtsdatum"), s.Geburtsdatum);

    // The pupil found and his card as read: written below only over what was read.
    QSqlRecord alt;
    QString gelassen; // what a file of another year left of his class
    std::optional<TZeugnisZeile> karte;
    if (!neu) {
        const std::optional<QSqlRecord> r = FSchule.firstRow(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"),
                                                             {{QStringLiteral("ID"), treffer.ID}});
        if (!r) {
            ++AnzAnderswo;
            slMessage << kopf + QStringLiteral(":  Schüler inzwischen an einem anderen Arbeitsplatz gelöscht - nicht eingelesen");
            return;
        }
        if (r->value(QStringLiteral("MLock")).toBool()) {
            ++AnzGesperrt;
            slMessage << kopf + QStringLiteral(":  Schüler gesperrt") + nichts;
            return;
        }
        // The whole row is kept because SchuelerAenderungSchreiben gets it together with the new
        // values, to notice what has changed elsewhere since this read.
        alt = *r;
        if (NachDemLesen())
            NachDemLesen()(treffer.ID);
        // The card of that half-year, the oldest when there are several.
        if (!datei.aFormular.isEmpty())
            karte = TZeugnisRepository(FSchule).findBySidSjHj(treffer.ID, datei.aSchuljahr, hj);
        // The name is the one found (letter case and Unicode form aside): it stays as written here.
        if (s.GeschlechtAngegeben)
            w.insert(QStringLiteral("Geschlecht"), s.Geschlecht);
        text("Klasse", datei.aKlasse, kKlasse);
        // A grade level of 0 or less means that none came from the class name, and the pupil's own
        // stays.
        if (datei.aStufe > 0)
            w.insert(QStringLiteral("Stufe"), datei.aStufe);
        text("Schulform", datei.aSchulform, kSchulform);
        // Both branches work on the class, level and form of school entered into w above, so they
        // have to stay after those lines. What they return is reported to the user once the commit
        // has gone through.
        if (const int jahr = SchuljahrZahl(datei.aSchuljahr); jahr != SchuljahrZahl(AktuellesSchuljahr))
            gelassen = JahresdatenLassen(w, SpaltenNachNamen(alt, w.keys()), jahr);
        else
            gelassen = AbgaengerKlasseLassen(w, alt);
    } else {
        // Composing comes before cutting: an "ü" written as u plus a combining mark counts as two
        // characters towards the 60, composed as one. The cut also cannot part a letter from a
        // mark it could have been joined with.
        w.insert(QStringLiteral("Name"), s.Name.normalized(QString::NormalizationForm_C).left(kNameSchueler));
        w.insert(QStringLiteral("Vorname"), s.Vorname.normalized(QString::NormalizationForm_C).left(kNameSchueler));
        w.insert(QStringLiteral("Geschlecht"), s.Geschlecht);
        w.insert(QStringLiteral("Klasse"), datei.aKlasse.left(kKlasse));
        w.insert(QStringLiteral("Stufe"), datei.aStufe);
        w.insert(QStringLiteral("Schulform"), datei.aSchulform.left(kSchulform));
        w.insert(QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper());
    }

    // Pupil and card share this transaction. A return or an exception before tr.commit() leaves
    // neither of them committed.
    db::Transaction tr(FSchule);
    int sid = treffer.ID;
    if (neu) {
        // The -1 asks for a new row, and the result is its ID; with an existing ID, as for the
        // card further down, the same function changes that row.
        sid = int(SchulZeileSchreiben(FSchule, QStringLiteral("Schueler"), w, -1));
    } else {
        // Held to the end of the step, his card is written for him as he is now:
        // a lock or a deletion on another machine since the read holds.
        const TSchuelerStand stand = SchuelerHalten(FSchule, sid);
        // The row is written only when it is free. For a locked or deleted pupil a result of the
        // same type is made up without a write, so one branch below can report all the refusals.
        const TSatzErgebnis e = stand == TSchuelerStand::Frei ? SchuelerAenderungSchreiben(FSchule, sid, alt, w)
                                : stand == TSchuelerStand::Gesperrt ? TSatzErgebnis{TSatzSchreiben::Gesperrt, {}, {}}
                                                                    : TSatzErgebnis{TSatzSchreiben::Fehlt, {}, {}};
        if (!e.geschrieben()) {
            const bool gesperrt = e.status == TSatzSchreiben::Gesperrt;
            ++(gesperrt ? AnzGesperrt : AnzAnderswo);
            slMessage << kopf + QStringLiteral(":  Schüler inzwischen an einem anderen Arbeitsplatz ") +
                             (gesperrt                               ? QStringLiteral("gesperrt")
                              : e.status == TSatzSchreiben::Fehlt ? QStringLiteral("gelöscht")
                                                                     : QStringLiteral("geändert (%1)").arg(e.Spalten.join(
                                                                           QStringLiteral(", ")))) +
                             nichts;
            return;
        }
    }
    // The card carries the pupil as the school knows him, not the file's spelling.
    const std::optional<QSqlRecord> p = FSchule.firstRow(
        QStringLiteral("SELECT Name, Vorname, Geschlecht, Geburtsdatum, Geburtsort FROM Schueler WHERE ID=:ID"),
        {{QStringLiteral("ID"), sid}});
    // The values are taken by position and must follow the order of the SELECT. The read runs
    // after the pupil was written, so a new pupil and fresh changes are seen too.
    if (p) {
        s.Name = p->value(0).toString();
        s.Vorname = p->value(1).toString();
        s.Geschlecht = p->value(2).toString();
        s.Geburtsdatum = AustauschDatum(p->value(3));
        s.Geburtsort = p->value(4).toString();
    }
    // For a locked card no document is built, which leaves it empty just as a format without a
    // template does.
    const QByteArray dokument = karte && karte->MLock ? QByteArray() : ZeugnisDokument(datei, s);
    // 1: inserted, 2: replaced; else why the card was left alone
    int zeugnis = 0;
    QString nichtErsetzt;
    // The lock has to be tested before the empty document: both give empty bytes, and in the other
    // order a locked card would pass as "no template" and go unreported.
    if (karte && karte->MLock) {
        nichtErsetzt = QStringLiteral("gesperrt");
    } else if (dokument.isEmpty()) {
        // no template for the format: the pupils only
    } else if (!karte) {
        // Goes in with the pupil's stored name and birth data, since s was refreshed above.
        db::Params z = ZeugnisSpalten(datei, s, sid);
        z.insert(QStringLiteral("Zeugnisdaten"), dokument);
        z.insert(QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper());
        z.insert(QStringLiteral("MDruck"), false);
        SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), z, -1);
        zeugnis = 1;
    } else {
        // Over the card as read, through the card writer; the columns it does
        // not know follow once the card was written. The grades are the ones the
        // school's own older program kept and printed: they come in as given there,
        // not measured against today's scale.
        db::Params kopfSpalten, rest;
        // Columns listed in ZeugnisKopfSpalten go through the card writer, the others are
        // collected in rest. A column added to ZeugnisSpalten therefore finds its way without a
        // change here.
        const db::Params z = ZeugnisSpalten(datei, s, sid);
        for (auto it = z.cbegin(); it != z.cend(); ++it)
            (ZeugnisKopfSpalten().contains(it.key()) ? kopfSpalten : rest).insert(it.key(), it.value());
        const TKartenSchreibErgebnis e = ZeugnisSchreiben(FSchule, karte->ID, karte->Zeugnisdaten, dokument, kopfSpalten, true,
                                                          karte->SchuelerID);
        if (e.geschrieben()) {
            // Written only after the card writer has accepted; otherwise a card it refused would
            // still get part of the file's values.
            if (!rest.isEmpty())
                SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), rest, karte->ID);
            zeugnis = 2;
        } else {
            // Only the card is given up here. The changes to the pupil stay in the transaction and
            // are committed below.
            nichtErsetzt = QStringLiteral("inzwischen an einem anderen Arbeitsplatz ") +
                           (e.gesperrt()                              ? QStringLiteral("gesperrt")
                            : e.status == TKarteSchreiben::Geaendert ? QStringLiteral("geändert")
                                                                       : QStringLiteral("gelöscht"));
        }
    }
    // The inner transaction is committed before the one the check for new pupils may have opened.
    // Counters and messages follow both, so a commit that fails is counted by Einlesen as an error
    // and not also as an import.
    tr.commit();
    if (zug)
        zug->commit();
    if (neu)
        FZuordnung->Neu(sid, wer, h); // the same pupil twice in the file stays one
    ++(neu ? AnzInsertSchueler : AnzEditSchueler);
    if (!gelassen.isEmpty())
        slMessage << kopf + QStringLiteral(":  ") + gelassen;
    if (zeugnis == 1)
        ++AnzInsertZeugnis;
    else if (zeugnis == 2)
        ++AnzEditZeugnis;
    if (!nichtErsetzt.isEmpty()) {
        // The counter is chosen by the last word of the text built above. Both wordings for a
        // locked card end in "gesperrt"; one that ended differently would be counted as changed
        // elsewhere.
        ++(nichtErsetzt.endsWith(QLatin1String("gesperrt")) ? AnzGesperrt : AnzAnderswo);
        slMessage << kopf + QStringLiteral(":  ") + zeugnisText + QLatin1Char(' ') + nichtErsetzt +
                         QStringLiteral(" - nicht ersetzt");
    }
}

// Runs the whole import. False means that no pupil was tried, because the file or the lookup could
// not be read. True also covers a run that was cancelled or halted: a halt shows in Angehalten,
// and pupils committed before it stay imported.
bool TKV4Import::Einlesen(const TKV4Datei &datei, const std::function<bool(int, int)> &fortschritt,
                          QString *fehler)
{
    AnzInsertSchueler = AnzEditSchueler = AnzInsertZeugnis = AnzEditZeugnis = AnzGesperrt = AnzFehler = 0;
    AnzAnderswo = AnzNichtErreicht = 0;
    Angehalten.clear();
    slMessage.clear();
    const std::optional<QList<TKV4Schueler>> schueler = KV4SchuelerLesen(datei, fehler);
    if (!schueler)
        return false;
    const int anzahl = int(schueler->size());
    int erledigt = 0;
    try {
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
        // Two records that come to one pupil here are both refused.
        QList<TSchuelerZuordnung::TDateiZeile> alle;
        for (const TKV4Schueler &s : *schueler)
            alle << dateiZeile(datei, s);
        // The lookup has to see all records before the first search, because it can tell that two
        // of them lead to the same pupil only when it knows both.
        FZuordnung->DateiLesen(alle);
    } catch (const db::Error &e) {
        if (fehler)
            *fehler = VerbindungVerloren(e) ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen")
                      : LaufAbbrechen(e)    ? e.message()
                                            : e.message();
        return false;
    }
    // A copy on purpose: SchuelerEinlesen overwrites name and birth data with those of the school.
    for (TKV4Schueler s : *schueler) {
        // The callback is asked before each pupil, so a cancel takes effect between two of them
        // and not in the middle of a write.
        if (fortschritt && !fortschritt(erledigt, anzahl))
            break;
        ++erledigt;
        const QString kopf = s.Name + QStringLiteral(", ") + s.Vorname;
        try {
            // The pupil in hand is already counted in erledigt, so the check passes one less:
            // during the third pupil it reports 2, the number really finished.
            SchuelerEinlesen(datei, s, kopf, [&] { return !fortschritt || fortschritt(erledigt - 1, anzahl); });
        } catch (const db::Error &e) {
            ++AnzFehler;
            // An error that concerns this pupil alone is noted and the run goes on with the next.
            if (!LaufAbbrechen(e)) {
                slMessage << kopf + QStringLiteral(":  Fehler, nicht eingelesen: ") + e.message();
                continue;
            }
            // The server gone, the disk full: one sentence, and no pupil after this one is tried.
            Angehalten = VerbindungVerloren(e) ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen") : e.message();
            // With 30 pupils and a break at the twelfth, erledigt is 12 and 18 are reported as not
            // reached; the twelfth itself is counted in AnzFehler.
            AnzNichtErreicht = anzahl - erledigt;
            slMessage << kopf + QStringLiteral(":  ") + Angehalten +
                             QStringLiteral(" - nicht eingelesen; der Datenimport wurde angehalten.");
            if (AnzNichtErreicht > 0)
                slMessage << QStringLiteral("Nicht erreicht und nicht eingelesen: %1 weitere Schüler.").arg(AnzNichtErreicht);
            break;
        }
    }
    // Called once more so that the display ends on the final count, also after a cancel or a halt.
    // The answer no longer matters here.
    if (fortschritt)
        fortschritt(erledigt, anzahl);
    return true;
}

// Puts the result of the last run into one text with "\r" as line break. The two closing lines
// appear only when their counter is above zero.
QString TKV4Import::Zusammenfassung() const
{
    QString text = Angehalten.isEmpty() ? QStringLiteral("Datenübernahme aus Klarventa 4 abgeschlossen.")
                                        : QStringLiteral("Datenübernahme aus Klarventa 4 angehalten: ") + Angehalten;
    // The reason is often a sentence of its own, with its full stop.
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    text += QStringLiteral("\r\r") + ZaehlerText();
    if (AnzAnderswo > 0)
        text += QStringLiteral("\rInzwischen an einem anderen Arbeitsplatz geändert oder gelöscht (nicht überschrieben): %1")
                    .arg(AnzAnderswo);
    if (AnzNichtErreicht > 0)
        text += QStringLiteral("\rNicht erreicht (nicht eingelesen): %1").arg(AnzNichtErreicht);
    return text;
}
