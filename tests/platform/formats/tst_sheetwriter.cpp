/*
 * Builds small workbooks in memory, saves them as .xlsx and looks at the result from outside: the
 * saved file is opened as a zip archive and its XML parts are searched, and the target folder is
 * listed with hidden entries included. A saved sheet therefore has to be right in content and must
 * leave nothing beside itself. The second test plants scratch folders of different origin next to
 * the target before saving and checks which of them survive. Each test works in its own temporary
 * folder, apart from the one that saves to a path that must not exist.
 */
#include "platform/formats/SheetWriter.h"
#include "platform/formats/Zip.h"
#include "support/AnderesKonto.h"
#include "support/CrashedLock.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

class TestSheetWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts land in the sheet whole (umlauts, XML characters), under a name the format allows.
    void writesTextsAndSheetName()
    {
        QTemporaryDir dir;
        // The brackets, the slash and the colon are not allowed in a sheet name, and a name holds
        // at most 31 characters. Each forbidden character turns into one space, so "Noten [1/2]
        // HJ." becomes "Noten  1 2  HJ." with double spaces, and the cut falls inside "lange",
        // before "Bezeichnung".
        formats::SheetWriter sheet(QStringLiteral("Noten [1/2] HJ.: eine sehr lange Bezeichnung"));
        sheet.setRow(1, {QString(), QStringLiteral("Name, Vorname"), QStringLiteral("Ä<&>\"")});
        sheet.setCell(3, 4, QStringLiteral("2-"));
        sheet.setRowHeight(1, 26.25);
        // Rows count from 0 and the highest one used decides: row 3 was set, so there are 4 rows,
        // including the untouched rows 0 and 2.
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.cell(3, 4), QStringLiteral("2-"));
        // Reading outside the filled area gives an empty text instead of failing.
        QCOMPARE(sheet.cell(9, 9), QString());
        const QString file = dir.filePath(QStringLiteral("t.xlsx"));
        QVERIFY(sheet.save(file));
        formats::ZipReader zip;
        QVERIFY(zip.open(file));
        const QByteArray book = zip.read(QStringLiteral("xl/workbook.xml"));
        QVERIFY(book.contains("Noten  1 2  HJ."));
        QVERIFY(!book.contains("Bezeichnung"));
        const QString strings = QString::fromUtf8(zip.read(QStringLiteral("xl/sharedStrings.xml")));
        // Angle brackets and the ampersand must be escaped in XML text, while a quotation mark may
        // stand as it is outside attributes.
        QVERIFY(strings.contains(QStringLiteral("Ä&lt;&amp;&gt;\"")));
        QVERIFY(strings.contains(QStringLiteral("2-")));
        // Hidden entries count too, so a leftover scratch folder with a leading dot would make
        // this 2.
        QVERIFY(QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1);
    }

    // The library's scratch folder beside the target holds the pupils' rows: what a
    // run that died left there goes with the next sheet written into that folder.
    // A run still going on, the user's own folder that looks alike and another
    // account's folder stay.
    void removesTheScratchOfARunThatDied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fremd");
        QTest::addColumn<bool>("removed");
        const QString ended = QStringLiteral(".kvdir-") + kvtest::crashedScratchMark() + QStringLiteral("-Ab12Cd");
        QTest::newRow("a run that died") << ended << false << true;
        QTest::newRow("a run still going") << QStringLiteral(".kvdir-") + os::scratchMark() + QStringLiteral("-Ab12Cd")
                                           << false << false;
        QTest::newRow("the user's look-alike") << QStringLiteral(".kvdir-Ab12Cd") << false << false;
        // The name is the same as in the first row. What keeps this folder is its owner alone, so
        // a check of the name by itself would fail here.
        QTest::newRow("another account's") << ended << true << false;
    }
    void removesTheScratchOfARunThatDied()
    {
        QFETCH(QString, name);
        QFETCH(bool, fremd);
        QFETCH(bool, removed);
        if (fremd)
            KV_REQUIRE_ANDERES_KONTO();
        QTemporaryDir dir;
        const QString left = dir.filePath(name);
        // The folder and its file must exist before save() runs, because the clearing is a side
        // effect of saving into the same parent folder.
        QVERIFY(kvtest::makeMarkedFolder(left));
        QFile rows(left + QStringLiteral("/out.xlsx"));
        QVERIFY(rows.open(QIODevice::WriteOnly));
        rows.write("Albers;Anna;2");
        rows.close();
        if (fremd)
            QVERIFY(kvtest::demAnderenKonto(left));
        formats::SheetWriter sheet;
        sheet.setCell(0, 0, QStringLiteral("x"));
        QVERIFY(sheet.save(dir.filePath(QStringLiteral("t.xlsx"))));
        QCOMPARE(QFileInfo::exists(left + QStringLiteral("/out.xlsx")), !removed);
        QStringList all = QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot);
        // The listing is sorted by name, and the leading dot puts the scratch folder before
        // "t.xlsx".
        const QStringList expected = removed ? QStringList{QStringLiteral("t.xlsx")} : QStringList{name, QStringLiteral("t.xlsx")};
        QCOMPARE(all, expected);
    }

    void failsPlainlyWhereItCannotWrite()
    {
        formats::SheetWriter sheet;
        sheet.setCell(0, 0, QStringLiteral("x"));
        QString error;
        // The parent folder is missing, so save() has to return false and name the target file in
        // the message.
        QVERIFY(!sheet.save(QStringLiteral("/nonexistent-folder/t.xlsx"), &error));
        QVERIFY(error.contains(QStringLiteral("t.xlsx")));
    }
};

KV_TEST_MAIN(TestSheetWriter)
#include "tst_sheetwriter.moc"
