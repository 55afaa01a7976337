// A school's whole set of databases: the office, a class teacher and a subject
// teacher, each with a history of its own, and the files that travel between
// them. Where the office corrects what it typed, where twins got one new
// number, or where a file is of the past school year, no file gives a card to
// the wrong child, makes a second child, moves a class back, or loses a grade
// without naming the row. Both engines, classes of several pupils; each
// test's schools are made once per engine and copied per row.

#include "SchuelerwegeFixture.h"

#include "records/ZLSchule.h"

#include <QTemporaryDir>
#include <functional>

using namespace kvtest;
using namespace schuelerwege;

namespace {

// The office's class 3a with Ben born hier, and the teacher's class typed by
// her by hand with Ben born dort (his name there as aendern leaves it), his
// card there saying "2" and Anna's "3".
void vonHand(Schulen &n, const QString &name, const QDate &hier, const QDate &dort,
             const std::function<void(PupilsDB &, int)> &aendern = {})
{
    halbjahr();
    const Klasse k = klasse(*n.buero, name, hier);
    n.lehrer = std::make_unique<PupilsDB>(*n.buero, QStringLiteral("Lehrerin"));
    halbjahr();
    const Klasse bei = klasse(*n.lehrer, name, dort);
    if (aendern)
        aendern(*n.lehrer, bei.ben);
    bewerten(*n.lehrer, bei.ben, QStringLiteral("2"));
    bewerten(*n.lehrer, bei.anna, QStringLiteral("3"));
    n.ids = {k.ben, k.anna, k.cem};
}

// Engine rows of every road, the pupil imports included, but those left out.
void alleWegeZeilen(const QStringList &ohne)
{
    QStringList namen;
    for (const Weg &w : wege() + schuelerWege())
        if (!ohne.contains(w.Name))
            namen << w.Name;
    addEngineRows(namen);
}

} // namespace

class TestSchulverbund : public SchulenTest {
    Q_OBJECT

private Q_SLOTS:
    // The office, a class teacher on a copy restored from the office's backup,
    // and a subject teacher who typed her class by hand. The subject teacher's
    // file (pupil part ticked) reaches the office first; then the office
    // writes "Baur" for "Bauer"; then the class teacher's card for Ben comes
    // back. It reaches Baur, and the office still has three pupils; a file
    // that does not say who he was there (the version-4 file) is refused for
    // him and names Baur.
    void dreiDatenbanken_data() { wegeZeilen(); }
    void dreiDatenbanken()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        const Schulen s = schulen([&dir](Schulen &neu) {
            PupilsDB &buero = *neu.buero;
            halbjahr();
            const Klasse k = klasse(buero, QStringLiteral("Bauer"), QDate(2015, 2, 2));
            neu.ids = {k.ben, k.anna, k.cem};
            neu.lehrer = wiederhergestellteKopie(buero, QStringLiteral("Klassenlehrer"));
            PupilsDB fachlehrerin(buero, QStringLiteral("Fachlehrerin"));
            lehrerDatenbank(buero, fachlehrerin, Lehrer::VonHand);
            halbjahr();

            const QString vonFach = dir.filePath(QStringLiteral("fach.kvdat"));
            QCOMPARE(austauschSchreiben(fachlehrerin, vonFach, true), QString());
            halbjahr();
            neu.log = protokoll(austauschLesen(buero, vonFach, true));
            QCOMPARE(buero.count(QStringLiteral("Schueler")), 3);
            buero.db().exec(QStringLiteral("UPDATE Schueler SET Name='Baur' WHERE ID=:S"), {{QStringLiteral("S"), k.ben}});
            bewerten(*neu.lehrer, k.ben, QStringLiteral("2"));
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const Klasse k{s.ids.at(0), s.ids.at(1), s.ids.at(2)};
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("klasse.datei")));
        const QString alles = s.log + QStringLiteral("\n---\n") + log;
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == 3, qPrintable(alles));
        if (w.Herkunft)
            QVERIFY2(karteVon(buero, k.ben) == QLatin1String("2"),
                     qPrintable(karteVon(buero, k.ben) + QLatin1Char('\n') + alles));
        else
            QVERIFY2(karteVon(buero, k.ben) == QString() &&
                         log.contains(QStringLiteral("vielleicht Baur, Ben (3a, geb. 02.02.2015) – bitte prüfen; ist es "
                                                     "dasselbe Kind")),
                     qPrintable(alles));
        QCOMPARE(buero.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), k.ben}})
                     .toString(),
                 QStringLiteral("Baur"));
        for (const int andere : {k.anna, k.cem})
            QCOMPARE(karteVon(buero, andere), QString());
    }

    // The office corrected a name the teacher's database still has: Ben's
    // first name ("Muhammad" for "Mohammed"), or his surname ("Baur" for
    // "Bauer") and moved him to 3b, or promoted the class over the summer (the
    // teacher's file is then of the past year). The teacher typed her class
    // herself. On every road, cards and pupils' data alike, no second child is
    // made: the row is refused and names him; the rest of the file goes on.
    void berichtigt_data()
    {
        QStringList faelle;
        for (const Weg &w : wege() + schuelerWege())
            for (const char *f : {"Vorname", "Nachname, andere Klasse", "Nachname, versetzt"})
                faelle << w.Name + QStringLiteral(": ") + QLatin1String(f);
        addEngineRows(faelle);
    }
    void berichtigt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const qsizetype trenner = fall.lastIndexOf(QStringLiteral(": "));
        const Weg w = weg(fall.left(trenner));
        const QString was = fall.mid(trenner + 2);
        const bool vorname = was == QLatin1String("Vorname"), versetzt = was.endsWith(QLatin1String("versetzt"));
        QTemporaryDir dir;
        const QDate geb(2015, 6, 15);
        const Schulen s = schulen([&geb](Schulen &neu) {
            vonHand(neu, QStringLiteral("Yilmaz"), geb, geb, [](PupilsDB &lehrerin, int ben) {
                lehrerin.db().exec(QStringLiteral("UPDATE Schueler SET Vorname='Mohammed' WHERE ID=:S"),
                                   {{QStringLiteral("S"), ben}});
            });
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        PupilsDB &lehrerin = *s.lehrer;
        const Klasse k{s.ids.at(0), s.ids.at(1), s.ids.at(2)};
        const QString ben = vorname ? QStringLiteral("Yilmaz, Muhammad") : QStringLiteral("Yildiz, Mohammed");
        const QString nach = vorname ? QStringLiteral("3a") : versetzt ? QStringLiteral("4a") : QStringLiteral("3b");
        buero.db().exec(QStringLiteral("UPDATE Schueler SET Name=:N, Vorname=:V, Klasse=:K, Stufe=:St WHERE ID=:S"),
                        {{QStringLiteral("N"), ben.section(QStringLiteral(", "), 0, 0)},
                         {QStringLiteral("V"), ben.section(QStringLiteral(", "), 1, 1)},
                         {QStringLiteral("K"), nach},
                         {QStringLiteral("St"), nach.left(1).toInt()},
                         {QStringLiteral("S"), k.ben}});
        const QString vorher = karteVon(buero, k.ben);
        halbjahr();
        QString log = w.Schreiben(lehrerin, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(log.isEmpty(), qPrintable(log));
        if (versetzt) {
            buero.db().exec(QStringLiteral("UPDATE Schueler SET Klasse='4a', Stufe=4"));
            gSchule->Schuljahr = QStringLiteral("2025/2026");
        }
        log = protokoll(w.Lesen(buero, dir.filePath(QStringLiteral("3a.datei"))));
        halbjahr();
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == 3, qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht %1 (%2, geb. 15.06.2015)").arg(ben, nach)), qPrintable(log));
        QVERIFY2(karteVon(buero, k.ben) == vorher, qPrintable(log));
        // The rest of the file goes on.
        if (w.Karten && !versetzt)
            QVERIFY2(karteVon(buero, k.anna) == QLatin1String("3"), qPrintable(log));
    }

    // The office corrected Ben's birth date from 02.02.2015 to 20.02.2015; the
    // teacher typed her class with the old one. On every road that makes
    // pupils, Ben's row is refused and named, no second Ben is made, and his
    // card goes to nobody.
    void berichtigtesGeburtsdatum_data() { alleWegeZeilen({QStringLiteral("Austauschdatei ohne Schülerdaten")}); }
    void berichtigtesGeburtsdatum()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        const Schulen s = schulen([](Schulen &neu) {
            vonHand(neu, QStringLiteral("Bauer"), QDate(2015, 2, 20), QDate(2015, 2, 2));
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const Klasse k{s.ids.at(0), s.ids.at(1), s.ids.at(2)};
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == 3, qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Bauer, Ben (3a, geb. 20.02.2015) – bitte prüfen")), qPrintable(log));
        if (!w.Karten)
            return;
        QCOMPARE(karteVon(buero, k.ben), QString());
        // The rest of the file goes on.
        QVERIFY2(karteVon(buero, k.anna) == QLatin1String("3"), qPrintable(log));
    }

    // After a restore both databases are one to the files. The teacher then
    // adds the twins Tom and Tim, the office only Tim: one new number, two
    // children. Tom's grade reaches nobody and his row is named; Tim's
    // reaches Tim.
    void zwillinge_data() { addEngineRows(); }
    void zwillinge()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        PupilsDB buero(wo());
        halbjahr();
        klasse(buero, QStringLiteral("Bauer"), QDate(2015, 2, 2));
        const auto kopie = wiederhergestellteKopie(buero, QStringLiteral("Lehrerin"));
        PupilsDB &lehrerin = *kopie;
        const QDate geb(2015, 9, 9);
        const int tom = schueler(lehrerin, QStringLiteral("Zwilling"), QStringLiteral("Tom"), QStringLiteral("3a"), geb);
        const int timDort = schueler(lehrerin, QStringLiteral("Zwilling"), QStringLiteral("Tim"), QStringLiteral("3a"), geb);
        const int tim = schueler(buero, QStringLiteral("Zwilling"), QStringLiteral("Tim"), QStringLiteral("3a"), geb);
        QCOMPARE(tim, tom); // the same new number
        for (const auto &[id, note] : {std::pair{tom, "2"}, std::pair{timDort, "3"}}) {
            karteAnlegen(lehrerin, id, QString());
            bewerten(lehrerin, id, QString::fromLatin1(note));
        }
        karteAnlegen(buero, tim, QString());
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        QCOMPARE(austauschSchreiben(lehrerin, pfad, false), QString());
        halbjahr();
        const QString log = protokoll(austauschLesen(buero, pfad, false));
        QVERIFY2(karteVon(buero, tim) == QLatin1String("3"), qPrintable(log));
        QVERIFY2(noteVon(buero, tim) == QLatin1String("3"), qPrintable(log));
        QCOMPARE(buero.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:S"), {{QStringLiteral("S"), tim}}),
                 1);
        QVERIFY2(log.contains(QStringLiteral("vielleicht Zwilling, Tim (3a, geb. 09.09.2015)")), qPrintable(log));
    }

    // The office promoted 3a to 4a over the summer; a teacher's file of the
    // past year, her class typed by hand, comes back. On every road no pupil
    // goes back to 3a or is made again, and a road that would have changed
    // a class says what it left. (The pupil exchange file names no school
    // year: its classes are taken as they are.)
    void andererJahrgang_data() { alleWegeZeilen({QStringLiteral("Schülerimport (Schüleraustauschdatei)")}); }
    void andererJahrgang()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        const Schulen s = schulen([](Schulen &n) {
            vonHand(n, QStringLiteral("Bauer"), QDate(2015, 2, 2), QDate(2015, 2, 2));
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        QString log = w.Schreiben(*s.lehrer, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(log.isEmpty(), qPrintable(log));
        buero.db().exec(QStringLiteral("UPDATE Schueler SET Klasse='4a', Stufe=4"));
        gSchule->Schuljahr = QStringLiteral("2025/2026");
        log = protokoll(w.Lesen(buero, dir.filePath(QStringLiteral("3a.datei"))));
        halbjahr();
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == 3, qPrintable(log));
        QVERIFY2(buero.count(QStringLiteral("Schueler"), QStringLiteral("Klasse='4a' AND Stufe=4")) == 3, qPrintable(log));
        if (fall == QStringLiteral("Austauschdatei mit Schülerdaten, Modus 1") ||
            fall == QStringLiteral("Klassendatei Version 4"))
            QVERIFY2(log.count(QStringLiteral("Datei aus dem Schuljahr 2024/2025, nicht übernommen: ")) == 3 &&
                         log.contains(QStringLiteral("Klasse 3a (hier 4a)")),
                     qPrintable(log));
    }

};

KV_TEST_MAIN(TestSchulverbund)
#include "tst_schulverbund.moc"
