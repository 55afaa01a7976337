#pragma once
// Test harness: an offscreen application with the scripted presenter installed,
// a private data folder per test case and a settable clock.
//
//   class TestThing : public QObject { Q_OBJECT ... };
//   KV_TEST_MAIN(TestThing)
//   #include "tst_thing.moc"

#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kvtest {

// Prepares the process before the application object exists: offscreen platform,
// standard paths in test mode, the scripted presenter.
void prepareProcess();
// Installs the scripted presenter; called once the application exists.
void prepareApplication();

// A private folder for one test case, removed when it goes out of scope.
class CaseFolder {
public:
    CaseFolder();
    QString path() const { return m_dir.path(); }
    // Absolute path of a file or folder inside it.
    QString file(const QString &relative) const;
    // Writes a file (creating folders) and returns its absolute path.
    QString write(const QString &relative, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};

// Fixes the program's clock for the lifetime of this object.
class FixedClock {
public:
    explicit FixedClock(const QDateTime &moment);
    explicit FixedClock(const QDate &day) : FixedClock(QDateTime(day, QTime(10, 0))) {}
    ~FixedClock();
    void set(const QDateTime &moment);
};

// Path of a file under tests/fixtures of the source tree.
QString fixture(const QString &relative);

}  // namespace kvtest

#define KV_TEST_MAIN(TestObject)                                  \
    int main(int argc, char *argv[])                              \
    {                                                             \
        kvtest::prepareProcess();                                 \
        QApplication app(argc, argv);                             \
        kvtest::prepareApplication();                             \
        TestObject tc;                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                \
        return QTest::qExec(&tc, argc, argv);                     \
    }
