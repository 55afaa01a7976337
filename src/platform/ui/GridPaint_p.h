#pragma once
// Drawing shared by the string grid on screen and its printing.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QRectF>
#include <QString>

#include "platform/ui/WidgetsFwd.h"

namespace ui::gridpaint {

inline constexpr QColor kFixedBack(0xee, 0xf1, 0xf5);
inline constexpr QColor kFixedText(0x1f, 0x29, 0x33);
inline constexpr QColor kLine(0xc9, 0xd1, 0xda);
inline constexpr QColor kMarkBack(0xff, 0xf0, 0xb3);

// A cell text with a small inner margin; rotated texts read upwards from the bottom.
// A text wider than its cell is cut with an ellipsis; with fit (paper, where nothing
// can be widened) it is first set smaller, down to half its size, so that a short
// value with its mark ("13 (?)") arrives whole. Gives the text as drawn.
QString drawText(QPainter *painter, const QRectF &rect, const QString &text, bool rotated, Qt::Alignment align,
                 bool fit = false);
// Symbols side by side at the right edge of a cell, the first one rightmost; gives the
// part of the cell left for the text.
QRectF drawSymbols(QPainter *painter, const QRectF &rect, const QList<QIcon> &symbols);
// A plain vector check box, centred (paper output, where style pixmaps would blur).
void drawCheck(QPainter *painter, const QRectF &rect, bool ticked, qreal size);

}  // namespace ui::gridpaint
