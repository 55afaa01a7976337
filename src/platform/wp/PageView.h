#pragma once
// Shows a document's pages as the page renderer lays them out for paper, one
// below the other: the zoom only scales the painting, so every zoom shows the
// pages that print.

#include "platform/wp/Pages.h"

#include <QAbstractScrollArea>
#include <memory>

namespace wp {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, PageWidth, WholePage };

    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    // The pages shown; nullptr shows none.
    void setRenderer(std::unique_ptr<PageRenderer> renderer);
    PageRenderer *renderer() const { return m_renderer.get(); }

    void setZoom(int percent);  // fixed zoom, mode Percent
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }
    int zoomPercent() const { return m_zoom; }
    // Pixels per inch the pages are painted at.
    int screenDpi() const;
    int pageCount() const;
    // A page's rectangle in viewport coordinates.
    QRect pageRect(int page) const;

Q_SIGNALS:
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void relayoutPages();
    QSize pagePixels(int page) const;

    std::unique_ptr<PageRenderer> m_renderer;
    ZoomMode m_mode = ZoomMode::PageWidth;
    int m_zoom = 100;
    QList<int> m_tops;  // top of every page in content pixels, and the end
    int m_width = 0;    // widest page in content pixels
};

// The zoom in percent at which the paper fits the room: by its width, or whole.
int fittingZoom(const QSize &paperTwips, const QSize &room, bool wholePage);

}  // namespace wp
