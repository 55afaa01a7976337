// Two machines on one school: the import of a version-4 class file leaves alone
// a pupil or a card that another machine changed, locked or deleted after the
// import read it, names it and writes the rest of the class; a connection cut
// in the middle of the run stops it there with one sentence, and the summary
// says what was done. Both engines, with a second connection to the same
// school database as the other machine.

#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenImportKV4.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "support/KV4Testdatei.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <optional>
#include <thread>

using namespace kvtest;

namespace {

// A class of three, born in Uelzen, each with a card of the file's half-year;
// the file says they were born in Celle and brings new cards.
struct Klasse {
    PupilsDB s;
    int anna = 0, ben = 0, cem = 0;
    explicit Klasse(SchoolDatabase::Where where) : s(where)
    {
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gProg->ReadOnly = false;
        const auto schueler = [&](const char *name, const char *vorname, QDate geb) {
            const int id = s.pupil(QString::fromLatin1(name), QString::fromLatin1(vorname), QStringLiteral("4b"),
                                   {{QStringLiteral("Geburtsdatum"), geb}, {QStringLiteral("Geburtsort"), QStringLiteral("Uelzen")}});
            s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                       "Formulartyp, GUID, Zeugnisdaten) SELECT ID, Name, Vorname, '2019/2020', 1, Klasse, "
                                       "'KVZ', 'G' || ID, :D FROM Schueler WHERE ID=:I"),
                        {{QStringLiteral("D"), QByteArray("alt")}, {QStringLiteral("I"), id}});
            return id;
        };
        anna = schueler("Albers", "Anna", QDate(2010, 3, 1));
        ben = schueler("Brandt", "Ben", QDate(2010, 6, 1));
        cem = schueler("Celik", "Cem", QDate(2009, 11, 9));
    }
    static Person person(const char *name, const char *vorname, const char *geb)
    {
        return Person{QString::fromLatin1(name), QString::fromLatin1(vorname), QString::fromLatin1(geb),
                      QStringLiteral("Celle"), QStringLiteral("w"), {}};
    }
    TKV4Datei datei(const QList<Person> &kinder = {person("Albers", "Anna", "01.03.2010"),
                                                   person("Brandt", "Ben", "01.06.2010"),
                                                   person("Celik", "Cem", "09.11.2009")}) const
    {
        return kvtest::datei(kv4(kZ34, QStringLiteral("4b"), QStringLiteral("2019/2020"), QStringLiteral("1"), 1, kinder));
    }
    TKV4Import import()
    {
        TKV4Import im(s.db());
        im.AktuellesSchuljahr = QStringLiteral("2019/2020");
        return im;
    }
};

// What the other machine does to Anna or her card; false when the engine kept it
// waiting until the first machine was done.
bool andererArbeitsplatz(db::Connection &b, const QString &weg, const QString &fall, int anna)
{
    const bool schueler = weg == QLatin1String("kv4schueler");
    const db::Params i{{QStringLiteral("I"), anna}};
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("geaendert")) {
            b.exec(schueler ? QStringLiteral("UPDATE Schueler SET Geburtsort='Bremen' WHERE ID=:I")
                            : QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:I"),
                   schueler ? i : db::Params{{QStringLiteral("D"), QByteArray("anders")}, {QStringLiteral("I"), anna}});
        } else if (fall == QLatin1String("gesperrt")) {
            b.exec(schueler ? QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I")
                            : QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE SchuelerID=:I"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
        } else if (fall == QLatin1String("zugeordnet")) {
            // Her card given to a girl of another class, its text unchanged.
            b.exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, GUID) VALUES ('Dietz', 'Dora', '4a', 'GDORA')"));
            b.exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerID=(SELECT ID FROM Schueler WHERE GUID='GDORA') "
                                  "WHERE SchuelerID=:I"),
                   i);
        } else {
            // A pupil goes with his cards.
            b.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE SchuelerID=:I"), i);
            if (schueler)
                b.exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:I"), i);
        }
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace

class TestKV4ZweiArbeitsplaetze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        TKV4Import::NachDemLesen() = nullptr;
        TZeugnisRepository::NachDemLesen() = nullptr;
        ZeugnisVorDemSchreiben() = nullptr;
        QCOMPARE(presenter().pendingAnswers(), 0);
        presenter().clear();
    }

    // The other machine acts on Anna or her card between the import's read and its
    // write: what it saved, locked or deleted holds, the log names it, and Ben
    // and Cem are written.
    void zwischendurch_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("kv4schueler"), QStringLiteral("kv4zeugnis")},
                                 {QStringLiteral("geaendert"), QStringLiteral("gesperrt"), QStringLiteral("geloescht")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("kv4zeugnis")}, {QStringLiteral("zugeordnet")});
    }
    void zwischendurch()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Klasse x(KV_ZWEI_ARBEITSPLAETZE_WO);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        std::optional<bool> bFertig; // set once the other machine acted: whether its change was kept
        const auto handeln = [&](bool vonAnna) {
            if (vonAnna && !bFertig)
                bFertig = andererArbeitsplatz(*b, weg, fall, x.anna);
        };
        const bool schueler = weg == QLatin1String("kv4schueler");
        if (schueler)
            TKV4Import::NachDemLesen() = [&](int sid) { handeln(sid == x.anna); };
        else
            TZeugnisRepository::NachDemLesen() = [&](int zid) {
                handeln(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                            .toInt() == x.anna);
            };

        TKV4Import im = x.import();
        QVERIFY(im.Einlesen(x.datei()));
        QVERIFY2(bFertig, "the other machine never came between read and write");
        QVERIFY(*bFertig); // nothing holds the pupil or his card between the import's read and its write

        // Read on the other machine's connection.
        const auto bei = [&](const QString &sql, int sid) { return b->scalar(sql, {{QStringLiteral("I"), sid}}); };
        const auto ort = [&](int sid) { return bei(QStringLiteral("SELECT Geburtsort FROM Schueler WHERE ID=:I"), sid).toString(); };
        const auto karte = [&](int sid) {
            return bei(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:I"), sid).toByteArray();
        };
        const bool geloescht = fall == QLatin1String("geloescht");
        const bool zugeordnet = fall == QLatin1String("zugeordnet");
        const QString wie = fall == QLatin1String("geaendert") || zugeordnet ? QStringLiteral("geändert")
                            : geloescht                        ? QStringLiteral("gelöscht")
                                                               : QStringLiteral("gesperrt");
        const QString log = im.slMessage.join(u'\n');
        QCOMPARE(im.slMessage.size(), 1);
        QVERIFY2(log.startsWith(QStringLiteral("Albers, Anna:  ")) &&
                     log.contains(QStringLiteral("inzwischen an einem anderen Arbeitsplatz ") + wie),
                 qPrintable(log));
        if (schueler) {
            QCOMPARE(im.AnzEditSchueler, 2);
            if (geloescht) {
                // no card left behind for a pupil who is gone, and no new Anna
                QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Albers'")).toInt(), 0);
                QCOMPARE(bei(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID=:I"), x.anna).toInt(), 0);
            } else {
                QCOMPARE(ort(x.anna), fall == QLatin1String("geaendert") ? QStringLiteral("Bremen") : QStringLiteral("Uelzen"));
                QCOMPARE(karte(x.anna), QByteArray("alt"));
            }
        } else {
            // Anna's own data came in; her card is as the other machine left it.
            QCOMPARE(im.AnzEditSchueler, 3);
            QCOMPARE(ort(x.anna), QStringLiteral("Celle"));
            if (geloescht || zugeordnet)
                QCOMPARE(bei(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID=:I"), x.anna).toInt(), 0);
            if (zugeordnet) // Dora keeps the card she was given, as it was
                QCOMPARE(b->scalar(QStringLiteral("SELECT z.Zeugnisdaten FROM Zeugnisse z JOIN Schueler s ON "
                                                  "s.ID=z.SchuelerID WHERE s.GUID='GDORA'"))
                             .toByteArray(),
                         QByteArray("alt"));
            else if (!geloescht)
                QCOMPARE(karte(x.anna), fall == QLatin1String("geaendert") ? QByteArray("anders") : QByteArray("alt"));
        }
        QCOMPARE(im.AnzEditZeugnis, 2);
        QCOMPARE(im.AnzInsertSchueler + im.AnzInsertZeugnis + im.AnzFehler, 0);
        for (int sid : {x.ben, x.cem}) {
            QCOMPARE(ort(sid), QStringLiteral("Celle"));
            const QByteArray neu = karte(sid);
            QVERIFY(neu != QByteArray("alt") && !neu.isEmpty());
        }
        // The summary counts the card or pupil left alone.
        const QString summe = im.Zusammenfassung();
        QVERIFY2(summe.startsWith(QStringLiteral("Datenübernahme aus Klarventa 4 abgeschlossen.")) &&
                     summe.contains(fall == QLatin1String("gesperrt")
                                        ? QStringLiteral("\rGesperrte Zeugnisse (nicht ersetzt): 1")
                                        : QStringLiteral("\rInzwischen an einem anderen Arbeitsplatz geändert oder "
                                                         "gelöscht (nicht überschrieben): 1")),
                 qPrintable(summe));
    }

    // Both machines read a class file with new children at once: the other one
    // reads its whole file once this one has read the school's pupils and holds
    // Anna. Dora and a namesake of another birth date are made once, this
    // machine (whose file writes her name in other letters) finds them, and
    // each gets one card.
    void neueSchueler_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("kv4schueler")}, {QStringLiteral("gleichzeitig")});
    }
    void neueSchueler()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Klasse x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        const auto kinder = [](bool anders) {
            return QList<Person>{Klasse::person("Albers", "Anna", "01.03.2010"),
                                 Klasse::person(anders ? "ADLER" : "Adler", anders ? "dora" : "Dora", "02.02.2010"),
                                 Klasse::person("Adler", "Dora", "03.03.2011")};
        };
        const std::thread::id hier = std::this_thread::get_id();
        std::optional<TKV4Import> ib;
        TKV4Import::NachDemLesen() = [&](int sid) {
            if (std::this_thread::get_id() != hier || ib || sid != x.anna)
                return;
            std::thread([&] {
                std::unique_ptr<db::Connection> c = zweiterArbeitsplatz(a);
                ib.emplace(*c);
                ib->AktuellesSchuljahr = QStringLiteral("2019/2020");
                ib->Einlesen(x.datei(kinder(false)));
                c.reset();
            }).join();
        };
        TKV4Import im = x.import();
        QVERIFY(im.Einlesen(x.datei(kinder(true))));
        TKV4Import::NachDemLesen() = nullptr;
        QVERIFY(ib);
        const QString log = im.slMessage.join(u'\n') + ib->slMessage.join(u'\n');
        QVERIFY2(log.isEmpty(), qPrintable(log));
        // The other machine made both, this one found them.
        QCOMPARE(ib->AnzInsertSchueler, 2);
        QCOMPARE(ib->AnzEditSchueler, 1);
        QCOMPARE(im.AnzInsertSchueler, 0);
        QCOMPARE(im.AnzEditSchueler, 3);
        QCOMPARE(im.AnzFehler + ib->AnzFehler, 0);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 2);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 5);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse z JOIN Schueler s ON s.ID=z.SchuelerID "
                                          "WHERE s.Name='Adler'"))
                     .toInt(),
                 2);
    }

    // The server connection cut in the middle of the class: between two pupils
    // the one offer to connect again comes, and connected again the run goes on;
    // declined, or cut inside a pupil's write, the run stops at that pupil with
    // one German sentence, the pupils after him untried, the summary says what
    // was done, and no engine text is shown.
    void verbindungWeg_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        verbindungsZeile("kv4schueler", "neuVerbinden");
        verbindungsZeile("kv4schueler", "abbrechen");
        verbindungsZeile("kv4zeugnis", "imSchreiben");
    }
    void verbindungWeg()
    {
        QFETCH(QString, weg);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Klasse x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        bool getrennt = false;
        const auto trennen = [&](bool vonBen) {
            if (!vonBen || getrennt)
                return;
            getrennt = true;
            sitzungBeenden(a, *b);
        };
        if (weg == QLatin1String("kv4schueler")) {
            // Ben read, his card not yet: the next read asks at once.
            TKV4Import::NachDemLesen() = [&](int sid) { trennen(sid == x.ben); };
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        } else {
            // Inside Ben's write: nothing can be run again there.
            ZeugnisVorDemSchreiben() = [&](int zid) {
                trennen(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                            .toInt() == x.ben);
            };
        }
        const qsizetype ab = presenter().shown().size();
        TKV4Import im = x.import();
        QVERIFY(im.Einlesen(x.datei()));
        QVERIFY(getrennt);
        const auto ort = [&](int sid) {
            return b->scalar(QStringLiteral("SELECT Geburtsort FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), sid}}).toString();
        };
        const QString summe = im.Zusammenfassung();
        if (neu) {
            QCOMPARE(im.slMessage, QStringList());
            for (int sid : {x.anna, x.ben, x.cem})
                QCOMPARE(ort(sid), QStringLiteral("Celle"));
            QCOMPARE(im.AnzEditZeugnis, 3);
            verbindungVerlorenGesagt(ab);
        } else {
            QCOMPARE(im.slMessage,
                     (QStringList{QStringLiteral("Brandt, Ben:  Verbindung zum Datenbankserver unterbrochen - nicht "
                                                 "eingelesen; der Datenimport wurde angehalten."),
                                  QStringLiteral("Nicht erreicht und nicht eingelesen: 1 weitere Schüler.")}));
            // Anna's step was kept whole; Ben's went back whole; Cem was not tried.
            QCOMPARE(ort(x.anna), QStringLiteral("Celle"));
            QCOMPARE(ort(x.ben), QStringLiteral("Uelzen"));
            QCOMPARE(ort(x.cem), QStringLiteral("Uelzen"));
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE Zeugnisdaten=:D"),
                               {{QStringLiteral("D"), QByteArray("alt")}})
                         .toInt(),
                     2);
            QCOMPARE(summe, QStringLiteral("Datenübernahme aus Klarventa 4 angehalten: Verbindung zum Datenbankserver "
                                           "unterbrochen.\r\rSchüler eingefügt: 0\rSchüler aktualisiert: 1\rZeugnisse "
                                           "eingefügt: 0\rZeugnisse aktualisiert: 1\rNicht eingelesen (Fehler): 1\rNicht "
                                           "erreicht (nicht eingelesen): 1"));
            if (fall == QLatin1String("abbrechen")) {
                verbindungVerlorenGesagt(ab);
            } else {
                // Lost inside a change, nothing was asked; the next statement offers to connect again.
                QCOMPARE(presenter().shown().size(), ab);
                VerbindungVerlorenNeuFragen(); // the user's next click
                presenter().answerButton(1);
                QCOMPARE(a.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
                verbindungVerlorenGesagt(ab);
            }
        }
        // One offer, from the one place every load and save passes.
        QCOMPARE(presenter().instructions().count(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")), 1);
        for (const char *motor : {"terminating", "server closed", "QPSQL", "FATAL"})
            QVERIFY2(!(im.slMessage.join(u'\n') + summe).contains(QLatin1String(motor)), qPrintable(summe));
    }
};

KV_TEST_MAIN(TestKV4ZweiArbeitsplaetze)
#include "tst_kv4zweiarbeitsplaetze.moc"
