/*
 * Checks pupil groups from the database functions up to the windows: joining and leaving,
 * deleting, creating and editing by dialog, picking one, and dropping pupils on the groups window.
 * Each test sets up its own pupils and groups through KV_PUPILS_DB, and the _data functions add
 * the database engine rows it runs for. Answers to questions and dialogs are queued in presenter()
 * before the call that asks for them, and are used up in that order. Results are then checked
 * through return values, row counts and the last message shown. AktiveGruppeID and gProg->ReadOnly
 * are shared by the whole program, so they have to be back at their defaults when a test ends.
 */
#include "PupilsDB.h"
#include "core/ZLProg.h"
#include "platform/ui/StringGrid.h"
#include "records/fGruppen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kvtest;

class TestGruppen : public QObject {
    Q_OBJECT
    int group(PupilsDB &s, const QString &name)
    {
        // Inserts the row directly and returns its ID, so a test can create groups without the
        // dialog and its name checks.
        return int(s.db().insert(
            QStringLiteral("INSERT INTO PGruppen (PTID, KTID, KZ, Bezeichnung) VALUES (-1,-1,'',:B)"),
            {{QStringLiteral("B"), name}}));
    }
private Q_SLOTS:
    // Qt Test runs this after every data row, failed ones included, so leftover answers and the
    // group chosen in a window do not reach the next test.
    void cleanup()
    {
        presenter().clear();
        AktiveGruppeID = -1;
    }

    void memberships_data() { addEngineRows(); }
    void memberships()
    {
        KV_PUPILS_DB(s);
        const int anna = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"));
        const int bus = group(s, QStringLiteral("Bus"));
        const int chor = group(s, QStringLiteral("Chor"));
        // The outcome is told by the return value alone; messageCount() stays 0 below. The refused
        // attempts add no row, so two memberships remain after five calls.
        QCOMPARE(GruppeMitgliedAdd(s.db(), anna, chor), TMitgliedAufnahme::Aufgenommen);
        QCOMPARE(GruppeMitgliedAdd(s.db(), anna, chor), TMitgliedAufnahme::SchonMitglied);
        QCOMPARE(GruppeMitgliedAdd(s.db(), anna, bus), TMitgliedAufnahme::Aufgenommen);
        QCOMPARE(GruppeMitgliedAdd(s.db(), anna, -1), TMitgliedAufnahme::GruppeFehlt);
        QCOMPARE(GruppeMitgliedAdd(s.db(), 999, bus), TMitgliedAufnahme::SchuelerFehlt);
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 2);
        // Chor was joined first but Bus is listed first: the names come sorted, not in order of
        // joining.
        QCOMPARE(GruppenListeSchueler(s.db(), anna),
                 (QStringList{QStringLiteral("Bus"), QStringLiteral("Chor")}));
        QCOMPARE(presenter().messageCount(), 0);
        // Removing asks first.
        presenter().answerButton(2);
        QVERIFY(!GruppeMitgliedDelete(s.db(), anna, bus));
        presenter().answerButton(1);
        QVERIFY(GruppeMitgliedDelete(s.db(), anna, bus));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schüler aus Gruppe löschen"));
        QCOMPARE(GruppenListeSchueler(s.db(), anna), QStringList{QStringLiteral("Chor")});
    }

    // Where the lock counts (the pupil window, pupils dropped on a group), a locked
    // pupil stays out of the group; where it does not, he is taken like any other.
    void gesperrtAufnehmen_data()
    {
        // The test takes its two switches from the wording: the prefix "beachtet" makes the lock
        // count, the suffix "gesperrt" locks the pupil. New cases must keep to that pattern.
        addEngineRows({QStringLiteral("beachtet frei"), QStringLiteral("beachtet gesperrt"),
                       QStringLiteral("ohneSperre gesperrt")});
    }
    void gesperrtAufnehmen()
    {
        KV_PUPILS_DB(s);
        QFETCH(QString, fall);
        const bool beachten = fall.startsWith(QLatin1String("beachtet"));
        const bool gesperrt = fall.endsWith(QLatin1String("gesperrt"));
        const int anna = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"),
                                 {{QStringLiteral("MLock"), gesperrt}});
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
        const int chor = group(s, QStringLiteral("Chor"));
        // Ben is never locked and joins in every case, so the count at the end is 1 when Anna is
        // refused and 2 when she is taken.
        QCOMPARE(GruppeMitgliedAdd(s.db(), ben, chor, beachten), TMitgliedAufnahme::Aufgenommen);
        // Both conditions are needed: "ohneSperre gesperrt" has a locked pupil but ignores the
        // lock, so Anna joins.
        const bool bleibtDraussen = beachten && gesperrt;
        QCOMPARE(GruppeMitgliedAdd(s.db(), anna, chor, beachten),
                 bleibtDraussen ? TMitgliedAufnahme::SchuelerGesperrt : TMitgliedAufnahme::Aufgenommen);
        QCOMPARE(GruppenListeSchueler(s.db(), anna),
                 bleibtDraussen ? QStringList() : QStringList{QStringLiteral("Chor")});
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), bleibtDraussen ? 1 : 2);
    }

    void deleteGroup_data() { addEngineRows(); }
    void deleteGroup()
    {
        KV_PUPILS_DB(s);
        const int a = s.pupil(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("5a"));
        const int b = s.pupil(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("5b"));
        const int g = group(s, QStringLiteral("AG"));
        const int other = group(s, QStringLiteral("Andere"));
        GruppeMitgliedAdd(s.db(), a, g);
        GruppeMitgliedAdd(s.db(), b, g);
        // The second pupil is in both groups. Deleting g removes two of the three memberships and
        // must leave this one, along with both pupils.
        GruppeMitgliedAdd(s.db(), b, other);
        presenter().answerButton(2);
        QVERIFY(!GruppeLoeschen(s.db(), g));
        QCOMPARE(s.count(QStringLiteral("PGruppen")), 2);
        presenter().answerButton(1);
        QVERIFY(GruppeLoeschen(s.db(), g));
        QCOMPARE(s.count(QStringLiteral("PGruppen")), 1);
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 1);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        // Read-only: refused with the plain message, nothing deleted.
        gProg->ReadOnly = true;
        // A confirming answer is queued, so the refusal comes from the read-only state and not
        // from a declined question.
        presenter().answerButton(1);
        QVERIFY(!GruppeLoeschen(s.db(), other));
        QVERIFY(presenter().last().content.contains(QStringLiteral("schreibgeschützt")));
        QCOMPARE(s.count(QStringLiteral("PGruppen")), 1);
        gProg->ReadOnly = false;
        // A failing group delete leaves the group and its members as they were.
        if (serverRow())
            return;
        // RAISE is SQLite trigger syntax, hence the early return for server rows. The trigger
        // blocks the delete on PGruppen only, so the surviving membership shows that nothing of a
        // half-done delete remains.
        s.db().exec(QStringLiteral(
            "CREATE TRIGGER stop BEFORE DELETE ON PGruppen BEGIN SELECT RAISE(ABORT, 'nein'); END"));
        presenter().answerButton(1);
        QVERIFY(!GruppeLoeschen(s.db(), other));
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 1);
    }

    void groupDialog_data() { addEngineRows(); }
    void groupDialog()
    {
        KV_PUPILS_DB(s);
        const int old = group(s, QStringLiteral("Chor"));
        TfrmGruppe_Daten dlg(s.db());
        presenter().answerDialog([](QDialog *d) {
            auto *e = d->findChild<QLineEdit *>(QStringLiteral("eBezeichnung"));
            auto *bt = d->findChild<QPushButton *>(QStringLiteral("btSpeichern"));
            // A name of blanks alone must keep the save button disabled. Checks inside the
            // callback report failure by rejecting the dialog, which makes Execute return -1 and
            // the comparison with old fail.
            e->setText(QStringLiteral("   "));
            if (bt->isEnabled())
                return int(QDialog::Rejected);
            // The spaces around the name are trimmed before storing; the query below expects plain
            // "Chor".
            e->setText(QStringLiteral("  Chor  "));
            return bt->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        const int id = dlg.Execute(-1);
        QVERIFY(id > old); // the new row, even with a name already in use
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM PGruppen WHERE ID=:I"),
                         {{QStringLiteral("I"), id}})
                     .toString(),
                 QStringLiteral("Chor"));
        QCOMPARE(s.value(QStringLiteral("SELECT PTID FROM PGruppen WHERE ID=:I"), {{QStringLiteral("I"), id}})
                     .toInt(),
                 -1);
        TfrmGruppe_Daten cancel(s.db());
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // Cancelling returns -1 and stores nothing, so the count stays at the two groups named
        // Chor.
        QCOMPARE(cancel.Execute(-1), -1);
        QCOMPARE(s.count(QStringLiteral("PGruppen")), 2);
        // With two groups of the same name, the lookup returns the older one.
        QCOMPARE(GetGruppeID(s.db(), QStringLiteral("Chor")), old);
    }

    // The group deleted on another machine while its dialog is open: the change is not
    // reported as stored; the dialog stays with the typed data and saving again creates it anew.
    void groupDialogGroupGoneMeanwhile_data() { addEngineRows(); }
    void groupDialogGroupGoneMeanwhile()
    {
        KV_PUPILS_DB(s);
        const int old = group(s, QStringLiteral("Chor"));
        TfrmGruppe_Daten dlg(s.db());
        db::Connection *c = &s.db();
        // Runs while the dialog is open: the row disappears first, then the dialog is accepted, so
        // saving meets a group that no longer exists.
        presenter().answerDialog([c, old](QDialog *d) {
            c->exec(QStringLiteral("DELETE FROM PGruppen WHERE ID=:I"), {{QStringLiteral("I"), old}});
            d->findChild<QLineEdit *>(QStringLiteral("eBezeichnung"))->setText(QStringLiteral("Chor neu"));
            return int(QDialog::Accepted);
        });
        QString title;
        // Answers the dialog's second showing. It types nothing, so finding "Chor neu" at the end
        // proves the earlier input was kept.
        presenter().answerDialog([&title](QDialog *d) {
            title = d->findChild<QLabel *>(QStringLiteral("lbTitel"))->text();
            return int(QDialog::Accepted);
        });
        const int id = dlg.Execute(old);
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Gruppe nicht mehr vorhanden"));
        // The title shows that the dialog has switched from editing to creating, which is why the
        // second save yields a new ID.
        QCOMPARE(title, QStringLiteral("Neue Gruppe anlegen"));
        QVERIFY(id > 0 && id != old);
        QCOMPARE(s.count(QStringLiteral("PGruppen")), 1);
        QCOMPARE(GetGruppeID(s.db(), QStringLiteral("Chor neu")), id);
    }

    void pickGroup_data() { addEngineRows(); }

    void pickGroup()
    {
        KV_PUPILS_DB(s);
        group(s, QStringLiteral("B-Gruppe"));
        const int a = group(s, QStringLiteral("A-Gruppe"));
        presenter().answerDialog([](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lbxGruppen"));
            // The button must stay disabled until a row is selected. Rejecting here makes
            // GruppeAuswaehlen return -1, which fails the comparison with a.
            if (list->count() != 2 ||
                d->findChild<QPushButton *>(QStringLiteral("btAuswaehlen"))->isEnabled())
                return int(QDialog::Rejected);
            // A-Gruppe was inserted second but is expected in row 0, because the list is sorted by
            // name.
            list->setCurrentRow(0);
            return int(QDialog::Accepted);
        });
        QCOMPARE(GruppeAuswaehlen(nullptr, s.db()), a);
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QCOMPARE(GruppeAuswaehlen(nullptr, s.db()), -1);
    }

    void groupsWindow_data() { addEngineRows(); }

    void groupsWindow()
    {
        KV_PUPILS_DB(s);
        const int g = group(s, QStringLiteral("Theater"));
        QList<int> ids;
        for (const char *n : {"A", "B", "C"})
            ids << s.pupil(QLatin1String(n), QStringLiteral("X"), QStringLiteral("7b"),
                           {{QStringLiteral("SNR"), 10 + int(ids.size())}});
        TfrmGruppen w(s.db());
        w.Execute();
        auto *cb = w.findChild<QComboBox *>(QStringLiteral("cbGruppe"));
        // One entry is the <Auswahl> placeholder at index 0, so chooseGroup(1) picks the first
        // real group.
        QCOMPARE(cb->count(), 2);
        QCOMPARE(cb->currentText(), QStringLiteral("<Auswahl>"));
        QCOMPARE(w.dropPupils(ids), 0); // no group chosen
        w.chooseGroup(1);
        QCOMPARE(AktiveGruppeID, g);
        auto *lbAnzahl = w.findChild<QLabel *>(QStringLiteral("lbAnzahl"));
        auto *lbHinweis = w.findChild<QLabel *>(QStringLiteral("lbHinweis"));
        // For an empty group the count label stays blank instead of showing a zero, and the hint
        // turns red.
        QVERIFY(lbAnzahl->text().isEmpty());
        QVERIFY(lbHinweis->styleSheet().contains(QStringLiteral("red")));
        // The first pupil is in the list twice; the return value counts pupils newly added, so
        // four IDs give 3.
        QCOMPARE(w.dropPupils(ids + QList<int>{ids.first()}), 3);
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 3);
        QCOMPARE(lbAnzahl->text(), QStringLiteral("3 Schüler"));
        // Row 1 holds the first pupil, with the number in column 1 and the name in column 2.
        QCOMPARE(w.grid()->grid()->cell(1, 2), QStringLiteral("A, X"));
        QCOMPARE(w.grid()->grid()->cell(1, 1), QStringLiteral("10"));
        // Print: the group list of the lists; choice 1 the chosen group, 2 all groups, 3 none.
        QList<int> printed;
        // The hook captures the local list by reference, so it is reset below before the list goes
        // out of scope.
        GruppenDruck().Gruppenliste = [&printed](int gid) { printed << gid; };
        presenter().answerButton(1);
        w.Drucken();
        presenter().answerButton(2);
        w.Drucken();
        presenter().answerButton(3);
        w.Drucken();
        // The hook gets the group's ID for choice 1 and -1 for all groups; choice 3 does not call
        // it.
        QCOMPARE(printed, (QList<int>{g, -1}));
        GruppenDruck().Gruppenliste = nullptr;
        w.show();
        // Saves a picture of the window only when KV_RENDER_DIR is set; the test result does not
        // depend on it.
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/gruppen.png"));
        // Read-only: the drop is refused.
        gProg->ReadOnly = true;
        // A pupil not yet in the group, so the 0 below cannot come from an existing membership.
        const int d = s.pupil(QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("7b"));
        QCOMPARE(w.dropPupils({d}), 0);
        gProg->ReadOnly = false;
    }

    // A locked pupil is refused at the drop, by name and for the reason that holds;
    // the others of the same drop join.
    void lockedPupilRefusedAtDrop_data() { addEngineRows(); }
    void lockedPupilRefusedAtDrop()
    {
        KV_PUPILS_DB(s);
        const int g = group(s, QStringLiteral("Chor"));
        const int frei = s.pupil(QStringLiteral("Frei"), QStringLiteral("Ben"), QStringLiteral("6a"));
        const int gesperrt = s.pupil(QStringLiteral("Sperr"), QStringLiteral("Lea"), QStringLiteral("6a"),
                                     {{QStringLiteral("MLock"), 1}});
        const int auch = s.pupil(QStringLiteral("Auch"), QStringLiteral("Jan"), QStringLiteral("6b"));
        TfrmGruppen w(s.db());
        w.Execute();
        w.chooseGroup(1);
        QCOMPARE(AktiveGruppeID, g);
        // Discards whatever opening the window may have shown, so the message count below covers
        // the drop alone.
        presenter().clear();
        // The locked pupil sits in the middle: a result of 2 shows that the refusal does not stop
        // the ones after it.
        QCOMPARE(w.dropPupils({frei, gesperrt, auch}), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT COUNT(*) FROM PGruppen_MB WHERE PID=:P"), {{QStringLiteral("P"), gesperrt}})
                     .toInt(),
                 0);
        QCOMPARE(s.count(QStringLiteral("PGruppen_MB")), 2);
        QCOMPARE(presenter().messageCount(), 1);
        const Shown &m = presenter().last();
        QCOMPARE(m.instruction, QStringLiteral("Nicht alle Schüler zur Gruppe hinzugefügt"));
        QVERIFY2(m.content.contains(QStringLiteral("Lea Sperr (6a)")), qPrintable(m.content));
        QVERIFY2(m.content.contains(QStringLiteral("gesperrt")), qPrintable(m.content));
        // The reason given must be the pupil's own lock, not use at another workstation, and those
        // who joined must not be named.
        QVERIFY2(!m.content.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(m.content));
        QVERIFY2(!m.content.contains(QStringLiteral("Ben")), qPrintable(m.content));
    }
};

KV_TEST_MAIN(TestGruppen)
#include "tst_gruppen.moc"
