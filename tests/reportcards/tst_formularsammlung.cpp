// The template collection: template files in and out of table Formulare, and collection files.

#include "core/Data.h"
#include "platform/db/Connection.h"
#include "reportcards/ZLFormular.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"

#include <QFile>
#include <QTest>

using namespace kvtest;

#define KV_SCHULE(name)                                                                                          \
    KV_ENGINE_ROW();                                                                                             \
    SchoolDatabase name(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);             \
    QVERIFY(name.isOpen());                                                                                      \
    QVERIFY(gFormularsammlung);                                                                                  \
    QVERIFY(gFormularsammlung->Setup());                                                                         \
    name.db().exec(QStringLiteral("DELETE FROM Formulare"))

class TestFormularsammlung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void einordnen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kategorie");
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("schulform");
        QTest::newRow("full") << "Zeugnis NI GS Klasse 3" << "Zeugnis" << "NI" << "GS";
        QTest::newRow("first school form wins") << "Zeugnis HS GS" << "Zeugnis" << "" << "GS";
        QTest::newRow("later category wins") << "Zensurenliste Zeugnis" << "Zensurenlisten" << "" << "";
        QTest::newRow("GY is GYM") << "Zeugnis GY 5" << "Zeugnis" << "" << "GYM";
        QTest::newRow("IGS reachable") << "Zeugnis IGS Jahrgang 5" << "Zeugnis" << "" << "IGS";
        QTest::newRow("whole words only") << "Beurteilungsbogen Hessen" << "Zensurenlisten" << "" << "";
        QTest::newRow("hyphen is a boundary") << "Zeugnis-HE-BBS" << "Zeugnis" << "HE" << "BBS";
    }
    void einordnen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kategorie);
        QFETCH(QString, land);
        QFETCH(QString, schulform);
        const TFormularEinordnung e = FormularEinordnen(name);
        QCOMPARE(e.Kategorie, kategorie);
        QCOMPARE(e.GruppeA, land);
        QCOMPARE(e.GruppeB, schulform);
        // Given values are kept.
        QCOMPARE(FormularEinordnen(name, QStringLiteral("K"), QStringLiteral("RP"), QStringLiteral("X")).GruppeB, QStringLiteral("X"));
    }

    void exportAbfrage()
    {
        QVariantMap p;
        TFormularExportFilter alle;
        alle.Kategorie = QStringLiteral("<Alle>");
        alle.GruppeA = QStringLiteral("<Alle>");
        QCOMPARE(TZLFormularsammlung::ExportAbfrage(alle, &p),
                 QStringLiteral("SELECT * FROM Formulare WHERE ID IS NOT NULL ORDER BY Kategorie,Name"));
        QVERIFY(p.isEmpty());
        TFormularExportFilter f;
        f.SammlungID = 2;
        f.GruppeB = QStringLiteral("GS");
        f.NurMarkierte = true;
        QCOMPARE(TZLFormularsammlung::ExportAbfrage(f, &p),
                 QStringLiteral("SELECT * FROM Formulare WHERE ID IS NOT NULL AND SammlungID=:SammlungID AND GruppeB = "
                                ":GruppeB AND M = :Mark ORDER BY Kategorie,Name"));
        QCOMPARE(TZLFormularsammlung::DateiVorschlag(1), QStringLiteral("ZLS_Formularsammlung-1.db"));
    }

    void vorlageImportieren_data() { addEngineRows(); }
    void vorlageImportieren()
    {
        KV_SCHULE(s);
        TZLFormularsammlung &fs = *gFormularsammlung;
        const QString datei = s.caseFolder().write(QStringLiteral("Zeugnis NI GS Klasse 3.kvz"), "erste Fassung");
        QVERIFY(fs.ImportFormularFile(datei, QString(), QString(), QString()));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular \"Zeugnis NI GS Klasse 3\" neu eingef\u00FCgt"));
        const int id = fs.GetIDFromName(QStringLiteral("Zeugnis NI GS Klasse 3"));
        QVERIFY(id > 0);
        QCOMPARE(fs.GetAFormularDatenFromID(id), id);
        QCOMPARE(fs.AFormular.Kategorie, QStringLiteral("Zeugnis"));
        QCOMPARE(fs.AFormular.GruppeA, QStringLiteral("NI"));
        QCOMPARE(fs.AFormular.GruppeB, QStringLiteral("GS"));
        QCOMPARE(fs.AFormular.Typ, QStringLiteral("KVZ"));
        QCOMPARE(fs.AFormular.SammlungID, 1);
        // Again: the same row, its blob replaced.
        s.caseFolder().write(QStringLiteral("Zeugnis NI GS Klasse 3.kvz"), "zweite Fassung");
        QVERIFY(fs.ImportFormularFile(datei, QString(), QString(), QString()));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formularupdate \"Zeugnis NI GS Klasse 3\" gespeichert"));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 1);
        QCOMPARE(fs.FormularDaten(id), QByteArray("zweite Fassung"));
        // No row of that ID: nothing of the earlier template stays.
        QCOMPARE(fs.GetAFormularDatenFromID(id + 1000), 0);
        QCOMPARE(fs.AFormular.Name, QString());

        QStringList liste;
        QVERIFY(fs.ListDatenfeldToStrings(liste, QStringLiteral("gruppea"), QStringLiteral("<Alle>")));
        QCOMPARE(liste, (QStringList{QStringLiteral("<Alle>"), QStringLiteral("NI")}));
        QVERIFY(!fs.ListDatenfeldToStrings(liste, QStringLiteral("Name FROM Formulare; DROP TABLE Formulare --"), QString()));
    }

    void sammlungsdatei_data() { addEngineRows(); }
    void sammlungsdatei()
    {
        KV_SCHULE(s);
        TZLFormularsammlung &fs = *gFormularsammlung;
        for (const char *name : {"Zeugnis NI GS Klasse 3.kvz", "Elternbrief.wdv"})
            QVERIFY(fs.ImportFormularFile(s.caseFolder().write(QLatin1String(name), QByteArray("Inhalt ") + name), QString(),
                                          QString(), QString()));
        const QString datei = s.caseFolder().file(TZLFormularsammlung::DateiVorschlag(1));
        QFile::remove(datei);
        s.caseFolder().write(TZLFormularsammlung::DateiVorschlag(1), "alter Inhalt"); // replaced
        QCOMPARE(fs.ExportSQLite(datei, TFormularExportFilter()), 2);

        // Read back into an empty collection.
        s.db().exec(QStringLiteral("DELETE FROM Formulare"));
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(fs.FormularDaten(fs.GetIDFromName(QStringLiteral("Elternbrief"))), QByteArray("Inhalt Elternbrief.wdv"));
        // Again: the user is asked; stopping changes nothing.
        presenter().answerButton(2);
        QCOMPARE(fs.ImportSQLite(datei), -1);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 2);
        presenter().answerButton(1);
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 2);
        // A same-named template of another collection is left alone.
        s.db().exec(QStringLiteral("UPDATE Formulare SET SammlungID = 7, Formular = :F WHERE Name = 'Elternbrief'"),
                    {{QStringLiteral("F"), QByteArray("eigene Fassung")}});
        presenter().answerButton(1); // the report-card template is still there
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE Name = 'Elternbrief'")).toInt(), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Formular FROM Formulare WHERE SammlungID = 7")).toByteArray(),
                 QByteArray("eigene Fassung"));

        // A file without templates.
        const QString fremd = s.caseFolder().file(QStringLiteral("x.db"));
        db::Connection::openPlainFile(fremd)->exec(QStringLiteral("CREATE TABLE Andere (ID INTEGER)"));
        QCOMPARE(fs.ImportSQLite(fremd), -1);
        QVERIFY2(presenter().last().content.contains(QLatin1String("keine verwendbaren Formulare")),
                 qPrintable(presenter().last().instruction + QLatin1Char('|') + presenter().last().content));
        QVERIFY(presenter().problems().isEmpty());
    }
};

KV_TEST_MAIN(TestFormularsammlung)
#include "tst_formularsammlung.moc"
