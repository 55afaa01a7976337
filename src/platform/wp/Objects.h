#pragma once
// Drawing of the inline objects of a document: field and bookmark markers (no
// width; drawn as red/blue brackets on screen when asked, never on paper), text
// objects (automatic texts, check boxes; their text comes from a callback that
// knows the page being painted) and rotated text.

#include "platform/wp/Fields.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QTextObjectInterface>
#include <functional>
#include <optional>
#include <utility>

namespace wp {

// Name of the text object that holds rotated text: source = the text,
// parameter = the angle (90, 180 or 270).
extern const char RotatedTextName[];
// Inserts rotated text as a text object; false for an angle other than 90, 180, 270.
bool insertRotatedText(QTextCursor &cursor, const QString &text, int angle);

enum class PaintTarget { Screen, Printer, Pdf };

// The page being laid out or painted: index from 0, and the number of pages.
struct PageContext {
    int page = 0;
    int pageCount = 1;
};

struct ObjectDisplay {
    QString text;
    QColor background;  // invalid: none
};

// The program's display text of a text object; nullopt leaves the built-in
// texts: "PAGE" (page number), "NUMPAGES" (page count), "NEXTPAGE" (next page).
using ObjectTextFunction =
    std::function<std::optional<ObjectDisplay>(const Document &doc, const TextObject &object, const PageContext &page)>;

struct ViewMarks {
    bool fields = false;     // red "[" "]" around fields
    bool bookmarks = false;  // blue "[" "]" around bookmarks
};

class ObjectPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit ObjectPainter(const Document *owner, QObject *parent = nullptr);

    // Registers this painter on the layout of a text (call again after the layout changes).
    void attach(QTextDocument *text);

    void setObjectText(ObjectTextFunction function) { m_objectText = std::move(function); }
    void setMarks(const ViewMarks &marks) { m_marks = marks; }
    ViewMarks marks() const { return m_marks; }
    void setTarget(PaintTarget target) { m_target = target; }
    void setPageContext(const PageContext &context) { m_page = context; }
    PageContext pageContext() const { return m_page; }

    // The text a text object shows on the current page.
    ObjectDisplay display(const TextObject &object) const;

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

private:
    // The ascent of a format's font on the text's layout device.
    qreal ascent(QTextDocument *doc, const QTextFormat &format);

    const Document *m_owner;
    ObjectTextFunction m_objectText;
    ViewMarks m_marks;
    PaintTarget m_target = PaintTarget::Screen;
    PageContext m_page;
    QHash<std::pair<const void *, QFont>, qreal> m_ascents;
};

}  // namespace wp
