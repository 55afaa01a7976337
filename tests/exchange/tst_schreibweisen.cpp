// Names written otherwise between a teacher's database and the office's:
// letter case with "ß" as "SS", a blank for the hyphen, a letter without its
// mark. On every road a card finds the office's child and no second child is
// made. Both engines, a class of several pupils.

#include "SchuelerwegeFixture.h"

#include <QTemporaryDir>

using namespace kvtest;
using namespace schuelerwege;

namespace {

// The office's spelling of a surname, and the teacher's.
QList<std::pair<QString, QString>> schreibweisen()
{
    return {{QStringLiteral("Groß"), QStringLiteral("GROSS")},
            {QStringLiteral("Müller-Lüdenscheidt"), QStringLiteral("Müller Lüdenscheidt")},
            {QStringLiteral("Şahin"), QStringLiteral("Sahin")}};
}

} // namespace

class TestSchreibweisen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { aufraeumen(); }

    // The office's spelling here, the teacher's there, the same birth date.
    void andereSchreibweise_data()
    {
        QStringList faelle;
        for (const Weg &w : wege())
            for (const auto &[hier, dort] : schreibweisen())
                faelle << w.Name + QStringLiteral(": ") + dort;
        addEngineRows(faelle);
    }
    void andereSchreibweise()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QString hier, dort;
        for (const auto &[h, d] : schreibweisen())
            if (fall.endsWith(QStringLiteral(": ") + d)) {
                hier = h;
                dort = d;
                fall.chop(d.size() + 2);
            }
        const Weg w = weg(fall);
        QTemporaryDir dir;
        PupilsDB buero(wo());
        halbjahr();
        const Klasse k = klasse(buero, hier, QDate(2015, 2, 2));
        PupilsDB lehrerin(buero, QStringLiteral("Lehrerin"));
        halbjahr();
        const Klasse t = klasse(lehrerin, dort, QDate(2015, 2, 2));
        bewerten(lehrerin, t.ben, QStringLiteral("2"));
        const QString log = ueberbringen(w, lehrerin, buero, dir.filePath(QStringLiteral("3a.datei")));
        QVERIFY2(buero.count(QStringLiteral("Schueler")) == 3, qPrintable(log));
        QVERIFY2(karteVon(buero, k.ben) == QLatin1String("2"), qPrintable(karteVon(buero, k.ben) + QLatin1Char('\n') + log));
    }
};

KV_TEST_MAIN(TestSchreibweisen)
#include "tst_schreibweisen.moc"
