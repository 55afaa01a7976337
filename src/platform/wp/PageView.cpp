/*
 * Shows the pages of a PageRenderer one below another on grey, zoomed and scrolled. Each change of
 * renderer, zoom, mode or viewport size goes through relayoutPages, which settles the zoom, then
 * the page tops and then the scroll ranges. Painting and pageRect only read that layout, so a
 * change that skips relayoutPages leaves them on stale positions.
 */
#include "platform/wp/PageView.h"

#include "platform/wp/Units.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

// Exported by Qt but absent from its public headers, hence declared by hand.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

namespace {
constexpr int PageGap = 12;  // grey band around and between the pages
}

// Percent at which the paper fits the room, cut down to a whole number so that rounding never
// makes the page too large: 600 pixels of room for a page 800 wide at 100 % give 75. The limits 10
// and 500 win over fitting.
int fittingZoom(const QSize &paperTwips, const QSize &room, bool wholePage)
{
    const qreal base = qt_defaultDpiY();
    const qreal byWidth = room.width() / units::twipsToUnits(paperTwips.width(), base);
    const qreal byHeight = room.height() / units::twipsToUnits(paperTwips.height(), base);
    return qBound(10, int((wholePage ? qMin(byWidth, byHeight) : byWidth) * 100), 500);
}

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa0));
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

PageView::~PageView() = default;

void PageView::setRenderer(std::unique_ptr<PageRenderer> renderer)
{
    m_renderer = std::move(renderer);
    relayoutPages();
}

void PageView::setZoom(int percent)
{
    m_mode = ZoomMode::Percent;
    m_zoom = qBound(10, percent, 500);
    relayoutPages();
}

void PageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayoutPages();
}

int PageView::screenDpi() const
{
    // At 96 dpi a zoom of 75 gives 72.
    return qMax(8, int(std::lround(qt_defaultDpiY() * m_zoom / 100.0)));
}

int PageView::pageCount() const
{
    return m_renderer ? m_renderer->pageCount() : 0;
}

// Needs a renderer; pageRect gets here only for a page that has a top, and tops exist only while
// there is one.
QSize PageView::pagePixels(int page) const
{
    const QSize paper = m_renderer->paperTwips(page);
    const int dpi = screenDpi();
    return QSize(units::twipsToPixels(paper.width(), dpi), units::twipsToPixels(paper.height(), dpi));
}

QRect PageView::pageRect(int page) const
{
    // m_tops holds one entry more than there are pages, so its last index is no page.
    if (page < 0 || page + 1 >= m_tops.size())
        return {};
    const QSize size = pagePixels(page);
    // A viewport wider than the content centres the page; otherwise the page is centred on the
    // widest one and shifted by scrolling.
    const int contentWidth = qMax(m_width + 2 * PageGap, viewport()->width());
    const int x = (contentWidth - size.width()) / 2 - horizontalScrollBar()->value();
    return QRect(QPoint(x, m_tops[page] - verticalScrollBar()->value()), size);
}

void PageView::relayoutPages()
{
    m_tops.clear();
    m_width = 0;
    if (!m_renderer) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        viewport()->update();
        return;
    }
    const int before = m_zoom;
    // Must come before the loop, since pagePixels measures with m_zoom. The first page decides the
    // fit for the whole document.
    if (m_mode != ZoomMode::Percent)
        m_zoom = fittingZoom(m_renderer->paperTwips(0),
                             viewport()->size().shrunkBy(QMargins(PageGap, PageGap, PageGap, PageGap)),
                             m_mode == ZoomMode::WholePage);
    int y = PageGap;
    for (int i = 0, n = m_renderer->pageCount(); i < n; ++i) {
        m_tops.append(y);
        const QSize size = pagePixels(i);
        m_width = qMax(m_width, size.width());
        y += size.height() + PageGap;
    }
    // The end of the content closes the list: two pages 1000 high give 12, 1024, 2036.
    m_tops.append(y);
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, m_width + 2 * PageGap - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, qMax(0, y - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(qMax(1, screenDpi() / 4));
    viewport()->update();
    // Emitted last, so a listener finds tops and scroll ranges already matching the new zoom.
    if (m_zoom != before)
        Q_EMIT zoomChanged(m_zoom);
}

void PageView::paintEvent(QPaintEvent *event)
{
    if (!m_renderer)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int dpi = screenDpi();
    for (int i = 0; i + 1 < m_tops.size(); ++i) {
        const QRect r = pageRect(i);
        // Three pixels more, so that a page is also redrawn when only its shadow is exposed.
        if (!r.adjusted(0, 0, 3, 3).intersects(event->rect()))
            continue;
        p.fillRect(r, Qt::white);
        p.save();
        p.setClipRect(r.intersected(event->rect()));
        m_renderer->paintPage(p, i, r, dpi, dpi, PaintTarget::Screen);
        // Lifts the clip, as the shadow lies outside the page.
        p.restore();
        // the page edge: a shadow below and to the right
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.fillRect(QRect(r.left() + 3, r.bottom() + 1, r.width(), 3), QColor(0x60, 0x60, 0x60));
        p.fillRect(QRect(r.right() + 1, r.top() + 3, 3, r.height()), QColor(0x60, 0x60, 0x60));
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Fitting modes need a new zoom, and a fixed zoom still needs new scroll ranges.
    relayoutPages();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Leaves a fitting mode: setZoom switches to Percent, so a fitted 87 becomes a fixed 97.
        setZoom(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

}  // namespace wp
