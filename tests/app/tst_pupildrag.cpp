// Pupils dragged from the main window's pupil list into the groups window: the
// list's own drag data, delivered through real drag-and-drop events.

#include "app/MainWindowFixture.h"
#include "app/fmainGrids.h"
#include "core/ZLProg.h"
#include "platform/ui/StringGrid.h"
#include "records/fGruppen.h"
#include "support/ProgramGlobals.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>

using kvtest::FileDataLink;

// The drag is played by hand: the data comes from the main window's model and the events are sent
// straight to the groups window, so no mouse movement or drag loop is involved.
class TestPupilDrag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        QCOMPARE(kvtest::presenter().problems(), QStringList());
        kvtest::presenter().clear();
        AktiveGruppeID = -1;
    }

    void selectedPupilsDropIntoGroup()
    {
        kvtest::ProgramGlobals globals;
        const QString dataDir = globals.folder().file(QStringLiteral("Daten"));
        QDir().mkpath(dataDir);
        kvtest::SchoolStore store(dataDir, false);
        kvtest::fillSyntheticSchool(*store.open(QStringLiteral("Schule")), 30, 4);
        auto link = std::make_unique<FileDataLink>(store);
        // The link moves into the window two lines on, so this plain pointer is what still reaches
        // its chooser and, after the click that picks the school, its connection.
        FileDataLink *l = link.get();
        l->chooser = [] { return QStringLiteral("Schule"); };
        TfrmMain w(std::move(link));
        w.show();
        w.findChild<QPushButton *>(QStringLiteral("btDBAuswahl"))->click();
        db::Connection &c = *l->connection();

        auto *grid = w.findChild<QTableView *>(QStringLiteral("dbgDaten"));
        QVERIFY(grid->dragEnabled());
        TRecordGridModel *model = w.SchuelerModel();
        // Rows 0 and 2 are dragged, so at least rows 1 and 3 stay behind, and a drop that took the
        // whole list would be noticed.
        QVERIFY(model->rowCount() > 3);
        // Two rows selected, the second one through two of its cells.
        grid->selectionModel()->clearSelection();
        for (const QModelIndex &index : {model->index(0, 2), model->index(2, 2), model->index(2, 3)})
            grid->selectionModel()->select(index, QItemSelectionModel::Select);
        // Selecting through the selection model adds single cells, not whole rows, so three
        // indexes come back for two pupils. The pupil of row 2 must still be entered once.
        const QModelIndexList dragged = grid->selectionModel()->selectedIndexes();
        for (const QModelIndex &index : dragged)
            QVERIFY(model->flags(index) & Qt::ItemIsDragEnabled);
        QVERIFY(model->supportedDragActions() & Qt::CopyAction);
        // The caller owns what mimeData() returns. Both events below carry only the pointer, so
        // the data has to outlive them.
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        QVERIFY(data);

        // Inserted before the groups window is built. The returned ID is compared with
        // AktiveGruppeID below, which proves that chooseGroup(1) picked this group.
        const int gid = int(c.insert(QStringLiteral(
            "INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung) VALUES (-1, -1, '', 'Theater')")));
        TfrmGruppen groups(c);
        groups.Execute();
        groups.chooseGroup(1);
        QCOMPARE(AktiveGruppeID, gid);
        // A scroll area receives its drag and drop events on the viewport, not on the outer
        // widget. sendEvent() delivers at once, so acceptance can be checked right after each
        // call.
        QWidget *target = groups.grid()->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());

        const QList<int> expected{model->idAt(0), model->idAt(2)};
        QList<int> members;
        db::Rows q = c.query(QStringLiteral("SELECT PID FROM PGruppen_MB WHERE GID = :G ORDER BY PID"),
                              {{QStringLiteral("G"), gid}});
        while (q.next())
            members << q.value(0).toInt();
        // The model's row order need not be that of the IDs, while the query sorts by PID: rows
        // with IDs 17 and 5 are compared as 5, 17. A pupil entered twice would make the list
        // longer and fail.
        QList<int> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(members, sorted);
        QCOMPARE(groups.grid()->grid()->gridRows(), 3);  // heading and the two pupils
    }
};

KV_TEST_MAIN(TestPupilDrag)
#include "tst_pupildrag.moc"
