#include "platform/os/WorkLock.h"
#include "platform/os/RunFolder.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <QDirIterator>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace os {

WorkLock::WorkLock(const QString &path) : m_lock(std::make_unique<QLockFile>(workLockFile(path)))
{
    // Never stale by age: a long copy keeps its lock; a dead owner is recognised by its process id.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0) && m_lock->error() == QLockFile::LockFailedError && isWorkAbandoned(path)) {
        m_lock->removeStaleLockFile();
        m_lock->tryLock(0);
    }
}

WorkLock::~WorkLock() = default;

bool WorkLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

bool WorkLock::heldByOther() const
{
    return m_lock && !m_lock->isLocked() && m_lock->error() == QLockFile::LockFailedError;
}

void WorkLock::release()
{
    if (m_lock)
        m_lock->unlock();
}

QString workLockFile(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    return clean + QStringLiteral(".lock");
}

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

bool isWorkAbandoned(const QString &path)
{
    const QString lockFile = workLockFile(path);
    const QFileInfo info(lockFile);
    if (!info.exists())
        return true;
    QLockFile lock(lockFile);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        // A lock being written this very moment is unreadable for an instant.
        return info.lastModified().secsTo(QDateTime::currentDateTime()) > 60;
    }
    if (host == QSysInfo::machineHostName() || host.isEmpty()) {
        if (pid == QCoreApplication::applicationPid())
            return false;
        return !processRunning(pid);
    }
    return info.lastModified().secsTo(QDateTime::currentDateTime()) > 12 * 3600;
}

namespace {

bool syncOne(const QString &path, bool folder)
{
#ifdef Q_OS_WIN
    if (folder)
        return true;  // Windows writes a folder's entries with the files
    // Written without the private writer: the file is only flushed to the disk.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return _commit(file.handle()) == 0;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

}  // namespace

bool syncToDisk(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    bool ok = true;
    if (info.isDir()) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            ok = syncOne(entry, QFileInfo(entry).isDir()) && ok;
        }
    }
    ok = syncOne(path, info.isDir()) && ok;
    // The entry of the path in its folder.
    return syncOne(info.absolutePath(), true) && ok;
}

QString ownLockProgram()
{
    // Read from a lock of this process, in the form the lock files take on this system.
    static const QString name = [] {
        const RunFolder dir(QStringLiteral("kv-probe"));
        QLockFile probe(dir.filePath(QStringLiteral("probe.lock")));
        qint64 pid = 0;
        QString host;
        QString application;
        if (dir.isValid() && probe.tryLock(0) && probe.getLockInfo(&pid, &host, &application) && !application.isEmpty())
            return application;
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }();
    return name;
}

bool isOwnLockFile(const QString &lockFile)
{
    // A lock another account wrote with the program's name marks nothing of the user's.
    if (!isOwnRegularFile(lockFile))
        return false;
    QLockFile lock(lockFile);
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) && pid > 0 && !application.isEmpty() &&
           application == ownLockProgram();
}

bool isOwnAbandonedWork(const QString &path)
{
    return isOwnLockFile(workLockFile(path)) && isWorkAbandoned(path);
}

bool removeAbandoned(const QString &path, const QStringList &companions)
{
    // Only what this program marked as its work is removed: a file of the user
    // that merely looks like a leftover carries no lock of the program.
    if (!isOwnAbandonedWork(path))
        return false;
    // Nor is the lock a proof: another account that may rename entries in the
    // folder can move the user's lock beside any name. What the lock marks is a
    // file of the user's (a database and its journals) or a folder that proves
    // itself the program's; anything else under those names stays, and so does
    // the lock while it marks something left.
    bool removed = false;
    bool left = false;
    QStringList entries{path};
    for (const QString &suffix : companions)
        entries << path + suffix;
    for (const QString &entry : std::as_const(entries)) {
        const QFileInfo info(entry);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (removeOwnLeftover(entry))
            removed = true;
        else
            left = true;
    }
    if (!left)
        removeOwnRegularFile(workLockFile(path));
    return removed;
}

}  // namespace os
