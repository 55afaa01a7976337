#pragma once
// "Daten aus ZLS Klarventa 4 einlesen": a version-4 class file is chosen, its
// header shown, and on confirmation its pupils and report cards are written
// into the school database. Several files can be read one after the other.

#include "exchange/ZLDatenImportKV4.h"

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDatenImportKV4 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenImportKV4(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window modally; the class is not used. The window closes only
    // unconfirmed: always false.
    bool Execute(const QString &aKlasse);

    // Reads the file and shows its header (the group with " Daten einlesen"
    // only for a known format).
    void DateiLaden(const QString &datei);
    // Asks, then runs the import of the loaded file.
    void btEinlesenClick();

    QPushButton *btOeffnen, *btEinlesen, *btAbbrechen, *btSchliessen;
    QGroupBox *pnZeugnisdaten;
    QLabel *lbDatei, *lbHalbjahr, *lbSchulform;
    QProgressBar *pbImport;

    // Closing waits until a run has ended.
    void reject() override;

private:
    void btOeffnenClick();
    void Einlesen();

    db::Connection &FDB;
    QString FZeugnisdatei;
    QString FZeugniskopf;
    QString FOrdner;
    TKV4Datei FDatei;
    bool FAbbrechen = false;
    bool FLaeuft = false;
};
