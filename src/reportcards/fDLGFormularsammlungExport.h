#pragma once
// The export dialog of the template collection: which templates go into a
// collection file, and the file.

#include "reportcards/ZLFormular.h"

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDLGFormularsammlungExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGFormularsammlungExport(QWidget *owner = nullptr);

    // Fills the choices from the collection; true when a file was chosen.
    bool execute(int aSammlungID);
    // " Speichern": asks for the file and closes confirmed when one was chosen.
    void Speichern();
    // The filter as the dialog shows it.
    TFormularExportFilter Auswahl() const;

    QString ExportFile;
    TFormularExportFilter Filter;

    QLabel *lbTitel;
    QComboBox *cbSammlung, *cbKategorie, *cbGruppeA, *cbGruppeB, *cbTyp;
    QLabel *lbGruppeA, *lbGruppeB;
    QCheckBox *cbNurMarkierte;
    QPushButton *btSpeichern, *btAbbrechen;

private:
    int FSammlungID = 1; // the collection the file name proposes
};
