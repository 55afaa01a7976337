#pragma once
// The pupil search: finds pupils by number, name or first name while the user
// types and returns the chosen pupil's ID.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmSchuelerSuchen : public QDialog {
    Q_OBJECT
public:
    TfrmSchuelerSuchen(db::Connection &c, QWidget *parent = nullptr);

    // Entry point: runs the search on the open school database; the pupil's ID, -1 when cancelled.
    static int Execute(QWidget *parent = nullptr);
    int execute();

    void DoSearch();
    void TakeSelection(int row);
    void ToggleMode();
    QString mode() const;
    int auswahlID() const { return FAuswahlID; }
    // Entries of the result list, as shown.
    QStringList entries() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::Connection &FDB;
    int FAuswahlID = -1;
    QList<int> FIDs;
    QList<QPair<QString, QString>> FInfo; // SNR text, name line per row
    QLabel *lbTitel;
    QLabel *lbHinweis;
    QLabel *lbAuswahlSID;
    QLabel *lbAuswahlName;
    QLineEdit *eSuche;
    QPushButton *btVorname;
    QPushButton *btOK;
    QTableView *dgBenutzer;
    QStandardItemModel *FModel;
};

