#include "core/ZLDatensicherung.h"
#include "platform/os/RunFolder.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "platform/db/Maintenance.h"
#include "platform/formats/Zip.h"
#include "platform/os/WorkLock.h"
#include "platform/os/KillPoint.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Folder name that holds work in progress of a restore; never part of anything.
const QString RestorePrefix = QStringLiteral(".restore-");

QString tempBase()
{
    const QString ordner = ZLRunDir();
    return !ordner.isEmpty() ? ordner : os::tempFolder();
}

bool sameFile(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Copies every file of the old folder that the restored one lacks into it. The
// old database's journals stay out when the archive brings its own database.
bool keepUnreplacedFiles(const QString &oldFolder, const QString &restored, QString *errorString)
{
    const QDir from(oldFolder);
    const QDir to(restored);
    const bool newDatabase = QFileInfo(to.filePath(TdmData::DatabaseFileName())).isFile();
    QDirIterator it(oldFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = from.relativeFilePath(it.next());
        if (QFileInfo::exists(to.filePath(relative)))
            continue;
        if (newDatabase && relative.startsWith(TdmData::DatabaseFileName()) &&
            TdmData::DatabaseCompanions().contains(relative.mid(TdmData::DatabaseFileName().size())))
            continue;
        const QString target = to.filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !os::copyPrivateFile(from.filePath(relative), target)) {
            *errorString = QStringLiteral("Die Datei kann nicht übernommen werden: ") +
                           QDir::toNativeSeparators(from.filePath(relative));
            return false;
        }
    }
    return true;
}

} // namespace

const QStringList &ZLBackupMasks()
{
    static const QStringList masks = {
        QStringLiteral("*.db"),  QStringLiteral("*.dat"), QStringLiteral("*.blb"), QStringLiteral("*.idx"),
        QStringLiteral("*.xml"), QStringLiteral("*.ini"), QStringLiteral("*.fr3"), QStringLiteral("*.frm"),
        QStringLiteral("*.doc"), QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.wmf"),
        QStringLiteral("*.png"), QStringLiteral("*.txt"), QStringLiteral("*.rtf"), QStringLiteral("*.tbs"),
        QStringLiteral("*.wdv"), QStringLiteral("*.kvz"), QStringLiteral("*.kvl"), QStringLiteral("*.skl"),
        QStringLiteral("*.pdf"),
    };
    return masks;
}

QString ZLBackupZipName(const QString &dataBaseName, const QDateTime &moment)
{
    const QString code = gProg ? gProg->PBackupProgCode : QStringLiteral("KV7_");
    return code + dataBaseName + QLatin1Char('_') + moment.toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".zip");
}

QString ZLUnusedBackupZipFile(const QString &folder, const QString &dataBaseName, const QDateTime &moment)
{
    const QString name = ZLBackupZipName(dataBaseName, moment);
    QString file = QDir(folder).filePath(name);
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = QDir(folder).filePath(name.chopped(4) + QStringLiteral("_%1.zip").arg(n));
    return file;
}

TZLBackupResult ZLWriteBackupZip(const QString &dataDir, const QString &dataBaseName, const QString &zipFile,
                                 const QString &comment, const TZLBackupProgress &progress,
                                 const std::function<void()> &beforeTest)
{
    TZLBackupResult result;
    const QString folder = QDir(dataDir).filePath(dataBaseName);
    const QString dbFile = QDir(folder).filePath(TdmData::DatabaseFileName());

    // The files of the masks, each once, the database file and its journals apart.
    QStringList files;
    QSet<QString> seen;
    for (const QString &mask : ZLBackupMasks()) {
        QStringList found;
        FindFilesRecursive(folder, mask, found, true);
        for (const QString &relative : found) {
            // By exact name: "Foto.JPG" and "foto.jpg" are two files.
            if (seen.contains(relative) || sameFile(QDir(folder).filePath(relative), dbFile))
                continue;
            seen.insert(relative);
            files << relative;
        }
    }

    const os::RunFolder staging(QStringLiteral("Sicherung"), tempBase());
    QStringList databaseParts; // (entry name, source file) pairs for the database itself
    if (QFileInfo(dbFile).isFile()) {
        if (!staging.isValid()) {
            result.errorString = staging.errorString();
            return result;
        }
        db::Connection *open = dmData ? dmData->Connection() : nullptr;
        if (open && open->engine() == db::Engine::SQLite && sameFile(open->filePath(), dbFile)) {
            // The open database: a consistent copy, with every committed change.
            const QString copy = staging.filePath(TdmData::DatabaseFileName());
            try {
                auto target = db::Connection::openFile(copy, db::KeyRequest{{open->key()}, {}});
                db::copyFile(*open, *target);
            } catch (const db::Error &e) {
                result.errorString = e.message();
                return result;
            }
            databaseParts << TdmData::DatabaseFileName() << copy;
        } else {
            databaseParts << TdmData::DatabaseFileName() << dbFile;
            for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")})
                if (QFileInfo(dbFile + suffix).isFile())
                    databaseParts << TdmData::DatabaseFileName() + suffix << dbFile + suffix;
        }
    }
    if (files.isEmpty() && databaseParts.isEmpty()) {
        result.cancelled = true;
        return result;
    }

    // The ZIP library writes the archive under a temporary name beside it; this
    // lock tells a program starting meanwhile that it is no leftover.
    os::WorkLock writing(zipFile);
    formats::ZipWriter zip;
    if (!zip.create(zipFile)) {
        result.errorString = zip.errorString();
        return result;
    }
    zip.setComment(comment);
    zip.setCompressionLevel(6);
    const QString prefix = dataBaseName + QLatin1Char('/');
    bool added = true;
    for (qsizetype i = 0; i + 1 < databaseParts.size(); i += 2) {
        added = added && zip.addFile(prefix + databaseParts.at(i), databaseParts.at(i + 1));
        ++result.count;
    }
    for (const QString &relative : files) {
        added = added && zip.addFile(prefix + relative, QDir(folder).filePath(relative));
        ++result.count;
    }
    bool cancelled = false;
    const bool closed = added && zip.close([&](int perMille) {
        os::killPoint("zipbackup.write");
        if (progress && !progress(perMille))
            cancelled = true;
        return !cancelled;
    });
    if (!closed) {
        zip.discard();
        result.count = 0;
        result.cancelled = cancelled;
        if (!cancelled)
            result.errorString = zip.errorString();
        return result;
    }

    if (beforeTest)
        beforeTest();
    formats::ZipReader check;
    int entries = 0;
    if (check.open(zipFile)) {
        for (const formats::ZipEntry &entry : check.entries())
            entries += entry.isDir ? 0 : 1;
    }
    if (!check.isOpen() || entries != result.count || !check.test()) {
        check.close();
        QFile::remove(zipFile);
        result.testFailed = true;
        result.errorString = QStringLiteral("Die Sicherungsdatei enthält fehlerhafte Dateien");
        return result;
    }
    result.ok = true;
    return result;
}

TZLRestoreCheck ZLCheckBackupZip(const QString &zipFile)
{
    TZLRestoreCheck check;
    formats::ZipReader zip;
    if (!zip.open(zipFile))
        return check;
    check.comment = zip.comment();
    const QList<formats::ZipEntry> entries = zip.entries();
    bool safe = true;
    int files = 0;
    for (const formats::ZipEntry &entry : entries) {
        const QString relative = formats::ZipReader::safeRelativePath(entry.name);
        if (entry.isLink || relative.isEmpty()) {
            safe = false;
            continue;
        }
        QString path = relative;
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString first = path.section(QLatin1Char('/'), 0, 0);
        if (check.dataBaseName.isEmpty())
            check.dataBaseName = first;
        // Every entry lies in the one database folder (the folder's own entry aside).
        if (first != check.dataBaseName || (!path.contains(QLatin1Char('/')) && !entry.isDir))
            safe = false;
        files += entry.isDir ? 0 : 1;
    }
    check.archive = files > 0;
    if (MakeValidFileName(check.dataBaseName, false) != check.dataBaseName ||
        check.dataBaseName.startsWith(QLatin1Char('.')))
        check.dataBaseName.clear();
    check.safe = safe && !check.dataBaseName.isEmpty();
    return check;
}

TZLRestoreResult ZLRestoreBackupZip(const QString &zipFile, const QString &dataDir,
                                    const QString &dataBaseName, const TZLBackupProgress &progress)
{
    TZLRestoreResult result;
    const TZLRestoreCheck check = ZLCheckBackupZip(zipFile);
    if (!check.archive || !check.safe || check.dataBaseName != dataBaseName) {
        result.errorString =
            QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine verwendbaren Daten.");
        return result;
    }
    if (!ForceDirectoriesSafe(dataDir)) {
        result.errorString = QStringLiteral("Der Datenordner kann nicht angelegt werden.");
        return result;
    }
    // Beside the target, so that the final step is a rename on the same disk.
    os::RunFolder staging(RestorePrefix.chopped(1), dataDir);
    if (!staging.isValid()) {
        const QString voll = NoRoomText(dataDir, 1);
        result.errorString = voll.isEmpty() ? staging.errorString()
                                            : QStringLiteral("Die Datensicherung kann nicht wiederhergestellt werden: ") + voll;
        return result;
    }
    // Work in progress until the swap has noted it: a start meanwhile leaves it be,
    // a start after a crash removes it.
    const os::WorkLock extracting(staging.path());
    formats::ZipReader zip;
    if (!zip.open(zipFile)) {
        result.errorString = zip.errorString();
        return result;
    }
    const formats::ZipExtractResult extracted =
        zip.extractAll(staging.path(), formats::ExistingFiles::Overwrite, [&](qint64 done, qint64 total) {
            os::killPoint("ziprestore.extract");
            return !progress || progress(total > 0 ? int(done * 1000 / total) : 0);
        });
    zip.close();
    if (!extracted.ok) {
        result.cancelled = extracted.cancelled;
        // The folder being filled is hidden from the user: name the one he knows.
        result.errorString =
            extracted.diskFull
                ? QStringLiteral("Die Datensicherung kann nicht wiederhergestellt werden: Im Datenordner %1 ist "
                                 "nicht genug Platz frei (der Datenträger ist voll). Die vorhandene Datenbank "
                                 "bleibt unverändert.")
                      .arg(QDir::toNativeSeparators(dataDir))
                : extracted.errorString;
        return result;
    }

    const QString target = QDir(dataDir).filePath(dataBaseName);
    const QString restored = staging.filePath(dataBaseName);
    // The archive's database is opened with its key and checked before anything is
    // swapped: a file that does not open, or one that carries a trigger, a view or
    // a table of its own, would take the school's place unseen.
    if (!QFileInfo(QDir(restored).filePath(TdmData::DatabaseFileName())).isFile()) {
        result.errorString = QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine Datenbank (") +
                             TdmData::DatabaseFileName() + QStringLiteral(").");
        return result;
    }
    try {
        TdmData::CheckSchoolFolder(restored, target);
    } catch (const db::Error &e) {
        result.errorString = QStringLiteral("Die Sicherungsdatei wird nicht verwendet. ") + FehlerText(e);
        return result;
    }
    // Files of the old folder that the archive does not bring stay (documents,
    // pictures and other files the backup's masks leave out).
    if (QFileInfo(target).isDir() && !keepUnreplacedFiles(target, restored, &result.errorString))
        return result;
    const QString id = QFileInfo(staging.path()).fileName().section(QLatin1Char('-'), -1);
    const TZLSwap swap{target, restored, ZLSwapAsideName(target, id), false, staging.path(), {},
                       QStringLiteral("Wiederherstellung der Datenbank ") + dataBaseName};
    // From here on the swap owns the work folder, also across a crash.
    staging.setAutoRemove(false);
    QString error;
    if (!ZLSwapIn(swap, &error)) {
        staging.remove();
        result.errorString = QFileInfo::exists(target)
                                 ? QStringLiteral("Die vorhandene Datenbank wird gerade verwendet und kann nicht "
                                                  "ersetzt werden.")
                                 : QStringLiteral("Die Datenbank kann nicht in den Datenordner kopiert werden.");
        return result;
    }
    result.ok = true;
    return result;
}
