#pragma once
// The one list preview of the program. A list is a list template (a file in a
// template folder or a built-in one); the window binds the caller's rows to the
// template's master band, answers the template's values (the report-variable
// catalogue), prepares the pages and offers printing, PDF and spreadsheet
// export, page deletion and editing of single texts on the prepared pages.

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class QSqlRecord;
class TFormularDaten;

// The kind of list, decided by the name of the template's master band.
enum TFormularArt {
    faFormular,
    faKlassenliste,
    faZensurenliste,
    faDokumente,
    faGebkalender,
    faFehlzeiten,
    faNotenliste
};

class TfrmPreviewFR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreviewFR(QWidget *parent = nullptr);
    ~TfrmPreviewFR() override;

    // Shows the list of the template file (or, when the file does not exist, the
    // built-in template AResName) over ADataSet (not owned; may be null for a
    // form over the school data alone). Title is not used. Always false.
    bool execute(const QString &Title, const QString &aFileName, report::DataSource *ADataSet,
                 const QString &AResName);
    // One report per class ("Zensurenliste": the classes with report cards in
    // the chosen half-year; otherwise every class of the pupils), all pages in
    // one preview. ASort 0-3 is the order chosen in the selection dialog.
    bool executeListeAlleKlassen(const QString &Title, const QString &aFileName, const QString &AResName,
                                 int ASort, const QString &AFormularArt);
    // Opens the template designer on an existing template file. Always false.
    bool executeEdit(const QString &aFileName);

    // --- the steps of the entries, callable without showing the window
    // Loads the template; false (and a message) when it is found nowhere or cannot be read.
    bool LoadTemplate(const QString &aFileName, const QString &AResName);
    // Finds the master band by its name, sets FormularArt and binds FTable to it.
    void BindMasterBand(bool withNotenlisten);
    // Prepares the pages over FTable (appending to earlier pages when asked);
    // false (and a message) when preparing fails.
    bool PreparePages(bool append);
    bool Print();
    // PDF and spreadsheet export; true when a file was written (the window then closes).
    bool ExportPDF();
    bool ExportExcel();
    bool DeleteCurrentPage();
    // A click on a prepared object: check boxes toggle, texts are edited while
    // btTextEdit is down or with Ctrl.
    void ObjectClicked(int page, int object, Qt::KeyboardModifiers modifiers);
    void RefreshStatus();

    // --- the report-variable catalogue
    // Answers one [expression] of the template; `Value` comes in with the
    // engine's own value. False when no value is given.
    bool frxReport1GetValue(const QString &VarName, QVariant &Value);
    QString GetZListeValue(const QString &Name, const QString &OldValue) const;
    // Loads the report card of the current row into the field cache (grade lists).
    void LoadZeugnisRow();

    TFormularArt FormularArt = faFormular;
    QString FFormular;
    report::DataSource *FTable = nullptr;
    QStringList FKlassen;
    // The group ("" or "<Alle>": none) and sex ("W", "M", "") a class list
    // printed for every class keeps.
    QString AlleKlassenGruppe;
    QString AlleKlassenGeschlecht;

    report::Report &Report() const { return *FReport; }
    report::PreviewWidget *Preview() const { return frxPreview1; }
    const TFormularDaten &FormularDaten() const;
    // The classes whose rows could not be read in the last executeListeAlleKlassen.
    QStringList FehlerKlassen() const { return FFehlerKlassen; }

    // The recommendation statistics answer the group "SLE" (name, current value).
    static std::function<QString(const QString &name, const QString &oldValue)> SLEStatistikValue;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rowLoaded(report::DataSource &source, int row);
    void loadPupilFromRow(report::DataSource &source);
    bool showModal();
    bool groupValue(const QString &group, const QString &name, QVariant &value);
    QVariant zeugnisValue(const QString &name) const;
    QVariant column(const QString &name) const;
    QString columnText(const QString &name) const;
    QString columnDateText(const QString &name) const;

    std::unique_ptr<report::Report> FReport;
    std::unique_ptr<report::SqlDataSource> FKlassenTable;
    std::unique_ptr<report::MemoryDataSource> FRows; // the rows being printed, read in full
    std::unique_ptr<db::Rows> AQY;
    std::unique_ptr<wp::Document> wptData;
    QStringList FFehlerKlassen;
    QString FMasterBand;
    // The last row loaded by the row hook, so that stepping back to it (group
    // footers) does not load the same report card again.
    const report::DataSource *FLoadedSource = nullptr;
    int FLoadedRow = -1;
    // The field cache of the current row's report card (grade lists only).
    std::unique_ptr<TFormularDaten> FListFormularDaten;
    // The pupil whose name a grade list printed last; forgotten at every preparation.
    int FNameVornameID = -1;
    int FNameVornameRow = -1; // the row that printed it

    report::PreviewWidget *frxPreview1;
    QLabel *lbSeiten;
    QLabel *lbFormular;
    QAction *pmnuDeletePage;
    QPushButton *btClose;
    QPushButton *btPrint;
    QPushButton *btPDF;
    QPushButton *btExport;
    QToolButton *btTextEdit;
    QPushButton *btZoom100;
    QPushButton *btZoomWidth;
    QPushButton *btZoomPage;
    QPushButton *btZeugnisdaten;
};

// The built-in list template of that name (found without regard to case, with
// or without ".fr3"); empty when the program has none of that name.
QByteArray ListTemplateResource(const QString &name);
