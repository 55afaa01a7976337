/*
 * Turns a string grid into printed pages, computing in grid pixels and leaving the step to device
 * pixels to the painter's scale. layout() picks the columns, the scale and the rows of each page;
 * pageCount() and paintPage() both work from it, so they agree as long as the grid, the title and
 * the switches stay unchanged between the calls. print() runs the pages on a device, with
 * PrinterFile set up before the painter begins and finished after it ends. Nothing is cached:
 * paintPage() computes the whole layout anew.
 */
#include "platform/ui/GridPrint.h"
#include "platform/ui/PrinterFile.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/GridPaint_p.h"
#include "platform/ui/StringGrid.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace ui {

namespace {

// Grid pixels are screen pixels at 96 dpi; fonts get pixel sizes in those units
// so that the painter's scaling alone decides the printed size.
QFont printFont(const QFont &screen)
{
    QFont f = screen;
    // A font sized in pixels reports -1 here and keeps its size; 9 pt becomes 9 * 96 / 72 = 12 px.
    if (screen.pointSizeF() > 0)
        f.setPixelSize(qRound(screen.pointSizeF() * 96.0 / 72.0));
    return f;
}

constexpr QColor kPrintLine(0x9a, 0xa5, 0xb1);

}  // namespace

GridPrint::GridPrint(const StringGrid *grid) : m_grid(grid) {}

qreal GridPrint::fixedHeight() const
{
    qreal h = 0;
    for (int r = 0; r < m_grid->grid()->fixedRows(); ++r)
        h += m_grid->fixedRowHeight(r);
    return h;
}

qreal GridPrint::rowHeight(int gridRow) const
{
    // gridRow counts the fixed rows, the grid's rowHeight() does not: with 2 fixed rows, grid row
    // 5 asks for row 3.
    return m_grid->rowHeight(gridRow - m_grid->grid()->fixedRows());
}

qreal GridPrint::titleHeight() const
{
    if (m_title.isEmpty())
        return 0;
    QFont f = printFont(m_grid->font());
    // A 12 px font gives a title of qRound(16.8) = 17 px. paintPage() sets the same size, so the
    // factor 1.4 has to change in both places; the 1.8 below leaves a gap under the title.
    f.setPixelSize(qRound(f.pixelSize() * 1.4));
    return QFontMetricsF(f).height() * 1.8;
}

qreal GridPrint::footerHeight() const
{
    return m_pageNumbers ? QFontMetricsF(printFont(m_grid->font())).height() + 8 : 0;
}

GridPrint::Layout GridPrint::layout(const QRectF &page, int dpi) const
{
    const StringGridModel *m = m_grid->grid();
    Layout l;
    qreal width = 0;
    for (int c = 0; c < m->gridCols(); ++c)
        if (!m_grid->isGridColumnHidden(c) && m_grid->gridColumnWidth(c) > 0) {
            l.columns << c;
            width += m_grid->gridColumnWidth(c);
        }
    // At 600 dpi the scale is 6.25, so a grid 1000 px wide needs 6250 device pixels; on a page
    // 4700 wide the scale drops to 4.7. A narrow grid is not enlarged.
    l.scale = dpi / 96.0;
    if (width * l.scale > page.width() && width > 0)
        l.scale = page.width() / width;

    // The page height in grid pixels: a grid shrunk to fit the width also gets more rows on a
    // page.
    const qreal height = page.height() / l.scale;
    int row = m->fixedRows();
    // The body runs at least once, so a grid without data rows still gives one page with its title
    // and fixed rows.
    do {
        qreal room = height - titleHeight() - footerHeight();
        if (l.pages.isEmpty() || m_repeatFixed)
            room -= fixedHeight();
        const int first = row;
        // The first row of a page is taken even when it is higher than the room; otherwise row
        // would stand still and pages would be added without end. With room 100 and rows of 30,
        // three rows fit, 10 stays free and the fourth row opens the next page.
        while (row < m->gridRows() && (row == first || room >= rowHeight(row))) {
            room -= rowHeight(row);
            ++row;
        }
        l.pages.append({first, row - first});
    } while (row < m->gridRows());
    return l;
}

int GridPrint::pageCount(const QRectF &page, int dpi) const
{
    return int(layout(page, dpi).pages.size());
}

void GridPrint::paintPage(QPainter *painter, const QRectF &page, int pageIndex) const
{
    const StringGridModel *m = m_grid->grid();
    const Layout l = layout(page, painter->device()->logicalDpiX());
    if (pageIndex < 0 || pageIndex >= l.pages.size())
        return;
    painter->save();
    // Moved before scaling, because page.topLeft() is in device pixels.
    painter->translate(page.topLeft());
    painter->scale(l.scale, l.scale);
    const qreal pageWidth = page.width() / l.scale;
    const qreal pageHeight = page.height() / l.scale;
    const QFont font = printFont(m_grid->font());

    qreal y = 0;
    if (!m_title.isEmpty()) {
        QFont titleFont = font;
        titleFont.setPixelSize(qRound(font.pixelSize() * 1.4));
        titleFont.setBold(true);
        painter->setFont(titleFont);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(0, 0, pageWidth, titleHeight()), int(Qt::AlignLeft | Qt::AlignTop), m_title);
        y = titleHeight();
    }
    painter->setFont(font);

    auto paintRow = [&](int row, qreal top, qreal height) {
        qreal x = 0;
        if (height <= 0)
            return;
        for (int col : l.columns) {
            const qreal w = m_grid->gridColumnWidth(col);
            if (w <= 0)
                continue;
            const QRectF cell(x, top, w, height);
            const StringGridModel::Colors colors = m->cellColors(row, col, true);
            QFont cellFont = font;
            cellFont.setBold(colors.bold);
            if (colors.pointSize > 0)
                cellFont.setPixelSize(qRound(colors.pointSize * 96.0 / 72.0));
            painter->setFont(cellFont);
            painter->fillRect(cell, colors.background.isValid() ? colors.background : QColor(Qt::white));
            painter->setPen(QPen(kPrintLine, 0.6));
            painter->drawRect(cell);
            painter->setPen(colors.text.isValid() ? colors.text : QColor(Qt::black));
            // Only data cells of a check column get a box, at most 11 px and 4 px less than the
            // row: 11 in a 30 px row, 8 in a 12 px row. In other cells drawSymbols() runs first,
            // as the text gets the part of the cell it leaves.
            if (!m->isFixedCell(row, col) && m->columnEditor(col) == StringGridModel::Editor::Check)
                gridpaint::drawCheck(painter, cell, isTicked(m->cell(row, col)), std::min<qreal>(11, height - 4));
            else
                gridpaint::drawText(painter, gridpaint::drawSymbols(painter, cell, colors.symbols),
                                    m->displayText(row, col, true), m->isFixedRowRotated(row),
                                    colors.alignment ? colors.alignment : Qt::AlignLeft | Qt::AlignVCenter, true);
            x += w;
        }
    };

    // Has to stay the same condition as in layout(), which keeps the room for these rows free.
    if (pageIndex == 0 || m_repeatFixed) {
        for (int r = 0; r < m->fixedRows(); ++r) {
            const qreal h = m_grid->fixedRowHeight(r);
            paintRow(r, y, h);
            y += h;
        }
    }
    const auto [first, count] = l.pages.at(pageIndex);
    for (int row = first; row < first + count; ++row) {
        const qreal h = rowHeight(row);
        paintRow(row, y, h);
        y += h;
    }

    if (m_pageNumbers) {
        painter->setPen(QColor(0x40, 0x40, 0x40));
        // Fills the strip at the bottom that layout() left out of the room for rows.
        painter->drawText(QRectF(0, pageHeight - footerHeight(), pageWidth, footerHeight()),
                          int(Qt::AlignRight | Qt::AlignBottom),
                          QStringLiteral("Seite %1 von %2").arg(pageIndex + 1).arg(l.pages.size()));
    }
    painter->restore();
}

// error must point to a string, as fail() writes to it unchecked; it is left alone on success.
bool GridPrint::print(QPagedPaintDevice *device, QString *error) const
{
    const auto fail = [error](const QString &why) {
        *error = why;
        return false;
    };
    // Comes before the page is measured, since the device's width and height depend on the
    // margins.
    if (device->pageLayout().margins().isNull())
        device->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // May turn the printer to another output file, which has to happen before the painter makes
    // the device active.
    PrinterFile file(device);
    if (!file.ok())
        return fail(file.errorString());
    QPainter painter;
    if (!painter.begin(device))
        return fail(file.failure(QStringLiteral("Der Drucker konnte nicht angesprochen werden.")));
    const QRectF page(0, 0, device->width(), device->height());
    const int pages = pageCount(page, device->logicalDpiX());
    bool ok = true;
    for (int i = 0; i < pages && ok; ++i) {
        // Beginning the painter already opens the first page, so newPage() is called only between
        // pages.
        if (i > 0 && !device->newPage())
            ok = false;
        else
            paintPage(&painter, page, i);
    }
    // end() stands on the left so that it also runs after a failed page; the output has to be
    // closed before finish() reads it back.
    ok = painter.end() && ok;
    return file.finish(ok, pages) || fail(file.errorString());
}

}  // namespace ui
