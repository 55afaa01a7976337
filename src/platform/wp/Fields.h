#pragma once
// Merge fields, bookmarks, text objects and choice texts.
//
// Fields and bookmarks are ranges between a start and an end marker: inline
// objects (U+FFFC) whose char format carries name, instance id and, for fields,
// the kind. An empty field is two adjacent markers, so it survives editing and
// saving. Several fields or bookmarks may share a name. Line breaks inside a
// field's text are soft line breaks (U+2028), so the field stays in its paragraph.

#include "platform/wp/Document.h"

#include <QTextCursor>
#include <functional>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

namespace wp {

// Ranges of one part or of the whole document (body, then headers and footers),
// in document order. Markers without partner are ignored.
QList<Range> ranges(QTextDocument *text, RangeType type, Part part = Part::Body);
QList<Range> ranges(const Document &doc, RangeType type);

// Inserts an empty field or bookmark at the cursor, fills it with the text and
// leaves the cursor after the end marker.
void insertField(QTextCursor &cursor, const QString &name, const QString &text = QString(),
                 FieldKind kind = FieldKind::Edit);
void insertBookmark(QTextCursor &cursor, const QString &name, const QString &text = QString());
// Wraps the cursor's selection in a bookmark.
void wrapInBookmark(QTextCursor &cursor, const QString &name);

// Replaces the content of a range by plain text ("\n" becomes a soft line break),
// in the format of the content's first character (or the marker's text format when
// empty). Returns the change in length so callers can shift later positions.
int setRangeText(const Range &range, const QString &text);

// Replaces the content of a range by the runs of another document's body: their
// character formats laid over the range's own, paragraphs joined by soft line
// breaks, so the range keeps its paragraph. Returns the change in length.
int setRangeContent(Document &doc, const Range &range, const Document &content);

// --- Merge fields
QList<Range> fields(const Document &doc);
QStringList fieldNames(const Document &doc); // each name once, in document order
bool fieldExists(const Document &doc, const QString &name);
// The lines the field's content takes as its part is laid out now (1: on one
// line); 0 where the part has no layout yet or the field is empty.
int fieldLines(const Range &field);
// A field's text as plain text: line breaks as "\n", no-break spaces as spaces.
void plainFieldText(QString &text);
// Text of the first field of that name; nullopt when there is none.
std::optional<QString> fieldText(const Document &doc, const QString &name);
// Sets every field of that name; returns how many were set.
int setFieldText(Document &doc, const QString &name, const QString &text);
int renameField(Document &doc, const QString &oldName, const QString &newName);
// Removes the fields of that name; keepText leaves their content as plain text.
int deleteFields(Document &doc, const QString &name, bool keepText);

// Merge run: the callback gets each field in document order and returns a new
// text or nullopt for "unchanged". A text in our native format or in RTF goes in
// with its character formats (see setRangeContent). Returns how many fields got a
// new text.
using MergeCallback = std::function<std::optional<QString>(const Range &field)>;
int merge(Document &doc, const MergeCallback &callback);

// --- Bookmarks
QList<Range> bookmarks(const Document &doc);
// Names beginning with the prefix (case-sensitive; empty: all), each once.
QStringList bookmarkNames(const Document &doc, const QString &prefix = QString());
// Sets every bookmark of that name (empty name: every bookmark) as plain text.
int setBookmarkText(Document &doc, const QString &name, const QString &text);
// Replaces every bookmark of that name by the body of another document.
int setBookmarkContent(Document &doc, const QString &name, const Document &content);

// --- Copy and paste
// Copies the selection with formats, fields, bookmarks, objects and pictures into
// a new document; markers whose partner lies outside the selection are left out.
// (Stored with writeNative, this is what goes to the clipboard.)
std::unique_ptr<Document> copySelection(const Document &doc, const QTextCursor &selection);
// Inserts another document's body at the cursor, pictures included. Its fields and
// bookmarks get ids of their own, so they never pair with markers already there.
void insertDocument(Document &doc, QTextCursor &cursor, const Document &content);

// --- Text objects
struct TextObject {
    QString name;
    QString source;
    QString parameter;
    bool operator==(const TextObject &) const = default;
};

struct ObjectRef {
    QTextDocument *text = nullptr;
    Part part = Part::Body;
    int position = 0;
    TextObject object;
};

void insertTextObject(QTextCursor &cursor, const TextObject &object);
std::optional<TextObject> textObjectAt(QTextDocument *text, int position);
QList<ObjectRef> textObjects(QTextDocument *text, Part part = Part::Body);
QList<ObjectRef> textObjects(const Document &doc);

// Replaces every occurrence of the text in the body, from the start, keeping the
// formatting of each occurrence's first character; markers of fields and
// bookmarks are never part of a match. Returns the number replaced.
int replaceAll(Document &doc, const QString &find, const QString &replacement,
               Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The text objects inside a table (nested tables included), in document order.
QList<ObjectRef> textObjects(QTextTable *table);
void setObjectParameter(const ObjectRef &ref, const QString &parameter);

// --- Choice texts: a link whose target is the comma list of choices.
void insertChoiceText(QTextCursor &cursor, const QString &shownText, const QString &choices);
// Splits a choice list at commas; entries in double quotes may hold commas and blanks.
QStringList splitChoices(const QString &choices);

} // namespace wp
