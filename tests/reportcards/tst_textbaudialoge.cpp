/*
 * Runs the text module dialogs against a database filled anew in the test: code entry, table
 * picker, edit dialog and the picker window beside an editor. A modal dialog blocks its caller, so
 * the test first hands presenter().answerDialog() a callback that works the widgets and returns
 * the dialog result; then it makes the call that opens the dialog and compares return value, store
 * and database. The picker window is not modal and is driven directly through its members. Tests
 * share gTextbausteine, gSchueler, the window pointer and the remembered bounds, so they set what
 * they rely on.
 */
#include "TextbauDB.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "records/ZLSchueler.h"
#include "reportcards/ZLTextbauGrid.h"
#include "reportcards/fTBEditEx.h"
#include "reportcards/fTBNummer.h"
#include "reportcards/fTBSelect.h"
#include "reportcards/fTBSelectZeugnis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

using namespace kvtest;

namespace {

// Searches from row 1, since row 0 is the header, and returns the first row whose code matches
// exactly, case included. Callers pass the result straight on as a row number, so the code has to
// be in the grid; -1 means it is not.
int rowOf(ui::StringGrid *grid, const QString &code)
{
    for (int r = 1; r < grid->grid()->gridRows(); ++r)
        if (grid->grid()->cell(r, tbgrid::ColKZ) == code)
            return r;
    return -1;
}

// Emits the view's signal itself instead of simulating mouse events, so the row need not be
// scrolled into view. The row is made current first, as a real double-click would leave it.
void doubleClickRow(ui::StringGrid *grid, int row)
{
    grid->setCurrentCell(row, tbgrid::ColKZ);
    Q_EMIT grid->doubleClicked(grid->grid()->cellIndex(row, tbgrid::ColKZ));
}

}  // namespace

class TestTextbauDialoge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after every test function and again after every data row, also when the
    // test failed, so one row's leftovers do not reach the next.
    void cleanup()
    {
        presenter().clear();
        // The pointer becomes null by itself once the window is gone, which picker() waits for; a
        // window still open is deleted here.
        if (frmTBSelectZeugnis)
            delete frmTBSelectZeugnis.data();
        // The function returns a reference to the stored rectangle. A null one means that no
        // bounds are remembered, so the next picker opens without them.
        tbgrid::rememberedBounds() = QRect();
    }

    // ------------------------------------------------------------ code dialog

    void codeEingabe_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("blank") << "K1 K2" << "K1+K2";
        QTest::newRow("comma") << "K1,K2" << "K1+K2";
        // Six different separators (hyphen, period, slash, tab, exclamation mark, asterisk)
        // between seven codes each become one plus sign. The \t is the tab; the e after it is
        // already the next code.
        QTest::newRow("separators") << "a-b.c/d\te!f*g" << "a+b+c+d+e+f+g";
        // Letters of either case, digits, the underscore and a plus sign already typed pass
        // through unchanged.
        QTest::newRow("kept") << "Ab_3+x" << "Ab_3+x";
    }
    void codeEingabe()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QCOMPARE(TBCodeEingabe(typed), code);
    }

    void codeDialog_data() { addEngineRows(); }
    void codeDialog()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("K1"), QStringLiteral("<Er/Sie> liest."));
        s.add(QStringLiteral("K2"), QStringLiteral("<Er/Sie> rechnet."));
        *gSchueler = TZLSchueler();
        // The gender decides which side of <Er/Sie> is used: M gives "Er" in the text expected
        // below, W gives "Sie" in picker().
        gSchueler->Geschlecht = QStringLiteral("M");
        presenter().answerDialog([](QDialog *d) {
            auto *ed = child<QLineEdit>(d, "edTBCode");
            auto *ok = child<QPushButton>(d, "btnOK");
            // With the code still empty OK has to be off. Rejected is the way to report a failed
            // check from in here: GetTB() then returns no code and the comparison after it fails.
            if (ok->isEnabled())
                return int(QDialog::Rejected);
            // Typed key by key so that the field's own conversion runs: the blank turns into a
            // plus sign, while the small k stays as typed.
            QTest::keyClicks(ed, QStringLiteral("k1 K2"));
            if (!ok->isEnabled() || ed->text() != QLatin1String("k1+K2"))
                return int(QDialog::Rejected);
            if (!child<QLabel>(d, "lbSammlungID")->text().endsWith(QLatin1String("Nr. 1")))
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        });
        const TTBCodeText r = gTextbausteine->GetTB();
        // The code comes back in the typed spelling, yet "k1" has found the module K1, as the
        // first sentence of the text shows.
        QCOMPARE(r.Code, QStringLiteral("k1+K2"));
        QCOMPARE(r.Text, QStringLiteral("Er liest. Er rechnet."));
        // The list of recent modules keeps the placeholders, unlike r.Text, where they are already
        // filled for the current pupil. The newest entry stands first.
        QCOMPARE(gTextbausteine->ListeLetzteBausteine.first(), QStringLiteral("<Er/Sie> liest. <Er/Sie> rechnet."));
        // Emptied again, OK goes off; cancelled gives nothing.
        presenter().answerDialog([](QDialog *d) {
            auto *ed = child<QLineEdit>(d, "edTBCode");
            QTest::keyClicks(ed, QStringLiteral("x"));
            QTest::keyClick(ed, Qt::Key_Backspace);
            return child<QPushButton>(d, "btnOK")->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        QCOMPARE(gTextbausteine->GetTB().Code, QString());
        QVERIFY(presenter().problems().isEmpty());
    }

    // ------------------------------------------------------------ table picker

    void tablePicker_data() { addEngineRows(); }
    void tablePicker()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("A"), QStringLiteral("Text A"), QStringLiteral("AV"), 1);
        s.add(QStringLiteral("B"), QStringLiteral("Text B"), QStringLiteral("AV"), 3);
        s.add(QStringLiteral("C"), QStringLiteral("Text C"), QStringLiteral("SV"), 3);
        // R holds RTF. The grid must show "[Textblock] R" for it instead of the markup.
        s.add(QStringLiteral("R"), QStringLiteral("{\\rtf1 x}"), QStringLiteral("SV"), 0);
        // Double-click: that row ticked together with the rows ticked before.
        presenter().answerDialog([](QDialog *d) {
            auto *grid = child<ui::StringGrid>(d, "sgTB");
            if (grid->grid()->cell(rowOf(grid, QStringLiteral("R")), tbgrid::ColText) != QLatin1String("[Textblock] R"))
                return int(QDialog::Rejected);
            // The column joins Fachbereich and rating with a period: AV with rating 3 reads
            // "AV.3".
            if (grid->grid()->cell(rowOf(grid, QStringLiteral("B")), tbgrid::ColBereich) != QLatin1String("AV.3"))
                return int(QDialog::Rejected);
            // C is ticked before A is double-clicked, yet the result is "A+C": the codes follow
            // the grid, not the order of ticking.
            tbgrid::setTicked(grid, rowOf(grid, QStringLiteral("C")), true);
            doubleClickRow(grid, rowOf(grid, QStringLiteral("A")));
            // The double-click closes the dialog by itself, so its own result is passed on rather
            // than a fixed one.
            return d->result();
        });
        QCOMPARE(gTextbausteine->GetTBCodeFromTable(), QStringLiteral("A+C"));
        QVERIFY(gTextbausteine->ListeLetzteBausteine.contains(QStringLiteral("Text C")));
        // Confirmed without a tick: nothing.
        presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        QCOMPARE(gTextbausteine->GetTBFromTable(true).Code, QString());
        // Key 3 filters to rating 3; the filter stays in the store.
        presenter().answerDialog([](QDialog *d) {
            auto *grid = child<ui::StringGrid>(d, "sgTB");
            grid->setFocus();
            QTest::keyClick(d, Qt::Key_3);
            // Three rows are the header plus B and C, the two modules with rating 3; A has 1 and R
            // has 0.
            return grid->grid()->gridRows() == 3 ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        QVERIFY(!gTextbausteine->GetTBFromTable(true).Code.size());
        // Read after the dialog has gone: the rating lives in gTextbausteine and would apply to
        // the next dialog too.
        QCOMPARE(gTextbausteine->AWertung, 3);
        QVERIFY(presenter().problems().isEmpty());
    }

    // ------------------------------------------------------------ edit dialog

    void codeZeichen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Unlike TBCodeEingabe(), which turns separators into plus signs, this filter drops them,
        // because here a single code is typed and not a list.
        QTest::newRow("blank hyphen period") << "A B-C.D" << "ABCD";
        QTest::newRow("umlauts") << "Äöüß_9" << "Äöüß_9";
        // The plus sign, slash, # and € go, but é stays: what counts is being a letter, not being
        // ASCII.
        QTest::newRow("others") << "a+b/c#é€" << "abcé";
    }
    void codeZeichen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(TBCodeFiltern(typed), kept);
    }

    // A size outside the range falls back to 10 and not to the nearest limit: 30 gives 10 although
    // 29 is still accepted, and 8 gives 10 as well.
    void fontSize()
    {
        QCOMPARE(TBEditFontSize(30), 10);
        QCOMPARE(TBEditFontSize(11), 11);
        QCOMPARE(TBEditFontSize(29), 29);
        QCOMPARE(TBEditFontSize(8), 10);
    }

    void editDialog_data() { addEngineRows(); }
    void editDialog()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        const int id = s.add(QStringLiteral("AV1"), QStringLiteral("alt"), QStringLiteral("AV"), 2);
        // Makes the module the current one before its dialog opens; the steps below repeat this
        // before they edit.
        tb.ABausteinLoadID(id);
        // 30 is out of range, so the dialog has to open with 10, the value checked in the
        // callback.
        TfrmTBEditEx::RememberedFontSize() = 30;
        presenter().answerDialog([](QDialog *d) {
            auto *code = child<QLineEdit>(d, "edCode");
            auto *text = child<QPlainTextEdit>(d, "edText");
            auto *bereich = child<QComboBox>(d, "cbBereich");
            shot(d, "editdialog");
            if (child<QSpinBox>(d, "eFontSize")->value() != 10 || bereich->findText(QStringLiteral("AV")) < 0)
                return int(QDialog::Rejected);
            // findText() stops at the first hit, so the entries are counted to make sure AV is not
            // offered twice.
            int avCount = 0;
            for (int i = 0; i < bereich->count(); ++i)
                avCount += bereich->itemText(i) == QLatin1String("AV");
            if (avCount != 1 || bereich->currentText() != QLatin1String("AV"))
                return int(QDialog::Rejected);
            // Blank, hyphen and period are filtered while typing, so the code stays "AV1".
            QTest::keyClicks(code, QStringLiteral(" -."));
            if (code->text() != QLatin1String("AV1"))
                return int(QDialog::Rejected);
            text->setPlainText(QStringLiteral("neu"));
            // Not a number. Saving must still work, and the new text must reach AV1.
            child<QLineEdit>(d, "edSammlungID")->setText(QStringLiteral("abc"));
            child<QPushButton>(d, "btnOK")->click();
            return d->result();
        });
        QVERIFY(tb.DLGTBEdit(id, false, nullptr));
        QCOMPARE(s.text(QStringLiteral("AV1")), QStringLiteral("neu"));
        // "Neu" with the code of an existing module asks first; refused, nothing changes.
        tb.ABausteinLoadID(id);
        presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "btNeu")->click();
            // "av1" differs from the stored code in case alone and still counts as the same
            // module, otherwise no question would come.
            QTest::keyClicks(child<QLineEdit>(d, "edCode"), QStringLiteral("av1"));
            child<QPlainTextEdit>(d, "edText")->setPlainText(QStringLiteral("anders"));
            child<QPushButton>(d, "btnOK")->click();
            // The || binds tighter than the ?:, so a dialog still open after the refusal, or one
            // not accepted, gives Rejected.
            return d->isVisible() || d->result() != QDialog::Accepted ? int(QDialog::Rejected) : d->result();
        });
        presenter().answerButton(2);  // the question comes while the dialog runs
        QVERIFY(!tb.DLGTBEdit(id, false, nullptr));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Textbaustein ersetzen"));
        QCOMPARE(s.text(QStringLiteral("AV1")), QStringLiteral("neu"));
        // The count shows that the refused "av1" was not stored beside AV1 either.
        QCOMPARE(s.count(), 1);
        // A new module from a given text: the code is typed anew.
        presenter().answerDialog([](QDialog *d) {
            auto *code = child<QLineEdit>(d, "edCode");
            // The code field has to start empty, and with it OK stays off until BM9 is typed.
            if (!code->text().isEmpty() || child<QPushButton>(d, "btnOK")->isEnabled())
                return int(QDialog::Rejected);
            QTest::keyClicks(code, QStringLiteral("BM9"));
            child<QPushButton>(d, "btnOK")->click();
            return d->result();
        });
        QVERIFY(tb.DLGTBNewFromText(QStringLiteral("X"), QStringLiteral("aus dem Zeugnis"), QStringLiteral("BM"), 0,
                                    false, nullptr));
        QCOMPARE(s.text(QStringLiteral("BM9")), QStringLiteral("aus dem Zeugnis"));
        // A formatted module's text cannot be edited here.
        const int rich = s.add(QStringLiteral("R"), QStringLiteral("{\\rtf1 x}"), QString(), 0, 1, false, QStringLiteral("RTF"));
        tb.ABausteinLoadID(rich);
        presenter().answerDialog([](QDialog *d) {
            // Turned round on purpose: a read-only field answers Rejected, which matches the
            // negated check below.
            return child<QPlainTextEdit>(d, "edText")->isReadOnly() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        QVERIFY(!tb.DLGTBEdit(rich, false, nullptr));
        QVERIFY(presenter().problems().isEmpty());
    }

    // ------------------------------------------------------------ picker beside the editor

    // The module grid sizes its rows and its code and Fachbereich columns exactly as the
    // view's own resizing does: rows of one line, of several lines, of letters the grid's
    // font lacks, and empty ones.
    void modulGridSizes()
    {
        // Made without a parent, so the pointer owns the grid.
        const std::unique_ptr<tbgrid::ModulGrid> grid(tbgrid::makeGrid(nullptr));
        const QList<QStringList> rows{
            {QStringLiteral("AV1"), QStringLiteral("Das Arbeitsverhalten von <Schülervorname> ist gut."), QStringLiteral("AV.1")},
            {QString::fromUtf8("LANGERCODE_ÄÖÜ"), QStringLiteral("kurz"), QStringLiteral("AV")},
            {QStringLiteral("Z3"), QStringLiteral("Zeile eins\nZeile zwei\nZeile drei"), QStringLiteral("AV.1")},
            {QString(), QString(), QString()},
            {QStringLiteral("CJK"), QString::fromUtf8("漢字 und 😀"), QStringLiteral("DE:LS.3")},
            {QStringLiteral("T"), QStringLiteral("Tab\tund\r"), QStringLiteral("AV.1")},
            {QStringLiteral("W"), QStringLiteral("[Textblock]  W"), QString::fromUtf8("Übung\nzwei")},
        };
        ui::StringGridModel *m = grid->grid();
        // One header row plus each of the seven samples three times: 22 grid rows.
        m->setGridSize(1 + 3 * int(rows.size()), tbgrid::ColCount);
        for (int i = 0; i < 3 * rows.size(); ++i) {
            const QStringList &r = rows.at(i % rows.size());
            m->setRowCells(1 + i, {QStringLiteral("0"), r[0], r[1], r[2], QString::number(i)});
        }
        grid->resize(600, 300);
        grid->show();
        // Heights of all rows below the header, followed by the two column widths, in one list
        // that can be compared as a whole.
        auto sizes = [&] {
            QList<int> out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << grid->rowHeight(r);
            return out << grid->columnWidth(tbgrid::ColKZ) << grid->columnWidth(tbgrid::ColBereich);
        };
        grid->sizeToContents({tbgrid::ColKZ, tbgrid::ColBereich});
        const QList<int> ours = sizes();
        // Index 2 is the sample with three lines, index 0 one without a line break. If all heights
        // were the same default, the comparison at the end would prove nothing.
        QVERIFY(ours.at(2) > ours.at(0));
        // Everything is squeezed first; otherwise a resize by the view that did nothing would
        // leave our sizes in place and pass.
        for (int r = 0; r < m->rowCount(); ++r)
            grid->setRowHeight(r, 3);
        grid->setColumnWidth(tbgrid::ColKZ, 3);
        grid->setColumnWidth(tbgrid::ColBereich, 3);
        grid->resizeRowsToContents();
        grid->resizeColumnToContents(tbgrid::ColKZ);
        grid->resizeColumnToContents(tbgrid::ColBereich);
        QCOMPARE(ours, sizes());
    }

    void picker_data() { addEngineRows(); }
    void picker()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("A"), QStringLiteral("<Schülervorname> liest."), QStringLiteral("DE"), 1);
        s.add(QStringLiteral("B"), QStringLiteral("<Er/Sie> rechnet."), QStringLiteral("DE"), 3);
        s.add(QStringLiteral("C"), QStringLiteral("<Er/Sie> turnt."), QStringLiteral("SP"), 3);
        *gSchueler = TZLSchueler();
        gSchueler->Vorname = QStringLiteral("Anna");
        gSchueler->Geschlecht = QStringLiteral("W");
        // Declared before the editor, so it is destroyed after it. The other way round, main would
        // delete its child, which lives on the stack.
        QWidget main;
        wp::Editor editor(&main);
        TfrmTBSelectZeugnis *w = ShowTBSelectZeugnis(&main, &editor, false);
        QVERIFY(w->isVisible());
        shot(w, "picker");
        // Checked means pinned: the window stays open after inserting. Unchecked further down, it
        // closes.
        w->btCloseAfterInsert->setChecked(true);
        // Nothing ticked, no current row: nothing.
        w->sgTB->setCurrentIndex(QModelIndex());
        QVERIFY(!w->Uebernehmen());
        QVERIFY(editor.toPlainText().isEmpty());
        // Three ticked with NZ: three lines in grid order, ticks cleared.
        for (const char *code : {"C", "A", "B"})
            tbgrid::setTicked(w->sgTB, rowOf(w->sgTB, QLatin1String(code)), true);
        w->cbNZ->setChecked(true);
        QVERIFY(w->Uebernehmen());
        QCOMPARE(editor.toPlainText(), QStringLiteral("Anna liest.\nSie rechnet.\nSie turnt."));
        QVERIFY(tbgrid::tickedRows(w->sgTB).isEmpty());
        // One signal so far, counting both the refused call and the successful one.
        QCOMPARE(presenter().shown(Shown::Signal).size(), 1);
        // Key 3: rating 3 only; 0: all again.
        w->sgTB->setFocus();
        QTest::keyClick(w, Qt::Key_3);
        // Header plus B and C; after key 0 the header and all three modules make 4.
        QCOMPARE(w->sgTB->grid()->gridRows(), 3);
        QTest::keyClick(w, Qt::Key_0);
        QCOMPARE(w->sgTB->grid()->gridRows(), 4);
        // An unused Fachbereich set by the caller: offered, red, empty grid, no "Übernehmen".
        gTextbausteine->ABereich = QStringLiteral("LEER");
        // The filter was changed behind the window's back, so the window has to be told to read it
        // again.
        w->TBTableFill();
        QCOMPARE(w->cbBereich->currentText(), QStringLiteral("LEER"));
        QVERIFY(w->lbBereich->styleSheet().contains(QStringLiteral("red")));
        QVERIFY(!w->sgTB->isVisibleTo(w));
        QVERIFY(!w->btOK->isEnabled());
        gTextbausteine->ABereich.clear();
        w->TBTableFill();
        // Character buttons and forms of address.
        editor.clear();
        child<QPushButton>(w, "B5")->click();
        child<QPushButton>(w, "B6")->click();
        QCOMPARE(editor.toPlainText(), QStringLiteral("\u2022/\u2022"));
        // The order of the list matters. The third entry is empty, and the fourth ends in a blank;
        // this pupil has no surname set.
        QCOMPARE(w->Anreden().mid(0, 5),
                 (QStringList{QStringLiteral("Anna"), QStringLiteral("Annas"), QString(), QStringLiteral("Anna "),
                              QStringLiteral("Sie")}));
        // Recently used page inserts the filled text; the window closes when not pinned.
        editor.clear();
        // The page in front decides which grid Uebernehmen() takes its module from.
        w->pgc->setCurrentWidget(w->tbsLetzteBausteine);
        w->sgLetzteBausteine->setCurrentCell(1, 0);
        w->btCloseAfterInsert->setChecked(false);
        QVERIFY(w->Uebernehmen());
        QVERIFY(!editor.toPlainText().isEmpty());
        // The window is deleted later, from the event loop, which this macro keeps running while
        // it waits. After that w must not be used.
        QTRY_VERIFY(frmTBSelectZeugnis.isNull());
        // Reopened within the run: the last bounds.
        TfrmTBSelectZeugnis *again = ShowTBSelectZeugnis(&main, &editor, true);
        // The bounds were stored when the first window closed. The last argument, true here and
        // false before, opens the window on the notes page.
        QVERIFY(!tbgrid::rememberedBounds().isNull());
        QCOMPARE(again->geometry(), tbgrid::rememberedBounds());
        QCOMPARE(again->pgc->currentWidget(), again->tbsNoten);
    }
};

// Q_OBJECT in a .cpp file needs the output of moc included below, after the complete class.
KV_TEST_MAIN(TestTextbauDialoge)
#include "tst_textbaudialoge.moc"
