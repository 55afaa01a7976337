#pragma once
// "Drucken": a half-year's stored report cards of a class, printed in one run
// (copies, page order, overprint, the school's header) or written to PDF, one
// file for all or one file per card; and all report cards of one pupil in one PDF.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "records/ZLNotenskala.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"
#include "reportcards/ZLZeugnisDruck.h"

namespace db {
class Error;
} // namespace db

class TfrmPrintZeugnis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintZeugnis(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmPrintZeugnis() override;

    // Shows the dialog for the school year, half-year, class ("" takes the class of
    // the main window's current report card) and card to preselect (negative: that
    // card) with the overprint kind. True when it was closed with "Schließen".
    bool Execute(const QString &aSchuljahr, int aHalbjahr, const QString &AKlasse, int AZID,
                 const QString &PrintTyp);
    // The report card current in the main window's report-card list (-1 or unset:
    // none); a dialog opened without a class takes its class, without a card the card.
    static std::function<int()> &AktuellesZeugnis();
    // The class the main window shows ("" or unset: none); a dialog opened without a
    // class takes it before the current card's.
    static std::function<QString()> &GezeigteKlasse();
    // Opening without showing (tests and Execute).
    void Vorbereiten(const QString &aSchuljahr, int aHalbjahr, const QString &AKlasse, int AZID,
                     const QString &PrintTyp);
    // All "KVZ" cards of the pupil, newest first, into one PDF file the user
    // chooses; the dialog is not shown. False when cancelled or not every card went in.
    bool PDFAlleZeugnisseSchueler(int ASID);

    // "Drucken", "PDF" and the print-mark command; each returns the cards of the run.
    QList<TDruckErgebnis> btPrintClick();
    QList<TDruckErgebnis> btPDFClick();
    void DruckmarkierungenEntfernen();
    // Refills the card list for the class chosen; the number listed.
    int FillZeugnisListe();
    void UpdateAuswahl();
    int AnzahlAusgewaehlt() const;
    void AlleAnkreuzen(bool an);
    // Reads the dialog's options into the fields below.
    void OptionenLesen();
    // Ends a running print or PDF run after the current card (Escape does the same).
    void Abbrechen() { FAbbrechen = true; }
    // The lanes (threads) the last PDF run painted its cards on, the most of its rounds.
    int PdfSpuren() const { return FPdfSpuren; }

    QString FSchuljahr;
    int FHalbjahr = 1;
    QString FKlasse;
    int FZID = -1;
    QString FAufdruck;
    int FAnzahlExemplare = 1;
    QString FSeitenReihenfolge;
    QString FZeugniskopf;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The list could not be read: said in the window in place of an empty list, and
    // a lost connection said once more as such.
    void nichtGelesen(const db::Error &e);
    QString FNichtGelesen; // why the list is empty, when it could not be read

    struct Zeile {
        int row;
        int ZID;
        QString Name;
    };
    QList<Zeile> angekreuzt() const;
    TZeugnisDruckOptionen druckOptionen() const;
    // The run over the cards (until Escape), on the window's progress bar, and the
    // box after it, for this window's half-year.
    TZeugnisDruckLauf lauf();
    static QList<TZeugnisDruckLauf::Karte> karten(const QList<Zeile> &zeilen);
    TDruckBericht bericht();
    // The box after a run; the cards deleted at another machine leave the list.
    void berichten(const QString &titel, const QString &erledigt, const QList<TDruckErgebnis> &ergebnisse,
                   int uebersprungen);
    void halbjahreFuellen();
    void klassenFuellen();
    void laufBeginnen(int anzahl);
    void laufBeenden();
    // Marks the printed cards in one change; when that fails one box names them all.
    void druckmarkierungenSetzen(const QList<Zeile> &gedruckt);
    void druckerFuellen();

    db::Connection &FDB;
    bool FLaeuft = false;
    bool FAbbrechen = false;
    int FPdfSpuren = 0;
    QLabel *lbTitel, *lbKlasse, *lbAnzahl, *lbKeine, *lbHinweis;
    QComboBox *cbHalbjahr, *cbKlasse, *cbPrintTyp, *cbAnzahlExemplare, *ePrinter;
    QLineEdit *eSeitenreihenfolge;
    QCheckBox *cbZeugniskopf, *eAutoNotenAlsText, *eAutoEntwertungLeerfelder, *eAutoTextendezeichen, *cbPDFEinzel;
    ui::StringGrid *sgZeugnisse;
    QPushButton *btPrint, *btPDF, *btPreview, *btAuswahlAlle, *btAuswahlKeiner, *btHelpZeugnis, *btClose,
        *btPrinterSetup, *btAbbrechen;
    QProgressBar *pgBar;
    QWidget *pnAuswahl;
};
