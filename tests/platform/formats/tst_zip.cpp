/*
 * Exercises the zip writer and reader together: archives are built, read back from file or memory,
 * and extracted into a target folder whose contents are then compared with what the result
 * reports. Archives the writer itself would not produce come from two helpers, one using libzip
 * directly and one rewriting size fields in finished bytes. Much of the weight lies on what must
 * not happen, such as files outside the target, partial files after a cancel or a damaged entry,
 * and entries that expand past the limits. The case folder of each test holds both archive and
 * target, so a stray file beside the target can be found.
 */
#include "platform/formats/Zip.h"
#include "support/Mutations.h"
#include "support/TestApp.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of the helper.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes an archive with raw libzip, so that names our writer refuses can be made.
struct RawEntry {
    QByteArray name;
    QByteArray data;
    // Stores the entry as a symbolic link; its data is then the path the link points to.
    bool link = false;
};

bool writeRaw(const QString &file, const QList<RawEntry> &entries)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const RawEntry &e : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it as late as
        // zip_close(), so the entries must stay alive and unchanged until then.
        zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // The raw flag takes the name bytes as they are, without guessing or converting an
        // encoding.
        const zip_int64_t idx = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
        if (idx < 0)
            return false;
        // Unix keeps the file mode in the upper 16 bits of the external attributes. Octal 0120000
        // marks a symbolic link and 0777 is its permissions.
        if (e.link)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             quint32(0120777) << 16);
    }
    // The archive is written to disk here, so its success is the success of the whole helper.
    return zip_close(za) == 0;
}

// An archive whose entry "bombe.bin" expands from a few KiB to `size` zero bytes;
// with `statedSize` >= 0 its headers claim that size instead (a lying archive).
QByteArray expandingArchive(const QString &file, qint64 size, qint64 statedSize = -1)
{
    formats::ZipWriter writer;
    if (!writer.create(file))
        return QByteArray();
    writer.setCompressionLevel(9);
    // Comes first in the archive on purpose for the callers: extraction meets a harmless entry
    // before the one that expands too far.
    writer.addData(QStringLiteral("klein.txt"), "klein");
    writer.addData(QStringLiteral("bombe.bin"), QByteArray(size, '\0'));
    if (!writer.close())
        return QByteArray();
    QByteArray bytes = readFile(file);
    if (statedSize >= 0) {
        // Zip stores numbers with the low byte first: 1000 (0x3E8) becomes E8 03 00 00.
        auto put32 = [&bytes](qsizetype at, quint32 v) {
            for (int k = 0; k < 4; ++k)
                bytes[at + k] = char((v >> (8 * k)) & 0xFF);
        };
        // Local header: uncompressed size at 22; central header: at 24.
        for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
            if (bytes.mid(at + 30, 9) == "bombe.bin")
                put32(at + 22, quint32(statedSize));
        // The size stands a second time in the central directory, where the name follows after 46
        // bytes. Both places must agree on the false value, since a reader may go by either.
        for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
            if (bytes.mid(at + 46, 9) == "bombe.bin")
                put32(at + 24, quint32(statedSize));
    }
    return bytes;
}

// Gives paths relative to the folder, sorted, so they compare directly with lists of entry names.
// Hidden files are included; folders are not listed, so an empty folder left behind does not show
// up here.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestZip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesAndReadsBackFromFileAndMemory_data()
    {
        // 0 stores the bytes unpacked, 1 packs quickest and 9 smallest. The rest of the test must
        // hold for each.
        QTest::addColumn<int>("level");
        QTest::newRow("stored") << 0;
        QTest::newRow("fast") << 1;
        QTest::newRow("smallest") << 9;
    }
    void writesAndReadsBackFromFileAndMemory()
    {
        QFETCH(int, level);
        kvtest::CaseFolder folder;
        folder.write(QStringLiteral("quelle/a.txt"), "Alpha");
        folder.write(QStringLiteral("quelle/Unterordner/b.txt"), QByteArray(20000, 'b'));
        // A folder without files would vanish if it were not stored as an entry of its own,
        // checked below as "Daten/leer/".
        QDir().mkpath(folder.file(QStringLiteral("quelle/leer")));
        const QString single = folder.write(QStringLiteral("einzeln.bin"), QByteArray("\x00\x01\x02", 3));

        const QString archive = folder.file(QStringLiteral("test.zip"));
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        // Comment and level are set after create() and before the entries are added.
        writer.setComment(QStringLiteral("Klarventa 7"));
        writer.setCompressionLevel(level);
        QVERIFY(writer.addData(QStringLiteral("Zeugnisse/Müller Jörg.txt"), "Größe"));
        QVERIFY(writer.addFile(QStringLiteral("einzeln.bin"), single));
        // Counts files, here a.txt and Unterordner/b.txt. The folder entries are written but not
        // counted.
        QCOMPARE(writer.addFolder(folder.file(QStringLiteral("quelle")), QStringLiteral("Daten/")), 2);
        QVERIFY(writer.close());

        formats::ZipReader fromFile;
        QVERIFY2(fromFile.open(archive), qPrintable(fromFile.errorString()));
        formats::ZipReader fromMemory;
        QVERIFY(fromMemory.openData(readFile(archive)));
        // The same checks run on both ways of opening, so they cannot drift apart in behaviour.
        for (formats::ZipReader *reader : {&fromFile, &fromMemory}) {
            QCOMPARE(reader->comment(), QStringLiteral("Klarventa 7"));
            QStringList names;
            for (const formats::ZipEntry &e : reader->entries())
                names << e.name;
            QVERIFY(names.contains(QStringLiteral("Zeugnisse/Müller Jörg.txt")));
            QVERIFY(names.contains(QStringLiteral("Daten/leer/")));
            QVERIFY(names.contains(QStringLiteral("Daten/Unterordner/b.txt")));
            QCOMPARE(reader->read(QStringLiteral("Zeugnisse/Müller Jörg.txt")), QByteArray("Größe"));
            QCOMPARE(reader->read(QStringLiteral("einzeln.bin")), QByteArray("\x00\x01\x02", 3));
            QCOMPARE(reader->read(QStringLiteral("Daten/Unterordner/b.txt")), QByteArray(20000, 'b'));
            // Starts as true so that the check below proves that read() sets it to false for a
            // missing entry. An empty result alone would not tell a missing entry from an empty
            // one.
            bool ok = true;
            QVERIFY(reader->read(QStringLiteral("fehlt.txt"), &ok).isEmpty());
            QVERIFY(!ok);
            QVERIFY(reader->test());
        }

        const formats::ZipExtractResult result = fromMemory.extractAll(folder.file(QStringLiteral("ziel")));
        QVERIFY2(result.ok, qPrintable(result.errorString));
        // Four files: the two added singly and the two from the folder. The empty folder is
        // created but not reported as written, as the last check of this test shows.
        QCOMPARE(result.written.size(), 4);
        QCOMPARE(readFile(folder.file(QStringLiteral("ziel/Daten/a.txt"))), QByteArray("Alpha"));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("ziel/Daten/leer"))).isDir());
    }

    // libzip by default keeps no file for an archive without entries, so one that consists of
    // nothing but its comment needs care in the writer.
    void emptyArchiveKeepsItsComment()
    {
        kvtest::CaseFolder folder;
        const QString archive = folder.file(QStringLiteral("leer.zip"));
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        writer.setComment(QStringLiteral("ZLS_Formularsammlung"));
        QVERIFY(writer.close());
        formats::ZipReader reader;
        QVERIFY2(reader.open(archive), qPrintable(reader.errorString()));
        QCOMPARE(reader.comment(), QStringLiteral("ZLS_Formularsammlung"));
        QVERIFY(reader.entries().isEmpty());
    }

    // AES-256 entries: every entry encrypted, the plain text nowhere in the file,
    // read back only with the right password (non-Latin characters included).
    void encryptedEntries_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fits");
        QTest::newRow("right") << QStringLiteral("Grüße €ŁΩ") << true;
        // The beginning of the right password, so a password cut off at the first character
        // outside Latin-1 would show up as a match.
        QTest::newRow("wrong") << QStringLiteral("Grüße") << false;
        QTest::newRow("none") << QString() << false;
    }
    void encryptedEntries()
    {
        QFETCH(QString, password);
        QFETCH(bool, fits);
        // AES depends on how libzip was built. Asked first, so a build without it fails here with
        // a clear cause.
        QVERIFY(formats::ZipWriter::encryptionSupported());
        kvtest::CaseFolder folder;
        const QString archive = folder.file(QStringLiteral("geheim.zip"));
        const QByteArray secret = QByteArray("Zeugnis von Anna Albers ").repeated(50);
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        writer.setComment(QStringLiteral("KVX_Zeugnisse"));
        writer.setPassword(QStringLiteral("Grüße €ŁΩ"));
        QVERIFY(writer.addData(QStringLiteral("a.db"), secret));
        QVERIFY(writer.addData(QStringLiteral("Ordner/b.txt"), "zweiter"));
        QVERIFY2(writer.close(), qPrintable(writer.errorString()));
        QVERIFY(!readFile(archive).contains("Zeugnis von"));

        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        // The comment and the list of entries are readable before a password is set; encryption
        // covers the contents of the entries.
        QCOMPARE(reader.comment(), QStringLiteral("KVX_Zeugnisse"));
        for (const formats::ZipEntry &e : reader.entries())
            QVERIFY2(e.encrypted, qPrintable(e.name));
        // Set after opening and kept across a second open.
        reader.setPassword(password);
        QVERIFY(reader.open(archive));
        bool ok = false;
        const QByteArray back = reader.read(QStringLiteral("a.db"), &ok);
        QCOMPARE(ok, fits);
        // A missing password is reported like a wrong one, so a caller can ask for it in both
        // cases.
        QCOMPARE(reader.wrongPassword(), !fits);
        QCOMPARE(back, fits ? secret : QByteArray());
        QCOMPARE(reader.read(QStringLiteral("Ordner/b.txt")), fits ? QByteArray("zweiter") : QByteArray());
        // An exact name only: another spelling is no entry.
        QVERIFY(reader.read(QStringLiteral("A.db"), &ok).isEmpty());
        // In the rows that do not fit, the reads before this left the wrong-password state set.
        // Looking up an unknown name has to clear it, or the caller would ask for a password when
        // the entry simply does not exist.
        QVERIFY(!ok && !reader.wrongPassword());
    }

    void unsafeEntriesAreRefusedAndNothingLandsOutside()
    {
        kvtest::CaseFolder folder;
        const QString archive = folder.file(QStringLiteral("boese.zip"));
        // One good entry, then five names that leave the target by parent steps, an absolute path,
        // a drive letter or backslashes, then a link. The last one, "./", names the target itself
        // and is neither written nor rejected, which is why 8 entries give 1 written and 6
        // rejected.
        QVERIFY(writeRaw(archive, {{"gut/ok.txt", "ok"},
                                   {"../draussen.txt", "x"},
                                   {"gut/../../draussen2.txt", "x"},
                                   {"/tmp/absolut.txt", "x"},
                                   {"C:/laufwerk.txt", "x"},
                                   {"gut\\..\\..\\draussen3.txt", "x"},
                                   {"verweis", "/etc/passwd", true},
                                   {"./", ""}}));
        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        const QString target = folder.file(QStringLiteral("ziel"));
        // Names are judged entry by entry: the good file still lands although the result as a
        // whole is not ok. Exceeding the size limits is different and takes the whole archive
        // down.
        const formats::ZipExtractResult result = reader.extractAll(target);
        QVERIFY(!result.ok);
        QVERIFY(!result.errorString.isEmpty());
        QCOMPARE(result.written, QStringList{QStringLiteral("gut/ok.txt")});
        QCOMPARE(result.rejected.size(), 6);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("draussen.txt"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("draussen2.txt"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("draussen3.txt"))));
        QVERIFY(!QFileInfo(target + QStringLiteral("/verweis")).exists());
        // Asked separately because exists() follows a link and is also false for one whose
        // destination is missing.
        QVERIFY(!QFileInfo(target + QStringLiteral("/verweis")).isSymLink());
        const QStringList inTarget = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(inTarget, QStringList{QStringLiteral("gut")});
    }

    void linkInTheTargetFolderIsNotFollowed()
    {
        kvtest::CaseFolder folder;
        const QString outside = folder.file(QStringLiteral("fremd"));
        QVERIFY(QDir().mkpath(outside));
        const QString target = folder.file(QStringLiteral("ziel"));
        QVERIFY(QDir().mkpath(target));
        // The entry names below are harmless in themselves; the way out of the target is this
        // link, which was there before extraction. Checking names alone would therefore not stop
        // them.
        QVERIFY(QFile::link(outside, target + QStringLiteral("/weg")));
        const QString archive = folder.file(QStringLiteral("a.zip"));
        // One entry needs a new folder behind the link, the other would be written straight
        // through it. Both steps, making folders and opening files, have to notice the link.
        QVERIFY(writeRaw(archive, {{"weg/neu/x.txt", "x"}, {"weg/y.txt", "y"}}));
        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        const formats::ZipExtractResult result = reader.extractAll(target);
        QVERIFY(!result.ok);
        QCOMPARE(result.rejected.size(), 2);
        // Folders are listed as well, so a "neu" created through the link would be found even
        // without its file.
        QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void existingFilesAreKeptUnlessOverwriteIsAsked()
    {
        kvtest::CaseFolder folder;
        const QString archive = folder.file(QStringLiteral("a.zip"));
        QVERIFY(writeRaw(archive, {{"Vorlagen/eigene.kvz", "neu"}, {"Vorlagen/fehlt.kvz", "neu"}}));
        const QString target = folder.file(QStringLiteral("ziel"));
        folder.write(QStringLiteral("ziel/Vorlagen/eigene.kvz"), "vom Benutzer");

        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        formats::ZipExtractResult result = reader.extractAll(target);
        // Leaving out an existing file is not a failure: the result is ok and the name appears
        // under skipped instead of written.
        QVERIFY(result.ok);
        QCOMPARE(result.skipped, QStringList{QStringLiteral("Vorlagen/eigene.kvz")});
        QCOMPARE(result.written, QStringList{QStringLiteral("Vorlagen/fehlt.kvz")});
        QCOMPARE(readFile(target + QStringLiteral("/Vorlagen/eigene.kvz")), QByteArray("vom Benutzer"));

        // The reader can extract again from the same open archive. Now both files count as
        // written, including the one that was skipped before.
        result = reader.extractAll(target, formats::ExistingFiles::Overwrite);
        QVERIFY(result.ok);
        QCOMPARE(result.written.size(), 2);
        QCOMPARE(readFile(target + QStringLiteral("/Vorlagen/eigene.kvz")), QByteArray("neu"));
    }

    void damagedArchivesAreReported()
    {
        kvtest::CaseFolder folder;
        formats::ZipReader reader;
        // One reader goes through every failure in this test, so a failed open must leave it
        // usable for the next one.
        QVERIFY(!reader.openData("kein Archiv"));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(!reader.open(folder.file(QStringLiteral("fehlt.zip"))));
        QVERIFY(reader.errorString().contains(QStringLiteral("fehlt.zip")));

        // A changed byte in the stored data fails the CRC check.
        const QString archive = folder.file(QStringLiteral("a.zip"));
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        // Level 0 puts the text into the file byte for byte, so it can be found and changed below.
        writer.setCompressionLevel(0);
        QVERIFY(writer.addData(QStringLiteral("daten.txt"), "ABCDEFGHIJKLMNOP"));
        QVERIFY(writer.close());
        QByteArray bytes = readFile(archive);
        const qsizetype at = bytes.indexOf("ABCDEFGH");
        QVERIFY(at > 0);
        // Turns the "D" into "x" and keeps the length, so the sizes still fit and the checksum is
        // what gives it away.
        bytes[at + 3] = 'x';
        // Opening reads the directory of the archive, which is intact. The damage shows when the
        // entry itself is read.
        QVERIFY(reader.openData(bytes));
        QVERIFY(!reader.test());
        QVERIFY(!reader.errorString().isEmpty());
        const formats::ZipExtractResult result = reader.extractAll(folder.file(QStringLiteral("ziel")));
        QVERIFY(!result.ok);
        // The checksum is known to be wrong only once the data has been read, so whatever was
        // written until then must not stay under the final name.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("ziel/daten.txt"))));
    }

    // An entry that expands beyond the caps: refused whole, with a message, and
    // nothing of the archive stays in the target folder.
    void expandingEntriesAreRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("stated");
        QTest::addColumn<qint64>("entryCap");
        QTest::addColumn<qint64>("totalCap");
        QTest::addColumn<QString>("message");
        const qint64 MiB = 1024 * 1024;
        QTest::newRow("64 MiB of zeros in a template archive")
            << 64 * MiB << qint64(-1) << formats::ZipLimits::documents().entrySize
            << formats::ZipLimits::documents().totalSize << QStringLiteral("Eintrag bombe.bin wäre entpackt größer als 32 MB");
        // The header says 1000 bytes, far below the cap of 1 MiB, while 8 MiB come out. Passing
        // this row takes counting the bytes as they are unpacked.
        QTest::newRow("headers claim a small size") << 8 * MiB << qint64(1000) << MiB << 64 * MiB
                                                    << QStringLiteral("Eintrag bombe.bin wäre entpackt größer als 1 MB");
        // The reverse case: 1 MiB of data would fit, but the stated 600 MiB exceed the cap. The
        // claim is enough to refuse.
        QTest::newRow("small report-card file claiming 600 MiB")
            << MiB << 600 * MiB << formats::ZipLimits::reportCardFiles().entrySize
            << formats::ZipLimits::reportCardFiles().totalSize << QStringLiteral("Eintrag bombe.bin wäre entpackt größer als 512 MB");
        // 3 MiB stay below the entry cap of 4 MiB and exceed the total of 2 MiB, so the message
        // speaks of the archive and not of an entry.
        QTest::newRow("archive over its cap") << 3 * MiB << qint64(-1) << 4 * MiB << 2 * MiB
                                              << QStringLiteral("Es wäre entpackt größer als 2 MB");
        // By the headers the archive holds 1000 bytes plus the 5 of "klein", well within 2 MiB.
        // The total has to be counted from real bytes too.
        QTest::newRow("lying archive over its cap") << 3 * MiB << qint64(1000) << 4 * MiB << 2 * MiB
                                                    << QStringLiteral("Es wäre entpackt größer als 2 MB");
    }
    void expandingEntriesAreRefused()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, stated);
        QFETCH(qint64, entryCap);
        QFETCH(qint64, totalCap);
        QFETCH(QString, message);
        kvtest::CaseFolder folder;
        const QByteArray bytes = expandingArchive(folder.file(QStringLiteral("a.zip")), size, stated);
        QVERIFY(!bytes.isEmpty());
        const QString target = folder.file(QStringLiteral("ziel"));
        // A file that was in the target before. Cleaning up after a refusal must take back what
        // the extraction wrote and not empty the folder.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/alt")));
        QFile old(target + QStringLiteral("/alt/bleibt.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("alt") == 3);
        old.close();

        QElapsedTimer clock;
        clock.start();
        formats::ZipReader reader;
        // The limits are set before opening, so they hold from the first look at the archive.
        reader.setLimits({entryCap, totalCap});
        QVERIFY(reader.openData(bytes));
        const formats::ZipExtractResult result = reader.extractAll(target, formats::ExistingFiles::Overwrite);
        QVERIFY(!result.ok);
        QVERIFY2(result.errorString.contains(message), qPrintable(result.errorString));
        QVERIFY(result.errorString.startsWith(QStringLiteral("Das Archiv wird nicht verwendet")));
        // "klein.txt" stands before the large entry and fits the limits, yet it must be gone as
        // well: a refused archive leaves nothing of its own.
        QCOMPARE(filesBelow(target), QStringList{QStringLiteral("alt/bleibt.txt")});
        QVERIFY(result.written.isEmpty());

        QVERIFY(!reader.test());
        QVERIFY(reader.errorString().startsWith(QStringLiteral("Das Archiv wird nicht verwendet")));
        bool ok = true;
        // True for the first two rows, where the data itself breaks the entry cap. In the others
        // "bombe.bin" is within that cap or refused for another reason, so reading it singly is
        // not checked.
        if (entryCap < size) {
            QVERIFY(reader.read(QStringLiteral("bombe.bin"), &ok).isEmpty());
            QVERIFY(!ok);
            QVERIFY(reader.errorString().contains(QStringLiteral("bombe.bin")));
        }
        // Reading one small entry still works after the refusal, and ok has to return to true.
        QCOMPARE(reader.read(QStringLiteral("klein.txt"), &ok), QByteArray("klein"));
        QVERIFY(ok);
        // The time covers extraction, test and single reads together; unpacking should stop at a
        // cap instead of running to the end.
        QVERIFY2(clock.elapsed() < 20000, "took too long");
        // Without the tight caps the same archive is fine.
        formats::ZipReader open;
        QVERIFY(open.openData(bytes));
        // Rows with altered headers are left out, because there the stated size does not match the
        // data.
        if (stated < 0)
            QVERIFY(open.test());
    }

    // Mutations of a small archive: each ends in time, opened or refused, and
    // extraction leaves only whole files it reports, all inside the target.
    void mutatedArchives()
    {
        kvtest::CaseFolder folder;
        formats::ZipWriter writer;
        QVERIFY(writer.create(folder.file(QStringLiteral("seed.zip"))));
        writer.setComment(QStringLiteral("Sicherung"));
        QVERIFY(writer.addData(QStringLiteral("Schule/daten.txt"), QByteArray("Zeile 12345\n").repeated(40)));
        QVERIFY(writer.addData(QStringLiteral("Schule/leer.txt"), QByteArray()));
        QVERIFY(writer.addDirectory(QStringLiteral("Schule/Bilder/")));
        QVERIFY(writer.addData(QStringLiteral("Schule/Bilder/a.bin"), QByteArray(3000, 'a')));
        QVERIFY(writer.close());
        // The pieces handed to the mutator are the signatures of the local header, the central
        // directory and the end record, path parts that lead out of the target, and extreme 32-bit
        // values. The last one starts with zero bytes and needs its length given, as it would
        // otherwise end at the first of them.
        kvtest::Mutator mutator(readFile(folder.file(QStringLiteral("seed.zip"))),
                                {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "../", "/etc/", "\xff\xff\xff\xff",
                                 QByteArray("\x00\x00\x00\x80", 4)});
        kvtest::Watchdog watchdog(std::chrono::seconds(60));
        int opened = 0;
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = mutator.next();
            // Each round has its own target, so the files of one mutation cannot be taken for
            // those of another.
            const QString target = folder.file(QStringLiteral("z%1").arg(i));
            watchdog.arm(QStringLiteral("archive mutation %1").arg(i));
            formats::ZipReader reader;
            // Small caps keep a round short when a changed size field or damaged data would make
            // an entry expand.
            reader.setLimits({4 * 1024 * 1024, 16 * 1024 * 1024});
            if (reader.openData(data)) {
                ++opened;
                reader.entries();
                reader.test();
                const formats::ZipExtractResult result = reader.extractAll(target);
                // A damaged archive may still extract in part, but a result that is not ok must
                // say why.
                QVERIFY(result.ok || !result.errorString.isEmpty());
                QStringList written = result.written;
                written.sort();
                // Compared in both directions: no file in the target that is not reported, and
                // none reported that is missing. The list is sorted first because filesBelow()
                // sorts too.
                QCOMPARE(filesBelow(target), written);
            } else {
                QVERIFY(!reader.errorString().isEmpty());
                // A refused archive must not even create its target folder.
                QVERIFY(!QFileInfo::exists(target));
            }
            watchdog.disarm();
        }
        // Keeps the paths that lie neither in a numbered target nor belong to the seed, and
        // expects none. "z12/Schule/daten.txt" is filtered out, while "Schule/daten.txt" beside
        // the targets would remain and fail the test.
        QCOMPARE(filesBelow(folder.path()).filter(QRegularExpression(QStringLiteral("^(?!z\\d+/|seed)"))),
                 QStringList());
        // Guards the loop: if every mutation were refused on opening, the extraction checks above
        // would never have run.
        QVERIFY(opened > 0);
    }

    void cancellingLeavesNoPartialFiles()
    {
        kvtest::CaseFolder folder;
        const QString archive = folder.file(QStringLiteral("a.zip"));
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        QVERIFY(writer.addData(QStringLiteral("gross.bin"), QByteArray(400000, 'g')));
        // The callback is asked while close() writes the archive, and returning false cancels it.
        // The target name must then not exist at all, not even as a shortened file.
        QVERIFY(!writer.close([](int) { return false; }));
        QVERIFY(!QFileInfo::exists(archive));

        // The same writer starts afresh after the cancelled close; the entry has to be added
        // again.
        QVERIFY(writer.create(archive));
        QVERIFY(writer.addData(QStringLiteral("gross.bin"), QByteArray(400000, 'g')));
        QVERIFY(writer.close());
        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        const formats::ZipExtractResult result =
            reader.extractAll(folder.file(QStringLiteral("ziel")), formats::ExistingFiles::Skip,
                              [](qint64 done, qint64) { return done < 100000; });
        // A cancel is marked as such and is also not ok, so callers that check ok alone do not
        // take it for success.
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("ziel/gross.bin"))));
    }

    void addFolderLeavesLinksOut()
    {
        kvtest::CaseFolder folder;
        folder.write(QStringLiteral("fremd/geheim.txt"), "nicht mitnehmen");
        folder.write(QStringLiteral("quelle/a.txt"), "a");
        // One link to a folder and, next, one to a file: the first could pull in a whole tree, the
        // second a single file from elsewhere.
        QVERIFY(
            QFile::link(folder.file(QStringLiteral("fremd")), folder.file(QStringLiteral("quelle/verweis"))));
        QVERIFY(QFile::link(folder.file(QStringLiteral("fremd/geheim.txt")),
                            folder.file(QStringLiteral("quelle/datei"))));
        const QString archive = folder.file(QStringLiteral("a.zip"));
        formats::ZipWriter writer;
        QVERIFY(writer.create(archive));
        // The empty prefix puts the contents at the top of the archive, so the entry is plain
        // "a.txt". The links are passed over without failing the call and are not counted.
        QCOMPARE(writer.addFolder(folder.file(QStringLiteral("quelle")), QString()), 1);
        QVERIFY(writer.close());
        formats::ZipReader reader;
        QVERIFY(reader.open(archive));
        QCOMPARE(reader.entries().size(), 1);
        QCOMPARE(reader.entries().first().name, QStringLiteral("a.txt"));
    }

    void writerRefusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../x.txt");
        QTest::newRow("absolute") << QStringLiteral("/x.txt");
        // A drive letter with a backslash, the Windows form of an absolute path, is refused on
        // every platform the test runs on.
        QTest::newRow("drive") << QStringLiteral("C:\\x.txt");
        QTest::newRow("empty") << QString();
    }
    void writerRefusesUnsafeNames()
    {
        QFETCH(QString, name);
        kvtest::CaseFolder folder;
        formats::ZipWriter writer;
        // Creating the archive must succeed first, so that the refusal below can come from the
        // name alone.
        QVERIFY(writer.create(folder.file(QStringLiteral("a.zip"))));
        QVERIFY(!writer.addData(name, "x"));
        QVERIFY(!writer.errorString().isEmpty());
    }
};

KV_TEST_MAIN(TestZip)
#include "tst_zip.moc"
