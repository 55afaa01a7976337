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
#include <QRegularExpression>
#include <QSysInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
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

// Renames source to target only when target is free: 0, EEXIST when it is taken,
// or the error.
int renameNoReplace(const QByteArray &source, const QByteArray &target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system without the no-replace rename: a second name made only when
    // free, then the first one taken away.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Nor links (a FAT stick, some network shares): the name is looked at just before.
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}
#endif

// The same for a name, without following a link.
QByteArray idOfName(const QString &path)
{
#ifdef Q_OS_WIN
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
#else
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? idOf(st) : QByteArray();
#endif
}

enum class Moved { Done, Taken, Failed };

// Gives the finished file at from (in a private folder) the name to beside its
// target. What stands at to is replaced only when existing allows it and it is
// the user's own regular file; a link, a folder or another account's file stays.
Moved moveOut(const QString &from, const QString &to, PartialFile::Existing existing)
{
#ifdef Q_OS_WIN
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
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int rc = renameNoReplace(source, target);
    if (rc == 0)
        return Moved::Done;
    if (rc != EEXIST)
        return Moved::Failed;
    struct stat st {};
    if (existing == PartialFile::Existing::Keep || ::lstat(target.constData(), &st) != 0 || idOf(st).isEmpty())
        return Moved::Taken;
#ifdef RENAME_EXCHANGE
    // Swapped in one step, then what came into the private folder is looked at:
    // the user's own file goes, anything else is swapped back.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        if (::lstat(source.constData(), &st) == 0 && !idOf(st).isEmpty()) {
            ::unlink(source.constData());
            return Moved::Done;
        }
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
        return Moved::Taken;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return Moved::Failed;
#endif
    // Without the exchange (a FAT stick, some network shares): the name as just looked at.
    return ::rename(source.constData(), target.constData()) == 0 ? Moved::Done : Moved::Failed;
#endif
}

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

QString notMovedText(const QString &target)
{
    return QStringLiteral("Die Datei kann nicht an ihren Platz gebracht werden: ") + QDir::toNativeSeparators(target);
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

// The copy's name in its private folder: a short one of its own, so that a long
// target name still leaves room.
QString privateTemplate(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".kvtmp-") + scratchMark() + QStringLiteral("-XXXXXX"));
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
    static const QRegularExpression own(QStringLiteral("^\\.kvtmp-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    return removeAbandonedScratch(folder, own);
}

PrivateFile::PrivateFile(const QString &fileName) : m_target(QDir::fromNativeSeparators(fileName))
{
    // A temporary file is created with owner-only rights from the start.
    setAutoRemove(true);
}

PrivateFile::~PrivateFile()
{
    // The unfinished copy goes before its folder does.
    if (autoRemove() && !fileName().isEmpty())
        remove();
}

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
    // Written in a private folder on the target's disk, so that the move is one
    // rename and nobody can put anything under the copy's name meanwhile.
    m_folder = makeScratchDirBeside(m_target);
    if (m_folder->isValid()) {
        setFileTemplate(privateTemplate(m_folder->path()));
        if (QTemporaryFile::open(mode | QIODevice::WriteOnly))
            return true;
    } else {
        setErrorString(QStringLiteral("Die Datei kann nicht angelegt werden: ") + QDir::toNativeSeparators(m_target));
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
#ifdef Q_OS_WIN
    // The open copy cannot be renamed or replaced on this system.
    const bool same = true;
#else
    // Its name must still hold the file written: the handle against the name.
    const QByteArray id = idOfHandle(handle());
    const bool same = !id.isEmpty() && id == idOfName(temp);
#endif
    close();
    if (!written || error() != QFileDevice::NoError)
        return false;
    if (!same) {
        setErrorString(swappedText(m_target));
        return false;
    }
    killPoint("privatefile.commit");
    switch (moveOut(temp, m_target, PartialFile::Existing::ReplaceOwn)) {
    case Moved::Done:
        setAutoRemove(false);
        return true;
    case Moved::Taken:
        setErrorString(takenText(m_target, PartialFile::Existing::ReplaceOwn));
        return false;
    case Moved::Failed:
        break;
    }
    setErrorString(notMovedText(m_target));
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
    // What runs that died left beside the target under the names earlier versions
    // gave a partial (".<name>.<mark>-<8 hex digits>.part"), with the engine's files.
    static const QRegularExpression earlier(
        QStringLiteral("^\\..+\\.([0-9a-f]{8}-[0-9]+)-[0-9a-f]{8}\\.part(-journal|-wal|-shm)?$"));
    removeAbandonedScratch(QFileInfo(m_target).absolutePath(), earlier);
    if (!m_folder->isValid())
        return;
    // Named after the target inside, so that the engine's companion files show what they belong to.
    const QString path = m_folder->filePath(QFileInfo(m_target).fileName() + QStringLiteral(".part"));
    if (createNewFile(path, QByteArray(), &m_id) && !m_id.isEmpty())
        m_path = path;
}

PartialFile::~PartialFile() = default;

bool PartialFile::commit(Existing existing, QString *error, bool *taken)
{
    return commitTo(m_target, existing, error, taken);
}

bool PartialFile::commitTo(const QString &target, Existing existing, QString *error, bool *taken)
{
    if (taken)
        *taken = false;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString to = QDir::fromNativeSeparators(target);
    if (m_path.isEmpty())
        return fail(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(to)));
    if (idOfName(m_path) != m_id)
        return fail(swappedText(to));
    switch (moveOut(m_path, to, existing)) {
    case Moved::Done:
        m_path.clear();
        return true;
    case Moved::Taken:
        if (taken)
            *taken = true;
        return fail(takenText(to, existing));
    case Moved::Failed:
        break;
    }
    return fail(notMovedText(to));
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

int removeAbandonedScratchDirs(const QString &folder)
{
    static const QRegularExpression own(QStringLiteral("^\\.kvdir-([0-9a-f]{8}-[0-9]+)-[A-Za-z0-9]{6}$"));
    return removeOwnFolders(
        folder,
        [](const QString &name) {
            const QRegularExpressionMatch match = own.match(name);
            return match.hasMatch() && isAbandonedMark(match.captured(1));
        },
        [](const QString &, const FolderFacts &) { return true; });
}

std::unique_ptr<QTemporaryDir> makeScratchDirBeside(const QString &target)
{
    const QString folder = QFileInfo(QDir::fromNativeSeparators(target)).absolutePath();
    removeAbandonedScratchDirs(folder);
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
    if (path.isEmpty())
        return false;
    // Decided and changed on one handle: a link, or what another account put under
    // the name meanwhile, is never changed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    // Only what others may read, write or enter goes; the owner's own bits stay.
    if (ok && (st.st_mode & 077))
        ok = ::fchmod(fd, st.st_mode & 07700) == 0;
    ::close(fd);
    return ok;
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
