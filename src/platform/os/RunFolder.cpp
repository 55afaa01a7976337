#include "platform/os/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace os {

RunFolder::RunFolder(const QString &prefix)
{
    QString safePrefix = prefix;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    safePrefix.replace(unsafe, QStringLiteral("_"));
    if (safePrefix.isEmpty())
        safePrefix = QStringLiteral("klarventa");
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + safePrefix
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

}  // namespace os
