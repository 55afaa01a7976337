#pragma once
// The database backup window: ZIP backup of the open database's folder, restore
// from a ZIP or engine backup, repair and deletion of database folders, the
// database password, and the data and backup folders.

#include "core/fZLDirBackupZIP.h"

class TfrmZLDBBackup : public TZLBackupWindow {
    Q_OBJECT
public:
    explicit TfrmZLDBBackup(QWidget *parent = nullptr);
    // True when closed with "Schließen" (the data-folder choice and the reminder are then applied).
    bool execute();
    // Everything execute does before the window is shown.
    void Prepare();

    void Sichern();
    void Wiederherstellen();
    void Reparieren();
    void Loeschen();
    void KennwortAendern();
    void KennwortLoeschen();
    void FillRepairList();
    void ApplyDataDirChoice();
    void RefreshDisplay();

    QString RepairDataBaseName;
    QString RestoreDataBaseName;
    QString FRestoreDir;
    QString FRestoreFile;

private:
    void setRunning(bool running, QPushButton *action);
    void setPageVisible(QWidget *page, bool visible);
    void openDataFolder();
    QString backupFolder() const;
    QString schoolFolder() const;
    void chooseDataDir();
    void clearDataDir();
    void chooseBackupDir();
    void showHelp();

    QTabWidget *pcBackup;
    QWidget *tbsSichern;
    QWidget *tbsWiederherstellen;
    QWidget *tbsReparieren;
    QWidget *tbsKennwort;
    QWidget *tbsSpeichern;
    QLabel *lbDatenbank;
    QLabel *lbDatenordner;
    QLabel *lbKennwortDB;
    QPushButton *btSichern;
    QPushButton *btWiederherstellen;
    QListWidget *lbDatenbanken;
    QPushButton *btReparieren;
    QPushButton *btLoeschen;
    QPushButton *btKennwortAendern;
    QPushButton *btKennwortLoeschen;
    QRadioButton *rbStandard;
    QRadioButton *rbProgramm;
    QRadioButton *rbEigeneDokumente;
    QRadioButton *rbAnderer;
    QLineEdit *edDatenordner;
    QLineEdit *edSicherungsordner;
    QList<QPushButton *> FFolderButtons;
    QCheckBox *cbAutoBackup;
    QPushButton *btSchliessen;
};

class TdmData;

// The backup window for the open database: the data module closes the database
// first and the caller opens it again afterwards.
bool ZLRunBackupWindow(QWidget *owner = nullptr);
