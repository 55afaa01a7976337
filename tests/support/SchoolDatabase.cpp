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
    reopen();
}

SchoolDatabase::~SchoolDatabase()
{
    ZLMainBodySteps().freeDataModule();
    DBConnection.Clear();
    m_globals.reset();
    m_server.reset();
}

bool SchoolDatabase::reopen()
{
    gProg->FAFileName = m_name;
    gProg->FDataBase = m_where == Where::Local ? m_name : QString();
    dmData->DBOpen();
    return gProg->DBOpen;
}

void SchoolDatabase::close()
{
    dmData->DBClose();
}

bool SchoolDatabase::isOpen() const
{
    return gProg && gProg->DBOpen && dmData && dmData->Connection();
}

db::Connection &SchoolDatabase::db() const
{
    return dmData->DB();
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
