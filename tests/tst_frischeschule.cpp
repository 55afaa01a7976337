// The school every test opens is as fresh as one made through the program's whole
// opening, on both engines: the same tables, indexes, version stamps and rows, made
// at another time, and nothing an earlier school of the same test program changed
// reaches it.

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QSqlRecord>

using kvtest::SchoolDatabase;

namespace {

SchoolDatabase::Where whereOfRow()
{
    return kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Every index name, every table with its columns and every row, as text.
QStringList contentOf(db::Connection &c)
{
    QStringList out;
    const QString indexes = c.engine() == db::Engine::PostgreSQL
                                ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() ORDER BY 1")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY 1");
    for (db::Rows q = c.query(indexes); q.next();)
        out << QStringLiteral("index ") + q.value(0).toString().toLower();
    QStringList tables = c.tables();
    for (QString &t : tables)
        t = t.toLower();
    tables.sort();
    for (const QString &table : std::as_const(tables)) {
        if (!db::Dialect::isIdentifier(table) || table.startsWith(QStringLiteral("sqlite_")))
            continue;
        QStringList columns = c.columns(table);
        for (QString &col : columns)
            col = col.toLower();
        out << table + QStringLiteral(": ") + columns.join(QLatin1Char(','));
        QStringList rows;
        for (db::Rows q = c.query(QStringLiteral("SELECT * FROM %1").arg(table)); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        for (const QString &r : std::as_const(rows))
            out << QStringLiteral("  ") + r;
    }
    return out;
}

}  // namespace

class TestFrischeSchule : public QObject {
    Q_OBJECT

private slots:
    void init() { kvtest::presenter().clear(); }

    void asFreshAsAMadeSchool_data() { kvtest::addEngineRows(); }
    void asFreshAsAMadeSchool()
    {
        KV_ENGINE_ROW();
        {
            // An earlier school of the program, changed by its test.
            SchoolDatabase earlier(whereOfRow());
            QVERIFY(earlier.isOpen());
            earlier.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Spur', 'Sven', '9z')"));
            earlier.db().exec(QStringLiteral("DELETE FROM Faecher"));
        }
        SchoolDatabase school(whereOfRow());
        QVERIFY(school.isOpen());
        const QStringList copy = contentOf(school.db());
        QVERIFY(!copy.isEmpty());
        QCOMPARE(kvtest::presenter().shown().size(), 0);
        school.close();

        // The same school made through the program's whole opening, another day.
        const kvtest::FixedClock clock(QDateTime(QDate(2031, 7, 9), QTime(23, 59, 58)));
        std::optional<kvtest::PgTestDatabase> server;
        if (school.where() == SchoolDatabase::Where::Server) {
            server.emplace();
            SchoolDatabase::pointServerAt(*server);
            gProg->FAFileName = server->name();
        } else {
            gProg->FAFileName = QStringLiteral("Vergleichsschule");
            QVERIFY(!QFileInfo::exists(gProg->DataDir() + gProg->FAFileName));
        }
        dmData->DBOpen();
        QVERIFY(gProg->DBOpen);
        const QStringList made = contentOf(dmData->DB());
        dmData->DBClose();
        QCOMPARE(kvtest::presenter().shown().size(), 0);
        QCOMPARE(copy, made);
    }
};

KV_TEST_MAIN(TestFrischeSchule)
#include "tst_frischeschule.moc"
