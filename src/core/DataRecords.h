#pragma once
// Record services of the school database: report-card selection and counts,
// report-card documents, print marks, user marks and locks, deletions with
// their cascades, absence sums, and the defaults and checks of pupil rows.
// Each takes the open database; values are always bound, table names come
// from a fixed list, and every change of several tables runs in one transaction.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

// Absence sums of one pupil over a date range.
struct TFehlzeiten {
    int FTGE = 0;  // days absent, excused
    int FTGUE = 0; // days absent, unexcused
    int FSTE = 0;  // lessons missed, excused
    int FSTUE = 0; // lessons missed, unexcused
    int VSPE = 0;  // late arrivals, excused
    int VSPUE = 0; // late arrivals, unexcused
};

// The value that means "every row" to the pupil deletions.
inline constexpr int AlleSchueler = -999;

// Tables whose marks and locks may be changed: "Schueler" and "Zeugnisse".
// Any other name throws db::Error.
QString RecordTable(const QString &tableName);

// --- report-card selection
struct TSQLCondition {
    QString sql; // "Schuljahr = :Schuljahr AND ..."
    db::Params params;
};
// The selection of the main window: school year and half-year, then "<M>" marked
// rows, "" rows without a class (NULL included), "<Alle>" every class, else that class.
TSQLCondition ZeugnisAuswahlCondition(const QString &schuljahr, int halbjahr, const QString &klasse);
// Index name and ORDER BY of the report-card selection for the user setting IndexSchueler.
struct TOrder {
    QString indexName;
    QString orderBy;
};
// Names sort by German rules when a dialect is given.
TOrder ZeugnisAuswahlOrder(const QString &indexSetting, const db::Dialect *dialect = nullptr);
int ListZeugnisseCount(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse);

int AnzahlZeugnisseSJHJKL(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse);
int AnzahlZeugnisseSJHJKlasse(db::Connection &c, const QString &schuljahr, int halbjahr,
                              const QString &klasse);
QStringList SetKlassenMitZeugnis(db::Connection &c, const QString &schuljahr, int halbjahr);
// Its statement (values :Schuljahr, :Halbjahr).
QString KlassenMitZeugnisSql();
QString GetZeugnisFormulartypSIDSJHJ(db::Connection &c, int sid, const QString &schuljahr, int halbjahr);
int GetZIDFromNameGebHalbjahr(db::Connection &c, const QString &name, const QString &vorname,
                              const QDate &gebdatum, const QString &schuljahr, int halbjahr);
int GetZIDFormSIDSchuljahrHalbjahr(db::Connection &c, int sid, const QString &schuljahr, int halbjahr);

// --- report-card document
QByteArray GetZeugnisKVZAsString(db::Connection &c, int zid);
// Rows changed; 0 without touching the table for a negative ID or empty data, 0 after an error (box shown).
int SetZeugnisKVZFromString(db::Connection &c, int zid, const QByteArray &data);

// A report card as its user knows it: the pupil and the half-year ("Albers, Anna,
// 1. Halbjahr 2024/2025"). Messages name a card so, never by its internal number.
QString ZeugnisBenennung(const QString &schueler, const QString &schuljahr, int halbjahr);
// The same read from the card's row, with the pupil's name from his own row; "Das
// Zeugnis" alone when the card is gone. Throws db::Error.
QString ZeugnisBenennung(db::Connection &c, int zid);
// Said of a card a window or job read that is gone when it writes or deletes it.
QString ZeugnisAnderswoGeloescht();

// Where the user backs the school up before a change that cannot be undone, in
// parentheses: the program's backup for a school on this machine; for a school on the
// database server, which the program does not back up, the server's own backup.
QString SicherungsWeg(const db::Connection &c);
// The sentence every backup offer says for a school on the database server.
QString ServerSicherungText();

// Why a guarded write left a card alone (Geschrieben when it did not).
enum class TKarteSchreiben { Geschrieben, Fehlt, ZeugnisGesperrt, SchuelerGesperrt, Geaendert, Ungueltig };

struct TKartenSchreibErgebnis {
    TKarteSchreiben status = TKarteSchreiben::Ungueltig;
    // German: "Zeugnis gesperrt", "Schüler gesperrt" or a sentence; empty when written.
    QString Grund;
    bool geschrieben() const { return status == TKarteSchreiben::Geschrieben; }
    bool gesperrt() const
    {
        return status == TKarteSchreiben::ZeugnisGesperrt || status == TKarteSchreiben::SchuelerGesperrt;
    }
};

// The one write of an existing card's document, for every road that changes a
// card it read. Several machines may work on one school: the row is locked while
// it is checked and written (on the server; SQLite's write transaction does the
// same), and the card's lock and its pupil's lock are read again. The row is
// written only while it is still a "KVZ" card, neither it nor its pupil is locked
// and its stored document is still gelesen, the one the change was made on;
// otherwise nothing is written and the result says why. kopfSpalten are header
// columns written along (names from ZeugnisKopfSpalten(), anything else throws).
// A writer that passes SchuelerID writes only while the card still belongs to
// that pupil. ersetzen: the card is replaced or given to another pupil (a new
// card over the old one, whatever its kind was; a card assigned anew); the pupil
// in SchuelerID is then held too, and must still be there and not locked.
// schuelerGelesen: the pupil the card belonged to when it was read; a card given
// to another pupil since then is left alone (a card assigned anew passes 0).
// Runs in the caller's transaction when one is open (as a savepoint); db::Error passes through.
TKartenSchreibErgebnis ZeugnisSchreiben(db::Connection &c, int zid, const QByteArray &gelesen,
                                        const QByteArray &daten, const db::Params &kopfSpalten = {},
                                        bool ersetzen = false, int schuelerGelesen = 0);
// Called with the card's ID as each ZeugnisSchreiben begins, before anything is
// held: lets a test act as a second machine between a writer's read and its write.
std::function<void(int zid)> &ZeugnisVorDemSchreiben();
// The one deletion of a card that a window or job read: the same checks as
// ZeugnisSchreiben (any kind of card; gelesen its stored document as read), then
// the row is deleted; otherwise nothing is deleted and the result says why
// (Geschrieben when it was deleted). schuelerGelesen as for ZeugnisSchreiben. Runs
// in the caller's transaction when one is open (as a savepoint); db::Error passes through.
TKartenSchreibErgebnis ZeugnisLoeschenWennUnveraendert(db::Connection &c, int zid, const QByteArray &gelesen,
                                                      int schuelerGelesen = 0);
// The header columns a card's writer may change along with its document.
const QStringList &ZeugnisKopfSpalten();

// --- a loaded record written back (pupil, guardian, group, subject, text module)

enum class TSatzSchreiben { Geschrieben, Unveraendert, Fehlt, Gesperrt, Geaendert };

struct TSatzErgebnis {
    TSatzSchreiben status = TSatzSchreiben::Fehlt;
    // Geaendert: the columns another machine changed since the record was read.
    QStringList Spalten;
    // German sentence for the user; empty when written or nothing was to write.
    QString Grund;
    bool geschrieben() const
    {
        return status == TSatzSchreiben::Geschrieben || status == TSatzSchreiben::Unveraendert;
    }
};

// The entries of jetzt whose value differs from vorher; both built the same way
// from a window's fields (the one at load, the other at save).
db::Params GeaenderteWerte(const db::Params &vorher, const db::Params &jetzt);

// The one write of a record that a window or job read and changed. Only the
// columns in aenderungen are written; gelesen holds their values as read. The
// row is held while it is checked: it is written only while it exists, its lock
// (where the table has one) is not set, and none of those columns was changed
// by another machine since it was read (a change to the same value counts as
// none). The lock is read again in the writing statement itself. Otherwise
// nothing is written and the result says why. dazu: bookkeeping columns (the
// date of the last change) written along with a change, never compared. Tables:
// Schueler, Faecher, PGruppen, Textbausteine, Einstellungen, Dokumente, Formulare;
// column names come from the caller's fixed lists.
// Runs in the caller's transaction when one is open (as a savepoint); db::Error passes through.
TSatzErgebnis SatzSchreiben(db::Connection &c, const QString &tabelle, int id, const db::Params &gelesen,
                            const db::Params &aenderungen, const db::Params &dazu = {});
// --- the rows of a grid window, saved all at once (subjects, selection lists)

// A row stored when the window read it: its values in the form the window builds
// them from its cells (werte) and as read (roh, for the same columns).
struct TZeileGeladen {
    QString name; // what the user knows the row by (its code)
    db::Params werte;
    db::Params roh;
};
// A row of the grid as it stands: its stored ID (0 for a new row), its name, its values.
struct TGridZeile {
    int id = 0;
    QString name;
    db::Params werte;
};
enum class TZeileFolge {
    Unveraendert,
    Geschrieben,
    Neu,
    Geaendert,         // refused: another machine changed what was changed here
    AnderswoGeloescht, // unchanged here, deleted on another machine: leaves the grid
    WiederAnlegen,     // changed here, deleted on another machine: stored anew at the next save
    Uebersprungen      // a new row the database refused
};
struct TGridSpeicherung {
    QList<TZeileFolge> folge; // per row given
    QList<int> ids;           // per row: its stored ID afterwards (0 when it has none)
    QStringList gespeichert, geloescht, anderswoGeloescht, wiederAnlegen, geaendert, uebersprungen;
    // Everything changed here is stored, but for new rows the database refused (they are dropped).
    bool vollstaendig() const { return geaendert.isEmpty() && wiederAnlegen.isEmpty(); }
};
// Saves the rows of a grid window in the caller's transaction. Another machine may
// have changed or deleted rows, or added some, since the window read them: a
// stored row is written through SatzSchreiben (only what changed here, over the
// values as read); a row deleted elsewhere leaves the grid when it was not changed
// here (ordnung: columns that only say where a row stands do not count), and is
// offered for storing anew when it was; the rows removed here are deleted, and
// nothing else. einfuegen stores the new row zeilen[i] and returns its ID, 0 when
// the database refused it. Tables as SatzSchreiben. Throws db::Error.
TGridSpeicherung GridZeilenSpeichern(db::Connection &c, const QString &tabelle, const QList<TGridZeile> &zeilen,
                                     const QMap<int, TZeileGeladen> &geladen, const QStringList &ordnung,
                                     const std::function<int(int i)> &einfuegen);
// After the save's transaction is kept: geladen follows it. Rows without a stored ID
// are forgotten; a written or new row is compared with what it holds now; a refused
// one with nothing, so that saving again writes it whole over what the other
// machine saved (said in the box). Throws db::Error.
void GridGeladenNeu(db::Connection &c, const QString &tabelle, const QList<TGridZeile> &zeilen,
                    const TGridSpeicherung &s, QMap<int, TZeileGeladen> &geladen);
// The box after such a save when there is more to say than that it was stored:
// what was stored and deleted, what another machine deleted, what was not written
// and why. Nothing is shown when every change was stored and nothing else happened.
void GridSpeicherungMelden(QWidget *owner, const TGridSpeicherung &s);

// --- a lost server connection
// True for an error that means the server connection broke or cannot be reached.
bool VerbindungVerloren(const db::Error &e);
// Says that the connection to the database server broke, then folge (German
// HTML, e.g. "Das Zeugnis wurde nicht gespeichert; Ihre Eingaben bleiben
// erhalten."), and offers to connect again with the stored login. True once
// connected again: the caller then tries once more, with its usual checks.
// False when declined, on a local database, or when the server still cannot be
// reached (said).
bool VerbindungWiederherstellen(QWidget *owner, db::Connection &c, const QString &folge);
// A read a window needed failed because the connection to the server is gone (the
// offer to connect again was declined): says so with folge (German HTML, what did
// not happen), never as damaged database files with advice to repair them; true
// then. False for any other failure, which the caller reports as before. Said once
// for a user's step (and again after the offer to connect was made anew), so a
// window whose several lists meet the loss says it once; true all the same.
bool VerbindungVerlorenMelden(QWidget *owner, const std::exception &e, const QString &folge);
// The one answer to a school's server connection found broken when a window or
// job loads or saves: said in the window in front, with the offer to connect
// again; true once connected, and the connection then runs the statement again
// (db::Connection::setLostHandler). Every window passes here, none asks itself.
// Declined once, it is not asked again until the user's next key or click
// (VerbindungVerlorenNeuFragen), so a run that meets the loss on every record
// asks once.
std::function<bool(db::Connection &)> VerbindungVerlorenFrage();
void VerbindungVerlorenNeuFragen();
// Failures after which a run over many records cannot go on: the server is gone,
// the disk is full, the engine ended the change. A run stops at the first and
// says what it did; the others count per record.
bool LaufAbbrechen(const db::Error &e);

// What a window says about a write that was refused: the conflict text of the
// database layer with the columns it concerns, or the reason; the caller reloads.
void SatzKonfliktMelden(QWidget *owner, const TSatzErgebnis &e);

// The preview window of stored report cards (its own part provides it):
// title, overprint kind, document, and the card's ID (its scale prints it). Unset:
// no preview can be shown.
using TZeugnisPreviewWindow =
    std::function<void(const QString &titel, const QString &aufdruck, const QByteArray &document, int zid)>;
TZeugnisPreviewWindow &ZeugnisPreviewWindow();
// Shows the stored report card; a title that is empty or holds "<" becomes
// "Zeugnis " + ID. False when nothing could be shown (the reason is said).
bool PreviewZeugnisID(db::Connection &c, int zid, const QString &titel, const QString &aufdruck);

// --- print marks and pupil numbers
// A flag set to the opposite of what the list showed: SchonSo, the other machine had set
// what the user asked for already; Fehlt, the row was deleted meanwhile.
enum class TSperrErgebnis { Gesetzt, SchonSo, Fehlt };
int ZeugnisSetPrintMarkierung(db::Connection &c, int zid, bool mark);
// Sets the print mark to the opposite of gesehen, what the user's list showed (as
// DSZLock the lock); nothing after an error (said).
std::optional<TSperrErgebnis> ZeugnisTogglePrintmarkierung(db::Connection &c, int zid, bool gesehen);
// The marks of several cards in one transaction: all or none; the number of
// cards changed. Throws db::Error.
int ZeugnisseSetPrintMarkierung(db::Connection &c, const QList<int> &zids, bool mark);
// Copies every pupil's number into its report cards (cleared where the pupil has none).
int ZeugnisseUpdateSNR(db::Connection &c);

// --- marks and locks
int DSMarkAll(db::Connection &c, bool mark, const QString &tableName);
int DSSetMark(db::Connection &c, const QString &tableName, int id, bool mark);
// Sets the lock of one row to the opposite of gesehen, the state the user's list
// showed: another machine may have changed it since, and inverting what is there
// now would undo that machine's change without a word. SchonSo: the other machine
// had set what the user asked for already; Fehlt: the row was deleted meanwhile.
TSperrErgebnis DSZLock(db::Connection &c, const QString &tableName, int id, bool gesehen);
// The German sentence for SchonSo and Fehlt of a pupil ("Schueler") or a report
// card, sperren being what the user asked for; empty for Gesetzt.
QString SperrErgebnisText(const QString &tableName, bool sperren, TSperrErgebnis e);
int DSLockKlasse(db::Connection &c, const QString &tableName, const QString &klasse, bool lock);
int DSZLockKlasse(db::Connection &c, const QString &tableName, const QString &schuljahr, int halbjahr,
                  const QString &klasse, bool lock);

// --- deletions (true on success; a failure shows its box and changes nothing)
void ZeugnisDelSIDHalbjahr(db::Connection &c, int sid, int halbjahr, const QString &schuljahr); // throws
bool ZeugnisseDelSID(db::Connection &c, int sid);
bool FehlzeitenDelSchueler(db::Connection &c, int sid);
bool GruppenzuordnungDelSID(db::Connection &c, int sid);
// The pupil with its absences, report cards, documents and group memberships,
// all in one transaction. AlleSchueler empties all of them.
bool SchuelerDelSID(db::Connection &c, int sid);
// Whether a pupil may get new rows of his own (absences, grade-collection
// entries): his row is held for the caller's transaction (on the server; SQLite's
// write transaction does the same) and his lock read again, since another machine
// may have deleted or locked him after the window read him.
enum class TSchuelerStand { Frei, Fehlt, Gesperrt };
// Ganz holds him against every change of another machine (a short change that
// reads his lock again before it writes); Bleibt only against his deletion, so
// that a long read or a window writing rows under him lets other machines go on
// changing and locking him meanwhile.
enum class TSchuelerHalt { Ganz, Bleibt };
TSchuelerStand SchuelerHalten(db::Connection &c, int sid, TSchuelerHalt halt = TSchuelerHalt::Ganz);
// German sentence for Fehlt and Gesperrt; empty for Frei.
QString SchuelerStandText(TSchuelerStand s);
// The one pupil a user chose to delete, with the same cascade in one transaction,
// only while he is not locked: his lock is read again with the row held, since
// another machine may have set it after the window read it. False, with nothing
// deleted, for a locked pupil. Throws db::Error.
bool SchuelerLoeschenWennFrei(db::Connection &c, int sid);
// What a deletion of listed pupils did: the number deleted and, as
// "Vorname Name (Klasse)", the pupils it left. The deletion window's other
// deletions of what a question counted say the same of their rows.
struct TSchuelerLoeschung {
    int Geloescht = 0;
    QStringList Gesperrt;      // locked
    QStringList Geaendert;     // moved out of the list on another machine after it was read
    QStringList Hinzugekommen; // in the list now, but not when it was read: not asked for
};
// One line per kind of pupil left ("Gesperrt, nicht gelöscht: ..."), names as plain text.
QStringList SchuelerLoeschungGeblieben(const TSchuelerLoeschung &l);
// "Vorname Name (Klasse)" of each pupil, in the order given; one deleted meanwhile is left out.
QStringList SchuelerMitKlasse(db::Connection &c, const QList<int> &ids);
// The same of cards, by their pupil's name and class on the card.
QStringList ZeugnisseMitKlasse(db::Connection &c, const QList<int> &ids);
// The pupils of a list that are not locked, each with the same cascade, in the
// caller's transaction. Each pupil's row is held and his lock and the condition the
// list was read by (gelesenNach, on Schueler; empty for chosen pupils) read again,
// since another machine may have locked him or moved him out of the list after it
// was read: he is deleted only while both still hold. A pupil deleted meanwhile is
// passed over; one that meets the condition now but was not read is left and named.
// Throws db::Error.
TSchuelerLoeschung SchuelerLoeschenFreie(db::Connection &c, const QList<int> &ids, const TSQLCondition &gelesenNach = {},
                                         const std::function<void(int done, int total)> &progress = {});
// Every pupil of the class (unchanged, "<AB>" = the leavers), read before its question,
// which counts them; on confirmation those that are not locked and still in the class,
// with everything that belongs to them. nurDiese, when given, limits the class to the
// pupils an earlier question already counted; the others in it stay and are named.
// False when not confirmed or failed (said).
bool SchuelerDelKlasse(db::Connection &c, const QString &klasse, QWidget *owner = nullptr,
                       TSchuelerLoeschung *ergebnis = nullptr,
                       const std::optional<QList<int>> &nurDiese = std::nullopt);
void FehlzeitenDelFID(db::Connection &c, int fid); // throws
void FehlzeitenDelSID(db::Connection &c, int sid); // throws
int FehlzeitenDelZeitraum(db::Connection &c, const QDate &von, const QDate &bis);

// --- absences
TFehlzeiten FehlzeitenSumme(db::Connection &c, int sid, const QDate &von, const QDate &bis);
// Its statement (values :SID, :ADatum, :EDatum).
QString FehlzeitenSummeSql();
QString FehlzeitenKZToStr(const QString &kz);

// --- pupil rows (column name -> value)
struct TSchuelerVorgaben {
    QString Schulform; // the school's first school form
    QString Klasse;
    int Stufe = 0;
    QString PLZ;
    QString Ort;
};
void DBVorgabedatenSchueler(db::Params &row, const TSchuelerVorgaben &vorgaben);
void DBDatencheckSchueler(db::Params &row);
// The e-mail columns of a pupil row (the pupil's and the two guardians'): text
// as the family gave it, trimmed and kept whatever it holds; the mail hand-off
// refuses what it cannot send, so no record is held back or dropped for them.
void SchuelerMailTrimmen(db::Params &row);

// --- default report-card template of a class (settings store, category ZFORMULAR)
// The template path stored for the class; an older spelling of the category is read too.
QString GetZeugnisformularVorgabe(const QString &klasse);
bool SetZeugnisformularVorgabe(const QString &klasse, const QString &path);
