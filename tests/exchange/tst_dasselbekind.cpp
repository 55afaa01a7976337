// Who is the same child, on every road that makes pupils or brings cards, on
// both engines: how schools write one child, different children who look
// alike, a child typed in a copy of the office's database beside the pupils
// typed at the office since, and a leaver typed in again. No child is made
// twice, none gets another's card; where a row could be somebody here it is
// refused and named, and what the refusal says to do brings the data. The
// schools are made once per engine and copied per road.

#include "SchuelerwegeFixture.h"
#include "platform/db/Connection.h"

#include <QTemporaryDir>
#include <tuple>

using namespace kvtest;
using namespace schuelerwege;

namespace {

// One child as the office writes him and as the class teacher typed him.
struct Form {
    const char *wie;
    const char *buero, *lehrerin; // "Name, Vorname"
    QDate geb;                    // at the office
    QDate dort = {};              // hers where she typed another one (invalid: the office's)
    bool ohneDatum = false;       // she typed none
    const char *rufname = nullptr; // the office's call name
};
const Form kEinKind[] = {
    {"Rufname eines Doppelvornamens", "Sommer, Marie-Sophie", "Sommer, Marie", QDate(2015, 5, 20)},
    {"voller Doppelvorname", "Kern, Anna", "Kern, Anna Lena", QDate(2015, 7, 21)},
    {"Rufname, ein Leerzeichen dazwischen", "Aydin, Ali Can", "Aydin, Ali", QDate(2015, 8, 22)},
    {"je ein Teil der Doppelnamen", "Schmidt-Weber, Jana Maria", "Weber, Jana", QDate(2015, 9, 24)},
    {"zweiter Nachname dazu", "Schmidt, Lena", "Schmidt-Weber, Lena", QDate(2015, 9, 23)},
    {"Umlaute ausgeschrieben", "Kühn, Jörg", "Kuehn, Joerg", QDate(2015, 10, 25)},
    {"Umschrift", "Yilmaz, Muhammad", "Yilmaz, Mohamed", QDate(2015, 6, 15)},
    {"Anfang des Vornamens", "Berger, Maximilian", "Berger, Max", QDate(2015, 1, 14)},
    {"Anfang des Vornamens, Rufname hier", "Krüger, Alexander", "Krüger, Alex", QDate(2015, 2, 26), {}, false, "Alex"},
    {"Kurzform im Vornamen", "Engel, Elisabeth", "Engel, Lisa", QDate(2015, 3, 17)},
    {"Namen vertauscht", "Nguyen, Linh", "Linh, Nguyen", QDate(2015, 4, 8)},
    {"Namen vertauscht, beide Vornamen", "Simon, Paul", "Paul, Simon", QDate(2014, 11, 29)},
    {"adoptiert, Rufname", "Hofmann, Emil-Luca", "Krause, Emil", QDate(2014, 12, 3)},
    {"Tag und Monat vertauscht, Rufname", "Vogel, Anna-Lena", "Vogel, Anna", QDate(2015, 7, 4), QDate(2015, 4, 7)},
    {"Koseform", "Huber, Josef", "Huber, Sepp", QDate(2014, 10, 31)},
    {"nur der Rufname verbindet", "Lang, Friedrich", "Neumann, Fritz", QDate(2016, 1, 27), {}, false, "Fritz"},
    {"ohne Geburtsdatum, Nachname vertippt", "Weber, Niklas", "Webet, Niklas", QDate(2015, 11, 6), {}, true},
};

// Children of her class who look like one of the office's, or like each
// other. neu: he is made (on a road that makes pupils); else refused, naming
// the office's child. hier: the office's child he resembles (nullptr: none).
struct Aehnlich {
    const char *wie;
    const char *hier;
    QDate gebHier;
    const char *klasseHier;
    const char *lehrerin;
    QDate geb;
    bool neu;
    // A road that makes nobody beside a namesake may refuse him instead, naming the namesake.
    bool oderAbgelehnt = false;
};
const Aehnlich kAehnlich[] = {
    // A twin who arrives while the other is here: refused, with the way "Neu".
    {"Zwilling mit anderem Doppelvornamen", "Sommer, Marie-Sophie", {}, nullptr, "Sommer, Marie-Luise",
     QDate(2015, 5, 20), false},
    {"Zwilling mit anderem Vornamen", "Kaya, Ece", QDate(2016, 2, 2), "3a", "Kaya, Ela", QDate(2016, 2, 2), false},
    {"Zwilling beim Doppelnachnamen", "Schmidt, Lena", {}, nullptr, "Schmidt, Tom", QDate(2015, 9, 23), false},
    // Siblings of another age, and two unrelated children of one name.
    {"Geschwister", "Sommer, Marie-Sophie", {}, nullptr, "Sommer, Paul", QDate(2017, 1, 1), true},
    {"Geschwister, Vorname gleich klingend", "Yildiz, Emir", QDate(2014, 8, 13), "3a", "Yildiz, Emre",
     QDate(2016, 4, 19), true},
    {"Namensvetter anderen Alters in einer anderen Klasse", "Wagner, Paul", QDate(2014, 2, 10), "4b", "Wagner, Paul",
     QDate(2015, 12, 19), true, true},
    // Twins who arrive together, their first names none of the forms of each other.
    {"Zwillinge zusammen, Doppelvornamen", nullptr, {}, nullptr, "Lorenz, Anna-Lena", QDate(2016, 3, 28), true},
    {"Zwillinge zusammen, Doppelvornamen", nullptr, {}, nullptr, "Lorenz, Anna-Maria", QDate(2016, 3, 28), true},
    {"Zwillinge zusammen", nullptr, {}, nullptr, "Beck, Emma", QDate(2015, 8, 7), true},
    {"Zwillinge zusammen", nullptr, {}, nullptr, "Beck, Mila", QDate(2015, 8, 7), true},
};

// One new child the teacher typed twice, under two forms (the parts of a
// name in another order among them): made once, the second form named.
struct Zweimal {
    const char *erste, *zweite;
    QDate geb;
};
const Zweimal kZweimal[] = {{"Meier, Lena", "Meyer, Lena", QDate(2016, 5, 9)},
                            {"García López, Sofia", "López García, Sofia", QDate(2016, 6, 10)},
                            {"Weber, Anna Maria", "Weber, Maria Anna", QDate(2016, 7, 11)}};

QString teil(const char *wer, int i)
{
    return QString::fromUtf8(wer).section(QStringLiteral(", "), i, i);
}

QString datum(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

int anzahl(PupilsDB &s, const char *wer)
{
    return s.count(QStringLiteral("Schueler"), QStringLiteral("Name=:N AND Vorname=:V"),
                   {{QStringLiteral("N"), teil(wer, 0)}, {QStringLiteral("V"), teil(wer, 1)}});
}

// The office's class 3a, and twins "Kaya" of one birth date beside it, their cards blank.
const QDate kZwillingeGeb(2016, 2, 2);
std::tuple<Klasse, int, int> zwillinge(PupilsDB &buero, const char *erster, const char *zweiter)
{
    halbjahr();
    const Klasse k = klasse(buero, QStringLiteral("Brandt"), QDate(2015, 1, 1));
    const int a = schueler(buero, QStringLiteral("Kaya"), QString::fromUtf8(erster), QStringLiteral("3a"), kZwillingeGeb);
    const int b = schueler(buero, QStringLiteral("Kaya"), QString::fromUtf8(zweiter), QStringLiteral("3a"), kZwillingeGeb);
    for (const int id : {a, b})
        karteAnlegen(buero, id, QString());
    return {k, a, b};
}

} // namespace

class TestDasselbeKind : public SchulenTest {
    Q_OBJECT

private Q_SLOTS:
    void formen_data()
    {
        QStringList namen;
        for (const Weg &w : schuelerMachendeWege())
            namen << w.Name;
        namen << QStringLiteral("Austauschdatei ohne Schülerdaten");
        addEngineRows(namen);
    }
    void formen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QVERIFY(w.Schreiben);
        // A road that only brings cards makes nobody.
        const bool macht = fall != QStringLiteral("Austauschdatei ohne Schülerdaten");
        QTemporaryDir dir;
        const Schulen s = schulen([](Schulen &n) {
            halbjahr();
            const auto hier = [&n](const QString &name, const QString &vorname, const QString &klasse,
                                   const QDate &geb) {
                const int id = schueler(*n.buero, name, vorname, klasse, geb);
                karteAnlegen(*n.buero, id, QString());
                n.ids << id;
                return id;
            };
            for (const Form &f : kEinKind) {
                const int id = hier(teil(f.buero, 0), teil(f.buero, 1), QStringLiteral("3a"), f.geb);
                if (f.rufname)
                    n.buero->db().exec(QStringLiteral("UPDATE Schueler SET Rufname=:R WHERE ID=:S"),
                                       {{QStringLiteral("R"), QString::fromUtf8(f.rufname)}, {QStringLiteral("S"), id}});
            }
            for (const Aehnlich &a : kAehnlich)
                if (a.klasseHier)
                    hier(teil(a.hier, 0), teil(a.hier, 1), QString::fromUtf8(a.klasseHier), a.gebHier);
            n.lehrer = std::make_unique<PupilsDB>(*n.buero, QStringLiteral("Lehrerin"));
            halbjahr();
            const auto tippen = [&n](const char *wer, const QDate &geb) {
                const int id = schueler(*n.lehrer, teil(wer, 0), teil(wer, 1), QStringLiteral("3a"), geb);
                karteAnlegen(*n.lehrer, id, QString());
                bewerten(*n.lehrer, id, QStringLiteral("2"));
            };
            for (const Form &f : kEinKind)
                tippen(f.lehrerin, f.ohneDatum ? QDate() : f.dort.isValid() ? f.dort : f.geb);
            for (const Aehnlich &a : kAehnlich)
                tippen(a.lehrerin, a.geb);
            for (const Zweimal &z : kZweimal)
                for (const char *wer : {z.erste, z.zweite})
                    tippen(wer, z.geb);
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QStringList fehler;
        // Each form of a child here: refused and named, never made, never given a card.
        for (const Form &f : kEinKind) {
            const QString genannt =
                QStringLiteral("vielleicht %1 (3a, geb. %2)").arg(QString::fromUtf8(f.buero), datum(f.geb));
            if (anzahl(buero, f.lehrerin) != 0)
                fehler << QString::fromUtf8(f.wie) + QStringLiteral(": als zweites Kind angelegt");
            // A road that takes no row without a birth date says so instead, or
            // keeps the row where it was typed.
            bool ohneDatumGesagt = f.ohneDatum;
            for (const QString &z : log.split(QLatin1Char('\n')))
                if (z.contains(teil(f.lehrerin, 0)) && !z.contains(QStringLiteral("Geburtsdatum fehlt")))
                    ohneDatumGesagt = false;
            if (!log.contains(genannt) && !ohneDatumGesagt)
                fehler << QString::fromUtf8(f.wie) + QStringLiteral(": nicht abgelehnt mit „") + genannt +
                              QStringLiteral("“");
        }
        for (const int id : s.ids)
            if (karteVon(buero, id) != QString())
                fehler << QStringLiteral("Karte von Schüler %1 überschrieben: %2").arg(id).arg(karteVon(buero, id));
        // Each look-alike: made as the child he is, or refused naming who he could be.
        int neu = 0;
        for (const Aehnlich &a : kAehnlich) {
            const int da = anzahl(buero, a.lehrerin) - (a.klasseHier && qstrcmp(a.hier, a.lehrerin) == 0 ? 1 : 0);
            const QString vetter = a.hier ? QStringLiteral("vielleicht ") + QString::fromUtf8(a.hier) : QString();
            if (a.neu && macht && a.oderAbgelehnt && da == 0 && log.contains(vetter))
                continue;
            if (a.neu && macht) {
                ++neu;
                if (da != 1) {
                    fehler << QString::fromUtf8(a.wie) + QStringLiteral(": %1 nicht angelegt").arg(QString::fromUtf8(a.lehrerin));
                    continue;
                }
                if (w.Karten) {
                    const int id = buero.value(QStringLiteral("SELECT MAX(ID) FROM Schueler WHERE Name=:N AND Vorname=:V"),
                                               {{QStringLiteral("N"), teil(a.lehrerin, 0)},
                                                {QStringLiteral("V"), teil(a.lehrerin, 1)}})
                                         .toInt();
                    if (karteVon(buero, id) != QLatin1String("2"))
                        fehler << QString::fromUtf8(a.lehrerin) + QStringLiteral(": Karte ") + karteVon(buero, id);
                }
            } else {
                if (da != 0)
                    fehler << QString::fromUtf8(a.wie) + QStringLiteral(": %1 angelegt").arg(QString::fromUtf8(a.lehrerin));
                if (!a.neu && !log.contains(vetter))
                    fehler << QString::fromUtf8(a.wie) + QStringLiteral(": nicht abgelehnt mit „vielleicht ") +
                                  QString::fromUtf8(a.hier) + QStringLiteral("“");
            }
        }
        // One child twice in the file under two forms: one child here.
        for (const Zweimal &z : kZweimal) {
            if (!macht)
                break;
            ++neu;
            const int gemacht = anzahl(buero, z.erste) + anzahl(buero, z.zweite);
            if (gemacht != 1)
                fehler << QStringLiteral("zweimal in der Datei (%1): %2 Kinder angelegt").arg(QString::fromUtf8(z.erste)).arg(gemacht);
            const QString genannt =
                QStringLiteral("vielleicht %1 (3a, geb. %2)").arg(QString::fromUtf8(z.erste), datum(z.geb));
            if (gemacht == 1 && !log.contains(genannt))
                fehler << QStringLiteral("zweimal in der Datei: nicht abgelehnt mit „") + genannt + QStringLiteral("“");
        }
        if (buero.count(QStringLiteral("Schueler")) != vorher + neu)
            fehler << QStringLiteral("%1 Schüler statt %2").arg(buero.count(QStringLiteral("Schueler"))).arg(vorher + neu);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n')) + QStringLiteral("\n--- Protokoll ---\n") + log));
    }

    // A teacher's copy restored from the office's backup. She types a second
    // Anna Albers into 3a, born three days after the first, and "Sommer,
    // Marie"; the office then merges "Mueller, Max", a duplicate it had typed
    // beside "Müller, Max", deleting its highest number, and types "Sommer,
    // Marie-Sophie", whom the copy never held. Her file comes back with the
    // office's identity. Anna's namesake in her class is who the row could be:
    // refused, named, nobody made. Mueller's number was given here before, so
    // he is no pupil new in her copy: refused naming Müller, not made again
    // with her card. Marie could be Marie-Sophie, typed here since: refused,
    // named. (The other roads make no pupil or do not say which database
    // wrote them.)
    void neuInDerKopie_data()
    {
        addEngineRows({QStringLiteral("Austauschdatei mit Schülerdaten, Modus 1"),
                       QStringLiteral("Austauschdatei mit Schülerdaten, Modus 0"), QStringLiteral("Zeugnisdatei"),
                       QStringLiteral("USB-Stick")});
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
            const int marie = schueler(*n.lehrer, QStringLiteral("Sommer"), QStringLiteral("Marie"), QStringLiteral("3a"),
                                       QDate(2015, 5, 20));
            karteAnlegen(*n.lehrer, marie, QStringLiteral("2"));
            bewerten(*n.lehrer, doppelt, QStringLiteral("3"));
            // The office merges the duplicate into Max.
            n.buero->db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE SchuelerID=:S"), {{QStringLiteral("S"), doppelt}});
            n.buero->db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), doppelt}});
            const int marieSophie = schueler(*n.buero, QStringLiteral("Sommer"), QStringLiteral("Marie-Sophie"),
                                             QStringLiteral("3a"), QDate(2015, 5, 20));
            karteAnlegen(*n.buero, marieSophie, QString());
            n.ids = {k.anna, max, marieSophie};
        });
        QVERIFY(s.buero);
        PupilsDB &buero = *s.buero;
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
        QVERIFY2(buero.count(QStringLiteral("Schueler"), QStringLiteral("Name='Mueller'")) == 0, qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Albers, Anna (3a, geb. 01.03.2015)")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Müller, Max (3a, geb. 04.04.2015)")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vielleicht Sommer, Marie-Sophie (3a, geb. 20.05.2015)")), qPrintable(log));
        for (const int id : s.ids)
            QVERIFY2(karteVon(buero, id) == QString(), qPrintable(log));
    }

    // Three pupils of 3a left (class "<AB>") and came back; the office typed
    // them in again: Ben as he was, Bert with his surname corrected ("Voigt"
    // for "Vogt"), Bodo with his birth date corrected. A teacher's file from
    // her older copy knows each by his old GUID (the version-4 file by his
    // names). Ben, to the letter the pupil typed in again, is the returning
    // child: his card reaches that row (by names alone he is two pupils of one
    // name and birth date, and named). Bert and Bodo are named with both rows
    // and get nothing. The teacher then does what the refusal says, writes
    // them as the office does, and sends the file again: their cards arrive.
    // No leaver is put back into a class, no pupil is made.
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
        const auto pruefen = [&](const QString &log, const QList<int> &mitKarte) {
            QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
            for (const int id : s.ids)
                QVERIFY2(karteVon(buero, id) == (mitKarte.contains(id) ? QStringLiteral("2") : QString()),
                         qPrintable(QStringLiteral("Schüler %1: %2\n").arg(id).arg(karteVon(buero, id)) + log));
            QVERIFY2(buero.count(QStringLiteral("Schueler"), QStringLiteral("Klasse='<AB>'")) == 3, qPrintable(log));
        };
        QString log = ueberbringen(w, *s.lehrer, buero, dir.filePath(QStringLiteral("3a.datei")));
        pruefen(log, w.Herkunft ? QList<int>{s.ids.at(3)} : QList<int>{});
        if (QTest::currentTestFailed())
            return;
        QStringList genannt{QStringLiteral("der Abgänger Vogt, Bert (<AB>, geb. 05.05.2015), in der Klasse steht Voigt, "
                                           "Bert (3a, geb. 05.05.2015)"),
                            QStringLiteral("der Abgänger Kurz, Bodo (<AB>, geb. 06.06.2015), in der Klasse steht Kurz, "
                                           "Bodo (3a, geb. 16.06.2015)")};
        if (w.Herkunft)
            genannt << QStringLiteral("Lange, Ben (geb. 03.03.2015) in der Datei ist der Abgänger Lange, Ben (geb. "
                                      "03.03.2015), hier wieder aufgenommen");
        for (const QString &g : std::as_const(genannt))
            QVERIFY2(log.contains(g), qPrintable(g + QStringLiteral("\n--- Protokoll ---\n") + log));

        // The way the refusal names: the names and birth date written as here.
        PupilsDB &lehrerin = *s.lehrer;
        lehrerin.db().exec(QStringLiteral("UPDATE Schueler SET Name='Voigt' WHERE ID=:S"), {{QStringLiteral("S"), s.ids.at(1)}});
        lehrerin.db().exec(QStringLiteral("UPDATE Schueler SET Geburtsdatum=:G WHERE ID=:S"),
                           {{QStringLiteral("G"), QDate(2015, 6, 16)}, {QStringLiteral("S"), s.ids.at(2)}});
        lehrerin.db().exec(QStringLiteral("UPDATE Zeugnisse SET Name='Voigt' WHERE SchuelerID=:S"),
                           {{QStringLiteral("S"), s.ids.at(1)}});
        lehrerin.db().exec(QStringLiteral("UPDATE Zeugnisse SET Geburtsdatum=:G WHERE SchuelerID=:S"),
                           {{QStringLiteral("G"), QDate(2015, 6, 16)}, {QStringLiteral("S"), s.ids.at(2)}});
        log = ueberbringen(w, lehrerin, buero, dir.filePath(QStringLiteral("3a-2.datei")));
        pruefen(log, w.Herkunft ? QList<int>{s.ids.at(3), s.ids.at(4), s.ids.at(5)} : QList<int>{s.ids.at(4), s.ids.at(5)});
    }

    // Twins Lea and Leo: the teacher copied Lea's row for Leo and kept the
    // first name, so her file holds two children "Kaya, Lea" of one birth
    // date, Leo's with the "5". At the office both twins are there: neither
    // row reaches anybody, both are named, nobody is made, on every road.
    // Without the pupil part the file is a subject teacher's: grades, no cards.
    void zweiZeilenEinKind_data() { wegeZeilen(); }
    void zweiZeilenEinKind()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        const QDate geb = kZwillingeGeb;
        PupilsDB buero(wo());
        const auto [k, lea, leo] = zwillinge(buero, "Lea", "Leo");
        PupilsDB lehrerin(buero, QStringLiteral("Lehrerin"));
        halbjahr();
        const Klasse t = klasse(lehrerin, QStringLiteral("Brandt"), QDate(2015, 1, 1));
        bewerten(lehrerin, t.anna, QStringLiteral("2"));
        for (const char *note : {"5", "2"}) { // Leo's copy typed first
            const int id = schueler(lehrerin, QStringLiteral("Kaya"), QStringLiteral("Lea"), QStringLiteral("3a"), geb);
            karteAnlegen(lehrerin, id, QString());
            bewerten(lehrerin, id, QString::fromLatin1(note));
        }
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString pfad = dir.filePath(QStringLiteral("3a.datei"));
        halbjahr();
        QCOMPARE(w.Schreiben(lehrerin, pfad), QString());
        if (fall == QLatin1String("Austauschdatei ohne Schülerdaten")) {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("Kreide 7")}, {}});
            f->exec(QStringLiteral("DELETE FROM Zeugnisse"));
        }
        halbjahr();
        const QString log = protokoll(w.Lesen(buero, pfad));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
        QVERIFY2(karteVon(buero, lea) == QString() && karteVon(buero, leo) == QString(),
                 qPrintable(QStringLiteral("Lea: %1, Leo: %2\n").arg(karteVon(buero, lea), karteVon(buero, leo)) + log));
        QVERIFY2(noteVon(buero, lea) != QLatin1String("5") && noteVon(buero, leo) != QLatin1String("5"), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Kaya, Lea")), qPrintable(log));
        // The class's other children come in.
        QVERIFY2(karteVon(buero, k.anna) == QLatin1String("2") || noteVon(buero, k.anna) == QLatin1String("2"),
                 qPrintable(log));
    }

    // A teacher reads the office's class file, neither twin in her database
    // yet: "Kaya, Jan" and "Kaya, Jana" carry two GUIDs of the office's one
    // database, which keeps them apart: both come in, each with her card.
    void zwillingeMitZweiGuids_data()
    {
        QStringList namen;
        for (const Weg &w : schuelerMachendeWege())
            if (w.Herkunft)
                namen << w.Name;
        addEngineRows(namen);
    }
    void zwillingeMitZweiGuids()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        PupilsDB buero(wo());
        const auto [_, jan, jana] = zwillinge(buero, "Jan", "Jana");
        for (const auto &[id, note] : {std::pair{jan, "2"}, std::pair{jana, "3"}})
            bewerten(buero, id, QString::fromLatin1(note));
        PupilsDB lehrerin(buero, QStringLiteral("Lehrerin"));
        halbjahr();
        const QString log = ueberbringen(w, buero, lehrerin, dir.filePath(QStringLiteral("3a.datei")));
        for (const auto &[wer, note] : {std::pair{"Kaya, Jan", "2"}, std::pair{"Kaya, Jana", "3"}}) {
            QVERIFY2(anzahl(lehrerin, wer) == 1, qPrintable(QString::fromUtf8(wer) + QStringLiteral("\n") + log));
            if (!w.Karten)
                continue;
            const int id = lehrerin
                               .value(QStringLiteral("SELECT ID FROM Schueler WHERE Name=:N AND Vorname=:V"),
                                      {{QStringLiteral("N"), teil(wer, 0)}, {QStringLiteral("V"), teil(wer, 1)}})
                               .toInt();
            QVERIFY2(karteVon(lehrerin, id) == QLatin1String(note), qPrintable(karteVon(lehrerin, id) + QLatin1Char('\n') + log));
        }
    }

    // One number of an exchange file names one child: Ben's card in the file
    // carries "Neu, Dora" under his number. Neither his card nor his grades
    // reach Ben, nobody is made, both are named; Anna's card comes in.
    void eineNummerZweiKinder_data()
    {
        addEngineRows({QStringLiteral("Austauschdatei mit Schülerdaten, Modus 1"),
                       QStringLiteral("Austauschdatei ohne Schülerdaten")});
    }
    void eineNummerZweiKinder()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const Weg w = weg(fall);
        QTemporaryDir dir;
        PupilsDB buero(wo());
        halbjahr();
        const Klasse k = klasse(buero, QStringLiteral("Brandt"), QDate(2015, 1, 1));
        PupilsDB lehrerin(buero, QStringLiteral("Lehrerin"));
        halbjahr();
        const Klasse t = klasse(lehrerin, QStringLiteral("Brandt"), QDate(2015, 1, 1));
        for (const int id : {t.ben, t.anna})
            bewerten(lehrerin, id, QStringLiteral("2"));
        const QString pfad = dir.filePath(QStringLiteral("3a.datei"));
        QCOMPARE(w.Schreiben(lehrerin, pfad), QString());
        {
            auto f = db::Connection::openFile(pfad, db::KeyRequest{{QStringLiteral("Kreide 7")}, {}});
            QCOMPARE(f->exec(QStringLiteral("UPDATE Zeugnisse SET SNAME='Neu', SVORNAME='Dora' WHERE SID=:S"),
                             {{QStringLiteral("S"), t.ben}}),
                     1);
        }
        const int vorher = buero.count(QStringLiteral("Schueler"));
        const QString log = protokoll(w.Lesen(buero, pfad));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == vorher, qPrintable(log));
        QVERIFY2(karteVon(buero, k.ben) == QString() && noteVon(buero, k.ben) != QLatin1String("2"), qPrintable(log));
        bool genannt = false;
        for (const QString &z : log.split(QLatin1Char('\n')))
            genannt = genannt || (z.contains(QStringLiteral("unter derselben Schüler-Nummer %1 stehen").arg(t.ben)) &&
                                  z.contains(QStringLiteral("Brandt, Ben (geb. 01.01.2015)")) &&
                                  z.contains(QStringLiteral("Neu, Dora")));
        QVERIFY2(genannt, qPrintable(log));
        QVERIFY2(karteVon(buero, k.anna) == QLatin1String("2"), qPrintable(log));
    }
};

KV_TEST_MAIN(TestDasselbeKind)
#include "tst_dasselbekind.moc"
