/*
 * Arranges the pages of a PreparedReport in one column and shows the part selected by the scroll
 * bars. updateLayout() turns page sizes in millimetres into pixel rectangles in content
 * coordinates; painting, hit testing and scrolling use these, shifted by the scroll bar values. A
 * change of report, zoom or widget size therefore has to rebuild the layout. The current page
 * follows scrolling, a click or setCurrentPage(). A press on an object is remembered until
 * release, when a drag is reported in millimetres.
 */
#include "platform/report/PreviewWidget.h"

#include "platform/report/Prepared.h"
#include "platform/report/Render.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace report {

namespace {
constexpr int kGap = 12; // pixels around and between pages
}

PreviewWidget::PreviewWidget(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
}

void PreviewWidget::setReport(PreparedReport *report)
{
    m_report = report;
    m_current = 0;
    refresh();
}

void PreviewWidget::refresh()
{
    // Keeps the index valid when pages went away: index 2 becomes 1 when two pages are left, and 0
    // when none is.
    if (m_current >= pageCount())
        m_current = qMax(0, pageCount() - 1);
    updateLayout();
    viewport()->update();
    emit pagesChanged();
}

int PreviewWidget::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

void PreviewWidget::setCurrentPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    // Compared before the scroll bar moves, because setValue() leads to scrollContentsBy(), which
    // can change m_current and emit the signal itself.
    const bool changed = page != m_current;
    m_current = page;
    if (page < m_pages.size())
        verticalScrollBar()->setValue(m_pages.at(page).top() - kGap);
    m_current = page; // scrolling may have picked a neighbour
    viewport()->update();
    if (changed)
        emit currentPageChanged(page);
}

bool PreviewWidget::deleteCurrentPage()
{
    if (!m_report || !m_report->deletePage(m_current))
        return false;
    // The index may keep its number while another page moves into its place, so currentPageChanged
    // is emitted without a comparison, after the layout is rebuilt.
    refresh();
    emit currentPageChanged(m_current);
    return true;
}

void PreviewWidget::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    updateLayout();
    setCurrentPage(m_current);
    viewport()->update();
}

void PreviewWidget::setZoom(double factor)
{
    // Stored before the mode switch, which lays the pages out with it. A factor of 20 becomes 8.0.
    m_zoom = qBound(0.1, factor, 8.0);
    setZoomMode(Percent);
}

double PreviewWidget::zoom() const
{
    // At 96 dpi this is about 3.78 pixels per millimetre; a fitted scale of 5.67 then reports a
    // zoom of 1.5.
    const double screenPxPerMm = logicalDpiX() / 25.4;
    return pixelsPerMm() / screenPxPerMm;
}

double PreviewWidget::pixelsPerMm() const
{
    const double screenPxPerMm = logicalDpiX() / 25.4;
    // Without pages there is nothing to fit. The test also covers a null report, which the loop
    // below would dereference.
    if (m_mode == Percent || pageCount() == 0)
        return screenPxPerMm * m_zoom;
    // Fit the widest page (page width) or the largest page (whole page).
    double width = 1, height = 1;
    for (const PreparedPage &p : m_report->pages) {
        width = qMax(width, p.size.width());
        height = qMax(height, p.size.height());
    }
    // The gap is taken off on both sides. A viewport 654 pixels wide leaves 630, so a page of 210
    // mm gets 3 pixels per millimetre. The lower limit of 10 keeps the scale positive in a tiny
    // viewport.
    const QSize room = viewport()->size() - QSize(2 * kGap, 2 * kGap);
    const double byWidth = qMax(10, room.width()) / width;
    if (m_mode == PageWidth)
        return byWidth;
    return qMin(byWidth, qMax(10, room.height()) / height);
}

// Stacks the pages with a gap before, between and after them. Two pages of 297 mm at 2 pixels per
// millimetre are 594 pixels high, start at 12 and 618, and give a content height of 1224.
void PreviewWidget::updateLayout()
{
    m_pages.clear();
    const double scale = pixelsPerMm();
    int y = kGap;
    int widest = 0;
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF mm = m_report->pages.at(i).size;
        const QSize px(qRound(mm.width() * scale), qRound(mm.height() * scale));
        m_pages << QRect(QPoint(0, y), px);
        widest = qMax(widest, px.width());
        y += px.height() + kGap;
    }
    m_contentSize = QSize(widest + 2 * kGap, y);
    // Centre the pages across the wider of content and viewport.
    const int across = qMax(m_contentSize.width(), viewport()->width());
    for (QRect &r : m_pages)
        r.moveLeft((across - r.width()) / 2);
    horizontalScrollBar()->setRange(0, qMax(0, m_contentSize.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // A smaller range can clamp the scroll value, which calls scrollContentsBy() and may so choose
    // another current page.
    verticalScrollBar()->setRange(0, qMax(0, m_contentSize.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

QRect PreviewWidget::pageRect(int page) const
{
    return page >= 0 && page < m_pages.size() ? m_pages.at(page) : QRect();
}

QPoint PreviewWidget::pageOrigin(int page) const
{
    // An unknown page has an empty rectangle with its corner at (0, 0), so the result is then just
    // the negated scroll offset.
    return pageRect(page).topLeft() - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PreviewWidget::setActiveFrameColor(const QColor &color)
{
    m_frameColor = color;
    viewport()->update();
}

bool PreviewWidget::setObjectText(int page, int object, const QString &text)
{
    if (!m_report || !m_report->setText(page, object, text))
        return false;
    viewport()->update();
    return true;
}

bool PreviewWidget::toggleCheckBox(int page, int object)
{
    if (!m_report || !m_report->toggleCheckBox(page, object))
        return false;
    viewport()->update();
    return true;
}

bool PreviewWidget::hit(const QPoint &viewportPos, int *page, int *object) const
{
    const QPoint content = viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The layout can be older than the report, so only pages known to both are tried.
    for (int i = 0; i < qMin(int(m_pages.size()), pageCount()); ++i) {
        if (!m_pages.at(i).contains(content))
            continue;
        const double scale = pixelsPerMm();
        // At 3 pixels per millimetre, a point 30 pixels right of the page corner is at 10 mm.
        const QPointF mm = QPointF(content - m_pages.at(i).topLeft()) / scale;
        *page = i;
        *object = m_report->objectAt(i, mm);
        return true;
    }
    // A point outside the pages leaves both outputs untouched.
    return false;
}

void PreviewWidget::paintEvent(QPaintEvent *)
{
    // The pages may have been prepared anew without a refresh.
    if (m_pages.size() != pageCount())
        updateLayout();
    QPainter p(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = viewport()->rect().translated(offset);
    const double scale = pixelsPerMm();
    for (int i = 0; i < m_pages.size(); ++i) {
        const QRect r = m_pages.at(i);
        // The margin takes in pages of which only the shadow or frame, drawn outside the
        // rectangle, is in view.
        if (!r.intersects(visible.adjusted(-kGap, -kGap, kGap, kGap)))
            continue;
        const QRect onScreen = r.translated(-offset);
        p.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 60));
        p.fillRect(onScreen, Qt::white);
        p.save();
        p.translate(onScreen.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), r.size()));
        // The paper is already filled white above, so paintPage() is told not to do it. The clip
        // is undone before the frame is drawn, as that lies partly outside the page.
        paintPage(p, m_report->pages.at(i), scale, false);
        p.restore();
        p.setPen(QPen(i == m_current ? m_frameColor : QColor(Qt::gray), i == m_current ? 2 : 1));
        p.drawRect(onScreen.adjusted(-1, -1, 0, 0));
    }
}

void PreviewWidget::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateLayout();
}

void PreviewWidget::scrollContentsBy(int, int)
{
    updateCurrentFromScroll();
    viewport()->update();
}

void PreviewWidget::updateCurrentFromScroll()
{
    // The current page is the one that covers the middle of the view.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    for (int i = 0; i < m_pages.size(); ++i) {
        // The gap below a page counts as part of it. With pages ending at 605 and 1211, a middle
        // of 617 gives page 0 and 618 gives page 1. Below the last page the current one stays.
        if (middle <= m_pages.at(i).bottom() + kGap) {
            if (i != m_current) {
                m_current = i;
                emit currentPageChanged(i);
            }
            return;
        }
    }
}

void PreviewWidget::mousePressEvent(QMouseEvent *event)
{
    int page = -1, object = -1;
    if (event->button() == Qt::LeftButton && hit(event->position().toPoint(), &page, &object)) {
        if (page != m_current) {
            m_current = page;
            viewport()->update();
            emit currentPageChanged(page);
        }
        m_pressPage = page;
        // This is -1 on bare paper, which keeps mouseMoveEvent() from starting a drag.
        m_pressObject = object;
        m_pressPos = event->position().toPoint();
        m_dragging = false;
        if (object >= 0)
            emit objectClicked(page, object, event->modifiers());
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

} // namespace report

namespace report {

void PreviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements during a click do not count as a drag. Once the threshold is passed, the
    // drag lasts until a release, even if the pointer returns.
    if ((event->buttons() & Qt::LeftButton) && m_pressObject >= 0 &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    event->accept();
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Clicks are handled on press; a release after a drag reports the distance.
    if (m_dragging && event->button() == Qt::LeftButton) {
        const QPointF delta = QPointF(event->position().toPoint() - m_pressPos) / pixelsPerMm();
        emit objectDragged(m_pressPage, m_pressObject, delta, event->modifiers());
    }
    m_dragging = false;
    m_pressObject = -1;
    event->accept();
}

} // namespace report
