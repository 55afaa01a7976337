/*
 * Paints one cell of a status bar by hand and, for the Button kind, turns a left click or a key
 * into clicked(). Setters store a value and ask for a repaint, with updateGeometry where the size
 * depends on it. sizeHint and paintEvent share kPad, kIcon and textFont(), so measuring and
 * drawing have to change together. m_hover and m_pressed are set by the mouse handlers and read by
 * paintEvent.
 */
#include "platform/ui/StatusPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace ui {

namespace {
constexpr int kPad = 6;
constexpr int kIcon = 16;
}  // namespace

StatusPanel::StatusPanel(const QString &name, Kind kind, int width, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_width(width)
{
    setObjectName(name);
    // A layout gives the panel exactly its sizeHint width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (kind == Kind::Button) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
}

void StatusPanel::setText(const QString &text)
{
    // An unchanged text causes no new layout of the bar.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void StatusPanel::setAlignment(Qt::Alignment align)
{
    m_align = align;
    update();
}

void StatusPanel::setBold(bool bold)
{
    m_bold = bold;
    updateGeometry();
    update();
}

void StatusPanel::setIcon(const QIcon &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void StatusPanel::setPanelWidth(int width)
{
    m_width = width;
    updateGeometry();
    update();
}

void StatusPanel::addTo(QStatusBar *bar)
{
    bar->addWidget(this);
}

QFont StatusPanel::textFont() const
{
    QFont f = font();
    f.setBold(m_bold);
    return f;
}

QSize StatusPanel::sizeHint() const
{
    // Example: 2 * 6 + 4 = 16, plus a text of 50, plus 16 + 5 for an icon make 87. With m_width 80
    // the panel is 87 wide, with m_width 120 it is 120.
    const int height = fontMetrics().height() + 8;
    int width = 2 * kPad + 4 + QFontMetrics(textFont()).horizontalAdvance(m_text);
    if (!m_icon.isNull())
        width += kIcon + (m_text.isEmpty() ? 0 : 5);
    // A fixed panel grows only when its text would not fit (wider system fonts).
    return {std::max(width, m_width > 0 ? m_width : 2 * kPad), height};
}

QSize StatusPanel::minimumSizeHint() const
{
    return sizeHint();
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool active = m_kind == Kind::Button && isEnabled();
    if (active && (m_hover || m_pressed))
        p.fillRect(r.adjusted(1, 1, -2, -1), m_pressed ? QColor(0xcd, 0xdf, 0xf4) : QColor(0xe2, 0xed, 0xf9));
    // A thin separator at the right edge, like the panels of a classic status bar.
    p.setPen(QColor(0xc8, 0xcf, 0xd7));
    p.drawLine(r.right(), r.top() + 3, r.right(), r.bottom() - 3);

    QRect content = r.adjusted(kPad, 0, -kPad, 0);
    if (!m_icon.isNull()) {
        const QRect iconRect(content.left(), r.center().y() - kIcon / 2 + 1, kIcon, kIcon);
        m_icon.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        content.setLeft(iconRect.right() + 5);
    }
    p.setFont(textFont());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QString shown = QFontMetrics(textFont()).elidedText(m_text, Qt::ElideRight, content.width());
    // Top and bottom flags are taken out, so that the vertical centring holds whatever alignment
    // was set.
    p.drawText(content, int(m_align | Qt::AlignVCenter) & ~int(Qt::AlignTop | Qt::AlignBottom), shown);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(2, 2, -3, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void StatusPanel::mousePressEvent(QMouseEvent *event)
{
    if (m_kind == Kind::Button && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        // Accepting the press makes this widget receive the release, too.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_kind == Kind::Button && event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        update();
        // A release outside the panel cancels the click.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StatusPanel::keyPressEvent(QKeyEvent *event)
{
    // With a modifier held the key goes on to the base class, which lets the parent have it.
    if (m_kind == Kind::Button && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPanel::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void StatusPanel::leaveEvent(QEvent *event)
{
    m_hover = false;
    // Dropping the pressed state here means that a later release does not count as a click.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void StatusPanel::changeEvent(QEvent *event)
{
    // A new font changes what sizeHint measures, so the layout has to ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace ui
