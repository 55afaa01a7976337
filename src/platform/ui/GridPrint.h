#pragma once
// Prints a string grid: its visible columns, shrunk to the page width when wider,
// the fixed rows repeated on every page, an optional title, "Seite n von m",
// and the grid's print colours. paintPage works on any painter (PDF, printer,
// image); print runs all pages on a printer or PDF writer.

#include <QList>
#include <QRectF>
#include <QString>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

namespace ui {

class GridPrint {
public:
    explicit GridPrint(const StringGrid *grid);

    void setTitle(const QString &title) { m_title = title; }
    void setRepeatFixedRows(bool repeat) { m_repeatFixed = repeat; }
    void setPageNumbers(bool on) { m_pageNumbers = on; }

    // Pages needed for a paintable area of that size in device pixels at that resolution.
    int pageCount(const QRectF &page, int dpi) const;
    // Paints one page (0-based) into the area; the painter's device gives the resolution.
    void paintPage(QPainter *painter, const QRectF &page, int pageIndex) const;
    // All pages on a printer or PDF writer; a printer that prints into a file
    // writes it privately and whole. False (error says why, for the caller to
    // say) when the device cannot be painted on or the file not written.
    bool print(QPagedPaintDevice *device, QString *error) const;

private:
    struct Layout {
        qreal scale = 1;  // device pixels per grid pixel
        QList<int> columns;  // grid columns in print order
        QList<QPair<int, int>> pages;  // first data row, number of rows
    };
    Layout layout(const QRectF &page, int dpi) const;
    qreal fixedHeight() const;
    qreal rowHeight(int gridRow) const;
    qreal titleHeight() const;
    qreal footerHeight() const;

    const StringGrid *m_grid;
    QString m_title;
    bool m_repeatFixed = true;
    bool m_pageNumbers = true;
};

}  // namespace ui
