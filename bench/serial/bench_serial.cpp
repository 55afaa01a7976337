// The parents' letter for 30 pupils of the synthetic school as one PDF, each
// letter merged for its pupil (pupil read from the database, every field of the
// letter answered anew). Baseline in the same run: 30 copies of the letter with
// the same fields filled from values in memory, written through the PDF writer.
// Goal: within twice the baseline (orientation: under 1 s).
//
//   bench_serial [runs] [--quick]     (the quick mode ignores the goal)

#include "core/Data.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/db/Connection.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

void buildLetter(wp::Document &doc)
{
    wp::Builder b(doc);
    b.field(QStringLiteral("Schulname@schule")).paragraph().paragraph();
    b.field(QStringLiteral("PostanschriftEB@schueler")).paragraph().paragraph();
    b.field(QStringLiteral("Ort@schule")).text(QStringLiteral(", ")).field(QStringLiteral("Datum")).paragraph();
    b.bold(QStringLiteral("Elternbrief – Klasse ")).field(QStringLiteral("Klasse@schueler")).paragraph().paragraph();
    b.field(QStringLiteral("AnredeEB@schueler")).text(QStringLiteral(",")).paragraph().paragraph();
    const QString text = QStringLiteral("wir möchten Sie über die nächsten Wochen in der Klasse Ihres Kindes informieren. ");
    for (int i = 0; i < 6; ++i) {
        b.text(text.repeated(3)).field(QStringLiteral("Vorname@schueler")).text(QStringLiteral(" ")).field(
            QStringLiteral("Name@schueler"));
        b.paragraph();
    }
    b.text(QStringLiteral("Mit freundlichen Grüßen")).paragraph().paragraph();
    b.field(QStringLiteral("Klassenlehrer@schueler"));
    doc.setVariable(QStringLiteral("FLZMK"), QStringLiteral("x"));
}

// A window that never shows: the serial export runs on its text and pupil list.
class ClosingPresenter : public bench::UnattendedPresenter {
public:
    int execDialog(QDialog *) override { return QDialog::Accepted; }
};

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
    if (!gProg->DBOpen || !dmData->Connection() || !gDokumente) {
        std::fprintf(stderr, "the synthetic school could not be opened\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();
    QList<int> ids;
    db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE Klasse<>'<AB>' ORDER BY Klasse, Name, Vorname"));
    while (q.next() && ids.size() < 30)
        ids << q.value(0).toInt();
    QTemporaryDir temp;
    const int runs = o.runs(5);
    bool ok = !ids.isEmpty();

    TfrmWPDBText::services().PupilTable = [ids] {
        WPPupilTable t;
        t.ids = ids;
        t.row = 0;
        return t;
    };
    TfrmWPDBText window(*gDokumente);
    window.prepare(ids.value(0), -1, QStringLiteral("Neu"), false);
    buildLetter(window.wpt1->wpDocument());
    window.MergeFields();
    TfrmWPDBTextPrint dialog(window);
    const QString serial = temp.filePath(QStringLiteral("serie.pdf"));
    const double program = bench::medianMs(runs, {}, [&] { ok = dialog.ExportPDFSerial(serial) && ok; });

    // Baseline: the same letter, fields filled from memory, written page by page.
    wp::Document letter;
    buildLetter(letter);
    const QByteArray stored = wp::save(letter);
    const QString base = temp.filePath(QStringLiteral("basis.pdf"));
    int basePages = 0;
    const double engine = bench::medianMs(runs, {}, [&] {
        wp::PdfWriter writer;
        writer.begin(base, wp::PdfOptions{QStringLiteral("Serie"), gProg->PName, true, 1200});
        wp::Document doc;
        wp::load(doc, stored);
        for (int i = 0; i < ids.size(); ++i) {
            wp::merge(doc, [i](const wp::Range &field) -> std::optional<QString> {
                return field.name + QStringLiteral(" %1").arg(i);
            });
            wp::PageRenderer pages(doc);
            writer.addDocument(pages);
        }
        ok = writer.finish() && ok;
        basePages = writer.pagesWritten();
    });

    std::printf("serial letter of %lld pupils as one PDF (%d pages in the baseline)\n", qlonglong(ids.size()), basePages);
    bench::orientation("word processor, merged per pupil from the database", program, 1000);
    bench::report("merged copies through the PDF writer alone", engine);
    bench::ratio("serial letter / PDF writer alone", engine > 0 ? program / engine : 0.0, 2);
    if (!ok || presenter.problems() > 0)
        std::fprintf(stderr, "the serial letter failed\n");
    return bench::exitCode(ok && presenter.problems() == 0);
}
