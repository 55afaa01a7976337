#pragma once
// The export dialog of text modules: selection and target file.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDLGTBExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGTBExport(QWidget *owner = nullptr);
    bool execute(const QString &AFachbereich);
    // Asks for the file; closes confirmed when one was chosen.
    void Speichern();

    QString ExportFile;
    int SammlungID = 0;  // 0: all
    QString Fachbereich;
    int Wertungsstufe = 0;
    bool NurMarkierte = false;

    QComboBox *cbSammlung;
    QLabel *lbBereich;
    QComboBox *cbFachbereich;
    QComboBox *cbWertung;
    QCheckBox *cbTBMark;
    QPushButton *btOK;
    QPushButton *btCancel;
};

// The file name a save dialog answered, with the extension of the first filter when none was typed.
QString TBExportFileName(const QString &answer);
