#pragma once
// The serial-document window: one form of the folder "Schullaufbahnempfehlung"
// filled for the pupil of the main window's list, stepped through the list,
// printed or written as PDF for the current pupil or for every pupil.

#include "lists/wordprocessor/WPMerge.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "platform/wp/Objects.h"

#include <QDialog>
#include <memory>
#include <QSqlRecord>
#include <optional>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// The pupil's texts of the forms, from a row of the pupil table.
QString STextPostanschrift(const QSqlRecord &row);
QString STextNameEB(const QSqlRecord &row);
QString STextAnredeEB(const QSqlRecord &row, const QString &separator);
QString STextPostanschriftEB(const QSqlRecord &row);
// "HS" -> "Hauptschule"; empty for codes without a name.
QString STextSchulformName(const QString &code);
// The new text of one merge field of a form for the pupil of that row; nullopt keeps it.
std::optional<QString> STextMergeFieldText(const QString &fieldName, const QString &currentText, const QSqlRecord &row);
int STextMergeFields(wp::Document &doc, const QSqlRecord &row);
// Automatic texts of the forms (file name, word count, school year, long date ...).
wp::ObjectTextFunction STextObjectText();

class TfrmSTextReport : public QDialog {
    Q_OBJECT
public:
    struct Services {
        // The main window's pupil list; unset: none.
        std::function<WPPupilTable()> PupilTable;
        // The settings at their page "SLE"; unset: the button is disabled.
        std::function<void(QWidget *owner)> Einstellungen;
    };
    static Services &services();

    TfrmSTextReport(db::Connection &connection, QWidget *owner = nullptr);
    ~TfrmSTextReport() override;

    // Shows the form aFormular (full path; may be empty) modally; Modus above 0
    // hides the pupil navigation. Always false.
    bool execute(const QString &aFormular, int Modus);
    void prepare(const QString &aFormular, int Modus);
    // The folder of the forms, with a trailing delimiter.
    static QString FormFolder();

    void LoadTemplate(const QString &aFileName);
    void UpdateDataFields();
    void MovePupil(bool forward);
    void Print();
    // The row of the current pupil.
    QSqlRecord currentRow() const;
    // The pupil table's row of that pupil; empty when there is none.
    QSqlRecord pupilRow(int id) const;
    WPPupilTable &pupilTable() { return FTable; }
    // The form with its fields as written, for merging every pupil from it.
    std::unique_ptr<wp::Document> writtenLetter() const;
    void FillFormList(const QString &select);
    // " Formulare bearbeiten": behind the administrator password, a form of the folder
    // chosen and edited in the template editor; the list and the form are read anew.
    void EditForms();

    wp::Editor *wpt1;
    QStatusBar *wpStatus;
    QLabel *wpPanels[4];
    QLabel *lbName;
    QToolButton *btPrior, *btNext, *btShowFelder, *btZoom100, *btZoomWidth, *btZoomPage;
    QPushButton *btClose, *btPrint2, *SpeedButton1, *btFormularEdit, *btSelectVersetzungsbemerkung;
    QComboBox *cbFormularauswahl;
    QProgressBar *pgBar;
    QString FFormularkopf;

protected:
    void done(int r) override;

private:
    void pupilChanged();
    void updateStatus();
    void readFormularkopf();
    // The pupils the loaded form is for: of a letter on a recommendation, those of
    // the list who have that recommendation; of any other form, the whole list.
    void offerPupils();
    db::Connection &FConnection;
    WPPupilTable FAlle;  // the main window's list
    WPPupilTable FTable; // the pupils offered
    QString FHinweis;    // why pupils are left out, in the status bar
    bool FFilling = false;
    WPWrittenFields FWritten;
};

class TfrmSTextReportPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSTextReportPrint(TfrmSTextReport &window);
    bool execute();

    bool ExportPDFCurrent(const QString &aFileName);
    bool ExportPDFAll(const QString &aFileName);
    bool PrintAll(bool aOnePrintJob);
    void btPDFClick();
    QString proposedPdfName() const;

    QRadioButton *rbAktuell, *rbAll;
    QCheckBox *cbPrintjob;
    QProgressBar *pgBar;
    QPushButton *btPrint, *btCancel, *btPDF;

private:
    // Fills a copy of the form for one pupil of the list.
    std::function<bool(wp::Document &doc, int pupilId)> mergeForPupil() const;
    TfrmSTextReport &FWindow;
};
