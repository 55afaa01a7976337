#include "platform/wp/Fields.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextTable>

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

// Calls fn(position, format) for every object character from..to of the text.
template <typename Fn>
void forEachObject(QTextDocument *text, int from, int to, Fn fn)
{
    QTextBlock b = text->findBlock(from);
    for (; b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() + frag.length() <= from || frag.position() >= to)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.objectType() < QTextFormat::UserObject)
                continue;
            const QString s = frag.text();
            for (int i = 0; i < s.size(); ++i) {
                const int pos = frag.position() + i;
                if (s.at(i) == ObjectChar && pos >= from && pos < to)
                    fn(pos, f);
            }
        }
    }
}

QTextCharFormat markerFormat(int objectType, const QString &name, int id, FieldKind kind, const QTextCharFormat &base)
{
    QTextCharFormat f = base;
    f.setObjectType(objectType);
    f.setProperty(MarkerNameProperty, name);
    f.setProperty(MarkerIdProperty, id);
    if (objectType == FieldStartObject || objectType == FieldEndObject)
        f.setProperty(FieldKindProperty, int(kind));
    return f;
}

// Text format for content: the marker's format without its object properties.
QTextCharFormat plainFormat(QTextCharFormat f)
{
    for (int p : {int(QTextFormat::ObjectType), int(MarkerNameProperty), int(MarkerIdProperty),
                  int(FieldKindProperty), int(ObjectNameProperty), int(ObjectSourceProperty),
                  int(ObjectParameterProperty), int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref)})
        f.clearProperty(p);
    return f;
}

int nextId(QTextDocument *text)
{
    int maxId = 0;
    forEachObject(text, 0, text->characterCount(), [&](int, const QTextCharFormat &f) {
        maxId = qMax(maxId, f.intProperty(MarkerIdProperty));
    });
    return maxId + 1;
}

void insertMarkers(QTextCursor &cursor, RangeType type, const QString &name, const QString &text, FieldKind kind)
{
    QTextDocument *doc = cursor.document();
    const int id = nextId(doc);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextCharFormat base = plainFormat(cursor.charFormat());
    cursor.insertText(QString(ObjectChar), markerFormat(startType(type), name, id, kind, base));
    const int start = cursor.position() - 1;
    cursor.insertText(QString(ObjectChar), markerFormat(endType(type), name, id, kind, base));
    Range r{type, doc, Part::Body, start, start + 1, name, id, kind};
    const int delta = setRangeText(r, text);
    cursor.setPosition(start + 2 + delta);
    cursor.setCharFormat(base);
    cursor.endEditBlock();
}

QString toLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return text;
}

}  // namespace

QString Range::plainText() const
{
    QString out;
    QTextBlock b = text->findBlock(contentStart());
    for (; b.isValid() && b.position() < contentEnd(); b = b.next()) {
        if (b.position() > contentStart() && !out.isNull())
            out += QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int from = qMax(frag.position(), contentStart());
            const int to = qMin(frag.position() + frag.length(), contentEnd());
            if (from >= to || frag.charFormat().isImageFormat() || frag.charFormat().objectType() >= QTextFormat::UserObject)
                continue;
            out += frag.text().mid(from - frag.position(), to - from);
        }
        if (out.isNull())
            out = QLatin1String("");
    }
    out.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    out.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return out;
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
    QList<Range> out;
    const int st = startType(type), et = endType(type);
    QHash<int, QList<int>> open;  // id -> indexes of unclosed starts in out
    QList<bool> closed;
    forEachObject(text, 0, text->characterCount(), [&](int pos, const QTextCharFormat &f) {
        const int ot = f.objectType();
        if (ot == st) {
            Range r;
            r.type = type;
            r.text = text;
            r.part = part;
            r.start = pos;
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
    out.erase(std::remove_if(out.begin(), out.end(), [](const Range &r) { return r.end < 0; }), out.end());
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
    insertMarkers(cursor, RangeType::Bookmark, name, text, FieldKind::Edit);
}

void wrapInBookmark(QTextCursor &cursor, const QString &name)
{
    QTextDocument *doc = cursor.document();
    const int id = nextId(doc);
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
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
    return int(value.size()) - oldLength;
}

namespace {

// Applies fn to each range in document order; fn returns a new text or nullopt.
int rewriteRanges(const Document &doc, RangeType type, const std::function<std::optional<QString>(const Range &)> &fn)
{
    int changed = 0;
    for (QTextDocument *text : doc.parts()) {
        int shift = 0;
        for (Range r : ranges(text, type, doc.partOf(text))) {
            r.start += shift;
            r.end += shift;
            const std::optional<QString> value = fn(r);
            if (value) {
                shift += setRangeText(r, *value);
                ++changed;
            }
        }
    }
    return changed;
}

void setMarkerProperty(const Range &r, int property, const QVariant &value)
{
    for (int pos : {r.start, r.end}) {
        QTextCursor c(r.text);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f = c.charFormat();
        f.setProperty(property, value);
        c.setCharFormat(f);
    }
}

}  // namespace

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

bool fieldExists(const Document &doc, const QString &name)
{
    for (QTextDocument *text : doc.parts()) {
        bool found = false;
        forEachObject(text, 0, text->characterCount(), [&](int, const QTextCharFormat &f) {
            found = found || (f.objectType() == FieldStartObject && f.stringProperty(MarkerNameProperty) == name);
        });
        if (found)
            return true;
    }
    return false;
}

std::optional<QString> fieldText(const Document &doc, const QString &name)
{
    for (const Range &r : fields(doc)) {
        if (r.name == name)
            return r.plainText();
    }
    return std::nullopt;
}

int setFieldText(Document &doc, const QString &name, const QString &text)
{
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
    int n = 0;
    for (QTextDocument *text : doc.parts()) {
        QList<Range> list = ranges(text, RangeType::Field, doc.partOf(text));
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            if (it->name != name)
                continue;
            QTextCursor c(text);
            c.beginEditBlock();
            if (keepText) {
                c.setPosition(it->end);
                c.deleteChar();
                c.setPosition(it->start);
                c.deleteChar();
            } else {
                c.setPosition(it->start);
                c.setPosition(it->end + 1, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            }
            c.endEditBlock();
            ++n;
        }
    }
    return n;
}

int merge(Document &doc, const MergeCallback &callback)
{
    return rewriteRanges(doc, RangeType::Field, callback);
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
        if (name.isEmpty() || r.name == name)
            return text;
        return std::nullopt;
    });
}

int setBookmarkContent(Document &doc, const QString &name, const Document &content)
{
    int n = 0;
    for (QTextDocument *text : doc.parts()) {
        QList<Range> list = ranges(text, RangeType::Bookmark, doc.partOf(text));
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            if (it->name != name)
                continue;
            QTextCursor c = it->contentCursor();
            c.beginEditBlock();
            c.removeSelectedText();
            doc.insertDocument(c, content);
            c.endEditBlock();
            ++n;
        }
    }
    return n;
}

std::unique_ptr<Document> rangeContent(const Document &doc, const Range &range)
{
    auto out = std::make_unique<Document>();
    QTextCursor c(out->body());
    c.insertFragment(range.contentCursor().selection());
    for (auto it = doc.pictures().constBegin(); it != doc.pictures().constEnd(); ++it)
        out->addPicture(it.value());
    out->setModified(false);
    return out;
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
    QList<ObjectRef> out;
    forEachObject(text, from, to, [&](int pos, const QTextCharFormat &f) {
        if (f.objectType() == TextObjectType)
            out.append(ObjectRef{text, part, pos, objectFromFormat(f)});
    });
    return out;
}

}  // namespace

std::optional<TextObject> textObjectAt(QTextDocument *text, int position)
{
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
    return objectsIn(table->document(), Part::Body, table->firstPosition(), table->lastPosition());
}

void setObjectParameter(const ObjectRef &ref, const QString &parameter)
{
    QTextCursor c(ref.text);
    c.setPosition(ref.position);
    c.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    if (f.objectType() != TextObjectType)
        return;
    f.setProperty(ObjectParameterProperty, parameter);
    c.setCharFormat(f);
}

void insertChoiceText(QTextCursor &cursor, const QString &shownText, const QString &choices)
{
    QTextCharFormat f = plainFormat(cursor.charFormat());
    const QTextCharFormat base = f;
    f.setAnchor(true);
    f.setAnchorHref(choices);
    cursor.insertText(shownText, f);
    cursor.setCharFormat(base);
}

QStringList splitChoices(const QString &choices)
{
    QStringList out;
    QString current;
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
    if (!current.trimmed().isEmpty() || !out.isEmpty())
        out.append(current.trimmed());
    return out;
}

}  // namespace wp
