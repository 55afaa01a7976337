/*
 * Moves the school record between memory (gSchule, gZeugnisnoten, DNotenListen) and the settings
 * that gOptions reads and writes. Loading passes the record's values through gelesen(), which
 * remembers them per key; saving passes them through schreibe(), which compares them with that
 * memory and skips what did not change here. SchuldatenBeimOeffnen() ties the steps together:
 * load, write a new school in full, then load the average lists. A load belongs before a save,
 * since a key absent from the memory counts as changed and is written. The average lists,
 * SchuldatenLesen() and the pupil count work without that memory.
 */
#include "records/ZLSchuldatenDB.h"

#include "core/Data.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <type_traits>

namespace {

// Issue dates by state and school year; nullptr: the table sets nothing for that
// half-year, "" : no date.
struct Zeugnistermin {
    const char *land;
    const char *schuljahr;
    const char *hj1;
    const char *hj2;
};

// The lookup stops at the first row for a state and year, so a pair belongs here once. A pair
// without a row, such as NI 2011/2012, gets the computed 1 January instead.
const Zeugnistermin kZeugnistermine[] = {
    {"NI", "2009/2010", "29.01.2010", ""},           {"NI", "2010/2011", "28.01.2011", "06.07.2011"},
    {"NI", "2012/2013", "20.01.2013", "26.06.2013"}, {"NI", "2013/2014", "29.01.2014", "30.07.2014"},
    {"NI", "2014/2015", "30.01.2015", "22.07.2015"}, {"NI", "2015/2016", "27.01.2016", "22.06.2016"},
    {"NI", "2016/2017", "27.01.2017", "21.06.2017"}, {"NI", "2017/2018", "31.01.2018", "27.06.2018"},
    {"NI", "2018/2019", "30.01.2019", "03.07.2019"}, {"NI", "2019/2020", "31.01.2020", "15.07.2020"},
    {"NI", "2020/2021", "29.01.2021", "21.07.2021"}, {"NI", "2021/2022", "28.01.2022", "13.07.2022"},
    {"NI", "2022/2023", "27.01.2023", "05.07.2023"}, {"NI", "2023/2024", "31.01.2024", "24.06.2024"},
    {"NI", "2024/2025", "31.01.2025", "02.07.2025"}, {"NI", "2025/2026", "30.01.2026", "01.07.2026"},
    {"NI", "2026/2027", "29.01.2027", "07.07.2027"}, {"NI", "2027/2028", "28.01.2028", "19.07.2028"},
    {"ST", "2010/2011", "04.02.2011", "08.07.2011"}, {"ST", "2011/2012", "03.02.2012", "20.07.2012"},
    {"ST", "2012/2013", "31.01.2013", "12.07.2013"}, {"ST", "2013/2014", "31.01.2014", "18.07.2014"},
    {"NW", "2010/2011", "07.02.2011", nullptr},      {"NW", "2012/2013", "01.02.2013", "19.07.2013"},
    {"RP", "2012/2013", "29.01.2013", "05.07.2013"}, {"BW", "2017/2018", "09.02.2018", "25.07.2018"},
};

} // namespace

QString SchulTermineKategorie(const QString &schuljahr, int halbjahr)
{
    QString kategorie = schuljahr;
    return kategorie.replace(QLatin1Char('/'), QLatin1Char('-')) + QLatin1Char('-') +
           QString::number(halbjahr);
}

// Computes a date first and lets the table replace it. For NW 2010/2011, half-year 1 gives
// 07.02.2011, while half-year 2 is nullptr and leaves 01.01.2011. For NI 2009/2010, half-year 2 is
// "", which does replace the computed date, so the result is empty.
QString DefaultZeugnisDatum(const QString &bundesland, const QString &schuljahr, int halbjahr)
{
    QString datum = QDate(os::Clock::today().year(), 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    const int start = SchuljahrStartYear(schuljahr);
    // Without a usable start year, 1 January of the current year stays.
    if (start > 1900)
        datum = QDate(start + 1, 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    for (const Zeugnistermin &t : kZeugnistermine) {
        if (bundesland != QLatin1String(t.land) || schuljahr != QLatin1String(t.schuljahr))
            continue;
        // A half-year other than 1 or 2 is treated like nullptr: the computed date stays.
        const char *wert = halbjahr == 1 ? t.hj1 : (halbjahr == 2 ? t.hj2 : nullptr);
        if (wert)
            datum = QString::fromLatin1(wert);
        break;
    }
    return datum;
}

// ---------------------------------------------------------------- the school in table Einstellungen

namespace {

const QString kSchule = QStringLiteral("Schule");
const QString kSLE = QStringLiteral("SLE");
const QString kZeugnis = QStringLiteral("Zeugnis");
const QString kDX = QStringLiteral("ZNOTENDX");

// Kept whatever the record holds when the database has no row for them yet.
const QSet<QString> kBehalten = {QStringLiteral("BriefkopfZ1"),     QStringLiteral("BriefkopfZ2"),
                                 QStringLiteral("BriefkopfZ3"),     QStringLiteral("BriefAdresszeile"),
                                 QStringLiteral("BriefBearbeitet"), QStringLiteral("BriefUnterschrift")};

// Supplies the value LoadSchuldaten() falls back to when a text key has no row. Just the four keys
// below take theirs from NewSchoolDefaults; other keys start empty.
QString defaultText(const QString &key)
{
    if (key == QLatin1String("Schulname1"))
        return NewSchoolDefaults.Schulname;
    if (key == QLatin1String("Bundesland"))
        return NewSchoolDefaults.Bundesland;
    if (key == QLatin1String("Schulformen"))
        return NewSchoolDefaults.Schulformen;
    if (key == QLatin1String("Gruppenbezeichnung"))
        return NewSchoolDefaults.Gruppenbezeichnung;
    return {};
}

// Dates are remembered and written as the start of their day, an invalid date as a null QDateTime.
// Reading and writing must both go through here, or an unchanged date would compare as changed.
QDateTime alsZeitpunkt(const QDate &d)
{
    return d.isValid() ? d.startOfDay() : QDateTime();
}

db::Connection *offeneDatenbank()
{
    // gProg is tested before DBOpen is read from it, and dmData before Connection() is called.
    // Callers take nullptr as "nothing to save to or count in".
    return gProg && gProg->DBOpen && dmData ? dmData->Connection() : nullptr;
}

// The school's keys as this machine last read or wrote them. Several machines
// share the school: a save writes only the keys changed here since, so another
// machine's change of another key stays.
QHash<QString, QVariant> &stand()
{
    static QHash<QString, QVariant> werte;
    return werte;
}

// Builds the key shared by stand() and fehlend(), for example "2024-2025-2/Zeugnisausgabe". The
// category is part of it, so the same date name in two half-years is tracked separately.
QString standName(const QString &kategorie, const QString &name)
{
    return kategorie + QLatin1Char('/') + name;
}

// The keys the database lacked when they were read (their default was read).
QSet<QString> &fehlend()
{
    static QSet<QString> namen;
    return namen;
}

// Passes the value through unchanged and records it as the state a later schreibe() compares with.
// Callers must hand over the value as read, before any repair or default is applied to the record.
template <typename T> T gelesen(const QString &kategorie, const QString &name, const T &wert)
{
    const QString k = standName(kategorie, name);
    stand().insert(k, QVariant::fromValue(wert));
    // The value alone does not tell a stored setting from a default, so the row itself is looked
    // up; an ID above 0 means it exists.
    if (gOptions->GetIDFromName(kategorie, name) > 0)
        fehlend().remove(k);
    else
        fehlend().insert(k);
    return wert;
}

// Every key is written while the school's record is set up (a new school, an imported one).
bool alleSchreiben = false;

// Writes one key if it was never read, differs from the remembered value, or was missing and still
// is. Say Halbjahr had no row and was read as the default 1: an unchanged save stores 1, but if
// another machine has stored 2 meanwhile, the row is found and 2 stays. T is deduced from the
// writer alone, so wert is converted to the writer's type before it is compared.
template <typename T>
void schreibe(void (TZLOptions::*schreiber)(const QString &, const QString &, T), const QString &kategorie,
              const QString &name, std::remove_cvref_t<T> wert)
{
    const QString k = standName(kategorie, name);
    const QVariant v = QVariant::fromValue(wert);
    const auto it = stand().constFind(k);
    // Unchanged here: left alone, unless it is still missing, so that every reader finds it stored.
    if (!alleSchreiben && it != stand().cend() && it.value() == v &&
        (!fehlend().contains(k) || gOptions->GetIDFromName(kategorie, name) > 0))
        return;
    (gOptions->*schreiber)(kategorie, name, wert);
    // From here on the written value is the one to compare with, so a second save without changes
    // skips this key.
    stand().insert(k, v);
    fehlend().remove(k);
}

// Fills in the values the record must not be without. It works on the record and not on stand(),
// so after a load a repaired value differs from the remembered one and the next save stores it.
void reparieren(TZLSchule &s)
{
    if (s.bundesland.isEmpty())
        s.bundesland = QStringLiteral("NI");
    if (s.schulformen.isEmpty())
        s.schulformen = QStringLiteral("GS");
    if (s.StufeVon < 1)
        s.StufeVon = 1;
    if (s.StufeBis < 1)
        s.StufeBis = 13;
    if (s.Gruppenbezeichnung.isEmpty())
        s.Gruppenbezeichnung = QStringLiteral("Klasse");
    if (s.schulname1.isEmpty())
        s.schulname1 = QStringLiteral("<Schulname>");
}

// Offers each value to schreibe(), which decides whether it is written. Needs gSchule and gOptions
// to exist, and leaves the transaction to SaveSchuldaten(). A field stored under a new key has to
// be read through gelesen() in LoadSchuldaten() or LoadSchulTermine() too, or its first save after
// each load would overwrite another machine's change.
void schreiben()
{
    TZLSchule &s = *gSchule;
    schreibe(&TZLOptions::WriteDBString, kSchule, QStringLiteral("Schuljahr"), s.Schuljahr);
    schreibe(&TZLOptions::WriteDBInteger, kSchule, QStringLiteral("Halbjahr"), s.Halbjahr);
    // The head's signature and the letter lines are kept as well, so they
    // survive the next opening of the database.
    for (const TSchulTextFeld &t : SchulTextFelder())
        if (t.db)
            schreibe(&TZLOptions::WriteDBString, kSchule, QString::fromUtf16(t.db), s.*t.feld);
    schreibe(&TZLOptions::WriteDBInteger, kSchule, QStringLiteral("StufeVon"), s.StufeVon);
    schreibe(&TZLOptions::WriteDBInteger, kSchule, QStringLiteral("StufeBis"), s.StufeBis);
    schreibe(&TZLOptions::WriteDBInteger, kSchule, QStringLiteral("BriefkopfArt"), int(s.BriefkopfArt));
    schreibe(&TZLOptions::WriteDBTXT, kSchule, QStringLiteral("BriefPostanschrift"), s.BriefPostanschrift);
    for (const TSchulTextFeld &t : SchulSLETextFelder())
        schreibe(&TZLOptions::WriteDBString, kSLE, QString::fromUtf16(t.db), s.*t.feld);
    // The dates go under the record's current half-year. If that was switched without
    // LoadSchulTermine(), the new category's keys are not in stand() and all six values are
    // written there.
    const QString jahr = SchulTermineKategorie(s.Schuljahr, s.Halbjahr);
    schreibe(&TZLOptions::WriteDBDateTime, jahr, QStringLiteral("Zeugnisausgabe"), alsZeitpunkt(s.DatZeugnisausgabe));
    schreibe(&TZLOptions::WriteDBDateTime, jahr, QStringLiteral("Zeugniskonferenz"), alsZeitpunkt(s.DatZeugniskonferenz));
    schreibe(&TZLOptions::WriteDBDateTime, jahr, QStringLiteral("ErsterSchultag-HJ"), alsZeitpunkt(s.DatErsterSchultagHJ));
    schreibe(&TZLOptions::WriteDBDateTime, jahr, QStringLiteral("LetzterSchultag-HJ"),
             alsZeitpunkt(s.DatLetzterSchultagHJ));
    schreibe(&TZLOptions::WriteDBString, jahr, QStringLiteral("Unterrichtsbeginn"), s.Unterrichtsbeginn);
    schreibe(&TZLOptions::WriteDBString, jahr, QStringLiteral("Elternsprechtag"), s.Elternsprechtag);
    SaveZeugnisnotenEinstellungen();
}

} // namespace

// Opens no transaction itself; when called from schreiben() it runs inside the one of
// SaveSchuldaten().
void SaveZeugnisnotenEinstellungen()
{
    if (!gZeugnisnoten)
        return;
    schreibe(&TZLOptions::WriteDBInteger, kZeugnis, QStringLiteral("DNotenFormat"), gZeugnisnoten->DNotenFormat);
    schreibe(&TZLOptions::WriteDBInteger, kZeugnis, QStringLiteral("DNotenBerechnungsmethode"),
             gZeugnisnoten->DNotenBerechnungsmethode);
}

void SaveSchuldaten()
{
    db::Connection *c = offeneDatenbank();
    if (!c)
        return;
    db::Transaction tx(*c);
    schreiben();
    // Reached only when schreiben() has run to its end; an exception on the way skips the commit.
    tx.commit();
}

void SchuldatenGanzSchreiben()
{
    alleSchreiben = true;
    // Resets the flag on every way out, an exception included. Left at true, it would make later
    // saves write unchanged keys over other machines' changes.
    const auto zurueck = qScopeGuard([] { alleSchreiben = false; });
    SaveSchuldaten();
}

// Fills only the date fields of gSchule; Schuljahr and Halbjahr of the record stay as they are, so
// a caller switching the half-year sets those itself. The state must already be loaded, because
// the default issue date depends on it.
void LoadSchulTermine(const QString &schuljahr, int halbjahr)
{
    TZLSchule &s = *gSchule;
    const QString jahr = SchulTermineKategorie(schuljahr, halbjahr);
    const auto datum = [&](const QString &name) {
        // Any time of day is dropped before the value is remembered: a stored 30.01.2026 14:00 is
        // kept as 30.01.2026 00:00, just what schreiben() builds from the date.
        return gelesen(jahr, name, alsZeitpunkt(gOptions->ReadDBDateTime(jahr, name, QDateTime()).date())).date();
    };
    s.DatZeugnisausgabe = datum(QStringLiteral("Zeugnisausgabe"));
    s.DatZeugniskonferenz = datum(QStringLiteral("Zeugniskonferenz"));
    s.DatErsterSchultagHJ = datum(QStringLiteral("ErsterSchultag-HJ"));
    s.DatLetzterSchultagHJ = datum(QStringLiteral("LetzterSchultag-HJ"));
    s.Unterrichtsbeginn = gelesen(jahr, QStringLiteral("Unterrichtsbeginn"),
                                  gOptions->ReadDBString(jahr, QStringLiteral("Unterrichtsbeginn"), QString()));
    s.Elternsprechtag = gelesen(jahr, QStringLiteral("Elternsprechtag"),
                                gOptions->ReadDBString(jahr, QStringLiteral("Elternsprechtag"), QString()));
    // The default is set after gelesen() has remembered the empty date, so it counts as a change
    // and the next save stores it. Where the table gives no date either, today is used.
    if (!s.DatZeugnisausgabe.isValid())
        s.DatZeugnisausgabe = StrToDateDef(DefaultZeugnisDatum(s.bundesland, schuljahr, halbjahr));
    if (!s.DatZeugnisausgabe.isValid())
        s.DatZeugnisausgabe = os::Clock::today();
}

// Reads through the given connection and into the given record, leaving gOptions, gSchule and
// stand() alone, so the school open in the program is not affected. Texts come from column VS,
// numbers from VI.
void SchuldatenLesen(db::Connection &c, TZLSchule &s)
{
    // Descending order lets the lowest ID win when a name occurs twice: with rows 40 and 12 for
    // Halbjahr, 40 is applied first and 12 then overwrites it.
    db::Rows q = c.query(QStringLiteral("SELECT Name, VS, VI FROM Einstellungen WHERE Kategorie = :K ORDER BY ID DESC"),
                          {{QStringLiteral("K"), kSchule}});
    while (q.next()) {
        const QString name = q.value(0).toString();
        for (const TSchulTextFeld &t : SchulTextFelder())
            if (t.db && name == QString::fromUtf16(t.db))
                s.*t.feld = q.value(1).toString();
        if (name == QLatin1String("Schuljahr"))
            s.Schuljahr = q.value(1).toString();
        else if (name == QLatin1String("Halbjahr"))
            s.Halbjahr = q.value(2).toInt();
        else if (name == QLatin1String("StufeVon"))
            s.StufeVon = q.value(2).toInt();
        else if (name == QLatin1String("StufeBis"))
            s.StufeBis = q.value(2).toInt();
    }
    s.StufenBegrenzen();
}

// Rebuilds gSchule from scratch, so unsaved changes in it are lost. The order matters: year and
// half-year first, then the texts with the state, then the dates that depend on all three.
void LoadSchuldaten()
{
    TZLSchule &s = *gSchule;
    s.Clear();
    stand().clear(); // read afresh, perhaps from another school
    fehlend().clear();
    const QDate today = os::Clock::today();
    const auto text = [](const QString &kategorie, const QString &name, const QString &vorgabe) {
        return gelesen(kategorie, name, gOptions->ReadDBString(kategorie, name, vorgabe));
    };
    const auto zahl = [](const QString &kategorie, const QString &name, int vorgabe) {
        return gelesen(kategorie, name, gOptions->ReadDBInteger(kategorie, name, vorgabe));
    };
    // Read ahead of the rest because these two values name the date category that VorabLesen() is
    // given below.
    s.Schuljahr = text(kSchule, QStringLiteral("Schuljahr"), SchuljahrFromDate(today, QStringLiteral("/")));
    s.Halbjahr = zahl(kSchule, QStringLiteral("Halbjahr"), HalbjahrFromDate(today));
    // The opening reads some fifty keys of these categories: one statement each.
    const TZLOptions::Vorab vorab =
        gOptions->VorabLesen({kSchule, kSLE, kZeugnis, SchulTermineKategorie(s.Schuljahr, s.Halbjahr)});
    for (const TSchulTextFeld &t : SchulTextFelder()) {
        if (!t.db)
            continue;
        const QString key = QString::fromUtf16(t.db);
        // Clear() has already run, so for the kBehalten keys the fallback is what Clear() left in
        // the field, not the previous school's text.
        s.*t.feld = text(kSchule, key, kBehalten.contains(key) ? s.*t.feld : defaultText(key));
    }
    s.StufeVon = zahl(kSchule, QStringLiteral("StufeVon"), NewSchoolDefaults.StufeVon);
    s.StufeBis = zahl(kSchule, QStringLiteral("StufeBis"), NewSchoolDefaults.StufeBis);
    s.StufenBegrenzen();
    s.BriefkopfArt = qint8(zahl(kSchule, QStringLiteral("BriefkopfArt"), s.BriefkopfArt));
    s.BriefPostanschrift = gelesen(kSchule, QStringLiteral("BriefPostanschrift"),
                                   gOptions->ReadDBTXT(kSchule, QStringLiteral("BriefPostanschrift"), s.BriefPostanschrift));
    for (const TSchulTextFeld &t : SchulSLETextFelder())
        s.*t.feld = text(kSLE, QString::fromUtf16(t.db), QString());
    reparieren(s);
    LoadSchulTermine(s.Schuljahr, s.Halbjahr);

    // No row in the school category means nothing has been saved here yet. Writing the imported
    // record in full creates those rows, so the next load no longer enters this branch.
    if (gOptions->CountEinstellungenKategorie(kSchule) == 0 && dmData) {
        s.datafile = dmData->GetDBDir() + QStringLiteral("/schule.ini");
        if (QFileInfo::exists(s.datafile)) {
            s.LoadData(QString());
            // The import may have brought empty texts or levels below 1, so the repair runs again
            // before anything is stored.
            reparieren(s);
            SchuldatenGanzSchreiben();
        }
    }
    if (gZeugnisnoten) {
        gZeugnisnoten->DNotenFormat = zahl(kZeugnis, QStringLiteral("DNotenFormat"), 1);
        gZeugnisnoten->DNotenBerechnungsmethode = zahl(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"), 0);
    }
}

// Replaces the whole category instead of comparing keys, so the last machine to save decides all
// lists. Deleting first is what removes the row of a list that has been emptied; the transaction
// keeps deletion and rewriting together.
void SaveDNotenListen()
{
    db::Connection *c = offeneDatenbank();
    if (!c)
        return;
    db::Transaction tx(*c);
    gOptions->DeleteEinstellungenKategorie(kDX);
    // Lists are numbered from 1, giving keys from "Note_DX1"; index 0 of DNotenListen is not used,
    // so the array needs kDNotenListenAnzahl + 1 elements.
    for (int n = 1; n <= kDNotenListenAnzahl; ++n) {
        if (!DNotenListen[n].isEmpty())
            gOptions->WriteDBString(kDX, QStringLiteral("Note_DX") + QString::number(n), DNotenListen[n]);
    }
    tx.commit();
}

// A list without a row is read as empty, which matches SaveDNotenListen() storing no row for it
// and also clears lists left from another database.
void LoadDNotenListen()
{
    const TZLOptions::Vorab vorab = gOptions->VorabLesen({kDX});
    for (int n = 1; n <= kDNotenListenAnzahl; ++n)
        DNotenListen[n] =
            gOptions->ReadDBString(kDX, QStringLiteral("Note_DX") + QString::number(n), QString());
}

// Turns both arguments into optional conditions of one COUNT query. "Jungen" becomes M and
// "Mädchen" W; other text is compared with the column as it is. An empty klasse does not mean
// every class: it is compared like any class name.
int SchuelerAnzahlKlasse(const QString &klasse, const QString &geschlecht)
{
    QString filter = geschlecht;
    const QString upper = geschlecht.toUpper();
    if (upper == QLatin1String("<ALLE>") || upper == QLatin1String("ALLE"))
        filter.clear();
    else if (geschlecht.contains(QLatin1String("Jungen")))
        filter = QStringLiteral("M");
    else if (geschlecht.contains(QStringLiteral("Mädchen")))
        filter = QStringLiteral("W");
    // The condition on ID gives the statement its WHERE, so each filter below can simply append an
    // AND.
    QString sql = QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Schueler WHERE ID IS NOT NULL");
    db::Params params;
    // "<M>" and "<ALLE>" are the program's own class words; any letter case names them.
    if (klasse.toUpper() == QLatin1String("<M>")) {
        sql += QStringLiteral(" AND (M=:MarkTrue)");
        params.insert(QStringLiteral("MarkTrue"), true);
    } else if (klasse.toUpper() != QLatin1String("<ALLE>")) {
        sql += QStringLiteral(" AND Klasse=:Klasse");
        params.insert(QStringLiteral("Klasse"), klasse);
    }
    if (!filter.isEmpty()) {
        sql += QStringLiteral(" AND Geschlecht=:Geschlecht");
        params.insert(QStringLiteral("Geschlecht"), filter);
    }
    db::Connection *c = offeneDatenbank();
    // 0 also stands for "no open database", so callers cannot tell that from an empty class.
    return c ? c->scalar(sql, params, 0).toInt() : 0;
}

void SchuldatenBeimOeffnen()
{
    LoadSchuldaten();
    // A filled Schulname marks a school being set up. LoadSchuldaten() has just used these
    // defaults for the missing keys; writing in full stores them at once instead of at the first
    // save.
    if (!NewSchoolDefaults.Schulname.isEmpty())
        SchuldatenGanzSchreiben();
    LoadDNotenListen();
}
