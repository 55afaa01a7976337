/*
 * Turns a report template into prepared pages: it reads rows from a data source, lays the objects
 * of each band out in millimetres and breaks them over columns and pages. `Report` holds what a
 * run needs (template, sources, variables, pictures, sums) and answers name lookups, while
 * `Preparation` does the layout and appends to the pages `Report` owns. Template and sources must
 * be set before `prepare()`, which copies the template, runs once over its pages and keeps either
 * the result or an error text. Within a run, bands are first laid out relative to their own top,
 * then placed at the cursor, which tracks column, height and page number. Groups can be rolled
 * back to a snapshot and laid out again, so whatever changes during a run must be part of that
 * snapshot.
 */
#include "platform/report/Report.h"

#include "platform/report/DataSource.h"
#include "platform/report/Render.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace report {

namespace {

// Stands for the total page count until the run is complete.
const QChar kTotalPagesMark(0xE000);

// `None` marks an ordinary name, which goes on to the value lookup.
enum class SystemValue { None, Page, TotalPages };

// Tested before the normal lookup, so a column called "Page" cannot be reached through brackets;
// an object's data field skips this test and can. Case and outer blanks do not matter: "[page#]"
// and "[ PAGE ]" both give the page number.
SystemValue systemValue(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("PAGE#") || n == QLatin1String("PAGE"))
        return SystemValue::Page;
    if (n == QLatin1String("TOTALPAGES#") || n == QLatin1String("TOTALPAGES"))
        return SystemValue::TotalPages;
    return SystemValue::None;
}

// Decides whether a colour rule's gate is open. Text counts as true when it says "true" or "wahr"
// in upper or lower case, or is a number other than 0; empty or other text is false.
bool isTrue(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("wahr"))
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

// `Report::toNumber` reports empty text as a valid 0, so the extra test on the text keeps an empty
// value from counting as zero. "0,00" is zero, "" and "abc" are not.
bool isZero(const QVariant &v)
{
    bool ok = false;
    const double d = Report::toNumber(v, &ok);
    return ok && d == 0 && !v.toString().trimmed().isEmpty();
}

// A value as a date where it is one: a date, a timestamp or ISO text ("2024-10-01",
// "2024-10-01T08:00:00", as a file database stores them); anything else unchanged.
QVariant asDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // The length test comes first because `at(4)` and `at(7)` need a text that long.
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
        // A longer text is taken for a timestamp only when a digit follows the separator:
        // "2024-10-01 08:00" becomes the date, while "2024-10-01 Nachtrag" stays whole.
        const bool time = text.size() > 11 && (text.at(10) == QLatin1Char('T') || text.at(10) == QLatin1Char(' ')) &&
                          text.at(11).isDigit();
        if (d.isValid() && (text.size() == 10 || time))
            return d;
    }
    return value;
}

} // namespace

// One preparation run over the template's pages.
class Preparation {
public:
    Preparation(Report &report, std::shared_ptr<const Template> snapshot)
        : r(report), t(std::move(snapshot)), out(report.m_prepared)
    {
    }

    // All or nothing: when one template page fails, the pages this run appended are removed again
    // and those of earlier runs stay.
    bool run()
    {
        runStart = out.pageCount();
        for (const Page &p : t->pages) {
            if (!preparePage(p)) {
                while (out.pageCount() > runStart)
                    out.pages.removeLast();
                return false;
            }
        }
        // The total covers this run alone: with 3 pages already prepared and 2 added, the mark
        // becomes "2". It can only be filled in here, because the count is not known while bands
        // are laid out.
        const QString total = QString::number(out.pageCount() - runStart);
        for (int i = runStart; i < out.pageCount(); ++i)
            for (PreparedObject &o : out.pages[i].objects)
                if (o.text.contains(kTotalPagesMark))
                    o.text.replace(kTotalPagesMark, total);
        return true;
    }

private:
    // Where the next band goes. The page number runs on from one template page to the next, since
    // `preparePage` does not reset it.
    struct Cursor {
        int column = 0;
        double y = 0;
        int pageNo = 0;
        // Lets bands that ask for a new page skip the break while the page holds only headers,
        // which avoids empty pages.
        bool dataOnPage = false;
        // True while the column holds nothing but repeated headers. Moving on to another column
        // would then gain no room, so the code splits or cuts instead.
        bool atColumnTop = true;
    };

    // Everything a rollback must restore. Pages and objects are only ever appended, and objects
    // only to the last page, so two counts are enough to undo the output.
    struct Snapshot {
        bool valid = false;
        int row = 0;
        int pages = 0;
        int objects = 0;
        Cursor cursor;
        QHash<QString, double> sums;
        QList<int> groupRows;
        int bandInstance = 0;
    };

    // Keeps the first message, which comes from the innermost failure, and returns false so that
    // callers can write `return fail(...)`.
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = QStringLiteral("Listenvorlage „%1“, %2").arg(t->name, message);
        return false;
    }

    // --- values -----------------------------------------------------------

    bool evaluateText(const Object &o, const Band *band, QString *text)
    {
        // A data field takes precedence over the object's text, which is then not looked at.
        if (!o.dataField.isEmpty()) {
            QVariant v;
            if (!r.lookup(o.dataField, &v, 0))
                return failValue(o, band, o.dataField);
            if (o.dateFormat)
                v = asDate(v);
            *text = (o.hideZero && isZero(v)) ? QString() : Report::formatValue(v);
            return true;
        }
        const QString &src = o.text;
        QString result;
        result.reserve(src.size());
        int i = 0;
        while (i < src.size()) {
            const QChar c = src.at(i);
            if (c != QLatin1Char('[')) {
                result += c;
                ++i;
                continue;
            }
            // The expression runs to the matching bracket; inner brackets belong to the name.
            int depth = 0;
            // Counting depth keeps inner brackets in the name: for "[a[1]]" the depth goes 1, 2,
            // 1, 0, and the name is "a[1]".
            int end = -1;
            for (int j = i; j < src.size(); ++j) {
                if (src.at(j) == QLatin1Char('['))
                    ++depth;
                else if (src.at(j) == QLatin1Char(']') && --depth == 0) {
                    end = j;
                    break;
                }
            }
            // An opening bracket that is never closed is no expression; the remaining text is
            // printed as it stands.
            if (end < 0) {
                result += src.mid(i);
                break;
            }
            const QString name = src.mid(i + 1, end - i - 1);
            i = end + 1;
            // The `continue` statements below go on with the `while` loop, not with the switch;
            // `i` already stands behind the closing bracket.
            switch (systemValue(name)) {
            case SystemValue::Page:
                result += QString::number(cursor.pageNo);
                continue;
            case SystemValue::TotalPages:
                result += kTotalPagesMark;
                continue;
            case SystemValue::None:
                break;
            }
            QVariant v;
            if (!r.lookup(name, &v, 0))
                return failValue(o, band, name);
            if (o.dateFormat)
                v = asDate(v);
            // Hiding a zero drops this one value only. With "Rest: [x]" and x = 0 the text "Rest:
            // " still prints.
            if (!(o.hideZero && isZero(v)))
                result += Report::formatValue(v);
        }
        *text = result;
        return true;
    }

    // `band` is null for objects that stand directly on the page, so the message then names the
    // object alone.
    bool failValue(const Object &o, const Band *band, const QString &name)
    {
        const QString place = band ? QStringLiteral("Band „%1“, Objekt „%2“").arg(band->name, o.name)
                                   : QStringLiteral("Objekt „%1“").arg(o.name);
        return fail(QStringLiteral("%1: der Ausdruck „[%2]“ hat keinen Wert").arg(place, name));
    }

    // Works on the text already evaluated, so it must run after `evaluateText`. When the gate has
    // no value or is not true, the object keeps its own colours and its text is not trimmed
    // either.
    void applyColorRule(const Object &o, PreparedObject &p)
    {
        const ColorRule *rule = o.colorRule.isEmpty() ? nullptr : t->colorRule(o.colorRule);
        if (!rule)
            return;
        if (!rule->gate.isEmpty()) {
            QVariant gate;
            if (!r.lookup(rule->gate, &gate, 0) || !isTrue(gate))
                return;
        }
        // The comparison uses the trimmed text in any case; the printed text loses its blanks only
        // when the rule asks for it.
        const QString text = p.text.trimmed();
        if (rule->trim)
            p.text = text;
        QColor color = rule->otherwise;
        // The first hit wins. Unless the match is exact, a case lists characters and the first
        // character of the text is looked up in it: "Bar" hits a case "ABC" but not "XYZ".
        for (const ColorCase &c : rule->cases) {
            const bool hit = rule->match == ColorRule::Exact
                                 ? text == c.text
                                 : (!text.isEmpty() && !c.text.isEmpty() && c.text.contains(text.at(0)));
            if (hit) {
                color = c.color;
                break;
            }
        }
        // Without a hit and without a valid default colour, the object's own colours stay.
        if (!color.isValid())
            return;
        if (rule->target == ColorRule::Font)
            p.color = color;
        else
            p.background = color;
    }

    // --- bands ------------------------------------------------------------

    struct Laid {
        // Rectangles count from the band's own top-left corner until `place` moves them onto the
        // page.
        QList<PreparedObject> objects;
        double height = 0;
    };

    // Evaluates and measures a band without printing it. That makes it usable for a mere height
    // check, but the result holds the page number and row values of this moment and must be laid
    // out again after a page change.
    bool layBand(const Band &band, Laid *laid)
    {
        laid->objects.clear();
        double height = band.height;
        // Gives all objects of one printed band the same parent number. Layouts made only for
        // measuring use up numbers too, so the numbers may have gaps.
        const int instance = ++bandInstance;
        for (const Object &o : band.objects) {
            PreparedObject p;
            p.kind = o.kind;
            p.name = o.name;
            p.band = band.name;
            p.parent = instance;
            p.rect = o.geometry;
            // Points into the template copy of this run, which therefore has to live as long as
            // the prepared pages.
            p.style = &o;
            p.color = o.color;
            p.background = o.background;
            if (!fillObject(o, &band, p))
                return false;
            // A stretching text only grows. A designed height of 5 mm stays with a need of 4 mm
            // and becomes 12 mm with a need of 12 mm; text rotated by 90 keeps its designed
            // height.
            if (o.kind == ObjectKind::Text && o.stretch != Stretch::None && !p.text.isEmpty()) {
                const double need =
                    o.rotation == 90 ? o.geometry.height() : textHeight(o, p.text, o.geometry.width());
                p.rect.setHeight(qMax(o.geometry.height(), need));
            }
            // Only a stretching band follows its contents; any other keeps its designed height,
            // even when an object reaches further down.
            if (band.stretch)
                height = qMax(height, p.rect.bottom());
            laid->objects << p;
        }
        // Needs a second pass, because the final height is known only after all objects were
        // measured. Texts are extended but never shortened here, while other objects get the
        // band's height as their exact bottom.
        for (PreparedObject &p : laid->objects)
            if (p.style->kind == ObjectKind::Text && p.style->stretch == Stretch::Max)
                p.rect.setBottom(qMax(p.rect.bottom(), height));
            else if (p.style->kind != ObjectKind::Text && p.style->stretch == Stretch::Max)
                p.rect.setBottom(height);
        laid->height = height;
        return true;
    }

    // Fills in an object's content for both band objects and page objects. Only a name without a
    // value is an error; picture data that cannot be decoded leaves the image null and the run
    // goes on.
    bool fillObject(const Object &o, const Band *band, PreparedObject &p)
    {
        switch (o.kind) {
        case ObjectKind::Text:
            if (!evaluateText(o, band, &p.text))
                return false;
            applyColorRule(o, p);
            return true;
        case ObjectKind::Picture: {
            // Order of precedence: a picture set by the program under the object's name, then the
            // data field, then the image stored in the template. The key is in lower case, as
            // `setPicture` stores it.
            const QImage set = r.m_pictures.value(o.name.toLower());
            if (!set.isNull()) {
                p.image = set;
            } else if (!o.dataField.isEmpty()) {
                QVariant v;
                if (!r.lookup(o.dataField, &v, 0))
                    return failValue(o, band, o.dataField);
                if (v.typeId() == QMetaType::QByteArray)
                    p.image = QImage::fromData(v.toByteArray());
                else if (v.canConvert<QImage>())
                    p.image = v.value<QImage>();
            } else if (!o.imageData.isEmpty()) {
                p.image = QImage::fromData(o.imageData);
            }
            return true;
        }
        case ObjectKind::CheckBox:
            p.checked = o.checked;
            p.tag = o.tag;
            return true;
        case ObjectKind::Line:
        case ObjectKind::Rect:
            return true;
        }
        return true;
    }

    // Takes each object as a copy, so the laid band keeps its own coordinates. Objects go to the
    // last page, so any break must have happened before.
    void place(const Laid &laid, double x)
    {
        PreparedPage &pg = out.pages.last();
        for (PreparedObject p : laid.objects) {
            p.rect.translate(x, cursor.y);
            pg.objects << p;
        }
        cursor.y += laid.height;
    }

    double columnX() const { return area.left() + cursor.column * (page->columnWidth() + page->columnGap); }

    // Prints across all columns at a given height and restores the cursor; a caller that wants to
    // go on below the band has to add `height` itself. Nothing is broken here, the band is placed
    // in one piece.
    bool printFullWidth(const Band *band, double y, double *height = nullptr)
    {
        if (!band)
            return true;
        Laid laid;
        if (!layBand(*band, &laid))
            return false;
        const double keepY = cursor.y;
        cursor.y = y;
        place(laid, area.left());
        cursor.y = keepY;
        if (height)
            *height = laid.height;
        return true;
    }

    // Splits a laid band at `room` mm into what fits and the rest (from 0 in its own
    // coordinates). Stretched texts go on line by line and lines and frames go on in
    // both parts; any other object crossing the cut moves whole to the rest when a fresh
    // column holds it, else it is cut (`cut`). False when nothing but lines would fit.
    static bool splitLaid(const Laid &laid, double room, double freshRoom, Laid *head, Laid *rest, bool *cut)
    {
        // Goes through the objects one by one: above the cut, below it, or across it. `progress`
        // is set once something other than a line or frame reaches the head; without it the caller
        // would print an empty part.
        head->objects.clear();
        rest->objects.clear();
        bool progress = false;
        double restHeight = 0;
        for (PreparedObject p : laid.objects) {
            const QRectF r = p.rect;
            const bool frame = p.kind == ObjectKind::Line || p.kind == ObjectKind::Rect;
            const bool fills = p.style && p.style->stretch == Stretch::Max;
            // The small tolerance, here and in the other height checks, absorbs rounding, so that
            // an object ending exactly at the edge still fits.
            if (r.bottom() <= room + 1e-6) {
                head->objects << p;
                progress = progress || !frame;
                continue;
            }
            if (r.top() >= room - 1e-6) {
                p.rect.translate(0, -room);
                rest->objects << p;
                // Objects that fill the band are left out of the height of the rest, since they
                // are fitted to that height at the end.
                if (!fills)
                    restHeight = qMax(restHeight, p.rect.bottom());
                continue;
            }
            // The part below the cut, starting at the top of the rest: with 20 mm of room, an
            // object from 5 to 30 mm leaves a tail from 0 to 10 mm.
            PreparedObject tail = p;
            tail.rect = QRectF(r.left(), 0, r.width(), r.bottom() - room);
            if (frame) {
                p.rect.setBottom(room);
                head->objects << p;
                rest->objects << tail;
                if (!fills)
                    restHeight = qMax(restHeight, tail.rect.bottom());
                continue;
            }
            // Rotated text cannot be divided between lines and is handled like a picture further
            // down.
            if (p.kind == ObjectKind::Text && p.style && p.style->rotation != 90) {
                const auto [first, more] = p.text.isEmpty() ? std::pair<QString, QString>()
                                                            : splitTextAt(*p.style, p.text, r.width(), room - r.top());
                // When not even one line fits, the text falls through to the code below, which
                // moves it whole or cuts it.
                if (!first.isEmpty() || p.text.isEmpty()) {
                    p.text = first;
                    p.rect.setBottom(room);
                    head->objects << p;
                    progress = progress || !first.isEmpty();
                    tail.text = more;
                    // The tail is measured anew from the text that is left, as its designed height
                    // no longer says anything about it. A cell without remaining text goes on only
                    // if it fills the band.
                    tail.rect.setHeight(more.isEmpty() ? 0 : textHeight(*p.style, more, r.width()));
                    if (!more.isEmpty() || fills)
                        rest->objects << tail;
                    restHeight = qMax(restHeight, tail.rect.bottom());
                    continue;
                }
            }
            // A crossing object moves on only if it is no taller than a fresh column; a taller one
            // would never fit anywhere and so is cut at the edge.
            if (r.height() <= freshRoom + 1e-6) {
                p.rect.moveTop(0);
                rest->objects << p;
                restHeight = qMax(restHeight, p.rect.bottom());
            } else {
                p.rect.setBottom(room);
                head->objects << p;
                *cut = true;
                progress = true;
            }
        }
        // Only lines and empty cells left: the band ends here.
        if (restHeight <= 1e-6)
            rest->objects.clear();
        // Cells that fill their band fill each part.
        for (PreparedObject &p : rest->objects)
            if (p.style && p.style->stretch == Stretch::Max)
                p.rect.setBottom(restHeight);
        // The head takes the full room, so placing it moves the cursor to the foot of the column.
        head->height = room;
        rest->height = restHeight;
        return progress;
    }

    // The band as far as `room` reaches; what lies below is left out.
    static void cutLaid(const Laid &laid, double room, Laid *head)
    {
        head->objects.clear();
        for (PreparedObject p : laid.objects) {
            if (p.rect.top() >= room - 1e-6)
                continue;
            p.rect.setBottom(qMin(p.rect.bottom(), room));
            head->objects << p;
        }
        head->height = room;
    }

    // A plain line at the foot of a band that had to be cut, so the list never hides it.
    void addCutNotice(Laid *laid) const
    {
        // Static, because the prepared object keeps a pointer to its style beyond the run, and
        // this style is not part of the template.
        static const Object notice = [] {
            Object o;
            o.kind = ObjectKind::Text;
            o.name = QStringLiteral("ZeileGekuerzt");
            o.fontSize = 8;
            o.italic = true;
            o.color = Qt::red;
            o.background = Qt::white;
            o.alignment = Qt::AlignRight | Qt::AlignVCenter;
            return o;
        }();
        PreparedObject p;
        p.kind = ObjectKind::Text;
        p.name = notice.name;
        p.parent = bandInstance;
        p.style = &notice;
        p.color = notice.color;
        p.background = notice.background;
        p.text = QStringLiteral("Zeile gekürzt: ihr Inhalt passt nicht auf eine Seite");
        // At most 4 mm high and standing on the lower edge: a part of 50 mm gets the notice from
        // 46 to 50 mm, a part of 3 mm is covered in full.
        const double h = qMin(4.0, laid->height);
        p.rect = QRectF(0, laid->height - h, page->columnWidth(), h);
        laid->objects << p;
    }

    // Prints a band into the current column, breaking to the next column or page first when it
    // does not fit; a band taller than a column goes on in the next columns and pages.
    bool printInColumn(const Band &band, bool isData = true)
    {
        Laid laid;
        if (!layBand(band, &laid))
            return false;
        const double freshRoom = bottom - columnTop;
        // A band that fits a fresh column moves there in one piece. With the lower limit at 280
        // and the column top at 30, a 40 mm band at 260 moves on, while one of 300 mm starts here
        // and is split. At the top of a column there is nothing to gain by moving.
        if (cursor.y + laid.height > bottom + 1e-6 && !cursor.atColumnTop && laid.height <= freshRoom + 1e-6) {
            if (!nextColumn())
                return false;
            if (!layBand(band, &laid)) // page counters may have changed
                return false;
        }
        while (cursor.y + laid.height > bottom + 1e-6) {
            const double room = bottom - cursor.y;
            Laid head, rest;
            bool cut = false;
            // Nothing useful fits into the room left, so the whole band is tried again in the next
            // column. Only at the top of a column, where that would repeat without end, is it cut.
            if (!splitLaid(laid, room, freshRoom, &head, &rest, &cut)) {
                if (!cursor.atColumnTop) {
                    if (!nextColumn())
                        return false;
                    continue;
                }
                cutLaid(laid, room, &head);
                // Emptying the rest ends the loop after the head was placed.
                rest = Laid();
                cut = true;
            }
            if (cut)
                addCutNotice(&head);
            place(head, columnX());
            // Headers repeated by `startColumn` pass false, so a column that holds only them still
            // counts as fresh.
            if (isData) {
                cursor.dataOnPage = true;
                cursor.atColumnTop = false;
            }
            laid = rest;
            if (laid.objects.isEmpty())
                break;
            if (!nextColumn())
                return false;
        }
        place(laid, columnX());
        if (isData) {
            cursor.dataOnPage = true;
            cursor.atColumnTop = false;
        }
        // Child bands follow their parent directly and may have children themselves, hence the
        // recursion. Each child can break to a new column on its own.
        for (const Band *child : children.value(band.name.toLower()))
            if (!printInColumn(*child, isData))
                return false;
        return true;
    }

    // The page must be in the list before anything prints, because `place` writes to the last one.
    bool startPage()
    {
        PreparedPage pg;
        pg.size = page->size();
        out.pages << pg;
        ++cursor.pageNo;
        cursor.column = 0;
        cursor.dataOnPage = false;
        cursor.y = area.top();
        // Stays 0 without a page header, since `printFullWidth` does not touch the height when
        // there is no band.
        double h = 0;
        if (!printFullWidth(pageHeader, cursor.y, &h))
            return false;
        cursor.y += h;
        // The title prints once per run, because the page number runs on over all template pages.
        if (cursor.pageNo == 1 && reportTitle) {
            if (!printFullWidth(reportTitle, cursor.y, &h))
                return false;
            cursor.y += h;
        }
        // Further columns of this page begin here too, below the page header and, on the first
        // page, below the title.
        columnTop = cursor.y;
        return startColumn();
    }

    bool startColumn()
    {
        // Set before the headers print, so that they are not pushed to yet another column, which
        // would start this method again.
        cursor.atColumnTop = true;
        if (columnHeader && master && !printInColumn(*columnHeader, false))
            return false;
        // Only groups already opened are repeated. The callers lower `activeGroups` to keep a
        // header from appearing twice.
        for (int level = 0; level < activeGroups; ++level)
            if (groups[level]->repeatHeader && !printInColumn(*groups[level], false))
                return false;
        cursor.atColumnTop = true;
        return true;
    }

    bool endPage()
    {
        if (!pageFooter)
            return true;
        // Stands at the lower edge of the printable area, wherever the data ended; `bottom`
        // already leaves this room free.
        return printFullWidth(pageFooter, area.bottom() - pageFooter->height);
    }

    // The column footer goes right below the column's last band, in the room kept for it.
    bool endColumn()
    {
        // A column without data gets no footer.
        if (!columnFooter || !master || cursor.atColumnTop)
            return true;
        Laid laid;
        if (!layBand(*columnFooter, &laid))
            return false;
        place(laid, columnX());
        return true;
    }

    // With 2 columns, a break in column 0 goes on in column 1 at `columnTop`; the next one ends
    // the page. Bands laid out before this call may show an outdated page number.
    bool nextColumn()
    {
        if (cursor.column + 1 < page->columns) {
            if (!endColumn())
                return false;
            ++cursor.column;
            cursor.y = columnTop;
            return startColumn();
        }
        return newPage();
    }

    // The order matters: both footers belong to the old page and must print before `startPage`
    // appends the new one.
    bool newPage() { return endColumn() && endPage() && startPage(); }

    // --- rows ---------------------------------------------------------------

    bool seek(int row)
    {
        if (!source->seek(row))
            return false;
        // Runs after each successful seek, including the jumps back for group footers and for a
        // restarted group, so the hook can meet the same row more than once.
        if (r.m_rowHook)
            r.m_rowHook(*source, row);
        return true;
    }

    // Groups are compared by formatted text, so two values that print alike belong to the same
    // group. The condition may stand in brackets or without them.
    bool groupValue(int level, QString *value)
    {
        QVariant v;
        const QString expr = groups[level]->condition.trimmed();
        QString name = expr;
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        if (!r.lookup(name, &v, 0))
            return fail(QStringLiteral("Gruppenkopf „%1“: die Bedingung „%2“ hat keinen Wert")
                            .arg(groups[level]->name, expr));
        *value = Report::formatValue(v);
        return true;
    }

    // Level of the outermost group whose condition differs for the current row; groups.size() when none.
    bool changedLevel(const QStringList &previous, QStringList *now, int *level)
    {
        now->clear();
        *level = int(groups.size());
        // Goes on after the first difference, because the caller needs the values of all levels
        // for the next comparison.
        for (int i = 0; i < groups.size(); ++i) {
            QString v;
            if (!groupValue(i, &v))
                return false;
            *now << v;
            // A level without a previous value counts as changed, as on the first row or after a
            // restart. From [A, 1] to [A, 2] the result is 1, from [A, 1] to [B, 1] it is 0.
            if (*level == groups.size() && (i >= previous.size() || previous.at(i) != v))
                *level = i;
        }
        return true;
    }

    // A sum names the group header that sets it back to 0; a sum that names none keeps adding up
    // over the run.
    void resetSums(const Band &header)
    {
        for (const Sum &s : t->sums)
            if (s.reset.compare(header.name, Qt::CaseInsensitive) == 0)
                r.m_sums[s.name.toLower()] = 0;
    }

    // Sums without a band belong to the data band. A value that is no number adds 0, but a name
    // without a value stops the run.
    bool addSums(const Band &band)
    {
        for (const Sum &s : t->sums) {
            const QString target = s.band.isEmpty() ? master->name : s.band;
            if (target.compare(band.name, Qt::CaseInsensitive) != 0)
                continue;
            bool literal = false;
            // A plain number is used directly, without a lookup: the expression "1" counts the
            // rows.
            QVariant v = s.expression.trimmed().toDouble(&literal);
            if (!literal && !r.lookup(s.expression, &v, 0))
                return fail(QStringLiteral("Summe „%1“: der Ausdruck „%2“ hat keinen Wert")
                                .arg(s.name, s.expression));
            r.m_sums[s.name.toLower()] += Report::toNumber(v);
        }
        return true;
    }

    // Needs a started page, as it reads the object count of the last one.
    Snapshot snapshot(int row) const
    {
        Snapshot s;
        s.valid = true;
        s.row = row;
        s.pages = out.pageCount();
        s.objects = int(out.pages.last().objects.size());
        s.cursor = cursor;
        s.sums = r.m_sums;
        s.groupRows = groupRows;
        s.bandInstance = bandInstance;
        return s;
    }

    // Pages go first, so that the last page is again the one the snapshot was taken on; only then
    // does the object count fit. The data source is not moved back, the caller has to seek.
    void rollback(const Snapshot &s)
    {
        while (out.pageCount() > s.pages)
            out.pages.removeLast();
        QList<PreparedObject> &objects = out.pages.last().objects;
        objects.resize(s.objects);
        cursor = s.cursor;
        r.m_sums = s.sums;
        groupRows = s.groupRows;
        bandInstance = s.bandInstance;
    }

    bool printGroupHeader(int level, int row)
    {
        const Band &header = *groups[level];
        // Comes before the snapshot, so a group that is laid out again does not also repeat this
        // break.
        if (header.newPage && cursor.dataOnPage && !newPage())
            return false;
        keep[level] = Snapshot();
        // No snapshot at the top of a column, where a second try would gain nothing, and none for
        // the row a restart began with. Without the latter, a group longer than a column would be
        // restarted forever; so it simply runs on over the break.
        if (header.keepTogether && !cursor.atColumnTop && row != retryRow)
            keep[level] = snapshot(row);
        activeGroups = level; // a header is never repeated above itself
        if (!printInColumn(header))
            return false;
        activeGroups = level + 1;
        // Follows the header, so the group starts counting with its first row.
        resetSums(header);
        return true;
    }

    // Group headers never stand alone at the foot of a column: they need room for the first row too.
    bool keepHeadersWithRow(int level)
    {
        if (cursor.atColumnTop)
            return true;
        // Measures only: with a header of 8 mm and a row of 5 mm, 13 mm must be free. At 270 with
        // the limit at 280 the column is changed first.
        double need = 0;
        Laid laid;
        for (int l = level; l < groups.size(); ++l) {
            if (groups[l]->newPage && cursor.dataOnPage)
                return true; // that header begins a new page anyway
            if (!layBand(*groups[l], &laid))
                return false;
            need += laid.height;
        }
        if (!layBand(*master, &laid))
            return false;
        need += laid.height;
        // False only when the break itself failed.
        return cursor.y + need <= bottom + 1e-6 || nextColumn();
    }

    // One pass per row: open the groups that changed, print the row, add it to the sums, look
    // ahead, close the groups that end. `have` says whether the source stands on a row; with none,
    // nothing prints here.
    bool runData(bool have)
    {
        QStringList values;
        keep = QList<Snapshot>(groups.size());
        groupRows = QList<int>(groups.size(), 0);
        int row = 0;
        bool first = true;
        while (have) {
            int level = 0;
            QStringList now;
            if (!changedLevel(values, &now, &level))
                return false;
            if (first)
                level = 0;
            values = now;
            if (level < groups.size() && !keepHeadersWithRow(level))
                return false;
            // A change on an outer level also opens all groups inside it again, from the outside
            // in.
            for (int l = level; l < groups.size(); ++l) {
                if (!printGroupHeader(l, row))
                    return false;
                groupRows[l] = 0;
            }
            if (master->newPage && cursor.dataOnPage && !newPage())
                return false;
            // The sums take in the row only after it has been printed; the footers that follow see
            // it included.
            if (!printInColumn(*master) || !addSums(*master))
                return false;
            for (int &count : groupRows)
                ++count;
            first = false;
            // Looks one row ahead, as only the next row shows whether a group ends here.
            have = seek(row + 1);
            int ends = int(groups.size());
            if (have) {
                QStringList next;
                if (!changedLevel(values, &next, &ends))
                    return false;
            } else {
                // After the last row all groups end, from level 0 on.
                ends = 0;
            }
            if (ends < groups.size()) {
                if (have && !seek(row)) // footers see the group's last row
                    return fail(
                        QStringLiteral("die Datenquelle „%1“ kann nicht zurückspringen").arg(source->name()));
                int restart = -1;
                // Footers close from the inside out, the reverse of the headers.
                for (int l = int(groups.size()) - 1; l >= ends; --l) {
                    // A footer can be left out when its group had a single row.
                    const bool hidden = footers[l] && footers[l]->hideForSingleRow && groupRows[l] == 1;
                    if (footers[l] && !hidden && !printInColumn(*footers[l]))
                        return false;
                    // Lowered after the footer has printed, so a footer that moves to a new column
                    // still gets its group's repeated header.
                    activeGroups = l;
                    const Snapshot s = keep[l];
                    keep[l] = Snapshot();
                    // A different page or column than at the start means the group was torn apart.
                    // Footers of inner groups printed just now vanish with the rollback, and the
                    // outer groups stay open.
                    if (s.valid && (s.cursor.pageNo != cursor.pageNo || s.cursor.column != cursor.column)) {
                        // The group did not fit where it began: lay it out again from a fresh column.
                        rollback(s);
                        if (!nextColumn())
                            return false;
                        restart = s.row;
                        activeGroups = l;
                        break;
                    }
                }
                if (restart >= 0) {
                    // Remembered so that `printGroupHeader` takes no new snapshot for this row.
                    retryRow = restart;
                    row = restart;
                    have = seek(row);
                    // Outer groups still run: only the rolled-back levels start again.
                    values = values.mid(0, activeGroups);
                    first = values.isEmpty();
                    continue;
                }
                // Returns to the row the look-ahead had found, since the footers needed the one
                // before.
                if (have && !seek(row + 1))
                    return false;
            }
            ++row;
        }
        activeGroups = 0;
        return true;
    }

    // Prepares one template page, which may give many output pages. Bands are sorted by kind first
    // and groups paired with their footers, because `startPage` already prints headers and needs
    // the limits worked out here.
    bool preparePage(const Page &p)
    {
        page = &p;
        area = p.printArea();
        // The pointers outlive a call, so bands of the previous template page must be cleared
        // first.
        pageHeader = pageFooter = reportTitle = columnHeader = columnFooter = master = summary = nullptr;
        groups.clear();
        footers.clear();
        children.clear();
        QList<const Band *> footerList;
        for (const Band &b : p.bands) {
            switch (b.kind) {
            case BandKind::PageHeader:
                pageHeader = &b;
                break;
            case BandKind::PageFooter:
                pageFooter = &b;
                break;
            case BandKind::ReportTitle:
                reportTitle = &b;
                break;
            case BandKind::ColumnHeader:
                columnHeader = &b;
                break;
            case BandKind::ColumnFooter:
                columnFooter = &b;
                break;
            case BandKind::Summary:
                summary = &b;
                break;
            case BandKind::GroupHeader:
                groups << &b;
                break;
            case BandKind::GroupFooter:
                footerList << &b;
                break;
            case BandKind::Child:
                children[b.parentBand.toLower()] << &b;
                break;
            case BandKind::MasterData:
                if (master)
                    return fail(QStringLiteral("Seite „%1“: mehr als ein Datenband").arg(p.name));
                master = &b;
                break;
            }
        }
        if (!groups.isEmpty() && !master)
            return fail(QStringLiteral("Gruppenkopf „%1“ ohne Datenband").arg(groups.first()->name));
        // A footer names its header; without a name, footers pair with headers from the inside out.
        footers = QList<const Band *>(groups.size(), nullptr);
        // Headers stand from the outside in: of three, the first unnamed footer gets level 2, the
        // next level 1.
        int unnamed = int(groups.size()) - 1;
        for (const Band *f : footerList) {
            int level = -1;
            for (int i = 0; i < groups.size(); ++i)
                if (!f->parentBand.isEmpty() &&
                    groups[i]->name.compare(f->parentBand, Qt::CaseInsensitive) == 0)
                    level = i;
            if (f->parentBand.isEmpty())
                level = unnamed--;
            // Rejects a footer without a header as well as a second footer for the same one.
            if (level < 0 || level >= groups.size() || footers[level])
                return fail(QStringLiteral("Gruppenfuß „%1“ ohne passenden Gruppenkopf").arg(f->name));
            footers[level] = f;
        }
        // The lower limit for column content. A printable area down to 287 with a page footer of
        // 10 and a column footer of 7 leaves 270, so both footers always find their room.
        bottom = area.bottom() - (pageFooter ? pageFooter->height : 0) -
                 (columnFooter && master ? columnFooter->height : 0);
        activeGroups = 0;
        retryRow = -1;

        // The first row is current before the first page, so its page header sees it.
        bool haveRow = false;
        if (master) {
            source = r.dataSource(master->dataSource);
            if (!source)
                return fail(QStringLiteral("Band „%1“: keine Datenquelle%2")
                                .arg(master->name, master->dataSource.isEmpty()
                                                       ? QString()
                                                       : QStringLiteral(" „%1“").arg(master->dataSource)));
            // From here on, names without a source refer to this source's current row.
            r.m_current = source;
            // False for a source without rows; the page is still made, with its headers and
            // footers but without rows.
            haveRow = seek(0);
        }
        if (!startPage())
            return false;
        if (p.bands.isEmpty() || !p.objects.isEmpty()) {
            // Page objects print once, on the page just started, and are not repeated on the pages
            // that the data adds.
            for (const Object &o : p.objects) {
                PreparedObject po;
                po.kind = o.kind;
                po.name = o.name;
                po.parent = ++bandInstance;
                // Objects placed on the page outside any band stand in the printable
                // area like everything else: their geometry counts from the margins.
                po.rect = o.geometry.translated(area.topLeft());
                po.style = &o;
                po.color = o.color;
                po.background = o.background;
                if (!fillObject(o, nullptr, po))
                    return false;
                out.pages.last().objects << po;
            }
        }
        // The order fixes the layout: rows, column footer, summary, and the page footer last.
        if (master && (!runData(haveRow) || !endColumn()))
            return false;
        if (summary && !printInColumn(*summary))
            return false;
        return endPage();
    }

    Report &r;
    std::shared_ptr<const Template> t;
    PreparedReport &out;
    QString error;
    int runStart = 0;

    const Page *page = nullptr;
    QRectF area;
    double bottom = 0;
    double columnTop = 0;
    Cursor cursor;
    int bandInstance = 0;

    const Band *pageHeader = nullptr;
    const Band *pageFooter = nullptr;
    const Band *reportTitle = nullptr;
    const Band *columnHeader = nullptr;
    const Band *columnFooter = nullptr;
    const Band *master = nullptr;
    const Band *summary = nullptr;
    QList<const Band *> groups;
    QList<const Band *> footers;
    QHash<QString, QList<const Band *>> children;
    // Number of groups open at the moment, counted from the outside; `startColumn` repeats the
    // headers of just these.
    int activeGroups = 0;
    // One entry per group level, valid only while a group that is to stay together is running.
    QList<Snapshot> keep;
    QList<int> groupRows; // rows printed in each running group
    // Row from which a group was restarted, or -1, which matches no row.
    int retryRow = -1;
    DataSource *source = nullptr;

public:
    QString errorText() const { return error; }
};

Report::Report() = default;
Report::~Report() = default;

// Reads into a local template first, so a failed load leaves the previous one in use and changes
// only the error text.
bool Report::loadTemplate(const QString &fileName)
{
    Template t;
    if (!t.load(fileName)) {
        m_error = t.errorString();
        return false;
    }
    m_template = t;
    m_error.clear();
    return true;
}

bool Report::loadTemplateData(const QByteArray &data, const QString &displayName)
{
    Template t;
    if (!t.loadData(data, displayName)) {
        m_error = t.errorString();
        return false;
    }
    m_template = t;
    m_error.clear();
    return true;
}

void Report::setTemplate(const Template &t)
{
    m_template = t;
}

// Keeps the bare pointer, so the source has to outlive its use in a run. Null and sources already
// listed are ignored.
void Report::addDataSource(DataSource *source)
{
    if (source && !m_sources.contains(source))
        m_sources << source;
}

void Report::removeDataSources()
{
    m_sources.clear();
}

// Ignores case and returns the first match in the order of registration. An empty name finds
// nothing.
DataSource *Report::dataSource(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (DataSource *s : m_sources)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

// Accepts only an existing data band and a source that is not null. The binding lives in the
// template, so loading or setting another template drops it.
bool Report::bindBand(const QString &bandName, DataSource *source)
{
    Band *b = m_template.band(bandName);
    if (!b || b->kind != BandKind::MasterData || !source)
        return false;
    addDataSource(source);
    // Stores the name, not the pointer: `preparePage` searches by name again, and a source
    // registered earlier under the same name would be taken instead.
    b->dataSource = source->name();
    return true;
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name.toLower(), value);
}

// Values set by the program go before the template's defaults. An invalid result means unknown;
// `engineValue` then goes on to sums and columns.
QVariant Report::variable(const QString &name) const
{
    const auto it = m_variables.constFind(name.toLower());
    if (it != m_variables.constEnd())
        return *it;
    for (const Variable &v : m_template.variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    return QVariant();
}

// Takes effect at the next `prepare()`. A null image counts as not set, so the object falls back
// to its data field or stored image.
void Report::setPicture(const QString &objectName, const QImage &image)
{
    m_pictures.insert(objectName.toLower(), image);
}

// Unless told to clear, the run appends its pages to those already prepared; page numbers and
// totals start anew all the same.
bool Report::prepare(PrepareMode mode)
{
    if (mode == ClearPages)
        m_prepared.clear();
    m_sums.clear();
    // Entered with 0 before the first row, so that a sum has a value even in a page header or in a
    // list without rows.
    for (const Sum &s : m_template.sums)
        m_sums.insert(s.name.toLower(), 0.0);
    // The prepared objects point to styles inside this copy. It is shared with the prepared pages,
    // so that replacing `m_template` later does not leave those pointers dangling.
    auto snapshot = std::make_shared<const Template>(m_template);
    m_prepared.keepAlive(snapshot);
    Preparation run(*this, snapshot);
    const bool ok = run.run();
    // After the run, columns can be read only with their source's name.
    m_current = nullptr;
    m_error = ok ? QString() : run.errorText();
    return ok;
}

bool Report::value(const QString &name, QVariant *out) const
{
    return lookup(name, out, 0);
}

// The engine's own value is worked out first and offered to the resolver, which may replace it or
// supply one for an unknown name. This also holds for the parts of derived values, as they come
// through here again.
bool Report::lookup(const QString &name, QVariant *out, int depth) const
{
    QVariant own;
    const bool hasOwn = engineValue(name, &own, depth);
    if (m_resolver) {
        // A copy, so that changes by a resolver that returns false are dropped.
        QVariant v = own;
        if (m_resolver(name, v)) {
            *out = v;
            return true;
        }
    }
    if (hasOwn)
        *out = own;
    return hasOwn;
}

// Order of precedence: variables, sums, derived values, columns of a named source, columns of the
// current data row. A variable thus hides a column of the same name.
bool Report::engineValue(const QString &name, QVariant *out, int depth) const
{
    const QString key = name.trimmed().toLower();
    const QVariant var = variable(key);
    if (var.isValid()) {
        *out = var;
        return true;
    }
    const auto sum = m_sums.constFind(key);
    if (sum != m_sums.constEnd()) {
        *out = *sum;
        return true;
    }
    for (const Derived &d : m_template.derived) {
        if (d.name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // Ends derived values that refer to themselves, directly or in a circle, which would
        // otherwise recurse without end.
        if (depth > 16)
            return false;
        // Names and numbers joined by + and -.
        double total = 0;
        QString token;
        int sign = 1;
        bool ok = true;
        // Adds the collected token with the sign that stood before it. An empty token is skipped,
        // which allows a leading minus.
        auto flush = [&] {
            const QString tk = token.trimmed();
            token.clear();
            if (tk.isEmpty())
                return;
            bool isNumber = false;
            double v = tk.toDouble(&isNumber);
            if (!isNumber) {
                QVariant part;
                if (!lookup(tk, &part, depth + 1)) {
                    ok = false;
                    return;
                }
                v = toNumber(part);
            }
            total += sign * v;
        };
        for (const QChar c : d.expression) {
            // `flush` must come before the sign changes. With A = 100 and B = 19, "A - B + 5" adds
            // 100, then -19, then 5, giving 86. A name that contains + or - cannot be used here,
            // since it would be split.
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                flush();
                sign = c == QLatin1Char('+') ? 1 : -1;
            } else {
                token += c;
            }
        }
        flush();
        if (!ok)
            return false;
        *out = total;
        return true;
    }
    // Columns: "Source.Column" of a named source, else a column of the current master source.
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        if (DataSource *s = dataSource(key.left(dot))) {
            // Column names reach the source in lower case, because the whole key was lowered.
            const QString column = key.mid(dot + 1);
            if (s->hasColumn(column)) {
                *out = s->currentRow() >= 0 ? s->value(column) : QVariant(QString());
                return true;
            }
        }
    }
    // Else a column of the current master row, by the whole name or by the part after the dot.
    // A list without rows prints its columns empty.
    if (m_current) {
        // Without a source called "kunden", "Kunden.Name" is tried as column "kunden.name" and
        // then as "name". The whole name goes first, as a column may contain a dot itself.
        for (const QString &column : {key, dot > 0 ? key.mid(dot + 1) : QString()}) {
            if (!column.isEmpty() && m_current->hasColumn(column)) {
                *out = m_current->currentRow() >= 0 ? m_current->value(column) : QVariant(QString());
                return true;
            }
        }
    }
    return false;
}

// The one place that turns values into printed text; group comparison uses it too, so a change
// here can also change where groups break.
QString Report::formatValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a plain date and not printed.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Twelve significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, with the
        // decimal sign of the default locale.
        return QLocale().toString(value.toDouble(), 'g', 12);
    case QMetaType::QByteArray:
        // Raw bytes, such as picture data, print as nothing.
        return QString();
    default:
        return value.toString();
    }
}

// Returns 0 for anything that is no number; a caller that must tell this from a real 0 has to pass
// `ok`.
double Report::toNumber(const QVariant &value, bool *ok)
{
    bool good = false;
    double d = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        d = value.toDouble(&good);
        break;
    default: {
        QString t = value.toString().trimmed();
        // Accepts a decimal comma: "12,5" gives 12.5. Text with a thousands separator, such as
        // "1.234,50", ends up with two dots and is no number.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        // Empty text is a valid 0, so empty cells do not disturb sums.
        d = t.isEmpty() ? 0 : t.toDouble(&good);
        if (t.isEmpty())
            good = true;
        break;
    }
    }
    if (ok)
        *ok = good;
    return good ? d : 0;
}

} // namespace report
