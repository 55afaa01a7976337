/*
 * Tests the page-based editor against its printed counterpart and through simulated keys, mouse
 * events and the clipboard. Most layout tests load a sample text into a shown Editor, locate words
 * in its live layout with editorLocation(), and ask a PageRenderer made from the same text where
 * paper puts them. The form tests start from buildForm() and check that edit fields, merged
 * fields, the check box and the choice text keep their markers under editing, copying and undo.
 * Text changed through the document or a Builder is usually followed by refreshPages(), and queued
 * work by processEvents(), before positions or marks are read.
 */
#include "SampleCard.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Ruler.h"
#include "platform/wp/Spelling.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <atomic>
#include <stdexcept>
#include <thread>

// Qt exports this function but declares it in no public header, hence the declaration here. It is
// the resolution that pixel lengths in text formats refer to.
Q_GUI_EXPORT int qt_defaultDpiY();

using namespace wp;

namespace {

// Gives the check box object a visible letter, X for "true" and O for any other parameter. For
// other objects it returns nothing and so leaves their display to the editor.
std::optional<ObjectDisplay> boxes(const Document &, const TextObject &o, const PageContext &)
{
    if (o.name == u"ANKREUZFELD")
        return ObjectDisplay{o.parameter == u"true" ? QStringLiteral("X") : QStringLiteral("O"), {}};
    return std::nullopt;
}

// A form: an edit field, a merged field, a second edit field, a check box and a choice text.
void buildForm(Document &doc)
{
    // The tests count on this make-up: three fields in the order edit, merged, edit, one text
    // object, and one choice text. The first paragraph holds two of the fields, the second holds
    // an edit field that is empty.
    Builder b(doc);
    b.text(QStringLiteral("Name: ")).field(QStringLiteral("Name@schueler"), QStringLiteral("Anna"));
    b.text(QStringLiteral(" Klasse: ")).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"), FieldKind::Merged);
    b.paragraph().text(QStringLiteral("Bemerkung: ")).field(QStringLiteral("Text_Bem@zeugnis"), QString());
    b.paragraph().text(QStringLiteral("Wahl ")).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("false")});
    b.text(QStringLiteral(" Ergebnis: ")).choice(QStringLiteral("versetzt"), QStringLiteral("versetzt,\"nicht versetzt\""));
    b.text(QStringLiteral(" Ende"));
    // Building the form counts as a change. The flag is cleared so that a later isModified()
    // speaks of what the test did; the undo steps of the building remain.
    doc.setModified(false);
}

// An editor in an exposed window. Grabs, mouse positions and the ruler checks need real geometry,
// so the constructor waits for the window. A failed QVERIFY there leaves the constructor alone:
// the failure is recorded and the calling test goes on.
struct Shown {
    Editor editor;
    Shown()
    {
        editor.resize(900, 700);
        editor.setObjectText(boxes);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }
};

// Start of the first match, or -1 when the text is not found. find() searches paragraph by
// paragraph, so a text that spans two of them has no match.
int positionOf(Editor &e, const QString &text)
{
    return e.document()->find(text).selectionStart();
}

// The point lies in the viewport's coordinates, as cursorRect() gives them, halfway down the line.
// A positive dx moves it from the caret's edge into the character that follows, which matters for
// clicks that must hit an object or an anchor.
QPoint pointAt(Editor &e, int position, int dx = 2)
{
    QTextCursor c(e.document());
    c.setPosition(position);
    const QRect r = e.cursorRect(c);
    return QPoint(r.left() + dx, r.center().y());
}

// A field that does not exist yields "<fehlt>", so a comparison with an empty string tells an
// emptied field from a lost one.
QString fieldTextOf(Editor &e, const QString &name)
{
    return fieldText(e.wpDocument(), name).value_or(QStringLiteral("<fehlt>"));
}

// Page and position (twips from the paper's corner) of a text in the editor's page view.
PageRenderer::Location editorLocation(Editor &e, const QString &text)
{
    const QTextCursor found = e.document()->find(text);
    const QTextBlock block = found.block();
    const QTextLayout *tl = block.layout();
    const int rel = found.selectionStart() - block.position();
    // The layout counts from its block's start, so the match is first made relative to the block.
    // The line's y is relative to the block too, and the block's bounding rectangle then takes it
    // into document coordinates.
    const QTextLine line = tl->lineForTextPosition(rel);
    const QRectF br = e.document()->documentLayout()->blockBoundingRect(block);
    const QPointF p = br.topLeft() + QPointF(line.cursorToX(rel), line.y());
    const qreal h = e.document()->pageSize().height();
    // The document is one long column cut at multiples of the page height. With a height of 1123
    // pixels, y = 1200 is on page 1 (counted from 0), 77 pixels from its top; at 96 dots per inch
    // k is 15, which makes 1155 twips.
    const int page = int(p.y() / h);
    const qreal k = 1440.0 / e.layoutDpi(); // the text is laid out at this resolution at every zoom
    return {page, QPointF(p.x() * k, (p.y() - page * h) * k)};
}


// Six words for each group of the sample. The x closes the number: without it a search for
// "Titel1" could stop at "Titel10".
QStringList keepRuleProbes()
{
    QStringList probes;
    for (int g = 0; g < sample::KeepRuleGroups; ++g)
        probes << QStringLiteral("Titel%1x").arg(g) << QStringLiteral("Folgt%1x").arg(g)
               << QStringLiteral("Anfang%1x").arg(g) << QStringLiteral("Ende%1x").arg(g)
               << QStringLiteral("Strich%1x").arg(g) << QStringLiteral("Name%1x").arg(g);
    return probes;
}

// Loads the keep rules' text at the lead-in that breaks most of them without the
// rules, and lets the editor show it; the lead-in, or -1 when too few would break.
int loadKeepRules(Editor &e)
{
    int broken = 0;
    const int lead = sample::keepRulesLead(&broken);
    // Too few broken rules end the condition before loadWith() runs, so the editor keeps its text
    // in that case. Below three, a comparison of screen and paper would prove little, as a
    // pagination without the rules would come out nearly the same.
    if (broken < 3 || !e.loadWith([&](Document &doc) {
            sample::buildKeepRules(doc, true, lead);
            return true;
        }))
        return -1;
    QApplication::processEvents();  // the loaded text is paginated once it is shown
    return lead;
}

// Where the page view shows each probe differs from the printed pages: "probe: screen/paper".
QStringList pagesApart(Editor &e)
{
    QStringList apart;
    // The renderer is made anew at every call, so it sees the text as it is at that moment and
    // can't answer from an earlier pagination. An empty result means agreement on all probes.
    const auto paper = e.createRenderer();
    for (const QString &probe : keepRuleProbes()) {
        const int screen = editorLocation(e, probe).page, printed = paper->locate(probe).page;
        if (screen != printed)
            apart << QStringLiteral("%1: %2/%3").arg(probe).arg(screen).arg(printed);
    }
    return apart;
}

// The texts of the paragraphs that carry a page break before them, and of the tables
// that do ("Tabelle " and their first cell's text).
QStringList pageBreaksIn(const QTextDocument *text)
{
    QStringList found;
    // A page break before a table is stored in the table's frame format and not in a paragraph, so
    // the blocks and the frames are walked separately. Ten characters are enough to tell the
    // sample's paragraphs apart and keep failure messages short.
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            found << b.text().left(10);
    }
    // childFrames() lists the direct children of the root frame, so a table inside another table's
    // cell is not visited.
    for (QTextFrame *frame : text->rootFrame()->childFrames()) {
        if (frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            found << QStringLiteral("Tabelle ") + text->findBlock(frame->firstPosition()).text().left(10);
    }
    return found;
}

}  // namespace

class TestWpEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dragging a column border: between its two columns with the table's width kept,
    // or (the single-cell option) only the left column with the table growing; one
    // undo step takes the drag back.
    void columnBorderDrag_data()
    {
        // Qt Test calls this function first and runs columnBorderDrag() once per row. For columns
        // of 150 each and dx = 60 the rows expect 210, 90, 150 with the table's width kept, or
        // 210, 150, 150 with the table 60 wider; dx = -40 turns the changes round.
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("dx");
        QTest::newRow("zwischen den Spalten") << false << 60;
        QTest::newRow("zwischen den Spalten, schmaler") << false << -40;
        QTest::newRow("nur die linke Spalte") << true << 60;
        QTest::newRow("nur die linke Spalte, schmaler") << true << -40;
    }
    void columnBorderDrag()
    {
        QFETCH(bool, single);
        QFETCH(int, dx);
        Shown shown;
        Editor &e = shown.editor;
        Builder b(e.wpDocument());
        b.text(QStringLiteral("Vor der Tabelle")).table(1, 3, QStringLiteral("T"));
        for (int c = 0; c < 3; ++c)
            b.cell(0, c).text(QStringLiteral("Spalte %1").arg(c));
        b.endTable();
        QTextTable *table = tables(e.document()).first();
        setColumnWidths(table, {150, 150, 150});
        e.refreshPages();
        // Cleared after the table is complete, so that the isModified() further down can stem from
        // the drag alone.
        e.wpDocument().setModified(false);
        e.setResizeSingleCell(single);
        // Measures the laid-out edges, not the widths stored in the table's format, so it shows
        // what the user sees. It is called again after the drag and after the undo.
        auto widths = [&] {
            const ColumnEdges edges = columnEdges(table);
            QList<qreal> w;
            for (int c = 0; c < 3; ++c)
                w.append(edges.right[c] - edges.left[c]);
            return w;
        };
        auto tableWidth = [&] { return e.document()->documentLayout()->frameBoundingRect(table).width(); };
        const QList<qreal> before = widths();
        const qreal widthBefore = tableWidth();
        const ColumnEdges edges = columnEdges(table);
        const QPointF scroll(e.horizontalScrollBar()->value(), e.verticalScrollBar()->value());
        const QRectF box = e.document()->documentLayout()->frameBoundingRect(table);
        // The border is gripped in the middle between the first column's right and the second
        // column's left edge. Edges and frame are in document coordinates; taking off the scroll
        // bars' values turns the point into the viewport's.
        const QPointF from = QPointF((edges.right[0] + edges.left[1]) / 2, box.center().y()) - scroll;
        // Mouse events of a scroll area arrive at its viewport, so they are sent there. The
        // buttons argument is the state after the event, which is why the release passes NoButton.
        auto send = [&](QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, e.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(e.viewport(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Two moves, to half the way and to the whole way. The expected change is dx and not dx
        // and a half, so offsets have to be measured from the press and not added up.
        send(QEvent::MouseMove, from + QPointF(dx / 2, 0), Qt::LeftButton);
        send(QEvent::MouseMove, from + QPointF(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPointF(dx, 0), Qt::NoButton);
        const QList<qreal> after = widths();
        // Two pixels of tolerance cover rounding of the column widths. The third column must not
        // move in either mode; what differs is whether the second column or the table's width
        // takes up the change.
        QVERIFY2(qAbs(after[0] - before[0] - dx) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(before[0]).arg(after[0])));
        QVERIFY(qAbs(after[2] - before[2]) <= 2);
        if (single) {
            QVERIFY(qAbs(after[1] - before[1]) <= 2);
            QVERIFY(qAbs(tableWidth() - widthBefore - dx) <= 3);
        } else {
            QVERIFY(qAbs(after[1] - before[1] + dx) <= 2);
            QVERIFY(qAbs(tableWidth() - widthBefore) <= 3);
        }
        QVERIFY(e.isModified());
        // The drag must leave the cells' texts alone: the word appears once in each of the three
        // cells.
        QCOMPARE(e.document()->toPlainText().count(QStringLiteral("Spalte")), 3);
        // One call has to bring back all three widths, so both moves and the release belong to a
        // single undo step.
        e.undo();
        const QList<qreal> undone = widths();
        for (int c = 0; c < 3; ++c)
            QVERIFY(qAbs(undone[c] - before[c]) <= 1);
    }

    // The rulers: paper and margins at the page's place, the paragraph's indents
    // following zoom; dragging the left indent marker indents the paragraph, undoably.
    void rulersShowAndDragIndents()
    {
        Shown shown;
        Editor &e = shown.editor;
        Builder(e.wpDocument()).text(QStringLiteral("Ein Absatz mit etwas Text"));
        e.refreshPages();
        e.setZoom(100);
        e.setRulersVisible(true);
        Ruler *h = e.ruler(Qt::Horizontal);
        Ruler *v = e.ruler(Qt::Vertical);
        QVERIFY(h && v && h->isVisible() && v->isVisible());
        QCOMPARE(h->width(), e.viewport()->width());
        // QRect::bottom() is the last row that belongs to the rectangle, so the viewport starts
        // one pixel further down, directly under the ruler.
        QCOMPARE(e.viewport()->geometry().top(), h->geometry().bottom() + 1);
        const int dpi = e.screenDpi();
        const QList<int> edges = h->pageEdges();
        QCOMPARE(edges[0], e.pageRect(0).left());
        // pageEdges() runs from the paper's edge to the margins: entry 0 is the paper's left edge,
        // 1 the left margin and 2 the right margin. With no indent set, the left and right markers
        // sit exactly on entries 1 and 2.
        QCOMPARE(edges[1] - edges[0], units::twipsToPixels(e.wpDocument().pageSetup().marginLeft, dpi));
        QCOMPARE(v->pageEdges()[1] - v->pageEdges()[0], units::twipsToPixels(e.wpDocument().pageSetup().marginTop, dpi));
        QCOMPARE(h->markerPosition(Ruler::Marker::Left), edges[1]);
        QCOMPARE(h->markerPosition(Ruler::Marker::Right), edges[2]);

        // drag the left indent 40 pixels to the right
        const int from = h->markerPosition(Ruler::Marker::Left);
        // Near the ruler's lower edge, where a press takes hold of the left indent's marker. The y
        // stays the same for the whole drag.
        const int y = h->height() - 3;
        auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(x, y), h->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(h, &event);
        };
        e.setModified(false);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + 20, Qt::LeftButton);
        send(QEvent::MouseMove, from + 40, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + 40, Qt::NoButton);
        // The drag is in screen pixels, the margin in the document's. At a screen of 96 and a
        // default of 96 the 40 stay 40; at a screen of 120 they become 32. The tolerance of 0.6
        // allows for rounding on the way.
        QVERIFY(qAbs(e.textCursor().blockFormat().leftMargin() - 40.0 * qt_defaultDpiY() / dpi) < 0.6);
        QCOMPARE(h->markerPosition(Ruler::Marker::Left), from + 40);
        QVERIFY(e.isModified());
        // the ruler follows the zoom: the indent doubles on screen
        e.setZoom(200);
        const QList<int> zoomed = h->pageEdges();
        // Measured from the left margin, the indent of 40 pixels becomes 80 at 200 percent.
        // Measuring from the window's edge would mix in the page's own shift under zoom.
        QVERIFY(qAbs(h->markerPosition(Ruler::Marker::Left) - zoomed[1] - 80) <= 2);
        // Zooming is no step of the text's undo stack, so a single undo reaches the indent even
        // though the zoom came after it.
        e.undo();
        QCOMPARE(e.textCursor().blockFormat().leftMargin(), 0.0);
        e.setRulersVisible(false);
        QVERIFY(!h->isVisible());
        QCOMPARE(e.viewport()->geometry().top(), e.contentsRect().top());
    }

    // "Neuer Abschnitt" splits at the cursor's paragraph onto a new page with the
    // section's own page; one undo takes it back. On an empty text nothing is split.
    void newSectionAtTheCursor()
    {
        Shown shown;
        Editor &e = shown.editor;
        // On an empty text the call succeeds without dividing anything, which is why the result is
        // true and hasSections() still false.
        QVERIFY(e.insertSection());
        QVERIFY(!e.wpDocument().hasSections());
        Builder(e.wpDocument()).text(QStringLiteral("Erster Teil"));
        e.refreshPages();
        QTextCursor c(e.document());
        c.movePosition(QTextCursor::End);
        e.setTextCursor(c);
        QVERIFY(e.insertSection());
        e.insertText(QStringLiteral("Zweiter Teil"));
        QCOMPARE(e.wpDocument().sections().size(), 2);
        // The page is read, changed and written for the cursor's position, which lies in the new
        // section. pageSetup() without a position must keep the first section's portrait format.
        PageSetup quer = e.wpDocument().pageSetupAt(e.textCursor().position());
        quer.landscape = true;
        e.wpDocument().setPageSetupAt(e.textCursor().position(), quer);
        QVERIFY(!e.wpDocument().pageSetup().landscape);
        auto pages = e.createRenderer();
        QCOMPARE(pages->pageCount(), 2);
        // A4 turned on its side: 297 mm are 16838 twips, 210 mm are 11906. Only a page of the
        // second section has this size.
        QCOMPARE(pages->paperTwips(1), QSize(16838, 11906));
        e.undo(); // the page of the section
        e.undo(); // the text
        e.undo(); // the section
        QVERIFY(!e.wpDocument().hasSections());
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("Erster Teil"));
    }

    // A picture replaced under its name is shown anew on screen and on paper, not as
    // it was decoded before.
    void replacedPictureIsShownAnew()
    {
        Shown s;
        Editor &e = s.editor;
        Document &doc = e.wpDocument();
        QTextCursor c(doc.body());
        // The size of 72 by 72 points fixes the pixel counts below: 96 by 96 = 9216 on a screen of
        // 96 dots per inch, 72 by 72 = 5184 at 72. The bounds 80 * 80 and 60 * 60 leave room for
        // softened edges.
        doc.insertPicture(c, sample::png(Qt::red, 40), 72, 72);
        const QString name = doc.pictures().firstKey();
        e.refreshPages();
        const auto count = [](const QImage &image, QRgb colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    // A pixel counts when each of its channels is within 40 of the colour's, so
                    // slight changes from scaling still match. The comparison yields 0 or 1 and is
                    // added as such.
                    n += qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                         qAbs(qBlue(p) - qBlue(colour)) < 40;
                }
            return n;
        };
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // Screen and paper are both painted before the exchange. This gives any picture kept from
        // decoding the chance to exist; without it the test would pass even if an old picture were
        // reused.
        QVERIFY(count(e.viewport()->grab().toImage(), red) > 80 * 80);
        auto before = e.createRenderer();
        QVERIFY(count(before->renderPage(0, 72, PaintTarget::Pdf), red) > 60 * 60);

        doc.setPicture(name, sample::png(Qt::blue, 40));
        e.viewport()->update();
        const QImage shot = e.viewport()->grab().toImage();
        // No red at all may be left, which is stricter than finding blue: a picture drawn over a
        // remainder of the old one would fail here.
        QCOMPARE(count(shot, red), 0);
        QVERIFY(count(shot, blue) > 80 * 80);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("bild.pdf"));
        QVERIFY(e.exportPdf(file, PdfOptions()));
        const QString base = folder.file(QStringLiteral("bild"));
        // The PDF is checked through its rendered page. With -singlefile the tool adds no page
        // number and appends the extension itself, so the base name is given without one and
        // ".png" is added when the image is read.
        kvtest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                                                     QStringLiteral("-png"), file, base});
        const QImage paper(base + QStringLiteral(".png"));
        QVERIFY(!paper.isNull());
        QCOMPARE(count(paper, red), 0);
        QVERIFY(count(paper, blue) > 60 * 60);
    }

    void pageViewPaginatesLikePrinterAndPdf()
    {
        Shown s;
        Editor &e = s.editor;
        sample::buildCard(e.wpDocument());
        e.refreshPages();
        // A small red picture for the hook that paints the frame. The hook is set before the
        // renderer is made and before the export, so screen, renderer and PDF are all produced
        // with it in place.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        e.setPageHook(sample::frameHook(red));
        auto pages = e.createRenderer();
        QCOMPARE(e.pageCount(), 2);
        QCOMPARE(pages->pageCount(), 2);
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("e.pdf"));
        QVERIFY(e.exportPdf(file, PdfOptions()));
        QProcess info;
        // A reader independent of the program counts the PDF's pages. If the tool can't be
        // started, waitForFinished() returns false and the test fails here.
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
        // One text near the beginning, one further down and the closing line: a small error in
        // line height would add up over the text and show most in the later ones.
        for (const QString &text : {QStringLiteral("Zeugnis für"), QStringLiteral("Fach 20"), QStringLiteral("Schlusszeile")}) {
            const auto onScreen = editorLocation(e, text);
            const auto onPaper = pages->locate(text);
            QCOMPARE(onScreen.page, onPaper.page);
            // within half a millimetre
            QVERIFY2(qAbs(onScreen.twips.y() - onPaper.twips.y()) < 30 && qAbs(onScreen.twips.x() - onPaper.twips.x()) < 30,
                     qPrintable(QStringLiteral("%1: %2,%3 vs %4,%5").arg(text).arg(onScreen.twips.x()).arg(onScreen.twips.y())
                                    .arg(onPaper.twips.x()).arg(onPaper.twips.y())));
        }
        // the page view paints paper, the hook (frame, picture) and the header
        const QImage shot = e.viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
            shot.save(qEnvironmentVariable("KV_KEEP_PNG") + QStringLiteral("/editor.png"));
        const QRect page = e.pageRect(0);
        QCOMPARE(page.width(), units::twipsToPixels(11906, e.screenDpi()));
        // 1 cm is 38 pixels at 96 per inch and must still be white paper; 2 cm is 76 pixels and
        // must hit the dark line of the frame. Together they fix the frame's place from both
        // sides.
        QCOMPARE(shot.pixelColor(page.left() + units::cmToPixels(1.0, 96), page.top() + 200), QColor(Qt::white));
        QVERIFY(qGray(shot.pixel(page.left() + units::cmToPixels(2.0, 96), page.top() + 300)) < 160);  // the frame
    }

    // The page view breaks the pages where paper does, keep rules and widow control
    // included, after loading, after typing, after undo and after redo; the breaks it
    // sets for that are neither a change of the text nor a step to undo.
    void pageRulesOnScreen()
    {
        Shown s;
        Editor &e = s.editor;
        const int lead = loadKeepRules(e);
        QVERIFY(lead >= 0);
        const QStringList loadedBreaks = pageBreaksIn(e.document());
        // At least three breaks must have been set by the rules, or the agreement with paper would
        // say little about them.
        QVERIFY2(loadedBreaks.size() >= 3, qPrintable(loadedBreaks.join(u',')));
        QCOMPARE(pagesApart(e), QStringList());
        QVERIFY(!e.isModified());
        QVERIFY(!e.document()->isUndoAvailable());
        const QString original = e.document()->toPlainText();
        // Without widow control and keep rules the screen follows paper too.
        e.setPaginationOptions(PaginationOptions{false, false});
        QApplication::processEvents();
        QVERIFY(pageBreaksIn(e.document()) != loadedBreaks);
        QCOMPARE(pagesApart(e), QStringList());
        e.setPaginationOptions(PaginationOptions());
        QApplication::processEvents();
        QCOMPARE(pageBreaksIn(e.document()), loadedBreaks);
        QVERIFY(!e.isModified());
        QVERIFY(!e.document()->isUndoAvailable());

        // New lines at the top push every paragraph down, line by line: the rules
        // move other paragraphs, and after every key the screen shows paper's pages.
        e.setTextCursor(QTextCursor(e.document()));
        // The loop goes on until the typing has moved breaks three times, two of them at tables,
        // or 60 lines are used up. The checks after it make sure that it did not end by the limit.
        int changes = 0, tableChanges = 0;
        QStringList before = loadedBreaks;
        const auto tablesIn = [](const QStringList &breaks) { return breaks.filter(QStringLiteral("Tabelle ")); };
        for (int i = 0; i < 60 && (changes < 3 || tableChanges < 2); ++i) {
            QTest::keyClicks(&e, QStringLiteral("Neu %1").arg(i));
            QTest::keyClick(&e, Qt::Key_Return);
            // The comparison follows the key directly, with no processEvents() in between, so the
            // screen has to be right by then and not only after the next pass of the event loop.
            QVERIFY2(pagesApart(e).isEmpty(), qPrintable(QString::number(i) + u' ' + pagesApart(e).join(u',')));
            const QStringList now = pageBreaksIn(e.document());
            // The comparisons count as 0 or 1. A moved table changes the full list as well, so it
            // raises both counters.
            changes += now != before;
            tableChanges += tablesIn(now) != tablesIn(before);
            before = now;
        }
        QVERIFY(changes >= 3);
        QVERIFY2(tableChanges >= 2, qPrintable(before.join(u',') + QStringLiteral(" / ") + loadedBreaks.join(u',')));
        const QString typed = e.document()->toPlainText();

        // Undoing everything must also bring back the breaks of the loaded text, although they
        // were never undo steps: they have to be worked out again for the text as it is after the
        // undo.
        while (e.document()->isUndoAvailable())
            e.undo();
        QApplication::processEvents();
        QCOMPARE(e.document()->toPlainText(), original);
        QCOMPARE(pageBreaksIn(e.document()), loadedBreaks);
        QCOMPARE(pagesApart(e), QStringList());
        QVERIFY(!e.isModified());

        while (e.document()->isRedoAvailable())
            e.redo();
        QApplication::processEvents();
        // Both ends of the history are compared as plain text, so neither undo nor redo may leave
        // a trace of pagination in what the user wrote.
        QCOMPARE(e.document()->toPlainText(), typed);
        QCOMPARE(pagesApart(e), QStringList());
        // redoing changed nothing of its own, so the steps to redo were not cut off
        e.undo();
        QApplication::processEvents();
        QVERIFY(e.document()->isRedoAvailable());

    }

    // The screen's page breaks never leave the editor: no writer, no copied selection
    // and no copy for print carries them, while a page break the user sets on a
    // paragraph that pagination had moved is the text's own and stays everywhere.
    void paginationBreaksStayOnScreen_data()
    {
        QTest::addColumn<QString>("road");
        // The first three names are passed to formatFromName() below; the fourth is handled on its
        // own and goes through copy and the clipboard.
        for (const char *road : {"WPTOOLS", "RTF", "HTML", "Zwischenablage"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    void paginationBreaksStayOnScreen()
    {
        QFETCH(QString, road);
        Shown s;
        Editor &e = s.editor;
        const int lead = loadKeepRules(e);
        QVERIFY(lead >= 0);
        // The blocks carrying pagination's mark. At least two are needed: one gets the user's
        // break, and the rest must then vanish from the output. QTextBlock handles stay valid here
        // because the text itself isn't changed.
        QList<QTextBlock> moved;
        for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
            if (hasPaginationBreak(b.blockFormat()))
                moved << b;
        }
        QVERIFY(moved.size() >= 2);
        // The user's own break, as the window's "Seitenwechsel einfügen" sets it.
        const QString own = moved.last().text().left(10);
        QTextCursor c(moved.last());
        // setBlockFormat() replaces the whole format where a merge would keep old properties. The
        // paragraph ends with a break that is its own and no longer has pagination's mark, as the
        // next checks show.
        c.setBlockFormat(withPageBreakBefore(c.blockFormat()));
        QApplication::processEvents();
        QVERIFY(pageBreaksIn(e.document()).contains(own));
        QVERIFY(!hasPaginationBreak(moved.last().blockFormat()));

        Document out;
        // A copied selection travels in two forms, the editor's own format and HTML, and a
        // receiving program may take either. Both are read back and must hold the user's break and
        // no other.
        if (road == u"Zwischenablage") {
            e.selectAll();
            e.copy();
            const QMimeData *mime = QApplication::clipboard()->mimeData();
            QVERIFY(load(out, mime->data(QStringLiteral("application/x-klarventa-wp"))));
            Document html;
            QVERIFY(load(html, mime->html().toUtf8(), Format::Html));
            QCOMPARE(pageBreaksIn(html.body()), QStringList{own});
        } else {
            Format format = Format::Auto;
            QVERIFY(formatFromName(road, &format));
            // Saved and loaded again with the same format, so the check is made on what a reader
            // gets from the file.
            QVERIFY(load(out, save(e.wpDocument(), format), format));
        }
        // Exactly one entry: an empty list would mean the user's break was lost, more than one
        // that the screen's breaks had been written.
        QCOMPARE(pageBreaksIn(out.body()), QStringList{own});

        // Paper paginates the text as it prints: a mark left from the screen (here
        // on a paragraph in the middle of page 1) moves nothing.
        Document printed;
        sample::buildKeepRules(printed, true, lead);
        // Made before the mark is set and used as the yardstick. A renderer made afterwards must
        // come to the same number of pages.
        PageRenderer fresh(printed);
        QTextCursor stale(printed.body()->find(QStringLiteral("Zeile 0 1")).block());
        QTextBlockFormat mark;
        mark.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // The same policy as a real break, told apart by this property alone. Were it obeyed, the
        // paragraph would move to page 1, counted from 0; it has to stay on page 0.
        mark.setProperty(PaginationBreakProperty, true);
        stale.mergeBlockFormat(mark);
        PageRenderer marked(printed);
        QCOMPARE(marked.locate(QStringLiteral("Zeile 0 1")).page, 0);
        QCOMPARE(marked.pageCount(), fresh.pageCount());
    }

    // Every page break is set through the one place that marks it as the text's own or
    // as pagination's (withPageBreaks, withPageBreakBefore, withPaginationBreak): no
    // other file sets a break policy, so a break the user or a file asks for never
    // carries pagination's mark. The one place is the file that defines those functions.
    void pageBreaksAreSetThroughOneHelper()
    {
        const QString root = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        // The path comes from the environment. If the variable isn't set, it shrinks to "/src",
        // and the test fails here and does not scan nothing.
        QVERIFY(QDir(root).exists());
        // Matches the setter by its name and the detour through setProperty() with the policy's
        // key, with any spaces before the bracket.
        const QRegularExpression setter(QStringLiteral(R"(setPageBreakPolicy\s*\(|setProperty\s*\(\s*QTextFormat::PageBreakPolicy)"));
        QStringList found, layer;
        int scanned = 0;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            ++scanned;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            // The place that may set a break is recognised by the functions it defines, not by its
            // name. It is noted and left out of the search; the comparison after the loop then
            // demands that it is this one header.
            if (source.contains(QLatin1String("Format withPageBreaks(Format format")) &&
                source.contains(QLatin1String("Format withPaginationBreak(Format format"))) {
                layer << relative;
                continue;
            }
            const QStringList lines = source.split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                // Lines are searched one at a time so that a hit can be named with file and line;
                // i counts from 0, hence the 1 added.
                if (setter.match(lines[i]).hasMatch())
                    found << QStringLiteral("%1:%2").arg(relative).arg(i + 1);
            }
        }
        // Guards against a search that finds nothing because it looked at next to nothing, for
        // example in a wrong folder.
        QVERIFY(scanned > 100);
        QCOMPARE(layer, QStringList{QStringLiteral("platform/wp/Document.h")});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void zoomModes()
    {
        Shown s;
        Editor &e = s.editor;
        sample::buildCard(e.wpDocument());
        e.refreshPages();
        const int width100 = e.pageRect(0).width();
        e.setZoom(200);
        QCOMPARE(e.zoomPercent(), 200);
        // Twice the width at 200 percent, give or take rounding. The page count stays at 2,
        // because the text is laid out at a fixed resolution and zoom changes the drawing alone.
        QVERIFY(qAbs(e.pageRect(0).width() - 2 * width100) <= 2);
        QCOMPARE(e.pageCount(), 2);
        e.setZoomMode(Editor::ZoomMode::PageWidth);
        QVERIFY(e.pageRect(0).width() <= e.viewport()->width());
        // The page must fit into the viewport and also fill it, up to 60 pixels of border. The
        // first bound alone would be met by a page that is far too small.
        QVERIFY(e.pageRect(0).width() > e.viewport()->width() - 60);
        e.setZoomMode(Editor::ZoomMode::WholePage);
        if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
            e.viewport()->grab().save(qEnvironmentVariable("KV_KEEP_PNG") + QStringLiteral("/wholepage.png"));
        QVERIFY(e.pageRect(0).height() <= e.viewport()->height());
        // A page that is shown whole needs no vertical scroll bar, so the mode switches it off and
        // does not leave it to chance.
        QCOMPARE(e.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(e.pageCount(), 2);
        // the document's page size survives a resize (QTextEdit resets it)
        e.setZoom(100);
        // Smaller than the page at 100 percent, so the viewport's size could spoil the pagination
        // if it were taken as the page's. A height of 0 would mean one endless page.
        e.resize(500, 400);
        QApplication::processEvents();
        QVERIFY(e.document()->pageSize().height() > 0);
        QCOMPARE(e.pageCount(), 2);
    }

    // A text loaded into an editor that shows another one takes its own paper and
    // margins at once (before the view paints), whether or not they are those shown,
    // breaks its pages as on paper, and undo does not bring the former text back.
    void loadingAnotherText_data()
    {
        QTest::addColumn<bool>("pageWidth");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("marginLeft");
        // The margins are 1417 twips = 2.5 cm and 2835 twips = 5 cm. The first row loads a page of
        // the same size as before, a case in which code that waits for a change of the page would
        // do nothing.
        QTest::newRow("page width, same paper") << true << false << 1417;
        QTest::newRow("page width, other margin") << true << false << 2835;
        QTest::newRow("page width, landscape") << true << true << 1417;
        QTest::newRow("100 %, other margin") << false << false << 2835;
        QTest::newRow("100 %, landscape") << false << true << 1417;
    }
    void loadingAnotherText()
    {
        QFETCH(bool, pageWidth);
        QFETCH(bool, landscape);
        QFETCH(int, marginLeft);
        Shown s;
        Editor &e = s.editor;
        if (pageWidth)
            e.setZoomMode(Editor::ZoomMode::PageWidth);
        // The first text must have been shown and painted before the second one comes, so that
        // there is a former page size, layout and undo history to be replaced.
        sample::buildCard(e.wpDocument());
        e.refreshPages();
        e.viewport()->repaint();
        Document next;
        sample::buildCard(next);
        PageSetup page = next.pageSetup();
        page.landscape = landscape;
        page.marginLeft = marginLeft;
        next.setPageSetup(page);
        Builder(next).paragraph().text(QStringLiteral("Neue Schlusszeile"));
        // Forty more paragraphs push the text over further pages, so the page counts compared
        // below depend on the new paper and margins.
        for (int i = 1; i <= 40; ++i)
            Builder(next).paragraph().text(QStringLiteral("Zeile %1: ein Satz, der die Seite weiter füllt").arg(i));
        QVERIFY(e.loadData(save(next), Format::Native));

        // the paper holds at once, not only from the next paint on
        const QSize paper = paperTwips(page);
        // Asked before any repaint, so this height has to come from the loading itself. The width
        // is compared after the repaint, together with the height once more.
        QCOMPARE(e.pageRect(0).height(), units::twipsToPixels(paper.height(), e.screenDpi()));
        e.viewport()->repaint();
        QCOMPARE(e.pageRect(0).width(), units::twipsToPixels(paper.width(), e.screenDpi()));
        QCOMPARE(e.pageRect(0).height(), units::twipsToPixels(paper.height(), e.screenDpi()));
        auto pages = e.createRenderer();
        QCOMPARE(e.pageCount(), pages->pageCount());
        for (const QString &text : {QStringLiteral("Zeugnis für"), QStringLiteral("Neue Schlusszeile")}) {
            const auto onScreen = editorLocation(e, text);
            const auto onPaper = pages->locate(text);
            QCOMPARE(onScreen.page, onPaper.page);
            // The horizontal place is compared in all rows, the vertical one in the rows at 100
            // percent only; in page width the page number has to do.
            QVERIFY2(qAbs(onScreen.twips.x() - onPaper.twips.x()) < 30 && (pageWidth || qAbs(onScreen.twips.y() - onPaper.twips.y()) < 30),
                     qPrintable(QStringLiteral("%1: %2,%3 vs %4,%5").arg(text).arg(onScreen.twips.x()).arg(onScreen.twips.y())
                                    .arg(onPaper.twips.x()).arg(onPaper.twips.y())));
        }
        // The paragraph has no indent, so its distance from the paper's edge is the left margin
        // itself. This ties the position to the row's number and not just to the renderer.
        QVERIFY(qAbs(editorLocation(e, QStringLiteral("Neue Schlusszeile")).twips.x() - marginLeft) < 30);
        QVERIFY(!e.document()->isUndoAvailable());
        QVERIFY(!e.isModified());
    }

    // A reading that throws halfway leaves the editor working: text typed afterwards
    // is laid out.
    void throwingReadLeavesTheEditorWorking()
    {
        Shown s;
        Editor &e = s.editor;
        e.setZoomMode(Editor::ZoomMode::PageWidth);
        sample::buildCard(e.wpDocument());
        e.refreshPages();
        // The text is replaced before the exception is thrown, so the reading stops with the
        // document half built. The lambda contains no return statement, so its result type has to
        // be written out. The exception must reach the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, e.loadWith([](Document &doc) -> bool {
            doc.clear();
            Builder(doc).text(QStringLiteral("Anfang"));
            throw std::runtime_error("unlesbar");
        }));
        e.viewport()->repaint();
        QTextCursor c(e.document());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" und Ende"));
        const QTextBlock block = e.document()->begin();
        // What had been read so far stays: the document holds "Anfang" and not the former card,
        // and the new words are added to it.
        QCOMPARE(block.text(), QStringLiteral("Anfang und Ende"));
        // A paragraph that was never laid out has no lines and no height. One line and a positive
        // height show that the layout follows changes again.
        QCOMPARE(block.layout()->lineCount(), 1);
        QVERIFY(e.document()->documentLayout()->blockBoundingRect(block).height() > 0);
    }

    // Marks of the spelling check come with a loaded text at once.
    void loadedTextIsMarked()
    {
        if (!SpellChecker::german())
            QSKIP("no German dictionary installed");
        Shown s;
        Editor &e = s.editor;
        e.setZoomMode(Editor::ZoomMode::PageWidth);
        QVERIFY(e.setSpellChecking(true));
        sample::buildCard(e.wpDocument());
        // The first text is laid out and checked before the load, so the marks looked at below
        // can't come from switching the check on; they have to be made for the new text.
        e.refreshPages();
        QApplication::processEvents();
        Document next;
        sample::buildCard(next);
        Builder(next).paragraph().text(QStringLiteral("Das Zeugnisss ist gut"));
        e.viewport()->repaint();
        QVERIFY(e.loadData(save(next), Format::Native));
        // Read straight after loading, without running the event loop. "Das " takes four
        // characters, so the mark starts at 4, and "Zeugnisss" is nine long.
        const QList<QTextLayout::FormatRange> marks = e.document()->findBlock(positionOf(e, QStringLiteral("Das Zeugnisss"))).layout()->formats();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().start, 4);
        QCOMPARE(marks.first().length, 9);
    }

    void protectionAllowsOnlyEditFields()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        // The later loop undoes until nothing is left. Without this it would go on past the typing
        // and take the form itself apart.
        e.document()->clearUndoRedoStacks();
        e.refreshPages();
        e.setFormProtection(true);
        e.setFocus();
        // The start of the text is outside every field, so letters, Delete and Return must all be
        // refused there, without even setting the modified flag.
        e.moveCursor(QTextCursor::Start);
        const QString before = e.document()->toPlainText();
        QTest::keyClicks(&e, QStringLiteral("xy"));
        QTest::keyClick(&e, Qt::Key_Delete);
        QTest::keyClick(&e, Qt::Key_Return);
        QTest::keyClick(&e, '@', Qt::ControlModifier | Qt::AltModifier);  // AltGr on Windows
        QCOMPARE(e.document()->toPlainText(), before);
        QVERIFY(!e.isModified());

        // Tab selects the first edit field, typing replaces it
        QTest::keyClick(&e, Qt::Key_Tab);
        QCOMPARE(e.textCursor().selectedText(), QStringLiteral("Anna"));
        QTest::keyClicks(&e, QStringLiteral("Berta"));
        QCOMPARE(fieldTextOf(e, QStringLiteral("Name@schueler")), QStringLiteral("Berta"));
        QVERIFY(e.isModified());
        // backspace stops at the field's start
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(&e, Qt::Key_Backspace);
        QCOMPARE(fieldTextOf(e, QStringLiteral("Name@schueler")), QString());
        QVERIFY(e.document()->toPlainText().contains(QStringLiteral("Name: ")));
        QTest::keyClicks(&e, QStringLiteral("Cem"));
        // Tab skips the merged field and goes to the empty edit field
        QTest::keyClick(&e, Qt::Key_Tab);
        QCOMPARE(e.status().field, QStringLiteral("Text_Bem@zeugnis"));
        QTest::keyClicks(&e, QStringLiteral("Zeile"));
        // Return is allowed inside an edit field and makes a new line in its text, while the
        // number of fields stays at three: the markers still enclose both lines.
        QTest::keyClick(&e, Qt::Key_Return);
        QTest::keyClicks(&e, QStringLiteral("zwei"));
        QCOMPARE(fieldTextOf(e, QStringLiteral("Text_Bem@zeugnis")), QStringLiteral("Zeile\nzwei"));
        QCOMPARE(fields(e.wpDocument()).size(), 3);
        // Shift+Tab goes back, past the merged field
        QTest::keyClick(&e, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(e.textCursor().selectedText(), QStringLiteral("Cem"));
        // the merged field cannot be changed, neither by a click into it
        QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, pointAt(e, positionOf(e, QStringLiteral("7a")) + 1, 0));
        QTest::keyClicks(&e, QStringLiteral("b"));
        QCOMPARE(fieldTextOf(e, QStringLiteral("Klasse@zeugnis")), QStringLiteral("7a"));
        // undo brings the texts back, markers stay paired
        while (e.document()->isUndoAvailable())
            e.undo();
        // The whole editing, including the emptied field and the line break, is taken back, and
        // the three fields are still found with both of their markers.
        QCOMPARE(fieldTextOf(e, QStringLiteral("Name@schueler")), QStringLiteral("Anna"));
        QCOMPARE(fields(e.wpDocument()).size(), 3);
        // template editing lifts the protection
        e.setFormProtection(false);
        e.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&e, QStringLiteral("Vor "));
        QVERIFY(e.document()->toPlainText().startsWith(QStringLiteral("Vor Name")));
    }

    void markersStayPairedWithoutProtection()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        e.setFocus();
        // a selection from the label into the field's text takes the whole field
        QTextCursor c(e.document());
        // The selection begins two characters into the label and ends two characters into the
        // field, so it covers the opening marker but not the closing one. Deleting just that much
        // would leave a marker without its partner; the field goes as a whole, and two of three
        // remain.
        c.setPosition(positionOf(e, QStringLiteral("Name: ")) + 2);
        c.setPosition(positionOf(e, QStringLiteral("Anna")) + 2, QTextCursor::KeepAnchor);
        e.setTextCursor(c);
        QTest::keyClick(&e, Qt::Key_Delete);
        QVERIFY(!fieldExists(e.wpDocument(), QStringLiteral("Name@schueler")));
        QCOMPARE(ranges(e.document(), RangeType::Field).size(), 2);
        // backspace right after a field's end steps over the marker
        const Range r = ranges(e.document(), RangeType::Field).first();
        // The closing marker takes up one position, r.end. From r.end + 1 the backspace moves the
        // cursor to r.end, inside the field, and deletes nothing.
        c.setPosition(r.end + 1);
        e.setTextCursor(c);
        QTest::keyClick(&e, Qt::Key_Backspace);
        QCOMPARE(e.textCursor().position(), r.end);
        QCOMPARE(ranges(e.document(), RangeType::Field).size(), 2);
        // typing after a marker gives plain text, not a marker
        QTest::keyClicks(&e, QStringLiteral("q"));
        // The cursor stands before the closing marker, so the letter joins the field's text: "7a"
        // becomes "7aq". The check box must still be the only text object; a letter that took over
        // the marker's format would not be plain text.
        QCOMPARE(fieldTextOf(e, QStringLiteral("Klasse@zeugnis")), QStringLiteral("7aq"));
        QCOMPARE(textObjects(e.wpDocument()).size(), 1);
    }

    void copyAndPasteKeepFields()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        QTextCursor c(e.document());
        c.movePosition(QTextCursor::Start);
        // The first paragraph holds two of the three fields, Name and Klasse, so pasting it brings
        // the number to five.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        e.setTextCursor(c);
        QCOMPARE(fields(e.wpDocument()).size(), 3);  // selecting changes nothing
        e.copy();
        e.moveCursor(QTextCursor::End);
        e.paste();
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-klarventa-wp")));
        QCOMPARE(fields(e.wpDocument()).size(), 5);
        // fieldNames() lists a name once however many fields bear it, so the pasted copy of Name
        // adds no second entry.
        QCOMPARE(fieldNames(e.wpDocument()).count(QStringLiteral("Name@schueler")), 1);
        QCOMPARE(ranges(e.document(), RangeType::Field).last().plainText(), QStringLiteral("7a"));
        // under protection, only plain text goes into an edit field
        e.setFormProtection(true);
        e.moveCursor(QTextCursor::Start);
        // nextField() selects the first edit field's text, which the paste then replaces. The
        // clipboard still holds the paragraph with its two fields; their number stays at five, and
        // the field takes the line's text, beginning "Name: Anna".
        QVERIFY(e.nextField());
        e.paste();
        QCOMPARE(fields(e.wpDocument()).size(), 5);
        QVERIFY(fieldTextOf(e, QStringLiteral("Name@schueler")).startsWith(QStringLiteral("Name: Anna")));
    }

    void typographicQuotes()
    {
        Shown s;
        Editor &e = s.editor;
        e.setFocus();
        QTest::keyClicks(&e, QStringLiteral("\"Hallo\" sagt er"));
        // The first mark stands at the start of the text and becomes the low opening quote, the
        // second follows a letter and becomes the high closing one. With the option off the key
        // gives the straight mark.
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("\u201EHallo\u201D sagt er"));
        e.setTypographicQuotes(false);
        QTest::keyClicks(&e, QStringLiteral(" \""));
        QVERIFY(e.document()->toPlainText().endsWith(QLatin1Char('"')));
    }

    void checkBoxClickToggles()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        e.setFormProtection(true);
        QSignalSpy clicked(&e, &Editor::objectClicked);
        const ObjectRef box = textObjects(e.wpDocument()).first();
        // Three pixels to the right of the object's position lie within the letter drawn for it.
        // The position stays usable after the click, because toggling changes the object's
        // parameter and not its place.
        QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, pointAt(e, box.position, 3));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(textObjects(e.wpDocument()).first().object.parameter, QStringLiteral("true"));
        QVERIFY(e.isModified());
        QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, pointAt(e, box.position, 3));
        QCOMPARE(textObjects(e.wpDocument()).first().object.parameter, QStringLiteral("false"));
        // the right button does not toggle
        QTest::mouseClick(e.viewport(), Qt::RightButton, {}, pointAt(e, box.position, 3));
        QCOMPARE(textObjects(e.wpDocument()).first().object.parameter, QStringLiteral("false"));
        // The signal is sent for the right button as well, which makes three clicks in all, while
        // the parameter changes with the left button alone. Who handles the signal therefore can't
        // take it for a toggle.
        QCOMPARE(clicked.size(), 3);
    }

    void choiceTextOffersItsChoicesAfterTheDelay()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, pointAt(e, positionOf(e, QStringLiteral("versetzt")) + 2));
        // The menu must not be there right after the click. The next check asks repeatedly until
        // it appears or the time runs out; the inner brackets hold the assignment, so the pointer
        // found is kept for use.
        QVERIFY(!e.findChild<QMenu *>(QStringLiteral("HyperPopup")));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = e.findChild<QMenu *>(QStringLiteral("HyperPopup"))));
        QCOMPARE(menu->actions().size(), 2);
        // The choices are given as versetzt,"nicht versetzt": the comma separates them, and the
        // quotes enclose the second without becoming part of it.
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("nicht versetzt"));
        QSignalSpy chosen(&e, &Editor::choiceChosen);
        // trigger() stands for the user's choice. The menu is closed by hand, since triggering an
        // action from code does not close it.
        menu->actions().at(1)->trigger();
        menu->close();
        QCOMPARE(chosen.size(), 1);
        QVERIFY(e.document()->toPlainText().contains(QStringLiteral("Ergebnis: nicht versetzt Ende")));
        // still a choice text
        QVERIFY(e.document()->find(QStringLiteral("nicht versetzt")).charFormat().isAnchor());
    }

    void insertAndStatus()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        e.setFormProtection(true);
        e.moveCursor(QTextCursor::Start);
        // Protection applies to calls from the program too: the insertion is refused with false
        // outside a field and accepted once nextField() has gone to an edit field.
        QVERIFY(!e.insertText(QStringLiteral("nein")));
        QVERIFY(e.nextField());
        QVERIFY(e.insertText(QStringLiteral("Zeile 1\nZeile 2")));
        QCOMPARE(fieldTextOf(e, QStringLiteral("Name@schueler")), QStringLiteral("Zeile 1\nZeile 2"));
        const Editor::Status st = e.status();
        QCOMPARE(st.field, QStringLiteral("Name@schueler"));
        // The status counts pages from 1, unlike the locations of the renderer, which start at 0.
        QCOMPARE(st.page, 1);
        QCOMPARE(st.pageCount, 1);
        // Without the box the text has twelve words and numbers, from "Name" and the four parts of
        // "Zeile 1 Zeile 2" to "Ende". The bound of ten leaves some freedom in how they are
        // counted.
        QVERIFY(st.words >= 10);
        // formatted text (RTF) over the selection, unprotected
        e.setFormProtection(false);
        QVERIFY(e.nextField());
        // The format is left for the loader to recognise from the data. Bold is the one property
        // set in it, so finding it on the inserted word shows that the formatting arrived with the
        // text.
        QVERIFY(e.insertFormatted(QByteArrayLiteral("{\\rtf1\\ansi {\\b fett}}"), Format::Auto));
        QVERIFY(e.document()->find(QStringLiteral("fett")).charFormat().fontWeight() >= QFont::Bold);
    }

    void fieldMarksOnScreenOnly()
    {
        Shown s;
        Editor &e = s.editor;
        buildForm(e.wpDocument());
        e.refreshPages();
        auto redPixels = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); y += 1)
                for (int x = 0; x < image.width(); x += 1) {
                    const QColor c = image.pixelColor(x, y);
                    // Clearly red pixels, with some room for softened edges. The count before
                    // switching the marks on serves as the baseline, so red that is on the screen
                    // anyway doesn't matter; on paper the count has to be 0.
                    n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                }
            return n;
        };
        const int without = redPixels(e.viewport()->grab().toImage());
        e.setViewMarks(ViewMarks{true, false});
        const QImage marked = e.viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
            marked.save(qEnvironmentVariable("KV_KEEP_PNG") + QStringLiteral("/marks.png"));
        QVERIFY(redPixels(marked) > without + 20);
        auto pages = e.createRenderer();
        QCOMPARE(redPixels(pages->renderPage(0, 96, PaintTarget::Printer)), 0);
    }

    void spelling()
    {
        auto checker = SpellChecker::german();
        if (!checker)
            QSKIP("no German dictionary installed");
        QVERIFY(checker->isCorrect(QStringLiteral("Zeugnis")));
        QVERIFY(checker->isCorrect(QStringLiteral("Schüler")));
        QVERIFY(!checker->isCorrect(QStringLiteral("Zeugnisss")));
        QVERIFY(checker->suggestions(QStringLiteral("Zeugnisss")).contains(QStringLiteral("Zeugnis")));
        // the personal word list is kept in a file and read again
        kvtest::CaseFolder folder;
        const QString list = folder.file(QStringLiteral("woerter.txt"));
        QVERIFY(checker->setPersonalWordList(list));
        checker->addWord(QStringLiteral("Klarventa"));
        QVERIFY(checker->isCorrect(QStringLiteral("Klarventa")));
        // german() hands out a checker of its own, in contrast to sharedGerman(): the second one
        // does not know the first one's word until it reads the same list. This proves that the
        // word went into the file.
        auto second = SpellChecker::german();
        QVERIFY(!second->isCorrect(QStringLiteral("Klarventa")));
        QVERIFY(second->setPersonalWordList(list));
        QVERIFY(second->isCorrect(QStringLiteral("Klarventa")));
        Shown s;
        Editor &e = s.editor;
        Builder(e.wpDocument()).text(QStringLiteral("Das Zeugnisss ist gut"));
        QVERIFY(e.setSpellChecking(true));
        QApplication::processEvents();
        const QList<QTextLayout::FormatRange> marks = e.document()->begin().layout()->formats();
        QCOMPARE(marks.size(), 1);
        // The mark covers the wrong word alone: four characters of "Das " before it, then nine
        // letters.
        QCOMPARE(marks.first().start, 4);
        QCOMPARE(marks.first().length, 9);
        // The marks belong to the layout and are no change of the text. If the document counts as
        // modified, that must be due to the inserted text, for which there is an undo step.
        QVERIFY(!e.isModified() || e.document()->isUndoAvailable());
    }

    // Every editor shares one reading of the dictionary; a changed dictionary is read
    // anew, and an editor holding the former one can still use it.
    void sharedDictionary()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/dictionaries");
        // The test writes into this folder and removes it at the end, so it stays away from a
        // dictionary that is already there.
        if (QDir(folder).exists())
            QSKIP("a dictionary lies beside the test program");
        QVERIFY(QDir().mkpath(folder));
        // Set up as soon as the folder exists, so that a failed check leaves no made-up dictionary
        // behind for later runs.
        const auto weg = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        // Writes a minimal dictionary pair: the rules file names the encoding, the word file
        // begins with the number of words, as in "1", "Klarventa". The files are closed when the
        // lambda ends, so everything is on disk before the next request for the checker.
        auto schreiben = [&](const QByteArrayList &woerter) {
            QFile aff(folder + QStringLiteral("/de_DE.aff"));
            QFile dic(folder + QStringLiteral("/de_DE.dic"));
            QVERIFY(aff.open(QIODevice::WriteOnly) && dic.open(QIODevice::WriteOnly));
            aff.write("SET UTF-8\n");
            dic.write(QByteArray::number(woerter.size()) + '\n' + woerter.join('\n') + '\n');
        };
        schreiben({"Klarventa"});
        const std::shared_ptr<SpellChecker> erstes = SpellChecker::sharedGerman();
        QVERIFY(erstes);
        QVERIFY(erstes->isCorrect(QStringLiteral("Klarventa")));
        QVERIFY(!erstes->isCorrect(QStringLiteral("Zeugnisheft")));
        // The same pointer, not just an equal checker: while the files are unchanged they are read
        // once.
        QCOMPARE(SpellChecker::sharedGerman(), erstes);
        Shown s;
        Builder(s.editor.wpDocument()).text(QStringLiteral("Klarventa Zeugnisheft"));
        QVERIFY(s.editor.setSpellChecking(true));
        QApplication::processEvents();
        // One mark, for "Zeugnisheft"; "Klarventa" is the only word this dictionary knows.
        QCOMPARE(s.editor.document()->begin().layout()->formats().size(), 1);

        // Several threads check words with the one dictionary at once.
        std::vector<std::thread> threads;
        // The threads only count what goes wrong, 4 times 200 rounds, and the test compares the
        // sum after joining them. A failing check macro inside a thread would merely leave that
        // thread's function.
        std::atomic<int> falsch = 0;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                const auto checker = SpellChecker::sharedGerman();
                for (int i = 0; i < 200; ++i)
                    if (checker != erstes || !checker->isCorrect(QStringLiteral("Klarventa")) ||
                        checker->isCorrect(QStringLiteral("Klarventaa")))
                        ++falsch;
            });
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(falsch.load(), 0);

        schreiben({"Klarventa", "Zeugnisheft"});
        const std::shared_ptr<SpellChecker> zweites = SpellChecker::sharedGerman();
        // A new object and not the old one refilled: the editor and this test still hold the
        // first, which must keep answering.
        QVERIFY(zweites && zweites != erstes);
        QVERIFY(zweites->isCorrect(QStringLiteral("Zeugnisheft")));
        QVERIFY(erstes->isCorrect(QStringLiteral("Klarventa")));
        // Switching the check on again makes the editor fetch the current dictionary. Now both
        // words are known and no mark is left.
        QVERIFY(s.editor.setSpellChecking(true));
        QApplication::processEvents();
        QVERIFY(s.editor.document()->begin().layout()->formats().isEmpty());

        // Without it, the dictionary of the next folder (if any) is the one read.
        QVERIFY(QDir(folder).removeRecursively());
        // What comes next depends on the machine, and null is allowed. If there is a dictionary,
        // it must not know the invented word, or it would still be the one just removed.
        const std::shared_ptr<SpellChecker> drittes = SpellChecker::sharedGerman();
        QVERIFY(drittes != zweites);
        if (drittes)
            QVERIFY(!drittes->isCorrect(QStringLiteral("Klarventa")));
    }

    // Ctrl+Y redoes, as in every editor, besides the platform's own redo key.
    void ctrlYRedoes()
    {
        Shown s;
        Editor &e = s.editor;
        e.setFocus();
        QTest::keyClicks(&e, QStringLiteral("Abc"));
        QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
        // The three letters typed in a row form one undo step, so a single Ctrl+Z empties the text
        // and a single redo brings all of it back.
        QCOMPARE(e.document()->toPlainText(), QString());
        QTest::keyClick(&e, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("Abc"));
        QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(e.document()->toPlainText(), QStringLiteral("Abc"));
    }

    // A table that ends at the page's foot is followed by the empty paragraph every table
    // has: it opens no page of its own, on screen or on paper. The text above the table
    // grows a pixel at a time until that happened; every time, the last page holds the
    // table's last row.
    void noPageOfNothingAfterATable()
    {
        Shown s;
        Editor &e = s.editor;
        int pushed = 0;
        // The exact space at which the table meets the page's foot depends on the fonts, so it is
        // searched for. The loop ends at the first hit; 400 is the limit.
        for (int space = 0; space < 400 && pushed < 1; ++space) {
            QVERIFY(e.loadWith([space](Document &doc) {
                doc.clear();
                Builder b(doc);
                QTextBlockFormat abstand;
                abstand.setBottomMargin(space);
                b.text(QStringLiteral("Kopf"));
                b.cursor().mergeBlockFormat(abstand);
                b.paragraph();
                for (int i = 0; i < 50; ++i)
                    b.text(QStringLiteral("Zeile %1").arg(i)).paragraph();
                b.table(2, 2);
                // format() returns a copy, so the changed padding has no effect until it is set
                // back on the table.
                QTextTableFormat f = b.currentTable()->format();
                f.setCellPadding(8);
                b.currentTable()->setFormat(f);
                b.cell(0, 0).text(QStringLiteral("____________"));
                b.cell(1, 0).text(QStringLiteral("Schulleitung"));
                b.endTable();
                // A single space and not an empty string: a paragraph of nothing but blanks must
                // be treated like an empty one.
                b.text(QStringLiteral(" "));
                return true;
            }));
            QApplication::processEvents();
            const auto paper = e.createRenderer();
            QCOMPARE(paper->pageCount(), e.pageCount());
            // Pages count from 0, so the last one is pageCount() - 1. A page that held just the
            // paragraph after the table would put the last row on the page before it.
            QVERIFY2(paper->locate(QStringLiteral("Schulleitung")).page == paper->pageCount() - 1,
                     qPrintable(QStringLiteral("%1: Seite %2 von %3").arg(space)
                                    .arg(paper->locate(QStringLiteral("Schulleitung")).page + 1).arg(paper->pageCount())));
            QCOMPARE(editorLocation(e, QStringLiteral("Schulleitung")).page, e.pageCount() - 1);
            // The layout has a page more than the editor reports: the paragraph did slip over the
            // edge, and the editor leaves its page out. This is the case searched for.
            pushed += e.document()->pageCount() > e.pageCount();
        }
        // If it never occurred, the checks in the loop passed without testing anything, so this
        // has to fail then.
        QCOMPARE(pushed, 1);
        // Text typed there is on a page again.
        QTextCursor end(e.document());
        end.movePosition(QTextCursor::End);
        e.setTextCursor(end);
        QTest::keyClicks(&e, QStringLiteral("Nachsatz"));
        QApplication::processEvents();
        // With visible text on it the page counts again, and layout, editor and paper agree
        // without the exception.
        QCOMPARE(e.pageCount(), e.document()->pageCount());
        QCOMPARE(e.createRenderer()->pageCount(), e.pageCount());
    }
};

// As the class is defined in this source file, its moc output is included after the definition and
// after the macro that starts the tests.
KV_TEST_MAIN(TestWpEditor)
#include "tst_wpeditor.moc"
