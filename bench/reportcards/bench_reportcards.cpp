// Times report-card creation and the preview:
//  - the cards of a class of 30 from a two-page template, entries carried from last
//    half-year's cards and grade-collection rows written (goal < 1 s, and within 3x
//    of inserting the same 30 finished documents into the report-card table; the
//    insert is timed with a commit per card, as creation stores them, and with all
//    30 in one transaction);
//  - a two-page card in the preview up to its first page painted, against the bare
//    page renderer on the same document (goal: within 2x).
//
//   bench_reportcards [runs] [--quick]     (default 5; medians are printed; each job is
//   timed in turns with its baseline; the quick mode makes 5 cards once)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "platform/wp/PageView.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>

#include "../BenchCards.h"
#include "../BenchSchool.h"
#include "../BenchTiming.h"

using bench::report;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const int runs = o.runs(5);
    const int anzahl = o.quick ? 5 : 30;

    bench::ProgramHome home;
    gProg->FAFileName = QStringLiteral("Zeugnisschule");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();

    // The two-page template, as a file the creation names.
    const QByteArray vorlageDaten = bench::twoPageTemplate();
    if (vorlageDaten.isEmpty())
        return 1;
    const QString vorlage = QDir(home.path()).filePath(QStringLiteral("Zeugnis OBS Halbjahr zweiseitig.kvz"));
    {
        QFile f(vorlage);
        if (!f.open(QIODevice::WriteOnly) || f.write(vorlageDaten) != vorlageDaten.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(vorlage));
            return 1;
        }
    }

    // A class with last half-year's cards and grade-collection rows of this one.
    QList<int> ids;
    {
        db::Transaction t(c);
        for (int i = 0; i < anzahl; ++i) {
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

    // Each run starts without this half-year's cards, so that every run creates them anew.
    const auto ohneNeue = [&] {
        c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE Schuljahr = '2024/2025' AND Halbjahr = 2"));
    };
    int fehler = 0;
    const auto anlegen = [&] {
        // As the window does: the template of the run, read when the first card needs it.
        const TZeugnisVorlage formular(vorlageDaten);
        for (int sid : std::as_const(ids))
            fehler += ZeugnisAnlegen(c, d, formular, sid).Status != TAnlegeStatus::Angelegt;
    };

    // The finished cards as creation stored them: their rows, documents included.
    ohneNeue();
    anlegen();
    struct Zeile {
        db::Params werte;
    };
    QList<Zeile> fertig;
    const QStringList spalten = QStringLiteral("GUID SchuelerID SchuelerNr Name Vorname Geschlecht Schuljahr Halbjahr Klasse "
                                               "Stufe Schulform Bundesland Ausstellungsdatum Formular Formulartyp "
                                               "Zeugnisdaten MDruck")
                                    .split(QLatin1Char(' '));
    for (db::Rows q = c.query(QStringLiteral("SELECT ") + spalten.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM Zeugnisse WHERE Schuljahr = '2024/2025' AND Halbjahr = 2 ORDER BY ID"));
         q.next();) {
        Zeile z;
        for (int i = 0; i < q.columnCount(); ++i)
            z.werte.insert(spalten.at(i), q.value(i));
        fertig << z;
    }
    const int seiten = fertig.isEmpty() ? 0 : bench::pageCount(fertig.first().werte.value(QStringLiteral("Zeugnisdaten")).toByteArray());
    std::printf("%lld cards of %d pages each from the template \"%s\" (%lld bytes each)\n", qlonglong(fertig.size()),
                seiten, qPrintable(QFileInfo(vorlage).fileName()),
                fertig.isEmpty() ? 0LL : qlonglong(fertig.first().werte.value(QStringLiteral("Zeugnisdaten")).toByteArray().size()));
    if (seiten != 2)
        std::fprintf(stderr, "the cards have %d pages, not two\n", seiten);
    const QString einfuegen = QStringLiteral("INSERT INTO Zeugnisse (") + spalten.join(QStringLiteral(", ")) +
                              QStringLiteral(") VALUES (:") + spalten.join(QStringLiteral(", :")) + QLatin1Char(')');
    const auto einfuegenJe = [&] {
        for (const Zeile &z : std::as_const(fertig))
            c.insert(einfuegen, z.werte);
    };
    const auto einfuegenEine = [&] {
        db::Transaction t(c);
        for (const Zeile &z : std::as_const(fertig))
            c.insert(einfuegen, z.werte);
        t.commit();
    };

    // The three jobs in turns, run by run; each starts from the same table.
    std::vector<double> tAnlegen, tJe, tEine, rJe, rEine;
    for (int run = 0; run < runs; ++run) {
        tAnlegen.push_back(bench::timedMs(ohneNeue, anlegen));
        tJe.push_back(bench::timedMs(ohneNeue, einfuegenJe));
        tEine.push_back(bench::timedMs(ohneNeue, einfuegenEine));
        rJe.push_back(tAnlegen.back() / tJe.back());
        rEine.push_back(tAnlegen.back() / tEine.back());
    }
    if (fehler > 0)
        std::fprintf(stderr, "%d cards failed\n", fehler);
    const QByteArray was = QStringLiteral("%1 cards, two-page template, carry-over + grades").arg(anzahl).toUtf8();
    bench::target(was.constData(), bench::median(tAnlegen), 1000);
    report("INSERT of the finished cards, a commit per card", bench::median(tJe));
    report("INSERT of the finished cards, one transaction", bench::median(tEine));
    bench::ratio("creation / INSERT, a commit per card", bench::median(rJe), 3);
    bench::ratio("creation / INSERT, one transaction", bench::median(rEine), 3);

    // A two-page card in the preview.
    const QString text = QString::fromUtf8(fertig.first().werte.value(QStringLiteral("Zeugnisdaten")).toByteArray());
    int vorschauSeiten = 0;
    auto vorschauZeigen = [&] {
        TfrmPreviewZeugnis p;
        p.resize(900, 1000);
        p.Laden(QStringLiteral("Bench"), QString(), text, QString());
        vorschauSeiten = p.seiten()->pageCount();
        p.seiten()->viewport()->grab(); // the first paint of the printed pages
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
    report(qPrintable(QStringLiteral("preview of a %1-page card to its first page").arg(vorschauSeiten)), p.a);
    report("bare page renderer, same document, first page", p.b);
    bench::ratio("preview / bare renderer", p.ratio, 2);
    dmData->DBClose();
    return bench::exitCode(fehler == 0);
}
