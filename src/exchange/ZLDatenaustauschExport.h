#pragma once
// Writing a data-exchange file: the chosen parts of the open school database
// for the chosen pupils, in a fixed order, every step written to the log.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "exchange/ZLZeilenstrom.h"
#include "platform/db/Fwd.h"

class QSqlRecord;
class TNotenskala;
struct TAustauschTabelle;


// The parts a file can carry (the switches of the export page).
struct TAustauschTeile {
    bool Schuelerdaten = false;
    bool Zeugnisse = false;
    bool Vorzeugnisse = false; // with Zeugnisse: every earlier report card too
    bool Einzelnoten = false;
    bool EinzelnotenNotensammlung = false; // grades of the grade collection
    bool EinzelnotenFormular = false;      // grades read from the report cards
    bool Dokumente = false;
    bool Fehlzeiten = false;
    bool Schuldaten = false; // settings, subjects, own report-card templates
    bool Textbausteine = false;
    bool Irgendeiner() const;
};

// A school form or class as chosen in a box: "<ALLE>" (any letter case) is no limit, so empty.
QString OhneAlle(const QString &text);
// How many pupils the choice holds; 0 when the database cannot say.
int SchuelerAnzahlOderNull(const QString &schulform, int stufe, const QString &klasse);

// The pupil condition of a selection, appended after "WHERE ...": " AND a.Schulform=:Schulform"
// when a school form is set, " AND a.Stufe=:Stufe" for a level above 0, and for the
// class "<M>" the marked pupils, "<AB>" the leavers, a class name that class, and
// empty or "<Alle>" every class but the leavers. The values go into p.
QString SchuelerAuswahlBedingung(const QString &alias, const QString &schulform, int stufe, const QString &klasse,
                                 QVariantMap &p);

class TDatenaustauschExport {
public:
    explicit TDatenaustauschExport(db::Connection &schule);

    // --- what is written; the constructor fills the context from the program's globals
    QString FSchulform; // empty or "<Alle>": every school form
    int FStufe = 0;     // 0: every level
    QString FKlasse;    // empty or "<Alle>": every class but the leavers; "<M>", "<AB>" or a class
    int FSJ = 0;        // first year of the current school year
    int FHJ = 1;
    QString FSchuljahr; // "2019/2020"
    QString FErstellername;
    QString FDatenbank; // name of the open school database, for the file info
    QString FProgramm;
    QString FVersion;
    QString FFormularOrdner; // the folder "Eigene Zeugnisformulare"
    TAustauschTeile Teile;

    // Every log line is appended here and handed to OnLog (the window's memo).
    QStringList Protokoll;
    std::function<void(const QString &)> OnLog;

    // "KVDaten_S2019-1_Müller_[M].kvdat" and "KV7Daten 2019-2 Klasse[AB].kv7dat".
    static QString Dateiname(int sj, int hj, const QString &ersteller, const QString &klasse);
    static QString KlassenDateiname(int sj, int hj, const QString &klasse);

    // Writes one complete file for the selection and parts. The file is written
    // under a temporary name and replaces an older one only when it is complete.
    // Never writes without a password. False, with the reason in the log, when
    // the file could not be written.
    bool WriteExchangeFile(const QString &fileName, const QString &kennwort);

    // One file per class into the folder; every other selection is ignored.
    struct KlassenErgebnis {
        QStringList Geschrieben;    // file names
        QStringList Fehlgeschlagen; // classes
    };
    KlassenErgebnis AlleKlassen(const QString &ordner, const QString &kennwort);

    // The rows of SelectExchangePupils; the count, -1 when the selection failed.
    int AnzahlSchueler();

private:
    void log(const QString &text);
    QString filter(const QString &alias, QVariantMap &p) const;
    QString klasse() const;
    QString schulform() const;

    void CreateExchangeSettingsTable();
    void WriteExchangeFileInfo(const QString &fileName);
    // The parts, in the order of the file. Each appends its rows through zeile() and
    // says whether it wrote its table; then its closing line counts the rows written.
    // A part that has nothing to write says why in the log and returns false.
    bool ExportEinstellungen();
    bool ExportFaecher();
    bool ExportFormulare();
    bool ExportSchueler();
    bool ExportZeugnisse();
    bool ExportNotensammlung();
    bool ExportZeugnisdaten();
    bool ExportDokumente();
    bool ExportFehlzeiten();
    bool ExportTextbausteine();
    // A part's records from the school, read a batch at a time as they are walked;
    // the last column of the statement's ORDER BY tells them apart. False, with
    // fehler in the log, when the selection failed; also, with leer in the log,
    // when it found none (an empty leer lets an empty selection through).
    bool auswaehlen(TZeilenBereich<QSqlRecord> &rows, const QString &sql, const QVariantMap &p, const QString &fehler,
                    const QString &leer = QString());
    // The pupil's copy on a row of another table: SNAME, SVORNAME, SGESCHLECHT,
    // SGEBDATUM and SGEBORT from the record's Name, Vorname, ...
    static void schuelerKopie(QVariantMap &w, const QSqlRecord &r);
    // Creates a table of the file, logged as "[logName]"; null, with the failure
    // logged, when it could not be created.
    const TAustauschTabelle *tabelle(const QString &name, const QString &logName);
    // Appends one exchange row and logs its line (none when empty); a failure logs
    // fehlerZeile, by default "Fehler: " + the line. True when written.
    bool zeile(const TAustauschTabelle &tabelle, const QVariantMap &werte, const QString &logZeile,
               const QString &fehlerZeile = QString());
    // False, with a line in the log, when the card's grades hold a slip.
    bool notenOhneVersehen(const TNotenskala &skala, const QSqlRecord &r, const QString &schuljahr);

    db::Connection &FSchule;
    db::Connection *FDatei = nullptr;
    int FGeschrieben = 0; // rows the running part has written
    TZeilenProtokoll FZeilen; // ... and those of them listed in the log
};
