#pragma once
// "Datenexport - Schülerstammdaten": the pupils the main window shows written
// into one file, in the format the user picks.

#include "exchange/ZLSchuelerExport.h"

#include <QDialog>
#include <QList>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The password of a pupil exchange file, typed twice in masked fields.
class TfrmSchuelerExportKennwort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerExportKennwort(QWidget *parent = nullptr);
    // The password, or empty when cancelled or not given (said why).
    QString execute();

    QLineEdit *ePasswort, *ePasswortWiederholung;
    QPushButton *btOK, *btAbbrechen;
};

class TfrmSchuelerExport : public QDialog {
    Q_OBJECT
public:
    TfrmSchuelerExport(db::Connection &schule, const QList<int> &ids, QWidget *parent = nullptr);

    // Shows the window modally; true when it closed after a successful export
    // (format and folder are then remembered).
    bool Execute();
    // The opening steps: count, remembered format and folder.
    void Vorbereiten();
    // "Datei speichern": true when the file was written.
    bool btSpeichernClick();

    // The extension of the proposed name for a combo position; empty outside the list.
    static QString FormatEndung(int position);

    QString AExportFile;
    QString FFileName;
    QString FOrdner; // start folder of the save dialog
    TSchuelerExportErgebnis FErgebnis;

    QComboBox *cbDatenformat;
    QLabel *lbAnzSchueler;
    QProgressBar *ProgressBar;
    QPushButton *btSpeichern, *btnCancel;

protected:
    void reject() override;

private:
    db::Connection &FSchule;
    QList<int> FIDs;
    bool FLaeuft = false;
    bool FStop = false;
};
