#pragma once
// Guards that read the program's whole source: the files, the marker that
// explains an exempt line, and a probe file that shows a scan finds each form.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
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

// A C++ source read as tokens: comments and preprocessor lines gone, each string
// literal one token with its text unescaped (prefixes u8/u/U/L and raw strings
// included), character literals and numbers kept apart so that neither is taken for
// a name or a text.
struct CodeToken {
    enum Kind { Name, Text, Punct, Other };
    Kind kind;
    QString text;
    int line;
};

inline QList<CodeToken> codeTokens(const QString &src)
{
    QList<CodeToken> out;
    int line = 1;
    const int n = int(src.size());
    const auto at = [&](int i) { return i < n ? src.at(i) : QChar(); };
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    bool lineStart = true;
    for (int i = 0; i < n;) {
        const QChar c = src.at(i);
        if (c == u'\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && src.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(src.at(i) == u'*' && at(i + 1) == u'/')) {
                if (src.at(i) == u'\n')
                    ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == u'#' && lineStart) { // a preprocessor line, with its continuations
            while (i < n && src.at(i) != u'\n') {
                if (src.at(i) == u'\\' && at(i + 1) == u'\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (isNameChar(c) && !c.isDigit()) {
            int j = i;
            while (j < n && isNameChar(src.at(j)))
                ++j;
            const QString name = src.mid(i, j - i);
            const bool prefix =
                name == QLatin1String("u8") || name == QLatin1String("u") || name == QLatin1String("U") ||
                name == QLatin1String("L") || name == QLatin1String("R") || name == QLatin1String("u8R") ||
                name == QLatin1String("uR") || name == QLatin1String("UR") || name == QLatin1String("LR");
            if (prefix && at(j) == u'"') {
                i = j;
                if (name.endsWith(u'R')) { // R"delim( ... )delim"
                    const int open = int(src.indexOf(u'(', i));
                    const QString end = u')' + src.mid(i + 1, open - i - 1) + u'"';
                    const int close = int(src.indexOf(end, open));
                    const int stop = close < 0 ? n : close;
                    const QString text = src.mid(open + 1, stop - open - 1);
                    out.append({CodeToken::Text, text, line});
                    line += int(text.count(u'\n'));
                    i = close < 0 ? n : close + int(end.size());
                    continue;
                }
                // fall through to the quoted literal below
            } else {
                out.append({CodeToken::Name, name, line});
                i = j;
                continue;
            }
        }
        const QChar q = src.at(i);
        if (q == u'"' || q == u'\'') {
            QString text;
            int j = i + 1;
            while (j < n && src.at(j) != q && src.at(j) != u'\n') {
                if (src.at(j) == u'\\' && j + 1 < n) {
                    const QChar e = src.at(j + 1);
                    if (e == u'n' || e == u't' || e == u'r')
                        text += u' ';
                    else if (e == u'u' && j + 5 < n) {
                        text += QChar(src.mid(j + 2, 4).toUShort(nullptr, 16));
                        j += 4;
                    } else
                        text += e;
                    j += 2;
                    continue;
                }
                text += src.at(j++);
            }
            out.append({q == u'"' ? CodeToken::Text : CodeToken::Other, text, line});
            i = j + 1;
            continue;
        }
        if (q.isDigit()) { // a number, digit separators included
            int j = i;
            while (j < n && (isNameChar(src.at(j)) || src.at(j) == u'.' || src.at(j) == u'\''))
                ++j;
            out.append({CodeToken::Other, src.mid(i, j - i), line});
            i = j;
            continue;
        }
        if (q == u':' && at(i + 1) == u':') {
            out.append({CodeToken::Punct, QStringLiteral("::"), line});
            i += 2;
            continue;
        }
        if (q == u'-' && at(i + 1) == u'>') {
            out.append({CodeToken::Punct, QStringLiteral("->"), line});
            i += 2;
            continue;
        }
        out.append({CodeToken::Punct, QString(q), line});
        ++i;
    }
    return out;
}

}  // namespace kvtest
