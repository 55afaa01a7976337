#pragma once
// Writes the grade-collection entries of the current half-year into the
// report cards of a class: the ticked cards, one subject or all.

#include "grades/ZLAnkreuzliste.h"
#include "grades/ZLKartenBilanz.h"

#include <QDialog>
#include <QStringList>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmNotensammlungInZeugnisse : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotensammlungInZeugnisse(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window for a class (may be empty); true when closed with "Schliessen".
    bool Execute(const QString &aKlasse);
    // Opening without showing (tests).
    void Vorbereiten(const QString &aKlasse);

    void FillZeugnisAuswahl();
    int AnzahlAusgewaehlt() const;
    void AlleAnkreuzen(bool an);

    using Status = TKartenStatus;
    using Ergebnis = TKartenErgebnis;
    // One report card: locked cards and cards of locked pupils are left alone; a
    // card without a readable form is passed over (OhneFelder).
    Ergebnis NotensammlungInZeugnis(int zid);
    // "In Zeugnisse übernehmen": asks, then writes every ticked card; the results in order.
    QList<Ergebnis> btExecuteClick();

private:
    void fillKlassenListe(const QString &aKlasse);
    void fillNotensammlungFaecher();

    db::Connection &FDB;
    QString FKlasse, FSchuljahr, FFachKZ;
    int FSJ = 0, FHJ = 1;
    QStringList FAbgelehnt; // grades of the run the scale does not know, not written
    QComboBox *cbKlassen, *cbNotenauswahl;
    TAnkreuzBlock FAuswahl;
    QListWidget *clZeugnisAuswahl;
    QLabel *lbHalbjahr;
    QPushButton *btExecute, *btVorschauZeugnis, *btHelp, *btClose;
    QProgressBar *pgBar;
};
