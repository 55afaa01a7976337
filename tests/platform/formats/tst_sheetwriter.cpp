#include "platform/formats/SheetWriter.h"
#include "platform/formats/Zip.h"
#include "support/TestApp.h"

#include <QTemporaryDir>

class TestSheetWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts land in the sheet whole (umlauts, XML characters), under a name the format allows.
    void writesTextsAndSheetName()
    {
        QTemporaryDir dir;
        formats::SheetWriter sheet(QStringLiteral("Noten [1/2] HJ.: eine sehr lange Bezeichnung"));
        sheet.setRow(1, {QString(), QStringLiteral("Name, Vorname"), QStringLiteral("Ä<&>\"")});
        sheet.setCell(3, 4, QStringLiteral("2-"));
        sheet.setRowHeight(1, 26.25);
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.cell(3, 4), QStringLiteral("2-"));
        QCOMPARE(sheet.cell(9, 9), QString());
        const QString file = dir.filePath(QStringLiteral("t.xlsx"));
        QVERIFY(sheet.save(file));
        formats::ZipReader zip;
        QVERIFY(zip.open(file));
        const QByteArray book = zip.read(QStringLiteral("xl/workbook.xml"));
        QVERIFY(book.contains("Noten  1 2  HJ."));
        QVERIFY(!book.contains("Bezeichnung"));
        const QString strings = QString::fromUtf8(zip.read(QStringLiteral("xl/sharedStrings.xml")));
        QVERIFY(strings.contains(QStringLiteral("Ä&lt;&amp;&gt;\"")));
        QVERIFY(strings.contains(QStringLiteral("2-")));
        QVERIFY(QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1);
    }

    void failsPlainlyWhereItCannotWrite()
    {
        formats::SheetWriter sheet;
        sheet.setCell(0, 0, QStringLiteral("x"));
        QString error;
        QVERIFY(!sheet.save(QStringLiteral("/nonexistent-folder/t.xlsx"), &error));
        QVERIFY(error.contains(QStringLiteral("t.xlsx")));
    }
};

KV_TEST_MAIN(TestSheetWriter)
#include "tst_sheetwriter.moc"
