// The data-exchange file: its tables and names, the password, and a class
// travelling from one school to another and back into the report cards, with
// the rows that must not arrive (leavers, namesakes, pupils found twice,
// locked cards) left out and logged.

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

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>

using namespace kvtest;

namespace {

// The wait window of a read is gone once the read ends, stopped or not.
bool warteFensterOffen()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmZLWaitInfo") && w->isVisible())
            return true;
    return false;
}

const QString kZ = QStringLiteral("@zeugnis");

SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

QByteArray karte(const QString &note = QString())
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), note).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Note_MA@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("FTG@zeugnis"), QStringLiteral("0")).paragraph();
    return wp::save(doc);
}

QString feld(const QByteArray &daten, const QString &name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

int zeugnis(PupilsDB &s, int sid, const QString &name, const QString &vorname, const QByteArray &daten,
            bool gesperrt = false)
{
    return int(s.db().insert(
        QStringLiteral(
            "INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp,"
            " Zeugnisdaten, Ausstellungsdatum, MLock, MDruck) VALUES (:P, :N, :V, '3a', '2024/2025', 1, "
            "'KVZ',"
            " :D, :A, :L, :M)"),
        {{QStringLiteral("P"), sid},
         {QStringLiteral("N"), name},
         {QStringLiteral("V"), vorname},
         {QStringLiteral("D"), daten},
         {QStringLiteral("A"), QDate(2025, 1, 31)},
         {QStringLiteral("L"), gesperrt},
         {QStringLiteral("M"), true}}));
}

void note(PupilsDB &s, int sid, const char *kz, const char *n)
{
    s.db().exec(
        QStringLiteral(
            "INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, :K, :N)"),
        {{QStringLiteral("S"), sid},
         {QStringLiteral("K"), QString::fromUtf8(kz)},
         {QStringLiteral("N"), QString::fromUtf8(n)}});
}

db::Params geb(int y, int m, int d)
{
    return {{QStringLiteral("Geburtsdatum"), QDate(y, m, d)}};
}

void halbjahr()
{
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
}

int zahl(db::Connection &c, const QString &sql, const db::Params &p = {})
{
    return c.scalar(sql, p).toInt();
}

// An exchange file (password "k") with pupils "Kim <name>" of class 3a, born on
// consecutive days, each given his grades by noten.
bool klasseMitNoten(const QString &pfad, std::initializer_list<const char *> namen,
                    const std::function<void(PupilsDB &, int)> &noten)
{
    PupilsDB a(where());
    halbjahr();
    int tag = 1;
    for (const char *name : namen)
        noten(a, a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, tag++)));
    TDatenaustauschExport ex(a.db());
    ex.FKlasse = QStringLiteral("<Alle>");
    ex.Teile.Schuelerdaten = ex.Teile.Einzelnoten = true;
    return ex.WriteExchangeFile(pfad, QStringLiteral("k"));
}

bool dreiMitNoten(const QString &pfad)
{
    return klasseMitNoten(pfad, {"Albers", "Brandt", "Celik"}, [](PupilsDB &a, int id) { note(a, id, "DE", "2"); });
}

// What tells which rows of the grade collection were written: on the server each
// row's version, in a file the engine's count of the rows it changed.
QHash<QString, qint64> schreibstand(db::Connection &c)
{
    QHash<QString, qint64> stand;
    if (c.engine() == db::Engine::PostgreSQL) {
        for (db::Rows q = c.query(QStringLiteral("SELECT ID, xmin::text FROM Notensammlung")); q.next();)
            stand.insert(q.value(0).toString(), q.value(1).toLongLong());
    } else {
        stand.insert(QString(), c.scalar(QStringLiteral("SELECT total_changes()")).toLongLong());
    }
    return stand;
}

// The rows written between two states.
int geschrieben(const QHash<QString, qint64> &vorher, const QHash<QString, qint64> &nachher)
{
    if (nachher.contains(QString()))
        return int(nachher.value(QString()) - vorher.value(QString()));
    int n = 0;
    for (auto it = nachher.cbegin(); it != nachher.cend(); ++it)
        if (vorher.value(it.key(), -1) != it.value())
            ++n;
    return n;
}

bool enthaelt(const QStringList &log, const QString &teil)
{
    for (const QString &z : log)
        if (z.contains(teil))
            return true;
    return false;
}

} // namespace

class TestDatenaustausch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void dateinamen_data()
    {
        QTest::addColumn<int>("hj");
        QTest::addColumn<QString>("ersteller");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("einzeln");
        QTest::addColumn<QString>("proKlasse");
        QTest::newRow("markiert") << 1 << QStringLiteral("Müllerhaus") << QStringLiteral("<M>")
                                  << QStringLiteral("KVDaten_S2019-1_Müller_[M].kvdat")
                                  << QStringLiteral("KV7Daten 2019-1 Klasse[M].kv7dat");
        QTest::newRow("abgänger") << 2 << QString() << QStringLiteral("<AB>")
                                  << QStringLiteral("KVDaten_S2019-2_[AB].kvdat")
                                  << QStringLiteral("KV7Daten 2019-2 Klasse[AB].kv7dat");
        QTest::newRow("schrägstrich") << 1 << QStringLiteral("A:B") << QStringLiteral("5/1")
                                      << QStringLiteral("KVDaten_S2019-1_AB_5-1.kvdat")
                                      << QStringLiteral("KV7Daten 2019-1 Klasse5-1.kv7dat");
    }
    void dateinamen()
    {
        QFETCH(int, hj);
        QFETCH(QString, ersteller);
        QFETCH(QString, klasse);
        QTEST(TDatenaustauschExport::Dateiname(2019, hj, ersteller, klasse), "einzeln");
        QTEST(TDatenaustauschExport::KlassenDateiname(2019, hj, klasse), "proKlasse");
    }

    void notenFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("faecher");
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
        QTest::newRow("ohne Fach") << QStringLiteral("2019-1,<keine Notensammlung enthalten>") << QString()
                                   << QStringList();
    }
    void notenFilter()
    {
        QFETCH(QString, filter);
        QVariantMap p;
        QTEST(TDatenaustauschImport::NotenFilterSQL(filter, p), "sql");
        QTEST(TDatenaustauschImport::NotenFilterFaecher(filter), "faecher");
        if (filter.startsWith(QLatin1String("2019-2"))) {
            QCOMPARE(p.value(QStringLiteral("SJ0")).toInt(), 2019);
            QCOMPARE(p.value(QStringLiteral("HJ0")).toInt(), 2);
            QCOMPARE(p.value(QStringLiteral("KZ0")).toString(), QStringLiteral("x')OR(1=1"));
        }
    }

    void speicherform_data()
    {
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QVariant>("erwartet");
        QTest::newRow("nulldatum") << QVariant(QStringLiteral("1899-12-30")) << QStringLiteral("DATE")
                                   << QVariant();
        QTest::newRow("31.12.1899") << QVariant(QDate(1899, 12, 31)) << QStringLiteral("DATE") << QVariant();
        QTest::newRow("datum") << QVariant(QStringLiteral("2015-03-01")) << QStringLiteral("DATE")
                               << QVariant(QDate(2015, 3, 1));
        QTest::newRow("flag leer") << QVariant() << QStringLiteral("BOOLEAN") << QVariant(false);
        QTest::newRow("zahl leer") << QVariant(QMetaType(QMetaType::Int)) << QStringLiteral("INTEGER")
                                   << QVariant(qint64(0));
        QTest::newRow("halber tag") << QVariant(1.5) << QStringLiteral("INTEGER") << QVariant(1.5);
        QTest::newRow("memo bytes") << QVariant(QByteArray("Grüße")) << QStringLiteral("TEXT")
                                    << QVariant(QStringLiteral("Grüße"));
    }
    void speicherform()
    {
        QFETCH(QVariant, wert);
        QFETCH(QString, typ);
        QFETCH(QVariant, erwartet);
        const QVariant v = AustauschWert(wert, typ);
        if (!erwartet.isValid())
            QVERIFY(v.isNull());
        else
            QCOMPARE(v, erwartet);
    }

    // One part ticked and nothing there for it: the file info alone, the part's own
    // line in the log and no closing line; and nothing without a password.
    void nurDateiinfo_data()
    {
        addEngineRows({QStringLiteral("Fehlzeiten"), QStringLiteral("Notensammlung"),
                       QStringLiteral("Zeugnisdaten"), QStringLiteral("Dokumente"), QStringLiteral("Schueler")});
    }
    void nurDateiinfo()
    {
        KV_PUPILS_DB(s);
        QFETCH(QString, fall);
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
        QVERIFY(!ex.WriteExchangeFile(pfad, QString()));
        QVERIFY(!QFile::exists(pfad));

        QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("geheim")));
        QVERIFY2(enthaelt(ex.Protokoll, QString::fromUtf8(teil.leer)),
                 qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
        QVERIFY(!enthaelt(ex.Protokoll, QStringLiteral(" gespeichert (")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("x.kvdat")});
        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("geheim"));
        QCOMPARE(f->tables(), QStringList{QStringLiteral("Einstellungen")});
        QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Einstellungen")), 7);
        const QString info =
            f->scalar(QStringLiteral("SELECT VTXT FROM Einstellungen WHERE Name='Dateiinfo'")).toString();
        QVERIFY(info.startsWith(QStringLiteral("x.kvdat\n\n")));
        QVERIFY(info.contains(QStringLiteral("Ersteller: Büro\n")));
        QVERIFY(info.contains(QStringLiteral("Schuljahr: 2024/2025 1. Halbjahr\n")));
        QVERIFY2(info.endsWith(QStringLiteral("Inhalt:\n") + QString::fromUtf8(teil.inhalt) + QLatin1Char('\n')),
                 qPrintable(info));

        // Without the key the file is no database; a wrong key opens nothing either.
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QString()));
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QStringLiteral("falsch")));
        QVERIFY_THROWS_EXCEPTION(
            db::Error, AustauschDateiOeffnen(dir.filePath(QStringLiteral("fehlt.kvdat")), QString()));
    }

    // The tables keep their names, column order and type words.
    void tabellenform()
    {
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
        addEngineRows({QStringLiteral("beieinander"), QStringLiteral("verstreut")});
    }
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
            fehlzeit(a, anna, tag1, 1);
            fehlzeit(a, anna, tag2, 2);
            fehlzeit(a, ben, tag1, 1);
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Fehlzeiten = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, kennwort), qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
        }
        if (fall == QLatin1String("verstreut")) { // Anna's first day last, after Ben's
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{kennwort}, {}});
            f->exec(QStringLiteral("UPDATE Fehlzeiten SET ID=1000 WHERE SNAME='Albers' AND Datum=(SELECT MIN(Datum) "
                                   "FROM Fehlzeiten)"));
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
        QCOMPARE(b.value(QStringLiteral("SELECT SUM(FTG_E) FROM Fehlzeiten WHERE SchuelerID=:S AND Datum=:D"),
                         {{QStringLiteral("S"), anna}, {QStringLiteral("D"), tag1}})
                     .toDouble(),
                 1.0);
    }

    // A class leaves one school and arrives at another; the grades come back into the cards.
    void rundreise_data() { addEngineRows(); }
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
            const int dora = a.pupil(QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"));
            a.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("<AB>"), geb(2010, 1, 1));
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

            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.Fehlzeiten = true;
            ex.Teile.Dokumente = ex.Teile.Schuldaten = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, kennwort), qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
            QCOMPARE(ex.Protokoll.last(), QString());
            QCOMPARE(ex.Protokoll.at(ex.Protokoll.size() - 2), QStringLiteral("--- E N D E ---"));
            QVERIFY(enthaelt(ex.Protokoll, QStringLiteral("* Schülerdaten gespeichert (4)")));
            QVERIFY(
                enthaelt(ex.Protokoll, QStringLiteral("Keine Einträge in der Dokumentensammlung vorhanden")));

            auto f = AustauschDateiOeffnen(pfad, kennwort);
            // The leaver stays at home, the file's settings carry no DATEI row of the school.
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Lenz'")), 0);
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Name='Kennwort'")), 0);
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
            QCOMPARE(f->scalar(QStringLiteral(
                                   "SELECT Note_I FROM Notensammlung WHERE SNAME='Albers' AND FachKZ='DE'"))
                         .toInt(),
                     2);
            QCOMPARE(zahl(*f, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")), 2);
            QVERIFY(f->tableExists(QStringLiteral("Faecher")));
            QVERIFY(!f->tableExists(QStringLiteral("Dokumente")));
        }

        PupilsDB b(where());
        halbjahr();
        const int anna =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geb(2015, 5, 5));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3b"), geb(2015, 5, 5));
        const int cem =
            b.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"), geb(2014, 1, 1));
        const int dora =
            b.pupil(QStringLiteral("Dahl"), QStringLiteral("Dora"), QStringLiteral("3a"), geb(2015, 9, 9));
        const int zAnna = zeugnis(b, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), karte());
        const int zDora = zeugnis(b, dora, QStringLiteral("Dahl"), QStringLiteral("Dora"),
                                  karte(QStringLiteral("3")), true);
        const QByteArray doraVorher =
            b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                    {{QStringLiteral("Z"), zDora}})
                .toByteArray();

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
                                                  "01.01.2014) – bitte prüfen): Note: Celik, Cem")));
            QVERIFY(enthaelt(
                log,
                QStringLiteral("Übersprungen (Zeugnis gesperrt): Noten in Zeugnisformular: Dahl, Dora")));
            QVERIFY2(enthaelt(log, QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (1)")),
                     qPrintable(log.join(QLatin1Char('\n'))));
            QCOMPARE(b.count(QStringLiteral("Notensammlung")), 4); // MA and DE (from the cards) of Anna and Dora
            QCOMPARE(b.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"),
                             {{QStringLiteral("S"), cem}}),
                     0);
            QCOMPARE(b.count(QStringLiteral("Fehlzeiten")), 1);
        }
        QCOMPARE(b.value(QStringLiteral("SELECT FTG_E FROM Fehlzeiten")).toDouble(), 1.5);
        const QByteArray annaKarte = b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                             {{QStringLiteral("Z"), zAnna}})
                                         .toByteArray();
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
                                             "01.01.2014) – bitte prüfen): Schülerdaten: Celik, Cem 07.07.2015")));
        QCOMPARE(b.count(QStringLiteral("Schueler"), QStringLiteral("Name='Celik'")), 1);
        QCOMPARE(b.count(QStringLiteral("Zeugnisse")), 2);
        QCOMPARE(b.value(QStringLiteral("SELECT MDruck FROM Zeugnisse WHERE ID=:Z"),
                         {{QStringLiteral("Z"), zAnna}})
                     .toBool(),
                 true);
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
        const QString notiz = QStringLiteral("Gespräch mit Frau Yılmaz;\r\n„Zofia Łęcka“ kommt mit, \"gut\".");
        PupilsDB a(where());
        halbjahr();
        const int anna =
            a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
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
        dokument(a, anna, QStringLiteral("{6A1F0C2E-0000-4000-8000-000000000002}"), "PDF",
                 QStringLiteral("Attest"), QStringLiteral("liegt im Ordner"), QByteArray("%PDF-1.4\0\xff", 11));
        dokument(a, anna, QVariant(QMetaType::fromType<QString>()), "NOTIZ", QStringLiteral("Alte Notiz"),
                 QStringLiteral("ohne GUID"), {});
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
        const auto feldVon = [&](const QString &bez, const char *spalte) {
            return b.value(QStringLiteral("SELECT ") + QLatin1String(spalte) +
                               QStringLiteral(" FROM Dokumente WHERE PID=:P AND Bezeichnung=:B"),
                           {{QStringLiteral("P"), annaB}, {QStringLiteral("B"), bez}});
        };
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
        addEngineRows({QStringLiteral("a gelöscht"), QStringLiteral("b beide da"), QStringLiteral("c Schreibweise"),
                       QStringLiteral("d ohne Datum")});
    }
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
            QVERIFY(neu.Fertigstellen());
        }
        PupilsDB b(where());
        halbjahr();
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
        QCOMPARE(b.count(QStringLiteral("Schueler")), f == u'c' ? 1 : (f == u'a' ? 1 : 2));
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
        if (zVetter > 0)
            QCOMPARE(feld(b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                  {{QStringLiteral("Z"), zVetter}})
                              .toByteArray(),
                          QStringLiteral("Note_DE") + kZ),
                     QString());
        for (const char *fach : {"DE", "MA"}) {
            if (f == u'a')
                QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler nicht eingelesen: vielleicht Öztürk, Ümit (4b, "
                                                     "geb. 06.06.2016) – bitte prüfen): Note: Öztürk, Ümit 2024-1 %1 – "
                                                     "Öztürk, Ümit (geb. 01.03.2015)")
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
        const QDateTime neu(QDate(2025, 1, 20), QTime(0, 0)), alt(QDate(2024, 11, 4), QTime(0, 0));
        const auto eintrag = [](PupilsDB &s, int sid, const char *note, const QDateTime &datum) {
            TNotensammlungWerte w;
            w.Note = QString::fromLatin1(note);
            w.Text = QStringLiteral("Liest gern vor.");
            w.Lehrer = QStringLiteral("KRA");
            w.Datum = datum;
            TNotensammlungRepository(s.db()).write(sid, 2024, 1, QStringLiteral("DE"), w);
        };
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
        for (const int erwartet : {3, 0}) {
            const QHash<QString, qint64> vorher = schreibstand(b.db());
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Einzelnoten = true;
            QVERIFY(im.Einlesen(pfad));
            const QString log = im.Protokoll.join(QLatin1Char('\n'));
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
                QCOMPARE(z->Datum, sid == ids[0] ? imUnterricht : neu);
            }
        }
    }

    // The pupil part updating known pupils: what the file leaves empty stays as it
    // is here, and a file pupil without a birth date overwrites nobody.
    void schuelerAktualisieren_data() { addEngineRows(); }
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
                                     {QStringLiteral("PLZ"), QStringLiteral("24103")}});
            // Greta without a birth date, in the class of the only Greta here.
            AustauschZeileEinfuegen(neu.DB(), t,
                                    {{QStringLiteral("ID"), 2},
                                     {QStringLiteral("Name"), QStringLiteral("Groß")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Greta")},
                                     {QStringLiteral("Klasse"), QStringLiteral("3a")},
                                     {QStringLiteral("Strasse"), QStringLiteral("Neuer Weg 2")}});
            QVERIFY(neu.Fertigstellen());
        }
        const int anna = b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)},
                                  {QStringLiteral("Geburtsort"), QStringLiteral("Kiel")},
                                  {QStringLiteral("Strasse"), QStringLiteral("Hafenweg 1")},
                                  {QStringLiteral("Stufe"), 3},
                                  {QStringLiteral("SNR"), 17},
                                  {QStringLiteral("MFahrschueler"), true}});
        const int greta = b.pupil(QStringLiteral("Groß"), QStringLiteral("Greta"), QStringLiteral("3a"),
                                  {{QStringLiteral("Geburtsdatum"), QDate(2014, 8, 8)},
                                   {QStringLiteral("Geburtsort"), QStringLiteral("Ulm")},
                                   {QStringLiteral("Strasse"), QStringLiteral("Alter Weg 1")}});
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Schuelerdaten = true;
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
        QCOMPARE(spalte(anna, "MFahrschueler").toBool(), true);
        QCOMPARE(spalte(greta, "Strasse").toString(), QStringLiteral("Alter Weg 1"));
        QCOMPARE(spalte(greta, "Geburtsdatum").toDate(), QDate(2014, 8, 8));
        QCOMPARE(spalte(greta, "Geburtsort").toString(), QStringLiteral("Ulm"));
        QCOMPARE(b.count(QStringLiteral("Schueler")), 2);
        QVERIFY2(log.contains(QStringLiteral("Übersprungen (Schüler nicht eindeutig: Geburtsdatum fehlt, vorhandener "
                                             "Schüler wird nicht überschrieben): Schülerdaten: Groß, Greta – Klasse 3a")),
                 qPrintable(log));
    }

    // A card's grade row and text row of one subject end as one entry, the entry's
    // other values kept; a grade the receiving card has no field for is named and
    // not counted; appending the same text again adds nothing.
    void kartennoten_data() { addEngineRows(); }
    void kartennoten()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("k.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QString());
            neu.DB().exec(AustauschTabelle(QStringLiteral("Notensammlung"))->CreateSQL());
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
            zeile("PH", "1", "");
            QVERIFY(neu.Fertigstellen());
        }
        PupilsDB b(where());
        halbjahr();
        const int anna =
            b.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, FachName, Note, Kurs, "
                                   "Anmerkung) VALUES (:S, 2024, 1, 'DE', 'Deutsch', '3', 'E', 'x')"),
                    {{QStringLiteral("S"), anna}});
        wp::Document doc;
        wp::Builder bau(doc);
        bau.field(QStringLiteral("Note_DE") + kZ, QString()).paragraph();
        bau.field(QStringLiteral("Text_DE") + kZ, QStringLiteral("Alt")).paragraph();
        const int z = zeugnis(b, anna, QStringLiteral("Albers"), QStringLiteral("Anna"), wp::save(doc));

        QStringList log;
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
        QCOMPARE(de->value(1).toInt(), 2);
        QCOMPARE(QString::fromUtf8(de->value(2).toByteArray()), QStringLiteral("liest gut"));
        QCOMPARE(de->value(3).toString(), QStringLiteral("Deutsch"));
        QCOMPARE(de->value(4).toString(), QStringLiteral("E"));
        QCOMPARE(de->value(5).toString(), QStringLiteral("x"));
        const QByteArray karteNeu =
            b.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), z}})
                .toByteArray();
        QCOMPARE(feld(karteNeu, QStringLiteral("Note_DE") + kZ), QStringLiteral("2"));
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
        b.db().exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Alt', 'weg')"));
        b.db().exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Schulname', 'Alte Schule')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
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
        QCOMPARE(b.count(QStringLiteral("Faecher")), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT Feldart FROM Faecher")).toInt(), 2);
        QCOMPARE(b.value(QStringLiteral("SELECT Stufen FROM Faecher")).toInt(), 12);
        QVERIFY(QFile::exists(im.FFormularOrdner + QStringLiteral("/gut.kvz")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vorlagen/boese.kvz"))));
        QVERIFY(!QFile::exists(im.FFormularOrdner + QStringLiteral("/skript.sh")));
        QCOMPARE(im.Uebersprungen(), 2);
    }

    // A read stopped by the user, in its first part or in a later one after the
    // first was done: nothing of the file stays, and the summary says so.
    void abbruch_data() { addEngineRows({QStringLiteral("2"), QStringLiteral("6")}); }
    void abbruch()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("a.kvdat"));
        QVERIFY(klasseMitNoten(pfad, {"Albers", "Brandt", "Celik", "Dahl"},
                               [](PupilsDB &a, int id) { note(a, id, "DE", "2"); }));
        PupilsDB b(where());
        halbjahr();
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("4b"), geb(2015, 3, 1));
        const QString klasse = QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='Albers'");
        auto einlesen = [&](qint64 stopp, bool *abgebrochen) {
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(b.db(), *f);
            im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = true;
            im.Optionen.SchuelerModus = 1;
            TZLFortschritt::TestAbbruchNach(stopp);
            const bool ok = im.Einlesen(pfad);
            *abgebrochen = im.Abgebrochen();
            return ok ? QString() : im.Zusammenfassung();
        };
        bool abgebrochen = false;
        QCOMPARE(einlesen(fall.toInt(), &abgebrochen), ZLAbgebrochenText());
        QVERIFY(abgebrochen);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(b.value(klasse).toString(), QStringLiteral("4b"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(!warteFensterOffen());

        QCOMPARE(einlesen(-1, &abgebrochen), QString());
        QVERIFY(!abgebrochen);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 4);
        QCOMPARE(b.value(klasse).toString(), QStringLiteral("3a"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 4);
    }

    // Damaged and foreign files: a clear refusal, nothing changed.
    void fremdeDateien_data() { addEngineRows(); }
    void fremdeDateien()
    {
        KV_PUPILS_DB(b);
        QTemporaryDir dir;
        const QString gut = dir.filePath(QStringLiteral("gut.kvdat"));
        {
            TAustauschDateiNeu neu(gut, QStringLiteral("k"));
            neu.DB().exec(AustauschTabelle(QStringLiteral("Einstellungen"))->CreateSQL());
            QVERIFY(neu.Fertigstellen());
        }
        QFile quelle(gut);
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        const QByteArray bytes = quelle.readAll();
        auto schreibe = [&](const char *name, const QByteArray &inhalt) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
            f.write(inhalt);
            return f.fileName();
        };
        for (const QString &p :
             {schreibe("kurz.kvdat", bytes.left(100)), schreibe("text.kvdat", "Hallo Welt\n"),
              schreibe("leer.kvdat", QByteArray())}) {
            bool abgelehnt = false;
            try {
                auto f = AustauschDateiOeffnen(p, QStringLiteral("k"));
                // An empty file opens as an empty database: it offers nothing.
                TDatenaustauschImport im(b.db(), *f);
                im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Schuldaten = true;
                im.Einlesen(p);
                QCOMPARE(im.Uebernommen(), 0);
            } catch (const db::Error &e) {
                abgelehnt = true;
                QVERIFY(!e.engineText().isEmpty());
            }
            QVERIFY2(abgelehnt || QFileInfo(p).size() == 0, qPrintable(p));
        }

        // Views and triggers would run on reading: such a file is refused.
        const QString falle = dir.filePath(QStringLiteral("falle.kvdat"));
        {
            auto c = db::Connection::openPlainFile(falle);
            c->exec(QStringLiteral("CREATE TABLE Schueler (Name TEXT)"));
            c->exec(QStringLiteral("CREATE VIEW Zeugnisse AS SELECT * FROM Schueler"));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(falle, QString()));

        // A file of another program: tables without the expected columns give skipped rows, no crash.
        const QString fremd = dir.filePath(QStringLiteral("fremd.kvdat"));
        {
            auto c = db::Connection::openPlainFile(fremd);
            c->exec(QStringLiteral("CREATE TABLE Schueler (X TEXT)"));
            c->exec(QStringLiteral("INSERT INTO Schueler (X) VALUES ('a')"));
            c->exec(QStringLiteral("CREATE TABLE Notensammlung (FachKZ TEXT)"));
            c->exec(QStringLiteral("INSERT INTO Notensammlung (FachKZ) VALUES ('DE')"));
        }
        auto f = AustauschDateiOeffnen(fremd, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = true;
        im.Optionen.NotenFilter = QStringLiteral("2024-1 DE");
        im.Einlesen(fremd);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 0);
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(im.Uebersprungen() >= 1);
    }

    // A file whose settings cannot be read to their end (a few changed bytes, the
    // password still fitting) replaces nothing, and the import says it failed.
    void beschaedigteEinstellungen_data() { addEngineRows(); }
    void beschaedigteEinstellungen()
    {
        KV_PUPILS_DB(b);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("d.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QStringLiteral("k"));
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Faecher")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            db::Transaction tx(neu.DB());
            for (int i = 0; i < 413; ++i)
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("E%1").arg(i)},
                                         {QStringLiteral("VS"), QString(200, QLatin1Char('s'))}});
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Faecher")),
                                    {{QStringLiteral("Name"), QStringLiteral("DE")}});
            tx.commit();
            QVERIFY(neu.Fertigstellen());
        }
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QVERIFY(datei.size() > 80 * 1024);
        datei.seek(datei.size() / 2);
        datei.write("\x01\x02\x03\x04");
        datei.close();
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'Schulname', 'Alt')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));
        const QString alle = QStringLiteral("SELECT COUNT(*) FROM Einstellungen");
        const int vorher = zahl(b.db(), alle);

        // Opening checks the file's tables through to their ends, so the damage refuses it there.
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(pfad, QStringLiteral("k")));
        // Past that check, the import itself replaces nothing from a read that breaks off.
        auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}}, true);
        // The damage lies inside the table: its read starts well and breaks off.
        int gelesen = 0;
        try {
            db::Cursor z = f->stream(QStringLiteral("SELECT Name FROM Einstellungen"));
            while (z.next())
                ++gelesen;
        } catch (const db::Error &) {
        }
        QVERIFY2(gelesen > 0 && gelesen < 413, qPrintable(QString::number(gelesen)));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = true;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(zahl(b.db(), alle), vorher);
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Schulname'")).toString(),
                 QStringLiteral("Alt"));
        QCOMPARE(b.value(QStringLiteral("SELECT Name FROM Faecher")).toString(), QStringLiteral("ALT"));
        QCOMPARE(b.count(QStringLiteral("Faecher")), 1);
        QVERIFY(im.Zusammenfassung().startsWith(QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")));
        QVERIFY2(im.Zusammenfassung().contains(
                     QStringLiteral("Nicht eingelesen:\nFehler beim Import der Schuldaten und Einstellungen")),
                 qPrintable(im.Zusammenfassung()));
    }

    // A file whose settings or subjects hold no rows replaces nothing of them:
    // the school keeps its own, the log says why, the summary names the part.
    void leereTeile_data() { addEngineRows({QStringLiteral("einstellungen"), QStringLiteral("faecher")}); }
    void leereTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const bool leereEinstellungen = fall == QLatin1String("einstellungen");
        PupilsDB b(where());
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("l.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QStringLiteral("k"));
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Faecher")})
                neu.DB().exec(AustauschTabelle(t)->CreateSQL());
            // The file's own info row is no setting of the school.
            AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("DATEI")},
                                     {QStringLiteral("Name"), QStringLiteral("Dateiinfo")}});
            if (!leereEinstellungen)
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("Schulname")},
                                         {QStringLiteral("VS"), QStringLiteral("Neue Schule")}});
            else
                AustauschZeileEinfuegen(neu.DB(), *AustauschTabelle(QStringLiteral("Faecher")),
                                        {{QStringLiteral("Name"), QStringLiteral("DE")}});
            QVERIFY(neu.Fertigstellen());
        }
        for (int i = 0; i < 5; ++i)
            b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('TEST', :N, 'x')"),
                        {{QStringLiteral("N"), QStringLiteral("E%1").arg(i)}});
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('ALT')"));
        b.db().exec(QStringLiteral("INSERT INTO Faecher (Name) VALUES ('MA')"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = true;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Kategorie='TEST'")), 5);
        QCOMPARE(b.count(QStringLiteral("Einstellungen"), QStringLiteral("Name='Dateiinfo'")), 0);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (leereEinstellungen) {
            // The subjects the file carries still arrive.
            QCOMPARE(b.value(QStringLiteral("SELECT Name FROM Faecher")).toString(), QStringLiteral("DE"));
            QVERIFY2(log.contains(QStringLiteral("Die Datei enthält keine Einstellungen")), qPrintable(log));
        } else {
            QCOMPARE(b.count(QStringLiteral("Faecher")), 2);
            QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='Schulname'")).toString(),
                     QStringLiteral("Neue Schule"));
            QVERIFY2(log.contains(QStringLiteral("Die Datei enthält keine Fächer")), qPrintable(log));
        }
        QVERIFY2(im.Zusammenfassung().startsWith(QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")) &&
                     im.Zusammenfassung().contains(QStringLiteral("nichts ersetzt")),
                 qPrintable(im.Zusammenfassung()));
    }

    // When the read's change as a whole cannot be kept (the engine refuses the
    // commit), nothing stays, templates included, and no count or message says
    // otherwise.
    void verloreneAenderung_data() { addEngineRows(); }
    void verloreneAenderung()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("v.kvdat"));
        QVERIFY(dreiMitNoten(pfad));
        {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}});
            f->exec(AustauschTabelle(QStringLiteral("Formulare"))->CreateSQL());
            AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Formulare")),
                                    {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
                                     {QStringLiteral("Name"), QStringLiteral("neu.kvz")},
                                     {QStringLiteral("Formular"), QByteArray("x")}});
        }
        PupilsDB b(where());
        halbjahr();
        b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("4b"), geb(2015, 3, 1));
        commitScheitertNach(b.db(), QStringLiteral("Notensammlung"));

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.FFormularOrdner = dir.filePath(QStringLiteral("Eigene Zeugnisformulare"));
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Formulare = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(im.Zusammenfassung(), ZLNichtGespeichertText());
        QCOMPARE(im.Uebernommen(), 0);
        QCOMPARE(im.Uebersprungen(), 0);
        QCOMPARE(b.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT Klasse FROM Schueler")).toString(), QStringLiteral("4b"));
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), 0);
        QVERIFY(!QFile::exists(im.FFormularOrdner + QStringLiteral("/neu.kvz")));
        QVERIFY(enthaelt(im.Protokoll, QStringLiteral("es wurden keine Daten übernommen")));
    }

    // A forged file whose part is far beyond any school's size, or whose rows share
    // an ID or lack one, is refused part by part before its first row: the log says
    // why, and the school keeps what it had.
    void gefaelschteTeile_data()
    {
        addEngineRows({QStringLiteral("riesig"), QStringLiteral("doppelt"), QStringLiteral("ohneID")});
    }
    void gefaelschteTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("g.kvdat"));
        {
            auto f = db::Connection::openPlainFile(pfad);
            // The key column as a forger declares it: no primary key, so the engine takes anything.
            const auto frei = [&](const QString &t) {
                QString sql = AustauschTabelle(t)->CreateSQL();
                f->exec(sql.replace(QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("ID INTEGER"))
                            .replace(QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("ID INTEGER")));
            };
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Schueler"), QStringLiteral("Zeugnisse")})
                frei(t);
            if (fall == QLatin1String("riesig"))
                f->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100001)"
                                       " INSERT INTO Einstellungen (ID, Kategorie, Name, VS) SELECT i, 'SCHULE', 'E' || i, 'x' FROM n"));
            const QVariant id = fall == QLatin1String("ohneID") ? QVariant() : QVariant(7);
            for (const char *klasse : {"5a", "6b"}) {
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Schueler")),
                                        {{QStringLiteral("ID"), id},
                                         {QStringLiteral("Name"), QStringLiteral("Albers")},
                                         {QStringLiteral("Vorname"), QStringLiteral("Kim")},
                                         {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)},
                                         {QStringLiteral("Klasse"), QString::fromLatin1(klasse)}});
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Zeugnisse")),
                                        {{QStringLiteral("ID"), id},
                                         {QStringLiteral("SNAME"), QStringLiteral("Albers")},
                                         {QStringLiteral("SVORNAME"), QStringLiteral("Kim")},
                                         {QStringLiteral("SGEBDATUM"), QDate(2015, 3, 1)},
                                         {QStringLiteral("SJ"), 2024},
                                         {QStringLiteral("HJ"), 1},
                                         {QStringLiteral("Klasse"), QString::fromLatin1(klasse)},
                                         {QStringLiteral("Zeugnisdaten"), karte(QStringLiteral("1"))}});
            }
        }
        PupilsDB b(where());
        halbjahr();
        const int sid = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 2));
        zeugnis(b, sid, QStringLiteral("Albers"), QStringLiteral("Kim"), karte(QStringLiteral("4")));
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        const auto stand = [&] {
            QStringList s;
            for (const QString &sql : {QStringLiteral("SELECT Name, Klasse FROM Schueler ORDER BY ID"),
                                       QStringLiteral("SELECT SchuelerID, Klasse, Zeugnisdaten FROM Zeugnisse ORDER BY ID"),
                                       QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen ORDER BY ID")})
                for (db::Rows q = b.db().query(sql); q.next();)
                    for (int i = 0; i < q.columnCount(); ++i)
                        s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();

        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        if (fall == QLatin1String("riesig"))
            im.Optionen.Schuldaten = true;
        else
            im.Optionen.Schuelerdaten = im.Optionen.Zeugnisse = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(stand(), vorher);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (fall == QLatin1String("riesig")) {
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Einstellungen“ der Datei wird nicht eingelesen: Er enthält "
                                                 "100.001 Zeilen, weit mehr, als eine Schule hat")),
                     qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der Schuldaten und Einstellungen")),
                     qPrintable(im.Zusammenfassung()));
        } else {
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Schülerdaten“ der Datei wird nicht eingelesen: Mehrere Zeilen "
                                                 "haben dieselbe ID oder keine.")),
                     qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("Der Teil „Zeugnisse“ der Datei wird nicht eingelesen")), qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der Zeugnisse")),
                     qPrintable(im.Zusammenfassung()));
        }
    }

    // Parts whose rows repeat what a real file writes once, or give one pupil rows
    // by the hundred thousand, are refused before their first row, named in the
    // log, and leave the school as it was; the repeats a real file has are read.
    void feindlicheTeile_data()
    {
        addEngineRows({QStringLiteral("einstellungenDoppelt"), QStringLiteral("tagWiederholt"),
                       QStringLiteral("notenWiederholt"), QStringLiteral("tageEinesSchuelers"),
                       QStringLiteral("notenEinesSchuelers"), QStringLiteral("echteWiederholungen"),
                       QStringLiteral("tagWiederholtImGrossenTeil"), QStringLiteral("tageEinesSchuelersImGrossenTeil"),
                       QStringLiteral("ohneNamenImGrossenTeil"), QStringLiteral("tagWiederholtUnterAnderenKopien"),
                       QStringLiteral("tageEinesSchuelersUnterAnderenKopien")});
    }
    void feindlicheTeile()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvdat"));
        // n rows of a part, made in the engine: i runs from 1 to n.
        const auto reihen = [](db::Connection &f, int n, const QString &insert) {
            f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                       .arg(n) +
                   insert);
        };
        const QString albers = QStringLiteral("SELECT 7, 'Albers', 'Kim', '2015-03-01', ");
        {
            auto f = db::Connection::openPlainFile(pfad);
            for (const QString &t : {QStringLiteral("Einstellungen"), QStringLiteral("Notensammlung"),
                                     QStringLiteral("Fehlzeiten")})
                f->exec(AustauschTabelle(t)->CreateSQL());
            if (fall == QLatin1String("einstellungenDoppelt")) // every key twice
                reihen(*f, 840, QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) "
                                               "SELECT 'SCHULE', 'E' || (i % 420), 'x' || i FROM n"));
            else
                f->exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
            if (fall == QLatin1String("tagWiederholt")) // one day's absence 65,536 times
                reihen(*f, 65536, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                      albers + QStringLiteral("'2024-10-01', 1 FROM n"));
            // The same, each row under one SID with a copy of the name of its own:
            // the rows go to the pupil the SID names and count for him together.
            const QString andereKopien = QStringLiteral("SELECT 7, 'Albers' || i, 'Kim', '2015-03-01', ");
            if (fall == QLatin1String("tagWiederholtUnterAnderenKopien"))
                reihen(*f, 65536, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                      andereKopien + QStringLiteral("'2024-10-01', 1 FROM n"));
            if (fall == QLatin1String("tageEinesSchuelersUnterAnderenKopien"))
                reihen(*f, 100000, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                       andereKopien + QStringLiteral("date('1900-01-01', '+' || i || ' days'), 1 FROM n"));
            if (fall == QLatin1String("tageEinesSchuelers")) // a day each, 100,000 days
                reihen(*f, 100000, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                       albers + QStringLiteral("date('1900-01-01', '+' || i || ' days'), 1 FROM n"));
            if (fall == QLatin1String("notenWiederholt")) // 21 grades, each 3,121 times
                reihen(*f, 65541, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                                 "FachKZ, Note, Datum) ") +
                                      albers + QStringLiteral("2024, 1, 'F' || (i % 21), '2', '2025-01-31' FROM n"));
            if (fall == QLatin1String("notenEinesSchuelers")) // 100,000 different grades
                reihen(*f, 100000, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                                  "FachKZ, Note, Datum) ") +
                                       albers + QStringLiteral("2024, 1, 'F' || i, '2', '2025-01-31' FROM n"));
            if (fall.endsWith(QLatin1String("ImGrossenTeil"))) {
                // A part too big to be checked in one go: 2,500 pupils of 100 missed
                // days each, and between their rows, every j-th row (by row number
                // odd and even, early and late), one entry's or one pupil's rows.
                const auto grosserTeil = [&](int jede, const QString &name, const QString &vorname,
                                             const QString &geboren, const QString &tag) {
                    const QString sein = QStringLiteral("i % %1 = 0").arg(jede);
                    const auto wahl = [&](const QString &seins, const QString &sonst) {
                        return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(sein, seins, sonst);
                    };
                    reihen(*f, 250000,
                           QStringLiteral("INSERT INTO Fehlzeiten (SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E, FST_E) "
                                          "SELECT %1, %2, %3, %4, NOT (%5), %5 FROM n")
                               .arg(wahl(name, QStringLiteral("'S' || (i % 2500)")),
                                    wahl(vorname, QStringLiteral("'Vorname'")),
                                    wahl(geboren, QStringLiteral("'2015-01-01'")),
                                    wahl(tag, QStringLiteral("date('2000-01-01', '+' || (i / 2500) || ' days')")), sein));
                };
                if (fall == QLatin1String("tagWiederholtImGrossenTeil")) // one day's lessons 25 times
                    grosserTeil(9999, QStringLiteral("'Albers'"), QStringLiteral("'Kim'"), QStringLiteral("'2015-03-01'"),
                                QStringLiteral("'2024-10-02'"));
                if (fall == QLatin1String("tageEinesSchuelersImGrossenTeil")) // 22,727 days of one pupil
                    grosserTeil(11, QStringLiteral("'Albers'"), QStringLiteral("'Kim'"), QStringLiteral("'2015-03-01'"),
                                QStringLiteral("date('1900-01-01', '+' || i || ' days')"));
                if (fall == QLatin1String("ohneNamenImGrossenTeil")) // rows without a pupil, one day's lessons 25 times
                    grosserTeil(9999, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                QStringLiteral("'2024-10-02'"));
            }
            if (fall == QLatin1String("echteWiederholungen")) {
                // A card's grade field twice and the grade collection's row; a missed
                // day entered twice, and lessons on the same day.
                reihen(*f, 3, QStringLiteral("INSERT INTO Notensammlung (SID, SNAME, SVORNAME, SGEBDATUM, SJ, HJ, "
                                             "FachKZ, Note, Datum) ") +
                                  albers + QStringLiteral("2024, 1, 'DE', '2', '2025-01-31' FROM n"));
                reihen(*f, 2, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FTG_E) ") +
                                  albers + QStringLiteral("'2024-10-01', 1 FROM n"));
                reihen(*f, 6, QStringLiteral("INSERT INTO Fehlzeiten (SID, SNAME, SVORNAME, SGEBDATUM, Datum, FST_E) ") +
                                  albers + QStringLiteral("'2024-10-02', 1 FROM n"));
            }
        }
        PupilsDB b(where());
        halbjahr();
        const int sid = b.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 1));
        b.pupil(QStringLiteral("Brandt"), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, 2));
        note(b, sid, "DE", "4");
        b.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_UE) VALUES (:S, :D, 1)"),
                    {{QStringLiteral("S"), sid}, {QStringLiteral("D"), QDate(2024, 9, 30)}});
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        const auto stand = [&] {
            QStringList s;
            for (const QString &sql :
                 {QStringLiteral("SELECT SchuelerID, FachKZ, Note FROM Notensammlung ORDER BY ID"),
                  QStringLiteral("SELECT SchuelerID, Datum, FTG_E, FTG_UE, FST_E FROM Fehlzeiten ORDER BY ID"),
                  QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen WHERE Kategorie='SCHULE' ORDER BY ID")})
                for (db::Rows q = b.db().query(sql); q.next();)
                    for (int i = 0; i < q.columnCount(); ++i)
                        s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();

        auto f = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuldaten = im.Optionen.Einzelnoten = im.Optionen.Fehlzeiten = true;
        im.Optionen.NotenInFormulare = false;
        QElapsedTimer t;
        t.start();
        const bool gelesen = im.Einlesen(pfad);
        qInfo("%s: read in %lld ms", qPrintable(fall), t.elapsed());
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (fall == QLatin1String("echteWiederholungen")) {
            QVERIFY2(gelesen, qPrintable(log));
            QCOMPARE(b.count(QStringLiteral("Notensammlung")), 1); // the key's rows end in one entry
            QCOMPARE(b.value(QStringLiteral("SELECT Note FROM Notensammlung")).toString(), QStringLiteral("2"));
            QCOMPARE(b.count(QStringLiteral("Fehlzeiten")), 9);
            return;
        }
        QVERIFY(!gelesen);
        QCOMPARE(stand(), vorher);
        const struct {
            const char *fall, *teil, *fehler, *grund;
        } erwartet[] = {
            {"einstellungenDoppelt", "Einstellungen", "Schuldaten und Einstellungen",
             "Dieselben Angaben (Kategorie und Name) stehen 2-mal darin: SCHULE, E"},
            {"tagWiederholt", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 65.536-mal darin: Albers, Kim, 01.03.2015, "
             "01.10.2024, 1"},
            {"notenWiederholt", "Notensammlung", "Notensammlung",
             "Dieselben Angaben (Schüler, Halbjahr, Fach und Datum) stehen 3.121-mal darin: Albers, Kim, 01.03.2015, "
             "2024, 1, F"},
            {"tageEinesSchuelers", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"notenEinesSchuelers", "Notensammlung", "Notensammlung",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"tagWiederholtImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 25-mal darin: Albers, Kim, 01.03.2015, "
             "02.10.2024, 2"},
            {"tageEinesSchuelersImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 22.727 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers, Kim, "
             "01.03.2015"},
            {"ohneNamenImGrossenTeil", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 25-mal darin: –, –, –, 02.10.2024, 2"},
            {"tagWiederholtUnterAnderenKopien", "Fehlzeiten", "Fehlzeiten",
             "Dieselben Angaben (Schüler, Tag und Art der Fehlzeit) stehen 65.536-mal darin: Albers1, Kim, 01.03.2015, "
             "01.10.2024, 1"},
            {"tageEinesSchuelersUnterAnderenKopien", "Fehlzeiten", "Fehlzeiten",
             "Ein Schüler hat darin 100.000 Zeilen, weit mehr, als ein Schüler hat (höchstens 20.000): Albers1, Kim, "
             "01.03.2015"},
        };
        for (const auto &e : erwartet) {
            if (fall != QLatin1String(e.fall))
                continue;
            QVERIFY2(log.contains(QStringLiteral("Der Teil „") + QString::fromUtf8(e.teil) +
                                  QStringLiteral("“ der Datei wird nicht eingelesen: ") + QString::fromUtf8(e.grund)),
                     qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("die Daten der Schule bleiben unverändert")), qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Fehler beim Import der ") + QString::fromUtf8(e.fehler)),
                     qPrintable(im.Zusammenfassung()));
        }
    }

    // The settings part as schools write it: the repeats of category and name a
    // real school has come in as the sender had them (a selection-list entry typed
    // twice, with the same label or another; names that differ in letter case;
    // rows without a name); a part where one setting would hold two values is
    // refused before its first row, also when its rows pose as list entries.
    void einstellungenWiederholt_data()
    {
        addEngineRows({QStringLiteral("auswahllisteDoppelt"), QStringLiteral("auswahllisteAndereBezeichnung"),
                       QStringLiteral("grossKlein"), QStringLiteral("leereNamen"),
                       QStringLiteral("einstellungZweiWerte"), QStringLiteral("einstellungGleicherWert"),
                       QStringLiteral("listeMitEinstellung"), QStringLiteral("getarnteEinstellung")});
    }
    void einstellungenWiederholt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        struct Zeile {
            const char *kategorie;
            const char *name; // nullptr: NULL
            const char *vs;
            QVariant pos, typ, vi;
        };
        const QVariant ohne;
        const struct {
            const char *fall;
            const char *refusal; // the key the log names; nullptr: read
            QList<Zeile> zeilen;
        } faelle[] = {
            // the list window's rows (type 0) and the default lists' (no type)
            {"auswahllisteDoppelt", nullptr,
             {{"KONFESSION", "ev", "evangelisch", 1, 0, ohne},
              {"KONFESSION", "rk", "r\u00F6misch-katholisch", 2, 0, ohne},
              {"KONFESSION", "ev", "evangelisch", 3, 0, ohne}}},
            {"auswahllisteAndereBezeichnung", nullptr,
             {{"FS", "E", "Englisch", 0, ohne, ohne}, {"FS", "E", "English", 1, ohne, ohne}}},
            {"grossKlein", nullptr,
             {{"SCHULE", "Schulname", "A", ohne, 0, ohne}, {"SCHULE", "SCHULNAME", "B", ohne, 0, ohne},
              {"SCHULE", "schulname ", "C", ohne, 0, ohne}}},
            {"leereNamen", nullptr,
             {{"SCHULE", "", "x", ohne, 0, ohne}, {"SCHULE", "", "y", ohne, 0, ohne},
              {"SCHULE", nullptr, "z", ohne, 0, ohne}}},
            {"einstellungZweiWerte", "SCHULE, E5", {{"SCHULE", "E5", "a", ohne, 0, ohne}, {"SCHULE", "E5", "b", ohne, 0, ohne}}},
            {"einstellungGleicherWert", "SCHULE, E5",
             {{"SCHULE", "E5", "a", ohne, 0, ohne}, {"SCHULE", "E5", "a", ohne, 0, ohne}}},
            // a list that holds a setting besides its entries is no list
            {"listeMitEinstellung", "NKZ, 1",
             {{"NKZ", "1", "sehr gut", 1, 0, ohne}, {"NKZ", "1", "sehr gut", 2, 0, ohne}, {"NKZ", "Version", "", ohne, 1, 3}}},
            // a number setting with a place in a list is still a setting
            {"getarnteEinstellung", "ZEUGNIS, Jahr",
             {{"ZEUGNIS", "Jahr", "", 1, 1, 2024}, {"ZEUGNIS", "Jahr", "", 2, 1, 2025}}},
        };
        const auto *f = std::find_if(std::begin(faelle), std::end(faelle), [&](const auto &x) { return fall == QLatin1String(x.fall); });
        QVERIFY(f != std::end(faelle));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvdat"));
        const auto text = [](const char *t) { return t ? QString::fromUtf8(t) : QString(); };
        {
            auto datei = db::Connection::openPlainFile(pfad);
            const TAustauschTabelle &t = *AustauschTabelle(QStringLiteral("Einstellungen"));
            datei->exec(t.CreateSQL());
            for (const Zeile &z : f->zeilen)
                // As the exporter writes a row: an empty number or mark in its column's form.
                AustauschZeileEinfuegen(*datei, t,
                                        {{QStringLiteral("Kategorie"), text(z.kategorie)},
                                         {QStringLiteral("Name"), z.name ? QVariant(text(z.name)) : QVariant()},
                                         {QStringLiteral("VS"), text(z.vs).isEmpty() ? QVariant() : QVariant(text(z.vs))},
                                         {QStringLiteral("POS"), z.pos.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.pos},
                                         {QStringLiteral("Typ"), z.typ.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.typ},
                                         {QStringLiteral("VI"), z.vi.isNull() ? QVariant(QMetaType(QMetaType::Int)) : z.vi},
                                         {QStringLiteral("VB"), QVariant(QMetaType(QMetaType::Bool))},
                                         {QStringLiteral("VF"), QVariant(QMetaType(QMetaType::Double))},
                                         {QStringLiteral("VD"), QVariant(QMetaType(QMetaType::QDate))},
                                         {QStringLiteral("VTXT"), QVariant(QMetaType(QMetaType::QString))},
                                         {QStringLiteral("Aktiv"), z.pos.isNull() ? QVariant(QMetaType(QMetaType::Bool)) : QVariant(true)}});
        }
        PupilsDB b(where());
        halbjahr();
        // The receiving school holds some of the keys already.
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'E5', 0, 'hier')"));
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'Schulname', 0, 'hier')"));
        const auto stand = [&] {
            QStringList s;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT ID, Kategorie, Name, VS, POS, VI FROM Einstellungen ORDER BY ID"));
                 q.next();)
                for (int i = 0; i < q.columnCount(); ++i)
                    s << q.value(i).toString();
            return s;
        };
        const QStringList vorher = stand();
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(b.db(), *datei);
        im.Optionen.Schuldaten = true;
        const bool gelesen = im.Einlesen(pfad);
        const QString log = im.Protokoll.join(QLatin1Char('\n'));
        if (f->refusal) {
            QVERIFY2(!gelesen, qPrintable(log));
            QCOMPARE(stand(), vorher);
            QVERIFY2(log.contains(QStringLiteral("Der Teil \u201EEinstellungen\u201C der Datei wird nicht eingelesen: Dieselben "
                                                 "Angaben (Kategorie und Name) stehen ") +
                                  QString::number(f->zeilen.size() - (fall == QLatin1String("listeMitEinstellung") ? 1 : 0)) +
                                  QStringLiteral("-mal darin: ") + QString::fromUtf8(f->refusal)),
                     qPrintable(log));
            return;
        }
        QVERIFY2(gelesen, qPrintable(log));
        // Each key as the sender had it: its rows' labels and places, in the file's order.
        QHash<QString, QStringList> erwartet;
        QStringList schluessel;
        for (const Zeile &z : f->zeilen) {
            const QString k = text(z.kategorie) + u'|' + text(z.name);
            if (!erwartet.contains(k))
                schluessel << k;
            erwartet[k] << text(z.vs) + u'@' + QString::number(z.pos.toInt());
        }
        for (const QString &k : std::as_const(schluessel)) {
            QStringList hier;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT VS, COALESCE(POS, 0) FROM Einstellungen WHERE Kategorie=:K "
                                                          "AND COALESCE(Name, '')=COALESCE(:N, '') ORDER BY ID"),
                                           {{QStringLiteral("K"), k.section(u'|', 0, 0)}, {QStringLiteral("N"), k.section(u'|', 1)}});
                 q.next();)
                hier << q.value(0).toString() + u'@' + q.value(1).toString();
            QCOMPARE(hier, erwartet.value(k));
        }
    }

    // A selection list whose entry was typed twice, in the list window's form,
    // goes through the exporter and the reader as the sender had it, read twice too.
    void auswahllisteDurchDenAustausch_data() { addEngineRows(); }
    void auswahllisteDurchDenAustausch()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvdat"));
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
            QCOMPARE(liste(b), gesendet);
        }
    }

    // A writer that died left its half-written copy and journal beside the target;
    // the next write of that target takes them away. A copy still being written, a
    // file that only looks alike, another target's copy and a link stay.
    void alteTeilkopienWeg()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Klasse 3a.kvdat"));
        const QDateTime alt = QDateTime::currentDateTime().addSecs(-3600);
        const auto datei = [&](const QString &name, bool veraltet) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            if (veraltet)
                QVERIFY(f.setFileTime(alt, QFileDevice::FileModificationTime));
        };
        // A copy carrying the mark of a run that ended goes at once, whatever it was written for.
        const QString tot = kvtest::crashedScratchMark();
        const QStringList weg{QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part"),
                              QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part-journal"),
                              QStringLiteral(".Klasse 3b.kvdat.") + tot + QStringLiteral("-0a1b2c3d.part"),
                              QStringLiteral(".Klasse 3b.kvdat.") + tot + QStringLiteral("-0a1b2c3d.part-journal")};
        const QStringList bleiben{QStringLiteral(".Klasse 3a.kvdat.99887766.part"),     // being written now
                                  QStringLiteral(".Klasse 3a.kvdat.Entwurf.part"),      // the user's
                                  QStringLiteral(".Klasse 3a.kvdat.0a1b2c3d.part.bak"), // the user's
                                  QStringLiteral(".Klasse 3b.kvdat.0a1b2c3d.part")};    // another target's
        for (const QString &n : weg)
            datei(n, !n.contains(tot));
        // Being written by this run: it stays.
        datei(QStringLiteral(".Klasse 3b.kvdat.") + os::scratchMark() + QStringLiteral("-0a1b2c3d.part"), false);
        for (const QString &n : bleiben)
            datei(n, n != bleiben.first());
        QVERIFY(QFile::link(dir.filePath(bleiben.last()), dir.filePath(QStringLiteral(".Klasse 3a.kvdat.00000000.part"))));
        {
            TAustauschDateiNeu neu(pfad, QString());
            neu.DB().exec(QStringLiteral("CREATE TABLE t (x)"));
            QVERIFY(neu.Fertigstellen());
        }
        QVERIFY(QFile::exists(pfad));
        for (const QString &n : weg)
            QVERIFY2(!QFile::exists(dir.filePath(n)), qPrintable(n));
        for (const QString &n : bleiben)
            QVERIFY2(QFile::exists(dir.filePath(n)), qPrintable(n));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".Klasse 3b.kvdat.") + os::scratchMark() +
                                           QStringLiteral("-0a1b2c3d.part"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".Klasse 3a.kvdat.00000000.part"))).isSymLink());
    }

    // The disk fills while a card is written: the engine rolls the whole read back
    // by itself. No later part may start a change of its own behind it; the summary
    // says nothing was kept, and the school holds nothing of the file.
    void datentraegerVoll()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("voll.kvdat"));
        {
            PupilsDB a(SchoolDatabase::Where::Local);
            halbjahr();
            int tag = 1;
            for (const char *name : {"Albers", "Brandt", "Celik", "Dahl"}) {
                const int id = a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"),
                                       geb(2015, 3, tag++));
                // Brandt's card is far larger than the room left on the disk.
                zeugnis(a, id, QString::fromLatin1(name), QStringLiteral("Kim"),
                        karte(qstrcmp(name, "Brandt") == 0 ? QString(200000, QLatin1Char('x')) : QStringLiteral("2")));
            }
            a.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('TEST', 'Neu', 'x')"));
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Schuldaten = true;
            QVERIFY(ex.WriteExchangeFile(pfad, QStringLiteral("k")));
        }
        PupilsDB b(SchoolDatabase::Where::Local);
        halbjahr();
        const auto stand = [&] {
            QStringList zeilen;
            for (db::Rows q = b.db().query(QStringLiteral("SELECT Kategorie, Name, VS FROM Einstellungen ORDER BY 1, 2, 3"));
                 q.next();)
                zeilen << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
            return zeilen;
        };
        const QStringList einstellungenVorher = stand();
        kvtest::datentraegerVoll(b.db(), 40);

        auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(b.db(), *f);
        im.Optionen.Schuelerdaten = im.Optionen.Zeugnisse = im.Optionen.Schuldaten = true;
        im.Optionen.SchuelerModus = 1;
        QVERIFY(!im.Einlesen(pfad));
        QCOMPARE(im.Zusammenfassung(), ZLNichtGespeichertText());
        QCOMPARE(im.Uebernommen(), 0);
        QVERIFY(enthaelt(im.Protokoll, QStringLiteral("es wurden keine Daten übernommen")));
        b.db().exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QCOMPARE(b.count(QStringLiteral("Schueler")), 0);
        QCOMPARE(b.count(QStringLiteral("Zeugnisse")), 0);
        QCOMPARE(stand(), einstellungenVorher);
    }

    // A file one of whose tables is damaged (its pages overwritten, the rest
    // intact): the read goes on, the part that failed is named in the log and
    // in the summary, the other parts arrive, nothing escapes as an exception.
    void beschaedigteTabelle_data()
    {
        addEngineRows({QStringLiteral("Formulare"), QStringLiteral("Notensammlung"), QStringLiteral("Einstellungen")});
    }
    void beschaedigteTabelle()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("b.kvdat"));
        QVERIFY(dreiMitNoten(pfad));
        {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}});
            for (const QString &t : {QStringLiteral("Formulare"), QStringLiteral("Faecher")})
                if (!f->tableExists(t))
                    f->exec(AustauschTabelle(t)->CreateSQL());
            db::Transaction tx(*f);
            for (int i = 0; i < 40; ++i) {
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Formulare")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")},
                                         {QStringLiteral("Name"), QStringLiteral("f%1.kvz").arg(i)},
                                         {QStringLiteral("Formular"), QByteArray(3000, 'f')}});
                AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Einstellungen")),
                                        {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                         {QStringLiteral("Name"), QStringLiteral("E%1").arg(i)},
                                         {QStringLiteral("VS"), QString(200, QLatin1Char('s'))}});
            }
            AustauschZeileEinfuegen(*f, *AustauschTabelle(QStringLiteral("Faecher")),
                                    {{QStringLiteral("Name"), QStringLiteral("DE")}});
            tx.commit();
        }
        QVERIFY(tabelleZerstoeren(pfad, QStringLiteral("k"), fall));

        PupilsDB b(where());
        halbjahr();
        b.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('SCHULE', 'E1', 'Alt')"));
        // Past the check at opening, as a damage that check does not see.
        auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("k")}, {}}, true);
        TDatenaustauschImport im(b.db(), *f);
        im.FFormularOrdner = dir.filePath(QStringLiteral("Eigene Zeugnisformulare"));
        im.Optionen.Schuelerdaten = im.Optionen.Einzelnoten = im.Optionen.Schuldaten = im.Optionen.Formulare = true;
        bool ok = true;
        try {
            ok = im.Einlesen(pfad);
        } catch (...) {
            QFAIL("an exception left the read");
        }
        QVERIFY(!ok);
        const QHash<QString, QString> teil{
            {QStringLiteral("Formulare"), QStringLiteral("Fehler beim Import der Formularsammlung")},
            {QStringLiteral("Notensammlung"), QStringLiteral("Fehler beim Import der Notensammlung")},
            {QStringLiteral("Einstellungen"), QStringLiteral("Fehler beim Import der Schuldaten und Einstellungen")}};
        QVERIFY2(enthaelt(im.Protokoll, QStringLiteral("* ") + teil.value(fall)),
                 qPrintable(im.Protokoll.join(QLatin1Char('\n'))));
        QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("Nicht eingelesen:\n") + teil.value(fall)),
                 qPrintable(im.Zusammenfassung()));
        // The other parts arrive.
        QCOMPARE(b.count(QStringLiteral("Schueler")), 3);
        QCOMPARE(b.count(QStringLiteral("Notensammlung")), fall == QLatin1String("Notensammlung") ? 0 : 3);
        QCOMPARE(QDir(im.FFormularOrdner).entryList(QDir::Files).size(), fall == QLatin1String("Formulare") ? 0 : 40);
        QCOMPARE(b.value(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='E1'")).toString(),
                 fall == QLatin1String("Einstellungen") ? QStringLiteral("Alt") : QString(200, QLatin1Char('s')));
    }
};

KV_TEST_MAIN(TestDatenaustausch)
#include "tst_datenaustausch.moc"
