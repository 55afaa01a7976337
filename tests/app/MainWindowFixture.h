#pragma once
// A school database for main-window tests: the school tables in an unencrypted
// file or in a database on the PostgreSQL test server, filled with a synthetic
// school, and a data link over it.

#include "app/fmain.h"
#include "platform/db/Connection.h"
#include "support/PgTestServer.h"

#include <QString>
#include <map>
#include <memory>

namespace kvtest {

// Creates the school database's tables (when missing).
void createMainWindowTables(db::Connection &c);
// pupils spread over classes "5a", "5b", ... (classes per level 4, levels 5 to 10 and
// more as needed), a few leavers "<AB>", one report card per pupil and half-year of 2023/2024.
void fillSyntheticSchool(db::Connection &c, int pupils, int classes);

// The schools of a test by name: SQLite files in folders of a data folder, or one
// database per school on the PostgreSQL test server.
class SchoolStore {
public:
    SchoolStore(const QString &dataDir, bool server);
    ~SchoolStore();
    // The school's database, created with the school tables on first use.
    std::unique_ptr<db::Connection> open(const QString &name);
    bool server() const { return m_server; }
    QString dataDir() const { return m_dataDir; }
    // The server database that holds the school (server only).
    QString serverDatabase(const QString &name) const;

private:
    QString m_dataDir;
    bool m_server;
    std::map<QString, std::unique_ptr<PgTestDatabase>> m_databases;
};

// A data link over the schools of a store: select() opens the school that
// chooser() names (empty: cancel), openLast() the last one.
class FileDataLink : public TMainDataLink {
public:
    explicit FileDataLink(SchoolStore &store);
    ~FileDataLink() override;

    std::function<QString()> chooser;
    TMainDataLink::School schoolData;
    TMainViewInput switches; // only the switch fields are used
    QString index = QStringLiteral("ixName");
    int backupAnswers = 0;
    bool backupResult = true;
    int savedSettings = 0;

    bool openFolder(const QString &name);
    db::Connection *connection() const override { return m_db.get(); }
    bool select() override;
    bool openLast() override;
    void close() override;
    bool autoBackup() override;
    void forget() override;
    bool loadUserSettings() override { return true; }
    bool saveUserSettings() override
    {
        ++savedSettings;
        return true;
    }
    School school() const override { return schoolData; }
    void fillSwitches(TMainViewInput &in) const override;
    QString sessionKind() const override { return m_store.server() ? QStringLiteral("R") : QStringLiteral("L"); }
    QString serverAddress() const override;
    QString serverDatabase() const override;
    QString databaseFolder() const override;
    QString pupilIndex() const override { return index; }
    QString pupilOrderBy() const override;
    QString indexSetting() const override { return index; }
    void setPupilIndex(const QString &indexName) override { index = indexName; }

private:
    SchoolStore &m_store;
    QString m_open;
    std::unique_ptr<db::Connection> m_db;
};

} // namespace kvtest
