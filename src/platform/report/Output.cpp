/*
 * Turns prepared pages into print jobs, PDF files, spreadsheets, CSV and pictures. PDF and printer
 * output share paintAll, which sets a layout for each page, paints in device pixels and reports
 * the outcome to the printer file. Spreadsheet and CSV output share buildGrid, which sorts the
 * texts by position into rows and columns; lines, pictures and check boxes have no place there.
 * Grid cells and object styles are plain pointers, so the report must stay alive and unchanged
 * while an export runs.
 */
#include "platform/report/Output.h"

#include "platform/report/Prepared.h"
#include "platform/report/Render.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/PdfInfo.h"
#include "platform/formats/SheetWriter.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/PrinterFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringConverter>
#include <algorithm>
#include <map>

#include <xlsxwriter.h>

namespace report {

namespace {

// Qt describes a page size in portrait and turns it by the orientation, so a wide page is
// transposed first: 297 x 210 mm becomes a size of 210 x 297 mm with Landscape. A square page
// counts as portrait.
QPageLayout layoutFor(const PreparedPage &page)
{
    const QSizeF s = page.size;
    const bool landscape = s.width() > s.height();
    const QPageSize size(landscape ? s.transposed() : s, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Returns false in every case, so a caller can store the message and leave in one statement, or
// end an || chain with it as paintAll does. A null error is allowed and drops the message.
bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Paints all pages on a paged device whose layout has no margins. A printer that
// prints into a file writes it privately and whole (error says why not).
bool paintAll(const PreparedReport &report, QPagedPaintDevice *device, int resolution, QString *error = nullptr)
{
    // An empty report fails without a message here; exportPdf and print have their own texts for
    // it.
    if (report.pages.isEmpty())
        return false;
    // The first layout must be set before the painter begins, because begin already opens the
    // first page.
    device->setPageLayout(layoutFor(report.pages.first()));
    ui::PrinterFile file(device);
    if (!file.ok())
        return failWith(error, file.errorString());
    QPainter painter;
    if (!painter.begin(device))
        return failWith(error, file.failure(QStringLiteral("Der Drucker konnte nicht angesprochen werden.")));
    // At 1200 dpi a millimetre is about 47.24 pixels, so a page 210 mm wide spans about 9921.
    const double pxPerMm = resolution / 25.4;
    bool ok = true;
    for (int i = 0; i < report.pageCount(); ++i) {
        // The first page is already open, so newPage is for later ones. The layout goes first
        // because it applies to the page opened next. newPage stands left of && so that it is
        // called even after an earlier failure.
        if (i > 0) {
            device->setPageLayout(layoutFor(report.pages.at(i)));
            ok = device->newPage() && ok;
        }
        paintPage(painter, report.pages.at(i), pxPerMm, false);
    }
    // The painter has to end before finish, as ending completes the output on the device. It also
    // runs after a failed page, and finish receives the combined result.
    ok = painter.end() && ok;
    return file.finish(ok, report.pageCount()) || failWith(error, file.errorString());
}

// --- grid of cells for spreadsheet output -----------------------------------

struct Cell {
    int row = 0;
    int column = 0;
    // Points into the report the grid was built from; not owned.
    const PreparedObject *object = nullptr;
};

struct Grid {
    // Ascending, more than 1 mm apart; the index is the column number.
    QList<double> columnLefts; // mm
    QList<double> rowHeights;  // mm
    // A page without texts has the same value as the page after it, as it adds no rows.
    QList<int> pageStarts;     // first row of each page
    QList<Cell> cells;
    // Equals rowHeights.size(), so a row number is valid for both.
    int rows = 0;
};

// Works in two passes. The left edges of the texts on all pages first give one common set of
// columns; then the texts of each page are sorted by top edge and grouped into rows, numbered on
// from page to page. Both passes leave out blank texts by the same test, so a text placed in the
// second pass had its left edge counted in the first.
Grid buildGrid(const PreparedReport &report)
{
    Grid g;
    constexpr double snap = 1.0; // mm: texts this close share a row or column
    QList<double> lefts;
    for (const PreparedPage &p : report.pages)
        for (const PreparedObject &o : p.objects)
            if (o.kind == ObjectKind::Text && !o.text.trimmed().isEmpty())
                lefts << o.rect.left();
    // Sorting lets each edge be compared with just the last column: edges at 10, 10.4 and 30 mm
    // give columns at 10 and 30.
    std::sort(lefts.begin(), lefts.end());
    for (double x : lefts)
        if (g.columnLefts.isEmpty() || x - g.columnLefts.last() > snap)
            g.columnLefts << x;
    // Picks the last column that starts at most 1 mm to the right of x. With columns at 10 and 30,
    // an x of 10.4 gives column 0, because 30 lies beyond 11.4.
    auto columnOf = [&](double x) {
        int best = 0;
        for (int i = 0; i < g.columnLefts.size(); ++i)
            if (g.columnLefts.at(i) <= x + snap)
                best = i;
        return best;
    };
    for (const PreparedPage &p : report.pages) {
        g.pageStarts << g.rows;
        QList<const PreparedObject *> texts;
        for (const PreparedObject &o : p.objects)
            if (o.kind == ObjectKind::Text && !o.text.trimmed().isEmpty())
                texts << &o;
        // The stable sort keeps texts with the same top edge in page order, which is also the
        // order in which toCsv joins texts that share a cell.
        std::stable_sort(texts.begin(), texts.end(), [](const PreparedObject *a, const PreparedObject *b) {
            return a->rect.top() < b->rect.top();
        });
        // Far above any page, so the first text opens a row and skips the gap check: space above
        // it leaves no empty rows.
        double rowTop = -1e9;
        double rowBottom = 0;
        double lastBottom = -1;
        for (const PreparedObject *o : texts) {
            // The distance is measured from the text that opened the row, not from the previous
            // one. With tops at 20, 20.6 and 21.2 mm the first two share a row and the third opens
            // a new one.
            if (o->rect.top() - rowTop > snap) {
                // A gap of a line or more between two rows stays as empty rows.
                if (lastBottom >= 0 || rowTop > -1e9) {
                    // A gap of 12 mm gives int(2.4) = 2 empty rows of 5 mm each. At most 20 are
                    // added, and overlapping rows have a negative gap and add none.
                    const double gap = o->rect.top() - rowBottom;
                    for (int k = 0; k < int(gap / 5.0) && k < 20; ++k) {
                        g.rowHeights << 5.0;
                        ++g.rows;
                    }
                }
                rowTop = o->rect.top();
                rowBottom = o->rect.bottom();
                g.rowHeights << o->rect.height();
                ++g.rows;
                lastBottom = rowBottom;
            } else {
                // The tallest text sets the row's height, and the lowest bottom edge is where the
                // next gap starts.
                rowBottom = qMax(rowBottom, o->rect.bottom());
                g.rowHeights.last() = qMax(g.rowHeights.last(), o->rect.height());
            }
            g.cells << Cell{g.rows - 1, columnOf(o->rect.left()), o};
        }
    }
    return g;
}

// The mask removes the alpha byte that QColor::rgb() puts above the colour.
lxw_color_t xlsxColor(const QColor &c)
{
    // Zero means "no colour" to the library; black has a value of its own.
    const lxw_color_t rgb = lxw_color_t(c.rgb() & 0xFFFFFF);
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

// Texts that look alike share one format instead of adding one to the workbook per cell. The
// workbook owns the formats, so the pointers in the cache are valid only until it is closed.
lxw_format *formatFor(lxw_workbook *book, std::map<QString, lxw_format *> &cache, const PreparedObject &o)
{
    const Object &s = *o.style;
    // The three font flags are packed into one number: bold and underlined gives 1 | 4 = 5.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(s.fontFamily)
                            .arg(s.fontSize)
                            .arg(int(s.bold) | int(s.italic) << 1 | int(s.underline) << 2)
                            .arg(o.color.name(), o.background.isValid() ? o.background.name() : QString())
                            .arg(int(s.alignment))
                            .arg(s.rotation)
                            .arg(s.wordWrap);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, s.fontFamily.toUtf8().constData());
    format_set_font_size(f, s.fontSize);
    if (s.bold)
        format_set_bold(f);
    if (s.italic)
        format_set_italic(f);
    if (s.underline)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    format_set_font_color(f, xlsxColor(o.color));
    // A cell shows its background colour only with a fill pattern; an invalid colour leaves the
    // cell unfilled.
    if (o.background.isValid()) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, xlsxColor(o.background));
    }
    if (s.alignment & Qt::AlignHCenter)
        format_set_align(f, LXW_ALIGN_CENTER);
    else if (s.alignment & Qt::AlignRight)
        format_set_align(f, LXW_ALIGN_RIGHT);
    // Top has to be set explicitly, because spreadsheet cells align to the bottom by default.
    format_set_align(f, (s.alignment & Qt::AlignVCenter)  ? LXW_ALIGN_VERTICAL_CENTER
                        : (s.alignment & Qt::AlignBottom) ? LXW_ALIGN_VERTICAL_BOTTOM
                                                          : LXW_ALIGN_VERTICAL_TOP);
    if (s.rotation == 90)
        format_set_rotation(f, 90);
    if (s.wordWrap && o.text.contains(QLatin1Char('\n')))
        format_set_text_wrap(f);
    cache.emplace(key, f);
    return f;
}

} // namespace

bool exportPdf(const PreparedReport &report, const QString &fileName, const PdfOptions &options,
               QString *error)
{
    if (report.pages.isEmpty())
        return failWith(error, QStringLiteral("Es gibt keine Seite zum Speichern."));
    // The PDF is built in memory because its bytes are still changed, by pdfWithInfo and in the
    // version number, before they are written to the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    constexpr int resolution = 1200;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        if (!paintAll(report, &writer, resolution))
            return failWith(error, QStringLiteral("Die PDF-Datei kann nicht erzeugt werden."));
    }
    QByteArray pdf = buffer.data();
    pdf = formats::pdfWithInfo(pdf, options.creator, options.author);
    // Lists are PDF 1.7 files; what the writer puts in is all valid there, and the
    // header has the same length, so no offset moves.
    if (pdf.startsWith("%PDF-1.6"))
        pdf[7] = '7';
    os::PrivateFile file(fileName);
    // The chain stops at the first step that fails. A short write counts as a failure, so commit
    // is reached only when all bytes were accepted.
    if (!file.open(QIODevice::WriteOnly) || !os::makePrivateFile(file) || file.write(pdf) != pdf.size()
        || !file.commit())
        return failWith(error, QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                                   .arg(QFileInfo(fileName).fileName(), file.errorString()));
    return true;
}

bool printTo(const PreparedReport &report, QPrinter *printer, QString *error)
{
    // Puts the origin at the corner of the paper instead of the printable area, so positions in
    // millimetres mean the same as in the PDF.
    printer->setFullPage(true);
    return paintAll(report, printer, printer->resolution(), error);
}

bool print(const PreparedReport &report, QWidget *owner, QPrinter *printer)
{
    if (report.pages.isEmpty()) {
        // Nothing to print is said, never sent to the printer as an empty job.
        ui::showNotice(owner, QStringLiteral("Drucken"), QStringLiteral("Nichts zu drucken"),
                       QStringLiteral("Die Liste hat keine Seite. Es wurde nichts gedruckt."), ui::Icon::Warning);
        return false;
    }
    printer->setCopyCount(1);
    printer->setCollateCopies(false);
    printer->setPageLayout(layoutFor(report.pages.first()));
    // Clears a page range still set on the printer object before the dialog opens.
    printer->setFromTo(0, 0);
    if (!ui::Presenter::instance().choosePrinter(owner, printer))
        return false;
    // The dialog counts pages from 1: pages 2 to 4 become indexes 1 to 3, and an end beyond the
    // last page is cut off. The copied pages still point to styles kept alive by report, so part
    // must not outlive it.
    PreparedReport part;
    const bool range = printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0;
    if (range) {
        // A page range chosen in the dialog: print just those pages.
        for (int i = printer->fromPage() - 1; i < qMin(printer->toPage(), report.pageCount()); ++i)
            part.pages << report.pages.at(i);
    }
    QString error;
    if (printTo(range ? part : report, printer, &error))
        return true;
    // A range that starts after the last page leaves part empty; paintAll then fails without a
    // message and the general text is shown.
    ui::showNotice(owner, QStringLiteral("Drucken"), QStringLiteral("Fehler beim Drucken"),
                   error.isEmpty() ? QStringLiteral("Die Liste konnte nicht gedruckt werden.") : error,
                   ui::Icon::Error);
    return false;
}

bool exportXlsx(const PreparedReport &report, const QString &fileName, QString *error)
{
    const Grid grid = buildGrid(report);
    formats::ScratchWorkbook workbook(fileName);
    lxw_workbook *book = workbook.book();
    if (!book)
        return failWith(error, workbook.error().isEmpty()
                                   ? QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.")
                                         .arg(QFileInfo(fileName).fileName())
                                   : QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                                         .arg(QFileInfo(fileName).fileName(), workbook.error()));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Liste");
    std::map<QString, lxw_format *> formats;
    // A column reaches to the start of the next one, and the last is taken as 30 mm wide. Columns
    // at 10 and 50 mm get widths of 20 and 15 characters.
    for (int c = 0; c < grid.columnLefts.size(); ++c) {
        const double next =
            c + 1 < grid.columnLefts.size() ? grid.columnLefts.at(c + 1) : grid.columnLefts.at(c) + 30;
        // Column width is counted in characters of the default font, about 2 mm each.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             qMax(2.0, (next - grid.columnLefts.at(c)) / 2.0), nullptr);
    }
    // Row heights are given in points: 5 mm becomes 5 * 72 / 25.4, about 14.2. The minimum of 8
    // keeps very flat texts readable.
    for (int r = 0; r < grid.rowHeights.size(); ++r)
        worksheet_set_row(sheet, lxw_row_t(r), qMax(8.0, grid.rowHeights.at(r) * 72.0 / 25.4), nullptr);
    for (const Cell &cell : grid.cells) {
        const PreparedObject &o = *cell.object;
        lxw_format *f = formatFor(book, formats, o);
        worksheet_write_string(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column),
                               o.text.toUtf8().constData(), f);
    }
    // The zero-based first row of a page equals the number of rows above it, which is how the
    // library counts a break. Row 0 is skipped, as when the first page has no texts, because a 0
    // would end the list early.
    QList<lxw_row_t> breaks;
    for (int i = 1; i < grid.pageStarts.size(); ++i)
        if (grid.pageStarts.at(i) > 0)
            breaks << lxw_row_t(grid.pageStarts.at(i));
    // The library reads the array up to this 0, so a size above 1 means there is at least one real
    // break.
    breaks << 0;
    if (breaks.size() > 1)
        worksheet_set_h_pagebreaks(sheet, breaks.data());
    if (!workbook.finish())
        return failWith(error, QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                                   .arg(QFileInfo(fileName).fileName(), workbook.error()));
    return true;
}

QByteArray toCsv(const PreparedReport &report)
{
    const Grid grid = buildGrid(report);
    // Starts with an empty field for each cell, so empty rows keep their separators: three columns
    // give ";;".
    QList<QStringList> rows(grid.rows, QStringList(grid.columnLefts.size()));
    for (const Cell &cell : grid.cells) {
        QString &target = rows[cell.row][cell.column];
        if (!target.isEmpty())
            target += QLatin1Char(' ');
        target += cell.object->text;
    }
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (QString f : row) {
            // Inner quotes are doubled before the outer ones are added, otherwise those would be
            // doubled too: a"b;c becomes "a""b;c".
            if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) ||
                f.contains(QLatin1Char('\n'))) {
                f.replace(QLatin1String("\""), QLatin1String("\"\""));
                f = QLatin1Char('"') + f + QLatin1Char('"');
            }
            fields << f;
        }
        text += fields.join(QLatin1Char(';')) + QLatin1String("\r\n");
    }
    return formats::toWindows1252(text);
}

bool exportCsv(const PreparedReport &report, const QString &fileName, QString *error)
{
    os::PrivateFile file(fileName);
    const QByteArray data = toCsv(report);
    if (!file.open(QIODevice::WriteOnly) || !os::makePrivateFile(file) || file.write(data) != data.size()
        || !file.commit())
        return failWith(error, QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                                   .arg(QFileInfo(fileName).fileName(), file.errorString()));
    return true;
}

// Gives a null image for a page index out of range. Sizes are rounded up so that no edge is cut:
// 210 x 297 mm at 96 dpi becomes 794 x 1123 pixels.
QImage renderPage(const PreparedReport &report, int page, double dpi)
{
    if (page < 0 || page >= report.pageCount())
        return QImage();
    const PreparedPage &p = report.pages.at(page);
    const double pxPerMm = dpi / 25.4;
    QImage image(qCeil(p.size.width() * pxPerMm), qCeil(p.size.height() * pxPerMm), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it needs a fill before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, p, pxPerMm);
    return image;
}

} // namespace report
