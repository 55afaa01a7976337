#include "platform/os/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/os/WorkLock.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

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
    const QDir temp(QDir::tempPath());
    for (const QString &prefix : prefixes) {
        const QString safe = QRegularExpression::escape(safePrefix(prefix));
        const QRegularExpression withPid(QStringLiteral("^") + safe + QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$"));
        const QRegularExpression older(QStringLiteral("^") + safe + QStringLiteral("-[A-Za-z0-9]{6}$"));
        const QStringList names = temp.entryList({safePrefix(prefix) + QStringLiteral("-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QString &name : names) {
            const QFileInfo info(temp.filePath(name));
#ifndef Q_OS_WIN
            if (info.ownerId() != ::getuid())
                continue;
#endif
            const QRegularExpressionMatch match = withPid.match(name);
            bool abandoned = false;
            if (match.hasMatch()) {
                const qint64 pid = match.captured(1).toLongLong();
                abandoned = pid != QCoreApplication::applicationPid() && !processRunning(pid);
            } else if (older.match(name).hasMatch()) {
                abandoned = info.lastModified().secsTo(QDateTime::currentDateTime()) > 3600;
            }
            if (abandoned && QDir(info.filePath()).removeRecursively())
                ++removed;
        }
    }
    return removed;
}

}  // namespace os
