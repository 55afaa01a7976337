/*
 * Tests ComputeMainView(), which turns the plain values of a TMainViewInput into a TMainViewState
 * holding the caption, pages, panel texts and maps of visibility, enabling and text keyed by
 * element name. No main window or database is needed. Most tests start from openSchool(), change
 * the fields that matter for their case, compute the state and read it. The whole input is passed
 * with each call, so one input can be altered step by step and computed again.
 */
#include "app/fmainView.h"
#include "support/TestApp.h"

class TestMainView : public QObject {
    Q_OBJECT

    static TMainViewInput openSchool()
    {
        // The common starting point: a local session "L" on the school page with 3 pupils and 12
        // report cards. It sets no sort index and no issue date, and tests about another page must
        // set page themselves. Being neither a slot nor dependent on an object, it is not run as a
        // test.
        TMainViewInput in;
        in.dataBase = QStringLiteral("Testschule");
        in.dbOpen = true;
        in.progName = QStringLiteral("ZLS Klarventa 7");
        in.today = QDate(2024, 3, 5);
        in.sessionKind = QStringLiteral("L");
        in.dbFolder = QStringLiteral("/daten/Testschule/");
        in.page = mainpage::Schule;
        in.groupWord = QStringLiteral("Klasse");
        in.schuljahr = QStringLiteral("2023/2024");
        in.halbjahr = 2;
        in.pupilCount = 3;
        in.zeugnisActive = true;
        in.zeugnisCount = 12;
        in.zeugnisKlasse = QStringLiteral("<Alle>");
        return in;
    }

private Q_SLOTS:
    void noDatabase()
    {
        // dbOpen keeps its default here, so dataBase does not mean an open school: it is the name
        // offered for reopening, shown as "Schule A öffnen".
        TMainViewInput in;
        in.progName = QStringLiteral("ZLS Klarventa 7");
        in.dataBase = QStringLiteral("Schule A");
        const TMainViewState v = ComputeMainView(in);
        QCOMPARE(v.caption, QStringLiteral("ZLS Klarventa 7 - [Schule auswählen]"));
        QCOMPARE(v.visiblePages, QStringList{mainpage::Hilfe});
        QCOMPARE(v.sheet, QStringLiteral("tbsStart"));
        // The second argument is the value for a missing key. With true, an element the state
        // forgets to name fails the check instead of passing as hidden.
        QVERIFY(!v.visible.value(QStringLiteral("dbgDaten"), true));
        QVERIFY(!v.visible.value(QStringLiteral("dbgZeugnisse"), true));
        for (const QString &p : v.panels)
            QVERIFY(p.isEmpty());
        QVERIFY(!v.panel2Bold);
        QCOMPARE(v.panel4Icon, TMainViewState::LocationIcon::None);
        for (const char *item : {"mnuMainSchuleSchliessen", "mnuMainDatenaustausch", "mnuMainDrucken"})
            QVERIFY(!v.visible.value(QLatin1String(item), true));
        QVERIFY(v.visible.value(QStringLiteral("pnLastFile")));
        QCOMPARE(v.text.value(QStringLiteral("lbLastFileName")), QStringLiteral("Schule A öffnen"));

        // Without a remembered name there is nothing to reopen: the panel is hidden and its label
        // emptied, so no earlier name can remain there.
        in.dataBase.clear();
        const TMainViewState none = ComputeMainView(in);
        QVERIFY(!none.visible.value(QStringLiteral("pnLastFile"), true));
        QVERIFY(none.text.value(QStringLiteral("lbLastFileName")).isEmpty());
    }

    void openCaptionAndPanels()
    {
        TMainViewInput in = openSchool();
        TMainViewState v = ComputeMainView(in);
        // With a school open the caption begins with a blank; the caption without a school, tested
        // above, does not.
        QCOMPARE(v.caption, QStringLiteral(" ZLS Klarventa 7 - [Testschule]"));
        QCOMPARE(v.visiblePages,
                 (QStringList{mainpage::Schule, mainpage::Schueler, mainpage::Zeugnis, mainpage::Hilfe}));
        // Day and month carry no leading zero here, so 5 March 2024 reads " 5.3.2024". The issue
        // date label further down uses two digits instead.
        QCOMPARE(v.panels[0], QStringLiteral(" 5.3.2024"));
        // The count panel is empty because the page is the school page; the 3 pupils and 12 report
        // cards of the input appear only on their own pages.
        QCOMPARE(v.panels[1], QString());
        QCOMPARE(v.panels[4], QStringLiteral("[L]"));
        QCOMPARE(v.panel4HintTitle, QStringLiteral("Lokale Datenbank"));
        QCOMPARE(v.text.value(QStringLiteral("lbHilfeDatenbank")), in.dbFolder);
        QCOMPARE(v.text.value(QStringLiteral("lbSchuljahr")), QStringLiteral("2023/2024  2. Halbjahr"));
        QCOMPARE(v.text.value(QStringLiteral("lbKlasseSchueler")), QStringLiteral("Klasse "));
        QCOMPARE(v.sheet, QStringLiteral("tbsSchule"));

        // The same input is turned into a portable program on a server session. The caption gains
        // a " P", the location becomes "[N]", and server address and database name replace the
        // folder in the help text.
        in.portable = true;
        in.dataBase = QStringLiteral("X");
        in.sessionKind = QStringLiteral("R");
        in.serverAddress = QStringLiteral("srv");
        in.serverDatabase = QStringLiteral("kv");
        in.admin = true;
        v = ComputeMainView(in);
        QCOMPARE(v.caption, QStringLiteral(" ZLS Klarventa 7 P - [X]"));
        QCOMPARE(v.panels[4], QStringLiteral("[N]"));
        QCOMPARE(v.panel4Icon, TMainViewState::LocationIcon::Network);
        QCOMPARE(v.text.value(QStringLiteral("lbHilfeDatenbank")), QStringLiteral("srv  -  kv"));
        // Portable and server session are set together, so this check does not tell which of the
        // two hides the button.
        QVERIFY(!v.visible.value(QStringLiteral("btUSBStickprogramm"), true));
        QCOMPARE(v.panels[2], QStringLiteral("ADMIN"));
        QVERIFY(v.panel2Bold);
    }

    // The rows cover the wording as well as the numbers. One card gives " 1  Zeugnis" and twelve
    // give " 12  Zeugnisse", with two blanks, while the pupil count has one blank and the same
    // word for 1 and 3. An empty pupil index and "ixSchueler" for report cards both read as sorted
    // by SID.
    void pagePanels_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("pupils");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QString>("panel3");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("pupils by SNR") << mainpage::Schueler << 3 << 0 << "ixSchuelerNr"
                                       << " 3 Schüler"
                                       << " sortiert nach SNR"
                                       << "tbsSchueler";
        QTest::newRow("pupils by name") << mainpage::Schueler << 1 << 0 << "ixName"
                                        << " 1 Schüler"
                                        << " sortiert nach Name"
                                        << "tbsSchueler";
        QTest::newRow("pupils primary order") << mainpage::Schueler << 0 << 0 << ""
                                              << " 0 Schüler"
                                              << " sortiert nach SID"
                                              << "tbsSchueler";
        QTest::newRow("one report card") << mainpage::Zeugnis << 3 << 1 << "ixSchueler"
                                         << " 1  Zeugnis"
                                         << " sortiert nach SID"
                                         << "tbsZeugnis";
        // Pupils and cards differ on purpose: 3 against 12 shows that the report card page takes
        // the card count.
        QTest::newRow("twelve report cards") << mainpage::Zeugnis << 3 << 12 << "ixSchuelerNr"
                                             << " 12  Zeugnisse"
                                             << " sortiert nach SNR"
                                             << "tbsZeugnis";
        // On the help page count and sort order stay empty although the input carries both.
        QTest::newRow("help") << mainpage::Hilfe << 3 << 12 << "ixName"
                              << ""
                              << ""
                              << "tbsHilfe";
    }
    void pagePanels()
    {
        QFETCH(QString, page);
        QFETCH(int, pupils);
        QFETCH(int, cards);
        QFETCH(QString, index);
        // The index goes into the pupil and the report card field alike, and the page decides
        // which list the panels describe.
        TMainViewInput in = openSchool();
        in.page = page;
        in.pupilCount = pupils;
        in.zeugnisCount = cards;
        in.pupilIndex = index;
        in.zeugnisIndex = index;
        const TMainViewState v = ComputeMainView(in);
        QTEST(v.panels[1], "panel1");
        QTEST(v.panels[3], "panel3");
        QTEST(v.sheet, "sheet");
        // The icon beside the sort order follows its text: shown whenever panel 3 says something,
        // gone on the help page.
        QCOMPARE(v.panel3Icon, !v.panels[3].isEmpty());
    }

    // Takes one input through three stages: nothing to show, 4 pupils with 4 report cards, and the
    // same counts with the report card selection not open.
    void gridsFollowCounts()
    {
        TMainViewInput in = openSchool();
        in.page = mainpage::Zeugnis;
        in.pupilCount = 0;
        in.zeugnisCount = 0;
        in.zeugnisKlasse = QStringLiteral("5a");
        TMainViewState v = ComputeMainView(in);
        QVERIFY(!v.visible.value(QStringLiteral("dbgDaten")));
        QVERIFY(!v.visible.value(QStringLiteral("AdvTBHilfsmittelSchueler")));
        QVERIFY(!v.enabled.value(QStringLiteral("acZeugnis")));
        QVERIFY(!v.visible.value(QStringLiteral("dbgZeugnisse")));
        QVERIFY(v.visible.value(QStringLiteral("pnKeinZeugnis")));
        QVERIFY(!v.visible.value(QStringLiteral("AdvTBZeugnisHilfsmittel")));
        QVERIFY(!v.visible.value(QStringLiteral("pmnuZeugnisChangeHJ")));
        // Renumbering stays on offer without report cards, while the command for changing the
        // half-year disappears.
        QVERIFY(v.visible.value(QStringLiteral("pmnuZeugnisseUpdateSNR")));
        QCOMPARE(v.text.value(QStringLiteral("lbZeugnisTitel")),
                 QStringLiteral("Kein Zeugnis für Klasse 5a vorhanden"));

        in.pupilCount = 4;
        in.zeugnisCount = 4;
        v = ComputeMainView(in);
        QVERIFY(v.visible.value(QStringLiteral("dbgDaten")));
        QVERIFY(v.visible.value(QStringLiteral("dbgZeugnisse")));
        QVERIFY(v.visible.value(QStringLiteral("AdvTBZeugnisHilfsmittel")));
        QVERIFY(!v.visible.value(QStringLiteral("pnKeinZeugnis")));
        QVERIFY(v.enabled.value(QStringLiteral("acZeugnis")));

        in.zeugnisActive = false; // selection not open: no grid, no count
        v = ComputeMainView(in);
        QVERIFY(!v.visible.value(QStringLiteral("dbgZeugnisse")));
        QVERIFY(v.panels[1].isEmpty());
    }

    void switchesBothWays()
    {
        TMainViewInput on = openSchool();
        // All seven switches are turned on at once, so the test shows that together they hide the
        // elements listed below, not which switch hides which element.
        on.datenaustauschAus = on.schulempfehlungAus = on.fehlzeitenVWAus = on.formularBearbeitenAus = true;
        on.notensammlungAus = on.schuelerRO = on.readOnly = true;
        const TMainViewState hidden = ComputeMainView(on);
        const TMainViewState shown = ComputeMainView(openSchool());
        const QStringList switched{
            "AdvTBDatenaustausch", "btDatenaustauschZeugnis",  "btUSBStickprogramm",
            "btSchulempfehlung",   "btSchulemfehlungSchueler", "mnuFormulareBearbeitenSLE",
            "btFehlzeiten",        "btSchuelerFehlzeiten",     "btFormularEdit",
            "btNotensammlung",     "AdvTBHilfsmittelSchueler"};
        for (const QString &name : switched) {
            // A missing key also reads as false, so contains() is needed to prove that the hidden
            // state names the element. Without an entry, an element hidden earlier or shown
            // earlier would simply stay as it was.
            QVERIFY2(hidden.visible.contains(name) && !hidden.visible.value(name), qPrintable(name));
            QVERIFY2(shown.visible.value(name), qPrintable(name));
        }
        // These commands are disabled rather than hidden, so they are looked up in the other map.
        for (const char *name : {"acImportData", "acMarkDS", "pmnuImportNotensammlungInZeugnisse",
                                 "pmnuExportZeugnisseInNotensammlung"}) {
            QVERIFY(!hidden.enabled.value(QLatin1String(name), true));
            QVERIFY(shown.enabled.value(QLatin1String(name)));
        }
        // Both states name the same elements, so applying one after the other leaves nothing behind.
        QCOMPARE(QSet<QString>(hidden.visible.keyBegin(), hidden.visible.keyEnd()),
                 QSet<QString>(shown.visible.keyBegin(), shown.visible.keyEnd()));
    }

    // An invalid date and one from January 1900 both leave the label empty; only the real date is
    // written out, with the German weekday and two-digit day and month.
    void issueDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        QTest::newRow("unset") << QDate() << "";
        QTest::newRow("day 10") << QDate(1900, 1, 8) << "";
        QTest::newRow("real date") << QDate(2024, 1, 31) << "Zeugnisausgabe: Mittwoch 31.01.2024";
    }
    void issueDate()
    {
        QFETCH(QDate, date);
        TMainViewInput in = openSchool();
        in.zeugnisausgabe = date;
        QTEST(ComputeMainView(in).text.value(QStringLiteral("lbZeugnisausgabe")), "label");
    }
};

KV_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
