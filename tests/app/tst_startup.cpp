/*
 * Checks how the program starts and ends: the globals set up by the start-up units, the program
 * password, the start-up body and the keeping of window placements. Apart from unitOrder, each
 * test builds a kvtest::ProgramGlobals, whose construction runs the start and whose destruction
 * takes the globals down again. The start-up body is run while that object lives. Dialogs and
 * messages go to the shared kvtest::presenter(), so an answer has to be queued before the step
 * that asks for it.
 */
#include "app/ZLSplash.h"
#include "app/ZLStartup.h"
#include "app/fmain.h"
#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "core/ZLText.h"
#include "lists/documents/ZLDokument.h"
#include "platform/os/RunFolder.h"
#include "support/ProgramGlobals.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>

namespace {

// The hash is made by the program's own function, so the tests need no stored hash that would have
// to follow a change of its format.
QByteArray passwordFile(const QString &program)
{
    return "[Lizenz]\nPWProg=" + zlpassword::HashPassword(program, 1000).toLatin1() + "\n";
}

// Call this before building the ProgramGlobals, because the dialog opens during that construction.
// The typed text is captured by value since the answer runs after this function has returned.
void answerPassword(const QString &typed)
{
    kvtest::presenter().answerDialog([typed](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(typed);
        return int(QDialog::Accepted);
    });
}

// Shared by the two recorders below, which take no arguments and so have no other place to write
// to. init() empties it before each test.
QStringList order;
void recordDataModule()
{
    order << QStringLiteral("dmData");
}
void recordLanguage()
{
    order << QStringLiteral("WPLanguage");
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        kvtest::presenter().clear();
        order.clear();
    }
    // Runs after the test function has returned, so a ProgramGlobals on its stack is already
    // destroyed and gProg must be null again.
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
        QVERIFY(!gProg);
    }

    // Whole lists are compared, so a unit that is added, dropped or moved fails here.
    void unitOrder()
    {
        QStringList names;
        for (const TZLStartupUnit &unit : ZLStartupUnits())
            names << QString::fromLatin1(unit.unit);
        QCOMPARE(names, (QStringList{"ZLText", "ZLFiles", "ZLProg", "fZLDBServerLoginDaten", "ZLDatum", "ZLZeugnis",
                                     "ZLSchule", "ZLTextbau", "ZLEinstellungen", "ZLSchuelerQuery", "zlBrief",
                                     "ZLWPFelder", "zlWeb", "ZLDokument", "ZLFormular", "Data"}));
    }

    void globalsAfterStartAndAtTheEnd()
    {
        // Pins today's date, which LastInputDate is expected to start with.
        kvtest::FixedClock clock(QDate(2024, 9, 2));
        // Declared outside the block because gProg, which knows the path, is gone by the time the
        // folder's removal is checked.
        QString tmp;
        {
            kvtest::ProgramGlobals globals;
            QVERIFY(globals.ok());
            QVERIFY(gProg);
            QCOMPARE(gProg->PBackupCode, QStringLiteral("Klarventa 7"));
            QCOMPARE(gProg->PBackupProgCode, QStringLiteral("KV7_"));
            QCOMPARE(gProg->DBMajorVersion, 7);
            QCOMPARE(gProg->DBMinorVersion, 5);
            QCOMPARE(gFormatSettings.DecimalSeparator, QLatin1Char(','));
            QCOMPARE(gFormatSettings.ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
            QCOMPARE(LastInputDate, QDate(2024, 9, 2));
            QCOMPARE(DateFormatText, QStringLiteral("dd.mm.yyyy"));
            QCOMPARE(Entwertungszeichen, QStringLiteral("---"));
            QVERIFY(SoundOn);
            QVERIFY(gDokumente);
            tmp = gProg->TMPDir;
            QVERIFY(QFileInfo(tmp).isDir());
            QVERIFY(!QApplication::windowIcon().isNull());
            // Leaves something to tidy up: a changed message text and a file in the temporary
            // folder. The checks after the block then show that the text is reset and that a
            // folder with content is removed too.
            gMessageText = QStringLiteral("x");
            QFile(tmp + QStringLiteral("/DID_1.pdf")).open(QIODevice::WriteOnly);
            QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), 0);  // no program password
        }
        QVERIFY(!gProg);
        QVERIFY(!gDokumente);
        QVERIFY(!QFileInfo::exists(tmp));
        QVERIFY(gMessageText.isEmpty());
        QVERIFY(Entwertungszeichen.isEmpty());
    }

    // A TMPDIR the user cannot make folders in (missing, a file, a folder of the
    // system's that takes none) leaves the run's work folder in the user's own cache
    // folder, as private as ever, and nothing is said at the start.
    void unusableTemporaryFolder_data()
    {
        QTest::addColumn<QString>("tmpdir");
        QTest::newRow("missing") << QStringLiteral("/nonexistent-kv-tmp/sub");
        QTest::newRow("a file") << QStringLiteral("/etc/hostname");
        // Only some systems, such as Linux, have /proc. Elsewhere the row is left out, as it would
        // just be a second missing path.
        if (QFileInfo(QStringLiteral("/proc/self")).isDir())
            QTest::newRow("takes no folder") << QStringLiteral("/proc/self");
    }
    void unusableTemporaryFolder()
    {
        QFETCH(QString, tmpdir);
        const QByteArray before = qgetenv("TMPDIR");
        // qgetenv() returns an empty value both for an unset and for an empty variable, so whether
        // it was set is kept separately.
        const bool had = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmpdir));
        // Restoring in a destructor also covers a failed check, which returns from the test early.
        // The object is declared before the globals and so destroyed after them: the whole run,
        // its end included, sees the changed TMPDIR.
        struct Restore {
            QByteArray value;
            bool had;
            ~Restore() { had ? qputenv("TMPDIR", value) : qunsetenv("TMPDIR"); }
        } restore{before, had};
        QString run;
        {
            kvtest::ProgramGlobals globals;
            QVERIFY(globals.ok());
            QCOMPARE(kvtest::presenter().messageCount(), 0);
            run = gProg->RunDir();
            QVERIFY(!run.isEmpty());
            const QString cache = os::userCacheFolder();
            QVERIFY(!cache.isEmpty());
            // absolutePath() of a folder's QFileInfo is its parent, so this asks that the run
            // folder lies directly in the cache folder.
            QCOMPARE(QFileInfo(run).absolutePath(), cache);
            // The mask keeps the read and enter bits of group and others. A folder with mode 0700
            // leaves nothing, while 0750 would leave the two group bits and fail.
            QCOMPARE(QFile::permissions(run) & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                     QFile::Permissions());
            QCOMPARE(GetTempDir(), cache + QLatin1Char('/'));
            // Every other work folder of the run (a report-card file's) finds a place too.
            os::RunFolder other(QStringLiteral("kv7-zeugnisdatei"));
            QVERIFY2(other.isValid(), qPrintable(other.errorString()));
            QCOMPARE(QFileInfo(other.path()).absolutePath(), cache);
        }
        QVERIFY(!QFileInfo::exists(run));
    }

    void programPassword()
    {
        answerPassword(QStringLiteral("Schule1"));
        kvtest::ProgramGlobals right(passwordFile(QStringLiteral("Schule1")));
        QVERIFY(right.ok());
        QCOMPARE(kvtest::presenter().messageCount(), 0);
    }

    // The start is not broken off at the wrong password: ok() turns false, yet gProg stays set and
    // can still be read below.
    void wrongProgramPasswordEndsTheProgram()
    {
        answerPassword(QStringLiteral("falsch"));
        kvtest::ProgramGlobals wrong(passwordFile(QStringLiteral("Schule1")));
        QVERIFY(!wrong.ok());
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Sie haben ein ungültiges Kennwort eingegeben<br>"
                                                                    "und dürfen das Programm nicht verwenden."));
        // The remaining steps ran all the same.
        QCOMPARE(gProg->DBMajorVersion, 7);
        QVERIFY(LastInputDate.isValid());
    }

    // PWProg holds the password itself here instead of a hash, and typing it must still be
    // accepted.
    void oldClearProgramPassword()
    {
        answerPassword(QStringLiteral("alt"));
        kvtest::ProgramGlobals globals("[Lizenz]\nPWProg=alt\n");
        QVERIFY(globals.ok());
    }

    // Only the administrator's upper-case update ends without a window. The same word without
    // admin rights, or in lower case with them, starts the program as usual. The opened file
    // brings a message but still gets its window.
    void mainBody_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("instruction");  // of the one message shown, empty for none
        QTest::newRow("plain start") << "" << false << true << "";
        QTest::newRow("opened file") << "/home/lehrer/x.kvx" << false << true << "Hinweis \"Programm starten\"";
        QTest::newRow("no point") << "abc" << false << true << "";
        QTest::newRow("update without admin") << "UPDATE" << false << true << "";
        QTest::newRow("update as admin") << "/UPDATE" << true << false << "Update ausgeführt";
        QTest::newRow("update is case-sensitive") << "update" << true << true << "";
    }
    void mainBody()
    {
        QFETCH(QString, argument);
        QFETCH(bool, admin);
        QFETCH(bool, window);
        QFETCH(QString, instruction);
        kvtest::ProgramGlobals globals;
        // The first entry is the program's name, as in argv. An empty argument is left out, not
        // passed on as an empty string.
        QStringList args{QStringLiteral("klarventa")};
        if (!argument.isEmpty())
            args << argument;
        auto main = ZLStartMainBody(args, admin);
        // The body returns a null pointer when no main window is to run.
        QCOMPARE(bool(main), window);
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Klarventa 7"));
        QCOMPARE(kvtest::presenter().messageCount(), instruction.isEmpty() ? 0 : 1);
        if (!instruction.isEmpty())
            QCOMPARE(kvtest::presenter().last().instruction, instruction);
        // The splash window is gone once the main window exists.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TZLSplashFRM *>(w));
        if (main)
            QCOMPARE(main->objectName(), QStringLiteral("frmMain"));
        // The window goes before the body is ended. In the update row the pointer is already null
        // and reset() does nothing.
        main.reset();
        ZLEndMainBody();
    }

    // A restore cut short between its two renames (the school aside, its note on
    // disk) is finished by the start-up body once the data folder is known, before
    // the chooser could take the school for missing.
    void mainBodyFinishesAnInterruptedSwap()
    {
        kvtest::ProgramGlobals globals;
        const QString dataDir = globals.folder().file(QStringLiteral("Daten")) + QLatin1Char('/');
        const QString target = dataDir + QStringLiteral("Schule");
        const QString staging = dataDir + QStringLiteral(".restore-abc");
        // The school in place holds "alt" and the one to be restored holds "neu", so the content
        // read at the end tells which one won. Both are three bytes long, which is what the write
        // is checked against.
        for (const auto &[file, content] : {std::pair{target + QStringLiteral("/Schuldaten.db"), "alt"},
                                            std::pair{staging + QStringLiteral("/Schule/Schuldaten.db"), "neu"}}) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == 3);
        }
        struct Crash {};
        // The first rename, which moves the school aside, goes to another name and is carried out.
        // The second has the target as its destination and throws, so the swap stops with no
        // school in place.
        ZLSwapRenameHook() = [&target](const QString &from, const QString &to) {
            if (to == target)
                throw Crash{};
            return QDir().rename(from, to);
        };
        const TZLSwap swap{target, staging + QStringLiteral("/Schule"), ZLSwapAsideName(target, QStringLiteral("abc")),
                           false, staging, {}, QStringLiteral("Wiederherstellung der Datenbank Schule")};
        QVERIFY_THROWS_EXCEPTION(Crash, ZLSwapIn(swap));
        // The start-up body needs real renames to finish the swap. The hook also refers to the
        // local variable target and must not outlive this test.
        ZLSwapRenameHook() = nullptr;
        QVERIFY(!QFileInfo::exists(target));
        // The data folder is the user's setting, read by the start-up body.
        gProg->DataDirCode = QStringLiteral("A");
        gProg->FDataDirA = dataDir;
        gProg->AutoUpdateCheck = false;
        QVERIFY(SaveProgSettings());
        // The settings are on disk now. Clearing them in memory makes the body depend on reading
        // the file to find the data folder.
        gProg->DataDirCode.clear();
        gProg->FDataDirA.clear();
        gProg->FDataDir.clear();

        auto main = ZLStartMainBody({QStringLiteral("klarventa")}, false);
        QVERIFY(main);
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Unterbrochener Vorgang")});
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("Jetzt abgeschlossen")));
        QFile restored(target + QStringLiteral("/Schuldaten.db"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("neu"));
        // Hidden entries are listed because the staging folder's name begins with a dot. Only the
        // school may remain: no staging folder, no school set aside and no note.
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Schule")});
        main.reset();
        ZLEndMainBody();
    }

    void mainBodyCreatesInOrder()
    {
        kvtest::ProgramGlobals globals;
        ZLMainBodySteps().createDataModule = &recordDataModule;
        ZLMainBodySteps().createWPLanguage = &recordLanguage;
        auto main = ZLStartMainBody({QStringLiteral("klarventa")}, false);
        // The default steps are put back before the first check, since a failed check returns
        // early and would leave the recorders in place for later tests.
        ZLMainBodySteps() = TZLMainBodySteps();
        QCOMPARE(order, (QStringList{"dmData", "WPLanguage"}));
        QVERIFY(main);
    }

    void windowPlacement()
    {
        kvtest::ProgramGlobals globals;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        {
            TfrmMain first;
            first.setGeometry(40, 50, 800, 660);
            first.close();  // saves the placement
        }
        // Reads the file directly, so a placement that was never stored is told apart from one
        // that was stored but not restored.
        QSettings stored(globals.userSettingsFile(), QSettings::IniFormat);
        QVERIFY(!stored.value(QStringLiteral("Ansicht/frmMain")).toByteArray().isEmpty());
        TfrmMain second;  // restores it
        QCOMPARE(second.geometry().size(), QSize(800, 660));

        // Nothing was saved under this name, so only the correction of the current position acts.
        // The window starts 10 pixels left of the screen and 5 below its lower edge, and is moved
        // to 0, 0. Its width of 300 is enough not to be maximized.
        QWidget offScreen;
        offScreen.setObjectName(QStringLiteral("frmFehlt"));
        offScreen.setGeometry(-10, screen.height() + 5, 300, 200);
        RestoreWindowPlacement(&offScreen, TZLProg::WindowPlacementKey());
        QCOMPARE(offScreen.geometry().topLeft(), QPoint(0, 0));
        QVERIFY(!(offScreen.windowState() & Qt::WindowMaximized));

        // This one lies on the screen but is only 40 wide, and is maximized instead of moved.
        QWidget narrow;
        narrow.setObjectName(QStringLiteral("frmSchmal"));
        narrow.setGeometry(10, 10, 40, 300);
        RestoreWindowPlacement(&narrow, TZLProg::WindowPlacementKey());
        QVERIFY(narrow.windowState() & Qt::WindowMaximized);
    }

    void portableCopyKeepsNoPlacement()
    {
        kvtest::ProgramGlobals globals(QByteArray(), "[SETUP]\nPV=1\n");
        QVERIFY(gProg->PPortableVersion);
        // An empty name drops the settings file set for the test, so that ProgIniFile() below
        // gives the program's own path.
        gProg->SetUserSettingsFile(QString());  // the program ini beside the program
        {
            TfrmMain window;
            window.setGeometry(40, 50, 600, 400);
            window.close();
        }
        // Closing the window would have created this file if the placement had been saved.
        QVERIFY(!QFileInfo::exists(gProg->ProgIniFile()));
        // The same size and position that windowPlacement() sees maximized. Here it must stay as
        // it is, which shows that the correction is skipped along with the restoring.
        QWidget narrow;
        narrow.setObjectName(QStringLiteral("frmSchmal"));
        narrow.setGeometry(10, 10, 40, 300);
        RestoreWindowPlacement(&narrow, TZLProg::WindowPlacementKey());
        QVERIFY(!(narrow.windowState() & Qt::WindowMaximized));  // nothing done at all
    }
};

KV_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
