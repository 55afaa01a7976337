#pragma once
// "Datenimport - Schülerstammdaten": reads pupils from a file or the
// school-administration database into a preview, where the office filters,
// marks and takes them over into the pupil table.

#include "exchange/ZLSchuelerImport.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TImportVorschauModel;
namespace db {
class Connection;
}

class TfrmSchuelerImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerImport(db::Connection &schule, QWidget *parent = nullptr);
    ~TfrmSchuelerImport() override;

    // Runs the window modally; true when it was closed with "Schließen".
    bool execute(const QString &AImportFile);
    // Everything execute does before showing (tests call it instead).
    void Vorbereiten(const QString &AImportFile);
    // What execute does after the window has closed.
    bool Abschliessen(bool mitSchliessen);

    // Chooses (or, for the server entry, connects to) a source and reads it.
    void btImportFileSelectClick();
    // Takes over the current row (AID >= 0) or every marked row (AID -1).
    void TakeOverSchueler(int AID);
    void MarkAll(bool mark);
    void RefreshView();
    void FilterChanged();

    // The school-administration server: the query's result is read like a file.
    // Tests put a reader of their own here; unset, the login dialog and the server are used.
    static std::function<bool(QWidget *owner, TSchuelerLeser &leser, TLeseErgebnis &ergebnis)> &DaNiSLeser();

    QString FImportFile;
    QString FTableNameVorschau;
    bool FConvertOEM = true;
    bool FMStop = false;
    int FAnzahlImportOK = 0;
    int FZaehler = 0;
    QString FImportOrdner;

    QTabWidget *pgc;
    QWidget *tbsStart, *tbsVorschau;
    QComboBox *cbDatenformat, *cbZeichensatzDBF, *cbKlasse, *cbStufe, *cbSchulform, *cbGeschlecht;
    QPushButton *btImportFileSelect, *btAbgang, *btMarkAll, *btMarkKein, *btImportAlle, *btImportEinzel, *btClose;
    QLabel *lbHinweis, *lbImportFileName, *lbZeichensatz, *lbAchtung, *lbWarnung, *lbZaehler, *lbImportAnzahl,
        *lbRecordCount;
    QTableView *dbgDaten;
    TImportVorschauModel *dsVorschau = nullptr;
    std::unique_ptr<TImportStaging> TBVorschau;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void busy(bool an);
    bool stop();
    void fillFilterList(QComboBox *box, const QString &spalte);
    void zaehlen(int n);
    db::Connection &FSchule;
    TImportLauf *FLauf;
};
