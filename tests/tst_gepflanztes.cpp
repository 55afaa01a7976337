// Another account of the computer puts a link, a file or a folder under a name the
// program is about to act on: a partial or scratch name beside a target, a
// leftover of a run that died, a lock, the target itself, the document about to
// be shown, a folder to be deleted. The program acts only on what it made: the
// planted thing and the user's files stay as they are, nothing is written into or
// through it, nothing is started or shown.
//
// The roads come from the code: the scan below reads the whole source and finds
// every way of removing a folder tree, naming a partial file after its target or
// handing a file to the desktop that does not go through the guarded helpers;
// the table plants every kind of thing in the way of each of those helpers.

#include "core/ZLFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"
#include "support/AnderesKonto.h"
#include "support/CrashedLock.h"
#include "support/FileModes.h"
#include "support/SourceScan.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

const QString Marker = QStringLiteral("Not through the guarded helpers:");

// The lines of one source file that act on a path outside the guarded helpers.
QStringList ungeschuetzteWege(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {relative + QStringLiteral(": unreadable")};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    struct Weg {
        QRegularExpression muster;
        QString helfer;  // the file that holds the guarded helper, where the form is its own
    };
    static const QList<Weg> wege{
        // A folder tree removed by its name follows a link swapped in meanwhile.
        {QRegularExpression(QStringLiteral(R"(\bremoveRecursively\s*\()")), QStringLiteral("platform/os/TreeRemove.")},
        // A file handed to the desktop: only through the viewer's door, which checks it.
        {QRegularExpression(QStringLiteral(R"(\b(?:[oO]penUrl|startDetached)\s*\(.*\bfromLocalFile\b)")),
         QStringLiteral("core/ZLFiles.")},
        {QRegularExpression(QStringLiteral(R"(\bQDesktopServices\s*::\s*openUrl\b)")), QStringLiteral("core/ZLFiles.")},
        {QRegularExpression(QStringLiteral(R"(\bQProcess\s*::\s*startDetached\b)")), QStringLiteral("core/ZLFiles.")},
        // A program started: only one of the installation, never a file the program wrote.
        {QRegularExpression(QStringLiteral(R"(\bStartProgram\s*\()")), QStringLiteral("core/ZLFiles.")},
        // A partial file named after its target: anybody can put something there first.
        {QRegularExpression(QStringLiteral(R"re(\+\s*(?:QStringLiteral|QLatin1String|QString)?\s*\(?\s*"\.(?:part|tmp|neu)"\s*\)?)re")),
         QStringLiteral("platform/os/PrivateFiles.")},
    };
    QStringList found;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("#include")))
            continue;
        for (const Weg &weg : wege) {
            if (!weg.muster.match(line).hasMatch() || relative.startsWith(weg.helfer))
                continue;
            if (!kvtest::explainedAbove(lines, i, Marker))
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(line);
        }
    }
    return found;
}

#ifndef Q_OS_WIN
struct Eintrag {
    bool da = false;
    unsigned uid = 0;
    unsigned mode = 0;
};

Eintrag eintrag(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, unsigned(st.st_uid), unsigned(st.st_mode)};
}
#endif

// The user's own folder with letters and a lock-like file of the program: what a
// planted link leads to.
struct Eigenes {
    QString ordner;
    explicit Eigenes(const QString &wo) : ordner(wo)
    {
        QDir().mkpath(ordner);
        for (int i = 0; i < 5; ++i)
            schreiben(QStringLiteral("Brief %1.txt").arg(i), "Eigene Datei");
    }
    void schreiben(const QString &name, const QByteArray &inhalt) const
    {
        QFile f(QDir(ordner).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(inhalt);
    }
    QString brief() const { return QDir(ordner).filePath(QStringLiteral("Brief 0.txt")); }
    // Every letter still there with its content.
    bool unberuehrt() const
    {
        for (int i = 0; i < 5; ++i) {
            QFile f(QDir(ordner).filePath(QStringLiteral("Brief %1.txt").arg(i)));
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != "Eigene Datei")
                return false;
        }
        return true;
    }
};

}  // namespace

class TestGepflanztes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { kvtest::presenter().clear(); }

    void everyRoadGoesThroughTheGuardedHelpers()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/platform/os/TreeRemove.cpp")), qPrintable(srcDir));
        int files = 0;
        const QStringList all = kvtest::scanProgramSources(ungeschuetzteWege, &files);
        QVERIFY(files > 100);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }

    // The scan finds each form, and lets the helpers' own calls pass.
    void theScanFindsEachForm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("tree removed by name") << "core/X.cpp" << "QDir(ordner).removeRecursively();" << true;
        QTest::newRow("tree removed by the helper") << "platform/os/TreeRemove.cpp" << "return QDir(p).removeRecursively();"
                                                    << false;
        QTest::newRow("file opened by the shell hook")
            << "lists/X.cpp" << "Shell().openUrl(QUrl::fromLocalFile(datei).toString());" << true;
        QTest::newRow("file opened by address") << "lists/X.cpp" << "OpenUrl(QUrl::fromLocalFile(file).toString());"
                                                << true;
        QTest::newRow("desktop services") << "app/X.cpp" << "QDesktopServices::openUrl(url);" << true;
        QTest::newRow("program started") << "app/X.cpp" << "QProcess::startDetached(programm, {});" << true;
        QTest::newRow("document started") << "reportcards/X.cpp" << "StartProgram(datei);" << true;
        QTest::newRow("web address") << "core/X.cpp" << "OpenUrl(QString::fromLatin1(kvversion::MakerWebUrl));" << false;
        QTest::newRow("document to the viewer") << "lists/X.cpp" << "OpenDocument(datei);" << false;
        QTest::newRow("partial named after its target") << "reportcards/X.cpp"
                                                        << "const QString temp = file + QStringLiteral(\".part\");" << true;
        QTest::newRow("plain partial suffix") << "reportcards/X.cpp" << "m_part = file + \".tmp\";" << true;
        QTest::newRow("partial beside the target") << "reportcards/X.cpp" << "const QString temp = os::createPartialBeside(file);"
                                                   << false;
        QTest::newRow("explained") << "core/X.cpp"
                                   << "// " + Marker + " the user's own choice.\nQDir(ordner).removeRecursively();" << false;
    }
    void theScanFindsEachForm()
    {
        QFETCH(QString, file);
        QFETCH(QString, code);
        QFETCH(bool, found);
        QCOMPARE(!kvtest::scanProbe(code, file, ungeschuetzteWege).isEmpty(), found);
    }

    // Each helper meets a link (to the user's own folder or file), another account's
    // file and another account's folder (holding a link into the user's folder)
    // under the name it acts on.
    void plantedThingsStay_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("art");
        for (const char *weg : {"Ordner entfernen", "Datenbankordner löschen", "Sperre", "Reste eines beendeten Laufs",
                                "Teildatei", "Arbeitsordner", "Sicherung", "Dokument zeigen"}) {
            for (const char *art : {"Verweis", "Datei", "Ordner"})
                QTest::addRow("%s, %s", weg, art) << QString::fromUtf8(weg) << QString::fromLatin1(art);
        }
    }
    void plantedThingsStay()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and links");
#else
        QFETCH(QString, weg);
        QFETCH(QString, art);
        KV_REQUIRE_ANDERES_KONTO();
        const kvtest::Umask umask;
        QTemporaryDir geteilt;  // a folder the user shares with the other account
        const Eigenes eigenes(geteilt.filePath(QStringLiteral("Eigenes")));
        const QString ziel = geteilt.filePath(QStringLiteral("Klasse 4a.kvdat"));
        const QString ende = kvtest::crashedScratchMark();
        // The name the road acts on.
        QString name;
        if (weg == QLatin1String("Ordner entfernen") || weg == QLatin1String("Datenbankordner löschen"))
            name = geteilt.filePath(QStringLiteral("Schule"));
        else if (weg == QLatin1String("Sperre"))
            name = geteilt.filePath(QStringLiteral("Klasse 4a.kvdat.neu.lock"));
        else if (weg == QLatin1String("Reste eines beendeten Laufs"))
            name = geteilt.filePath(QStringLiteral(".kvtmp-") + ende + QStringLiteral("-Ab12Cd"));
        else if (weg == QLatin1String("Teildatei"))
            name = geteilt.filePath(QStringLiteral(".Klasse 4a.kvdat.") + ende + QStringLiteral("-0a1b2c3d.part"));
        else if (weg == QLatin1String("Arbeitsordner"))
            name = geteilt.filePath(QStringLiteral(".kvdir-") + ende + QStringLiteral("-Ab12Cd"));
        else if (weg == QLatin1String("Sicherung"))
            name = geteilt.filePath(QStringLiteral("KV7_Schule_20240131-1405.bkp"));
        else
            name = geteilt.filePath(QStringLiteral("Zeugnis Anna.pdf"));
        // A lock is a file the program reads: the link leads to the user's crashed lock.
        const QString eigeneSperre = QDir(eigenes.ordner).filePath(QStringLiteral("Arbeit.lock"));
        QVERIFY(kvtest::writeCrashedLock(QDir(eigenes.ordner).filePath(QStringLiteral("Arbeit"))));
        if (art == QLatin1String("Verweis")) {
            const bool datei = weg == QLatin1String("Sperre") || weg == QLatin1String("Reste eines beendeten Laufs") ||
                               weg == QLatin1String("Teildatei") || weg == QLatin1String("Sicherung") ||
                               weg == QLatin1String("Dokument zeigen");
            QVERIFY(kvtest::fremderVerweis(name, weg == QLatin1String("Sperre") ? eigeneSperre
                                                 : datei                        ? eigenes.brief()
                                                                                : eigenes.ordner));
        } else if (art == QLatin1String("Datei")) {
            QVERIFY(kvtest::fremdeDatei(name, "fremd"));
            // A lock written as the program writes its own, of a run that died.
            if (weg == QLatin1String("Sperre"))
                QVERIFY(QFile::remove(name) && kvtest::writeCrashedLock(name.chopped(5)) && kvtest::demAnderenKonto(name));
        } else {
            QVERIFY(kvtest::fremderOrdner(name));
            QVERIFY(kvtest::fremderVerweis(name + QStringLiteral("/Daten"), eigenes.ordner));
        }
        const Eintrag vorher = eintrag(name);

        bool gehandelt = false;  // the road acted on the planted name
        if (weg == QLatin1String("Ordner entfernen")) {
            gehandelt = os::removeOwnFolder(name);
        } else if (weg == QLatin1String("Datenbankordner löschen")) {
            gehandelt = DeleteFolderTree(name);
        } else if (weg == QLatin1String("Sperre")) {
            // The user's own work beside another account's lock written as the program writes its own.
            const QString arbeit = geteilt.filePath(QStringLiteral("Klasse 4a.kvdat.neu"));
            QVERIFY(QDir().mkpath(arbeit));
            QFile entwurf(arbeit + QStringLiteral("/Entwurf.txt"));
            QVERIFY(entwurf.open(QIODevice::WriteOnly) && entwurf.write("Eigene Datei") == 12);
            entwurf.close();
            QVERIFY(!os::isOwnLockFile(name));
            gehandelt = os::removeAbandoned(arbeit);
            QVERIFY(QFileInfo::exists(arbeit + QStringLiteral("/Entwurf.txt")));
        } else if (weg == QLatin1String("Reste eines beendeten Laufs")) {
            gehandelt = os::removeAbandonedPrivateCopies(geteilt.path()) > 0;
        } else if (weg == QLatin1String("Teildatei")) {
            const QString teil = os::createPartialBeside(ziel);
            QVERIFY(!teil.isEmpty() && teil != name);
            const Eintrag neu = eintrag(teil);
            QVERIFY(neu.da && S_ISREG(neu.mode) && neu.uid == ::getuid() && (neu.mode & 0777) == 0600);
            QVERIFY(QFile::remove(teil));
        } else if (weg == QLatin1String("Arbeitsordner")) {
            const std::unique_ptr<QTemporaryDir> arbeit = os::makeScratchDirBeside(ziel);
            QVERIFY(arbeit->isValid() && arbeit->path() != name);
        } else if (weg == QLatin1String("Sicherung")) {
            auto quelle = db::Connection::openFile(geteilt.filePath(QStringLiteral("quelle.db")),
                                                   db::KeyRequest{{QStringLiteral("k")}, {}});
            quelle->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
            quelle->exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Albers')"));
            try {
                db::writeBackup(*quelle, name, QStringLiteral("k"), db::BackupInfo{QStringLiteral("Test"), {}, {}}, {});
                gehandelt = true;
            } catch (const db::Error &) {
            }
            QCOMPARE(QDir(geteilt.path()).entryList({QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden),
                     QStringList());
        } else {
            QStringList gezeigt, gestartet;
            const ShellHooks shell = Shell();
            const auto zurueck = qScopeGuard([&shell] { Shell() = shell; });
            Shell().openUrl = [&gezeigt](const QString &url) {
                gezeigt << url;
                return true;
            };
            Shell().startDetached = [&gestartet](const QString &program, const QStringList &) {
                gestartet << program;
                return true;
            };
            gehandelt = OpenDocument(name);
            QCOMPARE(gezeigt, QStringList());
            QCOMPARE(gestartet, QStringList());
        }
        QVERIFY2(!gehandelt, "the road acted on what another account put there");
        QVERIFY(eigenes.unberuehrt());
        QVERIFY(QFileInfo(eigeneSperre).isFile());
        const Eintrag nachher = eintrag(name);
        QVERIFY2(nachher.da && nachher.uid == vorher.uid && nachher.mode == vorher.mode, qPrintable(name));
        if (art == QLatin1String("Datei") && weg != QLatin1String("Sperre")) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("fremd"));
        } else if (art == QLatin1String("Ordner")) {
            QVERIFY(QFileInfo(name + QStringLiteral("/Daten")).isSymLink());
        }
#endif
    }
};

KV_TEST_MAIN(TestGepflanztes)
#include "tst_gepflanztes.moc"
