/*
 * Reads the IDs of the rows a deletion question counts, and later deletes or clears those rows. A
 * reader and its deletion build their condition with the same helper, so what was counted and what
 * is checked again cannot drift apart. The caller reads the IDs first, asks, then passes them as
 * gefragt with the same arguments. Nearly all changes run through mitProtokoll, which joins the
 * change and its log line in one transaction; LoeschenAlleDaten opens its own because it reports
 * several counts.
 */
#include "grades/ZLDatenLoeschen.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "platform/db/Connection.h"


namespace {

// kMarkiert arrives as a class argument and switches the condition to column M, while kAbgaenger
// is a value really stored in Schueler.Klasse.
const QString kMarkiert = QStringLiteral("<M>");
const QString kAbgaenger = QStringLiteral("<AB>");
const QString kProtokoll = QStringLiteral("PROTOKOLL");

// These names go into the SQL text as they stand, for the search as well as the clearing, so each
// must be a column of Schueler.
const char *const kFaecherSpalten[] = {"Fremdsprachen", "WPF", "WF", "AG", "FU", "Religionsunterricht",
                                       "KursDE", "KursMA", "KursFS1", "KursFS2", "KursNW", "Ganztagsangebote"};
// Endings only: ebSpalten puts "EB1" and "EB2" before each, so these 10 entries stand for 20
// columns.
const char *const kEBSpalten[] = {"Anrede", "Name", "Vorname", "Strasse", "Ort",
                                  "Telefon", "Fax", "EMail", "Konferenz", "Kategorie"};

// For queries with a single number as result, here the COUNT(*) of the key search and of the
// totals.
int anzahl(db::Connection &c, const QString &sql, const db::Params &p = {})
{
    return c.scalar(sql, p).toInt();
}

// Runs a change and its log line in one transaction.
template <class F> int mitProtokoll(db::Connection &c, const QString &text, F aenderung)
{
    // An exception from the change or from the log insert leaves before commit, so neither a
    // deletion without its line nor a line without its deletion remains.
    db::Transaction tx(c);
    const int n = aenderung();
    LoeschProtokoll(c, text);
    tx.commit();
    return n;
}

// Deletes the pupils a question counted with everything that belongs to them, each
// only while the condition it counted them by still holds for him and he is not locked.
TSchuelerLoeschung schuelerLoeschen(db::Connection &c, const QList<int> &gefragt, const TSQLCondition &auswahl,
                                    const QString &text, const std::function<void(int, int)> &progress)
{
    // mitProtokoll hands back only a number, so the full result, with the pupils left over, is
    // carried out through this captured variable.
    TSchuelerLoeschung l;
    mitProtokoll(c, text, [&] {
        l = SchuelerLoeschenFreie(c, gefragt, auswahl, progress);
        return l.Geloescht;
    });
    return l;
}

// The condition for the cards of one half-year. Class "5a" adds "AND Klasse = :Klasse", "<M>" adds
// the test on M instead, and "<Alle>" adds nothing, so every card of the half-year matches. The
// class is bound as a parameter and never becomes part of the SQL text.
TSQLCondition zeugnisseKlasse(const QString &schuljahr, int halbjahr, const QString &klasse)
{
    TSQLCondition b{QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr"),
                 {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}}};
    if (klasse == kMarkiert) {
        // COALESCE counts a card whose M is NULL as unmarked.
        b.sql += QStringLiteral(" AND COALESCE(M, 0) <> 0");
    } else if (klasse != LoeschAlle) {
        b.sql += QStringLiteral(" AND Klasse = :Klasse");
        b.params.insert(QStringLiteral("Klasse"), klasse);
    }
    return b;
}

// An empty fachKZ leaves the subject out of the condition and so takes in all subjects of the
// half-year.
TSQLCondition notensammlung(int sj, int hj, const QString &fachKZ)
{
    TSQLCondition b{QStringLiteral("SJ = :SJ AND HJ = :HJ"), {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}}};
    if (!fachKZ.isEmpty()) {
        b.sql += QStringLiteral(" AND FachKZ = :FachKZ");
        b.params.insert(QStringLiteral("FachKZ"), fachKZ);
    }
    return b;
}

// Appends the same text to each column and joins with ", ". The columns WPF and AG with " = NULL"
// give "WPF = NULL, AG = NULL", ready as the SET part of an update; mitWert turns the same form
// into a condition.
QString spaltenNull(const QStringList &spalten, const QString &zuweisung)
{
    QStringList teile;
    for (const QString &s : spalten)
        teile << s + zuweisung;
    return teile.join(QStringLiteral(", "));
}

QStringList faecherSpalten()
{
    QStringList s;
    for (const char *n : kFaecherSpalten)
        s << QLatin1String(n);
    return s;
}

// Runs through all endings for EB1 before EB2, from "EB1Anrede" to "EB2Kategorie".
QStringList ebSpalten()
{
    QStringList s;
    for (const char *eb : {"EB1", "EB2"})
        for (const char *n : kEBSpalten)
            s << QLatin1String(eb) + QLatin1String(n);
    return s;
}

// Pupils with a value in any of the columns.
TSQLCondition mitWert(const QStringList &spalten)
{
    // Builds the comma list and swaps its separators: WPF and AG give "WPF IS NOT NULL OR AG IS
    // NOT NULL". This relies on no column name containing a comma followed by a space. An empty
    // string in a column counts as a value, only NULL does not.
    return {spaltenNull(spalten, QStringLiteral(" IS NOT NULL")).replace(QStringLiteral(", "), QStringLiteral(" OR ")),
            {}};
}

TSQLCondition nvMarkiert()
{
    // NULL and false both count as unmarked, so a pupil cleared by LoeschenNVMarkierungen no
    // longer meets this condition.
    return {QStringLiteral("COALESCE(NV, 0) <> 0"), {}};
}

// A deletion (or with setzen, a clearing) of what its question read, with its log
// line, in one transaction.
TSchuelerLoeschung gefragteLoeschen(db::Connection &c, const QString &text, const QString &tabelle, const TSQLCondition &b,
                                    const QList<int> &gefragt, const TLoeschFortschritt &progress,
                                    const TGefragteBenennen &benennen, const QString &setzen = QString(),
                                    const db::Params &werte = db::Params())
{
    // Filled inside the lambda, as mitProtokoll passes on only the number and the caller also
    // needs to know what was left.
    TSchuelerLoeschung l;
    mitProtokoll(c, text, [&] {
        l = GefragteLoeschen(c, tabelle, b, gefragt, benennen, progress, setzen, werte);
        return l.Geloescht;
    });
    return l;
}

// The columns of the pupils a question read emptied, of those that still have a value in any.
TSchuelerLoeschung spaltenLeeren(db::Connection &c, const QString &text, const QStringList &spalten,
                                 const QList<int> &gefragt, const TLoeschFortschritt &progress)
{
    // Condition and SET part come from the same column list. After the update every listed column
    // is NULL, so the pupil drops out of mitWert and is not counted by the next question.
    return gefragteLoeschen(c, text, QStringLiteral("Schueler"), mitWert(spalten), gefragt, progress, SchuelerMitKlasse,
                            spaltenNull(spalten, QStringLiteral(" = NULL")));
}

// Singular and plural for wording the entries left over; both deletions of the grade collection
// share them.
const char *const kEintrag = "Eintrag der Notensammlung";
const char *const kEintraege = "Einträge der Notensammlung";

} // namespace

QString LoeschAnzahl(int n, const char *einzahl, const char *mehrzahl)
{
    return AnzahlText(n, einzahl, mehrzahl);
}

QString LoeschProtokoll(db::Connection &c, const QString &text, const QDateTime &zeit)
{
    // Seconds are the finest part of the key, so two deletions within one second meet at the same
    // text and need the numbering below.
    const QString basis = zeit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString key = basis;
    // Tries the bare time first, then " #2", " #3" and so on until no log line has that name. With
    // the bare time and " #2" taken, the third line of that second gets " #3". The counter starts
    // at 2 because the unnumbered line is the first.
    for (int n = 2; anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie = :K AND Name = :N"),
                           {{QStringLiteral("K"), kProtokoll}, {QStringLiteral("N"), key}}) > 0;
         ++n)
        key = basis + QStringLiteral(" #") + QString::number(n);
    // The text is cut to 250 characters, so a long name inside it shortens the log line. Called
    // through mitProtokoll, this insert belongs to the transaction already open there.
    c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES (:K, :N, 0, :VS)"),
           {{QStringLiteral("K"), kProtokoll}, {QStringLiteral("N"), key}, {QStringLiteral("VS"), text.left(250)}});
    return key;
}

int LoeschenZeugnis(db::Connection &c, int zid, const QString &schuelerName)
{
    // Goes straight by the card's ID, without IDs read beforehand. The log line is written even
    // when the card is already gone and the result is 0.
    return mitProtokoll(c, QStringLiteral("Löschen - Zeugnis ") + schuelerName, [&] {
        return c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
    });
}

QList<int> ZeugnisseDerKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    return GefragteLesen(c, QStringLiteral("Zeugnisse"), zeugnisseKlasse(schuljahr, halbjahr, klasse));
}

TSchuelerLoeschung LoeschenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr,
                                           const QString &klasse, const QList<int> &gefragt,
                                           const TLoeschFortschritt &progress)
{
    // The class goes into the log as passed, so a deletion over marked or all cards reads "<M>" or
    // "<Alle>" there. Year, half-year and class must be those given to ZeugnisseDerKlasse, or the
    // IDs are checked against another condition.
    return gefragteLoeschen(c, QStringLiteral("Löschen - Alle Zeugnisse ") + klasse, QStringLiteral("Zeugnisse"),
                            zeugnisseKlasse(schuljahr, halbjahr, klasse), gefragt, progress, ZeugnisseMitKlasse);
}

QList<int> NotensammlungEintraege(db::Connection &c, int sj, int hj, const QString &fachKZ)
{
    return GefragteLesen(c, QStringLiteral("Notensammlung"), notensammlung(sj, hj, fachKZ));
}

TSchuelerLoeschung LoeschenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ,
                                         const QList<int> &gefragt, const TLoeschFortschritt &progress)
{
    // For all subjects fachKZ is empty and the log text ends after "Notensammlung ".
    return gefragteLoeschen(c, QStringLiteral("Löschen - Notensammlung ") + fachKZ, QStringLiteral("Notensammlung"),
                            notensammlung(sj, hj, fachKZ), gefragt, progress, GefragteAlsAnzahl(kEintrag, kEintraege));
}

QList<TNotensammlungFach> NotensammlungFaecher(db::Connection &c, int sj, int hj)
{
    // The LEFT JOIN keeps codes that the subject list does not know; their Bezeichnung is then
    // NULL. Codes are compared without regard to case. Grouping is by code alone, so MAX settles
    // on one name when the entries or the subject list carry several for it.
    db::Rows q = c.query(QStringLiteral("SELECT n.FachKZ, MAX(f.Bezeichnung), MAX(n.FachName) FROM Notensammlung n "
                                         "LEFT JOIN Faecher f ON UPPER(f.Name) = UPPER(n.FachKZ) "
                                         "WHERE n.SJ = :SJ AND n.HJ = :HJ GROUP BY n.FachKZ"),
                          {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}});
    QList<TNotensammlungFach> list;
    while (q.next()) {
        // The name is settled in three steps: the subject list's, else the one stored with the
        // entries, else the code. Trimming comes first, so a name of blanks counts as missing.
        TNotensammlungFach f{q.value(0).toString(), q.value(1).toString().trimmed()};
        if (f.name.isEmpty())
            f.name = q.value(2).toString().trimmed();
        if (f.name.isEmpty())
            f.name = f.kz;
        list << f;
    }
    // Two codes of one name are told apart by their codes.
    for (TNotensammlungFach &f : list)
        if (std::count_if(list.cbegin(), list.cend(), [&](const TNotensammlungFach &g) { return g.name == f.name; }) > 1 &&
            f.name != f.kz)
            f.name += QStringLiteral(" (") + f.kz + QLatin1Char(')');
    // Compares by German rules, which place "Ä" beside "A"; a plain comparison of character codes
    // would put it after "Z".
    const QCollator deutsch(QLocale(QLocale::German, QLocale::Germany));
    std::sort(list.begin(), list.end(), [&](const TNotensammlungFach &a, const TNotensammlungFach &b) {
        const int r = deutsch.compare(a.name, b.name);
        // Equal names fall back to the code, which gives the list a fixed order whatever order the
        // database returned.
        return r != 0 ? r < 0 : a.kz < b.kz;
    });
    return list;
}

namespace {

TSQLCondition zeugnisseSchueler(int sid)
{
    // Shared by the reading and the deletion of one pupil's cards; without year or half-year it
    // covers all of them.
    return {QStringLiteral("SchuelerID = :SID"), {{QStringLiteral("SID"), sid}}};
}

} // namespace

QList<int> ZeugnisseDesSchuelers(db::Connection &c, int sid)
{
    return GefragteLesen(c, QStringLiteral("Zeugnisse"), zeugnisseSchueler(sid));
}

TSchuelerLoeschung LoeschenZeugnisseSchueler(db::Connection &c, int sid, const QString &schuelerName,
                                             const QList<int> &gefragt, const TLoeschFortschritt &progress)
{
    return gefragteLoeschen(c, QStringLiteral("Löschen - Alle Zeugnisse von ") + schuelerName, QStringLiteral("Zeugnisse"),
                            zeugnisseSchueler(sid), gefragt, progress, ZeugnisseMitKlasse);
}

QList<int> NotensammlungAlleEintraege(db::Connection &c)
{
    // The empty condition stands for every row; LoeschenNotensammlungAlle passes the same one.
    return GefragteLesen(c, QStringLiteral("Notensammlung"), {});
}

TSchuelerLoeschung LoeschenNotensammlungAlle(db::Connection &c, const QList<int> &gefragt,
                                             const TLoeschFortschritt &progress)
{
    return gefragteLoeschen(c, QStringLiteral("Löschen - Komplette Notensammlung"), QStringLiteral("Notensammlung"), {},
                            gefragt, progress, GefragteAlsAnzahl(kEintrag, kEintraege));
}

int LoeschenSchueler(db::Connection &c, int sid, const QString &schuelerName, QStringList *gesperrt)
{
    // A list of one pupil with an empty condition: no class or year has to hold, and only his lock
    // can keep him. There is no progress function, as there is just one pupil.
    const TSchuelerLoeschung l = schuelerLoeschen(c, {sid}, {}, QStringLiteral("Löschen - Schüler ") + schuelerName, {});
    if (gesperrt)
        *gesperrt = l.Gesperrt;
    return l.Geloescht;
}

namespace {

// Selects by class "<AB>" and, for a positive jahr, by leaving year. With jahr 2020 a leaver of
// 2019 and one without a date match, one of 2021 does not; with 0 the date plays no part. The NULL
// test is needed because a comparison with a missing date is never true in SQL.
TSQLCondition abgaengerBedingung(db::Connection &c, int jahr)
{
    TSQLCondition b{QStringLiteral("Klasse = :AB"), {{QStringLiteral("AB"), kAbgaenger}}};
    if (jahr > 0) {
        // The year is taken out of the date by the connection's dialect, as databases differ in
        // the function for it.
        b.sql += QStringLiteral(" AND (Abgangdatum IS NULL OR ") + c.dialect().yearOf(QStringLiteral("Abgangdatum")) +
                 QStringLiteral(" <= :Jahr)");
        b.params.insert(QStringLiteral("Jahr"), jahr);
    }
    return b;
}

// COALESCE lets "" find pupils whose class is NULL as well as those with an empty one. Unlike for
// the report cards, "<Alle>" has no special meaning here and would be looked up as a class name.
TSQLCondition klassenBedingung(const QString &klasse)
{
    if (klasse == kMarkiert)
        return {QStringLiteral("COALESCE(M, 0) <> 0"), {}};
    return {QStringLiteral("COALESCE(Klasse, '') = :Klasse"), {{QStringLiteral("Klasse"), klasse}}};
}

} // namespace

QList<int> Abgaenger(db::Connection &c, int jahr)
{
    return GefragteLesen(c, QStringLiteral("Schueler"), abgaengerBedingung(c, jahr));
}

QStringList AbgaengerOhneDatum(db::Connection &c)
{
    // These are the pupils that Abgaenger includes for every year, so they can be named to the
    // user beforehand.
    db::Rows q = c.query(QStringLiteral("SELECT Vorname, Name FROM Schueler WHERE Klasse = :AB AND Abgangdatum IS NULL "
                                         "ORDER BY ") + c.dialect().germanOrderBy(QStringLiteral("Name, Vorname")),
                          {{QStringLiteral("AB"), kAbgaenger}});
    QStringList list;
    while (q.next())
        list << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return list;
}

TSchuelerLoeschung LoeschenAbgaenger(db::Connection &c, int jahr, const QString &auswahlText, const QList<int> &gefragt,
                                     const std::function<void(int, int)> &progress)
{
    // auswahlText only words the log line; which pupils go is decided by jahr and gefragt, so jahr
    // must be the one given to Abgaenger.
    return schuelerLoeschen(c, gefragt, abgaengerBedingung(c, jahr), QStringLiteral("Löschen - Abgänger ") + auswahlText,
                            progress);
}

QList<int> SchuelerDerKlasse(db::Connection &c, const QString &klasse)
{
    return GefragteLesen(c, QStringLiteral("Schueler"), klassenBedingung(klasse));
}

TSchuelerLoeschung LoeschenSchuelerKlasse(db::Connection &c, const QString &klasse, const QList<int> &gefragt,
                                          const std::function<void(int, int)> &progress)
{
    // Needs the same klasse as SchuelerDerKlasse: a pupil who has changed class or lost his mark
    // since the question fails the condition and stays.
    return schuelerLoeschen(c, gefragt, klassenBedingung(klasse), QStringLiteral("Löschen - Alle Schüler ") + klasse,
                            progress);
}

QList<int> SchuelerMitFaecherzuordnungen(db::Connection &c)
{
    return GefragteLesen(c, QStringLiteral("Schueler"), mitWert(faecherSpalten()));
}

TSchuelerLoeschung LoeschenFaecherzuordnungen(db::Connection &c, const QList<int> &gefragt,
                                              const TLoeschFortschritt &progress)
{
    // Empties the columns but keeps the pupils; the number in the result counts pupils, not
    // columns.
    return spaltenLeeren(c, QStringLiteral("Löschen - Alle Fächerzuordnungen"), faecherSpalten(), gefragt, progress);
}

QList<int> SchuelerMitNVMarkierung(db::Connection &c)
{
    return GefragteLesen(c, QStringLiteral("Schueler"), nvMarkiert());
}

TSchuelerLoeschung LoeschenNVMarkierungen(db::Connection &c, const QList<int> &gefragt, const TLoeschFortschritt &progress)
{
    // Sets NV to false instead of deleting rows. The value is bound as a parameter, so the
    // database driver and not this text decides how a boolean is written.
    return gefragteLoeschen(c, QStringLiteral("Löschen - Alle NV-Markierungen"), QStringLiteral("Schueler"), nvMarkiert(),
                            gefragt, progress, SchuelerMitKlasse, QStringLiteral("NV = :Versetzt"),
                            {{QStringLiteral("Versetzt"), false}});
}

QList<int> SchuelerMitErziehungsberechtigten(db::Connection &c)
{
    return GefragteLesen(c, QStringLiteral("Schueler"), mitWert(ebSpalten()));
}

TSchuelerLoeschung LoeschenErziehungsberechtigte(db::Connection &c, const QList<int> &gefragt,
                                                 const TLoeschFortschritt &progress)
{
    return spaltenLeeren(c, QStringLiteral("Löschen - Alle Erziehungsberechtigten"), ebSpalten(), gefragt, progress);
}

QList<int> FehlzeitenImZeitraum(db::Connection &c, const QDate &von, const QDate &bis)
{
    // Both functions for absences get their bounds from TageCondition, so the first and last day
    // are treated alike in question and deletion.
    return GefragteLesen(c, QStringLiteral("Fehlzeiten"), TageCondition(QStringLiteral("Datum"), von, bis));
}

TSchuelerLoeschung LoeschenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis,
                                              const QList<int> &gefragt, const TLoeschFortschritt &progress)
{
    // The log names the range with day first, unlike its own key, which starts with the year and
    // so sorts by time.
    return gefragteLoeschen(c,
                            QStringLiteral("Löschen - Fehlzeiten ") + von.toString(QStringLiteral("dd.MM.yyyy")) +
                                QStringLiteral(" bis ") + bis.toString(QStringLiteral("dd.MM.yyyy")),
                            QStringLiteral("Fehlzeiten"), TageCondition(QStringLiteral("Datum"), von, bis), gefragt, progress,
                            GefragteAlsAnzahl("Fehlzeiten-Eintrag", "Fehlzeiten-Einträge"));
}

TAlleDatenAnzahl ZaehlenAlleDaten(db::Connection &c)
{
    // The counts start at 0, so a database without the table Dokumente reports 0 documents instead
    // of failing on the query.
    TAlleDatenAnzahl a;
    a.Schueler = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Schueler"));
    a.Zeugnisse = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse"));
    a.Notensammlung = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung"));
    if (c.tableExists(QStringLiteral("Dokumente")))
        a.Dokumente = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Dokumente"));
    a.Fehlzeiten = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten"));
    return a;
}

TAlleDatenAnzahl LoeschenAlleDaten(db::Connection &c)
{
    TAlleDatenAnzahl a;
    // One transaction spans all tables: when a later statement throws, the rows deleted before it
    // come back too.
    db::Transaction tx(c);
    a.Zeugnisse = c.exec(QStringLiteral("DELETE FROM Zeugnisse"));
    a.Schueler = c.exec(QStringLiteral("DELETE FROM Schueler"));
    a.Notensammlung = c.exec(QStringLiteral("DELETE FROM Notensammlung"));
    if (c.tableExists(QStringLiteral("Dokumente")))
        a.Dokumente = c.exec(QStringLiteral("DELETE FROM Dokumente"));
    a.Fehlzeiten = c.exec(QStringLiteral("DELETE FROM Fehlzeiten"));
    // Memberships of deleted pupils must not survive.
    if (c.tableExists(QStringLiteral("PGruppen_MB")))
        c.exec(QStringLiteral("DELETE FROM PGruppen_MB"));
    // Written before the commit, so the line appears only together with the deletions it reports.
    LoeschProtokoll(c, QStringLiteral("Löschen - Alle Daten"));
    tx.commit();
    return a;
}

TDokumenteZeitraum &DokumenteZeitraumLoeschen()
{
    // A single object for the whole program, made at the first call. Both functions in it start
    // empty, so it tests false until the document store's unit has assigned them; returning a
    // reference lets that unit fill it in place.
    static TDokumenteZeitraum seam;
    return seam;
}
