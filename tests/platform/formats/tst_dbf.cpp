/*
 * Checks the reader and writer of dBase tables against each other and against the raw bytes on
 * disk. A sample table goes out through writeDbf; its bytes are then inspected, read back with
 * readDbf, or damaged first to see the reader refuse them. Memo texts live in a second file beside
 * the table, so that one can be cut or removed on its own. Each test works in a temporary
 * directory of its own and shares nothing with the others.
 */
#include "platform/formats/Dbf.h"
#include "support/TestApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using formats::DbfField;
using formats::DbfTable;

namespace {
DbfTable beispiel()
{
    DbfTable t;
    // A field is given as name, type, length and decimals. "Fachbereich" has 11 letters, one more
    // than a stored name can hold, so the cut is exercised too.
    t.fields = {{QStringLiteral("M"), 'L', 1, 0},
                {QStringLiteral("Sammlung"), 'N', 11, 0},
                {QStringLiteral("Fachbereich"), 'C', 100, 0},
                {QStringLiteral("KZ"), 'C', 40, 0},
                {QStringLiteral("Text"), 'M', 10, 0}};
    // The rows carry the edge cases: a memo with a line break, a KZ value of 1 + 39 = 40
    // characters that fills its field exactly, a memo of 1500 characters, and a row that is nearly
    // empty.
    t.rows = {{QStringLiteral("T"), QStringLiteral("3"), QStringLiteral("DE:LS"), QStringLiteral("AV1"),
               QStringLiteral("<Schülervorname> arbeitet stets sehr sorgfältig.\r\nZweite Zeile")},
              {QStringLiteral("F"), QStringLiteral("12"), QString(), QStringLiteral("K") + QString(39, QLatin1Char('x')),
               QString(1500, QLatin1Char('y'))},
              {QString(), QString(), QStringLiteral("Übung"), QStringLiteral("leer"), QString()}};
    return t;
}

QByteArray lesen(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because QVERIFY contains a plain return. A failed open marks the test as failed,
// but the caller still runs on.
void schreiben(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class TestDbf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Written and read back: values, memos over several blocks, the header a dBase IV reader expects.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tb.dbf"));
        QString error;
        bool lossless = false;
        QVERIFY2(formats::writeDbf(path, beispiel(), &error, &lossless), qPrintable(error));
        QVERIFY(lossless);
        const QByteArray bytes = lesen(path);
        QCOMPARE(uchar(bytes[0]), uchar(0x8B));  // dBase IV with memo
        QCOMPARE(uchar(bytes[29]), uchar(16));   // German, code page 850
        // The record count is a little-endian 32-bit number at offset 4.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 3u);
        // Descriptors of 32 bytes follow the 32-byte file header, so the third one starts at 32 +
        // 64 = 96. The name is stored cut and in capitals.
        QCOMPARE(bytes.mid(32 + 2 * 32, 10), QByteArray("FACHBEREIC")); // names fit ten characters
        // Byte 16 of a descriptor holds the field length; for KZ, the fourth field, that is offset
        // 32 + 96 + 16 = 144.
        QCOMPARE(uchar(bytes[32 + 3 * 32 + 16]), uchar(40));
        QCOMPARE(bytes.back(), char(0x1A));
        QVERIFY(bytes.contains(QByteArray("\x9A" "bung"))); // "Ü" in code page 850
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("tb.dbt"))));

        DbfTable t;
        QVERIFY2(formats::readDbf(path, t, &error), qPrintable(error));
        QCOMPARE(t.fields.size(), 5);
        // Lookup ignores case, but the long name is gone: the field answers to its ten stored
        // letters.
        QCOMPARE(t.fieldIndex(QStringLiteral("fachbereic")), 2);
        QCOMPARE(t.fieldIndex(QStringLiteral("Text")), 4);
        QCOMPARE(t.rows.size(), 3);
        const DbfTable b = beispiel();
        QCOMPARE(t.rows.at(0), b.rows.at(0));
        QCOMPARE(t.rows.at(1), b.rows.at(1));
        // The empty logical value comes back as "F", so this row is spelled out instead of being
        // compared with the sample. The other empty fields stay empty.
        QCOMPARE(t.rows.at(2), QStringList({QStringLiteral("F"), QString(), QStringLiteral("Übung"), QStringLiteral("leer"), QString()}));
    }

    // Windows-1252 tables carry their language driver; the reader follows it unless told otherwise.
    void codePages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ansi.dbf"));
        DbfTable t;
        t.fields = {{QStringLiteral("NAME"), 'C', 10, 0}, {QStringLiteral("BETRAG"), 'F', 8, 2}};
        t.rows = {{QStringLiteral("Müller"), QStringLiteral("12.50")}};
        QVERIFY(formats::writeDbf(path, t, nullptr, nullptr, formats::DbfCodepage::Windows1252));
        const QByteArray bytes = lesen(path);
        QCOMPARE(uchar(bytes[29]), uchar(0x57));
        QVERIFY(bytes.contains(QByteArray("M\xFCller")));
        DbfTable back;
        QVERIFY(formats::readDbf(path, back));
        QCOMPARE(back.rows.value(0), (QStringList{QStringLiteral("Müller"), QStringLiteral("12.50")}));
        QCOMPARE(back.fields.value(1).type, 'F');
        // Forced OEM reads the same bytes as code page 850.
        formats::DbfLimits oem;
        oem.codepage = formats::DbfCodepage::Oem850;
        QVERIFY(formats::readDbf(path, back, nullptr, oem));
        // The byte 0xFC is "ü" in Windows-1252 and "³" in code page 850, which shows that the
        // limit overrides the driver byte in the header.
        QCOMPARE(back.rows.value(0).value(0), QStringLiteral("M³ller"));
    }

    void charactersOutsideTheCodePage()
    {
        QTemporaryDir dir;
        DbfTable t;
        t.fields = {{QStringLiteral("KZ"), 'C', 10, 0}};
        t.rows = {{QStringLiteral("€uro")}};
        bool lossless = true;
        // Loss is no failure: the table is written with "?" and the call succeeds. lossless starts
        // as true, so the writer has to clear it.
        QVERIFY(formats::writeDbf(dir.filePath(QStringLiteral("x.dbf")), t, nullptr, &lossless));
        QVERIFY(!lossless);
        DbfTable back;
        QVERIFY(formats::readDbf(dir.filePath(QStringLiteral("x.dbf")), back));
        QCOMPARE(back.rows.value(0).value(0), QStringLiteral("?uro"));
    }

    // A table of the older layout: dBase III memos end with 1A 1A, deleted records are skipped.
    void dBaseIIIWithDeletedRecord()
    {
        QTemporaryDir dir;
        QByteArray h(32, '\0');
        // Byte 29, the language driver, stays zero here, and the memo's \x84 is still expected as
        // "ä", its meaning in code page 850.
        h[0] = char(0x83);
        // Two records are announced although one is deleted; the count covers both.
        qToLittleEndian<quint32>(2, h.data() + 4);
        // Header length: 32 + 2 * 32 + 1 = 97 bytes, the last one being the 0x0D that ends the
        // descriptors.
        qToLittleEndian<quint16>(32 + 2 * 32 + 1, h.data() + 8);
        // Record length: one byte for the deletion mark, then 5 and 10 for the fields, 16 in all.
        qToLittleEndian<quint16>(1 + 5 + 10, h.data() + 10);
        QByteArray f1(32, '\0'), f2(32, '\0');
        f1.replace(0, 2, "KZ");
        f1[11] = 'C';
        f1[16] = 5;
        f2.replace(0, 4, "TEXT");
        f2[11] = 'M';
        f2[16] = 10;
        // Both records are exactly 16 characters long. The first character is the deletion mark, a
        // space for a live record and "*" for a deleted one; the last ten hold the memo's block
        // number, right-aligned.
        QByteArray dbf = h + f1 + f2 + "\x0D" + " AB1           1" + "*XX            2" + "\x1A";
        schreiben(dir.filePath(QStringLiteral("alt.dbf")), dbf);
        // Block 0 is the memo file's header, so block 1, which the live record points to, starts
        // at offset 512.
        QByteArray memo(512, '\0');
        memo += QByteArray("Gut gemacht \x84") + "\x1A\x1A";
        // The name differs from the table's in case, so on a file system that tells case apart the
        // reader has to look for the memo file regardless of it.
        schreiben(dir.filePath(QStringLiteral("ALT.DBT")), memo);
        DbfTable t;
        QString error;
        QVERIFY2(formats::readDbf(dir.filePath(QStringLiteral("alt.dbf")), t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.rows.at(0), QStringList({QStringLiteral("AB1"), QStringLiteral("Gut gemacht ä")}));
    }

    // Damaged files are refused with a German reason; nothing is handed back.
    void damaged_data()
    {
        QTest::addColumn<int>("cut");       // bytes kept of a good file (-1: all)
        QTest::addColumn<int>("patchAt");   // byte changed (-1: none)
        QTest::addColumn<int>("patchTo");
        QTest::addColumn<bool>("dropMemo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << 0 << -1 << 0 << false << QStringLiteral("zu kurz");
        // The header takes 32 + 5 * 32 + 1 = 193 bytes and a record 1 + 162 = 163, so 300 bytes
        // end within the first record.
        QTest::newRow("truncated records") << 300 << -1 << 0 << false << QStringLiteral("unvollständig");
        QTest::newRow("unknown version") << -1 << 0 << 0x02 << false << QStringLiteral("unbekannte Version");
        // Byte 9 is the high byte of the header length: 193 becomes 0x7FC1 = 32705, far more than
        // the file holds.
        QTest::newRow("header length beyond the file") << -1 << 9 << 0x7F << false << QStringLiteral("Kopf");
        // Byte 10 is the low byte of the record length: 163 becomes 5, which no longer matches the
        // sum of the field lengths.
        QTest::newRow("record length wrong") << -1 << 10 << 0x05 << false << QStringLiteral("Feldbeschreibung");
        QTest::newRow("memo file missing") << -1 << -1 << 0 << true << QStringLiteral("Memodatei");
    }
    void damaged()
    {
        QFETCH(int, cut);
        QFETCH(int, patchAt);
        QFETCH(int, patchTo);
        QFETCH(bool, dropMemo);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tb.dbf"));
        QVERIFY(formats::writeDbf(path, beispiel()));
        QByteArray bytes = lesen(path);
        if (cut >= 0)
            bytes.truncate(cut);
        if (patchAt >= 0)
            bytes[patchAt] = char(patchTo);
        schreiben(path, bytes);
        if (dropMemo)
            QFile::remove(dir.filePath(QStringLiteral("tb.dbt")));
        DbfTable t;
        QString error;
        QVERIFY(!formats::readDbf(path, t, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(t.rows.isEmpty());
    }

    void memoPointingOutside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tb.dbf"));
        QVERIFY(formats::writeDbf(path, beispiel()));
        QFile memo(dir.filePath(QStringLiteral("tb.dbt")));
        // The file still opens, but 600 bytes cannot hold the second row's 1500 characters, so the
        // reader must check block positions and lengths and not just the file's presence.
        QVERIFY(memo.resize(600)); // the texts' blocks are gone
        DbfTable t;
        QString error;
        QVERIFY(!formats::readDbf(path, t, &error));
        QVERIFY2(error.contains(QStringLiteral("Memodatei")), qPrintable(error));
    }
};

KV_TEST_MAIN(TestDbf)
#include "tst_dbf.moc"
