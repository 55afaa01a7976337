// Two machines on one school: report cards made for a class, text modules
// written into cards from the grade table, the grade-collection import, and
// a card given to another pupil. The school of a row and the other machine:
// ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "core/Progini.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "support/ScriptedPresenter.h"

#include <QPushButton>
#include <optional>

using namespace kvtest;
using namespace zweiarbeitsplaetze;

class TestZweiArbeitsplaetzeZeugnisse : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // Creating a card over an existing one writes over the card as it was read:
    // a save or a lock of the other machine holds, and the closing box names the pupil.
    void zeugnisAnlegen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("zeugnisanlegen")}, kFaelle);
    }
    void zeugnisAnlegen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
        const QByteArray vorher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();

        std::optional<bool> anderer;
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid == x.zAnna && !anderer)
                anderer = andererArbeitsplatz(*b, weg, fall, x);
        };
        TfrmZeugnisseAnlegen w(a);
        w.Vorbereiten(QStringLiteral("3a"));
        w.SetZeugnisformular(formular);
        w.AlleAnkreuzen(true); // Anna has a card: a new one is made over it
        presenter().answerButton(1);
        const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
        QVERIFY2(anderer.has_value(), qPrintable(presenter().instructions().join(u'|') + QString::number(erg.size())));
        TAnlegeErgebnis fuerAnna;
        for (const TAnlegeErgebnis &e : erg)
            if (e.ZID == x.zAnna)
                fuerAnna = e;
        const QString box = presenter().last().content;
        const QByteArray nachher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();

        if (!*anderer) {
            // This engine made the other machine wait until the run was done: nothing of it to lose.
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Angelegt);
            return;
        }
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Angelegt);
            QVERIFY(nachher != vorher);
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                     fall == QLatin1String("anderesFeld") ? QStringLiteral("Lindenweg 9") : QStringLiteral("Weg 1"));
            if (fall == QLatin1String("versetzen"))
                QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.anna).toString(), QStringLiteral("4a"));
            return;
        }
        QVERIFY2(box.contains(QStringLiteral("Anna Albers")), qPrintable(box));
        QVERIFY(!box.startsWith(QStringLiteral("F\u00FCr alle ausgew\u00E4hlten")));
        if (fall == QLatin1String("gleichesFeld")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Geaendert);
            QCOMPARE(bemerkung(nachher), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
        } else if (fall == QLatin1String("sperren")) {
            QCOMPARE(fuerAnna.Status, TAnlegeStatus::Gesperrt);
            QCOMPARE(nachher, vorher);
        } else {
            QVERIFY(fuerAnna.Status != TAnlegeStatus::Angelegt);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 0);
        }
    }

    // A new card for each pupil of the class: the other machine locks one of them and
    // keeps that open as the run comes to her. She gets no card and the closing box
    // names her; the others get theirs. (On a file the engine lets one write at a time.)
    void zeugnisAnlegenGesperrt_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        QTest::newRow("zeugnisanlegen neuGesperrt postgres") << QStringLiteral("zeugnisanlegen")
                                                             << QStringLiteral("neuGesperrt") << true;
    }
    void zeugnisAnlegenGesperrt()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
        a.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), x.zAnna}});
        TfrmZeugnisseAnlegen w(a);
        w.Vorbereiten(QStringLiteral("3a"));
        w.SetZeugnisformular(formular);
        w.AlleAnkreuzen(true);
        AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                  [&](db::Connection &c) {
                                      c.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"),
                                             {{QStringLiteral("L"), true}, {QStringLiteral("I"), x.anna}});
                                  },
                                  std::chrono::milliseconds(1000));
        presenter().answerButton(1);
        w.btExecuteClick();
        QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        const auto karten = [&](int sid) {
            return x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), sid}});
        };
        QCOMPARE(karten(x.anna), 0);
        QCOMPARE(karten(x.ben), 1);
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Anna Albers")), qPrintable(presenter().last().content));
    }

    // The grade table's code columns write a text module into the cards' fields
    // over the cards as read: another machine's save of such a field, a lock and
    // a deletion meanwhile hold and are said; the class's other cards are saved.
    void zensurentabelleKuerzel_data() { zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("zensurentabelle")}, kFaelle); }
    void zensurentabelleKuerzel()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        a.exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, Format, Wertung) "
                              "VALUES (1, 0, 0, 'Bemerkungen', 'ZWB2', 'nimmt aktiv teil.', '', 0)"));
        const int zBen = int(a.insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                           "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Brandt', 'Ben', '3a', '2024/2025', 1, 3, "
                           "'KVZ', 'Zeugnis GS 3.1.kvz', :D)"),
            {{QStringLiteral("P"), x.ben}, {QStringLiteral("D"), karte(QString())}}));
        gTextbausteine->ASammlungID = 1;
        UserSettings.Zensurentabelle = QStringLiteral("KZ-BM");
        UserSettings.ZTBVorzensur = false;
        TfrmZensurentabelle w(a);
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        ui::StringGridModel *m = w.Grid()->grid();
        int zeilen = 0;
        for (int row = 1; row < m->gridRows(); ++row)
            if (w.Tabelle().IstAktuell(row)) {
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("ZWB2")));
                ++zeilen;
            }
        QCOMPARE(zeilen, 2);
        QVERIFY(fall == QLatin1String("gleichesFeld") ? andererArbeitsplatz(*b, QStringLiteral("zeugnisanlegen"), fall, x)
                                                      : andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), fall, x));
        presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "bt2")->click(); // all columns
            return d->result();
        });
        w.btSaveClick();
        const auto bemerkungVon = [&](int zid) {
            return bemerkung(x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), zid).toByteArray());
        };
        QCOMPARE(bemerkungVon(zBen), QStringLiteral("nimmt aktiv teil."));
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("nimmt aktiv teil."));
            QVERIFY(!w.DataChanged());
            if (fall == QLatin1String("anderesFeld"))
                QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                         QStringLiteral("Lindenweg 9"));
        } else {
            const QString box = presenter().last().content;
            QVERIFY2(box.contains(QStringLiteral("nicht gespeichert: 1")), qPrintable(box));
            if (fall != QLatin1String("loeschen")) {
                QVERIFY(w.DataChanged()); // Anna's entry stays in the table, unsaved
                QVERIFY2(box.contains(QStringLiteral("Albers, Anna")), qPrintable(box));
            }
            if (fall == QLatin1String("gleichesFeld")) {
                QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
                QVERIFY2(box.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(box));
            } else if (fall == QLatin1String("sperren")) {
                QCOMPARE(bemerkungVon(x.zAnna), QStringLiteral("vom Vormittag"));
                QVERIFY2(box.contains(QStringLiteral("gesperrt")), qPrintable(box));
            } else {
                // Said as a card deleted at the other machine, named by pupil and half-year; the typing stays.
                QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), x.zAnna}}), 0);
                QVERIFY(w.DataChanged());
                QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse nicht gespeichert"));
                QVERIFY2(box.contains(QStringLiteral("an einem anderen Arbeitsplatz gel\u00F6scht")) &&
                             box.contains(QStringLiteral("Albers, Anna, 1. Halbjahr 2024/2025")) &&
                             !box.contains(QStringLiteral("Fehler beim Laden")) && !box.contains(QStringLiteral("ZID")),
                         qPrintable(box));
            }
        }
    }

    // The whole card deleted from the grade table: what the other machine does while
    // the question is open holds. A card or pupil locked meanwhile, or the card
    // changed, is not deleted and the box says why; left as it was, the card goes.
    void zensurentabelleZeugnisLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("zensurentabelleloeschen")},
                                 {QStringLiteral("unveraendert"), QStringLiteral("sperren"),
                                  QStringLiteral("schuelersperren"), QStringLiteral("geaendert")});
    }
    void zensurentabelleZeugnisLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        UserSettings.Zensurentabelle = QStringLiteral("KZ-BM");
        TfrmZensurentabelle w(a);
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        int zeile = -1;
        for (int row = 1; row < w.Grid()->grid()->gridRows(); ++row)
            if (w.Tabelle().IstAktuell(row) && w.Tabelle().ZeugnisID(row) == x.zAnna)
                zeile = row;
        QVERIFY(zeile > 0);
        w.Grid()->setCurrentCell(zeile, TZensurentabelle::ErsteSchluesselSpalte);
        presenter().answerButton(3); // the whole card
        presenter().answerButton(1, [&] { // "Zeugnis löschen", as the other machine acts
            if (fall == QLatin1String("sperren"))
                b->exec(QStringLiteral("UPDATE Zeugnisse SET MLock=1 WHERE ID=:Z"), {{QStringLiteral("Z"), x.zAnna}});
            else if (fall == QLatin1String("schuelersperren"))
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=1 WHERE ID=:S"), {{QStringLiteral("S"), x.anna}});
            else if (fall == QLatin1String("geaendert"))
                b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                        {{QStringLiteral("Z"), x.zAnna}, {QStringLiteral("D"), karte(QStringLiteral("vom Nachmittag"))}});
        });
        w.DatenLoeschen();
        const int bleibt = x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), x.zAnna}});
        if (fall == QLatin1String("unveraendert")) {
            QCOMPARE(bleibt, 0);
            return;
        }
        QCOMPARE(bleibt, 1);
        const QString box = presenter().last().content;
        QVERIFY2(box.contains(QStringLiteral("konnte nicht gel\u00F6scht werden")), qPrintable(box));
        QVERIFY2(box.contains(fall == QLatin1String("geaendert") ? QStringLiteral("anderen Arbeitsplatz")
                                                                  : QStringLiteral("gesperrt")),
                 qPrintable(box));
    }

    // The grade-collection import writes an entry over the entry as it read it:
    // a grade or text another machine saved meanwhile stays, as does a lock set
    // meanwhile; such entries are named in the report, the other rows are written.
    void notenImport_data() { zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("einzelnoten")}, kFaelle); }
    void notenImport()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const db::Params anna{{QStringLiteral("P"), x.anna}};
        const int eintrag = int(a.insert(
            QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Anmerkung) "
                           "VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
            anna));
        bool anderer = false;
        TNotensammlungRepository::NachDemLesen() = [&](int id) {
            if (id != eintrag || anderer)
                return;
            const db::Params e{{QStringLiteral("E"), eintrag}};
            if (fall == QLatin1String("gleichesFeld"))
                anderer = b->exec(QStringLiteral("UPDATE Notensammlung SET Note='3', Note_I=3 WHERE ID=:E"), e) == 1;
            else if (fall == QLatin1String("anderesFeld"))
                anderer = b->exec(QStringLiteral("UPDATE Notensammlung SET Anmerkung='schr' WHERE ID=:E"), e) == 1;
            else
                anderer = andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), fall, x);
        };
        const TEinzelnotenErgebnis erg = EinzelnotenUebernehmen(
            a, {{QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("01.03.2015"), QStringLiteral("2024"),
                 QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(), QStringLiteral("2"),
                 QStringLiteral("liest sicher")},
                {QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("01.06.2015"), QStringLiteral("2024"),
                 QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(), QStringLiteral("1"), QString()}});
        QVERIFY2(anderer, "the other machine could not save");
        const QString bericht = erg.Protokoll.join(u'\n');
        const auto wert = [&](const QString &spalte) {
            return x.wert(QStringLiteral("Notensammlung"), spalte, eintrag).toString();
        };
        // Ben's row is written whatever happens to Anna's.
        QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P AND Note='1'"),
                           {{QStringLiteral("P"), x.ben}}),
                 1);
        if (fall == QLatin1String("anderesFeld") || fall == QLatin1String("versetzen")) {
            QCOMPARE(erg.Fehler, 0);
            QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
            QCOMPARE(wert(QStringLiteral("Anmerkung")),
                     fall == QLatin1String("anderesFeld") ? QStringLiteral("schr") : QStringLiteral("mdl"));
        } else {
            QCOMPARE(erg.Fehler, 1);
            QVERIFY2(bericht.contains(QStringLiteral("Anna Albers:")) && bericht.contains(QStringLiteral("nicht gespeichert")),
                     qPrintable(bericht));
            QVERIFY2(bericht.contains(fall == QLatin1String("gleichesFeld") ? QStringLiteral("anderen Arbeitsplatz ge\u00E4ndert (Note)")
                                      : fall == QLatin1String("sperren")    ? QStringLiteral("gesperrt")
                                                                            : QStringLiteral("gel\u00F6scht")),
                     qPrintable(bericht));
            QCOMPARE(wert(QStringLiteral("Note")), fall == QLatin1String("gleichesFeld") ? QStringLiteral("3") : QStringLiteral("4"));
            QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P"), anna), 1);
        }
    }

    // A card given to another pupil stays with him: the card window that still
    // shows it under its old pupil cannot save it back there.
    void zuordnungHaelt_data() { addEngineRows(); }
    void zuordnungHaelt()
    {
        KV_ENGINE_ROW();
        Schule x(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        TfrmZeugnis w(a);
        w.Vorbereiten(x.zAnna);
        const QByteArray gelesen = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
        const TKartenSchreibErgebnis e =
            ZeugnisSchreiben(*b, x.zAnna, gelesen, gelesen, {{QStringLiteral("SchuelerID"), x.ben}}, true);
        QVERIFY(e.geschrieben());
        w.editor()->document()->setModified(true);
        QVERIFY(!w.SaveZeugnis());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
        QCOMPARE(x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), x.zAnna).toInt(), x.ben);
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeZeugnisse)
#include "tst_zweiarbeitsplaetze_zeugnisse.moc"
