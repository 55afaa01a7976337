#pragma once
// "Zensurenübersicht für Konferenz": one pupil at a time for the class
// conference, with personal data and photo, every report card as a row with
// its averages, the current card editable, the not-promoted mark and the
// leaving certificate, and the screen presentation for the projector.

#include "grades/ZLZensurenuebersicht.h"
#include "grades/fNotengitter.h"

#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZensurenPraesentation;

class TfrmZensurenuebersicht : public TfrmNotengitter {
    Q_OBJECT
public:
    // Windows of the floors above, set at start-up; an unset one keeps its control disabled.
    struct Services {
        // The report-card window on one card (placed where such a window was last closed).
        std::function<void(QWidget *owner, int zid)> Zeugnis;
        // The notes window of a pupil, without its own navigation.
        std::function<void(QWidget *owner, int sid)> Notizen;
    };
    static Services &services();

    explicit TfrmZensurenuebersicht(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmZensurenuebersicht() override;

    // Shows the pupil modally; ids are the pupils next and previous walk through
    // (the main list's order and filter). True when closed with "Schließen", Esc or F8.
    bool execute(int ASchuelerID, const QString &Fach, const QList<int> &ids = {});
    // Opening without showing (tests and execute).
    void Vorbereiten(int ASchuelerID, const QList<int> &ids = {});

    // Set by a caller to open no report-card window from here.
    bool NoVorschau = false;
    // Opened from the report-card window: grid tab, no navigation or search.
    void AlsZeugnisUebersicht();

    TZensurenuebersicht &Uebersicht() { return *FUebersicht; }
    ui::StringGrid *Grid() const { return sg; }
    bool DataChanged() const { return FDataChanged; }
    int SchuelerID() const { return FSID; }

    // --- commands
    void SchuelerZeigen();
    void Naechster();
    void Vorheriger();
    void Suchen();
    void btSaveClick();
    // False when the user closed the question without an answer: the action stops.
    bool SaveCheck() override;
    void NVGeklickt(bool on);
    void AbschlussGewaehlt(int index);
    void ZeugnisSperren();
    void ZeugnisOeffnen(int zid);
    void TabelleAnpassen();
    void Drucken();
    void ExportClipboard();
    void ExportXLS();
    void LayoutTabelle();
    QString TabellenDateiname() const;
    TZensurenPraesentation *Praesentation() const { return FPraesentation; }

private:
    bool readOnly() const;
    // A grade of a card (not a mean, a code or an absence).
    bool istNotenzelle(int row, int col) const;
    bool gesperrt() const;
    // One column of the pupil's row, written over its value as loaded; false, said, when refused.
    bool schuelerSchreiben(const QString &spalte, const QVariant &geladen, const QVariant &neu);
    // One pupil forward (1) or back (-1) in the list given.
    void schritt(int richtung);
    void setDataChanged(bool changed);
    void tabGewechselt(int index);
    void knoepfeAnpassen();
    void fotoLaden();
    void praesentationZeigen();
    void sperrzustand();

    db::Connection &FDB;
    std::unique_ptr<TZensurenuebersicht> FUebersicht;
    int FSID = -1;
    QList<int> FIDs;
    bool FDataChanged = false;
    int FTabIndex = 0;
    QStringList FKurse;

    QFrame *pnTop;
    QLabel *lbName, *lbGruppe, *lbSNRTop, *imLock;
    QPushButton *btPrior, *btNext, *btSearch, *btZeugnisBearbeiten, *btNotizen;
    QCheckBox *cbNotenAusblenden;
    QTabWidget *pcMain;
    QWidget *tsSchueler, *tsZensuren, *tsPraesentation;
    QLabel *lbNameVorname, *lbKlasseStufe, *lbGeburt, *lbKlassenlehrer, *lbErziehungsberechtigte, *lbSNR, *Bild;
    QPushButton *btZensurenuebersicht;
    QWidget *pnTabelle;
    QLabel *pnHinweis;
    QPushButton *btFachauswahl, *btSave, *btPrint, *btTools;
    QCheckBox *cbNV;
    QComboBox *cbAbschluss;
    QSlider *tbZoom;
    ui::StringGrid *sg;
    QProgressBar *pbFortschritt;
    QFrame *pnBottom;
    QPushButton *btHilfe, *btClose;
    QMenu *FPrintMenu, *FGridMenu;
    TZensurenPraesentation *FPraesentation = nullptr;
};

// Hiding of the grades on pupil change, and the presentation zoom, for this run.
extern bool gZensurenuebersichtNotenAusblenden;
extern int gZensurenuebersichtBeamerZoom;
