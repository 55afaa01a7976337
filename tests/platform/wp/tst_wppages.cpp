/*
 * Checks that documents built in memory reach paper as they were laid out. The layout tests give a
 * Document to a PageRenderer and compare its page count, the positions locate() finds and the
 * images renderPage() paints with expected values. Where a file is written, through writePdf,
 * PdfWriter or a QPrinter set to PDF output, it is read back with outside tools such as pdftotext
 * and pdfinfo, which must be installed. Lengths are mostly twips, 20 to the point and 1440 to the
 * inch, and the renderer counts pages from 0 while the PDF tools count from 1. Tests of page
 * breaks first search for the amount of text that puts a break where they need it, since that
 * depends on the fonts.
 */
#include "SampleCard.h"
#include "platform/wp/Fonts.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QFile>
#include <QRegularExpression>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTextBlock>

#ifndef Q_OS_WIN
#include <sys/stat.h>
// The Unix mode bits of a file or folder; -1 when it does not exist.
static int unixMode(const QString &path)
{
    struct stat st {};
    // The mask keeps the nine permission bits and drops the file type, so a plain file compares
    // directly with a value such as 0600, and -1 cannot be mistaken for a mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
#endif


using namespace wp;

namespace {

using kvtest::pdfInfo;
using kvtest::pdfPages;
using kvtest::pdfText;
const auto run = kvtest::runTool;

// Top of the line holding the text on page `page` (from 1), in points, by pdftotext's bounding boxes.
double pdfTextTop(const QString &file, int page, const QString &word)
{
    // With -bbox, pdftotext writes one word element for each word with its box in points, measured
    // from the top left of the page. The same number for -f and -l limits the run to one page, and
    // the final dash sends the result to standard output.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                           QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    // Captures 1 to 3 are the left edge, the top edge and the text. The text is compared as a
    // whole, so the word searched for must be a single word without spaces, and the first match on
    // the page counts.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == word)
            return m.captured(2).toDouble();
    }
    // No position on the page is negative, so a caller can tell a missing word by testing for a
    // value above 0.
    return -1;
}


}  // namespace

class TestWpPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void units_data()
    {
        QTest::addColumn<double>("cm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        // The expected pixels are cm / 2.54 * dpi, rounded to the nearest whole number: 600 / 2.54
        // is 236.2 and gives 236, while 96 / 2.54 is 37.8 and gives 38, so cutting off the
        // fraction would fail.
        QTest::newRow("1 cm at 600 dpi") << 1.0 << 600 << 236;
        QTest::newRow("1 cm at 96 dpi") << 1.0 << 96 << 38;
        QTest::newRow("15 cm at 600 dpi") << 15.0 << 600 << 3543;
        // 0.42 mm are 0.042 cm, and 0.042 / 2.54 * 1440 is 23.8, so 24. At 1440 dpi a pixel is one
        // twip.
        QTest::newRow("0.42 mm pen") << 0.042 << 1440 << 24;
    }
    void units()
    {
        QFETCH(double, cm);
        QFETCH(int, dpi);
        QFETCH(int, pixels);
        QCOMPARE(units::cmToPixels(cm, dpi), pixels);
        // 1440 / 2.54 is 566.9, rounded to 567. This and the lines below do not depend on the row
        // and are simply checked again with each one.
        QCOMPARE(units::cmToTwips(1.0), 567);
        QCOMPARE(units::tenthMmToTwips(1500), units::cmToTwips(15.0));
        QCOMPARE(units::mmToTwips(8), units::cmToTwips(0.8));
        // 1417 twips are 70.85 points. Going through whole points would come back as 71 * 20 =
        // 1420, so the fraction has to survive the way there and back.
        QCOMPARE(units::pointsToTwips(units::twipsToPoints(1417)), 1417);
    }

    void windowsFontsMapToMetricTwins()
    {
        // The substitutes must be installed before the QFontInfo check below, which reports the
        // font really used for Arial and not the one asked for. It passes only where Liberation
        // Sans is installed.
        installFontSubstitutes();
        QCOMPARE(substituteFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
        QCOMPARE(substituteFamily(QStringLiteral("Calibri")), QStringLiteral("Carlito"));
        QCOMPARE(substituteFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
        // A family that needs no substitute comes back under its own name.
        QCOMPARE(substituteFamily(QStringLiteral("Liberation Sans")), QStringLiteral("Liberation Sans"));
        QFont arial(QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
        // a font that does not exist still lays out
        Document doc;
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Gibt Es Nicht")});
        Builder(doc).text(QStringLiteral("Text"), f);
        PageRenderer pages(doc);
        QCOMPARE(pages.pageCount(), 1);
        QCOMPARE(pages.locate(QStringLiteral("Text")).page, 0);
    }

    void cardPaginatesWithHeadersFootersAndRepeatedHeaderRow()
    {
        Document doc;
        sample::buildCard(doc);
        PageRenderer pages(doc);
        QCOMPARE(pages.pageCount(), 2);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("karte.pdf"));
        QString error;
        // The first option comes back as the PDF's title and the second as its creator; the third
        // is the PDF/A switch, which is off here and on in pdfA().
        QVERIFY2(writePdf(pages, file, PdfOptions{QStringLiteral("Zeugnis"), QStringLiteral("Klarventa"), false, 1200}, &error),
                 qPrintable(error));
        // The variable holds the path for a copy to look at after the run. QFile::copy does not
        // overwrite, so a file already at that path stays as it is.
        if (qEnvironmentVariableIsSet("KV_KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("KV_KEEP_PDF"));
#ifndef Q_OS_WIN
        QCOMPARE(unixMode(file), 0600);  // a pupil's report card: the user's alone
#endif
        QCOMPARE(pdfPages(file), 2);
        QCOMPARE(pdfInfo(file, QStringLiteral("Title")), QStringLiteral("Zeugnis"));
        QCOMPARE(pdfInfo(file, QStringLiteral("Creator")), QStringLiteral("Klarventa"));
        // This is A4 in points: 11906 x 16838 twips divided by 20 are 595.3 x 841.9.
        QVERIFY(pdfInfo(file, QStringLiteral("Page size")).startsWith(QLatin1String("595 x 842")));
        const QString one = pdfText(file, 1), two = pdfText(file, 2);
        QVERIFY(one.contains(QLatin1String("Erste Kopfzeile")));
        // The first page has a header of its own, so the header of the following pages may not
        // show there, while page two must have it.
        QVERIFY(!one.contains(QLatin1String("Folgekopf")));
        QVERIFY(two.contains(QLatin1String("Folgekopf")));
        QVERIFY(one.contains(QLatin1String("Seite 1 von 2")));
        QVERIFY(two.contains(QLatin1String("Seite 2 von 2")));
        QVERIFY(one.contains(QStringLiteral("Zeugnis für Anna Beispiel")));
        // the table's header row repeats on the second page
        QVERIFY(two.contains(QLatin1String("Fach")) && two.contains(QLatin1String("Note")));
        QVERIFY(two.contains(QLatin1String("Schlusszeile")));
        // field markers are never on paper
        QVERIFY(!one.contains(QLatin1Char('[')));

        // text positions: the renderer's position equals the PDF's
        const PageRenderer::Location loc = pages.locate(QStringLiteral("Schlusszeile"));
        // Page 1 for the renderer is the second page, which is why pdfTextTop is asked for page 2
        // below.
        QCOMPARE(loc.page, 1);
        const double top = pdfTextTop(file, 2, QStringLiteral("Schlusszeile"));
        QVERIFY(top > 0);
        // The two positions are in different units, so the renderer's twips are turned into points
        // first. A line of the default font is about 12 points high, so a text that slipped by a
        // whole line would exceed the 6 points allowed.
        QVERIFY2(qAbs(units::twipsToPoints(int(loc.twips.y())) - top) < 6,
                 qPrintable(QStringLiteral("%1 vs %2").arg(units::twipsToPoints(int(loc.twips.y()))).arg(top)));
        // the body starts at the top margin
        const PageRenderer::Location first = pages.locate(QStringLiteral("Zeugnis für"));
        QCOMPARE(first.page, 0);
        // The 20 allowed here are twips, that is one point.
        QVERIFY(qAbs(first.twips.y() - doc.pageSetup().marginTop) < 20);
        QVERIFY(qAbs(first.twips.x() - doc.pageSetup().marginLeft) < 20);
    }

    void printerPathPrintsCopiesInPageOrder()
    {
        Document doc;
        sample::buildCard(doc);
        PageRenderer pages(doc);
        kvtest::CaseFolder folder;
        QPrinter printer(QPrinter::HighResolution);
        // With PDF output a QPrinter needs no installed printer, so the print path can be tested
        // on any machine.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.file(QStringLiteral("druck.pdf")));
        PrintOptions options;
        options.jobTitle = QStringLiteral("ZLS Text Dokument");
        options.copies = 2;
        // Pages are given from 0 and printed in the order of the list, and the whole list is run
        // through once per copy: {1, 0} with two copies gives the pages 2, 1, 2, 1. Copies made
        // page by page would give 2, 2, 1, 1 and fail at the second page.
        options.pages = {1, 0};
        QVERIFY(print(pages, printer, options));
        const QString file = printer.outputFileName();
        QCOMPARE(pdfPages(file), 4);
        // The printed number is the page's place in the document, not in the job: the first sheet
        // still says page 2 of 2.
        QVERIFY(pdfText(file, 1).contains(QLatin1String("Seite 2 von 2")));
        QVERIFY(pdfText(file, 2).contains(QLatin1String("Seite 1 von 2")));
        QVERIFY(pdfText(file, 3).contains(QLatin1String("Seite 2 von 2")));
        QCOMPARE(pdfInfo(file, QStringLiteral("Title")), QStringLiteral("ZLS Text Dokument"));
        // the printer lays out as the PDF does
        const double top = pdfTextTop(file, 1, QStringLiteral("Schlusszeile"));
        QVERIFY(qAbs(units::twipsToPoints(int(pages.locate(QStringLiteral("Schlusszeile")).twips.y())) - top) < 6);
    }

    void oneJobAcrossDocumentsAndPageLists()
    {
        kvtest::CaseFolder folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.file(QStringLiteral("job.pdf")));
        Document first, second;
        sample::buildCard(first, QStringLiteral("Erster Schüler"));
        sample::buildCard(second, QStringLiteral("Zweiter Schüler"));
        PageRenderer a(first), b(second);
        {
            // The braces end the job's life before the file is read back.
            PrintJob job(printer, QStringLiteral("ZLS Klarventa"));
            PrintOptions all;
            QVERIFY(job.addDocument(a, all));
            PrintOptions secondOnly;
            // Of the three entries only 1 exists in a document of two pages, so the two copies
            // give 2 pages. With the 2 pages of the first document the job comes to 4, the number
            // pagesPrinted() must report.
            secondOnly.pages = {1, 7, -1};  // pages outside the document are skipped
            secondOnly.copies = 2;
            QVERIFY(job.addDocument(b, secondOnly));
            QCOMPARE(job.pagesPrinted(), 4);
            QVERIFY(job.finish());
        }
        const QString file = printer.outputFileName();
        QCOMPARE(pdfPages(file), 4);
        QVERIFY(pdfText(file, 1).contains(QStringLiteral("Erster Schüler")));
        QVERIFY(pdfText(file, 3).contains(QLatin1String("Seite 2 von 2")));
        QVERIFY(pdfText(file, 4).contains(QLatin1String("Seite 2 von 2")));
        QCOMPARE(pdfInfo(file, QStringLiteral("Title")), QStringLiteral("ZLS Klarventa"));

        // the PDF writer takes the same page lists
        const QString pdf = folder.file(QStringLiteral("liste.pdf"));
        PdfWriter writer;
        QVERIFY(writer.begin(pdf, PdfOptions()));
        // addPages returns how many pages it took. Repeats count and 8 is outside the document, so
        // {1, 1, 8, 0} gives 3, and the file holds the pages 2, 2, 1.
        QCOMPARE(writer.addPages(a, {1, 1, 8, 0}), 3);
        QVERIFY(writer.finish());
        QCOMPARE(pdfPages(pdf), 3);
        QVERIFY(pdfText(pdf, 2).contains(QLatin1String("Seite 2 von 2")));
        QVERIFY(pdfText(pdf, 3).contains(QLatin1String("Seite 1 von 2")));

        // Nothing taken: no file with an empty page, a file of that name stays, and the reason is given.
        QString error;
        PdfWriter leer;
        QVERIFY(leer.begin(folder.file(QStringLiteral("leer.pdf")), PdfOptions()));
        QVERIFY(!leer.finish(&error));
        QVERIFY2(error.contains(QLatin1String("keine Seite")), qPrintable(error));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("leer.pdf"))));
        PdfWriter ueber;
        // This writer opens the path of the finished list but adds no page. The three pages found
        // afterwards show that neither begin() nor a failed finish() destroys the older file.
        QVERIFY(ueber.begin(pdf, PdfOptions()));
        QVERIFY(!ueber.finish());
        QCOMPARE(pdfPages(pdf), 3);
        // Cleared so that the text checked below can only come from the print job and not from the
        // PDF writer before it.
        error.clear();
        PrintJob nichts(printer, QStringLiteral("leer"));
        QVERIFY(!nichts.finish(&error));
        QVERIFY2(error.contains(QLatin1String("keine Seite")), qPrintable(error));
    }

    void noPrinterGivesMessage()
    {
        // With a printer installed the call below would have no reason to give the message, so the
        // test is skipped there.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("a printer is installed here");
        Document doc;
        Builder(doc).text(QStringLiteral("x"));
        PageRenderer pages(doc);
        QVERIFY(!printWithDialog(nullptr, pages, PrintOptions()));
        // The message is read back from the test's presenter: there must be exactly one, and its
        // instruction names the reason.
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Kein Drucker installiert"));
    }

    void linesStayInsideTheMargins()
    {
        Document doc;
        Builder b(doc);
        // The number is padded to three digits and followed by a space, so that each search text
        // fits one line only: without this, "Zeile 1" would also be found in "Zeile 10".
        for (int i = 0; i < 120; ++i)
            b.text(QStringLiteral("Zeile %1 ").arg(i, 3, 10, QLatin1Char('0'))).paragraph();
        // Both pagination rules are off, so that no line is moved for widow control or keep rules
        // and the page is filled as far as it goes.
        PageRenderer pages(doc, PaginationOptions{false, false});
        const PageSetup &setup = doc.pageSetup();
        // Grows with each line found on the first page, so when the first line on the second page
        // turns up it names the line just before the break.
        int lastOnFirst = -1;
        for (int i = 0; i < 120; ++i) {
            const auto loc = pages.locate(QStringLiteral("Zeile %1 ").arg(i, 3, 10, QLatin1Char('0')));
            if (loc.page == 0)
                lastOnFirst = i;
            if (loc.page == 1) {
                // the next page starts at its top margin, the last line ends above the bottom margin
                QVERIFY(qAbs(loc.twips.y() - setup.marginTop) < 20);
                const auto last = pages.locate(QStringLiteral("Zeile %1 ").arg(lastOnFirst, 3, 10, QLatin1Char('0')));
                const double lineHeight = 240;  // a little more than one line of the default font
                // The two checks enclose the last line: it must end above the bottom margin, and
                // one more line may not have fitted. If the text area ended at 15700 twips, the
                // line's top would have to lie above 15220 and at 15480 at the most.
                QVERIFY(last.twips.y() + lineHeight <= setup.paperHeight - setup.marginBottom + 20);
                QVERIFY(last.twips.y() + 2 * lineHeight > setup.paperHeight - setup.marginBottom);
                break;
            }
        }
    }

    void longParagraphGoesOnAtTheNextPageTop()
    {
        Document doc;
        Builder b(doc);
        // The short lines use up a good part of the first page, so that the long paragraph after
        // them begins there and has to go on over the break.
        for (int i = 0; i < 60; ++i)
            b.text(QStringLiteral("Zeile %1").arg(i)).paragraph();
        QString words;
        for (int i = 0; i < 300; ++i)
            words += QStringLiteral("W%1 ").arg(i, 3, 10, QLatin1Char('0'));
        b.text(words);
        PageRenderer pages(doc);
        QCOMPARE(pages.locate(QStringLiteral("W000")).page, 0);  // not moved as a whole
        QCOMPARE(pages.locate(QStringLiteral("W299")).page, 1);
        // Finds the first word on the second page. The loop stops as soon as it is set, and the
        // word before it is then the last one on the first page.
        int firstOnNext = -1;
        for (int i = 0; i < 300 && firstOnNext < 0; ++i) {
            if (pages.locate(QStringLiteral("W%1").arg(i, 3, 10, QLatin1Char('0'))).page == 1)
                firstOnNext = i;
        }
        const auto top = pages.locate(QStringLiteral("W%1").arg(firstOnNext, 3, 10, QLatin1Char('0')));
        QVERIFY(qAbs(top.twips.y() - doc.pageSetup().marginTop) < 20);
        QVERIFY(qAbs(top.twips.x() - doc.pageSetup().marginLeft) < 20);  // no first-line indent, no gap
        const auto before = pages.locate(QStringLiteral("W%1").arg(firstOnNext - 1, 3, 10, QLatin1Char('0')));
        // 240 twips stand for the height of the line, so this checks its lower end and not just
        // its top.
        QVERIFY(before.twips.y() + 240 <= doc.pageSetup().paperHeight - doc.pageSetup().marginBottom + 20);
        // the document itself is one paragraph still
        QCOMPARE(doc.body()->blockCount(), 61);
    }

    // A page painted again (the next copy, the preview's next look) shows what it showed
    // first, with justified lines and a card's header and footer, and what a fresh
    // renderer of the document shows.
    void pagePaintedAgainIsTheSame()
    {
        Document doc;
        sample::buildCard(doc);
        Builder b(doc);
        QTextBlockFormat justified;
        justified.setAlignment(Qt::AlignJustify);
        b.paragraph(justified).text(QStringLiteral("Sie arbeitet im Unterricht aufmerksam und zuverl\u00E4ssig mit. ").repeated(30));
        PageRenderer pages(doc);
        QVERIFY(pages.pageCount() >= 2);
        for (int page = 0; page < 2; ++page) {
            const QImage first = pages.renderPage(page, 72, PaintTarget::Pdf);
            // QImage compares the pixels, so anything the first painting left behind in the
            // renderer, such as a shifted line or a changed word gap, would show.
            QCOMPARE(pages.renderPage(page, 72, PaintTarget::Pdf), first);
            // A new renderer for each page, so that the second page is also compared with one
            // painted without the first page before it.
            PageRenderer fresh(doc);
            QCOMPARE(fresh.renderPage(page, 72, PaintTarget::Pdf), first);
        }
    }

    void inlinePicturesReachPaper()
    {
        Document doc;
        Builder b(doc);
        b.text(QStringLiteral("Bild: "));
        // one inch: image sizes are in pixels of the default resolution
        QTextImageFormat picture;
        // addPicture stores the bytes in the document and gives the name by which the image format
        // refers to them.
        picture.setName(doc.addPicture(sample::png(Qt::blue, 40)));
        picture.setWidth(96);
        picture.setHeight(96);
        b.cursor().insertImage(picture);
        b.text(QStringLiteral(" Ende"));
        PageRenderer pages(doc);
        const QImage image = pages.renderPage(0, 72, PaintTarget::Pdf);
        // Counts the pixels of pure blue in the upper quarter of the page, where the picture
        // stands. 72 x 72 are 5184; the limits of 3600 and 6400 leave room for blended edge
        // pixels, which do not count.
        int blue = 0;
        for (int y = 0; y < image.height() / 4; ++y)
            for (int x = 0; x < image.width(); ++x)
                blue += image.pixelColor(x, y) == QColor(Qt::blue);
        // one inch at 72 dpi: about 72 x 72 pixels, drawn from the document's picture store
        QVERIFY2(blue > 60 * 60 && blue < 80 * 80, qPrintable(QString::number(blue)));
    }

    void pdfA()
    {
        Document doc;
        Builder(doc).text(QStringLiteral("Archiv"));
        PageRenderer pages(doc);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("a.pdf"));
        QVERIFY(writePdf(pages, file, PdfOptions{QStringLiteral("T"), QStringLiteral("Zeugnisprogramm"), true, 1200}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The metadata are searched for in the raw bytes of the file, which works only as long as
        // they are written uncompressed.
        const QByteArray pdf = f.readAll();
        // The key by which a PDF/A file states in its metadata which part of the standard it
        // follows.
        QVERIFY(pdf.contains("pdfaid:part"));
        QVERIFY(run(QStringLiteral("pdffonts"), {file}).contains(QLatin1String("yes")));  // embedded
        // The program is the producer, in the info dictionary and the metadata alike,
        // and the file still reads after the change.
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+Zeugnisprogramm"))), qPrintable(info));
        QVERIFY(pdf.contains("pdf:Producer=\"Zeugnisprogramm\""));
        // The library's own name may not stay behind as a second producer entry beside the
        // program's.
        QVERIFY(!pdf.contains("Producer=\"Qt"));
        QVERIFY(run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QLatin1String("Archiv")));
    }

    void pageHookGetsRectAndResolution()
    {
        Document doc;
        sample::buildCard(doc);
        PageRenderer pages(doc);
        QList<PagePaintInfo> calls;
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        const PageHook frame = sample::frameHook(red);
        // The hook notes the call and then passes it on to the frame hook, so one rendering serves
        // both the checks of the values and those of the painted pixels.
        pages.setPageHook([&](const PagePaintInfo &info) {
            calls.append(info);
            frame(info);
        });
        const QImage image = pages.renderPage(0, 150, PaintTarget::Pdf);
        // One page was rendered, so the hook must have run once, although the document has two
        // pages.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].xRes, 150);
        QCOMPARE(calls[0].pageIndex, 0);
        QCOMPARE(calls[0].pageCount, 2);
        QCOMPARE(calls[0].target, PaintTarget::Pdf);
        // The hook's page rectangle is the whole image from 0, 0 and not the area inside the
        // margins, so positions on the paper can be given from its edge.
        QCOMPARE(calls[0].pageRect, image.rect());
        // the picture at 15 cm / 24 cm, the frame 2 cm from the left edge
        QCOMPARE(image.pixelColor(calls[0].x(16.5), calls[0].y(25.5)), QColor(Qt::red));
        QCOMPARE(image.pixelColor(calls[0].x(2.0), calls[0].y(10)), QColor(Qt::black));
        // 1 cm at 150 dpi is 59.06 pixels, rounded to 59.
        QCOMPARE(calls[0].x(1.0), 59);
    }

    void keepRulesMoveParagraphs_data()
    {
        QTest::addColumn<int>("rule");  // 0 keep together, 1 keep with next, 2 widow control only
        QTest::newRow("keep together") << 0;
        QTest::newRow("keep with next") << 1;
        QTest::newRow("widow control") << 2;
    }
    void keepRulesMoveParagraphs()
    {
        QFETCH(int, rule);
        // n filler lines, then the paragraph under test
        auto build = [&](Document &doc, int fillers, bool withRule) {
            // The text is the same with and without the rule. That is why a filler count found
            // with the plain document also holds for the ruled one.
            Builder b(doc);
            for (int i = 0; i < fillers; ++i)
                b.text(QStringLiteral("Zeile %1").arg(i)).paragraph();
            QTextBlockFormat f;
            if (withRule && rule == 0)
                f.setProperty(KeepTogetherProperty, true);
            if (withRule && rule == 1)
                f.setProperty(KeepWithNextProperty, true);
            b.paragraph(f);
            // The paragraph after the heading gets a fresh block format, so that the
            // keep-with-next property stays on the heading alone.
            if (rule == 1)
                b.text(QStringLiteral("Überschrift")).paragraph(QTextBlockFormat()).text(QStringLiteral("Absatz nach"));
            else
                b.text(QStringLiteral("Langer Absatz ") + QStringLiteral("mit vielen Wörtern ").repeated(rule == 2 ? 5 : 12) +
                       QStringLiteral("ENDE"));
        };
        // probe is the start of what must stay together and after is its end: the heading and its
        // successor, or the first and last words of one paragraph.
        const QString probe = rule == 1 ? QStringLiteral("Überschrift") : QStringLiteral("Langer Absatz");
        const QString after = rule == 1 ? QStringLiteral("Absatz nach") : QStringLiteral("ENDE");
        const PaginationOptions none{false, false};
        // find the filler count that leaves the paragraph (or its successor) split over the
        // break; the widow case uses a paragraph of two lines, so any split leaves one alone
        int fillers = -1;
        // Takes the smallest count from 40 to 89 that puts the start on the first page and the end
        // on the second; setting fillers ends the loop. How many lines fit depends on the font, so
        // the number is searched for and not fixed.
        for (int n = 40; n < 90 && fillers < 0; ++n) {
            Document plain;
            build(plain, n, false);
            PageRenderer pages(plain, none);
            if (pages.locate(probe).page != 0 || pages.locate(after).page != 1)
                continue;
            fillers = n;
        }
        QVERIFY(fillers > 0);
        Document ruled;
        build(ruled, fillers, true);
        // Widow control is on only for its own row, so that in the other two a move can come from
        // the keep rule alone.
        PageRenderer with(ruled, PaginationOptions{rule == 2, true});
        QCOMPARE(with.locate(probe).page, 1);
        // The paragraph has to begin right at the top margin, so the move may leave no gap above
        // it.
        QVERIFY(qAbs(with.locate(probe).twips.y() - ruled.pageSetup().marginTop) < 20);
        // the source document is untouched
        QVERIFY(!(ruled.body()->find(probe).block().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
        // the keep attributes survive the native format and do not make the paragraph one line
        Document loaded;
        // Goes through save() and load() with their default format and then checks the properties
        // themselves before the layout is tried again.
        QVERIFY(load(loaded, save(ruled)));
        const QTextBlockFormat f = loaded.body()->find(probe).block().blockFormat();
        // Each property must be set in its own row only, so in the widow control row both are
        // false.
        QCOMPARE(f.boolProperty(KeepTogetherProperty), rule == 0);
        QCOMPARE(f.boolProperty(KeepWithNextProperty), rule == 1);
        QVERIFY(!f.nonBreakableLines());
        PageRenderer again(loaded, PaginationOptions{rule == 2, true});
        QCOMPARE(again.locate(probe).page, 1);
    }

    // A heading kept with a two-line paragraph that the widow rule moves whole: both go
    // to the next page together, with no page for the heading alone.
    void headingFollowsParagraphMovedWhole()
    {
        auto build = [](Document &doc, int fillers) {
            Builder b(doc);
            for (int i = 0; i < fillers; ++i)
                b.text(QStringLiteral("Zeile %1").arg(i)).paragraph();
            QTextBlockFormat heading;
            heading.setProperty(KeepWithNextProperty, true);
            // The heading's own format carries the rule, and the paragraph after it starts with a
            // plain one.
            b.paragraph(heading).text(QStringLiteral("Bemerkungen"));
            b.paragraph(QTextBlockFormat())
                .text(QStringLiteral("Anfang ") + QStringLiteral("mit vielen Wörtern ").repeated(8) + QStringLiteral("ENDE"));
        };
        // the filler count that puts the heading and the paragraph's first line on the
        // first page and its last line on the second
        int fillers = -1;
        for (int n = 40; n < 90 && fillers < 0; ++n) {
            Document plain;
            build(plain, n);
            // The search runs with both rules off, because with them on the split it looks for
            // would already have been mended.
            PageRenderer pages(plain, PaginationOptions{false, false});
            if (pages.locate(QStringLiteral("Bemerkungen")).page == 0 && pages.locate(QStringLiteral("Anfang")).page == 0 &&
                pages.locate(QStringLiteral("ENDE")).page == 1)
                fillers = n;
        }
        QVERIFY(fillers > 0);
        Document doc;
        build(doc, fillers);
        // With the default options both rules act on each other: moving the paragraph whole for
        // its lonely last line parts it from the heading, so the heading has to be judged by the
        // paragraph's new place, not by where it stood before.
        PageRenderer pages(doc);
        QCOMPARE(pages.locate(QStringLiteral("Bemerkungen")).page, 1);
        QCOMPARE(pages.locate(QStringLiteral("Anfang")).page, 1);
        QCOMPARE(pages.locate(QStringLiteral("ENDE")).page, 1);
        // Two pages show that the heading shares the second page with its paragraph; one page each
        // would give three.
        QCOMPARE(pages.pageCount(), 2);
    }

    // Many keep rules over several pages, several of them at page breaks: every rule
    // holds on the printed pages, also where one move pushes the next paragraph of a
    // rule over the following break.
    void keepRulesHoldOnEveryPage()
    {
        const int groups = sample::KeepRuleGroups;
        const auto build = sample::buildKeepRules;
        const auto broken = sample::brokenKeepRules;
        int apart = 0;
        const int lead = sample::keepRulesLead(&apart);
        // With fewer than 3 the case would say too little about rules that affect one another, so
        // the test stops here.
        QVERIFY2(apart >= 3, qPrintable(QString::number(apart)));
        Document plain;
        // Both documents are built with the same lead and differ in the rules alone, so any
        // difference between the two layouts comes from the rules.
        build(plain, false, lead);
        PageRenderer without(plain, PaginationOptions{false, false});
        Document ruled;
        build(ruled, true, lead);
        PageRenderer with(ruled);
        QCOMPARE(broken(with), 0);
        // Keeping text together only pushes it further down, so the page count may grow but not
        // shrink.
        QVERIFY(with.pageCount() >= without.pageCount());
        // the rules moved paragraphs to later pages
        int moved = 0;
        for (int g = 0; g < groups; ++g) {
            // The x closes the number in the search text: without it "Titel1" would also be found
            // in "Titel10". A comparison that holds adds 1, so each title or paragraph start on a
            // later page than before is counted once.
            for (const QString &probe : {QStringLiteral("Titel%1x").arg(g), QStringLiteral("Anfang%1x").arg(g)})
                moved += with.locate(probe).page > without.locate(probe).page;
        }
        QVERIFY(moved >= 2);
    }

    void rotatedTextAndObjectsTakeTheirRoom()
    {
        Document doc;
        Builder b(doc);
        b.table(1, 1);
        QVERIFY(insertRotatedText(b.cursor(), QStringLiteral("Gedreht"), 90));
        // An angle of 45 degrees is refused and nothing is inserted, so the cell holds the turned
        // word alone.
        QVERIFY(!insertRotatedText(b.cursor(), QStringLiteral("x"), 45));
        b.endTable();
        PageRenderer pages(doc);
        const QImage image = pages.renderPage(0, 100, PaintTarget::Pdf);
        if (qEnvironmentVariableIsSet("KV_KEEP_PDF"))
            image.save(QStringLiteral("/tmp/rot.png"));
        // something is drawn in a column taller than wide
        QRect ink;
        // Unites all dark pixels of the upper left part of the page into one rectangle, leaving
        // out the rows down to 2.6 cm, which are 102 pixels at 100 dpi. The empty rectangle at the
        // start adds nothing to the union.
        for (int y = 0; y < image.height() / 3; ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                if (qGray(image.pixel(x, y)) < 128 && y > units::cmToPixels(2.6, 100))
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // A word written across would be wider than high; more than twice as high as wide can only
        // be the turned one.
        QVERIFY2(ink.height() > ink.width() * 2, qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    }

    void rowHeightsAndTurnedCellsOnPaper()
    {
        Document doc;
        Builder b(doc);
        b.table(2, 2, QStringLiteral("T"));
        b.cell(0, 0).text(QStringLiteral("Kopf")).cell(1, 0).text(QStringLiteral("Zeile"));
        QTextTable *table = b.currentTable();
        b.endTable();
        b.text(QStringLiteral("Danach"));
        PageRenderer before(doc);
        // The position of the text below the table before any change, from which both later moves
        // are measured.
        const double y0 = before.locate(QStringLiteral("Danach")).twips.y();
        setRowHeight(table, 0, units::cmToTwips(3.0), false);
        QTextTableCell turned = table->cellAt(0, 1);
        // format() gives a copy, so the property takes effect only when the format is set on the
        // cell again.
        QTextTableCellFormat cf = turned.format().toTableCellFormat();
        cf.setProperty(CellRotationProperty, 90);
        turned.setFormat(cf);
        QTextCursor(turned.firstCursorPosition()).insertText(QStringLiteral("Senkrecht"));
        PageRenderer after(doc);
        const double y1 = after.locate(QStringLiteral("Danach")).twips.y();
        // the first row is now 3 cm high: the text below moves down by about 3 cm less one line
        QVERIFY2(y1 - y0 > units::cmToTwips(2.2) && y1 - y0 < units::cmToTwips(3.2), qPrintable(QString::number(y1 - y0)));
        // both rows grown: each keeps its own height, the text below moves by both (5 cm
        // less the two lines of text)
        setRowHeight(table, 1, units::cmToTwips(2.0), false);
        PageRenderer both(doc);
        const double y2 = both.locate(QStringLiteral("Danach")).twips.y();
        // 5 cm are 2835 twips; less two lines of about 240 each this leaves about 2355, between
        // the limits of 2154 and 2608. If only one of the two heights counted, the move would be
        // far below the lower limit.
        QVERIFY2(y2 - y0 > units::cmToTwips(3.8) && y2 - y0 < units::cmToTwips(4.6), qPrintable(QString::number(y2 - y0)));
        QVERIFY2(qAbs(both.locate(QStringLiteral("Zeile")).twips.y() - after.locate(QStringLiteral("Zeile")).twips.y()) < 20,
                 "the second row starts where the first one ends");
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("t.pdf"));
        QVERIFY(writePdf(after, file, PdfOptions()));
        // The turned cell must reach the PDF as text that can be searched, not as a picture of it.
        QVERIFY(pdfText(file).contains(QLatin1String("Senkrecht")));
        // the document itself keeps its cell text as it was
        QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("Senkrecht"));
    }

    void objectTextCallbackSeesPageContext()
    {
        Document doc;
        Builder b(doc);
        b.text(QStringLiteral("A")).object({QStringLiteral("SEITENNR"), QString(), QString()});
        QTextBlockFormat brk;
        brk.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        b.paragraph(brk).text(QStringLiteral("B"));
        // The same object stands in the footer as well, which is painted on both pages, while the
        // one in the body belongs to the first page only.
        Builder(doc, Part::Footer).object({QStringLiteral("SEITENNR"), QString(), QString()});
        PageRenderer pages(doc);
        QList<int> seen;
        pages.setObjectText([&](const Document &, const TextObject &o, const PageContext &page) -> std::optional<ObjectDisplay> {
            // Returning no value leaves an object of another name to the renderer.
            if (o.name != u"SEITENNR")
                return std::nullopt;
            seen.append(page.page);
            // The context counts pages from 0, so 1 is added for the reader: page 1 of 2 becomes
            // S2/2.
            return ObjectDisplay{QStringLiteral("S%1/%2").arg(page.page + 1).arg(page.pageCount), {}};
        });
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("ctx.pdf"));
        QVERIFY(writePdf(pages, file, PdfOptions()));
        // The body of the second page holds only a B, so this text comes from the footer and shows
        // that the callback was asked again for that page.
        QVERIFY(pdfText(file, 2).contains(QLatin1String("S2/2")));
        QVERIFY(pdfText(file, 1).contains(QLatin1String("S1/2")));
        QVERIFY(seen.contains(1));
    }

    // A landscape section after a portrait one: each page has its section's paper,
    // on the renderer, in the PDF and after a round trip through the native format.
    void sectionsKeepTheirOwnPaper()
    {
        Document doc;
        Builder b(doc);
        b.text(QStringLiteral("Hochkant")).table(1, 2, QStringLiteral("T")).cell(0, 0).text(QStringLiteral("Zelle")).endTable();
        b.text(QStringLiteral("Quer"));
        QTextCursor at = b.cursor();
        // The section begins at the cursor's paragraph, so the text just written is the first on
        // the new paper. Later calls address the section by the cursor's position.
        doc.startSection(at);
        PageSetup landscape = doc.pageSetupAt(at.position());
        // Landscape is a flag beside the paper size: width and height keep their upright values of
        // 11906 x 16838, and only the renderer's paperTwips() swaps them.
        landscape.landscape = true;
        landscape.marginLeft = 567;
        doc.setPageSetupAt(at.position(), landscape);
        QCOMPARE(doc.sections().size(), 2);
        // The change applies to the new section alone; the start of the document still has the
        // general page setup.
        QCOMPARE(doc.pageSetupAt(0), doc.pageSetup());
        QCOMPARE(doc.pageSetupAt(at.position()), landscape);
        Document loaded;
        QString error;
        QVERIFY2(readNative(loaded, writeNative(doc), &error), qPrintable(error));
        QVERIFY(writeNative(loaded).contains("<newsection"));
        QCOMPARE(loaded.sections().size(), 2);
        QCOMPARE(loaded.sections().at(1).page, landscape);
        QCOMPARE(loaded.body()->toPlainText(), doc.body()->toPlainText());
        // RTF keeps each section's paper, orientation and margins.
        Document viaRtf;
        QVERIFY2(readRtf(viaRtf, writeRtf(doc), &error), qPrintable(error));
        QCOMPARE(viaRtf.sections().size(), 2);
        const PageSetup rtfPage = viaRtf.sections().at(1).page;
        QVERIFY(rtfPage.landscape);
        QCOMPARE(QSize(rtfPage.paperWidth, rtfPage.paperHeight), QSize(11906, 16838));
        QCOMPARE(rtfPage.marginLeft, 567);
        QVERIFY(!viaRtf.pageSetup().landscape);
        // The document, its native copy and its RTF copy all have to pass the same layout checks.
        for (Document *d : {&doc, &loaded, &viaRtf}) {
            PageRenderer pages(*d);
            QCOMPARE(pages.pageCount(), 2);
            QCOMPARE(pages.paperTwips(0), QSize(11906, 16838));
            QCOMPARE(pages.paperTwips(1), QSize(16838, 11906));
            // At 72 dpi a pixel is a point, so the turned A4 page is 842 x 595 pixels.
            QCOMPARE(pages.renderPage(1, 72, PaintTarget::Pdf).size(), QSize(842, 595));
            QCOMPARE(pages.locate(QStringLiteral("Quer")).page, 1);
            QVERIFY(qAbs(pages.locate(QStringLiteral("Quer")).twips.x() - 567) < 20);
            QCOMPARE(pages.locate(QStringLiteral("Zelle")).page, 0);
        }
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("abschnitte.pdf"));
        PageRenderer pages(doc);
        QVERIFY(writePdf(pages, file, PdfOptions()));
        // With -f and -l pdfinfo prints the size of each page in the range in place of one size
        // for the file.
        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                            QStringLiteral("2"), file});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595[.0-9]* x 842"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +842 x 595"))), qPrintable(info));
        QVERIFY(pdfText(file, 1).contains(QStringLiteral("Zelle")));
        QVERIFY(!pdfText(file, 1).contains(QStringLiteral("Quer")));
        QVERIFY(pdfText(file, 2).contains(QStringLiteral("Quer")));
        QVERIFY(!pdfText(file, 2).contains(QStringLiteral("Hochkant")));
    }

    // Appending a document as a section keeps its own paper; an empty document
    // simply takes the appended one.
    void appendedSectionKeepsItsPaper()
    {
        Document other;
        Builder(other).text(QStringLiteral("Anhang"));
        PageSetup a5 = other.pageSetup();
        // A5 in twips: 148 x 210 mm are 8391 x 11906.
        a5.paperWidth = 8391;
        a5.paperHeight = 11906;
        other.setPageSetup(a5);
        Document doc;
        Builder(doc).text(QStringLiteral("Brief"));
        doc.appendSection(other);
        PageRenderer pages(doc);
        QCOMPARE(pages.pageCount(), 2);
        QCOMPARE(pages.paperTwips(1), QSize(8391, 11906));
        QCOMPARE(pages.locate(QStringLiteral("Anhang")).page, 1);
        Document empty;
        empty.appendSection(other);
        // There was no text to set apart, so the appended document's paper becomes the general
        // page setup and no second section is made.
        QVERIFY(!empty.hasSections());
        QCOMPARE(empty.pageSetup(), a5);
        QCOMPARE(empty.body()->toPlainText(), QStringLiteral("Anhang"));
    }

    // Forms often begin with a table: a section that starts with one keeps its paper
    // in the document, through the native format and through RTF.
    void sectionStartingWithATable()
    {
        Document other;
        // The table is the very first thing in the document, so no text stands before it on which
        // the start of the section could be noted.
        Builder(other).table(1, 2, QStringLiteral("Kopf")).cell(0, 0).text(QStringLiteral("Formular")).endTable().text(
            QStringLiteral("Anhang"));
        PageSetup wide = other.pageSetup();
        wide.landscape = true;
        other.setPageSetup(wide);
        Document doc;
        Builder(doc).text(QStringLiteral("Brief"));
        doc.appendSection(other);
        QString error;
        Document native;
        QVERIFY2(readNative(native, writeNative(doc), &error), qPrintable(error));
        Document viaRtf;
        QVERIFY2(readRtf(viaRtf, writeRtf(doc), &error), qPrintable(error));
        for (Document *d : {&doc, &native, &viaRtf}) {
            QCOMPARE(d->sections().size(), 2);
            QVERIFY(d->sections().at(1).page.landscape);
            PageRenderer pages(*d);
            QCOMPARE(pages.pageCount(), 2);
            QCOMPARE(pages.paperTwips(1), QSize(16838, 11906));
            // The table and the text after it must both be on the second page: a section begun
            // only behind the table would leave the form on the letter's paper.
            QCOMPARE(pages.locate(QStringLiteral("Formular")).page, 1);
            QCOMPARE(pages.locate(QStringLiteral("Anhang")).page, 1);
        }
    }

    void severalDocumentsInOnePdf()
    {
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("serie.pdf"));
        PdfWriter writer;
        QVERIFY(writer.begin(file, PdfOptions()));
        // The document and its renderer live for one turn of the loop only, so addDocument must be
        // done with them when it returns and may not put the work off until finish().
        for (const QString &name : {QStringLiteral("Erster Schüler"), QStringLiteral("Zweiter Schüler")}) {
            Document doc;
            sample::buildCard(doc, name);
            PageRenderer pages(doc);
            writer.addDocument(pages);
        }
        QVERIFY(writer.finish());
        QCOMPARE(writer.pagesWritten(), 4);
        QCOMPARE(pdfPages(file), 4);
        QVERIFY2(pdfText(file, 3).contains(QStringLiteral("Zweiter Schüler")), qPrintable(pdfText(file, 3)));
        // an unwritable place is reported
        PdfWriter bad;
        // The folder does not exist. The result of begin() is passed over here, since the test
        // wants the error from finish(), after pages were added as usual, and with the name of the
        // file in it.
        bad.begin(folder.file(QStringLiteral("fehlt/x.pdf")), PdfOptions());
        Document doc;
        Builder(doc).text(QStringLiteral("x"));
        PageRenderer pages(doc);
        bad.addDocument(pages);
        QString error;
        QVERIFY(!bad.finish(&error));
        QVERIFY(error.contains(QLatin1String("x.pdf")));
    }
};

// The class is declared in a .cpp file, so the moc output for its slots has to be included here at
// the end, once the class is known.
KV_TEST_MAIN(TestWpPages)
#include "tst_wppages.moc"

