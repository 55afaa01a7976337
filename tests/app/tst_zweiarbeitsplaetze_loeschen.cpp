// Two machines on one school: deleting a pupil or the leavers, a pupil moved
// out of a deletion's list meanwhile, and the main window's lock commands.
// The school of a row and the other machine: ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/ZLProg.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fVSVersetzung.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/StringGrid.h"
#include "records/fSchuelerdaten.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>

using namespace kvtest;
using namespace zweiarbeitsplaetze;

// The main window with every pupil and every card listed, as the marks and locks act on them.
static void alleZeigen(TfrmMain &w)
{
    w.FillKlassenListen(true);
    w.SetKlassenFilter(QStringLiteral("<Alle>"));
    auto *kartenKlasse = w.findChild<QComboBox *>(QStringLiteral("cbKlasseZeugnis"));
    if (kartenKlasse->findText(QStringLiteral("<Alle>")) < 0)
        kartenKlasse->addItem(QStringLiteral("<Alle>"));
    kartenKlasse->setCurrentText(QStringLiteral("<Alle>"));
    w.ListZeugnisse();
}

class TestZweiArbeitsplaetzeLoeschen : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // Deleting a pupil in the pupil window: a lock set on another machine after the
    // window read the pupil holds, and is said. Another machine's change of a field,
    // of the same field or of the class does not stop a deletion the user confirmed:
    // the deletion wins, on purpose (those rows name it).
    void schuelerLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("schuelerdaten")},
               {QStringLiteral("anderesFeld loeschen gewinnt"), QStringLiteral("gleichesFeld loeschen gewinnt"),
                QStringLiteral("sperren"), QStringLiteral("versetzen loeschen gewinnt"), QStringLiteral("loeschen")});
    }
    void schuelerLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear(); // no administrator password to ask for
        TfrmSchuelerdaten f(a);
        f.Open(x.anna, {x.anna, x.ben}, true);
        QVERIFY(andererArbeitsplatz(*b, weg, fall.section(QLatin1Char(' '), 0, 0), x));
        presenter().answerButton(1); // "Schüler löschen"
        const bool geloescht = f.DeleteSchueler();
        const int anna = x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.anna}});
        if (fall == QLatin1String("sperren")) {
            QVERIFY(!geloescht);
            QCOMPARE(anna, 1);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 1);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gel\u00F6scht"));
        } else {
            QCOMPARE(anna, 0);
            QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 0);
        }
        QCOMPARE(x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.ben}}), 1);
    }

    // A question before a change that cannot be undone names the backup the school
    // has: the program's own for a school on this machine, the server's own backup by
    // its administrator for a school on the server, which the program does not back up.
    void sicherungImLoeschfenster_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("abgaenger"), QStringLiteral("fehlzeiten"), QStringLiteral("versetzung")},
                                 {QStringLiteral("frage")});
    }
    void sicherungImLoeschfenster()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        Q_UNUSED(b);
        gProg->PWAdmin.clear();
        a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
               {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        presenter().answerButton(2); // "Abbrechen"
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            w.Grid()->grid()->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            w.btExecuteClick();
        } else if (weg == QLatin1String("fehlzeiten")) {
            TfrmZeitraumLoeschen w(a, TfrmZeitraumLoeschen::Fehlzeiten);
            QCOMPARE(w.btLoeschenClick(), -1);
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            QVERIFY(!w.btDELSchuelerAbgangClick());
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QString frage = presenter().last().content;
        QVERIFY2(frage.contains(QStringLiteral("nicht rückgängig")), qPrintable(frage));
        QVERIFY2(frage.contains(QStringLiteral("Datei>Datensicherung>Sichern")) == !server, qPrintable(frage));
        QVERIFY2(frage.contains(QStringLiteral("Administrator")) == server, qPrintable(frage));
        QCOMPARE(x.s.count(QStringLiteral("Schueler")), 2);
    }

    // Deleting the leavers, after a promotion or in the deletion window: a leaver
    // locked on another machine stays and is named. A leaver whose other field was
    // changed there is deleted all the same (the deletion wins, on purpose: that
    // row names it); one moved out of the leavers there stays.
    void abgaengerLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("versetzung"), QStringLiteral("datenloeschen")},
               {QStringLiteral("anderesFeld loeschen gewinnt"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                QStringLiteral("versetzen"), QStringLiteral("loeschen")});
    }
    void abgaengerLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString art = fall.section(QLatin1Char(' '), 0, 0);
        gProg->PWAdmin.clear();
        // Anna and a third pupil left the school; Ben is promoted.
        a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
               {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        const int carl = x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"), VersetzungAbgaenger,
                                   {{QStringLiteral("Geburtsdatum"), QDate(2014, 2, 1)}});
        const auto anderer = [&] {
            if (art == QLatin1String("gleichesFeld")) // back in a class
                return b->exec(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:I"), {{QStringLiteral("I"), x.anna}}) == 1;
            return andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), art, x);
        };
        QString bericht;
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            child<QCheckBox>(&w, "rbDeleteAbgaenger")->setChecked(true);
            QVERIFY(anderer());
            presenter().answerButton(1); // "Ausführen"
            presenter().answerButton(1); // "Abgänger löschen"
            QVERIFY(w.btExecuteClick());
            bericht = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            QVERIFY(anderer());
            presenter().answerButton(1); // "Abgänger löschen"
            QVERIFY(w.btDELSchuelerAbgangClick());
            bericht = presenter().last().content;
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const auto da = [&](int id) {
            return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}) == 1;
        };
        QVERIFY(!da(carl));
        QVERIFY(da(x.ben));
        const bool annaBleibt = art == QLatin1String("gleichesFeld") || art == QLatin1String("sperren") ||
                                art == QLatin1String("versetzen");
        QCOMPARE(da(x.anna), annaBleibt);
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}),
                 annaBleibt ? 1 : 0);
        QVERIFY2(bericht.contains(QStringLiteral("Gesperrt, nicht gel\u00F6scht: Anna Albers")) ==
                     (art == QLatin1String("sperren")),
                 qPrintable(bericht));
        if (art == QLatin1String("sperren"))
            QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), x.anna).toBool());
    }

    // The other machine moves a pupil out of the list a deletion was read by (a leaver
    // back into a class, a pupil into another class) and keeps that change open while
    // this machine reads the list and deletes: the pupil stays with her card and is
    // named, the rest of the list is deleted. (On a file the engine lets no machine
    // read while another writes, so only the server meets this.)
    void loeschenWaehrendVerschoben_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        for (const char *zeile : {"versetzung abgaenger", "datenloeschen abgaenger", "datenloeschen klasse"})
            QTest::newRow(qPrintable(QLatin1String(zeile) + QStringLiteral(" postgres")))
                << QString::fromLatin1(zeile).section(u' ', 0, 0) << QString::fromLatin1(zeile).section(u' ', 1) << true;
    }
    void loeschenWaehrendVerschoben()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const bool abgaenger = fall == QLatin1String("abgaenger");
        if (abgaenger)
            a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
                   {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        // A second pupil of the list, who stays in it.
        const int carl = x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"),
                                   abgaenger ? VersetzungAbgaenger : QStringLiteral("3a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2014, 2, 1)}});
        // Begun as the user confirms the deletion, kept a while later.
        std::unique_ptr<AndererHaeltOffen> anderer;
        const auto verschieben = [&] {
            anderer = std::make_unique<AndererHaeltOffen>(
                [&] { return zweiterArbeitsplatz(a); },
                [&](db::Connection &c) {
                    c.exec(QStringLiteral("UPDATE Schueler SET Klasse='4a', Stufe=4 WHERE ID=:I"), {{QStringLiteral("I"), x.anna}});
                },
                std::chrono::milliseconds(1500));
        };
        QString bericht;
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            child<QCheckBox>(&w, "rbDeleteAbgaenger")->setChecked(true);
            presenter().answerButton(1);              // "Ausführen"
            presenter().answerButton(1, verschieben); // "Abgänger löschen"
            QVERIFY(w.btExecuteClick());
            bericht = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            if (!abgaenger) {
                auto *klassen = child<QComboBox>(&w, "cbSchuelerKlasse");
                klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
            }
            presenter().answerButton(1, verschieben); // "Abgänger löschen", "Schüler löschen"
            QVERIFY(abgaenger ? w.btDELSchuelerAbgangClick() : w.btDelSchuelerKlasseClick());
            bericht = presenter().last().content;
        }
        QVERIFY(anderer);
        QVERIFY2(anderer->fehler().isEmpty(), qPrintable(anderer->fehler()));
        QCOMPARE(presenter().pendingAnswers(), 0);
        const auto da = [&](int id) {
            return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}) == 1;
        };
        QVERIFY(!da(carl));
        QVERIFY(da(x.anna));
        QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.anna).toString(), QStringLiteral("4a"));
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 1);
        QVERIFY2(bericht.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht gel\u00F6scht: Anna Albers (4a)")),
                 qPrintable(bericht));
    }

    // Another machine puts a pupil into the list while the question stands: moves him
    // into the class, marks him, makes him a leaver, marks him "not promoted". The
    // deletion removes only those the question counted (for "<M>" it names them); the
    // pupil put in meanwhile stays, with his card, and the result names him.
    void loeschenWasGefragt_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("datenloeschen")},
                                 {QStringLiteral("klasse"), QStringLiteral("markiert"), QStringLiteral("abgaenger")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("versetzung")},
                                        {QStringLiteral("abgaenger"), QStringLiteral("nv")});
    }
    void loeschenWasGefragt()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const auto setzen = [&](db::Connection &c, const char *spalte, const QVariant &wert, int id) {
            c.exec(QStringLiteral("UPDATE Schueler SET %1=:W WHERE ID=:I").arg(QLatin1String(spalte)),
                   {{QStringLiteral("W"), wert}, {QStringLiteral("I"), id}});
        };
        // Anna is in the list when it is asked; Ben (or Carl, in another class) is put in meanwhile.
        const int carl = x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"), QStringLiteral("4b"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2014, 2, 1)}});
        int neu = x.ben;
        std::function<void()> hinein;
        if (fall == QLatin1String("klasse")) {
            neu = carl;
            hinein = [&] { setzen(*b, "Klasse", QStringLiteral("3a"), carl); };
        } else if (fall == QLatin1String("markiert")) {
            setzen(a, "M", true, x.anna);
            hinein = [&] { setzen(*b, "M", true, x.ben); };
        } else if (fall == QLatin1String("abgaenger")) {
            setzen(a, "Klasse", VersetzungAbgaenger, x.anna);
            hinein = [&] { setzen(*b, "Klasse", VersetzungAbgaenger, x.ben); };
        } else {
            setzen(a, "NV", true, x.anna);
            hinein = [&] { setzen(*b, "NV", true, x.ben); };
        }
        // The pupil put in meanwhile has rows in every table of a pupil's deletion: none of them goes.
        const db::Params neuP{{QStringLiteral("P"), neu}};
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                              "VALUES (:P, 'N', 'V', '3a', '2023/2024', 2)"),
               neuP);
        a.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum) VALUES (:P, '2024-11-04')"), neuP);
        a.exec(QStringLiteral("INSERT INTO Dokumente (PID, Typ) VALUES (:P, 'NOTIZ')"), neuP);
        a.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (:G, :P)"),
               {{QStringLiteral("G"), x.gruppe}, {QStringLiteral("P"), neu}});
        const auto zeilenVonNeu = [&] {
            QStringList l;
            for (const char *t : {"Zeugnisse:SchuelerID", "Fehlzeiten:SchuelerID", "Dokumente:PID", "PGruppen_MB:PID"}) {
                const QString tabelle = QString::fromLatin1(t).section(u':', 0, 0);
                l << tabelle + u'=' +
                         QString::number(x.s.count(tabelle, QString::fromLatin1(t).section(u':', 1) + QStringLiteral("=:P"), neuP));
            }
            return l.join(u',');
        };
        const QString neuVorher = zeilenVonNeu();
        const auto da = [&](int id) {
            return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}) == 1;
        };
        const auto fragen = [] {
            QStringList texte;
            for (const auto &g : presenter().shown())
                if (g.buttons.size() > 1)
                    texte << g.content;
            return texte.join(u'|');
        };
        QString frage, bericht;
        if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            const bool nv = fall == QLatin1String("nv");
            child<QCheckBox>(&w, nv ? "rbDeleteNVMark" : "rbDeleteAbgaenger")->setChecked(true);
            if (nv) {
                presenter().answerButton(1, hinein); // "Ausführen"
            } else {
                presenter().answerButton(1);         // "Ausführen"
                presenter().answerButton(1, hinein); // "Abgänger löschen"
            }
            QVERIFY(w.btExecuteClick());
            frage = fragen();
            bericht = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        } else {
            TfrmDatenLoeschen w(a);
            w.Vorbereiten(QStringLiteral("Schueler"), QString());
            presenter().answerButton(1, hinein); // "Abgänger löschen", "Schüler löschen"
            if (fall == QLatin1String("abgaenger")) {
                QVERIFY(w.btDELSchuelerAbgangClick());
            } else {
                auto *klassen = child<QComboBox>(&w, "cbSchuelerKlasse");
                klassen->setCurrentIndex(klassen->findText(fall == QLatin1String("klasse") ? QStringLiteral("3a")
                                                                                           : QStringLiteral("<M>")));
                QVERIFY(w.btDelSchuelerKlasseClick());
            }
            frage = fragen();
            bericht = presenter().last().content;
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        if (fall == QLatin1String("nv")) {
            QVERIFY(!x.wert(QStringLiteral("Schueler"), QStringLiteral("NV"), x.anna).toBool());
            QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("NV"), x.ben).toBool());
            QVERIFY2(bericht.contains(QStringLiteral("Erst nach der Frage markiert, nicht gel\u00F6scht: Ben Brandt (3a)")),
                     qPrintable(bericht));
            return;
        }
        QVERIFY(!da(x.anna));
        QVERIFY(da(neu));
        QCOMPARE(zeilenVonNeu(), neuVorher);
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 0);
        const QString name = neu == carl ? QStringLiteral("Carl Cramer") : QStringLiteral("Ben Brandt");
        QVERIFY2(bericht.contains(QStringLiteral("Erst nach der Frage hinzugekommen, nicht gel\u00F6scht: ") + name),
                 qPrintable(bericht));
        // The question names each pupil it counts.
        if (fall == QLatin1String("klasse"))
            QVERIFY2(frage.contains(QStringLiteral("Gel\u00F6scht werden 2 Sch\u00FCler: ")) &&
                         frage.contains(QStringLiteral("Anna Albers (3a)")),
                     qPrintable(frage));
        else if (fall == QLatin1String("markiert"))
            QVERIFY2(frage.contains(QStringLiteral("Gel\u00F6scht wird 1 Sch\u00FCler: Anna Albers (3a).")), qPrintable(frage));
        else
            QVERIFY2(frage.contains(QStringLiteral("Gel\u00F6scht wird 1 Abg\u00E4nger: Anna Albers (")), qPrintable(frage));
    }

    // Two machines promote the school, 1a to 4a up one class and 4a leaving, with the
    // leavers deleted afterwards: the other machine's run goes through while this
    // machine's question stands ("nacheinander"), or is still running when this one
    // is confirmed ("gleichzeitig": on the server this run hears that one is running
    // and changes nothing; on a file it waits for the other one's lock). Either way
    // every pupil ends one class up, each counted pupil moved elsewhere is named, and
    // only the leavers this machine's question knew are deleted.
    void zweiVersetzungen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("versetzung")},
                                 {QStringLiteral("nacheinander"), QStringLiteral("gleichzeitig")});
    }
    void zweiVersetzungen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const auto schueler = [&](const char *name, const char *klasse) {
            return x.s.pupil(QString::fromUtf8(name), QStringLiteral("Kind"), QString::fromUtf8(klasse),
                             {{QStringLiteral("Stufe"), QString::fromUtf8(klasse).left(1).toInt()}});
        };
        // Where each pupil starts and where one promotion puts him ("" = deleted as a leaver).
        QList<std::pair<int, QString>> erwartet{{schueler("Erst", "1a"), QStringLiteral("2a")},
                                                {schueler("Eifer", "1a"), QStringLiteral("2a")},
                                                {schueler("Elle", "1a"), QStringLiteral("2a")},
                                                {schueler("Zweig", "2a"), QStringLiteral("3a")},
                                                {schueler("Zaun", "2a"), QStringLiteral("3a")},
                                                {x.anna, QStringLiteral("4a")},
                                                {x.ben, QStringLiteral("4a")},
                                                {schueler("Vogt", "4a"), QString()},
                                                {schueler("Vieth", "4a"), QString()},
                                                {schueler("Alt", "<AB>"), QString()}};
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                              "VALUES (:P, 'Vogt', 'Kind', '4a', '2024/2025', 1)"),
               {{QStringLiteral("P"), erwartet.at(7).first}});
        // The other machine's promotion of the same classes, as its window runs it.
        const auto andereVersetzung = [](db::Connection &c) {
            QList<TVersetzungZeile> zeilen = VersetzungKlassen(c, QStringLiteral("GS"));
            for (TVersetzungZeile &z : zeilen) {
                z.AB = z.KlasseAlt == QLatin1String("4a");
                z.VS = !z.AB && z.KlasseAlt != VersetzungMarkierte;
            }
            if (VersetzungAusfuehren(c, zeilen, QDate(2025, 7, 31), VersetzungZaehlen(c, zeilen, false)).AndereLaeuft)
                throw db::Error(db::ErrorCode::General, QStringLiteral("andere Versetzung lief"));
        };
        std::unique_ptr<AndererHaeltOffen> offen;
        const auto anderer = [&] {
            if (fall == QLatin1String("nacheinander"))
                andereVersetzung(*b);
            else
                offen = std::make_unique<AndererHaeltOffen>([&] { return zweiterArbeitsplatz(a); }, andereVersetzung,
                                                            std::chrono::milliseconds(1500));
        };
        const bool laeuft = server && fall == QLatin1String("gleichzeitig");

        TfrmVSVersetzung w(a);
        w.Vorbereiten();
        ui::StringGridModel *g = w.Grid()->grid();
        for (int r = 1; r < g->gridRows(); ++r) {
            const QString k = g->cell(r, TfrmVSVersetzung::SpKlasse);
            if (k == QLatin1String("4a"))
                g->setCell(r, TfrmVSVersetzung::SpAB, QStringLiteral("1"));
            else if (k != VersetzungMarkierte)
                g->setCell(r, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
        }
        child<QCheckBox>(&w, "rbDeleteAbgaenger")->setChecked(true);
        presenter().answerButton(1, anderer); // "Ausführen"
        if (!laeuft)
            presenter().answerButton(1); // "Abgänger löschen"
        QCOMPARE(w.btExecuteClick(), !laeuft);
        QString frage;
        for (const auto &gezeigt : presenter().shown())
            if (gezeigt.instruction == QLatin1String("Versetzung und Abgang"))
                frage = gezeigt.content;
        QVERIFY2(frage.contains(QStringLiteral("7 Schüler werden versetzt<br>2 Schüler werden Abgänger")), qPrintable(frage));
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QString liste = child<QPlainTextEdit>(&w, "MList")->toPlainText();
        if (laeuft) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Versetzung nicht ausgeführt"));
            QVERIFY2(presenter().last().content.contains(QStringLiteral("läuft gerade eine Versetzung dieser Schule")),
                     qPrintable(presenter().last().content));
            // The leavers stay: this machine deleted nothing.
            for (auto &[id, wohin] : erwartet)
                if (wohin.isEmpty())
                    wohin = VersetzungAbgaenger;
        } else {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Alle Abgänger löschen?"));
            QVERIFY2(presenter().last().content.contains(QStringLiteral("Gelöscht werden 3 Abgänger: ")),
                     qPrintable(presenter().last().content));
            for (const char *teil : {"Klasse 3a  versetzt nach  4a", "0 Schüler versetzt",
                                     "Inzwischen an einem anderen Arbeitsplatz versetzt, nicht verändert: Kind Vogt (<AB>)",
                                     "Inzwischen an einem anderen Arbeitsplatz versetzt, nicht verändert: Anna Albers (4a)",
                                     "Inzwischen an einem anderen Arbeitsplatz versetzt, nicht verändert: Kind Erst (2a)",
                                     "0 Schüler versetzt, 0 Abgänger", "Abgänger gelöscht: 3"})
                QVERIFY2(liste.contains(QString::fromUtf8(teil)), teil);
        }
        for (const auto &[id, wohin] : erwartet) {
            const QVariant klasse = x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), id);
            QCOMPARE(klasse.isValid() ? klasse.toString() : QString(), wohin);
        }
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"), {{QStringLiteral("P"), x.anna}}), 1);
        QCOMPARE(x.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:P"),
                           {{QStringLiteral("P"), erwartet.at(7).first}}),
                 laeuft ? 1 : 0);
        QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), x.anna).toInt(), 4);
    }

    // The print mark and the selection mark are set to the opposite of what the main
    // window's list shows: the other machine ticked the same card (or marked the same
    // pupil) after the list was read, and this machine's tick leaves it ticked.
    void markierungen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("markierung")},
                                 {QStringLiteral("druck"), QStringLiteral("auswahl")});
    }
    void markierungen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const bool druck = fall == QLatin1String("druck");
        const QString tabelle = druck ? QStringLiteral("Zeugnisse") : QStringLiteral("Schueler");
        const QString spalte = druck ? QStringLiteral("MDruck") : QStringLiteral("M");
        const int id = druck ? x.zAnna : x.anna;
        const QString vorher = gProg->FDataBase;
        const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
        gProg->FDataBase = x.s.school().name().isEmpty() ? QStringLiteral("Schule") : x.s.school().name();
        TfrmMain w;
        alleZeigen(w);
        TRecordGridModel *m = druck ? w.ZeugnisModel() : w.SchuelerModel();
        auto *grid = w.findChild<QTableView *>(druck ? QStringLiteral("dbgZeugnisse") : QStringLiteral("dbgDaten"));
        const int row = m->rowOfId(id);
        QVERIFY(row >= 0);
        QVERIFY(!ui::isTicked(m->value(row, spalte))); // the list shows it clear
        b->exec(QStringLiteral("UPDATE %1 SET %2=:W WHERE ID=:I").arg(tabelle, spalte),
                {{QStringLiteral("W"), true}, {QStringLiteral("I"), id}});
        if (druck) {
            grid->setCurrentIndex(m->index(row, 1));
            MainCommands::pmnuPrintMarkSetClick(w);
        } else {
            // a click on the mark's box, as the grid's delegate passes it
            const int spalteM = m->columnOf(QStringLiteral("M"));
            QVERIFY(spalteM >= 0);
            const QModelIndex zelle = m->index(row, spalteM);
            QVERIFY(m->setData(zelle, ui::CheckBoxDelegate::toggled(zelle.data(Qt::EditRole)), Qt::EditRole));
        }
        QVERIFY(x.wert(tabelle, spalte, id).toBool());
    }

    // "Schüler sperren/freigeben" and "Zeugnis sperren/freigeben" in the main window set
    // the opposite of what its list shows. The other machine locks the same pupil or
    // card and keeps that open while this one runs the command: the row ends locked,
    // and the box says it had been locked there. Alone, the command locks and says
    // nothing.
    void sperrbefehl_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("sperrbefehl")},
                                 {QStringLiteral("schueler allein"), QStringLiteral("zeugnis allein")});
        // The other machine's change held open meets this machine only on the server.
        for (const char *fall : {"schueler gleichzeitig", "zeugnis gleichzeitig"})
            QTest::newRow(qPrintable(QStringLiteral("sperrbefehl %1 postgres").arg(QLatin1String(fall))))
                << QStringLiteral("sperrbefehl") << QString::fromLatin1(fall) << true;
    }
    void sperrbefehl()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear();
        const bool karte = fall.startsWith(QLatin1String("zeugnis"));
        const QString tabelle = karte ? QStringLiteral("Zeugnisse") : QStringLiteral("Schueler");
        const int id = karte ? x.zAnna : x.anna;
        const QString vorher = gProg->FDataBase;
        const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
        gProg->FDataBase = x.s.school().name().isEmpty() ? QStringLiteral("Schule") : x.s.school().name();
        TfrmMain w;
        alleZeigen(w);
        TRecordGridModel *m = karte ? w.ZeugnisModel() : w.SchuelerModel();
        auto *grid = w.findChild<QTableView *>(karte ? QStringLiteral("dbgZeugnisse") : QStringLiteral("dbgDaten"));
        QVERIFY(m->rowOfId(id) >= 0);
        grid->setCurrentIndex(m->index(m->rowOfId(id), 1));
        std::optional<AndererHaeltOffen> anderer;
        if (fall.endsWith(QLatin1String("gleichzeitig")))
            anderer.emplace([&] { return zweiterArbeitsplatz(a); },
                            [&](db::Connection &c) {
                                c.exec(QStringLiteral("UPDATE %1 SET MLock=:L WHERE ID=:I").arg(tabelle),
                                       {{QStringLiteral("L"), true}, {QStringLiteral("I"), id}});
                            },
                            std::chrono::milliseconds(1000));
        const qsizetype ab = presenter().shown().size();
        if (karte)
            MainCommands::pmnuZLockClick(w);
        else
            MainCommands::pmnuSchuelerLockClick(w);
        if (anderer)
            QVERIFY2(anderer->fehler().isEmpty(), qPrintable(anderer->fehler()));
        QVERIFY(x.wert(tabelle, QStringLiteral("MLock"), id).toBool());
        QStringList gezeigt; // the boxes with a text since the command (no beeps)
        for (const auto &g : presenter().shown().mid(ab))
            if (!g.content.isEmpty())
                gezeigt << g.content;
        if (anderer) {
            QCOMPARE(gezeigt.size(), 1);
            QCOMPARE(gezeigt.first(), (karte ? QStringLiteral("Das Zeugnis") : QStringLiteral("Der Sch\u00FCler")) +
                                                  QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz gesperrt."));
        } else {
            QVERIFY(gezeigt.isEmpty());
        }
        QVERIFY(ui::isTicked(m->value(m->rowOfId(id), QStringLiteral("MLock")))); // the list shows it
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeLoeschen)
#include "tst_zweiarbeitsplaetze_loeschen.moc"
