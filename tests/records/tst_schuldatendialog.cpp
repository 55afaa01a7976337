/*
 * Checks the school data dialog against the global school object: Fill() copies gSchule into the
 * fields, TakeOver() checks the fields and writes them back, and execute() must leave gSchule as
 * it was when cancelled. TakeOver() also passes place and date on to gZeugnis.
 */
#include "PupilsDB.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "records/fSchuldaten.h"

#include <QComboBox>
#include <QLineEdit>

using namespace kvtest;

class TestSchuldatenDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void schoolYears()
    {
        // On 13 December 2026 the current school year is 2026/2027. The list reaches at least two
        // years further, and a year passed in is offered even if it is long past.
        FixedClock clock(QDate(2026, 12, 13));
        const QStringList years = TfrmSchuldaten::Schuljahre(QStringLiteral("1999/2000"));
        QVERIFY(years.contains(QStringLiteral("2026/2027")));
        QVERIFY(years.contains(QStringLiteral("2028/2029")));
        QVERIFY(years.contains(QStringLiteral("1999/2000")));
    }

    void takeOver()
    {
        PupilsDB s;
        QVERIFY(gSchule);
        gSchule->datafile = s.folder().file(QStringLiteral("schule.ini"));
        // One stored text feeds two fields: "Frau" goes to the salutation box and "Dr. Roth" to
        // the name field. TakeOver() joins them again with a blank.
        gSchule->LeitungName = QStringLiteral("Frau Dr. Roth");
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->ort = QStringLiteral("Bonn");
        // These dates of the second half-year become the current ones once the half-year is
        // switched below: 4 July as last school day, 3 July as date of issue.
        gSchule->DatLetzterSchultagHJ2 = QDate(2025, 7, 4);
        gSchule->DatZeugnisAusgabeHJ2 = QDate(2025, 7, 3);
        gSchule->DatEinschulung = QDate(2024, 8, 10);
        TfrmSchuldaten dlg;
        dlg.Fill();
        QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("cbLeitungAnrede"))->currentText(),
                 QStringLiteral("Frau"));
        QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("eLeitungName"))->text(),
                 QStringLiteral("Dr. Roth"));
        QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("cbSchuljahr"))->currentText(),
                 QStringLiteral("2024/2025"));
        // The box counts from 0, so index 1 is the second half-year.
        dlg.findChild<QComboBox *>(QStringLiteral("cbHalbjahr"))->setCurrentIndex(1);
        // Neither "x" nor an empty text is a number. TakeOver() accepts both and falls back to the
        // full range, 1 to 13.
        dlg.findChild<QLineEdit *>(QStringLiteral("eStufeVon"))->setText(QStringLiteral("x"));
        dlg.findChild<QLineEdit *>(QStringLiteral("eStufeBis"))->setText(QString());
        // An empty date is valid input and clears the field, unlike the unreadable one at the end
        // of this case.
        dlg.dates()->grid()->setCell(5, 1, QString()); // Einschulung cleared
        QVERIFY(dlg.TakeOver());
        QCOMPARE(gSchule->LeitungName, QStringLiteral("Frau Dr. Roth"));
        QCOMPARE(gSchule->Halbjahr, 2);
        QCOMPARE(gSchule->DatLetzterSchultagHJ, QDate(2025, 7, 4));
        QCOMPARE(gSchule->StufeVon, 1);
        QCOMPARE(gSchule->StufeBis, 13);
        QVERIFY(!gSchule->DatEinschulung.isValid());
        QCOMPARE(gZeugnis->Ausstellungsort, QStringLiteral("Bonn"));
        QCOMPARE(gZeugnis->Ausstellungsdatum, QDate(2025, 7, 3));
        // No salutation: no leading blank.
        dlg.findChild<QComboBox *>(QStringLiteral("cbLeitungAnrede"))->setCurrentIndex(-1);
        QVERIFY(dlg.TakeOver());
        QCOMPARE(gSchule->LeitungName, QStringLiteral("Dr. Roth"));
        // An invalid date is refused.
        dlg.dates()->grid()->setCell(1, 1, QStringLiteral("31.02.x"));
        QVERIFY(!dlg.TakeOver());
        // The refusal must also be told to the user, not only returned as false.
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ungültiges Datum"));
    }

    void cancelKeepsSchool()
    {
        PupilsDB s;
        gSchule->datafile = s.folder().file(QStringLiteral("schule.ini"));
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->schulname1 = QStringLiteral("Alte Schule");
        TfrmSchuldaten dlg;
        // The year is switched through the dialog's own method and the name is edited before
        // rejecting, so both kinds of change have to be undone or held back.
        presenter().answerDialog([](QDialog *d) {
            auto *w = static_cast<TfrmSchuldaten *>(d);
            w->ChooseSchuljahr(QStringLiteral("2023/2024"));
            d->findChild<QLineEdit *>(QStringLiteral("eSchulname1"))->setText(QStringLiteral("Neu"));
            return int(QDialog::Rejected);
        });
        QVERIFY(!dlg.execute());
        QCOMPARE(gSchule->Schuljahr, QStringLiteral("2024/2025"));
        QCOMPARE(gSchule->schulname1, QStringLiteral("Alte Schule"));
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
            // The fields still hold the rejected input, so they are filled again before the
            // picture is taken.
            dlg.Fill();
            dlg.show();
            dlg.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/schuldaten.png"));
        }
    }
};

KV_TEST_MAIN(TestSchuldatenDialog)
#include "tst_schuldatendialog.moc"
