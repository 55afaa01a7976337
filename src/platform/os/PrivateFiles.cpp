#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace os {

namespace {
constexpr QFile::Permissions PrivateDirMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions PrivateFileMode = QFile::ReadOwner | QFile::WriteOwner;
}  // namespace

bool makePrivateDir(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir(QDir::fromNativeSeparators(path)).absolutePath());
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

}  // namespace os
