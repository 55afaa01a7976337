#pragma once
// The lock a crashed run of the program leaves on its work: the program's own
// lock file, naming a process that has ended.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"

namespace kvtest {

// The id of a process that has ended.
inline qint64 endedProcessId()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

// Writes the lock of path as a crashed run of a program leaves it: of this
// program, or of another one named so.
inline bool writeCrashedLock(const QString &path, const QString &program = os::ownLockProgram())
{
    QFile lock(os::workLockFile(path));
    if (!lock.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QByteArray::number(endedProcessId()) + '\n' + program.toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    return lock.write(text) == text.size();
}

// The mark a crashed run of this program on this computer left in the names of
// its scratch copies.
inline QString crashedScratchMark()
{
    return os::scratchMark().section(QLatin1Char('-'), 0, 0) + QLatin1Char('-') + QString::number(endedProcessId());
}

// A folder of the program's at path, as a run that died leaves it: made private,
// with the program's mark for it inside.
inline bool makeMarkedFolder(const QString &path)
{
    return os::makeNewPrivateDir(path) && os::markOwnFolder(path);
}

}  // namespace kvtest
