/*
 * Checks StatusPanel alone and then as part of a main window's status bar. The first tests cover
 * how the size hint follows a set width or the content, and which panels report clicks from mouse
 * and keyboard. The last one puts five panels into a real QStatusBar and checks their order, a
 * width and lookup by name once the window has been laid out.
 */
#include "platform/ui/Icons.h"
#include "platform/ui/RichHint.h"
#include "platform/ui/StatusPanel.h"
#include "Shots.h"
#include "support/TestApp.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>

using ui::StatusPanel;

class TestStatusPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widthIsFixedOrFollowsTheText()
    {
        StatusPanel fixed(QStringLiteral("pnDatum"), StatusPanel::Kind::Label, 80);
        fixed.setText(QStringLiteral("[L]"));
        QCOMPARE(fixed.sizeHint().width(), 80);
        fixed.setText(QStringLiteral(" 13.12.2026 und ein sehr langer Text, der nicht passt"));
        QVERIFY(fixed.sizeHint().width() > 80);  // never cut short

        // Without a width argument the panel takes its size from its content.
        StatusPanel automatic(QStringLiteral("pnAuto"), StatusPanel::Kind::Label);
        automatic.setText(QStringLiteral("[L]"));
        const int narrow = automatic.sizeHint().width();
        automatic.setText(QStringLiteral(" sortiert nach Name"));
        const int wide = automatic.sizeHint().width();
        QVERIFY(wide > narrow);
        automatic.setBold(true);
        // At least as wide, not wider: a font may have bold glyphs of the same width as the
        // regular ones.
        QVERIFY(automatic.sizeHint().width() >= wide);
        automatic.setIcon(ui::themeIcon(QStringLiteral("view-sort-ascending")));
        QVERIFY(automatic.sizeHint().width() > wide);
        // Setting a width later turns the automatic panel into a fixed one. The hint is exactly
        // 300 only because the content is narrower; longer text would widen it, as with the 80
        // pixel panel above.
        automatic.setPanelWidth(300);
        QCOMPARE(automatic.sizeHint().width(), 300);
    }

    void buttonPanelsReactToMouseAndKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        // Two clicks expected: one from the mouse and one from Space. The disabled button and the
        // label get the same input and must report none.
        QTest::newRow("button") << int(StatusPanel::Kind::Button) << true << 2;
        QTest::newRow("disabled button") << int(StatusPanel::Kind::Button) << false << 0;
        QTest::newRow("label") << int(StatusPanel::Kind::Label) << true << 0;
    }
    void buttonPanelsReactToMouseAndKeys()
    {
        QFETCH(int, kind);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        StatusPanel panel(QStringLiteral("pnFilter"), StatusPanel::Kind(kind), 100);
        panel.setText(QStringLiteral("ADMIN"));
        panel.setEnabled(enabled);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy clicked(&panel, &StatusPanel::clicked);
        QTest::mouseClick(&panel, Qt::LeftButton);
        panel.setFocus();
        QTest::keyClick(&panel, Qt::Key_Space);
        QCOMPARE(clicked.size(), clicks);
        // A press that ends outside the panel is no click.
        QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(5, 5));
        // The panel is 100 wide, so x = 500 lies well outside it. The count must stay what it was,
        // also for the enabled button.
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(500, 5));
        QCOMPARE(clicked.size(), clicks);
    }

    void composesTheMainWindowStatusBar()
    {
        QMainWindow window;
        window.resize(1019, 120);
        QStatusBar *bar = window.statusBar();
        const QList<std::pair<StatusPanel::Kind, int>> layout = {
            {StatusPanel::Kind::Label, 80},   {StatusPanel::Kind::Label, 100}, {StatusPanel::Kind::Button, 100},
            {StatusPanel::Kind::Button, 300}, {StatusPanel::Kind::Label, 50}};
        QList<StatusPanel *> panels;
        for (int i = 0; i < layout.size(); ++i) {
            auto *panel = new StatusPanel(QStringLiteral("pnStatus%1").arg(i), layout[i].first, layout[i].second);
            // The panels are created without a parent. Once added they belong to the window's
            // object tree, which is why findChild() can reach them below and why the test does not
            // delete them.
            panel->addTo(bar);
            panels << panel;
        }
        panels[0]->setText(QStringLiteral(" 13.12.2026"));
        panels[0]->setAlignment(Qt::AlignHCenter);
        panels[1]->setText(QStringLiteral(" 12  Zeugnisse"));
        panels[1]->setAlignment(Qt::AlignHCenter);
        panels[2]->setText(QStringLiteral("ADMIN"));
        panels[2]->setBold(true);
        panels[2]->setAlignment(Qt::AlignHCenter);
        panels[3]->setText(QStringLiteral(" sortiert nach SNR"));
        panels[3]->setIcon(ui::themeIcon(QStringLiteral("view-sort-ascending")));
        ui::setRichHint(panels[3], QStringLiteral("Schüler sortiert nach..."),
                        {QStringLiteral("Anklicken, um Schülerreihenfolge zu ändern")});
        panels[4]->setText(QStringLiteral("[L]"));
        panels[4]->setAlignment(Qt::AlignRight);
        window.show();
        // Positions and widths are final only after the shown window has laid out its status bar,
        // so the geometry checks have to come after this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Panels keep their order from left to right and their widths.
        for (int i = 1; i < panels.size(); ++i)
            QVERIFY(panels[i - 1]->geometry().right() < panels[i]->geometry().left());
        // Icon and text together still fit, so the panel keeps the width given in the layout
        // table.
        QCOMPARE(panels[3]->width(), 300);
        // Numbering starts at 0, so this is the third panel, the one that was given the text
        // "ADMIN".
        QCOMPARE(window.findChild<StatusPanel *>(QStringLiteral("pnStatus2"))->text(), QStringLiteral("ADMIN"));
        kvtest::saveShot(bar, QStringLiteral("statusbar"));
    }
};

KV_TEST_MAIN(TestStatusPanel)
#include "tst_statuspanel.moc"
