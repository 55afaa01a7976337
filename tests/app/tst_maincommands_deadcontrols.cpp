// No window reached from the commands, nor behind a chosen row, shows a button or menu entry that
// nothing answers, nor a button that answers a click twice.
// The school, the main window and the walkers: MainCommandsFixture.h.

#include "app/MainCommandsFixture.h"

#include "app/Wiring.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/fUSBStickProgramm.h"
#include "exchange/ZLZeugnisdatei.h"
#include "lists/FormularPrint.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/os/Clock.h"
#include "platform/report/Report.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/StatusPanel.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchuldatenDB.h"
#include "records/fSchuldaten.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/fDLGFormularsammlungExport.h"
#include "grades/fZensurentabelleDialoge.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLMusterZeugnisse.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <functional>

using namespace maincommands;

class TestMainCommandsDeadControls : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // Every window reached from the sample school's commands, on both engines: no
    // visible, enabled button or menu entry is left without something that answers it.
    void noControlWithoutFunction()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        window().ListZeugnisse();
        WindowWalker walker;
        walkCommands(walker);
        kvtest::presenter().clear();
        const QStringList unexplained = unexplainedIdle(walker.dead);
        qInfo("%d windows looked at", int(walker.windows.size()));
        for (const char *name : {"frmZeugnis", "frmZLWPFormularEdit", "frmZLWPTNotentabelleInsert", "frmZLWPTTabelleAnkreuzfelder"})
            QVERIFY2(walker.windows.contains(QLatin1String(name)), name);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable(QStringLiteral("controls without function (or answering twice):\n") +
                            unexplained.join(QLatin1Char('\n'))));
    }

    // The windows that open only from a chosen row or from inside another window,
    // reached as a teacher goes there on the sample school (its first pupil, who has
    // a note, report cards, absences and here a picture too) and looked at the same way.
    void noControlWithoutFunctionBehindSelection()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        window().ListZeugnisse();
        const QList<Path> paths = prepareBehindSelection({}, [](const QString &value) { return value; });
        QVERIFY(!paths.isEmpty());
        WindowWalker walker;
        const QStringList failures = walkPaths(walker, paths);
        kvtest::presenter().clear();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // A step further: the date picker of the note and the document entry, the
        // word processor's pupil choice.
        for (const char *name : {"frmKalender", "frmAuswahlPID"})
            QVERIFY2(walker.windows.contains(QLatin1String(name)), name);
        const QStringList unexplained = unexplainedIdle(walker.dead);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable(QStringLiteral("controls without function (or answering twice):\n") +
                            unexplained.join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestMainCommandsDeadControls)
#include "tst_maincommands_deadcontrols.moc"
