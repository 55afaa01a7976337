#pragma once
// "Zeugnisdaten aus anderen Programmen importieren": reads the grades and text
// assessments of one file into a preview, where the user filters and marks
// them and takes them into the grade collection or into the report cards.

#include "exchange/fImportVorschau.h"

#include "platform/ui/WidgetsFwd.h"

class TNotenLeser;

class TfrmImportZeugnisdaten : public TfrmImportVorschau {
    Q_OBJECT
public:
    explicit TfrmImportZeugnisdaten(db::Connection &schule, QWidget *parent = nullptr);
    ~TfrmImportZeugnisdaten() override;

    void Vorbereiten(const QString &aImportFile) override;

    void btImportFileSelectClick();
    void btMarkAllClick(bool mark);
    void cbFachChange();
    // Both take-over buttons: the current row (einzeln) or every marked row.
    void btImportAlleClick(bool einzeln);
    void RefreshView() override;

    // Sets the reader's password prompts and options as the window uses them.
    void LeserEinrichten(TNotenLeser &leser);

    int FImportTextInsertPosition = 0;

    QComboBox *cbHalbjahr, *cbFach, *cbKlasse, *cbImportZiel;
    QCheckBox *cbTextAnfuegen;
    QPushButton *btVorschauNotensammlung;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillHalbjahrList();
};
