// The exchange file through a teacher's copy restored from the office's
// backup, and the same new pupil number given on both sides.
// The schools of the cases and the checks: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"

#include <QTemporaryDir>
#include <algorithm>

using namespace kvtest;
using namespace schuelerwege;

class TestSchuelerwegeSicherung : public WegeTest {
    Q_OBJECT

public:
    TestSchuelerwegeSicherung() : WegeTest(Gruppe::Sicherung) {}

private Q_SLOTS:
    // A copy restored from the office's backup at the teacher's: both add a
    // "Müller, Max" of their own, and both get the same new number. The
    // teacher's file counts as the office's own, yet the number does not give
    // the office's Max the other boy's card: their birth dates differ.
    void gleicheNeueID_data()
    {
        addEngineRows({QStringLiteral("Austauschdatei mit Schülerdaten"), QStringLiteral("Austauschdatei ohne Schülerdaten"),
                       QStringLiteral("Zeugnisdatei")});
    }
    void gleicheNeueID()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const QList<Paar> alle = paare();
        const Paar &paar = *std::find_if(alle.begin(), alle.end(), [&](const Paar &p) { return p.Name == fall; });
        PupilsDB a(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        halbjahr();
        for (const char *v : {"Anna", "Bert", "Cora"})
            karteAnlegen(a, schueler(a, QStringLiteral("Albers"), QLatin1String(v), QStringLiteral("3a"), QDate(2015, 3, 1)),
                         QString());
        PupilsDB t(a, QStringLiteral("Lehrer"));
        lehrerDatenbank(a, t, Lehrer::Sicherung);
        halbjahr();
        const int maxHier =
            schueler(a, QStringLiteral("Müller"), QStringLiteral("Max"), QStringLiteral("3a"), QDate(2015, 4, 4));
        karteAnlegen(a, maxHier, QString());
        const int maxDort =
            schueler(t, QStringLiteral("Müller"), QStringLiteral("Max"), QStringLiteral("3a"), QDate(2016, 6, 6));
        karteAnlegen(t, maxDort, QStringLiteral("2"));
        noteSetzen(t, maxDort, QStringLiteral("2"));
        QCOMPARE(maxDort, maxHier);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("vom Lehrer"));
        const QString fehler = paar.Schreiben(t, pfad);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        const QString vorher = fingerabdruck(a, maxHier);
        const QStringList log = paar.Lesen(a, pfad);
        QVERIFY2(fingerabdruck(a, maxHier) == vorher,
                 qPrintable(vorher + QStringLiteral(" -> ") + fingerabdruck(a, maxHier) + QLatin1Char('\n') +
                            log.join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestSchuelerwegeSicherung)
#include "tst_schuelerwege_sicherung.moc"
