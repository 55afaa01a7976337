// The long operations killed at chosen points in a child process (as a crash or a
// power cut would end them), then the program's own start-up and opening in a
// fresh process: the school opens and holds its old or its new state, nothing is
// left behind, and no message claims what did not happen.
//
// The same executable is the child: KV_CHILD names what it does.

#include "app/ZLFormularArchiv.h"
#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatei.h"
#include "grades/ZLVersetzung.h"
#include "platform/db/Connection.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"
#include "CraftedZip.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlRecord>
#include <cstdio>

using kvtest::SchoolDatabase;

namespace {

// Parent and child are the same executable, so both sides use this one password: for the files the
// parent writes and the child reads, and for the password change.
const QString Kennwort = QStringLiteral("sesam");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// --------------------------------------------------------------- the child

void say(const QString &line)
{
    // Each line is one record, which run() splits at its tabs. Output to a pipe is buffered, so it
    // is flushed at once and a line is not lost if the process ends abruptly.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// For the untouched school this prints "PUPILS", a tab and "Berg 4a,Kahn 4a,Lenz 3b,Karten 0". The
// parent compares the list in order, so the sorting by name matters.
void reportSchool()
{
    QStringList pupils;
    if (gProg->DBOpen) {
        db::Rows q = dmData->DB().query(QStringLiteral("SELECT Name, Klasse FROM Schueler ORDER BY Name"));
        while (q.next())
            pupils << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        // The card count is added as the last entry, so that one comparison covers both tables. It
        // also tells an open but empty school ("Karten 0") from one that did not open, whose list
        // is empty.
        pupils << QStringLiteral("Karten %1").arg(
            dmData->DB().scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt());
    }
    say(QStringLiteral("OPEN\t") + (gProg->DBOpen ? QStringLiteral("1") : QStringLiteral("0")));
    say(QStringLiteral("PUPILS\t") + pupils.join(QLatin1Char(',')));
}

// DBConnection and the data folder must be set before this is called, because the kind of
// connection decides whether a database name is given. Success is read from the flag in gProg
// after the call to DBOpen().
bool openSchool()
{
    gProg->FAFileName = env("KV_CHILD_SCHOOL");
    gProg->FDataBase = DBConnection.Kind == QLatin1String("R") ? QString() : gProg->FAFileName;
    dmData->DBOpen();
    return gProg->DBOpen;
}

// The names are the ones the test rows pass as "what". Backup, promotion, both readers and the
// stick open the school first; the restores, the ZIP backup and the password change work on its
// folder without opening it here. Coming back from this function means that no kill point ended
// the process.
void runOperation(const QString &what)
{
    const QString arg = env("KV_CHILD_ARG");
    const QString folder = gProg->DataDir() + env("KV_CHILD_SCHOOL");
    if (what == QLatin1String("backup")) {
        if (openSchool())
            dmData->DataBaseBackup();
    } else if (what == QLatin1String("restore")) {
        // The answer has to be queued before the call, since the question comes up while the
        // restore is running.
        kvtest::presenter().answerButton(1); // replace the school
        dmData->DataBaseRestore(arg);
    } else if (what == QLatin1String("ziprestore")) {
        ZLRestoreBackupZip(arg, gProg->DataDir(), env("KV_CHILD_SCHOOL"));
    } else if (what == QLatin1String("zipbackup")) {
        ZLWriteBackupZip(gProg->DataDir(), env("KV_CHILD_SCHOOL"), arg, QStringLiteral("Klarventa 7"));
    } else if (what == QLatin1String("password")) {
        dmData->DBSetPassword(Kennwort, folder);
    } else if (what == QLatin1String("zeugnisdatei")) {
        const auto rows = ZeugnisdateiLesen(arg, []() -> std::optional<QString> { return Kennwort; });
        if (rows && openSchool()) {
            // The importer takes the indexes of the rows to read in, so the set 0 to size - 1
            // selects the whole file.
            QSet<int> all;
            for (int i = 0; i < rows->size(); ++i)
                all.insert(i);
            TZeugnisdateiImport(dmData->DB()).Einlesen(*rows, all);
        }
    } else if (what == QLatin1String("austausch")) {
        if (openSchool()) {
            auto file = AustauschDateiOeffnen(arg, Kennwort);
            TDatenaustauschImport import(dmData->DB(), *file);
            import.Optionen.Schuelerdaten = true;
            import.Einlesen(arg);
        }
    } else if (what == QLatin1String("formulare")) {
        ZLInstallFormularArchiv(arg, env("KV_CHILD_TEMPLATES"), true, QString());
    } else if (what == QLatin1String("privatdatei")) {
        os::writePrivateFile(arg, QByteArray("Klassenliste 4a"));
    } else if (what == QLatin1String("austauschdatei")) {
        TAustauschDateiNeu neu(arg, Kennwort);
        neu.DB().exec(QStringLiteral("CREATE TABLE t (x)"));
        neu.Fertigstellen();
    } else if (what == QLatin1String("usbstick")) {
        if (openSchool()) {
            TUSBStickExport stick(dmData->DB());
            stick.ProgrammDatei = env("KV_CHILD_PROGRAM");
            stick.CreateUSBStickProgram(arg, QString());
        }
    } else if (what == QLatin1String("versetzung")) {
        if (openSchool()) {
            // Only rows with a new class are marked for promotion. The count passed to the next
            // call is taken from these same rows, so the marks must be set before it.
            QList<TVersetzungZeile> rows = VersetzungKlassen(dmData->DB(), QStringLiteral("GS"));
            for (TVersetzungZeile &row : rows)
                row.VS = !row.KlasseNeu.isEmpty();
            VersetzungAusfuehren(dmData->DB(), rows, QDate(2024, 7, 31), VersetzungZaehlen(dmData->DB(), rows, false));
        }
    }
}

// The exit code tells the parent what happened: 0 after "open", 3 when an operation ran to its
// end. The tests expect 9 from a run that was stopped at its kill point.
int runChild()
{
    TZLStartOptions options;
    options.programFile = env("KV_CHILD_PROGRAM");
    options.userSettingsFile = env("KV_CHILD_SETTINGS");
    int result = 0;
    {
        // The program's own start-up: the globals in their order (the temporary
        // folder's leftovers go there), then the data module.
        TZLGlobals globals(options);
        // The data folder and password go into the globals before the data module is created and
        // before anything opens a school.
        gProg->FDataDir = env("KV_CHILD_DATADIR");
        gProg->Password = env("KV_CHILD_PASSWORD");
        ZLMainBodySteps().createDataModule();
        DBConnection.Clear();
        const QStringList server = env("KV_CHILD_SERVER").split(QLatin1Char('|'));
        // The six parts have the order in which run() joins them, and none of them may contain the
        // separator. For a local school the variable is missing, splitting the empty text gives a
        // single part, and the cleared connection stays as it is.
        if (server.size() == 6) {
            DBConnection.Kind = QStringLiteral("R");
            DBConnection.Server = server[0];
            DBConnection.Port = server[1].toInt();
            DBConnection.DataBase = server[2];
            DBConnection.User = server[3];
            DBConnection.Password = server[4];
            DBConnection.SslMode = server[5];
        }
        const QString what = env("KV_CHILD");
        if (what == QLatin1String("open")) {
            // As the main window does once the user settings are read.
            dmData->RecoverInterruptedSwaps();
            openSchool();
            // As the main window does once a school is open.
            ZLFormularInstallationBeimStart(env("KV_CHILD_TEMPLATES"));
            reportSchool();
        } else {
            runOperation(what);
            result = 3; // the kill point was not reached
        }
        // Messages are sent once the work is over, so a killed child reports none. Line breaks in
        // the content become blanks because the parent reads one record per line.
        for (const kvtest::Shown &s : kvtest::presenter().shown(kvtest::Shown::Message))
            say(QStringLiteral("MSG\t") + s.instruction + QLatin1Char('\t') + QString(s.content).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // The school is closed and the data module freed while the globals still exist; they go at
        // the end of this block.
        dmData->DBClose();
        ZLMainBodySteps().freeDataModule();
    }
    return result;
}

// --------------------------------------------------------------- the parent

struct ChildResult {
    // Stays -1 when the child ran out of time or was ended by a signal.
    int exitCode = -1;
    int killedExit = -1; // the operation's child: 9 when it ended at the kill point
    bool open = false;
    // The entries of the PUPILS line, with the card count "Karten n" as the last one.
    QStringList pupils;
    QStringList messages;
    QString output;
};

// Everything a program leaves while it works, which must not outlive it.
QStringList leftovers(const QString &folder)
{
    // The pattern is matched against the bare file name, so "^" works at any depth of the folder
    // tree. "Schuldaten.db-wal" and ".swap-1" are found, "Schuldaten.db" is not. A new kind of
    // working file needs its pattern added here, or the tests will not notice when it stays
    // behind.
    static const QRegularExpression work(QStringLiteral(
        R"((^\.swap-|^\.replaced-|^\.restore-|\.restore$|\.neu$|\.lock$|\.part$|-journal$|-wal$|\.zip\.[A-Za-z0-9]{6}$|^\.kvtmp-|^kv7-|^ZLS_Klarventa))"));
    QStringList found;
    // Hidden entries must be listed too, since several of the patterns begin with a dot. Folders
    // are reported as well as files.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The school's own journal is the engine's: a crash mid-change may leave
        // one whose change never reached the file, which the engine reuses.
        if (work.match(it.fileName()).hasMatch() && it.fileName() != QLatin1String("Schuldaten.db-journal"))
            found << QDir(folder).relativeFilePath(path);
    }
    return found;
}

// Holds the school of one test row and starts the child processes that work on it. The parent
// prepares data through school.db(), and run() hands the school's place to the child through
// environment variables alone.
class Fixture {
public:
    explicit Fixture(bool server) : school(server ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local)
    {
        // The child gets this folder as TMPDIR, so it has to exist before the first run.
        QDir().mkpath(temp());
        // The level is taken from the first character of the class, so "4a" gives 4 and "3b" gives
        // 3. All three pupils get the school type "GS", which the promotion asks for.
        for (const auto &[name, vorname, klasse] :
             {std::tuple{"Berg", "Anna", "4a"}, std::tuple{"Kahn", "Ben", "4a"}, std::tuple{"Lenz", "Lea", "3b"}})
            school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Stufe, Schulform) "
                                            "VALUES (:n, :v, :k, :s, 'GS')"),
                             {{QStringLiteral("n"), QString::fromUtf8(name)},
                              {QStringLiteral("v"), QString::fromUtf8(vorname)},
                              {QStringLiteral("k"), QString::fromUtf8(klasse)},
                              {QStringLiteral("s"), QString::fromUtf8(klasse).left(1).toInt()}});
    }

    QString temp() const { return school.caseFolder().file(QStringLiteral("tmp")); }
    QString file() const { return school.folder() + QStringLiteral("/Schuldaten.db"); }

    // Starts this executable again with the given operation, waits for it and turns its output
    // into a result. An empty kill point lets the child run to its end.
    ChildResult run(const QString &what, const QString &killPoint, const QString &arg = QString(),
                    const QString &password = QString())
    {
        // The parent's own environment is the base, and templateInstall() relies on this: it sets
        // KV_CHILD_TEMPLATES in the parent and the child inherits it.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KV_CHILD"), what);
        e.insert(QStringLiteral("KV_CHILD_PROGRAM"), school.caseFolder().file(QStringLiteral("klarventa")));
        e.insert(QStringLiteral("KV_CHILD_SETTINGS"), school.caseFolder().file(QStringLiteral("benutzer.ini")));
        e.insert(QStringLiteral("KV_CHILD_DATADIR"), school.dataDir());
        // A school on the server is known to the child by its database name, a local one by its
        // school name.
        e.insert(QStringLiteral("KV_CHILD_SCHOOL"), school.where() == SchoolDatabase::Where::Server
                                                         ? DBConnection.DataBase
                                                         : school.name());
        e.insert(QStringLiteral("KV_CHILD_ARG"), arg);
        e.insert(QStringLiteral("KV_CHILD_PASSWORD"), password);
        e.insert(QStringLiteral("TMPDIR"), temp());
        // The run that follows a killed one is the same user's: it knows the marks
        // that run left on its folders.
        e.insert(QStringLiteral("KV_TEST_HOME"), QString::fromLocal8Bit(qgetenv("HOME")));
        if (school.where() == SchoolDatabase::Where::Server)
            e.insert(QStringLiteral("KV_CHILD_SERVER"),
                     QStringList{DBConnection.Server, QString::number(DBConnection.Port), DBConnection.DataBase,
                                 DBConnection.User, DBConnection.Password, DBConnection.SslMode}
                         .join(QLatin1Char('|')));
        // The variable is removed and not just left unset, so that a kill point in the parent's
        // environment cannot stop a run that is meant to finish.
        if (killPoint.isEmpty())
            e.remove(QStringLiteral("KV_KILLPOINT"));
        else
            e.insert(QStringLiteral("KV_KILLPOINT"), killPoint);
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(), {});
        ChildResult r;
        // After one minute the child is killed and waited for once more, so that it has ended
        // before the result is returned. That result keeps its defaults: exit code -1, not open,
        // no pupils.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // Only a normal exit keeps its code. A child that crashed gives -1, so a crash cannot pass
        // for the expected 9.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Error output is added so that a failing check can print everything. Lines that do not
        // start with one of the three keys are passed over below.
        r.output = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        for (const QString &line : r.output.split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char('\t'), 0, 0);
            // Takes everything after the first tab, including later tabs. A message thus keeps the
            // tab between its instruction and its content, which templateInstall() looks for.
            const QString value = line.section(QLatin1Char('\t'), 1);
            if (key == QLatin1String("OPEN"))
                r.open = value == QLatin1String("1");
            else if (key == QLatin1String("PUPILS"))
                r.pupils = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (key == QLatin1String("MSG"))
                r.messages << value;
        }
        return r;
    }

    SchoolDatabase school;
};

// Builds a list of the same shape as the one reportSchool() prints, so that the two can be
// compared directly.
QStringList state(const QStringList &pupils, int cards)
{
    return pupils + QStringList{QStringLiteral("Karten %1").arg(cards)};
}

// Must be in order of name, as the child's query returns them, and must match the pupils that
// Fixture inserts.
const QStringList Vorher{QStringLiteral("Berg 4a"), QStringLiteral("Kahn 4a"), QStringLiteral("Lenz 3b")};

}  // namespace

// The tests share one pattern: build a Fixture, bring it into a known state, kill a child in the
// middle of an operation, then look at what a fresh process or a further write makes of the
// remains. The lists "before" and "after" name the states a school may be found in.
class TestAbbruchpunkte : public QObject {
    Q_OBJECT
private:
    // Kills the child at the point, then starts the program afresh and opens the
    // school; returns what that opening found.
    ChildResult killThenOpen(Fixture &f, const QString &what, const QString &point, const QString &arg = QString())
    {
        // The parent gives up its connection first, so that the child does not meet a school that
        // is still in use.
        if (f.school.isOpen())
            f.school.close();
        const ChildResult killed = f.run(what, point, arg);
        // This only logs the child's output; the tests themselves compare killedExit with 9.
        if (killed.exitCode != 9)
            qWarning("%s", qPrintable(killed.output));
        // The second run has no kill point. It is given the new password each time, which the
        // password test needs when the file had already been rewritten.
        ChildResult opened = f.run(QStringLiteral("open"), QString(), QString(), Kennwort);
        // One result carries both runs: the exit code of the killed one and everything else from
        // the opening.
        opened.killedExit = killed.exitCode;
        return opened;
    }

    // Only a message that says the old state was kept, or one that says the
    // operation was finished, and each only when it is so.
    static void checkMessages(const ChildResult &r, bool newState)
    {
        // A failed QVERIFY2 leaves only this helper. The test is marked as failed, but its
        // function goes on after the call.
        for (const QString &m : r.messages) {
            // Each line reads as a condition: "Jetzt abgeschlossen" may appear only with the new
            // state, "Nicht zu Ende geführt" only with the old one. A database error is wrong in
            // both cases.
            QVERIFY2(!m.contains(QStringLiteral("Jetzt abgeschlossen")) || newState, qPrintable(m));
            QVERIFY2(!m.contains(QStringLiteral("Nicht zu Ende geführt")) || !newState, qPrintable(m));
            QVERIFY2(!m.contains(QStringLiteral("Datenbankfehler")), qPrintable(m));
        }
    }

private Q_SLOTS:
    // Engine backup and restore; the restore also onto a machine without the school.
    void backupAndRestore_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("schoolThere");
        QTest::newRow("backup sqlite") << "backup" << "backup.write" << false << true;
        QTest::newRow("backup postgres") << "backup" << "backup.write" << true << true;
        // Four points, each with the school in place and with its folder removed, give eight rows.
        for (const char *point : {"restore.copy:2", "restore.verified", "swap.noted", "swap.aside"}) {
            QTest::addRow("restore over the school, %s", point) << "restore" << point << false << true;
            QTest::addRow("restore, new machine, %s", point) << "restore" << point << false << false;
        }
        for (const char *point : {"ziprestore.extract:2", "swap.noted", "swap.aside"})
            QTest::addRow("ZIP restore, %s", point) << "ziprestore" << point << false << true;
        QTest::newRow("ZIP backup") << "zipbackup" << "zipbackup.write:2" << false << true;
    }
    // "before" is the school as it stands when the child starts, "after" is what the finished
    // operation would leave. For the two backups both are the same, since a backup does not change
    // the school.
    void backupAndRestore()
    {
        QFETCH(QString, what);
        QFETCH(QString, point);
        QFETCH(bool, server);
        QFETCH(bool, schoolThere);
        if (server)
            KV_REQUIRE_PG();
        Fixture f(server);
        QString arg;
        QStringList before = state(Vorher, 0);
        QStringList after = before;
        if (what == QLatin1String("restore") || what == QLatin1String("ziprestore")) {
            if (what == QLatin1String("restore")) {
                kvtest::presenter().clear();
                // This backup is made by the parent while the school is open, and its path becomes
                // the child's argument.
                arg = dmData->DataBaseBackup();
            } else {
                // The ZIP is written from the closed school folder, which is then reopened because
                // the insert below needs a connection.
                f.school.close();
                arg = f.school.caseFolder().file(QStringLiteral("sicherung.zip"));
                QVERIFY(ZLWriteBackupZip(f.school.dataDir(), f.school.name(), arg, QStringLiteral("Klarventa 7")).ok);
                QVERIFY(f.school.reopen());
            }
            // The school moves on after the backup: the restore takes it back.
            f.school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Klasse) VALUES ('Später', '1a')"));
            // The backup holds three pupils, and "Später" is added after it. A restore that did
            // not happen therefore shows four pupils, and one that was completed shows three.
            after = before;
            before = state(QStringList(Vorher) << QStringLiteral("Später 1a"), 0);
            f.school.close();
            if (!schoolThere) {
                QVERIFY(QDir(f.school.folder()).removeRecursively());
                before = QStringList{QStringLiteral("Karten 0")}; // an empty school
            }
        } else if (what == QLatin1String("zipbackup")) {
            arg = f.school.dataDir() + QStringLiteral("Backup/KV7_Test.zip");
            QDir().mkpath(QFileInfo(arg).absolutePath());
        }
        const ChildResult r = killThenOpen(f, what, point, arg);
        QCOMPARE(r.killedExit, 9);
        QVERIFY2(r.open, qPrintable(r.output));
        // When both states are equal, as for the backups, the list cannot show a new one. isNew is
        // then false, and a message claiming completion fails the test.
        const bool isNew = r.pupils == after && after != before;
        QVERIFY2(r.pupils == before || r.pupils == after, qPrintable(r.pupils.join(u',')));
        checkMessages(r, isNew);
        QVERIFY2(leftovers(f.school.dataDir()).isEmpty(), qPrintable(leftovers(f.school.dataDir()).join(u',')));
        QVERIFY2(leftovers(f.temp()).isEmpty(), qPrintable(leftovers(f.temp()).join(u',')));
        // A backup file that is there is complete: the restore's backup is untouched,
        // a backup cut short left none.
        if (what == QLatin1String("backup"))
            QCOMPARE(QDir(f.school.dataDir() + QStringLiteral("Backup")).entryList(QDir::Files), QStringList());
        if (what == QLatin1String("zipbackup"))
            QVERIFY(!QFileInfo::exists(arg));
        if (what == QLatin1String("restore") || what == QLatin1String("ziprestore")) {
            // Repeating the restore now brings the backup's state.
            f.school.close();
            // The repeat runs in this process, where no kill points are armed, and uses the same
            // backup. It thus also shows that the interrupted restore left the backup usable.
            if (what == QLatin1String("restore")) {
                kvtest::presenter().clear();
                kvtest::presenter().answerButton(1);
                QVERIFY(dmData->DataBaseRestore(arg));
            } else {
                QVERIFY(ZLRestoreBackupZip(arg, f.school.dataDir(), f.school.name()).ok);
            }
            const ChildResult again = f.run(QStringLiteral("open"), QString());
            QCOMPARE(again.pupils, after);
            // The completed restore must leave nothing that the next start would have to recover
            // or report.
            QCOMPARE(again.messages, QStringList());
        }
    }

    // A password change killed before or after the engine rewrote the file: the
    // file opens with exactly one of the two keys, with all its data.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("before") << "rekey.before";
        QTest::newRow("after") << "rekey.after";
    }
    void passwordChange()
    {
        QFETCH(QString, point);
        Fixture f(false);
        const ChildResult r = killThenOpen(f, QStringLiteral("password"), point);
        QCOMPARE(r.killedExit, 9);
        QVERIFY2(r.open, qPrintable(r.output));
        // The content is the same whichever key is in force, so one expected list serves both kill
        // points.
        QCOMPARE(r.pupils, state(Vorher, 0));
        checkMessages(r, false);
        // Tells whether a key fits the file: it must open and pass the engine's own check. An
        // error thrown by either step counts as a key that does not fit.
        auto opens = [&f](const QString &key) {
            try {
                return db::Connection::openFile(f.file(), db::KeyRequest{{key}, {}}, true)
                           ->scalar(QStringLiteral("PRAGMA quick_check"))
                           .toString() == QLatin1String("ok");
            } catch (const db::Error &) {
                return false;
            }
        };
        // Comparing two booleans with != demands that exactly one is true: the test fails if both
        // keys open the file and also if neither does. Which of the two it is remains open for
        // either kill point.
        QVERIFY(opens(gProg->DefaultPW) != opens(Kennwort + PasswordSuffix()));
        QVERIFY2(leftovers(f.school.dataDir()).isEmpty(), qPrintable(leftovers(f.school.dataDir()).join(u',')));
    }

    // Reading another machine's files, and the promotion: all or nothing on both engines.
    void readersAndPromotion_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("server");
        // Four operations on each of the two engines give eight rows.
        for (bool server : {false, true}) {
            const char *engine = server ? "postgres" : "sqlite";
            QTest::addRow("report-card file, decrypted, %s", engine) << "zeugnisdatei" << "zeugnisdatei.temp" << server;
            QTest::addRow("report-card file, commit, %s", engine) << "zeugnisdatei" << "zeugnisdatei.commit" << server;
            QTest::addRow("exchange file, %s", engine) << "austausch" << "austausch.commit" << server;
            QTest::addRow("promotion, %s", engine) << "versetzung" << "versetzung.commit" << server;
        }
    }
    void readersAndPromotion()
    {
        QFETCH(QString, what);
        QFETCH(QString, point);
        QFETCH(bool, server);
        if (server)
            KV_REQUIRE_PG();
        Fixture f(server);
        QString arg;
        QStringList before = state(Vorher, 0);
        QStringList after = before;
        if (what == QLatin1String("zeugnisdatei")) {
            const qint64 berg = f.school.db().scalar(QStringLiteral("SELECT ID FROM Schueler WHERE Name = 'Berg'")).toLongLong();
            f.school.db().exec(QStringLiteral("UPDATE Schueler SET Geburtsdatum = :g"), {{QStringLiteral("g"), QDate(2015, 3, 1)}});
            f.school.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                              "Stufe, Formulartyp, GUID, Zeugnisdaten) VALUES (:s, 'Berg', 'Anna', "
                                              "'2019/2020', 2, '4a', 4, 'KVZ', '{G-1}', :d)"),
                               {{QStringLiteral("s"), berg}, {QStringLiteral("d"), QByteArray("Zeugnis")}});
            // The selection has to match the card inserted above, in year and half-year, or there
            // would be nothing to write.
            TZeugnisdateiAuswahl a;
            a.Schuljahr = QStringLiteral("2019/2020");
            a.Halbjahr = 2;
            a.Klasse = QStringLiteral("<Alle>");
            arg = f.school.caseFolder().file(QStringLiteral("karten.kvx"));
            QString error;
            // The result is a count, so a file without a single card fails here as well.
            QVERIFY2(ZeugnisdateiSchreiben(f.school.db(), a, arg, Kennwort, {}, &error) > 0, qPrintable(error));
            // The card is removed once the file holds it, so the import has something to bring
            // back: "Karten 0" is the old state and "Karten 1" the new one.
            f.school.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
            after = state(Vorher, 1);
        } else if (what == QLatin1String("austausch")) {
            TDatenaustauschExport ex(f.school.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = true;
            arg = f.school.caseFolder().file(QStringLiteral("austausch.kv7dat"));
            QVERIFY2(ex.WriteExchangeFile(arg, Kennwort), qPrintable(ex.Protokoll.join(u'\n')));
            // Lenz is deleted after the export. The old state therefore has two pupils, while
            // "after" keeps the full list of three from its initial value.
            f.school.db().exec(QStringLiteral("DELETE FROM Schueler WHERE Name = 'Lenz'"));
            before = state(QStringList{QStringLiteral("Berg 4a"), QStringLiteral("Kahn 4a")}, 0);
        } else {
            // Every class moves up one level: 4a becomes 5a and 3b becomes 4b.
            after = state({QStringLiteral("Berg 5a"), QStringLiteral("Kahn 5a"), QStringLiteral("Lenz 4b")}, 0);
        }
        const ChildResult r = killThenOpen(f, what, point, arg);
        QCOMPARE(r.killedExit, 9);
        QVERIFY2(r.open, qPrintable(r.output));
        // Either complete list is accepted, whichever side of the commit the kill fell on. A
        // mixture such as "Berg 5a" beside "Kahn 4a" matches neither and fails.
        QVERIFY2(r.pupils == before || r.pupils == after, qPrintable(r.pupils.join(u',')));
        checkMessages(r, false);
        QCOMPARE(r.messages, QStringList());
        QVERIFY2(leftovers(f.school.dataDir()).isEmpty(), qPrintable(leftovers(f.school.dataDir()).join(u',')));
        // No decrypted copy of the file outlives the crash.
        QVERIFY2(leftovers(f.temp()).isEmpty(), qPrintable(leftovers(f.temp()).join(u',')));
    }

    // A writer killed before its copy takes its place leaves it hidden beside the
    // target; the next write into that folder takes it away (a file of the
    // private writer, an exchange file). A stick killed once its folder has its
    // name is complete under that name, and one killed before the mark in its
    // folder leaves that folder empty: nothing hidden stays that the next write
    // would refuse.
    void halbfertigeKopien_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("point");
        QTest::newRow("private file") << "privatdatei" << "privatefile.commit";
        QTest::newRow("exchange file") << "austauschdatei" << "austauschdatei.fertig";
        QTest::newRow("stick") << "usbstick" << "usbstick.benannt";
        QTest::newRow("stick before its mark") << "usbstick" << "usbstick.angelegt";
    }
    void halbfertigeKopien()
    {
        QFETCH(QString, what);
        QFETCH(QString, point);
        Fixture f(false);
        const QString ordner = f.school.caseFolder().file(QStringLiteral("Ausgabe"));
        QVERIFY(QDir().mkpath(ordner));
        const bool stick = what == QLatin1String("usbstick");
        // The stick export takes a folder as its target, the two file writers take the path of a
        // file in that folder.
        const QString ziel = stick ? ordner : QDir(ordner).filePath(QStringLiteral("Klasse 4a.dat"));
        if (stick) {
            // This is the path that run() passes as KV_CHILD_PROGRAM, so the stick export finds a
            // program to copy. The text has 8 bytes, and the file is closed at the end of the
            // block, before the child starts.
            QFile programm(f.school.caseFolder().file(QStringLiteral("klarventa")));
            QVERIFY(programm.open(QIODevice::WriteOnly) && programm.write("programm") == 8);
        }
        f.school.close();
        // run() is called directly here, without the opening that follows in killThenOpen(),
        // because the next write and not the next start is expected to clean up.
        const ChildResult killed = f.run(what, point, ziel);
        QVERIFY2(killed.exitCode == 9, qPrintable(killed.output));
        // Lists hidden entries too, so that comparing the whole list also proves that nothing
        // hidden is left.
        const auto alles = [&] {
            return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        };
        if (stick) {
            if (point == QLatin1String("usbstick.angelegt")) {
                // Its folder is left holding only the program's mark, and the next write
                // takes it for the program's own.
                QCOMPARE(alles(), QStringList{QStringLiteral(".ZLS Klarventa 7.unfertig")});
                QCOMPARE(QDir(QDir(ordner).filePath(alles().first()))
                             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                         QStringList{QStringLiteral(".kvmarke")});
                const ChildResult weiter = f.run(what, QString(), ziel);
                QVERIFY2(weiter.exitCode == 3, qPrintable(weiter.output)); // ran to its end
            }
            // Both stick rows arrive here: one straight after the kill, the other after its
            // second, complete run.
            QCOMPARE(alles(), QStringList{QStringLiteral("ZLS Klarventa 7")});
            QVERIFY(QFileInfo(QDir(ordner).filePath(QStringLiteral("ZLS Klarventa 7/klarventa"))).isFile());
            return;
        }
        QCOMPARE(alles().size(), 1); // the hidden copy
        QVERIFY(alles().first().startsWith(QLatin1Char('.')));
        // The next write into that folder, of another file.
        const QString andere = QDir(ordner).filePath(QStringLiteral("Klasse 4b.dat"));
        // The next write happens in this process and not in the one that was killed, so it can
        // recognise the hidden copy only by what is on the disk.
        if (what == QLatin1String("privatdatei")) {
            QVERIFY(os::writePrivateFile(andere, QByteArray("Klassenliste 4b")));
        } else {
            TAustauschDateiNeu neu(andere, Kennwort);
            neu.DB().exec(QStringLiteral("CREATE TABLE t (x)"));
            QVERIFY(neu.Fertigstellen());
        }
        // One entry proves two things: the hidden copy is gone, and "Klasse 4a.dat" never appeared
        // under its own name.
        QCOMPARE(alles(), QStringList{QStringLiteral("Klasse 4b.dat")});
    }

    // A template archive installed over older templates, killed while the new set
    // is prepared, once it is whole, and half moved in: after the next start every
    // template is old, or every one new, nothing the installation made is left
    // in the template folder, and the message says which.
    void templateInstall_data()
    {
        QTest::addColumn<QString>("point");
        // Says which set the next start must end with. Before the new set is whole the old
        // templates stay; from then on the installation is carried through, even when some files
        // had already been moved.
        QTest::addColumn<bool>("neu");
        QTest::newRow("preparing") << "formulare.vorbereiten:2" << false;
        QTest::newRow("prepared whole") << "formulare.vollstaendig" << true;
        QTest::newRow("half moved in") << "formulare.einsetzen:2" << true;
    }
    void templateInstall()
    {
        QFETCH(QString, point);
        QFETCH(bool, neu);
        Fixture f(false);
        const QString templates = f.school.caseFolder().file(QStringLiteral("Formulare"));
        const QStringList names{QStringLiteral("Zeugnisse/A.kvz"), QStringLiteral("Zeugnisse/B.kvz"),
                                QStringLiteral("Listen/C.fr3"), QStringLiteral("D.kvl")};
        // Each template exists twice, as "alt <name>" on disk and "neu <name>" in the archive, so
        // its content alone tells which set it belongs to.
        QList<kvtest::CraftedEntry> entries;
        for (const QString &name : names) {
            QVERIFY(QDir().mkpath(QFileInfo(QDir(templates).filePath(name)).absolutePath()));
            QFile old(QDir(templates).filePath(name));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("alt " + name.toUtf8());
            entries.append({name, "neu " + name.toUtf8()});
        }
        const QString zip = f.school.caseFolder().file(QStringLiteral("formulare.zip"));
        QFile archive(zip);
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(kvtest::craftedZip(entries));
        archive.close();
        qputenv("KV_CHILD_TEMPLATES", templates.toUtf8());
        // Unsets the variable even when a failed check returns early. Otherwise the "open" runs of
        // later tests would be pointed at this test's template folder.
        const auto unset = qScopeGuard([] { qunsetenv("KV_CHILD_TEMPLATES"); });

        const ChildResult r = killThenOpen(f, QStringLiteral("formulare"), point, zip);
        QCOMPARE(r.killedExit, 9);
        for (const QString &name : names) {
            QFile t(QDir(templates).filePath(name));
            QVERIFY(t.open(QIODevice::ReadOnly));
            // For "D.kvl" this expects "neu D.kvl" or "alt D.kvl". With all four files checked, a
            // mixed set cannot pass.
            QCOMPARE(t.readAll(), (neu ? "neu " : "alt ") + name.toUtf8());
        }
        QStringList made;
        QDirIterator it(templates, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // The comma expression moves the iterator on before its file name is read. Every entry
        // whose name begins with a dot, at any depth, counts as a remnant of the installation.
        while (it.hasNext())
            if (it.next(), it.fileName().startsWith(QLatin1Char('.')))
                made << it.filePath();
        QVERIFY2(made.isEmpty(), qPrintable(made.join(u',')));
        QVERIFY2(leftovers(f.temp()).isEmpty(), qPrintable(leftovers(f.temp()).join(u',')));
        // Exactly one message is allowed, so an interruption that goes unreported fails as much as
        // one reported twice.
        QCOMPARE(r.messages.size(), 1);
        QVERIFY2(r.messages.first().startsWith(QStringLiteral("Installation der Formulare unterbrochen\t")),
                 qPrintable(r.messages.first()));
        QVERIFY2(r.messages.first().contains(neu ? QStringLiteral("sind jetzt installiert")
                                                 : QStringLiteral("Es wurde kein Formular geändert")),
                 qPrintable(r.messages.first()));
        // The next start has nothing more to say.
        QCOMPARE(f.run(QStringLiteral("open"), QString()).messages, QStringList());
    }
};

// The program has its own main because it plays two parts, test and child, chosen by KV_CHILD.
// Both go through the same preparation of process and application.
int main(int argc, char *argv[])
{
    kvtest::prepareProcess();
    QApplication app(argc, argv);
    kvtest::prepareApplication();
    // This must be decided before the tests start: a child that ran them would itself start
    // further children. Kill points are armed only on this branch, so the parent can call the same
    // operations without being stopped.
    if (qEnvironmentVariableIsSet("KV_CHILD")) {
        os::armKillPoints();
        return runChild();
    }
    TestAbbruchpunkte tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_abbruchpunkte.moc"
