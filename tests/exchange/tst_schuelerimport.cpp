// The pupil import: the staging file, every reader on small fixtures and on a
// corpus of broken files, the take-over into the pupil table on both engines,
// and the window driven through its widgets.

#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDaNiSImport.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/fSchuelerImport.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/Zip.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Opens the file without text mode, so line ends and single bytes such as \xFC reach the reader
// exactly as the test wrote them. The QFile closes when the function returns, so the data is on
// disk before the reader opens the path. An existing file of that name is replaced.
void schreiben(const QString &pfad, const QByteArray &daten)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(daten);
}

// The staged rows as "column=value" maps, in the order read.
QList<QSqlRecord> zeilen(TImportStaging &s)
{
    QList<QSqlRecord> out;
    // The order by ID makes a position in the returned list mean "the n-th row staged". The tests
    // rely on this when they look at z.at(0) and z.at(1), also across several reads into the same
    // staging.
    db::Rows q = s.DB().query(QStringLiteral("SELECT * FROM ZLS_Import_Schuelerdaten ORDER BY ID"));
    while (q.next())
        out << q.record();
    return out;
}

// Gives a staged value as text, whatever its type: a flag or number 1 comes back as "1". NULL and
// an empty text both become an empty string, so a test that must tell them apart asks
// value(...).isNull() on the record itself.
QString wert(const QSqlRecord &r, const char *spalte)
{
    // QSqlRecord gives an invalid value for a column it does not have, and that becomes an empty
    // string here. A misspelt column name therefore passes a comparison with QString(); check the
    // spelling when adding such a line.
    return r.value(QLatin1String(spalte)).toString();
}

// An opened, empty staging file with a reader bound to it. The reader gets the staging by
// reference, so the staging is declared first: members are destroyed in reverse order, and the
// reader goes before the table it writes to.
struct Lesen {
    std::unique_ptr<TImportStaging> staging = NeueSchuelerImportStaging();
    std::unique_ptr<TSchuelerLeser> leser;
    Lesen()
    {
        // The staging is opened before the reader is made, so a test can call Lesen() on the
        // reader straight away.
        staging->Oeffnen();
        leser = std::make_unique<TSchuelerLeser>(*staging);
    }
};

// A small fixture of the school-administration tables; plain SQL for SQLite and MariaDB.
QString danisFixture()
{
    // The rows are chosen so that the joins matter. School year 2 is the current one, and group 5a
    // hangs on it through schulgliederung 2, while group 4a belongs to year 1. Pupil 10 (Lea) is
    // entered in 5a and pupil 11 (Ali) only in 4a, so one pupil is expected. Persons share their
    // Id with the pupil or guardian they describe: person 10 is pupil 10, persons 20 and 21 are
    // the guardians. No value contains a semicolon, because the script is also split into single
    // statements.
    return QStringLiteral(R"(
CREATE TABLE schuljahr (Id INTEGER, Aktuell INTEGER);
CREATE TABLE schulform (Id INTEGER, Kuerzel TEXT);
CREATE TABLE schulgliederung (Id INTEGER, SchuljahrId INTEGER, SchulformID INTEGER);
CREATE TABLE lehrer (Id INTEGER, Kuerzel TEXT);
CREATE TABLE gruppe (Id INTEGER, Bezeichnung TEXT, Jahrgangsstufe INTEGER, SchulgliederungId INTEGER, LehrerId1 INTEGER);
CREATE TABLE schueler (Id INTEGER, Ersteinschuljahr INTEGER, Aufnahmedatum TEXT, VonSchule TEXT, Abgangsdatum TEXT,
  NachSchule TEXT, Fahrschueler INTEGER, Wiederholer TEXT);
CREATE TABLE jahrgangsdaten (Id INTEGER, SchuelerId INTEGER, GruppeId INTEGER);
CREATE TABLE person (Id INTEGER, IdentNummer TEXT, Nachname TEXT, Vornamen TEXT, Rufname TEXT, Geschlecht TEXT,
  Geburtsdatum TEXT, Geburtsort TEXT, KonfessionId INTEGER, StaatsangehoerigkeitId INTEGER);
CREATE TABLE bild (Id INTEGER, Data BLOB);
CREATE TABLE konfession (Id INTEGER, Bezeichnung TEXT);
CREATE TABLE landiso (Id INTEGER, Code TEXT);
CREATE TABLE ort (Id INTEGER, PLZ TEXT, Name TEXT, Ortsteil TEXT);
CREATE TABLE adresse (Id INTEGER, PersonId INTEGER, Strasse TEXT, OPNV TEXT, OrtId INTEGER, Hauptwohnsitz INTEGER);
CREATE TABLE kontakt (Id INTEGER, PersonId INTEGER, Art INTEGER, Adresse TEXT);
CREATE TABLE verantwortlicher (Id INTEGER, Art INTEGER, Erziehungsberechtigt INTEGER);
CREATE TABLE schuelerverantwortlicher (Id INTEGER, SchuelerId INTEGER, VerantwortlicherId INTEGER);
INSERT INTO schuljahr VALUES (1, 0), (2, 1);
INSERT INTO schulform VALUES (1, 'GY');
INSERT INTO schulgliederung VALUES (1, 1, 1), (2, 2, 1);
INSERT INTO lehrer VALUES (1, 'KL');
INSERT INTO gruppe VALUES (1, '4a', 4, 1, 1), (2, '5a', 5, 2, 1);
INSERT INTO schueler VALUES (10, 2019, '2019-08-01', 'GS Nord', NULL, NULL, 1, ''), (11, 2019, NULL, '', NULL, NULL, 0, '');
INSERT INTO jahrgangsdaten VALUES (1, 10, 2), (2, 11, 1);
INSERT INTO person VALUES (10, 'X-10', 'Berg', '', 'Lea', 'W', '2013-05-06', 'Celle', 1, 1),
  (11, 'X-11', 'Alt', 'Ali', 'Ali', 'M', '2014-01-01', '', NULL, NULL),
  (20, '', 'Berg', 'Hans Peter', 'Hans', 'M', NULL, '', NULL, NULL), (21, '', 'Berg', 'Eva', 'Eva', 'W', NULL, '', NULL, NULL);
INSERT INTO konfession VALUES (1, 'evangelisch');
INSERT INTO landiso VALUES (1, 'DE');
INSERT INTO ort VALUES (1, '29221', 'Celle', 'Altstadt');
INSERT INTO adresse VALUES (1, 10, 'Weg 2', 'Linie 5', 1, 1);
INSERT INTO kontakt VALUES (1, 10, 0, '05141 1'), (2, 10, 1, 'lea@x.de');
INSERT INTO verantwortlicher VALUES (20, 1, 1), (21, 0, 1);
INSERT INTO schuelerverantwortlicher VALUES (1, 10, 20), (2, 10, 21);
)");
}

// The expectations for danisFixture(), shared by the SQLite and the MariaDB test so that both ways
// must stage the same row. A change to the fixture has to be followed here. The size is compared
// first because QCOMPARE leaves this function on a mismatch, which keeps z.at(0) from being
// reached on an empty list.
void danisPruefen(TImportStaging &staging)
{
    const QList<QSqlRecord> z = zeilen(staging);
    QCOMPARE(z.size(), 1); // Alt has no entry in the current school year
    QCOMPARE(wert(z.at(0), "Vorname"), QStringLiteral("Lea"));
    QCOMPARE(wert(z.at(0), "Klasse"), QStringLiteral("5a"));
    // Person 20 is male and becomes EB1 with "Herr", person 21 is female and becomes EB2 with
    // "Frau".
    QCOMPARE(wert(z.at(0), "EB1Anrede"), QStringLiteral("Herr"));
    // Person 20 has the first names "Hans Peter" and the call name "Hans"; the call name is what
    // gets staged.
    QCOMPARE(wert(z.at(0), "EB1Vorname"), QStringLiteral("Hans"));
    QCOMPARE(wert(z.at(0), "EB2Anrede"), QStringLiteral("Frau"));
    QCOMPARE(wert(z.at(0), "EB2Vorname"), QStringLiteral("Eva"));
    // Of Lea's two contacts, the one with Art 0 is the telephone number. The one with Art 1 is a
    // mail address and must not end up here.
    QCOMPARE(wert(z.at(0), "Telefon"), QStringLiteral("05141 1"));
    QCOMPARE(wert(z.at(0), "Zugangschule"), QStringLiteral("GS Nord"));
    QCOMPARE(wert(z.at(0), "Linie"), QStringLiteral("Linie 5"));
    QCOMPARE(wert(z.at(0), "MFahrschueler"), QStringLiteral("1"));
    QCOMPARE(wert(z.at(0), "Geschlecht"), QStringLiteral("W"));
    QCOMPARE(wert(z.at(0), "Geburtsdatum"), QStringLiteral("2013-05-06"));
}

// Builds a dBase table from short column descriptions. Each entry is a field name, with the type
// letter after a colon where it is not plain text. The cell values are passed on as text in the
// same order as the names, so each row needs as many cells as there are names.
formats::DbfTable dbf(const QStringList &namen, const QList<QStringList> &rows)
{
    formats::DbfTable t;
    for (const QString &n : namen) {
        const QStringList teile = n.split(u':');
        formats::DbfField f;
        f.name = teile.at(0);
        // "GEBDAT:D" splits into two parts and gives type D; "SEX" has one part and gives C. A
        // colon needs a letter after it, since the first character of the second part is taken
        // without a check.
        f.type = teile.size() > 1 ? teile.at(1).at(0).toLatin1() : 'C';
        // One width for all fields, text, date and logical alike. It has to hold the longest cell
        // used below, "Schüler 75%-Zahler" with 18 characters.
        f.length = 30;
        t.fields << f;
    }
    t.rows = rows;
    return t;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// named before it, and the test then runs once per row. Where the rows come from addEngineRows(),
// one test body runs against each database engine, so the expected values must hold for all of
// them.
class TestSchuelerImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test and each data row. A problem the scripted presenter
    // recorded therefore fails the test it arose in. The comparison comes before clear(), so the
    // list is looked at before the presenter is reset for the next row.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    // A private folder of its own, empty at each opening, gone when closed;
    // filter and mark values are bound (a quote in a class name is data).
    void staging()
    {
        auto s = NeueSchuelerImportStaging();
        QVERIFY(s->Oeffnen());
        // Kept before closing, because the end of the test asks whether this very file and its
        // folder are gone.
        const QString pfad = s->Dateipfad();
        QVERIFY(pfad.endsWith(QLatin1String("ZLS_KV7_Import_Schuelerdaten.db")));
        // The file does not lie directly in the common temporary folder: there is a folder in
        // between, whose permissions are looked at next. It must give no read right to the group
        // or to others and no write right to others, as the file holds pupil data.
        QVERIFY(!pfad.startsWith(QDir::tempPath() + QStringLiteral("/ZLS_KV7")));
        const QFile::Permissions p = QFileInfo(QFileInfo(pfad).absolutePath()).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)));
        // "Unbekannt" is not a column of the staging table. The row must still be stored, without
        // that value: it is the one Markieren() counts further down.
        s->Einfuegen({{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Klasse"), QStringLiteral("5'a")},
                      {QStringLiteral("Stufe"), 5}, {QStringLiteral("Unbekannt"), 1}});
        // The level comes as text here and as a number in the row before; Werte() returns both as
        // text. The date 31.12.1899 stands for no birth date and is expected as NULL below.
        s->Einfuegen({{QStringLiteral("Name"), QStringLiteral("B")}, {QStringLiteral("Klasse"), QStringLiteral("6b")},
                      {QStringLiteral("Stufe"), QStringLiteral("6")}, {QStringLiteral("Geburtsdatum"), QStringLiteral("31.12.1899")}});
        // The same class in another case and without a name. This row matches the class filter but
        // must not be marked.
        s->Einfuegen({{QStringLiteral("Klasse"), QStringLiteral("5'A")}});
        // Three rows are staged, but two values come back: the row without a level adds no empty
        // entry.
        QCOMPARE(s->Werte(QStringLiteral("Stufe")), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
        // An empty filter value means no restriction on that column. The class matches the first
        // row (5'a) and the third (5'A), and the first counts although its level is 5 and the
        // filter names none. The third has no name, so exactly one row is marked.
        s->SetFilter({{QStringLiteral("Klasse"), QStringLiteral("5'A")}, {QStringLiteral("Stufe"), QString()}});
        // Rows without a name are never marked; the class compares without regard to case.
        QCOMPARE(s->Markieren(true, QStringLiteral("Name")), 1);
        // The filter applies to IDs() as well as to marking. Only row B has level 6, and it is
        // listed although it is not marked, because the first argument is false.
        s->SetFilter({{QStringLiteral("Stufe"), QStringLiteral("6")}});
        QCOMPARE(s->IDs(false, QStringLiteral("Name")).size(), 1);
        // With the filter lifted and the first argument true, only marked rows are listed. That is
        // the one row marked under the class filter, so changing the filter has not touched its
        // mark.
        s->SetFilter({});
        QCOMPARE(s->IDs(true, QStringLiteral("Name")).size(), 1);
        // Relies on the IDs counting up from 1 in the order of insertion, so 2 is row B with the
        // date 31.12.1899.
        QVERIFY(s->Zeile(2).value(QStringLiteral("Geburtsdatum")).isNull());
        // The grid's order is German: umlauts beside their vowel, small and capital letters together.
        for (const char *n : {"Schulz", "Özdemir", "otto", "Zander", "Ost"})
            s->Einfuegen({{QStringLiteral("Name"), QString::fromUtf8(n)}});
        QStringList namen;
        for (qint64 id : s->IDs(false, QStringLiteral("Name")))
            namen << s->Zeile(id).value(QStringLiteral("Name")).toString();
        // Drops the entry of the row that was staged without a name; QString() equals both an
        // empty and a null text.
        namen.removeAll(QString());
        // "Ost", "otto", "Özdemir" follow each other by s, t and z, with Ö treated as o. A plain
        // comparison of character codes would put "otto" and "Özdemir" after "Zander", which is
        // what the check guards against.
        QCOMPARE(namen, (QStringList{"A", "B", "Ost", "otto", "Özdemir", "Schulz", "Zander"}));
        s->Schliessen();
        QVERIFY(!QFileInfo::exists(pfad));
        QVERIFY(!QFileInfo::exists(QFileInfo(pfad).absolutePath()));
        // A new staging starts with no rows, although one with the same file name was filled
        // before.
        auto t = NeueSchuelerImportStaging();
        QVERIFY(t->Oeffnen());
        QCOMPARE(t->Anzahl(), 0);
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<int>("anzahl");
        // column=value of the first row; for a file that gives no pupil, texts of the message saying why
        QTest::addColumn<QStringList>("erwartet");
        // The text reader takes "Nachname" for the column Name and turns the gender into a capital
        // letter: "m" is staged as "M".
        QTest::newRow("Nachname") << QByteArray("Nachname;Vorname;Geschlecht\nMeier;Tom;m\n") << 1
                                  << QStringList{"Name=Meier", "Vorname=Tom", "Geschlecht=M"};
        // "Name" and "Nachname" feed the same column, and the later one in the line decides even
        // when its cell is empty. So "Meier" is replaced by nothing, the row has no name, and the
        // file gives no pupil.
        QTest::newRow("later alias decides") << QByteArray("Name;Nachname;Vorname\nMeier;;Tom\n") << 0
                                             << QStringList{"nennt einen Namen"};
        // Empty lines above the header are passed over: it is not taken for a pupil.
        QTest::newRow("empty line above the header")
            << QByteArray("\n;;\nName;Vorname;Geburtsdatum\nMeier;Tom;01.02.2012\n") << 1
            << QStringList{"Name=Meier", "Vorname=Tom", "Geburtsdatum=2012-02-01"};
        // Without a header the cells are taken in a fixed order: SNR, Name, Vorname, gender, birth
        // date. The 12 goes to SNR and to SIDCode as well.
        QTest::newRow("built-in header")
            << QByteArray("\n12;Meier;Tom;M;01.02.2012\n") << 1
            << QStringList{"SNR=12", "SIDCode=12", "Name=Meier", "Geburtsdatum=2012-02-01"};
        // The salutation the file gives wins; a parent named without one is father (EB1) or mother (EB2).
        QTest::newRow("guardians") << QByteArray("NAME;Vorname;NAME_M;NAME_W;EB1Anrede\nMeier;Tom;Hans;Eva;Dr.\n") << 1
                                   << QStringList{"EB1Name=Hans", "EB1Anrede=Dr.", "EB2Name=Eva", "EB2Anrede=Frau"};
        // The file has no column for the level, so it is taken from the class: "7b" gives 7.
        QTest::newRow("level from class") << QByteArray("Name;Vorname;Klasse\nMeier;Tom;7b\n") << 1
                                          << QStringList{"Stufe=7", "Klasse=7b"};
        // The second line repeats the header and must not be counted as a pupil, so one row is
        // left. A year alone is read as its first day: "2012" becomes 2012-01-01.
        QTest::newRow("tabs, quotes, repeated header")
            << QByteArray("\"Name\"\tVorname\tGeburtsdatum\nName\tVorname\t\nMeier\t\"Tom\"\t2012\n") << 1
            << QStringList{"Name=Meier", "Vorname=Tom", "Geburtsdatum=2012-01-01"};
        // The bytes \xFC and \xF6 followed by plain letters are not valid UTF-8, so the text has
        // to be read as Windows-1252 to give the umlauts.
        QTest::newRow("umlauts windows-1252") << QByteArray("Name;Vorname;Ort\nM\xFCller;J\xF6rg;K\xF6ln\n") << 1
                                              << QStringList{"Name=Müller", "Vorname=Jörg", "Ort=Köln"};
        // The literal is split before the "e" because a hexadecimal escape takes in every hex
        // digit that follows: "\x9Fe" would be read as one escape. The row also covers the byte
        // order mark in front of "Name", which must not become part of the header, line ends with
        // \r\n, and the header "Straße" for the column Strasse.
        QTest::newRow("umlauts utf-8 with mark")
            << QByteArray("\xEF\xBB\xBFName;Vorname;Stra\xC3\x9F" "e\r\nM\xC3\xBCller;J\xC3\xB6rg;Hauptstr. 1\r\n") << 1
            << QStringList{"Name=Müller", "Vorname=Jörg", "Strasse=Hauptstr. 1"};
        // The text reader keeps a pupil without a birth date. The spreadsheet reader leaves such a
        // row out, as spreadsheet() shows.
        QTest::newRow("text without birth date is staged") << QByteArray("Name;Vorname\nMeier;Tom\n") << 1
                                                           << QStringList{"Geburtsdatum="};
        // A date that names no day stays as written, to be shown as unreadable.
        QTest::newRow("unreadable birth date") << QByteArray("Name;Vorname;Geburtsdatum\nMeier;Tom;31.02.2013\n") << 1
                                               << QStringList{"Geburtsdatum=31.02.2013"};
        // Rows one and two are equal in every cell and give one staged row. The third differs only
        // in the class, 5b instead of 5a, and is kept, which makes two.
        QTest::newRow("exact duplicate row once")
            << QByteArray("Name;Vorname;Geburtsdatum;Klasse\nMeier;Tom;01.02.2012;5a\nMeier;Tom;01.02.2012;5a\n"
                          "Meier;Tom;01.02.2012;5b\n")
            << 2 << QStringList{"Klasse=5a"};
        QTest::newRow("header only") << QByteArray("Name;Vorname\n") << 0 << QStringList{"nennt einen Namen"};
        QTest::newRow("empty") << QByteArray() << 0 << QStringList{"ist leer"};
        // A title (and an empty line) above the header, in both delimited forms.
        QTest::newRow("title row") << QByteArray("Klassenliste 5a;;\nName;Vorname;Geburtsdatum\nMeier;Tom;01.02.2012\n")
                                   << 1 << QStringList{"Name=Meier", "Geburtsdatum=2012-02-01"};
        // The header is written "NAME" and still found: the text reader does not mind the case,
        // while the spreadsheet reader asks for "Name" to the letter.
        QTest::newRow("title row, tabs") << QByteArray("Klassenliste 5a\t\t\n\nNAME\tVorname\nMeier\tTom\n") << 1
                                         << QStringList{"Name=Meier", "Vorname=Tom"};
        QTest::newRow("no name header") << QByteArray("Liste\nA;B\nMeier;Tom\n") << 0
                                        << QStringList{"keine Spalten\u00FCberschrift \"Name\" oder \"Nachname\""};
        // A line far wider than any list is refused before it is split, by its number.
        QTest::newRow("line too wide") << QByteArray("Name;Vorname\nMeier;Tom\n") + QByteArray(300000, ';') + "\n" << 0
                                       << QStringList{"Zeile 3 hat mehr als 1000 Spalten", "Es wurden keine"};
        // Lines just under that width, and one line of many megabytes, are read at once:
        // each line is split once, not once for every column looked up.
        QTest::newRow("one giant cell")
            << QByteArray("Name;Vorname;Bemerkung;Ort\nMeier;Tom;\"") + QByteArray(16 << 20, 'x') + "\";Celle\n" << 1
            << QStringList{"Name=Meier", "Vorname=Tom", "Ort=Celle"};
        // Each line has three filled cells and 996 further semicolons, which makes 3 + 996 = 999
        // cells, just inside the limit of 1000 columns.
        QByteArray breit("Name;Vorname;Ort\n");
        // The running number makes each surname different. With equal rows the rule for exact
        // duplicates would leave one pupil instead of 16000.
        for (int i = 0; i < 16000; ++i)
            breit += "Meier" + QByteArray::number(i) + ";Tom;Celle" + QByteArray(996, ';') + "\n";
        QTest::newRow("many rows of 999 cells") << breit << 16000 << QStringList{"Name=Meier0", "Vorname=Tom", "Ort=Celle"};
    }
    // Writes the row's bytes to a file, reads it and compares. An expected count of 0 stands for a
    // file that must be refused, and decides how "erwartet" is used: as parts of the message for
    // 0, as column=value pairs of the first staged row otherwise.
    void text()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(int, anzahl);
        QFETCH(QStringList, erwartet);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("schueler.csv"));
        schreiben(pfad, inhalt);
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        // A refusal has to be complete: not Ok, a title, a message that names the file and gives
        // the reason, and no row staged.
        if (anzahl == 0) {
            QVERIFY(!r.Ok);
            QVERIFY(!r.Titel.isEmpty());
            QVERIFY2(r.Meldung.contains(QStringLiteral("schueler.csv")), qPrintable(r.Meldung));
            for (const QString &e : erwartet)
                QVERIFY2(r.Meldung.contains(e), qPrintable(r.Meldung));
            QCOMPARE(zeilen(*l.staging).size(), 0);
            return;
        }
        QVERIFY(r.Ok);
        // Gelesen counts what was staged, not the lines of the file, so it equals the number of
        // rows found in the table. For the duplicate case both are 2, not 3.
        QCOMPARE(r.Gelesen, anzahl);
        const QList<QSqlRecord> z = zeilen(*l.staging);
        QCOMPARE(z.size(), anzahl);
        // Takes the column name before the "=", puts the staged value behind it and compares the
        // whole text, so a failure shows the column too. An entry such as "Geburtsdatum=" expects
        // an empty or NULL value.
        for (const QString &e : erwartet)
            QCOMPARE(e.section(u'=', 0, 0) + u'=' + wert(z.first(), e.section(u'=', 0, 0).toLatin1().constData()), e);
    }

    // The spreadsheet reader: exact header names, rows without birth date left out,
    // the sheet "Schüler" or else the first.
    void spreadsheet()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.xlsx"));
        // The last argument {3} is the position of "Geburtsdatum" in the header, counted from 0.
        // "telefon2" is written with a small t on purpose, to show that the header must match
        // exactly.
        QVERIFY(formats::writeSheet(pfad, QStringLiteral("SCHÜLER"),
                                    {{"Name", "Vorname", "Geschlecht", "Geburtsdatum", "Klasse", "telefon2", "SNR"},
                                     {"Meier", "Tom", "w", "01.02.2012", "5a", "123", "7"},
                                     {"Ohne", "Datum", "m", "", "5a", "", ""}},
                                    {3}));
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(r.Ok);
        const QList<QSqlRecord> z = zeilen(*l.staging);
        // Two pupils are in the sheet. "Ohne, Datum" has an empty birth date cell and is left out.
        QCOMPARE(z.size(), 1);
        // The spreadsheet reader leaves the gender as it is written, a small "w". The text and
        // dBase readers turn it into a capital.
        QCOMPARE(wert(z.at(0), "Geschlecht"), QStringLiteral("w"));
        QCOMPARE(wert(z.at(0), "Geburtsdatum"), QStringLiteral("2012-02-01"));
        // The sheet has no column for the level; the 5 comes from the class "5a".
        QCOMPARE(wert(z.at(0), "Stufe"), QStringLiteral("5"));
        QCOMPARE(wert(z.at(0), "SNR"), QStringLiteral("7"));
        // The cell holds "123" under "telefon2", which is not the name "Telefon2", so the value is
        // not taken and the column stays NULL.
        QVERIFY(z.at(0).value(QStringLiteral("Telefon2")).isNull());
    }

    // A list that gives no pupil says why: a title above the header is passed
    // over, a sheet without a usable row or header and a file of a kind the
    // import cannot read are refused by name.
    void spreadsheetNoPupil()
    {
        QTemporaryDir dir;
        const QString titel = dir.filePath(QStringLiteral("titel.xlsx"));
        QVERIFY(formats::writeSheet(titel, QStringLiteral("Tabelle1"),
                                    {{"Klassenliste 5a"}, {}, {"Name", "Vorname", "Geburtsdatum"}, {"Meier", "Tom", "01.02.2012"}},
                                    {2}));
        // One staging serves the whole test, so the pupil read from the first workbook must still
        // be there, alone, after the three refusals.
        Lesen l;
        TLeseErgebnis r = l.leser->Lesen(titel);
        QVERIFY(r.Ok);
        QCOMPARE(r.Gelesen, 1);
        QCOMPARE(wert(zeilen(*l.staging).at(0), "Name"), QStringLiteral("Meier"));

        // The header here is "NAME". The text reader would accept it, but the spreadsheet reader
        // wants "Name" and must say so in its message.
        const QString ohneKopf = dir.filePath(QStringLiteral("ohne.xlsx"));
        QVERIFY(formats::writeSheet(ohneKopf, QStringLiteral("Tabelle1"), {{"Klassenliste 5a"}, {"NAME", "Vorname"}, {"Meier", "Tom"}}));
        // The header is right but there is no birth date column, so no row can be used. The reason
        // given is therefore about the rows, not about the header.
        const QString ohneDatum = dir.filePath(QStringLiteral("ohnedatum.xlsx"));
        QVERIFY(formats::writeSheet(ohneDatum, QStringLiteral("Tabelle1"), {{"Name", "Vorname"}, {"Meier", "Tom"}}));
        const QString ods = dir.filePath(QStringLiteral("liste.ods"));
        // The content begins like a real ZIP container. The refusal has to come from the file
        // extension.
        schreiben(ods, QByteArray("PK\x03\x04mimetypeapplication/vnd.oasis.opendocument.spreadsheet"));
        const QList<std::pair<QString, QString>> faelle = {
            {ohneKopf, QStringLiteral("keine Spalten\u00FCberschrift \"Name\" (so geschrieben)")},
            {ohneDatum, QStringLiteral("nennt Name, Vorname und ein Geburtsdatum")},
            {ods, QStringLiteral("hat keine Endung, die der Sch\u00FClerimport lesen kann")},
        };
        for (const auto &[datei, grund] : faelle) {
            r = l.leser->Lesen(datei);
            QVERIFY(!r.Ok);
            QVERIFY2(r.Meldung.contains(QFileInfo(datei).fileName()) && r.Meldung.contains(grund), qPrintable(r.Meldung));
        }
        // r still holds the result of the last file in the loop, the .ods one. Keep that case last
        // in the list, or this title belongs to another refusal.
        QCOMPARE(r.Titel, QStringLiteral("Dateiformat wird nicht unterst\u00FCtzt"));
        QCOMPARE(zeilen(*l.staging).size(), 1);
    }

    void dbase()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.dbf"));
        // The first record carries the special cases: two name columns, a name prefix, a telephone
        // number with spaces, a status and a payment text. The second has no first name and is
        // dropped. The third is a pupil with an active status, to show that the same file leaves
        // such a class alone.
        const formats::DbfTable t = dbf(
            {"Name", "ZUNAME", "NAMENSPRAE", "VORNAME", "GEBDAT:D", "SEX", "TEL", "SORG1_PLZ", "SORG1_ORT", "STATUS",
             "RELITEILNA", "Klasse", "WPK1_FACH", "WPK2_FACH", "WPK3_FACH", "INVNR1", "FOTO:L", "Ort"},
            {{"Berg", "Falsch", "von", "Lea", "20120201", "w", "0511 12 34", "29221", "Celle", "abgemeldet", "", "7b", "IF",
              "", "SP", "75%-Zahler", "T", "Köln"},
             {"Ohne", "", "", "", "", "", "", "", "", "aktiv", "", "5a", "", "", "", "Schüler 75%-Zahler", "F", ""},
             {"Zahl", "", "", "Max", "", "m", "", "", "", "aktiv", "", "5a", "", "", "", "Nullzahler xy", "F", ""}});
        QVERIFY(formats::writeDbf(pfad, t));
        Lesen l;
        QVERIFY(l.leser->Lesen(pfad).Ok);
        const QList<QSqlRecord> z = zeilen(*l.staging);
        QCOMPARE(z.size(), 2); // the record without a first name is left out
        // The prefix "von" is put before the surname. "ZUNAME" is another column for the surname,
        // but "Name" is filled and its "Berg" stays.
        QCOMPARE(wert(z.at(0), "Name"), QStringLiteral("von Berg"));
        QCOMPARE(wert(z.at(0), "Geburtsdatum"), QStringLiteral("2012-02-01"));
        // The dBase reader makes the gender a capital letter: "w" in the file, "W" staged.
        QCOMPARE(wert(z.at(0), "Geschlecht"), QStringLiteral("W"));
        // The spaces inside the number become hyphens: "0511 12 34" gives "0511-12-34".
        QCOMPARE(wert(z.at(0), "Telefon"), QStringLiteral("0511-12-34"));
        // Postcode and town of the first guardian are two fields in the file and are joined by a
        // space into one column.
        QCOMPARE(wert(z.at(0), "EB1Ort"), QStringLiteral("29221 Celle"));
        // The record says class 7b, but its status is "abgemeldet" and the file has the column
        // RELITEILNA, so the pupil is staged in "<AB>".
        QCOMPARE(wert(z.at(0), "Klasse"), QStringLiteral("<AB>"));
        QCOMPARE(wert(z.at(0), "Stufe"), QStringLiteral("0")); // "<AB>" has no level
        // The three subject fields hold IF, nothing and SP. The empty one is left out, so there is
        // no double comma.
        QCOMPARE(wert(z.at(0), "WPF"), QStringLiteral("IF,SP"));
        // The amount is taken from the payment text: "75%-Zahler" gives 75, and "Nullzahler xy" in
        // the other record gives 0.
        QCOMPARE(wert(z.at(0), "LMA_Zahlbetrag"), QStringLiteral("75"));
        QCOMPARE(wert(z.at(0), "MFotoerlaubnis"), QStringLiteral("1"));
        QCOMPARE(wert(z.at(0), "Ort"), QStringLiteral("Köln"));
        QCOMPARE(wert(z.at(1), "LMA_Zahlbetrag"), QStringLiteral("0"));
        QCOMPARE(wert(z.at(1), "Stufe"), QStringLiteral("5"));

        // Without RELITEILNA the status does not move the pupil; ANSI reads Windows-1252 bytes.
        const QString ansi = dir.filePath(QStringLiteral("a.dbf"));
        QVERIFY(formats::writeDbf(ansi, dbf({"NACHNAME", "VORNAME", "STATUS", "Klasse"}, {{"Jäger", "Ute", "weg", "6a"}}),
                                  nullptr, nullptr, formats::DbfCodepage::Windows1252));
        Lesen m;
        // Has to be set before Lesen(), as the conversion takes place while the file is read. The
        // file was written in Windows-1252, so the "ä" in "Jäger" shows whether the setting was
        // followed.
        m.leser->FConvertOEM = false;
        QVERIFY(m.leser->Lesen(ansi).Ok);
        // value(0) gives an empty record when nothing was staged, so the comparison fails cleanly
        // instead of reaching past the end of the list.
        QCOMPARE(wert(zeilen(*m.staging).value(0), "Klasse"), QStringLiteral("6a"));
        QCOMPARE(wert(zeilen(*m.staging).value(0), "Name"), QStringLiteral("Jäger"));
    }

    void xmlOwn()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.xml"));
        // Three records below Schueler. The first is complete and has a code as SNR, the second
        // has no name, and the third sits in an element called X: the name of the element does not
        // matter for it to count as a pupil.
        schreiben(pfad, QByteArray("<?xml version=\"1.0\"?><ZLS-Schule><Schueler>"
                                   "<Schuelerdaten SNR=\"A7\"><Name>Meier</Name><Vorname>Tom</Vorname>"
                                   "<Geburtsdatum>2012-02-01T00:00:00</Geburtsdatum><Nichtversetzt>true</Nichtversetzt>"
                                   "<NV>false</NV><Stufe>5</Stufe><Bild>") +
                            QByteArray("PNGDATA").toBase64() +
                            QByteArray("</Bild></Schuelerdaten>"
                                       "<Schuelerdaten SNR=\"-3\"><Vorname>ohne Name</Vorname></Schuelerdaten>"
                                       "<X SNR=\"12\"><Name>Berg</Name></X></Schueler></ZLS-Schule>"));
        Lesen l;
        QVERIFY(l.leser->Lesen(pfad).Ok);
        const QList<QSqlRecord> z = zeilen(*l.staging);
        // The record without a name is left out, so the one in element X is at position 1.
        QCOMPARE(z.size(), 2);
        // "A7" is no number, so SNR stays NULL and the code is kept in SIDCode. For the other
        // pupil "12" is a number and goes into SNR.
        QVERIFY(z.at(0).value(QStringLiteral("SNR")).isNull());
        QCOMPARE(wert(z.at(0), "SIDCode"), QStringLiteral("A7"));
        // Two elements bear on this flag: Nichtversetzt is true, and NV, which comes later, is
        // false. The false one does not take back the true one.
        QCOMPARE(wert(z.at(0), "NV"), QStringLiteral("1"));
        // The picture stands in the file as Base64 and is staged as the decoded bytes.
        QCOMPARE(z.at(0).value(QStringLiteral("Bild")).toByteArray(), QByteArray("PNGDATA"));
        // Values and flags the file does not hold stay unset, so that they keep the pupil's.
        QVERIFY(z.at(0).value(QStringLiteral("Geschlecht")).isNull());
        QVERIFY(z.at(0).value(QStringLiteral("MIK")).isNull());
        QCOMPARE(wert(z.at(1), "SNR"), QStringLiteral("12"));
    }

    void xmlDaNiS()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("d.xml"));
        // The first pupil has two entries for school years, the old one first, so that taking
        // simply the first entry would give the class "alt". The second pupil has hardly any data
        // and follows directly, to show whether values of the first one linger.
        schreiben(pfad, QByteArray(R"(<danis>
<s><person><nachname>Berg</nachname><rufname>Max</rufname><geschlecht>gMaennlich</geschlecht>
  <geburtsdatum>2012-03-04</geburtsdatum>
  <kontakte><k typ="kaTelefon"><text>111</text></k><k typ="kaTelefon"><text>222</text></k><k typ="kaEMail"><text>a@b.de</text></k></kontakte></person>
  <identnummer>ID1</identnummer>
  <verantwortliche><v><person><geschlecht>gWeiblich</geschlecht><nachname>Berg</nachname><rufname>Eva</rufname></person></v></verantwortliche>
  <jahrgangsdatenliste>
   <j><schulgliederungsbezeichnung>98/99</schulgliederungsbezeichnung><gruppenbezeichnung>alt</gruppenbezeichnung></j>
   <j><schulgliederungsbezeichnung>24/25</schulgliederungsbezeichnung><jahrgangsstufe>5</jahrgangsstufe>
      <gruppenbezeichnung>5a</gruppenbezeichnung><foerderung>keine Förderung</foerderung>
      <belegungen><b><kurs>IF</kurs><belegungsart>baWahlpflicht</belegungsart></b>
                  <b><fach kennzahl="E"/><belegungsart>baPflicht</belegungsart><fremdsprachentyp>fstErste</fremdsprachentyp></b></belegungen></j>
  </jahrgangsdatenliste></s>
<s><person><nachname>Ohne</nachname><vornamen>Ina</vornamen></person></s>
</danis>)"));
        Lesen l;
        // The file writes the year as "24/25", and the reader has to match it with "2024/2025". It
        // must be set before the read, because it decides which entry gives class, level and
        // subjects.
        l.leser->FSchuljahr = QStringLiteral("2024/2025");
        QVERIFY(l.leser->Lesen(pfad).Ok);
        const QList<QSqlRecord> z = zeilen(*l.staging);
        QCOMPARE(z.size(), 2);
        // This person has a call name and no other first names, so the call name is used. The
        // second person has only "vornamen", and "Ina" is taken from there.
        QCOMPARE(wert(z.at(0), "Vorname"), QStringLiteral("Max"));
        // Two contacts of the type kaTelefon are joined with a comma; the mail address goes into
        // its own column.
        QCOMPARE(wert(z.at(0), "Telefon"), QStringLiteral("111, 222"));
        QCOMPARE(wert(z.at(0), "EMail"), QStringLiteral("a@b.de"));
        QCOMPARE(wert(z.at(0), "Klasse"), QStringLiteral("5a"));
        // The kind of enrolment decides where a subject goes. The course with baWahlpflicht is put
        // into WPF, and the subject E, marked as first foreign language, into Fremdsprachen and
        // not into WPF.
        QCOMPARE(wert(z.at(0), "WPF"), QStringLiteral("IF"));
        QCOMPARE(wert(z.at(0), "Fremdsprachen"), QStringLiteral("E"));
        // The file says "keine Förderung". That means no support, so the column stays empty
        // instead of holding the sentence.
        QCOMPARE(wert(z.at(0), "FU"), QString());
        // The only guardian is female and goes to the second place, with the salutation made from
        // her gender. The first place stays empty rather than being filled with whoever comes
        // first.
        QCOMPARE(wert(z.at(0), "EB2Anrede"), QStringLiteral("Frau"));
        QCOMPARE(wert(z.at(0), "EB1Name"), QString());
        QCOMPARE(wert(z.at(1), "Vorname"), QStringLiteral("Ina"));
        QCOMPARE(wert(z.at(1), "Klasse"), QString()); // nothing carried over from the record before
    }

    // Exchange and grade-book files through the SQLite reader; an encrypted one asks once.
    void sqlite()
    {
        QTemporaryDir dir;
        const QString kv7 = dir.filePath(QStringLiteral("5a.kv7dat"));
        {
            // Written inside a block of its own, so that the writer is destroyed before the reader
            // opens the same file.
            TAustauschDateiNeu neu(kv7, QStringLiteral("geheim"));
            neu.DB().exec(AustauschTabelle(QStringLiteral("Schueler"))->CreateSQL());
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Schueler")),
                                    {{QStringLiteral("Name"), QStringLiteral("Meier")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Tom")},
                                     {QStringLiteral("MHBG"), true},
                                     {QStringLiteral("EB1EMail"), QStringLiteral("v@x.de")}});
            // A pupil with a surname alone is left out on reading, so one row is expected from
            // this file.
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Schueler")),
                                    {{QStringLiteral("Name"), QStringLiteral("Ohne")}});
            QVERIFY(neu.Fertigstellen());
        }
        Lesen l;
        int gefragt = 0;
        // The reader gets the password through this callback. The counter shows that one read asks
        // exactly once when the first answer is right.
        l.leser->Kennwort = [&](const QString &) { ++gefragt; return QStringLiteral("geheim"); };
        QVERIFY(l.leser->Lesen(kv7).Ok);
        QCOMPARE(gefragt, 1);
        QList<QSqlRecord> z = zeilen(*l.staging);
        QCOMPARE(z.size(), 1);
        QCOMPARE(wert(z.at(0), "MHBG"), QStringLiteral("1"));
        QCOMPARE(wert(z.at(0), "EB1EMail"), QStringLiteral("v@x.de"));
        // ID_Quelle keeps the ID the pupil had in the source file. Here it is 1, the first row of
        // a new table; in the grade book below it is 41.
        QCOMPARE(wert(z.at(0), "ID_Quelle"), QStringLiteral("1"));

        // Wrong password, then a cancelled prompt: nothing read.
        l.leser->Kennwort = [](const QString &) { return QStringLiteral("falsch"); };
        // A wrong password gives an error whose title leaves open whether the file is damaged.
        // Nothing is staged, which the total of two rows at the end confirms.
        TLeseErgebnis r = l.leser->Lesen(kv7);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, QStringLiteral("Kennwort ungültig oder Datei beschädigt"));
        l.leser->Kennwort = [](const QString &) { return QString::fromLatin1(CancelPassword); };
        r = l.leser->Lesen(kv7);
        // Cancelling is not an error: the result is Ok, but with no title to show and no rows
        // read. Code that calls Lesen() has to look at Gelesen too if it needs to know whether
        // something came in.
        QVERIFY(r.Ok && r.Titel.isEmpty() && r.Gelesen == 0);

        const QString nb = dir.filePath(QStringLiteral("klasse.zlsnb"));
        {
            // The block closes the connection before the reader opens the file.
            auto c = db::Connection::openPlainFile(nb);
            c->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name TEXT, Vorname TEXT, Geburtsdatum TEXT)"));
            c->exec(QStringLiteral("INSERT INTO Schueler VALUES (41, 'Berg', 'Lea', '2013-05-06')"));
        }
        l.leser->Kennwort = [](const QString &) { return QString(); };
        QVERIFY(l.leser->Lesen(nb).Ok);
        z = zeilen(*l.staging);
        // The pupil of the first file and this one. The wrong password and the cancelled prompt in
        // between have added nothing.
        QCOMPARE(z.size(), 2);
        QCOMPARE(wert(z.at(1), "ID_Quelle"), QStringLiteral("41"));
        QCOMPARE(wert(z.at(1), "Geburtsdatum"), QStringLiteral("2013-05-06"));
    }

    // The built-in query of the school-administration database, run on a small
    // fixture of its tables (plain SQL, so SQLite runs it as the server would).
    void danisQuery()
    {
        QTemporaryDir dir;
        auto c = db::Connection::openPlainFile(dir.filePath(QStringLiteral("danis.db")));
        c->execScript(danisFixture());
        db::Rows q = c->query(DaNiSImportSQL());
        Lesen l;
        // Feeds the open query straight into the reader, without a file or a login. If this test
        // passes and danisServer() fails, the cause lies in the connection, the dialog or the way
        // the server runs the query.
        QVERIFY(l.leser->ReadSchuelerFromQuery(q).Ok);
        danisPruefen(*l.staging);
    }

    // The same through the login dialog and the MariaDB test server; the
    // password field is masked. Without the server the test is skipped (under CI it fails).
    void danisServer()
    {
        const QString host = qEnvironmentVariable("KV_TEST_MY_HOST");
        // With no host set, a developer's run skips the test. When CI is "true" it fails instead,
        // so that a missing server there cannot go unnoticed.
        if (host.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("no MariaDB test server (source scripts/test-servers.sh)");
            QSKIP("no MariaDB test server (source scripts/test-servers.sh)");
        }
        {
            // The named connection and its query live in this block. Both must be gone before
            // removeDatabase() is called below, since Qt warns about a connection that is still in
            // use.
            QSqlDatabase my = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("fixture"));
            my.setHostName(host);
            my.setPort(qEnvironmentVariable("KV_TEST_MY_PORT").toInt());
            my.setUserName(qEnvironmentVariable("KV_TEST_MY_USER"));
            my.setPassword(qEnvironmentVariable("KV_TEST_MY_PASSWORD"));
            my.setDatabaseName(qEnvironmentVariable("KV_TEST_MY_DATABASE"));
            QVERIFY2(my.open(), qPrintable(my.lastError().text()));
            QSqlQuery q(my);
            // Clears what an earlier run left on the server, as CREATE TABLE fails on a table that
            // exists. The list must name the same tables as danisFixture(); a new table there
            // needs an entry here.
            for (const QString &t : QStringList{"schuljahr", "schulform", "schulgliederung", "lehrer", "gruppe", "schueler",
                                                "jahrgangsdaten", "person", "bild", "konfession", "landiso", "ort",
                                                "adresse", "kontakt", "verantwortlicher", "schuelerverantwortlicher"})
                QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t));
            // The statements are run one by one, so a failure shows the server's message for that
            // statement. Blank pieces are passed over.
            for (const QString &sql : db::Connection::splitScript(danisFixture()))
                if (!sql.trimmed().isEmpty())
                    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            my.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        Lesen l;
        TLeseErgebnis r;
        // The answer is set up before the call that opens the dialog. A dialog of another type or
        // title, or one whose password field is not masked, is rejected and not filled in.
        presenter().answerDialog([&](QDialog *d) {
            auto *a = qobject_cast<TfrmDaNiSAnmeldung *>(d);
            if (!a || a->windowTitle() != QLatin1String("Anmeldung") || a->eKennwort->echoMode() != QLineEdit::Password)
                return int(QDialog::Rejected);
            a->eServer->setText(host);
            a->ePort->setValue(qEnvironmentVariable("KV_TEST_MY_PORT").toInt());
            a->eBenutzername->setText(qEnvironmentVariable("KV_TEST_MY_USER"));
            a->eKennwort->setText(qEnvironmentVariable("KV_TEST_MY_PASSWORD"));
            a->eDatenbank->setText(qEnvironmentVariable("KV_TEST_MY_DATABASE"));
            return int(QDialog::Accepted);
        });
        // The return value and r say different things. The function returns true once the login
        // was given, even if the connection then fails, as the wrong password below shows. Whether
        // pupils were read is found in r.Ok.
        QVERIFY(ReadSchuelerFromDaNiSMySQL(nullptr, *l.leser, r));
        QVERIFY2(r.Ok, qPrintable(r.Meldung));
        danisPruefen(*l.staging);

        // A wrong password: the plain message, nothing read.
        presenter().answerDialog([&](QDialog *d) {
            auto *a = qobject_cast<TfrmDaNiSAnmeldung *>(d);
            a->eServer->setText(host);
            a->ePort->setValue(qEnvironmentVariable("KV_TEST_MY_PORT").toInt());
            a->eBenutzername->setText(qEnvironmentVariable("KV_TEST_MY_USER"));
            a->eKennwort->setText(QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        // A fresh staging, so that the count of 0 at the end speaks for the failed login alone and
        // not for the successful read before it.
        Lesen m;
        QVERIFY(ReadSchuelerFromDaNiSMySQL(nullptr, *m.leser, r));
        QVERIFY(!r.Ok);
        QCOMPARE(r.Titel, QStringLiteral("Keine Verbindung zur Datenbank möglich"));
        QCOMPARE(m.staging->Anzahl(), 0);
    }

    // Broken files of every kind: no crash, a message naming the file, nothing
    // staged of that read, and the rows of an earlier read kept.
    void fuzz_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inhalt");
        // A header that promises far more records than the file holds. A reader that trusts the
        // count would reserve memory or read past the end.
        QByteArray dbfKopf(32, '\0');
        dbfKopf[0] = 0x03;
        dbfKopf[4] = char(0xFF); // claims millions of records
        dbfKopf[5] = char(0xFF);
        // The lengths themselves fit together: 32 bytes of header, 32 of field description and the
        // closing \r make 65, and the deletion mark plus the 10 characters of NAME make 11. So the
        // record count is what the reader has to catch.
        dbfKopf[8] = 65;
        dbfKopf[10] = 11;
        QByteArray feld(32, '\0');
        feld.replace(0, 4, "NAME");
        feld[11] = 'C';
        feld[16] = 10;
        QTest::newRow("dbf lying header") << "a.dbf" << dbfKopf + feld + "\r" + QByteArray(" Meier    ");
        // Cut off inside the header, before the lengths are complete to the end of the 32 bytes.
        QTest::newRow("dbf truncated") << "b.dbf" << dbfKopf.left(20);
        QTest::newRow("dbf junk") << "c.dbf" << QByteArray(3000, '\x07');
        QTest::newRow("xlsx junk") << "d.xlsx" << QByteArray("PK\x03\x04garbage");
        QTest::newRow("xls junk") << "e.xls" << QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, 'x');
        // The first pupil is complete and the file breaks off inside the second. The complete one
        // must not be kept either, because a broken file adds no row.
        QTest::newRow("xml broken") << "f.xml" << QByteArray("<ZLS-Schule><Schueler><S><Name>A</Name></S><S><Name>B");
        // 200 elements opened and none closed, so the document ends at a great depth.
        QByteArray tief;
        for (int i = 0; i < 200; ++i)
            tief += "<a>";
        QTest::newRow("xml deep") << "g.xml" << QByteArray("<danis>") + tief;
        // Here each level is closed again and the XML is well formed; only its depth is unusual.
        // Reading it with one nested call per level could use up the stack.
        QTest::newRow("xml 100000 levels") << "g2.xml"
                                           << QByteArray("<ZLS-Schule>") + QByteArray("<a>").repeated(100000) +
                                                  QByteArray("</a>").repeated(100000) + "</ZLS-Schule>";
        // Each entity repeats the one before ten times: a has 10 characters, b 100, c 1000, e
        // 10000 and f 100000. The name uses f eight times, so a few hundred bytes would grow to
        // 800000 characters.
        QTest::newRow("xml entities")
            << "h.xml"
            << QByteArray("<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<ZLS-Schule><Schueler><S><Name>&f;&f;&f;&f;&f;&f;&f;&f;</Name></S></Schueler></ZLS-Schule>");
        // The name consists of a reference to a file outside the document. No row may come from
        // it.
        QTest::newRow("xml external entity")
            << "i.xml"
            << QByteArray("<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><ZLS-Schule><Schueler><S><Name>&x;</Name>"
                          "</S></Schueler></ZLS-Schule>");
        QTest::newRow("xml other root") << "j.xml" << QByteArray("<schule><Schueler/></schule>");
        QTest::newRow("sqlite no database") << "k.db" << QByteArray(5000, 'z');
        // The length 7 is given because the data begins with a zero byte; without it the literal
        // would end there and the file would be empty.
        QTest::newRow("csv binary") << "l.csv" << QByteArray("\x00\x01\x02;\xFF\xFE\x00", 7);
    }
    void fuzz()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, inhalt);
        QTemporaryDir dir;
        // A good file is read first with the same reader, so the test can tell "nothing added"
        // from "everything lost".
        const QString gut = dir.filePath(QStringLiteral("gut.csv"));
        schreiben(gut, "Name;Vorname\nVorher;Da\n");
        const QString pfad = dir.filePath(name);
        schreiben(pfad, inhalt);
        Lesen l;
        // Answers a question for a password with an empty text, so that no case waits for input.
        l.leser->Kennwort = [](const QString &) { return QString(); };
        QVERIFY(l.leser->Lesen(gut).Ok);
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        // Not each broken file has to be an error, but where the reader reports one, the message
        // names the file or the title says that it holds no usable data.
        if (!r.Ok)
            QVERIFY2(r.Meldung.contains(name) || r.Titel == QStringLiteral("Datei enthält keine verwendbaren Daten"),
                     qPrintable(r.Meldung));
        const QList<QSqlRecord> z = zeilen(*l.staging);
        // Nothing half: the earlier row stays, a broken file adds none (the binary CSV has no name column).
        QVERIFY(z.size() == 1 || (r.Ok && name == QLatin1String("xml entities")));
        QCOMPARE(wert(z.at(0), "Name"), QStringLiteral("Vorher"));
    }

    void sqliteWithoutPupils()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("x.sqlite"));
        // The connection is a temporary object and is gone at the end of this statement, so the
        // file is closed before the reader opens it. It is a proper database, only without a pupil
        // table.
        db::Connection::openPlainFile(pfad)->exec(QStringLiteral("CREATE TABLE Andere (ID INTEGER)"));
        Lesen l;
        l.leser->Kennwort = [](const QString &) { return QString(); };
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY(!r.Ok);
        QVERIFY(r.Meldung.contains(QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Daten.")));
        QVERIFY(r.Meldung.contains(QStringLiteral("x.sqlite")));
    }

    // A stop keeps the rows read up to then.
    void stopKeepsRows()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.csv"));
        schreiben(pfad, "Name;Vorname\nA;a\nB;b\nC;c\nD;d\n");
        Lesen l;
        l.leser->Gezaehlt = [](int) {};
        int n = 0;
        // The reader asks this after storing a row. The third question is answered with true, so
        // A, B and C are staged and D is not.
        l.leser->Stop = [&] { return ++n >= 3; };
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        // A stopped read counts as successful, because its rows stay. Abgebrochen is what tells it
        // from a complete one.
        QVERIFY(r.Ok && r.Abgebrochen);
        QCOMPARE(zeilen(*l.staging).size(), 3); // stopped after the third row
    }

    // The take-over on both engines: the exact key only, empty values keep the
    // pupil's, absent flags stay, incomplete rows stay retryable.
    // A file's text longer than its column in the pupil table holds is never
    // staged, whatever the engine: a row whose name is too long is left out, any
    // other such text is left out of its row; each is named by row and column in
    // one sentence, and the other rows are read and taken over. A giant text in a
    // workbook is cut while it is read, so it cannot fill memory or disk.
    void langeEintraege_data()
    {
        // The three cases are run for each engine. They arrive in the column "fall", which the
        // test compares by these very texts, so a case renamed here must be renamed there.
        addEngineRows({QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xlsx giant shared text")});
    }
    void langeEintraege()
    {
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        const bool riesig = fall.contains(QLatin1String("giant"));
        // One letter more than the 60 a name may have. In the giant case a short marker is written
        // instead and replaced inside the workbook later.
        const QString langerName = riesig ? QStringLiteral("RIESE") : QString(61, u'A');
        const QString langerOrt = QString(81, u'O');
        const QList<QStringList> tabelle{{"Name", "Vorname", "Geburtsdatum", "Ort"},
                                         {"Meier", "Tom", "01.02.2012", "Celle"},
                                         {langerName, "Lea", "03.04.2012", "Celle"},
                                         {"Berg", "Ida", "05.06.2012", langerOrt},
                                         {"Kahn", "Max", "07.08.2012", QString(80, u'K')}};
        QTemporaryDir dir;
        QString pfad;
        if (fall == QLatin1String("csv")) {
            pfad = dir.filePath(QStringLiteral("s.csv"));
            QStringList zeilen;
            for (const QStringList &z : tabelle)
                zeilen << z.join(u';');
            schreiben(pfad, zeilen.join(u'\n').toUtf8());
        } else {
            pfad = dir.filePath(QStringLiteral("s.xlsx"));
            formats::SheetRows rows;
            for (const QStringList &z : tabelle)
                rows << z;
            QVERIFY(formats::writeSheet(pfad, QStringLiteral("Schüler"), rows));
            if (riesig) {
                // The workbook's shared text made three million letters long (no writer of ours would).
                formats::ZipReader vorher;
                QVERIFY(vorher.open(pfad));
                // All parts are held in memory and the old archive is closed before the new one is
                // written under another name. Only the shared text is changed; the other parts are
                // copied as they are.
                QList<std::pair<QString, QByteArray>> teile;
                for (const formats::ZipEntry &e : vorher.entries())
                    teile.append({e.name, vorher.read(e.name)});
                vorher.close();
                formats::ZipWriter nachher;
                pfad = dir.filePath(QStringLiteral("riesig.xlsx"));
                QVERIFY(nachher.create(pfad));
                for (auto &[name, daten] : teile) {
                    if (name == QLatin1String("xl/sharedStrings.xml")) {
                        // Without the marker the replacement below would do nothing, and the case
                        // would run on a small, ordinary workbook and still look as if it had
                        // tested the giant text.
                        QVERIFY(daten.contains(">RIESE<"));
                        daten.replace(">RIESE<", '>' + QByteArray(3'000'000, 'A') + '<');
                    }
                    QVERIFY(nachher.addData(name, daten));
                }
                QVERIFY(nachher.close());
                // Kept to one letter more than a cell may hold while it is read.
                formats::SheetRows gelesen;
                QVERIFY(formats::readSheet(pfad, QString(), gelesen));
                // Row 2, cell 0 is the giant name. One letter over the limit is kept on purpose:
                // the text stays short, yet the next step can still see that it was too long and
                // leave the row out.
                QCOMPARE(gelesen.at(2).at(0).size(), formats::SheetLimits().cellChars + 1);
            }
        }
        Lesen l;
        const TLeseErgebnis r = l.leser->Lesen(pfad);
        QVERIFY2(r.Ok, qPrintable(r.Meldung));
        // Meier, Berg and Kahn. Berg counts although his town was dropped; Lea does not, since a
        // pupil cannot be staged without the name.
        QCOMPARE(r.Gelesen, 3);
        // The read is Ok and still has a title, because there is something to tell. A title alone
        // does not mean failure.
        QCOMPARE(r.Titel, QStringLiteral("Nicht alles eingelesen"));
        QVERIFY2(r.Meldung.contains(QStringLiteral("Zeile 3 wurde nicht eingelesen, weil der Eintrag in der Spalte "
                                                   "\"Name\" länger ist als die 60 Zeichen, die dort Platz haben.")),
                 qPrintable(r.Meldung));
        QVERIFY2(r.Meldung.contains(QStringLiteral("Zeile 4: Der Eintrag in der Spalte \"Ort\" wurde nicht eingelesen, "
                                                   "weil er länger ist als die 80 Zeichen, die dort Platz haben.")),
                 qPrintable(r.Meldung));
        // Kahn's town has exactly 80 letters and must not be reported. The message must not repeat
        // the long text itself either, which the next check looks for by its letters.
        QVERIFY(!r.Meldung.contains(QStringLiteral("Zeile 5")));
        QVERIFY(!r.Meldung.contains(QStringLiteral("AAAA")));
        TSchuelerUebernahme u(s.db(), *l.staging);
        for (const qint64 id : l.staging->IDs(false, QStringLiteral("ID")))
            u.MergeImportedSchueler(id);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name IN ('Meier','Berg','Kahn')")), 3);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Vorname='Lea'")), 0);
        // Berg is taken over with no town, not with the first 80 letters of the long one.
        QVERIFY(s.value(QStringLiteral("SELECT Ort FROM Schueler WHERE Name='Berg'")).toString().isEmpty());
        QCOMPARE(s.value(QStringLiteral("SELECT Ort FROM Schueler WHERE Name='Kahn'")).toString(), QString(80, u'K'));
        // The rows were held to the column lengths at staging, so no database error about a value
        // that is too long may turn up in the log of the take-over.
        for (const QString &zeile : std::as_const(u.Protokoll))
            QVERIFY2(!zeile.contains(QStringLiteral("value too long")), qPrintable(zeile));
    }

    void takeOver_data() { addEngineRows(); }
    void takeOver()
    {
        KV_PUPILS_DB(s);
        // Each value serves a check at the end: the street must survive an empty one in the file,
        // the religion a code that is too long, and the lock flag and GUID a file that does not
        // mention them. The name is in capitals, to be found by "Müller" and "anna".
        const int mueller = s.pupil(QStringLiteral("MÜLLER"), QStringLiteral("Anna"), QStringLiteral("4a"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                                     {QStringLiteral("Strasse"), QStringLiteral("Weg 1")},
                                     {QStringLiteral("MLock"), false},
                                     {QStringLiteral("Religion"), QStringLiteral("EV")},
                                     {QStringLiteral("GUID"), QStringLiteral("{G-1}")}});
        // Two pupils with the same name and birth date in different classes. A row that fits both
        // cannot be given to either.
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Ida"), QStringLiteral("3a"), {{QStringLiteral("Geburtsdatum"), QDate(2013, 1, 1)}});
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Ida"), QStringLiteral("3b"), {{QStringLiteral("Geburtsdatum"), QDate(2013, 1, 1)}});
        // A leaver whom the school-administration file lists in a class again.
        const int braun = s.pupil(QStringLiteral("Braun"), QStringLiteral("Anton"), QStringLiteral("<AB>"),
                                  {{QStringLiteral("Geburtsdatum"), QDate(2012, 6, 6)},
                                   {QStringLiteral("Abgangdatum"), QDate(2024, 7, 10)}});
        auto st = NeueSchuelerImportStaging();
        QVERIFY(st->Oeffnen());
        // The row for MÜLLER, Anna. It differs in letter case, has an empty street, a new town and
        // class, and a religion code too long for its column.
        const qint64 a = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Müller")},
                                        {QStringLiteral("Vorname"), QStringLiteral("anna")},
                                        {QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                                        {QStringLiteral("Strasse"), QString()}, {QStringLiteral("Ort"), QStringLiteral("Celle")},
                                        {QStringLiteral("Religion"), QStringLiteral("ZU-LANGER-CODE")},
                                        {QStringLiteral("Klasse"), QStringLiteral("5a")}});
        const qint64 b = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Zwilling")},
                                        {QStringLiteral("Vorname"), QStringLiteral("Ida")},
                                        {QStringLiteral("Geburtsdatum"), QDate(2013, 1, 1)}});
        const qint64 c = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Ohne")},
                                        {QStringLiteral("Vorname"), QStringLiteral("Datum")}});
        // A new pupil whose leaving date is yesterday, counted from the day the test runs, so it
        // is always in the past. He is made as a leaver: class "<AB>" and no level, although the
        // file gives 6a and 6.
        const qint64 d = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Neu")},
                                        {QStringLiteral("Vorname"), QStringLiteral("Nina")},
                                        {QStringLiteral("Geburtsdatum"), QDate(2014, 3, 3)},
                                        {QStringLiteral("Abgangdatum"), QDate::currentDate().addDays(-1)},
                                        {QStringLiteral("Stufe"), 6}, {QStringLiteral("Klasse"), QStringLiteral("6a")}});
        const qint64 e = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Falsch")},
                                        {QStringLiteral("Vorname"), QStringLiteral("Tag")},
                                        {QStringLiteral("Geburtsdatum"), QStringLiteral("31.02.2013")}});
        // The preview says the date is unreadable instead of showing nothing.
        TImportVorschauModel vorschau(*st, {{QStringLiteral("Name"), {QStringLiteral("Name")}, false},
                                            {QStringLiteral("Geburtstag"), {QStringLiteral("Geburtsdatum")}, false}},
                                      QStringLiteral("ID"));
        vorschau.Neu();
        // The row is looked up by its ID, because the model has its own order. The staged text of
        // the impossible date is shown with a note, while a proper date appears in the German
        // form.
        QCOMPARE(vorschau.index(vorschau.RowOfID(e), 1).data().toString(), QStringLiteral("unlesbar: 31.02.2013"));
        QCOMPARE(vorschau.index(vorschau.RowOfID(a), 1).data().toString(), QStringLiteral("01.02.2012"));
        TSchuelerUebernahme u(s.db(), *st);
        using E = TSchuelerUebernahme::Ergebnis;
        QCOMPARE(u.MergeImportedSchueler(e), E::Unvollstaendig);
        QCOMPARE(u.Protokoll.value(0),
                 QStringLiteral("Falsch, Tag (unlesbar: 31.02.2013): Geburtsdatum unlesbar – nicht übernommen."));
        // Cleared so that the count of three entries further down covers only the rows that
        // follow, without the unreadable date.
        u.Protokoll.clear();
        QCOMPARE(u.MergeImportedSchueler(a), E::Uebernommen);
        QCOMPARE(u.MergeImportedSchueler(b), E::Mehrdeutig);
        QCOMPARE(u.MergeImportedSchueler(c), E::Unvollstaendig);
        QCOMPARE(u.MergeImportedSchueler(d), E::Neu);
        // The row was taken over four calls earlier and is marked as done, so a second call leaves
        // the pupil alone and adds no entry to the log.
        QCOMPARE(u.MergeImportedSchueler(a), E::SchonUebernommen);
        QCOMPARE(u.Protokoll.size(), 3); // the long code, the two pupils, the missing date

        // The returning leaver: taken, but his leaving date keeps him a leaver;
        // the result names him and the way back into the class.
        const qint64 f = st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QStringLiteral("Braun")},
                                        {QStringLiteral("Vorname"), QStringLiteral("Anton")},
                                        {QStringLiteral("Geburtsdatum"), QDate(2012, 6, 6)},
                                        {QStringLiteral("Stufe"), 4}, {QStringLiteral("Klasse"), QStringLiteral("4a")}});
        // Emptied again, because the whole log is compared with one single sentence next.
        u.Protokoll.clear();
        QCOMPARE(u.MergeImportedSchueler(f), E::Uebernommen);
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), braun}}).toString(),
                 QStringLiteral("<AB>"));
        QCOMPARE(u.Protokoll, QStringList{QStringLiteral(
                                  "Braun, Anton (06.06.2012): übernommen, bleibt aber Abgänger (sein Abgangsdatum ist "
                                  "eingetragen), nicht in Klasse 4a – ist er zurückgekommen, bitte im Schülerfenster das "
                                  "Datum bei „Abgang“ löschen und die Klasse 4a und die Jahrgangsstufe 4 eintragen.")});
        // The file gave level 4, but a pupil who stays a leaver gets neither the class nor the
        // level.
        QVERIFY(s.value(QStringLiteral("SELECT Stufe FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), braun}}).isNull());

        const db::Params id{{QStringLiteral("ID"), mueller}};
        // The file had an empty street, which does not wipe the stored one. The town was missing
        // here and is filled from the file.
        QCOMPARE(s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("Weg 1"));
        QCOMPARE(s.value(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("Celle"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("5a"));
        // A code that is too long is left out of the take-over and noted in the log; the rest of
        // the row still goes through.
        QCOMPARE(s.value(QStringLiteral("SELECT Religion FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("EV"));
        QCOMPARE(s.value(QStringLiteral("SELECT MLock FROM Schueler WHERE ID=:ID"), id).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("{G-1}"));
        // Both pupils keep their classes: an ambiguous row changes nobody and makes no third one.
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Zwilling' AND Klasse IN ('3a','3b')")), 2);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Ohne'")), 0);
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='Neu'")).toString(), QStringLiteral("<AB>"));
        QVERIFY(s.value(QStringLiteral("SELECT Stufe FROM Schueler WHERE Name='Neu'")).isNull());
        // A new pupil gets a GUID although the file held none.
        QVERIFY(!s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE Name='Neu'")).toString().isEmpty());
        // The incomplete row stays marked and can be tried again.
        QCOMPARE(st->Zeile(c).value(QStringLiteral("M")).toInt(), 1);
        QCOMPARE(st->Zeile(c).value(QStringLiteral("MImport")).toInt(), 0);
        QCOMPARE(st->Zeile(a).value(QStringLiteral("MImport")).toInt(), 1);
    }

    // The school-administration register holds all given names and the call
    // name; the school typed the call name. The one pupil of the surname and
    // birth date whose first name is the call name to the letter is the child:
    // his first names become the register's. Where his twin could be the row
    // too, it is refused, and the way names the pupil window.
    void rufnameDerVerwaltung_data() { addEngineRows(); }
    void rufnameDerVerwaltung()
    {
        KV_PUPILS_DB(s);
        // Stored with the call name as first name, as the school typed it. The street is there to
        // show that data missing from the file stays.
        const int max = s.pupil(QStringLiteral("Berger"), QStringLiteral("Max"), QStringLiteral("2a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2015, 1, 14)},
                                 {QStringLiteral("Strasse"), QStringLiteral("Alt 1")}});
        // Lena and Lea share surname and birth date. Lena's first name equals the call name in the
        // file, but with a second candidate beside her the row must not be decided by the program.
        const int lena = s.pupil(QStringLiteral("Lang"), QStringLiteral("Lena"), QStringLiteral("2a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)}});
        s.pupil(QStringLiteral("Lang"), QStringLiteral("Lea"), QStringLiteral("2a"), {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)}});
        auto st = NeueSchuelerImportStaging();
        QVERIFY(st->Oeffnen());
        // Stages a marked row with given names and call name kept apart, as the register delivers
        // them. The class 3a is new for each pupil, so any change made by the take-over is
        // visible.
        const auto zeile = [&](const char *name, const char *vornamen, const char *rufname, const QDate &geb) {
            return st->Einfuegen({{QStringLiteral("M"), true}, {QStringLiteral("Name"), QString::fromUtf8(name)},
                                  {QStringLiteral("Vorname"), QString::fromUtf8(vornamen)},
                                  {QStringLiteral("Rufname"), QString::fromUtf8(rufname)},
                                  {QStringLiteral("Geburtsdatum"), geb}, {QStringLiteral("Klasse"), QStringLiteral("3a")}});
        };
        const qint64 a = zeile("Berger", "Maximilian Johannes", "Max", QDate(2015, 1, 14));
        const qint64 b = zeile("Lang", "Lena Marie", "Lena", QDate(2015, 2, 2));
        TSchuelerUebernahme u(s.db(), *st);
        using E = TSchuelerUebernahme::Ergebnis;
        QCOMPARE(u.MergeImportedSchueler(a), E::Uebernommen);
        QCOMPARE(u.MergeImportedSchueler(b), E::Mehrdeutig);
        // Still the three pupils from the start: neither the match by call name nor the refused
        // row has made a new one.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
        const QSqlRecord m = *s.db().firstRow(QStringLiteral("SELECT Vorname, Rufname, Klasse, Strasse FROM Schueler WHERE ID=:S"),
                                              {{QStringLiteral("S"), max}});
        // The first name is now the register's, the class comes from the file, and the street is
        // kept because the file names none.
        QCOMPARE(QStringList({m.value(0).toString(), m.value(1).toString(), m.value(2).toString(), m.value(3).toString()}),
                 QStringList({QStringLiteral("Maximilian Johannes"), QStringLiteral("Max"), QStringLiteral("3a"),
                              QStringLiteral("Alt 1")}));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), lena}}).toString(),
                 QStringLiteral("2a"));
        const QString log = u.Protokoll.join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("Berger, Maximilian Johannes (14.01.2015): ist hier Berger, Max (Rufname) – "
                                             "Vornamen aus der Datei übernommen.")),
                 qPrintable(log));
        // The refusal names both candidates with class and birth date and says what to do, so that
        // the user can settle the case by hand.
        QVERIFY2(log.contains(QStringLiteral("vielleicht Lang, Lena (2a, geb. 02.02.2015) oder Lang, Lea (2a, geb. "
                                             "02.02.2015) – bitte prüfen; ist es dasselbe Kind, bitte Namen und "
                                             "Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei")),
                 qPrintable(log));
    }

    // A pupil file read and taken over against the cases a school has: what
    // the file leaves out (no gender, an empty level) keeps the pupil's value,
    // a locked pupil is not changed, the name found keeps its spelling, a
    // namesake of another birth date stays untouched, a second read changes nothing.
    void wege_data()
    {
        addEngineRows({QStringLiteral("empty values"), QStringLiteral("locked pupil"),
                       QStringLiteral("letter case and Unicode form"), QStringLiteral("namesake in another class"),
                       QStringLiteral("second read")});
    }
    void wege()
    {
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        // The pupil the file is meant for. Gender, nationality, level and birthplace are set
        // because the file omits them or leaves them empty; the town is the one value that should
        // change.
        const int hier = s.pupil(QStringLiteral("MÜLLER"), QStringLiteral("Anna"), QStringLiteral("4a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                                  {QStringLiteral("Geschlecht"), QStringLiteral("W")},
                                  {QStringLiteral("Staat"), QStringLiteral("TR")},
                                  {QStringLiteral("Stufe"), 4},
                                  {QStringLiteral("Geburtsort"), QStringLiteral("Celle")},
                                  {QStringLiteral("Ort"), QStringLiteral("Celle")},
                                  {QStringLiteral("MLock"), fall == QLatin1String("locked pupil")}});
        // The same name with another birth date, in another class. In none of the cases may this
        // pupil be touched.
        const int vetter = s.pupil(QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("9c"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2008, 8, 8)}});
        const bool andere = fall == QLatin1String("namesake in another class");
        // Writes the "ü" as "u" followed by a combining mark, seven characters instead of six. It
        // looks the same but is not equal as text, so the pupil is found only if the comparison
        // brings both forms together.
        const QString name = QStringLiteral("Müller").normalized(QString::NormalizationForm_D);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.xml"));
        // Level and birthplace are present but empty, and gender and nationality are missing
        // altogether. Both ways of saying nothing must keep the stored value.
        schreiben(pfad, (QStringLiteral("<?xml version=\"1.0\"?><ZLS-Schule><Schueler><Schuelerdaten SNR=\"7\">"
                                         "<Name>%1</Name><Vorname>anna</Vorname><Geburtsdatum>%2</Geburtsdatum>"
                                         "<Geburtsort></Geburtsort><Stufe></Stufe><Ort>Neustadt</Ort>"
                                         "</Schuelerdaten></Schueler></ZLS-Schule>")
                             .arg(name, andere ? QStringLiteral("2013-03-03") : QStringLiteral("2012-02-01")))
                            .toUtf8());
        Lesen l;
        const int runden = fall == QLatin1String("second read") ? 2 : 1;
        TSchuelerUebernahme u(s.db(), *l.staging);
        using E = TSchuelerUebernahme::Ergebnis;
        QList<E> ergebnisse;
        for (int i = 0; i < runden; ++i) {
            const qint64 vorher = l.staging->Anzahl();
            QVERIFY(l.leser->Lesen(pfad).Ok);
            // Each read adds its row, even when the same file was read before: the rule for exact
            // duplicates does not reach across two reads.
            QCOMPARE(l.staging->Anzahl(), vorher + 1);
            // The list is ordered by ID, so the last entry is the row just read and not the one
            // from the round before.
            ergebnisse << u.MergeImportedSchueler(l.staging->IDs(false, QStringLiteral("ID")).constLast());
        }
        const db::Params id{{QStringLiteral("ID"), hier}};
        // Reads one column of one pupil as text. The column name is put into the statement because
        // a name cannot be bound; the ID is bound.
        const auto spalte = [&](const char *c, int pid) {
            return s.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:ID").arg(QLatin1String(c)),
                           {{QStringLiteral("ID"), pid}})
                .toString();
        };
        QCOMPARE(spalte("Klasse", vetter), QStringLiteral("9c"));
        QCOMPARE(spalte("Ort", vetter), QString());
        if (andere) {
            // Namesakes of another age, the dates far apart and no class to
            // join them: another child, made; neither namesake takes his data.
            QCOMPARE(ergebnisse, QList<E>{E::Neu});
            // The date 2013-03-03 fits neither of the two stored pupils, so a third is made and
            // both keep their towns.
            QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
            QCOMPARE(spalte("Ort", hier), QStringLiteral("Celle"));
            return;
        }
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        if (fall == QLatin1String("locked pupil")) {
            QCOMPARE(ergebnisse, QList<E>{E::Gesperrt});
            QCOMPARE(spalte("Ort", hier), QStringLiteral("Celle"));
            // The log shows the name as the file writes it, in the decomposed form, so the
            // expected text is built from the same variable.
            QCOMPARE(u.Protokoll, QStringList{QStringLiteral("%1, anna (01.02.2012): Schüler gesperrt – nicht geändert.")
                                                  .arg(name)});
            return;
        }
        // The second round also reports Uebernommen and not SchonUebernommen, because it works on
        // a newly staged row. That nothing more has changed is shown by the values and by the
        // count of two pupils.
        QCOMPARE(ergebnisse, QList<E>(runden, E::Uebernommen));
        QCOMPARE(spalte("Ort", hier), QStringLiteral("Neustadt"));
        // Only the matching ignores case and Unicode form. The stored spelling of the name is not
        // replaced by the file's.
        QCOMPARE(spalte("Name", hier), QStringLiteral("MÜLLER"));
        QCOMPARE(spalte("Vorname", hier), QStringLiteral("Anna"));
        QCOMPARE(spalte("Geschlecht", hier), QStringLiteral("W"));
        QCOMPARE(spalte("Staat", hier), QStringLiteral("TR"));
        QCOMPARE(spalte("Stufe", hier), QStringLiteral("4"));
        QCOMPARE(spalte("Geburtsort", hier), QStringLiteral("Celle"));
    }

    // The window: sources, a CSV read through the dialog twice, filter, marks, the take-over.
    void window_data() { addEngineRows(); }
    void window()
    {
        KV_PUPILS_DB(s);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("liste.csv"));
        schreiben(csv, "Name;Vorname;Geburtsdatum;Klasse;Geschlecht\nAlbers;Anna;01.02.2012;5a;w\n"
                       "Brandt;Ben;03.04.2012;5b;m\nCarl;Cem;05.06.2012;5a;m\n");
        TfrmSchuelerImport w(s.db());
        // The extension given here selects the matching source in the list, whatever its case:
        // ".ZLSNB" gives entry 5.
        w.Vorbereiten(QStringLiteral(".ZLSNB"));
        QCOMPARE(w.cbDatenformat->currentIndex(), 5);
        w.cbDatenformat->setCurrentIndex(7);
        QCOMPARE(w.btImportFileSelect->text(), QStringLiteral(" Verbindung herstellen"));
        w.cbDatenformat->setCurrentIndex(8);
        QVERIFY(!w.btImportFileSelect->isEnabled());
        w.cbDatenformat->setCurrentIndex(3);
        // The window is never shown in this test, so isVisible() would be false for each widget.
        // isHidden() tells whether the box itself was hidden.
        QVERIFY(!w.cbZeichensatzDBF->isHidden());
        w.cbDatenformat->setCurrentIndex(1); // XML selected, a CSV chosen: read by its extension
        QVERIFY(w.cbZeichensatzDBF->isHidden());
        // The file name must be set up before the click, because the click opens the file dialog
        // and reads the file before it returns.
        presenter().answerFile(csv);
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsVorschau);
        QCOMPARE(w.lbImportFileName->text(), QStringLiteral("liste.csv"));
        QCOMPARE(w.dsVorschau->rowCount(), 3);
        QCOMPARE(w.lbZaehler->text(), QStringLiteral("3"));
        QCOMPARE(w.dsVorschau->index(0, 2).data().toString(), QStringLiteral("Albers, Anna"));
        QCOMPARE(w.dsVorschau->index(0, 3).data().toString(), QStringLiteral("01.02.2012"));

        // The filter is applied by calling FilterChanged() after each change made from code, here
        // and below. Class 5a leaves Albers and Carl of the three.
        w.cbKlasse->setCurrentText(QStringLiteral("5a"));
        w.FilterChanged();
        QCOMPARE(w.dsVorschau->rowCount(), 2);
        // Marks only the rows the filter lets through. Brandt in 5b must stay unmarked, which is
        // checked once the filter is off.
        w.btMarkAll->click();
        QVERIFY(w.btImportAlle->isEnabled());
        w.cbKlasse->setCurrentIndex(0);
        w.FilterChanged();
        QCOMPARE(w.dsVorschau->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // Brandt
        w.cbKlasse->setCurrentText(QStringLiteral("5a"));
        w.FilterChanged();
        w.btImportAlle->click();
        QCOMPARE(w.FAnzahlImportOK, 2);
        // Asks whether the label would be seen if the window were open; isVisible() would be false
        // while the window is not shown.
        QVERIFY(w.lbImportAnzahl->isVisibleTo(&w));
        QCOMPARE(w.lbImportAnzahl->text(), QStringLiteral("Übernommen: 2 Datensätze"));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT Geschlecht FROM Schueler WHERE Name='Albers'")).toString(), QStringLiteral("W"));
        // The two rows are already taken over, so the number of imported records stays at 2 and no
        // pupil is made twice.
        w.btImportAlle->click(); // a second run changes nothing
        QCOMPARE(w.FAnzahlImportOK, 2);

        // The same file again: its rows add to the first read.
        presenter().answerFile(csv);
        w.btImportFileSelect->click();
        // A new read starts the count of imported records afresh.
        QCOMPARE(w.FAnzahlImportOK, 0);
        w.cbKlasse->setCurrentIndex(0);
        w.FilterChanged();
        QCOMPARE(w.dsVorschau->rowCount(), 6);
        // One row by hand: Brandt is the second row in name order.
        w.dbgDaten->setCurrentIndex(w.dsVorschau->index(2, 2));
        // Six rows are in name order: Albers twice, Brandt twice, Carl twice. Row 2, counted from
        // 0, is the first Brandt, the pupil who was not taken over before, so the table grows from
        // two to three.
        w.btImportEinzel->click();
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
        QVERIFY(w.grab().save(dir.filePath(QStringLiteral("fenster.png"))));

        // Closed with the button: the source is remembered; the staging file goes.
        const QString pfad = w.TBVorschau->Dateipfad();
        // True stands for leaving with the button, and the chosen source is then stored. The path
        // was noted beforehand, because the file is deleted here.
        QVERIFY(w.Abschliessen(true));
        QVERIFY(!QFileInfo::exists(pfad));
        TfrmSchuelerImport v(s.db());
        v.Vorbereiten(QString());
        // The stored source is the entry chosen in the list, 1, and not the kind of the file that
        // was read, which was a CSV.
        QCOMPARE(v.cbDatenformat->currentIndex(), 1);
        v.cbDatenformat->setCurrentIndex(4);
        // Leaving with false does not store the source: entry 4 was chosen, yet the next window
        // starts with entry 1 again.
        QVERIFY(!v.Abschliessen(false));
        TfrmSchuelerImport x(s.db());
        x.Vorbereiten(QString());
        QCOMPARE(x.cbDatenformat->currentIndex(), 1);
    }

    // Escape during a read stops it; what was read stays in the preview.
    void windowEscape_data() { addEngineRows(); }
    void windowEscape()
    {
        KV_PUPILS_DB(s);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("lang.csv"));
        QByteArray inhalt("Name;Vorname\n");
        for (int i = 0; i < 50; ++i)
            inhalt += "Name" + QByteArray::number(i) + ";Vorname\n";
        schreiben(csv, inhalt);
        TfrmSchuelerImport w(s.db());
        w.Vorbereiten(QString());
        w.cbDatenformat->setCurrentIndex(2);
        presenter().answerFile(csv);
        // The key press is queued before the click and delivered when the read lets events
        // through, so it arrives in the middle of the read. postEvent() takes over the event,
        // which is why it is made with new.
        QCoreApplication::postEvent(w.dbgDaten, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w.btImportFileSelect->click();
        // One of the 50 rows is in: Escape was seen after the first, and that row is kept and
        // shown in the preview.
        QCOMPARE(w.TBVorschau->Anzahl(), 1);
        QCOMPARE(w.pgc->currentWidget(), w.tbsVorschau);
        // The button is back to closing the window once the read has been stopped.
        QCOMPARE(w.btClose->text(), QStringLiteral("Schließen"));
    }

    // A damaged file says so, names the file and keeps the start page.
    void windowDamagedFile_data() { addEngineRows(); }
    void windowDamagedFile()
    {
        KV_PUPILS_DB(s);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("kaputt.xml"));
        // The elements are never closed, so the file cannot be read as XML.
        schreiben(pfad, "<ZLS-Schule><Schueler>");
        TfrmSchuelerImport w(s.db());
        w.Vorbereiten(QString());
        presenter().answerFile(pfad);
        w.btImportFileSelect->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsStart);
        QVERIFY(presenter().last().content.contains(QStringLiteral("kaputt.xml")));
        // A list of a kind the import cannot read says so too.
        const QString ods = dir.filePath(QStringLiteral("liste.ods"));
        schreiben(ods, "PK\x03\x04");
        presenter().answerFile(ods);
        w.btImportFileSelect->click();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dateiformat wird nicht unterst\u00FCtzt"));
        QCOMPARE(w.pgc->currentWidget(), w.tbsStart);
        // After a refused file the counter stays empty and does not show a zero; the file button
        // works again, so another file can be chosen at once.
        QCOMPARE(w.lbZaehler->text(), QString());
        QVERIFY(w.btImportFileSelect->isEnabled());
        QCOMPARE(w.btClose->text(), QStringLiteral("Schließen"));
    }
};

// Supplies main() for the test class. The class with Q_OBJECT is declared in this source file and
// not in a header, so its .moc file has to be included after it.
KV_TEST_MAIN(TestSchuelerImport)
#include "tst_schuelerimport.moc"
