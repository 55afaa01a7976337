#pragma once
// The school record, its dates per school year and half-year, the average-grade
// settings and the own average lists, kept in table Einstellungen.

#include <QString>

#include "platform/db/Fwd.h"

class TZLSchule;

// Category of the dates of one school year and half-year: "2024-2025-2".
QString SchulTermineKategorie(const QString &schuljahr, int halbjahr);

// The default report-card issue date ("dd.mm.yyyy") of a state, school year and
// half-year from the built-in table; 1 January after the school year's start
// otherwise; empty where the table has no date for that half-year.
QString DefaultZeugnisDatum(const QString &bundesland, const QString &schuljahr, int halbjahr);

// Writes the school record, its current dates and the average-grade settings
// (one transaction); does nothing without an open database. Only the values
// changed on this machine since they were read or written here are written, so
// another machine's change of another value stays (the same value changed on
// both: the last save wins).
void SaveSchuldaten();
// Writes every value of the school record, changed or not (a school being set up).
void SchuldatenGanzSchreiben();
// Fills gSchule and the average-grade settings from the database; a database
// without school data takes them once from a "schule.ini" in its folder.
void LoadSchuldaten();
// The school record's texts, levels, school year and half-year as the settings table of
// that connection holds them (a database not open in the program: the sample school
// while it is made); what it lacks stays as it was.
void SchuldatenLesen(db::Connection &c, TZLSchule &s);
// The dates of that school year and half-year into gSchule's current dates.
void LoadSchulTermine(const QString &schuljahr, int halbjahr);
// The fifty own average lists; only non-empty lists are stored (one transaction).
void SaveDNotenListen();
void LoadDNotenListen();
// Decimals and method of printed averages (category "Zeugnis").
void SaveZeugnisnotenEinstellungen();
// Pupils of a class ("<ALLE>" every class, "<M>" the marked pupils) and sex
// ("Jungen", "Mädchen", a code, or "<ALLE>"/"ALLE"/empty for both).
int SchuelerAnzahlKlasse(const QString &klasse, const QString &geschlecht);
// The school-data step of opening a database: load, store a new school at once,
// load the own average lists.
void SchuldatenBeimOeffnen();
