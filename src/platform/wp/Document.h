#pragma once
// A word-processor document: a body plus optional headers and footers (each a
// QTextDocument of its own), page setup, document variables, a paragraph-style
// table and a picture store shared by all parts.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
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
};

enum Property {
    MarkerNameProperty = QTextFormat::UserProperty + 1,  // field or bookmark name
    MarkerIdProperty,                                    // pairs a start with its end
    FieldKindProperty,                                   // FieldKind as int
    ObjectNameProperty,
    ObjectSourceProperty,
    ObjectParameterProperty,
    StyleNameProperty,  // block format: name of the paragraph style
    TableNameProperty,  // table format: the table's name
};

// The body comes first; headers and footers follow in this order (the merge order).
enum class Part { Body, FirstHeader, Header, FirstFooter, Footer };
constexpr int PartCount = 5;
QString partKey(Part part);
bool partFromKey(const QString &key, Part *part);

// All lengths in twips (1/1440 inch).
struct PageSetup {
    int paperWidth = 11906;  // A4
    int paperHeight = 16838;
    bool landscape = false;  // paper width/height are given for portrait
    int marginLeft = 1417;
    int marginTop = 1417;
    int marginRight = 1417;
    int marginBottom = 1134;
    int headerDistance = 709;  // from the paper's top edge
    int footerDistance = 709;  // from the paper's bottom edge
    bool operator==(const PageSetup &) const = default;
};

struct Style {
    QString name;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
};

class Document;

// One text part. Pictures are looked up in the owning document's picture store.
class TextPart : public QTextDocument {
    Q_OBJECT
public:
    explicit TextPart(Document *owner);
    Document *owner() const { return m_owner; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    Document *m_owner;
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

    // Document variables: name -> text.
    QString variable(const QString &name) const { return m_variables.value(name); }
    bool hasVariable(const QString &name) const { return m_variables.contains(name); }
    void setVariable(const QString &name, const QString &value);
    void removeVariable(const QString &name);
    const QMap<QString, QString> &variables() const { return m_variables; }

    // Paragraph styles; blocks carry their style's name in StyleNameProperty.
    const QList<Style> &styles() const { return m_styles; }
    const Style *style(const QString &name) const;
    void setStyle(const Style &style);  // adds or replaces by name
    // Renames the style and every block that carries it; false when there is none
    // or the new name is taken.
    bool renameStyle(const QString &oldName, const QString &newName);
    // Gives the style a new font (family, size, bold, italic) and re-applies it to
    // the text of every block that carries it.
    bool setStyleFont(const QString &name, const QFont &font);

    // Pictures, stored encoded as they came in; the name is derived from the content.
    QString addPicture(const QByteArray &encoded);
    QByteArray pictureData(const QString &name) const { return m_pictures.value(name); }
    QImage picture(const QString &name) const;
    const QMap<QString, QByteArray> &pictures() const { return m_pictures; }
    // Inserts a picture at the cursor, size in points (0: natural size).
    void insertPicture(QTextCursor &cursor, const QByteArray &encoded, double width = 0, double height = 0);

    // Replaces a part as a whole by the body of another document (pictures come along).
    void replacePart(Part which, const Document &source);
    // Appends the other document's body as a new part, starting on a new page.
    void append(const Document &other);
    // Inserts the other document's body at the cursor (pictures come along).
    void insertDocument(QTextCursor &cursor, const Document &other);

    bool isModified() const;
    void setModified(bool modified = true);

    // File the document was last loaded from or saved to.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

private:
    void takePicturesFrom(const Document &other);

    TextPart *m_parts[PartCount] = {};
    PageSetup m_page;
    QMap<QString, QString> m_variables;
    QList<Style> m_styles;
    QMap<QString, QByteArray> m_pictures;
    QString m_fileName;
    bool m_modified = false;
};

}  // namespace wp
