/*
 * Finds, names and edits the tables of a document and measures their columns. Names and row
 * heights are kept as extra properties in Qt's table and cell formats, so they travel wherever
 * those formats are copied. Row edits address cells by grid position, where a position covered by
 * a span yields the spanning cell, and so compare the cell's own row and column first.
 * columnWidths, movedBorder and setColumnWidths share format units, which lets the result of one
 * go into the next, while columnEdges stays in layout units.
 */
#include "platform/wp/Tables.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

// Used to convert layout units into format units; it must stand outside wp to name Qt's own
// function.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

namespace {

void collectTables(QTextFrame *frame, QList<QTextTable *> &out)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child))
            out.append(t);
        // Goes into table and plain frames alike, so a table inside another table's cell is found
        // too.
        collectTables(child, out);
    }
}

QTextDocumentFragment cellContent(const QTextTableCell &cell)
{
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // The fragment is a copy of the content with its formats, so it outlasts later changes to the
    // table it came from.
    return c.selection();
}

void setCellContent(const QTextTableCell &cell, const QTextDocumentFragment &content)
{
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    if (!content.isEmpty())
        c.insertFragment(content);
}

} // namespace

QList<QTextTable *> tables(QTextDocument *text)
{
    QList<QTextTable *> out;
    collectTables(text->rootFrame(), out);
    // Puts the tables in document order whatever order the frames were visited in. An outer table
    // starts before the tables in its cells and so precedes them.
    std::sort(out.begin(), out.end(), [](const QTextTable *a, const QTextTable *b) {
        return a->firstPosition() < b->firstPosition();
    });
    return out;
}

QList<QTextTable *> tables(const Document &doc)
{
    QList<QTextTable *> out;
    // Sorted part by part, because positions in different text documents cannot be compared.
    for (QTextDocument *text : doc.parts())
        out += tables(text);
    return out;
}

QList<QTextTable *> tablesNamed(const Document &doc, const QString &name)
{
    QList<QTextTable *> out;
    for (QTextTable *t : tables(doc)) {
        if (tableName(t) == name)
            out.append(t);
    }
    return out;
}

QString tableName(const QTextTable *table)
{
    return table->format().stringProperty(TableNameProperty);
}

void setTableName(QTextTable *table, const QString &name)
{
    // format() returns a copy, so the name takes effect only through setFormat; the other table
    // properties are carried along.
    QTextTableFormat f = table->format();
    f.setProperty(TableNameProperty, name);
    table->setFormat(f);
}

int rowHeight(QTextTable *table, int row, bool *exact)
{
    // The first cell is enough, since setRowHeight writes the same values across the row. A
    // missing property reads as 0, which means automatic.
    const QTextCharFormat f = table->cellAt(row, 0).format();
    if (exact)
        *exact = f.boolProperty(RowHeightExactProperty);
    return f.intProperty(RowHeightProperty);
}

void setRowHeight(QTextTable *table, int row, int twips, bool exact)
{
    QTextCursor edit(table->document());
    // Groups the changes to the single cells into one undo step.
    edit.beginEditBlock();
    for (int col = 0; col < table->columns(); ++col) {
        QTextTableCell cell = table->cellAt(row, col);
        QTextCharFormat f = cell.format();
        if (twips > 0) {
            f.setProperty(RowHeightProperty, twips);
            if (exact)
                f.setProperty(RowHeightExactProperty, true);
            else
                f.clearProperty(RowHeightExactProperty);
        } else {
            f.clearProperty(RowHeightProperty);
            f.clearProperty(RowHeightExactProperty);
        }
        cell.setFormat(f);
    }
    edit.endEditBlock();
}

void copyTableRow(QTextTable *table, int row)
{
    if (row < 0 || row >= table->rows())
        return;
    QTextCursor edit(table->document());
    edit.beginEditBlock();
    table->insertRows(row + 1, 1);
    for (int col = 0; col < table->columns(); ++col) {
        const QTextTableCell source = table->cellAt(row, col);
        // For a cell spanning columns 1 and 2, asking for column 2 returns the cell of column 1.
        // Skipping it keeps the content from being copied twice.
        if (source.column() != col || source.row() != row)
            continue; // covered by a span
        QTextTableCell target = table->cellAt(row + 1, col);
        target.setFormat(source.format());
        setCellContent(target, cellContent(source));
        // Repeats the span in the copy: a source at column 1 with a span of 2 merges columns 1 and
        // 2 of the new row.
        if (source.columnSpan() > 1)
            table->mergeCells(row + 1, col, 1, source.columnSpan());
    }
    edit.endEditBlock();
}

bool splitTable(QTextTable *table, int row)
{
    if (row <= 0 || row >= table->rows())
        return false;
    QTextDocument *doc = table->document();
    QTextCursor c(doc);
    c.beginEditBlock();
    const int rows = table->rows() - row, cols = table->columns();
    // Both lists run row by row and take an entry for covered positions too, so that r * cols +
    // col finds the right one: with 4 columns, row 1 and column 2 are entry 6.
    QList<QTextDocumentFragment> contents;
    QList<QTextCharFormat> formats;
    for (int r = row; r < table->rows(); ++r) {
        for (int col = 0; col < cols; ++col) {
            const QTextTableCell cell = table->cellAt(r, col);
            const bool own = cell.row() == r && cell.column() == col;
            contents.append(own ? cellContent(cell) : QTextDocumentFragment());
            formats.append(cell.format());
        }
    }
    // The format includes the table's name, so tablesNamed finds both halves afterwards.
    const QTextTableFormat format = table->format();
    // One past the table's last position lies outside it; inserting earlier would nest the new
    // table in the last cell.
    c.setPosition(table->lastPosition() + 1);
    QTextTable *second = c.insertTable(rows, cols, format);
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < cols; ++col) {
            QTextTableCell cell = second->cellAt(r, col);
            cell.setFormat(formats.at(r * cols + col));
            setCellContent(cell, contents.at(r * cols + col));
        }
    }
    // Comes last, when the contents and formats of these rows are already in the new table.
    table->removeRows(row, rows);
    c.endEditBlock();
    return true;
}

ColumnEdges columnEdges(QTextTable *table)
{
    ColumnEdges edges;
    QAbstractTextDocumentLayout *layout = table->document()->documentLayout();
    for (int c = 0; c < table->columns(); ++c) {
        bool found = false;
        for (int r = 0; r < table->rows() && !found; ++r) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A wider cell's box would say nothing about where this single column ends, so the
            // search goes on in the next row.
            if (cell.column() != c || cell.columnSpan() != 1)
                continue;
            const QRectF box = layout->blockBoundingRect(cell.firstCursorPosition().block());
            edges.left.append(box.left());
            edges.right.append(box.right());
            found = true;
        }
        // A partial result would shift the later columns to wrong indexes, so the lists are
        // complete or empty.
        if (!found)
            return {};
    }
    return edges;
}

QList<qreal> columnWidths(QTextTable *table)
{
    const ColumnEdges edges = columnEdges(table);
    if (edges.left.isEmpty())
        return {};
    QAbstractTextDocumentLayout *layout = table->document()->documentLayout();
    // Layout units per format unit: the layout's device against the default resolution.
    const qreal scale = layout->paintDevice() ? layout->paintDevice()->logicalDpiY() / qreal(qt_defaultDpiY()) : 1.0;
    const qreal padding = 2 * table->format().cellPadding();
    QList<qreal> widths;
    // The padding is already in format units and is added after scaling: a content 150 wide at
    // scale 1.5 with a cell padding of 4 gives 100 + 8 = 108.
    for (int c = 0; c < edges.left.size(); ++c)
        widths.append((edges.right[c] - edges.left[c]) / scale + padding);
    return widths;
}

void setColumnWidths(QTextTable *table, const QList<qreal> &widths)
{
    QList<QTextLength> constraints;
    for (qreal w : widths)
        constraints.append(QTextLength(QTextLength::FixedLength, w));
    QTextTableFormat f = table->format();
    f.setColumnWidthConstraints(constraints);
    f.clearProperty(QTextFormat::FrameWidth); // the columns now make the width
    table->setFormat(f);
}

QList<qreal> movedBorder(const QList<qreal> &widths, int column, qreal delta, bool single, qreal minimum)
{
    QList<qreal> out = widths;
    if (column < 0 || column >= widths.size())
        return out;
    // The last column has no right neighbour to take the difference from, so it is handled as with
    // single and the table's width changes.
    if (single || column + 1 >= widths.size()) {
        out[column] = qMax(minimum, widths[column] + delta);
        return out;
    }
    // The pair keeps its width: the border stays between the two columns' minimums.
    delta = qBound(minimum - widths[column], delta, widths[column + 1] - minimum);
    // Widths of 100 and 60 with a delta of 50 and a minimum of 20 limit the delta to 40, giving
    // 140 and 20 with the sum still 160. The pair must be at least twice the minimum wide, or the
    // limits of qBound would cross.
    out[column] = widths[column] + delta;
    out[column + 1] = widths[column + 1] - delta;
    return out;
}

QColor opaqueOnWhite(const QColor &color)
{
    if (!color.isValid() || color.alpha() == 255)
        return color;
    const int a = color.alpha();
    // Weighs the channel against white (255) in whole numbers; the 127 rounds to the nearest value
    // instead of down. Black at alpha 51 gives 52147 / 255 = 204.
    const auto mix = [a](int channel) { return (channel * a + 255 * (255 - a) + 127) / 255; };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

QColor shadingGrey(int percent)
{
    // The percentage becomes the alpha of black: 20 turns into 51 and then into grey 204, while 0
    // gives white and 100 plain black.
    return opaqueOnWhite(QColor(0, 0, 0, qBound(0, percent, 100) * 255 / 100));
}

} // namespace wp
