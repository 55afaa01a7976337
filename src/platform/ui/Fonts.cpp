/*
 * Maps common Windows font names to Liberation and Carlito families through one lower-case table,
 * built on first use and constant afterwards. Layout code can look a family up directly, while the
 * install step hands the same pairs to QFont so that Qt substitutes them by itself.
 */
#include "platform/ui/Fonts.h"

#include <QFont>
#include <QHash>

namespace ui {

namespace {

const QHash<QString, QString> &substitutes()
{
    // Keys must be lower case, because substituteFamily() lowers the name before it looks here.
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("verdana"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("segoe ui"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("calibri light"), QStringLiteral("Carlito")},
    };
    return map;
}

}  // namespace

QString documentFamily()
{
    // The "arial" entry must stay in the table: without it value() would return an empty family
    // name.
    return substitutes().value(QStringLiteral("arial"));
}

QString substituteFamily(const QString &family)
{
    // " Arial " finds Liberation Sans; a name without an entry comes back exactly as given,
    // untrimmed.
    return substitutes().value(family.trimmed().toLower(), family);
}

namespace {

void installOnce()
{
    const auto &map = substitutes();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Qt compares family names case-insensitively; register the usual spelling too.
        QString spelled = it.key();
        bool upper = true;
        for (QChar &ch : spelled) {
            if (upper)
                ch = ch.toUpper();
            // A letter after a space is raised, so "times new roman" becomes "Times New Roman".
            upper = ch == QLatin1Char(' ');
        }
        QFont::insertSubstitution(spelled, it.value());
        QFont::insertSubstitution(it.key(), it.value());
    }
}

}  // namespace

void installFontSubstitutes()
{
    // Once, also when the first layouts run on several threads at once.
    static const bool done = [] {
        // Initialising a local static is thread-safe in C++: other callers wait here until the
        // table is registered.
        installOnce();
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace ui
