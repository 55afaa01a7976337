#pragma once
// What the file import windows have in common: a start page where the user
// chooses the source, a preview page over a staging table where rows are
// filtered, marked and taken over, the counter and the close button below.

#include "exchange/ZLImportStaging.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmImportVorschau : public QDialog {
    Q_OBJECT
public:
    ~TfrmImportVorschau() override;

    // Runs the window modally; true when it was closed with "Schließen".
    bool execute(const QString &datei);
    // Everything execute does before showing (tests call it instead); ".ZLSNB"
    // preselects the grade-book files, an existing file is the source.
    virtual void Vorbereiten(const QString &datei);
    // What execute does after the window has closed: the staging file holds
    // pupils' data and goes with the window; with "Schließen" the source and
    // folder are kept for the next time.
    bool Abschliessen(bool mitSchliessen);
    virtual void RefreshView() = 0;

    QString FImportFile;
    QString FTableNameVorschau;
    QString FImportOrdner;
    bool FMStop = false;
    bool FConvertOEM = true;
    int FAnzahlImportOK = 0;
    int FZaehler = 0;

    QTabWidget *pgc;
    QWidget *tbsStart, *tbsVorschau;
    QComboBox *cbDatenformat, *cbZeichensatzDBF;
    QPushButton *btImportFileSelect, *btMarkAll, *btMarkKein, *btImportAlle, *btImportEinzel, *btClose;
    QLabel *lbImportFileName, *lbZeichensatz, *lbAchtung, *imgAchtung, *lbZaehler, *lbImportAnzahl, *lbRecordCount;
    QTableView *dbgDaten;
    TImportVorschauModel *dsVorschau = nullptr;
    std::unique_ptr<TImportStaging> TBVorschau;

protected:
    // kuerzel: the settings' ending of this window's source and folder ("N");
    // notenbuch: the source of the grade-book files; zaehlerAb: the counter
    // shows from that many rows on.
    TfrmImportVorschau(db::Connection &schule, std::unique_ptr<TImportStaging> staging, const QString &tabelle,
                       const QString &kuerzel, int notenbuch, int zaehlerAb, QWidget *parent);

    // Widgets both windows place in their own way, made where they are placed
    // so that the keyboard goes through them in the window's order: the source
    // list with its entries and the button that reads it; the dBase code page
    // and the name of the file read.
    void QuelleBauen(QWidget *seite, const QStringList &eintraege);
    void ZeichensatzBauen(QWidget *seite);
    // The preview grid over model: rows chosen whole, the taken-over marker in
    // the name column, a mark set by hand enables taking the marked rows over.
    void VorschauTabelle(TImportVorschauModel *model);
    // The counter and "Schließen" below the pages.
    void FussBauen(QVBoxLayout *haupt);

    // The file name, the window's title and the rows taken over.
    void KopfAnzeigen();
    void zaehlen(int n);
    bool stop();
    // The busy state of a long run; FSperren may not be used meanwhile.
    void busy(bool an);
    QList<QWidget *> FSperren;

    // The open dialog on the import folder, the filter at index erster first;
    // true when FImportFile names a file afterwards.
    bool DateiWaehlen(QStringList filter, int erster);
    // A new read: the counts set back and the staging file opened; false (said
    // under fehlerTitel) when it cannot be made.
    bool VorschauOeffnen(const QString &fehlerTitel);
    // Runs lesen with the start page locked and says its message; when the
    // staging table holds rows, fuellen fills the filters, and the first row
    // and the preview page are shown.
    void Einlesen(const std::function<TLeseErgebnis()> &lesen, const std::function<void()> &fuellen);
    void fillFilterList(QComboBox *box, const QString &spalte);
    // The filter value of a box: empty for "<Alle>".
    static QString FilterWert(QComboBox *box);
    // Sets or clears the mark of every row the filter shows that has a name.
    void AlleMarkieren(bool mark);

    // False, said to the user, when the school database may not be written.
    bool Beschreibbar();
    // Takes over the row of the grid (nimm gets its staging ID) and goes on to
    // the next row; false when the row holds none.
    bool ZeileUebernehmen(int row, const std::function<void(qint64)> &nimm);
    // Takes over every marked row the filter shows, in that order, until stopped.
    void MarkierteUebernehmen(const QString &orderBy, const std::function<void(qint64)> &nimm);
    // The rows not taken over, under the count of those taken over.
    void ProtokollZeigen(const QStringList &protokoll, const QString &nichtUebernommen);

    db::Connection &FSchule;
    TImportLauf *FLauf;

private:
    QString FKuerzel;
    int FNotenbuch;
    int FZaehlerAb;
};
