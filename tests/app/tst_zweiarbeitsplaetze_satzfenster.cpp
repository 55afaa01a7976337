// Two machines on one school: the record windows (pupil, guardians, group,
// subjects, text module) as they save, and the settings window. The school of
// a row and the other machine: ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "app/fEinstellungen.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "platform/ui/StringGrid.h"
#include "records/fDLGFaecher.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdaten.h"
#include "reportcards/ZLTextbau.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace kvtest;
using namespace zweiarbeitsplaetze;

// Plays two machines that work on the same row. A window on this machine loads it and gets typing,
// the other machine then saves, locks, promotes or deletes, and only after that does the window
// save. The stored value, the text left in the window and the last message are compared with what
// the case demands. The settings test follows the same order, but plays the other machine through
// gOptions instead of a second connection. In both tests a dialog's steps are queued with the
// presenter before the dialog is opened, and hand their results back through captured locals.
class TestZweiArbeitsplaetzeSatzfenster : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // The record windows: only what the teacher changed is written, over the
    // values as loaded and while the pupil is not locked; a refusal is said,
    // and the typing stays in the window to be saved again.
    void satzfenster_data()
    {
        // The test tells the windows apart by these names or by their table. "gruppe" has no
        // branch of its own and takes the final else, so a new name without a branch would open
        // the group window.
        zweiArbeitsplaetzeZeilen("weg",
                                 {QStringLiteral("schuelerdaten"), QStringLiteral("erziehungsberechtigte"),
                                  QStringLiteral("gruppe"), QStringLiteral("faecher"),
                                  QStringLiteral("textbausteine")},
                                 kFaelle);
    }
    void satzfenster()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        const Weg w = wegDaten(weg);
        const bool gruppe = w.tabelle == QLatin1String("PGruppen");
        const bool fach = w.tabelle == QLatin1String("Faecher");
        const bool baustein = w.tabelle == QLatin1String("Textbausteine");
        // The missing columns are asserted instead of the row just being skipped: if one of these
        // tables gains MLock or Klasse, the row fails and shows that the case now needs a real
        // check.
        if ((gruppe || fach || baustein) && (fall == QLatin1String("sperren") || fall == QLatin1String("versetzen"))) {
            // A group, a subject or a text module has no lock and no class: nothing another machine could set or promote.
            QVERIFY(!a.columnExists(w.tabelle, QStringLiteral("MLock")));
            QVERIFY(!a.columnExists(w.tabelle, QStringLiteral("Klasse")));
            return;
        }
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        // The row that is read back at the end. Both pupil windows, the pupil's data and the
        // guardians, work on Anna's row, so the checks on Schueler further down can use the same
        // id.
        const int id = gruppe ? x.gruppe : fach ? x.fach : baustein ? x.baustein : x.anna;

        // Declared out here because the dialog callbacks fill them by reference. They start as
        // false, so a dialog that never opened cannot pass for a successful save by the other
        // machine.
        bool gespeichert = false;
        QString angezeigt;
        bool anderer = false;
        if (weg == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            child(&f, "eOrt")->setText(w.getippt);
            // Must stand between the typing and SaveData: done before Open, the window would load
            // the other machine's values and there would be nothing to collide.
            anderer = andererArbeitsplatz(*b, weg, fall, x);
            gespeichert = f.SaveData();
            angezeigt = child(&f, "eOrt")->text();
        } else if (weg == QLatin1String("erziehungsberechtigte")) {
            TfrmDatenErziehungsberechtigte g(a);
            // Queued before execute, because the steps have to run while the dialog is open. The
            // cast relies on the dialog shown being the guardians' window itself.
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmDatenErziehungsberechtigte *>(d);
                child(d, "eEB1Name")->setText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                gespeichert = fenster->SaveData();
                angezeigt = child(d, "eEB1Name")->text();
                // After a refusal the typing is still in the field. The mark is cleared only once
                // both results are taken, so closing the dialog has no unsaved change to deal
                // with.
                fenster->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
        } else if (baustein) {
            // The collection and the module are set on the shared global object before the editor
            // opens on the same module.
            gTextbausteine->ASammlungID = 1;
            gTextbausteine->ABausteinLoadID(x.baustein);
            presenter().answerDialog([&](QDialog *d) {
                auto *text = child<QPlainTextEdit>(d, "edText");
                text->setPlainText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                child<QPushButton>(d, "btnOK")->click();
                // The click returns no result, so the dialog's state tells it: saved means
                // accepted and closed, while a refusal has to leave it open with the text in it.
                gespeichert = d->result() == QDialog::Accepted && !d->isVisible();
                angezeigt = text->toPlainText();
                return int(QDialog::Rejected);
            });
            gTextbausteine->DLGTBEdit(x.baustein, false, nullptr);
        } else if (fach) {
            TfrmDLGFaecher f(a);
            f.LoadGrid();
            ui::StringGridModel *g = f.grid()->grid();
            // Makes sure that grid row 1 is the subject whose id is read back; with another sort
            // order the typing would go into a different record.
            QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("DE"));
            g->setCell(1, TfrmDLGFaecher::ColBez, w.getippt);
            anderer = andererArbeitsplatz(*b, weg, fall, x);
            gespeichert = f.SaveGrid();
            angezeigt = g->cell(1, TfrmDLGFaecher::ColBez);
        } else {
            TfrmGruppe_Daten g(a);
            presenter().answerDialog([&](QDialog *d) {
                auto *fenster = static_cast<TfrmGruppe_Daten *>(d);
                child<QPlainTextEdit>(d, "eBemerkung")->setPlainText(w.getippt);
                anderer = andererArbeitsplatz(*b, weg, fall, x);
                // The result is taken from the save itself, so the Rejected returned below only
                // closes the dialog and says nothing about saving.
                gespeichert = fenster->GruppeSpeichern();
                angezeigt = child<QPlainTextEdit>(d, "eBemerkung")->toPlainText();
                return int(QDialog::Rejected);
            });
            g.Execute(x.gruppe);
        }
        // Checked before the window's result: without the other machine's change there was no
        // collision, and the checks below would prove nothing.
        QVERIFY2(anderer, "the other machine could not save");

        const QString gespeichertWert = x.wert(w.tabelle, w.spalte, id).toString();
        if (fall == QLatin1String("anderesFeld")) {
            QVERIFY(gespeichert);
            QCOMPARE(gespeichertWert, w.getippt);
            // The column the other machine changed meanwhile. For a pupil, Ort must hold the
            // typing and Strasse "Lindenweg 9"; a save that wrote the whole record as loaded would
            // put the old street back.
            const QString andereSpalte = gruppe ? QStringLiteral("Bezeichnung")
                                         : fach ? QStringLiteral("Kursbezeichnungen")
                                         : baustein ? QStringLiteral("Fachbereich")
                                                    : QStringLiteral("Strasse");
            QCOMPARE(x.wert(w.tabelle, andereSpalte, id).toString(),
                     gruppe ? QStringLiteral("AG Chor 2") : fach ? QStringLiteral("A,B")
                     : baustein ? QStringLiteral("Sachunterricht") : QStringLiteral("Lindenweg 9"));
        } else if (fall == QLatin1String("versetzen")) {
            // A promotion does not stop the save, but the save must not undo it: the typing is
            // stored, and class 4a and level 4 from the other machine stay.
            QVERIFY(gespeichert);
            QCOMPARE(gespeichertWert, w.getippt);
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), id).toString(), QStringLiteral("4a"));
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), id).toInt(), 4);
        } else {
            QVERIFY(!gespeichert);
            // Said, and the typing stays in the window.
            QVERIFY(presenter().messageCount() > 0);
            QVERIFY2(presenter().last().instruction == QLatin1String("Nicht gespeichert") ||
                         presenter().last().instruction == QLatin1String("Gruppe nicht mehr vorhanden"),
                     qPrintable(presenter().last().instruction));
            // The text was taken right after the save attempt, while the window still existed.
            QCOMPARE(angezeigt, w.getippt);
            if (fall == QLatin1String("gleichesFeld")) {
                QCOMPARE(gespeichertWert, w.anderswo);
                QVERIFY(presenter().last().content.contains(
                    QStringLiteral("Der Datensatz wurde von einem anderen Benutzer ge\u00E4ndert.")));
                // The column by the window's word for it.
                if (weg == QLatin1String("schuelerdaten"))
                    QVERIFY2(presenter().last().content.contains(QStringLiteral("ge\u00E4ndert: PLZ / Ort")),
                             qPrintable(presenter().last().content));
            } else if (fall == QLatin1String("sperren")) {
                // The value as loaded proves that nothing was written, and MLock that the refused
                // save did not lift the other machine's lock.
                QCOMPARE(gespeichertWert, w.geladen);
                QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), id).toBool());
            } else {
                // The case left is the deleted row: a count of 0 shows that the save did not
                // create it again.
                QCOMPARE(x.s.count(w.tabelle, QStringLiteral("ID=:I"), {{QStringLiteral("I"), id}}), 0);
            }
        }
    }

    // The shared settings and the school data (one window): the window shows what
    // the other machine stored, and writes only what was changed here. The same key
    // changed on both machines: the last save wins, on purpose (a setting has no
    // owner to ask). A school record has no lock, no class and is never deleted.
    void einstellungen_data()
    {
        // Only "anderesFeld" is compared by name below; the longer name simply takes the other
        // branch and tells the expected outcome in the test's row.
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("einstellungen"), QStringLiteral("schuldaten")},
               {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld letzte Speicherung gewinnt")});
    }
    void einstellungen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        // Loads the settings before the write below, so that the window can show the new value
        // only if it reads again.
        LoadDBSettings();
        const QString hash = zlpassword::HashPassword(QStringLiteral("geheim"));
        // Stored on the other machine after this one opened the school.
        gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("NotensammlungAUS"), true);
        QString gewaehlt;
        bool gezeigt = false;
        const bool schule = weg == QLatin1String("schuldaten");
        const QString kSchule = QStringLiteral("Schule");
        presenter().answerDialog([&](QDialog *d) {
            // Read before anything is changed in the dialog, so it shows what the window loaded on
            // opening.
            gezeigt = child<QCheckBox>(d, "cbNotensammlungAUS")->isChecked();
            if (schule) {
                // Row "Ort" of the school grid, then the other machine's save.
                auto *grid = child<QTableWidget>(d, "sgSchule");
                // QVERIFY returns without a value and so cannot be used in this callback.
                // Rejecting the dialog instead lets the check on execute() fail.
                if (grid->item(6, 0)->text() != QLatin1String("Ort"))
                    return int(QDialog::Rejected);
                grid->item(6, 1)->setText(QStringLiteral("Hameln"));
                // Written after the typing and before OK. In the same-field case "Bremen" is
                // stored first and "Hameln" from the grid has to replace it.
                gOptions->WriteDBString(kSchule, fall == QLatin1String("anderesFeld") ? QStringLiteral("Strasse")
                                                                                       : QStringLiteral("Ort"),
                                        fall == QLatin1String("anderesFeld") ? QStringLiteral("Lindenweg 9")
                                                                             : QStringLiteral("Bremen"));
                child<QPushButton>(d, "btOK")->click();
                return d->result();
            }
            auto *format = child<QComboBox>(d, "cbDatumsformat");
            // Takes the next format and wraps at the end: with three entries, index 2 becomes (2 +
            // 1) % 3 = 0. The list needs at least two entries for this to be a change.
            format->setCurrentIndex((format->currentIndex() + 1) % format->count());
            gewaehlt = format->currentText();
            if (fall == QLatin1String("anderesFeld")) {
                gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("SchuelerRO"), true);
                gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), hash);
            } else {
                gOptions->WriteDBString(QStringLiteral("PROGRAMM"), QStringLiteral("Datumsformat"), QStringLiteral("yyyy-mm-dd"));
            }
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        TfrmEinstellungen window;
        QVERIFY(window.execute());
        QVERIFY(gezeigt);
        if (schule) {
            // Holds for both cases: "Hameln" was typed here, whether the other machine wrote the
            // street or the same field.
            QCOMPARE(gOptions->ReadDBString(kSchule, QStringLiteral("Ort"), QString()), QStringLiteral("Hameln"));
            if (fall == QLatin1String("anderesFeld"))
                QCOMPARE(gOptions->ReadDBString(kSchule, QStringLiteral("Strasse"), QString()), QStringLiteral("Lindenweg 9"));
            return;
        }
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("PROGRAMM"), QStringLiteral("Datumsformat"), QString()), gewaehlt);
        // The box was not touched here, so OK must leave the other machine's true in place.
        QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("NotensammlungAUS"), false));
        if (fall == QLatin1String("anderesFeld")) {
            // Neither key was changed in this window. If OK wrote all settings back as loaded, it
            // would undo the other machine's switch and its new password hash.
            QVERIFY(gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("SchuelerRO"), false));
            QCOMPARE(gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString()), hash);
        }
    }
};

// The moc file is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same translation unit.
KV_TEST_MAIN(TestZweiArbeitsplaetzeSatzfenster)
#include "tst_zweiarbeitsplaetze_satzfenster.moc"
