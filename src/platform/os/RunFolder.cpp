#include "platform/os/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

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

RunFolder::RunFolder(const QString &prefix)
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + safePrefix(prefix) + QLatin1Char('-')
                                            + QString::number(QCoreApplication::applicationPid())
                                            + QStringLiteral("-XXXXXX"));
    if (m_dir->isValid()) {
        QFile::setPermissions(m_dir->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

RunFolder::~RunFolder() = default;

bool RunFolder::isValid() const
{
    return m_dir && m_dir->isValid();
}

QString RunFolder::path() const
{
    return isValid() ? m_dir->path() : QString();
}

bool RunFolder::remove()
{
    if (!isValid())
        return true;
    return m_dir->remove();
}

QString RunFolder::errorString() const
{
    return m_dir ? m_dir->errorString() : QString();
}

int RunFolder::removeAbandoned(const QStringList &prefixes)
{
    int removed = 0;
    for (const QString &prefix : prefixes) {
        const QString safe = QRegularExpression::escape(safePrefix(prefix));
        const QRegularExpression withPid(QStringLiteral("^") + safe + QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$"));
        const QRegularExpression older(QStringLiteral("^") + safe + QStringLiteral("-[A-Za-z0-9]{6}$"));
        // The shared temporary folder is everyone's: whether an entry is the user's
        // abandoned folder is read from its open handle, and it is emptied through it.
        removed += removeOwnFolders(
            QDir::tempPath(),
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
