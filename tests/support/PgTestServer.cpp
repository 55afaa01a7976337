/*
 * Connects the database tests to a PostgreSQL server described by KV_TEST_PG_ environment
 * variables and decides which engines a test runs on. The addEngineRows() overloads create the
 * data rows, and serverRow() and globalServerRow() tell a running test whether its row means the
 * server. A PgTestDatabase creates a database of its own and drops it when it is destroyed; both
 * go through administrieren(), whose single connection is shared under a mutex.
 */
#include "support/PgTestServer.h"

#include <QCoreApplication>
#include <QMutex>
#include <QUuid>
#include <atomic>

namespace kvtest {

namespace {
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}
std::atomic<int> g_databases{0};

// Runs an administration statement on one connection kept for the whole
// program: a new connection costs the server a process and a TLS handshake,
// more than the statement itself. A connection the server lost meanwhile is
// opened again once.
void administrieren(const QString &sql)
{
    // Held for the whole statement including the second try, so threads take turns on the
    // connection.
    static QMutex einer;
    const QMutexLocker zug(&einer);
    static std::unique_ptr<db::Connection> admin;
    for (int versuch = 0;; ++versuch) {
        try {
            if (!admin) {
                admin = db::Connection::openServer(PgTestServer::login());
                // Closed while the application still stands: the server driver needs it.
                qAddPostRoutine([] { admin.reset(); });
            }
            admin->exec(sql);
            return;
        } catch (const db::Error &) {
            // Failure on an existing connection drops it and tries once more on a new one; a
            // second failure is passed on. If opening itself failed, admin is still null and the
            // error goes out at once.
            if (versuch > 0 || !admin)
                throw;
            admin.reset();
        }
    }
}
}  // namespace

// Host and user are enough to count as configured; the port has a default.
bool PgTestServer::available()
{
    return !env("KV_TEST_PG_HOST").isEmpty() && !env("KV_TEST_PG_USER").isEmpty();
}

QString PgTestServer::missingReason()
{
    return QStringLiteral("PostgreSQL test server not configured (KV_TEST_PG_HOST etc.; start scripts/test-servers.sh)");
}

bool PgTestServer::requiredByCi()
{
    return env("CI") == QLatin1String("true");
}

db::ServerLogin PgTestServer::login(const QString &database)
{
    db::ServerLogin l;
    l.host = env("KV_TEST_PG_HOST");
    // toInt() gives 0 for a missing or non-numeric value, so "abc" leads to 5432 while "6543" is
    // kept.
    l.port = env("KV_TEST_PG_PORT").toInt() > 0 ? env("KV_TEST_PG_PORT").toInt() : 5432;
    l.user = env("KV_TEST_PG_USER");
    l.password = env("KV_TEST_PG_PASSWORD");
    l.database = database.isEmpty() ? env("KV_TEST_PG_DATABASE") : database;
    l.sslMode = QStringLiteral("require");  // the test server speaks TLS only
    l.sslRootCert = env("KV_TEST_PG_SSLROOTCERT");
    l.connectTimeoutSeconds = 5;
    return l;
}

// Same server and database as login(), but under the account from the LIMIT variables.
db::ServerLogin PgTestServer::limitedLogin(const QString &database)
{
    db::ServerLogin l = login(database);
    l.user = env("KV_TEST_PG_LIMIT_USER");
    l.password = env("KV_TEST_PG_LIMIT_PASSWORD");
    return l;
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    // On CI the row is added even without a configured server, so its absence is not hidden by a
    // skipped row.
    if (PgTestServer::available() || PgTestServer::requiredByCi())
        QTest::newRow("postgres") << QStringLiteral("postgres");
    else
        qInfo("SKIP postgres rows: %s", qPrintable(PgTestServer::missingReason()));
}

// Crosses each case with each engine, all sqlite rows first. The case "leer" becomes "leer sqlite"
// and "leer postgres"; serverRow() relies on that ending.
void addEngineRows(const QStringList &faelle)
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fall");
    const bool server = PgTestServer::available() || PgTestServer::requiredByCi();
    if (!server)
        qInfo("SKIP postgres rows: %s", qPrintable(PgTestServer::missingReason()));
    for (const char *engine : {"sqlite", "postgres"}) {
        if (!server && qstrcmp(engine, "postgres") == 0)
            continue;
        for (const QString &f : faelle)
            QTest::newRow(qPrintable(f + QLatin1Char(' ') + QLatin1String(engine))) << QString::fromLatin1(engine) << f;
    }
}

bool serverRow()
{
    // Outside a data row the tag is null, which becomes an empty array and gives false.
    const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    return tag == "postgres" || tag.endsWith(" postgres");
}

bool globalServerRow()
{
    // Needs an engine column in the test's global data, not in the data of the single function.
    QFETCH_GLOBAL(QString, engine);
    return engine == QLatin1String("postgres");
}

PgTestDatabase::PgTestDatabase() : PgTestDatabase(QString()) {}

PgTestDatabase::PgTestDatabase(const QString &templateDatabase)
{
    // Process id, counter and eight random hex digits keep parallel runs apart, as in
    // kvt_4711_3_1a2b3c4d. Only lower-case letters, digits and underscores occur, so the name
    // needs no quoting in the SQL.
    m_name = QStringLiteral("kvt_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++g_databases)
                 .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    // A copy by files: a school's many small tables copy faster so than page by page.
    if (templateDatabase.isEmpty())
        administrieren(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    else
        administrieren(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                           .arg(m_name, db::Dialect::identifier(templateDatabase)));
    // Lets the limited account connect to the new database.
    administrieren(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                       .arg(m_name, db::Dialect::identifier(qEnvironmentVariable("KV_TEST_PG_LIMIT_USER", QStringLiteral("kvtest")))));
}

PgTestDatabase::~PgTestDatabase()
{
    try {
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        administrieren(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const std::exception &e) {
        // An exception leaving a destructor would end the program, so a failed drop is only
        // reported.
        qWarning("could not drop test database %s: %s", qPrintable(m_name), e.what());
    }
}

}  // namespace kvtest
