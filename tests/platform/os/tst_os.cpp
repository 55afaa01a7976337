#include "platform/os/Clock.h"
#include "platform/os/RunFolder.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class TestOs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clockCanBeFixedAndReleased()
    {
        const QDateTime moment(QDate(2024, 1, 31), QTime(8, 15));
        {
            kvtest::FixedClock clock(moment);
            QCOMPARE(os::Clock::now(), moment);
            QCOMPARE(os::Clock::today(), QDate(2024, 1, 31));
        }
        QVERIFY(qAbs(os::Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void runFolderIsPrivateUniqueAndRemoved()
    {
        QString path;
        {
            os::RunFolder a(QStringLiteral("Klarventa 7"));
            os::RunFolder b(QStringLiteral("Klarventa 7"));
            QVERIFY(a.isValid());
            QVERIFY(b.isValid());
            QVERIFY(a.path() != b.path());
            QVERIFY(QFileInfo(a.path()).absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath());
            QCOMPARE(QFile::permissions(a.path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
            path = a.path();
            QFile f(path + QStringLiteral("/x.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void emptyPrefixNeverMeansTheSharedTempFolder()
    {
        os::RunFolder folder{QString()};
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()) != QDir(QDir::tempPath()));
    }
};

KV_TEST_MAIN(TestOs)
#include "tst_os.moc"
