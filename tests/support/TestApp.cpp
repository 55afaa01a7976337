#include "support/TestApp.h"

#include "platform/os/Clock.h"
#include "platform/os/RunFolder.h"
#include "platform/ui/PlainText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace kvtest {

namespace {
ScriptedPresenter *g_presenter = nullptr;
}

ScriptedPresenter &presenter()
{
    Q_ASSERT(g_presenter);
    return *g_presenter;
}

void prepareProcess()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test program gets a home folder of its own, so that the program's data,
    // settings and desktop folders of parallel tests never meet, and nothing of the
    // user's real ones is touched. Removed when the program ends.
    // A run of the program a test starts in its place (killed on purpose, say) is
    // given the test's home, as the program's own runs share the user's.
    if (const QByteArray shared = qgetenv("KV_TEST_HOME"); !shared.isEmpty() && QFileInfo(QFile::decodeName(shared)).isDir()) {
        qputenv("HOME", shared);
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        return;
    }
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kvtest-home-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void prepareApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("KlarventaTest"));
    QCoreApplication::setApplicationName(QStringLiteral("KlarventaTest"));
    ui::installPlainTextDefault(QCoreApplication::instance());
    static ScriptedPresenter scripted;
    g_presenter = &scripted;
    ui::Presenter::install(&scripted);
}

// Where the program puts its work folders (also when TMPDIR cannot take them).
CaseFolder::CaseFolder()
    : m_dir(os::tempFolder() + QStringLiteral("/kvtest-XXXXXX"))
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
}

QString CaseFolder::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

QString CaseFolder::write(const QString &relative, const QByteArray &content) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
    return path;
}

FixedClock::FixedClock(const QDateTime &moment)
{
    os::Clock::set(moment);
}

FixedClock::~FixedClock()
{
    os::Clock::reset();
}

void FixedClock::set(const QDateTime &moment)
{
    os::Clock::set(moment);
}

QString fixture(const QString &relative)
{
    const QString root = qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(KV_SOURCE_DIR_DEFAULT));
    return QDir(root).filePath(QStringLiteral("tests/fixtures/") + relative);
}

}  // namespace kvtest
