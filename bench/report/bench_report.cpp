// Class list of 1,500 pupils in 60 classes (page header, a group per class,
// sums), prepared and written to PDF. Goal: under 2 s together. A single run
// on a shared machine varies by half; the median of several runs is printed.
//
//   bench_report [runs] [output.pdf] [--quick]     (default 7 runs; the quick mode runs once)

#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchTiming.h"

// Builds a synthetic class list in memory, binds it to the sample report template and times two
// stages, page preparation and PDF export. The export reads the pages left by the last
// preparation, so the stages must run in this order. Both share one success flag and one error
// text, and a failure ends the program with 1 before any figure is printed.
int main(int argc, char *argv[])
{
    // Must be set before the application object, which picks its platform plugin when constructed;
    // a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);

    report::MemoryDataSource pupils(QStringLiteral("Schueler"),
                                    {QStringLiteral("Klasse"), QStringLiteral("Name"),
                                     QStringLiteral("Vorname"), QStringLiteral("Geburtsdatum"),
                                     QStringLiteral("Geschlecht"), QStringLiteral("Bemerkungen")});
    // Six classes per year: k = 13 gives 5 + 13 / 6 = 7 and letter 13 % 6 = 1, so "7b".
    for (int k = 0; k < 60; ++k) {
        const QString klasse = QStringLiteral("%1%2").arg(5 + k / 6).arg(QChar(u'a' + k % 6));
        // With i at most 24 the day stays within 1 to 25, valid in every month. Each fifth pupil
        // gets a remark, five per class.
        for (int i = 0; i < 25; ++i)
            pupils.addRow({klasse, QStringLiteral("Nachname%1").arg(k * 25 + i),
                           QStringLiteral("Vorname%1").arg(i), QDate(2012 + k / 10, 1 + i % 12, 1 + i % 28),
                           i % 2 ? QStringLiteral("m") : QStringLiteral("w"),
                           i % 5 ? QString()
                                 : QStringLiteral("Nachteilsausgleich in Mathematik, Förderplan liegt vor")});
    }

    report::Report r;
    if (!r.loadTemplate(report::sampleTemplateResource())) {
        std::fprintf(stderr, "%s\n", qPrintable(r.errorString()));
        return 1;
    }
    // Passed by address: the source is declared before the report and so outlives it.
    r.addDataSource(&pupils);
    r.setResolver([](const QString &name, QVariant &v) {
        if (name == QLatin1String("Schule.Schulname"))
            v = QStringLiteral("Gesamtschule am See");
        else if (name == QLatin1String("Auswahl.Titel"))
            v = QStringLiteral("Alle Klassen");
        else if (name == QLatin1String("Datum"))
            v = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (name == QLatin1String("PName"))
            v = QStringLiteral("Klarventa 7");
        else
            return false;
        return true;
    });

    QTemporaryDir temp;
    const QString out = o.args.size() > 1 ? o.args.at(1) : temp.filePath(QStringLiteral("bench.pdf"));
    bool ok = true;
    QString error;
    // A failed run clears the flag for good; later successes don't restore it.
    const double prepare = bench::medianMs(o.runs(7), {}, [&] {
        if (!r.prepare()) {
            error = r.errorString();
            ok = false;
        }
    });
    // After a failure the export is skipped, which keeps the earlier error text.
    const double pdf = bench::medianMs(o.runs(7), {}, [&] {
        ok = ok && report::exportPdf(r.prepared(), out, {QStringLiteral("Klassenliste"), QStringLiteral("Klarventa 7")},
                                     &error);
    });
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("class list: 1500 rows, 60 classes, %d pages\n", r.prepared().pageCount());
    bench::report("preparing the pages", prepare);
    bench::report("writing the PDF", pdf);
    // The sum of two medians, judged against 2000 ms.
    bench::target("class list prepared and written to PDF", prepare + pdf, 2000);
    return bench::exitCode(true);
}
