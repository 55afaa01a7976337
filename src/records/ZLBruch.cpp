/*
 * Exact arithmetic on fractions of two qint64, written out as decimal text at the end. Values come
 * in through dezimal or ausDouble; the operators hand their raw numerator and denominator to
 * normiert, which keeps the denominator positive and the terms small. vergleich and text rely on
 * that positive denominator.
 */
#include "records/ZLBruch.h"

#include <cmath>
#include <numeric>

namespace {
// Moves the sign to the numerator and reduces: 6/-4 becomes -3/2, and 0/5 becomes 0/1 because
// gcd(0, 5) is 5.
ZLBruch normiert(qint64 z, qint64 n)
{
    if (n < 0) {
        z = -z;
        n = -n;
    }
    const qint64 g = std::gcd(z < 0 ? -z : z, n);
    return g > 1 ? ZLBruch{z / g, n / g} : ZLBruch{z, n};
}
} // namespace

ZLBruch ZLBruch::dezimal(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = false;
    qint64 z = 0;
    qint64 n = 1;
    bool komma = false;
    int ziffern = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (komma)
                return {};
            komma = true;
            continue;
        }
        // isDigit also accepts digits of other scripts, hence the test against 127; at most twelve
        // digits keep z and n within qint64.
        if (!c.isDigit() || c.unicode() > 127 || ziffern >= 12)
            return {};
        z = z * 10 + (c.unicode() - '0');
        if (komma)
            n *= 10;
        ++ziffern;
    }
    if (ziffern == 0)
        return {};
    *ok = true;
    return normiert(z, n);
}

ZLBruch ZLBruch::ausDouble(double v)
{
    return normiert(qint64(std::llround(v * 1000000.0)), 1000000);
}

ZLBruch ZLBruch::operator+(const ZLBruch &o) const
{
    // The cross products are formed before reducing, so they must themselves fit in qint64.
    return normiert(zaehler * o.nenner + o.zaehler * nenner, nenner * o.nenner);
}

ZLBruch ZLBruch::operator-(const ZLBruch &o) const
{
    return normiert(zaehler * o.nenner - o.zaehler * nenner, nenner * o.nenner);
}

ZLBruch ZLBruch::operator*(const ZLBruch &o) const
{
    return normiert(zaehler * o.zaehler, nenner * o.nenner);
}

ZLBruch ZLBruch::operator/(const ZLBruch &o) const
{
    return normiert(zaehler * o.nenner, nenner * o.zaehler);
}

int ZLBruch::vergleich(const ZLBruch &o) const
{
    // Cross products keep the order only because both denominators are positive: 1/2 against 2/3
    // compares 3 with 4.
    const qint64 a = zaehler * o.nenner;
    const qint64 b = o.zaehler * nenner;
    return a < b ? -1 : (a > b ? 1 : 0);
}

QString ZLBruch::text(int stellen, bool abschneiden) const
{
    stellen = qBound(0, stellen, 15);
    const bool negativ = zaehler < 0;
    const qint64 z = negativ ? -zaehler : zaehler;
    qint64 ganz = z / nenner;
    qint64 rest = z % nenner;
    QString ziffern;
    // Long division, one digit a turn: 5/4 to one place gives 2, remainder 2, so 1,3 rounded or
    // 1,2 cut.
    for (int i = 0; i < stellen; ++i) {
        rest *= 10;
        ziffern += QChar(u'0' + int(rest / nenner));
        rest %= nenner;
    }
    if (!abschneiden && rest * 2 >= nenner) {
        // Carry the rounding through the decimals into the whole part.
        int i = ziffern.size() - 1;
        for (; i >= 0; --i) {
            if (ziffern[i] == QLatin1Char('9')) {
                ziffern[i] = QLatin1Char('0');
            } else {
                ziffern[i] = QChar(ziffern[i].unicode() + 1);
                break;
            }
        }
        // No decimal took the carry: 1,999 to two places becomes 2,00, and 2,5 to none becomes 3.
        if (i < 0)
            ++ganz;
    }
    QString out = QString::number(ganz);
    if (stellen > 0)
        out += QLatin1Char(',') + ziffern;
    bool nurNull = ganz == 0;
    for (const QChar c : ziffern)
        nurNull = nurNull && c == QLatin1Char('0');
    return negativ && !nurNull ? QLatin1Char('-') + out : out;
}
