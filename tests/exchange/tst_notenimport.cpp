// The grade import: every reader on small fixtures and on a corpus of broken
// files, the take-over into the grade collection and into report cards on both
// engines, and the window driven through its widgets.

#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLNotenImport.h"
#include "exchange/ZLNotenbuchdatei.h"
#include "exchange/fImportZeugnisdaten.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "support/Mutations.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Shared by the encrypted archives and the grade-book fixtures, so a test has to state a password
// only where it differs.
const QString kKennwort = QStringLiteral("geheim");

// QVERIFY returns from the function it stands in. If the file cannot be opened the test is marked
// as failed, but the caller goes on. The file is closed, and so flushed, when f goes out of scope.
void schreiben(const QString &pfad, const QByteArray &daten)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(daten);
}

// The staged rows in the order read, each as "Name Vorname SJ-HJ FachKZ Note|Text|extra columns".
QStringList zeilen(TImportStaging &s, const QStringList &extra = {})
{
    QStringList out;
    // Sorted by the staging ID, which grows as rows are added, so expected lists can be written in
    // the file's order.
    db::Rows q = s.DB().query(QStringLiteral("SELECT * FROM ZLS_Import_Notensammlung ORDER BY ID"));
    while (q.next()) {
        const QSqlRecord r = q.record();
        // A null column and an empty one both come out as an empty string; the expected rows
        // cannot tell the two apart.
        const auto w = [&r](const QString &c) { return r.value(c).toString(); };
        // The call with several arguments fills all places in one pass, so a percent sign inside a
        // value is not taken for a further place. A row with a text and no grade reads "Meier Tom
        // 2019-2 DE |gut".
        QString z = QStringLiteral("%1 %2 %3-%4 %5 %6|%7")
                        .arg(w(QStringLiteral("Name")), w(QStringLiteral("Vorname")), w(QStringLiteral("SJ")),
                             w(QStringLiteral("HJ")), w(QStringLiteral("FachKZ")), w(QStringLiteral("Note")),
                             w(QStringLiteral("Text")));
        for (const QString &c : extra)
            z += QLatin1Char('|') + w(c);
        out << z;
    }
    return out;
}

// A reader with a fresh staging table. Tests that read several files on their own make one of
// these per file, so that counts do not add up; fuzz shares one between two reads on purpose.
struct Lesen {
    // Declared before the reader, which is built on it: members are destroyed in reverse order, so
    // the reader goes first.
    std::unique_ptr<TImportStaging> staging = NeueNotenImportStaging();
    std::unique_ptr<TNotenLeser> leser;
    Lesen()
    {
        // The staging table is opened before the reader gets it.
        staging->Oeffnen();
        leser = std::make_unique<TNotenLeser>(*staging);
        leser->Kennwort = [](const QString &) { return QString(); };
        leser->ArchivKennwort = [](const QString &) { return kKennwort; };
    }
};

// A grade archive: the comment, the grade XML and, when given, a password.
void kvnx(const QString &pfad, const QByteArray &xml, const QString &kennwort = QString(),
          const QString &kommentar = QStringLiteral("ZLS KVNX-Datei"))
{
    // Comment and password are set before the entries are added. A null password gives an archive
    // without encryption.
    formats::ZipWriter z;
    QVERIFY(z.create(pfad));
    z.setComment(kommentar);
    z.setPassword(kennwort);
    // An entry that is not the grade XML comes first, so a reader that simply took the first entry
    // would fail.
    QVERIFY(z.addData(QStringLiteral("bilder/liesmich.txt"), "nicht lesen"));
    QVERIFY(z.addData(QStringLiteral("ZLS_Zeugnisnoten.xml"), xml));
    QVERIFY(z.close());
}

// One pupil with four subject entries that make two rows: the grade for DE and the text for DE.
// The course belongs to the subject and gives no row of its own, and the empty grade for MA gives
// none at all. The parameter replaces the PGC mark, with which a foreign file can be imitated.
QByteArray kvnxXml(const char *pgc = "ZLSZGD")
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Zeugnisdaten><Programm>KV7</Programm>"
                      "<Programmversion>7</Programmversion><Klasse>7a</Klasse><Schuljahr>2019/2020</Schuljahr>"
                      "<Halbjahr>1</Halbjahr><PGC>") +
           pgc +
           "</PGC><Zeugnisse><Zeugnis><Name>Meier</Name><Vorname>Tom</Vorname><Geburtsdatum>2008-03-04</Geburtsdatum>"
           "<Geschlecht>M</Geschlecht><Geburtsort>Celle</Geburtsort><Faecher><Fach F=\"Note_DE\">2</Fach>"
           "<Fach F=\"Kurs_DE\">E</Fach><Fach F=\"Text_DE\">liest gern</Fach><Fach F=\"Note_MA\"></Fach></Faecher>"
           "</Zeugnis></Zeugnisse></Zeugnisdaten>";
}

// A grade-book file as the subject teachers' app hands it back: encrypted,
// with its pupils and the grades they entered (one of them for no pupil).
void notenbuchFixture(const QString &pfad)
{
    // Opening a path that does not exist yet with a key creates the encrypted file, so the fixture
    // does not depend on the exporter.
    auto c = db::Connection::openFile(pfad, db::KeyRequest{{kKennwort}, {}});
    c->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(60), "
                           "Vorname VARCHAR(60), Geschlecht VARCHAR(1), Geburtsdatum DATE, Geburtsort VARCHAR(80), "
                           "Klasse VARCHAR(25))"));
    c->exec(QStringLiteral("CREATE TABLE Notensammlung (ID INTEGER PRIMARY KEY, SID INTEGER, SJ INTEGER, HJ INTEGER, "
                           "FachKZ VARCHAR(25), FachName VARCHAR(150), Note VARCHAR(40), Kurs VARCHAR(4), "
                           "Anmerkung VARCHAR(4), Text TXT, Bemerkung TEXT, Art INTEGER, Lehrer VARCHAR(6))"));
    c->exec(QStringLiteral("INSERT INTO Schueler VALUES (41, 'Meier', 'Tom', 'M', '2008-03-04', 'Celle', '7a')"));
    // The first grade belongs to pupil 41. The second points at 99, which is not in Schueler, so
    // the join drops it and one row is left to be staged.
    c->exec(QStringLiteral("INSERT INTO Notensammlung (SID, SJ, HJ, FachKZ, Note, Kurs, Text, Lehrer) VALUES "
                           "(41, 2019, 2, 'DE', '2', 'E', 'liest gern', 'KRA'), (99, 2019, 2, 'MA', '3', '', '', '')"));
}

// Builds the form document of a report card. The starting values serve as markers: a card nobody
// touched still has "4" in Note_DE, and "Alt" in Text_DE shows whether a text was appended or
// replaced. There is no Note_PH field on purpose, which gives a row the form cannot take.
QByteArray karte()
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("4")).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QStringLiteral("Alt")).paragraph();
    b.field(QStringLiteral("Text_Arbeitsverhalten@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("FTG@zeugnis"), QStringLiteral("0")).paragraph();
    b.field(QStringLiteral("Note_FTG@zeugnis"), QString()).paragraph();
    return wp::save(doc);
}

// Loads the stored document again, so the check covers saving as well as changing. "<fehlt>" tells
// a field that does not exist from one that is empty.
QString feld(PupilsDB &s, int zid, const QString &name)
{
    wp::Document doc;
    wp::load(doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                      .toByteArray());
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

// The card is written as Meier, Tom, 7a, half-year 1, whoever owns it. Tests that give it to other
// pupils therefore find it by SchuelerID, not by the name on the card. Rows meant for it must be
// staged with half-year 1.
int zeugnis(PupilsDB &s, int sid, const QString &schuljahr, bool gesperrt = false)
{
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp,"
                       " Zeugnisdaten, MLock) VALUES (:P, 'Meier', 'Tom', '7a', :SJ, 1, 'KVZ', :D, :L)"),
        {{QStringLiteral("P"), sid},
         {QStringLiteral("SJ"), schuljahr},
         {QStringLiteral("D"), karte()},
         {QStringLiteral("L"), gesperrt}}));
}

// Stages a marked row for half-year 1 and returns its ID, by which the take-over is called. First
// name and birthplace are fixed; the default year 2019 and birth date 4 March 2008 match the
// pupils and the "2019/2020" cards most tests create.
qint64 stage(TImportStaging &st, const QString &name, const QString &fach, const QString &note, const QString &text,
             int sj = 2019, const QDate &geb = QDate(2008, 3, 4))
{
    return st.Einfuegen({{QStringLiteral("M"), true},
                         {QStringLiteral("Name"), name},
                         {QStringLiteral("Vorname"), QStringLiteral("Tom")},
                         {QStringLiteral("Geschlecht"), QStringLiteral("m")},
                         {QStringLiteral("Geburtsdatum"), geb},
                         {QStringLiteral("Geburtsort"), QStringLiteral("Celle")},
                         {QStringLiteral("SJ"), sj},
                         {QStringLiteral("HJ"), 1},
                         {QStringLiteral("FachKZ"), fach},
                         {QStringLiteral("Note"), note},
                         {QStringLiteral("Text"), text}});
}

} // namespace

// What every refusal of a row that could be somebody here adds: both ways.
const QString kAnderesKind = QStringLiteral(" – bitte prüfen; ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, "
                                            "wo die Datei geschrieben wurde, so schreiben wie hier und die Datei noch "
                                            "einmal einlesen; ist es ein anderes Kind, bitte im Schülerfenster mit "
                                            "„Neu“ anlegen und noch einmal einlesen");

class TestNotenImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row as well. The check must come before clear(), which would wipe the
    // very list it looks at.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    void textFiles_data()
    {
        // Chooses between the two text layouts, which the reader cannot tell apart by the
        // extension.
        QTest::addColumn<bool>("formatB");
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QStringList>("erwartet");
        // A row without a grade is kept as long as it has a text.
        QTest::newRow("A: empty grade, a text")
            << false << QByteArray("Name;Vorname;SJ;HJ;FachKZ;Note;Text\nMeier;Tom;2019;2;DE;;gut\n")
            << QStringList{"Meier Tom 2019-2 DE |gut"};
        // The pupil's column has to be headed "Name". Without it nothing is staged, and the read
        // still counts as Ok.
        QTest::newRow("A: Nachname is no header") << false
                                                  << QByteArray("Nachname;Vorname;SJ;HJ;FachKZ;Note\nMeier;Tom;2019;2;DE;2\n")
                                                  << QStringList{};
        // The separator is found per line: the header is split at semicolons, the data line at
        // tabs. The second line repeats the header and is skipped, and the quotes round "Name" and
        // "3" are removed.
        QTest::newRow("A: tab data under a ; header, repeated header, quotes")
            << false
            << QByteArray("\"Name\";Vorname;SJ;HJ;FachKZ;Note;Fachname;Klasse\nName;Vorname;SJ\nMeier\tTom\t2019\t1\tMA\t\"3\"\tMathe\t7a\n")
            << QStringList{"Meier Tom 2019-1 MA 3|"};
        // The header is split at semicolons only, so this one yields a single unknown column and
        // the required names are missing.
        QTest::newRow("A: a tab header is one name") << false
                                                     << QByteArray("Name\tVorname\tSJ\tHJ\tFachKZ\tNote\nMeier\tTom\t2019\t1\tMA\t3\n")
                                                     << QStringList{};
        QTest::newRow("A: no school year, no row") << false
                                                   << QByteArray("Name;Vorname;HJ;FachKZ;Note\nMeier;Tom;1;DE;2\n")
                                                   << QStringList{};
        // There is no header here, just an empty line before the data. The values are then taken
        // by position: 2019 and 1 are the year and half-year, PF the group, EN the code, and the 1
        // after the subject's name is the grade.
        QTest::newRow("A: built-in header")
            << false << QByteArray("\n7;Meier;Tom;m;04.03.2008;2019;1;PF;EN;Englisch;1;G;x\n")
            << QStringList{"Meier Tom 2019-1 EN 1|"};
        // After the date the columns come in threes: code, grade and a value that is not staged
        // here. EN has no grade and makes no row. 15 March 2020 falls in the second half of the
        // school year that began in 2019, hence "2019-2".
        QTest::newRow("B: groups of three")
            << true << QByteArray("kopf\nMeier;Tom;;;;15.03.2020;DE;2;x;MA;3;y;EN;;z\n")
            << QStringList{"Meier Tom 2019-2 DE 2|", "Meier Tom 2019-2 MA 3|"};
        // 1 September 2019 already belongs to the new school year, so the date gives 2019-1.
        QTest::newRow("B: autumn date is the first half-year")
            << true << QByteArray("kopf\nMeier;Tom;;;;01.09.2019;DE;2\n") << QStringList{"Meier Tom 2019-1 DE 2|"};
        // Without a readable date there is neither a school year nor a half-year, so the row
        // cannot be staged.
        QTest::newRow("B: unreadable date") << true << QByteArray("kopf\nMeier;Tom;;;;bald;DE;2\n") << QStringList{};
        // A subject code longer than its column holds is never staged, and said; the other grades are read.
        QTest::newRow("B: subject code too long")
            << true << QByteArray("kopf\nMeier;Tom;;;;15.03.2020;DE;2;x;") + QByteArray(26, 'X') + ";3;y\n"
            << QStringList{"Meier Tom 2019-2 DE 2|"};
        // Layout B takes its first line as a header whatever it holds, so a file of one data line
        // gives nothing.
        QTest::newRow("B: header only") << true << QByteArray("Meier;Tom;;;;15.03.2020;DE;2\n") << QStringList{};
    }
    void textFiles()
    {
        QFETCH(bool, formatB);
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, erwartet);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("noten.txt"));
        schreiben(pfad, inhalt);
        Lesen l;
        // Has to be set before Lesen, which decides by it how the lines are split.
        l.leser->FormatB = formatB;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        // Ok even where no row is expected: a text file without usable lines is an empty read, not
        // a failed one.
        QVERIFY(r.Ok);
        QCOMPARE(zeilen(*l.staging), erwartet);
        QCOMPARE(r.Gelesen, erwartet.size());
        // Checked for the one data row with a code of 26 characters. The refused entry must be
        // reported with its line and column instead of being cut to 25.
        if (inhalt.contains(QByteArray(26, 'X')))
            QVERIFY2(r.Meldung.contains(QStringLiteral("Zeile 2 wurde nicht eingelesen, weil der Eintrag in der Spalte "
                                                       "\"FachKZ\" länger ist als die 25 Zeichen")),
                     qPrintable(r.Meldung));
    }

    void textExtras()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("noten.csv"));
        // The file's headers differ from the staging columns: Gebdatum goes to Geburtsdatum,
        // Fachname to FachName and Fachgruppe to Gruppe. The German date is stored in ISO form.
        schreiben(pfad, "Name;Vorname;Gebdatum;SJ;HJ;FachKZ;Note;Fachname;Fachgruppe;Klasse;Lehrer;Kurs\n"
                        "Meier;Tom;04.03.2008;2019;1;WPK;2;Informatik;WP;7a;KRA;G\n");
        Lesen l;
        QVERIFY(l.leser->Lesen(pfad).Ok);
        QCOMPARE(zeilen(*l.staging, {"Geburtsdatum", "FachName", "Gruppe", "Klasse", "Lehrer", "Kurs"}),
                 QStringList{"Meier Tom 2019-1 WPK 2||2008-03-04|Informatik|WP|7a|KRA|G"});
    }

    void dbase()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("noten.dbf"));
        // All fields start as text of width 20; afterwards the birthday becomes a date field and
        // TEXT a memo field. The names ZUNAME, GEBTAG and FACH have to be mapped to Name,
        // Geburtsdatum and FachKZ.
        formats::DbfTable t;
        for (const char *f : {"ZUNAME", "VORNAME", "GEBTAG", "SJ", "HJ", "FACH", "NOTE", "TEXT", "FACHNAME", "STUFE"})
            t.fields << formats::DbfField{QLatin1String(f), 'C', 20, 0};
        t.fields[2].type = 'D';
        t.fields[7].type = 'M';
        // The first row's memo holds "(MEMO)", which must not end up as the pupil's text. The last
        // row's STUFE "x" is no number and is left empty, but the row itself is kept.
        t.rows = {{"Müller", "Jörg", "20080304", "2019", "2", "DE", "2", "(MEMO)", "Deutsch", "7"},
                  {"Meier", "Tom", "", "2019/2020", "1", "DE", "2", "", "", ""},
                  {"Meier", "Tom", "", "2019", "1", "MA", "", "rechnet sicher", "", "x"}};
        QVERIFY(formats::writeDbf(pfad, t));
        Lesen l;
        QVERIFY(l.leser->Lesen(pfad).Ok);
        // A school year given as its text ("2019/2020", as the grade export writes it) is its first year.
        QCOMPARE(zeilen(*l.staging, {"Geburtsdatum", "FachName", "Stufe"}),
                 (QStringList{"Müller Jörg 2019-2 DE 2||2008-03-04|Deutsch|7", "Meier Tom 2019-1 DE 2||||",
                              "Meier Tom 2019-1 MA |rechnet sicher|||"}));
    }

    void spreadsheet()
    {
        QTemporaryDir dir;
        const QString eigen = dir.filePath(QStringLiteral("eigen.xlsx"));
        // The last row has no school year and is dropped; the year is not carried down from the
        // row above it.
        QVERIFY(formats::writeSheet(eigen, QStringLiteral("Schülerdaten"),
                                    {{"Name", "Vorname", "Schuljahr", "Halbjahr", "FachKZ", "FachName", "Note", "Text"},
                                     {"Meier", "Tom", "2019/2020", "2", "DE", "Deutsch", "2", ""},
                                     {"Meier", "Tom", "", "2", "MA", "", "2", ""}}));
        Lesen l;
        QVERIFY(l.leser->Lesen(eigen).Ok);
        // The first sheet is read; "FachName" is not the header "Fachname".
        QCOMPARE(zeilen(*l.staging, {"FachName"}), QStringList{"Meier Tom 2019-2 DE 2||"});

        const QString schueler = dir.filePath(QStringLiteral("s.xlsx"));
        // This sheet has no Note column at all, and its row is kept because of the text.
        // "Fachname" is spelled the way the reader expects, so the subject's name arrives this
        // time.
        QVERIFY(formats::writeSheet(schueler, QStringLiteral("SCHÜLER"),
                                    {{"Name", "Vorname", "Geburtsdatum", "Schuljahr", "Halbjahr", "FachKZ", "Fachname", "Text"},
                                     {"Meier", "Tom", "04.03.2008", "2019/2020", "1", "WPK", "Informatik", "gut"}},
                                    {2}));
        // A second reader with its own staging table, so the row of the first workbook is not in
        // the comparison.
        Lesen m;
        QVERIFY(m.leser->Lesen(schueler).Ok);
        QCOMPARE(zeilen(*m.staging, {"FachName", "Geburtsdatum"}),
                 QStringList{"Meier Tom 2019-1 WPK |gut|Informatik|2008-03-04"});
    }

    void kvnxArchive_data()
    {
        QTest::addColumn<QString>("kennwort");      // of the archive
        QTest::addColumn<QString>("antwort");       // typed at the prompt
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("kommentar");
        QTest::addColumn<int>("anzahl");            // rows; -1: the invalid-file message
        // Two rows: the grade and the text of DE.
        QTest::newRow("plain") << QString() << QString() << kvnxXml() << "ZLS KVNX-Datei" << 2;
        QTest::newRow("encrypted") << kKennwort << kKennwort << kvnxXml() << "ZLS KVNX-Datei" << 2;
        // A wrong password, a foreign PGC, a foreign archive comment and cut-off XML all lead to
        // the same message, so the message has to name both possible causes.
        QTest::newRow("wrong password") << kKennwort << "falsch" << kvnxXml() << "ZLS KVNX-Datei" << -1;
        // CancelPassword is the answer that stands for a closed prompt. It counts as Ok with no
        // rows, unlike a wrong password.
        QTest::newRow("cancelled") << kKennwort << QString::fromLatin1(CancelPassword) << kvnxXml() << "ZLS KVNX-Datei" << 0;
        QTest::newRow("other PGC") << QString() << QString() << kvnxXml("ANDERS") << "ZLS KVNX-Datei" << -1;
        QTest::newRow("other comment") << QString() << QString() << kvnxXml() << "Archiv" << -1;
        // The first 300 bytes end long before the closing root tag, so the XML is not well-formed.
        QTest::newRow("broken XML") << QString() << QString() << kvnxXml().left(300) << "ZLS KVNX-Datei" << -1;
    }
    void kvnxArchive()
    {
        QFETCH(QString, kennwort);
        QFETCH(QString, antwort);
        QFETCH(QByteArray, xml);
        QFETCH(QString, kommentar);
        QFETCH(int, anzahl);
        // Where the zip library was built without AES the encrypted rows cannot even be set up, so
        // they are skipped and not failed.
        if (!kennwort.isEmpty() && !formats::ZipWriter::encryptionSupported())
            QSKIP("no AES-256 entries in this build");
        QTemporaryDir dir;
        // The archive sits in a folder of its own, so files unpacked next to it and files unpacked
        // one level up would both be noticed.
        const QString pfad = dir.filePath(QStringLiteral("sub/noten.kvnx"));
        QDir().mkpath(dir.filePath(QStringLiteral("sub")));
        kvnx(pfad, xml, kennwort, kommentar);
        Lesen l;
        // Replaces the default answer, so the archive's password and the typed one can differ.
        l.leser->ArchivKennwort = [&](const QString &) { return antwort; };
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        if (anzahl < 0) {
            QVERIFY(!r.Ok);
            QCOMPARE(r.Titel, QStringLiteral("Einlesen nicht möglich"));
            QCOMPARE(r.Meldung, QStringLiteral("Die ausgewählte Notendatei enthält keine gültigen Daten, oder das "
                                               "eingegebene Kennwort ist ungültig."));
            QCOMPARE(l.staging->Anzahl(), 0);
        } else {
            // A cancelled prompt passes here too: it has no title, because there is nothing to
            // tell the user.
            QVERIFY(r.Ok && r.Titel.isEmpty());
            QCOMPARE(l.staging->Anzahl(), anzahl);
        }
        // Grade and text of one subject become two rows, told apart by the group: "PF" for the
        // grade, "TEXT" for the text.
        if (anzahl == 2)
            QCOMPARE(zeilen(*l.staging, {"Gruppe", "Klasse", "Geburtsdatum", "FachName"}),
                     (QStringList{"Meier Tom 2019-1 DE 2||PF|7a|2008-03-04|", "Meier Tom 2019-1 DE |liest gern|TEXT|7a|2008-03-04|"}));
        // Nothing of the archive reaches the disk, inside the folder or beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sub"});
        // The archive must be the one file left in its folder after reading, the encrypted and
        // refused archives included.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{"noten.kvnx"});
    }

    // SQLite files of the exchange layout: the file's own identity columns,
    // optional columns copied when present.
    void sqliteExchangeLayout()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("noten.zlsnoten"));
        {
            // An unencrypted file, written in a block so that it is closed before the reader opens
            // it.
            auto c = db::Connection::openPlainFile(pfad);
            c->exec(QStringLiteral("CREATE TABLE Notensammlung (ID INTEGER PRIMARY KEY, SNAME TEXT, SVORNAME TEXT, "
                                   "SGESCHLECHT TEXT, SGEBDATUM DATE, SKLASSE TEXT, SJ INTEGER, HJ INTEGER, FachKZ TEXT, "
                                   "Note TEXT, Text BLOB, Kurs TEXT, Fachname TEXT)"));
            // The text is stored as a blob and must still be read as text. The second row has an
            // empty grade and no text, so it is not staged.
            c->exec(QStringLiteral("INSERT INTO Notensammlung VALUES (1, 'Meier', 'Tom', 'M', '2008-03-04', '7a', 2019, 1, "
                                   "'DE', '2', CAST('liest gern' AS BLOB), 'E', 'Deutsch'), (2, 'Meier', 'Tom', 'M', NULL, "
                                   "'7a', 2019, 1, 'MA', '', NULL, NULL, NULL)"));
        }
        Lesen l;
        QVERIFY(l.leser->Lesen(pfad).Ok);
        QCOMPARE(zeilen(*l.staging, {"Klasse", "Kurs", "FachName", "Geburtsdatum"}),
                 QStringList{"Meier Tom 2019-1 DE 2|liest gern|7a|E|Deutsch|2008-03-04"});

        // With the file's own pupil rows, a row's copy without the birth date
        // takes the pupil's identity from the row its SID points at.
        {
            auto c = db::Connection::openPlainFile(pfad);
            // Row 2 now has a grade but no birth date of its own, and points at pupil 5. Row 1
            // keeps an empty SID and must go on using its own SNAME and SGEBDATUM columns.
            c->exec(QStringLiteral("ALTER TABLE Notensammlung ADD COLUMN SID INTEGER"));
            c->exec(QStringLiteral("UPDATE Notensammlung SET SID=5, SGEBDATUM=NULL, Note='3' WHERE ID=2"));
            c->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name TEXT, Vorname TEXT, "
                                   "Geburtsdatum DATE)"));
            c->exec(QStringLiteral("INSERT INTO Schueler VALUES (5, 'Meier', 'Tom', '2009-05-06')"));
        }
        // The file is read a second time into a new staging table: row 1 comes out with 2008-03-04
        // from its own columns, row 2 with 2009-05-06 from the pupil.
        Lesen m;
        QVERIFY(m.leser->Lesen(pfad).Ok);
        QCOMPARE(zeilen(*m.staging, {"Geburtsdatum"}),
                 (QStringList{"Meier Tom 2019-1 DE 2|liest gern|2008-03-04", "Meier Tom 2019-1 MA 3||2009-05-06"}));

        // The exchange file's own single-file name is read too.
        const QString kvdat = dir.filePath(QStringLiteral("klasse.kvdat"));
        // The same content under another extension; the extension decides which reader is used.
        QVERIFY(QFile::copy(pfad, kvdat));
        Lesen k;
        QVERIFY(k.leser->Lesen(kvdat).Ok);
        QCOMPARE(k.staging->Anzahl(), 2);
    }

    void sqliteFailures_data()
    {
        // Several statements are joined with '|', since a trigger's body contains semicolons and
        // could not be split at those.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("titel");
        QTest::newRow("no grade table") << "CREATE TABLE Andere (ID INTEGER)"
                                        << "Datei enthält keine verwendbaren Daten";
        QTest::newRow("a column missing") << "CREATE TABLE Notensammlung (ID INTEGER, SNAME TEXT, SJ INTEGER)"
                                          << "Datei enthält keine verwendbaren Daten";
        // The table lacks columns as well, but the title is the one for an unreadable file: the
        // trigger is found before the columns are looked at.
        QTest::newRow("a trigger") << "CREATE TABLE Notensammlung (ID INTEGER)|CREATE TRIGGER t AFTER INSERT ON "
                                      "Notensammlung BEGIN DELETE FROM Notensammlung; END"
                                   << "Kennwort ungültig oder Datei beschädigt";
    }
    void sqliteFailures()
    {
        QFETCH(QString, sql);
        QFETCH(QString, titel);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("x.db"));
        {
            auto c = db::Connection::openPlainFile(pfad);
            for (const QString &s : sql.split(QLatin1Char('|')))
                c->exec(s);
        }
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, titel);
        // The message names the file, so the user can tell which one was meant.
        QVERIFY(r.Meldung.contains(QStringLiteral("x.db")));
    }

    // The grade-book file handed back: read with its password, grades joined to
    // their pupils; a wrong password says so; a cancelled prompt reads nothing.
    void gradeBook()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Zeugnisnoten 2019-2 Klasse 7a.zlsnb"));
        notenbuchFixture(pfad);
        Lesen l;
        // The default answer is empty; for an encrypted grade book the prompt has to return the
        // real password.
        l.leser->Kennwort = [](const QString &) { return kKennwort; };
        QVERIFY(l.leser->Lesen(pfad).Ok);
        // One row for two stored grades: the one for pupil 99 has no match in Schueler. Sex, birth
        // date, birthplace and class come from the pupil's row, course and teacher from the grade.
        QCOMPARE(zeilen(*l.staging, {"Geschlecht", "Geburtsdatum", "Geburtsort", "Klasse", "Kurs", "Lehrer"}),
                 QStringList{"Meier Tom 2019-2 DE 2|liest gern|M|2008-03-04|Celle|7a|E|KRA"});

        Lesen falsch;
        falsch.leser->Kennwort = [](const QString &) { return QStringLiteral("falsch"); };
        // A key that does not fit cannot be told from a damaged file, so one title covers both.
        const TLeseErgebnis r = falsch.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, QStringLiteral("Kennwort ungültig oder Datei beschädigt"));

        Lesen abbruch;
        // A cancelled prompt is Ok with Abgebrochen set and no title. The window relies on this to
        // stay silent.
        abbruch.leser->Kennwort = [](const QString &) { return QString::fromLatin1(CancelPassword); };
        const TLeseErgebnis a = abbruch.leser->Lesen(pfad);
        QVERIFY(a.Ok && a.Titel.isEmpty() && a.Abgebrochen);
        QCOMPARE(abbruch.staging->Anzahl(), 0);
    }

    void xmlIsNoGradeFile_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("titel");
        // The root of a pupil file is recognised and gets a message of its own; other roots get
        // the general one. That includes Zeugnisdaten, which is accepted inside an archive but not
        // as a bare XML file.
        QTest::newRow("pupil file") << QByteArray("<ZLS-Schule><Schueler/></ZLS-Schule>") << "Datei enthält keine Noten";
        QTest::newRow("other root") << QByteArray("<Zeugnisdaten/>") << "Datei enthält keine verwendbaren Daten";
    }
    void xmlIsNoGradeFile()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, titel);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("noten.xml"));
        schreiben(pfad, inhalt);
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, titel);
    }

    // A grade archive nesting its elements without end is refused with a message
    // instead of running the reader out of stack; so is one just beyond the bound.
    void deeplyNestedGradeArchive_data()
    {
        QTest::addColumn<int>("tiefe");
        QTest::newRow("100000 levels") << 100000;
        // 63 elements inside Zeugnisdaten and Klasse make 65 levels. This row watches the bound
        // itself, the other one the stack.
        QTest::newRow("just beyond") << 63;
    }
    void deeplyNestedGradeArchive()
    {
        QFETCH(int, tiefe);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("tief.kvnx"));
        // PGC comes before the nested part, so the file has already passed as a grade archive when
        // the reader meets the depth.
        kvnx(pfad, "<Zeugnisdaten><PGC>ZLSZGD</PGC><Klasse>" + QByteArray("<a>").repeated(tiefe) +
                       QByteArray("</a>").repeated(tiefe) + "</Klasse></Zeugnisdaten>");
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, QStringLiteral("Einlesen nicht möglich"));
        // The title is shared with other refusals; the word "verschachtelt" in the message proves
        // that the depth was the reason and not the general check.
        QVERIFY2(r.Meldung.contains(QStringLiteral("verschachtelt")), qPrintable(r.Meldung));
        QCOMPARE(l.staging->Anzahl(), 0);
    }

    // Mutations of a grade archive's XML (nesting, repeats, cut-offs): each read
    // ends in time, with rows or with a message and nothing staged.
    void mutatedGradeArchives()
    {
        QTemporaryDir dir;
        // The mutator starts from a valid document and works with these pieces, among them a run
        // of 5000 open tags that goes past the depth bound.
        kvtest::Mutator mutator(kvnxXml(), {"<a>", "<Zeugnis>", "<Faecher>", "<Fach F=\"Note_DE\">", "</Fach>",
                                            "</Zeugnisse>", "&amp;", QByteArray("<a>").repeated(5000)});
        // Ends a read that hangs. It is armed for each round with the round's number, so the
        // report names the mutation that did not finish.
        kvtest::Watchdog watchdog(std::chrono::seconds(30));
        int gelesen = 0;
        for (int i = 0; i < 150; ++i) {
            const QString pfad = dir.filePath(QStringLiteral("m%1.kvnx").arg(i));
            // Each round writes a new archive and reads it into a new staging table, so rows of
            // one round cannot hide a failure in the next.
            kvnx(pfad, mutator.next());
            watchdog.arm(QStringLiteral("grade archive mutation %1").arg(i));
            Lesen l;
            const TLeseErgebnis r = l.leser->Lesen(pfad);
            watchdog.disarm();
            // Either outcome is fine, but a refusal has to come with a title and a message, and
            // must not leave part of its rows behind.
            QVERIFY(r.Ok || (!r.Titel.isEmpty() && !r.Meldung.isEmpty()));
            if (!r.Ok)
                QCOMPARE(l.staging->Anzahl(), 0);
            gelesen += r.Ok ? 1 : 0;
        }
        // If every mutation were refused, the loop would say little about reading; at least one
        // has to get through.
        QVERIFY(gelesen > 0);
    }

    // A grade file with a value larger than any card is refused before its rows are read.
    void fileFarBeyondAnySchool()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("gross.db"));
        {
            auto c = db::Connection::openPlainFile(pfad);
            // The columns a grade file needs are there, so the refusal can only come from the size
            // of the value.
            c->exec(QStringLiteral("CREATE TABLE Notensammlung (SNAME TEXT, SVORNAME TEXT, SGESCHLECHT TEXT, SGEBDATUM TEXT, "
                                   "SJ INTEGER, HJ INTEGER, FachKZ TEXT, Note TEXT, Text TEXT)"));
            // 33554433 is 32 times 1024 times 1024 plus 1: one byte more than the 32 MB named in
            // the message.
            c->exec(QStringLiteral("INSERT INTO Notensammlung (SNAME, SVORNAME, SJ, HJ, FachKZ, Note, Text) "
                                   "VALUES ('A', 'a', 2019, 1, 'DE', '1', zeroblob(33554433))"));
        }
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, QStringLiteral("Einlesen nicht möglich"));
        QVERIFY2(r.Meldung.contains(QStringLiteral("größer als 32 MB")), qPrintable(r.Meldung));
        QCOMPARE(l.staging->Anzahl(), 0);
    }

    // Broken files through every reader: no crash, a message, and nothing of
    // that read staged beside the rows of an earlier one.
    void fuzz_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inhalt");
        // One base header serves two rows: whole, with 33 more bytes and no records behind it, and
        // cut to 20 of its 32 bytes.
        QByteArray dbfKopf(32, '\0');
        dbfKopf[0] = 0x03;
        dbfKopf[4] = char(0xFF);
        dbfKopf[5] = char(0xFF);
        dbfKopf[8] = 65;
        dbfKopf[10] = 11;
        QTest::newRow("dbf lying header") << "a.dbf" << dbfKopf + QByteArray(32, 'N') + "\r";
        QTest::newRow("dbf truncated") << "b.dbf" << dbfKopf.left(20);
        QTest::newRow("xlsx junk") << "c.xlsx" << QByteArray("PK\x03\x04garbage");
        QTest::newRow("xls junk") << "d.xls" << QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, 'x');
        QTest::newRow("xml broken") << "e.xml" << QByteArray("<Zeugnisdaten><PGC>ZLS");
        QTest::newRow("kvnx junk") << "f.kvnx" << QByteArray("PK\x05\x06") + QByteArray(40, '\0');
        QTest::newRow("kvnx not zip") << "g.kvnx" << QByteArray(5000, 'z');
        QTest::newRow("sqlite no database") << "h.db" << QByteArray(5000, 'z');
        QTest::newRow("grade book no database") << "i.zlsnb" << QByteArray(5000, 'q');
        // The length is given because the text contains a zero byte; without it the array would
        // end there and "garbage" would be lost.
        QTest::newRow("exchange no database") << "j.kv7dat" << QByteArray("SQLite format 3\0garbage", 24);
        // An extension no reader is responsible for must be refused with a message, not taken as
        // an empty read.
        QTest::newRow("unknown extension") << "k.pdf" << QByteArray("%PDF");
    }
    void fuzz()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, inhalt);
        QTemporaryDir dir;
        // A good file is read first into the same staging table. Its row is the one that must be
        // there, alone, after the broken file has failed.
        const QString gut = dir.filePath(QStringLiteral("gut.csv"));
        schreiben(gut, "Name;Vorname;SJ;HJ;FachKZ;Note\nVorher;Da;2019;1;DE;2\n");
        const QString pfad = dir.filePath(name);
        schreiben(pfad, inhalt);
        Lesen l;
        QVERIFY(l.leser->Lesen(gut).Ok);
        // The same reader goes on to the broken file, so state left over from the first read would
        // show as well.
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QVERIFY(!r.Titel.isEmpty() && !r.Meldung.isEmpty());
        QCOMPARE(zeilen(*l.staging), QStringList{"Vorher Da 2019-1 DE 2|"});
    }

    // A stop keeps the rows read up to then.
    void stopKeepsRows()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.csv"));
        schreiben(pfad, "Name;Vorname;SJ;HJ;FachKZ;Note\nA;a;2019;1;DE;1\nB;b;2019;1;DE;2\nC;c;2019;1;DE;3\nD;d;2019;1;DE;4\n");
        Lesen l;
        int n = 0;
        // Answers no to the first question and yes from the second on. Of the four rows in the
        // file, two are then staged.
        l.leser->Stop = [&] { return ++n >= 2; };
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        // A stop is no failure: Ok stays true and Abgebrochen says that the file was not read to
        // its end.
        QVERIFY(r.Ok && r.Abgebrochen);
        QCOMPARE(l.staging->Anzahl(), 2);
    }

    // Into the grade collection: one row per key, the append mode (the same
    // text is not added again, and says so), a text alone keeps the grade; a
    // pupil the school does not have is never made; failures listed and left marked.
    void intoGradeCollection_data() { addEngineRows(); }
    void intoGradeCollection()
    {
        KV_PUPILS_DB(s);
        const int tom = s.pupil(QStringLiteral("Neu"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        // The two namesakes share the birth date and differ only in class. The staged row carries
        // no class, so it cannot be decided which of them is meant.
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Tom"), QStringLiteral("7a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Tom"), QStringLiteral("7b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        auto st = NeueNotenImportStaging();
        QVERIFY(st->Oeffnen());
        // Five rows, one per outcome: a new grade, the same subject with a text and no grade, an
        // ambiguous pupil, a row with neither grade nor text, and a pupil the school does not
        // know.
        const qint64 a = stage(*st, QStringLiteral("Neu"), QStringLiteral("DE"), QStringLiteral("2"), QStringLiteral("T"));
        const qint64 b = stage(*st, QStringLiteral("Neu"), QStringLiteral("DE"), QString(), QStringLiteral("T"));
        const qint64 c = stage(*st, QStringLiteral("Zwilling"), QStringLiteral("DE"), QStringLiteral("1"), QString());
        const qint64 d = stage(*st, QStringLiteral("Leer"), QStringLiteral("DE"), QString(), QString());
        const qint64 fremd = stage(*st, QStringLiteral("Fremd"), QStringLiteral("DE"), QStringLiteral("3"), QString());
        TNotenUebernahme u(s.db(), *st);
        QVERIFY(u.TakeOverRowIntoNotensammlung(a));
        // Switched on between the two rows: the first one writes its text, the second finds the
        // same text already there and must not append it again.
        u.TextAnhaengen = true;
        QVERIFY(u.TakeOverRowIntoNotensammlung(b));
        QVERIFY(!u.TakeOverRowIntoNotensammlung(c));
        QVERIFY(!u.TakeOverRowIntoNotensammlung(d));
        QVERIFY(!u.TakeOverRowIntoNotensammlung(fremd));

        // Rows a and b have the same pupil, year, half-year and subject, so the second updates the
        // first.
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT SchuelerID FROM Notensammlung")).toInt(), tom);
        // Row b came with an empty grade, which must not wipe the 2 that row a stored.
        QCOMPARE(s.value(QStringLiteral("SELECT Note FROM Notensammlung")).toString(), QStringLiteral("2"));
        // Read as bytes and decoded as UTF-8, so the check does not depend on the column type an
        // engine reports.
        QCOMPARE(QString::fromUtf8(s.value(QStringLiteral("SELECT Text FROM Notensammlung")).toByteArray()),
                 QStringLiteral("T")); // the same text twice is kept once
        QCOMPARE(s.value(QStringLiteral("SELECT SJ FROM Notensammlung")).toInt(), 2019);
        // No pupil for the empty row, the namesakes or the stranger.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
        // Four entries for three failures: the repeated text of row b is noted as a hint although
        // the row was taken over.
        QCOMPARE(u.Protokoll,
                 QStringList({QStringLiteral("Neu, Tom 2019-1 DE: Hinweis: Text steht schon so da, nicht noch einmal "
                                             "angefügt"),
                              QStringLiteral("Zwilling, Tom 2019-1 DE: Schüler mehrfach vorhanden – Zwilling, Tom "
                                             "(geb. 04.03.2008)"),
                              QStringLiteral("Leer, Tom 2019-1 DE: Unvollständiger Eintrag (Schuljahr, Halbjahr, "
                                             "Fach, Note oder Text fehlt)"),
                              // Toms of his birth date anywhere: a surname corrected.
                              QStringLiteral("Fremd, Tom 2019-1 DE: Schüler nicht eingelesen: vielleicht Neu, Tom (7a, "
                                             "geb. 04.03.2008) oder Zwilling, Tom (7a, geb. 04.03.2008) oder "
                                             "Zwilling, Tom (7b, geb. 04.03.2008)") +
                                  kAnderesKind + QStringLiteral(" – Fremd, Tom (geb. 04.03.2008)")}));
        // The marks show what is left to do. A refused row stays marked and is not flagged as
        // imported; a row taken over loses its mark and gets the flag, so another run over the
        // marked rows repeats the failures alone.
        QCOMPARE(st->Zeile(c).value(QStringLiteral("M")).toInt(), 1);
        QCOMPARE(st->Zeile(c).value(QStringLiteral("MImport")).toInt(), 0);
        QCOMPARE(st->Zeile(a).value(QStringLiteral("M")).toInt(), 0);
        QCOMPARE(st->Zeile(a).value(QStringLiteral("MImport")).toInt(), 1);
    }

    // A grade file's row reaches its pupil or nobody, into the grade collection
    // and into the report card alike; a refused row never makes a pupil.
    // a: the pupil was deleted here, a namesake of another birth date has a card;
    // b: the pupil and that namesake are both here;
    // c: the pupil is here with the name in other letter case and Unicode form;
    // d: a row without birth date and one of a third birth date, two namesakes
    //    here: both refused, in either order.
    void namensgleiche_data()
    {
        // Each case is combined with the engines. The first letter of the name picks the setup,
        // and "umgekehrt" in the last one reverses the row order.
        addEngineRows({QStringLiteral("a gelöscht"), QStringLiteral("b beide da"), QStringLiteral("c Schreibweise"),
                       QStringLiteral("d ohne Datum"), QStringLiteral("d umgekehrt")});
    }
    void namensgleiche()
    {
        QFETCH(QString, fall);
        const QChar f = fall.at(0);
        KV_PUPILS_DB(s);
        const QString name = QStringLiteral("Öztürk"), vorname = QStringLiteral("Ümit");
        // Sets up the pupils of the case and returns their IDs; a value that is not positive means
        // that this pupil is not in the school, and no card is made for it.
        const auto [a, vetter] = s.namesakes(f, QStringLiteral("7a"), QStringLiteral("7b"));
        const int zA = a > 0 ? zeugnis(s, a, QStringLiteral("2019/2020")) : -1;
        const int zVetter = vetter > 0 ? zeugnis(s, vetter, QStringLiteral("2019/2020")) : -1;
        // Counted after the setup, so any difference at the end is a pupil the take-over made.
        const int schueler = s.count(QStringLiteral("Schueler"));

        auto st = NeueNotenImportStaging();
        QVERIFY(st->Oeffnen());
        // Stages a row without a class and without a birthplace, so name and birth date are all
        // there is to find the pupil by.
        const auto zeile = [&](const QVariant &geb, const char *note) {
            return st->Einfuegen({{QStringLiteral("M"), true},
                                  {QStringLiteral("Name"), name},
                                  {QStringLiteral("Vorname"), vorname},
                                  {QStringLiteral("Geburtsdatum"), geb},
                                  {QStringLiteral("SJ"), 2019},
                                  {QStringLiteral("HJ"), 1},
                                  {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                  {QStringLiteral("Note"), QString::fromUtf8(note)}});
        };
        QList<qint64> zeilen;
        if (f == u'd') {
            // Neither row fits: one lacks the birth date and two pupils have the name, the other
            // has a date that belongs to neither of them.
            zeilen << zeile(QVariant(), "1") << zeile(QDate(2017, 7, 7), "3");
            if (fall.contains(QLatin1String("umgekehrt")))
                std::reverse(zeilen.begin(), zeilen.end());
        } else {
            // The birth date of the pupil meant. In case b it picks him out beside his namesake;
            // in case a he is gone, and the namesake born on 6 June 2016 must not get the grade.
            zeilen << zeile(QDate(2015, 3, 1), "2");
        }
        TNotenUebernahme u(s.db(), *st);
        const bool erwartetA = f == u'b' || f == u'c';
        for (qint64 z : zeilen) {
            // The same staged row goes to both targets. The first success clears its mark, and the
            // second call still takes it, because it is addressed by its ID.
            QCOMPARE(u.TakeOverRowIntoNotensammlung(z), erwartetA);
            QCOMPARE(u.TakeOverRowIntoZeugnis(z), erwartetA);
        }
        QCOMPARE(s.count(QStringLiteral("Schueler")), schueler);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), erwartetA ? 1 : 0);
        if (erwartetA) {
            QCOMPARE(s.value(QStringLiteral("SELECT SchuelerID FROM Notensammlung")).toInt(), a);
            // The card's grade changes from 4 to 2, and a clear match leaves no entry in the log,
            // also when the name is spelled in another Unicode form.
            QCOMPARE(feld(s, zA, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("2"));
            QVERIFY(u.Protokoll.isEmpty());
        } else if (zA > 0) {
            // Reached in case d, where the pupil has a card and no row could be assigned to him:
            // the 4 must still be there.
            QCOMPARE(feld(s, zA, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        }
        // The namesake's card keeps its 4 in every case that has one.
        if (zVetter > 0)
            QCOMPARE(feld(s, zVetter, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        const QString ohneDatum = QStringLiteral("Öztürk, Ümit 2019-1 DE: Schüler nicht eindeutig: 2 Schüler dieses "
                                                 "Namens, Geburtsdatum fehlt – Öztürk, Ümit (ohne Geburtsdatum)");
        // Namesakes of another age, the dates far apart and no class to join
        // them: another child, never given the grade.
        const auto anderes = [](const QString &hier, const QString &datum) {
            return QStringLiteral("Öztürk, Ümit 2019-1 DE: Schüler nicht eingelesen: vielleicht ") + hier + kAnderesKind +
                   QStringLiteral(" – Öztürk, Ümit (geb. %1)").arg(datum);
        };
        // The same refusal stands in the log twice, once for the grade collection and once for the
        // report card.
        if (f == u'a')
            QCOMPARE(u.Protokoll,
                     QStringList(2, anderes(QStringLiteral("Öztürk, Ümit (7b, geb. 06.06.2016)"), QStringLiteral("01.03.2015"))));
        // Searched for and not compared as a whole list, since the order of the entries depends on
        // the order of the rows.
        if (f == u'd') {
            QVERIFY2(u.Protokoll.contains(ohneDatum), qPrintable(u.Protokoll.join(QLatin1Char('\n'))));
            QVERIFY2(u.Protokoll.contains(anderes(QStringLiteral("Öztürk, Ümit (7a, geb. 01.03.2015) oder Öztürk, Ümit (7b, "
                                                                 "geb. 06.06.2016)"),
                                                  QStringLiteral("07.07.2017"))),
                     qPrintable(u.Protokoll.join(QLatin1Char('\n'))));
        }
    }

    // A grade-book file that comes back finds its pupil by the ID and GUID it
    // left with, whatever the office changed meanwhile, and says so; an ID
    // that names another pupil here is not taken; a pupil the school no
    // longer has is refused, never made anew.
    void zurueckMitID_data()
    {
        addEngineRows({QStringLiteral("renamed while out"), QStringLiteral("renamed, no GUID"),
                       QStringLiteral("namesakes without date"), QStringLiteral("ID of another pupil"),
                       QStringLiteral("pupil deleted")});
    }
    void zurueckMitID()
    {
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        // In this case two pupils are called Bauer, Ben and neither has a birth date, so nothing
        // but the identity carried in the file can separate them. In the other cases the second
        // pupil is Albers, Ben.
        const bool ohneDatum = fall.startsWith(QLatin1String("namesakes"));
        const db::Params geb = ohneDatum ? db::Params{} : db::Params{{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}};
        const int ben = s.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("7a"), geb);
        const int zweiter = s.pupil(ohneDatum ? QStringLiteral("Bauer") : QStringLiteral("Albers"), QStringLiteral("Ben"),
                                    ohneDatum ? QStringLiteral("7b") : QStringLiteral("7a"), {});
        // The GUID is set to a known value, or to null in the case where the ID alone has to be
        // enough.
        s.db().exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:I"),
                    {{QStringLiteral("G"), fall.contains(QLatin1String("no GUID")) ? QVariant() : QVariant(QStringLiteral("{B-1}"))},
                     {QStringLiteral("I"), ben}});
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("7a.zlsnb"));
        // The file is made by the real exporter with one pupil, so the test also covers that the
        // identity is written into it. The condition 1=0 gives a document selection without rows.
        QVERIFY(NotenbuchdateiSchreiben(pfad, kKennwort,
                                        NotenbuchSchritte(s.db(), {QStringLiteral("SELECT * FROM Schueler WHERE ID=:B"),
                                                                   QStringLiteral("SELECT * FROM Dokumente WHERE 1=0"),
                                                                   {{QStringLiteral("B"), ohneDatum ? zweiter : ben}}}))
                    .Ok);
        {
            auto app = db::Connection::openFile(pfad, db::KeyRequest{{kKennwort}, {}});
            // Takes the ID from the file's own pupil table, so the grade belongs to whichever
            // pupil was exported.
            app->exec(QStringLiteral("INSERT INTO Notensammlung (SID, SJ, HJ, FachKZ, Note) SELECT ID, 2019, 1, 'DE', '2' "
                                     "FROM Schueler"));
            // The pupil and, below, his grade are both moved to the ID of Albers. The grade still
            // joins to its pupil inside the file, while the ID now names somebody else at the
            // school.
            if (fall.startsWith(QLatin1String("ID of another")))
                // A file from elsewhere whose pupil has the ID Albers has here.
                app->exec(QStringLiteral("UPDATE Schueler SET ID=:Z, GUID='{FREMD}', Name='Kunz'"),
                          {{QStringLiteral("Z"), zweiter}});
            if (fall.startsWith(QLatin1String("ID of another")))
                app->exec(QStringLiteral("UPDATE Notensammlung SET SID=:Z"), {{QStringLiteral("Z"), zweiter}});
        }
        // The office corrects the name while the file is out, or the pupil goes.
        if (fall.startsWith(QLatin1String("renamed")))
            s.db().exec(QStringLiteral("UPDATE Schueler SET Name='Baur' WHERE ID=:I"), {{QStringLiteral("I"), ben}});
        if (fall == QLatin1String("pupil deleted"))
            s.db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), ben}});
        // Taken after the office's changes, so the deleted pupil is not expected back.
        const int schueler = s.count(QStringLiteral("Schueler"));

        Lesen l;
        l.leser->Kennwort = [](const QString &) { return kKennwort; };
        QCOMPARE(l.leser->Lesen(pfad).Gelesen, 1);
        TNotenUebernahme u(s.db(), *l.staging);
        const qint64 zeile = l.staging->IDs(false, QStringLiteral("ID")).first();
        // The renamed pupil and the dateless namesake are found through the identity in the file.
        // A foreign GUID under a known ID and a deleted pupil must not lead to anybody.
        const bool angekommen = fall.startsWith(QLatin1String("renamed")) || ohneDatum;
        QCOMPARE(u.TakeOverRowIntoNotensammlung(zeile), angekommen);
        QCOMPARE(s.count(QStringLiteral("Schueler")), schueler);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), angekommen ? 1 : 0);
        // In the namesake case the grade has to reach the second Bauer, the one exported, and not
        // the first of that name.
        if (angekommen)
            QCOMPARE(s.value(QStringLiteral("SELECT SchuelerID FROM Notensammlung")).toInt(), ohneDatum ? zweiter : ben);
        QStringList erwartet;
        // A match under a changed name is taken over but reported, with the key that decided: the
        // GUID if the pupil has one, otherwise the ID. The namesake case expects an empty log,
        // because his name did not change.
        if (fall.startsWith(QLatin1String("renamed")))
            erwartet << QStringLiteral("Hinweis: Bauer, Ben (geb. 04.03.2008) in der Datei ist hier Baur, Ben (geb. "
                                       "04.03.2008) (gleiche %1)")
                            .arg(fall == QLatin1String("renamed while out") ? QStringLiteral("GUID")
                                                                            : QStringLiteral("Schüler-ID"));
        else if (fall.startsWith(QLatin1String("ID of another")))
            // Refused, naming who he could be: the pupil of his first name and
            // birth date in the class, and the one the ID names.
            erwartet << QStringLiteral("Kunz, Ben 2019-1 DE: Schüler nicht eingelesen: vielleicht Bauer, Ben (7a, geb. "
                                       "04.03.2008) oder Albers, Ben (7a, ohne Geburtsdatum)") +
                        kAnderesKind + QStringLiteral(" – Kunz, Ben (geb. 04.03.2008)");
        else if (fall == QLatin1String("pupil deleted"))
            erwartet << QStringLiteral("Bauer, Ben 2019-1 DE: Schüler nicht gefunden – Bauer, Ben (geb. 04.03.2008)");
        QCOMPARE(u.Protokoll, erwartet);
    }

    // Into report cards: the fields of the code, conduct texts from modules,
    // absences; a locked card, a card of another year and a namesake untouched.
    void intoReportCards_data() { addEngineRows(); }
    void intoReportCards()
    {
        KV_PUPILS_DB(s);
        const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        // Same name, another birth date and a card for the same half-year: a search by name alone
        // would hit this card too.
        const int namensvetter = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7b"),
                                         {{QStringLiteral("Geburtsdatum"), QDate(2009, 5, 6)}});
        const int gesperrt = s.pupil(QStringLiteral("Gesperrt"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                     {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        const int zTom = zeugnis(s, tom, QStringLiteral("2019/2020"));
        const int zVetter = zeugnis(s, namensvetter, QStringLiteral("2019/2020"));
        // The last argument locks the card; everything else about it would accept the row staged
        // below.
        const int zGesperrt = zeugnis(s, gesperrt, QStringLiteral("2019/2020"), true);
        auto st = NeueNotenImportStaging();
        QVERIFY(st->Oeffnen());
        const qint64 note = stage(*st, QStringLiteral("Meier"), QStringLiteral("DE"), QStringLiteral("2"),
                                  QStringLiteral("Liest gern."));
        // The code KZ-AV stands for a conduct entry: its grade "b" is turned into the module code
        // AV2, and that module's text goes into Text_Arbeitsverhalten.
        const qint64 av = stage(*st, QStringLiteral("Meier"), QStringLiteral("KZ-AV"), QStringLiteral("b"), QString());
        const qint64 ftg = stage(*st, QStringLiteral("Meier"), QStringLiteral("FTG"), QStringLiteral("3"), QString());
        // Year 2020 needs a card of "2020/2021", and the pupil's one card is of the year before.
        const qint64 anderesJahr = stage(*st, QStringLiteral("Meier"), QStringLiteral("DE"), QStringLiteral("1"), QString(), 2020);
        const qint64 zu = stage(*st, QStringLiteral("Gesperrt"), QStringLiteral("DE"), QStringLiteral("1"), QString());
        const qint64 ohneFeld = stage(*st, QStringLiteral("Meier"), QStringLiteral("PH"), QStringLiteral("1"), QString());
        TNotenUebernahme u(s.db(), *st);
        u.TextAnhaengen = true;
        // Stands in for the lookup of text modules. Codes other than AV2 get nullopt, so a wrongly
        // built code would leave the conduct field empty and the check below would fail.
        u.Textbaustein = [](const QString &code) -> std::optional<QString> {
            if (code == QLatin1String("AV2"))
                return QStringLiteral("arbeitet sorgfältig");
            return std::nullopt;
        };
        QVERIFY(u.TakeOverRowIntoZeugnis(note));
        QVERIFY(u.TakeOverRowIntoZeugnis(note)); // the same text is not appended twice
        QVERIFY(u.TakeOverRowIntoZeugnis(av));
        QVERIFY(u.TakeOverRowIntoZeugnis(ftg));
        QVERIFY(!u.TakeOverRowIntoZeugnis(anderesJahr));
        QVERIFY(!u.TakeOverRowIntoZeugnis(zu));
        QVERIFY(!u.TakeOverRowIntoZeugnis(ohneFeld));

        QCOMPARE(feld(s, zTom, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("2"));
        // In append mode the new text follows the old one after a space; the second run of the
        // same row added nothing.
        QCOMPARE(feld(s, zTom, QStringLiteral("Text_DE@zeugnis")), QStringLiteral("Alt Liest gern."));
        // A field of the same subject that the row does not address keeps its value.
        QCOMPARE(feld(s, zTom, QStringLiteral("Fach_DE@zeugnis")), QStringLiteral("Deutsch"));
        QCOMPARE(feld(s, zTom, QStringLiteral("Text_Arbeitsverhalten@zeugnis")), QStringLiteral("arbeitet sorgfältig"));
        // One absence figure fills two fields, FTG and Note_FTG, as the form has both.
        QCOMPARE(feld(s, zTom, QStringLiteral("FTG@zeugnis")), QStringLiteral("3"));
        QCOMPARE(feld(s, zTom, QStringLiteral("Note_FTG@zeugnis")), QStringLiteral("3"));
        QCOMPARE(feld(s, zVetter, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        QCOMPARE(feld(s, zGesperrt, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        // One hint for the repeated text and three refusals, in the order of the calls; the
        // successful conduct and absence rows leave no entry.
        QCOMPARE(u.Protokoll.size(), 4);
        QCOMPARE(u.Protokoll.at(0),
                 QStringLiteral("Meier, Tom 2019-1 DE: Hinweis: Text steht schon so da, nicht noch einmal angefügt"));
        QVERIFY(u.Protokoll.at(1).endsWith(QStringLiteral("Kein Zeugnis für 2020/2021, Halbjahr 1")));
        QVERIFY(u.Protokoll.at(2).endsWith(QStringLiteral("Zeugnis gesperrt")));
        QVERIFY(u.Protokoll.at(3).endsWith(QStringLiteral("Das Zeugnisformular hat kein Feld für diesen Eintrag "
                                                          "(Note_PH@zeugnis)")));
        QCOMPARE(st->Zeile(zu).value(QStringLiteral("M")).toInt(), 1);
        QCOMPARE(st->Zeile(av).value(QStringLiteral("MImport")).toInt(), 1);
    }

    // The window: a grade-book file through the dialog, filters, marks, the
    // take-over, the failures listed, and the staging file gone at the end.
    void window_data() { addEngineRows(); }
    void window()
    {
        KV_PUPILS_DB(s);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("noten.txt"));
        // Three rows belong to 2019-2 and one to 2019-1, which the half-year filter has to
        // separate. The last row has a text and no grade.
        schreiben(csv, "Name;Vorname;Geburtsdatum;SJ;HJ;FachKZ;Note;Text;Klasse\n"
                       "Meier;Tom;04.03.2008;2019;2;DE;2;;7a\nMeier;Tom;04.03.2008;2019;1;DE;3;;7a\n"
                       "Albers;Ana;01.01.2008;2019;2;MA;1;;7b\nMeier;Tom;04.03.2008;2019;2;MA;;gut;7a\n");
        // The two Toms agree in name and birth date, so his rows cannot be assigned to either. Ana
        // exists once.
        s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Ana"), QStringLiteral("7b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2008, 1, 1)}});

        TfrmImportZeugnisdaten w(s.db());
        // The extension passed in selects the file format, and the capitals show that case does
        // not matter.
        w.Vorbereiten(QStringLiteral(".ZLSNB"));
        QCOMPARE(w.cbDatenformat->currentText(), QStringLiteral("ZLS Notenbuchdatei (*.zlsnb)"));
        QVERIFY(w.FImportFile.isEmpty());
        QVERIFY(w.cbZeichensatzDBF->isHidden());
        // The choice of character set is offered for this format and hidden for the grade-book
        // format above.
        w.cbDatenformat->setCurrentIndex(2);
        QVERIFY(!w.cbZeichensatzDBF->isHidden());
        // Format B reads this header-led file as nothing: the start page stays, and says so.
        w.cbDatenformat->setCurrentIndex(1);
        presenter().answerFile(csv);
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsStart);
        QCOMPARE(presenter().last().content, QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Noten."));
        // The same file read as layout A now gives all four rows, so the empty result before came
        // from the chosen format and not from the file.
        w.cbDatenformat->setCurrentIndex(0);
        presenter().answerFile(csv);
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsVorschau);
        QCOMPARE(w.dsVorschau->rowCount(), 4);
        QCOMPARE(w.lbZaehler->text(), QStringLiteral("4"));
        QCOMPARE(w.dsVorschau->index(0, 2).data().toString(), QStringLiteral("Meier, Tom  04.03.2008  7a"));
        // Importing works on marked rows; with none marked the button is disabled.
        QVERIFY(!w.btImportAlle->isEnabled());
        QCOMPARE(w.cbHalbjahr->count(), 3);
        QCOMPARE(w.cbHalbjahr->itemText(2), QStringLiteral("2019-2"));

        // Entry 2 is 2019-2. The preview is read again through cbFachChange and shows three of the
        // four rows.
        w.cbHalbjahr->setCurrentIndex(2);
        w.cbFachChange();
        QCOMPARE(w.dsVorschau->rowCount(), 3);
        // Marks the rows the filter shows; the one of 2019-1 stays unmarked, hence 3 and not 4
        // below.
        w.btMarkAll->click();
        QVERIFY(w.btImportAlle->isEnabled());
        QCOMPARE(st(w).scalar(QStringLiteral("SELECT COUNT(*) FROM ZLS_Import_Notensammlung WHERE M=1")).toInt(), 3);

        // Tom is known twice: his rows fail and are listed; Ana's arrives.
        QStringList protokoll;
        // The failures come in a dialog that opens during the click. The answer collects its list
        // and closes it; without a list it collects nothing, and the size check below fails.
        presenter().answerDialog([&](QDialog *d) {
            const auto *liste = d->findChild<QListWidget *>();
            for (int i = 0; liste && i < liste->count(); ++i)
                protokoll << liste->item(i)->text();
            return int(QDialog::Accepted);
        });
        w.btImportAlle->click();
        QCOMPARE(w.FAnzahlImportOK, 1);
        QCOMPARE(w.lbImportAnzahl->text(), QStringLiteral("Übernommen: 1 Datensätze"));
        // The two rows of Tom in the filtered half-year. His third one was not marked and is not
        // tried.
        QCOMPARE(protokoll.size(), 2);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 1);
        // Tom's rows keep their marks after the failure, while Ana's was cleared.
        QCOMPARE(st(w).scalar(QStringLiteral("SELECT COUNT(*) FROM ZLS_Import_Notensammlung WHERE M=1")).toInt(), 2);
        // Renders the window into an image without showing it, which exercises the painting of all
        // its widgets.
        QVERIFY(w.grab().save(dir.filePath(QStringLiteral("fenster.png"))));

        // The path is fetched before closing, because the file has to be looked for after the
        // window has finished with it.
        const QString pfad = w.TBVorschau->Dateipfad();
        QVERIFY(QFileInfo::exists(pfad));
        QVERIFY(w.Abschliessen(true));
        QVERIFY(!QFileInfo::exists(pfad));
        // A new window starts with the settings the finished one stored: its format and the folder
        // of the file read last.
        TfrmImportZeugnisdaten v(s.db());
        v.Vorbereiten(QString());
        QCOMPARE(v.cbDatenformat->currentIndex(), 0);
        QCOMPARE(v.FImportOrdner, QFileInfo(csv).absolutePath());
        v.cbDatenformat->setCurrentIndex(4);
        // Closing with false must not store the format chosen just before; the third window
        // therefore starts with format 0 again and not with 4.
        QVERIFY(!v.Abschliessen(false));
        TfrmImportZeugnisdaten x(s.db());
        x.Vorbereiten(QString());
        QCOMPARE(x.cbDatenformat->currentIndex(), 0);
    }

    // The road between office and subject teacher: the office writes the
    // class's grade-book file, the teacher's app fills its grade table, and
    // the import takes the grades through the window into the grade collection
    // (twice: still one row each) and into the report cards, where a locked
    // card and a namesake's card stay as they were.
    void roundTrip_data() { addEngineRows(); }
    void roundTrip()
    {
        KV_PUPILS_DB(s);
        const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 4)}});
        const int ana = s.pupil(QStringLiteral("Albers"), QStringLiteral("Ana"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2008, 1, 1)}});
        const int vetter = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7b"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2009, 5, 6)}});
        const int zTom = zeugnis(s, tom, QStringLiteral("2019/2020"));
        // Ana's card is locked, so her grade can enter the collection but not the card.
        const int zAna = zeugnis(s, ana, QStringLiteral("2019/2020"), true);
        const int zVetter = zeugnis(s, vetter, QStringLiteral("2019/2020"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Zeugnisnoten 2019-1 Klasse 7a.zlsnb"));
        // The exporter gets the same :K for pupils and documents. The namesake in 7b is not in the
        // file.
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(
            pfad, kKennwort,
            NotenbuchSchritte(s.db(), {QStringLiteral("SELECT * FROM Schueler WHERE Klasse=:K ORDER BY ID"),
                                       QStringLiteral("SELECT * FROM Dokumente WHERE PID IN "
                                                      "(SELECT ID FROM Schueler WHERE Klasse=:K)"),
                                       {{QStringLiteral("K"), QStringLiteral("7a")}}}));
        QVERIFY2(e.Ok, qPrintable(e.Anweisung + QLatin1Char(' ') + e.Text));
        {
            // The subject teacher's app: the same cipher settings, its grade table filled.
            auto app = db::Connection::openFile(pfad, db::KeyRequest{{kKennwort}, {}});
            const QString sql = QStringLiteral("INSERT INTO Notensammlung (SID, SJ, HJ, FachKZ, Note, Text) "
                                               "VALUES (:S, 2019, 1, 'DE', :N, :T)");
            // The pupils are addressed by the school's IDs, which the export keeps in the file.
            app->exec(sql, {{QStringLiteral("S"), tom}, {QStringLiteral("N"), QStringLiteral("2")},
                            {QStringLiteral("T"), QStringLiteral("liest gern")}});
            app->exec(sql, {{QStringLiteral("S"), ana}, {QStringLiteral("N"), QStringLiteral("1")},
                            {QStringLiteral("T"), QString()}});
        }
        // Makes an answer for the password dialog: an empty text cancels it, any other is typed
        // into the field named edPassword and accepted. The inner function copies k, since the
        // dialog opens after this call has returned.
        auto kennwort = [](const QString &k) {
            return [k](QDialog *d) {
                if (k.isEmpty())
                    return int(QDialog::Rejected);
                d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(k);
                return int(QDialog::Accepted);
            };
        };
        TfrmImportZeugnisdaten w(s.db());
        w.Vorbereiten(QStringLiteral(".ZLSNB"));
        // A cancelled password reads nothing and says nothing.
        presenter().answerFile(pfad);
        presenter().answerDialog(kennwort(QString()));
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsStart);
        // Cancelling is the user's own decision, so not even a hint is shown.
        QCOMPARE(presenter().messageCount(), 0);
        // The file chosen before is read at the next click, also when the dialog is cancelled.
        presenter().answerFile(QString());
        // The password is asked again: the cancelled attempt left the file name behind but no key.
        presenter().answerDialog(kennwort(kKennwort));
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsVorschau);
        QCOMPARE(w.dsVorschau->rowCount(), 2);

        // A successful take-over clears the marks, so each round has to set them again. The
        // counter runs on over both rounds, to 2 and then 4, while the collection keeps its two
        // rows.
        for (int runde = 1; runde <= 2; ++runde) {
            w.btMarkAll->click();
            w.btImportAlle->click();
            QCOMPARE(w.FAnzahlImportOK, 2 * runde);
        }
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID=:S"), {{QStringLiteral("S"), tom}})
                     .toString(),
                 QStringLiteral("2"));
        // The namesake in 7b gets nothing: his birth date differs and he was never in the file.
        QCOMPARE(s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"), {{QStringLiteral("S"), vetter}}), 0);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);

        // Switches the target to the report cards, for which the preview of the grade collection
        // has no use and is hidden.
        w.cbImportZiel->setCurrentIndex(1);
        QVERIFY(w.btVorschauNotensammlung->isHidden());
        w.btMarkAll->click();
        QStringList protokoll;
        presenter().answerDialog([&](QDialog *d) {
            const auto *liste = d->findChild<QListWidget *>();
            for (int i = 0; liste && i < liste->count(); ++i)
                protokoll << liste->item(i)->text();
            return int(QDialog::Accepted);
        });
        w.btImportAlle->click();
        // One entry: Tom's row went through, Ana's was refused because of the lock, although both
        // had been accepted into the grade collection.
        QCOMPARE(protokoll, QStringList{QStringLiteral("Albers, Ana 2019-1 DE: Zeugnis gesperrt")});
        QCOMPARE(feld(s, zTom, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("2"));
        // The window does not append unless told to, so the new text replaces "Alt" instead of
        // following it.
        QCOMPARE(feld(s, zTom, QStringLiteral("Text_DE@zeugnis")), QStringLiteral("liest gern"));
        QCOMPARE(feld(s, zAna, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        QCOMPARE(feld(s, zVetter, QStringLiteral("Note_DE@zeugnis")), QStringLiteral("4"));
        QVERIFY(w.Abschliessen(true));
    }

private:
    // Reaches the staging database behind the window's preview, so a test can count marks the
    // widgets do not show.
    static db::Connection &st(TfrmImportZeugnisdaten &w) { return w.TBVorschau->DB(); }
};

// As a Q_OBJECT class in a .cpp file, the test needs moc's output included after its definition.
KV_TEST_MAIN(TestNotenImport)
#include "tst_notenimport.moc"
