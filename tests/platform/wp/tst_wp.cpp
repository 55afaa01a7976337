/*
 * Exercises the word-processor document layer end to end: documents are built in code, written as
 * native XML, RTF, HTML or plain text, read back, and changed through the field, bookmark, table,
 * style and picture functions. Many tests start from buildFull() and judge the outcome by
 * comparing describe() lists or saved bytes. The XML helpers are templates, so the same sequence
 * of calls can run over PlainXmlReader and QXmlStreamReader and the two logs can be compared. Each
 * test builds its own documents, so the tests do not depend on the order in which they run.
 */
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/NativeOutline.h"
#include "platform/wp/PlainXml.h"
#include "platform/wp/Tables.h"
#include "support/FileModes.h"
#include "support/TestApp.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextTable>
#include <QXmlStreamReader>

using namespace wp;

namespace {

// Encodes a one-coloured square in memory, so a test needs no picture file on disk. The same
// colour and size give the same bytes, while another colour gives another picture.
// headersAndAppending() needs this when it expects two stored pictures, a blue one and a red one.
QByteArray pngPicture(QColor color, int size = 8)
{
    // RGB32 carries no transparency, so a pixel read back after a round trip compares equal to the
    // opaque colour it was filled with.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A document with one of everything the layer knows.
void buildFull(Document &doc)
{
    // The two round-trip tests compare these settings as a whole through pageSetup(). A setting
    // that gets lost in the native form or in RTF therefore shows up there.
    PageSetup page;
    page.landscape = true;
    page.marginLeft = 1000;
    page.headerDistance = 500;
    page.widowControl = false;
    doc.setPageSetup(page);
    doc.setVariable(QStringLiteral("HG"), QStringLiteral("bild.png;1500;2400;300;300"));
    // The line break and the characters < & > need escaping in the XML form. Both round trips
    // compare the variables, so a missing or doubled escape changes this value and fails them.
    doc.setVariable(QStringLiteral("KZ_VS"), QStringLiteral("Zeile 1\nZeile 2 <&>"));
    // Other tests rely on these numbers. stylesRenameAndFont() expects the top margin of 6 on a
    // paragraph that gets this style later, and it replaces the 14 point size with 12.
    Style heading;
    heading.name = QStringLiteral("Überschrift");
    heading.charFormat.setFontPointSize(14);
    heading.charFormat.setFontWeight(QFont::Bold);
    heading.blockFormat.setTopMargin(6);
    doc.setStyle(heading);

    Builder b(doc);
    // Ł and Ş do not exist in Windows-1252, so RTF has to carry them as Unicode escapes. This is
    // the first paragraph of the body, where several tests look for the style name.
    b.styled(QStringLiteral("Überschrift")).text(QStringLiteral("Zeugnis für Łukasz Şahin")).paragraph();
    // The fields of the body come in the order Klasse, Leer, Text_DE, Note_DE, Note_DE, and the
    // first header adds Schulname. Tests use counts and indexes from this list, such as six fields
    // and the merged one at index 2, so a field added here changes their expected numbers.
    b.text(QStringLiteral("Klasse: ")).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"));
    // A field without text still has its two markers. It lets tests tell an empty field, whose
    // text is an empty string, from a missing one, which gives no value at all.
    b.text(QStringLiteral(" leer: ")).field(QStringLiteral("Leer@zeugnis"));
    b.text(QStringLiteral(" gemischt: "))
        .field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("Zeile\neins"), FieldKind::Merged);
    b.paragraph();
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    red.setFontItalic(true);
    red.setFontFamilies({QStringLiteral("Liberation Serif")});
    b.text(QStringLiteral("rot\tkursiv "), red).bookmark(QStringLiteral("A_DE"), QStringLiteral("*1)"));
    // The second entry is quoted because it contains a blank. Splitting the list has to give
    // "versetzt" and "nicht versetzt" without the quotes, while RTF has to bring the whole string
    // back with them.
    b.text(QStringLiteral(" "))
        .choice(QStringLiteral("versetzt"), QStringLiteral("versetzt,\"nicht versetzt\""));
    b.text(QStringLiteral(" ")).object({QStringLiteral("DATUM"), QString(), QString()});
    b.picture(pngPicture(Qt::blue), 30, 20);
    b.table(2, 3, QStringLiteral("AKTB_Wahl"));
    b.cell(0, 0).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("true")});
    // This is the first of two fields named Note_DE@zeugnis; the other stands in the last
    // paragraph. Tests that set, rename or delete by name expect a count of 2 because of this
    // pair.
    b.cell(0, 1).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
    b.cell(1, 0).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("Ja#Nein"), QStringLiteral("false")});
    b.cell(1, 2).text(QStringLiteral("unten rechts"));
    // Heights are in twips, so 567 is about 1 cm, and the last argument makes the height exact.
    // Row 0 is left without a height, so a test can check that it reads back as 0.
    setRowHeight(b.currentTable(), 1, 567, true);
    // format() gives a copy of the cell's format, so the rotation takes effect only once
    // setFormat() writes the copy back.
    QTextTableCell rotated = b.currentTable()->cellAt(0, 2);
    QTextCharFormat rf = rotated.format();
    rf.setProperty(CellRotationProperty, 90);
    rotated.setFormat(rf);
    b.endTable();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(10);
    centred.setProperty(KeepWithNextProperty, true);
    // Two different kinds of tab, one of them with its own delimiter, so that a writer that keeps
    // only the positions would be noticed.
    centred.setTabPositions({QTextOption::Tab(72, QTextOption::RightTab),
                             QTextOption::Tab(144, QTextOption::DelimiterTab, QLatin1Char(','))});
    b.paragraph(centred)
        .text(QStringLiteral("Ende"))
        .field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));

    // Header and footer are separate text documents, so each gets a Builder of its own. Their
    // fields and objects are listed after those of the body, which is why tests find Schulname and
    // the page number object at the end of their lists.
    Builder(doc, Part::FirstHeader)
        .text(QStringLiteral("Kopf "))
        .field(QStringLiteral("Schulname@schule"), QStringLiteral("GS"));
    Builder(doc, Part::Footer)
        .text(QStringLiteral("Seite "))
        .object({QStringLiteral("SEITENZAHL"), QString(), QString()});
    // Building the document counts as changing it. The mark is taken back here so that a test can
    // tell whether its own call sets it again.
    doc.setModified(false);
}

// Flattens a document into lines of text, so that one QCOMPARE covers fields, bookmarks, objects,
// tables, variables and the text of the parts, and a failure points at the first line that
// differs. Marker ids and positions are not listed, so two documents that differ only in their ids
// describe alike.
QStringList describe(const Document &doc)
{
    QStringList out;
    for (const Range &r : fields(doc))
        out << QStringLiteral("F %1 %2 [%3] k%4")
                   .arg(partKey(r.part), r.name, r.plainText())
                   .arg(int(r.kind));
    for (const Range &r : bookmarks(doc))
        out << QStringLiteral("B %1 [%2]").arg(r.name, r.plainText());
    for (const ObjectRef &o : textObjects(doc))
        out << QStringLiteral("O %1 %2 %3").arg(o.object.name, o.object.source, o.object.parameter);
    for (QTextTable *t : tables(doc))
        out << QStringLiteral("T %1 %2x%3").arg(tableName(t)).arg(t->rows()).arg(t->columns());
    for (auto it = doc.variables().begin(); it != doc.variables().end(); ++it)
        out << QStringLiteral("V %1=%2").arg(it.key(), it.value());
    // The text still holds the object replacement characters that stand for markers and pictures.
    // A marker that moved by one character therefore changes this line, even when the readable
    // words are the same.
    for (QTextDocument *text : doc.parts())
        out << partKey(doc.partOf(text)) + QLatin1Char(':') + text->toPlainText();
    return out;
}

// What a reader gives through the calls the quick outline makes: every start
// element with its attributes, the text of "r" and "var", "skip" passed over whole,
// the rest walked into; and whether it ended in an error.
template <class Xml>
void walkXml(Xml &x, QStringList &log)
{
    // The call returns false at the end tag of the element being walked and also on an error, so
    // both finish the loop. Each branch below has to use up its element completely; otherwise the
    // next call would go on inside that element and the log would lose its nesting.
    while (x.readNextStartElement()) {
        QString line = QLatin1Char('<') + x.name().toString();
        for (const auto &a : x.attributes())
            line += QLatin1Char(' ') + a.name().toString() + QStringLiteral("=[") + a.value().toString() + QLatin1Char(']');
        log << line;
        // readElementText() stops with an error when it meets a child element. The row "element in
        // a run" depends on that, and PlainXmlReader has to give up in the same place.
        if (x.name() == u"r" || x.name() == u"var")
            log << QStringLiteral("text [%1]").arg(x.readElementText());
        else if (x.name() == u"skip")
            x.skipCurrentElement();
        else
            walkXml(x, log);
        // Closes the entry opened before the branch, so nested and sibling elements give different
        // logs. <a><b/></a> logs <a <b end end, but <a/><b/> logs <a end <b end.
        log << QStringLiteral("end");
    }
}

// As the outline reads: the root element, then everything inside it.
template <class Xml>
QStringList xmlLog(Xml &x)
{
    QStringList log;
    // The root is logged by name alone, so attribute values are compared on the elements below it.
    // Empty input never enters this block, and the log is then the single word "error".
    if (x.readNextStartElement()) {
        log << QLatin1Char('<') + x.name().toString();
        walkXml(x, log);
    }
    // Neither loop tells an error from a normal end, so the reader is asked once at the close.
    // Without this line, a document cut off after a complete element could log the same as a whole
    // one.
    log << (x.hasError() ? QStringLiteral("error") : QStringLiteral("ok"));
    return log;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data does not count as a test of its
// own but supplies the rows for the slot of the same name, which then runs once per row and picks
// up its columns with QFETCH. A renamed test needs its _data slot renamed with it.
class TestWp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nativeRoundTripIsByteIdentical()
    {
        // Saves, loads and saves again. The structural comparisons in the middle narrow down what
        // was lost, and the byte comparison after them catches the rest, such as an attribute
        // written in another order.
        Document doc;
        buildFull(doc);
        const QByteArray first = save(doc);
        QVERIFY(first.startsWith(QByteArray(NativeSignature)));
        QVERIFY(isRichText(first));
        Document loaded;
        QString error;
        // Format::Auto makes load() find out from the bytes that this is the native form, so
        // detection is tested together with reading.
        QVERIFY2(load(loaded, first, Format::Auto, &error), qPrintable(error));
        QCOMPARE(describe(loaded), describe(doc));
        QCOMPARE(loaded.pageSetup(), doc.pageSetup());
        QCOMPARE(loaded.pictures(), doc.pictures());
        QVERIFY(loaded.style(QStringLiteral("Überschrift")));
        // Loading fills the document through changes of its own, which must not count as changes
        // made by the user.
        QVERIFY(!loaded.isModified());
        const QByteArray second = save(loaded);
        // Compared as strings rather than bytes so that a failure prints readable XML.
        QCOMPARE(QString::fromUtf8(second), QString::fromUtf8(first));
        // after editing through the API, the round trip still holds
        setFieldText(loaded, QStringLiteral("Leer@zeugnis"), QStringLiteral("jetzt voll"));
        // The field changed here was empty in the first trip, so this trip covers markers that
        // have gained content since they were loaded.
        const QByteArray third = save(loaded);
        Document again;
        QVERIFY(load(again, third));
        QCOMPARE(save(again), third);
        QCOMPARE(fieldText(again, QStringLiteral("Leer@zeugnis")).value(), QStringLiteral("jetzt voll"));
    }

    void nativeKeepsFormatsAndPictures()
    {
        Document doc;
        buildFull(doc);
        Document loaded;
        QVERIFY(load(loaded, save(doc)));
        QTextCursor c(loaded.body());
        QVERIFY(!loaded.body()->find(QStringLiteral("kursiv")).isNull());
        const QTextCharFormat f = loaded.body()->find(QStringLiteral("kursiv")).charFormat();
        QVERIFY(f.fontItalic());
        QCOMPARE(f.foreground().color(), QColor(200, 0, 0));
        QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
        QCOMPARE(loaded.body()->findBlockByNumber(0).blockFormat().stringProperty(StyleNameProperty),
                 QStringLiteral("Überschrift"));
        QTextTable *t = tables(loaded).value(0);
        QVERIFY(t);
        bool exact = false;
        // rowHeight() returns the height and reports through the pointer whether it is exact or a
        // minimum. The flag starts as false, so the check after it passes only if the call has set
        // it.
        QCOMPARE(rowHeight(t, 1, &exact), 567);
        QVERIFY(exact);
        QCOMPARE(rowHeight(t, 0), 0);
        QCOMPARE(t->cellAt(0, 2).format().intProperty(CellRotationProperty), 90);
        const QTextBlockFormat ende = loaded.body()->find(QStringLiteral("Ende")).blockFormat();
        QVERIFY(ende.boolProperty(KeepWithNextProperty));
        QCOMPARE(ende.tabPositions().size(), 2);
        QCOMPARE(ende.tabPositions().at(1).delimiter, QLatin1Char(','));
        QCOMPARE(t->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("unten rechts"));
        // pictures resolve through the store
        const QImage img = loaded.body()
                               ->resource(QTextDocument::ImageResource, QUrl(loaded.pictures().firstKey()))
                               .value<QImage>();
        // The picture is one solid colour, so a single pixel is enough to show that the right data
        // was decoded. It is asked for through the text document's resources, the way the layout
        // does it when drawing.
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::blue));
        // choice text
        const QTextCursor choice = loaded.body()->find(QStringLiteral("versetzt"));
        QVERIFY(choice.charFormat().isAnchor());
        QCOMPARE(splitChoices(choice.charFormat().anchorHref()),
                 QStringList({QStringLiteral("versetzt"), QStringLiteral("nicht versetzt")}));
    }

    // Numbers come back as written, whole or not; runs and markers that share their
    // character attributes keep their own text, names and formats.
    void nativeReadsNumbersAndSharedFormats_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("read");
        // Whole numbers, fractions and exponents can take different paths in a number reader, so
        // each form has a row. The rows with leading zeros make sure they do not mean octal: "007"
        // is 7 and "000001234" is 1234.
        QTest::newRow("whole") << QStringLiteral("12") << 12.0;
        QTest::newRow("negative") << QStringLiteral("-7") << -7.0;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0;
        QTest::newRow("leading zeros") << QStringLiteral("007") << 7.0;
        QTest::newRow("fraction") << QStringLiteral("4.25") << 4.25;
        QTest::newRow("negative fraction") << QStringLiteral("-0.5") << -0.5;
        QTest::newRow("nine places") << QStringLiteral("000001234") << 1234.0;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0;
    }
    // A document in any XML form reads the same: what the quick reader leaves to the
    // XML reader (references, comments, sections, line ends) and the plain form.
    void nativeReadsEveryXmlForm_data()
    {
        // A row names a piece of the sample XML and what to put in its place. An empty first
        // column leaves the sample as it is. The replacement hits every occurrence, so the comment
        // row puts a comment before both paragraphs.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("plain") << QByteArray() << QByteArray();
        // The sample is UTF-8, where ü and ß take two bytes each. The replacement writes ü as
        // decimal 252 and ß as hexadecimal DF, which covers both kinds of reference.
        QTest::newRow("character reference") << QByteArray("Gr\xC3\xBC\xC3\x9F") << QByteArray("Gr&#252;&#xDF;");
        QTest::newRow("comment") << QByteArray("<p>") << QByteArray("<!-- Absatz --><p>");
        QTest::newRow("section") << QByteArray(">a &amp; b<") << QByteArray("><![CDATA[a & b]]><");
        // name="A" stands in the start marker and in the end marker. Both are changed to the
        // reference, so the pair still matches only if the reader resolves it in both places.
        QTest::newRow("entity in an attribute") << QByteArray("name=\"A\"") << QByteArray("name=\"&#65;\"");
        // The line end stands between two paragraphs and must not turn into text or into an extra
        // paragraph.
        QTest::newRow("line ends between elements") << QByteArray("</p><p>") << QByteArray("</p>\r\n<p>");
    }
    void nativeReadsEveryXmlForm()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp version=\"1\"><var name=\"V\">Gr\xC3\xBC\xC3\x9F</var>"
                         "<part kind=\"body\"><p><r size=\"11\">a &amp; b</r></p><p><field name=\"A\" id=\"1\" kind=\"0\"/>"
                         "<r>1</r><field-end name=\"A\" id=\"1\" kind=\"0\"/></p></part></kvwp>";
        // Kept before the replacement, so that the changed form can be compared with the plain one
        // at the end.
        const QByteArray reference = xml;
        if (!from.isEmpty()) {
            // A replacement that finds nothing would leave the plain form and let the row pass
            // without testing anything. This check makes such a row fail when the sample XML
            // changes.
            QVERIFY(xml.contains(from));
            xml.replace(from, to);
        }
        Document doc;
        QString error;
        QVERIFY2(load(doc, xml, Format::Native, &error), qPrintable(error));
        QCOMPARE(doc.variables().value(QStringLiteral("V")), QStringLiteral("Gr\u00FC\u00DF"));
        QCOMPARE(doc.body()->toPlainText(), QStringLiteral("a & b\n\uFFFC1\uFFFC")); // field markers stand as objects
        QCOMPARE(fieldText(doc, QStringLiteral("A")), std::optional<QString>(QStringLiteral("1")));
        // Written again, it is the plain form's document.
        Document plain;
        QVERIFY(load(plain, reference, Format::Native));
        // Saving both gives a comparison of everything the native form can hold, beyond the three
        // values checked above.
        QCOMPARE(save(doc), save(plain));
    }

    void nativeReadsNumbersAndSharedFormats()
    {
        QFETCH(QString, written);
        QFETCH(double, read);
        // The first and third runs have the same attributes and the one between them lacks the
        // weight. The two fields also share their attributes except for name and id. A reader that
        // reuses a format for equal attributes has to tell these cases apart.
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp version=\"1\"><part kind=\"body\"><p indent=\"" +
            written.toUtf8() +
            "\"><r size=\"11\" weight=\"700\">fett</r><r size=\"11\">normal</r><r size=\"11\" weight=\"700\">wieder</r>"
            "<field name=\"A\" id=\"1\" kind=\"0\" size=\"11\"/><r size=\"11\">a</r><field-end name=\"A\" id=\"1\" kind=\"0\" size=\"11\"/>"
            "<field name=\"B\" id=\"2\" kind=\"0\" size=\"11\"/><r size=\"11\">b</r><field-end name=\"B\" id=\"2\" kind=\"0\" size=\"11\"/>"
            "</p></part></kvwp>";
        Document doc;
        QString error;
        QVERIFY2(load(doc, xml, Format::Native, &error), qPrintable(error));
        const QTextBlock block = doc.body()->begin();
        QCOMPARE(block.blockFormat().textIndent(), read);
        QCOMPARE(doc.body()->find(QStringLiteral("fett")).charFormat().fontWeight(), 700);
        // A weight of 700 carried over from the run before would show here, since this run names
        // no weight and has to fall back to normal.
        QCOMPARE(doc.body()->find(QStringLiteral("normal")).charFormat().fontWeight(), int(QFont::Normal));
        QCOMPARE(doc.body()->find(QStringLiteral("wieder")).charFormat().fontWeight(), 700);
        QCOMPARE(fieldText(doc, QStringLiteral("A")).value_or(QString()), QStringLiteral("a"));
        QCOMPARE(fieldText(doc, QStringLiteral("B")).value_or(QString()), QStringLiteral("b"));
    }

    void nativeRejectsBrokenAndNewerFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("newer") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp version=\"99\"></kvwp>");
        // The cut document is made by the writer itself, so it follows the current form of the
        // file. Taking 20 bytes off its end leaves elements unclosed.
        Document d;
        Builder(d).field(QStringLiteral("x"));
        QTest::newRow("cut") << save(d).left(save(d).size() - 20);
        QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><html/>");
    }
    void nativeRejectsBrokenAndNewerFiles()
    {
        QFETCH(QByteArray, data);
        Document doc;
        // The document holds text before the load. The check at the end therefore shows that a
        // failed load empties the document, and does not merely leave a fresh one empty.
        Builder(doc).text(QStringLiteral("alt"));
        QString error;
        QVERIFY(!load(doc, data, Format::Native, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(doc.isEmpty());
    }

    void fieldsEnumerateInDocumentOrder()
    {
        Document doc;
        buildFull(doc);
        // Names are listed once, in the order of their first appearance, so the two Note_DE fields
        // give one entry here while fields() below counts six.
        QCOMPARE(fieldNames(doc),
                 QStringList({QStringLiteral("Klasse@zeugnis"), QStringLiteral("Leer@zeugnis"),
                              QStringLiteral("Text_DE@zeugnis"), QStringLiteral("Note_DE@zeugnis"),
                              QStringLiteral("Schulname@schule")}));
        const QList<Range> list = fields(doc);
        QCOMPARE(list.size(), 6);
        QCOMPARE(list.last().part, Part::FirstHeader);
        QCOMPARE(list.at(2).kind, FieldKind::Merged);
        // value() on a missing field would throw, so this also shows that an empty field is found.
        // The missing name two lines on gives no value instead.
        QCOMPARE(fieldText(doc, QStringLiteral("Leer@zeugnis")).value(), QString());
        QCOMPARE(fieldText(doc, QStringLiteral("Text_DE@zeugnis")).value(), QStringLiteral("Zeile\neins"));
        QVERIFY(!fieldText(doc, QStringLiteral("Fehlt")).has_value());
        QVERIFY(fieldExists(doc, QStringLiteral("Schulname@schule")));
        // Field names are case sensitive; the same name with a small first letter is a different
        // field.
        QVERIFY(!fieldExists(doc, QStringLiteral("schulname@schule")));
    }

    void setFieldTextReachesEveryInstanceAndKeepsFormat()
    {
        Document doc;
        buildFull(doc);
        const int blocks = doc.body()->blockCount();
        // The return value counts the fields that were set: the one in the table and the one in
        // the last paragraph.
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("1\nmit Stern")), 2);
        QCOMPARE(doc.body()->blockCount(), blocks); // soft breaks, no new paragraphs
        for (const Range &r : fields(doc)) {
            if (r.name == QLatin1String("Note_DE@zeugnis"))
                QCOMPARE(r.plainText(), QStringLiteral("1\nmit Stern"));
        }
        QVERIFY(doc.isModified());
        // a bold field stays bold when its text changes, and an emptied one keeps its format too
        Document d2;
        Builder b(d2);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // The format is set on the builder's cursor before the field is inserted, so the markers
        // and the text both take it over.
        b.cursor().setCharFormat(bold);
        b.field(QStringLiteral("F"), QStringLiteral("alt"));
        // Emptying the field removes its last character and with it the text's own format. The
        // next call has to find the bold format somewhere else, which is the case this test is
        // about.
        setFieldText(d2, QStringLiteral("F"), QString());
        setFieldText(d2, QStringLiteral("F"), QStringLiteral("neu"));
        QCOMPARE(d2.body()->find(QStringLiteral("neu")).charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(setFieldText(d2, QStringLiteral("Fehlt"), QStringLiteral("x")), 0);
    }

    void renameDeleteAndMerge()
    {
        Document doc;
        buildFull(doc);
        QCOMPARE(renameField(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("Note_D@zeugnis")), 2);
        QVERIFY(!fieldExists(doc, QStringLiteral("Note_DE@zeugnis")));
        QCOMPARE(fieldText(doc, QStringLiteral("Note_D@zeugnis")).value(), QStringLiteral("2"));

        QStringList seen;
        // The callback is asked about each of the six fields and sees the text as it was before
        // the change. Returning no value leaves the field alone. Two answers carry text, one in
        // the body and one in the header, so the result is 2.
        const int changed = merge(doc, [&](const Range &f) -> std::optional<QString> {
            seen << f.name + QLatin1Char('=') + f.plainText();
            if (f.name == QLatin1String("Klasse@zeugnis"))
                return QStringLiteral("8b");
            if (f.name == QLatin1String("Schulname@schule"))
                return QStringLiteral("Grundschule am See");
            return std::nullopt;
        });
        QCOMPARE(changed, 2);
        QCOMPARE(seen.first(), QStringLiteral("Klasse@zeugnis=7a"));
        QCOMPARE(seen.size(), 6);
        QCOMPARE(fieldText(doc, QStringLiteral("Klasse@zeugnis")).value(), QStringLiteral("8b"));
        QCOMPARE(fieldText(doc, QStringLiteral("Schulname@schule")).value(),
                 QStringLiteral("Grundschule am See"));
        QCOMPARE(fieldText(doc, QStringLiteral("Leer@zeugnis")).value(), QString());

        // With true, the markers go and the text stays. The search for "Klasse: 8b" below proves
        // it, because a start marker left behind would stand between the blank and the 8.
        QCOMPARE(deleteFields(doc, QStringLiteral("Klasse@zeugnis"), true), 1);
        QVERIFY(!fieldExists(doc, QStringLiteral("Klasse@zeugnis")));
        QVERIFY(doc.body()->toPlainText().contains(QStringLiteral("Klasse: 8b")));
        // With false, the text goes together with the markers, in both places where the renamed
        // field stands.
        QCOMPARE(deleteFields(doc, QStringLiteral("Note_D@zeugnis"), false), 2);
        QVERIFY(!fieldExists(doc, QStringLiteral("Note_D@zeugnis")));
    }

    void mergeTakesFormattedText()
    {
        Document doc;
        QTextCharFormat big;
        // The field sits in 14 point text while the merged RTF names no size. The size found after
        // the merge therefore shows that the new format is laid over the old one.
        big.setFontPointSize(14);
        Builder b(doc);
        b.text(QStringLiteral("im "), big)
            .field(QStringLiteral("#HJ1SJ@zeugnis"), QStringLiteral("alt"))
            .text(QStringLiteral(" ist"));
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        // The centred alignment and the block count guard the paragraph around the field. Inserted
        // RTF usually brings paragraphs of its own, which would split this one or reset its
        // alignment.
        b.cursor().setBlockFormat(centred);
        const int blocks = doc.body()->blockCount();
        merge(doc, [](const Range &) -> std::optional<QString> {
            return QStringLiteral("{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} } }");
        });
        // The two blanks at the end are the ones before the last two closing braces in the RTF;
        // they count as text. The blank after a control word such as \strike only ends the word
        // and does not appear.
        QCOMPARE(fieldText(doc, QStringLiteral("#HJ1SJ@zeugnis")).value(),
                 QStringLiteral("1. Halbjahr /Schuljahr  "));
        const QTextCursor struck = doc.body()->find(QStringLiteral("1. Halbjahr"));
        QVERIFY(struck.charFormat().fontStrikeOut());
        QCOMPARE(struck.charFormat().fontPointSize(), 14.0); // the field's own format stays under the new one
        QVERIFY(!doc.body()->find(QStringLiteral("Schuljahr")).charFormat().fontStrikeOut());
        QCOMPARE(doc.body()->blockCount(), blocks);
        QCOMPARE(doc.body()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // two paragraphs become one line break inside the field
        merge(doc,
              [](const Range &) -> std::optional<QString> { return QStringLiteral("{\\rtf a\\par b}"); });
        QCOMPARE(fieldText(doc, QStringLiteral("#HJ1SJ@zeugnis")).value(), QStringLiteral("a\nb"));
        QCOMPARE(doc.body()->blockCount(), blocks);
        // plain set never interprets the text
        setFieldText(doc, QStringLiteral("#HJ1SJ@zeugnis"), QStringLiteral("{\\rtf x}"));
        QCOMPARE(fieldText(doc, QStringLiteral("#HJ1SJ@zeugnis")).value(), QStringLiteral("{\\rtf x}"));
    }

    void editingAndUndoKeepMarkersWhole()
    {
        Document doc;
        Builder(doc)
            .text(QStringLiteral("A "))
            .field(QStringLiteral("F"), QStringLiteral("xy"))
            .text(QStringLiteral(" B"));
        // Empties the undo history left by the builder, so the undo calls below start from the
        // finished text.
        doc.body()->clearUndoRedoStacks();
        Range f = fields(doc).first();
        // typing inside the field
        QTextCursor c(doc.body());
        // One past the start of "xy" is between the two letters, so the typed digits have to give
        // "x123y".
        c.setPosition(f.contentStart() + 1);
        c.insertText(QStringLiteral("123"));
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("x123y"));
        // typed text never becomes a marker
        QCOMPARE(fields(doc).size(), 1);
        // deleting the whole field, then undo
        f = fields(doc).first();
        // The range was read again after the typing, because a Range holds plain positions that do
        // not follow later changes. end is the position of the end marker itself, so the selection
        // has to reach one further to include it.
        c.setPosition(f.start);
        c.setPosition(f.end + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QVERIFY(!fieldExists(doc, QStringLiteral("F")));
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("x123y"));
        // The first undo brought the deleted field back with its markers. This second one takes
        // back the typing, which shows that the two changes are separate steps.
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("xy"));
        // setting a field is one undo step
        setFieldText(doc, QStringLiteral("F"), QStringLiteral("neu"));
        // Setting a field removes the old text and inserts the new. If these were two undo steps,
        // one undo would leave the field empty instead of giving "xy" back.
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("xy"));
        // a field whose start marker was cut out is ignored, others still work
        Builder(doc).field(QStringLiteral("G"), QStringLiteral("g"));
        f = fields(doc).first();
        // Selects one character, the start marker of F. Its text and end marker stay behind, and
        // that lone end marker must not be paired with anything, least of all with the start of G.
        c.setPosition(f.start);
        c.setPosition(f.start + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QCOMPARE(fieldNames(doc), QStringList{QStringLiteral("G")});
        QCOMPARE(setFieldText(doc, QStringLiteral("G"), QStringLiteral("h")), 1);
    }

    // Field positions are cached per part; every kind of change must keep them right.
    void cachedRangesFollowEveryChange()
    {
        Document doc;
        Builder b(doc);
        b.text(QStringLiteral("vor "));
        QTextCursor &c = b.cursor();
        const int from = c.position();
        b.text(QStringLiteral("[")).field(QStringLiteral("F"), QStringLiteral("f")).text(QStringLiteral("]"));
        c.setPosition(from);
        // Five characters are selected: the bracket, the start marker, the f, the end marker and
        // the closing bracket. Each marker takes one position, so the bookmark encloses the whole
        // field.
        c.setPosition(from + 5, QTextCursor::KeepAnchor);
        wrapInBookmark(c, QStringLiteral("B"));
        b.cursor().movePosition(QTextCursor::End);
        b.text(QStringLiteral(" ")).field(QStringLiteral("G"), QStringLiteral("g"));
        QCOMPARE(fields(doc).size(), 2); // fills the cache
        // The new text is longer, so the end of F, the end of the bookmark around it and the whole
        // of G move. The next two checks read those positions back, and a cache that moved only F
        // would fail them.
        QCOMPARE(setFieldText(doc, QStringLiteral("F"), QStringLiteral("ein langer Text")), 1);
        QCOMPARE(wp::bookmarks(doc).first().plainText(), QStringLiteral("[ein langer Text]"));
        QCOMPARE(fieldText(doc, QStringLiteral("G")).value(), QStringLiteral("g"));
        QCOMPARE(setFieldText(doc, QStringLiteral("G"), QStringLiteral("neu")), 1);
        QCOMPARE(doc.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("vor [ein langer Text] neu"));

        // undo and typing outside the field functions
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("G")).value(), QStringLiteral("g"));
        QTextCursor typing(doc.body());
        // Typed through a plain text cursor at the start of the document, so the field functions
        // are not told about it. Both characters push every later position by two, and setting G
        // right after would write into the wrong place if the cached positions had not followed.
        typing.insertText(QStringLiteral(">>"));
        QCOMPARE(setFieldText(doc, QStringLiteral("G"), QStringLiteral("h")), 1);
        QVERIFY(doc.body()->toPlainText().startsWith(QStringLiteral(">>vor")));
        QVERIFY(doc.body()->toPlainText().endsWith(QStringLiteral(" \uFFFCh\uFFFC")));

        // a field inside another field's content goes when the outer one is set
        Range f = fields(doc).first();
        QTextCursor inner(doc.body());
        inner.setPosition(f.contentStart() + 1);
        insertField(inner, QStringLiteral("I"), QStringLiteral("innen"));
        QCOMPARE(fieldNames(doc),
                 QStringList({QStringLiteral("F"), QStringLiteral("I"), QStringLiteral("G")}));
        QCOMPARE(setFieldText(doc, QStringLiteral("F"), QStringLiteral("außen")), 1);
        QCOMPARE(fieldNames(doc), QStringList({QStringLiteral("F"), QStringLiteral("G")}));
        QCOMPARE(setFieldText(doc, QStringLiteral("G"), QStringLiteral("zuletzt")), 1);
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("außen"));
        QCOMPARE(fieldText(doc, QStringLiteral("G")).value(), QStringLiteral("zuletzt"));
        QCOMPARE(wp::bookmarks(doc).first().plainText(), QStringLiteral("[außen]"));

        // loading anything else, or clearing, leaves no field behind
        for (const QByteArray &other : {QByteArray("nur Text"), QByteArray("<html><body>x</body></html>"),
                                        QByteArray("{\\rtf1 y}"), QByteArray()}) {
            Document d;
            Builder(d).field(QStringLiteral("F"), QStringLiteral("f"));
            QCOMPARE(fields(d).size(), 1);
            // A null byte array stands for the clear() case; the other entries of the list are not
            // null and go through load().
            if (other.isNull())
                d.clear();
            else
                QVERIFY(load(d, other));
            QVERIFY(fields(d).isEmpty());
            QVERIFY(!fieldExists(d, QStringLiteral("F")));
        }
    }

    // What the editor puts on the clipboard: the selection as a native document.
    void copyAndPasteKeepFieldsWhole()
    {
        Document source;
        Builder b(source);
        b.text(QStringLiteral("A "))
            .field(QStringLiteral("F"), QStringLiteral("eins"))
            .picture(pngPicture(Qt::red));
        b.text(QStringLiteral(" B ")).field(QStringLiteral("G"), QStringLiteral("zwei"));
        const Range g = fields(source).at(1);
        QTextCursor selection(source.body());
        selection.setPosition(0);
        // Two characters into "zwei", so the selection takes the start marker of G and "zw" but
        // not its end marker. The text "zw" is still copied, as ordinary text.
        selection.setPosition(g.contentStart() + 2, QTextCursor::KeepAnchor); // cuts G in half
        const QByteArray clipboard = writeNative(*copySelection(source, selection));

        Document target;
        Builder(target)
            .text(QStringLiteral("["))
            .field(QStringLiteral("F"), QStringLiteral("ziel"))
            .text(QStringLiteral("]"));
        Document pasted;
        QVERIFY(load(pasted, clipboard));
        QCOMPARE(fieldNames(pasted), QStringList{QStringLiteral("F")}); // the cut G is gone
        Range host = fields(target).first();
        QTextCursor at(target.body());
        // Two characters into "ziel". After the paste, the outer field reads "zi", then "A eins B
        // zw", then "el", which is the "ziA eins B zwel" expected below.
        at.setPosition(host.contentStart() + 2); // inside the target's own field
        insertDocument(target, at, pasted);

        const QList<Range> list = fields(target);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).plainText(), QStringLiteral("ziA eins B zwel"));
        QCOMPARE(list.at(1).plainText(), QStringLiteral("eins"));
        // The pasted field has the same name as the one around it, and both may have been given
        // the same id in their own documents. The ids have to differ after the paste, so that
        // nested markers of one name stay distinguishable.
        QVERIFY(list.at(0).id != list.at(1).id);
        QCOMPARE(target.pictures().size(), 1);
        QCOMPARE(setFieldText(target, QStringLiteral("F"), QStringLiteral("x")),
                 1); // the inner went with the outer
        QCOMPARE(fields(target).size(), 1);
        QCOMPARE(target.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("[x]"));
    }

    void nestedRangesOfOneName_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("result");
        // The inner range is inserted two characters into "a--b", so the full text is "a-innen-b".
        // Deleting with the text kept leaves exactly that between the brackets; the other two rows
        // replace or remove the inner range along with the outer one.
        QTest::newRow("delete with text") << 0 << "<a-innen-b>";
        QTest::newRow("delete") << 1 << "<>";
        QTest::newRow("bookmark content") << 2 << "<neu>";
    }
    void nestedRangesOfOneName()
    {
        QFETCH(int, operation);
        QFETCH(QString, result);
        Document doc;
        Builder b(doc);
        const bool bookmark = operation == 2;
        b.text(QStringLiteral("<"));
        if (bookmark)
            b.bookmark(QStringLiteral("X"), QStringLiteral("a--b"));
        else
            b.field(QStringLiteral("X"), QStringLiteral("a--b"));
        const Range outer = bookmark ? wp::bookmarks(doc).first() : fields(doc).first();
        QTextCursor c(doc.body());
        c.setPosition(outer.contentStart() + 2);
        if (bookmark)
            insertBookmark(c, QStringLiteral("X"), QStringLiteral("innen"));
        else
            insertField(c, QStringLiteral("X"), QStringLiteral("innen"));
        // The inner range was inserted through another cursor, so the builder's cursor is sent to
        // the end before the closing bracket is written.
        b.cursor().movePosition(QTextCursor::End);
        b.text(QStringLiteral(">"));
        if (operation == 0)
            QCOMPARE(deleteFields(doc, QStringLiteral("X"), true), 2);
        else if (operation == 1)
            QCOMPARE(deleteFields(doc, QStringLiteral("X"), false), 2);
        else {
            Document content;
            Builder(content).text(QStringLiteral("neu"));
            // Both bookmarks count although the inner one lies in the content that is replaced.
            // The text must still hold "neu" once, not twice, and the new content must not be
            // written to a position that went away with the outer range.
            QCOMPARE(setBookmarkContent(doc, QStringLiteral("X"), content), 2);
        }
        QCOMPARE(doc.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)), result);
    }

    void fieldAcrossCellsDoesNotCount()
    {
        Document doc;
        Builder b(doc);
        b.table(1, 2).cell(0, 0).field(QStringLiteral("F"), QStringLiteral("links"));
        b.cell(0, 1).text(QStringLiteral("rechts")).endTable();
        b.text(QStringLiteral("nach"));
        // move the end marker into the next cell, as a careless edit could
        const Range f = fields(doc).first();
        QTextCursor c(doc.body());
        // The end marker is taken as a fragment before it is removed, because a fragment keeps its
        // own copy, format included. Inserting it into the next cell leaves start and end in
        // different cells.
        c.setPosition(f.end);
        c.setPosition(f.end + 1, QTextCursor::KeepAnchor);
        const QTextDocumentFragment end = c.selection();
        c.removeSelectedText();
        c = tables(doc).first()->cellAt(0, 1).lastCursorPosition();
        c.insertFragment(end);
        // Setting such a range would delete text across a cell border, so it is not treated as a
        // field by the listing, the lookup or the setter. The neighbouring cell has to keep its
        // text.
        QVERIFY(fields(doc).isEmpty());
        QVERIFY(!fieldExists(doc, QStringLiteral("F")));
        QCOMPARE(setFieldText(doc, QStringLiteral("F"), QStringLiteral("x")), 0);
        QCOMPARE(tables(doc).first()->cellAt(0, 1).firstCursorPosition().block().text().remove(
                     QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("rechts"));
    }

    void copiedFieldsArePairedByPosition()
    {
        Document doc;
        Builder b(doc);
        b.field(QStringLiteral("F"), QStringLiteral("eins"));
        QTextCursor all(doc.body());
        all.select(QTextCursor::Document);
        const QTextDocumentFragment copy = all.selection();
        b.text(QStringLiteral(" | "));
        // Inserting the raw fragment copies the markers with their formats, so the document then
        // holds two pairs with the same data. The functions must see two short ranges, not one
        // reaching from the first start to the last end.
        b.cursor().insertFragment(copy);
        QCOMPARE(fields(doc).size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("F"), QStringLiteral("zwei")), 2);
        QCOMPARE(doc.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("zwei | zwei"));
    }

    void bookmarks()
    {
        Document doc;
        Builder b(doc);
        b.bookmark(QStringLiteral("A_DE"), QStringLiteral("alt"))
            .text(QStringLiteral(" "))
            .bookmark(QStringLiteral("A_MA"));
        b.text(QStringLiteral(" "))
            .bookmark(QStringLiteral("A_DE"), QStringLiteral("zwei"))
            .bookmark(QStringLiteral("a_x"));
        // The prefix is case sensitive, so "a_x" is left out, and A_DE is listed once although two
        // bookmarks carry that name.
        QCOMPARE(bookmarkNames(doc, QStringLiteral("A_")),
                 QStringList({QStringLiteral("A_DE"), QStringLiteral("A_MA")}));
        QCOMPARE(setBookmarkText(doc, QStringLiteral("A_DE"), QStringLiteral("*1)")), 2);
        QCOMPARE(wp::bookmarks(doc).at(2).plainText(), QStringLiteral("*1)"));
        // An empty name stands for every bookmark of the document: the two A_DE, A_MA and a_x make
        // 4.
        QCOMPARE(setBookmarkText(doc, QString(), QStringLiteral("alle")), 4);
        for (const Range &r : wp::bookmarks(doc))
            QCOMPARE(r.plainText(), QStringLiteral("alle"));

        // formatted content in and out
        Document content;
        Builder(content).bold(QStringLiteral("fett")).text(QStringLiteral(" normal"));
        QCOMPARE(setBookmarkContent(doc, QStringLiteral("A_MA"), content), 1);
        const Range ma = wp::bookmarks(doc).at(1);
        QCOMPARE(ma.plainText(), QStringLiteral("fett normal"));
        // Reads the content back out through a copy of the selection and checks the bold run in
        // it, so the format has to survive both the way in and the way out.
        std::unique_ptr<Document> out = copySelection(doc, ma.contentCursor());
        QCOMPARE(out->body()->find(QStringLiteral("fett")).charFormat().fontWeight(), int(QFont::Bold));

        // wrapping a selection
        QTextCursor c(doc.body());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" Ende"));
        // Moving back one word with the anchor kept selects "Ende" without the blank before it,
        // and that selection is what becomes the bookmark's content.
        c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        wrapInBookmark(c, QStringLiteral("Schluss"));
        QCOMPARE(wp::bookmarks(doc).last().plainText(), QStringLiteral("Ende"));
    }

    void textObjectsAndTables()
    {
        Document doc;
        buildFull(doc);
        QTextTable *t = tablesNamed(doc, QStringLiteral("AKTB_Wahl")).value(0);
        QVERIFY(t);
        // Limited to the table, so the date object in the text and the page number in the footer
        // are not counted; the two check boxes remain.
        QList<ObjectRef> boxes = textObjects(t);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).object.source, QStringLiteral("Ja#Nein"));
        setObjectParameter(boxes.at(1), QStringLiteral("true"));
        // The objects are listed again because an ObjectRef holds a copy of its data. The
        // positions read earlier stay usable after the change, since a new parameter does not move
        // any text.
        QCOMPARE(textObjects(t).at(1).object.parameter, QStringLiteral("true"));
        QCOMPARE(textObjectAt(doc.body(), boxes.at(0).position)->name, QStringLiteral("ANKREUZFELD"));
        QCOMPARE(textObjects(doc).last().part, Part::Footer);
        QCOMPARE(textObjects(doc.part(Part::Footer)).first().part, Part::Footer);

        // copying a row copies its field and objects; both field copies are set together
        copyTableRow(t, 0);
        // The copied row brings its check box and its Note_DE field along. That makes three
        // objects in the table and three fields of that name in the document, two in the table and
        // one in the last paragraph.
        QCOMPARE(t->rows(), 3);
        QCOMPARE(textObjects(t).size(), 3);
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3")), 3);

        // split before row 1
        QVERIFY(splitTable(t, 1));
        // A split before the first row would leave a table without rows, so it is refused and the
        // table stays as it is.
        QVERIFY(!splitTable(t, 0));
        const QList<QTextTable *> named = tablesNamed(doc, QStringLiteral("AKTB_Wahl"));
        QCOMPARE(named.size(), 2);
        QCOMPARE(named.at(0)->rows(), 1);
        QCOMPARE(named.at(1)->rows(), 2);
        // The first part keeps the original first row. The second part holds the copied row and
        // the old last row, each with one check box.
        QCOMPARE(textObjects(named.at(1)).size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("4")), 3);
        // the two parts stand apart, with an empty paragraph between them
        QTextBlock between = doc.body()->findBlock(named.at(0)->lastPosition() + 1);
        QCOMPARE(between.text(), QString());
        QCOMPARE(between.next().position(), named.at(1)->firstPosition());
        Document loaded;
        QVERIFY(load(loaded, save(doc)));
        // A split table has to be an ordinary one for the native form too: writing, loading and
        // writing again gives the same bytes.
        QCOMPARE(save(loaded), save(doc));
    }

    void stylesRenameAndFont()
    {
        Document doc;
        buildFull(doc);
        // Renaming a style also has to reach the paragraphs that name it, which the check on the
        // first paragraph shows. Renaming a style that does not exist returns false.
        QVERIFY(doc.renameStyle(QStringLiteral("Überschrift"), QStringLiteral("Titel")));
        QVERIFY(!doc.renameStyle(QStringLiteral("Fehlt"), QStringLiteral("X")));
        QCOMPARE(doc.body()->begin().blockFormat().stringProperty(StyleNameProperty),
                 QStringLiteral("Titel"));
        QFont font(QStringLiteral("Liberation Sans"), 12);
        font.setBold(true);
        // The new font has to arrive in the style and in the text that already uses it, because
        // that text carries its own character formats. The checks below look at both.
        QVERIFY(doc.setStyleFont(QStringLiteral("Titel"), font));
        const QTextCharFormat f = doc.style(QStringLiteral("Titel"))->charFormat;
        QCOMPARE(f.fontPointSize(), 12.0);
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        QVERIFY(!f.fontItalic());
        const QTextCharFormat text = doc.body()->find(QStringLiteral("Zeugnis")).charFormat();
        QCOMPARE(text.fontPointSize(), 12.0);
        QCOMPARE(text.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Sans"));
        // applying a style to a paragraph that holds text already
        QTextCursor ende = doc.body()->find(QStringLiteral("Ende"));
        // Without a selection, the style still has to apply to the whole paragraph, its text
        // included. The bold check at the end looks at text that was there before the style.
        ende.clearSelection();
        QVERIFY(doc.applyStyle(ende, QStringLiteral("Titel")));
        QVERIFY(!doc.applyStyle(ende, QStringLiteral("Fehlt")));
        QCOMPARE(ende.block().blockFormat().stringProperty(StyleNameProperty), QStringLiteral("Titel"));
        QCOMPARE(ende.block().blockFormat().topMargin(), 6.0);
        QCOMPARE(doc.body()->find(QStringLiteral("Ende")).charFormat().fontWeight(), int(QFont::Bold));
    }

    void headersAndAppending()
    {
        Document doc;
        buildFull(doc);
        Document head;
        Builder(head)
            .picture(pngPicture(Qt::red))
            .text(QStringLiteral("Eigener Kopf "))
            .field(QStringLiteral("Schulname@schule"));
        doc.replacePart(Part::FirstHeader, head);
        QCOMPARE(doc.part(Part::FirstHeader)->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("Eigener Kopf "));
        // The document's blue picture and the red one that came with the new header. Replacing the
        // part has to bring the header's pictures into the document's own store.
        QCOMPARE(doc.pictures().size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("Schulname@schule"), QStringLiteral("GS")), 1);

        Document second;
        Builder(second)
            .text(QStringLiteral("Teil zwei "))
            .field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("5c"));
        doc.append(second);
        // The body has five fields of its own at the indexes 0 to 4, so the appended one is at 5,
        // before the field in the header.
        QCOMPARE(fields(doc).at(5).plainText(),
                 QStringLiteral("5c")); // the appended field follows the body's
        const QTextBlock appended = doc.body()->find(QStringLiteral("Teil zwei")).block();
        QVERIFY(appended.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QVERIFY(!doc.isEmpty());
        doc.clear();
        QVERIFY(doc.isEmpty());
        // Clearing takes the header and footer away altogether, so part() returns null for them
        // rather than an empty text.
        QVERIFY(!doc.part(Part::FirstHeader));
    }

    void rtfRoundTrip()
    {
        Document doc;
        buildFull(doc);
        const QByteArray rtf = save(doc, Format::Rtf);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(isRichText(rtf));
        Document loaded;
        QString error;
        QVERIFY2(load(loaded, rtf, Format::Auto, &error), qPrintable(error));
        // fields, bookmarks, objects, variables, headers come back
        QCOMPARE(fieldNames(loaded), fieldNames(doc));
        QCOMPARE(fieldText(loaded, QStringLiteral("Text_DE@zeugnis")).value(), QStringLiteral("Zeile\neins"));
        QCOMPARE(fieldText(loaded, QStringLiteral("Leer@zeugnis")).value(), QString());
        QCOMPARE(bookmarkNames(loaded), QStringList{QStringLiteral("A_DE")});
        // The variables are compared in full because RTF itself has no line breaks or other
        // special characters without escaping; "Zeile 1\nZeile 2 <&>" has to come back unchanged.
        QCOMPARE(loaded.variables(), doc.variables());
        QCOMPARE(textObjects(loaded).size(), textObjects(doc).size());
        QCOMPARE(loaded.pageSetup(), doc.pageSetup());
        QCOMPARE(tables(loaded).size(), 1);
        QCOMPARE(tables(loaded).first()->rows(), 2);
        QCOMPARE(tables(loaded).first()->columns(), 3);
        QCOMPARE(loaded.pictures(), doc.pictures());
        QVERIFY(loaded.part(Part::FirstHeader));
        QVERIFY(loaded.part(Part::Footer));
        // text and formatting
        for (Part p : {Part::Body, Part::FirstHeader, Part::Footer})
            QCOMPARE(loaded.part(p)->toPlainText(), doc.part(p)->toPlainText());
        const QTextCharFormat f = loaded.body()->find(QStringLiteral("kursiv")).charFormat();
        QVERIFY(f.fontItalic());
        QCOMPARE(f.foreground().color(), QColor(200, 0, 0));
        QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
        const QTextBlockFormat ende = loaded.body()->find(QStringLiteral("Ende")).blockFormat();
        QCOMPARE(ende.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // RTF stores lengths in whole twips and one layout unit is 15 of them, so 10 becomes 150
        // and the tab at 72 becomes 1080. Both divide back without rounding, which allows the
        // exact comparison.
        QCOMPARE(ende.leftMargin(), 10.0);
        QVERIFY(ende.boolProperty(KeepWithNextProperty));
        QCOMPARE(ende.tabPositions().size(), 2);
        QCOMPARE(ende.tabPositions().at(0).type, QTextOption::RightTab);
        QCOMPARE(ende.tabPositions().at(0).position, 72.0);
        bool exact = false;
        QCOMPARE(rowHeight(tables(loaded).first(), 1, &exact), 567);
        QVERIFY(exact);
        QCOMPARE(loaded.body()->findBlockByNumber(0).blockFormat().stringProperty(StyleNameProperty),
                 QStringLiteral("Überschrift"));
        const QTextCursor choice = loaded.body()->find(QStringLiteral("versetzt"));
        QCOMPARE(choice.charFormat().anchorHref(), QStringLiteral("versetzt,\"nicht versetzt\""));
        // and a second trip gives the same RTF
        QCOMPARE(save(loaded, Format::Rtf), rtf);
    }

    void rtfFromOutside()
    {
        // Covers habits of other writers: a font and a colour table, an unknown destination to
        // skip, a character given in hexadecimal and one as Unicode with a fallback, a merge field
        // with switches, and table rows without this writer's own marks.
        const QByteArray rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times New Roman;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Foo;}"
            "\\pard\\qc\\b\\f1\\fs28 Halbjahr\\b0  \\'fcber {\\cf1 rot} \\u321?ukasz\\par"
            "\\pard {\\*\\bkmkstart HJ1}1. Halbjahr{\\*\\bkmkend HJ1} \\strike 2. Halbjahr\\strike0\\par"
            "{\\field{\\*\\fldinst  MERGEFIELD Name@schueler \\\\* MERGEFORMAT }{\\fldrslt "
            "\\'abName\\'bb}}\\par"
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard Nach\\par}";
        Document doc;
        QString error;
        QVERIFY2(load(doc, rtf, Format::Auto, &error), qPrintable(error));
        const QString text = doc.body()->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Halbjahr über rot Łukasz\n")), qPrintable(text));
        const QTextCursor h = doc.body()->find(QStringLiteral("Halbjahr"));
        QCOMPARE(h.charFormat().fontWeight(), int(QFont::Bold));
        // RTF gives font sizes in half points, so \fs28 is 14 points.
        QCOMPARE(h.charFormat().fontPointSize(), 14.0);
        QCOMPARE(h.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
        // The colour table opens with an empty entry for the automatic colour, so \cf1 means the
        // first real entry, which is red.
        QCOMPARE(doc.body()->find(QStringLiteral("rot")).charFormat().foreground().color(), QColor(Qt::red));
        QVERIFY(doc.body()->find(QStringLiteral("2. Halbjahr")).charFormat().fontStrikeOut());
        QCOMPARE(wp::bookmarks(doc).value(0).plainText(), QStringLiteral("1. Halbjahr"));
        // The name is taken from the field instruction without its MERGEFORMAT switch, and the
        // text comes from the stored result, where \'ab and \'bb are the two guillemets.
        QCOMPARE(fieldText(doc, QStringLiteral("Name@schueler")).value(), QStringLiteral("«Name»"));
        QTextTable *t = tables(doc).value(0);
        QVERIFY(t);
        QCOMPARE(t->rows(), 2);
        QCOMPARE(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("D"));
        // The last \par ends the paragraph and opens an empty one after it, hence the line break
        // at the end of the text.
        QVERIFY(text.endsWith(QStringLiteral("Nach\n")));
        QVERIFY(!load(doc, "kein rtf", Format::Rtf, &error));
    }

    // Damaged input of every length never crashes the readers and never leaves half a document.
    void truncatedInputIsSafe_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("native") << int(Format::Native);
        QTest::newRow("rtf") << int(Format::Rtf);
    }
    void truncatedInputIsSafe()
    {
        QFETCH(int, format);
        Document doc;
        buildFull(doc);
        const QByteArray full = save(doc, Format(format));
        // Tries about 400 lengths spread over the file: 40,000 bytes are cut at every hundredth
        // byte, and a file below 800 bytes at every one. The lower bound of 1 keeps the step from
        // being zero for a file under 400 bytes, which would loop forever.
        for (qsizetype n = 0; n < full.size(); n += qMax<qsizetype>(1, full.size() / 400)) {
            Document part;
            QString error;
            // A shortened file may be refused or read in part, and both are allowed. A refusal has
            // to leave an empty document and a message.
            if (!load(part, full.left(n), Format(format), &error)) {
                QVERIFY(part.isEmpty());
                QVERIFY(!error.isEmpty());
            }
            // The results are not looked at. The calls are made because a document read in part
            // must still be writable and its markers countable, for instance with a start marker
            // whose end was cut off.
            save(part);
            fields(part);
        }
    }

    void rtfTexts_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("unicode with two fallback bytes")
            << QByteArray("{\\rtf1\\uc2 a\\u350\\'53\\'68b}") << "aŞb";
        // The info group and the unknown destination are dropped with everything nested in them.
        // The bookmark start without an end must leave no marker either, because the raw text
        // would show it.
        QTest::newRow("skipped destinations")
            << QByteArray("{\\rtf1{\\info{\\title X}}{\\*\\unknown {nested} y}a{\\*\\bkmkstart}b}") << "ab";
        QTest::newRow("escapes and specials")
            << QByteArray("{\\rtf1 \\{x\\}\\\\\\~\\emdash\\ldblquote q\\rdblquote}") << "{x}\\\u00a0—“q”";
        QTest::newRow("tab and line") << QByteArray("{\\rtf1 a\\tab b\\line c}") << "a\tb\u2028c";
        // \bin3 says that three raw bytes follow, so "abc" belongs to the picture and the brace
        // after it closes the group. The negative length in the next row must not move the reading
        // position backwards.
        QTest::newRow("binary skipped") << QByteArray("{\\rtf1 {\\pict\\bin3 abc}x}") << "x";
        QTest::newRow("negative binary length") << QByteArray("{\\rtf1 {\\pict\\bin-5 }x}") << "x";
        // The first closing brace ends the document, so the surplus braces and the letter after
        // them are ignored without an error.
        QTest::newRow("unbalanced") << QByteArray("{\\rtf1 a}}}b") << "a";
        // 5000 groups inside each other: a reader that called itself for each group could run out
        // of stack here.
        QTest::newRow("deep nesting")
            << QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + "z" + QByteArray(5000, '}') + "}"
            << "z";
        QTest::newRow("page break") << QByteArray("{\\rtf1 a\\page b}") << "a\u2029b";
    }
    void rtfTexts()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        Document doc;
        QString error;
        QVERIFY2(load(doc, rtf, Format::Rtf, &error), qPrintable(error));
        // Raw text is compared because toPlainText() turns the line separator, the paragraph
        // separator and the no-break space into ordinary characters, and the rows have to tell
        // them apart.
        QCOMPARE(doc.body()->toRawText(), text);
    }

    void rtfFormatsFromOutside()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margt851"
            "{\\header \\pard Kopfzeile\\par}{\\footerf \\pard Fu\\'df\\par}"
            "\\pard\\li567\\ri283\\fi-283\\sb120\\sa60\\tqr\\tx4536\\tx6000\\ul Unter\\ulnone\\tab Text\\par"
            "\\trowd\\trrh400\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
            "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell D\\cell\\row"
            "\\pard\\keepn\\qr rechts\\page Neue Seite}";
        Document doc;
        QVERIFY(load(doc, rtf));
        // Page measures stay in twips as RTF gives them, while the paragraph measures below are
        // converted to layout units.
        QCOMPARE(doc.pageSetup().marginLeft, 1134);
        QCOMPARE(doc.pageSetup().marginTop, 851);
        QCOMPARE(doc.part(Part::Header)->toPlainText().trimmed(), QStringLiteral("Kopfzeile"));
        QCOMPARE(doc.part(Part::FirstFooter)->toPlainText().trimmed(), QStringLiteral("Fuß"));
        const QTextBlockFormat bf = doc.body()->begin().blockFormat();
        // Layout units are pixels at 96 dpi: 15 twips each, so 567 twips (1 cm) are 37.8.
        QCOMPARE(bf.leftMargin(), 567 / 15.0);
        QCOMPARE(bf.rightMargin(), 283 / 15.0);
        QCOMPARE(bf.textIndent(), -283 / 15.0);
        // 120 twips before the paragraph divided by 15 make 8, and 60 after it make 4.
        QCOMPARE(bf.topMargin(), 8.0);
        QCOMPARE(bf.bottomMargin(), 4.0);
        QCOMPARE(bf.tabPositions().size(), 2);
        // \tqr applies to the next tab alone, so the one at 4536 is right aligned and the one at
        // 6000 is a left tab again.
        QCOMPARE(bf.tabPositions().at(0).type, QTextOption::RightTab);
        QCOMPARE(bf.tabPositions().at(1).type, QTextOption::LeftTab);
        QVERIFY(doc.body()->find(QStringLiteral("Unter")).charFormat().fontUnderline());
        QVERIFY(!doc.body()->find(QStringLiteral("Text")).charFormat().fontUnderline());
        QTextTable *t = tables(doc).value(0);
        QVERIFY(t);
        QCOMPARE(t->rows(), 2);
        // \clvmgf starts a vertical merge and \clvmrg in the next row continues it, so the two
        // cells of the first column become one that spans two rows.
        QCOMPARE(t->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(rowHeight(t, 0), 400);
        QCOMPARE(t->format().columnWidthConstraints().value(1).rawValue(), 1000 / 15.0);  // a 1000-twip column
        const QTextBlock last = doc.body()->find(QStringLiteral("rechts")).block();
        QVERIFY(last.blockFormat().boolProperty(KeepWithNextProperty));
        QCOMPARE(last.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The \page stands in the middle of a paragraph. The text before it keeps its paragraph
        // without a break, and the text after it becomes a new paragraph that starts a page. A
        // break on the first one would move "rechts" to the new page too.
        QVERIFY(!(last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
        QVERIFY(last.next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QCOMPARE(last.next().text(), QStringLiteral("Neue Seite"));
    }

    void rtfTablesInHeaders()
    {
        const QByteArray rtf =
            "{\\rtf1{\\headerf \\trowd\\cellx3000\\cellx6000\\pard\\intbl Logo\\cell Schule\\cell\\row"
            "\\pard Adresse\\par}\\pard\\qc Zeugnis\\par}";
        Document doc;
        QVERIFY(load(doc, rtf));
        // The table inside the header group has to end up in the header's own text document,
        // followed by the address paragraph. The body must stay without tables, although both
        // stand in the same RTF stream.
        QTextDocument *head = doc.part(Part::FirstHeader);
        QVERIFY(head);
        QCOMPARE(tables(head).size(), 1);
        QCOMPARE(tables(head).first()->cellAt(0, 1).firstCursorPosition().block().text(),
                 QStringLiteral("Schule"));
        QVERIFY(head->toPlainText().contains(QStringLiteral("Adresse")));
        QVERIFY(tables(doc.body()).isEmpty());
        QCOMPARE(doc.body()->toPlainText().trimmed(), QStringLiteral("Zeugnis"));
        // and our own writer's header tables come back as tables
        Document again;
        QVERIFY(load(again, save(doc, Format::Rtf)));
        QCOMPARE(tables(again.part(Part::FirstHeader)).size(), 1);
    }

    void plainFormats()
    {
        QCOMPARE(detectFormat("{\\rtf1 x}"), Format::Rtf);
        QCOMPARE(detectFormat("<html><body>x</body></html>"), Format::Html);
        // The bytes FC DF are not valid UTF-8, so the text is taken as ANSI. In the next line, the
        // same two letters are valid UTF-8 sequences and are recognized as such.
        QCOMPARE(detectFormat("Gr\xfc\xdf"), Format::Ansi);
        QCOMPARE(detectFormat("Gr\xc3\xbc\xc3\x9f"), Format::Utf8);
        QVERIFY(!isRichText("Hallo"));
        Format f;
        QVERIFY(formatFromName(QStringLiteral("WPTOOLS"), &f) && f == Format::Native);
        QVERIFY(!formatFromName(QStringLiteral("DOCX"), &f));

        Document doc;
        // The literal is split after \xdf because the following e is a hexadecimal digit and would
        // otherwise become part of the escape. Byte 80 is the euro sign in Windows-1252, which
        // sets it apart from Latin-1.
        QVERIFY(load(doc,
                     "Stra\xdf"
                     "e \x80 5",
                     Format::Auto));
        QCOMPARE(doc.body()->toPlainText(), QStringLiteral("Straße € 5"));
        bool lossless = true;
        // Ł has no place in Windows-1252 and becomes "?", which sets the flag to false. ü and the
        // euro sign do have one and stay.
        QCOMPARE(toWindows1252(QStringLiteral("Łukasz Müller €"), &lossless),
                 QByteArray("?ukasz M\xfcller \x80"));
        QVERIFY(!lossless);
        kvtest::CaseFolder folder;
        Document names;
        Builder(names).text(QStringLiteral("Łukasz"));
        QString warning;
        // Saving succeeds although a character is lost, and the loss is reported through the text
        // argument. A caller has to look at that text even when the result is true.
        QVERIFY(saveFile(names, folder.file(QStringLiteral("n.txt")), Format::Ansi, &warning));
        QVERIFY(warning.contains(QStringLiteral("ANSI")));
        Builder(doc).field(QStringLiteral("F"), QStringLiteral("Şahin"));
        QCOMPARE(QString::fromUtf8(save(doc, Format::Utf8)), QStringLiteral("Straße € 5Şahin"));
        // outside files are never pulled in as pictures
        const QString local = folder.write(QStringLiteral("lokal.png"), pngPicture(Qt::green));
        QVERIFY(load(doc, "<html><body><p><b>fett</b><img src=\"" + local.toUtf8() + "\"></p></body></html>",
                     Format::Auto));
        QCOMPARE(doc.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("fett"));
        // The picture file exists and is readable, so an empty result means that the document did
        // not fetch it. Both spellings are asked for, the bare path as in the HTML and the file
        // URL.
        QVERIFY(doc.body()->resource(QTextDocument::ImageResource, QUrl(local)).isNull());
        QVERIFY(doc.body()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isNull());
    }

    // A saved letter is the user's alone in every format, whatever the session's umask.
    void savedLettersArePrivate()
    {
        kvtest::Umask umask;
        kvtest::CaseFolder folder;
        Document doc;
        buildFull(doc);
        QString error;
        // Covers the native form, RTF, HTML and both text forms, so a format that writes its file
        // by another route is checked as well.
        for (const auto &[name, format] : {std::pair{"brief.kvz", Format::Native}, std::pair{"brief.rtf", Format::Rtf},
                                           std::pair{"brief.html", Format::Html}, std::pair{"brief.txt", Format::Utf8},
                                           std::pair{"brief-ansi.txt", Format::Ansi}})
            QVERIFY2(saveFile(doc, folder.file(QLatin1String(name)), format, &error), qPrintable(error));
        // Looks through the folder once after the last save and compares lists, so a failure
        // prints the names of the files that others could open.
        QCOMPARE(kvtest::filesOpenToOthers(QFileInfo(folder.file(QStringLiteral("brief.kvz"))).absolutePath()),
                 QStringList());
    }

    void filesAndModifiedMark()
    {
        kvtest::CaseFolder folder;
        Document doc;
        buildFull(doc);
        setFieldText(doc, QStringLiteral("Klasse@zeugnis"), QStringLiteral("9"));
        QVERIFY(doc.isModified());
        QString error;
        QVERIFY(saveFile(doc, folder.file(QStringLiteral("a.kvz")), Format::Native, &error));
        // A successful save takes the mark back. Without that, the document would still count as
        // changed after it had been stored.
        QVERIFY(!doc.isModified());
        Document loaded;
        QVERIFY(loadFile(loaded, folder.file(QStringLiteral("a.kvz")), Format::Auto, &error));
        QCOMPARE(loaded.fileName(), folder.file(QStringLiteral("a.kvz")));
        QCOMPARE(fieldText(loaded, QStringLiteral("Klasse@zeugnis")).value(), QStringLiteral("9"));
        loaded.setVariable(QStringLiteral("ZGA"), QStringLiteral("AB"));
        QVERIFY(loaded.isModified());
        // The document holds a loaded file at this point. A load that fails has to empty it as
        // well, so that the old text is not mistaken for the content of the missing file, and the
        // message has to name that file.
        QVERIFY(!loadFile(loaded, folder.file(QStringLiteral("fehlt.kvz")), Format::Auto, &error));
        QVERIFY(error.contains(QStringLiteral("fehlt.kvz")));
        QVERIFY(loaded.isEmpty());
    }

    void replaceAllKeepsFieldsAndFormat()
    {
        Document doc;
        QTextCharFormat fett;
        fett.setFontWeight(QFont::Bold);
        Builder b(doc);
        b.text(QStringLiteral("Klasse 7a, "), fett).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a")).text(QStringLiteral(" klasse 7a"));
        // Three hits: in the bold text, inside the field and in the text after it. The one in the
        // field may replace only its content, since the field has to be found by name afterwards.
        QCOMPARE(replaceAll(doc, QStringLiteral("7a"), QStringLiteral("8b")), 3);
        QCOMPARE(fieldText(doc, QStringLiteral("Klasse@zeugnis")).value_or(QString()), QStringLiteral("8b"));
        QVERIFY(doc.body()->toPlainText().contains(QStringLiteral("Klasse 8b, ")));
        QVERIFY(doc.body()->toPlainText().endsWith(QStringLiteral(" klasse 8b")));
        QTextCursor c(doc.body());
        // The first hit stands before the first marker, and charFormat() reports the character
        // before the cursor. One past the start of "8b" therefore asks for the format of the new
        // 8.
        c.setPosition(doc.body()->toPlainText().indexOf(QStringLiteral("8b")) + 1);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        // a replacement that holds the text is not searched again
        QCOMPARE(replaceAll(doc, QStringLiteral("8b"), QStringLiteral("8b8b")), 3);
        // Without regard to case, both "Klasse" and "klasse" match, which makes 2. The field's
        // name also contains the word but is not part of the text and is not counted.
        QCOMPARE(replaceAll(doc, QStringLiteral("KLASSE"), QStringLiteral("Gruppe"), Qt::CaseInsensitive), 2);
        // An empty search text would match everywhere, so it replaces nothing.
        QCOMPARE(replaceAll(doc, QString(), QStringLiteral("x")), 0);
    }

    // A table whose own lines are "none" but whose cells draw their edges (as the
    // tick-table generator makes it), with a translucent shade.
    void nativeKeepsCellEdgesAndPrintsShadesOpaque()
    {
        Document doc;
        QTextCursor c(doc.body());
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        QTextTable *t = c.insertTable(1, 2, tf);
        QTextTableCellFormat cf;
        cf.setBorder(1);
        cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cf.setBorderBrush(QBrush(QColor(200, 0, 0)));
        // An opacity of 51 out of 255 is 20 %. Black laid over white paper at that strength gives
        // 255 × 0.8 = 204 in each channel, the grey expected after loading.
        cf.setBackground(QColor(0, 0, 0, 51));
        t->cellAt(0, 0).setFormat(cf);
        const QByteArray saved = save(doc);

        // Returns the loaded document along with the first cell's format. The shared pointer keeps
        // the document alive after the lambda has returned, so that it can be saved again below.
        const auto cell = [](const QByteArray &data) {
            auto loaded = std::make_shared<Document>();
            if (!load(*loaded, data))
                return std::pair{loaded, QTextTableCellFormat()};
            return std::pair{loaded, tables(*loaded).value(0)->cellAt(0, 0).format().toTableCellFormat()};
        };
        const auto [loaded, edge] = cell(saved);
        QVERIFY(loaded);
        QCOMPARE(edge.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(edge.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(edge.topBorderBrush().color(), QColor(200, 0, 0));
        QCOMPARE(edge.rightBorder(), 1.0);
        // the 20 % black shade is the grey it shows on white paper, without transparency
        QCOMPARE(edge.background().color(), QColor(204, 204, 204));
        QCOMPARE(save(*loaded), save(*cell(save(*loaded)).first));

        // a form saved before the edges kept their style still shows its lines
        QByteArray older = saved;
        older.replace(QByteArray(" edge-styles=\"3;3;3;3\""), QByteArray());
        older.replace(QByteArray(" edge-colors=\"#c80000;#c80000;#c80000;#c80000\""), QByteArray());
        // The two removed attributes are 22 and 46 characters long, 68 together. A difference of
        // more than 60 is reached only if both were found, so this guards against a change in how
        // the writer spells them.
        QVERIFY(older.size() < saved.size() - 60);
        // With the styles and colours gone, the reader has to fall back to solid black lines; an
        // edge without a style would otherwise not be drawn.
        QCOMPARE(cell(older).second.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(cell(older).second.leftBorderBrush().color(), QColor(Qt::black));
    }

    void picturesAreStoredCompressed()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 30));
        // One pixel differs from the rest, so the checks can tell a real decoding from a plain
        // area of the right colour.
        image.setPixelColor(5, 5, QColor(250, 250, 0));
        const auto encoded = [&image](const char *format) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return data;
        };
        const QByteArray bmp = encoded("BMP"), jpeg = encoded("JPEG");

        Document doc;
        QTextCursor c(doc.body());
        doc.insertPicture(c, bmp);
        doc.insertPicture(c, jpeg);
        QCOMPARE(doc.pictures().size(), 2);
        // The JPEG is kept byte for byte, since encoding it again would cost quality. The BMP is
        // stored as PNG, which loses nothing, and the loop below allows no third form.
        QVERIFY(std::any_of(doc.pictures().cbegin(), doc.pictures().cend(), [&](const QByteArray &d) { return d == jpeg; }));
        for (const QByteArray &d : doc.pictures())
            QVERIFY(d.startsWith("\x89PNG") || d == jpeg);

        // an older document that holds a BMP still shows it, under its own name
        QByteArray older = save(doc);
        // The same BMP is added a second time to learn its name. The file was saved before this
        // call, so finding the PNG data in it shows that the picture was already stored in that
        // form.
        const QString pngName = doc.addPicture(bmp);
        const QByteArray png = doc.pictureData(pngName);
        QVERIFY(older.contains(png.toBase64()));
        // 40 by 30 pixels take at least 3600 bytes in a BMP of three bytes per pixel, while the
        // nearly plain picture shrinks to a fraction of that as PNG.
        QVERIFY(png.size() < bmp.size() / 4);
        // Makes the older file: the entry keeps its name but holds the BMP data again. The reader
        // has to convert it under that same name, because the text refers to the picture by it.
        older.replace(png.toBase64(), bmp.toBase64());
        Document loaded;
        QVERIFY(load(loaded, older));
        QCOMPARE(loaded.picture(pngName).pixelColor(5, 5), QColor(250, 250, 0));
        QVERIFY(loaded.pictureData(pngName).startsWith("\x89PNG"));
        const QImage shown = loaded.body()->resource(QTextDocument::ImageResource, QUrl(pngName)).value<QImage>();
        QCOMPARE(shown.pixelColor(0, 0), QColor(10, 120, 30));
        QVERIFY(!save(loaded).contains(bmp.toBase64()));
    }

    // An older document's BMP, however its text is laid out, reads as the same
    // picture under its own name; forms the quick reading cannot place are read plainly.
    void olderPicturesReadTheSameInEveryForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("as written") << QString();
        QTest::newRow("base64 over lines") << QStringLiteral("lines");
        QTest::newRow("a comment in the file") << QStringLiteral("comment");
        QTest::newRow("a character reference in the picture") << QStringLiteral("reference");
        QTest::newRow("an empty picture before it") << QStringLiteral("empty");
        QTest::newRow("a picture nested where none is read") << QStringLiteral("nested");
    }

    void olderPicturesReadTheSameInEveryForm()
    {
        QFETCH(QString, form);
        QImage image(150, 180, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        image.setPixelColor(70, 90, QColor(250, 250, 0));
        QByteArray bmp;
        {
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
        }
        Document doc;
        QTextCursor c(doc.body());
        c.insertText(QStringLiteral("Wappen: "));
        doc.insertPicture(c, bmp, 40, 48);
        const QString name = doc.pictures().firstKey();
        QByteArray older = save(doc);
        QByteArray text = bmp.toBase64();
        if (form == QLatin1String("lines")) {
            // Puts a line break after every 76 characters. The step is 77 because the inserted
            // break counts too: the first goes to 76 and the second to 153.
            for (qsizetype at = 76; at < text.size(); at += 77)
                text.insert(at, '\n');
        } else if (form == QLatin1String("reference")) {
            // Writes the first base64 character as a numeric reference. A BMP begins with "BM",
            // which starts with Q in base64, so the text begins with &#81; and has to be resolved
            // before decoding.
            text = "&#" + QByteArray::number(int(text.at(0))) + ';' + text.mid(1);
        }
        older.replace(doc.pictureData(name).toBase64(), text);
        // These three forms put something before the real picture: a commented-out picture, one
        // without data, or one inside an unknown element. A reader that took the first picture
        // text it met would pair the wrong data with the name.
        if (form == QLatin1String("comment"))
            older.replace("<picture ", "<!-- <picture name=\"x\">AAAA</picture> --><picture ");
        else if (form == QLatin1String("empty"))
            older.replace("<picture ", "<picture name=\"leer\"/><picture ");
        else if (form == QLatin1String("nested"))
            older.replace("<picture ", "<unbekannt><picture name=\"innen\">AAAA</picture></unbekannt><picture ");
        // Fails if the PNG text was not found in the saved file, as the test would otherwise read
        // the unchanged document and prove nothing.
        QVERIFY(older.contains(text));

        Document loaded;
        QString error;
        QVERIFY2(load(loaded, older, Format::Native, &error), qPrintable(error));
        QCOMPARE(loaded.picture(name).pixelColor(70, 90), QColor(250, 250, 0));
        QCOMPARE(loaded.picture(name).pixelColor(0, 0), QColor(200, 30, 30));
        // The converted BMP has to give the same bytes as the PNG made when the picture was
        // inserted, so an older document does not store the picture differently once it is saved
        // again.
        QCOMPARE(loaded.pictureData(name), doc.pictureData(name));
        QVERIFY(!loaded.pictures().contains(QStringLiteral("innen")));
        QCOMPARE(loaded.pictures().contains(QStringLiteral("leer")), form == QLatin1String("empty"));
    }

    // The quick look at chosen fields lists each of them as the loaded document gives
    // it (a field it cannot vouch for makes it give up); the grade check lets a card
    // pass on it.
    void wantedFieldsAsTheDocumentGivesThem_data()
    {
        QTest::addColumn<QString>("text");  // the grade's text in the card
        QTest::addColumn<QByteArray>("from"); // a piece of the stored text ...
        QTest::addColumn<QByteArray>("to");   // ... and what it becomes
        QTest::addColumn<bool>("quick");      // whether the quick look vouches for it
        QTest::newRow("plain grade") << "2" << QByteArray() << QByteArray() << true;
        QTest::newRow("slip") << "52" << QByteArray() << QByteArray() << true;
        QTest::newRow("empty field") << "" << QByteArray() << QByteArray() << true;
        QTest::newRow("entities and umlauts") << "<sehr gut & \u00E4>" << QByteArray() << QByteArray() << true;
        QTest::newRow("blanks kept") << " 2 - " << QByteArray() << QByteArray() << true;
        // The grade is divided over two runs, and the quick look has to join them to "52". Taking
        // only the first run would report a 5.
        QTest::newRow("two runs") << "52" << QByteArray(">52</r>") << QByteArray(">5</r><r>2</r>") << true;
        // 50 is the code of the digit 2, so the full reader still sees "52". The quick look leaves
        // such references to it and gives up instead of listing a wrong grade.
        QTest::newRow("character reference") << "52" << QByteArray(">52</r>") << QByteArray(">5&#50;</r>") << false;
        QTest::newRow("raw line end in a run") << "52" << QByteArray(">52</r>") << QByteArray(">5\n2</r>") << false;
        QTest::newRow("line break") << "5\u20282" << QByteArray() << QByteArray() << false;
        QTest::newRow("over two paragraphs") << "5\n2" << QByteArray() << QByteArray() << false;
        // Adds a 9 in front of the end marker's id, so an id of 7 becomes 97 and no longer matches
        // the start marker. The field then has no certain end.
        QTest::newRow("end marker of another field") << "52" << QByteArray("<field-end name=\"Note_MA@zeugnis\" id=\"")
                                                     << QByteArray("<field-end name=\"Note_MA@zeugnis\" id=\"9") << false;
        QTest::newRow("comment") << "2" << QByteArray("<r") << QByteArray("<!-- x --><r") << false;
        QTest::newRow("newer version") << "2" << QByteArray("version=\"1\"") << QByteArray("version=\"2\"") << false;
        QTest::newRow("name with an entity") << "52" << QByteArray("Note_MA@") << QByteArray("Note_M&#65;@") << false;
    }
    void wantedFieldsAsTheDocumentGivesThem()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, quick);
        Document doc;
        buildFull(doc);
        Builder b(doc);
        b.paragraph().text(QStringLiteral("Mathematik: ")).field(QStringLiteral("Note_MA@zeugnis"), text);
        QByteArray data = writeNative(doc);
        if (!from.isEmpty()) {
            QVERIFY(data.contains(from));
            data.replace(from, to);
        }
        const auto wanted = [](const QString &name) { return name.startsWith(QLatin1String("Note_")); };
        // An empty optional means that the quick look gave up, which is different from an empty
        // list, where it vouches for there being no such field. Callers have to turn to the full
        // reading in the first case.
        const std::optional<QList<NativeOutline::Field>> quickly = wantedFieldsNative(data, wanted);
        QCOMPARE(quickly.has_value(), quick);
        if (!quickly)
            return;
        Document loaded;
        QVERIFY(load(loaded, data));
        // The expected list comes from the loaded document and not from the test's row, so it also
        // holds the two Note_DE fields, and their order counts.
        QStringList erwartet;
        for (const Range &r : fields(loaded))
            if (wanted(r.name))
                erwartet << r.name + QLatin1Char('=') + r.plainText();
        QStringList gelesen;
        for (const NativeOutline::Field &f : *quickly)
            gelesen << f.name + QLatin1Char('=') + f.text;
        QCOMPARE(gelesen, erwartet);
        // Guards against both lists lacking the grade in the same way, in which case the
        // comparison above would still pass.
        QVERIFY(gelesen.contains(QStringLiteral("Note_MA@zeugnis=") + text));
        // Another format is left to the full reading.
        QVERIFY(!wantedFieldsNative(save(loaded, Format::Rtf), wanted));
    }

    // The quick XML reader gives what the XML reader gives wherever it does not give
    // up; the program's own cards it reads itself, anything else it leaves.
    void plainXmlReadsAsTheXmlReader_data()
    {
        QTest::addColumn<QByteArray>("body"); // after the declaration
        QTest::addColumn<bool>("plain");      // whether the quick reader vouches for it
        const auto row = [](const char *name, const char *body, bool plain) {
            QTest::newRow(name) << QByteArray(body) << plain;
        };
        row("elements, attributes, text", "<kvwp version=\"1\"><p a=\"1\" b='zwei'><r>Text</r><br/><r/></p></kvwp>", true);
        row("space everywhere allowed", "\n<kvwp  version = \"1\" >\n <p\tx=\"y\"\n/>  <r >a b </r ></kvwp >\n", true);
        // A single ] and a ] before &gt; are ordinary text. Only the sequence ]]> is forbidden
        // there, and a later row tests that.
        row("five named entities", "<kvwp><r>&amp;&lt;&gt;&quot;&apos; &gt;a]b]&gt;</r></kvwp>", true);
        row("umlauts and signs", "<kvwp name=\"\u00C4rger \u2013 \u20AC\"><r>\u00DF\u00F6 \U0001F600</r></kvwp>", true);
        row("nested and skipped", "<kvwp><skip><a><b/></a><r>x</r></skip><t><c><r>1</r></c></t></kvwp>", true);
        row("empty elements", "<kvwp><r></r><var></var><p></p></kvwp>", true);
        row("attribute with > and quotes", "<kvwp a='x\"y' b=\"x'y\" c=\"1>2\"/>", true);
        row("text beside elements", "<kvwp>vor<p/>nach</kvwp>", true);
        // Left to the XML reader.
        row("comment", "<kvwp><!-- x --><r>a</r></kvwp>", false);
        row("CDATA", "<kvwp><r><![CDATA[<a>]]></r></kvwp>", false);
        row("character reference", "<kvwp><r>&#228;</r></kvwp>", false);
        row("other entity", "<kvwp><r>&nbsp;</r></kvwp>", false);
        row("entity in an attribute", "<kvwp a=\"&amp;\"/>", false);
        row("tab in an attribute", "<kvwp a=\"x\ty\"/>", false);
        row("carriage return", "<kvwp><r>a\rb</r></kvwp>", false);
        row("processing instruction", "<kvwp><?pi x?></kvwp>", false);
        row("document type", "<!DOCTYPE kvwp><kvwp/>", false);
        row("namespace", "<kvwp xmlns=\"urn:x\"><a:b xmlns:a=\"urn:a\"/></kvwp>", false);
        row("name outside ASCII", "<kvwp><\u00E4/></kvwp>", false);
        // Malformed: the XML reader says so.
        row("element in a run", "<kvwp><r>1<b/></r></kvwp>", false);
        row("crossed tags", "<kvwp><a><b></a></b></kvwp>", false);
        row("attribute twice", "<kvwp a=\"1\" a=\"2\"/>", false);
        row("attributes run together", "<kvwp a=\"1\"b=\"2\"/>", false);
        row("unquoted value", "<kvwp a=1/>", false);
        row("less-than in a value", "<kvwp a=\"<\"/>", false);
        row("bare ampersand", "<kvwp><r>a & b</r></kvwp>", false);
        row("end of CDATA in text", "<kvwp><r>a]]>b</r></kvwp>", false);
        row("control character", "<kvwp><r>a\x01b</r></kvwp>", false);
        row("cut off", "<kvwp><p><r>abc", false);
        row("text after the root", "<kvwp/>x", false);
        row("second root", "<kvwp/><kvwp/>", false);
        row("no root", "", false);
    }
    void plainXmlReadsAsTheXmlReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, plain);
        const QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body;
        PlainXmlReader quick(text);
        const QStringList log = xmlLog(quick);
        // xmlLog() stops at the end tag of the root. Reading on is what finds the text or the
        // second root behind it; without this call, those rows would look plain.
        quick.readToEnd();
        QCOMPARE(!quick.gaveUp(), plain);
        QXmlStreamReader full(text);
        const QStringList expected = xmlLog(full);
        // The logs are compared only when the quick reader vouches for its result. After it has
        // given up, its log may stop anywhere, and the caller is expected to start again with the
        // XML reader.
        if (plain) {
            QCOMPARE(log, expected);
            QCOMPARE(expected.last(), QStringLiteral("ok"));
        }
        // Bytes that are no UTF-8 are left to the XML reader too.
        PlainXmlReader broken(text + "\xFF");
        xmlLog(broken);
        // The stray byte stands after the root, and readToEnd() is not called here. The reader
        // still has to have given up by the time the root is finished.
        QVERIFY(broken.gaveUp());
    }

    // The checked writing gives the same text as a plain one, and refuses when the
    // file would not hold what the document holds.
    void checkedWritingCatchesWhatTheFileWouldLose()
    {
        Document doc;
        buildFull(doc);
        QString error;
        // The checked writer returns the bytes and leaves the message empty when it agrees. An
        // empty result is its refusal, as the cases below show.
        QCOMPARE(writeNativeChecked(doc, &error), save(doc));
        QVERIFY(error.isEmpty());

        // Characters XML cannot carry are left out on purpose: no refusal.
        QVERIFY(setFieldText(doc, QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a") + QChar(0x01)) > 0);
        QVERIFY(!writeNativeChecked(doc, &error).isEmpty());

        // A grade the file cannot hold as it stands would be stored changed.
        Document grade;
        buildFull(grade);
        // Half of a surrogate pair has no form in UTF-8, so the file would hold a different grade.
        // Unlike the control character above, this is refused with a message.
        QVERIFY(setFieldText(grade, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2") + QChar(0xD800)) > 0);
        QVERIFY(writeNativeChecked(grade, &error).isEmpty());
        QVERIFY(error.contains(QStringLiteral("stimmt nicht")));

        // A name holding half of a character pair cannot break the file: the half is "?".
        Document named;
        buildFull(named);
        named.setVariable(QStringLiteral("Notiz") + QChar(0xD800), QStringLiteral("bleibt"));
        const QByteArray saved = writeNativeChecked(named, &error);
        Document back;
        QVERIFY2(load(back, saved, Format::Native, &error), qPrintable(error));
        // The name comes back with "?" in place of the half, and the value and the fields around
        // it are intact.
        QCOMPARE(back.variables().value(QStringLiteral("Notiz?")), QStringLiteral("bleibt"));
        QCOMPARE(fieldNames(back), fieldNames(named));

        // A length no reader takes would make the whole document unreadable.
        Document length;
        buildFull(length);
        QTextCursor c(length.body());
        QTextBlockFormat f;
        // A margin that is not a number would be written as text that no reader accepts as a
        // length. The refusal comes at writing time, while the document is still open.
        f.setLeftMargin(std::numeric_limits<double>::quiet_NaN());
        c.mergeBlockFormat(f);
        QVERIFY(writeNativeChecked(length, &error).isEmpty());
        QVERIFY(error.contains(QStringLiteral("ungültige Zahl")));
    }
};

// The class with Q_OBJECT is declared in this source file, so the code generated for it has to be
// included at the end, after the full declaration. Without that include, the test would not link.
KV_TEST_MAIN(TestWp)
#include "tst_wp.moc"
