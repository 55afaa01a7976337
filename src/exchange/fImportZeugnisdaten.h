#pragma once
// "Zeugnisdaten aus anderen Programmen importieren": reads the grades and text
// assessments of one file into a preview, where the user filters and marks
// them and takes them into the grade collection or into the report cards.

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TImportLauf;
class TImportStaging;
class TImportVorschauModel;
class TNotenLeser;
namespace db {
class Connection;
}

class TfrmImportZeugnisdaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportZeugnisdaten(db::Connection &schule, QWidget *parent = nullptr);
    ~TfrmImportZeugnisdaten() override;

    // Runs the window modally; true when it was closed with "Schließen".
    // ".ZLSNB" preselects the grade-book files; an existing file is the source.
    bool execute(const QString &aImportFile);
    // Everything execute does before showing (tests call it instead).
    void Vorbereiten(const QString &aImportFile);
    // What execute does after the window has closed.
    bool Abschliessen(bool mitSchliessen);

    void btImportFileSelectClick();
    void btMarkAllClick(bool mark);
    void cbFachChange();
    // Both take-over buttons: the current row (einzeln) or every marked row.
    void btImportAlleClick(bool einzeln);
    void RefreshView();

    // Sets the reader's password prompts and options as the window uses them.
    void LeserEinrichten(TNotenLeser &leser);

    QString FImportFile;
    QString FTableNameVorschau;
    QString FImportOrdner;
    bool FMStop = false;
    bool FConvertOEM = true;
    int FAnzahlImportOK = 0;
    int FZaehler = 0;
    int FImportTextInsertPosition = 0;

    QTabWidget *pgc;
    QWidget *tbsStart, *tbsVorschau;
    QComboBox *cbDatenformat, *cbZeichensatzDBF, *cbHalbjahr, *cbFach, *cbKlasse, *cbImportZiel;
    QCheckBox *cbTextAnfuegen;
    QPushButton *btImportFileSelect, *btMarkAll, *btMarkKein, *btImportAlle, *btImportEinzel,
        *btVorschauNotensammlung, *btClose;
    QLabel *lbImportFileName, *lbZeichensatz, *lbAchtung, *imgAchtung, *lbZaehler, *lbImportAnzahl, *lbRecordCount;
    QTableView *dbgDaten;
    TImportVorschauModel *dsVorschau = nullptr;
    std::unique_ptr<TImportStaging> TBVorschau;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void busy(bool an);
    bool stop();
    void zaehlen(int n);
    void fillFilterList(QComboBox *box, const QString &spalte);
    void fillHalbjahrList();
    db::Connection &FSchule;
    TImportLauf *FLauf;
};
