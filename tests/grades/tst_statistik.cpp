// Pupil statistics: every category on both engines, the leavers' class, pupils
// without class or sex, the first-name ranking, the chart and the clipboard.

#include "grades/ZLStatistik.h"
#include "grades/fStatistik.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace kvtest;

namespace {
// Checks the pupil statistics from the query result to the window, on both engines. The function
// schule fills the database with six pupils, and StatistikTabelle is then asked for every
// category, by class and for the whole school. Each table is turned into text by dump. The SQLite
// texts are kept in a static hash and serve as the expected result for the server row, so the
// SQLite row has to run first. The window test uses the same pupils to check table, chart, tree
// and clipboard.
void schule(PupilsDB &s)
{
    // The class is written by a separate UPDATE so that it can also be NULL, which the QString
    // argument of the insert helper is not used for. The update finds the pupil by surname, so
    // surnames must be unique here.
    auto p = [&s](const char *name, const char *vorname, const QVariant &klasse, db::Params extra) {
        extra.insert(QStringLiteral("Schulform"), QStringLiteral("GS"));
        s.pupil(QString::fromUtf8(name), QString::fromUtf8(vorname), QString(), extra);
        s.db().exec(QStringLiteral("UPDATE Schueler SET Klasse = :K WHERE Name = :N"),
                    {{QStringLiteral("K"), klasse}, {QStringLiteral("N"), QString::fromUtf8(name)}});
    };
    const auto t = [](const char *v) { return QVariant(QString::fromUtf8(v)); };
    p("Albers", "Anna", t("3a"),
      {{QStringLiteral("Geschlecht"), t("W")}, {QStringLiteral("Staat"), t("D")}, {QStringLiteral("Religion"), t("EV")},
       {QStringLiteral("Geburtsdatum"), QDate(2016, 3, 1)}, {QStringLiteral("MHBG"), true},
       {QStringLiteral("Ganztagsangebote"), t("Mo, Mi")}, {QStringLiteral("Ort"), t("Nordstadt")}});
    // The empty FU text must not count as remedial teaching. Only Celik's "DaZ" does.
    p("Brandt", "Ben", t("3a"),
      {{QStringLiteral("Geschlecht"), t("M")}, {QStringLiteral("Staat"), t("DE")}, {QStringLiteral("Religion"), t("RK")},
       {QStringLiteral("Geburtsdatum"), QDate(2015, 9, 1)}, {QStringLiteral("NV"), true}, {QStringLiteral("FU"), t("")},
       {QStringLiteral("Ort"), t("Nordstadt")}, {QStringLiteral("Schulempfehlung"), t("GY")}});
    p("Celik", "Cem", t("4b"),
      {{QStringLiteral("Geschlecht"), t("M")}, {QStringLiteral("Staat"), t("TR")}, {QStringLiteral("Religion"), t("IS")},
       {QStringLiteral("Geburtsdatum"), QDate(2015, 1, 5)}, {QStringLiteral("MIK"), true}, {QStringLiteral("FU"), t("DaZ")},
       {QStringLiteral("Muttersprache"), t("TUR")}, {QStringLiteral("Ort"), t("Altdorf")}});
    // The leavers' class counts nowhere.
    p("Dorn", "Anna", t("<AB>"),
      {{QStringLiteral("Geschlecht"), t("W")}, {QStringLiteral("Staat"), t("D")}, {QStringLiteral("MHBG"), true},
       {QStringLiteral("Ganztagsangebote"), t("Fr")}, {QStringLiteral("Abgangschule"), t("GS Nord")}});
    // No sex: counted as a pupil, neither boy nor girl.
    p("Ernst", "Anna", t("4b"),
      {{QStringLiteral("Geschlecht"), t("")}, {QStringLiteral("MFahrschueler"), true}, {QStringLiteral("Linie"), t("7")},
       {QStringLiteral("Haltestelle"), t("Markt")}, {QStringLiteral("Zugangschule"), t("Kita Sonne")},
       {QStringLiteral("Ausbildungsberuf"), t("Koch")}, {QStringLiteral("Profil"), t("Musik")}});
    // No class yet: counted.
    p("Frei", "Finn", QVariant(QMetaType(QMetaType::QString)),
      {{QStringLiteral("Geschlecht"), t("M")}, {QStringLiteral("MSprachlernklasse"), true}});
}

// Writes NULL as "∅", since toString() would give the same empty text for NULL and "". The
// whole-school row has an empty class, the pupil without class a NULL one.
QString dump(const TStatistikTabelle &t)
{
    QStringList z{t.Spalten.join(u'|')};
    for (const QVariantList &zeile : t.Zeilen) {
        QStringList w;
        for (const QVariant &v : zeile)
            w << (v.isNull() ? QStringLiteral("∅") : v.toString());
        z << w.join(u'|');
    }
    return z.join(u'\n');
}

// Lives as long as the process, because the data rows of alleBereiche are separate calls on the
// same test and local variables would be lost between them.
QHash<QString, QString> &sqliteErgebnisse()
{
    static QHash<QString, QString> h;
    return h;
}
} // namespace

class TestStatistik : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    // Every category in both groupings; the server must give what SQLite gives.
    void alleBereiche_data() { addEngineRows(); }
    void alleBereiche()
    {
        KV_PUPILS_DB(s);
        schule(s);
        QCOMPARE(StatistikBereiche().size(), 23);
        QHash<QString, QString> ergebnisse;
        for (const QString &b : StatistikBereiche())
            for (bool ganz : {false, true}) {
                const QString key = b + (ganz ? QStringLiteral(" / Schule") : QStringLiteral(" / Klassen"));
                TStatistikTabelle t;
                try {
                    // A database error is caught here so that the failure names the category and
                    // grouping as well as the engine's own text.
                    t = StatistikTabelle(s.db(), b, ganz);
                } catch (const db::Error &e) {
                    QFAIL(qPrintable(key + QStringLiteral(": ") + e.engineText()));
                }
                ergebnisse.insert(key, dump(t));
            }
        if (!serverRow()) {
            sqliteErgebnisse() = ergebnisse;
        } else {
            // Fails if the server row runs alone, as there is then nothing to compare with.
            // Without this check the cause would be hidden behind a mismatch of the first table.
            QVERIFY(!sqliteErgebnisse().isEmpty());
            for (auto it = ergebnisse.cbegin(); it != ergebnisse.cend(); ++it)
                QCOMPARE(it.value(), sqliteErgebnisse().value(it.key()));
        }

        // The overview: "<AB>" nowhere, a pupil without class counted, an empty sex in neither M nor W.
        QCOMPARE(ergebnisse.value(QStringLiteral("Übersicht / Klassen")),
                 QStringLiteral("Schulform|Klasse|Schüler|M|W|Deutsch|EV|RK|IS|SO\n"
                                "GS|3a|2|1|1|2|1|1|0|0\n"
                                "GS|4b|2|1|0|0|0|0|1|0\n"
                                "GS|∅|1|1|0|0|0|0|0|0"));
        // Three boys and one girl make 4 of 5 pupils. The fifth is Ernst, whose sex is empty.
        QCOMPARE(ergebnisse.value(QStringLiteral("Übersicht / Schule")),
                 QStringLiteral("Schulform|Klasse|Schüler|M|W|Deutsch|EV|RK|IS|SO\nGS||5|3|1|2|1|1|1|0"));
        // Anna counts 2, from Albers and Ernst, as Dorn is in "<AB>". Equal counts follow in order
        // of name, and the grouping makes no difference.
        QCOMPARE(ergebnisse.value(QStringLiteral("Vornamen / Klassen")),
                 QStringLiteral("Vorname|Schüler\nAnna|2\nBen|1\nCem|1\nFinn|1"));
        QCOMPARE(ergebnisse.value(QStringLiteral("Vornamen / Schule")), ergebnisse.value(QStringLiteral("Vornamen / Klassen")));
        // Ernst and Frei have no birth date and share the NULL row, which comes last. It shows one
        // boy, because Ernst has no sex entered.
        QCOMPARE(ergebnisse.value(QStringLiteral("Geburtsjahr / Schule")),
                 QStringLiteral("Schulform|Klasse|Geburtsjahr|Schüler|M|W\nGS||2015|2|2|0\nGS||2016|1|0|1\nGS||∅|2|1|0"));
        // True flags and non-empty texts.
        const std::pair<const char *, const char *> einer[] = {
            {"Hochbegabt", "GS||1|0|1"},  {"Inklusionsschüler", "GS||1|1|0"}, {"Nicht versetzt", "GS||1|1|0"},
            {"Sprachlernklasse", "GS||1|1|0"}, {"Ganztagsschule", "GS||1|0|1"}, {"Förderunterricht", "GS||1|1|0"},
            {"Fahrschüler", "GS||7|Markt|1|0|0"}, {"Abgangschulen", ""}};
        // An empty expectation stands for a table with no rows. Abgangschulen is such a case,
        // since Dorn alone has a school entered and is in the leavers' class. value(1) then
        // returns an empty string instead of reading past the end.
        for (const auto &[bereich, zeile] : einer) {
            const QStringList z = ergebnisse.value(QString::fromUtf8(bereich) + QStringLiteral(" / Schule")).split(u'\n');
            QCOMPARE(z.value(1), QString::fromUtf8(zeile));
            QCOMPARE(z.size(), *zeile ? 2 : 1);
        }

        // Profiles list by value within the school form, whatever the class.
        s.db().exec(QStringLiteral("UPDATE Schueler SET Profil = 'Musik' WHERE Name = 'Brandt'"));
        // Kunst goes to class 4b and Musik to 3a and 4b. Sorting by class first would put "3a
        // Musik" at the top, so the order shows that the profile leads.
        s.db().exec(QStringLiteral("UPDATE Schueler SET Profil = 'Kunst' WHERE Name = 'Celik'"));
        QStringList profile;
        for (const QVariantList &z : StatistikTabelle(s.db(), QStringLiteral("Schwerpunkt / Profil"), false).Zeilen)
            profile << z.value(1).toString() + QLatin1Char(' ') + z.value(2).toString();
        // Compares the first three rows only, as pupils without a profile could add further ones.
        QCOMPARE(profile.mid(0, 3), (QStringList{QStringLiteral("4b Kunst"), QStringLiteral("3a Musik"),
                                                  QStringLiteral("4b Musik")}));
    }

    // The window: overview with chart by class, none for the whole school, the clipboard.
    void fenster_data() { addEngineRows(); }
    void fenster()
    {
        KV_PUPILS_DB(s);
        schule(s);
        TfrmStatistik w(s.db());
        w.Vorbereiten();
        auto *tabelle = w.findChild<QTableView *>(QStringLiteral("dbg"));
        auto *chart = w.findChild<QChartView *>(QStringLiteral("Chart"));
        QCOMPARE(w.FBereich, QStringLiteral("Übersicht"));
        // One row each for 3a, 4b and the pupil without class.
        QCOMPARE(tabelle->model()->rowCount(), 3);
        // isHidden() asks whether the chart itself was hidden, so the check works even while the
        // window is not on screen. isVisible() would also depend on the parent.
        QVERIFY(!chart->isHidden());
        const auto serien = chart->chart()->series();
        QCOMPARE(serien.size(), 1);
        const auto sets = static_cast<QStackedBarSeries *>(serien.first())->barSets();
        QCOMPARE(sets.at(0)->label(), QStringLiteral("Jungen"));
        QCOMPARE(sets.at(1)->label(), QStringLiteral("Mädchen"));
        QCOMPARE(sets.at(0)->at(0), 1.0);
        QCOMPARE(sets.at(1)->at(0), 1.0);
        // The second bar position is 4b. Ernst is a pupil there but adds to neither bar set, so
        // the girls stay at 0.
        QCOMPARE(sets.at(1)->at(1), 0.0);
        if (!serverRow()) {
            w.resize(980, 720);
            QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("statistik.png"))));
        }

        w.findChild<QRadioButton *>(QStringLiteral("rbSchule"))->click();
        QVERIFY(chart->isHidden());
        // Column 1 is the class, which has no content once the whole school is one row.
        QVERIFY(tabelle->isColumnHidden(1));
        QCOMPARE(tabelle->model()->rowCount(), 1);

        auto *baum = w.findChild<QTreeWidget *>(QStringLiteral("tvFormu"));
        // Picks the category by its position in the tree, so a category inserted before it would
        // make the next check fail.
        baum->setCurrentItem(baum->topLevelItem(14));
        QCOMPARE(w.FBereich, QStringLiteral("Vornamen"));
        QCOMPARE(tabelle->columnWidth(0), 200);
        w.KopierenInZwischenablage();
        QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n').value(1), QStringLiteral("Anna\t2"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten in Zwischenablage kopiert"));
    }
};

KV_TEST_MAIN(TestStatistik)
#include "tst_statistik.moc"
