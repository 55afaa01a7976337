// Output of prepared pages: PDF (read back), printing, .xlsx, CSV and pictures.

#include "ReportFixtures.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QPrinter>
#include <zip.h>

using namespace report;

namespace {

// Lays out small reports from fixture data, sends the prepared pages through each output path
// (PDF, printer, spreadsheet, CSV, picture) and inspects what came out. A case fills a data
// source, calls prepare(), exports into a folder of its own and reads the file back as bytes, page
// texts or archive entries. prepare() has to succeed first, because exporters and printing work on
// the prepared pages and not on the template. An output file that cannot be opened reads as an
// empty array, so the content checks that follow fail instead of crashing.
QByteArray readFile(const QString &path)
{
    kvtest::keepForLook(path);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns one unpacked entry of an .xlsx file, which is a zip archive. An archive that does not
// open and an entry that is not found both give an empty array, so a caller's contains() check
// fails on them.
QByteArray zipEntry(const QString &archive, const char *entry)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z)
        return QByteArray();
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        zip_file_t *f = zip_fopen(z, entry, 0);
        // zip_stat reports the unpacked size, so the buffer is given its full length before
        // zip_fread writes into it.
        out.resize(qsizetype(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

using kvtest::ClassList;

// The stretch default keeps a text at its given height, as the page header and footer need; the
// cells of the data band ask for Stretch::Max instead. Geometry is in millimetres.
Object textObject(const QString &name, const QRectF &geometry, const QString &text, Stretch stretch = Stretch::None)
{
    Object o;
    o.name = name;
    o.geometry = geometry;
    o.text = text;
    o.stretch = stretch;
    o.fontSize = 9;
    return o;
}

// A list of text modules like the program's: one row per module, its text in a cell that
// grows with it, frame lines down both sides, a page header and a page footer.
Template moduleList(const Object &extra = Object())
{
    // The cells lie edge to edge: KZ from 0 to 25 mm, Text from 25 to 160 mm, and the right frame
    // line at 185 mm. That leaves 160 to 185 mm free for the extra object a case may pass in.
    Template t = Template::blankA4();
    t.name = QStringLiteral("Textbausteine");
    Page &page = t.pages[0];
    page.marginLeft = 15;
    Band head;
    head.kind = BandKind::PageHeader;
    head.name = QStringLiteral("Kopf");
    head.height = 8;
    head.objects << textObject(QStringLiteral("Titel"), QRectF(0, 1, 120, 6), QStringLiteral("Textbausteine"));
    Band data;
    data.name = QStringLiteral("Textbausteine");
    data.dataSource = QStringLiteral("TB");
    data.height = 5;
    data.stretch = true;
    data.objects << textObject(QStringLiteral("KZ"), QRectF(0, 0, 25, 5), QStringLiteral("[TB.KZ]"), Stretch::Max)
                 << textObject(QStringLiteral("Text"), QRectF(25, 0, 135, 5), QStringLiteral("[TB.Text]"), Stretch::Max);
    // Zero width makes these vertical lines. They start at the band's height of 5 mm and stretch
    // with it, so they should reach as far down as the longest cell. The names come out as Linie0
    // and Linie185.
    for (double x : {0.0, 185.0}) {
        Object line;
        line.kind = ObjectKind::Line;
        line.name = QStringLiteral("Linie%1").arg(x);
        line.geometry = QRectF(x, 0, 0, 5);
        line.stretch = Stretch::Max;
        data.objects << line;
    }
    // The default argument is an object without a name, which stands for no extra object.
    if (!extra.name.isEmpty())
        data.objects << extra;
    Band foot;
    foot.kind = BandKind::PageFooter;
    foot.name = QStringLiteral("Fuss");
    foot.height = 4;
    foot.objects << textObject(QStringLiteral("Seite"), QRectF(140, 0, 44, 4), QStringLiteral("Seite [Page]"));
    // The footer band has to stay last, because overFooter() takes the height of the last band as
    // the footer's room.
    page.bands << head << data << foot;
    return t;
}

// No object of a band but the page footer reaches into the footer's room.
QString overFooter(const PreparedReport &prepared, const Template &t)
{
    // Measures against the bottom of the print area less the 4 mm footer. Footer objects are told
    // apart by their band name, so the name must match the one given in moduleList(). The small
    // tolerance lets an object end exactly on the limit despite floating-point rounding. The
    // result names the first offender with its page counted from 1, and is empty if there is none.
    const Page &page = t.pages.first();
    const double footerTop = page.printArea().bottom() - page.bands.last().height;
    for (int n = 0; n < prepared.pageCount(); ++n)
        for (const PreparedObject &o : prepared.pages.at(n).objects)
            if (o.band != QLatin1String("Fuss") && o.rect.bottom() > footerTop + 1e-6)
                return QStringLiteral("page %1: %2 ends at %3 mm").arg(n + 1).arg(o.name).arg(o.rect.bottom());
    return QString();
}

} // namespace

// Qt Test runs each private slot as a case. Every case builds its own reports, but the presenter
// that answers dialogs is shared, so a case that uses it clears it again.
class TestReportOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupedClassListPdfReadsBack()
    {
        // 45 pupils in each of the two classes 5a and 5b make the total of 90 checked on the last
        // page, and enough rows for more than one page.
        ClassList list(45);
        QVERIFY2(list.report.prepare(), qPrintable(list.report.errorString()));
        const int pages = list.report.prepared().pageCount();
        QVERIFY(pages >= 2);
        kvtest::CaseFolder folder;
        const QString path = folder.file(QStringLiteral("Klassenliste.pdf"));
        QString error;
        QVERIFY2(
            exportPdf(list.report.prepared(), path,
                      {QStringLiteral("Klassenliste"), QStringLiteral("Klarventa 7"), QStringLiteral("ZLS")},
                      &error),
            qPrintable(error));
        const QByteArray pdf = readFile(path);
        const QStringList texts = kvtest::pdfPageTexts(pdf);
        QCOMPARE(texts.size(), pages);
        QVERIFY2(texts.at(0).contains(QStringLiteral("Klasse 5a")), qPrintable(texts.at(0).left(400)));
        QVERIFY(texts.at(0).contains(QStringLiteral("Name5a_1, Vorname1")));
        QVERIFY(texts.at(0).contains(QStringLiteral("Seite 1 von %1").arg(pages)));
        QVERIFY(texts.last().contains(QStringLiteral("Seite %1 von %1").arg(pages)));
        QVERIFY(texts.last().contains(QStringLiteral("Schüler insgesamt: 90")));
        // The last pupil of the second class must be missing from page one, which shows that the
        // texts really are split by page.
        QVERIFY(!texts.at(0).contains(QStringLiteral("Name5b_45")));
        // Fonts embedded; title, creator and producer set; the file stays consistent.
        QVERIFY(pdf.startsWith("%PDF-1.7"));
        QVERIFY(pdf.contains("/FontFile2"));
        QVERIFY(pdf.contains("/Creator"));
        // PDF writes these strings in hex as UTF-16: the mark FEFF first, then four digits for
        // each character. The second string handed to exportPdf must turn up as the producer and
        // the third as the author.
        const QByteArray programName = "<FEFF004B006C0061007200760065006E0074006100200037>";
        QVERIFY(pdf.contains("/Producer " + programName));
        QVERIFY(pdf.contains("/Author <FEFF005A004C0053>"));
        // The last startxref counts. Ten bytes skip the nine letters and the line end; the number
        // that follows is the byte offset of the cross-reference table.
        const int startxref = pdf.lastIndexOf("startxref");
        const int xref = pdf.mid(startxref + 10).trimmed().split('\n').first().toInt();
        QVERIFY(pdf.mid(xref, 4) == "xref");
        // Every object still stands where the cross-reference table says.
        const QList<QByteArray> lines = pdf.mid(xref).split('\n');
        // The line after "xref" holds the first object number and the count, for example "0 25",
        // so the second field is taken.
        const int count = lines.at(1).split(' ').at(1).toInt();
        QVERIFY(count > 10);
        for (int i = 1; i < count; ++i) {
            const qint64 offset = lines.at(2 + i).left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"),
                     qPrintable(QString::number(i)));
        }
    }

    // A row taller than a page goes on over the next pages: every word is printed, nothing over the footer.
    void bandTallerThanAPageGoesOn()
    {
        Report report;
        const Template t = moduleList();
        report.setTemplate(t);
        // The report is handed a pointer, so the source has to stay alive while prepare() reads
        // its rows.
        MemoryDataSource tb(QStringLiteral("TB"), {QStringLiteral("KZ"), QStringLiteral("Text")});
        QStringList words;
        // Numbered words make each one recognisable in the output, so a word lost at a page break
        // can be noticed.
        for (int i = 1; i <= 2500; ++i)
            words << QStringLiteral("Wort%1").arg(i);
        tb.addRow({QStringLiteral("A1"), QStringLiteral("Anfang\n") + words.join(QLatin1Char(' '))});
        tb.addRow({QStringLiteral("A2"), QStringLiteral("Schluss")});
        report.addDataSource(&tb);
        QVERIFY2(report.prepare(), qPrintable(report.errorString()));
        const PreparedReport &prepared = report.prepared();
        // With three pages or more, the second page lies inside the long row, so the two frame
        // lines counted below belong to that row alone.
        QVERIFY(prepared.pageCount() >= 3);
        const QString over = overFooter(prepared, t);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        // The frame lines go on down each page the row fills.
        int lines = 0;
        for (const PreparedObject &o : prepared.pages.at(1).objects)
            lines += o.kind == ObjectKind::Line ? 1 : 0;
        QCOMPARE(lines, 2);

        kvtest::CaseFolder folder;
        const QString path = folder.file(QStringLiteral("Textbausteine.pdf"));
        QVERIFY(exportPdf(prepared, path, {QStringLiteral("Textbausteinsammlung"), QStringLiteral("Klarventa 7")}));
        // Called for its keepForLook() step; the bytes are not needed, as the helpers below open
        // the file by path.
        readFile(path);
        QCOMPARE(kvtest::pdfPages(path), prepared.pageCount());
        const QString all = kvtest::pdfText(path);
        QVERIFY(all.contains(QStringLiteral("Anfang")));
        QVERIFY(all.contains(QStringLiteral("Wort2500")));
        // Pages count from 1 here, so the page count itself names the last page. The short second
        // row has to follow the end of the long one.
        QVERIFY(kvtest::pdfText(path, prepared.pageCount()).contains(QStringLiteral("Schluss")));
        // A set counts distinct words, so a repeated word cannot hide a missing one. A word torn
        // apart shows as well: Wort2500 broken after Wort25 would match a word already in the set
        // and leave 2499.
        QSet<QString> printed;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("Wort\\d+")).globalMatch(all);
        while (it.hasNext())
            printed << it.next().captured(0);
        QCOMPARE(printed.size(), 2500);
        QVERIFY(!all.contains(QStringLiteral("gekürzt")));
    }

    // What cannot be split (a picture taller than a page) is cut, and the list says so.
    void unsplittableRowSaysItWasCut()
    {
        // 400 mm is more than the 297 mm of an A4 page, so the picture cannot fit on any page. It
        // fills the gap between the text column and the right frame line, and the 10 by 160 pixel
        // image has the same 1:16 proportions.
        Object picture;
        picture.kind = ObjectKind::Picture;
        picture.name = QStringLiteral("Bild");
        picture.geometry = QRectF(160, 0, 25, 400);
        QImage image(10, 160, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        Report report;
        const Template t = moduleList(picture);
        report.setTemplate(t);
        // The picture is assigned by object name and before prepare(), so that it is there when
        // the rows are laid out.
        report.setPicture(QStringLiteral("Bild"), image);
        MemoryDataSource tb(QStringLiteral("TB"), {QStringLiteral("KZ"), QStringLiteral("Text")});
        tb.addRow({QStringLiteral("B1"), QStringLiteral("Kurz")});
        tb.addRow({QStringLiteral("B2"), QStringLiteral("Danach")});
        report.addDataSource(&tb);
        QVERIFY2(report.prepare(), qPrintable(report.errorString()));
        const QString over = overFooter(report.prepared(), t);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        const QStringList texts = kvtest::preparedTexts(report.prepared());
        QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("Zeile gekürzt")), qPrintable(texts.join('|')));
        // The row after the cut one must still be printed, so cutting does not end the list.
        QVERIFY(texts.last().contains(QStringLiteral("Danach")));
    }

    void birthdayListAndFormPageToPdf()
    {
        Report birthdays;
        QVERIFY(birthdays.loadTemplate(kvtest::reportFixture(QStringLiteral("Geburtstage.fr3"))));
        MemoryDataSource cal(QStringLiteral("GebKalender"),
                             {QStringLiteral("Monat"), QStringLiteral("Monatname"),
                              QStringLiteral("Geburtstag"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                              QStringLiteral("GebInKalenderjahr"), QStringLiteral("Geburtsjahr")});
        // Four months of 25 days give 100 rows in month order. Two months are expected on each
        // page, hence two pages with months 1 and 2 on the first and 3 and 4 on the second.
        for (int m = 1; m <= 4; ++m)
            for (int d = 1; d <= 25; ++d)
                cal.addRow({m, QStringLiteral("Monat%1").arg(m), d, QStringLiteral("Kind%1_%2").arg(m).arg(d),
                            QStringLiteral("V"), 11, 2015});
        birthdays.addDataSource(&cal);
        // Returning false leaves the calendar's own fields to the data source. Other names are
        // answered here: the chosen year with 2027, anything else with its own name, so that no
        // placeholder stays unresolved.
        birthdays.setResolver([](const QString &name, QVariant &v) {
            if (name.startsWith(QLatin1String("GebKalender.")))
                return false;
            v = name == QLatin1String("Auswahl.Jahr") ? QStringLiteral("2027") : name;
            return true;
        });
        QVERIFY2(birthdays.prepare(), qPrintable(birthdays.errorString()));
        kvtest::CaseFolder folder;
        const QString path = folder.file(QStringLiteral("Geburtstage.pdf"));
        QVERIFY(exportPdf(birthdays.prepared(), path, {QString(), QStringLiteral("Klarventa 7")}));
        const QStringList texts = kvtest::pdfPageTexts(readFile(path));
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(0).contains(QStringLiteral("Monat1")) &&
                texts.at(0).contains(QStringLiteral("Monat2")));
        QVERIFY(texts.at(1).contains(QStringLiteral("Monat3")) &&
                texts.at(1).contains(QStringLiteral("Monat4")));
        QVERIFY(texts.at(1).contains(QStringLiteral("Seite 2 von 2")));

        Report form;
        QVERIFY(form.loadTemplate(kvtest::reportFixture(QStringLiteral("Formular.fr3"))));
        // The form has no data source, so each field prints its own name without the part before
        // the first dot: a name such as "Schueler.Name" gives "Name". That is how the expected
        // line with first name, name and birth date comes about.
        form.setResolver([](const QString &name, QVariant &v) {
            v = name.section(QLatin1Char('.'), 1);
            return true;
        });
        QVERIFY(form.prepare());
        const QString formPath = folder.file(QStringLiteral("Formular.pdf"));
        QVERIFY(exportPdf(form.prepared(), formPath, {}));
        const QStringList formTexts = kvtest::pdfPageTexts(readFile(formPath));
        QCOMPARE(formTexts.size(), 1);
        QVERIFY(formTexts.at(0).contains(QStringLiteral("Bildschirmpräsentation für Zensurenkonferenz")));
        QVERIFY(formTexts.at(0).contains(QStringLiteral("Vorname Name, geb. Geburtsdatum")));
    }

    void editedTextsAndTicksReachThePrintout()
    {
        ClassList list(3);
        QVERIFY(list.report.prepare());
        PreparedReport &prepared = list.report.prepared();
        // Stays -1 if the pupil is not on the first page, and the check after the loop then stops
        // the case before setText() gets a bad index.
        int index = -1;
        for (int i = 0; i < prepared.pages[0].objects.size(); ++i)
            if (prepared.pages[0].objects[i].text == QLatin1String("Name5a_2, Vorname2"))
                index = i;
        QVERIFY(index >= 0);
        // Changes the prepared page in place. prepare() must not run again afterwards, or the
        // pages would be built anew from the data.
        QVERIFY(prepared.setText(0, index, QStringLiteral("Geändert, Anna")));

        kvtest::CaseFolder folder;
        // A printer that writes PDF to a file lets the printout be read back without a real
        // device.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.file(QStringLiteral("druck.pdf")));
        // The answer has to be set before print(), which asks through the presenter. A refusal
        // must leave no file behind; the same printer is then used again with consent, so two
        // printer dialogs are counted below.
        kvtest::presenter().answerPrinter(false);
        QVERIFY(!print(prepared, nullptr, &printer)); // cancelled: nothing printed
        QVERIFY(!QFile::exists(printer.outputFileName()));
        kvtest::presenter().answerPrinter(true);
        QVERIFY(print(prepared, nullptr, &printer));
        QCOMPARE(printer.copyCount(), 1);
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Printer).size(), 2);
        const QStringList texts = kvtest::pdfPageTexts(readFile(printer.outputFileName()));
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.at(0).contains(QStringLiteral("Geändert, Anna")));
        QVERIFY(!texts.at(0).contains(QStringLiteral("Name5a_2")));

        // Latin-1 is enough to decode this text: it differs from Windows-1252 only in the bytes
        // 0x80 to 0x9F, and the umlaut lies outside that range.
        const QString csv = QString::fromLatin1(toCsv(prepared));
        QVERIFY(csv.contains(QStringLiteral("Geändert, Anna")));

        // A run without pages is said and neither printed nor saved.
        kvtest::presenter().clear();
        const PreparedReport leer;
        QVERIFY(!print(leer, nullptr, &printer));
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Nichts zu drucken")});
        // The notice has to come instead of the printer dialog, not after it.
        QVERIFY(kvtest::presenter().shown(kvtest::Shown::Printer).isEmpty());
        QString error;
        QVERIFY(!exportPdf(leer, folder.file(QStringLiteral("leer.pdf")), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("leer.pdf"))));
        kvtest::presenter().clear();
    }

    void spreadsheetKeepsCellsRowsAndPageBreaks()
    {
        ClassList list(45);
        QVERIFY(list.report.prepare());
        const int pages = list.report.prepared().pageCount();
        kvtest::CaseFolder folder;
        const QString path = folder.file(QStringLiteral("liste.xlsx"));
        QString error;
        QVERIFY2(exportXlsx(list.report.prepared(), path, &error), qPrintable(error));
        // The workbook keeps cell texts in a shared table and the sheet holds the layout, so texts
        // and page breaks are looked up in different entries.
        const QByteArray strings = zipEntry(path, "xl/sharedStrings.xml");
        const QByteArray sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
        QVERIFY(strings.contains("Name5b_45, Vorname45"));
        // The entry is UTF-8, so a text with an umlaut is decoded before comparing, while plain
        // ASCII can be matched in the raw bytes.
        QVERIFY(QString::fromUtf8(strings).contains(QStringLiteral("Schüler insgesamt: 90")));
        // Breaks stand between pages: three pages need two, a single page none.
        QCOMPARE(sheet.count("<brk "), pages - 1);
        QVERIFY(zipEntry(path, "xl/styles.xml").contains("FF000000")); // black heading bar kept

        // The subfolder does not exist, so writing must fail and the message must name the file.
        QVERIFY(!exportXlsx(list.report.prepared(), folder.file(QStringLiteral("fehlt/liste.xlsx")), &error));
        QVERIFY(error.contains(QStringLiteral("liste.xlsx")));
    }

    void csvRowsWithSemicolonsInWindows1252()
    {
        ClassList list(2, {QStringLiteral("5a")});
        QVERIFY(list.report.prepare());
        kvtest::CaseFolder folder;
        const QString path = folder.file(QStringLiteral("liste.csv"));
        QVERIFY(exportCsv(list.report.prepared(), path));
        const QByteArray data = readFile(path);
        // The byte FC is the umlaut in Windows-1252; in UTF-8 it would be two bytes and this check
        // would fail.
        QVERIFY(data.contains("Sch\xFCler in Klasse 5a: 2"));
        const QList<QByteArray> lines = data.split('\n');
        // The name contains a comma yet stands unquoted, because the semicolon is the separator.
        // The row must not be the first line, as the heading is read from the line before it.
        int row = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith("Name5a_1, Vorname1;"))
                row = i;
        QVERIFY(row > 0);
        QVERIFY(lines.at(row).contains(";m;"));
        // Splitting at the line feed leaves a carriage return, which trimmed() removes. Empty
        // cells are dropped too, so the comparison holds whatever columns without a heading lie
        // between the titles.
        QList<QByteArray> heading = lines.at(row - 1).trimmed().split(';');
        heading.removeAll(QByteArray());
        QCOMPARE(heading, (QList<QByteArray>{"Name, Vorname", "Geburtsdatum", "m/w", "Bemerkungen"}));
        // Empty rows between the heading block and the footer stay.
        QVERIFY(data.contains("\r\n;;;\r\n") || data.contains("\r\n;;;;\r\n") || data.contains("\r\n;;\r\n"));
    }

    void pagesRenderToPictures()
    {
        ClassList list(12, {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6c")});
        QVERIFY(list.report.prepare());
        const QImage image = renderPage(list.report.prepared(), 0, 96);
        // A4 at 96 dots per inch: 210 / 25.4 * 96 is 793.7 and 297 / 25.4 * 96 is 1122.5, rounded
        // to 794 by 1123 pixels.
        QCOMPARE(image.size(), QSize(794, 1123));
        // The black heading bar of the first class is painted where it was laid out.
        QCOMPARE(image.pixelColor(qRound(20 * 96 / 25.4), qRound(37.5 * 96 / 25.4)), QColor(Qt::black));
        // With this variable set, the picture is also written to the path it holds, for looking at
        // by eye.
        const QString out = qEnvironmentVariable("KV_REPORT_PNG");
        if (!out.isEmpty())
            image.save(out);
        // A page index past the end gives a null image.
        QVERIFY(renderPage(list.report.prepared(), 5).isNull());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated moc code has to be included after
// the class definition.
KV_TEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
