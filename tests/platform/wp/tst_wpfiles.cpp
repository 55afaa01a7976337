// Many PDF files in one run: every file holds its own document's pages in the
// order and copies asked for, with embedded fonts and its text layer, across the
// groups the run is written in; a file that cannot be written is named and the
// others are written all the same.

#include "SampleCard.h"
#include "platform/wp/Output.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QFile>
#include <QTextBlockFormat>

using namespace wp;
using kvtest::pdfPages;
using kvtest::pdfText;

namespace {

// A document of two pages that name its pupil, the second with check boxes.
void zweiSeiten(Document &doc, const QString &name)
{
    Builder b(doc);
    b.text(QStringLiteral("Erste Seite ") + name).paragraph();
    QTextBlockFormat umbruch;
    umbruch.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(umbruch).text(QStringLiteral("Zweite Seite ") + name + QStringLiteral(" \u2610 nein \u2612 ja"));
}

} // namespace

class TestWpFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eineDateiJeDokument()
    {
        kvtest::CaseFolder folder;
        PdfOptions options{QStringLiteral("Zeugnis"), QStringLiteral("Zeugnisprogramm"), true, 1200};
        QStringList results;
        // Enough files for the run to be written in more than one group.
        const int count = 70;
        {
            PdfFileBatch batch(options);
            for (int i = 0; i < count; ++i) {
                Document doc;
                zweiSeiten(doc, QStringLiteral("Kind%1").arg(i));
                PageRenderer pages(doc);
                QString error;
                // The second page first, and the last file twice over.
                const QList<int> order = i == count - 1 ? QList<int>{1, 0, 1, 0} : QList<int>{1, 0};
                QVERIFY2(batch.add(folder.file(QStringLiteral("k%1.pdf").arg(i)), pages, order, &error), qPrintable(error));
            }
            Document doc;
            zweiSeiten(doc, QStringLiteral("niemand"));
            PageRenderer pages(doc);
            QString error;
            QVERIFY(!batch.add(folder.file(QStringLiteral("leer.pdf")), pages, {5, -1}, &error));
            QCOMPARE(error, QStringLiteral("Es gibt keine Seite zum Speichern. Es wurde keine PDF-Datei geschrieben."));
            // A folder that is not there: this file fails, the others are written.
            QVERIFY(batch.add(folder.file(QStringLiteral("fehlt/k.pdf")), pages, {0}, &error));
            results = batch.finish();
        }
        QCOMPARE(results.size(), count + 1);
        QVERIFY2(results.last().startsWith(QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden")
                                               .arg(folder.file(QStringLiteral("fehlt/k.pdf")))),
                 qPrintable(results.last()));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("fehlt/k.pdf"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("leer.pdf"))));
        for (int i = 0; i < count; ++i) {
            QVERIFY2(results.at(i).isEmpty(), qPrintable(results.at(i)));
            const QString file = folder.file(QStringLiteral("k%1.pdf").arg(i));
            // Files on both sides of a group's end, and the copies.
            if (i != 0 && i != 59 && i != 60 && i != count - 1)
                continue;
            const QString name = QStringLiteral("Kind%1").arg(i);
            const int pages = i == count - 1 ? 4 : 2;
            QCOMPARE(pdfPages(file), pages);
            const QString second = pdfText(file, 1);
            QVERIFY2(second.contains(QStringLiteral("Zweite Seite ") + name) && second.contains(QStringLiteral("\u2610 nein")) &&
                         second.contains(QStringLiteral("\u2612 ja")),
                     qPrintable(second));
            QVERIFY2(pdfText(file, 2).contains(QStringLiteral("Erste Seite ") + name), qPrintable(pdfText(file, 2)));
            // Nothing of the other files.
            QCOMPARE(pdfText(file).count(QStringLiteral("Kind")), pages);
            QString font;
            QVERIFY2(kvtest::pdfFontsEmbedded(file, &font), qPrintable(font));
            QCOMPARE(kvtest::pdfInfo(file, QStringLiteral("Title")), QStringLiteral("Zeugnis"));
            QCOMPARE(kvtest::pdfInfo(file, QStringLiteral("Producer")), QStringLiteral("Zeugnisprogramm"));
        }
        const QString copies = folder.file(QStringLiteral("k%1.pdf").arg(count - 1));
        QVERIFY(pdfText(copies, 3).contains(QStringLiteral("Zweite Seite")));
        QVERIFY(pdfText(copies, 4).contains(QStringLiteral("Erste Seite")));
    }
};

KV_TEST_MAIN(TestWpFiles)
#include "tst_wpfiles.moc"
