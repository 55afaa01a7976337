#pragma once
// The grade table of a class as a grid: one current row per report card with a
// row of the half-year before beneath it, one column per column key. Loads the
// cells from the report-card documents, saves changed cells back into them, and
// runs the commands on the grid (grade buttons, fill, take-over, suffixes,
// deleting entries, taking over pasted cells, rows for clipboard and sheet).

#include "grades/ZLNotenSpalten.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"

struct TZensurentabelleOptionen {
    bool Vorzensur = true;      // read the previous half-year for display
    bool Zensurensprung = true; // read it for the jump marks too
    QString IndexSchueler;      // pupil order
    QString DNotenAnzeige = QStringLiteral("D");
    // Called once when the current cards are in and the previous half-year's are read next.
    std::function<void()> VorzensurenLesen;
};

// What saving did: cards stored, one line per card that failed, and the cards
// found locked when they were to be written (name and ID; their cells stay unsaved).
struct TZensurenSpeicherErgebnis {
    int Gespeichert = 0;
    int NichtGespeichert = 0; // cards with changes that were not stored, whatever the reason
    QStringList Fehler;
    QStringList Gesperrt;
    QStringList Geloescht; // cards deleted at another machine since the table was read
    QStringList Verschoben; // cards moved to another half-year since the table was read (not written)
    bool Abgebrochen = false;
};

// Progress: (done, total); return false to stop.
using TZensurenFortschritt = std::function<bool(int done, int total)>;

class TZensurentabelle {
public:
    static constexpr int NameSpalte = 5;
    static constexpr int ErsteSchluesselSpalte = 6;
    static constexpr int AnzVorzensuren = 1;
    enum Markierung { AktuelleZeile = 1, Gesperrt = 9 };
    static const QString Leerfeld; // "¤": the card has no such field

    TZensurentabelle(db::Connection &c, ui::StringGridModel *grid);

    db::Connection &Connection() const { return FDB; }
    ui::StringGridModel *Grid() const { return FGrid; }

    // The school year and half-year shown, and the one before.
    void SetHalbjahr(const QString &schuljahr, int halbjahr);
    QString Schuljahr() const { return FSchuljahr; }
    int Halbjahr() const { return FHalbjahr; }
    QString PrevSchuljahr() const { return FPrevSchuljahr; }
    int PrevHalbjahr() const { return FPrevHalbjahr; }

    // Sets the columns (no cards yet). Every key of the list is used.
    void SetSpaltenliste(const QString &liste);
    QStringList Spaltenschluessel() const { return FSchluessel; }

    // Loads the report cards of the class ("<Alle>", "<M>" or a class name).
    // False when the cards could not be read at all (reason in fehler); a card
    // whose document is unreadable shows "¤" in every cell (its name in fehler).
    bool Laden(const QString &klasse, const TZensurentabelleOptionen &opt, QStringList *fehler = nullptr,
               const TZensurenFortschritt &fortschritt = {});

    // Saves every cell changed since loading (in one column, or all when col is
    // not a key column) into the cards, recomputing their averages, all in one
    // transaction. Saved cells count as unchanged afterwards; a failed card keeps its changes.
    // Each card's lock and its pupil's are read again as it is written: a card locked
    // meanwhile is not written, its row takes the lock mark and its cells stay changed.
    TZensurenSpeicherErgebnis Speichern(int col, const QString &dnotenAnzeige,
                                        const TZensurenFortschritt &fortschritt = {});

    // --- rows and cells
    int Zeugnisanzahl() const;
    int ZeileVonZeugnis(int k) const { return 1 + k * (AnzVorzensuren + 1); }
    bool IstAktuell(int row) const;
    bool IstGesperrt(int row) const;
    bool IstSchluesselSpalte(int col) const;
    bool IstLeerfeld(int row, int col) const;
    // Current, unlocked row, key column, not "¤" (the window adds read-only).
    bool IstEditierbar(int row, int col) const;
    TSpaltenArt Art(int col) const;
    QString Schluessel(int col) const;
    int ZeugnisID(int row) const;
    // The scale of the row's card (the previous half-year's row: that card's).
    TSkala Skala(int row) const;
    // The forms and levels of the loaded cards whose scale the school has not said.
    const QList<TOffeneSkala> &OffeneSkalen() const { return FOffeneSkalen; }
    int SchuelerID(int row) const;
    QString Zelle(int row, int col) const;
    // Changed since loading or the last save.
    bool IstGeaendert(int row, int col) const;
    int AnzahlGeaendert() const;

    // --- commands on the grid; each returns how many cells it changed
    // A grade or code button on the cell: only grade columns take it.
    bool KnopfEintragen(int row, int col, const QString &text);
    // The text into every current, unlocked row's cell of the column ("¤" cells stay).
    int SpalteFuellen(int col, const QString &text);
    // The previous half-year's non-empty entry + suffix into each current, unlocked row.
    int VornotenUebernehmen(int col, const QString &zusatz);
    // The suffix once at the end of every non-empty entry (unlocked rows, "¤" stays).
    int ZusatzAnfuegen(int col, const QString &zusatz);
    int SpalteLeeren(int col);
    int ZeileLeeren(int row);
    // Staging cells: line i is the i-th card, cell j the j-th key; empty cells change nothing.
    int Uebernehmen(const QList<QStringList> &zeilen);

    // Header line ("", keys) then one line per grid row (name or "", entries; "¤" empty).
    QList<QStringList> KopierZeilen() const;
    // The sheet: an empty line, the headers, then one line per row shown.
    QList<QStringList> TabellenZeilen(bool mitVorzensur) const;

private:
    void spaltenAufbauen();
    void zeileFuellen(int row, const QString &dokument, const QString &fehlerName, QStringList *fehler);
    bool setzen(int row, int col, const QString &text);

    db::Connection &FDB;
    ui::StringGridModel *FGrid;
    QString FSchuljahr;
    int FHalbjahr = 1;
    QString FPrevSchuljahr;
    int FPrevHalbjahr = 2;
    QStringList FSchluessel;
    QList<QStringList> FGeladen; // per grid row: the key cells as loaded or last saved
    QHash<int, QHash<QString, QString>> FZieleGeladen; // per grid row: the code columns' target fields as read
    QHash<int, TSkala> FSkalen;                        // per grid row: its card's scale
    QList<TOffeneSkala> FOffeneSkalen;
};
