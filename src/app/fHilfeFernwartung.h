#pragma once
// The remote-support window: the school's support contact and the start of the
// remote-support program that ships beside the program.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmHilfeFernwartung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHilfeFernwartung(QWidget *parent = nullptr);
    // True when closed with "Schließen"; the contact fields are then stored.
    bool execute();
    void StartFernwartung();

private:
    QLineEdit *edBetreuer;
    QLineEdit *edTelefon;
    QLineEdit *edEMail;
    QLineEdit *edServiceNr;
    QPushButton *btHerunterladen;
    QPushButton *btStarten;
    QPushButton *btDrucken;
    QPushButton *btSchliessen;
};

// The remote-support program in the "Fernwartung" folder beside the program
// folder ("TeamviewerQS.exe" on Windows, "TeamviewerQS" elsewhere) when it is a
// program for this system; empty otherwise.
QString ZLFernwartungProgramm();
