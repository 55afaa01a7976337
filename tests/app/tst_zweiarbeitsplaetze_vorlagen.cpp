// Two machines on one school, for the rows of templates, documents and text
// modules and for the main window's lists: a write goes over what this machine
// read, so what the other machine stored meanwhile (committed, or on the server
// still open as this machine writes) is kept or refused with a word, never
// overwritten silently. Both engines, with a second connection to the same school.

#include "app/fmain.h"
#include "app/fmainGrids.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "lists/documents/ZLDokument.h"
#include "records/PupilsDB.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fDLGFormulareigenschaften.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <optional>

using namespace kvtest;

namespace {

// The table of a road: its cases on both engines, then those where the other
// machine's change is still open as this one writes, which only the server lets
// meet (a file lets one machine write at a time).
void faelle(const char *weg, const QStringList &beide, const QStringList &offen = {})
{
    zweiArbeitsplaetzeZeilen("weg", {QLatin1String(weg)}, beide);
    for (const QString &f : offen)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 postgres").arg(QLatin1String(weg), f)))
            << QString::fromLatin1(weg) << f << true;
}

#define FALL_ZEILE()                                                                                            \
    KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);                                                                          \
    PupilsDB x(KV_ZWEI_ARBEITSPLAETZE_WO);                                                                      \
    db::Connection &a = x.db();                                                                                 \
    std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a)

// The other machine's change: committed now, or ("gleichzeitig") made and held
// open for a second in a transaction of its own, so that this machine meets it in flight.
void anderer(std::optional<AndererHaeltOffen> &offen, db::Connection &a, db::Connection &b, bool gleichzeitig,
             const QString &sql, const db::Params &p)
{
    if (gleichzeitig)
        offen.emplace([&a] { return zweiterArbeitsplatz(a); }, [sql, p](db::Connection &c) { c.exec(sql, p); },
                      std::chrono::milliseconds(1000));
    else
        QCOMPARE(b.exec(sql, p), 1);
}

} // namespace

class TestZweiArbeitsplaetzeVorlagen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    // The properties dialog of a template writes only what was changed there, over
    // the row as read. The other machine changes another property: both stay. It
    // changes the same one (committed, or still open as this one saves): the save
    // is refused and named with the dialog's label, the dialog comes again with the
    // typing, and saved then it goes over the row as it is now.
    void vorlageEigenschaften_data()
    {
        faelle("vorlageeigenschaften", {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld")},
               {QStringLiteral("gleichzeitig")});
    }
    void vorlageEigenschaften()
    {
        FALL_ZEILE();
        QVERIFY(gFormularsammlung && gFormularsammlung->Setup());
        const int id = int(a.insert(QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Kategorie, Bemerkung, "
                                                   "Formular) VALUES (1, 'Zeugnis GS 3', 'KVZ', 'Zeugnis', 'alt', :F)"),
                                    {{QStringLiteral("F"), QByteArray("Inhalt")}}));
        const bool anderesFeld = fall == QLatin1String("anderesFeld");
        const QString sql = anderesFeld ? QStringLiteral("UPDATE Formulare SET Kategorie='Zensurenlisten' WHERE ID=:I")
                                        : QStringLiteral("UPDATE Formulare SET Bemerkung='Sekretariat' WHERE ID=:I");
        const db::Params p{{QStringLiteral("I"), id}};
        const auto gespeichert = [&](const char *spalte) {
            return x.value(QStringLiteral("SELECT %1 FROM Formulare WHERE ID=:I").arg(QLatin1String(spalte)), p).toString();
        };
        std::optional<AndererHaeltOffen> offen;
        int gezeigt = 0;
        QString wiederGezeigt, nachDemErsten;
        const auto dialog = [&](QDialog *d) -> int {
            auto *f = qobject_cast<TfrmDLGFormulareigenschaften *>(d);
            if (++gezeigt == 1) {
                f->eBemerkung->setPlainText(QStringLiteral("vom Lehrer"));
                anderer(offen, a, *b, fall == QLatin1String("gleichzeitig"), sql, p);
            } else {
                wiederGezeigt = f->eBemerkung->toPlainText();
                nachDemErsten = gespeichert("Bemerkung");
            }
            f->btSpeichern->click();
            return f->result();
        };
        presenter().answerDialog(dialog);
        if (!anderesFeld)
            presenter().answerDialog(dialog); // shown again after the refusal
        const bool ok = gFormularsammlung->DLGFormularSaveDB(id);
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        QVERIFY(ok);
        QCOMPARE(gespeichert("Bemerkung"), QStringLiteral("vom Lehrer"));
        if (anderesFeld) {
            QCOMPARE(gezeigt, 1);
            QCOMPARE(gespeichert("Kategorie"), QStringLiteral("Zensurenlisten"));
            QCOMPARE(presenter().messageCount(), 0);
        } else {
            QCOMPARE(gezeigt, 2);
            QCOMPARE(nachDemErsten, QStringLiteral("Sekretariat"));
            QCOMPARE(wiederGezeigt, QStringLiteral("vom Lehrer"));
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
            QVERIFY2(presenter().last().content.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Bemerkung")),
                     qPrintable(presenter().last().content));
        }
    }

    // "Dokument nach Änderung aktualisieren" reads the changed copy back over the
    // content the copy was made from. The other machine stored a new content meanwhile
    // (committed, or still open): it stays, the refusal is said and the copy kept;
    // asked again, the copy replaces it. Another column changed there is no conflict.
    void dokumentAktualisieren_data()
    {
        faelle("dokumentaktualisieren", {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld")},
               {QStringLiteral("gleichzeitig")});
    }
    void dokumentAktualisieren()
    {
        FALL_ZEILE();
        const ShellHooks vorher = Shell();
        const auto zurueck = qScopeGuard([vorher] { Shell() = vorher; });
        Shell().openUrl = [](const QString &) { return true; };
        TZLDokumente &d = *gDokumente;
        const int anna = x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        const int id = int(a.insert(QStringLiteral("INSERT INTO Dokumente (GUID, PID, Typ, Bezeichnung, Daten) "
                                                   "VALUES ('{G-Brief}', :P, 'PDF', 'Brief', :D)"),
                                    {{QStringLiteral("P"), anna}, {QStringLiteral("D"), QByteArray("%PDF alt")}}));
        d.OpenDoc(nullptr, id, QStringLiteral("PDF"));
        QFile kopie(DocumentTempFileName(id, QStringLiteral("PDF")));
        QVERIFY(kopie.open(QIODevice::WriteOnly));
        kopie.write("%PDF Lehrer");
        kopie.close();

        const bool anderesFeld = fall == QLatin1String("anderesFeld");
        const QString sql = anderesFeld ? QStringLiteral("UPDATE Dokumente SET Bemerkung='Sekretariat' WHERE ID=:I")
                                        : QStringLiteral("UPDATE Dokumente SET Daten=:D WHERE ID=:I");
        db::Params p{{QStringLiteral("I"), id}};
        if (!anderesFeld)
            p.insert(QStringLiteral("D"), QByteArray("%PDF Sekretariat"));
        const auto daten = [&] {
            return x.value(QStringLiteral("SELECT Daten FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}}).toByteArray();
        };
        std::optional<AndererHaeltOffen> offen;
        anderer(offen, a, *b, fall == QLatin1String("gleichzeitig"), sql, p);
        presenter().answerButton(1); // "Dokument aktualisieren"
        const bool ok = d.UpdateDoc(id, QString(), false);
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        if (anderesFeld) {
            QVERIFY(ok);
            QCOMPARE(daten(), QByteArray("%PDF Lehrer"));
            QCOMPARE(x.value(QStringLiteral("SELECT Bemerkung FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}})
                         .toString(),
                     QStringLiteral("Sekretariat"));
            QCOMPARE(presenter().last().instruction, QStringLiteral("Dokument wurde aktualisiert"));
            return;
        }
        QVERIFY(!ok);
        QCOMPARE(daten(), QByteArray("%PDF Sekretariat"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dokument nicht aktualisiert"));
        QVERIFY(kopie.exists());
        presenter().answerButton(1);
        QVERIFY(d.UpdateDoc(id, QString(), false)); // told, the user replaces it
        QCOMPARE(daten(), QByteArray("%PDF Lehrer"));
    }

    // A file of text modules merged into the school: a module is found by its code and
    // written over the row as the import read it. The other machine changes the same
    // module's text, or deletes it, and keeps that open as the import writes: a changed
    // module stays as the other machine left it and is named; a deleted one is stored anew.
    void textbausteinImport_data()
    {
        faelle("textbausteinimport", {}, {QStringLiteral("gleichesFeld"), QStringLiteral("loeschen")});
    }
    void textbausteinImport()
    {
        FALL_ZEILE();
        TZLTextbausteine &tb = *gTextbausteine;
        a.exec(QStringLiteral("DELETE FROM Textbausteine"));
        const int id = int(a.insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, "
                                                   "Text, Format, Wertung) VALUES (1, 0, 0, 'Deutsch', 'ZWA1', "
                                                   "'arbeitet sehr gut mit.', '', 0)")));
        const QString datei = x.folder().file(QStringLiteral("datei.tbs"));
        QCOMPARE(tb.ExportTo(datei, {}), 1);
        a.exec(QStringLiteral("UPDATE Textbausteine SET Text='arbeitet gut mit.' WHERE ID=:I"), {{QStringLiteral("I"), id}});
        const bool loeschen = fall == QLatin1String("loeschen");
        std::optional<AndererHaeltOffen> offen;
        anderer(offen, a, *b, true,
                loeschen ? QStringLiteral("DELETE FROM Textbausteine WHERE ID=:I")
                         : QStringLiteral("UPDATE Textbausteine SET Text='arbeitet gern mit.' WHERE ID=:I"),
                {{QStringLiteral("I"), id}});
        const int n = tb.ImportTBS(datei, 1, 0, QString());
        QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        const QVariant text = x.value(QStringLiteral("SELECT Text FROM Textbausteine WHERE KZ='ZWA1'"));
        QCOMPARE(x.count(QStringLiteral("Textbausteine")), 1);
        if (loeschen) {
            QCOMPARE(n, 1);
            QCOMPARE(text.toString(), QStringLiteral("arbeitet sehr gut mit."));
            QVERIFY(tb.NichtUebernommen.isEmpty());
        } else {
            QCOMPARE(n, 0);
            QCOMPARE(text.toString(), QStringLiteral("arbeitet gern mit."));
            QCOMPARE(tb.NichtUebernommen, QStringList{QStringLiteral("ZWA1")});
        }
    }

    // A template replaced whole: created anew under a name it has, a template file or
    // a collection file of the same name read in. The other machine changes the
    // template (committed, or still open) or deletes it after the replacement read it:
    // a changed one stays as the other machine left it and is named; a deleted one is
    // stored anew from what this machine brought.
    void vorlageErsetzen_data()
    {
        faelle("vorlageneu", {QStringLiteral("geaendert"), QStringLiteral("geloescht"), QStringLiteral("angelegt")},
               {QStringLiteral("gleichzeitig")});
        for (const char *weg : {"vorlagendatei", "vorlagensammlung"}) {
            zweiArbeitsplaetzeWeitereZeilen({QLatin1String(weg)}, {QStringLiteral("geaendert"), QStringLiteral("geloescht")});
            QTest::newRow(qPrintable(QStringLiteral("%1 gleichzeitig postgres").arg(QLatin1String(weg))))
                << QString::fromLatin1(weg) << QStringLiteral("gleichzeitig") << true;
        }
    }
    void vorlageErsetzen()
    {
        FALL_ZEILE();
        QVERIFY(gFormularsammlung && gFormularsammlung->Setup());
        TZLFormularsammlung &fs = *gFormularsammlung;
        const QString name = QStringLiteral("Zeugnis GS 3");
        const auto vorlage = [&](const QByteArray &inhalt) {
            return int(a.insert(QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Kategorie, Bemerkung, Formular) "
                                               "VALUES (1, :N, 'KVZ', 'Zeugnis', 'alt', :F)"),
                                {{QStringLiteral("N"), name}, {QStringLiteral("F"), inhalt}}));
        };
        QTemporaryDir dir;
        QString sammlung;
        if (weg == QLatin1String("vorlagensammlung")) {
            // The collection file holds the template as it comes from another school.
            const int dort = vorlage("aus der Datei");
            sammlung = dir.filePath(QStringLiteral("sammlung.db"));
            QCOMPARE(fs.ExportSQLite(sammlung, {}), 1);
            a.exec(QStringLiteral("DELETE FROM Formulare WHERE ID=:I"), {{QStringLiteral("I"), dort}});
        }
        const int id = vorlage("alt");
        const bool geloescht = fall == QLatin1String("geloescht");
        std::optional<AndererHaeltOffen> offen;
        int gekommen = 0;
        TZLFormularsammlung::VorDemErsetzen() = [&](int zeile) {
            if (zeile != id || gekommen++ > 0)
                return;
            anderer(offen, a, *b, fall == QLatin1String("gleichzeitig"),
                    geloescht ? QStringLiteral("DELETE FROM Formulare WHERE ID=:I")
                              : QStringLiteral("UPDATE Formulare SET Formular=:F WHERE ID=:I"),
                    geloescht ? db::Params{{QStringLiteral("I"), id}}
                              : db::Params{{QStringLiteral("I"), id}, {QStringLiteral("F"), QByteArray("vom Sekretariat")}});
        };
        const auto zurueck = qScopeGuard([] { TZLFormularsammlung::VorDemErsetzen() = nullptr; });

        bool ersetzt = false;
        QString gesagt; // what the user is shown about it
        if (fall == QLatin1String("angelegt")) {
            // "Neues Formular" found the name free; the other machine made a template
            // of that name before the new one was stored. The new one asks to insert
            // only, so the other machine's template stays and nothing is written.
            fs.AFormular.Clear();
            fs.AFormular.SammlungID = 1;
            fs.AFormular.Name = name;
            fs.AFormular.Typ = QStringLiteral("KVZ");
            fs.AFormular.FormularData = QStringLiteral("leer");
            QCOMPARE(fs.AddAFormular(true), -1);
            QCOMPARE(gekommen, 0);
            QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE Name=:N"), {{QStringLiteral("N"), name}}).toInt(), 1);
            QCOMPARE(x.value(QStringLiteral("SELECT Formular FROM Formulare WHERE ID=:I"), {{QStringLiteral("I"), id}}).toByteArray(),
                     QByteArray("alt"));
            return;
        }
        if (weg == QLatin1String("vorlageneu")) {
            fs.AFormular.Clear();
            fs.AFormular.SammlungID = 1;
            fs.AFormular.Name = name;
            fs.AFormular.Typ = QStringLiteral("KVZ");
            fs.AFormular.FormularData = QStringLiteral("aus der Datei");
            ersetzt = fs.AddAFormular() > 0;
            gesagt = fs.NichtUebernommenText();
        } else if (weg == QLatin1String("vorlagendatei")) {
            const QString datei = dir.filePath(name + QStringLiteral(".kvz"));
            QFile f(datei);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("aus der Datei") > 0);
            f.close();
            ersetzt = fs.ImportFormularFile(datei, QString(), QString(), QString());
            gesagt = presenter().last().instruction + QLatin1Char('|') + presenter().last().content;
        } else {
            presenter().answerButton(1); // "Formulare ersetzen"
            ersetzt = fs.ImportFile(sammlung) == 1;
            gesagt = presenter().last().content;
        }
        QCOMPARE(gekommen, 1);
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        const db::Params n{{QStringLiteral("N"), name}};
        QCOMPARE(x.value(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE Name=:N"), n).toInt(), 1);
        const QByteArray inhalt = x.value(QStringLiteral("SELECT Formular FROM Formulare WHERE Name=:N"), n).toByteArray();
        if (geloescht) {
            QVERIFY(ersetzt);
            QCOMPARE(inhalt, QByteArray("aus der Datei"));
            QVERIFY(fs.NichtUebernommen.isEmpty());
            return;
        }
        QVERIFY(!ersetzt);
        QCOMPARE(inhalt, QByteArray("vom Sekretariat"));
        QCOMPARE(fs.NichtUebernommen, QStringList{name});
        QVERIFY2(gesagt.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht \u00FCbernommen: ") + name),
                 qPrintable(gesagt));
    }

    // The exchange file's text modules: a module found here that the other machine
    // changes and keeps open as the read writes it stays as the other machine left
    // it, and the read's log names it and counts it as skipped.
    void austauschTextbausteine_data() { faelle("austauschtextbausteine", {}, {QStringLiteral("gleichzeitig")}); }
    void austauschTextbausteine()
    {
        FALL_ZEILE();
        a.exec(QStringLiteral("DELETE FROM Textbausteine"));
        const auto baustein = [&](const char *kz, const char *text) {
            return int(a.insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, "
                                               "Format, Wertung) VALUES (1, 0, 0, 'Deutsch', :K, :T, '', 0)"),
                                {{QStringLiteral("K"), QLatin1String(kz)}, {QStringLiteral("T"), QString::fromUtf8(text)}}));
        };
        const int zwa1 = baustein("ZWA1", "arbeitet gut mit.");
        baustein("ZWA2", "liest gern.");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("schule.kvdat"));
        {
            TAustauschDateiNeu neu(pfad, QString());
            const TAustauschTabelle &tb = *AustauschTabelle(QStringLiteral("TB"));
            neu.DB().exec(tb.CreateSQL());
            for (const auto &[kz, text] : {std::pair{"ZWA1", "arbeitet sehr gut mit."}, std::pair{"ZWA2", "liest sehr gern."}})
                AustauschZeileEinfuegen(neu.DB(), tb,
                                        {{QStringLiteral("SammlungID"), 1},
                                         {QStringLiteral("KZ"), QLatin1String(kz)},
                                         {QStringLiteral("Fachbereich"), QStringLiteral("Deutsch")},
                                         {QStringLiteral("Text"), QString::fromUtf8(text)}});
            QVERIFY(neu.Fertigstellen());
        }
        std::optional<AndererHaeltOffen> offen;
        anderer(offen, a, *b, true, QStringLiteral("UPDATE Textbausteine SET Text='arbeitet gern mit.' WHERE ID=:I"),
                {{QStringLiteral("I"), zwa1}});
        auto datei = AustauschDateiOeffnen(pfad, QString());
        TDatenaustauschImport im(a, *datei);
        im.Optionen.Textbausteine = true;
        im.Einlesen(pfad);
        datei.reset();
        QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        const auto text = [&](const char *kz) {
            return x.value(QStringLiteral("SELECT Text FROM Textbausteine WHERE KZ=:K"), {{QStringLiteral("K"), QLatin1String(kz)}})
                .toString();
        };
        QCOMPARE(text("ZWA1"), QStringLiteral("arbeitet gern mit."));
        QCOMPARE(text("ZWA2"), QStringLiteral("liest sehr gern."));
        const QString log = im.Protokoll.join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht \u00FCbernommen: ZWA1")) &&
                     log.contains(QStringLiteral("Textbausteinsammlung eingelesen (1)")),
                 qPrintable(log));
    }

    // "Anzeige aktualisieren" in the main window: a pupil the other machine put into
    // a new class meanwhile can be chosen by his class and shows in the list.
    void schuelerlisteAktualisieren_data() { faelle("schuelerliste", {QStringLiteral("neueKlasse")}); }
    void schuelerlisteAktualisieren()
    {
        FALL_ZEILE();
        x.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"));
        x.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
        const QString vorher = gProg->FDataBase;
        const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
        TfrmMain w;
        // The window reads the school's name from the settings; the lists are filled for an open school.
        gProg->FDataBase = x.school().name();
        w.FillKlassenListen(true);
        w.SetKlassenFilter(QStringLiteral("<Alle>"));
        auto *klassen = w.findChild<QComboBox *>(QStringLiteral("cbKlasseSchueler"));
        QVERIFY(klassen->findText(QStringLiteral("3a")) >= 0);
        QCOMPARE(klassen->findText(QStringLiteral("5c")), -1);
        const int neu = int(b->insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse) VALUES "
                                                     "('Cramer', 'Clara', '5c')")));
        w.pmnuDBRefreshClick();
        QVERIFY(w.SchuelerModel()->rowOfId(neu) >= 0);
        QVERIFY(klassen->findText(QStringLiteral("5c")) >= 0);
        klassen->setCurrentText(QStringLiteral("5c"));
        w.SetKlassenFilter(QStringLiteral("5c"));
        QCOMPARE(w.SchuelerModel()->rowCount(), 1);
        QCOMPARE(w.SchuelerModel()->idAt(0), neu);
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeVorlagen)
#include "tst_zweiarbeitsplaetze_vorlagen.moc"
