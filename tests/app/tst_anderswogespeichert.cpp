// Two machines on one school, the roads that write what a window read: the report
// card's header dialog writing the pupil's master data, the grid windows that save
// all their rows at once (subjects, selection lists) after another machine deleted
// a row, the pupil photo, and the box after a failed reconnect. Both engines, with
// a second connection to the same school database as the other machine.

#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "exchange/ZLFotoImport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/fSchuelerAbgang.h"
#include "exchange/fSchuelerImportTabelle.h"
#include "grades/fSchuelerdatenSLEUpdate.h"
#include "grades/fSchulempfehlung.h"
#include "records/fSchuelerdatenUpdate.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerBild.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "records/fDLGFaecher.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdaten.h"
#include "reportcards/fZeugnisdaten.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kvtest;

namespace {

QByteArray karte()
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Name@schueler"), QString()).paragraph();
    return wp::save(doc);
}

void tippen(QWidget &w, const char *name, const QString &text)
{
    auto *e = w.findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY2(e, name);
    e->setText(text);
    Q_EMIT e->textEdited(text);
}

QString lesen(PupilsDB &x, const QString &sql, const db::Params &p = {})
{
    return x.value(sql, p).toString();
}

// Chooses the group in the pick dialog; then the other machine acts, before the window writes.
int gruppeWaehlen(QDialog *d, const QString &gruppe, const std::function<void()> &meanwhile)
{
    auto *liste = d->findChild<QListWidget *>(QStringLiteral("lbxGruppen"));
    const QList<QListWidgetItem *> treffer = liste ? liste->findItems(gruppe, Qt::MatchExactly) : QList<QListWidgetItem *>{};
    if (treffer.isEmpty())
        return int(QDialog::Rejected);
    liste->setCurrentItem(treffer.first());
    meanwhile();
    return int(QDialog::Accepted);
}

QStringList eintraege(const QListWidget *liste)
{
    QStringList namen;
    for (int i = 0; i < liste->count(); ++i)
        namen << liste->item(i)->text();
    return namen;
}

} // namespace

#define ZWEI_ARBEITSPLAETZE()               \
    KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);      \
    PupilsDB x(KV_ZWEI_ARBEITSPLAETZE_WO);  \
    db::Connection &a = x.db();             \
    std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a)

// A lost-connection row: its road and case, its school on the server (x, the first
// machine's connection a) and the other machine's connection b, which ends a's session.
#define VERBINDUNG_WEG()                          \
    QFETCH(QString, weg);                         \
    QFETCH(QString, fall);                        \
    KV_REQUIRE_PG();                              \
    PupilsDB x(SchoolDatabase::Where::Server);    \
    db::Connection &a = x.db();                   \
    std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a)

class TestAnderswoGespeichert : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        TSchuelerUebernahme::NachDemLesen() = nullptr;
        AktiveGruppeID = -1;
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // "Kopf-/Fußteil ändern" writes back to the pupil only what was typed there, over
    // the values as the dialog read them and while the pupil is not locked; a refusal
    // is said, nothing is handed back and the typing stays in the dialog.
    void kopfdaten_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("kopfteil")},
                                 {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                                  QStringLiteral("loeschen")});
    }
    void kopfdaten()
    {
        ZWEI_ARBEITSPLAETZE();
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsort"), QStringLiteral("Bonn")},
                                  {QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        QVERIFY(LoadSchueler(anna, a));
        gZeugnis->Clear();
        gZeugnis->SID = anna;
        wp::Editor editor;
        QVERIFY(editor.loadData(karte()));
        TfrmZeugnisdaten d(a, editor);
        d.Fuellen();
        d.Vorbereiten();
        const bool ort = fall == QLatin1String("anderesFeld");
        tippen(d, ort ? "eSchuelergeburtsort" : "eSchuelerName", ort ? QStringLiteral("K\u00F6ln") : QStringLiteral("Albers-Berg"));

        const db::Params p{{QStringLiteral("I"), anna}};
        if (fall == QLatin1String("sperren"))
            b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
        else if (fall == QLatin1String("loeschen"))
            QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
        else
            b->exec(QStringLiteral("UPDATE Schueler SET Name='Albers-Krause' WHERE ID=:I"), p);

        const bool ok = d.Abschliessen(true);
        const QString name = QStringLiteral("SELECT Name FROM Schueler WHERE ID=:I");
        if (ort) {
            QVERIFY(ok);
            QCOMPARE(lesen(x, name, p), QStringLiteral("Albers-Krause"));
            QCOMPARE(lesen(x, QStringLiteral("SELECT Geburtsort FROM Schueler WHERE ID=:I"), p), QStringLiteral("K\u00F6ln"));
            QCOMPARE(x.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler WHERE ID=:I"), p).toDate(), QDate(2015, 3, 1));
            return;
        }
        QVERIFY(!ok);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("eSchuelerName"))->text(), QStringLiteral("Albers-Berg"));
        QCOMPARE(gSchueler->Name, QStringLiteral("Albers"));
        if (fall == QLatin1String("loeschen")) {
            QCOMPARE(x.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), p), 0);
            QVERIFY(presenter().last().content.contains(QStringLiteral("gel\u00F6scht")));
            return;
        }
        if (fall == QLatin1String("sperren")) {
            QCOMPARE(lesen(x, name, p), QStringLiteral("Albers"));
            QVERIFY(presenter().last().content.contains(QStringLiteral("gesperrt")));
            return;
        }
        QCOMPARE(lesen(x, name, p), QStringLiteral("Albers-Krause"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Name")));
        // Told, the user saves again: now the typing is written over what he was shown.
        QVERIFY(d.Abschliessen(true));
        QCOMPARE(lesen(x, name, p), QStringLiteral("Albers-Berg"));
        QCOMPARE(gSchueler->Name, QStringLiteral("Albers-Berg"));
    }

    // A grid window that saves all its rows: another machine deleted a row. One not
    // changed here leaves the list and is named as deleted, the edit of another row
    // is stored and said so; one changed here is not stored anew without a word: the
    // box says "gelöscht" and the next save stores it. Never a row brought back that
    // nobody asked for.
    void listen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("faecher"), QStringLiteral("auswahldaten")},
                                 {QStringLiteral("unveraendert"), QStringLiteral("bearbeitet")});
    }
    void listen()
    {
        ZWEI_ARBEITSPLAETZE();
        const bool faecher = weg == QLatin1String("faecher");
        const QString tabelle = faecher ? QStringLiteral("Faecher") : QStringLiteral("Einstellungen");
        const QString text = faecher ? QStringLiteral("Bezeichnung") : QStringLiteral("VS");
        // The selection list's rows among all settings.
        const QString bereich = faecher ? QStringLiteral("ID > 0") : QStringLiteral("Kategorie='WF'");
        const QStringList codes{QStringLiteral("DE"), QStringLiteral("KU"), QStringLiteral("MU")};
        const QStringList namen{QStringLiteral("Deutsch"), QStringLiteral("Kunst"), QStringLiteral("Musik")};
        for (int i = 0; i < codes.size(); ++i)
            a.exec(faecher ? QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos, Aktiv, Kursbezeichnungen) "
                                            "VALUES (:N, :B, 'PF', :P, 1, '')")
                           : QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS, Aktiv) VALUES ('WF', :N, :B, :P, 1)"),
                   {{QStringLiteral("N"), codes.at(i)}, {QStringLiteral("B"), namen.at(i)}, {QStringLiteral("P"), i + 1}});
        const int zeile = fall == QLatin1String("unveraendert") ? 0 : 1; // DE, or KU itself
        const QString getippt = namen.at(zeile) + QStringLiteral(" neu");

        TfrmDLGFaecher f(a);
        TfrmDLGAuswahldatenDBEdit l;
        std::function<QStringList()> liste;
        std::function<bool()> speichern;
        if (faecher) {
            f.LoadGrid();
            ui::StringGridModel *g = f.grid()->grid();
            QCOMPARE(g->cell(zeile + 1, TfrmDLGFaecher::ColKZ), codes.at(zeile));
            g->setCell(zeile + 1, TfrmDLGFaecher::ColBez, getippt);
            liste = [g] {
                QStringList z;
                for (int r = 1; r < g->gridRows(); ++r)
                    z << g->cell(r, TfrmDLGFaecher::ColKZ) + QLatin1Char('=') + g->cell(r, TfrmDLGFaecher::ColBez);
                return z;
            };
            speichern = [&f] { return f.SaveGrid(); };
        } else {
            l.execute(QStringLiteral("WF"), QString()); // unanswered dialog: closed at once
            QTableWidget *g = l.Grid();
            QCOMPARE(g->item(zeile, 0)->text(), codes.at(zeile));
            g->item(zeile, 1)->setText(getippt);
            liste = [g] {
                QStringList z;
                for (int r = 0; r < g->rowCount(); ++r)
                    z << g->item(r, 0)->text() + QLatin1Char('=') + g->item(r, 1)->text();
                return z;
            };
            speichern = [&l] { return l.Save(); };
        }
        presenter().clear();
        b->exec(QStringLiteral("DELETE FROM %1 WHERE Name='KU' AND %2").arg(tabelle, bereich));

        const bool ok = speichern();
        const auto anzahl = [&](const QString &code) {
            return x.count(tabelle, QStringLiteral("Name=:N AND ") + bereich, {{QStringLiteral("N"), code}});
        };
        QCOMPARE(presenter().messageCount(), 1);
        const QString box = presenter().last().content;
        QVERIFY2(box.contains(QStringLiteral("gel\u00F6scht")) && box.contains(QStringLiteral("KU")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("Inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert")), qPrintable(box));
        QCOMPARE(anzahl(QStringLiteral("KU")), 0);
        if (zeile == 0) {
            QVERIFY(ok);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Gespeichert"));
            QVERIFY2(box.contains(QStringLiteral("Gespeichert: DE")), qPrintable(box));
            QCOMPARE(lesen(x, QStringLiteral("SELECT %1 FROM %2 WHERE Name='DE' AND %3").arg(text, tabelle, bereich)), getippt);
            QCOMPARE(liste(), (QStringList{QStringLiteral("DE=Deutsch neu"), QStringLiteral("MU=Musik")}));
            // Saved again, nothing comes back.
            QVERIFY(speichern());
            QCOMPARE(anzahl(QStringLiteral("KU")), 0);
            QCOMPARE(x.count(tabelle, bereich), 2);
            return;
        }
        QVERIFY(!ok);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
        QCOMPARE(liste(), (QStringList{QStringLiteral("DE=Deutsch"), QStringLiteral("KU=Kunst neu"), QStringLiteral("MU=Musik")}));
        // Saved again after the box: the edited row is stored anew, once.
        presenter().clear();
        QVERIFY(speichern());
        QCOMPARE(anzahl(QStringLiteral("KU")), 1);
        QCOMPARE(lesen(x, QStringLiteral("SELECT %1 FROM %2 WHERE Name='KU' AND %3").arg(text, tabelle, bereich)), getippt);
        QCOMPARE(x.count(tabelle, bereich), 3);
    }

    // One change for many pupils: another machine locks, deletes or changes the same
    // field of one pupil between the window's read and its write. He is left alone and
    // named, the others are written, and the closing box says what was done.
    void vieleSchueler_data()
    {
        zweiArbeitsplaetzeZeilen("weg",
                                 {QStringLiteral("schuelerdatenupdate"), QStringLiteral("abgang"),
                                  QStringLiteral("schulempfehlungklasse")},
                                 {QStringLiteral("gleichesFeld"), QStringLiteral("sperren"), QStringLiteral("loeschen")});
    }
    void vieleSchueler()
    {
        ZWEI_ARBEITSPLAETZE();
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        const bool update = weg == QLatin1String("schuelerdatenupdate");
        const bool abgang = weg == QLatin1String("abgang");
        // the column the run writes, its value before, what the run writes, what the other machine saves
        const QString spalte = update ? QStringLiteral("Ort") : abgang ? QStringLiteral("Klasse") : QStringLiteral("SchulempfehlungSJ");
        const QString alt = update ? QStringLiteral("Bonn") : abgang ? QStringLiteral("4c") : QStringLiteral("2023/2024");
        const QString neu = update ? QStringLiteral("K\u00F6ln") : abgang ? QStringLiteral("<AB>") : QStringLiteral("2024/2025");
        const QString anderswo = update ? QStringLiteral("Bremen") : abgang ? QStringLiteral("5a") : QStringLiteral("2022/2023");
        const db::Params vorher{{QStringLiteral("Ort"), QStringLiteral("Bonn")}, {QStringLiteral("SchulempfehlungSJ"), alt}};
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4c"), vorher);
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4c"), vorher);
        const int cem = x.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4c"), vorher);
        SchuelerLaufNachDemLesen() = [&] {
            const db::Params p{{QStringLiteral("I"), anna}, {QStringLiteral("V"), anderswo}};
            if (fall == QLatin1String("sperren"))
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
            else if (fall == QLatin1String("loeschen"))
                QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
            else
                b->exec(QStringLiteral("UPDATE Schueler SET %1=:V WHERE ID=:I").arg(spalte), p);
        };
        presenter().answerButton(1); // the run's question
        if (update) {
            TfrmSchuelerdatenUpdate w(a);
            w.setKlasse(QStringLiteral("4c"));
            w.findChild<QComboBox *>(QStringLiteral("cbFeldname"))->setCurrentText(QStringLiteral("Ort"));
            w.findChild<QLineEdit *>(QStringLiteral("eData"))->setText(neu);
            QCOMPARE(w.Ausfuehren(), 2);
        } else if (abgang) {
            TfrmSchuelerAbgang w(a);
            w.Fuellen();
            w.sg->item(0, 1)->setCheckState(Qt::Checked);
            QCOMPARE(w.sg->item(0, 0)->text(), QStringLiteral("4c"));
            QVERIFY(w.btExecuteClick());
        } else {
            TfrmSchuelerdatenSLEUpdate w(a);
            w.Vorbereiten(QStringLiteral("4c"));
            QCOMPARE(w.cbSchuljahr->currentText(), neu);
            QVERIFY(!w.Ausfuehren());
        }
        SchuelerLaufNachDemLesen() = nullptr;
        QCOMPARE(presenter().last().instruction,
                 abgang ? QStringLiteral("Nicht alle Abg\u00E4nger eingetragen") : QStringLiteral("Nicht alle Sch\u00FClerdaten ge\u00E4ndert"));
        const QString box = presenter().last().content;
        const QString grund = fall == QLatin1String("sperren")    ? QStringLiteral("gesperrt")
                              : fall == QLatin1String("loeschen") ? QStringLiteral("gel\u00F6scht")
                                                                  : QStringLiteral("ge\u00E4ndert: Anna Albers");
        QVERIFY2(box.contains(QStringLiteral("Anna Albers (4c)")) && box.contains(grund), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("Ge\u00E4ndert: 2 Sch\u00FCler")), qPrintable(box));
        const QString wert = QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(spalte);
        for (const int id : {ben, cem})
            QCOMPARE(lesen(x, wert, {{QStringLiteral("I"), id}}), neu);
        if (fall == QLatin1String("loeschen"))
            QCOMPARE(x.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), anna}}), 0);
        else
            QCOMPARE(lesen(x, wert, {{QStringLiteral("I"), anna}}), fall == QLatin1String("sperren") ? alt : anderswo);
    }

    // The recommendation window writes what was typed there over the values it read:
    // another machine's save of the same field, its lock and its deletion are said, the
    // typing stays, and after the box a second save writes it.
    void schulempfehlung_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("schulempfehlung")},
                                 {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"), QStringLiteral("sperren"),
                                  QStringLiteral("loeschen"), QStringLiteral("begruendung")});
    }
    void schulempfehlung()
    {
        ZWEI_ARBEITSPLAETZE();
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"),
                                 {{QStringLiteral("Schulempfehlung"), QStringLiteral("RS")},
                                  {QStringLiteral("SchulempfehlungTRDatum"), QDate(2024, 11, 20)}});
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"));
        TfrmSchulempfehlung w(a);
        w.Vorbereiten(anna, {anna, ben});
        const db::Params p{{QStringLiteral("I"), anna}};
        if (fall == QLatin1String("begruendung")) {
            // The justification: another machine wrote one meanwhile; it is not written over without a word.
            w.eMemo->insertText(QStringLiteral("liest gern"));
            w.eMemo->setModified(true);
            b->exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungBericht=:B WHERE ID=:I"),
                    {{QStringLiteral("B"), QByteArray("Frau Berg: rechnet sicher")}, {QStringLiteral("I"), anna}});
            const QString bericht = QStringLiteral("SELECT SchulempfehlungBericht FROM Schueler WHERE ID=:I");
            presenter().answerButton(1); // "Möchten Sie die Daten ... speichern?"
            w.Naechster();
            QCOMPARE(w.SchuelerID(), anna);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
            QCOMPARE(QString::fromUtf8(x.value(bericht, p).toByteArray()), QStringLiteral("Frau Berg: rechnet sicher"));
            QVERIFY(w.eMemo->toPlainText().contains(QStringLiteral("liest gern")));
            presenter().answerButton(1);
            w.Naechster(); // told, saved again: written over
            QCOMPARE(w.SchuelerID(), ben);
            QVERIFY(QString::fromUtf8(x.value(bericht, p).toByteArray()).contains(QStringLiteral("liest gern")));
            return;
        }
        w.dbEM_SF->setEditText(QStringLiteral("GY"));
        if (fall == QLatin1String("sperren"))
            b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
        else if (fall == QLatin1String("loeschen"))
            QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
        else if (fall == QLatin1String("gleichesFeld"))
            b->exec(QStringLiteral("UPDATE Schueler SET Schulempfehlung='HS' WHERE ID=:I"), p);
        else
            b->exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungEWSchule='Gymnasium Nord' WHERE ID=:I"), p);
        w.Naechster();
        const QString empfehlung = QStringLiteral("SELECT Schulempfehlung FROM Schueler WHERE ID=:I");
        if (fall == QLatin1String("anderesFeld")) {
            QCOMPARE(w.SchuelerID(), ben);
            QCOMPARE(lesen(x, empfehlung, p), QStringLiteral("GY"));
            QCOMPARE(lesen(x, QStringLiteral("SELECT SchulempfehlungEWSchule FROM Schueler WHERE ID=:I"), p),
                     QStringLiteral("Gymnasium Nord"));
            QCOMPARE(x.value(QStringLiteral("SELECT SchulempfehlungTRDatum FROM Schueler WHERE ID=:I"), p).toDate(),
                     QDate(2024, 11, 20));
            return;
        }
        QCOMPARE(w.SchuelerID(), anna);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
        QCOMPARE(w.dbEM_SF->currentText(), QStringLiteral("GY"));
        if (fall == QLatin1String("loeschen") || fall == QLatin1String("sperren")) {
            const bool sperren = fall == QLatin1String("sperren");
            QVERIFY(presenter().last().content.contains(sperren ? QStringLiteral("gesperrt") : QStringLiteral("gel\u00F6scht")));
            if (sperren)
                QCOMPARE(lesen(x, empfehlung, p), QStringLiteral("RS"));
            // Said once, it does not keep the user on the pupil.
            w.Naechster();
            QCOMPARE(w.SchuelerID(), ben);
            if (sperren)
                QCOMPARE(lesen(x, empfehlung, p), QStringLiteral("RS"));
            return;
        }
        QCOMPARE(lesen(x, empfehlung, p), QStringLiteral("HS"));
        // Told, the user saves again: now the typing is written over what he was shown.
        w.Naechster();
        QCOMPARE(w.SchuelerID(), ben);
        QCOMPARE(lesen(x, empfehlung, p), QStringLiteral("GY"));
    }

    // The server ends this machine's session between the read and the write of a run
    // over many pupils, or while a selection list is edited: one German sentence offers
    // "Neu verbinden"; connected again, everything is written; declined, a run stops at
    // once and its box says what was done, a list keeps what was typed.
    void verbindungViele_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"schuelerdatenupdate", "abgang", "auswahldaten"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungViele()
    {
        VERBINDUNG_WEG();
        const bool neu = fall == QLatin1String("neuVerbinden");
        for (const char *name : {"Albers", "Brandt", "Celik"})
            x.pupil(QString::fromLatin1(name), QStringLiteral("Kind"), QStringLiteral("4c"));
        qsizetype abDemSchnitt = 0;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        const auto anzahl = [&](const QString &wo) { return b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ") + wo).toInt(); };
        if (weg == QLatin1String("auswahldaten")) {
            a.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS, Aktiv) VALUES ('WF', 'KU', 'Kunst', 1, 1)"));
            TfrmDLGAuswahldatenDBEdit l;
            presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // the list is read, the window closes
            l.execute(QStringLiteral("WF"), QString());
            l.Grid()->item(0, 1)->setText(QStringLiteral("Kunst neu"));
            trennen();
            QCOMPARE(l.Save(), neu);
            verbindungVerlorenGesagt(abDemSchnitt);
            QCOMPARE(b->scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie='WF' AND Name='KU'")).toString(),
                     neu ? QStringLiteral("Kunst neu") : QStringLiteral("Kunst"));
            QCOMPARE(l.Grid()->item(0, 1)->text(), QStringLiteral("Kunst neu"));
        } else {
            SchuelerLaufNachDemLesen() = trennen;
            presenter().answerButton(1); // the run's question first
            if (weg == QLatin1String("schuelerdatenupdate")) {
                TfrmSchuelerdatenUpdate w(a);
                w.setKlasse(QStringLiteral("4c"));
                w.findChild<QComboBox *>(QStringLiteral("cbFeldname"))->setCurrentText(QStringLiteral("Ort"));
                w.findChild<QLineEdit *>(QStringLiteral("eData"))->setText(QStringLiteral("K\u00F6ln"));
                QCOMPARE(w.Ausfuehren(), neu ? 3 : 0);
                QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("eData"))->text(), QStringLiteral("K\u00F6ln"));
                QCOMPARE(anzahl(QStringLiteral("Ort='K\u00F6ln'")), neu ? 3 : 0);
            } else {
                TfrmSchuelerAbgang w(a);
                w.Fuellen();
                w.sg->item(0, 1)->setCheckState(Qt::Checked);
                QVERIFY(w.btExecuteClick());
                QCOMPARE(anzahl(QStringLiteral("Klasse='<AB>'")), neu ? 3 : 0);
            }
            SchuelerLaufNachDemLesen() = nullptr;
            verbindungVerlorenGesagt(abDemSchnitt);
            const QString box = presenter().last().content;
            if (!neu)
                QVERIFY2(box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen: 3 weitere Sch\u00FCler nicht bearbeitet")),
                         qPrintable(box));
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
    }

    // The recommendation window and its class dates with the connection cut between
    // the read and the save: one German sentence offers "Neu verbinden"; connected
    // again, the save is done, unless another machine saved the same field meanwhile
    // (said, the typing stays); declined, the window keeps what was typed and the
    // class run stops at once with its box.
    void verbindungSchulempfehlung_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"schulempfehlung", "schulempfehlungklasse"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
        verbindungsZeile("schulempfehlung", "anderswoGespeichert");
        // Nothing typed, on to the next pupil: declined, the pupil in view stays whole.
        verbindungsZeile("schulempfehlung", "abbrechen blaettern");
    }
    void verbindungSchulempfehlung()
    {
        VERBINDUNG_WEG();
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        const bool neu = !fall.startsWith(QLatin1String("abbrechen"));
        const db::Params vorher{{QStringLiteral("Schulempfehlung"), QStringLiteral("RS")},
                                {QStringLiteral("SchulempfehlungSJ"), QStringLiteral("2023/2024")}};
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4c"), vorher);
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4c"), vorher);
        x.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("4c"), vorher);
        qsizetype abDemSchnitt = 0;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        const auto bei = [&](const QString &spalte, const QString &wo) {
            return b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE %1=:V").arg(spalte), {{QStringLiteral("V"), wo}})
                .toInt();
        };
        const auto empfehlungVon = [&](int id) {
            return b->scalar(QStringLiteral("SELECT Schulempfehlung FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), id}})
                .toString();
        };
        if (fall == QLatin1String("abbrechen blaettern")) {
            TfrmSchulempfehlung w(a);
            w.Vorbereiten(anna, {anna, ben});
            trennen();
            w.Naechster();
            verbindungVerlorenGesagt(abDemSchnitt);
            QCOMPARE(w.SchuelerID(), anna);
            QVERIFY2(w.lbName->text().startsWith(QStringLiteral("Albers, Anna")), qPrintable(w.lbName->text()));
            QCOMPARE(gSchueler->Name, QStringLiteral("Albers"));
            // Connected again, what is typed now is Anna's, and the step goes on to Ben.
            a.reconnect();
            w.dbEM_SF->setEditText(QStringLiteral("GY"));
            w.Naechster();
            QCOMPARE(w.SchuelerID(), ben);
            QCOMPARE(empfehlungVon(anna), QStringLiteral("GY"));
            QCOMPARE(empfehlungVon(ben), QStringLiteral("RS"));
        } else if (weg == QLatin1String("schulempfehlung")) {
            TfrmSchulempfehlung w(a);
            w.Vorbereiten(anna, {anna, ben});
            w.dbEM_SF->setEditText(QStringLiteral("GY"));
            trennen();
            const bool anderswo = fall == QLatin1String("anderswoGespeichert");
            if (anderswo)
                b->exec(QStringLiteral("UPDATE Schueler SET Schulempfehlung='HS' WHERE ID=:I"), {{QStringLiteral("I"), anna}});
            w.Naechster();
            verbindungVerlorenGesagt(abDemSchnitt);
            const QString empfehlung = empfehlungVon(anna);
            if (neu && !anderswo) {
                QCOMPARE(w.SchuelerID(), ben);
                QCOMPARE(empfehlung, QStringLiteral("GY"));
            } else {
                // Not saved: the user stays on the pupil with his typing.
                QCOMPARE(w.SchuelerID(), anna);
                QCOMPARE(w.dbEM_SF->currentText(), QStringLiteral("GY"));
                QCOMPARE(empfehlung, anderswo ? QStringLiteral("HS") : QStringLiteral("RS"));
                if (anderswo)
                    QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
                const auto seitDemSchnitt = presenter().shown().mid(abDemSchnitt);
                QCOMPARE(std::count_if(seitDemSchnitt.cbegin(), seitDemSchnitt.cend(),
                                       [](const Shown &g) { return g.kind == Shown::Message; }),
                         2); // the question, one box
            }
        } else {
            SchuelerLaufNachDemLesen() = trennen;
            presenter().answerButton(1); // the run's question first
            TfrmSchuelerdatenSLEUpdate w(a);
            w.Vorbereiten(QStringLiteral("4c"));
            w.eDatumKonferenz->setText(QStringLiteral("12.02.2025"));
            QCOMPARE(w.Ausfuehren(), neu);
            SchuelerLaufNachDemLesen() = nullptr;
            verbindungVerlorenGesagt(abDemSchnitt);
            QCOMPARE(bei(QStringLiteral("SchulempfehlungSJ"), QStringLiteral("2024/2025")), neu ? 3 : 0);
            QCOMPARE(w.eDatumKonferenz->text(), QStringLiteral("12.02.2025"));
            if (!neu) {
                const QString box = presenter().last().content;
                QVERIFY2(box.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen: 3 weitere Sch\u00FCler "
                                                     "nicht bearbeitet")),
                         qPrintable(box));
            }
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
    }

    // The quick-entry grid of pupils writes a pupil found here only where its row changes
    // him, over the values as read, and the lock read again: another machine's save of
    // the same field, its lock or its deletion meanwhile holds and is named in the
    // closing box, the row's typing stays; a save of another field is kept beside the row's.
    void schuelertabelle_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("schuelertabelle")},
                                 {QStringLiteral("gleichesFeld"), QStringLiteral("anderesFeld"), QStringLiteral("sperren"),
                                  QStringLiteral("loeschen"), QStringLiteral("vorDemKlick"), QStringLiteral("gleichzeitig")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("schuelertabelle")}, {QStringLiteral("wartenAbgelaufen")});
    }
    void schuelertabelle()
    {
        ZWEI_ARBEITSPLAETZE();
        const auto schueler = [&](const char *name, const char *vorname, QDate geb) {
            return x.pupil(QString::fromLatin1(name), QString::fromLatin1(vorname), QStringLiteral("3a"),
                           {{QStringLiteral("Geburtsdatum"), geb},
                            {QStringLiteral("Strasse"), QStringLiteral("Alt 1")},
                            {QStringLiteral("Ort"), QStringLiteral("Celle")}});
        };
        const int anna = schueler("Albers", "Anna", QDate(2015, 3, 1));
        const int ben = schueler("Brandt", "Ben", QDate(2015, 6, 1));
        if (fall == QLatin1String("gleichzeitig")) {
            // Both machines take new children over at once: the other one takes its
            // rows once this one has read the school's pupils and holds Anna. Dora
            // and a namesake of another birth date are made once; this machine's
            // rows write her name in other letters.
            const auto zeilen = [](bool anders) {
                return QStringLiteral("\t\t3a\tAlbers\tAnna\tw\t01.03.2015\t\t\t\t\tAlt 1\t\tCelle\n"
                                      "\t\t3a\t%1\tw\t02.02.2015\t\t\t\t\tNeu 4\t\tCelle\n"
                                      "\t\t3a\tAdler\tDora\tw\t03.03.2016\t\t\t\t\tNeu 5\t\tCelle\n")
                    .arg(anders ? QStringLiteral("ADLER\tdora") : QStringLiteral("Adler\tDora"));
            };
            TfrmSchuelerImportTabelle wb(*b);
            wb.sg->setCurrentCell(0, 0);
            wb.Einfuegen(zeilen(false));
            bool bFertig = false;
            TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
                if (sid != anna || bFertig)
                    return;
                bFertig = true;
                presenter().answerButton(1); // "Daten übernehmen"
                QVERIFY(wb.btnImportClick());
            };
            TfrmSchuelerImportTabelle w(a);
            w.sg->setCurrentCell(0, 0);
            w.Einfuegen(zeilen(true));
            presenter().answerButton(1);
            QVERIFY(w.btnImportClick());
            TSchuelerUebernahme::NachDemLesen() = nullptr;
            QVERIFY(bFertig);
            // The other machine made both, this one found them.
            QCOMPARE(wb.Eingefuegt(), 2);
            QCOMPARE(wb.Aktualisiert(), 1);
            QCOMPARE(w.Eingefuegt(), 0);
            QCOMPARE(w.Aktualisiert(), 3);
            const QString box = presenter().last().content;
            QVERIFY2(box.startsWith(QStringLiteral("Sch\u00FCler eingef\u00FCgt: 0<br>Sch\u00FCler aktualisiert: 3")) &&
                         !box.contains(QStringLiteral("Nicht \u00FCbernommen")),
                     qPrintable(box));
            QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 2);
            QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 4);
            QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
            return;
        }
        if (fall == QLatin1String("wartenAbgelaufen")) {
            // The other machine reads a file of pupils all the while: the window, which
            // cannot be stopped, waits a while, names the new child and leaves her row
            // for a later try, which makes her once.
            const qint64 sonst = WartenOhneFensterMs();
            WartenOhneFensterMs() = 300;
            const auto zurueck = qScopeGuard([sonst] { WartenOhneFensterMs() = sonst; });
            QVERIFY(SchuelerEinlesenBeginnen(*b, [] { return true; }));
            TfrmSchuelerImportTabelle w(a);
            w.sg->setCurrentCell(0, 0);
            w.Einfuegen(QStringLiteral("\t\t3a\tAdler\tDora\tw\t03.03.2016\t\t\t\t\tNeu 5\t\tCelle\n"));
            presenter().answerButton(1); // "Daten übernehmen"
            QVERIFY(!w.btnImportClick()); // nothing taken over
            QCOMPARE(w.Eingefuegt(), 0);
            const QString box = presenter().last().content;
            QVERIFY2(box.contains(QStringLiteral("Nicht \u00FCbernommen: 1<br>\u2013 Adler, Dora (03.03.2016): an einem "
                                                 "anderen Arbeitsplatz werden gerade Sch\u00FClerdaten eingelesen")),
                     qPrintable(box));
            b->rollback(); // the other read is done
            presenter().answerButton(1);
            QVERIFY(w.btnImportClick());
            QCOMPARE(w.Eingefuegt(), 1);
            QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Adler'")).toInt(), 1);
            QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
            return;
        }
        TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
            if (sid != anna)
                return;
            if (fall == QLatin1String("gleichesFeld"))
                b->exec(QStringLiteral("UPDATE Schueler SET Strasse='Anders 9' WHERE ID=:I"), {{QStringLiteral("I"), anna}});
            else if (fall == QLatin1String("anderesFeld"))
                b->exec(QStringLiteral("UPDATE Schueler SET Ort='Bremen' WHERE ID=:I"), {{QStringLiteral("I"), anna}});
            else if (fall == QLatin1String("sperren"))
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
            else
                QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
        };
        TfrmSchuelerImportTabelle w(a);
        w.sg->setCurrentCell(0, 0);
        w.Einfuegen(QStringLiteral("\t\t3a\tAlbers\tAnna\tw\t01.03.2015\t\t\t\t\tNeu 2\t\tCelle\n"
                                   "\t\t3a\tBrandt\tBen\tm\t01.06.2015\t\t\t\t\tNeu 3\t\tCelle\n"));
        const bool vorDemKlick = fall == QLatin1String("vorDemKlick");
        if (vorDemKlick) {
            // The other machine saves after the row was pasted and before the click.
            TSchuelerUebernahme::NachDemLesen() = nullptr;
            b->exec(QStringLiteral("UPDATE Schueler SET Strasse='Anders 9' WHERE ID=:I"), {{QStringLiteral("I"), anna}});
            fall = QStringLiteral("gleichesFeld");
        }
        presenter().answerButton(1); // "Daten übernehmen"
        QVERIFY(w.btnImportClick());
        TSchuelerUebernahme::NachDemLesen() = nullptr;
        const bool geschrieben = fall == QLatin1String("anderesFeld");
        QCOMPARE(w.Aktualisiert(), geschrieben ? 2 : 1);
        QCOMPARE(w.Eingefuegt(), 0);
        const auto spalte = [&](const char *s, int id) {
            return lesen(x, QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:I").arg(QLatin1String(s)), {{QStringLiteral("I"), id}});
        };
        QCOMPARE(spalte("Strasse", ben), QStringLiteral("Neu 3"));
        if (fall == QLatin1String("loeschen")) {
            QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Albers'")).toInt(), 0);
        } else {
            QCOMPARE(spalte("Strasse", anna), fall == QLatin1String("gleichesFeld") ? QStringLiteral("Anders 9")
                                              : geschrieben                          ? QStringLiteral("Neu 2")
                                                                                     : QStringLiteral("Alt 1"));
            QCOMPARE(spalte("Ort", anna), geschrieben ? QStringLiteral("Bremen") : QStringLiteral("Celle"));
        }
        const QString box = presenter().last().content;
        if (geschrieben) {
            // Named among the pupils updated, in no refusal.
            QVERIFY2(box.section(QStringLiteral("<br>"), 1, 1).contains(QStringLiteral("Albers, Anna (01.03.2015)")) &&
                         !box.contains(QStringLiteral("Albers, Anna (01.03.2015):")),
                     qPrintable(box));
        } else {
            const QString grund = fall == QLatin1String("gleichesFeld")
                                      ? QStringLiteral("Inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert, nicht "
                                                       "\u00FCberschrieben: 1 (Albers, Anna (01.03.2015): Strasse)")
                                  : fall == QLatin1String("sperren")
                                      ? QStringLiteral("Gesperrt, nicht ge\u00E4ndert: 1 (Albers, Anna (01.03.2015))")
                                      : QStringLiteral("Inzwischen an einem anderen Arbeitsplatz gel\u00F6scht, nicht "
                                                       "ge\u00E4ndert: 1 (Albers, Anna (01.03.2015))");
            QVERIFY2(box.contains(grund), qPrintable(box));
        }
        // The typing stays for a second try, which writes it.
        QCOMPARE(w.sg->item(0, 11)->text(), QStringLiteral("Neu 2"));
        if (fall == QLatin1String("gleichesFeld")) {
            presenter().answerButton(1);
            QVERIFY(w.btnImportClick());
            QCOMPARE(w.Aktualisiert(), 2);
            QCOMPARE(spalte("Strasse", anna), QStringLiteral("Neu 2"));
        }
    }

    // The connection cut between the grid's read of a pupil and its write: one German
    // sentence with "Neu verbinden"; connected again, the rows are written; declined,
    // the run stops there, says so in its closing box, and the typing stays.
    void verbindungSchuelertabelle_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        for (const char *fall : {"neuVerbinden", "abbrechen"})
            verbindungsZeile("schuelertabelle", fall);
    }
    void verbindungSchuelertabelle()
    {
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        PupilsDB x(SchoolDatabase::Where::Server);
        db::Connection &a = x.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}, {QStringLiteral("Strasse"), QStringLiteral("Alt 1")}});
        x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 6, 1)}, {QStringLiteral("Strasse"), QStringLiteral("Alt 1")}});
        qsizetype abDemSchnitt = 0;
        TSchuelerUebernahme::NachDemLesen() = [&](int sid) {
            if (sid != anna)
                return;
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        TfrmSchuelerImportTabelle w(a);
        const QStringList zeilen[] = {{"", "", "3a", "Albers", "Anna", "w", "01.03.2015", "", "", "", "", "Neu 2"},
                                      {"", "", "3a", "Brandt", "Ben", "m", "01.06.2015", "", "", "", "", "Neu 3"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < zeilen[r].size(); ++c)
                w.sg->setItem(r, c, new QTableWidgetItem(zeilen[r].at(c)));
        presenter().answerButton(1); // "Daten übernehmen"
        w.btnImportClick();
        TSchuelerUebernahme::NachDemLesen() = nullptr;
        verbindungVerlorenGesagt(abDemSchnitt);
        QCOMPARE(w.Aktualisiert(), neu ? 2 : 0);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Strasse LIKE 'Neu%'")).toInt(), neu ? 2 : 0);
        const QString box = presenter().last().content;
        if (!neu)
            QVERIFY2(box.contains(QStringLiteral("Albers, Anna (01.03.2015): Verbindung zum Datenbankserver unterbrochen "
                                                 "\u2013 die \u00DCbernahme wurde angehalten")),
                     qPrintable(box));
        QCOMPARE(w.sg->item(0, 11)->text(), QStringLiteral("Neu 2"));
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
    }

    // The photo import: a pupil another machine locked or deleted after the import read
    // the pupils gets no picture, and the file's line says why; the next file is stored.
    void fotoimport_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("fotoimport")}, {QStringLiteral("sperren"), QStringLiteral("loeschen")});
    }
    void fotoimport()
    {
        ZWEI_ARBEITSPLAETZE();
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2015, 6, 1)}});
        QTemporaryDir dir;
        QImage bild(40, 50, QImage::Format_RGB32);
        bild.fill(Qt::red);
        for (const char *datei : {"Albers_Anna_01032015.jpg", "Brandt_Ben_01062015.jpg"})
            QVERIFY(bild.save(dir.filePath(QLatin1String(datei))));
        TFotoImport im(a, QStringLiteral("Schueler"));
        QVERIFY(im.Oeffnen());
        if (fall == QLatin1String("sperren"))
            b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
        else
            QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
        const TFotoImport::Datei e = im.Importieren(dir.path(), QStringLiteral("Albers_Anna_01032015.jpg"));
        QCOMPARE(e.Ergebnis, fall == QLatin1String("sperren") ? TFotoImport::Art::Gesperrt : TFotoImport::Art::Fehler);
        QVERIFY2(e.Grund.contains(fall == QLatin1String("sperren") ? QStringLiteral("gesperrt")
                                                                   : QStringLiteral("nicht mehr in der Datenbank")),
                 qPrintable(e.Grund));
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID=:I AND Bild IS NOT NULL"),
                           {{QStringLiteral("I"), anna}})
                     .toInt(),
                 0);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name='Albers'")).toInt(),
                 fall == QLatin1String("sperren") ? 1 : 0);
        QCOMPARE(im.Importieren(dir.path(), QStringLiteral("Brandt_Ben_01062015.jpg")).Ergebnis, TFotoImport::Art::Gespeichert);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID=:I AND Bild IS NOT NULL"),
                           {{QStringLiteral("I"), ben}})
                     .toInt(),
                 1);
    }

    // The photo of a pupil another machine locked or deleted after the window read him
    // is neither stored nor removed, and that is said.
    void foto_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("fotospeichern"), QStringLiteral("fotoentfernen")},
                                 {QStringLiteral("sperren"), QStringLiteral("loeschen")});
    }
    void foto()
    {
        ZWEI_ARBEITSPLAETZE();
        QImage alt(40, 50, QImage::Format_RGB32);
        alt.fill(Qt::blue);
        const QByteArray altJpeg = ZLBildJpeg(alt);
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Bild"), altJpeg}});
        if (fall == QLatin1String("sperren"))
            b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
        else
            QVERIFY(SchuelerLoeschenWennFrei(*b, anna));
        QImage neu(40, 50, QImage::Format_RGB32);
        neu.fill(Qt::red);
        bool ok = false;
        if (weg == QLatin1String("fotospeichern")) {
            ok = SaveBild(a, anna, neu);
        } else {
            presenter().answerButton(1);
            ok = DeleteBild(a, anna);
        }
        QVERIFY(!ok);
        QVERIFY(presenter().last().instruction.startsWith(QStringLiteral("Fehler: Bild")));
        QVERIFY2(presenter().last().content.contains(fall == QLatin1String("sperren") ? QStringLiteral("gesperrt")
                                                                                       : QStringLiteral("gel\u00F6scht")),
                 qPrintable(presenter().last().content));
        if (fall == QLatin1String("sperren"))
            QCOMPARE(x.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:I"), {{QStringLiteral("I"), anna}}).toByteArray(),
                     altJpeg);
    }

    // A pupil added to a group in the pupil window, or dropped into the groups window,
    // while the other machine deletes the group or the pupil, locks him, or adds the
    // same pupil at that very moment: only a membership that holds is stored, and once;
    // a refusal is said, a drop's refused pupils in one box, and the window shows what
    // is stored. The pupil's lock holds in both windows: a locked pupil is refused at the drop.
    void gruppenmitglied_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("gruppenmitglied"), QStringLiteral("gruppenablage")},
                                 {QStringLiteral("geloescht"), QStringLiteral("schuelergeloescht"), QStringLiteral("gesperrt"),
                                  QStringLiteral("schonmitglied")});
    }
    void gruppenmitglied()
    {
        ZWEI_ARBEITSPLAETZE();
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        const int celik = x.pupil(QStringLiteral("Celik"), QStringLiteral("Can"), QStringLiteral("3a"));
        const auto gruppe = [&](const QString &name) {
            return int(a.insert(QStringLiteral("INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung) VALUES (-1, -1, '', :B)"),
                                {{QStringLiteral("B"), name}}));
        };
        const int chor = gruppe(QStringLiteral("AG Chor"));
        gruppe(QStringLiteral("Bus"));
        const bool fenster = weg == QLatin1String("gruppenmitglied");
        // The other machine. Adding the same pupil, it is this program on a connection of its
        // own, whose change is still open while this machine writes and is kept a moment later.
        std::optional<AndererHaeltOffen> gleichzeitig;
        const auto andererArbeitsplatz = [&] {
            if (fall == QLatin1String("geloescht")) {
                db::Transaction t(*b);
                b->exec(QStringLiteral("DELETE FROM PGruppen WHERE ID=:G"), {{QStringLiteral("G"), chor}});
                b->exec(QStringLiteral("DELETE FROM PGruppen_MB WHERE GID=:G"), {{QStringLiteral("G"), chor}});
                t.commit();
            } else if (fall == QLatin1String("schuelergeloescht")) {
                SchuelerLoeschenWennFrei(*b, anna);
            } else if (fall == QLatin1String("gesperrt")) {
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I"), {{QStringLiteral("L"), true}, {QStringLiteral("I"), anna}});
            } else {
                gleichzeitig.emplace([&] { return zweiterArbeitsplatz(a); },
                                     [&](db::Connection &c) { GruppeMitgliedAdd(c, anna, chor); },
                                     std::chrono::milliseconds(1500));
            }
        };
        const auto anzahl = [&](const QString &sql, const db::Params &p = {}) { return b->scalar(sql, p).toInt(); };
        QStringList gezeigt, gespeichert; // the window's list of the pupil's groups or of the group's members
        int aufgenommen = 0;
        if (fenster) {
            TfrmSchuelerdaten f(a);
            f.Open(anna, {anna, ben, celik}, true);
            presenter().answerDialog([&](QDialog *d) { return gruppeWaehlen(d, QStringLiteral("AG Chor"), andererArbeitsplatz); });
            f.findChild<QToolButton *>(QStringLiteral("btGruppen"))->click();
            if (gleichzeitig)
                gleichzeitig->warten();
            gezeigt = eintraege(f.findChild<QListWidget *>(QStringLiteral("lbxGruppenliste")));
            gespeichert = GruppenListeSchueler(*b, anna);
        } else {
            TfrmGruppen w(a);
            w.Execute();
            auto *auswahl = w.findChild<QComboBox *>(QStringLiteral("cbGruppe"));
            w.chooseGroup(auswahl->findData(chor));
            andererArbeitsplatz();
            aufgenommen = w.dropPupils({anna, ben});
            if (gleichzeitig)
                gleichzeitig->warten();
            if (fall == QLatin1String("geloescht")) {
                // The group is gone from the window's choice.
                QCOMPARE(auswahl->findData(chor), -1);
                QCOMPARE(AktiveGruppeID, -1);
            } else {
                for (int r = 1; r < w.grid()->grid()->gridRows(); ++r)
                    gezeigt << w.grid()->grid()->cell(r, 2);
                db::Rows q = b->query(QStringLiteral("SELECT s.Name, s.Vorname FROM PGruppen_MB m JOIN Schueler s ON (s.ID=m.PID) "
                                                     "WHERE m.GID=:G ORDER BY s.ID"),
                                      {{QStringLiteral("G"), chor}});
                while (q.next())
                    gespeichert << q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString();
            }
        }
        if (gleichzeitig)
            QVERIFY2(gleichzeitig->fehler().isEmpty(), qPrintable(gleichzeitig->fehler()));
        QCOMPARE(gezeigt, gespeichert);
        // Never a membership of a group or a pupil that is gone, never one twice.
        QCOMPARE(anzahl(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB m WHERE NOT EXISTS (SELECT 1 FROM PGruppen g WHERE g.ID=m.GID) "
                                       "OR NOT EXISTS (SELECT 1 FROM Schueler s WHERE s.ID=m.PID)")),
                 0);
        const bool annaDabei = fall == QLatin1String("schonmitglied");
        QCOMPARE(anzahl(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB WHERE PID=:P"), {{QStringLiteral("P"), anna}}),
                 annaDabei ? 1 : 0);
        if (!fenster) {
            const bool benDabei = fall != QLatin1String("geloescht");
            QCOMPARE(anzahl(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB WHERE PID=:P"), {{QStringLiteral("P"), ben}}),
                     benDabei ? 1 : 0);
            QCOMPARE(aufgenommen, int(benDabei));
        }
        if (annaDabei) {
            QCOMPARE(presenter().messageCount(), 0); // already a member is no failure
        } else {
            QCOMPARE(presenter().messageCount(), 1);
            const QString box = presenter().last().instruction + u' ' + presenter().last().content;
            QVERIFY2(box.contains(fall == QLatin1String("gesperrt") ? QStringLiteral("gesperrt") : QStringLiteral("gel\u00F6scht")),
                     qPrintable(box));
            QVERIFY2(box.contains(fall == QLatin1String("geloescht") ? QStringLiteral("Gruppe") : QStringLiteral("Sch\u00FCler")),
                     qPrintable(box));
            if (!fenster && fall == QLatin1String("schuelergeloescht"))
                QVERIFY2(box.contains(QStringLiteral("ID %1").arg(anna)), qPrintable(box));
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    }

    // The connection cut while the pupil window's choice of a group is open: one German
    // sentence with "Neu verbinden"; connected again, the membership is stored once and
    // shown; declined, nothing is stored and nothing else is said.
    void verbindungGruppenmitglied_data()
    {
        QTest::addColumn<QString>("fall");
        for (const char *fall : {"neuVerbinden", "abbrechen"})
            QTest::newRow(qPrintable(QStringLiteral("gruppenmitglied %1 postgres").arg(QLatin1String(fall)))) << QString::fromLatin1(fall);
    }
    void verbindungGruppenmitglied()
    {
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        PupilsDB x(SchoolDatabase::Where::Server);
        db::Connection &a = x.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        const int ben = x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        a.exec(QStringLiteral("INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung) VALUES (-1, -1, '', 'AG Chor')"));
        TfrmSchuelerdaten f(a);
        f.Open(anna, {anna, ben}, true);
        qsizetype abDemSchnitt = 0;
        presenter().answerDialog([&](QDialog *d) {
            return gruppeWaehlen(d, QStringLiteral("AG Chor"), [&] {
                sitzungBeenden(a, *b);
                abDemSchnitt = presenter().shown().size();
                presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
            });
        });
        f.findChild<QToolButton *>(QStringLiteral("btGruppen"))->click();
        verbindungVerlorenGesagt(abDemSchnitt);
        QCOMPARE(presenter().messageCount(), 1); // the connection's question alone
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB WHERE PID=:P"), {{QStringLiteral("P"), anna}}).toInt(),
                 neu ? 1 : 0);
        if (neu)
            QCOMPARE(eintraege(f.findChild<QListWidget *>(QStringLiteral("lbxGruppenliste"))), QStringList{QStringLiteral("AG Chor")});
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!a.database().isOpen() || !neu)
            a.reconnect(); // for the school's cleanup
    }

    // Reading complete cards from an exchange file: the card here is held while its lock
    // is read. Another machine that is just locking it makes the reader wait, and the
    // lock then holds; the card is not written over.
    void kartenImportHaeltKarte()
    {
        KV_REQUIRE_PG();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));
        const auto halbjahr = [] {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
        };
        const auto karteEinfuegen = [](PupilsDB &s, int sid, const QByteArray &daten) {
            return int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, "
                                                    "Halbjahr, Formulartyp, Zeugnisdaten) VALUES (:P, 'Albers', 'Anna', '3a', "
                                                    "'2024/2025', 1, 'KVZ', :D)"),
                                     {{QStringLiteral("P"), sid}, {QStringLiteral("D"), daten}}));
        };
        const db::Params geboren{{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}};
        {
            PupilsDB a(SchoolDatabase::Where::Server);
            halbjahr();
            karteEinfuegen(a, a.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geboren),
                           karte());
            a.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
            TDatenaustauschExport ex(a.db());
            ex.FKlasse = QStringLiteral("<Alle>");
            ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = true;
            QVERIFY2(ex.WriteExchangeFile(pfad, QStringLiteral("k")), qPrintable(ex.Protokoll.join(QLatin1Char('\n'))));
        }
        PupilsDB x(SchoolDatabase::Where::Server);
        halbjahr();
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geboren);
        wp::Document doc;
        wp::Builder bau(doc);
        bau.field(QStringLiteral("Name@schueler"), QStringLiteral("hier geschrieben")).paragraph();
        const QByteArray hier = wp::save(doc);
        const int zid = karteEinfuegen(x, anna, hier);
        const db::ServerLogin login = DBConnection.Login();
        // The other machine, on a thread of its own: it locks the card and keeps its change
        // open a while before it commits.
        AndererHaeltOffen anderer([&] { return db::Connection::openServer(login); },
                                  [&](db::Connection &b) {
                                      b.exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                                             {{QStringLiteral("L"), true}, {QStringLiteral("Z"), zid}});
                                  },
                                  std::chrono::seconds(3));
        QStringList protokoll;
        {
            auto f = AustauschDateiOeffnen(pfad, QStringLiteral("k"));
            TDatenaustauschImport im(x.db(), *f);
            TAustauschImportOptionen o;
            o.Zeugnisse = true;
            im.Optionen = o;
            im.Einlesen(pfad);
            protokoll = im.Protokoll;
        }
        QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        QVERIFY2(protokoll.join(QLatin1Char('\n')).contains(QStringLiteral("Zeugnis gesperrt")),
                 qPrintable(protokoll.join(QLatin1Char('\n'))));
        QCOMPARE(x.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                     .toByteArray(),
                 hier);
    }

    // A reconnect that fails says why in the program's words; the markup of the
    // sentence is not shown as text.
    void neuVerbindenScheitert()
    {
        KV_REQUIRE_PG();
        PupilsDB x(SchoolDatabase::Where::Server);
        db::Connection &a = x.db();
        QSqlDatabase h = a.database();
        const int port = h.port();
        h.setPort(1); // nobody answers there
        presenter().answerButton(1);
        const bool verbunden = VerbindungWiederherstellen(nullptr, a, QStringLiteral("Nichts wurde gespeichert."));
        h.setPort(port);
        a.reconnect();
        QVERIFY(!verbunden);
        const QString box = presenter().last().content;
        QCOMPARE(presenter().last().instruction, QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
        QVERIFY2(box.contains(QStringLiteral("Keine Verbindung zum Datenbankserver")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("&lt;br&gt;")), qPrintable(box));
    }
};

KV_TEST_MAIN(TestAnderswoGespeichert)
#include "tst_anderswogespeichert.moc"
