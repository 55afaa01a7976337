/*
 * Carries one transfer through many report cards: a caller's function edits each card's document,
 * the run collects one result per card handled, and the tally turns the results into the closing
 * message. Failures travel as status and text in the result, so one locked or failed card does not
 * stop the others. Two things change the run: the caller's cancel flag ends it, and a lost
 * connection makes the remaining cards fail without being tried.
 */
#include "grades/ZLKartenBilanz.h"

#include "core/DataRecords.h"
#include "platform/db/Connection.h"
#include "platform/wp/Document.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QApplication>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWidget>

// The checks go from cheap to costly: head, lock, document, edit, store. Only db::Error is caught;
// any other exception from eintrag reaches the caller.
TKartenErgebnis KarteBeschreiben(db::Connection &c, int zid, TKartenStatus ohneFormular, const TKartenEintrag &eintrag)
{
    TKartenErgebnis e;
    try {
        TZeugnisRepository karten(c);
        const std::optional<TZeugnisKopf> kopf = karten.kopf(zid);
        if (!kopf || kopf->Formulartyp != QLatin1String("KVZ")) {
            e.status = ohneFormular;
            e.Meldung = QStringLiteral("Zeugnis nicht mehr vorhanden");
            return e;
        }
        // Set only once the card is found, so a result for a missing card has no name and
        // KartenLauf fills it in from its list.
        e.Schueler = kopf->Schueler;
        if (!kopf->Sperre.isEmpty()) {
            e.status = TKartenStatus::Gesperrt;
            e.Meldung = kopf->Sperre;
            return e;
        }
        wp::Document doc;
        const QByteArray gelesen = karten.loadDocumentData(zid);
        if (!ZeugnisDokumentLaden(doc, gelesen, &e.Meldung)) {
            e.status = ohneFormular;
            return e;
        }
        // OhneFelder is the one answer that skips the store; any other value from eintrag goes on
        // to schreiben.
        if (eintrag(*kopf, doc) == TKartenStatus::OhneFelder) {
            e.status = TKartenStatus::OhneFelder;
            return e;
        }
        // The bytes as read go along with the edited document, so that a card changed elsewhere in
        // the meantime can be told from an unchanged one.
        const TKartenSchreibErgebnis geschrieben = karten.schreiben(zid, gelesen, doc);
        e.status = geschrieben.geschrieben() ? TKartenStatus::Geschrieben
                   : geschrieben.gesperrt()  ? TKartenStatus::Gesperrt
                                             : TKartenStatus::Fehler;
        e.Meldung = geschrieben.Grund;
    } catch (const db::Error &err) {
        // The program's own German sentence (a lost server connection named as such), not the engine's.
        e.status = TKartenStatus::Fehler;
        e.Meldung = err.message();
        e.VerbindungWeg = VerbindungVerloren(err);
    }
    return e;
}

QList<TKartenErgebnis> KartenLauf(const QList<TKarte> &karten, QProgressBar &pgBar, const QList<QWidget *> &gesperrt,
                                  const std::function<TKartenErgebnis(const TKarte &)> &schreiben,
                                  const bool *abbrechen)
{
    QList<TKartenErgebnis> out;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pgBar.setMaximum(int(karten.size()));
    pgBar.setValue(0);
    pgBar.show();
    for (QWidget *w : gesperrt)
        w->setEnabled(false);
    // The window must come back usable even when a card's write throws.
    const auto zurueck = qScopeGuard([&] {
        // Every listed widget ends up enabled, whatever its state was before the run. The cursor
        // is restored once for the one override set above.
        pgBar.hide();
        for (QWidget *w : gesperrt)
            w->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    bool verbindungWeg = false;
    for (const TKarte &k : karten) {
        // Cards after a cancel get no entry, so the result can be shorter than the list of cards.
        if (abbrechen && *abbrechen)
            break;
        // Without a connection no further card can be written: each is named as not written.
        TKartenErgebnis e;
        if (verbindungWeg) {
            // The status keeps its default, Fehler, and setting VerbindungWeg again carries the
            // condition on to the next card.
            e.Meldung = db::Error(db::ErrorCode::ConnectionLost, QString()).message();
            e.VerbindungWeg = true;
        } else {
            e = schreiben(k);
        }
        verbindungWeg = e.VerbindungWeg;
        if (e.Schueler.isEmpty())
            e.Schueler = k.Schueler;
        out << e;
        pgBar.setValue(pgBar.value() + 1);
        // Lets the bar repaint and a cancel click arrive. Other handlers can run here too, which
        // is why the widgets are disabled; a cancel button must not be among them.
        QCoreApplication::processEvents();
    }
    return out;
}

QString TKartenBilanz::bericht(const QString &geschriebenText, const QString &uebergangenText) const
{
    // The written count appears even when it is 0. The "<br>" makes the result rich text.
    QString text = geschriebenText.arg(geschrieben);
    if (uebergangen > 0)
        text += QStringLiteral("<br>") + uebergangenText.arg(uebergangen);
    return text + unveraendert.bericht();
}

TKartenBilanz KartenBilanz(const QList<TKartenErgebnis> &ergebnisse)
{
    TKartenBilanz b;
    for (const TKartenErgebnis &e : ergebnisse) {
        // A card that is gone or unreadable lands wherever the caller's ohneFormular points; as
        // OhneFelder it is only counted, and its Meldung is dropped.
        switch (e.status) {
        case TKartenStatus::Geschrieben: ++b.geschrieben; break;
        case TKartenStatus::OhneFelder: ++b.uebergangen; break;
        case TKartenStatus::Gesperrt: b.unveraendert.gesperrtDazu(e.Schueler, e.Meldung); break;
        case TKartenStatus::Fehler: b.unveraendert.fehlerDazu(e.Schueler, e.Meldung); break;
        }
    }
    return b;
}
