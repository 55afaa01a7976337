// An exchange file with more refused rows than the log lists one by one.
// The schools and the file: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"
#include "exchange/ZLZeilenstrom.h"

#include <QTemporaryDir>
#include <algorithm>

using namespace kvtest;
using namespace schuelerwege;

// Runs once per engine row: fills database a, writes its exchange file, reads that into the
// neighbouring school b, and checks only the returned log. Anna's grades push the part past the
// number of lines listed singly, while Zoe's one grade has no clear owner in b. The log must count
// the first and still name the second.
class TestSchuelerwegeAbgelehnt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every data row, even a failed one.
    void cleanup() { aufraeumen(); }

    // Past the lines a part lists one by one, a refused row is still named.
    void jedeAbgelehnteZeile_data() { addEngineRows(); }
    void jedeAbgelehnteZeile()
    {
        KV_ENGINE_ROW();
        PupilsDB a(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        halbjahr();
        const int anna = schueler(a, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), QDate(2015, 3, 1));
        const int zoe = schueler(a, QStringLiteral("Zorn"), QStringLiteral("Zoe"), QStringLiteral("3a"), QDate());
        {
            // A grade for each of many subjects: every row a line of its own.
            db::Transaction tx(a.db());
            // The bound is inclusive, so subjects F0 to F<kEinzeln> give kEinzeln + 1 rows, one
            // more than the limit.
            for (int i = 0; i <= TZeilenProtokoll::kEinzeln; ++i)
                a.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024,"
                                           " 1, :F, '2')"),
                            {{QStringLiteral("S"), anna}, {QStringLiteral("F"), QStringLiteral("F%1").arg(i)}});
            tx.commit();
        }
        noteSetzen(a, zoe, QStringLiteral("3"));
        PupilsDB b(a, QStringLiteral("Nachbarschule"));
        halbjahr();
        schueler(b, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), QDate(2015, 3, 1));
        // Two Zoes without a birth date, in 3a and 4b, leave the name matching both.
        for (const char *k : {"3a", "4b"})
            schueler(b, QStringLiteral("Zorn"), QStringLiteral("Zoe"), QLatin1String(k), QDate());
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.datei"));
        QCOMPARE(austauschSchreiben(a, pfad, true), QString());
        const QStringList log = austauschLesen(b, pfad, true);
        // Zoe's grade is not in this number: had it been read too, the count would be kEinzeln +
        // 2. The whole log line must match.
        const QString anzahl = QStringLiteral("Notensammlung eingelesen (%1)").arg(TZeilenProtokoll::kEinzeln + 1);
        QVERIFY2(log.contains(anzahl), qPrintable(log.filter(QStringLiteral("eingelesen")).join(QLatin1Char('\n'))));
        QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                             [](const QString &z) {
                                 return z.startsWith(QStringLiteral("Übersprungen (")) &&
                                        z.contains(QStringLiteral("Note: Zorn, Zoe"));
                             }),
                 qPrintable(log.mid(log.size() - 10).join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestSchuelerwegeAbgelehnt)
#include "tst_schuelerwege_abgelehnt.moc"
