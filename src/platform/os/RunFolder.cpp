#include "platform/os/RunFolder.h"

#include <QDir>
#include <cerrno>
#include <QFile>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"

namespace os {

QString RunFolder::safePrefix(const QString &prefix)
{
    QString safe = prefix;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    safe.replace(unsafe, QStringLiteral("_"));
    return safe.isEmpty() ? QStringLiteral("klarventa") : safe;
}

namespace {

// True when the user may make a folder in folder (as far as its modes tell).
bool mayMakeFoldersIn(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
#ifdef Q_OS_WIN
    return info.isWritable();
#else
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#endif
}

} // namespace

QString userCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !makePrivateDir(cache))
        return QString();
    return QDir::cleanPath(cache);
}

QString tempFolder()
{
    const QString system = QDir::cleanPath(QDir::tempPath());
    if (mayMakeFoldersIn(system))
        return system;
    const QString cache = userCacheFolder();
    return cache.isEmpty() ? system : cache;
}

RunFolder::RunFolder(const QString &prefix, const QString &parent)
{
    QString base = QDir::cleanPath(parent.isEmpty() ? tempFolder() : parent);
    makeIn(base, prefix);
    // A temporary folder whose modes let the user in but that takes no folder (a
    // read-only or full disk) is left for the user's own cache folder.
    if (m_path.isEmpty() && parent.isEmpty()) {
        const QString cache = userCacheFolder();
        if (!cache.isEmpty() && cache != base) {
            base = cache;
            makeIn(base, prefix);
        }
    }
    if (m_path.isEmpty())
        m_error = cannotWriteText(base, m_why);
}

void RunFolder::makeIn(const QString &base, const QString &prefix)
{
    const QString start = base + QLatin1Char('/') + safePrefix(prefix) + QLatin1Char('-') +
                          QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    // A new folder of the user's alone, under a name no one can predict.
    int why = 0;
    for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
        const QString candidate = start + randomNameSuffix();
        const bool made = makeNewPrivateDir(candidate);
        why = errno;
        if (made) {
            // Marked the program's and its identity kept: what removes it later
            // removes this folder only, whatever another account renames to its name.
            if (!markOwnFolder(candidate, &m_identity)) {
                // Not the folder made with the modes asked for: only an empty one goes again.
                QDir().rmdir(candidate);
                why = 0;
                break;
            }
            m_path = candidate;
        } else if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
            continue;
        else
            break;
    }
}

RunFolder::~RunFolder()
{
    if (m_autoRemove)
        remove();
}

QString RunFolder::filePath(const QString &name) const
{
    return isValid() ? m_path + QLatin1Char('/') + name : QString();
}

bool RunFolder::remove()
{
    if (!isValid())
        return true;
    const QByteArray made = m_identity;
    if (!removeOwnFolder(m_path, [&made](const FolderFacts &facts) { return facts.identity == made; }) &&
        QFileInfo::exists(m_path)) {
        m_error = QStringLiteral("Der Ordner %1 kann nicht vollständig entfernt werden.")
                      .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    m_path.clear();
    return true;
}

int RunFolder::removeAbandoned(const QStringList &prefixes)
{
    int removed = 0;
    for (const QString &prefix : prefixes) {
        const QString safe = QRegularExpression::escape(safePrefix(prefix));
        const QRegularExpression withPid(QStringLiteral("^") + safe + QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$"));
        const QRegularExpression older(QStringLiteral("^") + safe + QStringLiteral("-[A-Za-z0-9]{6}$"));
        // The shared temporary folder is everyone's: whether an entry is the user's
        // abandoned folder is read from its open handle (its name proves nothing:
        // only the program's mark in it does), and it is emptied through it.
        // The user's cache folder holds them when the temporary folder was unusable.
        QStringList folders{QDir::tempPath()};
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!cache.isEmpty() && QFileInfo(cache).isDir() && QDir::cleanPath(cache) != QDir::cleanPath(folders.first()))
            folders << cache;
        for (const QString &folder : std::as_const(folders))
            removed += removeOwnFolders(
                folder,
                [&](const QString &name) { return withPid.match(name).hasMatch() || older.match(name).hasMatch(); },
                [&](const QString &name, const FolderFacts &facts) {
                    if (const QRegularExpressionMatch match = withPid.match(name); match.hasMatch()) {
                        const qint64 pid = match.captured(1).toLongLong();
                        return pid != QCoreApplication::applicationPid() && !processRunning(pid);
                    }
                    return facts.modifiedSecsAgo > 3600;
                });
    }
    return removed;
}

}  // namespace os
