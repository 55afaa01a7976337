/*
 * Draws a ruler for the editor's page view and, on the horizontal one, turns mouse drags into
 * paragraph indents. Positions are worked out afresh from the editor: currentPage finds the page,
 * pageEdges derives the paper and text edges from it, and markerPosition adds the paragraph's
 * indents. Painting, hit testing and dragging share these values, so a change there moves the
 * picture and the mouse targets together. A press picks the marker, moves write its new indent
 * into the document, and the release ends the drag.
 */
#include "platform/wp/Ruler.h"

#include "platform/wp/Editor.h"
#include "platform/wp/Units.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

// Qt's Gui library exports this function without a public header, so it is declared by hand,
// outside wp to match the global symbol.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

Ruler::Ruler(Qt::Orientation orientation, Editor *editor)
    : QWidget(editor), m_orientation(orientation), m_editor(editor)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulerHorizontal") : QStringLiteral("rulerVertical"));
    // No geometry is cached, so these changes need no more than a repaint; update() merges several
    // requests into one paint event.
    auto repaint = [this] { update(); };
    connect(editor, &QTextEdit::cursorPositionChanged, this, repaint);
    connect(editor, &Editor::zoomChanged, this, repaint);
    connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(editor, &QTextEdit::textChanged, this, repaint);
}

// The page the cursor stands on, in viewport coordinates.
QRect Ruler::currentPage() const
{
    const qreal height = m_editor->document()->pageSize().height() * m_editor->viewScale();
    int page = 0;
    if (height > 0) {
        // cursorRect is relative to the viewport, so the scroll offset is added. With pages 1000
        // pixels high, a cursor at 300 and a scroll value of 1900, 2200 / 1000 gives page 2, the
        // third.
        const qreal y = m_editor->cursorRect().center().y() + m_editor->verticalScrollBar()->value();
        page = qBound(0, int(std::floor(y / height)), qMax(0, m_editor->pageCount() - 1));
    }
    return m_editor->pageRect(page);
}

double Ruler::unitsToPixels() const
{
    // Format lengths count at Qt's default resolution: with a default of 96 and a screenDpi of
    // 144, an indent of 20 units takes 30 pixels.
    return m_editor->screenDpi() / double(qt_defaultDpiY());
}

QList<int> Ruler::pageEdges() const
{
    const QRect page = currentPage();
    const int dpi = m_editor->screenDpi();
    // The page view lays every page out with the document's page setup.
    const PageSetup setup = m_editor->wpDocument().pageSetup();
    // The edges are converted from their full distance to the paper's start, so rounding does not
    // add up from one to the next. Callers pick the four values by index and depend on their
    // order.
    const QSize paper = paperTwips(setup);
    if (m_orientation == Qt::Horizontal) {
        const int start = page.left();
        return {start, start + units::twipsToPixels(setup.marginLeft, dpi),
                start + units::twipsToPixels(paper.width() - setup.marginRight, dpi),
                start + units::twipsToPixels(paper.width(), dpi)};
    }
    const int start = page.top();
    return {start, start + units::twipsToPixels(setup.marginTop, dpi),
            start + units::twipsToPixels(paper.height() - setup.marginBottom, dpi),
            start + units::twipsToPixels(paper.height(), dpi)};
}

int Ruler::markerPosition(Marker marker) const
{
    const QList<int> edges = pageEdges();
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    const double k = unitsToPixels();
    // The first-line indent is relative to the left margin: a margin of 40 with an indent of -20
    // puts that marker 20 units into the text area.
    switch (marker) {
    case Marker::FirstLine:
        return edges[1] + int(std::lround((f.leftMargin() + f.textIndent()) * k));
    case Marker::Left:
        return edges[1] + int(std::lround(f.leftMargin() * k));
    case Marker::Right:
        return edges[2] - int(std::lround(f.rightMargin() * k));
    case Marker::None:
        break;
    }
    return -1;
}

void Ruler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const bool horizontal = m_orientation == Qt::Horizontal;
    const QList<int> edges = pageEdges();
    auto band = [&](int from, int to) {
        return horizontal ? QRect(from, 3, to - from, height() - 6) : QRect(3, from, width() - 6, to - from);
    };
    // The order matters: the grey covers the whole paper, and the white then leaves only the
    // margins showing it.
    p.fillRect(band(edges[0], edges[3]), QColor(0xc8, 0xc8, 0xc8)); // the margins
    p.fillRect(band(edges[1], edges[2]), Qt::white);                // the text area
    p.setPen(QColor(0x40, 0x40, 0x40));
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    // Centimetres counted from the text area's start, in both directions.
    const double perCm = m_editor->screenDpi() / 2.54;
    // Whole centimetres that fit into the leading margin, negated. At 96 dpi a centimetre is about
    // 37.8 pixels, so a margin of 80 pixels gives -2.
    const int first = -int(std::floor((edges[1] - edges[0]) / perCm));
    const int last = int(std::floor((edges[3] - edges[1]) / perCm));
    for (int half = 2 * first; half <= 2 * last; ++half) {
        // half counts half centimetres from the text start: 3 is 1.5 cm and gets a tick, 4 is 2 cm
        // and gets a number.
        const int at = edges[1] + int(std::lround(half * perCm / 2));
        const int length = half % 2 ? 3 : 0;
        if (half % 2) {
            if (horizontal)
                p.drawLine(at, height() / 2 - length, at, height() / 2 + length);
            else
                p.drawLine(width() / 2 - length, at, width() / 2 + length, at);
        } else if (half != 0 && (perCm >= 24 || half % 4 == 0)) {
            // Every centimetre is numbered when there is room, else every second.
            const QString number = QString::number(qAbs(half / 2));
            const QRect box = horizontal ? QRect(at - 10, 0, 20, height()) : QRect(0, at - 10, width(), 20);
            p.drawText(box, Qt::AlignCenter, number);
        }
    }
    if (!horizontal)
        return;
    // The paragraph's tab stops and its indent markers.
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    const double k = unitsToPixels();
    for (const QTextOption::Tab &tab : f.tabPositions()) {
        const int x = edges[1] + int(std::lround(tab.position * k));
        p.drawLine(x, height() - 8, x, height() - 3);
        p.drawLine(x, height() - 3, x + 4, height() - 3);
    }
    p.setBrush(QColor(0x30, 0x60, 0xa0));
    p.setPen(Qt::NoPen);
    auto triangle = [&](int x, bool down) {
        const int y = down ? 0 : height();
        const int tip = down ? 7 : height() - 7;
        const QPoint points[] = {QPoint(x - 5, y), QPoint(x + 5, y), QPoint(x, tip)};
        p.drawPolygon(points, 3);
    };
    triangle(markerPosition(Marker::FirstLine), true);
    triangle(markerPosition(Marker::Left), false);
    triangle(markerPosition(Marker::Right), false);
}

Ruler::Marker Ruler::markerAt(int x) const
{
    // The first-line marker sits in the upper half, the others in the lower half.
    for (Marker m : {Marker::FirstLine, Marker::Left, Marker::Right}) {
        if (qAbs(markerPosition(m) - x) <= 5)
            return m;
    }
    return Marker::None;
}

void Ruler::mousePressEvent(QMouseEvent *event)
{
    if (m_orientation != Qt::Horizontal || event->button() != Qt::LeftButton || m_editor->isReadOnly() ||
        m_editor->formProtection())
        return;
    const int x = int(event->position().x());
    const bool upper = event->position().y() < height() / 2;
    // Without an indent the first-line and left markers share one x, and the half of the ruler
    // that was pressed decides between them. In the lower half the left marker wins over the right
    // one where they overlap.
    m_drag = Marker::None;
    if (upper && qAbs(markerPosition(Marker::FirstLine) - x) <= 5)
        m_drag = Marker::FirstLine;
    else if (!upper)
        m_drag = qAbs(markerPosition(Marker::Left) - x) <= 5    ? Marker::Left
                 : qAbs(markerPosition(Marker::Right) - x) <= 5 ? Marker::Right
                                                                 : markerAt(x);
    m_dragged = false;
}

void Ruler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Marker::None)
        return;
    const QList<int> edges = pageEdges();
    const double k = unitsToPixels();
    const int x = qBound(edges[0], int(event->position().x()), edges[3]);
    QTextCursor c = m_editor->textCursor();
    QTextBlockFormat f = c.blockFormat();
    // Holds just the dragged property, so that merging it leaves the other formatting of the
    // selected paragraphs alone. The values invert markerPosition: 30 pixels into the text at
    // factor 1.5 are 20 units, which with a left margin of 40 makes a first-line indent of -20.
    QTextBlockFormat change;
    if (m_drag == Marker::FirstLine)
        change.setTextIndent((x - edges[1]) / k - f.leftMargin());
    else if (m_drag == Marker::Left)
        change.setLeftMargin(qMax(0.0, (x - edges[1]) / k));
    else
        change.setRightMargin(qMax(0.0, (edges[2] - x) / k));
    // One drag is one step to undo.
    if (m_dragged)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    c.mergeBlockFormat(change);
    c.endEditBlock();
    // Makes the next move join this edit block, and tells the release that the document was
    // changed; a click without a move leaves it false.
    m_dragged = true;
    update();
}

void Ruler::mouseReleaseEvent(QMouseEvent *)
{
    if (m_dragged)
        m_editor->setModified(true);
    m_drag = Marker::None;
    m_dragged = false;
}

}  // namespace wp
