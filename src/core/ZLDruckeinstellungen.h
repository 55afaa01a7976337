#pragma once
// How report cards are printed, with the values a new school or user starts
// with: the settings keep them, the print rules and the page painter take them.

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

// The school's background picture: its place on the page in mm.
struct THintergrundbildLage {
    int HintergrundbildX = 0;
    int HintergrundbildY = 0;
    int HintergrundbildB = 0;
    int HintergrundbildH = 0;

    bool operator==(const THintergrundbildLage &) const = default;
};

// The user's page frame.
struct TSeitenrahmen {
    bool Rahmen = false;
    int RahmenAbstand = 8; // mm
    int RahmenBreite = 1;  // 1 thin ... 6 thick

    bool operator==(const TSeitenrahmen &) const = default;
};
