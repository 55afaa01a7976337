#include "support/SchoolDatabase.h"

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"

#include <QDir>

namespace kvtest {

SchoolDatabase::SchoolDatabase(Where where, const QString &name) : m_name(name), m_where(where)
{
    m_globals = std::make_unique<ProgramGlobals>();
    gProg->FDataDir = m_globals->folder().file(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    DBConnection.Clear();
    if (where == Where::Server) {
        m_server = std::make_unique<PgTestDatabase>();
        useServer();
    }
    reopen();
}

void SchoolDatabase::useServer()
{
    const db::ServerLogin login = m_server->login();
    DBConnection.Kind = QStringLiteral("R");
    DBConnection.Server = login.host;
    DBConnection.Port = login.port;
    DBConnection.DataBase = login.database;
    DBConnection.User = login.user;
    DBConnection.Password = login.password;
    DBConnection.SslMode = login.sslMode;
    m_name = login.database;
}

SchoolDatabase::SchoolDatabase(SchoolDatabase &beside, const QString &name)
    : m_name(name), m_where(beside.m_where), m_beside(&beside)
{
    if (m_where == Where::Server)
        m_server = std::make_unique<PgTestDatabase>();
    openBeside();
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
            if (m_where == Where::Server) {
                m_connection = db::Connection::openServer(m_server->login());
            } else {
                const QString folder = gProg->DataDir() + m_name;
                m_connection = db::Connection::openFile(QDir(folder).filePath(TdmData::DatabaseFileName()),
                                                        db::KeyRequest{TdmData::KeyCandidates(folder), {}});
            }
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
        m_server.reset();
        return;
    }
    ZLMainBodySteps().freeDataModule();
    DBConnection.Clear();
    m_globals.reset();
    m_server.reset();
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
