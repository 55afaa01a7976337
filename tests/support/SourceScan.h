#pragma once
// Guards that read the program's whole source: the files, the marker that
// explains an exempt line, and a probe file that shows a scan finds each form.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace kvtest {

// Calls scan with each header and source file below src/ of the source tree
// (path, path relative to src/) and gathers what it finds. files counts them.
inline QStringList scanProgramSources(const std::function<QStringList(const QString &, const QString &)> &scan,
                                      int *files = nullptr)
{
    const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
    QStringList found;
    int count = 0;
    QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++count;
        found += scan(path, QDir(srcDir).relativeFilePath(path));
    }
    if (files)
        *files = count;
    return found;
}

// True when line i or one of the three lines above it carries the marker.
inline bool explainedAbove(const QStringList &lines, int i, const QString &marker)
{
    for (int j = qMax(0, i - 3); j <= i; ++j) {
        if (lines.at(j).contains(marker))
            return true;
    }
    return false;
}

// What scan finds in a file holding only code.
inline QStringList scanProbe(const QString &code, const QString &relative,
                             const std::function<QStringList(const QString &, const QString &)> &scan)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.cpp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(code.toUtf8()) < 0)
        return {QStringLiteral("probe not written")};
    file.close();
    return scan(path, relative);
}

}  // namespace kvtest
