#pragma once
// Length units of the word processor, converted in one place. Documents store
// twips (1/1440 inch); the program's dialogs show centimetres, millimetres and
// tenths of millimetres.

#include <QtGlobal>

namespace wp::units {

constexpr double TwipsPerCm = 566.929;
constexpr int TwipsPerInch = 1440;
constexpr double PointsPerTwip = 1.0 / 20.0;

int cmToTwips(double cm);          // rounded to whole twips
double twipsToCm(int twips);
int mmToTwips(double mm);
int tenthMmToTwips(int tenthMm);   // 1/10 mm
double twipsToPoints(int twips);
int pointsToTwips(double points);

// Twips to device pixels at dpi, rounded like an integer multiply-divide.
int twipsToPixels(int twips, int dpi);
// Centimetres to device pixels: first whole twips, then pixels.
int cmToPixels(double cm, int dpi);
// Layout units at the given resolution (fractional; for text layout sizes).
double twipsToUnits(int twips, double dpi);

}  // namespace wp::units
