#pragma once
// PDF files and printing, both through the one page painter.

#include <QList>
#include <QString>
#include <memory>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

namespace formats {
class PdfSource;
}

namespace wp {

struct PdfOptions {
    QString title;
    QString creator;
    bool pdfA = false;       // PDF/A-1b
    int resolution = 1200;   // of the drawing coordinates; text and vectors stay exact
};

// Writes one or several documents into one PDF file, page by page; every page
// keeps its document's paper size.
class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();
    bool begin(const QString &fileName, const PdfOptions &options, QString *error = nullptr);
    void addDocument(PageRenderer &pages);
    // The pages with these indexes (from 0) in this order; repeats are written
    // again, indexes outside the document are skipped. Returns the pages written.
    int addPages(PageRenderer &pages, const QList<int> &order);
    // Finishes the file; false when it could not be written.
    bool finish(QString *error = nullptr);
    int pagesWritten() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Pages painted into a PDF in memory, to be copied into files afterwards
// (PdfPageFile, writePdfPages). It uses no object of the GUI thread, so a run may
// paint on several threads at once, each into a painting of its own.
class PdfPainting {
public:
    explicit PdfPainting(const PdfOptions &options);
    ~PdfPainting();
    PdfPainting(const PdfPainting &) = delete;
    PdfPainting &operator=(const PdfPainting &) = delete;
    // Paints the pages with these indexes (from 0) in this order; a page asked for
    // again (copies) is painted once. Their places in the painting, in the order
    // asked, go to placed; indexes outside the document are skipped. False (reason
    // in error) when the document cannot be laid out, no page is left or the
    // painting fails.
    bool add(PageRenderer &pages, const QList<int> &order, QList<int> *placed, QString *error = nullptr);
    int pageCount() const;
    // Ends the painting and reads it for copying; the painting starts again empty.
    // False (reason in error) when nothing was painted or the painting failed.
    bool finish(formats::PdfSource &source, QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// One PDF file made of pages of finished paintings, in the order added, also of
// several paintings. Each page is written into the file as it is added, so a
// painting may go once its pages are in and a file of a whole school holds
// little in memory. The file appears only when finish() has written it whole; a
// file of that name stays as it was until then, and after cancel().
class PdfPageFile {
public:
    PdfPageFile();
    ~PdfPageFile();
    PdfPageFile(const PdfPageFile &) = delete;
    PdfPageFile &operator=(const PdfPageFile &) = delete;
    // False (reason in error) when the file cannot be written there.
    bool begin(const QString &fileName, QString *error = nullptr);
    // False (reason in error) when the page cannot be written; the file then fails
    // as a whole.
    bool addPage(const formats::PdfSource &source, int page, QString *error = nullptr);
    // Drops what was written: no file is made.
    void cancel();
    // False (reason in error) when no page was added or the file could not be written.
    bool finish(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// These pages of one painting as a file of their own: an empty text when it was
// written, else why not.
QString writePdfPages(const QString &fileName, const formats::PdfSource &source, const QList<int> &pages);

// Many PDF files in one run, such as a class's report cards one file each. The
// pages of the run are painted into one PDF in memory, so the fonts are embedded
// once for many files instead of once per file, and each file is then copied out
// of it with its own pages.
class PdfFileBatch {
public:
    explicit PdfFileBatch(const PdfOptions &options);
    ~PdfFileBatch();
    PdfFileBatch(const PdfFileBatch &) = delete;
    PdfFileBatch &operator=(const PdfFileBatch &) = delete;
    // Paints the pages with these indexes (from 0) in this order for a file of
    // their own; repeats are allowed, indexes outside the document are skipped.
    // False (reason in error) when the document cannot be laid out or no page is
    // left. Files are written in groups as the run goes on and by finish().
    bool add(const QString &fileName, PageRenderer &pages, const QList<int> &order, QString *error = nullptr);
    // Writes what is still open. For every file added, in the order added: an
    // empty text when it was written, else why not.
    QStringList finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A single document as a PDF file.
bool writePdf(PageRenderer &pages, const QString &fileName, const PdfOptions &options, QString *error = nullptr);

struct PrintOptions {
    QString jobTitle;
    int copies = 1;
    QList<int> pages;  // page indexes (from 0) in print order; empty: all in order
};

// Prints on a set-up printer (or a PDF printer). False when the printer fails.
bool print(PageRenderer &pages, QPrinter &printer, const PrintOptions &options, QString *error = nullptr);

// One printer job that takes several documents, each with its own copies and
// page order (a class's report cards sent as one job). The job starts with the
// first page and ends with finish() or the destructor.
class PrintJob {
public:
    PrintJob(QPrinter &printer, const QString &jobTitle);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;
    // False (reason in error) when the document cannot be laid out or the printer fails.
    bool addDocument(PageRenderer &pages, const PrintOptions &options, QString *error = nullptr);
    bool finish(QString *error = nullptr);
    int pagesPrinted() const;

private:
    bool fail(const QString &why, QString *error);
    struct Private;
    std::unique_ptr<Private> d;
};

// Lets the user choose the printer through the presenter and prints. Without any
// installed printer the user is told so. False when cancelled or failed.
bool printWithDialog(QWidget *owner, PageRenderer &pages, const PrintOptions &options);

}  // namespace wp
