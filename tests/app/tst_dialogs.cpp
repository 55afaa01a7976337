/*
 * Drives the program's small windows (password prompts, about box, help pages, question box,
 * splash, calendar) without a user. A test queues a callback with answerDialog before the call
 * that opens a window; the presenter passes it the QDialog and takes its return value as the
 * result. The callback fills fields, clicks buttons and copies texts into locals, which are
 * compared once the call has returned. The presenter is shared by the test functions, so it is
 * emptied before each run and asked for problems after it. One test swaps in the program's real
 * presenter instead.
 */
#include "app/ZLSplash.h"
#include "core/ZLPresenter.h"
#include "core/ZLProg.h"
#include "core/fKalender.h"
#include "core/fZLGetKennwort.h"
#include "core/fZLKennwortChange.h"
#include "core/fZLPInfo.h"
#include "core/fZLPasswordGetDB.h"
#include "core/fZLPasswordGetSQLite.h"
#include "core/fZLRTFMessageWPT.h"
#include "core/fZLWaitInfo.h"
#include "support/ProgramGlobals.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// A missing label gives a marker text with its name instead of a null access, so the comparison in
// the test fails and says which label was not found.
QString textOf(QWidget *w, const char *name)
{
    auto *label = w->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<fehlt %1>").arg(QString::fromLatin1(name));
}

// Saves a picture of the window when KV_SCREENSHOT_DIR is set, for looking at it.
QImage render(QWidget *w, const QString &name)
{
    w->show();
    // Lets the events queued by show() run, so that layout and sizes are settled before the window
    // is grabbed.
    QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so answers or
    // records left by one row cannot reach the next.
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void newPasswordButton_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("enabled");
        // Equal texts alone are not enough: two empty fields match, yet the button has to stay
        // disabled.
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("equal") << "ab" << "ab" << true;
        QTest::newRow("different") << "ab" << "a" << false;
        QTest::newRow("only repetition") << "" << "ab" << false;
        // The comparison has to respect case; "ab" and "AB" count as different.
        QTest::newRow("case differs") << "ab" << "AB" << false;
    }
    void newPasswordButton()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, enabled);
        TfrmZLKennwortChange window;
        auto *button = window.findChild<QPushButton *>(QStringLiteral("btOK"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Speichern"));
        // Typed in either order, the button follows both fields.
        window.findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))->setText(second);
        // The repetition is already in place here, so in the row "equal" the button must be
        // switched on by the change of this field. In "only repetition" the text stays empty,
        // QLineEdit reports no change, and the state left by the other field has to be right
        // already.
        window.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(first);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void newPasswordWindow()
    {
        // Created before the first use of gProg and kept until the function ends, because both
        // halves of the test work through gProg.
        kvtest::ProgramGlobals globals;
        QStringList seen;
        kvtest::presenter().answerDialog([&seen](QDialog *d) {
            seen << d->windowTitle() << textOf(d, "lbTitle") << textOf(d, "lbDataBase");
            // Stored as a number so it fits the same string list; the comparison below expects
            // QLineEdit::Password, meaning the typed text is masked.
            seen << QString::number(d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->echoMode());
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("neu"));
            d->findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))->setText(QStringLiteral("neu"));
            d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            // Passing on the dialog's own result, not a fixed Accepted, makes the test depend on
            // btOK really accepting the window.
            return d->result();
        });
        QCOMPARE(gProg->KennwortChange(QStringLiteral("Musterschule"), QStringLiteral("Passwort ändern")),
                 QStringLiteral("neu"));
        QCOMPARE(seen, (QStringList{" ZLS Klarventa 7", "Passwort ändern", "Musterschule",
                                    QString::number(QLineEdit::Password)}));
        // Text stands in the first field when the window is cancelled, so this proves that the
        // typed password is dropped.
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("neu"));
            d->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
            return d->result();
        });
        // Cancelling reaches the caller as an empty string. That is unambiguous here because the
        // button for saving stays disabled while both fields are empty.
        QCOMPARE(gProg->KennwortChange(QStringLiteral("Musterschule"), QString()), QString());
    }

    void databasePassword()
    {
        kvtest::ProgramGlobals globals;
        // The angle brackets check that the name gets into the label unchanged, neither escaped
        // nor dropped as markup.
        gProg->FDataBase = QStringLiteral("Grundschule <Nord>");
        QStringList seen;
        kvtest::presenter().answerDialog([&seen](QDialog *d) {
            seen << d->objectName() << d->windowTitle() << textOf(d, "lbDataBase");
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            // No button is clicked; the fixed result tests what GetDBPassword makes of an accepted
            // window, apart from the window's own buttons.
            return int(QDialog::Accepted);
        });
        QCOMPARE(gProg->GetDBPassword(QString()), QStringLiteral("geheim"));
        QCOMPARE(seen, (QStringList{"frmZLPasswordGetDB", "ZLS Klarventa 7", "Datenbank: Grundschule <Nord>"}));
        // The same text is typed as before and just the result differs, so the dialog's result
        // must decide what is returned, not the content of the field.
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            return int(QDialog::Rejected);
        });
        QCOMPARE(gProg->GetDBPassword(QString()), QString());
    }

    // Unlike the other prompts this one returns an optional, which keeps three outcomes apart: a
    // password, an accepted empty password and a cancel.
    void filePassword()
    {
        TfrmZLPasswordGetSQLite window;
        auto &p = kvtest::presenter();
        QString line;
        p.answerDialog([&line](QDialog *d) {
            // The label has to show the bare file name: "/stick/daten/klasse4a.kvdat" becomes
            // "klasse4a.kvdat".
            line = textOf(d, "lbFileName");
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("***Cancel***"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(window.execute(QStringLiteral("ZLS Klarventa 7"), QStringLiteral("/stick/daten/klasse4a.kvdat")),
                 std::optional<QString>(QStringLiteral("***Cancel***")));  // a real password, not a cancel
        QCOMPARE(line, QStringLiteral("klasse4a.kvdat"));
        // Accepted without typing anything. The same window object was used above with a text in
        // its field, so the empty result also shows that an earlier password does not survive into
        // the next run.
        p.answerDialog([](QDialog *) { return int(QDialog::Accepted); });
        QCOMPARE(window.execute(QStringLiteral("P"), QStringLiteral("a.kvdat")), std::optional<QString>(QString()));
        p.answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("x"));
            d->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
            return d->result();
        });
        // A cancel gives no value at all, even with "x" in the field; an empty string would mean a
        // file without a password.
        QVERIFY(!window.execute(QStringLiteral("P"), QStringLiteral("a.kvdat")).has_value());
    }

    void passwordPrompt()
    {
        TfrmZLGetKennwort window;
        QStringList seen;
        kvtest::presenter().answerDialog([&seen](QDialog *d) {
            seen << textOf(d, "lbTitel") << textOf(d, "lbText");
            d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(QStringLiteral("x"));
            d->close();  // the close box
            return d->result();
        });
        // This execute returns a plain string, so closing the window comes back as empty although
        // "x" had been typed.
        QCOMPARE(window.execute(QStringLiteral("Dateikennwort"), QStringLiteral("Bitte das Kennwort der Formulardatei.")),
                 QString());
        QCOMPARE(seen, (QStringList{"Dateikennwort", "Bitte das Kennwort der Formulardatei."}));
    }

    void aboutBox_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("version");
        QTest::newRow("installed") << QByteArray() << "Version 7.6.6.0";
        // PV=1 in the [SETUP] section is what adds " (P)" to the version; without it the plain
        // version is shown.
        QTest::newRow("portable copy") << QByteArray("[SETUP]\nPV=1\n") << "Version 7.6.6.0 (P)";
    }
    void aboutBox()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, version);
        kvtest::ProgramGlobals globals(QByteArray(), setup);
        QStringList seen;
        kvtest::presenter().answerDialog([&seen](QDialog *d) {
            seen << d->windowTitle() << textOf(d, "lbTitle") << textOf(d, "lbVersion") << textOf(d, "lbCopyright");
            return int(QDialog::Accepted);
        });
        gProg->ShowProgInfo(QString());
        QCOMPARE(seen, (QStringList{" Infos zum Programm", "ZLS Klarventa 7", version, gProg->PCopyright}));
    }

    void infoPages_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("heading");
        QTest::newRow("1") << "RFT_InfoAbschluesse" << "Schulabschlüsse";
        QTest::newRow("2") << "RFT_InfoAVSVStufen" << "AV-/SV-Stufen";
        QTest::newRow("3") << "RFT_InfoDatenaustausch" << "Datenaustauschfunktion (Aktentaschensymbol)";
        QTest::newRow("4") << "RFT_InfoKennwort" << "Administratorkennwort";
        QTest::newRow("5") << "RFT_InfoNotensammlung" << "Notensammlung";
        // Here and in the last two rows the spelling differs in case from the other names, because
        // resources have to be found regardless of upper and lower case.
        QTest::newRow("6 any case") << "rft_infonotizen" << "Notizen";
        QTest::newRow("7") << "RFT_InfoProgrammuebersicht" << "ZLS Klarventa 7 - Programmübersicht";
        QTest::newRow("8") << "RFT_InfoZLSFormularservice" << "ZLS Formularservice";
        QTest::newRow("9") << "RFT_InfoSchulempfehlung" << "Schullaufbahnempfehlung";
        QTest::newRow("10") << "RFT_InfoTextbausteine" << "Textbausteine";
        QTest::newRow("11") << "RFT_InfoVersetzung" << "Versetzung, Klassenwechsel, Abgang nach Schuljahrswechsel";
        QTest::newRow("12") << "RFT_InfoZensurenuebersichtKonferenz" << "Zensurenübersicht für Konferenz";
        QTest::newRow("13") << "RFT_InfoZeugnisseAnlegen" << "Neue Zeugnisse anlegen";
        QTest::newRow("14") << "RFT_INFOWILLKOMMEN" << "Willkommen bei ZLS Klarventa 7";
        QTest::newRow("15") << "rft_infoimportcsv" << "Datenimport aus Textdatei (*.txt, *.csv)";
    }
    void infoPages()
    {
        QFETCH(QString, resource);
        QFETCH(QString, heading);
        kvtest::ProgramGlobals globals;
        QString title;
        QString text;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            title = d->windowTitle();
            // Plain text drops the formatting of the page, so the heading can be compared as the
            // first characters of the text.
            text = d->findChild<QTextBrowser *>(QStringLiteral("wpt1"))->toPlainText();
            QTest::keyClick(d, Qt::Key_Escape);  // Esc closes with OK
            return d->result();
        });
        QVERIFY(ShowRTFMessage(resource, QStringLiteral(" Hilfe")));
        // The title is joined from a fixed part ending in a space and the caption " Hilfe" with
        // its own leading space, hence the two spaces.
        QCOMPARE(title, QStringLiteral("ZLS Klarventa 7 -  Hilfe"));
        // On a mismatch the first 80 characters are printed, enough to see which page was loaded
        // instead.
        QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
    }

    void missingInfoPage()
    {
        kvtest::ProgramGlobals globals;
        // No dialog answer is queued, since an unknown page must be reported as an error and
        // return false without opening the window.
        QVERIFY(!ShowRTFMessage(QStringLiteral("RFT_InfoGibtEsNicht"), QStringLiteral(" Hilfe")));
        QCOMPARE(kvtest::presenter().last().icon, ui::Icon::Error);
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), 0);
    }

    void infoPagePrinting()
    {
        kvtest::ProgramGlobals globals;
        TfrmZLRTFMessageWPT window;
        QVERIFY(window.Load(QStringLiteral("RFT_InfoNotizen"), QString()));
        // An empty caption passed to Load is replaced by " Hinweis".
        QCOMPARE(window.windowTitle(), QStringLiteral("ZLS Klarventa 7 -  Hinweis"));
        // Queued before the click because the button asks for the printer at once. The test checks
        // that the question came up exactly once, not what is printed.
        kvtest::presenter().answerPrinter(false);
        window.findChild<QPushButton *>(QStringLiteral("btPrint"))->click();
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Printer).size(), 1);
    }

    // The program's own presenter: question boxes with command links, Enter takes the default.
    void taskDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // The result counts buttons from 1, so Enter gives 2 for the second link, and 0 is left
        // for closing without a choice.
        QTest::newRow("Enter: second button") << int(Qt::Key_Return) << 2;
        QTest::newRow("Esc: no button") << int(Qt::Key_Escape) << 0;
    }
    void taskDialog()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        kvtest::ProgramGlobals globals;
        TZLPresenter real;
        ui::Presenter::install(&real);
        // Puts the test presenter back even when a comparison leaves the function early. The guard
        // is declared after "real" and so runs before it is destroyed, which keeps the installed
        // presenter from pointing at a dead object.
        auto restore = qScopeGuard([] { ui::Presenter::install(&kvtest::presenter()); });
        QStringList links;
        // ShowQuestionDialog blocks in its own event loop, so the timer is set beforehand and
        // fires inside that loop, when the box is the active modal window.
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            for (auto *link : box->findChildren<QCommandLinkButton *>())
                links << link->text();
            // The picture has to be taken before the key is sent, because the key closes the box.
            render(box, QStringLiteral("frage"));
            QTest::keyClick(box, Qt::Key(key));
        });
        // MsgText is applied to the name alone: its "<A&B>" is meant as text, while the <b> and
        // <br> around it are meant as markup.
        QCOMPARE(ShowQuestionDialog(nullptr, QStringLiteral("Datensicherung"),
                                    QStringLiteral("Die Datenbank <b>") + MsgText(QStringLiteral("Schule <A&B>"))
                                        + QStringLiteral("</b> wird geschlossen.<br><br>Vorher sichern?"),
                                    QStringLiteral("Ohne Datensicherung weiter"), QStringLiteral("Datensicherung anlegen")),
                 result);
        QCOMPARE(links, (QStringList{"Ohne Datensicherung weiter", "Datensicherung anlegen"}));
    }

    void windowsLookRight()
    {
        kvtest::ProgramGlobals globals;
        gProg->FDataBase = QStringLiteral("Musterschule");
        TZLSplashFRM splash;
        // A grab is measured in device pixels, so the size 464 x 171 holds for a screen scale of
        // 1.
        QCOMPARE(render(&splash, QStringLiteral("splash")).size(), QSize(464, 171));
        QCOMPARE(textOf(&splash, "lbStatus"), QStringLiteral("Programm wird gestartet...."));

        TfrmZLGetKennwort prompt;
        // For this and the following windows the test asks just that a picture came out; judging
        // the look is left to the saved images.
        QVERIFY(!render(&prompt, QStringLiteral("kennwort")).isNull());
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Bitte Kennwort eingeben"));
        TfrmZLPasswordGetDB db;
        // Filled in by hand, because the window is shown directly and not through GetDBPassword,
        // which otherwise supplies this line.
        db.findChild<QLabel *>(QStringLiteral("lbDataBase"))->setText(QStringLiteral("Datenbank: Musterschule"));
        QVERIFY(!render(&db, QStringLiteral("kennwort_db")).isNull());
        TfrmZLKennwortChange change;
        QVERIFY(!render(&change, QStringLiteral("kennwort_neu")).isNull());
        TfrmZLPasswordGetSQLite file;
        QVERIFY(!render(&file, QStringLiteral("kennwort_datei")).isNull());
        TfrmZLPInfoFRM about;
        about.Prepare(QString());
        QVERIFY(!render(&about, QStringLiteral("info")).isNull());
        TfrmZLRTFMessageWPT page;
        QVERIFY(page.Load(QStringLiteral("RFT_InfoProgrammuebersicht"), QStringLiteral(" Hilfe")));
        QVERIFY(!render(&page, QStringLiteral("infoseite")).isNull());
        TfrmKalender calendar;
        // A fixed day makes the month on show independent of the day the test runs.
        calendar.SetDate(QDate(2024, 3, 5));
        QVERIFY(!render(&calendar, QStringLiteral("kalender")).isNull());
        gProg->ShowWaitInfo(QStringLiteral("Daten werden gesichert"));
        // The wait window is reached through gProg, so it is rendered between ShowWaitInfo and
        // HideWaitInfo.
        QVERIFY(!render(gProg->WaitInfo(), QStringLiteral("warten")).isNull());
        gProg->HideWaitInfo();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// in the same file.
KV_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
