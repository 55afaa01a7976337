#pragma once
// The ZIP backup offered before the program closes (and before large changes).

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLDirBackupZIP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLDirBackupZIP(QWidget *parent = nullptr);
    // True when the window closed with OK (a backup made or cancelled, or "ohne Sicherung weiter").
    bool execute();
    void Sichern();

    bool mCancel = false;
    QString FBackupCode;
    QString FDataDir;
    QString FDataBaseName;
    QString FBackupDir;
    QString FBackupFile;
    int iZipFileCount = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setRunning(bool running);
    bool FRunning = false;

    QLabel *lbDatenbank;
    QLabel *lbProgress;
    QProgressBar *pbGesamt;
    QPushButton *btSichern;
    QPushButton *btWeiter;
    QPushButton *btAbbrechen;
};

// Offers the backup of the open school database. True when the caller may go on:
// no offer made (read-only, no database chosen, administrator password set, no
// data folder), a backup made, or "ohne Sicherung weiter"; false when the user
// closed the window otherwise. The main window calls this before it closes.
bool RunBackupDialog(QWidget *owner = nullptr);
