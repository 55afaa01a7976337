/*
 * Runs the dialogs around the word-processing editor without a user and checks what they leave
 * behind. A function queued at the scripted presenter plays the user: it gets the open dialog,
 * reads or sets widgets by object name and returns the dialog result. The answers have to be
 * queued before the call that opens the dialog, because they are used up while that call is still
 * running. Afterwards the checks look at the global view options, the document variables, the
 * table formats and the editor's modified flag. Options and presenter outlive a test, so both are
 * reset before the next one.
 */
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Tables.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextTable>

namespace {

// With KV_KEEP_PNG set to a folder, saves the dialog there as a picture. The file is named after
// the dialog, so when two tests show the same dialog the later picture replaces the earlier one.
void keep(QDialog *d)
{
    if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
        d->grab().save(qEnvironmentVariable("KV_KEEP_PNG") + QLatin1Char('/') + d->objectName() + QStringLiteral(".png"));
}

template <typename W>
W *child(QDialog *d, const char *name)
{
    return d->findChild<W *>(QString::fromLatin1(name));
}

QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

}  // namespace

class TestZLWPTDialoge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without this reset, options accepted in one test would be the starting values of the next,
    // and a check such as ShowCR being false would depend on the order of the tests.
    void init()
    {
        WPTAnsichtOptionen = TWPTAnsichtOptionen();
        kvtest::presenter().clear();
    }
    void cleanup() { QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join(u'|'))); }

    // The defaults button fills the boxes and leaves the options alone until the dialog is
    // accepted. ShowCR shows it: the button ticks it, as the next test proves, but after Cancel it
    // is still false. ShowToolbar likewise stays true although its box was cleared.
    void optionsDefaultsThenCancelChangeNothing()
    {
        wp::Editor editor;
        kvtest::presenter().answerDialog([](QDialog *d) {
            keep(d);
            child<QCheckBox>(d, "cbShowToolbar")->setChecked(false);
            child<QPushButton>(d, "btStandardwerte")->click();
            return int(QDialog::Rejected);
        });
        // Answers the question that the click on btStandardwerte raises inside the function above;
        // button 1 agrees to the reset.
        kvtest::presenter().answerButton(1);
        QVERIFY(!ShowWPTOptions(nullptr, &editor));
        QCOMPARE(WPTAnsichtOptionen.ShowCR, false);
        QCOMPARE(WPTAnsichtOptionen.ShowToolbar, true);
        QVERIFY(!editor.isModified());
        const auto questions = kvtest::presenter().shown(kvtest::Shown::Message);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].instruction, QStringLiteral("Einstellungen zurücksetzen"));
    }

    // Fields, bookmarks and quotes start at the opposite of their defaults, so a box the button
    // missed would show: the first two go from on to off, the quotes from off to on.
    void optionsDefaultsThenOk()
    {
        wp::Editor editor;
        WPTAnsichtOptionen.ShowFields = true;
        WPTAnsichtOptionen.ShowBookmarks = true;
        WPTAnsichtOptionen.ShowToolbar = false;
        WPTAnsichtOptionen.KorrektAnfuehrungszeichen = false;
        // Starts at the value that fails, so the check below also notices a function that did not
        // run.
        bool toolbarShown = true;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            toolbarShown = child<QCheckBox>(d, "cbShowToolbar")->isChecked();
            child<QPushButton>(d, "btStandardwerte")->click();
            return int(QDialog::Accepted);
        });
        kvtest::presenter().answerButton(1);
        QVERIFY(ShowWPTOptions(nullptr, &editor));
        QVERIFY(!toolbarShown);
        QVERIFY(WPTAnsichtOptionen.ShowCR && WPTAnsichtOptionen.ShowSPC && WPTAnsichtOptionen.ShowGridlines &&
                WPTAnsichtOptionen.KorrektAnfuehrungszeichen);
        QVERIFY(!WPTAnsichtOptionen.ShowFields && !WPTAnsichtOptionen.ShowBookmarks);
        // The toolbar is the exception: the button leaves its box as it was opened, here cleared,
        // instead of ticking it.
        QVERIFY(!WPTAnsichtOptionen.ShowToolbar);
        QVERIFY(editor.isModified());
        QVERIFY(editor.typographicQuotes());
        QVERIFY(!editor.viewMarks().fields);
        // the question declined: the boxes stay
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "btStandardwerte")->click();
            return int(QDialog::Accepted);
        });
        kvtest::presenter().answerButton(2);
        WPTAnsichtOptionen.ShowCR = false;
        QVERIFY(ShowWPTOptions(nullptr, nullptr));
        QVERIFY(!WPTAnsichtOptionen.ShowCR);
    }

    // An inserted choice text is an anchor: its visible text is the default, its reference holds
    // the list of choices. The first round leaves the list out, the second fills it in.
    void choiceText()
    {
        wp::Editor editor;
        wp::Builder(editor.wpDocument()).text(QStringLiteral("Ergebnis: "));
        editor.moveCursor(QTextCursor::End);
        QString caption, label1, label2;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            caption = d->windowTitle();
            label1 = child<QLabel>(d, "lbText")->text();
            label2 = child<QLabel>(d, "lbLink")->text();
            child<QLineEdit>(d, "edText")->setText(QStringLiteral("Guten Tag"));
            return int(QDialog::Accepted);
        });
        // Accepting is not enough here: without choices the call returns false and the text stays
        // as it was.
        QVERIFY(!InsertAuswahltext(editor));
        QCOMPARE(caption, QStringLiteral("Auswahltext einfügen"));
        QCOMPARE(label1, QStringLiteral("Standardtext"));
        QCOMPARE(label2, QStringLiteral("Auswahlmöglichkeiten (durch Komma getrennt)"));
        QCOMPARE(editor.document()->toPlainText(), QStringLiteral("Ergebnis: "));
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "edText")->setText(QStringLiteral("Guten Tag"));
            child<QLineEdit>(d, "edLink")->setText(QStringLiteral("Hallo, Tach, \"Moin Moin\", \"Guten Abend\""));
            return int(QDialog::Accepted);
        });
        QVERIFY(InsertAuswahltext(editor));
        // The cursor returned by find() selects the match, and charFormat() describes the
        // character before its position, so this is the format of the last letter of the inserted
        // text.
        const QTextCharFormat f = editor.document()->find(QStringLiteral("Guten Tag")).charFormat();
        QVERIFY(f.isAnchor());
        // Blanks after a comma fall away and quotation marks hold words together without becoming
        // part of them: the typed list gives four choices, among them Moin Moin with its inner
        // blank.
        QCOMPARE(wp::splitChoices(f.anchorHref()),
                 (QStringList{QStringLiteral("Hallo"), QStringLiteral("Tach"), QStringLiteral("Moin Moin"), QStringLiteral("Guten Abend")}));
        QVERIFY(editor.isModified());
    }

    // The two boxes reach different places. Widow control is a setting of the whole editor, while
    // keeping with the next paragraph is written into the format of the paragraphs touched by the
    // selection and also switches on keepRules in the pagination options.
    void breakControl()
    {
        wp::Editor editor;
        wp::Builder(editor.wpDocument()).text(QStringLiteral("eins")).paragraph().text(QStringLiteral("zwei")).paragraph().text(QStringLiteral("drei"));
        QTextCursor c(editor.document());
        // The selection runs from behind the first letter of eins to the end of zwei, positions 1
        // to 9. The first paragraph is thus covered in part and still has to be changed.
        c.setPosition(1);
        c.setPosition(editor.document()->find(QStringLiteral("zwei")).selectionEnd(), QTextCursor::KeepAnchor);
        editor.setTextCursor(c);
        bool widowShown = false;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            widowShown = child<QCheckBox>(d, "cbAbsatzkontrolle")->isChecked();
            child<QCheckBox>(d, "cbAbsatzkontrolle")->setChecked(false);
            child<QCheckBox>(d, "cbNichtTrennen")->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowAbsatzkontrolle(editor));
        QVERIFY(widowShown);
        QVERIFY(!editor.widowControl());
        QVERIFY(editor.paginationOptions().keepRules);
        QTextBlock b = editor.document()->begin();
        QVERIFY(b.blockFormat().boolProperty(wp::KeepWithNextProperty));
        QVERIFY(b.next().blockFormat().boolProperty(wp::KeepWithNextProperty));
        QVERIFY(!b.next().next().blockFormat().boolProperty(wp::KeepWithNextProperty));
        // the dialog shows the current paragraph's state; cancelling changes nothing
        editor.setTextCursor(QTextCursor(b));
        bool keepShown = false;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keepShown = child<QCheckBox>(d, "cbNichtTrennen")->isChecked();
            child<QCheckBox>(d, "cbNichtTrennen")->setChecked(false);
            return int(QDialog::Rejected);
        });
        QVERIFY(!ShowAbsatzkontrolle(editor));
        QVERIFY(keepShown);
        QVERIFY(b.blockFormat().boolProperty(wp::KeepWithNextProperty));
    }

    void documentVariable()
    {
        wp::Editor editor;
        QString caption;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            caption = d->windowTitle();
            child<QLineEdit>(d, "edName")->setText(QStringLiteral("ZGA"));
            child<QLineEdit>(d, "edWert")->setText(QStringLiteral("AB"));
            return int(QDialog::Accepted);
        });
        QVERIFY(SetRTFVariableDialog(editor));
        QCOMPARE(caption, QStringLiteral(" Dokumentvariable einfügen"));
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("ZGA")), QStringLiteral("AB"));
        QVERIFY(editor.isModified());
        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "edName")->setText(QStringLiteral("ZGA"));
            child<QLineEdit>(d, "edWert")->setText(QStringLiteral("X"));
            return int(QDialog::Rejected);
        });
        QVERIFY(!SetRTFVariableDialog(editor));
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("ZGA")), QStringLiteral("AB"));
    }

    // The variable names a picture that the folder does not hold, so the list offers its empty
    // entry alone. Accepting that unchanged clears the background instead of keeping the lost
    // name.
    void backgroundWithoutPictures()
    {
        kvtest::CaseFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Bilder")));
        wp::Editor editor;
        SetRTFVariable(editor.wpDocument(), QStringLiteral("HG"), QStringLiteral("weg.png;1;2;3;4"));
        QStringList listed;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            listed = items(child<QComboBox>(d, "eWasserzeichenFile"));
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowFormularhintergrund(editor, folder.file(QStringLiteral("Bilder"))));
        QCOMPARE(listed, QStringList{QStringLiteral("<kein>")});
        // Presence and value are checked apart: the variable remains in the document with an empty
        // value and is not removed.
        QVERIFY(editor.wpDocument().hasVariable(QStringLiteral("HG")));
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("HG")), QString());
        QVERIFY(editor.isModified());
    }

    // A frame is given as left, top, right and bottom. A single edge of 0 gives up the whole
    // frame: with 100, 100, 100 and 0 the variable RM4 ends up empty, although three edges had a
    // value.
    void backgroundPictureAndFrame_data()
    {
        QTest::addColumn<QList<int>>("frame");
        QTest::addColumn<QString>("rm4");
        QTest::newRow("one edge 0") << QList<int>{100, 100, 100, 0} << QString();
        QTest::newRow("all edges") << QList<int>{100, 100, 100, 100} << QStringLiteral("100;100;100;100");
    }
    void backgroundPictureAndFrame()
    {
        QFETCH(QList<int>, frame);
        QFETCH(QString, rm4);
        kvtest::CaseFolder folder;
        // The content is a single letter, as the test needs names and no pictures. The text file
        // must be missing from the list, and Logo.bmp must come before Wappen.png although it is
        // written last.
        folder.write(QStringLiteral("Bilder/Wappen.png"), "x");
        folder.write(QStringLiteral("Bilder/notiz.txt"), "x");
        folder.write(QStringLiteral("Bilder/Logo.bmp"), "x");
        wp::Editor editor;
        SetRTFVariable(editor.wpDocument(), QStringLiteral("RM4"), QStringLiteral("200;150;100;150"));
        QStringList listed;
        QList<int> shownFrame;
        bool widthEnabled = true;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            auto *file = child<QComboBox>(d, "eWasserzeichenFile");
            listed = items(file);
            for (const char *name : {"eRahmenLinks", "eRahmenOben", "eRahmenRechts", "eRahmenUnten"})
                shownFrame.append(child<QSpinBox>(d, name)->value());
            file->setCurrentText(QStringLiteral("Wappen.png"));
            child<QSpinBox>(d, "eWasserzeichenX")->setValue(100);
            child<QSpinBox>(d, "eWasserzeichenY")->setValue(200);
            child<QSpinBox>(d, "eWasserzeichenB")->setValue(500);
            child<QSpinBox>(d, "eWasserzeichenH")->setValue(600);
            const char *names[] = {"eRahmenLinks", "eRahmenOben", "eRahmenRechts", "eRahmenUnten"};
            for (int i = 0; i < 4; ++i)
                child<QSpinBox>(d, names[i])->setValue(frame[i]);
            widthEnabled = child<QSpinBox>(d, "eRahmenBreite")->isEnabled();
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowFormularhintergrund(editor, folder.file(QStringLiteral("Bilder"))));
        QCOMPARE(listed, (QStringList{QStringLiteral("<kein>"), QStringLiteral("Logo.bmp"), QStringLiteral("Wappen.png")}));
        QCOMPARE(shownFrame, (QList<int>{200, 150, 100, 150}));
        QVERIFY(!widthEnabled);
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("HG")), QStringLiteral("Wappen.png;100;200;500;600"));
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("RM4")), rm4);
    }

    // A picture need not lie in the picture folder: one beside the document is found too, and
    // upper and lower case make no difference, since siegel.png answers to SIEGEL.PNG. The entry
    // then stays selected and the variable keeps its spelling.
    void backgroundBesideTheDocumentIsKept()
    {
        kvtest::CaseFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Bilder")));
        const QString picture = folder.write(QStringLiteral("Vorlagen/siegel.png"), "x");
        wp::Editor editor;
        editor.wpDocument().setFileName(QFileInfo(picture).absolutePath() + QStringLiteral("/zeugnis.kvz"));
        SetRTFVariable(editor.wpDocument(), QStringLiteral("HG"), QStringLiteral("SIEGEL.PNG;10;20;30;40"));
        QString shown;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            shown = child<QComboBox>(d, "eWasserzeichenFile")->currentText();
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowFormularhintergrund(editor, folder.file(QStringLiteral("Bilder"))));
        QCOMPARE(shown, QStringLiteral("SIEGEL.PNG"));
        QCOMPARE(GetRTFVariable(editor.wpDocument(), QStringLiteral("HG")), QStringLiteral("SIEGEL.PNG;10;20;30;40"));
    }

    void tableProperties()
    {
        wp::Editor editor;
        wp::Builder b(editor.wpDocument());
        b.text(QStringLiteral("vorher")).paragraph().table(2, 3, QStringLiteral("TBL")).cell(1, 1).text(QStringLiteral("x")).endTable();
        // The start of the text is in the paragraph before the table, so the call must give its
        // message without opening a dialog.
        editor.moveCursor(QTextCursor::Start);
        QVERIFY(!ShowTabelleneigenschaften(nullptr, editor));
        QCOMPARE(kvtest::presenter().last().instruction, QStringLiteral("Keine Tabelle ausgewählt"));
        QCOMPARE(kvtest::presenter().last().content, QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabelle"));

        QTextTable *table = wp::tables(editor.wpDocument()).first();
        editor.setTextCursor(table->cellAt(1, 1).firstCursorPosition());
        // no width and "zentriert" with the width left at 0: no alignment is written
        QString name;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            keep(d);
            name = child<QLineEdit>(d, "eTableName")->text();
            child<QComboBox>(d, "cbTableBoxAlign")->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowTabelleneigenschaften(nullptr, editor));
        QCOMPARE(name, QStringLiteral("TBL"));
        QVERIFY(!(table->format().alignment() & Qt::AlignHCenter));

        kvtest::presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "eTableName")->setText(QStringLiteral("AKTB_Neu"));
            child<QDoubleSpinBox>(d, "eTableWidth")->setValue(10);
            child<QComboBox>(d, "cbTableBoxAlign")->setCurrentIndex(2);
            child<QDoubleSpinBox>(d, "eCellWidth")->setValue(2.5);
            child<QComboBox>(d, "cbVertAlign")->setCurrentIndex(1);
            child<QDoubleSpinBox>(d, "eRowHeight")->setValue(1.5);
            child<QComboBox>(d, "cbRowheightFormat")->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        QVERIFY(ShowTabelleneigenschaften(nullptr, editor));
        QCOMPARE(wp::tableName(table), QStringLiteral("AKTB_Neu"));
        QCOMPARE(table->format().width().type(), QTextLength::FixedLength);
        // Text lengths are in pixels. At 96 pixels and 1440 twips to the inch a pixel is 15 twips,
        // so 10 cm are about 378 pixels or 5669 twips; rounding takes up the fraction.
        QCOMPARE(qRound(table->format().width().rawValue() * 15), CmToTwips(10));
        QVERIFY(table->format().alignment() & Qt::AlignRight);
        QCOMPARE(qRound(table->format().columnWidthConstraints().at(1).rawValue() * 15), CmToTwips(2.5));
        QCOMPARE(table->cellAt(1, 1).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
        // The cell above keeps its alignment, so the value went to the cell with the cursor and
        // not to the column.
        QCOMPARE(table->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignNormal);
        bool exact = false;
        // exact reports the chosen height format. Row 0 was not touched and gives 0, which stands
        // for a row without a set height.
        QCOMPARE(wp::rowHeight(table, 1, &exact), CmToTwips(1.5));
        QVERIFY(exact);
        QCOMPARE(wp::rowHeight(table, 0), 0);
        QVERIFY(editor.isModified());
        // the dialog shows the values back
        double width = 0, height = 0;
        int box = -1, valign = -1;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            width = child<QDoubleSpinBox>(d, "eTableWidth")->value();
            height = child<QDoubleSpinBox>(d, "eRowHeight")->value();
            box = child<QComboBox>(d, "cbTableBoxAlign")->currentIndex();
            valign = child<QComboBox>(d, "cbVertAlign")->currentIndex();
            return int(QDialog::Rejected);
        });
        QVERIFY(!ShowTabelleneigenschaften(nullptr, editor));
        QCOMPARE(width, 10.0);
        QCOMPARE(height, 1.5);
        QCOMPARE(box, 2);
        QCOMPARE(valign, 1);
    }
};

KV_TEST_MAIN(TestZLWPTDialoge)
#include "tst_zlwptdialoge.moc"
