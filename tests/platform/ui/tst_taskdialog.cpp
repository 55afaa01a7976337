/*
 * Tests the message box built from a ui::MessageRequest, and the presenter that runs it, through
 * the widgets and keys a user would meet. Some tests build a ui::TaskDialog directly, show it
 * without blocking and inspect its child widgets by object name. Others go through
 * ui::QtPresenter, whose call blocks while the box is open, so their steps are queued on a timer
 * beforehand and run inside the box's event loop. Answers are numbered from 1 in the order of the
 * request's captions, and 0 stands for a box closed without an answer. The presenter also writes
 * the check box state back into the request, which is why requests are passed to it as modifiable
 * objects.
 */
#include "platform/ui/TaskDialog.h"
#include "Shots.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

// Receives links opened through QDesktopServices.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of opening; an empty list is the proof that a link was held back.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by its name as a string, so it has to stay an invokable slot
    // named "open" that takes a QUrl.
    void open(const QUrl &url) { urls << url; }
};

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The two static helpers stand outside the slots
// section and so are not run as tests.
class TestTaskDialog : public QObject {
    Q_OBJECT

    static ui::MessageRequest question()
    {
        // The common starting point: two answers, the second one the default, and rich text as
        // content. Tests overwrite the fields they are about, so a change here also shifts the
        // expected numbers of tests that keep the rest, such as enterPressesTheDefaultButton.
        ui::MessageRequest r;
        r.title = QStringLiteral("Zeugnisse löschen");
        r.instruction = QStringLiteral("Sollen die markierten Zeugnisse gelöscht werden?");
        r.content = QStringLiteral("Es sind <b>12 Zeugnisse</b> der Klasse <i>5a</i> markiert.<br>"
                                   "Gelöschte Zeugnisse lassen sich nicht wiederherstellen.");
        r.icon = ui::Icon::Question;
        r.buttons = {QStringLiteral("&Löschen"), QStringLiteral("&Abbrechen")};
        r.defaultButton = 2;
        return r;
    }

    // Runs the default presenter's box and lets `act` work on it once it is shown.
    static int runShown(ui::MessageRequest &request, std::function<void(ui::TaskDialog *)> act)
    {
        // The timer must be set before showMessage() blocks; it fires once the box's own event
        // loop runs. `act` is captured by value, so the queued call has its own copy.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<ui::TaskDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            act(dialog);
            // A failing check inside `act` returns from `act` alone, so control still arrives here
            // and the box is closed, which lets showMessage() return.
            if (dialog->isVisible())
                dialog->reject();  // never leave the test hanging
        });
        ui::QtPresenter presenter;
        // Gives the number of the pressed answer, or 0; the request may have been changed by then,
        // as the check box test relies on.
        return presenter.showMessage(nullptr, request);
    }

private Q_SLOTS:
    void buttonsGiveTheirNumber_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("click");
        QTest::newRow("plain OK") << QStringList() << false << 0 << 1;
        QTest::newRow("second of two") << QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")} << false << 2 << 2;
        QTest::newRow("command links")
            << QStringList{QStringLiteral("Klasse 5a\nNur die Schüler der gewählten Klasse"),
                           QStringLiteral("Ganze Schule"), QStringLiteral("Abbrechen")}
            << true << 1 << 3;
    }
    void buttonsGiveTheirNumber()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, links);
        QFETCH(int, defaultButton);
        QFETCH(int, click);
        ui::MessageRequest r = question();
        r.buttons = buttons;
        r.commandLinks = links;
        r.defaultButton = defaultButton;
        ui::TaskDialog dialog(r);
        // An empty caption list still yields one button, the plain OK. The explicit <int> gives
        // both arguments of max one type.
        const int count = std::max<int>(1, buttons.size());
        // Matching on the numbered names keeps other buttons, such as a check box, out of the
        // count.
        QCOMPARE(dialog.findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^btTask\\d+$"))).size(),
                 count);
        for (int i = 1; i <= count; ++i) {
            QAbstractButton *b = dialog.button(i);
            QCOMPARE(b->objectName(), QStringLiteral("btTask%1").arg(i));
            QCOMPARE(qobject_cast<QCommandLinkButton *>(b) != nullptr, links);
            // QCommandLinkButton derives from QPushButton, so this cast works for both looks of
            // the box.
            auto *push = qobject_cast<QPushButton *>(b);
            // With no captions the lone OK is the default although the request says 0; otherwise
            // the request's number counts.
            const int expectedDefault = buttons.isEmpty() ? 1 : defaultButton;
            QCOMPARE(push->isDefault(), i == expectedDefault);
        }
        // A command link's caption is split at its line break: "Klasse 5a\nNur die ..." gives the
        // text "Klasse 5a" and the rest as description.
        if (links) {
            auto *first = static_cast<QCommandLinkButton *>(dialog.button(1));
            QCOMPARE(first->text(), QStringLiteral("Klasse 5a"));
            QCOMPARE(first->description(), QStringLiteral("Nur die Schüler der gewählten Klasse"));
        }
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zeugnisse löschen"));
        dialog.show();
        // The row name becomes part of the picture's name with hyphens for spaces, for example
        // "taskdialog-second-of-two".
        kvtest::saveShot(&dialog, QStringLiteral("taskdialog-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                          .replace(QLatin1Char(' '), QLatin1Char('-'))));
        dialog.button(click)->click();
        // The number is expected both from pressedButton() and as the dialog's result code, so a
        // caller may use either.
        QCOMPARE(dialog.pressedButton(), click);
        QCOMPARE(dialog.result(), click);
        QVERIFY(!dialog.isVisible());
    }

    void showsInstructionAndRichContent()
    {
        ui::MessageRequest r = question();
        // Mixes a plain line break with a <BR> tag. Rich text treats "\n" as mere white space, so
        // the box has to turn it into <br>, while the tag already there stays as written.
        r.content = QStringLiteral("Zeile <b>eins</b>\nZeile zwei<BR>Zeile drei");
        ui::TaskDialog dialog(r);
        auto *instruction = dialog.findChild<QLabel *>(QStringLiteral("lbInstruction"));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("lbContent"));
        QCOMPARE(instruction->text(), r.instruction);
        QVERIFY(instruction->font().bold());
        QVERIFY(instruction->font().pointSizeF() > dialog.font().pointSizeF());
        QCOMPARE(content->textFormat(), Qt::RichText);
        QCOMPARE(content->text(), QStringLiteral("Zeile <b>eins</b><br>Zeile zwei<BR>Zeile drei"));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lbIcon")));

        r.icon = ui::Icon::None;
        r.content.clear();
        ui::TaskDialog bare(r);
        // Without an icon the label does not exist at all, whereas the content label exists but is
        // hidden. isHidden() is asked because this box is not shown, so isVisible() would be false
        // in any case.
        QVERIFY(!bare.findChild<QLabel *>(QStringLiteral("lbIcon")));
        QVERIFY(bare.findChild<QLabel *>(QStringLiteral("lbContent"))->isHidden());
    }

    // A list of names taller than the screen (250 marked pupils) scrolls inside the
    // box, whole: the box and its answers stay on the screen. A short text does not scroll.
    void longContentScrolls_data()
    {
        QTest::addColumn<int>("namen");
        QTest::addColumn<bool>("rollt");
        QTest::newRow("250 pupils") << 250 << true;
        QTest::newRow("3 pupils") << 3 << false;
    }
    void longContentScrolls()
    {
        QFETCH(int, namen);
        QFETCH(bool, rollt);
        ui::MessageRequest r = question();
        QStringList liste;
        // A single arg() fills both %1 places, so i = 3 gives "Schüler3, Vorname3 (5a)". The
        // numbers make the last name recognisable in the check further down.
        for (int i = 1; i <= namen; ++i)
            liste << QStringLiteral("Schüler%1, Vorname%1 (5a)").arg(i);
        r.content = QStringLiteral("Gelöscht werden %1 Schüler: ").arg(namen) + liste.join(QStringLiteral(", ")) +
                    QStringLiteral(".");
        ui::TaskDialog dialog(r);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect bildschirm = dialog.screen()->availableGeometry();
        QVERIFY2(dialog.height() <= bildschirm.height(), qPrintable(QString::number(dialog.height())));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("lbContent"));
        QVERIFY(content->text().contains(QStringLiteral("Schüler%1, Vorname%1").arg(namen)));
        auto *rollen = dialog.findChild<QScrollArea *>(QStringLiteral("saContent"));
        // The scroll area is there just for the long text; with 3 names findChild() gives null and
        // the scrolling checks are skipped.
        QCOMPARE(rollen != nullptr, rollt);
        if (rollen) {
            QVERIFY(rollen->verticalScrollBar()->maximum() > 0);
            // The visible region is in the label's own coordinates and clipped by the scroll area.
            // For a label 100 pixels high the last row is 99, and the check accepts 98 or more.
            rollen->verticalScrollBar()->setValue(rollen->verticalScrollBar()->maximum());
            // The last name is reached; the answers lie inside the box.
            QVERIFY(content->visibleRegion().boundingRect().bottom() >= content->height() - 2);
        }
        for (int b = 1; b <= 2; ++b) {
            // A button's position is relative to its parent widget, so it is mapped to the dialog
            // before the two rectangles can be compared.
            const QRect knopf(dialog.button(b)->mapTo(&dialog, QPoint(0, 0)), dialog.button(b)->size());
            QVERIFY(dialog.rect().contains(knopf));
        }
        kvtest::saveShot(&dialog, QStringLiteral("taskdialog-rollt-%1").arg(namen));
        dialog.button(2)->click();
        QCOMPARE(dialog.pressedButton(), 2);
    }

    // A link the program put there (named in the request) opens through the
    // desktop; one that came in with data (a file's or a record's text) does not.
    void linksOpenThroughTheDesktop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("named");
        const QString hilfe = QStringLiteral("kvtest://hilfe/loeschen");
        QTest::newRow("the program's link") << QStringLiteral("Mehr dazu auf der <a href=\"%1\">Hilfeseite</a>.").arg(hilfe)
                                            << hilfe << true;
        const QString fremd = QStringLiteral("kvtest://fremd/etc/hostname");
        QTest::newRow("a link in a file name")
            << QStringLiteral("Datei \"<a href=\"%1\">schueler.kv7dat</a>\" kann nicht geöffnet werden.").arg(fremd)
            << fremd << false;
    }
    void linksOpenThroughTheDesktop()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(bool, named);
        LinkCatcher catcher;
        // Sends links with the test's own scheme to the catcher instead of the system's handler,
        // so nothing is opened on the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("kvtest"), &catcher, "open");
        ui::MessageRequest r = question();
        r.content = text;
        // Besides the text, this is the one difference between the rows: the same kind of anchor
        // opens when its address is listed here and is ignored when it is not.
        if (named)
            r.links = {link};
        ui::TaskDialog dialog(r);
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("lbContent"));
        // Checked separately because the signal is emitted by hand below, which would work even if
        // the label did not react to the mouse.
        QVERIFY(content->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        Q_EMIT content->linkActivated(link);
        // The handler applies to the whole process, so it is removed before the comparison, which
        // returns from the function at once if it fails.
        QDesktopServices::unsetUrlHandler(QStringLiteral("kvtest"));
        QCOMPARE(catcher.urls, named ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        // Following a link does not count as an answer.
        QVERIFY(dialog.pressedButton() == 0);
    }

    // Answers given with the keyboard alone, sent to whatever has the focus.
    void keyboardAnswers_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        // Left empty on purpose: the box then supplies its single OK button.
        const QStringList ok;
        const QStringList loeschen{QStringLiteral("&Löschen"), QStringLiteral("&Abbrechen")};
        const QStringList speichern{QStringLiteral("Speichern"), QStringLiteral("Ohne Speichern weiter")};
        const QStringList jaNein{QStringLiteral("Ja"), QStringLiteral("Nein")};
        const QStringList drei{QStringLiteral("Neues Formular"), QStringLiteral("Altes Formular"),
                               QStringLiteral("Abbrechen")};
        const int ret = Qt::Key_Return, esc = Qt::Key_Escape, tab = Qt::Key_Tab, space = Qt::Key_Space;
        QTest::newRow("OK: Return") << ok << false << 0 << QList<int>{ret} << 1;
        QTest::newRow("OK: Enter") << ok << false << 0 << QList<int>{int(Qt::Key_Enter)} << 1;
        // With one answer only, Esc gives that answer rather than 0.
        QTest::newRow("OK: Esc") << ok << false << 0 << QList<int>{esc} << 1;
        QTest::newRow("default 2: Return") << loeschen << false << 2 << QList<int>{ret} << 2;
        // Esc follows the caption "Abbrechen", past the & of its shortcut, and not the default:
        // the default is 1, the result 2.
        QTest::newRow("default 1: Esc cancels") << loeschen << false << 1 << QList<int>{esc} << 2;
        QTest::newRow("no default: Return takes the first") << speichern << false << 0 << QList<int>{ret} << 1;
        QTest::newRow("Tab, Return: the focused button") << speichern << false << 1 << QList<int>{tab, ret} << 2;
        QTest::newRow("Tab, Space: the focused button") << speichern << false << 1 << QList<int>{tab, space} << 2;
        // Neither caption means cancel, so Esc closes the box and the result is 0.
        QTest::newRow("no cancel answer: Esc closes") << speichern << false << 1 << QList<int>{esc} << 0;
        QTest::newRow("links: Return") << jaNein << true << 1 << QList<int>{ret} << 1;
        // "Nein" serves as the cancel answer when there is no "Abbrechen".
        QTest::newRow("links: Esc says no") << jaNein << true << 1 << QList<int>{esc} << 2;
        QTest::newRow("links: Tab, Return") << drei << true << 1 << QList<int>{tab, ret} << 2;
        QTest::newRow("links: Esc cancels") << drei << true << 2 << QList<int>{esc} << 3;
        // Tab goes round the answers only, never into the text.
        QTest::newRow("links: Tab from the last, Return") << jaNein << true << 2 << QList<int>{tab, ret} << 1;
        QTest::newRow("Tab from the last, Return") << loeschen << false << 2 << QList<int>{tab, ret} << 1;
    }
    void keyboardAnswers()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, links);
        QFETCH(int, defaultButton);
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        ui::MessageRequest r = question();
        r.buttons = buttons;
        r.commandLinks = links;
        r.defaultButton = defaultButton;
        // Capturing by reference is fine here because runShown() returns after the box has ended,
        // while the locals still exist.
        const int pressed = runShown(r, [&](ui::TaskDialog *dialog) {
            // The focus widget is known to the application only once the window is active, so the
            // checks and keys have to wait for that.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // The default answer has the focus from the start.
            QCOMPARE(QApplication::focusWidget(), dialog->button(defaultButton > 0 ? defaultButton : 1));
            // The focus is looked up again for every key, since Tab moves it: with {tab, ret} and
            // default 1, Tab goes to button 1 and Return to button 2.
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        });
        QCOMPARE(pressed, result);
    }

    // The mark of the focus moves with it: each button looks different with and without the focus.
    void focusIsVisible_data()
    {
        QTest::addColumn<bool>("links");
        QTest::newRow("push buttons") << false;
        QTest::newRow("command links") << true;
    }
    void focusIsVisible()
    {
        QFETCH(bool, links);
        ui::MessageRequest r = question();
        r.commandLinks = links;
        r.buttons = {QStringLiteral("Speichern"), QStringLiteral("Ohne Speichern weiter")};
        r.defaultButton = 1;
        ui::TaskDialog dialog(r);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QAbstractButton *first = dialog.button(1), *second = dialog.button(2);
        QVERIFY(first->hasFocus());
        // Both pictures are taken before Tab, one button with the focus and one without. Each is
        // later compared with the same button's new picture, so differing captions cannot make the
        // test pass.
        const QImage firstFocused = first->grab().toImage(), secondPlain = second->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(first->grab().toImage() != firstFocused);
        QVERIFY(second->grab().toImage() != secondPlain);
    }

    // A caller may name the button Esc answers, or let Esc close without one.
    void cancelButtonGiven_data()
    {
        QTest::addColumn<int>("cancelButton");
        QTest::addColumn<int>("result");
        // With -1 the box searches the captions itself and finds "&Abbrechen", number 2.
        QTest::newRow("found from the captions") << -1 << 2;
        QTest::newRow("none") << 0 << 0;
        // A given number goes before the captions: Esc answers 1 although button 2 reads
        // "Abbrechen".
        QTest::newRow("the first") << 1 << 1;
    }
    void cancelButtonGiven()
    {
        QFETCH(int, cancelButton);
        QFETCH(int, result);
        ui::MessageRequest r = question();
        r.cancelButton = cancelButton;
        ui::TaskDialog dialog(r);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.pressedButton(), result);
        // The window's close button always closes without a button.
        ui::TaskDialog again(r);
        again.show();
        // Differs from Esc in the rows where Esc has an answer: with cancelButton 1, Esc gives 1
        // but close() gives 0.
        again.close();
        QCOMPARE(again.pressedButton(), 0);
    }

    // The program's one-line input boxes, run by the presenter: typed text, Return takes it, Esc cancels.
    void inputBoxAnswersToKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void inputBoxAnswersToKeys()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        QInputDialog input;
        input.setObjectName(QStringLiteral("InputBox"));
        input.setWindowTitle(QStringLiteral("Datum der aktuellen Notiz ändern"));
        input.setLabelText(QStringLiteral("Datum (TT.MM.JJJJ)"));
        input.setTextValue(QStringLiteral("01.02.2026"));
        // Queued before execDialog() blocks, as in runShown(); `input` outlives the call, so a
        // reference is enough.
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitForWindowActive(&input));
            // Taking whatever has the focus also checks that the user can type at once, without
            // clicking into the field.
            auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(edit);
            // Selecting first makes the typed date replace the preset one instead of being added
            // to it.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("14.12.2026"));
            QTest::keyClick(edit, Qt::Key(key));
            if (input.isVisible())
                input.reject();  // never leave the test hanging
        });
        ui::QtPresenter presenter;
        QCOMPARE(presenter.execDialog(&input), result);
        // Holds for both rows: Esc changes the result code but does not bring the preset
        // 01.02.2026 back, so callers have to look at the result before using the text.
        QCOMPARE(input.textValue(), QStringLiteral("14.12.2026"));
    }

    void presenterShowsTaskDialogAndReturnsCheckBox()
    {
        ui::MessageRequest r = question();
        r.checkBoxText = QStringLiteral("Diese Frage nicht mehr anzeigen");
        // Starts unchecked, so the true found after the call can only come from the tick set in
        // the box.
        r.checkBoxChecked = false;
        const int pressed = runShown(r, [](ui::TaskDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Zeugnisse löschen"));
            kvtest::saveShot(dialog, QStringLiteral("taskdialog-checkbox"));
            dialog->findChild<QCheckBox *>(QStringLiteral("cbTaskCheck"))->setChecked(true);
            dialog->button(1)->click();
        });
        QCOMPARE(pressed, 1);
        QVERIFY(r.checkBoxChecked);

        // The same request is used again, now with its check box on. Setting 0 lets Esc close
        // without an answer, which shows that the check box state is written back even then.
        r.cancelButton = 0;
        const int closed = runShown(r, [](ui::TaskDialog *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("cbTaskCheck"))->setChecked(false);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(closed, 0);
        QVERIFY(!r.checkBoxChecked);
    }

    void enterPressesTheDefaultButton()
    {
        // Keeps the default answer 2 from question(). Return goes to the dialog itself here, not
        // to the focused button as in keyboardAnswers().
        ui::MessageRequest r = question();
        const int pressed = runShown(r, [](ui::TaskDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
        QCOMPARE(pressed, 2);
    }
};

// The classes with Q_OBJECT are defined in this source file, so the generated .moc has to be
// included after them.
KV_TEST_MAIN(TestTaskDialog)
#include "tst_taskdialog.moc"
