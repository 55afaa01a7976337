#pragma once
// Shows prepared pages one below the other: zoom (percent, page width, whole
// page), wheel scrolling, current page, page deletion, clicks on prepared
// objects, and edits of texts and check boxes that print and export then use.

#include <QAbstractScrollArea>
#include <QColor>

#include "platform/report/Fwd.h"

namespace report {

class PreviewWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { Percent, PageWidth, WholePage };

    explicit PreviewWidget(QWidget *parent = nullptr);

    // The pages shown (not owned); nullptr shows nothing.
    void setReport(PreparedReport *report);
    PreparedReport *report() const { return m_report; }
    // Call after the pages changed outside the widget (prepared anew, appended).
    void refresh();

    int pageCount() const;
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    // Removes the current page; false when there is none.
    bool deleteCurrentPage();

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    void setZoom(double factor); // 1.0 = 100 %; switches to Percent
    double zoom() const;         // the factor in effect

    void setActiveFrameColor(const QColor &color);
    QColor activeFrameColor() const { return m_frameColor; }

    // Edits of prepared objects; they repaint and are what print and export use.
    bool setObjectText(int page, int object, const QString &text);
    bool toggleCheckBox(int page, int object);

    // Page and object under a point of the viewport; object -1 when none.
    bool hit(const QPoint &viewportPos, int *page, int *object) const;
    // Where a page's top-left corner is in viewport coordinates.
    QPoint pageOrigin(int page) const;

Q_SIGNALS:
    void objectClicked(int page, int object, Qt::KeyboardModifiers modifiers);
    // An object pressed and dragged: the distance in millimetres (the designer moves it).
    void objectDragged(int page, int object, const QPointF &deltaMm, Qt::KeyboardModifiers modifiers);
    void currentPageChanged(int page);
    void pagesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const;
    QRect pageRect(int page) const; // in content coordinates
    void updateLayout();
    void updateCurrentFromScroll();

    PreparedReport *m_report = nullptr;
    ZoomMode m_mode = PageWidth;
    double m_zoom = 1.0;
    int m_current = 0;
    QColor m_frameColor = QColor(0, 0, 128);
    QList<QRect> m_pages;
    int m_pressPage = -1;
    int m_pressObject = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    QSize m_contentSize;
};

} // namespace report
