#pragma once
// Work in progress on a file or folder that a crash may leave half done (a
// restore's copy, a backup being written, a decrypted work folder): the process
// doing the work marks it with a lock file "<path>.lock" naming its process and
// computer. Whoever finds such a path later removes it only when the work was
// abandoned: no lock, or the lock of a process that no longer runs.

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

namespace os {

class WorkLock {
public:
    // Takes the lock for path; isLocked() says whether that worked (a lock of a
    // process that no longer runs is taken over).
    explicit WorkLock(const QString &path);
    ~WorkLock();
    WorkLock(const WorkLock &) = delete;
    WorkLock &operator=(const WorkLock &) = delete;

    bool isLocked() const;
    // Not locked because someone else's live work holds the lock; false when the
    // lock file could not be written (a full disk, a folder without write access).
    bool heldByOther() const;
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

QString workLockFile(const QString &path);
// True when nobody works on path any longer: there is no lock, or its process
// ended (on this computer), or it comes from another computer and is older than
// half a day. A lock of this very process counts as work going on.
bool isWorkAbandoned(const QString &path);
// The program's name as its own locks carry it.
QString ownLockProgram();
// True when the file is a lock as this program writes it: a file of the user's
// with process, computer and this program's name (a look-alike file of the user,
// the lock of another program or a file of another account is none).
bool isOwnLockFile(const QString &lockFile);
// True when path is work this program marked with its lock and nobody does any longer.
bool isOwnAbandonedWork(const QString &path);
// Removes path (file or folder, never following a link) with the given companion
// suffixes and its lock, when it is this program's abandoned work (its own lock
// marks it). True when something was removed.
bool removeAbandoned(const QString &path, const QStringList &companions = {});

// Writes a file, or every file of a folder tree, through to the disk, so that what
// is noted as complete after it survives a power loss. True when all was written.
bool syncToDisk(const QString &path);

// True when a process of that id runs on this computer.
bool processRunning(qint64 pid);

}  // namespace os
