#include "records/ZLTextUtil.h"

namespace records {

QString joinNonEmpty(const QString &a, const QString &b, const QString &sep)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + sep + b;
}

QString getToken(const QString &text, int n, QChar sep)
{
    if (n < 1)
        return {};
    const QStringList parts = text.split(sep);
    return n <= parts.size() ? parts.at(n - 1) : QString();
}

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

QString germanMonthName(int month)
{
    static const char16_t *const names[] = {u"Januar", u"Februar", u"März",     u"April",
                                            u"Mai",    u"Juni",    u"Juli",     u"August",
                                            u"September", u"Oktober", u"November", u"Dezember"};
    return month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1]) : QString();
}

QString longDateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::number(date.day()) + QStringLiteral(". ") + germanMonthName(date.month())
        + QLatin1Char(' ') + QString::number(date.year());
}

int wholeYears(const QDate &birth, const QDate &at)
{
    if (!birth.isValid() || !at.isValid() || birth > at)
        return -1;
    int years = at.year() - birth.year();
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return years;
}

QString schuljahrFromDate(const QDate &day)
{
    const int start = day.month() >= 8 ? day.year() : day.year() - 1;
    return QString::number(start) + QLatin1Char('/') + QString::number(start + 1);
}

int halbjahrFromDate(const QDate &day)
{
    return day.month() >= 2 && day.month() <= 7 ? 2 : 1;
}

int leadingNumber(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size() && i < 9 && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    if (ok)
        *ok = i > 0;
    return i > 0 ? t.left(i).toInt() : 0;
}

}  // namespace records
