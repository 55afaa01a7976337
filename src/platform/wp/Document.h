#pragma once
// A word-processor document: a body plus optional headers and footers (each a
// QTextDocument of its own), page setup, document variables, a paragraph-style
// table and a picture store shared by all parts.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <memory>

namespace wp {

// Object types and properties our markers and objects carry in their char formats.
enum ObjectType {
    FieldStartObject = QTextFormat::UserObject + 1,
    FieldEndObject,
    BookmarkStartObject,
    BookmarkEndObject,
    TextObjectType,
    PagePictureObject,  // a picture fixed on the page of its anchor: image properties plus the position
};

// Whether a text has the format of an object of this type: a text without one holds
// no such object, and a walk through its fragments can be spared.
bool hasObjectFormat(const QTextDocument *text, int objectType);

enum Property {
    MarkerNameProperty = QTextFormat::UserProperty + 1, // field or bookmark name
    MarkerIdProperty,                                   // pairs a start with its end
    FieldKindProperty,                                  // FieldKind as int
    ObjectNameProperty,
    ObjectSourceProperty,
    ObjectParameterProperty,
    StyleNameProperty,      // block format: name of the paragraph style
    TableNameProperty,      // table format: the table's name
    KeepWithNextProperty,   // block format: keep on the page of the next paragraph
    KeepTogetherProperty,   // block format: do not break the paragraph across pages
    RowHeightProperty,      // cell format, on every cell of a row: row height in twips
    RowHeightExactProperty, // cell format: the row height is exact, not a minimum
    CellRotationProperty,   // cell format: text rotated by 90, 180 or 270 degrees
    PagePictureXProperty,   // page picture: left edge in twips from the paper's left edge
    PagePictureYProperty,   // page picture: top edge in twips from the paper's top edge
    PictureBehindProperty,  // page picture: drawn behind the text
    PictureWrapProperty,    // page picture: text on both sides was asked for
    SectionPageProperty,    // block format: a new section starts here; its page setup as text
    PaginationBreakProperty, // block or table format, in a text laid out as pages: the page
                             // break before it was set by pagination, not by the text
};

// The editor shows the page rules of paper (keep-with-next, keep-together, widow
// and orphan control, a first line that would reach into the bottom margin) on the
// text being edited, as page breaks before the paragraphs and tables that go to a
// new page, marked as made by pagination. Those marks belong to the screen: the writers, the
// copies for print and the copied selections leave them out, and a page break the
// user sets is never taken for one.

// Every page break is set through the functions below (a paragraph's or a table's
// format), so that the mark always tells which breaks are pagination's.

// Whether the format carries a page break that pagination set.
inline bool hasPaginationBreak(const QTextFormat &format)
{
    return format.boolProperty(PaginationBreakProperty);
}

// The format with the page breaks the text itself has (the user's, or a file's):
// never marked as pagination's, which may take them away again.
template <class Format>
Format withPageBreaks(Format format, QTextFormat::PageBreakFlags policy)
{
    format.setPageBreakPolicy(policy);
    format.clearProperty(PaginationBreakProperty);
    return format;
}

// The format with a page break before it that the user or the text asks for.
template <class Format>
Format withPageBreakBefore(Format format)
{
    return withPageBreaks(format, format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
}

// The format with the page break before it that pagination sets (on), or as the text
// itself has it, without one that pagination set (off).
template <class Format>
Format withPaginationBreak(Format format, bool on)
{
    if (on) {
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        format.setProperty(PaginationBreakProperty, true);
        return format;
    }
    if (!format.hasProperty(PaginationBreakProperty))
        return format;
    if (hasPaginationBreak(format)) {
        const auto policy = format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore;
        if (policy == QTextFormat::PageBreak_Auto)
            format.clearProperty(QTextFormat::PageBreakPolicy);
        else
            format.setPageBreakPolicy(policy);
    }
    format.clearProperty(PaginationBreakProperty);
    return format;
}

template <class Format>
Format withoutPaginationBreak(Format format)
{
    return withPaginationBreak(format, false);
}

// Takes the page breaks that pagination set out of a text (a copy to print or write).
void removePaginationBreaks(QTextDocument *text);

// The body comes first; headers and footers follow in this order (the merge order).
enum class Part { Body, FirstHeader, Header, FirstFooter, Footer };
constexpr int PartCount = 5;
QString partKey(Part part);
bool partFromKey(const QString &key, Part *part);

// All lengths in twips (1/1440 inch).
struct PageSetup {
    int paperWidth = 11906; // A4
    int paperHeight = 16838;
    bool landscape = false; // paper width/height are given for portrait
    int marginLeft = 1417;
    int marginTop = 1417;
    int marginRight = 1417;
    int marginBottom = 1134;
    int headerDistance = 709; // from the paper's top edge
    int footerDistance = 709; // from the paper's bottom edge
    bool widowControl = true; // avoid single lines of a paragraph at a page's top or bottom
    bool operator==(const PageSetup &) const = default;
};

// A section: from its first paragraph on, the pages take the section's own page
// setup. The first section starts at the top and uses the document's page setup.
struct Section {
    int position = 0; // of the section's first paragraph in the body
    PageSetup page;
};
// The page setup a section mark carries, as text, and back (false when unreadable).
QString sectionMarkText(const PageSetup &page);
bool sectionFromMark(const QString &text, PageSetup *page);

struct Style {
    QString name;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
};

class Document;

enum class FieldKind { Edit = 0, Merged = 1 }; // editable form field / protected merged text

enum class RangeType { Field, Bookmark };

// One field or bookmark instance. Positions are those of the start and end
// markers in its part; the content lies between them.
struct Range {
    RangeType type = RangeType::Field;
    QTextDocument *text = nullptr;
    Part part = Part::Body;
    int start = 0;
    int end = 0;
    QString name;
    int id = 0;
    FieldKind kind = FieldKind::Edit;

    int contentStart() const { return start + 1; }
    int contentEnd() const { return end; }
    // The content as plain text, line breaks as "\n", objects left out.
    QString plainText() const;
    // A cursor selecting the content.
    QTextCursor contentCursor() const;
};

// One text part. Pictures are looked up in the owning document's picture store.
class TextPart : public QTextDocument {
    Q_OBJECT
public:
    explicit TextPart(Document *owner);
    Document *owner() const { return m_owner; }

    // The field functions keep the ranges they found here; any change of the text
    // they did not account for themselves throws them away.
    struct RangeCache {
        bool valid = false;
        QList<Range> list;
    };
    RangeCache &rangeCache(RangeType type) { return m_cache[int(type)]; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    Document *m_owner;
    RangeCache m_cache[2];
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    QTextDocument *body() const;
    // nullptr when the document has no such part.
    QTextDocument *part(Part which) const;
    QTextDocument *ensurePart(Part which);
    void removePart(Part which);
    // Body first, then the headers and footers that exist.
    QList<QTextDocument *> parts() const;
    Part partOf(const QTextDocument *text) const;

    // Empties everything: parts, variables, styles, pictures, page setup.
    void clear();
    // True when no part holds text or objects.
    bool isEmpty() const;

    const PageSetup &pageSetup() const { return m_page; }
    void setPageSetup(const PageSetup &page);

    // The body's sections in order; a document without section marks has one.
    QList<Section> sections() const;
    bool hasSections() const;
    // The page setup of the section that holds the body position.
    PageSetup pageSetupAt(int position) const;
    // Gives the section that holds the body position a new page setup.
    void setPageSetupAt(int position, const PageSetup &page);
    // Starts a new section at the cursor's paragraph with the page setup of the
    // section it was part of; the section begins on a new page.
    void startSection(QTextCursor &cursor);
    // Appends the other document's body after the text as a new section that keeps
    // the other document's page setup.
    void appendSection(const Document &other);

    // Document variables: name -> text.
    QString variable(const QString &name) const { return m_variables.value(name); }
    bool hasVariable(const QString &name) const { return m_variables.contains(name); }
    void setVariable(const QString &name, const QString &value);
    void removeVariable(const QString &name);
    const QMap<QString, QString> &variables() const { return m_variables; }

    // Paragraph styles; blocks carry their style's name in StyleNameProperty.
    const QList<Style> &styles() const { return m_styles; }
    const Style *style(const QString &name) const;
    void setStyle(const Style &style); // adds or replaces by name
    // Renames the style and every block that carries it; false when there is none
    // or the new name is taken.
    bool renameStyle(const QString &oldName, const QString &newName);
    // Gives the paragraphs of the cursor (or its selection) the style: its name, its
    // paragraph format and its character format. False when there is no such style.
    bool applyStyle(QTextCursor &cursor, const QString &name) const;
    // Gives the style a new font (family, size, bold, italic) and re-applies it to
    // the text of every block that carries it.
    bool setStyleFont(const QString &name, const QFont &font);

    // Pictures, stored losslessly compressed: PNG and JPEG stay as they came in,
    // every other format (BMP, GIF, TIFF ...) is stored as PNG. The name is derived
    // from the stored content.
    QString addPicture(const QByteArray &encoded);
    // The same under a given name (a stored document's own reference).
    void setPicture(const QString &name, const QByteArray &encoded);
    // The encoded picture as it is stored: PNG or JPEG unchanged, anything Qt can
    // read converted to PNG, anything else unchanged.
    static QByteArray compactPicture(const QByteArray &encoded);
    QByteArray pictureData(const QString &name) const { return m_pictures.value(name); }
    // The picture decoded. Each stored picture is decoded once (the same content in
    // several documents once per run); a replaced picture is decoded anew.
    QImage picture(const QString &name) const;
    // The picture as text layouts and painters take it: as a pixmap shared by every
    // document of the run with the same picture, so that Qt's painters convert it once
    // and a PDF holds it once; as an image away from the program's main thread.
    QVariant pictureResource(const QString &name) const;
    const QMap<QString, QByteArray> &pictures() const { return m_pictures; }
    // Inserts a picture at the cursor, size in points (0: natural size).
    void insertPicture(QTextCursor &cursor, const QByteArray &encoded, double width = 0, double height = 0);

    // Replaces a part as a whole by the body of another document (pictures come along).
    void replacePart(Part which, const Document &source);
    // Appends the other document's body as a new part, starting on a new page.
    void append(const Document &other);

    // Adds the other document's pictures to this one's store.
    void takePicturesFrom(const Document &other);

    bool isModified() const;
    void setModified(bool modified = true);

    // File the document was last loaded from or saved to.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

private:
    TextPart *m_parts[PartCount] = {};
    PageSetup m_page;
    QMap<QString, QString> m_variables;
    QList<Style> m_styles;
    QMap<QString, QByteArray> m_pictures;
    // The pictures decoded so far, by name; an entry goes when its picture changes.
    struct Decoded {
        QImage image;
        QString key;  // of the content, for the pixmaps shared by the run
    };
    mutable QHash<QString, Decoded> m_decoded;
    const Decoded &decoded(const QString &name) const;
    QString m_fileName;
    bool m_modified = false;
};

} // namespace wp
