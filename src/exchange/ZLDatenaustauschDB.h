#pragma once
// The data-exchange file on disk: an SQLite database, encrypted with the
// password the user typed (plain when there is none), with a fixed set of
// tables. This unit knows the tables, creates and opens the files, turns
// values into the stored form and finds the pupil a row belongs to.
//
// Stored form in every exchange file: dates as ISO text "yyyy-MM-dd", times
// "HH:mm:ss", timestamps ISO, flags 0/1, and "no date" as NULL. A date on or
// before 31.12.1899 counts as missing when a file is read, so files that
// carry the old zero date (30.12.1899) are read alike.

#include "platform/db/Connection.h"
#include "platform/os/Fwd.h"
#include "records/ZLSchuelerZuordnung.h"

#include <functional>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One column of an exchange table: its name and its declared type word.
struct TAustauschSpalte {
    QString Name;
    QString Typ;
};

// One exchange table: name, whether its ID is AUTOINCREMENT, and the columns
// after ID in their fixed order.
struct TAustauschTabelle {
    QString Name;
    bool AutoIncrement = true;
    QList<TAustauschSpalte> Spalten;
    // Columns whose order the reader walks the rows in ("SID, SNAME, ..."):
    // an index on them spares it sorting a whole school's rows in memory.
    QString Reihenfolge;

    // "CREATE TABLE IF NOT EXISTS ..." with the declared type words.
    QString CreateSQL() const;
    // "CREATE INDEX IF NOT EXISTS ..." on Reihenfolge; empty without one.
    QString IndexSQL() const;
    const TAustauschSpalte *Spalte(const QString &name) const; // without regard to case
};

// The nine tables of the exchange file, by name ("Einstellungen", "Schueler",
// "Notensammlung", "Zeugnisse", "Dokumente", "Fehlzeiten", "TB", "Formulare",
// "Faecher"); nullptr for any other name.
const TAustauschTabelle *AustauschTabelle(const QString &name);
QStringList AustauschTabellen();

// A value turned into what a column of this type word stores: missing dates
// become NULL, flags false/true, empty numbers 0, texts and bytes as they are.
QVariant AustauschWert(const QVariant &value, const QString &typ);

// Appends one row; columns not given, and values given as QVariant(), stay
// NULL; other values are converted to the column's type. Column names must be the table's own (or "ID").
// Throws db::Error.
qint64 AustauschZeileEinfuegen(db::Connection &datei, const TAustauschTabelle &tabelle,
                               const db::Params &werte);

// Begins the one change of the school in which a read looks up its file's
// pupils and makes the missing ones. Such reads run one at a time on all
// machines, so that the second finds the pupils the first made instead of
// making them again: while another holds it, this waits in short steps and
// asks weiter() after each; false, with nothing begun, once weiter() says
// stop. Throws db::Error.
bool SchuelerEinlesenBeginnen(db::Connection &schule, const std::function<bool()> &weiter);

// weiter() for a run without a progress window, which cannot be stopped by hand:
// it gives up once WartenOhneFensterMs() (30 s) have passed since its first call.
std::function<bool()> WartenOhneFenster();
qint64 &WartenOhneFensterMs();

// Runs that write pupil by pupil in short transactions look up their pupils
// once; another machine may have made one of them since. Before a pupil that
// lookup did not find is made, this takes the same turn for the pupil's
// transaction, adds the pupils committed meanwhile to zuordnung and returns
// suchen() asked again. Still missing: zug holds the transaction begun, the
// insert joins it and its commit ends the turn. Found or refused now: the
// turn is given back at once and zug stays empty. nullopt, with nothing
// begun, once weiter() says stop while another holds the turn.
// Throws db::Error.
std::optional<TSchuelerTreffer> NeuenSchuelerPruefen(db::Connection &schule, TSchuelerZuordnung &zuordnung,
                                                     const std::function<TSchuelerTreffer()> &suchen,
                                                     const std::function<bool()> &weiter,
                                                     std::optional<db::Transaction> &zug);

// Writes a row of the school database: an INSERT when id < 0 (returns the new ID),
// else an UPDATE of the named columns (returns id). A row that already holds every
// value is left untouched. The names must come from the program's fixed lists.
// Throws db::Error.
qint64 SchulZeileSchreiben(db::Connection &schule, const QString &tabelle, const db::Params &werte, qint64 id);

// Writes werte over the school's row id that the caller's change holds and has
// compared with them already (on the server read FOR UPDATE; SQLite's write
// transaction holds every row): an UPDATE of those columns without a guard of its
// own. Names from the program's fixed lists. Throws db::Error.
void SchulZeileGehaltenSchreiben(db::Connection &schule, const QString &tabelle, const db::Params &werte, qint64 id);

// The condition that a row's columns hold werte (NULL-safe, as the engine compares
// them), its values bound in p as ":G_" + the column's name; so a reader tells in
// its lookup a row that a write would leave as it is. Names from the program's
// fixed lists.
QString SchulZeileHaelt(db::Connection &schule, const db::Params &werte, db::Params &p);

// Writes werte over the school's row id only while its columns in gelesen still
// hold the values read there: what another machine saved or deleted since is not
// written over or brought back. Tables without a lock column; names from the
// program's fixed lists. Throws db::Error.
enum class TZeileErsetzt { Ersetzt, Geaendert, Geloescht };
TZeileErsetzt SchulZeileErsetzen(db::Connection &schule, const QString &tabelle, qint64 id, const db::Params &gelesen,
                                 const db::Params &werte);

// Values of the named columns of a row, under the same names; a column the row
// lacks is left out.
db::Params SpaltenNachNamen(const QSqlRecord &zeile, const QStringList &spalten);

// A new exchange file. It is written in a private folder beside the target and
// takes the target's name only in Fertigstellen(), so a failed or cancelled write
// never leaves a half-written file nor touches an older one.
class TAustauschDateiNeu {
public:
    // Creates the file, encrypted with the password (plain when empty). Throws db::Error.
    TAustauschDateiNeu(const QString &ziel, const QString &kennwort);
    ~TAustauschDateiNeu();
    TAustauschDateiNeu(const TAustauschDateiNeu &) = delete;
    TAustauschDateiNeu &operator=(const TAustauschDateiNeu &) = delete;

    db::Connection &DB() { return *FDB; }
    // Closes the file and puts it in place of the target (an older file of the
    // user's is replaced; a link or another account's file there stays); false
    // (reason in *fehler) when it could not be put there.
    bool Fertigstellen(QString *fehler = nullptr);

private:
    std::unique_ptr<os::PartialFile> FTeil;
    std::unique_ptr<db::Connection> FDB;
};

// Opens an existing exchange file read-only; an empty password opens a plain
// file. Throws db::Error when the password does not fit, the file is no
// database, or it holds anything but tables of the exchange format.
std::unique_ptr<db::Connection> AustauschDateiOeffnen(const QString &datei, const QString &kennwort);

// The name of an exchange file's rows of category "DATEI" that carry the GUIDs
// other databases knew a pupil by, followed by a blank and his ID in the file
// (a name stands once in a file): VI that ID, VTXT the GUIDs.
QString AustauschGelernteGuidsName();

// The identity of a school database: a GUID kept in its settings (category
// "DATEI", which never travels in a file), shared by its copies (a stick, a
// restored backup), whose pupils keep their IDs. An exchange file carries it
// beside the database's name, so that a file this database wrote finds its
// pupils by ID when it comes back. anlegen: give the database one when it has
// none; otherwise empty then. Throws db::Error.
QString DatenbankKennung(db::Connection &schule, bool anlegen);
// Called when DatenbankKennung found none and before it gives one (tests put another machine there).
std::function<void()> &DatenbankKennungNachDemLesen();
// The identity an exchange file names as its writer's; empty when it names none
// (files of older versions).
QString AustauschDateiKennung(db::Connection &datei);

// The school year a file was written in, by its first year (2024 for
// "2024/2025"): the year its file info names, else the school data it carries;
// 0 when it says none (a pupil file, files of other programs). Throws db::Error.
int AustauschDateiSchuljahr(db::Connection &datei);

// A file of another school year names that year's class and leaving: a pupil
// found here keeps his own, promoted or gone meanwhile. Takes the columns of
// class and leaving out of werte and says those that differ from hier (the
// pupil's row as read, holding those columns): "Datei aus dem Schuljahr
// 2023/2024, nicht übernommen: Klasse 4a (hier <AB>)"; empty when none differs.
QString JahresdatenLassen(db::Params &werte, const db::Params &hier, int dateiJahr);
// A leaver here stays one: no file puts him back into a class. Where hier (the
// pupil's row as read) is a leaver's, takes the same columns out of werte and
// says those that differ: "Abgänger hier, nicht übernommen: Klasse 3a (hier
// <AB>)"; empty otherwise.
QString AbgaengerKlasseLassen(db::Params &werte, const QSqlRecord &hier);

// The GUIDs the writer had learned for a pupil, from a file's text, as many as
// GelernteGuidsAus keeps: those a pupil here is known by first, so that a long
// list does not push this school's own name for him out. *uebrig: how many
// the text named beyond them.
QStringList GelernteGuidsHierZuerst(const QString &text, const TSchuelerZuordnung &hier, int *uebrig);

// The files the own-templates part carries and writes: templates, texts, list
// templates and their pictures, by extension; any other file stays where it is.
bool IstAustauschVorlage(const QString &dateiname);
