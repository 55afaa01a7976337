#pragma once
// "Zeugnisse in anderes Halbjahr verschieben": the ticked report cards of the
// current half-year move into another school year and half-year, optionally
// with a new class, level, school form and issue date.

#include "reportcards/ZLZeugnisStapel.h"

#include <QDate>

#include "platform/ui/WidgetsFwd.h"

// Where and how the cards move; empty texts and level 0 keep the card's own.
struct TVerschiebeZiel {
    QString Schuljahr;
    int Halbjahr = 1;
    QString Schulform;
    int Stufe = 0;
    QString Klasse;
    QDate Ausstellungsdatum; // invalid: the card keeps its date
};

// " Ausführen" only with a new school year, a ticked card and a target that is
// not the current half-year.
bool VerschiebenMoeglich(const QString &neuSchuljahr, int neuHalbjahr, const QString &schuljahr, int halbjahr,
                         int angekreuzt);

// Moves one card: the pupil's cards of the target half-year are deleted (refused
// when one is locked or was changed on another machine since it was read), the
// document's fields are rewritten and kopf takes the row's new header columns;
// all in the card's transaction. Throws to leave both cards as they were.
void ZeugnisVerschieben(db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc,
                        const TVerschiebeZiel &ziel, db::Params &kopf);

class TfrmZeugnisseHJVerschieben : public TfrmZeugnisStapel {
    Q_OBJECT
public:
    explicit TfrmZeugnisseHJVerschieben(db::Connection &c, QWidget *parent = nullptr);

    // True when a move was carried out (the window then closes by itself).
    bool Execute(const QString &aKlasse);
    void Vorbereiten(const QString &aKlasse);
    // " Ausführen": asks, then moves every ticked card; the results in list order.
    QList<TStapelErgebnis> btAusfuehrenClick();
    TVerschiebeZiel Ziel() const;
    void UpdateAuswahl() override;

private:
    QComboBox *eNewSchuljahr, *eNewHalbjahr, *eNewSchulform, *eNewStufe;
    QLineEdit *eNewKlasse, *eNewZeugnisdatum;
    QLabel *lbHalbjahrAlt;
};
