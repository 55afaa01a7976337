#pragma once
// Output of prepared pages: printer, PDF, .xlsx, CSV and page pictures.

#include <QImage>
#include <QString>

#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

namespace report {

struct PdfOptions {
    QString title;
    QString creator; // the program's name: written as creator and producer
    QString author;
};

// Writes a PDF (fonts embedded). False with `error` set when the file cannot be written.
bool exportPdf(const PreparedReport &report, const QString &fileName, const PdfOptions &options,
               QString *error = nullptr);

// Prints on a printer that is already set up (tests pass a PDF printer). A
// printer that prints into a file writes it privately and whole. False with
// `error` set when the printer fails or the file cannot be written.
bool printTo(const PreparedReport &report, QPrinter *printer, QString *error = nullptr);
// Sets one copy without collation, asks for the printer through the presenter
// and prints. False when cancelled, when there is nothing to print or when
// the printer fails; a failure is said.
bool print(const PreparedReport &report, QWidget *owner, QPrinter *printer);

// Spreadsheet of the prepared pages: one cell per text, rows in page order,
// empty rows and page breaks kept, fonts and backgrounds carried over.
bool exportXlsx(const PreparedReport &report, const QString &fileName, QString *error = nullptr);
// The same cells as text separated by ";" in the Windows-1252 code page.
bool exportCsv(const PreparedReport &report, const QString &fileName, QString *error = nullptr);
QByteArray toCsv(const PreparedReport &report);

// A page as a picture, e.g. for a look at a template.
QImage renderPage(const PreparedReport &report, int page, double dpi = 96);

} // namespace report
