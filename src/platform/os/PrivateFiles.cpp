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
#include <QTemporaryDir>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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

#ifdef Q_OS_WIN
const wchar_t *wide(const QString &nativePath)
{
    return reinterpret_cast<const wchar_t *>(nativePath.utf16());
}
#else
// What tells a regular file of the user's from any other (device and number); empty
// for anything else (a link, a folder, another account's file).
QByteArray idOf(const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return QByteArray();
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

QByteArray idOfHandle(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? idOf(st) : QByteArray();
}

// Renames from (in the folder fromDir) to to (in toDir) only when to is free: 0,
// EEXIST when it is taken, or the error.
int renameNoReplaceAt(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system without the no-replace rename: a second name made only when
    // free, then the first one taken away.
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
        ::unlinkat(fromDir, from.constData(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Nor links (a FAT stick, some network shares): the name is looked at just before.
    struct stat st {};
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

int renameNoReplace(const QByteArray &source, const QByteArray &target)
{
    return renameNoReplaceAt(AT_FDCWD, source, AT_FDCWD, target);
}

// True when the open folder holds no entry.
bool isEmptyFolder(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            empty = false;
    }
    ::closedir(dir);
    return empty;
}

// The name an open handle has on this system: it leads to what the handle holds,
// wherever the name it was opened by went meanwhile. byName where the system
// names no handles.
QString handlePath(int fd, const QString &byName)
{
    static const bool named = QFileInfo(QStringLiteral("/proc/self/fd")).isDir();
    return named ? QStringLiteral("/proc/self/fd/%1").arg(fd) : byName;
}
#endif

#ifdef Q_OS_WIN
// The same for a name, without following a link.
QByteArray idOfName(const QString &path)
{
    const HANDLE h = ::CreateFileW(wide(QDir::toNativeSeparators(path)), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return QByteArray();
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return QByteArray();
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':' +
           QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}
#endif

enum class Moved { Done, Taken, Failed };

#ifdef Q_OS_WIN
// Gives the finished file at from (in a private folder) the name to beside its
// target. What stands at to is replaced only when existing allows it and it is
// the user's own regular file; a link, a folder or another account's file stays.
Moved moveOut(const QString &from, const QString &to, PartialFile::Existing existing)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (::MoveFileExW(wide(source), wide(target), MOVEFILE_WRITE_THROUGH))
        return Moved::Done;
    const DWORD failure = ::GetLastError();
    if (failure != ERROR_ALREADY_EXISTS && failure != ERROR_FILE_EXISTS)
        return Moved::Failed;
    if (existing == PartialFile::Existing::Keep || idOfName(to).isEmpty())
        return Moved::Taken;
    return ::MoveFileExW(wide(source), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Moved::Done
               : Moved::Failed;
}
#else
// The same between open folders: from in the private folder fromDir, to in the
// target's folder toDir.
Moved moveOutAt(int fromDir, const QByteArray &from, int toDir, const QByteArray &to, PartialFile::Existing existing)
{
    const int rc = renameNoReplaceAt(fromDir, from, toDir, to);
    if (rc == 0)
        return Moved::Done;
    if (rc != EEXIST)
        return Moved::Failed;
    struct stat st {};
    if (existing == PartialFile::Existing::Keep || ::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        idOf(st).isEmpty())
        return Moved::Taken;
#ifdef RENAME_EXCHANGE
    // Swapped in one step, then what came into the private folder is looked at:
    // the user's own file goes, anything else is swapped back.
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_EXCHANGE) == 0) {
        if (::fstatat(fromDir, from.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !idOf(st).isEmpty()) {
            ::unlinkat(fromDir, from.constData(), 0);
            return Moved::Done;
        }
        ::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_EXCHANGE);
        return Moved::Taken;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return Moved::Failed;
#endif
    // Without the exchange (a FAT stick, some network shares): the name as just looked at.
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? Moved::Done : Moved::Failed;
}
#endif

QString takenText(const QString &target, PartialFile::Existing existing)
{
    const QString shown = QDir::toNativeSeparators(target);
    if (existing == PartialFile::Existing::Keep)
        return QStringLiteral("Die Datei %1 gibt es bereits; sie wird nicht ersetzt.").arg(shown);
    return QStringLiteral("Unter dem Namen %1 steht eine Verknüpfung, ein Ordner oder die Datei eines anderen "
                          "Benutzers; sie wird nicht ersetzt.")
        .arg(shown);
}

QString swappedText(const QString &target)
{
    return QStringLiteral("Die Datei %1 wurde während des Schreibens ausgetauscht und wird nicht verwendet.")
        .arg(QDir::toNativeSeparators(target));
}

QString folderSwappedText(const QString &target)
{
    return QStringLiteral("Der private Arbeitsordner neben der Datei %1 wurde während des Schreibens umbenannt oder "
                          "durch etwas anderes ersetzt. Die Datei wird deshalb nicht geschrieben.")
        .arg(QDir::toNativeSeparators(target));
}

QString notMovedText(const QString &target)
{
    return QStringLiteral("Die Datei kann nicht an ihren Platz gebracht werden: ") + QDir::toNativeSeparators(target);
}

}  // namespace

QString cannotWriteText(const QString &folder, int error)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QString anderer = QStringLiteral(" Bitte wählen Sie einen anderen Ordner.");
#ifndef Q_OS_WIN
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("In den Ordner %1 dürfen Sie nicht schreiben (fehlende Schreibrechte).").arg(shown) +
               anderer;
    case EROFS:
        return QStringLiteral("Der Ordner %1 liegt auf einem schreibgeschützten Datenträger.").arg(shown) + anderer;
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Im Ordner %1 ist nicht genug Platz frei (der Datenträger ist voll).").arg(shown) +
               anderer;
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Den Ordner %1 gibt es nicht (mehr); vielleicht wurde der Datenträger entfernt.")
                   .arg(shown) +
               anderer;
    case ENAMETOOLONG:
        return QStringLiteral("Der Pfad des Ordners %1 ist für diesen Datenträger zu lang.").arg(shown) + anderer;
    default:
        break;
    }
#else
    Q_UNUSED(error);
#endif
    return QStringLiteral("Im Ordner %1 kann keine Datei angelegt werden; der Datenträger lässt es nicht zu.")
               .arg(shown) +
           anderer;
}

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

QString randomNameSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

namespace {

std::function<void(const QString &)> &scratchWatcher()
{
    static std::function<void(const QString &)> watcher;
    return watcher;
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

namespace {

const QRegularExpression &privateCopyName()
{
    static const QRegularExpression own(QStringLiteral("^\\.kvtmp-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    return own;
}

// The names earlier versions gave a partial beside its target
// (".<name>.<mark>-<8 hex digits>.part"), with the engine's files.
const QRegularExpression &earlierPartialName()
{
    static const QRegularExpression earlier(
        QStringLiteral("^\\..+\\.([0-9a-f]{8}-[0-9]+)-[0-9a-f]{8}\\.part(-journal|-wal|-shm)?$"));
    return earlier;
}

#ifndef Q_OS_WIN
int removeAbandonedScratchAt(int dir, const QRegularExpression &pattern)
{
    int removed = 0;
    const int listed = ::dup(dir);
    DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    ::rewinddir(entries);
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
    return removed;
}
#endif

}  // namespace

int removeAbandonedScratch(const QString &folder, const QRegularExpression &pattern)
{
    int removed = 0;
#ifndef Q_OS_WIN
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    removed = removeAbandonedScratchAt(dir, pattern);
    ::close(dir);
#else
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(info.fileName());
        // Not through the guarded helpers: removing takes a name away and follows no
        // link; whoever could put something under it meanwhile could remove that too.
        if (match.hasMatch() && isAbandonedMark(match.captured(1)) && !info.isSymLink() &&
            QFile::remove(info.filePath()))
            ++removed;
    }
#endif
    return removed;
}

int removeAbandonedPrivateCopies(const QString &folder)
{
    return removeAbandonedScratch(folder, privateCopyName());
}

PrivateFile::PrivateFile(const QString &fileName) : m_target(QDir::fromNativeSeparators(fileName)) {}

PrivateFile::~PrivateFile()
{
    // The unfinished copy is closed before its folder goes, with all it holds.
    close();
}

bool PrivateFile::open(OpenMode mode)
{
    m_cancelled = false;
    m_diskFull = false;
    if (m_target.isEmpty() || QFileInfo(m_target).isDir()) {
        setErrorString(QStringLiteral("Kein gültiger Dateiname: ") + QDir::toNativeSeparators(m_target));
        return false;
    }
#ifdef Q_OS_WIN
    // What a run that died left here half-written goes before anything new
    // (elsewhere the private folder's maker does it, in the folder it holds).
    removeAbandonedPrivateCopies(QFileInfo(m_target).absolutePath());
#endif
    // Written in a private folder on the target's disk, so that the move is one
    // rename and nobody can put anything under the copy's name meanwhile. The copy
    // has a short name of its own, so that a long target name still leaves room.
    m_folder = makeScratchDirBeside(m_target);
    if (m_folder->isValid()) {
        m_name = QStringLiteral(".kvtmp-") + scratchMark() + QLatin1Char('-') + randomNameSuffix();
        if (m_folder->createFile(m_name, *this, mode | QIODevice::WriteOnly))
            return true;
        setErrorString(QStringLiteral("Die Datei kann nicht angelegt werden: ") + QDir::toNativeSeparators(m_target));
    } else {
        setErrorString(m_folder->errorString());
    }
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
    const qint64 written = QFile::writeData(data, len);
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
#ifdef Q_OS_WIN
    // The open copy cannot be renamed or replaced on this system.
    const QByteArray id;
#else
    // Its name must still hold the file written: the handle against the name.
    const QByteArray id = idOfHandle(handle());
#endif
    // Closing flushes again and, on a full disk, puts the system's bare text over
    // the one that names the disk and the room it lacks.
    const QString grund = errorString();
    close();
    if (!written || error() != QFileDevice::NoError) {
        if (m_diskFull)
            setErrorString(grund);
        return false;
    }
#ifndef Q_OS_WIN
    if (id.isEmpty()) {
        setErrorString(swappedText(m_target));
        return false;
    }
#endif
    killPoint("privatefile.commit");
    QString why;
    if (m_folder->moveOut(m_name, m_target, PartialFile::Existing::ReplaceOwn, id, &why))
        return true;
    setErrorString(why);
    return false;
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

namespace {

// A new file of the user's alone with bytes, never one that stands at path already
// nor a link's target; id tells the file made, as its handle says.
bool createNewFile(const QString &path, const QByteArray &bytes, QByteArray *id = nullptr)
{
#ifdef Q_OS_WIN
    // A new file that inherits the folder's ACLs.
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::NewOnly))
        return false;
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (id)
        *id = idOfName(path);
    return ok;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (id)
        *id = idOfHandle(fd);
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

}  // namespace

bool createEmptyPrivateFile(const QString &path)
{
    return createNewFile(path, QByteArray());
}

bool createPrivateFile(const QString &path, const QByteArray &bytes)
{
    return createNewFile(path, bytes);
}

PartialFile::PartialFile(const QString &target)
    : m_folder(makeScratchDirBeside(target)), m_target(QDir::fromNativeSeparators(target))
{
#ifdef Q_OS_WIN
    // What runs that died left beside the target under the names earlier versions
    // gave a partial (elsewhere the private folder's maker does it, in the folder it holds).
    removeAbandonedScratch(QFileInfo(m_target).absolutePath(), earlierPartialName());
#endif
    if (!m_folder->isValid())
        return;
    // Named after the target inside, so that the engine's companion files show what they belong to.
    m_name = QFileInfo(m_target).fileName() + QStringLiteral(".part");
    QFile made;
    if (m_folder->createFile(m_name, made, QIODevice::WriteOnly, &m_id) && !m_id.isEmpty())
        m_path = m_folder->filePath(m_name);
}

PartialFile::~PartialFile() = default;

QString PartialFile::errorString() const
{
    if (isValid())
        return QString();
    return !m_folder->isValid() ? m_folder->errorString()
                                : QStringLiteral("Die Datei %1 kann nicht angelegt werden.")
                                      .arg(QDir::toNativeSeparators(m_target));
}

bool PartialFile::commit(Existing existing, QString *error, bool *taken)
{
    return commitTo(m_target, existing, error, taken);
}

bool PartialFile::commitTo(const QString &target, Existing existing, QString *error, bool *taken)
{
    if (taken)
        *taken = false;
    const QString to = QDir::fromNativeSeparators(target);
    if (m_path.isEmpty()) {
        if (error)
            *error = !m_folder->isValid() ? m_folder->errorString()
                                          : QStringLiteral("Die Datei %1 kann nicht angelegt werden.")
                                                .arg(QDir::toNativeSeparators(to));
        return false;
    }
    if (!m_folder->moveOut(m_name, to, existing, m_id, error, taken))
        return false;
    m_path.clear();
    return true;
}

bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || info.isJunction();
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
    // Not through the guarded helpers: removing takes a name away and follows no
    // link; whoever could put something under it meanwhile could remove that too.
    return isOwnRegularFile(path) && QFile::remove(path);
}

bool renameOwnFileNoReplace(const QString &from, const QString &to)
{
    if (!isOwnRegularFile(from) || to.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    return ::MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
                         MOVEFILE_WRITE_THROUGH);
#else
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)) == 0;
#endif
}

bool copyOwnFileChecked(const QString &from, const QString &to, QString *errorString)
{
    const auto fail = [errorString](const QString &text) {
        if (errorString)
            *errorString = text;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(from);
    QFile in;
#ifdef Q_OS_WIN
    const HANDLE h = ::CreateFileW(wide(QDir::toNativeSeparators(from)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(shown));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        ::CloseHandle(h);
        return fail(QStringLiteral("Die Datei %1 ist keine gewöhnliche Datei.").arg(shown));
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
    if (fd < 0) {
        ::CloseHandle(h);
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(shown));
    }
#else
    // Not a link, nor a pipe that would keep the reader waiting.
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(shown));
    if (idOfHandle(fd).isEmpty()) {
        ::close(fd);
        return fail(QStringLiteral("Die Datei %1 ist keine gewöhnliche Datei von Ihnen.").arg(shown));
    }
#endif
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
#ifdef Q_OS_WIN
        ::_close(fd);
#else
        ::close(fd);
#endif
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(shown));
    }
    QFile out;
#ifdef Q_OS_WIN
    out.setFileName(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
#else
    const int copy = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (copy < 0 || !out.open(copy, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
#endif
        return fail(QStringLiteral("Die Kopie %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(to)));
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush() && in.error() == QFileDevice::NoError;
    out.close();
    if (!ok) {
        removeOwnRegularFile(to);
        const QString full = noRoomText(QFileInfo(to).absolutePath(), 1);
        return fail(!full.isEmpty() ? full
                                    : QStringLiteral("Die Kopie %1 kann nicht geschrieben werden.")
                                          .arg(QDir::toNativeSeparators(to)));
    }
    return true;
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

namespace {

// The names of the private folders of runs of this computer that have ended.
bool abandonedScratchDirName(const QString &name)
{
    static const QRegularExpression own(QStringLiteral("^\\.kvdir-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = own.match(name);
    return match.hasMatch() && isAbandonedMark(match.captured(1));
}

// The name only says which folders to look at; only those that prove themselves
// made by the program (its mark, written with the user's secret for that very
// folder) go.
bool provenScratchDir(const QString &, const FolderFacts &facts)
{
    return facts.provenOwn;
}

#ifndef Q_OS_WIN
int removeAbandonedScratchDirsAt(int folderFd)
{
    return removeOwnFoldersAt(folderFd, abandonedScratchDirName, provenScratchDir);
}

// The files a writer makes in its private folder: the copies of the private
// writer, the engine's file and its companions, a workbook's, the folder's mark.
bool scratchFileName(const QByteArray &raw)
{
    static const QRegularExpression own(QStringLiteral(
        "^(\\.kvtmp-[0-9a-f]{8}-[0-9]+-[A-Za-z0-9]{6}|.+\\.part(-journal|-wal|-shm)?|out\\.xlsx|\\.kvmarke)$"));
    return own.match(QFile::decodeName(raw)).hasMatch();
}

// On a disk that keeps no folder to its owner no folder proves itself the
// program's, and what a run that died left there (with the pupils' rows in its
// copy) would stay for good. From the folders of such runs beside ownName on
// the same disk, only regular files under the names a writer gives its files go,
// each decided where it stands; no folder inside is entered, and the folder goes
// only when nothing else is left in it. Whoever could put a file of the user's
// under such a name there may write that folder and remove the file anyway.
void removeUnprovenScratchLeftovers(int parentFd, const QByteArray &ownName)
{
    struct stat own {};
    if (::fstatat(parentFd, ownName.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const int listFd = ::openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw != ownName && abandonedScratchDirName(QFile::decodeName(raw)))
            names << raw;
    }
    ::closedir(dir);
    for (const QByteArray &raw : std::as_const(names)) {
        const int fd = ::openat(parentFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A folder closed to others is left to the proof of the mark.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && st.st_dev == own.st_dev &&
            (st.st_mode & 077) != 0) {
            const int innerList = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR *inner = innerList >= 0 ? ::fdopendir(innerList) : nullptr;
            QList<QByteArray> files;
            while (inner) {
                const dirent *entry = ::readdir(inner);
                if (!entry)
                    break;
                if (scratchFileName(QByteArray(entry->d_name)))
                    files << QByteArray(entry->d_name);
            }
            if (inner)
                ::closedir(inner);
            else if (innerList >= 0)
                ::close(innerList);
            for (const QByteArray &file : std::as_const(files)) {
                struct stat f {};
                if (::fstatat(fd, file.constData(), &f, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(f.st_mode) &&
                    f.st_uid == ::getuid())
                    ::unlinkat(fd, file.constData(), 0);
            }
            if (isEmptyFolder(fd))
                removeHeldEmptyFolder(parentFd, raw, fd);
        }
        ::close(fd);
    }
}
#endif

}  // namespace

int removeAbandonedScratchDirs(const QString &folder)
{
    return removeOwnFolders(folder, abandonedScratchDirName, provenScratchDir);
}

namespace {

#ifndef Q_OS_WIN
// Whether a link another account may have put where it stands is followed: one
// of the user's own is; one of another account only in a folder that only the
// user or the system may write (else it may lead anywhere the user may write, as
// the system itself refuses to follow such links in shared folders with the
// sticky bit). Judged on the link itself and on the open folder that holds it.
bool linkTrusted(const struct stat &link, int holderFd)
{
    if (link.st_uid == ::getuid())
        return true;
    struct stat holder {};
    return ::fstat(holderFd, &holder) == 0 && !(holder.st_mode & (S_IWGRP | S_IWOTH)) &&
           (holder.st_uid == ::getuid() || holder.st_uid == 0);
}

// Opens folder one part at a time from the root, each part without following a
// link; a link on the way is read where it stands (on the folder handle that holds
// it) and judged there, so that nothing swapped in after the judgement is
// followed. The open folder, or -1: then refusedLink names a link not followed
// (empty when the way itself failed, errno telling why).
int openFolderJudged(const QString &folder, QString *refusedLink)
{
    refusedLink->clear();
    QStringList rest = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The folders of the way so far, the last one open; their names for the messages.
    QList<int> way;
    QStringList names;
    const auto closeAll = [&way] {
        for (const int fd : std::as_const(way))
            ::close(fd);
        way.clear();
    };
    const auto fail = [&](int error) {
        closeAll();
        errno = error;
        return -1;
    };
    const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return -1;
    way << root;
    int links = 0;
    while (!rest.isEmpty()) {
        const QString part = rest.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (way.size() > 1) {
                ::close(way.takeLast());
                names.removeLast();
            }
            continue;
        }
        const QByteArray raw = QFile::encodeName(part);
        const int next = ::openat(way.last(), raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            way << next;
            names << part;
            continue;
        }
        const int error = errno;
        struct stat st {};
        if ((error != ELOOP && error != ENOTDIR) ||
            ::fstatat(way.last(), raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return fail(error);
        if (!linkTrusted(st, way.last())) {
            *refusedLink = QLatin1Char('/') + (names + QStringList{part}).join(QLatin1Char('/'));
            return fail(ELOOP);
        }
        char target[4096];
        const ssize_t n = ::readlinkat(way.last(), raw.constData(), target, sizeof target - 1);
        if (n <= 0 || ++links > 40)
            return fail(ELOOP);
        const QString to = QFile::decodeName(QByteArray(target, int(n)));
        if (to.startsWith(QLatin1Char('/'))) {
            while (way.size() > 1)
                ::close(way.takeLast());
            names.clear();
        }
        rest = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
    }
    const int opened = way.takeLast();
    closeAll();
    return opened;
}
#endif

}  // namespace

ScratchFolder::ScratchFolder(const QString &target) : ScratchFolder(target, QString()) {}

ScratchFolder::ScratchFolder(const QString &target, const QString &name) : m_target(QDir::fromNativeSeparators(target))
{
    const QString folder = QFileInfo(m_target).absolutePath();
    const QString prefix = QStringLiteral(".kvdir-") + scratchMark() + QLatin1Char('-');
    QString made;
#ifdef Q_OS_WIN
    removeAbandonedScratchDirs(folder);
    m_error = cannotWriteText(folder, 0);
    if (name.isEmpty()) {
        m_dir = std::make_unique<QTemporaryDir>(folder + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
        if (!m_dir->isValid())
            return;
        made = m_dir->path();
        markOwnFolder(made);
    } else {
        const QString path = folder + QLatin1Char('/') + name;
        if (!makeNewPrivateDir(path) || !markOwnFolder(path, &m_identity))
            return;
        made = m_path = path;
    }
#else
    // The target's folder is held from here on: the sweep, the write and the move
    // all act in the folder judged, whatever is renamed on the way meanwhile.
    QString link;
    m_parent = openFolderJudged(folder, &link);
    if (m_parent < 0) {
        if (link.isEmpty()) {
            m_error = cannotWriteText(folder, errno);
            return;
        }
        const QString ueber = QDir::cleanPath(link) == QDir::cleanPath(folder)
                                  ? QString()
                                  : QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(link));
        m_error = QStringLiteral("Der Ordner %1 wird über eine Verknüpfung eines anderen Benutzers in einem Ordner "
                                 "erreicht, in dem auch andere schreiben dürfen%2. Dorthin wird nichts geschrieben; "
                                 "bitte wählen Sie den Ordner selbst.")
                      .arg(QDir::toNativeSeparators(folder), ueber);
        return;
    }
    // What runs that died left here goes first (on a full disk it makes the room):
    // their folders, the private writer's copies and the partials of earlier versions.
    removeAbandonedScratchDirsAt(m_parent);
    removeAbandonedScratchAt(m_parent, privateCopyName());
    removeAbandonedScratchAt(m_parent, earlierPartialName());
    m_error = cannotWriteText(folder, 0);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = QFile::encodeName(name.isEmpty() ? prefix + randomNameSuffix() : name);
        if (::mkdirat(m_parent, candidate.constData(), S_IRWXU) != 0) {
            if (errno == EEXIST && name.isEmpty())
                continue;
            m_error = cannotWriteText(folder, errno);
            return;
        }
        // Decided on its handle: the new folder of the user's, empty and open to
        // nobody else. What another account put under the name meanwhile (a link,
        // a folder of its own or of the user's) is neither used nor touched.
        const int fd = ::openat(m_parent, candidate.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Marked the program's at once, so that a run that dies leaves it provably
        // its own; on a disk that keeps no folder to its owner it is a plain work
        // folder, and the file is still written whole and moved into place.
        const bool ok = fd >= 0 && isEmptyFolder(fd) && markOwnFolderAt(fd, nullptr, &m_private);
        if (!ok) {
            // What was made here and is still empty goes again; nothing else is touched.
            if (fd >= 0) {
                if (isEmptyFolder(fd))
                    removeHeldEmptyFolder(m_parent, candidate, fd);
                ::close(fd);
            }
            m_error = QStringLiteral("Im Ordner %1 wurde der eben angelegte Arbeitsordner von einem anderen Programm "
                                     "verändert. Es wird nichts geschrieben; bitte versuchen Sie es erneut oder "
                                     "wählen Sie einen anderen Ordner.")
                          .arg(QDir::toNativeSeparators(folder));
            return;
        }
        m_fd = fd;
        m_name = candidate;
        made = folder + QLatin1Char('/') + QFile::decodeName(candidate);
        break;
    }
    if (m_fd < 0)
        return;
    // What a run that died left on such a disk was never provably the program's:
    // only its own files go, and the folder only when nothing else is in it.
    if (!m_private)
        removeUnprovenScratchLeftovers(m_parent, m_name);
#endif
    m_error.clear();
    if (scratchWatcher())
        scratchWatcher()(made);
}

ScratchFolder::~ScratchFolder()
{
#ifdef Q_OS_WIN
    if (!m_path.isEmpty()) {
        const QByteArray made = m_identity;
        removeOwnFolder(m_path, [&made](const FolderFacts &facts) { return facts.identity == made; });
    }
#else
    // Emptied through its handle; its name goes only while it still holds the folder.
    if (m_fd >= 0) {
        removeHeldFolder(m_parent, m_name, m_fd);
        ::close(m_fd);
    }
    if (m_parent >= 0)
        ::close(m_parent);
#endif
}

bool ScratchFolder::isValid() const
{
#ifdef Q_OS_WIN
    return (m_dir && m_dir->isValid()) || !m_path.isEmpty();
#else
    return m_fd >= 0;
#endif
}

QString ScratchFolder::path() const
{
    if (!isValid())
        return QString();
#ifdef Q_OS_WIN
    return m_dir ? m_dir->path() : m_path;
#else
    return handlePath(m_fd, QFileInfo(m_target).absolutePath() + QLatin1Char('/') + QFile::decodeName(m_name));
#endif
}

QString ScratchFolder::filePath(const QString &name) const
{
    return isValid() ? path() + QLatin1Char('/') + name : QString();
}

bool ScratchFolder::inPlace() const
{
#ifdef Q_OS_WIN
    return isValid();
#else
    struct stat held {};
    struct stat named {};
    return isValid() && ::fstat(m_fd, &held) == 0 &&
           ::fstatat(m_parent, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(named.st_mode) &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
#endif
}

bool ScratchFolder::createFile(const QString &name, QFile &file, QIODevice::OpenMode mode, QByteArray *id) const
{
    if (!isValid())
        return false;
    file.setFileName(filePath(name));
#ifdef Q_OS_WIN
    // Not the private writer's own open(), which makes its folder.
    if (!file.QFile::open(mode | QIODevice::NewOnly))
        return false;
    if (id)
        *id = idOfName(file.fileName());
    return true;
#else
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const QByteArray made = idOfHandle(fd);
    ::close(fd);
    // Opened again by the handle's name (which keeps the file's name for whoever is
    // given it), and checked to be the file made. Not the private writer's own
    // open(), which makes its folder.
    if (made.isEmpty() || !file.QFile::open(mode) || idOfHandle(file.handle()) != made) {
        file.close();
        return false;
    }
    if (id)
        *id = made;
    return true;
#endif
}

QByteArray ScratchFolder::idOf(const QString &name) const
{
    if (!isValid())
        return QByteArray();
#ifdef Q_OS_WIN
    return idOfName(filePath(name));
#else
    struct stat st {};
    return ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? os::idOf(st)
                                                                                             : QByteArray();
#endif
}

bool ScratchFolder::moveOut(const QString &name, const QString &to, PartialFile::Existing existing,
                            const QByteArray &expectedId, QString *error, bool *taken) const
{
    if (taken)
        *taken = false;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString target = QDir::fromNativeSeparators(to);
    if (!isValid())
        return fail(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(target)));
    const QByteArray id = idOf(name);
    if (id.isEmpty() || (!expectedId.isEmpty() && id != expectedId))
        return fail(swappedText(target));
    // The folder renamed away and something else put in its place: nothing goes
    // out, and nothing beside the target is touched.
    if (!inPlace())
        return fail(folderSwappedText(target));
    Moved moved = Moved::Failed;
#ifdef Q_OS_WIN
    moved = os::moveOut(filePath(name), target, existing);
#else
    const QByteArray from = QFile::encodeName(name);
    // What a library made by path in here took the umask's modes: the user's alone before it goes out.
    const int fd = ::openat(m_fd, from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Only what others may do goes; the owner's own bits (a program stays runnable) stay.
    struct stat st {};
    // A disk that keeps no file to its owner shows it open whatever is asked.
    const bool own = fd >= 0 && idOfHandle(fd) == id && ::fstat(fd, &st) == 0 &&
                     ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0 || !m_private);
    if (fd >= 0)
        ::close(fd);
    if (!own)
        return fail(swappedText(target));
    const QString targetFolder = QFileInfo(target).absolutePath();
    const bool beside = targetFolder == QFileInfo(m_target).absolutePath();
    const int toDir = beside ? m_parent
                             : ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (toDir >= 0)
        moved = moveOutAt(m_fd, from, toDir, QFile::encodeName(QFileInfo(target).fileName()), existing);
    if (!beside && toDir >= 0)
        ::close(toDir);
#endif
    switch (moved) {
    case Moved::Done:
        return true;
    case Moved::Taken:
        if (taken)
            *taken = true;
        return fail(takenText(target, existing));
    case Moved::Failed:
        break;
    }
    return fail(notMovedText(target));
}

bool ScratchFolder::removeFile(const QString &name) const
{
    if (!isValid())
        return false;
#ifdef Q_OS_WIN
    return removeOwnRegularFile(filePath(name));
#else
    const QByteArray raw = QFile::encodeName(name);
    struct stat st {};
    return ::fstatat(m_fd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           ::unlinkat(m_fd, raw.constData(), 0) == 0;
#endif
}

bool ScratchFolder::moveInto(const QString &to, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString target = QDir::fromNativeSeparators(to);
    if (!isValid() || QFileInfo(target).absolutePath() != QFileInfo(m_target).absolutePath())
        return fail(notMovedText(target));
    if (!inPlace())
        return fail(folderSwappedText(target));
#ifdef Q_OS_WIN
    if (!m_dir && nameTaken(target))
        return fail(takenText(target, PartialFile::Existing::Keep));
    if (m_dir || !QDir().rename(m_path, target))
        return fail(notMovedText(target));
    m_path.clear();
    removeOwnFolderMark(target);
#else
    const int rc = renameNoReplaceAt(m_parent, m_name, m_parent, QFile::encodeName(QFileInfo(target).fileName()));
    if (rc == EEXIST)
        return fail(takenText(target, PartialFile::Existing::Keep));
    if (rc != 0)
        return fail(notMovedText(target));
    // Named as the user's own work now: the mark that let a clean-up take it goes.
    removeOwnFolderMarkAt(m_fd);
    ::close(m_fd);
    m_fd = -1;
#endif
    return true;
}

std::unique_ptr<ScratchFolder> makeScratchDirBeside(const QString &target)
{
    return std::make_unique<ScratchFolder>(target);
}

void setScratchFolderWatcher(std::function<void(const QString &)> watcher)
{
    scratchWatcher() = std::move(watcher);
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

#ifndef Q_OS_WIN
namespace {

// True when other accounts than the user's belong to the group: members it lists,
// or, for the user's own primary group, accounts that have it as theirs. A group
// named like the user with nobody else in it is the user's alone.
bool groupHasOthers(gid_t gid)
{
    const uid_t me = ::getuid();
    QByteArray myName;
    gid_t myGroup = gid_t(-1);
    {
        struct passwd pw {};
        struct passwd *found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(me, &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
            myName = found->pw_name;
            myGroup = found->pw_gid;
        }
    }
    struct group gr {};
    struct group *found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) != 0 || !found)
        return gid != myGroup;  // a group the system does not name is not the user's own
    for (char **member = found->gr_mem; member && *member; ++member) {
        if (myName != *member)
            return true;
    }
    if (gid != myGroup)
        return true;
    if (!myName.isEmpty() && myName == found->gr_name)
        return false;
    // A primary group under another name (such as "users") may be other accounts' too.
    bool others = false;
    ::setpwent();
    while (struct passwd *pw = ::getpwent()) {
        if (pw->pw_gid == gid && pw->pw_uid != me) {
            others = true;
            break;
        }
    }
    ::endpwent();
    return others;
}

// True when a staff group shares the folder: it is set-group-ID, or the group may
// write in it and other accounts belong to that group.
bool sharedWithGroup(const struct stat &folder)
{
    if (!S_ISDIR(folder.st_mode))
        return false;
    if (folder.st_mode & S_ISGID)
        return true;
    return (folder.st_mode & S_IWGRP) && groupHasOthers(folder.st_gid);
}

}  // namespace
#endif

bool keepOwnPrivate(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    if (path.isEmpty())
        return false;
    // Decided and changed on one handle: a link, or what another account put under
    // the name meanwhile, is never changed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    // Only what others may read, write or enter goes; the owner's own bits stay. A
    // folder a staff group shares keeps its group's access, and so does a file of
    // that group in it: the school gave it to the colleagues who work with it.
    mode_t keep = 07700;
    if (ok) {
        struct stat folder {};
        if (S_ISDIR(st.st_mode))
            folder = st;
        else if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0 ||
                 folder.st_gid != st.st_gid)
            folder = {};
        if (sharedWithGroup(folder))
            keep = 07770;
    }
    if (ok && (st.st_mode & 07777 & ~keep))
        ok = ::fchmod(fd, st.st_mode & keep) == 0;
    ::close(fd);
    return ok;
#endif
}

QString ownerKeepingOut(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return QString();
#else
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::lstat(name.constData(), &st) != 0 || st.st_uid == ::getuid() ||
        (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) ||
        ::access(name.constData(), S_ISDIR(st.st_mode) ? R_OK | X_OK : R_OK) == 0)
        return QString();
    struct passwd pw {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(st.st_uid);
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
