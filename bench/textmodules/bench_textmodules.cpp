// Times the text-module store on 5,000 modules in 10 Fachbereiche of one collection:
// the ".tbs" import against a prepared INSERT loop of the same rows in one
// transaction (goal: within 3x), and the picker's refill of one Fachbereich
// against its bare query (goals: under 30 ms and within 3x).
//
//   bench_textmodules [runs]     (default 5; the median of the runs is printed)
//   bench_textmodules --quick    (or KV_BENCH_QUICK=1: 500 modules, one run; only checks that it runs)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauTBS.h"
#include "reportcards/fTBSelectZeugnis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchTiming.h"

using bench::medianMs;
using bench::report;

// Builds a throwaway school in a temporary folder, fills one list of modules and uses it twice: as
// the rows of the INSERT loop and, written to a file, as the input of ImportTBS. The reads then
// run on the rows the import left behind.
int main(int argc, char *argv[])
{
    // Qt reads the platform when the application object is made, so the default has to be set
    // before that line; a platform already set by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const bool quick = o.quick;
    const int runs = o.runs(5);
    const int count = quick ? 500 : 5000;

    // Declared before the globals, so it is destroyed after them and the folder outlives the
    // objects that work in it.
    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    gProg->FDataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    gProg->FAFileName = QStringLiteral("Textbausteine");
    dmData->DBOpen();
    // Whether the school is open is read from gProg->DBOpen, not from a result of the call above,
    // and the store must exist before it is dereferenced below.
    if (!gProg->DBOpen || !gTextbausteine) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = dmData->DB();
    TZLTextbausteine &tb = *gTextbausteine;

    QList<TZLTextbaustein> modules;
    // The remainders spread the modules: i = 13 gives TB13 in FB3 with Wertung 1. Each Fachbereich
    // gets a tenth, so 500 of 5,000.
    for (int i = 0; i < count; ++i) {
        TZLTextbaustein m;
        m.Code = QStringLiteral("TB%1").arg(i);
        m.Text = QStringLiteral("<Schülervorname> arbeitete im Fach %1 stets aufmerksam mit; <Er/Sie> zeigte gute "
                                "Leistungen.#Baustein %2")
                     .arg(i % 10)
                     .arg(i);
        m.Bereich = QStringLiteral("FB%1").arg(i % 10);
        m.Wertung = i % 6;
        modules << m;
    }
    const QString file = QDir(home.path()).filePath(QStringLiteral("bench.tbs"));
    {
        // The block ends f before the import opens the same path, so the written modules are
        // flushed and the file is closed.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        tbs::write(f, modules);
    }

    auto clear = [&] { c.exec(QStringLiteral("DELETE FROM Textbausteine")); };
    const double bare = medianMs(runs, clear, [&] {
        db::Transaction tx(c);
        for (const TZLTextbaustein &m : modules)
            c.exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, Format, "
                                  "Wertung) VALUES (:S, 0, 0, :B, :KZ, :T, '', :W)"),
                   {{QStringLiteral("S"), 1}, {QStringLiteral("B"), m.Bereich}, {QStringLiteral("KZ"), m.Code},
                    {QStringLiteral("T"), m.Text}, {QStringLiteral("W"), m.Wertung}});
        // The commit lies inside the timed body, so its cost counts towards the INSERT loop.
        tx.commit();
    });
    report("prepared INSERT loop of the modules, one transaction", bare);
    const double import = medianMs(runs, clear, [&] { tb.ImportTBS(file, 1, 0, QString()); });
    report("\".tbs\" import of the same modules", import);
    bench::ratio("import / INSERT loop", import / bare, 3);

    // The same choice as in the bare query, collection 1 and FB3, because the ratio only means
    // something when both read the same rows.
    tb.ASammlungID = 1;
    tb.SetSammlungen();
    tb.SetFachbereiche();
    tb.ABereich = QStringLiteral("FB3");
    tb.AWertung = 0;
    int rows = 0;
    const double query = medianMs(runs, {}, [&] {
        db::Rows q = c.query(QStringLiteral("SELECT ID, KZ, Text, Format, Fachbereich, Wertung FROM Textbausteine WHERE "
                                             "SammlungID=:S AND Fachbereich = :B") + TZLTextbausteine::OrderBy(),
                              {{QStringLiteral("S"), 1}, {QStringLiteral("B"), QStringLiteral("FB3")}});
        // Reset per run; otherwise the count in the label below would add up over the runs.
        rows = 0;
        while (q.next()) {
            q.value(2).toString();
            ++rows;
        }
    });
    report("bare query of one Fachbereich", query);
    auto *picker = new TfrmTBSelectZeugnis;
    const double refill = medianMs(runs, {}, [&] { picker->TBTableFill(); });
    bench::target(qPrintable(QStringLiteral("picker refill of one Fachbereich (%1 modules)").arg(rows)), refill, 30);
    bench::ratio("refill / bare query", refill / query, 3);
    // Deleted before the school is closed and while the application object still exists, which a
    // widget needs.
    delete picker;
    dmData->DBClose();
    return bench::exitCode(true);
}
