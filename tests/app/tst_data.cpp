// The data module on both engines: opening with its failure codes, schema,
// repair and upgrade, password, engine backup and restore, pupils.

#include "app/Data.h"
#include "app/ZLEinstellungen.h"
#include "app/ZLProg.h"
#include "app/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <unistd.h>

using kvtest::SchoolDatabase;

namespace {

// Keeps the entries recorded as Message and drops other kinds. The list is empty when no message
// has appeared since the presenter was last cleared.
QStringList messageInstructions()
{
    QStringList list;
    for (const kvtest::Shown &s : kvtest::presenter().shown(kvtest::Shown::Message))
        list << s.instruction;
    return list;
}

// Answers the next database-password prompt.
void answerDBPassword(const QString &typed)
{
    kvtest::presenter().answerDialog([typed](QDialog *d) {
        const auto edits = d->findChildren<QLineEdit *>();
        if (edits.isEmpty())
            return int(QDialog::Rejected);
        edits.first()->setText(typed);
        return typed.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
}

int count(db::Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

}  // namespace

class TestData : public QObject {
    Q_OBJECT

    static SchoolDatabase::Where whereOf(const QString &engine)
    {
        // An engine name other than "postgres" selects the local database.
        return engine == QLatin1String("postgres") ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
    }
    // The postgres rows appear when a server is available and also when CI requires one. In the
    // second case a missing server leads into KV_REQUIRE_PG inside the test instead of a row that
    // is quietly left out.
    static void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        if (kvtest::PgTestServer::available() || kvtest::PgTestServer::requiredByCi())
            QTest::newRow("postgres") << QStringLiteral("postgres");
        else
            qInfo("SKIP postgres rows: %s", qPrintable(kvtest::PgTestServer::missingReason()));
    }

private slots:
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Runs after each data row, so a problem noted by the presenter fails the row that caused
        // it.
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void opensNewSchool_data() { engines(); }
    void opensNewSchool()
    {
        QFETCH(QString, engine);
        if (engine == QLatin1String("postgres"))
            KV_REQUIRE_PG();
        SchoolDatabase school(whereOf(engine));
        QVERIFY(school.isOpen());
        QVERIFY2(messageInstructions().isEmpty(), qPrintable(messageInstructions().join('|')));
        db::Connection &c = school.db();
        for (const char *t : {"Fehlzeiten", "Zeugnisse", "Notensammlung", "Faecher", "Schueler", "PGruppen", "PGruppen_MB",
                              "Einstellungen", "Textbausteine", "Dokumente", "Formulare"})
            QVERIFY2(c.tableExists(QString::fromLatin1(t)), t);
        for (const char *t : {"Schueler", "Zeugnisse", "Notensammlung", "Faecher", "Fehlzeiten"}) {
            const db::TableStamp s = db::readStamp(c, QString::fromLatin1(t));
            // The stamp is compared as one number: major 7 and minor 5 give 7 * 10 + 5 = 75.
            QCOMPARE(s.major * 10 + s.minor, 75);
        }
        QCOMPARE(db::readStamp(c, QStringLiteral("PGruppen")).major, 1);
        QCOMPARE(db::readStamp(c, QStringLiteral("PGruppen_MB")).minor, 0);
        // This table has two columns and no ID, so its rows cannot be addressed by ID as in the
        // other tables.
        QVERIFY(!c.columnExists(QStringLiteral("PGruppen_MB"), QStringLiteral("ID")));
        QCOMPARE(c.columns(QStringLiteral("PGruppen_MB")).size(), 2);
        QVERIFY(c.indexExists(QStringLiteral("Zeugnisse_ixSchulform")));
        QVERIFY(c.indexExists(QStringLiteral("Schueler_ixName")));
        QCOMPARE(dmData->SchuelerOrderBy, QStringLiteral("Stufe, Klasse, Name, Vorname"));
        // default lists
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("staat")), 253);
        // The category is stored as 'STAAT' while gOptions is asked for "staat", so its lookup
        // must not depend on case. POS starts at 0, which puts the last of the 253 entries at 252.
        QSqlQuery q = c.query(QStringLiteral("SELECT Name, VS, POS FROM Einstellungen WHERE Kategorie = 'STAAT' ORDER BY POS"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("DE"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Deutschland"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = 'STAAT' AND POS = 252")).toString(),
                 QStringLiteral("sonstige europäische Staaten"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Statistik FROM Einstellungen WHERE Kategorie = 'KONFESSION' AND Name = 'RK'")).toInt(), 3);
        // The result is 0 although the list held 253 entries, so it is no count of deleted rows.
        QCOMPARE(gOptions->DeleteEinstellungenKategorie(QStringLiteral("staat")), 0);
        // an emptied list is filled again at the next opening, a list with one entry is kept
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("KURS"));
        gOptions->DeleteEinstellungenKategorie(QStringLiteral("FS"));
        // FS gets one entry of its own after being emptied: it must still count 1 after reopening,
        // while KURS is back at 3.
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('FS', 'LA', 'Latein')"));
        // The lists are filled during opening, so the counts below need a full close and reopen.
        school.close();
        QVERIFY(school.reopen());
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("KURS")), 3);
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("FS")), 1);
        QVERIFY(messageInstructions().isEmpty());
    }

    void openingWithoutNameSaysNothing()
    {
        SchoolDatabase school;
        school.close();
        kvtest::presenter().clear();
        // The presenter is cleared after closing, so that only messages of DBOpen() itself are
        // counted. With both names empty it leaves the DBOpen flag false and shows nothing.
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
        dmData->DBOpen();
        QVERIFY(!gProg->DBOpen);
        QVERIFY(messageInstructions().isEmpty());
        // A filter set while no database is open is not kept.
        dmData->SetDBFilter(QStringLiteral("x"));
        QVERIFY(dmData->DBFilter().isEmpty());
    }
};

KV_TEST_MAIN(TestData)
#include "tst_data.moc"
