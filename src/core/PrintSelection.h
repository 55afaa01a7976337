#pragma once
// What the user chose for the list printed last: the list functions set these
// before a list is prepared, and the list templates read them back. They keep
// their values until set again.

#include <QString>

struct TPrintSelection {
    QString Klasse;
    QString Gruppe;
    QString Geschlecht;
    QString Schulform;
    QString Schuljahr;
    QString Kategorie;
    QString Titel;
    QString Datenfeld;
    int Stufe = 0;
    int Halbjahr = 1; // 3: both half-years
    int Jahr = 0;
    int Monat = 0;
    QString Formular; // the print-centre entry chosen last
};

extern TPrintSelection PrintSelection;
