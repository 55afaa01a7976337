#include "platform/wp/Output.h"

#include "platform/ui/Presenter.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Units.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace wp {

namespace {

QPageLayout pageLayoutOf(const PageRenderer &pages)
{
    const QSize twips = pages.paperTwips();
    const QSizeF points(units::twipsToPoints(twips.width()), units::twipsToPoints(twips.height()));
    // The size is given as the page is seen, so the orientation stays portrait.
    return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

}  // namespace

struct PdfWriter::Private {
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
    d->writer = std::make_unique<QPdfWriter>(fileName);
    d->writer->setResolution(options.resolution);
    d->writer->setTitle(options.title);
    d->writer->setCreator(options.creator);
    if (options.pdfA)
        d->writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    d->pages = 0;
    return true;
    Q_UNUSED(error);
}

void PdfWriter::addDocument(PageRenderer &pages)
{
    if (!d->writer)
        return;
    if (!pages.isValid()) {
        if (d->error.isEmpty())
            d->error = pages.errorString();
        return;
    }
    const QPageLayout layout = pageLayoutOf(pages);
    const int count = pages.pageCount();
    for (int i = 0; i < count; ++i) {
        if (!d->painter) {
            d->writer->setPageLayout(layout);
            d->painter = std::make_unique<QPainter>();
            if (!d->painter->begin(d->writer.get())) {
                d->painter.reset();
                d->writer.reset();
                return;
            }
        } else {
            d->writer->setPageLayout(layout);
            d->writer->newPage();
        }
        const int dpi = d->writer->resolution();
        const QRect rect = d->writer->pageLayout().paintRectPixels(dpi);
        pages.paintPage(*d->painter, i, QRect(QPoint(0, 0), rect.size()), dpi, dpi, PaintTarget::Pdf);
        ++d->pages;
    }
}

bool PdfWriter::finish(QString *error)
{
    bool ok = d->writer != nullptr;
    if (d->painter) {
        ok = d->painter->end();
        d->painter.reset();
    } else if (d->writer) {
        // A file without pages: one blank page keeps it a valid PDF.
        QPainter blank;
        ok = blank.begin(d->writer.get()) && blank.end();
    }
    d->writer.reset();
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
        *error = QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden.").arg(d->fileName);
    return ok;
}

int PdfWriter::pagesWritten() const
{
    return d->pages;
}

bool writePdf(PageRenderer &pages, const QString &fileName, const PdfOptions &options, QString *error)
{
    PdfWriter writer;
    if (!writer.begin(fileName, options, error))
        return false;
    writer.addDocument(pages);
    return writer.finish(error);
}

bool print(PageRenderer &pages, QPrinter &printer, const PrintOptions &options, QString *error)
{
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
    if (!options.jobTitle.isEmpty())
        printer.setDocName(options.jobTitle);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(pages));
    // Copies are painted here, so every printer (and PDF) gives the same result.
    printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Der Drucker konnte nicht angesprochen werden.");
        return false;
    }
    const int xRes = printer.logicalDpiX();
    const int yRes = printer.logicalDpiY();
    const QSize twips = pages.paperTwips();
    const QRect rect(0, 0, units::twipsToPixels(twips.width(), xRes), units::twipsToPixels(twips.height(), yRes));
    bool first = true;
    for (int copy = 0; copy < qMax(1, options.copies); ++copy) {
        for (int page : order) {
            if (!first && !printer.newPage()) {
                painter.end();
                if (error)
                    *error = QStringLiteral("Der Drucker hat den Druck abgebrochen.");
                return false;
            }
            first = false;
            pages.paintPage(painter, page, rect, xRes, yRes, PaintTarget::Printer);
        }
    }
    return painter.end();
}

namespace {

void tell(QWidget *owner, const QString &instruction, const QString &content, ui::Icon icon)
{
    ui::MessageRequest request;
    request.title = QStringLiteral("Drucken");
    request.instruction = instruction;
    request.content = content;
    request.icon = icon;
    ui::Presenter::instance().showMessage(owner, request);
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
