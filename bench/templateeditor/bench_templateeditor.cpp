// Times opening a two-page report-card template in the template editor up to its
// first paint (menus, palettes' owner, page painter, field marks), against a bare
// word-processor editor that loads the same file and paints it (goal <= 2x).
//
//   bench_templateeditor [runs] [--quick]     (default 25; medians are printed)

#include "app/ZLStartup.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLWPT.h"
#include "reportcards/fZLWPFormularEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>

#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

using bench::report;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options opt = bench::options(argc, argv);
    const int runs = opt.quick ? 1 : opt.runs(25);
    bench::UnattendedPresenter presenter;
    bench::ProgramHome home;

    const QString muster =
        QStringLiteral(KV_MUSTERZEUGNISSE_DIR) + QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz");
    wp::Document doc;
    QString fehler;
    if (!wp::loadFile(doc, muster, wp::Format::Auto, &fehler)) {
        std::fprintf(stderr, "sample template missing: %s\n", qPrintable(muster));
        return 1;
    }
    // Two pages: a long remark, and the variables the page painter draws.
    FieldSetText(doc, QStringLiteral("Text_Bemerkungen@zeugnis"),
                 QStringLiteral("Er arbeitet im Unterricht aufmerksam und zuverl\u00E4ssig mit. ").repeated(45));
    doc.setVariable(QStringLiteral("RM4"), QStringLiteral("100;100;100;100"));
    doc.setVariable(QStringLiteral("FLZMK"), QStringLiteral("10,5;21"));
    doc.setVariable(QStringLiteral("ADF"), QStringLiteral("2;4,5"));
    const QString datei = QDir(home.path()).filePath(QStringLiteral("Vorlage.kvz"));
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(wp::save(doc)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(datei));
        return 1;
    }
    f.close();

    int seiten = 0;
    const bench::Paired p = bench::pairedMedianMs(runs, [&] {
        TfrmZLWPFormularEdit w;
        w.resize(1000, 800);
        w.Vorbereiten(datei, home.path());
        w.show();
        w.editor()->viewport()->repaint();
        seiten = w.editor()->pageCount();
        w.hide();
    }, [&] {
        wp::Editor e;
        e.resize(1000, 760);
        e.loadFile(datei);
        e.show();
        e.viewport()->repaint();
        e.hide();
    });
    report(qPrintable(QStringLiteral("template editor: a %1-page template to its first paint").arg(seiten)), p.a);
    report("bare wp::Editor: the same file to its first paint", p.b);
    bench::ratio("template editor / bare editor", p.ratio, 2);
    if (seiten < 2) {
        std::fprintf(stderr, "the template has %d page(s), two expected\n", seiten);
        return 1;
    }
    return bench::exitCode(presenter.problems() == 0);
}
