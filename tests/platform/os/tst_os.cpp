#include "platform/os/Clock.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MailClient.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/RunFolder.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"
#include "support/CrashedLock.h"
#include "support/FileModes.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <cstdio>
#include <thread>
#ifndef Q_OS_WIN
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

#ifndef Q_OS_WIN
using kvtest::modeOf;
#endif
using kvtest::Umask;
using kvtest::endedProcessId;

namespace {

// A folder with pupils' data: one a run of the program made (its mark inside), or
// the user's own that only carries such a name.
QString makeFolder(const QString &path, qint64 ageSeconds = 0, bool programs = true)
{
    if (programs)
        kvtest::makeMarkedFolder(path);
    else
        QDir().mkpath(path);
    QFile f(path + QStringLiteral("/KVX_Zeugnisse.db"));
    f.open(QIODevice::WriteOnly);
    f.write("Schülerdaten");
    f.close();
#ifndef Q_OS_WIN
    if (ageSeconds) {
        const time_t then = time(nullptr) - time_t(ageSeconds);
        struct utimbuf times {then, then};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
#else
    Q_UNUSED(ageSeconds);
#endif
    return path;
}

}  // namespace

class TestOs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A recipient from a pupil's record goes to the mail program only as a plain
    // address, inside one mailto URI the program builds with every part encoded:
    // no value can add a recipient, an attachment or an option.
    void mailHandOff_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("uriAddress"); // empty: refused, nothing handed over
        QTest::newRow("plain") << QStringLiteral("eltern@example.org") << QStringLiteral("eltern@example.org");
        QTest::newRow("umlaut, plus, apostrophe")
            << QStringLiteral("o'müller+eltern@schule-nord.example.de")
            << QStringLiteral("o%27m%C3%BCller%2Beltern@schule-nord.example.de");
        QTest::newRow("none: the user fills it in") << QString() << QString();
        // A field holds what families have: several addresses, a name with the address.
        QTest::newRow("two addresses") << QStringLiteral("mutter@x.de; vater@y.de")
                                       << QStringLiteral("mutter@x.de,vater@y.de");
        QTest::newRow("comma") << QStringLiteral("a@example.org, b@example.org")
                               << QStringLiteral("a@example.org,b@example.org");
        QTest::newRow("blanks and line break around")
            << QStringLiteral(" eltern@example.org\n") << QStringLiteral("eltern@example.org");
        QTest::newRow("with name") << QStringLiteral("Familie Meier <meier@x.de>") << QStringLiteral("meier@x.de");
        const char *hostile[] = {"mailto:eltern@example.org?bcc=fremd@example.net&attach=/etc/hostname",
                                 "eltern@example.org?bcc=fremd@example.net",
                                 "eltern@example.org&attach=/etc/hostname",
                                 "-x",
                                 "--attach=/etc/hostname",
                                 "a@example.org; bcc=fremd@example.net",
                                 "Max <max@example.org>?bcc=fremd@example.net",
                                 "Max <max@example.org",
                                 ";",
                                 "%",
                                 "_",
                                 "\\",
                                 "eltern@example",
                                 "<b>eltern@example.org</b>"};
        for (const char *h : hostile)
            QTest::newRow(h) << QString::fromUtf8(h) << QStringLiteral("-");
        QTest::newRow("300 characters") << QString(290, QLatin1Char('a')) + QStringLiteral("@example.org")
                                        << QStringLiteral("-");
    }
    void mailHandOff()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, uriAddress);
        QStringList handed;
        const os::MailLauncher saved = os::mailLauncher();
        os::mailLauncher() = [&handed](const QString &, const QStringList &args) {
            handed = args;
            return 0;
        };
        QTemporaryDir dir;
        const QString anlage = dir.filePath(QStringLiteral("-Brief.pdf"));
        const QString subject = QStringLiteral("Zeugnis & bcc=fremd@example.net");
        const QString body = QStringLiteral("Guten Tag,\r\n&attach=/etc/hostname\r\n100 % sicher?");
        const int code = os::sendMail({subject, body, recipient, anlage});
        os::mailLauncher() = saved;
        const bool refused = uriAddress == QLatin1String("-");
        if (refused) {
            QCOMPARE(code, os::kMailInvalidRecipient);
            QVERIFY(handed.isEmpty());
            return;
        }
        QCOMPARE(code, 0);
        // The attachment is the program's own file by its absolute path; the URI comes last.
        QCOMPARE(handed.size(), 4);
        QCOMPARE(handed.at(1), QStringLiteral("--attach"));
        QCOMPARE(handed.at(2), QFileInfo(anlage).absoluteFilePath());
        const QString uri = handed.last();
        QVERIFY2(uri.startsWith(QStringLiteral("mailto:") + uriAddress + QLatin1Char('?')), qPrintable(uri));
        QCOMPARE(os::mailAddresses(recipient).join(QLatin1Char(',')),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(uriAddress.toUtf8())));
        const QUrlQuery query(uri.mid(uri.indexOf(QLatin1Char('?')) + 1));
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        QCOMPARE(keys, (QStringList{QStringLiteral("subject"), QStringLiteral("body")}));
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
    }

    void clockCanBeFixedAndReleased()
    {
        const QDateTime moment(QDate(2024, 1, 31), QTime(8, 15));
        {
            kvtest::FixedClock clock(moment);
            QCOMPARE(os::Clock::now(), moment);
            QCOMPARE(os::Clock::today(), QDate(2024, 1, 31));
        }
        QVERIFY(qAbs(os::Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void runFolderIsPrivateUniqueAndRemoved()
    {
        QString path;
        {
            os::RunFolder a(QStringLiteral("Klarventa 7"));
            os::RunFolder b(QStringLiteral("Klarventa 7"));
            QVERIFY(a.isValid());
            QVERIFY(b.isValid());
            QVERIFY(a.path() != b.path());
            QVERIFY(QFileInfo(a.path()).absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath());
            QCOMPARE(QFile::permissions(a.path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
            path = a.path();
            QFile f(path + QStringLiteral("/x.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void privateFoldersAndFiles()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps the folder's ACLs");
#else
        Umask umask;
        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        // Every folder created is private; one that exists keeps its mode.
        const QString deep = root.filePath(QStringLiteral("Daten/Musterschule/Backup"));
        QVERIFY(os::makePrivateDir(deep));
        for (const char *folder : {"Daten", "Daten/Musterschule", "Daten/Musterschule/Backup"})
            QCOMPARE(modeOf(root.filePath(QString::fromLatin1(folder))), 0700);
        QCOMPARE(modeOf(root.path()), 0755);
        QVERIFY(os::makePrivateDir(deep));  // again: nothing to do
        QVERIFY(!os::makePrivateDir(QString()));

        // A file by name, a file while it is written, and a settings file.
        const QString plain = root.filePath(QStringLiteral("Daten/a.pdf"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(modeOf(plain), 0644);
        QVERIFY(os::makePrivateFile(plain));
        QCOMPARE(modeOf(plain), 0600);
        const QString saved = root.filePath(QStringLiteral("b.zip"));
        QSaveFile save(saved);
        QVERIFY(save.open(QIODevice::WriteOnly));
        QVERIFY(os::makePrivateFile(save));
        save.write("PK");
        QVERIFY(save.commit());
        QCOMPARE(modeOf(saved), 0600);
        QSettings settings(root.filePath(QStringLiteral("benutzer.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("DB/DBServer"), QStringLiteral("10.0.0.1"));
        QVERIFY(os::syncPrivate(settings));
        QCOMPARE(modeOf(settings.fileName()), 0600);
#endif
    }

    // A crash leaves a run's work folders (with pupils' data in the clear) in the
    // temporary folder; the next start removes those whose process has ended, and
    // leaves those of a program that still runs, and the user's folders that only
    // carry such a name (without the program's mark, or with the mark of another
    // folder carried in).
    void removesAbandonedRunFolders()
    {
        QTemporaryDir temp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString dead = QString::number(endedProcessId());
        const QString alive = QString::number(QCoreApplication::applicationPid());
        const QString base = temp.path() + QLatin1Char('/');
        const QString crashed = makeFolder(base + QStringLiteral("kv7-zeugnisdatei-") + dead + QStringLiteral("-Ab12Cd"));
        const QString crashedRun = makeFolder(base + QStringLiteral("ZLS_Klarventa_7-") + dead + QStringLiteral("-xY34zz"));
        const QString running = makeFolder(base + QStringLiteral("kv7-zeugnisdatei-") + alive + QStringLiteral("-Ef56Gh"));
        const QString olderFresh = makeFolder(base + QStringLiteral("kv7-import-Qw78Er"));
        const QString olderStale = makeFolder(base + QStringLiteral("kv7-import-Ty90Ui"), 2 * 3600);
        const QString foreign = makeFolder(base + QStringLiteral("anderes-") + dead + QStringLiteral("-Op12As"));
        const QString renamed =
            makeFolder(base + QStringLiteral("kv7-import-") + dead + QStringLiteral("-Zz12Yy"), 2 * 3600, false);
        const QString carried =
            makeFolder(base + QStringLiteral("kv7-import-") + dead + QStringLiteral("-Cc34Dd"), 2 * 3600, false);
        QVERIFY(QFile::copy(crashed + QStringLiteral("/.kvmarke"), carried + QStringLiteral("/.kvmarke")));
        os::RunFolder mine(QStringLiteral("kv7-zeugnisdatei"));

        QCOMPARE(os::RunFolder::removeAbandoned(
                     {QStringLiteral("ZLS Klarventa 7"), QStringLiteral("kv7-zeugnisdatei"), QStringLiteral("kv7-import")}),
                 3);
        for (const QString &gone : {crashed, crashedRun, olderStale})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString &kept : {running, olderFresh, foreign, renamed, carried, mine.path()})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QVERIFY(QFileInfo(mine.path()).fileName().startsWith(QStringLiteral("kv7-zeugnisdatei-") + alive + QLatin1Char('-')));
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    // The sweep of dead runs' work folders beside a target empties a folder only
    // when no one but the user may put anything into it: one with the program's
    // mark that the user's group may write stays with all it holds. An empty
    // folder is taken away without being emptied, whoever may write it.
    void sweepRemovesOnlyFoldersNoOneElseMayWrite_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("removed");
        QTest::newRow("leer, nur der Benutzer") << false << 0700 << true;
        QTest::newRow("leer, die Gruppe darf schreiben") << false << 0770 << true;
        QTest::newRow("mit Marke, nur der Benutzer") << true << 0700 << true;
        QTest::newRow("mit Marke, die Gruppe darf schreiben") << true << 0770 << false;
    }
    void sweepRemovesOnlyFoldersNoOneElseMayWrite()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix modes");
#else
        QFETCH(bool, marked);
        QFETCH(int, mode);
        QFETCH(bool, removed);
        QTemporaryDir beside;
        const QString dead =
            beside.filePath(QStringLiteral(".kvdir-") + kvtest::crashedScratchMark() + QStringLiteral("-Ab12Cd"));
        if (marked)
            makeFolder(dead);
        else
            QVERIFY(QDir().mkdir(dead));
        QVERIFY(::chmod(QFile::encodeName(dead).constData(), mode_t(mode)) == 0);
        QCOMPARE(os::removeAbandonedScratchDirs(beside.path()), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(dead), !removed);
        if (marked && !removed)
            QVERIFY(QFileInfo::exists(dead + QStringLiteral("/KVX_Zeugnisse.db")));
#endif
    }

    // A run killed while it made the user's secret for the marks left it empty: it
    // counts as none and is made anew, whole, so that a dead run's folder is still
    // proven the program's and swept.
    void anEmptySecretIsMadeAnew()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix modes");
#else
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto back = qScopeGuard([&] { qputenv("HOME", savedHome); });
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(folder.startsWith(home.path()));
        const QString secret = folder + QStringLiteral("/.klarventa-ordnermarke");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(os::createEmptyPrivateFile(secret));
        QTemporaryDir beside;
        const QString dead =
            beside.filePath(QStringLiteral(".kvdir-") + kvtest::crashedScratchMark() + QStringLiteral("-Ab12Cd"));
        makeFolder(dead);
        QCOMPARE(QFileInfo(secret).size(), 32);
        QCOMPARE(modeOf(secret), 0600);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".klarventa-ordnermarke")});
        QCOMPARE(os::removeAbandonedScratchDirs(beside.path()), 1);
        QVERIFY(!QFileInfo::exists(dead));
#endif
    }

    // Work marked by a lock counts as going on while its process runs.
    void workLockTellsAbandonedWork()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("Schuldaten.db.restore"));
        QVERIFY(os::isWorkAbandoned(path)); // no lock at all
        {
            os::WorkLock lock(path);
            QVERIFY(lock.isLocked());
            QVERIFY(QFileInfo::exists(os::workLockFile(path)));
            QVERIFY(!os::isWorkAbandoned(path));
            QVERIFY(!os::removeAbandoned(path));
        }
        QVERIFY(!QFileInfo::exists(os::workLockFile(path)));
        // The lock of a process that ended (as a crash leaves it).
        QVERIFY(kvtest::writeCrashedLock(path));
        QFile partial(path);
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        QFile journal(path + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.close();
        QVERIFY(os::isWorkAbandoned(path));
        {
            os::WorkLock takeOver(path);
            QVERIFY(takeOver.isLocked());
            QVERIFY(!os::removeAbandoned(path)); // this process works on it now
        }
        QVERIFY(kvtest::writeCrashedLock(path));
        QVERIFY(os::removeAbandoned(path, {QStringLiteral("-journal")}));
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Only what the program marked with its own lock is removed: a user's file that
    // looks like a leftover, with a look-alike lock or none, stays.
    void removesOnlyWorkMarkedByItsOwnLock_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("no lock") << QByteArray();
        QTest::newRow("user's text") << QByteArray("Einkaufsliste\nMilch\n");
    }

    void removesOnlyWorkMarkedByItsOwnLock()
    {
        QFETCH(QByteArray, lock);
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("Notizen.bkp.part"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("meine Notizen");
        file.close();
        if (!lock.isEmpty()) {
            QFile lockFile(os::workLockFile(path));
            QVERIFY(lockFile.open(QIODevice::WriteOnly));
            lockFile.write(lock);
        }
        QVERIFY(!os::isOwnAbandonedWork(path));
        QVERIFY(!os::removeAbandoned(path));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo::exists(os::workLockFile(path)), !lock.isEmpty());
    }

    // Another account swaps an abandoned-looking name in the shared temporary folder
    // between a folder of its own and a link to one of the user's folders: the
    // clean-up decides and removes through handles and never empties the user's folder.
    void abandonedFolderCleanupIsNotLedByASwappedName()
    {
#ifdef Q_OS_WIN
        QSKIP("Links in the shared temporary folder are a Unix matter");
#else
        QTemporaryDir temp;
        QTemporaryDir home;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString victim = home.filePath(QStringLiteral("Privat"));
        QVERIFY(QDir().mkpath(victim));
        for (int i = 0; i < 20; ++i) {
            QFile f(victim + QStringLiteral("/Zeugnis%1.pdf").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Noten");
        }
        const QString name = temp.filePath(QStringLiteral("kv7-import-") + QString::number(endedProcessId()) +
                                           QStringLiteral("-Ab12Cd"));
        const QByteArray other = QFile::encodeName(temp.filePath(QStringLiteral("anderer")));
        const QByteArray target = QFile::encodeName(name);
        QVERIFY(::symlink(QFile::encodeName(victim).constData(), other.constData()) == 0);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop) {
                // A real folder of the program's (with a file) under one name, the link
                // under the other: recreated when the clean-up took it, then both names
                // swapped at once.
                struct stat st {};
                for (const QByteArray &path : {target, other}) {
                    if (::lstat(path.constData(), &st) != 0 && ::mkdir(path.constData(), 0700) == 0 &&
                        os::markOwnFolder(QFile::decodeName(path))) {
                        if (FILE *f = std::fopen((path + "/x").constData(), "w"))
                            std::fclose(f);
                    }
                }
                ::renameat2(AT_FDCWD, target.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
            }
        });
        int removed = 0;
        for (int round = 0; round < 3000; ++round)
            removed += os::RunFolder::removeAbandoned({QStringLiteral("kv7-import")});
        stop = true;
        swapper.join();
        // On a busy machine the swapper may win every round (and a file it adds
        // after the listing leaves a folder that no longer proves itself): an
        // abandoned folder of the program's that nobody swaps is still removed.
        const QString still = temp.filePath(QStringLiteral("kv7-import-") + QString::number(endedProcessId()) +
                                            QStringLiteral("-Zz99Yy"));
        QVERIFY(kvtest::makeMarkedFolder(still));
        removed += os::RunFolder::removeAbandoned({QStringLiteral("kv7-import")});
        QVERIFY(!QFileInfo::exists(still));
        QCOMPARE(QDir(victim).entryList(QDir::Files).size(), 20);
        QVERIFY2(removed > 0, "the abandoned folder itself was never removed");
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
#endif
    }

    // The program's private folder is never a link or someone else's folder that
    // stands at its place already.
    void privateFolderRefusesWhatIsNotTheUsers()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and modes");
#else
        Umask umask;
        QTemporaryDir root;
        const QString own = root.filePath(QStringLiteral("eigen"));
        QVERIFY(QDir().mkdir(own));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(os::makePrivateDir(own));
        QCOMPARE(modeOf(own), 0700);
        const QString link = root.filePath(QStringLiteral("verweis"));
        QVERIFY(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(link).constData()) == 0);
        QVERIFY(!os::makePrivateDir(link));
        if (::getuid() == 0) {
            const QString foreign = root.filePath(QStringLiteral("fremd"));
            QVERIFY(QDir().mkdir(foreign));
            QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
            QVERIFY(!os::makePrivateDir(foreign));
        }
        // A folder the user chose keeps its mode.
        const QString chosen = root.filePath(QStringLiteral("Sicherungen"));
        QVERIFY(QDir().mkdir(chosen));
        QVERIFY(os::makeMissingDirsPrivate(chosen));
        QCOMPARE(modeOf(chosen), 0755);
#endif
    }

    // Only a crash test arms the kill points: a program started with the variable
    // set goes on.
    void killPointsAreNotArmedFromTheEnvironment()
    {
        qputenv("KV_KILLPOINT", "restore.copy");
        os::killPoint("restore.copy");
        qunsetenv("KV_KILLPOINT");
        QVERIFY(true);  // still running
    }

    void emptyPrefixNeverMeansTheSharedTempFolder()
    {
        os::RunFolder folder{QString()};
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()) != QDir(QDir::tempPath()));
    }
};

KV_TEST_MAIN(TestOs)
#include "tst_os.moc"
