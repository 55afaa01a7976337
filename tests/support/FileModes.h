#pragma once
// File modes as another account of the computer sees them.

#include <QDir>
#include <QFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace kvtest {

#ifndef Q_OS_WIN
// The Unix mode bits of a file or folder; -1 when it does not exist.
inline int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The usual umask of a desktop session, whatever the test runner set.
struct Umask {
    Umask() : saved(::umask(022)) {}
    ~Umask() { ::umask(saved); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;
    mode_t saved;
};
#else
struct Umask {};
#endif

// The files of a folder (also hidden ones) that others may read or write; empty
// on Windows, which keeps the folder's ACLs.
inline QStringList filesOpenToOthers(const QString &folder)
{
    QStringList open;
#ifndef Q_OS_WIN
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const int mode = modeOf(QDir(folder).filePath(name));
        if (mode & 077)
            open << name + QStringLiteral(" (0%1)").arg(mode, 0, 8);
    }
#else
    Q_UNUSED(folder);
#endif
    return open;
}

}  // namespace kvtest
