/*
 * Converts lengths between twips, metric units, points and pixels; results in whole twips or
 * pixels are rounded to the nearest, halves away from zero.
 */
#include "platform/wp/Units.h"

#include <cmath>

namespace wp::units {

int cmToTwips(double cm)
{
    return int(std::lround(cm * TwipsPerCm));
}

double twipsToCm(int twips)
{
    return twips / TwipsPerCm;
}

int mmToTwips(double mm)
{
    return cmToTwips(mm / 10.0);
}

int tenthMmToTwips(int tenthMm)
{
    return cmToTwips(tenthMm / 100.0);
}

double twipsToPoints(int twips)
{
    return twips * PointsPerTwip;
}

int pointsToTwips(double points)
{
    return int(std::lround(points * 20.0));
}

int twipsToPixels(int twips, int dpi)
{
    // Rounded half away from zero, as an integer multiply-divide does.
    const qint64 product = qint64(twips) * dpi;
    // Integer division truncates toward zero, so half is added to the magnitude: 100 twips at 96
    // dpi give (9600 + 720) / 1440 = 7, and -100 give -7.
    const qint64 half = TwipsPerInch / 2;
    return int(product >= 0 ? (product + half) / TwipsPerInch : -((-product + half) / TwipsPerInch));
}

int cmToPixels(double cm, int dpi)
{
    return twipsToPixels(cmToTwips(cm), dpi);
}

double twipsToUnits(int twips, double dpi)
{
    return twips * dpi / TwipsPerInch;
}

}  // namespace wp::units
