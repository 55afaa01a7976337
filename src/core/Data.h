#pragma once
// The data module: owner of the open school database and alone opens, closes,
// creates, repairs, protects, backs up and restores school databases.

#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// School defaults that DBNew leaves for the school record of a new database.
struct TNewSchoolDefaults {
    QString Bundesland;
    QString Schulformen;
    int StufeVon = 1;
    int StufeBis = 13;
    QString Gruppenbezeichnung;
    QString Schulname;  // not empty while a new school waits for its first save
    void Clear() { *this = TNewSchoolDefaults(); }
};
extern TNewSchoolDefaults NewSchoolDefaults;

// Password of an exchange or USB file; offered only for the database folder it came with.
extern QString ExtraDBPassword;
extern QString ExtraDBPasswordFor;

// The program-wide list-selection variables.
struct TListenAuswahl {
    QString Klasse, Stufe, Geschlecht, Gruppe, Klassenlehrer, Abschluss, Ausbildungsberuf, Schulform, Schuljahr;
    int Halbjahr = 0;
    QString Kategorie, Titel;
    void Clear() { *this = TListenAuswahl(); }
};
extern TListenAuswahl ListenAuswahl;

// The data unit's start and end: default table password from setup.ini; global texts emptied.
void InitDataUnit();
void FinalizeDataUnit();

// The default table password and the two password suffixes: settings of setup.ini.
QString PasswordSuffix();
QString PasswordSuffix2();

class TdmData : public QObject {
    Q_OBJECT
public:
    explicit TdmData(QObject *parent = nullptr);
    ~TdmData() override;

    // The open school database, or nullptr.
    db::Connection *Connection() const { return FConnection.get(); }
    // The open school database; throws db::Error when none is open.
    db::Connection &DB() const;

    int Vorgabe_Stufe = 0;
    QString Vorgabe_Klasse;
    QString Vorgabe_Klassenlehrer;
    QString Vorgabe_PLZ;
    QString Vorgabe_Ort;
    bool mUpdate6 = false;
    bool mUpdate7 = false;
    QString ADBFilterStr;
    // The pupil order in use: the user setting IndexSchueler, read at each opening;
    // "" is the primary order by ID.
    QString IndexSchueler = QStringLiteral("ixKlasse");
    QString SchuelerOrderBy;
    QString ZeugnisOrderBy;

    static QString DatabaseFileName() { return QStringLiteral("Schuldaten.db"); }
    // Files beside a database file that belong to it (the engine's journals).
    static QStringList DatabaseCompanions()
    {
        return {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    }
    static QString GetDBDir();
    static QString DBDir() { return GetDBDir(); }
    QString DBFilter() const { return FDBFilter; }
    void SetDBFilter(const QString &Value);

    // Opens the database named by DBConnection or gProg->FAFileName; success in gProg->DBOpen.
    bool DBOpen(bool DBExclusiv = false);
    bool DBClose();
    bool DBSelect();
    bool DBNew(const QString &aDBName);
    bool DBCreateMusterdaten();
    void DBFlushBuffers();

    // Repair and upgrade to the current schema; true when every block succeeded.
    bool DBRepair(const QString &aDataBase);
    bool DBOptimize(const QString &aDataBase);
    bool DBUpdate6(const QString &aDataBase);
    bool DBUpdate7(const QString &aDataBase);
    bool DBVersionSet(const QString &aDataBase);
    bool DBEmpty();
    // Finishes or undoes swaps of database files and folders that a crash cut
    // short, and tells the user; true when one was found.
    bool RecoverInterruptedSwaps();

    // Sets (empty: removes) the database password of the local database in
    // folder (empty: the current school's folder); true when that file was rekeyed.
    bool DBSetPassword(const QString &NewPassword, const QString &folder = QString());
    // Writes an engine backup of the open database; the file, or empty.
    QString DataBaseBackup();
    bool DataBaseRestore(const QString &ABackupFile);
    bool DBBackup();
    bool DBAutoBackup();
    QString BackupFileName(const QDateTime &moment) const;
    static QString BackupDescription(const QString &dataBase, const QDateTime &moment);
    // Folder name for a restore from the backup's description; empty when unusable.
    static QString RestoreFolderName(const QString &description);

    // Deletes the pupil with its report cards, documents, absences and memberships.
    bool SchuelerDelete(int id);
    // Values of a new report-card row (GUID, school year, half-year).
    db::Params ZeugnisNewRecord() const;

    // Tables a school database may hold (those of the scripts and the old ones the repair drops).
    static QStringList SchoolTables();
    // Why a school database file from outside is not used (a trigger, a view, a virtual
    // or unknown table: the engine would run them as soon as the file is used); empty when sound.
    static QString SchoolFileProblem(db::Connection &c);
    // Opens the database file in folder with the keys of keyFolder's school (empty:
    // folder's), asking for its password by that school's name, and checks it as
    // above. Throws db::Error with the reason when it does not open or is refused.
    static void CheckSchoolFolder(const QString &folder, const QString &keyFolder = QString());
    // What to say when the school in folder belongs to another account that keeps
    // the user out: whose it is and what to do; empty when it is not so.
    static QString ForeignSchoolText(const QString &folder);

    // Keys tried on a local database folder, in order.
    static QStringList KeyCandidates(const QString &dbFolder);

    // Seams: windows and services that other parts provide. Unset: unavailable.
    struct NewDBChoice {
        QString Name;
        QString Bundesland;
        bool Musterformulare = false;
    };
    std::function<bool(const QString &dataDir)> DBChooser;
    std::function<bool(const QString &proposed, NewDBChoice &choice)> NewDBDialog;
    std::function<void()> TemplateDownload;
    std::function<void()> LoadDBSettings;
    std::function<void()> SetupTextbausteine;
    // Gives the new sample school's stored cards real documents (the report-card layer);
    // unset, they keep a placeholder document.
    std::function<void(db::Connection &)> MusterZeugnisse;
    std::function<void()> LoadSchuldaten;
    std::function<void()> SetupDokumente;
    std::function<void()> SetupFormulare;
    std::function<void()> ListZeugnisse;
    std::function<void()> CreateVorlagenOrdner;
    std::function<void(db::Params &row)> DatencheckSchueler;
    std::function<bool()> BackupWindow;
    std::function<bool()> AutoBackupDialog;
    std::function<std::pair<QString, int>()> AktuellesHalbjahr;

private:
    static std::unique_ptr<db::Connection> openLocal(const QString &folder, bool prompt, bool mayCreate = false,
                                              const QString &keyFolder = QString());
    static bool isCurrentSchoolFolder(const QString &folder);
    bool mayCreateDatabaseIn(const QString &folder) const;
    bool repairOn(db::Connection &c);
    bool salvageDamagedFile(const QString &folder);
    bool optimiseOn(db::Connection &c);
    bool update6On(db::Connection &c);
    bool update7On(db::Connection &c);
    template <typename F>
    bool onDatabase(const QString &aDataBase, const QString &failureCode, F work);
    void closeForMaintenance(const QString &aDataBase);

    std::unique_ptr<db::Connection> FConnection;
    QString FDBFilter;
};

extern TdmData *dmData;

// Message content for a database failure.
QString DBErrorContent(const db::Error &error);
// The user's sentence for a failure, as plain text for logs, lists and labels: a
// database failure in the program's words (db::Error::message, never the engine's
// text where the failure is known), any other failure with its own text. Boxes take
// DBErrorContent for a database failure.
QString FehlerText(const std::exception &error);
// Current school year ("2023/2024") and half-year of a day.
std::pair<QString, int> SchuljahrHalbjahrOf(const QDate &day);
