#pragma once
// "Schüler - Abgang": moves whole leaving classes, or the pupils marked in the
// main window, into the leavers' class "<AB>" with a leaving date.

#include <QDate>
#include <QDialog>
#include <QList>

#include "records/ZLSchuelerDB.h"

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
    // The pupils of one class ("<M>": the marked pupils) who leave: all but those
    // marked as not promoted, with what the move writes as it stands. Throws db::Error.
    QList<TSchuelerVorher> LeaversOfClass(const QString &klasse);
    // They get the leaving date, the class "<AB>" and a cleared not-promoted flag,
    // each while another machine has not locked, deleted or moved him meanwhile.
    TSchuelerLauf MarkClassAsLeavers(const QList<TSchuelerVorher> &schueler, const QDate &datum);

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
