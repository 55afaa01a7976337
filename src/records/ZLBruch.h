#pragma once
// An exact non-negative fraction for grade averages: sums of whole grades and
// decimal weights stay exact, so rounding and cutting happen on the true value.

#include <QString>
#include <QtGlobal>

struct ZLBruch {
    qint64 zaehler = 0;
    qint64 nenner = 1; // always > 0

    static ZLBruch ganz(qint64 n) { return {n, 1}; }
    // A decimal number with "," or "." as decimal mark ("2", "0,5", "1.25");
    // nullopt-like: ok false for anything else or a negative number.
    static ZLBruch dezimal(const QString &text, bool *ok);
    // A double taken to six decimals (values of averages carry no more).
    static ZLBruch ausDouble(double v);

    ZLBruch operator+(const ZLBruch &o) const;
    ZLBruch operator-(const ZLBruch &o) const;
    ZLBruch operator*(const ZLBruch &o) const;
    ZLBruch operator/(const ZLBruch &o) const; // o must not be 0
    bool istNull() const { return zaehler == 0; }
    bool positiv() const { return zaehler > 0; }
    int vergleich(const ZLBruch &o) const; // -1, 0, 1
    double wert() const { return double(zaehler) / double(nenner); }

    // Decimal text with "," and the given number of decimals: rounding halves
    // away from zero, or cutting the further digits.
    QString text(int stellen, bool abschneiden) const;
};
