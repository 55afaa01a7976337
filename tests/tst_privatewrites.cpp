// Every file the program writes goes through its private writer (os::PrivateFile
// and the functions beside it), which makes it the user's alone. This reads the
// whole source and finds every other way of writing a file; one may stay only
// where its own line says why it writes no pupils' data privately elsewhere.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "support/SourceScan.h"

namespace {

const QString Marker = QStringLiteral("Written without the private writer:");

// Names a file declares as in-memory buffers or as private files: opening those for writing is fine.
QSet<QString> harmlessDevices(const QString &source)
{
    static const QRegularExpression declared(
        QStringLiteral(R"((?:\bQBuffer|\bos::PrivateFile|\bPrivateFile>?)\s*\*?\s*>?\s*(\w+)\s*[({;=])"));
    static const QRegularExpression made(QStringLiteral(R"(\b(\w+)\s*=\s*std::make_unique<os::PrivateFile>)"));
    QSet<QString> names;
    for (const QRegularExpression *re : {&declared, &made}) {
        auto it = re->globalMatch(source);
        while (it.hasNext())
            names.insert(it.next().captured(1));
    }
    return names;
}

// Names a file declares as pictures: saving one to a path writes a file.
QSet<QString> pictures(const QString &source)
{
    static const QRegularExpression declared(QStringLiteral(R"(\b(?:QImage|QPixmap)\s*&?\s*(\w+)\s*[({;=])"));
    QSet<QString> names;
    auto it = declared.globalMatch(source);
    while (it.hasNext())
        names.insert(it.next().captured(1));
    return names;
}

// The lines of one source file that write a file some other way, without the marker.
QStringList otherWriters(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {relative + QStringLiteral(": unreadable")};
    const QString source = QString::fromUtf8(file.readAll());
    const QStringList lines = source.split(QLatin1Char('\n'));
    const QSet<QString> harmless = harmlessDevices(source);
    const QSet<QString> images = pictures(source);
    // A picture saved to a path (not into a device): "bild.save(datei)", "QImage::save(datei)".
    static const QRegularExpression savedPicture(QStringLiteral(R"((\w+|\))\s*(?:\.|->|::)\s*save\s*\(\s*([^&\s)]))"));
    // libzip opening an archive for anything but reading writes it beside its target itself.
    static const QRegularExpression zipOpen(QStringLiteral(R"(\bzip_open\s*\()"));
    static const QList<QRegularExpression> direct{
        QRegularExpression(QStringLiteral(R"(\bQSaveFile\b)")),
        QRegularExpression(QStringLiteral(R"(\bfopen\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bofstream\b)")),
        QRegularExpression(QStringLiteral(R"(\bworkbook_new(_opt)?\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bQFile::copy\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bsetOutputFileName\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bQPdfWriter\s+\w+\s*\(\s*[^&\s])")),
        QRegularExpression(QStringLiteral(R"(\bQImageWriter\b(?:\s+\w+)?\s*[({]\s*[^&\s)}])")),
    };
    static const QRegularExpression openForWrite(
        QStringLiteral(R"((\w+)\s*(?:\.|->)\s*open\s*\([^;]*(?:WriteOnly|ReadWrite|Append))"));
    QStringList found;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().startsWith(QLatin1String("//")) || line.trimmed().startsWith(QLatin1String("#include")))
            continue;
        bool writes = false;
        for (const QRegularExpression &re : direct)
            writes = writes || re.match(line).hasMatch();
        const QRegularExpressionMatch open = openForWrite.match(line);
        if (open.hasMatch() && !harmless.contains(open.captured(1)))
            writes = true;
        if (zipOpen.match(line).hasMatch() && !line.contains(QLatin1String("ZIP_RDONLY")))
            writes = true;
        const QRegularExpressionMatch saved = savedPicture.match(line);
        if (saved.hasMatch() && (images.contains(saved.captured(1)) || saved.captured(1) == QLatin1String("QImage") ||
                                 saved.captured(1) == QLatin1String("QPixmap") || saved.captured(1) == QLatin1String(")")))
            writes = true;
        if (!writes)
            continue;
        if (!kvtest::explainedAbove(lines, i, Marker))
            found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(line.trimmed());
    }
    return found;
}

// Names a file declares as printers or paged devices (a printer may print into a file).
QSet<QString> printers(const QString &source)
{
    static const QRegularExpression declared(
        QStringLiteral(R"(\bQ(?:Printer|PagedPaintDevice)\b\s*>?\s*[*&]?\s*(\w+)\s*[()\[;,={])"));
    QSet<QString> names;
    auto it = declared.globalMatch(source);
    while (it.hasNext())
        names.insert(it.next().captured(1));
    return names;
}

// The lines of one source file that start painting on a printer (a painter made
// or begun on it, a document printed or a widget rendered on it) with no
// ui::PrinterFile made for that printer before, in the same function: a printer
// that prints into a file would write it past the private writer.
QStringList printersPastThePrivateWriter(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {relative + QStringLiteral(": unreadable")};
    const QString source = QString::fromUtf8(file.readAll());
    const QStringList lines = source.split(QLatin1Char('\n'));
    const QSet<QString> devices = printers(source);
    // A grid printed on a printer is painted by the grid printer, which is such a road itself.
    static const QRegularExpression gridPrintDeclared(QStringLiteral(R"(\bGridPrint\s+(\w+)\s*[({])"));
    QSet<QString> gridPrints;
    for (auto it = gridPrintDeclared.globalMatch(source); it.hasNext();)
        gridPrints.insert(it.next().captured(1));
    static const QList<QRegularExpression> painting{
        QRegularExpression(QStringLiteral(R"(\bQPainter\s+\w+\s*[({]\s*([^)};]+))")),
        QRegularExpression(QStringLiteral(R"(\bbegin\s*\(\s*([^)]+))")),
        QRegularExpression(QStringLiteral(R"((\w*)\s*(?:\.|->)\s*(?:print|render)\s*\(\s*([^),]+))")),
    };
    static const QRegularExpression lastName(QStringLiteral(R"((\w+)\W*$)"));
    QStringList found;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().startsWith(QLatin1String("//")))
            continue;
        QString device;
        for (const QRegularExpression &re : painting) {
            const QRegularExpressionMatch m = re.match(line);
            if (!m.hasMatch())
                continue;
            if (m.lastCapturedIndex() == 2 && gridPrints.contains(m.captured(1)))
                continue;
            const QString arg = m.captured(m.lastCapturedIndex()).remove(QStringLiteral(".get()"));
            const QString name = lastName.match(arg).captured(1);
            if (devices.contains(name))
                device = name;
        }
        if (device.isEmpty())
            continue;
        // Back to the start of the function (its brace at the line's start).
        bool guarded = false;
        const QRegularExpression made(
            QStringLiteral(R"(\bPrinterFile\b[^;]*\(\s*[&*]?\s*%1\s*\))").arg(QRegularExpression::escape(device)));
        for (int j = i - 1; j >= 0 && !guarded; --j) {
            guarded = made.match(lines.at(j)).hasMatch();
            if (lines.at(j).startsWith(QLatin1Char('{')))
                break;
        }
        if (!guarded)
            found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(line.trimmed());
    }
    return found;
}

}  // namespace

class TestPrivateWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFileIsWrittenByThePrivateWriter()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/platform/os/PrivateFiles.cpp")), qPrintable(srcDir));
        int files = 0;
        const QStringList all = kvtest::scanProgramSources(
            [](const QString &path, const QString &relative) {
                // The writer itself.
                return relative.startsWith(QLatin1String("platform/os/PrivateFiles.")) ? QStringList()
                                                                                       : otherWriters(path, relative);
            },
            &files);
        QVERIFY(files > 100);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }

    // A printer prints into a file when the user chooses so in the print dialog:
    // every road that paints on a printer makes that file through the private writer.
    void everyPrinterPrintsIntoAFileThroughThePrivateWriter()
    {
        int files = 0;
        int roads = 0;
        const QStringList all = kvtest::scanProgramSources(
            [&roads](const QString &path, const QString &relative) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && !printers(QString::fromUtf8(file.readAll())).isEmpty())
                    ++roads;
                return printersPastThePrivateWriter(path, relative);
            },
            &files);
        QVERIFY(files > 100);
        QVERIFY(roads >= 5);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }

    void theScanFindsPrintersPastTheWriter_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("painter on a printer") << "{\n    QPrinter printer;\n    QPainter p(&printer);" << true;
        QTest::newRow("painter begun on a device")
            << "{\n    bool f(QPagedPaintDevice *device)\n    painter.begin(device);" << true;
        QTest::newRow("painter begun on a member printer")
            << "{\n    QPrinter &printer = d->printer;\n    d->painter.begin(&printer);" << true;
        QTest::newRow("document printed") << "{\n    QPrinter printer;\n    doc->document()->print(&printer);" << true;
        QTest::newRow("printer of a preview") << "{\n    [](QPrinter *p) {\n        QPainter painter(p);" << true;
        QTest::newRow("private file in another function")
            << "{\n    ui::PrinterFile f(&printer);\n}\n{\n    QPrinter printer;\n    QPainter p(&printer);" << true;
        QTest::newRow("private file first")
            << "{\n    QPrinter printer;\n    ui::PrinterFile datei(&printer);\n    QPainter p(&printer);" << false;
        QTest::newRow("private file of the device")
            << "{\n    bool f(QPagedPaintDevice *device)\n    PrinterFile file(device);\n    painter.begin(device);"
            << false;
        QTest::newRow("private file made for a member")
            << "{\n    QPrinter &printer = d->printer;\n    d->datei = std::make_unique<ui::PrinterFile>(&printer);\n"
               "    d->painter.begin(&printer);"
            << false;
        QTest::newRow("grid printer") << "{\n    QPrinter printer;\n    ui::GridPrint print(sg);\n    print.print(&printer);"
                                      << false;
        QTest::newRow("painter on a PDF writer") << "{\n    QPdfWriter writer(&buffer);\n    QPainter p(&writer);" << false;
    }

    void theScanFindsPrintersPastTheWriter()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QCOMPARE(!kvtest::scanProbe(code, QStringLiteral("probe.cpp"), printersPastThePrivateWriter).isEmpty(), found);
    }

    // The run's folder is taken through its one accessor, which checks it as the
    // program's private folder at each use; no writer reads the raw path.
    void theRunFolderHasOneDoor()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        static const QRegularExpression raw(QStringLiteral(R"(\bTMPDir\b)"));
        QStringList found;
        int accessor = 0;
        QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(srcDir).relativeFilePath(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                accessor += lines.at(i).contains(QLatin1String("RunDir()")) ? 1 : 0;
                if (raw.match(lines.at(i)).hasMatch() && !relative.startsWith(QLatin1String("core/ZLProg.")))
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.at(i).trimmed());
            }
        }
        QVERIFY(accessor >= 8);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The scan itself finds each way of writing, and lets buffers and the private writer pass.
    void theScanFindsOtherWriters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("save file") << "QSaveFile f(datei);" << true;
        QTest::newRow("plain file") << "QFile f(datei);\nf.open(QIODevice::WriteOnly);" << true;
        QTest::newRow("append") << "QFile f(datei);\nf.open(QIODevice::Append | QIODevice::Text);" << true;
        QTest::newRow("C file") << "FILE *f = fopen(name, \"wb\");" << true;
        QTest::newRow("copy") << "QFile::copy(a, b);" << true;
        QTest::newRow("spreadsheet") << "workbook_new_opt(path, &o);" << true;
        QTest::newRow("pdf to a path") << "QPdfWriter writer(datei);" << true;
        QTest::newRow("read") << "QFile f(datei);\nf.open(QIODevice::ReadOnly);" << false;
        QTest::newRow("buffer") << "QBuffer buffer(&bytes);\nbuffer.open(QIODevice::WriteOnly);" << false;
        QTest::newRow("private file") << "os::PrivateFile out(datei);\nout.open(QIODevice::WriteOnly);" << false;
        QTest::newRow("pdf into a device") << "QPdfWriter writer(&buffer);" << false;
        QTest::newRow("zip archive written") << "zip_t *za = zip_open(name, ZIP_CREATE | ZIP_TRUNCATE, &e);" << true;
        QTest::newRow("zip archive with flags") << "zip_t *za = zip_open(name, flags, &e);" << true;
        QTest::newRow("zip archive read") << "zip_t *za = zip_open(name, ZIP_RDONLY, &e);" << false;
        QTest::newRow("image writer to a path") << "QImageWriter writer(datei);" << true;
        QTest::newRow("image writer made") << "QImageWriter(datei, \"png\").write(bild);" << true;
        QTest::newRow("image writer into a device") << "QImageWriter writer(&out, format);" << false;
        QTest::newRow("picture saved") << "const QImage bild = scan();\nbild.save(datei);" << true;
        QTest::newRow("pixmap saved") << "QPixmap foto;\nfoto.save(pfad, \"JPG\");" << true;
        QTest::newRow("picture of a call saved") << "view->image().save(datei);" << true;
        QTest::newRow("static save") << "QImage::save(datei);" << true;
        QTest::newRow("picture into a buffer") << "QImage bild;\nbild.save(&buffer, \"PNG\");" << false;
        QTest::newRow("painter state") << "QPainter p(this);\np.save();" << false;
        QTest::newRow("explained") << "// " + Marker + " a lock.\nQFile f(l);\nf.open(QIODevice::ReadWrite);"
                                   << false;
    }

    void theScanFindsOtherWriters()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QCOMPARE(!kvtest::scanProbe(code, QStringLiteral("probe.cpp"), otherWriters).isEmpty(), found);
    }
};

QTEST_GUILESS_MAIN(TestPrivateWrites)
#include "tst_privatewrites.moc"
