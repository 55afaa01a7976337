#pragma once
// The two small choosers of the word processor: a stored text of the pupil, and
// another pupil of the list the window steps through.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZLDokumente;
struct WPPupilTable;

// The word-processor texts ("WDT") of one pupil, newest first.
class TfrmDokumentensammlungPID : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDokumentensammlungPID(TZLDokumente &documents, QWidget *owner = nullptr);
    // The number of the chosen document; -1 when cancelled or none was chosen.
    int execute(int aPID, const QString &aTitel);
    // The grid filled for the pupil (what execute shows).
    void Fill();
    void DeleteSelected();
    int selectedId() const;

    QTableWidget *sgDokumente;
    QLabel *lbTitel;
    QPushButton *btOK, *btAbbrechen, *btLoeschen;
    int FDocID = -1;
    int FPID = -1;
    bool MDokChanged = false;

private:
    TZLDokumente &FDocs;
};

// The pupils of the list; the chosen one becomes the list's current row.
class TfrmAuswahlPID : public QDialog {
    Q_OBJECT
public:
    TfrmAuswahlPID(db::Connection &connection, WPPupilTable &table, QWidget *owner = nullptr);
    bool execute();

    QTableWidget *sg;
    QPushButton *btOK;

private:
    WPPupilTable &FTable;
};
