#pragma once
// The ZIP backup offered before the program closes (and before large changes),
// and the base it shares with the database backup window.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class QHBoxLayout;

// What both backup windows share: the progress row below their pages (a label,
// the progress bar and "Abbrechen") and the rule that a running backup or
// restore is stopped with "Abbrechen", never by closing the window.
class TZLBackupWindow : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    bool mCancel = false;
    QString FDataBaseName; // the database the window was opened for; empty when none
    QString FBackupFile;
    int iZipFileCount = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    // Makes the progress bar and "Abbrechen" (which asks the run to stop) and
    // returns them as a row for the window's layout; the window makes
    // lbProgress itself, with its own text.
    QHBoxLayout *makeProgressRow();
    // Shows the progress row while a run goes on, and starts it at nought.
    void showRunning(bool running);
    // The runs' progress callback: keeps the window answering and says whether to go on.
    bool progress(int perMille);
    // A cancelled or empty run: marks the window cancelled and says that no
    // complete backup file exists and how to save the files by hand.
    void showBackupCancelled(const QString &title);

    bool FRunning = false;
    QLabel *lbProgress = nullptr;
    QProgressBar *pbGesamt = nullptr;
    QPushButton *btAbbrechen = nullptr;
};

class TfrmZLDirBackupZIP : public TZLBackupWindow {
    Q_OBJECT
public:
    explicit TfrmZLDirBackupZIP(QWidget *parent = nullptr);
    // True when the window closed with OK (a backup made or cancelled, or "ohne Sicherung weiter").
    bool execute();
    void Sichern();

    QString FBackupCode;
    QString FDataDir;
    QString FBackupDir;

private:
    void setRunning(bool running);

    QLabel *lbDatenbank;
    QPushButton *btSichern;
    QPushButton *btWeiter;
};

// Offers the backup of the open school database. True when the caller may go on:
// no offer made (read-only, no database chosen, administrator password set, no
// data folder), a backup made, or "ohne Sicherung weiter"; false when the user
// closed the window otherwise. For a school on the database server it zips no
// folder and says how that school is backed up (ServerSicherungMelden). The main
// window calls this before it closes.
bool RunBackupDialog(QWidget *owner = nullptr);
// Says that a school on the database server is backed up by the server's own
// backup, which its administrator makes, and not by the program.
void ServerSicherungMelden(QWidget *owner = nullptr);
