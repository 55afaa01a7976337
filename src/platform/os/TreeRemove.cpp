#include "platform/os/TreeRemove.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifndef Q_OS_WIN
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
    if (!sub.isOpen() || ::fstat(sub.fd(), &opened) != 0 || !sameEntry(entry, opened))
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
    facts.empty = entriesOf(folder.fd()).isEmpty();
    if (!markName.isEmpty()) {
        const std::optional<QByteArray> mark = markIn(folder.fd(), markName);
        facts.hasMark = mark.has_value();
        facts.mark = mark.value_or(QByteArray());
    }
    if (accept && !accept(facts))
        return false;
    return removeHeldFolder(parentFd, name, folder.fd());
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

FolderFacts factsOf(const QFileInfo &info, const QString &markName)
{
    FolderFacts facts;
    // The temporary and private folders on Windows lie in the user's profile.
    facts.ownedByUser = true;
    facts.modifiedSecsAgo = info.lastModified().secsTo(QDateTime::currentDateTime());
    const QDir dir(info.filePath());
    facts.empty = dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!markName.isEmpty()) {
        const QFileInfo markInfo(dir.filePath(markName));
        QFile mark(markInfo.filePath());
        facts.hasMark = !isLink(markInfo) && markInfo.isFile() && mark.open(QIODevice::ReadOnly);
        if (facts.hasMark)
            facts.mark = mark.read(256);
    }
    return facts;
}

#endif

}  // namespace

#ifndef Q_OS_WIN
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
    if (!dir.isOpen())
        return 0;
    for (const QByteArray &raw : entriesOf(dir.fd())) {
        const QString name = QFile::decodeName(raw);
        if (!matches(name))
            continue;
        auto decide = [&](const FolderFacts &facts) { return accept(name, facts); };
        if (removeOwnFolderAt(dir.fd(), raw, decide))
            ++removed;
    }
#else
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (!matches(name))
            continue;
        auto decide = [&](const FolderFacts &facts) { return accept(name, facts); };
        if (removeOwnFolder(dir.filePath(name), decide))
            ++removed;
    }
#endif
    return removed;
}

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifndef Q_OS_WIN
    const Handle parent = openParent(path);
    const QByteArray name = nameOf(path);
    struct stat entry {};
    if (!parent.isOpen())
        return errno == ENOENT;
    if (::fstatat(parent.fd(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(entry.st_mode))
        return removeOwnFolderAt(parent.fd(), name, {});
    return ::unlinkat(parent.fd(), name.constData(), 0) == 0 || errno == ENOENT;
#else
    const QFileInfo info(path);
    if (isLink(info)) {
        // A link to a folder is removed as a folder entry, a link to a file as a file.
        return QFile::remove(path) || QDir().rmdir(path) || !QFileInfo(path).exists();
    }
    if (info.isDir())
        return QDir(path).removeRecursively();
    // Not through the guarded helpers: removing takes a name away and follows no link.
    return !info.exists() || QFile::remove(path);
#endif
}

}  // namespace os
