#pragma once
// User settings (the user's settings store, in a portable copy the program ini),
// database settings (table Einstellungen), the data-folder choice and the
// template folders with their built-in sample sets.

#include "core/ZLDruckeinstellungen.h"

#include <QHash>
#include <QString>
#include <QVariant>

class TdmData;
class TZLProg;

// The settings of one user, one variable per key. Keys that the program object
// or other services hold (Sound, Farbe, AutoBackup, DatumLS, DatumLUCHK,
// UpdateCheck, DO, DatenordnerA, Datenbank, Backupordner) live there.
// The page frame (Zeugnis keys) comes from TSeitenrahmen.
struct TUserSettings : TSeitenrahmen {
    // Programm
    bool ZLSDBSVR = false;
    bool HauptlisteEW = false;
    bool DruckPSJ = false;
    bool DruckbereichAnzeigen = true;
    bool FormularschutzAUS = false;
    bool Werkzeugleiste = true; // also the database key PROGRAMM/Werkzeugleiste
    int ZensurentabelleZoom = 1;
    int ZensurenuebersichtZoom = 1;
    int SchulempfehlungZoom = 1;
    int SGNotizenFontSize = 11;
    bool VorzeugnisseVerbergenF = false;
    bool ZTBZensurensprung = true;
    bool ZTBNotenstufenFarbe = true;
    bool ZTBVorzensur = true;
    bool ZensurenuebersichtD = true;
    bool ZensurenuebersichtD1D2D3 = true;
    bool ZensurenuebersichtDGS1 = true;
    bool ZensurenuebersichtDX = false;
    bool ZensurenuebersichtEmpfehlung = true;
    bool DNotenImFormular = true;
    QString FilterFormulare;
    bool WPT_SPC = true;
    bool ZFFeldauswahl = true;
    QString FormularBMNoten;
    QString DNotenAnzeige = QStringLiteral("D");
    // Datei
    QString ExportPDFDir;
    // The pupil order: an index name of the pupil table, "" for the order by ID;
    // by class until the user chooses another.
    QString IndexSchueler = QStringLiteral("ixKlasse");
    int Textbausteinsammlung = 1; // the text-module collection in use
    // Zeugnis
    bool Rechtschreibpruefung = false;
    bool Absatz = false;
    bool Noten56Markieren = false;
    bool ZensurensprungMarkieren = false;
    bool HintergrundbildBildschirm = true;
    QString Zensurentabelle;
    QString Zensurenuebersicht;
    QString Zensurenexport;
    bool MarkAktuellesFeld = true;
    // SLE
    QString Auswahlformular = QStringLiteral("F3b Schullaufbahnempfehlung.wdv");
    bool Formularkopf = false;

    bool operator==(const TUserSettings &) const = default;
};

// The settings of the open school database, one variable per key. PWAdmin,
// Sound, Farbmuster and Werkzeugleiste go to gProg, SoundOn and UserSettings.
// The print rules and the background picture's place (ZEUGNIS keys) come from
// TDruckeinstellungen and THintergrundbildLage.
struct TDatabaseSettings : TDruckeinstellungen, THintergrundbildLage {
    // PROGRAMM
    bool DatenaustauschAUS = false;
    bool FormularBearbeitenAUS = false;
    bool FehlzeitenVWAUS = false;
    bool SchulempfehlungAUS = false;
    bool NotensammlungAUS = false;
    bool SchuelerRO = false;
    QString Datumsformat = QStringLiteral("dd.mm.yyyy");
    bool ZTBEinzelfachSpeichern = true;
    // ZEUGNIS
    int AVSVStufenFormat = 3;
    bool EigenerZeugniskopf = false;
    bool OhneZeugniskopfSpeichern = false;
    // Full path of the temporary copy of the stored background picture; empty when none.
    QString HintergrundbildDatei;

    bool operator==(const TDatabaseSettings &) const = default;
};

extern TUserSettings UserSettings;
extern TDatabaseSettings DatabaseSettings;

// The spell checker's dictionary folder: the program folder.
void SetProofDir();
// Reads the user settings and resolves the data folder. False when the user's
// store could not be read (the values read so far stay; the caller says "Fehler: FC 1").
bool LoadProgSettings();
// Writes the user settings; false when the store could not be written.
bool SaveProgSettings();
// Reads the database settings; every value takes its default while no database is open.
void LoadDBSettings();
// Takes the database settings as another machine may have stored them since;
// a value changed here and not yet written stays.
void ReloadDBSettings();
// Writes the database settings that were changed on this machine since they
// were read (the administrator password as a salted hash).
void SaveDBSettings();
// What this machine takes the stored database settings to be. A save inside a
// larger change takes it before and gives it back when that change is rolled
// back: what the save wrote then was never stored, and a later save writes it again.
QHash<QString, QVariant> DBSettingsStoredState();
void RestoreDBSettingsStoredState(const QHash<QString, QVariant> &state);
// The administrator password was typed correctly but is stored as clear text or
// as an older, weaker hash: a new hash replaces it where it is kept (the open
// database's settings, else the password file) and in gProg->PWAdmin.
void UpgradePWAdminHash(TZLProg &prog, const QString &typed);
// The same for a key of the password file: a new hash is written there when the
// key stands there with the stored value, and then into stored. False when nothing changed.
bool UpgradePasswordFileHash(const TZLProg &prog, const QString &key, QString &stored, const QString &typed);
// Creates the template folders and unpacks the sample sets into them, never over
// a file that exists. False when the template folder's parent is not writable.
bool CreateVorlagenOrdner();

namespace progini {
// The built-in archive and folder of each template set, in unpacking order.
struct TVorlagenArchiv {
    const char *Folder;
    const char *Resource;
    const char *ErrorMessage; // nullptr: errors are not shown
    bool OnlyWhenEmpty;
};
extern const TVorlagenArchiv VorlagenArchive[5];
} // namespace progini
