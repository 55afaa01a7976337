// The schools the program fills by code (the sample school, the benchmarks' schools)
// keep the grade collection's rule: at most one row per pupil, school year, half-year
// and subject, whatever number of grade rows per half-year is asked for.

#include "core/ZLMusterdaten.h"
#include "platform/db/Connection.h"
#include "support/PgTestServer.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QSqlRecord>
#include <optional>

using kvtest::SchoolDatabase;

// Fills a database with a generated school through FillMusterschule and examines the result by
// SQL. The data function crosses four sizes with the database engines at hand. The test takes one
// such row, builds the school and then checks three things in turn: no grade row is doubled, the
// number of grade rows fits the number of report cards, and the settings sit in the column of
// their kind. All checks read the same filled database, so nothing may change it between them.
class TestMusterdaten : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eineZeileJeFach_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("noten");
        QTest::addColumn<bool>("texte");
        QTest::addColumn<bool>("historie");
        // Without a server the postgres rows are left out, unless CI requires one: then they are
        // made even though none was found.
        const bool server = kvtest::PgTestServer::available() || kvtest::PgTestServer::requiredByCi();
        for (const char *engine : {"sqlite", "postgres"}) {
            if (!server && qstrcmp(engine, "postgres") == 0)
                continue;
            // The values are streamed in the order of the addColumn calls above; a new column
            // needs its value here at the same place.
            const auto row = [engine](const char *name, int noten, bool texte, bool historie) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(engine))))
                    << QString::fromLatin1(engine) << noten << texte << historie;
            };
            row("one subject", 1, false, false);
            row("every subject, with texts", 9, true, false);
            row("more rows than subjects", 12, false, true);
            row("many more, with texts", 30, true, true);
        }
    }
    void eineZeileJeFach()
    {
        KV_ENGINE_ROW();
        QFETCH(int, noten);
        QFETCH(bool, texte);
        QFETCH(bool, historie);
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Kept small on purpose of speed in no check: 4 classes of 3 pupils give the 12 pupils on
        // which the lower bound for the report cards rests.
        TMusterschuleGroesse g;
        g.Klassen = 4;
        g.SchuelerJeKlasse = 3;
        g.Halbjahre = 4;
        g.Zeugnisbytes = 100;
        g.NotenJeHalbjahr = noten;
        g.Zeugnistexte = texte;
        g.GanzeHistorie = historie;
        g.FehltageJedesHalbjahr = historie;
        g.Stichtag = QDate(2026, 3, 2);
        FillMusterschule(s.db(), g);

        QStringList doppelt;
        // Each group that comes back is one broken key, turned into a readable line; an empty list
        // means the rule holds.
        for (db::Rows q = s.db().query(QStringLiteral("SELECT SchuelerID, SJ, HJ, FachKZ, COUNT(*) FROM Notensammlung "
                                                      "GROUP BY SchuelerID, SJ, HJ, FachKZ HAVING COUNT(*) > 1"));
             q.next();)
            doppelt << QStringLiteral("Schüler %1, %2-%3, %4: %5 Zeilen")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toString());
        QVERIFY2(doppelt.isEmpty(), qPrintable(doppelt.join(u'\n')));

        // Every card's half-year has its rows, one per subject, up to the school's subjects.
        const int faecher = s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Faecher")).toInt();
        // With a single subject, asking for 1 row or for 30 would give the same count, and the cap
        // tested below would show nothing.
        QVERIFY(faecher > 1);
        const int karten = s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
        QVERIFY(karten >= 12);
        // The join keeps grade rows whose pupil, year and half-year have a card. Asking for 1 row
        // gives one per card; asking for 30 in a school of 9 subjects would give 9 per card, so 12
        // cards would need 108 rows.
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung n JOIN Zeugnisse z ON z.SchuelerID = "
                                              "n.SchuelerID AND z.SJ = n.SJ AND z.Halbjahr = n.HJ WHERE n.FachKZ IN "
                                              "(SELECT Name FROM Faecher)"))
                     .toInt(),
                 karten * qMin(noten, faecher));

        // The school's settings keep each value in the column of its kind: a number, a date, a text.
        const auto zeile = [&](const char *kategorie, const char *name) {
            // Gives TYP, VI, VDT and VS as four strings, with NULL as an empty one. A missing
            // setting gives an empty list, on which value(n) still returns an empty string instead
            // of reading out of range.
            const std::optional<QSqlRecord> r =
                s.db().firstRow(QStringLiteral("SELECT TYP, VI, VDT, VS FROM Einstellungen WHERE Kategorie = :K AND Name = :N"),
                                {{QStringLiteral("K"), QLatin1String(kategorie)}, {QStringLiteral("N"), QLatin1String(name)}});
            return r ? QStringList{r->value(0).toString(), r->value(1).isNull() ? QString() : r->value(1).toString(),
                                   r->value(2).isNull() ? QString() : r->value(2).toDateTime().date().toString(Qt::ISODate),
                                   r->value(3).isNull() ? QString() : r->value(3).toString()}
                     : QStringList();
        };
        const QString sj = s.db().scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = 'Schule' AND Name = 'Schuljahr'")).toString();
        // Nine characters are a school year written like "2025/2026".
        QVERIFY2(sj.size() == 9, qPrintable(sj));
        // The half-year is put into its own expected list, so the comparison tests the type and
        // the empty columns; the value itself is tested after it.
        const QString hj = zeile("Schule", "Halbjahr").value(1);
        QCOMPARE(zeile("Schule", "Halbjahr"), (QStringList{QStringLiteral("1"), hj, QString(), QString()}));
        QVERIFY(hj == QLatin1String("1") || hj == QLatin1String("2"));
        // The category is built from year and half-year: "2025/2026" and "2" become "2025-2026-2".
        // The byte array is a named variable because the lambda gets a bare pointer into it.
        const QByteArray jahr = (QString(sj).replace(u'/', u'-') + u'-' + hj).toUtf8();
        const QStringList ausgabe = zeile(jahr.constData(), "Zeugnisausgabe");
        QCOMPARE(ausgabe.value(0), QStringLiteral("4"));
        QVERIFY2(ausgabe.value(1).isEmpty() && !ausgabe.value(2).isEmpty() && ausgabe.value(3).isEmpty(),
                 qPrintable(ausgabe.join(u'|')));
        QCOMPARE(zeile("Schule", "Schulname1"),
                 (QStringList{QStringLiteral("0"), QString(), QString(), QStringLiteral("Grundschule am Lindenhof")}));
    }
};

KV_TEST_MAIN(TestMusterdaten)
#include "tst_musterdaten.moc"
