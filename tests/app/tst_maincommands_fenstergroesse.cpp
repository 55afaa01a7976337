// Every window fits a school's small screens: 1024x768 at 100 % and a full-HD
// laptop at 150 % (1280x720 logical pixels). No window needs to be larger than
// what such a screen leaves beside its panel and the window's title bar, so that
// every button of it can be reached.
// The school, the main window and the walkers: MainCommandsFixture.h.

#include "app/MainCommandsFixture.h"

#include "core/ZLMusterdaten.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "support/PgTestServer.h"

#include <QCoreApplication>
#include <QHash>
#include <QLayout>
#include <QMap>
#include <QWidget>

using namespace maincommands;

namespace {

// The room a window has on either screen: 1024 wide, 720 high, less a panel of
// 40 pixels, the title bar (32) and the frame (8 on each side).
constexpr int kMaxWidth = 1024 - 16;
constexpr int kMaxHeight = 720 - 40 - 32 - 8;

// The smallest size the window can be given: what its layout needs, or what it was fixed to.
QSize smallest(QWidget *w)
{
    if (QLayout *l = w->layout())
        l->activate();
    return w->minimumSize().expandedTo(w->minimumSizeHint());
}

// The buttons that must stay in sight (not only be reached by scrolling) in the
// windows teachers work in longest.
const QHash<QString, QStringList> &kAlwaysInSight()
{
    static const QHash<QString, QStringList> buttons{
        {QStringLiteral("frmZeugnis"), {QStringLiteral("btSpeichern"), QStringLiteral("btClose")}},
        {QStringLiteral("frmZensurentabelle"), {QStringLiteral("btSave"), QStringLiteral("btClose")}},
        {QStringLiteral("frmSchuelerdaten"), {QStringLiteral("btSchliessen")}},
        {QStringLiteral("frmZensurenuebersicht"), {QStringLiteral("btNotizen")}},
    };
    return buttons;
}

// The buttons of those that lie outside the window or under the edge of a pane when
// the window is as large as a small screen allows.
QStringList outOfSight(QWidget *w, const QStringList &names)
{
    const QSize before = w->size();
    w->resize(kMaxWidth, kMaxHeight);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *l = w->layout())
        l->activate();
    QStringList hidden;
    for (const QString &name : names) {
        auto *b = w->findChild<QWidget *>(name);
        const QRect inWindow = b ? QRect(b->mapTo(w, QPoint()), b->size()) : QRect();
        if (!b || !b->isVisibleTo(w) || !QRect(QPoint(), w->size()).contains(inWindow) ||
            b->visibleRegion().boundingRect() != b->rect())
            hidden << w->objectName() + QLatin1Char('.') + name;
    }
    w->resize(before);
    return hidden;
}

} // namespace

class TestMainCommandsFenstergroesse : public MainCommandsTest {
    Q_OBJECT

private Q_SLOTS:
    // Every window the commands, the ways behind a chosen row and the direct openings
    // reach on the sample school (every window of the sources but those the walk
    // leaves out for the reasons listed with it), and the main window itself.
    void everyWindowFitsSmallScreens()
    {
        if (kvtest::globalServerRow())
            QSKIP("the windows' sizes do not depend on the engine; the local school meets every window");
        fillSampleSchool(m_school->db(), window());
        QVERIFY(MusterZeugnisseAnlegen(m_school->db()).Angelegt > 0);
        // The school of the markup walk (a few characters longer in every name), whose
        // data also opens the windows reached only directly.
        const QList<Path> paths = prepareBehindSelection(plantMarkup, planted);
        QVERIFY(!paths.isEmpty());
        QMap<QString, QSize> sizes;
        QStringList hidden;
        const auto note = [&sizes, &hidden](QWidget *w) {
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                          : w->objectName();
            sizes[name] = sizes.value(name).expandedTo(smallest(w));
            for (const QString &h : outOfSight(w, kAlwaysInSight().value(name)))
                if (!hidden.contains(h))
                    hidden << h;
        };
        WindowWalker walker;
        walker.look = note;
        const QStringList failures = walkPaths(walker, paths);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        walkCommands(walker);
        QVERIFY(openDirectly(walker));
        note(&window());
        kvtest::presenter().clear();
        QStringList tooLarge;
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            if (it.value().width() > kMaxWidth || it.value().height() > kMaxHeight)
                tooLarge << QStringLiteral("%1: %2x%3").arg(it.key()).arg(it.value().width()).arg(it.value().height());
        }
        qInfo("%d windows measured", int(sizes.size()));
        for (const QString &t : std::as_const(tooLarge))
            qInfo("too large: %s", qPrintable(t));
        // The windows that carry most of a teacher's work are among them.
        for (const char *name : {"frmMain", "frmZeugnis", "frmZensurentabelle", "frmSchuelerdaten"})
            QVERIFY2(sizes.contains(QLatin1String(name)), name);
        QVERIFY2(tooLarge.isEmpty(), "windows larger than a small screen (listed above)");
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("buttons out of sight on a small screen: ") +
                                              hidden.join(QStringLiteral(", "))));
    }
};

KV_TEST_MAIN(TestMainCommandsFenstergroesse)
#include "tst_maincommands_fenstergroesse.moc"
