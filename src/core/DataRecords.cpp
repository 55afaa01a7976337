/*
 * Reads, changes, locks and deletes the rows of pupils, their report cards and their absences, for
 * a database that several machines may use at once. A guarded write takes along what the user had
 * read: it opens a db::Step or db::Transaction, reads the row again (with a row lock on
 * PostgreSQL), compares, and then either writes or returns a status with a German text. Separate
 * reporting functions turn such results into message boxes. The counted deletions work on the list
 * of IDs the user was asked about and report what stayed behind. A counter of user steps, shared
 * by the lost-connection functions, keeps one outage from being announced repeatedly.
 */
#include "core/DataRecords.h"
#include "core/Gefragte.h"

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/os/MailClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QUuid>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// These words arrive in the class argument in place of a class name. kAlle sets no class filter
// and kMarked picks the rows with M = 1, whereas kLeavers is also a value really stored in the
// Klasse column of pupils who have left.
const QString kAlle = QStringLiteral("<Alle>");
const QString kMarked = QStringLiteral("<M>");
const QString kLeavers = QStringLiteral("<AB>");

void failureBox(const QString &instruction, const db::Error &e)
{
    ShowMessageDialog(nullptr, instruction, MsgText(e.message()), QStringLiteral("W"));
}

// Runs work; on a database failure shows the box and returns fallback.
template <typename T, typename F> T guarded(const QString &instruction, T fallback, F work)
{
    // Only db::Error is turned into the fallback; another exception passes through to the caller.
    // T is deduced from the fallback, so a plain 0 makes the result an int, and an optional must
    // be passed with its full type.
    try {
        return work();
    } catch (const db::Error &e) {
        failureBox(instruction, e);
        return fallback;
    }
}

// A halbjahr of 3 or more stands for the whole school year. The text then has no :HJ, so the
// caller must bind HJ under the same test, halbjahr < 3.
QString schuljahrHalbjahrSql(int halbjahr)
{
    return halbjahr < 3 ? QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :HJ")
                        : QStringLiteral("Schuljahr = :Schuljahr");
}

// Half to the even neighbour, as the sums are documented.
int roundHalfEven(double value)
{
    // So 2.5 becomes 2 and 3.5 becomes 4, where adding a half and cutting off would give 3 and 4.
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    return int(r);
}

// Deletes the rows that belong to pupils (one pupil, or all for AlleSchueler) from one table.
void deleteOfPupil(db::Connection &c, const QString &table, const QString &pupilColumn, int sid)
{
    // The AlleSchueler value empties the table without a WHERE. Table and column names cannot be
    // bound as parameters and go into the text as they are, so they must come from constants in
    // the program.
    if (sid == AlleSchueler)
        c.exec(QStringLiteral("DELETE FROM %1").arg(table));
    else
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :SID").arg(table, pupilColumn),
               {{QStringLiteral("SID"), sid}});
}

// Deletes what hangs on the pupil first and the pupil's own row last. It opens no transaction of
// its own: the caller must hold one, or a failure halfway leaves a pupil stripped of part of his
// data.
void cascadeOfPupil(db::Connection &c, int sid)
{
    deleteOfPupil(c, QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID"), sid);
    deleteOfPupil(c, QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), sid);
    // Dokumente and PGruppen_MB may be absent from a database. A DELETE on a table that is not
    // there would raise an error and spoil the whole deletion, so they are looked up first.
    if (c.tableExists(QStringLiteral("Dokumente")))
        deleteOfPupil(c, QStringLiteral("Dokumente"), QStringLiteral("PID"), sid);
    if (c.tableExists(QStringLiteral("PGruppen_MB")))
        deleteOfPupil(c, QStringLiteral("PGruppen_MB"), QStringLiteral("PID"), sid);
    deleteOfPupil(c, QStringLiteral("Schueler"), QStringLiteral("ID"), sid);
}

} // namespace

// Gate for table names that are put into SQL text. The comparison ignores case but the returned
// name has the fixed spelling, so "zeugnisse" gives "Zeugnisse"; any other name throws before a
// statement is built.
QString RecordTable(const QString &tableName)
{
    for (const char *t : {"Schueler", "Zeugnisse"})
        if (tableName.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return QLatin1String(t);
    throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Tabelle: ") + tableName);
}

// ------------------------------------------------------------ selection and counts

TSQLCondition ZeugnisAuswahlCondition(const QString &schuljahr, int halbjahr, const QString &klasse)
{
    // Text and parameters have to stay in step: Klasse is bound only in the branch that also
    // writes :Klasse. The special words are compared with exact case here, so "<ALLE>" would be
    // looked up as the name of a class.
    TSQLCondition c;
    c.sql = QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr");
    c.params = {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}};
    if (klasse == kMarked) {
        c.sql += QStringLiteral(" AND M = 1");
    } else if (klasse.isEmpty()) {
        // An empty class asks for the cards without one. COALESCE is needed because a stored NULL
        // is not equal to '' in SQL and such cards would be missed.
        c.sql += QStringLiteral(" AND COALESCE(Klasse, '') = ''");
    } else if (klasse != kAlle) {
        c.sql += QStringLiteral(" AND Klasse = :Klasse");
        c.params.insert(QStringLiteral("Klasse"), klasse);
    }
    return c;
}

// Turns the stored index setting into a name and an ORDER BY list. Each list ends in ID, so rows
// with equal names or numbers keep one fixed order from query to query.
TOrder ZeugnisAuswahlOrder(const QString &indexSetting, const db::Dialect *dialect)
{
    // With a dialect the names are sorted by its German ordering expression; without one the bare
    // columns are used.
    const QString names = dialect ? dialect->germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
                                        dialect->germanOrder(QStringLiteral("Vorname"))
                                  : QStringLiteral("Name, Vorname");
    // An empty setting sorts by pupil, while an unknown one falls through to the name order at the
    // end and is reported back as ixName, not under the name it came with.
    if (indexSetting.isEmpty())
        return {QStringLiteral("ixSchueler"), QStringLiteral("SchuelerID, ID")};
    if (indexSetting == QLatin1String("ixGeschlecht"))
        return {indexSetting, QStringLiteral("Geschlecht, ") + names + QStringLiteral(", ID")};
    if (indexSetting == QLatin1String("ixSchuelerNr"))
        return {indexSetting, QStringLiteral("SchuelerNr, ID")};
    return {QStringLiteral("ixName"), names + QStringLiteral(", ID")};
}

// Uses the same condition as the card selection, so the number agrees with what a list built from
// ZeugnisAuswahlCondition holds.
int ListZeugnisseCount(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    const TSQLCondition w = ZeugnisAuswahlCondition(schuljahr, halbjahr, klasse);
    return c.scalar(QStringLiteral("SELECT COUNT(ID) FROM Zeugnisse WHERE ") + w.sql, w.params, 0).toInt();
}

// Here an empty class means no class filter, unlike in ListZeugnisseCount, where it means cards
// without a class. "<M>" is the only special word; any other text is compared with the column as
// it stands.
int AnzahlZeugnisseSJHJKL(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    QString sql = QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Zeugnisse WHERE (Schuljahr = :Schuljahr) "
                                 "AND (Halbjahr = :Halbjahr)");
    db::Params p{{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}};
    if (klasse == kMarked) {
        sql += QStringLiteral(" AND (M = 1)");
    } else if (!klasse.isEmpty()) {
        sql += QStringLiteral(" AND (Klasse = :Klasse)");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    return c.scalar(sql, p, 0).toInt();
}

// Counts for a half-year or, with halbjahr 3 and up, for the school year. For halbjahr 3 and
// "<alle>" the condition is just Schuljahr = :Schuljahr; for halbjahr 1 and "3b" it also tests
// Halbjahr and Klasse. An empty class counts the cards that have none.
int AnzahlZeugnisseSJHJKlasse(db::Connection &c, const QString &schuljahr, int halbjahr,
                              const QString &klasse)
{
    QString sql =
        QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Zeugnisse WHERE ") + schuljahrHalbjahrSql(halbjahr);
    db::Params p{{QStringLiteral("Schuljahr"), schuljahr}};
    // Bound only when schuljahrHalbjahrSql wrote the matching :HJ placeholder.
    if (halbjahr < 3)
        p.insert(QStringLiteral("HJ"), halbjahr);
    if (klasse == kMarked) {
        sql += QStringLiteral(" AND (M = 1)");
    } else if (klasse.isEmpty()) {
        sql += QStringLiteral(" AND COALESCE(Klasse, '') = ''");
    } else if (klasse.toUpper() != QLatin1String("<ALLE>")) {
        sql += QStringLiteral(" AND Klasse = :Klasse");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    return c.scalar(sql, p, 0).toInt();
}

// Gives one row per class. A class may hold cards with different Stufe values, so the lowest one
// places it: with numeric levels 2a comes before 10a, which plain text order would reverse.
// COALESCE fixes the place of a NULL class, which SQLite and PostgreSQL otherwise sort to opposite
// ends.
QString KlassenMitZeugnisSql()
{
    return QStringLiteral("SELECT MIN(Stufe) AS Stufe, Klasse FROM Zeugnisse WHERE Schuljahr = :Schuljahr "
                          "AND Halbjahr = :Halbjahr GROUP BY Klasse ORDER BY MIN(Stufe), COALESCE(Klasse, '')");
}

QStringList SetKlassenMitZeugnis(db::Connection &c, const QString &schuljahr, int halbjahr)
{
    db::Rows q = c.query(KlassenMitZeugnisSql(),
                          {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}});
    // Column 1 is Klasse; the Stufe in column 0 serves the ordering. A NULL class enters the list
    // as an empty string, the same value that the selection functions take for cards without a
    // class.
    QStringList list;
    while (q.next())
        list << q.value(1).toString();
    return list;
}

// Should the pupil have more than one card for the half-year, ORDER BY ID makes the one with the
// lowest ID decide. The two ID lookups below choose in the same way.
QString GetZeugnisFormulartypSIDSJHJ(db::Connection &c, int sid, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral(
                    "SELECT Formulartyp FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr "
                    "AND Halbjahr = :Halbjahr ORDER BY ID"),
                {{QStringLiteral("SID"), sid},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("Halbjahr"), halbjahr}})
        .toString();
}

// Matches the name and birth date copied onto the card, not those in Schueler, so it also finds a
// card whose pupil row is gone. The result is -1 when no card fits.
int GetZIDFromNameGebHalbjahr(db::Connection &c, const QString &name, const QString &vorname,
                              const QDate &gebdatum, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral("SELECT ID FROM Zeugnisse WHERE Name = :Name AND Vorname = :Vorname AND "
                               "Geburtsdatum = :Gebdatum "
                               "AND Schuljahr = :Schuljahr AND Halbjahr = :HJ ORDER BY ID"),
                {{QStringLiteral("Name"), name},
                 {QStringLiteral("Vorname"), vorname},
                 {QStringLiteral("Gebdatum"), gebdatum},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("HJ"), halbjahr}},
                -1)
        .toInt();
}

// Returns -1 when the pupil has no card for that half-year.
int GetZIDFormSIDSchuljahrHalbjahr(db::Connection &c, int sid, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr "
                               "AND Halbjahr = :HJ "
                               "ORDER BY ID"),
                {{QStringLiteral("SID"), sid},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("HJ"), halbjahr}},
                -1)
        .toInt();
}

// ------------------------------------------------------------ document

QByteArray GetZeugnisKVZAsString(db::Connection &c, int zid)
{
    // The type test is part of the WHERE, so a card of another Formulartyp yields no row, just as
    // an unknown ID does. The caller cannot tell these two cases apart.
    return c
        .scalar(QStringLiteral(
                    "SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID AND Formulartyp = :Formulartyp"),
                {{QStringLiteral("ZID"), zid}, {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}})
        .toByteArray();
}

// Returns the number of rows changed. A 0 can mean a refused argument, an unknown ID or a database
// error that was already shown. The statement compares nothing with an earlier state;
// ZeugnisSchreiben is the function that does.
int SetZeugnisKVZFromString(db::Connection &c, int zid, const QByteArray &data)
{
    // Empty data is turned away here so that a stored document is not replaced by nothing.
    if (zid < 0 || data.isEmpty())
        return 0;
    return guarded(QStringLiteral("Fehler"), 0, [&] {
        return c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :KVZStr WHERE ID = :ZID"),
                      {{QStringLiteral("KVZStr"), data}, {QStringLiteral("ZID"), zid}});
    });
}

// The columns that may accompany a document in ZeugnisSchreiben, which puts the keys it is given
// into SQL text and throws for one not listed here. Zeugnisdaten is left out on purpose of that
// check, since it is always written separately. A new head column has to be added here before it
// can be saved.
const QStringList &ZeugnisKopfSpalten()
{
    static const QStringList spalten = {
        QStringLiteral("SchuelerID"), QStringLiteral("SchuelerNr"),  QStringLiteral("Name"),
        QStringLiteral("Vorname"),    QStringLiteral("Geschlecht"),  QStringLiteral("Geburtsdatum"),
        QStringLiteral("Bundesland"), QStringLiteral("Schulform"),   QStringLiteral("Stufe"),
        QStringLiteral("Klasse"),     QStringLiteral("Schuljahr"),   QStringLiteral("Halbjahr"),
        QStringLiteral("Ausstellungsdatum"), QStringLiteral("Formular"), QStringLiteral("Formulartyp"),
        QStringLiteral("GUID"), QStringLiteral("MDruck"), QStringLiteral("SNR"), QStringLiteral("SJ")};
    return spalten;
}

// For "Meier, Anna", "2023/24" and 2 the result is "Meier, Anna, 2. Halbjahr 2023/24".
QString ZeugnisBenennung(const QString &schueler, const QString &schuljahr, int halbjahr)
{
    return schueler + QStringLiteral(", ") + QString::number(halbjahr) + QStringLiteral(". Halbjahr ") + schuljahr;
}

QString ZeugnisBenennung(db::Connection &c, int zid)
{
    // The pupil's current name goes before the copy on the card. The LEFT JOIN keeps the card in
    // the result when its pupil no longer exists, and COALESCE then falls back to the copy.
    const std::optional<QSqlRecord> r = c.firstRow(
        QStringLiteral("SELECT COALESCE(s.Name, z.Name), COALESCE(s.Vorname, z.Vorname), z.Schuljahr, z.Halbjahr "
                       "FROM Zeugnisse z LEFT JOIN Schueler s ON s.ID = z.SchuelerID WHERE z.ID = :ZID"),
        {{QStringLiteral("ZID"), zid}});
    // A deleted card still gets words that fit as the subject of a message.
    if (!r)
        return QStringLiteral("Das Zeugnis");
    return ZeugnisBenennung(r->value(0).toString() + QStringLiteral(", ") + r->value(1).toString(), r->value(2).toString(),
                            r->value(3).toInt());
}

QString ServerSicherungText()
{
    return QStringLiteral("Die Schuldatenbank liegt auf dem Datenbankserver: Gesichert wird sie dort mit der "
                          "Datensicherung des Servers, die sein Administrator erstellt.");
}

// Yields a hint in brackets: on PostgreSQL that the server's administrator makes the backup,
// otherwise the menu path for backing up the file.
QString SicherungsWeg(const db::Connection &c)
{
    if (c.engine() == db::Engine::PostgreSQL)
        return QLatin1Char('(') + ServerSicherungText() + QLatin1Char(')');
    return QStringLiteral("(Datei>Datensicherung>Sichern)");
}

QString ZeugnisAnderswoGeloescht()
{
    return QStringLiteral("Das Zeugnis wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht.");
}

namespace {

// The card's row held for the write or the deletion that follows (on the server;
// SQLite's write transaction does the same), with its pupil's row, and why it may
// not be written: gone or no longer a "KVZ" card, locked, its pupil locked, or its
// document no longer gelesen. schuelerID > 0: it must still belong to that pupil.
std::optional<TKartenSchreibErgebnis> karteHalten(db::Connection &c, int zid, const QByteArray &gelesen, bool ersetzen,
                                                  int schuelerID)
{
    // On PostgreSQL two statements are needed: FOR UPDATE cannot be applied to the nullable side
    // of an outer join, so the pupil's row is locked on its own first and the joined read below
    // locks just z. The locks last until the caller's transaction ends, so the caller must have
    // opened its step already.
    const bool server = c.engine() == db::Engine::PostgreSQL;
    // The pupil's row is held too (shared), so a lock set on it cannot slip in before the write.
    if (server)
        c.exec(QStringLiteral("SELECT s.ID FROM Schueler s WHERE s.ID = (SELECT z.SchuelerID FROM Zeugnisse z "
                              "WHERE z.ID = :ZID) FOR SHARE"),
               {{QStringLiteral("ZID"), zid}});
    // Read by position below: 0 document, 1 type, 2 lock of the card, 3 lock of the pupil, 4 pupil
    // ID. A card without a pupil row has NULL in column 3, which counts as not locked.
    const std::optional<QSqlRecord> stand =
        c.firstRow(QStringLiteral("SELECT z.Zeugnisdaten, z.Formulartyp, z.MLock, s.MLock, z.SchuelerID FROM Zeugnisse z "
                                  "LEFT JOIN Schueler s ON s.ID = z.SchuelerID WHERE z.ID = :ZID") +
                       (server ? QStringLiteral(" FOR UPDATE OF z") : QString()),
                   {{QStringLiteral("ZID"), zid}});
    // ersetzen waives the KVZ test only; a card that is gone is refused either way. The order of
    // the tests decides which reason the user gets: a locked card is reported as locked even if
    // its document has changed too.
    if (!stand || (!ersetzen && stand->value(1).toString() != QLatin1String("KVZ")))
        return TKartenSchreibErgebnis{TKarteSchreiben::Fehlt,
                                      ZeugnisAnderswoGeloescht()};
    if (stand->value(2).toBool())
        return TKartenSchreibErgebnis{TKarteSchreiben::ZeugnisGesperrt, QStringLiteral("Zeugnis gesperrt")};
    if (stand->value(3).toBool())
        return TKartenSchreibErgebnis{TKarteSchreiben::SchuelerGesperrt, QStringLiteral("Sch\u00FCler gesperrt")};
    // The documents are compared byte for byte, so any difference in what is stored counts as a
    // change. A NULL document equals an empty one, because Qt treats a null and an empty
    // QByteArray as equal.
    if (stand->value(0).toByteArray() != gelesen)
        return TKartenSchreibErgebnis{TKarteSchreiben::Geaendert,
                                      QStringLiteral("Das Zeugnis wurde inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert.")};
    // The card can change hands while its document stays the same, so the owner is tested
    // separately. A schuelerID of 0 switches the test off.
    if (schuelerID > 0 && stand->value(4).toInt() != schuelerID)
        return TKartenSchreibErgebnis{TKarteSchreiben::Geaendert,
                                      QStringLiteral("Das Zeugnis wurde inzwischen einem anderen Sch\u00FCler zugeordnet.")};
    // An empty result is the permission to write, and it holds only as long as the row locks do.
    return std::nullopt;
}

// A card given to another pupil: that pupil's row is held too, and he must still
// be there and not locked.
std::optional<TKartenSchreibErgebnis> neuerSchuelerHalten(db::Connection &c, int sid)
{
    // A shared lock is enough: other cards may be written for this pupil at the same time, but
    // setting his MLock or deleting him has to wait.
    const bool server = c.engine() == db::Engine::PostgreSQL;
    const std::optional<QSqlRecord> s =
        c.firstRow(QStringLiteral("SELECT MLock FROM Schueler WHERE ID = :SID") + (server ? QStringLiteral(" FOR SHARE") : QString()),
                   {{QStringLiteral("SID"), sid}});
    if (!s)
        return TKartenSchreibErgebnis{TKarteSchreiben::Fehlt,
                                      QStringLiteral("Der Sch\u00FCler (ID %1) ist nicht mehr vorhanden.").arg(sid)};
    if (s->value(0).toBool())
        return TKartenSchreibErgebnis{TKarteSchreiben::SchuelerGesperrt, QStringLiteral("Sch\u00FCler gesperrt")};
    return std::nullopt;
}

} // namespace

// Saves a document with its head columns if the card is still as it was read. Refusals come back
// as a status with a text; an unknown column or a database failure is thrown as db::Error.
TKartenSchreibErgebnis ZeugnisSchreiben(db::Connection &c, int zid, const QByteArray &gelesen, const QByteArray &daten,
                                        const db::Params &kopfSpalten, bool ersetzen, int schuelerGelesen)
{
    if (daten.isEmpty())
        return {TKarteSchreiben::Ungueltig, QStringLiteral("Das Zeugnisdokument ist leer.")};
    QString set;
    for (auto it = kopfSpalten.cbegin(); it != kopfSpalten.cend(); ++it) {
        // The key becomes part of the statement text, so an unlisted one stops the write before a
        // step is opened.
        if (!ZeugnisKopfSpalten().contains(it.key()))
            throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Zeugnisspalte: ") + it.key());
        // The trailing comma is wanted, because Zeugnisdaten always follows. A map with just
        // Klasse gives "Klasse=:Klasse, Zeugnisdaten=:Zeugnisdaten", and an empty map leaves the
        // document alone in the SET list.
        set += it.key() + QStringLiteral("=:") + it.key() + QStringLiteral(", ");
    }
    // The hook runs before the step begins, so a change to the card that is made while it runs is
    // still caught by the comparison in karteHalten. It may be unset, and calling an empty
    // std::function would throw.
    if (ZeugnisVorDemSchreiben())
        ZeugnisVorDemSchreiben()(zid);
    db::Step schritt(c);
    // Without a SchuelerID among the head columns this is 0, which skips the check of the new
    // pupil further down.
    const int schueler = kopfSpalten.value(QStringLiteral("SchuelerID")).toInt();
    // A card replaced for the pupil it was read for must still be his; a card given to
    // another pupil (ersetzen without schuelerGelesen) may belong to anyone.
    const int gehoert = schuelerGelesen > 0 ? schuelerGelesen : ersetzen ? 0 : schueler;
    std::optional<TKartenSchreibErgebnis> nicht = karteHalten(c, zid, gelesen, ersetzen, gehoert);
    // Only a replacement can move the card to another pupil, so only then is the receiving pupil's
    // row held and tested. The first refusal is kept.
    if (!nicht && ersetzen && schueler > 0)
        nicht = neuerSchuelerHalten(c, schueler);
    if (nicht) {
        // A refusal is a normal result and not an error, so the step is closed in the normal way
        // before returning.
        schritt.commit(); // nothing written
        return *nicht;
    }
    // Copied because the document and the ID are bound in addition to the caller's columns.
    db::Params params = kopfSpalten;
    params.insert(QStringLiteral("Zeugnisdaten"), daten);
    params.insert(QStringLiteral("ZID"), zid);
    const int rows =
        c.exec(QStringLiteral("UPDATE Zeugnisse SET ") + set + QStringLiteral("Zeugnisdaten=:Zeugnisdaten WHERE ID=:ZID"), params);
    schritt.commit();
    // A count other than one means that the UPDATE met no such card, which is reported in the same
    // way as a card found missing earlier.
    if (rows != 1)
        return {TKarteSchreiben::Fehlt, ZeugnisAnderswoGeloescht()};
    return {TKarteSchreiben::Geschrieben, QString()};
}

// Hands out a reference to one shared function object, so a caller installs the hook by assigning
// to the result. As a local static it is built on first use and does not depend on the order in
// which global objects are set up.
std::function<void(int zid)> &ZeugnisVorDemSchreiben()
{
    static std::function<void(int)> hook;
    return hook;
}

// Deletes under the same conditions as a save: present, neither card nor pupil locked, document
// unchanged. Geschrieben as the status means here that the card is gone.
TKartenSchreibErgebnis ZeugnisLoeschenWennUnveraendert(db::Connection &c, int zid, const QByteArray &gelesen,
                                                      int schuelerGelesen)
{
    db::Step schritt(c);
    // Passing true for ersetzen lifts the KVZ test, so cards of other types can be deleted too.
    // The pupil is compared if schuelerGelesen is above 0.
    if (const std::optional<TKartenSchreibErgebnis> nicht = karteHalten(c, zid, gelesen, true, schuelerGelesen)) {
        schritt.commit(); // nothing deleted
        return *nicht;
    }
    const int rows = c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
    schritt.commit();
    if (rows != 1)
        return {TKarteSchreiben::Fehlt, ZeugnisAnderswoGeloescht()};
    return {TKarteSchreiben::Geschrieben, QString()};
}

namespace {

// Two values read from one column, perhaps by different machines: SQLite may
// hand back a number or a date as text.
bool gleicherWert(const QVariant &a, const QVariant &b)
{
    // Exactly one side is NULL here. NULL against "" or false counts as equal, while NULL against
    // the number 0 does not, because an integer is neither a text nor a mark.
    if (a.isNull() != b.isNull()) { // NULL says the same as an empty text and an unset mark
        const QVariant &v = a.isNull() ? b : a;
        if (v.typeId() == QMetaType::Bool)
            return !v.toBool();
        return (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) && v.toString().isEmpty();
    }
    if (a.isNull())
        return true;
    // A mark may come back as 0/1 from the engine.
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    // One side may be a real date and the other the text "2024-02-01"; converting both makes them
    // comparable.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    // The text comparison catches a number that came back as text, such as 5 against "5", which
    // would otherwise look like a change made by someone else.
    return a == b || a.toString() == b.toString();
}

// Ties a table that SatzSchreiben may write to its lock column. Both names go into SQL text
// directly.
struct TSatzTabelle {
    const char *name;
    const char *sperre; // lock column, or nullptr
};

// Looks the table up without regard to case and returns a reference to a static entry, which
// therefore stays valid. Schueler is the one entry with a lock column. Zeugnisse is not listed and
// throws; cards are saved through ZeugnisSchreiben.
const TSatzTabelle &satzTabelle(const QString &tabelle)
{
    static const TSatzTabelle tabellen[] = {
        {"Schueler", "MLock"}, {"Faecher", nullptr}, {"PGruppen", nullptr}, {"Textbausteine", nullptr},
        {"Einstellungen", nullptr}, {"Dokumente", nullptr}, {"Formulare", nullptr}};
    for (const TSatzTabelle &t : tabellen)
        if (tabelle.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t;
    throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Tabelle: ") + tabelle);
}

// Checks a column name before it becomes part of a statement: ASCII letters, digits and
// underscores, with a letter in front. "Name_2" passes; "2Name", "_Name" and "Straße" do not.
bool gueltigeSpalte(const QString &s)
{
    if (s.isEmpty() || !s.at(0).isLetter())
        return false;
    for (const QChar ch : s)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

// Returns the entries of jetzt that differ from vorher, in their new form. From {Name: A, Ort:
// NULL} to {Name: B, Ort: ""} only Name remains. A column missing from vorher counts as changed,
// and one missing from jetzt is ignored.
db::Params GeaenderteWerte(const db::Params &vorher, const db::Params &jetzt)
{
    db::Params geaendert;
    for (auto it = jetzt.cbegin(); it != jetzt.cend(); ++it) {
        const auto alt = vorher.constFind(it.key());
        if (alt == vorher.cend() || !gleicherWert(alt.value(), it.value()))
            geaendert.insert(it.key(), it.value());
    }
    return geaendert;
}

// Writes single columns of a row and checks for conflicts on just those columns, so two people who
// edit different fields of one pupil do not block each other. gelesen holds the values as read
// from the database, aenderungen the new ones, and dazu further columns that are written without a
// comparison.
TSatzErgebnis SatzSchreiben(db::Connection &c, const QString &tabelle, int id, const db::Params &gelesen,
                            const db::Params &aenderungen, const db::Params &dazu)
{
    const TSatzTabelle &t = satzTabelle(tabelle);
    // Returns before the database is asked, so Unveraendert says nothing about whether the row
    // still exists. GridZeilenSpeichern looks that up on its own for this reason.
    if (aenderungen.isEmpty() && dazu.isEmpty())
        return {TSatzSchreiben::Unveraendert, {}, {}};
    const QStringList spalten = aenderungen.keys();
    // Each changed column needs the value it was read with, since without it no conflict could be
    // noticed.
    for (const QString &s : spalten)
        if (!gueltigeSpalte(s) || !gelesen.contains(s))
            throw db::Error(db::ErrorCode::General, QStringLiteral("Spalte ohne gelesenen Wert: ") + s);

    db::Step schritt(c);

    const QString name = QLatin1String(t.name);
    const QString sperre = t.sperre ? QLatin1String(t.sperre) : QString();
    // ID comes first so that the SELECT has a column even when only dazu is given and the table
    // has no lock column.
    QStringList gelesenSpalten = QStringList{QStringLiteral("ID")} + spalten;
    if (t.sperre)
        gelesenSpalten << sperre;
    // On PostgreSQL the row stays locked between the comparison and the UPDATE, so no other
    // machine can change it in between.
    const bool server = c.engine() == db::Engine::PostgreSQL;
    const std::optional<QSqlRecord> stand = c.firstRow(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = :ID").arg(gelesenSpalten.join(QStringLiteral(", ")), name) +
            (server ? QStringLiteral(" FOR UPDATE") : QString()),
        {{QStringLiteral("ID"), id}});
    TSatzErgebnis nicht;
    if (!stand) {
        nicht = {TSatzSchreiben::Fehlt, {},
                 QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht.")};
    } else if (t.sperre && stand->value(sperre).toBool()) {
        nicht = {TSatzSchreiben::Gesperrt, {},
                 QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz gesperrt.")};
    } else {
        for (const QString &s : spalten) {
            const QVariant jetzt = stand->value(s);
            // A conflict needs a stored value that differs both from the one read and from the one
            // to be written. Read A and writing B: a stored A is untouched, a stored B means
            // someone made the same change, and a stored C is a conflict.
            if (!gleicherWert(jetzt, gelesen.value(s)) && !gleicherWert(jetzt, aenderungen.value(s)))
                nicht.Spalten << s;
        }
        // One column in conflict stops the whole write, so the row is not saved in part. Spalten
        // names the columns for SatzKonfliktMelden.
        if (!nicht.Spalten.isEmpty()) {
            nicht.status = TSatzSchreiben::Geaendert;
            nicht.Grund = db::Error(db::ErrorCode::RecordChanged, QString()).message();
        }
    }
    // A filled Grund marks a refusal. Each refusing branch must therefore set a text, or the code
    // would go on to the UPDATE.
    if (!nicht.Grund.isEmpty()) {
        schritt.commit(); // nothing written
        return nicht;
    }
    QStringList sets;
    for (const QString &s : spalten)
        sets << s + QStringLiteral("=:") + s;
    db::Params params = aenderungen;
    // A column in both maps would appear twice in the SET list, so it is refused along with an
    // invalid name. Throwing here leaves the step without its commit.
    for (auto it = dazu.cbegin(); it != dazu.cend(); ++it) {
        if (!gueltigeSpalte(it.key()) || params.contains(it.key()))
            throw db::Error(db::ErrorCode::General, QStringLiteral("Ungültige Spalte: ") + it.key());
        sets << it.key() + QStringLiteral("=:") + it.key();
        params.insert(it.key(), it.value());
    }
    // The ID of the row is bound under a name of its own, apart from :ID, which would belong to an
    // ID column among the written values.
    params.insert(QStringLiteral("ID__"), id);
    // The lock is read again by the writing statement itself.
    int rows = 0;
    // COALESCE lets a NULL lock count as unlocked; without it the comparison would not be true and
    // the row could not be written.
    if (t.sperre)
        rows = c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID=:ID__ AND COALESCE(%3, 0) = 0")
                          .arg(name, sets.join(QStringLiteral(", ")), sperre),
                      params);
    else
        rows = c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID=:ID__").arg(name, sets.join(QStringLiteral(", "))), params);
    schritt.commit();
    // The row was found in this same step, so an UPDATE that changes nothing is reported as a
    // lock.
    if (rows != 1)
        return {TSatzSchreiben::Gesperrt, {},
                QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz gesperrt.")};
    return {TSatzSchreiben::Geschrieben, {}, {}};
}

// Stores a whole grid: a row that was loaded goes through SatzSchreiben, another one through
// einfuegen, and a loaded row that is no longer in the grid is deleted at the end. s.folge and
// s.ids get one entry per grid row in the same order, which GridGeladenNeu relies on. No
// transaction is opened around the whole run here.
TGridSpeicherung GridZeilenSpeichern(db::Connection &c, const QString &tabelle, const QList<TGridZeile> &zeilen,
                                     const QMap<int, TZeileGeladen> &geladen, const QStringList &ordnung,
                                     const std::function<int(int i)> &einfuegen)
{
    const QString name = QLatin1String(satzTabelle(tabelle).name);
    QSet<int> gespeichert;
    // Asked once up front, because an unchanged row would otherwise pass as Unveraendert although
    // another machine has deleted it. The same set keeps the deletion at the end away from rows
    // that were already gone. Without loaded rows there is nothing to compare.
    if (!geladen.isEmpty()) {
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM ") + name);
        while (q.next())
            gespeichert.insert(q.value(0).toInt());
    }
    TGridSpeicherung s;
    // IDs that the grid still uses. A loaded ID that is not in here at the end has been removed by
    // the user.
    QSet<int> behalten;
    for (int i = 0; i < zeilen.size(); ++i) {
        const TGridZeile &z = zeilen.at(i);
        TZeileFolge folge = TZeileFolge::Neu;
        int id = 0;
        // Only a moved row is named as stored when it was changed too.
        bool bearbeitet = true;
        const auto g = geladen.constFind(z.id);
        // If two grid rows carry the same ID, the first one keeps it and the second is inserted as
        // a new row.
        if (z.id > 0 && g != geladen.cend() && !behalten.contains(z.id)) {
            behalten.insert(z.id);
            id = z.id;
            // werte is compared with the grid's own values to find the user's edits, whereas roh,
            // the values as the database returned them, is what SatzSchreiben compares with the
            // stored row.
            const db::Params aenderungen = GeaenderteWerte(g->werte, z.werte);
            bearbeitet = false;
            // Becomes true at the first changed column that is not in ordnung. If ordnung holds
            // "Reihe", a change of Reihe alone leaves it false, and a change of Reihe and Name
            // makes it true.
            for (auto it = aenderungen.cbegin(); it != aenderungen.cend() && !bearbeitet; ++it)
                bearbeitet = !ordnung.contains(it.key());
            TSatzSchreiben status = TSatzSchreiben::Fehlt;
            if (gespeichert.contains(z.id))
                status = SatzSchreiben(c, name, z.id, g->roh, aenderungen).status;
            if (status == TSatzSchreiben::Fehlt) {
                // A row deleted elsewhere is worth keeping only if the user typed something into
                // it; one that merely moved is given up. The ID becomes 0 in both cases, so
                // GridGeladenNeu drops its loaded entry and a later save inserts the row instead
                // of updating it.
                folge = bearbeitet ? TZeileFolge::WiederAnlegen : TZeileFolge::AnderswoGeloescht;
                id = 0;
            } else {
                // Whatever is neither written nor unchanged ends up as Geaendert, so a row refused
                // because of a lock is listed there too.
                folge = status == TSatzSchreiben::Geschrieben ? TZeileFolge::Geschrieben
                        : status == TSatzSchreiben::Unveraendert ? TZeileFolge::Unveraendert
                                                                 : TZeileFolge::Geaendert;
            }
        } else {
            // The callback gets the index of the grid row and returns the new ID; 0 or less says
            // that the row was not inserted and makes it Uebersprungen.
            id = einfuegen(i);
            folge = id > 0 ? TZeileFolge::Neu : TZeileFolge::Uebersprungen;
            if (id > 0)
                behalten.insert(id);
        }
        switch (folge) {
        case TZeileFolge::Geschrieben:
        case TZeileFolge::Neu:
            // A row whose position alone changed is written but not named, since inserting one row
            // may renumber many others.
            if (bearbeitet)
                s.gespeichert << z.name;
            break;
        case TZeileFolge::Geaendert:
            s.geaendert << z.name;
            break;
        case TZeileFolge::AnderswoGeloescht:
            s.anderswoGeloescht << z.name;
            break;
        case TZeileFolge::WiederAnlegen:
            s.wiederAnlegen << z.name;
            break;
        case TZeileFolge::Uebersprungen:
            s.uebersprungen << z.name;
            break;
        case TZeileFolge::Unveraendert:
            break;
        }
        s.folge << folge;
        s.ids << id;
    }
    // Only the rows removed here: one added on another machine meanwhile stays.
    for (auto it = geladen.cbegin(); it != geladen.cend(); ++it)
        if (!behalten.contains(it.key()) && gespeichert.contains(it.key()) &&
            c.exec(QStringLiteral("DELETE FROM %1 WHERE ID=:ID").arg(name), {{QStringLiteral("ID"), it.key()}}) > 0)
            s.geloescht << it->name;
    return s;
}

// Brings the remembered state up to date after GridZeilenSpeichern, so that the next save compares
// with what is stored now. It must get the same zeilen that produced s, because both are matched
// by index.
void GridGeladenNeu(db::Connection &c, const QString &tabelle, const QList<TGridZeile> &zeilen,
                    const TGridSpeicherung &s, QMap<int, TZeileGeladen> &geladen)
{
    const QString name = QLatin1String(satzTabelle(tabelle).name);
    // Entries whose ID is no longer used by a grid row are dropped. The zeros for missing rows do
    // no harm, as a loaded row has an ID above 0.
    const QSet<int> bleiben(s.ids.cbegin(), s.ids.cend());
    for (auto it = geladen.begin(); it != geladen.end();)
        it = bleiben.contains(it.key()) ? std::next(it) : geladen.erase(it);
    for (int i = 0; i < zeilen.size() && i < s.ids.size(); ++i) {
        const TZeileFolge f = s.folge.at(i);
        // Unchanged rows keep their entries; for the missing and skipped ones there is no stored
        // row to read.
        if (f != TZeileFolge::Geschrieben && f != TZeileFolge::Neu && f != TZeileFolge::Geaendert)
            continue;
        const TGridZeile &z = zeilen.at(i);
        // The values are read back from the database instead of taken from the grid, because the
        // engine may return them in another form than they were written.
        QStringList spalten = z.werte.keys();
        for (const QString &sp : std::as_const(spalten))
            if (!gueltigeSpalte(sp))
                throw db::Error(db::ErrorCode::General, QStringLiteral("Spalte: ") + sp);
        const std::optional<QSqlRecord> row =
            c.firstRow(QStringLiteral("SELECT %1 FROM %2 WHERE ID=:ID").arg(spalten.join(QStringLiteral(", ")), name),
                       {{QStringLiteral("ID"), s.ids.at(i)}});
        // Deleted since the save: without an entry the row is treated as new next time.
        if (!row) {
            geladen.remove(s.ids.at(i));
            continue;
        }
        TZeileGeladen g;
        g.name = z.name;
        // For a row in conflict werte stays empty, so the next save sees each of its columns as
        // changed. roh holds the other machine's values by then, so the comparison passes and the
        // user's input is taken over, as GridSpeicherungMelden tells him.
        if (f != TZeileFolge::Geaendert)
            g.werte = z.werte;
        for (const QString &sp : std::as_const(spalten))
            g.roh.insert(sp, row->value(sp));
        geladen.insert(s.ids.at(i), g);
    }
}

// Stays silent when the save is complete and no row was lost or skipped. Otherwise one box lists
// the outcomes by name, a paragraph for each kind that occurred.
void GridSpeicherungMelden(QWidget *owner, const TGridSpeicherung &s)
{
    if (s.vollstaendig() && s.anderswoGeloescht.isEmpty() && s.uebersprungen.isEmpty())
        return;
    // Takes the list by value, so sorting it leaves the names in s in grid order.
    const auto liste = [](QStringList namen) {
        namen.sort(Qt::CaseInsensitive);
        return MsgText(namen.join(QStringLiteral(", ")));
    };
    QStringList absaetze;
    // The first paragraph is there in any case. If rows were only deleted it reads "Gespeichert:
    // keine Änderung" with the deleted names below.
    absaetze << (s.gespeichert.isEmpty() && s.geloescht.isEmpty()
                     ? QStringLiteral("Es wurde nichts gespeichert.")
                     : QStringLiteral("Gespeichert: ") +
                           (s.gespeichert.isEmpty() ? QStringLiteral("keine \u00C4nderung") : liste(s.gespeichert)) +
                           (s.geloescht.isEmpty() ? QString() : QStringLiteral("<br>Gel\u00F6scht: ") + liste(s.geloescht)));
    if (!s.anderswoGeloescht.isEmpty())
        absaetze << QStringLiteral("An einem anderen Arbeitsplatz gel\u00F6scht und aus der Liste genommen: ") +
                        liste(s.anderswoGeloescht);
    if (!s.wiederAnlegen.isEmpty())
        absaetze << QStringLiteral("An einem anderen Arbeitsplatz gel\u00F6scht, hier aber ge\u00E4ndert: ") +
                        liste(s.wiederAnlegen) +
                        QStringLiteral("<br>Ihre Eingaben stehen noch in der Liste; mit dem n\u00E4chsten Speichern "
                                       "werden diese Eintr\u00E4ge neu angelegt. Sollen sie wegfallen, l\u00F6schen Sie "
                                       "die Zeilen.");
    if (!s.geaendert.isEmpty())
        absaetze << db::Error(db::ErrorCode::RecordChanged, QString()).message() +
                        QStringLiteral("<br>Inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert: ") +
                        liste(s.geaendert) +
                        QStringLiteral("<br>Ihre Eingaben stehen noch in der Liste; mit dem n\u00E4chsten Speichern "
                                       "werden sie \u00FCbernommen.");
    if (!s.uebersprungen.isEmpty())
        absaetze << (s.uebersprungen.size() == 1
                         ? QStringLiteral("Ein Eintrag konnte nicht gespeichert werden und fehlt in der Liste: ")
                         : QString::number(s.uebersprungen.size()) +
                               QStringLiteral(" Eintr\u00E4ge konnten nicht gespeichert werden und fehlen in der Liste: ")) +
                        liste(s.uebersprungen);
    // vollstaendig() decides the title, the icon and whether the signal is passed, so a complete
    // save with skipped rows is still reported as saved.
    ShowMessageDialog(owner, s.vollstaendig() ? QStringLiteral("Gespeichert") : QStringLiteral("Nicht gespeichert"),
                      absaetze.join(QStringLiteral("<br><br>")), s.vollstaendig() ? QStringLiteral("I") : QStringLiteral("W"),
                      s.vollstaendig() ? QString() : QStringLiteral("signal"));
}

namespace {

// What the window calls a column: the label that names its control ("e", "cb" or
// "ck" and the column) as buddy, or the label in front of it on its row of the
// window's grid or form; else the column's own name.
QString fensterBeschriftung(QWidget *owner, const QString &spalte)
{
    if (!owner)
        return spalte;
    QWidget *feld = nullptr;
    // For the column Klasse this tries eKlasse, cbKlasse and ckKlasse, and the first widget found
    // is used.
    for (const char *vor : {"e", "cb", "ck"})
        if ((feld = owner->findChild<QWidget *>(QLatin1String(vor) + spalte)))
            break;
    if (!feld)
        return spalte;
    // Removes the shortcut mark and the final colon: "&Name:" becomes "Name".
    const auto text = [](const QLabel *l) {
        QString t = l->text();
        t.remove(QLatin1Char('&'));
        if (t.endsWith(QLatin1Char(':')))
            t.chop(1);
        return t.trimmed();
    };
    const QList<QLabel *> labels = owner->findChildren<QLabel *>();
    // A buddy is an explicit link between label and field, so it is preferred to a guess from the
    // layout. Empty labels are passed over here and below.
    for (const QLabel *l : labels)
        if (l->buddy() == feld && !text(l).isEmpty())
            return text(l);
    // Only the layout set on the parent widget is searched. A field inside a nested layout is not
    // found there, and the column name is used instead.
    QLayout *layout = feld->parentWidget() ? feld->parentWidget()->layout() : nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        if (const auto *l = qobject_cast<QLabel *>(form->labelForField(feld)); l && !text(l).isEmpty())
            return text(l);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        const int i = grid->indexOf(feld);
        int zeile = 0, spalteImGitter = 0, hoehe = 0, breite = 0;
        if (i >= 0) {
            grid->getItemPosition(i, &zeile, &spalteImGitter, &hoehe, &breite);
            // Goes left from the field in its row and takes the nearest label with text, stepping
            // over empty cells and other widgets.
            for (int k = spalteImGitter - 1; k >= 0; --k)
                if (QLayoutItem *item = grid->itemAtPosition(zeile, k))
                    if (const auto *l = qobject_cast<QLabel *>(item->widget()); l && !text(l).isEmpty())
                        return text(l);
        }
    }
    return spalte;
}

} // namespace

void SatzKonfliktMelden(QWidget *owner, const TSatzErgebnis &e)
{
    QString text = MsgText(e.Grund);
    QStringList spalten;
    // Two columns can share one label in the window, so a label already in the list is not
    // repeated.
    for (const QString &s : e.Spalten)
        if (const QString b = fensterBeschriftung(owner, s); !spalten.contains(b))
            spalten << b;
    if (!spalten.isEmpty())
        text += QStringLiteral("<br><br>Am anderen Arbeitsplatz ge\u00E4ndert: ") + MsgText(spalten.join(QStringLiteral(", ")));
    text += QStringLiteral("<br><br>Ihre Eingaben stehen wieder im Fenster; pr\u00FCfen Sie sie und speichern Sie erneut.");
    // Saving again does not help with a row that is locked or gone, so the advice to check the
    // input and retry is replaced by a plain notice.
    if (e.status == TSatzSchreiben::Gesperrt || e.status == TSatzSchreiben::Fehlt)
        text = MsgText(e.Grund) + QStringLiteral("<br><br>Ihre \u00C4nderungen wurden nicht gespeichert.");
    ShowMessageDialog(owner, QStringLiteral("Nicht gespeichert"), text, QStringLiteral("W"), QStringLiteral("signal"));
}

// Both codes mean that the server cannot be reached. The callers use this to keep an outage apart
// from errors in the data.
bool VerbindungVerloren(const db::Error &e)
{
    return e.code() == db::ErrorCode::ConnectionLost || e.code() == db::ErrorCode::NoServer;
}

namespace {
int gBenutzerschritt = 0; // counts the user's keys and clicks
std::optional<int> gVerlustGesagtBei; // the step in which a window last said a lost connection
} // namespace

// Asks and reconnects, but repeats nothing: after true the caller has to run its work again.
// SQLite has no server to reconnect to, so it gets false without a question.
bool VerbindungWiederherstellen(QWidget *owner, db::Connection &c, const QString &folge)
{
    const QString titel = QStringLiteral("Verbindung zum Datenbankserver unterbrochen");
    if (c.engine() != db::Engine::PostgreSQL)
        return false;
    gVerlustGesagtBei.reset(); // a loss asked about anew is said anew
    if (ShowQuestionDialog(owner, titel,
                           QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen. ") + folge +
                               QStringLiteral("<br><br>Mit \"Neu verbinden\" wird die Verbindung mit den gespeicherten "
                                              "Zugangsdaten wieder aufgebaut und dann erneut versucht."),
                           QStringLiteral("Neu verbinden"), QStringLiteral("Abbrechen"), QString(), 1) != 1)
        return false;
    try {
        // A failed attempt is shown here and ends in false, the same result as a refusal by the
        // user.
        c.reconnect();
        return true;
    } catch (const db::Error &e) {
        ShowMessageDialog(owner, titel,
                          QStringLiteral("Die Verbindung konnte nicht wieder aufgebaut werden. ") + folge +
                              QStringLiteral("<br><br>") + DBErrorContent(e),
                          QStringLiteral("W"));
        return false;
    }
}

// True means that the error was a lost connection and has been dealt with, even if the box was
// left out because it was shown before in this step. On false the caller must report the error
// itself.
bool VerbindungVerlorenMelden(QWidget *owner, const std::exception &e, const QString &folge)
{
    const auto *fehler = dynamic_cast<const db::Error *>(&e);
    if (!fehler || !VerbindungVerloren(*fehler))
        return false;
    // Said once for the user's step: a window whose every list meets the loss says it once.
    if (gVerlustGesagtBei == gBenutzerschritt)
        return true;
    // Noted before the box opens, so a second failure that comes up while it is on screen finds
    // the step already marked.
    gVerlustGesagtBei = gBenutzerschritt;
    ShowMessageDialog(owner, QStringLiteral("Verbindung zum Datenbankserver unterbrochen"),
                      QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen. ") + folge,
                      QStringLiteral("W"));
    return true;
}

// Starts a new step, after which a lost connection may be announced again and a question declined
// earlier may be asked again.
void VerbindungVerlorenNeuFragen()
{
    ++gBenutzerschritt;
}

// Builds a callback that offers to reconnect and returns whether the connection is back. A
// declined offer is not repeated within the same user step.
std::function<bool(db::Connection &)> VerbindungVerlorenFrage()
{
    // Held through a shared pointer because a std::function can be copied: all copies then know of
    // the same refusal.
    auto abgelehntBei = std::make_shared<std::optional<int>>();
    return [abgelehntBei](db::Connection &c) {
        // An empty optional is unequal to any number, so the first call gets past this test.
        if (*abgelehntBei == gBenutzerschritt)
            return false;
        // A modal window lies on top of the others, so the question has to belong to it if there
        // is one.
        QWidget *vorne = QApplication::activeModalWidget();
        if (!vorne)
            vorne = QApplication::activeWindow();
        // The button the user pressed names the step to repeat ("Ausführen", "Zeugnisse anlegen").
        QString knopf = QStringLiteral("Speichern");
        if (const auto *b = qobject_cast<const QAbstractButton *>(QApplication::focusWidget())) {
            const QString text = b->text().remove(QLatin1Char('&')).trimmed();
            if (!text.isEmpty())
                knopf = text;
        }
        const bool verbunden = VerbindungWiederherstellen(
            vorne, c,
            QStringLiteral("Ihre Eingaben bleiben erhalten: Mit \"Abbrechen\" stehen sie weiter im Fenster und "
                           "werden gespeichert, wenn Sie nach dem Wiederherstellen der Verbindung erneut \"") +
                MsgText(knopf) + QStringLiteral("\" dr\u00FCcken."));
        // A failed reconnect is remembered like a refusal; after a success the next loss is asked
        // about at once, even in the same step.
        if (verbunden)
            abgelehntBei->reset();
        else
            *abgelehntBei = gBenutzerschritt;
        return verbunden;
    };
}

// Tells a run over many records whether to stop. These codes concern the connection, the storage
// or the transaction as a whole, so the next record would meet them too; other errors may belong
// to one record.
bool LaufAbbrechen(const db::Error &e)
{
    switch (e.code()) {
    case db::ErrorCode::ConnectionLost:
    case db::ErrorCode::NoServer:
    case db::ErrorCode::DiskFull:
    case db::ErrorCode::IoError:
    case db::ErrorCode::TransactionLost:
    case db::ErrorCode::ReadOnly:
        return true;
    default:
        return false;
    }
}

// Works like ZeugnisVorDemSchreiben: the window function is installed by assigning to the returned
// reference and is empty until then.
TZeugnisPreviewWindow &ZeugnisPreviewWindow()
{
    static TZeugnisPreviewWindow window;
    return window;
}

// Loads a KVZ document and hands it to the installed preview function. True means that this
// function was called; on false a message may already have been shown.
bool PreviewZeugnisID(db::Connection &c, int zid, const QString &titel, const QString &aufdruck)
{
    // A title that contains "<", such as the "<Alle>" of a selection, is replaced by the card's
    // number, as is an empty one: for card 12 it reads "Zeugnis 12".
    const QString title = titel.isEmpty() || titel.contains(QLatin1Char('<'))
                              ? QStringLiteral("Zeugnis ") + QString::number(zid)
                              : titel;
    QByteArray document;
    try {
        document =
            c.scalar(QStringLiteral(
                         "SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID AND Formulartyp = :DocTyp"),
                     {{QStringLiteral("ZID"), zid}, {QStringLiteral("DocTyp"), QStringLiteral("KVZ")}})
                .toByteArray();
    } catch (const db::Error &e) {
        // Has to come before the box below, which blames damaged database files and would mislead
        // the user when merely the server is out of reach.
        if (VerbindungVerlorenMelden(nullptr, e, QStringLiteral("Das Zeugnis wird nicht angezeigt.")))
            return false;
        ShowMessageDialog(
            nullptr, QStringLiteral("Datenfehler (ZPV 100) Zeugnis ZID ") + QString::number(zid),
            QStringLiteral(
                "Die Datenbankdateien sind beschädigt und konnten nicht richtig eingelesen werden.<br><br>"
                "Bitte führen Sie die im Programm eingebaute Datenbank-Reparaturfunktion "
                "<b>\"Datei>Datensicherung>Reparieren\"</b> aus<br>und versuchen Sie es anschließend erneut."
                "<br><br>Kontrollieren Sie, ob die einzelnen Zeugnisse im Zeugnisfenster richtig angezeigt "
                "werden."),
            QStringLiteral("I"));
        return false;
    }
    // Covers an unknown card, one of another type and one without a document, which the query does
    // not tell apart.
    if (document.isEmpty()) {
        ShowMessageDialog(nullptr, QStringLiteral("Zeugnisvorschau"),
                          QStringLiteral("Das ausgewählte Zeugnis kann nicht angezeigt werden."),
                          QStringLiteral("W"));
        return false;
    }
    if (!ZeugnisPreviewWindow())
        return false;
    ZeugnisPreviewWindow()(title, aufdruck, document, zid);
    return true;
}

// ------------------------------------------------------------ print marks, numbers

namespace {

const QString kMDruck = QStringLiteral("MDruck");
const QString kMLock = QStringLiteral("MLock");

// Sets a flag column (kMDruck or kMLock) of one row to the opposite of gesehen, the
// state the user's list showed: another machine may have changed it since, and
// inverting what is there now would undo that machine's change without a word.
TSperrErgebnis gegenteilSetzen(db::Connection &c, const QString &tableName, const QString &spalte, int id, bool gesehen)
{
    // The table name is checked here. spalte goes into the text as it is, so callers pass kMDruck
    // or kMLock.
    const QString tabelle = RecordTable(tableName);
    const bool server = c.engine() == db::Engine::PostgreSQL;
    db::Transaction tx(c);
    // Held, so that a change of the flag on another machine still open is waited for and read.
    const std::optional<QSqlRecord> jetzt =
        c.firstRow(QStringLiteral("SELECT %1 FROM %2 WHERE ID = :ID").arg(spalte, tabelle) +
                       (server ? QStringLiteral(" FOR UPDATE") : QString()),
                   {{QStringLiteral("ID"), id}});
    // Returning without a commit is enough here and below, as nothing has been written by then.
    if (!jetzt)
        return TSperrErgebnis::Fehlt;
    const bool ziel = !gesehen;
    // Example: the list showed the flag unset, so the target is true. If another machine has set
    // it meanwhile, nothing is written and SchonSo is returned; a plain inversion would have
    // cleared it.
    if (jetzt->value(0).toBool() == ziel)
        return TSperrErgebnis::SchonSo;
    c.exec(QStringLiteral("UPDATE %1 SET %2 = :Wert WHERE ID = :ID").arg(tabelle, spalte),
           {{QStringLiteral("Wert"), ziel}, {QStringLiteral("ID"), id}});
    tx.commit();
    return TSperrErgebnis::Gesetzt;
}

} // namespace

// The version for one card shows a failure and returns 0, while the list version it calls lets the
// error through.
int ZeugnisSetPrintMarkierung(db::Connection &c, int zid, bool mark)
{
    return guarded(QStringLiteral("Fehler beim Setzen der Druckmarkierung für Zeugnis ") + QString::number(zid), 0,
                   [&] { return ZeugnisseSetPrintMarkierung(c, {zid}, mark); });
}

// One transaction covers the whole list, so an error leaves no card marked halfway. The result
// counts the rows met; an ID without a card adds 0.
int ZeugnisseSetPrintMarkierung(db::Connection &c, const QList<int> &zids, bool mark)
{
    db::Transaction t(c);
    int n = 0;
    for (int zid : zids)
        n += c.exec(QStringLiteral("UPDATE Zeugnisse SET MDruck = :MDruck WHERE ID = :ZID"),
                    {{QStringLiteral("MDruck"), mark}, {QStringLiteral("ZID"), zid}});
    t.commit();
    return n;
}

// An empty optional stands for a database error that was already shown. The three states of
// TSperrErgebnis are ordinary outcomes that the caller still has to tell the user.
std::optional<TSperrErgebnis> ZeugnisTogglePrintmarkierung(db::Connection &c, int zid, bool gesehen)
{
    return guarded(QStringLiteral("Fehler: Druckmarkierung umschalten"), std::optional<TSperrErgebnis>(),
                   [&] { return std::optional(gegenteilSetzen(c, QStringLiteral("Zeugnisse"), kMDruck, zid, gesehen)); });
}

int ZeugnisseUpdateSNR(db::Connection &c)
{
    // Has no WHERE and therefore rewrites each card. An SNR of 1234 becomes the text 1234; for an
    // SNR of 0 or NULL, or a missing pupil, the CASE or the subselect gives NULL and clears the
    // number on the card.
    return c.exec(QStringLiteral(
        "UPDATE Zeugnisse SET SchuelerNr = (SELECT CASE WHEN s.SNR > 0 THEN CAST(s.SNR AS VARCHAR(20)) END "
        "FROM Schueler s WHERE s.ID = Zeugnisse.SchuelerID)"));
}

// ------------------------------------------------------------ marks and locks

int DSMarkAll(db::Connection &c, bool mark, const QString &tableName)
{
    // The mark in M is what the class word "<M>" selects in the functions above. Here it is set or
    // cleared for the whole table.
    return c.exec(QStringLiteral("UPDATE %1 SET M = :Mark").arg(RecordTable(tableName)),
                  {{QStringLiteral("Mark"), mark}});
}

int DSSetMark(db::Connection &c, const QString &tableName, int id, bool mark)
{
    return c.exec(QStringLiteral("UPDATE %1 SET M = :Mark WHERE ID = :ID").arg(RecordTable(tableName)),
                  {{QStringLiteral("Mark"), mark}, {QStringLiteral("ID"), id}});
}

// Database errors pass through to the caller, unlike in ZeugnisTogglePrintmarkierung.
// SperrErgebnisText puts the result into words.
TSperrErgebnis DSZLock(db::Connection &c, const QString &tableName, int id, bool gesehen)
{
    return gegenteilSetzen(c, tableName, kMLock, id, gesehen);
}

// sperren is what the user wanted. With SchonSo the other machine has done just that, so the same
// word describes what happened there. Gesetzt gives an empty text, as there is nothing to explain.
QString SperrErgebnisText(const QString &tableName, bool sperren, TSperrErgebnis e)
{
    if (e == TSperrErgebnis::Gesetzt)
        return QString();
    const QString wer = tableName == QLatin1String("Schueler") ? QStringLiteral("Der Sch\u00FCler")
                                                               : QStringLiteral("Das Zeugnis");
    const QString was = e == TSperrErgebnis::Fehlt ? QStringLiteral("gel\u00F6scht")
                        : sperren                 ? QStringLiteral("gesperrt")
                                                  : QStringLiteral("freigegeben");
    return wer + QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz ") + was + QLatin1Char('.');
}

// Locks or unlocks a class regardless of the school year. An empty class reaches the rows without
// one, whereas DSZLockKlasse takes an empty class to mean all of them.
int DSLockKlasse(db::Connection &c, const QString &tableName, const QString &klasse, bool lock)
{
    const QString table = RecordTable(tableName);
    db::Params p{{QStringLiteral("Lock"), lock}};
    if (klasse == kMarked)
        return c.exec(QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE M = 1").arg(table), p);
    // "<Alle>" leaves out the leavers. COALESCE keeps the pupils with a NULL class in, since NULL
    // <> '<AB>' is not true in SQL.
    if (klasse.toUpper() == QLatin1String("<ALLE>")) {
        p.insert(QStringLiteral("KlasseAB"), kLeavers);
        return c.exec(QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE COALESCE(Klasse, '') <> :KlasseAB").arg(table), p);
    }
    p.insert(QStringLiteral("Klasse"), klasse);
    return c.exec(QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE COALESCE(Klasse, '') = :Klasse").arg(table), p);
}

int DSZLockKlasse(db::Connection &c, const QString &tableName, const QString &schuljahr, int halbjahr,
                  const QString &klasse, bool lock)
{
    const QString table = RecordTable(tableName);
    db::Params p{{QStringLiteral("Lock"), lock},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("Halbjahr"), halbjahr}};
    // "<Alle>" in any case of letters is turned into the empty text, so both go the way without a
    // class filter below.
    const QString k = klasse.toUpper() == QLatin1String("<ALLE>") ? QString() : klasse;
    if (k == kMarked)
        return c.exec(
            QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr AND M = 1")
                .arg(table),
            p);
    if (k.isEmpty())
        return c.exec(QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr")
                          .arg(table),
                      p);
    p.insert(QStringLiteral("Klasse"), k);
    return c.exec(
        QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr AND Klasse = :Klasse")
            .arg(table),
        p);
}

// ------------------------------------------------------------ deletions

void ZeugnisDelSIDHalbjahr(db::Connection &c, int sid, int halbjahr, const QString &schuljahr)
{
    // Removes each card the pupil has for the half-year, also when there are several, while the ID
    // lookups above return only the first.
    c.exec(QStringLiteral(
               "DELETE FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr AND Halbjahr = :HJ"),
           {{QStringLiteral("SID"), sid},
            {QStringLiteral("Schuljahr"), schuljahr},
            {QStringLiteral("HJ"), halbjahr}});
}

// True means that the statement ran, also when there was no card to delete. With AlleSchueler the
// whole table is emptied, and the same goes for the two functions below.
bool ZeugnisseDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen aller Zeugnisse von Schüler ") + QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), sid);
                       return true;
                   });
}

bool FehlzeitenDelSchueler(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Fehlzeiten von Schüler ") + QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID"), sid);
                       return true;
                   });
}

bool GruppenzuordnungDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen von der Gruppenzuordnung von Schüler ") +
                       QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("PGruppen_MB"), QStringLiteral("PID"), sid);
                       return true;
                   });
}

// Deletes without looking at the pupil's lock; SchuelerLoeschenWennFrei respects it. The
// transaction makes the cascade all or nothing, so after a failure the pupil still has his cards
// and absences.
bool SchuelerDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"), false, [&] {
        db::Transaction tx(c);
        cascadeOfPupil(c, sid);
        tx.commit();
        return true;
    });
}

// Reads the pupil's lock and, on PostgreSQL, holds his row. The caller must be inside a
// transaction, or the hold ends with this very statement.
TSchuelerStand SchuelerHalten(db::Connection &c, int sid, TSchuelerHalt halt)
{
    const bool server = c.engine() == db::Engine::PostgreSQL;
    // FOR UPDATE shuts out any other change, as a deletion needs. FOR KEY SHARE merely keeps the
    // row from being deleted or given another ID and lets ordinary edits go on. SQLite has no such
    // clause.
    const QString sperre = !server                        ? QString()
                           : halt == TSchuelerHalt::Ganz ? QStringLiteral(" FOR UPDATE")
                                                         : QStringLiteral(" FOR KEY SHARE");
    const std::optional<QSqlRecord> stand =
        c.firstRow(QStringLiteral("SELECT MLock FROM Schueler WHERE ID = :SID") + sperre, {{QStringLiteral("SID"), sid}});
    if (!stand)
        return TSchuelerStand::Fehlt;
    return stand->value(0).toBool() ? TSchuelerStand::Gesperrt : TSchuelerStand::Frei;
}

QString SchuelerStandText(TSchuelerStand s)
{
    switch (s) {
    case TSchuelerStand::Fehlt:
        return QStringLiteral("Der Sch\u00FCler wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht.");
    case TSchuelerStand::Gesperrt:
        return QStringLiteral("Der Sch\u00FCler wurde inzwischen an einem anderen Arbeitsplatz gesperrt.");
    case TSchuelerStand::Frei:
        break;
    }
    return QString();
}

// Only a lock gives false. A pupil who was already gone counts as done, and without a condition
// none can end up under Geaendert.
bool SchuelerLoeschenWennFrei(db::Connection &c, int sid)
{
    return SchuelerLoeschenFreie(c, {sid}).Gesperrt.isEmpty();
}

namespace {

// Pupils and cards both carry the name and class of their pupil.
QStringList mitKlasse(db::Connection &c, const QString &tabelle, const QList<int> &ids)
{
    // Gives entries such as "Anna Meier (3b)". An ID without a row is left out, so the result can
    // be shorter than ids and must not be matched with it by index.
    QStringList namen;
    const QString sql = QStringLiteral("SELECT Vorname, Name, Klasse FROM ") + RecordTable(tabelle) +
                        QStringLiteral(" WHERE ID = :SID");
    for (int id : ids) {
        const std::optional<QSqlRecord> r = c.firstRow(sql, {{QStringLiteral("SID"), id}});
        if (r)
            namen << r->value(0).toString() + QLatin1Char(' ') + r->value(1).toString() + QStringLiteral(" (") +
                         r->value(2).toString() + QLatin1Char(')');
    }
    return namen;
}

} // namespace

QStringList SchuelerMitKlasse(db::Connection &c, const QList<int> &ids)
{
    return mitKlasse(c, QStringLiteral("Schueler"), ids);
}

QStringList ZeugnisseMitKlasse(db::Connection &c, const QList<int> &ids)
{
    return mitKlasse(c, QStringLiteral("Zeugnisse"), ids);
}

// Makes one line for each kind of leftover that occurred. An empty result means that nothing
// stayed behind, which GezaehltLoeschen uses to leave out its report.
QStringList SchuelerLoeschungGeblieben(const TSchuelerLoeschung &l)
{
    QStringList zeilen;
    const auto zeile = [&](const char *was, const QStringList &namen) {
        if (!namen.isEmpty())
            zeilen << QString::fromUtf8(was) + namen.join(QStringLiteral(", "));
    };
    zeile("Gesperrt, nicht gelöscht: ", l.Gesperrt);
    zeile("Am anderen Arbeitsplatz geändert, nicht gelöscht: ", l.Geaendert);
    zeile("Erst nach der Frage hinzugekommen, nicht gelöscht: ", l.Hinzugekommen);
    return zeilen;
}

namespace {

// Read with the row held: on the server a statement after the lock wait sees the
// other machine's committed change, so a pupil moved out of the list meanwhile shows.
bool erfuelltNoch(db::Connection &c, int sid, const TSQLCondition &bedingung)
{
    if (bedingung.sql.isEmpty())
        return true;
    db::Params p = bedingung.params;
    // The name must not occur among the condition's own parameters, or it would overwrite one of
    // them.
    p.insert(QStringLiteral("BedingungSID"), sid);
    // The brackets matter for a condition with OR: without them "ID = 5 AND a OR b" would also
    // count other pupils who meet b.
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID = :BedingungSID AND (") + bedingung.sql +
                        QLatin1Char(')'),
                    p)
               .toInt() > 0;
}

} // namespace

// Deletes the listed pupils in one transaction, but only those who are unlocked and still meet the
// condition they were listed by. Those left out are returned by name, sorted by reason. An error
// throws, and then none of the deletions is committed.
TSchuelerLoeschung SchuelerLoeschenFreie(db::Connection &c, const QList<int> &ids, const TSQLCondition &gelesenNach,
                                         const std::function<void(int, int)> &progress)
{
    TSchuelerLoeschung l;
    db::Transaction tx(c);
    int done = 0;
    for (int id : ids) {
        switch (SchuelerHalten(c, id)) {
        case TSchuelerStand::Frei:
            // Asked only after SchuelerHalten has locked the row: from then on the answer cannot
            // change before the deletion.
            if (erfuelltNoch(c, id, gelesenNach)) {
                cascadeOfPupil(c, id);
                ++l.Geloescht;
            } else {
                l.Geaendert << SchuelerMitKlasse(c, {id});
            }
            break;
        case TSchuelerStand::Gesperrt:
            l.Gesperrt << SchuelerMitKlasse(c, {id});
            break;
        // A pupil already deleted elsewhere is neither counted nor reported, because what the user
        // wanted has come about.
        case TSchuelerStand::Fehlt:
            break;
        }
        // Counts the pupils dealt with and not those deleted, so the display reaches its end even
        // if some stay.
        if (progress)
            progress(++done, int(ids.size()));
    }
    if (!gelesenNach.sql.isEmpty()) {
        // Those the list holds now that its question did not count: another machine put them in.
        QList<int> neu;
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + gelesenNach.sql +
                                 QStringLiteral(" ORDER BY ID"),
                             gelesenNach.params);
        // Pupils who were asked about but stayed because of a lock still meet the condition. They
        // are in ids and so are not listed a second time as newcomers.
        while (q.next())
            if (!ids.contains(q.value(0).toInt()))
                neu << q.value(0).toInt();
        l.Hinzugekommen = SchuelerMitKlasse(c, neu);
    }
    tx.commit();
    return l;
}

namespace {

// IDs bound one by one: a statement holds at most this many.
constexpr qsizetype kJeAnweisung = 500;

// For the IDs 4 and 9 it returns ":GefragtID0, :GefragtID1" and puts both values into p. The
// caller must not pass an empty list, which would leave IN () without content, nor use these names
// in its own condition.
QString gefragteIDs(const QList<int> &liste, db::Params &p)
{
    QStringList namen;
    namen.reserve(liste.size());
    for (qsizetype i = 0; i < liste.size(); ++i) {
        const QString name = QStringLiteral("GefragtID") + QString::number(i);
        namen << QLatin1Char(':') + name;
        p.insert(name, liste.at(i));
    }
    return namen.join(QStringLiteral(", "));
}

QList<int> idsVon(db::Connection &c, const QString &sql, const db::Params &p)
{
    db::Rows q = c.query(sql, p);
    QList<int> list;
    while (q.next())
        list << q.value(0).toInt();
    return list;
}

} // namespace

// Reads the IDs that a question to the user is about; the same table and condition then go to
// GefragteLoeschen. The table name is used unchecked in the text and must be a constant. An empty
// condition reads the whole table.
QList<int> GefragteLesen(db::Connection &c, const QString &tabelle, const TSQLCondition &bedingung)
{
    return idsVon(c,
                  QStringLiteral("SELECT ID FROM ") + tabelle +
                      (bedingung.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + bedingung.sql) +
                      QStringLiteral(" ORDER BY ID"),
                  bedingung.params);
}

// Deletes the rows asked about or, if setzen is given, updates them with that SET list; Geloescht
// then counts the updated rows. It opens no transaction, so a caller who wants all batches or none
// has to hold one.
TSchuelerLoeschung GefragteLoeschen(db::Connection &c, const QString &tabelle, const TSQLCondition &bedingung,
                                    const QList<int> &gefragt, const TGefragteBenennen &benennen,
                                    const std::function<void(int, int)> &progress, const QString &setzen,
                                    const db::Params &werte)
{
    TSchuelerLoeschung l;
    QList<int> anders;
    // With 1200 IDs the batches are 500, 500 and 200, and progress reports 500, 1000 and 1200.
    for (qsizetype ab = 0; ab < gefragt.size(); ab += kJeAnweisung) {
        const QList<int> stapel = gefragt.mid(ab, kJeAnweisung);
        db::Params nurIDs;
        // The IDs are collected in their own map because the SELECT for the leftovers below binds
        // them alone, without the condition's parameters.
        const QString nurGefragte = QStringLiteral(" WHERE ID IN (") + gefragteIDs(stapel, nurIDs) + QLatin1Char(')');
        db::Params p = bedingung.params;
        p.insert(nurIDs);
        int n = 0;
        // Each row only while it still meets the question's condition.
        const bool mitBedingung = !bedingung.sql.isEmpty();
        if (setzen.isEmpty()) {
            if (mitBedingung)
                n = c.exec(QStringLiteral("DELETE FROM ") + tabelle + nurGefragte + QStringLiteral(" AND (") + bedingung.sql +
                               QStringLiteral(")"),
                           p);
            else
                n = c.exec(QStringLiteral("DELETE FROM ") + tabelle + nurGefragte, p);
            // A shortfall has two causes: rows already gone and rows that no longer meet the
            // condition. Reading the same IDs again finds just the second kind, as the others no
            // longer exist. After an UPDATE the rows are still there, so this test belongs to
            // deletions only.
            if (n < stapel.size()) // those another machine moved out of the question
                anders << idsVon(c, QStringLiteral("SELECT ID FROM ") + tabelle + nurGefragte + QStringLiteral(" ORDER BY ID"),
                                 nurIDs);
        } else {
            p.insert(werte);
            if (mitBedingung)
                n = c.exec(QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + setzen + nurGefragte +
                               QStringLiteral(" AND (") + bedingung.sql + QStringLiteral(")"),
                           p);
            else
                n = c.exec(QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + setzen + nurGefragte, p);
        }
        l.Geloescht += n;
        if (progress)
            progress(int(ab + stapel.size()), int(gefragt.size()));
    }
    // Rows that meet the condition now but were not asked about have been added since. The set
    // keeps the lookup quick for long lists, and rows that an UPDATE left within the condition are
    // filtered out by it.
    const QSet<int> gefragtMenge(gefragt.cbegin(), gefragt.cend());
    QList<int> neu;
    for (int id : GefragteLesen(c, tabelle, bedingung))
        if (!gefragtMenge.contains(id))
            neu << id;
    l.Geaendert = benennen(c, anders);
    l.Hinzugekommen = benennen(c, neu);
    return l;
}

// Gives "1 Zeugnis" for 1 and the plural for other numbers, also for 0. The words are UTF-8
// literals, hence fromUtf8.
QString AnzahlText(int n, const char *einzahl, const char *mehrzahl)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? einzahl : mehrzahl);
}

QString GeloeschtWerden(int n, const char *einzahl, const char *mehrzahl)
{
    return (n == 1 ? QStringLiteral("Gelöscht wird ") : QStringLiteral("Gelöscht werden ")) + AnzahlText(n, einzahl, mehrzahl);
}

// Names at most 30 pupils and reads only those from the database. With 35 IDs the text ends in "
// und 5 weitere".
QString GefragteSchuelerNamen(db::Connection &c, const QList<int> &ids)
{
    constexpr int zeigen = 30;
    QString text = MsgText(SchuelerMitKlasse(c, ids.mid(0, zeigen)).join(QStringLiteral(", ")));
    if (ids.size() > zeigen)
        text += QStringLiteral(" und %1 weitere").arg(ids.size() - zeigen);
    return text;
}

// Names rows by their number alone, for tables whose rows have no useful name. The returned
// function keeps the two pointers and not copies, so they must outlive it, as string literals do.
// An empty list stays empty, so that no line is made for it.
TGefragteBenennen GefragteAlsAnzahl(const char *einzahl, const char *mehrzahl)
{
    return [einzahl, mehrzahl](db::Connection &, const QList<int> &liste) {
        return liste.isEmpty() ? QStringList()
                               : QStringList{AnzahlText(int(liste.size()), einzahl, mehrzahl) + QLatin1Char('.')};
    };
}

// Runs a counted deletion in fixed order: read the IDs, ask with their number, delete that same
// list, report leftovers. Returns the number deleted, which may be 0, or -1 if the user declined
// or the database failed.
int GezaehltLoeschen(QWidget *owner, const TGezaehltLoeschen &art, const std::function<QList<int>()> &lesen,
                     const std::function<bool(const QString &anzahl)> &fragen,
                     const std::function<TSchuelerLoeschung(const QList<int> &)> &loeschen)
{
    const QString nichts = QStringLiteral("Es wurde nichts gelöscht.");
    // Shared by the reading and the deleting part. A lost connection gets its own message, shown
    // once per user step; other errors appear under the caller's title.
    const auto fehler = [&](const db::Error &e) {
        if (!VerbindungVerlorenMelden(owner, e, nichts))
            ShowMessageDialog(owner, art.fehlerTitel, nichts + QStringLiteral("<br><br>") + MsgText(e.message()),
                              QStringLiteral("W"));
        return -1;
    };
    QList<int> gefragt;
    try {
        gefragt = lesen();
    } catch (const db::Error &e) {
        return fehler(e);
    }
    // The question is asked even when the list is empty and then names 0 rows.
    if (!fragen(GeloeschtWerden(int(gefragt.size()), art.einzahl, art.mehrzahl) + QLatin1Char('.')))
        return -1;
    TSchuelerLoeschung l;
    try {
        l = loeschen(gefragt);
    } catch (const db::Error &e) {
        return fehler(e);
    }
    const QStringList geblieben = SchuelerLoeschungGeblieben(l);
    // Without leftovers no box appears, and the returned number is all the caller has to go on.
    if (!geblieben.isEmpty()) {
        QString text = AnzahlText(l.Geloescht, art.einzahl, art.mehrzahl) +
                       (l.Geloescht == 1 ? QStringLiteral(" wurde gelöscht.") : QStringLiteral(" wurden gelöscht."));
        for (const QString &zeile : geblieben)
            text += QStringLiteral("<br><br>") + MsgText(zeile);
        ShowMessageDialog(owner, art.berichtTitel, text, QStringLiteral("I"));
    }
    return l.Geloescht;
}

TSQLCondition TageCondition(const QString &spalte, const QDate &von, const QDate &bis)
{
    // The end is the start of the day after bis, so a value with a time of day on the last day is
    // included. For bis 31 January the test is < 1 February, while <= 31 January would miss that
    // day at 10:00.
    return {spalte + QStringLiteral(" >= :ADatum AND ") + spalte + QStringLiteral(" < :EDatum"),
            {{QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis.addDays(1)}}};
}

// Asks and then deletes the unlocked pupils of a class. True means that the deletion ran and not
// that the class is empty; pupils who stayed are found in ergebnis, which may be null.
bool SchuelerDelKlasse(db::Connection &c, const QString &klasse, QWidget *owner, TSchuelerLoeschung *ergebnis,
                       const std::optional<QList<int>> &nurDiese)
{
    // The same condition picks the pupils now and is tested again for each one in
    // SchuelerLoeschenFreie, so a pupil moved to another class while the question is open is kept.
    const TSQLCondition inKlasse{QStringLiteral("Klasse = :Klasse"), {{QStringLiteral("Klasse"), klasse}}};
    QList<int> ids;
    // nurDiese narrows the question to pupils the caller has already shown. Others in the class
    // are not deleted, and SchuelerLoeschenFreie lists them as added later. An empty list inside
    // the optional allows none, whereas a missing optional sets no limit.
    const QSet<int> erlaubt = nurDiese ? QSet<int>(nurDiese->cbegin(), nurDiese->cend()) : QSet<int>();
    if (!guarded(QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"), false, [&] {
            db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + inKlasse.sql +
                                     QStringLiteral(" ORDER BY ID"),
                                 inKlasse.params);
            while (q.next())
                if (!nurDiese || erlaubt.contains(q.value(0).toInt()))
                    ids << q.value(0).toInt();
            return true;
        }))
        return false;
    const bool abgaenger = klasse == kLeavers;
    // Each pupil the question counts is named, as the promotion's list above names him.
    const QString content =
        (abgaenger ? QStringLiteral("Alle als Abgänger markierten Schüler (Klasse=AB) und alle zugehörigen "
                                    "Zeugnisse werden komplett "
                                    "aus der Datenbank gelöscht.")
                   : QStringLiteral("Alle Schüler der Klasse = ") + MsgText(klasse) +
                         QStringLiteral(" und alle zugehörigen Zeugnisse werden komplett aus der Datenbank gelöscht.")) +
        QStringLiteral("<BR><BR><b>Dieser Vorgang kann nicht rückgängig gemacht werden.</b><BR><BR>") +
        (abgaenger ? GeloeschtWerden(int(ids.size()), "Abgänger", "Abgänger")
                   : GeloeschtWerden(int(ids.size()), "Schüler", "Schüler")) +
        (ids.isEmpty() ? QString() : QStringLiteral(": ") + GefragteSchuelerNamen(c, ids)) + QLatin1Char('.');
    if (ShowQuestionDialog(owner,
                           abgaenger ? QStringLiteral("Alle Abgänger löschen?")
                                     : QStringLiteral("Alle Schüler der Klasse ") + klasse + QStringLiteral(" löschen?"),
                           content, abgaenger ? QStringLiteral("Abgänger löschen") : QStringLiteral("Schüler löschen"),
                           QStringLiteral("Abbrechen")) != 1)
        return false;
    return guarded(QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"), false, [&] {
        const TSchuelerLoeschung l = SchuelerLoeschenFreie(c, ids, inKlasse);
        // Filled only after the transaction has been committed; on an error the caller's object
        // keeps its former content.
        if (ergebnis)
            *ergebnis = l;
        return true;
    });
}

void FehlzeitenDelFID(db::Connection &c, int fid)
{
    c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE ID = :FID"), {{QStringLiteral("FID"), fid}});
}

void FehlzeitenDelSID(db::Connection &c, int sid)
{
    c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE SchuelerID = :SID"), {{QStringLiteral("SID"), sid}});
    // Reached only if the deletion did not throw, so the sound confirms a success.
    PlaySoundResource(QStringLiteral("signal"));
}

// BETWEEN includes both end values. If von lies after bis, no row matches and the result is 0.
int FehlzeitenDelZeitraum(db::Connection &c, const QDate &von, const QDate &bis)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Fehlzeiten"), 0, [&] {
        return c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE Datum BETWEEN :ADatum AND :EDatum"),
                      {{QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis}});
    });
}

// ------------------------------------------------------------ absences

QString FehlzeitenSummeSql()
{
    // The order of the six sums must match the fields array in FehlzeitenSumme, which fills its
    // targets by position.
    return QStringLiteral("SELECT SUM(FTG_E), SUM(FTG_UE), SUM(FST_E), SUM(FST_UE), SUM(VSP_E), SUM(VSP_UE) "
                          "FROM Fehlzeiten WHERE SchuelerID = :SID AND Datum BETWEEN :ADatum AND :EDatum");
}

TFehlzeiten FehlzeitenSumme(db::Connection &c, int sid, const QDate &von, const QDate &bis)
{
    TFehlzeiten f;
    db::Rows q = c.query(FehlzeitenSummeSql(),
                          {{QStringLiteral("SID"), sid}, {QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis}});
    if (q.next()) {
        int *fields[] = {&f.FTGE, &f.FTGUE, &f.FSTE, &f.FSTUE, &f.VSPE, &f.VSPUE};
        // Rounding comes after adding up: three entries of 0.5 make 1.5 and give 2, while rounding
        // each entry first would give 0.
        for (int i = 0; i < 6; ++i)
            *fields[i] = roundHalfEven(q.value(i).toDouble());
    }
    return f;
}

QString FehlzeitenKZToStr(const QString &kz)
{
    const QString k = kz.toUpper();
    if (k == QLatin1String("K"))
        return QStringLiteral("krank");
    if (k == QLatin1String("U"))
        return QStringLiteral("beurlaubt");
    if (k == QLatin1String("S"))
        return QStringLiteral("sonstiges");
    // An unknown code is shown as it was entered, in its own case of letters.
    return kz;
}

// ------------------------------------------------------------ pupil rows

void DBVorgabedatenSchueler(db::Params &row, const TSchuelerVorgaben &v)
{
    // The defaults overwrite what the row already holds under these names, so they belong before
    // the user's input. toUpper gives the GUID in capitals, with the braces that QUuid adds.
    row.insert(QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper());
    for (const char *flag : {"NV", "MIK", "MHBG"})
        row.insert(QLatin1String(flag), false);
    row.insert(QStringLiteral("Schulform"), v.Schulform);
    // The code of Germany in the state list.
    row.insert(QStringLiteral("Staat"), QStringLiteral("DE"));
    row.insert(QStringLiteral("Geschlecht"), QStringLiteral("M"));
    row.insert(QStringLiteral("Klasse"), v.Klasse);
    row.insert(QStringLiteral("Stufe"), v.Stufe);
    row.insert(QStringLiteral("PLZ"), v.PLZ);
    row.insert(QStringLiteral("Ort"), v.Ort);
}

// Puts a pupil's row into the form in which it is stored. The order of the steps matters, because
// the block for leavers at the end takes back what the NV step may have set.
void DBDatencheckSchueler(db::Params &row)
{
    const QVariant null;
    auto value = [&row](const char *name) { return row.value(QLatin1String(name)); };
    // Tested only if the column is in the row: a missing SNR must not be added as NULL and wipe
    // out the stored number.
    if (row.contains(QStringLiteral("SNR")) && value("SNR").toInt() <= 0)
        row.insert(QStringLiteral("SNR"), null);
    if (value("NV").toBool())
        row.insert(QStringLiteral("Versetzungsvermerk"), QStringLiteral("NV"));
    // These flags are always put into the row, so one that was missing is written as false.
    for (const char *flag : {"MIK", "MHBG", "MSprachlernklasse", "MFahrschueler"})
        row.insert(QLatin1String(flag), value(flag).toBool());
    // The text "--" is stored as NULL in these columns.
    for (const char *code : {"Religionsunterricht", "Muttersprache", "Staat", "Religion", "Abschluss",
                             "SchulempfehlungSJ", "Schulempfehlung", "SchulempfehlungTR", "SchulempfehlungEW",
                             "SchulempfehlungSW", "SchulempfehlungAM", "SchulempfehlungRM"})
        if (value(code).toString() == QLatin1String("--"))
            row.insert(QLatin1String(code), null);
    for (const char *dateColumn : {"Geburtsdatum", "Einschuldatum", "Zugangdatum", "Abgangdatum"}) {
        if (!row.contains(QLatin1String(dateColumn)))
            continue;
        const QDate d = value(dateColumn).toDate();
        // An invalid date and any up to and including 30 December 1899 count as no date and become
        // NULL; 31 December 1899 would be kept. A column that is not in the row is not added.
        if (!d.isValid() || d <= QDate(1899, 12, 30))
            row.insert(QLatin1String(dateColumn), null);
    }
    // A missing, zero or negative Stufe is worked out from the class, using the class text as
    // entered, before "AB" is rewritten below.
    if (value("Stufe").toInt() <= 0)
        row.insert(QStringLiteral("Stufe"), StufeFromKlasse(value("Klasse").toString()));
    // The short form "AB" is brought to the stored form first, so that the test after it covers
    // both spellings.
    if (value("Klasse").toString() == QLatin1String("AB"))
        row.insert(QStringLiteral("Klasse"), kLeavers);
    // Must stay behind the NV step above: a leaver with NV set would otherwise keep "NV" in
    // Versetzungsvermerk.
    if (value("Klasse").toString() == kLeavers) {
        row.insert(QStringLiteral("NV"), false);
        row.insert(QStringLiteral("Versetzungsvermerk"), QString());
    }
}

void SchuelerMailTrimmen(db::Params &row)
{
    // An e-mail field is text as the family gave it ("mutter@x.de; vater@y.de",
    // "Familie Meier <meier@x.de>"): it is kept, never dropped; what cannot be
    // handed to the mail program is refused there, when a mail is made.
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString column = it.key();
        const bool mail = column.compare(QLatin1String("EMail"), Qt::CaseInsensitive) == 0 ||
                          column.compare(QLatin1String("EB1EMail"), Qt::CaseInsensitive) == 0 ||
                          column.compare(QLatin1String("EB2EMail"), Qt::CaseInsensitive) == 0;
        // NULL is left alone, because converting it would store an empty text instead.
        if (mail && !it.value().isNull())
            it.value() = it.value().toString().trimmed();
    }
}

// ------------------------------------------------------------ default templates

QString GetZeugnisformularVorgabe(const QString &klasse)
{
    // An empty result means that no default exists: no class was given, the options are not
    // loaded, or neither key holds a path.
    if (klasse.isEmpty() || !gOptions)
        return {};
    // Two spellings of the key are read, ZFORMULAR first and ZFOMULAR if that is empty. The second
    // one must stay as it is spelled, or paths stored under it would no longer be found.
    const QString path = gOptions->ReadDBString(QStringLiteral("ZFORMULAR"), klasse, QString());
    return path.isEmpty() ? gOptions->ReadDBString(QStringLiteral("ZFOMULAR"), klasse, QString()) : path;
}

bool SetZeugnisformularVorgabe(const QString &klasse, const QString &path)
{
    // Only ZFORMULAR is written. As it is read first, a path saved here takes precedence over one
    // under the other spelling; an empty path lets the other one show through again.
    if (gOptions)
        gOptions->WriteDBString(QStringLiteral("ZFORMULAR"), klasse, path);
    return true;
}
