// Two machines on one school: the pupil and guardians windows left with
// "Speichern" while the other machine saved, locked or deleted meanwhile. The
// school of a row and the other machine: ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "core/ZLProg.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fSchuelerdaten.h"
#include "support/ScriptedPresenter.h"

using namespace kvtest;
using namespace zweiarbeitsplaetze;

class TestZweiArbeitsplaetzeVerlassen : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // Leaving a record window with "Speichern" (paging on, closing): a refused
    // save keeps the window on the pupil with the typing; after a save that ran,
    // the window goes on.
    void satzfensterVerlassen_data()
    {
        zweiArbeitsplaetzeZeilen("weg",
                                 {QStringLiteral("schuelerdaten blaettern"),
                                  QStringLiteral("schuelerdaten schliessen"),
                                  QStringLiteral("erziehungsberechtigte schliessen")},
                                 kFaelle);
    }
    void satzfensterVerlassen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        gProg->PWAdmin.clear(); // no administrator password to ask for
        const QString fenster = weg.section(QLatin1Char(' '), 0, 0);
        const Weg w = wegDaten(fenster);
        const bool abgelehnt = fall == QLatin1String("gleichesFeld") || fall == QLatin1String("sperren") ||
                               fall == QLatin1String("loeschen");
        int beendet = 0;
        QString angezeigt;
        if (fenster == QLatin1String("schuelerdaten")) {
            TfrmSchuelerdaten f(a);
            connect(&f, &QDialog::finished, this, [&] { ++beendet; });
            f.Open(x.anna, {x.anna, x.ben}, true);
            f.show();
            child(&f, "eOrt")->setText(w.getippt);
            QVERIFY(f.MDataChanged());
            QVERIFY(andererArbeitsplatz(*b, fenster, fall, x));
            presenter().answerButton(1); // "Speichern"
            if (weg.endsWith(QLatin1String("blaettern")))
                QTest::keyClick(&f, Qt::Key_PageDown);
            else
                f.close();
            angezeigt = child(&f, "eOrt")->text();
            if (abgelehnt) {
                QCOMPARE(f.PID(), x.anna);
                QVERIFY(f.isVisible());
                QVERIFY(f.MDataChanged());
            } else if (weg.endsWith(QLatin1String("blaettern"))) {
                QCOMPARE(f.PID(), x.ben);
            }
            f.setMDataChanged(false);
        } else {
            TfrmDatenErziehungsberechtigte g(a);
            connect(&g, &QDialog::finished, this, [&] { ++beendet; });
            bool anderer = false, offen = false;
            int imFenster = 0;
            presenter().answerDialog([&](QDialog *d) {
                child(d, "eEB1Name")->setText(w.getippt);
                anderer = andererArbeitsplatz(*b, fenster, fall, x);
                presenter().answerButton(1); // "Speichern"
                d->reject();                 // Escape, the close button
                angezeigt = child(d, "eEB1Name")->text();
                offen = d->isVisible();
                imFenster = beendet;
                static_cast<TfrmDatenErziehungsberechtigte *>(d)->setMDataChanged(false);
                return int(QDialog::Rejected);
            });
            g.execute(x.anna);
            QVERIFY(anderer);
            QCOMPARE(offen, abgelehnt);
            beendet = imFenster; // the harness then ends a window left open
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QString gespeichert = x.wert(w.tabelle, w.spalte, x.anna).toString();
        if (abgelehnt) {
            QCOMPARE(beendet, 0);
            QCOMPARE(angezeigt, w.getippt); // the typing stays
            QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
            QCOMPARE(gespeichert, fall == QLatin1String("gleichesFeld") ? w.anderswo
                                  : fall == QLatin1String("sperren")    ? w.geladen
                                                                        : QString());
        } else {
            QCOMPARE(gespeichert, w.getippt);
            if (!weg.endsWith(QLatin1String("blaettern")))
                QCOMPARE(beendet, 1);
        }
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeVerlassen)
#include "tst_zweiarbeitsplaetze_verlassen.moc"
