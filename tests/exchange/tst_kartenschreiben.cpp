// Two machines on one school: every road that reads a report card, changes it
// and writes it back leaves alone a card that another machine changed or
// locked (the card or its pupil) after it was read, names that card in its
// summary, and counts only the cards it wrote. Both engines, with a second
// connection to the same school database as the other machine.
// The runs over the ticked cards and a lost connection: tst_kartenschreiben_stapel.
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

class TestKartenSchreiben : public KartenTest {
    Q_OBJECT

private Q_SLOTS:
    // Every writer of a card, with the other machine acting between its read and
    // its write: the other machine's text or lock holds, the summary names Anna's
    // card, and the class's other cards are written and counted.
    void zwischendurch_data()
    {
        const QStringList schreiber{QStringLiteral("fenster"),
                                    QStringLiteral("fehlzeiten"),
                                    QStringLiteral("zensurentabelle"),
                                    QStringLiteral("notenimport"),
                                    QStringLiteral("austausch"),
                                    QStringLiteral("schuelerinzeugnis"),
                                    QStringLiteral("notensammlungzeugnisse"),
                                    QStringLiteral("halbjahraendern")};
        const QStringList faelle{QStringLiteral("text"), QStringLiteral("schueler"), QStringLiteral("zeugnis")};
        zweiArbeitsplaetzeZeilen("schreiber", schreiber, faelle);
    }
    void zwischendurch()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);

        std::optional<bool> bFertig; // set once the other machine acted: whether its change was committed
        QByteArray nachB;
        const auto handeln = [&] {
            bFertig = andererArbeitsplatz(*b, fall, x);
            nachB = b->scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                              {{QStringLiteral("Z"), x.zAnna}})
                        .toByteArray();
        };
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid == x.zAnna && !bFertig)
                handeln();
        };

        QString bericht;
        QList<int> andere{x.zBen, x.zCem}; // cards this writer must have written
        const char *feldA = "Note_DE@zeugnis";
        QString wertA = QStringLiteral("1");
        if (schreiber == QLatin1String("fenster")) {
            // The window read the card when it opened it; the other machine acts while it is open.
            TZeugnisRepository::NachDemLesen() = nullptr;
            TfrmZeugnis w(a);
            w.Vorbereiten(x.zAnna);
            auto *liste = w.findChild<QListWidget *>(QStringLiteral("lbxFeldliste"));
            QVERIFY(liste);
            Q_EMIT liste->itemClicked(liste->findItems(QStringLiteral("Note_DE"), Qt::MatchExactly).value(0));
            QTest::keyClicks(w.editor(), QStringLiteral("1"));
            handeln();
            const bool gespeichert = w.SaveZeugnis();
            QCOMPARE(gespeichert, !*bFertig);
            if (!gespeichert) {
                QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
                QVERIFY(w.editor()->isModified()); // the teacher's entry stays in the window
            }
            bericht = presenter().last().content;
            andere.clear();
        } else if (schreiber == QLatin1String("schuelerinzeugnis")) {
            // The pupil's data into his card: the other machine acts after the card was read, as it is
            // written.
            TZeugnisRepository::NachDemLesen() = nullptr;
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && !bFertig)
                    handeln();
            };
            TfrmSchuelerdatenInZeugnis w(a);
            const bool gespeichert = w.DatenUebernehmen(x.anna, QStringLiteral("2024/2025"), 1);
            QCOMPARE(gespeichert, !*bFertig);
            bericht = presenter().last().content;
            feldA = "Text_Bemerkungen@zeugnis";
            wertA = QString();
            andere.clear();
        } else if (schreiber == QLatin1String("halbjahraendern")) {
            // The header dialog moves the card the card window read; the other machine acts meanwhile.
            TZeugnisRepository::NachDemLesen() = nullptr;
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, x.daten(x.zAnna));
            QVERIFY(d);
            handeln();
            presenter().answerButton(1); // "Halbjahr ändern"
            QCOMPARE(d->HalbjahrAendern(), !*bFertig);
            bericht = presenter().last().content;
            QCOMPARE(b->scalar(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     *bFertig ? 1 : 2);
            feldA = "Text_Bemerkungen@zeugnis";
            wertA = QString();
            andere.clear();
        } else if (schreiber == QLatin1String("notensammlungzeugnisse")) {
            for (int sid : {x.anna, x.ben, x.cem})
                a.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, Note) VALUES "
                                      "(2024, 1, :S, 'DE', :N)"),
                       {{QStringLiteral("S"), sid}, {QStringLiteral("N"), wertA}});
            TfrmNotensammlungInZeugnisse w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Noten übernehmen"
            w.btExecuteClick();
            bericht = presenter().last().content;
            QVERIFY2(bericht.contains(QStringLiteral("Geschrieben: %1 Zeugnisse").arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
        } else if (schreiber == QLatin1String("fehlzeiten")) {
            TfrmFehlzeitenAlleZeugnisse w(a);
            w.setZeitraum(QDate(2024, 8, 1), QDate(2025, 1, 31));
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1);
            w.btExecuteClick();
            bericht = presenter().last().content;
            QVERIFY2(bericht.contains(QStringLiteral("Eingetragen: %1 Zeugnisse").arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
            feldA = "FTG@zeugnis";
            wertA = QStringLiteral("0");
        } else if (schreiber == QLatin1String("zensurentabelle")) {
            UserSettings.Zensurentabelle = QStringLiteral("DE,MA");
            UserSettings.ZTBVorzensur = false;
            TfrmZensurentabelle w(a);
            QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
            TZensurentabelle &t = w.Tabelle();
            ui::StringGridModel *m = w.Grid()->grid();
            for (int row = 1; row < m->gridRows(); ++row)
                if (t.IstAktuell(row))
                    QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), wertA));
            antwortSpeichern("bt2");
            w.btSaveClick();
            bericht = *bFertig ? presenter().last().content : QString();
            QCOMPARE(w.DataChanged(), *bFertig); // Anna's entry stays unsaved in the table
        } else if (schreiber == QLatin1String("notenimport")) {
            auto st = NeueNotenImportStaging();
            QVERIFY(st->Oeffnen());
            const QList<qint64> zeilen = notenZeilen(*st, wertA);
            TNotenUebernahme u(a, *st);
            int uebernommen = 0;
            for (qint64 z : zeilen)
                uebernommen += u.TakeOverRowIntoZeugnis(z) ? 1 : 0;
            QCOMPARE(uebernommen, *bFertig ? 2 : 3);
            bericht = u.Protokoll.join(QLatin1Char('\n'));
        } else {
            QTemporaryDir dir;
            const QString pfad = dir.filePath(QStringLiteral("klasse3a.kvdat"));
            {
                TAustauschDateiNeu neu(pfad, QString());
                const TAustauschTabelle &tab = *AustauschTabelle(QStringLiteral("Notensammlung"));
                neu.DB().exec(tab.CreateSQL());
                int sid = 100;
                for (const auto &[name, vorname, geb] :
                     {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)}, std::tuple{"Brandt", "Ben", QDate(2015, 6, 1)},
                      std::tuple{"Celik", "Cem", QDate(2014, 11, 9)}})
                    AustauschZeileEinfuegen(neu.DB(), tab,
                                            {{QStringLiteral("SID"), ++sid},
                                             {QStringLiteral("SNAME"), QString::fromUtf8(name)},
                                             {QStringLiteral("SVORNAME"), QString::fromUtf8(vorname)},
                                             {QStringLiteral("SGEBDATUM"), geb},
                                             {QStringLiteral("SJ"), 2024},
                                             {QStringLiteral("HJ"), 1},
                                             {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                             {QStringLiteral("Note"), wertA}});
                QVERIFY(neu.Fertigstellen());
            }
            auto datei = AustauschDateiOeffnen(pfad, QString());
            TDatenaustauschImport im(a, *datei);
            im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = true;
            im.Einlesen(pfad);
            bericht = im.Protokoll.join(QLatin1Char('\n'));
            QVERIFY2(bericht.contains(QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (%1)")
                                          .arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
        }

        QVERIFY2(bFertig, "the other machine never came between read and write");
        if (!*bFertig) {
            // SQLite lets no second machine write while the first holds the card in a transaction:
            // the other machine was told, and the first wrote the card as it read it.
            QVERIFY2(!server, "the server kept the other machine waiting");
            QCOMPARE(feld(x.daten(x.zAnna), feldA), wertA);
        } else {
            // Anna's card stays as the other machine left it, and the summary says so.
            QCOMPARE(x.daten(x.zAnna), nachB);
            if (fall == QLatin1String("text"))
                QCOMPARE(feld(x.daten(x.zAnna), "Text_Bemerkungen@zeugnis"), kTextB);
            QVERIFY2(bericht.contains(QStringLiteral("Albers")) ||
                         bericht.contains(QStringLiteral("ZID %1").arg(x.zAnna)),
                     qPrintable(bericht));
            QVERIFY2(bericht.contains(fall == QLatin1String("text") ? QStringLiteral("anderen Arbeitsplatz")
                                                                     : QStringLiteral("gesperrt")),
                     qPrintable(bericht));
        }
        for (int zid : std::as_const(andere))
            QCOMPARE(feld(x.daten(zid), feldA), wertA);
    }

    // A card given to another pupil from the main window, as the other machine
    // changes, locks or deletes the card, locks its pupil, or locks or deletes the
    // pupil it goes to, before it is written: the card stays where it was and the
    // box names it and says why.
    void zuordnen_data()
    {
        zweiArbeitsplaetzeZeilen("schreiber", {QStringLiteral("zuordnen")},
                                 {QStringLiteral("text"), QStringLiteral("schueler"),
                                  QStringLiteral("zeugnis"), QStringLiteral("loeschen"),
                                  QStringLiteral("neuGesperrt"), QStringLiteral("neuGeloescht")});
    }
    void zuordnen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        bool fertig = false;
        QByteArray nachB;
        ZeugnisVorDemSchreiben() = [&](int zid) {
            if (zid != x.zAnna || fertig)
                return;
            if (fall == QLatin1String("neuGesperrt"))
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                        {{QStringLiteral("L"), true}, {QStringLiteral("P"), x.ben}});
            else if (fall == QLatin1String("neuGeloescht"))
                QVERIFY(SchuelerLoeschenWennFrei(*b, x.ben));
            else
                QVERIFY(andererArbeitsplatzKarte(*b, fall, x.zAnna, x.anna));
            fertig = true;
            nachB = kartenDaten(*b, x.zAnna);
        };
        ::zuordnen(x, x.zAnna, x.ben);
        QVERIFY(fertig);
        const QString box = presenter().last().content;
        QVERIFY2(box.contains(QStringLiteral("ZID %1 wurde nicht zugeordnet").arg(x.zAnna)), qPrintable(box));
        const QString grund = fall == QLatin1String("loeschen") ? QStringLiteral("anderen Arbeitsplatz gel\u00F6scht")
                              : fall == QLatin1String("neuGeloescht")
                                  ? QStringLiteral("ID %1) ist nicht mehr vorhanden").arg(x.ben)
                              : fall == QLatin1String("text") ? QStringLiteral("anderen Arbeitsplatz")
                                                              : QStringLiteral("gesperrt");
        QVERIFY2(box.contains(grund), qPrintable(box));
        if (fall != QLatin1String("loeschen")) {
            QCOMPARE(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     x.anna);
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    }

    // The grade table read its cells when it opened: a grade another machine saved
    // into the same field since then is not overwritten; other fields of the card
    // take the table's entries as before.
    void zensurentabelleGleichesFeld_data() { addEngineRows(); }
    void zensurentabelleGleichesFeld()
    {
        KV_ENGINE_ROW();
        Schule x(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        UserSettings.Zensurentabelle = QStringLiteral("DE,MA");
        UserSettings.ZTBVorzensur = false;
        TfrmZensurentabelle w(x.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        for (int row = 1; row < m->gridRows(); ++row)
            if (t.IstAktuell(row)) {
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("3")));
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte + 1), QStringLiteral("4")));
            }
        // Meanwhile Anna's German grade is saved elsewhere, Ben gets a remark.
        {
            wp::Document doc;
            wp::load(doc, karte());
            wp::setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), x.zAnna}});
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), x.zBen}});
        }
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feld(x.daten(x.zAnna), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(feld(x.daten(x.zAnna), "Note_MA@zeugnis"), QString());
        QCOMPARE(feld(x.daten(x.zBen), "Note_DE@zeugnis"), QStringLiteral("3"));
        QCOMPARE(feld(x.daten(x.zBen), "Text_Bemerkungen@zeugnis"), kTextB);
        QCOMPARE(feld(x.daten(x.zCem), "Note_MA@zeugnis"), QStringLiteral("4"));
        const QString bericht = presenter().last().content;
        QVERIFY2(bericht.contains(QStringLiteral("Gespeichert: 2 Zeugnisse")), qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna, 1. Halbjahr 2024/2025")), qPrintable(bericht));
        QVERIFY(bericht.contains(QStringLiteral("anderen Arbeitsplatz")));
        QVERIFY(w.DataChanged());
    }
};

KV_TEST_MAIN(TestKartenSchreiben)
#include "tst_kartenschreiben.moc"
