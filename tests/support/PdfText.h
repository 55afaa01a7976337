#pragma once
// What a written PDF holds, read with the poppler tools: page count, document
// information and the text layer.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvtest {

// The standard output of a tool; empty when it fails or takes longer than 30 s.
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString &file)
{
    for (const QString &line : runTool(QStringLiteral("pdfinfo"), {file}).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

inline QString pdfInfo(const QString &file, const QString &key)
{
    for (const QString &line : runTool(QStringLiteral("pdfinfo"), {file}).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

// Text of one page (from 1), or of all pages.
inline QString pdfText(const QString &file, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return runTool(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
}

// The fonts of the file by pdffonts, one line each: name type encoding emb sub uni object generation.
inline QStringList pdfFonts(const QString &file)
{
    return runTool(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
}

// Whether the file has fonts and every one is embedded; else the first that is
// not (or that there is none) in `problem`.
inline bool pdfFontsEmbedded(const QString &file, QString *problem = nullptr)
{
    const QStringList fonts = pdfFonts(file);
    for (const QString &line : fonts) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() < 7 || columns.at(columns.size() - 5) != QLatin1String("yes")) {
            if (problem)
                *problem = line;
            return false;
        }
    }
    if (fonts.isEmpty() && problem)
        *problem = QStringLiteral("keine Schrift in ") + file;
    return !fonts.isEmpty();
}

}  // namespace kvtest
