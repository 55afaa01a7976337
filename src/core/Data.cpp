#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/SchuelerGuids.h"

#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/CaseFold.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/os/Clock.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/WorkLock.h"
#include "platform/ui/Presenter.h"
#include "platform/os/KillPoint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>

TdmData *dmData = nullptr;
TNewSchoolDefaults NewSchoolDefaults;
QString ExtraDBPassword;
QString ExtraDBPasswordFor;
TListenAuswahl ListenAuswahl;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Birth dates before this are the old engine's zero date or its neighbours, never real.
QDate erstesGueltigesDatum()
{
    return QDate(1901, 1, 1);
}

QString setupValue(const char *key, const char *defaultValue)
{
    return ReadIniValue(gProg->ProgSetupIniFile(), QStringLiteral("SETUP"), QLatin1String(key), QString::fromLatin1(defaultValue));
}

// A school's folder, its database and its backups are the user's alone, also when
// they were made before private modes came.
void KeepSchoolFilesPrivate(const QString &folder)
{
    os::keepOwnPrivate(folder);
    const QString file = QDir(folder).filePath(TdmData::DatabaseFileName());
    os::keepOwnPrivate(file);
    for (const QString &companion : TdmData::DatabaseCompanions())
        os::keepOwnPrivate(file + companion);
    QString backups = gProg->BackupDir();
    if (backups.isEmpty() || !QFileInfo(backups).isDir())
        backups = gProg->DataDir() + QStringLiteral("Backup");
    if (!QFileInfo(backups).isDir())
        return;
    os::keepOwnPrivate(backups);
    const QString school = QFileInfo(QDir::cleanPath(folder)).fileName();
    const QString prefix = gProg->PBackupProgCode + school + QLatin1Char('_');
    for (const QFileInfo &backup : QDir(backups).entryInfoList({prefix + QStringLiteral("*.zip"), prefix + QStringLiteral("*.bkp")},
                                                              QDir::Files | QDir::Hidden))
        os::keepOwnPrivate(backup.filePath());
}

void dbError(const QString &code, const QString &content, const QString &kind = QStringLiteral("E"))
{
    ShowMessageDialog(nullptr, QStringLiteral("Datenbankfehler: ") + code, content, kind);
}

// The creation scripts of the main tables, in checking order.
const char *const kMainScripts[] = {"SQL_DBISAM_CreateTBFehlzeiten", "SQL_DBISAM_CreateTBZeugnisse",
                                    "SQL_DBISAM_CreateTBNotensammlung", "SQL_DBISAM_CreateTBSchueler",
                                    "SQL_DBISAM_CreateTBGruppen"};

// Tables of an engine backup.
const QStringList kBackupTables = {
    QStringLiteral("Einstellungen"), QStringLiteral("Schueler"),    QStringLiteral("Zeugnisse"),
    QStringLiteral("Dokumente"),     QStringLiteral("Notensammlung"), QStringLiteral("Textbausteine"),
    QStringLiteral("Formulare"),     QStringLiteral("Fehlzeiten"),  QStringLiteral("Faecher"),
    QStringLiteral("PGruppen"),      QStringLiteral("PGruppen_MB")};

// The tables whose rows grow with every school year, and the pupils they hang on.
const QStringList kHistoryTables = {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse"), QStringLiteral("Notensammlung"),
                                    QStringLiteral("Fehlzeiten"), QStringLiteral("Dokumente")};

// Renews the planner statistics of those tables; a failure only leaves the old ones.
void analyseHistoryTables(db::Connection &c)
{
    try {
        db::analyseTables(c, kHistoryTables);
    } catch (const db::Error &) {
    }
}

// Indexes that a newer program version adds to an existing table (those that keep
// the everyday views fast as the school's history grows) are created on opening,
// each on its own and without touching a row, and their tables analysed. A login
// that may not add an index leaves the views as they are.
void ensureInternalIndexes(db::Connection &c)
{
    if (c.isReadOnly())
        return;
    // What the file has is read once: on a school that has every index nothing else runs.
    QStringList tables, indexes;
    try {
        tables = c.tables();
        const QString sql = c.engine() == db::Engine::PostgreSQL
                                ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'");
        for (db::Rows q = c.query(sql); q.next();)
            indexes << q.value(0).toString();
    } catch (const db::Error &) {
        return;
    }
    bool created = false;
    for (const db::TableDef &t : AllTableDefinitions()) {
        if (!tables.contains(t.name, Qt::CaseInsensitive))
            continue;
        const bool complete = std::all_of(t.indexes.cbegin(), t.indexes.cend(), [&](const db::IndexDef &i) {
            return indexes.contains(t.indexName(i.name), Qt::CaseInsensitive);
        });
        if (complete)
            continue;
        try {
            if (!db::createMissingIndexes(c, t).isEmpty())
                created = true;
        } catch (const db::Error &) {
        }
    }
    if (created)
        analyseHistoryTables(c);
}

// Upgrade step Notensammlung 7.6: one entry per pupil, school year, half-year and
// subject code (any letter case, blanks around it not counted), which the table's
// unique key holds from here on.
// Of the rows of one key every reader showed the first (lowest ID); it stays as it
// is. Nothing else is deleted: each further row is kept under a code of its own,
// the code with " (2)", " (3)" ... after it, where the grade collection shows it
// to be checked, taken over or deleted; the report names each.
QStringList eintraegeEinzeln(db::Connection &c)
{
    struct Doppelt {
        qint64 id;
        QString wer, fach, note;
        int sj, hj;
        QString schluessel;
    };
    // Another machine adding an entry between the read below and the key would make the
    // key fail: the server holds the table's writers off first (SQLite's transaction
    // already holds every writer off).
    if (c.engine() == db::Engine::PostgreSQL) {
        c.exec(QStringLiteral("SET LOCAL lock_timeout = '3s'"));
        c.exec(QStringLiteral("LOCK TABLE Notensammlung IN SHARE ROW EXCLUSIVE MODE"));
    }
    QList<Doppelt> doppelt;
    for (db::Rows q = c.query(QStringLiteral(
             "SELECT n.ID, n.SchuelerID, n.SJ, n.HJ, TRIM(n.FachKZ), n.Note, s.Name, s.Vorname FROM Notensammlung n"
             " LEFT JOIN Schueler s ON s.ID = n.SchuelerID WHERE EXISTS (SELECT 1 FROM Notensammlung k"
             " WHERE k.SchuelerID = n.SchuelerID AND k.SJ = n.SJ AND k.HJ = n.HJ"
             " AND UPPER(TRIM(k.FachKZ)) = UPPER(TRIM(n.FachKZ)) AND k.ID < n.ID) ORDER BY n.ID"));
         q.next();) {
        const QString name = q.value(6).toString(), vorname = q.value(7).toString();
        doppelt.append({q.value(0).toLongLong(),
                        name.isEmpty() && vorname.isEmpty() ? QStringLiteral("Sch\u00FCler %1").arg(q.value(1).toInt())
                                                            : name + QStringLiteral(", ") + vorname,
                        q.value(4).toString(), q.value(5).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        QStringLiteral("%1|%2|%3|").arg(q.value(1).toLongLong()).arg(q.value(2).toInt()).arg(q.value(3).toInt())});
    }
    QStringList bericht;
    QHash<QString, int> naechste;
    for (const Doppelt &d : std::as_const(doppelt)) {
        int &n = naechste[d.schluessel + db::upperCase(d.fach)];
        QString neu;
        // The first number whose code the pupil's half-year does not hold yet.
        do {
            const QString nummer = QStringLiteral(" (%1)").arg((n = std::max(n, 1) + 1));
            neu = d.fach.left(std::max<qsizetype>(1, 25 - nummer.size())) + nummer;
        } while (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE SchuelerID = (SELECT SchuelerID FROM"
                                         " Notensammlung WHERE ID = :ID) AND SJ = :SJ AND HJ = :HJ"
                                         " AND UPPER(TRIM(FachKZ)) = UPPER(:KZ)"),
                          {{QStringLiteral("ID"), d.id}, {QStringLiteral("SJ"), d.sj}, {QStringLiteral("HJ"), d.hj},
                           {QStringLiteral("KZ"), neu}})
                     .toInt() > 0);
        c.exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = :KZ WHERE ID = :ID"),
               {{QStringLiteral("KZ"), neu}, {QStringLiteral("ID"), d.id}});
        bericht << MsgText(QStringLiteral("%1, %2/%3 %4. Halbjahr, %5%6: jetzt unter \u201E%7\u201C")
                               .arg(d.wer)
                               .arg(d.sj)
                               .arg(d.sj + 1)
                               .arg(d.hj)
                               .arg(d.fach, d.note.isEmpty() ? QString() : QStringLiteral(" (Note ") + d.note + QLatin1Char(')'),
                                    neu));
    }
    // The first entry of each key keeps its code, without the blanks typed around it.
    c.exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = TRIM(FachKZ) WHERE FachKZ <> TRIM(FachKZ)"));
    return bericht;
}

// Upgrade step Notensammlung 7.7: the key folds letter case beyond ASCII ("Kü" is
// "KÜ") on a school file as on the server. A file's key was built by the engine's
// own UPPER(), which folds ASCII alone: it is built anew, and entries that meet only
// now are kept as at 7.6 (the first stays, each further one under a code of its own).
// The server's key folded so from the start.
QStringList eintraegeEinzelnJedeSchrift(db::Connection &c)
{
    if (c.engine() == db::Engine::PostgreSQL)
        return {};
    c.exec(QStringLiteral("DROP INDEX IF EXISTS Notensammlung_ixEintrag"));
    return eintraegeEinzeln(c);
}

// The step could not hold the table because another machine writes into it.
bool andererSchreibt(const db::Error &e)
{
    return e.code() == db::ErrorCode::RecordLocked || e.code() == db::ErrorCode::TableLocked ||
           e.code() == db::ErrorCode::DuplicateKey;
}

// The upgrade steps of single tables, in order: each runs once, when the table's
// version stamp is older, in one transaction with its new stamp and the table's
// indexes, before anything else on opening makes an index.
struct Tabellenschritt {
    const char *tabelle;
    int major, minor;
    QStringList (*lauf)(db::Connection &);
};
const Tabellenschritt kTabellenschritte[] = {
    {"Notensammlung", 7, 6, &eintraegeEinzeln},
    {"Notensammlung", 7, 7, &eintraegeEinzelnJedeSchrift},
};

void tabellenschritte(db::Connection &c)
{
    if (c.isReadOnly())
        return;
    QStringList ausgesetzt; // a table whose step did not run takes none of its later ones
    for (const Tabellenschritt &schritt : kTabellenschritte) {
        const QString tabelle = QString::fromLatin1(schritt.tabelle);
        if (ausgesetzt.contains(tabelle))
            continue;
        try {
            if (!c.tableExists(tabelle))
                continue;
            const db::TableStamp stand = db::readStamp(c, tabelle);
            if (stand.valid && !(stand < db::TableStamp{true, schritt.major, schritt.minor, {}}))
                continue;
            db::Transaction tx(c);
            const QStringList bericht = schritt.lauf(c);
            if (const db::TableDef *def = TableDefinition(tabelle))
                db::createMissingIndexes(c, *def);
            db::writeStamp(c, tabelle, schritt.major, schritt.minor);
            tx.commit();
            if (!bericht.isEmpty()) {
                const int zeigen = 30;
                ShowMessageDialog(
                    nullptr, QStringLiteral("Doppelte Eintr\u00E4ge in der Notensammlung"),
                    QStringLiteral("In der Notensammlung standen %1 Eintr\u00E4ge doppelt: f\u00FCr denselben Sch\u00FCler, "
                                   "dasselbe Halbjahr und dasselbe Fach. Es gilt wie bisher jeweils der erste. Die weiteren "
                                   "sind nicht gel\u00F6scht, sondern stehen jetzt unter einem eigenen K\u00FCrzel; bitte "
                                   "pr\u00FCfen Sie sie in der Notensammlung und \u00FCbernehmen oder l\u00F6schen Sie "
                                   "sie:<br><br>")
                            .arg(bericht.size()) +
                        bericht.mid(0, zeigen).join(QStringLiteral("<br>")) +
                        (bericht.size() > zeigen ? QStringLiteral("<br>... und %1 weitere").arg(bericht.size() - zeigen)
                                                 : QString()),
                    QStringLiteral("W"));
            }
        } catch (const db::Error &e) {
            // Nothing of the step is kept; it runs again at the next opening.
            ausgesetzt << tabelle;
            if (andererSchreibt(e))
                ShowMessageDialog(nullptr, QStringLiteral("Notensammlung nicht gepr\u00FCft"),
                                  QStringLiteral("Die Notensammlung wird beim n\u00E4chsten \u00D6ffnen der Datenbank "
                                                 "gepr\u00FCft, weil gerade an einem anderen Arbeitsplatz in sie "
                                                 "geschrieben wird."),
                                  QStringLiteral("I"));
            else
                dbError(QStringLiteral("TBU"), MsgText(tabelle) + QStringLiteral(": ") + DBErrorContent(e));
        }
    }
}

// A table whose own upgrade steps took it past the program's version keeps its stamp.
bool stampIsNewer(db::Connection &c, const QString &table)
{
    return db::TableStamp{true, gProg->DBMajorVersion, gProg->DBMinorVersion, {}} < db::readStamp(c, table);
}

struct WaitGuard {
    ~WaitGuard() { gProg->HideWaitInfo(); }
};

}  // namespace

QString PasswordSuffix()
{
    return setupValue("PasswordSuffix", "_k");
}

QString PasswordSuffix2()
{
    return setupValue("PasswordSuffix2", "_z");
}

QString DBErrorContent(const db::Error &error)
{
    switch (error.code()) {
    case db::ErrorCode::NoServer:
        // Each cause the server's answer tells has its German sentence with what to do; the
        // server's own text is kept for a cause it does not tell (db::Error::message).
        switch (error.serverCause()) {
        case db::ServerCause::CertificateName:
            return QStringLiteral("Das Zertifikat des Datenbankservers ist auf einen anderen Namen ausgestellt als <b>") +
                   MsgText(DBConnection.Server) +
                   QStringLiteral("</b>, den Namen in den Zugangsdaten. Deshalb wird keine Verbindung aufgebaut.<br><br>"
                                  "Bitte geben Sie in den Zugangsdaten unter \"Datenbankserver\" den Namen oder die "
                                  "Adresse an, auf die das Zertifikat des Servers ausgestellt ist.");
        case db::ServerCause::Certificate:
            return QStringLiteral("Das Zertifikat des Datenbankservers <b>") + MsgText(DBConnection.Server) +
                   QStringLiteral("</b> kann nicht geprüft werden: die Zertifikatsdatei fehlt, ist nicht lesbar oder "
                                  "passt nicht zum Zertifikat des Servers.<br><br>Bitte geben Sie in den Zugangsdaten "
                                  "unter \"Zertifikatsdatei\" das Zertifikat der Stelle an, die das Zertifikat des "
                                  "Datenbankservers ausgestellt hat.");
        case db::ServerCause::ChannelBinding:
            // Without a checked certificate the login is bound to the encrypted channel; a
            // server that cannot do that never receives the password.
            return QStringLiteral("Der Datenbankserver <b>") + MsgText(DBConnection.Server) +
                   QStringLiteral("</b> bietet keine sichere Anmeldung an (SCRAM-SHA-256 mit Kanalbindung). Ohne "
                                  "gepr\u00FCftes Serverzertifikat wird das Passwort deshalb nicht gesendet, damit es "
                                  "kein fremder Rechner im Netz erh\u00E4lt.<br><br>Bitte w\u00E4hlen Sie in den "
                                  "Zugangsdaten \"Verschl\u00FCsselt, Serverzertifikat pr\u00FCfen\" und geben Sie die "
                                  "Zertifikatsdatei an, oder lassen Sie den Datenbankserver auf die Anmeldung "
                                  "scram-sha-256 umstellen.");
        case db::ServerCause::DatabaseMissing:
            // The server answers but has no such database: a school not yet set up there.
            return QStringLiteral("Die Datenbank <b>") + MsgText(DBConnection.DataBase) +
                   QStringLiteral("</b> gibt es auf dem Datenbankserver <b>") + MsgText(DBConnection.Server) +
                   QStringLiteral("</b> noch nicht.<br><br>Bitte lassen Sie die leere Datenbank vom Verwalter des "
                                  "Datenbankservers anlegen (Eigentümer: der Benutzer <b>") +
                   MsgText(DBConnection.User) +
                   QStringLiteral("</b>) oder prüfen Sie den Namen der Datenbank in den Zugangsdaten. Beim nächsten "
                                  "Öffnen richtet das Programm die Tabellen der Schule darin ein.");
        case db::ServerCause::Unreachable:
            return QStringLiteral("Keine Verbindung zum Datenbankserver möglich. Der Datenbankserver <b>") +
                   MsgText(DBConnection.Server) + QStringLiteral("</b> antwortet unter Port <b>") +
                   QString::number(DBConnection.Port) +
                   QStringLiteral("</b> nicht: Er läuft nicht, der Name oder Port in den Zugangsdaten stimmt nicht, "
                                  "oder das Netzwerk lässt die Verbindung nicht zu.<br><br>Bitte prüfen Sie die "
                                  "Zugangsdaten und die Netzwerkverbindung.");
        default: {
            const QString satz = db::NoServerSentence(error.serverCause());
            return QStringLiteral("Keine Verbindung zum Datenbankserver möglich. Bitte Zugangsdaten und "
                                  "Netzwerkverbindung kontrollieren.<br><br>") +
                   (satz.isEmpty() ? QStringLiteral("Technische Angabe: ") + MsgText(error.engineText()) : MsgText(satz));
        }
        }
    case db::ErrorCode::General:
    case db::ErrorCode::Damaged:
    case db::ErrorCode::NewerVersion:
        return MsgText(error.message());
    default:
        return error.message();
    }
}

QString FehlerText(const std::exception &error)
{
    const auto *e = dynamic_cast<const db::Error *>(&error);
    if (!e)
        return QString::fromUtf8(error.what());
    QString text = e->message();
    text.replace(QStringLiteral("<br><br>"), QStringLiteral(" ")).replace(QStringLiteral("<br>"), QStringLiteral(" "));
    return text;
}

std::pair<QString, int> SchuljahrHalbjahrOf(const QDate &day)
{
    const int start = day.month() >= 8 ? day.year() : day.year() - 1;
    const int halbjahr = (day.month() >= 8 || day.month() == 1) ? 1 : 2;
    return {QStringLiteral("%1/%2").arg(start).arg(start + 1), halbjahr};
}

TdmData::TdmData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmData"));
}

void InitDataUnit()
{
    // The fixed default table password of the earlier program became a setting.
    gProg->DefaultPW = setupValue("DefaultPW", "zl7");
}

void FinalizeDataUnit()
{
    ExtraDBPassword.clear();
    ExtraDBPasswordFor.clear();
    ListenAuswahl.Clear();
    NewSchoolDefaults.Clear();
}

TdmData::~TdmData()
{
    FConnection.reset();
}

db::Connection &TdmData::DB() const
{
    if (!FConnection)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Keine Datenbank geöffnet."));
    return *FConnection;
}

QString TdmData::GetDBDir()
{
    const QString name = gProg->FDataBase.isEmpty() ? gProg->FAFileName : gProg->FDataBase;
    QString dir = gProg->DataDir() + name;
    while (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    return dir;
}

void TdmData::SetDBFilter(const QString &Value)
{
    if (!FConnection || !gProg->DBOpen)
        return;
    FDBFilter = Value;
}

bool TdmData::isCurrentSchoolFolder(const QString &folder)
{
    if (gProg->FDataBase.isEmpty() && gProg->FAFileName.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) == QDir::cleanPath(QFileInfo(GetDBDir()).absoluteFilePath());
}

QStringList TdmData::KeyCandidates(const QString &dbFolder)
{
    QStringList keys;
    auto add = [&](const QString &key) {
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    };
    add(gProg->DefaultPW);
    add(gProg->Password);
    if (!gProg->Password.isEmpty())
        add(gProg->Password + PasswordSuffix());
    // The password as typed, when the program holds it with its suffix; never a
    // shorter part of it, which would open files keyed with that part unasked.
    if (gProg->Password.endsWith(PasswordSuffix()))
        add(gProg->Password.chopped(PasswordSuffix().size()));
    if (!ExtraDBPasswordFor.isEmpty() && QDir::cleanPath(ExtraDBPasswordFor) == QDir::cleanPath(dbFolder))
        add(ExtraDBPassword);
    return keys;
}

QStringList TdmData::SchoolTables()
{
    QStringList tables;
    for (const db::TableDef &t : AllTableDefinitions())
        tables << t.name;
    // The old text-module tables, which the repair drops.
    tables << QStringLiteral("Textbausteingruppen") << QStringLiteral("Textbausteinsammlungen");
    return tables;
}

QString TdmData::SchoolFileProblem(db::Connection &c)
{
    return db::foreignSchemaProblem(c, SchoolTables());
}

void TdmData::CheckSchoolFolder(const QString &folder, const QString &keyFolder)
{
    // The engine's files are whole pages of at least 512 bytes: anything else is
    // no database, and no password would open it.
    const qint64 size = QFileInfo(QDir(folder).filePath(DatabaseFileName())).size();
    if (size < 512 || size % 512 != 0)
        throw db::Error(db::ErrorCode::Damaged,
                        QStringLiteral("Die Datenbank lässt sich nicht öffnen: Die Datei ist beschädigt oder keine Datenbank."));
    std::unique_ptr<db::Connection> c;
    try {
        c = openLocal(folder, true, false, keyFolder);
    } catch (const db::Error &e) {
        const bool key = e.code() == db::ErrorCode::WrongKey || e.code() == db::ErrorCode::Cancelled;
        throw db::Error(e.code(), key ? QStringLiteral("Die Datenbank lässt sich ohne ihr Kennwort nicht öffnen.")
                                      : QStringLiteral("Die Datenbank lässt sich nicht öffnen: Die Datei ist "
                                                       "beschädigt oder keine Datenbank."));
    }
    const QString problem = SchoolFileProblem(*c);
    if (!problem.isEmpty())
        throw db::Error(db::ErrorCode::Damaged, QStringLiteral("Die Datenbank wird nicht verwendet: ") + problem + QLatin1Char('.'));
}

QString TdmData::ForeignSchoolText(const QString &folder)
{
    const QString file = QDir(folder).filePath(DatabaseFileName());
    QString owner = os::ownerKeepingOut(folder);
    if (owner.isEmpty())
        owner = os::ownerKeepingOut(file);
    if (owner.isEmpty())
        return QString();
    const QString school = QFileInfo(QDir::cleanPath(folder)).fileName();
    return QStringLiteral("Die Schule <b>") + MsgText(school) + QStringLiteral("</b> gehört dem Benutzerkonto <b>") +
           MsgText(owner) +
           QStringLiteral("</b>. Ihr Benutzerkonto darf ihre Daten nicht lesen, deshalb wird sie nicht geöffnet."
                          "<br><br>Sollen mehrere Benutzer die Schule bearbeiten, bitten Sie <b>") +
           MsgText(owner) +
           QStringLiteral("</b> oder den Administrator dieses Computers, den Ordner der Schule und ihre Dateien einer "
                          "gemeinsamen Gruppe zu geben, zu der alle diese Benutzer gehören, mit Lese- und "
                          "Schreibrechten für die Gruppe (Ordner mit gesetztem Gruppen-Bit, z. B. 2770). Das Programm "
                          "lässt den Zugriff dieser Gruppe dann bestehen. Sonst öffnen Sie die Schule unter dem "
                          "Benutzerkonto <b>") +
           MsgText(owner) + QStringLiteral("</b>.<br><br>") + MsgText(QDir::toNativeSeparators(folder));
}

std::unique_ptr<db::Connection> TdmData::openLocal(const QString &folder, bool prompt, bool mayCreate,
                                                   const QString &keyFolder)
{
    // Only the opening of a school creates its database file; everything else
    // works on a file that is there.
    const QString file = QDir(folder).filePath(DatabaseFileName());
    if (!mayCreate && !QFileInfo::exists(file))
        throw db::Error(db::ErrorCode::General, QStringLiteral("Die Datenbankdatei fehlt: ") + QDir::toNativeSeparators(file));
    const QString school = keyFolder.isEmpty() ? folder : keyFolder;
    db::KeyRequest keys;
    keys.candidates = KeyCandidates(school);
    const auto typed = std::make_shared<QString>();
    if (prompt) {
        // The prompt names the school whose file it is.
        const QString name = QFileInfo(QDir::cleanPath(school)).fileName();
        keys.prompt = [typed, name](int) -> QStringList {
            *typed = gProg->GetDBPassword(name);
            if (typed->isEmpty())
                return {};
            return {*typed, *typed + PasswordSuffix(), *typed + PasswordSuffix2()};
        };
    }
    auto connection = db::Connection::openFile(file, keys);
    // Only the current school's answer becomes the program's password, and only
    // once it proved to be the key.
    if (connection && !typed->isEmpty() && isCurrentSchoolFolder(school) &&
        QStringList({*typed, *typed + PasswordSuffix(), *typed + PasswordSuffix2()}).contains(connection->key()))
        gProg->Password = *typed + PasswordSuffix();
    return connection;
}

bool TdmData::DBOpen(bool)
{
    gProg->DBOpen = false;
    mUpdate6 = false;
    mUpdate7 = false;
    FConnection.reset();
    const bool remote = DBConnection.Kind == QLatin1String("R");
    QString folder;
    if (remote) {
        gProg->FDataBase = DBConnection.DataBase;
        gProg->FTemplateDir = gProg->DefaultDataDir() + QStringLiteral("Formulare");
    } else {
        if (!gProg->CheckDataDir(true) || gProg->FAFileName.isEmpty())
            return false;
        folder = GetDBDir();
        // Another account's school is named as such, never taken for a new, empty one.
        if (const QString foreign = ForeignSchoolText(folder); !foreign.isEmpty()) {
            ShowMessageDialog(nullptr, QStringLiteral("Kein Zugriff auf die Schule"), foreign, QStringLiteral("W"));
            gProg->FAFileName.clear();
            gProg->FDataBase.clear();
            return false;
        }
        RecoverInterruptedSwaps();
        if (!mayCreateDatabaseIn(folder)) {
            gProg->FAFileName.clear();
            gProg->FDataBase.clear();
            return false;
        }
        if (!ForceDirectoriesSafe(folder))
            return false;
        gProg->FDataBase = gProg->FAFileName;
        gProg->FTemplateDir = gProg->DataDir() + QStringLiteral("Formulare");
    }
    gProg->FAFileName = gProg->FDataBase;
    const QString name = gProg->FDataBase;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorGuard {
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } cursor;
    WaitGuard wait;
    gProg->ShowWaitInfo(name + QStringLiteral(" wird geöffnet"));

    // Steps 6 and 7: session and connection with the candidate keys.
    gProg->ShowWaitInfo(name + QStringLiteral(" wird verbunden"));
    try {
        FConnection = remote ? db::Connection::openServer(DBConnection.Login()) : openLocal(folder, true, true);
        if (remote)
            FConnection->setLostHandler(VerbindungVerlorenFrage());
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        const bool keyFailed = e.code() == db::ErrorCode::WrongKey || e.code() == db::ErrorCode::Cancelled;
        const QString code = e.code() == db::ErrorCode::NoCipher ? QStringLiteral("FS 1")
                             : keyFailed                           ? QStringLiteral("TBO 10")
                                                                   : QStringLiteral("FDB");
        dbError(code, DBErrorContent(e));
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
        return false;
    }
    // A file put into the data folder by hand is used only when it holds nothing
    // the engine would run by itself (before any statement writes to it).
    if (!remote) {
        QString problem;
        try {
            problem = SchoolFileProblem(*FConnection);
        } catch (const db::Error &e) {
            problem = e.message();
        }
        if (!problem.isEmpty()) {
            FConnection.reset();
            gProg->HideWaitInfo();
            dbError(QStringLiteral("FDB"), QStringLiteral("Die Datenbank <b>") + MsgText(name) +
                                               QStringLiteral("</b> wird nicht geöffnet: ") + MsgText(problem) +
                                               QStringLiteral(".<br><br>") + MsgText(QDir::toNativeSeparators(folder)));
            gProg->FAFileName.clear();
            gProg->FDataBase.clear();
            return false;
        }
        KeepSchoolFilesPrivate(folder);
    }
    gProg->DBSessionName = QStringLiteral("ZL_Session");
    gProg->DBDataBaseName = name;
    db::Connection &c = *FConnection;

    // Step 8: missing tables; every table of a script is checked.
    gProg->ShowWaitInfo(QStringLiteral("Datenbanktabellen werden angelegt"));
    try {
        db::Transaction tx(c);
        for (const char *script : kMainScripts)
            ExecSQLResource(QString::fromLatin1(script));
        tx.commit();
    } catch (const db::Error &e) {
        dbError(QStringLiteral("TBC"), DBErrorContent(e));
    }

    tabellenschritte(c);

    // Step 9: schema version, compared as (major, minor).
    gProg->ShowWaitInfo(QStringLiteral("Datenbankversion wird geprüft"));
    try {
        const db::TableStamp expected{true, gProg->DBMajorVersion, gProg->DBMinorVersion, {}};
        const db::TableStamp stamp = db::readStamp(c, QStringLiteral("Schueler"));
        if (expected < stamp) {
            throw db::Error(db::ErrorCode::NewerVersion, QStringLiteral("%1.%2").arg(stamp.major).arg(stamp.minor));
        }
        if (stamp < expected) {
            ShowStatusNotice(111);
            gProg->ShowWaitInfo(QStringLiteral("Datenbankreparatur: Schritt 1 von 2"));
            const bool repaired = repairOn(c);
            gProg->ShowWaitInfo(QStringLiteral("Datenbankreparatur: Schritt 2 von 2"));
            optimiseOn(c);
            if (!repaired)
                throw db::Error(db::ErrorCode::General, QStringLiteral("Die Datenbank konnte nicht aktualisiert werden."));
            ui::Presenter::instance().signal(QStringLiteral("signal"));
            ShowStatusNotice(112);
        }
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        dbError(QStringLiteral("FVS"), DBErrorContent(e));
        FConnection.reset();
        return false;
    }
    ensureInternalIndexes(c);

    // Step 10: the pupil and report-card tables must be readable.
    try {
        // A row read from each says the table is there and readable; counting the rows
        // would read the whole history.
        gProg->ShowWaitInfo(QStringLiteral("Schülerdaten werden gelesen"));
        c.scalar(QStringLiteral("SELECT ID FROM Schueler LIMIT 1"));
        gProg->ShowWaitInfo(QStringLiteral("Zeugnisse werden gelesen"));
        c.scalar(QStringLiteral("SELECT ID FROM Zeugnisse LIMIT 1"));
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        FConnection.reset();
        gProg->DBOpen = false;
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
        dbError(QStringLiteral("TBO 10"), DBErrorContent(e));
        return false;
    }
    gProg->DBOpen = true;

    // Step 11: read-only state.
    bool readOnly = c.isReadOnly();
    if (remote) {
        try {
            readOnly = !c.scalar(QStringLiteral("SELECT has_table_privilege('schueler', 'UPDATE')")).toBool();
        } catch (const db::Error &) {
            readOnly = true;
        }
    } else if (!readOnly) {
        readOnly = !QFileInfo(folder).isWritable();
    }
    gProg->ReadOnly = readOnly;

    // Step 12: orders of the pupil and report-card lists.
    gProg->ShowWaitInfo(QStringLiteral("Schülerdaten werden sortiert"));
    // The order chosen last time ("Schüler sortiert nach"), kept in the user settings.
    IndexSchueler = UserSettings.IndexSchueler;
    const db::TableDef *schueler = TableDefinition(QStringLiteral("Schueler"));
    SchuelerOrderBy = schueler ? schueler->orderBy(IndexSchueler, &c.dialect()) : QString();
    // An unknown or empty index name is the primary order, by ID.
    if (SchuelerOrderBy.isEmpty()) {
        IndexSchueler.clear();
        UserSettings.IndexSchueler.clear();
        SchuelerOrderBy = QStringLiteral("ID");
    }
    gProg->ShowWaitInfo(QStringLiteral("Zeugnisliste wird sortiert"));
    const db::TableDef *zeugnisse = TableDefinition(QStringLiteral("Zeugnisse"));
    ZeugnisOrderBy = zeugnisse ? zeugnisse->orderBy(QStringLiteral("ixSchueler"), &c.dialect()) : QString();

    // Steps 13 to 18: settings and the services of the other parts; failures are reported, opening goes on.
    auto step = [&](const QString &waitText, const QString &code, const std::function<void()> &work) {
        if (!waitText.isEmpty())
            gProg->ShowWaitInfo(waitText);
        try {
            work();
        } catch (const db::Error &e) {
            dbError(code, e.code() == db::ErrorCode::AccessDenied && (code == QLatin1String("TBO 11") || code == QLatin1String("TBO 13"))
                              ? MsgText(e.message()) + QStringLiteral(" - (") + MsgText(GetDBDir()) + QLatin1Char(')')
                              : DBErrorContent(e));
        } catch (const std::exception &e) {
            dbError(code, MsgText(QString::fromLocal8Bit(e.what())));
        }
    };
    auto script = [](const char *resource) { return [resource] { ExecSQLResource(QString::fromLatin1(resource)); }; };
    struct Service {
        const char *waitText;  // empty: the wait text stays
        const char *code;
        std::function<void()> tables;  // what the service needs in the database, set up here
        std::function<void()> *setup;  // the service itself, provided by its part
    };
    const Service services[] = {
        {"Programmeinstellungen werden gelesen", "TBO 11", [] { gOptions->Setup(); }, &LoadDBSettings},
        {"Textbausteinsammlung wird gelesen", "TBO 12", script("SQL_DBISAM_CreateTables_Textbau"), &SetupTextbausteine},
        {"Schuldaten werden gelesen", "TBO 13", {}, &LoadSchuldaten},
        {"Dokumentensammlung wird geöffnet", "TBO 14", script("SQL_DBISAM_CreateTables_Dokumente"), &SetupDokumente},
        {"Formularsammlung wird geöffnet", "TBO 15",
         [] {
             // The collection is not needed to open the school: its own message, then on.
             try {
                 ExecSQLResource(QStringLiteral("SQL_DBISAM_CreateTables_Formulare"));
             } catch (const db::Error &) {
                 ShowPlainMessage(QStringLiteral("Fehler beim Erstellen der Formularsammlung"));
             }
         },
         &SetupFormulare},
        {"", "TBO 16", {}, &ListZeugnisse},
    };
    for (const Service &service : services) {
        step(QString::fromUtf8(service.waitText), QString::fromLatin1(service.code), [&] {
            if (service.tables)
                service.tables();
            if (*service.setup)
                (*service.setup)();
        });
    }
    if (!gProg->ReadOnly)
        step(QString(), QStringLiteral("TBO 17"), [&] { SchuelerGuidsVergeben(c); });

    // Step 19: empty selection lists from the built-in lists, in one transaction.
    if (!gProg->ReadOnly) {
        try {
            db::Transaction tx(c);
            try {
                gOptions->FillEmptyDefaultLists();
                tx.commit();
            } catch (const db::Error &e) {
                ShowPlainMessage(QStringLiteral("Fehler beim Laden der Vorgabedaten"));
                dbError(QStringLiteral("D1"), QStringLiteral("Fehler beim Laden der Vorgabedaten<br>") + DBErrorContent(e),
                        QStringLiteral("W"));
            }
        } catch (const db::Error &e) {
            dbError(QStringLiteral("D2"), DBErrorContent(e), QStringLiteral("W"));
        }
    }

    // Step 20: data updates the repair could not finish.
    if (mUpdate6 || mUpdate7) {
        const bool ok = (!mUpdate6 || update6On(c)) && (!mUpdate7 || update7On(c));
        if (!ok)
            ShowPlainMessage(QStringLiteral("Fehler beim Datenbankupdate der Hauptversion"));
    }

    // Step 21: template folders.
    try {
        if (!ForceDirectoriesSafe(gProg->TemplateDir()) || !ForceDirectoriesSafe(gProg->TemplateDir() + QStringLiteral("Bilder")))
            throw db::Error(db::ErrorCode::AccessDenied, gProg->TemplateDir());
        if (CreateVorlagenOrdner)
            CreateVorlagenOrdner();
    } catch (const db::Error &e) {
        dbError(QStringLiteral("FM"), DBErrorContent(e) + QStringLiteral("<br><br>") + MsgText(QDir::toNativeSeparators(gProg->TemplateDir())), QStringLiteral("W"));
    }

    // Step 22. The run's temporary folder is kept: documents opened from it may still be in use.
    gProg->HideWaitInfo();
    if (gProg->ReadOnly)
        ShowStatusNotice(120);
    return false;
}

int SchuelerGuidsVergeben(db::Connection &c)
{
    // Every opening asks, so the pupils without one are sought through the GUID's index:
    // an empty or blank GUID sorts before every GUID given ("{..." or a hex digit).
    const QString ohneGuid = QStringLiteral("(GUID IS NULL OR GUID < '0') AND COALESCE(TRIM(GUID), '') = ''");
    QList<qint64> ohne;
    {
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + ohneGuid);
        while (q.next())
            ohne << q.value(0).toLongLong();
    }
    if (ohne.isEmpty())
        return 0;
    // Another machine may give the same pupils theirs meanwhile: the first GUID stays.
    int vergeben = 0;
    db::Transaction tx(c);
    for (const qint64 id : std::as_const(ohne))
        vergeben += c.exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S AND ") + ohneGuid,
                           {{QStringLiteral("G"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                            {QStringLiteral("S"), id}});
    tx.commit();
    return vergeben;
}

bool TdmData::DBClose()
{
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FConnection) {
        try {
            db::optimiseBeforeClose(*FConnection);
        } catch (const db::Error &) {
            // statistics only: closing goes on
        }
    }
    FConnection.reset();
    gProg->DBOpen = false;
    QDir::setCurrent(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ADBFilterStr.clear();
    QApplication::restoreOverrideCursor();
    return true;
}

bool TdmData::DBSelect()
{
    if (!DBChooser)
        return false;
    const bool chosen = DBChooser(gProg->DataDir());
    if (!chosen || DBConnection.DataBase.isEmpty()) {
        DBConnection.DataBase.clear();
        return false;
    }
    DBClose();
    gProg->Password.clear();
    gProg->FAFileName = DBConnection.DataBase;
    gProg->FDataBase = DBConnection.DataBase;
    gProg->ShowWaitInfo(DBConnection.DataBase + QStringLiteral(" öffnen"));
    DBOpen(false);
    gProg->HideWaitInfo();
    return gProg->DBOpen;
}

bool TdmData::DBNew(const QString &aDBName)
{
    if (!NewDBDialog)
        return false;
    NewDBChoice choice;
    choice.Name = aDBName;
    if (!NewDBDialog(aDBName, choice))
        return false;
    NewSchoolDefaults.Bundesland = choice.Bundesland;
    NewSchoolDefaults.Schulformen = QStringLiteral("GS");
    NewSchoolDefaults.StufeVon = 1;
    NewSchoolDefaults.StufeBis = 13;
    NewSchoolDefaults.Gruppenbezeichnung = QStringLiteral("Klasse");
    NewSchoolDefaults.Schulname = QStringLiteral("<Schulname>");
    bool result = false;
    if (!choice.Name.trimmed().isEmpty()) {
        const QString folderName = MakeValidFileName(choice.Name.trimmed(), true);
        const QString path = SafeFilePath(gProg->DataDir(), folderName);
        if (folderName.isEmpty() || folderName.startsWith(QLatin1Char('.')) || path.isEmpty() || !ForceDirectoriesSafe(path)) {
            ShowStatusNotice(100);
        } else {
            ui::Presenter::instance().signal(QStringLiteral("signal"));
            result = true;
        }
    }
    if (choice.Musterformulare && TemplateDownload) {
        const int answer = ShowQuestionDialog(
            nullptr, QStringLiteral("Musterzeugnisformulare installieren"),
            QStringLiteral("Im nächsten Schritt wird eine Internetverbindung zu ") + QString::fromLatin1(kvversion::MakerWebAddress) +
                QStringLiteral(" aufgebaut und nach neuen Musterformularen gesucht.<BR><BR>Falls keine Internetzugang vorhanden ist "
                               "oder Sie eigene Zeugnisformulare von Ihrer Schule erhalten, können Sie die Formulare später im "
                               "Programm unter \"Hilfe>Updates>Formulare\" aus einer Formulardatei installieren."),
            QStringLiteral("Weiter zum Formulardownload"), QStringLiteral("Keine Formulare installieren"));
        if (answer == 1)
            TemplateDownload();
    }
    return result;
}

bool TdmData::RecoverInterruptedSwaps()
{
    const TZLSwapRecovery recovery = ZLRecoverSwaps(gProg->DataDir());
    ZLRemoveUnfinishedBackups(gProg->DataDir() + QStringLiteral("Backup"));
    if (!gProg->BackupDir().isEmpty())
        ZLRemoveUnfinishedBackups(gProg->BackupDir());
    if (!recovery.any())
        return false;
    ShowMessageDialog(nullptr, QStringLiteral("Unterbrochener Vorgang"), ZLSwapRecoveryText(recovery),
                      recovery.failed.isEmpty() && recovery.unfinished.isEmpty() ? QStringLiteral("I")
                                                                                 : QStringLiteral("W"));
    return true;
}

bool TdmData::mayCreateDatabaseIn(const QString &folder) const
{
    // A new school (no folder, or an empty one) gets its database file. A folder
    // with documents, pictures or backups but without the file may have lost its
    // database: an empty one is created only when the user says so.
    if (QFileInfo::exists(QDir(folder).filePath(DatabaseFileName())) || !QFileInfo(folder).isDir() || IsFolderEmpty(folder))
        return true;
    return ShowQuestionDialog(
               nullptr, QStringLiteral("Datenbankdatei fehlt"),
               QStringLiteral("Im Ordner der Schule <b>") + MsgText(QFileInfo(folder).fileName()) +
                   QStringLiteral("</b> liegen Dateien, aber die Datenbankdatei <b>") + DatabaseFileName() +
                   QStringLiteral("</b> fehlt.<br><br>") + MsgText(QDir::toNativeSeparators(folder)) +
                   QStringLiteral("<br><br>Falls die Daten dieser Schule in einer Datensicherung vorliegen, wählen Sie "
                                  "\"Abbrechen\" und stellen Sie die Schule unter \"Datensicherung\" wieder her.<br><br>"
                                  "Soll eine neue, leere Datenbank angelegt werden? Die Dateien im Ordner bleiben erhalten."),
               QStringLiteral("Leere Datenbank anlegen"), QStringLiteral("Abbrechen")) == 1;
}

void TdmData::DBFlushBuffers()
{
    // Every change is committed when its statement or transaction ends; nothing is buffered.
}

// ---------------------------------------------------------------- maintenance

void TdmData::closeForMaintenance(const QString &aDataBase)
{
    if (FConnection && (FConnection->engine() == db::Engine::PostgreSQL ||
                        QDir::cleanPath(QFileInfo(FConnection->filePath()).absolutePath()) == QDir::cleanPath(aDataBase)))
        DBClose();
}

template <typename F>
bool TdmData::onDatabase(const QString &aDataBase, const QString &failureCode, F work)
{
    // During an opening the module's own connection is used; otherwise the database
    // is closed and worked on through a connection of its own.
    if (FConnection && !gProg->DBOpen)
        return work(*FConnection);
    const bool remote = DBConnection.Kind == QLatin1String("R");
    closeForMaintenance(remote ? QString() : aDataBase);
    std::unique_ptr<db::Connection> c;
    try {
        c = remote ? db::Connection::openServer(DBConnection.Login()) : openLocal(aDataBase, true);
    } catch (const db::Error &e) {
        dbError(failureCode, DBErrorContent(e), QStringLiteral("W"));
        return false;
    }
    return work(*c);
}

bool TdmData::DBRepair(const QString &aDataBase)
{
    const bool local = DBConnection.Kind != QLatin1String("R");
    if (local && !(FConnection && !gProg->DBOpen)) {
        closeForMaintenance(aDataBase);
        if (!salvageDamagedFile(aDataBase))
            return false;
    }
    return onDatabase(aDataBase, QStringLiteral("R0"), [this](db::Connection &c) {
        const bool repaired = repairOn(c);
        analyseHistoryTables(c);
        return repaired;
    });
}

bool TdmData::salvageDamagedFile(const QString &folder)
{
    // A damaged file is copied row by row into a new one; the damaged file is kept beside it.
    const QString file = QDir(folder).filePath(DatabaseFileName());
    if (!QFile::exists(file))
        return true;
    QStringList problems;
    QString key;
    qint64 lost = 0;
    // Not through the guarded helpers: the repair's new file lies in the school's own
    // folder under its work lock, and start-up recovery knows it by this name.
    const QString neu = file + QStringLiteral(".neu");
    os::WorkLock writing(neu);
    try {
        auto c = openLocal(folder, true);
        problems = db::integrityCheck(*c);
        key = c->key();
        if (problems.isEmpty())
            return true;
        gProg->ShowWaitInfo(QStringLiteral("Datenbankreparatur: lesbare Daten werden kopiert"));
        lost = db::salvage(*c, neu, key, AllTableDefinitions());
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        QFile::remove(neu);
        dbError(QStringLiteral("R0"), DBErrorContent(e), QStringLiteral("W"));
        return false;
    }
    gProg->HideWaitInfo();
    const QString kept = file + os::Clock::now().toString(QStringLiteral("'.beschaedigt-'yyyyMMdd-HHmmss"));
    const TZLSwap swap{file, neu, kept, true, QString(), DatabaseCompanions(),
                       QStringLiteral("Reparatur der Datenbank ") + QDir(folder).dirName()};
    QString error;
    if (!ZLSwapIn(swap, &error)) {
        QFile::remove(neu);
        dbError(QStringLiteral("R0"), MsgText(error), QStringLiteral("W"));
        return false;
    }
    ShowMessageDialog(nullptr, QStringLiteral("Datenbankreparatur"),
                      QStringLiteral("Die Datenbankdatei war beschädigt; ihre lesbaren Daten wurden in eine neue Datei kopiert. "
                                     "%1 Datensätze konnten nicht gelesen werden.<br><br>Die beschädigte Datei bleibt als <b>%2</b> erhalten.")
                          .arg(lost)
                          .arg(MsgText(QFileInfo(kept).fileName())),
                      QStringLiteral("W"));
    return true;
}

bool TdmData::repairOn(db::Connection &c)
{
    bool ok = true;
    auto block = [&](const char *code, const std::function<void()> &work) {
        try {
            work();
        } catch (const db::Error &e) {
            ok = false;
            dbError(QString::fromLatin1(code), DBErrorContent(e), QStringLiteral("W"));
        }
    };
    // Damaged indexes are rebuilt; a failure here shows in the blocks below.
    try {
        db::rebuildIndexes(c);
    } catch (const db::Error &) {
    }
    // Versions before this repair decide the data updates.
    const db::TableStamp schueler = db::readStamp(c, QStringLiteral("Schueler"));
    const db::TableStamp zeugnisse = db::readStamp(c, QStringLiteral("Zeugnisse"));

    // R1: columns. The creation scripts are the one definition: renamed columns
    // first, then every missing table and column; existing columns are never narrowed.
    block("R1", [&] {
        const QList<db::TableDef> all = AllTableDefinitions();
        for (const db::TableDef &t : all) {
            if (!c.tableExists(t.name))
                continue;
            if (t.name == QLatin1String("Dokumente"))
                db::renameColumns(c, t, {{QStringLiteral("SID"), QStringLiteral("PID")}});
            if (t.name == QLatin1String("Schueler")) {
                db::renameColumns(c, t, {{QStringLiteral("AGS"), QStringLiteral("AG")}, {QStringLiteral("FOE"), QStringLiteral("FU")}});
                db::renameColumns(c, t, {{QStringLiteral("SchulempfehlungFormular"), QStringLiteral("SchulempfehlungEFormular")}});
            }
            db::upgradeTable(c, t);
        }
        for (const char *script : kMainScripts)
            ExecSQLResourceUni(QString::fromLatin1(script), c);
        // The misspelt index name of old databases
        if (c.indexExists(QStringLiteral("Zeugnisse_ixSschulform")))
            c.exec(QStringLiteral("DROP INDEX Zeugnisse_ixSschulform"));
    });
    if (schueler.valid) {
        mUpdate7 = schueler.major < 7;
        mUpdate6 = schueler.major < 6;
    }
    if (zeugnisse.valid && zeugnisse.major < 7)
        mUpdate7 = true;

    // R2: clean-ups.
    block("R2", [&] {
        db::Transaction tx(c);
        for (const char *col : {"NV", "MIK", "MHBG", "MSprachlernklasse", "MFahrschueler"})
            c.exec(QStringLiteral("UPDATE Schueler SET %1 = 0 WHERE %1 IS NULL").arg(QLatin1String(col)));
        c.exec(QStringLiteral("UPDATE Schueler SET SNR = NULL WHERE SNR < 1"));
        c.exec(QStringLiteral("UPDATE Schueler SET Schulempfehlung = NULL WHERE Schulempfehlung = :v"), {{QStringLiteral("v"), QStringLiteral("--")}});
        c.exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerNr = NULL WHERE SchuelerNr = :v"), {{QStringLiteral("v"), QStringLiteral("0")}});
        c.exec(QStringLiteral("UPDATE Zeugnisse SET Geburtsdatum = NULL WHERE Geburtsdatum < :v"), {{QStringLiteral("v"), erstesGueltigesDatum()}});
        tx.commit();
    });
    // R3: tables of old text-module versions.
    block("R3", [&] {
        c.exec(QStringLiteral("DROP TABLE IF EXISTS Textbausteingruppen"));
        c.exec(QStringLiteral("DROP TABLE IF EXISTS Textbausteinsammlungen"));
        db::dropStamp(c, QStringLiteral("Textbausteingruppen"));
        db::dropStamp(c, QStringLiteral("Textbausteinsammlungen"));
    });
    // Data updates of product versions 5 and 6.
    if (mUpdate6 && !update6On(c)) {
        ok = false;
        ShowPlainMessage(QStringLiteral("Fehler beim Update von ZLS Klarventa 5 nach 6"));
    }
    if (mUpdate7 && !update7On(c)) {
        ok = false;
        ShowPlainMessage(QStringLiteral("Fehler beim Update von ZLS Klarventa 6 nach 7"));
    }
    // R4/R5: keys and indexes (the creation scripts made the keys; indexes rebuilt).
    block("R5", [&] { db::rebuildIndexes(c); });
    // R6: the current stamp, only when every block succeeded.
    if (ok) {
        block("R6", [&] {
            db::Transaction tx(c);
            for (const char *t : {"Schueler", "Zeugnisse", "Dokumente", "Notensammlung", "PGruppen", "PGruppen_MB"}) {
                const QString table = QString::fromLatin1(t);
                if (c.tableExists(table) && !stampIsNewer(c, table))
                    db::writeStamp(c, table, gProg->DBMajorVersion, gProg->DBMinorVersion,
                                   table == QLatin1String("Schueler") ? QStringLiteral("Schuelerstammdaten") : QString());
            }
            tx.commit();
        });
    }
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return ok;
}

bool TdmData::DBOptimize(const QString &aDataBase)
{
    return onDatabase(aDataBase, QStringLiteral("DBO 1"), [this](db::Connection &c) { return optimiseOn(c); });
}

bool TdmData::optimiseOn(db::Connection &c)
{
    try {
        db::optimise(c);
        return true;
    } catch (const db::Error &e) {
        dbError(QStringLiteral("DBO 2"), DBErrorContent(e), QStringLiteral("W"));
        return false;
    }
}

bool TdmData::DBUpdate6(const QString &aDataBase)
{
    return onDatabase(aDataBase, QStringLiteral("R0"), [this](db::Connection &c) { return update6On(c); });
}

bool TdmData::update6On(db::Connection &c)
{
    // The pupil remark of version 5 becomes a document; all rows or none.
    try {
        ExecSQLResourceUni(QStringLiteral("SQL_DBISAM_CreateTables_Dokumente"), c);
        db::Transaction tx(c);
        db::Rows q = c.query(QStringLiteral("SELECT ID, Bemerkung FROM Schueler WHERE Bemerkung IS NOT NULL ORDER BY ID"));
        QList<std::pair<int, QByteArray>> rows;
        while (q.next()) {
            QByteArray text = q.value(1).toByteArray();
            if (!text.isEmpty())
                rows.append({q.value(0).toInt(), text});
        }
        const QDate today = os::Clock::today();
        for (const auto &[id, text] : rows) {
            c.exec(QStringLiteral("INSERT INTO Dokumente (GUID, PID, Kategorie, Bezeichnung, Typ, Bemerkung, Daten, Ersteller, "
                                  "DatumE, DatumV, DatumB, Status) VALUES (:GUID, :PID, :Kategorie, :Bezeichnung, :Typ, '', :Daten, "
                                  "NULL, :DatumE, NULL, :DatumB, 0)"),
                   {{QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper()},
                    {QStringLiteral("PID"), id},
                    {QStringLiteral("Kategorie"), QStringLiteral("Lernentwicklung")},
                    {QStringLiteral("Bezeichnung"), QStringLiteral("Dokumentation Lernentwicklung KV5")},
                    {QStringLiteral("Typ"), QStringLiteral("WDT")},
                    {QStringLiteral("Daten"), text},
                    {QStringLiteral("DatumE"), today},
                    {QStringLiteral("DatumB"), today}});
            c.exec(QStringLiteral("UPDATE Schueler SET Bemerkung = NULL WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
        }
        tx.commit();
    } catch (const db::Error &) {
        return false;
    }
    mUpdate6 = false;
    ShowPlainMessage(QStringLiteral("Update von KV5 nach KV6 ausgeführt"));
    return true;
}

bool TdmData::DBUpdate7(const QString &aDataBase)
{
    // Run on the open school (the main window's command), the update only changes rows:
    // it works on the open connection instead of closing the school under the window.
    if (FConnection && gProg->DBOpen)
        return update7On(*FConnection);
    return onDatabase(aDataBase, QStringLiteral("R0"), [this](db::Connection &c) { return update7On(c); });
}

bool TdmData::update7On(db::Connection &c)
{
    try {
        db::Transaction tx(c);
        // Report cards without the pupil's identity get it from the pupil row.
        db::Rows q = c.query(QStringLiteral("SELECT z.ID, s.Name, s.Vorname, s.Geschlecht, s.Geburtsdatum FROM Zeugnisse z "
                                             "JOIN Schueler s ON s.ID = z.SchuelerID WHERE z.Name IS NULL OR z.Name = ''"));
        QList<db::Params> updates;
        while (q.next()) {
            updates.append({{QStringLiteral("ID"), q.value(0)},
                             {QStringLiteral("Name"), q.value(1)},
                             {QStringLiteral("Vorname"), q.value(2)},
                             {QStringLiteral("Geschlecht"), q.value(3)},
                             {QStringLiteral("Geburtsdatum"), q.value(4)}});
        }
        for (db::Params p : updates) {
            // The old zero date (30.12.1899) is no birth date: the clean-up before has removed
            // such dates from the report cards, and the copy must not bring them back.
            const QVariant geburtsdatum = p.value(QStringLiteral("Geburtsdatum"));
            const QDate datum = geburtsdatum.typeId() == QMetaType::QDate
                                    ? geburtsdatum.toDate()
                                    : QDate::fromString(geburtsdatum.toString().left(10), Qt::ISODate);
            const bool withDate = datum.isValid() && datum >= erstesGueltigesDatum();
            if (!withDate)
                p.remove(QStringLiteral("Geburtsdatum"));
            if (withDate)
                c.exec(QStringLiteral("UPDATE Zeugnisse SET Name = :Name, Vorname = :Vorname, Geschlecht = :Geschlecht, "
                                      "Geburtsdatum = :Geburtsdatum WHERE ID = :ID"),
                       p);
            else
                c.exec(QStringLiteral("UPDATE Zeugnisse SET Name = :Name, Vorname = :Vorname, Geschlecht = :Geschlecht WHERE ID = :ID"),
                       p);
            QApplication::processEvents();
        }
        for (const char *col : {"Schulempfehlung", "SchulempfehlungTR", "SchulempfehlungEW", "SchulempfehlungAM"}) {
            for (const auto &[from, to] : {std::pair{"GE", "IGS"}, std::pair{"OS", "OBS"}, std::pair{"FÖ", "FÖS"}})
                c.exec(QStringLiteral("UPDATE Schueler SET %1 = :neu WHERE %1 = :alt").arg(QLatin1String(col)),
                       {{QStringLiteral("neu"), s(to)}, {QStringLiteral("alt"), s(from)}});
        }
        tx.commit();
    } catch (const db::Error &) {
        return false;
    }
    mUpdate7 = false;
    ShowMessageDialog(nullptr, QStringLiteral("Datenbankupdate"), QStringLiteral("Update von ZLS Klarventa 6 nach 7 ausgeführt"),
                      QStringLiteral("I"));
    return true;
}

bool TdmData::DBVersionSet(const QString &aDataBase)
{
    return onDatabase(aDataBase, QStringLiteral("DBSV 1"), [](db::Connection &c) {
        try {
            db::Transaction tx(c);
            for (const char *t : {"Schueler", "Zeugnisse", "Dokumente", "Notensammlung"}) {
                const QString table = QString::fromLatin1(t);
                if (c.tableExists(table) && !stampIsNewer(c, table))
                    db::writeStamp(c, table, gProg->DBMajorVersion, gProg->DBMinorVersion,
                                   table == QLatin1String("Schueler") ? QStringLiteral("Schuelerstammdaten") : QString());
            }
            tx.commit();
        } catch (const db::Error &e) {
            dbError(QStringLiteral("DBSV 1"), DBErrorContent(e), QStringLiteral("W"));
            return false;
        }
        ui::Presenter::instance().signal(QStringLiteral("signal"));
        return true;
    });
}

bool TdmData::DBEmpty()
{
    try {
        db::Connection &c = DB();
        db::Transaction tx(c);
        for (const char *t : {"Schueler", "Zeugnisse", "Fehlzeiten", "PGruppen_MB", "Dokumente"}) {
            if (c.tableExists(QString::fromLatin1(t)))
                c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        tx.commit();
        return true;
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Datenbankfehler"), DBErrorContent(e), QStringLiteral("E"));
        return false;
    }
}

// ---------------------------------------------------------------- password, backup, restore

bool TdmData::DBSetPassword(const QString &NewPassword, const QString &folder)
{
    const QString key = NewPassword.isEmpty() ? gProg->DefaultPW : NewPassword + PasswordSuffix();
    const QString dbFolder = folder.isEmpty() ? GetDBDir() : folder;
    bool rekeyedCurrent = false;
    std::unique_ptr<db::Connection> own;
    db::Connection *c = FConnection.get();
    try {
        // The open connection serves only when it is the file of that folder.
        if (c && (c->engine() != db::Engine::SQLite ||
                  QFileInfo(c->filePath()).absoluteFilePath() !=
                      QFileInfo(QDir(dbFolder).filePath(DatabaseFileName())).absoluteFilePath()))
            c = folder.isEmpty() ? c : nullptr;
        if (!c) {
            try {
                own = openLocal(dbFolder, true);
            } catch (const db::Error &e) {
                dbError(QStringLiteral("PW 1"), DBErrorContent(e), QStringLiteral("W"));
                throw;
            }
            c = own.get();
        }
        if (c->engine() != db::Engine::SQLite)
            throw db::Error(db::ErrorCode::General,
                            QStringLiteral("Datenbanken auf dem Datenbankserver schützt die Anmeldung am Server."));
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler Passwortänderung"), DBErrorContent(e), QStringLiteral("W"));
        return false;
    }
    try {
        // One key encrypts the whole file, all tables alike. It is done only when
        // the file opens with the new key; otherwise the old one still holds.
        c->rekey(key);
        rekeyedCurrent = c == FConnection.get() || isCurrentSchoolFolder(dbFolder);
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler Passwortänderung"),
                          (NewPassword.isEmpty()
                               ? QStringLiteral("Das Datenbankkennwort wurde nicht entfernt; die Daten bleiben mit dem "
                                                "bisherigen Kennwort verschlüsselt.<br><br>")
                               : QStringLiteral("Das Datenbankkennwort wurde nicht geändert; es gilt weiterhin das "
                                                "bisherige Kennwort.<br><br>")) +
                              DBErrorContent(e),
                          QStringLiteral("W"));
        return false;
    }
    // Another school's new password is not the program's: the current school keeps its own.
    if (rekeyedCurrent)
        gProg->Password = NewPassword;
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    ShowPlainMessage(NewPassword.isEmpty() ? QStringLiteral("Das Datenbankkennwort wurde entfernt.")
                                           : QStringLiteral("Das Datenbankkennwort wurde geändert. Daten werden verschlüsselt gespeichert."));
    return true;
}

QString TdmData::BackupFileName(const QDateTime &moment) const
{
    QString folder = gProg->BackupDir();
    if (folder.isEmpty())
        folder = gProg->DataDir() + QStringLiteral("Backup/");
    return IncludePathDelimiter(folder) + gProg->PBackupProgCode + gProg->FDataBase + QLatin1Char('_') +
           moment.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".bkp");
}

QString TdmData::BackupDescription(const QString &dataBase, const QDateTime &moment)
{
    return dataBase + QStringLiteral(" # Datenbanksicherung ") + moment.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString TdmData::RestoreFolderName(const QString &description)
{
    QString name = description.section(QLatin1Char('#'), 0, 0).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Wiederherstellung");
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    name = MakeValidFileName(name, true).trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return QString();
    return name;
}

QString TdmData::DataBaseBackup()
{
    if (gProg->FDataBase.isEmpty() || !FConnection)
        return QString();
    const QDateTime now = os::Clock::now();
    QString file = BackupFileName(now);
    const QString folder = QFileInfo(file).absolutePath();
    if (!ForceDirectoriesSafe(folder) || !QFileInfo(folder).isDir()) {
        dbError(QStringLiteral("DS1"), QStringLiteral("Datenbanksicherung konnten nicht angelegt werden"), QStringLiteral("W"));
        return QString();
    }
    // Two backups in one minute get their own files: the backup itself takes the
    // first free name (numbered, then one no one can predict), and the box names
    // the file it wrote.
    WaitGuard wait;
    gProg->ShowWaitInfo(QStringLiteral("Automatische Datenbanksicherung"));
    try {
        db::BackupInfo info{BackupDescription(gProg->FDataBase, now), kBackupTables, now};
        const QString key = FConnection->engine() == db::Engine::SQLite
                                ? FConnection->key()
                                : (gProg->Password.isEmpty() ? gProg->DefaultPW : gProg->Password + PasswordSuffix());
        file = db::writeBackup(*FConnection, file, key, info, AllTableDefinitions());
    } catch (const db::Error &e) {
        gProg->HideWaitInfo();
        if (e.code() == db::ErrorCode::ConnectionLost) {
            // The school's database itself failed, not the backup file.
            dbError(QStringLiteral("DS2"), QStringLiteral("Fehler beim Anlegen der Datenbanksicherung<br>") + DBErrorContent(e),
                    QStringLiteral("W"));
        } else {
            // The backup file could not be made (folder not writable, disk full, no free
            // name): the sentence the user knows, with the reason below it.
            ShowPlainMessage(QStringLiteral("Automatische Datenbanksicherung konnte nicht angelegt werden.\n\n") +
                             FehlerText(e));
        }
        return QString();
    }
    gProg->HideWaitInfo();
    ShowPlainMessage(QDir::toNativeSeparators(file));
    return file;
}

bool TdmData::DataBaseRestore(const QString &ABackupFile)
{
    if (!QFileInfo(ABackupFile).isFile())
        return false;
    std::unique_ptr<db::Connection> backup;
    db::BackupInfo info;
    try {
        const QString shownName = QFileInfo(ABackupFile).fileName();
        backup = db::Connection::openFile(ABackupFile, db::KeyRequest{KeyCandidates(QString()), [shownName](int) -> QStringList {
                                                                          const QString typed = gProg->GetDBPassword(shownName);
                                                                          if (typed.isEmpty())
                                                                              return {};
                                                                          return {typed, typed + PasswordSuffix(), typed + PasswordSuffix2()};
                                                                      }},
                                          true);
        info = db::readBackupInfo(*backup, AllTableDefinitions());
    } catch (const db::Error &) {
        ShowPlainMessage(QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten"));
        return false;
    }
    // The target stays a plain folder inside the data folder.
    const QString name = RestoreFolderName(info.description);
    const QString folder = name.isEmpty() ? QString() : SafeFilePath(gProg->DataDir(), name);
    if (folder.isEmpty() || !IsPathInsideFolder(gProg->DataDir(), folder)) {
        ShowPlainMessage(QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten"));
        return false;
    }
    const QString target = QDir(folder).filePath(DatabaseFileName());
    if (QFile::exists(target)) {
        const int answer = ShowQuestionDialog(nullptr, QStringLiteral("Datenbank wiederherstellen"),
                                              QStringLiteral("Die Datenbank <b>") + MsgText(name) +
                                                  QStringLiteral("</b> ist bereits vorhanden. Sollen ihre Daten durch die "
                                                                 "Datensicherung ersetzt werden?"),
                                              QStringLiteral("Datenbank ersetzen"), QStringLiteral("Abbrechen"));
        if (answer != 1)
            return false;
        closeForMaintenance(folder);
    }
    WaitGuard wait;
    gProg->ShowWaitInfo(QStringLiteral("Wiederherstellung der Datenbank"));
    const QString partial = target + QStringLiteral(".restore");
    auto removePartial = [&partial] {
        QFile::remove(partial);
        for (const QString &suffix : DatabaseCompanions())
            QFile::remove(partial + suffix);
    };
    QString belegt; // why the copy cannot be made, in the program's words
    try {
        if (!ForceDirectoriesSafe(folder))
            throw db::Error(db::ErrorCode::AccessDenied, folder);
        // Marks the copy as work in progress until it is complete and noted.
        os::WorkLock writing(partial);
        if (!writing.isLocked()) {
            const QString voll = NoRoomText(folder, 1);
            belegt = writing.heldByOther()
                         ? QStringLiteral("Die Datenbank wird gerade von einem anderen Programmlauf wiederhergestellt.")
                         : (voll.isEmpty() ? QStringLiteral("Im Ordner %1 kann nicht geschrieben werden.")
                                                 .arg(QDir::toNativeSeparators(folder))
                                           : voll);
            throw db::Error(db::ErrorCode::TableLocked, belegt);
        }
        // A journal left by an earlier copy would be rolled into this one.
        removePartial();
        {
            auto restored = db::Connection::openFile(partial, db::KeyRequest{{backup->key()}, {}});
            db::restoreBackup(*backup, *restored, info.tables, AllTableDefinitions(), [](qint64, qint64) {
                os::killPoint("restore.copy");
                return true;
            });
        }
        // Read back before it may replace anything.
        {
            auto restored = db::Connection::openFile(partial, db::KeyRequest{{backup->key()}, {}}, true);
            if (!db::integrityCheck(*restored).isEmpty())
                throw db::Error(db::ErrorCode::Damaged, partial);
            const QString count = QStringLiteral("SELECT COUNT(*) FROM %1");
            for (const db::TableDef &def : AllTableDefinitions()) {
                if (!info.tables.contains(def.name, Qt::CaseInsensitive) || !backup->tableExists(def.name))
                    continue;
                if (!restored->tableExists(def.name) ||
                    restored->scalar(count.arg(def.name)).toLongLong() != backup->scalar(count.arg(def.name)).toLongLong())
                    throw db::Error(db::ErrorCode::Damaged, def.name);
            }
        }
        os::killPoint("restore.verified");
        // The old database goes only once the restored one stands in its place.
        const TZLSwap swap{target, partial,
                           ZLSwapAsideName(target, os::Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"))),
                           false, QString(), DatabaseCompanions(),
                           QStringLiteral("Wiederherstellung der Datenbank ") + name};
        QString error;
        if (!ZLSwapIn(swap, &error))
            throw db::Error(db::ErrorCode::AccessDenied, error);
    } catch (const db::Error &e) {
        // The reason is read while the unfinished copy still takes its room.
        QString grund = NoRoomText(folder, qMax<qint64>(QFileInfo(ABackupFile).size(), 1));
        if (grund.isEmpty()) {
            switch (e.code()) {
            case db::ErrorCode::DiskFull:
            case db::ErrorCode::IoError:
            case db::ErrorCode::TransactionLost:
                grund = e.message();
                break;
            case db::ErrorCode::TableLocked:
                grund = belegt.isEmpty() ? e.message() : belegt;
                break;
            default:
                break;
            }
        }
        removePartial();
        gProg->HideWaitInfo();
        ShowPlainMessage(QStringLiteral("Fehler beim Wiederherstellen der Datenbank") +
                         (grund.isEmpty() ? QString() : QStringLiteral("\n\n") + grund));
        return false;
    }
    return true;
}

bool TdmData::DBBackup()
{
    if (!BackupWindow)
        return false;
    DBClose();
    return BackupWindow();
}

bool TdmData::DBAutoBackup()
{
    // Without the backup offer closing goes on.
    return AutoBackupDialog ? AutoBackupDialog() : true;
}

// ---------------------------------------------------------------- pupils and report cards

bool TdmData::SchuelerDelete(int id)
{
    if (!gProg->CheckPWAdmin())
        return false;
    try {
        db::Connection &c = DB();
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt() == 0)
            return false;
        if (!SchuelerLoeschenWennFrei(c, id)) {
            ShowMessageDialog(nullptr, QStringLiteral("Nicht gel\u00F6scht"),
                              QStringLiteral("Der Sch\u00FCler wurde inzwischen an einem anderen Arbeitsplatz gesperrt "
                                             "und wird nicht gel\u00F6scht."),
                              QStringLiteral("W"));
            return false;
        }
        return true;
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Datenbankfehler"), DBErrorContent(e), QStringLiteral("E"));
        return false;
    }
}

db::Params TdmData::ZeugnisNewRecord() const
{
    const auto [schuljahr, halbjahr] = AktuellesHalbjahr ? AktuellesHalbjahr() : SchuljahrHalbjahrOf(os::Clock::today());
    return {{QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper()},
            {QStringLiteral("Schuljahr"), schuljahr},
            {QStringLiteral("Halbjahr"), halbjahr}};
}

bool TdmData::DBCreateMusterdaten()
{
    try {
        if (!gProg->CheckDataDir(false))
            throw db::Error(db::ErrorCode::AccessDenied, gProg->DataDir());
        const QString folder = gProg->DataDir() + QStringLiteral("Musterschule");
        if (!ForceDirectoriesSafe(folder))
            throw db::Error(db::ErrorCode::AccessDenied, folder);
        const QString file = QDir(folder).filePath(DatabaseFileName());
        if (QFile::exists(file))
            return false;  // an existing sample school keeps its data
        os::PartialFile partial(file);
        if (!partial.isValid())
            throw db::Error(db::ErrorCode::General, partial.errorString());
        {
            auto c = db::Connection::openFile(partial.fileName(), db::KeyRequest{{gProg->DefaultPW}, {}});
            TMusterschuleGroesse groesse;
            FillMusterschule(*c, groesse);
            if (MusterZeugnisse)
                MusterZeugnisse(*c);
        }
        QString error;
        if (!partial.commit(os::PartialFile::Existing::Keep, &error))
            throw db::Error(db::ErrorCode::AccessDenied, error);
        os::PrivateFile lernfelder(QDir(folder).filePath(QStringLiteral("Lernfelder.txt")));
        if (lernfelder.open(QIODevice::WriteOnly) && os::makePrivateFile(lernfelder)
            && lernfelder.write("LF1=Lernfeld 1\r\nLF2=Lernfeld 2\r\nLF3=Lernfeld 3") >= 0)
            lernfelder.commit();
        // The school's coat of arms, which its report-card templates show.
        SaveResourceToFile(QStringLiteral("Wappen_Musterschule.bmp"), QDir(folder).filePath(QStringLiteral("wappen.bmp")));
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Erstellen der Musterdaten"), DBErrorContent(e), QStringLiteral("W"));
    } catch (const std::exception &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Erstellen der Musterdaten"), MsgText(QString::fromUtf8(e.what())),
                          QStringLiteral("W"));
    }
    return false;
}
