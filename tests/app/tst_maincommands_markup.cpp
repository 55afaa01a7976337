// Data is text in every window the commands and the ways behind a chosen row reach.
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

class TestMainCommandsMarkup : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // Data is text in every window: with markup planted in every name, class, subject,
    // group, text-module title, guardian, document title and file name of the sample
    // school, every window the commands open and every window behind a chosen row is
    // looked at on every page; none renders the markup, none shows the program's own
    // markup as text, and no message shows it. Every window of the sources is met.
    void dataShowsAsText()
    {
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        const QList<Path> paths = prepareBehindSelection(plantMarkup, planted);
        QVERIFY(!paths.isEmpty());
        QVERIFY(carriesPlanted(m_school->db().scalar(QStringLiteral("SELECT MIN(Klasse) FROM Schueler")).toString()));
        QStringList shown;
        auto add = [&shown](const QStringList &found) {
            for (const QString &f : found)
                if (!shown.contains(f))
                    shown << f;
        };
        WindowWalker walker;
        walker.look = [&add](QWidget *w) { add(markupShown(w)); };
        const QStringList failures = walkPaths(walker, paths, [&add] { add(messagesWithMarkup()); });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        walkCommands(walker, [&add] { add(messagesWithMarkup()); });
        QVERIFY(openDirectly(walker));
        add(messagesWithMarkup());
        add(markupShown(&window()));
        kvtest::presenter().clear();
        QStringList missed;
        const QSet<QString> inSources = windowsInSources();
        QSet<QString> exempt;
        for (const auto &[name, reason] : kNotWalkedForMarkup) {
            exempt << QLatin1String(name);
            // An entry stays only while it is true: the window exists and the walk misses it.
            if (!inSources.contains(QLatin1String(name)) || walker.windows.contains(QLatin1String(name)))
                missed << QLatin1String(name) + QStringLiteral(" is listed as not reached, but ") +
                              (inSources.contains(QLatin1String(name)) ? QStringLiteral("was looked at")
                                                                       : QStringLiteral("is no window"));
        }
        for (const QString &name : inSources)
            if (!walker.windows.contains(name) && !exempt.contains(name))
                missed << name;
        missed.sort();
        // Listed whole (a failure's message is cut short).
        for (const QString &s : std::as_const(shown))
            qInfo("markup: %s", qPrintable(s.left(300)));
        if (!kvtest::globalServerRow())
            for (const QString &m : std::as_const(missed))
                qInfo("not looked at: %s", qPrintable(m));
        QVERIFY2(shown.isEmpty(), "markup rendered, or the program's own shown as text (listed above)");
        // A school on the server offers fewer commands (no stick, no serial letters to
        // files), so every window is met on the local school.
        if (!kvtest::globalServerRow())
            QVERIFY2(missed.isEmpty(), "windows not looked at (listed above)");
    }
};

KV_TEST_MAIN(TestMainCommandsMarkup)
#include "tst_maincommands_markup.moc"
