// The grade-book file: its tables exactly as declared, the password, rows
// copied once even from joins, settings that never leave the school, and a
// file that is complete or not there at all.

#include "exchange/ZLNotenbuchdatei.h"
#include "platform/db/Connection.h"
#include "records/PupilsDB.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

int zahl(db::Connection &c, const QString &sql, const db::Params &p = {})
{
    return c.scalar(sql, p).toInt();
}

void einstellung(PupilsDB &s, const char *kategorie, const char *name)
{
    s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES (:K, :N, 'x')"),
                {{QStringLiteral("K"), QString::fromUtf8(kategorie)}, {QStringLiteral("N"), QString::fromUtf8(name)}});
}

int zeugnis(PupilsDB &s, int sid, const QString &schuljahr, int hj)
{
    // The report card's own Name and Klasse differ from the pupil's: the join must keep the pupil's.
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp)"
                       " VALUES (:S, 'Zeugnisname', 'Z', '9z', :J, :H, 'KVZ')"),
        {{QStringLiteral("S"), sid}, {QStringLiteral("J"), schuljahr}, {QStringLiteral("H"), hj}}));
}

} // namespace

class TestNotenbuchdatei : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The schema as the grade-book app expects it: seven tables, four indexes, the
    // declared type words kept (TXT, MONEY); and only the typed password opens it.
    void schemaUndKennwort()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("a.zlsnb"));
        {
            std::unique_ptr<db::Connection> c = CreateGradeBookFile(pfad, QStringLiteral("geheim"));
            QSqlQuery q = c->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                                  "LIKE 'sqlite%' ORDER BY name"));
            QStringList tabellen;
            while (q.next())
                tabellen << q.value(0).toString();
            QStringList erwartet = NotenbuchTabellen();
            erwartet.sort();
            QCOMPARE(tabellen, erwartet);
            for (const char *ix : {"ixNoten", "ixName", "ixKZ", "ixDocPID"})
                QVERIFY2(c->indexExists(QString::fromLatin1(ix)), ix);
            const QString sql = c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Notensammlung'"))
                                    .toString();
            QVERIFY2(sql.contains(QLatin1String("Text TXT")), qPrintable(sql));
            QVERIFY(c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Einstellungen'"))
                        .toString()
                        .contains(QLatin1String("VC MONEY")));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, OpenGradeBookFile(pfad, QStringLiteral("Geheim")));
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Connection::openPlainFile(pfad, true)->tables());
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("geheim"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung")), 0);
        QVERIFY_THROWS_EXCEPTION(db::Error, CreateGradeBookFile(dir.filePath(QStringLiteral("b.zlsnb")), QString()));
    }

    // A selection without pupils still gives a whole file; the settings of the
    // program, its files and its log stay at school.
    void leereAuswahl_data() { addEngineRows(); }
    void leereAuswahl()
    {
        KV_PUPILS_DB(s);
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('DE', 'Deutsch')"));
        s.db().exec(QStringLiteral("INSERT INTO Textbausteine (KZ, Text) VALUES ('ZZ9', 'arbeitet gut')"));
        einstellung(s, "PROGRAMM", "ExportOrdner");
        einstellung(s, "DATEI", "PWAdmin");
        einstellung(s, "PROTOKOLL", "Start");
        einstellung(s, "SCHULFORM", "Testform");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("leer.zlsnb"));
        TNotenbuchAuswahl a;
        a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler WHERE Klasse=:K");
        a.DokumenteSQL =
            QStringLiteral("SELECT * FROM Dokumente JOIN Schueler ON Dokumente.PID=Schueler.ID WHERE Klasse=:K");
        a.Werte.insert(QStringLiteral("K"), QStringLiteral("gibt es nicht"));
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), NotenbuchSchritte(s.db(), a));
        QVERIFY2(e.Ok, qPrintable(e.Anweisung + QLatin1Char(' ') + e.Text));
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("pw"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Schueler")), 0);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Faecher")), s.count(QStringLiteral("Faecher")));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Textbausteine WHERE KZ='ZZ9' AND Text='arbeitet gut'")),
                 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie='SCHULFORM' AND Name='Testform'")),
                 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie IN ('PROGRAMM', 'DATEI', "
                                         "'PROTOKOLL')")),
                 0);
        // Subjects and text modules keep the school database's IDs.
        QCOMPARE(c->scalar(QStringLiteral("SELECT ID FROM Textbausteine WHERE KZ='ZZ9'")).toInt(),
                 s.value(QStringLiteral("SELECT ID FROM Textbausteine WHERE KZ='ZZ9'")).toInt());
    }

    // A pupil with two report cards in a join is stored once, with the pupil's own
    // values where both tables have a column of that name; the document once too.
    void joinEinmal_data() { addEngineRows(); }
    void joinEinmal()
    {
        KV_PUPILS_DB(s);
        const int sid = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2012, 5, 3)},
                                 {QStringLiteral("Bemerkung"), QStringLiteral("Grüße")},
                                 {QStringLiteral("M"), true}});
        s.pupil(QStringLiteral("Anders"), QStringLiteral("Ina"), QStringLiteral("7b"));
        zeugnis(s, sid, QStringLiteral("2019/2020"), 1);
        zeugnis(s, sid, QStringLiteral("2019/2020"), 2);
        s.db().exec(QStringLiteral("INSERT INTO Dokumente (PID, Bezeichnung) VALUES (:P, 'Brief')"),
                    {{QStringLiteral("P"), sid}});
        TNotenbuchAuswahl a;
        const QString bedingung = QStringLiteral(" WHERE Zeugnisse.Schuljahr=:J");
        a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler JOIN Zeugnisse ON Schueler.ID=Zeugnisse.SchuelerID") +
                        bedingung;
        a.DokumenteSQL =
            QStringLiteral("SELECT * FROM Dokumente JOIN Zeugnisse ON Dokumente.PID=Zeugnisse.SchuelerID") + bedingung;
        a.Werte.insert(QStringLiteral("J"), QStringLiteral("2019/2020"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("j.zlsnb"));
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), NotenbuchSchritte(s.db(), a));
        QVERIFY2(e.Ok, qPrintable(e.Anweisung + QLatin1Char(' ') + e.Text));
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("pw"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Schueler")), 1);
        QSqlQuery q = c->query(QStringLiteral("SELECT ID, Name, Klasse, Geburtsdatum, Bemerkung, M FROM Schueler"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), sid);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Meier"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("7a"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("2012-05-03"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Grüße"));
        QCOMPARE(q.value(5).toInt(), 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE PID=:P AND Bezeichnung='Brief'"),
                      {{QStringLiteral("P"), sid}}),
                 1);
    }

    // A step that fails leaves no file behind and an older file of the name untouched.
    void fehlschlagOhneDatei()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("alt.zlsnb"));
        {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        bool zweiterLief = false;
        const QList<TNotenbuchSchritt> schritte{
            {QStringLiteral("eins"),
             [](db::Connection &d) {
                 d.exec(QStringLiteral("INSERT INTO Faecher (ID, Name) VALUES (1, 'DE')"));
                 d.exec(QStringLiteral("INSERT INTO Gibtsnicht VALUES (1)"));
             }},
            {QStringLiteral("zwei"), [&zweiterLief](db::Connection &) { zweiterLief = true; }}};
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), schritte);
        QVERIFY(!e.Ok);
        QCOMPARE(e.Anweisung, QStringLiteral("eins"));
        QVERIFY(!e.Text.isEmpty());
        QVERIFY(!zweiterLief);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alt"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("alt.zlsnb")});

        const QString nirgends = dir.filePath(QStringLiteral("fehlt/x.zlsnb"));
        const TNotenbuchErgebnis f2 = NotenbuchdateiSchreiben(nirgends, QStringLiteral("pw"), {});
        QVERIFY(!f2.Ok);
        QCOMPARE(f2.Anweisung, QStringLiteral("Fehler beim Anlegen der Datei \"") + nirgends + QLatin1Char('"'));
        QVERIFY(!NotenbuchdateiSchreiben(dir.filePath(QStringLiteral("o.zlsnb")), QString(), {}).Ok);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.zlsnb"))));
    }
};

KV_TEST_MAIN(TestNotenbuchdatei)
#include "tst_notenbuchdatei.moc"
