/*
 * Tests the editing commands of the word processor through Qt Test: find and replace, numbering,
 * headers and footers, and pictures in the line or fixed on the page. The usual course is to fill
 * a document with Builder, place the cursor or selection, run the command and compare text,
 * formats, painted pixels or a saved and reloaded copy. Commands that open a dialog or ask for a
 * file take their answer from kvtest::presenter(), so the answer has to be queued before the
 * command is called. The helpers in front of the class turn documents and images into values that
 * can be compared.
 */
#include "platform/wp/Builder.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/FindReplace.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Pictures.h"
#include "platform/wp/Units.h"
#include "support/TestApp.h"
#include "DialogChild.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextList>
#include <QBuffer>
#include <QMenu>
#include <QSignalSpy>

using namespace wp;
using wptest::child;
using wptest::keep;

namespace {

// Walks the blocks from the first to the invalid one behind the last, so the index in the result
// is the block number. An empty paragraph stays in as an empty string, which keeps the indexes in
// step with labels().
QStringList paragraphs(QTextDocument *text)
{
    QStringList out;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        out.append(b.text());
    return out;
}

// The list label of every paragraph ("" when it is no list item).
QStringList labels(QTextDocument *text)
{
    QStringList out;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        out.append(b.textList() ? b.textList()->itemText(b) : QString());
    return out;
}

// Qt reports the format of the character before the cursor's position, so the cursor ends one
// behind the wanted character. For position 0 it selects 0 to 1 and returns the format of the
// first character. The position must therefore have a character after it.
QTextCharFormat charFormat(Editor &e, int position)
{
    QTextCursor c(e.document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// Selects from the start of the first block to the start of the last one. The last paragraph is
// only touched, not covered, yet it counts as selected for commands that work on whole paragraphs:
// 0 and 1 number two paragraphs in numberingDialog().
void selectParagraphs(Editor &e, int first, int last)
{
    QTextCursor c(e.document()->findBlockByNumber(first));
    c.setPosition(e.document()->findBlockByNumber(last).position(), QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

// A red square of 100 x 100 pixels at 96 dpi (about 2.65 cm), as PNG.
QByteArray redSquare()
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    // 3780 dots per metre times 0.0254 metres per inch gives 96 dpi. The natural size on the page
    // follows from this value, so the pixel areas checked in pageFixedPicture() depend on it.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The red square as a file of the folder; empty when it cannot be written.
QString redSquareFile(const kvtest::CaseFolder &dir)
{
    const QString file = dir.path() + QStringLiteral("/rot.png");
    QFile f(file);
    // The conditional binds weaker than &&, so the path comes back only when both opening and
    // writing succeeded. The file is closed when f goes out of scope, before a caller reads it.
    return f.open(QIODevice::WriteOnly) && f.write(redSquare()) > 0 ? file : QString();
}

// Counts the pixels of the area that the given test accepts. The loops include bottom() and
// right(), because QRect defines them as the last row and column inside: an area of 80 x 60 gives
// 4800 pixels. The area must lie within the image.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &kind)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += kind(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Leaves room for smoothed edges and colour rounding. Pure red (255, 0, 0) passes, white fails on
// green and blue, and black fails on red.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Cannot overlap with isRed(), which needs a red value above 200 where this one needs less than
// 100. A half-blended edge such as (150, 0, 0) counts as neither.
bool isDark(QRgb c)  // the black of the text
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

}  // namespace

// Qt Test runs the private slots as test functions, and a slot with a partner ending in _data once
// per row of that table. The cases build their own editors and documents, so they share only the
// presenter with its queue of answers. An answer left over by one case would reach the next dialog
// that opens.
class TestWpCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findNextOptions_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("backwards");
        // An empty list means that the search must fail. Otherwise each number is the start of the
        // selection after one more search, so the list also fixes the order in which the text is
        // walked.
        QTest::addColumn<QList<int>>("starts");  // where the successive searches land
        // Text: "Anna annt. Anna" -- positions 0, 5, 11
        QTest::newRow("any case, wraps round") << "anna" << false << false << false << QList<int>{11, 0, 11};
        QTest::newRow("case") << "Anna" << true << false << false << QList<int>{11, 0};
        // From position 3 the hit is the start of "annt" at 5. The next search finds no other
        // lower-case "ann" up to the end, wraps round and lands on the same 5 again.
        QTest::newRow("part of a word") << "ann" << true << false << false << QList<int>{5, 5};
        QTest::newRow("whole words only") << "ann" << false << true << false << QList<int>{};
        // Going backwards from 3, the name at 0 is a hit because it starts before the cursor,
        // although it ends behind it. The next search wraps to the end and finds 11, and the one
        // after that finds 0 again.
        QTest::newRow("backwards") << "anna" << false << false << true << QList<int>{0, 11, 0};
    }
    void findNextOptions()
    {
        QFETCH(QString, needle);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWords);
        QFETCH(bool, backwards);
        QFETCH(QList<int>, starts);
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("Anna annt. Anna"));
        QTextCursor c(e.document());
        c.setPosition(3);  // inside the first name: the search starts after the cursor
        e.setTextCursor(c);
        const FindOptions o{caseSensitive, wholeWords, backwards};
        // With no expected positions the loop below runs zero times, so this line is the whole
        // check for such a row.
        if (starts.isEmpty())
            QVERIFY(!findNext(e, needle, o));
        for (int start : starts) {
            // The cursor is not reset between the rounds: a search goes on from the selection that
            // the previous one left behind.
            QVERIFY(findNext(e, needle, o));
            QCOMPARE(e.textCursor().selectionStart(), start);
            // The selection keeps the spelling of the text, not of the needle: "anna" selects
            // "Anna". The comparison therefore ignores case.
            QCOMPARE(e.textCursor().selectedText().compare(needle, Qt::CaseInsensitive), 0);
        }
    }

    void replaceKeepsFormatAndUndoesAtOnce()
    {
        Editor e;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        Builder(e.wpDocument()).text(QStringLiteral("Max kommt. ")).text(QStringLiteral("Max"), bold).text(QStringLiteral(" geht."));
        const QString before = e.toPlainText();
        // Two occurrences with different formats show that the replacement takes over the format
        // of the text it replaces: the first stays normal and the second stays bold.
        QCOMPARE(replaceEverywhere(e, QStringLiteral("Max"), QStringLiteral("Moritz"), {}), 2);
        QCOMPARE(e.toPlainText(), QStringLiteral("Moritz kommt. Moritz geht."));
        // The new text is "Moritz kommt. Moritz geht.", with the names at 0 and 14. Starting at 10
        // skips the first, so this line looks at the bold one and the next line at the normal one.
        QVERIFY(e.document()->find(QStringLiteral("Moritz"), 10).charFormat().fontWeight() >= QFont::Bold);
        QVERIFY(e.document()->find(QStringLiteral("Moritz")).charFormat().fontWeight() < QFont::Bold);
        // A single undo must bring back both places, so the whole replacement has to be one step
        // in the undo history.
        e.undo();
        QCOMPARE(e.toPlainText(), before);
        // Nothing to find is no change.
        QCOMPARE(replaceEverywhere(e, QStringLiteral("Otto"), QStringLiteral("X"), {}), 0);
        // An empty needle must end at once with 0. It would otherwise match at any position.
        QCOMPARE(replaceEverywhere(e, QString(), QStringLiteral("X"), {}), 0);
    }

    void replaceUnderProtectionOnlyInEditFields()
    {
        Editor e;
        Builder b(e.wpDocument());
        b.text(QStringLiteral("gut: ")).field(QStringLiteral("Text_Bem"), QStringLiteral("gut gelernt"));
        // The text now reads "gut: gut gelernt gut gut", with four occurrences: two in the fixed
        // text, one in an ordinary field and one in a merged field. Under protection only the one
        // in the ordinary field may change.
        b.text(QStringLiteral(" gut ")).field(QStringLiteral("Klasse"), QStringLiteral("gut"), FieldKind::Merged);
        e.refreshPages();
        e.setFormProtection(true);
        // The replacement contains the needle itself. The count of 1 also shows that the search
        // goes on behind the inserted text and does not find "gut" in "sehr gut" again.
        QCOMPARE(replaceEverywhere(e, QStringLiteral("gut"), QStringLiteral("sehr gut"), {}), 1);
        QCOMPARE(fieldText(e.wpDocument(), QStringLiteral("Text_Bem")).value(), QStringLiteral("sehr gut gelernt"));
        QCOMPARE(fieldText(e.wpDocument(), QStringLiteral("Klasse")).value(), QStringLiteral("gut"));
        QVERIFY(e.toPlainText().startsWith(QStringLiteral("gut: ")));

        // One by one: a protected occurrence is passed over, not changed.
        QTextCursor c(e.document());
        e.setTextCursor(c);
        QVERIFY(findNext(e, QStringLiteral("gut:"), {}));
        // findNext() may still select protected text, so the refusal has to come from
        // replaceSelection(), which returns false and leaves the text as it is.
        QVERIFY(!replaceSelection(e, QStringLiteral("gut:"), QStringLiteral("x"), {}));
        QVERIFY(e.toPlainText().startsWith(QStringLiteral("gut: ")));
    }

    void findReplaceDialogDrivesTheEditor()
    {
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("Klasse 7a, Klasse 7b"));
        e.refreshPages();
        QTextCursor c(e.document());
        c.setPosition(0);
        c.setPosition(6, QTextCursor::KeepAnchor);  // "Klasse" selected: it is what is searched
        e.setTextCursor(c);
        QStringList results;
        // The handler is only stored here and runs when findReplaceDialog() opens its dialog
        // below. It captures results by reference, so the texts gathered inside can be checked
        // after the dialog has closed.
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            auto *find = child<QLineEdit>(d, "eSuchen");
            // QCOMPARE leaves its function with a plain return when it fails, which a lambda
            // returning int does not allow. The inner lambda returns nothing and takes that
            // return. After a failure the outer handler goes on and still closes the dialog.
            [&] { QCOMPARE(find->text(), QStringLiteral("Klasse")); }();
            child<QLineEdit>(d, "eErsetzen")->setText(QStringLiteral("Kurs"));
            child<QPushButton>(d, "btErsetzen")->click();  // the selection is replaced, the next one selected
            results << child<QLabel>(d, "lbErgebnis")->text();
            // The single replacement before has already changed the first "Klasse", so one is left
            // and the message reports 1. The same button pressed again finds nothing and says so.
            child<QPushButton>(d, "btAlleErsetzen")->click();
            results << child<QLabel>(d, "lbErgebnis")->text();
            child<QPushButton>(d, "btAlleErsetzen")->click();
            results << child<QLabel>(d, "lbErgebnis")->text();
            // An empty search field must disable the button for searching on, which is the "0" at
            // the end of the expected results.
            find->clear();
            results << QString::number(child<QPushButton>(d, "btWeitersuchen")->isEnabled());
            return int(QDialog::Rejected);
        });
        // The dialog is closed with Rejected, yet the call returns true: the result tells that the
        // text was changed, not how the dialog was left. The find-only call further down changes
        // nothing and returns false.
        QVERIFY(findReplaceDialog(nullptr, e, true));
        QCOMPARE(e.toPlainText(), QStringLiteral("Kurs 7a, Kurs 7b"));
        // The extra parentheses around the list are needed because the preprocessor would
        // otherwise split the macro's arguments at the commas inside the braces.
        QCOMPARE(results, (QStringList{QString(), QStringLiteral("1 Stelle ersetzt."),
                                       QStringLiteral("Der Text wurde nicht gefunden."), QStringLiteral("0")}));
        QVERIFY(e.isModified());

        // The find-only dialog has no replace buttons.
        kvtest::presenter().answerDialog([&](QDialog *d) {
            [&] {
                QCOMPARE(d->windowTitle(), QStringLiteral("Suchen"));
                QVERIFY(!child<QPushButton>(d, "btAlleErsetzen")->isVisibleTo(d));
            }();
            child<QLineEdit>(d, "eSuchen")->setText(QStringLiteral("7b"));
            child<QPushButton>(d, "btWeitersuchen")->click();
            return int(QDialog::Rejected);
        });
        QVERIFY(!findReplaceDialog(nullptr, e, false));
        QCOMPARE(e.textCursor().selectedText(), QStringLiteral("7b"));
        // Both queued handlers must have been used. One left over would mean that a dialog did not
        // open.
        QCOMPARE(kvtest::presenter().pendingAnswers(), 0);
    }

    void numberingDialog_data()
    {
        QTest::addColumn<int>("kind");  // row of the dialog's list
        QTest::addColumn<QStringList>("expected");
        // The rows expect three labels although only two paragraphs are selected: the empty last
        // one proves that the third paragraph stays out of the list.
        QTest::newRow("decimal") << 4 << QStringList{QStringLiteral("1."), QStringLiteral("2."), QString()};
        QTest::newRow("upper alpha") << 6 << QStringList{QStringLiteral("A."), QStringLiteral("B."), QString()};
        QTest::newRow("lower roman") << 7 << QStringList{QStringLiteral("i."), QStringLiteral("ii."), QString()};
    }
    void numberingDialog()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("eins")).paragraph().text(QStringLiteral("zwei")).paragraph().text(QStringLiteral("drei"));
        selectParagraphs(e, 0, 1);
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            child<QListWidget>(d, "lbArt")->setCurrentRow(kind);
            child<QSpinBox>(d, "eEbene")->setValue(2);
            return int(QDialog::Accepted);
        });
        // The namespace has to be written out, because inside the class the plain name means the
        // test slot of the same name.
        QVERIFY(wp::numberingDialog(nullptr, e));
        QCOMPARE(labels(e.document()), expected);
        QCOMPARE(e.document()->begin().textList()->format().indent(), 2);

        // Native and RTF keep the list as one list, numbering going on.
        for (Format f : {Format::Native, Format::Rtf}) {
            Document back;
            // A format that wrote the paragraphs as separate lists would come back as "1." and
            // "1." instead of "1." and "2.". The labels are therefore enough to prove that the
            // list stayed whole.
            QVERIFY(load(back, save(e.wpDocument(), f), f));
            QCOMPARE(labels(back.body()), expected);
            QCOMPARE(paragraphs(back.body()), paragraphs(e.document()));
            QCOMPARE(back.body()->begin().textList()->format().indent(), 2);
        }

        // "Keine" takes the paragraphs out of the list again.
        selectParagraphs(e, 0, 1);
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QListWidget>(d, "lbArt")->setCurrentRow(0);
            return int(QDialog::Accepted);
        });
        QVERIFY(wp::numberingDialog(nullptr, e));
        QCOMPARE(labels(e.document()), (QStringList{QString(), QString(), QString()}));
    }

    void listsThatFollowEachOtherStaySeparate()
    {
        // Two lists of the same kind, one right after the other: the second starts at 1 again.
        Document doc;
        Builder(doc).text(QStringLiteral("a")).paragraph().text(QStringLiteral("b"));
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        QTextCursor first(doc.body()->begin());
        // createList() puts only the cursor's own paragraph into a new list, even when the
        // neighbour has the same format. That gives two lists of one item each, and a reader that
        // joins equal neighbours would turn the second "1." into "2.".
        first.createList(lf);
        QTextCursor second(doc.body()->begin().next());
        second.createList(lf);
        QCOMPARE(labels(doc.body()), (QStringList{QStringLiteral("1."), QStringLiteral("1.")}));
        Document back;
        QVERIFY(load(back, save(doc, Format::Native), Format::Native));
        QCOMPARE(labels(back.body()), labels(doc.body()));
        // A bullet list from elsewhere: paragraphs numbered with \pn are one list.
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                               "\\pard\\li720\\fi-360{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb o}}eins\\par"
                               "\\pard\\li720\\fi-360{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb o}}zwei\\par"
                               "\\pard Ende}";
        // Loads into the document that still holds the two lists from above. The expected
        // paragraphs show that loading replaces the old content instead of adding to it, and that
        // the bullet given as \pntext does not end up in the text.
        QVERIFY(load(back, rtf, Format::Rtf));
        QCOMPARE(paragraphs(back.body()), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("Ende")}));
        QTextList *list = back.body()->begin().textList();
        QVERIFY(list);
        QCOMPARE(list->format().style(), QTextListFormat::ListCircle);
        QCOMPARE(list->count(), 2);
        // The RTF paragraphs carry an indent of their own (\li720). It must not stay as a margin,
        // because the list already indents its items and the text would move in twice.
        QCOMPARE(back.body()->begin().blockFormat().leftMargin(), 0.0);
    }

    void headerFooterManager()
    {
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("Brieftext"));
        Builder(e.wpDocument(), Part::Header).text(QStringLiteral("Alter Kopf"));
        e.refreshPages();
        // Building the document may have set the flag. Clearing it here means that the check after
        // the dialog speaks only of what the dialog did.
        e.setModified(false);
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            auto *list = child<QListWidget>(d, "lbBereiche");
            auto *sub = child<Editor>(d, "wptBereich");
            [&] {
                QCOMPARE(list->count(), 4);
                // The dialog opens on the area that is in use. Here that is row 1, as only the
                // ordinary header has content; in headerFooterManagerCancelOrNoChange() only the
                // first-page header exists and row 0 is current.
                QCOMPARE(list->currentRow(), 1);  // "Kopfzeile"
                QCOMPARE(sub->toPlainText(), QStringLiteral("Alter Kopf"));
                QVERIFY(child<QPushButton>(d, "btSeitennummer")->isEnabled());
            }();
            // The header goes, a footer with the page number comes.
            list->item(1)->setCheckState(Qt::Unchecked);
            list->item(3)->setCheckState(Qt::Checked);
            // Ticking an area also makes it the current one, so the sub-editor now shows the
            // footer. The text and page number that follow would land in another area without this
            // change of row.
            [&] { QCOMPARE(list->currentRow(), 3); }();
            sub->insertText(QStringLiteral("Seite "));
            child<QPushButton>(d, "btSeitennummer")->click();
            child<QDoubleSpinBox>(d, "eFusszeile")->setValue(1.0);
            keep(d);
            return int(QDialog::Accepted);
        });
        QVERIFY(headerFooterDialog(nullptr, e));
        Document &doc = e.wpDocument();
        QVERIFY(!doc.part(Part::Header));
        QVERIFY(doc.part(Part::Footer));
        // The page number is an embedded object and takes one replacement character in the plain
        // text. Its kind is only visible through textObjects(), which the next check uses.
        QCOMPARE(doc.part(Part::Footer)->toPlainText(), QStringLiteral("Seite ") + QChar(QChar::ObjectReplacementCharacter));
        QCOMPARE(textObjects(doc).value(0).object.name, QStringLiteral("PAGE"));
        // The dialog takes centimetres and the page setup holds twips: 1.0 / 2.54 * 1440 is 566.9,
        // rounded to 567.
        QCOMPARE(doc.pageSetup().footerDistance, 567);
        QVERIFY(e.isModified());

        // The footer prints on every page, with the page's number.
        Builder more(doc);
        // Adds to the editor's own document, since doc is a reference to it. The eighty paragraphs
        // push the text onto at least a second page, which the loop over two pages needs.
        for (int i = 0; i < 80; ++i)
            more.paragraph().text(QStringLiteral("Zeile %1").arg(i));
        PageRenderer pages(doc);
        QVERIFY(pages.pageCount() >= 2);
        for (int page = 0; page < 2; ++page) {
            // At 72 dpi one pixel is one point, so an inch is 72 rows. The two loops over the
            // pixels stop at the first dark one.
            const QImage image = pages.renderPage(page, 72, PaintTarget::Pdf);
            const int footerTop = image.height() - 72 * 2;  // the lowest two inches
            bool ink = false;
            for (int y = footerTop; y < image.height() && !ink; ++y)
                for (int x = 0; x < image.width() && !ink; ++x)
                    ink = qGray(image.pixel(x, y)) < 128;
            QVERIFY2(ink, qPrintable(QStringLiteral("no footer on page %1").arg(page + 1)));
        }
        // Both formats keep it.
        for (Format f : {Format::Native, Format::Rtf}) {
            Document back;
            QVERIFY(load(back, save(doc, f), f));
            QVERIFY(back.part(Part::Footer));
            QVERIFY(!back.part(Part::Header));
            QVERIFY(back.part(Part::Footer)->toPlainText().startsWith(QStringLiteral("Seite ")));
        }
    }

    // A picture fixed on the page: the text keeps its place, the picture is painted at its
    // position on the anchor's page, in front of the text or behind it, and kept by the native format.
    void pageFixedPicture()
    {
        kvtest::CaseFolder dir;
        const QString file = redSquareFile(dir);
        QVERIFY(!file.isEmpty());
        Editor e;
        Builder b(e.wpDocument());
        b.text(QStringLiteral("Erste Seite"));
        QTextBlockFormat breakBefore;
        breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        b.paragraph(breakBefore).text(QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"));
        // Noted now because the builder moves on with the following paragraphs. The block number
        // stays valid, as nothing is inserted before that block later.
        const int anchorBlock = b.cursor().blockNumber();
        for (int i = 0; i < 8; ++i)
            b.paragraph().text(QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"));
        e.refreshPages();
        QTextCursor c(e.document()->findBlockByNumber(anchorBlock));  // anchored on the second page
        e.setTextCursor(c);
        // Taken before the insertion. The picture's character goes in at this position and pushes
        // the text behind it, so the number then addresses the picture itself.
        const int anchor = c.position();
        kvtest::presenter().answerFile(file);
        QVERIFY(insertPictureFile(nullptr, e, true, dir.path()));
        QVERIFY(isPagePicture(e.document(), anchor));
        // The first character of the paragraph is now the picture's anchor. Skipping it must leave
        // the line unchanged, as a picture fixed on the page takes no text away.
        QCOMPARE(e.document()->findBlockByNumber(anchorBlock).text().mid(1), QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"));

        // Over the text line of page 2: at the text's own place (the cursor's point).
        Document &doc = e.wpDocument();
        PageRenderer pages(doc);
        QCOMPARE(pages.pageCount(), 2);
        const int dpi = 96;
        // The picture stands where the cursor stood: the text's left margin, near the top.
        const QTextCharFormat placed = charFormat(e, anchor);
        const QPoint corner(units::twipsToPixels(int(placed.doubleProperty(PagePictureXProperty)), dpi),
                            units::twipsToPixels(int(placed.doubleProperty(PagePictureYProperty)), dpi));
        // The limits are in twips: 30 is about 2 pixels at 96 dpi and 400 about 27. The left edge
        // has to match the margin closely, while the top has some play for the line's own height.
        QVERIFY(qAbs(placed.doubleProperty(PagePictureXProperty) - doc.pageSetup().marginLeft) < 30);
        QVERIFY(qAbs(placed.doubleProperty(PagePictureYProperty) - doc.pageSetup().marginTop) < 400);
        const QRect picture(corner + QPoint(5, 20), QSize(80, 60));  // over the lines below the anchor
        QImage front = pages.renderPage(1, dpi, PaintTarget::Pdf);
        QVERIFY(countPixels(front, picture, isRed) > 500);
        // Not one dark pixel may show: the picture lies in front and covers the text lines below
        // the anchor. The area is 80 x 60 inside a square of 100 x 100, so it keeps clear of the
        // edges.
        QCOMPARE(countPixels(front, picture, isDark), 0);
        QCOMPARE(countPixels(pages.renderPage(0, dpi, PaintTarget::Pdf), picture, isRed), 0);

        QVERIFY(togglePictureBehind(e, anchor));
        // The renderer was created before the picture changed its layer, so it has to lay out the
        // document again before it paints.
        pages.relayout();
        const QImage behind = pages.renderPage(1, dpi, PaintTarget::Pdf);
        // Both colours must now appear in the same area: the letters are painted over the red.
        // Either check alone would also pass with the picture missing or still in front.
        QVERIFY(countPixels(behind, picture, isDark) > 20);
        QVERIFY(countPixels(behind, picture, isRed) > 100);

        // Kept by the native format, position and all.
        Document back;
        QVERIFY(load(back, save(doc, Format::Native), Format::Native));
        PageRenderer again(back);
        // Compares the whole page pixel by pixel, so position, size and the place behind the text
        // must all survive saving and loading.
        QCOMPARE(again.renderPage(1, dpi, PaintTarget::Pdf), behind);

        // Back into the line, then onto the page again where it stands.
        QVERIFY(setPicturePlacement(e, anchor, PicturePlacement::Character));
        QVERIFY(!isPagePicture(e.document(), anchor));
        QVERIFY(setPicturePlacement(e, anchor, PicturePlacement::PageBoth));
        QCOMPARE(picturePlacement(e.document(), anchor), PicturePlacement::PageBoth);
        QVERIFY(!setPicturePlacement(e, 0, PicturePlacement::PageNoWrap));  // no picture there
    }

    // "frei verschiebbar": the picture's top edge stands on the cursor's line, on
    // the first page, in a wrapped paragraph, with space above paragraphs, and after a page break.
    void pagePictureAtCursorLine_data()
    {
        QTest::addColumn<int>("block");
        // Characters from the start of the block to the cursor. The value -1 stands for a place
        // that is only known after layout: the first line of the paragraph on its second page.
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("spaceAbove");
        QTest::addColumn<int>("zoom");
        QTest::newRow("erste Zeile") << 0 << 0 << 0.0 << 100;
        QTest::newRow("dritter Absatz") << 2 << 3 << 0.0 << 100;
        QTest::newRow("zweite Zeile im Absatz") << 3 << 150 << 0.0 << 100;
        QTest::newRow("Abstand vor Absätzen") << 3 << 150 << 18.0 << 100;
        QTest::newRow("nach Seitenwechsel") << 5 << 10 << 6.0 << 100;
        QTest::newRow("150 %") << 3 << 150 << 6.0 << 150;
        QTest::newRow("75 %") << 3 << 150 << 6.0 << 75;
        QTest::newRow("Absatz über das Seitenende") << 3 << -1 << 6.0 << 100;
    }
    void pagePictureAtCursorLine()
    {
        QFETCH(int, block);
        QFETCH(int, offset);
        QFETCH(double, spaceAbove);
        QFETCH(int, zoom);
        kvtest::CaseFolder dir;
        const QString file = redSquareFile(dir);
        QVERIFY(!file.isEmpty());
        Editor e;
        e.resize(900, 700);
        Builder b(e.wpDocument());
        QTextBlockFormat absatz;
        absatz.setTopMargin(spaceAbove);
        const QString lang = QStringLiteral("Wort ").repeated(60);
        for (int i = 0; i < 5; ++i)
            (i ? b.paragraph(absatz) : b).text(i == 3 ? lang.repeated(offset < 0 ? 30 : 1) : QStringLiteral("Zeile %1").arg(i));
        QTextBlockFormat seitenwechsel = absatz;
        seitenwechsel.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        b.paragraph(seitenwechsel).text(lang);
        e.setZoom(zoom);
        e.refreshPages();
        QTextCursor c(e.document()->findBlockByNumber(block));
        // Block 5 starts after the page break and so stands on the second page, index 1. The
        // branch below sets the same index for the long paragraph.
        int page = block == 5 ? 1 : 0;
        if (offset < 0) {
            // the first line of the paragraph's second page
            const QTextBlock b3 = c.block();
            const qreal pageHeight = e.document()->pageSize().height();
            const qreal top = e.document()->documentLayout()->blockBoundingRect(b3).top();
            for (int i = 0; i < b3.layout()->lineCount(); ++i)
                if (top + b3.layout()->lineAt(i).y() >= pageHeight) {
                    // textStart() counts from the start of the paragraph, as offset does, so it
                    // can be added to the block's position below. Three characters more put the
                    // cursor inside the line and not on the border to the one before.
                    offset = b3.layout()->lineAt(i).textStart() + 3;
                    break;
                }
            // Stops the case if the paragraph did not reach the second page, because offset would
            // then still be -1.
            QVERIFY(offset > 0);
            page = 1;
        }
        c.setPosition(c.position() + offset);
        e.setTextCursor(c);
        // Measured before the picture is inserted, since the picture may move the cursor. Both
        // this rectangle and pageRect() are in the editor's coordinates, so their difference is
        // the distance from the page's corner and scrolling drops out.
        const QRect line = e.cursorRect(c);
        const int expected = line.top() - e.pageRect(page).top();
        const int anchor = c.position();
        kvtest::presenter().answerFile(file);
        QVERIFY(insertPictureFile(nullptr, e, true, dir.path()));
        const QTextCharFormat placed = charFormat(e, anchor);
        QCOMPARE(placed.objectType(), int(PagePictureObject));
        // Twips to pixels: a Y of 2880 at 96 dpi gives 2880 * 96 / 1440 = 192. The two pixels of
        // tolerance below take up the rounding between whole pixels and twips.
        const double top = placed.doubleProperty(PagePictureYProperty) * e.screenDpi() / 1440.0;
        QVERIFY2(qAbs(top - expected) <= 2.0, qPrintable(QStringLiteral("picture %1, line %2").arg(top).arg(expected)));
        const double left = placed.doubleProperty(PagePictureXProperty) * e.screenDpi() / 1440.0;
        QVERIFY2(qAbs(left - (line.left() - e.pageRect(page).left())) <= 2.0, qPrintable(QString::number(left)));
        // and so it prints: the first red row of the page is the line's top
        PageRenderer pages(e.wpDocument());
        const QImage shot = pages.renderPage(page, e.screenDpi(), PaintTarget::Pdf);
        // Stays -1 until the first red pixel is met, which also ends both loops. Rows are read
        // from the top, so the value is the upper edge of the picture as painted.
        int red = -1;
        for (int y = 0; y < shot.height() && red < 0; ++y)
            for (int x = 0; x < shot.width() && red < 0; ++x)
                if (isRed(shot.pixel(x, y)))
                    red = y;
        QVERIFY2(qAbs(red - expected) <= 2, qPrintable(QStringLiteral("printed %1, line %2").arg(red).arg(expected)));
    }

    // Selecting, dragging and the menu of a picture on the page in the editor.
    void pagePictureInTheEditor()
    {
        Editor e;
        e.resize(900, 700);
        e.setZoom(100);
        Builder(e.wpDocument()).text(QStringLiteral("Text"));
        e.refreshPages();
        QTextCursor c(e.document());
        insertPagePicture(e.wpDocument(), c, redSquare(), QPointF(2880, 2880));  // 2 inch from the corner
        e.refreshPages();
        e.show();
        // The mouse events below need a window that is really shown and laid out; the positions
        // from pageRect() are read only after that.
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The picture starts 2880 twips, two inches, from the page's corner. Twenty pixels more in
        // both directions put the point well inside it.
        const QPoint inside = e.pageRect(0).topLeft() + QPoint(2 * e.screenDpi() + 20, 2 * e.screenDpi() + 20);
        QSignalSpy menu(&e, &Editor::pictureMenuRequested);
        QTest::mouseClick(e.viewport(), Qt::RightButton, {}, inside);
        QCOMPARE(menu.count(), 1);
        // The right click has to select the picture as well as ask for the menu, as the menu's
        // commands act on the selection. The 0 is the position of the picture's character, so it
        // is a hit and not a failure.
        QCOMPARE(selectedPicture(e), 0);

        e.setModified(false);
        QTest::mousePress(e.viewport(), Qt::LeftButton, {}, inside);
        QTest::mouseMove(e.viewport(), inside + QPoint(e.screenDpi(), 0));
        QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, inside + QPoint(e.screenDpi(), 0));
        const QTextCharFormat f = e.textCursor().charFormat();
        // The mouse moved by screenDpi() pixels, one inch or 1440 twips: 2880 + 1440 = 4320. The
        // tolerance covers the way through whole pixels. Y must stay exactly 2880, because the
        // mouse did not move up or down.
        QVERIFY(qAbs(f.doubleProperty(PagePictureXProperty) - 4320) < 30);  // one inch further right
        QCOMPARE(f.doubleProperty(PagePictureYProperty), 2880.0);
        QVERIFY(e.isModified());

        // The menu: the placement checked, "Bild unter Text" and turning.
        QMenu *m = pictureMenu(&e, e);
        QVERIFY(m->findChild<QAction *>(QStringLiteral("pmBildSeite"))->isChecked());
        m->findChild<QAction *>(QStringLiteral("pmBildUnterText"))->trigger();
        QVERIFY(charFormat(e, 0).boolProperty(PictureBehindProperty));
        const double w = charFormat(e, 0).doubleProperty(QTextFormat::ImageWidth);
        const double h = charFormat(e, 0).doubleProperty(QTextFormat::ImageHeight);
        m->findChild<QAction *>(QStringLiteral("pmBildDrehen"))->trigger();
        QCOMPARE(charFormat(e, 0).doubleProperty(QTextFormat::ImageWidth), h);
        QCOMPARE(charFormat(e, 0).doubleProperty(QTextFormat::ImageHeight), w);
        delete m;

        // Saved as its own file; without a selected picture the user is told to pick one.
        kvtest::CaseFolder dir;
        QCOMPARE(pictureExtension(e.wpDocument(), e.document(), 0), QStringLiteral("png"));
        QVERIFY(savePicture(e.wpDocument(), e.document(), 0, dir.path() + QStringLiteral("/b.png")));
        QCOMPARE(QImage(dir.path() + QStringLiteral("/b.png")).size(), QSize(100, 100));
        QTextCursor none(e.document());
        none.movePosition(QTextCursor::End);
        // At the end of the text no picture is selected. showPictureMenu() then gives a message
        // instead of opening a menu, and the presenter keeps it for the check below.
        e.setTextCursor(none);
        showPictureMenu(&e, e, QPoint());
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Bitte zunächst Bild durch Anklicken auswählen"));
    }

    void unreadablePictureFile()
    {
        kvtest::CaseFolder dir;
        const QString file = dir.path() + QStringLiteral("/bild.wmf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xd7\xcd\xc6\x9a not a picture Qt reads");
        }
        Editor e;
        kvtest::presenter().answerFile(file);
        QVERIFY(!insertPictureFile(nullptr, e, false, dir.path()));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Die Bilddatei kann nicht gelesen werden"));
        // A failed insertion must leave no trace: no picture data stored in the document and no
        // change that would ask the user to save.
        QVERIFY(e.wpDocument().pictures().isEmpty());
        QVERIFY(!e.isModified());
    }

    void headerFooterManagerCancelOrNoChange()
    {
        Editor e;
        Builder(e.wpDocument(), Part::FirstHeader).text(QStringLiteral("Briefkopf"));
        e.refreshPages();
        e.setModified(false);
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *list = child<QListWidget>(d, "lbBereiche");
            [&] { QCOMPARE(list->currentRow(), 0); }();  // only a first-page header: it is shown
            // This change is made in the dialog and then cancelled. The header must still be there
            // afterwards, so the dialog may not write to the document before it is accepted.
            list->item(0)->setCheckState(Qt::Unchecked);
            return int(QDialog::Rejected);
        });
        QVERIFY(!headerFooterDialog(nullptr, e));
        QVERIFY(e.wpDocument().part(Part::FirstHeader));
        kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Accepted); });
        // Accepting without a change also returns false and leaves the document unmodified, so the
        // result means "something changed" and not "OK was pressed".
        QVERIFY(!headerFooterDialog(nullptr, e));
        QVERIFY(!e.isModified());
        QCOMPARE(e.wpDocument().part(Part::FirstHeader)->toPlainText(), QStringLiteral("Briefkopf"));
    }
};

KV_TEST_MAIN(TestWpCommands)
#include "tst_wpcommands.moc"
