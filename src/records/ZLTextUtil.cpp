/*
 * Turns dates and short texts into the forms other code needs, without shared state, so calls may
 * come in any order. Unusable input yields a fallback value instead of an error: the unchanged
 * text, an empty string, -1 or 0.
 */
#include "records/ZLTextUtil.h"

#include "core/ZLDatum.h"

namespace records {

QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return out;
}

QString beforeSlash(const QString &text)
{
    const int i = text.indexOf(QLatin1Char('/'));
    return i < 0 ? text : text.left(i);
}

QString afterSlash(const QString &text)
{
    const int i = text.indexOf(QLatin1Char('/'));
    return i < 0 ? text : text.mid(i + 1);
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString longDateText(const QDate &date)
{
    return date.isValid() ? FormatDateText(date.startOfDay(), QStringLiteral("d. mmmm yyyy")) : QString();
}

int wholeYears(const QDate &birth, const QDate &at)
{
    if (!birth.isValid() || !at.isValid() || birth > at)
        return -1;
    int years = at.year() - birth.year();
    // Takes one year back while the birthday is still ahead: born 15.09.2010, the day 14.09.2016
    // gives 6 - 1 = 5.
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return years;
}

int leadingNumber(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    int i = 0;
    // Stops after nine digits so that toInt cannot overflow, and skips non-ASCII digits, which
    // isDigit would accept.
    while (i < t.size() && i < 9 && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    if (ok)
        *ok = i > 0;
    return i > 0 ? t.left(i).toInt() : 0;
}

} // namespace records
