#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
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

bool makeMissingDirsPrivate(const QString &path)
{
    return !path.trimmed().isEmpty() && createMissing(absoluteTarget(path));
}

namespace {

QString privateTemplate(const QString &target)
{
    const QFileInfo info(QDir::fromNativeSeparators(target));
    // Hidden beside the target, on the same disk, so that the move is one rename;
    // a short name of its own, so that a long target name still leaves room.
    return info.absoluteDir().filePath(QStringLiteral(".kvtmp-XXXXXX"));
}

}  // namespace

PrivateFile::PrivateFile(const QString &fileName)
    : QTemporaryFile(privateTemplate(fileName)), m_target(QDir::fromNativeSeparators(fileName))
{
    // A temporary file is created with owner-only rights from the start.
    setAutoRemove(true);
}

PrivateFile::~PrivateFile() = default;

bool PrivateFile::open(OpenMode mode)
{
    m_cancelled = false;
    if (m_target.isEmpty() || QFileInfo(m_target).isDir()) {
        setErrorString(QStringLiteral("Kein gültiger Dateiname: ") + QDir::toNativeSeparators(m_target));
        return false;
    }
    return QTemporaryFile::open(mode | QIODevice::WriteOnly);
}

void PrivateFile::cancelWriting()
{
    m_cancelled = true;
    if (isOpen())
        close();
}

bool PrivateFile::commit()
{
    if (m_cancelled || !isOpen()) {
        if (errorString().isEmpty() || m_cancelled)
            setErrorString(QStringLiteral("Das Schreiben wurde abgebrochen."));
        return false;
    }
    const bool written = flush() && error() == QFileDevice::NoError;
    const QString temp = fileName();
    close();
    if (!written || error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_WIN
    const bool moved = ::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temp).utf16()),
                                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_target).utf16()),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    const bool moved = ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_target).constData()) == 0;
#endif
    if (!moved) {
        setErrorString(QStringLiteral("Die Datei kann nicht an ihren Platz gebracht werden: ") +
                       QDir::toNativeSeparators(m_target));
        return false;
    }
    setAutoRemove(false);
    return true;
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
