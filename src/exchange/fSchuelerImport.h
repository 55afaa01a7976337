#pragma once
// "Datenimport - Schülerstammdaten": reads pupils from a file or the
// school-administration database into a preview, where the office filters,
// marks and takes them over into the pupil table.

#include "exchange/ZLSchuelerImport.h"
#include "exchange/fImportVorschau.h"

class TfrmSchuelerImport : public TfrmImportVorschau {
    Q_OBJECT
public:
    explicit TfrmSchuelerImport(db::Connection &schule, QWidget *parent = nullptr);
    ~TfrmSchuelerImport() override;

    // Chooses (or, for the server entry, connects to) a source and reads it.
    void btImportFileSelectClick();
    // Takes over the current row (AID >= 0) or every marked row (AID -1).
    void TakeOverSchueler(int AID);
    void MarkAll(bool mark);
    void RefreshView() override;
    void FilterChanged();

    // The school-administration server: the query's result is read like a file.
    // Tests put a reader of their own here; unset, the login dialog and the server are used.
    static std::function<bool(QWidget *owner, TSchuelerLeser &leser, TLeseErgebnis &ergebnis)> &DaNiSLeser();

    QComboBox *cbKlasse, *cbStufe, *cbSchulform, *cbGeschlecht;
    QPushButton *btAbgang;
    QLabel *lbHinweis;

protected:
    void closeEvent(QCloseEvent *event) override;
};
