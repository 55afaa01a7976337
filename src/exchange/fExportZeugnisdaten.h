#pragma once
// "Datenexport - Zeugnisdaten": grades and texts read out of the stored report
// cards of a school year, half-year and class, saved as single entries in a
// data file for other programs or as a grade-book file.

#include <QDialog>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZeugnisdatenExport;

class TfrmExportZeugnisdaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportZeugnisdaten(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmExportZeugnisdaten() override;

    // Fills the lists (aKlasse preselected unless empty or "*") and shows the window
    // modally; false, since no button closes it with OK.
    bool Execute(const QString &aKlasse);
    // Everything Execute does before showing (tests call it instead).
    void Vorbereiten(const QString &aKlasse);

    // Reads the selection of the lists; the number of report cards.
    int SelectZeugnisse();
    // "Exportieren": asks for the file and writes it; false when nothing was written.
    bool btSaveClick();

    TZeugnisdatenExport &Export() { return *FExport; }

    QComboBox *cbExportformat, *cbSchuljahr, *cbHalbjahr, *cbKlasse;
    QLabel *lbAnzahl;
    QProgressBar *pbExport;
    QPushButton *btSave, *btClose;

private:
    bool schreiben(const QString &datei, const QString &endung);
    void erfolg(const QString &content);

    db::Connection &FDB;
    std::unique_ptr<TZeugnisdatenExport> FExport;
    bool FFuellen = false;
    bool FAbbrechen = false;
};
