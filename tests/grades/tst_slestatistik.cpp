// Recommendation statistics: the counts of one year with and without the
// nationality filter, the derived counts, and the list variables.

#include "core/ZLText.h"
#include "grades/ZLSLE.h"
#include "grades/fUebersichtschulempfehlungen.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QDir>
#include <QTest>

using namespace kvtest;

namespace {
// Checks the recommendation statistics on three levels: the counts CalcSLEStatistik writes into a
// record, the texts SLEStatistikValue prints from the two global records, and the grids of the
// overview window. Fixture supplies a small pupil table whose rows differ in nationality and
// codes, so the expected figures can be worked out by hand. The counting and window tests run on
// the local and the server engine with the same expectations. The list variables read
// gSLEStatistik and gSLEStatistikAL, so a test must fill these before asking for a value, and
// cleanup resets them afterwards.
struct Fixture {
    PupilsDB s;
    // Five pupils belong to 2024/2025 and Frei to the year before, so a count of 6 would mean that
    // the year filter is not applied.
    explicit Fixture(SchoolDatabase::Where w) : s(w)
    {
        // name, nationality, trend, wish, recommendation, transfer
        pupil("Albers", "D", "HS", "RS", "HS", "RS");
        pupil("Brandt", nullptr, "HR", "GY", "GY", "GY");
        pupil("Celik", "TR", "OBS", "GY", "HS/RS", "FÖS");
        pupil("Dorn", "XX", "--", "", "RS", "HS");
        pupil("Ernst", "DE", "GY", nullptr, "GY", "GY");
        pupil("Frei", "D", "HS", "HS", "HS", "HS", QStringLiteral("2023/2024"));
    }
    void pupil(const char *name, const char *staat, const char *tr, const char *ew, const char *se, const char *am,
               const QString &sj = QStringLiteral("2024/2025"))
    {
        // Keeps NULL and empty text apart: nullptr becomes a typed null variant, "" an empty
        // string. Ernst's NULL wish and Dorn's empty one must both stay out of the wish total.
        auto wert = [](const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(QMetaType(QMetaType::QString)); };
        s.pupil(QString::fromUtf8(name), QStringLiteral("X"), QStringLiteral("4a"),
                {{QStringLiteral("Staat"), wert(staat)},
                 {QStringLiteral("SchulempfehlungTR"), wert(tr)},
                 {QStringLiteral("SchulempfehlungEW"), wert(ew)},
                 {QStringLiteral("Schulempfehlung"), wert(se)},
                 {QStringLiteral("SchulempfehlungAM"), wert(am)},
                 {QStringLiteral("SchulempfehlungSJ"), sj}});
    }
};

// Flattens a group to total first, then the kinds in enum order, so that one QCOMPARE covers it
// and a failure shows which position differs.
QList<int> gruppe(const TSLEGruppe &g)
{
    QList<int> l{g.Gesamt};
    for (int a = 0; a < SLE_ArtAnzahl; ++a)
        l << g.Art[a];
    return l;
}
} // namespace

class TestSLEStatistik : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also after a failed one. Without
    // the reset, figures and messages of one test would reach the next.
    void cleanup()
    {
        presenter().clear();
        gSLEStatistik = TSLEStatistik{};
        gSLEStatistikAL = TSLEStatistik{};
    }

    void auslaender_data()
    {
        QTest::addColumn<QVariant>("staat");
        QTest::addColumn<bool>("auslaender");
        QTest::newRow("D") << QVariant(QStringLiteral("D")) << false;
        QTest::newRow("DE") << QVariant(QStringLiteral("DE")) << false;
        // An unknown nationality, whether null or empty, does not count as foreign, while the code
        // "XX" does.
        QTest::newRow("NULL") << QVariant() << false;
        QTest::newRow("leer") << QVariant(QString()) << false;
        QTest::newRow("TR") << QVariant(QStringLiteral("TR")) << true;
        QTest::newRow("XX") << QVariant(QStringLiteral("XX")) << true;
    }
    void auslaender()
    {
        QFETCH(QVariant, staat);
        QFETCH(bool, auslaender);
        QCOMPARE(SLEAuslaender(staat), auslaender);
    }

    void zaehlen_data() { addEngineRows(); }
    void zaehlen()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TSLEStatistik alle;
        CalcSLEStatistik(f.s.db(), QStringLiteral("2024/2025"), false, alle);
        QCOMPARE(alle.Schuljahr, QStringLiteral("2024/2025"));
        QVERIFY(!alle.NurAuslaender);
        // Totals count every non-empty decision; the breakdown leaves "XX" out, so it lands in SO.
        //                                  Ges HS RS GY OBS IGS SO WH
        QCOMPARE(gruppe(alle.TR), (QList<int>{5, 1, 0, 1, 1, 0, 2, 0}));
        // HR and "--" have no column of their own and make up the 2 under SO: 5 - 1 - 1 - 1. OBS
        // has a column and is still counted as unclear.
        QCOMPARE(alle.TR_unklar, 3); // HR, OBS, --
        QCOMPARE(gruppe(alle.EW), (QList<int>{3, 0, 1, 2, 0, 0, 0, 0}));
        // Celik adds to HS and RS, while Dorn's RS is left out because of "XX". SO is the
        // remainder 5 - 2 - 1 - 2 = 0, so here the two effects cancel out.
        QCOMPARE(gruppe(alle.SE), (QList<int>{5, 2, 1, 2, 0, 0, 0, 0})); // "HS/RS" counts for both
        // SO holds Celik's FÖS, which has no column, and Dorn, whose HS is left out of the
        // breakdown: 5 - 1 - 2 = 2.
        QCOMPARE(gruppe(alle.UG), (QList<int>{5, 0, 1, 2, 0, 0, 2, 0}));
        // The first index is the school type of the transfer, the second the recommendation (0 HS,
        // 1 RS, 2 GY). Albers moved to RS with an HS recommendation.
        QCOMPARE(alle.UG_Empfehlung[SLE_RS][0], 1);
        QCOMPARE(alle.UG_Empfehlung[SLE_GY][2], 2);
        QCOMPARE(alle.UG_Empfehlung[SLE_SO][0], 1);
        QCOMPARE(alle.UG_Empfehlung[SLE_SO][1], 1);
        // This is Dorn, so the cross table does include "XX", although the HS count of the
        // transfers above is 0.
        QCOMPARE(alle.UG_Empfehlung[SLE_HS][1], 1);
        QCOMPARE(alle.UG_Empfehlung[SLE_HS][0], 0);

        // Only foreign pupils: a known nationality other than D and DE ("XX" too).
        TSLEStatistik al;
        CalcSLEStatistik(f.s.db(), QStringLiteral("2024/2025"), true, al);
        QVERIFY(al.NurAuslaender);
        QCOMPARE(gruppe(al.TR), (QList<int>{2, 0, 0, 0, 1, 0, 1, 0}));
        // With the filter on, Dorn's RS is part of the breakdown: HS 1 and RS 2 against a total of
        // 2 leave -1.
        QCOMPARE(gruppe(al.SE), (QList<int>{2, 1, 2, 0, 0, 0, -1, 0})); // two codes in one value: SO below 0
        QCOMPARE(gruppe(al.UG), (QList<int>{2, 1, 0, 0, 0, 0, 1, 0}));

        // The list variables read both records.
        gSLEStatistik = alle;
        gSLEStatistikAL = al;
        QCOMPARE(SLEStatistikValue(QStringLiteral("tr_hs")), QStringLiteral("1"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("TR_unklar")), QStringLiteral("3"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("TR_OBS_P")), PercentText(1, 5));
        // The transfer type stands before the hyphen and the recommendation after it. The suffix
        // "-AL" switches to the record of foreign pupils, and "_P" gives the share of that
        // record's group total.
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_RS-HS")), QStringLiteral("1"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_RS-HS_P")), PercentText(1, 5));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_HS-AL")), QStringLiteral("1"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_HS_P-AL")), PercentText(1, 2));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_SO-RS-AL")), QStringLiteral("1"));
        // Puts the filtered record in the unfiltered slot, because its SO is negative: the count
        // prints as it is, the percentage prints empty.
        gSLEStatistik = al;
        QCOMPARE(SLEStatistikValue(QStringLiteral("SE_SO")), QStringLiteral("-1"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("SE_SO_P")), QString());

        // A year without data: all zero, every variable prints empty.
        CalcSLEStatistik(f.s.db(), QStringLiteral("1999/2000"), false, gSLEStatistik);
        CalcSLEStatistik(f.s.db(), QStringLiteral("1999/2000"), true, gSLEStatistikAL);
        for (const QString &n : SLEStatistikNamen())
            QVERIFY2(SLEStatistikValue(n).isEmpty(), qPrintable(n));

        // A failing read leaves a cleared record, not figures of two computations.
        f.s.db().exec(QStringLiteral("DROP TABLE Schueler"));
        // Starts from a filled record, so the zero and the empty year below can only come from the
        // call clearing it. The table is gone from here on, so nothing that reads pupils may
        // follow.
        TSLEStatistik kaputt = alle;
        QVERIFY_THROWS_EXCEPTION(db::Error, CalcSLEStatistik(f.s.db(), QStringLiteral("2024/2025"), false, kaputt));
        QCOMPARE(kaputt.Schuljahr, QString());
        QCOMPARE(kaputt.TR.Gesamt, 0);
    }

    // The overview: school summary, classes, one class, receiving schools.
    void uebersicht_data() { addEngineRows(); }
    void uebersicht()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Gruen has the year but no recommendation and no nationality. She leaves the school
        // totals at 5 and gives the class view a second class.
        f.s.pupil(QStringLiteral("Gruen"), QStringLiteral("Gina"), QStringLiteral("4b"),
                  {{QStringLiteral("SchulempfehlungSJ"), QStringLiteral("2024/2025")}});
        auto setze = [&f](const char *name, const char *spalte, const char *wert) {
            f.s.db().exec(QStringLiteral("UPDATE Schueler SET %1 = :W WHERE Name = :N").arg(QLatin1String(spalte)),
                          {{QStringLiteral("W"), QString::fromUtf8(wert)}, {QStringLiteral("N"), QString::fromUtf8(name)}});
        };
        setze("Albers", "SchulempfehlungEWSchule", "Realschule Süd");
        setze("Albers", "Abgangschule", "Realschule Süd");
        setze("Brandt", "SchulempfehlungEWSchule", "Gymnasium Nord");
        setze("Celik", "Abgangschule", "Aschule");
        // The window is expected to preselect this year, so it must be set before Vorbereiten.
        gSchule->Schuljahr = QStringLiteral("2024/2025");

        TfrmUebersichtschulempfehlungen w(f.s.db());
        w.Vorbereiten();
        auto *sg = w.findChild<ui::StringGrid *>(QStringLiteral("sg"))->grid();
        auto *schulen = w.findChild<ui::StringGrid *>(QStringLiteral("sgSchulen"))->grid();
        auto *klassen = w.findChild<QComboBox *>(QStringLiteral("cbKlassen"));
        auto *jahr = w.findChild<QComboBox *>(QStringLiteral("cbSchuljahr"));
        QCOMPARE(jahr->itemText(0), QStringLiteral("1999/2000"));
        QCOMPARE(jahr->currentText(), QStringLiteral("2024/2025"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbTitel"))->text(), QStringLiteral("Schullaufbahnempfehlungen 2024/2025"));
        QCOMPARE(sg->rowCells(1).join(u'|'), QStringLiteral("Trendkonferenz (TK)|5|1||1|1||2|"));
        // The 1 under RS is Albers. Zero counts show as empty cells, and Celik's HS recommendation
        // with transfer FÖS does not appear under SO, although the record counts it there.
        QCOMPARE(sg->rowCells(5).join(u'|'), QStringLiteral("   ... mit HS-Empfehlung|||1|||||"));
        QCOMPARE(gSLEStatistik.Schuljahr, QStringLiteral("2024/2025"));
        QVERIFY(!gSLEStatistik.NurAuslaender);
        // Percent mode: the total is its own hundred.
        w.findChild<QCheckBox *>(QStringLiteral("cbProzent"))->click();
        QCOMPARE(sg->cell(1, 1), PercentText(5, 5));
        QCOMPARE(sg->cell(1, 2), PercentText(1, 5));
        w.findChild<QCheckBox *>(QStringLiteral("cbProzent"))->click();

        // Receiving schools: wished ones by name, then transfer-only ones.
        QCOMPARE(schulen->rowCells(1).join(u'|'), QStringLiteral("Gymnasium Nord|1|"));
        QCOMPARE(schulen->rowCells(2).join(u'|'), QStringLiteral("Realschule Süd|1|1"));
        // Aschule would come first by name alone. It stands last because no pupil wished for it.
        QCOMPARE(schulen->rowCells(3).join(u'|'), QStringLiteral("Aschule||1"));

        // By class: a class without recommendations shows its pupils under "so".
        klassen->setCurrentIndex(klassen->findText(QStringLiteral("Klassen")));
        QCOMPARE(sg->rowCells(0).constLast(), QStringLiteral("(WH)"));
        // In this view Dorn's RS counts in spite of "XX", unlike in the school summary: 5 - 2 - 2
        // - 2 = -1 under SO.
        QCOMPARE(sg->rowCells(1).join(u'|'), QStringLiteral("  4a|5|2|2|2|||-1|"));
        QCOMPARE(sg->rowCells(2).join(u'|'), QStringLiteral("  4b|1||||||1|"));
        // "nur Ausländer" is the same population in every mode: not D, not DE, nationality known.
        w.findChild<QCheckBox *>(QStringLiteral("cbAuslaender"))->click();
        QCOMPARE(sg->rowCells(1).join(u'|'), QStringLiteral("  4a|2|1|2||||-1|"));
        // The header and 4a are left. Class 4b drops out, since its one pupil has no known
        // nationality.
        QCOMPARE(sg->gridRows(), 2);

        // One class: by recommendation, then name.
        klassen->setCurrentIndex(klassen->findText(QStringLiteral("4a")));
        // The foreign filter is still on from the class view, so just Celik and Dorn appear.
        // "HS/RS" sorts before "RS".
        QCOMPARE(sg->rowCells(1).join(u'|'), QStringLiteral("Celik, X|OBS|GY|HS/RS|FÖS"));
        QCOMPARE(sg->rowCells(2).join(u'|'), QStringLiteral("Dorn, X|--||RS|HS"));
        w.findChild<QCheckBox *>(QStringLiteral("cbAuslaender"))->click();
        // With the filter off, both GY pupils come first in order of name, then Albers with HS.
        QCOMPARE(sg->cell(1, 0), QStringLiteral("Brandt, X"));
        QCOMPARE(sg->cell(2, 0), QStringLiteral("Ernst, X"));
        QCOMPARE(sg->cell(3, 0), QStringLiteral("Albers, X"));

        // A year without data: empty cells, no message, also in percent mode.
        klassen->setCurrentIndex(0);
        // Percent mode with a total of 0 must give empty cells and not divide by zero. Index 0 of
        // the year box is "1999/2000", as checked above.
        w.findChild<QCheckBox *>(QStringLiteral("cbProzent"))->click();
        jahr->setCurrentIndex(0);
        for (int r = 1; r < sg->gridRows(); ++r)
            for (int c = 1; c < sg->gridCols(); ++c)
                QCOMPARE(sg->cell(r, c), QString());
        QCOMPARE(schulen->gridRows(), 2);
        QCOMPARE(presenter().messageCount(), 0);
        if (!serverRow()) {
            jahr->setCurrentIndex(jahr->findText(QStringLiteral("2024/2025")));
            QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("uebersichtsle.png"))));
        }
    }

    void variablen()
    {
        const QStringList &n = SLEStatistikNamen();
        QCOMPARE(n.size(), 163);
        QSet<QString> einmal;
        // Names are compared in upper case because the lookup ignores case, as "tr_hs" shows. Two
        // names differing just in case would be ambiguous.
        for (const QString &name : n)
            einmal.insert(name.toUpper());
        QCOMPARE(einmal.size(), 163);
        // The positions pin the order of the list. IGS is listed as TR_GE, and the value lookup
        // accepts TR_IGS as well.
        QCOMPARE(n.at(5), QStringLiteral("TR_GE"));
        QCOMPARE(n.at(18), QStringLiteral("TR_unklar_P"));
        QCOMPARE(n.at(64), QStringLiteral("UG_HS-HS"));
        QCOMPARE(n.at(65), QStringLiteral("UG_RS-HS"));
        QCOMPARE(n.at(106), QStringLiteral("UG_Gesamt-AL"));
        QCOMPARE(n.constLast(), QStringLiteral("UG_WH-GY_P-AL"));

        gSLEStatistik.TR.Art[SLE_IGS] = 4;
        gSLEStatistik.UG.Gesamt = 40;
        gSLEStatistik.UG_Empfehlung[SLE_RS][0] = 3;
        // The two records get different counts and totals, so a value taken from the wrong record
        // or divided by the wrong total would show: 3 of 40 against 5 of 10.
        gSLEStatistikAL.UG.Gesamt = 10;
        gSLEStatistikAL.UG_Empfehlung[SLE_RS][0] = 5;
        QCOMPARE(SLEStatistikValue(QStringLiteral("TR_GE")), QStringLiteral("4"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("TR_IGS")), QStringLiteral("4"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_RS-HS_P")), PercentText(3, 40));
        // 3 of 40 is 7.5 percent. Testing just the first and last character leaves the decimal
        // separator open.
        QVERIFY(PercentText(3, 40).startsWith(QLatin1String("7")) && PercentText(3, 40).endsWith(QLatin1String("5")));
        QCOMPARE(SLEStatistikValue(QStringLiteral("UG_RS-HS_P-AL")), PercentText(5, 10));
        // These two names give "--", whereas a listed variable without data gives an empty text.
        QCOMPARE(SLEStatistikValue(QStringLiteral("EW_GE")), QStringLiteral("--"));
        QCOMPARE(SLEStatistikValue(QStringLiteral("TR_HS-AL")), QStringLiteral("--"));
    }
};

KV_TEST_MAIN(TestSLEStatistik)
#include "tst_slestatistik.moc"
