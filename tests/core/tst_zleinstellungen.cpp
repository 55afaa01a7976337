// The settings store and the shared database helper routines.

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using kvtest::SchoolDatabase;

// The tests reach the settings through the global gOptions, so a SchoolDatabase or ProgramGlobals
// has to be alive before the first read or write. Tests whose _data slot calls addEngineRows() run
// once per engine row; the others run once on a plain SchoolDatabase, on ProgramGlobals alone, or
// on their own rows. The presenter, DBConnection and the password store outlive a single test.
// That is why init() clears the presenter, and why the login tests clear DBConnection before they
// start and again when they end.
class TestZLEinstellungen : public QObject {
    Q_OBJECT

    static std::unique_ptr<SchoolDatabase> school()
    {
        // The choice between server and local file is made at the moment of the call, from the
        // current engine row. The callers therefore run KV_ENGINE_ROW() first and only then
        // school().
        return std::make_unique<SchoolDatabase>(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
    }

private slots:
    // The presenter is shared by the whole test program. Without this, a box shown by an earlier
    // test would count in messageCount() or turn up in last() of the next one.
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Qt Test calls cleanup() after each test function and each data row, so a problem is
        // charged to the row that caused it. The joined list becomes the failure text.
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void isInertWithoutDatabase()
    {
        // ProgramGlobals sets up gOptions but opens no database, which is the state the program is
        // in before a school is chosen.
        kvtest::ProgramGlobals globals;
        QVERIFY(gOptions);
        // With nothing to read from, the caller's default has to come back unchanged: 7 here, "d"
        // in the next line.
        QCOMPARE(gOptions->ReadDBInteger(QStringLiteral("A"), QStringLiteral("B"), 7), 7);
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
        // A write without a database is dropped without a word. The check at the end of the test,
        // that nothing was shown, covers this call too.
        gOptions->WriteDBString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x"));
        // An empty path tells the caller that no file was written, so it must be tested before the
        // result is used as a file name.
        QCOMPARE(gOptions->ReadDBBLBToFile(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x.png"), globals.folder().path()),
                 QString());
        QVERIFY(kvtest::presenter().shown().isEmpty());
    }

    void readsAndWritesTypedSlots_data() { kvtest::addEngineRows(); }
    void readsAndWritesTypedSlots()
    {
        KV_ENGINE_ROW();
        auto s = school();
        QVERIFY(s->isOpen());
        const QString P = QStringLiteral("P"), K = QStringLiteral("K");
        gOptions->WriteDBString(P, K, QStringLiteral("x"));
        QCOMPARE(gOptions->ReadDBString(P, K, QString()), QStringLiteral("x"));
        // The default 5 stands only for a missing row. The string write above created the row P/K,
        // so its unused integer slot answers 0. A key that has no row at all, as "p"/K further
        // down, does give the default.
        QCOMPARE(gOptions->ReadDBInteger(P, K, 5), 0);  // the empty slot, not the default
        // At this point P holds a single row, so filtering by category alone is enough to pick it
        // out.
        QCOMPARE(s->db().scalar(QStringLiteral("SELECT TYP FROM Einstellungen WHERE Kategorie = 'P'")).toInt(), 0);
        gOptions->WriteDBInteger(P, K, 42);
        QCOMPARE(gOptions->ReadDBInteger(P, K, 5), 42);
        QCOMPARE(gOptions->ReadDBString(P, K, QString()), QStringLiteral("x"));  // other slots stay
        gOptions->WriteDBBool(P, QStringLiteral("B"), true);
        QVERIFY(gOptions->ReadDBBool(P, QStringLiteral("B"), false));
        gOptions->WriteDBFloat(P, QStringLiteral("F"), 2.25);
        QCOMPARE(gOptions->ReadDBFloat(P, QStringLiteral("F"), 0), 2.25);
        // The moment has whole seconds only, so the comparison says nothing about how fractions of
        // a second are stored.
        const QDateTime moment(QDate(2024, 1, 31), QTime(14, 5, 6));
        gOptions->WriteDBDateTime(P, QStringLiteral("DT"), moment);
        QCOMPARE(gOptions->ReadDBDateTime(P, QStringLiteral("DT"), {}), moment);
        gOptions->WriteDBTXT(P, QStringLiteral("T"), QStringLiteral("lang\nText"));
        QCOMPARE(gOptions->ReadDBTXT(P, QStringLiteral("T"), QString()), QStringLiteral("lang\nText"));
        // The umlaut and the sharp s are not ASCII, so this fails if text is put into the blob in
        // one encoding and read back in another.
        gOptions->WriteDBBLB(P, QStringLiteral("BL"), QStringLiteral("Größe"));
        QCOMPARE(gOptions->ReadDBBLB(P, QStringLiteral("BL"), QString()), QStringLiteral("Größe"));
        // categories are compared exactly; the count alone ignores case
        QCOMPARE(gOptions->ReadDBInteger(QStringLiteral("p"), K, 9), 9);
        // The six rows are K, B, F, DT, T and BL. K was written once as a string and once as an
        // integer but is one row, because a second write to the same key fills another slot
        // instead of adding a row.
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("p")), 6);
        // -1 is the answer for a key that has no row; the same value proves the deletion further
        // down.
        QCOMPARE(gOptions->GetIDFromName(P, QStringLiteral("fehlt")), -1);
        // an existing key updates only the first row
        s->db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('P', 'K', 'zweite')"));
        // P/K now exists twice, the second row put in by SQL past gOptions. The write must change
        // the row that reads answer from, so "zweite" survives and the read gives "neu".
        gOptions->WriteDBString(P, K, QStringLiteral("neu"));
        QCOMPARE(s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE VS = 'zweite'")).toInt(), 1);
        QCOMPARE(gOptions->ReadDBString(P, K, QString()), QStringLiteral("neu"));
        QVERIFY(gOptions->DeleteEinstellung(P, K));
        // Unlike a write, the deletion takes both rows of the doubled key. If it removed only the
        // first, the row with "zweite" would still be found here.
        QCOMPARE(gOptions->GetIDFromName(P, K), -1);
        QVERIFY(kvtest::presenter().shown().isEmpty());
    }

    // The opening reads whole categories ahead: every read must answer as a single
    // read would, the first row of a doubled key and a write in between included.
    void readAheadAnswersAsSingleReads_data() { kvtest::addEngineRows(); }
    void readAheadAnswersAsSingleReads()
    {
        KV_ENGINE_ROW();
        auto s = school();
        QVERIFY(s->isOpen());
        const QString P = QStringLiteral("P"), Q = QStringLiteral("Q");
        const QDateTime moment(QDate(2024, 1, 31), QTime(14, 5, 6));
        // The value written first must win over the doubled row inserted next, both in single
        // reads and when the category is read ahead.
        gOptions->WriteDBString(P, QStringLiteral("S"), QStringLiteral("erste"));
        s->db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('P', 'S', 'zweite')"));
        gOptions->WriteDBInteger(P, QStringLiteral("I"), 42);
        gOptions->WriteDBBool(P, QStringLiteral("B"), true);
        gOptions->WriteDBFloat(P, QStringLiteral("F"), 2.25);
        gOptions->WriteDBDateTime(P, QStringLiteral("DT"), moment);
        gOptions->WriteDBTXT(P, QStringLiteral("T"), QStringLiteral("lang\nText"));
        gOptions->WriteDBBLB(P, QStringLiteral("BL"), QStringLiteral("Größe"));
        // Q is never named in a VorabLesen() call, so its value shows that categories outside the
        // read-ahead are still answered from the database.
        gOptions->WriteDBString(Q, QStringLiteral("S"), QStringLiteral("andere"));
        // Collects one answer for each kind of read, so two states can be compared as whole lists.
        // Besides the plain values it asks for an integer from a row that holds only a string, a
        // missing key, the category in the wrong case, and the row numbers behind GetIDFromName().
        const auto alle = [&] {
            return QVariantList{gOptions->ReadDBString(P, QStringLiteral("S"), QStringLiteral("-")),
                                gOptions->ReadDBInteger(P, QStringLiteral("I"), -1),
                                gOptions->ReadDBInteger(P, QStringLiteral("S"), -1),
                                gOptions->ReadDBBool(P, QStringLiteral("B"), false),
                                gOptions->ReadDBFloat(P, QStringLiteral("F"), -1),
                                gOptions->ReadDBDateTime(P, QStringLiteral("DT"), {}),
                                gOptions->ReadDBTXT(P, QStringLiteral("T"), QStringLiteral("-")),
                                gOptions->ReadDBBLB(P, QStringLiteral("BL"), QStringLiteral("-")),
                                gOptions->ReadDBString(P, QStringLiteral("fehlt"), QStringLiteral("Vorgabe")),
                                gOptions->ReadDBString(QStringLiteral("p"), QStringLiteral("S"), QStringLiteral("-")),
                                gOptions->ReadDBString(Q, QStringLiteral("S"), QStringLiteral("-")),
                                gOptions->GetIDFromName(P, QStringLiteral("S")),
                                gOptions->GetIDFromName(P, QStringLiteral("fehlt"))};
        };
        // The baseline has to be taken before the first VorabLesen(), since it stands for what
        // single reads answer.
        const QVariantList einzeln = alle();
        // Comparing two lists would also succeed if both were wrong in the same way, so one
        // baseline value is checked against the known text.
        QCOMPARE(einzeln.value(0).toString(), QStringLiteral("erste"));
        {
            // The returned object keeps the read-ahead in force for as long as it lives, here up
            // to the closing brace. Dropping the return value would end it at once. "leer" has no
            // rows, which must not disturb the reads from P.
            const TZLOptions::Vorab vorab = gOptions->VorabLesen({P, QStringLiteral("leer")});
            QCOMPARE(alle(), einzeln);
            // A write in between is read back, not the value read ahead.
            gOptions->WriteDBInteger(P, QStringLiteral("I"), 7);
            QCOMPARE(gOptions->ReadDBInteger(P, QStringLiteral("I"), -1), 7);
            // Puts back the 42 from the baseline, so that the second read-ahead starts from a
            // known value.
            gOptions->WriteDBInteger(P, QStringLiteral("I"), 42);
            // A second read-ahead of the same category begins while the first is still alive, so
            // the two overlap for the rest of the block.
            const TZLOptions::Vorab wieder = gOptions->VorabLesen({P});
            // B was true when it was read ahead. After the deletion the read must fall back to the
            // default false, so a deleted key may not be answered from the values held in memory.
            QVERIFY(gOptions->DeleteEinstellung(P, QStringLiteral("B")));
            QCOMPARE(gOptions->ReadDBBool(P, QStringLiteral("B"), false), false);
            gOptions->WriteDBBool(P, QStringLiteral("B"), true);
        }
        // Once it ends, what another machine wrote meanwhile is read.
        s->db().exec(QStringLiteral("UPDATE Einstellungen SET VI = 43 WHERE Kategorie = 'P' AND Name = 'I'"));
        // The UPDATE went past gOptions, so no write could have refreshed a held value. An answer
        // of 42 would mean that the read-ahead had outlived its block.
        QCOMPARE(gOptions->ReadDBInteger(P, QStringLiteral("I"), -1), 43);
        QVERIFY(kvtest::presenter().shown().isEmpty());
    }

    void storesFilesSafely()
    {
        SchoolDatabase s;
        // The length is given explicitly because the content is bytes, not text. The first byte,
        // 0x89, is not valid UTF-8 on its own, so a detour through a string would change the data
        // and fail the comparison below.
        const QString picture = s.caseFolder().write(QStringLiteral("in/Hintergrund.png"), QByteArray("\x89PNG data", 9));
        gOptions->WriteDBFileToBLB(QStringLiteral("ZEUGNIS"), QStringLiteral("Bild"), picture);
        // The string slot of the same row keeps the file's name without its folder:
        // "in/Hintergrund.png" is stored as "Hintergrund.png". The export further down takes its
        // extension from there.
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("Bild"), QString()), QStringLiteral("Hintergrund.png"));
        const QString out = s.caseFolder().file(QStringLiteral("tmp"));
        // The caller chooses the base name and the stored name supplies the extension, so
        // "ZLS_KV7_Hintergrundbild.xxx" comes out as "ZLS_KV7_Hintergrundbild.png".
        const QString written = gOptions->ReadDBBLBToFile(QStringLiteral("ZEUGNIS"), QStringLiteral("Bild"),
                                                          QStringLiteral("ZLS_KV7_Hintergrundbild.xxx"), out);
        QCOMPARE(written, QDir(out).absoluteFilePath(QStringLiteral("ZLS_KV7_Hintergrundbild.png")));
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\x89PNG data", 9));
        // a stored name from outside input cannot leave the folder
        s.db().exec(QStringLiteral("UPDATE Einstellungen SET VS = '../../boese.sh/../x.desktop' WHERE Kategorie = 'ZEUGNIS'"));
        // No file name is passed this time, so the altered stored name is what the result has to
        // be built from. The file must still be written, and directly in the target folder.
        const QString evil = gOptions->ReadDBBLBToFile(QStringLiteral("ZEUGNIS"), QStringLiteral("Bild"), QString(), out);
        QVERIFY(!evil.isEmpty());
        QCOMPARE(QFileInfo(evil).absolutePath(), QDir(out).absolutePath());
        // a missing file stores an empty blob
        gOptions->WriteDBFileToBLB(QStringLiteral("ZEUGNIS"), QStringLiteral("Leer"), s.caseFolder().file(QStringLiteral("fehlt.png")));
        QVERIFY(s.db().scalar(QStringLiteral("SELECT VBLB FROM Einstellungen WHERE Name = 'Leer'")).isNull());
    }

    void readsListLines_data()
    {
        // For rows with adds = false the other columns are placeholders, as the test does not
        // compare them.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("adds");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("statistik");
        // The trailing separator leaves an empty third field, which counts as statistic 0 and not
        // as an error.
        QTest::newRow("trailing separator") << "SP;Sprache;" << true << "SP" << "Sprache" << 0;
        // A label that only repeats the code adds nothing, so the line is refused just like one
        // with an empty label or without a separator.
        QTest::newRow("label equals code") << "X;X" << false << "" << "" << 0;
        QTest::newRow("empty label") << "Y;" << false << "" << "" << 0;
        QTest::newRow("no separator") << "Z" << false << "" << "" << 0;
        QTest::newRow("sign code") << "*);s. Bemerkung" << true << "*)" << "s. Bemerkung" << 0;
        QTest::newRow("statistic") << "RK;katholisch;3" << true << "RK" << "katholisch" << 3;
        // Only the third field is the number; what follows the next separator is ignored, so
        // "MC;Kurdisch;78;" gives 78.
        QTest::newRow("statistic and more") << "MC;Kurdisch;78;" << true << "MC" << "Kurdisch" << 78;
    }
    void readsListLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, adds);
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(int, statistik);
        QString gotCode, gotLabel;
        // Starts at -1 so that an expected 0 proves the parser set the value, instead of leaving
        // the variable as it was.
        int gotStatistik = -1;
        QCOMPARE(TZLOptions::ParseListLine(line, 0, &gotCode, &gotLabel, &gotStatistik), adds);
        // The outputs count only for an accepted line. What a refused line leaves in them is not
        // laid down here, so callers have to look at the return value first.
        if (adds) {
            QCOMPARE(gotCode, code);
            QCOMPARE(gotLabel, label);
            QCOMPARE(gotStatistik, statistik);
        }
    }

    void servesSelectionLists_data() { kvtest::addEngineRows(); }
    void servesSelectionLists()
    {
        KV_ENGINE_ROW();
        auto s = school();
        QStringList list;
        // The last argument decides about the leading entry. An empty string puts an empty entry
        // in front, while the marker "<Kein Leerstring>" and the value "B", used in the next two
        // calls, add none. The same list is passed each time, so the exact comparisons also show
        // that its old content is replaced.
        gOptions->AuswahldatenSetStringsKZ(list, QStringLiteral("KURS"), QString());
        QCOMPARE(list, (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("G")}));
        gOptions->AuswahldatenSetStringsKZ(list, QStringLiteral("KURS"), QStringLiteral("<Kein Leerstring>"));
        QCOMPARE(list, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("G")}));
        gOptions->AuswahldatenSetStringsKZ(list, QStringLiteral("KURS"), QStringLiteral("B"));
        QCOMPARE(list, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("G")}));
        gOptions->AuswahldatenSetStringsName(list, QStringLiteral("KURS"), QString());
        // With the same empty argument the list of names has no empty entry in front, unlike the
        // list of codes above.
        QCOMPARE(list.first(), QStringLiteral("A-Kurs"));
        gOptions->AuswahldatenSetStringsKZName(list, QStringLiteral("KURS"), QString());
        // Entries have the form code=label, the same form that AuswahldatenImportFromStringList()
        // takes in below.
        QCOMPARE(list.last(), QStringLiteral("G=Grundkurs"));
        // An unknown code comes back as its own text and not as an empty string, so the caller
        // still has something to display. GetNameFromBezeichnung() does the same with the unknown
        // label "Foo".
        QCOMPARE(gOptions->GetBezeichnungFromName(QStringLiteral("STAAT"), QStringLiteral("XX")), QStringLiteral("XX"));
        QCOMPARE(gOptions->GetBezeichnungFromName(QStringLiteral("STAAT"), QStringLiteral("AT")), QStringLiteral("Österreich"));
        QCOMPARE(gOptions->GetNameFromBezeichnung(QStringLiteral("KURS"), QStringLiteral("Foo")), QStringLiteral("Foo"));
        // two codes with one label: the first in list order
        QCOMPARE(gOptions->GetNameFromBezeichnung(QStringLiteral("NKZ"), QStringLiteral("s. Bemerkung")), QStringLiteral("SB"));
        // Three kinds of line: a code with a label, a label equal to its code, which is kept with
        // an empty label ("LF2="), and a line without a code, which is skipped.
        gOptions->AuswahldatenImportFromStringList({QStringLiteral("LF1=Lernfeld 1"), QStringLiteral("LF2=LF2"), QStringLiteral("=x")},
                                                   QStringLiteral("LF"), 0);
        gOptions->AuswahldatenSetStringsKZName(list, QStringLiteral("LF"), QString());
        QCOMPARE(list, (QStringList{QStringLiteral("LF1=Lernfeld 1"), QStringLiteral("LF2=")}));
        // The return value is the number of rows removed. Two confirms that "=x" was never stored,
        // not merely left out of the list.
        QCOMPARE(gOptions->DeleteEinstellungenKategorie(QStringLiteral("LF")), 2);
    }

    void reportsFailedWrites()
    {
        SchoolDatabase s;
        // Removing the table is the simplest way to make the next write fail while the connection
        // itself stays open.
        s.db().exec(QStringLiteral("DROP TABLE Einstellungen"));
        gOptions->WriteDBString(QStringLiteral("Kat"), QStringLiteral("Key"), QStringLiteral("x"));
        // The failure is reported as one message box and does not reach the caller as an
        // exception. It is also not among the presenter's problems(), or cleanup() would fail the
        // test.
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QVERIFY(!kvtest::presenter().last().content.isEmpty());
    }

    void listsDistinctValues_data()
    {
        QTest::addColumn<bool>("keepEmpty");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("expected");
        // "<kein Leerstring>" is a marker for no extra first entry and does not appear in the list
        // itself, whereas other text such as "<Alle>" is put in front as it stands.
        QTest::newRow("plain") << false << "<kein Leerstring>" << QStringList{"4a", "4A", "4b"};
        // Both an empty string and a NULL are in the table, yet a single empty entry is expected:
        // the two fall together.
        QTest::newRow("keep empty") << true << "<kein Leerstring>" << QStringList{"", "4a", "4A", "4b"};
        QTest::newRow("first entry") << false << "<Alle>" << QStringList{"<Alle>", "4a", "4A", "4b"};
    }
    void listsDistinctValues()
    {
        QFETCH(bool, keepEmpty);
        QFETCH(QString, first);
        QFETCH(QStringList, expected);
        SchoolDatabase s;
        // "4a" is stored twice and must be listed once, while "4A" differs in case and keeps an
        // entry of its own. The insertion order is not the sorted one, so the result also proves
        // the sorting.
        for (const char *k : {"4a", "4b", "", "4a", "4A"})
            s.db().exec(QStringLiteral("INSERT INTO Schueler (Klasse) VALUES (:k)"), {{"k", QString::fromLatin1(k)}});
        s.db().exec(QStringLiteral("INSERT INTO Schueler (Klasse) VALUES (NULL)"));
        // The old entry must be gone afterwards, because DistinctFieldValues() replaces the list
        // instead of adding to it.
        QStringList list{QStringLiteral("alt")};
        QVERIFY(DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), list, first, keepEmpty));
        QCOMPARE(list, expected);
        // names from outside the schema never reach SQL
        QVERIFY_THROWS_EXCEPTION(db::Error, DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse; DROP TABLE x"),
                                                                list, first, keepEmpty));
    }

    // Empty grade levels are no level: never listed as "0", on either engine.
    void listsDistinctLevels_data() { kvtest::addEngineRows(); }
    void listsDistinctLevels()
    {
        KV_ENGINE_ROW();
        auto s = school();
        // The empty QVariant is bound as NULL, and 6 occurs twice. The five and six therefore have
        // to come out once each and in ascending order, although 6 was inserted first.
        for (const QVariant &stufe : {QVariant(6), QVariant(), QVariant(5), QVariant(6)})
            s->db().exec(QStringLiteral("INSERT INTO Schueler (Stufe) VALUES (:s)"), {{"s", stufe}});
        QStringList list;
        QVERIFY(DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Stufe"), list, QStringLiteral("<kein Leerstring>"), false));
        QCOMPARE(list, (QStringList{"5", "6"}));
        QVERIFY(DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Stufe"), list, QStringLiteral("<kein Leerstring>"), true));
        // Three entries are 5, 6 and one empty entry. The position of the empty one is left open
        // here and it is taken out before the order is compared.
        QCOMPARE(list.size(), 3);
        // With the empty entry kept, it stands where the engine sorts no value (first or last).
        list.removeOne(QString());
        QCOMPARE(list, (QStringList{"5", "6"}));
    }

    void keepsServerLogin()
    {
        kvtest::ProgramGlobals globals;
        DBConnection.Clear();
        // The two arguments are only proposals for database and user while nothing is stored. The
        // later call with "x" and "y" shows that stored values take precedence.
        LoadDBServerLogin(QStringLiteral("Schule"), QStringLiteral("admin"));
        QCOMPARE(DBConnection.Kind, QStringLiteral("R"));
        QCOMPARE(DBConnection.Server, QStringLiteral("127.0.0.1"));
        QCOMPARE(DBConnection.Port, 5432);
        QCOMPARE(DBConnection.DataBase, QStringLiteral("Schule"));
        QCOMPARE(DBConnection.User, QStringLiteral("admin"));
        QVERIFY(DBConnection.Password.isEmpty());
        // A server not yet set up on this machine is proposed with its certificate checked.
        QCOMPARE(DBConnection.SslMode, QStringLiteral("verify-full"));
        DBConnection.Server = QStringLiteral("db.schule.example");
        DBConnection.SslMode = QStringLiteral("verify-full");
        DBConnection.SslRootCert = QStringLiteral("/etc/schule/ca.crt");
        // Port and database differ from the proposed 5432 and "Schule", so reading them back
        // cannot succeed by falling back to the defaults.
        DBConnection.Port = 5433;
        DBConnection.DataBase = QStringLiteral("Grundschule");
        DBConnection.Password = QStringLiteral("geheim");
        SaveDBServerLogin();
        // Empties the values in memory. Without this the comparisons below would pass even if
        // nothing had been written.
        DBConnection.Clear();
        LoadDBServerLogin(QStringLiteral("x"), QStringLiteral("y"));
        QCOMPARE(DBConnection.Server, QStringLiteral("db.schule.example"));
        QCOMPARE(DBConnection.Port, 5433);
        QCOMPARE(DBConnection.DataBase, QStringLiteral("Grundschule"));
        QCOMPARE(DBConnection.SslMode, QStringLiteral("verify-full"));
        QCOMPARE(DBConnection.SslRootCert, QStringLiteral("/etc/schule/ca.crt"));
        QVERIFY(DBConnection.Password.isEmpty());  // no keychain here: never written
        {
            QFile store(globals.userSettingsFile());
            QVERIFY(store.open(QIODevice::ReadOnly));
            // Searches the raw bytes of the whole file, so the password would be found under
            // whatever key it had been written.
            QVERIFY(!store.readAll().contains("geheim"));
#ifndef Q_OS_WIN
            // The file must not be readable for the group or for others. The check is left out on
            // Windows, where access is not governed by these permission bits.
            QCOMPARE(store.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
        }
        // A mode an earlier version stored, which fell back to plain text, is not kept.
        {
            // The inner block matters: QSettings may hold a change back until it is destroyed, and
            // the file has to contain "prefer" before the next load reads it.
            QSettings old(globals.userSettingsFile(), QSettings::IniFormat);
            old.setValue(QStringLiteral("DB/DBSSLMode"), QStringLiteral("prefer"));
        }
        LoadDBServerLogin(QStringLiteral("x"), QStringLiteral("y"));
        // The old mode is raised to "require", not to the "verify-full" that a machine without
        // stored settings is offered.
        QCOMPARE(DBConnection.SslMode, QStringLiteral("require"));
        DBConnection.Clear();
    }

    void keychainFollowsTheTick()
    {
        kvtest::ProgramGlobals globals;
        // A keychain in memory in place of the desktop's.
        QHash<QString, QString> kept;
        // This is a reference to the one store the program uses, so the assignments below take
        // effect in the login code. The copy in "desktop" is what allows the original functions to
        // be put back.
        TServerPasswordStore &store = ServerPasswordStore();
        const TServerPasswordStore desktop = store;
        store.available = [] { return true; };
        store.read = [&kept](const QString &key) -> std::optional<QString> {
            // A missing entry is reported as nullopt, which keeps it apart from a password that is
            // stored but empty.
            if (!kept.contains(key))
                return std::nullopt;
            return kept.value(key);
        };
        store.write = [&kept](const QString &key, const QString &password) { kept.insert(key, password); };
        store.remove = [&kept](const QString &key) { kept.remove(key); };
        // Plays one complete login: the answer is registered first, because ShowDBServerLogin()
        // needs it as soon as the dialog opens, and the result is then saved.
        auto typeLogin = [](const QString &user, const QString &password, bool keep) {
            kvtest::presenter().answerDialog([=](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("eBenutzer"))->setText(user);
                d->findChild<QLineEdit *>(QStringLiteral("ePasswort"))->setText(password);
                auto *tick = d->findChild<QCheckBox *>(QStringLiteral("cbxPasswortSpeichern"));
                // The tick has to be offered, since the store says it is available. If it is
                // hidden, the dialog is cancelled and the QVERIFY on ShowDBServerLogin() fails.
                // isVisibleTo() looks only at the widget's state within the dialog, so it works
                // even if the dialog itself is not on screen.
                if (!tick->isVisibleTo(d))
                    return int(QDialog::Rejected);
                tick->setChecked(keep);
                return int(QDialog::Accepted);
            });
            QVERIFY(ShowDBServerLogin());
            SaveDBServerLogin();
        };

        DBConnection.Clear();
        LoadDBServerLogin(QStringLiteral("Schule"), QString());
        typeLogin(QStringLiteral("lehrer"), QStringLiteral("geheim"), true);
        // Compares the passwords only and leaves the form of the key open. A list with one element
        // also rules out a second entry.
        QCOMPARE(kept.values(), QStringList{QStringLiteral("geheim")});
        DBConnection.Clear();
        LoadDBServerLogin(QStringLiteral("Schule"), QString());
        // DBConnection was cleared just before, so the password can only have come back from the
        // store. The tick is restored with it, so the next dialog starts as the user left it.
        QCOMPARE(DBConnection.Password, QStringLiteral("geheim"));
        QVERIFY(DBConnection.StorePassword);

        // Unticked: the stored password is removed, not kept for the next run.
        typeLogin(QStringLiteral("lehrer"), QStringLiteral("geheim"), false);
        QVERIFY(kept.isEmpty());
        DBConnection.Clear();
        LoadDBServerLogin(QStringLiteral("Schule"), QString());
        QVERIFY(DBConnection.Password.isEmpty());
        QVERIFY(!DBConnection.StorePassword);

        // Another user: the first user's password does not stay behind.
        typeLogin(QStringLiteral("lehrer"), QStringLiteral("geheim"), true);
        typeLogin(QStringLiteral("sekretariat"), QStringLiteral("anders"), true);
        QCOMPARE(kept.values(), QStringList{QStringLiteral("anders")});

        // The replaced functions refer to the local variable "kept", so the original ones must be
        // back before this function ends.
        store = desktop;
        DBConnection.Clear();
    }

    void loginWindow()
    {
        kvtest::ProgramGlobals globals;
        DBConnection.Clear();
        // The first part works on the widgets directly without opening the window; only the
        // execute() calls further down run it as a dialog.
        TfrmZLDBServerLoginDaten window;
        QCOMPARE(window.cbSystem->itemText(0), QStringLiteral("PostgreSQL"));
        window.cbSystem->setCurrentIndex(2);
        QVERIFY(!window.btSpeichern->isEnabled());
        // Asks isHidden() because a child of a window that was never shown is not visible in any
        // case; only the hidden flag tells whether the panel was switched off.
        QVERIFY(window.pnLogin->isHidden());
        QCOMPARE(window.lbSystem->text(), QStringLiteral("MySQL"));
        // Returning to the first system has to undo the lock, so the button follows the selection
        // and is not disabled for good.
        window.cbSystem->setCurrentIndex(0);
        QVERIFY(window.btSpeichern->isEnabled());
        // The connection is encrypted; the certificate is asked only for the checking mode.
        QCOMPARE(window.cbSSLModus->currentData().toString(), QStringLiteral("require"));
        // Index 0 is "require" and index 1 is "verify-full". The certificate field and its button
        // follow this choice, and so does the explanatory text.
        QVERIFY(!window.eZertifikat->isEnabled());
        QVERIFY(window.lbSSLModus->text().startsWith(QStringLiteral("SSL-Modus require")));
        window.cbSSLModus->setCurrentIndex(1);
        QVERIFY(window.eZertifikat->isEnabled() && window.btZertifikat->isEnabled());
        QVERIFY(window.lbSSLModus->text().startsWith(QStringLiteral("SSL-Modus verify-full")));
        kvtest::presenter().answerDialog([](QDialog *d) {
            // "12x" is not a number. The port must end up as 5432 and not as 12, the digits in
            // front.
            d->findChild<QLineEdit *>(QStringLiteral("ePort"))->setText(QStringLiteral("12x"));
            d->findChild<QLineEdit *>(QStringLiteral("eDatenbank"))->setText(QStringLiteral("Schule"));
            d->findChild<QComboBox *>(QStringLiteral("cbSSLModus"))->setCurrentIndex(1);
            // The blanks around the path are deliberate: they must be trimmed before the value
            // reaches DBConnection and the data that Login() returns.
            d->findChild<QLineEdit *>(QStringLiteral("eZertifikat"))->setText(QStringLiteral(" /etc/schule/ca.crt "));
            return int(QDialog::Accepted);
        });
        QVERIFY(window.execute());
        QCOMPARE(DBConnection.SslMode, QStringLiteral("verify-full"));
        QCOMPARE(DBConnection.SslRootCert, QStringLiteral("/etc/schule/ca.crt"));
        QCOMPARE(DBConnection.Login().sslRootCert, QStringLiteral("/etc/schule/ca.crt"));
        QCOMPARE(DBConnection.Port, 5432);
        QCOMPARE(DBConnection.DataBase, QStringLiteral("Schule"));
        QCOMPARE(window.windowTitle(), QLatin1Char(' ') + gProg->PName);
        kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // A value set after the accepted dialog must survive a cancelled one, so execute() may
        // write to DBConnection only on acceptance.
        DBConnection.DataBase = QStringLiteral("bleibt");
        QVERIFY(!window.execute());
        QCOMPARE(DBConnection.DataBase, QStringLiteral("bleibt"));

        // "Speichern" in the checking mode needs a certificate file it can read: an empty
        // field or a missing file is said and the window stays; the other mode needs none.
        kvtest::CaseFolder ordner;
        // The content is only the first line of a certificate. That is enough here, as the check
        // asks for a readable file and does not examine the certificate.
        const QString zertifikat = ordner.write(QStringLiteral("ca.crt"), "-----BEGIN CERTIFICATE-----");
        window.cbSSLModus->setCurrentIndex(1);
        for (const QString &datei : {QString(), ordner.file(QStringLiteral("fehlt.crt"))}) {
            // Clears the message of the previous round; otherwise last() could still hold it and
            // hide that the second case said nothing.
            kvtest::presenter().clear();
            window.eZertifikat->setText(datei);
            // False means the window stays open so the user can correct the field; true lets it
            // close.
            QVERIFY(!window.btSpeichernClick());
            QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Zertifikatsdatei fehlt"));
        }
        window.eZertifikat->setText(zertifikat);
        QVERIFY(window.btSpeichernClick());
        window.cbSSLModus->setCurrentIndex(0);
        window.eZertifikat->clear();
        QVERIFY(window.btSpeichernClick());
        kvtest::presenter().clear();
        DBConnection.Clear();
    }
};

KV_TEST_MAIN(TestZLEinstellungen)
#include "tst_zleinstellungen.moc"
