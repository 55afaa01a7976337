#pragma once
// One note of a pupil: its text, category and due date. The note is stored when
// the dialog closes after a change (not with "Abbrechen") and before printing.

#include "lists/documents/ZLDokument.h"

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmNotiz : public QDialog {
    Q_OBJECT
public:
    TfrmNotiz(TZLDokumente &service, QWidget *parent = nullptr);
    // aDID -1: a new note of pupil aPID. True when the note was stored.
    bool execute(int aDID, int aPID, const QString &aTyp);
    // Stores the note when it was changed; false when the store was refused (the
    // note deleted or changed on another machine meanwhile, said in a box): the
    // typing stays in the window.
    bool StoreNote();

    QPlainTextEdit *eMemo;
    QComboBox *eKategorie;
    QLabel *lbDatum;
    QLineEdit *eTermin;
    QPushButton *btDatum, *btPrint, *btCopy, *btSave, *btCancel;

    int FDID = -1;
    int FPID = -1;
    QString FTyp;
    bool FModified = false;
    bool FSaved = false;

protected:
    void done(int r) override;

private:
    void changed();
    void load();
    TZLDokumente &FService;
    TZLDokument FDokument;  // the note being edited
    TZLDokument FGelesen;   // the note as stored when the window read it
};
