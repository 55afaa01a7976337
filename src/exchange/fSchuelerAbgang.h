#pragma once
// "Schüler - Abgang": moves whole leaving classes, or the pupils marked in the
// main window, into the leavers' class "<AB>" with a leaving date.

#include <QDate>
#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmSchuelerAbgang : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerAbgang(db::Connection &schule, QWidget *parent = nullptr);

    // Fills the grid and shows the dialog modally.
    void execute();
    void Fuellen();
    // Asks, then moves every ticked class; false when nothing was run.
    bool btExecuteClick();
    // One class ("<M>": the marked pupils); false (reason in fehler) when the update failed.
    bool MarkClassAsLeavers(const QString &klasse, const QDate &datum, QString *fehler = nullptr);

    QTabWidget *pgc;
    QWidget *tbsStart, *tbsErgebnis;
    QTableWidget *sg;
    QDateEdit *dtAbgangDatum;
    QListWidget *MList;
    QProgressBar *pgBar;
    QPushButton *btExecute, *btCancel, *btSchliessen;

private:
    db::Connection &FDB;
};
