// Two machines on one school: the connection to the server lost while a
// window holds typing, while the deletion window deletes and while a window
// reads. The school of a row and the other machine: ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "app/fEinstellungen.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fFehlzeiten.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fNotensammlung.h"
#include "grades/fUebersichtFehlzeiten.h"
#include "grades/fUebersichtschulempfehlungen.h"
#include "grades/fVSVersetzung.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "records/fDLGFaecher.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdaten.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fUebersichtAbschluesse.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

using namespace kvtest;
using namespace zweiarbeitsplaetze;

class TestZweiArbeitsplaetzeVerbindung : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // The deletion window with the connection cut after it read its lists: while its
    // own question is shown (the deletion meets the loss), or before the click (its
    // count does). Leavers with their cards, a class's cards, and every kind at once.
    // Connected again, the deletion runs; declined, nothing is deleted, one box says so,
    // and the window stays usable.
    void verbindungDatenLoeschen_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("art");
        for (const char *art : {"abgaenger", "abgaengerVorDerFrage", "zeugnisse", "alles"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                QTest::newRow(qPrintable(QStringLiteral("datenloeschen %1 %2 postgres").arg(QLatin1String(fall), QLatin1String(art))))
                    << QString::fromLatin1(fall) << QString::fromLatin1(art);
    }
    void verbindungDatenLoeschen()
    {
        QFETCH(QString, fall);
        QFETCH(QString, art);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        // Anna and Carl left the school; Ben and Anna have a card of this half-year.
        a.exec(QStringLiteral("UPDATE Schueler SET Klasse=:AB WHERE ID=:I"),
               {{QStringLiteral("AB"), VersetzungAbgaenger}, {QStringLiteral("I"), x.anna}});
        x.s.pupil(QStringLiteral("Cramer"), QStringLiteral("Carl"), VersetzungAbgaenger);
        a.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp, "
                              "Zeugnisdaten) VALUES (:P, 'Brandt', 'Ben', '3a', '2024/2025', 1, 'KVZ', :D)"),
               {{QStringLiteral("P"), x.ben}, {QStringLiteral("D"), karte(QString())}});
        a.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I) VALUES (:P, 2024, 1, 'DE', '2', 2)"),
               {{QStringLiteral("P"), x.ben}});
        const auto anzahl = [&](const char *tabelle) {
            return b->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabelle))).toInt();
        };
        qsizetype abDemSchnitt = 0;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        const bool abgaenger = art.startsWith(QLatin1String("abgaenger"));
        TfrmDatenLoeschen w(a);
        w.Vorbereiten(abgaenger ? QStringLiteral("Schueler") : art == QLatin1String("alles") ? QStringLiteral("Alles") : QString(),
                      QString());
        if (art == QLatin1String("abgaengerVorDerFrage")) {
            trennen();
            if (neu)
                presenter().answerButton(1); // the window's own question, after the count
        } else {
            presenter().answerButton(1, trennen); // cut while the window asks
        }
        // The user's choice and click, as often as he likes.
        const auto klick = [&] {
            if (abgaenger)
                return w.btDELSchuelerAbgangClick();
            if (art == QLatin1String("zeugnisse")) {
                auto *klassen = child<QComboBox>(&w, "cbKlassen");
                klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
                return w.btDelZeugnisKlasseClick();
            }
            child(&w, "eAllesLoeschen")->setText(QStringLiteral("ICH WILL ALLES L\u00D6SCHEN"));
            return w.btAllesLoeschenClick();
        };
        QCOMPARE(klick(), neu);
        QCOMPARE(presenter().pendingAnswers(), 0);
        verbindungVerlorenGesagt(abDemSchnitt);
        const QString box = presenter().last().content;
        if (neu) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gel\u00F6scht"));
        } else {
            // One box after the question: nothing was deleted, and why.
            const auto seitDemSchnitt = presenter().shown().mid(abDemSchnitt);
            QCOMPARE(std::count_if(seitDemSchnitt.cbegin(), seitDemSchnitt.cend(),
                                   [](const Shown &g) { return g.kind == Shown::Message; }),
                     2);
            QVERIFY2(presenter().last().instruction.startsWith(QStringLiteral("Fehler beim L\u00F6schen")) &&
                         box.contains(QStringLiteral("Es wurde nichts gel\u00F6scht")) &&
                         box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                     qPrintable(presenter().last().instruction + box));
        }
        // Declined, every row stays; connected again, what was chosen is gone, and only that.
        QCOMPARE(anzahl("Schueler"), !neu ? 3 : abgaenger ? 1 : art == QLatin1String("alles") ? 0 : 3);
        QCOMPARE(anzahl("Zeugnisse"), !neu ? 2 : abgaenger ? 1 : 0);
        QCOMPARE(anzahl("Notensammlung"), neu && art == QLatin1String("alles") ? 0 : 1);
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!neu) {
            // The window is still there: connected again, the same click deletes.
            a.reconnect();
            presenter().clear();
            presenter().answerButton(1);
            QVERIFY(klick());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gel\u00F6scht"));
            QCOMPARE(anzahl("Zeugnisse"), abgaenger ? 1 : 0);
        }
        if (!a.database().isOpen())
            a.reconnect(); // for the school's cleanup
    }

    // A window that reads when it opens or when the user chooses, or the card
    // preview, meets the lost connection, and the user declines to connect again:
    // what it shows then is the program's German sentence, never the engine's text
    // nor damaged files, and it claims no empty list.
    void verbindungLesen_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"fehlzeiten", "uebersichtfehlzeiten", "uebersichtempfehlungen", "vorschau",
                                "dokumentenverwaltung", "abschluesse", "printzeugnis", "printzeugnisKlasse", "zeugnisanlegen",
                                "zeugnisanlegenLauf"})
            verbindungsZeile(weg, "abbrechen");
    }
    void verbindungLesen()
    {
        QFETCH(QString, weg);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        qsizetype ab = 0;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            ab = presenter().shown().size();
            presenter().answerButton(2); // "Abbrechen"
        };
        if (weg == QLatin1String("fehlzeiten")) {
            trennen();
            TfrmFehlzeiten w(a);
            QVERIFY(!w.Vorbereiten(x.anna));
        } else if (weg == QLatin1String("uebersichtfehlzeiten")) {
            trennen();
            TfrmUebersichtFehlzeiten w(a);
            w.Vorbereiten();
        } else if (weg == QLatin1String("uebersichtempfehlungen")) {
            trennen();
            TfrmUebersichtschulempfehlungen w(a);
            w.Vorbereiten();
        } else if (weg == QLatin1String("dokumentenverwaltung")) {
            TfrmDokumentenverwaltung w(*gDokumente);
            w.Open();
            QCOMPARE(w.lbAnzahl->text(), QStringLiteral("0 Dokumente"));
            trennen();
            w.Open();
            QCOMPARE(w.lbAnzahl->text(), QString()); // nothing was read: no count
        } else if (weg == QLatin1String("abschluesse")) {
            TfrmUebersichtAbschluesse w(a);
            w.Vorbereiten();
            trennen();
            QCOMPARE(w.Zaehlen(), 0);
        } else if (weg == QLatin1String("printzeugnis") || weg == QLatin1String("printzeugnisKlasse")) {
            // Cut before the window reads anything, or after it read the half-years.
            TfrmPrintZeugnis w(a);
            if (weg == QLatin1String("printzeugnis")) {
                trennen();
                w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("3a"), -1, QString());
            } else {
                w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("3a"), -1, QString());
                trennen();
                auto *klassen = child<QComboBox>(&w, "cbKlasse");
                klassen->setCurrentIndex(klassen->findText(QStringLiteral("3a")));
                w.FillZeugnisListe();
            }
            // Not "no card there" with advice to create the cards: why the list is empty.
            const QString keine = child<QLabel>(&w, "lbKeine")->text();
            QVERIFY2(keine.contains(QStringLiteral("nicht gelesen")) && !keine.contains(QStringLiteral("Kein passendes")),
                     qPrintable(keine));
            QVERIFY(child<QLabel>(&w, "lbHinweis")->isHidden());
        } else if (weg == QLatin1String("zeugnisanlegen")) {
            // The template chosen stays when the class cannot be read.
            const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
            TfrmZeugnisseAnlegen w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            w.SetZeugnisformular(formular);
            trennen();
            QCOMPARE(w.SchuelerlisteFuellen(QStringLiteral("3a")), 0);
            QCOMPARE(w.Zeugnisformular(), formular);
        } else if (weg == QLatin1String("zeugnisanlegenLauf")) {
            // Cut before the run starts: its question, the offer declined, then one sentence; no card.
            const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
            TfrmZeugnisseAnlegen w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            w.SetZeugnisformular(formular);
            w.AlleAnkreuzen(true);
            const int vorher = b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
            presenter().answerButton(1); // "Zeugnisse anlegen"
            trennen();
            QVERIFY(w.btExecuteClick().isEmpty());
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt(), vorher);
            QVERIFY2(presenter().last().content.contains(QStringLiteral("Es wurden keine Zeugnisse angelegt.")),
                     qPrintable(presenter().last().content));
        } else {
            trennen();
            QVERIFY(!PreviewZeugnisID(a, x.zAnna, QString(), QString()));
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        verbindungVerlorenGesagt(ab);
        // The offer once, then the window's sentence.
        QCOMPARE(std::count_if(presenter().shown().cbegin() + ab, presenter().shown().cend(),
                               [](const Shown &g) { return g.buttons.contains(QStringLiteral("Neu verbinden")); }),
                 1);
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Verbindung zum Datenbankserver")),
                 qPrintable(presenter().last().content));
        QStringList gezeigt;
        for (const auto &g : presenter().shown().mid(ab))
            gezeigt << g.instruction + QLatin1Char(' ') + g.content;
        const QString alles = gezeigt.join(u'|');
        QVERIFY2(gezeigt.size() >= 2, qPrintable(alles)); // the offer, then what the window says
        // The loss is said once after the offer, however many of the window's reads meet it.
        QVERIFY2(alles.count(QStringLiteral("Verbindung zum Datenbankserver ist unterbrochen")) <= 2, qPrintable(alles));
        for (const char *nie : {"QPSQL", "FATAL", "terminating", "besch\u00E4digt", "Reparatur"})
            QVERIFY2(!alles.contains(QString::fromUtf8(nie)), qPrintable(alles));
        a.reconnect(); // for the school's cleanup
    }

    // A connection cut while a window holds typing (the server ends its session;
    // another machine's connection does it) is met in one place for every window
    // and job: one German sentence with the offer "Neu verbinden"; connected again
    // with the stored login, the same save runs with its usual checks (another
    // machine's save meanwhile still wins and is said); declined, nothing is
    // written, the typing stays, and no engine text is shown. A job stops at the
    // first loss and its closing box says what was done.
    void verbindungWeg_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        const auto zeile = verbindungsZeile;
        for (const char *weg : {"zeugnis", "schuelerdaten", "zensurentabelle", "fehlzeitenzeugnisse"})
            zeile(weg, "anderswoGespeichert");
        for (const char *weg : {"zeugnis", "schuelerdaten", "erziehungsberechtigte", "gruppe", "faecher", "textbausteine",
                                "zensurentabelle", "fehlzeitenzeugnisse", "fehlzeiten", "notensammlung", "einstellungen",
                                "versetzung", "zeugnisanlegen"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                zeile(weg, fall);
    }
    void verbindungWeg()
    {
        QFETCH(QString, weg);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall != QLatin1String("abbrechen");
        const bool anderswo = fall == QLatin1String("anderswoGespeichert");
        QString getippt = QStringLiteral("liest sicher vor");
        const QByteArray vorher = x.wert(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
        // The other machine's save while this one has no connection: into the field this one writes.
        const auto andererSpeichert = [&](const QString &feldName, const QString &wert) {
            if (!anderswo)
                return;
            wp::Document doc;
            wp::load(doc, vorher);
            wp::setFieldText(doc, feldName, wert);
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), x.zAnna}});
        };
        // Read on the other machine: this one may stay without a connection.
        const auto bei = [&](const QString &tabelle, const QString &spalte, int id) {
            return b->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=:I").arg(spalte, tabelle), {{QStringLiteral("I"), id}});
        };
        // Answers queued before the cut come first (a window's own question before its first statement).
        qsizetype abDemSchnitt = 0; // the messages shown since the cut
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };

        bool gespeichert = false;
        bool tippenBleibt = false;
        bool lauf = false; // a job: its closing box is checked below
        QString eigeneFrage; // the window's own question, which may speak of deleting
        QString gespeichertWert, andererWert;
        if (weg == QLatin1String("zeugnis")) {
            TfrmZeugnis w(a);
            w.Vorbereiten(x.zAnna);
            auto *liste = child<QListWidget>(&w, "lbxFeldliste");
            Q_EMIT liste->itemClicked(liste->findItems(QStringLiteral("Text_Bemerkungen"), Qt::MatchExactly).value(0));
            QTest::keyClicks(w.editor(), getippt);
            trennen();
            andererSpeichert(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            gespeichert = w.SaveZeugnis();
            tippenBleibt = w.editor()->isModified() &&
                           wp::fieldText(w.editor()->wpDocument(), QStringLiteral("Text_Bemerkungen@zeugnis"))
                               .value_or(QString())
                               .contains(getippt);
            gespeichertWert = bemerkung(bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray());
            andererWert = QStringLiteral("Frau Berg: liest fl\u00FCssig");
        } else if (weg == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            getippt = QStringLiteral("K\u00F6ln");
            child(&f, "eOrt")->setText(getippt);
            trennen();
            if (anderswo)
                b->exec(QStringLiteral("UPDATE Schueler SET Ort='Bremen' WHERE ID=:I"), {{QStringLiteral("I"), x.anna}});
            gespeichert = f.SaveData();
            tippenBleibt = child(&f, "eOrt")->text() == getippt;
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("Ort"), x.anna).toString();
            andererWert = QStringLiteral("Bremen");
        } else if (weg == QLatin1String("erziehungsberechtigte")) {
            getippt = QStringLiteral("Krause");
            TfrmDatenErziehungsberechtigte g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmDatenErziehungsberechtigte *>(d);
                child(d, "eEB1Name")->setText(getippt);
                trennen();
                gespeichert = fenster->SaveData();
                tippenBleibt = child(d, "eEB1Name")->text() == getippt;
                fenster->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("EB1Name"), x.anna).toString();
        } else if (weg == QLatin1String("gruppe")) {
            getippt = QStringLiteral("donnerstags");
            TfrmGruppe_Daten g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *bemerkung = child<QPlainTextEdit>(d, "eBemerkung");
                bemerkung->setPlainText(getippt);
                trennen();
                gespeichert = static_cast<TfrmGruppe_Daten *>(d)->GruppeSpeichern();
                tippenBleibt = bemerkung->toPlainText() == getippt;
                return int(QDialog::Rejected);
            });
            g.Execute(x.gruppe);
            gespeichertWert = bei(QStringLiteral("PGruppen"), QStringLiteral("Bemerkung"), x.gruppe).toString();
        } else if (weg == QLatin1String("faecher")) {
            getippt = QStringLiteral("Deutsch neu");
            TfrmDLGFaecher f(a);
            f.LoadGrid();
            ui::StringGridModel *g = f.grid()->grid();
            QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("DE"));
            g->setCell(1, TfrmDLGFaecher::ColBez, getippt);
            trennen();
            gespeichert = f.SaveGrid();
            tippenBleibt = g->cell(1, TfrmDLGFaecher::ColBez) == getippt;
            gespeichertWert = bei(QStringLiteral("Faecher"), QStringLiteral("Bezeichnung"), x.fach).toString();
        } else if (weg == QLatin1String("textbausteine")) {
            getippt = QStringLiteral("arbeitet sehr gut mit.");
            gTextbausteine->ASammlungID = 1;
            gTextbausteine->ABausteinLoadID(x.baustein);
            presenter().answerDialog([&](QDialog *d) {
                auto *text = child<QPlainTextEdit>(d, "edText");
                text->setPlainText(getippt);
                trennen();
                child<QPushButton>(d, "btnOK")->click();
                gespeichert = d->result() == QDialog::Accepted && !d->isVisible();
                tippenBleibt = text->toPlainText() == getippt;
                return int(QDialog::Rejected);
            });
            gTextbausteine->DLGTBEdit(x.baustein, false, nullptr);
            gespeichertWert = bei(QStringLiteral("Textbausteine"), QStringLiteral("Text"), x.baustein).toString();
        } else if (weg == QLatin1String("zensurentabelle")) {
            UserSettings.Zensurentabelle = QStringLiteral("DE");
            UserSettings.ZTBVorzensur = false;
            TfrmZensurentabelle w(a);
            QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
            ui::StringGridModel *m = w.Grid()->grid();
            for (int row = 1; row < m->gridRows(); ++row)
                if (w.Tabelle().IstAktuell(row))
                    QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("2")));
            presenter().answerDialog([](QDialog *d) {
                child<QPushButton>(d, "bt2")->click();
                return d->result();
            });
            trennen();
            andererSpeichert(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3"));
            w.btSaveClick();
            gespeichert = !w.DataChanged();
            tippenBleibt = w.DataChanged();
            gespeichertWert = feld(bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray(),
                                   QStringLiteral("Note_DE@zeugnis"));
            getippt = QStringLiteral("2");
            andererWert = QStringLiteral("3");
        } else if (weg == QLatin1String("fehlzeitenzeugnisse")) {
            TfrmFehlzeitenAlleZeugnisse w(a);
            w.setZeitraum(QDate(2024, 8, 1), QDate(2025, 1, 31));
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Fehlzeiten eintragen"
            trennen();
            // Another field of the card: the transfer reads the card afresh and keeps it.
            andererSpeichert(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            const auto erg = w.btExecuteClick();
            QCOMPARE(erg.size(), 1);
            gespeichert = erg.first().status == TKartenStatus::Geschrieben;
            const QByteArray jetzt = bei(QStringLiteral("Zeugnisse"), QStringLiteral("Zeugnisdaten"), x.zAnna).toByteArray();
            gespeichertWert = feld(jetzt, QStringLiteral("FTG@zeugnis"));
            getippt = QStringLiteral("0");
            tippenBleibt = true; // nothing typed: the run is started again
            lauf = true;
            if (anderswo)
                QCOMPARE(bemerkung(jetzt), QStringLiteral("Frau Berg: liest fl\u00FCssig"));
            const QString box = presenter().last().content;
            QVERIFY2(neu == box.contains(QStringLiteral("Eingetragen: 1 Zeugnisse")), qPrintable(box));
            if (!neu)
                QVERIFY2(box.contains(QStringLiteral("Anna Albers")) &&
                             box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                         qPrintable(box));
        } else if (weg == QLatin1String("fehlzeiten")) {
            TfrmFehlzeiten w(a);
            QVERIFY(w.Vorbereiten(x.anna));
            child(&w, "eDatum")->setText(QStringLiteral("14.11.2024"));
            child(&w, "eVSPUE")->setText(QStringLiteral("3"));
            trennen();
            gespeichert = w.FehlzeitSpeichern();
            tippenBleibt = child(&w, "eVSPUE")->text() == QStringLiteral("3");
            gespeichertWert = b->scalar(QStringLiteral("SELECT COALESCE(SUM(VSP_UE), 0) FROM Fehlzeiten WHERE SchuelerID=:P"),
                                        {{QStringLiteral("P"), x.anna}})
                                  .toString();
            getippt = QStringLiteral("3");
        } else if (weg == QLatin1String("notensammlung")) {
            const int eintrag = int(a.insert(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, "
                                                            "Anmerkung) VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
                                             {{QStringLiteral("P"), x.anna}}));
            TfrmNotensammlung w(a);
            QVERIFY(NotensammlungDeutsch(w, x));
            QCOMPARE(w.NID(), eintrag);
            auto *note = child(&w, "eNote");
            note->selectAll();
            QTest::keyClicks(note, QStringLiteral("2"));
            trennen();
            gespeichert = w.SaveEintrag();
            tippenBleibt = note->text() == QStringLiteral("2") && w.MDataChanged();
            gespeichertWert = bei(QStringLiteral("Notensammlung"), QStringLiteral("Note"), eintrag).toString();
            getippt = QStringLiteral("2");
            w.SetMDataChanged(false);
        } else if (weg == QLatin1String("einstellungen")) {
            LoadDBSettings();
            presenter().answerDialog([&](QDialog *d) {
                auto *format = child<QComboBox>(d, "cbDatumsformat");
                format->setCurrentIndex((format->currentIndex() + 1) % format->count());
                getippt = format->currentText();
                trennen();
                child<QPushButton>(d, "btOK")->click();
                tippenBleibt = format->currentText() == getippt;
                return d->result();
            });
            TfrmEinstellungen window;
            gespeichert = window.execute();
            gespeichertWert = b->scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie='PROGRAMM' AND "
                                                       "Name='Datumsformat'"))
                                  .toString();
        } else if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            trennen(); // the class list is read before the window asks; declined, it asks nothing
            if (neu)
                presenter().answerButton(1); // "Ausführen"
            eigeneFrage = QStringLiteral("Versetzung und Abgang");
            w.btExecuteClick();
            gespeichertWert = bei(QStringLiteral("Schueler"), QStringLiteral("Klasse"), x.ben).toString();
            getippt = QStringLiteral("4a");
            gespeichert = gespeichertWert == getippt;
            tippenBleibt = g->cell(1, TfrmVSVersetzung::SpVS) == QStringLiteral("1");
        } else {
            // Creation for the class: Anna first, then Ben; the cut comes after Anna's card was read.
            const QString formular = x.s.folder().write(QStringLiteral("Formulare/Zeugnis GS 3.1.kvz"), karte(QString()));
            bool getrennt = false;
            TZeugnisRepository::NachDemLesen() = [&](int zid) {
                if (zid == x.zAnna && !getrennt) {
                    getrennt = true;
                    trennen();
                }
            };
            TfrmZeugnisseAnlegen w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            w.SetZeugnisformular(formular);
            w.AlleAnkreuzen(true);
            presenter().answerButton(1); // "Zeugnisse anlegen"
            const QList<TAnlegeErgebnis> erg = w.btExecuteClick();
            lauf = true;
            tippenBleibt = true;
            const int karten = b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
            const QString box = presenter().last().content;
            if (neu) {
                gespeichert = erg.size() == 2 && karten == 2;
                QCOMPARE(presenter().last().instruction, QStringLiteral("Neue Zeugnisse angelegt"));
            } else {
                // Stopped at the first loss: Ben was not reached, one box says it all.
                QCOMPARE(erg.size(), 1);
                QCOMPARE(karten, 1);
                QCOMPARE(presenter().messageCount(), 3); // the run's question, the connection's, the closing box
                QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse angelegt"));
                QVERIFY2(box.contains(QStringLiteral("Anna Albers: Verbindung zum Datenbankserver unterbrochen")) &&
                             box.contains(QStringLiteral("1 weitere Sch\u00FCler")),
                         qPrintable(box));
                // The class it could not read again is said in the window, not shown as a class without pupils.
                const QString stand = child<QLabel>(&w, "lbAnzahl")->text();
                QVERIFY2(stand.contains(QStringLiteral("nicht gelesen")) &&
                             stand.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                         qPrintable(stand));
            }
            gespeichertWert = QString::number(karten);
            getippt = QStringLiteral("2");
        }

        // Named as a lost connection, with the offer to connect again; never a damaged card, never advice to delete.
        QVERIFY2(presenter().instructions().contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                 qPrintable(presenter().instructions().join(u'|')));
        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            if (gezeigt.instruction == eigeneFrage)
                continue;
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("besch\u00E4digt")) && !alles.contains(QStringLiteral("L\u00F6schen")) &&
                         !alles.contains(QStringLiteral("terminating")) && !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) && !alles.contains(QStringLiteral("FATAL")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
        if (neu && (!anderswo || lauf)) {
            QVERIFY(gespeichert);
            QVERIFY2(gespeichertWert.contains(getippt), qPrintable(gespeichertWert));
        } else {
            QVERIFY(!gespeichert);
            QVERIFY(tippenBleibt);
            if (anderswo) {
                QCOMPARE(gespeichertWert, andererWert);
                QVERIFY2(presenter().last().instruction == QLatin1String("Nicht gespeichert") ||
                             presenter().last().instruction == QLatin1String("Zeugnis nicht gespeichert") ||
                             presenter().last().instruction == QLatin1String("Fehler beim Speichern"),
                         qPrintable(presenter().last().instruction));
            } else if (!lauf) {
                QVERIFY2(!gespeichertWert.contains(getippt), qPrintable(gespeichertWert));
            }
        }
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeVerbindung)
#include "tst_zweiarbeitsplaetze_verbindung.moc"
