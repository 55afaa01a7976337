// The lists of the main window: sort orders, leavers, many report cards, statistics, the backup,
// the sample school and the template collection.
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

// Runs the main window's list commands against a test school and checks the grids, status panels,
// messages and files they leave behind. A test first writes rows through m_school->db(), then has
// the window load them with calls such as SetKlassenFilter, ListZeugnisse or FillKlassenListen,
// chooses the ribbon page and triggers an action by its object name with activate(). Answers to
// dialogs, questions and file choosers are handed to kvtest::presenter() before the step that
// opens them, and the same presenter tells afterwards what was shown. The window, the school and
// the globals gProg, gSchule and UserSettings are shared state, so the order of filling, loading
// and triggering matters.
class TestMainCommandsLists : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // "Schüler sortiert nach": both lists follow, the choice becomes the user setting.
    void sortOrder_data()
    {
        // "index" is the setting expected after "item" was triggered. sortOrder() also picks the
        // expected row order by it, so a row with a new index needs its own branch there;
        // otherwise it is measured against the order of insertion.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("index");
        QTest::newRow("SNR") << "pmnuSortSNR" << "ixSchuelerNr";
        QTest::newRow("SID") << "pmnuSortSID" << "";
        QTest::newRow("Name") << "pmnuSortName" << "ixName";
        QTest::newRow("Klasse") << "pmnuSortKlasse" << "ixKlasse";
    }
    void sortOrder()
    {
        QFETCH(QString, item);
        QFETCH(QString, index);
        db::Connection &c = m_school->db();
        // Names, pupil numbers and IDs in three different orders.
        const std::tuple<const char *, int> pupils[] = {{"Berg", 30}, {"Adler", 20}, {"Cramer", 10}};
        // Keeps the generated pupil IDs, because each report card below has to point at the pupil
        // inserted just before it.
        QList<int> ids;
        for (const auto &[name, snr] : pupils) {
            ids << int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR) "
                                               "VALUES (:N, 'V', '5a', :S)"),
                                {{QStringLiteral("N"), QLatin1String(name)}, {QStringLiteral("S"), snr}}));
            // The card carries its own copy of number, name and class, and takes year and
            // half-year from gSchule instead of fixed values, so it belongs to the period the
            // school is in.
            c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, SNR, SchuelerNr, Name, Vorname, Klasse, "
                                  "Schuljahr, Halbjahr) VALUES (:P, :S, :T, :N, 'V', '5a', :J, :H)"),
                   {{QStringLiteral("P"), ids.last()},
                    {QStringLiteral("S"), snr},
                    {QStringLiteral("T"), QString::number(snr)},
                    {QStringLiteral("N"), QLatin1String(name)},
                    {QStringLiteral("J"), gSchule->Schuljahr},
                    {QStringLiteral("H"), gSchule->Halbjahr}});
        }
        // The rows went straight into the database, so the filter is opened to all classes and the
        // report cards are listed before the sort command runs; both models must hold all three
        // names for the comparison.
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().ListZeugnisse();
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), item));
        // The index is checked apart from the rows: in the stored setting, in the pupil index and,
        // further down, in the view input. Right rows alone would not show that all three agree.
        QCOMPARE(window().DataLink().indexSetting(), index);
        QCOMPARE(window().DataLink().pupilIndex(), index);
        // Cuts the displayed name at the first comma, so "Berg, V" gives "Berg"; a text without a
        // comma comes back whole. The column is looked up by name, so the helper serves both grids
        // whatever their column order.
        auto names = [](const TRecordGridModel *m) {
            QStringList out;
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->data(m->index(row, m->columnOf(QStringLiteral("Name"))), Qt::DisplayRole).toString().section(QLatin1Char(','), 0, 0);
            return out;
        };
        // One class: the class order is the name order.
        const QStringList expected = index == QLatin1String("ixName") || index == QLatin1String("ixKlasse")
                                         ? QStringList{"Adler", "Berg", "Cramer"}
                                     : index == QLatin1String("ixSchuelerNr") ? QStringList{"Cramer", "Adler", "Berg"}
                                                                              : QStringList{"Berg", "Adler", "Cramer"};
        // Traced by the data: numbers 10, 20, 30 give Cramer, Adler, Berg; ascending IDs give
        // Berg, Adler, Cramer; names give Adler, Berg, Cramer. A command that sorted by the wrong
        // column therefore fails in at least one row.
        QCOMPARE(names(window().SchuelerModel()), expected);
        QCOMPARE(names(window().ZeugnisModel()), expected);
        QCOMPARE(window().ViewInput().pupilIndex, index);
        // After sorting, the selection has to stand on the first row of the new order.
        QCOMPARE(window().findChild<QTableView *>(QStringLiteral("dbgDaten"))->currentIndex().row(), 0);
    }

    // The order chosen last time is the order of the next opening, and the class order
    // can be chosen again.
    void sortOrderRemembered()
    {
        db::Connection &c = m_school->db();
        // Name order is Adler, Berg, Cramer; class order is 5a Berg, 5b Cramer, 6a Adler. The two
        // differ in every row, so one cannot pass for the other.
        const std::tuple<const char *, int, const char *> pupils[] = {{"Berg", 5, "5a"}, {"Adler", 6, "6a"}, {"Cramer", 5, "5b"}};
        for (const auto &[name, stufe, klasse] : pupils)
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Stufe, Klasse) VALUES (:N, 'V', :S, :K)"),
                   {{QStringLiteral("N"), QLatin1String(name)}, {QStringLiteral("S"), stufe}, {QStringLiteral("K"), QLatin1String(klasse)}});
        // Fetches the model from window() at each call. The window is destroyed and built again
        // below, so a model pointer taken once up here would dangle.
        auto names = [this] {
            QStringList out;
            const TRecordGridModel *m = window().SchuelerModel();
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->data(m->index(row, m->columnOf(QStringLiteral("Name"))), Qt::DisplayRole).toString().section(QLatin1Char(','), 0, 0);
            return out;
        };
        auto panel = [this] { return window().findChild<ui::StatusPanel *>(QStringLiteral("StatusPanel3"))->text(); };
        // The order of these steps counts: the setting is in place before the new window is
        // constructed, the old window is gone before the database is reopened, and gProg names the
        // school before TfrmMain is built.
        UserSettings.IndexSchueler = QStringLiteral("ixName");
        m_window.reset();
        QVERIFY(m_school->reopen());
        gProg->FDataBase = m_school->name();
        m_window = std::make_unique<TfrmMain>();
        // A new window starts without the test's choices, so class lists, filter, page and view
        // are set up again before its rows are read.
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        window().RefreshView();
        QCOMPARE(names(), (QStringList{"Adler", "Berg", "Cramer"}));
        QCOMPARE(panel(), QStringLiteral(" sortiert nach Name"));
        QVERIFY(activate(window(), "pmnuSortKlasse"));
        QCOMPARE(names(), (QStringList{"Berg", "Cramer", "Adler"}));
        QCOMPARE(panel(), QStringLiteral(" sortiert nach Klasse"));
        // The setting was ixName before the command, so this value can only come from the command
        // itself.
        QCOMPARE(UserSettings.IndexSchueler, QStringLiteral("ixKlasse"));
    }

    // Leavers deleted in the deletion centre while "<AB>" is on screen: the class box and
    // the grid both say all pupils afterwards, and the centre offers no deletion of a pupil
    // that is gone.
    void leaversDeletedWhileShown()
    {
        db::Connection &c = m_school->db();
        // Five pupils, two of them leavers: the grid shows 2 rows under "<AB>" before the
        // deletion, and 3 pupils remain after it.
        for (const char *klasse : {"5a", "5a", "5b", "<AB>", "<AB>"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', :K)"),
                   {{QStringLiteral("K"), QLatin1String(klasse)}});
        // Has to follow the inserts: findText() returns -1 for an entry the box does not hold, and
        // setting index -1 would leave the box without a choice.
        window().FillKlassenListen(true);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        box->setCurrentIndex(box->findText(QStringLiteral("<AB>")));
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the filter is set by hand to match the box.
        window().SetKlassenFilter(QStringLiteral("<AB>"));
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QCOMPARE(window().SchuelerModel()->rowCount(), 2);
        // Results are carried out of the dialog in these flags and checked later, because QVERIFY
        // leaves with a plain return, which a lambda returning int cannot do.
        bool leer = false, aus = false;
        // Runs while the deletion centre is open. The button answer is given first, as the click
        // on the delete button raises its question at once; label and button are read directly
        // after the click, before the dialog is rejected, to see that the centre refreshed itself.
        kvtest::presenter().answerDialog([&](QDialog *d) {
            kvtest::presenter().answerButton(1);
            d->findChild<QPushButton *>(QStringLiteral("btDELSchuelerAbgang"))->click();
            leer = d->findChild<QLabel *>(QStringLiteral("lbSchuelerAktuell"))->text().isEmpty();
            aus = !d->findChild<QPushButton *>(QStringLiteral("btDELSchuelerAktuell"))->isEnabled();
            return int(QDialog::Rejected);
        });
        QVERIFY(activate(window(), "btDeleteSchueler"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 3);
        QVERIFY(leer);
        QVERIFY(aus);
        QCOMPARE(box->currentText(), QStringLiteral("<Alle>"));
        QCOMPARE(window().SchuelerModel()->rowCount(), 3);
        QCOMPARE(window().findChild<ui::StatusPanel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral(" 3 Schüler"));
    }

    // The question before the grade table comes at 50 report cards, once per run.
    void manyReportCardsAskOnce_data()
    {
        // The two rows sit on either side of the limit: 49 is the last number without the
        // question, 50 the first with it.
        QTest::addColumn<int>("cards");
        QTest::newRow("49") << 49;
        QTest::newRow("50") << 50;
    }
    void manyReportCardsAskOnce()
    {
        QFETCH(int, cards);
        db::Connection &c = m_school->db();
        {
            // One transaction spares a commit for each of up to 50 inserts. The block ends it
            // before the window lists the cards.
            db::Transaction tx(c);
            for (int i = 0; i < cards; ++i)
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                                      "VALUES (:P, 'N', 'V', '5a', :J, :H)"),
                       {{QStringLiteral("P"), i + 1},
                        {QStringLiteral("J"), gSchule->Schuljahr},
                        {QStringLiteral("H"), gSchule->Halbjahr}});
            tx.commit();
        }
        // ListZeugnisse() returns the number of cards listed; this makes sure that the limit is
        // tested with exactly the number the row names.
        QCOMPARE(window().ListZeugnisse(), cards);
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        // With 50 cards the question comes first and is cancelled, so the table must not open;
        // with 49 the table opens straight away and is itself closed by cancelDialog().
        if (cards >= 50)
            kvtest::presenter().answerButton(2); // "Abbrechen"
        else
            cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QCOMPARE(kvtest::presenter().instructions(),
                 cards >= 50 ? QStringList{QStringLiteral("Hinweis Zeugnisauswahl")} : QStringList{});
        // Cancelling the question counts as 0 dialogs, the directly opened table as 1.
        QCOMPARE(dialogsShown().size(), cards >= 50 ? 0 : 1);
        // Asked once: the second time the table opens straight away.
        kvtest::presenter().clear();
        // The presenter was emptied, so only the second attempt is counted from here. With 50
        // cards the first question was cancelled, and that still counts as asked: the table now
        // opens without it.
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZensurentabelle")));
        QVERIFY(kvtest::presenter().instructions().isEmpty());
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZensurentabelle")});
    }

    // A class whose pupils lack report cards says how many; "<Alle>" and "<M>" never do.
    void missingReportCardsHint()
    {
        db::Connection &c = m_school->db();
        // Three pupils in 5a, but only the first gets a report card, so 3 - 1 = 2 are missing, the
        // number the hint must name.
        for (int i = 0; i < 3; ++i) {
            const int id = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', '5a')")));
            if (i == 0)
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, M) "
                                      "VALUES (:P, 'N', 'V', '5a', :J, :H, 1)"),
                       {{QStringLiteral("P"), id}, {QStringLiteral("J"), gSchule->Schuljahr},
                        {QStringLiteral("H"), gSchule->Halbjahr}});
        }
        window().FillKlassenListen(true);
        window().SetKlassenFilter(QStringLiteral("<Alle>"));
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
        auto *hint = window().findChild<QWidget *>(QStringLiteral("pnHinweisZeugnisAnzahl"));
        auto *text = window().findChild<QLabel *>(QStringLiteral("lbHinweisZeugnisseAnzahl"));
        // Chooses as a user would: setCurrentIndex() alone does not emit activated(), so the
        // signal is sent by hand for the window to react.
        auto choose = [box](const QString &entry) {
            box->setCurrentIndex(box->findText(entry));
            Q_EMIT box->activated(box->currentIndex());
        };
        choose(QStringLiteral("5a"));
        // isVisibleTo() asks whether the hint would show if the window did, so the check does not
        // depend on the window being on screen.
        QVERIFY(hint->isVisibleTo(&window()));
        QCOMPARE(text->text(), QStringLiteral("Für 2 Schüler der Klasse 5a ist noch kein Zeugnis vorhanden.\n"
                                              "Klicken Sie auf den grünen Schalter [+ Neu] oben links, um Zeugnisse "
                                              "anzulegen."));
        // The hint is visible from the 5a choice when the loop starts, so "<Alle>" has to hide it
        // and "<M>" has to leave it hidden.
        for (const QString &entry : {QStringLiteral("<Alle>"), QStringLiteral("<M>")}) {
            choose(entry);
            QVERIFY2(!hint->isVisibleTo(&window()), qPrintable(entry));
        }
        // A click on the hint creates the report cards.
        choose(QStringLiteral("5a"));
        cancelDialog();
        // Only the release is sent, straight to the label: the left button caused the event, and
        // no button is held any more, hence Qt::NoButton. sendEvent() returns after the event was
        // handled, so the answer for the dialog had to be in place before it.
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(text, &click);
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZeugnisseAnlegen")});
    }

    // A class list opens on the class the main window shows: the pupils' class
    // choice, or the report cards' on their page; never simply the first class.
    void listOpensOnTheShownClass()
    {
        fillSampleSchool(m_school->db(), window());
        auto *klassen = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        auto *zeugnisKlassen = window().findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
        // The last entry of each box is chosen below. With lists this long it cannot be the first
        // entry, so a dialog that merely opened on the first class would be noticed.
        QVERIFY(klassen->count() > 4 && zeugnisKlassen->count() > 3);
        // Opens the class list, notes the class its box stands on and rejects the dialog. The text
        // is read inside the answer, while the dialog's box exists; if no dialog came, klasse
        // stays empty and the comparison with a class name fails.
        const auto gezeigt = [] {
            QString klasse;
            kvtest::presenter().answerDialog([&klasse](QDialog *d) {
                klasse = d->findChild<QComboBox *>(QStringLiteral("cbKlassen"))->currentText();
                return int(QDialog::Rejected);
            });
            PrintKlassenliste(QString(), QStringLiteral("FR3_Schuelerliste"));
            return klasse;
        };
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        const QString pupils = klassen->itemText(klassen->count() - 1);
        klassen->setCurrentIndex(klassen->count() - 1);
        window().SetKlassenFilter(pupils);
        QCOMPARE(gezeigt(), pupils);
        // Every pupil shown: the list offers them all too.
        klassen->setCurrentIndex(0);
        // Box and filter are changed together here too, since moving the box from code does not
        // set the filter.
        window().SetKlassenFilter(klassen->itemText(0));
        QCOMPARE(gezeigt(), QStringLiteral("<Alle>"));
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        const QString cards = zeugnisKlassen->itemText(zeugnisKlassen->count() - 1);
        zeugnisKlassen->setCurrentIndex(zeugnisKlassen->count() - 1);
        // The pupils' box still stands on its first entry at this point, so the class in the
        // dialog can only come from the report cards' box. The click handler is called directly
        // because setCurrentIndex() does not stand for a user's choice.
        window().cbKlasseZeugnisClick();
        QCOMPARE(gezeigt(), cards);
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
    }

    // Opening the backup and cancelling it must bring a local school back with the same database,
    // class, pupil and page. Each of the four is set or noted beforehand and compared afterwards;
    // a school on the server takes the shorter way through a message only.
    void backupReopensTheSchoolAsItWas()
    {
        window().Ribbon()->setCurrentPage(mainpage::Hilfe);
        if (m_school->where() == SchoolDatabase::Where::Server) {
            // A network database is backed up where its files are; the school stays open.
            QVERIFY(activate(window(), QStringLiteral("btHilfeDatensicherung")));
            QVERIFY(dialogsShown().isEmpty());
            QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Datensicherung")});
            QVERIFY(gProg->DBOpen);
            return;
        }
        // The sample school supplies several classes with more than one pupil, which the choices
        // below rely on; the counts are checked before an index is used.
        fillSampleSchool(m_school->db(), window());
        // The user works in one class, at its second pupil, on the pupils' page.
        const QString datenbank = gProg->FDataBase;
        auto *klassen = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        QVERIFY(klassen->count() > 3);
        const QString klasse = klassen->itemText(3);
        klassen->setCurrentIndex(3);
        window().SetKlassenFilter(klasse);
        QVERIFY(window().SchuelerModel()->rowCount() > 1);
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        auto *grid = window().findChild<QTableView *>(QStringLiteral("dbgDaten"));
        QVERIFY(grid);
        // The second row is chosen on purpose: a grid that was merely filled again and put on its
        // first row would fail the comparison at the end.
        grid->setCurrentIndex(window().SchuelerModel()->index(1, 1));
        // The pupil is remembered by ID, not by row, as the rows are read again when the school is
        // reopened.
        const int pupil = window().SchuelerModel()->idAt(1);
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btHilfeDatensicherung")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLDBBackup")});
        // The same school is open again, as it was left.
        QVERIFY(gProg->DBOpen);
        QCOMPARE(gProg->FDataBase, datenbank);
        QCOMPARE(klassen->currentText(), klasse);
        // The box alone could name the class while the grid shows everybody, so every row is
        // checked for the class as well.
        for (int row = 0; row < window().SchuelerModel()->rowCount(); ++row)
            QCOMPARE(window().SchuelerModel()->value(row, QStringLiteral("Klasse")).toString(), klasse);
        // Translates the grid's current row back into an ID and compares it with the one noted
        // before the backup.
        QCOMPARE(window().SchuelerModel()->idAt(grid->currentIndex().row()), pupil);
        QCOMPARE(window().Ribbon()->currentPage(), QString(mainpage::Schueler));
    }

    // Answer 1 agrees to the question. Afterwards the sample database lies under DataDir(), but no
    // school is open: the one that was open has been closed, and the title asks the user to choose
    // one.
    void sampleSchoolIsCreatedNotOpened()
    {
        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuHilfeMusterdaten")));
        QVERIFY(!gProg->DBOpen);
        QVERIFY(QFile::exists(gProg->DataDir() + QStringLiteral("Musterschule/Schuldaten.db")));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Musterdaten angelegt"));
        QVERIFY(window().windowTitle().endsWith(QStringLiteral(" - [Schule auswählen]")));
    }

    // The counterpart, with answer 2: the open school stays open and no file is written. The check
    // for the missing file needs a DataDir() without an earlier sample school, since the test
    // above creates the very same path.
    void sampleSchoolCancelledKeepsTheDatabase()
    {
        kvtest::presenter().answerButton(2);
        QVERIFY(activate(window(), QStringLiteral("pmnuHilfeMusterdaten")));
        QVERIFY(gProg->DBOpen);
        QVERIFY(!QFile::exists(gProg->DataDir() + QStringLiteral("Musterschule/Schuldaten.db")));
    }

    // The statistics form counts the current year's recommendations before it prints.
    void statisticsFormCountsRecommendations()
    {
        db::Connection &c = m_school->db();
        // Two pupils who differ only in Staat and share the recommendation and the current school
        // year. Both count for the first placeholder of the form, one of them for the second,
        // which gives "2/1".
        for (const char *staat : {"D", "TR"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Staat, SchulempfehlungAM, "
                                  "SchulempfehlungSJ) VALUES ('N', 'V', '4a', :St, 'GY', :SJ)"),
                   {{QStringLiteral("St"), QLatin1String(staat)}, {QStringLiteral("SJ"), gSchule->Schuljahr}});
        // The form is found by its title, which is the file name without its extension, so the
        // name here must match the text given to ListAvailable() and PrintListByTitle().
        const QString form = gProg->TemplateDir() + QStringLiteral("Schullaufbahnempfehlung/Erhebungsbogen nach Anlage 5.fr3");
        QVERIFY(QDir().mkpath(QFileInfo(form).path()));
        QFile f(form);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"Seite1\">"
                "<band kind=\"reportTitle\" name=\"Titel\" height=\"10\">"
                "<text name=\"Memo1\" x=\"0\" y=\"0\" width=\"80\" height=\"5\">[SLE.UG_GY]/[SLE.UG_GY-AL]</text>"
                "</band></page></report>");
        // Closing writes out the buffered text; the form has to be complete on disk before it is
        // looked up and loaded.
        f.close();
        QVERIFY(ListAvailable(QStringLiteral("Erhebungsbogen nach Anlage 5")));
        QString printed;
        // The prepared pages are read while the preview is open. A dialog of another kind is
        // accepted unread, and if no preview came, printed stays empty and the last comparison
        // fails.
        kvtest::presenter().answerDialog([&printed](QDialog *d) {
            if (auto *preview = qobject_cast<TfrmPreviewFR *>(d))
                for (const report::PreparedPage &p : preview->Report().prepared().pages)
                    for (const report::PreparedObject &o : p.objects)
                        if (o.name == QLatin1String("Memo1"))
                            printed = o.text;
            return 1;
        });
        PrintListByTitle(QStringLiteral("Erhebungsbogen nach Anlage 5"), true);
        QCOMPARE(printed, QStringLiteral("2/1"));
    }

    void templateCollectionSaved_data()
    {
        // "choice" is the number of the button pressed in the question, "entries" the files
        // expected in the archive. Entries are written in sorted order, because the names read
        // from the archive are sorted before the comparison.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("own templates") << 1
                                       << QStringList{QStringLiteral("Bilder/logo.png"),
                                                      QStringLiteral("Eigene Zeugnisformulare/Mein.kvz")};
        QTest::newRow("whole folder") << 2
                                      << QStringList{QStringLiteral("Bilder/logo.png"),
                                                     QStringLiteral("Eigene Zeugnisformulare/Mein.kvz"),
                                                     QStringLiteral("Zeugnis NI/Standard.kvz")};
    }
    void templateCollectionSaved()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, entries);
        const QDir templates(gProg->TemplateDir());
        for (const QString &file :
             {QStringLiteral("Eigene Zeugnisformulare/Mein.kvz"), QStringLiteral("Bilder/logo.png"),
              QStringLiteral("Zeugnis NI/Standard.kvz")}) {
            // QFile creates no folders, so the template's folder is made first. Each file holds
            // its own relative path as content, which keeps it from being empty.
            QVERIFY(templates.mkpath(QFileInfo(templates.filePath(file)).path()));
            QFile f(templates.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        const QString zipFile = m_school->caseFolder().file(QStringLiteral("Sammlung.zip"));
        // Two answers for two steps of one command: the button picks the extent of the collection,
        // then the file chooser supplies the target.
        kvtest::presenter().answerButton(choice);
        kvtest::presenter().answerFile(zipFile);
        QVERIFY(activate(window(), QStringLiteral("pmnuEigeneFormulareExport")));
        formats::ZipReader zip;
        QVERIFY(zip.open(zipFile));
        // The archive comment marks the file as a template collection, so it is checked along with
        // the contents.
        QCOMPARE(zip.comment(), QStringLiteral("ZLS_Formularsammlung"));
        QStringList names;
        // Folder entries are left out; only files are compared, whether or not the archive lists
        // the folders as well.
        for (const formats::ZipEntry &e : zip.entries())
            if (!e.isDir)
                names << e.name;
        // The order inside the archive is not part of the check. Sorted, "Bilder/logo.png" comes
        // before "Eigene Zeugnisformulare/Mein.kvz", as in the data rows.
        names.sort();
        if (choice == 2) // the whole folder may hold the program's own templates too
            for (const QString &e : entries)
                QVERIFY2(names.contains(e), qPrintable(e));
        else
            QCOMPARE(names, entries);
    }

    // Cancels at both steps: first in the file chooser after a valid choice, then already in the
    // question. The two attempts also go through two different actions.
    void templateCollectionSaveCancelledWritesNothing()
    {
        const QString zipFile = m_school->caseFolder().file(QStringLiteral("Sammlung.zip"));
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerFile(QString());
        QVERIFY(activate(window(), QStringLiteral("pmnuExportFormularsammlung")));
        QVERIFY(!QFile::exists(zipFile));
        kvtest::presenter().answerButton(3); // "Abbrechen"
        QVERIFY(activate(window(), QStringLiteral("pmnuEigeneFormulareExport")));
        // Only the first attempt reached the file chooser. A count of 2 would mean that
        // "Abbrechen" in the question did not stop the command.
        QVERIFY(kvtest::presenter().shown(Shown::SaveFile).size() == 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// the class; without it the meta-object that finds the test slots would be missing when linking.
KV_TEST_MAIN(TestMainCommandsLists)
#include "tst_maincommands_lists.moc"
