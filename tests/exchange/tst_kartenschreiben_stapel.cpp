// Two machines on one school: the runs over the ticked cards of a class, a card
// deleted, and a connection lost while a run or a card window writes leave alone
// what the other machine changed or locked, and count only the cards written.
// The class, the other machine and the runs: KartenschreibenFixture.h.

#include "exchange/KartenschreibenFixture.h"

#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLNotenImport.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "records/fSchuelerdaten.h"
#include "records/fSchuelerdatenInZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisdaten.h"
#include "reportcards/fZeugnisseAendern.h"
#include "reportcards/fZeugnisseHJVerschieben.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <tuple>

using namespace kvtest;
using namespace kartenschreiben;

class TestKartenSchreibenStapel : public KartenTest {
    Q_OBJECT

private Q_SLOTS:
    // The runs of the card list (the date of issue into many cards, cards moved to
    // another half-year), with the other machine acting after a card was read: its
    // text, its lock, its pupil's lock or its deletion holds, the summary names the
    // card and why, the other cards are changed. A move leaves the pupil's card in
    // the target half-year alone when the other machine locked or changed it meanwhile.
    void stapel_data()
    {
        const QStringList faelle{QStringLiteral("text"), QStringLiteral("schueler"),
                                 QStringLiteral("zeugnis"), QStringLiteral("loeschen")};
        zweiArbeitsplaetzeZeilen(
            "schreiber", {QStringLiteral("zeugnisseaendern"), QStringLiteral("hjverschieben")}, faelle);
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("hjverschieben")},
                                        {QStringLiteral("zielGesperrt"), QStringLiteral("zielGeaendert")});
    }
    void stapel()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool ziel = fall.startsWith(QLatin1String("ziel"));
        // Anna's card of the second half-year, which a move replaces.
        const int zAnna2 = int(a.insert(
            QStringLiteral(
                "INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Albers', 'Anna', '3a', '2024/2025', 2, 3, "
                "'KVZ', 'Zeugnis GS 3.2.kvz', :D)"),
            {{QStringLiteral("P"), x.anna},
             {QStringLiteral("D"), karte(QStringLiteral("zweites Halbjahr"))}}));
        const int zid = ziel ? zAnna2 : x.zAnna; // the card the other machine acts on

        std::optional<bool> bFertig;
        QByteArray nachB;
        TZeugnisRepository::NachDemLesen() = [&](int gelesen) {
            if (gelesen != zid || bFertig)
                return;
            bFertig = andererArbeitsplatzKarte(*b, fall, zid, x.anna);
            nachB = kartenDaten(*b, zid);
        };

        StapelLauf lauf = stapelLauf(schreiber, a);
        presenter().answerButton(1); // the run's question
        const QList<TStapelErgebnis> erg = lauf.ausfuehren();
        TZeugnisRepository::NachDemLesen() = nullptr;
        QCOMPARE(erg.size(), 3);
        QVERIFY2(bFertig, "the other machine never came between read and write");
        const QString bericht = presenter().last().content;
        QVERIFY(stapelGeschrieben(*b, schreiber, x.zBen));
        QVERIFY(stapelGeschrieben(*b, schreiber, x.zCem));
        if (!*bFertig) {
            // SQLite lets no second machine write while the first holds the card: the first wrote as it read.
            QVERIFY2(!server, "the server kept the other machine waiting");
            QVERIFY(stapelGeschrieben(*b, schreiber, x.zAnna));
            return;
        }
        // Anna's card stays as it was, the other machine's change holds, and the summary says so.
        QVERIFY(!stapelGeschrieben(*b, schreiber, x.zAnna));
        QCOMPARE(kartenDaten(*b, zid), nachB);
        if (ziel)
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), zAnna2}})
                         .toInt(),
                     1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna (Klasse 3a)")), qPrintable(bericht));
        const QString grund = fall == QLatin1String("loeschen") ? QStringLiteral("anderen Arbeitsplatz gel\u00F6scht")
                              : fall == QLatin1String("text") || fall == QLatin1String("zielGeaendert")
                                  ? QStringLiteral("anderen Arbeitsplatz")
                                  : QStringLiteral("gesperrt");
        QVERIFY2(bericht.contains(grund), qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("2 Zeugnisse ge\u00E4ndert")), qPrintable(bericht));
    }

    // The connection cut after the run read Anna's card, the first of the class:
    // one German sentence offers "Neu verbinden"; connected again the run writes
    // every card; declined, it stops there, the window keeps the choices, and the
    // summary names Anna's card and the cards not reached. No engine text.
    void verbindungStapel_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"zeugnisseaendern", "hjverschieben"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungStapel()
    {
        QFETCH(QString, schreiber);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        qsizetype abDemSchnitt = -1;
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid != x.zAnna || abDemSchnitt >= 0)
                return;
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        StapelLauf lauf = stapelLauf(schreiber, a);
        presenter().answerButton(1); // the run's question
        const QList<TStapelErgebnis> erg = lauf.ausfuehren();
        TZeugnisRepository::NachDemLesen() = nullptr;
        QVERIFY(abDemSchnitt >= 0);
        QCOMPARE(erg.size(), 3);

        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("terminating")) &&
                         !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) && !alles.contains(QStringLiteral("FATAL")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        QVERIFY2(presenter().instructions().contains(
                     QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                 qPrintable(presenter().instructions().join(u'|')));
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        const QString bericht = presenter().last().content;
        if (neu) {
            for (int zid : {x.zAnna, x.zBen, x.zCem})
                QVERIFY(stapelGeschrieben(*b, schreiber, zid));
            QVERIFY2(presenter().last().instruction != QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"),
                     qPrintable(bericht));
            return;
        }
        // Stopped at the first loss: no card changed, one box says it all; the choices stay in the window.
        for (int zid : {x.zAnna, x.zBen, x.zCem})
            QVERIFY(!stapelGeschrieben(*b, schreiber, zid));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY2(bericht.contains(
                     QStringLiteral("Albers, Anna (Klasse 3a): Verbindung zum Datenbankserver unterbrochen")) &&
                     bericht.contains(QStringLiteral("Abgebrochen, nicht ge\u00E4ndert: 2")),
                 qPrintable(bericht));
        auto *liste = lauf.fenster->findChild<QListWidget *>(QStringLiteral("clZeugnisAuswahl"));
        QCOMPARE(liste->count(), 3);
        for (int i = 0; i < liste->count(); ++i)
            QCOMPARE(liste->item(i)->checkState(), Qt::Checked);
        if (schreiber == QLatin1String("zeugnisseaendern"))
            QCOMPARE(lauf.fenster->findChild<QLineEdit *>(QStringLiteral("eAusgabedatum"))->text(),
                     QStringLiteral("24.01.2025"));
        else
            QCOMPARE(lauf.fenster->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->currentIndex(), 1);
        a.reconnect(); // for the school's cleanup
    }

    // Deleting a card in the pupil window while the question is shown, as the
    // other machine changes, locks or deletes it (or locks the pupil): a changed or
    // locked card stays and the box says why; a card already gone is said as gone.
    void zeugnisLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("schreiber", {QStringLiteral("zeugnisloeschen")},
                                 {QStringLiteral("text"), QStringLiteral("schueler"),
                                  QStringLiteral("zeugnis"), QStringLiteral("loeschen")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("zeugnisloeschen")}, {QStringLiteral("zugeordnet")});
    }
    void zeugnisLoeschen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        TfrmSchuelerdaten f(a);
        f.Open(x.anna, {x.anna, x.ben}, true);
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
        const int row = zeugnisZeile(f, x.zAnna);
        QVERIFY(row > 0);
        bool fertig = false;
        QByteArray nachB;
        presenter().answerButton(1, [&] { // "Zeugnis löschen", answered while the other machine acts
            fertig = andererArbeitsplatzKarte(*b, fall, x.zAnna, x.anna);
            nachB = kartenDaten(*b, x.zAnna);
        });
        QVERIFY(!f.ZeugnisLoeschen(row));
        QVERIFY(fertig);
        const QString box = presenter().last().instruction + QLatin1Char('|') + presenter().last().content;
        if (fall == QLatin1String("loeschen")) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht mehr vorhanden"));
            QCOMPARE(zeugnisZeile(f, x.zAnna), -1);
        } else if (fall == QLatin1String("zugeordnet")) {
            // The other pupil keeps it; Anna's list no longer shows it.
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
            QVERIFY(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), x.zAnna}})
                        .toInt() != x.anna);
            QCOMPARE(zeugnisZeile(f, x.zAnna), -1);
            QVERIFY2(box.contains(QStringLiteral("einem anderen Sch\u00FCler zugeordnet")), qPrintable(box));
        } else {
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
            QVERIFY(zeugnisZeile(f, x.zAnna) > 0);
            QVERIFY2(box.contains(fall == QLatin1String("text")
                                      ? QStringLiteral("anderen Arbeitsplatz ge\u00E4ndert")
                                      : QStringLiteral("gesperrt")),
                     qPrintable(box));
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    }

    // The connection cut after the grade file's first row was taken over, into the
    // cards or into the grade collection: one German sentence offers "Neu verbinden";
    // connected again every row is taken over; declined, the run stops at the second
    // row, its log names it in the program's words once and counts the row not
    // reached, and no engine text stands anywhere.
    void verbindungNotenimport_data()
    {
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<QString>("fall");
        for (const char *ziel : {"zeugnis", "notensammlung"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(ziel, fall);
    }
    void verbindungNotenimport()
    {
        QFETCH(QString, ziel);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        const bool zeugnis = ziel == QLatin1String("zeugnis");
        auto st = NeueNotenImportStaging();
        QVERIFY(st->Oeffnen());
        const QList<qint64> zeilen = notenZeilen(*st, QStringLiteral("1"));
        TNotenUebernahme u(a, *st);
        const auto uebernehmen = [&](qint64 z) { return zeugnis ? u.TakeOverRowIntoZeugnis(z) : u.TakeOverRowIntoNotensammlung(z); };
        QVERIFY2(uebernehmen(zeilen.at(0)), qPrintable(u.Protokoll.join(u'\n')));
        sitzungBeenden(a, *b);
        const qsizetype ab = presenter().shown().size();
        presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        QCOMPARE(uebernehmen(zeilen.at(1)), neu);
        QCOMPARE(uebernehmen(zeilen.at(2)), neu);
        QCOMPARE(presenter().pendingAnswers(), 0);
        verbindungVerlorenGesagt(ab);
        QCOMPARE(std::count_if(presenter().shown().cbegin() + ab, presenter().shown().cend(),
                               [](const Shown &g) { return g.buttons.contains(QStringLiteral("Neu verbinden")); }),
                 1); // the offer, once
        const QString log = u.Protokoll.join(u'\n');
        for (const char *nie : {"QPSQL", "FATAL", "terminating", "server closed"})
            QVERIFY2(!log.contains(QString::fromUtf8(nie)), qPrintable(log));
        const auto eingetragen = [&](int zid, int sid) {
            return zeugnis ? feld(kartenDaten(*b, zid), "Note_DE@zeugnis") == QLatin1String("1")
                           : b->scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE SchuelerID=:P AND SJ=2024 AND "
                                                      "HJ=1 AND FachKZ='DE' AND Note='1'"),
                                       {{QStringLiteral("P"), sid}})
                                     .toInt() == 1;
        };
        QVERIFY(eingetragen(x.zAnna, x.anna));
        QCOMPARE(eingetragen(x.zBen, x.ben), neu);
        QCOMPARE(eingetragen(x.zCem, x.cem), neu);
        if (neu) {
            QVERIFY2(u.Protokoll.isEmpty(), qPrintable(log));
            return;
        }
        QCOMPARE(u.Protokoll,
                 QStringList({QStringLiteral("Brandt, Ben 2024-1 DE: Verbindung zum Datenbankserver unterbrochen \u2013 nicht "
                                             "\u00FCbernommen; die \u00DCbernahme wurde angehalten."),
                              QStringLiteral("Nicht erreicht und nicht \u00FCbernommen: 1 weitere Eintr\u00E4ge.")}));
        a.reconnect(); // for the school's cleanup
    }

    // The connection cut while the pupil window asks whether to delete a card:
    // one German sentence offers "Neu verbinden"; connected again the card is
    // deleted; declined, it stays, no second box and no engine text, and what was
    // typed into the window stays.
    void verbindungFenster_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"zeugnisloeschen", "schuelerinzeugnis", "notensammlungzeugnisse",
                                "halbjahraendern", "kopfteil", "zuordnen"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungFenster()
    {
        QFETCH(QString, schreiber);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        qsizetype abDemSchnitt = -1;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        bool erledigt = false, tippenBleibt = false;
        if (schreiber == QLatin1String("zeugnisloeschen")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
            auto *ort = f.findChild<QLineEdit *>(QStringLiteral("eOrt"));
            ort->setText(QStringLiteral("K\u00F6ln"));
            presenter().answerButton(1, trennen); // "Zeugnis löschen"
            erledigt = f.ZeugnisLoeschen(zeugnisZeile(f, x.zAnna));
            tippenBleibt = ort->text() == QStringLiteral("K\u00F6ln");
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     neu ? 0 : 1);
        } else if (schreiber == QLatin1String("halbjahraendern")) {
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, kartenDaten(a, x.zAnna));
            QVERIFY(d);
            auto *ort = d->findChild<QLineEdit *>(QStringLiteral("eAusstellungsort"));
            ort->setText(QStringLiteral("K\u00F6ln"));
            presenter().answerButton(1, trennen); // "Halbjahr ändern"
            erledigt = d->HalbjahrAendern();
            tippenBleibt = ort->text() == QStringLiteral("K\u00F6ln") &&
                           d->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->currentIndex() == 1;
            QCOMPARE(b->scalar(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     neu ? 2 : 1);
        } else if (schreiber == QLatin1String("zuordnen")) {
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            ::zuordnen(x, x.zAnna, x.ben);
            tippenBleibt = true; // the choice is made again
            erledigt = b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"),
                                 {{QStringLiteral("Z"), x.zAnna}})
                           .toInt() == x.ben;
        } else if (schreiber == QLatin1String("kopfteil")) {
            // The header dialog's save, with a new name for the pupil.
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, kartenDaten(a, x.zAnna));
            QVERIFY(d);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("eSchuelerName"));
            name->setText(QStringLiteral("Albers-Berg"));
            Q_EMIT name->textEdited(name->text());
            trennen();
            erledigt = d->Abschliessen(true);
            tippenBleibt = name->text() == QStringLiteral("Albers-Berg");
            QCOMPARE(b->scalar(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:S"),
                               {{QStringLiteral("S"), x.anna}})
                         .toString(),
                     neu ? QStringLiteral("Albers-Berg") : QStringLiteral("Albers"));
        } else if (schreiber == QLatin1String("schuelerinzeugnis")) {
            a.exec(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:S"),
                   {{QStringLiteral("S"), x.anna}});
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            TfrmSchuelerdatenInZeugnis w(a);
            erledigt = w.DatenUebernehmen(x.anna, QStringLiteral("2024/2025"), 1);
            tippenBleibt = true; // nothing typed: the pupil's data is taken over again
            QCOMPARE(b->scalar(QStringLiteral("SELECT Klasse FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toString(),
                     neu ? QStringLiteral("3b") : QStringLiteral("3a"));
        } else {
            // The grade collection into the class's cards: cut after Anna's card, the first, was read.
            for (int sid : {x.anna, x.ben, x.cem})
                a.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, Note) VALUES "
                                      "(2024, 1, :S, 'DE', '2')"),
                       {{QStringLiteral("S"), sid}});
            TZeugnisRepository::NachDemLesen() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            TfrmNotensammlungInZeugnisse w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Noten übernehmen"
            const QList<TKartenErgebnis> erg = w.btExecuteClick();
            QCOMPARE(erg.size(), 3);
            int geschrieben = 0;
            for (int zid : {x.zAnna, x.zBen, x.zCem})
                geschrieben += feld(kartenDaten(*b, zid), "Note_DE@zeugnis") == QLatin1String("2") ? 1 : 0;
            QCOMPARE(geschrieben, neu ? 3 : 0);
            erledigt = geschrieben == 3;
            tippenBleibt = true; // nothing typed: the run is started again
            const QString bericht = presenter().last().content;
            if (!neu)
                QVERIFY2(
                    bericht.contains(QStringLiteral("Albers")) &&
                        bericht.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")) &&
                        bericht.contains(QStringLiteral("Geschrieben: 0 Zeugnisse")),
                    qPrintable(bericht));
        }
        QVERIFY(abDemSchnitt >= 0);
        QCOMPARE(erledigt, neu);
        QVERIFY(tippenBleibt);
        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("terminating")) &&
                         !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) &&
                         !alles.contains(QStringLiteral("FATAL")) &&
                         !alles.contains(QStringLiteral("Datenbankfehler")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        // Declined, the loss is said once: no second box (a run adds its summary).
        if (!neu) {
            const auto gezeigt = presenter().shown().mid(abDemSchnitt);
            QCOMPARE(std::count_if(gezeigt.cbegin(), gezeigt.cend(),
                                   [](const Shown &m) { return m.kind == Shown::Message; }),
                     schreiber == QLatin1String("notensammlungzeugnisse") ? 2 : 1);
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!neu)
            a.reconnect(); // for the school's cleanup
    }
};

KV_TEST_MAIN(TestKartenSchreibenStapel)
#include "tst_kartenschreiben_stapel.moc"
