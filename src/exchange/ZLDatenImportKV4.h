#pragma once
// Class files of version 4: one text file per class and school form, one value
// per line (Windows-1252; a file saved again as UTF-8 is read too). A header
// names the format, class, school year, half-year and issue date; then one
// record per pupil: the personal lines, then one block of lines per half-year
// the file keeps. The import makes or updates the pupils and fills, per pupil,
// one of eight built-in version-4 templates with the values of the chosen
// half-year's block.

#include "records/Formulardaten.h"

#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLImportZaehler.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/Fwd.h"

// One format tag of line 0: what it sets.
struct TKV4Format {
    QString Tag;
    QString Dateityp;  // the open dialog's file type; empty: not offered
    QString Schulform;
    int anzHJ = 0;     // half-year blocks per pupil
    int zKL = 0;       // last header line
    int zSD = 0;       // lines of a pupil's personal block
    int zHJ = 0;       // lines per half-year block
    QString Formular;  // built-in template; empty: the pupils only
};
const QList<TKV4Format> &KV4Formate();
// nullptr for a tag outside the table.
const TKV4Format *KV4FormatVonTag(const QString &tag);
// The file types of the open dialog, ";;" between them, the first one first.
QString KV4DateiFilter();

// How a report-card field takes its lines, counted from the half-year block.
enum class TKV4Art {
    Zeile, // one line, its text unchanged
    Lauf,  // lines Von to Bis joined into one text
    Zahl   // one line: its text when it reads as a non-zero whole number, else "0"
};
struct TKV4Feld {
    QString Name;
    TKV4Art Art;
    int Von;
    int Bis;
};
// The line map of a template; empty for a name outside the eight.
const QList<TKV4Feld> &KV4Zeilenplan(const QString &formular);

// "05/06" and "2005 / 06" become "2005/2006"; a nine-character year stays.
QString KV4Schuljahr(const QString &zeile);

// A read file: its lines and what the header says.
class TKV4Datei {
public:
    QStringList slImportDaten;
    QString aKlasse;
    int aStufe = 0;
    QString aSchuljahr;
    int aHalbjahr = 0; // 0 when line 3 is no number
    QString aAusstellungsdatumStr;
    QString aSchulform; // empty for an unknown tag
    QString aFormular;
    int zKL = 0, zSD = 0, zHJ = 0, anzHJ = 0;

    // Reads the lines and the header; what the header holds is read as far as
    // it goes. False when the file cannot be read at all (the format is then
    // unknown); fehler then says why (a file past the bound is not read at all).
    bool Laden(const QString &datei, QString *fehler = nullptr);
    // The header from slImportDaten.
    void KopfLesen();
    // The report card's half-year: 1 for half-year numbers 1 and 3, else 2.
    int HalbjahrCode() const { return aHalbjahr == 1 || aHalbjahr == 3 ? 1 : 2; }

    // nullopt for a line past the end.
    std::optional<QString> Zeile(int i) const;
    // Lines i to i + n - 1, each trimmed, one blank between non-empty parts, CR,
    // LF, TAB and "¶" removed; empty when one of them lies past the end.
    QString Lauf(int i, int n) const;
};

// A pupil record of the file with the form data of its report card.
struct TKV4Schueler {
    int Zeile = 0; // the record's first line
    QString Name, Vorname, Geburtsort, Geschlecht;
    bool GeschlechtAngegeben = false; // the gender line was not empty
    QDate Geburtsdatum; // invalid when the file has none
    TFormularDaten Daten; // the line map's fields; empty without a template
};

// Every pupil record of the file, checked whole before anything is written:
// nullopt with the reason when the format is unknown, the half-year lies beyond
// the file's blocks or a line to be read lies past the end.
std::optional<QList<TKV4Schueler>> KV4SchuelerLesen(const TKV4Datei &datei, QString *fehler = nullptr);

// Writes the pupils and report cards of a file into the school database.
// A pupil with its report card is one transaction. Pupils are found the way
// every file from outside finds them (TSchuelerZuordnung): a certain match is
// updated, a name nobody has (or a namesake of another birth date) becomes a
// new pupil, and a record that fits several pupils, or one without the date
// that the file gives, is refused and named. Empty lines never erase what a
// pupil has; an existing pupil's class, level and school form change only
// when the file is of the current school year, else the messages name what
// was left. A locked pupil is not touched
// at all, a locked report card is never replaced. Another machine may work on
// the school meanwhile: a pupil and a card are written over what was read of
// them, so what it saved, locked or deleted since then holds and is named.
// A lost server connection stops the run at that pupil.
class TKV4Import : public TImportZaehler {
public:
    explicit TKV4Import(db::Connection &schule) : FSchule(schule) {}

    QString AktuellesSchuljahr; // the school's current year
    QString Zeugniskopf;        // the school's own header (a stored document); empty: the template's
    QString Schulname1, Schulname2, Schulname3, Ausstellungsort;

    QStringList slMessage; // what went wrong or was left, pupil by pupil
    int AnzAnderswo = 0;   // left alone: changed or deleted on another machine since the run read it
    int AnzNichtErreicht = 0; // pupils after the run stopped
    QString Angehalten;    // why the run stopped before its end (one German sentence); empty when it did not

    // Checks the file whole, then writes pupil by pupil; fortschritt gets the
    // pupils done and their number (false stops before the next pupil). False
    // with the reason when the file is refused (nothing written).
    bool Einlesen(const TKV4Datei &datei, const std::function<bool(int, int)> &fortschritt = {},
                  QString *fehler = nullptr);
    // "Datenübernahme aus Klarventa 4 abgeschlossen." (or why it stopped), an
    // empty line and the four counters, CR between the lines; locked, refused,
    // failed and unreached ones when there are any.
    QString Zusammenfassung() const;

    // The form data of a pupil's report card: the header fields, then the line map.
    TFormularDaten FormularDaten(const TKV4Datei &datei, const TKV4Schueler &schueler) const;

    // Called once a pupil found here is read and before he is written (tests put
    // another machine there; his card has TZeugnisRepository::NachDemLesen).
    static std::function<void(int sid)> &NachDemLesen();

private:
    // One pupil with his card: the reads first, then the writes in one transaction.
    // Counts what was done; says in slMessage what was not. Throws db::Error.
    // weiter: asked while another machine makes pupils before this one may make one.
    void SchuelerEinlesen(const TKV4Datei &datei, TKV4Schueler &s, const QString &kopf,
                          const std::function<bool()> &weiter);
    // The document of the pupil's card; empty when the format has no template.
    QByteArray ZeugnisDokument(const TKV4Datei &datei, const TKV4Schueler &s) const;
    // The card's columns besides its document.
    db::Params ZeugnisSpalten(const TKV4Datei &datei, const TKV4Schueler &s, int sid) const;

    db::Connection &FSchule;
    // Who a record of the file is, as the lookup takes it.
    TSchuelerZuordnung::TDateiZeile dateiZeile(const TKV4Datei &datei, const TKV4Schueler &s) const;
    std::unique_ptr<TSchuelerZuordnung> FZuordnung;
};
