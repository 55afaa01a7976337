// Times the PDF output of 30 two-page report cards (60 pages) through the page
// painter alone, without the print window: the bare painting under the class PDF,
// whose goal of about 0.3 s on two cores it must keep (judged as < 300 ms). The
// print window's class PDF, its ratio to bare painting and the comparison with
// LibreOffice are timed by bench_reportcardprint. One untimed round, then the
// median of five.
//
//   bench_wp_pdf [count] [--quick]     (default 30; the quick mode writes one card)

#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextTable>
#include <cstdio>

#include "../BenchMachine.h"
#include "../BenchTiming.h"

namespace {

// One table row each: buildCard loops over 14 entries into a table of 15 rows, so a further
// subject needs both numbers changed. The names are decoded as UTF-8 because of the umlaut.
const char *const Subjects[] = {"Deutsch", "Mathematik", "Englisch", "Französisch", "Biologie", "Physik",
                                "Chemie", "Geschichte", "Erdkunde", "Politik", "Religion", "Kunst",
                                "Musik", "Sport"};

// Writes one pupil's card into doc, with one Builder on the body and further ones on the headers
// and the footer. The pupil number varies names, grades and ticks, so the cards are not identical.
void buildCard(wp::Document &doc, int pupil)
{
    using namespace wp;
    QTextCharFormat normal;
    normal.setFontFamilies({QStringLiteral("Arial")});
    normal.setFontPointSize(11);
    QTextCharFormat title = normal;
    title.setFontPointSize(16);
    title.setFontWeight(QFont::Bold);
    Builder b(doc);
    b.text(QStringLiteral("Zeugnis"), title).paragraph();
    b.text(QStringLiteral("für "), normal).field(QStringLiteral("Vorname@schueler"), QStringLiteral("Vorname%1").arg(pupil));
    b.text(QStringLiteral(" "), normal).field(QStringLiteral("Name@schueler"), QStringLiteral("Nachname%1").arg(pupil));
    b.text(QStringLiteral(", Klasse "), normal).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"), FieldKind::Merged);
    b.paragraph().text(QStringLiteral("Schuljahr 2026/2027, 1. Halbjahr"), normal).paragraph();
    b.table(15, 3, QStringLiteral("Noten"));
    // format() returns a copy; the changes count only after setFormat below. The header row count
    // makes row 0 repeat when the table breaks across pages.
    QTextTableFormat tf = b.currentTable()->format();
    tf.setHeaderRowCount(1);
    tf.setBorder(0.5);
    tf.setCellPadding(3);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    b.currentTable()->setFormat(tf);
    b.cell(0, 0).bold(QStringLiteral("Fach")).cell(0, 1).bold(QStringLiteral("Note")).cell(0, 2).bold(QStringLiteral("Kurs"));
    for (int i = 0; i < 14; ++i) {
        b.cell(i + 1, 0).text(QString::fromUtf8(Subjects[i]), normal);
        // Grades run from 1 to 6: pupil 2 gets 1 + (2 + 5) % 6 = 2 in subject 5.
        b.cell(i + 1, 1).field(QStringLiteral("Note_F%1@zeugnis").arg(i), QString::number(1 + (pupil + i) % 6));
        // The object's source holds both letters and its parameter the tick; boxText picks the
        // letter when the page is painted. Pupil 0 has the parameter "true" in subjects 1, 3, 5
        // and so on.
        b.cell(i + 1, 2).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("E#G"), (pupil + i) % 2 ? QStringLiteral("true") : QString()});
    }
    b.endTable();
    b.text(QStringLiteral("Arbeitsverhalten: "), normal).field(QStringLiteral("Note_AV@zeugnis"), QStringLiteral("gut")).paragraph();
    b.text(QStringLiteral("Sozialverhalten: "), normal).field(QStringLiteral("Note_SV@zeugnis"), QStringLiteral("sehr gut")).paragraph();
    b.text(QStringLiteral("Versäumte Tage: "), normal).field(QStringLiteral("FTG@zeugnis"), QStringLiteral("3")).paragraph();
    // Forces the remarks onto a new page, however little the first page holds.
    QTextBlockFormat newPage;
    newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(newPage).text(QStringLiteral("Bemerkungen"), title).paragraph();
    const QString remark = QStringLiteral("Die Schülerin arbeitet im Unterricht aufmerksam und zuverlässig mit. "
                                          "Ihre Beiträge sind durchdacht und bereichern den Unterricht. ");
    for (int p = 0; p < 6; ++p)
        b.field(QStringLiteral("Text_B%1@zeugnis").arg(p), remark.repeated(3)).paragraph();
    b.paragraph().text(QStringLiteral("Ort, Datum: ____________    Klassenleitung: ____________"), normal);
    Builder(doc, Part::FirstHeader).text(QStringLiteral("Städtische Gesamtschule Beispielstadt"), normal);
    Builder(doc, Part::Header).text(QStringLiteral("Zeugnis – Fortsetzung"), normal);
    Builder(doc, Part::Footer)
        .text(QStringLiteral("Seite "), normal)
        .object({QStringLiteral("PAGE"), QString(), QString()})
        .text(QStringLiteral(" von "), normal)
        .object({QStringLiteral("NUMPAGES"), QString(), QString()});
    doc.setVariable(QStringLiteral("RM4"), QStringLiteral("100;100;100;100"));
}

// Page hook: draws a border inside the page rectangle, inset by info.x(1) and info.y(1).
void frame(const wp::PagePaintInfo &info)
{
    QPainter &p = *info.painter;
    // The integer division gives 20 at a resolution of 1200 and 0 below 60; the lower bound of 1
    // keeps the pen from getting width 0.
    p.setPen(QPen(Qt::black, qMax(1, info.xRes / 60)));
    p.drawRect(info.pageRect.adjusted(info.x(1), info.y(1), -info.x(1), -info.y(1)));
}

// Supplies the text for tick objects; nullopt means that other objects, such as PAGE, get no text
// from here.
std::optional<wp::ObjectDisplay> boxText(const wp::Document &, const wp::TextObject &o, const wp::PageContext &)
{
    if (o.name != u"ANKREUZFELD")
        return std::nullopt;
    const QStringList parts = o.source.split(QLatin1Char('#'));
    // For "E#G" the parameter "true" gives E, anything else G. value() returns an empty string
    // when the source has no second part.
    return wp::ObjectDisplay{o.parameter == u"true" ? parts.value(0) : parts.value(1), {}};
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const bench::Machine machine;
    // The run count of the command line serves as the number of cards; the number of timed rounds
    // is set in the medianMs call.
    const int count = o.runs(30);
    QTemporaryDir dir;

    // The cards arrive as stored documents: native text, loaded and painted.
    QList<QByteArray> stored;
    for (int i = 0; i < count; ++i) {
        wp::Document doc;
        buildCard(doc, i);
        stored.append(wp::save(doc));
    }

    const QString pdf = dir.filePath(QStringLiteral("zeugnisse.pdf"));
    // -1 marks a failed round and stays: later rounds set the count only while it is not negative,
    // so a single failure is still seen after the timing.
    int pages = 0;
    QString error;
    const auto paint = [&] {
        wp::PdfWriter writer;
        writer.begin(pdf, wp::PdfOptions{QStringLiteral("Zeugnisse"), QStringLiteral("Klarventa"), false, 1200});
        for (const QByteArray &data : stored) {
            wp::Document doc;
            wp::load(doc, data);
            // Made after doc and so destroyed before it; the renderer works on that document.
            wp::PageRenderer renderer(doc);
            renderer.setPageHook(frame);
            renderer.setObjectText(boxText);
            writer.addDocument(renderer);
        }
        if (!writer.finish(&error))
            pages = -1;
        else if (pages >= 0)
            pages = writer.pagesWritten();
    };
    // One untimed round first (fonts), then the median of five.
    paint();
    const double ours = bench::medianMs(o.quick ? 1 : 5, {}, paint);
    if (pages < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d report cards, %d pages: PDF in %.1f ms (%.1f ms per page)\n", count, pages, ours,
                ours / qMax(1, pages));
    // The class's PDF goal: 30 two-page cards in about 0.3 s on two cores.
    if (count == 30 || o.quick)
        bench::target("PDF of 30 two-page report cards", ours, 300);
    // The painting runs on one thread.
    machine.print(1);
    return bench::exitCode(true);
}
