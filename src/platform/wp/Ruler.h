#pragma once
// The rulers beside the editor's page view: the horizontal one shows the paper in
// centimetres, the page margins, the current paragraph's indents and tab stops
// (the indent markers can be dragged); the vertical one the paper and its top and
// bottom margins. Both follow zoom, scrolling and the cursor's page.

#include <QWidget>

#include "platform/wp/Fwd.h"

namespace wp {

class Ruler : public QWidget {
    Q_OBJECT
public:
    enum class Marker { None, FirstLine, Left, Right };
    static constexpr int Thickness = 22;

    Ruler(Qt::Orientation orientation, Editor *editor);
    Qt::Orientation orientation() const { return m_orientation; }
    // Where a marker of the current paragraph lies, in the ruler's coordinates (x
    // for the horizontal ruler).
    int markerPosition(Marker marker) const;
    // Page edges and margins in the ruler's coordinates: paper start, text start,
    // text end, paper end (x for the horizontal, y for the vertical ruler).
    QList<int> pageEdges() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect currentPage() const;
    double unitsToPixels() const; // format units to screen pixels at the zoom
    Marker markerAt(int x) const;

    Qt::Orientation m_orientation;
    Editor *m_editor;
    Marker m_drag = Marker::None;
    bool m_dragged = false;
};

}  // namespace wp
