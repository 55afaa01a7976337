#pragma once
// A fresh school database for program tests: the program's globals, the data
// module, a private data folder, and the database opened through dmData
// (locally, or on the test PostgreSQL server).

#include "support/PgTestServer.h"
#include "support/ProgramGlobals.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace db { class Connection; }

namespace kvtest {

class KeptSchool;

class SchoolDatabase {
public:
    enum class Where { Local, Server };
    // Opens (creating) the school database; check isOpen().
    explicit SchoolDatabase(Where where = Where::Local, const QString &name = QStringLiteral("Testschule"));
    // Opens a copy of a kept school (of its engine) as the data module's school.
    explicit SchoolDatabase(const KeptSchool &from, const QString &name = QStringLiteral("Testschule"));
    // A copy of a kept school beside an open one, as the second school above.
    SchoolDatabase(SchoolDatabase &beside, const QString &name, const KeptSchool &from);
    // A second school beside an open one (same engine, its own database and
    // connection), so that an office and a teacher are two databases with
    // histories of their own. It is made as the first (a copy of the empty
    // school, or by the program's opening), then held apart from the data
    // module, which keeps the first. Readers and writers are handed db().
    SchoolDatabase(SchoolDatabase &beside, const QString &name);
    ~SchoolDatabase();
    SchoolDatabase(const SchoolDatabase &) = delete;
    SchoolDatabase &operator=(const SchoolDatabase &) = delete;

    bool isOpen() const;
    // Opens the database again (after a close); true when open.
    bool reopen();
    void close();
    db::Connection &db() const;
    QString dataDir() const;      // with trailing separator
    QString folder() const;       // the school database's folder (local)
    QString name() const { return m_name; }
    Where where() const { return m_where; }
    const CaseFolder &caseFolder() const { return m_beside ? m_beside->caseFolder() : m_globals->folder(); }
    // Points the program's data folder (and, for a server school, its template
    // folder) back into this test's own folder: a main window reads the user
    // settings, which name the shared ones.
    void useOwnFolders() const;
    // Points the program's server login at a test database.
    static void pointServerAt(const PgTestDatabase &database);

private:
    friend class KeptSchool;
    // Puts a copy of the kept school where this one's database goes; false when
    // it could not.
    bool copyOf(const KeptSchool &from);
    // Runs the program's opening on this second school (the first closed
    // meanwhile and opened again after), then holds it on its own connection.
    bool openBeside();
    // A connection of this second school's own.
    std::unique_ptr<db::Connection> ownConnection() const;
    // Points the program's server login at this school's test database.
    void useServer();

    QString m_name;
    Where m_where;
    std::unique_ptr<ProgramGlobals> m_globals;
    std::unique_ptr<PgTestDatabase> m_server;
    SchoolDatabase *m_beside = nullptr;             // the school the data module keeps
    std::unique_ptr<db::Connection> m_connection;   // this one's own, beside it
    std::vector<std::unique_ptr<PgTestDatabase>> m_nachher; // of second schools, dropped with this one
};

// A school as a test's first row made it, kept so that every later row starts
// from a copy of it instead of making it again (a file copy locally, a
// template database on the server). Keeping closes the school: the server
// copies only a database nobody is connected to.
class KeptSchool {
public:
    explicit KeptSchool(SchoolDatabase &school);
    ~KeptSchool();
    KeptSchool(const KeptSchool &) = delete;
    KeptSchool &operator=(const KeptSchool &) = delete;
    SchoolDatabase::Where where() const { return m_where; }

private:
    friend class SchoolDatabase;
    SchoolDatabase::Where m_where;
    std::unique_ptr<QTemporaryDir> m_folder; // local: the copy of the file
    QString m_key;                           // ... and the key it is written with
    std::unique_ptr<PgTestDatabase> m_server;
};

}  // namespace kvtest
