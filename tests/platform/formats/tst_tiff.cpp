// Multi-page TIFF files: every page read back, black-and-white pages as group 4
// fax, grey and colour pages with LZW, and no half-written file on failure.

#include "platform/formats/Tiff.h"
#include "support/TestApp.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Image files keep the resolution in dots per metre, hence the division by 0.0254 metres per inch.
// 200 dpi become 7874 after rounding, and 7874 * 0.0254 rounds back to 200, which is what the
// reading test relies on.
QImage resolution(QImage page, int dpi)
{
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    return page;
}

// A white page with a black bar in its upper left quarter.
QImage page(QImage::Format format, QColor ink = Qt::black)
{
    // The drawing is done in full colour and converted once at the end, so every format starts
    // from the same picture. For one-bit pages the threshold keeps areas solid, where a dither
    // pattern could change single pixels that the test probes.
    QImage rgb(200, 120, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    QPainter p(&rgb);
    // Covers x 10 to 69 and y 10 to 29. The point (20, 20) probed later lies inside, (150, 100)
    // well outside.
    p.fillRect(10, 10, 60, 20, ink);
    p.end();
    return resolution(format == QImage::Format_Mono
                          ? rgb.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither)
                          : rgb.convertToFormat(format),
                      200);
}

}  // namespace

class TestTiff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesReadBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("scan.tif"));
        // A one-bit page whose colour table has black first must still come out black on white.
        QImage invertedTable = page(QImage::Format_Mono);
        // Flipping the bits and then naming black first cancel each other out, so the page looks
        // like the others although its stored bits are reversed. Writing the bits without regard
        // to the table would swap ink and paper.
        invertedTable.invertPixels();
        invertedTable.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        const QList<QImage> pages{page(QImage::Format_Mono), page(QImage::Format_Grayscale8),
                                  page(QImage::Format_RGB32, QColor(200, 0, 0)), invertedTable};
        QString error;
        QVERIFY2(formats::writeTiff(file, pages, &error), qPrintable(error));
        // One code per page in page order: 4 is group 4 fax for the two one-bit pages, 5 is LZW
        // for the grey and the colour page.
        QCOMPARE(formats::tiffPageCompressions(file), (QList<int>{4, 5, 5, 4}));

        QImageReader reader(file);
        QCOMPARE(reader.imageCount(), 4);
        for (int i = 0; i < pages.size(); ++i) {
            const QImage back = reader.read();
            QVERIFY2(!back.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(back.size(), QSize(200, 120));
            QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 200);
            // The third page is the one drawn in red; its exact value must return, since LZW loses
            // nothing.
            const QColor ink = i == 2 ? QColor(200, 0, 0) : QColor(Qt::black);
            QCOMPARE(back.pixelColor(20, 20).rgb(), ink.rgb());
            QCOMPARE(back.pixelColor(150, 100).rgb(), QColor(Qt::white).rgb());
            // Steps on between pages but not after the last, where there is no next image to jump
            // to.
            if (i + 1 < pages.size())
                QVERIFY(reader.jumpToNextImage());
        }
    }

    // Covers two ways to fail: a list without pages, and a target whose parent folder does not
    // exist.
    void failureLeavesNoFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!formats::writeTiff(dir.filePath(QStringLiteral("leer.tif")), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("leer.tif"))));
        // Emptied so that the message of the first failure cannot satisfy the check after the
        // second.
        error.clear();
        const QString missing = dir.filePath(QStringLiteral("fehlt/scan.tif"));
        QVERIFY(!formats::writeTiff(missing, {page(QImage::Format_Mono)}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));
        // Asking for the pages of a file that is not there gives an empty list.
        QVERIFY(formats::tiffPageCompressions(missing).isEmpty());
    }
};

KV_TEST_MAIN(TestTiff)
#include "tst_tiff.moc"
