// Another account of the computer puts a link, a file or a folder under a name the
// program is about to act on: a partial or scratch name beside a target, a
// leftover of a run that died, a lock, the target itself, the document about to
// be shown, a folder to be deleted. The program acts only on what it made: the
// planted thing and the user's files stay as they are, nothing is written into or
// through it, nothing is started or shown.
//
// The roads come from the code: the scan below reads the whole source and finds
// every way of removing a folder tree, naming a partial file after its target or
// handing a file to the desktop that does not go through the guarded helpers, and
// every use of a name checked a little before; the table plants every kind of
// thing in the way of each of those helpers, and the other account also acts
// while a writer writes and while the viewer is about to read.

#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLSwap.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeugnisdatei.h"
#include "reportcards/ZLSQLiteExport.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/formats/SheetWriter.h"
#include "platform/formats/Zip.h"
#include "platform/report/Output.h"
#include "platform/report/Prepared.h"
#include "platform/report/Template.h"
#include "platform/ui/PrinterFile.h"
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
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString Marker = QStringLiteral("Not through the guarded helpers:");

// The lines that open (to write), rename, remove or change the mode of a file by a
// name the same function checked a little before: between the check and the use
// another account may put something else under that name. A read of a file the
// user chose and an opening that follows no link and checks its own handle are
// no such use.
QStringList nachPruefungBenutzt(const QStringList &lines, const QString &relative)
{
    // The path: a name, or the path of a file's facts ("teil.filePath()").
    static const QString pfad = QStringLiteral(R"((\w+)(?:\s*\.\s*(?:filePath|absoluteFilePath)\s*\(\s*\))?)");
    static const QList<QRegularExpression> pruefungen{
        QRegularExpression(QStringLiteral(R"(\b(?:isOwnRegularFile|isOwnLockFile|isOwnAbandonedWork)\s*\(\s*)") + pfad +
                           QStringLiteral(R"(\s*\))")),
        QRegularExpression(QStringLiteral(R"(\bQFileInfo\s*\(\s*)") + pfad +
                           QStringLiteral(R"(\s*\)\s*\.\s*(?:exists|isFile|isSymLink|isDir|ownerId|isExecutable|isReadable|isWritable)\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bQFile::exists\s*\(\s*)") + pfad + QStringLiteral(R"(\s*\))")),
        // The facts of a file asked of a QFileInfo variable.
        QRegularExpression(QStringLiteral(R"(\b(\w+)\s*(?:\.|->)\s*(?:exists|isFile|isSymLink|isJunction|ownerId)\s*\(\s*\))")),
    };
    static const QList<QRegularExpression> verwendungen{
        QRegularExpression(QStringLiteral(R"(\bQFile::(?:remove|rename|setPermissions|moveToTrash)\s*\(\s*)") + pfad),
        QRegularExpression(QStringLiteral(R"((?:std::filesystem::rename|::rename|::unlink|::chmod|::remove|::open)\s*\(\s*(?:QFile::encodeName\s*\(\s*)?)") +
                           pfad),
        QRegularExpression(QStringLiteral(R"(\b(?:openFile|openPlainFile)\s*\(\s*)") + pfad),
        QRegularExpression(QStringLiteral(R"(\bsetPermissions\s*\(\s*)") + pfad + QStringLiteral(R"(\s*,)")),
    };
    static const QRegularExpression fakten(QStringLiteral(R"(\bQFileInfo\s+(\w+)\s*[({]\s*)") + pfad);
    static const QRegularExpression datei(QStringLiteral(R"(\bQFile\s+(\w+)\s*[({]\s*)") + pfad + QStringLiteral(R"(\s*[)}])"));
    static const QRegularExpression dateiVerwendet(QStringLiteral(
        R"(\b(\w+)\s*\.\s*(?:remove|rename|moveToTrash|setPermissions)\s*\(|\b(\w+)\s*\.\s*open\s*\([^;]*(?:WriteOnly|ReadWrite|Append))"));
    static const QRegularExpression nurLesen(QStringLiteral(R"(,\s*true\s*\)\s*;)"));
    QStringList found;
    QHash<QString, int> geprueft;   // path -> line of its check
    QHash<QString, QString> fakt;   // QFileInfo variable -> path
    QHash<QString, QString> dateien; // QFile variable -> path
    for (int i = 0; i < lines.size(); ++i) {
        const QString &zeile = lines.at(i);
        if (zeile.startsWith(QLatin1Char('}'))) {  // a function ends
            geprueft.clear();
            fakt.clear();
            dateien.clear();
        }
        const QString line = zeile.trimmed();
        if (line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("#include")))
            continue;
        // The statement from here to its end (a semicolon outside brackets), for
        // what its arguments say.
        QString anweisung;
        int tiefe = 0;
        bool zuEnde = false;
        for (int j = i; j < lines.size() && j < i + 15 && !zuEnde; ++j) {
            for (const QChar c : lines.at(j).trimmed()) {
                anweisung += c;
                if (c == u'(' || c == u'{')
                    ++tiefe;
                else if (c == u')' || c == u'}')
                    --tiefe;
                else if (c == u';' && tiefe <= 0 && (zuEnde = true))
                    break;
            }
            anweisung += QLatin1Char(' ');
        }
        struct Ereignis {
            qsizetype stelle;
            bool pruefung;
            QString pfad;
        };
        QList<Ereignis> ereignisse;
        for (const QRegularExpression &re : pruefungen) {
            for (auto it = re.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                ereignisse.append({m.capturedStart(), true, m.captured(1)});
            }
        }
        for (auto it = fakten.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            fakt.insert(m.captured(1), m.captured(2));
        }
        for (auto it = datei.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            dateien.insert(m.captured(1), m.captured(2));
        }
        for (const QRegularExpression &re : verwendungen) {
            for (auto it = re.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const bool ohneVerweis = m.captured(0).contains(QLatin1String("::open")) &&
                                         anweisung.contains(QLatin1String("O_NOFOLLOW"));
                const bool liest = m.captured(0).contains(QLatin1String("open")) && !ohneVerweis &&
                                   !m.captured(0).contains(QLatin1String("::open")) &&
                                   nurLesen.match(anweisung).hasMatch();
                if (!ohneVerweis && !liest)
                    ereignisse.append({m.capturedStart(), false, m.captured(1)});
            }
        }
        for (auto it = dateiVerwendet.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString variable = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            if (dateien.contains(variable))
                ereignisse.append({m.capturedStart(), false, dateien.value(variable)});
        }
        std::sort(ereignisse.begin(), ereignisse.end(),
                  [](const Ereignis &a, const Ereignis &b) { return a.stelle < b.stelle; });
        for (const Ereignis &e : std::as_const(ereignisse)) {
            const QString name = fakt.value(e.pfad, e.pfad);
            if (e.pruefung) {
                geprueft.insert(name, i);
            } else if (geprueft.contains(name) && i - geprueft.value(name) <= 40 &&
                       !kvtest::explainedAbove(lines, i, Marker)) {
                found << QStringLiteral("%1:%2: %3 (checked in line %4)")
                             .arg(relative)
                             .arg(i + 1)
                             .arg(line)
                             .arg(geprueft.value(name) + 1);
                break;
            }
        }
    }
    return found;
}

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
        // A folder removed with all it holds by its name (a temporary folder removes
        // itself so): a link swapped in for it leads the removal into another folder.
        {QRegularExpression(QStringLiteral(R"(\bQTemporaryDir\b(?!\s*;))")), QStringLiteral("platform/os/PrivateFiles.")},
        {QRegularExpression(QStringLiteral(R"(\bremove_all\s*\()")), QStringLiteral("platform/os/TreeRemove.")},
        // A private folder beside a target reached by its name, not through its handle.
        {QRegularExpression(QStringLiteral(R"re("\.kv(?:dir|tmp)-"\s*\)?\s*\+)re")), QStringLiteral("platform/os/PrivateFiles.")},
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
    return found + nachPruefungBenutzt(lines, relative);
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

#ifndef Q_OS_WIN
// Runs what with the other account's ids (the test runs as root), so that only
// what that account may do succeeds.
bool alsAnderesKonto(const std::function<void()> &was)
{
    if (::setegid(kvtest::AnderesKontoUid) != 0 || ::seteuid(kvtest::AnderesKontoUid) != 0)
        return false;
    was();
    return ::seteuid(0) == 0 && ::setegid(0) == 0;
}
#endif

// What the other account does, watching a folder it shares with the user, to every
// name a writer shows there: puts a link to the user's letter at the engine's
// journal name beside it, or renames its own link over it. Returns how often that
// worked.
int angreifen(const QString &geteilt, const QString &art, const QString &brief, const QString &fremd)
{
    int gelungen = 0;
#ifndef Q_OS_WIN
    const bool ok = alsAnderesKonto([&] {
        const QDir ordner(geteilt);
        for (const QString &name : ordner.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name == QLatin1String("Eigenes") || name == QLatin1String("Fremd.txt") ||
                name.startsWith(QLatin1String(".fremd")) || name.endsWith(QLatin1String("-journal")))
                continue;
            // Inside a folder: whatever it lets the account see.
            QStringList ziele{ordner.filePath(name)};
            for (const QString &innen : QDir(ordner.filePath(name)).entryList(QDir::Files | QDir::Hidden))
                ziele << ordner.filePath(name) + QLatin1Char('/') + innen;
            for (const QString &ziel : std::as_const(ziele)) {
                if (QFileInfo(ziel).isDir())
                    continue;
                if (art == QLatin1String("Verweis am Journal")) {
                    gelungen += QFile::link(brief, ziel + QStringLiteral("-journal")) ? 1 : 0;
                } else {
                    const QString verweis = ordner.filePath(QStringLiteral(".fremd-%1").arg(gelungen));
                    gelungen += QFile::link(fremd, verweis) &&
                                        ::rename(QFile::encodeName(verweis).constData(),
                                                 QFile::encodeName(ziel).constData()) == 0
                                    ? 1
                                    : 0;
                }
            }
        }
    });
    if (!ok)
        return -1;
#else
    Q_UNUSED(geteilt);
    Q_UNUSED(art);
    Q_UNUSED(brief);
    Q_UNUSED(fremd);
#endif
    return gelungen;
}

// The ways the program writes through a private folder beside a target, and the
// files that use each: every one of them must meet the swapped folder below.
QHash<QString, QStringList> privateFolderWriters()
{
    static const QList<std::pair<QString, QRegularExpression>> arten{
        {QStringLiteral("Privatdatei"), QRegularExpression(QStringLiteral(R"(\bos::(?:PrivateFile\b|writePrivateFile\s*\(|copyPrivateFile\s*\(|copyProgramFile\s*\())"))},
        {QStringLiteral("Teildatei"), QRegularExpression(QStringLiteral(R"(\bos::PartialFile\b)"))},
        {QStringLiteral("Arbeitsordner"), QRegularExpression(QStringLiteral(R"(\bos::(?:makeScratchDirBeside\s*\(|ScratchFolder\b))"))},
        {QStringLiteral("Druckdatei"), QRegularExpression(QStringLiteral(R"(\bui::PrinterFile\b|^\s*PrinterFile\s+\w+\s*\()"))},
    };
    QHash<QString, QStringList> gefunden;
    kvtest::scanProgramSources([&](const QString &path, const QString &relative) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || relative.startsWith(QLatin1String("platform/os/PrivateFiles.")))
            return QStringList();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.trimmed().startsWith(QLatin1String("//")))
                continue;
            for (const auto &[art, muster] : arten) {
                if (muster.match(line).hasMatch() && !gefunden[art].contains(relative))
                    gefunden[art] << relative;
            }
        }
        return QStringList();
    });
    return gefunden;
}

// The writers of the program, each with the way it writes, as the swapped-folder test plays them.
const QList<std::pair<const char *, const char *>> &schreiberTafel()
{
    static const QList<std::pair<const char *, const char *>> tafel{
        {"Privatdatei", "Privatdatei"},     {"ZIP-Sicherung", "Privatdatei"},   {"Zeugnisdatei", "Privatdatei"},
        {"Sicherung", "Teildatei"},
        {"Austauschdatei", "Teildatei"},    {"Export", "Teildatei"},            {"Tabelle", "Arbeitsordner"},
        {"Liste als Tabelle", "Arbeitsordner"}, {"Druck in eine Datei", "Druckdatei"},
    };
    return tafel;
}

// Plays the writer schreiber (a row of schreiberTafel) writing pupils' rows to
// ziel. True when it said it wrote; fehler says why not, datei what it wrote.
bool schreibenAls(const QString &schreiber, const QString &ziel, QString &fehler, QString &datei)
{
    const auto fuellen = [](db::Connection &c) {
        c.exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
        for (const char *name : {"Albers", "Berg", "Kahn"})
            c.exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES (:n)"), {{QStringLiteral("n"), QString::fromLatin1(name)}});
    };
    bool ok = false;
    datei = ziel;
    if (schreiber == QLatin1String("Privatdatei")) {
        ok = os::writePrivateFile(ziel, "Albers;Berg;Kahn", &fehler);
    } else if (schreiber == QLatin1String("ZIP-Sicherung")) {
        formats::ZipWriter zip;
        ok = zip.create(ziel) && zip.addData(QStringLiteral("Schule/Kinder.txt"), "Albers;Berg;Kahn") && zip.close();
        fehler = zip.errorString();
    } else if (schreiber == QLatin1String("Zeugnisdatei")) {
        TZeugnisdateiNeu neu;
        ok = os::writePrivateFile(neu.Ordner() + QLatin1Char('/') + QLatin1String(KVXEintrag), "Albers;Berg;Kahn") &&
             neu.Speichern(ziel, QStringLiteral("k"), {}, &fehler);
    } else if (schreiber == QLatin1String("Sicherung")) {
        QTemporaryDir eigen;
        auto quelle = db::Connection::openFile(eigen.filePath(QStringLiteral("quelle.db")),
                                               db::KeyRequest{{QStringLiteral("k")}, {}});
        fuellen(*quelle);
        try {
            datei = db::writeBackup(*quelle, ziel, QStringLiteral("k"), db::BackupInfo{QStringLiteral("Test"), {}, {}}, {});
            ok = true;
        } catch (const db::Error &e) {
            fehler = e.engineText();
        }
    } else if (schreiber == QLatin1String("Austauschdatei")) {
        try {
            TAustauschDateiNeu neu(ziel, QStringLiteral("k"));
            fuellen(neu.DB());
            ok = neu.Fertigstellen(&fehler);
        } catch (const db::Error &e) {
            fehler = e.message() + QLatin1Char(' ') + e.engineText();
        }
    } else if (schreiber == QLatin1String("Export")) {
        try {
            ok = ZLSQLiteExportSchreiben(ziel, fuellen);
        } catch (const db::Error &e) {
            fehler = e.message();
        }
    } else if (schreiber == QLatin1String("Tabelle")) {
        formats::SheetWriter blatt;
        blatt.setRow(0, {QStringLiteral("Albers"), QStringLiteral("Berg"), QStringLiteral("Kahn")});
        ok = blatt.save(ziel, &fehler);
    } else if (schreiber == QLatin1String("Liste als Tabelle")) {
        report::Object stil;
        report::PreparedReport liste;
        report::PreparedPage seite;
        seite.size = QSizeF(210, 297);
        for (const char *name : {"Albers", "Berg", "Kahn"}) {
            report::PreparedObject o;
            o.rect = QRectF(10, 10 + 10 * seite.objects.size(), 50, 8);
            o.text = QString::fromLatin1(name);
            o.style = &stil;
            seite.objects << o;
        }
        liste.pages << seite;
        ok = report::exportXlsx(liste, ziel, &fehler);
    } else {
        QPrinter drucker(QPrinter::HighResolution);
        drucker.setOutputFormat(QPrinter::PdfFormat);
        drucker.setOutputFileName(ziel);
        ui::PrinterFile druck(&drucker);
        bool gemalt = false;
        if (druck.ok()) {
            QPainter maler;
            gemalt = maler.begin(&drucker);
            if (gemalt) {
                maler.drawText(QPointF(100, 100), QStringLiteral("Albers"));
                gemalt = maler.end();
            }
        }
        ok = druck.ok() && druck.finish(gemalt, 1);
        fehler = druck.errorString();
    }
    return ok;
}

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
        QTest::newRow("temporary folder removed by name")
            << "core/X.cpp" << "QTemporaryDir arbeit(QDir(ziel).filePath(\"x-XXXXXX\"));" << true;
        QTest::newRow("temporary folder held by a pointer")
            << "platform/formats/X.cpp" << "auto arbeit = std::make_unique<QTemporaryDir>(pfad);" << true;
        QTest::newRow("temporary folder declared") << "platform/os/X.h" << "class QTemporaryDir;" << false;
        QTest::newRow("file-system tree removed") << "core/X.cpp" << "std::filesystem::remove_all(ordner.toStdString());"
                                                  << true;
        QTest::newRow("private folder reached by name")
            << "platform/report/X.cpp" << "const QString arbeit = QDir(ordner).filePath(\".kvdir-\" + marke);" << true;
        QTest::newRow("leftovers of earlier versions looked for")
            << "app/X.cpp" << "QDirIterator it(ordner, {QStringLiteral(\".kvtmp-*\")}, QDir::Files);" << false;
        QTest::newRow("private folder through its handle")
            << "platform/report/X.cpp" << "const auto arbeit = os::makeScratchDirBeside(ziel);" << false;
        QTest::newRow("folder of the program's removed through its handle")
            << "core/X.cpp" << "os::RunFolder staging(QStringLiteral(\"Sicherung\"), basis);" << false;
        QTest::newRow("document to the viewer") << "lists/X.cpp" << "OpenDocument(datei);" << false;
        QTest::newRow("partial named after its target") << "reportcards/X.cpp"
                                                        << "const QString temp = file + QStringLiteral(\".part\");" << true;
        QTest::newRow("plain partial suffix") << "reportcards/X.cpp" << "m_part = file + \".tmp\";" << true;
        QTest::newRow("partial in a private folder") << "reportcards/X.cpp" << "os::PartialFile partial(file);"
                                                     << false;
        QTest::newRow("removed by a checked name")
            << "core/X.cpp" << "if (!QFileInfo(teil).isSymLink())\n    QFile::remove(teil);" << true;
        QTest::newRow("removed by the checked facts' path")
            << "core/X.cpp" << "const QFileInfo info(pfad);\nif (info.isFile())\n    QFile::remove(info.filePath());" << true;
        QTest::newRow("mode changed by a checked name")
            << "core/X.cpp" << "if (os::isOwnRegularFile(p) && QFile::setPermissions(p, m))" << true;
        QTest::newRow("renamed by a checked name")
            << "core/X.cpp" << "if (QFile::exists(alt))\n    std::filesystem::rename(alt.toStdString(), neu);" << true;
        QTest::newRow("database written by a checked name")
            << "core/X.cpp" << "if (!QFileInfo(datei).exists())\n    auto c = db::Connection::openFile(datei, keys);" << true;
        QTest::newRow("file written by a checked name")
            << "core/X.cpp" << "if (!QFile::exists(datei)) {\n    QFile f(datei);\n    f.open(QIODevice::WriteOnly);" << true;
        QTest::newRow("database read by a checked name")
            << "core/X.cpp" << "if (QFileInfo(datei).isFile())\n    auto c = db::Connection::openFile(datei, {key, {}},\n    true);"
            << false;
        QTest::newRow("opened without following a link")
            << "core/X.cpp"
            << "if (QFileInfo(p).exists())\n    fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_NOFOLLOW);"
            << false;
        QTest::newRow("checked in another function")
            << "core/X.cpp" << "bool a(const QString &p) {\n    return QFileInfo(p).exists();\n}\nvoid b() {\n    QFile::remove(p);\n}"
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
                                "Teildatei", "Arbeitsordner", "Sicherung", "Dokument zeigen", "Journal"}) {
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
        else if (weg == QLatin1String("Journal"))
            name = ziel + QStringLiteral("-journal");
        else
            name = geteilt.filePath(QStringLiteral("Zeugnis Anna.pdf"));
        // A lock is a file the program reads: the link leads to the user's crashed lock.
        const QString eigeneSperre = QDir(eigenes.ordner).filePath(QStringLiteral("Arbeit.lock"));
        QVERIFY(kvtest::writeCrashedLock(QDir(eigenes.ordner).filePath(QStringLiteral("Arbeit"))));
        if (art == QLatin1String("Verweis")) {
            const bool datei = weg == QLatin1String("Sperre") || weg == QLatin1String("Reste eines beendeten Laufs") ||
                               weg == QLatin1String("Teildatei") || weg == QLatin1String("Sicherung") ||
                               weg == QLatin1String("Dokument zeigen") || weg == QLatin1String("Journal");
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
            const os::PartialFile teil(ziel);
            QVERIFY(teil.isValid() && teil.fileName() != name);
            const Eintrag neu = eintrag(teil.fileName());
            QVERIFY(neu.da && S_ISREG(neu.mode) && neu.uid == ::getuid() && (neu.mode & 0777) == 0600);
            // In a folder of the user's alone, with whatever the engine writes beside it.
            const Eintrag ordner = eintrag(QFileInfo(QFileInfo(teil.fileName()).absolutePath()).canonicalFilePath());
            QVERIFY(ordner.da && S_ISDIR(ordner.mode) && ordner.uid == ::getuid() && (ordner.mode & 0777) == 0700);
        } else if (weg == QLatin1String("Arbeitsordner")) {
            const std::unique_ptr<os::ScratchFolder> arbeit = os::makeScratchDirBeside(ziel);
            QVERIFY(arbeit->isValid() && arbeit->inPlace());
        } else if (weg == QLatin1String("Sicherung")) {
            auto quelle = db::Connection::openFile(geteilt.filePath(QStringLiteral("quelle.db")),
                                                   db::KeyRequest{{QStringLiteral("k")}, {}});
            quelle->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
            quelle->exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Albers')"));
            // The backup is not kept from being made: it takes the next free name.
            const QString geschrieben =
                db::writeBackup(*quelle, name, QStringLiteral("k"), db::BackupInfo{QStringLiteral("Test"), {}, {}}, {});
            gehandelt = geschrieben == name;
            QCOMPARE(geschrieben, geteilt.filePath(QStringLiteral("KV7_Schule_20240131-1405_2.bkp")));
            QVERIFY(os::isOwnRegularFile(geschrieben));
            QCOMPARE(QDir(geteilt.path()).entryList({QStringLiteral("*.part*"), QStringLiteral(".kvdir-*")},
                                                    QDir::AllEntries | QDir::Hidden),
                     QStringList());
        } else if (weg == QLatin1String("Journal")) {
            // A database opened for writing beside what stands at its journal's name.
            try {
                auto datei = db::Connection::openFile(ziel, db::KeyRequest{{QStringLiteral("k")}, {}});
                datei->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
                datei->exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Albers')"));
                gehandelt = true;
            } catch (const db::Error &e) {
                QVERIFY2(e.engineText().contains(name), qPrintable(e.engineText()));
            }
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

    // While a writer writes in a folder it shares with the user, the other account
    // (with its own ids) puts a link to the user's letter at the engine's journal
    // name beside every hidden name it sees, or renames its own link over it. The
    // writer's file is whole, the user's alone and where it belongs; the letter stays.
    void anotherAccountActsWhileWriting_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<QString>("art");
        for (const char *schreiber : {"Austauschdatei", "Export", "Sicherung", "Privatdatei"}) {
            for (const char *art : {"Verweis am Journal", "Umbenennen"}) {
                // A backup's file is open to the engine from its first byte to its end: the rename
                // after that is the finished file's, which the next test takes.
                if (QByteArray(schreiber) == "Sicherung" && QByteArray(art) == "Umbenennen")
                    continue;
                if (QByteArray(schreiber) == "Privatdatei" && QByteArray(art) != "Umbenennen")
                    continue;  // no engine, no journal
                QTest::addRow("%s, %s", schreiber, art) << QString::fromLatin1(schreiber) << QString::fromLatin1(art);
            }
        }
    }
    void anotherAccountActsWhileWriting()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and links");
#else
        QFETCH(QString, schreiber);
        QFETCH(QString, art);
        KV_REQUIRE_ANDERES_KONTO();
        const kvtest::Umask umask;
        QTemporaryDir geteilt;
        QVERIFY(QFile::setPermissions(geteilt.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const Eigenes eigenes(geteilt.filePath(QStringLiteral("Eigenes")));
        const QString fremd = geteilt.filePath(QStringLiteral("Fremd.txt"));
        QVERIFY(kvtest::fremdeDatei(fremd, "fremd"));
        const QString ziel = geteilt.filePath(QStringLiteral("Klasse 4a.kvdat"));
        int gelungen = 0;
        const auto angriff = [&](const char *wann) {
            const bool journal = art == QLatin1String("Verweis am Journal");
            if (journal == (qstrcmp(wann, "vor dem Schreiben") == 0))
                gelungen += angreifen(geteilt.path(), art, eigenes.brief(), fremd);
        };
        const auto fuellen = [&](db::Connection &c) {
            angriff("vor dem Schreiben");
            c.exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
            for (const char *name : {"Albers", "Berg", "Kahn"})
                c.exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES (:n)"), {{QStringLiteral("n"), QString::fromLatin1(name)}});
            angriff("nach dem Schreiben");
        };
        QString fehler;
        bool ok = false;
        QString datei = ziel;
        if (schreiber == QLatin1String("Austauschdatei")) {
            TAustauschDateiNeu neu(ziel, QStringLiteral("k"));
            fuellen(neu.DB());
            ok = neu.Fertigstellen(&fehler);
        } else if (schreiber == QLatin1String("Export")) {
            ok = ZLSQLiteExportSchreiben(ziel, fuellen);
        } else if (schreiber == QLatin1String("Sicherung")) {
            // Another key than the source's: the rows are copied table by table, and the
            // other account acts after the first.
            auto quelle = db::Connection::openFile(geteilt.filePath(QStringLiteral("Eigenes/quelle.db")),
                                                   db::KeyRequest{{QStringLiteral("k")}, {}});
            const QList<db::TableDef> tabellen = db::parseTableScript(QStringLiteral(
                "TABLE Kinder 7.5 Kinder\nCOLUMN ID AUTOINC\nCOLUMN Name VARCHAR(60)\n"
                "TABLE Klassen 7.5 Klassen\nCOLUMN ID AUTOINC\nCOLUMN Name VARCHAR(60)\n"));
            for (const db::TableDef &t : tabellen) {
                db::createTable(*quelle, t);
                quelle->exec(QStringLiteral("INSERT INTO %1 (Name) VALUES ('Albers')").arg(t.name));
            }
            bool einmal = false;
            datei = db::writeBackup(*quelle, ziel, QStringLiteral("k2"),
                                    db::BackupInfo{QStringLiteral("Test"), {QStringLiteral("Kinder"), QStringLiteral("Klassen")}, {}},
                                    tabellen, [&](qint64, qint64) {
                                        if (!std::exchange(einmal, true))
                                            angriff("vor dem Schreiben");
                                        return true;
                                    });
            ok = true;
        } else {
            os::PrivateFile f(ziel);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("Klassenliste 4a") == 15 && f.flush());
            angriff("nach dem Schreiben");
            ok = f.commit();
            fehler = f.errorString();
        }
        QVERIFY2(gelungen >= 0, "the other account's ids could not be taken");
        QCOMPARE(gelungen, 0);
        QVERIFY2(ok, qPrintable(fehler));
        QVERIFY(eigenes.unberuehrt());
        const Eintrag e = eintrag(datei);
        QVERIFY(e.da && S_ISREG(e.mode) && e.uid == ::getuid() && (e.mode & 0777) == 0600);
        if (schreiber == QLatin1String("Privatdatei")) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("Klassenliste 4a"));
        } else {
            const QString kennwort = schreiber == QLatin1String("Export") ? QString()
                                     : schreiber == QLatin1String("Sicherung") ? QStringLiteral("k2")
                                                                              : QStringLiteral("k");
            auto c = db::Connection::openFile(datei, db::KeyRequest{{kennwort}, {}}, true);
            QVERIFY(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kinder")).toInt() >= 1);
        }
        QFile f(fremd);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("fremd"));
        QCOMPARE(QDir(geteilt.path()).entryList({QStringLiteral(".kvdir-*"), QStringLiteral(".kvtmp-*")},
                                                QDir::AllEntries | QDir::Hidden),
                 QStringList());
#endif
    }

    // The finished copy's name no longer holds the file written (what could be
    // swapped in even where the folder is private: the test's own rights): the copy
    // is not moved out, the target is not made, nothing swapped in is followed.
    void aSwappedCopyIsNotMovedOut_data()
    {
        QTest::addColumn<bool>("privatdatei");
        QTest::newRow("private writer") << true;
        QTest::newRow("engine's partial") << false;
    }
    void aSwappedCopyIsNotMovedOut()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix links");
#else
        QFETCH(bool, privatdatei);
        QTemporaryDir ordner;
        const Eigenes eigenes(ordner.filePath(QStringLiteral("Eigenes")));
        const QString ziel = ordner.filePath(QStringLiteral("Zeugnisse 4a.pdf"));
        const QString verweis = ordner.filePath(QStringLiteral("Verweis"));
        QVERIFY(QFile::link(eigenes.brief(), verweis));
        bool ok = true;
        QString fehler;
        if (privatdatei) {
            os::PrivateFile f(ziel);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4") == 8 && f.flush());
            QVERIFY(::rename(QFile::encodeName(verweis).constData(), QFile::encodeName(f.fileName()).constData()) == 0);
            ok = f.commit();
            fehler = f.errorString();
        } else {
            os::PartialFile teil(ziel);
            QVERIFY(teil.isValid());
            QVERIFY(::rename(QFile::encodeName(verweis).constData(), QFile::encodeName(teil.fileName()).constData()) == 0);
            ok = teil.commit(os::PartialFile::Existing::ReplaceOwn, &fehler);
        }
        QVERIFY(!ok);
        QVERIFY2(fehler.contains(QStringLiteral("ausgetauscht")), qPrintable(fehler));
        QVERIFY(!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink());
        QVERIFY(eigenes.unberuehrt());
        QCOMPARE(QDir(ordner.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Eigenes")});
#endif
    }

    // Every way of writing through a private folder that the code uses has its row
    // in the swapped-folder test, and no other way is left.
    void everyPrivateFolderWriterMeetsASwappedFolder()
    {
        const QHash<QString, QStringList> gefunden = privateFolderWriters();
        QVERIFY2(gefunden.size() >= 4, qPrintable(QStringList(gefunden.keys()).join(QLatin1Char(' '))));
        for (auto it = gefunden.cbegin(); it != gefunden.cend(); ++it) {
            const bool gespielt = std::any_of(schreiberTafel().cbegin(), schreiberTafel().cend(),
                                              [&](const auto &zeile) { return it.key() == QLatin1String(zeile.second); });
            QVERIFY2(gespielt, qPrintable(it.key() + QStringLiteral(": ") + it.value().join(QLatin1Char(' '))));
        }
    }

    // The other account renames the new private folder beside the target away the
    // moment it is made and puts a link to a folder of the user's letters in its
    // place. The letters stay, nothing is written through the link, nothing is said
    // to be written, and the user's own data does not stay behind where it went.
    void aSwappedFolderIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("schreiber");
        for (const auto &[schreiber, art] : schreiberTafel())
            QTest::addRow("%s", schreiber) << QString::fromUtf8(schreiber);
    }
    void aSwappedFolderIsNeverFollowed()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and links");
#else
        QFETCH(QString, schreiber);
        KV_REQUIRE_ANDERES_KONTO();
        const kvtest::Umask umask;
        QTemporaryDir geteilt;  // shared, without the sticky bit
        QVERIFY(QFile::setPermissions(geteilt.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const Eigenes eigenes(geteilt.filePath(QStringLiteral("Eigenes")));
        const QString weg = geteilt.filePath(QStringLiteral(".fremd-weg"));
        int getauscht = 0;
        os::setScratchFolderWatcher([&](const QString &ordner) {
            if (QFileInfo(ordner).absolutePath() != QFileInfo(geteilt.path()).absoluteFilePath())
                return;
            alsAnderesKonto([&] {
                if (::rename(QFile::encodeName(ordner).constData(), QFile::encodeName(weg).constData()) == 0 &&
                    QFile::link(eigenes.ordner, ordner))
                    ++getauscht;
            });
        });
        const auto ohneWaechter = qScopeGuard([] { os::setScratchFolderWatcher({}); });
        const QString ziel = geteilt.filePath(QStringLiteral("Klasse 4a.dat"));
        QString fehler;
        QString datei;
        const bool ok = schreibenAls(schreiber, ziel, fehler, datei);
        QVERIFY2(getauscht > 0, "the other account did not get to swap the folder");
        QVERIFY2(!ok, "a write through a swapped folder was said to be done");
        // The export's writer says no reason; its caller says that it failed.
        QVERIFY2(schreiber == QLatin1String("Export") || fehler.contains(QStringLiteral("Arbeitsordner")), qPrintable(fehler));
        QVERIFY(eigenes.unberuehrt());
        QStringList briefe;
        for (int i = 0; i < 5; ++i)
            briefe << QStringLiteral("Brief %1.txt").arg(i);
        QCOMPARE(QDir(eigenes.ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 briefe);
        QVERIFY(!QFileInfo::exists(datei) && !QFileInfo(datei).isSymLink());
        // The folder where it went is the user's, empty; the link stays as the other account made it.
        const Eintrag fort = eintrag(weg);
        QVERIFY(fort.da && S_ISDIR(fort.mode) && fort.uid == ::getuid() && (fort.mode & 077) == 0);
        QCOMPARE(QDir(weg).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        const QStringList verweise = QDir(geteilt.path()).entryList({QStringLiteral(".kvdir-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(verweise.size(), getauscht);
        for (const QString &v : verweise)
            QCOMPARE(QFileInfo(geteilt.filePath(v)).symLinkTarget(), QFileInfo(eigenes.ordner).absoluteFilePath());
#endif
    }

    // The other account renames a folder of the user's in a folder they share
    // (without the sticky bit) to the name of a private folder a run that died
    // left: the next write there (an export, a backup, a print, ...) sweeps such
    // folders away, and this one proves nothing of the program's. It stays whole,
    // with its sub-folder the other account could not have emptied itself.
    void aFolderRenamedToTheSweepsNameStays_data()
    {
        QTest::addColumn<QString>("schreiber");
        for (const auto &[schreiber, art] : schreiberTafel())
            QTest::addRow("%s", schreiber) << QString::fromUtf8(schreiber);
    }
    void aFolderRenamedToTheSweepsNameStays()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners");
#else
        QFETCH(QString, schreiber);
        KV_REQUIRE_ANDERES_KONTO();
        const kvtest::Umask umask;
        QTemporaryDir geteilt;
        QVERIFY(QFile::setPermissions(geteilt.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const Eigenes zeugnisse(geteilt.filePath(QStringLiteral("Zeugnisse 4a")));
        const Eigenes noten(geteilt.filePath(QStringLiteral("Zeugnisse 4a/Noten")));
        QVERIFY(QFile::setPermissions(noten.ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString gepflanzt =
            geteilt.filePath(QStringLiteral(".kvdir-") + kvtest::crashedScratchMark() + QStringLiteral("-Ab12Cd"));
        bool umbenannt = false;
        QVERIFY(alsAnderesKonto([&] {
            umbenannt = ::rename(QFile::encodeName(zeugnisse.ordner).constData(),
                                 QFile::encodeName(gepflanzt).constData()) == 0;
        }));
        QVERIFY(umbenannt);
        QString fehler;
        QString datei;
        QVERIFY2(schreibenAls(schreiber, geteilt.filePath(QStringLiteral("Klasse 4a.dat")), fehler, datei),
                 qPrintable(fehler));
        QVERIFY(os::isOwnRegularFile(datei));
        const Eigenes dort(gepflanzt);
        const Eigenes darin(gepflanzt + QStringLiteral("/Noten"));
        QVERIFY(dort.unberuehrt());
        QVERIFY(darin.unberuehrt());
        const Eintrag unten = eintrag(darin.ordner);
        QVERIFY(unten.da && S_ISDIR(unten.mode) && unten.uid == ::getuid());
#endif
    }

    // The other account puts a link of its own in a folder others may write (the
    // shared folder) where the user's sub-folder was, or in a folder of its own
    // there, leading to a private folder of the user's: whatever the user writes
    // "there" is refused with a sentence, and the user's own older file of that
    // name stays. A link of the user's own, or one in a folder only the user may
    // write, is followed as before.
    void aTargetFolderBehindAnotherAccountsLinkIsRefused_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<bool>("fremderVerweis");
        QTest::addColumn<bool>("geteilterOrdner");
        QTest::addColumn<bool>("seinOrdner");
        for (const char *schreiber : {"Privatdatei", "Austauschdatei", "Sicherung", "Druck in eine Datei"}) {
            QTest::addRow("%s, Verweis des anderen im geteilten Ordner", schreiber)
                << QString::fromUtf8(schreiber) << true << true << false;
            QTest::addRow("%s, eigener Verweis im geteilten Ordner", schreiber)
                << QString::fromUtf8(schreiber) << false << true << false;
        }
        QTest::addRow("Austauschdatei, Verweis des anderen im eigenen Ordner") << "Austauschdatei" << true << false << false;
        QTest::addRow("Privatdatei, Verweis des anderen in seinem Ordner im geteilten Ordner")
            << "Privatdatei" << true << true << true;
        QTest::addRow("Austauschdatei, Verweis des anderen in seinem Ordner im geteilten Ordner")
            << "Austauschdatei" << true << true << true;
    }
    void aTargetFolderBehindAnotherAccountsLinkIsRefused()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and links");
#else
        QFETCH(QString, schreiber);
        QFETCH(bool, fremderVerweis);
        QFETCH(bool, geteilterOrdner);
        QFETCH(bool, seinOrdner);
        KV_REQUIRE_ANDERES_KONTO();
        const kvtest::Umask umask;
        QTemporaryDir geteilt;
        QVERIFY(QFile::setPermissions(geteilt.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther |
                                                          (geteilterOrdner ? QFile::WriteOther : QFile::Permissions())));
        QTemporaryDir privat;
        const QString alt = privat.filePath(QStringLiteral("Klasse 4a.dat"));
        QVERIFY(os::writePrivateFile(alt, "eigene ältere Datei"));
        const QString seiner = geteilt.filePath(QStringLiteral("Kollege"));
        if (seinOrdner)
            QVERIFY(kvtest::fremderOrdner(seiner));
        const QString verweis = seinOrdner ? seiner + QStringLiteral("/4a") : geteilt.filePath(QStringLiteral("4a"));
        if (fremderVerweis)
            QVERIFY(kvtest::fremderVerweis(verweis, privat.path()));
        else
            QVERIFY(QFile::link(privat.path(), verweis));
        QString fehler;
        QString datei;
        const bool ok = schreibenAls(schreiber, verweis + QStringLiteral("/Klasse 4a.dat"), fehler, datei);
        const bool abgelehnt = fremderVerweis && geteilterOrdner;
        QCOMPARE(ok, !abgelehnt);
        if (abgelehnt) {
            QVERIFY2(fehler.contains(QStringLiteral("Verknüpfung eines anderen Benutzers")), qPrintable(fehler));
            QFile f(alt);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("eigene ältere Datei"));
            QCOMPARE(QDir(privat.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("Klasse 4a.dat")});
        }
#endif
    }

    // Another account fills the backup's name and every numbered name after it
    // with links that lead nowhere: the backup takes a name no one could predict,
    // made only when free; the links stay.
    void aBackupIsNotBlockedByPlantedNames()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix links");
#else
        KV_REQUIRE_ANDERES_KONTO();
        QTemporaryDir geteilt;
        const QString name = geteilt.filePath(QStringLiteral("KV7_Schule_20240131-1405.bkp"));
        for (int n = 1; n <= 100; ++n) {
            const QString gepflanzt = n == 1 ? name : name.chopped(4) + QStringLiteral("_%1.bkp").arg(n);
            QVERIFY(kvtest::fremderVerweis(gepflanzt, geteilt.filePath(QStringLiteral("nirgends"))));
        }
        QVERIFY(!QFile::exists(name) && os::nameTaken(name));
        QVERIFY(!os::nameTaken(geteilt.filePath(QStringLiteral("nirgends"))));
        QTemporaryDir eigen;
        QString geschrieben;
        try {
            auto quelle = db::Connection::openFile(eigen.filePath(QStringLiteral("quelle.db")), db::KeyRequest{{QStringLiteral("k")}, {}});
            quelle->exec(QStringLiteral("CREATE TABLE Kinder (ID INTEGER PRIMARY KEY, Name TEXT)"));
            quelle->exec(QStringLiteral("INSERT INTO Kinder (Name) VALUES ('Albers')"));
            geschrieben = db::writeBackup(*quelle, name, QStringLiteral("k"), db::BackupInfo{QStringLiteral("Test"), {}, {}}, {});
        } catch (const db::Error &e) {
            QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.engineText()));
        }
        static const QRegularExpression frei(QStringLiteral("^KV7_Schule_20240131-1405_[A-Za-z0-9]{6}\\.bkp$"));
        QVERIFY2(frei.match(QFileInfo(geschrieben).fileName()).hasMatch(), qPrintable(geschrieben));
        QVERIFY(os::isOwnRegularFile(geschrieben));
        try {
            auto sicherung = db::Connection::openFile(geschrieben, db::KeyRequest{{QStringLiteral("k")}, {}}, true);
            QVERIFY(sicherung->tableExists(QStringLiteral("ZLSicherung")));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.engineText()));
        }
        QVERIFY(QFileInfo(name).isSymLink() && QFileInfo(name.chopped(4) + QStringLiteral("_100.bkp")).isSymLink());
        QVERIFY(!QFileInfo::exists(geteilt.filePath(QStringLiteral("nirgends"))));
#endif
    }

    // The other account renames the user's folder "Sicherungen 2025" (two older
    // backups and a sub-folder) in a folder they share to the name of a leftover the
    // clean-ups at start remove: an engine's journal beside a partial backup it
    // plants, a restore's work folder or a repair's journal, each
    // beside the user's own lock of a run that died, which it moves there; or it
    // writes a swap's note naming the folder as the old copy. A lock, a note or a
    // name is no proof: after the clean-up the folder and its files are whole.
    void aLockOrNoteIsNoProof_data()
    {
        QTest::addColumn<QString>("ort");   // where the clean-up runs
        QTest::addColumn<QString>("name");  // what the user's folder is renamed to
        QTest::addColumn<QString>("arbeit"); // the work the moved lock names
        QTest::addColumn<QString>("gepflanzt"); // what the other account puts there of its own
        QTest::newRow("Sicherung, Journal") << "Sicherungsordner" << "Alt.bkp.part-journal" << "Alt.bkp.part" << "Alt.bkp.part";
        QTest::newRow("Sicherung, WAL") << "Sicherungsordner" << "Alt.bkp.part-wal" << "Alt.bkp.part" << "Alt.bkp.part";
        QTest::newRow("Wiederherstellung, Arbeitsordner") << "Datenordner" << ".restore-Ab12Cd" << ".restore-Ab12Cd" << "";
        QTest::newRow("Wiederherstellung, zurückgelegt") << "Datenordner" << ".restore-77" << "" << ".replaced-Alt-77/";
        QTest::newRow("Reparatur, Journal") << "Schulordner" << "Schuldaten.db.neu-journal" << "Schuldaten.db.neu" << "";
        QTest::newRow("Austausch, fremde Notiz") << "Datenordner" << "Sicherungen 2025" << "" << ".swap-Ziel";
    }
    void aLockOrNoteIsNoProof()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners");
#else
        QFETCH(QString, ort);
        QFETCH(QString, name);
        QFETCH(QString, arbeit);
        QFETCH(QString, gepflanzt);
        KV_REQUIRE_ANDERES_KONTO();
        QCOMPARE(TdmData::DatabaseFileName(), QStringLiteral("Schuldaten.db"));
        const kvtest::Umask umask;
        QTemporaryDir daten;
        QVERIFY(QFile::setPermissions(daten.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        // A folder the user shares with the other account, which may rename its entries.
        const QString geteilt = daten.filePath(QStringLiteral("Geteilt"));
        QVERIFY(QDir().mkpath(geteilt));
        QVERIFY(QFile::setPermissions(geteilt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const QDir dir(geteilt);
        const QString sicherungen = dir.filePath(QStringLiteral("Sicherungen 2025"));
        const QStringList alte{QStringLiteral("KV7_Schule_20250131-1405.bkp"), QStringLiteral("KV7_Schule_20250630-0930.bkp")};
        QVERIFY(QDir().mkpath(sicherungen));
        for (const QString &bkp : alte)
            QVERIFY(os::writePrivateFile(QDir(sicherungen).filePath(bkp), bkp.toUtf8()));
        const Eigenes briefe(QDir(sicherungen).filePath(QStringLiteral("Briefe")));
        QVERIFY(briefe.unberuehrt());
        // The user's lock of a backup that died, as the program writes it.
        QVERIFY(kvtest::writeCrashedLock(dir.filePath(QStringLiteral("Sicherung.zip"))));

        const QString ziel = dir.filePath(name);
        bool getan = true;
        QVERIFY(alsAnderesKonto([&] {
            const auto umbenennen = [](const QString &von, const QString &nach) {
                return ::rename(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) == 0;
            };
            if (ziel != sicherungen)
                getan = umbenennen(sicherungen, ziel) && getan;
            if (!arbeit.isEmpty())
                getan = umbenennen(dir.filePath(QStringLiteral("Sicherung.zip.lock")),
                                   os::workLockFile(dir.filePath(arbeit))) && getan;
            if (gepflanzt.endsWith(QLatin1Char('/'))) {
                getan = QDir().mkdir(dir.filePath(gepflanzt)) && getan;
            } else if (gepflanzt.startsWith(QLatin1String(".swap-"))) {
                QFile notiz(dir.filePath(gepflanzt));
                getan = notiz.open(QIODevice::WriteOnly) &&
                        notiz.write("target=Ziel\nreplacement=Neu\naside=Sicherungen 2025\nkeep=0\nstaging=\n"
                                    "companions=\nlabel=Wiederherstellung\n") > 0 && getan;
                QFile zielDatei(dir.filePath(QStringLiteral("Ziel")));
                getan = zielDatei.open(QIODevice::WriteOnly) && zielDatei.write("fremd") == 5 && getan;
            } else if (!gepflanzt.isEmpty()) {
                QFile teil(dir.filePath(gepflanzt));
                getan = teil.open(QIODevice::WriteOnly) && teil.write("SQLite format 3") > 0 && getan;
            }
        }));
        QVERIFY2(getan, "the other account could not rename or plant");
        if (!arbeit.isEmpty())
            QVERIFY(os::isOwnAbandonedWork(dir.filePath(arbeit)));

        if (ort == QLatin1String("Sicherungsordner"))
            ZLRemoveUnfinishedBackups(geteilt);
        else if (ort == QLatin1String("Datenordner"))
            ZLRecoverSwaps(geteilt);
        else
            ZLRecoverSwaps(daten.path());  // the shared folder is a school's

        QVERIFY2(QFileInfo(ziel).isDir(), qPrintable(name + QStringLiteral(" is gone")));
        const Eintrag e = eintrag(ziel);
        QVERIFY(e.da && S_ISDIR(e.mode) && e.uid == ::getuid());
        QStringList erwartet = QStringList(alte) << QStringLiteral("Briefe");
        erwartet.sort();
        QStringList inhalt = QDir(ziel).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        inhalt.sort();
        QCOMPARE(inhalt, erwartet);
        const auto liest = [](const QString &datei, const QByteArray &soll) {
            QFile f(datei);
            return f.open(QIODevice::ReadOnly) && f.readAll() == soll;
        };
        for (const QString &bkp : alte)
            QVERIFY(liest(QDir(ziel).filePath(bkp), bkp.toUtf8()));
        for (int i = 0; i < 5; ++i)
            QVERIFY(liest(QDir(ziel).filePath(QStringLiteral("Briefe/Brief %1.txt").arg(i)), "Eigene Datei"));
#endif
    }

    // The other account exchanges the user's PDF in a shared folder for its own file
    // after the check, when the desktop's opener comes to read it: the viewer reads
    // what was checked, a copy of the user's alone.
    void theViewerShowsWhatWasChecked()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners");
#else
        KV_REQUIRE_ANDERES_KONTO();
        QTemporaryDir geteilt;
        QVERIFY(QFile::setPermissions(geteilt.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const QString pdf = geteilt.filePath(QStringLiteral("Zeugnis Anna.pdf"));
        QVERIFY(os::writePrivateFile(pdf, QByteArray("%PDF-1.4 Anna")));
        const QString fremd = geteilt.filePath(QStringLiteral("fremd.pdf"));
        QVERIFY(kvtest::fremdeDatei(fremd, "%PDF-1.4 fremd"));
        QByteArray gelesen;
        QString gezeigt;
        bool getauscht = false;
        const ShellHooks shell = Shell();
        const auto zurueck = qScopeGuard([&shell] { Shell() = shell; });
        Shell().openUrl = [&](const QString &url) {
            alsAnderesKonto([&] {
                getauscht = ::rename(QFile::encodeName(fremd).constData(), QFile::encodeName(pdf).constData()) == 0;
            });
            gezeigt = QUrl(url).toLocalFile();
            QFile f(gezeigt);
            if (f.open(QIODevice::ReadOnly))
                gelesen = f.readAll();
            return true;
        };
        QVERIFY(OpenDocument(pdf));
        QVERIFY(getauscht);
        QCOMPARE(gelesen, QByteArray("%PDF-1.4 Anna"));
        QCOMPARE(QFileInfo(gezeigt).fileName(), QStringLiteral("Zeugnis Anna.pdf"));
        const Eintrag kopie = eintrag(gezeigt);
        QVERIFY(kopie.da && S_ISREG(kopie.mode) && kopie.uid == ::getuid() && (kopie.mode & 077) == 0);
        const Eintrag ordner = eintrag(QFileInfo(gezeigt).absolutePath());
        QVERIFY(ordner.da && ordner.uid == ::getuid() && (ordner.mode & 077) == 0);
#endif
    }
};

KV_TEST_MAIN(TestGepflanztes)
#include "tst_gepflanztes.moc"
