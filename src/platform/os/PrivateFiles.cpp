#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QStringList>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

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
    settings.sync();
    if (QFileInfo(settings.fileName()).isFile())
        makePrivateFile(settings.fileName());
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
