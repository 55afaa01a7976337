#pragma once
// The USB stick with program and data: the start dialog, the making of stick
// copies (one class, or every class into a desktop folder) and the reading of
// a stick's report cards back into the school database.

#include <QDialog>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/os/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmUSBStickProgrammExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUSBStickProgrammExport(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window; true after " Weiter" or " Alle Klassen" ran.
    bool execute();
    void Vorbereiten();
    // " Weiter" for the chosen class entry; false when nothing was written.
    bool btnOKClick();
    bool btExportAlleKlassenClick();

    QString FKlasse;
    QStringList FKlassen;
    // Where " Alle Klassen" makes "KV7-USB-Sticks"; the desktop by default.
    QString FDesktopDir;
    // The program file copied; the running one by default.
    QString FProgrammDatei;

    QComboBox *cbKlasse;
    QLabel *lbKlasse;
    QLineEdit *eUSBStickPasswort, *eUSBStickPasswortWiederholung;
    QRadioButton *rbZeugnisseAktuell, *rbZeugnisseAlle;
    QCheckBox *cbDatenCopy, *cbFormularsammlung, *cbEigeneFormulare, *cbProgramm;
    QPushButton *btnOK, *btExportAlleKlassen, *btAbbrechen;

private:
    // The stick password typed twice; empty (and said why) when missing or the two differ.
    QString kennwort();
    db::Connection &FDB;
};

class TfrmUSBStickProgrammImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUSBStickProgrammImport(db::Connection &c, QWidget *parent = nullptr);

    // Shows the report cards of the stick database in that folder; false when
    // it cannot be opened (the window has no OK close, so false in every case).
    bool execute(const QString &AImportDir);
    // Everything execute does before showing; false when the stick cannot be read.
    bool Vorbereiten(const QString &AImportDir);
    // " Zeugnisse einlesen": false when nothing was read.
    bool btEinlesenClick();

    QString FImportDir;
    int FAnzInsertZeugnis = 0, FAnzEditZeugnis = 0;
    QStringList slMessage;

    QLabel *lbTitel;
    ui::StringGrid *sgZeugnisse;
    QComboBox *cbSchule;
    QProgressBar *pbImport;
    QPushButton *btAlle, *btKein, *btVorschau, *btEinlesen, *btClose;

private:
    db::Connection &FDB;
    QList<QSqlRecord> FZeilen;
};

class TfrmUSBStickProgramm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUSBStickProgramm(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmUSBStickProgramm() override;

    // Shows the dialog modally; true when closed with "Schließen".
    bool execute();
    void btErstellenClick();
    // " USB-Stick einlesen": false when nothing was read.
    bool btEinlesenClick();

    // Volume notices: the label; the dialog closes when the program's own volume goes.
    void VolumeArrived(const QString &mountPoint);
    void VolumeRemoved(const QString &mountPoint);

    QLabel *lbUSBDrive;
    QPushButton *btErstellen, *btEinlesen, *btDatensicherung, *btnOK;

private:
    db::Connection &FDB;
    std::unique_ptr<os::VolumeWatcher> FVolumes;
};
