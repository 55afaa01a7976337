// Scanning documents: the picture operations, the scanner settings dialog on a
// stand-in device, and three pages from SANE's "test" device stored as TIF and
// PDF in a pupil's collection and read back, on both engines.

#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumentScan.h"
#include "lists/documents/fDokumenteEintrag.h"
#include "lists/documents/fScan.h"
#include "platform/formats/Tiff.h"
#include "platform/os/Scanner.h"
#include "platform/ui/Shots.h"
#include "records/PupilsDB.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace kvtest;

namespace {

// Paints a synthetic page: paper everywhere, and a filled rectangle unless tinte is null, which is
// the default for a blank page. RGB888 gives 24 bits per pixel, so a later depth of 1 shows that
// an operation really converted the page. The painter lives only inside the block, so it has
// finished before the picture is returned.
QImage seite(QSize size, QColor papier, QRect tinte = QRect(), QColor farbe = Qt::black)
{
    QImage b(size, QImage::Format_RGB888);
    b.fill(papier);
    if (!tinte.isNull()) {
        QPainter p(&b);
        p.fillRect(tinte, farbe);
    }
    return b;
}

// Collects every pixel's colour in a set and returns its size. pixel() resolves a colour table, so
// indexed and true-colour results are counted alike.
int farben(const QImage &b)
{
    QSet<QRgb> set;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            set.insert(b.pixel(x, y));
    return int(set.size());
}

// Finds a menu action by its object name. findChild gives null for an unknown name and the callers
// trigger the result at once, so the names must match the dialog's exactly.
QAction *aktion(TfrmDokumentScan *w, const char *name)
{
    return w->findChild<QAction *>(QLatin1String(name));
}

// The settings dialog: picture type, resolution, then the buttons pressed in turn.
void scanDialog(const QList<std::pair<int, QString>> &seiten, std::function<void(TfrmScan *)> check = {})
{
    // The answer runs later, when the code under test opens the dialog and scanDialog has already
    // returned. Both arguments are therefore captured by value; references would dangle.
    presenter().answerDialog([seiten, check](QDialog *d) {
        auto *dlg = qobject_cast<TfrmScan *>(d);
        if (!dlg)
            qFatal("not the scan settings dialog");
        // Runs before any setting is touched, so the check sees the dialog's own presets.
        if (check)
            check(dlg);
        // The first entry is scanned with btScan and each further one with btScanFolgeseite, so
        // {{1, "abc"}, {2, "300"}} gives two pages from one dialog. The settings must be made
        // before each click, because the click sends them.
        for (int i = 0; i < seiten.size(); ++i) {
            dlg->cbColors->setCurrentIndex(seiten.at(i).first);
            dlg->eDPI->setCurrentText(seiten.at(i).second);
            QTest::mouseClick(i == 0 ? dlg->btScan : dlg->btScanFolgeseite, Qt::LeftButton);
        }
        // Only the three-page script of scanAndStore reaches this size, so the other tests take no
        // screenshot here.
        if (seiten.size() == 3)
            saveShot(dlg, QStringLiteral("scan"));
        return QDialog::Accepted;
    });
}

// The document dialog: checks its presets, then stores or cancels.
void dokumentDialog(bool speichern, QString *bezeichnung = nullptr)
{
    // The pointer is copied into the answer and written when the dialog opens, so the string
    // behind it must live until the save has been clicked.
    presenter().answerDialog([speichern, bezeichnung](QDialog *d) {
        auto *dlg = qobject_cast<TfrmDokumenteEintrag *>(d);
        if (!dlg)
            qFatal("not the document dialog");
        // Read before the answer is given, so it is the title the dialog suggests by itself.
        if (bezeichnung)
            *bezeichnung = dlg->eBezeichnung->text();
        return speichern ? QDialog::Accepted : QDialog::Rejected;
    });
}

// The bytes come from the database column, so the later checks run on what was really stored and
// not on the temporary file, which is gone after storing.
QByteArray daten(PupilsDB &s, int id)
{
    return s.value(QStringLiteral("SELECT Daten FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}}).toByteArray();
}

// Writes a dll.conf naming only the "test" backend and points SANE_CONFIG_DIR at its folder, so
// SANE offers its virtual devices and no real scanner. It has to happen before SANE is first
// initialised, and the folder must outlive all scans.
bool saneBereit(QTemporaryDir &config)
{
    QFile conf(config.filePath(QStringLiteral("dll.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("test\n") <= 0)
        return false;
    conf.close();
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
    return true;
}


// The dictionaries of the picture objects of a PDF, in the order written.
QStringList bildDictionaries(const QString &pdf)
{
    // Works on the raw bytes of the file. That is enough for pictures, since a PDF stream's
    // dictionary stands uncompressed directly before its "stream" keyword.
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    QStringList out;
    // From each marker the search goes back to the nearest "<<" and forward to "stream", which
    // encloses the dictionary. Going on from i + 1 keeps the same marker from being found again.
    for (qsizetype i = all.indexOf("/Subtype /Image"); i >= 0; i = all.indexOf("/Subtype /Image", i + 1)) {
        const qsizetype start = all.lastIndexOf("<<", i);
        const qsizetype end = all.indexOf("stream", i);
        // Latin-1 maps every byte to one character, and simplified() turns line breaks into single
        // spaces, so "/BitsPerComponent 1" is found however the writer wrapped it.
        out << QString::fromLatin1(all.mid(start, end - start)).simplified();
    }
    return out;
}

// The grey value at a point of a PDF page, rendered at 30 dpi.
int pdfGrau(const QString &pdf, int page, QPointF mm)
{
    // Pages count from 1, as pdftoppm counts them. With -singlefile the tool appends no page
    // number, so the result is exactly base plus ".pgm".
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("p"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), pdf, base});
    const QImage img(base + QStringLiteral(".pgm"));
    // The -1 for a page that was not rendered would satisfy a check for "dark" but not one for
    // "light", so callers should test both on the same page.
    if (img.isNull())
        return -1;
    // Millimetres become pixels at 30 dpi: 12.7 mm / 25.4 * 30 = pixel 15.
    return qGray(img.pixel(int(mm.x() / 25.4 * 30), int(mm.y() / 25.4 * 30)));
}

}  // namespace

// The slots share the presenter, the program's globals and m_sane. The temporary folder is a
// member because SANE_CONFIG_DIR refers to it for the whole run.
class TestDokumentScan : public QObject {
    Q_OBJECT
    QTemporaryDir m_sane;

private Q_SLOTS:
    // Qt Test calls this before the first test, so the environment is set before any scan reaches
    // SANE. If it fails, the tests do not run.
    void initTestCase() { QVERIFY(saneBereit(m_sane)); }
    // Runs after each test, also a failed one, so that messages recorded by one test are not
    // counted in the next.
    void cleanup() { presenter().clear(); }

    void pictureOperations()
    {
        using namespace ScanBild;
        // Threshold from the histogram: dark text on light paper separates cleanly.
        const QImage zweiTon = seite({40, 20}, QColor(200, 200, 200), QRect(0, 0, 20, 20), QColor(40, 40, 40));
        // Ink is 40 and paper 200. The threshold may equal the paper's value but not the ink's,
        // which fits a rule where values below it turn black.
        const int schwelle = OtsuSchwelle(zweiTon);
        QVERIFY2(schwelle > 40 && schwelle <= 200, qPrintable(QString::number(schwelle)));
        const QImage bw = SchwarzWeiss(zweiTon);
        QCOMPARE(bw.depth(), 1);
        QCOMPARE(bw.pixelColor(5, 5).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(bw.pixelColor(30, 5).rgb(), QColor(Qt::white).rgb());

        // Automatic crop: a border within tolerance 6 of the corner goes, the content stays.
        QImage rand = seite({100, 80}, Qt::white, QRect(20, 10, 30, 40));
        // 250 is 5 away from the white corner and within the tolerance of 6, so the speck is cut
        // off with the border and the 30 by 40 rectangle remains.
        rand.setPixelColor(90, 70, QColor(250, 250, 250));
        QCOMPARE(AutoFreistellen(rand, 6).size(), QSize(30, 40));
        // 248 is 7 away and counts as content. The box now runs from x 20 to 90 and y 10 to 70,
        // which is 71 by 61 pixels with both ends included.
        rand.setPixelColor(90, 70, QColor(248, 248, 248));
        QCOMPARE(AutoFreistellen(rand, 6).size(), QSize(71, 61));
        // A page of one colour is all border. It must come back whole, not as an empty picture.
        QCOMPARE(AutoFreistellen(seite({50, 50}, Qt::black), 6).size(), QSize(50, 50));

        // Rotations keep the kind of page; uncovered corners are white.
        QCOMPARE(Drehen(bw, 90).size(), QSize(20, 40));
        QCOMPARE(Drehen(bw, 90).depth(), 1);
        // The black half lies on the left, so a clockwise turn by 270 degrees brings the white
        // right side to the top. A turn the wrong way would put black at this corner.
        QCOMPARE(Drehen(bw, 270).pixelColor(0, 0).rgb(), QColor(Qt::white).rgb());
        const QImage schraeg = Drehen(seite({60, 60}, Qt::black), 45);
        QCOMPARE(schraeg.pixelColor(0, 0).rgb(), QColor(Qt::white).rgb());
        // Mirrored left to right, the dark columns 0 to 19 move to 20 to 39, so column 35 is dark.
        QCOMPARE(Spiegeln(zweiTon, false).pixelColor(35, 5), QColor(40, 40, 40));
        QCOMPARE(Freistellen(zweiTon, QRect(15, 0, 10, 5)).size(), QSize(10, 5));

        // Colour reduction with ordered dithering.
        QImage verlauf(64, 64, QImage::Format_RGB888);
        // Red and green follow x and y, so all 4096 pixels differ in colour and a reduction to 8
        // or 27 colours has real work to do.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                verlauf.setPixelColor(x, y, QColor(x * 4, y * 4, (x + y) * 2));
        QVERIFY(farben(FarbenReduzieren(verlauf, 8)) <= 8);
        QVERIFY(farben(FarbenReduzieren(verlauf, 27)) <= 27);
        // Zero stands for no reduction and must return the picture unchanged; two colours end in a
        // one-bit picture.
        QCOMPARE(FarbenReduzieren(verlauf, 0), verlauf);
        QCOMPARE(FarbenReduzieren(verlauf, 2).depth(), 1);

        // Enhancements: a flat scan is stretched to the full range; a yellowish paper turns white.
        const QImage flach = seite({50, 50}, QColor(150, 150, 150), QRect(0, 0, 25, 50), QColor(50, 50, 50));
        // The greys 50 and 150 must land exactly on black and white, not merely further apart.
        for (const QImage &b : {Verbesserung1(flach, 5), Verbesserung2(flach, 5)}) {
            QCOMPARE(b.pixelColor(10, 10).rgb(), QColor(Qt::black).rgb());
            QCOMPARE(b.pixelColor(40, 10).rgb(), QColor(Qt::white).rgb());
        }
        QVERIFY(qGray(Verbesserung3(seite({10, 10}, QColor(40, 40, 40)), 0.35).pixel(0, 0)) > 40);
        QCOMPARE(Weissabgleich(seite({20, 20}, QColor(240, 230, 200))).pixelColor(5, 5).rgb(),
                 QColor(Qt::white).rgb());
        const QImage scharf = Schaerfen(flach, 10);
        // The edge lies between columns 24 and 25. Sharpening overshoots on both sides, so the
        // dark side falls below 50 and the light side rises above 150.
        QVERIFY(qGray(scharf.pixel(24, 10)) < 50 && qGray(scharf.pixel(25, 10)) > 150);
    }


    // Black-and-white pages go into the PDF as one-bit pictures without loss,
    // whatever colour table the page came with; colour pages as JPEG.
    void blackWhitePdf()
    {
        using namespace ScanBild;
        // 2 by 1 inch at 100 dpi; the left half black.
        QImage grau = seite({200, 100}, QColor(230, 230, 230), QRect(0, 0, 100, 100), QColor(30, 30, 30));
        // 3937 dots per metre are 100 dpi, so 200 by 100 pixels measure 50.8 by 25.4 mm. The
        // points sampled below, at 12.7 and 38.1 mm, are the middles of the black and the white
        // half only if the writer keeps this size.
        grau.setDotsPerMeterX(3937);
        grau.setDotsPerMeterY(3937);
        const QImage weissZuerst = SchwarzWeiss(grau);
        // Index 0 is white here, so a set bit means black. A writer that took set bits for white
        // would invert the page.
        QCOMPARE(weissZuerst.colorTable().first(), qRgb(255, 255, 255));
        // MonoLSB keeps the leftmost pixel in the lowest bit of a byte. Copied unchanged into a
        // PDF, which reads the highest bit first, every group of eight pixels would be mirrored.
        QImage lsb = grau.convertToFormat(QImage::Format_MonoLSB, Qt::MonoOnly | Qt::ThresholdDither);
        lsb.setDotsPerMeterX(3937);
        lsb.setDotsPerMeterY(3937);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bw.pdf"));
        QString error;
        QVERIFY2(PdfSchreiben(pdf, {weissZuerst, lsb, grau}, QStringLiteral("Test"), &error), qPrintable(error));
        const QStringList bilder = bildDictionaries(pdf);
        QCOMPARE(bilder.size(), 3);
        for (int i = 0; i < 2; ++i) {
            // FlateDecode is lossless, while DCTDecode is JPEG and would blur the edges of
            // letters.
            QVERIFY2(bilder.at(i).contains(QLatin1String("/BitsPerComponent 1")), qPrintable(bilder.at(i)));
            QVERIFY2(bilder.at(i).contains(QLatin1String("/FlateDecode")), qPrintable(bilder.at(i)));
            QVERIFY2(!bilder.at(i).contains(QLatin1String("/DCTDecode")), qPrintable(bilder.at(i)));
            // Black stays black and white stays white.
            QVERIFY(pdfGrau(pdf, i + 1, {12.7, 12.7}) < 60);
            QVERIFY(pdfGrau(pdf, i + 1, {38.1, 12.7}) > 200);
        }
        QVERIFY2(bilder.at(2).contains(QLatin1String("/DCTDecode")), qPrintable(bilder.at(2)));
    }

    // Values of the device, rounded; the resolution sent; the picture type's groups; failures.
    void settingsDialog()
    {
        os::FakeScanner scanner;
        // The device reports fractions and the sliders take whole numbers: 12.5 becomes 13 and
        // 127.6 becomes 128, as checked in the dialog below.
        scanner.values.brightness = {true, 12.5, -1000, 1000};
        scanner.values.threshold = {true, 127.6, 0, 255};
        // The first page carries a 20 by 20 square and will be cropped to it. The second is blank
        // and keeps its 80 by 60.
        scanner.pages = {seite({80, 60}, Qt::white, QRect(10, 10, 20, 20)), seite({80, 60}, Qt::white)};
        TfrmDokumentScan w(*gDokumente, scanner);
        QCOMPARE(w.StatusBar->currentMessage(), QStringLiteral(" Scanner: Testscanner"));

        scanDialog({{1, QStringLiteral("abc")}, {2, QStringLiteral("300")}}, [](TfrmScan *dlg) {
            QCOMPARE(dlg->eHelligkeit->minimum(), -1000);
            QCOMPARE(dlg->eHelligkeit->maximum(), 1000);
            QCOMPARE(dlg->eHelligkeit->value(), 13);
            QCOMPARE(dlg->lbHelligkeit->text(), QStringLiteral("13"));
            QCOMPARE(dlg->eThreshold->value(), 128);
            // isVisibleTo asks whether a widget would show together with the dialog, so the answer
            // does not depend on the dialog being on screen.
            QVERIFY(dlg->gbKorrekturBW->isVisibleTo(dlg) && !dlg->gbKorrektur->isVisibleTo(dlg));
            dlg->cbColors->setCurrentIndex(2);
            QVERIFY(!dlg->gbKorrekturBW->isVisibleTo(dlg) && dlg->gbKorrektur->isVisibleTo(dlg));
            QVERIFY(!dlg->btScanFolgeseite->isVisibleTo(dlg));
        });
        // The click returns only after the scripted dialog has been answered, so everything it
        // sent can be checked at once.
        QTest::mouseClick(w.btScan, Qt::LeftButton);
        QCOMPARE(scanner.sent.size(), 2);
        // The text "abc" is no number, and 150 dpi is sent in its place.
        QCOMPARE(scanner.sent.at(0).resolution, 150);
        QCOMPARE(scanner.sent.at(0).pixelType, os::ScanPixelType::Grey);
        QCOMPARE(scanner.sent.at(0).brightness, 13);
        QCOMPARE(scanner.sent.at(1).resolution, 300);
        // The first page was cropped to its content.
        QCOMPARE(w.ScanPages().size(), 2);
        QCOMPARE(w.ScanPages().at(0).size(), QSize(20, 20));
        QVERIFY(w.btSave->isVisibleTo(&w) && w.cbFormat->isVisibleTo(&w) && w.btTools->isVisibleTo(&w));
        QCOMPARE(w.cbFormat->currentText(), QStringLiteral("PDF"));
        // Cropping to a selection changes the page shown; without a selection nothing happens.
        QCOMPARE(w.tabSeiten->currentIndex(), 0);
        aktion(&w, "pmnuFreistellen")->trigger();
        QCOMPARE(w.ScanPages().at(0).size(), QSize(20, 20));
        // The selection belongs to the page shown. Page 0 shrinks to 10 by 8 and page 1 must stay
        // as it was.
        w.ImageEnView1->setSelection(QRect(2, 3, 10, 8));
        aktion(&w, "pmnuFreistellen")->trigger();
        QCOMPARE(w.ScanPages().at(0).size(), QSize(10, 8));
        QCOMPARE(w.ScanPages().at(1).size(), QSize(80, 60));

        // A failing page is said and the dialog stays usable; unreadable values are said too.
        scanner.failValues = true;
        scanDialog({{0, QStringLiteral("200")}}, [](TfrmScan *dlg) { QVERIFY(dlg->btScan->isEnabled()); });
        QTest::mouseClick(w.btScan, Qt::LeftButton);
        // The order matters: the unreadable values are told first, without an instruction line,
        // and only then the failed page.
        QCOMPARE(presenter().instructions(),
                 (QStringList{QString(), QStringLiteral("Die Seite wurde nicht gescannt")}));
        QCOMPARE(presenter().shown(Shown::Message).first().content,
                 QStringLiteral("Scannerdaten können nicht gelesen werden."));
        QCOMPARE(w.ScanPages().size(), 2);  // a failed first page keeps the pages of before

        // No device at all.
        os::FakeScanner keiner;
        keiner.names.clear();
        TfrmDokumentScan leer(*gDokumente, keiner);
        QCOMPARE(leer.StatusBar->currentMessage(), QStringLiteral("Kein Scanner gefunden"));
        // Drops the messages of the scans above, so that the last message and the dialog count
        // below belong to this click alone.
        presenter().clear();
        QTest::mouseClick(leer.btScan, Qt::LeftButton);
        QCOMPARE(presenter().last().content, QStringLiteral("Es wurde kein Scanner erkannt."));
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 0);
    }

    // The view places the picture as its size asks: a page larger than the view
    // from its top left corner with scroll bars to the rest, a small one centred.
    void pictureInView()
    {
        os::FakeScanner scanner;
        TfrmDokumentScan w(*gDokumente, scanner);
        // The geometry checks need a laid-out window, so the dialog is really shown and waited
        // for.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TScanView *v = w.ImageEnView1;
        v->setZoom(TScanView::Original);
        v->setImage(seite({2000, 3000}, Qt::white));
        // Lets pending resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        const QSize frei = v->viewport()->size();
        QCOMPARE(v->widget()->geometry(), QRect(0, 0, 2000, 3000));
        // The scroll range is the part that does not fit: a viewport 600 wide would leave 1400 of
        // 2000 pixels.
        QCOMPARE(v->horizontalScrollBar()->maximum(), 2000 - frei.width());
        QCOMPARE(v->verticalScrollBar()->maximum(), 3000 - frei.height());
        v->setImage(seite({100, 50}, Qt::white));
        QCoreApplication::processEvents();
        QCOMPARE(v->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(v->widget()->geometry(), QRect((v->viewport()->width() - 100) / 2, (v->viewport()->height() - 50) / 2, 100, 50));
    }

    // A file that cannot be written stores nothing and keeps the pages.
    void writeFailure_data() { addEngineRows(); }
    void writeFailure()
    {
        KV_PUPILS_DB(s);
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        os::FakeScanner scanner;
        scanner.pages = {seite({80, 60}, Qt::white, QRect(10, 10, 20, 20))};
        TfrmDokumentScan w(*gDokumente, scanner);
        const QString tmp = gProg->TMPDir;
        QTemporaryDir dir;
        // An ordinary file stands where the temporary folder should be. Nothing can be created
        // beneath it, whatever rights the user running the test has.
        const QString keinOrdner = dir.filePath(QStringLiteral("datei"));
        QFile f(keinOrdner);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        bool offen = false;
        // The outer answer drives the dialog while execute() is waiting in it. The inner scan
        // dialog's answer must be queued before the click that opens it.
        presenter().answerDialog([&](QDialog *) {
            scanDialog({{0, QStringLiteral("200")}});
            QTest::mouseClick(w.btScan, Qt::LeftButton);
            // TMPDir is global, so it is replaced only around the save and put back at once.
            gProg->TMPDir = keinOrdner;
            QTest::mouseClick(w.btSave, Qt::LeftButton);
            gProg->TMPDir = tmp;
            // Taken before the answer rejects the dialog, so it shows that the failed save itself
            // did not close it.
            offen = w.isVisible();
            return int(QDialog::Rejected);
        });
        QVERIFY(!w.execute(anna, QStringLiteral("Dokument einscannen für Anna Albers")));
        QVERIFY(offen);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Scan nicht gespeichert"));
        QCOMPARE(w.ScanPages().size(), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT COUNT(*) FROM Dokumente")).toInt(), 0);
    }

    // Three pages from the test device, touched up, stored as TIF and as PDF and read back.
    void scanAndStore_data() { addEngineRows(); }
    void scanAndStore()
    {
        if (!os::systemScannerSupported()) {
            // On CI a build without SANE fails, because a skipped test there would go unnoticed;
            // elsewhere it is only skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("built without SANE (libsane-dev) on CI");
            QSKIP("built without SANE: install libsane-dev and sane-utils to test scanning");
        }
        KV_PUPILS_DB(s);
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // Runs one whole scan and returns the stored document's ID, or a negative number. Test
        // macros cannot return from a lambda with a value, so a failed step leaves with a code of
        // its own.
        auto scan = [&](const QString &format, bool ersterVersuchAbbrechen) {
            QString bezeichnung;
            QString scanDatei;
            presenter().answerDialog([&](QDialog *d) {
                auto *w = qobject_cast<TfrmDokumentScan *>(d);
                if (!w || w->btSave->isVisibleTo(w) || w->windowTitle() != QLatin1Char(' ') + ZLProgName() +
                                                                               QStringLiteral(" - Dokument Scannen"))
                    return -1;
                scanDialog({{0, QStringLiteral("100")}, {2, QStringLiteral("50")}, {1, QStringLiteral("abc")}});
                QTest::mouseClick(w->btScan, Qt::LeftButton);
                if (w->tabSeiten->count() != 3 || w->tabSeiten->tabText(2) != QStringLiteral("Seite 3") ||
                    !w->tabSeiten->isVisibleTo(w) || w->tabSeiten->currentIndex() != 0)
                    return -2;
                // Rotating the first page changes what is stored.
                const QSize vorher = w->ScanPages().at(0).size();
                aktion(w, "pmnu90")->trigger();
                if (w->ScanPages().at(0).size() != vorher.transposed())
                    return -3;
                // Undo brings the page back, in the view and in what is stored.
                w->tabSeiten->setCurrentIndex(1);
                // QImage shares its pixels until one side changes them, so this copy keeps the
                // page as it was while the dialog edits its own.
                const QImage zweite = w->ScanPages().at(1);
                aktion(w, "pmnuSchwarzWeiss")->trigger();
                if (w->ScanPages().at(1).depth() != 1)
                    return -5;
                aktion(w, "pmnuRueckgaengig")->trigger();
                if (w->ScanPages().at(1) != zweite || w->ImageEnView1->image() != zweite)
                    return -6;
                w->cbFormat->setCurrentText(format);
                if (format == QLatin1String("TIF"))
                    saveShot(w, QStringLiteral("dokumentscan"));
                // Cancelling the document dialog must leave the scan dialog open with its three
                // pages and no file behind, so that the save can be repeated below.
                if (ersterVersuchAbbrechen) {
                    dokumentDialog(false);
                    QTest::mouseClick(w->btSave, Qt::LeftButton);
                    if (!w->isVisible() || w->ScanPages().size() != 3 || QFile::exists(w->ScanFile()))
                        return -4;
                }
                dokumentDialog(true, &bezeichnung);
                QTest::mouseClick(w->btSave, Qt::LeftButton);
                // The path is read while the dialog still exists; whether the file has been
                // removed is checked after ScanDokument.
                scanDatei = w->ScanFile();
                // Hands back the result that saving gave the dialog, so the scripted answer does
                // not override it.
                return w->result();
            });
            if (!gDokumente->ScanDokument(anna, QStringLiteral("Dokument einscannen für Anna Albers")))
                return -1;
            if (bezeichnung != QLatin1String("Scan") || QFile::exists(scanDatei) ||
                !scanDatei.startsWith(gProg->TMPDir))
                return -2;
            return gDokumente->GetIDFromPIDBezeichungTyp(anna, QStringLiteral("Scan"), format);
        };

        const int tif = scan(QStringLiteral("TIF"), true);
        QVERIFY2(tif > 0, qPrintable(presenter().problems().join(u'\n')));
        QTemporaryDir dir;
        const QString tifDatei = dir.filePath(QStringLiteral("scan.tif"));
        {
            // The block closes the file, so all bytes are written before the readers open it.
            QFile f(tifDatei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(daten(s, tif));
        }
        // TIFF numbers its compressions: 4 is CCITT Group 4, for the black-and-white page, and 5
        // is LZW, for the colour and the grey one.
        QCOMPARE(formats::tiffPageCompressions(tifDatei), (QList<int>{4, 5, 5}));
        QImageReader reader(tifDatei);
        QCOMPARE(reader.imageCount(), 3);
        const QImage erste = reader.read();
        // 80 mm x 100 mm at 100 dpi, turned by 90 degrees.
        QVERIFY(qAbs(erste.width() - 394) <= 1 && qAbs(erste.height() - 315) <= 1);

        const int pdf = scan(QStringLiteral("PDF"), false);
        QVERIFY2(pdf > 0 && pdf != tif, qPrintable(presenter().problems().join(u'\n')));
        const QString pdfDatei = dir.filePath(QStringLiteral("scan.pdf"));
        {
            QFile f(pdfDatei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(daten(s, pdf));
        }
        QCOMPARE(pdfPages(pdfDatei), 3);
        // The black-and-white first page stays one bit per pixel, without loss.
        const QStringList bilder = bildDictionaries(pdfDatei);
        QCOMPARE(bilder.size(), 3);
        QVERIFY2(bilder.first().contains(QLatin1String("/BitsPerComponent 1")) &&
                     bilder.first().contains(QLatin1String("/FlateDecode")),
                 qPrintable(bilder.first()));
        QVERIFY(pdfInfo(pdfDatei, QStringLiteral("Page size")).contains(QLatin1String("A4")));
        QCOMPARE(pdfInfo(pdfDatei, QStringLiteral("Creator")), ZLProgName());
        QCOMPARE(pdfInfo(pdfDatei, QStringLiteral("Title")), QString());

        // A second scan under "Scan" in the same format replaces the first.
        QCOMPARE(scan(QStringLiteral("PDF"), false), pdf);
        QCOMPARE(s.value(QStringLiteral("SELECT COUNT(*) FROM Dokumente")).toInt(), 2);
        QVERIFY(presenter().problems().isEmpty());
    }
};

KV_TEST_MAIN(TestDokumentScan)
#include "tst_dokumentscan.moc"
