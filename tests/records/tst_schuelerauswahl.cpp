/*
 * Runs the dialog for the extended pupil selection against a small database, once for each engine
 * row. The presenter gets a function beforehand that plays the user when Execute opens the dialog.
 * One test goes through three steps that build on each other: confirm unchanged, confirm with
 * conditions, cancel. After each it checks the result record and the global ListenAuswahl.
 */
#include "PupilsDB.h"
#include "core/Data.h"
#include "records/fSchuelerAuswahlErweitert.h"

#include <QCheckBox>
#include <QComboBox>

using namespace kvtest;

class TestSchuelerAuswahl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void confirmAndCancel_data() { addEngineRows(); }

    void confirmAndCancel()
    {
        KV_PUPILS_DB(s);
        // One pupil in level 9 and two in level 7 give the level box two entries, 7 before 9,
        // below "<alle>". Only B has a profile.
        s.pupil(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("9a"),
                {{QStringLiteral("Stufe"), 9}, {QStringLiteral("Geschlecht"), QStringLiteral("W")}});
        s.pupil(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("7a"),
                {{QStringLiteral("Stufe"), 7}, {QStringLiteral("Profil"), QStringLiteral("MINT")}});
        s.pupil(QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("7a"),
                {{QStringLiteral("Stufe"), 7}});
        ListenAuswahl.Clear();
        // Set beforehand to show that the dialog leaves the class alone: it is still "7a" at the
        // end. The level list offers 9 too, so it is not narrowed to this class.
        ListenAuswahl.Klasse = QStringLiteral("7a");
        TSchuelerAuswahlErweitert r;
        // Confirm without changes: no condition anywhere.
        presenter().answerDialog([](QDialog *d) {
            auto *stufe = d->findChild<QComboBox *>(QStringLiteral("cbStufe"));
            QStringList items;
            for (int i = 0; i < stufe->count(); ++i)
                items << stufe->itemText(i);
            // The check happens inside the dialog, so its outcome is passed on through the result:
            // a wrong list rejects the dialog and the QVERIFY on Execute fails.
            return items == QStringList{QStringLiteral("<alle>"), QStringLiteral("7"), QStringLiteral("9")}
                       ? int(QDialog::Accepted)
                       : int(QDialog::Rejected);
        });
        QVERIFY(TfrmSchuelerAuswahlErweitert::Execute(r));
        QCOMPARE(presenter().messageCount(), 0);  // the integer column Stufe sorts on the server too
        QCOMPARE(r.Geschlecht, QStringLiteral("<alle>"));
        QCOMPARE(r.Profil, QStringLiteral("<alle>"));
        // "<alle>" in the level box becomes the number 0 here and the text "0" in ListenAuswahl.
        QCOMPARE(r.Stufe, 0);
        QVERIFY(!r.NV && !r.MIK);
        QCOMPARE(ListenAuswahl.Gruppe, QStringLiteral("<alle>"));
        QCOMPARE(ListenAuswahl.Stufe, QStringLiteral("0"));
        // Level 9, profile and a ticked box.
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("cbStufe"))->setCurrentText(QStringLiteral("9"));
            d->findChild<QComboBox *>(QStringLiteral("cbProfil"))->setCurrentText(QStringLiteral("MINT"));
            d->findChild<QComboBox *>(QStringLiteral("cbGeschlecht"))->setCurrentText(QStringLiteral("W"));
            d->findChild<QCheckBox *>(QStringLiteral("cbNV"))->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(TfrmSchuelerAuswahlErweitert::Execute(r));
        QCOMPARE(r.Stufe, 9);
        QCOMPARE(r.Profil, QStringLiteral("MINT"));
        QVERIFY(r.NV);
        QCOMPARE(ListenAuswahl.Geschlecht, QStringLiteral("W"));
        QCOMPARE(ListenAuswahl.Stufe, QStringLiteral("9"));
        // Cancel leaves everything as it was.
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("cbStufe"))->setCurrentText(QStringLiteral("7"));
            return int(QDialog::Rejected);
        });
        QVERIFY(!TfrmSchuelerAuswahlErweitert::Execute(r));
        // Still 9 from the step before, although the box stood at 7 when the dialog was cancelled.
        QCOMPARE(ListenAuswahl.Stufe, QStringLiteral("9"));
        QCOMPARE(ListenAuswahl.Klasse, QStringLiteral("7a"));
        TfrmSchuelerAuswahlErweitert w;
        // This window does not go through Execute, so its lists are filled by hand before it is
        // shown.
        w.FillLists();
        w.show();
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/auswahl.png"));
    }
};

KV_TEST_MAIN(TestSchuelerAuswahl)
#include "tst_schuelerauswahl.moc"
