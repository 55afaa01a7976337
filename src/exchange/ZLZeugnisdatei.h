#pragma once
// Report-card files (".kvx"): complete report cards with their pupils' master
// data, moved from one school database to another. The file is a ZIP archive
// with the comment "KVX_Zeugnisse" holding one plain SQLite file
// "KVX_Zeugnisse.db" with the table KVX_Zeugnisse (one row per report card:
// the "ZG_" columns of the card, then the pupil's columns under their own
// names), and, in files for other schools, extra files beside it. Entries are
// AES-256 encrypted with the file password; unencrypted files are still read.
//
// Stored form inside: dates as ISO text, flags 0/1, "no date" as NULL.

#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"

#include "exchange/ZLImportZaehler.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <memory>
#include <optional>

#include "platform/os/Fwd.h"

inline constexpr char KVXKommentar[] = "KVX_Zeugnisse";
inline constexpr char KVXEintrag[] = "KVX_Zeugnisse.db";
inline constexpr char KVXTabelle[] = "KVX_Zeugnisse";

// The pupil columns a report-card file carries (and a reader takes), besides ID.
const QStringList &KVXSchuelerSpalten();

// Which report cards go into a file: a half-year with a class entry ("<Alle>",
// "<M>" for the marked ones, or a class) of the report card, or, pupil by
// pupil, every report card of the pupils of a class entry (the pupil's class
// and mark), leaving date and leaving school, or of chosen pupils.
struct TZeugnisdateiAuswahl {
    QString Schuljahr;
    int Halbjahr = 0;     // 0: every half-year (with Schuljahr empty: every year)
    QString Klasse;       // "<Alle>", "<M>" or a class; ignored with SchuelerIDs
    bool Schuelerweise = false; // Klasse is the pupil's class and "<M>" the pupil's mark
    QDate Abgangdatum;    // valid: only pupils leaving that day
    QString Abgangschule; // not empty and not "<alle>": only pupils leaving for that school
    QList<int> SchuelerIDs; // not empty: only these pupils' report cards

    // The WHERE part on "Zeugnisse z" and "Schueler s" with its bound values.
    QString Bedingung(db::Params &p) const;
};

// One extra file of a file for other schools: the entry name and its source.
struct TZeugnisdateiExtra {
    QString Eintrag;
    QString Datei;
};

// The number of report cards of the selection whose pupil exists. Throws db::Error.
int ZeugnisdateiAnzahl(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl);

// A report-card file being made: the table first (it can be shown before the
// archive is written), then the archive with the extras.
class TZeugnisdateiNeu {
public:
    TZeugnisdateiNeu();
    ~TZeugnisdateiNeu();
    TZeugnisdateiNeu(const TZeugnisdateiNeu &) = delete;
    TZeugnisdateiNeu &operator=(const TZeugnisdateiNeu &) = delete;

    // Copies the selection's report cards with their pupils into the table;
    // the number of rows, -1 on failure (reason in *fehler).
    int TabelleSchreiben(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl, QString *fehler = nullptr);
    // The table's rows as a reader gets them ("ZG_Zeile" included).
    QList<QSqlRecord> Zeilen() const;
    // Writes the archive: the table, AES-256 encrypted with the password (plain
    // when empty), and the extras (a folder with its files and sub-folders).
    // The file appears only when all is written.
    bool Speichern(const QString &ziel, const QString &kennwort, const QList<TZeugnisdateiExtra> &extras,
                   QString *fehler = nullptr);
    // A private folder for files made for the archive (school data); empty when there is none.
    QString Ordner() const;

private:
    std::unique_ptr<os::RunFolder> FOrdner;
};

// Writes a report-card file: the selection's report cards with their pupils,
// AES-256 encrypted with the password (plain when empty), the extras beside.
// The file appears only when all is written. The number of report cards
// written, -1 on failure (the reason in *fehler).
int ZeugnisdateiSchreiben(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl, const QString &ziel,
                          const QString &kennwort, const QList<TZeugnisdateiExtra> &extras = {},
                          QString *fehler = nullptr);

// Reading: the archive checked (a ZIP archive, the comment, the password when
// the first entry is encrypted: asked through kennwortFrage, nullopt = cancelled),
// the table's entry taken by its exact name into a private folder, checked and
// read whole. nullopt when the file is no valid report-card file or the
// password does not fit; every row carries "ZG_Zeile", its 0-based position.
std::optional<QList<QSqlRecord>> ZeugnisdateiLesen(const QString &datei,
                                                   const std::function<std::optional<QString>()> &kennwortFrage,
                                                   QString *fehler = nullptr);

// Merges chosen rows of a report-card file into the open school database.
// A pupil with its report cards is one transaction; pupils match by name,
// first name and birth date as TSchuelerZuordnung finds them; a pupil missing
// here is made, one that is not certain is refused; a locked report card is
// never replaced.
class TZeugnisdateiImport : public TImportZaehler {
public:
    explicit TZeugnisdateiImport(db::Connection &schule) : FSchule(schule) {}

    int AnzNichtVorhanden = 0;
    int AnzGeloescht = 0; // rows of a pupil deleted on another machine during the read
    bool Abgebrochen = false;
    bool NichtGespeichert = false; // the change as a whole could not be kept: nothing stays
    // Report cards coming back from a USB stick: a missing pupil is made from
    // the report card's name, first name, sex, birth date and birthplace; one
    // that several pupils fit is skipped ("Schüler in eigener Datenbank nicht
    // vorhanden"); the summary counts report cards only.
    bool USBStick = false;
    QStringList slMessage;

    // Rows whose "ZG_Zeile" is in auswahl, in file order, as one change of the
    // school; fortschritt gets rows done, and false stops before the next pupil:
    // then nothing of the read stays (Abgebrochen), as when the change cannot be
    // kept (NichtGespeichert). While another machine's read of pupils runs, it
    // waits for it first, calling fortschritt(0) meanwhile.
    void Einlesen(const QList<QSqlRecord> &zeilen, const QSet<int> &auswahl,
                  const std::function<bool(int)> &fortschritt = {});
    // "Schüler eingefügt: n\rSchüler aktualisiert: n\rZeugnisse eingefügt: n\r
    // Zeugnisse aktualisiert: n", plus locked and failed ones when there are any.
    QString Zusammenfassung() const;
    // The title of the closing message: finished, stopped or failed.
    QString Ueberschrift() const;

    // The protocol's head line of a row: "Name, Vorname geb. dd.mm.yyyy:".
    static QString Kopfzeile(const QSqlRecord &zeile);
    // Who a row is about: its pupil columns, gaps filled from the card's copy.
    static TSchuelerIdentitaet Identitaet(const QSqlRecord &zeile);
    // Called once a card to be replaced was read, before it is written (its ID).
    static std::function<void(int zid)> &NachDemLesen();

private:
    // The row carries this database's identity: written here or in a copy of it.
    bool eigeneDatei(const QSqlRecord &zeile);
    // The pupil of a row in the school database, made when missing; -1 when he
    // is not certain here, or (geloescht) another machine deleted him since the
    // pupils were read. A pupil found is held to the end of the read.
    int MergeFilePupil(const QSqlRecord &zeile, bool &neu, bool &geloescht, QString &grund);
    // Who a row's pupil is, as the lookup takes him.
    TSchuelerZuordnung::TDateiZeile dateiZeile(const QSqlRecord &zeile);
    // What the row says about its pupil besides the identity: the stick
    // pupil's class, level and number, or a current card's class.
    static TSchuelerHinweise Hinweise(const QSqlRecord &zeile);
    // Inserts or replaces (ersetzt) the report card of the same half-year; the
    // ID, or -1 when that one is locked or was changed on another machine since
    // it was read (nothing written; grund says which).
    int MergeFileReportCard(const QSqlRecord &zeile, int schuelerID, bool &ersetzt, QString &grund);

    db::Connection &FSchule;
    std::unique_ptr<TSchuelerZuordnung> FZuordnung;
    std::optional<QString> FKennung; // this database's identity, once asked
    // A value of the row for a column of the school database, a text cut to the
    // column's width so that no engine refuses it; each cut said in FGekuerzt.
    QVariant schulWert(const QSqlRecord &zeile, const QVariant &v, const db::ColumnDef &c);
    QStringList FGekuerzt; // the cuts of the pupil's rows not yet in the log
};
