#pragma once
// The report-card window's decisions that need no window: what a card's state
// allows, the captions and names it shows, and the small text rules of its
// commands. The window applies them; tests check them on their own.

#include <QString>
#include <QStringList>
#include <optional>

enum class TFormularStatus { fls_Leer, fls_Neu, fls_Aktuell, fls_Archiv };

// What the lock state is derived from.
struct TZeugnisLockEingabe {
    bool ReadOnlyDB = false;       // the database is read-only
    bool Archiv = false;           // another school year or half-year than the school's
    bool SchuelerGesperrt = false; // the pupil's lock mark
    bool ZeugnisGesperrt = false;  // the card's lock mark (MLock)
    bool KVZ = true;               // the row holds a report-card document
    bool Einzelzeugnis = false;    // opened for one given card
    bool Leer = false;             // fls_Leer: nothing usable loaded
    bool KeineFelder = false;      // the document has no form fields
    bool FormularschutzAUS = false;
    bool Werkzeugleiste = true;
};

// What may be changed and which controls show.
struct TZeugnisLockState {
    bool Locked = false;          // FLocked: the document may not be changed here
    bool ArchivOderGesperrt = false;
    bool EditorReadOnly = false;
    bool Feldmarken = false;      // field-marks and form-protection buttons
    bool Uebernehmen = false;
    bool Formular = false;
    bool Speichern = false;
    bool Loeschen = false;        // the clear command
    bool Kopfdaten = false;       // "Kopf-/Fußteil ändern"
    bool Textbausteine = false;
    bool Werkzeuge = false;       // editor tools, tool bar
    bool Hilfsfunktionen = false;
    bool Feldliste = false;       // field panel and splitter
    bool Schnelleingabe = false;  // quick-insert panel
    bool Drucken = false;
    bool PDF = false;
    bool Navigation = true;       // previous, next, pick dialog, class-wide entries
    bool Kontextmenue = true;
    QString Archivtext;           // lbArchiv; empty: hidden
    bool LockBild = false;        // imLock
};

TZeugnisLockState UpdateLockState(const TZeugnisLockEingabe &e);

// "Zeugnis 1. Halbjahr 2024/2025  -  Jahrgangsstufe 3  [ZID17-SID5]" (+ read-only mark).
QString ZeugnisCaption(int halbjahr, const QString &schuljahr, int stufe, bool readOnly);
QString ZeugnisFehlerCaption(bool readOnly);

// The field list's keys as grade-table column keys: "Note_DE" -> "DE", "Fach_RE" -> "F-RE",
// "Kurs_MA" -> "K-MA", "Text_X" -> "T-X"; joined by ",".
QString FeldlisteAlsSpalten(const QStringList &keys);

// The proposed file name "ZG-20232024-1 Müller_Anna".
QString ZeugnisDateiname(const QString &schuljahr, int halbjahr, const QString &name, const QString &vorname);

// A check box's parameter after one click: "ANKREUZFELD" between "true" and
// "false"; other check boxes keep the form of their parameter (on/off, yes/no,
// T/F, 1/0, true/false).
QString AnkreuzfeldUmschalten(const QString &objektname, const QString &parameter);
bool AnkreuzfeldAn(const QString &parameter);

// A typed character in such a field changes the averages.
bool FeldMitDurchschnitt(const QString &feldname);

// Header and footer fields that lead to the header-data dialog.
bool IstKopfFussFeld(const QString &feldname);
bool IstKopfdatenObjekt(const QString &objektname);

// "Tag"/"Tage" for days, "Stunde"/"Stunden" for lessons.
QString FehlzeitEinheit(const QString &code, int anzahl);

// --- text modules in the window

// The text-module area of a field key (name without "@zeugnis"): fixed areas of
// the verbal fields, otherwise the second "_" part of the key cut to five characters.
QString TBBereichFromField(const QString &key);

// The quick-insert buttons whose caption depends on the school's state.
enum class TSchnellGruppe { Arbeitsverhalten, Sozialverhalten, AG };
// Captions of the five "B" or "C" buttons: "AV1".."AV5" in "NI", "AS1".. in "NW", else "B1"/"C1"...
QStringList SchnellCaptions(TSchnellGruppe gruppe, const QString &bundesland);
// The fixed target field of a quick button in that state; empty: the field under the cursor.
QString SchnellZielfeld(TSchnellGruppe gruppe, const QString &bundesland);

// The next subject-note marker of the "*1)" button after the one present:
// none -> "*1)", "*1)" -> "*2)"; nullopt: anything else, to be asked for.
std::optional<QString> AnmerkungNaechste(const QString &vorhanden);
// The explanation's default text when the module "N1HJ"/"N2HJ" is missing; empty for other markers.
QString AnmerkungStandardtext(const QString &zeichen);
// The text a field holds after a module was appended to it, or nullopt when it
// contains the module text already (compared without regard to case).
std::optional<QString> TextAnhaengen(const QString &feldtext, const QString &baustein);
