// Loads a realistic two-page report card, sets 40 fields and stores it, many times.
// Goal: under 5 ms per document on one core.
//
//   bench_wp [rounds] [--quick]     (default 200; the quick mode runs one)

#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "../BenchTiming.h"

namespace {

// Both users of this table count on 20 entries: reportCard makes one table row per code, and the
// timed loop sets the Note_ and Kurs_ field of each. Since both build the names from here, a
// changed code changes the card and the lookups together.
const char *const Subjects[] = {"DE", "MA", "EN", "FS2", "BIO", "CH",  "PH",   "GE",   "EK",  "PO",
                                "KU", "MU", "SP", "RE",  "ET",  "INF", "WPF1", "WPF2", "AG1", "AG2"};

// Encodes a PNG in memory, so the header carries a real image without a file on disk.
QByteArray picture()
{
    QImage image(300, 120, QImage::Format_RGB32);
    // QImage leaves its pixels uninitialised, so without the fill the content and size of the PNG
    // could differ between runs.
    image.fill(Qt::white);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Builds the card once and returns it in stored form; main loads these bytes anew in each round.
QByteArray reportCard()
{
    wp::Document doc;
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    wp::Builder(doc, wp::Part::FirstHeader)
        .picture(picture(), 150, 60)
        .text(s("Schule "))
        .field(s("Schulname@schule"));
    wp::Builder(doc, wp::Part::Footer).text(s("Seite ")).object({s("SEITENZAHL"), {}, {}});
    wp::Builder b(doc);
    b.bold(s("ZEUGNIS")).paragraph();
    b.text(s("Name: ")).field(s("Vorname@schueler")).text(s(" ")).field(s("Name@schueler"));
    b.text(s(" Klasse: "))
        .field(s("Klasse@zeugnis"))
        .text(s(" Schuljahr: "))
        .field(s("Schuljahr@zeugnis"))
        .paragraph();
    b.table(20, 4, s("Noten"));
    for (int i = 0; i < 20; ++i) {
        // Row 0 gets the fields Fach_DE@zeugnis, Note_DE@zeugnis and Kurs_DE@zeugnis and the
        // bookmark A_DE. The Note_ and Kurs_ names are the ones main fills.
        const QString k = QString::fromLatin1(Subjects[i]);
        b.cell(i, 0).field(s("Fach_") + k + s("@zeugnis"), k);
        b.cell(i, 1).field(s("Note_") + k + s("@zeugnis"));
        b.cell(i, 2).field(s("Kurs_") + k + s("@zeugnis"));
        b.cell(i, 3).bookmark(s("A_") + k);
    }
    b.endTable();
    for (int t = 0; t < 3; ++t) {
        b.table(4, 2, s("TBL"));
        for (int r = 0; r < 4; ++r) {
            b.cell(r, 0).object({s("ANKREUZFELD"), s("_ZLSAKF"), s("false")});
            b.cell(r, 1).text(s("Die Schülerin / der Schüler arbeitet selbstständig und sorgfältig."));
        }
        b.endTable();
    }
    for (int i = 0; i < 6; ++i) {
        b.text(s("Bemerkungen: "))
            .field(s("Text_") + QString::fromLatin1(Subjects[i]) + s("@zeugnis"),
                   s("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
                     "tempor incididunt ut labore et dolore magna aliqua."));
        b.paragraph();
    }
    for (const char *f : {"FTG", "FTGE", "FTGUE", "FST", "FSTE", "FSTUE", "VSP", "VSPE", "VSPUE"})
        b.text(QString::fromLatin1(f) + s(": ")).field(QString::fromLatin1(f) + s("@zeugnis")).text(s(" "));
    b.paragraph()
        .text(s("Ort, Datum: "))
        .field(s("Ausstellungsort@zeugnis"))
        .text(s(", "))
        .field(s("Ausstellungsdatum@zeugnis"));
    doc.setVariable(s("Filename"), s("HS_Kl5-10_HJ.kvz"));
    return wp::save(doc);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray stored = reportCard();
    const int rounds = bench::options(argc, argv).runs(200);
    {
        // An untimed load that only serves the printed size and field count.
        wp::Document probe;
        wp::load(probe, stored);
        std::printf("document: %lld bytes, %lld fields\n", qint64(stored.size()),
                    qint64(wp::fields(probe).size()));
    }
    QElapsedTimer timer;
    qint64 tLoad = 0, tSet = 0, tSave = 0;
    // This clock spans the whole loop, so it also counts making and destroying each document; the
    // three partial times leave that out and can add up to less.
    timer.start();
    qint64 bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer part;
        part.start();
        wp::Document doc;
        wp::load(doc, stored);
        tLoad += part.nsecsElapsed();
        part.restart();
        for (int k = 0; k < 20; ++k) {
            const QString code = QString::fromLatin1(Subjects[k]);
            // 20 codes with two fields each make the 40. The grade depends on the round: for k = 0
            // it is 1 in round 0, 2 in round 1 and 1 again in round 6.
            wp::setFieldText(doc, QStringLiteral("Note_") + code + QStringLiteral("@zeugnis"),
                             QString::number(1 + (i + k) % 6));
            wp::setFieldText(doc, QStringLiteral("Kurs_") + code + QStringLiteral("@zeugnis"),
                             QStringLiteral("E"));
        }
        tSet += part.nsecsElapsed();
        part.restart();
        // Adding up the sizes uses the result of each save; the sum is printed at the end.
        bytes += wp::save(doc).size();
        tSave += part.nsecsElapsed();
    }
    // A mean over all rounds, not a median: nanoseconds / 1e6 are milliseconds, divided by the
    // number of rounds.
    const double ms = timer.nsecsElapsed() / 1e6 / rounds;
    std::printf("load + set 40 fields + store: %.2f ms per document (%d rounds, %lld bytes out)\n", ms,
                rounds, bytes);
    std::printf("  load %.2f ms, set %.2f ms, store %.2f ms\n", tLoad / 1e6 / rounds, tSet / 1e6 / rounds,
                tSave / 1e6 / rounds);
    bench::target("load + set 40 fields + store, one document", ms, 5);
    return bench::exitCode(true);
}
