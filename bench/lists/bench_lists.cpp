// The pupil list of the synthetic school (1,500 pupils in 60 classes) for
// "<Alle Klassen getrennt>": one query and one report per class, every value
// answered by the list preview's catalogue, all pages into one PDF. Baseline in
// the same run: the list engine alone over the same rows held in memory, one
// report per class as well, with the same template and PDF output. The two are
// timed in turns, so that load from elsewhere falls on both alike.
// Goal: within twice the baseline (orientation: under 1 s).
//
//   bench_lists [runs] [--quick]     (the quick mode ignores the goal)

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/ZLProg.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

const QString kTemplate = QStringLiteral("FR3_Schuelerliste");

// A presenter that lets the preview window close as soon as it is shown.
class ClosingPresenter : public bench::UnattendedPresenter {
public:
    int execDialog(QDialog *) override { return QDialog::Accepted; }
};

// The rows of every class, read once, for the baseline.
std::map<QString, std::unique_ptr<report::MemoryDataSource>> rowsByClass(db::Connection &c)
{
    std::map<QString, std::unique_ptr<report::MemoryDataSource>> out;
    db::Rows q = c.query(QStringLiteral("SELECT * FROM Schueler WHERE Klasse<>'<AB>' ORDER BY Klasse, Name, Vorname"));
    QStringList columns;
    for (int i = 0; i < q.record().count(); ++i)
        columns << q.record().fieldName(i);
    while (q.next()) {
        const QString klasse = q.value(QStringLiteral("Klasse")).toString();
        auto &rows = out[klasse];
        if (!rows)
            rows = std::make_unique<report::MemoryDataSource>(QStringLiteral("Schueler"), columns);
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i)
            values << q.value(i);
        rows->addRow(values);
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const bench::ProgramHome home;
    ClosingPresenter presenter;
    bench::createSyntheticSchool(QStringLiteral("Gegenwart"), bench::SchoolSize::Present, o.quick);
    gProg->FAFileName = QStringLiteral("Gegenwart");
    gProg->FDataBase = QStringLiteral("Gegenwart");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "the synthetic school could not be opened\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("klassen.pdf"));
    const int runs = o.runs(5);
    PrintSelection.Schuljahr = gSchule ? gSchule->Schuljahr : QString();
    PrintSelection.Halbjahr = gSchule ? gSchule->Halbjahr : 1;

    int pages = 0, classes = 0;
    bool ok = true;
    const auto byClass = rowsByClass(c);
    int basePages = 0;
    const bench::Paired paired = bench::pairedMedianMs(runs, [&] {
        TfrmPreviewFR w;
        w.executeListeAlleKlassen(QStringLiteral("Formular "), QString(), kTemplate, 0, QStringLiteral("Klassenliste"));
        classes = int(w.FKlassen.size());
        pages = w.Report().prepared().pageCount();
        QString error;
        ok = ok && report::exportPdf(w.Report().prepared(), pdf, {QStringLiteral("Klassenliste"), gProg->PName}, &error);
    }, [&] {
        report::Report r;
        QByteArray data = ListTemplateResource(kTemplate);
        if (!r.loadTemplateData(data, kTemplate)) {
            ok = false;
            return;
        }
        const QString datum = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        r.setResolver([&](const QString &name, QVariant &v) {
            if (name == QLatin1String("Datum"))
                v = datum;
            else if (name == QLatin1String("PName"))
                v = gProg->PName;
            else if (name == QLatin1String("Schule.Schulname"))
                v = QStringLiteral("Synthetische Schule");
            else if (name == QLatin1String("ZListe.Titel"))
                v = QStringLiteral("[Gegenwart]");
            else
                return false;
            return true;
        });
        bool first = true;
        for (const auto &[klasse, rows] : byClass) {
            r.removeDataSources();
            rows->seek(-1);
            r.bindBand(QStringLiteral("Schueler"), rows.get());
            ok = ok && r.prepare(first ? report::Report::ClearPages : report::Report::Append);
            first = false;
        }
        basePages = r.prepared().pageCount();
        QString error;
        ok = ok && report::exportPdf(r.prepared(), pdf, {QStringLiteral("Klassenliste"), gProg->PName}, &error);
    });

    std::printf("pupil list of every class: %d classes, %d pages (engine alone %d pages)\n", classes, pages, basePages);
    bench::orientation("list preview with catalogue and a query per class", paired.a, 1000);
    bench::report("engine alone on the same rows in memory", paired.b);
    bench::ratio("list preview / engine alone", paired.ratio, 2);
    if (!ok || presenter.problems() > 0)
        std::fprintf(stderr, "the lists failed\n");
    return bench::exitCode(ok && presenter.problems() == 0);
}
