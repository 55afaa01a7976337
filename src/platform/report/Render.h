#pragma once
// Text measuring and page painting, shared by preparation, preview, print,
// PDF and PNG output so that every device shows the same layout.

#include <QFont>
#include <QString>

#include <utility>

#include "platform/ui/WidgetsFwd.h"

namespace report {

struct Object;
struct PreparedObject;
struct PreparedPage;

// Painting works in hundredths of a millimetre; fonts get a pixel size in that
// unit, which keeps line breaks identical on screen, printer and PDF.
constexpr double kUnitsPerMm = 100.0;

QFont fontFor(const Object &style);
// Height in mm that a text needs in a box of the given width (mm).
double textHeight(const Object &style, const QString &text, double width);
// Splits a text after the last whole line that fits a box of the given width and
// height (mm): the lines that fit, and the rest, which lays out as the same lines.
// The first part is empty when not even one line fits.
std::pair<QString, QString> splitTextAt(const Object &style, const QString &text, double width, double height);

// Paints a page with its top-left corner at the painter's origin, at
// `pixelsPerMm` device pixels per millimetre.
void paintPage(QPainter &painter, const PreparedPage &page, double pixelsPerMm, bool paperBackground = true);
void paintObject(QPainter &painter, const PreparedObject &object);

} // namespace report
