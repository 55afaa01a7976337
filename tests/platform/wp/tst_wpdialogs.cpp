/*
 * Drives the word processor's dialogs without a user and checks what they leave in the editor's
 * document. A test fills an Editor, hands the presenter a function that sets the dialog's controls
 * by object name and returns the dialog's result, and then calls the dialog function. The answer
 * must be in place before that call, since the call comes back with the outcome. Lengths entered
 * in centimetres or points are compared in the document's units: pixels at 96 per inch for
 * formats, twips for the page. The spelling tests also use state that outlives an editor, the
 * shared checker and the spelling options.
 */
#include "platform/wp/Builder.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Spelling.h"
#include "support/TestApp.h"
#include "DialogChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScopeGuard>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextTable>

using namespace wp;
using wptest::child;
using wptest::keep;

// Qt Test runs the private slots as separate tests. The tests build their own Editor, so no text
// or format passes from one to the next, but what is set on the shared checker or through
// setSpellOptions() does stay.
class TestWpDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontAndParagraph()
    {
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("Ein Absatz"));
        QTextCursor c(e.document());
        // The font goes to the selection, so the paragraph is selected first; the paragraph dialog
        // further down works on the block that holds the cursor.
        c.select(QTextCursor::BlockUnderCursor);
        e.setTextCursor(c);
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *f = qobject_cast<QFontDialog *>(d);
            QFont font(QStringLiteral("Liberation Serif"), 14);
            font.setBold(true);
            f->setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        QVERIFY(fontDialog(nullptr, e));
        // find() returns a cursor whose position is behind the match, and charFormat() describes
        // the character before that position, here the z of "Absatz".
        const QTextCharFormat cf = e.document()->find(QStringLiteral("Absatz")).charFormat();
        QCOMPARE(cf.fontPointSize(), 14.0);
        QVERIFY(cf.fontWeight() >= QFont::Bold);

        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            // Index 1 is centred, as the check below shows. The other two values have numbers that
            // convert exactly: 2.54 cm is one inch and so 96 pixels, and 12 points are 12 / 72 *
            // 96 = 16 pixels.
            child<QComboBox>(d, "cbAusrichtung")->setCurrentIndex(1);
            child<QDoubleSpinBox>(d, "eEinzugLinks")->setValue(2.54);
            child<QDoubleSpinBox>(d, "eAbstandNach")->setValue(12);
            return int(QDialog::Accepted);
        });
        QVERIFY(paragraphDialog(nullptr, e));
        const QTextBlockFormat bf = e.document()->begin().blockFormat();
        // alignment() may carry vertical flags as well, so it is masked down to the horizontal
        // part before the comparison.
        QCOMPARE(bf.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(bf.leftMargin(), 96.0);
        QCOMPARE(bf.bottomMargin(), 16.0);
        // cancelled: nothing changes
        kvtest::presenter().answerDialog([](QDialog *d) {
            // A different alignment is chosen before cancelling. A dialog that wrote its values as
            // they change, not on acceptance, would leave the paragraph other than centred.
            child<QComboBox>(d, "cbAusrichtung")->setCurrentIndex(2);
            return int(QDialog::Rejected);
        });
        QVERIFY(!paragraphDialog(nullptr, e));
        QCOMPARE(e.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    void tabsAndBorders()
    {
        Editor e;
        Builder b(e.wpDocument());
        b.text(QStringLiteral("Text")).paragraph().table(2, 2);
        // The builder has gone on into the table, so the cursor is put back on the first
        // paragraph, whose tab stops are read below.
        e.setTextCursor(QTextCursor(e.document()->begin()));
        QString firstTab;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            // The stops are added in falling order, 5 cm and then 2 cm, to prove that the dialog
            // sorts them: the first list entry must read "2.00 cm", and the comma-aligned 5 cm
            // stop must be number 1 in the paragraph's format.
            child<QDoubleSpinBox>(d, "eTabPosition")->setValue(5.0);
            child<QComboBox>(d, "cbTabArt")->setCurrentIndex(3);
            child<QPushButton>(d, "btHinzufuegen")->click();
            child<QDoubleSpinBox>(d, "eTabPosition")->setValue(2.0);
            child<QPushButton>(d, "btHinzufuegen")->click();
            // The entry's text is copied out while the dialog exists; the checks run after the
            // dialog function has returned.
            firstTab = child<QListWidget>(d, "lbTabs")->item(0)->text();
            return int(QDialog::Accepted);
        });
        QVERIFY(tabsDialog(nullptr, e));
        QCOMPARE(firstTab, QStringLiteral("2.00 cm"));
        const auto tabs = e.document()->begin().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.at(1).type, QTextOption::DelimiterTab);
        QCOMPARE(tabs.at(1).delimiter, QLatin1Char(','));

        QTextTable *table = tables(e.wpDocument()).first();
        // The cursor's cell decides what is shaded. The border width goes to the whole table (1.5
        // points are 1.5 / 72 * 96 = 2 pixels), while the background goes to cell 1,1 and leaves
        // cell 0,0 without a brush.
        e.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            child<QDoubleSpinBox>(d, "eRahmenBreite")->setValue(1.5);
            child<QCheckBox>(d, "cbSchattierung")->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(bordersDialog(nullptr, e));
        QCOMPARE(table->format().border(), 2.0);
        QVERIFY(table->cellAt(1, 1).format().background().style() != Qt::NoBrush);
        QCOMPARE(table->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    }

    void pageSetup()
    {
        Editor e;
        Builder(e.wpDocument()).text(QStringLiteral("x"));
        QString paper;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            // Read before anything is changed, so this is the paper the dialog offers for a new
            // document.
            paper = child<QComboBox>(d, "cbPapier")->currentText();
            child<QComboBox>(d, "cbAusrichtung")->setCurrentIndex(1);
            child<QDoubleSpinBox>(d, "eRandLinks")->setValue(3.0);
            return int(QDialog::Accepted);
        });
        QVERIFY(pageSetupDialog(nullptr, e));
        QCOMPARE(paper, QStringLiteral("A4"));
        QVERIFY(e.wpDocument().pageSetup().landscape);
        // 3.0 cm / 2.54 * 1440 is 1700.8 twips, rounded to 1701.
        QCOMPARE(e.wpDocument().pageSetup().marginLeft, 1701);
        QVERIFY(e.document()->pageSize().width() > e.document()->pageSize().height());
        // margins that leave no room are refused with a message
        kvtest::presenter().answerDialog([](QDialog *d) {
            // 20 cm on both sides make 40 cm, more than the 29.7 cm an A4 page has across in
            // landscape. The dialog is accepted, so the refusal comes from the check of the
            // values, and the margin of 1701 twips from the first round has to survive it.
            child<QDoubleSpinBox>(d, "eRandLinks")->setValue(20);
            child<QDoubleSpinBox>(d, "eRandRechts")->setValue(20);
            return int(QDialog::Accepted);
        });
        QVERIFY(!pageSetupDialog(nullptr, e));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Die Ränder sind zu groß"));
        QCOMPARE(e.wpDocument().pageSetup().marginLeft, 1701);
        QVERIFY(kvtest::presenter().problems().isEmpty());
    }

    void stylesSymbolTable()
    {
        Editor e;
        Style heading;
        heading.name = QStringLiteral("Überschrift");
        heading.charFormat.setFontPointSize(16);
        // The style must be in the document before the dialog opens, because the list there is
        // filled from the document: with the one created in the dialog it comes to two.
        e.wpDocument().setStyle(heading);
        Builder(e.wpDocument()).text(QStringLiteral("Titel"));
        // The symbol is inserted at the cursor. From the end of the text it lands behind "Titel",
        // which the check for "Titel§" relies on.
        e.moveCursor(QTextCursor::End);
        int listed = 0;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            child<QLineEdit>(d, "eVorlageName")->setText(QStringLiteral("Eigene"));
            child<QPushButton>(d, "btNeu")->click();
            auto *list = child<QListWidget>(d, "lbVorlagen");
            listed = list->count();
            // Row 0 is "Überschrift", although "Eigene" was added last and its button was just
            // clicked. Accepting applies the selected row's style to the paragraph: its name goes
            // into the block format and its 16 points into the text.
            list->setCurrentRow(0);
            return int(QDialog::Accepted);
        });
        QVERIFY(stylesDialog(nullptr, e));
        QCOMPARE(listed, 2);
        QVERIFY(e.wpDocument().style(QStringLiteral("Eigene")));
        QCOMPARE(e.document()->begin().blockFormat().stringProperty(StyleNameProperty), QStringLiteral("Überschrift"));
        QCOMPARE(e.document()->find(QStringLiteral("Titel")).charFormat().fontPointSize(), 16.0);

        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            auto *grid = child<QListWidget>(d, "lbSymbole");
            grid->setCurrentRow(0);
            return int(QDialog::Accepted);
        });
        QVERIFY(symbolDialog(nullptr, e));
        QVERIFY(e.document()->toPlainText().endsWith(QStringLiteral("Titel§")));

        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            // Columns and rows get different numbers, 4 and 3, so that a mix-up of the two would
            // show in the table's size.
            child<QSpinBox>(d, "eSpalten")->setValue(4);
            child<QSpinBox>(d, "eZeilen")->setValue(3);
            return int(QDialog::Accepted);
        });
        QVERIFY(insertTableDialog(nullptr, e));
        // value(0) gives a null pointer for an empty list where first() would not be allowed, so a
        // table that was not inserted fails the next check and does not crash the test.
        QTextTable *t = tables(e.wpDocument()).value(0);
        QVERIFY(t);
        QCOMPARE(t->rows(), 3);
        QCOMPARE(t->columns(), 4);
        // not in a protected form
        e.setFormProtection(true);
        // The answer would accept the dialog, so a false result can't be put down to a cancelled
        // one.
        kvtest::presenter().answerDialog([](QDialog *) { return int(QDialog::Accepted); });
        QVERIFY(!insertTableDialog(nullptr, e));
    }

    // "Rechtschreibprüfung": each unknown word selected with suggestions; change, pass
    // over, take into the dictionary; under form protection only the fields' words.
    void spellCheck()
    {
        if (!SpellChecker::sharedGerman())
            QSKIP("no German dictionary installed");
        Editor e;
        Builder b(e.wpDocument());
        b.text(QStringLiteral("Der Schulhoof ist groß. ")).field(QStringLiteral("Text_Bemerkungen@zeugnis"),
                                                              QStringLiteral("Das Kind lisst gern Bücherr und Zzyqx."));
        b.paragraph().text(QStringLiteral("Zuletzt ein Fehlerr."));
        // The check runs from the cursor onwards; from the start of the text the words come up in
        // the order they are written.
        e.setTextCursor(QTextCursor(e.document()));
        QStringList gezeigt;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            auto *wort = child<QLineEdit>(d, "eWort");
            // Notes the word on show and then clicks. The order matters, because the click moves
            // the dialog on to the next unknown word and overwrites the line edit.
            auto weiter = [&](const char *knopf) {
                gezeigt << wort->text();
                child<QPushButton>(d, knopf)->click();
            };
            // QVERIFY and QCOMPARE leave the function they stand in with a plain return, which
            // does not compile in a lambda that returns int. They are therefore wrapped in small
            // lambdas without a result; a failure is recorded and the dialog's answer carries on.
            [&] { QVERIFY(child<QListWidget>(d, "lbVorschlaege")->count() > 0); }();
            weiter("btIgnorieren");                                    // Schulhoof
            child<QLineEdit>(d, "eErsetzen")->setText(QStringLiteral("liest"));
            weiter("btAendern");                                       // lisst
            // Choosing a suggestion copies it into the replacement field. The text typed next
            // overrides it, so the result doesn't depend on how the installed dictionary ranks its
            // suggestions.
            child<QListWidget>(d, "lbVorschlaege")->setCurrentRow(0);
            [&] { QCOMPARE(child<QLineEdit>(d, "eErsetzen")->text(), child<QListWidget>(d, "lbVorschlaege")->item(0)->text()); }();
            child<QLineEdit>(d, "eErsetzen")->setText(QStringLiteral("Bücher"));
            weiter("btAendern");                                       // Bücherr
            weiter("btHinzufuegen");                                   // Zzyqx
            weiter("btAlleIgnorieren");                                // Fehlerr
            // After the fifth word nothing is left: the label carries the closing message, which
            // becomes the sixth entry of the list, and the change button is disabled.
            gezeigt << child<QLabel>(d, "lbWort")->text();
            [&] { QVERIFY(!child<QPushButton>(d, "btAendern")->isEnabled()); }();
            return int(QDialog::Accepted);
        });
        QVERIFY(spellCheckDialog(nullptr, e));
        QCOMPARE(gezeigt, (QStringList{QStringLiteral("Schulhoof"), QStringLiteral("lisst"), QStringLiteral("Bücherr"),
                                       QStringLiteral("Zzyqx"), QStringLiteral("Fehlerr"),
                                       QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen.")}));
        // Both replacements land inside the field, and the field is still found by its name with
        // its text whole. The word that was added to the dictionary stays as written.
        QCOMPARE(fieldText(e.wpDocument(), QStringLiteral("Text_Bemerkungen@zeugnis")).value_or(QString()),
                 QStringLiteral("Das Kind liest gern Bücher und Zzyqx."));
        QVERIFY(e.isModified());
        QVERIFY(SpellChecker::sharedGerman()->isCorrect(QStringLiteral("Zzyqx")));

        // Under form protection the template's own text is passed over.
        e.setFormProtection(true);
        e.setTextCursor(QTextCursor(e.document()));
        gezeigt.clear();
        kvtest::presenter().answerDialog([&](QDialog *d) {
            // One entry that is empty is expected, not an empty list: the dialog did open, but had
            // no word to show. The field's words are correct or in the dictionary by now, and the
            // wrong words outside the field do not count under protection.
            gezeigt << child<QLineEdit>(d, "eWort")->text();
            return int(QDialog::Accepted);
        });
        QVERIFY(spellCheckDialog(nullptr, e));
        QCOMPARE(gezeigt, QStringList{QString()});
    }

    // "Rechtschreibprüfung Einstellungen": checking while typing off and on, and words in
    // capitals passed over by every check.
    void spellSettings()
    {
        const auto checker = SpellChecker::sharedGerman();
        if (!checker)
            QSKIP("no German dictionary installed");
        // The options are global to the process. The guard puts the defaults back even when a
        // failed check returns early, so later tests don't run with capitals passed over.
        const auto zurueck = qScopeGuard([] { setSpellOptions(SpellOptions()); });
        Editor e;
        QVERIFY(e.setSpellChecking(true));
        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            child<QCheckBox>(d, "cbWaehrendEingabe")->setChecked(false);
            child<QCheckBox>(d, "cbGrossbuchstaben")->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(spellSettingsDialog(nullptr, e));
        QVERIFY(!e.spellChecking());
        QVERIFY(!spellOptions().whileTyping);
        QVERIFY(spellOptions().ignoreUpperCase);
        // With capitals passed over, "QXZW" is skipped and "Qxzw" remains, giving 1; "und" is
        // correct. Once the option is off again the same text gives 2.
        QCOMPARE(misspelledWords(*checker, QStringLiteral("QXZW und Qxzw")).size(), 1);
        // Cancelled: nothing changes.
        kvtest::presenter().answerDialog([](QDialog *d) {
            // Both boxes are set to the opposite of what holds, so any value that got through in
            // spite of the cancelling would be noticed.
            child<QCheckBox>(d, "cbWaehrendEingabe")->setChecked(true);
            child<QCheckBox>(d, "cbGrossbuchstaben")->setChecked(false);
            return int(QDialog::Rejected);
        });
        QVERIFY(!spellSettingsDialog(nullptr, e));
        QVERIFY(!e.spellChecking());
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QCheckBox>(d, "cbWaehrendEingabe")->setChecked(true);
            child<QCheckBox>(d, "cbGrossbuchstaben")->setChecked(false);
            return int(QDialog::Accepted);
        });
        QVERIFY(spellSettingsDialog(nullptr, e));
        QVERIFY(e.spellChecking());
        QCOMPARE(misspelledWords(*checker, QStringLiteral("QXZW und Qxzw")).size(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output is
// included here, after the definition it needs to see.
KV_TEST_MAIN(TestWpDialogs)
#include "tst_wpdialogs.moc"
