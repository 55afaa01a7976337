/*
 * Checks the German texts of Qt's own widgets and the presenter through which messages, dialogs
 * and file choices pass. The tests queue answers on kvtest::presenter(), then call
 * ui::Presenter::instance() as a caller in the program would, and compare the result with what was
 * recorded. An answer has to be queued before the call that uses it. A question that finds none is
 * noted in problems().
 */
#include "platform/ui/Presenter.h"
#include "platform/ui/Translations.h"
#include "support/TestApp.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

class TestPresenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function, so queued answers, records and problems of one
    // test don't leak into the next.
    void init() { kvtest::presenter().clear(); }

    // Qt's own windows and menus speak German, whatever the system's language.
    void qtTextsAreGerman()
    {
        QVERIFY2(ui::installGermanQtTranslations(), "Qt's German translations are not installed");
        QVERIFY(ui::installGermanQtTranslations());  // a second call adds nothing
        // Still one translator after two calls, so repeated installing doesn't pile them up on the
        // application.
        QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
        // Dates in Qt's own windows (the file dialog's date column) are German too.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("14.12.26"));
        QCOMPARE(QLocale().monthName(3), QStringLiteral("März"));

        QLineEdit edit(QStringLiteral("Klasse 5a"));
        // The caller owns the menu that createStandardContextMenu() returns. Its texts are fetched
        // when it is built, so the translation has to be installed by then.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList entries;
        // Menu texts carry a mnemonic mark and, after a tab, the shortcut. Both are cut off, so
        // that "&Kopieren", a tab and a key name leave "Kopieren".
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                entries << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(entries.contains(QStringLiteral("Kopieren")), qPrintable(entries.join(QLatin1Char('|'))));
        QVERIFY(entries.contains(QStringLiteral("Alles auswählen")));
        QVERIFY(entries.contains(QStringLiteral("Einfügen")));

        QFileDialog dialog(nullptr, QStringLiteral("Datei speichern"));
        // Only Qt's own dialog has the child widgets looked up by name below; a native one would
        // leave them unused.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Suchen in:"));
        // The label is compared with its mnemonic mark, while the button texts below are stripped
        // of theirs.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("Datei&name:"));
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
        QCOMPARE(box->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Speichern"));
    }

    void recordsMessagesAndAnswersQuestions()
    {
        auto &p = kvtest::presenter();
        ui::MessageRequest info{QStringLiteral("T"), QStringLiteral("Hinweis"), QStringLiteral("a<br>b")};
        // A plain message needs no queued answer and returns 1.
        QCOMPARE(ui::Presenter::instance().showMessage(nullptr, info), 1);

        p.answerButton(2);
        ui::MessageRequest question{QStringLiteral("T"), QStringLiteral("Frage"), QString(), ui::Icon::Question,
                                    {QStringLiteral("Ja"), QStringLiteral("Nein")}, 2, true};
        QCOMPARE(ui::Presenter::instance().showMessage(nullptr, question), 2);
        // The plain message and the question both count, and last() gives the newer one.
        QCOMPARE(p.messageCount(), 2);
        QCOMPARE(p.last().instruction, QStringLiteral("Frage"));
        QCOMPARE(p.last().buttons.size(), 2);
        QVERIFY(p.problems().isEmpty());

        // A question without a queued answer counts as closed and is reported.
        QCOMPARE(ui::Presenter::instance().showMessage(nullptr, question), 0);
        QCOMPARE(p.problems().size(), 1);
    }

    void answersModalWindowsThroughAScript()
    {
        auto &p = kvtest::presenter();
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("dlgTest"));
        auto *edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("ePW"));
        // The script is only stored here. It runs inside execDialog(), gets the dialog shown
        // there, and its return value becomes the result of that call.
        p.answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(QStringLiteral("geheim"));
            d->accept();
            return int(QDialog::Accepted);
        });
        QCOMPARE(ui::Presenter::instance().execDialog(&dialog), int(QDialog::Accepted));
        QCOMPARE(edit->text(), QStringLiteral("geheim"));
        // The dialog is recorded under its object name, which is why the test sets one.
        QCOMPARE(p.shown(kvtest::Shown::Dialog).value(0).objectName, QStringLiteral("dlgTest"));
        QVERIFY(p.problems().isEmpty());
    }

    void fileDialogsTakeQueuedPaths()
    {
        auto &p = kvtest::presenter();
        // Open and save share one queue, and answers leave it in the order they came: the path
        // goes to openFileName(), the empty one to saveFileName(). An empty answer that was queued
        // is not reported as a problem.
        p.answerFile(QStringLiteral("/tmp/a.kvx"));
        p.answerFile(QString());
        ui::FileRequest r{QStringLiteral("Datei öffnen"), QString(), QStringLiteral("*.kvx")};
        QCOMPARE(ui::Presenter::instance().openFileName(nullptr, r), QStringLiteral("/tmp/a.kvx"));
        QVERIFY(ui::Presenter::instance().saveFileName(nullptr, r).isEmpty());
        QVERIFY(p.problems().isEmpty());
    }
};

KV_TEST_MAIN(TestPresenter)
#include "tst_presenter.moc"
