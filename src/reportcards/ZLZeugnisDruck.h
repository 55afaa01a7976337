#pragma once
// A half-year's report cards on their way out: the rules of pages and file names,
// one card merged and laid out as printed, the run over the cards to a printer
// job or to PDF (on several threads), the pupil's cards in one PDF, and the box
// that reports a run. The print window drives these; they show no window of
// their own but that box.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "records/ZLNotenskala.h"
#include "platform/wp/Fwd.h"

class QWidget;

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

// Asks the school which scale a form and level writes (SkalaErfragen) and, once it
// has said one, names in a box the grades already on those cards that do not fit
// it; true when it said one.
bool SkalaErfragenUndNennen(QWidget *owner, db::Connection &c, const QString &schulform, int stufe);

// The box after a run over the cards of one half-year: what was done, the cards that
// failed, the grades too wide for their cells, the scales the school has not said
// (asked right after the box), and a card that cannot be read.
class TDruckBericht {
public:
    TDruckBericht(db::Connection &c, const QString &schuljahr, int halbjahr, QWidget *owner)
        : FDB(c), FSchuljahr(schuljahr), FHalbjahr(halbjahr), FOwner(owner)
    {
    }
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

private:
    db::Connection &FDB;
    QString FSchuljahr;
    int FHalbjahr;
    QWidget *FOwner;
};

// One run over cards of a half-year: each card loaded in turn, or written to PDF on
// several threads, until abgebrochen says stop between two cards; fortschritt hears
// how many are done; a card the database cannot give is named through the box.
class TZeugnisDruckLauf {
public:
    struct Karte {
        int ZID = 0;
        QString Name; // "Name, Vorname"
    };
    TZeugnisDruckLauf(db::Connection &c, const QString &schuljahr, int halbjahr, QWidget *owner,
                      std::function<bool()> abgebrochen, std::function<void(int)> fortschritt)
        : FDB(c), FSchuljahr(schuljahr), FHalbjahr(halbjahr), FBericht(c, schuljahr, halbjahr, owner),
          FAbgebrochen(std::move(abgebrochen)), FFortschritt(std::move(fortschritt))
    {
    }
    // Loads every card in turn and hands it with its place in the list to ausgabe,
    // which fills in the card's result; uebersprungen counts the cards not reached.
    QList<TDruckErgebnis> karten(const QList<Karte> &zeilen, const TZeugnisDruckOptionen &o, const QString &fehlerCode,
                                 int &uebersprungen,
                                 const std::function<void(TZeugnisDruckKarte &, int, TDruckErgebnis &)> &ausgabe);
    // Writes the cards to PDF on several threads: into the one file klasse (begun;
    // finished here, or dropped when the run ended before its last card; klasseOK
    // false and the reason in klasseFehler when it is not written), or without it each
    // card into its own file in ordner. The cards are taken in the list's order as they
    // are finished; a card's result is OK when its pages are in the file. uebersprungen
    // counts the cards not reached.
    QList<TDruckErgebnis> pdf(const QList<Karte> &zeilen, const TZeugnisDruckOptionen &o, wp::PdfPageFile *klasse,
                              const QString &ordner, int &uebersprungen, bool *klasseOK = nullptr,
                              QString *klasseFehler = nullptr);
    // The lanes (threads) the PDF run painted its cards on, the most of its rounds.
    int PdfSpuren() const { return FPdfSpuren; }

private:
    db::Connection &FDB;
    QString FSchuljahr;
    int FHalbjahr;
    TDruckBericht FBericht;
    std::function<bool()> FAbgebrochen;
    std::function<void(int)> FFortschritt;
    int FPdfSpuren = 0;
};

// All "KVZ" cards of the pupil, newest first, into one PDF file the user chooses
// (owner's dialogs); optionen gives the cards' options once the file is chosen.
// False when cancelled or not every card went in.
bool PDFAlleZeugnisseSchueler(db::Connection &c, QWidget *owner, int sid,
                              const std::function<TZeugnisDruckOptionen()> &optionen);
