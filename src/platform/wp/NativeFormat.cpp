// The native format: UTF-8 XML. Only properties that are set are written, in a
// fixed order, so load and save of a saved document give the same bytes.

#include "platform/wp/Bounds.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/NativeOutline.h"
#include "platform/wp/PlainXml.h"
#include "platform/wp/Tables.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace wp {

// These bytes must match what XmlOut writes for the declaration, the kvwp start tag and the space
// before its first attribute. detectFormat, outlineNative and wantedFieldsNative compare against
// them, so a changed spacing in the writer would make fresh documents go unrecognised.
const char NativeSignature[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp ";

namespace {

// Ten significant digits: 12.5 gives "12.5" and a third gives "0.3333333333". Reading that text
// and writing it again gives the same text, which the stable bytes of a saved document rest on.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// Opaque colours become "#rrggbb", translucent ones "#aarrggbb"; QColor reads both forms back from
// the string.
QString colorText(const QColor &c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Characters XML 1.0 cannot carry are dropped. Nearly every text has none: it is
// passed on as it is, without a copy.
QString xmlSafe(const QString &s)
{
    // Looks at single UTF-16 units: tab, line feed and carriage return pass, the other controls
    // below 0x20 do not. Surrogates pass too, so characters outside the basic plane stay whole.
    const auto unsafe = [](QChar ch) {
        const ushort u = ch.unicode();
        return (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF;
    };
    if (std::none_of(s.cbegin(), s.cend(), unsafe))
        return s;
    QString out;
    out.reserve(s.size());
    for (QChar ch : s)
        if (!unsafe(ch))
            out += ch;
    return out;
}

// The flags are tested in this order, so the first that matches decides. Anything else, an
// alignment without a horizontal flag included, is written as "left", which is also what
// alignFromName makes of an unknown name.
const char *alignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return "center";
    if (a & Qt::AlignJustify)
        return "justify";
    if (a & Qt::AlignRight)
        return "right";
    return "left";
}

Qt::Alignment alignFromName(QStringView s)
{
    if (s == u"center")
        return Qt::AlignHCenter;
    if (s == u"justify")
        return Qt::AlignJustify;
    if (s == u"right")
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// ---------------------------------------------------------------- writing

// The XML text as a stream writer without indentation writes it, straight into
// UTF-8: a card has a thousand attributes, and a general writer spends most of the
// time of a save on them. Characters XML 1.0 cannot carry are left out; a lone
// surrogate becomes "?", as in the text of a run.
class XmlOut {
public:
    explicit XmlOut(QByteArray *out) : o(*out) {}

    void writeStartDocument() { o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }
    // Starts as an empty element does and then takes that back, so that closeTag ends the tag with
    // ">". The name is kept for the end tag as a view without a copy; it must outlive the element,
    // as the string literals passed here do.
    void writeStartElement(QLatin1String name)
    {
        writeEmptyElement(name);
        empty = false;
        tags.append(name);
    }
    // An element without content: closed by whatever is written next.
    void writeEmptyElement(QLatin1String name)
    {
        // The tag before is still open until now, because more attributes could have followed it.
        closeTag();
        o += '<';
        o += name;
        inTag = true;
        empty = true;
    }
    // Nothing checks the place: the call must come straight after an element was started or after
    // another attribute. After text or an end tag the attribute would land in the content.
    void writeAttribute(QLatin1String name, QStringView value)
    {
        o += ' ';
        o += name;
        o += "=\"";
        escaped(value, true);
        o += '"';
    }
    void writeCharacters(QStringView text)
    {
        // Ends the start tag even when the text is empty, so a variable without a value is written
        // as a start tag and an end tag, not in the short form.
        closeTag();
        escaped(text, false);
    }
    void writeEndElement()
    {
        // Three cases. The element's own tag is still open: it had no content and becomes "/>".
        // The open tag belongs to an empty child: closeTag ends the child, then the end tag
        // follows. No tag is open: the end tag alone. A style with its char and block children
        // takes the second way.
        if (inTag && !empty) {
            o += "/>";
            inTag = false;
        } else {
            closeTag();
            o += "</";
            o += tags.constLast();
            o += '>';
        }
        tags.removeLast();
    }
    // What has been written from a mark on, and a piece of it written again.
    qsizetype mark() const { return o.size(); }
    QByteArray since(qsizetype mark) const { return o.mid(mark); }
    // Goes past the escaping, so it may be given only bytes this class has produced, and only at a
    // place like the one they were taken from: attributes into an open tag.
    void writeRaw(const QByteArray &bytes) { o += bytes; }

    void writeEndDocument()
    {
        // Closes whatever elements are still open, innermost first. Document has closed its own by
        // then, so this loop finds nothing to do there.
        while (!tags.isEmpty())
            writeEndElement();
        closeTag();
        o += '\n';
    }

private:
    void closeTag()
    {
        if (!inTag)
            return;
        o += empty ? "/>" : ">";
        inTag = false;
    }

    // Markup characters as entities; tab and line ends too inside an attribute,
    // where a reader would turn them into spaces. Written into room made for the
    // longest outcome (six bytes a character), then cut to what was written.
    void escaped(QStringView s, bool attribute)
    {
        const qsizetype at = o.size();
        // The longest entity, &quot;, has six bytes and a single UTF-16 unit takes at most three
        // in UTF-8, so the room suffices without a test for each byte. Three units reserve 18
        // bytes; a quote, an "a" and a "<" then use 6 + 1 + 4 = 11, and the final resize drops the
        // other 7.
        o.resize(at + 6 * s.size());
        char *d = o.data() + at;
        const auto put = [&d](const char *text, int n) {
            std::memcpy(d, text, n);
            d += n;
        };
        const char16_t *p = s.utf16();
        const char16_t *const end = p + s.size();
        while (p < end) {
            const char32_t c = *p++;
            if (c >= 0x80) {
                char32_t u = c;
                // A high surrogate takes the low one after it along, moving p twice: D83D DE00
                // becomes U+1F600 and is written as F0 9F 98 80. A half without its partner falls
                // to the next branch.
                if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
                    u = QChar::surrogateToUcs4(char16_t(c), *p++);
                else if (QChar::isSurrogate(c))
                    u = u'?';
                if (u == 0xFFFE || u == 0xFFFF)
                    continue;
                // Input below 0x80 does not come this way; this branch is for the "?" put in place
                // of a lone surrogate.
                if (u < 0x80) {
                    *d++ = char(u);
                } else if (u < 0x800) {
                    *d++ = char(0xC0 | (u >> 6));
                    *d++ = char(0x80 | (u & 0x3F));
                } else if (u < 0x10000) {
                    *d++ = char(0xE0 | (u >> 12));
                    *d++ = char(0x80 | ((u >> 6) & 0x3F));
                    *d++ = char(0x80 | (u & 0x3F));
                } else {
                    *d++ = char(0xF0 | (u >> 18));
                    *d++ = char(0x80 | ((u >> 12) & 0x3F));
                    *d++ = char(0x80 | ((u >> 6) & 0x3F));
                    *d++ = char(0x80 | (u & 0x3F));
                }
                continue;
            }
            switch (c) {
            case u'<': put("&lt;", 4); break;
            case u'>': put("&gt;", 4); break;
            case u'&': put("&amp;", 5); break;
            case u'"': put("&quot;", 6); break;
            case u'\t': attribute ? put("&#9;", 4) : put("\t", 1); break;
            case u'\n': attribute ? put("&#10;", 5) : put("\n", 1); break;
            case u'\r': attribute ? put("&#13;", 5) : put("\r", 1); break;
            // What is left here below 0x20 are the controls XML cannot carry; they are dropped
            // without a trace.
            default:
                if (c >= 0x20)
                    *d++ = char(c);
                break;
            }
        }
        o.resize(d - o.constData());
    }

    // The caller's buffer, added to in place, so it must outlive this object. The pointer that
    // escaped takes into it holds only until the next resize.
    QByteArray &o;
    // Names of the elements that still need an end tag, innermost last.
    QList<QLatin1String> tags;
    // True while a tag lacks its closing bracket. The flag below then tells whether it ends with
    // "/>" or with ">".
    bool inTag = false;
    bool empty = false;
};

// Walks a document once and writes it through XmlOut: page setup, variables, styles and pictures
// first, then each part as nested paragraphs and tables. On the way it adds up what
// writeNativeChecked compares with the document. The sums are not reset, so one Writer serves one
// call of document.
class Writer {
public:
    explicit Writer(QByteArray *out) : x(out) {}

    void document(const Document &doc)
    {
        x.writeStartDocument();
        x.writeStartElement(QLatin1String("kvwp"));
        x.writeAttribute(QLatin1String("version"), QString::number(NativeVersion));
        pageAttrs(QLatin1String("page"), doc.pageSetup());
        for (auto it = doc.variables().constBegin(); it != doc.variables().constEnd(); ++it) {

            x.writeStartElement(QLatin1String("var"));
            x.writeAttribute(QLatin1String("name"), xmlSafe(it.key()));
            x.writeCharacters(xmlSafe(it.value()));
            x.writeEndElement();
        }
        for (const Style &s : doc.styles()) {
            x.writeStartElement(QLatin1String("style"));
            x.writeAttribute(QLatin1String("name"), xmlSafe(s.name));
            x.writeEmptyElement(QLatin1String("char"));
            // The attribute functions write into whichever tag is open, so each must directly
            // follow the element it belongs to. Both children are written even when they get no
            // attributes.
            charAttrs(s.charFormat);
            x.writeEmptyElement(QLatin1String("block"));
            blockAttrs(s.blockFormat);
            x.writeEndElement();
        }
        for (auto it = doc.pictures().constBegin(); it != doc.pictures().constEnd(); ++it) {
            x.writeStartElement(QLatin1String("picture"));
            x.writeAttribute(QLatin1String("name"), it.key());
            // Base64 has no markup characters, so the text stands in the file as one unbroken run.
            // cutPictures relies on that when it takes the pictures out again.
            x.writeCharacters(QString::fromLatin1(it.value().toBase64()));
            x.writeEndElement();
        }
        for (QTextDocument *text : doc.parts()) {
            x.writeStartElement(QLatin1String("part"));
            x.writeAttribute(QLatin1String("kind"), partKey(doc.partOf(text)));
            // A format index counts within one QTextDocument. Kept over to the next part, the
            // attributes stored for index 3 of the body would be written for an unrelated format
            // of a header.
            for (auto &cache : caches)
                cache.clear();
            frame(text->rootFrame()->begin(), text->rootFrame()->end());
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndDocument();
    }

private:
    void attr(const char *name, const QString &value)
    {
        x.writeAttribute(QLatin1String(name), value); // the writer leaves out what XML cannot carry
    }
    void attr(const char *name, int value) { attr(name, QString::number(value)); }
    // Lengths take the way through number, so that one that is not finite is noticed.
    void attrD(const char *name, double value) { attr(name, number(value)); }

    // The attributes of a format are made once per part: a format's index in its
    // part stands for the same format throughout, and a card repeats a few dozen
    // formats over a thousand runs, paragraphs and cells.
    enum CacheKind { CharCache, BlockCache, CellCache, CacheKinds };
    // Writes the attributes a format had the first time, or lets make write them and stores the
    // bytes between the two marks. So make may write attributes only, and the same ones for the
    // same index; whatever else it did would be missing on the second use. A negative index stands
    // for no stored format and is made anew each time.
    template <typename Make> void cached(CacheKind kind, int index, Make make)
    {
        QHash<int, QByteArray> &cache = caches[kind];
        if (index >= 0) {
            if (const auto it = cache.constFind(index); it != cache.constEnd()) {
                x.writeRaw(*it);
                return;
            }
        }
        const qsizetype from = x.mark();
        make();
        if (index >= 0)
            cache.insert(index, x.since(from));
    }

    void charAttrs(const QTextCharFormat &f)
    {
        // Of several families only the first is kept, and an empty list writes nothing.
        if (f.hasProperty(QTextFormat::FontFamilies) && !f.fontFamilies().toStringList().isEmpty())
            attr("font", f.fontFamilies().toStringList().first());
        if (f.hasProperty(QTextFormat::FontPointSize))
            attrD("size", f.fontPointSize());
        if (f.hasProperty(QTextFormat::FontWeight))
            attr("weight", f.fontWeight());
        if (f.hasProperty(QTextFormat::FontItalic))
            attr("italic", f.fontItalic() ? 1 : 0);
        // The underline style has precedence over the older yes-or-no property. The latter's 1 and
        // 0 are also the numbers of the single underline and of none, so the reader can treat both
        // alike.
        if (f.hasProperty(QTextFormat::TextUnderlineStyle))
            attr("underline", int(f.underlineStyle()));
        else if (f.hasProperty(QTextFormat::FontUnderline))
            attr("underline", f.fontUnderline() ? 1 : 0);
        if (f.hasProperty(QTextFormat::FontStrikeOut))
            attr("strike", f.fontStrikeOut() ? 1 : 0);
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            attr("color", colorText(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush))
            attr("background", colorText(f.background().color()));
        if (f.hasProperty(QTextFormat::TextVerticalAlignment))
            attr("valign", int(f.verticalAlignment()));
        if (f.hasProperty(QTextFormat::FontLetterSpacing))
            attrD("spacing", f.fontLetterSpacing());
        if (f.isAnchor())
            attr("link", f.anchorHref());
    }

    void blockAttrs(const QTextBlockFormat &f)
    {
        if (f.hasProperty(StyleNameProperty))
            attr("style", f.stringProperty(StyleNameProperty));
        if (f.hasProperty(QTextFormat::BlockAlignment))
            attr("align", QLatin1String(alignName(f.alignment())));
        if (f.hasProperty(QTextFormat::BlockLeftMargin))
            attrD("left", f.leftMargin());
        if (f.hasProperty(QTextFormat::BlockRightMargin))
            attrD("right", f.rightMargin());
        if (f.hasProperty(QTextFormat::TextIndent))
            attrD("indent", f.textIndent());
        if (f.hasProperty(QTextFormat::BlockTopMargin))
            attrD("before", f.topMargin());
        if (f.hasProperty(QTextFormat::BlockBottomMargin))
            attrD("after", f.bottomMargin());
        // Height and type in one value: a proportional height of 150 percent is written as
        // "150:1". The type says how the number is meant, so the two are of no use apart.
        if (f.hasProperty(QTextFormat::LineHeight))
            attr("line", number(f.lineHeight()) + QLatin1Char(':') + QString::number(f.lineHeightType()));
        if (f.hasProperty(QTextFormat::PageBreakPolicy))
            attr("break", int(f.pageBreakPolicy()));
        if (f.hasProperty(QTextFormat::BlockNonBreakableLines))
            attr("nowrap", f.nonBreakableLines() ? 1 : 0);
        // Written only when true. A property that is set but false reads back as absent, which
        // boolProperty takes for false as well.
        if (f.boolProperty(KeepWithNextProperty))
            attr("keep-next", 1);
        if (f.boolProperty(KeepTogetherProperty))
            attr("keep-together", 1);
        if (f.hasProperty(QTextFormat::BackgroundBrush))
            attr("background", colorText(f.background().color()));
        if (f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            attr("rule", 1); // a horizontal line across the paragraph
        if (f.hasProperty(QTextFormat::TabPositions)) {
            // Each tab is position, type and, if it has one, the delimiter: a right tab at 200
            // gives "200:1", a delimiter tab at 300 for the comma "300:3:,". Semicolons stand
            // between the tabs.
            QStringList tabs;
            for (const QTextOption::Tab &t : f.tabPositions())
                tabs.append(number(t.position) + QLatin1Char(':') + QString::number(int(t.type)) +
                            (t.delimiter.isNull() ? QString() : QLatin1Char(':') + QString(t.delimiter)));
            attr("tabs", tabs.join(QLatin1Char(';')));
        }
    }

    // Goes through a frame in text order. Tables keep their structure; the content of other frames
    // is written in place, as if the frame were not there. It calls itself again through table for
    // each cell, so nested tables come out nested.
    void frame(QTextFrame::iterator it, QTextFrame::iterator end)
    {
        for (; it != end; ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *t = qobject_cast<QTextTable *>(child))
                    table(t);
                else
                    frame(child->begin(), child->end());
            } else if (it.currentBlock().isValid()) {
                block(it.currentBlock());
            }
        }
    }

    void table(QTextTable *t)
    {
        const QTextTableFormat f = t->format();
        x.writeStartElement(QLatin1String("table"));
        attr("rows", t->rows());
        attr("columns", t->columns());
        if (f.hasProperty(TableNameProperty))
            attr("name", f.stringProperty(TableNameProperty));
        QStringList widths;
        // Type and value for each column, such as "2:50" for 50 percent.
        for (const QTextLength &l : f.columnWidthConstraints())
            widths.append(QString::number(int(l.type())) + QLatin1Char(':') + number(l.rawValue()));
        if (!widths.isEmpty())
            attr("widths", widths.join(QLatin1Char(';')));
        if (f.hasProperty(QTextFormat::FrameWidth))
            attr("width",
                 QString::number(int(f.width().type())) + QLatin1Char(':') + number(f.width().rawValue()));
        if (f.hasProperty(QTextFormat::BlockAlignment))
            attr("align", QLatin1String(alignName(f.alignment())));
        if (f.hasProperty(QTextFormat::FrameBorder))
            attrD("border", f.border());
        if (f.hasProperty(QTextFormat::FrameBorderStyle))
            attr("border-style", int(f.borderStyle()));
        if (f.hasProperty(QTextFormat::FrameBorderBrush))
            attr("border-color", colorText(f.borderBrush().color()));
        if (f.hasProperty(QTextFormat::TableCellPadding))
            attrD("padding", f.cellPadding());
        if (f.hasProperty(QTextFormat::TableCellSpacing))
            attrD("spacing", f.cellSpacing());
        if (f.hasProperty(QTextFormat::TableBorderCollapse))
            attr("collapse", f.borderCollapse() ? 1 : 0);
        if (f.hasProperty(QTextFormat::TableHeaderRowCount))
            attr("header-rows", f.headerRowCount());
        if (f.hasProperty(QTextFormat::BackgroundBrush))
            attr("background", colorText(f.background().color()));
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt gives the same cell for every position it spans. Only its top left
                // position writes it: with columns 0 and 1 of a row merged, the cell found at
                // column 1 says its column is 0 and is passed over.
                if (cell.row() != r || cell.column() != c)
                    continue;
                x.writeStartElement(QLatin1String("cell"));
                attr("row", r);
                attr("column", c);
                if (cell.rowSpan() > 1)
                    attr("rowspan", cell.rowSpan());
                if (cell.columnSpan() > 1)
                    attr("colspan", cell.columnSpan());
                // The format's attributes have to be complete before frame starts the first child,
                // because that closes the cell's tag.
                cached(CellCache, cell.tableCellFormatIndex(), [&] { cellAttrs(cell.format().toTableCellFormat()); });
                frame(cell.begin(), cell.end());
                x.writeEndElement();
            }
        }
        x.writeEndElement();
    }

    void cellAttrs(const QTextTableCellFormat &cf)
    {
        if (cf.hasProperty(QTextFormat::TextVerticalAlignment))
            attr("valign", int(cf.verticalAlignment()));
        if (cf.hasProperty(QTextFormat::BackgroundBrush))
            attr("background", colorText(cf.background().color()));
        if (cf.hasProperty(QTextFormat::TableCellLeftPadding))
            attrD("pad-left", cf.leftPadding());
        if (cf.hasProperty(QTextFormat::TableCellRightPadding))
            attrD("pad-right", cf.rightPadding());
        if (cf.hasProperty(QTextFormat::TableCellTopPadding))
            attrD("pad-top", cf.topPadding());
        if (cf.hasProperty(QTextFormat::TableCellBottomPadding))
            attrD("pad-bottom", cf.bottomPadding());
        if (cf.hasProperty(RowHeightProperty))
            attr("height", cf.intProperty(RowHeightProperty));
        if (cf.boolProperty(RowHeightExactProperty))
            attr("height-exact", 1);
        if (cf.hasProperty(CellRotationProperty))
            attr("rotation", cf.intProperty(CellRotationProperty));
        // Lines along single cell edges (top, right, bottom, left).
        if (cf.hasProperty(QTextFormat::TableCellTopBorder) || cf.hasProperty(QTextFormat::TableCellBottomBorder) ||
            cf.hasProperty(QTextFormat::TableCellLeftBorder) || cf.hasProperty(QTextFormat::TableCellRightBorder))
            attr("edges", number(cf.topBorder()) + QLatin1Char(';') + number(cf.rightBorder()) + QLatin1Char(';') +
                              number(cf.bottomBorder()) + QLatin1Char(';') + number(cf.leftBorder()));
        // An edge's own style and colour: without them the edge falls back to the
        // table's style, which is often "none", and the cell's lines vanish.
        if (cf.hasProperty(QTextFormat::TableCellTopBorderStyle) || cf.hasProperty(QTextFormat::TableCellRightBorderStyle) ||
            cf.hasProperty(QTextFormat::TableCellBottomBorderStyle) || cf.hasProperty(QTextFormat::TableCellLeftBorderStyle))
            attr("edge-styles", QString::number(int(cf.topBorderStyle())) + QLatin1Char(';') +
                                    QString::number(int(cf.rightBorderStyle())) + QLatin1Char(';') +
                                    QString::number(int(cf.bottomBorderStyle())) + QLatin1Char(';') +
                                    QString::number(int(cf.leftBorderStyle())));
        // One edge that has the property is enough for all four to be written, since the reader
        // takes the list only with exactly four parts, in the order top, right, bottom, left.
        if (cf.hasProperty(QTextFormat::TableCellTopBorderBrush) || cf.hasProperty(QTextFormat::TableCellRightBorderBrush) ||
            cf.hasProperty(QTextFormat::TableCellBottomBorderBrush) || cf.hasProperty(QTextFormat::TableCellLeftBorderBrush))
            attr("edge-colors", colorText(cf.topBorderBrush().color()) + QLatin1Char(';') +
                                    colorText(cf.rightBorderBrush().color()) + QLatin1Char(';') +
                                    colorText(cf.bottomBorderBrush().color()) + QLatin1Char(';') +
                                    colorText(cf.leftBorderBrush().color()));
    }

    // The page element and the section mark carry the same attributes.
    void pageAttrs(QLatin1String element, const PageSetup &p)
    {
        x.writeEmptyElement(element);
        attr("width", p.paperWidth);
        attr("height", p.paperHeight);
        // This one and "widows" below are written only when they differ from what pageFromAttrs
        // assumes without them: not landscape, and widow control on.
        if (p.landscape)
            attr("landscape", 1);
        attr("left", p.marginLeft);
        attr("top", p.marginTop);
        attr("right", p.marginRight);
        attr("bottom", p.marginBottom);
        attr("header", p.headerDistance);
        attr("footer", p.footerDistance);
        if (!p.widowControl)
            attr("widows", 0);
    }

    void block(const QTextBlock &b)
    {
        PageSetup section;
        // The mark is written in front of its paragraph as an element of its own, and the reader
        // hands it on to the next paragraph. At position 0 none is written; the text begins with
        // the setup of the page element.
        if (b.position() > 0 && sectionFromMark(b.blockFormat().stringProperty(SectionPageProperty), &section))
            pageAttrs(QLatin1String("newsection"), section);
        x.writeStartElement(QLatin1String("p"));
        // Only the attributes that come from the block format go through the cache. Those of the
        // list are written apart, because the start of a list differs between paragraphs with the
        // same format index.
        cached(BlockCache, b.blockFormatIndex(), [&] { blockAttrs(withoutPaginationBreak(b.blockFormat())); });
        if (QTextList *list = b.textList()) {
            attr("list", int(list->format().style()));
            attr("list-indent", list->format().indent());
            // Items of one list are read back as one list; a list that starts right
            // after another of the same kind says so, or its numbering would go on.
            if (list->itemNumber(b) == 0)
                attr("list-start", 1);
        }
        // A block that starts a cell or follows a table has the frame's marker as its
        // separator; that format belongs to the table, not to the paragraph.
        const QTextCharFormat bcf = b.charFormat();
        // The format of the paragraph itself, not of its runs. In an empty paragraph it is the one
        // place that holds the font.
        if (bcf.objectIndex() == -1 && !bcf.properties().isEmpty()) {
            x.writeEmptyElement(QLatin1String("font"));
            cached(CharCache, b.charFormatIndex(), [&] { charAttrs(bcf); });
        }
        // Filled again by fragment and object while the content is written, then added to the sum
        // below.
        paragraph.clear();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            fragment(it.fragment());
        x.writeEndElement();
        // The fixed seed makes the hashes comparable with those writeNativeChecked takes. The sum
        // does not depend on the order of the paragraphs, and the number of paragraphs is kept
        // beside it so that a missing one shows even if its hash added nothing.
        textSum += qHash(paragraph, 0);
        ++paragraphs;
    }

    void fragment(const QTextFragment &frag)
    {
        const QTextCharFormat f = frag.charFormat();
        const QString text = frag.text();
        const int ot = f.objectType();
        if (ot != QTextFormat::NoObject) {
            // Neighbouring objects with the same format form one fragment, with one replacement
            // character for each. A fragment of length 2 has to give two elements.
            for (int i = 0; i < text.size(); ++i)
                object(f, ot);
            return;
        }
        // Soft line breaks become <br/> so the run's text stays plain.
        const QStringList pieces = text.split(QChar(QChar::LineSeparator));
        // A text "a", separator, "b" gives a run, a br and a run. With the separator at the start
        // the first piece is empty and passed over, so that only the br and the run remain.
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                x.writeEmptyElement(QLatin1String("br"));
                // The break has a character format of its own in the text, so it gets the
                // attributes of the run it was cut from.
                cached(CharCache, frag.charFormatIndex(), [&] { charAttrs(f); });
                paragraph += QChar(QChar::LineSeparator);
            }
            if (pieces.at(i).isEmpty())
                continue;
            x.writeStartElement(QLatin1String("r"));
            cached(CharCache, frag.charFormatIndex(), [&] { charAttrs(f); });
            // The text as the file holds it: UTF-8 cannot carry every string.
            const QString kept = QString::fromUtf8(xmlSafe(pieces.at(i)).toUtf8());
            x.writeCharacters(kept);
            // What went into the file is added up, not what the document holds. Where the way
            // through UTF-8 changed a character, as with a lone surrogate, writeNativeChecked
            // finds different sums and gives no text back.
            paragraph += kept;
            x.writeEndElement();
        }
    }

    void object(const QTextCharFormat &f, int ot)
    {
        switch (ot) {
        case FieldStartObject:
        case FieldEndObject:
        case BookmarkStartObject:
        case BookmarkEndObject: {
            static const char *names[] = {"field", "field-end", "bookmark", "bookmark-end"};
            // The index works because the four constants are consecutive numbers in the order of
            // the names. A new marker type between them would shift the names.
            x.writeEmptyElement(QLatin1String(names[ot - FieldStartObject]));
            attr("name", f.stringProperty(MarkerNameProperty));
            attr("id", f.intProperty(MarkerIdProperty));
            if (ot == FieldStartObject || ot == FieldEndObject) {
                attr("kind", f.intProperty(FieldKindProperty));
                // Field markers count in the check with their name, so a lost or renamed field
                // changes the sum. writeNativeChecked builds the same text; bookmarks and pictures
                // are left out on both sides.
                paragraph += QChar(QChar::ObjectReplacementCharacter) + xmlSafe(f.stringProperty(MarkerNameProperty));
            }
            break;
        }
        case TextObjectType:
            x.writeEmptyElement(QLatin1String("object"));
            attr("name", f.stringProperty(ObjectNameProperty));
            attr("source", f.stringProperty(ObjectSourceProperty));
            attr("parameter", f.stringProperty(ObjectParameterProperty));
            break;
        case QTextFormat::ImageObject:
        case PagePictureObject: {
            const QTextImageFormat img = f.toImageFormat();
            x.writeEmptyElement(QLatin1String("image"));
            attr("src", img.name());
            if (img.hasProperty(QTextFormat::ImageWidth))
                attrD("w", img.width());
            if (img.hasProperty(QTextFormat::ImageHeight))
                attrD("h", img.height());
            // The page position is also what tells the two kinds of picture apart: the reader
            // makes a picture fixed on the page when it finds page-x, and one in the line
            // otherwise.
            if (ot == PagePictureObject) {
                attrD("page-x", f.doubleProperty(PagePictureXProperty));
                attrD("page-y", f.doubleProperty(PagePictureYProperty));
                if (f.boolProperty(PictureBehindProperty))
                    attr("behind", 1);
                if (f.boolProperty(PictureWrapProperty))
                    attr("wrap", 1);
            }
            break;
        }
        // Leaves before the character attributes are written. With no element started for the
        // object, they would end up behind the tag or text written last.
        default:
            return; // unknown objects are not kept
        }
        QTextCharFormat textPart = f;
        for (int p : {int(QTextFormat::ObjectType), int(MarkerNameProperty), int(MarkerIdProperty),
                      int(FieldKindProperty), int(ObjectNameProperty), int(ObjectSourceProperty),
                      int(ObjectParameterProperty), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                      int(QTextFormat::ImageHeight), int(PagePictureXProperty), int(PagePictureYProperty),
                      int(PictureBehindProperty), int(PictureWrapProperty)})
            textPart.clearProperty(p);
        charAttrs(textPart);
    }

    // A length the reader would not take (not a number, infinite) makes the whole
    // document unreadable; it is written all the same and the check says so.
    QString number(double v)
    {
        if (!bounds::isNumber(v))
            nonNumber = true;
        return num(v);
    }

    XmlOut x;

public:
    // What was written, for the check against the document: the text of each
    // paragraph as the file holds it (hashed, summed over the paragraphs) and the fields.
    quint64 textSum = 0;
    qsizetype paragraphs = 0;
    bool nonNumber = false;

private:
    // One cache for each CacheKind, from format index to the finished attribute bytes.
    std::array<QHash<int, QByteArray>, CacheKinds> caches;
    QString paragraph; // the text of the paragraph being written
};

// ---------------------------------------------------------------- reading

// A picture is one long run of base64 text, which the XML reader would take in
// character by character. The pictures are cut out of the text before it is read
// and decoded in one go; each cut element keeps "#" and its number as its text.
// Anything the cut cannot stand for exactly (markup declarations, comments, a
// picture's text that is not plain base64) leaves the text as it is.
struct PictureCuts {
    // The text with the first picture's content replaced by "#0", the second's by "#1" and so on.
    QByteArray xml;
    QList<QByteArray> pictures;
};

// Without a result the caller uses the data as it is. For example, the text AAEC of the first
// picture is replaced by #0, and the first entry of the pictures becomes the bytes 00 01 02. Start
// and end tags stay where they were, so the reader still meets each picture element with its name.
std::optional<PictureCuts> cutPictures(const QByteArray &data)
{
    static const QByteArrayView open("<picture");
    static const QByteArrayView close("</picture>");
    if (!data.contains(open))
        return std::nullopt;
    // Entities, comments and sections may hold markup the cut would misread.
    if (data.contains("<!"))
        return std::nullopt;
    // Built once, as a table for a quick test of every byte. Space and line ends are allowed
    // because fromBase64 passes over them.
    static const auto base64 = [] {
        std::array<bool, 256> ok{};
        for (unsigned char c : QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\r\n"))
            ok[c] = true;
        return ok;
    }();
    PictureCuts cuts;
    cuts.xml.reserve(data.size());
    qsizetype done = 0;
    for (qsizetype at = data.indexOf(open); at >= 0; at = data.indexOf(open, at + 1)) {
        const qsizetype after = at + open.size();
        if (after >= data.size())
            break;
        const char next = data.at(after);
        if (next != ' ' && next != '>' && next != '\t' && next != '\r' && next != '\n')
            continue;  // another element, or an empty picture: read as it stands
        const qsizetype tagEnd = data.indexOf('>', after);
        // A picture closed in its own tag has no text to cut. It stays as it is, and as it then
        // carries no number, the reading with cuts refuses it and the data is read again uncut.
        if (tagEnd < 0 || data.at(tagEnd - 1) == '/')
            continue;
        const qsizetype textEnd = data.indexOf('<', tagEnd + 1);
        // The content has to reach the picture's own end tag without other markup in between. One
        // picture that does not fit gives up the cuts for the whole text.
        if (textEnd < 0 || !QByteArrayView(data).sliced(textEnd).startsWith(close))
            return std::nullopt;
        const QByteArrayView text = QByteArrayView(data).sliced(tagEnd + 1, textEnd - tagEnd - 1);
        // Also rules out entities and a "#" that was there before, so that a number in the cut
        // text can come only from the line below.
        for (char c : text)
            if (!base64[static_cast<unsigned char>(c)])
                return std::nullopt;
        // Copies everything since the last cut, the start tag included. The end tag follows with
        // the next piece, because done is set to where it begins.
        cuts.xml.append(QByteArrayView(data).sliced(done, tagEnd + 1 - done));
        cuts.xml.append('#').append(QByteArray::number(cuts.pictures.size()));
        cuts.pictures.append(QByteArray::fromBase64(text.toByteArray()));
        done = textEnd;
        at = textEnd;
    }
    if (cuts.pictures.isEmpty())
        return std::nullopt;
    cuts.xml.append(QByteArrayView(data).sliced(done));
    return cuts;
}

// Shared by Reader and Outliner, so both take the same number from an attribute. A missing value
// and one that is no whole number, such as "12.5", both give def.
template <class Xml>
int intAttribute(const Xml &x, const char *name, int def)
{
    bool ok = false;
    const int n = x.attributes().value(QLatin1String(name)).toInt(&ok);
    return ok ? n : def;
}

// The next cell of a table that lies within its rows and columns; anything else is
// passed over. False at the table's end.
template <class Xml>
bool nextCell(Xml &x, int rows, int cols, int &row, int &column)
{
    while (x.readNextStartElement()) {
        if (x.name() == u"cell") {
            // The -1 makes a cell without a position fall outside the table. When true is returned
            // the reader stands inside the cell, and the caller has to read to the cell's end
            // before asking for the next one.
            row = intAttribute(x, "row", -1);
            column = intAttribute(x, "column", -1);
            if (row >= 0 && row < rows && column >= 0 && column < cols)
                return true;
        }
        x.skipCurrentElement();
    }
    return false;
}

// Builds a document from the XML while reading it, with either of two XML readers that take the
// same calls. read handles the top level, flow the paragraphs and tables of a part or cell,
// paragraph the content of one. Problems with numbers or nesting are noted in damage and reported
// at the end, so after a failure the document holds part of the content; readNative clears it.
template <class Xml>
class Reader {
    using Attrs = std::decay_t<decltype(std::declval<Xml &>().attributes())>;

public:
    // The list of pictures is borrowed and must outlive the reader. Null means that the picture
    // elements hold their base64 text themselves.
    Reader(Document &d, const QByteArray &data, const QList<QByteArray> *cut = nullptr)
        : doc(d), x(data), cutPictures(cut) {}

    // Nothing but space after the document (the quick reader only).
    bool readToEnd()
    {
        // read stops at the end of the root element, so text behind it is first met here.
        x.readToEnd();
        return !x.hasError();
    }

    bool read(QString *error)
    {
        if (!x.readNextStartElement() || x.name() != u"kvwp")
            return fail(error, QStringLiteral("Kein Dokument dieses Programms"));
        bool ok = false;
        const int version = x.attributes().value(QLatin1String("version")).toInt(&ok);
        if (!ok || version < 1)
            return fail(error, QStringLiteral("Unbekannte Formatversion"));
        if (version > NativeVersion)
            return fail(error,
                        QStringLiteral("Das Dokument stammt aus einer neueren Programmversion (Format %1)")
                            .arg(version));
        while (x.readNextStartElement()) {
            const QStringView n = x.name();
            if (n == u"page")
                page();
            else if (n == u"var") {
                const QString name = x.attributes().value(QLatin1String("name")).toString();
                doc.setVariable(name, x.readElementText());
            } else if (n == u"style")
                style();
            else if (n == u"picture") {
                // The text refers to the picture by its stored name; an older document's
                // BMP is kept under that name but stored as PNG.
                const QString name = x.attributes().value(QLatin1String("name")).toString();
                // Name and prefix are taken before readElementText moves the reader on to the end
                // tag. cutPictures looks for the name without a prefix, so an element with one was
                // not cut and must not lay claim to a number.
                const bool prefixed = x.qualifiedName() != x.name();
                const QString text = x.readElementText();
                QByteArray data;
                if (cutPictures) {
                    // Only the cut elements, each once and in their order, carry "#n".
                    bool isNumber = false;
                    const int cut = text.startsWith(u'#') ? QStringView(text).sliced(1).toInt(&isNumber) : -1;
                    // Demanding the exact next number makes each cut picture go to one element, in
                    // the order of the text. On failure readNative reads the uncut data.
                    if (prefixed || !isNumber || cut != nextCut || cut >= cutPictures->size())
                        return fail(error, QStringLiteral("Bilder nicht zuzuordnen"));
                    data = cutPictures->at(nextCut++);
                } else {
                    data = QByteArray::fromBase64(text.toLatin1());
                }
                if (name.isEmpty())
                    doc.addPicture(data);
                else
                    doc.setPicture(name, data);
            } else if (n == u"part") {
                Part part;
                if (!partFromKey(x.attributes().value(QLatin1String("kind")).toString(), &part)) {
                    x.skipCurrentElement();
                    continue;
                }
                QTextDocument *text = doc.ensurePart(part);
                QTextCursor c(text);
                // A new text already has one empty paragraph. The first paragraph read takes it
                // over; otherwise every part would begin with an empty line the file does not
                // have.
                bool fresh = true;
                // As one edit: the cursor then does not lay out each paragraph
                // anew after every insertion to find where it stands.
                c.beginEditBlock();
                flow(c, fresh);
                c.endEditBlock();
            } else
                x.skipCurrentElement();
        }
        // The loop ends in the same way at the end of the document and at an XML error, so the
        // difference is asked for here. Damage comes after it, as the elements could be read but
        // not used.
        if (x.hasError())
            return fail(error, QStringLiteral("Dokument beschädigt: %1 (Zeile %2)")
                                   .arg(x.errorString())
                                   .arg(x.lineNumber()));
        if (!damage.isEmpty())
            return fail(error, damage);
        // A picture left over stood where the reader passed elements by, such as inside an unknown
        // one. The numbers then no longer prove which picture belongs where.
        if (cutPictures && nextCut != cutPictures->size())
            return fail(error, QStringLiteral("Bilder nicht zuzuordnen"));
        return true;
    }

private:
    bool fail(QString *error, const QString &message)
    {
        if (error)
            *error = message;
        return false;
    }

    // The first value that is no number makes the whole file damaged.
    void damaged(QStringView value)
    {
        if (damage.isEmpty())
            damage = QStringLiteral("Dokument beschädigt: ungültige Zahl „%1“ (Zeile %2)")
                         .arg(value.left(40).toString())
                         .arg(x.lineNumber());
    }

    double number(QStringView v)
    {
        // Most numbers are whole: read without the general conversion's copy.
        if (!v.isEmpty() && v.size() <= 9) {
            const bool negative = v.front() == u'-';
            qint64 whole = 0;
            qsizetype i = negative ? 1 : 0;
            bool digits = i < v.size();
            for (; i < v.size() && digits; ++i) {
                digits = v[i] >= u'0' && v[i] <= u'9';
                whole = whole * 10 + (v[i].unicode() - u'0');
            }
            // "-0" is left to the conversion, which keeps its sign.
            if (digits && !(negative && whole == 0))
                return double(negative ? -whole : whole);
        }
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok || !bounds::isNumber(n)) {
            damaged(v);
            return 0;
        }
        return n;
    }

    // Brings the format's lengths into range; the file is damaged when one is no number.
    template <class Format>
    Format bounded(Format f)
    {
        if (bounds::bound(f).notANumber)
            damaged(u"nan");
        return f;
    }

    int intAttr(const char *name, int def = 0) const { return intAttribute(x, name, def); }

    // Missing or unreadable attributes keep the values of a new PageSetup. The element is read to
    // its end here, so callers must not skip it again, and the result is brought into range before
    // anyone sees it.
    PageSetup pageFromAttrs()
    {
        PageSetup p;
        p.paperWidth = intAttr("width", p.paperWidth);
        p.paperHeight = intAttr("height", p.paperHeight);
        p.landscape = intAttr("landscape") != 0;
        p.marginLeft = intAttr("left", p.marginLeft);
        p.marginTop = intAttr("top", p.marginTop);
        p.marginRight = intAttr("right", p.marginRight);
        p.marginBottom = intAttr("bottom", p.marginBottom);
        p.headerDistance = intAttr("header", p.headerDistance);
        p.footerDistance = intAttr("footer", p.footerDistance);
        p.widowControl = intAttr("widows", 1) != 0;
        x.skipCurrentElement();
        return bounds::page(p);
    }

    void page() { doc.setPageSetup(pageFromAttrs()); }

    void style()
    {
        Style s;
        s.name = x.attributes().value(QLatin1String("name")).toString();
        while (x.readNextStartElement()) {
            if (x.name() == u"char")
                s.charFormat = charFormat(x.attributes());
            else if (x.name() == u"block")
                s.blockFormat = blockFormat(x.attributes());
            // Skipping moves the reader off the element, so the attributes have to be used before
            // this.
            x.skipCurrentElement();
        }
        doc.setStyle(s);
    }

    static QColor color(QStringView v) { return QColor(v.toString()); }
    // A background is read as the opaque colour it shows on white paper: archival
    // PDF allows no transparency and turns a translucent grey into solid black.
    static QColor background(QStringView v) { return wp::opaqueOnWhite(color(v)); }

    // What a marker or object names of itself, which is no part of its character format.
    static bool ownAttribute(QStringView n)
    {
        // These are left out of the key in charFormat, so two fields with different names and ids
        // but the same font share one entry. object reads them from the attributes itself.
        static const QStringView names[] = {u"name", u"id", u"kind", u"source", u"parameter"};
        return std::find(std::begin(names), std::end(names), n) != std::end(names);
    }

    // A document's runs and markers share few formats: each is built and checked
    // once, found again by the attributes it is read from.
    QTextCharFormat charFormat(const Attrs &a)
    {
        // Name and value pairs in the order of the file: size 12 and italic 1 give "size", 1F,
        // "12", 1E, "italic", 1F, "1", 1E. XML 1.0 allows neither separator in a value, so two
        // different lists cannot run together into one key. The same attributes in another order
        // cost a second entry, no more.
        QString key;
        for (const auto &at : a) {
            if (ownAttribute(at.name()))
                continue;
            key += at.name();
            key += QChar(u'\x1f');
            key += at.value();
            key += QChar(u'\x1e');
        }
        auto it = charFormats.constFind(key);
        if (it == charFormats.constEnd())
            it = charFormats.insert(key, readCharFormat(a));
        // Returned as a value, so that object can add its own properties without changing the
        // stored format.
        return it.value();
    }

    QTextCharFormat readCharFormat(const Attrs &a)
    {
        QTextCharFormat f;
        // Names not listed are passed over. That lets object hand in all attributes of a picture
        // or marker and get the text format alone.
        for (const auto &at : a) {
            const QStringView n = at.name(), v = at.value();
            if (n == u"font")
                f.setFontFamilies({v.toString()});
            else if (n == u"size")
                f.setFontPointSize(number(v));
            else if (n == u"weight")
                f.setFontWeight(v.toInt());
            else if (n == u"italic")
                f.setFontItalic(v == u"1");
            else if (n == u"underline")
                f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(v.toInt()));
            else if (n == u"strike")
                f.setFontStrikeOut(v == u"1");
            else if (n == u"color")
                f.setForeground(color(v));
            else if (n == u"background")
                f.setBackground(background(v));
            else if (n == u"valign")
                f.setVerticalAlignment(QTextCharFormat::VerticalAlignment(v.toInt()));
            else if (n == u"spacing")
                f.setFontLetterSpacing(number(v));
            else if (n == u"link") {
                f.setAnchor(true);
                f.setAnchorHref(v.toString());
            }
        }
        return bounded(f);
    }

    QTextBlockFormat blockFormat(const Attrs &a)
    {
        QTextBlockFormat f;
        for (const auto &at : a) {
            const QStringView n = at.name(), v = at.value();
            if (n == u"style")
                f.setProperty(StyleNameProperty, v.toString());
            else if (n == u"align")
                f.setAlignment(alignFromName(v));
            else if (n == u"left")
                f.setLeftMargin(number(v));
            else if (n == u"right")
                f.setRightMargin(number(v));
            else if (n == u"indent")
                f.setTextIndent(number(v));
            else if (n == u"before")
                f.setTopMargin(number(v));
            else if (n == u"after")
                f.setBottomMargin(number(v));
            else if (n == u"line") {
                const auto parts = v.split(u':');
                // Without exactly two parts the value is ignored and the paragraph keeps the
                // default line height.
                if (parts.size() == 2)
                    f.setLineHeight(number(parts[0]), parts[1].toInt());
            } else if (n == u"break")
                f = withPageBreaks(f, QTextFormat::PageBreakFlags(v.toInt()));
            else if (n == u"nowrap")
                f.setNonBreakableLines(v == u"1");
            else if (n == u"keep-next")
                f.setProperty(KeepWithNextProperty, v == u"1");
            else if (n == u"keep-together")
                f.setProperty(KeepTogetherProperty, v == u"1");
            else if (n == u"background")
                f.setBackground(background(v));
            else if (n == u"rule") {
                // The file says only that there is a line; its width is set to the full 100
                // percent here.
                if (v == u"1")
                    f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                  QTextLength(QTextLength::PercentageLength, 100));
            } else if (n == u"tabs") {
                QList<QTextOption::Tab> tabs;
                for (QStringView t : v.split(u';')) {
                    const auto p = t.split(u':');
                    // A tab needs a position and a type, the delimiter is optional. Once MaxTabs
                    // are held the rest are dropped, and their numbers are no longer looked at.
                    if (p.size() >= 2 && tabs.size() < bounds::MaxTabs)
                        tabs.append(QTextOption::Tab(number(p[0]), QTextOption::TabType(p[1].toInt()),
                                                     p.size() > 2 && !p[2].isEmpty() ? p[2].at(0) : QChar()));
                }
                f.setTabPositions(tabs);
            }
        }
        return bounded(f);
    }

    // Reads <p> and <table> elements up to the end of the enclosing element.
    // fresh: the cursor's block is still unused.
    void flow(QTextCursor &c, bool &fresh)
    {
        while (x.readNextStartElement()) {
            if (x.name() == u"newsection") {
                // Marks the next paragraph of the body's top level as a section start.
                section = sectionMarkText(pageFromAttrs());
            } else if (x.name() == u"p") {
                QTextBlockFormat bf = blockFormat(x.attributes());
                // Sections are for the text outside tables: inside a cell the mark has no effect.
                // The page break goes with it because a new page setup can begin only on a new
                // page.
                if (!section.isEmpty() && tableDepth == 0) {
                    bf.setProperty(SectionPageProperty, section);
                    bf = withPageBreakBefore(bf);
                }
                // Used up by whichever paragraph comes next, so a mark cannot reach further than
                // that.
                section.clear();
                const int listStyle = intAttr("list", 0);
                const int listIndent = qBound(0, intAttr("list-indent", 1), bounds::MaxListIndent);
                // An unused paragraph is given the format; otherwise a new one is inserted. The
                // empty character format keeps the new paragraph from taking over the font of the
                // one before.
                if (fresh)
                    c.setBlockFormat(bf);
                else
                    c.insertBlock(bf, QTextCharFormat());
                fresh = false;
                // Qt's list styles are negative numbers, from -1 for discs down to -8 for upper
                // Roman. The 0 of a missing attribute, and every number outside that range, means
                // no list.
                if (listStyle < 0 && listStyle >= QTextListFormat::ListUpperRoman) {
                    QTextList *previous = c.block().previous().textList();
                    // The paragraph joins the list of the one directly before it if style and
                    // indent agree and the file does not mark a new start. Two numbered lists in a
                    // row thus count 1, 2 and then 1 again, because the third item carries
                    // list-start.
                    if (previous && intAttr("list-start", 0) == 0 && previous->format().style() == listStyle &&
                        previous->format().indent() == listIndent) {
                        previous->add(c.block());
                    } else {
                        QTextListFormat lf;
                        lf.setStyle(QTextListFormat::Style(listStyle));
                        lf.setIndent(listIndent);
                        c.createList(lf);
                    }
                }
                paragraph(c);
            } else if (x.name() == u"table") {
                // table and flow call each other for every level, so the limit also bounds the
                // depth of the call stack. The table is skipped and the rest still read, but read
                // then fails with this message unless an earlier one is noted.
                if (tableDepth >= bounds::MaxTableNesting) {
                    if (damage.isEmpty())
                        damage = QStringLiteral("Dokument beschädigt: Tabellen zu tief verschachtelt (Zeile %1)")
                                     .arg(x.lineNumber());
                    x.skipCurrentElement();
                    continue;
                }
                ++tableDepth;
                table(c);
                --tableDepth;
                // Qt keeps a paragraph behind every table, and table leaves the cursor in it. The
                // next paragraph of the file takes it over instead of adding one.
                fresh = true;
            } else
                x.skipCurrentElement();
        }
    }

    void paragraph(QTextCursor &c)
    {
        while (x.readNextStartElement()) {
            // A view into the reader, so it is used before the reader moves on to the next token.
            const QStringView n = x.name();
            const Attrs a = x.attributes();
            if (n == u"font") {
                // Set on the paragraph itself, so it holds even when no run follows.
                c.setBlockCharFormat(charFormat(a));
                x.skipCurrentElement();
            } else if (n == u"r") {
                const QTextCharFormat f = charFormat(a);
                c.insertText(x.readElementText(), f);
            } else if (n == u"br") {
                c.insertText(QString(QChar(QChar::LineSeparator)), charFormat(a));
                x.skipCurrentElement();
            } else {
                object(c, n, a);
                x.skipCurrentElement();
            }
        }
    }

    void object(QTextCursor &c, QStringView n, const Attrs &a)
    {
        QTextCharFormat f = charFormat(a);
        // Zero stands for "no marker", so the marker constants must differ from it.
        int type = 0;
        if (n == u"field")
            type = FieldStartObject;
        else if (n == u"field-end")
            type = FieldEndObject;
        else if (n == u"bookmark")
            type = BookmarkStartObject;
        else if (n == u"bookmark-end")
            type = BookmarkEndObject;
        if (type) {
            f.setObjectType(type);
            f.setProperty(MarkerNameProperty, a.value(QLatin1String("name")).toString());
            f.setProperty(MarkerIdProperty, a.value(QLatin1String("id")).toInt());
            if (type == FieldStartObject || type == FieldEndObject)
                f.setProperty(FieldKindProperty, a.value(QLatin1String("kind")).toInt());
        } else if (n == u"object") {
            f.setObjectType(TextObjectType);
            f.setProperty(ObjectNameProperty, a.value(QLatin1String("name")).toString());
            f.setProperty(ObjectSourceProperty, a.value(QLatin1String("source")).toString());
            f.setProperty(ObjectParameterProperty, a.value(QLatin1String("parameter")).toString());
        } else if (n == u"image") {
            QTextImageFormat img;
            // The text attributes go in first, then the picture's own properties on top of them.
            // An element that is neither marker, object nor image leaves below without inserting
            // anything.
            img.merge(f);
            img.setName(a.value(QLatin1String("src")).toString());
            if (a.hasAttribute(QLatin1String("w")))
                img.setWidth(number(a.value(QLatin1String("w"))));
            if (a.hasAttribute(QLatin1String("h")))
                img.setHeight(number(a.value(QLatin1String("h"))));
            if (a.hasAttribute(QLatin1String("page-x"))) {
                // Fixed on the page; a position off the paper is put back on its corner.
                img.setObjectType(PagePictureObject);
                // A coordinate is held between 0 and 50000, so -20 becomes 0. page-x needs page-y
                // beside it: if that is missing, number gets an empty text and the file counts as
                // damaged.
                img.setProperty(PagePictureXProperty, qBound(0.0, number(a.value(QLatin1String("page-x"))), 50000.0));
                img.setProperty(PagePictureYProperty, qBound(0.0, number(a.value(QLatin1String("page-y"))), 50000.0));
                if (a.value(QLatin1String("behind")) == u"1")
                    img.setProperty(PictureBehindProperty, true);
                if (a.value(QLatin1String("wrap")) == u"1")
                    img.setProperty(PictureWrapProperty, true);
            }
            // The picture format can be put back into a plain character format, because its size,
            // name and position are properties like any others and stay in the set.
            f = bounded(img);
        } else
            return;
        // One replacement character stands for the marker, object or picture; everything about it
        // is in the format given with it.
        c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f);
    }

    // Reads what the writer puts together from type and value: "2:50" is 50 percent. Anything
    // without exactly two parts gives a length that is free to vary.
    QTextLength length(QStringView v)
    {
        const auto p = v.split(u':');
        if (p.size() != 2)
            return QTextLength();
        return QTextLength(QTextLength::Type(p[0].toInt()), number(p[1]));
    }

    void table(QTextCursor &c)
    {
        const Attrs a = x.attributes();
        // Bounded so a damaged file cannot ask for millions of cells.
        const int cols = qBound(1, intAttr("columns", 1), 256);
        // The limit is on the cells, not on the rows alone: 10 columns allow 20000 rows, 256
        // columns 781. The columns are bounded first and are at least 1, so the division is
        // defined.
        const int rows = qBound(1, intAttr("rows", 1), 200000 / cols);
        QTextTableFormat f;
        for (const auto &at : a) {
            const QStringView n = at.name(), v = at.value();
            if (n == u"name")
                f.setProperty(TableNameProperty, v.toString());
            else if (n == u"widths") {
                QList<QTextLength> widths;
                for (QStringView w : v.split(u';'))
                    widths.append(length(w));
                f.setColumnWidthConstraints(widths);
            } else if (n == u"width")
                f.setWidth(length(v));
            else if (n == u"align")
                f.setAlignment(alignFromName(v));
            else if (n == u"border")
                f.setBorder(number(v));
            else if (n == u"border-style")
                f.setBorderStyle(QTextFrameFormat::BorderStyle(v.toInt()));
            else if (n == u"border-color")
                f.setBorderBrush(color(v));
            else if (n == u"padding")
                f.setCellPadding(number(v));
            else if (n == u"spacing")
                f.setCellSpacing(number(v));
            else if (n == u"collapse")
                f.setBorderCollapse(v == u"1");
            else if (n == u"header-rows")
                f.setHeaderRowCount(v.toInt());
            else if (n == u"background")
                f.setBackground(background(v));
        }
        // Without these two Qt picks its own defaults, which would not round-trip.
        if (!a.hasAttribute(QLatin1String("padding")))
            f.clearProperty(QTextFormat::TableCellPadding);
        if (!a.hasAttribute(QLatin1String("spacing")))
            f.clearProperty(QTextFormat::TableCellSpacing);
        f = bounded(f);
        QTextTable *t = c.insertTable(rows, cols, f);
        t->setFormat(f);
        int r = 0, col = 0;
        while (nextCell(x, rows, cols, r, col)) {
            // A span ends at the table's edge: in a table of 4 rows a cell in row 3 that asks for
            // 5 rows gets 1. A span of 0 or less becomes 1.
            const int rs = qBound(1, intAttr("rowspan", 1), rows - r);
            const int cs = qBound(1, intAttr("colspan", 1), cols - col);
            if (rs > 1 || cs > 1)
                t->mergeCells(r, col, rs, cs);
            // Fetched after the merging, so that it stands for the whole merged cell.
            QTextTableCell cell = t->cellAt(r, col);
            QTextTableCellFormat cf;
            const Attrs ca = x.attributes();
            if (ca.hasAttribute(QLatin1String("valign")))
                cf.setVerticalAlignment(
                    QTextCharFormat::VerticalAlignment(ca.value(QLatin1String("valign")).toInt()));
            if (ca.hasAttribute(QLatin1String("background")))
                cf.setBackground(background(ca.value(QLatin1String("background"))));
            if (ca.hasAttribute(QLatin1String("pad-left")))
                cf.setLeftPadding(number(ca.value(QLatin1String("pad-left"))));
            if (ca.hasAttribute(QLatin1String("pad-right")))
                cf.setRightPadding(number(ca.value(QLatin1String("pad-right"))));
            if (ca.hasAttribute(QLatin1String("pad-top")))
                cf.setTopPadding(number(ca.value(QLatin1String("pad-top"))));
            if (ca.hasAttribute(QLatin1String("pad-bottom")))
                cf.setBottomPadding(number(ca.value(QLatin1String("pad-bottom"))));
            if (ca.hasAttribute(QLatin1String("height")))
                cf.setProperty(RowHeightProperty, ca.value(QLatin1String("height")).toInt());
            if (ca.hasAttribute(QLatin1String("height-exact")))
                cf.setProperty(RowHeightExactProperty, true);
            if (ca.hasAttribute(QLatin1String("rotation")))
                cf.setProperty(CellRotationProperty, ca.value(QLatin1String("rotation")).toInt());
            if (ca.hasAttribute(QLatin1String("edges"))) {
                const auto e = ca.value(QLatin1String("edges")).split(u';');
                if (e.size() == 4) {
                    // The order is the writer's: top, right, bottom, left. Each width is kept
                    // between 0 and 20.
                    cf.setTopBorder(qBound(0.0, number(e[0]), 20.0));
                    cf.setRightBorder(qBound(0.0, number(e[1]), 20.0));
                    cf.setBottomBorder(qBound(0.0, number(e[2]), 20.0));
                    cf.setLeftBorder(qBound(0.0, number(e[3]), 20.0));
                }
            }
            if (ca.hasAttribute(QLatin1String("edge-styles"))) {
                const auto e = ca.value(QLatin1String("edge-styles")).split(u';');
                if (e.size() == 4) {
                    const auto style = [](QStringView v) {
                        // Out of range numbers end at the nearest style, so 42 becomes the last
                        // one, Outset. Text that is no number converts to 0, which is no line.
                        return QTextFrameFormat::BorderStyle(
                            qBound(int(QTextFrameFormat::BorderStyle_None), v.toInt(), int(QTextFrameFormat::BorderStyle_Outset)));
                    };
                    cf.setTopBorderStyle(style(e[0]));
                    cf.setRightBorderStyle(style(e[1]));
                    cf.setBottomBorderStyle(style(e[2]));
                    cf.setLeftBorderStyle(style(e[3]));
                }
            }
            else if (ca.hasAttribute(QLatin1String("edges")) && f.borderStyle() == QTextFrameFormat::BorderStyle_None) {
                // Files written before edges kept their style drew them with the table's
                // style; on a table without lines they were lost. An edge with a width was
                // meant to be seen.
                if (cf.topBorder() > 0)
                    cf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (cf.rightBorder() > 0)
                    cf.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (cf.bottomBorder() > 0)
                    cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (cf.leftBorder() > 0)
                    cf.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (!ca.hasAttribute(QLatin1String("edge-colors")))
                    cf.setBorderBrush(QBrush(Qt::black));
            }
            if (ca.hasAttribute(QLatin1String("edge-colors"))) {
                const auto e = ca.value(QLatin1String("edge-colors")).split(u';');
                if (e.size() == 4) {
                    cf.setTopBorderBrush(color(e[0]));
                    cf.setRightBorderBrush(color(e[1]));
                    cf.setBottomBorderBrush(color(e[2]));
                    cf.setLeftBorderBrush(color(e[3]));
                }
            }
            cf = bounded(cf);
            // A cell without any attribute of its own keeps the format the table gave it.
            if (!cf.properties().isEmpty())
                cell.setFormat(cf);
            // A cell begins with one empty paragraph, as a part does, so its first paragraph is
            // taken over in the same way. The cell has its own cursor; that of the caller is set
            // again after the last cell. flow reads up to the cell's end, where nextCell goes on.
            QTextCursor cc = cell.firstCursorPosition();
            bool fresh = true;
            flow(cc, fresh);
        }
        // The position after the table's last one is in the paragraph that follows the table,
        // where flow goes on writing.
        c.setPosition(t->lastPosition() + 1);
    }

    Document &doc;
    Xml x;
    const QList<QByteArray> *cutPictures = nullptr; // the pictures cut out of the text, in order
    // Number of the cut picture expected next; at the end it must equal the number of pictures
    // cut.
    int nextCut = 0;
    QString damage; // the first value that made the file unusable
    // Tables around the place being read. It bounds the nesting and tells whether a section mark
    // counts.
    int tableDepth = 0;
    QString section; // page setup of a section mark waiting for its paragraph
    QHash<QString, QTextCharFormat> charFormats; // by the attributes they were read from
};

} // namespace

// Writes without the check: a length that is not finite goes into the text unnoticed here, and
// readNative would refuse the file. writeNativeChecked is the form that reports it.
QByteArray writeNative(const Document &doc)
{
    QByteArray out;
    // Room for a usual document, so the buffer need not grow many times over.
    out.reserve(64 * 1024);
    Writer(&out).document(doc);
    return out;
}

QByteArray writeNativeChecked(const Document &doc, QString *error)
{
    QByteArray out;
    out.reserve(64 * 1024);
    Writer writer(&out);
    writer.document(doc);
    // The document's side, taken from its paragraphs directly (characters XML
    // cannot carry are left out on purpose on both sides).
    quint64 sum = 0;
    qsizetype paragraphs = 0;
    for (QTextDocument *text : doc.parts()) {
        // Goes from paragraph to paragraph and not through frames and tables as Writer does. A
        // paragraph the writer's walk left out therefore shows up as a difference in the count.
        for (QTextBlock b = text->begin(); b.isValid(); b = b.next()) {
            QString paragraph;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const QTextCharFormat f = frag.charFormat();
                const int ot = f.objectType();
                if (ot == FieldStartObject || ot == FieldEndObject) {
                    // One replacement character and name for each marker in the fragment, just as
                    // object adds them for each element it writes.
                    for (int i = 0; i < frag.length(); ++i)
                        paragraph += QChar(QChar::ObjectReplacementCharacter) + xmlSafe(f.stringProperty(MarkerNameProperty));
                } else if (ot == QTextFormat::NoObject) {
                    // Taken without the way through UTF-8 that the writer's side has gone, which
                    // is what lets the comparison see a character that changed. Line separators
                    // are in this text and are added by the writer with each br.
                    paragraph += xmlSafe(frag.text());
                }
            }
            sum += qHash(paragraph, 0);
            ++paragraphs;
        }
    }
    QString why;
    if (writer.nonNumber)
        why = QStringLiteral("Das Dokument enthält eine ungültige Zahl.");
    else if (paragraphs != writer.paragraphs || sum != writer.textSum)
        why = QStringLiteral("Der gespeicherte Text stimmt nicht mit dem Dokument überein.");
    // The text is handed out only when both sides agree. An empty result therefore means failure,
    // and the reason names the bad number first when there are both.
    if (why.isEmpty())
        return out;
    if (error)
        *error = why;
    return {};
}

// Tries up to three readings, from the quickest to the most thorough: the quick reader, the XML
// reader on the cut text, the XML reader on the data itself. Only the last one passes on its
// error, as line numbers in the cut text can differ from those in the file.
bool readNative(Document &doc, const QByteArray &data, QString *error)
{
    const auto read = [&doc]<class Xml>(Reader<Xml> &reader, QString *why) {
        // Every attempt starts from an empty document, because one that failed leaves behind what
        // it had read so far. Undo is switched off meanwhile, so loading leaves no steps to take
        // back.
        doc.clear();
        for (QTextDocument *text : doc.parts())
            text->setUndoRedoEnabled(false);
        return reader.read(why);
    };
    // With the pictures cut out first; whatever that reading cannot place is read
    // again from the text as it stands, which also gives the error's own line.
    const std::optional<PictureCuts> cuts = cutPictures(data);
    const QByteArray &xml = cuts ? cuts->xml : data;
    const QList<QByteArray> *cut = cuts ? &cuts->pictures : nullptr;
    // A document the program wrote is plain XML, read quickly; anything the quick
    // reader does not vouch for, and any failure, is read by the XML reader.
    Reader<PlainXmlReader> plain(doc, xml, cut);
    // The quick reading counts only if the rest of the text is in order as well.
    bool ok = read(plain, nullptr) && plain.readToEnd();
    if (!ok && cuts) {
        Reader<QXmlStreamReader> reader(doc, cuts->xml, &cuts->pictures);
        ok = read(reader, nullptr);
    }
    if (!ok) {
        Reader<QXmlStreamReader> reader(doc, data, nullptr);
        ok = read(reader, error);
    }
    // Asks for the parts again, as reading may have added some that were not there when undo was
    // switched off.
    for (QTextDocument *text : doc.parts()) {
        text->setUndoRedoEnabled(true);
        text->setModified(false);
    }
    if (!ok)
        doc.clear();
    doc.setModified(false);
    return ok;
}

} // namespace wp

// ---------------------------------------------------------------- outline

namespace wp {

namespace {

// Must agree with Reader::number about which texts are numbers. "-12.5" is settled by the loop,
// while "1e3", ".5" and "5." go on to the conversion. The 300 digits stay below the largest double
// of about 1.8e308, so the quick answer cannot be an infinite number.
bool isCleanNumber(QStringView v)
{
    // Most lengths are written as digits with a sign and a point: always a finite number.
    qsizetype i = v.startsWith(u'-') ? 1 : 0, digits = 0, pointAt = -1;
    for (; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && pointAt < 0 && digits > 0)
            pointAt = i;
        else
            break;
    }
    if (i == v.size() && digits > 0 && digits <= 300 && pointAt != v.size() - 1)
        return true;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && bounds::isNumber(n);
}

// Whether the text holds characters the text cursor would turn into paragraphs or
// frames: such text is not read as it stands.
bool breaksText(QStringView s)
{
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        // The line separator is not among them: it stays within the paragraph, and a br stands for
        // it.
        if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1 ||
            u == QChar::ObjectReplacementCharacter)
            return true;
    }
    return false;
}

// Walks the text with the same calls on the XML reader as Reader does, so that it
// meets every error where Reader would; instead of building the document it keeps
// the fields' text and the tables' objects. Whatever it cannot answer for exactly
// makes it unsure, and the caller reads the document in full.
template <class Xml>
class Outliner {
public:
    explicit Outliner(Xml &reader) : x(reader) {}

    std::optional<NativeOutline> read()
    {
        if (!x.readNextStartElement() || x.name() != u"kvwp")
            return std::nullopt;
        bool ok = false;
        const int version = x.attributes().value(QLatin1String("version")).toInt(&ok);
        // Stricter than Reader, which takes older versions as well; those are left to the full
        // reading.
        if (!ok || version != NativeVersion)
            return std::nullopt;
        int lastPart = -1;
        while (!unsure && x.readNextStartElement()) {
            const QStringView n = x.name();
            if (n == u"var" || n == u"picture") {
                // Not needed for the outline, but read in the same way as Reader does: an element
                // inside the text is then an error here too.
                x.readElementText();
            } else if (n == u"style") {
                while (!unsure && x.readNextStartElement()) {
                    check();
                    x.skipCurrentElement();
                }
            } else if (n == u"part") {
                Part part;
                if (!partFromKey(x.attributes().value(QLatin1String("kind")).toString(), &part)) {
                    x.skipCurrentElement();
                    continue;
                }
                // A part read twice, or out of the document's order, is not laid out as written.
                if (int(part) <= lastPart)
                    return std::nullopt;
                lastPart = int(part);
                flow();
                endPart();
            } else {
                check();
                x.skipCurrentElement();
            }
        }
        // An XML error ends the loops just as the end of the document does, so it has to be asked
        // for before the result is given out.
        if (unsure || x.hasError())
            return std::nullopt;
        return out;
    }

private:
    struct OpenField {
        // Index in started and filled, which only grow while a part is read, so it stays right
        // however many fields follow.
        qsizetype slot;
        int id;
        bool pending; // a paragraph began since the last character: its break belongs to the text once more follows
        QString text;
    };

    // A length the reader would take for no number makes it refuse the file.
    void check()
    {
        // Looks at one piece of a value with several, and only if the number of pieces is the one
        // Reader asks for; otherwise Reader ignores the value too. In "150:1" for a line height
        // piece 0 is tested, since the type after it cannot make the file damaged.
        const auto numbers = [this](QStringView v, QChar sep, qsizetype count, qsizetype index) {
            const auto p = v.split(sep);
            if (p.size() == count && !isCleanNumber(p[index]))
                unsure = true;
        };
        for (const auto &at : x.attributes()) {
            const QStringView n = at.name(), v = at.value();
            // Tested by name alone, whatever the element. That can be stricter than Reader, which
            // takes whole numbers for the margins of a page and falls back on a default, but the
            // cost is no more than a full reading.
            if (n == u"size" || n == u"spacing" || n == u"left" || n == u"right" || n == u"indent" || n == u"before" ||
                n == u"after" || n == u"border" || n == u"padding" || n == u"pad-left" || n == u"pad-right" ||
                n == u"pad-top" || n == u"pad-bottom" || n == u"w" || n == u"h" || n == u"page-x" || n == u"page-y") {
                if (!isCleanNumber(v))
                    unsure = true;
            } else if (n == u"line") {
                numbers(v, u':', 2, 0);
            } else if (n == u"width") {
                numbers(v, u':', 2, 1);
            } else if (n == u"widths") {
                for (QStringView w : v.split(u';'))
                    numbers(w, u':', 2, 1);
            } else if (n == u"tabs") {
                for (QStringView t : v.split(u';')) {
                    const auto p = t.split(u':');
                    // Tests even the tabs beyond MaxTabs that Reader drops, which again can only
                    // lead to a full reading.
                    if (p.size() >= 2 && !isCleanNumber(p[0]))
                        unsure = true;
                }
            } else if (n == u"edges") {
                const auto e = v.split(u';');
                if (e.size() == 4)
                    for (QStringView one : e)
                        unsure = unsure || !isCleanNumber(one);
            }
        }
    }

    int intAttr(const char *name, int def) const { return intAttribute(x, name, def); }

    // A field's markers must stand in one cell (or outside tables) to count; one
    // that is open where a table or cell begins or ends is left to the full reader.
    void edge()
    {
        // Called at the start and end of each table and each cell. Text of a field thus does not
        // run across such a border in the outline.
        if (!open.isEmpty())
            unsure = true;
    }

    void flow()
    {
        while (!unsure && x.readNextStartElement()) {
            const QStringView n = x.name();
            if (n == u"p") {
                check();
                paragraph();
            } else if (n == u"table") {
                if (tableDepth >= bounds::MaxTableNesting) {
                    // Reader calls such a file damaged. Being unsure leaves that verdict, and its
                    // message, to the full reading.
                    unsure = true;
                    return;
                }
                ++tableDepth;
                table();
                --tableDepth;
            } else {
                check();
                x.skipCurrentElement();
            }
        }
    }

    // Something that takes a place in the paragraph: the open fields' pending breaks
    // are their text now (but that of the field it closes).
    void placed(qsizetype closing = -1)
    {
        // Example: a field holds "a" when a new paragraph begins, which makes the break pending.
        // If "b" follows, the text becomes "a", line feed, "b". If the field's end comes first,
        // the break is dropped and the text stays "a".
        for (qsizetype i = 0; i < open.size(); ++i) {
            if (open[i].pending && i != closing)
                open[i].text += QLatin1Char('\n');
            open[i].pending = false;
        }
    }

    void paragraph()
    {
        // A break still pending at the next paragraph means the one between was empty. It now
        // counts, and the new one waits in its place: "a", an empty paragraph and "b" give two
        // line feeds between the letters.
        for (OpenField &f : open) {
            if (f.pending)
                f.text += QLatin1Char('\n');
            f.pending = true;
        }
        while (!unsure && x.readNextStartElement()) {
            const QStringView n = x.name();
            check();
            if (n == u"font") {
                x.skipCurrentElement();
            } else if (n == u"r") {
                text(x.readElementText());
            } else if (n == u"br") {
                text(QString(QChar(QChar::LineSeparator)));
                x.skipCurrentElement();
            } else {
                object(n);
                x.skipCurrentElement();
            }
        }
    }

    void text(const QString &s)
    {
        // An empty run takes no place in the paragraph, so it must not settle a pending break.
        if (s.isEmpty())
            return;
        if (breaksText(s)) {
            unsure = true;
            return;
        }
        placed();
        // Fields can lie within each other, and the text belongs to all that are open: with "a" in
        // the outer field and "b" in the inner one, the outer has "ab" and the inner "b".
        for (OpenField &f : open)
            f.text += s;
    }

    void object(QStringView n)
    {
        const auto a = x.attributes();
        if (n == u"field") {
            // Comes before the new field is added, so the breaks of the outer fields are settled
            // and the new one begins without any.
            placed();
            // The slot is the size of started before the next line adds the entry, so these two
            // lines must keep their order, and filled has to grow along with them.
            open.append({started.size(), a.value(QLatin1String("id")).toInt(), false, QString()});
            started.append(NativeOutline::Field{a.value(QLatin1String("name")).toString(), QString()});
            filled.append(false);
        } else if (n == u"field-end") {
            // The latest open field of that id ends here, as the document pairs them.
            const int id = a.value(QLatin1String("id")).toInt();
            // Searches from the newest field backwards. If none has the id, i ends at -1: the
            // marker still takes its place, as it is in the text, but closes nothing.
            qsizetype i = open.size() - 1;
            while (i >= 0 && open[i].id != id)
                --i;
            placed(i);
            if (i >= 0) {
                // Stored at the place of the field's start, because an inner field ends before the
                // outer one and the outline keeps the order of the starts.
                started[open[i].slot].text = open[i].text;
                filled[open[i].slot] = true;
                open.removeAt(i);
            }
        } else if (n == u"object") {
            placed();
            const TextObject o{a.value(QLatin1String("name")).toString(), a.value(QLatin1String("source")).toString(),
                               a.value(QLatin1String("parameter")).toString()};
            // An object counts for every table around it, the outer ones included. Outside tables
            // it goes into no list.
            for (qsizetype t : std::as_const(tableStack))
                out.tables[t].objects.append(o);
        } else if (n == u"bookmark" || n == u"bookmark-end" || n == u"image") {
            // These have no text of their own but stand between characters, so a break before them
            // is within the field.
            placed();
        }
    }

    void table()
    {
        edge();
        check();
        // The same limits as in Reader::table, so that both accept and pass over the same cells.
        const int cols = qBound(1, intAttr("columns", 1), 256);
        const int rows = qBound(1, intAttr("rows", 1), 200000 / cols);
        const auto a = x.attributes();
        out.tables.append({a.hasAttribute(QLatin1String("name")) ? a.value(QLatin1String("name")).toString() : QString(), {}});
        // Indexes and not references, because nested tables are added to out.tables while this one
        // is still being read.
        tableStack.append(out.tables.size() - 1);
        // Cells in the order of the table and outside merged ones land where they are
        // written; any other order moves their text.
        qint64 last = -1;
        QSet<qint64> covered;
        int r = 0, col = 0;
        while (!unsure && nextCell(x, rows, cols, r, col)) {
            // Position counted row by row: with 3 columns, row 1 and column 2 give 5. It has to
            // rise from cell to cell.
            const qint64 at = qint64(r) * cols + col;
            if (at <= last || covered.contains(at)) {
                unsure = true;
                break;
            }
            last = at;
            const int rs = qBound(1, intAttr("rowspan", 1), rows - r);
            const int cs = qBound(1, intAttr("colspan", 1), cols - col);
            // Notes every position the cell spans except its own. In a table of 3 columns a cell
            // at row 0, column 0 with colspan 2 covers position 1, and a cell written for that
            // position later makes the outline unsure, as does a span that overlaps another.
            for (int i = r; i < r + rs; ++i)
                for (int j = col; j < col + cs; ++j)
                    if (i != r || j != col) {
                        const qint64 c = qint64(i) * cols + j;
                        if (covered.contains(c))
                            unsure = true;
                        covered.insert(c);
                    }
            check();
            edge();
            flow();
            edge();
        }
        tableStack.removeLast();
        edge();
    }

    void endPart()
    {
        // Fields without their end do not count.
        for (qsizetype i = 0; i < started.size(); ++i) {
            if (!filled.at(i))
                continue;
            NativeOutline::Field &f = started[i];
            plainFieldText(f.text);
            out.fields.append(std::move(f));
        }
        // Ids and slots count within one part, so a field left open does not reach into the next
        // one.
        started.clear();
        filled.clear();
        open.clear();
    }

    Xml &x;
    NativeOutline out;
    QList<NativeOutline::Field> started; // the part's fields by their start, text once ended
    // Beside started, one entry for each field: whether its end has been met.
    QList<bool> filled;
    QList<OpenField> open;
    QList<qsizetype> tableStack; // indexes in out.tables of the tables around the text
    int tableDepth = 0;
    // Once set it stays set. The loops test it so that reading stops early, and read then returns
    // nothing.
    bool unsure = false;
};

} // namespace

std::optional<NativeOutline> outlineNative(const QByteArray &data)
{
    // Looks at the data as it is, while load first takes off a byte order mark and space. Data
    // with either in front gets no outline.
    if (!data.startsWith(NativeSignature))
        return std::nullopt;
    const QByteArray text = data.trimmed();
    const std::optional<PictureCuts> cuts = cutPictures(text);
    const QByteArray &xml = cuts ? cuts->xml : text;
    // Cards written here are plain XML, read quickly; anything else goes through
    // the XML reader, which answers for every form.
    PlainXmlReader plain(xml);
    std::optional<NativeOutline> out = Outliner<PlainXmlReader>(plain).read();
    // Nothing but space may follow the document, or the XML reader is asked.
    if (out)
        plain.readToEnd();
    // As long as the quick reader has not given up, its answer stands, and so does having none: an
    // unsure walk would end the same way with the other reader.
    if (!plain.gaveUp())
        return out;
    QXmlStreamReader x(xml);
    return Outliner<QXmlStreamReader>(x).read();
}

namespace {

// One tag of the raw text as the XML reader would see it: its name, plain attribute
// values and whether it closes itself. False where a value holds an entity or
// whitespace the reader would change, or the tag is malformed.
struct RawTag {
    // The name and the attributes are views into the text given to rawTag, so that text must
    // outlive the tag.
    QByteArrayView name;
    QList<QPair<QByteArrayView, QByteArrayView>> attributes;
    bool closed = false;
    qsizetype end = 0; // just after '>'

    QByteArrayView value(QByteArrayView key) const
    {
        for (const auto &[k, v] : attributes)
            if (QByteArrayView(k) == key)
                return v;
        // A missing attribute looks the same as an empty one.
        return {};
    }
};

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the one tag that begins at the position: for a field with name A and id 3, closed in its
// own tag, the name is "field", two pairs are in the list and closed is true. An end tag gives
// false, because its "/" is not followed by ">". After false the tag may be half filled and must
// not be used.
bool rawTag(QByteArrayView data, qsizetype at, RawTag &tag)
{
    const qsizetype n = data.size();
    if (at >= n || data[at] != '<')
        return false;
    qsizetype p = at + 1;
    const qsizetype nameStart = p;
    while (p < n && !isXmlSpace(data[p]) && data[p] != '>' && data[p] != '/')
        ++p;
    tag.name = data.sliced(nameStart, p - nameStart);
    // The callers use one tag object again and again, so what the last tag left is cleared here.
    tag.attributes.clear();
    tag.closed = false;
    for (;;) {
        while (p < n && isXmlSpace(data[p]))
            ++p;
        if (p >= n)
            return false;
        if (data[p] == '>') {
            tag.end = p + 1;
            return !tag.name.isEmpty();
        }
        if (data[p] == '/') {
            // Outside a value a "/" is right only as part of "/>".
            if (p + 1 >= n || data[p + 1] != '>')
                return false;
            tag.closed = true;
            tag.end = p + 2;
            return !tag.name.isEmpty();
        }
        const qsizetype keyStart = p;
        while (p < n && data[p] != '=' && !isXmlSpace(data[p]) && data[p] != '>' && data[p] != '/')
            ++p;
        const QByteArrayView key = data.sliced(keyStart, p - keyStart);
        while (p < n && isXmlSpace(data[p]))
            ++p;
        if (key.isEmpty() || p >= n || data[p] != '=')
            return false;
        ++p;
        while (p < n && isXmlSpace(data[p]))
            ++p;
        if (p >= n || (data[p] != '"' && data[p] != '\''))
            return false;
        const char quote = data[p++];
        const qsizetype valueStart = p;
        while (p < n && data[p] != quote) {
            const char c = data[p];
            if (c == '&' || c == '<' || c == '\t' || c == '\r' || c == '\n')
                return false;
            ++p;
        }
        if (p >= n)
            return false;
        tag.attributes.append({key, data.sliced(valueStart, p - valueStart)});
        ++p;
    }
}

// The text of a run as the reader gives it, for the five named entities only.
std::optional<QString> rawRunText(QByteArrayView raw)
{
    QByteArray text;
    if (!raw.contains('&')) {
        text = raw.toByteArray();
    } else {
        static const std::pair<QByteArrayView, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        text.reserve(raw.size());
        // Goes from left to right and replaces each entity once: "a&lt;b" gives a "<" between the
        // letters, and "&amp;lt;" gives the four characters "&lt;" and not a bracket. Entities
        // given by number are not known here and leave the answer to another reading.
        for (qsizetype p = 0; p < raw.size();) {
            if (raw[p] != '&') {
                text.append(raw[p++]);
                continue;
            }
            bool known = false;
            for (const auto &[entity, c] : entities)
                if (raw.sliced(p).startsWith(entity)) {
                    text.append(c);
                    p += entity.size();
                    known = true;
                    break;
                }
            if (!known)
                return std::nullopt;
        }
    }
    // Decoded after the replacing, which handles plain ASCII and so leaves the bytes of longer
    // characters together.
    QString s = QString::fromUtf8(text);
    if (breaksText(s))
        return std::nullopt;
    return s;
}

} // namespace

// Searches the raw bytes for start markers and reads only the fields whose names are wanted. No
// result means this way cannot answer exactly; an empty list means that there is no such field.
std::optional<QList<NativeOutline::Field>> wantedFieldsNative(const QByteArray &data,
                                                              const std::function<bool(const QString &)> &wanted)
{
    // Comments and character data sections begin with "<!" and could hold text that looks like a
    // field.
    if (!data.startsWith(NativeSignature) || data.contains("<!"))
        return std::nullopt;
    const QByteArrayView text(data);
    RawTag tag;
    // The signature ends with the opening of the root tag, so the difference of the two lengths is
    // where that tag begins. Its version must be the current one.
    if (!rawTag(text, std::strlen(NativeSignature) - std::strlen("<kvwp "), tag) || tag.name != "kvwp" ||
        tag.value("version").toByteArray() != QByteArray::number(NativeVersion))
        return std::nullopt;
    QList<NativeOutline::Field> out;
    static const QByteArrayView open("<field");
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
        if (!rawTag(text, at, tag))
            return std::nullopt;
        // The search also finds the end markers, whose name begins in the same way; they are
        // sorted out by the full name.
        if (tag.name != "field")
            continue;
        const QString name = QString::fromUtf8(tag.value("name"));
        // Asked before the content is looked at, so a field nobody wants cannot make the search
        // give up, however it is built.
        if (!wanted(name))
            continue;
        if (!tag.closed)
            return std::nullopt;
        const int id = QString::fromUtf8(tag.value("id")).toInt();
        // Runs only, up to the end marker of the same id.
        QString fieldText;
        RawTag inner;
        for (qsizetype p = tag.end;;) {
            // The end tag of a paragraph is refused by rawTag, so a field that runs over several
            // paragraphs gets no answer here.
            if (!rawTag(text, p, inner))
                return std::nullopt;
            if (inner.name == "field-end") {
                // An end marker with another id belongs to some other field, and how the two
                // overlap is not worked out here.
                if (QString::fromUtf8(inner.value("id")).toInt() != id)
                    return std::nullopt;
                break;
            }
            // A line break, a picture or a field inside ends the attempt as well.
            if (inner.name != "r")
                return std::nullopt;
            p = inner.end;
            // A run closed in its own tag has no text and no end tag to look for.
            if (inner.closed)
                continue;
            const qsizetype close = text.indexOf('<', p);
            // The run's text must go straight up to its own end tag; p then moves past the four
            // bytes of that tag.
            if (close < 0 || !text.sliced(close).startsWith("</r>"))
                return std::nullopt;
            const std::optional<QString> run = rawRunText(text.sliced(p, close - p));
            if (!run)
                return std::nullopt;
            fieldText += *run;
            p = close + 4;
        }
        // The same last step as in endPart, so both ways give a field's text in the same form.
        plainFieldText(fieldText);
        out.append({name, fieldText});
    }
    return out;
}

} // namespace wp
