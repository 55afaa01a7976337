#pragma once
// How a school's report cards are printed, with the values a new school starts
// with: the database settings keep these rules, the print rules start from them.

#include <QString>

struct TDruckeinstellungen {
    bool EntwertungLeerfelder = true;
    QString Entwertungszeichen = QStringLiteral("---");
    QString EntwertungszeichenText = QStringLiteral("- kein Eintrag -");
    QString EntwertungszeichenNote = QStringLiteral("- / -");
    bool NotenAlsText = false;
    bool NotenAlsTextABZeugnis = true;
    bool DNotenAlsText = false;
    bool ATextEndeZeichen = false;
    QString ATextEndeZeichenStr = QStringLiteral("\u2022/\u2022");

    bool operator==(const TDruckeinstellungen &) const = default;
};
