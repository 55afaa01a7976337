#include "platform/ui/GridPrint.h"
#include "platform/ui/GridPaint_p.h"
#include "platform/ui/StringGrid.h"
#include "Shots.h"
#include "support/TestApp.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSignalSpy>

using ui::StringGrid;
using ui::StringGridModel;
using Editor = StringGridModel::Editor;

namespace {

// A grade table: a rotated header row of subjects, a fixed name column,
// then a mark column, grade columns with choices, a hidden ID and a note column.
enum Col { Name, Mark, Deutsch, Mathe, Sachunterricht, ID, Bemerkung, Cols };

void fillGradeTable(StringGrid &g, int pupils)
{
    StringGridModel *m = g.grid();
    m->setGridSize(1 + pupils, Cols);
    m->setFixed(1, 1);
    m->setRowCells(0, {QStringLiteral("Name, Vorname"), QStringLiteral("M"), QStringLiteral("Deutsch"),
                       QStringLiteral("Mathematik"), QStringLiteral("Sachunterricht"), QStringLiteral("ID"),
                       QStringLiteral("Bemerkung")});
    m->setFixedRowRotated(0, true);
    const QStringList grades{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    m->setColumnEditor(Mark, Editor::Check);
    m->setColumnEditor(Deutsch, Editor::Combo, grades);
    m->setColumnEditor(Mathe, Editor::Combo, grades);
    m->setColumnEditor(Sachunterricht, Editor::Combo, grades);
    m->setColumnEditor(Bemerkung, Editor::Line);
    const QStringList names{QStringLiteral("Ahrens, Lea"), QStringLiteral("Becker, Jonas"), QStringLiteral("Çelik, Elif"),
                            QStringLiteral("Dąbrowski, Jan"), QStringLiteral("Öztürk, Mia")};
    for (int p = 0; p < pupils; ++p)
        m->setRowCells(1 + p, {names.at(p % names.size()), QStringLiteral("0"), QString::number(1 + p % 6),
                               QString::number(1 + (p + 2) % 6), QString(), QString::number(100 + p), QString()});
    g.setGridColumnWidth(Name, 150);
    g.setGridColumnWidth(Mark, 28);
    for (int c : {Deutsch, Mathe, Sachunterricht})
        g.setGridColumnWidth(c, 34);
    g.setGridColumnWidth(Bemerkung, 200);
    g.setGridColumnHidden(ID, true);
}

int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

}  // namespace

class TestStringGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelStaysConsistent()
    {
        StringGridModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setGridSize(4, 3);
        m.setFixed(1, 1);
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 2);
        m.setCell(0, 1, QStringLiteral("Kürzel"));
        m.setCell(2, 2, QStringLiteral("x"));
        QCOMPARE(m.cell(2, 2), QStringLiteral("x"));
        QCOMPARE(m.cellIndex(2, 2), m.index(1, 1));
        QVERIFY(!m.cellIndex(0, 1).isValid());  // a fixed cell
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kürzel"));
        m.insertGridRow(1);
        QCOMPARE(m.cell(3, 2), QStringLiteral("x"));
        m.insertGridRow(0);  // never above the fixed rows
        QCOMPARE(m.cell(0, 1), QStringLiteral("Kürzel"));
        m.removeGridRow(0);  // fixed rows stay
        QCOMPARE(m.gridRows(), 6);
        m.setGridSize(3, 5);
        QCOMPARE(m.columnCount(), 4);
        QCOMPARE(m.cell(0, 1), QStringLiteral("Kürzel"));
        m.setMark(2, 3, true);
        QVERIFY(m.mark(2, 3));
        m.setColumnEditor(3, Editor::Line);
        QVERIFY(m.setData(m.cellIndex(2, 3), QStringLiteral("neu")));
        m.clearDataRows();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.gridRows(), 1);
        m.setGridSize(0, 0);  // cannot drop below the fixed part
        QCOMPARE(m.gridRows(), 1);
        QCOMPARE(m.gridCols(), 1);
    }

    void editorsFollowTheColumn()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 3);
        StringGridModel *m = g.grid();
        QSignalSpy edited(m, &StringGridModel::cellEdited);
        g.resize(600, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        // Name (fixed) and ID (no editor) cannot be changed.
        QVERIFY(!(m->cellIndex(1, ID).flags() & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->cellIndex(1, ID), QStringLiteral("7")));

        // Grades come from the choices only.
        QVERIFY(m->setData(m->cellIndex(1, Deutsch), QStringLiteral("2")));
        QVERIFY(!m->setData(m->cellIndex(1, Deutsch), QStringLiteral("7")));
        QCOMPARE(m->cell(1, Deutsch), QStringLiteral("2"));
        g.setCurrentCell(1, Mathe);
        g.edit(g.currentIndex());
        auto *combo = g.viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 6);
        QCOMPARE(combo->currentText(), m->cell(1, Mathe));
        combo->setCurrentIndex(combo->findText(QStringLiteral("5")));
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(m->cell(1, Mathe), QStringLiteral("5"));

        // A line edit for the note, opened by typing.
        g.setCurrentCell(2, Bemerkung);
        QTest::keyClick(g.viewport(), 'G');
        auto *line = g.viewport()->findChild<QLineEdit *>();
        QVERIFY(line);
        QTest::keyClicks(line, QStringLiteral("ut"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(m->cell(2, Bemerkung), QStringLiteral("Gut"));

        // The mark column toggles by click and by Space and stores "1"/"0".
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(m->cellIndex(3, Mark)).center());
        QCOMPARE(m->cell(3, Mark), QStringLiteral("1"));
        g.setCurrentCell(3, Mark);
        QTest::keyClick(g.viewport(), Qt::Key_Space);
        QCOMPARE(m->cell(3, Mark), QStringLiteral("0"));
        // Toggled in place: no editor stays open.
        QTRY_VERIFY(!g.viewport()->findChild<QLineEdit *>() && !g.viewport()->findChild<QComboBox *>());

        QCOMPARE(edited.size(), 5);
        QCOMPARE(edited.first(), (QVariantList{1, int(Deutsch)}));
    }

    void marksAndColoursForScreenAndPrint()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 3);
        StringGridModel *m = g.grid();
        m->setMark(2, Deutsch, true);
        QCOMPARE(m->cellIndex(2, Deutsch).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xff, 0xf0, 0xb3));
        QVERIFY(!m->cellIndex(1, Deutsch).data(Qt::BackgroundRole).isValid());

        // Grades 5 and 6 red on screen, bold grey on paper (where red would not show).
        m->setColorCallback([](int row, int col, bool printing, StringGridModel::Colors &c) {
            if (row < 1 || col < Deutsch || col > Sachunterricht)
                return;
            Q_UNUSED(c.background);
            c.text = printing ? QColor(Qt::darkGray) : QColor(Qt::red);
        });
        QCOMPARE(m->cellIndex(1, Deutsch).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(m->cellColors(1, Deutsch, true).text, QColor(Qt::darkGray));
        QCOMPARE(m->cellColors(2, Deutsch, true).background, QColor(0xff, 0xf0, 0xb3));  // the mark prints too
        QCOMPARE(m->cellColors(0, Deutsch, false).background, QColor(0xee, 0xf1, 0xf5));  // fixed cells
    }

    // Number marks that tag without colouring, per-cell edit permission, display texts.
    void numberMarksEditPermissionAndDisplay()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 3);
        StringGridModel *m = g.grid();
        m->setMarkValue(2, Name, 9);
        QCOMPARE(m->markValue(2, Name), 9);
        QVERIFY(m->mark(2, Name));
        QCOMPARE(m->cellColors(2, Name, false).background, QColor(0xee, 0xf1, 0xf5));  // a tag, not a colour
        m->setMarkValue(2, Deutsch, 4, true);
        QCOMPARE(m->cellColors(2, Deutsch, false).background, QColor(0xff, 0xf0, 0xb3));
        m->setMark(2, Deutsch, false);
        QCOMPARE(m->markValue(2, Deutsch), 0);

        m->setEditCallback([](int row, int) { return row != 2; });
        QVERIFY(!(m->flags(m->cellIndex(2, Deutsch)) & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->cellIndex(2, Deutsch), QStringLiteral("1")));
        QVERIFY(m->setData(m->cellIndex(1, Deutsch), QStringLiteral("1")));
        QVERIFY(m->isCellEditable(1, Bemerkung));
        QVERIFY(!m->isCellEditable(1, ID));  // no editor

        m->setDisplayCallback([](int, int, const QString &text, bool printing) {
            return printing && text == QStringLiteral("x") ? QString() : text;
        });
        m->setCell(3, Bemerkung, QStringLiteral("x"));
        QCOMPARE(m->cellIndex(3, Bemerkung).data().toString(), QStringLiteral("x"));
        QCOMPARE(m->displayText(3, Bemerkung, true), QString());

        m->setColorCallback([](int, int col, bool, StringGridModel::Colors &c) {
            if (col == Mathe) {
                c.bold = true;
                c.alignment = Qt::AlignCenter;
            }
        });
        QVERIFY(m->cellIndex(1, Mathe).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(m->cellIndex(1, Mathe).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // Enter commits and moves a set number of rows; hidden rows; an editable choice takes any text.
    void enterStepHiddenRowsAndEditableChoices()
    {
        StringGrid g;
        fillGradeTable(g, 6);
        StringGridModel *m = g.grid();
        m->setColumnEditor(Bemerkung, Editor::EditableCombo, {QStringLiteral("gut")});
        QVERIFY(m->setData(m->cellIndex(1, Bemerkung), QStringLiteral("frei getippt")));
        m->setColumnEditor(Bemerkung, Editor::Line);
        g.setEnterStep(2);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setFocus();
        g.setCurrentCell(1, Bemerkung);
        QTest::keyClick(&g, Qt::Key_A);
        QTest::keyClick(g.indexWidget(g.currentIndex()), Qt::Key_B);
        QTest::keyClick(g.indexWidget(g.currentIndex()), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m->cell(1, Bemerkung), QStringLiteral("ab"));
        QCOMPARE(g.currentGridRow(), 3);
        QTest::keyClick(&g, Qt::Key_Return);  // not editing: moves on
        QCOMPARE(g.currentGridRow(), 5);
        // An open editor is committed on request.
        QTest::keyClick(&g, Qt::Key_X);
        g.commitEdit();
        QCOMPARE(m->cell(5, Bemerkung), QStringLiteral("x"));

        g.setGridRowHidden(2, true);
        QVERIFY(g.isGridRowHidden(2));
        QCOMPARE(g.rowHeight(1), 0);
        g.setZoom(1.5);
        QVERIFY(g.defaultRowHeight() > QFontMetrics(QApplication::font()).height());
        g.setZoom(1);
    }

    // Rows shown under a record (every even row here, like a half-year before) are
    // passed over by Up, Down, Enter and pasted lines; a row that refuses entries
    // uses up its pasted line and says no to typed keys instead of jumping elsewhere.
    void entryRowsTakeKeysAndPastedLines()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 10);
        StringGridModel *m = g.grid();
        m->setEntryRowCallback([](int row) { return row % 2 == 1; });
        m->setEditCallback([](int row, int) { return row % 2 == 1 && row != 5; });  // row 5: a locked record
        QSignalSpy refused(&g, &StringGrid::entryRefused);
        g.setEnterStep(1);
        g.resize(600, 400);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setFocus();

        g.setCurrentCell(1, Bemerkung);
        for (int expected : {3, 5, 7, 9, 9}) {
            QTest::keyClick(g.viewport(), Qt::Key_Down);
            QCOMPARE(g.currentGridRow(), expected);
        }
        for (int expected : {7, 5, 3, 1, 1}) {
            QTest::keyClick(g.viewport(), Qt::Key_Up);
            QCOMPARE(g.currentGridRow(), expected);
        }
        QTest::keyClick(g.viewport(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g.currentGridRow(), 9);

        // Typed one after the other: Down commits the open editor and lands on the next record,
        // Enter likewise; a refused row takes nothing and the cursor stays on it.
        g.setCurrentCell(1, Bemerkung);
        const QStringList typed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (const QString &t : typed) {
            QTest::keyClicks(g.viewport(), t);
            QWidget *editor = g.indexWidget(g.currentIndex());
            if (editor)
                QTest::keyClick(editor, Qt::Key_Down);
            else
                QTest::keyClick(g.viewport(), Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        QCOMPARE(m->cell(1, Bemerkung), QStringLiteral("a"));
        QCOMPARE(m->cell(3, Bemerkung), QStringLiteral("b"));
        QCOMPARE(m->cell(5, Bemerkung), QString());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first(), (QVariantList{5, int(Bemerkung)}));
        QCOMPARE(g.currentGridRow(), 7);
        QTest::keyClick(g.viewport(), Qt::Key_D);
        QTest::keyClick(g.indexWidget(g.currentIndex()), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m->cell(7, Bemerkung), QStringLiteral("d"));
        QCOMPARE(g.currentGridRow(), 9);
        for (int row : {2, 4, 6, 8})
            QCOMPARE(m->cell(row, Bemerkung), QString());

        // A key on a refused grade cell neither edits nor jumps to a row whose grade begins with it.
        g.setCurrentCell(5, Deutsch);
        QTest::keyClick(g.viewport(), Qt::Key_1);
        QTest::keyClick(g.viewport(), Qt::Key_2);
        QCOMPARE(g.currentGridRow(), 5);
        QCOMPARE(refused.size(), 3);
        QCOMPARE(m->cell(1, Deutsch), QStringLiteral("1"));
        QCOMPARE(m->cell(5, Deutsch), QStringLiteral("5"));

        // Pasted lines go to records 1, 3, 5 (refused, used up), 7; a paste on a shown row takes nothing.
        g.setCurrentCell(1, Deutsch);
        int notPut = -1;
        QCOMPARE(g.pasteText(QStringLiteral("6\t6\n5\n4\n3\n2\n1\n"), &notPut), 5);
        QCOMPARE(notPut, 2);  // record 5, and the line beyond the last record
        QCOMPARE(m->cell(1, Deutsch), QStringLiteral("6"));
        QCOMPARE(m->cell(1, Mathe), QStringLiteral("6"));
        QCOMPARE(m->cell(3, Deutsch), QStringLiteral("5"));
        QCOMPARE(m->cell(5, Deutsch), QStringLiteral("5"));
        QCOMPARE(m->cell(7, Deutsch), QStringLiteral("3"));
        QCOMPARE(m->cell(9, Deutsch), QStringLiteral("2"));
        QCOMPARE(m->cell(2, Deutsch), QStringLiteral("2"));
        g.setCurrentCell(2, Deutsch);
        QCOMPARE(g.pasteText(QStringLiteral("1"), &notPut), 0);
        QCOMPARE(notPut, 1);
        QCOMPARE(m->cell(2, Deutsch), QStringLiteral("2"));
    }

    void fixedPartsFreezeAndRotate()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 30);
        g.resize(520, 360);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The rotated subject row is as high as its longest text needs.
        const int longest = QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(QStringLiteral("Sachunterricht"));
        QVERIFY(g.fixedRowHeight(0) >= longest);
        QCOMPARE(g.horizontalHeader()->height(), g.fixedRowHeight(0));
        QCOMPARE(g.verticalHeader()->width(), 150);
        // Widths set together: the fixed column's widens the name header, the others stay.
        g.setGridColumnWidths({{Name, 180}, {Deutsch, 50}});
        QCOMPARE(g.verticalHeader()->width(), 180);
        QCOMPARE(g.gridColumnWidth(Deutsch), 50);
        QCOMPARE(g.gridColumnWidth(Mathe), 34);
        QVERIFY(g.isColumnHidden(ID - 1));
        QVERIFY(g.isGridColumnHidden(ID));
        kvtest::saveShot(&g, QStringLiteral("stringgrid"));
        // A longer subject name makes the rotated row grow.
        const int before = g.fixedRowHeight(0);
        g.grid()->setCell(0, Bemerkung, QStringLiteral("Bemerkungen zum Arbeits- und Sozialverhalten"));
        QVERIFY(g.fixedRowHeight(0) > before);
        QCOMPARE(g.horizontalHeader()->height(), g.fixedRowHeight(0));
        // Scrolling keeps the header row and the name column in place.
        g.scrollToBottom();
        QVERIFY(g.rowAt(0) > 0);
        QVERIFY(g.horizontalHeader()->isVisible() && g.verticalHeader()->isVisible());

        // A grid without fixed parts shows no headers.
        StringGrid plain;
        plain.grid()->setGridSize(3, 3);
        QVERIFY(plain.horizontalHeader()->isHidden());
        QVERIFY(plain.verticalHeader()->isHidden());
    }

    void tabText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("written");  // how toTabText writes the rows back
        QTest::newRow("plain") << QStringLiteral("a\tb\nc\td") << QList<QStringList>{{"a", "b"}, {"c", "d"}}
                               << QStringLiteral("a\tb\nc\td");
        QTest::newRow("crlf, trailing break") << QStringLiteral("a\tb\r\nc\td\r\n")
                                              << QList<QStringList>{{"a", "b"}, {"c", "d"}}
                                              << QStringLiteral("a\tb\nc\td");
        QTest::newRow("empty cells") << QStringLiteral("\tx\t\n") << QList<QStringList>{{"", "x", ""}}
                                     << QStringLiteral("\tx\t");
        QTest::newRow("quoted") << QStringLiteral("\"Zeile 1\nZeile 2\"\t\"sagt \"\"ja\"\"\"\t\"a\tb\"")
                                << QList<QStringList>{{"Zeile 1\nZeile 2", "sagt \"ja\"", "a\tb"}}
                                << QStringLiteral("\"Zeile 1\nZeile 2\"\t\"sagt \"\"ja\"\"\"\t\"a\tb\"");
        QTest::newRow("quote inside a cell") << QStringLiteral("5\" Diskette\tx")
                                             << QList<QStringList>{{"5\" Diskette", "x"}}
                                             << QStringLiteral("\"5\"\" Diskette\"\tx");
        QTest::newRow("nothing") << QString() << QList<QStringList>{} << QString();
    }
    void tabText()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, written);
        QCOMPARE(ui::fromTabText(text), rows);
        QCOMPARE(ui::toTabText(rows), written);
        QCOMPARE(ui::fromTabText(ui::toTabText(rows)), rows);
    }

    void copiesAndPastesBlocks()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 4);
        StringGridModel *m = g.grid();
        g.show();
        // Copy rows 1-2, columns Sachunterricht..Bemerkung: the hidden ID is left out.
        m->setCell(1, Bemerkung, QStringLiteral("fleißig"));
        g.setCurrentCell(1, Mathe);
        g.selectionModel()->select(QItemSelection(m->cellIndex(1, Mathe), m->cellIndex(2, Bemerkung)),
                                   QItemSelectionModel::ClearAndSelect);
        QCOMPARE(g.selectedText(), QStringLiteral("3\t\tfleißig\n4\t\t"));
        QTest::keyClick(g.viewport(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3\t\tfleißig\n4\t\t"));

        // Paste: "7" is no grade, the mark normalises, the note takes any text,
        // and the part beyond the last row and column is dropped.
        g.setCurrentCell(3, Mark);
        QApplication::clipboard()->setText(QStringLiteral("ja\t7\t2\t1\tneu\tzu weit\nnein\t6\t6\t6\t\"zwei\nZeilen\"\n1\t1\t1\t1\tx"));
        QTest::keyClick(g.viewport(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m->rowCells(3), (QStringList{QStringLiteral("Çelik, Elif"), QStringLiteral("1"), QStringLiteral("3"),
                                              QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("102"),
                                              QStringLiteral("neu")}));
        QCOMPARE(m->rowCells(4), (QStringList{QStringLiteral("Dąbrowski, Jan"), QStringLiteral("0"), QStringLiteral("6"),
                                              QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("103"),
                                              QStringLiteral("zwei\nZeilen")}));
        QCOMPARE(m->gridRows(), 5);
        // Pasting the same again changes nothing.
        g.setCurrentCell(3, Mark);
        QCOMPARE(g.pasteText(QStringLiteral("1\t3")), 0);
    }

    // On paper a short value with its mark too wide for a narrow cell is set smaller and
    // arrives whole, inside its cell; the screen still cuts it.
    void printFitsValueWithMarkInNarrowCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("points with mark") << QStringLiteral("13 (?)") << 34;
        QTest::newRow("grade with mark") << QStringLiteral("2- (?)") << 34;
        QTest::newRow("word") << QStringLiteral("befriedigend") << 60;
    }
    void printFitsValueWithMarkInNarrowCell()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRectF cell(10, 10, width, 24);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(14);
        QVERIFY(QFontMetricsF(f, &image).horizontalAdvance(text) > cell.width() - 8);
        {
            QPainter p(&image);
            p.setFont(f);
            QCOMPARE(ui::gridpaint::drawText(&p, cell, text, false, Qt::AlignLeft | Qt::AlignVCenter, true), text);
            QCOMPARE(p.font().pixelSize(), 14);
        }
        int innen = 0, aussen = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++(cell.contains(QPointF(x + 0.5, y + 0.5)) ? innen : aussen);
        QVERIFY(innen > 20);
        QCOMPARE(aussen, 0);
        QPainter screen(&image);
        screen.setFont(f);
        QVERIFY(ui::gridpaint::drawText(&screen, cell, text, false, Qt::AlignLeft) != text);
    }

    // A value set smaller on paper stands on the line of its row's other cells, however
    // the cell aligns it: the lowest ink of the narrow cell's word (blue) and of the
    // wide cell's (red), words without descenders, lies on one row of pixels.
    void printSmallerValueStandsOnItsRowsLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("align");
        QTest::newRow("fits") << 120 << int(Qt::AlignLeft);
        QTest::newRow("smaller, left") << 48 << int(Qt::AlignLeft);
        QTest::newRow("smaller, centred") << 48 << int(Qt::AlignHCenter);
        QTest::newRow("smaller, right") << 48 << int(Qt::AlignRight);
        QTest::newRow("smallest size, cut") << 30 << int(Qt::AlignLeft);
    }
    void printSmallerValueStandsOnItsRowsLine()
    {
        QFETCH(int, width);
        QFETCH(int, align);
        StringGrid g;
        StringGridModel *m = g.grid();
        m->setGridSize(2, 2);
        m->setFixed(1, 0);
        m->setRowCells(0, {QStringLiteral("Fach"), QStringLiteral("Note")});
        m->setRowCells(1, {QStringLiteral("Deutsch"), QStringLiteral("ausreichend")});
        g.setGridColumnWidth(0, 120);
        g.setGridColumnWidth(1, width);
        const QColor wide(220, 0, 0), narrow(0, 0, 220);
        m->setColorCallback([&](int row, int col, bool, StringGridModel::Colors &c) {
            if (row == 1) {
                c.text = col == 0 ? wide : narrow;
                c.alignment = Qt::Alignment(align);
            }
        });
        // At 300 dpi, so that a pixel is a third of a screen pixel.
        QImage image(1000, 600, QImage::Format_RGB32);
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            ui::GridPrint(&g).paintPage(&p, QRectF(0, 0, 1000, 600), 0);
        }
        int bottom[2] = {-1, -1};
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int r = qRed(line[x]), gr = qGreen(line[x]), b = qBlue(line[x]);
                if (r > 150 && gr < 100 && b < 100)
                    bottom[0] = y;
                if (b > 150 && gr < 100 && r < 100)
                    bottom[1] = y;
            }
        }
        const QString info = QStringLiteral("wide cell to row %1, narrow cell to row %2").arg(bottom[0]).arg(bottom[1]);
        QVERIFY2(bottom[0] > 0 && bottom[1] > 0, qPrintable(info));
        QVERIFY2(qAbs(bottom[0] - bottom[1]) <= 1, qPrintable(info));
    }

    void printsPagesWithRepeatedHeaderAndPrintColours()
    {
        StringGrid g;
        QAbstractItemModelTester tester(g.grid(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGradeTable(g, 60);
        StringGridModel *m = g.grid();
        const QColor paperOnly(0, 160, 0), screenOnly(220, 0, 0), hiddenColour(0, 0, 230);
        m->setColorCallback([&](int row, int col, bool printing, StringGridModel::Colors &c) {
            if (col == ID)
                c.background = hiddenColour;  // hidden: never on paper
            else if (row == 5 && col == Deutsch)
                c.background = printing ? paperOnly : screenOnly;
        });
        m->setMark(7, Mathe, true);
        ui::GridPrint print(&g);
        print.setTitle(QStringLiteral("Zensurentabelle Klasse 5a"));

        // A4 at 96 dpi on an image: 60 rows of 24 px do not fit on one page.
        QImage image(794, 1123, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        const QRectF area(38, 38, 718, 1047);
        const int pages = print.pageCount(area, 96);
        QCOMPARE(pages, 2);
        auto render = [&](int pageIndex) {
            image.fill(Qt::white);
            QPainter p(&image);
            print.paintPage(&p, area, pageIndex);
            return image.copy();
        };
        const QImage first = render(0);
        first.save(QDir::currentPath() + QStringLiteral("/screenshots/stringgrid-print.png"));
        QVERIFY(countColour(first, paperOnly) > 100);
        QCOMPARE(countColour(first, screenOnly), 0);
        QCOMPARE(countColour(first, hiddenColour), 0);
        QVERIFY(countColour(first, QColor(0xff, 0xf0, 0xb3)) > 100);  // the marked cell
        // The second page repeats the header row: its fixed colour appears near the top.
        const QImage second = render(1);
        // (right of the fixed name column, which is 150 px wide at scale 1)
        QVERIFY(countColour(second.copy(200, 38, 300, 150), QColor(0xee, 0xf1, 0xf5)) > 1000);
        QCOMPARE(countColour(second, paperOnly), 0);
        print.setRepeatFixedRows(false);
        QVERIFY(countColour(render(1).copy(200, 38, 300, 150), QColor(0xee, 0xf1, 0xf5)) < 10);

        // A page narrower than the grid shrinks it to the width: the last column still shows, inside.
        const QColor lastColour(250, 120, 0);
        m->setColorCallback([&](int row, int col, bool, StringGridModel::Colors &c) {
            if (row > 0 && col == Bemerkung)
                c.background = lastColour;
        });
        image.fill(Qt::white);
        {
            QPainter p(&image);
            print.paintPage(&p, QRectF(38, 38, 300, 1047), 0);
        }
        QVERIFY(countColour(image.copy(38, 38, 300, 1047), lastColour) > 500);
        QCOMPARE(countColour(image.copy(339, 0, 455, 1123), lastColour), 0);

        // The same pages as a PDF.
        kvtest::CaseFolder folder;
        const QString pdf = folder.file(QStringLiteral("tabelle.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            print.setRepeatFixedRows(true);
            QString fehler;
            QVERIFY2(print.print(&writer, &fehler), qPrintable(fehler));
        }
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 2);
    }
};

KV_TEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
