#pragma once
// The PostgreSQL server that scripts/test-servers.sh starts for the server tests.
// Each test gets a database of its own, dropped again at the end.
//
//   KV_REQUIRE_PG();   // skips visibly without a server; fails under CI=true

#include "platform/db/Connection.h"

#include <QString>
#include <QTest>

namespace kvtest {

class PgTestServer {
public:
    // True when the environment names a server.
    static bool available();
    // Text for the skip message.
    static QString missingReason();
    static bool requiredByCi();
    // Login to the given database (the main test database when empty).
    static db::ServerLogin login(const QString &database = {});
    // The login of the role that may hold only one connection.
    static db::ServerLogin limitedLogin(const QString &database);
};

// A fresh database on the server, dropped when this goes out of scope; empty, or
// a copy of a template database (one no session is connected to).
class PgTestDatabase {
public:
    PgTestDatabase();
    explicit PgTestDatabase(const QString &templateDatabase);
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;
    QString name() const { return m_name; }
    db::ServerLogin login() const { return PgTestServer::login(m_name); }

private:
    QString m_name;
};

// Data rows "sqlite" and "postgres" (column "engine") for tests run on both back ends;
// without a configured server the postgres row is left out with a visible note (not under CI).
void addEngineRows();
// The same rows for each case of a table: column "engine" and column "fall"
// (the case), tagged "<case> sqlite" and "<case> postgres".
void addEngineRows(const QStringList &faelle);
// True in the postgres row of such a test.
bool serverRow();
// Suites whose every test runs on both back ends call addEngineRows() in
// initTestCase_data(); this is true in init() and the tests of the postgres row.
bool globalServerRow();

}  // namespace kvtest

// First line of a test run on both back ends: skips (or, under CI, fails) the server row without a server.
#define KV_ENGINE_ROW()                                                                        \
    do {                                                                                       \
        if (kvtest::serverRow())                                                               \
            KV_REQUIRE_PG();                                                                   \
    } while (false)

// First line of init() in a suite run on both back ends (global engine rows).
#define KV_GLOBAL_ENGINE_ROW()                                                                 \
    do {                                                                                       \
        if (kvtest::globalServerRow())                                                         \
            KV_REQUIRE_PG();                                                                   \
    } while (false)

#define KV_REQUIRE_PG()                                                                        \
    do {                                                                                       \
        if (!kvtest::PgTestServer::available()) {                                              \
            if (kvtest::PgTestServer::requiredByCi())                                          \
                QFAIL(qPrintable(kvtest::PgTestServer::missingReason()));                      \
            QSKIP(qPrintable(kvtest::PgTestServer::missingReason()));                          \
        }                                                                                      \
    } while (false)
