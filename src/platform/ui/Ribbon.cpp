/*
 * Builds a tabbed strip of tool buttons from nested widgets: a tab bar above a stack of scrolling
 * pages, with groups of buttons on the pages. One number serves as tab index, stack index and
 * index in m_pages, because addPage appends to the three together and nothing here removes or
 * moves a page. Clicks, keys and setCurrentPage only move the current tab; the currentChanged
 * handler in the constructor then switches the stack and emits currentPageChanged. Groups and
 * buttons are looked up by object name in the widget tree, so there is no second list to keep up
 * to date.
 */
#include "platform/ui/Ribbon.h"
#include "platform/ui/Icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ui {

namespace {

constexpr QColor kLine(0xd3, 0xd9, 0xe0);
// A page's scroll area asks for the page's full height plus room for the sideways
// scroll bar of a narrow window, so that the bar never covers the group captions.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return withBar(QScrollArea::sizeHint()); }
    QSize minimumSizeHint() const override { return withBar(QScrollArea::minimumSizeHint()); }
    // The page's groups and buttons come later: follow its size.
    void follow(QWidget *page)
    {
        setWidget(page);
        page->installEventFilter(this);
    }

protected:
    // A group or button added, shown or hidden sends the page a LayoutRequest. updateGeometry
    // passes that upwards, so the layouts above ask sizeHint again. The event goes on to the base
    // class, which needs it to resize the page.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Keeps the width of the base class and replaces the height: a page that needs 90 pixels and a
    // bar of 8 give 98. The bar's height is added whether it shows or not, so the ribbon keeps its
    // height when the window gets narrow.
    QSize withBar(QSize s) const
    {
        if (widget())
            s.setHeight(widget()->minimumSizeHint().height() + horizontalScrollBar()->sizeHint().height());
        return s;
    }
};

// A type selector writes the :: of a namespace as --, so ui--Ribbon matches ui::Ribbon. The names
// tabRibbon, ribbonScroll and ribbonGroupCaption and the property ribbonApp are set further down;
// renaming one there switches off its rules here.
const char *const kStyle = R"(
ui--Ribbon { background: #ffffff; border-bottom: 1px solid #d3d9e0; }
ui--RibbonPage { background: #f6f8fa; }
QTabBar#tabRibbon { background: transparent; }
QScrollArea#ribbonScroll, QScrollArea#ribbonScroll > QWidget > QWidget { background: #f6f8fa; border: none; }
QScrollArea#ribbonScroll QScrollBar:horizontal { height: 8px; }
QTabBar#tabRibbon::tab { padding: 4px 16px 5px 16px; margin: 0 1px; border: 1px solid transparent;
    border-bottom: none; color: #2a3440; background: transparent; }
QTabBar#tabRibbon::tab:selected { background: #f6f8fa; border-color: #d3d9e0;
    border-top-left-radius: 3px; border-top-right-radius: 3px; color: #14385f; }
QTabBar#tabRibbon::tab:hover:!selected { background: #edf1f5; }
QTabBar#tabRibbon:focus { outline: none; }
QToolButton#ribbonAppButton, QToolButton[ribbonApp="true"] { background: #2d5f96; color: white;
    border: none; padding: 4px 18px 5px 18px; font-weight: bold; border-top-left-radius: 3px;
    border-top-right-radius: 3px; }
QToolButton[ribbonApp="true"]:hover, QToolButton[ribbonApp="true"]:focus { background: #3a72b0; }
QToolButton[ribbonApp="true"]::menu-indicator { image: none; width: 0; }
ui--RibbonGroup QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px 2px;
    background: transparent; color: #1f2933; }
ui--RibbonGroup QToolButton:hover { background: #e2edf9; border-color: #b5cde8; }
ui--RibbonGroup QToolButton:pressed, ui--RibbonGroup QToolButton:open { background: #cddff4; border-color: #9dbde2; }
ui--RibbonGroup QToolButton:focus { border-color: #5d8fc9; }
ui--RibbonGroup QToolButton:disabled { color: #9aa3ad; }
ui--RibbonGroup QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: bottom right;
    width: 7px; height: 7px; }
ui--RibbonGroup QLabel#ribbonGroupCaption { color: #6b7682; }
)";

}  // namespace

// ---------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString &name, const QString &caption, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 3, 6, 1);
    column->setSpacing(0);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(1);
    column->addLayout(m_buttons, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("ribbonGroupCaption"));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_caption->setFont(small);
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton *RibbonGroup::addButton(const QString &name, const QString &text, const QString &iconName, QMenu *menu)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(themeIcon(iconName));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::TabFocus);
    // Never squeezed below its text; a narrow window scrolls the page instead.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    if (menu) {
        // The button does not take ownership of the menu, so the caller has to keep it alive. With
        // InstantPopup a click opens the menu at once instead of triggering the button.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    m_buttons->addWidget(button);
    return button;
}

void RibbonGroup::paintEvent(QPaintEvent *)
{
    // A thin line at the right edge separates the groups.
    QPainter p(this);
    p.setPen(kLine);
    p.drawLine(width() - 1, 6, width() - 1, height() - 6);
}

// ---------------------------------------------------------------------------

RibbonPage::RibbonPage(const QString &name, const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(name);
    // Without this attribute a QWidget subclass does not paint its style sheet background by
    // itself.
    setAttribute(Qt::WA_StyledBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 0, 4, 0);
    m_row->setSpacing(4);
    // This stretch stays the last item of the row and holds the groups at the left; addGroup
    // relies on it.
    m_row->addStretch(1);
}

RibbonGroup *RibbonPage::addGroup(const QString &name, const QString &caption)
{
    auto *group = new RibbonGroup(name, caption, this);
    // Before the stretch: with two groups count() is 3, so the new one goes in at index 2.
    m_row->insertWidget(m_row->count() - 1, group);
    return group;
}

// ---------------------------------------------------------------------------

Ribbon::Ribbon(QWidget *parent) : QWidget(parent)
{
    ensureIconTheme();
    setObjectName(QStringLiteral("ribbon"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyle));
    // As high as the pages need (see PageScroll).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 1);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(4, 0, 4, 0);
    top->setSpacing(6);
    m_appButton = new QToolButton(this);
    m_appButton->setProperty("ribbonApp", true);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_appButton->setFocusPolicy(Qt::TabFocus);
    m_appMenu = new QMenu(m_appButton);
    m_appMenu->setObjectName(QStringLiteral("ribbonAppMenu"));
    m_appButton->setMenu(m_appMenu);
    m_appButton->hide();
    top->addWidget(m_appButton, 0, Qt::AlignBottom);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabRibbon"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    m_tabs->setUsesScrollButtons(false);
    top->addWidget(m_tabs, 1, Qt::AlignBottom);
    column->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ribbonPages"));
    column->addWidget(m_stack, 1);

    // Handles changes by mouse, keys and code alike. When it moves on from a hidden tab,
    // setCurrentIndex runs this handler again for the new index, and the outer call returns
    // without touching the stack.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= m_pages.size())
            return;
        // Example: page 1 is shown, page 2 is hidden and the Right key arrives at 2. As 2 is not
        // below m_lastIndex the step is 1, and page 3 is tried next.
        if (!m_tabs->isTabVisible(index)) {
            // Arrow keys may land on a hidden tab: go on in the same direction.
            const int step = index < m_lastIndex ? -1 : 1;
            for (int j = index + step; j >= 0 && j < m_pages.size(); j += step)
                if (m_tabs->isTabVisible(j)) {
                    m_tabs->setCurrentIndex(j);
                    return;
                }
            // No visible tab that way: return to the page shown last, which is then reported again
            // by currentPageChanged.
            if (m_lastIndex >= 0 && m_lastIndex < m_pages.size() && m_tabs->isTabVisible(m_lastIndex)) {
                m_tabs->setCurrentIndex(m_lastIndex);
                return;
            }
        }
        m_lastIndex = index;
        m_stack->setCurrentIndex(index);
        Q_EMIT currentPageChanged(m_pages.at(index)->objectName());
    });
}

void Ribbon::setApplicationButton(const QString &name, const QString &text)
{
    m_appButton->setObjectName(name);
    m_appButton->setText(text);
    m_appButton->show();
}

QAction *Ribbon::addApplicationItem(const QString &name, const QString &text, const QString &iconName)
{
    // With the menu as parent, the action is deleted with it and applicationItem can find it.
    auto *action = new QAction(themeIcon(iconName), text, m_appMenu);
    action->setObjectName(name);
    // Without a footer m_footerSeparator is null, and insertAction then appends.
    m_appMenu->insertAction(m_footerSeparator, action);  // the footer stays last
    return action;
}

void Ribbon::addApplicationSeparator()
{
    m_appMenu->insertSeparator(m_footerSeparator);
}

// The first call builds the footer: a separator and one widget action with a row for the buttons.
// Later calls only add to the row. The returned action is not an entry of the menu itself; the
// button triggers it, so the caller connects to it as to that of a normal item.
QAction *Ribbon::addApplicationFooterButton(const QString &name, const QString &text, const QString &iconName)
{
    if (!m_footer) {
        m_footerSeparator = m_appMenu->addSeparator();
        m_footer = new QWidget(m_appMenu);
        auto *row = new QHBoxLayout(m_footer);
        row->setContentsMargins(8, 4, 8, 4);
        row->addStretch(1);
        auto *holder = new QWidgetAction(m_appMenu);
        holder->setDefaultWidget(m_footer);
        m_appMenu->addAction(holder);
    }
    auto *action = new QAction(themeIcon(iconName), text, m_appMenu);
    action->setObjectName(name);
    auto *button = new QPushButton(action->icon(), text, m_footer);
    button->setObjectName(name);
    button->setAutoDefault(false);
    m_footer->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
        // A click on a widget inside a menu does not close the menu, so it is closed here, before
        // the action can open anything.
        m_appMenu->close();
        action->trigger();
    });
    return action;
}

QAction *Ribbon::applicationItem(const QString &name) const
{
    return m_appMenu->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

RibbonPage *Ribbon::addPage(const QString &name, const QString &title)
{
    // Each page scrolls sideways when the window is too narrow for all its groups.
    auto *scroll = new PageScroll(m_stack);
    scroll->setObjectName(QStringLiteral("ribbonScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new RibbonPage(name, title, scroll);
    scroll->follow(page);
    // The tab comes last: the first tab added becomes current at once, and the currentChanged
    // handler then needs both m_pages and the stack filled.
    m_pages << page;
    m_stack->addWidget(scroll);
    m_tabs->addTab(title);
    return page;
}

// Names are expected to be unique: the first match wins. A miss is logged, so a lookup through
// page() or isPageVisible() logs as well.
int Ribbon::indexOf(const QString &name) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i)->objectName() == name)
            return i;
    qWarning("Ribbon: no page %s", qPrintable(name));
    return -1;
}

RibbonPage *Ribbon::page(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_pages.at(i);
}

RibbonGroup *Ribbon::group(const QString &name) const
{
    return m_stack->findChild<RibbonGroup *>(name);
}

QToolButton *Ribbon::button(const QString &name) const
{
    return m_stack->findChild<QToolButton *>(name);
}

QStringList Ribbon::pageNames() const
{
    QStringList names;
    for (const RibbonPage *p : m_pages)
        names << p->objectName();
    return names;
}

void Ribbon::setPageVisible(const QString &name, bool visible)
{
    const int i = indexOf(name);
    if (i < 0 || m_tabs->isTabVisible(i) == visible)
        return;
    // Read before the tab is hidden, because the tab bar may then choose another current tab by
    // itself.
    const bool wasCurrent = m_tabs->currentIndex() == i;
    m_tabs->setTabVisible(i, visible);
    if (!visible && wasCurrent) {
        // The first visible page from the left, not the nearest: with page 2 of 0 to 3 hidden,
        // page 0 follows. If none is visible, nothing is chosen and currentPage() returns an empty
        // name.
        for (int j = 0; j < m_pages.size(); ++j)
            if (m_tabs->isTabVisible(j)) {
                m_tabs->setCurrentIndex(j);
                break;
            }
    }
}

bool Ribbon::isPageVisible(const QString &name) const
{
    const int i = indexOf(name);
    return i >= 0 && m_tabs->isTabVisible(i);
}

void Ribbon::setCurrentPage(const QString &name)
{
    const int i = indexOf(name);
    if (i < 0)
        return;
    // The tab must be visible first, or the currentChanged handler would pass over it to another
    // page.
    if (!m_tabs->isTabVisible(i))
        m_tabs->setTabVisible(i, true);
    m_tabs->setCurrentIndex(i);
}

QString Ribbon::currentPage() const
{
    const int i = m_tabs->currentIndex();
    if (i < 0 || !m_tabs->isTabVisible(i))
        return {};
    return m_pages.at(i)->objectName();
}

void Ribbon::setButtonVisible(const QString &name, bool visible)
{
    QToolButton *b = button(name);
    Q_ASSERT_X(b, "Ribbon::setButtonVisible", qPrintable(name));
    if (b)
        b->setVisible(visible);
}

void Ribbon::setGroupVisible(const QString &name, bool visible)
{
    RibbonGroup *g = group(name);
    Q_ASSERT_X(g, "Ribbon::setGroupVisible", qPrintable(name));
    if (g)
        g->setVisible(visible);
}

}  // namespace ui
