#pragma once
// The list template: pages of bands of objects, plus the declarative behaviour
// (variables, sums, derived values, colour rules) that stands in for scripts.
// Geometry is in millimetres; font sizes in points.

#include "platform/ui/Fonts.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QIODevice;

namespace report {

enum class BandKind {
    ReportTitle,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter, // closes each column right below its last band
    MasterData,
    Child,
    GroupHeader,
    GroupFooter,
    Summary,
};

enum class ObjectKind { Text, Line, Rect, Picture, CheckBox };

// How an object's height follows its content: fixed, grown to its own text,
// or grown to the final height of its band (cells of one row equally high).
enum class Stretch { None, Actual, Max };

struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
};

struct Object {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF geometry; // mm, relative to the band (or the page for band-less pages)

    // Text: literals with [expression] parts.
    QString text;
    QString fontFamily = ui::documentFamily();
    double fontSize = 10.0; // pt
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    QColor background; // invalid: transparent
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    int rotation = 0; // 0 or 90 (counter-clockwise)
    Stretch stretch = Stretch::None;
    bool hideZero = false; // an expression whose value is zero prints empty
    // Values print as dates (dd.MM.yyyy), also dates a column holds as ISO text.
    bool dateFormat = false;
    QString colorRule;     // name of a colour rule of the template
    Frame frame;

    double lineWidth = 0.2; // lines and rectangles, mm

    QString dataField;    // text: prints this column; picture: blob column
    QByteArray imageData; // picture stored in the template (PNG/JPEG bytes)

    bool checked = false; // check box
    int tag = 0;          // check boxes with the same tag > 0 in one band act as radio buttons
    bool cross = true;    // check box drawn as a cross (else a tick)
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 5.0; // mm
    QList<Object> objects;

    QString dataSource;            // master data: name of the data source
    QString condition;             // group header: expression whose change starts a group
    QString parentBand;            // child: the band it follows; group footer: its group header
    bool newPage = false;          // group header / master data: begin on a new page
    bool repeatHeader = false;     // group header: repeated at the top of further pages and columns
    bool keepTogether = false;     // group header: moved to a fresh column when it does not fit
    bool stretch = false;          // grows to its tallest object
    bool hideForSingleRow = false; // group footer: left out after a group of one row

    const Object *object(const QString &objectName) const;
    Object *object(const QString &objectName);
};

struct Page {
    QString name;
    bool landscape = false;
    double paperWidth = 210.0;  // mm, portrait measure
    double paperHeight = 297.0; // mm
    double marginLeft = 10.0;
    double marginTop = 10.0;
    double marginRight = 10.0;
    double marginBottom = 10.0;
    int columns = 1;
    double columnGap = 5.0;
    QList<Band> bands;
    QList<Object> objects; // a page without bands: objects placed on the page itself

    QSizeF size() const;      // mm, oriented
    QRectF printArea() const; // mm, inside the margins
    double columnWidth() const;
};

struct Variable {
    QString name;
    QString value;
};

// A running sum, increased after every printed row of its band and reset
// after its group header (or never, for a report sum).
struct Sum {
    QString name;
    QString expression;
    QString band;  // master band whose rows are added; empty: the page's master band
    QString reset; // group header band after which it restarts; empty: report sum
};

// A value computed when asked for: names and numbers joined by + and -.
struct Derived {
    QString name;
    QString expression;
};

struct ColorCase {
    QString text;
    QColor color;
};

// Colours a cell by its text, exactly or by its leading digit, while the gate
// variable is true (always when no gate variable is named).
struct ColorRule {
    enum Match { Exact, LeadingDigit };
    enum Target { Font, Background };
    QString name;
    QString gate;
    Match match = Exact;
    Target target = Font;
    QList<ColorCase> cases;
    QColor otherwise;  // invalid: keep the object's own colour
    bool trim = false; // while the rule is on, the cell prints its text trimmed
};

class Template {
public:
    QString name; // shown in messages: file name or resource name
    QList<Page> pages;
    QList<Variable> variables;
    QList<Sum> sums;
    QList<Derived> derived;
    QList<ColorRule> colorRules;

    // Objects and bands by name over all pages (names compare without case).
    Band *band(const QString &bandName);
    const Band *band(const QString &bandName) const;
    Object *object(const QString &objectName);
    const Object *object(const QString &objectName) const;
    const ColorRule *colorRule(const QString &ruleName) const;

    // A fresh A4 portrait template with one empty page.
    static Template blankA4();

    // Reading and writing our XML format. On failure load returns false and
    // errorString() names the template and the line.
    bool load(const QString &fileName);
    bool load(QIODevice *device, const QString &displayName);
    bool loadData(const QByteArray &data, const QString &displayName);
    bool save(const QString &fileName) const;
    QByteArray toXml() const;
    QString errorString() const { return m_error; }

private:
    mutable QString m_error;
};

// The built-in sample template: a class list with a group per class
// (data source "Schueler"; columns Klasse, Name, Vorname, Geburtsdatum, Geschlecht, Bemerkungen).
QString sampleTemplateResource();

QString bandKindName(BandKind kind);
bool bandKindFromName(const QString &name, BandKind *kind);
QString objectKindName(ObjectKind kind);

} // namespace report
