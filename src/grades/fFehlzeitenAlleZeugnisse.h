#pragma once
// "Fehlzeiten in Zeugnisformulare eintragen": the absence sums of a date range
// written into the nine absence fields of the current half-year's report cards.

#include "grades/ZLKartenBilanz.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmFehlzeitenAlleZeugnisse : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFehlzeitenAlleZeugnisse(db::Connection &c, QWidget *parent = nullptr);

    void setZeitraum(const QDate &von, const QDate &bis);
    // Shows the window on the class ("" or "*": all classes).
    void Execute(const QString &aKlasse);
    // Opening without showing (tests).
    void Vorbereiten(const QString &aKlasse);

    // Lists the report cards of the class ("<alle>": every class) and returns their number.
    int CountZeugnisseKlasse(const QString &klasse);

    using Status = TKartenStatus;
    using Ergebnis = TKartenErgebnis;
    // One report card: the pupil's sums into its fields. Locked cards and cards of
    // locked pupils are left alone; a card without absence fields is not stored again.
    Ergebnis FehlzeitenInZeugnis(int zid, int sid, const QDate &von, const QDate &bis);
    // "Ausführen": asks, then writes every listed card; the results in order.
    QList<Ergebnis> btExecuteClick();

private:
    db::Connection &FDB;
    QList<TKarte> FKarten;
    QComboBox *cbKlassen;
    QDateEdit *dtADatum, *dtEDatum;
    QLabel *lbHalbjahr, *lbAnzahl;
    QPushButton *btExecute, *btClose;
    QProgressBar *pgBar;
    QWidget *gbAuswahl;
};
