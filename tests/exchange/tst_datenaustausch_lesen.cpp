// The data-exchange file written and read: its names, its tables and forms, absences, a class
// travelling to another school and back into the report cards, namesakes, and the rows that must
// not arrive left out and logged.
// The schools and files the rows share: DatenaustauschFixture.h.

#include "exchange/DatenaustauschFixture.h"

#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "grades/ZLNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/CrashedLock.h"
#include "support/CommitFault.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <array>
#include <functional>
#include <tuple>

using namespace kvtest;
using namespace datenaustausch;

// What every refusal of a row that could be somebody here adds: both ways.
const QString kAnderesKind = QStringLiteral(" – bitte prüfen; ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, "
                                            "wo die Datei geschrieben wurde, so schreiben wie hier und die Datei noch "
                                            "einmal einlesen; ist es ein anderes Kind, bitte im Schülerfenster mit "
                                            "„Neu“ anlegen und noch einmal einlesen");

// A teacher's file of every class: her pupils, single grades and grade collection, and her cards when mitKarten.
bool notenDateiSchreiben(PupilsDB &a, const QString &pfad, bool mitKarten)
{
    // The exporter reads straight from the school's open connection, and "<Alle>" selects the
    // pupils of every class, leavers excluded as rundreise shows. Two callers depend on the exact
    // set of parts: fertigeKartenBleiben passes mitKarten both ways, kartenMitNotensammlungZurueck
    // always passes true.
    TDatenaustauschExport ex(a.db());
    ex.FKlasse = QStringLiteral("<Alle>");
    // EinzelnotenNotensammlung is a switch below Einzelnoten, so both are set. With the sub-switch
    // the file brings what stands in the collection, for example the older grade 3 beside a card
    // that says 1.
    ex.Teile.Schuelerdaten = ex.Teile.Einzelnoten = ex.Teile.EinzelnotenNotensammlung = true;
    ex.Teile.Zeugnisse = mitKarten;
    const bool ok = ex.WriteExchangeFile(pfad, QStringLiteral("k"));
    // The log has to go out here, because ex is gone once the function returns. The function hands
    // back a bool instead of using QVERIFY itself, since that macro leaves its function with a
    // bare return; the callers wrap the call in QVERIFY.
    if (!ok)
        qWarning("%s", qPrintable(ex.Protokoll.join(u'\n')));
    return ok;
}

// Each test builds a sending school or writes a file by hand, opens it through
// AustauschDateiOeffnen, lets TDatenaustauschImport read it into a receiving school and then
// checks database and log. The school year and half-year live in the global gSchule, which both
// schools share, so tests that depend on them set them again after opening the receiver. Slots
// ending in _data supply the rows; addEngineRows adds the database engine to each case name, and
// KV_ENGINE_ROW and where() pick it up.
class TestDatenaustauschLesen : public AustauschTest {
    Q_OBJECT

private Q_SLOTS:
    // A row of the school written from a file: over a row the read found unchanged only
    // where the file's values differ (a row that holds them is not written again); as
    // the read found it, only while it still holds what was read; held, whatever it holds.
    void schulZeileSchreiben_data()
    {
        // The case names are parsed by the test: the first word chooses the function under test,
        // the second the state of the row. With "anderswo" a second workstation has moved the
        // pupil in the meantime, with "gleich" the value written is the one already there.
        addEngineRows({QStringLiteral("schreiben anders"), QStringLiteral("schreiben gleich"), QStringLiteral("ersetzen gelesen"),
                       QStringLiteral("ersetzen anderswo"), QStringLiteral("gehalten anderswo")});
    }
    // Three ways of writing a row are run against the same pupil, Anna in 3a. They differ in what
    // they do when the row no longer holds what the caller believes, so every case ends by reading
    // her class back from the database.
    void schulZeileSchreiben()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        db::Connection &c = s.db();
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        // Ben is the control: he shares Anna's class and must keep it. A write that missed its ID
        // condition would move him too, and the count at the end of the test would show it.
        s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        // This is what the reader believes the row holds. It is fixed before the second
        // workstation writes, so in the "anderswo" cases it is out of date when it is handed to
        // SchulZeileErsetzen.
        const db::Params gelesen{{QStringLiteral("Klasse"), QStringLiteral("3a")}};
        // The change goes through a connection of its own, as from another machine. Afterwards
        // Anna is in 3c, which is neither the class that was read (3a) nor the one about to be
        // written (4a), so the checks can tell the three outcomes apart.
        if (fall.endsWith(QLatin1String("anderswo")))
            zweiterArbeitsplatz(c)->exec(QStringLiteral("UPDATE Schueler SET Klasse = '3c' WHERE ID = :I"),
                                         {{QStringLiteral("I"), anna}});
        // The first word of the case name: "ersetzen anderswo" gives "ersetzen". Whatever is
        // neither "schreiben" nor "ersetzen" falls through to the last branch, the held row.
        const QString art = fall.section(u' ', 0, 0);
        const QString neu = fall == QLatin1String("schreiben gleich") ? QStringLiteral("3a") : QStringLiteral("4a");
        const db::Params werte{{QStringLiteral("Klasse"), neu}};
        const auto klasse = [&] {
            return c.scalar(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID = :I"), {{QStringLiteral("I"), anna}}).toString();
        };
        if (art == QLatin1String("schreiben")) {
            // Only a changed row is written: the row's version on the server, the
            // connection's count of changed rows on SQLite, tells.
            const auto stand = [&] {
                // An UPDATE that stores the same values still gives the row a new xmin in
                // PostgreSQL and still raises total_changes() in SQLite. An unchanged reading
                // therefore proves that no UPDATE touched the row, which comparing the class alone
                // could not show.
                return c.engine() == db::Engine::PostgreSQL
                           ? c.scalar(QStringLiteral("SELECT xmin::text FROM Schueler WHERE ID = :I"), {{QStringLiteral("I"), anna}})
                                 .toString()
                           : c.scalar(QStringLiteral("SELECT total_changes()")).toString();
            };
            const QString vorher = stand();
            // The function returns the ID of the row it was given, also when the values were equal
            // and nothing was written. A caller can go on with the result in both cases.
            QCOMPARE(SchulZeileSchreiben(c, QStringLiteral("Schueler"), werte, anna), qint64(anna));
            // Both sides are truth values: the reading stays the same exactly when the new class
            // is 3a. For 4a the left side is false and so is the right, so a write that was
            // wrongly skipped fails here as well.
            QCOMPARE(stand() == vorher, neu == QLatin1String("3a"));
            QCOMPARE(klasse(), neu);
        } else if (art == QLatin1String("ersetzen")) {
            const bool anderswo = fall.endsWith(QLatin1String("anderswo"));
            // The values read are the condition of the write. For "gelesen" the row still says 3a,
            // so it becomes 4a and the result is Ersetzt; for "anderswo" it says 3c, the condition
            // fails, the result is Geaendert and 3c stays.
            QCOMPARE(int(SchulZeileErsetzen(c, QStringLiteral("Schueler"), anna, gelesen, werte)),
                     int(anderswo ? TZeileErsetzt::Geaendert : TZeileErsetzt::Ersetzt));
            QCOMPARE(klasse(), anderswo ? QStringLiteral("3c") : QStringLiteral("4a"));
        } else {
            // No values read are passed here, so nothing is compared: the row goes from 3c to 4a
            // although it was changed elsewhere. This variant is meant for a row the caller holds
            // already, where no other machine can come in between.
            SchulZeileGehaltenSchreiben(c, QStringLiteral("Schueler"), werte, anna);
            QCOMPARE(klasse(), QStringLiteral("4a"));
        }
        // Ben alone is left in 3a when Anna has moved to 4a or stayed in 3c, which makes 1. In
        // "schreiben gleich" she is still there too, which makes 2.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Klasse = '3a'")).toInt(),
                 fall == QLatin1String("schreiben gleich") ? 2 : 1);
    }

    // Two name patterns are pinned for the same half-year and class: the single file, which
    // carries its creator, and the file per class, which does not. The expected names also show
    // how characters a file name cannot hold are replaced.
    void dateinamen_data()
    {
        QTest::addColumn<int>("hj");
        QTest::addColumn<QString>("ersteller");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("einzeln");
        QTest::addColumn<QString>("proKlasse");
        // The creator "Müllerhaus" appears as its first six letters, "Müller", and the angle
        // brackets of the class "<M>" turn into square ones.
        QTest::newRow("markiert") << 1 << QStringLiteral("Müllerhaus") << QStringLiteral("<M>")
                                  << QStringLiteral("KVDaten_S2019-1_Müller_[M].kvdat")
                                  << QStringLiteral("KV7Daten 2019-1 Klasse[M].kv7dat");
        // Without a creator its underscore goes as well, so the name does not end up with two
        // underscores in a row before the class.
        QTest::newRow("abgänger") << 2 << QString() << QStringLiteral("<AB>")
                                  << QStringLiteral("KVDaten_S2019-2_[AB].kvdat")
                                  << QStringLiteral("KV7Daten 2019-2 Klasse[AB].kv7dat");
        // The two parts treat forbidden characters differently: the colon of the creator "A:B" is
        // dropped and leaves "AB", while the slash of the class "5/1" becomes a hyphen, so that
        // 5/1 is not confused with 51.
        QTest::newRow("schrägstrich") << 1 << QStringLiteral("A:B") << QStringLiteral("5/1")
                                      << QStringLiteral("KVDaten_S2019-1_AB_5-1.kvdat")
                                      << QStringLiteral("KV7Daten 2019-1 Klasse5-1.kv7dat");
    }
    void dateinamen()
    {
        QFETCH(int, hj);
        QFETCH(QString, ersteller);
        QFETCH(QString, klasse);
        // QTEST takes the expected value from the data column named as its second argument, so the
        // names here must match the columns added in dateinamen_data.
        QTEST(TDatenaustauschExport::Dateiname(2019, hj, ersteller, klasse), "einzeln");
        QTEST(TDatenaustauschExport::KlassenDateiname(2019, hj, klasse), "proKlasse");
    }

    void notenFilter_data()
    {
        // The filter is the text form of a choice of grades: entries "year-halfyear subject",
        // separated by commas. Two results are expected from it, the condition for the query and
        // the plain list of subject codes.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("faecher");
        // An empty filter gives an empty condition and no subjects. The caller gets no placeholder
        // text such as a condition that is always true.
        QTest::newRow("leer") << QString() << QString() << QStringList();
        QTest::newRow("zwei")
            << QStringLiteral("2019-1 DE,2019-1 MA")
            << QStringLiteral(
                   "(SJ=:SJ0 AND HJ=:HJ0 AND FachKZ=:KZ0) OR (SJ=:SJ1 AND HJ=:HJ1 AND FachKZ=:KZ1)")
            << QStringList{QStringLiteral("DE"), QStringLiteral("MA")};
        // A code with a quote is a value, never SQL.
        QTest::newRow("zitat") << QStringLiteral("2019-2 x')OR(1=1")
                               << QStringLiteral("(SJ=:SJ0 AND HJ=:HJ0 AND FachKZ=:KZ0)")
                               << QStringList{QStringLiteral("X')OR(1=1")};
        // Neither entry names a subject: the first stops after the half-year, the second is a
        // notice in angle brackets. Both are passed over, and the result equals that of the empty
        // filter.
        QTest::newRow("ohne Fach") << QStringLiteral("2019-1,<keine Notensammlung enthalten>") << QString()
                                   << QStringList();
    }
    void notenFilter()
    {
        // The condition carries numbered placeholders, and their values go into the map given as
        // second argument. Entry 0 of "2019-1 DE,2019-1 MA" uses SJ0, HJ0 and KZ0, entry 1 uses
        // SJ1, HJ1 and KZ1, so the conditions can be joined with OR without sharing a name.
        QFETCH(QString, filter);
        QVariantMap p;
        QTEST(TDatenaustauschImport::NotenFilterSQL(filter, p), "sql");
        QTEST(TDatenaustauschImport::NotenFilterFaecher(filter), "faecher");
        // Of the rows above, just the one with the quote starts with "2019-2". Its code is bound
        // as it was typed, with a small x, whereas the list from NotenFilterFaecher has it in
        // capitals.
        if (filter.startsWith(QLatin1String("2019-2"))) {
            QCOMPARE(p.value(QStringLiteral("SJ0")).toInt(), 2019);
            QCOMPARE(p.value(QStringLiteral("HJ0")).toInt(), 2);
            QCOMPARE(p.value(QStringLiteral("KZ0")).toString(), QStringLiteral("x')OR(1=1"));
        }
    }

    void speicherform_data()
    {
        // AustauschWert takes a raw value and the type word of the target column and returns what
        // is to be stored. An invalid QVariant in the expected column stands for "must be null".
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QVariant>("erwartet");
        // 30.12.1899 is day zero of the date count used by OLE Automation, so an empty date can
        // turn up in this form. It must come out as null and not as a birthday in the nineteenth
        // century.
        QTest::newRow("nulldatum") << QVariant(QStringLiteral("1899-12-30")) << QStringLiteral("DATE")
                                   << QVariant();
        // The neighbouring day counts as empty too. This row passes a QDate where the one before
        // passes text, so both ways a date can arrive are tried.
        QTest::newRow("31.12.1899") << QVariant(QDate(1899, 12, 31)) << QStringLiteral("DATE") << QVariant();
        QTest::newRow("datum") << QVariant(QStringLiteral("2015-03-01")) << QStringLiteral("DATE")
                               << QVariant(QDate(2015, 3, 1));
        // A flag has no third state in storage: a missing value becomes false. An empty number in
        // the next row becomes 0 in the same way, whereas an empty date stays null.
        QTest::newRow("flag leer") << QVariant() << QStringLiteral("BOOLEAN") << QVariant(false);
        QTest::newRow("zahl leer") << QVariant(QMetaType(QMetaType::Int)) << QStringLiteral("INTEGER")
                                   << QVariant(qint64(0));
        // The type word INTEGER does not round. Absences use such columns for half days: rundreise
        // sends 1.5 days through FTG_E, which tabellenform shows declared as INTEGER, and SQLite
        // keeps a fraction there because converting it would lose the value.
        QTest::newRow("halber tag") << QVariant(1.5) << QStringLiteral("INTEGER") << QVariant(1.5);
        // Text can come back from the database as bytes. They are read as UTF-8, otherwise the
        // umlaut and the ß would each turn into two wrong characters.
        QTest::newRow("memo bytes") << QVariant(QByteArray("Grüße")) << QStringLiteral("TEXT")
                                    << QVariant(QStringLiteral("Grüße"));
    }
    void speicherform()
    {
        QFETCH(QVariant, wert);
        QFETCH(QString, typ);
        QFETCH(QVariant, erwartet);
        const QVariant v = AustauschWert(wert, typ);
        // Null is tested by isNull, because AustauschWert may return a null that has a type, and
        // such a value need not equal the invalid QVariant of the row.
        if (!erwartet.isValid())
            QVERIFY(v.isNull());
        else
            QCOMPARE(v, erwartet);
    }

    // One part ticked and nothing there for it: the file info alone, the part's own
    // line in the log and no closing line; and nothing without a password.
    void nurDateiinfo_data()
    {
        // Each name is a key into the table faelle of the test. A name added here needs an entry
        // there, or the check before the lookup fails.
        addEngineRows({QStringLiteral("Fehlzeiten"), QStringLiteral("Notensammlung"),
                       QStringLiteral("Zeugnisdaten"), QStringLiteral("Dokumente"), QStringLiteral("Schueler")});
    }
    // The same body runs for five parts of the file. The school has no pupils, so whichever part
    // is ticked finds nothing, and the file that results must still open and describe itself.
    void nurDateiinfo()
    {
        KV_PUPILS_DB(s);
        QFETCH(QString, fall);
        // Pointers to members name the switches, so one test body can tick any part. leer is the
        // log line expected for the empty part, inhalt the line the file info lists for it.
        struct Fall {
            bool TAustauschTeile::*schalter;
            bool TAustauschTeile::*dazu; // the switch below it
            const char *leer;
            const char *inhalt;
        };
        const QHash<QString, Fall> faelle{
            {QStringLiteral("Fehlzeiten"),
             {&TAustauschTeile::Fehlzeiten, nullptr, "Keine Einträge in der Fehlzeitenverwaltung vorhanden",
              "- Fehlzeiten"}},
            {QStringLiteral("Notensammlung"),
             {&TAustauschTeile::Einzelnoten, &TAustauschTeile::EinzelnotenNotensammlung,
              "Keine Einträge in der Notensammlung vorhanden", "- Notensammlung"}},
            {QStringLiteral("Zeugnisdaten"),
             {&TAustauschTeile::Einzelnoten, &TAustauschTeile::EinzelnotenFormular,
              "Keine Zeugnisdaten vorhanden", "- Zeugniseinträge in Notensammlung"}},
            {QStringLiteral("Dokumente"),
             {&TAustauschTeile::Dokumente, nullptr, "Keine Einträge in der Dokumentensammlung vorhanden",
              "- Dokumentensammlung u. Notizen"}},
            {QStringLiteral("Schueler"),
             {&TAustauschTeile::Schuelerdaten, nullptr, "Keine Schülerdaten gespeichert",
              "- Schülerstammdaten"}}};
        // QHash::value would answer an unknown name with an entry of null pointers, and using a
        // null member pointer below is undefined. The check stops the test before that.
        QVERIFY(faelle.contains(fall));
        const Fall teil = faelle.value(fall);
        halbjahr();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("x.kvdat"));
        TDatenaustauschExport ex(s.db());
        ex.FErstellername = QStringLiteral("Büro");
        ex.Teile.*(teil.schalter) = true;
        if (teil.dazu)
            ex.Teile.*(teil.dazu) = true;
        // An empty password refuses the export before any file exists. The next line makes sure
        // that not even an empty file is left under the target name.
        QVERIFY(!ex.WriteExchangeFile(pfad, QString()));
        QVERIFY(!QFile::exists(pfad));

        QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("geheim")));
        QVERIFY2(enthaelt(ex.Protokoll, QString::fromUtf8(teil.leer)),
                 qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
        // A part that was written closes with a line such as "* Schülerdaten gespeichert (4)". The
        // fragment searched for is common to such lines, so none may have slipped in for the empty
        // part.
        QVERIFY(!enthaelt(ex.Protokoll, QStringLiteral(" gespeichert (")));
        // Hidden files are listed too, so a temporary or journal file left beside the finished one
        // would make the list longer and fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("x.kvdat")});
        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("geheim"));
        // The empty part leaves no table behind. A reader can therefore tell from the table list
        // alone that the part is missing, as rundreise checks for Dokumente.
        QCOMPARE(f->tables(), QStringList{QStringLiteral("Einstellungen")});
        // The count covers the rows the writer adds to every such file. A new row of file info has
        // to be counted here.
        QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Einstellungen")), 7);
        const QString info =
            f->scalar(QStringLiteral("SELECT VTXT FROM Einstellungen WHERE Name='Dateiinfo'")).toString();
        QVERIFY(info.startsWith(QStringLiteral("x.kvdat\n\n")));
        QVERIFY(info.contains(QStringLiteral("Ersteller: Büro\n")));
        QVERIFY(info.contains(QStringLiteral("Schuljahr: 2024/2025 1. Halbjahr\n")));
        // endsWith pins the content list to the single part ticked: a second line after the
        // heading, for a part nobody asked for, would fail.
        QVERIFY2(info.endsWith(QStringLiteral("Inhalt:\n") + QString::fromUtf8(teil.inhalt) + QLatin1Char('\n')),
                 qPrintable(info));

        // Without the key the file is no database; a wrong key opens nothing either.
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QString()));
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QStringLiteral("falsch")));
        // SQLite normally creates a database that is missing when it is opened. A file that does
        // not exist must raise an error here instead of appearing as a new, empty file.
        QVERIFY_THROWS_EXCEPTION(
            db::Error, AustauschDateiOeffnen(dir.filePath(QStringLiteral("fehlt.kvdat")), QString()));
    }

    // The tables keep their names, column order and type words.
    void tabellenform()
    {
        // The file format is shared with programs that are already installed, so the definitions
        // are checked through a real database: each table is created from its own CREATE statement
        // and then described by SQLite.
        QTemporaryDir dir;
        auto c = db::Connection::openPlainFile(dir.filePath(QStringLiteral("t.db")));
        for (const QString &name : AustauschTabellen())
            c->exec(AustauschTabelle(name)->CreateSQL());
        db::Rows q = c->query(QStringLiteral("PRAGMA table_info(Fehlzeiten)"));
        QStringList spalten;
        while (q.next())
            spalten << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        QCOMPARE(
            spalten.join(QLatin1Char(',')),
            QStringLiteral(
                "ID INTEGER,SID INTEGER,SNAME VARCHAR(60),SVORNAME VARCHAR(60),SGEBDATUM DATE,Datum DATE,"
                "FTG_E INTEGER,FTG_UE INTEGER,FST_E INTEGER,FST_UE INTEGER,VSP_E INTEGER,VSP_UE INTEGER,"
                "Grund_K VARCHAR(2),Grund_T VARCHAR(200)"));
        // For the two wide tables the number of columns stands in for the full list. A column
        // added or lost shows here, a renamed one does not.
        QCOMPARE(c->columns(QStringLiteral("Schueler")).size(), 93);
        QCOMPARE(c->columns(QStringLiteral("Faecher")).size(), 33);
        QVERIFY(AustauschTabelle(QStringLiteral("TB"))
                    ->CreateSQL()
                    .startsWith(QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS TB (ID INTEGER PRIMARY KEY, SammlungID INTEGER")));
    }

    // Absences already here are matched per pupil and day: another day of the same
    // pupil, or the same day and counts of another pupil, are no match; the one
    // entry of a day corrected elsewhere replaces the one here; also where the
    // file's rows of a pupil stand apart, another pupil's between them.
    void fehlzeitenJeSchuelerUndTag_data()
    {
        // The second case moves one row inside the file, so that the reader meets Anna, Ben and
        // Anna again. It would catch a reader that keeps only the entries of the pupil it is
        // working on and forgets them at the next name.
        addEngineRows({QStringLiteral("beieinander"), QStringLiteral("verstreut")});
    }
    // The receiving school starts with two entries of Anna and none of Ben. The file brings three,
    // and the log counts those that changed something, which makes the numbers in the loop below
    // differ from the number of rows in the file.
    void fehlzeitenJeSchuelerUndTag()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        const QString kennwort = QStringLiteral("Sommer 2025");
        const QDate tag1(2024, 10, 1), tag2(2024, 10, 2);
        auto fehlzeit = [](PupilsDB &db, int sid, const QDate &tag, double tage) {
            db.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E) VALUES (:S, :D, :T)"),
                         {{QStringLiteral("S"), sid}, {QStringLiteral("D"), tag}, {QStringLiteral("T"), tage}});
        };
        {
            PupilsDB a(where());
            halbjahr();
            const int anna = a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                     geb(2015, 3, 1));
            const int ben = a.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                    geb(2015, 5, 5));
            // The three rows are chosen to be confused: Anna's first day equals Ben's in date and
            // count, and her second day differs from the first in both. Matching by day and count
            // without the pupil would drop Ben's entry.
            fehlzeit(a, anna, tag1, 1);
            fehlzeit(a, anna, tag2, 2);
            fehlzeit(a, ben, tag1, 1);
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Fehlzeiten = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, kennwort), qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
        }
        if (fall == QLatin1String("verstreut")) { // Anna's first day last, after Ben's
            // The finished file is opened with its password and changed in place, since the
            // exporter writes the rows of a pupil together and offers no way to scatter them.
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{kennwort}, {}});
            // The smallest date in the file is the first of October, so this hits Anna's first
            // day. ID 1000 is higher than the IDs of the other rows and puts it last.
            f->exec(QStringLiteral("UPDATE Fehlzeiten SET ID=1000 WHERE SNAME='Albers' AND Datum=(SELECT MIN(Datum) "
                                   "FROM Fehlzeiten)"));
            // This confirms the order the test needs. Should the exporter one day number its rows
            // differently, the case would fail here and not quietly test the same order as
            // "beieinander".
            QCOMPARE(f->scalar(QStringLiteral("SELECT GROUP_CONCAT(SNAME) FROM (SELECT SNAME FROM Fehlzeiten ORDER BY ID)"))
                         .toString(),
                     QStringLiteral("Albers,Brandt,Albers"));
        }
        PupilsDB b(where());
        halbjahr();
        const int anna =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        const int ben =
            b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geb(2015, 5, 5));
        fehlzeit(b, anna, tag1, 0.5); // the day's one entry, corrected in the file
        fehlzeit(b, anna, tag2, 2);   // the file's entry, here already
        auto zeilen = [&](int sid, const QDate &tag) {
            return b.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:S AND Datum=:D"),
                           {{QStringLiteral("S"), sid}, {QStringLiteral("D"), tag}});
        };
        // In the first round two rows count: Anna's first day, corrected from 0.5 to 1, and Ben's,
        // which is new. Her second day is here already with the same count. In the second round
        // nothing is left to change, so the number is 0.
        for (const char *erwartet : {"Fehlzeiten eingelesen (2)", "Fehlzeiten eingelesen (0)"}) {
            auto f = AustauschDateiOeffnen(pfad, kennwort);
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Fehlzeiten = true;
            QVERIFY(im.Einlesen(pfad));
            QVERIFY2(enthaelt(im.Protokoll, QString::fromUtf8(erwartet)), qPrintable(im.Protokoll.join(QLatin1Char('\n'))));
            QCOMPARE(zeilen(anna, tag1), 1);
            QCOMPARE(zeilen(anna, tag2), 1);
            QCOMPARE(zeilen(ben, tag1), 1);
            QCOMPARE(b.count(QStringLiteral("Fehlzeiten")), 3);
        }
        // The sum tells replacing from adding: the corrected entry gives 1.0, while 0.5 and 1 side
        // by side would give 1.5.
        QCOMPARE(b.value(QStringLiteral("SELECT SUM(FTG_E) FROM Fehlzeiten WHERE SchuelerID=:S AND Datum=:D"),
                         {{QStringLiteral("S"), anna}, {QStringLiteral("D"), tag1}})
                     .toDouble(),
                 1.0);
    }

    // A class leaves one school and arrives at another; the grades come back into the cards.
    void rundreise_data() { addEngineRows(); }
    // The file is made by the real exporter and first inspected by itself, then read twice as
    // single grades and once as complete cards. Each pupil stands for one way of being recognised:
    // Anna clearly, Ben doubled, Cem with another birth date, Dora without one in the file.
    void rundreise()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        const QString kennwort = QStringLiteral("Sommer 2025");
        {
            PupilsDB a(where());
            halbjahr();
            const int anna = a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                     geb(2015, 3, 1));
            const int ben = a.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                    geb(2015, 5, 5));
            const int cem = a.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"),
                                    geb(2015, 7, 7));
            // Dora has no birth date at the sending school but has one at the receiver. As the one
            // pupil of that name there she is still recognised, which the later messages about her
            // locked card show.
            const int dora = a.pupil(QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"));
            a.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("<AB>"), geb(2010, 1, 1));
            // Grades reach the file by two routes. Anna's German grade 2 stands in her card and
            // her mathematics grade 3 in the collection, so the receiver must join both to get a
            // complete card.
            zeugnis(a, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), karte(QStringLiteral("2")));
            zeugnis(a, dora, QStringLiteral("Dahl"), QStringLiteral("Dora"), karte(QStringLiteral("1")));
            note(a, anna, "MA", "3");
            note(a, ben, "DE", "4");
            note(a, cem, "DE", "1");
            note(a, dora, "MA", "5");
            a.db().exec(
                QStringLiteral(
                    "INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FST_UE) VALUES (:S, :D, 1.5, 0.5)"),
                {{QStringLiteral("S"), anna}, {QStringLiteral("D"), QDate(2024, 10, 1)}});
            a.db().exec(QStringLiteral(
                "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('DATEI', 'Kennwort', 'x')"));
            // Anna was known elsewhere too: that name for her travels beside her row and is no pupil of its own.
            a.db().exec(QStringLiteral("UPDATE Schueler SET GUID='{B0000000-0000-0000-0000-000000000001}' WHERE ID=:S"),
                        {{QStringLiteral("S"), anna}});
            a.db().exec(QStringLiteral("INSERT INTO SchuelerGUIDs (SID, SGUID, GUID) VALUES (:S, "
                                       "'{B0000000-0000-0000-0000-000000000001}', '{B0000000-0000-0000-0000-000000000002}')"),
                        {{QStringLiteral("S"), anna}});

            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            // No switch below Einzelnoten is set here. The checks on the file further down find
            // rows from the collection and rows from the cards together in its table
            // Notensammlung.
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.Fehlzeiten = true;
            ex.Teile.Dokumente = ex.Teile.Schuldaten = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, kennwort), qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
            QCOMPARE(ex.Protokoll.last(), QString());
            // The log closes with the end mark followed by one empty line, so the mark is the last
            // entry but one.
            QCOMPARE(ex.Protokoll.at(ex.Protokoll.size() - 2), QStringLiteral("--- E N D E ---"));
            // Four are Anna, Ben, Cem and Dora; Lea in "<AB>" is not among them.
            QVERIFY2(enthaelt(ex.Protokoll, QStringLiteral("* Schülerdaten gespeichert (4)")),
                     qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
            QVERIFY(
                enthaelt(ex.Protokoll, QStringLiteral("Keine Einträge in der Dokumentensammlung vorhanden")));

            auto f = AustauschDateiOeffnen(pfad, kennwort);
            // The leaver stays at home, the file's settings carry no DATEI row of the school.
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Lenz'")), 0);
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Name='Kennwort'")), 0);
            // The further name a pupil is known by travels in the settings table, as text. The
            // search looks for the learned GUID ending in 2, not for her own ending in 1.
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE VTXT="
                                             "'{B0000000-0000-0000-0000-000000000002}'")),
                     1);
            // The file keeps the sender's row ID, which ties the pupil's records in the file to
            // her row. It means nothing at the receiver, where she may have another ID.
            QCOMPARE(f->scalar(QStringLiteral("SELECT ID FROM Schueler WHERE Name='Albers'")).toInt(), anna);
            QVERIFY(
                f->scalar(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE Name='Dahl'")).isNull());
            QCOMPARE(f->scalar(QStringLiteral("SELECT FTG_E FROM Fehlzeiten")).toDouble(), 1.5);
            QCOMPARE(f->scalar(QStringLiteral("SELECT FST_UE FROM Fehlzeiten")).toDouble(), 0.5);
            // Grade collection and card fields in one table; the card's absence count 0 gives no row.
            QCOMPARE(zahl(*f, QStringLiteral(
                                  "SELECT COUNT(*) FROM Notensammlung WHERE Nummer IS NULL AND FachKZ='DE'")),
                     2);
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE FachKZ='FTG'")), 0);
            // Anna has no German grade in the sender's collection, so this 2 can come from her
            // card alone. The rows with Nummer NULL counted above are the German grades of Ben and
            // Cem, which did come from the collection.
            QCOMPARE(f->scalar(QStringLiteral(
                                   "SELECT Note_I FROM Notensammlung WHERE SNAME='Albers' AND FachKZ='DE'"))
                         .toInt(),
                     2);
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")), 2);
            QVERIFY(f->tableExists(QStringLiteral("Faecher")));
            // A part that was ticked but has no content creates no table, and the log line about
            // the empty document collection is the trace it leaves.
            QVERIFY(!f->tableExists(QStringLiteral("Dokumente")));
        }

        PupilsDB b(where());
        halbjahr();
        const int anna =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        // Two pupils with the same name and birth date make Ben ambiguous. The class 3a does not
        // settle it, although one of the two is in it: his grade is skipped and named in the log.
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geb(2015, 5, 5));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3b"), geb(2015, 5, 5));
        const int cem =
            b.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), geb(2014, 1, 1));
        const int dora =
            b.pupil(QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"), geb(2015, 9, 9));
        const int zAnna = zeugnis(b, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), karte());
        const int zDora = zeugnis(b, dora, QStringLiteral("Dahl"), QStringLiteral("Dora"),
                                  karte(QStringLiteral("3")), true);
        // The bytes are kept before the first read. Comparing them afterwards proves that the
        // locked card was not even saved anew, which reading single fields could not show.
        const QByteArray doraVorher =
            b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                    {{QStringLiteral("Z"), zDora}})
                .toByteArray();

        // The file is opened afresh for each run and the options are copied in whole, so no state
        // of an earlier import can help a later one. The log is returned, as the outcome of most
        // rows can be seen there.
        auto einlesen = [&](const TAustauschImportOptionen &o) {
            auto f = AustauschDateiOeffnen(pfad, kennwort);
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen = o;
            im.Einlesen(pfad);
            return im.Protokoll;
        };
        TAustauschImportOptionen o;
        o.Einzelnoten = o.NotenInFormulare = o.Fehlzeiten = true;
        for (int runde = 0; runde < 2; ++runde) { // a file read twice changes nothing more
            const QStringList log = einlesen(o);
            QVERIFY(enthaelt(log,
                             QStringLiteral("Übersprungen (Schüler mehrfach vorhanden): Note: Brandt, Ben")));
            QVERIFY(enthaelt(log, QStringLiteral("Übersprungen (Schüler nicht eingelesen: vielleicht Celik, Cem (3a, geb. "
                                                  "01.01.2014)") + kAnderesKind + QStringLiteral("): Note: Celik, Cem")));
            // The lock protects the card, not the collection. Dora's two grades are still among
            // the four entries counted below, and only the step into her card is refused.
            QVERIFY(enthaelt(
                log,
                QStringLiteral("Übersprungen (Zeugnis gesperrt): Noten in Zeugnisformular: Dahl, Dora")));
            // One card is filled, Anna's. Dora's is locked, Ben is ambiguous and Cem was not
            // recognised. The number stays 1 in the second round, although the card already holds
            // these grades then.
            QVERIFY2(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (1)")),
                     qPrintable(log.join(QLatin1Char('\n'))));
            QCOMPARE(b.count(QStringLiteral("Notensammlung")), 4); // MA and DE (from the cards) of Anna and Dora
            QCOMPARE(b.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"),
                             {{QStringLiteral("S"), cem}}),
                     0);
            // Two rounds leave one absence: the entry is found again by pupil and day.
            QCOMPARE(b.count(QStringLiteral("Fehlzeiten")), 1);
        }
        QCOMPARE(b.value(QStringLiteral("SELECT FTG_E FROM Fehlzeiten")).toDouble(), 1.5);
        const QByteArray annaKarte = b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                             {{QStringLiteral("Z"), zAnna}})
                                         .toByteArray();
        // Both routes meet in Anna's card, which was empty before: the 2 was a field of the
        // sender's card, the 3 an entry of the sender's collection.
        QCOMPARE(feld(annaKarte, QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
        QCOMPARE(feld(annaKarte, QStringLiteral("Note_MA") + kZ), QStringLiteral("3"));
        QCOMPARE(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                         {{QStringLiteral("Z"), zDora}})
                     .toByteArray(),
                 doraVorher);

        // Complete report cards and pupils: Anna's card is replaced but keeps its print mark,
        // Dora's locked card stays; the namesake Cem of another birth date may be the
        // child with a corrected date: named, and no second Cem is made.
        TAustauschImportOptionen k;
        k.Schuelerdaten = k.Zeugnisse = true;
        const QStringList log = einlesen(k);
        QVERIFY(enthaelt(log,
                         QStringLiteral("Übersprungen (Zeugnis gesperrt): Zeugnis: 2024/2025-1 Dahl, Dora")));
        QVERIFY(enthaelt(
            log, QStringLiteral("Übersprungen (Schüler vorhanden): Schülerdaten: Albers, Anna 01.03.2015")));
        QVERIFY(enthaelt(log, QStringLiteral("Übersprungen (Schüler nicht eingelesen: vielleicht Celik, Cem (3a, geb. "
                                             "01.01.2014)") + kAnderesKind +
                                  QStringLiteral("): Schülerdaten: Celik, Cem 07.07.2015")));
        // One Celik means that the refusal also held for the pupil part. He is neither added as
        // new nor laid over the pupil born in 2014.
        QCOMPARE(b.count(QStringLiteral("Schueler"), QStringLiteral("Name='Celik'")), 1);
        QCOMPARE(b.count(QStringLiteral("Zeugnisse")), 2);
        QCOMPARE(b.value(QStringLiteral("SELECT MDruck FROM Zeugnisse WHERE ID=:Z"),
                         {{QStringLiteral("Z"), zAnna}})
                     .toBool(),
                 true);
        // A complete card replaces the whole document. The sender's card had no mathematics grade,
        // so the 3 that the earlier rounds put into this card is gone again, and with
        // NotenInFormulare off nothing fills it anew.
        QCOMPARE(feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                              {{QStringLiteral("Z"), zAnna}})
                          .toByteArray(),
                      QStringLiteral("Note_MA") + kZ),
                 QString());
        QCOMPARE(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                         {{QStringLiteral("Z"), zDora}})
                     .toByteArray(),
                 doraVorher);
    }

    // Notes and documents arrive with their text, remark and editor; a note changed
    // at home and sent again updates its row, and a document without GUID (older
    // databases) is found again when the same file is read twice.
    void dokumente_data() { addEngineRows(); }
    void dokumente()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        // The text carries what a conversion could spoil: a Windows line end, a semicolon,
        // straight and typographic quotes, and letters outside Latin-1.
        const QString notiz = QStringLiteral("Gespräch mit Frau Yılmaz;\r\n„Zofia Łęcka“ kommt mit, \"gut\".");
        // Unlike in most tests here, the sending school stays open to the end, because its note is
        // changed and sent a second time after the first read.
        PupilsDB a(where());
        halbjahr();
        const int anna =
            a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        // Returns the ID of the new row, which the test needs for one document alone. An empty
        // byte array is bound as a typed null, so a note has no content column at all instead of
        // content of length zero.
        const auto dokument = [](PupilsDB &s, int pid, const QVariant &guid, const char *typ, const QString &bez,
                                 const QString &bemerkung, const QByteArray &daten) {
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Dokumente (GUID, PID, Typ, Bezeichnung, Bemerkung, Ersteller, Daten,"
                               " DatumE) VALUES (:G, :P, :T, :B, :M, :E, :D, :DE)"),
                {{QStringLiteral("G"), guid},
                 {QStringLiteral("P"), pid},
                 {QStringLiteral("T"), QString::fromLatin1(typ)},
                 {QStringLiteral("B"), bez},
                 {QStringLiteral("M"), bemerkung},
                 {QStringLiteral("E"), QStringLiteral("Frau Öztürk")},
                 {QStringLiteral("D"), daten.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : daten},
                 {QStringLiteral("DE"), QDate(2024, 11, 5)}}));
        };
        const int nAnna = dokument(a, anna, QStringLiteral("{6A1F0C2E-0000-4000-8000-000000000001}"), "NOTIZ",
                                   QStringLiteral("Notiz Eltern"), notiz, {});
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end. The 11 are eight characters, the zero, 0xff and the terminating zero of the
        // literal.
        dokument(a, anna, QStringLiteral("{6A1F0C2E-0000-4000-8000-000000000002}"), "PDF",
                 QStringLiteral("Attest"), QStringLiteral("liegt im Ordner"), QByteArray("%PDF-1.4\0\xff", 11));
        dokument(a, anna, QVariant(QMetaType::fromType<QString>()), "NOTIZ", QStringLiteral("Alte Notiz"),
                 QStringLiteral("ohne GUID"), {});
        // Writes to the same path on each call, so the second export takes the place of the first
        // and the reader sees one file that has changed.
        const auto schreiben = [&] {
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Dokumente = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));
        };
        schreiben();

        PupilsDB b(where());
        halbjahr();
        const int annaB =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        const auto einlesen = [&] {
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Dokumente = true;
            im.Einlesen(pfad);
            return im.Protokoll;
        };
        // A column name cannot be bound as a value, so it is put into the statement as text. The
        // row is found by pupil and title, which works because the three titles differ.
        const auto feldVon = [&](const QString &bez, const char *spalte) {
            return b.value(QStringLiteral("SELECT ") + QLatin1String(spalte) +
                               QStringLiteral(" FROM Dokumente WHERE PID=:P AND Bezeichnung=:B"),
                           {{QStringLiteral("P"), annaB}, {QStringLiteral("B"), bez}});
        };
        // The log counts three documents in both rounds, while the table stays at three rows: the
        // second reading finds each one again. That includes the old note, for which the file has
        // no GUID to go by.
        for (int runde = 0; runde < 2; ++runde) {
            const QStringList log = einlesen();
            QVERIFY2(enthaelt(log, QStringLiteral("Dokumentensammlung eingelesen  (3)")),
                     qPrintable(log.join(u'\n')));
            QCOMPARE(b.count(QStringLiteral("Dokumente")), 3);
        }
        QCOMPARE(feldVon(QStringLiteral("Notiz Eltern"), "Bemerkung").toString(), notiz);
        QCOMPARE(feldVon(QStringLiteral("Attest"), "Bemerkung").toString(), QStringLiteral("liegt im Ordner"));
        QCOMPARE(feldVon(QStringLiteral("Attest"), "Ersteller").toString(), QStringLiteral("Frau Öztürk"));
        QCOMPARE(feldVon(QStringLiteral("Attest"), "Daten").toByteArray(), QByteArray("%PDF-1.4\0\xff", 11));
        QCOMPARE(feldVon(QStringLiteral("Alte Notiz"), "Bemerkung").toString(), QStringLiteral("ohne GUID"));
        // The document that came without GUID has one here.
        QVERIFY(!feldVon(QStringLiteral("Alte Notiz"), "GUID").toString().isEmpty());

        // Changed by its ID at the sending school; the GUID stays. The same GUID with a new remark
        // must lead the reader to the row it already has, which the unchanged count of 3 confirms.
        a.db().exec(QStringLiteral("UPDATE Dokumente SET Bemerkung=:M WHERE ID=:I"),
                    {{QStringLiteral("M"), QStringLiteral("Neuer Text")}, {QStringLiteral("I"), nAnna}});
        schreiben();
        einlesen();
        QCOMPARE(b.count(QStringLiteral("Dokumente")), 3);
        QCOMPARE(feldVon(QStringLiteral("Notiz Eltern"), "Bemerkung").toString(), QStringLiteral("Neuer Text"));
    }

    // Records of a pupil from another machine reach that pupil or nobody. The
    // file's pupil row (ID 7) knows the birth date, the grade row's copy does not.
    // a: the pupil was deleted here, a namesake of another birth date has a card;
    // b: the pupil and that namesake are both here;
    // c: the pupil is here with the name in other letter case and Unicode form;
    // d: neither the file nor the copy has a birth date, two namesakes are here.
    void namensgleiche_data()
    {
        // The first letter of the name controls the whole test, both what the file holds and who
        // is in the receiving school. The words after it are for the test report.
        addEngineRows({QStringLiteral("a gelöscht"), QStringLiteral("b beide da"), QStringLiteral("c Schreibweise"),
                       QStringLiteral("d ohne Datum")});
    }
    // The file is written by hand, so that the grade rows can lack the birth date that the pupil
    // row has. The reader has to go from SID 7 to the pupil row to learn it, and only then can it
    // tell the pupil from the namesake.
    void namensgleiche()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const QChar f = fall.at(0);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("n.kvdat"));
        const QString name = QStringLiteral("Öztürk"), vorname = QStringLiteral("Ümit");
        const QDate gebA(2015, 3, 1), gebB(2016, 6, 6);
        {
            TAustauschDateiNeu neu(pfad, QString());
            for (const QString &t : {QStringLiteral("Schueler"), QStringLiteral("Notensammlung")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Schueler")),
                                    {{QStringLiteral("ID"), 7},
                                     {QStringLiteral("Name"), name},
                                     {QStringLiteral("Vorname"), vorname},
                                     {QStringLiteral("Geburtsdatum"), f == u'd' ? QVariant() : QVariant(gebA)}});
            // Two rows of the pupil: the second is matched like the first, and skipped and logged alike.
            for (const char *fach : {"DE", "MA"})
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Notensammlung")),
                                        {{QStringLiteral("SID"), 7},
                                         {QStringLiteral("SNAME"), name},
                                         {QStringLiteral("SVORNAME"), vorname},
                                         {QStringLiteral("SJ"), 2024},
                                         {QStringLiteral("HJ"), 1},
                                         {QStringLiteral("FachKZ"), QString::fromLatin1(fach)},
                                         {QStringLiteral("Note"), QStringLiteral("2")}});
            // Fertigstellen completes the file under its final name. It comes before the end of
            // the block, where the writer is destroyed, and before the file is opened for reading.
            QVERIFY(neu.Fertigstellen());
        }
        PupilsDB b(where());
        halbjahr();
        // namesakes sets up the pupils for the case and returns two IDs, the pupil meant by the
        // file and the namesake. Either may be missing, so both are checked for being greater than
        // 0 before a card is made.
        const auto [a, vetter] = b.namesakes(f, QStringLiteral("3a"), QStringLiteral("4b"));
        const int zA = a > 0 ? zeugnis(b, a, name, vorname, karte()) : -1;
        const int zVetter = vetter > 0 ? zeugnis(b, vetter, name, vorname, karte()) : -1;

        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = true;
        im.Optionen.Schuelerdaten = f == u'c'; // known pupils kept: no second pupil for the other spelling
        im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));

        const bool erwartetA = f == u'b' || f == u'c';
        // In case a only the namesake is here, in case c only the pupil, which makes 1; cases b
        // and d have two. The number must be the same after reading, so no case creates a pupil.
        QCOMPARE(b.count(QStringLiteral("Schueler")), f == u'c' ? 1 : (f == u'a' ? 1 : 2));
        // The pupil is recognised in cases b and c, and both rows arrive, DE and MA. In a and d
        // neither does, not even in part.
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), erwartetA ? 2 : 0);
        if (erwartetA) {
            QCOMPARE(b.value(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE SchuelerID=:S"),
                             {{QStringLiteral("S"), a}})
                         .toInt(),
                     2);
            QCOMPARE(feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                  {{QStringLiteral("Z"), zA}})
                              .toByteArray(),
                          QStringLiteral("Note_DE") + kZ),
                     QStringLiteral("2"));
        }
        // Wherever the namesake has a card, its German field must still be empty. This is the
        // damage the test is about: a grade in the report card of another child of the same name.
        if (zVetter > 0)
            QCOMPARE(feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                  {{QStringLiteral("Z"), zVetter}})
                              .toByteArray(),
                          QStringLiteral("Note_DE") + kZ),
                     QString());
        // Both subjects must be named, each with its own line. A reader that remembers the answer
        // for a pupil after the first row must still log the second.
        for (const char *fach : {"DE", "MA"}) {
            if (f == u'a')
                // Namesakes of another age elsewhere, the dates far apart: another child.
                QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler nicht eingelesen: vielleicht Öztürk, Ümit "
                                                     "(4b, geb. 06.06.2016)") +
                                      kAnderesKind +
                                      QStringLiteral("): Note: Öztürk, Ümit 2024-1 %1 – Öztürk, Ümit (geb. 01.03.2015)")
                                          .arg(QLatin1String(fach))),
                         qPrintable(log));
            if (f == u'd')
                QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler nicht eindeutig: 2 Schüler dieses Namens, "
                                                     "Geburtsdatum fehlt): Note: Öztürk, Ümit 2024-1 %1 – Öztürk, Ümit "
                                                     "(ohne Geburtsdatum)")
                                          .arg(QLatin1String(fach))),
                         qPrintable(log));
        }
        if (f == u'c')
            QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler vorhanden): Schülerdaten: Öztürk, Ümit")),
                     qPrintable(log));
    }

    // The grade collection read from a file: a changed grade is written with the
    // file's date, an entry that holds the file's values already is not written
    // (also when stamped at a time of the file's day, or without the numbers the
    // file writes as 0), and the same file read again writes nothing.
    void notensammlungNurAenderungen_data() { addEngineRows(); }
    void notensammlungNurAenderungen()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        // The file's entries carry the newer day at midnight. The older day is for entries here
        // that differ from the file in their date.
        const QDateTime neu(QDate(2025, 1, 20), QTime(0, 0)), alt(QDate(2024, 11, 4), QTime(0, 0));
        const auto eintrag = [](PupilsDB &s, int sid, const char *note, const QDateTime &datum) {
            TNotensammlungWerte w;
            w.Note = QString::fromLatin1(note);
            w.Text = QStringLiteral("Liest gern vor.");
            w.Lehrer = QStringLiteral("KRA");
            w.Datum = datum;
            TNotensammlungRepository(s.db()).write(sid, 2024, 1, QStringLiteral("DE"), w);
        };
        // The callback is run for each pupil of a sending class and writes the same entry for all
        // four. The reader must recognise them, so the pupils set up below need the same first
        // name Kim and the same birth dates, 1 to 4 March 2015.
        QVERIFY(klasseMitNoten(pfad, {"Albers", "Brandt", "Celik", "Dietz"},
                               [&](PupilsDB &a, int id) { eintrag(a, id, "2", neu); }));
        PupilsDB b(where());
        halbjahr();
        QList<int> ids;
        int tag = 1;
        for (const char *name : {"Albers", "Brandt", "Celik", "Dietz"})
            ids << b.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, tag++));
        // as in the file, stamped at a time of the file's day (the file holds the day alone)
        const QDateTime imUnterricht = neu.addSecs(8 * 3600 + 15 * 60);
        eintrag(b, ids[0], "2", imUnterricht);
        eintrag(b, ids[1], "4", alt); // another grade
        // Celik has no entry yet
        eintrag(b, ids[3], "2", alt); // the same grade of another date
        // Three rows are written in the first round: Brandt with another grade, Celik without an
        // entry and Dietz with another date. Albers matches already. In the second round all four
        // match, so 0 is expected.
        for (const int erwartet : {3, 0}) {
            // The state of the tables is taken just before the read, and the difference afterwards
            // counts what the import wrote. Comparing values alone would not show a row written
            // again with equal content.
            const QHash<QString, qint64> vorher = schreibstand(b.db());
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Einzelnoten = true;
            QVERIFY(im.Einlesen(pfad));
            const QString log = im.Protokoll.join(QLatin1Char('\n'));
            // The number in the log is that of the entries read, not of the rows written, so it
            // stays 4 in the second round too.
            QVERIFY2(log.contains(QStringLiteral("Notensammlung eingelesen (4)")), qPrintable(log));
            QCOMPARE(geschrieben(vorher, schreibstand(b.db())), erwartet);
            QCOMPARE(b.count(QStringLiteral("Notensammlung")), 4);
            for (const int sid : std::as_const(ids)) {
                const auto z = TNotensammlungRepository(b.db()).find(sid, 2024, 1, QStringLiteral("DE"));
                QVERIFY(z);
                QCOMPARE(z->Note, QStringLiteral("2"));
                QCOMPARE(z->Note_I, 2);
                QCOMPARE(z->Text, QStringLiteral("Liest gern vor."));
                QCOMPARE(z->Lehrer, QStringLiteral("KRA"));
                // Albers keeps 08:15, since the file knows the day alone and the day is the same.
                // The other three take the file's date, which is midnight.
                QCOMPARE(z->Datum, sid == ids[0] ? imUnterricht : neu);
            }
        }
    }

    // A card or entry is left unwritten only where it holds the file's values: one
    // changed here since the file was written gets the file's values back, and one
    // the file brings changed by a single character takes it.
    void kartenUndNotenNachInhalt_data() { addEngineRows({QStringLiteral("hierGeaendert"), QStringLiteral("dateiEinZeichen")}); }
    // One school writes the file and reads it back, with a change in between on one of the two
    // sides. In both cases card and entry must end with what the file holds.
    void kartenUndNotenNachInhalt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        PupilsDB a(where());
        halbjahr();
        const int anna = a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        const int zAnna = zeugnis(a, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), karte(QStringLiteral("2")));
        TNotensammlungWerte w;
        w.Note = QStringLiteral("2");
        w.Text = QStringLiteral("Liest gern vor.");
        TNotensammlungRepository(a.db()).write(anna, 2024, 1, QStringLiteral("MA"), w);
        TDatenaustauschExport ex(a.db());
        ex.FKlasse = QStringLiteral("<Alle>");
        ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.EinzelnotenNotensammlung = true;
        QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));
        const auto kartenDaten = [&] {
            return a.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zAnna}})
                .toByteArray();
        };
        // Taken before any change, this is the card as the file has it. The first case expects
        // exactly these bytes back, the second alters them and puts the result into the file.
        QByteArray erwartet = kartenDaten();
        QString text = w.Text.value();
        if (fall == QLatin1String("hierGeaendert")) {
            // The change is made after the export, so the file still has the card with grade 2 and
            // the text with a full stop. Both must come back over the newer values here.
            a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                        {{QStringLiteral("D"), karte(QStringLiteral("3"))}, {QStringLiteral("Z"), zAnna}});
            a.db().exec(QStringLiteral("UPDATE Notensammlung SET Text=:T WHERE SchuelerID=:S"),
                        {{QStringLiteral("T"), QStringLiteral("Liest gern vor!").toUtf8()}, {QStringLiteral("S"), anna}});
        } else {
            // One character of the card in the middle of its document, one of the entry's text.
            const qsizetype mitte = erwartet.size() / 2;
            // The length of the card stays the same and one byte differs. A comparison by size, or
            // by the beginning and end, would take the two for equal. The choice between x and y
            // makes sure that the byte really changes.
            erwartet[mitte] = erwartet.at(mitte) == 'x' ? 'y' : 'x';
            text = QStringLiteral("Liest gern vor!");
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}});
            f->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"), {{QStringLiteral("D"), erwartet}});
            // exec returns the number of rows changed. The 1 proves that the entry was in the
            // file; with 0 the test would go on to compare a text that was never sent.
            QCOMPARE(f->exec(QStringLiteral("UPDATE Notensammlung SET Text=:T WHERE FachKZ='MA'"),
                             {{QStringLiteral("T"), text.toUtf8()}}),
                     1);
        }
        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(a.db(), *f);
        im.Optionen.Zeugnisse = im.Optionen.Einzelnoten = true;
        QVERIFY2(im.Einlesen(pfad), qPrintable(im.Protokoll.join(u'\n')));
        QCOMPARE(kartenDaten(), erwartet);
        const auto z = TNotensammlungRepository(a.db()).find(anna, 2024, 1, QStringLiteral("MA"));
        QVERIFY(z);
        QCOMPARE(z->Text, text);
        QCOMPARE(z->Note, QStringLiteral("2"));
    }

    // Another machine changes a pupil's entry, or locks him, after the read took his
    // entries of the half-year: a row of the file that holds what was read leaves that
    // change as it is, one that brings another grade does not write over it and says
    // so, and a pupil locked meanwhile keeps his entry.
    // (SQLite keeps the other machine waiting while the read holds the school.)
    void notenWaehrendDesLesens_data()
    {
        addEngineRows({QStringLiteral("wieGelesen"), QStringLiteral("andereNote"), QStringLiteral("gesperrt")});
    }
    // A hook of the importer lets a second connection write in the gap between reading and
    // writing. What the import then does depends on the case, and on whether the database let the
    // second connection in at all, which is recorded and used in the expectations.
    void notenWaehrendDesLesens()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        QVERIFY(klasseMitNoten(pfad, {"Albers", "Brandt"}, [](PupilsDB &s, int id) { note(s, id, "DE", "2"); }));
        PupilsDB b(where());
        halbjahr();
        const int albers = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 1));
        const int brandt = b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 2));
        const auto eintrag = [&](int sid, const char *n) {
            TNotensammlungWerte w;
            w.Note = QString::fromLatin1(n);
            TNotensammlungRepository(b.db()).write(sid, 2024, 1, QStringLiteral("DE"), w);
        };
        // The file brings a 2. In "wieGelesen" the entry here is a 2 as well, so the import has
        // nothing to write; in the other cases it is a 4 and the import wants to change it.
        eintrag(albers, fall == QLatin1String("wieGelesen") ? "2" : "4");
        // Brandt is not touched by the other machine. His 4 must become 2 in every case, which
        // shows that the trouble with one row does not stop the rest.
        eintrag(brandt, "4");
        std::unique_ptr<db::Connection> anderer = zweiterArbeitsplatz(b.db());
        // Three states: empty means the hook was never called for this table, false that the other
        // machine was refused, true that its change went in. The first would make the test
        // worthless and is checked separately.
        std::optional<bool> geaendert;
        // NachDemLesen returns a reference to a function shared by all importers and called with
        // the name of the table just read. The lambda refers to local variables of this test, so
        // it must not outlive it.
        TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
            // The hook may come for other tables or more than once. Only the first call for
            // Notensammlung acts, so the other machine makes exactly one attempt.
            if (tabelle != QLatin1String("Notensammlung") || geaendert)
                return;
            try {
                geaendert = fall == QLatin1String("gesperrt")
                                ? anderer->exec(QStringLiteral("UPDATE Schueler SET MLock=:T WHERE ID=:S"),
                                                {{QStringLiteral("T"), true}, {QStringLiteral("S"), albers}}) == 1
                                : anderer->exec(QStringLiteral("UPDATE Notensammlung SET Note='5', Note_I=5 WHERE SchuelerID=:S"),
                                                {{QStringLiteral("S"), albers}}) == 1;
            } catch (const db::Error &) {
                geaendert = false; // SQLite keeps the other machine waiting while the read holds the school
            }
        };
        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Einzelnoten = true;
        im.Einlesen(pfad);
        // Reset before the first check after the import, because a failing check leaves the
        // function at once. A later test would otherwise call a lambda whose variables no longer
        // exist.
        TDatenaustauschImport::NachDemLesen() = nullptr;
        const QString log = im.Protokoll.join(u'\n');
        QVERIFY2(geaendert, "the other machine never came between read and write");
        // A refusal is accepted from SQLite alone. On the server the second connection must get
        // through, or the cases would pass without testing the race.
        QVERIFY2(*geaendert || !serverRow(), "the server kept the other machine waiting");
        const auto noteVon = [&](int sid) {
            return b.value(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID=:S"), {{QStringLiteral("S"), sid}})
                .toString();
        };
        const bool gesperrt = fall == QLatin1String("gesperrt");
        // If the other machine was refused, the file's 2 stands. If it locked the pupil, the old 4
        // stays. If it changed the grade, its 5 stays, both when the file agreed with what was
        // read and when it brought another grade.
        QVERIFY2(noteVon(albers) == (!*geaendert ? QStringLiteral("2") : gesperrt ? QStringLiteral("4") : QStringLiteral("5")),
                 qPrintable(log));
        QVERIFY2(noteVon(brandt) == QStringLiteral("2"), qPrintable(log));
        // The message belongs to one case: the file wanted to change the grade and the other
        // machine had done so. In "wieGelesen" nothing was to be written, so there is no conflict
        // to report.
        QCOMPARE(log.contains(QStringLiteral("anderen Arbeitsplatz ge\u00E4ndert (Note)")),
                 *geaendert && fall == QLatin1String("andereNote"));
        QCOMPARE(log.contains(QStringLiteral("\u00DCbersprungen (Sch\u00FCler gesperrt): Note: Albers")), *geaendert && gesperrt);
    }

    // The pupil part updating known pupils: what the file leaves empty stays as it
    // is here (a number the file writes as 0 included), and a file pupil without a
    // birth date overwrites nobody.
    void schuelerAktualisieren_data() { addEngineRows(); }
    // Three file rows meet three known pupils in update mode. Anna shows that filled fields arrive
    // and empty ones do not erase, Cem that a 0 does not replace a null, Greta that a name and
    // class without a birth date are not enough to overwrite.
    void schuelerAktualisieren()
    {
        KV_PUPILS_DB(b);
        halbjahr();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QString());
            const TAustauschTabelle &t = *AustauschTabelle(QStringLiteral("Schueler"));
            neu.DB().exec(t.CreateSQL());
            // Anna with her birth date but without place of birth, street and level.
            AustauschZeileEinfuegen(neu.DB(), t,
                                    {{QStringLiteral("ID"), 1},
                                     {QStringLiteral("Name"), QStringLiteral("Albers")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Anna")},
                                     {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)},
                                     {QStringLiteral("Geburtsort"), QString()},
                                     {QStringLiteral("Klasse"), QStringLiteral("3a")},
                                     {QStringLiteral("PLZ"), QStringLiteral("24103")},
                                     {QStringLiteral("ProfilNr"), 0}});
            // Cem as he is here, but with no profile written as 0.
            AustauschZeileEinfuegen(neu.DB(), t,
                                    {{QStringLiteral("ID"), 3},
                                     {QStringLiteral("Name"), QStringLiteral("Celik")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Cem")},
                                     {QStringLiteral("Geburtsdatum"), QDate(2015, 5, 5)},
                                     {QStringLiteral("Klasse"), QStringLiteral("3a")},
                                     {QStringLiteral("ProfilNr"), 0}});
            // Greta without a birth date, in the class of the only Greta here.
            AustauschZeileEinfuegen(neu.DB(), t,
                                    {{QStringLiteral("ID"), 2},
                                     {QStringLiteral("Name"), QStringLiteral("Groß")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Greta")},
                                     {QStringLiteral("Klasse"), QStringLiteral("3a")},
                                     {QStringLiteral("Strasse"), QStringLiteral("Neuer Weg 2")}});
            QVERIFY(neu.Fertigstellen());
        }
        // The values here are the opposite of the gaps in the file: place, street, level, number
        // and the flag are filled here and left out there. Only the postcode is in the file and
        // missing here.
        const int anna = b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)},
                                  {QStringLiteral("Geburtsort"), QStringLiteral("Kiel")},
                                  {QStringLiteral("Strasse"), QStringLiteral("Hafenweg 1")},
                                  {QStringLiteral("Stufe"), 3},
                                  {QStringLiteral("SNR"), 17},
                                  {QStringLiteral("ProfilNr"), 2},
                                  {QStringLiteral("MFahrschueler"), true}});
        const int cem = b.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2015, 5, 5)}});
        const int greta = b.pupil(QStringLiteral("Groß"), QStringLiteral("Greta"), QStringLiteral("3a"),
                                  {{QStringLiteral("Geburtsdatum"), QDate(2014, 8, 8)},
                                   {QStringLiteral("Geburtsort"), QStringLiteral("Ulm")},
                                   {QStringLiteral("Strasse"), QStringLiteral("Alter Weg 1")}});
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Schuelerdaten = true;
        // Mode 1 updates known pupils. With the mode left alone, as in namensgleiche and
        // rundreise, they are passed over and logged as already present.
        im.Optionen.SchuelerModus = 1;
        im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        const auto spalte = [&b](int id, const char *s) {
            return b.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:S").arg(QLatin1String(s)),
                           {{QStringLiteral("S"), id}});
        };
        QCOMPARE(spalte(anna, "PLZ").toString(), QStringLiteral("24103"));
        QCOMPARE(spalte(anna, "Geburtsort").toString(), QStringLiteral("Kiel"));
        QCOMPARE(spalte(anna, "Strasse").toString(), QStringLiteral("Hafenweg 1"));
        QCOMPARE(spalte(anna, "Stufe").toInt(), 3);
        QCOMPARE(spalte(anna, "SNR").toInt(), 17);
        // The file row does not set this flag, and a missing flag is otherwise stored as false.
        // The true here must survive, so absent and false have to be told apart or treated alike
        // as nothing to take.
        QCOMPARE(spalte(anna, "MFahrschueler").toBool(), true);
        // The file says 0, which counts as empty for this number, so the 2 stays. For Cem the same
        // 0 must not turn his null into a number, which the next line checks.
        QCOMPARE(spalte(anna, "ProfilNr").toInt(), 2);
        QVERIFY(spalte(cem, "ProfilNr").isNull());
        // The file had a new street for Greta. The old one still here, together with her birth
        // date and place, shows that the row was refused as a whole and not just in its doubtful
        // fields.
        QCOMPARE(spalte(greta, "Strasse").toString(), QStringLiteral("Alter Weg 1"));
        QCOMPARE(spalte(greta, "Geburtsdatum").toDate(), QDate(2014, 8, 8));
        QCOMPARE(spalte(greta, "Geburtsort").toString(), QStringLiteral("Ulm"));
        QCOMPARE(b.count(QStringLiteral("Schueler")), 3);
        QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler nicht eindeutig: Geburtsdatum fehlt, vorhandener "
                                             "Schüler wird nicht überschrieben): Schülerdaten: Groß, Greta – Klasse 3a")),
                 qPrintable(log));
    }

    // The names other databases knew a pupil by, as the writer had learned them:
    // of a long list this school's own name for him is read first, so that Ben,
    // whose birth date was corrected here, still gets his grade; the log says
    // how many were left unread.
    void gelernteGuidsHierZuerst_data() { addEngineRows(); }
    // The pupil row's own GUID is unknown here and its birth date is a day off, so neither leads
    // to Ben. What is left is the list of learned names, and the one that fits stands at its very
    // end.
    void gelernteGuidsHierZuerst()
    {
        KV_PUPILS_DB(b);
        halbjahr();
        // GUIDs are made in capitals with braces. Random ones are fine, since the test needs them
        // merely to differ from one another.
        const auto guid = [] { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); };
        const QString hier = guid();
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        const int ben = b.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 3)}, {QStringLiteral("GUID"), hier}});
        b.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), geb(2015, 7, 7));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("g.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QString());
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Schueler"), QStringLiteral("Notensammlung")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Schueler")),
                                    {{QStringLiteral("ID"), 7},
                                     {QStringLiteral("GUID"), guid()},
                                     {QStringLiteral("Name"), QStringLiteral("Bauer")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Ben")},
                                     {QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)},
                                     {QStringLiteral("Klasse"), QStringLiteral("3a")}});
            QStringList gelernt;
            // Nineteen foreign names come first and the school's own is the twentieth. Of the list
            // 16 are read, so a reader that simply took them in order would stop before the one
            // that matters.
            for (int i = 0; i < 19; ++i)
                gelernt << guid();
            // Written in small letters, whereas Ben's row here has capitals: the match must not
            // depend on letter case.
            gelernt << hier.toLower();
            // The list is tied to the pupil by the file's ID 7, which stands both at the end of
            // the name and in VI. The GUIDs themselves are one text separated by spaces.
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("DATEI")},
                                     {QStringLiteral("Name"), AustauschGelernteGuidsName() + QStringLiteral(" 7")},
                                     {QStringLiteral("VI"), 7},
                                     {QStringLiteral("VTXT"), gelernt.join(QLatin1Char(' '))}});
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Notensammlung")),
                                    {{QStringLiteral("SID"), 7},
                                     {QStringLiteral("SNAME"), QStringLiteral("Bauer")},
                                     {QStringLiteral("SVORNAME"), QStringLiteral("Ben")},
                                     {QStringLiteral("SGEBDATUM"), QDate(2015, 2, 2)},
                                     {QStringLiteral("SJ"), 2024},
                                     {QStringLiteral("HJ"), 1},
                                     {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                     {QStringLiteral("Note"), QStringLiteral("2")}});
            QVERIFY(neu.Fertigstellen());
        }
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Einzelnoten = true;
        const bool gelesen = im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        QVERIFY2(gelesen, qPrintable(log));
        QCOMPARE(b.count(QStringLiteral("Schueler")), 3);
        // The grade row has the old birth date too, so the grade can have reached Ben by way of
        // the learned GUID alone.
        QCOMPARE(b.value(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID=:S AND FachKZ='DE'"),
                         {{QStringLiteral("S"), ben}})
                     .toString(),
                 QStringLiteral("2"));
        // One line for the pupil, not one for each name left out. It must give the arithmetic: 20
        // in the list, 16 read, 4 not.
        const QStringList hinweis = im.Protokoll.filter(QStringLiteral("Kennungen"));
        QCOMPARE(hinweis.size(), 1);
        QVERIFY2(hinweis.first().startsWith(QStringLiteral("Hinweis: Bauer, Ben")), qPrintable(log));
        QVERIFY2(hinweis.first().endsWith(QStringLiteral(" – 4 von 20 Kennungen aus anderen Datenbanken nicht gelesen "
                                                         "(gelesen: 16, die hier bekannten zuerst)")),
                 qPrintable(log));
    }

    // A class teacher's file with her finished cards and her grade collection, read
    // by the office with complete cards, single grades and "grades straight into
    // the cards": the cards keep what she finished (Ben 1, Klein 2-3), her older
    // collection grades (3, 4) go into the collection only, and the log names each
    // one left out; a field she left empty (Ben's MA) takes her collection's grade,
    // and the log says so. A pupil whose card the file does not bring still gets his
    // grade into the card here, and a file of single grades alone fills the cards.
    void fertigeKartenBleiben_data() { addEngineRows({QStringLiteral("mitKarten"), QStringLiteral("nurNoten")}); }
    // The same two sources, cards and collection, are read with and without the cards. With them
    // the cards win over the collection wherever they have a value; without them the collection is
    // the only source and goes into the cards that are here.
    void fertigeKartenBleiben()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool mitKarten = fall == QLatin1String("mitKarten");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("lehrerin.kvdat"));
        {
            PupilsDB a(where());
            halbjahr();
            const int ben =
                a.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geb(2015, 5, 5));
            const int klein =
                a.pupil(QStringLiteral("Klein"), QStringLiteral("Lena"), QStringLiteral("3a"), geb(2015, 6, 6));
            const int cem =
                a.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), geb(2015, 7, 7));
            // The cards and the collection disagree on purpose: Ben has 1 against 3 in German,
            // Lena 2-3 against 4. Ben's 2 in mathematics has no counterpart in his card, and Cem
            // has no card at all.
            zeugnis(a, ben, QStringLiteral("Brandt"), QStringLiteral("Ben"), karte(QStringLiteral("1")));
            zeugnis(a, klein, QStringLiteral("Klein"), QStringLiteral("Lena"), karte(QStringLiteral("2-3")));
            note(a, ben, "DE", "3");
            note(a, ben, "MA", "2");
            note(a, klein, "DE", "4");
            note(a, cem, "DE", "2");
            QVERIFY(notenDateiSchreiben(a, pfad, mitKarten));
        }
        PupilsDB b(where());
        halbjahr();
        const int ben = b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geb(2015, 5, 5));
        const int klein =
            b.pupil(QStringLiteral("Klein"), QStringLiteral("Lena"), QStringLiteral("3a"), geb(2015, 6, 6));
        const int cem = b.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), geb(2015, 7, 7));
        // The office made the class's cards; Klein's the file brings anew.
        zeugnis(b, ben, QStringLiteral("Brandt"), QStringLiteral("Ben"), karte());
        zeugnis(b, cem, QStringLiteral("Celik"), QStringLiteral("Cem"), karte());
        // Without cards in the file Lena needs one here, or her grade would have nowhere to go.
        // With them hers is left out, so that the import has to create a card as well as replace
        // one.
        if (!mitKarten)
            zeugnis(b, klein, QStringLiteral("Klein"), QStringLiteral("Lena"), karte());
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Zeugnisse = mitKarten;
        im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = true;
        QVERIFY(im.Einlesen(pfad));
        const QStringList log = im.Protokoll;
        // This name hides the fixture's note() from here on. The one used in the block above
        // writes a grade into the collection, this one reads a field from the pupil's card.
        const auto note = [&](int sid, const char *fach = "DE") {
            return feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:S"),
                                {{QStringLiteral("S"), sid}})
                            .toByteArray(),
                        QStringLiteral("Note_") + QLatin1String(fach) + kZ);
        };
        QCOMPARE(note(ben), mitKarten ? QStringLiteral("1") : QStringLiteral("3"));
        QCOMPARE(note(ben, "MA"), QStringLiteral("2"));
        QCOMPARE(note(klein), mitKarten ? QStringLiteral("2-3") : QStringLiteral("4"));
        // Cem's card is not in the file in either case, so it does not count as finished and takes
        // the collection's 2.
        QCOMPARE(note(cem), QStringLiteral("2"));
        // The collection takes the file's entries all the same.
        QCOMPARE(b.value(QStringLiteral("SELECT Note FROM Notensammlung WHERE SchuelerID=:S AND FachKZ='DE'"),
                         {{QStringLiteral("S"), ben}})
                     .toString(),
                 QStringLiteral("3"));
        const QString gelassen = QStringLiteral("Übersprungen (Zeugnis vollständig aus dieser Datei eingelesen – "
                                                "Eintrag der Notensammlung nicht eingetragen: ");
        const QStringList benannt = log.filter(gelassen);
        // Without cards there is no conflict to name, and three cards are filled: those of Ben,
        // Lena and Cem.
        if (!mitKarten) {
            QVERIFY2(benannt.isEmpty(), qPrintable(log.join(u'\n')));
            QVERIFY2(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (3)")),
                     qPrintable(log.join(u'\n')));
            return;
        }
        // Whole lists are compared, so a further line would fail as well as a missing one. Each
        // names the grade left out, the value in the card and the pupil.
        QCOMPARE(benannt,
                 (QStringList{gelassen + QStringLiteral("Note DE „3“ (im Zeugnis „1“)): Noten in "
                                                        "Zeugnisformular: Brandt, Ben 05.05.2015"),
                              gelassen + QStringLiteral("Note DE „4“ (im Zeugnis „2-3“)): Noten in "
                                                        "Zeugnisformular: Klein, Lena 06.06.2015")}));
        QCOMPARE(log.filter(QStringLiteral("leeres Feld")),
                 QStringList{QStringLiteral("Eingetragen (Zeugnis vollständig aus dieser Datei eingelesen – leeres Feld "
                                            "aus der Notensammlung gefüllt: Note MA „2“ (im Zeugnis leer)): "
                                            "Noten in Zeugnisformular: Brandt, Ben 05.05.2015")});
        // Two cards took something from the collection: Ben's, for the empty mathematics field,
        // and Cem's. Lena's took nothing.
        QVERIFY2(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (2)")),
                 qPrintable(log.join(u'\n')));
        // The two skips are the German grades of Ben and Lena. The filled field is reported in the
        // log but does not count as skipped.
        QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Übersprungen: 2")), qPrintable(im.Zusammenfassung()));
    }

    // A teacher's file with complete cards and her grade collection, read back: an
    // entry that says what its card says is no skip, whatever its subject name (the
    // card prints none) and an absence by its count; a real difference (another
    // grade, a subject under a code the card lacks) is one named skip; the field
    // filled and the child's take-over are said in one line.
    void kartenMitNotensammlungZurueck_data() { addEngineRows(); }
    // The import compares the collection with cards it has just read from the same file. Of the
    // three children only Anna has differences; the other two must leave no line in the log, or a
    // teacher would have to read through messages about nothing.
    void kartenMitNotensammlungZurueck()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("lehrerin.kvdat"));
        // Builds a card with three grades and the days of absence. The subject names are plain
        // text and not fields, and there is no field for SU, which is what two of the expectations
        // below depend on.
        const auto kartenDaten = [](const QString &de, const QString &ma, const QString &en, const QString &ftg) {
            wp::Document doc;
            wp::Builder b(doc);
            b.text(QStringLiteral("Deutsch ")).field(QStringLiteral("Note_DE@zeugnis"), de).paragraph();
            b.text(QStringLiteral("Mathematik ")).field(QStringLiteral("Note_MA@zeugnis"), ma).paragraph();
            b.text(QStringLiteral("Englisch ")).field(QStringLiteral("Note_EN@zeugnis"), en).paragraph();
            b.text(QStringLiteral("Fehltage ")).field(QStringLiteral("FTG@zeugnis"), ftg).paragraph();
            return wp::save(doc);
        };
        // Anna carries the cases: DE agrees, MA is 4 against 2, EN fills an empty field, FTG says
        // "03" where the card says "3", and SU has no field. Cem's English grade is in the card
        // and missing from the collection.
        const struct {
            const char *name, *vorname;
            int tag;
            QByteArray karte;
            QList<std::array<const char *, 3>> sammlung;
        } kinder[] = {
            {"Ahrens", "Anna", 3, kartenDaten(QStringLiteral("2"), QStringLiteral("2"), QString(), QStringLiteral("3")),
             {{"DE", "Deutsch", "2"}, {"MA", "Mathematik", "4"}, {"EN", "Englisch", "3"}, {"FTG", "FTG", "03"},
              {"SU", "Sachunterricht", "1"}}},
            {"Bauer", "Ben", 4, kartenDaten(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0")),
             {{"DE", "Deutsch", "1"}, {"MA", "Mathematik", "3"}, {"EN", "Englisch", "2"}, {"FTG", "FTG", "0"}}},
            {"Cordes", "Cem", 5, kartenDaten(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12")),
             {{"DE", "Deutsch", "4"}, {"MA", "Mathematik", "1"}, {"FTG", "FTG", "12"}}},
        };
        {
            PupilsDB a(where());
            halbjahr();
            for (const auto &k : kinder) {
                const int sid = a.pupil(QLatin1String(k.name), QLatin1String(k.vorname), QStringLiteral("3a"),
                                        geb(2015, 5, k.tag));
                zeugnis(a, sid, QLatin1String(k.name), QLatin1String(k.vorname), k.karte);
                // The rows go in by plain SQL, so the subject name is stored and "03" stays as
                // written. The absence must then be compared as a number, since as text it would
                // differ from "3".
                for (const auto &[kz, fach, n] : k.sammlung)
                    a.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, FachName, Note) "
                                               "VALUES (:S, 2024, 1, :K, :F, :N)"),
                                {{QStringLiteral("S"), sid}, {QStringLiteral("K"), QLatin1String(kz)},
                                 {QStringLiteral("F"), QLatin1String(fach)}, {QStringLiteral("N"), QLatin1String(n)}});
            }
            QVERIFY(notenDateiSchreiben(a, pfad, true));
        }
        PupilsDB b(where());
        halbjahr();
        for (const auto &k : kinder)
            b.pupil(QLatin1String(k.name), QLatin1String(k.vorname), QStringLiteral("3a"), geb(2015, 5, k.tag));
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Zeugnisse = true;
        im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = true;
        QVERIFY(im.Einlesen(pfad));
        const QStringList log = im.Protokoll;
        const QString wer = QStringLiteral("Noten in Zeugnisformular: Ahrens, Anna 03.05.2015");
        // The three lines are those for mathematics, SU and English. German and the absence are
        // missing from the list because they agree with the card, and no line names Ben or Cem.
        QCOMPARE(log.filter(QStringLiteral("Noten in Zeugnisformular: ")),
                 (QStringList{QStringLiteral("Übersprungen (Zeugnis vollständig aus dieser Datei eingelesen – Eintrag der "
                                             "Notensammlung nicht eingetragen: Note Mathematik „4“ (im Zeugnis „2“)): ") + wer,
                              QStringLiteral("Übersprungen (Feld fehlt im Zeugnis: Note_SU@zeugnis, Fach_SU@zeugnis): ") + wer,
                              QStringLiteral("Eingetragen (Zeugnis vollständig aus dieser Datei eingelesen – leeres Feld aus "
                                             "der Notensammlung gefüllt: Note Englisch „3“ (im Zeugnis leer)): ") + wer}));
        // Counted by child: Anna's card took one field. The two skips in the next line are
        // mathematics and SU.
        QVERIFY2(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (1)")), qPrintable(log.join(u'\n')));
        QVERIFY2(enthaelt(log, QStringLiteral("  übersprungen (2)")), qPrintable(log.join(u'\n')));
        QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Übersprungen: 2")), qPrintable(im.Zusammenfassung()));
        // The cards keep what the teacher finished; the empty field took the collection's grade.
        const auto note = [&](const char *name, const char *fach) {
            return feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse z JOIN Schueler s ON s.ID=z.SchuelerID "
                                               "WHERE s.Name=:N"),
                                {{QStringLiteral("N"), QLatin1String(name)}})
                            .toByteArray(),
                        QLatin1String(fach) + kZ);
        };
        QCOMPARE(note("Ahrens", "Note_MA"), QStringLiteral("2"));
        QCOMPARE(note("Ahrens", "Note_EN"), QStringLiteral("3"));
        QCOMPARE(note("Ahrens", "FTG"), QStringLiteral("3"));
        // An entry that the collection lacks does not empty the field: the English 1 in the card
        // stays.
        QCOMPARE(note("Cordes", "Note_EN"), QStringLiteral("1"));
    }

    // After the year change a teacher's file of the past half-year: its cards are
    // not read as the current half-year's, and the log names each one and the
    // switch that takes them; with that switch they arrive.
    void spaeteDateiNenntKarten_data()
    {
        addEngineRows({QStringLiteral("aktuell"), QStringLiteral("vorzeugnisse")});
    }
    // The sending school is in the second half of 2024/2025, the receiver already in the first of
    // 2025/2026 with the pupils moved up to 4a. They are recognised by name and birth date in
    // spite of the other class.
    void spaeteDateiNenntKarten()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool vorzeugnisse = fall == QLatin1String("vorzeugnisse");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("spaet.kvdat"));
        {
            PupilsDB a(where());
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 2;
            for (const auto &[name, vorname, tag] : {std::tuple{"Albers", "Anna", 1}, std::tuple{"Brandt", "Ben", 2}}) {
                const int sid = a.pupil(QString::fromLatin1(name), QString::fromLatin1(vorname), QStringLiteral("3a"),
                                        geb(2015, 3, tag));
                const int z = zeugnis(a, sid, QString::fromLatin1(name), QString::fromLatin1(vorname),
                                      karte(QStringLiteral("2")));
                // The fixture makes cards for the first half-year, so they are moved to the second
                // here. Otherwise the half-year would not match the one the sending school is set
                // to, and the export would be of another period.
                a.db().exec(QStringLiteral("UPDATE Zeugnisse SET Halbjahr=2 WHERE ID=:Z"), {{QStringLiteral("Z"), z}});
            }
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Zeugnisse = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));
        }
        PupilsDB b(where());
        // gSchule still has the sender's half-year at this point. It is set to the new year by
        // hand, because halbjahr() would put it back to 2024/2025.
        gSchule->Schuljahr = QStringLiteral("2025/2026");
        gSchule->Halbjahr = 1;
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"), geb(2015, 3, 2));
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *datei);
        // The importer is told the current half-year explicitly. The cards in the file are
        // measured against it, and the log quotes it as 2025/2026-1.
        im.FSchuljahr = QStringLiteral("2025/2026");
        im.FHJ = 1;
        im.Optionen.Zeugnisse = true;
        im.Optionen.Vorzeugnisse = vorzeugnisse;
        QVERIFY(im.Einlesen(pfad));
        const QStringList log = im.Protokoll;
        QCOMPARE(b.count(QStringLiteral("Zeugnisse"), QStringLiteral("Schuljahr='2024/2025' AND Halbjahr=2")),
                 vorzeugnisse ? 2 : 0);
        // indexOf on the list looks for a whole line, not a part of one, so the number must be
        // exact. Its position is kept, since the notice has to follow directly after it.
        const qsizetype schluss = log.indexOf(QStringLiteral("Zeugnisse eingelesen (%1)").arg(vorzeugnisse ? 2 : 0));
        QVERIFY2(schluss >= 0, qPrintable(log.join(u'\n')));
        // When the cards were taken there is nothing to point out: neither log nor summary may
        // mention the switch.
        if (vorzeugnisse) {
            QVERIFY2(log.filter(QStringLiteral("Vorzeugnisse")).isEmpty(), qPrintable(log.join(u'\n')));
            QVERIFY(!im.Zusammenfassung().contains(QStringLiteral("Vorzeugnisse")));
            return;
        }
        // Four lines in fixed order: the reason, one line for each card left out, and what to do
        // about it. The number 2 in the last line agrees with the cards listed above it.
        QCOMPARE(log.mid(schluss + 1, 4),
                 (QStringList{QStringLiteral("Hinweis: Zeugnisse anderer Halbjahre in der Datei nicht eingelesen "
                                             "(eingelesen werden die Zeugnisse des aktuellen Halbjahres 2025/2026-1):"),
                              QStringLiteral("  Zeugnis: 2024/2025-2 Albers, Anna 01.03.2015"),
                              QStringLiteral("  Zeugnis: 2024/2025-2 Brandt, Ben 02.03.2015"),
                              QStringLiteral("  Zum Einlesen dieser 2 Zeugnisse die Datei noch einmal öffnen und "
                                             "„Zusätzlich alle Vorzeugnisse“ ankreuzen.")}));
        QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("2 Zeugnisse anderer Halbjahre in der Datei nicht "
                                                              "eingelesen")),
                 qPrintable(im.Zusammenfassung()));
    }

    // A class's file of an earlier school year, read over the promoted school with
    // "update known pupils": their other data arrive, their class, level and
    // leaving stay as the school has them and the log names what was left; a file
    // of this year moves them, but a leaver stays one.
    void anderesSchuljahr_data() { addEngineRows({QStringLiteral("aelter"), QStringLiteral("diesesJahr")}); }
    // The same three pupils come from a file of the year before or of this year. The year decides
    // whether class and level may be taken; Albers, who has left, keeps his leaving in both cases.
    void anderesSchuljahr()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool aelter = fall == QLatin1String("aelter");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("j.kvdat"));
        // Adds birth date and level to whatever a pupil needs besides. The day sets the three
        // apart, as they share the first name Kim.
        const auto mit = [](int tag, int stufe, db::Params p = {}) {
            p.insert(QStringLiteral("Geburtsdatum"), QDate(2014, 3, tag));
            p.insert(QStringLiteral("Stufe"), stufe);
            return p;
        };
        {
            PupilsDB a(where());
            // The year is set before the export because the file records it, and the reader
            // compares it with its own. halbjahr() later sets the receiver to 2024/2025, so the
            // first case is one year behind.
            gSchule->Schuljahr = aelter ? QStringLiteral("2023/2024") : QStringLiteral("2024/2025");
            gSchule->Halbjahr = 2;
            a.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("4a"),
                    mit(1, 4, {{QStringLiteral("PLZ"), QStringLiteral("24103")}, {QStringLiteral("NV"), true}}));
            a.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("4a"),
                    mit(2, 4, {{QStringLiteral("Klassenlehrer"), QStringLiteral("Frau Roth")}}));
            a.pupil(QStringLiteral("Celik"), QStringLiteral("Kim"), QStringLiteral("4a"), mit(3, 4));
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = true;
            QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("k")));
        }
        PupilsDB b(where());
        halbjahr();
        // Albers left after the summer, Brandt went on to 5a, Celik repeats 4a.
        const int albers = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("<AB>"),
                                   mit(1, 4, {{QStringLiteral("Abgangdatum"), QDate(2024, 7, 10)},
                                              {QStringLiteral("Abgangschule"), QStringLiteral("IGS Nord")}}));
        const int brandt = b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("5a"),
                                   mit(2, 5, {{QStringLiteral("Klassenlehrer"), QStringLiteral("Herr Bach")}}));
        const int celik = b.pupil(QStringLiteral("Celik"), QStringLiteral("Kim"), QStringLiteral("4a"), mit(3, 4));
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Schuelerdaten = true;
        im.Optionen.SchuelerModus = 1;
        const bool gelesen = im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        QVERIFY2(gelesen, qPrintable(log));
        const auto spalte = [&b](int id, const char *s) {
            return b.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:S").arg(QLatin1String(s)),
                           {{QStringLiteral("S"), id}});
        };
        QCOMPARE(b.count(QStringLiteral("Schueler")), 3);
        // The postcode arrives in both cases: an older file is not refused as a whole, only its
        // fields on class, level and leaving are held back.
        QCOMPARE(spalte(albers, "PLZ").toString(), QStringLiteral("24103"));
        QCOMPARE(spalte(albers, "Klasse").toString(), QStringLiteral("<AB>"));
        // The file says true for NV and the school has false. Like the class, it belongs to the
        // school year and is not taken over for Albers.
        QCOMPARE(spalte(albers, "NV").toBool(), false);
        QCOMPARE(spalte(albers, "Abgangdatum").toDate(), QDate(2024, 7, 10));
        // Brandt shows the difference between the two files. From last year his 4a, level 4 and
        // former teacher must not undo the promotion; from this year they count as a correction
        // and move him from 5a back to 4a.
        QCOMPARE(spalte(brandt, "Klasse").toString(), aelter ? QStringLiteral("5a") : QStringLiteral("4a"));
        QCOMPARE(spalte(brandt, "Stufe").toInt(), aelter ? 5 : 4);
        QCOMPARE(spalte(brandt, "Klassenlehrer").toString(), aelter ? QStringLiteral("Herr Bach") : QStringLiteral("Frau Roth"));
        QCOMPARE(spalte(celik, "Klasse").toString(), QStringLiteral("4a"));
        const QStringList hinweise = im.Protokoll.filter(QStringLiteral("nicht übernommen"));
        // With a file of this year the one pupil with something held back is Albers, and the
        // reason given is that he has left, not the year.
        if (!aelter) {
            QCOMPARE(hinweise, QStringList{QStringLiteral("Hinweis: Schülerdaten: Albers, Kim 01.03.2014 – Abgänger hier, "
                                                          "nicht übernommen: Klasse 4a (hier <AB>), nicht versetzt ja "
                                                          "(hier nein)")});
            return;
        }
        // Named are the fields that differ, each with the value here in brackets. Albers has level
        // 4 on both sides, so his level is not mentioned, and Celik, who repeats 4a, gets no line
        // at all.
        QCOMPARE(hinweise,
                 (QStringList{QStringLiteral("Hinweis: Schülerdaten: Albers, Kim 01.03.2014 – Datei aus dem Schuljahr "
                                             "2023/2024, nicht übernommen: Klasse 4a (hier <AB>), nicht versetzt ja "
                                             "(hier nein)"),
                              QStringLiteral("Hinweis: Schülerdaten: Brandt, Kim 02.03.2014 – Datei aus dem Schuljahr "
                                             "2023/2024, nicht übernommen: Stufe 4 (hier 5), Klasse 4a (hier 5a), "
                                             "Klassenlehrer Frau Roth (hier Herr Bach)")}));
    }

    // A card's grade row and text row of one subject end as one entry, the entry's
    // other values kept; a grade the receiving card has no field for is named and
    // not counted; appending the same text again adds nothing.
    void kartennoten_data() { addEngineRows(); }
    // The grade collection of the file can hold two rows for one subject, one with the grade and
    // one with the text. The receiver has one entry and one card, so both rows must be merged into
    // what is there without either wiping out the other.
    void kartennoten()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("k.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QString());
            neu.DB().exec(AustauschTabelle(QStringLiteral("Notensammlung"))->CreateSQL());
            // Empty strings are left out of the row, so the column stays null. The reader then
            // sees "no grade given" in the text row and must not take it for an empty grade that
            // replaces the 2.
            const auto zeile = [&](const char *kz, const char *note, const char *text) {
                db::Params p{{QStringLiteral("SID"), 3},
                             {QStringLiteral("SNAME"), QStringLiteral("Albers")},
                             {QStringLiteral("SVORNAME"), QStringLiteral("Anna")},
                             {QStringLiteral("SGEBDATUM"), QDate(2015, 3, 1)},
                             {QStringLiteral("SJ"), 2024},
                             {QStringLiteral("HJ"), 1},
                             {QStringLiteral("FachKZ"), QString::fromUtf8(kz)}};
                if (*note)
                    p.insert(QStringLiteral("Note"), QString::fromUtf8(note));
                if (*text)
                    p.insert(QStringLiteral("Text"), QString::fromUtf8(text));
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Notensammlung")), p);
            };
            zeile("DE", "2", "");
            zeile("DE", "", "liest gut");
            // PH has no field in the card built below. The grade can go into the collection, but
            // the step into the card has to be reported as skipped.
            zeile("PH", "1", "");
            QVERIFY(neu.Fertigstellen());
        }
        PupilsDB b(where());
        halbjahr();
        const int anna =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        // The entry here has a course, a remark and a subject name, none of which the file gives.
        // They serve to show that the merge changes columns one by one and does not replace the
        // row.
        b.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, FachName, Note, Kurs, "
                                   "Anmerkung) VALUES (:S, 2024, 1, 'DE', 'Deutsch', '3', 'E', 'x')"),
                    {{QStringLiteral("S"), anna}});
        wp::Document doc;
        wp::Builder bau(doc);
        // The grade field is empty and the text field already says "Alt", so the first tests
        // filling and the second appending.
        bau.field(QStringLiteral("Note_DE") + kZ, QString()).paragraph();
        bau.field(QStringLiteral("Text_DE") + kZ, QStringLiteral("Alt")).paragraph();
        const int z = zeugnis(b, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), wp::save(doc));

        QStringList log;
        // The log kept is that of the second round. The skip for PH and the count of 1 must
        // therefore appear again when the same file is read a second time.
        for (int runde = 0; runde < 2; ++runde) {
            auto datei = AustauschDateiOeffnen(pfad, QString());
            TDatenaustauschImport im(b.db(), *datei);
            im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = im.Optionen.TextAnhaengen = true;
            im.Einlesen(pfad);
            log = im.Protokoll;
        }
        QCOMPARE(b.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='DE'")), 1);
        const std::optional<QSqlRecord> de = b.db().firstRow(QStringLiteral(
            "SELECT Note, Note_I, Text, FachName, Kurs, Anmerkung FROM Notensammlung WHERE FachKZ='DE'"));
        QVERIFY(de);
        QCOMPARE(de->value(0).toString(), QStringLiteral("2"));
        // The grade as a number follows the grade as text: it was not set in the entry here and is
        // 2 after the import.
        QCOMPARE(de->value(1).toInt(), 2);
        // Text columns come back as UTF-8 bytes, so they are decoded before the comparison.
        QCOMPARE(QString::fromUtf8(de->value(2).toByteArray()), QStringLiteral("liest gut"));
        QCOMPARE(de->value(3).toString(), QStringLiteral("Deutsch"));
        QCOMPARE(de->value(4).toString(), QStringLiteral("E"));
        QCOMPARE(de->value(5).toString(), QStringLiteral("x"));
        const QByteArray karteNeu =
            b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), z}})
                .toByteArray();
        QCOMPARE(feld(karteNeu, QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
        // Appending joins old and new text with a space. After two rounds the addition must stand
        // there once, not as "Alt liest gut liest gut".
        QCOMPARE(feld(karteNeu, QStringLiteral("Text_DE") + kZ), QStringLiteral("Alt liest gut"));
        QVERIFY2(enthaelt(log, QStringLiteral("Übersprungen (Feld fehlt im Zeugnis: Note_PH@zeugnis): Noten in "
                                              "Zeugnisformular: Albers, Anna 01.03.2015")),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (1)")));
    }

    // Settings and subjects are replaced together, with field kind and levels;
    // the file's settings replace the school's of the same key, the others stay;
    // the receiver's own file settings stay; a template name cannot leave its folder.
    void schuldaten_data() { addEngineRows(); }
    // Settings and subjects follow different rules: settings are replaced key by key, while the
    // subject list is replaced as a whole. The templates come from the same file and end up as
    // files on disk.
    void schuldaten()
    {
        KV_ENGINE_ROW();
        PupilsDB b(where());
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QStringLiteral("k"));
            for (const QString &t :
                 {QStringLiteral("Einstellungen"), QStringLiteral("Faecher"), QStringLiteral("Formulare")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                     {QStringLiteral("Name"), QStringLiteral("Schulname")},
                                     {QStringLiteral("VS"), QStringLiteral("Neue Schule")}});
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("DATEI")},
                                     {QStringLiteral("Name"), QStringLiteral("Dateiinfo")}});
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Faecher")),
                                    {{QStringLiteral("Name"), QStringLiteral("DE")},
                                     {QStringLiteral("Feldart"), 2},
                                     {QStringLiteral("Stufen"), 12}});
            // Three names for three outcomes: one that points out of the folder, one that is
            // accepted, and one with an ending that is not a template's.
            for (const char *name : {"../boese.kvz", "gut.kvz", "skript.sh"})
                AustauschZeileEinfuegen(
                    neu.DB(), *AustauschTabelle(QStringLiteral("Formulare")),
                    {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
                     {QStringLiteral("Name"), QString::fromLatin1(name)},
                     {QStringLiteral("Formular"), QByteArray("x")}});
            QVERIFY(neu.Fertigstellen());
        }
        b.db().exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('DATEI', 'Eigen', 'bleibt')"));
        // This key is not in the file. Despite its value it must stay, unlike the subject ALT
        // below, which is to disappear.
        b.db().exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Alt', 'weg')"));
        b.db().exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Schulname', 'Alte Schule')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        // The folder does not exist yet and is not created by the test, so the importer has to
        // make it. Two levels are used because "../boese.kvz" would then land in "vorlagen", a
        // place inside the temporary folder that the test can check.
        im.FFormularOrdner = dir.filePath(QStringLiteral("vorlagen/Eigene Zeugnisformulare"));
        im.Optionen.Schuldaten = im.Optionen.Formulare = true;
        QVERIFY(im.Einlesen(pfad));
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Eigen'")).toString(),
                 QStringLiteral("bleibt"));
        // A key the file does not carry stays as the school has it; the file's own info is not taken.
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Alt'")).toString(),
                 QStringLiteral("weg"));
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Name='Dateiinfo'")), 0);
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Name='Schulname'")), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Schulname'")).toString(),
                 QStringLiteral("Neue Schule"));
        // DE from the file is the one subject left; ALT is gone. The field kind and the levels are
        // checked as well, because they have to come along with the name.
        QCOMPARE(b.count(QStringLiteral("Faecher")), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT Feldart FROM Faecher")).toInt(), 2);
        QCOMPARE(b.value(QStringLiteral("SELECT Stufen FROM Faecher")).toInt(), 12);
        QVERIFY(QFile::exists(im.FFormularOrdner + QStringLiteral("/gut.kvz")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vorlagen/boese.kvz"))));
        QVERIFY(!QFile::exists(im.FFormularOrdner + QStringLiteral("/skript.sh")));
        // The two skipped are the template with the path in its name and the script.
        QCOMPARE(im.Uebersprungen(), 2);
    }

    // A selection list whose entry was typed twice, in the list window's form,
    // goes through the exporter and the reader as the sender had it, read twice too.
    void auswahllisteDurchDenAustausch_data() { addEngineRows(); }
    // The code EV stands twice in the list with different names. A reader that replaces settings
    // by category and name alone would fold the two rows into one, so the whole list is compared,
    // with its order.
    void auswahllisteDurchDenAustausch()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvdat"));
        // Turns the list into strings such as "EV=evangelisch@1", in order of position and then
        // ID. Name, wording and position are thus compared in one step.
        const auto liste = [](PupilsDB &s) {
            QStringList l;
            for (db::Rows q = s.db().query(QStringLiteral("SELECT Name, VS, POS FROM Einstellungen WHERE Kategorie='KONFESSION' "
                                                          "AND Name IN ('EV', 'RK') ORDER BY POS, ID"));
                 q.next();)
                l << q.value(0).toString() + u'=' + q.value(1).toString() + u'@' + q.value(2).toString();
            return l;
        };
        PupilsDB a(where());
        halbjahr();
        // The category is emptied first, so that entries a new school may bring do not mix with
        // the three of the test.
        a.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie='KONFESSION'"));
        int pos = 0;
        for (const auto &[kz, bez] : {std::pair{"EV", "evangelisch"}, std::pair{"RK", "katholisch"},
                                      std::pair{"EV", "evangelisch-lutherisch"}})
            a.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, TYP, Aktiv, POS) VALUES "
                                       "('KONFESSION', :N, :V, 0, :A, :P)"),
                        {{QStringLiteral("N"), QString::fromLatin1(kz)},
                         {QStringLiteral("V"), QString::fromLatin1(bez)},
                         {QStringLiteral("A"), true},
                         {QStringLiteral("P"), ++pos}});
        a.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, POS) VALUES ('DE', 'Deutsch', 1)"));
        // Reading the list back from the sender gives the expected value in the same form as at
        // the receiver. The check for 3 makes sure that the doubled entry was really stored.
        const QStringList gesendet = liste(a);
        QCOMPARE(gesendet.size(), 3);
        TDatenaustauschExport ex(a.db());
        ex.FKlasse = QStringLiteral("<Alle>");
        ex.Teile.Schuldaten = true;
        QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));

        PupilsDB b(where());
        halbjahr();
        for (int runde = 0; runde < 2; ++runde) {
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Schuldaten = true;
            QVERIFY2(im.Einlesen(pfad), qPrintable(im.Protokoll.join(u'\n')));
            // Compared after each round: the second reading must neither double the three rows nor
            // drop one of the two that share a code.
            QCOMPARE(liste(b), gesendet);
            // The settings rows are no pupil's data: the summary counts them apart.
            QVERIFY2(im.Zusammenfassung().contains(QRegularExpression(QStringLiteral(
                         "Übernommen: 1 \\(dazu [0-9]+ Einstellungen und Schuldaten\\)"))),
                     qPrintable(im.Zusammenfassung()));
        }
    }
};

// The class is declared in a .cpp file, so its meta-object code has to be included here at the
// end, after the declaration. Without it the test slots would not be found and the program would
// not link.
KV_TEST_MAIN(TestDatenaustauschLesen)
#include "tst_datenaustausch_lesen.moc"
