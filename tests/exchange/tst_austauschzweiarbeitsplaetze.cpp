// Two machines on one school: the pupil import, the exchange file's settings and
// subjects, and the database's identity leave alone what another machine changed,
// locked or deleted after they read it, and their log names it; a connection cut
// in the middle of a run stops it with one sentence and the offer to connect
// again, the school as the run left it. Both engines, with a second connection
// to the same school database as the other machine.

#include "core/DataRecords.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/ZLZeugnisdatei.h"
#include "lists/documents/ZLDokument.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <tuple>

using namespace kvtest;

namespace {

struct Schule {
    PupilsDB s;
    int anna = 0, ben = 0, cem = 0;
    int de = 0, ma = 0;
    int e1 = 0, e2 = 0;
    int fAnna = 0, fBen = 0; // an excused missed day of each on 07.10.2024
    explicit Schule(SchoolDatabase::Where where) : s(where)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gProg->ReadOnly = false;
        const auto schueler = [&](const char *name, const char *vorname, QDate geb) {
            return s.pupil(QString::fromUtf8(name), QString::fromUtf8(vorname), QStringLiteral("3a"),
                           {{QStringLiteral("Geburtsdatum"), geb}, {QStringLiteral("Ort"), QStringLiteral("Celle")}});
        };
        anna = schueler("Albers", "Anna", QDate(2015, 3, 1));
        ben = schueler("Brandt", "Ben", QDate(2015, 6, 1));
        cem = schueler("Celik", "Cem", QDate(2014, 11, 9));
        db::Connection &c = s.db();
        c.exec(QStringLiteral("DELETE FROM Faecher"));
        de = int(c.insert(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, POS) VALUES ('DE', 'Deutsch', 1)")));
        ma = int(c.insert(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, POS) VALUES ('MA', 'Mathematik', 2)")));
        e1 = int(c.insert(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'E1', 0, 'Alt')")));
        e2 = int(c.insert(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('SCHULE', 'E2', 0, 'Alt')")));
        for (auto [sid, fid] : {std::pair{anna, &fAnna}, std::pair{ben, &fBen}})
            *fid = int(c.insert(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, "
                                               "VSP_E, VSP_UE) VALUES (:S, :D, 1, 0, 0, 0, 0, 0)"),
                                {{QStringLiteral("S"), sid}, {QStringLiteral("D"), QDate(2024, 10, 7)}}));
    }
    QVariant wert(const QString &sql, int id) { return s.db().scalar(sql, {{QStringLiteral("I"), id}}); }
};

// An exchange file with the school's settings E1, E2 and the subjects DE, MA, all new values.
QString austauschDatei(const QTemporaryDir &dir)
{
    const QString pfad = dir.filePath(QStringLiteral("schule.kvdat"));
    TAustauschDateiNeu neu(pfad, QString());
    const TAustauschTabelle &e = *AustauschTabelle(QStringLiteral("Einstellungen"));
    const TAustauschTabelle &f = *AustauschTabelle(QStringLiteral("Faecher"));
    neu.DB().exec(e.CreateSQL());
    neu.DB().exec(f.CreateSQL());
    for (const char *name : {"E1", "E2"})
        AustauschZeileEinfuegen(neu.DB(), e,
                                {{QStringLiteral("Kategorie"), QStringLiteral("SCHULE")},
                                 {QStringLiteral("Name"), QString::fromLatin1(name)},
                                 {QStringLiteral("Typ"), 0},
                                 {QStringLiteral("VS"), QStringLiteral("Neu")}});
    for (const auto &[kz, bez, pos] : {std::tuple{"DE", "Deutsch neu", 1}, std::tuple{"MA", "Mathematik neu", 2}})
        AustauschZeileEinfuegen(neu.DB(), f,
                                {{QStringLiteral("Name"), QString::fromLatin1(kz)},
                                 {QStringLiteral("Bezeichnung"), QString::fromUtf8(bez)},
                                 {QStringLiteral("POS"), pos}});
    if (!neu.Fertigstellen())
        qFatal("exchange file not written");
    return pfad;
}

// An exchange file with the three pupils, each now living in Köln, and the missed
// day of Anna and Ben on 07.10.2024 corrected to unexcused; mitNeuem: first of all
// Adler, Dora, a child new here.
QString schuelerAustauschDatei(const QTemporaryDir &dir, bool mitNeuem = false)
{
    const QString pfad = dir.filePath(QStringLiteral("schueler.kvdat"));
    TAustauschDateiNeu neu(pfad, QString());
    const TAustauschTabelle &s = *AustauschTabelle(QStringLiteral("Schueler"));
    const TAustauschTabelle &f = *AustauschTabelle(QStringLiteral("Fehlzeiten"));
    neu.DB().exec(s.CreateSQL());
    neu.DB().exec(f.CreateSQL());
    QList<std::tuple<const char *, const char *, QDate>> kinder{{"Albers", "Anna", QDate(2015, 3, 1)},
                                                                {"Brandt", "Ben", QDate(2015, 6, 1)},
                                                                {"Celik", "Cem", QDate(2014, 11, 9)}};
    if (mitNeuem)
        kinder.prepend({"Adler", "Dora", QDate(2015, 2, 2)});
    for (const auto &[name, vorname, geb] : std::as_const(kinder)) {
        AustauschZeileEinfuegen(neu.DB(), s,
                                {{QStringLiteral("Name"), QString::fromUtf8(name)},
                                 {QStringLiteral("Vorname"), QString::fromUtf8(vorname)},
                                 {QStringLiteral("Geburtsdatum"), geb},
                                 {QStringLiteral("Klasse"), QStringLiteral("3a")},
                                 {QStringLiteral("Ort"), QStringLiteral("K\u00F6ln")}});
        if (qstrcmp(name, "Celik") != 0 && qstrcmp(name, "Adler") != 0)
            AustauschZeileEinfuegen(neu.DB(), f,
                                    {{QStringLiteral("SNAME"), QString::fromUtf8(name)},
                                     {QStringLiteral("SVORNAME"), QString::fromUtf8(vorname)},
                                     {QStringLiteral("SGEBDATUM"), geb},
                                     {QStringLiteral("Datum"), QDate(2024, 10, 7)},
                                     {QStringLiteral("FTG_E"), 0},
                                     {QStringLiteral("FTG_UE"), 1}});
    }
    if (!neu.Fertigstellen())
        qFatal("exchange file not written");
    return pfad;
}

// The pupil import's rows: the three pupils, each now living in Köln.
std::pair<std::unique_ptr<TImportStaging>, QList<qint64>> schuelerDatei()
{
    auto st = NeueSchuelerImportStaging();
    if (!st->Oeffnen())
        qFatal("staging not opened");
    QList<qint64> zeilen;
    for (const auto &[name, vorname, geb] :
         {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)}, std::tuple{"Brandt", "Ben", QDate(2015, 6, 1)},
          std::tuple{"Celik", "Cem", QDate(2014, 11, 9)}})
        zeilen << st->Einfuegen({{QStringLiteral("M"), true},
                                 {QStringLiteral("Name"), QString::fromUtf8(name)},
                                 {QStringLiteral("Vorname"), QString::fromUtf8(vorname)},
                                 {QStringLiteral("Geburtsdatum"), geb},
                                 {QStringLiteral("Ort"), QStringLiteral("K\u00F6ln")}});
    return {std::move(st), zeilen};
}

// What the other machine does to Anna, setting E1 or subject DE; false when the
// engine kept it waiting until the first machine was done.
bool andererArbeitsplatz(db::Connection &b, const QString &weg, const QString &fall, const Schule &x)
{
    const auto tun = [&](const QString &sql, int id) {
        b.exec(sql, {{QStringLiteral("I"), id}});
    };
    try {
        db::Transaction t(b);
        if (weg == QLatin1String("schuelerimport") || weg == QLatin1String("austauschschueler")) {
            if (fall == QLatin1String("geaendert"))
                tun(QStringLiteral("UPDATE Schueler SET Ort='Bremen' WHERE ID=:I"), x.anna);
            else if (fall == QLatin1String("gesperrt"))
                b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"),
                       {{QStringLiteral("L"), true}, {QStringLiteral("I"), x.anna}});
            else
                tun(QStringLiteral("DELETE FROM Schueler WHERE ID=:I"), x.anna);
        } else if (weg == QLatin1String("zeugnisdatei")) {
            tun(fall == QLatin1String("geaendert") ? QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten='anders' WHERE "
                                                                    "SchuelerID=:I")
                                                   : QStringLiteral("UPDATE Zeugnisse SET MLock=1 WHERE SchuelerID=:I"),
                x.anna);
        } else if (weg == QLatin1String("austauschfehlzeiten")) {
            tun(QStringLiteral("UPDATE Fehlzeiten SET Grund_T='Arzt' WHERE ID=:I"), x.fAnna);
        } else if (weg == QLatin1String("austauscheinstellungen")) {
            tun(fall == QLatin1String("geaendert") ? QStringLiteral("UPDATE Einstellungen SET VS='Anders' WHERE ID=:I")
                                                   : QStringLiteral("DELETE FROM Einstellungen WHERE ID=:I"),
                x.e1);
        } else if (weg == QLatin1String("austauschfaecher")) {
            tun(fall == QLatin1String("geaendert") ? QStringLiteral("UPDATE Faecher SET Bezeichnung='Deutsch B' WHERE ID=:I")
                                                   : QStringLiteral("DELETE FROM Faecher WHERE ID=:I"),
                x.de);
        } else {
            b.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, Typ, VS) VALUES ('DATEI', "
                                  "'DatenbankGUID', 0, '{ANDERER-ARBEITSPLATZ}')"));
        }
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// A report-card file of another school with the class's cards, read here: first
// Adler, Dora, a child new here with cards of two half-years; Anna by name and
// birth date; Ben as "BRANDT" without birth date; Cem. Each pupil with that
// school's ID and GUID; the cards here older than those of the file.
QList<QSqlRecord> fremdeKlassendatei(Schule &x, const QTemporaryDir &dir)
{
    db::Connection &a = x.s.db();
    const int dora = x.s.pupil(QStringLiteral("Adler"), QStringLiteral("Dora"), QStringLiteral("3a"),
                               {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)}});
    const auto karte = [&](int sid, const char *sj, int hj) {
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, Formulartyp, "
                              "GUID, Zeugnisdaten) SELECT ID, Name, Vorname, :SJ, :HJ, Klasse, 'KVZ', 'G' || ID || :SJ || "
                              ":HJ, 'datei' FROM Schueler WHERE ID=:I"),
               {{QStringLiteral("I"), sid}, {QStringLiteral("SJ"), QLatin1String(sj)}, {QStringLiteral("HJ"), hj}});
    };
    for (int sid : {dora, x.anna, x.ben, x.cem})
        karte(sid, "2024/2025", 1);
    karte(dora, "2023/2024", 2);
    const QString pfad = dir.filePath(QStringLiteral("fremd.kvx"));
    TZeugnisdateiAuswahl auswahl;
    auswahl.Klasse = QStringLiteral("<Alle>");
    if (ZeugnisdateiSchreiben(a, auswahl, pfad, QStringLiteral("k")) != 5 || !SchuelerLoeschenWennFrei(a, dora))
        qFatal("report-card file not written");
    a.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten='alt'"));
    std::optional<QList<QSqlRecord>> zeilen =
        ZeugnisdateiLesen(pfad, [] { return std::optional<QString>(QStringLiteral("k")); });
    if (!zeilen)
        qFatal("report-card file not read");
    for (QSqlRecord &r : *zeilen) {
        const int id = r.value(QStringLiteral("ID")).toInt();
        r.setValue(QStringLiteral("ID"), 9000 + id);
        r.setValue(QStringLiteral("GUID"), QStringLiteral("{FREMD-%1}").arg(id));
        // Another school's file carries that school's identity, not this one's.
        r.setValue(QStringLiteral("DBKennung"), QStringLiteral("{FREMDE-SCHULE}"));
        if (id == x.ben)
            for (const char *s : {"Name", "ZG_Name"})
                r.setValue(QLatin1String(s), QStringLiteral("BRANDT"));
        if (id == x.ben)
            for (const char *s : {"Geburtsdatum", "ZG_Geburtsdatum"})
                r.setValue(QLatin1String(s), QVariant());
    }
    return *zeilen;
}

// The other machine's read of the same file, on a thread of its own with its own
// connection to the school, started while this machine's read is under way; this
// one goes on once the other reported progress (or its wait), or is done, or after
// hoechstens ms.
class AndererLeser {
public:
    ~AndererLeser() { fertigWarten(); }
    void starten(db::Connection &a, const std::function<void(db::Connection &c, std::atomic<int> &meldungen)> &lesen,
                 qint64 hoechstens)
    {
        FGestartet = true;
        FFaden = std::thread([this, &a, lesen] {
            std::unique_ptr<db::Connection> c = zweiterArbeitsplatz(a);
            lesen(*c, FMeldungen);
            c.reset();
            FFertig = true;
        });
        QElapsedTimer uhr;
        uhr.start();
        while (FMeldungen == 0 && !FFertig && uhr.elapsed() < hoechstens)
            QThread::msleep(20);
    }
    void fertigWarten()
    {
        if (FFaden.joinable())
            FFaden.join();
    }
    bool gestartet() const { return FGestartet; }
    bool fertig() const { return FFertig; }

private:
    std::thread FFaden;
    std::atomic<int> FMeldungen{0};
    std::atomic<bool> FFertig{false};
    bool FGestartet = false;
};

// The class's cards of 2024/2025-1 written into a report-card file at pfad, the
// cards here made older ("alt") since: the file's rows, or none when it cannot be
// written or read back.
std::optional<QList<QSqlRecord>> klassendateiNeuerAlsHier(db::Connection &a, const Schule &x, const QString &pfad)
{
    for (int sid : {x.anna, x.ben, x.cem})
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                              "Formulartyp, GUID, Zeugnisdaten) SELECT ID, Name, Vorname, '2024/2025', 1, "
                              "Klasse, 'KVZ', 'G' || ID, 'datei' FROM Schueler WHERE ID=:I"),
               {{QStringLiteral("I"), sid}});
    TZeugnisdateiAuswahl auswahl;
    auswahl.Schuljahr = QStringLiteral("2024/2025");
    auswahl.Halbjahr = 1;
    auswahl.Klasse = QStringLiteral("<Alle>");
    if (ZeugnisdateiSchreiben(a, auswahl, pfad, QStringLiteral("k")) != 3)
        return std::nullopt;
    a.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten='alt'"));
    return ZeugnisdateiLesen(pfad, [] { return std::optional<QString>(QStringLiteral("k")); });
}

QSet<int> alleZeilen(const QList<QSqlRecord> &zeilen)
{
    QSet<int> alle;
    for (int i = 0; i < zeilen.size(); ++i)
        alle.insert(i);
    return alle;
}

} // namespace

class TestAustauschZweiArbeitsplaetze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        TSchuelerUebernahme::NachDemLesen() = nullptr;
        TDatenaustauschImport::NachDemLesen() = nullptr;
        TZeugnisdateiImport::NachDemLesen() = nullptr;
        DatenbankKennungNachDemLesen() = nullptr;
        presenter().clear();
    }

    // Each writer with the other machine acting between its read and its write:
    // what the other machine saved, locked or deleted holds, the log names it,
    // and the rest of the run is written.
    void zwischendurch_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("schuelerimport")},
                                 {QStringLiteral("geaendert"), QStringLiteral("gesperrt"), QStringLiteral("geloescht")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("austauscheinstellungen"), QStringLiteral("austauschfaecher")},
                                        {QStringLiteral("geaendert"), QStringLiteral("geloescht")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("datenbankkennung")}, {QStringLiteral("gleichzeitig")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("austauschschueler")},
                                        {QStringLiteral("geaendert"), QStringLiteral("gesperrt"), QStringLiteral("geloescht")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("austauschfehlzeiten")}, {QStringLiteral("geaendert")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("zeugnisdatei")},
                                        {QStringLiteral("geaendert"), QStringLiteral("gesperrt")});
    }
    void zwischendurch()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        std::optional<bool> bFertig; // set once the other machine acted: whether its change was kept
        const auto handeln = [&] {
            if (!bFertig)
                bFertig = andererArbeitsplatz(*b, weg, fall, x);
        };
        const bool geloescht = fall == QLatin1String("geloescht");
        // Read on the other machine's connection.
        const auto bei = [&](const QString &sql, int id) { return b->scalar(sql, {{QStringLiteral("I"), id}}); };

        if (weg == QLatin1String("schuelerimport")) {
            TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
                if (sid == x.anna)
                    handeln();
            };
            auto [st, zeilen] = schuelerDatei();
            TSchuelerUebernahme u(a, *st);
            QList<TSchuelerUebernahme::Ergebnis> erg;
            for (qint64 z : zeilen)
                erg << u.MergeImportedSchueler(z);
            QVERIFY2(bFertig, "the other machine never came between read and write");
            QVERIFY(*bFertig); // nothing holds the pupil between the import's read and its write
            using E = TSchuelerUebernahme::Ergebnis;
            QCOMPARE(erg, (QList<E>{fall == QLatin1String("geaendert") ? E::Geaendert
                                    : geloescht                        ? E::Geloescht
                                                                       : E::Gesperrt,
                                    E::Uebernommen, E::Uebernommen}));
            const QString log = u.Protokoll.join(u'\n');
            QVERIFY2(log.contains(QStringLiteral("Albers, Anna")) &&
                         log.contains(QStringLiteral("anderen Arbeitsplatz ") +
                                      (fall == QLatin1String("geaendert") ? QStringLiteral("ge\u00E4ndert")
                                       : geloescht                        ? QStringLiteral("gel\u00F6scht")
                                                                          : QStringLiteral("gesperrt"))),
                     qPrintable(log));
            if (geloescht)
                QCOMPARE(x.s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Albers'")).toInt(), 0);
            else
                QCOMPARE(bei(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I"), x.anna).toString(),
                         fall == QLatin1String("geaendert") ? QStringLiteral("Bremen") : QStringLiteral("Celle"));
            for (int sid : {x.ben, x.cem})
                QCOMPARE(bei(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I"), sid).toString(), QStringLiteral("K\u00F6ln"));
            // The refused row stays marked, to be taken once more.
            QCOMPARE(st->DB().scalar(QStringLiteral("SELECT MImport FROM %1 WHERE ID=:I").arg(st->Tabelle()),
                                     {{QStringLiteral("I"), zeilen.first()}})
                         .toInt(),
                     0);
            return;
        }
        if (weg == QLatin1String("zeugnisdatei")) {
            // The class's cards in a report-card file; here they are older meanwhile.
            const auto dokument = [&](int sid) {
                return bei(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:I"), sid).toByteArray();
            };
            QTemporaryDir dir;
            const auto zeilen = klassendateiNeuerAlsHier(a, x, dir.filePath(QStringLiteral("klasse.kvx")));
            QVERIFY(zeilen);
            const int zAnna = bei(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID=:I"), x.anna).toInt();
            TZeugnisdateiImport::NachDemLesen() = [&](int zid) {
                if (zid == zAnna)
                    handeln();
            };
            TZeugnisdateiImport im(a);
            QSet<int> alle;
            for (int i = 0; i < zeilen->size(); ++i)
                alle.insert(i);
            im.Einlesen(*zeilen, alle);
            TZeugnisdateiImport::NachDemLesen() = nullptr;
            const QString log = im.slMessage.join(u'\n');
            QVERIFY2(bFertig, "the other machine never came between read and write");
            qInfo("the other machine's change was %s", *bFertig ? "kept" : "kept waiting");
            QVERIFY2(*bFertig || !server, "the server kept the other machine waiting");
            if (*bFertig) {
                QCOMPARE(dokument(x.anna), fall == QLatin1String("geaendert") ? QByteArray("anders") : QByteArray("alt"));
                QVERIFY2(log.contains(fall == QLatin1String("geaendert")
                                          ? QStringLiteral("inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert - nicht ersetzt")
                                          : QStringLiteral("gesperrt - nicht ersetzt")),
                         qPrintable(log));
                QCOMPARE(im.AnzEditZeugnis, 2);
            } else {
                QCOMPARE(dokument(x.anna), QByteArray("datei"));
            }
            for (int sid : {x.ben, x.cem})
                QCOMPARE(dokument(sid), QByteArray("datei"));
            return;
        }
        if (weg == QLatin1String("austauschschueler") || weg == QLatin1String("austauschfehlzeiten")) {
            const bool fehlzeiten = weg == QLatin1String("austauschfehlzeiten");
            TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
                if (tabelle == (fehlzeiten ? QLatin1String("Fehlzeiten") : QLatin1String("Schueler")))
                    handeln();
            };
            QTemporaryDir dir;
            const QString pfad = schuelerAustauschDatei(dir);
            auto datei = AustauschDateiOeffnen(pfad, QString());
            TDatenaustauschImport im(a, *datei);
            (fehlzeiten ? im.Optionen.Fehlzeiten : im.Optionen.Schuelerdaten) = true;
            im.Optionen.SchuelerModus = 1;
            im.Einlesen(pfad);
            datei.reset();
            const QString log = im.Protokoll.join(u'\n');
            QVERIFY2(bFertig, "the other machine never came between read and write");
            qInfo("the other machine's change was %s", *bFertig ? "kept" : "kept waiting");
            QVERIFY2(*bFertig || !server, "the server kept the other machine waiting");
            const QString sql = fehlzeiten ? QStringLiteral("SELECT COALESCE(Grund_T, '') || '/' || CAST(FTG_UE AS "
                                                            "INTEGER) FROM Fehlzeiten WHERE ID=:I")
                                           : QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I");
            if (*bFertig) {
                // What the other machine did holds and is named; nothing comes back, no day is doubled.
                const QString wie = fall == QLatin1String("geaendert") ? QStringLiteral("ge\u00E4ndert")
                                    : geloescht                        ? QStringLiteral("gel\u00F6scht")
                                                                       : QStringLiteral("gesperrt");
                QVERIFY2(log.contains(fehlzeiten ? QStringLiteral("Fehlzeit: Albers, Anna")
                                                 : QStringLiteral("Sch\u00FClerdaten: Albers, Anna")) &&
                             log.contains(QStringLiteral("anderen Arbeitsplatz ") + wie),
                         qPrintable(log));
                if (geloescht)
                    QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Albers'")).toInt(), 0);
                else
                    QCOMPARE(bei(sql, fehlzeiten ? x.fAnna : x.anna).toString(),
                             fehlzeiten                         ? QStringLiteral("Arzt/0")
                             : fall == QLatin1String("geaendert") ? QStringLiteral("Bremen")
                                                                  : QStringLiteral("Celle"));
            } else {
                // SQLite let the other machine wait while the read held the school: the file's values came in.
                QCOMPARE(bei(sql, fehlzeiten ? x.fAnna : x.anna).toString(),
                         fehlzeiten ? QStringLiteral("/1") : QStringLiteral("K\u00F6ln"));
            }
            if (fehlzeiten) {
                QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten WHERE SchuelerID=:S"),
                                   {{QStringLiteral("S"), x.anna}})
                             .toInt(),
                         1);
                QCOMPARE(bei(sql, x.fBen).toString(), QStringLiteral("/1"));
            } else {
                for (int sid : {x.ben, x.cem})
                    QCOMPARE(bei(sql, sid).toString(), QStringLiteral("K\u00F6ln"));
            }
            return;
        }
        if (weg == QLatin1String("datenbankkennung")) {
            a.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie='DATEI' AND Name='DatenbankGUID'"));
            DatenbankKennungNachDemLesen() = handeln;
            const QString kennung = DatenbankKennung(a, true);
            QVERIFY2(bFertig, "the other machine never came between read and write");
            if (*bFertig)
                QCOMPARE(kennung, QStringLiteral("{ANDERER-ARBEITSPLATZ}"));
            // One identity, the same on both machines.
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie='DATEI' AND "
                                              "Name='DatenbankGUID'"))
                         .toInt(),
                     1);
            QCOMPARE(DatenbankKennung(*b, false), kennung);
            return;
        }

        const bool einstellungen = weg == QLatin1String("austauscheinstellungen");
        TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
            if (tabelle == (einstellungen ? QLatin1String("Einstellungen") : QLatin1String("Faecher")))
                handeln();
        };
        QTemporaryDir dir;
        const QString pfad = austauschDatei(dir);
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(a, *datei);
        im.Optionen.Schuldaten = true;
        im.Einlesen(pfad);
        datei.reset();
        const QString log = im.Protokoll.join(u'\n');
        QVERIFY2(bFertig, "the other machine never came between read and write");
        qInfo("the other machine's change was %s", *bFertig ? "kept" : "kept waiting");
        const QString eins = einstellungen ? QStringLiteral("SELECT VS FROM Einstellungen WHERE ID=:I")
                                           : QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE ID=:I");
        const int id1 = einstellungen ? x.e1 : x.de;
        if (!*bFertig) {
            // SQLite let the other machine wait while the read held the school: the file's values came in.
            QVERIFY2(!server, "the server kept the other machine waiting");
            QCOMPARE(bei(eins, id1).toString(), einstellungen ? QStringLiteral("Neu") : QStringLiteral("Deutsch neu"));
        } else {
            if (geloescht)
                QCOMPARE(b->scalar(einstellungen ? QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Name='E1'")
                                                 : QStringLiteral("SELECT COUNT(*) FROM Faecher WHERE Name='DE'"))
                             .toInt(),
                         0);
            else
                QCOMPARE(bei(eins, id1).toString(), einstellungen ? QStringLiteral("Anders") : QStringLiteral("Deutsch B"));
            QVERIFY2(log.contains(einstellungen ? QStringLiteral("Einstellung: E1") : QStringLiteral("Fach: DE")) &&
                         log.contains(QStringLiteral("anderen Arbeitsplatz ") +
                                      (geloescht ? QStringLiteral("gel\u00F6scht") : QStringLiteral("ge\u00E4ndert"))),
                     qPrintable(log));
        }
        // The rest of the part is written, and counted.
        QCOMPARE(bei(QStringLiteral("SELECT VS FROM Einstellungen WHERE ID=:I"), x.e2).toString(), QStringLiteral("Neu"));
        QCOMPARE(bei(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE ID=:I"), x.ma).toString(),
                 QStringLiteral("Mathematik neu"));
        QVERIFY2(log.contains(QStringLiteral("Einstellungen und Schuldaten eingelesen (%1)")
                                  .arg(einstellungen && *bFertig ? 1 : 2)) &&
                     log.contains(QStringLiteral("F\u00E4cherliste eingelesen (%1)").arg(!einstellungen && *bFertig ? 1 : 2)),
                 qPrintable(log));
    }

    // The exchange file's notes over the school's: a note the other machine saves or
    // deletes between the read's lookup and its write keeps what the other machine
    // did, and the log names it; the file's other note is written. Only the server
    // lets another machine in there: on a school file the read holds the file.
    void austauschDokumente_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        for (const char *f : {"geaendert", "geloescht"})
            QTest::newRow(qPrintable(QStringLiteral("austauschdokumente %1 postgres").arg(QLatin1String(f))))
                << QStringLiteral("austauschdokumente") << QString::fromLatin1(f) << true;
    }
    void austauschDokumente()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const auto notiz = [&](const char *guid, const QString &text) {
            return int(a.insert(QStringLiteral("INSERT INTO Dokumente (GUID, PID, Typ, Bezeichnung, Bemerkung, DatumE) "
                                               "VALUES (:G, :P, 'NOTIZ', :B, :M, :D)"),
                                {{QStringLiteral("G"), QString::fromLatin1(guid)},
                                 {QStringLiteral("P"), x.anna},
                                 {QStringLiteral("B"), QString::fromLatin1(guid)},
                                 {QStringLiteral("M"), text},
                                 {QStringLiteral("D"), QDate(2024, 11, 5)}}));
        };
        const int eins = notiz("{DOK-1}", QStringLiteral("aus der Datei"));
        const int zwei = notiz("{DOK-2}", QStringLiteral("aus der Datei 2"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("notizen.kvdat"));
        {
            TDatenaustauschExport ex(a);
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Dokumente = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));
        }
        for (int id : {eins, zwei})
            a.exec(QStringLiteral("UPDATE Dokumente SET Bemerkung='hier' WHERE ID=:I"), {{QStringLiteral("I"), id}});
        const bool geloescht = fall == QLatin1String("geloescht");
        bool gehandelt = false;
        TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
            if (tabelle != QLatin1String("Dokumente") || gehandelt)
                return;
            gehandelt = true;
            if (geloescht)
                QCOMPARE(b->exec(QStringLiteral("DELETE FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), eins}}), 1);
            else
                QCOMPARE(b->exec(QStringLiteral("UPDATE Dokumente SET Bemerkung='vom Sekretariat' WHERE ID=:I"),
                                 {{QStringLiteral("I"), eins}}),
                         1);
        };
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(a, *datei);
        im.Optionen.Dokumente = true;
        im.Einlesen(pfad);
        datei.reset();
        const QString log = im.Protokoll.join(u'\n');
        QVERIFY(gehandelt);
        const auto bemerkung = [&](int id) {
            return b->scalar(QStringLiteral("SELECT Bemerkung FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}});
        };
        if (geloescht)
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE GUID='{DOK-1}'")).toInt(), 0);
        else
            QCOMPARE(bemerkung(eins).toString(), QStringLiteral("vom Sekretariat"));
        QVERIFY2(log.contains(QStringLiteral("Dokument: Albers, Anna")) &&
                     log.contains(QStringLiteral("anderen Arbeitsplatz ") +
                                  (geloescht ? QStringLiteral("gel\u00F6scht") : QStringLiteral("ge\u00E4ndert"))),
                 qPrintable(log));
        QCOMPARE(bemerkung(zwei).toString(), QStringLiteral("aus der Datei 2"));
    }

    // The report-card file's pupils with another machine at work: two machines
    // reading the same file at once make the new child once, and the second puts
    // its cards on him (or its wait is stopped, with nothing of it kept); a pupil
    // found here whom the other machine deleted, locked or named otherwise
    // after the pupils were read keeps what it did, and gets no cards of a ghost.
    void neueSchueler_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("zeugnisdateischueler")},
                                 {QStringLiteral("gleichzeitig"), QStringLiteral("wartenAbgebrochen"),
                                  QStringLiteral("geloescht"), QStringLiteral("gesperrt"), QStringLiteral("geaendert")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("austauschschueler")}, {QStringLiteral("wartenAbgebrochen")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("schuelerimport")},
                                        {QStringLiteral("gleichzeitig"), QStringLiteral("wartenAbgebrochen")});
    }
    void neueSchueler()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        QTemporaryDir dir;
        if (weg == QLatin1String("schuelerimport") && fall == QLatin1String("wartenAbgebrochen")) {
            // Another machine makes pupils for as long as this one waits to make
            // Dora; the user stops the wait: she is not made, the row stays to be
            // taken later, and the log says why.
            auto st = NeueSchuelerImportStaging();
            QVERIFY(st->Oeffnen());
            const qint64 zeile = st->Einfuegen({{QStringLiteral("M"), true},
                                                {QStringLiteral("Name"), QStringLiteral("Adler")},
                                                {QStringLiteral("Vorname"), QStringLiteral("Dora")},
                                                {QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)}});
            std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
            QVERIFY(SchuelerEinlesenBeginnen(*b, [] { return false; }));
            db::Transaction haelt(*b, std::adopt_lock);
            TSchuelerUebernahme u(a, *st);
            int gefragt = 0;
            u.Weiter = [&] { return ++gefragt < 2; };
            QCOMPARE(u.MergeImportedSchueler(zeile), TSchuelerUebernahme::Ergebnis::Fehler);
            QCOMPARE(gefragt, 2);
            QCOMPARE(u.Protokoll, QStringList{QStringLiteral("Adler, Dora (02.02.2015): abgebrochen, w\u00E4hrend ein "
                                                             "anderer Arbeitsplatz Sch\u00FCler anlegte \u2013 nicht "
                                                             "\u00FCbernommen.")});
            haelt.commit();
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 0);
            QCOMPARE(st->DB().scalar(QStringLiteral("SELECT MImport FROM %1 WHERE ID=:I").arg(st->Tabelle()),
                                     {{QStringLiteral("I"), zeile}})
                         .toInt(),
                     0);
            // Once the other machine is done, the next try makes her.
            QCOMPARE(u.MergeImportedSchueler(zeile), TSchuelerUebernahme::Ergebnis::Neu);
            return;
        }
        if (weg == QLatin1String("schuelerimport")) {
            // Both machines take the same list over, pupil by pupil: the other one
            // runs its whole list once this one has read the school's pupils and
            // holds Anna. Dora and a namesake of another birth date are new; this
            // machine's list writes her name in other letters.
            const auto uebernehmen = [&](db::Connection &c, bool anders, QStringList &log) {
                auto st = NeueSchuelerImportStaging();
                if (!st->Oeffnen())
                    qFatal("staging not opened");
                QList<qint64> zeilen;
                for (const auto &[name, vorname, geb] :
                     {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)},
                      std::tuple{anders ? "ADLER" : "Adler", anders ? "dora" : "Dora", QDate(2015, 2, 2)},
                      std::tuple{"Adler", "Dora", QDate(2016, 3, 3)}})
                    zeilen << st->Einfuegen({{QStringLiteral("M"), true},
                                             {QStringLiteral("Name"), QString::fromLatin1(name)},
                                             {QStringLiteral("Vorname"), QString::fromLatin1(vorname)},
                                             {QStringLiteral("Geburtsdatum"), geb},
                                             {QStringLiteral("Ort"), QStringLiteral("K\u00F6ln")}});
                TSchuelerUebernahme u(c, *st);
                QList<TSchuelerUebernahme::Ergebnis> erg;
                for (qint64 z : zeilen)
                    erg << u.MergeImportedSchueler(z);
                log = u.Protokoll;
                return erg;
            };
            const std::thread::id hier = std::this_thread::get_id();
            AndererLeser anderer;
            QList<TSchuelerUebernahme::Ergebnis> bErg;
            QStringList aLog, bLog;
            TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
                if (std::this_thread::get_id() != hier || anderer.gestartet() || sid != x.anna)
                    return;
                anderer.starten(
                    a, [&](db::Connection &c, std::atomic<int> &) { bErg = uebernehmen(c, false, bLog); }, 20'000);
                anderer.fertigWarten();
            };
            const QList<TSchuelerUebernahme::Ergebnis> aErg = uebernehmen(a, true, aLog);
            TSchuelerUebernahme::NachDemLesen() = nullptr;
            QVERIFY2(anderer.fertig(), qPrintable(aLog.join(u'\n')));
            using E = TSchuelerUebernahme::Ergebnis;
            // The other machine made both; this one found them and made nobody again.
            QCOMPARE(bErg, (QList<E>{E::Uebernommen, E::Neu, E::Neu}));
            QCOMPARE(aErg, (QList<E>{E::Uebernommen, E::Uebernommen, E::Uebernommen}));
            QVERIFY2(aLog.isEmpty() && bLog.isEmpty(), qPrintable(aLog.join(u'\n') + bLog.join(u'\n')));
            std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 2);
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 5);
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='ADLER'")).toInt(), 0);
            return;
        }
        if (weg == QLatin1String("austauschschueler")) {
            // The exchange file's pupils take the same turns: the other machine's read,
            // started while this one has made Dora, waits, and is stopped while it does.
            const QString pfad = schuelerAustauschDatei(dir, true);
            const auto lesen = [&](db::Connection &c, QStringList &log) {
                auto datei = AustauschDateiOeffnen(pfad, QString());
                TDatenaustauschImport im(c, *datei);
                im.Optionen.Schuelerdaten = true;
                im.Optionen.SchuelerModus = 1;
                im.Einlesen(pfad);
                log = im.Protokoll;
                log << im.Zusammenfassung();
                return im.Abgebrochen();
            };
            std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
            std::optional<bool> bAbgebrochen;
            QStringList aLog, bLog;
            TDatenaustauschImport::NachDemLesen() = [&](const QString &) {
                if (bAbgebrochen)
                    return;
                TZLFortschritt::TestAbbruchNach(2);
                bAbgebrochen = lesen(*b, bLog);
            };
            QVERIFY(!lesen(a, aLog));
            TDatenaustauschImport::NachDemLesen() = nullptr;
            QVERIFY(bAbgebrochen);
            QVERIFY2(*bAbgebrochen, qPrintable(bLog.join(u'\n')));
            for (const QString &name : {QStringLiteral("Adler"), QStringLiteral("Albers"), QStringLiteral("locked"),
                                        QStringLiteral("Fehler")})
                QVERIFY2(!bLog.join(u'\n').contains(name), qPrintable(bLog.join(u'\n')));
            QVERIFY2(aLog.join(u'\n').contains(QStringLiteral("Adler")), qPrintable(aLog.join(u'\n')));
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 1);
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 4);
            return;
        }
        const QList<QSqlRecord> zeilen = fremdeKlassendatei(x, dir);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const auto zahl = [&](const QString &sql, int id = 0) {
            return b->scalar(sql, {{QStringLiteral("I"), id}}).toInt();
        };
        const auto keinMotorText = [](const QString &log) {
            for (const char *motor : {"locked", "lock timeout", "Sperre", "QSQLITE", "QPSQL", "ERROR", "FEHLER"})
                QVERIFY2(!log.contains(QLatin1String(motor)), qPrintable(log));
        };
        const QString guidCem =
            b->scalar(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), x.cem}}).toString();
        TZeugnisdateiImport im(a);

        if (fall == QLatin1String("gleichzeitig") || fall == QLatin1String("wartenAbgebrochen")) {
            const bool abbrechen = fall == QLatin1String("wartenAbgebrochen");
            // The other machine starts its read of the same file while this one has
            // made Dora and holds the next card it read.
            const std::thread::id hier = std::this_thread::get_id();
            AndererLeser anderer;
            QList<int> bStaende;
            QStringList bLog;
            QString bZusammenfassung;
            int bSchuelerNeu = -1, bZeugnisseNeu = -1, bZeugnisseErsetzt = -1, bFehler = -1;
            TZeugnisdateiImport::NachDemLesen() = [&](int) {
                if (std::this_thread::get_id() != hier || anderer.gestartet() || !bStaende.isEmpty())
                    return;
                if (abbrechen) {
                    // The user stops the wait at once.
                    TZeugnisdateiImport ib(*b);
                    ib.Einlesen(zeilen, alleZeilen(zeilen), [&](int n) {
                        bStaende << n;
                        return bStaende.size() < 2;
                    });
                    bLog = ib.slMessage;
                    bZusammenfassung = ib.Zusammenfassung();
                    QVERIFY(ib.Abgebrochen);
                    return;
                }
                anderer.starten(
                    a,
                    [&](db::Connection &c, std::atomic<int> &meldungen) {
                        TZeugnisdateiImport ib(c);
                        ib.Einlesen(zeilen, alleZeilen(zeilen), [&](int) {
                            ++meldungen;
                            return true;
                        });
                        bLog = ib.slMessage;
                        bZusammenfassung = ib.Zusammenfassung();
                        bSchuelerNeu = ib.AnzInsertSchueler;
                        bZeugnisseNeu = ib.AnzInsertZeugnis;
                        bZeugnisseErsetzt = ib.AnzEditZeugnis;
                        bFehler = ib.AnzFehler + ib.AnzGesperrt + ib.AnzNichtVorhanden;
                    },
                    20'000);
            };
            im.Einlesen(zeilen, alleZeilen(zeilen));
            TZeugnisdateiImport::NachDemLesen() = nullptr;
            anderer.fertigWarten();
            QVERIFY(anderer.gestartet() || !bStaende.isEmpty());
            const QString log = im.slMessage.join(u'\n');
            // This machine read the whole file: Dora made, her two cards, the others' cards replaced.
            QCOMPARE(im.AnzInsertSchueler, 1);
            QCOMPARE(im.AnzInsertZeugnis, 2);
            QCOMPARE(im.AnzEditZeugnis, 3);
            QVERIFY2(log.contains(QStringLiteral("Adler, Dora geb. 02.02.2015:\n  - Sch\u00FCler neu eingef\u00FCgt")),
                     qPrintable(log));
            keinMotorText(log);
            const QString bAlles = bLog.join(u'\n') + bZusammenfassung;
            keinMotorText(bAlles);
            if (abbrechen) {
                // Stopped while it waited: it never reached a pupil, and says it kept nothing.
                QCOMPARE(bStaende, (QList<int>{0, 0}));
                QCOMPARE(bLog, QStringList{ZLAbgebrochenText()});
            } else {
                QVERIFY(anderer.fertig());
                // The second read found Dora and put the file's cards on her and the others.
                QCOMPARE(bSchuelerNeu, 0);
                QCOMPARE(bZeugnisseNeu, 0);
                QCOMPARE(bZeugnisseErsetzt, 5);
                QCOMPARE(bFehler, 0);
                QVERIFY2(!bAlles.contains(QStringLiteral("neu eingef\u00FCgt")), qPrintable(bAlles));
            }
            // One Dora, with all her cards; nobody else twice.
            QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")), 1);
            QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Schueler")), 4);
            QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse z JOIN Schueler s ON s.ID=z.SchuelerID WHERE "
                                         "s.Name='Adler'")),
                     2);
            QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")), 5);
            // Anna and Ben are named alike in both schools from now on.
            QCOMPARE(b->scalar(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), x.ben}})
                         .toString(),
                     QStringLiteral("{FREMD-%1}").arg(x.ben));
            return;
        }

        // The other machine deletes, locks or renames Cem once this read has read
        // the school's pupils (and holds Anna's card).
        std::optional<bool> bFertig;
        TZeugnisdateiImport::NachDemLesen() = [&](int) {
            if (bFertig)
                return;
            try {
                db::Transaction t(*b);
                if (fall == QLatin1String("geloescht"))
                    QVERIFY(SchuelerLoeschenWennFrei(*b, x.cem));
                else if (fall == QLatin1String("gesperrt"))
                    b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"),
                            {{QStringLiteral("L"), true}, {QStringLiteral("I"), x.cem}});
                else
                    b->exec(QStringLiteral("UPDATE Schueler SET GUID='{ANDERER-ARBEITSPLATZ}' WHERE ID=:I"),
                            {{QStringLiteral("I"), x.cem}});
                t.commit();
                bFertig = true;
            } catch (const db::Error &) {
                bFertig = false;
            }
        };
        im.Einlesen(zeilen, alleZeilen(zeilen));
        TZeugnisdateiImport::NachDemLesen() = nullptr;
        const QString log = im.slMessage.join(u'\n');
        QVERIFY2(bFertig, "the other machine never came between read and write");
        qInfo("the other machine's change was %s", *bFertig ? "kept" : "kept waiting");
        QVERIFY2(*bFertig || !server, "the server kept the other machine waiting");
        keinMotorText(log);
        // No card belongs to nobody; Dora came in with hers, Anna's and Ben's were replaced.
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID NOT IN (SELECT ID FROM Schueler)")), 0);
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse z JOIN Schueler s ON s.ID=z.SchuelerID WHERE "
                                     "s.Name='Adler'")),
                 2);
        for (int sid : {x.anna, x.ben})
            QCOMPARE(b->scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:I"), {{QStringLiteral("I"), sid}})
                         .toByteArray(),
                     QByteArray("datei"));
        const auto cem = [&](const char *spalte) {
            return b->scalar(QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(QLatin1String(spalte)),
                             {{QStringLiteral("I"), x.cem}});
        };
        const QString cemKarte = QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:I");
        if (!*bFertig) {
            // SQLite let the other machine wait while the read held the school: the file's values came in.
            QCOMPARE(cem("GUID").toString(), QStringLiteral("{FREMD-%1}").arg(x.cem));
            QCOMPARE(b->scalar(cemKarte, {{QStringLiteral("I"), x.cem}}).toByteArray(), QByteArray("datei"));
            return;
        }
        if (fall == QLatin1String("geloescht")) {
            // Not made again, no card of his, and the log says why.
            QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Celik'")), 0);
            QVERIFY2(log.contains(QStringLiteral("Celik, Cem geb. 09.11.2014:\n  - Sch\u00FCler inzwischen an einem "
                                                 "anderen Arbeitsplatz gel\u00F6scht - nicht eingelesen")),
                     qPrintable(log));
            QVERIFY2(im.Zusammenfassung().contains(QStringLiteral("an einem anderen Arbeitsplatz gel\u00F6scht): 1")),
                     qPrintable(im.Zusammenfassung()));
            QCOMPARE(im.AnzEditZeugnis, 2);
        } else if (fall == QLatin1String("gesperrt")) {
            // His lock holds: his GUID and his card stay as they were.
            QCOMPARE(cem("GUID").toString(), guidCem);
            QCOMPARE(b->scalar(cemKarte, {{QStringLiteral("I"), x.cem}}).toByteArray(), QByteArray("alt"));
            QVERIFY2(log.contains(QStringLiteral("Zeugnis 2024/2025-1 gesperrt - nicht ersetzt")), qPrintable(log));
            QCOMPARE(im.AnzEditZeugnis, 2);
        } else {
            // The name the other machine gave him holds; he is the same child and gets his card.
            QCOMPARE(cem("GUID").toString(), QStringLiteral("{ANDERER-ARBEITSPLATZ}"));
            QCOMPARE(b->scalar(cemKarte, {{QStringLiteral("I"), x.cem}}).toByteArray(), QByteArray("datei"));
            QCOMPARE(im.AnzEditZeugnis, 3);
        }
        QCOMPARE(im.AnzInsertSchueler, 1);
        QCOMPARE(im.AnzInsertZeugnis, 2);
    }

    // The office deletes Anna while the exchange read brings her card, grade, note
    // and missed day. Deleted once the read found her (before it holds her): each
    // of her rows is named and left, and the counts say what arrived. Deleted while
    // the read holds her: the deletion waits for the read and then takes her
    // with what arrived. Either way no row is left without its pupil. On a school
    // file the read holds the whole file: the deletion waits for it.
    void geloeschterSchueler_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("austausch")},
                                 {QStringLiteral("gefunden"), QStringLiteral("gehalten")});
    }
    void geloeschterSchueler()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("klasse.kvdat"));
        {
            // The file: a card, a grade and a note of each child, and a missed day of Anna.
            db::Transaction t(a);
            for (int sid : {x.anna, x.ben, x.cem}) {
                a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                      "Formulartyp, Zeugnisdaten) SELECT ID, Name, Vorname, '2024/2025', 1, Klasse, "
                                      "'KVZ', 'datei' FROM Schueler WHERE ID=:I"),
                       {{QStringLiteral("I"), sid}});
                a.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:I, 2024, "
                                      "1, 'DE', '2')"),
                       {{QStringLiteral("I"), sid}});
                a.exec(QStringLiteral("INSERT INTO Dokumente (GUID, PID, Typ, Bezeichnung, Bemerkung, DatumE) VALUES "
                                      "(:G, :I, 'NOTIZ', 'Notiz', 'aus der Datei', :D)"),
                       {{QStringLiteral("G"), QStringLiteral("{DOK-%1}").arg(sid)},
                        {QStringLiteral("I"), sid},
                        {QStringLiteral("D"), QDate(2024, 11, 5)}});
            }
            a.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, "
                                  "VSP_UE) VALUES (:I, :D, 0, 1, 0, 0, 0, 0)"),
                   {{QStringLiteral("I"), x.anna}, {QStringLiteral("D"), QDate(2024, 11, 12)}});
            t.commit();
            TDatenaustauschExport ex(a);
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Zeugnisse = ex.Teile.Einzelnoten = ex.Teile.EinzelnotenNotensammlung = true;
            ex.Teile.Dokumente = ex.Teile.Fehlzeiten = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(u'\n')));
            // Here they are not yet: each row of the file makes one.
            for (const char *tabelle : {"Zeugnisse", "Notensammlung", "Dokumente"})
                a.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabelle)));
            a.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE Datum=:D"), {{QStringLiteral("D"), QDate(2024, 11, 12)}});
        }
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool gehalten = fall == QLatin1String("gehalten");
        // The read finds its pupils part by part: the card part's first is Anna,
        // the grade part's first comes once her card is written.
        int gefunden = 0;
        std::optional<bool> geloescht; // whether the other machine's deletion was kept
        TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
            if (tabelle != QLatin1String("Schueler gefunden") || ++gefunden != (gehalten ? 4 : 1))
                return;
            try {
                geloescht = SchuelerLoeschenWennFrei(*b, x.anna);
            } catch (const db::Error &) {
                geloescht = false;
            }
        };
        auto datei = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
        TDatenaustauschImport im(a, *datei);
        im.Optionen.Zeugnisse = im.Optionen.Einzelnoten = im.Optionen.Dokumente = im.Optionen.Fehlzeiten = true;
        im.Einlesen(pfad);
        datei.reset();
        TDatenaustauschImport::NachDemLesen() = nullptr;
        const QString log = im.Protokoll.join(u'\n');
        QVERIFY2(geloescht, qPrintable(log));
        qInfo("the other machine's deletion was %s", *geloescht ? "kept" : "kept waiting");
        // Only the server lets another machine in during the read, and only before it holds her.
        QCOMPARE(*geloescht, server && !gehalten);
        // A deletion kept waiting is made once the read is kept: she goes with what arrived
        // (her grade-collection entries stay, as every deletion leaves them).
        const bool spaeter = gehalten && server;
        if (spaeter)
            QVERIFY(SchuelerLoeschenWennFrei(*b, x.anna));
        for (const auto &[tabelle, spalte] : {std::pair{"Zeugnisse", "SchuelerID"}, std::pair{"Notensammlung", "SchuelerID"},
                                             std::pair{"Dokumente", "PID"}, std::pair{"Fehlzeiten", "SchuelerID"}})
            if (!spaeter || qstrcmp(tabelle, "Notensammlung") != 0)
                QVERIFY2(b->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 NOT IN (SELECT ID FROM Schueler)")
                                       .arg(QLatin1String(tabelle), QLatin1String(spalte)))
                                 .toInt() == 0,
                         qPrintable(QString::fromLatin1(tabelle) + u'\n' + log));
        for (int sid : {x.ben, x.cem})
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID=:I"), {{QStringLiteral("I"), sid}})
                         .toInt(),
                     1);
        if (!*geloescht) {
            QVERIFY2(!log.contains(QStringLiteral("gel\u00F6scht")), qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("Zeugnisse eingelesen (3)")), qPrintable(log));
            return;
        }
        for (const char *zeile : {"Zeugnis: 2024/2025-1 Albers, Anna", "Note: Albers, Anna", "Dokument: Albers, Anna",
                                  "Fehlzeit: Albers, Anna"})
            QVERIFY2(log.contains(QStringLiteral("\u00DCbersprungen (Sch\u00FCler inzwischen an einem anderen Arbeitsplatz "
                                                 "gel\u00F6scht): ") +
                                  QString::fromUtf8(zeile)),
                     qPrintable(zeile + u'\n' + log));
        for (const char *teil : {"Zeugnisse eingelesen (2)", "Notensammlung eingelesen (2)", "Dokumentensammlung eingelesen  (2)"})
            QVERIFY2(log.contains(QString::fromUtf8(teil)), qPrintable(teil + u'\n' + log));
    }

    // A note typed for Anna in the notes window, saved after the office deleted her
    // on another machine: refused with one sentence, nothing stored without her.
    void notizFuerGeloeschten_data() { zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("notiz")}, {QStringLiteral("geloescht")}); }
    void notizFuerGeloeschten()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        QVERIFY(SchuelerLoeschenWennFrei(*b, x.anna));
        TZLDokumente dokumente;
        dokumente.Database = [&] { return &x.s.db(); };
        presenter().clear();
        QCOMPARE(dokumente.SaveNotiz(-1, x.anna, QStringLiteral("Notiz"), QStringLiteral("Elterngespr\u00E4ch"),
                                     QString(), QDate(2024, 11, 5), QDate(), 0),
                 -1);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente")).toInt(), 0);
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("Dokument nicht gespeichert")});
        QCOMPARE(presenter().shown().last().content,
                 QStringLiteral("Der Sch\u00FCler wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht. Das "
                                "Dokument wurde nicht gespeichert."));
        // Ben is here: his note is stored.
        QVERIFY(dokumente.SaveNotiz(-1, x.ben, QStringLiteral("Notiz"), QStringLiteral("Lob"), QString(),
                                    QDate(2024, 11, 5), QDate(), 0) >= 0);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE PID=:I"), {{QStringLiteral("I"), x.ben}})
                     .toInt(),
                 1);
    }

    // The report-card file's read is one change: the connection cut at a card
    // stops it there with one German sentence, and nothing of the file is kept.
    void verbindungWegZeugnisdatei_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::newRow("zeugnisdatei abbrechen postgres") << QStringLiteral("zeugnisdatei");
    }
    void verbindungWegZeugnisdatei()
    {
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        QTemporaryDir dir;
        const auto zeilen = klassendateiNeuerAlsHier(a, x, dir.filePath(QStringLiteral("klasse.kvx")));
        QVERIFY(zeilen);
        int karten = 0;
        TZeugnisdateiImport::NachDemLesen() = [&](int) {
            if (++karten == 2) // the first card written, the second read
                sitzungBeenden(a, *b);
        };
        presenter().answerButton(2); // "Abbrechen" to the offer to connect again
        TZeugnisdateiImport im(a);
        im.Einlesen(*zeilen, {0, 1, 2});
        QCOMPARE(karten, 2); // stopped at the first loss
        QVERIFY(im.NichtGespeichert);
        const QString log = im.slMessage.join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")), qPrintable(log));
        for (const char *motor : {"terminating", "server closed", "QPSQL", "FATAL"})
            QVERIFY2(!log.contains(QLatin1String(motor)), qPrintable(log));
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE Zeugnisdaten='alt'")).toInt(), 3);
    }

    // The server connection cut in the middle of a run: the run stops at the loss
    // with one German sentence, the one offer to connect again is made, the log
    // says what was done, no engine text is shown, and the school is not half-changed.
    void verbindungWeg_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"schuelerimport", "austauscheinstellungen", "austauschschueler", "austauschfehlzeiten"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungWeg()
    {
        QFETCH(QString, weg);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        bool getrennt = false;
        const auto trennen = [&] {
            if (getrennt)
                return;
            getrennt = true;
            sitzungBeenden(a, *b);
            if (weg == QLatin1String("schuelerimport")) // outside a change: asked at once
                presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        const auto bei = [&](const QString &sql, int id) { return b->scalar(sql, {{QStringLiteral("I"), id}}); };
        QString log, zusammenfassung;
        if (weg == QLatin1String("schuelerimport")) {
            TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
                if (sid == x.anna)
                    trennen();
            };
            auto [st, zeilen] = schuelerDatei();
            TSchuelerUebernahme u(a, *st);
            for (qint64 z : zeilen)
                u.MergeImportedSchueler(z);
            log = u.Protokoll.join(u'\n');
            QCOMPARE(u.LaufEnde(), !neu);
            // Connected again, the run goes on with its usual checks; declined, it stops at Anna.
            for (int sid : {x.anna, x.ben, x.cem})
                QCOMPARE(bei(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I"), sid).toString(),
                         neu ? QStringLiteral("K\u00F6ln") : QStringLiteral("Celle"));
            if (!neu)
                QCOMPARE(u.Protokoll,
                         (QStringList{QStringLiteral("Albers, Anna (01.03.2015): Verbindung zum Datenbankserver unterbrochen "
                                                     "\u2013 nicht \u00FCbernommen; die \u00DCbernahme wurde angehalten."),
                                      QStringLiteral("Nicht erreicht und nicht \u00FCbernommen: 2 weitere Sch\u00FCler.")}));
        } else {
            const bool fehlzeiten = weg == QLatin1String("austauschfehlzeiten");
            const bool schueler = fehlzeiten || weg == QLatin1String("austauschschueler");
            TDatenaustauschImport::NachDemLesen() = [&](const QString &tabelle) {
                if (tabelle == (fehlzeiten ? QLatin1String("Fehlzeiten")
                                : schueler ? QLatin1String("Schueler")
                                           : QLatin1String("Einstellungen")))
                    trennen();
            };
            QTemporaryDir dir;
            const QString pfad = schueler ? schuelerAustauschDatei(dir) : austauschDatei(dir);
            auto datei = AustauschDateiOeffnen(pfad, QString());
            // The file's pupils or settings, as far as they are in the school.
            const auto stand = [&] {
                QStringList s;
                if (fehlzeiten)
                    for (int fid : {x.fAnna, x.fBen})
                        s << bei(QStringLiteral("SELECT CAST(FTG_UE AS INTEGER) FROM Fehlzeiten WHERE ID=:I"), fid).toString();
                else if (schueler)
                    for (int sid : {x.anna, x.ben, x.cem})
                        s << bei(QStringLiteral("SELECT Ort FROM Schueler WHERE ID=:I"), sid).toString();
                else
                    s << bei(QStringLiteral("SELECT VS FROM Einstellungen WHERE ID=:I"), x.e1).toString()
                      << bei(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE ID=:I"), x.de).toString();
                return s;
            };
            const QStringList vorher = stand();
            const QStringList nachher = fehlzeiten ? QStringList(2, QStringLiteral("1"))
                                        : schueler ? QStringList(3, QStringLiteral("K\u00F6ln"))
                                                 : QStringList{QStringLiteral("Neu"), QStringLiteral("Deutsch neu")};
            const auto einlesen = [&] {
                TDatenaustauschImport im(a, *datei);
                (fehlzeiten ? im.Optionen.Fehlzeiten : schueler ? im.Optionen.Schuelerdaten : im.Optionen.Schuldaten) = true;
                im.Optionen.SchuelerModus = 1;
                const bool ok = im.Einlesen(pfad);
                log += im.Protokoll.join(u'\n');
                zusammenfassung += im.Zusammenfassung();
                return ok;
            };
            // The loss inside the one change of the school: said, nothing run again, nothing kept.
            QVERIFY(!einlesen());
            QVERIFY2(zusammenfassung.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")) &&
                         zusammenfassung.contains(QStringLiteral("keine Daten \u00FCbernommen")),
                     qPrintable(zusammenfassung));
            // stopped at the first loss
            QVERIFY2(!log.contains(schueler ? QStringLiteral("Brandt") : QStringLiteral("Einstellung: E2")), qPrintable(log));
            QVERIFY(presenter().instructions().isEmpty());
            QCOMPARE(stand(), vorher);
            // The next read offers to connect again: connected, it reads the file whole;
            // declined, it says the server is gone once more.
            TDatenaustauschImport::NachDemLesen() = nullptr;
            VerbindungVerlorenNeuFragen(); // the user's click on "Einlesen"
            presenter().answerButton(neu ? 1 : 2);
            QCOMPARE(einlesen(), neu);
            QCOMPARE(stand(), neu ? nachher : vorher);
        }
        QVERIFY(getrennt);
        // The offer came once, from the one place every load and save passes.
        QCOMPARE(presenter().instructions().count(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")), 1);
        QVERIFY(std::any_of(presenter().shown().cbegin(), presenter().shown().cend(),
                            [](const auto &g) { return g.buttons.contains(QStringLiteral("Neu verbinden")); }));
        const QString alles = log + zusammenfassung;
        for (const char *motor : {"terminating", "server closed", "QPSQL", "FATAL"})
            QVERIFY2(!alles.contains(QLatin1String(motor)), qPrintable(alles));
        if (neu) // the connection stands again
            QCOMPARE(a.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
};

KV_TEST_MAIN(TestAustauschZweiArbeitsplaetze)
#include "tst_austauschzweiarbeitsplaetze.moc"
