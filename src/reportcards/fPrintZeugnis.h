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

namespace db {
class Error;
} // namespace db

// --- pure rules
// The page order as typed: 1-based page numbers separated by "," or ";"; tokens
// that are no number are dropped, numbers may repeat.
QList<int> SeitenReihenfolge(const QString &text);
// The page indexes (from 0) of one card in output order: every page when the
// order is empty, else the numbers of the order that the card has; the whole
// list once per copy.
QList<int> DruckSeiten(const QList<int> &reihenfolge, int seitenzahl, int exemplare);
// A proposed file name: "/" becomes "-", "<" "[" and ">" "]".
QString PDFNameVorschlag(const QString &text);
// The folder of one-file-per-card PDFs: exportDir when it is an existing folder,
// else documents/ZLS Klarventa/Zeugnisse/<year>-<half-year>, with the class as
// a sub-folder (made a valid file name) unless it is a choice like "<Alle>".
QString PDFEinzelOrdner(const QString &exportDir, const QString &dokumente, const QString &schuljahr,
                        int halbjahr, const QString &klasse);
// "Z_<year>-<half-year> <Name, Vorname> [ZID_<id>].pdf" in that folder.
QString PDFEinzelDatei(const QString &ordner, const QString &schuljahr, int halbjahr, const QString &nameVorname,
                       int zid);

// What every printed or written card gets.
struct TZeugnisDruckOptionen {
    QString Aufdruck;         // overprint kind; empty: none
    int Exemplare = 1;        // copies, 1 to 5
    QList<int> Reihenfolge;   // 1-based page order; empty: every page
    bool Zeugniskopf = false; // put the school's stored header on the first page
    QString ZeugniskopfText;  // that header (stored document text)
};

struct TDruckregeln;
struct TSeitenmaler;
namespace wp {
class PdfPageFile;
}

// One stored report card merged with the print rules, its header put in, laid
// out as pages with the page painter (background, frames, overprint).
class TZeugnisDruckKarte {
public:
    TZeugnisDruckKarte();
    ~TZeugnisDruckKarte();
    // False (reason in fehler) when the card has no "KVZ" document or it cannot
    // be read or laid out; db::Error passes through.
    bool laden(db::Connection &c, int zid, const TZeugnisDruckOptionen &optionen, QString *fehler);
    // The same for the card's stored bytes with rules and page painter read
    // before; touches no database or setting, so it may run on any thread.
    bool aufbereiten(const QByteArray &daten, const TDruckregeln &regeln, const TSeitenmaler &maler,
                     const TZeugnisDruckOptionen &optionen, QString *fehler);
    wp::PageRenderer &seiten() { return *FSeiten; }
    const wp::Document &dokument() const { return *FDoc; }
    // The grade cells where a grade does not fit even set small (one line each).
    const QStringList &zuSchmal() const { return FZuSchmal; }

private:
    QStringList FZuSchmal;
    std::unique_ptr<wp::Document> FDoc;
    std::unique_ptr<wp::PageRenderer> FSeiten;
};

// How one card of a run ended.
struct TDruckErgebnis {
    int ZID = 0;
    QString Name; // "Name, Vorname"
    bool OK = false;
    QString Fehler;
    QStringList ZuSchmal; // printed, with a grade broken over lines in these cells
};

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
    // Loads every card of the rows in turn (until Escape) and hands it to ausgabe,
    // which fills in the card's result; uebersprungen counts the rows not reached.
    QList<TDruckErgebnis> kartenLauf(const QList<Zeile> &zeilen, const TZeugnisDruckOptionen &o, const QString &fehlerCode,
                                     int &uebersprungen,
                                     const std::function<void(TZeugnisDruckKarte &, const Zeile &, TDruckErgebnis &)> &ausgabe);
    // Writes the cards of the rows to PDF on several threads: into the one file
    // klasse (begun; finished here, or dropped when Escape ended the run before
    // its last card; klasseOK false and the reason in klasseFehler when it is not
    // written), or without it each card into its own file in ordner. The cards
    // are taken in the rows' order as they are finished, until Escape; a card's
    // result is OK when its pages are in the file. uebersprungen counts the rows
    // not reached.
    QList<TDruckErgebnis> pdfLauf(const QList<Zeile> &zeilen, const TZeugnisDruckOptionen &o, wp::PdfPageFile *klasse,
                                  const QString &ordner, int &uebersprungen, bool *klasseOK = nullptr,
                                  QString *klasseFehler = nullptr);
    void halbjahreFuellen();
    void klassenFuellen();
    void laufBeginnen(int anzahl);
    void laufBeenden();
    void kartenFehler(int zid, const QString &code, const QString &fehler);
    // The forms and levels of a run's cards whose scale the school has not said: their
    // grades printed as typed. The run's box says so ("<br><br><b>Notenskala nicht
    // bekannt:</b>...", empty when none), and asks the school right after it.
    QList<TOffeneSkala> offeneSkalen(const QList<TDruckErgebnis> &ergebnisse);
    static QString skalaText(const QList<TOffeneSkala> &offen);
    // The grades printed broken over lines because their cells are too narrow, by card and cell.
    QString zuSchmalText(const QList<TDruckErgebnis> &ergebnisse) const;
    void skalenErfragen(const QList<TOffeneSkala> &offen);
    void zusammenfassen(const QString &titel, const QString &erledigt, const QList<TDruckErgebnis> &ergebnisse,
                        int uebersprungen);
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
