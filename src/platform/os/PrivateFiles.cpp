#include "platform/os/PrivateFiles.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace os {

namespace {
constexpr QFile::Permissions PrivateDirMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions PrivateFileMode = QFile::ReadOwner | QFile::WriteOwner;
}  // namespace

namespace {

// Creates the missing folders of target, each one private. True when target is a folder afterwards.
bool createMissing(const QString &target)
{
    // The missing folders, from the deepest up to the first that exists.
    QStringList missing;
    for (QString dir = target; !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            break;
        dir = parent;
    }
    for (const QString &dir : std::as_const(missing)) {
#ifdef Q_OS_WIN
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir())
            return false;
#else
        if (!QDir().mkdir(dir, PrivateDirMode) && !QFileInfo(dir).isDir())
            return false;
#endif
    }
    return QFileInfo(target).isDir();
}

QString absoluteTarget(const QString &path)
{
    return QDir::cleanPath(QDir(QDir::fromNativeSeparators(path)).absolutePath());
}

}  // namespace

bool makePrivateDir(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString target = absoluteTarget(path);
    if (!createMissing(target))
        return false;
#ifdef Q_OS_WIN
    return !QFileInfo(target).isSymLink() && !QFileInfo(target).isJunction();
#else
    // The folder is decided on its handle: a link, or a folder someone else made
    // (in a shared place, before us), is never taken for the user's private one.
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    // The user's own folder made before private modes came is closed to others.
    if (ok && (st.st_mode & 077))
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
#endif
}

bool makeNewPrivateDir(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
#ifdef Q_OS_WIN
    // QDir::mkdir fails on a name that is taken.
    return QDir().mkdir(absoluteTarget(path));
#else
    return ::mkdir(QFile::encodeName(absoluteTarget(path)).constData(), S_IRWXU) == 0;
#endif
}

bool makeMissingDirsPrivate(const QString &path)
{
    return !path.trimmed().isEmpty() && createMissing(absoluteTarget(path));
}

namespace {

QString privateTemplate(const QString &target)
{
    const QFileInfo info(QDir::fromNativeSeparators(target));
    // Hidden beside the target, on the same disk, so that the move is one rename;
    // a short name of its own, so that a long target name still leaves room.
    return info.absoluteDir().filePath(QStringLiteral(".kvtmp-") + scratchMark() + QStringLiteral("-XXXXXX"));
}

QString hostKey()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

}  // namespace

bool isAbandonedMark(const QString &mark)
{
    const QString host = mark.section(QLatin1Char('-'), 0, 0);
    bool ok = false;
    const qint64 pid = mark.section(QLatin1Char('-'), 1, 1).toLongLong(&ok);
    return ok && host == hostKey() && pid != QCoreApplication::applicationPid() && !processRunning(pid);
}

QString scratchMark()
{
    return hostKey() + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
}

int removeAbandonedScratch(const QString &folder, const QRegularExpression &pattern)
{
    int removed = 0;
#ifndef Q_OS_WIN
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    const int listed = ::dup(dir);
    DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        ::close(dir);
        return 0;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray raw(entry->d_name);
        const QRegularExpressionMatch match = pattern.match(QFile::decodeName(raw));
        if (match.hasMatch() && isAbandonedMark(match.captured(1)))
            names << raw;
    }
    ::closedir(entries);
    for (const QByteArray &raw : std::as_const(names)) {
        struct stat st {};
        if (::fstatat(dir, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::getuid() && ::unlinkat(dir, raw.constData(), 0) == 0)
            ++removed;
    }
    ::close(dir);
#else
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(info.fileName());
        if (match.hasMatch() && isAbandonedMark(match.captured(1)) && !info.isSymLink() &&
            QFile::remove(info.filePath()))
            ++removed;
    }
#endif
    return removed;
}

int removeAbandonedPrivateCopies(const QString &folder)
{
    static const QRegularExpression own(QStringLiteral("^\\.kvtmp-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    return removeAbandonedScratch(folder, own);
}

PrivateFile::PrivateFile(const QString &fileName)
    : QTemporaryFile(privateTemplate(fileName)), m_target(QDir::fromNativeSeparators(fileName))
{
    // A temporary file is created with owner-only rights from the start.
    setAutoRemove(true);
}

PrivateFile::~PrivateFile() = default;

bool PrivateFile::open(OpenMode mode)
{
    m_cancelled = false;
    m_diskFull = false;
    if (m_target.isEmpty() || QFileInfo(m_target).isDir()) {
        setErrorString(QStringLiteral("Kein gültiger Dateiname: ") + QDir::toNativeSeparators(m_target));
        return false;
    }
    // What a run that died left here half-written goes before anything new.
    removeAbandonedPrivateCopies(QFileInfo(m_target).absolutePath());
    if (QTemporaryFile::open(mode | QIODevice::WriteOnly))
        return true;
    nameFullDisk(1);
    return false;
}

void PrivateFile::cancelWriting()
{
    m_cancelled = true;
    if (isOpen())
        close();
}

qint64 PrivateFile::writeData(const char *data, qint64 len)
{
    const qint64 written = QTemporaryFile::writeData(data, len);
    if (written < len)
        nameFullDisk(len - qMax<qint64>(written, 0));
    return written;
}

void PrivateFile::nameFullDisk(qint64 bytesNeeded)
{
    // Asked while the unfinished copy still takes its room.
    const QString voll = noRoomText(QFileInfo(m_target).absolutePath(), bytesNeeded);
    if (!voll.isEmpty()) {
        m_diskFull = true;
        setErrorString(voll);
    }
}

bool PrivateFile::commit()
{
    if (m_cancelled || !isOpen()) {
        if (errorString().isEmpty() || m_cancelled)
            setErrorString(QStringLiteral("Das Schreiben wurde abgebrochen."));
        return false;
    }
    const bool written = flush() && error() == QFileDevice::NoError;
    if (!written)
        nameFullDisk(1);
    const QString temp = fileName();
    close();
    if (!written || error() != QFileDevice::NoError)
        return false;
    killPoint("privatefile.commit");
#ifdef Q_OS_WIN
    const bool moved = ::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temp).utf16()),
                                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_target).utf16()),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    const bool moved = ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_target).constData()) == 0;
#endif
    if (!moved) {
        setErrorString(QStringLiteral("Die Datei kann nicht an ihren Platz gebracht werden: ") +
                       QDir::toNativeSeparators(m_target));
        return false;
    }
    setAutoRemove(false);
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *errorString)
{
    PrivateFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (errorString)
        *errorString = file.errorString();
    return false;
}

bool copyPrivateFile(const QString &scratchFile, const QString &path, QString *errorString)
{
    QFile scratch(scratchFile);
    if (!scratch.open(QIODevice::ReadOnly)) {
        if (errorString)
            *errorString = scratch.errorString();
        return false;
    }
    return writePrivateFile(path, scratch.readAll(), errorString);
}

bool createEmptyPrivateFile(const QString &path)
{
    return createPrivateFile(path, QByteArray());
}

bool createPrivateFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    // A new file that inherits the folder's ACLs.
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::NewOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return ::close(fd) == 0 && done == bytes.size();
#endif
}

QString createPartialBeside(const QString &target)
{
    const QFileInfo info(QDir::fromNativeSeparators(target));
    static const QRegularExpression left(
        QStringLiteral("^\\..+\\.([0-9a-f]{8}-[0-9]+)-[0-9a-f]{8}\\.part(-journal|-wal|-shm)?$"));
    removeAbandonedScratch(info.absolutePath(), left);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString partial = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                                scratchMark() + QLatin1Char('-') +
                                QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0') +
                                QStringLiteral(".part");
        if (createEmptyPrivateFile(partial))
            return partial;
        if (!QFileInfo(partial).exists() && !QFileInfo(partial).isSymLink())
            break;  // not a name taken by chance: the folder takes no file
    }
    return QString();
}

bool isOwnRegularFile(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && !info.isJunction();
#else
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
#endif
}

bool removeOwnRegularFile(const QString &path)
{
    return isOwnRegularFile(path) && QFile::remove(path);
}

bool renameOwnFileNoReplace(const QString &from, const QString &to)
{
    if (!isOwnRegularFile(from) || to.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_WRITE_THROUGH);
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the no-replace rename: a second name made only when
    // free, then the first one taken away.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Nor links (a FAT stick, some network shares): the name is looked at just before.
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
#endif
}

bool copyProgramFile(const QString &from, const QString &path, QString *errorString)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (errorString)
            *errorString = source.errorString();
        return false;
    }
    PrivateFile file(path);
    const QByteArray bytes = source.readAll();
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
#ifndef Q_OS_WIN
    // Still the user's alone, and runnable as the original is.
    if (ok && QFileInfo(from).isExecutable())
        ok = file.setPermissions(PrivateFileMode | QFile::ExeOwner);
#endif
    if (ok && file.commit())
        return true;
    if (errorString)
        *errorString = file.errorString();
    return false;
}

std::unique_ptr<QTemporaryDir> makeScratchDirBeside(const QString &target)
{
    const QString folder = QFileInfo(QDir::fromNativeSeparators(target)).absolutePath();
    static const QRegularExpression own(QStringLiteral("^\\.kvdir-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    removeOwnFolders(
        folder,
        [](const QString &name) {
            const QRegularExpressionMatch match = own.match(name);
            return match.hasMatch() && isAbandonedMark(match.captured(1));
        },
        [](const QString &, const FolderFacts &) { return true; });
    // QTemporaryDir makes the folder the user's alone (0700).
    return std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.kvdir-") + scratchMark() +
                                           QStringLiteral("-XXXXXX"));
}

QString noRoomText(const QString &folder, qint64 bytesNeeded)
{
    const QStorageInfo disk(folder);
    // A disk that takes no writes at all reports no room: that is not a full one.
    if (!disk.isValid() || disk.isReadOnly() || disk.bytesAvailable() < 0 ||
        disk.bytesAvailable() >= qMax<qint64>(bytesNeeded, 1))
        return QString();
    return QStringLiteral("Im Ordner %1 ist nicht genug Platz frei (der Datenträger ist voll).")
        .arg(QDir::toNativeSeparators(folder));
}

bool makePrivateFile(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    return !path.isEmpty() && QFile::setPermissions(path, PrivateFileMode);
#endif
}

bool makePrivateFile(QFileDevice &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    return true;
#else
    return file.setPermissions(PrivateFileMode);
#endif
}

bool keepOwnPrivate(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.exists() || info.ownerId() != uint(::getuid()))
        return false;
    // Only what others may read, write or enter goes; the owner's own bits stay.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    if (!(info.permissions() & others))
        return true;
    return QFile::setPermissions(path, info.permissions() & ~others);
#endif
}

bool syncPrivate(QSettings &settings)
{
    // A new settings file is made the user's alone before anything is written: the
    // settings writer keeps the modes of the file it replaces.
    const QString file = settings.fileName();
#ifndef Q_OS_WIN
    const QFileInfo info(file);
    if (!file.isEmpty() && !info.exists() && !info.isSymLink() && makeMissingDirsPrivate(info.absolutePath()))
        createEmptyPrivateFile(file);
#endif
    settings.sync();
    if (isOwnRegularFile(file))
        makePrivateFile(file);
    return settings.status() == QSettings::NoError;
}

bool isProgramFile(const QFileInfo &info)
{
#ifdef Q_OS_WIN
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == QLatin1String("exe") || suffix == QLatin1String("com"));
#else
    if (!info.isFile() || !info.isExecutable())
        return false;
    // Files on removable sticks often carry the execute bit: look at the content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const char *kind : {"application/x-executable", "application/x-sharedlib",
                             "application/x-pie-executable", "application/x-shellscript"}) {
        if (type.inherits(QString::fromLatin1(kind)))
            return true;
    }
    return false;
#endif
}

}  // namespace os
