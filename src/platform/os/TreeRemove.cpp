#include "platform/os/TreeRemove.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace os {

namespace {

// The name of the program's mark inside a folder it made.
const QByteArray MarkName = QByteArrayLiteral(".kvmarke");
constexpr int SecretSize = 32;

// The user's secret for the marks: random bytes in a file of the user's alone in
// the settings folder, made on first need. Empty when it cannot be read or made
// (then no folder is ever proven the program's).
QByteArray userSecret()
{
    static QMutex guard;
    static QString loadedFrom;
    static QByteArray secret;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return QByteArray();
    const QString file = folder + QStringLiteral("/.klarventa-ordnermarke");
    const QMutexLocker locked(&guard);
    if (file == loadedFrom)
        return secret;
    // Made whole under a name of its own and only then given the secret's name, so
    // that a run killed while writing it leaves no empty or short secret behind;
    // one left so by an earlier version counts as none and is made anew (no mark
    // was ever made with it).
    const auto fresh = [] {
        QByteArray bytes(SecretSize, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), SecretSize / 4);
        return bytes;
    };
    const QString draft = file + QStringLiteral(".neu-") + QString::number(QRandomGenerator::system()->generate(), 16);
    QByteArray read;
    for (int attempt = 0; attempt < 3 && read.size() != SecretSize; ++attempt) {
        read.clear();
        bool replace = false;
#ifdef Q_OS_WIN
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            read = f.read(SecretSize + 1);
            f.close();
            if (read.size() == SecretSize)
                break;
            replace = true;
        } else if (QFileInfo::exists(file)) {
            break;
        }
        QDir().mkpath(folder);
        QFile neu(draft);
        const QByteArray bytes = fresh();
        // Written without the private writer: a new file in the profile's settings
        // folder, which is the user's own and inherits its ACLs.
        const bool written = neu.open(QIODevice::WriteOnly | QIODevice::NewOnly) && neu.write(bytes) == SecretSize &&
                             neu.flush();
        neu.close();
        if (written && replace)
            QFile::remove(file);
        // Another run that made the secret meanwhile keeps its own: that one is read.
        if (!written || !QFile::rename(draft, file))
            QFile::remove(draft);
#else
        // A link, another account's file or one others may read is no secret.
        const QByteArray name = QFile::encodeName(file);
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            const bool own =
                ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
            if (own) {
                char bytes[SecretSize + 1];
                const ssize_t n = ::read(fd, bytes, sizeof bytes);
                if (n > 0)
                    read = QByteArray(bytes, int(n));
            }
            ::close(fd);
            if (!own || read.size() == SecretSize)
                break;
            replace = true;
        } else if (errno != ENOENT) {
            break;
        }
        QDir().mkpath(folder);
        const QByteArray temp = QFile::encodeName(draft);
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (out < 0)
            break;
        const QByteArray bytes = fresh();
        const bool written = ::write(out, bytes.constData(), SecretSize) == SecretSize && ::fsync(out) == 0;
        ::close(out);
        if (written) {
            if (replace) {
                ::rename(temp.constData(), name.constData());
            } else if (::link(temp.constData(), name.constData()) != 0 && errno != EEXIST) {
                // Without links: the name as just looked at.
                struct stat st {};
                if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
                    ::rename(temp.constData(), name.constData());
            }
        }
        // Another run that made the secret meanwhile keeps its own: that one is read.
        ::unlink(temp.constData());
#endif
    }
    loadedFrom = file;
    secret = read.size() == SecretSize ? read : QByteArray();
    return secret;
}

// What the mark of the folder with this identity holds.
QByteArray markFor(const QByteArray &identity)
{
    const QByteArray secret = userSecret();
    if (secret.isEmpty() || identity.isEmpty())
        return QByteArray();
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("klarventa-ordner:") + identity, secret,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Whether a folder holding names (and in mark, when there is one of the user's,
// the mark file's first bytes) proves itself the program's.
bool provesOwn(const QList<QByteArray> &names, const std::optional<QByteArray> &mark, const QByteArray &identity)
{
    if (names.isEmpty())
        return true;
    if (!mark)
        return false;
    if (names.size() == 1)  // the mark alone, maybe cut short
        return true;
    const QByteArray expected = markFor(identity);
    return !expected.isEmpty() && *mark == expected;
}

#ifndef Q_OS_WIN

class Handle {
public:
    explicit Handle(int fd) : m_fd(fd) {}
    ~Handle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool sameEntry(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray identityOf(const struct stat &st)
{
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

// The names in an open folder, read through a handle of its own.
QList<QByteArray> entriesOf(int dirFd)
{
    QList<QByteArray> names;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return names;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool emptyFolderAt(int dirFd);

// Removes the entry name of the open folder parentFd; a folder only after it was
// opened without following a link and found to be the same entry.
bool removeEntryAt(int parentFd, const QByteArray &name)
{
    struct stat entry {};
    if (::fstatat(parentFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(entry.st_mode))
        return ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
    const Handle sub(::openat(parentFd, name.constData(), FolderFlags));
    struct stat opened {};
    // Another account's folder is not entered: what it holds is not the user's to remove.
    if (!sub.isOpen() || ::fstat(sub.fd(), &opened) != 0 || !sameEntry(entry, opened) || opened.st_uid != ::getuid())
        return false;
    const bool emptied = emptyFolderAt(sub.fd());
    return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 && emptied;
}

bool emptyFolderAt(int dirFd)
{
    bool ok = true;
    for (const QByteArray &name : entriesOf(dirFd))
        ok = removeEntryAt(dirFd, name) && ok;
    return ok;
}

// The first bytes of the regular file name of the user's in the open folder dirFd,
// opened without following a link; nullopt when there is none.
std::optional<QByteArray> markIn(int dirFd, const QByteArray &name)
{
    const Handle file(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return std::nullopt;
    char bytes[256];
    const ssize_t n = ::read(file.fd(), bytes, sizeof bytes);
    return n < 0 ? std::nullopt : std::optional<QByteArray>(QByteArray(bytes, int(n)));
}

// What stood in a folder when it was looked at: each name with the entry it held.
struct Listed {
    QByteArray name;
    struct stat entry {};
};

QList<Listed> listedIn(int dirFd, const QList<QByteArray> &names)
{
    QList<Listed> listed;
    for (const QByteArray &name : names) {
        Listed l{name, {}};
        if (::fstatat(dirFd, name.constData(), &l.entry, AT_SYMLINK_NOFOLLOW) == 0)
            listed << l;
    }
    return listed;
}

// Removes from the held folder what stood in it when it was looked at, each only
// while its name still holds that entry; anything put in since stays (and so does
// the folder). Then the folder's name goes from parentFd while it still holds it.
bool removeListedFolder(int parentFd, const QByteArray &name, int folderFd, const QList<Listed> &listed)
{
    bool ok = true;
    for (const Listed &l : listed) {
        struct stat now {};
        if (::fstatat(folderFd, l.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        ok = sameEntry(now, l.entry) && removeEntryAt(folderFd, l.name) && ok;
    }
    return removeHeldEmptyFolder(parentFd, name, folderFd) && ok;
}

// The folder name inside parentFd, decided on its handle and removed relative to it.
bool removeOwnFolderAt(int parentFd, const QByteArray &name, const std::function<bool(const FolderFacts &)> &accept,
                       const QByteArray &markName = QByteArray())
{
    const Handle folder(::openat(parentFd, name.constData(), FolderFlags));
    struct stat opened {};
    if (!folder.isOpen() || ::fstat(folder.fd(), &opened) != 0 || !S_ISDIR(opened.st_mode))
        return false;
    FolderFacts facts;
    facts.ownedByUser = opened.st_uid == ::getuid();
    facts.modifiedSecsAgo = qint64(::time(nullptr)) - qint64(opened.st_mtime);
    if (!facts.ownedByUser)
        return false;
    const QList<QByteArray> names = entriesOf(folder.fd());
    // Looked at once: what the decision saw is what goes, nothing put in later.
    const QList<Listed> listed = listedIn(folder.fd(), names);
    facts.empty = names.isEmpty();
    facts.identity = identityOf(opened);
    const std::optional<QByteArray> own = names.contains(MarkName) ? markIn(folder.fd(), MarkName) : std::nullopt;
    // What it holds proves something only where no one else may put anything into
    // it; an empty folder, or one with nothing but the mark, is removed without
    // being emptied (only what stood in it at the proof goes, and a folder that is
    // not empty then stays).
    facts.provenOwn =
        provesOwn(names, own, facts.identity) && (names.size() <= 1 || (opened.st_mode & 077) == 0);
    if (!markName.isEmpty()) {
        const std::optional<QByteArray> mark = markIn(folder.fd(), markName);
        facts.hasMark = mark.has_value();
        facts.mark = mark.value_or(QByteArray());
    }
    if (accept && !accept(facts))
        return false;
    return removeListedFolder(parentFd, name, folder.fd(), listed);
}

Handle openParent(const QString &path)
{
    const QString parent = QFileInfo(QDir::cleanPath(path)).absolutePath();
    return Handle(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(QFileInfo(QDir::cleanPath(path)).fileName());
}

#else

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

// The volume and number of the entry at path (a file or folder, a link itself),
// and its attributes.
QByteArray identityOfEntry(const QString &path, DWORD *attributes = nullptr)
{
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                   FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return QByteArray();
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok)
        return QByteArray();
    if (attributes)
        *attributes = info.dwFileAttributes;
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':' +
           QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

// The folder's volume and number, read without following a link.
QByteArray folderIdentity(const QString &path)
{
    DWORD attributes = 0;
    const QByteArray identity = identityOfEntry(path, &attributes);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return QByteArray();
    return identity;
}

std::optional<QByteArray> markIn(const QDir &dir, const QString &name)
{
    const QFileInfo markInfo(dir.filePath(name));
    QFile mark(markInfo.filePath());
    if (isLink(markInfo) || !markInfo.isFile() || !mark.open(QIODevice::ReadOnly))
        return std::nullopt;
    return mark.read(256);
}

FolderFacts factsOf(const QFileInfo &info, const QString &markName)
{
    FolderFacts facts;
    // The temporary and private folders on Windows lie in the user's profile.
    facts.ownedByUser = true;
    facts.modifiedSecsAgo = info.lastModified().secsTo(QDateTime::currentDateTime());
    const QDir dir(info.filePath());
    QList<QByteArray> names;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names << QFile::encodeName(name);
    facts.empty = names.isEmpty();
    facts.identity = folderIdentity(info.filePath());
    facts.provenOwn = provesOwn(names, names.contains(MarkName) ? markIn(dir, QFile::decodeName(MarkName)) : std::nullopt,
                                facts.identity);
    if (!markName.isEmpty()) {
        const std::optional<QByteArray> mark = markIn(dir, markName);
        facts.hasMark = mark.has_value();
        facts.mark = mark.value_or(QByteArray());
    }
    return facts;
}

#endif

// The decision of the roads that remove on a name's or a lock's word.
bool onlyProven(const FolderFacts &facts)
{
    return facts.provenOwn;
}

#ifndef Q_OS_WIN
// Removes the entry at path, never following a link: a folder only when it proves
// itself the program's; a file or link, or with ownFilesOnly only a regular file of
// the user's (unlinkat never removes a folder renamed to the name meanwhile). A
// missing entry counts as removed unless ownFilesOnly.
bool removeProvenEntry(const QString &path, bool ownFilesOnly)
{
    const Handle parent = openParent(path);
    const QByteArray name = nameOf(path);
    struct stat entry {};
    if (!parent.isOpen() || ::fstatat(parent.fd(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return !ownFilesOnly && errno == ENOENT;
    if (S_ISDIR(entry.st_mode))
        return removeOwnFolderAt(parent.fd(), name, onlyProven);
    if (ownFilesOnly && (!S_ISREG(entry.st_mode) || entry.st_uid != ::getuid()))
        return false;
    return ::unlinkat(parent.fd(), name.constData(), 0) == 0 || (!ownFilesOnly && errno == ENOENT);
}
#endif

}  // namespace

#ifndef Q_OS_WIN
bool markOwnFolderAt(int folderFd, QByteArray *identity, bool *keptPrivate)
{
    if (keptPrivate)
        *keptPrivate = false;
    struct stat st {};
    if (::fstat(folderFd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        !entriesOf(folderFd).isEmpty())
        return false;
    if ((st.st_mode & 077) != 0) {
        // A disk that keeps no folder to its owner (a FAT or exFAT stick, a share
        // mounted with fixed modes) shows every folder open to others and ignores
        // or refuses the change: there the folder is a plain work folder, never
        // marked, since it can prove nothing. A folder that takes the change was
        // not made with the modes asked for, so it is not the one made.
        struct stat after {};
        if (::fchmod(folderFd, S_IRWXU) == 0 && ::fstat(folderFd, &after) == 0 && (after.st_mode & 077) == 0)
            return false;
        if (identity)
            *identity = identityOf(st);
        return true;
    }
    // The owner's own bits as the umask may have left them.
    if ((st.st_mode & 0700) != 0700 && ::fchmod(folderFd, S_IRWXU) != 0)
        return false;
    if (keptPrivate)
        *keptPrivate = true;
    if (identity)
        *identity = identityOf(st);
    const QByteArray mark = markFor(identityOf(st));
    if (mark.isEmpty())
        return true;
    const Handle file(::openat(folderFd, MarkName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
    // Unmarked, the folder is only never swept away; the work in it goes on.
    if (file.isOpen() && ::write(file.fd(), mark.constData(), size_t(mark.size())) != ssize_t(mark.size()))
        ::unlinkat(folderFd, MarkName.constData(), 0);
    return true;
}
#endif

bool markOwnFolder(const QString &path, QByteArray *identity, bool *keptPrivate)
{
#ifndef Q_OS_WIN
    const Handle folder(::open(QFile::encodeName(path).constData(), FolderFlags));
    return folder.isOpen() && markOwnFolderAt(folder.fd(), identity, keptPrivate);
#else
    const QFileInfo info(path);
    const QDir dir(path);
    if (isLink(info) || !info.isDir() ||
        !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    const QByteArray id = folderIdentity(path);
    if (id.isEmpty())
        return false;
    if (identity)
        *identity = id;
    if (keptPrivate)
        *keptPrivate = true;
    const QByteArray mark = markFor(id);
    QFile file(dir.filePath(QFile::decodeName(MarkName)));
    // Written without the private writer: a new file in the new folder made just before.
    if (!mark.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(mark) != mark.size()) {
        file.close();
        file.remove();
    }
    return true;
#endif
}

bool provesOwnFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifndef Q_OS_WIN
    const Handle parent = openParent(path);
    if (!parent.isOpen())
        return false;
    const Handle folder(::openat(parent.fd(), nameOf(path).constData(), FolderFlags));
    struct stat st {};
    if (!folder.isOpen() || ::fstat(folder.fd(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    const QList<QByteArray> names = entriesOf(folder.fd());
    return provesOwn(names, names.contains(MarkName) ? markIn(folder.fd(), MarkName) : std::nullopt, identityOf(st));
#else
    const QFileInfo info(path);
    return !isLink(info) && info.isDir() && factsOf(info, QString()).provenOwn;
#endif
}

QString ownFolderMarkName()
{
    return QFile::decodeName(MarkName);
}

#ifndef Q_OS_WIN
bool removeOwnFolderMarkAt(int folderFd)
{
    struct stat st {};
    return ::fstatat(folderFd, MarkName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           ::unlinkat(folderFd, MarkName.constData(), 0) == 0;
}
#endif

bool removeOwnFolderMark(const QString &path)
{
#ifndef Q_OS_WIN
    const Handle folder(::open(QFile::encodeName(path).constData(), FolderFlags));
    return folder.isOpen() && removeOwnFolderMarkAt(folder.fd());
#else
    const QFileInfo mark(QDir(path).filePath(QFile::decodeName(MarkName)));
    // Not through the guarded helpers: removing takes a name away and follows no link.
    return !isLink(mark) && mark.isFile() && QFile::remove(mark.filePath());
#endif
}

#ifndef Q_OS_WIN
bool removeHeldEmptyFolder(int parentFd, const QByteArray &name, int folderFd)
{
    struct stat held {};
    struct stat now {};
    // rmdir never follows a link and never takes a folder that holds anything.
    return ::fstat(folderFd, &held) == 0 && S_ISDIR(held.st_mode) &&
           ::fstatat(parentFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, held) &&
           ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
}

bool removeHeldFolder(int parentFd, const QByteArray &name, int folderFd)
{
    struct stat held {};
    if (::fstat(folderFd, &held) != 0 || !S_ISDIR(held.st_mode))
        return false;
    const bool emptied = emptyFolderAt(folderFd);
    // A folder is removed by name only when empty, and only when the name is still
    // the folder that was emptied (rmdir never follows a link).
    struct stat now {};
    if (::fstatat(parentFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, held))
        return false;
    return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 && emptied;
}
#endif

bool removeOwnFolder(const QString &path, const std::function<bool(const FolderFacts &)> &accept,
                     const QString &markName)
{
    if (path.isEmpty())
        return false;
#ifndef Q_OS_WIN
    const Handle parent = openParent(path);
    return parent.isOpen() && removeOwnFolderAt(parent.fd(), nameOf(path), accept, QFile::encodeName(markName));
#else
    const QFileInfo info(path);
    if (isLink(info) || !info.isDir() || (accept && !accept(factsOf(info, markName))))
        return false;
    // Qt removes links inside a folder without following them.
    return QDir(path).removeRecursively();
#endif
}

int removeOwnFolders(const QString &folder, const std::function<bool(const QString &)> &matches,
                     const std::function<bool(const QString &, const FolderFacts &)> &accept)
{
    int removed = 0;
#ifndef Q_OS_WIN
    const Handle dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        removed = removeOwnFoldersAt(dir.fd(), matches, accept);
#else
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (!matches(name))
            continue;
        auto decide = [&](const FolderFacts &facts) { return facts.provenOwn && accept(name, facts); };
        if (removeOwnFolder(dir.filePath(name), decide))
            ++removed;
    }
#endif
    return removed;
}

#ifndef Q_OS_WIN
int removeOwnFoldersAt(int dirFd, const std::function<bool(const QString &)> &matches,
                       const std::function<bool(const QString &, const FolderFacts &)> &accept)
{
    int removed = 0;
    for (const QByteArray &raw : entriesOf(dirFd)) {
        const QString name = QFile::decodeName(raw);
        if (!matches(name))
            continue;
        auto decide = [&](const FolderFacts &facts) { return facts.provenOwn && accept(name, facts); };
        if (removeOwnFolderAt(dirFd, raw, decide))
            ++removed;
    }
    return removed;
}
#endif

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifndef Q_OS_WIN
    return removeProvenEntry(path, false);
#else
    const QFileInfo info(path);
    if (isLink(info)) {
        // A link to a folder is removed as a folder entry, a link to a file as a file.
        return QFile::remove(path) || QDir().rmdir(path) || !QFileInfo(path).exists();
    }
    if (info.isDir())
        return removeOwnFolder(path, onlyProven);
    // Not through the guarded helpers: removing takes a name away and follows no link.
    return !info.exists() || QFile::remove(path);
#endif
}

bool removeOwnLeftover(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifndef Q_OS_WIN
    return removeProvenEntry(path, true);
#else
    const QFileInfo info(path);
    if (isLink(info))
        return false;
    if (info.isDir())
        return removeOwnFolder(path, onlyProven);
    // Not through the guarded helpers: removing takes a name away and follows no link;
    // the files of the user's profile folders are the user's.
    return info.isFile() && QFile::remove(path);
#endif
}

QByteArray entryIdentity(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
#ifndef Q_OS_WIN
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return identityOf(st);
#else
    return identityOfEntry(path);
#endif
}

bool removeRecordedEntry(const QString &path, const QByteArray &identity)
{
    if (path.isEmpty() || identity.isEmpty())
        return false;
    const auto same = [&identity](const FolderFacts &facts) { return facts.identity == identity; };
#ifndef Q_OS_WIN
    const Handle parent = openParent(path);
    const QByteArray name = nameOf(path);
    struct stat entry {};
    if (!parent.isOpen() || ::fstatat(parent.fd(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(entry) != identity)
        return false;
    if (S_ISDIR(entry.st_mode))
        return removeOwnFolderAt(parent.fd(), name, same);
    return ::unlinkat(parent.fd(), name.constData(), 0) == 0;
#else
    if (identityOfEntry(path) != identity)
        return false;
    const QFileInfo info(path);
    if (info.isDir() && !isLink(info))
        return removeOwnFolder(path, same);
    // Not through the guarded helpers: removing takes a name away and follows no link.
    return QFile::remove(path);
#endif
}

}  // namespace os
