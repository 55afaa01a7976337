#pragma once
// The other machine of a school shared by two: a connection of its own to the
// same school database, which gives up quickly where the engine makes it wait
// for the first machine.

#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "support/PgTestServer.h"
#include "support/ScriptedPresenter.h"

#include <QStringList>
#include <QTest>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kvtest {

inline std::unique_ptr<db::Connection> zweiterArbeitsplatz(db::Connection &a)
{
    std::unique_ptr<db::Connection> b;
    if (a.engine() == db::Engine::PostgreSQL) {
        b = db::Connection::openServer(DBConnection.Login());
        b->exec(QStringLiteral("SET lock_timeout = '3s'"));
    } else {
        b = a.isEncrypted() ? db::Connection::openFile(a.filePath(), db::KeyRequest{{a.key()}, {}})
                            : db::Connection::openPlainFile(a.filePath());
        b->scalar(QStringLiteral("PRAGMA busy_timeout = 200"));
    }
    return b;
}

// The other machine on a thread and a connection of its own (from verbinden, called
// on that thread): aendern runs in a transaction that stays open for halten before it
// commits, so that this machine meets the change while it is not yet kept. Made once
// the change is made; warten() (and the destructor) wait for the commit. fehler()
// holds the engine's message when the change failed.
class AndererHaeltOffen {
public:
    AndererHaeltOffen(const std::function<std::unique_ptr<db::Connection>()> &verbinden,
                      const std::function<void(db::Connection &)> &aendern, std::chrono::milliseconds halten)
    {
        m_faden = std::thread([this, verbinden, aendern, halten] {
            try {
                std::unique_ptr<db::Connection> c = verbinden();
                db::Transaction t(*c);
                aendern(*c);
                m_stand = 1;
                std::this_thread::sleep_for(halten);
                t.commit();
            } catch (const db::Error &e) {
                m_fehler = e.message();
            }
            m_stand = 2;
        });
        while (m_stand == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~AndererHaeltOffen() { warten(); }
    AndererHaeltOffen(const AndererHaeltOffen &) = delete;
    AndererHaeltOffen &operator=(const AndererHaeltOffen &) = delete;
    void warten()
    {
        if (m_faden.joinable())
            m_faden.join();
    }
    QString fehler()
    {
        warten();
        return m_fehler;
    }

private:
    std::atomic<int> m_stand{0};
    QString m_fehler;
    std::thread m_faden;
};

// Rows of roads against what the other machine does, into a table whose columns
// are the road, "fall" and "server", tagged "<road> <case> sqlite|postgres";
// without a configured server the postgres rows are left out (not under CI).
inline void zweiArbeitsplaetzeWeitereZeilen(const QStringList &wege, const QStringList &faelle)
{
    for (const bool server : {false, true}) {
        if (server && !PgTestServer::available() && !PgTestServer::requiredByCi())
            continue;
        for (const QString &w : wege)
            for (const QString &f : faelle)
                QTest::newRow(qPrintable(w + QLatin1Char(' ') + f +
                                         (server ? QStringLiteral(" postgres") : QStringLiteral(" sqlite"))))
                    << w << f << server;
    }
}

// A row of such a table: its road (in the column wegSpalte), its case "fall" and its
// engine "server"; a server row needs the server. KV_ZWEI_ARBEITSPLAETZE_WO is where
// the row's school lives.
#define KV_ZWEI_ARBEITSPLAETZE_ZEILE(wegSpalte) \
    QFETCH(QString, wegSpalte);                 \
    QFETCH(QString, fall);                      \
    QFETCH(bool, server);                       \
    if (server)                                 \
    KV_REQUIRE_PG()
#define KV_ZWEI_ARBEITSPLAETZE_WO (server ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local)

// The table's columns (wegSpalte names the road's), then its rows.
inline void zweiArbeitsplaetzeZeilen(const char *wegSpalte, const QStringList &wege, const QStringList &faelle)
{
    QTest::addColumn<QString>(wegSpalte);
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("server");
    zweiArbeitsplaetzeWeitereZeilen(wege, faelle);
}

// A row of a table whose columns are the road "weg" and "fall", where the server ends
// the session (no engine but the server): tagged "<road> <case> postgres".
inline void verbindungsZeile(const char *weg, const char *fall)
{
    QTest::newRow(qPrintable(QStringLiteral("%1 %2 postgres").arg(QLatin1String(weg), QLatin1String(fall))))
        << QString::fromLatin1(weg) << QString::fromLatin1(fall);
}

// The server ends the first machine's session from the other one's connection, as a
// cut cable or a restarted server would.
inline void sitzungBeenden(db::Connection &a, db::Connection &b)
{
    const QVariant pid = a.scalar(QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(b.scalar(QStringLiteral("SELECT pg_terminate_backend(:P)"), {{QStringLiteral("P"), pid}}).toBool());
    QTRY_COMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P"), {{QStringLiteral("P"), pid}})
                     .toInt(),
                 0);
}

// The messages shown since ab (an index into the presenter's list) told of the lost
// connection in German and offered "Neu verbinden", and none showed the engine's text.
inline void verbindungVerlorenGesagt(qsizetype ab)
{
    QVERIFY2(presenter().instructions().contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
             qPrintable(presenter().instructions().join(u'|')));
    bool angeboten = false;
    for (const auto &gezeigt : presenter().shown().mid(ab)) {
        angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
        const QString alles = gezeigt.instruction + gezeigt.content;
        QVERIFY2(!alles.contains(QStringLiteral("terminating")) && !alles.contains(QStringLiteral("server closed")) &&
                     !alles.contains(QStringLiteral("QPSQL")) && !alles.contains(QStringLiteral("FATAL")),
                 qPrintable(alles));
    }
    QVERIFY(angeboten);
}

} // namespace kvtest
