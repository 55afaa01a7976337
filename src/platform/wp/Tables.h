#pragma once
// Named tables: the name is a property of the table format.

#include "platform/wp/Document.h"

#include <QColor>
#include <QList>
#include <QString>

#include "platform/ui/WidgetsFwd.h"

namespace wp {

// Tables of one part or of the whole document (body, then headers and footers),
// nested tables included, in document order.
QList<QTextTable *> tables(QTextDocument *text);
QList<QTextTable *> tables(const Document &doc);
QList<QTextTable *> tablesNamed(const Document &doc, const QString &name);

QString tableName(const QTextTable *table);
void setTableName(QTextTable *table, const QString &name);

// Row height in twips (0: automatic); exact, or a minimum.
int rowHeight(QTextTable *table, int row, bool *exact = nullptr);
void setRowHeight(QTextTable *table, int row, int twips, bool exact);

// Inserts a copy of the row (contents, formats, fields, objects) directly below it.
void copyTableRow(QTextTable *table, int row);
// Splits the table before the row: that row and the ones after it become a new
// table of the same format after an empty paragraph. False for row 0 or out of range.
bool splitTable(QTextTable *table, int row);

// Left and right edges of each column's content in the layout's units (from the
// first cell of a column that spans no other); empty when a column has none.
struct ColumnEdges {
    QList<qreal> left, right;
};
ColumnEdges columnEdges(QTextTable *table);
// Gives the columns fixed widths in format units.
void setColumnWidths(QTextTable *table, const QList<qreal> &widths);
// The columns' widths in format units as laid out now (content and padding).
QList<qreal> columnWidths(QTextTable *table);
// The widths after the border right of `column` moved by `delta` (format units):
// between the two columns, or with `single` only the column left of it changes.
// No column gets narrower than `minimum`.
QList<qreal> movedBorder(const QList<qreal> &widths, int column, qreal delta, bool single, qreal minimum);

// The opaque colour a (translucent) colour shows on white paper. Archival PDF has
// no transparency: a translucent shade would print as solid black.
QColor opaqueOnWhite(const QColor &color);
// The grey of a shading of `percent` (0-100) black on white paper.
QColor shadingGrey(int percent);

} // namespace wp
