// A school's whole set of databases: the office, a class teacher and a subject
// teacher, each with a history of its own, and the files that travel between
// them. Where the office corrects what it typed, where a name is written
// otherwise, where twins got one new number, where a leaver was typed in
// again, or where a file is of the past school year, no file gives a card to
// the wrong child, makes a second child, moves a class back, or loses a
// grade without naming the row; a child typed in a copy of the office's
// database beside a namesake is made. Both engines, classes of several
// pupils; each test's schools are made once per engine and copied per row.

#include "SchuelerwegeFixture.h"

#include "records/ZLSchule.h"

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <tuple>

using namespace kvtest;
using namespace schuelerwege;

namespace {

// The office and a teacher's database of a row, and the pupils the row names.
struct Schulen {
    std::unique_ptr<PupilsDB> buero, lehrer;
    QList<int> ids;
    QString log; // what making them logged
};

// Both as a test's first row of an engine made them, kept for its later rows.
struct Vorlage {
    std::unique_ptr<KeptSchool> buero, lehrer;
    QList<int> ids;
    QString log;
};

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

// One child as the office writes him and as a class teacher typed him.
struct Schreibweise {
    const char *buero, *lehrerin; // "Name, Vorname"
    QDate geb;
};
const Schreibweise kEinKind[] = {
    {"Sommer, Marie-Sophie", "Sommer, Marie", QDate(2015, 5, 20)},   // call name
    {"Kern, Anna", "Kern, Anna Lena", QDate(2015, 7, 21)},           // the full double first name
    {"Aydin, Ali Can", "Aydin, Ali", QDate(2015, 8, 22)},            // call name, a blank between
    {"Schmidt-Weber, Jana Maria", "Weber, Jana", QDate(2015, 9, 24)}, // one of each double name
    {"Schmidt, Lena", "Schmidt-Weber, Lena", QDate(2015, 9, 23)},    // a second surname added
    {"Kühn, Jörg", "Kuehn, Joerg", QDate(2015, 10, 25)},             // umlauts spelt out
    {"Yilmaz, Muhammad", "Yilmaz, Mohamed", QDate(2015, 6, 15)},     // transliterated
};
// Children of the teacher's class who look like one of the office's (a
// twin, a sibling): each another child.
const Schreibweise kAehnlich[] = {
    {"Sommer, Marie-Sophie", "Sommer, Marie-Luise", QDate(2015, 5, 20)},
    {"Kaya, Ece", "Kaya, Ela", QDate(2016, 2, 2)},
    {"Sommer, Marie-Sophie", "Sommer, Paul", QDate(2017, 1, 1)},
    {"Schmidt, Lena", "Schmidt, Tom", QDate(2015, 9, 23)},
};

QString nameTeil(const char *wer, int i)
{
    return QString::fromUtf8(wer).section(QStringLiteral(", "), i, i);
}

} // namespace

class TestSchulverbund : public QObject {
    Q_OBJECT

    std::map<QString, Vorlage> m_vorlagen;

    // The schools of the current row: copies of those bauen made once for the
    // test and the engine (bauen is handed the office, makes the teacher's
    // database beside it, and names the pupils). Empty when making them failed.
    Schulen schulen(const std::function<void(Schulen &)> &bauen)
    {
        Vorlage &v = m_vorlagen[QString::fromLatin1(QTest::currentTestFunction()) +
                                (serverRow() ? QStringLiteral(" postgres") : QStringLiteral(" sqlite"))];
        if (!v.buero) {
            Schulen neu;
            neu.buero = std::make_unique<PupilsDB>(wo());
            bauen(neu);
            if (QTest::currentTestFailed() || !neu.lehrer)
                return {};
            v.lehrer = std::make_unique<KeptSchool>(neu.lehrer->school());
            v.buero = std::make_unique<KeptSchool>(neu.buero->school());
            v.ids = neu.ids;
            v.log = neu.log;
        }
        Schulen s;
        s.buero = std::make_unique<PupilsDB>(*v.buero);
        s.lehrer = std::make_unique<PupilsDB>(*s.buero, QStringLiteral("Lehrer"), *v.lehrer);
        s.ids = v.ids;
        s.log = v.log;
        halbjahr();
        return s;
    }

private Q_SLOTS:
    void cleanup() { aufraeumen(); }
    void cleanupTestCase() { m_vorlagen.clear(); }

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

    // The office and a class teacher who typed her class herself write the same
    // children in the forms schools use (a call name for a double first name,
    // a blank for a hyphen, one part of a double surname, umlauts spelt out,
    // another transliteration), and her class has twins and siblings who look
    // like the office's children. On every road that makes pupils, each child
    // of hers the office has is refused and named, never made twice and never
    // given another's card; each look-alike is made as the child he is.
    void namensformen_data()
    {
        QStringList namen;
        for (const Weg &w : schuelerMachendeWege())
            namen << w.Name;
        addEngineRows(namen);
    }
    void namensformen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QVERIFY(w.Schreiben);
        QTemporaryDir dir;
        const Schulen s = schulen([](Schulen &n) {
            halbjahr();
            QList<const char *> hier;
            for (const auto &k : kEinKind)
                hier << k.buero;
            hier << "Kaya, Ece";
            for (const char *wer : hier) {
                QDate geb;
                for (const auto &k : kEinKind)
                    if (qstrcmp(k.buero, wer) == 0)
                        geb = k.geb;
                if (!geb.isValid())
                    geb = QDate(2016, 2, 2);
                const int id = schueler(*n.buero, nameTeil(wer, 0), nameTeil(wer, 1), QStringLiteral("3a"), geb);
                karteAnlegen(*n.buero, id, QString());
                n.ids << id;
            }
            n.lehrer = std::make_unique<PupilsDB>(*n.buero, QStringLiteral("Lehrerin"));
            halbjahr();
            const auto tippen = [&n](const Schreibweise &k) {
                const int id =
                    schueler(*n.lehrer, nameTeil(k.lehrerin, 0), nameTeil(k.lehrerin, 1), QStringLiteral("3a"), k.geb);
                karteAnlegen(*n.lehrer, id, QString());
                bewerten(*n.lehrer, id, QStringLiteral("2"));
            };
            for (const auto &k : kEinKind)
                tippen(k);
            for (const auto &k : kAehnlich)
                tippen(k);
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QStringList fehler;
        const auto anzahl = [&](const char *wer) {
            return buero.count(QStringLiteral("Schueler"), QStringLiteral("Name=:N AND Vorname=:V"),
                               {{QStringLiteral("N"), nameTeil(wer, 0)}, {QStringLiteral("V"), nameTeil(wer, 1)}});
        };
        for (const auto &k : kEinKind) {
            const QString genannt = QStringLiteral("vielleicht %1 (3a, geb. %2)")
                                        .arg(QString::fromUtf8(k.buero), k.geb.toString(QStringLiteral("dd.MM.yyyy")));
            if (anzahl(k.lehrerin) != 0)
                fehler << QString::fromUtf8(k.lehrerin) + QStringLiteral(": als zweites Kind angelegt");
            if (!log.contains(genannt))
                fehler << QString::fromUtf8(k.lehrerin) + QStringLiteral(": nicht abgelehnt mit „") + genannt +
                              QStringLiteral("“");
        }
        for (const int id : s.ids)
            if (karteVon(buero, id) != QString())
                fehler << QStringLiteral("Karte von Schüler %1 überschrieben: %2").arg(id).arg(karteVon(buero, id));
        for (const auto &k : kAehnlich) {
            if (anzahl(k.lehrerin) != 1) {
                fehler << QString::fromUtf8(k.lehrerin) + QStringLiteral(": nicht angelegt");
                continue;
            }
            if (w.Karten) {
                const int id = buero.value(QStringLiteral("SELECT ID FROM Schueler WHERE Name=:N AND Vorname=:V"),
                                           {{QStringLiteral("N"), nameTeil(k.lehrerin, 0)},
                                            {QStringLiteral("V"), nameTeil(k.lehrerin, 1)}})
                                     .toInt();
                if (karteVon(buero, id) != QLatin1String("2"))
                    fehler << QString::fromUtf8(k.lehrerin) + QStringLiteral(": Karte ") + karteVon(buero, id);
            }
        }
        if (buero.count(QStringLiteral("Schueler")) != vorher + int(std::size(kAehnlich)))
            fehler << QStringLiteral("%1 Schüler statt %2").arg(buero.count(QStringLiteral("Schueler"))).arg(vorher + int(std::size(kAehnlich)));
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n')) + QStringLiteral("\n--- Protokoll ---\n") + log));
    }

    // A teacher's copy restored from the office's backup. She types a second
    // Anna Albers into 3a, born three days after the first; the office then
    // merges "Mueller, Max", a duplicate it had typed beside "Müller, Max",
    // deleting its highest number. Her file comes back with the office's
    // identity. Anna's namesake in her class is who the row could be: refused,
    // named, nobody made. Mueller's number was given here before, so he is no
    // pupil new in her copy: refused naming Müller, not made again with her
    // card. (The other roads make no pupil or do not say which database wrote
    // them.)
    void neuInDerKopie_data()
    {
        addEngineRows({QStringLiteral("Austauschdatei mit Schülerdaten, Modus 1"),
                       QStringLiteral("Austauschdatei mit Schülerdaten, Modus 0"), QStringLiteral("USB-Stick")});
    }
    void neuInDerKopie()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QVERIFY(w.Schreiben);
        QTemporaryDir dir;
        const QDate geb(2015, 3, 4);
        const Schulen s = schulen([&geb](Schulen &n) {
            halbjahr();
            const Klasse k = klasse(*n.buero, QStringLiteral("Bauer"), QDate(2015, 2, 2));
            const int max = schueler(*n.buero, QStringLiteral("Müller"), QStringLiteral("Max"), QStringLiteral("3a"),
                                     QDate(2015, 4, 4));
            const int doppelt = schueler(*n.buero, QStringLiteral("Mueller"), QStringLiteral("Max"), QStringLiteral("3a"),
                                         QDate(2015, 4, 4));
            for (const int id : {max, doppelt})
                karteAnlegen(*n.buero, id, QString());
            n.lehrer = wiederhergestellteKopie(*n.buero, QStringLiteral("Lehrerin"));
            const int zweite = schueler(*n.lehrer, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geb);
            karteAnlegen(*n.lehrer, zweite, QStringLiteral("2"));
            bewerten(*n.lehrer, doppelt, QStringLiteral("3"));
            // The office merges the duplicate into Max.
            n.buero->db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE SchuelerID=:S"), {{QStringLiteral("S"), doppelt}});
            n.buero->db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), doppelt}});
            n.ids = {k.anna, max};
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
        QVERIFY2(buero.count(QStringLiteral("Schueler"), QStringLiteral("Name='Mueller'")) == 0, qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Albers, Anna (3a, geb. 01.03.2015)")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Müller, Max (3a, geb. 04.04.2015)")), qPrintable(log));
        for (const int id : s.ids)
            QVERIFY2(karteVon(buero, id) == QString(), qPrintable(log));
    }

    // Three pupils of 3a left (class "<AB>") and came back; the office typed
    // them in again: Ben as he was, Bert with his surname corrected ("Voigt"
    // for "Vogt"), Bodo with his birth date corrected. A teacher's file from
    // her older copy knows each by his old GUID (the version-4 file by his
    // names). No grade goes to the leaver's row nor, unasked, to the new one;
    // both are named; no leaver is put back into a class.
    void abgaengerWiederEingetragen_data() { wegeZeilen(); }
    void abgaengerWiederEingetragen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        const Schulen s = schulen([](Schulen &n) {
            PupilsDB &buero = *n.buero;
            halbjahr();
            const Klasse k = klasse(buero, QStringLiteral("Lange"), QDate(2015, 3, 3));
            const int bert = schueler(buero, QStringLiteral("Vogt"), QStringLiteral("Bert"), QStringLiteral("3a"), QDate(2015, 5, 5));
            const int bodo = schueler(buero, QStringLiteral("Kurz"), QStringLiteral("Bodo"), QStringLiteral("3a"), QDate(2015, 6, 6));
            for (const int id : {bert, bodo})
                karteAnlegen(buero, id, QString());
            n.lehrer = wiederhergestellteKopie(buero, QStringLiteral("Lehrerin"));
            for (const int id : {k.ben, bert, bodo})
                bewerten(*n.lehrer, id, QStringLiteral("2"));
            n.ids = {k.ben, bert, bodo};
            for (const auto &[name, vorname, geb] :
                 {std::tuple{"Lange", "Ben", QDate(2015, 3, 3)}, std::tuple{"Voigt", "Bert", QDate(2015, 5, 5)},
                  std::tuple{"Kurz", "Bodo", QDate(2015, 6, 16)}}) {
                const int wieder = schueler(buero, QString::fromUtf8(name), QString::fromUtf8(vorname), QStringLiteral("3a"), geb);
                karteAnlegen(buero, wieder, QString());
                n.ids << wieder;
            }
            for (int i = 0; i < 3; ++i)
                buero.db().exec(QStringLiteral("UPDATE Schueler SET Klasse='<AB>' WHERE ID=:S"),
                                {{QStringLiteral("S"), n.ids.at(i)}});
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
        for (const int id : s.ids)
            QVERIFY2(karteVon(buero, id) == QString(), qPrintable(QStringLiteral("Schüler %1\n").arg(id) + log));
        QVERIFY2(buero.count(QStringLiteral("Schueler"), QStringLiteral("Klasse='<AB>'")) == 3, qPrintable(log));
        // By names alone Ben is two pupils of one name and birth date.
        QStringList genannt{QStringLiteral("der Abgänger Vogt, Bert (<AB>, geb. 05.05.2015), in der Klasse steht Voigt, "
                                           "Bert (3a, geb. 05.05.2015)"),
                            QStringLiteral("der Abgänger Kurz, Bodo (<AB>, geb. 06.06.2015), in der Klasse steht Kurz, "
                                           "Bodo (3a, geb. 16.06.2015)")};
        if (w.Herkunft)
            genannt << QStringLiteral("der Abgänger Lange, Ben (<AB>, geb. 03.03.2015), in der Klasse steht Lange, Ben "
                                      "(3a, geb. 03.03.2015)");
        for (const QString &g : std::as_const(genannt))
            QVERIFY2(log.contains(g), qPrintable(g + QStringLiteral("\n--- Protokoll ---\n") + log));
    }
};

KV_TEST_MAIN(TestSchulverbund)
#include "tst_schulverbund.moc"
