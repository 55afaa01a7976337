#pragma once
// Sample school data built by code: the small sample school the program installs,
// and the large synthetic schools of the benchmarks.

#include <QDate>

namespace db { class Connection; }

struct TMusterschuleGroesse {
    int Klassen = 4;            // classes, spread over the levels 1 to 4 (a, b, c ... per level)
    int SchuelerJeKlasse = 6;
    int Halbjahre = 2;          // report cards per pupil, the current half-year and the ones before
    int Zeugnisbytes = 2000;    // size of each stored report-card document
    int NotenJeHalbjahr = 6;    // grade-collection rows per pupil and half-year
    int FehltageJeSchueler = 2;
    bool FehltageJedesHalbjahr = false;  // the absence days in each half-year of the history, not only the current one
    QDate Stichtag;             // "today" of the data; invalid: the program clock
};

// Creates the school tables (when missing) and fills them; one transaction.
void FillMusterschule(db::Connection &connection, const TMusterschuleGroesse &groesse);
