/*
 * Edits and hit-tests prepared pages in place. A caller takes an index from objectAt and passes it
 * to setText or toggleCheckBox; it holds only while the page and object lists stay unchanged, and
 * bad indexes are refused with false or -1.
 */
#include "platform/report/Prepared.h"

namespace report {

bool PreparedReport::deletePage(int index)
{
    if (index < 0 || index >= pages.size())
        return false;
    pages.removeAt(index);
    return true;
}

bool PreparedReport::setText(int page, int object, const QString &text)
{
    if (page < 0 || page >= pages.size() || object < 0 || object >= pages[page].objects.size())
        return false;
    PreparedObject &o = pages[page].objects[object];
    if (o.kind != ObjectKind::Text)
        return false;
    o.text = text;
    return true;
}

bool PreparedReport::toggleCheckBox(int page, int object)
{
    if (page < 0 || page >= pages.size() || object < 0 || object >= pages[page].objects.size())
        return false;
    QList<PreparedObject> &objects = pages[page].objects;
    PreparedObject &clicked = objects[object];
    if (clicked.kind != ObjectKind::CheckBox)
        return false;
    // The whole group is cleared first, including the clicked box, which is then ticked again.
    // Clicking a ticked box therefore leaves it ticked.
    if (clicked.tag > 0) {
        for (PreparedObject &o : objects)
            if (o.kind == ObjectKind::CheckBox && o.tag == clicked.tag && o.parent == clicked.parent)
                o.checked = false;
        clicked.checked = true;
    } else {
        clicked.checked = !clicked.checked;
    }
    return true;
}

int PreparedReport::objectAt(int page, const QPointF &mm) const
{
    if (page < 0 || page >= pages.size())
        return -1;
    const QList<PreparedObject> &objects = pages.at(page).objects;
    // Small things (check boxes, texts) win over frames and rectangles below them.
    int fallback = -1;
    // Runs backwards because later objects count as lying on top. Rectangles are normalized so
    // that negative widths or heights still match.
    for (int i = int(objects.size()) - 1; i >= 0; --i) {
        const PreparedObject &o = objects.at(i);
        if (o.kind == ObjectKind::Line || !o.rect.normalized().contains(mm))
            continue;
        if (o.kind == ObjectKind::Text || o.kind == ObjectKind::CheckBox)
            return i;
        // Keeps the first match, the topmost, while the search for a text or check box goes on.
        if (fallback < 0)
            fallback = i;
    }
    return fallback;
}

} // namespace report
