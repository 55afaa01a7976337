/*
 * Keeps fields, bookmarks and text objects in a QTextDocument as single object characters whose
 * formats carry the name, id and kind, and finds them again by scanning for those formats.
 * insertMarkers writes a start and an end marker with one shared id, and ranges() pairs them by
 * it, caching the list when the text is a TextPart. Edits then work on such a list of positions:
 * rewriteRanges goes forwards and adds up a shift, editBackwards goes from the last range to the
 * first. Text copied between documents passes through tidyMarkers, so that it arrives with
 * complete pairs and ids of its own.
 */
#include "platform/wp/Fields.h"

#include "platform/wp/FindReplace.h"
#include "platform/wp/Formats.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <QVarLengthArray>

namespace wp {

namespace {

constexpr QChar ObjectChar(QChar::ObjectReplacementCharacter);

int startType(RangeType type)
{
    return type == RangeType::Field ? FieldStartObject : BookmarkStartObject;
}

int endType(RangeType type)
{
    return type == RangeType::Field ? FieldEndObject : BookmarkEndObject;
}

// Calls fn(position, format) for every object character of ours (fields, bookmarks,
// text objects) from..to. Fragments are filtered by format index first: this scan
// runs for every field operation, so it must stay cheap.
template <typename Fn> void forEachObject(QTextDocument *text, int from, int to, Fn fn)
{
    // The formats are a snapshot and the loop below holds block iterators, so fn must not edit the
    // text. Callers that want to change something collect positions first, as tidyMarkers does
    // with its orphans.
    const QList<QTextFormat> formats = text->allFormats();
    QVarLengthArray<bool, 256> ours(formats.size());
    bool any = false;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        ours[i] = formats.at(i).objectType() >= QTextFormat::UserObject;
        any = any || ours[i];
    }
    if (!any)
        return;
    for (QTextBlock b = from > 0 ? text->findBlock(from) : text->begin(); b.isValid(); b = b.next()) {
        if (b.position() >= to)
            break;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int index = frag.charFormatIndex();
            if (index < 0 || index >= ours.size() || !ours[index])
                continue;
            const int start = frag.position();
            const int length = frag.length();
            // The bounds are half open: a fragment holding positions 10 to 13 ends at 14, so it is
            // skipped for from = 14 and for to = 10.
            if (start + length <= from || start >= to)
                continue;
            const QTextCharFormat f = formats.at(index).toCharFormat();
            if (length == 1) { // the usual case: one marker or object on its own
                if (start >= from && start < to)
                    fn(start, f);
                continue;
            }
            // Neighbouring characters of equal format share one fragment, for example two
            // identical text objects side by side, so each object character has to be reported
            // with its own position.
            const QString s = frag.text();
            for (int i = 0; i < length; ++i) {
                const int pos = start + i;
                if (s.at(i) == ObjectChar && pos >= from && pos < to)
                    fn(pos, f);
            }
        }
    }
}

QTextCharFormat markerFormat(int objectType, const QString &name, int id, FieldKind kind,
                             const QTextCharFormat &base)
{
    QTextCharFormat f = base;
    f.setObjectType(objectType);
    f.setProperty(MarkerNameProperty, name);
    f.setProperty(MarkerIdProperty, id);
    // Bookmark markers carry no kind; reading the property back from them gives 0.
    if (objectType == FieldStartObject || objectType == FieldEndObject)
        f.setProperty(FieldKindProperty, int(kind));
    return f;
}

// Text format for content: the marker's format without its object properties.
QTextCharFormat plainFormat(QTextCharFormat f)
{
    // The anchor properties go as well, since choice texts are anchors: text inserted beside one
    // would otherwise become part of it.
    for (int p : {int(QTextFormat::ObjectType), int(MarkerNameProperty), int(MarkerIdProperty),
                  int(FieldKindProperty), int(ObjectNameProperty), int(ObjectSourceProperty),
                  int(ObjectParameterProperty), int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref)})
        f.clearProperty(p);
    return f;
}

int nextId(QTextDocument *text)
{
    // Fields and bookmarks draw from the same numbers; text objects have no id and count as 0.
    // With ids 1 and 4 in the text the result is 5, in a text without markers 1. Ids are unique
    // within one text only, which is enough because ranges() pairs within one text.
    int maxId = 0;
    forEachObject(text, 0, text->characterCount(), [&](int, const QTextCharFormat &f) {
        maxId = qMax(maxId, f.intProperty(MarkerIdProperty));
    });
    return maxId + 1;
}

void insertMarkers(QTextCursor &cursor, RangeType type, const QString &name, const QString &text,
                   FieldKind kind)
{
    QTextDocument *doc = cursor.document();
    const int id = nextId(doc);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Taken before the markers go in, because afterwards the cursor would report a marker's
    // format.
    const QTextCharFormat base = plainFormat(cursor.charFormat());
    cursor.insertText(QString(ObjectChar), markerFormat(startType(type), name, id, kind, base));
    const int start = cursor.position() - 1;
    cursor.insertText(QString(ObjectChar), markerFormat(endType(type), name, id, kind, base));
    // The range is put together by hand around an empty content: the two markers stand next to
    // each other, and setRangeText fills the gap between them. It doesn't look at the part, so
    // Body serves for any text here.
    Range r{type, doc, Part::Body, start, start + 1, name, id, kind};
    const int delta = setRangeText(r, text);
    // Behind the end marker. With start = 10 and the text "abc" the markers end up at 10 and 14,
    // delta is 3 and the cursor goes to 15.
    cursor.setPosition(start + 2 + delta);
    // Without this, text typed next would inherit the marker's object type and name.
    cursor.setCharFormat(base);
    cursor.endEditBlock();
}

// A range whose markers stand in different table cells or frames cannot be
// edited as one piece of text: it does not count.
// Asked of the frames, not of cursors: a cursor placed in a paragraph lays the
// paragraph out to know where it stands.
bool sameCell(QTextDocument *text, int a, int b)
{
    // A position outside the text stands at its start, as a cursor would.
    const auto inText = [text](int pos) { return pos >= 0 && pos < text->characterCount() ? pos : 0; };
    a = inText(a);
    b = inText(b);
    // Positions in different frames are never one piece. Within a table the cells share the
    // table's frame, so an equal frame isn't enough there and the cells have to be compared.
    QTextFrame *frame = text->frameAt(a);
    if (frame != text->frameAt(b))
        return false;
    // Climbs to the innermost table around the common frame; outside tables the equal frame
    // decides.
    const QTextTable *table = nullptr;
    for (; frame && !table; frame = frame->parentFrame())
        table = qobject_cast<const QTextTable *>(frame);
    return !table || table->cellAt(a) == table->cellAt(b);
}

QString toLineSeparators(QString text)
{
    // The pair has to go first: replaced one by one, "\r\n" would give two line breaks. Line
    // separators instead of paragraph ends keep the value within one paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return text;
}

} // namespace

QString Range::plainText() const
{
    QString out;
    QTextBlock b = text->findBlock(contentStart());
    for (; b.isValid() && b.position() < contentEnd(); b = b.next()) {
        if (b.position() > contentStart() && !out.isNull())
            out += QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Cuts the fragment to the content: a fragment at 10 with 20 characters and a content
            // of 15 to 25 gives mid(5, 10).
            const int from = qMax(frag.position(), contentStart());
            const int to = qMin(frag.position() + frag.length(), contentEnd());
            // Pictures, nested markers and text objects add nothing, so the result can be shorter
            // than the distance between contentStart() and contentEnd().
            if (from >= to || frag.charFormat().isImageFormat() ||
                frag.charFormat().objectType() >= QTextFormat::UserObject)
                continue;
            out += frag.text().mid(from - frag.position(), to - from);
        }
        // Empty but not null means that a paragraph has been passed. The test above then puts a
        // line break before the next one even if the first was empty, so an empty paragraph
        // followed by "b" reads as "\nb".
        if (out.isNull())
            out = QLatin1String("");
    }
    plainFieldText(out);
    return out;
}

void plainFieldText(QString &text)
{
    // Both replacements are one for one and keep the length, but they go one way: a non-breaking
    // blank put into a field reads back as an ordinary one.
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
}

QTextCursor Range::contentCursor() const
{
    QTextCursor c(text);
    c.setPosition(contentStart());
    c.setPosition(contentEnd(), QTextCursor::KeepAnchor);
    return c;
}

QList<Range> ranges(QTextDocument *text, RangeType type, Part part)
{
    // For a TextPart the owner says which part it is and the argument is ignored, so the cached
    // list doesn't depend on who asked first. The argument counts for plain documents only.
    auto *cached = qobject_cast<TextPart *>(text);
    if (cached) {
        if (cached->rangeCache(type).valid)
            return cached->rangeCache(type).list;
        part = cached->owner()->partOf(text);
    }
    QList<Range> out;
    const int st = startType(type), et = endType(type);
    // Each id has a stack, so an end marker closes the latest open start with its id. If one id
    // starts at 3 and 8 and ends at 12 and 20, the pairs are 8 to 12 and 3 to 20. An end without
    // an open start is ignored.
    QHash<int, QList<int>> open; // id -> indexes of unclosed starts in out
    QList<bool> closed;
    forEachObject(text, 0, text->characterCount(), [&](int pos, const QTextCharFormat &f) {
        const int ot = f.objectType();
        if (ot == st) {
            Range r;
            r.type = type;
            r.text = text;
            r.part = part;
            r.start = pos;
            // Stays -1 when no end marker follows; such entries are removed below.
            r.end = -1;
            r.name = f.stringProperty(MarkerNameProperty);
            r.id = f.intProperty(MarkerIdProperty);
            r.kind = FieldKind(f.intProperty(FieldKindProperty));
            open[r.id].append(out.size());
            out.append(r);
        } else if (ot == et) {
            auto it = open.find(f.intProperty(MarkerIdProperty));
            if (it != open.end() && !it->isEmpty())
                out[it->takeLast()].end = pos;
        }
    });
    // Drops unclosed starts and pairs that span cells or frames. The rest stays in the order of
    // the start markers, on which rewriteRanges and editBackwards depend.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Range &r) { return r.end < 0 || !sameCell(text, r.start, r.end); }),
              out.end());
    if (cached)
        cached->rangeCache(type) = {true, out};
    return out;
}

QList<Range> ranges(const Document &doc, RangeType type)
{
    QList<Range> out;
    for (QTextDocument *text : doc.parts())
        out += ranges(text, type, doc.partOf(text));
    return out;
}

void insertField(QTextCursor &cursor, const QString &name, const QString &text, FieldKind kind)
{
    insertMarkers(cursor, RangeType::Field, name, text, kind);
}

void insertBookmark(QTextCursor &cursor, const QString &name, const QString &text)
{
    // The kind is only a filler, as markerFormat stores it for field markers alone.
    insertMarkers(cursor, RangeType::Bookmark, name, text, FieldKind::Edit);
}

void wrapInBookmark(QTextCursor &cursor, const QString &name)
{
    QTextDocument *doc = cursor.document();
    const int id = nextId(doc);
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
    // The end marker goes in first so that `from` stays valid. For a selection from 5 to 9 it is
    // inserted at 9, the start marker at 5 pushes it to 10, and the cursor is finally set to 11,
    // just behind it.
    c.setPosition(to);
    const QTextCharFormat base = plainFormat(c.charFormat());
    c.insertText(QString(ObjectChar), markerFormat(BookmarkEndObject, name, id, FieldKind::Edit, base));
    c.setPosition(from);
    c.insertText(QString(ObjectChar), markerFormat(BookmarkStartObject, name, id, FieldKind::Edit, base));
    c.endEditBlock();
    cursor.setPosition(to + 2);
}

int setRangeText(const Range &range, const QString &text)
{
    QTextCursor c = range.contentCursor();
    QTextCharFormat format;
    // The format must be read before the old content is removed. A cursor reports the format of
    // the character before it, hence the + 1: the first character of the content sets the format
    // of the whole new text, and in an empty range the start marker does, stripped of its object
    // properties.
    if (range.contentEnd() > range.contentStart()) {
        QTextCursor first(range.text);
        first.setPosition(range.contentStart() + 1);
        format = plainFormat(first.charFormat());
    } else {
        QTextCursor marker(range.text);
        marker.setPosition(range.start + 1);
        format = plainFormat(marker.charFormat());
    }
    const int oldLength = range.contentEnd() - range.contentStart();
    const QString value = toLineSeparators(text);
    c.beginEditBlock();
    c.removeSelectedText();
    if (!value.isEmpty())
        c.insertText(value, format);
    c.endEditBlock();
    // Counts the text as inserted, not as passed: "a\r\nb" has become three characters. Callers
    // use this change in length to move later positions.
    return int(value.size()) - oldLength;
}

int setRangeContent(Document &doc, const Range &range, const Document &content)
{
    doc.takePicturesFrom(content);
    QTextCursor c = range.contentCursor();
    QTextCharFormat base;
    {
        QTextCursor probe(range.text);
        probe.setPosition(range.contentEnd() > range.contentStart() ? range.contentStart() + 1
                                                                    : range.start + 1);
        base = plainFormat(probe.charFormat());
    }
    const int oldLength = range.contentEnd() - range.contentStart();
    c.beginEditBlock();
    c.removeSelectedText();
    const int from = c.position();
    // All paragraphs of the content, those in table cells included, are strung together with line
    // separators, so the range gains no paragraphs and the content's paragraph formats and tables
    // are not carried over. setBookmarkContent keeps them by going through insertDocument.
    for (QTextBlock b = content.body()->begin(); b.isValid(); b = b.next()) {
        if (b != content.body()->begin())
            c.insertText(QString(QChar(QChar::LineSeparator)), base);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat own = frag.charFormat();
            QTextCharFormat f = base;
            // The content's own character properties win; the range's format fills in what they
            // leave unset.
            f.merge(own);
            // Markers of the inserted text would nest inside this range: keep their text only.
            if (own.objectType() >= QTextFormat::UserObject && own.objectType() != TextObjectType)
                continue;
            c.insertText(frag.text(), f);
        }
    }
    const int inserted = c.position() - from;
    c.endEditBlock();
    return inserted - oldLength;
}

namespace {

bool isFormattedText(const QString &text)
{
    // Only the very beginning counts: a value with a blank before the signature is taken as plain
    // text.
    return text.startsWith(QLatin1String("{\\rtf")) || text.startsWith(QLatin1String(NativeSignature));
}

// Keeps the cached ranges of a part right across one of our own edits: the
// content [from, to) was replaced, changing the length by delta.
class CacheKeeper {
public:
    // Has to be constructed before the edit: it takes copies of both lists, which edited()
    // corrects and writes back afterwards. For a document that is no TextPart it does nothing.
    explicit CacheKeeper(QTextDocument *text) : m_part(qobject_cast<TextPart *>(text))
    {
        if (m_part) {
            m_saved[0] = m_part->rangeCache(RangeType::Field);
            m_saved[1] = m_part->rangeCache(RangeType::Bookmark);
        }
    }

    void edited(int from, int to, int delta)
    {
        // The positions are those before the edit. If the content 10 to 15 is replaced by eight
        // characters, delta is 3: the end marker at 15 moves to 18, a range around it from 2 to 20
        // becomes 2 to 23, and the start marker at 9 stays.
        if (!m_part)
            return;
        for (TextPart::RangeCache &cache : m_saved) {
            if (!cache.valid)
                continue;
            for (Range &r : cache.list) {
                if ((r.start >= from && r.start < to) || (r.end >= from && r.end < to)) {
                    // The list may already be shifted in part, but being invalid it is scanned
                    // anew on the next request.
                    cache.valid = false; // a marker inside the replaced text is gone
                    break;
                }
                if (r.start >= to)
                    r.start += delta;
                if (r.end >= to)
                    r.end += delta;
            }
        }
        m_part->rangeCache(RangeType::Field) = m_saved[0];
        m_part->rangeCache(RangeType::Bookmark) = m_saved[1];
    }

private:
    TextPart *m_part;
    TextPart::RangeCache m_saved[2];
};

// Applies fn to each range in document order; fn returns a new text or nullopt.
int rewriteRanges(Document &doc, RangeType type,
                  const std::function<std::optional<QString>(const Range &)> &fn, bool formatted = false)
{
    int changed = 0;
    for (QTextDocument *text : doc.parts()) {
        // Sum of the length changes so far in this text. The list was taken before the first edit,
        // so each range is moved by this sum before fn sees it and can read the current text
        // through it.
        int shift = 0;
        int replacedFrom = -1, replacedTo = -1; // content replaced last, in the old positions
        for (Range r : ranges(text, type, doc.partOf(text))) {
            // Compared before the shift, as both sides are old positions. After the content of a
            // range from 4 to 30 was replaced, a range starting at 10 no longer exists and fn
            // isn't asked about it.
            if (r.start >= replacedFrom && r.start < replacedTo)
                continue; // it stood inside a range that has just been replaced
            replacedFrom = r.contentStart();
            replacedTo = r.contentEnd();
            r.start += shift;
            r.end += shift;
            const std::optional<QString> value = fn(r);
            if (!value) {
                // A range that fn leaves alone hides nothing: the ranges nested in it are still
                // offered.
                replacedFrom = replacedTo = -1;
                continue;
            }
            ++changed;
            CacheKeeper keeper(text);
            int delta = 0;
            std::unique_ptr<Document> content;
            if (formatted && isFormattedText(*value)) {
                content = std::make_unique<Document>();
                // When loading fails, the value is inserted as plain text, signature and all.
                if (!load(*content, value->toUtf8()))
                    content.reset();
            }
            delta = content ? setRangeContent(doc, r, *content) : setRangeText(r, *value);
            keeper.edited(r.contentStart(), r.contentEnd(), delta);
            shift += delta;
        }
    }
    return changed;
}

// Edits the ranges of that name last first, so the positions before stay valid;
// a range around an edited one gets its end moved by the change in length.
template <typename Edit> int editBackwards(Document &doc, RangeType type, const QString &name, Edit edit)
{
    int n = 0;
    for (QTextDocument *text : doc.parts()) {
        QList<Range> list = ranges(text, type, doc.partOf(text));
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).name != name)
                continue;
            const Range r = list.at(i);
            // Measured on the whole text, because an edit may remove the markers along with the
            // content. Deleting an inner range from 5 to 9 with its markers takes five characters,
            // so the end of a range from 2 to 20 around it becomes 15.
            const int before = text->characterCount();
            edit(r);
            const int delta = text->characterCount() - before;
            for (qsizetype j = 0; j < i; ++j) {
                if (list.at(j).end > r.start)
                    list[j].end += delta;
            }
            ++n;
        }
    }
    return n;
}

void setMarkerProperty(const Range &r, int property, const QVariant &value)
{
    // Selecting exactly the marker makes the cursor report and change that character's format
    // alone. The text keeps its length, so callers can go on using a list of ranges while they
    // change markers.
    for (int pos : {r.start, r.end}) {
        QTextCursor c(r.text);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f = c.charFormat();
        f.setProperty(property, value);
        c.setCharFormat(f);
    }
}

} // namespace

QList<Range> fields(const Document &doc)
{
    return ranges(doc, RangeType::Field);
}

QStringList fieldNames(const Document &doc)
{
    QStringList names;
    for (const Range &r : fields(doc)) {
        if (!names.contains(r.name))
            names.append(r.name);
    }
    return names;
}

int fieldLines(const Range &field)
{
    // Gives 0 for an empty field and, below, also when one of its paragraphs has not been laid
    // out; a caller can't tell the two apart.
    if (!field.text || field.contentEnd() <= field.contentStart())
        return 0;
    const QTextBlock first = field.text->findBlock(field.contentStart());
    const QTextBlock last = field.text->findBlock(field.contentEnd() - 1);
    int lines = 0;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const QTextLayout *l = b.layout();
        if (!l || l->lineCount() == 0)
            return 0;
        const int from = b == first ? l->lineForTextPosition(field.contentStart() - b.position()).lineNumber() : 0;
        // The last character of the content decides, not the end marker.
        const int to = b == last ? l->lineForTextPosition(field.contentEnd() - 1 - b.position()).lineNumber()
                                     : l->lineCount() - 1;
        if (from < 0 || to < 0)
            return 0;
        lines += to - from + 1;
        if (b == last)
            break;
    }
    return lines;
}

bool fieldExists(const Document &doc, const QString &name)
{
    for (QTextDocument *text : doc.parts()) {
        for (const Range &r : ranges(text, RangeType::Field)) {
            if (r.name == name)
                return true;
        }
    }
    return false;
}

std::optional<QString> fieldText(const Document &doc, const QString &name)
{
    // With several fields of that name the first one counts; nullopt means there is none, while an
    // empty field gives an empty text.
    for (const Range &r : fields(doc)) {
        if (r.name == name)
            return r.plainText();
    }
    return std::nullopt;
}

int setFieldText(Document &doc, const QString &name, const QString &text)
{
    // Fills all fields of that name, except those nested in one just replaced. The text is taken
    // literally even if it looks like RTF; only merge() has values parsed as formatted text.
    return rewriteRanges(doc, RangeType::Field, [&](const Range &r) -> std::optional<QString> {
        if (r.name == name)
            return text;
        return std::nullopt;
    });
}

int renameField(Document &doc, const QString &oldName, const QString &newName)
{
    int n = 0;
    for (const Range &r : fields(doc)) {
        if (r.name == oldName) {
            setMarkerProperty(r, MarkerNameProperty, newName);
            ++n;
        }
    }
    return n;
}

int deleteFields(Document &doc, const QString &name, bool keepText)
{
    return editBackwards(doc, RangeType::Field, name, [&](const Range &r) {
        QTextCursor c(r.text);
        c.beginEditBlock();
        if (keepText) {
            // The end marker goes first, since deleting the start marker would move it.
            c.setPosition(r.end);
            c.deleteChar();
            c.setPosition(r.start);
            c.deleteChar();
        } else {
            c.setPosition(r.start);
            // One past the end marker, so that both markers go with the content.
            c.setPosition(r.end + 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.endEditBlock();
    });
}

int merge(Document &doc, const MergeCallback &callback)
{
    return rewriteRanges(doc, RangeType::Field, callback, true);
}

QList<Range> bookmarks(const Document &doc)
{
    return ranges(doc, RangeType::Bookmark);
}

QStringList bookmarkNames(const Document &doc, const QString &prefix)
{
    QStringList names;
    for (const Range &r : bookmarks(doc)) {
        if (r.name.startsWith(prefix) && !names.contains(r.name))
            names.append(r.name);
    }
    return names;
}

int setBookmarkText(Document &doc, const QString &name, const QString &text)
{
    return rewriteRanges(doc, RangeType::Bookmark, [&](const Range &r) -> std::optional<QString> {
        // An empty name stands for all bookmarks.
        if (name.isEmpty() || r.name == name)
            return text;
        return std::nullopt;
    });
}

int setBookmarkContent(Document &doc, const QString &name, const Document &content)
{
    // Going backwards suits this edit, as insertDocument doesn't report a length and editBackwards
    // measures it.
    return editBackwards(doc, RangeType::Bookmark, name, [&](const Range &r) {
        QTextCursor c = r.contentCursor();
        c.beginEditBlock();
        c.removeSelectedText();
        insertDocument(doc, c, content);
        c.endEditBlock();
    });
}

namespace {

bool isMarker(int objectType)
{
    return objectType >= FieldStartObject && objectType <= BookmarkEndObject;
}

// Drops markers without partner and numbers the pairs from firstId on.
void tidyMarkers(QTextDocument *text, int firstId)
{
    // Renumbering comes before the deletions: it changes formats only, so the collected positions
    // hold, whereas every deleted orphan moves what follows. Markers of pairs that ranges()
    // rejects, such as those across two cells, count as orphans too.
    const QList<Range> pairs = ranges(text, RangeType::Field) + ranges(text, RangeType::Bookmark);
    QSet<int> paired;
    for (const Range &r : pairs)
        paired << r.start << r.end;
    QList<int> orphans;
    forEachObject(text, 0, text->characterCount(), [&](int pos, const QTextCharFormat &f) {
        if (isMarker(f.objectType()) && !paired.contains(pos))
            orphans.append(pos);
    });
    int id = firstId;
    for (const Range &r : pairs)
        setMarkerProperty(r, MarkerIdProperty, id++);
    QTextCursor c(text);
    // From the last to the first, so the remaining positions stay valid.
    for (auto it = orphans.crbegin(); it != orphans.crend(); ++it) {
        c.setPosition(*it);
        c.deleteChar();
    }
}

} // namespace

std::unique_ptr<Document> copySelection(const Document &doc, const QTextCursor &selection)
{
    auto out = std::make_unique<Document>();
    QTextCursor c(out->body());
    c.insertFragment(selection.selection());
    // A selection can cut through a field and bring only one of its markers along; that one is
    // dropped here and the complete pairs are numbered from 1.
    tidyMarkers(out->body(), 1);
    removePaginationBreaks(out->body());
    out->takePicturesFrom(doc);
    out->body()->clearUndoRedoStacks();
    out->setModified(false);
    return out;
}

void insertDocument(Document &doc, QTextCursor &cursor, const Document &content)
{
    Document copy;
    QTextCursor c(copy.body());
    c.insertFragment(QTextDocumentFragment(content.body()));
    // The content is const, so it is tidied in a copy. Its pairs are numbered after the highest id
    // in the target, otherwise markers of both could be paired with each other: with 4 as the
    // highest id, three inserted pairs get 5, 6 and 7.
    tidyMarkers(copy.body(), nextId(cursor.document()));
    removePaginationBreaks(copy.body());
    doc.takePicturesFrom(content);
    cursor.insertFragment(QTextDocumentFragment(copy.body()));
}

void insertTextObject(QTextCursor &cursor, const TextObject &object)
{
    QTextCharFormat f = plainFormat(cursor.charFormat());
    const QTextCharFormat base = f;
    f.setObjectType(TextObjectType);
    f.setProperty(ObjectNameProperty, object.name);
    f.setProperty(ObjectSourceProperty, object.source);
    f.setProperty(ObjectParameterProperty, object.parameter);
    cursor.insertText(QString(ObjectChar), f);
    cursor.setCharFormat(base);
}

namespace {

TextObject objectFromFormat(const QTextCharFormat &f)
{
    return TextObject{f.stringProperty(ObjectNameProperty), f.stringProperty(ObjectSourceProperty),
                      f.stringProperty(ObjectParameterProperty)};
}

QList<ObjectRef> objectsIn(QTextDocument *text, Part part, int from, int to)
{
    // As in ranges(), the owner's answer replaces the caller's part, which is why some callers can
    // simply pass Body.
    if (auto *owned = qobject_cast<TextPart *>(text))
        part = owned->owner()->partOf(text);
    QList<ObjectRef> out;
    forEachObject(text, from, to, [&](int pos, const QTextCharFormat &f) {
        if (f.objectType() == TextObjectType)
            out.append(ObjectRef{text, part, pos, objectFromFormat(f)});
    });
    return out;
}

} // namespace

std::optional<TextObject> textObjectAt(QTextDocument *text, int position)
{
    // A span of one character: a field or bookmark marker at the position gives nullopt as well.
    QList<ObjectRef> list = objectsIn(text, Part::Body, position, position + 1);
    if (list.isEmpty())
        return std::nullopt;
    return list.first().object;
}

QList<ObjectRef> textObjects(QTextDocument *text, Part part)
{
    return objectsIn(text, part, 0, text->characterCount());
}

QList<ObjectRef> textObjects(const Document &doc)
{
    QList<ObjectRef> out;
    for (QTextDocument *text : doc.parts())
        out += textObjects(text, doc.partOf(text));
    return out;
}

QList<ObjectRef> textObjects(QTextTable *table)
{
    // The scan goes by position, so objects in tables nested in the cells are included.
    return objectsIn(table->document(), Part::Body, table->firstPosition(), table->lastPosition());
}

void setObjectParameter(const ObjectRef &ref, const QString &parameter)
{
    QTextCursor c(ref.text);
    c.setPosition(ref.position);
    c.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    // A reference whose position holds no text object is ignored. Otherwise only the format
    // changes, so references to other objects stay valid.
    if (f.objectType() != TextObjectType)
        return;
    f.setProperty(ObjectParameterProperty, parameter);
    c.setCharFormat(f);
}

void insertChoiceText(QTextCursor &cursor, const QString &shownText, const QString &choices)
{
    QTextCharFormat f = plainFormat(cursor.charFormat());
    const QTextCharFormat base = f;
    // The choices travel in the anchor's address while the shown text stays ordinary characters.
    // Thus textObjects() doesn't list choice texts, and plainText() includes what they show.
    f.setAnchor(true);
    f.setAnchorHref(choices);
    cursor.insertText(shownText, f);
    cursor.setCharFormat(base);
}

QStringList splitChoices(const QString &choices)
{
    QStringList out;
    QString current;
    // Quotes only switch this state and are dropped, so a comma between them belongs to the
    // choice; after an unclosed quote all further commas do. Blanks at the ends are trimmed even
    // inside quotes.
    bool quoted = false;
    for (QChar ch : choices) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (ch == QLatin1Char(',') && !quoted) {
            out.append(current.trimmed());
            current.clear();
        } else
            current += ch;
    }
    // A comma at the end adds an empty choice: Yes,"No, never", gives three entries, the last one
    // empty. Input that is empty or blank gives an empty list.
    if (!current.trimmed().isEmpty() || !out.isEmpty())
        out.append(current.trimmed());
    return out;
}

int replaceAll(Document &doc, const QString &find, const QString &replacement, Qt::CaseSensitivity cs)
{
    FindOptions options;
    options.caseSensitive = cs == Qt::CaseSensitive;
    // Searches the body only, unlike the field and bookmark functions, which go through all of
    // doc.parts().
    return replaceIn(doc.body(), find, replacement, options);
}

} // namespace wp
