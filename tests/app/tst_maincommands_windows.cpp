// Each control opens its window, a command without one stays disabled, every control with the
// school open is enabled or explained, and every command runs once.
// The school, the main window and the walkers: MainCommandsFixture.h.

#include "app/MainCommandsFixture.h"

#include "app/Wiring.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/fUSBStickProgramm.h"
#include "exchange/ZLZeugnisdatei.h"
#include "lists/FormularPrint.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/os/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StatusPanel.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchuldatenDB.h"
#include "records/fSchuldaten.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/fDLGFormularsammlungExport.h"
#include "grades/fZensurentabelleDialoge.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLMusterZeugnisse.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <functional>

using namespace maincommands;

// Triggers the main window's commands by the object name of their control and reads the outcome
// from kvtest::presenter(), which records the messages and dialogs shown. The window, m_school and
// helpers such as activate(), cancelDialog() and dialogsShown() come from the base
// MainCommandsTest. The two table-driven tests take their cases from the slot with the same name
// and the suffix _data; the others walk the controls or follow one command through a short scene.
class TestMainCommandsWindows : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the control's object name, the ribbon page to turn to first and the object
    // name of the expected window. Different controls may lead to the same window, so the expected
    // column is no key: frmEinstellungen stands in four rows.
    void controlOpensItsWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Schuldaten") << "btSchuldaten" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Schuldaten anpassen")
            << "btSchuleSchuldaten" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Halbjahr wechseln") << "btZeugnisHalbjahr" << mainpage::Zeugnis << "frmEinstellungen";
        QTest::newRow("Druckeinstellungen")
            << "pmnuZeugnisDruckeinstellungen" << mainpage::Schule << "frmEinstellungen";
        QTest::newRow("Formularservice")
            << "pmnuZLSFormularservice" << mainpage::Schule << "frmZLRTFMessageWPT";
        QTest::newRow("Formulare installieren")
            << "pmnuFormulareInstallieren" << mainpage::Schule << "frmUpdates";
        QTest::newRow("Hilfe Programmübersicht")
            << "btSchuleHilfe" << mainpage::Schule << "frmZLRTFMessageWPT";
        QTest::newRow("Info") << "AdvToolBarButton7" << mainpage::Hilfe << "frmZLPInfoFRM";
        QTest::newRow("Fernwartung") << "btFernwartung" << mainpage::Hilfe << "frmHilfeFernwartung";
        QTest::newRow("Updates") << "btUpdates" << mainpage::Hilfe << "frmUpdates";
        QTest::newRow("Schülerdaten") << "btSchuelerdaten" << mainpage::Schueler << "frmSchuelerdaten";
        // Although the label is about absences, this control opens the pupil data window; the
        // school-wide absence overview belongs to btFehlzeiten in the next row.
        QTest::newRow("Fehlzeiten") << "btSchuelerFehlzeiten" << mainpage::Schueler << "frmSchuelerdaten";
        QTest::newRow("Fehlzeiten Übersicht") << "btFehlzeiten" << mainpage::Schule << "frmUebersichtFehlzeiten";
        QTest::newRow("Empfehlungen") << "btSchulempfehlung" << mainpage::Schule << "frmUebersichtschulempfehlungen";
        QTest::newRow("Statistik") << "btStatistik" << mainpage::Schule << "frmStatistik";
        QTest::newRow("Suchen") << "btSuchen" << mainpage::Schueler << "frmSchuelerSuchen";
        QTest::newRow("klassenweise ändern")
            << "pmnuCHSchuelerdaten" << mainpage::Schueler << "frmSchuelerdatenUpdate";
        QTest::newRow("Versetzung") << "btVersetzung" << mainpage::Schueler << "frmVSVersetzung";
        QTest::newRow("Schüler löschen") << "btDeleteSchueler" << mainpage::Schueler << "frmDatenLoeschen";
        // Deleting report cards goes through the same window as deleting pupils, reached from
        // another page.
        QTest::newRow("Zeugnisse löschen") << "btDeleteZeugnis" << mainpage::Zeugnis << "frmDatenLoeschen";
        QTest::newRow("Dokumente") << "btDokumentensammlung" << mainpage::Schule << "frmDokumentenverwaltung";
        QTest::newRow("USB-Stick") << "btUSBStickprogramm" << mainpage::Schule << "frmUSBStickProgramm";
        QTest::newRow("Klarventa 4") << "pmnuImportKV4" << mainpage::Schule << "frmDatenImportKV4";
        QTest::newRow("Zeugniskopf") << "pmnuEditZeugniskopf" << mainpage::Schule << "frmZeugniskopf";
        QTest::newRow("Zeugnisformulare")
            << "pmnuEditZeugnisformulare" << mainpage::Schule << "frmFormularAuswahl";
        QTest::newRow("Schülerdaten exportieren")
            << "pmnuExpotSchuelerdaten" << mainpage::Schule << "frmSchuelerExport";
        QTest::newRow("Schülerfotos importieren")
            << "pmnuImportSchuelerFotos" << mainpage::Schule << "frmImportFotosSchueler";

        QTest::newRow("Zeugnisdaten importieren")
            << "pmnuImportZeugnisdaten" << mainpage::Schule << "frmImportZeugnisdaten";
        // Grade book files are read in through the report card import window; only their export
        // has a window of its own.
        QTest::newRow("Notenbuchdateien importieren")
            << "pmnuImportNotenbuchdateien" << mainpage::Schule << "frmImportZeugnisdaten";
        QTest::newRow("Notenbuchdateien")
            << "pmnuExportZLSNotenbuchdatei" << mainpage::Schule << "frmExportZLSNotenbuchdatei";
        QTest::newRow("Zeugnisdaten exportieren")
            << "pmnuExportZeugnisdaten" << mainpage::Schule << "frmExportZeugnisdaten";
    }
    void controlOpensItsWindow()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        QFETCH(QString, expected);
        // The page is turned before the command is triggered, and cancelDialog() is arranged
        // beforehand too: the dialog opens and ends inside activate(), since the next line already
        // reads what was shown.
        window().Ribbon()->setCurrentPage(page);
        cancelDialog();
        QVERIFY2(activate(window(), control), qPrintable(control));
        // The whole list is compared, not just its last entry, so a command that opens no window,
        // or a second one after the expected one, fails as well.
        QCOMPARE(dialogsShown(), QStringList{expected});
        // Opening and cancelling a window must leave the school open, even for the delete and
        // import windows.
        QVERIFY(gProg->DBOpen);
    }

    // With the sample school open and writable every control is enabled, except
    // those that the README names as not done.
    void everyControlWorksOrIsExplained()
    {
        // The sample data comes first because some controls depend on counts: with no pupils, for
        // example, the action acZeugnis is disabled. The two row checks make sure that a control
        // found disabled below is not disabled merely for want of data.
        fillSampleSchool(m_school->db(), window());
        QVERIFY(window().SchuelerModel()->rowCount() > 0);
        QVERIFY(window().ZeugnisModel()->rowCount() > 0);
        // Findings are collected rather than checked one by one, so a single run names every
        // control that is out of line.
        QStringList unexplained;
        QSet<QString> seen;
        for (const Control &c : reachableControls(window())) {
            seen << c.name;
            // A control without a name cannot be found by activate() or matched with the list, so
            // it is reported by its place alone. If it is disabled too, it appears a second time
            // through the check below.
            if (c.name.isEmpty())
                unexplained << c.where + QStringLiteral("/(a control without name)");
            // In kExplainedDisabled the first member is the control's exact object name and the
            // second the reason text looked up in the README.
            const bool explained = std::any_of(std::begin(kExplainedDisabled), std::end(kExplainedDisabled),
                                               [&c](const auto &e) { return c.name == QLatin1String(e.first); });
            if (!c.enabled && !explained)
                unexplained << c.where + QLatin1Char('/') + c.name;
            // The list is held to both directions: once a listed command becomes enabled, its
            // entry has to be taken out of kExplainedDisabled, or this test fails.
            if (c.enabled && explained)
                unexplained << c.where + QLatin1Char('/') + c.name + QStringLiteral(" (enabled, but listed as not done)");
        }
        QVERIFY2(unexplained.isEmpty(), qPrintable(unexplained.join(QLatin1Char('\n'))));
        // KV_SOURCE_DIR names the source tree when it is set; otherwise the path climbs two levels
        // from this test's directory, from tests/app to the root where README.md lies.
        QFile readme(qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/../..")) +
                     QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        // simplified() turns line breaks and runs of blanks into one blank, so a reason that wraps
        // over two lines in the README is still found. The reasons in the list must therefore be
        // written with single blanks.
        const QString text = QString::fromUtf8(readme.readAll()).simplified();
        for (const auto &[name, reason] : kExplainedDisabled) {
            // An entry whose control was renamed or removed is caught here, because its name never
            // turned up among the reachable controls.
            QVERIFY2(seen.contains(QLatin1String(name)), name);
            QVERIFY2(text.contains(QString::fromUtf8(reason)), reason);
        }
    }

    // Every reachable command runs once on the sample school: it opens its window
    // (closed again unanswered), asks (unanswered), opens a page or does its work
    // without a window; none fails, and the school stays open.
    void everyCommandRunsOnce()
    {
        fillSampleSchool(m_school->db(), window());
        const ShellHooks saved = Shell();
        QStringList started;
        // The hooks only note what would have been started and return true, so the commands take
        // the success path without opening a browser or another program during the test.
        Shell().openUrl = [&started](const QString &url) {
            started << url;
            return true;
        };
        Shell().startDetached = [&started](const QString &program, const QStringList &) {
            started << program;
            return true;
        };
        // Closing the school or the program and making a new one have tests of their own.
        const QSet<QString> closing{"mnuMainSchuleSchliessen", "mnuMainBeenden", "mnuMainButtons0",
                                    "mnuMainDatensicherung",   "btHilfeDatensicherung", "pmnuHilfeMusterdaten",
                                    "mnuMainSchuleAuswaehlen", "AdvToolBarButton9"};
        // Work without a window: sort orders, refresh, marks, locks, page changes.
        const QSet<QString> quiet{"pmnuSortName",     "pmnuSortGeschlecht", "pmnuSortSID",        "pmnuSortSNR",
                                  "pmnuSortKlasse",
                                  "pmnuDBRefresh",    "acMarkDS",           "pmnuPrintMarkSet",   "pmnuSchuelerLock",
                                  "pmnuCHSchuelerLock", "pmnuZLock",        "pmnuCHZLock",        "pmnuZeugnisseUpdateSNR",
                                  "btSchuleZeugnisse", "btSchuleSchueler",  "btKeinZeugnisSchuelerdaten"};
        QStringList idle;
        // The controls are listed once, before the first command runs. c.enabled thus tells the
        // state at the start; a command that an earlier one has disabled since then shows up as a
        // failed activate().
        const QList<Control> controls = reachableControls(window());
        for (const Control &c : controls) {
            if (!c.enabled || closing.contains(c.name) || c.name.isEmpty())
                continue;
            // For other controls the place doubles as the name of the ribbon page to turn to; for
            // "Datei" no page is turned.
            if (c.where != QLatin1String("Datei"))
                window().Ribbon()->setCurrentPage(c.where);
            // Both records are emptied for each command, so what is found afterwards was caused by
            // this command and not by the one before.
            kvtest::presenter().clear();
            started.clear();
            // Remembers which top-level windows are visible now; one that is visible after the
            // command and not in this set counts as newly opened.
            QSet<QWidget *> before;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    before << top;
            // A menu item is chosen from its opened menu, which sets the items for the page.
            if (auto *a = window().findChild<QAction *>(c.name))
                for (QObject *o : a->associatedObjects())
                    if (auto *m = qobject_cast<QMenu *>(o))
                        Q_EMIT m->aboutToShow();
            QVERIFY2(activate(window(), c.name), qPrintable(c.name));
            // A command counts as having worked if it showed a message or dialog, started
            // something through the hooks, or opened a new top-level window. Menus are left out of
            // the last kind, since a menu popping up is no result.
            bool worked = !kvtest::presenter().shown().isEmpty() || !started.isEmpty();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && !before.contains(top) && !qobject_cast<QMenu *>(top)) {
                    worked = true; // a window beside the main window (groups, notes)
                    // Closing the window keeps it out of the next command's "before" set. Left
                    // open, it would hide the effect of a later command that shows the same window
                    // again.
                    top->close();
                }
            // Commands in the quiet list may leave no trace; the others are gathered and named
            // together at the end.
            if (!worked && !quiet.contains(c.name))
                idle << c.where + QLatin1Char('/') + c.name;
            QVERIFY2(gProg->DBOpen, qPrintable(c.name + QStringLiteral(" closed the school")));
        }
        Shell() = saved;
        kvtest::presenter().clear();
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("did nothing: ") + idle.join(QStringLiteral(", "))));
    }

    // Makes one row per entry of kExplainedDisabled, labelled with the control's name, so a new
    // entry is tested without touching this code.
    void commandsWithoutWindowStayDisabled_data()
    {
        QTest::addColumn<QString>("control");
        for (const auto &[name, reason] : kExplainedDisabled)
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Three things must agree: the control reads as disabled, activate() refuses it with false,
    // and nothing reached the presenter.
    void commandsWithoutWindowStayDisabled()
    {
        QFETCH(QString, control);
        QVERIFY(!enabled(window(), control));
        QVERIFY(!activate(window(), control));
        QVERIFY(kvtest::presenter().shown().isEmpty());
    }

    // The pupil import and the quick-entry grid open from the import menu.
    void pupilImportOpens()
    {
        // Each opening gets its own cancelDialog(). The presenter is not cleared in between, so
        // the list still holds the first window at the second check, which is why only the last
        // entry is compared.
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerDaten")));
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmSchuelerImport"));
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerTabelle")));
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmSchuelerImportTabelle"));
    }

    // The grade table opens only over report cards; without any it says so.
    void gradeTableNeedsReportCards()
    {
        // No sample school is filled in here, so there are no report cards. The button stays
        // enabled all the same, and the command answers with a message in place of a dialog.
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        QVERIFY(enabled(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Kein Zeugnis vorhanden"));
    }

    // Checks only that the menu buttons are enabled; none of them is opened here.
    void menuWithOneCommandOpens()
    {
        // The template, export and import menus offer their wired items.
        for (const char *name : {"btFormularEdit", "AdvToolBarButton3", "AdvToolBarButton4", "btZLSHomepage"})
            QVERIFY2(enabled(window(), QLatin1String(name)), name);
    }

    // Records the addresses passed to the openUrl hook and compares them with the program's own
    // address functions, in the order in which the items are triggered.
    void helpLinksOpenTheMakersPages()
    {
        const ShellHooks saved = Shell();
        QStringList opened;
        Shell().openUrl = [&opened](const QString &url) {
            opened << url;
            return true;
        };
        for (const char *name :
             {"pmnuZLSInternetseite", "pmnuZLSHilfeseite", "pmnuAnleitung", "pmnuZusatzformulare"})
            QVERIFY(activate(window(), QLatin1String(name)));
        Shell() = saved;
        QCOMPARE(opened, (QStringList{QString::fromLatin1(kvversion::MakerWebUrl), ZLHelpSiteUrl(),
                                      ZLManualUrl(), ZLFormsPageUrl()}));
        // The comparison above would accept whatever the address functions return, so the ends of
        // the last two are also checked as literal text. Indexes 2 and 3 exist because that
        // comparison already fixed the length at four.
        QVERIFY(opened[2].endsWith(QStringLiteral("/anleitungen/Klarventa7.pdf")));
        QVERIFY(opened[3].endsWith(QStringLiteral("/software/klarventa/zeugnisformulare")));
    }

    // The recommendation window and the word processor ask for pupils first and
    // then open on the main list's pupils.
    void pupilWindowsNeedPupils()
    {
        // With no pupil in the school both commands can still be triggered, but they ask for a
        // selection instead of opening.
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), QStringLiteral("btSchulemfehlungSchueler")));
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Bitte zunächst Schüler auswählen."));
        QVERIFY(activate(window(), QStringLiteral("btText")));
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Bitte zunächst Schüler auswählen."));
        // The pupil is written straight to the database, unseen by the window. Refilling the class
        // lists and setting the filter to "<Alle>" makes the main list read it.
        m_school->db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', '4a')"));
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        // The two earlier messages are dropped, so the list compared below starts empty. The same
        // is done again before btText.
        kvtest::presenter().clear();
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btSchulemfehlungSchueler")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmSchulempfehlung")});
        kvtest::presenter().clear();
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btText")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmWPTextFormularsammlung")}); // a new letter starts from a template
    }
};

KV_TEST_MAIN(TestMainCommandsWindows)
#include "tst_maincommands_windows.moc"
