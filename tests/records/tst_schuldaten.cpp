/*
 * Checks the default report date worked out from state, school year and half-year, and the
 * settings category built from year and half-year. The date cases are rows of a table, run with a
 * fixed clock because the result can depend on today.
 */
#include "records/ZLSchuldatenDB.h"
#include "support/TestApp.h"

class TestSchuldaten : public QObject {
    Q_OBJECT

private slots:
    void defaultZeugnisDatum_data()
    {
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<QString>("datum");
        // Without a table entry the date is 1 January of the second year, so 2030/2031 gives
        // 01.01.2031.
        QTest::newRow("HE not in table") << "HE"
                                         << "2030/2031" << 1 << "01.01.2031";
        QTest::newRow("NI 2024 HJ2") << "NI"
                                     << "2024/2025" << 2 << "02.07.2025";
        QTest::newRow("NI 2024 HJ1") << "NI"
                                     << "2024/2025" << 1 << "31.01.2025";
        QTest::newRow("NW not set") << "NW"
                                    << "2010/2011" << 2 << "01.01.2011";
        // An entry that exists but is empty gives an empty text, not the 1 January used when the
        // entry is missing, as for 2011/2012.
        QTest::newRow("NI empty cell") << "NI"
                                       << "2009/2010" << 2 << "";
        QTest::newRow("NI no row 2011") << "NI"
                                        << "2011/2012" << 1 << "01.01.2012";
        QTest::newRow("half-year 3") << "NI"
                                     << "2024/2025" << 3 << "01.01.2025";
        QTest::newRow("codes exact") << "ni"
                                     << "2024/2025" << 1 << "01.01.2025";
        QTest::newRow("BW") << "BW"
                            << "2017/2018" << 2 << "25.07.2018";
        // With no school year the year comes from the clock, here 2026.
        QTest::newRow("no school year") << "NI"
                                        << "" << 1 << "01.01.2026";
    }
    void defaultZeugnisDatum()
    {
        kvtest::FixedClock clock(QDate(2026, 3, 4));
        QFETCH(QString, land);
        QFETCH(QString, schuljahr);
        QFETCH(int, halbjahr);
        QTEST(DefaultZeugnisDatum(land, schuljahr, halbjahr), "datum");
    }

    void kategorie()
    {
        QCOMPARE(SchulTermineKategorie(QStringLiteral("2024/2025"), 2), QStringLiteral("2024-2025-2"));
    }
};

KV_TEST_MAIN(TestSchuldaten)
#include "tst_schuldaten.moc"
