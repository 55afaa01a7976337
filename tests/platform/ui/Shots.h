#pragma once
// Renders a widget into <build>/screenshots/<name>.png so that its look can be checked.

#include <QDir>
#include <QWidget>

namespace kvtest {

inline QString saveShot(QWidget *widget, const QString &name)
{
    QDir dir(QDir::currentPath());
    dir.mkpath(QStringLiteral("screenshots"));
    const QString path = dir.filePath(QStringLiteral("screenshots/%1.png").arg(name));
    widget->grab().save(path);
    return path;
}

}  // namespace kvtest
