#pragma once
// The properties of one template of the collection: category, name, remark,
// collection number, state, school form and type.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

struct TZLFormular;

class TfrmDLGFormulareigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGFormulareigenschaften(QWidget *owner = nullptr);

    // Shows the template's properties with the existing categories and groups to
    // choose from; true on "Speichern", with the edits written into formular.
    bool execute(TZLFormular &formular);
    // "Speichern": checks the name and closes confirmed.
    void Speichern();

    QLabel *lbTitel;
    QComboBox *cbKategorie;
    QLineEdit *eName;
    QPlainTextEdit *eBemerkung;
    QSpinBox *eSammlungID;
    QLabel *lbGruppeA, *lbGruppeB;
    QComboBox *cbGruppeA, *cbGruppeB;
    QComboBox *cbTyp;
    QLabel *lbID;
    QPushButton *btSpeichern, *btAbbrechen;

private:
    int FID = 0;
};
