#pragma once
// The column keys of the grade grids: which report-card field a key names, the
// kind of column it makes, the key in words, the default list per state, and
// the grade-level colours with the mark for a jump between two half-years.

#include "records/ZLNotenskala.h"

#include <QColor>
#include <QString>
#include <QStringList>

// The kind of a column; the numbers are the header marks of the grade table.
enum class TSpaltenArt { Note = 0, Fehlzeit = 1, Kuerzel = 2, Kurs = 3, Fach = 4 };

// Splits a column list at ","; every key is kept as it stands (an empty one too), whatever the length.
QStringList SpaltenSchluessel(const QString &spaltenliste);
TSpaltenArt SpaltenArt(const QString &key);
// The merge field a key reads and writes ("DE" -> "Note_DE@zeugnis"). The four
// "KZ-" code keys have no field of their own here (empty); see KuerzelZielfelder.
QString SpaltenFeld(const QString &key);
// The field of a key in a previous half-year's card: the key trimmed, code keys like any other key.
QString SpaltenFeldVorzensur(const QString &key);
// Code keys: the fields their text module goes into ("KZ-VS": two fields); empty for other keys.
QStringList KuerzelZielfelder(const QString &key);
// The text-module code for a code key's cell ("KZ-AV" + "b" -> "AV2"); empty when the cell is empty.
QString KuerzelTextbausteinCode(const QString &key, const QString &cellText);
// The key in words for the column label ("F-WPF1" -> "Fach WPF1", "FTG" -> "Fehltage", "DE" -> "Note DE").
QString SpaltenInWorten(const QString &key);
// The column list a school of that state starts with.
QString StandardSpaltenliste(const QString &bundesland);

// Grade-level colour of a cell text read on its card's scale (points through the
// table): 1-2 lime, 3-4 yellow, 5-6 red; the lowest pass ("4-", or 4 points)
// orange when vierMinusOrange; other values give an invalid colour (the caller's fallback).
QColor NotenstufenFarbe(const QString &note, TSkala skala, bool vierMinusOrange = true);
// True when both texts are grades, each read on its own card's scale, and they lie
// more than one grade step apart.
bool IstZensurensprung(const QString &note, TSkala skala, const QString &vornote, TSkala vorSkala);
inline const QColor kZensurensprungFarbe{0xFF, 0x00, 0xFF};
