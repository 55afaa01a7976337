// Copying pages out of PDF files: each new file holds exactly the pages asked
// for, in their order, with the fonts and pictures they use, and opens in the
// poppler tools; what cannot be read is refused with a reason, never a crash.
// The program's name set as producer keeps every offset of the file right.

#include "platform/formats/PdfInfo.h"
#include "platform/formats/PdfPages.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Three pages as the program writes them (archival PDF): each names itself, the
// second carries check boxes from a second font, the first and third show the
// same picture.
QByteArray dreiSeiten(const QString &name = QStringLiteral("Quelle"))
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Drawing units are 1/1200 inch from here on, so the text at 1200, 1200 starts one inch in and
    // one inch down.
    writer.setResolution(1200);
    writer.setTitle(QStringLiteral("Zeugnis"));
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    // One QImage object serves both pages, which lets the writer store its data a single time.
    QImage bild(40, 40, QImage::Format_RGB32);
    bild.fill(Qt::darkGreen);
    QPainter p(&writer);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    for (int i = 1; i <= 3; ++i) {
        // The painter already starts on a first page; calling newPage for it too would leave a
        // blank page in front.
        if (i > 1)
            writer.newPage();
        p.drawText(1200, 1200, QStringLiteral("%1 Seite %2").arg(name).arg(i));
        if (i == 2)
            p.drawText(1200, 2400, QStringLiteral("\u2610 nein \u2612 ja"));
        else
            p.drawImage(QRect(1200, 3000, 2400, 2400), bild);
    }
    // Ending the painter completes the PDF with its table and trailer, so the buffer may only be
    // read afterwards.
    p.end();
    return buffer.data();
}

// A small PDF of the given objects (numbered from 1) with a correct table.
QByteArray handgemacht(const QList<QByteArray> &objekte, int root = 1)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The object at list index i gets the number i + 1, so references inside the given texts must
    // count from 1. The first one lands at offset 9, right behind the version line.
    for (int i = 0; i < objekte.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objekte.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list.
    pdf += "xref\n0 " + QByteArray::number(objekte.size() + 1) + "\n0000000000 65535 f \n";
    // Entries have a fixed width of 20 bytes: ten digits, a space, five digits, a space, "n", a
    // space and the line end. The first object's offset 9 becomes 0000000009.
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objekte.size() + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A composer writing into memory.
struct ImSpeicher {
    // Declared before neu, which is built on it: members are created in this order and destroyed
    // in reverse, so the buffer outlives the composer.
    QBuffer puffer;
    formats::PdfComposer neu{puffer};
    // The buffer is opened only after neu has been constructed on it, so it is ready for addPage
    // and finish but not for the composer's constructor.
    ImSpeicher() { puffer.open(QIODevice::WriteOnly); }
    bool addPage(const formats::PdfSource &quelle, int seite, QString *fehler = nullptr)
    {
        return neu.addPage(quelle, seite, fehler);
    }
    // The file; empty when it was not finished.
    QByteArray finish(QString *fehler = nullptr) { return neu.finish(fehler) ? puffer.data() : QByteArray(); }
};

// The pages of the source as a new file; empty, with the reason, when one is refused.
QByteArray seitenAus(const formats::PdfSource &quelle, const QList<int> &seiten, QString *fehler)
{
    // The composer is local, so the pages added before a refused one are dropped with it and no
    // partial file reaches the caller.
    ImSpeicher neu;
    for (int s : seiten)
        if (!neu.addPage(quelle, s, fehler))
            return QByteArray();
    return neu.finish(fehler);
}

// Hands the path back so that writing and naming the file fit into one expression; the path is
// empty when the file could not be opened or not all bytes were taken.
QString schreiben(const QString &pfad, const QByteArray &pdf)
{
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return QString();
    return pfad;
}

// Counts showings, not stored pictures: pdfimages lists a picture again for each page that uses
// it. Five lines of output mean three showings.
int bilder(const QString &datei)
{
    // Two header lines, then one line per picture.
    return int(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), datei}).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
}

} // namespace

class TestPdfPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seiten_data()
    {
        // Page numbers count from 0 here, while the row names and the drawn texts count from 1:
        // "3,1" is {2, 0}.
        QTest::addColumn<QList<int>>("seiten");
        QTest::addColumn<QStringList>("texte");
        // The number of picture objects stored in the file, not how often they are shown.
        QTest::addColumn<int>("bilder");
        QTest::newRow("alle") << QList<int>{0, 1, 2}
                              << QStringList{QStringLiteral("Seite 1"), QStringLiteral("Seite 2"), QStringLiteral("Seite 3")}
                              << 1;
        QTest::newRow("3,1") << QList<int>{2, 0} << QStringList{QStringLiteral("Seite 3"), QStringLiteral("Seite 1")} << 1;
        QTest::newRow("ohne Bild, Kästchen") << QList<int>{1} << QStringList{QStringLiteral("\u2610 nein \u2612 ja")} << 0;
        QTest::newRow("Seite doppelt") << QList<int>{1, 1}
                                       << QStringList{QStringLiteral("Seite 2"), QStringLiteral("Seite 2")} << 0;
        // One stored picture, three showings; a copy made per page would give 3 instead of 1.
        QTest::newRow("gleiches Bild, wiederholt") << QList<int>{0, 2, 0}
                                                   << QStringList{QStringLiteral("Seite 1"), QStringLiteral("Seite 3"),
                                                                  QStringLiteral("Seite 1")}
                                                   << 1;
    }
    void seiten()
    {
        QFETCH(QList<int>, seiten);
        QFETCH(QStringList, texte);
        QFETCH(int, bilder);
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY2(quelle.read(dreiSeiten(), &fehler), qPrintable(fehler));
        QCOMPARE(quelle.pageCount(), 3);
        const QByteArray pdf = seitenAus(quelle, seiten, &fehler);
        QVERIFY2(!pdf.isEmpty(), qPrintable(fehler));

        CaseFolder ordner;
        const QString datei = schreiben(ordner.file(QStringLiteral("neu.pdf")), pdf);
        QCOMPARE(pdfPages(datei), int(seiten.size()));
        // The poppler helpers count pages from 1, hence i + 1. Checking the texts page by page
        // also proves the order, which the page count alone would not.
        for (int i = 0; i < texte.size(); ++i) {
            const QString text = pdfText(datei, i + 1);
            QVERIFY2(text.contains(texte.at(i)), qPrintable(QStringLiteral("Seite %1: %2").arg(i + 1).arg(text)));
        }
        QString zeile;
        QVERIFY2(pdfFontsEmbedded(datei, &zeile), qPrintable(zeile));
        // A picture several pages show is in the file once, and shown on each of them.
        QCOMPARE(pdf.count("/Subtype /Image"), bilder);
        // Index 1 is the source page without a picture, so all other entries count: {0, 2, 0}
        // gives 3 and {1, 1} gives 0.
        const int mitBild = int(std::count_if(seiten.begin(), seiten.end(), [](int s) { return s != 1; }));
        // The :: is needed because QFETCH has declared a local int named bilder that hides the
        // helper function.
        QCOMPARE(::bilder(datei), mitBild);
        QCOMPARE(pdfInfo(datei, QStringLiteral("Title")), QStringLiteral("Zeugnis"));
        // The new file is read again like the source.
        formats::PdfSource wieder;
        QVERIFY2(wieder.read(pdf, &fehler), qPrintable(fehler));
        QCOMPARE(wieder.pageCount(), int(seiten.size()));
    }

    void zusammenfuegen()
    {
        formats::PdfSource a, b;
        QVERIFY(a.read(dreiSeiten(QStringLiteral("Anna"))));
        QVERIFY(b.read(dreiSeiten(QStringLiteral("Ben"))));
        ImSpeicher neu;
        // Pages of the two sources alternate, although both files number their objects alike. The
        // composer has to keep the sources apart, or Ben's page would end up with Anna's content.
        QVERIFY(neu.addPage(a, 0));
        QVERIFY(neu.addPage(b, 1));
        QVERIFY(neu.addPage(a, 2));
        QString fehler;
        // Index 3 is past the last page, and the message names it as page 4, as a user counts. The
        // refusal leaves the composer usable: finish still delivers the three pages added before.
        QVERIFY(!neu.addPage(b, 3, &fehler));
        QCOMPARE(fehler, QStringLiteral("Die Seite 4 gibt es in der PDF-Datei nicht."));
        CaseFolder ordner;
        const QString datei = schreiben(ordner.file(QStringLiteral("beide.pdf")), neu.finish());
        QCOMPARE(pdfPages(datei), 3);
        QVERIFY(pdfText(datei, 1).contains(QStringLiteral("Anna Seite 1")));
        QVERIFY(pdfText(datei, 2).contains(QStringLiteral("Ben Seite 2")));
        QVERIFY(pdfText(datei, 3).contains(QStringLiteral("Anna Seite 3")));
        QString zeile;
        QVERIFY2(pdfFontsEmbedded(datei, &zeile), qPrintable(zeile));
        // Nothing added, nothing written.
        ImSpeicher leer;
        // Without a page, finish itself fails, and the helper turns that into an empty array.
        QVERIFY(leer.finish(&fehler).isEmpty());
        QCOMPARE(fehler, QStringLiteral("Es gibt keine Seite zum Speichern."));
    }

    // Pages go to the device as they are added, so a source may go once its pages
    // are in; the next source, though at the same place in memory, is its own.
    void nacheinander()
    {
        ImSpeicher neu;
        const QStringList namen{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cem")};
        for (const QString &name : namen) {
            // Lives for one round of the loop only. By the time finish runs all three sources are
            // destroyed, so the composer must not need them any more.
            formats::PdfSource quelle;
            QVERIFY(quelle.read(dreiSeiten(name)));
            for (int seite : {2, 0}) {
                // The buffer has to grow with the page itself, which shows that nothing is held
                // back until finish.
                const qint64 vorher = neu.puffer.size();
                QVERIFY(neu.addPage(quelle, seite));
                QVERIFY(neu.puffer.size() > vorher);
            }
        }
        QString fehler;
        const QByteArray pdf = neu.finish(&fehler);
        QVERIFY2(!pdf.isEmpty(), qPrintable(fehler));
        CaseFolder ordner;
        const QString datei = schreiben(ordner.file(QStringLiteral("klasse.pdf")), pdf);
        QCOMPARE(pdfPages(datei), 6);
        for (int i = 0; i < 6; ++i) {
            // Two pages per name, the third before the first: i = 3 gives namen[1] and an odd
            // remainder, so "Ben Seite 1".
            const QString erwartet = namen.at(i / 2) + QStringLiteral(" Seite %1").arg(i % 2 ? 1 : 3);
            const QString text = pdfText(datei, i + 1);
            // Exactly one page label may appear; a second one would mean that content of another
            // page was mixed in.
            QVERIFY2(text.contains(erwartet) && text.count(QStringLiteral(" Seite ")) == 1,
                     qPrintable(QStringLiteral("Seite %1: %2").arg(i + 1).arg(text)));
        }
        QString zeile;
        QVERIFY2(pdfFontsEmbedded(datei, &zeile), qPrintable(zeile));
        // Pages 3 and 1 both show the picture, so three sources with two pages each make six
        // showings.
        QCOMPARE(::bilder(datei), 6);
        QCOMPARE(pdfInfo(datei, QStringLiteral("Title")), QStringLiteral("Zeugnis"));
        formats::PdfSource wieder;
        QVERIFY2(wieder.read(pdf, &fehler), qPrintable(fehler));
        QCOMPARE(wieder.pageCount(), 6);
    }

    // A link to another page leads to that page in the new file when it is there,
    // and to nothing when it is not; the file stays valid either way.
    void verweisAufSeite_data()
    {
        QTest::addColumn<QList<int>>("seiten");
        QTest::addColumn<int>("ziel"); // the new file's page the link leads to (from 1); 0: none
        QTest::newRow("Ziel danach") << QList<int>{0, 1} << 2;
        QTest::newRow("Ziel davor") << QList<int>{1, 0} << 1;
        QTest::newRow("Ziel fehlt") << QList<int>{0} << 0;
        // With the target copied twice, the link leads to its first copy.
        QTest::newRow("Ziel doppelt") << QList<int>{1, 0, 1} << 1;
    }
    void verweisAufSeite()
    {
        QFETCH(QList<int>, seiten);
        QFETCH(int, ziel);
        // Object 3 is the first page and carries the link in object 5; that link points to object
        // 4, the second page. Neither page has a size of its own, both take it from object 2.
        const QByteArray quellPdf =
            handgemacht({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>",
                         "<< /Type /Page /Parent 2 0 R /Annots [5 0 R] >>", "<< /Type /Page /Parent 2 0 R >>",
                         "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] >>"});
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY2(quelle.read(quellPdf, &fehler), qPrintable(fehler));
        const QByteArray pdf = seitenAus(quelle, seiten, &fehler);
        QVERIFY2(!pdf.isEmpty(), qPrintable(fehler));
        CaseFolder ordner;
        const QString datei = schreiben(ordner.file(QStringLiteral("verweis.pdf")), pdf);
        QCOMPARE(pdfPages(datei), int(seiten.size()));
        formats::PdfSource wieder;
        QVERIFY2(wieder.read(pdf, &fehler), qPrintable(fehler));
        // The link's target object and the pages of the tree, by number.
        const qsizetype dest = pdf.indexOf("/Dest [");
        // The link keeps its /Dest entry even when the target page was not copied.
        QVERIFY(dest > 0);
        // "/Dest [" is seven characters long, so the text from dest + 7 begins with the number of
        // the target object.
        const QByteArray zielObjekt = pdf.mid(dest + 7).split(' ').value(0);
        const qsizetype kids = pdf.indexOf("/Kids [");
        // Takes what stands between the brackets of /Kids. A reference such as "4 0 R" splits into
        // three parts, so the object number of page n is at index 3 * (n - 1); page 2 is found at
        // index 3.
        const QList<QByteArray> baum = pdf.mid(kids + 7, pdf.indexOf(']', kids) - kids - 7).split(' ');
        if (ziel > 0) {
            QCOMPARE(zielObjekt, baum.value(3 * (ziel - 1)));
        } else {
            QVERIFY(!baum.contains(zielObjekt));
            // A free entry: the object is in no place of the file.
            QVERIFY(!pdf.contains("\n" + zielObjekt + " 0 obj"));
        }
    }

    // A device that takes nothing: the page is refused with a reason, and so is the end.
    void geraetVoll()
    {
        formats::PdfSource quelle;
        QVERIFY(quelle.read(dreiSeiten()));
        QBuffer puffer;
        // Opened for reading only, so every write to it fails, as on a device without space.
        puffer.open(QIODevice::ReadOnly);
        formats::PdfComposer neu(puffer);
        QString fehler;
        QVERIFY(!neu.addPage(quelle, 0, &fehler));
        QVERIFY(!fehler.isEmpty());
        // The composer stays refused after the first failure, and a call without an error string
        // is allowed.
        QVERIFY(!neu.addPage(quelle, 1));
        // Cleared so that the next check proves finish gives a reason of its own and does not pass
        // on the old text.
        fehler.clear();
        QVERIFY(!neu.finish(&fehler));
        QVERIFY(!fehler.isEmpty());
    }

    // A page takes what it inherits from the page tree (its size, its resources).
    void geerbteSeitengroesse()
    {
        // The page in object 3 has no /MediaBox; only its parent has one. The new file has a page
        // tree of its own, so the size must be carried over to keep 200 x 100 points.
        const QByteArray pdf = handgemacht({"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
                                            "<< /Type /Page /Parent 2 0 R >>"});
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY2(quelle.read(pdf, &fehler), qPrintable(fehler));
        ImSpeicher neu;
        QVERIFY(neu.addPage(quelle, 0));
        CaseFolder ordner;
        const QString datei = schreiben(ordner.file(QStringLiteral("klein.pdf")), neu.finish());
        QCOMPARE(pdfPages(datei), 1);
        QVERIFY(pdfInfo(datei, QStringLiteral("Page size")).startsWith(QStringLiteral("200 x 100 pts")));
    }

    void kaputt_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        const QByteArray gut = dreiSeiten();
        QTest::newRow("leer") << QByteArray();
        QTest::newRow("kein PDF") << QByteArray("Zeugnis von Anna");
        // The table and trailer stand at the end of the file, so the first half has neither.
        QTest::newRow("abgeschnitten") << gut.left(gut.size() / 2);
        QByteArray verschoben = gut;
        // One byte behind the table's start.
        const qsizetype start = verschoben.lastIndexOf("startxref\n") + 10;
        const qsizetype ende = verschoben.indexOf('\n', start);
        verschoben.replace(start, ende - start, QByteArray::number(verschoben.mid(start, ende - start).trimmed().toLongLong() + 1));
        QTest::newRow("falscher Verweis auf die Tabelle") << verschoben;
        QByteArray eintrag = gut;
        // The leading line break keeps the search from matching the end of "startxref".
        const qsizetype tabelle = eintrag.lastIndexOf("\nxref\n");
        // Ten digits, a space and five digits stand before " n", so 16 back is the start of the
        // first entry in use. Its offset becomes 3, inside the version line, and the equal length
        // keeps the rest in place.
        eintrag.replace(eintrag.indexOf(" n \n", tabelle) - 16, 10, "0000000003");
        QTest::newRow("Eintrag zeigt ins Leere") << eintrag;
        // The tree node lists itself as its child, so a walk without a check for visited nodes or
        // depth would not end.
        QTest::newRow("Seitenbaum im Kreis")
            << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
        // The tree names object 7, but the file ends with object 2.
        QTest::newRow("Seite fehlt") << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [7 0 R] /Count 1 >>"});
        // The stated length reaches far past the end of the file, so it must be checked before the
        // stream is taken.
        QTest::newRow("Datenstrom zu lang")
            << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                            "<< /Length 99999 >>\nstream\nBT ET\nendstream"});
        // The length of object 3 is to be looked up in object 3 itself; following that reference
        // blindly would go round for ever.
        QTest::newRow("Länge verweist auf sich selbst")
            << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                            "<< /Length 3 0 R >>\nstream\nBT ET\nendstream"});
        // A parser that calls itself for every bracket would run out of stack here, so nesting
        // needs a limit.
        QTest::newRow("tief verschachtelt")
            << handgemacht({"<< /Type /Catalog /Pages 2 0 R /X " + QByteArray(100000, '[') + " >>"});
        QTest::newRow("Zeichenkette offen") << handgemacht({"<< /Type /Catalog /Pages 2 0 R /T (offen >>"});
        // The new number is as long as the old one, so the offset still fits, but the table
        // promises object 1 and finds object 5.
        QTest::newRow("Objektnummer falsch") << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>"}).replace("1 0 obj", "5 0 obj");
        // The position 9 is right, but the table announces eight million entries in a file of a
        // few dozen bytes. The count has to be held against the file size and not be believed.
        QTest::newRow("riesige Tabelle")
            << QByteArray("%PDF-1.4\nxref\n0 8000000\ntrailer\n<< >>\nstartxref\n9\n%%EOF\n");
        // /Prev points to an earlier table, as files extended after their first writing have. It
        // goes into the trailer, behind the table, so all offsets stay correct.
        QTest::newRow("nachträglich geändert")
            << handgemacht({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})
                   .replace("/Size 3", "/Size 3 /Prev 9");
    }
    void hersteller_data()
    {
        QTest::addColumn<QString>("hersteller");
        QTest::addColumn<QString>("autor");
        // One character against more than a hundred in the next row, so the file shrinks in one
        // case and grows in the other. The longer name also brings umlauts and an "&", which need
        // encoding or escaping.
        QTest::newRow("kürzer") << QStringLiteral("K") << QString();
        QTest::newRow("länger, mit Autor") << QStringLiteral("Zeugnisprogramm 7 für Schulen & Ämter").repeated(3)
                                           << QStringLiteral("Schule am See");
    }
    void hersteller()
    {
        QFETCH(QString, hersteller);
        QFETCH(QString, autor);
        const QByteArray pdf = formats::pdfWithInfo(dreiSeiten(), hersteller, autor);
        // Every entry of the table and the table itself where they are said to be.
        const qsizetype xref = pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n').value(0).toLongLong();
        QVERIFY(pdf.mid(xref).startsWith("xref\n0 "));
        const QList<QByteArray> zeilen = pdf.mid(xref).split('\n');
        const int anzahl = zeilen.value(1).split(' ').value(1).toInt();
        // Keeps the loop below from passing with hardly anything to check.
        QVERIFY(anzahl > 10);
        for (int i = 1; i < anzahl; ++i) {
            const qsizetype wo = zeilen.value(2 + i).left(10).toLongLong();
            QVERIFY2(pdf.mid(wo).startsWith(QByteArray::number(i) + " 0 obj"), qPrintable(QString::number(i)));
        }
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY2(quelle.read(pdf, &fehler), qPrintable(fehler));
        QCOMPARE(quelle.pageCount(), 3);
        QTemporaryDir ordner;
        const QString datei = schreiben(ordner.filePath(QStringLiteral("h.pdf")), pdf);
        QCOMPARE(pdfInfo(datei, QStringLiteral("Producer")), hersteller);
        // In the row without an author, the tool must report none.
        QCOMPARE(pdfInfo(datei, QStringLiteral("Author")), autor);
        // The producer also stands in the XMP metadata, an XML text, where "&" has to appear as
        // "&amp;". It must agree with the value pdfinfo reports.
        QVERIFY(pdf.contains("pdf:Producer=\"" + hersteller.toHtmlEscaped().toUtf8() + '"'));
    }

    // Runs once for each row of kaputt_data; Qt Test pairs the two by name.
    void kaputt()
    {
        QFETCH(QByteArray, pdf);
        formats::PdfSource quelle;
        QString fehler;
        QVERIFY(!quelle.read(pdf, &fehler));
        QVERIFY2(fehler.startsWith(QStringLiteral("Die PDF-Datei kann nicht gelesen werden: ")), qPrintable(fehler));
        // A failed read leaves the source without pages, so adding page 0 from it is refused as
        // well.
        QCOMPARE(quelle.pageCount(), 0);
        ImSpeicher neu;
        QVERIFY(!neu.addPage(quelle, 0));
    }
};

// The .moc include has to follow the class, because Q_OBJECT is used in a source file and its
// generated code needs the full definition.
KV_TEST_MAIN(TestPdfPages)
#include "tst_pdfpages.moc"
