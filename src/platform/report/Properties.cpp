/*
 * Reads and changes single properties by way of the template's XML, so that names and checks are
 * those of the template format. holder() puts a copy of the item into a small template, which
 * toXml() writes out. read() lists the attributes of the item's element; rewrite() copies the XML
 * with one value replaced, and change() loads the result and takes the item back out. The holder
 * leaves out the children of pages and bands, so their applyProperty() versions must save these
 * first and restore them afterwards.
 */
#include "platform/report/Properties.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

namespace {

const QString kText = QStringLiteral("text");

// These lists set the order of the properties and also limit what can be set: change() refuses a
// name that is not in the item's list.
QStringList attributeNames(const Page &)
{
    return {QStringLiteral("name"),       QStringLiteral("orientation"), QStringLiteral("left"),
            QStringLiteral("top"),        QStringLiteral("right"),       QStringLiteral("bottom"),
            QStringLiteral("columns"),    QStringLiteral("columnGap"),   QStringLiteral("paperWidth"),
            QStringLiteral("paperHeight")};
}

QStringList attributeNames(const Band &)
{
    return {QStringLiteral("kind"),
            QStringLiteral("name"),
            QStringLiteral("height"),
            QStringLiteral("dataSource"),
            QStringLiteral("condition"),
            QStringLiteral("parent"),
            QStringLiteral("newPage"),
            QStringLiteral("repeatHeader"),
            QStringLiteral("keepTogether"),
            QStringLiteral("stretch"),
            QStringLiteral("hideForSingleRow")};
}

QStringList attributeNames(const Object &o)
{
    QStringList names{QStringLiteral("name"),  QStringLiteral("x"),      QStringLiteral("y"),
                      QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("stretch")};
    const QStringList frame{QStringLiteral("frame"), QStringLiteral("frameWidth"),
                            QStringLiteral("frameColor")};
    // The names depend on the kind, so a line, for example, has no font to show or set. Only texts
    // and pictures get the frame names.
    switch (o.kind) {
    case ObjectKind::Text:
        names << kText << QStringLiteral("font") << QStringLiteral("size") << QStringLiteral("bold")
              << QStringLiteral("italic") << QStringLiteral("underline") << QStringLiteral("color")
              << QStringLiteral("background") << QStringLiteral("align") << QStringLiteral("wrap")
              << QStringLiteral("rotation") << QStringLiteral("hideZero") << QStringLiteral("format")
              << QStringLiteral("colorRule") << QStringLiteral("dataField") << frame;
        break;
    case ObjectKind::Line:
        names << QStringLiteral("lineWidth") << QStringLiteral("color");
        break;
    case ObjectKind::Rect:
        names << QStringLiteral("lineWidth") << QStringLiteral("color") << QStringLiteral("background");
        break;
    case ObjectKind::Picture:
        names << QStringLiteral("dataField") << frame;
        break;
    case ObjectKind::CheckBox:
        names << QStringLiteral("checked") << QStringLiteral("tag") << QStringLiteral("style")
              << QStringLiteral("lineWidth") << QStringLiteral("color");
        break;
    }
    return names;
}

// A small template holding just the item, so it can pass through writer and reader.
Template holder(const Template &context, const Page *page, const Band *band, const Object *object)
{
    Template t;
    // The colour rules go along because a text object can name one in its colorRule property.
    t.colorRules = context.colorRules;
    Page p = page ? *page : Page();
    p.bands.clear();
    p.objects.clear();
    if (band) {
        Band b = *band;
        b.objects.clear();
        if (!b.parentBand.isEmpty()) {
            Band parent;
            parent.kind = BandKind::PageHeader;
            parent.name = b.parentBand;
            p.bands << parent;
        }
        p.bands << b;
    }
    if (object) {
        Band b;
        // An object needs a band around it; objectOf() takes it from there again.
        b.name = QStringLiteral("B");
        b.objects << *object;
        p.bands << b;
    }
    t.pages << p;
    return t;
}

// The element that stands for the item in the holder's XML.
// `bandName`: the band looked for, as a holder may also carry the band's parent.
bool isTarget(const QXmlStreamReader &xml, const char *element, const QString &bandName)
{
    if (qstrcmp(element, "band") == 0)
        return xml.name() == QLatin1String("band") &&
               xml.attributes().value(QStringLiteral("name")) == bandName;
    // The element name of an object varies, so whatever is not one of the structural elements
    // counts as the object.
    if (qstrcmp(element, "object") == 0)
        return xml.name() != QLatin1String("report") && xml.name() != QLatin1String("page") &&
               xml.name() != QLatin1String("band") && xml.name() != QLatin1String("colorRule") &&
               xml.name() != QLatin1String("case");
    return xml.name() == QLatin1String(element);
}

QList<Property> read(const QByteArray &xmlData, const char *element, const QStringList &names,
                     const QString &bandName = QString())
{
    QXmlStreamReader xml(xmlData);
    QList<Property> out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !isTarget(xml, element, bandName))
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        const bool withText = names.contains(kText);
        for (const QString &n : names) {
            if (n == kText)
                continue;
            // An attribute missing from the XML gives an empty value. The kind is marked read-only
            // because applyProperty() refuses to change it.
            out << Property{n, attrs.value(n).toString(), n == QLatin1String("kind")};
        }
        // The text is the content of the element, not an attribute. Index 5 places it after name,
        // x, y, width and height and before stretch; the names of a text object are always enough
        // for that.
        if (withText)
            out.insert(5, Property{kText, xml.readElementText()});
        break;
    }
    return out;
}

// Copies elements, attributes and characters from reader to writer and replaces one value on the
// way. Other tokens, such as comments and the XML declaration, are not carried over.
QByteArray rewrite(const QByteArray &xmlData, const char *element, const QString &name, const QString &value,
                   const QString &bandName)
{
    QXmlStreamReader in(xmlData);
    QByteArray out;
    QXmlStreamWriter w(&out);
    bool done = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            w.writeStartElement(in.name().toString());
            const bool target = !done && isTarget(in, element, bandName);
            // The target's old value is left out here and the new one is written below. Setting
            // height to 12 replaces the attribute; setting it to an empty text leaves the element
            // without it.
            for (const QXmlStreamAttribute &a : in.attributes())
                if (!(target && a.name() == name))
                    w.writeAttribute(a.name().toString(), a.value().toString());
            if (target) {
                done = true;
                // Characters may only follow once the attributes are written. readElementText()
                // skips the old text and also consumes the end tag, so the loop will not see that
                // tag and the element has to be closed here.
                if (name == kText) {
                    w.writeCharacters(value);
                    in.readElementText();
                    w.writeEndElement();
                } else if (!value.isEmpty()) {
                    w.writeAttribute(name, value);
                }
            }
        } else if (in.isEndElement()) {
            w.writeEndElement();
        } else if (in.isCharacters()) {
            w.writeCharacters(in.text().toString());
        }
    }
    return out;
}

template <typename T>
bool change(const Template &context, T &item, const Template &h, const char *element, const QString &name,
            const QString &value, QString *error, T (*extract)(const Template &),
            const QString &bandName = QString())
{
    if (!attributeNames(item).contains(name)) {
        if (error)
            *error = QStringLiteral("unbekannte Eigenschaft „%1“").arg(name);
        return false;
    }
    Q_UNUSED(context);
    Template back;
    if (!back.loadData(rewrite(h.toXml(), element, name, value, bandName), QStringLiteral("Eigenschaft"))) {
        // Drops the message up to the first colon and space: "A: b: c" becomes "b: c". A message
        // without that separator becomes empty.
        if (error)
            *error = back.errorString().section(QStringLiteral(": "), 1);
        return false;
    }
    // Reached only after a successful load, so a refused value leaves the item as it was.
    item = extract(back);
    return true;
}

Page pageOf(const Template &t)
{
    return t.pages.first();
}

Band bandOf(const Template &t)
{
    return t.pages.first().bands.last();
}

Object objectOf(const Template &t)
{
    return t.pages.first().bands.last().objects.first();
}

} // namespace

QList<Property> properties(const Template &context, const Page &page)
{
    return read(holder(context, &page, nullptr, nullptr).toXml(), "page", attributeNames(page));
}

QList<Property> properties(const Template &context, const Band &band)
{
    return read(holder(context, nullptr, &band, nullptr).toXml(), "band", attributeNames(band), band.name);
}

QList<Property> properties(const Template &context, const Object &object)
{
    return read(holder(context, nullptr, nullptr, &object).toXml(), "object", attributeNames(object));
}

bool applyProperty(const Template &context, Page &page, const QString &name, const QString &value,
                   QString *error)
{
    // The extracted page comes from a holder without bands and objects and would replace the real
    // ones with nothing. Restoring them after a failure changes nothing.
    const QList<Band> bands = page.bands;
    const QList<Object> objects = page.objects;
    const bool ok =
        change(context, page, holder(context, &page, nullptr, nullptr), "page", name, value, error, pageOf);
    page.bands = bands;
    page.objects = objects;
    return ok;
}

bool applyProperty(const Template &context, Band &band, const QString &name, const QString &value,
                   QString *error)
{
    if (name == QLatin1String("kind")) {
        if (error)
            *error = QStringLiteral("die Bandart lässt sich nicht ändern");
        return false;
    }
    const QList<Object> objects = band.objects;
    // The band is found by its present name, which is still the one in the holder's XML when the
    // name itself is being changed.
    const bool ok = change(context, band, holder(context, nullptr, &band, nullptr), "band", name, value,
                           error, bandOf, band.name);
    band.objects = objects;
    return ok;
}

bool applyProperty(const Template &context, Object &object, const QString &name, const QString &value,
                   QString *error)
{
    // The holder carries the object whole, so nothing has to be put back.
    return change(context, object, holder(context, nullptr, nullptr, &object), "object", name, value, error,
                  objectOf);
}

} // namespace report
