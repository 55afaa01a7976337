// The administrator gate and the read-only stop come before a command's window, locks hold, and a
// report card goes to the right pupil.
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

// Activates commands of the main window by control name and reads the outcome from what the test
// presenter recorded (windows, messages, file choices) and, for commands that change data, from
// the database. The guards are steered through the global gProg: a password hash in PWAdmin makes
// a guarded command ask, ReadOnly makes a changing command stop. Answers to the windows and
// questions a command will raise are handed to the presenter before activate() is called, because
// the command meets them while it runs. The presenter keeps its records across activations until
// clear(), so checks on counts depend on where clear() stands. Slots with a _data partner run once
// per row of that table.
class TestMainCommandsGuards : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // The guarded commands ask for the administrator password first; a wrong
    // one ends the command before its window.
    void administratorGateStopsCommand_data()
    {
        // The control is the object name passed to activate(), for ribbon buttons and menu entries
        // alike; the page is the ribbon page made current before that.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::newRow("Schuldaten") << "btSchuldaten" << mainpage::Schule;
        QTest::newRow("Updates") << "btUpdates" << mainpage::Hilfe;
        QTest::newRow("Druckeinstellungen") << "pmnuZeugnisDruckeinstellungen" << mainpage::Schule;
        QTest::newRow("klassenweise ändern") << "pmnuCHSchuelerdaten" << mainpage::Schueler;
        QTest::newRow("Formularsammlung einlesen") << "pmnuEigeneFormulareImport" << mainpage::Schule;
        QTest::newRow("Versetzung") << "btVersetzung" << mainpage::Schueler;
        QTest::newRow("Daten löschen") << "btDeleteSchueler" << mainpage::Schueler;
        QTest::newRow("Datenaustausch") << "btDatenaustausch" << mainpage::Schule;
        QTest::newRow("Schülerfotos") << "pmnuImportSchuelerFotos" << mainpage::Schule;
    }
    // Runs the same control twice: once with a wrong password, which must leave the password
    // window as the only one shown, then with the right one, which must lead on to the command
    // itself.
    void administratorGateStopsCommand()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        // PWAdmin takes a hash, not the clear text, so "geheim" itself appears only in the answer
        // typed further down. PWAdminTMP is emptied as well, so that nothing left from an earlier
        // row can influence whether the command asks.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        gProg->PWAdminTMP.clear();
        window().Ribbon()->setCurrentPage(page);
        // The window is accepted, not cancelled, so that it is the wrong password that ends the
        // command. The text goes in through the property, which spares the test from knowing the
        // class of the ePW field.
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(window(), control));
        // The whole list is compared: a command window opened after the refusal would make it two
        // entries long and fail here.
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLGetKennwort")});
        QCOMPARE(kvtest::presenter().messageCount(), 1); // the refusal
        // File choices are recorded under a kind of their own, so a command that went on to pick a
        // file is looked for separately.
        QVERIFY(kvtest::presenter().shown(Shown::OpenFile).isEmpty());

        // The right password opens the window, and the session keeps it open.
        kvtest::presenter().clear();
        // Answers are queued in the order they are needed: the password first, then the reply to
        // whatever the command shows next.
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
        // The import of the form collection follows the password with a question, not a window. It
        // therefore needs a button as its answer, and only the password window counts as a dialog:
        // 1 in place of the 2 expected for the other rows.
        if (control == QLatin1String("pmnuEigeneFormulareImport"))
            kvtest::presenter().answerButton(2); // "Abbrechen" at the question
        else
            cancelDialog();
        QVERIFY(activate(window(), control));
        QCOMPARE(dialogsShown().first(), QStringLiteral("frmZLGetKennwort"));
        QCOMPARE(dialogsShown().size(), control == QLatin1String("pmnuEigeneFormulareImport") ? 1 : 2);
    }

    // Goes through one read-only session: a changing command is stopped, two windows for looking
    // at data still open, and the photo import is stopped again.
    void readOnlyStopsChanges()
    {
        gProg->ReadOnly = true;
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        QVERIFY(activate(window(), QStringLiteral("pmnuCHSchuelerdaten")));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        // Comparing the text shows that the single message is the read-only notice and not some
        // other refusal.
        QCOMPARE(
            kvtest::presenter().last().content,
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        // Looking at data still works.
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btSchuelerdaten")));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmSchuelerdaten")});
        cancelDialog();
        QVERIFY(activate(window(), QStringLiteral("btZeugnis")));
        // The records were not cleared since the pupil window, so frmSchuelerdaten is still in the
        // list and only its last entry belongs to this command.
        QCOMPARE(dialogsShown().constLast(), QStringLiteral("frmZeugnis"));
        // The photo import changes pupils: stopped before its window.
        kvtest::presenter().clear();
        window().Ribbon()->setCurrentPage(mainpage::Schule);
        QVERIFY(activate(window(), QStringLiteral("pmnuImportSchuelerFotos")));
        QVERIFY(dialogsShown().isEmpty());
        // Counts from the clear() above; without it the notice from the first command would be
        // included.
        QCOMPARE(kvtest::presenter().messageCount(), 1);
    }

    // The guarded commands added to the gate: a wrong password ends them before anything
    // else, and those that write stop on a read-only database.
    void changingCommandsAreGuarded_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        // True for commands that write to the database, false for the two exports, which must keep
        // working when it is read-only.
        QTest::addColumn<bool>("stopsReadOnly");
        QTest::newRow("SNR --> Zeugnis") << "pmnuZeugnisseUpdateSNR" << mainpage::Zeugnis << true;
        QTest::newRow("Druckmarkierung") << "pmnuPrintMarkSet" << mainpage::Zeugnis << true;
        QTest::newRow("Fach umbenennen") << "pmnuNotensammlungFachUmbenennen" << mainpage::Zeugnis << true;
        QTest::newRow("Zeugnis sperren") << "pmnuZLock" << mainpage::Zeugnis << true;
        QTest::newRow("Alle Schüler sperren") << "pmnuSchuelerLockAll" << mainpage::Schueler << true;
        QTest::newRow("Schülerdaten importieren") << "pmnuImportSchuelerDaten" << mainpage::Schule << true;
        QTest::newRow("Zeugnisdaten importieren") << "pmnuImportZeugnisdaten" << mainpage::Schule << true;
        QTest::newRow("Datenaustausch einlesen") << "mnuDatenaustauschdateiImport" << mainpage::Schule << true;
        QTest::newRow("Schülerdaten exportieren") << "pmnuExpotSchuelerdaten" << mainpage::Schule << false;
        QTest::newRow("Notenbuchdateien erstellen") << "pmnuExportZLSNotenbuchdatei" << mainpage::Schule << false;
    }
    // Checks the two guards one after the other: first the password with the database writable,
    // then the read-only stop with no password set, so each refusal can be traced to one cause.
    void changingCommandsAreGuarded()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        QFETCH(bool, stopsReadOnly);
        fillSampleSchool(m_school->db(), window());
        window().Ribbon()->setCurrentPage(page);
        // Chooses the first report card, so that commands acting on the current row have one and
        // are not idle merely for lack of a selection.
        window().findChild<QTableView *>(QStringLiteral("dbgZeugnisse"))
            ->setCurrentIndex(window().ZeugnisModel()->index(0, 1));
        // Counts report cards that are locked or marked for printing. Both checks expect 0, so the
        // sample school must start without such rows.
        const QString changes = QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE MLock = 1 OR MDruck = 1");
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        gProg->PWAdminTMP.clear();
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QWidget *>(QStringLiteral("ePW"))->setProperty("text", QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(activate(window(), control));
        QCOMPARE(dialogsShown(), QStringList{QStringLiteral("frmZLGetKennwort")});
        QCOMPARE(kvtest::presenter().messageCount(), 1); // the refusal
        QCOMPARE(m_school->db().scalar(changes).toInt(), 0);

        kvtest::presenter().clear();
        // With no password set the command no longer asks, which is why the read-only stop below
        // is expected without a single window.
        gProg->PWAdmin.clear();
        gProg->ReadOnly = true;
        if (!stopsReadOnly) {
            cancelDialog(); // handing data out still works
            QVERIFY(activate(window(), control));
            // One window, the command's own: the password window is gone and read-only does not
            // hold an export back.
            QCOMPARE(dialogsShown().size(), 1);
            return;
        }
        QVERIFY(activate(window(), control));
        QVERIFY(dialogsShown().isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        QCOMPARE(m_school->db().scalar(changes).toInt(), 0);
    }

    // Locks and frees pupils by class. Two pupils are in 5a and one in 6b, so a lock that respects
    // the chosen class gives 2, while one that ignores it gives 3.
    void pupilLocks()
    {
        db::Connection &c = m_school->db();
        for (const char *klasse : {"5a", "5a", "6b"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('N', 'V', :K)"),
                   {{QStringLiteral("K"), QLatin1String(klasse)}});
        // Must follow the inserts, since the class box can offer 5a only once pupils of that class
        // exist.
        window().FillKlassenListen(true);
        auto *box = window().findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        // findText gives a position, not a number of matches, and -1 if the text is missing. The
        // class has to stand at index 2 or later, with at least two entries before it.
        QVERIFY(box->findText(QStringLiteral("5a")) >= 2);
        box->setCurrentIndex(box->findText(QStringLiteral("5a")));
        window().SetKlassenFilter(QStringLiteral("5a"));
        QCOMPARE(window().SchuelerModel()->rowCount(), 2);
        window().Ribbon()->setCurrentPage(mainpage::Schueler);
        // Reads the first column of the first row. It is used with COUNT queries, which yield a
        // row even when nothing matches, so the result of next() is not looked at.
        auto firstQuery = [&c](const QString &sql) {
            db::Rows q = c.query(sql);
            q.next();
            return q.value(0).toInt();
        };
        const QString countLocked = QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE MLock = 1");

        // The cancelled question comes first, while no pupil is locked, so that any lock set in
        // spite of it shows up as a count above 0.
        kvtest::presenter().answerButton(2); // "Abbrechen"
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerLockAll")));
        QCOMPARE(firstQuery(countLocked), 0);

        // Uses a different menu entry than the cancelled attempt; the instruction compared below
        // shows that it leads to the question about locking all pupils.
        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuCHSchuelerLockAll")));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Alle Schüler sperren"));
        QCOMPARE(firstQuery(countLocked), 2); // the class chosen, not 6b
        QCOMPARE(
            firstQuery(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE MLock = 1 AND Klasse = '6b'")), 0);

        // One pupil freed again, then all of the class.
        auto *grid = window().findChild<QTableView *>(QStringLiteral("dbgDaten"));
        // The single-pupil command acts on the current row and reverses its state: the first pupil
        // is locked at this point, so the count falls from 2 to 1.
        grid->setCurrentIndex(window().SchuelerModel()->index(0, 1));
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerLock")));
        QCOMPARE(firstQuery(countLocked), 1);
        kvtest::presenter().answerButton(1);
        QVERIFY(activate(window(), QStringLiteral("pmnuSchuelerUnlockAll")));
        QCOMPARE(firstQuery(countLocked), 0);
    }

    void reportCardToAnotherPupil_data()
    {
        // "*" and "+" are marks, not input: both make the test type the new pupil's ID, which is
        // known only after the insert, and "+" also leaves that pupil without a number. Other
        // values are typed as they are.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("moved");
        QTest::newRow("right pupil") << "*" << true;
        // A pupil without a number gives the card none, not "-1".
        QTest::newRow("right pupil without a number") << "+" << true;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("no such pupil") << "99999" << false;
    }
    // Moves Anna's report card to Ben by typing an ID, then reads the card back. Input that names
    // no pupil must leave the card with Anna.
    void reportCardToAnotherPupil()
    {
        QFETCH(QString, typed);
        QFETCH(bool, moved);
        db::Connection &c = m_school->db();
        const int oldId =
            int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR, Geschlecht) "
                                        "VALUES ('Alt', 'Anna', '5a', 11, 'W')")));
        const bool ohneNummer = typed == QLatin1String("+");
        // A QVariant made from a type alone is null, so for "+" the SNR column receives NULL and
        // not 0; otherwise Ben gets 12.
        const int newId =
            int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, SNR, Geschlecht) "
                                        "VALUES ('Neu', 'Ben', '5a', :N, 'M')"),
                         {{QStringLiteral("N"), ohneNummer ? QVariant(QMetaType::fromType<int>()) : QVariant(12)}}));
        // The card carries its own copy of the pupil's data, with values that differ from Ben's,
        // so each field taken over can be told apart. Year and half-year come from gSchule so that
        // the card belongs to the current term.
        c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, SNR, Name, Vorname, Geschlecht, Klasse, "
                              "Schuljahr, Halbjahr, Geburtsdatum, Zeugnisdaten) "
                              "VALUES (:P, 11, 'Alt', 'Anna', 'W', '5a', :J, :H, '2012-03-04', :D)"),
               {{QStringLiteral("P"), oldId},
                {QStringLiteral("J"), gSchule->Schuljahr},
                {QStringLiteral("H"), gSchule->Halbjahr},
                {QStringLiteral("D"), QByteArray("Zeugnis von Anna")}});
        // Exactly one card is listed, so row 0 selected below is certain to be Anna's.
        QCOMPARE(window().ListZeugnisse(), 1);
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        window()
            .findChild<QTableView *>(QStringLiteral("dbgZeugnisse"))
            ->setCurrentIndex(window().ZeugnisModel()->index(0, 1));

        kvtest::presenter().answerButton(1);
        const QString answer = typed == QLatin1String("*") || ohneNummer ? QString::number(newId) : typed;
        // The edit is looked up without a name, so the first QLineEdit found in the window
        // receives the answer.
        kvtest::presenter().answerDialog([answer](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(answer);
            return int(QDialog::Accepted);
        });
        // True is expected for refused input too: the command was triggered, and only the row read
        // afterwards tells whether it changed anything.
        QVERIFY(activate(window(), QStringLiteral("pmnuZeugnisChangeSID")));
        db::Rows q = c.query(QStringLiteral("SELECT SchuelerID, SNR, SchuelerNr, Name, Vorname, Geschlecht, "
                                             "Geburtsdatum FROM Zeugnisse"));
        QVERIFY(q.next());
        // With "abc", "-3" or "99999" the card keeps oldId and the name Alt; with "*" or "+" it
        // has newId and Neu.
        QCOMPARE(q.value(0).toInt(), moved ? newId : oldId);
        QCOMPARE(q.value(3).toString(), moved ? QStringLiteral("Neu") : QStringLiteral("Alt"));
        if (moved) {
            // Both number columns must be null exactly when the new pupil has none. With "*" they
            // hold 12, read once as a number and once as text.
            QCOMPARE(q.value(1).isNull(), ohneNummer);
            QCOMPARE(q.value(2).isNull(), ohneNummer);
            if (!ohneNummer) {
                QCOMPARE(q.value(1).toInt(), 12);
                QCOMPARE(q.value(2).toString(), QStringLiteral("12"));
            }
            QCOMPARE(q.value(5).toString(), QStringLiteral("M"));
            // The new pupil has no birth date: the report card keeps its own.
            QCOMPARE(q.value(6).toString(), QStringLiteral("2012-03-04"));
        }
    }
};

KV_TEST_MAIN(TestMainCommandsGuards)
#include "tst_maincommands_guards.moc"
