#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Tables.h"
#include "support/TestApp.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextTable>

using namespace wp;

namespace {

QByteArray pngPicture(QColor color, int size = 8)
{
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
    PageSetup page;
    page.landscape = true;
    page.marginLeft = 1000;
    page.headerDistance = 500;
    doc.setPageSetup(page);
    doc.setVariable(QStringLiteral("HG"), QStringLiteral("bild.png;1500;2400;300;300"));
    doc.setVariable(QStringLiteral("KZ_VS"), QStringLiteral("Zeile 1\nZeile 2 <&>"));
    Style heading;
    heading.name = QStringLiteral("Überschrift");
    heading.charFormat.setFontPointSize(14);
    heading.charFormat.setFontWeight(QFont::Bold);
    heading.blockFormat.setTopMargin(6);
    doc.setStyle(heading);

    Builder b(doc);
    b.styled(QStringLiteral("Überschrift")).text(QStringLiteral("Zeugnis für Łukasz Şahin")).paragraph();
    b.text(QStringLiteral("Klasse: ")).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"));
    b.text(QStringLiteral(" leer: ")).field(QStringLiteral("Leer@zeugnis"));
    b.text(QStringLiteral(" gemischt: ")).field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("Zeile\neins"),
                                               FieldKind::Merged);
    b.paragraph();
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    red.setFontItalic(true);
    red.setFontFamilies({QStringLiteral("Liberation Serif")});
    b.text(QStringLiteral("rot\tkursiv "), red).bookmark(QStringLiteral("A_DE"), QStringLiteral("*1)"));
    b.text(QStringLiteral(" ")).choice(QStringLiteral("versetzt"), QStringLiteral("versetzt,\"nicht versetzt\""));
    b.text(QStringLiteral(" ")).object({QStringLiteral("DATUM"), QString(), QString()});
    b.picture(pngPicture(Qt::blue), 30, 20);
    b.table(2, 3, QStringLiteral("AKTB_Wahl"));
    b.cell(0, 0).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("true")});
    b.cell(0, 1).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
    b.cell(1, 0).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("Ja#Nein"), QStringLiteral("false")});
    b.cell(1, 2).text(QStringLiteral("unten rechts"));
    b.currentTable()->mergeCells(0, 2, 1, 1);
    b.endTable();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(10);
    b.paragraph(centred).text(QStringLiteral("Ende")).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));

    Builder(doc, Part::FirstHeader).text(QStringLiteral("Kopf ")).field(QStringLiteral("Schulname@schule"), QStringLiteral("GS"));
    Builder(doc, Part::Footer).text(QStringLiteral("Seite ")).object({QStringLiteral("SEITENZAHL"), QString(), QString()});
    doc.setModified(false);
}

QStringList describe(const Document &doc)
{
    QStringList out;
    for (const Range &r : fields(doc))
        out << QStringLiteral("F %1 %2 [%3] k%4").arg(partKey(r.part), r.name, r.plainText()).arg(int(r.kind));
    for (const Range &r : bookmarks(doc))
        out << QStringLiteral("B %1 [%2]").arg(r.name, r.plainText());
    for (const ObjectRef &o : textObjects(doc))
        out << QStringLiteral("O %1 %2 %3").arg(o.object.name, o.object.source, o.object.parameter);
    for (QTextTable *t : tables(doc))
        out << QStringLiteral("T %1 %2x%3").arg(tableName(t)).arg(t->rows()).arg(t->columns());
    for (auto it = doc.variables().begin(); it != doc.variables().end(); ++it)
        out << QStringLiteral("V %1=%2").arg(it.key(), it.value());
    for (QTextDocument *text : doc.parts())
        out << partKey(doc.partOf(text)) + QLatin1Char(':') + text->toPlainText();
    return out;
}

}  // namespace

class TestWp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nativeRoundTripIsByteIdentical()
    {
        Document doc;
        buildFull(doc);
        const QByteArray first = save(doc);
        QVERIFY(first.startsWith(QByteArray(NativeSignature)));
        QVERIFY(isRichText(first));
        Document loaded;
        QString error;
        QVERIFY2(load(loaded, first, Format::Auto, &error), qPrintable(error));
        QCOMPARE(describe(loaded), describe(doc));
        QCOMPARE(loaded.pageSetup(), doc.pageSetup());
        QCOMPARE(loaded.pictures(), doc.pictures());
        QVERIFY(loaded.style(QStringLiteral("Überschrift")));
        QVERIFY(!loaded.isModified());
        const QByteArray second = save(loaded);
        QCOMPARE(QString::fromUtf8(second), QString::fromUtf8(first));
        // after editing through the API, the round trip still holds
        setFieldText(loaded, QStringLiteral("Leer@zeugnis"), QStringLiteral("jetzt voll"));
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
        QCOMPARE(t->cellAt(0, 2).rowSpan(), 1);
        QCOMPARE(t->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("unten rechts"));
        // pictures resolve through the store
        const QImage img = loaded.body()->resource(QTextDocument::ImageResource,
                                                   QUrl(loaded.pictures().firstKey())).value<QImage>();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::blue));
        // choice text
        const QTextCursor choice = loaded.body()->find(QStringLiteral("versetzt"));
        QVERIFY(choice.charFormat().isAnchor());
        QCOMPARE(splitChoices(choice.charFormat().anchorHref()),
                 QStringList({QStringLiteral("versetzt"), QStringLiteral("nicht versetzt")}));
    }

    void nativeRejectsBrokenAndNewerFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("newer") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp version=\"99\"></kvwp>");
        Document d;
        Builder(d).field(QStringLiteral("x"));
        QTest::newRow("cut") << save(d).left(save(d).size() - 20);
        QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><html/>");
    }
    void nativeRejectsBrokenAndNewerFiles()
    {
        QFETCH(QByteArray, data);
        Document doc;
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
        QCOMPARE(fieldNames(doc), QStringList({QStringLiteral("Klasse@zeugnis"), QStringLiteral("Leer@zeugnis"),
                                               QStringLiteral("Text_DE@zeugnis"), QStringLiteral("Note_DE@zeugnis"),
                                               QStringLiteral("Schulname@schule")}));
        const QList<Range> list = fields(doc);
        QCOMPARE(list.size(), 6);
        QCOMPARE(list.last().part, Part::FirstHeader);
        QCOMPARE(list.at(2).kind, FieldKind::Merged);
        QCOMPARE(fieldText(doc, QStringLiteral("Leer@zeugnis")).value(), QString());
        QCOMPARE(fieldText(doc, QStringLiteral("Text_DE@zeugnis")).value(), QStringLiteral("Zeile\neins"));
        QVERIFY(!fieldText(doc, QStringLiteral("Fehlt")).has_value());
        QVERIFY(fieldExists(doc, QStringLiteral("Schulname@schule")));
        QVERIFY(!fieldExists(doc, QStringLiteral("schulname@schule")));
    }

    void setFieldTextReachesEveryInstanceAndKeepsFormat()
    {
        Document doc;
        buildFull(doc);
        const int blocks = doc.body()->blockCount();
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("1\nmit Stern")), 2);
        QCOMPARE(doc.body()->blockCount(), blocks);  // soft breaks, no new paragraphs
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
        b.cursor().setCharFormat(bold);
        b.field(QStringLiteral("F"), QStringLiteral("alt"));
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
        QCOMPARE(fieldText(doc, QStringLiteral("Schulname@schule")).value(), QStringLiteral("Grundschule am See"));
        QCOMPARE(fieldText(doc, QStringLiteral("Leer@zeugnis")).value(), QString());

        QCOMPARE(deleteFields(doc, QStringLiteral("Klasse@zeugnis"), true), 1);
        QVERIFY(!fieldExists(doc, QStringLiteral("Klasse@zeugnis")));
        QVERIFY(doc.body()->toPlainText().contains(QStringLiteral("Klasse: 8b")));
        QCOMPARE(deleteFields(doc, QStringLiteral("Note_D@zeugnis"), false), 2);
        QVERIFY(!fieldExists(doc, QStringLiteral("Note_D@zeugnis")));
    }

    void editingAndUndoKeepMarkersWhole()
    {
        Document doc;
        Builder(doc).text(QStringLiteral("A ")).field(QStringLiteral("F"), QStringLiteral("xy")).text(QStringLiteral(" B"));
        doc.body()->clearUndoRedoStacks();
        Range f = fields(doc).first();
        // typing inside the field
        QTextCursor c(doc.body());
        c.setPosition(f.contentStart() + 1);
        c.insertText(QStringLiteral("123"));
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("x123y"));
        // typed text never becomes a marker
        QCOMPARE(fields(doc).size(), 1);
        // deleting the whole field, then undo
        f = fields(doc).first();
        c.setPosition(f.start);
        c.setPosition(f.end + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QVERIFY(!fieldExists(doc, QStringLiteral("F")));
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("x123y"));
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("xy"));
        // setting a field is one undo step
        setFieldText(doc, QStringLiteral("F"), QStringLiteral("neu"));
        doc.body()->undo();
        QCOMPARE(fieldText(doc, QStringLiteral("F")).value(), QStringLiteral("xy"));
        // a field whose start marker was cut out is ignored, others still work
        Builder(doc).field(QStringLiteral("G"), QStringLiteral("g"));
        f = fields(doc).first();
        c.setPosition(f.start);
        c.setPosition(f.start + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QCOMPARE(fieldNames(doc), QStringList{QStringLiteral("G")});
        QCOMPARE(setFieldText(doc, QStringLiteral("G"), QStringLiteral("h")), 1);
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
        b.cursor().insertFragment(copy);
        QCOMPARE(fields(doc).size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("F"), QStringLiteral("zwei")), 2);
        QCOMPARE(doc.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)), QStringLiteral("zwei | zwei"));
    }

    void bookmarks()
    {
        Document doc;
        Builder b(doc);
        b.bookmark(QStringLiteral("A_DE"), QStringLiteral("alt")).text(QStringLiteral(" ")).bookmark(QStringLiteral("A_MA"));
        b.text(QStringLiteral(" ")).bookmark(QStringLiteral("A_DE"), QStringLiteral("zwei")).bookmark(QStringLiteral("a_x"));
        QCOMPARE(bookmarkNames(doc, QStringLiteral("A_")), QStringList({QStringLiteral("A_DE"), QStringLiteral("A_MA")}));
        QCOMPARE(setBookmarkText(doc, QStringLiteral("A_DE"), QStringLiteral("*1)")), 2);
        QCOMPARE(wp::bookmarks(doc).at(2).plainText(), QStringLiteral("*1)"));
        QCOMPARE(setBookmarkText(doc, QString(), QStringLiteral("alle")), 4);
        for (const Range &r : wp::bookmarks(doc))
            QCOMPARE(r.plainText(), QStringLiteral("alle"));

        // formatted content in and out
        Document content;
        Builder(content).bold(QStringLiteral("fett")).text(QStringLiteral(" normal"));
        QCOMPARE(setBookmarkContent(doc, QStringLiteral("A_MA"), content), 1);
        const Range ma = wp::bookmarks(doc).at(1);
        QCOMPARE(ma.plainText(), QStringLiteral("fett normal"));
        std::unique_ptr<Document> out = rangeContent(doc, ma);
        QCOMPARE(out->body()->find(QStringLiteral("fett")).charFormat().fontWeight(), int(QFont::Bold));

        // wrapping a selection
        QTextCursor c(doc.body());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" Ende"));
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
        QList<ObjectRef> boxes = textObjects(t);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).object.source, QStringLiteral("Ja#Nein"));
        setObjectParameter(boxes.at(1), QStringLiteral("true"));
        QCOMPARE(textObjects(t).at(1).object.parameter, QStringLiteral("true"));
        QCOMPARE(textObjectAt(doc.body(), boxes.at(0).position)->name, QStringLiteral("ANKREUZFELD"));

        // copying a row copies its field and objects; both field copies are set together
        copyTableRow(t, 0);
        QCOMPARE(t->rows(), 3);
        QCOMPARE(textObjects(t).size(), 3);
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3")), 3);

        // split before row 1
        QVERIFY(splitTable(t, 1));
        QVERIFY(!splitTable(t, 0));
        const QList<QTextTable *> named = tablesNamed(doc, QStringLiteral("AKTB_Wahl"));
        QCOMPARE(named.size(), 2);
        QCOMPARE(named.at(0)->rows(), 1);
        QCOMPARE(named.at(1)->rows(), 2);
        QCOMPARE(textObjects(named.at(1)).size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("4")), 3);
        // the two parts stand apart, with an empty paragraph between them
        QTextBlock between = doc.body()->findBlock(named.at(0)->lastPosition() + 1);
        QCOMPARE(between.text(), QString());
        QCOMPARE(between.next().position(), named.at(1)->firstPosition());
        Document loaded;
        QVERIFY(load(loaded, save(doc)));
        QCOMPARE(save(loaded), save(doc));
    }

    void stylesRenameAndFont()
    {
        Document doc;
        buildFull(doc);
        QVERIFY(doc.renameStyle(QStringLiteral("Überschrift"), QStringLiteral("Titel")));
        QVERIFY(!doc.renameStyle(QStringLiteral("Fehlt"), QStringLiteral("X")));
        QCOMPARE(doc.body()->begin().blockFormat().stringProperty(StyleNameProperty), QStringLiteral("Titel"));
        QFont font(QStringLiteral("Liberation Sans"), 12);
        font.setBold(true);
        QVERIFY(doc.setStyleFont(QStringLiteral("Titel"), font));
        const QTextCharFormat f = doc.style(QStringLiteral("Titel"))->charFormat;
        QCOMPARE(f.fontPointSize(), 12.0);
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        QVERIFY(!f.fontItalic());
        const QTextCharFormat text = doc.body()->find(QStringLiteral("Zeugnis")).charFormat();
        QCOMPARE(text.fontPointSize(), 12.0);
        QCOMPARE(text.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Sans"));
    }

    void headersAndAppending()
    {
        Document doc;
        buildFull(doc);
        Document head;
        Builder(head).picture(pngPicture(Qt::red)).text(QStringLiteral("Eigener Kopf ")).field(QStringLiteral("Schulname@schule"));
        doc.replacePart(Part::FirstHeader, head);
        QCOMPARE(doc.part(Part::FirstHeader)->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)),
                 QStringLiteral("Eigener Kopf "));
        QCOMPARE(doc.pictures().size(), 2);
        QCOMPARE(setFieldText(doc, QStringLiteral("Schulname@schule"), QStringLiteral("GS")), 1);

        Document second;
        Builder(second).text(QStringLiteral("Teil zwei ")).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("5c"));
        doc.append(second);
        QCOMPARE(fields(doc).at(5).plainText(), QStringLiteral("5c"));  // the appended field follows the body's
        const QTextBlock appended = doc.body()->find(QStringLiteral("Teil zwei")).block();
        QVERIFY(appended.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QVERIFY(!doc.isEmpty());
        doc.clear();
        QVERIFY(doc.isEmpty());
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
        QCOMPARE(loaded.body()->find(QStringLiteral("Ende")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(loaded.body()->findBlockByNumber(0).blockFormat().stringProperty(StyleNameProperty),
                 QStringLiteral("Überschrift"));
        const QTextCursor choice = loaded.body()->find(QStringLiteral("versetzt"));
        QCOMPARE(choice.charFormat().anchorHref(), QStringLiteral("versetzt,\"nicht versetzt\""));
        // and a second trip gives the same RTF
        QCOMPARE(save(loaded, Format::Rtf), rtf);
    }

    void rtfFromOutside()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times New Roman;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Foo;}"
            "\\pard\\qc\\b\\f1\\fs28 Halbjahr\\b0  \\'fcber {\\cf1 rot} \\u321?ukasz\\par"
            "\\pard {\\*\\bkmkstart HJ1}1. Halbjahr{\\*\\bkmkend HJ1} \\strike 2. Halbjahr\\strike0\\par"
            "{\\field{\\*\\fldinst  MERGEFIELD Name@schueler \\\\* MERGEFORMAT }{\\fldrslt \\'abName\\'bb}}\\par"
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard Nach\\par}";
        Document doc;
        QString error;
        QVERIFY2(load(doc, rtf, Format::Auto, &error), qPrintable(error));
        const QString text = doc.body()->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Halbjahr über rot Łukasz\n")), qPrintable(text));
        const QTextCursor h = doc.body()->find(QStringLiteral("Halbjahr"));
        QCOMPARE(h.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(h.charFormat().fontPointSize(), 14.0);
        QCOMPARE(h.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
        QCOMPARE(doc.body()->find(QStringLiteral("rot")).charFormat().foreground().color(), QColor(Qt::red));
        QVERIFY(doc.body()->find(QStringLiteral("2. Halbjahr")).charFormat().fontStrikeOut());
        QCOMPARE(wp::bookmarks(doc).value(0).plainText(), QStringLiteral("1. Halbjahr"));
        QCOMPARE(fieldText(doc, QStringLiteral("Name@schueler")).value(), QStringLiteral("«Name»"));
        QTextTable *t = tables(doc).value(0);
        QVERIFY(t);
        QCOMPARE(t->rows(), 2);
        QCOMPARE(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("D"));
        QVERIFY(text.endsWith(QStringLiteral("Nach\n")));
        QVERIFY(!load(doc, "kein rtf", Format::Rtf, &error));
    }

    void plainFormats()
    {
        QCOMPARE(detectFormat("{\\rtf1 x}"), Format::Rtf);
        QCOMPARE(detectFormat("<html><body>x</body></html>"), Format::Html);
        QCOMPARE(detectFormat("Gr\xfc\xdf"), Format::Ansi);
        QCOMPARE(detectFormat("Gr\xc3\xbc\xc3\x9f"), Format::Utf8);
        QVERIFY(!isRichText("Hallo"));
        Format f;
        QVERIFY(formatFromName(QStringLiteral("WPTOOLS"), &f) && f == Format::Native);
        QVERIFY(!formatFromName(QStringLiteral("DOCX"), &f));

        Document doc;
        QVERIFY(load(doc, "Stra\xdf" "e \x80 5", Format::Auto));
        QCOMPARE(doc.body()->toPlainText(), QStringLiteral("Straße € 5"));
        bool lossless = true;
        QCOMPARE(toWindows1252(QStringLiteral("Łukasz Müller €"), &lossless), QByteArray("?ukasz M\xfcller \x80"));
        QVERIFY(!lossless);
        Builder(doc).field(QStringLiteral("F"), QStringLiteral("Şahin"));
        QCOMPARE(QString::fromUtf8(save(doc, Format::Utf8)), QStringLiteral("Straße € 5Şahin"));
        QVERIFY(load(doc, "<html><body><p><b>fett</b></p></body></html>", Format::Auto));
        QCOMPARE(doc.body()->toPlainText(), QStringLiteral("fett"));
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
        QVERIFY(!doc.isModified());
        Document loaded;
        QVERIFY(loadFile(loaded, folder.file(QStringLiteral("a.kvz")), Format::Auto, &error));
        QCOMPARE(loaded.fileName(), folder.file(QStringLiteral("a.kvz")));
        QCOMPARE(fieldText(loaded, QStringLiteral("Klasse@zeugnis")).value(), QStringLiteral("9"));
        loaded.setVariable(QStringLiteral("ZGA"), QStringLiteral("AB"));
        QVERIFY(loaded.isModified());
        QVERIFY(!loadFile(loaded, folder.file(QStringLiteral("fehlt.kvz")), Format::Auto, &error));
        QVERIFY(error.contains(QStringLiteral("fehlt.kvz")));
        QVERIFY(loaded.isEmpty());
    }
};

KV_TEST_MAIN(TestWp)
#include "tst_wp.moc"
