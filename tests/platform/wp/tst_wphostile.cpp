// Damaged and hostile documents: every load ends quickly with a document whose
// pages can be laid out, or with a refusal that leaves the document empty.

#include "SampleCard.h"
#include "platform/wp/Bounds.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "support/Mutations.h"
#include "support/TestApp.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextTable>

using namespace wp;

namespace {

// The sample report card with explicit table spacing and padding, as the program saves it.
QByteArray sampleNative()
{
    Document doc;
    sample::buildCard(doc);
    QTextTable *table = doc.body()->rootFrame()->childFrames().isEmpty()
                            ? nullptr
                            : qobject_cast<QTextTable *>(doc.body()->rootFrame()->childFrames().first());
    QTextTableFormat f = table->format();
    f.setCellSpacing(1);
    f.setCellPadding(2);
    table->setFormat(f);
    return save(doc, Format::Native);
}

// The native sample with one attribute of the first element set to value.
QByteArray withAttribute(const QByteArray &element, const QByteArray &attribute, const QByteArray &value)
{
    QByteArray data = sampleNative();
    // The leading space keeps a longer name with the same ending from matching. at is the place of
    // that space, and at + attribute.size() + 3 skips the space, the name, the equals sign and the
    // opening quote: for border that is at + 9, the first character of the value, from where the
    // closing quote is looked for.
    const qsizetype start = data.indexOf('<' + element + ' ');
    const qsizetype at = data.indexOf(' ' + attribute + "=\"", start);
    const qsizetype end = data.indexOf('"', at + attribute.size() + 3);
    // An attribute found only behind the tag's closing bracket belongs to a later element and
    // counts as absent. It is then put in right after the element's name, so that the other
    // element keeps its value.
    if (start < 0 || at < 0 || at > data.indexOf('>', start))
        return data.replace('<' + element + ' ', '<' + element + ' ' + attribute + "=\"" + value + "\" ");
    return data.replace(at, end - at + 1, ' ' + attribute + "=\"" + value + '"');
}

QByteArray withTableAttribute(const QByteArray &attribute, const QByteArray &value)
{
    return withAttribute("table", attribute, value);
}

QByteArray withPageAttribute(const QByteArray &attribute, const QByteArray &value)
{
    return withAttribute("page", attribute, value);
}

QByteArray sampleRtf()
{
    Document doc;
    sample::buildCard(doc);
    return save(doc, Format::Rtf);
}

// What one load and layout came to. For a refused file pages stays 0 and pagesValid false, since
// no layout is tried.
struct Outcome {
    bool loaded = false;
    QString error;
    int pages = 0;
    bool pagesValid = false;
};

// Loads and, when loaded, lays the pages out as printing does.
Outcome loadAndPaginate(const QByteArray &data, Format format)
{
    Outcome o;
    Document doc;
    o.loaded = load(doc, data, format, &o.error);
    if (!o.loaded) {
        // A refusal keeps nothing of the file.
        if (!doc.isEmpty() || !doc.variables().isEmpty() || !doc.pictures().isEmpty() ||
            doc.parts().size() != 1)
            o.error = QStringLiteral("refused, but the document kept content");
        return o;
    }
    PageRenderer pages(doc);
    o.pages = pages.pageCount();
    o.pagesValid = pages.isValid();
    if (!o.pagesValid)
        o.error = pages.errorString();
    return o;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot named like it with _data at the end, and just
// once where there is none, as for oneRuleForBothReaders.
class TestWpHostile : public QObject {
    Q_OBJECT

private slots:
    // The files that once hung the program, and their kin.
    void damagedNativeFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("loads");
        // The loads column follows one rule for numbers: nan and inf are refused, while a finite
        // number, however absurd, is expected to load and still give pages that can be laid out.
        QTest::newRow("table spacing nan") << withTableAttribute("spacing", "nan") << false;
        QTest::newRow("table padding int min") << withTableAttribute("padding", "-2147483648") << true;
        QTest::newRow("table padding huge") << withTableAttribute("padding", "1e308") << true;
        QTest::newRow("table border inf") << withTableAttribute("border", "inf") << false;
        QTest::newRow("column width nan") << withTableAttribute("widths", "1:nan;1:20;1:20") << false;
        QTest::newRow("column width huge") << withTableAttribute("widths", "1:1e300;2:1e9;0:1") << true;
        QTest::newRow("columns absurd") << withTableAttribute("columns", "2147483647") << true;
        QTest::newRow("paper width zero") << withPageAttribute("width", "0") << true;
        QTest::newRow("paper height int min") << withPageAttribute("height", "-2147483648") << true;
        QTest::newRow("margins wider than the paper") << withPageAttribute("left", "2000000000") << true;
        QTest::newRow("header far down") << withPageAttribute("header", "2147483647") << true;
        QByteArray spacedBlock = sampleNative();
        // QByteArray::replace changes every match, so each p tag saved without attributes gets the
        // bad values, and tags with attributes stay as they are.
        spacedBlock.replace("<p>", "<p before=\"1e300\" after=\"-1e300\" indent=\"1e200\">");
        QTest::newRow("paragraph spacings huge") << spacedBlock << true;
        QByteArray nanIndent = sampleNative();
        nanIndent.replace("<p>", "<p left=\"nan\">");
        QTest::newRow("paragraph indent nan") << nanIndent << false;
        QByteArray fontSize = sampleNative();
        fontSize.replace("size=\"11\"", "size=\"1e30\"");
        QTest::newRow("font size huge") << fontSize << true;
        QByteArray lineHeight = sampleNative();
        lineHeight.replace("<p>", "<p line=\"inf:1\">");
        QTest::newRow("line height inf") << lineHeight << false;
        QByteArray tabs = sampleNative();
        // 5000 stops of 8 bytes make an attribute of 40,000 bytes, so the row tests the time taken
        // as well as the values.
        tabs.replace("<p>", "<p tabs=\"" + QByteArray("1e300:9;").repeated(5000) + "\">");
        QTest::newRow("thousands of tabs") << tabs << true;
        QByteArray list = sampleNative();
        list.replace("<p>", "<p list=\"-1\" list-indent=\"2147483647\">");
        QTest::newRow("list indent absurd") << list << true;
        // The tags are balanced, 5000 pairs of table and cell opened and closed again, so a
        // refusal cannot be put down to a syntax error; what is unusual is the depth.
        QByteArray nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kvwp version=\"1\"><part kind=\"body\">" +
                            QByteArray("<table rows=\"1\" columns=\"1\"><cell row=\"0\" column=\"0\">").repeated(5000) +
                            QByteArray("</cell></table>").repeated(5000) + "</part></kvwp>";
        QTest::newRow("tables nested deep") << nested << false;
    }
    void damagedNativeFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, loads);
        QElapsedTimer clock;
        clock.start();
        const Outcome o = loadAndPaginate(data, Format::Native);
        QCOMPARE(o.loaded, loads);
        if (loads) {
            QVERIFY2(o.pagesValid, qPrintable(o.error));
            QVERIFY(o.pages >= 1 && o.pages <= PageRenderer::MaxPages);
        } else {
            // The fixed beginning shows that the reader itself refused the file; the message
            // loadAndPaginate sets when content was kept fails here.
            QVERIFY2(o.error.startsWith(QStringLiteral("Dokument beschädigt")), qPrintable(o.error));
        }
        QVERIFY2(clock.elapsed() < 20000, "took too long");
    }

    // There is no loads column: a damaged RTF file may load or be refused, and damagedRtfFiles
    // accepts either, as long as the pages are laid out or an error is given.
    void damagedRtfFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A template for a row of two cells: %1 sets the cell gap, %2 the row height and %3 the
        // right edge of the first cell, while the second edge stays at 6000. QByteArray has no
        // arg(), so each row fills a copy with replace().
        const QByteArray table = "\\trowd\\trgaph%1\\trrh%2\\cellx%3\\cellx6000\n\\intbl A\\cell B\\cell\\row\n";
        auto rtf = [](const QByteArray &body) { return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + body + "}"; };
        QTest::newRow("cell gap int min")
            << rtf(QByteArray(table).replace("%1", "-2147483648").replace("%2", "300").replace("%3", "3000"));
        QTest::newRow("row height int min")
            << rtf(QByteArray(table).replace("%1", "100").replace("%2", "-2147483648").replace("%3", "3000"));
        QTest::newRow("cell edge huge")
            << rtf(QByteArray(table).replace("%1", "100").replace("%2", "300").replace("%3", "2147483647"));
        QTest::newRow("paper and margins") << rtf("\\paperw0\\paperh-5\\margl99999999\\margt2147483647 Text\\par");
        QTest::newRow("font size and spacings")
            << rtf("\\fs2147483647\\sb2147483647\\sa-2147483648\\li-2147483648\\fi2147483647 Text\\par");
        QTest::newRow("tab stops") << rtf(QByteArray("\\tx2147483647").repeated(20000) + " Text\\par");
        QTest::newRow("picture size") << rtf("{\\pict\\pngblip\\picwgoal2147483647\\pichgoal-2147483648 " +
                                              sample::png(Qt::red).toHex() + "}");
        // 100,000 groups are opened, and the one brace that rtf() adds at the end closes just one
        // of them, so the file also ends inside open groups.
        QTest::newRow("groups nested deep") << rtf(QByteArray("{").repeated(100000) + "x");
    }
    void damagedRtfFiles()
    {
        QFETCH(QByteArray, data);
        QElapsedTimer clock;
        clock.start();
        const Outcome o = loadAndPaginate(data, Format::Rtf);
        if (o.loaded) {
            QVERIFY2(o.pagesValid, qPrintable(o.error));
            QVERIFY(o.pages >= 1 && o.pages <= PageRenderer::MaxPages);
        } else {
            QVERIFY(!o.error.isEmpty());
        }
        QVERIFY2(clock.elapsed() < 20000, "took too long");
    }

    // Both readers bring a value out of range to the same place.
    void oneRuleForBothReaders()
    {
        Document native, rtf;
        QVERIFY(load(native, withPageAttribute("left", "2000000000"), Format::Native));
        QVERIFY(load(rtf, "{\\rtf1\\paperw11906\\paperh16838\\margl2000000000 x}", Format::Rtf));
        QCOMPARE(native.pageSetup().marginLeft, rtf.pageSetup().marginLeft);
        // The margins are cut back until a strip of MinTextTwips is left for the text: together
        // they take the paper's 11906 twips less that strip, however large the number in the file
        // was.
        QCOMPARE(native.pageSetup().marginLeft + native.pageSetup().marginRight,
                 11906 - bounds::MinTextTwips);
        // A valid file keeps its values.
        Document card;
        sample::buildCard(card);
        Document again;
        QVERIFY(load(again, save(card, Format::Native), Format::Native));
        // Saved, loaded and saved again, the card must give the same bytes, so a value that the
        // range checks changed or the reader dropped would show.
        QCOMPARE(save(again, Format::Native), save(card, Format::Native));
    }

    // Mutations of a valid report card: each ends in time with a document whose
    // pages can be laid out, or with a refusal that keeps nothing.
    void mutatedFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QByteArrayList>("tokens");
        // The tokens are pieces of the format's own syntax, handed to the mutator with the seed.
        // Beside ordinary tags there are a reference to character 0, which XML forbids, and the
        // openings of a comment and a CDATA section without their ends.
        QTest::newRow("native") << int(Format::Native) << sampleNative()
                                << QByteArrayList{"<table rows=\"3\" columns=\"2\">", "</table>", "<p>", "</p>",
                                                  "<cell row=\"0\" column=\"0\">", "</cell>", "<part kind=\"body\">",
                                                  "\"", "<", ">", "/>", "&#0;", "<!--", "<![CDATA["};
        QTest::newRow("rtf") << int(Format::Rtf) << sampleRtf()
                             << QByteArrayList{"{", "}", "\\par ", "\\trowd", "\\cellx-99999", "\\cell ", "\\row ",
                                               "\\intbl ", "\\pict ", "{\\*\\bkmkstart x}", "{\\field{\\*\\fldinst ",
                                               "\\u-1?", "\\bin9999 ", "\\'"};
    }
    void mutatedFiles()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, seed);
        QFETCH(QByteArrayList, tokens);
        kvtest::Mutator mutator(seed, tokens);
        kvtest::Watchdog watchdog(std::chrono::seconds(60));
        int loaded = 0, refused = 0;
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = mutator.next();
            // The watchdog is armed anew for each mutation under a name such as "native mutation
            // 17", which tells the mutations apart, and it is disarmed before the checks.
            watchdog.arm(QStringLiteral("%1 mutation %2").arg(QString::fromLatin1(QTest::currentDataTag())).arg(i));
            const Outcome o = loadAndPaginate(data, Format(format));
            watchdog.disarm();
            if (o.loaded) {
                QVERIFY2(o.pagesValid, qPrintable(QStringLiteral("mutation %1").arg(i)));
                ++loaded;
            } else {
                // A refusal must give its reason, and a message beginning with "refused" is the
                // mark loadAndPaginate sets for a document that kept content.
                QVERIFY2(!o.error.isEmpty() && !o.error.startsWith(QStringLiteral("refused")),
                         qPrintable(QStringLiteral("mutation %1: %2").arg(i).arg(o.error)));
                ++refused;
            }
        }
        // The mutations reach both outcomes, or they test little.
        QVERIFY(loaded > 0);
        // Only the native format must refuse some of the 300; RTF passes even when every mutation
        // loads.
        if (format == int(Format::Native))
            QVERIFY(refused > 0);
    }

    // Layout's own guard, for documents the program builds itself.
    void layoutStopsWithAnError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("measure not a number") << 0;
        QTest::newRow("far too many pages") << 1;
    }
    void layoutStopsWithAnError()
    {
        QFETCH(int, kind);
        Document doc;
        Builder b(doc);
        // The spacing is set on the table format directly, since the native reader refuses nan and
        // would not let it get as far as layout.
        if (kind == 0) {
            b.table(2, 2);
            QTextTableFormat f = b.currentTable()->format();
            f.setCellSpacing(qQNaN());
            b.currentTable()->setFormat(f);
            b.endTable();
        } else {
            QTextBlockFormat newPage;
            newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // The loop runs MaxPages + 1 times, each paragraph asking for a new page, so the limit
            // is passed: a limit of 3 would get four paragraphs.
            for (int i = 0; i <= PageRenderer::MaxPages; ++i)
                b.paragraph(newPage).text(QStringLiteral("Seite"));
        }
        PageRenderer pages(doc);
        QVERIFY(!pages.isValid());
        QVERIFY(!pages.errorString().isEmpty());
        // A failed layout still counts one page, and that page can be rendered, so a caller does
        // not meet a renderer without pages.
        QCOMPARE(pages.pageCount(), 1);
        QVERIFY(!pages.renderPage(0, 30, PaintTarget::Printer).isNull());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
        QString error;
        QVERIFY(!writePdf(pages, pdf, PdfOptions(), &error));
        QCOMPARE(error, pages.errorString());
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

KV_TEST_MAIN(TestWpHostile)
#include "tst_wphostile.moc"
