/*
 * Tests the table editor for text modules with its commands, quick entry, renaming a Fachbereich,
 * import and export, and the printed list. The windows are mostly local objects whose methods are
 * called directly, and the outcome is read from the grid, from labels or by SQL from the database.
 * Where a call opens a dialog, a question or a file dialog, the answer is given to presenter()
 * before the call. The filters for Fachbereich, rating and collection live in gTextbausteine, so a
 * filter set in one step still applies in the next.
 */
#include "TextbauDB.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/StringGrid.h"
#include "support/PdfText.h"
#include "reportcards/fBereichRename.h"
#include "reportcards/fDLGTBExport.h"
#include "reportcards/fTBImportTabelle.h"
#include "reportcards/fTBPreviewFR.h"
#include "reportcards/fTBSelect.h"
#include "reportcards/fTBTabelle.h"
#include "reportcards/ZLTextbauGrid.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

using namespace kvtest;

class TestTextbauTabelle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The windows here are locals and go with their test, so the presenter alone has to be reset.
    void cleanup() { presenter().clear(); }

    // ------------------------------------------------------------ table editor

    void emptyCollection_data() { addEngineRows(); }
    void emptyCollection()
    {
        KV_TEXTBAU_DB(s);
        // The constructor already fills the grid and the status line; TfrmTBSelect further down
        // needs an explicit TBTableFill().
        TfrmTBTabelle w;
        QVERIFY(!w.sgTB->isVisibleTo(&w));
        QCOMPARE(w.lbStatus->text(),
                 QStringLiteral("0  Textbausteine     [Bausteinsammlung Nr. 1]   ") + ZLProgName());
        // These commands need a module to work on, while "Neu" has to be available in an empty
        // collection.
        for (QPushButton *b : {w.btTBEdit, w.btTBDelete, w.btTBCopy, w.btPrint, w.btTBMarkieren})
            QVERIFY(!b->isEnabled());
        QVERIFY(w.btTBNew->isEnabled());
    }

    // The text column of the editor and of the picker takes the room the window
    // gives: a fifth of it would cut every module short.
    void textSpalteFuelltFenster_data() { addEngineRows(); }
    void textSpalteFuelltFenster()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("LS1"), QStringLiteral("liest flüssig und betont"), QStringLiteral("DE:LS"), 2);
        s.add(QStringLiteral("RF4"), QStringLiteral("rechnet"), QStringLiteral("MA:RF"), 4);
        TfrmTBTabelle editor;
        TfrmTBSelect picker;
        picker.TBTableFill();
        // The text column has its own number in each window, so window and column go through the
        // loop as a pair.
        const QList<std::pair<QWidget *, int>> fenster{{&editor, TfrmTBTabelle::ColText}, {&picker, tbgrid::ColText}};
        for (const auto &[w, spalte] : fenster) {
            w->resize(1000, 500);
            w->show();
            auto *grid = w->findChild<ui::StringGrid *>(QStringLiteral("sgTB"));
            QVERIFY(grid);
            // Showing takes effect through the event loop. The widths are read once the grid is
            // visible, as they depend on the size of the viewport.
            QTRY_VERIFY(grid->isVisible());
            // The view counts its columns without the fixed ones, so these are taken off the
            // grid's column number. More than half of the viewport tells a stretched column from
            // one with a fixed small share.
            QVERIFY2(grid->columnWidth(spalte - grid->grid()->fixedCols()) > grid->viewport()->width() / 2,
                     qPrintable(QString::number(grid->columnWidth(spalte))));
            // Hidden again so that the next window is measured alone.
            w->hide();
        }
    }

    void editorCommands_data() { addEngineRows(); }
    void editorCommands()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("LS1"), QStringLiteral("liest"), QStringLiteral("DE:LS"), 2);
        s.add(QStringLiteral("RF4"), QStringLiteral("rechnet"), QStringLiteral("MA:RF"), 4);
        // M1 and M2 are both marked but lie in collections 1 and 2; the deletion further down
        // depends on this difference.
        s.add(QStringLiteral("M1"), QStringLiteral("eins"), QStringLiteral("AV"), 0, 1, true);
        s.add(QStringLiteral("M2"), QStringLiteral("zwei"), QStringLiteral("AV"), 0, 2, true);
        TfrmTBTabelle w;
        w.resize(900, 500);
        shot(&w, "tableeditor");
        // Header plus LS1, RF4 and M1. M2 belongs to collection 2 and is not shown.
        QCOMPARE(w.sgTB->grid()->gridRows(), 4);
        QVERIFY(w.lbStatus->text().startsWith(QStringLiteral("3  Textbausteine")));
        // Row 1 is M1, since AV sorts before DE:LS and MA:RF. The star at the end of the text
        // shows the mark.
        QVERIFY(w.sgTB->grid()->cell(1, TfrmTBTabelle::ColText).endsWith(QStringLiteral("\u2605")));
        // "Neu" on a module of DE:LS with rating 2: both preset, code and text empty.
        w.selectRowOfCode(QStringLiteral("LS1"));
        // The presets are read before anything is typed. Index 2 of the rating box stands for
        // rating 2, so index and rating agree.
        presenter().answerDialog([](QDialog *d) {
            const bool preset = child<QComboBox>(d, "cbBereich")->currentText() == QLatin1String("DE:LS") &&
                                child<QComboBox>(d, "cbTBWertung")->currentIndex() == 2 &&
                                child<QLineEdit>(d, "edCode")->text().isEmpty() &&
                                child<QPlainTextEdit>(d, "edText")->toPlainText().isEmpty();
            if (!preset)
                return int(QDialog::Rejected);
            QTest::keyClicks(child<QLineEdit>(d, "edCode"), QStringLiteral("LS2"));
            child<QPlainTextEdit>(d, "edText")->setPlainText(QStringLiteral("liest gut"));
            child<QPushButton>(d, "btnOK")->click();
            return d->result();
        });
        w.acTBInsertExecute();
        QCOMPARE(s.text(QStringLiteral("LS2")), QStringLiteral("liest gut"));
        // After the insert the grid has been filled again and the new module is the current one,
        // not LS1, from which "Neu" was called.
        QCOMPARE(w.sgTB->grid()->cell(w.currentRow(), TfrmTBTabelle::ColKZ), QStringLiteral("LS2"));
        // A digit in the grid filters by rating; a letter edits the current module.
        gTextbausteine->ABereich.clear();
        w.SetFilter();
        w.TBTableFill();
        QTest::keyClick(w.sgTB, Qt::Key_4);
        // Header plus RF4, the one module with rating 4 in this collection.
        QCOMPARE(w.sgTB->grid()->gridRows(), 2);
        QCOMPARE(w.sgTB->grid()->cell(1, TfrmTBTabelle::ColKZ), QStringLiteral("RF4"));
        QString edited;
        // The dialog runs inside keyClick(), so the captured variable is filled by the time it is
        // compared. Rejected leaves the module as it was.
        presenter().answerDialog([&edited](QDialog *d) {
            edited = child<QLineEdit>(d, "edCode")->text();
            return int(QDialog::Rejected);
        });
        QTest::keyClick(w.sgTB, Qt::Key_X);
        // The module shown after the filter, not the one current before it.
        QCOMPARE(edited, QStringLiteral("RF4"));
        QVERIFY(presenter().problems().isEmpty());
        // Deleting the marked modules acts in the shown collection only.
        QTest::keyClick(w.sgTB, Qt::Key_0);
        // Button 1 confirms the question; button 2 further down refuses.
        presenter().answerButton(1);
        w.DeleteMarkiert();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Markierte Textbausteine löschen"));
        QCOMPARE(s.count(QStringLiteral("KZ='M1'")), 0);
        // M2 is marked as well but survives, because collection 1 is the one shown.
        QCOMPARE(s.count(QStringLiteral("KZ='M2'")), 1);
        // The group delete needs a chosen Fachbereich.
        w.cbBereich->setCurrentIndex(0);
        w.UpdateDeleteMenu();
        QVERIFY(!w.pmnuDeleteGruppe->isEnabled());
        const int before = s.count();
        // Called although its menu item is off: the method has to refuse by itself when no
        // Fachbereich is chosen.
        w.DeleteGruppe();
        QCOMPARE(s.count(), before);
        // Deleting one module asks; "Abbrechen" keeps it.
        w.selectRowOfCode(QStringLiteral("RF4"));
        QCOMPARE(w.sgTB->grid()->cell(w.currentRow(), TfrmTBTabelle::ColKZ), QStringLiteral("RF4"));
        // First refused, then confirmed. RF4 has to stay current after the refusal, because the
        // second call does not select it again.
        presenter().answerButton(2);
        w.acTBDeleteExecute();
        QCOMPARE(s.count(QStringLiteral("KZ='RF4'")), 1);
        presenter().answerButton(1);
        w.acTBDeleteExecute();
        QCOMPARE(s.count(QStringLiteral("KZ='RF4'")), 0);
        QVERIFY(presenter().problems().isEmpty());
    }

    void readOnly()
    {
        // Runs once, on one database: what is tested is the state of the controls, not the SQL.
        TextbauDB s;
        s.add(QStringLiteral("A"), QStringLiteral("a"));
        // Set just while the window is built and put back before the first check, since a failing
        // QVERIFY leaves the function at once. The window therefore has to take the state over in
        // its constructor, and its commands stay off afterwards.
        gProg->ReadOnly = true;
        TfrmTBTabelle w;
        gProg->ReadOnly = false;
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("(schreibgeschützt)")));
        QVERIFY(!w.btTBNew->isEnabled());
        QVERIFY(!w.btTBEdit->isEnabled());
        QVERIFY(!w.mnuDelete->isEnabled());
        QVERIFY(!w.mnuImport->isEnabled());
        // Printing changes no data and stays available.
        QVERIFY(w.btPrint->isEnabled());
    }

    // ------------------------------------------------------------ quick entry and rename

    void convertVariables_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("names") << "[Vorname] hat [Name] gern." << "<Schülervorname> hat <Schülername> gern.";
        // The names are mapped, not copied: [Nachname] gives the same placeholder as [Name] above,
        // and [Folgeklasse] becomes <SchülerNeueStufe>.
        QTest::newRow("others") << "[Nachname], [Folgeklasse], [Wiederbeginn]"
                                << "<Schülername>, <SchülerNeueStufe>, <Konferenzdatum>";
        QTest::newRow("alternative") << "[Er/Sie] lacht" << "<Er/Sie> lacht";
        // A name that is already a placeholder keeps its spelling; just the brackets change.
        QTest::newRow("placeholder") << "[SchülerKlasse]" << "<SchülerKlasse>";
        // A slash alone does not make an alternative. [Er/Sie] is converted, but between digits
        // the brackets are ordinary text.
        QTest::newRow("fraction stays") << "Note [1/2]" << "Note [1/2]";
        QTest::newRow("plain brackets stay") << "Seite [3]" << "Seite [3]";
    }
    void convertVariables()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ConvertTBVariables(in), out);
    }

    void quickEntry_data() { addEngineRows(); }
    void quickEntry()
    {
        KV_TEXTBAU_DB(s);
        TfrmTBImportTabelle w;
        // Execute() returns at once with the dialog accepted. The window object lives on, so its
        // grid can be used afterwards.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Accepted); });
        w.Execute();
        // The text column moved to the front; the pasted rows follow the shown order.
        w.sg->horizontalHeader()->moveSection(2, 0);
        // Moving a section changes the visual order alone. Column 2 is still the text column, now
        // at the left edge, and pasting starts there.
        w.sg->setCurrentCell(1, 2);
        // In the shown order the fields are text, code, Fachbereich and rating. The line break at
        // the end does not add a fourth row.
        QCOMPARE(w.PasteText(QStringLiteral("[Vorname] hat [Name] gern.\tQ1\tDE\t2\n"
                                            "Zweiter Text\tQ2\tDE\tx\n"
                                            "Dritter Text\tQ3\tSP\t1\n")),
                 3);
        QCOMPARE(w.Uebernehmen(), 3);
        // The square brackets of the pasted text have become placeholders by the time the module
        // is stored.
        QCOMPARE(s.text(QStringLiteral("Q1")), QStringLiteral("<Schülervorname> hat <Schülername> gern."));
        // The "x" pasted as rating is not a number and is stored as 0; the row is not rejected for
        // it.
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Wertung FROM Textbausteine WHERE KZ='Q2'")).toInt(), 0);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Fachbereich FROM Textbausteine WHERE KZ='Q3'")).toString(),
                 QStringLiteral("SP"));
        // Gives all rows the same Fachbereich, so Q3 moves from SP to DE.
        w.BereichFuerAlle();
        QCOMPARE(w.Uebernehmen(), 3);
        // Taking the rows over twice replaces the modules by code. If they were added again, Q1
        // and Q2 from the first run would make the count 5 instead of 3.
        QCOMPARE(s.count(QStringLiteral("Fachbereich='DE'")), 3);
    }

    void renameRule_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("neu");
        QTest::addColumn<bool>("possible");
        QTest::newRow("same") << "AV" << "AV" << false;
        QTest::newRow("empty") << "AV" << "" << false;
        // "<alle>" is the entry for no particular Fachbereich, so there is nothing to rename even
        // though the two names differ.
        QTest::newRow("alle") << "<alle>" << "X" << false;
        QTest::newRow("ok") << "AV" << "Arbeit" << true;
    }
    void renameRule()
    {
        QFETCH(QString, alt);
        QFETCH(QString, neu);
        QFETCH(bool, possible);
        QCOMPARE(BereichRenameMoeglich(alt, neu), possible);
    }

    void rename_data() { addEngineRows(); }
    void rename()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("AV"));
        s.add(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("AV"), 0, 2);
        presenter().answerDialog([](QDialog *d) {
            auto *neu = child<QLineEdit>(d, "eBezeichnungNeu");
            auto *ok = child<QPushButton>(d, "btOK");
            neu->setText(QStringLiteral("AV"));
            // The unchanged name must keep OK off, the same rule that renameRule() checks without
            // a dialog.
            if (ok->isEnabled())
                return int(QDialog::Rejected);
            // The blanks around the name are cut off before it is stored, as the counts below look
            // for exactly "Arbeit".
            neu->setText(QStringLiteral(" Arbeit "));
            ok->click();
            return d->result();
        });
        gTextbausteine->DLGBereichRename(QStringLiteral("AV"), nullptr);
        QCOMPARE(s.count(QStringLiteral("Fachbereich='Arbeit'")), 1);
        QCOMPARE(s.count(QStringLiteral("Fachbereich='AV'")), 1);  // collection 2 untouched
        // The filter moves along with the name. Left on AV, it would find nothing in this
        // collection any more.
        QCOMPARE(gTextbausteine->ABereich, QStringLiteral("Arbeit"));
    }

    // ------------------------------------------------------------ import and export dialogs

    void exportFileName()
    {
        // A name without an extension gets .zltbs and the .tbs of the next line is kept. An empty
        // name stays empty instead of turning into a bare extension.
        QCOMPARE(TBExportFileName(QStringLiteral("/x/liste")), QStringLiteral("/x/liste.zltbs"));
        QCOMPARE(TBExportFileName(QStringLiteral("/x/liste.tbs")), QStringLiteral("/x/liste.tbs"));
        QCOMPARE(TBExportFileName(QString()), QString());
    }

    void importExportDialogs_data() { addEngineRows(); }
    void importExportDialogs()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        s.add(QStringLiteral("A"), QStringLiteral("eins"), QStringLiteral("AV"), 1, 2);
        s.add(QStringLiteral("B"), QStringLiteral("zwei"), QStringLiteral("SV"), 0, 2);
        // Both modules lie in collection 2, and the current collection is the one exported.
        tb.ASammlungID = 2;
        const QString file = s.folder().file(QStringLiteral("export.tbs"));
        presenter().answerDialog([](QDialog *d) {
            child<QPushButton>(d, "btOK")->click();
            return d->result();
        });
        // The export asks twice, first in its own dialog and then for the file name, so both
        // answers are set before the call.
        presenter().answerFile(file);
        QVERIFY(tb.ExportFile(nullptr));
        QVERIFY(QFile::exists(file));
        // Cancelled import: nothing changes, the collection stays.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // ImportFile() reports the cancelled dialog as false, and the current collection must not
        // have been switched by then.
        QVERIFY(!tb.ImportFile(file, nullptr));
        QCOMPARE(tb.ASammlungID, 2);
        // Into collection 3 with deleting it first; a broken file afterwards changes nothing.
        s.add(QStringLiteral("OLD"), QStringLiteral("alt"), QString(), 0, 3);
        presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "eBausteinsammlungID")->setText(QStringLiteral("3"));
            // Set through the Qt property, so the test does not depend on the class of the check
            // box.
            child<QWidget>(d, "cbDeleteEigeneBausteine")->setProperty("checked", true);
            return int(QDialog::Accepted);
        });
        QVERIFY(tb.ImportFile(file, nullptr));
        // A and B from the file; OLD, which was there before, has been deleted.
        QCOMPARE(s.count(QStringLiteral("SammlungID=3")), 2);
        QCOMPARE(s.count(QStringLiteral("KZ='OLD'")), 0);
        // After a successful import the target becomes the current collection.
        QCOMPARE(tb.ASammlungID, 3);
        // The length covers two leading bytes, the 18 characters of the readable text and three
        // bytes after it. There the file breaks off, so no module can be read from it.
        const QString bad = s.folder().write(QStringLiteral("kaputt.tbs"), QByteArray("\x06\x12Textbausteine - V1\x01\x06\x05", 23));
        presenter().answerDialog([](QDialog *d) {
            child<QLineEdit>(d, "eBausteinsammlungID")->setText(QStringLiteral("3"));
            // Deleting first is requested again. With an unreadable file the two modules of
            // collection 3 must still be there afterwards, so the deletion may not take effect on
            // its own.
            child<QWidget>(d, "cbDeleteEigeneBausteine")->setProperty("checked", true);
            return int(QDialog::Accepted);
        });
        QVERIFY(!tb.ImportFile(bad, nullptr));
        QCOMPARE(s.count(QStringLiteral("SammlungID=3")), 2);
        QCOMPARE(tb.ASammlungID, 3);
        QVERIFY(presenter().last().content.contains(QStringLiteral("nichts geändert")));
        QVERIFY(presenter().problems().isEmpty());
    }

    // ------------------------------------------------------------ printed list

    void printedList_data() { addEngineRows(); }
    void printedList()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        {
            // In its own block, so this window is gone before modules are added. BuildList()
            // returns the number of modules, not of pages.
            TfrmTBPreviewFR empty;
            QCOMPARE(empty.BuildList(), 0);
            // Zero takes the plural "Seiten", one page the singular "Seite".
            QCOMPARE(empty.lbPanel0->text(), QStringLiteral(" 0  Seiten"));
            QCOMPARE(empty.lbPanel1->text(), QStringLiteral("0 Textbausteine"));
            QVERIFY(!empty.btPrint->isEnabled());
            QVERIFY(!empty.btPDF->isEnabled());
        }
        s.add(QStringLiteral("R"), QStringLiteral("{\\rtf1 x}"), QStringLiteral("BM"), 0, 1, false, QStringLiteral("RTF"));
        s.add(QStringLiteral("W0"), QStringLiteral("ohne Wertung"), QStringLiteral("AV"), 0);
        s.add(QStringLiteral("W3"), QStringLiteral("Wertung drei"), QStringLiteral("AV"), 3);
        // The list follows the store's filter. With a Fachbereich set, fewer than three modules
        // would be printed.
        tb.ABereich.clear();
        TfrmTBPreviewFR one;
        QCOMPARE(one.BuildList(), 3);
        shot(&one, "printedlist");
        QCOMPARE(one.lbPanel0->text(), QStringLiteral(" 1  Seite"));
        QCOMPARE(one.lbPanel1->text(), QStringLiteral("3 Textbausteine"));
        // The frame colour tells how many pages there are: this dark blue for a single page, red
        // for several.
        QCOMPARE(one.frxPreview1->activeFrameColor(), QColor(0, 0, 128));
        // The last remaining page cannot be dropped.
        QVERIFY(!one.pmnuDeletePage->isEnabled());
        const QString pdf = s.folder().file(QStringLiteral("Textbausteine.pdf"));
        QString opened;
        const auto savedOpen = Shell().openUrl;
        // Records the address instead of starting a PDF viewer. The lambda holds a reference to a
        // local variable, so the saved handler has to be back in place before that variable goes.
        Shell().openUrl = [&opened](const QString &url) {
            opened = url;
            return true;
        };
        presenter().answerFile(pdf);
        QVERIFY(one.Pdf());
        Shell().openUrl = savedOpen;
        QVERIFY(opened.endsWith(QStringLiteral("Textbausteine.pdf")));
        // Read back from the written file, so the checks cover the PDF itself and not just the
        // preview.
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("[Textblock] R")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Wertung drei")));
        QVERIFY(text.contains(QStringLiteral("Textbausteine")));
        QVERIFY(text.contains(QStringLiteral("Bausteinsammlung Nr. 1")));
        // Many modules: several pages, a red frame, a page can be dropped.
        for (int i = 0; i < 120; ++i)
            s.add(QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Ein Baustein ").repeated(i % 5 + 1));
        TfrmTBPreviewFR many;
        // The three modules from above plus 120 new ones. Their texts repeat a phrase one to five
        // times, so the rows differ in length.
        QCOMPARE(many.BuildList(), 123);
        // How many pages there are depends on fonts and layout. So the test asks for more than one
        // and compares label and deletion with the number found.
        const int pages = many.frxPreview1->pageCount();
        QVERIFY(pages > 1);
        QCOMPARE(many.lbPanel0->text(), QStringLiteral(" %1  Seiten").arg(pages));
        QCOMPARE(many.frxPreview1->activeFrameColor(), QColor(Qt::red));
        QVERIFY(many.pmnuDeletePage->isEnabled());
        // Removes one page from the finished preview; the count drops by exactly one.
        many.DeleteCurrentPage();
        QCOMPARE(many.frxPreview1->pageCount(), pages - 1);
        QVERIFY(presenter().problems().isEmpty());
    }
};

KV_TEST_MAIN(TestTextbauTabelle)
#include "tst_textbautabelle.moc"
