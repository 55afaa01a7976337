#include "support/SchoolDatabase.h"

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kvtest {

namespace {

// Every school of a test program starts as the same empty school. The first of
// each engine is made through the program's whole opening and kept; each later one
// begins as a copy of it, which is what a row's school looked like after its own
// first opening: the data module's school is then opened as the program opens an
// existing school, a second one beside it just gets its own connection. Only a
// school whose opening showed nothing is kept.
class EmptySchools {
public:
    static EmptySchools &instance()
    {
        static EmptySchools schools;
        return schools;
    }

    // Puts the kept school into the (new) folder of a local school; false when
    // none is kept or the folder has its file already.
    bool copyInto(const QString &folder) const
    {
        const QString target = QDir(folder).filePath(TdmData::DatabaseFileName());
        if (!m_localKept || gProg->DefaultPW != m_localKey || QFileInfo::exists(target))
            return false;
        if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        return QFile::copy(keptFile(), target);
    }

    // Keeps the database of a local school just opened, while nothing runs on it.
    void keepLocal(const QString &folder)
    {
        if (m_localKept || !m_local.isValid())
            return;
        m_localKept = QFile::copy(QDir(folder).filePath(TdmData::DatabaseFileName()), keptFile());
        m_localKey = gProg->DefaultPW;
    }

    // The server database to copy, empty when there is none. When asked to make it,
    // it is made once through the program's opening on a database of its own, then
    // closed so that it can be a template (the data module must have no school open).
    QString serverTemplate(bool make)
    {
        if (make && !m_serverTried) {
            m_serverTried = true;
            auto made = std::make_unique<PgTestDatabase>();
            SchoolDatabase::pointServerAt(*made);
            const qsizetype shown = presenter().shown().size();
            gProg->FAFileName = made->name();
            gProg->FDataBase.clear();
            dmData->DBOpen();
            const bool ok = gProg->DBOpen && presenter().shown().size() == shown;
            dmData->DBClose();
            DBConnection.Clear();
            if (ok) {
                m_server = std::move(made);
                // Dropped while the application still stands: the server driver needs it.
                qAddPostRoutine([] { instance().m_server.reset(); });
            }
        }
        return m_server ? m_server->name() : QString();
    }

private:
    QString keptFile() const { return m_local.filePath(TdmData::DatabaseFileName()); }

    QTemporaryDir m_local{QDir::tempPath() + QStringLiteral("/kvtest-leereschule-XXXXXX")};
    bool m_localKept = false;
    QString m_localKey;
    bool m_serverTried = false;
    std::unique_ptr<PgTestDatabase> m_server;
};

}  // namespace

SchoolDatabase::SchoolDatabase(Where where, const QString &name) : m_name(name), m_where(where)
{
    m_globals = std::make_unique<ProgramGlobals>();
    gProg->FDataDir = m_globals->folder().file(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    DBConnection.Clear();
    EmptySchools &empty = EmptySchools::instance();
    bool copied = false;
    if (where == Where::Server) {
        const QString from = empty.serverTemplate(true);
        copied = !from.isEmpty();
        m_server = std::make_unique<PgTestDatabase>(from);
        useServer();
    } else {
        copied = empty.copyInto(folder());
    }
    const qsizetype shown = presenter().shown().size();
    reopen();
    if (!copied && where == Where::Local && isOpen() && presenter().shown().size() == shown)
        empty.keepLocal(folder());
}

SchoolDatabase::SchoolDatabase(const KeptSchool &from, const QString &name) : m_name(name), m_where(from.where())
{
    m_globals = std::make_unique<ProgramGlobals>();
    gProg->FDataDir = m_globals->folder().file(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    DBConnection.Clear();
    if (copyOf(from))
        reopen();
}

SchoolDatabase::SchoolDatabase(SchoolDatabase &beside, const QString &name, const KeptSchool &from)
    : m_name(name), m_where(from.where()), m_beside(&beside)
{
    if (!copyOf(from))
        return;
    try {
        m_connection = ownConnection();
    } catch (const db::Error &e) {
        qWarning("second school not opened: %s", qPrintable(e.engineText()));
    }
}

bool SchoolDatabase::copyOf(const KeptSchool &from)
{
    if (m_where == Where::Server) {
        m_server = std::make_unique<PgTestDatabase>(from.m_server->name());
        if (!m_beside)
            useServer();
        return true;
    }
    // Its file is keyed with the program's default key, which a later test's globals must share.
    const QString target = QDir(folder()).filePath(TdmData::DatabaseFileName());
    if (gProg->DefaultPW != from.m_key) {
        qWarning("kept school not copied: keyed otherwise");
        return false;
    }
    if (!QFileInfo(folder()).isDir() &&
        !(QDir().mkpath(gProg->DataDir()) &&
          QDir().mkdir(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        qWarning("kept school not copied: folder %s not made", qPrintable(folder()));
        return false;
    }
    if (!QFile::copy(from.m_folder->filePath(TdmData::DatabaseFileName()), target)) {
        qWarning("kept school not copied to %s", qPrintable(target));
        return false;
    }
    return true;
}

KeptSchool::KeptSchool(SchoolDatabase &school) : m_where(school.where())
{
    school.close();
    if (m_where == SchoolDatabase::Where::Server) {
        m_server = std::make_unique<PgTestDatabase>(school.m_server->name());
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kvtest-schule-XXXXXX"));
    m_key = gProg->DefaultPW;
    if (!QFile::copy(QDir(school.folder()).filePath(TdmData::DatabaseFileName()),
                     m_folder->filePath(TdmData::DatabaseFileName())))
        qWarning("school not kept: %s", qPrintable(school.folder()));
}

KeptSchool::~KeptSchool() = default;

void SchoolDatabase::pointServerAt(const PgTestDatabase &database)
{
    const db::ServerLogin login = database.login();
    DBConnection.Kind = QStringLiteral("R");
    DBConnection.Server = login.host;
    DBConnection.Port = login.port;
    DBConnection.DataBase = login.database;
    DBConnection.User = login.user;
    DBConnection.Password = login.password;
    DBConnection.SslMode = login.sslMode;
}

void SchoolDatabase::useServer()
{
    pointServerAt(*m_server);
    m_name = m_server->name();
}

SchoolDatabase::SchoolDatabase(SchoolDatabase &beside, const QString &name)
    : m_name(name), m_where(beside.m_where), m_beside(&beside)
{
    EmptySchools &empty = EmptySchools::instance();
    bool copied = false;
    if (m_where == Where::Server) {
        const QString from = empty.serverTemplate(false);
        copied = !from.isEmpty();
        m_server = std::make_unique<PgTestDatabase>(from);
    } else {
        copied = empty.copyInto(gProg->DataDir() + m_name);
    }
    if (!copied) {
        openBeside();
        return;
    }
    // The copy is the school as the program's opening leaves it: it gets its own
    // connection at once, and the first school stays open in the data module.
    try {
        m_connection = ownConnection();
    } catch (const db::Error &e) {
        qWarning("second school not opened: %s", qPrintable(e.engineText()));
    }
}

std::unique_ptr<db::Connection> SchoolDatabase::ownConnection() const
{
    if (m_where == Where::Server)
        return db::Connection::openServer(m_server->login());
    const QString folder = gProg->DataDir() + m_name;
    return db::Connection::openFile(QDir(folder).filePath(TdmData::DatabaseFileName()),
                                    db::KeyRequest{TdmData::KeyCandidates(folder), {}});
}

bool SchoolDatabase::openBeside()
{
    m_connection.reset();
    m_beside->close();
    const TDBConnection first = DBConnection;
    bool ok = false;
    try {
        if (m_where == Where::Server)
            useServer();
        gProg->FAFileName = m_name;
        gProg->FDataBase = m_where == Where::Local ? m_name : QString();
        dmData->DBOpen();
        if (gProg->DBOpen) {
            m_connection = ownConnection();
            ok = m_connection != nullptr;
        }
    } catch (const db::Error &e) {
        qWarning("second school not opened: %s", qPrintable(e.engineText()));
    }
    dmData->DBClose();
    DBConnection = first;
    m_beside->reopen();
    return ok;
}

SchoolDatabase::~SchoolDatabase()
{
    if (m_beside) {
        m_connection.reset();
        // Dropped after the first school: the server drops a database only
        // when the session just closed on it is gone, and checks again only
        // after a pause.
        if (m_server)
            m_beside->m_nachher.push_back(std::move(m_server));
        return;
    }
    ZLMainBodySteps().freeDataModule();
    DBConnection.Clear();
    m_globals.reset();
    m_server.reset();
    m_nachher.clear();
}

bool SchoolDatabase::reopen()
{
    if (m_beside)
        return openBeside();
    gProg->FAFileName = m_name;
    gProg->FDataBase = m_where == Where::Local ? m_name : QString();
    dmData->DBOpen();
    return gProg->DBOpen;
}

void SchoolDatabase::close()
{
    if (m_beside)
        m_connection.reset();
    else
        dmData->DBClose();
}

bool SchoolDatabase::isOpen() const
{
    if (m_beside)
        return m_connection != nullptr;
    return gProg && gProg->DBOpen && dmData && dmData->Connection();
}

db::Connection &SchoolDatabase::db() const
{
    return m_beside ? *m_connection : dmData->DB();
}

QString SchoolDatabase::dataDir() const
{
    return gProg->DataDir();
}

QString SchoolDatabase::folder() const
{
    return gProg->DataDir() + m_name;
}

void SchoolDatabase::useOwnFolders() const
{
    gProg->FDataDir = caseFolder().file(QStringLiteral("Daten"));
    gProg->FDataBase = m_name;
    if (m_where == Where::Server) {
        gProg->FTemplateDir = caseFolder().file(QStringLiteral("Daten/Formulare"));
        QDir().mkpath(gProg->TemplateDir());
    }
}

}  // namespace kvtest
