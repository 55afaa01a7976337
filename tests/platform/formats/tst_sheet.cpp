// Spreadsheet files: what is written reads back, dates and texts of any script,
// sheets by name, and damaged files refused in time without a crash.

#include "platform/formats/Sheet.h"
#include "platform/formats/Zip.h"
#include "support/Mutations.h"
#include "support/TestApp.h"

#include <QFile>

class TestSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schreibenUndLesen()
    {
        kvtest::CaseFolder folder;
        const QString datei = folder.file(QStringLiteral("Einzelnoten.xlsx"));
        const formats::SheetRows zeilen = {
            {QStringLiteral("Name *"), QStringLiteral("Vorname *"), QStringLiteral("Geburtsdatum")},
            {QStringLiteral("Kov\u00E1cs"), QStringLiteral("Gy\u0151z\u0151"), QStringLiteral("01.02.2003"), QString(), QStringLiteral("2")},
            {},
            {QStringLiteral("<b>&amp;</b>"), QStringLiteral("a\nb"), QStringLiteral("kein Datum")}};
        QString fehler;
        QVERIFY2(formats::writeSheet(datei, QStringLiteral("Sch\u00FCler"), zeilen, {2}, &fehler), qPrintable(fehler));
        formats::SheetRows gelesen;
        QVERIFY2(formats::readSheet(datei, QStringLiteral("Sch\u00FCler"), gelesen, &fehler), qPrintable(fehler));
        QCOMPARE(gelesen.size(), 4);
        QCOMPARE(gelesen.at(0), zeilen.at(0));
        QCOMPARE(gelesen.at(1), zeilen.at(1)); // the date cell is a date in the file and comes back as text
        QVERIFY(gelesen.at(2).isEmpty());
        QCOMPARE(gelesen.at(3), zeilen.at(3));
        // The first sheet without a name; a missing sheet is said.
        QVERIFY(formats::readSheet(datei, QString(), gelesen, &fehler));
        QVERIFY(!formats::readSheet(datei, QStringLiteral("Noten"), gelesen, &fehler));
        QVERIFY(gelesen.isEmpty());
        QVERIFY(fehler.contains(QLatin1String("Noten")));
        // Names match without regard to case; the "or first" form falls back to the first sheet.
        QVERIFY(formats::readSheet(datei, QStringLiteral("SCH\u00DCLER"), gelesen, &fehler));
        QVERIFY(formats::readSheetOrFirst(datei, QStringLiteral("Noten"), gelesen, &fehler));
        QCOMPARE(gelesen.value(1), zeilen.at(1));
        // Over the limits: refused.
        QVERIFY(!formats::readSheet(datei, QString(), gelesen, &fehler, formats::SheetLimits{3, 10}));
    }

    // Each value comes back exactly: line breaks the file stores as "_x000D_", a
    // text that looks like such a code, letters of any script, quotes and
    // separators, the longest text a cell holds. A longer one is refused, named.
    void werteKommenZurueck_data()
    {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("passt");
        QTest::newRow("CR LF") << QStringLiteral("liest z\u00FCgig.\r\nRechnet sicher.\r") << true;
        QTest::newRow("Code als Text") << QStringLiteral("_x0041_ und _x005F_x000D_ und _X_x12G4_") << true;
        QTest::newRow("Schriften") << QStringLiteral("Y\u0131lmaz, Ay\u015Fe \u00C7a\u011Fla; \u0141\u0119cka \u00D6zt\u00FCrk \u00DF")
                                   << true;
        QTest::newRow("Zeichen") << QStringLiteral("\"zitiert\"; a,b\tc <d> & 'e'") << true;
        QTest::newRow("leer") << QString() << true;
        QTest::newRow("lang") << QString(32767, u'\u00E4') << true;
        QTest::newRow("zu lang") << QString(32768, u'x') << false;
    }
    void werteKommenZurueck()
    {
        QFETCH(QString, wert);
        QFETCH(bool, passt);
        kvtest::CaseFolder folder;
        const QString datei = folder.file(QStringLiteral("w.xlsx"));
        const formats::SheetRows zeilen = {{QStringLiteral("Kopf"), wert, QStringLiteral("Ende")}};
        QString fehler;
        QCOMPARE(formats::writeSheet(datei, QStringLiteral("T"), zeilen, {}, &fehler), passt);
        if (!passt) {
            QVERIFY2(fehler.contains(QLatin1String("Zeile 1")), qPrintable(fehler));
            QVERIFY(!QFile::exists(datei));
            return;
        }
        formats::SheetRows gelesen;
        QVERIFY2(formats::readSheet(datei, QString(), gelesen, &fehler), qPrintable(fehler));
        QCOMPARE(gelesen.value(0).value(1), wert);
        QCOMPARE(gelesen.value(0).value(2), QStringLiteral("Ende"));
    }

    void keineTabelle()
    {
        kvtest::CaseFolder folder;
        QString fehler;
        formats::SheetRows gelesen;
        const QString text = folder.write(QStringLiteral("a.xls"), QByteArray("Name\tVorname\n"));
        QVERIFY(!formats::readSheet(text, QString(), gelesen, &fehler));
        QVERIFY(!fehler.isEmpty());
        // A file with the signature of the binary format but nothing behind it.
        const QString kaputt = folder.write(QStringLiteral("b.xls"), QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\0'));
        QVERIFY(!formats::readSheet(kaputt, QString(), gelesen, &fehler));
        QVERIFY(!formats::readSheet(folder.file(QStringLiteral("fehlt.xlsx")), QString(), gelesen, &fehler));
        QCOMPARE(formats::SheetSerialDate(37653), QStringLiteral("01.02.2003"));
        QCOMPARE(formats::SheetSerialDate(59), QStringLiteral("28.02.1900"));
    }

    // Damaged sheet parts inside a sound archive: each is read or refused in time.
    void beschaedigteTabellen()
    {
        kvtest::CaseFolder folder;
        const QString seed = folder.file(QStringLiteral("seed.xlsx"));
        QVERIFY(formats::writeSheet(seed, QStringLiteral("S"),
                                    {{QStringLiteral("a"), QStringLiteral("01.02.2003"), QStringLiteral("3")},
                                     {QStringLiteral("b"), QString(), QStringLiteral("x")}},
                                    {1}));
        formats::ZipReader reader;
        QVERIFY(reader.open(seed));
        QList<QPair<QString, QByteArray>> teile;
        for (const formats::ZipEntry &e : reader.entries())
            teile.append({e.name, reader.read(e.name)});
        reader.close();
        const QStringList ziele = {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
                                   QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/styles.xml")};
        kvtest::Watchdog watchdog(std::chrono::seconds(60));
        int gelesen = 0;
        for (const QString &ziel : ziele) {
            QByteArray original;
            for (const auto &t : std::as_const(teile))
                if (t.first == ziel)
                    original = t.second;
            QVERIFY2(!original.isEmpty(), qPrintable(ziel));
            kvtest::Mutator mutator(original, {"<c r=\"XFD1048577\">", "<v>99999999999</v>", "t=\"s\"", "<si>", "</row>",
                                               "r:id=\"rId9\"", "numFmtId=\"14\"", "<is><t>"});
            for (int i = 0; i < 60; ++i) {
                const QString datei = folder.file(QStringLiteral("m%1.xlsx").arg(i));
                formats::ZipWriter w;
                QVERIFY(w.create(datei));
                for (const auto &t : std::as_const(teile))
                    QVERIFY(w.addData(t.first, t.first == ziel ? mutator.next() : t.second));
                QVERIFY(w.close());
                watchdog.arm(ziel + QStringLiteral(" %1").arg(i));
                formats::SheetRows zeilen;
                QString fehler;
                if (formats::readSheet(datei, QString(), zeilen, &fehler, formats::SheetLimits{1000, 100}))
                    ++gelesen;
                else
                    QVERIFY(!fehler.isEmpty() && zeilen.isEmpty());
                watchdog.disarm();
            }
        }
        QVERIFY(gelesen > 0);
    }
};

KV_TEST_MAIN(TestSheet)
#include "tst_sheet.moc"
