#pragma once
// Printing, PDF files and e-mails of word-processor texts: the current text,
// the text for every pupil of the list (serial letters), and all stored texts of
// a pupil behind the personal sheet.

#include "platform/wp/Objects.h"

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TfrmWPDBText;

// The automatic texts of word-processor texts (page numbers, dates, file name ...).
wp::ObjectTextFunction WPObjectText();
// The pages of a document as the word processor paints them (background, frames, automatic texts).
std::unique_ptr<wp::PageRenderer> WPRenderer(const wp::Document &doc);
// A copy of a document (in our native format) for printing or merging apart from the editor.
std::unique_ptr<wp::Document> WPCopy(const wp::Document &doc);

// Serial letters: the source merged anew for each pupil (merge answers false to
// leave a pupil out), rendered by `render`.
using WPPupilMerge = std::function<bool(wp::Document &doc, int pupilId)>;
using WPRenderFunction = std::function<std::unique_ptr<wp::PageRenderer>(const wp::Document &doc)>;
// All letters into one PDF file; `step` after each pupil answers false to cancel,
// which writes no file. False when no file was written.
bool WPSerialPdf(QWidget *owner, const wp::Document &source, const QList<int> &ids, const WPPupilMerge &merge,
                 const WPRenderFunction &render, const QString &file, const std::function<bool()> &step = {});
// All letters on the default printer, as one job or one job per pupil.
bool WPSerialPrint(QWidget *owner, const wp::Document &source, const QList<int> &ids, const WPPupilMerge &merge,
                   const WPRenderFunction &render, bool oneJob, const QString &title);

// The save dialog of a PDF under the proposed name in the documents folder; "" when
// cancelled, ".pdf" added to a name without extension.
QString WPAskPdfFile(QWidget *owner, const QString &proposedName);
// Writes the document as a PDF file (PDF/A-1b); says why when it fails.
bool WPWritePdf(QWidget *owner, const wp::Document &doc, const QString &file);
// Opens a written file in the program the desktop associates with it.
void WPOpenFile(const QString &file);

// The personal sheet that heads all documents of a pupil: the pupil's record
// as merge fields of the pupil and the school.
void BuildPersonalbogen(wp::Document &doc);

// "&Drucken...": the current text, the serial letter or all documents of the pupil.
void WPPrint(TfrmWPDBText &window);
// All stored texts of the pupil behind the personal sheet on the default
// printer; the window's own text stays as it is. False when nothing was printed.
bool PrintAllDocuments(TfrmWPDBText &window, int aPID, bool aOnePrintJob);

// The three e-mail commands.
void WPMailText(TfrmWPDBText &window);
void WPMailAttachment(TfrmWPDBText &window);
void WPMailPDF(TfrmWPDBText &window);

// The shared part of the print choices: the rows given, a hidden progress bar
// and the buttons "PDF", " Drucken" (confirms) and " Abbrechen" (names given).
struct WPPrintChoiceParts {
    QProgressBar *progress;
    QPushButton *print, *cancel, *pdf;
};
WPPrintChoiceParts WPBuildPrintChoice(QDialog *dialog, const QList<QWidget *> &rows, const char *printName,
                                      const char *cancelName);

class TfrmWPDBTextPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWPDBTextPrint(TfrmWPDBText &window);
    ~TfrmWPDBTextPrint() override;

    // Shows the choice; true when closed with " Drucken".
    bool execute();

    // The PDF exports of the three choices; false when no file was written.
    bool ExportPDFCurrent(const QString &aFileName);
    bool ExportPDFSerial(const QString &aFileName);
    bool ExportPDFAllDocuments(const QString &aFileName);
    // The serial letter on the default printer: one job or one job per pupil.
    bool PrintSerial(bool aOnePrintJob);
    // "PDF": asks for the file and writes it by the chosen radio button.
    void btPDFClick();
    // The file name proposed for the PDF of the chosen radio button.
    QString proposedPdfName() const;

    QLabel *lbTitel;
    QRadioButton *rbAktuell, *rbSeriendruck, *rbAkteKomplett;
    QCheckBox *cbPrintjob;
    QProgressBar *pgBar;
    QPushButton *btDrucken, *btAbbrechen, *btPDF;

protected:
    void reject() override;

private:
    bool step();  // progress; false when cancelled
    void busy(bool on);
    TfrmWPDBText &FWindow;
    bool FBusy = false;
    bool FCancel = false;
};
