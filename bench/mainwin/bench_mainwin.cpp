// Times the main window on a synthetic school (1,500 pupils in 60 classes,
// report cards of two half-years): the window created and painted, the school
// opened and shown with both grids filled and painted, and class-filter changes
// of the pupil and the report-card grid, each with its repaint.
//
//   bench_mainwin [runs]     (default 7; the median of the runs is printed)

#include "app/ZLApplication.h"
#include "app/ZLStartup.h"
#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/ui/Ribbon.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "../BenchSchool.h"
#include "../BenchTiming.h"

namespace {

using bench::medianMs;
using bench::report;

// Chooses an entry of a class choice as the user does.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    KvApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;

    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    const QString dataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    gProg->FDataDir = dataDir;
    ZLMainBodySteps().createDataModule();

    const QString file = bench::createSyntheticSchool(QStringLiteral("Grossschule"));

    // The window as the program starts it: no database yet.
    std::unique_ptr<TfrmMain> window;
    const double create = medianMs(
        runs, [&] { window.reset(); },
        [&] {
            window = std::make_unique<TfrmMain>();
            gProg->FDataDir = dataDir;
            window->resize(1019, 680);
            window->show();
            window->repaint();
        });
    report("main window created and painted (start page)", create, "(target < 500)");
    TfrmMain &w = *window;

    // The first opening fills the default lists: measure the ones after it.
    gProg->FDataBase = QStringLiteral("Grossschule");
    w.lbLastFileNameClick();
    if (!gProg->DBOpen) {
        std::fprintf(stderr, "opening failed\n");
        return 1;
    }
    const double open = medianMs(
        runs,
        [&] {
            w.mnuMainMenuItems2Click();
            gProg->FDataDir = dataDir;
            gProg->FDataBase = QStringLiteral("Grossschule");
        },
        [&] {
            w.lbLastFileNameClick(); // open, fill the class lists and both grids
            w.Ribbon()->setCurrentPage(mainpage::Schueler);
            w.repaint();
        });
    report("school opened, pupil page painted with both grids filled", open, "(target < 500)");
    std::printf("%-58s %9d pupils, %d report cards\n", "rows shown", w.SchuelerModel()->rowCount(),
                w.ZeugnisModel()->rowCount());

    auto *pupilClasses = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
    int next = 2;
    const double pupilFilter = medianMs(runs * 3, {}, [&] {
        choose(pupilClasses, next);
        w.repaint();
        next = next + 7 < pupilClasses->count() ? next + 7 : 2;
    });
    report("pupil class filter changed and painted", pupilFilter, "(target < 50)");
    const double pupilAll = medianMs(
        runs, [&] { choose(pupilClasses, 2); },
        [&] {
            choose(pupilClasses, 0);
            w.repaint();
        });
    report("pupil class filter back to <Alle> and painted", pupilAll, "(target < 50)");

    w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
    w.repaint();
    auto *cardClasses = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
    next = 2;
    const double cardFilter = medianMs(runs * 3, {}, [&] {
        choose(cardClasses, next);
        w.repaint();
        next = next + 7 < cardClasses->count() ? next + 7 : 2;
    });
    report("report-card class filter changed and painted", cardFilter, "(target < 50)");
    const double cardAll = medianMs(
        runs, [&] { choose(cardClasses, 2); },
        [&] {
            choose(cardClasses, 0);
            w.repaint();
        });
    report("report-card class filter back to <Alle> and painted", cardAll, "(target < 50)");

    gProg->AutoBackup = false;
    window->close();
    window.reset();
    ZLEndMainBody();
    return 0;
}
