/*
 * Tests the check box and symbol delegates of the record grid on a real table view, with a table
 * in an in-memory SQLite database behind it. A Fixture builds database, model, view and delegates
 * in that order and tears them down again. The tests send mouse and key events to the viewport,
 * then read the stored marks back by SQL or sample pixels from a grab of the view. Rows are sorted
 * by ID, so row 0 holds ID 1, row 1 holds ID 2 and so on, which the checks rely on.
 */
#include "platform/ui/GridDelegates.h"
#include "Shots.h"
#include "support/TestApp.h"

#include <QHeaderView>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>

// A pupil table over SQLite, shown like the main window's pupil grid.
class TestGridDelegates : public QObject {
    Q_OBJECT

    enum Col { ID, M, Name, Vorname, Klasse, NV, MLock, BM };

    // Each test makes its own Fixture, so marks changed in one test never reach the next. The
    // check box delegate is a plain member because the view takes no ownership of delegates; the
    // symbol delegate is a child of the view.
    struct Fixture {
        QSqlDatabase db;
        QSqlTableModel *model = nullptr;
        QTableView view;
        ui::CheckBoxDelegate marks;
        ui::SymbolDelegate *symbols = nullptr;

        explicit Fixture(const QString &connection)
        {
            // Adding a connection under a name already in use replaces the old one, so each test
            // passes a name of its own.
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            // An in-memory database lives only as long as its connection, so every query has to go
            // through this same db.
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The columns stand in the order of the Col enum, since the model numbers its columns
            // as the table does; a column moved here must move there too. The inserts leave BM
            // empty, as that column is only the place where symbols are painted.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, M INTEGER NOT NULL DEFAULT 0, "
                                          "Name TEXT, Vorname TEXT, Klasse TEXT, NV INTEGER, MLock INTEGER, BM TEXT)")));
            // The last two values, NV and MLock, run through all four combinations: neither, NV
            // alone, MLock alone, both. The symbol test needs one row for each.
            const QList<QVariantList> rows = {{1, 0, "Ahrens", "Lea", "5a", 0, 0},
                                              {2, 1, "Becker", "Jonas", "5a", 1, 0},
                                              {3, 0, "Çelik", "Elif", "5b", 0, 1},
                                              {4, 0, "Müller", "Jürgen", "<AB>", 1, 1}};
            for (const QVariantList &r : rows) {
                q.prepare(QStringLiteral("INSERT INTO Schueler (ID, M, Name, Vorname, Klasse, NV, MLock) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"));
                // Values are bound by position, so each row above must keep the order of the
                // column list in the INSERT.
                for (const QVariant &v : r)
                    q.addBindValue(v);
                QVERIFY(q.exec());
            }
            model = new QSqlTableModel(&view, db);
            model->setTable(QStringLiteral("Schueler"));
            // Each change is written to the table at once, which lets storedMark() see a toggle
            // right after the click.
            model->setEditStrategy(QSqlTableModel::OnFieldChange);
            // The sort order only takes effect with the next select(), so it is set before it.
            model->setSort(ID, Qt::AscendingOrder);
            QVERIFY(model->select());
            model->setHeaderData(Name, Qt::Horizontal, QStringLiteral("Name"));
            model->setHeaderData(M, Qt::Horizontal, QString());
            model->setHeaderData(BM, Qt::Horizontal, QStringLiteral("BM"));
            view.setModel(model);
            ui::setupRecordGrid(&view, Name);
            view.setItemDelegateForColumn(M, &marks);
            symbols = new ui::SymbolDelegate(
                [this](const QModelIndex &index) {
                    // The flags come from hidden columns of the same row, which still deliver
                    // data. For ID 4 both are set, so the list holds the lock at 1 and the other
                    // icon at -17; for ID 1 it stays empty.
                    QList<ui::CellSymbol> list;
                    if (ui::isTicked(index.siblingAtColumn(MLock).data()))
                        list << ui::CellSymbol{lockIcon(), 1};
                    if (ui::isTicked(index.siblingAtColumn(NV).data()))
                        list << ui::CellSymbol{nvIcon(), -17};
                    return list;
                },
                &view);
            view.setItemDelegateForColumn(BM, symbols);
            // Hiding and sizing columns works only after setModel(), because before it the header
            // has no sections.
            view.setColumnHidden(ID, true);
            view.setColumnHidden(NV, true);
            view.setColumnHidden(MLock, true);
            view.setColumnWidth(M, 32);
            view.setColumnWidth(BM, 40);
            view.resize(520, 190);
            view.show();
            // Cell rectangles and grabs are only dependable once the window is laid out and on
            // screen.
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        ~Fixture()
        {
            // The model uses the connection, so it is detached from the view and deleted before
            // the database closes, instead of being left to its parent, the view.
            view.setModel(nullptr);
            delete model;
            db.close();
        }
        // Reads the mark by a query of its own, past the model, so the result shows what was
        // really written. Gives -1 if no row has this ID.
        int storedMark(int id) const
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT M FROM Schueler WHERE ID = ?"));
            q.addBindValue(id);
            q.exec();
            return q.next() ? q.value(0).toInt() : -1;
        }
        // The point is in viewport coordinates, so events using it must go to the viewport, not to
        // the view.
        QPoint centre(int row, int col) const { return view.visualRect(model->index(row, col)).center(); }
    };

    // One flat colour lets a single sampled pixel tell which icon was drawn.
    static QIcon solid(const QColor &c)
    {
        QPixmap pm(16, 16);
        pm.fill(c);
        return QIcon(pm);
    }
    static QIcon lockIcon() { return solid(QColor(200, 30, 30)); }
    static QIcon nvIcon() { return solid(QColor(30, 30, 200)); }

private Q_SLOTS:
    void tickedValues_data()
    {
        // The next value keeps the kind of the old one: numbers, bools and null turn into a bool,
        // Y and N swap as capital letters, and other text becomes 1 or 0 as text.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QVariant>("next");
        QTest::newRow("int 1") << QVariant(1) << true << QVariant(false);
        QTest::newRow("int 0") << QVariant(0) << false << QVariant(true);
        QTest::newRow("bool") << QVariant(true) << true << QVariant(false);
        QTest::newRow("null") << QVariant() << false << QVariant(true);
        QTest::newRow("Y") << QVariant(QStringLiteral("Y")) << true << QVariant(QStringLiteral("N"));
        QTest::newRow("n") << QVariant(QStringLiteral("n")) << false << QVariant(QStringLiteral("Y"));
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true << QVariant(QStringLiteral("0"));
        QTest::newRow("empty text") << QVariant(QString()) << false << QVariant(QStringLiteral("1"));
        QTest::newRow("other text") << QVariant(QStringLiteral("x")) << false << QVariant(QStringLiteral("1"));
    }
    void tickedValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, ticked);
        QFETCH(QVariant, next);
        QCOMPARE(ui::isTicked(value), ticked);
        QCOMPARE(ui::CheckBoxDelegate::toggled(value), next);
    }

    void markColumnTogglesInTheDatabase()
    {
        Fixture f(QStringLiteral("marks"));
        // The row with ID 1 starts at 0 and the one with ID 2 at 1, so the two clicks check both
        // directions.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(0, M));
        QCOMPARE(f.storedMark(1), 1);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(1, M));
        QCOMPARE(f.storedMark(2), 0);

        // Space toggles the mark of the current row's mark cell.
        f.view.setCurrentIndex(f.model->index(2, M));
        QTest::keyClick(f.view.viewport(), Qt::Key_Space);
        QCOMPARE(f.storedMark(3), 1);
        kvtest::saveShot(&f.view, QStringLiteral("recordgrid"));
    }

    void otherColumnsAndReadOnlyStayUnchanged()
    {
        Fixture f(QStringLiteral("readonly"));
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(0, Name));
        // An open editor would be a line edit inside the view, so finding none means the double
        // click started no editing.
        QVERIFY(!f.view.findChild<QLineEdit *>());
        f.view.setCurrentIndex(f.model->index(0, Name));
        QTest::keyClicks(f.view.viewport(), QStringLiteral("X"));
        QCOMPARE(f.model->index(0, Name).data().toString(), QStringLiteral("Ahrens"));

        // A click tries a mark of 0 and Space a mark of 1; both must stay as inserted.
        f.marks.setReadOnly(true);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(0, M));
        f.view.setCurrentIndex(f.model->index(1, M));
        QTest::keyClick(f.view.viewport(), Qt::Key_Space);
        QCOMPARE(f.storedMark(1), 0);
        QCOMPARE(f.storedMark(2), 1);
    }

    void rowsAndBandsHaveTheGridLook()
    {
        Fixture f(QStringLiteral("look"));
        QCOMPARE(f.view.rowHeight(0), 30);
        QCOMPARE(f.view.rowHeight(3), 30);
        QVERIFY(f.view.alternatingRowColors());
        QCOMPARE(f.view.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(f.view.horizontalHeader()->sectionResizeMode(Name), QHeaderView::Stretch);
        QCOMPARE(f.view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void symbolsAreDrawnWhereTheRowSays()
    {
        Fixture f(QStringLiteral("symbols"));
        // No row may be highlighted, or the selection could tint the sampled pixels.
        f.view.clearSelection();
        f.view.setCurrentIndex(QModelIndex());
        const QImage shot = f.view.viewport()->grab().toImage();
        auto colourAt = [&](int row, int x) {
            const QRect cell = f.view.visualRect(f.model->index(row, BM));
            // Offsets from 0 count from the left edge of the cell, negative ones from its right
            // edge. The added 8 reaches the middle of a 16 pixel icon: 1 samples 9 pixels from the
            // left, -17 samples 8 + 1 - 17 + 8, that is 9 pixels before the right edge plus 1.
            // right() is the last pixel inside, hence the + 1.
            const QPoint p = x >= 0 ? QPoint(cell.left() + x + 8, cell.center().y())
                                    : QPoint(cell.right() + 1 + x + 8, cell.center().y());
            // The grab is in device pixels, so the logical point is scaled first.
            return shot.pixelColor(p * shot.devicePixelRatio());
        };
        const QColor red(200, 30, 30), blue(30, 30, 200);
        QVERIFY(colourAt(0, 1) != red && colourAt(0, -17) != blue);  // no lock, no NV
        QCOMPARE(colourAt(1, -17), blue);
        QVERIFY(colourAt(1, 1) != red);
        QCOMPARE(colourAt(2, 1), red);
        QCOMPARE(colourAt(3, 1), red);
        QCOMPARE(colourAt(3, -17), blue);
    }
};

KV_TEST_MAIN(TestGridDelegates)
#include "tst_griddelegates.moc"
