#pragma once
// The school record, its dates per school year and half-year, the average-grade
// settings and the own average lists, kept in table Einstellungen.

#include <QString>

// Category of the dates of one school year and half-year: "2024-2025-2".
QString SchulTermineKategorie(const QString &schuljahr, int halbjahr);

// The default report-card issue date ("dd.mm.yyyy") of a state, school year and
// half-year from the built-in table; 1 January after the school year's start
// otherwise; empty where the table has no date for that half-year.
QString DefaultZeugnisDatum(const QString &bundesland, const QString &schuljahr, int halbjahr);
void LoadDNotenListen();
void SaveDNotenListen();
void SaveZeugnisnotenEinstellungen();
