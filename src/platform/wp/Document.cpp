/*
 * Holds a document as one body text plus optional header and footer texts, together with its page
 * setup, variables, styles and a picture store keyed by name. The texts refer to pictures and
 * styles by name only: drawing a picture goes from TextPart::loadResource through pictureResource
 * to the decoded caches, and a paragraph carries its style's name as a block property. Later
 * sections are likewise marks on body paragraphs, written by sectionMarkText and read back by
 * sections(), while the first section lives in m_page. Changes outside the texts set m_modified;
 * each text keeps its own flag, and isModified() joins the two.
 */
#include "platform/wp/Document.h"

#include "platform/wp/Bounds.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Fonts.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QThread>
#include <QMutex>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>

// QtGui exports this function but declares it in no public header, hence the declaration by hand.
// It must stay outside the namespace to link.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

QString partKey(Part part)
{
    switch (part) {
    case Part::Body:
        return QStringLiteral("body");
    case Part::FirstHeader:
        return QStringLiteral("first-header");
    case Part::Header:
        return QStringLiteral("header");
    case Part::FirstFooter:
        return QStringLiteral("first-footer");
    case Part::Footer:
        return QStringLiteral("footer");
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return QString();
}

// Inverts partKey by trying it on each part, so the two cannot drift apart. For an unknown key
// *part keeps its old value.
bool partFromKey(const QString &key, Part *part)
{
    for (int i = 0; i < PartCount; ++i) {
        if (partKey(Part(i)) == key) {
            *part = Part(i);
            return true;
        }
    }
    return false;
}

TextPart::TextPart(Document *owner) : m_owner(owner)
{
    setUndoRedoEnabled(true);
    // Text that names no font is drawn in the program's document font, not in the
    // desktop's, so that every machine breaks its lines alike. Latin text is not
    // shaped: a ligature such as "fi" would reach a PDF's text layer as one sign,
    // and a search for the word would not find it.
    QFont font = defaultFont();
    font.setFamilies({documentFamily()});
    font.setStyleStrategy(QFont::PreferNoShaping);
    setDefaultFont(font);
    // contentsChange is only sent once a layout exists; contentsChanged always.
    connect(this, &QTextDocument::contentsChanged, this, [this] {
        // Changes of formatting count as contents changes too, so both entries are dropped even
        // when no letter was touched.
        m_cache[0].valid = false;
        m_cache[1].valid = false;
    });
}

// Pictures come only from the document's own store: a document from another
// machine must not pull in local files or network addresses.
QVariant TextPart::loadResource(int type, const QUrl &name)
{
    // The name is looked up exactly as the image format spells it. Other resource types, such as
    // style sheets, get an invalid variant.
    if (type == QTextDocument::ImageResource)
        return m_owner->pictureResource(name.toString());
    return QVariant();
}

Document::Document()
{
    // The body exists from here to the destructor; the other entries may be null. body() and
    // clear() rely on this and use m_parts[0] without a check.
    m_parts[0] = new TextPart(this);
}

Document::~Document()
{
    for (TextPart *p : m_parts)
        delete p;
}

QTextDocument *Document::body() const
{
    return m_parts[0];
}

QTextDocument *Document::part(Part which) const
{
    return m_parts[int(which)];
}

QTextDocument *Document::ensurePart(Part which)
{
    TextPart *&p = m_parts[int(which)];
    if (!p) {
        // A fresh text reports itself unmodified, so the document has to record the change.
        p = new TextPart(this);
        m_modified = true;
    }
    return p;
}

void Document::removePart(Part which)
{
    // The body is emptied instead of deleted because m_parts[0] must never become null. Pointers
    // to any other part are dangling after this call.
    if (which == Part::Body) {
        body()->clear();
        return;
    }
    TextPart *&p = m_parts[int(which)];
    if (p) {
        delete p;
        p = nullptr;
        m_modified = true;
    }
}

QList<QTextDocument *> Document::parts() const
{
    QList<QTextDocument *> result;
    for (TextPart *p : m_parts) {
        if (p)
            result.append(p);
    }
    return result;
}

// A text that belongs to another document is reported as Body, so the result does not prove
// membership.
Part Document::partOf(const QTextDocument *text) const
{
    for (int i = 0; i < PartCount; ++i) {
        if (m_parts[i] == text)
            return Part(i);
    }
    return Part::Body;
}

void Document::clear()
{
    for (int i = 1; i < PartCount; ++i) {
        delete m_parts[i];
        m_parts[i] = nullptr;
    }
    // The body object survives, so pointers to it stay valid, while those to headers and footers
    // do not. Its flag is reset last, after the clearing itself has touched the text.
    m_parts[0]->clear();
    m_page = PageSetup();
    m_variables.clear();
    m_styles.clear();
    m_pictures.clear();
    m_decoded.clear();
    m_modified = false;
    m_parts[0]->setModified(false);
}

bool Document::isEmpty() const
{
    for (TextPart *p : m_parts) {
        // An empty QTextDocument still counts one character, its closing paragraph separator; a
        // single letter or picture makes it 2. Child frames cover tables and text frames.
        if (p && (p->characterCount() > 1 || p->rootFrame()->childFrames().size() > 0))
            return false;
    }
    return true;
}

void Document::setPageSetup(const PageSetup &page)
{
    if (!(page == m_page)) {
        m_page = page;
        m_modified = true;
    }
}

void Document::setVariable(const QString &name, const QString &value)
{
    auto it = m_variables.find(name);
    // Writing the value a variable already has leaves the document unmodified.
    if (it == m_variables.end() || *it != value) {
        m_variables.insert(name, value);
        m_modified = true;
    }
}

void Document::removeVariable(const QString &name)
{
    if (m_variables.remove(name))
        m_modified = true;
}

// The pointer leads into m_styles and is good only until that list changes, for instance through
// setStyle or clear.
const Style *Document::style(const QString &name) const
{
    for (const Style &s : m_styles) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// Replaces a style of the same name in its place in the list, or appends a new one. Paragraphs
// already carrying the name are not reformatted here.
void Document::setStyle(const Style &style)
{
    m_modified = true;
    for (Style &s : m_styles) {
        if (s.name == style.name) {
            s = style;
            return;
        }
    }
    m_styles.append(style);
}

namespace {

template <typename Fn> void forEachBlock(const QList<QTextDocument *> &parts, Fn fn)
{
    for (QTextDocument *text : parts) {
        // The next block is fetched after fn has run, so fn may change formats but must not remove
        // the block it was given.
        for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
            fn(text, b);
    }
}

} // namespace

bool Document::renameStyle(const QString &oldName, const QString &newName)
{
    // A name held by another style is refused, since the paragraphs of the two could no longer be
    // told apart. Renaming a style to its own name passes.
    if (!style(oldName) || newName.isEmpty() || (newName != oldName && style(newName)))
        return false;
    for (Style &s : m_styles) {
        if (s.name == oldName)
            s.name = newName;
    }
    forEachBlock(parts(), [&](QTextDocument *text, const QTextBlock &b) {
        if (b.blockFormat().stringProperty(StyleNameProperty) == oldName) {
            QTextCursor c(text);
            c.setPosition(b.position());
            // The format holds the name property alone, so merging it leaves alignment, indents
            // and the rest of the paragraph as they are.
            QTextBlockFormat f;
            f.setProperty(StyleNameProperty, newName);
            c.mergeBlockFormat(f);
        }
    });
    m_modified = true;
    return true;
}

bool Document::applyStyle(QTextCursor &cursor, const QString &name) const
{
    const Style *s = style(name);
    if (!s)
        return false;
    QTextBlockFormat f = s->blockFormat;
    f.setProperty(StyleNameProperty, name);
    // A copy does the work, so the caller's selection stays where it was. Both merges sit in one
    // edit block and are undone in one step.
    QTextCursor blocks = cursor;
    blocks.beginEditBlock();
    blocks.mergeBlockFormat(f);
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    // Character formatting is widened to whole paragraphs. With paragraphs at 10 to 19 and 20 to
    // 40, a selection from 12 to 30 becomes 10 to 40.
    blocks.setPosition(from);
    blocks.movePosition(QTextCursor::StartOfBlock);
    blocks.setPosition(to, QTextCursor::KeepAnchor);
    blocks.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    blocks.mergeCharFormat(s->charFormat);
    blocks.endEditBlock();
    cursor.mergeCharFormat(s->charFormat); // text typed next follows the style too
    return true;
}

// Changes the style and the paragraphs already carrying it. Only family, size, weight and slant
// are merged, so colour or underline set by hand survives, whereas a word made bold by hand takes
// the style's weight.
bool Document::setStyleFont(const QString &name, const QFont &font)
{
    Style *target = nullptr;
    for (Style &s : m_styles) {
        if (s.name == name)
            target = &s;
    }
    if (!target)
        return false;
    QTextCharFormat f;
    f.setFontFamilies({font.family()});
    // A font sized in pixels reports -1 points; the size is then left as it was.
    if (font.pointSizeF() > 0)
        f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    target->charFormat.merge(f);
    forEachBlock(parts(), [&](QTextDocument *text, const QTextBlock &b) {
        // A block's length includes its separator: an empty paragraph has length 1 and no text to
        // format. The selection below stops before the separator.
        if (b.blockFormat().stringProperty(StyleNameProperty) == name && b.length() > 1) {
            QTextCursor c(text);
            c.setPosition(b.position());
            c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            c.mergeCharFormat(f);
        }
    });
    m_modified = true;
    return true;
}

namespace {

// Pictures by their content, for the whole run: a class's cards all carry the same
// coat of arms, which is then converted or decoded only once. The cost is counted in
// KiB, so that the cache stays bounded however large the pictures are.
template <typename T>
class ContentCache {
public:
    explicit ContentCache(int maxKiB) : m_cache(maxKiB) {}
    bool find(const QByteArray &key, T *value)
    {
        // The value is copied out while the lock is held, because an insert from another thread
        // may evict and delete the cached object.
        QMutexLocker locked(&m_lock);
        const T *known = m_cache.object(key);
        if (known)
            *value = *known;
        return known;
    }
    void insert(const QByteArray &key, const T &value, qsizetype bytes)
    {
        QMutexLocker locked(&m_lock);
        // The cost is at least 1 and at most the whole cache: 3,000,000 bytes cost 2930. QCache
        // drops an object costing more than its maximum at once; the cap lets an oversized one in,
        // at the expense of the others. The cache owns the new object.
        m_cache.insert(key, new T(value), int(qMin<qsizetype>(bytes / 1024 + 1, m_cache.maxCost())));
    }

private:
    QMutex m_lock;
    QCache<QByteArray, T> m_cache;
};

QByteArray contentKey(const QByteArray &encoded)
{
    return QCryptographicHash::hash(encoded, QCryptographicHash::Sha1);
}

// The key must be contentKey(encoded), as the cache compares nothing else. Two threads may decode
// the same picture at once; the later insert then replaces an equal image.
QImage decodePicture(const QByteArray &key, const QByteArray &encoded)
{
    static ContentCache<QImage> decoded(64 * 1024);
    QImage image;
    if (decoded.find(key, &image))
        return image;
    image = QImage::fromData(encoded);
    // Failures stay out of the shared cache, though decoded() does remember the null image within
    // its document.
    if (!image.isNull())
        decoded.insert(key, image, image.sizeInBytes());
    return image;
}

}  // namespace

QByteArray Document::compactPicture(const QByteArray &encoded)
{
    // PNG and JPEG by their signatures: a JPEG is never re-encoded (that would lose
    // quality), a PNG is already compressed.
    if (encoded.startsWith("\x89PNG\r\n\x1a\n") || encoded.startsWith("\xff\xd8\xff"))
        return encoded;
    if (encoded.isEmpty())
        return encoded;
    // Older documents carry the same BMP in every card: each is converted once.
    static ContentCache<QByteArray> converted(16 * 1024);
    const QByteArray key = contentKey(encoded);
    QByteArray png;
    if (converted.find(key, &png))
        return png;
    QImage image;
    // Data that Qt cannot read, or cannot write as PNG below, is kept unchanged, so nothing the
    // caller passed in is lost.
    if (!image.loadFromData(encoded))
        return encoded;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return encoded;
    converted.insert(key, png, png.size());
    return png;
}

QString Document::addPicture(const QByteArray &encoded)
{
    const QByteArray stored = compactPicture(encoded);
    // The name comes from the stored bytes, after conversion: "pic-" and 16 hex digits, the first
    // 64 bits of the hash. Adding the same picture again yields the same name and a single entry.
    const QByteArray hash = QCryptographicHash::hash(stored, QCryptographicHash::Sha1).toHex().left(16);
    const QString name = QStringLiteral("pic-") + QString::fromLatin1(hash);
    if (!m_pictures.contains(name)) {
        m_pictures.insert(name, stored);
        m_modified = true;
    }
    return name;
}

void Document::setPicture(const QString &name, const QByteArray &encoded)
{
    m_pictures.insert(name, compactPicture(encoded));
    // Without this the image decoded from the former bytes would go on being shown under the name.
    m_decoded.remove(name);
    m_modified = true;
}

// Callers check m_pictures first: an unknown name would be remembered as an empty entry, and a
// picture added under it later would stay hidden. The reference points into m_decoded, so use it
// before that container changes.
const Document::Decoded &Document::decoded(const QString &name) const
{
    auto known = m_decoded.constFind(name);
    if (known != m_decoded.constEnd())
        return *known;
    Decoded d;
    auto it = m_pictures.constFind(name);
    if (it != m_pictures.constEnd()) {
        const QByteArray key = contentKey(*it);
        d.image = decodePicture(key, *it);
        d.key = QStringLiteral("wp-picture-") + QString::fromLatin1(key.toHex());
    }
    return *m_decoded.insert(name, d);
}

QImage Document::picture(const QString &name) const
{
    if (!m_pictures.contains(name))
        return QImage();
    return decoded(name).image;
}

QVariant Document::pictureResource(const QString &name) const
{
    if (!m_pictures.contains(name))
        return QVariant();
    const Decoded &d = decoded(name);
    if (d.image.isNull())
        return QVariant();
    // Qt's text painting turns every image into a pixmap on the main thread, a new
    // one at each paint; pixmaps exist only there.
    const bool mainThread = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!mainThread)
        return d.image;
    QPixmap pixmap;
    // QPixmapCache may discard entries at any time, so a miss is normal and the pixmap is rebuilt.
    // The key stems from the content, so documents with the same picture share one pixmap.
    if (!QPixmapCache::find(d.key, &pixmap)) {
        pixmap = QPixmap::fromImage(d.image);
        QPixmapCache::insert(d.key, pixmap);
    }
    return pixmap;
}

void Document::insertPicture(QTextCursor &cursor, const QByteArray &encoded, double width, double height)
{
    QTextImageFormat f;
    f.setName(addPicture(encoded));
    // Qt's layout unit is a pixel at its default resolution, not a point.
    const double layoutPerPoint = qt_defaultDpiY() / 72.0;
    if (width > 0)
        f.setWidth(width * layoutPerPoint);
    if (height > 0)
        f.setHeight(height * layoutPerPoint);
    cursor.insertImage(f);
}

void Document::takePicturesFrom(const Document &other)
{
    for (auto it = other.m_pictures.constBegin(); it != other.m_pictures.constEnd(); ++it) {
        // On equal names this document's own picture wins. The bytes went through compactPicture
        // when they entered the other store and are copied as they are.
        if (!m_pictures.contains(it.key())) {
            m_pictures.insert(it.key(), it.value());
            m_modified = true;
        }
    }
}

void Document::replacePart(Part which, const Document &source)
{
    QTextDocument *text = ensurePart(which);
    text->clear();
    QTextCursor c(text);
    insertDocument(*this, c, source);
    m_modified = true;
}

void Document::append(const Document &other)
{
    QTextCursor c(body());
    c.movePosition(QTextCursor::End);
    // Only a page break is set, no section mark; appendSection is the variant that brings the
    // other document's page setup along.
    c.insertBlock(withPageBreakBefore(QTextBlockFormat()), QTextCharFormat());
    insertDocument(*this, c, other);
}

bool Document::isModified() const
{
    if (m_modified)
        return true;
    for (TextPart *p : m_parts) {
        if (p && p->isModified())
            return true;
    }
    return false;
}

void Document::setModified(bool modified)
{
    m_modified = modified;
    if (!modified) {
        // Both kinds of flag must be cleared, or isModified() would still find a changed text.
        // Setting to true needs m_modified alone.
        for (TextPart *p : m_parts) {
            if (p)
                p->setModified(false);
        }
    }
}

} // namespace wp

namespace wp {

QString sectionMarkText(const PageSetup &p)
{
    QStringList values;
    // Order and number of these values are the storage format: sectionFromMark reads them back by
    // index and refuses a mark without exactly ten.
    for (int v : {p.paperWidth, p.paperHeight, int(p.landscape), p.marginLeft, p.marginTop, p.marginRight,
                  p.marginBottom, p.headerDistance, p.footerDistance, int(p.widowControl)})
        values.append(QString::number(v));
    return values.join(QLatin1Char(' '));
}

bool sectionFromMark(const QString &text, PageSetup *page)
{
    // A paragraph without a mark yields an empty string and so no values, which is how sections()
    // passes over ordinary paragraphs. On failure *page is left untouched.
    const QStringList values = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (values.size() != 10)
        return false;
    int v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = values[i].toInt(&ok);
        if (!ok)
            return false;
    }
    PageSetup p;
    p.paperWidth = v[0];
    p.paperHeight = v[1];
    p.landscape = v[2] != 0;
    p.marginLeft = v[3];
    p.marginTop = v[4];
    p.marginRight = v[5];
    p.marginBottom = v[6];
    p.headerDistance = v[7];
    p.footerDistance = v[8];
    p.widowControl = v[9] != 0;
    *page = bounds::page(p);
    return true;
}

QList<Section> Document::sections() const
{
    // The list is never empty and ascends by position. With marks at 120 and 400 it holds sections
    // at 0, 120 and 400; a mark at position 0 is ignored in favour of m_page.
    QList<Section> list{Section{0, m_page}};
    // Only paragraphs of the body's top level start sections.
    for (auto it = body()->rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        // The iterator also stops at child frames such as tables, where the current block is
        // invalid.
        if (!block.isValid() || block.position() == 0)
            continue;
        PageSetup page;
        if (sectionFromMark(block.blockFormat().stringProperty(SectionPageProperty), &page))
            list.append(Section{block.position(), page});
    }
    return list;
}

bool Document::hasSections() const
{
    return sections().size() > 1;
}

// The last section starting at or before the position wins: with a mark at 120, position 119 has
// m_page and 120 the marked setup.
PageSetup Document::pageSetupAt(int position) const
{
    PageSetup page = m_page;
    for (const Section &s : sections()) {
        if (s.position <= position)
            page = s.page;
    }
    return page;
}

void Document::setPageSetupAt(int position, const PageSetup &page)
{
    const QList<Section> list = sections();
    int index = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].position <= position)
            index = i;
    }
    // The first section has no mark, so its setup goes to m_page. Later ones are rewritten on
    // their first paragraph, which is an edit of the body and can be undone there, unlike a change
    // of m_page.
    if (index == 0) {
        setPageSetup(page);
        return;
    }
    QTextCursor c(body());
    c.setPosition(list[index].position);
    QTextBlockFormat f;
    f.setProperty(SectionPageProperty, sectionMarkText(page));
    c.mergeBlockFormat(f);
    m_modified = true;
}

// Makes the cursor's whole paragraph the start of a section, without splitting it. The new section
// repeats the setup in force there, so only the page break shows until setPageSetupAt changes it.
void Document::startSection(QTextCursor &cursor)
{
    const PageSetup page = pageSetupAt(cursor.position());
    QTextCursor c(cursor.block());
    // A section mark inside a table cell would not start a page: the section starts
    // at the paragraph after the table.
    if (c.currentTable()) {
        QTextCursor end(c.currentTable()->lastCursorPosition());
        end.movePosition(QTextCursor::NextBlock);
        c = end;
    }
    // The first paragraph starts the first section already.
    if (c.block().position() == 0)
        return;
    // Built on the paragraph's present format because setBlockFormat replaces everything; starting
    // from an empty format would lose its alignment and indents.
    QTextBlockFormat f = withPageBreakBefore(c.blockFormat());
    f.setProperty(SectionPageProperty, sectionMarkText(page));
    c.setBlockFormat(f);
    m_modified = true;
}

void Document::appendSection(const Document &other)
{
    QTextCursor c(body());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat f = withPageBreakBefore(QTextBlockFormat());
    f.setProperty(SectionPageProperty, sectionMarkText(other.pageSetup()));
    // Must be asked before insertBlock, which would make the body non-empty.
    const bool empty = body()->isEmpty();
    if (empty)
        c.setBlockFormat(QTextBlockFormat());
    else
        c.insertBlock(f, QTextCharFormat());
    // Remembered because inserting moves the cursor to the end of the new text, while the mark
    // belongs on its first paragraph.
    const int start = c.position();
    insertDocument(*this, c, other);
    if (empty) {
        // The empty document simply takes the other one's page.
        setPageSetup(other.pageSetup());
    } else {
        // The inserted text may bring a format of its own for the first paragraph.
        QTextCursor first(body());
        first.setPosition(start);
        first.mergeBlockFormat(f);
    }
    m_modified = true;
}

// Strips the breaks that carry PaginationBreakProperty, first from frames, then from paragraphs;
// page breaks without that property stay.
void removePaginationBreaks(QTextDocument *text)
{
    QTextCursor edit(text);
    bool open = false;
    // Tables that pagination moved, at any depth.
    QList<QTextFrame *> frames = text->rootFrame()->childFrames();
    // A work list instead of recursion: each frame taken off adds its children at the end, so
    // nested tables are reached as well.
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        frames += frame->childFrames();
        if (!frame->frameFormat().hasProperty(PaginationBreakProperty))
            continue;
        // The edit block is opened at the first hit only, so a text without such breaks is not
        // touched at all. Edit blocks count per document, so the changes made through other
        // cursors below fall into the same undo step.
        if (!open) {
            edit.beginEditBlock();
            open = true;
        }
        frame->setFrameFormat(withoutPaginationBreak(frame->frameFormat()));
    }
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(PaginationBreakProperty))
            continue;
        if (!open) {
            edit.beginEditBlock();
            open = true;
        }
        QTextCursor(block).setBlockFormat(withoutPaginationBreak(block.blockFormat()));
    }
    if (open)
        edit.endEditBlock();
}

bool hasObjectFormat(const QTextDocument *text, int objectType)
{
    // Searches the document's table of formats instead of its text, so the cost follows the number
    // of different formats, not the length. objectType is a QTextFormat object type such as
    // ImageObject.
    const QList<QTextFormat> formats = text->allFormats();
    return std::any_of(formats.cbegin(), formats.cend(),
                       [objectType](const QTextFormat &f) { return f.objectType() == objectType; });
}

} // namespace wp
