#include "platform/wp/Objects.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

const char RotatedTextName[] = "GEDREHTERTEXT";

bool insertRotatedText(QTextCursor &cursor, const QString &text, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return false;
    insertTextObject(cursor, TextObject{QString::fromLatin1(RotatedTextName), text, QString::number(angle)});
    return true;
}

namespace {

TextObject objectOf(const QTextFormat &format)
{
    return TextObject{format.stringProperty(ObjectNameProperty), format.stringProperty(ObjectSourceProperty),
                      format.stringProperty(ObjectParameterProperty)};
}

QFont fontFor(const QTextFormat &format, QTextDocument *doc)
{
    QFont font = format.toCharFormat().font();
    if (QPaintDevice *device = doc->documentLayout()->paintDevice())
        return QFont(font, device);
    return font;
}

QPaintDevice *deviceOf(QTextDocument *doc)
{
    return doc->documentLayout()->paintDevice();
}

// QPainter resolves a font for its own device; the layout may have been made for
// another resolution (the painter is scaled then), so the size is compensated.
QFont paintFont(const QTextFormat &format, QTextDocument *doc, QPainter *painter)
{
    QFont font = format.toCharFormat().font();
    QPaintDevice *layoutDevice = deviceOf(doc);
    const qreal layoutDpi = layoutDevice ? layoutDevice->logicalDpiY() : qreal(qt_defaultDpiY());
    const qreal paintDpi = painter->device() ? painter->device()->logicalDpiY() : qreal(qt_defaultDpiY());
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * layoutDpi / paintDpi);
    return font;
}

}  // namespace

ObjectPainter::ObjectPainter(const Document *owner, QObject *parent) : QObject(parent), m_owner(owner) {}

void ObjectPainter::attach(QTextDocument *text)
{
    QAbstractTextDocumentLayout *layout = text->documentLayout();
    for (int type : {int(FieldStartObject), int(FieldEndObject), int(BookmarkStartObject), int(BookmarkEndObject),
                     int(TextObjectType)})
        layout->registerHandler(type, this);
}

ObjectDisplay ObjectPainter::display(const TextObject &object) const
{
    if (m_objectText && m_owner) {
        if (auto shown = m_objectText(*m_owner, object, m_page))
            return *shown;
    }
    if (object.name == u"PAGE")
        return {QString::number(m_page.page + 1), {}};
    if (object.name == u"NUMPAGES")
        return {QString::number(m_page.pageCount), {}};
    if (object.name == u"NEXTPAGE")
        return {QString::number(m_page.page + 2), {}};
    return {};
}

QSizeF ObjectPainter::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    if (format.objectType() != TextObjectType)
        return QSizeF(0, 0);  // markers take no room: screen and paper break lines alike
    const TextObject object = objectOf(format);
    const QFontMetricsF metrics(fontFor(format, doc), deviceOf(doc));
    if (object.name == QLatin1String(RotatedTextName)) {
        const QSizeF size(metrics.horizontalAdvance(object.source), metrics.height());
        const int angle = object.parameter.toInt();
        return angle == 90 || angle == 270 ? size.transposed() : size;
    }
    const QString text = display(object).text;
    if (text.isEmpty())
        return QSizeF(0, metrics.height());
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

void ObjectPainter::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                               const QTextFormat &format)
{
    const int type = format.objectType();
    const QFont font = paintFont(format, doc, painter);
    painter->save();
    if (type != TextObjectType) {
        const bool field = type == FieldStartObject || type == FieldEndObject;
        const bool start = type == FieldStartObject || type == BookmarkStartObject;
        if (m_target == PaintTarget::Screen && (field ? m_marks.fields : m_marks.bookmarks)) {
            painter->setFont(font);
            painter->setPen(field ? QColor(Qt::red) : QColor(Qt::blue));
            const QFontMetricsF metrics(fontFor(format, doc), deviceOf(doc));
            const QString mark = start ? QStringLiteral("[") : QStringLiteral("]");
            const qreal w = metrics.horizontalAdvance(mark);
            // Drawn into the neighbouring text's room: the markers have no width.
            const qreal x = start ? rect.left() - w * 0.6 : rect.left() - w * 0.4;
            painter->drawText(QPointF(x, rect.bottom() - metrics.descent()), mark);
        }
        painter->restore();
        return;
    }
    const TextObject object = objectOf(format);
    const QTextCharFormat charFormat = format.toCharFormat();
    painter->setFont(font);
    painter->setPen(charFormat.foreground().style() != Qt::NoBrush ? charFormat.foreground().color()
                                                                 : QColor(Qt::black));
    const QFontMetricsF metrics(font, deviceOf(doc));
    if (object.name == QLatin1String(RotatedTextName)) {
        const int angle = object.parameter.toInt();
        // Drawn in device pixels: a scaled and rotated painter misplaces large text.
        const QPointF centre = painter->transform().map(rect.center());
        painter->resetTransform();
        QFont deviceFont = charFormat.font();
        const QFontMetricsF deviceMetrics(deviceFont, painter->device());
        painter->setFont(deviceFont);
        painter->translate(centre);
        painter->rotate(-angle);  // 90: reads from bottom to top
        const QSizeF size(deviceMetrics.horizontalAdvance(object.source), deviceMetrics.height());
        painter->drawText(QPointF(-size.width() / 2, -size.height() / 2 + deviceMetrics.ascent()), object.source);
        painter->restore();
        return;
    }
    const ObjectDisplay shown = display(object);
    if (shown.background.isValid())
        painter->fillRect(rect, shown.background);
    painter->drawText(QPointF(rect.left(), rect.top() + metrics.ascent()), shown.text);
    painter->restore();
}

}  // namespace wp
