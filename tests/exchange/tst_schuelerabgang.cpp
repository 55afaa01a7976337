// The leavers dialog: the classes it offers, the question, and who moves.

#include "exchange/fSchuelerAbgang.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace kvtest;

namespace {
// Returns the row whose first column shows exactly klasse, so the test need not know the sort
// order. A class that isn't listed gives -1. abgang() hands the result straight to item(), so ask
// only for classes its comparison of klassen has already confirmed.
int zeile(QTableWidget *sg, const QString &klasse)
{
    for (int r = 0; r < sg->rowCount(); ++r)
        if (sg->item(r, 0)->text() == klasse)
            return r;
    return -1;
}
} // namespace

class TestSchuelerAbgang : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row. The check comes before clear(), since clearing first would leave
    // nothing to check.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    void abgang_data() { addEngineRows(); }
    void abgang()
    {
        KV_PUPILS_DB(s);
        // A has no NV value, B has it set and C has it explicitly false: three pupils of one
        // ticked class who must not be treated alike.
        s.pupil(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("10a"));
        s.pupil(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("10a"), {{QStringLiteral("NV"), true}});
        s.pupil(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("10a"), {{QStringLiteral("NV"), false}});
        // D and E carry the mark M in a class that is never ticked, so they can be reached only
        // through the "<M>" row. E's NV must still hold E back.
        s.pupil(QStringLiteral("D"), QStringLiteral("d"), QStringLiteral("9b"), {{QStringLiteral("M"), true}});
        s.pupil(QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("9b"), {{QStringLiteral("M"), true}, {QStringLiteral("NV"), true}});
        s.pupil(QStringLiteral("F"), QStringLiteral("f"), QString());
        s.pupil(QStringLiteral("G"), QStringLiteral("g"), QStringLiteral("<AB>"));
        s.pupil(QStringLiteral("H"), QStringLiteral("h"), QStringLiteral("5a"));

        TfrmSchuelerAbgang w(s.db());
        w.Fuellen();
        QStringList klassen;
        for (int r = 0; r < w.sg->rowCount(); ++r)
            klassen << w.sg->item(r, 0)->text();
        // Classes sort as text, so "10a" stands before "5a". The pupil without class gives the
        // empty first row, the marked pupils give "<M>" at the end, and "<AB>" is not offered
        // although G is in it.
        QCOMPARE(klassen, (QStringList{QString(), QStringLiteral("10a"), QStringLiteral("5a"), QStringLiteral("9b"),
                                       QStringLiteral("<M>")}));
        const QDate datum(2024, 7, 31);
        w.dtAbgangDatum->setDate(datum);
        for (const QString &k : {QStringLiteral("10a"), QString(), QStringLiteral("<M>")})
            w.sg->item(zeile(w.sg, k), 1)->setCheckState(Qt::Checked);

        presenter().answerButton(2); // "Nein": nothing happens
        w.btExecute->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsStart);
        // G was in "<AB>" from the start, so a count of 1 shows that nobody moved.
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Klasse='<AB>'")), 1);

        presenter().answerButton(1);
        w.btExecute->click();
        QCOMPARE(w.pgc->currentWidget(), w.tbsErgebnis);
        QCOMPARE(w.MList->item(1)->text(), QStringLiteral("Klasse 10a  Abgang am 31.07.2024"));
        // A (NV unset) and C move, B stays; D moves by its mark, E stays; F without class moves.
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='A'")).toString(), QStringLiteral("<AB>"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='B'")).toString(), QStringLiteral("10a"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='C'")).toString(), QStringLiteral("<AB>"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='D'")).toString(), QStringLiteral("<AB>"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='E'")).toString(), QStringLiteral("9b"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='F'")).toString(), QStringLiteral("<AB>"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='H'")).toString(), QStringLiteral("5a"));
        // Cutting to ten characters drops a time part if the engine returns one:
        // "2024-07-31T00:00:00" becomes "2024-07-31".
        QCOMPARE(QDate::fromString(s.value(QStringLiteral("SELECT Abgangdatum FROM Schueler WHERE Name='A'")).toString().left(10),
                                   Qt::ISODate),
                 datum);
        // C moved with NV stored as 0.
        QCOMPARE(s.value(QStringLiteral("SELECT NV FROM Schueler WHERE Name='C'")).toInt(), 0);
    }
};

KV_TEST_MAIN(TestSchuelerAbgang)
#include "tst_schuelerabgang.moc"
