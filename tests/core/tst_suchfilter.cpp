/*
 * Runs pupil search texts through SchuelerSuchfilterSQL and checks which rows of a small Schueler
 * table come back, once on an SQLite file and once on a PostgreSQL test server. Before a test row,
 * init compares the wanted engine with the open one and lets openSchool rebuild the database only
 * when they differ. The selects rows then share that data, which works because they only read it.
 * The last test needs no query: it checks the SQL text and the bound values themselves.
 */
#include "core/ZLSuchfilter.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "support/PgTestServer.h"
#include "support/TestApp.h"

#include <QSqlQuery>
#include <optional>

class TestSuchfilter : public QObject {
    Q_OBJECT

    kvtest::CaseFolder m_folder;
    // Holds a value only while the server engine is open, so has_value() also tells init which
    // engine is in use.
    std::optional<kvtest::PgTestDatabase> m_server;
    // Declared after m_server so that it is destroyed first: the connection closes before the
    // database it talks to goes away.
    std::unique_ptr<db::Connection> m_db;

    // Names of the pupils the filter selects, in name order.
    QStringList select(const QString &text)
    {
        // With WHERE as the lead word the returned text can follow the FROM clause directly. The
        // search text itself travels in f.params and not in the statement.
        const TSuchfilterSQL f = SchuelerSuchfilterSQL(text, QStringLiteral("WHERE"));
        db::Rows q = m_db->query(QStringLiteral("SELECT Name FROM Schueler\n") + f.sql +
                                      QStringLiteral("\nORDER BY Name"),
                                  f.params);
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    // The pupil table of the school database on the engine of the row.
    void openSchool(bool server)
    {
        // The connection goes first, then the server database, for the same reason as the member
        // order. Resetting m_server also matters when changing to SQLite, because init would
        // otherwise still take the server for the open engine.
        m_db.reset();
        m_server.reset();
        if (server) {
            m_server.emplace();
            m_db = db::Connection::openServer(m_server->login());
        } else {
            m_db = db::Connection::openPlainFile(m_folder.file(QStringLiteral("s.db")));
            // Qt Test goes through the engine rows anew for each test function, so SQLite can come
            // round again with s.db still in the folder. Without the drop, the four pupils could
            // meet a table that is already filled.
            m_db->exec(QStringLiteral("DROP TABLE IF EXISTS Schueler"));
        }
        // The definition is dereferenced in the next step, so it has to be found first.
        QVERIFY(TableDefinition(QStringLiteral("Schueler")));
        db::createTable(*m_db, *TableDefinition(QStringLiteral("Schueler")));
        const QString ins = QStringLiteral("INSERT INTO Schueler (Name, Vorname, SNR, Geburtsdatum, "
                                           "Geschlecht, Klasse, Stufe, Ort, Geburtsort, Telefon,"
                                           " Telefon2, Staat, Staat2, M, NV) VALUES (:n, :v, :snr, :g, :s, "
                                           ":k, :st, :o, :go, :t1, :t2, :sa, :sa2, :m, :nv)");
        // The mark m is a QVariant, not an int, so that a pupil can be stored with NULL in M.
        // Texts that may hold umlauts are read as UTF-8.
        auto add = [&](const char *n, int snr, const char *g, const char *s, const char *k, int st,
                       const char *o, const char *go, const char *t1, const char *t2, const char *sa,
                       const char *sa2, QVariant m) {
            m_db->exec(ins, {{":n", QString::fromUtf8(n)},
                             {":v", QStringLiteral("V")},
                             {":snr", snr},
                             {":g", QString::fromLatin1(g)},
                             {":s", QString::fromLatin1(s)},
                             {":k", QString::fromUtf8(k)},
                             {":st", st},
                             {":o", QString::fromUtf8(o)},
                             {":go", QString::fromUtf8(go)},
                             {":t1", QString::fromLatin1(t1)},
                             {":t2", QString::fromLatin1(t2)},
                             {":sa", QString::fromLatin1(sa)},
                             {":sa2", QString::fromLatin1(sa2)},
                             {":m", m},
                             {":nv", 0}});
        };
        // The values overlap on purpose across columns: Berlin is the home of the first pupil and
        // the birthplace of the second, and 4930 starts Telefon of one and Telefon2 of the other.
        // A filter that looks in the wrong column therefore returns a different list.
        add("M\u00fcller", 1234, "2010-03-12", "W", "5a", 5, "Berlin", "Bremen", "49301", "", "DE", "", 1);
        add("Fortmann", 7, "2011-01-02", "M", "5b", 5, "Bernau", "Berlin", "0301", "49302", "PL", "DE",
            QVariant());
        add("O'Brien", 8, "2009-05-06", "M", "7a", 7, "Hamburg", "Hamburg", "", "", "IE", "", 0);
        add("mueller_x", 9, "2009-05-06", "W", "<AB>", 9, "Kiel", "Kiel", "", "", "DE", "", 0);
    }

private Q_SLOTS:
    // Every search runs on SQLite and on the PostgreSQL test server.
    void initTestCase_data() { kvtest::addEngineRows(); }
    // Qt Test calls this before every data row, so the check keeps the database open from row to
    // row and rebuilds it only on a change of engine.
    void init()
    {
        KV_GLOBAL_ENGINE_ROW();
        const bool server = kvtest::globalServerRow();
        if (!m_db || server != m_server.has_value())
            openSchool(server);
    }
    void cleanupTestCase()
    {
        m_db.reset();
        m_server.reset();
    }

    void selects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // This is the order ORDER BY must give on both engines: by character code, with lower-case
        // mueller_x after O'Brien. The lists are compared with their order, so a language-aware
        // collation would fail here.
        const QStringList all{QStringLiteral("Fortmann"), QStringLiteral("M\u00fcller"),
                              QStringLiteral("O'Brien"), QStringLiteral("mueller_x")};
        // The German date has to find the stored text 2010-03-12.
        QTest::newRow("birth date") << "12.03.2010" << QStringList{QStringLiteral("M\u00fcller")};
        QTest::newRow("pupil number") << "1234" << QStringList{QStringLiteral("M\u00fcller")};
        QTest::newRow("negative is a name") << "-5" << QStringList{};
        QTest::newRow("name with umlaut") << "M\u00fcller" << QStringList{QStringLiteral("M\u00fcller")};
        // SQLite's LIKE ignores the case of ASCII letters by default and would find the pupil
        // here, so the filter has to compare names more strictly than that.
        QTest::newRow("name is case-sensitive") << "m\u00fcller" << QStringList{};
        QTest::newRow("wildcards are plain") << "mueller_" << QStringList{QStringLiteral("mueller_x")};
        // Read as a wildcard, the percent sign would select all four pupils; as a plain character
        // it starts none of the names.
        QTest::newRow("percent is plain") << "%" << QStringList{};
        QTest::newRow("quote in name") << "Name: O'Brien" << QStringList{QStringLiteral("O'Brien")};
        // Placed in the statement as text, 1=1 would hold for every row. As a bound value it is
        // just a name that nobody has.
        QTest::newRow("injection stays a value") << "x\" OR 1=1 OR Name LIKE \"" << QStringList{};
        QTest::newRow("injection in keyword") << "Ort: x' OR '1'='1" << QStringList{};
        // The name has the letters of the keyword Ort inside it, yet must still be searched as a
        // name.
        QTest::newRow("name containing a keyword") << "Fortmann" << QStringList{QStringLiteral("Fortmann")};
        QTest::newRow("class prefix")
            << "Klasse: 5" << QStringList{QStringLiteral("Fortmann"), QStringLiteral("M\u00fcller")};
        QTest::newRow("place") << "Ort: Berl" << QStringList{QStringLiteral("M\u00fcller")};
        // Taken for the keyword Ort, this text would find homes in Berlin and Bernau, two pupils
        // instead of one.
        QTest::newRow("birthplace") << "Geburtsort: Ber" << QStringList{QStringLiteral("Fortmann")};
        // The plus goes but the inner space stays, so 49 30 is compared with numbers stored
        // without spaces and finds none.
        QTest::newRow("phone, plus removed, any of three") << "Telefon: +49 30" << QStringList{};
        QTest::newRow("phone in second column")
            << "Telefon: +4930" << QStringList{QStringLiteral("Fortmann"), QStringLiteral("M\u00fcller")};
        QTest::newRow("state in either column")
            << "Staat: DE"
            << QStringList{QStringLiteral("Fortmann"), QStringLiteral("M\u00fcller"),
                           QStringLiteral("mueller_x")};
        QTest::newRow("gender upper-cased")
            << "Geschlecht: w" << QStringList{QStringLiteral("M\u00fcller"), QStringLiteral("mueller_x")};
        QTest::newRow("girls flag") << "M\u00e4dchen"
                                    << QStringList{QStringLiteral("M\u00fcller"),
                                                   QStringLiteral("mueller_x")};
        QTest::newRow("boys flag") << "Jungen"
                                   << QStringList{QStringLiteral("Fortmann"), QStringLiteral("O'Brien")};
        QTest::newRow("marked") << "[M]" << QStringList{QStringLiteral("M\u00fcller")};
        // O'Brien and mueller_x have 0 in M and Fortmann has NULL. A bare comparison with 0 would
        // lose Fortmann, since NULL equals nothing in SQL.
        QTest::newRow("not marked, unset included")
            << "[m-]"
            << QStringList{QStringLiteral("Fortmann"), QStringLiteral("O'Brien"),
                           QStringLiteral("mueller_x")};
        QTest::newRow("level") << "Stufe: 7" << QStringList{QStringLiteral("O'Brien")};
        QTest::newRow("level not a number is a name") << "Stufe: x" << QStringList{};
        // An empty value is a prefix of any text, so each pupil with a place is found, and all
        // four have one.
        QTest::newRow("empty keyword value matches set columns") << "Ort:" << all;
    }
    void selects()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(select(text), names);
    }

    void textForm()
    {
        QVERIFY(SchuelerSuchfilterSQL(QString(), QStringLiteral("WHERE")).isEmpty());
        TSuchfilterSQL f = SchuelerSuchfilterSQL(QStringLiteral("1234"), QString());
        // Without a lead word the text starts with a condition on the ID, so that the real
        // condition can always be joined to it by AND.
        QCOMPARE(f.sql, QStringLiteral("Schueler.ID IS NOT NULL\nAND Schueler.SNR = :sf1"));
        QCOMPARE(f.params.value(QStringLiteral(":sf1")).toInt(), 1234);
        f = SchuelerSuchfilterSQL(QStringLiteral("Telefon: +49 301"), QStringLiteral("AND"));
        // With AND the caller already has a condition to join to, so the one on the ID is left
        // out.
        QVERIFY(!f.sql.contains(QLatin1String("IS NOT NULL")));
        QVERIFY(f.sql.startsWith(QLatin1String("AND ("))); // the OR group stays in parentheses
        // The bound value holds no wildcard, only the typed number without its plus.
        QCOMPARE(f.params.value(QStringLiteral(":sf1")).toString(), QStringLiteral("49 301"));
        f = SchuelerSuchfilterSQL(QStringLiteral("Einschuljahr: 2015"), QStringLiteral("WHERE"));
        // section from field 1 drops the first line, which carries the lead word, and leaves the
        // condition for comparison.
        QCOMPARE(f.sql.section(QLatin1Char('\n'), 1), QStringLiteral("AND Schueler.Einschuljahr = :sf1"));
        QCOMPARE(f.params.value(QStringLiteral(":sf1")).toInt(), 2015);
    }
};

KV_TEST_MAIN(TestSuchfilter)
#include "tst_suchfilter.moc"
