#include "platform/wp/Output.h"

#include "platform/formats/PdfInfo.h"
#include "platform/formats/PdfPages.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/PrinterFile.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Units.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <mutex>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace wp {

namespace {

// Qt's PDF engine takes two buffers of 10 MB for every page it compresses and
// frees them when the page is written. With the allocator's limits as a process
// starts, they are mapped fresh from the system and given back page by page, so
// each page's bytes fault in anew, which costs much where page tables are
// virtualised. From the first painting on, blocks of that size come from the
// process's own memory and freed memory stays for the next page: the limits the
// allocator moves to by itself at most as large blocks come and go.
void keepEngineMemory()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

QPageLayout pageLayoutOf(PageRenderer &pages, int page)
{
    const QSize twips = pages.paperTwips(page);
    const QSizeF points(units::twipsToPoints(twips.width()), units::twipsToPoints(twips.height()));
    // The size is given as the page is seen, so the orientation stays portrait.
    return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

// A PDF writer that paints into memory; the finished bytes get the program's
// name as producer.
std::unique_ptr<QPdfWriter> memoryPdf(QBuffer &buffer, const PdfOptions &options)
{
    buffer.close();
    buffer.setData(QByteArray());
    buffer.open(QIODevice::WriteOnly);
    keepEngineMemory();
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setResolution(options.resolution);
    writer->setTitle(options.title);
    writer->setCreator(options.creator);
    if (options.pdfA)
        writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    return writer;
}

// Paints one page as the next page of the PDF; the painter starts with the first.
bool paintPdfPage(QPdfWriter &writer, std::unique_ptr<QPainter> &painter, PageRenderer &pages, int page)
{
    writer.setPageLayout(pageLayoutOf(pages, page));
    if (!painter) {
        painter = std::make_unique<QPainter>();
        if (!painter->begin(&writer)) {
            painter.reset();
            return false;
        }
    } else {
        writer.newPage();
    }
    const int dpi = writer.resolution();
    const QRect rect = writer.pageLayout().paintRectPixels(dpi);
    pages.paintPage(*painter, page, QRect(QPoint(0, 0), rect.size()), dpi, dpi, PaintTarget::Pdf);
    return true;
}

QString notWritten(const QString &fileName, const QString &reason = QString())
{
    return ui::pdfNotWritten(fileName, reason);
}

// A file that appears only when it is complete: a crash leaves no truncated PDF,
// and a failure leaves an earlier file as it was. Null (reason in error) when it
// cannot be written there.
std::unique_ptr<os::PrivateFile> openWhole(const QString &fileName, QString *error)
{
    auto file = std::make_unique<os::PrivateFile>(fileName);
    if (!file->open(QIODevice::WriteOnly) || !os::makePrivateFile(*file)) {
        if (error)
            *error = notWritten(fileName, file->errorString());
        return nullptr;
    }
    return file;
}

QString noPage()
{
    return QStringLiteral("Es gibt keine Seite zum Speichern. Es wurde keine PDF-Datei geschrieben.");
}

}  // namespace

struct PdfWriter::Private {
    // The file appears only when it is complete: a crash leaves no truncated PDF.
    std::unique_ptr<os::PrivateFile> file;
    // The writer paints into memory; the finished bytes get the program's name as producer.
    QBuffer buffer;
    QString producer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    QString fileName;
    QString error; // a document that could not be laid out
    int pages = 0;
};

PdfWriter::PdfWriter() : d(std::make_unique<Private>()) {}

PdfWriter::~PdfWriter()
{
    if (d->painter)
        finish();
}

bool PdfWriter::begin(const QString &fileName, const PdfOptions &options, QString *error)
{
    d->fileName = fileName;
    d->writer.reset();
    d->file = openWhole(fileName, error);
    if (!d->file)
        return false;
    d->producer = options.creator;
    d->writer = memoryPdf(d->buffer, options);
    d->pages = 0;
    return true;
}

void PdfWriter::addDocument(PageRenderer &pages)
{
    QList<int> all;
    if (pages.isValid()) {
        for (int i = 0; i < pages.pageCount(); ++i)
            all.append(i);
    }
    addPages(pages, all);
}

int PdfWriter::addPages(PageRenderer &pages, const QList<int> &order)
{
    if (!d->writer)
        return 0;
    if (!pages.isValid()) {
        if (d->error.isEmpty())
            d->error = pages.errorString();
        return 0;
    }
    const int count = pages.pageCount();
    int written = 0;
    for (int i : order) {
        if (i < 0 || i >= count)
            continue;
        if (!paintPdfPage(*d->writer, d->painter, pages, i)) {
            d->writer.reset();
            return written;
        }
        ++d->pages;
        ++written;
    }
    return written;
}

bool PdfWriter::finish(QString *error)
{
    bool ok = d->writer != nullptr;
    if (d->painter) {
        ok = d->painter->end();
        d->painter.reset();
    } else if (d->writer && d->error.isEmpty()) {
        // Nothing to write: no file with an empty page (a file of that name stays
        // as it was), and the caller says so.
        d->writer.reset();
        if (d->file)
            d->file->cancelWriting();
        d->file.reset();
        if (error)
            *error = noPage();
        return false;
    }
    d->writer.reset();
    // Why the file is not there (a full disk, a folder without rights): the file says it.
    QString why;
    if (d->file) {
        if (ok) {
            const QByteArray pdf = formats::pdfWithInfo(d->buffer.data(), d->producer);
            ok = d->file->write(pdf) == pdf.size() && d->file->commit();
            if (!ok) {
                why = d->file->errorString();
                d->file->cancelWriting();
            }
        } else {
            d->file->cancelWriting();
        }
        d->file.reset();
    }
    d->buffer.close();
    d->buffer.setData(QByteArray());
    if (ok && !QFileInfo(d->fileName).isFile())
        ok = false;
    if (!d->error.isEmpty()) {
        // Not a PDF without the document that could not be laid out.
        QFile::remove(d->fileName);
        if (error)
            *error = d->error;
        return false;
    }
    if (!ok && error)
        *error = notWritten(d->fileName, why);
    return ok;
}

int PdfWriter::pagesWritten() const
{
    return d->pages;
}

struct PdfPainting::Private {
    PdfOptions options;
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    int painted = 0;
};

PdfPainting::PdfPainting(const PdfOptions &options) : d(std::make_unique<Private>())
{
    d->options = options;
}

PdfPainting::~PdfPainting() = default;

bool PdfPainting::add(PageRenderer &pages, const QList<int> &order, QList<int> *placed, QString *error)
{
    if (!pages.isValid()) {
        if (error)
            *error = pages.errorString();
        return false;
    }
    const int count = pages.pageCount();
    QList<int> wanted = order;
    wanted.removeIf([count](int page) { return page < 0 || page >= count; });
    if (wanted.isEmpty()) {
        if (error)
            *error = noPage();
        return false;
    }
    if (!d->writer)
        d->writer = memoryPdf(d->buffer, d->options);
    // A page asked for again (copies) is painted once and its copies share it.
    QHash<int, int> painted;
    QList<int> places;
    for (int page : std::as_const(wanted)) {
        auto it = painted.constFind(page);
        if (it == painted.constEnd()) {
            if (!paintPdfPage(*d->writer, d->painter, pages, page)) {
                if (error)
                    *error = QStringLiteral("Die Seiten konnten nicht gezeichnet werden.");
                return false;
            }
            it = painted.insert(page, d->painted++);
        }
        places << it.value();
    }
    if (placed)
        *placed = places;
    return true;
}

int PdfPainting::pageCount() const
{
    return d->painted;
}

bool PdfPainting::finish(formats::PdfSource &source, QString *error)
{
    const bool painted = d->painter != nullptr;
    bool ok = painted && d->painter->end();
    d->painter.reset();
    d->writer.reset();
    d->painted = 0;
    QString why;
    if (ok)
        ok = source.read(formats::pdfWithInfo(d->buffer.data(), d->options.creator), &why);
    else
        why = painted ? QStringLiteral("Die Seiten konnten nicht gezeichnet werden.") : noPage();
    d->buffer.close();
    d->buffer.setData(QByteArray());
    if (!ok && error)
        *error = why;
    return ok;
}

struct PdfPageFile::Private {
    QString fileName;
    // The file appears only when it is complete: a crash leaves no truncated PDF.
    std::unique_ptr<os::PrivateFile> file;
    // Writes each page into the file as it is added.
    std::unique_ptr<formats::PdfComposer> composer;
    QString error; // the first page that could not be written
};

PdfPageFile::PdfPageFile() : d(std::make_unique<Private>()) {}

PdfPageFile::~PdfPageFile()
{
    cancel();
}

bool PdfPageFile::begin(const QString &fileName, QString *error)
{
    cancel();
    d->fileName = fileName;
    d->error.clear();
    d->file = openWhole(fileName, error);
    if (d->file)
        d->composer = std::make_unique<formats::PdfComposer>(*d->file);
    return d->file != nullptr;
}

bool PdfPageFile::addPage(const formats::PdfSource &source, int page, QString *error)
{
    QString why;
    if (d->composer && d->error.isEmpty() && d->composer->addPage(source, page, &why))
        return true;
    if (d->error.isEmpty())
        d->error = notWritten(d->fileName, why);
    if (error)
        *error = d->error;
    return false;
}

void PdfPageFile::cancel()
{
    d->composer.reset();
    if (d->file)
        d->file->cancelWriting();
    d->file.reset();
}

bool PdfPageFile::finish(QString *error)
{
    const std::unique_ptr<formats::PdfComposer> composer = std::move(d->composer);
    const std::unique_ptr<os::PrivateFile> file = std::move(d->file);
    if (!file || !d->error.isEmpty()) {
        if (file)
            file->cancelWriting();
        if (error)
            *error = d->error.isEmpty() ? notWritten(d->fileName) : d->error;
        return false;
    }
    if (composer->pageCount() == 0) {
        // No file with an empty page: a file of that name stays as it was.
        file->cancelWriting();
        if (error)
            *error = noPage();
        return false;
    }
    QString why;
    if (!composer->finish(&why) || !file->commit()) {
        if (why.isEmpty())
            why = file->errorString();
        file->cancelWriting();
        if (error)
            *error = notWritten(d->fileName, why);
        return false;
    }
    return true;
}

QString writePdfPages(const QString &fileName, const formats::PdfSource &source, const QList<int> &pages)
{
    PdfPageFile file;
    QString error;
    if (!file.begin(fileName, &error))
        return error;
    for (int page : pages)
        file.addPage(source, page);
    return file.finish(&error) ? QString() : error;
}

struct PdfFileBatch::Private {
    // A group's painting is written out when it reaches this many pages, so a run
    // over a whole school holds little in memory and files appear as it goes on.
    static constexpr int kGroupPages = 120;

    struct File {
        QString name;
        QList<int> pages; // in the group's painting
    };
    PdfPainting painting;
    QList<File> group;
    QStringList results;

    explicit Private(const PdfOptions &options) : painting(options) {}

    void flush()
    {
        if (group.isEmpty())
            return;
        QString error;
        formats::PdfSource source;
        const bool ok = painting.finish(source, &error);
        for (const File &file : std::as_const(group))
            results << (ok ? writePdfPages(file.name, source, file.pages) : error);
        group.clear();
    }
};

PdfFileBatch::PdfFileBatch(const PdfOptions &options) : d(std::make_unique<Private>(options)) {}

PdfFileBatch::~PdfFileBatch()
{
    d->flush();
}

bool PdfFileBatch::add(const QString &fileName, PageRenderer &pages, const QList<int> &order, QString *error)
{
    if (d->painting.pageCount() >= Private::kGroupPages)
        d->flush();
    Private::File file{fileName, {}};
    if (!d->painting.add(pages, order, &file.pages, error))
        return false;
    d->group << file;
    return true;
}

QStringList PdfFileBatch::finish()
{
    d->flush();
    return std::exchange(d->results, QStringList());
}

bool writePdf(PageRenderer &pages, const QString &fileName, const PdfOptions &options, QString *error)
{
    PdfWriter writer;
    if (!writer.begin(fileName, options, error))
        return false;
    writer.addDocument(pages);
    return writer.finish(error);
}

struct PrintJob::Private {
    QPrinter &printer;
    QString title;
    QPainter painter;
    bool started = false;
    bool failed = false;
    QString reason; // why the job failed, said for every document after it
    int pages = 0;
    // Printing into a file: the printer writes a private copy that takes the
    // file's place when the job ends whole.
    std::unique_ptr<ui::PrinterFile> datei;
    explicit Private(QPrinter &p) : printer(p) {}
};

PrintJob::PrintJob(QPrinter &printer, const QString &jobTitle) : d(std::make_unique<Private>(printer))
{
    d->title = jobTitle;
}

PrintJob::~PrintJob()
{
    if (d->started)
        finish();
}

bool PrintJob::addDocument(PageRenderer &pages, const PrintOptions &options, QString *error)
{
    if (d->failed) {
        if (error)
            *error = d->reason;
        return false;
    }
    if (!pages.isValid()) {
        if (error)
            *error = pages.errorString();
        return false;
    }
    QList<int> order = options.pages;
    const int count = pages.pageCount();
    if (order.isEmpty()) {
        for (int i = 0; i < count; ++i)
            order.append(i);
    }
    order.removeIf([count](int page) { return page < 0 || page >= count; });
    QPrinter &printer = d->printer;
    if (!d->started) {
        if (!d->title.isEmpty())
            printer.setDocName(d->title);
        printer.setFullPage(true);
        printer.setPageLayout(pageLayoutOf(pages, order.value(0)));
        // Copies are painted here, so every printer (and PDF) gives the same result.
        printer.setCopyCount(1);
        d->datei = std::make_unique<ui::PrinterFile>(&printer);
        if (!d->datei->ok()) {
            const QString why = d->datei->errorString();
            d->datei.reset();
            return fail(why, error);
        }
        keepEngineMemory();
        if (!d->painter.begin(&printer))
            return fail(QStringLiteral("Der Drucker konnte nicht angesprochen werden."), error);
        d->started = true;
    }
    const int xRes = printer.logicalDpiX();
    const int yRes = printer.logicalDpiY();
    for (int copy = 0; copy < qMax(1, options.copies); ++copy) {
        for (int page : order) {
            if (d->pages > 0) {
                printer.setPageLayout(pageLayoutOf(pages, page));
                if (!printer.newPage())
                    return fail(ui::printerBrokeOff(), error);
            }
            const QSize twips = pages.paperTwips(page);
            const QRect rect(0, 0, units::twipsToPixels(twips.width(), xRes),
                             units::twipsToPixels(twips.height(), yRes));
            pages.paintPage(d->painter, page, rect, xRes, yRes, PaintTarget::Printer);
            ++d->pages;
        }
    }
    return true;
}

bool PrintJob::fail(const QString &why, QString *error)
{
    d->failed = true;
    // Into a file, a printer that broke off on a full disk says so.
    d->reason = d->datei ? d->datei->failure(why) : why;
    if (error)
        *error = d->reason;
    return false;
}

bool PrintJob::finish(QString *error)
{
    if (!d->started) {
        // Nothing was printed: the caller says so instead of ending in silence.
        if (error)
            *error = d->failed ? d->reason : QStringLiteral("Es gibt keine Seite zum Drucken.");
        return false;
    }
    d->started = false;
    const bool painted = d->painter.end() && !d->failed;
    const bool ok = d->datei->finish(painted, d->pages);
    // The first failure is the reason: the job's own, else the printer's or the file's.
    if (!ok && error)
        *error = d->failed ? d->reason : d->datei->errorString();
    d->datei.reset();
    return ok;
}

int PrintJob::pagesPrinted() const
{
    return d->pages;
}

bool print(PageRenderer &pages, QPrinter &printer, const PrintOptions &options, QString *error)
{
    PrintJob job(printer, options.jobTitle);
    if (!job.addDocument(pages, options, error))
        return false;
    return job.finish(error);
}

namespace {

void tell(QWidget *owner, const QString &instruction, const QString &content, ui::Icon icon)
{
    ui::showNotice(owner, QStringLiteral("Drucken"), instruction, content, icon);
}

}  // namespace

bool printWithDialog(QWidget *owner, PageRenderer &pages, const PrintOptions &options)
{
    ui::Presenter &presenter = ui::Presenter::instance();
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        tell(owner, QStringLiteral("Kein Drucker installiert"),
             QStringLiteral("Auf diesem Computer ist kein Drucker eingerichtet. Sie können das Dokument als PDF-Datei speichern."),
             ui::Icon::Warning);
        return false;
    }
    printer.setCopyCount(qMax(1, options.copies));
    if (!presenter.choosePrinter(owner, &printer))
        return false;
    PrintOptions chosen = options;
    chosen.copies = printer.copyCount();
    QString error;
    if (!print(pages, printer, chosen, &error)) {
        tell(owner, QStringLiteral("Fehler beim Drucken"), error, ui::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace wp
