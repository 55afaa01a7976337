#pragma once
// Prepared pages: what a report looks like after preparation. Preview, print
// and every export read these, so a text edited or a box ticked in the preview
// is what gets printed.

#include "platform/report/Template.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

namespace report {

struct PreparedObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;   // the template object's name
    QString band;   // the template band's name
    int parent = 0; // the printed band instance it belongs to
    QRectF rect;    // mm on the page; lines run from topLeft to bottomRight
    QString text;
    const Object *style = nullptr; // font, frame, alignment...; owned by the report
    QColor color;                  // effective font / line colour
    QColor background;             // effective background
    QImage image;
    bool checked = false;
    int tag = 0;
};

struct PreparedPage {
    QSizeF size; // mm
    QList<PreparedObject> objects;
};

class PreparedReport {
public:
    QList<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    void clear()
    {
        pages.clear();
        m_templates.clear();
    }
    bool deletePage(int index);

    // Replaces a prepared text (an edit in the preview).
    bool setText(int page, int object, const QString &text);
    // Toggles a check box; boxes with the same tag > 0 in the same printed band
    // behave like radio buttons, so the clicked one ends ticked.
    bool toggleCheckBox(int page, int object);
    // Index of the topmost object at a point (mm) of a page, or -1.
    int objectAt(int page, const QPointF &mm) const;

    // Keeps the templates alive whose objects the prepared ones point to.
    void keepAlive(const std::shared_ptr<const Template> &t) { m_templates << t; }

private:
    QList<std::shared_ptr<const Template>> m_templates;
};

} // namespace report
