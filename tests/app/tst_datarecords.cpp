/*
 * Runs the services for pupils, report cards and absences against real databases and compares
 * their results with the rows they leave behind. The tests insert rows through small helpers, call
 * a service with the connection and read the tables back with direct SQL. The first class works on
 * a fresh SQLite file for each test run, the second repeats the central statements on each engine
 * through a school database. Questions and messages go to the test presenter, so an answer has to
 * be queued before the call that asks. The main function at the end runs both classes and merges
 * their results.
 */
#include "app/MainWindowFixture.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/ZLSuchfilter.h"
#include "support/ProgramGlobals.h"
#include "support/SchoolDatabase.h"

#include <QPushButton>
#include <QSqlQuery>

class TestDataRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::ProgramGlobals> m_globals;
    // Declared after m_globals, so it is also destroyed first: the database file lies in the
    // folder that m_globals provides.
    std::unique_ptr<db::Connection> m_db;
    db::Connection &c() { return *m_db; }

    // Serves for COUNT(*) and equally for reading a single flag such as M or MDruck. A NULL reads
    // as 0, so tests that must tell the two apart use scalar() and isNull().
    int count(const QString &sql) { return c().scalar(sql).toInt(); }
    // Returns the ID of the new row. A null QString stores NULL as the class while an empty one
    // stores '', and passing QVariant() as the mark stores NULL in M. Each pupil gets SNR 7.
    int pupil(const QString &klasse, QVariant mark = false)
    {
        return int(
            c().insert(QStringLiteral("INSERT INTO Schueler (Name, Klasse, M, SNR) VALUES ('P', :k, :m, 7)"),
                       {{QStringLiteral("k"), klasse.isNull() ? QVariant() : QVariant(klasse)},
                        {QStringLiteral("m"), mark}}));
    }
    // The school year is fixed to 2023/2024 and the form type to KVZ, so tests vary half-year,
    // class, grade and mark only. The class follows the same rule as in pupil(): a null QString
    // becomes NULL, an empty one stays ''.
    int card(int sid, const QString &klasse, int hj = 1, int stufe = 5, QVariant mark = false)
    {
        return int(c().insert(
            QStringLiteral(
                "INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, Stufe, M, Formulartyp) "
                "VALUES (:s, '2023/2024', :hj, :k, :st, :m, 'KVZ')"),
            {{QStringLiteral("s"), sid},
             {QStringLiteral("hj"), hj},
             {QStringLiteral("k"), klasse.isNull() ? QVariant() : QVariant(klasse)},
             {QStringLiteral("st"), stufe},
             {QStringLiteral("m"), mark}}));
    }

private Q_SLOTS:
    void init()
    {
        kvtest::presenter().clear();
        // Must come before the connection, since its folder supplies the path of the database
        // file.
        m_globals = std::make_unique<kvtest::ProgramGlobals>();
        m_db = db::Connection::openPlainFile(m_globals->folder().file(QStringLiteral("s.db")));
        kvtest::createMainWindowTables(c());
    }
    void cleanup()
    {
        // The connection is released before the globals, while the folder holding its file still
        // exists.
        m_db.reset();
        m_globals.reset();
    }

    void selection_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("count");
        // The expected numbers follow from the six cards inserted in selection(). Five belong to
        // half-year 1: two in 5a, one with '', one with NULL and one in 6b. The empty choice finds
        // the '' and the NULL card, which makes 2.
        QTest::newRow("no class, NULL included") << "" << 2;
        QTest::newRow("all") << "<Alle>" << 5;
        // This count knows "<Alle>" only in that spelling. AnzahlZeugnisseSJHJKlasse() below takes
        // "<ALLE>" as the whole half-year, so the two must not be swapped without checking the
        // caller's spelling.
        QTest::newRow("ALLE is a class name") << "<ALLE>" << 0;
        QTest::newRow("marked") << "<M>" << 1;
        QTest::newRow("class") << "5a" << 2;
        // The quote must reach the statement as part of the value: the call has to return 0 and
        // not fail with an SQL error.
        QTest::newRow("quote in class") << "O'Neil" << 0;
    }
    void selection()
    {
        QFETCH(QString, klasse);
        const int p = pupil(QStringLiteral("5a"));
        card(p, QStringLiteral("5a"));
        // The one marked card in half-year 1. It also counts for class 5a, so "<M>" gives 1 and
        // "5a" gives 2.
        card(p, QStringLiteral("5a"), 1, 5, true);
        card(p, QStringLiteral(""));
        card(p, QString());
        card(p, QStringLiteral("6b"), 1, 6);
        card(p, QStringLiteral("6b"), 2, 6); // other half-year
        QTEST(ListZeugnisseCount(c(), QStringLiteral("2023/2024"), 1, klasse), "count");
    }

    void counts()
    {
        const int p = pupil(QStringLiteral("5a"));
        card(p, QStringLiteral("5a"), 1);
        card(p, QStringLiteral("10a"), 2, 10);
        card(p, QStringLiteral("5a"), 2);
        // Half-year 3 takes both halves together: one card from the first and two from the second
        // give 3.
        QCOMPARE(AnzahlZeugnisseSJHJKlasse(c(), QStringLiteral("2023/2024"), 3, QStringLiteral("<Alle>")), 3);
        QCOMPARE(AnzahlZeugnisseSJHJKlasse(c(), QStringLiteral("2023/2024"), 2, QStringLiteral("<ALLE>")), 2);
        // Here "<ALLE>" is an ordinary class name and matches nothing, while a null class drops
        // the class condition and gives 2. In ListZeugnisseCount() the empty choice means the
        // cards without a class instead.
        QCOMPARE(AnzahlZeugnisseSJHJKL(c(), QStringLiteral("2023/2024"), 2, QStringLiteral("<ALLE>")), 0);
        QCOMPARE(AnzahlZeugnisseSJHJKL(c(), QStringLiteral("2023/2024"), 2, QString()), 2);
        // Plain text order would put "10a" before "5a", so the list has to be sorted by grade or
        // number.
        QCOMPARE(SetKlassenMitZeugnis(c(), QStringLiteral("2023/2024"), 2), (QStringList{"5a", "10a"}));
        // There is no card for half-year 9; a missing card is reported as -1, which cannot be
        // mistaken for an ID.
        QCOMPARE(GetZIDFormSIDSchuljahrHalbjahr(c(), p, QStringLiteral("2023/2024"), 9), -1);
        QCOMPARE(GetZeugnisFormulartypSIDSJHJ(c(), p, QStringLiteral("2023/2024"), 1), QStringLiteral("KVZ"));
    }

    void selectionOrder()
    {
        // The names are inserted in an order that differs from the expected one, so an ORDER BY
        // without effect would show.
        for (const char *name : {"Zander", "\u00d6zdemir", "Ober"}) {
            const int z = card(pupil(QStringLiteral("5a")), QStringLiteral("5a"));
            c().exec(QStringLiteral("UPDATE Zeugnisse SET Name = :n WHERE ID = :z"),
                     {{QStringLiteral("n"), QString::fromUtf8(name)}, {QStringLiteral("z"), z}});
        }
        // The dialect lets the order sort the umlaut with its base letter: Ober, Özdemir, Zander.
        // A comparison by bytes would put Ö behind Z.
        const TOrder order = ZeugnisAuswahlOrder(QStringLiteral("ixName"), &c().dialect());
        QCOMPARE(order.indexName, QStringLiteral("ixName"));
        db::Rows q = c().query(QStringLiteral("SELECT Name FROM Zeugnisse ORDER BY ") + order.orderBy);
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        QCOMPARE(names, (QStringList{"Ober", "\u00d6zdemir", "Zander"}));
        // The returned index name can differ from the one asked for: an empty name falls back to
        // ixSchueler, and ixKlasse yields ixName. Callers should go on with the returned name.
        QCOMPARE(ZeugnisAuswahlOrder(QString()).indexName, QStringLiteral("ixSchueler"));
        QCOMPARE(ZeugnisAuswahlOrder(QStringLiteral("ixKlasse")).indexName, QStringLiteral("ixName"));
    }

    void documentAndPrintMark()
    {
        const int z = card(pupil(QStringLiteral("5a")), QStringLiteral("5a"));
        // The result is the number of cards written. An ID of -1 and an empty document both give
        // 0, so this function cannot be used to empty a stored document.
        QCOMPARE(SetZeugnisKVZFromString(c(), -1, "x"), 0);
        QCOMPARE(SetZeugnisKVZFromString(c(), z, QByteArray()), 0);
        QCOMPARE(SetZeugnisKVZFromString(c(), z, "<doc/>"), 1);
        QCOMPARE(GetZeugnisKVZAsString(c(), z), QByteArray("<doc/>"));
        // The print mark is set to the opposite of what was seen, whatever is stored.
        QCOMPARE(ZeugnisTogglePrintmarkierung(c(), z, false).value(), TSperrErgebnis::Gesetzt);
        QCOMPARE(count(QStringLiteral("SELECT MDruck FROM Zeugnisse")), 1);
        // The caller still claims to have seen false, so the wanted state is again 1. It is
        // already stored, hence SchonSo and no second flip back to 0.
        QCOMPARE(ZeugnisTogglePrintmarkierung(c(), z, false).value(), TSperrErgebnis::SchonSo);
        QCOMPARE(count(QStringLiteral("SELECT MDruck FROM Zeugnisse")), 1);
        // Having seen true, the caller wants 0, and the stored 1 is changed.
        QCOMPARE(ZeugnisTogglePrintmarkierung(c(), z, true).value(), TSperrErgebnis::Gesetzt);
        QCOMPARE(count(QStringLiteral("SELECT MDruck FROM Zeugnisse")), 0);
        // An ID without a card is told apart from an unchanged one: Fehlt, not SchonSo.
        QCOMPARE(ZeugnisTogglePrintmarkierung(c(), z + 1000, false).value(), TSperrErgebnis::Fehlt);
        // Unlike the toggle, this takes the wanted state itself, so true stores 1.
        QCOMPARE(ZeugnisSetPrintMarkierung(c(), z, true), 1);
        QCOMPARE(count(QStringLiteral("SELECT MDruck FROM Zeugnisse")), 1);
    }

    void preview()
    {
        const int z = card(pupil(QStringLiteral("5a")), QStringLiteral("5a"));
        // The card has no document yet. The preview must then report failure and a message instead
        // of opening an empty window.
        QVERIFY(!PreviewZeugnisID(c(), z, QStringLiteral("<x>"), QString()));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Zeugnisvorschau"));
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Das ausgewählte Zeugnis kann nicht angezeigt werden."));
        SetZeugnisKVZFromString(c(), z, "<doc/>");
        QStringList shown;
        // Replaces the real preview window by a recorder of title and document. The lambda refers
        // to the local list, so it is taken out again below while that list still exists.
        ZeugnisPreviewWindow() = [&](const QString &title, const QString &, const QByteArray &doc, int) {
            shown << title + QLatin1Char('|') + QString::fromLatin1(doc);
        };
        // The title "<x>" in angle brackets is replaced by "Zeugnis" and the ID, while a plain
        // name such as "Anna" is used as it is.
        QVERIFY(PreviewZeugnisID(c(), z, QStringLiteral("<x>"), QString()));
        QVERIFY(PreviewZeugnisID(c(), z, QStringLiteral("Anna"), QString()));
        ZeugnisPreviewWindow() = {};
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("Zeugnis %1|<doc/>").arg(z), QStringLiteral("Anna|<doc/>")}));
    }

    void marksAndLocks()
    {
        // Starts with NULL in M, which DSSetMark() has to turn into 1 like a stored false.
        const int a = pupil(QStringLiteral("5a"), QVariant());
        pupil(QStringLiteral("<AB>"));
        pupil(QString());
        QCOMPARE(DSSetMark(c(), QStringLiteral("Schueler"), a, true), 1);
        QCOMPARE(count(QStringLiteral("SELECT M FROM Schueler WHERE ID = %1").arg(a)), 1);
        // "<alle>" is accepted in lower case too. Of the three pupils the leaver in <AB> is left
        // out and the one with a NULL class is included, which gives 2. A bare Klasse <> '<AB>'
        // would lose the NULL row.
        QCOMPARE(DSLockKlasse(c(), QStringLiteral("Schueler"), QStringLiteral("<alle>"), true), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE MLock = 1 AND Klasse = '<AB>'")),
                 0);
        // Marking has no exception for leavers, so all three rows are counted, including those
        // whose mark was already false.
        QCOMPARE(DSMarkAll(c(), false, QStringLiteral("Schueler")), 3);
        // A table name cannot be bound as a parameter and ends up in the statement text. A name
        // carrying a second statement must therefore throw before anything is executed.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 DSMarkAll(c(), true, QStringLiteral("Schueler; DELETE FROM Schueler")));
        // DSZLock() does not accept Fehlzeiten and throws db::Error, so a wrong table cannot pass
        // for a row that was merely not found.
        QVERIFY_THROWS_EXCEPTION(db::Error, DSZLock(c(), QStringLiteral("Fehlzeiten"), 1, false));
    }

    void updateSNR()
    {
        const int p = pupil(QStringLiteral("5a"));
        c().exec(QStringLiteral("UPDATE Schueler SET SNR = 0 WHERE ID <> :p"), {{QStringLiteral("p"), p}});
        const int q = pupil(QStringLiteral("5a"));
        c().exec(QStringLiteral("UPDATE Schueler SET SNR = 0 WHERE ID = :q"), {{QStringLiteral("q"), q}});
        card(p, QStringLiteral("5a"));
        c().exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerNr = '99'"));
        card(q, QStringLiteral("5a"));
        c().exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerNr = '99'"));
        // Both cards hold '99' at this point. The card of the pupil with SNR 7 must get '7', while
        // SNR 0 counts as no number and has to clear the old value to NULL rather than write '0'.
        ZeugnisseUpdateSNR(c());
        QCOMPARE(c().scalar(QStringLiteral("SELECT SchuelerNr FROM Zeugnisse WHERE SchuelerID = :p"),
                            {{QStringLiteral("p"), p}})
                     .toString(),
                 QStringLiteral("7"));
        QVERIFY(c().scalar(QStringLiteral("SELECT SchuelerNr FROM Zeugnisse WHERE SchuelerID = :q"),
                           {{QStringLiteral("q"), q}})
                    .isNull());
    }

    void deleteCascade()
    {
        // Two pupils with one row each in every dependent table; the second one is a leaver, so
        // that the deletion by class further down finds it.
        const int a = pupil(QStringLiteral("5a")), b = pupil(QStringLiteral("<AB>"));
        for (int p : {a, b}) {
            card(p, QStringLiteral("5a"));
            c().exec(QStringLiteral(
                         "INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:p, '2024-01-01', 1)"),
                     {{QStringLiteral("p"), p}});
            c().exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, :p)"),
                     {{QStringLiteral("p"), p}});
            c().exec(QStringLiteral("INSERT INTO Dokumente (PID) VALUES (:p)"), {{QStringLiteral("p"), p}});
        }
        const QStringList tables{"Schueler", "Zeugnisse", "Fehlzeiten", "PGruppen_MB", "Dokumente"};

        // A failing step leaves everything as it was.
        c().exec(QStringLiteral(
            "CREATE TRIGGER nodel BEFORE DELETE ON Schueler BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        // The trigger aborts the deletion in Schueler itself. The dependent tables must still hold
        // 2 rows each afterwards, so all deletions have to share one transaction that is rolled
        // back.
        QVERIFY(!SchuelerDelSID(c(), a));
        QCOMPARE(kvtest::presenter().last().instruction,
                 QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"));
        for (const QString &t : tables)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + t), 2);
        c().exec(QStringLiteral("DROP TRIGGER nodel"));

        // With the trigger gone the same call succeeds and takes one row from each of the five
        // tables, leaving those of the other pupil.
        QVERIFY(SchuelerDelSID(c(), a));
        for (const QString &t : tables)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + t), 1);

        // Cancelled: nothing; confirmed: the leavers with all their rows.
        kvtest::presenter().answerButton(2);
        // Button 2 declines and button 1 confirms. The answer is queued first because the question
        // appears inside the call, and a declined question returns false like a failure.
        QVERIFY(!SchuelerDelKlasse(c(), QStringLiteral("<AB>")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Schueler")), 1);
        kvtest::presenter().answerButton(1);
        QVERIFY(SchuelerDelKlasse(c(), QStringLiteral("<AB>")));
        for (const QString &t : tables)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + t), 0);
    }

    void deleteAll()
    {
        for (int i = 0; i < 3; ++i) {
            const int p = pupil(QStringLiteral("5a"));
            card(p, QStringLiteral("5a"));
            c().exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, :p)"),
                     {{QStringLiteral("p"), p}});
        }
        // AlleSchueler stands in place of an ID and removes every pupil with the dependent rows.
        // Three pupils are used so that deleting just one of them would be noticed.
        QVERIFY(SchuelerDelSID(c(), AlleSchueler));
        for (const char *t : {"Schueler", "Zeugnisse", "PGruppen_MB"})
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)), 0);
    }

    void absenceSums_data()
    {
        QTest::addColumn<QList<double>>("days");
        QTest::addColumn<int>("sum");
        // Halves are rounded to the even neighbour: 0.5 + 1.0 = 1.5 becomes 2 and 0.5 + 2.0 = 2.5
        // becomes 2 as well, where ordinary rounding up would give 3. The sum is rounded, not the
        // single entries. These values are exact in binary, so no tiny error decides the case.
        QTest::newRow("1.5 to even") << QList<double>{0.5, 1.0} << 2;
        QTest::newRow("2.5 to even") << QList<double>{0.5, 2.0} << 2;
        QTest::newRow("3.5 to even") << QList<double>{1.5, 2.0} << 4;
        // A sum over no rows is NULL in SQL and has to arrive as 0.
        QTest::newRow("none") << QList<double>{} << 0;
    }
    void absenceSums()
    {
        QFETCH(QList<double>, days);
        const int p = pupil(QStringLiteral("5a"));
        QDate d(2024, 1, 10);
        for (double v : days) {
            c().exec(QStringLiteral(
                         "INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, VSP_UE) VALUES (:p, :d, :v, 1)"),
                     {{QStringLiteral("p"), p}, {QStringLiteral("d"), d}, {QStringLiteral("v"), v}});
            // The first entry is on 10 January and the second on 15 January, the two bounds of the
            // query. Both must be counted, so the range includes its ends.
            d = d.addDays(5); // the last entry falls on the end date
        }
        const TFehlzeiten f = FehlzeitenSumme(c(), p, QDate(2024, 1, 10), QDate(2024, 1, 15));
        QTEST(f.FTGE, "sum");
        // Each entry carries a 1 in VSP_UE, so this sum equals the number of entries. FTGUE was
        // never filled and must come out as 0.
        QCOMPARE(f.VSPUE, int(days.size()));
        QCOMPARE(f.FTGUE, 0);
    }

    void absenceCodes()
    {
        QCOMPARE(FehlzeitenKZToStr(QStringLiteral("u")), QStringLiteral("beurlaubt"));
        QCOMPARE(FehlzeitenKZToStr(QStringLiteral("K")), QStringLiteral("krank"));
        // An unknown code is handed back unchanged rather than as an empty text.
        QCOMPARE(FehlzeitenKZToStr(QStringLiteral("X")), QStringLiteral("X"));
    }

    void pupilRowCheck()
    {
        db::Params row{{"Klasse", "AB"},    {"NV", true},       {"Versetzungsvermerk", "xyz"},
                       {"SNR", -3},         {"Religion", "--"}, {"Geburtsdatum", QDate(1899, 12, 30)},
                       {"MIK", QVariant()}, {"Stufe", 4}};
        // Works on the row in place. "AB" becomes the leaver class "<AB>"; the negative SNR, the
        // religion "--" and the date 1899-12-30 count as not given and become NULL.
        DBDatencheckSchueler(row);
        QCOMPARE(row.value("Klasse").toString(), QStringLiteral("<AB>"));
        QCOMPARE(row.value("NV").toBool(), false);
        QCOMPARE(row.value("Versetzungsvermerk").toString(), QString());
        QVERIFY(row.value("SNR").isNull());
        QVERIFY(row.value("Religion").isNull());
        QVERIFY(row.value("Geburtsdatum").isNull());
        // The variant itself is compared, because toBool() would return false for a NULL too and
        // hide a missing replacement.
        QCOMPARE(row.value("MIK"), QVariant(false));

        db::Params seven{{"Klasse", "7b"}, {"Stufe", 0}, {"Geburtsdatum", QDate(2012, 4, 1)}};
        DBDatencheckSchueler(seven);
        // Grade 0 is filled from the leading number of the class, so "7b" gives 7. The real birth
        // date must pass through unchanged.
        QCOMPARE(seven.value("Stufe").toInt(), 7);
        QCOMPARE(seven.value("Geburtsdatum").toDate(), QDate(2012, 4, 1));

        db::Params fresh;
        // Fills an empty row with defaults: a fresh GUID in braces and upper case, the country DE,
        // and the class handed over in the second argument.
        DBVorgabedatenSchueler(fresh, {QStringLiteral("GS"), QStringLiteral("3a"), 3, QStringLiteral("12345"),
                                       QStringLiteral("Ort")});
        QVERIFY(fresh.value("GUID").toString().startsWith(QLatin1Char('{')));
        QCOMPARE(fresh.value("GUID").toString(), fresh.value("GUID").toString().toUpper());
        QCOMPARE(fresh.value("Staat").toString(), QStringLiteral("DE"));
        QCOMPARE(fresh.value("Klasse").toString(), QStringLiteral("3a"));
    }
};

// The statements of these services on both engines, through the data module's
// own school database.
class TestDataRecordsEngines : public QObject {
    Q_OBJECT
    // The school database of the row's engine.
    static kvtest::SchoolDatabase::Where wo()
    {
        // Reads the engine from the current data row, so it belongs inside tests whose rows come
        // from addEngineRows().
        return kvtest::serverRow() ? kvtest::SchoolDatabase::Where::Server : kvtest::SchoolDatabase::Where::Local;
    }
private Q_SLOTS:
    void sameResults_data() { kvtest::addEngineRows(); }
    void sameResults()
    {
        KV_ENGINE_ROW();
        // Cleared before the database is opened, because the last check of this test demands that
        // not a single message appeared, opening included.
        kvtest::presenter().clear();
        kvtest::SchoolDatabase school(wo());
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        // The name also serves as GUID. The class is a QVariant so that a pupil or card without a
        // class can be stored as NULL.
        auto pupil = [&c](const QString &name, const QVariant &klasse, int stufe, int snr) {
            return int(
                c.insert(QStringLiteral("INSERT INTO Schueler (GUID, Name, Vorname, Klasse, Stufe, SNR) "
                                        "VALUES (:g, :n, 'V', :k, :s, :snr)"),
                         {{QStringLiteral("g"), name},
                          {QStringLiteral("n"), name},
                          {QStringLiteral("k"), klasse},
                          {QStringLiteral("s"), stufe},
                          {QStringLiteral("snr"), snr}}));
        };
        auto card = [&c](int sid, const QVariant &klasse, int stufe) {
            return int(c.insert(
                QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, Stufe) "
                               "VALUES (:s, '2023/2024', 1, :k, :st)"),
                {{QStringLiteral("s"), sid}, {QStringLiteral("k"), klasse}, {QStringLiteral("st"), stufe}}));
        };
        const int a = pupil(QStringLiteral("Müller"), QStringLiteral("10a"), 10, 5);
        const int b = pupil(QStringLiteral("Meier"), QStringLiteral("5b"), 5, 0);
        const int z = card(a, QStringLiteral("10a"), 10);
        card(b, QStringLiteral("5b"), 5);
        card(b, QVariant(), 5);
        c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:s, :d, 1.5)"),
               {{QStringLiteral("s"), a}, {QStringLiteral("d"), QDate(2024, 1, 31)}});
        c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:s, :d, 1.0)"),
               {{QStringLiteral("s"), a}, {QStringLiteral("d"), QDate(2024, 2, 1)}});

        // SQLite sorts NULL first by default and PostgreSQL last, so the query must settle the
        // place of the missing class itself. The expected order is no class, then 5b, then 10a.
        QCOMPARE(SetKlassenMitZeugnis(c, QStringLiteral("2023/2024"), 1),
                 (QStringList{QString(), "5b", "10a"}));
        // One card has a NULL class, so the empty choice gives 1 and "<Alle>" gives 3.
        QCOMPARE(ListZeugnisseCount(c, QStringLiteral("2023/2024"), 1, QString()), 1);
        QCOMPARE(ListZeugnisseCount(c, QStringLiteral("2023/2024"), 1, QStringLiteral("<Alle>")), 3);
        QCOMPARE(ZeugnisTogglePrintmarkierung(c, z, false).value(), TSperrErgebnis::Gesetzt);
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT MDruck FROM Zeugnisse WHERE ID = :z"), {{QStringLiteral("z"), z}})
                .toInt(),
            1);
        QCOMPARE(DSLockKlasse(c, QStringLiteral("Schueler"), QStringLiteral("<ALLE>"), true), 2);
        // The numeric SNR 5 ends up in SchuelerNr as the text "5". The engines differ in how
        // freely they mix numbers and text, which makes the conversion worth running on both.
        ZeugnisseUpdateSNR(c);
        QCOMPARE(c.scalar(QStringLiteral("SELECT SchuelerNr FROM Zeugnisse WHERE ID = :z"),
                          {{QStringLiteral("z"), z}})
                     .toString(),
                 QStringLiteral("5"));
        // The entry of 31 January lies exactly on the end date, and its 1.5 days are rounded to 2.
        QCOMPARE(FehlzeitenSumme(c, a, QDate(2024, 1, 1), QDate(2024, 1, 31)).FTGE, 2);

        // The filter starts with the word passed in, here WHERE, so it can be appended directly;
        // its values travel separately in params. "Müll" finds Müller but not Meier.
        const TSuchfilterSQL f = SchuelerSuchfilterSQL(QStringLiteral("Müll"), QStringLiteral("WHERE"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler ") + f.sql, f.params).toInt(), 1);

        // The foreign rows are removed along with the pupils, and this must work without a
        // question or message on either engine.
        QVERIFY(SchuelerDelSID(c, AlleSchueler));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten")).toInt(), 0);
        QCOMPARE(kvtest::presenter().messageCount(), 0);
    }

    // The class lock sets the lock of exactly the rows the choice names, to the state
    // chosen: the marked rows, every class but the leavers (pupils) or the whole
    // half-year (cards), or one class; the rows of other classes and half-years keep theirs.
    void klassenSperre_data()
    {
        kvtest::addEngineRows({QStringLiteral("Schueler <M>"), QStringLiteral("Schueler <Alle>"),
                               QStringLiteral("Schueler 5a"), QStringLiteral("Zeugnisse <M>"),
                               QStringLiteral("Zeugnisse <ALLE>"), QStringLiteral("Zeugnisse leer"),
                               QStringLiteral("Zeugnisse 5a")});
    }
    void klassenSperre()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        kvtest::SchoolDatabase school(wo());
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        const QString tabelle = fall.section(u' ', 0, 0);
        // The label is split at the first space: "Schueler 5a" gives the table Schueler and the
        // choice "5a". The word "leer" stands for the empty choice and becomes a null QString.
        const QString wahl = fall.section(u' ', 1) == QLatin1String("leer") ? QString() : fall.section(u' ', 1);
        // Anna (marked) and Ben in 5a, Cem in 6b, Dora has left, Emil has no class yet.
        const auto pupil = [&](const char *name, const QVariant &klasse, bool mark) {
            // MLock is stored as false and not left NULL, so the locked rows found later can only
            // come from the call under test.
            return c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, M, MLock) VALUES (:n, 'V', :k, :m, :l)"),
                            {{QStringLiteral("n"), QLatin1String(name)}, {QStringLiteral("k"), klasse},
                             {QStringLiteral("m"), mark}, {QStringLiteral("l"), false}});
        };
        const auto card = [&](qint64 sid, const QVariant &klasse, const char *sj, int hj, bool mark) {
            return c.insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, M, MLock) "
                                           "VALUES (:s, :sj, :hj, :k, :m, :l)"),
                            {{QStringLiteral("s"), sid}, {QStringLiteral("sj"), QLatin1String(sj)},
                             {QStringLiteral("hj"), hj}, {QStringLiteral("k"), klasse},
                             {QStringLiteral("m"), mark}, {QStringLiteral("l"), false}});
        };
        const qint64 anna = pupil("Anna", QStringLiteral("5a"), true), ben = pupil("Ben", QStringLiteral("5a"), false),
                     cem = pupil("Cem", QStringLiteral("6b"), false), dora = pupil("Dora", QStringLiteral("<AB>"), false),
                     emil = pupil("Emil", QVariant(), false);
        const qint64 zAnna = card(anna, QStringLiteral("5a"), "2024/2025", 1, true),
                     zBen = card(ben, QStringLiteral("5a"), "2024/2025", 1, false),
                     zCem = card(cem, QStringLiteral("6b"), "2024/2025", 1, false);
        // This card and the next are marked on purpose: "<M>" must stay limited to the school year
        // and half-year asked for and find only Anna's card. Their IDs are not kept because no
        // choice may reach them.
        card(ben, QStringLiteral("5a"), "2024/2025", 2, true); // another half-year
        card(anna, QStringLiteral("4a"), "2023/2024", 1, true); // another school year
        // Keyed by the row label, with the IDs in ascending order as gesperrt() returns them. For
        // pupils "<Alle>" leaves out Dora but includes Emil and his NULL class. For cards the
        // empty choice locks the whole half-year, unlike in ListZeugnisseCount().
        const QHash<QString, QList<qint64>> erwartet{
            {QStringLiteral("Schueler <M>"), {anna}},
            {QStringLiteral("Schueler <Alle>"), {anna, ben, cem, emil}},
            {QStringLiteral("Schueler 5a"), {anna, ben}},
            {QStringLiteral("Zeugnisse <M>"), {zAnna}},
            {QStringLiteral("Zeugnisse <ALLE>"), {zAnna, zBen, zCem}},
            {QStringLiteral("Zeugnisse leer"), {zAnna, zBen, zCem}},
            {QStringLiteral("Zeugnisse 5a"), {zAnna, zBen}}};
        Q_UNUSED(dora);
        const auto gesperrt = [&] {
            QList<qint64> ids;
            // The flag is bound as a bool instead of written into the text, so one statement
            // serves both engines.
            for (db::Rows q = c.query(QStringLiteral("SELECT ID FROM %1 WHERE MLock = :l ORDER BY ID").arg(tabelle),
                                      {{QStringLiteral("l"), true}});
                 q.next();)
                ids << q.value(0).toLongLong();
            return ids;
        };
        // Pupils are not tied to a school year, so only the function for cards takes the year and
        // half-year.
        const auto sperren = [&](bool lock) {
            return tabelle == QLatin1String("Schueler")
                       ? DSLockKlasse(c, tabelle, wahl, lock)
                       : DSZLockKlasse(c, tabelle, QStringLiteral("2024/2025"), 1, wahl, lock);
        };
        // The returned number and the IDs are checked separately: the right count alone could hide
        // a wrong row.
        QCOMPARE(sperren(true), int(erwartet.value(fall).size()));
        QCOMPARE(gesperrt(), erwartet.value(fall));
        // Freeing is setting, not turning over: what another choice locked stays locked.
        c.exec(QStringLiteral("UPDATE %1 SET MLock = :l").arg(tabelle), {{QStringLiteral("l"), true}});
        // By now every row of the table is locked, including those of other half-years. For
        // "Schueler 5a" the call below must free Anna and Ben and leave Cem, Dora and Emil locked;
        // a toggle of all rows would fail here.
        const QList<qint64> alle = gesperrt();
        sperren(false);
        QList<qint64> rest = alle;
        for (qint64 id : erwartet.value(fall))
            rest.removeOne(id);
        QCOMPARE(gesperrt(), rest);
    }

    // The offer to connect again names the button the user pressed, which is not
    // "Speichern" in every window; without a button in focus it says "Speichern".
    void verbindungNeuNenntKnopf_data()
    {
        QTest::addColumn<QString>("knopf");
        // The ampersand marks the keyboard shortcut and must not appear in the question, which is
        // expected to say "Zeugnisse anlegen".
        QTest::newRow("Zeugnisse anlegen postgres") << QStringLiteral("&Zeugnisse anlegen");
        QTest::newRow("ohne Knopf postgres") << QString();
    }
    void verbindungNeuNenntKnopf()
    {
        KV_REQUIRE_PG();
        QFETCH(QString, knopf);
        kvtest::SchoolDatabase school(kvtest::SchoolDatabase::Where::Server);
        QVERIFY(school.isOpen());
        QWidget fenster;
        auto *b = new QPushButton(knopf.isEmpty() ? QStringLiteral("x") : knopf, &fenster);
        // With NoFocus the button cannot receive the focus when the window is shown, which creates
        // the case without a focused button.
        b->setFocusPolicy(knopf.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        if (!knopf.isEmpty()) {
            b->setFocus();
            // Focus arrives through the event loop and needs an active window, so the test waits
            // for it. Asking earlier could find no button and give the fallback text.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b));
        }
        VerbindungVerlorenNeuFragen();
        kvtest::presenter().answerButton(2);
        // The question is called directly, so the connection need not really be lost. Button 2
        // declines the new connection, which the call reports as false.
        QVERIFY(!VerbindungVerlorenFrage()(school.db()));
        const QString text = kvtest::presenter().last().content;
        QVERIFY2(text.contains(knopf.isEmpty() ? QStringLiteral("erneut \"Speichern\" dr\u00FCcken")
                                               : QStringLiteral("erneut \"Zeugnisse anlegen\" dr\u00FCcken")),
                 qPrintable(text));
    }

    // The record write of a table with a lock (pupils) refuses a locked row; a table
    // without one (subjects) is written by its ID alone.
    void satzSchreibenSperre_data()
    {
        // Faecher has a single case because its rows carry no lock that could be set.
        kvtest::addEngineRows({QStringLiteral("Schueler frei"), QStringLiteral("Schueler gesperrt"), QStringLiteral("Faecher")});
    }
    void satzSchreibenSperre()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        kvtest::SchoolDatabase school(wo());
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        const bool fach = fall == QLatin1String("Faecher");
        const bool gesperrt = fall.endsWith(QLatin1String("gesperrt"));
        const QString tabelle = fall.section(u' ', 0, 0);
        const QString spalte = fach ? QStringLiteral("Bezeichnung") : QStringLiteral("Vorname");
        // Only pupils are inserted with an MLock value. The subject row shows that the write does
        // not ask for that column in a table that lacks it.
        const int id = fach ? int(c.insert(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('DE', 'Deutsch')"), {}))
                            : int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, MLock) VALUES ('Albers', 'Anna', '5a', :L)"),
                                           {{QStringLiteral("L"), gesperrt}}));
        const QString vorher = fach ? QStringLiteral("Deutsch") : QStringLiteral("Anna");
        // The first list holds the value the caller last read, the second the new one. The old
        // value matches what is stored, so the lock alone can stop the write here.
        const TSatzErgebnis e = SatzSchreiben(c, tabelle, id, {{spalte, vorher}}, {{spalte, QStringLiteral("Neu")}});
        QCOMPARE(int(e.status), int(gesperrt ? TSatzSchreiben::Gesperrt : TSatzSchreiben::Geschrieben));
        // Status and stored value are checked together: a refused write must also leave the old
        // text in place.
        QCOMPARE(c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = :I").arg(spalte, tabelle), {{QStringLiteral("I"), id}})
                     .toString(),
                 gesperrt ? vorher : QStringLiteral("Neu"));
    }

    // What a question counted is deleted or set only while it still meets the question's
    // condition: a row another machine moved out of it meanwhile stays and is named. A
    // question without a condition (the rows the user ticked) takes every row asked.
    void gefragteLoeschen_data()
    {
        kvtest::addEngineRows({QStringLiteral("loeschen Bedingung"), QStringLiteral("loeschen ohne"),
                               QStringLiteral("setzen Bedingung"), QStringLiteral("setzen ohne")});
    }
    void gefragteLoeschen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        kvtest::SchoolDatabase school(wo());
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        const bool setzen = fall.startsWith(QLatin1String("setzen"));
        const bool mitBedingung = fall.endsWith(QLatin1String("Bedingung"));
        QList<int> ids;
        for (const char *name : {"Anna", "Ben", "Cem", "Dora"})
            ids << int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, M) VALUES (:n, 'V', '5a', :m)"),
                                {{QStringLiteral("n"), QLatin1String(name)}, {QStringLiteral("m"), false}}));
        // An empty condition stands for rows picked by hand. Otherwise the class must still be 5a
        // when the rows are processed, which is no longer true for Ben.
        const TSQLCondition bedingung = mitBedingung ? TSQLCondition{QStringLiteral("Klasse = :K"), {{QStringLiteral("K"), QStringLiteral("5a")}}}
                                                     : TSQLCondition{};
        const QList<int> gefragt = ids.mid(0, 3); // Dora was not asked about
        // Meanwhile another machine moves Ben to 6b.
        c.exec(QStringLiteral("UPDATE Schueler SET Klasse = '6b' WHERE ID = :I"), {{QStringLiteral("I"), ids.at(1)}});
        // Opened after Ben has been moved, so his change is not part of it. The caller owns the
        // transaction and commits it after GefragteLoeschen() returns.
        db::Transaction t(c);
        // The text near the end selects the action: an empty one deletes the rows, "M = :W" sets
        // the mark instead. GefragteAlsAnzahl() makes the reports give a number and a word, not
        // names.
        const TSchuelerLoeschung l =
            GefragteLoeschen(c, QStringLiteral("Schueler"), bedingung, gefragt, GefragteAlsAnzahl("Schüler", "Schüler"), {},
                             setzen ? QStringLiteral("M = :W") : QString(), {{QStringLiteral("W"), true}});
        t.commit();
        // Ben stays as the other machine left him only where the condition is read again.
        const QList<int> getroffen = mitBedingung ? QList<int>{ids.at(0), ids.at(2)} : gefragt;
        // Despite its name this also counts the rows that were set: 2 with the condition, 3
        // without.
        QCOMPARE(l.Geloescht, int(getroffen.size()));
        // Both queries use the same parameter. When setting, :W is true and finds the marked rows;
        // when deleting it is -1, an ID that no row has, so the query returns everything left
        // over.
        const QString wo = setzen ? QStringLiteral("SELECT ID FROM Schueler WHERE M = :W ORDER BY ID")
                                  : QStringLiteral("SELECT ID FROM Schueler WHERE ID <> :W ORDER BY ID");
        QList<int> ergebnis;
        for (db::Rows q = c.query(wo, {{QStringLiteral("W"), setzen ? QVariant(true) : QVariant(-1)}}); q.next();)
            ergebnis << q.value(0).toInt();
        // After setting, the marked rows must be the ones hit. After deleting, what remains is all
        // four minus those: Ben and Dora with the condition, only Dora without it.
        QList<int> erwartet = setzen ? getroffen : ids;
        if (!setzen)
            for (int id : getroffen)
                erwartet.removeOne(id);
        QCOMPARE(ergebnis, erwartet);
        // The list is filled only when deleting with a condition, where the one entry is Ben. In
        // the setting cases it is expected to be empty, even if Ben was passed over.
        QCOMPARE(l.Geaendert, mitBedingung && !setzen ? QStringList{QStringLiteral("1 Schüler.")} : QStringList());
        // Dora meets the question but was not asked about: named, not touched.
        QCOMPARE(l.Hinzugekommen, QStringList{QStringLiteral("1 Schüler.")});
    }
};

int main(int argc, char *argv[])
{
    // The process is prepared before the QApplication exists and the application afterwards; keep
    // the two calls on their sides of the constructor.
    kvtest::prepareProcess();
    QApplication app(argc, argv);
    kvtest::prepareApplication();
    TestDataRecords records;
    TestDataRecordsEngines engines;
    // The single | evaluates both operands, so the second class runs even if the first one fails;
    // || would skip it. qExec() returns 0 for success, so the result is 0 only if both pass. It is
    // no sum: 1 and 3 failures give 3.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&records, argc, argv) | QTest::qExec(&engines, argc, argv);
}
#include "tst_datarecords.moc"
