// ZIP backups of a school database: the backup window and the offer at closing,
// restore (also of crafted archives), repair, password.

#include "app/CraftedZip.h"
#include "app/fEinstellungen.h"
#include "app/fZLDBBackup.h"
#include "core/Data.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "core/fZLDirBackupZIP.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fVSVersetzung.h"
#include "reportcards/fZeugnisseAendern.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/formats/Zip.h"
#include "platform/os/Clock.h"
#include "support/SchoolDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
// The Unix mode bits of a file or folder; -1 when it does not exist.
static int unixMode(const QString &path)
{
    struct stat st {};
    // The mask 0777 drops the file type and the set-id and sticky bits, so a result can be
    // compared directly with literals such as 0700 or 0600. Because stat() follows symbolic links,
    // a link reports the mode of its target.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
#endif


using kvtest::SchoolDatabase;

namespace {

// Every row of every table, as text, in a fixed order.
QStringList dump(db::Connection &c)
{
    QStringList out;
    QStringList tables = c.tables();
    // Sorting makes the dump independent of the order in which the tables were created, so two
    // databases with the same content give equal lists.
    tables.sort();
    for (const QString &table : tables) {
        // A table name cannot be bound as a parameter, so it is put into the text, unquoted. The
        // ordering needs a table with a rowid; one declared WITHOUT ROWID would make the query
        // fail.
        db::Rows q = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (q.next()) {
            // The table name leads each row, so the same values in two different tables still give
            // different lines. An empty table leaves no line at all.
            QStringList row{table};
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Names come in the order of the archive's directory, which is why callers sort them before
// comparing. An archive that cannot be opened gives an empty list and leaves the comment argument
// untouched, so an expected list of names then fails the comparison.
QStringList entryNames(const QString &zipFile, QString *comment = nullptr)
{
    formats::ZipReader zip;
    if (!zip.open(zipFile))
        return {};
    if (comment)
        *comment = zip.comment();
    QStringList names;
    for (const formats::ZipEntry &e : zip.entries())
        names << e.name;
    return names;
}

// First name and class are fixed, because the tests tell pupils apart by surname or merely count
// them. The surname is bound as a value, so umlauts and quotes need no escaping.
void addPupil(db::Connection &c, const QString &name)
{
    c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES (:n, :v, :k)"),
           {{QStringLiteral("n"), name},
            {QStringLiteral("v"), QStringLiteral("Anna")},
            {QStringLiteral("k"), QStringLiteral("4a")}});
}

// The bytes of a real database file with the default key holding one pupil table.
QByteArray databaseBytes(const QString &scratch)
{
    // A file left at this path by an earlier call would already hold the table and make CREATE
    // TABLE fail.
    QFile::remove(scratch);
    // The connection is a temporary that ends with this statement. The file is therefore closed,
    // with its content written out, before the lines below read its bytes.
    db::Connection::openFile(scratch, db::KeyRequest{{gProg->DefaultPW}, {}})
        ->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name TEXT)"));
    QFile f(scratch);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The marker text keeps a file that cannot be opened apart from an empty one. Comparing the bytes
// before and after a restore would otherwise take a vanished file for an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Runs the closing offer and presses the named button in it.
bool runOffer(const char *button)
{
    // The handler plays the user once the dialog is up, so it has to be registered before
    // RunBackupDialog() is called. "close" stands for dismissing the window without pressing a
    // button; other values are object names of push buttons, and an unknown name would dereference
    // a null pointer.
    kvtest::presenter().answerDialog([button](QDialog *dialog) {
        if (QByteArray(button) == "close") {
            dialog->reject();
        } else {
            dialog->findChild<QPushButton *>(QLatin1String(button))->click();
        }
        return dialog->result();
    });
    // The return value tells the caller whether to go on: offerAnswers() expects true after
    // "btWeiter" and false after "close".
    return RunBackupDialog();
}

// Points the program at a data folder of the test (as the user's "anderer Ordner").
void useDataDir(const QString &folder)
{
    // The code letter, the folder stored for that letter and the folder in effect are set
    // together, so that they agree. The trailing delimiter matters, because the tests append names
    // straight to DataDir(), as in DataDir() + "Alt/Schuldaten.db".
    QDir().mkpath(folder);
    gProg->DataDirCode = QStringLiteral("A");
    gProg->FDataDirA = IncludePathDelimiter(folder);
    gProg->FDataDir = gProg->FDataDirA;
}

QString writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created on the way, so a test can write "Alt/Bilder/foto.jpeg" into an
    // empty data folder. Opening with WriteOnly truncates, so an existing file is replaced as a
    // whole; the content is flushed when the QFile goes out of scope on return.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. The presenter takes the place of the user: a test first
// queues file names, button choices and dialog handlers, then calls the program, then reads which
// messages were shown. Queued answers are used up in order, so they must be queued in the order in
// which the program asks.
class TestDatensicherung : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The presenter is shared by all tests, so answers and messages of the previous test are
    // dropped before the next one starts.
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Problems that the presenter noted during a test fail it here, even when the test's own
        // checks passed.
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join('\n')));
        // A time fixed by one test must not reach the next one.
        os::Clock::reset();
    }

    void names()
    {
        kvtest::ProgramGlobals globals;
        // The moment has one-digit parts, so the expected name also proves the padding: month 1
        // becomes 01 and hour 14, minute 5 become 1405, giving 20240131_1405.
        const QDateTime moment(QDate(2024, 1, 31), QTime(14, 5));
        QCOMPARE(ZLBackupZipName(QStringLiteral("Musterschule"), moment),
                 QStringLiteral("KV7_Musterschule_20240131_1405.zip"));
        kvtest::CaseFolder folder;
        // With the plain name taken by a one-byte file, the next free name gets the suffix _2. The
        // content does not matter, only that the name exists.
        folder.write(QStringLiteral("KV7_Musterschule_20240131_1405.zip"), "x");
        QCOMPARE(QFileInfo(ZLUnusedBackupZipFile(folder.path(), QStringLiteral("Musterschule"), moment))
                     .fileName(),
                 QStringLiteral("KV7_Musterschule_20240131_1405_2.zip"));
    }

    // Backed up while open (as at closing), restored into a fresh data folder.
    void roundTrip()
    {
        // The test follows one school through the whole cycle: fill it, back it up while open,
        // restore it elsewhere and compare row by row. The fixed clock makes the archive's name
        // predictable.
        SchoolDatabase school;
        useDataDir(school.dataDir());
        QVERIFY(school.isOpen());
        // The umlaut shows that text outside ASCII survives the backup and the restore.
        addPupil(school.db(), QStringLiteral("Ämter"));
        addPupil(school.db(), QStringLiteral("Berg"));
        writeFile(school.folder() + QStringLiteral("/a.png"), "png");
        writeFile(school.folder() + QStringLiteral("/Bilder/b.jpg"), "jpg");
        // This file is expected to stay out of the archive: neither the entry list nor the count
        // of 3 below includes it.
        writeFile(school.folder() + QStringLiteral("/notiz.tmp"), "tmp");
        // The snapshot is taken before the backup and compared with the restored database at the
        // end of the cycle.
        const QStringList before = dump(school.db());
        gProg->AutoBackup = true;
        kvtest::FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5)));

        // The database is still open here, so the archive has to contain the rows just added even
        // though no one has closed the file.
        QVERIFY(runOffer("btSichern"));
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Datensicherung durchgeführt")});
        const QString zipFile = gProg->DataDir() + QStringLiteral("Backup/KV7_Testschule_20240131_1405.zip");
        QString comment;
        QStringList entries = entryNames(zipFile, &comment);
        // QString sorts by code unit, which puts capitals before small letters: "Bilder" and
        // "Schuldaten.db" come before "a.png". The expected list is written in that order.
        entries.sort();
        // This archive comment is what a restore looks for; restoreRefused() shows that an archive
        // without it, or with another one, is turned away.
        QCOMPARE(comment, QStringLiteral("Klarventa 7"));
        QCOMPARE(entries, (QStringList{QStringLiteral("Testschule/Bilder/b.jpg"),
                                       QStringLiteral("Testschule/Schuldaten.db"),
                                       QStringLiteral("Testschule/a.png")}));
        // The three files are the database and the two pictures. The .tmp file is not counted.
        QVERIFY(kvtest::presenter().last().content.endsWith(
            QStringLiteral("(Die Sicherungsdatei enthält 3 Einzeldateien)")));
#ifndef Q_OS_WIN
        // Pupil data should be readable by the owner alone: the folder is open to its owner only,
        // and the archive can be read and written but not executed.
        QCOMPARE(unixMode(gProg->DataDir() + QStringLiteral("Backup")), 0700);
        QCOMPARE(unixMode(zipFile), 0600);
#endif

        // A second backup in the same minute gets a file of its own.
        kvtest::presenter().clear();
        // The clock still stands at 14:05, so the plain name is already taken and the suffix _2
        // from ZLUnusedBackupZipFile() is expected.
        QVERIFY(runOffer("btSichern"));
        QVERIFY(QFileInfo::exists(gProg->DataDir() +
                                  QStringLiteral("Backup/KV7_Testschule_20240131_1405_2.zip")));

        school.close();
        // The key is kept in a variable so that the restored file is opened with the one that was
        // in force when the backup was made.
        const QString keyBefore = gProg->DefaultPW;
        // The new data folder is empty, so whatever is found there after the restore can only have
        // come from the archive.
        useDataDir(school.caseFolder().file(QStringLiteral("Neu")));
        kvtest::presenter().clear();
        TfrmZLDBBackup window;
        window.Prepare();
        // The answers are queued in the order in which they are needed: first the archive to pick,
        // then button 1, which accepts the question whether to restore.
        kvtest::presenter().answerFile(zipFile);
        kvtest::presenter().answerButton(1);
        window.Wiederherstellen();
        QCOMPARE(kvtest::presenter().instructions(),
                 (QStringList{QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"),
                              QStringLiteral("Wiederherstellung ausgeführt")}));
        auto restored = db::Connection::openFile(
            gProg->DataDir() + QStringLiteral("Testschule/Schuldaten.db"), db::KeyRequest{{keyBefore}, {}});
        QCOMPARE(dump(*restored), before);
        QVERIFY(QFileInfo::exists(gProg->DataDir() + QStringLiteral("Testschule/Bilder/b.jpg")));
#ifndef Q_OS_WIN
        // The restored folder and database get the same narrow access rights as the backup,
        // whatever the archive or the process defaults would give.
        QCOMPARE(unixMode(gProg->DataDir() + QStringLiteral("Testschule")), 0700);
        QCOMPARE(unixMode(gProg->DataDir() + QStringLiteral("Testschule/Schuldaten.db")), 0600);
#endif
        // The repair list shows the restored database and no work folder.
        auto *list = window.findChild<QListWidget *>(QStringLiteral("lbDatenbanken"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Testschule"));
    }

    void restoreRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("message");
        // The entries themselves are in order; only the archive comment makes the first two rows
        // fail.
        const QList<kvtest::CraftedEntry> good{{QStringLiteral("Alt/Schuldaten.db"), "x"}};
        QTest::newRow("other comment") << kvtest::craftedZip(good, "Foo") << "Wiederherstellen nicht möglich";
        QTest::newRow("no comment") << kvtest::craftedZip(good) << "Wiederherstellen nicht möglich";
        // The climbing path is caught wherever it would land. Unpacked directly into "Daten",
        // "Alt/../../boese.txt" ends beside "Daten"; unpacked into a work folder inside "Daten",
        // it ends in "Daten" itself. The test body checks both places.
        QTest::newRow("parent entry") << kvtest::craftedZip({{QStringLiteral("Alt/Schuldaten.db"), "x"},
                                                             {QStringLiteral("Alt/../../boese.txt"), "b"}},
                                                            "Klarventa 7")
                                      << "Wiederherstellen nicht möglich";
        // A backup holds one school, so its entries share one top folder. A second one, "Anders",
        // would write into the folder of another school.
        QTest::newRow("second folder") << kvtest::craftedZip({{QStringLiteral("Alt/Schuldaten.db"), "x"},
                                                              {QStringLiteral("Anders/boese.txt"), "b"}},
                                                             "Klarventa 7")
                                       << "Wiederherstellen nicht möglich";
        // The flag turns the entry into a symbolic link whose content, "/etc", is its target.
        // Files unpacked through such a link would land outside the school's folder.
        QTest::newRow("link") << kvtest::craftedZip({{QStringLiteral("Alt/Schuldaten.db"), "x"},
                                                     {QStringLiteral("Alt/l"), "/etc", true}},
                                                    "Klarventa 7")
                              << "Wiederherstellen nicht möglich";
    }
    void restoreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, message);
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        // The school in place has the same name as the folder in the archive, so an archive that
        // slipped through would overwrite this file. Its text is compared again at the end.
        writeFile(gProg->DataDir() + QStringLiteral("Alt/Schuldaten.db"), "original");
        const QString file = globals.folder().write(QStringLiteral("Sicherung.zip"), archive);
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(file);
        kvtest::presenter().answerButton(1);
        window.Wiederherstellen();
        // Only the last message is compared, which leaves open whether the question was shown
        // before the refusal.
        QCOMPARE(kvtest::presenter().instructions().last(), message);
        QFile original(gProg->DataDir() + QStringLiteral("Alt/Schuldaten.db"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("original"));
        QVERIFY(!QFileInfo::exists(globals.folder().file(QStringLiteral("boese.txt"))));
        QVERIFY(!QFileInfo::exists(gProg->DataDir() + QStringLiteral("Anders")));
        // QDir::Hidden matters here: work folders begin with a dot and would otherwise go
        // unnoticed. "Alt" has to be the only thing left in the data folder.
        QCOMPARE(QDir(gProg->DataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Alt")});
    }

    void restoreNoArchive()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        // The bytes begin with the signature of a local file header but have no central directory,
        // so the file looks like a ZIP and cannot be read as one. The space after \x04 ends the
        // hex escape; without it the letters "ab" would be taken as further hex digits.
        const QString file = globals.folder().write(QStringLiteral("kaputt.zip"), "PK\x03\x04 abgeschnitten");
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(file);
        // No button answer is queued, because the archive is rejected before the question is
        // asked.
        window.Wiederherstellen();
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten."));
    }

    // Backups of versions 5 and 6 hold the old engine's files: refused before
    // the question, with the data folder untouched.
    void restoreRefusesOldGenerations_data()
    {
        QTest::addColumn<QByteArray>("comment");
        // The archive comment alone carries the version, so the rows differ in nothing else.
        QTest::newRow("version 5") << QByteArray("Klarventa 5");
        QTest::newRow("version 6") << QByteArray("Klarventa 6");
    }
    void restoreRefusesOldGenerations()
    {
        QFETCH(QByteArray, comment);
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        writeFile(gProg->DataDir() + QStringLiteral("Alt/Schuldaten.db"), "original");
        // The entries imitate an older archive: a folder entry of its own and a path with a
        // backslash. The backslash must not keep the program from recognising the archive and
        // explaining the old format.
        const QString file = globals.folder().write(
            QStringLiteral("Sicherung.zip"),
            kvtest::craftedZip({{QStringLiteral("Alt/"), QByteArray()}, {QStringLiteral("Alt\\schueler.dat"), "alt"}},
                               comment));
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(file);
        window.Wiederherstellen();
        // Comparing the whole list proves that the refusal was the only message, and so that no
        // question came before it.
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Wiederherstellen nicht möglich")});
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("älteren Format")));
        // "schueler.dat" must not turn up beside the database, neither in place of it nor in
        // addition to it.
        QCOMPARE(QDir(gProg->DataDir() + QStringLiteral("Alt")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Schuldaten.db")});
        QCOMPARE(QDir(gProg->DataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Alt")});
    }

    // Restoring over a school replaces what the archive holds and keeps the
    // files its masks leave out; the old database's journal does not stay
    // beside the restored database.
    void restoreKeepsFilesTheArchiveLacks()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        const QString alt = gProg->DataDir() + QStringLiteral("Alt/");
        // Each file stands for one case. The database and a.png are also in the archive and get
        // replaced; foto.jpeg, brief.docx and the file in the hidden folder are not in it and have
        // to survive. The old content "alt" shows whether a file was replaced.
        writeFile(alt + QStringLiteral("Schuldaten.db"), "alt");
        // SQLite treats a journal beside a database as belonging to it and may roll its pages back
        // into the file. Left next to the restored database, this one could damage it.
        writeFile(alt + QStringLiteral("Schuldaten.db-journal"), "alt");
        writeFile(alt + QStringLiteral("a.png"), "alt");
        writeFile(alt + QStringLiteral("Bilder/foto.jpeg"), "jpeg");
        writeFile(alt + QStringLiteral("brief.docx"), "docx");
        writeFile(alt + QStringLiteral(".privat/notiz.odt"), "odt");
        // Plain text would not do for the database here: the restore opens the archive's database
        // and checks it before anything is swapped.
        const QByteArray neu = databaseBytes(globals.folder().file(QStringLiteral("neu.db")));
        const QString file = globals.folder().write(
            QStringLiteral("Sicherung.zip"),
            kvtest::craftedZip({{QStringLiteral("Alt/Schuldaten.db"), neu},
                                {QStringLiteral("Alt/a.png"), "neu"},
                                {QStringLiteral("Alt/Bilder/b.jpg"), "neu"}},
                               "Klarventa 7"));
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(file);
        kvtest::presenter().answerButton(1);
        window.Wiederherstellen();
        QCOMPARE(kvtest::presenter().instructions(),
                 (QStringList{QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"),
                              QStringLiteral("Wiederherstellung ausgeführt")}));
        // The marker for an unreadable file makes a lost file show up as a clear difference in the
        // comparisons below.
        auto content = [&alt](const char *name) {
            QFile f(alt + QLatin1String(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
        };
        // The bytes are compared, not the rows, so the check of the database during the restore
        // must not have changed the file either.
        QCOMPARE(content("Schuldaten.db"), neu);
        QCOMPARE(content("a.png"), QByteArray("neu"));
        QCOMPARE(content("Bilder/b.jpg"), QByteArray("neu"));
        // The folder "Bilder" exists on both sides and has to be merged: b.jpg arrives from the
        // archive while foto.jpeg stays. Replacing the folder as a whole would lose foto.jpeg.
        QCOMPARE(content("Bilder/foto.jpeg"), QByteArray("jpeg"));
        QCOMPARE(content("brief.docx"), QByteArray("docx"));
        QCOMPARE(content(".privat/notiz.odt"), QByteArray("odt"));
        QVERIFY(!QFileInfo::exists(alt + QStringLiteral("Schuldaten.db-journal")));
        QCOMPARE(QDir(gProg->DataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Alt")});
    }

    // The archive's database is opened with its key and checked before anything
    // is swapped: one that does not open, is missing, or carries what the engine
    // would run by itself is refused, and the school in place stays as it was.
    void restoreChecksTheArchivesDatabase_data()
    {
        QTest::addColumn<QString>("statement");  // run on the school before the backup
        QTest::addColumn<QByteArray>("crafted"); // else: the archive's database file
        QTest::addColumn<QString>("reason");
        // Each row uses one of two ways. With a statement, a real backup is made of a school that
        // carries the extra object; with an empty statement, the archive is built by hand around
        // the crafted bytes. The reason is a part of the message that names the cause.
        QTest::newRow("trigger") << "CREATE TRIGGER t AFTER UPDATE ON Schueler BEGIN DELETE FROM Zeugnisse; END"
                                 << QByteArray() << "einen Trigger „t“";
        QTest::newRow("view") << "CREATE VIEW v AS SELECT 1" << QByteArray() << "eine Sicht „v“";
        QTest::newRow("unknown table") << "CREATE TABLE Fremd (x TEXT)" << QByteArray()
                                       << "eine unbekannte Tabelle „Fremd“";
        // Three bytes are too short for any database header, so the file is named as no database.
        // The 4096 bytes of the next row are long enough to look like an encrypted file, which
        // leads to the question for a password.
        QTest::newRow("three bytes") << "" << QByteArray("neu") << "keine Datenbank";
        QTest::newRow("not a database") << "" << QByteArray(4096, 'x') << "Kennwort";
        // A single dash is a marker of this test, not file content: the body leaves the database
        // out of the archive when it finds it.
        QTest::newRow("no database") << "" << QByteArray("-") << "enthält keine Datenbank";
    }
    void restoreChecksTheArchivesDatabase()
    {
        QFETCH(QString, statement);
        QFETCH(QByteArray, crafted);
        QFETCH(QString, reason);
        SchoolDatabase school;
        useDataDir(school.dataDir());
        // One pupil is enough to show at the end that the school in place is still the old one.
        addPupil(school.db(), QStringLiteral("Berg"));
        const QString dbFile = school.folder() + QStringLiteral("/Schuldaten.db");
        QString zipFile = school.caseFolder().file(QStringLiteral("s.zip"));
        if (!statement.isEmpty()) {
            // The object has to be in the database before the archive is written, and the school
            // is closed so that the file can be reopened separately below.
            school.db().exec(statement);
            school.close();
            QVERIFY(ZLWriteBackupZip(school.dataDir(), school.name(), zipFile, QStringLiteral("Klarventa 7")).ok);
            // The school in place is clean again; only the archive carries the object.
            auto c = db::Connection::openFile(dbFile, db::KeyRequest{{gProg->DefaultPW}, {}});
            // The DROP is built from the second and third word of the statement, as section()
            // counts from 0. "CREATE TRIGGER t AFTER ..." gives "DROP TRIGGER t", and "CREATE
            // TABLE Fremd (x TEXT)" gives "DROP TABLE Fremd". A new row therefore needs its type
            // and name in exactly these places.
            c->exec(QStringLiteral("DROP %1 %2")
                        .arg(statement.section(QLatin1Char(' '), 1, 1), statement.section(QLatin1Char(' '), 2, 2)));
        } else {
            school.close();
            // The picture is a probe: the school has no a.png, so finding one after the refusal
            // would mean that part of the archive was copied.
            QList<kvtest::CraftedEntry> entries{{school.name() + QStringLiteral("/a.png"), "bild"}};
            if (crafted != "-")
                entries.append({school.name() + QStringLiteral("/Schuldaten.db"), crafted});
            zipFile = school.caseFolder().write(QStringLiteral("c.zip"), kvtest::craftedZip(entries, "Klarventa 7"));
        }
        // The bytes are read after the DROP, which changes the file itself, and after the
        // connection that ran it has been closed at the end of its block.
        const QByteArray before = fileBytes(dbFile);
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().clear();
        kvtest::presenter().answerFile(zipFile);
        kvtest::presenter().answerButton(1);
        // A file that no known key opens makes the restore ask for its password (cancelled here).
        QString asked;
        // The password handler is queued for the one row that needs it; the other rows are refused
        // without such a question.
        if (reason == QLatin1String("Kennwort"))
            kvtest::presenter().answerDialog([&asked](QDialog *d) {
                asked = d->findChild<QLabel *>(QStringLiteral("lbDataBase"))->text();
                return int(QDialog::Rejected);
            });
        window.Wiederherstellen();
        if (reason == QLatin1String("Kennwort"))
            QCOMPARE(asked, QStringLiteral("Datenbank: ") + school.name());
        QCOMPARE(kvtest::presenter().instructions(),
                 (QStringList{QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"),
                              QStringLiteral("Wiederherstellen nicht möglich")}));
        // Upper and lower case are ignored, because the reason may stand at the beginning of a
        // sentence in the message. The second argument prints the real message when the check
        // fails.
        QVERIFY2(kvtest::presenter().last().content.contains(reason, Qt::CaseInsensitive),
                 qPrintable(kvtest::presenter().last().content));
        QCOMPARE(fileBytes(dbFile), before);
        QVERIFY(!QFileInfo::exists(school.folder() + QStringLiteral("/a.png")));
        // The pattern ".*" together with QDir::Hidden finds work folders left behind by the
        // refused restore. Nothing of the kind may remain.
        QCOMPARE(QDir(school.dataDir()).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(school.reopen());
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 1);
    }

    // A restore cut short between its two renames leaves the school aside; the
    // next opening finishes the restore instead of creating an empty database.
    void zipRestoreCutShortIsFinishedOnOpening()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        addPupil(school.db(), QStringLiteral("Berg"));
        school.close();
        const QString zipFile = school.caseFolder().file(QStringLiteral("s.zip"));
        // The archive is written with one pupil in it. The second is added afterwards, so the
        // restored school has one pupil and the old one two, and the count at the end tells which
        // of them is in place.
        QVERIFY(ZLWriteBackupZip(school.dataDir(), school.name(), zipFile, QStringLiteral("Klarventa 7")).ok);
        QVERIFY(school.reopen());
        addPupil(school.db(), QStringLiteral("Später"));
        school.close();

        // Both sides of the comparison in the hook go through cleanPath(), so a trailing or
        // doubled slash cannot hide the match.
        const QString target = QDir::cleanPath(school.folder());
        // The type has no base class, so a handler for std::exception or db::Error does not catch
        // it. It passes through the restore and ends it abruptly, much as a crash would.
        struct Crash {};
        // The hook stands in for the renames of the swap. Moving the old school aside is passed on
        // to QDir and really happens; the second rename, from the ".restore-" folder to the
        // school's place, throws instead. That leaves the disk exactly between the two steps.
        ZLSwapRenameHook() = [&target](const QString &from, const QString &to) {
            if (QDir::cleanPath(to) == target && from.contains(QStringLiteral("/.restore-")))
                throw Crash{};
            return QDir().rename(from, to);
        };
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(zipFile);
        kvtest::presenter().answerButton(1);
        QVERIFY_THROWS_EXCEPTION(Crash, window.Wiederherstellen());
        // The hook is global and holds a reference to a local variable, so it must be gone before
        // this test ends. The reopening below also needs real renames.
        ZLSwapRenameHook() = nullptr;
        // At this point the school's folder is absent: the old one has been moved aside and the
        // new one is not yet in place.
        QVERIFY(!QFileInfo::exists(target));

        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Unterbrochener Vorgang")});
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("Jetzt abgeschlossen")));
        // One pupil means that the restore was carried through. Two would mean that the old school
        // had been put back, and none that an empty database had been created.
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 1);
        QCOMPARE(QDir(school.dataDir()).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // "Foto.JPG" and "foto.jpg" are two files, and both go into the backup.
    void backupCollectsByExactName()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        writeFile(gProg->DataDir() + QStringLiteral("Alt/Foto.JPG"), "gross");
        writeFile(gProg->DataDir() + QStringLiteral("Alt/foto.jpg"), "klein");
        // Where case is ignored, the second write goes into the first file and the folder holds
        // one file instead of two. The test cannot say anything there and is skipped.
        if (!QFileInfo::exists(gProg->DataDir() + QStringLiteral("Alt/Foto.JPG")) ||
            QDir(gProg->DataDir() + QStringLiteral("Alt")).entryList(QDir::Files).size() != 2)
            QSKIP("the file system does not tell names apart by case");
        const QString file = globals.folder().file(QStringLiteral("s.zip"));
        const TZLBackupResult result =
            ZLWriteBackupZip(gProg->DataDir(), QStringLiteral("Alt"), file, QStringLiteral("Klarventa 7"));
        QVERIFY(result.ok);
        // The count has to agree with the entries: collecting by a name without regard to case
        // would drop one of the pair and give 1.
        QCOMPARE(result.count, 2);
        QStringList entries = entryNames(file);
        entries.sort();
        QCOMPARE(entries, (QStringList{QStringLiteral("Alt/Foto.JPG"), QStringLiteral("Alt/foto.jpg")}));
    }

    // The password page works on the window's school by its folder, also after
    // another school was deleted (which clears the current-school names).
    void passwordAfterDeletingAnotherSchool()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        school.close();
        // One byte is enough for this school: it has to appear in the list and be deleted, but it
        // is not opened.
        writeFile(gProg->DataDir() + QStringLiteral("Andere/Schuldaten.db"), "x");
        TfrmZLDBBackup window;
        // The name is set before Prepare(), as the other tests do too; it decides which school the
        // password page works on, independently of the row selected in the list.
        window.FDataBaseName = school.name();
        window.Prepare();
        auto *list = window.findChild<QListWidget *>(QStringLiteral("lbDatenbanken"));
        list->setCurrentItem(list->findItems(QStringLiteral("Andere"), Qt::MatchExactly).value(0));
        kvtest::presenter().answerButton(1);
        window.Loeschen();
        QVERIFY(!QFileInfo::exists(gProg->DataDir() + QStringLiteral("Andere")));
        // This is the state the test is about: from here on the program has no current school
        // name, and the window has to rely on its own.
        QVERIFY(gProg->FAFileName.isEmpty());

        kvtest::presenter().clear();
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            // The password has to be entered twice, and the dialog closes by its own OK button.
            // Its result is handed back, so its own checks take part in the test.
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))->setText(QStringLiteral("geheim"));
            dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            return dialog->result();
        });
        window.KennwortAendern();
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Das Datenbankkennwort wurde geändert. Daten werden verschlüsselt gespeichert."));
        // Built from the cleared current name, the path would shrink to the data folder itself. A
        // database file at this place would show that the wrong name had been used.
        QVERIFY(!QFileInfo::exists(gProg->DataDir() + QStringLiteral("Schuldaten.db")));
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        // The default key must be refused after the change, and the password with the suffix must
        // open the file. Together the two checks prove that the file itself was rekeyed and not
        // just a setting changed.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}}));
        QVERIFY(db::Connection::openFile(file, db::KeyRequest{{QStringLiteral("geheim") + PasswordSuffix()}, {}}));
        // No school is current any more: the new password is not the program's.
        QVERIFY(gProg->Password.isEmpty());

        // The window's own school gone: the change fails and says so.
        QVERIFY(QDir(school.folder()).removeRecursively());
        kvtest::presenter().clear();
        kvtest::presenter().answerButton(1);
        window.KennwortLoeschen();
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Fehler Passwortänderung"));
        QVERIFY(gProg->Password.isEmpty());
        // The failed change must not bring the folder back by creating a new database in it.
        QVERIFY(!QFileInfo::exists(school.folder()));
    }

    // Rekeying another school than the current one leaves the program's password
    // alone, and the key prompt names the school whose file it asks for.
    void passwordOfAnotherSchool()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        school.close();
        // Closing the school does not clear the current name, so "Andere" really is a different
        // school from the program's current one.
        QCOMPARE(gProg->FAFileName, school.name());
        // An arbitrary value that occurs nowhere else in this test; if the change touched the
        // program's password, the last check would see it.
        gProg->Password = QStringLiteral("eigen");
        const QString andere = gProg->DataDir() + QStringLiteral("Andere/Schuldaten.db");
        QDir().mkpath(QFileInfo(andere).absolutePath());
        // The other school already has a password that the program does not know. The change
        // therefore has to ask for the old key, which is the prompt this test wants to see.
        db::Connection::openFile(andere, db::KeyRequest{{QStringLiteral("alt") + PasswordSuffix()}, {}})
            ->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY)"));
        TfrmZLDBBackup window;
        window.FDataBaseName = QStringLiteral("Andere");
        window.Prepare();
        kvtest::presenter().clear();
        // Two dialogs are answered in the order they appear: first the one for the new password,
        // then the prompt for the old key. Swapping the two calls would hand each handler the
        // wrong dialog.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("neu"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))->setText(QStringLiteral("neu"));
            dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            return dialog->result();
        });
        QString asked;
        kvtest::presenter().answerDialog([&asked](QDialog *dialog) {
            asked = dialog->findChild<QLabel *>(QStringLiteral("lbDataBase"))->text();
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("alt"));
            // The result is returned directly, without a click on a button; the password typed
            // into the field is what the program reads afterwards.
            return int(QDialog::Accepted);
        });
        window.KennwortAendern();
        QCOMPARE(asked, QStringLiteral("Datenbank: Andere"));
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Das Datenbankkennwort wurde geändert. Daten werden verschlüsselt gespeichert."));
        QVERIFY(db::Connection::openFile(andere, db::KeyRequest{{QStringLiteral("neu") + PasswordSuffix()}, {}}));
        // Compare passwordThroughWindow(), where the school is the current one and the program's
        // password does follow the change.
        QCOMPARE(gProg->Password, QStringLiteral("eigen"));
    }

    void cancelledRestoreKeepsOriginal()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        writeFile(gProg->DataDir() + QStringLiteral("Alt/Schuldaten.db"), "original");
        QList<kvtest::CraftedEntry> entries;
        // Forty files of 64 KB make about 2.5 MB, so there is work left when the click arrives.
        // The archive holds no database, so a run that was not stopped would end in a refusal and
        // not in the message expected below.
        for (int i = 0; i < 40; ++i)
            entries << kvtest::CraftedEntry{QStringLiteral("Alt/Datei%1.txt").arg(i),
                                            QByteArray(64 * 1024, 'x')};
        const QString file = globals.folder().write(QStringLiteral("Sicherung.zip"),
                                                    kvtest::craftedZip(entries, "Klarventa 7"));
        TfrmZLDBBackup window;
        window.Prepare();
        kvtest::presenter().answerFile(file);
        kvtest::presenter().answerButton(1);
        // "Abbrechen" is clicked as soon as the run processes events.
        QTimer::singleShot(0, &window, [&window] {
            window.findChild<QPushButton *>(QStringLiteral("btAbbrechen"))->click();
        });
        window.Wiederherstellen();
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Wiederherstellung abgebrochen"));
        // None of the files unpacked so far may remain in the school's folder, and the check after
        // it finds a leftover work folder as well.
        QCOMPARE(QDir(gProg->DataDir() + QStringLiteral("Alt")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Schuldaten.db")});
        QCOMPARE(QDir(gProg->DataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Alt")});
    }

    void repairListAndPages()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        // The folders are empty, so the list goes by folder names and not by databases. Expected
        // are "Musterschule" and "Textbausteine"; the ones with a leading underscore or dot and
        // the names "backup", "Pdf" and "Formulare" are left out.
        for (const char *name :
             {"Musterschule", "_Backup", ".x", "backup", "Pdf", "Formulare", "Textbausteine"})
            QDir().mkpath(gProg->DataDir() + QLatin1String(name));
        TfrmZLDBBackup window;
        window.FDataBaseName = QStringLiteral("Musterschule");
        window.Prepare();
        auto *list = window.findChild<QListWidget *>(QStringLiteral("lbDatenbanken"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        QCOMPARE(names, (QStringList{QStringLiteral("Musterschule"), QStringLiteral("Textbausteine")}));
        auto *repair = window.findChild<QPushButton *>(QStringLiteral("btReparieren"));
        auto *remove = window.findChild<QPushButton *>(QStringLiteral("btLoeschen"));
        // Without a selected row there is nothing to repair or delete, so both buttons start
        // disabled and are enabled by the selection below.
        QVERIFY(!repair->isEnabled() && !remove->isEnabled());
        list->setCurrentRow(0);
        QVERIFY(repair->isEnabled() && remove->isEnabled());

        auto *pages = window.findChild<QTabWidget *>(QStringLiteral("pcBackup"));
        // A hidden page stays a child of the tab widget, so findChild() still finds it and its
        // visibility has to be asked of the tab.
        auto visible = [pages](const char *name) {
            return pages->isTabVisible(pages->indexOf(pages->findChild<QWidget *>(QLatin1String(name))));
        };
        QVERIFY(visible("tbsSichern") && visible("tbsKennwort") && visible("tbsWiederherstellen"));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbsSichern"));

        // The switch is set before the second window is built and prepared. In read-only mode a
        // backup is still offered, but changing the password and restoring are not, as both write
        // to the data.
        gProg->ReadOnly = true;
        TfrmZLDBBackup readOnly;
        readOnly.FDataBaseName = QStringLiteral("Musterschule");
        readOnly.Prepare();
        auto *roPages = readOnly.findChild<QTabWidget *>(QStringLiteral("pcBackup"));
        auto roVisible = [roPages](const char *name) {
            return roPages->isTabVisible(
                roPages->indexOf(roPages->findChild<QWidget *>(QLatin1String(name))));
        };
        QVERIFY(roVisible("tbsSichern") && !roVisible("tbsKennwort") && !roVisible("tbsWiederherstellen"));
        // Selecting a row enables the delete button in the first window. Here it must stay
        // disabled in spite of the selection.
        readOnly.findChild<QListWidget *>(QStringLiteral("lbDatenbanken"))->setCurrentRow(0);
        QVERIFY(!readOnly.findChild<QPushButton *>(QStringLiteral("btLoeschen"))->isEnabled());
        gProg->ReadOnly = false;
    }

    void portableCopyUsesProgramFolder()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        // The switch has to be set before the window is built, since title, choice and enabled
        // buttons are checked right after Prepare().
        gProg->PPortableVersion = true;
        TfrmZLDBBackup window;
        window.Prepare();
        QVERIFY(window.windowTitle().endsWith(QStringLiteral("  (P) - Datensicherung")));
        QVERIFY(window.findChild<QRadioButton *>(QStringLiteral("rbProgramm"))->isChecked());
        // A portable copy keeps its data with the program, so the other places and the folder
        // picker cannot be chosen.
        for (const char *name : {"rbStandard", "rbEigeneDokumente", "rbAnderer"})
            QVERIFY(!window.findChild<QRadioButton *>(QLatin1String(name))->isEnabled());
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btDatenordnerWaehlen"))->isEnabled());
        // Closing applies the choice: the program folder's "Daten".
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return dialog->result();
        });
        QVERIFY(window.execute());
        // The test started with code "A" and a folder of its own. Closing the window has replaced
        // both with the program's folder, although no one touched the choice.
        QCOMPARE(gProg->DataDirCode, QStringLiteral("P"));
        QCOMPARE(gProg->DataDir(), gProg->ProgDir() + QStringLiteral("Daten/"));
        gProg->PPortableVersion = false;
    }

    void emptyBackupOpensDataFolder()
    {
        kvtest::ProgramGlobals globals;
        useDataDir(globals.folder().file(QStringLiteral("Daten")));
        // The school's folder exists but has no file in it, so there is nothing to put into an
        // archive.
        QDir().mkpath(gProg->DataDir() + QStringLiteral("Leer"));
        QStringList opened;
        // Shell() gives access to hooks shared by the whole program. They are copied here and put
        // back after the call, because the replacement refers to a local list.
        const ShellHooks saved = Shell();
        Shell().openUrl = [&opened](const QString &url) {
            opened << url;
            return true;
        };
        TfrmZLDBBackup window;
        window.FDataBaseName = QStringLiteral("Leer");
        window.Prepare();
        kvtest::presenter().answerFile(globals.folder().file(QStringLiteral("leer.zip")));
        window.Sichern();
        Shell() = saved;
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Datensicherung abgebrochen")});
        // The data folder is opened once, through the hook, so no real file manager starts during
        // the test.
        QCOMPARE(opened.size(), 1);
        // An archive without entries must not stay behind under the name the user picked.
        QVERIFY(!QFileInfo::exists(globals.folder().file(QStringLiteral("leer.zip"))));
    }

    void windowBackupOfClosedDatabase()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        addPupil(school.db(), QStringLiteral("Clausen"));
        writeFile(school.folder() + QStringLiteral("/a.png"), "png");
        // The rows are read while the school is open, then it is closed, so that the window has to
        // back up the file by itself.
        const QStringList before = dump(school.db());
        school.close();
        TfrmZLDBBackup window;
        window.FDataBaseName = school.name();
        window.Prepare();
        const QString file = school.caseFolder().file(QStringLiteral("s.zip"));
        kvtest::presenter().answerFile(file);
        window.Sichern();
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Datensicherung durchgeführt")});
        QVERIFY(entryNames(file).contains(QStringLiteral("Testschule/a.png")));
        formats::ZipReader zip;
        QVERIFY(zip.open(file));
        // The archive is unpacked by the ZIP reader instead of the program's restore, so this test
        // depends on the backup alone.
        kvtest::CaseFolder out;
        QVERIFY(zip.extractAll(out.path()).ok);
        // The copy opens with the default key, as the school has no password.
        auto copy = db::Connection::openFile(out.file(QStringLiteral("Testschule/Schuldaten.db")),
                                             db::KeyRequest{{gProg->DefaultPW}, {}});
        QCOMPARE(dump(*copy), before);
    }

    void backupFolderUnusable()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        // "Backup" cannot be created: a file of that name is in the way.
        writeFile(gProg->DataDir() + QStringLiteral("Backup"), "Datei");
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            // The click runs the whole failed attempt, including the save dialog, before it
            // returns. After that the handler looks at whether the offer is still open.
            dialog->findChild<QPushButton *>(QStringLiteral("btSichern"))->click();
            // The window stays open after the message; the user goes on without a backup.
            if (!dialog->isVisible() && dialog->result() == QDialog::Accepted)
                return -1;
            dialog->findChild<QPushButton *>(QStringLiteral("btWeiter"))->click();
            return dialog->result();
        });
        // The save dialog offered instead is cancelled.
        kvtest::presenter().answerFile(QString());
        // The result is true although there is no backup: the user chose to go on, and the closing
        // of the program must not be blocked.
        QVERIFY(RunBackupDialog());
        // Exactly one save dialog proves that another place was offered after the usual folder
        // failed, and that the cancelled dialog was not repeated.
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::SaveFile).size(), 1);
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Datensicherung kann nicht angelegt werden"));
        QCOMPARE(QDir(gProg->DataDir()).entryList({QStringLiteral("*.zip")}, QDir::Files), QStringList());
    }

    void offerAnswers()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        // Without an offer.
        gProg->PWAdmin = QStringLiteral("x");
        // With an administrator password set, and likewise in read-only mode, the call returns
        // true at once without showing a dialog. Both switches are put back before the real offers
        // below.
        QVERIFY(RunBackupDialog());
        gProg->PWAdmin.clear();
        gProg->ReadOnly = true;
        QVERIFY(RunBackupDialog());
        gProg->ReadOnly = false;
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), 0);

        QVERIFY(runOffer("btWeiter"));
        // Dismissing the offer is the one answer here that returns false: the user wants neither a
        // backup nor to go on.
        QVERIFY(!runOffer("close"));
        // The folder may exist or not after these answers; what counts is that it holds no file.
        QVERIFY(!QFileInfo::exists(gProg->DataDir() + QStringLiteral("Backup")) ||
                QDir(gProg->DataDir() + QStringLiteral("Backup")).isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 0);

        // Cancelled while running: reported, and the caller still goes on.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            // The timer has to be set before the click on "btSichern", because that click returns
            // only after the backup has ended. The cancel button is then pressed from within the
            // running backup.
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->findChild<QPushButton *>(QStringLiteral("btAbbrechen"))->click();
            });
            dialog->findChild<QPushButton *>(QStringLiteral("btSichern"))->click();
            return dialog->result();
        });
        QVERIFY(RunBackupDialog());
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Fehler: Datensicherung abgebrochen")});
        // The archive begun before the cancellation has to be gone, so that no half-written file
        // can be taken for a backup.
        QCOMPARE(QDir(gProg->DataDir() + QStringLiteral("Backup")).entryList(QDir::Files), QStringList());

        // The program folder is never the target.
        kvtest::presenter().clear();
        // The program folder is set as the target on purpose. The backup still succeeds, but its
        // archive is expected in "Backup" inside the data folder.
        gProg->SetBackupDir(gProg->ProgDir());
        QVERIFY(runOffer("btSichern"));
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Datensicherung durchgeführt")});
        QCOMPARE(QDir(gProg->ProgDir()).entryList({QStringLiteral("*.zip")}, QDir::Files), QStringList());
        QCOMPARE(
            QDir(gProg->DataDir() + QStringLiteral("Backup")).entryList({QStringLiteral("*.zip")}).size(), 1);
    }

    // A school on the server, with a folder of its database's name in the data folder
    // (an old copy, say): every backup offer says that the server's own backup holds the
    // school, opens no backup window and makes no archive, so nothing is said done for
    // an archive without the school's data. A school on this machine is offered its
    // backup window by the same buttons.
    void angeboteEinerServerschule_data() { kvtest::addEngineRows(); }
    void angeboteEinerServerschule()
    {
        KV_ENGINE_ROW();
        const bool server = kvtest::serverRow();
        SchoolDatabase school(server ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        // The switches below are set explicitly, because an administrator password or read-only
        // mode suppresses the offer and would hide the difference between server and local school.
        school.useOwnFolders();
        gProg->PWAdmin.clear();
        gProg->ReadOnly = false;
        QVERIFY(!gProg->FAFileName.isEmpty());
        // These files lie where a local school would have its folder. A backup that just looked at
        // the disk would find the picture, pack it and report success without a single pupil row.
        writeFile(gProg->DataDir() + gProg->FAFileName + QStringLiteral("/Schueler.txt"), "alte Liste");
        writeFile(gProg->DataDir() + gProg->FAFileName + QStringLiteral("/Foto.png"), "png");
        // The buttons of the other windows reach the offer through this callback, so without it
        // the clicks would not lead to the code under test.
        dmData->AutoBackupDialog = [] { return RunBackupDialog(); }; // as the program wires it
        // The QVERIFY2 leaves only this lambda when a button is not found; the failure is recorded
        // and the loop goes on with its own checks.
        const auto klicken = [](QWidget &w, const char *knopf) {
            auto *b = w.findChild<QPushButton *>(QLatin1String(knopf));
            QVERIFY2(b, knopf);
            b->click();
        };
        // Each entry pairs a label for failure messages with one way to reach the offer. The
        // windows are built inside the lambdas, so each is created afresh and destroyed before the
        // next one is tried.
        const QList<std::pair<const char *, std::function<void()>>> angebote{
            {"Angebot beim Schließen", [] { QVERIFY(RunBackupDialog()); }},
            {"Versetzung",
             [&] {
                 TfrmVSVersetzung w(school.db());
                 klicken(w, "btDatensicherung");
             }},
            {"Löschzentrale",
             [&] {
                 TfrmDatenLoeschen w(school.db());
                 klicken(w, "btDatensicherung");
             }},
            {"Zeugnisse klassenweise ändern",
             [&] {
                 TfrmZeugnisseAendern w(school.db());
                 klicken(w, "btDatensicherung");
             }},
        };
        for (const auto &[name, anbieten] : angebote) {
            kvtest::presenter().clear();
            // A dialog handler is queued for the local school only. For the server school no
            // dialog may appear, so there is nothing to answer.
            if (!server)
                kvtest::presenter().answerDialog([](QDialog *dialog) {
                    dialog->findChild<QPushButton *>(QStringLiteral("btWeiter"))->click();
                    return dialog->result();
                });
            anbieten();
            QVERIFY2(kvtest::presenter().problems().isEmpty(), name);
            // This is the core of the comparison: the same button shows no dialog for a server
            // school and exactly one for a local school.
            QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), server ? 0 : 1);
            QVERIFY2(!kvtest::presenter().instructions().contains(QStringLiteral("Datensicherung durchgef\u00FChrt")), name);
            if (server) {
                QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Datensicherung"));
                // The message has to point to the administrator, since the user cannot back up the
                // server's data from here.
                QVERIFY2(kvtest::presenter().last().content.contains(QStringLiteral("Administrator")), name);
            }
        }
        if (server) {
            // The settings page says the same.
            kvtest::presenter().clear();
            TfrmEinstellungen window;
            klicken(window, "btInfoSichern");
            QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("Datensicherung des Servers")));
            QVERIFY(!kvtest::presenter().last().content.contains(QStringLiteral("Datenbankdateien")));
        }
        // The search covers all subfolders of the data folder, so an archive in "Backup" or in the
        // school's own folder would be found too. For the local school none is expected either, as
        // its offer was answered with "btWeiter".
        QDirIterator archive(gProg->DataDir(), {QStringLiteral("*.zip")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!archive.hasNext(), qPrintable(archive.hasNext() ? archive.next() : QString()));
        kvtest::presenter().clear();
    }

    void repairDamagedFile()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        // Three hundred rows spread the table over several pages, so that the middle of the file
        // falls among pupil rows and the file is large enough to be damaged there.
        for (int i = 0; i < 300; ++i)
            addPupil(school.db(), QStringLiteral("Name%1").arg(i));
        school.close();
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Damage a page in the middle of the pupil rows.
            f.seek(f.size() / 2);
            // The write starts at half the file size and covers 4096 bytes, while the beginning of
            // the file, with its header, stays intact. The file can still be opened, and the
            // damage shows up in the integrity check.
            f.write(QByteArray(4096, '\x5A'));
        }
        auto damaged = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
        QVERIFY(!db::integrityCheck(*damaged).isEmpty());
        // The connection is closed so that the repair has the file to itself; the repair puts
        // another file in its place.
        damaged.reset();

        TfrmZLDBBackup window;
        window.Prepare();
        auto *list = window.findChild<QListWidget *>(QStringLiteral("lbDatenbanken"));
        // The test school is the only one in the data folder, so the first row is the damaged one.
        list->setCurrentRow(0);
        kvtest::presenter().answerButton(1);
        window.Reparieren();
        QCOMPARE(kvtest::presenter().instructions().first(), QStringLiteral("Datenbank reparieren"));
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Datenbankreparatur ausgeführt"));
        auto repaired = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
        QCOMPARE(db::integrityCheck(*repaired), QStringList());
        // The exact number is left open, because rows on the overwritten part may be lost. The
        // repair has to save at least some of the 300.
        QVERIFY(repaired->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt() > 0);
        // The damaged file is kept beside it.
        QCOMPARE(QDir(school.folder()).entryList({QStringLiteral("Schuldaten.db.beschaedigt-*")}).size(), 1);
    }

    void passwordThroughWindow()
    {
        SchoolDatabase school;
        useDataDir(school.dataDir());
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        school.close();
        TfrmZLDBBackup window;
        window.FDataBaseName = school.name();
        window.Prepare();
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))
                ->setText(QStringLiteral("geheim"));
            dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            return dialog->result();
        });
        window.KennwortAendern();
        // The window's school is the current one, so the program takes over the new password. It
        // is kept as typed; the suffix is added for the key when a file is opened.
        QCOMPARE(gProg->Password, QStringLiteral("geheim"));
        // The old key must fail and the new one must work, which proves that the file on disk was
        // really rekeyed.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}}));
        QVERIFY(db::Connection::openFile(file,
                                         db::KeyRequest{{QStringLiteral("geheim") + PasswordSuffix()}, {}}));

        kvtest::presenter().answerButton(1);
        window.KennwortLoeschen();
        QVERIFY(gProg->Password.isEmpty());
        // Removing the password does not leave the file without a key: it goes back to the default
        // key, the one it had at the beginning of the test.
        QVERIFY(db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code generated by moc has to be
// included here, after the class definition, or the program would not link.
KV_TEST_MAIN(TestDatensicherung)
#include "tst_datensicherung.moc"

