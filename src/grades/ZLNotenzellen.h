#pragma once
// The colours of a grade cell, shared by the grids that show grades of report
// cards: "¤" silver on screen, a slip as refused, the grade-level scale (or red for
// 5 and 6 when it is off), and the jump mark against a neighbouring half-year.

#include "platform/ui/StringGrid.h"

struct TNotenzellenFarben {
    bool Notenstufen = true; // the grade-level scale, else red 5 and 6
    bool Sprung = true;      // the jump mark
    bool Fett = false;       // coloured grades bold
    bool VierMinusOrange = true; // "4-" orange, else yellow like any 4
};

// A slip that is no grade ("52"): white on dark red, apart from every grade level's colour.
inline const QColor kNoteAbgelehntFarbe{0x80, 0x00, 0x00};

// A cell's text with the scale of the card it comes from.
struct TNotenzelle {
    QString text;
    TSkala skala = TSkala::Noten;
};

// On paper the dark red of a slip says nothing by itself: it prints with the mark
// the lists give it, "13 (?)", and the print's title explains the mark
// (kNoteAbgelehntLegende). Every other value prints as it stands.
QString NotenzelleDruckText(const TNotenzelle &zelle);
bool NotenzelleAbgelehnt(const TNotenzelle &zelle);
inline const QString kNoteAbgelehntLegende =
    QStringLiteral("(?) = passt nicht zur Notenskala des Zeugnisses");

// vergleich: the same column's cell of the other half-year (empty text: none).
void NotenzelleFaerben(const TNotenzelle &zelle, const TNotenzelle &vergleich, bool printing,
                       const TNotenzellenFarben &regeln, ui::StringGridModel::Colors &colors);

// The mean of the grades among the cells, each read on its card's scale: points
// as points (0 counted) when every cell is a points card's, else as grades 1 to 6
// with points through the table and decimal grades by their value; formatted as
// an average grade; empty when there is none.
QString NotenMittel(const QList<TNotenzelle> &noten);
