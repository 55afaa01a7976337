/*
 * Runs the real main window on small schools that each test creates for itself. init() prepares
 * the program globals and a SchoolStore inside their folder; makeSchool() fills a school, and
 * window() joins a FileDataLink to a new TfrmMain. The tests steer the link through its chooser,
 * switches and backup answer, act on the window by clicks or its public methods, and read the
 * result from widgets, list models and kvtest::presenter(). cleanup() demands that no problem was
 * recorded and drops the store before the globals it relies on.
 */
#include "app/MainWindowFixture.h"
#include "app/ZLApplication.h"
#include "app/fmainGrids.h"
#include "core/ZLProg.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StatusPanel.h"
#include "support/ProgramGlobals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using kvtest::FileDataLink;
using kvtest::SchoolStore;

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::ProgramGlobals> m_globals;
    // Declared after m_globals, so it is also destroyed first: the store's data folder lies inside
    // the folder that m_globals owns.
    std::unique_ptr<SchoolStore> m_schools;

    // Status panels are found by name, "StatusPanel0" to "StatusPanel4". The result of findChild()
    // is used unchecked, so i must stay within 0 to 4.
    static QString panel(TfrmMain &w, int i)
    {
        return w.findChild<ui::StatusPanel *>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }
    // Returns the object name of the page in front in the stack "pgc", which tells the tests which
    // sheet the user sees.
    static QString sheet(TfrmMain &w)
    {
        return w.findChild<QStackedWidget *>(QStringLiteral("pgc"))->currentWidget()->objectName();
    }
    // Picks a class the way a user would. setCurrentIndex() alone does not emit activated(), which
    // Qt sends only for a choice made by the user, so the signal is emitted by hand. A missing
    // entry gives index -1 and fails with the text that was looked for.
    static void chooseClass(TfrmMain &w, const char *box, const QString &text)
    {
        auto *cb = w.findChild<QComboBox *>(QLatin1String(box));
        const int i = cb->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        cb->setCurrentIndex(i);
        Q_EMIT cb->activated(i);
    }
    void makeSchool(const QString &name, int pupils)
    {
        kvtest::fillSyntheticSchool(*m_schools->open(name), pupils, 8);
    }
    // The window takes ownership of the link, so the raw pointer is fetched before the move. It
    // stays usable only as long as the returned window lives.
    std::unique_ptr<TfrmMain> window(FileDataLink **link)
    {
        auto l = std::make_unique<FileDataLink>(*m_schools);
        *link = l.get();
        auto w = std::make_unique<TfrmMain>(std::move(l));
        w->show();
        return w;
    }
    void shoot(TfrmMain &w, const QString &file)
    {
        // The offscreen screen is smaller than the window's designed size: render it
        // off the screen at that size.
        QCoreApplication::processEvents();
        // Events are processed after each step so that hiding and resizing have taken effect
        // before the size is checked and the picture is taken.
        w.hide();
        QCoreApplication::processEvents();
        w.resize(1019, 680);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), QSize(1019, 680));
        // The picture lands beside the test program under a fixed name, so the run on the next
        // database engine replaces it.
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
        QVERIFY(w.grab().save(path));
        // Shown again because the tests go on using the window, among other things with
        // isVisible() checks and mouse clicks.
        w.show();
    }

private Q_SLOTS:
    // Every test runs on SQLite and on the PostgreSQL test server.
    void initTestCase_data() { kvtest::addEngineRows(); }
    // Runs before each test and each of its data rows, so every case gets an empty message record,
    // fresh globals and a store without schools from the case before. The globals come first
    // because the store's folder is derived from theirs.
    void init()
    {
        KV_GLOBAL_ENGINE_ROW();
        kvtest::presenter().clear();
        m_globals = std::make_unique<kvtest::ProgramGlobals>();
        const QString dataDir = m_globals->folder().file(QStringLiteral("Daten"));
        QDir().mkpath(dataDir);
        m_schools = std::make_unique<SchoolStore>(dataDir, kvtest::globalServerRow());
    }
    void cleanup()
    {
        // Expected error messages do not count as problems here: the tests that provoke them must
        // pass this check too.
        QCOMPARE(kvtest::presenter().problems(), QStringList());
        m_schools.reset();
        m_globals.reset();
    }

    // No school has been made or opened, so there is no last database to offer and only the start
    // page and the chooser button are in play.
    void startPage()
    {
        FileDataLink *link = nullptr;
        auto w = window(&link);
        QCOMPARE(w->windowTitle(), gProg->PName + QStringLiteral(" - [Schule auswählen]"));
        QCOMPARE(w->Ribbon()->currentPage(), mainpage::Hilfe);
        QVERIFY(!w->Ribbon()->isPageVisible(mainpage::Schule));
        QCOMPARE(sheet(*w), QStringLiteral("tbsStart"));
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("pnLastFile"))->isVisible());
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btDBAuswahl"))->isEnabled());
        // Commands of later parts are there, but disabled.
        QVERIFY(w->Ribbon()->button(QStringLiteral("btUpdates")));
        QVERIFY(!w->Ribbon()->button(QStringLiteral("btUpdates"))->isEnabled());
        QVERIFY(!w->Ribbon()->applicationItem(QStringLiteral("mnuMainSchuleSchliessen"))->isVisible());
        for (int i = 0; i < 5; ++i)
            QVERIFY(panel(*w, i).isEmpty());
        // Return alone opens the chooser: a teacher starting the program need not reach for the mouse.
        bool gefragt = false;
        // The chooser stands in for the selection window. Returning an empty name means cancelled,
        // so the window is still on its start page for the picture at the end.
        link->chooser = [&gefragt] {
            gefragt = true;
            return QString();
        };
        // focusWidget() is null while no window of the program is active, so activation is awaited
        // first. Return then goes to whichever widget has the focus by itself, which is the point
        // of the test.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(gefragt);
        shoot(*w, QStringLiteral("mainwindow-start.png"));
    }

    void schoolLifeAndClassFilter()
    {
        // The schools differ in size, 200 against 30 pupils, so a list left over from the first
        // school is noticed after the switch.
        makeSchool(QStringLiteral("Schule A"), 200);
        makeSchool(QStringLiteral("Schule B"), 30);
        FileDataLink *link = nullptr;
        auto w = window(&link);
        link->chooser = [] { return QStringLiteral("Schule A"); };
        w->findChild<QPushButton *>(QStringLiteral("btDBAuswahl"))->click();
        QCOMPARE(w->windowTitle(), QStringLiteral(" ") + gProg->PName + QStringLiteral(" - [Schule A]"));
        QCOMPARE(w->Ribbon()->currentPage(), mainpage::Schule);
        QCOMPARE(sheet(*w), QStringLiteral("tbsSchule"));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbSchulname"))->text(),
                 QStringLiteral("Gymnasium am Stadtpark"));
        QCOMPARE(panel(*w, 4), m_schools->server() ? QStringLiteral("[N]") : QStringLiteral("[L]"));
        shoot(*w, QStringLiteral("mainwindow-schule.png"));

        // Pupils: "<Alle>" hides the two leavers and keeps pupils without a class.
        w->Ribbon()->setCurrentPage(mainpage::Schueler);
        QCOMPARE(sheet(*w), QStringLiteral("tbsSchueler"));
        QCOMPARE(w->SchuelerModel()->rowCount(), 198);
        QCOMPARE(panel(*w, 1), QStringLiteral(" 198 Schüler"));
        // These rows are inserted past the window, which learns of them only when
        // SetKlassenFilter() reads the list again: 198 + 2 = 200.
        link->connection()->exec(
            QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Ohne', 'Klasse')"));
        // The doubled quote is SQL for O'Neil. Filtering by that name below checks that a class
        // name with an apostrophe does not break the query.
        link->connection()->exec(QStringLiteral(
            "INSERT INTO Schueler (Name, Vorname, Klasse, SNR) VALUES ('Irisch', 'Sean', 'O''Neil', -1)"));
        w->SetKlassenFilter(QStringLiteral("<Alle>"));
        QCOMPARE(w->SchuelerModel()->rowCount(), 200);
        w->SetKlassenFilter(QStringLiteral("O'Neil"));
        QCOMPARE(w->SchuelerModel()->rowCount(), 1);
        // A pupil from a spreadsheet has no number: the column shows none, not "-1".
        QCOMPARE(w->SchuelerModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SNR"));
        // Column 2 is the number column. The stored -1 must come out as an empty value, not as
        // text.
        QCOMPARE(w->SchuelerModel()->data(w->SchuelerModel()->index(0, 2), Qt::DisplayRole), QVariant());
        // The two extra pupils go again, so the checks that follow start from the synthetic school
        // alone.
        link->connection()->exec(QStringLiteral("DELETE FROM Schueler WHERE Name IN ('Ohne', 'Irisch')"));
        w->FillKlassenListen(false);
        w->SetKlassenFilter(QStringLiteral("<Alle>"));
        QCOMPARE(panel(*w, 3), QStringLiteral(" sortiert nach Name"));
        auto *classes = w->findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        QCOMPARE(classes->itemText(0), QStringLiteral("<Alle>"));
        QCOMPARE(classes->itemText(1), QStringLiteral("<M>"));
        // findText() gives -1 for a missing entry, so ">= 2" proves both that "<AB>" exists and
        // that it comes after the two fixed entries.
        QVERIFY(classes->findText(QStringLiteral("<AB>")) >= 2);
        chooseClass(*w, "cbKlasseSchueler", QStringLiteral("<AB>"));
        // These are the two leavers that "<Alle>" left out: 200 pupils made, 198 shown.
        QCOMPARE(w->SchuelerModel()->rowCount(), 2);
        chooseClass(*w, "cbKlasseSchueler", QStringLiteral("5a"));
        // The expected number is counted by the database itself, so it does not depend on how the
        // synthetic school spreads its pupils. The next check rules out that both sides agree on a
        // handful or on nothing.
        QCOMPARE(w->SchuelerModel()->rowCount(),
                 link->connection()
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Klasse = '5a'"))
                     .toInt());
        QVERIFY(w->SchuelerModel()->rowCount() > 20);
        for (int r = 0; r < w->SchuelerModel()->rowCount(); ++r)
            QCOMPARE(w->SchuelerModel()->value(r, QStringLiteral("Klasse")).toString(), QStringLiteral("5a"));
        QCOMPARE(w->SchuelerModel()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Klasse"));
        // Columns without a heading of their own show their field's name.
        QCOMPARE(w->SchuelerModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("M"));
        QCOMPARE(w->SchuelerModel()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Stufe"));

        // Marks: a click in the M column, and the command; "<M>" shows them, leavers included.
        auto *grid = w->findChild<QTableView *>(QStringLiteral("dbgDaten"));
        QVERIFY(grid->isVisible());
        // visualRect() gives the cell in viewport coordinates, which is why the click is sent to
        // the viewport and not to the table. The grid has to be visible for this to hit the cell.
        const QRect cell = grid->visualRect(w->SchuelerModel()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(w->SchuelerModel()->data(w->SchuelerModel()->index(0, 0), Qt::DisplayRole).toBool());
        // The click marked the first pupil of class 5a. Now the second leaver is marked through
        // the command, which works on the current row even though the current cell is not in the M
        // column. "<M>" then finds 1 + 1 = 2.
        chooseClass(*w, "cbKlasseSchueler", QStringLiteral("<AB>"));
        grid->setCurrentIndex(w->SchuelerModel()->index(1, 1));
        w->acMarkDSExecute();
        chooseClass(*w, "cbKlasseSchueler", QStringLiteral("<M>"));
        QCOMPARE(w->SchuelerModel()->rowCount(), 2);
        QCOMPARE(panel(*w, 1), QStringLiteral(" 2 Schüler"));

        // Read-only: the mark column cannot be changed.
        gProg->ReadOnly = true;
        // The window takes on a changed gProg->ReadOnly only when the view is refreshed, so each
        // change of the flag here is followed by RefreshView().
        w->RefreshView();
        QVERIFY(!(w->SchuelerModel()->flags(w->SchuelerModel()->index(0, 0)) & Qt::ItemIsEditable));
        // The clicked pupil is already marked, so a click that still worked would clear the mark.
        // Finding it set afterwards proves that nothing was changed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(w->SchuelerModel()->index(0, 0)).center());
        QVERIFY(w->SchuelerModel()->data(w->SchuelerModel()->index(0, 0), Qt::DisplayRole).toBool());
        QVERIFY(!w->findChild<QAction *>(QStringLiteral("acMarkDS"))->isEnabled());
        gProg->ReadOnly = false;
        // Only M is ever editable.
        w->RefreshView();
        // Starts at 1 because column 0 is M, the one column that may be edited.
        for (int col = 1; col < w->SchuelerModel()->columnCount(); ++col)
            QVERIFY(!(w->SchuelerModel()->flags(w->SchuelerModel()->index(0, col)) & Qt::ItemIsEditable));

        // Report cards of the first half-year, filtered by class.
        chooseClass(*w, "cbKlasseSchueler", QStringLiteral("<Alle>"));
        shoot(*w, QStringLiteral("mainwindow-schueler.png"));
        w->Ribbon()->setCurrentPage(mainpage::Zeugnis);
        QCOMPARE(sheet(*w), QStringLiteral("tbsZeugnis"));
        // The report card list counts 200 where the pupil list showed 198: the leavers' report
        // cards are included.
        QCOMPARE(w->ZeugnisModel()->rowCount(), 200);
        QCOMPARE(panel(*w, 1), QStringLiteral(" 200  Zeugnisse"));
        chooseClass(*w, "cbKlasseZeugnis", QStringLiteral("6b"));
        QCOMPARE(w->ZeugnisModel()->rowCount(), 25);
        QVERIFY(w->findChild<QTableView *>(QStringLiteral("dbgZeugnisse"))->isVisible());
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("pnKeinZeugnis"))->isVisible());
        chooseClass(*w, "cbKlasseZeugnis", QStringLiteral("<Alle>"));
        shoot(*w, QStringLiteral("mainwindow-zeugnisse.png"));

        // Switch to the second school: its own pupils, the view starts again.
        link->chooser = [] { return QStringLiteral("Schule B"); };
        // The chooser is asked anew on each selection, so exchanging it is enough to pick another
        // school. The window was on the report card page before and must come back to the school
        // page with the filter at "<Alle>".
        w->acDBSelectExecute();
        QCOMPARE(w->windowTitle(), QStringLiteral(" ") + gProg->PName + QStringLiteral(" - [Schule B]"));
        QCOMPARE(w->Ribbon()->currentPage(), mainpage::Schule);
        QCOMPARE(w->SchuelerModel()->rowCount(), 30);
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"))->currentText(),
                 QStringLiteral("<Alle>"));

        // A cancelled choice keeps the school and its lists.
        link->chooser = [] { return QString(); };
        w->acDBSelectExecute();
        QCOMPARE(w->SchuelerModel()->rowCount(), 30);
        // isHidden() looks at the grid's own state. isVisible() would be false in any case,
        // because the school page is in front and the pupil sheet lies behind it.
        QVERIFY(!w->findChild<QTableView *>(QStringLiteral("dbgDaten"))->isHidden());

        // "Schule schließen": start page without a last database.
        w->mnuMainMenuItems2Click();
        QCOMPARE(sheet(*w), QStringLiteral("tbsStart"));
        // Closing the school on purpose leaves nothing to reopen, in contrast to a close forced by
        // an error, after which the start page offers the school again.
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("pnLastFile"))->isVisible());
        QCOMPARE(w->SchuelerModel()->rowCount(), 0);
    }

    // A switch that hid something must also give it back when it is turned off, without the window
    // being built again.
    void switchesShowAgain()
    {
        makeSchool(QStringLiteral("A"), 10);
        FileDataLink *link = nullptr;
        auto w = window(&link);
        link->switches.datenaustauschAus = link->switches.schuelerRO = true;
        QVERIFY(link->openFolder(QStringLiteral("A")));
        w->RefreshView();
        w->Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(!w->Ribbon()->group(QStringLiteral("AdvTBDatenaustausch"))->isVisibleTo(w.get()));
        // Assigning a fresh TMainViewInput puts all switches back to their defaults in one step.
        link->switches = TMainViewInput();
        w->RefreshView();
        // isVisibleTo() also takes hidden parents below the window into account, so the page
        // holding the group has to be in front before it is asked.
        w->Ribbon()->setCurrentPage(mainpage::Schule);
        QVERIFY(w->Ribbon()->group(QStringLiteral("AdvTBDatenaustausch"))->isVisibleTo(w.get()));
    }

    // Goes through three kinds of failure: an ordinary exception and a failed statement leave the
    // school open, a refused login closes it.
    void engineErrorClosesDatabase()
    {
        makeSchool(QStringLiteral("Schule A"), 10);
        FileDataLink *link = nullptr;
        auto w = window(&link);
        link->chooser = [] { return QStringLiteral("Schule A"); };
        w->acDBSelectExecute();

        // A plain failure leaves the database open.
        QTimer::singleShot(0, [] { throw std::runtime_error("Datei nicht gefunden"); });
        // The timer throws from the event loop, as a failing command would, and not in the test's
        // own call. QTRY_COMPARE keeps the loop running until the message has arrived. The
        // presenter is not cleared in between, so the counts run on from 1 to 3.
        QTRY_COMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Fehler"));
        QVERIFY(link->connection());

        // A failed statement too.
        QTimer::singleShot(0, [link] { link->connection()->exec(QStringLiteral("UPDATE Fehlt SET x = 1")); });
        QTRY_COMPARE(kvtest::presenter().messageCount(), 2);
        // Database errors carry their own heading, which tells them apart from the plain "Fehler"
        // above.
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Datenbankfehler"));
        QVERIFY(link->connection());

        // A refused login closes it, and the windows working beside it first; the
        // start page offers the database again.
        QWidget palette;
        // A top-level window without a parent, standing for one that works beside the main window.
        // It has to be closed along with the school.
        palette.setWindowTitle(QStringLiteral("Gruppen"));
        palette.show();
        QTimer::singleShot(0, [] { throw db::Error(db::ErrorCode::WrongLogin, QStringLiteral("auth")); });
        QTRY_COMPARE(kvtest::presenter().messageCount(), 3);
        QVERIFY2(kvtest::presenter().last().content.startsWith(QStringLiteral("Zugangsdaten ungültig. ")), qPrintable(kvtest::presenter().last().content));
        QVERIFY(!link->connection());
        QVERIFY(!palette.isVisible());
        QCOMPARE(sheet(*w), QStringLiteral("tbsStart"));
        // After a forced close the name of the school is kept, so one click on it restores the
        // connection.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbLastFileName"))->text(),
                 QStringLiteral("Schule A öffnen"));
        w->lbLastFileNameClick();
        QVERIFY(link->connection());
    }

    // A lost server connection met by a command of the main window: while
    // another window is open (it may hold typing) the school stays open, and
    // that window's next save offers to connect again; with none, it closes.
    void lostConnectionKeepsWindowsOpen()
    {
        makeSchool(QStringLiteral("Schule A"), 10);
        FileDataLink *link = nullptr;
        auto w = window(&link);
        link->chooser = [] { return QStringLiteral("Schule A"); };
        w->acDBSelectExecute();
        // This window plays the one that may hold typing. While it is visible a lost connection
        // only produces a message that says the school stays open.
        QWidget fenster;
        fenster.setWindowTitle(QStringLiteral("Sch\u00FClerdaten"));
        fenster.show();
        QTimer::singleShot(0, [] { throw db::Error(db::ErrorCode::ConnectionLost, QStringLiteral("server closed")); });
        QTRY_COMPARE(kvtest::presenter().messageCount(), 1);
        QVERIFY2(kvtest::presenter().last().content.startsWith(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")) &&
                     kvtest::presenter().last().content.contains(QStringLiteral("bleibt ge\u00F6ffnet")),
                 qPrintable(kvtest::presenter().last().content));
        QVERIFY(link->connection());
        QVERIFY(fenster.isVisible());

        // With the other window gone, the very same error now closes the school and leads back to
        // the start page.
        fenster.close();
        QTimer::singleShot(0, [] { throw db::Error(db::ErrorCode::ConnectionLost, QStringLiteral("server closed")); });
        QTRY_COMPARE(kvtest::presenter().messageCount(), 2);
        QVERIFY(!link->connection());
        QCOMPARE(sheet(*w), QStringLiteral("tbsStart"));
    }

    void closing()
    {
        makeSchool(QStringLiteral("A"), 5);
        FileDataLink *link = nullptr;
        auto w = window(&link);
        // Opens the school directly through the link; neither the chooser nor the selection button
        // is involved.
        link->openFolder(QStringLiteral("A"));
        gProg->AutoBackup = true;
        link->backupResult = false; // the backup window closed by its title bar
        // On a server the window closes at once although AutoBackup is on and the backup answer is
        // still false: the link was never asked.
        if (m_schools->server()) {
            // A network database is backed up where its files are: nothing offered here.
            QVERIFY(w->close());
            QCOMPARE(link->backupAnswers, 0);
            QVERIFY(!link->connection());
            return;
        }
        // close() returns false when the window refuses. An unfinished backup stops the whole
        // closing, so the connection stays and no settings are written yet.
        QVERIFY(!w->close());
        QVERIFY(link->connection());
        QCOMPARE(link->savedSettings, 0);
        link->backupResult = true;
        QVERIFY(w->close());
        QVERIFY(!link->connection());
        // Two attempts to close, one save: the settings are written only when the window really
        // closes.
        QCOMPARE(link->savedSettings, 1);
    }

    // A rectangle that was never filled in makes the window take the main window's geometry, or
    // keep its own when the last argument is true. Once RememberRect() has stored one, a new
    // window gets exactly that: 30, 40, 500 by 400.
    void rememberedRects()
    {
        QWidget main, other, notes;
        main.setGeometry(10, 20, 800, 600);
        notes.setGeometry(5, 5, 300, 200);
        TWindowRect rect;
        PlaceAtRememberedRect(&other, rect, &main);
        QCOMPARE(other.geometry(), main.geometry());
        PlaceAtRememberedRect(&notes, rect, &main, true);
        QCOMPARE(notes.geometry(), QRect(5, 5, 300, 200));
        other.setGeometry(30, 40, 500, 400);
        RememberRect(&other, rect);
        QWidget next;
        PlaceAtRememberedRect(&next, rect, &main);
        QCOMPARE(next.geometry(), QRect(30, 40, 500, 400));
    }

    // The limit lies between 10 and 11 days: a check 10 days old is not yet due, one 11 days old
    // is. A value of -1 stands for no check so far, which is due at once. In the portable program
    // no check is due even after 11 days.
    void updateCheckRule_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("due");
        QTest::newRow("9 days") << 9 << false << false;
        QTest::newRow("10 days") << 10 << false << false;
        QTest::newRow("11 days") << 11 << false << true;
        QTest::newRow("never") << -1 << false << true;
        QTest::newRow("portable") << 11 << true << false;
    }
    void updateCheckRule()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, portable);
        const QDate today(2024, 5, 20);
        // Counted back from 20 May 2024, 11 days give 9 May; a negative number becomes an invalid
        // date, the sign for "never".
        const QDate last = daysAgo < 0 ? QDate() : today.addDays(-daysAgo);
        QTEST(TfrmMain::UpdateCheckDue(true, portable, last, today), "due");
        // With the first argument false nothing is due, even though the missing date alone would
        // call for a check.
        QVERIFY(!TfrmMain::UpdateCheckDue(false, false, QDate(), today));
    }
};

// Written out because the tests need KvApplication, under which exceptions thrown in the event
// loop end as messages. prepareProcess() runs before the application object exists and
// prepareApplication() after it; keep that order. The result of qExec() becomes the exit code, so
// failed tests make the program end with a value other than zero.
int main(int argc, char *argv[])
{
    kvtest::prepareProcess();
    KvApplication app(argc, argv);
    kvtest::prepareApplication();
    TestMainWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_mainwindow.moc"
