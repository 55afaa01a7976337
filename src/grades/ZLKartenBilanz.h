#pragma once
// Transfers into many report cards (grade collection, absences): the write into
// one card with its outcome, the run over the cards with progress, and the tally:
// the cards written, the cards passed over because they had nothing to take the
// data, and the cards left alone, locked or failed, with the lines that name them.

#include "core/ZLText.h"

#include <QList>
#include <QString>
#include <functional>

class QProgressBar;
class QWidget;
struct TZeugnisKopf;
namespace db {
class Connection;
}
namespace wp {
class Document;
}

// OhneFelder: the card had nothing to take the data and was not stored again.
enum class TKartenStatus { Geschrieben, OhneFelder, Gesperrt, Fehler };

struct TKartenErgebnis {
    TKartenStatus status = TKartenStatus::Fehler;
    QString Schueler;
    QString Meldung;
    bool VerbindungWeg = false; // not written: the server connection broke and was not restored
};

// What a transfer writes into one card's document: Geschrieben to store it,
// OhneFelder when the document has nothing to take the data. db::Error may pass.
using TKartenEintrag = std::function<TKartenStatus(const TZeugnisKopf &kopf, wp::Document &doc)>;

// Writes into one "KVZ" card and stores it: a locked card or a card of a locked
// pupil is left alone, also when the lock came after the card was read; a card
// changed elsewhere after it was read ends as Fehler with the reason; a card that
// is gone, of another type or whose document cannot be read ends as ohneFormular.
// A broken server connection that the connection's offer did not mend ends as
// Fehler with VerbindungWeg; the run then writes no further card. db::Error never escapes.
TKartenErgebnis KarteBeschreiben(db::Connection &c, int zid, TKartenStatus ohneFormular, const TKartenEintrag &eintrag);

// A card of a run, or a pupil when the run writes per pupil (ZID 0).
struct TKarte {
    int ZID = 0;
    int SID = 0;
    QString Schueler; // the name a result without one takes
};

// Runs schreiben over the cards in order, with the wait cursor, the progress bar
// shown and the widgets disabled meanwhile (enabled again afterwards). Once
// *abbrechen turns true (events are handled between cards) no further card is written;
// after a card left unwritten for a broken connection, the rest are listed unwritten too.
QList<TKartenErgebnis> KartenLauf(const QList<TKarte> &karten, QProgressBar &pgBar, const QList<QWidget *> &gesperrt,
                                  const std::function<TKartenErgebnis(const TKarte &)> &schreiben,
                                  const bool *abbrechen = nullptr);

struct TKartenBilanz {
    int geschrieben = 0;
    int uebergangen = 0;
    TGesperrtFehler unveraendert;

    // The counts for the closing message: geschriebenText and uebergangenText
    // take the number as %1; the passed-over line only when there are any.
    QString bericht(const QString &geschriebenText, const QString &uebergangenText) const;
};

TKartenBilanz KartenBilanz(const QList<TKartenErgebnis> &ergebnisse);
