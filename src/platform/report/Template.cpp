/*
 * Turns report templates from XML into a tree of Template, Page, Band and Object values and back,
 * and looks entries up in that tree by name. Loading takes the whole input into memory, bounds its
 * nesting, then lets Reader walk the elements while an Attrs takes the attributes of the element
 * at hand. Both write to one error string, and a non-empty string stops the walk. The result
 * replaces the caller's template only on success. toXml writes the same names back and leaves out
 * many values that equal the reader's defaults, so both sides must change together.
 */
#include "platform/report/Template.h"
#include "platform/os/PrivateFiles.h"
#include "platform/formats/XmlBounds.h"

#include <QBuffer>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and does not
// work inside one.
static void initReportResources()
{
    Q_INIT_RESOURCE(report);
}

namespace report {

// Registers the resource before handing out its path, so a caller can open the path at once.
QString sampleTemplateResource()
{
    initReportResources();
    return QStringLiteral(":/report/Klassenliste.fr3");
}

namespace {

struct KindName {
    BandKind kind;
    const char *name;
};

// Searched in both directions, by bandKindName for writing and bandKindFromName for reading, so a
// kind needs one entry here to survive a round trip.
constexpr KindName kBandKinds[] = {
    {BandKind::ReportTitle, "reportTitle"},
    {BandKind::PageHeader, "pageHeader"},
    {BandKind::PageFooter, "pageFooter"},
    {BandKind::ColumnHeader, "columnHeader"},
    {BandKind::ColumnFooter, "columnFooter"},
    {BandKind::MasterData, "masterData"},
    {BandKind::Child, "child"},
    {BandKind::GroupHeader, "groupHeader"},
    {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Summary, "summary"},
};

// The position in this table is the numeric value of ObjectKind: readObject casts the index to the
// enum, and writeObject and objectKindName index with the enum. The order must match the enum, and
// the loop in readObject repeats the length as 5.
const char *const kObjectElements[] = {"text", "line", "rect", "picture", "checkbox"};

// Returns the first match regardless of case, or null. The pointer leads into the list itself, so
// it holds only until the list is changed. Walking by mutable reference makes a Qt list that
// shares its data with a copy detach first, so the pointer belongs to this list and not to the
// copy.
template <typename T> T *findByName(QList<T> &list, const QString &name)
{
    for (T &item : list)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

// Gives exactly one horizontal and one vertical word, for example "center|vcenter" for
// Qt::AlignCenter. If several horizontal flags are set, center wins over right and right over
// justify; with none set the result is "left", and "top" for the vertical part.
QString alignmentName(Qt::Alignment a)
{
    QStringList parts;
    if (a & Qt::AlignHCenter)
        parts << QStringLiteral("center");
    else if (a & Qt::AlignRight)
        parts << QStringLiteral("right");
    else if (a & Qt::AlignJustify)
        parts << QStringLiteral("justify");
    else
        parts << QStringLiteral("left");
    if (a & Qt::AlignVCenter)
        parts << QStringLiteral("vcenter");
    else if (a & Qt::AlignBottom)
        parts << QStringLiteral("bottom");
    else
        parts << QStringLiteral("top");
    return parts.join(QLatin1Char('|'));
}

// Reads what alignmentName writes, in any order and any case, with blanks around the words
// allowed. An unknown word returns false and leaves *out as it was.
bool alignmentFromName(const QString &text, Qt::Alignment *out)
{
    Qt::Alignment a;
    for (const QString &part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("left"))
            a |= Qt::AlignLeft;
        else if (p == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else if (p == QLatin1String("right"))
            a |= Qt::AlignRight;
        else if (p == QLatin1String("justify"))
            a |= Qt::AlignJustify;
        else if (p == QLatin1String("top"))
            a |= Qt::AlignTop;
        else if (p == QLatin1String("vcenter"))
            a |= Qt::AlignVCenter;
        else if (p == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else
            return false;
    }
    // A missing direction is filled in: "vcenter" alone becomes left and vertically centred, and
    // an empty text, which yields no parts, becomes left and top.
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= Qt::AlignLeft;
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignTop;
    *out = a;
    return true;
}

QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// Reads one element's attributes strictly: every attribute must be taken,
// every value must parse; the first problem becomes the error.
class Attrs {
public:
    // Copies the attributes and the position text, so build it while the reader still stands on
    // the start tag. The error string belongs to the caller: Reader passes its own m_error, which
    // is how a bad attribute turns Reader::ok() false.
    Attrs(const QXmlStreamReader &xml, QString *error, const QString &where)
        : m_attrs(xml.attributes()), m_error(error), m_where(where)
    {
    }

    // Does not mark the attribute as used; text() does that, and the other getters go through
    // text().
    bool has(const char *name) const { return m_attrs.hasAttribute(QLatin1String(name)); }

    // Marks the name as known even when the attribute is absent. Without a fallback an absent
    // attribute gives a null string, which the other getters test to tell "not given" from a given
    // value.
    QString text(const char *name, const QString &fallback = QString())
    {
        m_used << QLatin1String(name);
        return has(name) ? m_attrs.value(QLatin1String(name)).toString() : fallback;
    }

    // The range applies to values found in the document; the fallback is returned unchecked. After
    // a bad value the fallback is returned too, so callers can carry on and test for the error
    // later.
    double num(const char *name, double fallback, double min = -1e6, double max = 1e6)
    {
        const QString t = text(name);
        if (t.isNull())
            return fallback;
        bool ok = false;
        const double v = t.toDouble(&ok);
        // NaN passes every comparison: it is caught on its own.
        if (!ok || !std::isfinite(v) || v < min || v > max) {
            fail(QStringLiteral("ungültiger Wert „%1“ für „%2“").arg(t, QLatin1String(name)));
            return fallback;
        }
        return v;
    }

    // The range is checked before the fraction is cut off: with a range of 1 to 2, "1.9" gives 1
    // and "2.5" is refused.
    int integer(const char *name, int fallback, int min, int max)
    {
        return int(num(name, fallback, min, max));
    }

    // Accepts true, false, 1 and 0 in any case; other words are an error and give the fallback.
    bool flag(const char *name, bool fallback)
    {
        const QString t = text(name).toLower();
        if (t.isNull())
            return fallback;
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        fail(QStringLiteral("ungültiger Wert „%1“ für „%2“").arg(t, QLatin1String(name)));
        return fallback;
    }

    // Three outcomes besides an error: an absent attribute gives the fallback, an empty value or
    // "none" gives an invalid QColor meaning no colour, and the rest is parsed by Qt, such as
    // "#ff0000" or "red". This lets a document switch off a colour whose fallback is black.
    QColor color(const char *name, const QColor &fallback)
    {
        const QString t = text(name);
        if (t.isNull())
            return fallback;
        if (t.isEmpty() || t == QLatin1String("none"))
            return QColor();
        const QColor c = QColor::fromString(t);
        if (!c.isValid())
            fail(QStringLiteral("ungültige Farbe „%1“ für „%2“").arg(t, QLatin1String(name)));
        return c;
    }

    // Keeps the first message, since later ones are often consequences of it. Public because
    // Reader checks words such as the orientation itself and reports them with the same position.
    void fail(const QString &message)
    {
        if (m_error->isEmpty())
            *m_error = m_where + message;
    }

    // Reports the first attribute that no one asked for.
    void finish()
    {
        // Must run after all getters for the element, because it compares against the names they
        // noted. An attribute that a getter asks for later would be reported as unknown.
        for (const QXmlStreamAttribute &a : m_attrs) {
            if (!m_used.contains(a.name().toString())) {
                fail(QStringLiteral("unbekannte Eigenschaft „%1“").arg(a.name().toString()));
                return;
            }
        }
    }

private:
    QXmlStreamAttributes m_attrs;
    QString *m_error;
    QString m_where;
    // Names asked for so far, present in the element or not.
    QStringList m_used;
};

// Walks the document by recursive descent. Each read method is entered with the XML reader on its
// element's start tag and, unless an error occurred, leaves it on the matching end tag; the loops
// around readNextStartElement depend on that. A non-empty m_error ends the loops, so methods may
// return half-filled values after an error.
class Reader {
public:
    Reader(QIODevice *device, const QString &name) : m_xml(device), m_name(name) {}

    // Fills *t as it goes, so after false the template may hold part of the document and has to be
    // dropped, as load does.
    bool read(Template *t)
    {
        if (!m_xml.readNextStartElement()) {
            failXml();
            return false;
        }
        if (m_xml.name() != QLatin1String("report")) {
            fail(QStringLiteral("keine Listenvorlage (Wurzelelement „%1“)").arg(m_xml.name().toString()));
            return false;
        }
        {
            Attrs a(m_xml, &m_error, where());
            // Minimum and maximum are both 1: a missing version counts as 1, any other number is
            // refused.
            a.integer("version", 1, 1, 1);
            // The value is not kept, but asking for it stops finish() from rejecting the
            // attribute. The template's name comes from the display name in load.
            a.text("name");
            a.finish();
        }
        // The entries may come in any order, since references between them are checked only after
        // the whole document has been read.
        while (ok() && m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page"))
                readPage(t);
            else if (n == QLatin1String("variable"))
                readVariable(t);
            else if (n == QLatin1String("sum"))
                readSum(t);
            else if (n == QLatin1String("derived"))
                readDerived(t);
            else if (n == QLatin1String("colorRule"))
                readColorRule(t);
            else
                unknownElement();
        }
        // readNextStartElement returns false both at the root's end tag and on broken XML, so the
        // two have to be told apart here.
        if (ok() && m_xml.hasError())
            failXml();
        if (ok() && t->pages.isEmpty())
            fail(QStringLiteral("die Vorlage hat keine Seite"));
        if (ok())
            checkReferences(*t);
        return ok();
    }

    QString error() const { return m_error; }

private:
    bool ok() const { return m_error.isEmpty(); }
    // Uses the reader's current line, so call it while the reader is still at the element the
    // message is about.
    QString where() const
    {
        return QStringLiteral("Listenvorlage „%1“, Zeile %2: ").arg(m_name).arg(m_xml.lineNumber());
    }
    // Same rule as Attrs::fail: the first error stays, whichever of the two reports it.
    void fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = where() + message;
    }
    void failXml() { fail(QStringLiteral("kein gültiges XML (%1)").arg(m_xml.errorString())); }
    void unknownElement() { fail(QStringLiteral("unbekanntes Element <%1>").arg(m_xml.name().toString())); }
    // Also moves the reader onto the element's end tag. Without this step the caller's next
    // readNextStartElement would meet that end tag, return false and end the parent's loop,
    // dropping the siblings that follow.
    void endElement()
    {
        // Elements that hold no children: anything inside is an error.
        if (ok() && m_xml.readNextStartElement())
            unknownElement();
    }

    // The value may be empty, the name may not. The entry is appended even after an error, which
    // does no harm because load discards the whole template then.
    void readVariable(Template *t)
    {
        Attrs a(m_xml, &m_error, where());
        Variable v{a.text("name"), a.text("value")};
        a.finish();
        requireName(v.name);
        t->variables << v;
        endElement();
    }

    // Name and expression are required; band and reset may be missing and are then empty, which is
    // also when toXml leaves them out.
    void readSum(Template *t)
    {
        Attrs a(m_xml, &m_error, where());
        Sum s{a.text("name"), a.text("expression"), a.text("band"), a.text("reset")};
        a.finish();
        requireName(s.name);
        if (ok() && s.expression.isEmpty())
            fail(QStringLiteral("Summe „%1“ ohne Ausdruck").arg(s.name));
        t->sums << s;
        endElement();
    }

    void readDerived(Template *t)
    {
        Attrs a(m_xml, &m_error, where());
        Derived d{a.text("name"), a.text("expression")};
        a.finish();
        requireName(d.name);
        t->derived << d;
        endElement();
    }

    // Missing attributes mean an exact match on the font colour. A missing "otherwise" gives an
    // invalid colour, and toXml writes the attribute only for a valid one, so the distinction
    // survives a round trip.
    void readColorRule(Template *t)
    {
        ColorRule r;
        {
            Attrs a(m_xml, &m_error, where());
            r.name = a.text("name");
            r.gate = a.text("variable");
            const QString match = a.text("match", QStringLiteral("exact"));
            if (match == QLatin1String("leadingDigit"))
                r.match = ColorRule::LeadingDigit;
            else if (match != QLatin1String("exact"))
                a.fail(QStringLiteral("unbekannte Vergleichsart „%1“").arg(match));
            const QString target = a.text("target", QStringLiteral("font"));
            if (target == QLatin1String("background"))
                r.target = ColorRule::Background;
            else if (target != QLatin1String("font"))
                a.fail(QStringLiteral("unbekanntes Farbziel „%1“").arg(target));
            r.otherwise = a.color("otherwise", QColor());
            r.trim = a.flag("trim", false);
            a.finish();
        }
        requireName(r.name);
        // Cases are appended in document order, and toXml writes them in that order. A case
        // without a colour is black.
        while (ok() && m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("case")) {
                unknownElement();
                break;
            }
            Attrs a(m_xml, &m_error, where());
            ColorCase c{a.text("text"), a.color("color", Qt::black)};
            a.finish();
            r.cases << c;
            endElement();
        }
        t->colorRules << r;
    }

    // Blanks alone do not count as a name. The message takes the element's name from the reader,
    // so this has to be called before the reader moves on to children or the end tag.
    void requireName(const QString &name)
    {
        if (ok() && name.trimmed().isEmpty())
            fail(QStringLiteral("<%1> ohne Namen").arg(m_xml.name().toString()));
    }

    // Sizes are in millimetres; the defaults 210 by 297 are A4 with margins of 10.
    void readPage(Template *t)
    {
        Page p;
        {
            Attrs a(m_xml, &m_error, where());
            p.name = a.text("name");
            const QString orientation = a.text("orientation", QStringLiteral("portrait"));
            if (orientation == QLatin1String("landscape"))
                p.landscape = true;
            else if (orientation != QLatin1String("portrait"))
                a.fail(QStringLiteral("unbekannte Ausrichtung „%1“").arg(orientation));
            // Width and height describe the upright sheet even for a landscape page, because
            // Page::size() swaps them.
            p.paperWidth = a.num("paperWidth", 210, 20, 2000);
            p.paperHeight = a.num("paperHeight", 297, 20, 2000);
            p.marginLeft = a.num("left", 10, 0, 500);
            p.marginTop = a.num("top", 10, 0, 500);
            p.marginRight = a.num("right", 10, 0, 500);
            p.marginBottom = a.num("bottom", 10, 0, 500);
            // One or two columns; other counts are refused.
            p.columns = a.integer("columns", 1, 1, 2);
            p.columnGap = a.num("columnGap", 5, 0, 500);
            a.finish();
        }
        // The margins are each within range on their own but can still use up the sheet: a paper
        // width of 20 with margins of 10 and 10 leaves 0. At least 5 must remain in both
        // directions, measured after the landscape swap.
        if (ok() && (p.printArea().width() < 5 || p.printArea().height() < 5))
            fail(QStringLiteral("die Ränder lassen keinen Platz auf der Seite"));
        while (ok() && m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("band")) {
                readBand(&p);
            } else {
                // Anything but a band is tried as an object that stands directly on the page;
                // readObject reports names it does not know.
                Object o;
                if (readObject(&o))
                    p.objects << o;
            }
        }
        t->pages << p;
    }

    // Used for all kinds of band, so attributes that matter to one kind are accepted on the others
    // as well.
    void readBand(Page *p)
    {
        Band b;
        {
            Attrs a(m_xml, &m_error, where());
            const QString kind = a.text("kind");
            // A missing kind arrives as an empty name that matches no table entry, so the
            // attribute is required.
            if (!bandKindFromName(kind, &b.kind))
                a.fail(QStringLiteral("unbekannte Bandart „%1“").arg(kind));
            b.name = a.text("name");
            b.height = a.num("height", 5, 0, 2000);
            b.dataSource = a.text("dataSource");
            b.condition = a.text("condition");
            b.parentBand = a.text("parent");
            b.newPage = a.flag("newPage", false);
            b.repeatHeader = a.flag("repeatHeader", false);
            b.keepTogether = a.flag("keepTogether", false);
            b.stretch = a.flag("stretch", false);
            b.hideForSingleRow = a.flag("hideForSingleRow", false);
            a.finish();
        }
        requireName(b.name);
        // A group header without a condition would have nothing to tell where a group begins, so
        // it is refused here instead of during preparation.
        if (ok() && b.kind == BandKind::GroupHeader && b.condition.trimmed().isEmpty())
            fail(QStringLiteral("Gruppenkopf „%1“ ohne Bedingung").arg(b.name));
        while (ok() && m_xml.readNextStartElement()) {
            Object o;
            if (readObject(&o))
                b.objects << o;
        }
        p->bands << b;
    }

    // Returns true only if no error has occurred; callers append the object only then. Attributes
    // shared by all kinds are read first, then those of the kind, so finish() can reject an
    // attribute that belongs to a different kind, such as "bold" on a line.
    bool readObject(Object *o)
    {
        const QString element = m_xml.name().toString();
        int kind = -1;
        for (int i = 0; i < 5; ++i)
            if (element == QLatin1String(kObjectElements[i]))
                kind = i;
        if (kind < 0) {
            unknownElement();
            return false;
        }
        o->kind = ObjectKind(kind);
        Attrs a(m_xml, &m_error, where());
        o->name = a.text("name");
        // Width and height may be negative, down to -2000, while x and y have the wide default
        // range of num().
        o->geometry = QRectF(a.num("x", 0), a.num("y", 0), a.num("width", 10, -2000, 2000),
                             a.num("height", 5, -2000, 2000));
        const QString stretch = a.text("stretch", QStringLiteral("none"));
        if (stretch == QLatin1String("actual"))
            o->stretch = Stretch::Actual;
        else if (stretch == QLatin1String("max"))
            o->stretch = Stretch::Max;
        else if (stretch != QLatin1String("none"))
            a.fail(QStringLiteral("unbekannte Streckung „%1“").arg(stretch));
        switch (o->kind) {
        // Text leaves the switch by its own return, because its content is character data. The
        // shared ending below expects an element without content and would not read the text.
        case ObjectKind::Text: {
            o->fontFamily = a.text("font", o->fontFamily);
            o->fontSize = a.num("size", o->fontSize, 1, 400);
            o->bold = a.flag("bold", false);
            o->italic = a.flag("italic", false);
            o->underline = a.flag("underline", false);
            o->color = a.color("color", Qt::black);
            o->background = a.color("background", QColor());
            // Without the attribute the alignment that Object starts with stays; an attribute that
            // is present must parse.
            const QString align = a.text("align");
            if (!align.isNull() && !alignmentFromName(align, &o->alignment))
                a.fail(QStringLiteral("unbekannte Ausrichtung „%1“").arg(align));
            o->wordWrap = a.flag("wrap", true);
            o->rotation = a.integer("rotation", 0, 0, 90);
            // The range check lets 0 to 90 through, so values in between, such as 45, have to be
            // refused separately.
            if (o->rotation != 0 && o->rotation != 90)
                a.fail(QStringLiteral("Drehung nur 0 oder 90"));
            o->hideZero = a.flag("hideZero", false);
            // "date" is the one known format; no attribute means no format.
            const QString format = a.text("format");
            if (format == QLatin1String("date"))
                o->dateFormat = true;
            else if (!format.isNull())
                a.fail(QStringLiteral("unbekanntes Format „%1“").arg(format));
            o->colorRule = a.text("colorRule");
            o->dataField = a.text("dataField");
            readFrame(a, o);
            a.finish();
            if (ok()) {
                // Reads up to the end tag, as endElement does for the other kinds. A child element
                // inside the text makes the XML reader raise an error, which failXml passes on.
                o->text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (m_xml.hasError())
                    failXml();
            }
            return ok();
        }
        case ObjectKind::Line:
            o->lineWidth = a.num("lineWidth", 0.2, 0, 50);
            o->color = a.color("color", Qt::black);
            break;
        case ObjectKind::Rect:
            o->lineWidth = a.num("lineWidth", 0.2, 0, 50);
            o->color = a.color("color", Qt::black);
            o->background = a.color("background", QColor());
            break;
        case ObjectKind::Picture: {
            o->dataField = a.text("dataField");
            readFrame(a, o);
            // The picture's bytes are embedded as base64 text, the form writeObject produces with
            // toBase64.
            const QString data = a.text("data");
            if (!data.isEmpty())
                o->imageData = QByteArray::fromBase64(data.toLatin1());
            break;
        }
        case ObjectKind::CheckBox:
            o->checked = a.flag("checked", false);
            o->tag = a.integer("tag", 0, 0, 1000000);
            // A cross is the default; only "tick" switches it off.
            o->cross = a.text("style", QStringLiteral("cross")) != QLatin1String("tick");
            o->lineWidth = a.num("lineWidth", 0.2, 0, 50);
            o->color = a.color("color", Qt::black);
            break;
        }
        // Shared ending of the kinds that hold no text: first the check for unknown attributes,
        // then the move to the end tag.
        a.finish();
        endElement();
        return ok();
    }

    // One letter per side in any order, so "lt" draws left and top, and a repeated letter changes
    // nothing. Used by text and picture; the caller must run finish() afterwards.
    void readFrame(Attrs &a, Object *o)
    {
        const QString sides = a.text("frame");
        for (const QChar c : sides) {
            if (c == QLatin1Char('l'))
                o->frame.left = true;
            else if (c == QLatin1Char('t'))
                o->frame.top = true;
            else if (c == QLatin1Char('r'))
                o->frame.right = true;
            else if (c == QLatin1Char('b'))
                o->frame.bottom = true;
            else
                a.fail(QStringLiteral("unbekannte Rahmenseite „%1“").arg(c));
        }
        // Read even when no side is given, so that a width or colour without sides is not reported
        // as an unknown attribute.
        o->frame.width = a.num("frameWidth", 0.2, 0, 50);
        o->frame.color = a.color("frameColor", Qt::black);
    }

    // Names that other entries refer to must exist, so preparing never meets a dangling one.
    void checkReferences(const Template &t)
    {
        // Runs after the whole document is read, so a band may name a parent that comes later or
        // on another page. The messages set m_error directly: the reader is at the end by now, and
        // the line number added by fail() would point there instead of at the entry. Names are
        // compared regardless of case, as in findByName.
        for (const Page &p : t.pages) {
            for (const Band &b : p.bands) {
                // An empty parent is allowed; only a name that leads nowhere is an error.
                if ((b.kind == BandKind::Child || b.kind == BandKind::GroupFooter) &&
                    !b.parentBand.isEmpty() && !t.band(b.parentBand))
                    m_error = QStringLiteral("Listenvorlage „%1“, Band „%2“: Band „%3“ fehlt")
                                  .arg(m_name, b.name, b.parentBand);
                for (const Object &o : b.objects)
                    if (!o.colorRule.isEmpty() && !t.colorRule(o.colorRule))
                        m_error = QStringLiteral("Listenvorlage „%1“, Objekt „%2“: Farbregel „%3“ fehlt")
                                      .arg(m_name, o.name, o.colorRule);
                // Tested once per band, so within one band a later missing name replaces the
                // message of an earlier one.
                if (!ok())
                    return;
            }
        }
    }

    QXmlStreamReader m_xml;
    QString m_name;
    QString m_error;
};

// Counterpart of readObject. It may write only attributes that readObject asks for in that kind,
// because finish() rejects the rest, and it may leave out a value only if the reader's fallback
// restores it.
void writeObject(QXmlStreamWriter &w, const Object &o)
{
    w.writeStartElement(QLatin1String(kObjectElements[int(o.kind)]));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), number(o.geometry.x()));
    w.writeAttribute(QStringLiteral("y"), number(o.geometry.y()));
    w.writeAttribute(QStringLiteral("width"), number(o.geometry.width()));
    w.writeAttribute(QStringLiteral("height"), number(o.geometry.height()));
    if (o.stretch != Stretch::None)
        w.writeAttribute(QStringLiteral("stretch"),
                         o.stretch == Stretch::Actual ? QStringLiteral("actual") : QStringLiteral("max"));
    // Writes nothing if no side is set. Called for text and picture alone, the two kinds for which
    // the reader runs readFrame.
    auto frame = [&] {
        if (!o.frame.any())
            return;
        QString sides;
        if (o.frame.left)
            sides += QLatin1Char('l');
        if (o.frame.top)
            sides += QLatin1Char('t');
        if (o.frame.right)
            sides += QLatin1Char('r');
        if (o.frame.bottom)
            sides += QLatin1Char('b');
        w.writeAttribute(QStringLiteral("frame"), sides);
        w.writeAttribute(QStringLiteral("frameWidth"), number(o.frame.width));
        if (o.frame.color != Qt::black)
            w.writeAttribute(QStringLiteral("frameColor"), o.frame.color.name());
    };
    switch (o.kind) {
    case ObjectKind::Text:
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
        w.writeAttribute(QStringLiteral("size"), number(o.fontSize));
        if (o.bold)
            w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
        if (o.italic)
            w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
        if (o.underline)
            w.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
        if (o.color != Qt::black)
            w.writeAttribute(QStringLiteral("color"), o.color.name());
        if (o.background.isValid())
            w.writeAttribute(QStringLiteral("background"), o.background.name());
        w.writeAttribute(QStringLiteral("align"), alignmentName(o.alignment));
        if (!o.wordWrap)
            w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
        if (o.rotation)
            w.writeAttribute(QStringLiteral("rotation"), QString::number(o.rotation));
        if (o.hideZero)
            w.writeAttribute(QStringLiteral("hideZero"), QStringLiteral("true"));
        if (o.dateFormat)
            w.writeAttribute(QStringLiteral("format"), QStringLiteral("date"));
        if (!o.colorRule.isEmpty())
            w.writeAttribute(QStringLiteral("colorRule"), o.colorRule);
        if (!o.dataField.isEmpty())
            w.writeAttribute(QStringLiteral("dataField"), o.dataField);
        // Must come before the text: the XML writer accepts attributes only directly after the
        // start tag.
        frame();
        w.writeCharacters(o.text);
        break;
    case ObjectKind::Line:
    case ObjectKind::Rect:
        w.writeAttribute(QStringLiteral("lineWidth"), number(o.lineWidth));
        if (o.color != Qt::black)
            w.writeAttribute(QStringLiteral("color"), o.color.name());
        // A background goes out for rectangles only, since the reader does not ask for one on a
        // line and would refuse it as unknown.
        if (o.kind == ObjectKind::Rect && o.background.isValid())
            w.writeAttribute(QStringLiteral("background"), o.background.name());
        break;
    case ObjectKind::Picture:
        if (!o.dataField.isEmpty())
            w.writeAttribute(QStringLiteral("dataField"), o.dataField);
        frame();
        if (!o.imageData.isEmpty())
            w.writeAttribute(QStringLiteral("data"), QString::fromLatin1(o.imageData.toBase64()));
        break;
    case ObjectKind::CheckBox:
        if (o.checked)
            w.writeAttribute(QStringLiteral("checked"), QStringLiteral("true"));
        if (o.tag)
            w.writeAttribute(QStringLiteral("tag"), QString::number(o.tag));
        // The cross is the reader's default, so only the tick needs the attribute.
        if (!o.cross)
            w.writeAttribute(QStringLiteral("style"), QStringLiteral("tick"));
        w.writeAttribute(QStringLiteral("lineWidth"), number(o.lineWidth));
        if (o.color != Qt::black)
            w.writeAttribute(QStringLiteral("color"), o.color.name());
        break;
    }
    w.writeEndElement();
}

} // namespace

// A kind without a table entry gives an empty string, which bandKindFromName would not accept on
// loading.
QString bandKindName(BandKind kind)
{
    for (const KindName &k : kBandKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return QString();
}

// Matches the exact spelling, unlike the lookups by object or band name, which ignore case. *kind
// is written only on success.
bool bandKindFromName(const QString &name, BandKind *kind)
{
    for (const KindName &k : kBandKinds) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// Needs a kind that has an entry in kObjectElements, as the enum value is used directly as the
// index.
QString objectKindName(ObjectKind kind)
{
    return QLatin1String(kObjectElements[int(kind)]);
}

// Forwards to the non-const overload so that the search exists once; the cast is what selects that
// overload, and without it the method would call itself without end.
const Object *Band::object(const QString &objectName) const
{
    return const_cast<Band *>(this)->object(objectName);
}

Object *Band::object(const QString &objectName)
{
    return findByName(objects, objectName);
}

// The size as the page is seen: 210 by 297 becomes 297 by 210 in landscape.
QSizeF Page::size() const
{
    return landscape ? QSizeF(paperHeight, paperWidth) : QSizeF(paperWidth, paperHeight);
}

// The margins apply to the page after turning, so "left" is the left edge of the landscape sheet
// as well. A4 upright with margins of 10 gives a rectangle at 10, 10 that measures 190 by 277.
// readPage relies on this to refuse pages without room.
QRectF Page::printArea() const
{
    const QSizeF s = size();
    return QRectF(marginLeft, marginTop, s.width() - marginLeft - marginRight,
                  s.height() - marginTop - marginBottom);
}

// The gaps between columns are taken off before dividing: a print area of 190 with two columns and
// a gap of 5 gives (190 - 5) / 2 = 92.5. With one column the gap plays no part.
double Page::columnWidth() const
{
    const double w = printArea().width();
    return columns > 1 ? (w - columnGap * (columns - 1)) / columns : w;
}

// Searches the pages in order, so if two pages have a band of the same name, the one on the
// earlier page is returned. Null if there is none; checkReferences uses that to find missing
// parents.
Band *Template::band(const QString &bandName)
{
    for (Page &p : pages)
        if (Band *b = findByName(p.bands, bandName))
            return b;
    return nullptr;
}

const Band *Template::band(const QString &bandName) const
{
    return const_cast<Template *>(this)->band(bandName);
}

// Goes page by page, and on each page looks at the objects placed directly on it before those in
// its bands. With duplicate names the first in that order wins. The pointer leads into the
// template's lists and must not be kept across changes to them.
Object *Template::object(const QString &objectName)
{
    for (Page &p : pages) {
        if (Object *o = findByName(p.objects, objectName))
            return o;
        for (Band &b : p.bands)
            if (Object *o = b.object(objectName))
                return o;
    }
    return nullptr;
}

const Object *Template::object(const QString &objectName) const
{
    return const_cast<Template *>(this)->object(objectName);
}

// The cast lets the const method use the one search template; the result is handed out as const
// again.
const ColorRule *Template::colorRule(const QString &ruleName) const
{
    return findByName(const_cast<QList<ColorRule> &>(colorRules), ruleName);
}

// Has one page because a template without pages is refused by Reader::read. Paper size and margins
// are the ones a new Page starts with.
Template Template::blankA4()
{
    Template t;
    Page p;
    p.name = QStringLiteral("Seite1");
    t.pages << p;
    return t;
}

bool Template::load(const QString &fileName)
{
    QFile file(fileName);
    // Messages and the template's name use the file name without its folder.
    const QString display = QFileInfo(fileName).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Listenvorlage „%1“ kann nicht gelesen werden: %2")
                      .arg(display, file.errorString());
        return false;
    }
    return load(&file, display);
}

// Common end of all three ways to load. A failure sets m_error and leaves the pages, bands and
// rules loaded before as they were, because parsing fills a local template.
bool Template::load(QIODevice *device, const QString &displayName)
{
    // A template may come from another machine: its nesting is bounded before it is walked.
    const QByteArray data = device->readAll();
    // Needs the complete bytes, which is why the device is read to its end first and the parser
    // then works on a buffer. An empty answer means no problem; otherwise the text becomes part of
    // the message.
    if (const QString deep = formats::xmlDepthProblem(data); !deep.isEmpty()) {
        m_error = QStringLiteral("Listenvorlage „%1“: %2").arg(displayName, deep);
        return false;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    Template t;
    Reader reader(&buffer, displayName);
    if (!reader.read(&t)) {
        m_error = reader.error();
        return false;
    }
    // Set before the assignment so that the name is carried over together with the content.
    t.name = displayName;
    *this = t;
    m_error.clear();
    return true;
}

// Goes through the device overload, so data from memory passes the same nesting check and leaves
// the same error messages as a file.
bool Template::loadData(const QByteArray &data, const QString &displayName)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return load(&buffer, displayName);
}

// Counterpart of Reader::read. The template's own name is not written, as load sets it from the
// display name.
QByteArray Template::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    // Must stay at 1 as long as the reader accepts no other version.
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const Variable &v : variables) {
        w.writeStartElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeAttribute(QStringLiteral("value"), v.value);
        w.writeEndElement();
    }
    for (const Sum &s : sums) {
        w.writeStartElement(QStringLiteral("sum"));
        w.writeAttribute(QStringLiteral("name"), s.name);
        w.writeAttribute(QStringLiteral("expression"), s.expression);
        // Optional attributes are left out when empty, and the reader turns a missing one back
        // into an empty string.
        if (!s.band.isEmpty())
            w.writeAttribute(QStringLiteral("band"), s.band);
        if (!s.reset.isEmpty())
            w.writeAttribute(QStringLiteral("reset"), s.reset);
        w.writeEndElement();
    }
    for (const Derived &d : derived) {
        w.writeStartElement(QStringLiteral("derived"));
        w.writeAttribute(QStringLiteral("name"), d.name);
        w.writeAttribute(QStringLiteral("expression"), d.expression);
        w.writeEndElement();
    }
    for (const ColorRule &r : colorRules) {
        w.writeStartElement(QStringLiteral("colorRule"));
        w.writeAttribute(QStringLiteral("name"), r.name);
        if (!r.gate.isEmpty())
            w.writeAttribute(QStringLiteral("variable"), r.gate);
        w.writeAttribute(QStringLiteral("match"), r.match == ColorRule::Exact
                                                      ? QStringLiteral("exact")
                                                      : QStringLiteral("leadingDigit"));
        w.writeAttribute(QStringLiteral("target"),
                         r.target == ColorRule::Font ? QStringLiteral("font") : QStringLiteral("background"));
        // An invalid colour means the rule has none for unmatched text; leaving the attribute out
        // brings back exactly that.
        if (r.otherwise.isValid())
            w.writeAttribute(QStringLiteral("otherwise"), r.otherwise.name());
        if (r.trim)
            w.writeAttribute(QStringLiteral("trim"), QStringLiteral("true"));
        for (const ColorCase &c : r.cases) {
            w.writeStartElement(QStringLiteral("case"));
            w.writeAttribute(QStringLiteral("text"), c.text);
            w.writeAttribute(QStringLiteral("color"), c.color.name());
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (const Page &p : pages) {
        w.writeStartElement(QStringLiteral("page"));
        if (!p.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), p.name);
        w.writeAttribute(QStringLiteral("orientation"),
                         p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        // Written as a pair as soon as one of them differs from A4. If both match, the reader's
        // defaults 210 and 297 restore them.
        if (p.paperWidth != 210 || p.paperHeight != 297) {
            w.writeAttribute(QStringLiteral("paperWidth"), number(p.paperWidth));
            w.writeAttribute(QStringLiteral("paperHeight"), number(p.paperHeight));
        }
        w.writeAttribute(QStringLiteral("left"), number(p.marginLeft));
        w.writeAttribute(QStringLiteral("top"), number(p.marginTop));
        w.writeAttribute(QStringLiteral("right"), number(p.marginRight));
        w.writeAttribute(QStringLiteral("bottom"), number(p.marginBottom));
        // With one column both are left out: the reader assumes one column, and columnWidth
        // ignores the gap then.
        if (p.columns > 1) {
            w.writeAttribute(QStringLiteral("columns"), QString::number(p.columns));
            w.writeAttribute(QStringLiteral("columnGap"), number(p.columnGap));
        }
        // Page and band objects live in separate lists, so the objects on the page go out first
        // whatever the order in the loaded document was. The order within each list is kept.
        for (const Object &o : p.objects)
            writeObject(w, o);
        for (const Band &b : p.bands) {
            w.writeStartElement(QStringLiteral("band"));
            w.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
            w.writeAttribute(QStringLiteral("name"), b.name);
            w.writeAttribute(QStringLiteral("height"), number(b.height));
            if (!b.dataSource.isEmpty())
                w.writeAttribute(QStringLiteral("dataSource"), b.dataSource);
            if (!b.condition.isEmpty())
                w.writeAttribute(QStringLiteral("condition"), b.condition);
            if (!b.parentBand.isEmpty())
                w.writeAttribute(QStringLiteral("parent"), b.parentBand);
            // The reader takes false for each of these flags when the attribute is missing, so
            // only true is written.
            if (b.newPage)
                w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("true"));
            if (b.repeatHeader)
                w.writeAttribute(QStringLiteral("repeatHeader"), QStringLiteral("true"));
            if (b.keepTogether)
                w.writeAttribute(QStringLiteral("keepTogether"), QStringLiteral("true"));
            if (b.stretch)
                w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
            if (b.hideForSingleRow)
                w.writeAttribute(QStringLiteral("hideForSingleRow"), QStringLiteral("true"));
            for (const Object &o : b.objects)
                writeObject(w, o);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Can record the error although it is const, which requires m_error to be mutable. A successful
// save leaves an earlier message in place, so go by the return value and not by the error text.
bool Template::save(const QString &fileName) const
{
    os::PrivateFile file(fileName);
    // The steps depend on each other and stop at the first failure: the file is written only if it
    // opened and committed only if the write did not report an error. The save counts only once
    // commit() succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml()) < 0 || !file.commit()) {
        m_error = QStringLiteral("Listenvorlage „%1“ kann nicht gespeichert werden: %2")
                      .arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}

} // namespace report
