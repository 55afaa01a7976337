/*
 * Measures, splits and draws the contents of prepared pages. Callers give millimetres; layout and
 * drawing work in units of kUnitsPerMm to the millimetre, and paintPage() scales the painter from
 * units to pixels. Text is thus laid out without regard to the zoom. textHeight(), splitTextAt()
 * and paintObject() share layoutText() and the same padding, so that measured and drawn text
 * agree; a change to font, wrapping or padding has to reach all three.
 */
#include "platform/report/Render.h"

#include "platform/report/Prepared.h"
#include "platform/ui/Fonts.h"

#include <QPainter>
#include <QTextLayout>

namespace report {

namespace {

constexpr double kPadX = 0.5; // mm inside a text box
constexpr double kPadY = 0.3;

QTextOption optionFor(const Object &style)
{
    // Only the horizontal part goes to the layout; paintObject() handles the vertical part.
    // ManualWrap breaks lines only at line separators.
    QTextOption option(style.alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    return option;
}

// Lays out the text in `width` units; returns the used height in units.
double layoutText(QTextLayout &layout, const QString &text, const Object &style, double width)
{
    QString shown = text;
    // QTextLayout breaks at the line separator, not at a newline. The swap is one for one, but
    // removing carriage returns shifts positions, so these count in layout.text() and not in the
    // text passed in.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shown.remove(QLatin1Char('\r'));
    layout.setText(shown);
    layout.setFont(fontFor(style));
    layout.setTextOption(optionFor(style));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A box narrower than its padding would otherwise give a negative width.
        line.setLineWidth(qMax(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

QFont fontFor(const Object &style)
{
    // The family as the word processor draws it, so lists and documents agree.
    QFont font(ui::substituteFamily(style.fontFamily));
    // A point is 1/72 inch, so 10 pt are 3.53 mm before the conversion to units. The size is given
    // in pixels, as one unit is one pixel to the layout, and must be above 0.
    font.setPixelSize(qMax(1, qRound(style.fontSize * 25.4 / 72.0 * kUnitsPerMm)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setKerning(false);
    // Unhinted glyph widths do not snap to a pixel grid, so text measured in units keeps its
    // proportions when scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textHeight(const Object &style, const QString &text, double width)
{
    // An empty text takes no height at all, not even the padding.
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    // A width of 50 mm leaves 49 mm for the lines; 0.6 mm of vertical padding is added to their
    // height.
    const double units = layoutText(layout, text, style, (width - 2 * kPadX) * kUnitsPerMm);
    return units / kUnitsPerMm + 2 * kPadY;
}

std::pair<QString, QString> splitTextAt(const Object &style, const QString &text, double width, double height)
{
    QTextLayout layout;
    layoutText(layout, text, style, (width - 2 * kPadX) * kUnitsPerMm);
    const double room = (height - 2 * kPadY) * kUnitsPerMm;
    int end = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The tolerance absorbs rounding in the conversion to millimetres and back, so a height
        // from textHeight() holds all its lines.
        if (line.y() + line.height() > room + 1e-3)
            break;
        // If not even the first line fits, this stays 0: the first part is empty and the second is
        // the whole text. A caller that splits repeatedly has to allow for that.
        end = line.textStart() + line.textLength();
    }
    QString shown = layout.text();
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QString head = shown.left(end), tail = shown.mid(end);
    // The line break that ends the first part belongs to neither part.
    if (!tail.isEmpty() && head.endsWith(QLatin1Char('\n')))
        head.chop(1);
    else if (!head.isEmpty() && tail.startsWith(QLatin1Char('\n')))
        tail.remove(0, 1);
    return {head, tail};
}

void paintObject(QPainter &p, const PreparedObject &o)
{
    const double u = kUnitsPerMm;
    const QRectF r(o.rect.x() * u, o.rect.y() * u, o.rect.width() * u, o.rect.height() * u);
    const Object *s = o.style;
    if (!s)
        return;
    auto penFor = [&](const QColor &color, double widthMm) {
        // An invalid colour means black. The minimum width matters because Qt draws a pen of width
        // 0 as one device pixel at any scale.
        QPen result(color.isValid() ? color : QColor(Qt::black), qMax(0.05, widthMm) * u);
        result.setCapStyle(Qt::FlatCap);
        return result;
    };
    // Lines, rectangles and check boxes return from their case; pictures and texts break out of it
    // to reach the frame drawing at the end.
    switch (o.kind) {
    case ObjectKind::Line:
        p.setPen(penFor(o.color, s->lineWidth));
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ObjectKind::Rect:
        // Width 0 means no outline here, so it must not reach penFor(), which would raise it to
        // 0.05 mm.
        p.setPen(s->lineWidth > 0 ? penFor(o.color, s->lineWidth) : QPen(Qt::NoPen));
        p.setBrush(o.background.isValid() ? QBrush(o.background) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        return;
    case ObjectKind::CheckBox: {
        // The box is the largest centred square: 10 by 4 mm gives a side of 4 mm with 3 mm free
        // left and right.
        const double side = qMin(r.width(), r.height());
        const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        p.setPen(penFor(o.color, s->lineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (o.checked) {
            const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
            p.setPen(penFor(o.color, s->lineWidth * 1.5));
            if (s->cross) {
                p.drawLine(in.topLeft(), in.bottomRight());
                p.drawLine(in.topRight(), in.bottomLeft());
            } else {
                const QPointF pts[3] = {QPointF(in.left(), in.center().y()),
                                        QPointF(in.left() + in.width() * 0.4, in.bottom()), in.topRight()};
                p.drawPolyline(pts, 3);
            }
        }
        return;
    }
    case ObjectKind::Picture:
        if (!o.image.isNull()) {
            QSizeF size = o.image.size();
            // An image of 200 by 100 in a square of 40 units becomes 40 by 20, with 10 units free
            // above and below.
            size.scale(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                                size.width(), size.height());
            p.drawImage(target, o.image);
        }
        break;
    case ObjectKind::Text: {
        if (o.background.isValid())
            p.fillRect(r, o.background);
        if (o.text.isEmpty())
            break;
        p.save();
        // Set before the rotation, as r is in unrotated coordinates, and intersected so that a
        // clip set by the caller still holds.
        p.setClipRect(r, Qt::IntersectClip);
        QRectF box = r;
        // Moves the origin to the bottom left and turns the axes so that the text runs upwards.
        // Width and height change places: a box 20 wide and 60 high offers lines of 60. Other
        // rotation values are drawn upright.
        if (s->rotation == 90) {
            p.translate(r.bottomLeft());
            p.rotate(-90);
            box = QRectF(0, 0, r.height(), r.width());
        }
        const double padX = kPadX * u, padY = kPadY * u;
        QTextLayout layout;
        const double used = layoutText(layout, o.text, *s, box.width() - 2 * padX);
        double top = box.top() + padY;
        const double room = box.height() - 2 * padY;
        if (s->alignment & Qt::AlignVCenter)
            top += (room - used) / 2;
        else if (s->alignment & Qt::AlignBottom)
            top += room - used;
        p.setPen(o.color.isValid() ? o.color : QColor(Qt::black));
        layout.draw(&p, QPointF(box.left() + padX, top));
        p.restore();
        break;
    }
    }
    // Drawn last, over background and content, and outside the text's clip, which would cut off
    // the outer half of the lines.
    if (s->frame.any()) {
        p.setPen(penFor(s->frame.color, s->frame.width));
        if (s->frame.left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (s->frame.right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (s->frame.top)
            p.drawLine(r.topLeft(), r.topRight());
        if (s->frame.bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void paintPage(QPainter &p, const PreparedPage &page, double pixelsPerMm, bool paperBackground)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    if (paperBackground)
        p.fillRect(QRectF(0, 0, page.size.width() * kUnitsPerMm, page.size.height() * kUnitsPerMm),
                   Qt::white);
    // Later objects are painted over earlier ones, so the order of the list matters.
    for (const PreparedObject &o : page.objects)
        paintObject(p, o);
    p.restore();
}

} // namespace report
