/*
 * Checks the file routines of the program against real temporary folders: clearing up broken-off
 * backups, building file names and paths, creating, searching and deleting folders, write access,
 * built-in resources, starting programs, desktop shortcuts and sounds. Most tests make their own
 * folder, call a routine and then compare both its result and what is left on disk, often
 * including files that must not be touched. Nothing is really launched or displayed: programs and
 * documents go through replaced Shell() hooks, and messages and sounds are recorded by the shared
 * presenter. Since the hooks, the environment variables and the SoundOn switch apply to the whole
 * process, changes to them have to be undone before the next test.
 */
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "support/AnderesKonto.h"
#include "support/CrashedLock.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

class TestZLFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        kvtest::presenter().clear();
        // sounds() leaves the switch off, so it is turned on again before each test.
        SoundOn = true;
    }
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    // Opening a school clears what a backup cut short left in the backup folder the
    // user chose: only files the program's own lock marks as its work, never the
    // user's files that merely look alike, nor one beside a lock another account wrote.
    void backupCleanupKeepsTheUsersFiles()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        // The file is closed when the lambda returns, so the content is on disk before the cleanup
        // looks at it.
        auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        const QString laufend = os::scratchMark(); // this run's own: still being written
        // Names that resemble the program's own work in one respect each but lack the proof:
        // endings such as .part or .lock without a lock the program wrote, and .kvtmp- names with
        // no mark, with the mark of this running process, or with one that belongs to no crashed
        // run of the program. A cleanup that went by the name alone would delete them.
        QStringList users{QStringLiteral("Fotos Klassenfahrt.zip.backup"), QStringLiteral("Zeugnisse.zip.orig01"),
                          QStringLiteral("Notizen.bkp.part"),              QStringLiteral("Archiv.zip.lock"),
                          QStringLiteral("Klasse 4a.restore.lock"),        QStringLiteral("Tabelle.neu.lock"),
                          QStringLiteral("Zeugnisse.zip"),                 QStringLiteral("KV7_Archiv.zip.Ab12Cd"),
                          QStringLiteral(".kvtmp-Ab12Cd"),                 QStringLiteral(".kvtmp-") + laufend + QStringLiteral("-Ab12Cd"),
                          QStringLiteral(".kvtmp-0000beef-1-Ab12Cd")};
        for (const QString &name : users)
            write(name, "Eigene Datei");
        // Another program's lock, named as the program names its own, whose process has ended: not the program's.
        QVERIFY(kvtest::writeCrashedLock(dir.filePath(QStringLiteral("Fremd.zip")), QStringLiteral("Anderes Programm")));
        // The lock file is named after the file it protects plus ".lock", so this is the name the
        // crashed lock above has on disk.
        users << QStringLiteral("Fremd.zip.lock");
        // Another account's lock, written as the program writes its own, beside a file of the user's.
        if (kvtest::anderesKontoMoeglich()) {
            // Name, lock and ended process all match a genuine leftover here; the owner of the
            // lock is the only difference. The case needs the means to hand a file to another
            // account and is skipped where that is not possible.
            write(QStringLiteral("Tagebuch.bkp.part"), "Eigene Datei");
            QVERIFY(kvtest::writeCrashedLock(dir.filePath(QStringLiteral("Tagebuch.bkp.part"))));
            QVERIFY(kvtest::demAnderenKonto(dir.filePath(QStringLiteral("Tagebuch.bkp.part.lock"))));
            users << QStringLiteral("Tagebuch.bkp.part") << QStringLiteral("Tagebuch.bkp.part.lock");
        }
        // What a crashed backup left: its partial files, each under its lock or with its run's mark.
        write(QStringLiteral("KV7_Sicherung.bkp.part"), "SQLite");
        // SQLite keeps its rollback journal beside the database under the same name plus
        // "-journal". It has no lock of its own and must go together with the partial file.
        write(QStringLiteral("KV7_Sicherung.bkp.part-journal"), "j");
        QVERIFY(kvtest::writeCrashedLock(dir.filePath(QStringLiteral("KV7_Sicherung.bkp.part"))));
        write(QStringLiteral(".kvtmp-") + kvtest::crashedScratchMark() + QStringLiteral("-Ab12Cd"), "PK");

        // Counts leftovers, not files. Four files disappear, but the partial backup with its
        // journal and its lock is one, and the marked scratch file is the other.
        QCOMPARE(ZLRemoveUnfinishedBackups(folder.path()), 2);
        // Names that begin with a dot are hidden on Unix, so without QDir::Hidden the .kvtmp-
        // files would be missing from the comparison.
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        QStringList expected = users;
        // Both lists are sorted the same way, because the folder listing may use another order
        // than a plain string sort.
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        for (const QString &name : users) {
            // These locks hold lock data and not the text "Eigene Datei", so only their existence
            // is checked. "Tagebuch.bkp.part" itself does not end in .lock and is still compared.
            if (name.endsWith(QLatin1String(".lock")) &&
                (name.startsWith(QLatin1String("Fremd")) || name.startsWith(QLatin1String("Tagebuch"))))
                continue;
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("Eigene Datei"));
        }
    }

    void makeValidFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("transliterate");
        QTest::addColumn<QString>("name");
        // The slash becomes a hyphen so the two parts stay apart, while the colon and the question
        // mark are dropped.
        QTest::newRow("class") << "Klasse 4a/b: Zeugnis?" << false << "Klasse 4a-b Zeugnis";
        QTest::newRow("umlauts") << "Schüler Größe" << true << "Schueler Groesse";
        QTest::newRow("umlauts kept") << "Schüler Größe" << false << "Schüler Größe";
        QTest::newRow("capital umlauts") << "ÄÖÜ" << true << "AeOeUe";
        QTest::newRow("double underscore") << "a__b" << false << "a_b";
        // Pairs are replaced in a single pass: the first two of three underscores become one and
        // the third stays, which leaves "a__b". The result is not reduced again.
        QTest::newRow("triple underscore") << "a___b" << false << "a__b";
        QTest::newRow("angle brackets") << "<x>" << false << "[x]";
        QTest::newRow("removed") << " a|b*c:d+e " << false << "abcde";
        QTest::newRow("backslash") << "a\\b" << false << "a-b";
        QTest::newRow("quotes") << "\"a\"" << false << "a";
        // U+202E reverses the display of what follows, so this name would look as if it ended in
        // "exe.pdf" while really being an .exe. The mark is removed and the true ending becomes
        // visible.
        QTest::newRow("right-to-left override") << QString("Zeugnis") + QChar(0x202E) + "fdp.exe" << false
                                                << "Zeugnisfdp.exe";
        QTest::newRow("invisible marks") << QString("A") + QChar(0x200B) + QChar(0x2066) + "B" + QChar(0xFEFF) << false
                                         << "AB";
        // Windows drops dots at the end of a file name, so a name that kept them would not match
        // the file found on disk.
        QTest::newRow("trailing dots") << "Brief an Fam. M..." << false << "Brief an Fam. M";
        // "." and ".." consist only of trailing dots and end up empty. Callers must therefore be
        // ready for an empty result, as with the blank text in the last row.
        QTest::newRow("dot") << "." << false << "";
        QTest::newRow("dot dot") << ".." << false << "";
        // The separators turn into hyphens and the leading dots stay, which leaves one plain name
        // that no longer leads through folders.
        QTest::newRow("traversal") << "../../etc/passwd" << false << "..-..-etc-passwd";
        QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0) << false << "abc";
        QTest::newRow("empty") << "  " << false << "";
    }
    void makeValidFileName()
    {
        QFETCH(QString, text);
        QFETCH(bool, transliterate);
        QFETCH(QString, name);
        QCOMPARE(MakeValidFileName(text, transliterate), name);
    }

    void longNamesAreCapped()
    {
        const QString name = MakeValidFileName(QString(300, QChar(0xFC)), false);  // ü: two bytes each
        // Common file systems limit a name to 255 bytes, not characters. The 300 letters would
        // take 600 bytes.
        QVERIFY(name.toUtf8().size() <= 255);
        // 127 letters take 254 bytes and a 128th would need 256, so the cut falls between whole
        // characters and never within one.
        QCOMPARE(name.size(), 127);
    }

    void safeFilePath()
    {
        kvtest::CaseFolder f;
        QCOMPARE(SafeFilePath(f.path(), QStringLiteral("a.pdf")), f.path() + QStringLiteral("/a.pdf"));
        // SafeFilePath() takes a single name and no path. An empty name, the dot names and names
        // with either kind of separator give an empty result, which the caller must check before
        // using it.
        for (const char *bad : {"", ".", "..", "../a.pdf", "x/a.pdf", "x\\a.pdf"})
            QVERIFY2(SafeFilePath(f.path(), QString::fromLatin1(bad)).isEmpty(), bad);
        QVERIFY(IsPathInsideFolder(f.path(), QStringLiteral("sub/x")));
        // The path is judged after ".." has been resolved: "sub/../../x" starts inside but ends
        // beside the folder.
        QVERIFY(!IsPathInsideFolder(f.path(), QStringLiteral("sub/../../x")));
        QVERIFY(!IsPathInsideFolder(f.path(), f.path()));
        // The neighbour's path begins with the same characters as the folder's. A plain comparison
        // of prefixes without the separator would take it for a sub-folder.
        QVERIFY(!IsPathInsideFolder(f.path(), f.path() + QStringLiteral("-nachbar/x")));
        // A link out of the folder does not count as inside.
        QVERIFY(QFile::link(QDir::tempPath(), f.file(QStringLiteral("link"))));
        QVERIFY(!IsPathInsideFolder(f.path(), QStringLiteral("link/x")));
    }

    void paths()
    {
        QCOMPARE(GetParentDir(QStringLiteral("/root/Daten/Schule")), QStringLiteral("/root/Daten/"));
        // A separator at the end does not count as a level of its own, so both spellings have the
        // same parent.
        QCOMPARE(GetParentDir(QStringLiteral("/root/Daten/Schule/")), QStringLiteral("/root/Daten/"));
        QCOMPARE(GetParentDir(QStringLiteral("/Daten")), QStringLiteral("/"));
        // A root has no parent and returns itself, so code that climbs upwards must stop when the
        // path no longer changes.
        QCOMPARE(GetParentDir(QStringLiteral("/")), QStringLiteral("/"));
        // Windows paths are handled on every system and keep their backslashes.
        QCOMPARE(GetParentDir(QStringLiteral("C:\\Daten\\Schule")), QStringLiteral("C:\\Daten\\"));
        QCOMPARE(GetParentDir(QStringLiteral("C:\\")), QStringLiteral("C:\\"));
        // An empty path stays empty. Adding a separator would turn it into "/", the root of the
        // file system.
        QCOMPARE(IncludePathDelimiter(QString()), QString());
        QCOMPARE(IncludePathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
        QCOMPARE(IncludePathDelimiter(QStringLiteral("C:\\a\\")), QStringLiteral("C:\\a\\"));
        QCOMPARE(JoinPath(QStringLiteral("A/"), QStringLiteral("/b.txt")), QStringLiteral("A/b.txt"));
        // Separators at the seam are removed from both sides and one "/" is put in, even where the
        // first part uses backslashes.
        QCOMPARE(JoinPath(QStringLiteral("C:\\A\\"), QStringLiteral("\\b.txt")), QStringLiteral("C:\\A/b.txt"));
        QCOMPARE(JoinPath(QStringLiteral("A/"), QString()), QStringLiteral("A"));
        QCOMPARE(JoinPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
        // The root is the exception to removing the separator at the end: without it the result
        // would be the relative path "b".
        QCOMPARE(JoinPath(QStringLiteral("/"), QStringLiteral("b")), QStringLiteral("/b"));
        QVERIFY(GetTempDir().endsWith(QLatin1Char('/')));
        QVERIFY(GetCommonDataDir().endsWith(QStringLiteral("/Zelbo Software")));
    }

    void folders()
    {
        kvtest::CaseFolder f;
        QVERIFY(!ForceDirectoriesSafe(QString()));
        QVERIFY(ForceDirectoriesSafe(f.file(QStringLiteral("a/b/c"))));
        QVERIFY(QFileInfo(f.file(QStringLiteral("a/b/c"))).isDir());
        QVERIFY(IsFolderEmpty(f.file(QStringLiteral("a/b/c"))));
        // Folder "a" holds no files, only the sub-folder "b", and that already makes it not empty.
        QVERIFY(!IsFolderEmpty(f.file(QStringLiteral("a"))));
        // A missing folder is not reported as empty, so false does not mean that there is
        // something in it.
        QVERIFY(!IsFolderEmpty(f.file(QStringLiteral("fehlt"))));
        f.write(QStringLiteral("a/b/x.txt"), "x");
        QVERIFY(DeleteFolderTree(f.file(QStringLiteral("a"))));
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("a"))));
        // The second call finds nothing to delete and returns false, so the result means "deleted"
        // and not merely "no longer there".
        QVERIFY(!DeleteFolderTree(f.file(QStringLiteral("a"))));
    }

    void checkWriteAccess()
    {
        kvtest::CaseFolder f;
        // A missing folder: false and no box, even when asked for one.
        QVERIFY(!CheckWriteAccess(f.file(QStringLiteral("fehlt")), true));
        QCOMPARE(kvtest::presenter().messageCount(), 0);
        // The user's own "test.tmp" is left alone.
        f.write(QStringLiteral("test.tmp"), "Eigene Datei");
        QVERIFY(CheckWriteAccess(f.path(), true));
        QFile own(f.file(QStringLiteral("test.tmp")));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), QByteArray("Eigene Datei"));
        // Only the user's file is left, hidden files included, so whatever the check writes as a
        // trial is removed again.
        QCOMPARE(QDir(f.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void findFilesRecursive()
    {
        kvtest::CaseFolder f;
        f.write(QStringLiteral("x.wdv"), "");
        f.write(QStringLiteral("a.wdv"), "");
        f.write(QStringLiteral("X2.WDV"), "");
        f.write(QStringLiteral("notiz.txt"), "");
        f.write(QStringLiteral("S/y.wdv"), "");
        f.write(QStringLiteral("B/T/z.wdv"), "");
        f.write(QStringLiteral(".git/g.wdv"), "");
        QStringList list;
        FindFilesRecursive(f.path(), QStringLiteral("*.wdv"), list, true);
        // The files of a folder come first, sorted without regard to case, followed by its
        // sub-folders in order. The hidden folder .git is not searched.
        QCOMPARE(list, (QStringList{"a.wdv", "x.wdv", "X2.WDV", "B/T/z.wdv", "S/y.wdv"}));  // X2.WDV: any case

        QStringList full{QStringLiteral("vorher")};  // the list is not cleared
        FindFilesRecursive(f.path(), QStringLiteral("*.wdv"), full, false, true);
        QCOMPARE(full.value(0), QStringLiteral("vorher"));
        // With the fourth argument false the extension is cut off in the starting folder, and with
        // the fifth true the full path is given. "a.wdv" becomes ".../a".
        QCOMPARE(full.value(1), f.path() + QStringLiteral("/a"));
        QCOMPARE(full.value(4), f.path() + QStringLiteral("/B/T/z.wdv"));  // sub-folders keep the extension

        QStringList sub;
        // A folder in the pattern limits the search to that branch, and a backslash is accepted as
        // separator. The results remain relative to the starting folder, so "B/" is part of them.
        FindFilesRecursive(f.path(), QStringLiteral("B\\*.wdv"), sub, true);
        QCOMPARE(sub, (QStringList{"B/T/z.wdv"}));

        QStringList all;
        FindFilesRecursive(f.path(), QStringLiteral("*.*"), all, true);
        // "*.*" finds the five .wdv files and notiz.txt; the file below .git is again left out.
        QCOMPARE(all.size(), 6);
    }

    void clearReadOnly()
    {
        kvtest::CaseFolder f;
        const QString a = f.write(QStringLiteral("a.txt"), "a");
        const QString b = f.write(QStringLiteral("S/b.txt"), "b");
        QFile::setPermissions(a, QFile::ReadOwner);
        QFile::setPermissions(b, QFile::ReadOwner);
        QVERIFY(ClearReadOnlyInFolder(f.path()));
        QVERIFY(QFile::permissions(a) & QFile::WriteOwner);
        QVERIFY(QFile::permissions(b) & QFile::WriteOwner);

        // One entry that cannot be changed: false, the others changed all the same.
        QFile::setPermissions(a, QFile::ReadOwner);
        // The link points to a file that does not exist, so there is nothing whose permissions
        // could be changed and this entry has to fail.
        QVERIFY(QFile::link(f.file(QStringLiteral("fehlt")), f.file(QStringLiteral("S/kaputt.lnk"))));
        QVERIFY(!ClearReadOnlyInFolder(f.path()));
        QVERIFY(QFile::permissions(a) & QFile::WriteOwner);
    }

    void resources()
    {
        // The name is given in small letters here and in capitals to SaveResourceToFile() below;
        // the lookup ignores case.
        QVERIFY(!FindDataResource(QStringLiteral("rft_infonotizen")).isEmpty());
        QVERIFY(FindDataResource(QStringLiteral("RFT_Unbekannt")).isEmpty());
        kvtest::CaseFolder f;
        const QString target = f.file(QStringLiteral("neu/notizen.html"));
        SaveResourceToFile(QStringLiteral("RFT_INFONOTIZEN"), target);
        QVERIFY(QFileInfo(target).size() > 0);
        // An unknown name throws instead of leaving an empty file that could be mistaken for the
        // resource.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 SaveResourceToFile(QStringLiteral("RFT_Unbekannt"), f.file(QStringLiteral("x"))));
    }

    void startProgramAndOpenDocument()
    {
        kvtest::CaseFolder f;
        QList<QPair<QString, QStringList>> started;
        QStringList opened;
        // The hooks set below refer to local variables of this test, so the saved set has to be
        // put back before it ends.
        ShellHooks saved = Shell();
        Shell().startDetached = [&](const QString &program, const QStringList &args) {
            started.append({program, args});
            return true;
        };
        Shell().openUrl = [&](const QString &url) {
            opened << url;
            // The file name decides how the replaced viewer answers: "gut.pdf" is accepted and
            // "schlecht.pdf" refused.
            return url.contains(QStringLiteral("gut"));
        };
        auto &p = kvtest::presenter();

        QVERIFY(!StartProgram(f.file(QStringLiteral("fehlt"))));
        QCOMPARE(p.last().content, QStringLiteral("Das ausgewählte Programm wurde nicht gefunden.<br><br>")
                                       + f.file(QStringLiteral("fehlt")));

        const QString script = f.write(QStringLiteral("tool.sh"), "#!/bin/sh\necho x\n");
        // Without the execute bit the script would not count as a program that can be started.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        // The arguments contain blanks, a semicolon and a dollar sign. Had they passed through a
        // shell, they would have been split, run or expanded.
        QVERIFY(StartProgram(script, {QStringLiteral("a b; rm -rf /"), QStringLiteral("$HOME")}));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().second, (QStringList{"a b; rm -rf /", "$HOME"}));  // arguments stay arguments

        // A document with the execute bit (as on sticks) is neither run nor handed on
        // by StartProgram; OpenDocument gives it to the viewer.
        const QString doc = f.write(QStringLiteral("gut.pdf"), "%PDF-1.4\n");
        QFile::setPermissions(doc, QFile::permissions(doc) | QFile::ExeOwner);
        QVERIFY(!StartProgram(doc));
        QCOMPARE(p.last().content, QStringLiteral("Kann Programm : ") + doc + QStringLiteral(" nicht starten !!! "));
        // The refused document must not reach the viewer by a detour either: StartProgram() does
        // not fall back on OpenDocument().
        QCOMPARE(opened, QStringList());
        QVERIFY(OpenDocument(doc));
        QCOMPARE(started.size(), 1);
        // The viewer reads a copy under the same name in the program's private folder.
        QCOMPARE(opened.size(), 1);
        const QString copy = QUrl(opened.first()).toLocalFile();
        // The viewer must not be given the original, so whatever it does to the file happens to
        // the copy.
        QVERIFY(copy != doc);
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("gut.pdf"));
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("%PDF-1.4\n"));
        // A file already in that folder is handed on as it is (a document opened
        // for editing is read back from there).
        opened.clear();
        QVERIFY(OpenDocument(copy));
        QCOMPARE(opened, QStringList{QUrl::fromLocalFile(copy).toString()});

        const QString bad = f.write(QStringLiteral("schlecht.pdf"), "%PDF-1.4\n");
        QVERIFY(!OpenDocument(bad));
        // The message names the file the user chose and not the copy in the private folder.
        QCOMPARE(p.last().content, QStringLiteral("Die Datei kann nicht angezeigt werden:<br><br>") + bad);
        Shell() = saved;
    }

    void shortcut()
    {
        kvtest::CaseFolder f;
        // The desktop is not redirected by the test mode: give the user a home of the test's own.
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", f.file(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", f.file(QStringLiteral("home/.config")).toLocal8Bit());
        // A failed QVERIFY leaves the function at once. The guard restores the variables in that
        // case too, so later tests do not work with the temporary home.
        auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            // A variable that was not set is read as empty. It is removed again instead of being
            // set to an empty value.
            if (config.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        });
        const QString desktop = GetDesktopDir();
        // Makes sure the redirection works before anything is created; otherwise the shortcut
        // would land on the real desktop.
        QVERIFY(desktop.startsWith(f.path()));
        QVERIFY(CreateShortcut(QStringLiteral("/opt/kv/klarventa \"neu\""), f.path(), QStringLiteral("ZLS Klarventa 7"),
                               QStringLiteral("Zelbo Software"), 0, true));
        QFile entry(desktop + QStringLiteral("/ZLS Klarventa 7.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // Two layers of escaping are at work. In the file itself each inner quote appears as two
        // backslashes and a quote, and the C++ literal below doubles every backslash once more.
        const QString text = QString::fromUtf8(entry.readAll());
        // Inside the quotes '"' is escaped, and as a string value the escape's backslash is doubled.
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/kv/klarventa \\\\\"neu\\\\\"\"\n")));
        QVERIFY(text.contains(QStringLiteral("Name=ZLS Klarventa 7")));
        QVERIFY(text.contains(QStringLiteral("Path=") + f.path()));
        QCOMPARE(kvtest::presenter().messageCount(), 0);  // silent
        // A second one replaces the first.
        QVERIFY(CreateShortcut(QStringLiteral("/opt/kv/klarventa"), QString(), QStringLiteral("ZLS Klarventa 7"), QString(), 0,
                               true));
        QCOMPARE(QDir(desktop).entryList(QDir::Files).size(), 1);
        // "%" would start a field code, a backslash an escape: both come back as they were.
        QVERIFY(CreateShortcut(QStringLiteral("/opt/100% Schule\\kv"), QString(), QStringLiteral("Zweite"), QString(), 0, true));
        // In this path "%" is written as "%%". The single backslash becomes two through the
        // quoting and four as a string value, which takes eight in the C++ literal.
        QFile second(desktop + QStringLiteral("/Zweite.desktop"));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(second.readAll()).contains(QStringLiteral("Exec=\"/opt/100%% Schule\\\\\\\\kv\"\n")));
    }

    void sounds()
    {
        auto &p = kvtest::presenter();
        QVERIFY(PlaySoundResource(QStringLiteral("SIGNAL")));
        // The resource was asked for as "SIGNAL" but is recorded as "signal", so the name is
        // brought to small letters before it is played.
        QCOMPARE(p.shown(kvtest::Shown::Signal).last().caption, QStringLiteral("signal"));
        QVERIFY(!FindSoundResource(QStringLiteral("fehler")).isEmpty());
        QVERIFY(!PlaySoundResource(QStringLiteral("unbekannt")));
        SoundOn = false;
        QVERIFY(!PlaySoundResource(QStringLiteral("signal")));
        // Still one recorded sound: neither the unknown name nor the call with SoundOn off got as
        // far as playing.
        QCOMPARE(p.shown(kvtest::Shown::Signal).size(), 1);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its .moc file has to be included after the
// class and not compiled separately.
KV_TEST_MAIN(TestZLFiles)
#include "tst_zlfiles.moc"
