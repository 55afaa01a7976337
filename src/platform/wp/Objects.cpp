#include "platform/wp/Objects.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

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

qreal ObjectPainter::ascent(QTextDocument *doc, const QTextFormat &format)
{
    // Every field has two markers, and asking the font database for each costs more
    // than the rest of its layout; a document has few fonts.
    QPaintDevice *device = deviceOf(doc);
    const auto key = std::make_pair(static_cast<const void *>(device), format.toCharFormat().font());
    auto it = m_ascents.constFind(key);
    if (it == m_ascents.constEnd())
        it = m_ascents.insert(key, QFontMetricsF(fontFor(format, doc), device).ascent());
    return it.value();
}

QSizeF ObjectPainter::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    // Markers take no width, so screen and paper break lines alike; they stand as
    // high as their text, so a line that holds only an empty field keeps its height
    // and can be clicked into.
    if (format.objectType() != TextObjectType)
        return QSizeF(0, ascent(doc, format));
    const QFontMetricsF metrics(fontFor(format, doc), deviceOf(doc));
    const TextObject object = objectOf(format);
    if (object.name == QLatin1String(RotatedTextName)) {
        const QSizeF size(metrics.horizontalAdvance(object.source), metrics.height());
        const int angle = object.parameter.toInt();
        return angle == 90 || angle == 270 ? size.transposed() : size;
    }
    // The layout sets an object on the baseline; its text is drawn on that
    // baseline, so the object is as high as the font's ascent.
    const QString text = display(object).text;
    if (text.isEmpty())
        return QSizeF(0, metrics.ascent());
    return QSizeF(metrics.horizontalAdvance(text), metrics.ascent());
}

void ObjectPainter::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                               const QTextFormat &format)
{
    const int type = format.objectType();
    const QTextCharFormat charFormat = format.toCharFormat();
    const bool marker = type != TextObjectType;
    const bool field = type == FieldStartObject || type == FieldEndObject;
    if (marker && (m_target != PaintTarget::Screen || !(field ? m_marks.fields : m_marks.bookmarks)))
        return;
    // Drawn in device pixels: the layout may have another resolution than the
    // device (the painter is scaled then), and scaled rotated text is misplaced.
    painter->save();
    const QTransform toDevice = painter->transform();
    painter->resetTransform();
    QFont font = charFormat.font();
    QPaintDevice *layoutDevice = deviceOf(doc);
    const qreal layoutDpi = layoutDevice ? layoutDevice->logicalDpiY() : qreal(qt_defaultDpiY());
    const qreal paintDpi = painter->device() ? painter->device()->logicalDpiY() : qreal(qt_defaultDpiY());
    const qreal scale = std::sqrt(qAbs(toDevice.determinant()));
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * layoutDpi * scale / paintDpi);
    painter->setFont(font);
    const QFontMetricsF metrics(font, painter->device());
    const QRectF box = toDevice.mapRect(rect);

    if (marker) {
        const bool start = type == FieldStartObject || type == BookmarkStartObject;
        painter->setPen(field ? QColor(Qt::red) : QColor(Qt::blue));
        const QString mark = start ? QStringLiteral("[") : QStringLiteral("]");
        const qreal w = metrics.horizontalAdvance(mark);
        // Drawn into the neighbouring text's room: the markers have no width.
        const qreal x = start ? box.left() - w * 0.6 : box.left() - w * 0.4;
        painter->drawText(QPointF(x, box.bottom()), mark);
        painter->restore();
        return;
    }
    const TextObject object = objectOf(format);
    painter->setPen(charFormat.foreground().style() != Qt::NoBrush ? charFormat.foreground().color()
                                                                 : QColor(Qt::black));
    if (object.name == QLatin1String(RotatedTextName)) {
        painter->translate(box.center());
        painter->rotate(-object.parameter.toInt());  // 90: reads from bottom to top
        const QSizeF size(metrics.horizontalAdvance(object.source), metrics.height());
        painter->drawText(QPointF(-size.width() / 2, -size.height() / 2 + metrics.ascent()), object.source);
        painter->restore();
        return;
    }
    const ObjectDisplay shown = display(object);
    if (shown.background.isValid())
        painter->fillRect(box.adjusted(0, 0, 0, metrics.descent()), shown.background);
    painter->drawText(QPointF(box.left(), box.bottom()), shown.text);
    painter->restore();
}

}  // namespace wp
