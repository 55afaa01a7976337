/*
 * Builds a small ribbon and checks how ui::Ribbon behaves through lookups by object name,
 * visibility switches, hints, the application menu and the keyboard. Each test slot creates its
 * own Fixture, so what one test hides or selects does not reach the next. Some tests query the
 * ribbon without showing it, which is why they use isVisibleTo() in place of isVisible(). Tests
 * that take screenshots or send keys show it first and wait until the window is exposed. The order
 * in which the Fixture adds pages and menu entries is part of what the tests expect.
 */
#include "platform/ui/Ribbon.h"
#include "platform/ui/RichHint.h"
#include "Shots.h"
#include "support/TestApp.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

class TestRibbon : public QObject {
    Q_OBJECT

    // A ribbon laid out like the main window's, shortened.
    struct Fixture {
        // Members are destroyed in reverse order, so the menu goes before the ribbon whose button
        // shows it. A QObject leaves its parent when it is destroyed, so even a ribbon that had
        // adopted the menu would not delete it a second time.
        ui::Ribbon ribbon;
        QMenu formulare;
        Fixture()
        {
            ribbon.resize(1019, 110);
            ribbon.setApplicationButton(QStringLiteral("btDatei"), QStringLiteral("Datei"));
            ribbon.addApplicationItem(QStringLiteral("mnuDBSelect"), QStringLiteral("Schule auswählen"),
                                      QStringLiteral("document-open"));
            ribbon.addApplicationItem(QStringLiteral("mnuDBClose"), QStringLiteral("Schule schließen"));
            ribbon.addApplicationSeparator();
            ribbon.addApplicationFooterButton(QStringLiteral("mnuProgEnd"), QStringLiteral("Programm beenden"),
                                              QStringLiteral("application-exit"));
            // Added after the footer button on purpose: applicationMenuKeepsItsOrderAndFooter()
            // expects this entry above the footer, so moving the call up would empty that check of
            // its meaning.
            ribbon.addApplicationItem(QStringLiteral("mnuBackup"), QStringLiteral("Datensicherung"));

            auto *schule = ribbon.addPage(QStringLiteral("advPageSchule"), QStringLiteral("Schule"));
            auto *ueb = schule->addGroup(QStringLiteral("AdvTBUebersichten"), QStringLiteral("Übersicht"));
            ueb->addButton(QStringLiteral("btLernmittel"), QStringLiteral("Abschlüsse"), QStringLiteral("view-certificate"));
            ueb->addButton(QStringLiteral("btFehlzeiten"), QStringLiteral("Fehlzeiten"), QStringLiteral("view-calendar"));
            ueb->addButton(QStringLiteral("btStatistik"), QStringLiteral("Statistik"), QStringLiteral("office-chart-bar"));
            auto *anp = schule->addGroup(QStringLiteral("AdvTBExtrasAnpassen"), QStringLiteral("Schuldaten anpassen"));
            formulare.addAction(QStringLiteral("Zeugnisformulare bearbeiten..."));
            auto *form = anp->addButton(QStringLiteral("btFormularEdit"), QStringLiteral("Formulare"),
                                        QStringLiteral("document-edit"), &formulare);
            ui::setRichHint(form, QStringLiteral("Formulare bearbeiten"),
                            {QStringLiteral("Listen und Formulare mit dem eingebauten Formulareditor bearbeiten.")});
            anp->addButton(QStringLiteral("btSchuldaten"), QStringLiteral("Schuldaten"), QStringLiteral("go-home"));
            auto *aus = schule->addGroup(QStringLiteral("AdvTBDatenaustausch"), QStringLiteral("Datenaustausch"));
            auto *usb = aus->addButton(QStringLiteral("btUSBStickprogramm"), QStringLiteral("USB-Stick"),
                                       QStringLiteral("drive-removable-media-usb"));
            // Three notes, the middle one empty, and an ampersand in the last:
            // hintsHaveTitleAndNoteLines() uses them to check the blank line and the HTML
            // escaping.
            ui::setRichHint(usb, QStringLiteral("USB-Stick-Version erstellen"),
                            {QStringLiteral("Erstellt eine portable Version des Programms zur Verwendung von USB-Sticks."),
                             QString(), QStringLiteral("Programm & Daten werden auf dem USB-Stick gespeichert.")});
            schule->addGroup(QStringLiteral("AdvTBSchuleDrucken"), QStringLiteral("Drucken"))
                ->addButton(QStringLiteral("btPrintSchule"), QStringLiteral("Drucken"), QStringLiteral("document-print"));

            auto *schueler = ribbon.addPage(QStringLiteral("AdvPageSchueler"), QStringLiteral("Schüler"));
            auto *ein = schueler->addGroup(QStringLiteral("AdvTBEingabe"), QStringLiteral("Schüler eingeben"));
            ein->addButton(QStringLiteral("btSchuelerdaten"), QStringLiteral("Schülerdaten"), QStringLiteral("user-identity"));
            ein->addButton(QStringLiteral("btSuchen"), QStringLiteral("Suchen"), QStringLiteral("edit-find"));
            // A page without groups. It sits between two filled pages, so the keyboard test can
            // hide it and see the arrow key pass over it.
            ribbon.addPage(QStringLiteral("AdvPageNotensammlung"), QStringLiteral("Notensammlung"));
            auto *hilfe = ribbon.addPage(QStringLiteral("AdvPageHilfe"), QStringLiteral("Hilfe"));
            // The only button on this page, so it is the one that Tab must reach from the tab bar
            // in keyboardReachesPagesAndMenus().
            hilfe->addGroup(QStringLiteral("AdvToolBar8"), QStringLiteral("Hilfen zum Programm"))
                ->addButton(QStringLiteral("AdvToolBarButton7"), QStringLiteral("Info"), QStringLiteral("help-about"));
        }
    };

private Q_SLOTS:
    void findsPagesGroupsAndButtonsByName()
    {
        Fixture f;
        // Names come back in the order of the addPage() calls and with their exact spelling: the
        // first starts with a small "a", the others with a capital.
        QCOMPARE(f.ribbon.pageNames(), (QStringList{QStringLiteral("advPageSchule"), QStringLiteral("AdvPageSchueler"),
                                                   QStringLiteral("AdvPageNotensammlung"), QStringLiteral("AdvPageHilfe")}));
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("advPageSchule"));
        QCOMPARE(f.ribbon.tabBar()->tabText(1), QStringLiteral("Schüler"));
        QCOMPARE(f.ribbon.group(QStringLiteral("AdvTBExtrasAnpassen"))->caption(), QStringLiteral("Schuldaten anpassen"));
        QToolButton *print = f.ribbon.button(QStringLiteral("btPrintSchule"));
        QVERIFY(print);
        QCOMPARE(print->text(), QStringLiteral("Drucken"));
        QCOMPARE(print->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY2(!print->icon().isNull(), "the breeze theme gives the printer icon");
        QVERIFY(f.ribbon.findChild<QToolButton *>(QStringLiteral("btSuchen")));
        // An unknown name must give a null pointer, so callers can test for a button that does not
        // exist.
        QVERIFY(!f.ribbon.button(QStringLiteral("btGibtEsNicht")));

        QToolButton *form = f.ribbon.button(QStringLiteral("btFormularEdit"));
        QCOMPARE(form->menu(), &f.formulare);
        // With InstantPopup a plain press opens the menu; the button has no separate arrow part
        // and no action of its own.
        QCOMPARE(form->popupMode(), QToolButton::InstantPopup);

        f.ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.ribbon));
        kvtest::saveShot(&f.ribbon, QStringLiteral("ribbon-schule"));
        f.ribbon.setCurrentPage(QStringLiteral("AdvPageSchueler"));
        kvtest::saveShot(&f.ribbon, QStringLiteral("ribbon-schueler"));

        // A narrow window scrolls the page; no button text is cut short.
        f.ribbon.setCurrentPage(QStringLiteral("advPageSchule"));
        f.ribbon.resize(300, 110);
        // The resize only posts layout requests. They have to be handled before the widths, the
        // scroll bar and the viewport are read, or the checks would see the old geometry.
        QTest::qWait(1);
        QApplication::processEvents();
        for (QToolButton *b : f.ribbon.page(QStringLiteral("advPageSchule"))->findChildren<QToolButton *>())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
        // The scroll bar leaves the group captions in sight.
        QWidget *page = f.ribbon.page(QStringLiteral("advPageSchule"));
        // A scroll area holds its widget inside a viewport, so the page's parent is the viewport
        // and its grandparent the scroll area. Another widget in between would make the cast give
        // null, which the next check reports.
        auto *scroll = qobject_cast<QAbstractScrollArea *>(page->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        // The viewport's height excludes the visible scroll bar, so this fails if the bar takes
        // space that the page needs for its captions.
        QVERIFY(scroll->viewport()->height() >= page->minimumSizeHint().height());
    }

    void hintsHaveTitleAndNoteLines()
    {
        Fixture f;
        QToolButton *usb = f.ribbon.button(QStringLiteral("btUSBStickprogramm"));
        QCOMPARE(usb->property("hintTitle").toString(), QStringLiteral("USB-Stick-Version erstellen"));
        // The empty note counts too: text, blank, text makes 3.
        QCOMPARE(usb->property("hintNotes").toStringList().size(), 3);
        // The title is bold and each note follows a <br>, so the empty note shows up as <br><br>.
        // The plain "&" of the note must arrive as "&amp;", because the tooltip is read as HTML.
        QCOMPARE(usb->toolTip(),
                 QStringLiteral("<p style=\"margin:2px\"><b>USB-Stick-Version erstellen</b><br>Erstellt eine portable "
                                "Version des Programms zur Verwendung von USB-Sticks.<br><br>Programm &amp; Daten "
                                "werden auf dem USB-Stick gespeichert.</p>"));
        // Qt uses this same guess to decide how to show a tooltip; if it said no, the tags would
        // appear as plain text.
        QVERIFY(Qt::mightBeRichText(usb->toolTip()));
        // No title and no notes must clear the tooltip altogether; leftover markup around nothing
        // would still pop up as an empty box.
        ui::setRichHint(usb, QString(), {});
        QVERIFY(usb->toolTip().isEmpty());
    }

    void pagesHideAndShowBothWays()
    {
        Fixture f;
        // Created after the Fixture, so the first recorded signal comes from hiding the page and
        // not from building the ribbon.
        QSignalSpy changed(&f.ribbon, &ui::Ribbon::currentPageChanged);
        // Hiding the current page must select another one: here the choice moves from the first
        // page to the second.
        f.ribbon.setPageVisible(QStringLiteral("advPageSchule"), false);
        QVERIFY(!f.ribbon.isPageVisible(QStringLiteral("advPageSchule")));
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageSchueler"));
        // First signal, first argument. QList::value() returns an empty default when nothing was
        // emitted, so a missing signal fails the comparison instead of reading out of range.
        QCOMPARE(changed.value(0).value(0).toString(), QStringLiteral("AdvPageSchueler"));

        // The start state of a closed school: only "Hilfe".
        for (const QString &name : {QStringLiteral("AdvPageSchueler"), QStringLiteral("AdvPageNotensammlung")})
            f.ribbon.setPageVisible(name, false);
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageHilfe"));
        // The ribbon is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the page would appear if the ribbon did.
        QCOMPARE(f.ribbon.findChild<QWidget *>(QStringLiteral("ribbonPages"))->findChild<QWidget *>(
                     QStringLiteral("AdvPageHilfe"))->isVisibleTo(&f.ribbon), true);

        // This brings the three hidden pages back only if pageNames() lists hidden pages as well.
        for (const QString &name : f.ribbon.pageNames())
            f.ribbon.setPageVisible(name, true);
        for (const QString &name : f.ribbon.pageNames())
            QVERIFY(f.ribbon.isPageVisible(name));
        // Showing pages again must not move the selection, even though three pages now stand
        // before the current one.
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageHilfe"));

        // Choosing a hidden page brings its tab back.
        f.ribbon.setPageVisible(QStringLiteral("AdvPageNotensammlung"), false);
        f.ribbon.setCurrentPage(QStringLiteral("AdvPageNotensammlung"));
        QVERIFY(f.ribbon.isPageVisible(QStringLiteral("AdvPageNotensammlung")));
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageNotensammlung"));
    }

    void buttonsAndGroupsHideAndShowBothWays()
    {
        Fixture f;
        f.ribbon.show();
        f.ribbon.setButtonVisible(QStringLiteral("btUSBStickprogramm"), false);
        f.ribbon.setGroupVisible(QStringLiteral("AdvTBDatenaustausch"), false);
        QVERIFY(!f.ribbon.button(QStringLiteral("btUSBStickprogramm"))->isVisibleTo(&f.ribbon));
        QVERIFY(!f.ribbon.group(QStringLiteral("AdvTBDatenaustausch"))->isVisibleTo(&f.ribbon));
        f.ribbon.setGroupVisible(QStringLiteral("AdvTBDatenaustausch"), true);
        // The button was hidden on its own before its group was. Showing the group must not undo
        // that, so the button stays hidden until its own switch is set.
        QVERIFY(!f.ribbon.button(QStringLiteral("btUSBStickprogramm"))->isVisibleTo(&f.ribbon));
        f.ribbon.setButtonVisible(QStringLiteral("btUSBStickprogramm"), true);
        QVERIFY(f.ribbon.button(QStringLiteral("btUSBStickprogramm"))->isVisibleTo(&f.ribbon));
    }

    void applicationMenuKeepsItsOrderAndFooter()
    {
        Fixture f;
        QToolButton *datei = f.ribbon.findChild<QToolButton *>(QStringLiteral("btDatei"));
        QVERIFY(datei && datei->isVisibleTo(&f.ribbon));
        QCOMPARE(datei->text(), QStringLiteral("Datei"));
        QStringList order;
        // A footer entry has no object name of its own, so it appears as an empty string at the
        // end. The Fixture adds one separator; the second "-" comes with the footer.
        for (QAction *a : f.ribbon.applicationMenu()->actions())
            order << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // The item added after the footer still comes before it.
        QCOMPARE(order, (QStringList{QStringLiteral("mnuDBSelect"), QStringLiteral("mnuDBClose"), QStringLiteral("-"),
                                     QStringLiteral("mnuBackup"), QStringLiteral("-"), QString()}));
        // The action and the footer button share one name, and findChild() tells them apart by
        // type. The count of 1 proves that a click on the button triggers the action, and does so
        // once.
        QSignalSpy ended(f.ribbon.findChild<QAction *>(QStringLiteral("mnuProgEnd")), &QAction::triggered);
        f.ribbon.applicationMenu()->findChild<QPushButton *>(QStringLiteral("mnuProgEnd"))->click();
        QCOMPARE(ended.size(), 1);
        f.ribbon.applicationItem(QStringLiteral("mnuDBClose"))->setVisible(false);
        QVERIFY(!f.ribbon.applicationItem(QStringLiteral("mnuDBClose"))->isVisible());
    }

    void keyboardReachesPagesAndMenus()
    {
        Fixture f;
        f.ribbon.setPageVisible(QStringLiteral("AdvPageNotensammlung"), false);
        f.ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.ribbon));
        QTabBar *tabs = f.ribbon.tabBar();
        tabs->setFocus();
        // The page index goes from 0 to 1 here, then from 1 to 3 with the next key, since page 2
        // is hidden.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageSchueler"));
        QTest::keyClick(tabs, Qt::Key_Right);  // skips the hidden page
        QCOMPARE(f.ribbon.currentPage(), QStringLiteral("AdvPageHilfe"));

        // Tab goes on from the tab bar to the buttons of the shown page.
        QTest::keyClick(tabs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.ribbon.button(QStringLiteral("AdvToolBarButton7")));

        // Space on the application button opens its menu.
        bool opened = false;
        // Must be queued before the key press: a tool button's menu runs its own event loop and
        // returns only once closed. The timer fires inside that loop, looks at the menu and closes
        // it; without close() the key press below would not return.
        QTimer::singleShot(0, [&] {
            QMenu *menu = f.ribbon.applicationMenu();
            opened = menu->isVisible();
            kvtest::saveShot(menu, QStringLiteral("ribbon-appmenu"));
            menu->close();
        });
        QToolButton *datei = f.ribbon.applicationButton();
        datei->setFocus();
        QTest::keyClick(datei, Qt::Key_Space);
        QVERIFY(opened);
    }
};

KV_TEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
