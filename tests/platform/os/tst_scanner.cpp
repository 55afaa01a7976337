// The system scanner through SANE's "test" device, found through a private
// configuration folder that names only that backend.

#include "platform/os/Scanner.h"
#include "support/TestApp.h"

#include <QFile>
#include <QTemporaryDir>

// Each test slot selects source 0 for itself, so none depends on a selection that another slot
// left behind; they share only the scanner and the folder.
class TestScanner : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    // Stays null until initTestCase has prepared the environment, because creating it earlier
    // could let SANE start with the machine's own configuration.
    std::unique_ptr<os::Scanner> m_scanner;

private Q_SLOTS:
    // Prepares the environment first and creates the scanner last; a skip or failure here keeps
    // the test slots from running on a null scanner.
    void initTestCase()
    {
        // A missing SANE only skips the test on a developer's machine but fails it on CI, where a
        // skip would go unnoticed.
        if (!os::systemScannerSupported()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("built without SANE (libsane-dev) on CI");
            QSKIP("built without SANE: install libsane-dev and sane-utils to test the scanner");
        }
        // The single line "test" names the one backend to load. The file is closed before the
        // scanner is created, so that the buffered text is on disk by then.
        QFile conf(m_config.filePath(QStringLiteral("dll.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write("test\n") > 0);
        conf.close();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_config.path()));
        m_scanner = os::createSystemScanner();
    }

    void devicesAndValues()
    {
        const QStringList sources = m_scanner->sources();
        QVERIFY2(!sources.isEmpty(), "the test backend lists no device");
        QVERIFY(sources.first().contains(QLatin1String("test:0")));
        QString error;
        // The size is one past the last valid index, so the call has to refuse it and fill in the
        // message.
        QVERIFY(!m_scanner->selectSource(int(sources.size()), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(m_scanner->selectSource(0, &error), qPrintable(error));
        QCOMPARE(m_scanner->selectedSource(), 0);
        os::ScannerValues values;
        QVERIFY(m_scanner->readValues(values, &error));
        // The test device offers no threshold, brightness or contrast.
        QVERIFY(!values.threshold.available && !values.brightness.available && !values.contrast.available);
    }

    void acquire_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("depth");
        // Each row pairs a pixel type with the image depth expected for it: 1 bit, 8 bits or 24
        // bits per pixel.
        QTest::newRow("black and white") << int(os::ScanPixelType::BlackWhite) << 100 << 1;
        QTest::newRow("grey") << int(os::ScanPixelType::Grey) << 75 << 8;
        QTest::newRow("colour") << int(os::ScanPixelType::Colour) << 50 << 24;
    }
    void acquire()
    {
        QFETCH(int, type);
        QFETCH(int, dpi);
        QFETCH(int, depth);
        QString error;
        QVERIFY(m_scanner->selectSource(0, &error));
        os::ScanSettings settings;
        settings.pixelType = os::ScanPixelType(type);
        settings.resolution = dpi;
        QList<int> progress;
        const QImage page = m_scanner->acquire(
            settings,
            [&](int percent) {
                // Returning true lets the scan go on; the collected values are checked afterwards.
                progress << percent;
                return true;
            },
            &error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        QCOMPARE(page.depth(), depth == 24 ? 24 : depth);
        // The device's default area is 80 mm x 100 mm.
        QVERIFY(qAbs(page.width() - qRound(80 / 25.4 * dpi)) <= 1);
        // One pixel of difference is allowed for rounding: at 75 dpi, 100 mm are 295.28 pixels, so
        // 294 to 296 rows pass.
        QVERIFY(qAbs(page.height() - qRound(100 / 25.4 * dpi)) <= 1);
        // An inch is 0.0254 m. The image stores whole dots per metre, so the product is rounded:
        // 50 dpi is about 1969 dots per metre and comes back as 50.
        QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), dpi);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // Its default picture is solid black.
        QCOMPARE(page.pixelColor(page.width() / 2, page.height() / 2).rgb(), QColor(Qt::black).rgb());
    }

    void cancel()
    {
        QString error;
        QVERIFY(m_scanner->selectSource(0, &error));
        os::ScanSettings settings;
        settings.pixelType = os::ScanPixelType::Colour;
        settings.resolution = 300;
        // The rest of the page is read and dropped without another word to the caller.
        int gefragt = 0;
        // The callback refuses at its first call, so no image may come back and the error must say
        // that the scan was cancelled.
        QVERIFY(m_scanner->acquire(settings, [&gefragt](int) {
                                               ++gefragt;
                                               return false;
                                           }, &error).isNull());
        QCOMPARE(error, QStringLiteral("Abgebrochen."));
        // Exactly one call shows that the callback is not asked again once it has refused.
        QCOMPARE(gefragt, 1);
        // The device is usable again afterwards.
        settings.resolution = 50;
        // An empty progress callback is accepted as well and means that nobody can cancel.
        QVERIFY(!m_scanner->acquire(settings, {}, &error).isNull());
    }

    void cleanupTestCase() { m_scanner.reset(); }
};

KV_TEST_MAIN(TestScanner)
#include "tst_scanner.moc"
