#pragma once
// A row of controls that takes the width its window gives it. Where the window is
// narrower than the row, the row scrolls sideways (its scroll bar appears, and a
// control that takes the focus is brought into view), so that a window with a long
// row of buttons still fits a small screen and none of its buttons is out of reach.

#include <QScrollArea>

class QHBoxLayout;

namespace ui {

class ScrollRow : public QScrollArea {
public:
    explicit ScrollRow(QWidget *parent = nullptr);

    // The layout the row's controls go into.
    QHBoxLayout *row() const { return m_row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int barHeight() const;

    QWidget *m_inner = nullptr;
    QHBoxLayout *m_row = nullptr;
    bool m_scrolls = false;
};

} // namespace ui
