#pragma once
// One panel of a status bar: a label, or a button that reacts to clicks and to
// Space/Enter. Fixed width (grown only when the text would not fit), or
// automatic width that follows its text.
// The owner puts the panels into its QStatusBar (or any row layout).

#include <QIcon>
#include <QWidget>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Label, Button };

    // width > 0: fixed width in pixels; 0: as wide as the text needs.
    StatusPanel(const QString &name, Kind kind, int width = 0, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    Qt::Alignment alignment() const { return m_align; }
    void setAlignment(Qt::Alignment align);
    // The dark style shows the text bold; the light one plain.
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);  // a null icon removes the picture
    int panelWidth() const { return m_width; }
    void setPanelWidth(int width);

    // Adds the panel to the bar, right of the panels added before.
    void addTo(QStatusBar *bar);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont textFont() const;

    Kind m_kind;
    QString m_text;
    QIcon m_icon;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    int m_width;
    bool m_bold = false;
    bool m_hover = false;
    bool m_pressed = false;
};

}  // namespace ui
