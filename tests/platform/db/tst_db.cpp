// The database layer on both engines: one test class, SQLite and PostgreSQL rows.

#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "support/AnderesKonto.h"
#include "support/PgTestServer.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTcpSocket>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace db;

namespace {

// Checks the database layer by doing real work on throwaway databases and comparing what comes
// back. The tables come from one script, which defs() parses; most tests create them on a
// connection from open(), which parks the temporary folder or server database in a member that
// cleanup() releases after the test. Other tests build their own folder, login or fake server,
// where the file's key, its damage or the server's answers are the point. Failures are checked
// through Error: its code, its engine number and its German message.
const char *kScript = R"(
# pupils for the tests
TABLE Kinder 7.5 Testtabelle Kinder
COLUMN ID AUTOINC
COLUMN Name VARCHAR(60)
COLUMN Vorname VARCHAR(60)
COLUMN M BOOLEAN
COLUMN Geburtsdatum DATE
COLUMN Zeit TIME
COLUMN Stempel TIMESTAMP
COLUMN Note FLOAT
COLUMN Bild BLOB
COLUMN Text MEMO
COLUMN Fächer VARCHAR(6)
INDEX ixName Name, Vorname
UNIQUE ixVorname Vorname, Geburtsdatum
TABLE Paare 1.0 Zuordnung
COLUMN GID INTEGER
COLUMN PID INTEGER
INDEX ixPID PID
)";

// Parses the script afresh on each call, so a test may change its copy, as the upgrade test does
// when it renames the table. The order follows the script: index 0 is Kinder, index 1 is Paare,
// and the tests rely on these positions. The text is read as UTF-8 because of the column Fächer.
QList<TableDef> defs()
{
    return parseTableScript(QString::fromUtf8(kScript));
}

// An encrypted file whose table Kinder (400 rows) has two damaged pages in its
// middle: the key still fits, and a read of the table starts well.
QString damagedKinderFile(const kvtest::CaseFolder &folder, const QString &name)
{
    // Returns an empty string if the file cannot be opened or turns out too small, so callers
    // check isEmpty() before they use the name.
    const QString file = folder.file(name);
    {
        // This inner block closes the connection before the raw write below. With the connection
        // still open, cached pages could hide the damage or be written over it.
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}});
        createTable(*c, defs()[0]);
        Transaction tx(*c);
        // 400 rows with 300 characters of text each make about 120 KB, well past the 40 KB the
        // size check asks for. Row i gets the name N followed by i, so the first row is N0.
        for (int i = 0; i < 400; ++i)
            c->exec(QStringLiteral("INSERT INTO Kinder (Name, Text) VALUES (:n, :t)"),
                    {{"n", QStringLiteral("N%1").arg(i)}, {"t", QString(300, QLatin1Char('x'))}});
        tx.commit();
    }
    QFile raw(file);
    if (!raw.open(QIODevice::ReadWrite) || raw.size() <= 40 * 1024)
        return {};
    // Overwrites the bytes 30720 to 32767. The size check above guarantees more than 40960 bytes,
    // so the write stays inside the file and does not lengthen it, and the beginning of the file
    // remains as the engine wrote it.
    raw.seek(30 * 1024);
    raw.write(QByteArray(2048, '\x5a'));
    return file;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row. New tests must therefore
// keep the two names in step.
class TestDb : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::CaseFolder> m_folder;
    // Owns the server database of the running test, as m_folder owns the folder of a file
    // database. Both are members and not locals of open() because they must outlive the connection
    // that open() hands out.
    std::unique_ptr<kvtest::PgTestDatabase> m_pg;

    // The engine of the current data row: a fresh database on it.
    std::unique_ptr<Connection> open()
    {
        if (kvtest::serverRow()) {
            m_pg = std::make_unique<kvtest::PgTestDatabase>();
            return Connection::openServer(m_pg->login());
        }
        m_folder = std::make_unique<kvtest::CaseFolder>();
        // The key matters beyond this line: exclusiveTransactionsTakeTurns opens the same file a
        // second time and names the same key there. Change both together.
        return Connection::openFile(m_folder->file(QStringLiteral("test.db")), KeyRequest{{QStringLiteral("k1")}, {}});
    }

private slots:
    // Qt Test calls this after every test run, also when a failed check returned early. The
    // connections held in a test's local variables are already destroyed by then, so the database
    // and the folder are no longer in use when they go.
    void cleanup()
    {
        m_pg.reset();
        m_folder.reset();
    }

    void storesValuesByConvention_data() { kvtest::addEngineRows(); }
    void storesValuesByConvention()
    {
        KV_ENGINE_ROW();
        auto c = open();
        for (const TableDef &t : defs())
            QVERIFY(createTable(*c, t));
        // The length is given because the first byte is zero and would otherwise end the text at
        // once. The five bytes are 00, 01, ff, a backslash and an x; the last two look like the
        // start of PostgreSQL's hex notation for binary data and must still come back as plain
        // content.
        const QByteArray bytes("\x00\x01\xff\\x", 5);
        // One value for each kind of column, all bound by name. The text with a quote and a
        // semicolon shows that bound values are not read as SQL, and the returned ID is used to
        // find the row again.
        const qint64 id = c->insert(QStringLiteral("INSERT INTO Kinder (Name, Vorname, M, Geburtsdatum, Zeit, Stempel, Note, Bild, Text, Fächer) "
                                                   "VALUES (:n, :v, :m, :d, :z, :s, :f, :b, :t, :fa)"),
                                    {{"n", QStringLiteral("Müller")}, {"v", QStringLiteral("Anna")}, {"m", true},
                                     {"d", QDate(2015, 2, 1)}, {"z", QTime(7, 45, 3)}, {"s", QDateTime(QDate(2024, 1, 31), QTime(14, 5))},
                                     {"f", 2.5}, {"b", bytes}, {"t", QStringLiteral("a'b;c")}, {"fa", QStringLiteral("DE")}});
        QVERIFY(id > 0);
        // An invalid QDate stands for "no date". The checks further down expect it to be stored as
        // NULL and the false as 0.
        c->insert(QStringLiteral("INSERT INTO Kinder (Name, Geburtsdatum, M) VALUES ('Leer', :d, :m)"),
                  {{"d", QDate()}, {"m", false}});
        db::Rows q = c->query(QStringLiteral("SELECT M, Geburtsdatum, Zeit, Stempel, Note, Bild, Text, Fächer FROM Kinder WHERE ID = :id"), {{"id", id}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toDate(), QDate(2015, 2, 1));
        QCOMPARE(q.value(2).toTime(), QTime(7, 45, 3));
        QCOMPARE(q.value(3).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(14, 5)));
        QCOMPARE(q.value(4).toDouble(), 2.5);
        QCOMPARE(q.value(5).toByteArray(), bytes);
        QCOMPARE(q.value(6).toString(), QStringLiteral("a'b;c"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("DE"));
        // "no date" is NULL, never a zero date; false is 0
        QVERIFY(c->scalar(QStringLiteral("SELECT Geburtsdatum FROM Kinder WHERE Name = 'Leer'")).isNull());
        // Only the second row has M = 0, hence 1. PostgreSQL has no comparison between a boolean
        // and an integer, so this also shows that a BOOLEAN column of the script can be compared
        // with a number on both engines.
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder WHERE M = 0")).toInt(), 1);
        // No row has the ID -5, so scalar() has no value to give and returns its third argument.
        QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Kinder WHERE ID = -5"), {}, QStringLiteral("none")).toString(), QStringLiteral("none"));
        // yearOf() returns a piece of SQL, not a value, so it is joined into the statement text
        // while the ID stays a bound value. For the stored date 2015-02-01 the result is 2015.
        QCOMPARE(c->scalar(QStringLiteral("SELECT ") + c->dialect().yearOf(QStringLiteral("Geburtsdatum")) +
                           QStringLiteral(" FROM Kinder WHERE ID = :id"), {{"id", id}}).toInt(), 2015);
    }

    void schemaIsIdempotentAndStamped_data() { kvtest::addEngineRows(); }
    void schemaIsIdempotentAndStamped()
    {
        KV_ENGINE_ROW();
        auto c = open();
        const QList<TableDef> tables = defs();
        // createTable() answers true when it made the table and false when the table was already
        // there, which the third call below shows. The column list is taken in between to prove
        // that the repeated call changes nothing.
        QVERIFY(createTable(*c, tables[0]));
        QVERIFY(createTable(*c, tables[1]));
        const QStringList columns = c->columns(QStringLiteral("Kinder"));
        QVERIFY(!createTable(*c, tables[0]));
        QCOMPARE(c->columns(QStringLiteral("Kinder")), columns);
        // The script gives Kinder eleven COLUMN lines, from ID to Fächer. Adding a column to the
        // script changes this number and the 9 expected further down.
        QCOMPARE(columns.size(), 11);
        // Table and column names are found without regard to case: the table was created as Kinder
        // and the column as Fächer.
        QVERIFY(c->tableExists(QStringLiteral("kinder")));
        QVERIFY(c->columnExists(QStringLiteral("Kinder"), QStringLiteral("fächer")));
        // The script calls the index ixName; in the database it carries the table's name in front.
        // Index names are shared by all tables of a schema, so two tables could otherwise not both
        // have an ixName.
        QVERIFY(c->indexExists(QStringLiteral("Kinder_ixName")));
        QVERIFY(c->indexExists(QStringLiteral("Paare_ixPID")));
        QCOMPARE(tables[0].orderBy(QStringLiteral("ixName")), QStringLiteral("Name, Vorname"));
        // The stamp comes from the TABLE line: 7.5 is split into major 7 and minor 5, and the rest
        // of the line is the description. The lookup in capitals shows that the case of the name
        // does not matter here either.
        TableStamp s = readStamp(*c, QStringLiteral("KINDER"));
        QVERIFY(s.valid);
        QCOMPARE(s.major, 7);
        QCOMPARE(s.minor, 5);
        QCOMPARE(s.description, QStringLiteral("Testtabelle Kinder"));
        // The script declares no ID for Paare, and none is added on its own.
        QVERIFY(!c->columnExists(QStringLiteral("Paare"), QStringLiteral("ID")));
        // an older table gains the missing columns, keeps its stamp until stamped
        c->exec(QStringLiteral("CREATE TABLE Alt (ID INTEGER, Name VARCHAR(60))"));
        // A copy of the definition of Kinder under another name plays the newer version of the
        // hand-made table Alt. Alt has ID and Name, so of the eleven columns nine are missing and
        // get added; the second upgrade finds nothing left to do.
        TableDef alt = tables[0];
        alt.name = QStringLiteral("Alt");
        const QStringList added = upgradeTable(*c, alt);
        QCOMPARE(added.size(), 9);
        QVERIFY(upgradeTable(*c, alt).isEmpty());
        QVERIFY(!readStamp(*c, QStringLiteral("Alt")).valid);
        // Stamping is a step of its own: upgradeTable() adds columns but leaves the table without
        // a valid stamp, as the check before this shows. Code that upgrades a table has to write
        // the stamp afterwards.
        writeStamp(*c, QStringLiteral("Alt"), 8, 0);
        TableStamp newer = readStamp(*c, QStringLiteral("Alt"));
        QVERIFY(s < newer);
        QVERIFY(!(newer < s));
        // The major number decides first and the minor only on a tie: 7.4 is below 7.5, but 8.0 is
        // not below 7.5 although its minor is smaller. The extra parentheses are needed because
        // the macro would take the commas inside the braces as separators of its arguments.
        QVERIFY((TableStamp{true, 7, 4, {}} < TableStamp{true, 7, 5, {}}));
        QVERIFY(!(TableStamp{true, 8, 0, {}} < TableStamp{true, 7, 5, {}}));
    }

    void sortsGerman_data() { kvtest::addEngineRows(); }
    void sortsGerman()
    {
        KV_ENGINE_ROW();
        auto c = open();
        const TableDef kinder = defs()[0];
        createTable(*c, kinder);
        // Six rows share the first name Eva although Vorname and Geburtsdatum form a unique index.
        // That works because the date stays NULL, and both engines treat NULLs in a unique index
        // as different from each other.
        for (const char *n : {"Zander", "Özdemir", "Ofen", "Abel", "Äpfel", "Bauer"})
            c->exec(QStringLiteral("INSERT INTO Kinder (Name, Vorname) VALUES (:n, 'Eva')"), {{"n", QString::fromUtf8(n)}});
        // Together with the Eva from the loop there are now three rows named Ofen, so the second
        // sort term has something to decide.
        c->exec(QStringLiteral("INSERT INTO Kinder (Name, Vorname) VALUES ('Ofen', 'Ömer'), ('Ofen', 'Paul')"));
        // Joins the rows in the order delivered into one string, so that a single comparison
        // checks the whole order, both names included.
        auto names = [&](const QString &orderBy) {
            db::Rows q = c->query(QStringLiteral("SELECT k.Name, k.Vorname FROM Kinder k ORDER BY ") + orderBy);
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
            return out.join(QLatin1Char(','));
        };
        // An umlaut sorts like its base letter: Äpfel comes after Abel because p follows b, and
        // Özdemir after Ofen because z follows f. By plain character codes both would land behind
        // Zander.
        const QString german = QString::fromUtf8("Abel Eva,Äpfel Eva,Bauer Eva,Ofen Eva,Ofen Ömer,Ofen Paul,Özdemir Eva,Zander Eva");
        QCOMPARE(names(c->dialect().germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
                       c->dialect().germanOrder(QStringLiteral("Vorname"))),
                 german);
        // The index order of the pupil grid and a grid's own ORDER BY list sort alike.
        QCOMPARE(names(kinder.orderBy(QStringLiteral("ixName"), &c->dialect())), german);
        // germanOrderBy() takes a ready ORDER BY list and must also recognise columns written with
        // a table alias in front.
        QCOMPARE(names(c->dialect().germanOrderBy(QStringLiteral("k.Name, k.Vorname"))), german);
        QStringList backwards = german.split(QLatin1Char(','));
        // Exact reversal is a fair expectation only because no two rows share both names; with
        // ties, their order under DESC would be open. The list below also has a lower-case column
        // and no blank after the comma.
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(names(c->dialect().germanOrderBy(QStringLiteral("name DESC,Vorname DESC"))), backwards.join(QLatin1Char(',')));
    }

    void germanOrderByKeepsOtherTerms()
    {
        // A Dialect can be made from the engine alone, without a connection, so this test compares
        // SQL text and needs no engine rows.
        const db::Dialect lite(db::Engine::SQLite);
        // Only s.Name gets the German collation, placed before its ASC. The comma inside COALESCE
        // must not be taken for the end of a term, and function calls and columns that are not
        // known as names stay as written.
        QCOMPARE(lite.germanOrderBy(QStringLiteral("MIN(Stufe), COALESCE(Klasse, ''), s.Name ASC, SNR")),
                 QStringLiteral("MIN(Stufe), COALESCE(Klasse, ''), s.Name COLLATE DE ASC, SNR"));
        // A term that already names a collation keeps it. Bezeichnung remains plain here because
        // nothing has declared it as a text to be sorted the German way.
        QCOMPARE(lite.germanOrderBy(QStringLiteral("Name COLLATE NOCASE, Bezeichnung")),
                 QStringLiteral("Name COLLATE NOCASE, Bezeichnung"));
        // The second argument lists further columns for this one call: the same Bezeichnung that
        // was left alone above now gets the collation, while Pos still does not.
        QCOMPARE(lite.germanOrderBy(QStringLiteral("Pos, Bezeichnung"), {QStringLiteral("Bezeichnung")}),
                 QStringLiteral("Pos, Bezeichnung COLLATE DE"));
    }

    void transactionsNest_data() { kvtest::addEngineRows(); }
    void transactionsNest()
    {
        KV_ENGINE_ROW();
        auto c = open();
        createTable(*c, defs()[1]);
        const QString insert = QStringLiteral("INSERT INTO Paare (GID, PID) VALUES (1, :p)");
        {
            Transaction outer(*c);
            c->exec(insert, {{"p", 1}});
            {
                Transaction inner(*c);
                c->exec(insert, {{"p", 2}});
                // An inner commit writes nothing for good; it only steps back to the outer level,
                // so the depth is 1 afterwards. The outermost commit decides over both rows.
                inner.commit();
            }
            QCOMPARE(c->transactionDepth(), 1);
            outer.commit();
        }
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 2);
        {
            Transaction outer(*c);
            c->exec(insert, {{"p", 3}});
            {
                // The inner object goes out of scope without a commit while the outer one is still
                // open. Rows 3 and 4 both have to go, because a part of the change was given up.
                Transaction inner(*c);  // not committed: the whole change is void
                c->exec(insert, {{"p", 4}});
            }
            // The outer commit must throw and not quietly roll back; otherwise the caller would
            // believe the rows were stored. The depth of 0 checked after the block shows that the
            // connection is free again all the same.
            QVERIFY_THROWS_EXCEPTION(Error, outer.commit());
        }
        QCOMPARE(c->transactionDepth(), 0);
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 2);
        // The table Fehlt does not exist, so the second insert throws and the commit is not
        // reached. Leaving the block destroys tx, which takes row 5 back, and the error carries
        // the text of the failing statement for the report.
        try {
            Transaction tx(*c);
            c->exec(insert, {{"p", 5}});
            c->exec(QStringLiteral("INSERT INTO Fehlt (x) VALUES (1)"));
            tx.commit();
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY(e.statement().contains(QStringLiteral("Fehlt")));
        }
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 2);
    }

    // Two connections asking for the same key take turns: the second is refused
    // with nothing begun while the first holds it, and then reads what the first
    // committed. On the server another key is free; a file has one writer.
    void exclusiveTransactionsTakeTurns_data() { kvtest::addEngineRows(); }
    void exclusiveTransactionsTakeTurns()
    {
        KV_ENGINE_ROW();
        auto a = open();
        createTable(*a, defs()[1]);
        const bool server = a->engine() == Engine::PostgreSQL;
        // A second connection to the very same database: on the server through the login of the
        // stored test database, for a file through the path and key that open() used.
        auto b = server ? Connection::openServer(m_pg->login())
                        : Connection::openFile(a->filePath(), KeyRequest{{QStringLiteral("k1")}, {}});
        // An unusual waiting time is set beforehand so that it can be recognised later. The
        // refused tryBeginExclusive() must leave the connection's own busy_timeout as it was, and
        // the check for 1234 below would notice a changed one.
        if (!server)
            b->scalar(QStringLiteral("PRAGMA busy_timeout = 1234"));
        QVERIFY(a->tryBeginExclusive(7, 0));
        a->exec(QStringLiteral("INSERT INTO Paare (GID, PID) VALUES (1, 1)"));
        QVERIFY(!b->tryBeginExclusive(7, 100));
        // A refusal returns false instead of throwing, and it must not leave a half-begun
        // transaction: with a depth other than 0, later statements of this connection would join
        // something nobody commits.
        QCOMPARE(b->transactionDepth(), 0);
        if (server) {
            QVERIFY(b->tryBeginExclusive(8, 0));
            b->commit();
        } else {
            QCOMPARE(b->scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 1234);
        }
        a->commit();
        // The same request succeeds once the first connection has committed. The count of 1 read
        // next shows that the second holder sees the first one's row and does not work on an older
        // state.
        QVERIFY(b->tryBeginExclusive(7, 100));
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 1);
        b->exec(QStringLiteral("INSERT INTO Paare (GID, PID) VALUES (1, 2)"));
        {
            // Every successful begin needs its own commit. Three are open inside this block: the
            // exclusive one from before, the nested Transaction and the repeated
            // tryBeginExclusive(). The two commits here close the inner ones; the last commit
            // after the block ends the real transaction and brings the depth to 0.
            Transaction nested(*b); // joins the open one
            QVERIFY(b->tryBeginExclusive(7, 0));
            b->commit();
            nested.commit();
        }
        b->commit();
        QCOMPARE(b->transactionDepth(), 0);
        QCOMPARE(a->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 2);
    }

    // A row that fails under a savepoint is skipped; the rest of the change commits,
    // also on the server, where a failed statement otherwise aborts the transaction.
    void savepointSkipsOneFailedRow_data() { kvtest::addEngineRows(); }
    void savepointSkipsOneFailedRow()
    {
        KV_ENGINE_ROW();
        auto c = open();
        createTable(*c, defs()[0]);
        // Without a surrounding transaction there is nothing a savepoint could be part of, so its
        // constructor throws.
        QVERIFY_THROWS_EXCEPTION(Error, Savepoint{*c});  // only inside a transaction
        // The birth date is the same in every row. The unique index covers Vorname and
        // Geburtsdatum, so here a repeated first name alone makes a duplicate.
        const QString insert = QStringLiteral("INSERT INTO Kinder (Vorname, Geburtsdatum) VALUES (:v, '2015-02-01')");
        {
            Transaction tx(*c);
            for (const char *v : {"Anna", "Anna", "Ben"}) {
                // The savepoint stands outside the try block, so it still exists while the catch
                // runs and is undone at the end of the pass. The second Anna fails with
                // DuplicateKey, her step is taken back, and Ben can still be inserted.
                Savepoint step(*c);
                try {
                    c->exec(insert, {{"v", QString::fromLatin1(v)}});
                    step.release();
                } catch (const Error &e) {
                    QCOMPARE(e.code(), ErrorCode::DuplicateKey);
                }
            }
            {
                Savepoint undone(*c);  // not released: its row goes again
                c->exec(insert, {{"v", QStringLiteral("Carl")}});
            }
            // Nested: an inner one undone keeps the outer one's row; an outer one
            // undone takes the row of an inner one released before with it.
            {
                // Emil's savepoint is not released, so he alone is undone: Dora from before and
                // Ella from after him stay, because outer is released.
                Savepoint outer(*c);
                c->exec(insert, {{"v", QStringLiteral("Dora")}});
                {
                    Savepoint inner(*c);
                    c->exec(insert, {{"v", QStringLiteral("Emil")}});
                }
                c->exec(insert, {{"v", QStringLiteral("Ella")}});
                outer.release();
            }
            {
                // The reverse case: inner is released, but that only hands Fritz over to outer. As
                // outer itself is not released, Fritz goes with it.
                Savepoint outer(*c);
                Savepoint inner(*c);
                c->exec(insert, {{"v", QStringLiteral("Fritz")}});
                inner.release();
            }
            tx.commit();
        }
        QCOMPARE(c->transactionDepth(), 0);
        db::Rows q = c->query(QStringLiteral("SELECT Vorname FROM Kinder ORDER BY Vorname"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        // What remains of the whole run: Anna once, Ben, Dora and Ella. Carl, Emil, Fritz and the
        // second Anna were undone although the transaction itself committed.
        QCOMPARE(names, (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Dora"),
                                     QStringLiteral("Ella")}));
    }

    // A server connection found broken outside a transaction asks the connection's
    // handler once; connected again, the same statement runs (a read, a change the
    // server never took, a transaction's BEGIN). Declined, the loss passes to the
    // caller. Inside a transaction nothing is asked: the loss passes, and the
    // connection can be made again afterwards.
    void lostConnectionAsksOnce_data()
    {
        // Crosses four kinds of work (a read, a change, a transaction, a change inside an open
        // transaction) with the two answers of the handler, which makes eight rows named after
        // both.
        QTest::addColumn<QString>("anweisung");
        QTest::addColumn<bool>("verbinden");
        for (const char *a : {"lesen", "aendern", "transaktion", "in transaktion"})
            for (const bool v : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(a), v ? QStringLiteral("verbunden")
                                                                                        : QStringLiteral("abgelehnt"))))
                    << QString::fromLatin1(a) << v;
    }
    void lostConnectionAsksOnce()
    {
        QFETCH(QString, anweisung);
        QFETCH(bool, verbinden);
        KV_REQUIRE_PG();
        m_pg = std::make_unique<kvtest::PgTestDatabase>();
        std::unique_ptr<Connection> c = Connection::openServer(m_pg->login());
        // A session of its own is needed to end the first one from outside and to watch it
        // disappear; the first cannot report on its own end.
        const std::unique_ptr<Connection> other = Connection::openServer(m_pg->login());
        createTable(*c, defs()[0]);
        const QString insert = QStringLiteral("INSERT INTO Kinder (Vorname, Geburtsdatum) VALUES (:v, '2015-02-01')");
        int gefragt = 0;
        // The handler's return value tells the connection whether to run the statement again, so
        // it reconnects before it answers true. The counter proves later how often it was asked.
        c->setLostHandler([&](Connection &lost) {
            ++gefragt;
            if (verbinden)
                lost.reconnect();
            return verbinden;
        });
        const bool inTransaktion = anweisung == QLatin1String("in transaktion");
        // Begun before the connection is cut, because this case is about a loss in the middle of a
        // transaction. The optional lets the same code run with and without one, and lets the
        // transaction be ended at a chosen point further down.
        std::optional<Transaction> t;
        if (inTransaktion)
            t.emplace(*c);
        const QVariant pid = c->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{"p", pid}}).toBool());
        // pg_terminate_backend() only sends a signal and returns before the session has ended.
        // Without this wait the next statement could still reach the old session, and the test
        // would pass or fail by chance.
        QTRY_COMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p"), {{"p", pid}}).toInt(),
                     0);
        bool gelaufen = false;
        try {
            if (anweisung == QLatin1String("lesen")) {
                gelaufen = c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt() == 0;
            } else if (anweisung == QLatin1String("transaktion")) {
                // Here the loss shows up when the transaction begins. Nothing of it has reached
                // the server yet, so the connection may ask the handler and begin again.
                Transaction neu(*c);
                c->exec(insert, {{"v", QStringLiteral("Anna")}});
                neu.commit();
                gelaufen = true;
            } else {
                // Serves both the plain change and the change inside the open transaction. One
                // changed row counts as success; in the transaction the statement has to throw, so
                // the flag stays false.
                gelaufen = c->exec(insert, {{"v", QStringLiteral("Anna")}}) == 1;
            }
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::ConnectionLost);
            QCOMPARE(e.message(), QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
        }
        // The commit of the lost transaction may throw, but only with ConnectionLost. The reset
        // destroys the Transaction object so that the depth checked below is back to 0 before the
        // connection is made again.
        if (t) {
            try {
                t->commit();
            } catch (const Error &e) {
                QCOMPARE(e.code(), ErrorCode::ConnectionLost);
            }
            t.reset();
        }
        // The handler is asked exactly once for a loss outside a transaction and not at all inside
        // one, where repeating a single statement would drop the earlier ones unnoticed.
        QCOMPARE(gefragt, inTransaktion ? 0 : 1);
        QCOMPARE(gelaufen, verbinden && !inTransaktion);
        QCOMPARE(c->transactionDepth(), 0);
        // In these cases nobody has reconnected so far: the handler declined or was not asked. The
        // count below needs a working connection.
        if (!verbinden || inTransaktion)
            c->reconnect();
        // Written once at most: a change is never run twice.
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt(),
                 verbinden && anweisung != QLatin1String("lesen") && !inTransaktion ? 1 : 0);
    }

    // The engine ends a transaction by itself: the file engine on a full disk, the
    // server after a failed statement outside any savepoint or when the connection
    // goes. From then on nothing of the transaction runs, no savepoint starts a new
    // one behind its back, every commit up to the outermost says it was lost, and
    // nothing of it is kept.
    void lostTransactionStaysLost_data()
    {
        // The rows name the way the transaction is lost, and the expected code differs: a
        // transaction ended by the engine gives TransactionLost, a broken connection gives
        // ConnectionLost. The code is kept as a number so that it fits an int column.
        QTest::addColumn<QString>("fall");
        QTest::addColumn<int>("expected");
        QTest::newRow("full disk sqlite") << QStringLiteral("sqlite voll") << int(ErrorCode::TransactionLost);
        QTest::newRow("aborted postgres") << QStringLiteral("pg abgebrochen") << int(ErrorCode::TransactionLost);
        QTest::newRow("connection gone postgres") << QStringLiteral("pg getrennt") << int(ErrorCode::ConnectionLost);
    }
    void lostTransactionStaysLost()
    {
        QFETCH(QString, fall);
        QFETCH(int, expected);
        const bool server = fall.startsWith(QLatin1String("pg"));
        if (server)
            KV_REQUIRE_PG();
        std::unique_ptr<Connection> c;
        if (server) {
            m_pg = std::make_unique<kvtest::PgTestDatabase>();
            c = Connection::openServer(m_pg->login());
        } else {
            m_folder = std::make_unique<kvtest::CaseFolder>();
            c = Connection::openFile(m_folder->file(QStringLiteral("voll.db")), KeyRequest{{QStringLiteral("k1")}, {}});
        }
        createTable(*c, defs()[0]);
        const QString insert = QStringLiteral("INSERT INTO Kinder (Vorname, Geburtsdatum, Text) VALUES (:v, '2015-02-01', :t)");
        // Committed before the transaction starts, so it must still be there at the end. It is the
        // one row the count after the loss expects.
        c->exec(insert, {{"v", QStringLiteral("Alt")}, {"t", QString()}});
        // Imitates a full disk: the file may grow by only four more pages. Rows with 3000
        // characters of text use these up after a few passes, and SQLite then ends the transaction
        // on its own.
        if (!server)
            c->exec(QStringLiteral("PRAGMA max_page_count = %1")
                        .arg(c->scalar(QStringLiteral("PRAGMA page_count")).toInt() + 4));
        const QString big(3000, QLatin1Char('x'));
        int failedRows = 0;
        {
            Transaction outer(*c);
            c->exec(insert, {{"v", QStringLiteral("Anna")}, {"t", QString()}});
            Transaction inner(*c);
            // A saver that catches one row's error and goes on.
            for (int i = 0; i < 40; ++i) {
                try {
                    // Anna was already inserted in this transaction, so this throws. Without a
                    // savepoint PostgreSQL aborts the whole transaction at that point, and passes
                    // 3 to 39 fail, 37 in all. The continue is reached only if the duplicate were
                    // accepted.
                    if (fall == QLatin1String("pg abgebrochen") && i == 3) {
                        c->exec(insert, {{"v", QStringLiteral("Anna")}, {"t", QString()}});  // no savepoint around it
                        continue;
                    }
                    // Ends the session from a second connection in the middle of the loop; the
                    // pass then goes on with its own insert on the broken connection.
                    if (fall == QLatin1String("pg getrennt") && i == 3) {
                        auto other = Connection::openServer(m_pg->login());
                        other->scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"),
                                      {{"p", c->scalar(QStringLiteral("SELECT pg_backend_pid()"))}});
                    }
                    // This savepoint lies inside the try block, so it is destroyed before the
                    // catch runs. Its undoing therefore also meets a transaction that is already
                    // lost and must cope with that.
                    Savepoint row(*c);
                    c->exec(insert, {{"v", QStringLiteral("Kind %1").arg(i)}, {"t", server ? QString() : big}});
                    row.release();
                } catch (const Error &) {
                    ++failedRows;
                }
            }
            QVERIFY(c->transactionLost());
            // Guards against a loop that recovers unnoticed: if a later savepoint opened a new
            // transaction, the following rows would succeed and the number of failures would stay
            // small.
            QVERIFY(failedRows > 10);  // every row after the loss failed
            // A new savepoint has to be refused with the same code as the commits below. In SQLite
            // a SAVEPOINT outside a transaction starts one of its own, which would let later rows
            // be stored apart from the lost ones.
            try {
                Savepoint afterwards(*c);
                QFAIL("a savepoint started in a lost transaction");
            } catch (const Error &e) {
                QCOMPARE(int(e.code()), expected);
            }
            // The inner commit must report the loss too. Code that sees only the inner level would
            // otherwise take its rows for stored.
            try {
                inner.commit();
                QFAIL("an inner commit of a lost transaction succeeded");
            } catch (const Error &e) {
                QCOMPARE(int(e.code()), expected);
            }
            try {
                outer.commit();
                QFAIL("a lost transaction committed");
            } catch (const Error &e) {
                QCOMPARE(int(e.code()), expected);
                QVERIFY(!e.message().isEmpty());
            }
        }
        // The lost state belongs to the transaction, not to the connection: once the outermost
        // level has ended, the depth is 0 and transactionLost() is false again.
        QCOMPARE(c->transactionDepth(), 0);
        QVERIFY(!c->transactionLost());
        // Each case needs its own way back: the cut session gets a new connection, the file gets
        // its page limit lifted so that it can grow again, and the aborted server transaction
        // needs nothing.
        if (server && fall == QLatin1String("pg getrennt"))
            c = Connection::openServer(m_pg->login());
        else if (!server)
            c->exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt(), 1);  // only the row from before
        Transaction again(*c);  // the connection works on
        // The long text is used on purpose: in the file case this row fits only because the page
        // limit was raised before.
        c->exec(insert, {{"v", QStringLiteral("Neu")}, {"t", big}});
        again.commit();
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt(), 2);
    }

    void mapsDuplicateKey_data() { kvtest::addEngineRows(); }
    void mapsDuplicateKey()
    {
        KV_ENGINE_ROW();
        auto c = open();
        createTable(*c, defs()[0]);
        // Both columns of the unique index are filled, so running the same statement twice gives a
        // real duplicate; with a NULL date it would be accepted.
        const QString sql = QStringLiteral("INSERT INTO Kinder (Vorname, Geburtsdatum) VALUES ('Anna', '2015-02-01')");
        c->exec(sql);
        try {
            c->exec(sql);
            QFAIL("duplicate accepted");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::DuplicateKey);
            // Both engines report a duplicate in their own way, yet the caller sees one number and
            // one German sentence for either of them.
            QCOMPARE(e.engineCode(), 9729);
            QVERIFY(e.message().startsWith(QStringLiteral("Datenbankfehler: Doppelter Eintrag in Schlüsselfeld!")));
        }
    }

    // Statements run row by row are kept prepared: each use binds its own values,
    // a failed use leaves the next one working, a row lookup sees columns added
    // later, and kept statements hold no lock that would stop dropping the table.
    void keptStatementsBehaveLikeFreshOnes_data() { kvtest::addEngineRows(); }
    void keptStatementsBehaveLikeFreshOnes()
    {
        KV_ENGINE_ROW();
        auto c = open();
        createTable(*c, defs()[0]);
        const QString einfuegen = QStringLiteral("INSERT INTO Kinder (Name, Vorname, Geburtsdatum) VALUES (:n, :v, :d)");
        QSet<qint64> ids;
        // The same statement text runs three times with different values. Three distinct IDs show
        // that each use inserted its own row and returned its own ID.
        for (int i = 0; i < 3; ++i)
            ids << c->insert(einfuegen, {{"n", QStringLiteral("Kind %1").arg(i)}, {"v", QStringLiteral("V%1").arg(i)}, {"d", QDate(2015, 1, 1 + i)}});
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(-1));
        // The same text with fewer names leaves the others NULL, as a fresh statement does.
        c->insert(QStringLiteral("INSERT INTO Kinder (Name, Vorname, Geburtsdatum) VALUES (:n, :v, :d)"),
                  {{"n", QStringLiteral("Ohne")}, {"v", QStringLiteral("V9")}});
        QVERIFY(c->scalar(QStringLiteral("SELECT Geburtsdatum FROM Kinder WHERE Name = :n"), {{"n", QStringLiteral("Ohne")}}).isNull());
        try {
            // Repeats V0 with 2015-01-01, the row of the first pass. The insert after it uses the
            // same statement text again and has to work in spite of this failure.
            c->insert(einfuegen, {{"n", QStringLiteral("Doppelt")}, {"v", QStringLiteral("V0")}, {"d", QDate(2015, 1, 1)}});
            QFAIL("duplicate accepted");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::DuplicateKey);
        }
        c->insert(einfuegen, {{"n", QStringLiteral("Danach")}, {"v", QStringLiteral("V5")}, {"d", QDate(2015, 1, 5)}});
        const QString aendern = QStringLiteral("UPDATE Kinder SET Name = :n WHERE Vorname = :v");
        // exec() returns the number of changed rows. The second call runs the same text with a
        // name that does not exist and must report 0, not the 1 of the call before.
        QCOMPARE(c->exec(aendern, {{"n", QStringLiteral("Neu")}, {"v", QStringLiteral("V1")}}), 1);
        QCOMPARE(c->exec(aendern, {{"n", QStringLiteral("Neu")}, {"v", QStringLiteral("fehlt")}}), 0);
        const QString suchen = QStringLiteral("SELECT Name, Geburtsdatum FROM Kinder WHERE Vorname = :v");
        QCOMPARE(c->firstRow(suchen, {{"v", QStringLiteral("V1")}})->value(QStringLiteral("Name")).toString(), QStringLiteral("Neu"));
        // No matching row gives an empty result and not a record with empty fields. The lookup
        // before this one reads its value without asking first, which is fine only because V1 is
        // known to exist.
        QVERIFY(!c->firstRow(suchen, {{"v", QStringLiteral("fehlt")}}));
        const QString alle = QStringLiteral("SELECT * FROM Kinder WHERE Vorname = :v");
        QVERIFY(!c->firstRow(alle, {{"v", QStringLiteral("V1")}})->contains(QStringLiteral("Extra")));
        // Runs the same query through exec() as well, so that both ways of running a row statement
        // have it in use before the table changes.
        c->exec(alle, {{"v", QStringLiteral("V1")}});
        c->exec(QStringLiteral("ALTER TABLE Kinder ADD COLUMN Extra INTEGER"));
        // After the new column, a kept SELECT * must deliver it. PostgreSQL refuses to run a
        // prepared statement whose result columns have changed, so the statement has to be
        // prepared anew without the caller noticing.
        QVERIFY(c->firstRow(alle, {{"v", QStringLiteral("V1")}})->contains(QStringLiteral("Extra")));
        c->exec(alle, {{"v", QStringLiteral("V1")}});
        // count() is the number of columns in the record: this query names two, and the added
        // column does not change that.
        QCOMPARE(c->firstRow(suchen, {{"v", QStringLiteral("V1")}})->count(), 2);
        QCOMPARE(c->firstRow(suchen, {{"v", QStringLiteral("V2")}})->value(1).toDate(), QDate(2015, 1, 3));
        // A statement still open would keep the table in use and make the drop fail or wait, so
        // this checks that kept statements are finished after each use.
        c->exec(QStringLiteral("DROP TABLE Kinder"));
        QVERIFY(!c->tableExists(QStringLiteral("Kinder")));
    }

    void backsUpAndRestoresByTable_data() { kvtest::addEngineRows(); }
    void backsUpAndRestoresByTable()
    {
        KV_ENGINE_ROW();
        auto c = open();
        const QList<TableDef> tables = defs();
        for (const TableDef &t : tables)
            createTable(*c, t);
        // The first byte is no valid UTF-8 by itself, so a backup that carried the picture as text
        // would damage it. The length 4 covers this byte and the three letters.
        c->exec(QStringLiteral("INSERT INTO Kinder (Name, Vorname, Bild) VALUES ('Özdemir', 'Ali', :b)"), {{"b", QByteArray("\x89PNG", 4)}});
        c->exec(QStringLiteral("INSERT INTO Paare (GID, PID) VALUES (3, 1)"));
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("KV7_Test_20240131-1405.bkp"));
        BackupInfo info{QStringLiteral("Test # Datenbanksicherung 31.01.2024 14:05"),
                        {QStringLiteral("Kinder"), QStringLiteral("Paare")}, QDateTime(QDate(2024, 1, 31), QTime(14, 5))};
        writeBackup(*c, file, QStringLiteral("bk"), info, tables);
        // The partial file must be gone once writeBackup() returns; what remains is the finished
        // backup under its final name.
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
#ifndef Q_OS_WIN
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);  // the user's alone
#endif
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The description is stored inside the backup, so finding this word in the raw bytes would
        // mean that the content lies there in readable form.
        QVERIFY(!raw.readAll().contains("Datenbanksicherung"));  // encrypted
        // without the key the backup is unreadable
        QVERIFY_THROWS_EXCEPTION(Error, Connection::openFile(file, KeyRequest{{QStringLiteral("x")}, {}}, true));
        // The third argument opens the file read-only, so reading the information and restoring
        // cannot change the backup.
        auto backup = Connection::openFile(file, KeyRequest{{QStringLiteral("bk")}, {}}, true);
        const BackupInfo read = readBackupInfo(*backup, tables);  // the schema check lets its own file pass
        QCOMPARE(read.description, info.description);
        QCOMPARE(read.tables.size(), 2);
        QCOMPARE(read.created, info.created);
        // restore over changed data, then into an empty target
        c->exec(QStringLiteral("DELETE FROM Kinder"));
        // Kinder is now empty and Paare holds two rows. After the restore Paare must have one row
        // again: the backup replaces a table's content and does not add to it.
        c->exec(QStringLiteral("INSERT INTO Paare (GID, PID) VALUES (9, 9)"));
        restoreBackup(*backup, *c, read.tables, tables);
        QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Kinder")).toString(), QStringLiteral("Özdemir"));
        QCOMPARE(c->scalar(QStringLiteral("SELECT Bild FROM Kinder")).toByteArray(), QByteArray("\x89PNG", 4));
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Paare")).toInt(), 1);
        // new rows continue after the restored IDs
        const qint64 next = c->insert(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Neu')"));
        QVERIFY(next > c->scalar(QStringLiteral("SELECT MIN(ID) FROM Kinder")).toLongLong());
        // The target is a file in the server row too, so a backup taken from PostgreSQL is
        // restored into SQLite there. The new file has no tables yet; restoreBackup() creates
        // them, stamp included.
        auto empty = Connection::openFile(folder.file(QStringLiteral("leer.db")), KeyRequest{{QStringLiteral("k")}, {}});
        restoreBackup(*backup, *empty, read.tables, tables);
        QCOMPARE(empty->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt(), 1);
        QCOMPARE(readStamp(*empty, QStringLiteral("Kinder")).minor, 5);
        // An empty list means that nothing was found. The calls after this check only need to run
        // through without an error.
        QVERIFY(integrityCheck(*empty).isEmpty());
        QVERIFY(integrityCheck(*c).isEmpty());
        rebuildIndexes(*c);
        optimise(*c);
    }

    // A backup is written only into a file it made itself and takes only a free
    // name: what another account put at the target's name stays as it was and the
    // backup takes the next free name beside it; what stands at the name a partial
    // backup once had is no obstacle, and nothing of the school is written into it.
    void backupWritesOnlyItsOwnFile_data()
    {
        // Adds three situations to each engine: a file of another account at the target name, a
        // link at that name, and a folder at the name for the partial file.
        kvtest::addEngineRows({QStringLiteral("fremde Datei"), QStringLiteral("Verweis"), QStringLiteral("Ordner")});
    }
    void backupWritesOnlyItsOwnFile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        if (fall == QLatin1String("fremde Datei"))
            KV_REQUIRE_ANDERES_KONTO();
        auto c = open();
        const QList<TableDef> tables = defs();
        for (const TableDef &t : tables)
            createTable(*c, t);
        c->exec(QStringLiteral("INSERT INTO Kinder (Name, Vorname) VALUES ('Özdemir', 'Ali')"));
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("KV7_Test_20240131-1405.bkp"));
        // A file with known content that serves as the target of the link. If the backup were
        // written through the link, this content would be lost, which is checked at the end for
        // all three cases.
        const QString brief = folder.write(QStringLiteral("Brief.txt"), "Eigene Datei");
        if (fall == QLatin1String("fremde Datei"))
            QVERIFY(kvtest::fremdeDatei(file, "fremd"));
        else if (fall == QLatin1String("Verweis"))
            QVERIFY(QFile::link(brief, file));
        else
            QVERIFY(QDir().mkpath(file + QStringLiteral(".part/Inhalt")));
        const BackupInfo info{QStringLiteral("Test"), {QStringLiteral("Kinder")}, QDateTime(QDate(2024, 1, 31), QTime(14, 5))};
        const QString written = writeBackup(*c, file, QStringLiteral("bk"), info, tables);
        // writeBackup() returns the name it really used, and callers must go on with that one.
        // With the name taken the backup gets _2 before the ending; the folder blocks only the
        // partial name, so there the wished name is used.
        QCOMPARE(written, fall == QLatin1String("Ordner") ? file : folder.file(QStringLiteral("KV7_Test_20240131-1405_2.bkp")));
        auto backup = Connection::openFile(written, KeyRequest{{QStringLiteral("bk")}, {}}, true);
        QCOMPARE(backup->scalar(QStringLiteral("SELECT Name FROM Kinder")).toString(), QStringLiteral("Özdemir"));
        QFile b(brief);
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("Eigene Datei"));
        if (fall == QLatin1String("fremde Datei")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("fremd"));
        } else if (fall == QLatin1String("Verweis")) {
            QVERIFY(QFileInfo(file).isSymLink());
        } else {
            QVERIFY(QFileInfo::exists(file + QStringLiteral(".part/Inhalt")));
        }
        // Nothing of its own is left beside.
        const QStringList partial = QDir(folder.path()).entryList({QStringLiteral("*.bkp.part*"), QStringLiteral(".kvdir-*")},
                                                                  QDir::AllEntries | QDir::Hidden);
        QCOMPARE(partial, fall == QLatin1String("Ordner") ? QStringList{QStringLiteral("KV7_Test_20240131-1405.bkp.part")}
                                                          : QStringList());
    }

    // Where every login of the server may add to the schema public, a function put
    // there (lower(varchar) for the program's LOWER(Name)) would run with the
    // school's rights: the server database is not used, and says why.
    void serverRefusesAPublicSchemaEveryLoginMayAddTo()
    {
        KV_REQUIRE_PG();
        m_pg = std::make_unique<kvtest::PgTestDatabase>();
        auto c = Connection::openServer(m_pg->login());
        // The open connection goes on working, because the rights are looked at while connecting.
        // That is why it can take the grant back below.
        c->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        try {
            Connection::openServer(m_pg->login());
            QFAIL("a public schema open to every login was used");
        } catch (const Error &e) {
            QCOMPARE(e.message(), Connection::OpenPublicSchemaMessage());
        }
        // Closed to others again, it is used.
        c->exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        QVERIFY(Connection::openServer(m_pg->login()));
        // A session that reconnects meanwhile asks again.
        c->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        // Reconnecting goes through the same check as opening. Otherwise a long-running session
        // could come back to a schema that was opened to others in the meantime.
        QVERIFY_THROWS_EXCEPTION(Error, c->reconnect());
    }

    // One other login of the server that may add to the schema public is enough:
    // its function would run with the school's rights. The school's own login, the
    // owner of the database, may; the message names the login that may not.
    void serverRefusesAPublicSchemaAnotherLoginMayAddTo()
    {
        KV_REQUIRE_PG();
        m_pg = std::make_unique<kvtest::PgTestDatabase>();
        const QString anderer = qEnvironmentVariable("KV_TEST_PG_LIMIT_USER", QStringLiteral("kvlimit"));
        auto c = Connection::openServer(m_pg->login());
        // A login name cannot be bound as a value, so it is joined into the text.
        // Dialect::identifier() puts it into the form of an SQL name, which matters because the
        // name may come from the environment.
        c->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(Dialect::identifier(anderer)));
        try {
            Connection::openServer(m_pg->login());
            QFAIL("a public schema another login may add to was used");
        } catch (const Error &e) {
            QCOMPARE(e.message(), Connection::OpenPublicSchemaMessage({anderer}));
            QVERIFY(e.message().contains(anderer));
        }
        c->exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(Dialect::identifier(anderer)));
        QVERIFY(Connection::openServer(m_pg->login()));
    }

    // A server session searches the public schema only: a schema named after the
    // login, which another account of the server may have made, hides none of the
    // school's tables, and nothing is created there.
    void serverSessionSearchesThePublicSchema()
    {
        KV_REQUIRE_PG();
        m_pg = std::make_unique<kvtest::PgTestDatabase>();
        auto c = Connection::openServer(m_pg->login());
        createTable(*c, defs()[0]);
        c->exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Schule')"));
        // By default PostgreSQL searches a schema named like the current user before public. The
        // test makes exactly such a schema, with its own table kinder, so an unqualified name
        // would find the wrong table if that default were in force.
        const QString schema = QLatin1Char('"') + c->scalar(QStringLiteral("SELECT current_user")).toString() + QLatin1Char('"');
        c->exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
        c->exec(QStringLiteral("CREATE TABLE %1.kinder (id INTEGER, name TEXT)").arg(schema));
        c->exec(QStringLiteral("INSERT INTO %1.kinder VALUES (1, 'Fremd')").arg(schema));
        // A new connection is opened because the schema did not exist when the first one started.
        // It must report public as its current schema and read the row Schule, not Fremd.
        auto next = Connection::openServer(m_pg->login());
        QCOMPARE(next->scalar(QStringLiteral("SELECT current_schema()")).toString(), QStringLiteral("public"));
        QCOMPARE(next->scalar(QStringLiteral("SELECT Name FROM Kinder")).toString(), QStringLiteral("Schule"));
        QVERIFY(next->columnExists(QStringLiteral("Kinder"), QStringLiteral("Vorname")));
    }

    void renamesColumns_data() { kvtest::addEngineRows(); }
    void renamesColumns()
    {
        KV_ENGINE_ROW();
        auto c = open();
        TableDef t = defs()[0];
        // The table is written by hand as an older state: it still has Alt, lacks several columns
        // of the definition, and has a column Extra that the definition does not know.
        c->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name VARCHAR(60), Vorname VARCHAR(60), Alt VARCHAR(5), Extra INTEGER)"));
        c->exec(QStringLiteral("INSERT INTO Kinder (ID, Name, Vorname, Alt, Extra) VALUES (4, 'A', 'B', 'x', 7)"));
        // Each pair is the old name and the new one. Alt exists and becomes Fächer; Fehlt does not
        // exist, so that pair is skipped, and the result lists only the new names really given.
        const QStringList renamed = renameColumns(*c, t, {{QStringLiteral("Alt"), QStringLiteral("Fächer")},
                                                          {QStringLiteral("Fehlt"), QStringLiteral("Text")}});
        QCOMPARE(renamed, QStringList{QStringLiteral("Fächer")});
        QCOMPARE(c->scalar(QStringLiteral("SELECT Fächer FROM Kinder WHERE ID = 4")).toString(), QStringLiteral("x"));
        QCOMPARE(c->scalar(QStringLiteral("SELECT Extra FROM Kinder WHERE ID = 4")).toInt(), 7);
        QVERIFY(!c->columnExists(QStringLiteral("Kinder"), QStringLiteral("Alt")));
        // Running the same renaming again finds no column Alt any more and does nothing, so it can
        // be repeated on a database that is already up to date.
        QVERIFY(renameColumns(*c, t, {{QStringLiteral("Alt"), QStringLiteral("Fächer")}}).isEmpty());
    }

    // SQLite rebuilds the table: a column the definition does not know keeps its type
    // where that is a plain type name, and is added without one where it is not.
    void renamesColumnsKeepsPlainTypes()
    {
        auto c = open();
        TableDef t = defs()[0];
        // Two columns unknown to the definition: DECIMAL(5, 2) is a plain type name with numbers,
        // while the quoted X-Y is allowed by SQLite but is no plain name.
        c->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name VARCHAR(60), Vorname VARCHAR(60), Alt VARCHAR(5), "
                               "Extra DECIMAL(5, 2), Bunt \"X-Y\")"));
        c->exec(QStringLiteral("INSERT INTO Kinder (ID, Name, Alt, Extra, Bunt) VALUES (4, 'A', 'x', 7, 'b')"));
        QCOMPARE(renameColumns(*c, t, {{QStringLiteral("Alt"), QStringLiteral("Fächer")}}), QStringList{QStringLiteral("Fächer")});
        QMap<QString, QString> typen;
        for (db::Rows q = c->query(QStringLiteral("PRAGMA table_info(Kinder)")); q.next();)
            typen.insert(q.value(1).toString(), q.value(2).toString());
        QCOMPARE(typen.value(QStringLiteral("Extra")), QStringLiteral("DECIMAL(5, 2)"));
        // A column missing from the map would also give an empty string here, so the read of its
        // value b below is what proves that Bunt and its content survived.
        QCOMPARE(typen.value(QStringLiteral("Bunt")), QString());
        QCOMPARE(c->scalar(QStringLiteral("SELECT Bunt FROM Kinder WHERE ID = 4")).toString(), QStringLiteral("b"));
    }

    void splitsScripts()
    {
        // Semicolons stand in a line comment, in a text value and in a block comment, and none of
        // them may split a statement. The single semicolon after the block comment leaves an empty
        // statement, which is dropped, so three remain. The last one needs no closing semicolon.
        const QStringList s = Connection::splitScript(QStringLiteral("CREATE TABLE a (x TEXT); -- note; here\n"
                                                                     "INSERT INTO a VALUES ('x;y'); /* c; d */ ;\n"
                                                                     "INSERT INTO \"a\" VALUES ('it''s')"));
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[1], QStringLiteral("INSERT INTO a VALUES ('x;y')"));
        QCOMPARE(s[2], QStringLiteral("INSERT INTO \"a\" VALUES ('it''s')"));
        QVERIFY(Dialect::isIdentifier(QStringLiteral("Fächer")));
        QVERIFY(!Dialect::isIdentifier(QStringLiteral("a;DROP TABLE x")));
        QVERIFY(!Dialect::isIdentifier(QStringLiteral("1a")));
        // The script parser refuses what it does not know: first a column type that does not
        // exist, then an index on a column the table does not have.
        QVERIFY_THROWS_EXCEPTION(Error, parseTableScript(QStringLiteral("TABLE T 1.0 x\nCOLUMN A NUMBER")));
        QVERIFY_THROWS_EXCEPTION(Error, parseTableScript(QStringLiteral("TABLE T 1.0 x\nINDEX ix B")));
    }

    // --- SQLite files: keys, damage, folders

    void triesKeysThenAsks()
    {
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("s.db"));
        {
            // The file does not exist yet, so the first key of the list becomes its key. The
            // second one is not used, as key() confirms.
            auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("geheim_x"), QStringLiteral("other")}, {}});
            QVERIFY(!c->cipherVersion().isEmpty());
            QCOMPARE(c->key(), QStringLiteral("geheim_x"));
            c->exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
            c->exec(QStringLiteral("INSERT INTO t VALUES ('Klartext')"));
        }
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray content = raw.readAll();
        // An unencrypted SQLite file begins with these words. The check for the stored text after
        // it makes sure that not only the header is hidden.
        QVERIFY(!content.startsWith("SQLite format 3"));
        QVERIFY(!content.contains("Klartext"));
        raw.close();
        // the empty key does not pass for an encrypted file (verified by reading the schema)
        QVERIFY_THROWS_EXCEPTION(Error, Connection::openPlainFile(file));
        QStringList asked;
        // The second key of the list fits, so the function that asks the user must not be called.
        // It would note each call in asked.
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("a"), QStringLiteral("geheim_x")},
                                                       [&](int) { asked << QStringLiteral("?"); return QStringList(); }});
        QVERIFY(asked.isEmpty());
        c.reset();
        int rounds = 0;
        // The function is called with the number of the round and may return several keys. Round 1
        // gives a wrong one, round 2 two keys of which the second fits, so the last round seen is
        // 2.
        c = Connection::openFile(file, KeyRequest{{QStringLiteral("a")}, [&](int round) {
                                                      rounds = round;
                                                      return round == 1 ? QStringList{QStringLiteral("falsch")}
                                                                        : QStringList{QStringLiteral("geheim"), QStringLiteral("geheim_x")};
                                                  }});
        QCOMPARE(rounds, 2);
        QCOMPARE(c->scalar(QStringLiteral("SELECT a FROM t")).toString(), QStringLiteral("Klartext"));
        c.reset();
        try {
            // An empty list from the function means that the user gave up. Opening then ends with
            // WrongKey instead of asking again.
            Connection::openFile(file, KeyRequest{{QStringLiteral("a")}, [](int) { return QStringList(); }});
            QFAIL("opened without key");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::WrongKey);
            QCOMPARE(e.engineCode(), 10498);
        }
    }

    void rekeysAndCopiesFiles()
    {
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("s.db"));
        {
            auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("alt")}, {}});
            c->exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
            c->exec(QStringLiteral("INSERT INTO t VALUES ('x')"));
            // The key is changed on the open connection, which goes on working: the copy right
            // after it reads from the same connection. The old key is refused once the file is
            // opened anew.
            c->rekey(QStringLiteral("neu"));
            auto copy = Connection::openFile(folder.file(QStringLiteral("copy.db")), KeyRequest{{QStringLiteral("neu")}, {}});
            // The target is a separate, freshly made file with its own connection and key;
            // copyFile() fills it through the two connections.
            copyFile(*c, *copy);
            QCOMPARE(copy->scalar(QStringLiteral("SELECT a FROM t")).toString(), QStringLiteral("x"));
        }
        QVERIFY_THROWS_EXCEPTION(Error, Connection::openFile(file, KeyRequest{{QStringLiteral("alt")}, {}}));
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("neu")}, {}});
        QCOMPARE(c->scalar(QStringLiteral("SELECT a FROM t")).toString(), QStringLiteral("x"));
        auto copy = Connection::openFile(folder.file(QStringLiteral("copy.db")), KeyRequest{{QStringLiteral("neu")}, {}}, true);
        QVERIFY(copy->isReadOnly());
        QVERIFY_THROWS_EXCEPTION(Error, copy->exec(QStringLiteral("INSERT INTO t VALUES ('y')")));
    }

    // Rows walked in a loop stay whole while other statements run inside it (the
    // server driver would otherwise end its streamed result); a stream refuses
    // them instead and gives the connection back after its last row.
    void nestedStatementsKeepTheRows_data() { kvtest::addEngineRows(); }
    void nestedStatementsKeepTheRows()
    {
        KV_ENGINE_ROW();
        auto c = open();
        createTable(*c, defs()[0]);
        for (int i = 1; i <= 6; ++i)
            c->insert(QStringLiteral("INSERT INTO Kinder (Name, Vorname, Geburtsdatum) VALUES (:n, :v, :d)"),
                      {{"n", QStringLiteral("Kind %1").arg(i)}, {"v", QStringLiteral("V%1").arg(i)}, {"d", QDate(2015, 1, i)}});
        Rows rows = c->query(QStringLiteral("SELECT ID, Name FROM Kinder ORDER BY ID"));
        // The number of rows is known before the first one is read, because query() has fetched
        // the whole result. That is what allows other statements inside the loop.
        QCOMPARE(rows.size(), 6);
        QStringList seen;
        while (rows.next()) {
            seen << rows.value(QStringLiteral("name")).toString();
            // Stores the number of the current pass in the current row. The count at the end of
            // the pass must equal it: in the third pass three rows have a Note.
            c->exec(QStringLiteral("UPDATE Kinder SET Note = :n WHERE ID = :id"), {{"n", seen.size()}, {"id", rows.value(0)}});
            Rows inner = c->query(QStringLiteral("SELECT Vorname FROM Kinder WHERE ID = :id"), {{"id", rows.value(0)}});
            QVERIFY(inner.next());
            seen.last() += QLatin1Char('/') + inner.value(0).toString();
            QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder WHERE Note IS NOT NULL")).toInt(), seen.size());
        }
        QCOMPARE(seen, QStringList({QStringLiteral("Kind 1/V1"), QStringLiteral("Kind 2/V2"), QStringLiteral("Kind 3/V3"),
                                    QStringLiteral("Kind 4/V4"), QStringLiteral("Kind 5/V5"), QStringLiteral("Kind 6/V6")}));
        // After the last row the position is invalid, but the rows are still held, so first() can
        // go back to the beginning without asking the database again.
        QVERIFY(!rows.isValid());
        QVERIFY(rows.first());
        QCOMPARE(rows.record().value(QStringLiteral("Name")).toString(), QStringLiteral("Kind 1"));

        Cursor cursor = c->stream(QStringLiteral("SELECT Name FROM Kinder ORDER BY ID"));
        QVERIFY(cursor.next());
        // While a stream is open the connection refuses a read, a change and a begin with an
        // error. The cursor must be read to its end before anything else runs.
        QVERIFY_THROWS_EXCEPTION(Error, c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")));
        QVERIFY_THROWS_EXCEPTION(Error, c->exec(QStringLiteral("UPDATE Kinder SET Note = :n"), {{"n", 1}}));
        QVERIFY_THROWS_EXCEPTION(Error, c->begin());
        // Starts at 1 because the first row was already fetched above. The following count works
        // although the cursor object still exists: reaching the end was enough to free the
        // connection.
        int read = 1;
        while (cursor.next())
            ++read;
        QCOMPARE(read, 6);
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt(), 6);
    }

    // A read that breaks off at a damaged page throws, whole or streamed; it
    // never looks like the end of the table.
    void brokenOffReadThrows()
    {
        kvtest::CaseFolder folder;
        const QString file = damagedKinderFile(folder, QStringLiteral("d.db"));
        QVERIFY(!file.isEmpty());
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}});
        const QString alle = QStringLiteral("SELECT Name, Text FROM Kinder ORDER BY ID");
        try {
            // The whole result is fetched here, so the damage is noticed in this call and no
            // incomplete list is returned.
            c->query(alle);
            QFAIL("a broken-off read ended quietly");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::Damaged);
        }
        int read = 0;
        try {
            Cursor cursor = c->stream(alle);
            // A stream delivers the rows before the damage and throws only when it gets there.
            // Code that handles rows one by one must therefore expect an error after it has
            // already used some of them.
            while (cursor.next())
                ++read;
            QFAIL("a broken-off stream ended quietly");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::Damaged);
        }
        QVERIFY2(read > 10 && read < 400, qPrintable(QString::number(read)));
        // The first row lies before the damaged part and can still be read alone. It also shows
        // that the connection is usable after the failed stream was destroyed.
        QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Kinder WHERE ID = 1")).toString(), QStringLiteral("N0"));
    }

    void salvagesDamagedFile()
    {
        kvtest::CaseFolder folder;
        const QString file = damagedKinderFile(folder, QStringLiteral("s.db"));
        QVERIFY(!file.isEmpty());
        auto damaged = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}});
        QVERIFY(!integrityCheck(*damaged).isEmpty());
        // Copies what can still be read into a new file with its own key and returns how much was
        // lost. The damaged file is only the source.
        const qint64 lost = salvage(*damaged, folder.file(QStringLiteral("neu.db")), QStringLiteral("k"), defs());
        QVERIFY(lost > 0);
        auto saved = Connection::openFile(folder.file(QStringLiteral("neu.db")), KeyRequest{{QStringLiteral("k")}, {}});
        const int kept = saved->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt();
        // The overwritten 2048 bytes hold the text of only a few rows, so well over 300 of the 400
        // must survive, while all 400 would mean that the damage was missed.
        QVERIFY2(kept > 300 && kept < 400, qPrintable(QString::number(kept)));
        QVERIFY(integrityCheck(*saved).isEmpty());
    }

    void refusesMissingFolder()
    {
        kvtest::CaseFolder folder;
        try {
            Connection::openFile(folder.file(QStringLiteral("fehlt/s.db")), KeyRequest{{QStringLiteral("k")}, {}});
            QFAIL("opened");
        } catch (const Error &e) {
            QCOMPARE(e.code(), ErrorCode::AccessDenied);
            QCOMPARE(e.message(), QStringLiteral("Datenbankfehler - Zugriff verweigert"));
        }
        // The failed attempt must not have created the missing folder on the way.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("fehlt"))));
    }

    // A file from outside is refused before use when its schema holds anything
    // but the program's tables and their indexes.
    void refusesForeignSchema_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("refusedFor");  // empty: the file passes
        // An additional index on a known table is allowed, so the check looks at the kind of each
        // entry and not for an exact copy of the program's schema.
        QTest::newRow("own tables and an index") << "CREATE INDEX KinderName ON Kinder (Name)" << QString();
        QTest::newRow("trigger") << "CREATE TRIGGER t AFTER INSERT ON Kinder BEGIN DELETE FROM Paare; END"
                                 << "einen Trigger „t“";
        QTest::newRow("view") << "CREATE VIEW ZLSicherung AS SELECT 1, 2, 3" << "eine Sicht „ZLSicherung“";
        QTest::newRow("unknown table") << "CREATE TABLE Fremd (a)" << "eine unbekannte Tabelle „Fremd“";
        QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE Kinder2 USING fts4(Name)"
                                       << "eine virtuelle Tabelle „Kinder2“";
    }

    void refusesForeignSchema()
    {
        QFETCH(QString, extra);
        QFETCH(QString, refusedFor);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("fremd.db"));
        {
            auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}});
            for (const TableDef &t : defs())
                createTable(*c, t);
            try {
                c->exec(extra);
            } catch (const Error &e) {
                // The SQLite library in use may be built without the module a case needs, for
                // instance fts4. Such a case is skipped with the engine's own message.
                QSKIP(qPrintable(QStringLiteral("the engine cannot build this case: ") + e.engineText()));
            }
        }
        QStringList known;
        // checkForeignSchema() gets the known names in capitals. A name handed over in its normal
        // spelling may not be recognised.
        for (const TableDef &t : defs())
            known << t.name.toUpper();  // names compare without regard to case
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}}, true);
        QString reason;
        try {
            checkForeignSchema(*c, known);
        } catch (const Error &e) {
            reason = e.engineText();
            QCOMPARE(e.code(), ErrorCode::Damaged);
        }
        if (refusedFor.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.endsWith(refusedFor + QLatin1Char('.')), qPrintable(reason));
    }

    // A file far beyond its kind (rows multiplied, huge values) is refused before
    // its rows are read; the count stops at the limit.
    void refusesForeignSizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("refusedFor");  // empty: the file passes
        // The limits are inclusive: 100 rows pass where 100 are allowed and 101 do not. The third
        // case has one value of 2097153 bytes, one more than 2 MB.
        QTest::newRow("within") << 100 << 1000 << QString();
        QTest::newRow("one row too many") << 101 << 10 << "mehr als 100 Zeilen";
        QTest::newRow("one value too large") << 3 << 2 * 1024 * 1024 + 1 << "„Name“ der Tabelle „Kinder“ ist größer als 2 MB";
    }
    void refusesForeignSizes()
    {
        QFETCH(int, rows);
        QFETCH(int, cell);
        QFETCH(QString, refusedFor);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("gross.db"));
        {
            auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}});
            c->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name BLOB)"));
            // The recursive part counts from 1 up to the wanted number of rows. Only the first row
            // gets the value of the given size, made of zero bytes by the engine, so the large
            // case does not build it in the test's own memory.
            c->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Kinder (Name) SELECT CASE WHEN i = 1 THEN zeroblob(%2) ELSE 'x' END FROM n")
                        .arg(rows)
                        .arg(cell));
        }
        auto c = Connection::openFile(file, KeyRequest{{QStringLiteral("k")}, {}}, true);
        // The name Fehlt has no table in the file; a missing table is no problem of size and is
        // passed over.
        const QString reason =
            foreignSizeProblem(*c, {QStringLiteral("Kinder"), QStringLiteral("Fehlt")}, {100, qint64(2) << 20});
        if (refusedFor.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.contains(refusedFor), qPrintable(reason));
        // Allowing one row fewer than there are forces a refusal in each case, here as an
        // exception where foreignSizeProblem() returns a text.
        QVERIFY_THROWS_EXCEPTION(Error, checkForeignSizes(*c, {QStringLiteral("Kinder")}, {rows - 1, qint64(2) << 20}));
    }

    // --- the server: logins and limits

    void reportsServerFailures()
    {
        KV_REQUIRE_PG();
        kvtest::PgTestDatabase database;
        ServerLogin wrong = database.login();
        wrong.password = QStringLiteral("falsch");
        try {
            Connection::openServer(wrong);
            QFAIL("wrong password accepted");
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), 11287);
            QVERIFY2(e.message().startsWith(QStringLiteral("Zugangsdaten ungültig. ")), qPrintable(e.message()));
            // What to check, in the words of the login window.
            for (const char *was : {"Benutzername und Passwort", "Datenbankserver, Port und Datenbankname"})
                QVERIFY2(e.message().contains(QString::fromUtf8(was)), was);
        }
        ServerLogin gone = database.login();
        gone.port = 1;  // nothing listens there
        try {
            Connection::openServer(gone);
            QFAIL("no server, but connected");
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), 11280);
            QVERIFY(e.message().startsWith(QStringLiteral("Keine Verbindung zum Datenbankserver möglich.")));
        }
        // Has to stay open: it uses up the one connection this login may have, so that the second
        // attempt runs into the limit.
        auto first = Connection::openServer(kvtest::PgTestServer::limitedLogin(database.name()));
        try {
            Connection::openServer(kvtest::PgTestServer::limitedLogin(database.name()));
            QFAIL("connection limit not enforced");
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), 11282);
        }
    }

    // Pupils' data crosses the network only encrypted.
    void serverConnectionsUseTls_data()
    {
        QTest::addColumn<QString>("mode");
        // An empty mode leaves the login's default untouched. The row with disable expects an
        // encrypted connection as well, so this setting must not switch encryption off.
        QTest::newRow("default") << QString();
        QTest::newRow("earlier stored prefer") << QStringLiteral("prefer");
        QTest::newRow("disable is not offered") << QStringLiteral("disable");
        QTest::newRow("verify-full") << QStringLiteral("verify-full");
    }

    void serverConnectionsUseTls()
    {
        KV_REQUIRE_PG();
        QFETCH(QString, mode);
        ServerLogin login = kvtest::PgTestServer::login();
        if (!mode.isEmpty())
            login.sslMode = mode;
        if (mode == QLatin1String("verify-full") && login.sslRootCert.isEmpty())
            QSKIP("the test server names no certificate authority (KV_TEST_PG_SSLROOTCERT)");
        auto c = Connection::openServer(login);
        // Asks the server about this very session instead of trusting the client's settings.
        QCOMPARE(c->scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool(), true);
        QVERIFY(c->engineVersion().startsWith(QStringLiteral("PostgreSQL ")));
    }

    void serverWithoutTlsIsRefused()
    {
        // Answers the client's first request (TLS, and GSS encryption before it) with
        // "N", as a PostgreSQL server without TLS does.
        std::atomic<bool> done = false;
        // Carries the port from the thread to the test. The listener is created inside the thread
        // because Qt sockets belong to the thread that uses them, and get() below waits until it
        // listens. A port of 0 means that listening failed.
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        std::thread server([&listening, &done] {
            QTcpServer listener;
            listening.set_value(listener.listen(QHostAddress::LocalHost) ? listener.serverPort() : 0);
            while (!done) {
                std::unique_ptr<QTcpSocket> socket(
                    listener.waitForNewConnection(50) ? listener.nextPendingConnection() : nullptr);
                while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(2000)) {
                    // Both requests are eight bytes long, a length and a code, so the socket is
                    // read in steps of eight. Each gets one N, and the client then decides whether
                    // to try the next kind or give up.
                    while (socket->bytesAvailable() >= 8) {
                        socket->read(8);
                        socket->write("N", 1);
                        socket->waitForBytesWritten(1000);
                    }
                }
            }
        });
        ServerLogin login;
        login.host = QStringLiteral("127.0.0.1");
        login.port = port.get();
        login.database = login.user = login.password = QStringLiteral("kvtest");
        login.connectTimeoutSeconds = 5;
        QString message;
        ErrorCode code = ErrorCode::General;
        try {
            Connection::openServer(login);
        } catch (const Error &e) {
            message = e.engineText();
            code = e.code();
        }
        // Ends the loop, which looks at the flag at least after each wait. The thread is joined
        // before the checks, because a failed check returns from the function, and destroying a
        // thread that is not joined ends the whole program.
        done = true;
        server.join();
        QCOMPARE(message, Connection::NoTlsMessage());
        QCOMPARE(code, ErrorCode::NoServer);
    }

    // A server whose certificate is not checked may be anyone's: when it asks for the
    // password in plain text, it gets nothing, and the refusal says why. This one
    // speaks TLS with a certificate of its own and then asks for the password.
    void plainPasswordRequestGetsNothing()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("server.crt")), key = dir.filePath(QStringLiteral("server.key"));
        QProcess openssl;
        // Makes a fresh self-signed certificate with an unprotected key, valid for one day, in the
        // temporary folder. If the openssl program is missing, the check below stops the test
        // before the thread is started.
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                                  QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=fremd"),
                                                  QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, "openssl cannot make a certificate");
        QVERIFY(QSslSocket::supportsSsl());
        QFile certFile(cert), keyFile(key);
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certFile);
        const QSslKey privateKey(&keyFile, QSsl::Rsa);

        // Keeps the number of the accepted connection instead of letting QTcpServer make a plain
        // socket of it, so that the QSslSocket below can take it over. A value of -1 means that
        // nobody has connected yet.
        class Annahme : public QTcpServer {
        public:
            std::atomic<qintptr> fd = -1;

        protected:
            void incomingConnection(qintptr d) override { fd = d; }
        };
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        QByteArray received; // what the client sent after the password request
        std::thread server([&] {
            Annahme listener;
            listening.set_value(listener.listen(QHostAddress::LocalHost) ? listener.serverPort() : 0);
            // Waits at most 200 times 50 ms, about ten seconds, for the client. Without this limit
            // a client that does not come would leave the join below waiting for good.
            for (int i = 0; i < 200 && listener.fd == -1; ++i)
                listener.waitForNewConnection(50);
            if (listener.fd == -1)
                return;
            QSslSocket s;
            s.setSocketDescriptor(listener.fd);
            // Waits until n bytes have arrived or nothing comes for three seconds. The result can
            // be shorter than n, so the callers that need the bytes check its size first.
            const auto lesen = [&s](qint64 n) {
                while (s.bytesAvailable() < n && s.waitForReadyRead(3000)) {
                }
                return s.read(n);
            };
            for (;;) { // GSS encryption refused, TLS accepted
                const QByteArray request = lesen(8);
                if (request.size() < 8)
                    return;
                // The code stands in the second four bytes of the request, highest byte first. The
                // request for GSS encryption is answered with N and the loop reads the next one;
                // the other request gets S, and the TLS handshake must follow at once.
                const bool gss = qFromBigEndian<quint32>(request.constData() + 4) == 80877104u;
                s.write(gss ? "N" : "S", 1);
                s.waitForBytesWritten(3000);
                if (!gss)
                    break;
            }
            // Certificate and key have to be set before the handshake starts, as they are sent in
            // it. The client is not asked for a certificate of its own.
            s.setLocalCertificate(certificate);
            s.setPrivateKey(privateKey);
            s.setPeerVerifyMode(QSslSocket::VerifyNone);
            s.startServerEncryption();
            if (!s.waitForEncrypted(5000))
                return;
            const QByteArray laenge = lesen(4);
            if (laenge.size() < 4)
                return;
            // The length counts its own four bytes, which are already read, so four fewer remain:
            // for a length of 40 these are 36. The content is not needed, but it must be taken out
            // so that received holds only what follows the password request.
            lesen(qFromBigEndian<quint32>(laenge.constData()) - 4); // the start-up message
            // Nine bytes: the letter R, the length 8, and the code 3. The size is given because
            // the zero bytes would otherwise cut the message short.
            s.write(QByteArray("R\0\0\0\x08\0\0\0\x03", 9)); // the password, in plain text
            s.waitForBytesWritten(3000);
            // Collects everything until the client closes the connection or is silent for two
            // seconds. The last read after it takes what was still waiting in the buffer.
            while (s.waitForReadyRead(2000))
                received += s.readAll();
            received += s.readAll();
        });
        ServerLogin login;
        login.host = QStringLiteral("127.0.0.1");
        login.port = port.get();
        login.database = login.user = QStringLiteral("kvtest");
        login.password = QStringLiteral("geheim-im-klartext");
        login.connectTimeoutSeconds = 5;
        QString message;
        try {
            Connection::openServer(login);
        } catch (const Error &e) {
            message = e.engineText();
        }
        // Also waits for the thread to finish writing received. Reading it earlier would be a race
        // between the two threads.
        server.join();
        QVERIFY2(!received.contains("geheim-im-klartext"), received.constData());
        // The refusal must come from the missing channel binding and not from another failure on
        // the way, which would also have kept the password back.
        QVERIFY2(message.contains(QLatin1String("channel binding")), qPrintable(message));
    }

    void classifiesDriverErrors_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("sqlite busy") << 0 << "5" << "database is locked" << 10241;
        QTest::newRow("sqlite extended unique") << 0 << "2067" << "UNIQUE constraint failed: t.a" << 9729;
        QTest::newRow("sqlite notadb") << 0 << "26" << "file is encrypted or is not a database" << 10498;
        QTest::newRow("sqlite cantopen") << 0 << "14" << "unable to open database file" << 11013;
        QTest::newRow("pg lock") << 1 << "55P03" << "could not obtain lock" << 10258;
        QTest::newRow("pg serialization") << 1 << "40001" << "could not serialize" << 8708;
        // The text ends like that of the missing role in the next row, but this error has a code
        // of its own, and the code decides. It is not a failed login, so it has no special number.
        QTest::newRow("pg relation missing") << 1 << "42P01" << "relation \"x\" does not exist" << 0;
        // Failures while connecting come without a code, so only the text can tell them apart. The
        // row after this one does the same with the words of a German server.
        QTest::newRow("pg role missing") << 1 << "" << "FATAL:  role \"x\" does not exist" << 11287;
        QTest::newRow("pg too many de") << 1 << "" << "FATAL:  zu viele Verbindungen für Rolle »x«" << 11282;
        QTest::newRow("pg refused") << 1 << "" << "connection to server at \"127.0.0.1\", port 1 failed: Connection refused" << 11280;
    }
    void classifiesDriverErrors()
    {
        QFETCH(int, engine);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const Error e(classify(engine ? Engine::PostgreSQL : Engine::SQLite, code, text), text);
        QCOMPARE(e.engineCode(), expected);
        // An error without a special number shows the engine's own text unchanged.
        if (expected == 0)
            QCOMPARE(e.message(), text);
    }

    // Each cause the server's answer tells (in English or German) has its German
    // sentence, without the server's text or its advice; a cause it does not tell
    // keeps the server's text as the detail.
    void namesServerCauses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cause");
        // Converts the text from UTF-8, since some rows hold German quotation marks, and stores
        // the cause as a number to fit the int column.
        const auto zeile = [](const char *name, const char *text, ServerCause cause) {
            QTest::newRow(name) << QString::fromUtf8(text) << int(cause);
        };
        zeile("refused", "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server "
                         "running on that host and accepting TCP/IP connections?", ServerCause::Unreachable);
        zeile("refused de", "Verbindung zum Server auf »db« (10.0.0.5), Port 5432 fehlgeschlagen: Verbindung verweigert",
              ServerCause::Unreachable);
        zeile("unknown host", "could not translate host name \"dbx\" to address: Name or service not known",
              ServerCause::Unreachable);
        // The server's advice in the second line suggests a weaker setting. It must not reach the
        // user, which the list of forbidden words in the test checks.
        zeile("certificate missing", "connection to server at \"db\" (10.0.0.5), port 5432 failed: root certificate file "
                                     "\"/x/ca.crt\" does not exist\nEither provide the file or change sslmode to disable "
                                     "server certificate verification.", ServerCause::Certificate);
        zeile("certificate name", "connection to server at \"kv\", port 5432 failed: server certificate for \"localhost\" "
                                  "does not match host name \"kv\"", ServerCause::CertificateName);
        zeile("database missing", "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  database \"kv_x\" "
                                  "does not exist", ServerCause::DatabaseMissing);
        zeile("channel binding", "channel binding is required, but server did not offer an authentication method that "
                                 "supports channel binding", ServerCause::ChannelBinding);
        zeile("untold", "connection to server at \"db\", port 5432 failed: unexpected message", ServerCause::None);
    }
    void namesServerCauses()
    {
        QFETCH(QString, text);
        QFETCH(int, cause);
        // The code is empty as in a failed connection, so the cause has to be found in the text
        // alone. In each row the general code is NoServer, and serverCause() gives the finer
        // answer.
        const Error e(classify(Engine::PostgreSQL, QString(), text), text);
        QCOMPARE(e.code(), ErrorCode::NoServer);
        QCOMPARE(int(e.serverCause()), cause);
        const QString m = e.message();
        QVERIFY2(m.startsWith(QStringLiteral("Keine Verbindung zum Datenbankserver möglich.")), qPrintable(m));
        if (ServerCause(cause) == ServerCause::None) {
            // With no known cause the original text is the only hint there is, so it is kept in
            // full at the end of the message.
            QVERIFY2(m.endsWith(QStringLiteral("Technische Angabe: ") + text), qPrintable(m));
        } else {
            QVERIFY2(m.endsWith(NoServerSentence(ServerCause(cause))), qPrintable(m));
            // Pieces of the English and German server texts. Finding one in the message would mean
            // that the original text was passed on along with the prepared sentence.
            for (const char *englisch : {"Is the server", "Either provide", "sslmode", "does not", "failed", "fehlgeschlagen"})
                QVERIFY2(!m.contains(QLatin1String(englisch)), qPrintable(m));
        }
    }
};

// The moc file is included after this line because TestDb, with its Q_OBJECT, is declared in a
// source file and not in a header. The generated code needs the full class and must be compiled
// together with it.
KV_TEST_MAIN(TestDb)
#include "tst_db.moc"
