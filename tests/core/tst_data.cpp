// The data module on both engines: opening with its failure codes, schema,
// repair and upgrade, password, engine backup and restore, pupils.

#include "core/Data.h"
#include "core/SchuelerGuids.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/ZLSwap.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/os/WorkLock.h"
#include "support/AnderesKonto.h"
#include "support/CrashedLock.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchule.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QHostAddress>
#include <QHostInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <map>

#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// The Unix mode bits of a file or folder; -1 when it does not exist.
static int unixMode(const QString &path)
{
    // The mask 0777 keeps only the nine permission bits, so a folder with mode 02770 is reported
    // here as 0770. A test that cares about the set-group-ID bit needs a mask of 07777, as
    // staffGroupKeepsItsSchool uses in its own lambda.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
#endif


using kvtest::SchoolDatabase;

namespace {

// Only the instruction line of each recorded message, as a list. Tests compare the whole list with
// QCOMPARE, which pins down both that the expected box appeared and that no other box did; an
// empty list means the step ran silently.
QStringList messageInstructions()
{
    QStringList list;
    for (const kvtest::Shown &s : kvtest::presenter().shown(kvtest::Shown::Message))
        list << s.instruction;
    return list;
}

// Instruction and content of every message shown, one text each.
QStringList messages()
{
    QStringList list;
    for (const kvtest::Shown &s : kvtest::presenter().shown(kvtest::Shown::Message))
        list << s.instruction + QStringLiteral(" | ") + s.content;
    return list;
}

// Searches instruction and content alike, because messages() joins the two with " | ". The match
// is a case-sensitive substring, so a test can name a short fragment of a long text. It is also
// used negated, to show that a certain kind of message did not come.
bool shown(const QString &text)
{
    for (const QString &m : messages()) {
        if (m.contains(text))
            return true;
    }
    return false;
}

// A connection of its own to the (closed) school database.
std::unique_ptr<db::Connection> raw(const SchoolDatabase &school)
{
    // Opens the database past the data module, so neither repair nor upgrade nor message boxes
    // take part. The server branch uses whatever login DBConnection holds at that moment. The
    // caller owns the connection and keeps it in a short scope, so that it is closed again before
    // the school is reopened.
    if (school.where() == SchoolDatabase::Where::Server)
        return db::Connection::openServer(DBConnection.Login());
    // Offers the default key alone. A school file under a password of its own therefore throws
    // db::Error here, which asksForPasswordAndRefusesWrongOne uses to prove that the file was
    // really given another key.
    return db::Connection::openFile(school.folder() + QStringLiteral("/Schuldaten.db"),
                                    db::KeyRequest{{gProg->DefaultPW}, {}});
}

// UPPER() as the file engine's own forms it, ASCII alone: what built a school file's
// key before the program folded letter case beyond ASCII.
void asciiUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Works on a copy of the UTF-8 bytes, since the text SQLite hands to a function must not be
    // changed in place.
    QByteArray t(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    // Bytes outside a to z pass unchanged, and both bytes of an umlaut in UTF-8 lie outside that
    // range. So "kü" becomes "Kü" while "KÜ" stays "KÜ", and the two count as different keys.
    for (char &c : t)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, which is needed because t is
    // destroyed when this function returns.
    sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// The tables of a school written by product versions 5 and 6.
const char *kOldSchema = R"(
TABLE Schueler 5.0 Schuelerdaten
COLUMN ID AUTOINC
COLUMN Name VARCHAR(40)
COLUMN Vorname VARCHAR(40)
COLUMN Geschlecht VARCHAR(1)
COLUMN Geburtsdatum DATE
COLUMN Klasse VARCHAR(10)
COLUMN AGS VARCHAR(25)
COLUMN FOE VARCHAR(25)
COLUMN SNR INTEGER
COLUMN NV BOOLEAN
COLUMN MIK BOOLEAN
COLUMN MHBG BOOLEAN
COLUMN MSprachlernklasse BOOLEAN
COLUMN MFahrschueler BOOLEAN
COLUMN Schulempfehlung VARCHAR(8)
COLUMN SchulempfehlungAM VARCHAR(3)
COLUMN Bemerkung BLOB
TABLE Zeugnisse 6.0 Zeugnisse
COLUMN ID AUTOINC
COLUMN SchuelerID INTEGER
COLUMN Schuljahr VARCHAR(9)
COLUMN Halbjahr INTEGER
COLUMN Name VARCHAR(40)
COLUMN Vorname VARCHAR(40)
COLUMN Geschlecht VARCHAR(1)
COLUMN Geburtsdatum DATE
COLUMN SchuelerNr VARCHAR(20)
COLUMN Klasse VARCHAR(10)
TABLE Dokumente 1.0 Dokumente
COLUMN ID AUTOINC
COLUMN SID INTEGER
COLUMN Typ VARCHAR(10)
COLUMN Bezeichnung VARCHAR(150)
COLUMN Daten BLOB
TABLE Textbausteingruppen 1.0 alt
COLUMN ID AUTOINC
COLUMN Name VARCHAR(40)
)";

// Replaces the main tables of a closed school database by those of an old version.
void makeOld(const SchoolDatabase &school, int major, int minor)
{
    // Dropping the tables discards their rows too, so a test puts in its old data after this call.
    // The school must be closed, because this works over a connection of its own. Tables not named
    // here, such as PGruppen or Notensammlung, stay as the new school made them.
    auto c = raw(school);
    for (const char *t : {"Schueler", "Zeugnisse", "Dokumente"})
        c->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    // The script also creates Textbausteingruppen, a table the current schema does not have. It
    // needs no DROP beforehand, and its disappearance later shows that the repair clears away old
    // tables.
    for (const db::TableDef &t : db::parseTableScript(QString::fromUtf8(kOldSchema)))
        db::createTable(*c, t);
    // The version handed in counts, not the one written in the script: makeOld(school, 5, 2)
    // stamps both tables 5.2 although the script says 5.0 and 6.0. The next opening decides by
    // these stamps which steps to run.
    db::writeStamp(*c, QStringLiteral("Schueler"), major, minor);
    db::writeStamp(*c, QStringLiteral("Zeugnisse"), major, minor);
}

// Answers the next database-password prompt.
void answerDBPassword(const QString &typed)
{
    // Must be called before the step that opens the prompt. An empty text stands for a cancelled
    // prompt. Two calls in a row prepare two prompts, for instance a wrong password followed by
    // giving up.
    kvtest::presenter().answerDialog([typed](QDialog *d) {
        const auto edits = d->findChildren<QLineEdit *>();
        // A dialog without an input field is not the password prompt; it is rejected instead of
        // reaching first() on an empty list.
        if (edits.isEmpty())
            return int(QDialog::Rejected);
        edits.first()->setText(typed);
        return typed.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
}


}  // namespace

// Tests of the data module through its global objects: dmData does the work, gProg holds names,
// password and state, DBConnection the server login, and the presenter records what the user would
// see. Qt Test calls a slot once for each row of the slot with the same name plus "_data". A
// SchoolDatabase in each school test supplies the school, and most tests follow one pattern:
// change the closed school, reopen it, then check messages and contents.
class TestData : public QObject {
    Q_OBJECT


private slots:
    // Qt Test runs this before each data row, so messages recorded in one row cannot count in the
    // next one.
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Runs after each row, also after a failed one, and turns whatever the presenter noted as
        // a problem into a failure. A test body therefore need not ask for problems itself.
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    // A server that cannot be reached says why: a certificate that cannot be checked
    // has its own sentence, apart from a database not yet set up on the server.
    void serverFehlerSatz_data()
    {
        // An empty certificate name means that no certificate file is given, an empty database
        // name leaves the choice to PgTestServer::login(). The column "satz" holds a fragment that
        // has to occur in the German message, not the whole sentence.
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("zertifikat");
        QTest::addColumn<QString>("datenbank");
        QTest::addColumn<QString>("satz");
        // "verify-full" makes libpq check the server's certificate against the given root file. No
        // file of the name "fehlt.crt" is created, so this row covers a path that leads nowhere.
        QTest::newRow("Zertifikatsdatei fehlt") << "verify-full" << "fehlt.crt" << QString()
                                                << "kann nicht gepr\u00FCft werden";
        // Here the file exists but has no content. The user is to read the same sentence as for an
        // absent file, since in both cases the certificate cannot be checked.
        QTest::newRow("Zertifikatsdatei leer") << "verify-full" << "leer.crt" << QString()
                                               << "kann nicht gepr\u00FCft werden";
        // "require" asks for encryption without naming a certificate file, so the attempt gets as
        // far as the database name, and it is the server that refuses it.
        QTest::newRow("Datenbank fehlt") << "require" << QString() << "kv_gibt_es_nicht" << "noch nicht";
    }
    void serverFehlerSatz()
    {
        QFETCH(QString, sslMode);
        QFETCH(QString, zertifikat);
        QFETCH(QString, datenbank);
        QFETCH(QString, satz);
        KV_REQUIRE_PG();
        QTemporaryDir dir;
        // Created in each row, also where it is not used; only the row "Zertifikatsdatei leer"
        // points the login at it.
        QFile leer(dir.filePath(QStringLiteral("leer.crt")));
        // Opening for writing and closing at once leaves a file of zero bytes, which is all the
        // row with the empty certificate needs.
        QVERIFY(leer.open(QIODevice::WriteOnly));
        leer.close();
        db::ServerLogin login = kvtest::PgTestServer::login(datenbank);
        login.sslMode = sslMode;
        // Joined to the temporary folder only when a name is given. Without this distinction the
        // row for the database would receive the folder itself as its certificate path.
        login.sslRootCert = zertifikat.isEmpty() ? QString() : dir.filePath(zertifikat);
        // The global login is shared by the following tests, so its state is kept and put back
        // after the attempt.
        const TDBConnection saved = DBConnection;
        // DBErrorContent receives the error alone and not the login, so the global has to name the
        // same database that this attempt uses.
        DBConnection.DataBase = login.database;
        try {
            db::Connection::openServer(login);
            QFAIL("connected");
        } catch (const db::Error &e) {
            // The text is formed while DBConnection still describes the failed attempt; after the
            // next line it would describe the normal test database.
            const QString text = DBErrorContent(e);
            // Restored before the first check, because a failing QVERIFY2 leaves the function at
            // once and the line after the catch block would not be reached.
            DBConnection = saved;
            QVERIFY2(text.contains(satz), qPrintable(text));
            // The server's own English text and its advice stay out of the German sentence.
            for (const char *englisch : {"does not exist", "Either provide", "sslmode", "failed", "FATAL"})
                QVERIFY2(!text.contains(QLatin1String(englisch)), qPrintable(text));
        }
        DBConnection = saved;
    }

    // A certificate made out to another name than the one the login gives: said as
    // that, not as a missing certificate file. The machine's own name reaches the test
    // server on this machine but is none of the names its certificate holds.
    void serverNameNichtImZertifikat()
    {
        KV_REQUIRE_PG();
        const QString name = QHostInfo::localHostName();
        // Becomes true as soon as one of the addresses found for the name is a loopback address. A
        // name may resolve to several addresses, and one that leads back to this machine is
        // enough.
        bool zuHause = false;
        for (const QHostAddress &a : QHostInfo::fromName(name).addresses())
            zuHause = zuHause || a.isLoopback();
        // The test needs a name that reaches the local test server and yet differs from the names
        // in its certificate. An empty name, one that resolves elsewhere, and "localhost" do not
        // meet that, so the test is skipped instead of failing for a reason that has nothing to do
        // with the program.
        if (name.isEmpty() || !zuHause || name == QLatin1String("localhost"))
            QSKIP("the machine's name does not lead to this machine");
        db::ServerLogin login = kvtest::PgTestServer::login();
        login.host = name;
        // In libpq only "verify-full" compares the host name with the certificate; the weaker
        // modes would accept this connection and no error would arise.
        login.sslMode = QStringLiteral("verify-full");
        const TDBConnection saved = DBConnection;
        // The host is set in the global as well, because the message is built from the error
        // without the login at hand.
        DBConnection.Server = login.host;
        // Stays empty if the connection unexpectedly succeeds, and then the first check below
        // fails. That replaces a QFAIL inside the try block and lets the login be restored on both
        // paths.
        QString text;
        try {
            db::Connection::openServer(login);
        } catch (const db::Error &e) {
            text = DBErrorContent(e);
        }
        DBConnection = saved;
        QVERIFY2(text.contains(QStringLiteral("auf einen anderen Namen ausgestellt")), qPrintable(text));
        // Both faults concern the certificate but call for different action by the user, so the
        // sentence about the certificate file must not appear here.
        QVERIFY2(!text.contains(QStringLiteral("Zertifikatsdatei fehlt")), qPrintable(text));
    }

    void opensNewSchool_data() { kvtest::addEngineRows(); }
    // Checks what a first opening creates: tables, version stamps, indexes and default lists. It
    // runs once for each engine row, and the row decides between a school file and a server
    // database.
    void opensNewSchool()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        // Creating everything from nothing is silent; a box at this point would mean that a new
        // school was taken for one to be repaired.
        QVERIFY2(messageInstructions().isEmpty(), qPrintable(messageInstructions().join('|')));
        db::Connection &c = school.db();
        for (const char *t : {"Fehlzeiten", "Zeugnisse", "Notensammlung", "Faecher", "Schueler", "PGruppen", "PGruppen_MB",
                              "Einstellungen", "Textbausteine", "Dokumente", "Formulare"})
            QVERIFY2(c.tableExists(QString::fromLatin1(t)), t);
        for (const char *t : {"Schueler", "Zeugnisse", "Faecher", "Fehlzeiten"}) {
            const db::TableStamp s = db::readStamp(c, QString::fromLatin1(t));
            // Major and minor are folded into one number so that a single comparison covers both:
            // version 7.5 gives 7 * 10 + 5 = 75. This works as long as the minor part has one
            // digit.
            QCOMPARE(s.major * 10 + s.minor, 75);
        }
        // The grade collection's own upgrade step (one entry per key) is made already.
        const db::TableStamp noten = db::readStamp(c, QStringLiteral("Notensammlung"));
        // The grade collection runs ahead of the other main tables with version 7.7. The steps 7.5
        // and 7.6 are the starting points of the two upgrade tests further down.
        QCOMPARE(noten.major * 10 + noten.minor, 77);
        QCOMPARE(db::readStamp(c, QStringLiteral("PGruppen")).major, 1);
        QCOMPARE(db::readStamp(c, QStringLiteral("PGruppen_MB")).minor, 0);
        // A membership is just a pair of group and pupil, two columns without a number of its own.
        // Other tests here insert it as (GID, PID).
        QVERIFY(!c.columnExists(QStringLiteral("PGruppen_MB"), QStringLiteral("ID")));
        QCOMPARE(c.columns(QStringLiteral("PGruppen_MB")).size(), 2);
        QVERIFY(c.indexExists(QStringLiteral("Zeugnisse_ixSchulform")));
        QVERIFY(c.indexExists(QStringLiteral("Schueler_ixName")));
        // The pupil grid's order: its index, with names in German order as printed lists have them.
        for (const char *n : {"Zimmermann", "Özkan", "Abel", "Oswald", "Ötztal"})
            c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Stufe, Klasse) VALUES (:n, 'Eva', 5, '5a')"),
                   {{QStringLiteral("n"), QString::fromUtf8(n)}});
        // The ORDER BY text is taken from the data module and not written out again, so the test
        // covers the very order the program uses.
        db::Rows pupils = c.query(QStringLiteral("SELECT Name FROM Schueler ORDER BY ") + dmData->SchuelerOrderBy);
        QStringList order;
        while (pupils.next())
            order << pupils.value(0).toString();
        // Ö sorts like O: "Oswald" comes before "Ötztal" because s precedes t, and "Ötztal" before
        // "Özkan" because t precedes z. A comparison by character code would put both Ö names
        // behind "Zimmermann".
        QCOMPARE(order.join(QLatin1Char(',')), QString::fromUtf8("Abel,Oswald,Ötztal,Özkan,Zimmermann"));
        c.exec(QStringLiteral("DELETE FROM Schueler"));
        // default lists
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("staat")), 253);
        // POS counts from 0, so the 253 entries run from POS 0 (Germany) to POS 252 (the
        // collective entry for other European states). Checking both ends shows that the list is
        // complete and in its intended order.
        db::Rows q = c.query(QStringLiteral("SELECT Name, VS, POS FROM Einstellungen WHERE Kategorie = 'STAAT' ORDER BY POS"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("DE"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Deutschland"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = 'STAAT' AND POS = 252")).toString(),
                 QStringLiteral("sonstige europäische Staaten"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Statistik FROM Einstellungen WHERE Kategorie = 'KONFESSION' AND Name = 'RK'")).toInt(), 3);
        QCOMPARE(gOptions->DeleteEinstellungenKategorie(QStringLiteral("staat")), 0);
        // an emptied list is filled again at the next opening, a list with one entry is kept
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("KURS"));
        // FS is emptied and then given one single entry, in contrast to KURS, which stays empty.
        // After reopening, KURS has its 3 defaults again, whereas FS still has 1 entry: the
        // filling looks at whether a list is empty, not at whether it is complete.
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("FS"));
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('FS', 'LA', 'Latein')"));
        school.close();
        QVERIFY(school.reopen());
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("KURS")), 3);
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("FS")), 1);
        // Refilling a list is no event for the user, so the second opening is silent as well.
        QVERIFY(messageInstructions().isEmpty());
    }

    // A built-in entry the database refuses is skipped at the opening; the rest of the
    // list and the other lists are filled (on the server too, where one failed insert
    // would otherwise abort the opening's transaction).
    void defaultListsSkipARefusedEntry_data() { kvtest::addEngineRows(); }
    // Provokes refused inserts with a unique index that the program itself does not have, then
    // lets a normal opening fill the lists against it.
    void defaultListsSkipARefusedEntry()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        // PF has to be empty before the index is created. With PF and FS both filled, the pairs of
        // code and label they share would make CREATE UNIQUE INDEX itself fail. KURS is emptied to
        // see whether the filling goes on after the trouble in PF.
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("PF"));
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("KURS"));
        // Entries of PF that another list already holds with code and label (the four
        // languages of FS among them) are refused there.
        c.exec(QStringLiteral("CREATE UNIQUE INDEX ixTestEindeutig ON Einstellungen (Name, VS)"));
        school.close();
        QVERIFY(school.reopen());
        // A refused default entry is passed over without a message, so the user sees an ordinary
        // opening.
        QVERIFY2(messageInstructions().isEmpty(), qPrintable(messageInstructions().join('|')));
        // This is the number of entries left after the refused ones. The next two checks name one
        // of each kind: DE was stored, EN was refused because another list holds the same code and
        // label.
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("PF")), 34);
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = 'PF' AND Name = 'DE'")).toString(),
                 QStringLiteral("Deutsch"));
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie = 'PF' AND Name = 'EN'")).toInt(), 0);
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("KURS")), 3);  // filled after PF
    }

    void repairsVersion5Once_data() { kvtest::addEngineRows(); }
    // Takes a school through the whole way from version 5 to the current one and checks each kind
    // of change on a few chosen rows. Afterwards the school is opened again to show that the
    // conversion happens once.
    void repairsVersion5Once()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        // Recorded from the new school before it is made old. This list is the measure for the
        // repaired table at the end, so the test needs no column list of its own.
        const QStringList freshColumns = school.db().columns(QStringLiteral("Schueler"));
        school.close();
        // Stamp 5.2 lies below both conversions, so the step from 5 to 6 and the step from 6 to 7
        // have to run in this order within one opening.
        makeOld(school, 5, 2);
        {
            // The scope ends the connection before school.reopen(), so the repair does not meet a
            // second open connection to the same database.
            auto c = raw(school);
            // Pupil 1 carries one example for several conversions: AGS is to become AG, the remark
            // a document, SNR 0 and the recommendation "--" are to become NULL, and "FÖ" is to
            // become "FÖS".
            c->exec(QStringLiteral("INSERT INTO Schueler (ID, Name, Vorname, Geschlecht, Geburtsdatum, AGS, SNR, Schulempfehlung, "
                                   "SchulempfehlungAM, Bemerkung) VALUES (1, 'Müller', 'Anna', 'W', '2015-02-01', 'Chor', 0, '--', :fo, :b)"),
                    {{"fo", QStringLiteral("FÖ")}, {"b", QByteArray("abc")}});
            // the old engine's zero date: no birth date, also not in the report card
            c->exec(QStringLiteral("INSERT INTO Schueler (ID, Name, Vorname, SNR, NV, Geburtsdatum) VALUES (2, 'Ohne', 'Datum', 7, 1, '1899-12-30')"));
            // Card 1 has an empty name and the number '0'. It is to take over the name and birth
            // date of pupil 1, and its number is to become NULL.
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, SchuelerNr) VALUES (1, '', '0')"));
            // Card 2 belongs to the pupil with the zero date and has an early date of its own,
            // 1900-06-01. Neither is accepted as a birth date, so the card ends with NULL.
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Geburtsdatum) VALUES (2, '1900-06-01')"));
            // Card 3 already has a name. The conversion must leave it alone, although pupil 1 is
            // called "Müller".
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname) VALUES (1, 'Fest', 'Name')"));
            // a pupil without a birth date whose card has one: the card keeps it
            c->exec(QStringLiteral("INSERT INTO Schueler (ID, Name, Vorname, SNR) VALUES (3, 'Noch', 'Ohne', 8)"));
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Geburtsdatum) VALUES (3, '2014-05-05')"));
            // Written with the old column name SID. After the conversion the row has to be found
            // under PID = 2.
            c->exec(QStringLiteral("INSERT INTO Dokumente (SID, Typ, Bezeichnung) VALUES (2, 'PDF', 'alt')"));
        }
        // The repair runs inside this opening; there is no separate call for it.
        QVERIFY(school.reopen());
        // Four messages in all are looked for: the notice that an update is needed, one for each
        // of the two conversions, and the closing one. If one conversion did not run, its own
        // sentence would be absent.
        QVERIFY2(shown(QStringLiteral("Datenbankupdate erforderlich")), qPrintable(messages().join('\n')));
        QVERIFY(shown(QStringLiteral("Update von KV5 nach KV6 ausgeführt")));
        QVERIFY(shown(QStringLiteral("Update von ZLS Klarventa 6 nach 7 ausgeführt")));
        QVERIFY(shown(QStringLiteral("Datenbankupdate ausgeführt")));
        QVERIFY2(!shown(QStringLiteral("Datenbankfehler")), qPrintable(messages().join('\n')));
        db::Connection &c = school.db();
        // the remark became a document
        db::Rows d = c.query(QStringLiteral("SELECT Typ, Kategorie, Bezeichnung, Daten FROM Dokumente WHERE PID = 1"));
        QVERIFY(d.next());
        QCOMPARE(d.value(0).toString(), QStringLiteral("WDT"));
        QCOMPARE(d.value(1).toString(), QStringLiteral("Lernentwicklung"));
        QCOMPARE(d.value(2).toString(), QStringLiteral("Dokumentation Lernentwicklung KV5"));
        QCOMPARE(d.value(3).toByteArray(), QByteArray("abc"));
        QVERIFY(!d.next());
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE PID = 2")).toInt(), 1);  // SID renamed
        // The remark was moved and not copied. The old field has to be NULL, or the same text
        // would live on in two places.
        QVERIFY(c.scalar(QStringLiteral("SELECT Bemerkung FROM Schueler WHERE ID = 1")).isNull());
        // renamed columns, clean-ups and recoded recommendations
        QCOMPARE(c.scalar(QStringLiteral("SELECT AG FROM Schueler WHERE ID = 1")).toString(), QStringLiteral("Chor"));
        // SNR 0 meant "no number" and is now NULL, while the real number 7 of pupil 2 remains.
        QVERIFY(c.scalar(QStringLiteral("SELECT SNR FROM Schueler WHERE ID = 1")).isNull());
        QCOMPARE(c.scalar(QStringLiteral("SELECT SNR FROM Schueler WHERE ID = 2")).toInt(), 7);
        QVERIFY(c.scalar(QStringLiteral("SELECT Schulempfehlung FROM Schueler WHERE ID = 1")).isNull());
        QCOMPARE(c.scalar(QStringLiteral("SELECT NV FROM Schueler WHERE ID = 1")).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT SchulempfehlungAM FROM Schueler WHERE ID = 1")).toString(), QStringLiteral("FÖS"));
        // report cards got the pupil identity; named ones and missing birth dates stay
        db::Rows z = c.query(QStringLiteral("SELECT Name, Vorname, Geburtsdatum, SchuelerNr FROM Zeugnisse ORDER BY ID"));
        QVERIFY(z.next());
        QCOMPARE(z.value(0).toString(), QStringLiteral("Müller"));
        QCOMPARE(z.value(2).toDate(), QDate(2015, 2, 1));
        QVERIFY(z.value(3).isNull());
        QVERIFY(z.next());
        QCOMPARE(z.value(0).toString(), QStringLiteral("Ohne"));
        // Neither the pupil's zero date nor the card's 1900-06-01 survives here, which tells an
        // unknown date apart from a real one.
        QVERIFY(z.value(2).isNull());
        QVERIFY(z.next());
        QCOMPARE(z.value(0).toString(), QStringLiteral("Fest"));
        QVERIFY(z.next());
        QCOMPARE(z.value(0).toString(), QStringLiteral("Noch"));
        // Pupil 3 has no birth date of his own. Copying that gap over the card would lose the
        // date, so an existing date on a card wins over NULL.
        QCOMPARE(z.value(2).toDate(), QDate(2014, 5, 5));
        // the schema now equals a new school's, old tables are gone, stamp is current
        for (const QString &column : freshColumns)
            QVERIFY2(c.columnExists(QStringLiteral("Schueler"), column), qPrintable(column));
        QVERIFY(!c.tableExists(QStringLiteral("Textbausteingruppen")));
        const db::TableStamp stamp = db::readStamp(c, QStringLiteral("Schueler"));
        QCOMPARE(stamp.major * 10 + stamp.minor, 75);
        // The old script called the table "Schuelerdaten". The new description shows that the
        // whole stamp was written again and not just its version numbers.
        QCOMPARE(stamp.description, QStringLiteral("Schuelerstammdaten"));
        // In a new school PGruppen carries major version 1, as opensNewSchool checks; after an
        // upgrade it is 7. The two ways lead to different stamps for this table.
        QCOMPARE(db::readStamp(c, QStringLiteral("PGruppen")).major, 7);
        // a second opening repairs nothing
        school.close();
        // Drops the messages of the repair, so that the empty list checked below speaks for the
        // second opening alone.
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // Still two documents: the one made from the remark and the old one called "alt". A
        // conversion that ran again would show up here as a third.
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente")).toInt(), 2);
    }

    // Counterpart to the test above: a school stamped 7.4 gets the update of its tables only. The
    // conversions of data from versions 5 and 6 must not touch it.
    void repairsVersion74WithoutDataUpdates()
    {
        SchoolDatabase school;
        // The remark is the bait. Had the step from 5 to 6 run, it would have been turned into a
        // document, and the count of documents below would be 1 instead of 0.
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Bemerkung) VALUES ('A', 'B', :b)"), {{"b", QByteArray("x")}});
        school.close();
        // The connection is a temporary object and closes at the end of this statement, so the
        // school can be reopened on the next line.
        db::writeStamp(*raw(school), QStringLiteral("Schueler"), 7, 4);
        QVERIFY(school.reopen());
        QVERIFY(shown(QStringLiteral("Datenbankupdate erforderlich")));
        QVERIFY(shown(QStringLiteral("Datenbankupdate ausgeführt")));
        QVERIFY(!shown(QStringLiteral("KV5 nach KV6")));
        QVERIFY(!shown(QStringLiteral("6 nach 7")));
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente")).toInt(), 0);
        QCOMPARE(db::readStamp(school.db(), QStringLiteral("Schueler")).minor, 5);
    }

    // A school of the version before the grade collection's key: the rows of one key
    // (pupil, school year, half-year, code in any letter case) are all kept; the one
    // every reader showed stays, each further one goes under a code of its own that
    // no row of the pupil's half-year has, and the report names each. The table then
    // equals a new school's and holds its key; a second opening does nothing.
    void upgradeKeepsEveryGradeOfOneKey_data() { kvtest::addEngineRows(); }
    // Builds a grade collection without its unique key, fills it with entries that collide in
    // several ways, and lets the opening put it in order. Checks cover the report to the user,
    // each single row, the table's structure and the key itself.
    void upgradeKeepsEveryGradeOfOneKey()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        // Each engine keeps its index names in a catalogue of its own. The names are put in lower
        // case because PostgreSQL folds unquoted names that way while SQLite keeps them as
        // written, and they are sorted because neither query asks for an order. The SQLite query
        // leaves out the indexes the engine creates by itself.
        const auto indexe = [](db::Connection &c) {
            QStringList l;
            const QString sql = c.engine() == db::Engine::PostgreSQL
                                    ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"
                                                     " AND tablename = 'notensammlung'")
                                    : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Notensammlung'"
                                                     " AND name NOT LIKE 'sqlite_%'");
            for (db::Rows q = c.query(sql); q.next();)
                l << q.value(0).toString().toLower();
            l.sort();
            return l;
        };
        // Indexes and columns of the new school serve as the pattern for the upgraded one at the
        // end.
        const QStringList freshIndexes = indexe(school.db());
        const QStringList freshColumns = school.db().columns(QStringLiteral("Notensammlung"));
        QVERIFY2(freshIndexes.contains(QStringLiteral("notensammlung_ixeintrag")), qPrintable(freshIndexes.join(u',')));
        school.close();
        // Holds the ID of each inserted grade in the order of the list below, so position i here
        // belongs to position i of "erwartet" further down.
        QList<qint64> ids;
        {
            auto c = raw(school);
            // While the unique index exists, the database would refuse the second "DE". It has to
            // go before the colliding rows can be inserted.
            c->exec(QStringLiteral("DROP INDEX Notensammlung_ixEintrag"));
            const qint64 anna = c->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Albers', 'Anna', '3a')"), {});
            const qint64 ben = c->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Berg', 'Ben', '3a')"), {});
            // Anna's German of 2024/1 four times (one of them already under "DE (2)"), her
            // maths once, Ben's German once and once more with a blank typed after it, his
            // maths once with blanks around it, and his German of the second half-year twice.
            for (const auto &[sid, hj, kz, note] : {std::tuple{anna, 1, "DE", "2"}, std::tuple{anna, 1, "de", "4"},
                                                   std::tuple{anna, 1, "DE (2)", "3"}, std::tuple{anna, 1, "DE", "5"},
                                                   std::tuple{anna, 1, "MA", "1"}, std::tuple{ben, 1, "DE", "3"},
                                                   std::tuple{ben, 2, "DE", "2"}, std::tuple{ben, 2, "DE", ""},
                                                   std::tuple{ben, 1, "DE ", "1"}, std::tuple{ben, 1, " MA ", "4"}})
                ids << c->insert(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, :H, :K, :N)"),
                                 {{QStringLiteral("S"), sid}, {QStringLiteral("H"), hj}, {QStringLiteral("K"), QLatin1String(kz)},
                                  {QStringLiteral("N"), QLatin1String(note)}});
            // Stamp 7.5 is the state before the key was introduced. Without it the school would
            // pass as current with 7.7 and the opening would not look at the duplicates.
            db::writeStamp(*c, QStringLiteral("Notensammlung"), 7, 5);
        }
        QVERIFY(school.reopen());
        // One single box for the whole upgrade. Unlike the repair of version 5, this step shows no
        // notices at its beginning and end.
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Doppelte Eintr\u00E4ge in der Notensammlung")});
        const QString bericht = kvtest::presenter().last().content;
        // The four are Anna's "de" and her second "DE", Ben's "DE " with the blank, and his second
        // "DE" of the second half-year. The first entry of a key does not count, nor does Ben's "
        // MA ", which has no rival and is merely trimmed.
        QVERIFY2(bericht.contains(QStringLiteral("standen 4 Eintr\u00E4ge doppelt")), qPrintable(bericht));
        // SJ 2024 is shown as the school year 2024/2025. The new code is built from the trimmed
        // one: "DE " becomes "DE (2)" without a double blank.
        QVERIFY2(bericht.contains(QStringLiteral("Berg, Ben, 2024/2025 1. Halbjahr, DE (Note 1): jetzt unter \u201EDE (2)\u201C")),
                 qPrintable(bericht));
        // Anna already had an entry "DE (2)", so the count goes on to 3, and her next one gets 4.
        // The letter case as typed is kept: "de" becomes "de (3)".
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna, 2024/2025 1. Halbjahr, de (Note 4): jetzt unter \u201Ede (3)\u201C")),
                 qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna, 2024/2025 1. Halbjahr, DE (Note 5): jetzt unter \u201EDE (4)\u201C")),
                 qPrintable(bericht));
        // This entry has no grade, so the part "(Note ...)" is left out of the line. The half-year
        // is part of the key, which is why Ben can have a "DE (2)" in both of them.
        QVERIFY2(bericht.contains(QStringLiteral("Berg, Ben, 2024/2025 2. Halbjahr, DE: jetzt unter \u201EDE (2)\u201C")),
                 qPrintable(bericht));
        db::Connection &c = school.db();
        // Code and grade of each row in the order of insertion. The grades show that rows were
        // renamed but not exchanged: grade 4 is still with "de (3)" and grade 5 with "DE (4)".
        const QStringList erwartet{QStringLiteral("DE|2"), QStringLiteral("de (3)|4"), QStringLiteral("DE (2)|3"),
                                   QStringLiteral("DE (4)|5"), QStringLiteral("MA|1"), QStringLiteral("DE|3"),
                                   QStringLiteral("DE|2"), QStringLiteral("DE (2)|"), QStringLiteral("DE (2)|1"),
                                   QStringLiteral("MA|4")};
        // Reads each row by its own ID, so a row that was deleted and inserted anew under another
        // number would be noticed.
        for (int i = 0; i < ids.size(); ++i) {
            const std::optional<QSqlRecord> r = c.firstRow(QStringLiteral("SELECT FachKZ, Note FROM Notensammlung WHERE ID = :I"),
                                                           {{QStringLiteral("I"), ids.at(i)}});
            QVERIFY(r);
            QCOMPARE(r->value(0).toString() + u'|' + r->value(1).toString(), erwartet.at(i));
        }
        // The table was not only tidied: the dropped key index is back, and no index is left over
        // from the conversion.
        QCOMPARE(indexe(c), freshIndexes);
        QCOMPARE(c.columns(QStringLiteral("Notensammlung")), freshColumns);
        QCOMPARE(db::readStamp(c, QStringLiteral("Notensammlung")).minor, 7);
        // The key holds now: another letter case, blanks around the code, are the same entry.
        for (const char *kz : {"Ma", " MA "}) {
            try {
                // Copies pupil, school year and half-year from Anna's mathematics entry (position
                // 4 of the list) and varies the code alone, so a refusal can only come from the
                // spelling being treated as equal.
                c.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ) SELECT SchuelerID, SJ, HJ, :K "
                                      "FROM Notensammlung WHERE ID = :I"),
                       {{QStringLiteral("I"), ids.at(4)}, {QStringLiteral("K"), QLatin1String(kz)}});
                QFAIL("a second entry of one key was stored");
            } catch (const db::Error &e) {
                // The error code matters: a failure for another reason, such as a column that does
                // not exist, would not prove that the key holds.
                QCOMPARE(e.code(), db::ErrorCode::DuplicateKey);
            }
        }
        school.close();
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
    }

    // A school file whose key was built folding ASCII alone holds "Kü" and "KÜ" of one
    // pupil's half-year as two entries (and "kÜ" of another pupil once). Opened now, the
    // key is built anew as the server folds: the first entry stays the subject's, the
    // second goes under a code of its own and is named, nothing is lost, and the key
    // and its lookups hold for every spelling.
    void upgradeFoldsBeyondAscii()
    {
        // Concerns the school file alone, since the difference lies in how SQLite's UPPER() was
        // defined when the index was built. The test therefore has no engine rows.
        SchoolDatabase school;
        QVERIFY(school.isOpen());
        school.close();
        qint64 anna = 0, ben = 0;
        {
            auto c = raw(school);
            // Replaces UPPER() on this one connection, so that the index below is built with the
            // old rule. SQLite demands SQLITE_DETERMINISTIC for a function used in an index
            // expression. The replacement ends with the connection, and the later opening uses the
            // program's own function.
            sqlite3_create_function_v2(static_cast<sqlite3 *>(c->sqliteHandle()), "upper", 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, asciiUpper, nullptr, nullptr, nullptr);
            // The existing index was built with the program's folding, under which the rows below
            // would collide. It has to be removed before they are inserted and is created again
            // afterwards with the old rule.
            c->exec(QStringLiteral("DROP INDEX Notensammlung_ixEintrag"));
            anna = c->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Albers', 'Anna', '3a')"), {});
            ben = c->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Berg', 'Ben', '3a')"), {});
            for (const auto &[sid, kz, note] : {std::tuple{anna, "Kü", "2"}, std::tuple{anna, "KÜ", "4"}, std::tuple{ben, "kÜ", "3"}})
                c->exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, :K, :N)"),
                        {{QStringLiteral("S"), sid}, {QStringLiteral("K"), QString::fromUtf8(kz)}, {QStringLiteral("N"), QLatin1String(note)}});
            // Succeeds although Anna has both spellings: ASCII folding gives "Kü" and "KÜ", two
            // different keys. Under the program's rule this same statement would fail.
            c->exec(QStringLiteral("CREATE UNIQUE INDEX Notensammlung_ixEintrag ON Notensammlung (SchuelerID, SJ, HJ, UPPER(TRIM(FachKZ)))"));
            // Stamp 7.6 means that the key exists but was formed by the old rule. It leads to the
            // step that builds the index anew.
            db::writeStamp(*c, QStringLiteral("Notensammlung"), 7, 6);
        }
        QVERIFY(school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Doppelte Eintr\u00E4ge in der Notensammlung")});
        const QString bericht = kvtest::presenter().last().content;
        // Only "KÜ" of Anna is a duplicate. Ben's "kÜ" stands alone in his half-year, which is why
        // the report speaks of 1 entry and not of 2.
        QVERIFY2(bericht.contains(QStringLiteral("standen 1 Eintr\u00E4ge doppelt")) &&
                     bericht.contains(QStringLiteral("Albers, Anna, 2024/2025 1. Halbjahr, KÜ (Note 4): jetzt unter \u201EKÜ (2)\u201C")),
                 qPrintable(bericht));
        db::Connection &c = school.db();
        QCOMPARE(db::readStamp(c, QStringLiteral("Notensammlung")).minor, 7);
        // SQLite compares an index with its table here. An index whose keys were still formed by
        // the old UPPER() would no longer match the expression and be reported.
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QStringList eintraege;
        for (db::Rows q = c.query(QStringLiteral("SELECT FachKZ, Note FROM Notensammlung ORDER BY ID")); q.next();)
            eintraege << q.value(0).toString() + u'=' + q.value(1).toString();
        // Anna's first entry keeps its code, her second one gets "(2)" with its own spelling, and
        // Ben's is unchanged. The three grades are all still there.
        QCOMPARE(eintraege, (QStringList{QStringLiteral("Kü=2"), QStringLiteral("KÜ (2)=4"), QStringLiteral("kÜ=3")}));
        // Each pupil is looked up with a spelling that is not stored: "kü " with a blank for
        // Anna's "Kü", "KÜ" for Ben's "kÜ". The query uses the same expression as the index, so
        // the lookup and the refusal of a second entry follow one rule.
        for (const auto &[sid, kz] : {std::pair{anna, "kü "}, std::pair{ben, "KÜ"}}) {
            QCOMPARE(c.scalar(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID = :S AND SJ = 2024 AND HJ = 1"
                                             " AND UPPER(TRIM(FachKZ)) = UPPER(TRIM(:K))"),
                              {{QStringLiteral("S"), sid}, {QStringLiteral("K"), QString::fromUtf8(kz)}})
                         .toString(),
                     QString::fromLatin1(sid == anna ? "2" : "3"));
            try {
                c.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ) VALUES (:S, 2024, 1, :K)"),
                       {{QStringLiteral("S"), sid}, {QStringLiteral("K"), QString::fromUtf8(kz)}});
                QFAIL("a second entry of one key was stored");
            } catch (const db::Error &e) {
                QCOMPARE(e.code(), db::ErrorCode::DuplicateKey);
            }
        }
    }

    void refusesNewerDatabase_data() { kvtest::addEngineRows(); }
    // A database of a later program version must be neither opened nor altered, since this program
    // cannot know what has changed in it.
    void refusesNewerDatabase()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        school.close();
        // Stamps the pupils' table with 8.0, above the 7.5 of a new school.
        db::writeStamp(*raw(school), QStringLiteral("Schueler"), 8, 0);
        kvtest::presenter().clear();
        QVERIFY(!school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: FVS")});
        // The message names the version found, so the user can tell which program version the
        // database needs.
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("8.0")));
        // Read from the database itself, this shows that the refusal did not set the stamp back to
        // the program's own version.
        QCOMPARE(db::readStamp(*raw(school), QStringLiteral("Schueler")).major, 8);
        // After a refusal no connection may be left in the data module, or later calls would work
        // on a database that was turned down.
        QVERIFY(!dmData->Connection());
    }

    // Follows one school file through its life with a password: set, asked for with a wrong and a
    // right answer, reused from memory, and removed. The pupil "Geheim" proves at each stage that
    // the contents survived the change of key.
    void asksForPasswordAndRefusesWrongOne()
    {
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name) VALUES ('Geheim')"));
        school.close();
        // The password is changed while the school is closed, because the change concerns the file
        // as a whole.
        QVERIFY(dmData->DBSetPassword(QStringLiteral("sesam")));
        QVERIFY(shown(QStringLiteral("Das Datenbankkennwort wurde geändert. Daten werden verschlüsselt gespeichert.")));
        // the default key no longer opens it
        QVERIFY_THROWS_EXCEPTION(db::Error, raw(school));
        // wrong password, then a cancelled prompt
        gProg->Password.clear();
        // The password held by the program was cleared just before; otherwise the opening would
        // use it and no prompt would appear.
        kvtest::presenter().clear();
        // Two prompts are prepared: after a wrong password the program asks again, and the second
        // prompt is cancelled. Only that ends the opening with TBO 10.
        answerDBPassword(QStringLiteral("falsch"));
        answerDBPassword(QString());
        QVERIFY(!school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: TBO 10")});
        // With no school open the program must not go on naming one as its current database.
        QVERIFY(gProg->FDataBase.isEmpty());
        // a wrong answer never becomes the program's password
        QVERIFY(gProg->Password.isEmpty());
        // the right one, typed
        kvtest::presenter().clear();
        answerDBPassword(QStringLiteral("sesam"));
        QVERIFY(school.reopen());
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT Name FROM Schueler")).toString(), QStringLiteral("Geheim"));
        // the password held in memory opens it without asking; removing it restores the default key
        QCOMPARE(gProg->Password, QStringLiteral("sesam") + PasswordSuffix());
        school.close();
        // No answer is prepared for a prompt here, so this opening works only with the key held in
        // memory.
        QVERIFY(school.reopen());
        school.close();
        QVERIFY(dmData->DBSetPassword(QString()));
        QVERIFY(shown(QStringLiteral("Das Datenbankkennwort wurde entfernt.")));
        // raw() offers just the default key. That it can read the pupil shows that the file was
        // really converted back.
        QCOMPARE(raw(school)->scalar(QStringLiteral("SELECT Name FROM Schueler")).toString(), QStringLiteral("Geheim"));
    }

    // A password whose part before "_" is another file's key does not open that
    // file unasked.
    void aPartOfThePasswordIsNoKey()
    {
        // KeyCandidates lists the keys that are tried before the user is asked. The test looks at
        // this list directly, so no file with a foreign key is needed.
        SchoolDatabase school;
        const QString saved = gProg->Password;
        gProg->Password = QStringLiteral("sesam_neu") + PasswordSuffix();
        // The candidates come from the program's password at the time of the call, so gProg is
        // changed just before and restored just after, ahead of the checks that may leave the
        // function.
        const QStringList keys = TdmData::KeyCandidates(school.folder());
        gProg->Password = saved;
        QVERIFY(!keys.contains(QStringLiteral("sesam")));
        // The password is tried both as it stands and with the suffix. What must not happen is
        // that "sesam_neu" is also cut at the underscore and tried as "sesam".
        QVERIFY(keys.contains(QStringLiteral("sesam_neu")));
        QVERIFY(keys.contains(QStringLiteral("sesam_neu") + PasswordSuffix()));
    }

    // A password change that the file does not take (another program reads it, the
    // folder is read-only) is said to have failed, with the reason; the file and the
    // program's password stay the old ones. Removing the password alike.
    void passwordChangeThatDoesNotHold_data()
    {
        // Two obstacles times two directions give four rows. "change" goes from no password to
        // "sesam", "remove" the other way; an empty text means the default key.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("obstacle");
        for (const char *obstacle : {"reader", "read-only folder"}) {
            QTest::addRow("change, %s", obstacle) << QString() << QStringLiteral("sesam") << QString::fromLatin1(obstacle);
            QTest::addRow("remove, %s", obstacle) << QStringLiteral("sesam") << QString() << QString::fromLatin1(obstacle);
        }
    }
    void passwordChangeThatDoesNotHold()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, obstacle);
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name) VALUES ('Geheim')"));
        school.close();
        // The rows for removal need a file that already has a password. This first change meets no
        // obstacle yet and has to succeed.
        if (!before.isEmpty())
            QVERIFY(dmData->DBSetPassword(before));
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        // Translates a password as the user knows it into the key of the file: the default key for
        // an empty password, otherwise the password with the suffix.
        auto keyOf = [](const QString &password) {
            return password.isEmpty() ? gProg->DefaultPW : password + PasswordSuffix();
        };
        // Tries the file with exactly one key and reads the pupil. The result is true only if the
        // key fits and the data can be read; a db::Error of whatever kind counts as "does not
        // open".
        auto opensWith = [&file](const QString &key) {
            try {
                return db::Connection::openFile(file, db::KeyRequest{{key}, {}}, true)
                           ->scalar(QStringLiteral("SELECT Name FROM Schueler"))
                           .toString() == QLatin1String("Geheim");
            } catch (const db::Error &) {
                return false;
            }
        };
        // Here the password is expected as typed, without the suffix, because the file has not
        // been opened through the prompt since.
        QCOMPARE(gProg->Password, before);

        // Declared outside the branch, so the connection and its transaction last until after the
        // attempted change.
        std::unique_ptr<db::Connection> reader;
        const auto folderPermissions = QFile::permissions(school.folder());
        QString reason;
        if (obstacle == QLatin1String("reader")) {
            reader = db::Connection::openFile(file, db::KeyRequest{{keyOf(before)}, {}}, true);
            // The transaction alone does not get in the way: in SQLite a plain BEGIN takes no lock
            // until the first read. The SELECT on the next line is what keeps the file occupied.
            reader->begin();
            QCOMPARE(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 1);
            reason = QStringLiteral("wird gerade von einem anderen Programm");
        } else {
            // The folder loses its write permission while the file keeps its own. SQLite needs to
            // create its journal beside the database, so this is enough to prevent the change.
            QFile::setPermissions(school.folder(), QFile::ReadOwner | QFile::ExeOwner);
            // For root the permission bits are no obstacle and the change would succeed. The
            // folder's permissions are put back first, since QSKIP leaves the function.
            if (QFileInfo(school.folder()).isWritable()) {
                QFile::setPermissions(school.folder(), folderPermissions);
                QSKIP("file permissions do not bind this user (root)");
            }
            reason = QStringLiteral("schreibgeschützt");
        }
        kvtest::presenter().clear();
        // The result is only stored here and checked after the obstacle has been cleared away. A
        // failing check returns at once and would leave the folder read-only, so that it could not
        // be deleted.
        const bool changed = dmData->DBSetPassword(after);
        if (reader)
            reader->rollback();
        // Closing the reader matters for what follows: the checks open the file themselves, and
        // the second attempt needs it free.
        reader.reset();
        QFile::setPermissions(school.folder(), folderPermissions);
        QVERIFY(!changed);
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Fehler Passwortänderung")});
        // Failure to remove and failure to change have sentences of their own, and the reason
        // checked below comes in addition to either.
        QVERIFY2(shown(after.isEmpty() ? QStringLiteral("wurde nicht entfernt") : QStringLiteral("wurde nicht geändert")),
                 qPrintable(messages().join('\n')));
        QVERIFY2(shown(reason), qPrintable(messages().join('\n')));
        QCOMPARE(gProg->Password, before);
        // Looks at the file and not at what the program believes: the old key still opens it, the
        // new one does not. A half-converted file would fail one of the two.
        QVERIFY(opensWith(keyOf(before)));
        QVERIFY(!opensWith(keyOf(after)));
        // The program must also find its way back in by itself, with the password it holds after
        // the failed attempt.
        QVERIFY(school.reopen());
        school.close();

        // Without the obstacle it works, and only then is it said.
        kvtest::presenter().clear();
        // The same call as before, now without the obstacle. It rules out that the first attempt
        // failed for another reason.
        QVERIFY(dmData->DBSetPassword(after));
        QVERIFY(shown(after.isEmpty() ? QStringLiteral("Das Datenbankkennwort wurde entfernt.")
                                      : QStringLiteral("Das Datenbankkennwort wurde geändert.")));
        QCOMPARE(gProg->Password, after);
        QVERIFY(opensWith(keyOf(after)));
        // The counterpart to the check after the failure: now the new key opens the file and the
        // old one does not.
        QVERIFY(!opensWith(keyOf(before)));
    }

    // An unreadable file must not be replaced or repaired during a normal opening; it may still be
    // the only copy of the data.
    void damagedFileStaysAsItWas()
    {
        SchoolDatabase school;
        school.close();
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One byte value repeated, so no valid database header is present and the file can be
        // compared byte for byte afterwards.
        const QByteArray garbage(8192, '\x17');
        f.write(garbage);
        f.close();
        kvtest::presenter().clear();
        // An encrypted file and a destroyed one look alike to the program, since both fail to open
        // with the known keys. So the password prompt appears here as well and is cancelled.
        answerDBPassword(QString());
        QVERIFY(!school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: TBO 10")});
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Neither the attempts to open the file nor the cancelled prompt may have written to it.
        QCOMPARE(f.readAll(), garbage);
    }

    // Goes through the ways in which a server refuses a connection. They share one instruction and
    // are told apart by the beginning of the content.
    void reportsServerFailures()
    {
        KV_REQUIRE_PG();
        SchoolDatabase school(SchoolDatabase::Where::Server);
        QVERIFY(school.isOpen());
        school.close();
        const TDBConnection saved = DBConnection;
        // One failure: "what" names it in the test's output, "change" spoils the global login, and
        // "expected" is the beginning of the message the user should read.
        struct Case {
            const char *what;
            std::function<void()> change;
            QString expected;
        };
        // Declared ahead of the list because the "limit" case fills it through a reference. It has
        // to stay connected after change() returns, or the limited login would have room for the
        // school again.
        std::unique_ptr<db::Connection> holder;
        const QList<Case> cases = {
            {"wrong login", [] { DBConnection.Password = QStringLiteral("falsch"); }, QStringLiteral("Zugangsdaten ungültig")},
            {"no server", [] { DBConnection.Port = 1; }, QStringLiteral("Keine Verbindung zum Datenbankserver möglich.")},
            // Said in German with what to do, never as the server's own English text.
            {"no database yet", [] { DBConnection.DataBase = QStringLiteral("kv_gibt_es_nicht"); },
             QStringLiteral("Die Datenbank <b>kv_gibt_es_nicht</b> gibt es auf dem Datenbankserver")},
            {"limit", [&] {
                 // Uses the school's own database, so the attempt is refused for the number of
                 // connections and not for a wrong name.
                 const db::ServerLogin limited = kvtest::PgTestServer::limitedLogin(saved.DataBase);
                 holder = db::Connection::openServer(limited);
                 DBConnection.User = limited.user;
                 DBConnection.Password = limited.password;
             },
             QStringLiteral("Max. zulässige Anzahl gleichzeitiger Verbindungen")},
        };
        for (const Case &c : cases) {
            // Each case starts from the working login. Otherwise the wrong password of the first
            // case would still be in force in the second, and the failures would mix.
            DBConnection = saved;
            c.change();
            kvtest::presenter().clear();
            QVERIFY2(!school.reopen(), c.what);
            QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: FDB")});
            // startsWith and not contains: the German sentence has to come first, whatever details
            // may follow it.
            QVERIFY2(kvtest::presenter().last().content.startsWith(c.expected), qPrintable(kvtest::presenter().last().content));
            QVERIFY2(!kvtest::presenter().last().content.contains(QStringLiteral("does not exist")), c.what);
            QVERIFY(gProg->FDataBase.isEmpty());
        }
        holder.reset();
        DBConnection = saved;
        // Once the login is restored and the held connection closed, the same school opens again,
        // so the failures left nothing behind in the program.
        QVERIFY(school.reopen());
    }

    void backsUpAndRestores_data() { kvtest::addEngineRows(); }
    // Backs up a school with an entry in several tables, checks how the backup files are named,
    // and restores the first one. Both engines write the same kind of backup, so the checks at the
    // end are shared.
    void backsUpAndRestores()
    {
        KV_ENGINE_ROW();
        // The time goes into the file name and the description. With a fixed clock, several
        // backups fall into the same minute on purpose and their names can be predicted.
        kvtest::FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5)));
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        db::Connection &c = school.db();
        c.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Özdemir', 'Ali')"));
        c.exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('DE', 'Deutsch')"));
        c.exec(QStringLiteral("INSERT INTO PGruppen (Bezeichnung) VALUES ('Chor')"));
        c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, 1)"));
        kvtest::presenter().clear();
        const QString file = dmData->DataBaseBackup();
        // The pattern is KV7_, the school's name, then date and time: 31 January 2024, 14:05 gives
        // "_20240131-1405".
        const QString expected = school.dataDir() + QStringLiteral("Backup/KV7_") + school.name() + QStringLiteral("_20240131-1405.bkp");
        QCOMPARE(file, expected);
        QVERIFY(QFile::exists(file));
        QVERIFY(shown(QDir::toNativeSeparators(file)));
        // a second backup in the same minute keeps the first
        const QString second = dmData->DataBaseBackup();
        // The result must be another file, and both must exist: a backup is not overwritten by a
        // later one of the same minute.
        QVERIFY(second != file && QFile::exists(second) && QFile::exists(file));
        // With every numbered name of that minute taken, the backup takes a name no
        // one could predict, chosen in one place, and the box names that file.
        for (int n = 3; n <= 100; ++n)
            QVERIFY(os::writePrivateFile(file.chopped(4) + QStringLiteral("_%1.bkp").arg(n), "belegt"));
        kvtest::presenter().clear();
        // By now the plain name, the one with "_2" and, through the loop above, "_3" to "_100" are
        // taken. This backup therefore has to leave the numbering.
        const QString frei = dmData->DataBaseBackup();
        // After the time come an underscore and six letters or digits. The name itself cannot be
        // foreseen, so only its form is checked.
        static const QRegularExpression zufall(QStringLiteral("_20240131-1405_[A-Za-z0-9]{6}\\.bkp$"));
        QVERIFY2(zufall.match(frei).hasMatch(), qPrintable(frei));
        // The file has to be an ordinary one belonging to this user, not a link or something that
        // another account placed there.
        QVERIFY(os::isOwnRegularFile(frei));
        // Filtered by ".bkp", exactly one message is left. The names tried before must not be
        // shown, only the file that was really written.
        const QStringList gezeigt = messages().filter(QStringLiteral(".bkp"));
        QCOMPARE(gezeigt.size(), 1);
        QVERIFY2(gezeigt.first().contains(QDir::toNativeSeparators(frei)), qPrintable(gezeigt.first()));
        // The part before "#" is what a restore later uses as the name of the folder;
        // namesRestoreFolders tests that reverse direction.
        QCOMPARE(TdmData::BackupDescription(QStringLiteral("Musterschule"), QDateTime(QDate(2024, 1, 31), QTime(14, 5))),
                 QStringLiteral("Musterschule # Datenbanksicherung 31.01.2024 14:05"));

        // restore into the data folder: the description names the folder "Testschule" or the server database
        school.close();
        // Server backups too are restored into a school file below the data folder, in a folder
        // with the name of the database. That is why the checks below open this file in both
        // engine rows.
        const QString target = school.dataDir() + school.name() + QStringLiteral("/Schuldaten.db");
        // Only the local school already has a file at the target, so only there does the question
        // about replacing it arise.
        if (school.where() == SchoolDatabase::Where::Local) {
            kvtest::presenter().clear();
            // The refusal comes first: button 2 has to leave everything in place and make the
            // restore return false.
            kvtest::presenter().answerButton(2);  // keep the existing database
            QVERIFY(!dmData->DataBaseRestore(file));
            QVERIFY(shown(QStringLiteral("ist bereits vorhanden")));
            // Empties the pupils' table of the existing database. The pupil found after the
            // restore can then come only from the backup.
            raw(school)->exec(QStringLiteral("DELETE FROM Schueler"));
            kvtest::presenter().answerButton(1);
        }
        kvtest::presenter().clear();
        if (school.where() == SchoolDatabase::Where::Local)
            kvtest::presenter().answerButton(1);
        QVERIFY(dmData->DataBaseRestore(file));
        QVERIFY2(!shown(QStringLiteral("Fehler")), qPrintable(messages().join('\n')));
        auto restored = db::Connection::openFile(target, db::KeyRequest{{gProg->DefaultPW}, {}});
        // The name with its umlaut shows that the text came through unharmed, and the counts below
        // cover a subject, a membership and the long list of states.
        QCOMPARE(restored->scalar(QStringLiteral("SELECT Name FROM Schueler")).toString(), QStringLiteral("Özdemir"));
        QCOMPARE(restored->scalar(QStringLiteral("SELECT COUNT(*) FROM Faecher")).toInt(), 1);
        QCOMPARE(restored->scalar(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB")).toInt(), 1);
        QCOMPARE(restored->scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie = 'STAAT'")).toInt(), 253);
        // Closes the test's own connection before the school opens the same file.
        restored.reset();
        // the restored local database opens as it was
        if (school.where() == SchoolDatabase::Where::Local) {
            QVERIFY(school.reopen());
            QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 1);
        }
    }

    // A restore whose final rename fails keeps the old database; one cut short
    // between its two renames (a crash) is finished at the next start.
    void restoreSwapsSafely_data() { kvtest::addEngineRows(); }
    // Interrupts a restore at its most delicate point, once by a rename that fails and once by an
    // abrupt end, and checks that one complete database is there afterwards in both cases.
    void restoreSwapsSafely()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Özdemir', 'Ali')"));
        kvtest::presenter().clear();
        const QString file = dmData->DataBaseBackup();
        QVERIFY(QFile::exists(file));
        school.close();
        // The database now in place carries a mark the backup lacks.
        const QString target = school.dataDir() + school.name() + QStringLiteral("/Schuldaten.db");
        // In the server row there is no local folder yet, and openFile on the next line creates
        // the file. So both rows start with an existing database that the restore has to replace.
        QDir().mkpath(QFileInfo(target).absolutePath());
        db::Connection::openFile(target, db::KeyRequest{{gProg->DefaultPW}, {}})->exec(QStringLiteral("CREATE TABLE Marke (x TEXT)"));
        // Tells the two databases apart: with the mark it is the one that was in place, without it
        // the one from the backup.
        auto hasMark = [&target] {
            return db::Connection::openFile(target, db::KeyRequest{{gProg->DefaultPW}, {}})->tableExists(QStringLiteral("Marke"));
        };
        // The restore first builds the new database under this name beside the target and renames
        // it only when it is complete.
        const QString restoring = target + QStringLiteral(".restore");
        // Stands for the sudden end of the program. As a type of its own, unrelated to db::Error
        // and std::exception, it passes through handlers for those instead of being treated as an
        // ordinary failure.
        struct Crash {};
        bool crash = false;
        // Takes over the renames of the swap. Only the last one, from the finished new file to the
        // target, is disturbed: it fails with false or throws, depending on "crash". The others
        // are carried out, so the old database has already been moved aside when this happens.
        ZLSwapRenameHook() = [&](const QString &from, const QString &to) {
            if (from == restoring && to == target) {
                if (crash)
                    throw Crash{};
                return false;
            }
            return QDir().rename(from, to);
        };
        // Lists what an unfinished swap could leave: names with a leading dot and names ending in
        // ".restore". The dot entries are hidden on Unix, hence QDir::Hidden.
        auto hidden = [&target] {
            return QDir(QFileInfo(target).absolutePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("^\\.|\\.restore$")));
        };

        kvtest::presenter().clear();
        kvtest::presenter().answerButton(1);  // replace the existing database
        QVERIFY(!dmData->DataBaseRestore(file));
        QVERIFY(shown(QStringLiteral("Fehler beim Wiederherstellen der Datenbank")));
        // The old database had been moved aside and is back in its place, recognised by its mark.
        // The new file and the name used for moving aside are both gone.
        QVERIFY(hasMark());
        QCOMPARE(hidden(), QStringList());

        crash = true;
        kvtest::presenter().clear();
        kvtest::presenter().answerButton(1);
        // The exception leaves DataBaseRestore in the middle of its work, so no code after the
        // rename puts things in order. That is the state a crash leaves on the disk.
        QVERIFY_THROWS_EXCEPTION(Crash, dmData->DataBaseRestore(file));
        // The hook has to be removed before the recovery, which carries out the same rename and
        // must be able to succeed now.
        ZLSwapRenameHook() = nullptr;
        // Between the two renames the target does not exist at all: the old file has left its
        // place, the new one has not arrived. An opening at this point could take the school for
        // an empty one.
        QVERIFY(!QFile::exists(target));
        kvtest::presenter().clear();
        QVERIFY(dmData->RecoverInterruptedSwaps());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Unterbrochener Vorgang")});
        QVERIFY(shown(QStringLiteral("Jetzt abgeschlossen:<br>- Wiederherstellung der Datenbank ") + school.name()));
        // The swap was completed and not undone, for the new file was already whole. So the mark
        // is gone and the pupil from the backup is there.
        QVERIFY(!hasMark());
        QCOMPARE(db::Connection::openFile(target, db::KeyRequest{{gProg->DefaultPW}, {}})
                     ->scalar(QStringLiteral("SELECT Name FROM Schueler")).toString(),
                 QStringLiteral("Özdemir"));
        QCOMPARE(hidden(), QStringList());
        kvtest::presenter().clear();
        // Returns false because there is nothing left to recover; the recovery can run at each
        // start without repeating itself.
        QVERIFY(!dmData->RecoverInterruptedSwaps());
    }

    // A restore that ended while it copied leaves its new file with a hot journal
    // beside it. It never takes the school's place: the next start removes it and
    // its journal (the backup is untouched) and says that the restore must be
    // repeated. The copy of a program that still runs is left alone.
    void unfinishedRestoreIsRemoved_data()
    {
        // "schoolThere" says whether a database exists beside the unfinished copy, "stillCopying"
        // whether the copy belongs to a running program.
        QTest::addColumn<bool>("schoolThere");
        QTest::addColumn<bool>("stillCopying");
        QTest::newRow("new machine") << false << false;
        QTest::newRow("over the school") << true << false;
        QTest::newRow("another program still copies") << false << true;
    }
    void unfinishedRestoreIsRemoved()
    {
        QFETCH(bool, schoolThere);
        QFETCH(bool, stillCopying);
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Berg', 'Anna')"));
        kvtest::presenter().clear();
        const QString backupFile = dmData->DataBaseBackup();
        QVERIFY(QFile::exists(backupFile));
        // The backup is read once at the beginning to be compared byte for byte at the end, as it
        // may be the only complete copy of the data.
        const QByteArray backupBytes = [&backupFile] {
            QFile f(backupFile);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        school.close();
        const QString target = school.folder() + QStringLiteral("/Schuldaten.db");
        const QString partial = target + QStringLiteral(".restore");
        // The contents of the copy are not the point. What marks it as unfinished is the journal
        // beside it, whose presence means that the last transaction was not brought to an end.
        QVERIFY(QFile::copy(target, partial));
        QFile journal(partial + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write(QByteArray(4096, '\x5a')) == 4096);
        journal.close();
        if (!schoolThere)
            QVERIFY(QFile::remove(target));
        // An optional, so that the lock is taken in one row only and then held until the end of
        // the function. There the test itself plays the program that is still copying; in the
        // other rows a lock left by a crashed process is written instead.
        std::optional<os::WorkLock> copying;
        if (stillCopying)
            copying.emplace(partial);
        else
            QVERIFY(kvtest::writeCrashedLock(partial));

        kvtest::presenter().clear();
        const bool said = dmData->RecoverInterruptedSwaps();
        // The school's own file is neither created nor removed by the recovery, whichever row is
        // running.
        QCOMPARE(QFileInfo::exists(target), schoolThere);
        // Copy and journal share one fate. Removing the file alone would leave a journal that
        // SQLite could later apply to a new file of the same name.
        QCOMPARE(QFileInfo::exists(partial), stillCopying);
        QCOMPARE(QFileInfo::exists(partial + QStringLiteral("-journal")), stillCopying);
        if (stillCopying) {
            // Work of a running program is no interruption: nothing is reported, nothing is
            // touched, and the remaining checks do not apply.
            QVERIFY(!said);
            QCOMPARE(messages(), QStringList());
            return;
        }
        QVERIFY(said);
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Unterbrochener Vorgang")});
        QVERIFY2(shown(QStringLiteral("Nicht zu Ende geführt")), qPrintable(messages().join('\n')));
        QVERIFY(shown(QStringLiteral("bitte den Vorgang wiederholen:<br>- Wiederherstellung der Datenbank ") + school.name()));
        // This case must be worded differently from the completed swap in restoreSwapsSafely,
        // since here the user has to act.
        QVERIFY(!shown(QStringLiteral("Jetzt abgeschlossen")));
        QCOMPARE(kvtest::presenter().last().icon, ui::Icon::Warning);
        // The pattern also finds journals, copies and other files that begin with the name of the
        // database. At most the database itself may be left.
        QCOMPARE(QDir(school.folder()).entryList({QStringLiteral("Schuldaten.db*")}, QDir::Files | QDir::Hidden),
                 schoolThere ? QStringList{QStringLiteral("Schuldaten.db")} : QStringList());
        QFile backup(backupFile);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), backupBytes);
        if (schoolThere) {
            QVERIFY(school.reopen());
            QCOMPARE(school.db().scalar(QStringLiteral("SELECT Name FROM Schueler")).toString(), QStringLiteral("Berg"));
        }
        // Said once: the next start finds nothing.
        kvtest::presenter().clear();
        QVERIFY(!dmData->RecoverInterruptedSwaps());
    }

    // What a backup cut short leaves in the backup folder goes at the next start;
    // complete backups and a backup being written by a running program stay.
    void unfinishedBackupsAreRemoved()
    {
        SchoolDatabase school;
        const QString folder = school.dataDir() + QStringLiteral("Backup/");
        QDir().mkpath(folder);
        // Creates a file with one byte and returns its full path. The file is closed at the end of
        // the lambda, so the recovery finds it finished on the disk.
        auto write = [&folder](const QString &name) {
            QFile f(folder + name);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            return folder + name;
        };
        // Both finished forms of a backup, .bkp and .zip. They follow the program's naming and
        // still must not be taken for leftovers.
        const QString complete = write(QStringLiteral("KV7_Testschule_20240131-1405.bkp"));
        const QString zip = write(QStringLiteral("KV7_Testschule_20240131_1405.zip"));
        const QString partialBkp = write(QStringLiteral("KV7_Testschule_20240131-1406.bkp.part"));
        const QString partialJournal = write(QStringLiteral("KV7_Testschule_20240131-1406.bkp.part-journal"));
        // A ZIP archive is written as the private writer's hidden copy, named with its run.
        const QString partialZip = write(QStringLiteral(".kvtmp-") + kvtest::crashedScratchMark() + QStringLiteral("-aB3dE9"));
        // Carries the mark of the running test process, in contrast to the file above with the
        // mark of a crashed one. By that mark the cleaning tells work in progress from a leftover.
        const QString busyZip = write(QStringLiteral(".kvtmp-") + os::scratchMark() + QStringLiteral("-Zz9Yy8"));
        // The program's crashed work carries its lock; a look-alike of the user's has none.
        QVERIFY(kvtest::writeCrashedLock(partialBkp));
        const QString usersOwn = write(QStringLiteral("Fotos Klassenfahrt.zip.backup"));
        school.close();
        kvtest::presenter().clear();
        // Returns false and says nothing: a backup that was cut short did no harm to the school,
        // so the user is not troubled with it.
        QVERIFY(!dmData->RecoverInterruptedSwaps());
        for (const QString &gone : {partialBkp, partialJournal, partialZip})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString &kept : {complete, zip, busyZip, usersOwn})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
    }

    // A second engine backup in one minute, into a folder whose name holds ".bkp".
    void backupNamesChangeOnlyTheFileName_data() { kvtest::addEngineRows(); }
    void backupNamesChangeOnlyTheFileName()
    {
        KV_ENGINE_ROW();
        kvtest::FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5)));
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // The folder itself is called "x.bkp". If the number were put before the first ".bkp" of
        // the whole path, it would change the folder's name instead of the file's.
        const QString folder = school.caseFolder().file(QStringLiteral("x.bkp"));
        gProg->SetBackupDir(folder);
        kvtest::presenter().clear();
        const QString first = dmData->DataBaseBackup();
        const QString second = dmData->DataBaseBackup();
        const QString name = QStringLiteral("KV7_") + school.name() + QStringLiteral("_20240131-1405");
        QCOMPARE(QFileInfo(first).fileName(), name + QStringLiteral(".bkp"));
        QCOMPARE(QFileInfo(second).fileName(), name + QStringLiteral("_2.bkp"));
        // The complete listing shows that both backups are in the chosen folder and that no
        // partial file was left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{name + QStringLiteral(".bkp"), name + QStringLiteral("_2.bkp")}));
        QVERIFY2(!shown(QStringLiteral("Datenbankfehler")), qPrintable(messages().join('\n')));
    }

    // A school folder that holds files but lost its database file gets an empty
    // database only when the user says so; an empty folder (a new school) is not asked about.
    void folderWithoutDatabaseAsks()
    {
        // Three situations in one test: the user declines, the user agrees, and a folder that is
        // empty from the start.
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Berg', 'Anna')"));
        school.close();
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        QVERIFY(QFile::remove(file));
        // One photo in a subfolder is enough for the folder to count as a used one, from which the
        // database has been lost.
        QFile photo(school.folder() + QStringLiteral("/Bilder/foto.jpg"));
        QVERIFY(QDir().mkpath(QFileInfo(photo).absolutePath()) && photo.open(QIODevice::WriteOnly));
        photo.close();

        kvtest::presenter().clear();
        // Button 2 declines. The opening then fails with just the question shown, and the program
        // forgets the chosen school.
        kvtest::presenter().answerButton(2);
        QVERIFY(!school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankdatei fehlt")});
        QVERIFY(!QFile::exists(file));
        QVERIFY(gProg->FAFileName.isEmpty());
        // Repair and password change never create it either.
        kvtest::presenter().clear();
        // The folder is passed explicitly because the program has no current school after the
        // refusal. Both functions work on an existing file and must not create an empty one by
        // opening it.
        QVERIFY(!dmData->DBRepair(school.folder()));
        QVERIFY(!dmData->DBSetPassword(QStringLiteral("x"), school.folder()));
        QVERIFY(!QFile::exists(file));

        kvtest::presenter().clear();
        kvtest::presenter().answerButton(1);
        QVERIFY(school.reopen());
        // The new database is empty, as the pupil was in the deleted file. The photo stays:
        // agreeing creates a file and clears nothing away.
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 0);
        QVERIFY(QFile::exists(school.folder() + QStringLiteral("/Bilder/foto.jpg")));

        school.close();
        QDir().mkpath(school.dataDir() + QStringLiteral("Neue Schule"));
        // The names are set by hand and DBOpen is called directly, because school.reopen() is for
        // the test's own school and not for this second one.
        gProg->FAFileName = QStringLiteral("Neue Schule");
        gProg->FDataBase = QStringLiteral("Neue Schule");
        kvtest::presenter().clear();
        dmData->DBOpen();
        QVERIFY2(gProg->DBOpen, qPrintable(messages().join('\n')));
        QVERIFY(QFile::exists(school.dataDir() + QStringLiteral("Neue Schule/Schuldaten.db")));
        QCOMPARE(messageInstructions(), QStringList());
    }

    // A school that an older run left moved aside (".replaced-") goes back
    // before it is opened, instead of getting a new empty database.
    void schoolLeftAsideComesBackOnOpening()
    {
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Berg', 'Anna')"));
        school.close();
        // Imitates the first half of an exchange of whole folders: the old one has been renamed
        // and nothing has taken its place.
        QVERIFY(QDir().rename(school.folder(), school.dataDir() + QStringLiteral(".replaced-Testschule-a1B2c3")));
        // The folder prepared for the new contents ends in the same six characters as the one
        // moved aside, which shows that the two belong together. It is empty, so there is nothing
        // to complete.
        QVERIFY(QDir().mkpath(school.dataDir() + QStringLiteral(".restore-a1B2c3")));
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Unterbrochener Vorgang")});
        // Here the exchange is undone, unlike in restoreSwapsSafely, where the finished new
        // database is put in place.
        QVERIFY(shown(QStringLiteral("Rückgängig gemacht")));
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 1);
        // Both dot folders have to be gone: the old school is back under its name and the empty
        // preparation has been removed.
        QCOMPARE(QDir(school.dataDir()).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void refusesUnusableBackups()
    {
        SchoolDatabase school;
        // 4096 equal letters are no database. As with a damaged school file, the program cannot
        // tell this from an unknown key and asks for one, which is why a dialog is answered below.
        const QString junk = school.caseFolder().write(QStringLiteral("junk.bkp"), QByteArray(4096, 'j'));
        kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });  // key prompt
        QVERIFY(!dmData->DataBaseRestore(junk));
        QVERIFY(shown(QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten")));
        // A path without a file is refused as well, and no message is checked for it.
        QVERIFY(!dmData->DataBaseRestore(school.caseFolder().file(QStringLiteral("fehlt.bkp"))));
        // a description that points outside the data folder restores nowhere
        auto c = db::Connection::openFile(school.caseFolder().file(QStringLiteral("evil.bkp")), db::KeyRequest{{gProg->DefaultPW}, {}});
        // A backup built by hand with the table that describes it. The file opens with the default
        // key, so the refusal below must come from the description and not from the file.
        c->exec(QStringLiteral("CREATE TABLE ZLSicherung (Beschreibung TEXT, Tabellen TEXT, Zeitpunkt TEXT)"));
        c->exec(QStringLiteral("INSERT INTO ZLSicherung VALUES ('.. # x', 'Schueler', '')"));
        c.reset();
        kvtest::presenter().clear();
        QVERIFY(!dmData->DataBaseRestore(school.caseFolder().file(QStringLiteral("evil.bkp"))));
        QVERIFY(shown(QStringLiteral("keine verwendbaren Daten")));
        // The folder name before "#" is "..", which would lead from the data folder to the one
        // above it. Nothing may have been written there.
        QVERIFY(!QFile::exists(school.dataDir() + QStringLiteral("../Schuldaten.db")));
    }

    void namesRestoreFolders_data()
    {
        // An empty folder means that the description is refused. DataBaseRestore then has no
        // target.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("folder");
        // The name is what stands before "#", without the blanks around it; the rest with date and
        // time is dropped.
        QTest::newRow("name part") << "Schule A # Datenbanksicherung 31.01.2024 14:05" << "Schule A";
        QTest::newRow("no hash") << "  Ganze Beschreibung " << "Ganze Beschreibung";
        // An empty description gets a substitute name and is not refused, so a backup without a
        // description can still be restored.
        QTest::newRow("empty") << "" << "Wiederherstellung";
        // ü becomes "ue", ö becomes "oe", ß becomes "ss", and the slash becomes a hyphen, so that
        // the name is one single folder on each platform.
        QTest::newRow("umlauts and slash") << "Schüler/Größe # x" << "Schueler-Groesse";
        // The result is empty and not the substitute name: a name that leads upwards is refused,
        // not corrected.
        QTest::newRow("dot dot") << ".. # x" << "";
        QTest::newRow("hidden") << ".versteckt" << "";
        QTest::newRow("separators") << "../../etc # x" << "..-..-etc";
    }
    void namesRestoreFolders()
    {
        QFETCH(QString, description);
        QFETCH(QString, folder);
        // A static function without a database behind it, so the rows need no school.
        const QString name = TdmData::RestoreFolderName(description);
        // In this row the expected text merely selects another check. Either answer is accepted, a
        // refusal or a name without a slash, since both keep the restore inside the data folder.
        if (folder == QLatin1String("..-..-etc"))
            QVERIFY(name.isEmpty() || !name.contains(QLatin1Char('/')));
        else
            QCOMPARE(name, folder);
    }

    // Pupils without a GUID (none, empty or blank) get one each; where another machine
    // gives one meanwhile, its GUID stays, so both machines name the pupil alike.
    void givesGuidsOnlyWhereNone_data() { kvtest::addEngineRows(); }
    // Two machines give out GUIDs at the same time. The function must check again when writing
    // whether the pupil still has none, for what it read before may be out of date.
    void givesGuidsOnlyWhereNone()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        db::Connection &c = school.db();
        const QString eigene = QStringLiteral("{0A0B0C0D-1111-2222-3333-444455556666}");
        const QString andere = QStringLiteral("{99999999-8888-7777-6666-555544443333}");
        QList<qint64> ohne;
        // Four pupils without a usable GUID: NULL, an empty text, blanks, and NULL again. The
        // first one is left to the other machine.
        for (const QVariant &guid : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("   ")), QVariant()})
            ohne << c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, GUID) VALUES ('Ohne', 'Kim', '4a', :G)"),
                             {{QStringLiteral("G"), guid}});
        const qint64 mit = c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, GUID) VALUES ('Mit', 'Ida', '4a', :G)"),
                                    {{QStringLiteral("G"), eigene}});
        int vergeben = 0;
        {
            // The other machine gives the first pupil his GUID and keeps it uncommitted a moment:
            // this machine has read him as one without by then.
            kvtest::AndererHaeltOffen anderer([&c] { return kvtest::zweiterArbeitsplatz(c); },
                                              [&](db::Connection &b) {
                                                  b.exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S"),
                                                         {{QStringLiteral("G"), andere}, {QStringLiteral("S"), ohne.first()}});
                                              },
                                              std::chrono::milliseconds(400));
            // Called while the other change is still uncommitted, and returns how many GUIDs it
            // gave out itself.
            vergeben = SchuelerGuidsVergeben(c);
            QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        }
        // Three of the four: the first pupil received his GUID from the other machine and must not
        // be counted here.
        QCOMPARE(vergeben, 3);
        const auto guidVon = [&c](qint64 id) {
            return c.scalar(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), id}}).toString();
        };
        QCOMPARE(guidVon(ohne.first()), andere);
        QCOMPARE(guidVon(mit), eigene);
        QSet<QString> guids{andere, eigene};
        // Starts with the second pupil, because the first one has the other machine's GUID.
        for (const qint64 id : ohne.mid(1)) {
            const QString g = guidVon(id);
            // 38 characters are the usual form with braces: 32 hexadecimal digits, 4 hyphens and 2
            // braces.
            QVERIFY2(g.size() == 38 && g.startsWith(QLatin1Char('{')), qPrintable(g));
            guids.insert(g);
        }
        // The two known GUIDs and the three new ones. A set drops duplicates, so five entries mean
        // that no two pupils share one.
        QCOMPARE(guids.size(), 5);
        // A second call finds no pupil without a GUID and changes nothing.
        QCOMPARE(SchuelerGuidsVergeben(c), 0);
    }

    void checksAndDeletesPupils_data() { kvtest::addEngineRows(); }
    // Gives one pupil an entry in each dependent table and checks after the deletion that these
    // went along, but not the data of others.
    void checksAndDeletesPupils()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const db::Params anna{{"Name", QStringLiteral("Müller")}, {"Vorname", QStringLiteral("Anna")},
                              {"Geburtsdatum", QDate(2015, 2, 1)}, {"Klasse", QStringLiteral("4a")}, {"Stufe", 4},
                              {"M", false}, {"Unbekannt", 1}};
        db::Connection &c = school.db();
        const int id = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Geburtsdatum, Klasse) VALUES"
                                                   " (:N, :V, :G, :K)"),
                                    {{QStringLiteral("N"), anna.value("Name")},
                                     {QStringLiteral("V"), anna.value("Vorname")},
                                     {QStringLiteral("G"), anna.value("Geburtsdatum")},
                                     {QStringLiteral("K"), anna.value("Klasse")}}));
        QVERIFY(id > 0);
        // a report card row of the current half-year
        const db::Params z = dmData->ZeugnisNewRecord();
        QCOMPARE(z.value("GUID").toString().size(), 38);
        QVERIFY(z.value("GUID").toString().startsWith(QLatin1Char('{')));
        // deleting takes report cards, documents, absences and memberships along, in one transaction
        c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, GUID) VALUES (:id, :g)"), {{"id", id}, {"g", z.value("GUID")}});
        c.exec(QStringLiteral("INSERT INTO Dokumente (PID) VALUES (:id)"), {{"id", id}});
        c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID) VALUES (:id)"), {{"id", id}});
        c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, :id)"), {{"id", id}});
        // A card for the next number, for which there is no pupil. It has to survive and shows
        // that the deletion is limited to the given ID.
        c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID) VALUES (:id)"), {{"id", id + 1}});
        QVERIFY(dmData->SchuelerDelete(id));
        for (const char *t : {"Schueler", "Dokumente", "Fehlzeiten", "PGruppen_MB"})
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0);
        // The one card left is that of the other number; both the pupil and his own card are gone.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt(), 1);
    }

    void installsSampleSchool()
    {
        SchoolDatabase school;
        school.close();
        // Installs the sample school below the data folder without opening it, which is why the
        // names are set by hand before DBOpen().
        dmData->DBCreateMusterdaten();
        QVERIFY(messages().isEmpty());
        gProg->FAFileName = QStringLiteral("Musterschule");
        gProg->FDataBase.clear();
        dmData->DBOpen();
        QVERIFY(gProg->DBOpen);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // From here on the test school's db() reads the sample school, since that is the one the
        // data module has open.
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 24);
        // two half-years' cards, the first-graders only since their enrolment
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt(), 42);
        QVERIFY(QFile::exists(school.dataDir() + QStringLiteral("Musterschule/Lernfelder.txt")));
#ifndef Q_OS_WIN
        // Files copied from the program's own stock get private permissions too and do not keep
        // those of their source.
        QCOMPARE(unixMode(school.dataDir() + QStringLiteral("Musterschule/Lernfelder.txt")), 0600);
#endif
        // The school's own record and coat of arms, and cards that name it.
        QCOMPARE(gSchule->schulname1, QStringLiteral("Grundschule am Lindenhof"));
        QCOMPARE(gSchule->ort, QStringLiteral("Musterstadt"));
        QVERIFY(!gSchule->LeitungName.isEmpty() && !gSchule->Telefon.isEmpty());
        // QImage is null when a file is absent or cannot be read as a picture, so this one check
        // covers both.
        QVERIFY(!QImage(school.dataDir() + QStringLiteral("Musterschule/wappen.bmp")).isNull());
        wp::Document karte;
        // The first card by its ID is loaded as a document. The name of the school has to be
        // inside the card and not just in the school's record.
        QVERIFY(wp::load(karte, school.db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse ORDER BY ID")).toByteArray()));
        QCOMPARE(wp::fieldText(karte, QStringLiteral("Schulname1@schule")).value_or(QString()),
                 QStringLiteral("Grundschule am Lindenhof"));
    }

    // A school file put into the data folder by hand opens only when it holds
    // nothing the engine would run by itself; the file stays as it was.
    void opensOnlyASchoolFileWithoutForeignObjects_data()
    {
        // An empty reason means that the file has to open. Otherwise the text names the kind of
        // the foreign object and its own name, as the user is to read it.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        // A trigger runs on its own as soon as the program changes a pupil; this one would delete
        // report cards then.
        QTest::newRow("trigger") << "CREATE TRIGGER t AFTER UPDATE ON Schueler BEGIN DELETE FROM Zeugnisse; END"
                                 << "einen Trigger „t“";
        QTest::newRow("view") << "CREATE VIEW v AS SELECT * FROM Schueler" << "eine Sicht „v“";
        QTest::newRow("unknown table") << "CREATE TABLE Fremd (x TEXT)" << "eine unbekannte Tabelle „Fremd“";
        // This table is unknown to the current schema too, but it belonged to old versions of the
        // program and is therefore let through.
        QTest::newRow("old text-module table") << "CREATE TABLE Textbausteingruppen (x TEXT)" << "";
    }
    void opensOnlyASchoolFileWithoutForeignObjects()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        SchoolDatabase school;
        school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname) VALUES ('Berg', 'Anna')"));
        // The statement is executed while the school is open, and the objects are looked at only
        // at the next opening.
        school.db().exec(statement);
        school.close();
        const QString file = school.folder() + QStringLiteral("/") + TdmData::DatabaseFileName();
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // Read after closing, when the contents of the file are final. Otherwise the comparison at
        // the end would include changes made by the closing itself.
        const QByteArray bytes = before.readAll();
        before.close();
        kvtest::presenter().clear();
        QCOMPARE(school.reopen(), reason.isEmpty());
        if (reason.isEmpty()) {
            QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
            // A school that opens may be changed in the process, so comparing the bytes makes
            // sense only for the refused ones.
            return;
        }
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: FDB")});
        QVERIFY2(shown(reason), qPrintable(messages().join('\n')));
        QVERIFY(gProg->FAFileName.isEmpty());
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The refusal comes before anything is written, so no repair, stamp or default list has
        // reached the file.
        QCOMPARE(after.readAll(), bytes);
    }

#ifndef Q_OS_WIN
    // Folders, databases and backups made before private modes came are narrowed
    // when the school opens, silently; others' files are not touched.
    void openingNarrowsOldModes()
    {
        // Creates a school and a backup, widens their permissions to what older versions left, and
        // expects the next opening to take them back.
        SchoolDatabase school;
        const QString backup = dmData->DataBaseBackup();
        QVERIFY(QFile::exists(backup));
        school.close();
        const QString folder = school.folder();
        const QString file = folder + QStringLiteral("/") + TdmData::DatabaseFileName();
        // Follows the program's naming for ZIP backups, and the name is what makes it one of the
        // program's files. Its content is empty and plays no part.
        const QString zip = QFileInfo(backup).absolutePath() + QStringLiteral("/KV7_") + school.name() +
                            QStringLiteral("_20240131_1405.zip");
        const QString other = QFileInfo(backup).absolutePath() + QStringLiteral("/Notiz.txt");
        for (const QString &f : {zip, other}) {
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
        // 0755 lets other accounts list the folder, and 0644 below lets them read the files.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const QString &f : {file, backup, zip, other})
            QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // A folder needs the execute bit to be entered, hence 0700 for it and 0600 for the files.
        QCOMPARE(unixMode(folder), 0700);
        QCOMPARE(unixMode(file), 0600);
        QCOMPARE(unixMode(backup), 0600);
        QCOMPARE(unixMode(zip), 0600);
        // The note lies in the same folder but is not named like a backup. It keeps 0644, because
        // the program narrows its own files only.
        QCOMPARE(unixMode(other), 0644);
    }
#endif

#ifndef Q_OS_WIN
    // Two accounts of one office computer keep a school in a folder their staff group
    // shares: opening it as its owner takes only the world's access away and leaves
    // the group's, so the colleague goes on working in it. In the owner's own folder
    // the school stays the owner's alone, and the colleague is told whose it is and
    // what to do.
    void staffGroupKeepsItsSchool_data()
    {
        // The first two columns describe the folder as found, the next two the modes expected
        // after the owner has opened the school, and the last one whether a colleague can then
        // still work in it.
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("staffGroup");
        QTest::addColumn<int>("folderAfter");
        QTest::addColumn<int>("fileAfter");
        QTest::addColumn<bool>("colleagueWorks");
        // Only the rights of the others go: 02775 becomes 02770, and the file goes from 0664 to
        // 0660. The set-group-ID bit has to stay, because it hands the group on to new files in
        // the folder.
        QTest::newRow("set-group-ID staff folder") << 02775 << true << 02770 << 0660 << true;
        QTest::newRow("staff folder") << 0775 << true << 0770 << 0660 << true;
        // The group can read but not write here, so it is no shared workplace. The group's access
        // is taken away as well, and the colleague is kept out.
        QTest::newRow("staff may only read") << 0755 << true << 0700 << 0600 << false;
        // The same mode as a staff folder, but the group is the owner's own one. The mode alone
        // therefore does not decide; the group counts too.
        QTest::newRow("own folder") << 0775 << false << 0700 << 0600 << false;
    }
    void staffGroupKeepsItsSchool()
    {
        KV_REQUIRE_ANDERES_KONTO();
        QFETCH(int, folderMode);
        QFETCH(bool, staffGroup);
        QFETCH(int, folderAfter);
        QFETCH(int, fileAfter);
        QFETCH(bool, colleagueWorks);
        const gid_t staff = 4242;  // the staff group both accounts belong to
        // Masks with 07777 instead of the 0777 of unixMode(), as the set-group-ID bit is part of
        // what this test checks.
        const auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // The group is set before the mode, since chown may clear the set-group-ID bit. uid_t(-1)
        // leaves the owner as it is.
        const auto give = [](const QString &path, gid_t group, int m) {
            const QByteArray name = QFile::encodeName(path);
            return ::chown(name.constData(), uid_t(-1), group) == 0 && ::chmod(name.constData(), mode_t(m)) == 0;
        };
        SchoolDatabase school;
        for (const QString &name : {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cem")})
            school.db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Albers', :V, '4a')"),
                             {{QStringLiteral("V"), name}});
        school.close();
        const QString folder = school.folder();
        const QString file = folder + QStringLiteral("/") + TdmData::DatabaseFileName();
        const QString data = QFileInfo(folder).absolutePath();
        // The colleague reaches the data folder as on a staff share: through the
        // test's own folder (opened for passing only); the ones above it must let him.
        const QString root = school.caseFolder().path();
        // Climbs from the parent of the test's folder up to the root. Each folder on the way needs
        // the execute bit for others (01), or the colleague could not reach the school for reasons
        // outside this test. cdUp() fails at the top and ends the loop.
        for (QDir up(QFileInfo(root).absolutePath());; ) {
            if (!(mode(up.absolutePath()) & 01))
                QSKIP("the temporary folder does not let another account pass");
            if (!up.cdUp())
                break;
        }
        // 0711 lets others pass through the folder without listing it. It is set back to 0700 at
        // the end.
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0711) == 0);
        const gid_t group = staffGroup ? staff : ::getgid();
        // The data folder, the school's folder and the file all belong to the same group, as they
        // would on a real share; the file starts with 0664 in each row.
        QVERIFY(give(data, group, folderMode));
        QVERIFY(give(folder, group, folderMode));
        QVERIFY(give(file, group, 0664));
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(mode(folder), folderAfter);
        QCOMPARE(mode(file), fileAfter);
        QCOMPARE(mode(data), folderMode);  // the staff's own folder is left as it is
        school.close();

        // The colleague: another account, in the staff group, in a process of its own.
        const auto asColleague = [&](const std::function<int()> &work) {
            // Output still in the buffers would be copied by fork() and could appear twice.
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(30);
                // The order matters: groups and group ID must be set while the process is still
                // root, for after setuid() it may no longer change them. setgroups() replaces the
                // inherited groups by the staff group alone. _exit() then ends the child without
                // running the parent's destructors, which would otherwise remove the test's
                // folder.
                const gid_t groups[] = {staff};
                if (::setgroups(1, groups) != 0 || ::setgid(kvtest::AnderesKontoUid) != 0 ||
                    ::setuid(kvtest::AnderesKontoUid) != 0)
                    ::_exit(90);
                ::_exit(work());
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child that hangs is ended by the alarm after 30 seconds. It then has no exit
            // status, and 99 makes the comparison fail.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
        };
        const QString key = gProg->DefaultPW;
        // getpwuid() returns storage that a later call may overwrite, so the name is copied into
        // "owner" right away.
        const struct passwd *me = ::getpwuid(::getuid());
        QVERIFY(me);
        const QString owner = QStringLiteral("gehört dem Benutzerkonto <b>%1</b>").arg(QString::fromLocal8Bit(me->pw_name));
        // The colleague opens the file directly and inserts a pupil. A successful write is the
        // proof, since reading alone would not show that he can work in it.
        const int worked = asColleague([&] {
            try {
                auto c = db::Connection::openFile(file, db::KeyRequest{{key}, {}});
                c->exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES ('Kollege', 'Karl', '4a')"));
                return 0;
            } catch (const db::Error &) {
                return 1;
            }
        });
        QCOMPARE(worked, colleagueWorks ? 0 : 1);
        QVERIFY(school.reopen());
        // The owner opens the school after the colleague has written to it: three pupils of the
        // test, and a fourth where the colleague had access.
        QCOMPARE(school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), colleagueWorks ? 4 : 3);
        school.close();
        // Where the school keeps him out, he is told whose it is and what to do.
        const int told = asColleague([&] {
            const QString text = TdmData::ForeignSchoolText(folder);
            if (colleagueWorks)
                return text.isEmpty() ? 0 : 1;
            return text.contains(owner) &&
                           text.contains(QStringLiteral("gemeinsamen Gruppe"))
                       ? 0
                       : 1;
        });
        QCOMPARE(told, 0);
        QVERIFY(TdmData::ForeignSchoolText(folder).isEmpty());  // the owner's own school
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
    }
#endif

    void createsAndChoosesDatabases()
    {
        // The windows for creating and choosing are replaced by functions here, so the test
        // answers them without a user interface.
        SchoolDatabase school;
        QVERIFY(!dmData->DBNew(QString()));  // without the creation window nothing happens
        // Plays the user who fills in the window and confirms it; true stands for OK. Only name
        // and federal state are set.
        dmData->NewDBDialog = [](const QString &, TdmData::NewDBChoice &choice) {
            choice.Name = QStringLiteral("Neue Schule");
            choice.Bundesland = QStringLiteral("NI");
            return true;
        };
        QVERIFY(dmData->DBNew(QString()));
        QVERIFY(QFileInfo(school.dataDir() + QStringLiteral("Neue Schule")).isDir());
#ifndef Q_OS_WIN
        // Pupils' data is the user's alone on a shared computer.
        QCOMPARE(unixMode(school.dataDir() + QStringLiteral("Neue Schule")), 0700);
#endif
        // The state comes from the window. The school type, the highest grade 13, the word for a
        // group and the placeholder for the school's name were not entered and are the values used
        // without input.
        QCOMPARE(NewSchoolDefaults.Bundesland, QStringLiteral("NI"));
        QCOMPARE(NewSchoolDefaults.Schulformen, QStringLiteral("GS"));
        QCOMPARE(NewSchoolDefaults.StufeBis, 13);
        QCOMPARE(NewSchoolDefaults.Gruppenbezeichnung, QStringLiteral("Klasse"));
        QCOMPARE(NewSchoolDefaults.Schulname, QStringLiteral("<Schulname>"));
        // Success is reported by one signal and not by a message box.
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Signal).size(), 1);
        // a name that would leave the data folder creates nothing
        dmData->NewDBDialog = [](const QString &, TdmData::NewDBChoice &choice) {
            choice.Name = QStringLiteral("..");
            return true;
        };
        QVERIFY(!dmData->DBNew(QString()));
        QVERIFY(shown(QStringLiteral("Fehler 100")));
        // choosing opens the chosen database; cancelling changes nothing
        dmData->DBChooser = [](const QString &) {
            DBConnection.DataBase = QStringLiteral("Neue Schule");
            return true;
        };
        QVERIFY(dmData->DBSelect());
        QCOMPARE(gProg->FDataBase, QStringLiteral("Neue Schule"));
        QCOMPARE(dmData->GetDBDir(), school.dataDir() + QStringLiteral("Neue Schule"));
        // Creating made only the folder. Database and tables come into being at this first
        // opening.
        QVERIFY(dmData->DB().tableExists(QStringLiteral("Schueler")));
#ifndef Q_OS_WIN
        // The database file appears when the new school is first opened.
        QCOMPARE(unixMode(school.dataDir() + QStringLiteral("Neue Schule/") + TdmData::DatabaseFileName()), 0600);
#endif
        // Cancelling must neither close the open school nor change its name, so both are checked
        // afterwards.
        dmData->DBChooser = [](const QString &) { return false; };
        QVERIFY(!dmData->DBSelect());
        QVERIFY(gProg->DBOpen);
        QCOMPARE(gProg->FDataBase, QStringLiteral("Neue Schule"));
    }

    void opensReadOnlyWhenNotAllowedToWrite()
    {
        KV_REQUIRE_PG();
        SchoolDatabase school(SchoolDatabase::Where::Server);
        // A login that may connect to this database but does not own its tables.
        const db::ServerLogin limited = kvtest::PgTestServer::limitedLogin(school.name());
        // The right to read is granted table by table while the school is still open under its
        // owner. The name of the login goes through identifier(), since a name cannot be bound as
        // a parameter in SQL.
        for (const QString &t : school.db().tables())
            school.db().exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, db::Dialect::identifier(limited.user)));
        school.close();
        DBConnection.User = limited.user;
        DBConnection.Password = limited.password;
        kvtest::presenter().clear();
        // A school that cannot be written to opens all the same. The program notes this in
        // gProg->ReadOnly and tells the user once.
        QVERIFY(school.reopen());
        QVERIFY(gProg->ReadOnly);
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbank schreibgeschützt (Hinweis 120)")});
        school.close();
    }

    // The same state for a school file: without write permission on file and folder it has to open
    // for reading.
    void opensReadOnlyFolder()
    {
        SchoolDatabase school;
        school.close();
        QFile file(school.folder() + QStringLiteral("/Schuldaten.db"));
        // Both sets of permissions are kept, because without write access the temporary folder
        // could not be cleaned up later.
        const auto filePermissions = file.permissions();
        const auto folderPermissions = QFile::permissions(school.folder());
        file.setPermissions(QFile::ReadOwner | QFile::ReadUser);
        QFile::setPermissions(school.folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        // Asked after the permissions were taken away: if the folder still counts as writable, the
        // user is root and the state cannot be produced.
        const bool writable = QFileInfo(school.folder()).isWritable();
        if (!writable) {
            kvtest::presenter().clear();
            QVERIFY(school.reopen());
            QVERIFY(gProg->ReadOnly);
            QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbank schreibgeschützt (Hinweis 120)")});
            school.close();
        }
        QFile::setPermissions(school.folder(), folderPermissions);
        file.setPermissions(filePermissions);
        // Skipped only after the permissions have been restored, since QSKIP leaves the function.
        if (writable)
            QSKIP("file permissions do not bind this user (root); the server variant covers the read-only state");
    }

    void createsMissingBackupFolder()
    {
        kvtest::FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5)));
        SchoolDatabase school;
        // Two levels that do not exist yet, so the backup has to create the whole path and not
        // just the last folder.
        const QString folder = school.caseFolder().file(QStringLiteral("Sicherungen/neu"));
        gProg->SetBackupDir(folder);
        const QString file = dmData->DataBaseBackup();
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(folder).absolutePath());
        QVERIFY(QFile::exists(file));
    }

    void reportsServiceFailuresAndGoesOn_data()
    {
        QTest::addColumn<QString>("code");
        // Each code belongs to one of the services that are started after the database has opened.
        // The row makes exactly this one fail.
        QTest::newRow("settings") << "TBO 11";
        QTest::newRow("text modules") << "TBO 12";
        QTest::newRow("school data") << "TBO 13";
        QTest::newRow("documents") << "TBO 14";
        QTest::newRow("templates") << "TBO 15";
        QTest::newRow("report-card list") << "TBO 16";
        QTest::newRow("template folders") << "FM";
    }
    void reportsServiceFailuresAndGoesOn()
    {
        QFETCH(QString, code);
        SchoolDatabase school;
        // The services run during the opening. The school has to be closed first, so that the
        // replaced functions are called at the next opening.
        school.close();
        // Maps each code to the address of the function object in the data module. Through the
        // pointer the loop below replaces the real hook itself and not a copy.
        const std::map<QString, std::function<void()> *> hooks = {
            {QStringLiteral("TBO 11"), &dmData->LoadDBSettings},   {QStringLiteral("TBO 12"), &dmData->SetupTextbausteine},
            {QStringLiteral("TBO 13"), &dmData->LoadSchuldaten},   {QStringLiteral("TBO 14"), &dmData->SetupDokumente},
            {QStringLiteral("TBO 15"), &dmData->SetupFormulare},   {QStringLiteral("TBO 16"), &dmData->ListZeugnisse},
            {QStringLiteral("FM"), &dmData->CreateVorlagenOrdner}};
        int calls = 0;
        for (const auto &[hookCode, hook] : hooks) {
            *hook = [&calls, hookCode = hookCode, code] {
                // Counted before the throw, so the failing service is included in the total.
                ++calls;
                if (hookCode == code)
                    throw db::Error(db::ErrorCode::General, QStringLiteral("kaputt <x>"));
            };
        }
        kvtest::presenter().clear();
        QVERIFY(school.reopen());
        // All seven were called although one of them threw. A failure in one service must not keep
        // the later ones from starting.
        QCOMPARE(calls, 7);
        QCOMPARE(messageInstructions(), QStringList{QStringLiteral("Datenbankfehler: ") + code});
        // The text of the error goes into a message with markup, so "<x>" has to arrive escaped.
        // Unescaped it would be read as a tag and vanish from the message.
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("kaputt &lt;x&gt;")));
    }

    void repairCopiesReadableRowsOfDamagedFile()
    {
        SchoolDatabase school;
        {
            db::Connection &c = school.db();
            // One transaction around the 400 inserts spares a write to the disk after each of
            // them.
            db::Transaction tx(c);
            for (int i = 0; i < 400; ++i)
                c.exec(QStringLiteral("INSERT INTO Schueler (Name, Bemerkung) VALUES (:n, :b)"),
                       {{"n", QStringLiteral("N%1").arg(i)}, {"b", QByteArray(300, 'x')}});
            tx.commit();
        }
        school.close();
        const QString file = school.folder() + QStringLiteral("/Schuldaten.db");
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadWrite));
        // 400 remarks of 300 bytes come to 120,000 bytes, so the pupils are spread over many pages
        // of the file. The 2048 bytes overwritten 60 KB before the end hit some of them and leave
        // the beginning of the file with its header intact.
        raw.seek(raw.size() - 60 * 1024);
        raw.write(QByteArray(2048, '\x5a'));
        raw.close();
        QVERIFY(dmData->DBRepair(school.folder()));
        QVERIFY2(!shown(QStringLiteral("Datenbankfehler")), qPrintable(messages().join('\n')));
        // Lost rows are reported and not passed over in silence, while the repair as a whole still
        // counts as successful.
        QVERIFY(shown(QStringLiteral("Datensätze konnten nicht gelesen werden")));
        // The damaged file is kept under another name, so nothing is lost for good if the repair
        // recovers less than hoped.
        const QStringList kept = QDir(school.folder()).entryList({QStringLiteral("Schuldaten.db.beschaedigt-*")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(school.reopen());
        const int rows = school.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt();
        // Fewer than 400, because the overwritten place held pupils; more than 300, because damage
        // in one place must not cost the rows behind it.
        QVERIFY2(rows > 300 && rows < 400, qPrintable(QString::number(rows)));
        QVERIFY(db::integrityCheck(school.db()).isEmpty());
        // The list of states is complete again, with the same 253 entries as in a new school.
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("STAAT")), 253);
    }

    void openingWithoutNameSaysNothing()
    {
        SchoolDatabase school;
        school.close();
        kvtest::presenter().clear();
        // Both names are emptied, so DBOpen() has nothing to open. That is the state before a
        // school has been chosen, not an error.
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
        dmData->DBOpen();
        QVERIFY(!gProg->DBOpen);
        QVERIFY(messageInstructions().isEmpty());
        // Without an open school a filter has nothing to act on, so it is not kept either.
        dmData->SetDBFilter(QStringLiteral("x"));
        QVERIFY(dmData->DBFilter().isEmpty());
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
KV_TEST_MAIN(TestData)
#include "tst_data.moc"

