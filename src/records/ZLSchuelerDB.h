#pragma once
// Pupil lookup, loading and saving on table Schueler of the open school database.
// Changing routines expect their callers to have passed
// the read-only stop and the administrator gate.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/db/Connection.h"
#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QSqlRecord;

// The name of the pupil table; a fixed name, never taken from outside.
extern const QString SchuelerTabelle;

// Binds the pupil routines to a database; nullptr: the data module's open database.
void SetSchuelerTabelle(db::Connection *connection);
db::Connection *SchuelerConnection();

// Number of pupils; "<ALLE>" (any case) or empty means no filter; class "<M>" the
// marked pupils, "<AB>" the leavers.
int SchuelerAnzahl(const QString &schulform, int stufe, const QString &klasse);
bool SchuelerExists(const QString &name, const QString &vorname, const QDate &geburtsdatum);
int GetSchuelerSNR(int id);

// Loads a pupil into gSchueler; false (gSchueler cleared) when there is no such row
// or no database. The second form reads another open database.
bool LoadSchueler(int id);
bool LoadSchueler(int id, db::Connection &connection);
// Loads the row of any query or table that has the columns Name and Vorname.
bool LoadSchuelerFromDataSet(const QSqlRecord &row);
// The same for a row given as its column names and the value at a column's
// position; a list loading a pupil for each of many rows of the same columns
// finds the columns once.
bool LoadSchuelerFromRow(const QStringList &columns, const std::function<QVariant(int)> &valueAt);

// A window that changes a loaded pupil writes through SatzSchreiben (core/DataRecords.h).

// --- one change for many pupils (a field for a class, the leavers, a class's recommendation dates)
// A pupil as the window read him before asking: "Vorname Name (Klasse)", his
// lock, and the columns it is to write as they stood.
struct TSchuelerVorher {
    int ID = 0;
    QString Name;
    bool Gesperrt = false;
    db::Params Gelesen;
};
// The pupils WHERE bedingung (fixed text of the caller, values bound), by name;
// spalten from the caller's fixed list. Throws db::Error.
QList<TSchuelerVorher> SchuelerVorherLesen(db::Connection &c, const QString &bedingung, const db::Params &p,
                                           const QStringList &spalten);
// What such a run did, with the pupils it left alone by name.
struct TSchuelerLauf {
    QStringList Geschrieben, Gesperrt, Geloescht, Geaendert, Fehler;
    QStringList GesperrtVorher; // locked already when read: left alone as the question said
    int Unveraendert = 0;
    QString Abbruch;       // why the run stopped (German), empty when it ran through
    int NichtErreicht = 0; // pupils not reached after the stop
    bool vollstaendig() const
    {
        return Gesperrt.isEmpty() && Geloescht.isEmpty() && Geaendert.isEmpty() && Fehler.isEmpty() && Abbruch.isEmpty();
    }
    // What it did, in German lines; the same as HTML for a box.
    QStringList Zeilen() const;
    QString Bericht() const;
};
// Writes werte into each pupil read, one pupil at a time through SatzSchreiben:
// only the columns whose value differs from what was read, and only while
// another machine has neither locked nor deleted the pupil nor saved one of
// those columns since the read; such a pupil is left alone and named. A failure
// after which no run can go on (LaufAbbrechen, a lost connection declined for
// reconnecting) stops the run. The wait window shows was with a bar; "Abbrechen"
// there stops the run after the pupil in hand.
TSchuelerLauf SchuelerSchreiben(db::Connection &c, const QList<TSchuelerVorher> &schueler, const db::Params &werte,
                                const QString &was);
// Runs between the read and the first write (tests: the other machine acts there).
std::function<void()> &SchuelerLaufNachDemLesen();

// Default values of a new imported pupil, for the fields the row has.
void SetSchuelerDefaults(QSqlRecord &row);
// Cleans an imported pupil row before it is stored. False when the row has no
// name and must not be stored; the import counts and reports such rows.
bool NormalizeSchuelerRecord(QSqlRecord &row);

// The leaving years of all pupils, newest first.
void AbgangsjahreListe(QStringList &strings);

// Entry points of the pupil import, quick entry, photo import and export windows,
// which the exchange unit installs. Until then they are unavailable: the
// launchers return false and the controls that open them stay disabled.
struct SchuelerFenster {
    void (*import)(const QString &importFile) = nullptr;
    void (*importTabelle)(const QString &tabelle) = nullptr;
    void (*fotoImport)(const QString &tabelle) = nullptr;
    void (*exportieren)() = nullptr;
};
void SetSchuelerFenster(const SchuelerFenster &fenster);
const SchuelerFenster &GetSchuelerFenster();
bool ShowSchuelerImport(const QString &importFile);
bool ShowSchuelerImportTabelle();
bool ShowFotoImport();
bool ShowSchuelerExport();
