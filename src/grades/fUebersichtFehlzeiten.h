#pragma once
// "Gesamtübersicht Fehlzeiten": the absence sums of a date range per class for
// the whole school, or per pupil for one class, with the totals of what is shown.

#include <QDialog>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QDate;

class TfrmUebersichtFehlzeiten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebersichtFehlzeiten(db::Connection &c, QWidget *parent = nullptr);

    // The print centre on a category; unset, the print button stays disabled.
    using TDruckzentrale = std::function<void(QWidget *owner, const QString &kategorie)>;
    static TDruckzentrale &Druckzentrale();

    bool execute();
    // Opening without showing (tests): classes, the half-year's dates, the grid.
    void Vorbereiten();
    void setZeitraum(const QDate &von, const QDate &bis);
    void FillUebersicht();
    // "Übernahme in Zeugnisse": administrator gate, read-only refusal, then the transfer window.
    void btFehlzeitenInZeugnisClick();

private:
    db::Connection &FDB;
    QComboBox *cbKlassen;
    QDateEdit *eDatumVon, *eDatumBis;
    ui::StringGrid *sgFehlzeiten;
    QLabel *lbTitel, *lbFTG, *lbFST, *lbVSP;
    QPushButton *btFehlzeitenInZeugnis, *btPrint, *SpeedButton4, *btnOK;
};
