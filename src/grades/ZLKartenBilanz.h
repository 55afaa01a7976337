#pragma once
// The tally of a run over many report cards: the cards written, the cards passed
// over because they had nothing to take the data, and the cards left alone,
// locked or failed, with the lines that name them.

#include "core/ZLText.h"

#include <QList>

struct TKartenBilanz {
    int geschrieben = 0;
    int uebergangen = 0;
    TGesperrtFehler unveraendert;
};

// Each result carries status, Schueler and Meldung; a status other than the
// three named counts as failed.
template <class Ergebnis, class Status>
TKartenBilanz KartenBilanz(const QList<Ergebnis> &ergebnisse, Status geschrieben, Status uebergangen, Status gesperrt)
{
    TKartenBilanz b;
    for (const Ergebnis &e : ergebnisse) {
        if (e.status == geschrieben)
            ++b.geschrieben;
        else if (e.status == uebergangen)
            ++b.uebergangen;
        else if (e.status == gesperrt)
            b.unveraendert.gesperrtDazu(e.Schueler, e.Meldung);
        else
            b.unveraendert.fehlerDazu(e.Schueler, e.Meldung);
    }
    return b;
}
