// Times the main window on the synthetic school in both sizes (two half-years, and
// ten school years of history): the window created and painted, the school opened
// and shown with both grids filled and painted, and class-filter changes of the
// pupil and the report-card grid, each with its repaint (goal: the ten-year school
// within 1.2x of the present one where the rows shown are the same, the median of
// the runs' own ratios, the two timed in turns). Then the
// memory of a program start (goal < 100 MB): in a process of its own, started as
// the program starts, the resident set once the main window is shown with the
// school opened from the start page and painted, for the sample school (made as
// the first start makes it) and for the ten-year school. Runs unattended: the
// backup offer on closing is off, and any other box is answered as closed.
//
//   bench_mainwin [runs] [--quick]     (default 7 runs; the median is printed)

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
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

using bench::medianMs;
using bench::report;
using bench::SchoolSize;

// Chooses an entry of a class choice as the user does.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

struct Figures {
    double open = 0, pupilFilter = 0, pupilAll = 0, cardFilter = 0, cardAll = 0;
    int pupils = 0, cards = 0;
};

// Opens the school in the window (the first opening fills the default lists and is
// not measured), then times the opening and the class filters.
Figures measure(TfrmMain &w, const QString &dataDir, const QString &school, int runs, bool &ok)
{
    Figures f;
    const auto openIt = [&] {
        gProg->FDataDir = dataDir;
        gProg->FDataBase = school;
        w.lbLastFileNameClick(); // open, fill the class lists and both grids
        gProg->AutoBackup = false;
    };
    if (gProg->DBOpen)
        w.mnuMainMenuItems2Click();
    openIt();
    if (!gProg->DBOpen) {
        std::fprintf(stderr, "opening %s failed\n", qPrintable(school));
        ok = false;
        return f;
    }
    f.open = medianMs(
        runs, [&] { w.mnuMainMenuItems2Click(); },
        [&] {
            openIt();
            w.Ribbon()->setCurrentPage(mainpage::Schueler);
            w.repaint();
        });
    f.pupils = w.SchuelerModel()->rowCount();
    f.cards = w.ZeugnisModel()->rowCount();
    if (!gProg->DBOpen) {
        ok = false;
        return f;
    }

    auto *pupilClasses = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
    int next = 2;
    f.pupilFilter = medianMs(runs * 3, {}, [&] {
        choose(pupilClasses, next);
        w.repaint();
        next = next + 7 < pupilClasses->count() ? next + 7 : 2;
    });
    f.pupilAll = medianMs(
        runs, [&] { choose(pupilClasses, 2); },
        [&] {
            choose(pupilClasses, 0);
            w.repaint();
        });

    w.Ribbon()->setCurrentPage(mainpage::Zeugnis);
    w.repaint();
    auto *cardClasses = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
    next = 2;
    f.cardFilter = medianMs(runs * 3, {}, [&] {
        choose(cardClasses, next);
        w.repaint();
        next = next + 7 < cardClasses->count() ? next + 7 : 2;
    });
    f.cardAll = medianMs(
        runs, [&] { choose(cardClasses, 2); },
        [&] {
            choose(cardClasses, 0);
            w.repaint();
        });
    return f;
}

// The median of each figure over runs.
Figures medianFigures(const std::vector<Figures> &runs)
{
    Figures m;
    for (double Figures::*f : {&Figures::open, &Figures::pupilFilter, &Figures::pupilAll, &Figures::cardFilter, &Figures::cardAll}) {
        std::vector<double> v;
        for (const Figures &r : runs)
            v.push_back(r.*f);
        m.*f = bench::median(v);
    }
    if (!runs.empty()) {
        m.pupils = runs.back().pupils;
        m.cards = runs.back().cards;
    }
    return m;
}

const char *const kStartArgument = "--program-start";

// A program start in this process, as the program starts: the globals, the main body
// (data module, wiring, main window), the window shown. Without a school it makes the
// sample school in `dataDir` as the first start does when the data folder holds none;
// with one it opens it as a click on the start page's last school does, paints the
// window and prints its resident set ("resident <MB>").
int programStart(const QString &dataDir, const QString &school)
{
    bench::UnattendedPresenter presenter;
    QTemporaryDir home;
    TZLGlobals globals(bench::startOptions(home.path()));
    if (!globals.ok())
        return 1;
    gProg->AutoBackup = false;
    std::unique_ptr<TfrmMain> window = ZLStartMainBody(QCoreApplication::arguments().mid(0, 1), true);
    if (!window || !dmData)
        return 1;
    gProg->FDataDir = dataDir;
    bool ok = true;
    if (school.isEmpty()) {
        dmData->DBCreateMusterdaten();
        ok = QFileInfo::exists(gProg->DataDir() + QStringLiteral("Musterschule/") + TdmData::DatabaseFileName());
    } else {
        window->resize(1019, 680);
        window->show();
        gProg->FDataBase = school;
        window->lbLastFileNameClick();
        gProg->AutoBackup = false;
        ok = gProg->DBOpen;
        window->repaint();
        QApplication::processEvents();
        std::printf("resident %.1f\n", bench::residentMB());
        std::fflush(stdout);
        window->mnuMainMenuItems2Click();
    }
    window.reset();
    ZLEndMainBody();
    return ok && presenter.problems() == 0 ? 0 : 1;
}

// Runs a program start in a process of its own; the resident set it prints, or -1
// (said on stderr) when it failed.
double startProgram(const QString &dataDir, const QString &school)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartArgument), dataDir, school});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.indexOf("resident ");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || (!school.isEmpty() && at < 0)) {
        std::fprintf(stderr, "the program start with \"%s\" failed (exit %d): %s\n", qPrintable(school), p.exitCode(),
                     out.constData());
        return -1;
    }
    return school.isEmpty() ? 0 : out.mid(at + 9).split('\n').value(0).toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    KvApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kStartArgument) == 0)
        return programStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const bench::Options o = bench::options(argc, argv);
    const int runs = o.runs(7);
    bench::UnattendedPresenter presenter;

    const bench::ProgramHome home;
    const QString dataDir = home.dataDir();

    bench::createSyntheticSchool(QStringLiteral("Gegenwart"), SchoolSize::Present, o.quick);
    bench::createSyntheticSchool(QStringLiteral("Zehnjahre"), SchoolSize::TenYears, o.quick);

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
    bench::target("main window created and painted (start page)", create, 500);

    bool ok = true;
    // The two sizes in turns, run by run, every other run the ten-year school first,
    // so that load from elsewhere and what one leaves in the caches fall on both alike.
    std::vector<Figures> presentRuns, historyRuns;
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 1)
            historyRuns.push_back(measure(*window, dataDir, QStringLiteral("Zehnjahre"), 1, ok));
        presentRuns.push_back(measure(*window, dataDir, QStringLiteral("Gegenwart"), 1, ok));
        if (r % 2 == 0)
            historyRuns.push_back(measure(*window, dataDir, QStringLiteral("Zehnjahre"), 1, ok));
    }
    const Figures present = medianFigures(presentRuns);
    const Figures history = medianFigures(historyRuns);
    // Each ratio is the median of the runs' own ratios: a run slowed by load from
    // elsewhere slows both of its sizes, not one side of the ratio.
    const auto turnsRatio = [&](double Figures::*figure) {
        std::vector<double> r;
        for (size_t i = 0; i < presentRuns.size() && i < historyRuns.size(); ++i)
            if (presentRuns[i].*figure > 0)
                r.push_back(historyRuns[i].*figure / presentRuns[i].*figure);
        return bench::median(r);
    };
    std::printf("%-50s %6d pupils, %d report cards / %d pupils, %d report cards\n", "rows shown (two half-years / ten years)",
                present.pupils, present.cards, history.pupils, history.cards);
    bench::compare("school opened, pupil page painted, grids filled", present.open, history.open, 500, 1.2,
                   turnsRatio(&Figures::open));
    bench::compare("pupil class filter changed and painted", present.pupilFilter, history.pupilFilter, 50, 0,
                   turnsRatio(&Figures::pupilFilter));
    bench::compare("pupil class filter back to <Alle> and painted", present.pupilAll, history.pupilAll, 50, 0,
                   turnsRatio(&Figures::pupilAll));
    bench::compare("report-card class filter changed and painted", present.cardFilter, history.cardFilter, 50, 1.2,
                   turnsRatio(&Figures::cardFilter));
    bench::compare("report-card class filter back to <Alle>, painted", present.cardAll, history.cardAll, 50, 1.2,
                   turnsRatio(&Figures::cardAll));

    if (gProg->DBOpen)
        window->mnuMainMenuItems2Click();
    window->close();
    window.reset();
    ZLEndMainBody();

    // The memory of a program start, each in a process of its own.
    ok = startProgram(dataDir, QString()) >= 0 && ok;  // the sample school of the first start
    for (const auto &[school, what] : {std::pair{QStringLiteral("Musterschule"), "resident memory, main window with the sample school"},
                                       std::pair{QStringLiteral("Zehnjahre"), "resident memory, main window with the ten-year school"}}) {
        const double mb = startProgram(dataDir, school);
        if (mb < 0)
            ok = false;
        else
            bench::limit(what, mb, "MB", 100);
    }
    if (presenter.problems() > 0) {
        std::fprintf(stderr, "%d error or warning boxes were shown\n", presenter.problems());
        ok = false;
    }
    return bench::exitCode(ok);
}
