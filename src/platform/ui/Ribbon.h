#pragma once
// A ribbon: an application button with its menu, a tab bar with pages, and on
// each page a row of captioned groups of large tool buttons (icon above text).
// Pages, groups, buttons and menu items carry the object names given to them,
// so the window and its tests find them by name.

#include <QWidget>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(const QString &name, const QString &caption, QWidget *parent);

    // A large button: themed icon above its text. With a menu the button opens it.
    QToolButton *addButton(const QString &name, const QString &text, const QString &iconName,
                           QMenu *menu = nullptr);
    QString caption() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_buttons;
    class QLabel *m_caption;
};

class RibbonPage : public QWidget {
    Q_OBJECT
public:
    RibbonPage(const QString &name, const QString &title, QWidget *parent);

    RibbonGroup *addGroup(const QString &name, const QString &caption);
    QString title() const { return m_title; }

private:
    QHBoxLayout *m_row;
    QString m_title;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    // The application button at the left (object name and text) and its menu.
    void setApplicationButton(const QString &name, const QString &text);
    QToolButton *applicationButton() const { return m_appButton; }
    QMenu *applicationMenu() const { return m_appMenu; }
    QAction *addApplicationItem(const QString &name, const QString &text, const QString &iconName = {});
    void addApplicationSeparator();
    // A button under the items, at the right edge of the menu.
    QAction *addApplicationFooterButton(const QString &name, const QString &text, const QString &iconName = {});
    QAction *applicationItem(const QString &name) const;

    RibbonPage *addPage(const QString &name, const QString &title);
    RibbonPage *page(const QString &name) const;
    RibbonGroup *group(const QString &name) const;
    QToolButton *button(const QString &name) const;
    QStringList pageNames() const;

    // A hidden page loses its tab; when it was the current one the first visible page follows.
    // Choosing a hidden page shows its tab again.
    void setPageVisible(const QString &name, bool visible);
    bool isPageVisible(const QString &name) const;
    void setCurrentPage(const QString &name);
    QString currentPage() const;  // empty when no page is visible

    // Shows or hides a button or a group both ways; unknown names are a programming error.
    void setButtonVisible(const QString &name, bool visible);
    void setGroupVisible(const QString &name, bool visible);

    QTabBar *tabBar() const { return m_tabs; }

Q_SIGNALS:
    void currentPageChanged(const QString &name);

private:
    int indexOf(const QString &name) const;

    QToolButton *m_appButton;
    QMenu *m_appMenu;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    QList<RibbonPage *> m_pages;
    QWidget *m_footer = nullptr;
    QAction *m_footerSeparator = nullptr;  // insertion point for items while a footer exists
    int m_lastIndex = -1;
};

}  // namespace ui
