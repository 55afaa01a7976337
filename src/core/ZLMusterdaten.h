#pragma once
// Sample school data built by code: the small sample school the program installs,
// and the large synthetic schools of the benchmarks.

#include <QDate>

#include "platform/db/Fwd.h"

struct TMusterschuleGroesse {
    int Klassen = 4;            // classes, spread over the levels 1 to 4 (a, b, c ... per level)
    int SchuelerJeKlasse = 6;
    int Halbjahre = 2;          // report cards per pupil, the current half-year and the ones before
    int Zeugnisbytes = 2000;    // size of each stored report-card document
    // Grade-collection rows per pupil and half-year, one per subject: a pupil has at most one
    // row per half-year and subject, so no more than the sample's nine subjects are written.
    int NotenJeHalbjahr = 9;
    int FehltageJeSchueler = 2;
    bool FehltageJedesHalbjahr = false;  // the absence days in each half-year of the history, not only the current one
    // Every pupil's history spans all Halbjahre, also before his first school year
    // (counted at the first level): the long history of a school's archive, for the
    // benchmarks. Otherwise a pupil's history begins with his first school year.
    bool GanzeHistorie = false;
    // What a report card prints beyond the grades: conduct and remarks, the verbal
    // assessments of the first two levels and the absence sums in the grade collection,
    // absence days in every half-year. The benchmarks' schools go without.
    bool Zeugnistexte = true;
    QDate Stichtag;             // "today" of the data; invalid: the program clock
};

// Creates the school tables (when missing) and fills them; one transaction. The
// school record (name, address, head, state, dates of the half-year) comes with it.
void FillMusterschule(db::Connection &connection, const TMusterschuleGroesse &groesse);
