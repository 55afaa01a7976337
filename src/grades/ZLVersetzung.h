#pragma once
// The year-end promotion of whole classes: proposals for every class, the
// counts shown before the run, and the run itself. The question fixes every
// row's pupils, so a pupil moves at most once whatever the order of the rows;
// the run moves only those, as long as they are still where they were counted,
// names the others, and commits all its changes together or none. Two runs of
// one school never overlap: the second hears that one is running.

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
    // The pupils the question counted, by row (in the order of the rows counted):
    // those each row makes leavers, those it moves.
    QList<QList<int>> AbgangSchueler;
    QList<QList<int>> VersetztSchueler;
    // The leavers a deletion after the run may take: those there were when asked
    // and those the question counted as leaving.
    QList<int> LoeschbareAbgaenger;
};

struct TVersetzungErgebnis {
    TVersetzungPlan Plan; // what was done
    // Per row run: its line, what it moved and what it left, by name; then the
    // line of the cleared marks.
    QStringList Liste;
    // Another machine's promotion of this school was running: nothing was done.
    bool AndereLaeuft = false;
};

TVersetzungPlan VersetzungZaehlen(db::Connection &c, const QList<TVersetzungZeile> &zeilen, bool nvLoeschen);

// The run of what plan (VersetzungZaehlen of the same rows) counted: first the
// leavers (rows ticked "AB"), then the promotions (rows ticked "VS" with a new
// class), each from the last row up, each of a row's counted pupils only while he
// is still in the row's old class, free and not marked "not promoted"; then the
// marks "not promoted" of the plan's NVSchueler cleared (a mark set on another
// machine after they were counted stays and is named). The list names, per row,
// who moved and who was left, and why. One transaction: throws db::Error and
// changes nothing when a statement fails. While another machine's promotion of
// the school runs, returns AndereLaeuft with nothing done. progress(row done)
// after every row of each pass.
TVersetzungErgebnis VersetzungAusfuehren(db::Connection &c, const QList<TVersetzungZeile> &zeilen,
                                         const QDate &abgangDatum, const TVersetzungPlan &plan,
                                         const std::function<void(int)> &progress = {});

// True (after saying so) when the database must not be changed: opened read-only
// by the program or by the engine.
bool SchreibschutzMelden(const db::Connection &c);
