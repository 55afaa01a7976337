/*
 * Checks the single-byte converters for Windows-1252 and code page 850 in both directions. An
 * encoder puts "?" where a character has no byte and reports that through its bool, so only text
 * encoded without loss is expected back unchanged.
 */
#include "platform/formats/Codepage.h"
#include "support/TestApp.h"

class TestCodepage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lossless");
        // The literal is split after \xDF and \xDC because a hex escape would also swallow the "e"
        // or "b" that follows.
        QTest::newRow("umlauts") << QStringLiteral("Größe Übung ß") << QByteArray("Gr\xF6\xDF" "e \xDC" "bung \xDF") << true;
        QTest::newRow("euro and quotes") << QStringLiteral("€ „x“ – …") << QByteArray("\x80 \x84x\x93 \x96 \x85") << true;
        QTest::newRow("outside the code page") << QStringLiteral("a\u0141b") << QByteArray("a?b") << false;
        QTest::newRow("empty") << QString() << QByteArray() << true;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lossless);
        // Starts as the opposite of the expected value, so an encoder that leaves ok untouched
        // fails.
        bool ok = !lossless;
        QCOMPARE(formats::toWindows1252(text, &ok), bytes);
        QCOMPARE(ok, lossless);
        if (lossless)
            QCOMPARE(formats::fromWindows1252(bytes), text);
    }

    void codepage850()
    {
        bool ok = false;
        QCOMPARE(formats::toCodepage850(QStringLiteral("Übung ß é"), &ok), QByteArray("\x9A" "bung \xE1 \x82"));
        QVERIFY(ok);
        QCOMPARE(formats::fromCodepage850(QByteArray("\x9A" "bung \xE1 \x82")), QStringLiteral("Übung ß é"));
        QCOMPARE(formats::toCodepage850(QStringLiteral("€"), &ok), QByteArray("?"));
        QVERIFY(!ok);
    }

    void unassignedBytesReadAsReplacementCharacter()
    {
        // 0x81 has no character in Windows-1252, and U+FFFD in turn has no byte, so this pair
        // cannot round-trip.
        QCOMPARE(formats::fromWindows1252(QByteArray("\x81")), QString(QChar(0xFFFD)));
        bool ok = true;
        QCOMPARE(formats::toWindows1252(QString(QChar(0xFFFD)), &ok), QByteArray("?"));
        QVERIFY(!ok);
    }
};

KV_TEST_MAIN(TestCodepage)
#include "tst_codepage.moc"
