/*
 * Checks how raw bytes become text, text becomes lines, and delimited text becomes records. The
 * three steps are tested apart from each other: the decoding rows feed the same words in several
 * encodings and expect one result, while the record rows start from text that is already decoded.
 * Empty input has a case in each group and must give an empty result, not a single empty line or
 * record.
 */
#include "platform/formats/TextDecode.h"
#include "support/TestApp.h"

class TestTextDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString text = QStringLiteral("Größe;Übung");
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
        QTest::newRow("utf-8 without mark") << text.toUtf8() << text;
        QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
        // Writes each 16-bit unit as two bytes by hand, low byte first for one array and high byte
        // first for the other. For "ö" (U+00F6) that is F6 00 and 00 F6.
        for (QChar c : text) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf-16 le") << le << text;
        QTest::newRow("utf-16 be") << be << text;
        // The bytes are not valid UTF-8 and carry no mark, which leaves the one-byte code page.
        // The literal is split because a hex escape runs on over following hex digits: without the
        // breaks, the "e" and the "b" would be read as part of the number.
        QTest::newRow("windows-1252") << QByteArray("Gr\xF6\xDF" "e;\xDC" "bung") << text;
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(formats::decodeText(bytes), text);
    }

    void lines()
    {
        // CR LF counts as one break, a lone LF or CR as one as well, and the break at the end adds
        // no empty fifth line.
        QCOMPARE(formats::decodeTextLines("a\r\nb\nc\rd\r\n"),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        // A break at the start does count: it ends an empty first line.
        QCOMPARE(formats::decodeTextLines("\nx"), (QStringList{QString(), QStringLiteral("x")}));
        QVERIFY(formats::decodeTextLines(QByteArray()).isEmpty());
    }

    // Delimited records: a separator, a line break and a doubled quote inside quotes
    // belong to the value; an empty field stays a field.
    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        using L = QList<QStringList>;
        QTest::newRow("plain") << QStringLiteral("a;b\r\nc;d\r\n") << L{{"a", "b"}, {"c", "d"}};
        // Each character of the separator string passed in records() separates on its own, so both
        // may occur in one record.
        QTest::newRow("tab and semicolon") << QStringLiteral("a\tb;c") << L{{"a", "b", "c"}};
        QTest::newRow("separator in quotes") << QStringLiteral("\"Łódź; Bałuty\";x") << L{{"Łódź; Bałuty", "x"}};
        // The separator at the end opens one more field, which is empty.
        QTest::newRow("doubled quote") << QStringLiteral("\"sagt \"\"ja\"\"\";") << L{{"sagt \"ja\"", ""}};
        QTest::newRow("line break in quotes") << QStringLiteral("\"Zeile 1\r\nZeile 2\";y\nz")
                                              << L{{"Zeile 1\r\nZeile 2", "y"}, {"z"}};
        // Two separators make three empty fields. The blank line after them is a record of its own
        // with one empty field, so it is not dropped.
        QTest::newRow("empty fields") << QStringLiteral(";;\n\nq") << L{{"", "", ""}, {""}, {"q"}};
        QTest::newRow("empty") << QString() << L{};
    }
    void records()
    {
        QFETCH(QString, text);
        QTEST(formats::delimitedRecords(text, QStringLiteral(";\t")), "records");
    }
};

KV_TEST_MAIN(TestTextDecode)
#include "tst_textdecode.moc"
