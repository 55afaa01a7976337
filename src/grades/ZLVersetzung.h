#pragma once
// The year-end promotion of whole classes: proposals for every class, the
// counts shown before the run, and the run itself. The run fixes every row's
// pupils before the first change, so a pupil moves at most once whatever the
// order of the rows, and commits all its changes together or none.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"

// The row of the marked pupils, whatever their class.
inline const QString VersetzungMarkierte = QStringLiteral("<M>");
// The pseudo-class of the leavers.
inline const QString VersetzungAbgaenger = QStringLiteral("<AB>");

struct TVersetzungZeile {
    QString KlasseAlt; // "" holds the pupils without a class, "<M>" the marked ones
    QString KlasseNeu;
    int Stufe = 0;
    QString Schulform;
    QString Klassenlehrer;
    bool VS = false; // promotion or change of class
    bool AB = false; // leaving
};

// The proposal for a class: the class one level up and that level. A class at
// level 13 or above gets none (empty class, level 0). Only the level's own digits
// are counted up ("1a1" becomes "2a1"); a class without a level keeps its name at level 1.
QString VersetzungVorschlag(const QString &klasse, int *stufe);

// Every class of the pupils (the leavers' pseudo-class left out, pupils without a
// class as a row of their own) with its proposal, sorted by the new level as a
// number, then the row of the marked pupils. The proposed form is the class's own (the
// one most of its pupils have; schulform, the school's first, for a class without one),
// carried into the form of its new level (SchulformDerStufe).
QList<TVersetzungZeile> VersetzungKlassen(db::Connection &c, const QString &schulform);

// Sorts rows by the new level as a number (stable); the row of the marked pupils stays last.
void VersetzungSortieren(QList<TVersetzungZeile> &zeilen);

// What a run would change, counted before asking.
struct TVersetzungPlan {
    int Abgaenger = 0;     // pupils that become leavers
    int Versetzt = 0;      // pupils that move to a new class
    int NichtVersetzt = 0; // pupils of ticked rows that stay because they are marked not promoted
    int NVMarkierungen = 0; // marks "not promoted" cleared (only when asked for)
    int Gesperrt = 0;       // locked pupils of ticked rows, left as they are
    QList<int> NVSchueler;  // the pupils whose mark "not promoted" is counted for clearing
};

struct TVersetzungErgebnis {
    TVersetzungPlan Plan; // what was done
    QStringList Liste;    // one line per row run, then the line of the cleared marks
};

TVersetzungPlan VersetzungZaehlen(db::Connection &c, const QList<TVersetzungZeile> &zeilen, bool nvLoeschen);

// The run: first the leavers (rows ticked "AB"), then the promotions (rows ticked
// "VS" with a new class), each from the last row up, then the marks "not promoted"
// of the pupils nvLoeschen names (the plan's NVSchueler) cleared; a mark set on
// another machine after they were counted stays and is named. One transaction:
// throws db::Error and changes nothing when a statement fails. progress(row done)
// after every row of each pass.
TVersetzungErgebnis VersetzungAusfuehren(db::Connection &c, const QList<TVersetzungZeile> &zeilen,
                                         const QDate &abgangDatum, const QList<int> &nvLoeschen,
                                         const std::function<void(int)> &progress = {});

// True (after saying so) when the database must not be changed: opened read-only
// by the program or by the engine.
bool SchreibschutzMelden(const db::Connection &c);
