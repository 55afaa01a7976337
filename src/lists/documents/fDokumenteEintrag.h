#pragma once
// The document dialog: designation, date, remark, category, editor and due date
// of a document about to be stored in the collection.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TZLDokumente;
struct TZLDokument;

class TfrmDokumenteEintrag : public QDialog {
    Q_OBJECT
public:
    TfrmDokumenteEintrag(TZLDokumente &service, QWidget *parent = nullptr);
    // Fills the pick lists and shows the dialog; true after "Speichern".
    bool execute();
    void SetDokument(const TZLDokument &d);
    // Reads the entries back into d (date, designation, remark, category, editor, due date).
    void GetDokument(TZLDokument &d) const;

    QLabel *lbTitel, *lbPIDName, *lbDocType, *lbDatumB;
    QLineEdit *eBezeichnung, *eTermin;
    QDateEdit *eDatum;
    QPlainTextEdit *eBemerkung;
    QComboBox *eKategorie, *eBearbeiter;
    QPushButton *btDatum, *btHelp, *btnOK, *btnCancel;

private:
    void updateOK();
    TZLDokumente &FService;
};
