// Times the grade table of a class of 30 made from the lower-secondary sample
// template, with last half-year's cards:
//  - opening: loading, filling, laying out and the first paint (goal < 500 ms,
//    and within 2x of loading the same 60 documents through the repository, the
//    two timed in turns);
//  - "Alle Fächer speichern" after one change per pupil (goal < 1000 ms);
//  - resident memory after opening (goal < 100 MB).
//
//   bench_gradetable [runs] [--quick]     (default 5; the median is printed)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "grades/fZensurentabelle.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchTiming.h"
#include "../BenchUnattended.h"

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const int runs = o.runs(5);
    const int klasse = o.quick ? 6 : 30;

    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    bench::UnattendedPresenter presenter;
    gProg->FDataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    gProg->FAFileName = QStringLiteral("Notenschule");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();

    const QString vorlage = QStringLiteral(KV_MUSTERZEUGNISSE_DIR) +
                            QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz");
    QFile f(vorlage);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample template missing: %s\n", qPrintable(vorlage));
        return 1;
    }
    const QByteArray vorlageDaten = f.readAll();

    // The class, last half-year's cards and this one's (entries carried over).
    QList<int> ids;
    {
        db::Transaction t(c);
        for (int i = 0; i < klasse; ++i) {
            const int sid = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Stufe, Geschlecht, SNR) "
                                                        "VALUES (:N, :V, '7a', 7, 'W', :S)"),
                                         {{QStringLiteral("N"), QStringLiteral("Name%1").arg(i)},
                                          {QStringLiteral("V"), QStringLiteral("Vorname%1").arg(i)},
                                          {QStringLiteral("S"), i + 1}}));
            ids << sid;
            for (const char *kz : {"DE", "MA", "EN", "GE", "BI", "SP"})
                c.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:P, 2023, 2, :K, :G)"),
                       {{QStringLiteral("P"), sid}, {QStringLiteral("K"), QLatin1String(kz)}, {QStringLiteral("G"), QString::number(1 + i % 5)}});
        }
        t.commit();
    }
    gSchule->bundesland = QStringLiteral("NI");
    TZeugnisAnlegenDaten d;
    d.Bundesland = QStringLiteral("NI");
    d.Zeugnisformular = vorlage;
    d.Ausstellungsort = QStringLiteral("Hannover");
    d.Ausstellungsdatum = QDate(2025, 1, 31);
    for (const auto &[sj, hj] : {std::pair{QStringLiteral("2023/2024"), 2}, std::pair{QStringLiteral("2024/2025"), 1}}) {
        d.Schuljahr = sj;
        d.Halbjahr = hj;
        d.ImportNotensammlung = hj == 2;
        d.DatenAusVorzeugnissen = hj == 1;
        gSchule->Schuljahr = sj;
        for (int sid : std::as_const(ids))
            if (ZeugnisAnlegen(c, d, vorlageDaten, sid).Status != TAnlegeStatus::Angelegt) {
                std::fprintf(stderr, "creating the cards failed\n");
                return 1;
            }
    }
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    UserSettings.Zensurentabelle =
        QStringLiteral("DE,EN,K-EN,F-FS1,FS1,MA,K-MA,PH,CH,BI,GE,PO,EK,MU,KU,RE,SP,F-WPF1,WPF1,FTG,FTGUE,KZ-AV");
    UserSettings.ZTBVorzensur = true;

    // The same 60 documents through the repository, without a grid.
    TZeugnisRepository repo(c);
    QList<int> zids;
    for (int sid : std::as_const(ids))
        for (const auto &[sj, hj] : {std::pair{QStringLiteral("2023/2024"), 2}, std::pair{QStringLiteral("2024/2025"), 1}})
            zids << repo.findBySidSjHj(sid, sj, hj)->ID;
    const auto nurLaden = [&] {
        for (int zid : std::as_const(zids)) {
            wp::Document doc;
            if (!ZeugnisDokumentLaden(doc, repo.loadDocumentData(zid)))
                std::fprintf(stderr, "document %d unreadable\n", zid);
        }
    };

    // The opening and the bare loading in turns, so that load from elsewhere falls on both alike.
    double rss = 0;
    int zeilen = 0;
    // An untimed turn first (the first window pays for its fonts and styles), then
    // every other turn the loading first, so that neither side always inherits what
    // the other left in memory.
    const bench::Paired oeffnen = bench::pairedMedianMs(
        bench::quickRun() ? bench::Turns{runs} : bench::Turns{runs * 2, 1, true},
        [&] {
            TfrmZensurentabelle w(c);
            if (!w.Vorbereiten(QStringLiteral("7a")))
                std::fprintf(stderr, "opening the table failed\n");
            w.show();
            w.grab();  // the first paint
            zeilen = w.Grid()->grid()->gridRows();
            rss = bench::residentMB();
        },
        nurLaden);
    bench::report("loading the 60 documents (repository)", oeffnen.b);
    std::printf("the table shows %d grid rows\n", zeilen);
    bench::target("opening the table (load, fill, lay out, first paint)", oeffnen.a, 500);
    bench::ratio("opening / loading the documents", oeffnen.ratio, 2);
    bench::limit("resident memory after opening", rss, "MB", 100);

    TfrmZensurentabelle w(c);
    w.Vorbereiten(QStringLiteral("7a"));
    TZensurentabelle &t = w.Tabelle();
    const int de = TZensurentabelle::ErsteSchluesselSpalte;
    int runde = 0;
    int gespeichert = 0;
    const double speichern = bench::medianMs(
        runs,
        [&] {
            ++runde;
            for (int k = 0; k < t.Zeugnisanzahl(); ++k)
                t.Grid()->setCell(t.ZeileVonZeugnis(k), de, QString::number(1 + (k + runde) % 5));
        },
        [&] { gespeichert = t.Speichern(-1, UserSettings.DNotenAnzeige).Gespeichert; });
    bench::target("\"Alle Fächer speichern\", one change per pupil", speichern, 1000);
    if (gespeichert != klasse) {
        std::fprintf(stderr, "saved %d of %d cards\n", gespeichert, klasse);
        return 1;
    }
    return bench::exitCode(presenter.problems() == 0);
}
