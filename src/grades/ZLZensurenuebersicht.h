#pragma once
// One pupil's report cards as a grid for the class conference: a row per card,
// newest first, the column keys of the overview's list, ten averages per row and
// a row of column means. The current half-year's card can be edited; saving
// writes the cells changed since the pupil was shown back into its document.

#include "grades/ZLNotenSpalten.h"
#include "records/Formulardaten.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/wp/Fwd.h"

// Which average groups are shown; any one on adds the mean row.
struct TDurchschnittsOptionen {
    bool D = true;
    bool D1D2D3 = true;
    bool DGS1 = true;
    bool DX = false;
    bool any() const { return D || D1D2D3 || DGS1 || DX; }
};

// The carrier of a report card's fields: every "zeugnis" merge field in document
// order, the conduct grades of Lower Saxony (style > 0) and the promotion code;
// the averages read on the card's scale.
void UebersichtFormularDaten(const wp::Document &doc, TSkala skala, const QString &bundesland, int avsvStufenFormat,
                             TFormularDaten &daten);

class TZensurenuebersicht {
public:
    static constexpr int IDSpalte = 0;
    static constexpr int HalbjahrSpalte = 1;
    static constexpr int SchulformSpalte = 2;
    static constexpr int ErsteSchluesselSpalte = 3;
    static constexpr int AnzDurchschnitte = 10;
    static const QStringList DurchschnittsNamen;
    static const QString Leerfeld; // "¤": the card has no such field
    static const QString Mittelzeile;

    // Header marks: the column kinds of the grade table, and the averages.
    enum Kopfmarke { KopfNote = 0, KopfFehlzeit = 1, KopfKuerzel = 2, KopfKurs = 3, KopfFach = 4, KopfDurchschnitt = 9 };
    // Column 0: the current card, the mean row. Column 1: the card is locked. Key cells: editable, code cell.
    enum Zeilenmarke { MarkAktuell = 1, MarkMittel = 9 };
    enum Zellmarke { MarkEditierbar = 1, MarkKuerzel = 2 };

    TZensurenuebersicht(db::Connection &c, ui::StringGridModel *grid);

    void SetHalbjahr(const QString &schuljahr, int halbjahr);
    void SetFormat(const QString &bundesland, int avsvStufenFormat);
    void SetDurchschnittsOptionen(const TDurchschnittsOptionen &o) { FOptionen = o; }
    const TDurchschnittsOptionen &DurchschnittsOptionen() const { return FOptionen; }

    // Reads the pupil's cards into the grid (error text in fehler); every key of
    // the list makes a column. The pupil's own lock is passed in.
    bool Laden(int sid, const QString &spaltenliste, bool schuelerGesperrt, QString *fehler = nullptr);

    int SchuelerID() const { return FSID; }
    int AktuelleZID() const { return FZID; }
    int Zeugnisanzahl() const { return FAnzahl; }
    const TFormularDaten &ZeugnisDaten() const { return FZeugnisDaten; }
    QStringList Spaltenschluessel() const { return FSchluessel; }

    // --- rows, columns, cells
    int ErsteDurchschnittsSpalte() const { return ErsteSchluesselSpalte + int(FSchluessel.size()); }
    bool IstKartenzeile(int row) const { return row >= 1 && row <= FAnzahl; }
    // The scale of the row's card.
    TSkala Skala(int row) const { return FSkalen.value(row, TSkala::Noten); }
    bool IstAktuell(int row) const;
    bool IstMittelzeile(int row) const;
    bool IstKarteGesperrt(int row) const;
    bool IstSchluesselSpalte(int col) const;
    bool IstDurchschnittsSpalte(int col) const;
    int Kopf(int col) const;
    QString Schluessel(int col) const;
    int ZeugnisID(int row) const;
    int ZeileVonZID(int zid) const;
    // Not locked (pupil or card) and the cell marked editable; the window adds read-only.
    bool IstEditierbar(int row, int col) const;
    bool SchuelerGesperrt() const { return FSchuelerGesperrt; }
    // The current card's own lock, as loaded.
    bool AktuelleKarteGesperrt() const;

    // An edit finished: the carrier follows grade and course cells, the averages follow it.
    void ZelleGeaendert(int row, int col);
    bool IstGeaendert(int row, int col) const;
    int AnzahlGeaendert() const;
    void DurchschnitteBerechnen(int row, const TFormularDaten &daten);
    // The ten averages of a card, in the order of DurchschnittsNamen.
    static QStringList DurchschnittsWerte(const TFormularDaten &daten);
    void SpaltenmittelBerechnen();

    // Writes the current card: the changed cells and, when given, the leaving
    // certificate's description. Refuses a locked pupil or card (as stored now),
    // and never stores an empty document. False with the reason in fehler.
    bool Speichern(const std::optional<QString> &abschlussBezeichnung, const QString &dnotenAnzeige,
                   QString *fehler = nullptr);

    // Every cell as tab-separated text; the sheet's rows ("¤" empty).
    QList<QStringList> Zeilen(bool leerfeldLeer) const;

private:
    QString zellText(const wp::Document &doc, const QString &key, TSkala skala) const;

    db::Connection &FDB;
    ui::StringGridModel *FGrid;
    QString FSchuljahr;
    int FHalbjahr = 1;
    QString FBundesland;
    int FAVSVStufenFormat = 3;
    TDurchschnittsOptionen FOptionen;
    int FSID = -1;
    int FZID = -1;
    QString FKarteName; // the current card as messages name it
    int FAnzahl = 0;
    bool FSchuelerGesperrt = false;
    QStringList FSchluessel;
    QStringList FGeladen; // the current row's key cells as shown or last saved
    TFormularDaten FZeugnisDaten;
    QHash<int, TSkala> FSkalen; // per card row
};
