// Times report-card creation and the preview:
//  - 30 cards of a class from the lower-secondary sample template, entries carried
//    from last half-year's cards and grade-collection rows written (target < 1 s,
//    and within 3x of storing the 30 finished documents through the repository);
//  - a two-page card in the preview up to its first page painted, against the bare
//    page renderer on the same document (target within 2x).
//
//   bench_reportcards [runs|quick]     (default 5; the median is printed; the preview and
//   the renderer are timed in turns)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchTiming.h"

using bench::medianMs;
using bench::report;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int runs = arg == QLatin1String("quick") ? 1 : qMax(1, arg.isEmpty() ? 5 : arg.toInt());

    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    gProg->FDataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    gProg->FAFileName = QStringLiteral("Zeugnisschule");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();

    const QString vorlage = QStringLiteral(KV_MUSTERZEUGNISSE_DIR) + QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz");
    QFile f(vorlage);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample template missing: %s\n", qPrintable(vorlage));
        return 1;
    }
    const QByteArray vorlageDaten = f.readAll();

    // A class of 30 with last half-year's cards and grade-collection rows of this one.
    QList<int> ids;
    {
        db::Transaction t(c);
        for (int i = 0; i < 30; ++i) {
            const int sid = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Stufe, Geschlecht, SNR, "
                                                        "KursDE, KursFS1) VALUES (:N, :V, '7a', 7, 'W', :S, 'E', 'G')"),
                                         {{QStringLiteral("N"), QStringLiteral("Name%1").arg(i)},
                                          {QStringLiteral("V"), QStringLiteral("Vorname%1").arg(i)},
                                          {QStringLiteral("S"), i + 1}}));
            ids << sid;
            for (const char *kz : {"DE", "MA", "EN", "GE", "BI", "SP"})
                c.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:P, 2024, 2, :K, '2')"),
                       {{QStringLiteral("P"), sid}, {QStringLiteral("K"), QLatin1String(kz)}});
        }
        t.commit();
    }
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->bundesland = QStringLiteral("NI");
    TZeugnisAnlegenDaten d;
    d.Schuljahr = QStringLiteral("2024/2025");
    d.Bundesland = QStringLiteral("NI");
    d.Zeugnisformular = vorlage;
    d.Ausstellungsort = QStringLiteral("Hannover");
    d.Ausstellungsdatum = QDate(2025, 1, 31);
    d.Halbjahr = 1;
    for (int sid : std::as_const(ids)) {
        const TAnlegeErgebnis e = ZeugnisAnlegen(c, d, vorlageDaten, sid);
        if (e.Status != TAnlegeStatus::Angelegt) {
            std::fprintf(stderr, "previous card failed: %s\n", qPrintable(e.Meldung));
            return 1;
        }
    }
    d.Halbjahr = 2;
    d.DatenAusVorzeugnissen = true;
    d.ImportNotensammlung = true;

    const double anlegen = medianMs(runs, {}, [&] {
        // As the window does: the template of the run, read when the first card needs it.
        const TZeugnisVorlage formular(vorlageDaten);
        for (int sid : std::as_const(ids))
            if (ZeugnisAnlegen(c, d, formular, sid).Status != TAnlegeStatus::Angelegt)
                std::fprintf(stderr, "creation failed\n");
    });
    report("30 cards, lower-secondary template, carry-over + grades", anlegen, "(target < 1000)");

    // The finished documents, stored again through the repository.
    TZeugnisRepository repo(c);
    QList<QPair<int, std::shared_ptr<wp::Document>>> fertig;
    for (int sid : std::as_const(ids)) {
        const auto z = repo.findBySidSjHj(sid, d.Schuljahr, 2);
        auto doc = std::make_shared<wp::Document>();
        ZeugnisDokumentLaden(*doc, z->Zeugnisdaten);
        fertig.append({z->ID, doc});
    }
    const double speichern = medianMs(runs, {}, [&] {
        for (const auto &[zid, doc] : std::as_const(fertig))
            if (!repo.storeDocument(zid, *doc))
                std::fprintf(stderr, "store failed\n");
    });
    report("storing the 30 finished documents (repository)", speichern);
    std::printf("creation / storing: %.1fx (target <= 3x)\n", anlegen / speichern);

    // A two-page card: the first one with a long remark.
    const auto z = repo.findBySidSjHj(ids.first(), d.Schuljahr, 2);
    wp::Document lang;
    ZeugnisDokumentLaden(lang, z->Zeugnisdaten);
    FieldSetText(lang, QStringLiteral("Text_Bemerkungen@zeugnis"),
                 QStringLiteral("Sie arbeitet im Unterricht aufmerksam und zuverl\u00E4ssig mit. ").repeated(60));
    const QString text = QString::fromUtf8(wp::save(lang));
    int seiten = 0;
    auto vorschauZeigen = [&] {
        TfrmPreviewZeugnis p;
        p.resize(900, 1000);
        p.Laden(QStringLiteral("Bench"), QString(), text, QString());
        seiten = p.editor()->pageCount();
        p.editor()->viewport()->grab(); // the first paint of the page view
    };
    auto rohZeichnen = [&] {
        wp::Document doc;
        wp::load(doc, text.toUtf8());
        wp::PageRenderer r(doc);
        r.pageCount();
        r.renderPage(0, 96, wp::PaintTarget::Screen);
    };
    // One untimed round of each first: the program's first window pays once per run for the
    // widget style, icons and fonts, and the renderer would otherwise find them warm.
    vorschauZeigen();
    rohZeichnen();
    const bench::Paired p = bench::pairedMedianMs(runs, vorschauZeigen, rohZeichnen);
    report(qPrintable(QStringLiteral("preview of a %1-page card to its first page").arg(seiten)), p.a);
    report("bare page renderer, same document, first page", p.b);
    std::printf("preview / bare renderer: %.1fx (target <= 2x)\n", p.ratio);
    dmData->DBClose();
    return 0;
}
