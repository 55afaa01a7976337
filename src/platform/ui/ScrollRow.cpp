#include "platform/ui/ScrollRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>

namespace ui {

namespace {
// The least width the row asks for: room for a control or two beside the scroll bar.
constexpr int kLeastWidth = 120;
} // namespace

ScrollRow::ScrollRow(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row shows what lies beneath it, as the layout it stands for did.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_inner = new QWidget(this);
    m_row = new QHBoxLayout(m_inner);
    m_row->setContentsMargins(0, 0, 0, 0);
    setWidget(m_inner);
    // After setWidget, which gives the widget a background of its own.
    m_inner->setAutoFillBackground(false);
    // A control added or shown later changes what the row needs.
    m_inner->installEventFilter(this);
}

int ScrollRow::barHeight() const
{
    return m_scrolls ? horizontalScrollBar()->sizeHint().height() : 0;
}

QSize ScrollRow::sizeHint() const
{
    const QSize inner = m_inner->sizeHint();
    return {inner.width(), m_inner->minimumSizeHint().height() + barHeight()};
}

QSize ScrollRow::minimumSizeHint() const
{
    return {qMin(kLeastWidth, m_inner->minimumSizeHint().width()), m_inner->minimumSizeHint().height() + barHeight()};
}

void ScrollRow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The scroll bar's room is asked for exactly while the row is too narrow.
    const bool scrolls = width() < m_inner->minimumSizeHint().width();
    if (scrolls != m_scrolls) {
        m_scrolls = scrolls;
        updateGeometry();
    }
}

bool ScrollRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inner && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace ui
