#pragma once
// The notes of one pupil as a table edited in place: date, text and category of
// each note; new rows, deleting, printing, the spreadsheet and the clipboard.

#include <QDialog>
#include <QHash>

#include "lists/documents/ZLDokument.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QTimer;

class TfrmNotizenPID : public QDialog {
    Q_OBJECT
public:
    TfrmNotizenPID(TZLDokumente &service, QWidget *parent = nullptr);
    // Shows the notes of pupil aSID; true when closed with "Schließen".
    bool Execute(int aSID);
    // Prepares the window without showing it (the part of Execute before the modal loop).
    void Open(int aSID);

    void DataLoad();
    // Stores the changed rows; the number of rows handled.
    int DataWrite();
    void NeueNotiz();
    void NotizLoeschen();
    void AlleNotizenLoeschen();
    void PrintEinzeln();
    void PrintListe();
    bool ExcelExport();
    void AlleInZwischenablage();
    void DatumAendern();
    void Layout();
    bool GridChanged() const { return FChanged; }

    ui::StringGrid *sgNotizen;
    QComboBox *cbKategorie;
    QRadioButton *rbDatum, *rbKategorie;
    QPushButton *btNeu, *btSave, *btDelete, *btPrint, *btHilfe, *btClose, *btVorher, *btNaechster, *btSuchen;
    QLabel *lbName, *lbBild, *lbPersonal;
    // Today and the time, renewed every 10 s while the window is open.
    QLabel *lbDatum;
    QTimer *Timer1;
    void UhrzeitZeigen();
    QFrame *pnlTop;
    QMenu *pmnuNotizen, *pmnuDruck;

    int FSID = -1;
    int FDID = -1;
    bool HideNavigation = false;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markChanged(int row);
    void setFont(int pointSize);
    void fillKategorien();
    TZLDokumente &FService;
    QHash<int, TZLDokument> FGelesen; // each note as stored when the window read it
    bool FChanged = false;
    bool FLoading = false;
    int FFontSize = 11;
};
