#pragma once
// What the bulk tools on report cards share: the list of a half-year's cards of
// a class choice with their ticks, and the run that loads, changes and stores
// every ticked card, each in a transaction of its own, with progress, Escape
// between cards and a closing summary of done, locked, skipped and failed cards.

#include "reportcards/ZLZeugnisDokument.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// The foot of a window that runs over many cards: the hidden progress bar "pgBar"
// at the end of column, then beneath haupt the row of "Hilfe" ("btHelp") at the left
// and at the right "Abbrechen" (hidden until a run starts), the button that starts
// the run and "Schließen"; made in the order of the tab chain.
struct TLaufFuss {
    QProgressBar *pgBar = nullptr;
    QPushButton *btHelp = nullptr, *btAusfuehren = nullptr, *btAbbrechen = nullptr, *btClose = nullptr;
};
TLaufFuss LaufFuss(QWidget *parent, QBoxLayout *column, QBoxLayout *haupt, const QIcon &icon, const QString &text,
                   const QString &objectName);

enum class TStapelStatus { Geaendert, Gesperrt, Fehlt, Fehler, Abgebrochen };
struct TStapelErgebnis {
    int ZID = 0;
    QString Name;
    TStapelStatus Status = TStapelStatus::Fehler;
    QString Fehler;
    bool LaufEnde = false; // no further card can be written (the server connection is gone, the disk full)
};

// The change of one card: its document, and in kopf the header columns written
// along (names from ZeugnisKopfSpalten()). Runs inside the card's transaction, so
// what it deletes goes back with a card that is not written. Throws
// (std::exception, db::Error) to leave the card as it was.
using TKartenAenderung =
    std::function<void(db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc, db::Params &kopf)>;

// Loads the card, applies the change and stores it through the guarded card
// write: a card locked (or its pupil), changed or deleted on another machine
// after it was read is left alone, and the result says why. db::Error never escapes.
TStapelErgebnis ZeugnisStapelAendern(db::Connection &c, int zid, const TKartenAenderung &aenderung);

// The statement of the card list of a half-year for a class, "<Alle>" or "<M>"
// (values :Schuljahr, :Halbjahr, :ZFormulartyp and :Klasse or :Mark).
QString ZeugnisStapelSql(const QString &klasse, const QString &orderBy);

// How a card is named to the user in the bulk tools' lists and summaries:
// "Name, Vorname (Klasse 7a, geb. 03.04.2012)", leaving out what the card lacks.
QString ZeugnisStapelEintrag(const QString &name, const QString &klasse, const QDate &geburtsdatum);

// The help of the windows that change ("verschieben" false) or move cards.
void ZeugnisseAendernHilfe(QWidget *owner, bool verschieben);

// The window pattern of the bulk tools: the card list on the left, the tool's
// own controls in werkzeug(), progress bar and buttons below.
class TfrmZeugnisStapel : public QDialog {
    Q_OBJECT
public:
    TfrmZeugnisStapel(db::Connection &c, const QString &ausfuehrenText, QWidget *parent = nullptr);

    // Fills the list for the class choice; entries "Name, Vorname" (with class
    // and birth date, as ZeugnisStapelEintrag, when mitKlasse). Locked cards are
    // shown but cannot be ticked.
    int ListeFuellen(const QString &klasse, bool mitKlasse);
    int AnzahlAusgewaehlt() const;
    void AlleAnkreuzen(bool an);
    // Ticks (or unticks) the entry of one card.
    void Ankreuzen(int zid, bool an);
    virtual void UpdateAuswahl();
    // Ends a running run after the current card (Escape does the same).
    void Abbrechen() { FAbbrechen = true; }

    QString FKlasse;
    QString FSchuljahr;
    int FHalbjahr = 1;

protected:
    // Runs the change over every ticked card; the results in list order.
    QList<TStapelErgebnis> Lauf(const TKartenAenderung &aenderung);
    // The closing message: the tool's own success text when every card was
    // changed, else the counts and the names of the cards left as they were.
    void Zusammenfassen(const QList<TStapelErgebnis> &ergebnisse, const QString &titel, const QString &text);
    void keyPressEvent(QKeyEvent *event) override;
    QWidget *werkzeug() const { return pnWerkzeug; }
    bool ausfuehrbar() const; // at least one tick

    db::Connection &FDB;
    bool FLaeuft = false;
    bool FAbbrechen = false;
    QLabel *lbTitel, *lbAnzahl;
    QListWidget *clZeugnisAuswahl;
    QPushButton *btAlle, *btKein, *btAusfuehren, *btClose, *btHelp, *btAbbrechen;
    QProgressBar *pgBar;
    QWidget *pnWerkzeug;
};
