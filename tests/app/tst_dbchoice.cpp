// The database choice and creation windows, and the main window on real school
// databases through the data module.

#include "app/Wiring.h"
#include "app/ZLApplication.h"
#include "app/fDBSelect.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/os/Clock.h"
#include "platform/ui/Ribbon.h"
#include "support/ProgramGlobals.h"
#include "support/SchoolDatabase.h"

#include <QSettings>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using kvtest::SchoolDatabase;

namespace {

// Looks the list up by its object name. findChild gives null when no child has that name, and the
// callers use the result directly, so the name here has to stay in step with the window.
QListWidget *localList(QDialog *d)
{
    return d->findChild<QListWidget *>(QStringLiteral("lvDBLokal"));
}
// Collects the texts in row order, so comparing the result with a QStringList checks the sorting
// as well as the content.
QStringList entries(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}
// Inserts one pupil per entry of klassen, so {"5a", "5a", "5b"} gives two pupils in 5a and one in
// 5b. Braced lists are evaluated from left to right: ++n in the GUID runs before the name reads n,
// and the first row becomes {G1} with Name1. The numbering restarts with each call, so a second
// call on the same database would repeat the GUIDs.
void addPupils(db::Connection &c, const QStringList &klassen)
{
    int n = 0;
    for (const QString &k : klassen)
        c.exec(QStringLiteral(
                   "INSERT INTO Schueler (GUID, Name, Vorname, Klasse, M) VALUES (:g, :n, 'Vorname', :k, 0)"),
               {{QStringLiteral("g"), QStringLiteral("{G%1}").arg(++n)},
                {QStringLiteral("n"), QStringLiteral("Name%1").arg(n)},
                {QStringLiteral("k"), k}});
}

// Types text key by key, also characters outside ASCII.
void typeText(QWidget *w, const QString &text)
{
    // The character travels as the text of the key event while the key code stays unknown, so no
    // mapping from character to key is needed for umlauts or ß.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around every data row. Where a
// window runs modally, its answers are queued at the presenter beforehand, in the order in which
// the windows will open; the callback works on the open dialog and returns its result code. The
// tests share process-wide state such as DBConnection, UserSettings and gProg, of which init
// resets nothing.
class TestDBChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The presenter is shared by the tests, and several of them compare exact numbers of dialogs
    // or messages, so each one has to start from an empty record.
    void init() { kvtest::presenter().clear(); }
    // Fails a test whose own checks passed if the presenter still noted a problem; comparing with
    // an empty list prints the first difference.
    void cleanup() { QCOMPARE(kvtest::presenter().problems(), QStringList()); }

    void localListSkipsProgramFolders()
    {
        kvtest::CaseFolder folder;
        // Three folders are excluded by name and one by its leading underscore, which leaves
        // "Schule A" as the only school. newDatabaseNameRefused expects the same kinds of name to
        // be refused for new schools.
        for (const char *d : {"Backup", "Formulare", "Textbausteine", "_alt", "Schule A"})
            QDir().mkpath(folder.file(QLatin1String(d)));
        QCOMPARE(TfrmDBSelect::LocalDatabases(folder.path()), QStringList{QStringLiteral("Schule A")});

        // One school: nothing chosen, OK disabled; two: the first chosen.
        TfrmDBSelect chooser;
        // The window is never executed here, so the test sets the folder itself before FillLokal
        // lists it.
        chooser.FDBDirLokal = folder.path();
        chooser.FillLokal();
        QCOMPARE(localList(&chooser)->currentRow(), -1);
        QVERIFY(!chooser.findChild<QPushButton *>(QStringLiteral("btOK"))->isEnabled());
        QDir().mkpath(folder.file(QStringLiteral("schule b")));
        // Filling again has to replace the rows: if the new ones were appended, the list would
        // hold three entries instead of two.
        chooser.FillLokal();
        QCOMPARE(entries(localList(&chooser)), (QStringList{"Schule A", "schule b"}));
        QCOMPARE(localList(&chooser)->currentRow(), 0);
        QVERIFY(chooser.findChild<QPushButton *>(QStringLiteral("btOK"))->isEnabled());
        // The preselected row already reaches the global DBConnection while the list is filled,
        // before OK is pressed.
        QCOMPARE(DBConnection.DataBase, QStringLiteral("Schule A"));
        QCOMPARE(DBConnection.Kind, QStringLiteral("L"));
    }

    // The one school is opened with the keyboard alone: the cursor keys or the
    // space bar pick it, Return opens it.
    void oneSchoolByKeyboard_data()
    {
        // The key is carried as an int, which Qt Test can store in a column without registration,
        // and is cast back to Qt::Key when it is sent.
        QTest::addColumn<int>("pick");
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void oneSchoolByKeyboard()
    {
        QFETCH(int, pick);
        kvtest::CaseFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Schule A")));
        TfrmDBSelect chooser;
        chooser.FDBDirLokal = folder.path();
        chooser.FillLokal();
        chooser.show();
        // The window must be on screen and active before the list can hold the keyboard focus.
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        chooser.activateWindow();
        QListWidget *list = localList(&chooser);
        list->setFocus();
        // With a single school no row is current, so this key has to make row 0 current; the name
        // in DBConnection shows that it did.
        QTest::keyClick(list, Qt::Key(pick));
        QCOMPARE(DBConnection.DataBase, QStringLiteral("Schule A"));
        // Return goes to the list and not to the OK button. The dialog was opened with show(), so
        // its outcome is read from result() and not from a return value.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
    }

    void networkLoginCancelledKeepsChooser()
    {
        kvtest::ProgramGlobals globals;
        UserSettings.ZLSDBSVR = true;
        // Runs while execute() has the chooser open. The second click opens the login window
        // inside this callback, and the next queued answer cancels it. The codes 98 and 99 differ
        // from Rejected (0) and Accepted (1) and mark a wrong title and a chooser that was
        // accepted in spite of the cancelled login.
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *chooser = static_cast<TfrmDBSelect *>(d);
            if (chooser->windowTitle() != QStringLiteral(" Schule auswählen  [Lokal]"))
                return 98;
            d->findChild<QPushButton *>(QStringLiteral("btNetzwerk"))->click();
            d->findChild<QPushButton *>(QStringLiteral("btOKNetzwerk"))
                ->click(); // no login stored: the login window
            return d->result() == QDialog::Accepted ? 99 : int(QDialog::Rejected);
        });
        // Queued before execute() because the login window opens while the first answer is still
        // running.
        kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        TfrmDBSelect chooser;
        chooser.FDBDirLokal = globals.folder().path();
        // The folder must hold a school before execute(), since an empty data folder gets the
        // sample school, as emptyDataFolderGetsSampleSchool expects.
        QDir().mkpath(globals.folder().file(QStringLiteral("A")));
        QVERIFY(!chooser.execute());
        const auto dialogs = kvtest::presenter().shown(kvtest::Shown::Dialog);
        // One chooser and one login window: cancelling the login must not open either of them
        // again.
        QCOMPARE(dialogs.size(), 2);
        UserSettings.ZLSDBSVR = false;
    }

    // The login is typed with the keyboard alone: Return after the password saves it
    // and never opens the certificate's file chooser.
    void serverLoginSavedByReturn()
    {
        kvtest::ProgramGlobals globals;
        const QString zertifikat = globals.folder().file(QStringLiteral("root.crt"));
        QFile f(zertifikat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN CERTIFICATE-----\n");
        // Closing flushes the line to disk before the login window can look at the file.
        f.close();
        TfrmZLDBServerLoginDaten login;
        login.findChild<QLineEdit *>(QStringLiteral("eZertifikat"))->setText(zertifikat);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.activateWindow();
        for (const auto &[feld, text] : {std::pair{"eBenutzer", "lehrer"}, std::pair{"ePasswort", "geheim"}}) {
            auto *e = login.findChild<QLineEdit *>(QLatin1String(feld));
            // Reports the object name of the missing field, which a plain check inside the loop
            // would not show.
            QVERIFY2(e, feld);
            e->setFocus();
            typeText(e, QString::fromLatin1(text));
        }
        // Push buttons in a QDialog are auto-default unless told otherwise, so Return in a line
        // edit can press one of them. Sending it to the password field checks that it saves the
        // login and does not press the button that asks for a file.
        QTest::keyClick(login.findChild<QLineEdit *>(QStringLiteral("ePasswort")), Qt::Key_Return);
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::OpenFile).size(), 0);
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    // The first column is what is typed, the second what Name() must return afterwards. An empty
    // second column also means that the button to go on stays disabled.
    void newDatabaseName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("hyphen") << "-"
                                << "";
        QTest::newRow("full stop") << "."
                                   << "";
        // ß is refused although the umlauts of the next row pass, so being a letter is not enough
        // for a character to be accepted.
        QTest::newRow("sharp s") << "\u00df"
                                 << "";
        QTest::newRow("umlauts") << "\u00c4\u00fc"
                                 << "\u00c4\u00fc";
        QTest::newRow("letters, digits, blank") << "Schule 2"
                                                << "Schule 2";
        // A blank is fine within a name such as "Schule 2", but blanks alone count as no name.
        QTest::newRow("blanks only") << "   "
                                     << "";
    }
    void newDatabaseName()
    {
        QFETCH(QString, typed);
        TfrmDBNew dialog;
        dialog.show();
        // Typed through key events because QLineEdit::setText bypasses a validator, and the check
        // during typing is what matters here.
        typeText(dialog.edName, typed);
        QTEST(dialog.Name(), "name");
        QCOMPARE(dialog.btWeiter->isEnabled(), !dialog.Name().isEmpty());
    }

    // A name that would never be listed, or that a school already has, is refused with
    // a message and the dialog comes again; the next name is taken.
    void newDatabaseNameRefused_data()
    {
        // "formulare" and "schule a" are in lower case on purpose: the reserved folder and the
        // existing "Schule A" must be recognised whatever the case.
        QTest::addColumn<QString>("typed");
        QTest::newRow("underscore") << "_x";
        QTest::newRow("backup") << "Backup";
        QTest::newRow("templates") << "formulare";
        QTest::newRow("text modules") << "Textbausteine";
        QTest::newRow("existing school") << "schule a";
    }
    void newDatabaseNameRefused()
    {
        QFETCH(QString, typed);
        kvtest::ProgramGlobals globals;
        gProg->FDataDir = globals.folder().path();
        QDir().mkpath(globals.folder().file(QStringLiteral("Schule A")));
        // An empty refusal means that the name is allowed. This makes sure that the second answer
        // below can end the dialog.
        QVERIFY(TfrmDBNew::NameRefusal(gProg->DataDir(), QStringLiteral("Schule B")).isEmpty());
        // Two answers for a single execute(): the first name is refused and the dialog is shown
        // again, the second is taken. The lambda copies the name because it runs after the loop
        // variable is gone.
        for (const QString &name : {typed, QStringLiteral("Schule B")})
            kvtest::presenter().answerDialog([name](QDialog *d) {
                auto *dlg = static_cast<TfrmDBNew *>(d);
                dlg->edName->setText(name);
                return int(QDialog::Accepted);
            });
        TfrmDBNew dialog;
        QVERIFY(dialog.execute());
        QCOMPARE(dialog.Name(), QStringLiteral("Schule B"));
        // Exactly one message: the refused name causes it, and "Schule B" must not add another.
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Bezeichnung nicht möglich"));
        // Case is ignored so that a message quoting the folder's own spelling passes too: "schule
        // a" also matches "Schule A".
        QVERIFY(kvtest::presenter().last().content.contains(typed, Qt::CaseInsensitive));
    }

    void newDatabasePasteAndState()
    {
        TfrmDBNew dialog;
        dialog.edName->setText(QStringLiteral("Gut"));
        // With everything selected, insert() would replace "Gut". As "../x" is not allowed, the
        // whole insertion has to be undone and the old text must remain.
        dialog.edName->selectAll();
        dialog.edName->insert(QStringLiteral("../x")); // a paste goes through the same check
        QCOMPARE(dialog.Name(), QStringLiteral("Gut"));
        QCOMPARE(dialog.edName->maxLength(), 40);
        // Checks the preset state and its label, then switches to "--", which has to clear the
        // label at once. Any deviation returns Rejected, so the failure shows up as execute()
        // returning false.
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *dlg = static_cast<TfrmDBNew *>(d);
            if (dlg->cbLand->currentText() != QLatin1String("NI") ||
                dlg->lbLand->text() != QLatin1String("Niedersachsen"))
                return int(QDialog::Rejected);
            dlg->cbLand->setCurrentText(QStringLiteral("--"));
            return dlg->lbLand->text().isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        // A name passed to execute() is fixed: the field is disabled, and only the state can still
        // be chosen.
        QVERIFY(dialog.execute(QStringLiteral("Vorgabe")));
        QVERIFY(!dialog.edName->isEnabled());
        QCOMPARE(dialog.Bundesland(), QStringLiteral("--"));
    }

    void templateOfClass()
    {
        SchoolDatabase school;
        QVERIFY(school.isOpen());
        // Written straight to the options with the class as key, so the getter is tested against a
        // stored value before the setter comes into play.
        gOptions->WriteDBString(QStringLiteral("ZFOMULAR"), QStringLiteral("5a"), QStringLiteral("alt.kvz"));
        QCOMPARE(GetZeugnisformularVorgabe(QStringLiteral("5a")), QStringLiteral("alt.kvz"));
        QVERIFY(SetZeugnisformularVorgabe(QStringLiteral("5a"), QStringLiteral("Zeugnis NI/neu.kvz")));
        QCOMPARE(GetZeugnisformularVorgabe(QStringLiteral("5a")), QStringLiteral("Zeugnis NI/neu.kvz"));
        // Without a class there is no template, even though one is stored for 5a.
        QCOMPARE(GetZeugnisformularVorgabe(QString()), QString());
    }

    void emptyDataFolderGetsSampleSchool()
    {
        SchoolDatabase school;
        QVERIFY(school.isOpen());
        // The school is closed so that the chooser starts without an open database; the fixture
        // stays alive, and gProg is still used below.
        school.close();
        kvtest::CaseFolder empty;
        gProg->FDataDir = empty.path();
        // The sample school has to be in the list by the time the window is open. Rejected is the
        // expected way out, 99 marks a missing entry.
        kvtest::presenter().answerDialog([](QDialog *d) {
            return entries(localList(d)).contains(QStringLiteral("Musterschule")) ? int(QDialog::Rejected)
                                                                                  : 99;
        });
        TfrmDBSelect chooser;
        chooser.FDBDirLokal = gProg->DataDir();
        QVERIFY(!chooser.execute());
        // A single school is not preselected, so cancelling leaves no database name behind.
        QVERIFY(DBConnection.DataBase.isEmpty());
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), 1);
    }

    // The main window on a fresh school: a second school through the creation
    // window, switching between them, class filter, marks, closing.
    void mainWindowOnSchools()
    {
        SchoolDatabase school;
        QVERIFY(school.isOpen());
        addPupils(school.db(), {"5a", "5a", "5b", "<AB>"});
        // Kept because constructing the window replaces the data folder with the one from the user
        // settings; it is put back before the database is opened.
        const QString dataDir = gProg->FDataDir;
        WireProgram();
        TfrmMain w; // reads the user settings: the test's own store knows no data folder and no last database
        w.show();
        gProg->FDataDir = dataDir;
        gProg->FDataBase = school.name();
        w.lbLastFileNameClick(); // opens the database again and sets up the view
        QVERIFY(w.DataLink().connection());
        QCOMPARE(w.windowTitle(), QStringLiteral(" ") + gProg->PName + QStringLiteral(" - [Testschule]"));
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        // Four pupils were added but three are shown: the one in class "<AB>" is left out of the
        // unfiltered view.
        QCOMPARE(w.SchuelerModel()->rowCount(), 3);

        // "Schule auswählen" -> "Neu" -> the new-database window -> choose the new school.
        kvtest::presenter().answerDialog([](QDialog *d) {
            // The click returns only after the nested creation window has been answered by the
            // next callback, so the list can be searched for the new school right away.
            d->findChild<QPushButton *>(QStringLiteral("btNeu"))->click();
            QListWidget *list = localList(d);
            const auto found = list->findItems(QStringLiteral("Schule B"), Qt::MatchExactly);
            if (found.isEmpty())
                return int(QDialog::Rejected);
            list->setCurrentItem(found.first());
            return int(QDialog::Accepted);
        });
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *dlg = static_cast<TfrmDBNew *>(d);
            typeText(dlg->edName, QStringLiteral("Schule B"));
            // Leaves the sample forms out of the new school.
            dlg->cbMusterformulare->setChecked(false);
            return int(QDialog::Accepted);
        });
        w.acDBSelectExecute();
        QCOMPARE(gProg->FDataBase, QStringLiteral("Schule B"));
        QVERIFY(w.DataLink().connection());
        QCOMPARE(w.windowTitle(), QStringLiteral(" ") + gProg->PName + QStringLiteral(" - [Schule B]"));
        QCOMPARE(w.SchuelerModel()->rowCount(), 0);
        // The page for pupils was current before, so changing the school has to bring the ribbon
        // back to the school page.
        QCOMPARE(w.Ribbon()->currentPage(), mainpage::Schule);

        // Back to the first school; filter by class and mark.
        kvtest::presenter().answerDialog([](QDialog *d) {
            QListWidget *list = localList(d);
            list->setCurrentItem(list->findItems(QStringLiteral("Testschule"), Qt::MatchExactly).value(0));
            return int(QDialog::Accepted);
        });
        w.acDBSelectExecute();
        QCOMPARE(gProg->FDataBase, QStringLiteral("Testschule"));
        w.Ribbon()->setCurrentPage(mainpage::Schueler);
        auto *classes = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        QCOMPARE(classes->itemText(0), QStringLiteral("<Alle>"));
        classes->setCurrentIndex(classes->findText(QStringLiteral("5a")));
        // setCurrentIndex does not emit activated, which QComboBox sends only for a choice by the
        // user, so the signal is emitted by hand to run the filter.
        Q_EMIT classes->activated(classes->currentIndex());
        QCOMPARE(w.SchuelerModel()->rowCount(), 2);
        auto *grid = w.findChild<QTableView *>(QStringLiteral("dbgDaten"));
        // Clicks the first column of the second row, which has to mark that pupil. visualRect is
        // in viewport coordinates, hence the click goes to the viewport and not to the table
        // itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(w.SchuelerModel()->index(1, 0)).center());
        classes->setCurrentIndex(1); // "<M>"
        Q_EMIT classes->activated(1);
        QCOMPARE(w.SchuelerModel()->rowCount(), 1);
        // Asks the database itself, so a mark that exists only in the model would not pass.
        QCOMPARE(w.DataLink()
                     .connection()
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE M = 1"))
                     .toInt(),
                 1);

        // Closing closes the database.
        gProg->AutoBackup = false;
        // close() returns true only if the window accepts the close event, so a refused close
        // fails here.
        QVERIFY(w.close());
        QVERIFY(!gProg->DBOpen);
        // Closing also has to store today's date; it is read back through newly opened user
        // settings in the same text format.
        QCOMPARE(gProg->OpenUserSettings()->value(QStringLiteral("Programm/DatumLS")).toString(),
                 os::Clock::today().toString(QStringLiteral("dd.MM.yyyy")));
    }
};

int main(int argc, char *argv[])
{
    // The process is prepared before the application object exists and the application after it,
    // so the order of these three calls has to stay.
    kvtest::prepareProcess();
    KvApplication app(argc, argv);
    kvtest::prepareApplication();
    TestDBChoice tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_dbchoice.moc"
