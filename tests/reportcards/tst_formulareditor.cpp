// The template editor and its field palettes, driven through their widgets.

#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "support/PdfText.h"
#include "records/ZLWPT.h"
#include "reportcards/fWPFeldPaletten.h"
#include "reportcards/fZLWPFormularEdit.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fTBSelect.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"

#include <QStandardItemModel>
#include <QTreeView>
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"

#include <QTextTable>
#include "TextbauDB.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QDialog>
#include <QListWidget>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <functional>

using namespace kvtest;

namespace {

// A two-page template: a pupil data field, a grade and a text field of one
// subject, a check box and a paragraph style "Fächer".
QByteArray vorlage()
{
    wp::Document doc;
    wp::Style stil;
    // The umlaut in the style's name matters: faecherStil() expects the first save to rename this
    // style to Faecher.
    stil.name = QStringLiteral("F\u00E4cher");
    stil.charFormat.setFontWeight(QFont::Bold);
    doc.setStyle(stil);
    wp::Builder b(doc);
    // A merged field is a data field. It must not show up among the form fields, where
    // ladenUndFelder() expects the grade and the text field alone.
    b.text(QStringLiteral("Zeugnis f\u00FCr ")).field(QStringLiteral("Name@schueler"), QString(), wp::FieldKind::Merged).paragraph();
    b.styled(QStringLiteral("F\u00E4cher")).text(QStringLiteral("Deutsch ")).field(QStringLiteral("Note_DE@zeugnis")).paragraph();
    b.text(QStringLiteral("Bemerkung ")).field(QStringLiteral("Text_DE@zeugnis")).paragraph();
    // The one text object of the template. Its third value is its state, false being unticked;
    // ankreuzfeldKlick() turns it over, and speichernJeTyp() counts it after reopening.
    b.object({QStringLiteral("ANKREUZFELD"), QStringLiteral("X# "), QStringLiteral("false")}).paragraph();
    QTextBlockFormat umbruch;
    umbruch.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(umbruch).text(QStringLiteral("Seite zwei"));
    return wp::save(doc);
}

QString schreibe(const CaseFolder &dir, const QString &name, const QByteArray &data)
{
    return dir.write(name, data);
}

// Paints a page, counted from 0, with the form painter hooked in. The 96 dots per inch have to
// match the value given to cmToPixels() in seitenmaler(), otherwise the tested points miss their
// lines. maler is captured by reference and therefore has to exist until renderPage() is done.
QImage seite(const wp::Document &doc, int page, wp::PaintTarget target)
{
    wp::PageRenderer pages(doc);
    TFormularSeitenmaler maler;
    maler.Druckbereich = false;
    pages.setPageHook([&](const wp::PagePaintInfo &info) { maler.paint(info); });
    return pages.renderPage(page, 96, target);
}

// White paper fails through its blue part of 255 and black text through its red one, so neither is
// taken for the yellow outline.
bool gelb(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 150;
}

int gelbePunkte(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (gelb(img.pixelColor(x, y)))
                ++n;
    return n;
}

// Whether a line of that kind passes within a pixel of (x, y) (lines are antialiased).
bool linieBei(const QImage &img, int x, int y, const std::function<bool(const QColor &)> &art)
{
    // Tries the nine points from (x - 1, y - 1) to (x + 1, y + 1). The caller has to stay at least
    // one pixel away from the image border, as pixelColor() needs a point inside the image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (art(img.pixelColor(x + dx, y + dy)))
                return true;
    return false;
}

// Lightness runs from 0 to 255. The limit of 160 still takes in a black line thinned to grey by
// antialiasing and leaves out the paper.
bool dunkel(const QColor &c)
{
    return c.lightness() < 160;
}

} // namespace

// Functions ending in _data supply the rows for the test of the same name. The usual course of a
// test is to prepare a window, queue the answers for the dialogs to come, trigger the action and
// then read the document, the modified flag and the presenter's record. Checks inside a dialog
// function return Rejected instead of using QVERIFY, because that macro returns without a value
// and the function has to return a dialog result.
class TestFormulareditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tests read the last message or count messages, so the record of one must not reach the next.
    void cleanup() { presenter().clear(); }

    // ------------------------------------------------------------ file types
    void dateitypen_data()
    {
        // Filter numbers go from 1 to 8. An unknown or missing extension gives 1 and the native
        // format; the mixed spellings such as X.KvZ show that case is ignored.
        QTest::addColumn<QString>("datei");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("filter");
        QTest::newRow("kvz any case") << "X.KvZ" << int(wp::Format::Native) << 6;
        QTest::newRow("txt") << "X.txt" << int(wp::Format::Ansi) << 4;
        QTest::newRow("htm") << "X.htm" << int(wp::Format::Html) << 5;
        QTest::newRow("html") << "X.HTML" << int(wp::Format::Html) << 5;
        QTest::newRow("rtf") << "X.rtf" << int(wp::Format::Rtf) << 3;
        QTest::newRow("wdv") << "X.WDV" << int(wp::Format::Native) << 2;
        QTest::newRow("kvl") << "X.kvl" << int(wp::Format::Native) << 7;
        QTest::newRow("skl") << "X.skl" << int(wp::Format::Native) << 8;
        QTest::newRow("other") << "X.doc" << int(wp::Format::Native) << 1;
        QTest::newRow("none") << "X" << int(wp::Format::Native) << 1;
    }
    // The way back from filter to extension is compared by filter number, since htm and html share
    // number 5 and the original extension cannot be told from it.
    void dateitypen()
    {
        QFETCH(QString, datei);
        QFETCH(int, format);
        QFETCH(int, filter);
        QCOMPARE(int(FormularSpeicherformat(datei)), format);
        QCOMPARE(FormularSpeicherfilter(datei), filter);
        // The extension a filter adds is its own type again.
        QCOMPARE(FormularSpeicherfilter(QStringLiteral("a.") + FormularStandardendung(filter)), filter == 5 ? 5 : filter);
    }

    // ------------------------------------------------------------ opening
    void neuesFormular()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("Formular bearbeiten [Neu]"));
        // isHidden() is asked because the window is not shown: isVisible() would be false for any
        // child here, while isHidden() tells whether the button itself was hidden.
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btVorschau"))->isHidden());
        QVERIFY(w.slFormularfelder.isEmpty());
        QVERIFY(!w.editor()->formProtection());
        // The first save goes through "save as"; cancelled, nothing is written and edits stay.
        w.editor()->insertText(QStringLiteral("Entwurf"));
        w.editor()->setModified(true);
        presenter().answerFile(QString());
        QVERIFY(!w.Speichern());
        QCOMPARE(presenter().shown(Shown::SaveFile).first().caption, QStringLiteral("Formulardatei speichern unter"));
        QVERIFY(w.editor()->isModified());
    }

    void ladenUndFelder()
    {
        CaseFolder dir;
        const QString datei = schreibe(dir, QStringLiteral("Z.kvz"), vorlage());
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(datei, dir.path());
        QCOMPARE(w.windowTitle(), QStringLiteral("Formular bearbeiten  [Z.kvz]"));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btVorschau"))->isHidden());
        // Only the form fields, not the pupil's data field.
        QCOMPARE(w.slFormularfelder, (QStringList{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("Text_DE@zeugnis")}));
        // Loading fills the text and must still leave the form unmodified, or closing an untouched
        // form would ask whether to save it.
        QVERIFY(!w.editor()->isModified());
        QVERIFY(w.editor()->viewMarks().fields);

        // A missing file: the warning, the editor as it was.
        TfrmZLWPFormularEdit leer;
        QVERIFY(!leer.LadeFormular(dir.file(QStringLiteral("weg.kvz"))));
        // leer was not prepared before, so the unchanged title shows that the failed load left the
        // window in its first state.
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht vorhanden"));
        QCOMPARE(leer.windowTitle(), QStringLiteral("Formular bearbeiten [Neu]"));
    }

    // ------------------------------------------------------------ saving
    void speichernJeTyp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("anfang");
        // The expected opening bytes identify the format on disk: the first five of the native
        // signature, the RTF group, the doctype. For plain text the umlaut is one byte, FC, and
        // not the pair C3 BC that UTF-8 would give.
        QTest::newRow("kvz") << "neu.KvZ" << QByteArray(wp::NativeSignature).left(5);
        QTest::newRow("rtf") << "neu.rtf" << QByteArray("{\\rtf");
        QTest::newRow("htm") << "neu.htm" << QByteArray("<!DOCTYPE");
        QTest::newRow("txt") << "neu.txt" << QByteArray("Zeugnis f\xFCr");
    }
    void speichernJeTyp()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, anfang);
        CaseFolder dir;
        // The source is the same native file in each row; the name typed in the save dialog alone
        // selects the format.
        const QString quelle = schreibe(dir, QStringLiteral("Z.kvz"), vorlage());
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(quelle, dir.path());
        w.editor()->setModified(true);
        presenter().answerFile(dir.file(name));
        QVERIFY(w.SpeichernUnter());
        QFile f(dir.file(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray daten = f.readAll();
        QVERIFY2(daten.trimmed().startsWith(anfang), daten.left(40).constData());
        QVERIFY(!w.editor()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("Formular bearbeiten  [") + name + QLatin1Char(']'));
        // The native file opens again with its fields.
        if (FormularSpeicherformat(name) == wp::Format::Native) {
            // A second window reads the file afresh, so what is checked comes from the disk and
            // not from the editor that wrote it. The other formats are not reopened.
            TfrmZLWPFormularEdit wieder;
            wieder.Vorbereiten(dir.file(name), QString());
            QVERIFY(wp::fieldExists(wieder.editor()->wpDocument(), QStringLiteral("Note_DE@zeugnis")));
            QCOMPARE(wp::textObjects(wieder.editor()->wpDocument()).size(), 1);
        }
    }

    void speichernOhneEndungUndFehler()
    {
        CaseFolder dir;
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), dir.path());
        w.editor()->insertText(QStringLiteral("x"));
        // A name typed without extension gets the filter's one.
        presenter().answerFile(dir.file(QStringLiteral("ohne")));
        QVERIFY(w.SpeichernUnter());
        // For a new form the filter in force adds wdt, which turns ohne into ohne.wdt.
        QVERIFY(QFileInfo::exists(dir.file(QStringLiteral("ohne.wdt"))));
        // A write that fails is said, and the edits stay marked.
        w.editor()->setModified(true);
        QVERIFY(!w.SpeichernAls(dir.file(QStringLiteral("fehlt/ordner/x.kvz"))));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht gespeichert"));
        QVERIFY(w.editor()->isModified());
    }

    void faecherStil()
    {
        CaseFolder dir;
        const QString datei = schreibe(dir, QStringLiteral("Z.kvz"), vorlage());
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(datei, QString());
        QVERIFY(w.Speichern());
        // One beep goes with the renaming. The old name must be gone as well, since a copy under
        // the new name would leave both styles in the document.
        QCOMPARE(presenter().shown(Shown::Signal).size(), 1);
        QVERIFY(w.editor()->wpDocument().style(QStringLiteral("Faecher")));
        QVERIFY(!w.editor()->wpDocument().style(QStringLiteral("F\u00E4cher")));
        // Saved again: nothing left to rename, no beep.
        presenter().clear();
        QVERIFY(w.Speichern());
        QVERIFY(presenter().shown(Shown::Signal).isEmpty());
    }

    // The close question: a cancelled "save as" keeps the window and the edits.
    void speicherfrage()
    {
        // The return value says whether the window may go on closing. Button 1 leads to the
        // save-as dialog, whose cancelling gives false; button 2 writes over the file; button 3
        // goes on; button 4 stays. An unmodified form gives true without a question.
        CaseFolder dir;
        const QString datei = schreibe(dir, QStringLiteral("Z.kvz"), vorlage());
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(datei, QString());
        QVERIFY(w.Speicherfrage()); // unmodified: no question
        QCOMPARE(presenter().messageCount(), 0);
        w.editor()->setModified(true);
        presenter().answerButton(1);
        presenter().answerFile(QString());
        QVERIFY(!w.Speicherfrage());
        QVERIFY(w.editor()->isModified());
        presenter().answerButton(4);
        QVERIFY(!w.Speicherfrage());
        presenter().answerButton(3);
        QVERIFY(w.Speicherfrage());
        // "Replace" writes the file and goes on.
        presenter().answerButton(2);
        QVERIFY(w.Speicherfrage());
        QVERIFY(!w.editor()->isModified());
        QVERIFY(presenter().problems().isEmpty());
    }

    void dateiEinfuegen()
    {
        CaseFolder dir;
        wp::Document anhang;
        wp::Builder(anhang).text(QStringLiteral("Anlage"));
        const QString datei = schreibe(dir, QStringLiteral("anlage.wdt"), wp::save(anhang));
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(schreibe(dir, QStringLiteral("Z.kvz"), vorlage()), QString());
        // The text before the insertion, kept for the last check: its first ten characters must
        // still open the document after the failed second insertion.
        const QString vorher = w.editor()->wpDocument().body()->toPlainText();
        QVERIFY(w.DateiEinfuegen(datei));
        QVERIFY(w.editor()->wpDocument().body()->toPlainText().endsWith(QLatin1String("Anlage")));
        QVERIFY(w.editor()->isModified());
        // The file is a section of its own: its paper comes along.
        QCOMPARE(w.editor()->wpDocument().sections().size(), 2);
        // Compared with the document the file was written from, so the page setup has survived
        // both the file and the insertion.
        QCOMPARE(w.editor()->wpDocument().sections().last().page, anhang.pageSetup());
        // An unreadable file changes nothing.
        QVERIFY(!w.DateiEinfuegen(dir.file(QStringLiteral("fehlt.wdt"))));
        QVERIFY(w.editor()->wpDocument().body()->toPlainText().startsWith(vorher.left(10)));
    }

    // "Neuer Abschnitt" starts a section at the cursor whose page setup the page dialog
    // then changes alone; F6 switches single-cell resizing.
    void neuerAbschnittUndF6()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        wp::Editor *e = w.editor();
        // The section starts at the cursor, so the cursor goes to the end first. Clearing the
        // modified flag afterwards makes sure that the next check sees the menu entry's effect and
        // nothing older.
        QTextCursor c(e->document());
        c.movePosition(QTextCursor::End);
        e->setTextCursor(c);
        e->setModified(false);
        w.findChild<QAction *>(QStringLiteral("mnuNeuerAbschnitt"))->trigger();
        QVERIFY(e->isModified());
        // Both cases are allowed for: an empty form is marked as modified but stays whole, so text
        // is put in and the entry triggered a second time before two sections are expected.
        if (e->document()->isEmpty()) {
            // an empty form gets no split: its one section is the document
            QVERIFY(!e->wpDocument().hasSections());
            e->insertText(QStringLiteral("Erste Seite"));
            w.findChild<QAction *>(QStringLiteral("mnuNeuerAbschnitt"))->trigger();
        }
        QCOMPARE(e->wpDocument().sections().size(), 2);
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("cbAusrichtung"))->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        w.findChild<QAction *>(QStringLiteral("mnuSeiteEinrichten"))->trigger();
        // The last section has turned to landscape while the setup of the document itself has not,
        // which shows that the dialog changed the section with the cursor alone.
        QVERIFY(e->wpDocument().sections().last().page.landscape);
        QVERIFY(!e->wpDocument().pageSetup().landscape);
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS")) {
            e->insertText(QStringLiteral("Zweiter Abschnitt im Querformat"));
            w.show();
            e->setZoom(50);
            QApplication::processEvents();
            shot(&w, "abschnitt-lineale");
            auto seiten = e->createRenderer();
            for (int i = 0; i < seiten->pageCount(); ++i)
                seiten->renderPage(i, 40, wp::PaintTarget::Screen)
                    .save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/abschnitt-seite%1.png").arg(i + 1));
        }

        // The action is a switch: the first trigger turns the mode on, the second turns it off
        // again.
        QAction *f6 = w.findChild<QAction *>(QStringLiteral("acEinzelneZelle"));
        QCOMPARE(f6->shortcut(), QKeySequence(Qt::Key_F6));
        f6->trigger();
        QVERIFY(e->resizeSingleCell());
        f6->trigger();
        QVERIFY(!e->resizeSingleCell());
    }

    // ------------------------------------------------------------ inserting
    void einfuegen()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        const wp::Document &doc = w.editor()->wpDocument();
        // Blanks alone are no subject code, so nothing is inserted and the call returns false.
        QVERIFY(!w.FachanmerkungEinfuegen(QStringLiteral("  ")));
        QVERIFY(w.FachanmerkungEinfuegen(QStringLiteral("DE")));
        w.TextmarkeEinfuegen(QString());
        // The subject code DE becomes the bookmark A_DE; the empty name given to the second call
        // is replaced by Feld.
        QCOMPARE(wp::bookmarkNames(doc), (QStringList{QStringLiteral("A_DE"), QStringLiteral("Feld")}));
        w.TextfeldEinfuegen(QStringLiteral("PAGE"));
        w.TextblockAuswahlfeldEinfuegen();
        const auto objekte = wp::textObjects(doc);
        QCOMPARE(objekte.size(), 2);
        QCOMPARE(objekte.at(1).object.name, QStringLiteral("TEXTBLOCKAUSWAHLFELD"));
        // A line: a paragraph with a rule, kept through the native format.
        w.LinieEinfuegen();
        // The rule is looked for in a reloaded copy, because it lives in a block property that the
        // native format has to write and read. The loop goes through the paragraphs and remembers
        // whether one of them had it.
        wp::Document wieder;
        QVERIFY(wp::load(wieder, wp::save(doc)));
        bool linie = false;
        for (QTextBlock b = wieder.body()->begin(); b.isValid(); b = b.next())
            linie = linie || b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        QVERIFY(linie);
        QVERIFY(w.editor()->isModified());
    }

    // Inside a table the context menu's "Tabellen bearbeiten" holds the row and column
    // commands as the card window's does; they change the table.
    void kontextmenueTabellen()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        QTextCursor c = w.editor()->textCursor();
        QTextTable *t = c.insertTable(2, 2);
        // The cursor has to be inside the table, because the entries act on the cell that holds
        // it.
        w.editor()->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
        QMenu m;
        w.KontextmenueFuellen(m);
        QMenu *tabellen = nullptr;
        for (QAction *a : m.actions())
            if (a->text() == QLatin1String("Tabellen bearbeiten"))
                tabellen = a->menu();
        QVERIFY(tabellen);
        // Keyed by their text so that the entries can be checked and triggered by name; separators
        // carry no text and are left out.
        QMap<QString, QAction *> eintraege;
        for (QAction *a : tabellen->actions())
            if (!a->isSeparator())
                eintraege.insert(a->text(), a);
        for (const QString &text : {QStringLiteral("Spalte l\u00F6schen"), QStringLiteral("Spalte einf\u00FCgen"),
                                    QStringLiteral("Zeile l\u00F6schen"), QStringLiteral("Zeile einf\u00FCgen"),
                                    QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"),
                                    QStringLiteral("Rahmen und Schattierungen...")})
            QVERIFY2(eintraege.contains(text), qPrintable(text));
        eintraege.value(QStringLiteral("Zeile einf\u00FCgen"))->trigger();
        // From two rows and two columns to three rows and one column: the entries reach the table
        // in the document, not a copy of it.
        QCOMPARE(t->rows(), 3);
        eintraege.value(QStringLiteral("Spalte l\u00F6schen"))->trigger();
        QCOMPARE(t->columns(), 1);
        QVERIFY(w.editor()->isModified());
    }

    // Find and replace, numbering and headers/footers through the editor's menu entries.
    void suchenNummerierungKopfzeile()
    {
        CaseFolder dir;
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(schreibe(dir, QStringLiteral("f.kvz"), vorlage()), dir.path());
        wp::Editor *e = w.editor();
        auto menue = [&w](const char *name) {
            QAction *a = w.findChild<QAction *>(QLatin1String(name));
            if (!a)
                qWarning("missing %s", name);
            return a;
        };
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eSuchen"))->setText(QStringLiteral("Bemerkung"));
            d->findChild<QLineEdit *>(QStringLiteral("eErsetzen"))->setText(QStringLiteral("Beurteilung"));
            d->findChild<QPushButton *>(QStringLiteral("btAlleErsetzen"))->click();
            // The click has already replaced the text, so Rejected merely closes the dialog and
            // undoes nothing.
            return int(QDialog::Rejected);
        });
        menue("mnuErsetzen")->trigger();
        QVERIFY(e->toPlainText().contains(QStringLiteral("Beurteilung ")));
        // The field stands right behind the replaced word and has to come through the replacement
        // unharmed.
        QVERIFY(wp::fieldExists(e->wpDocument(), QStringLiteral("Text_DE@zeugnis")));
        QVERIFY(e->isModified());

        // Paragraphs count from 0, so this is the third one, with the word just replaced. The one
        // before it is checked as well, because the numbering must stay with the current
        // paragraph.
        e->setTextCursor(QTextCursor(e->document()->findBlockByNumber(2)));
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QListWidget *>(QStringLiteral("lbArt"))->setCurrentRow(1);
            return int(QDialog::Accepted);
        });
        menue("mnuNummerierung")->trigger();
        QVERIFY(e->document()->findBlockByNumber(2).textList());
        QVERIFY(!e->document()->findBlockByNumber(1).textList());

        presenter().answerDialog([](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lbBereiche"));
            list->item(2)->setCheckState(Qt::Checked);  // "Fußzeile erste Seite"
            d->findChild<wp::Editor *>(QStringLiteral("wptBereich"))->insertText(QStringLiteral("Schulstempel"));
            return int(QDialog::Accepted);
        });
        menue("mnuKopfFusszeile")->trigger();
        // The text typed into the dialog's own editor has become the footer of the first page.
        QVERIFY(e->wpDocument().part(wp::Part::FirstFooter));
        // Saved as a template and read again, list and footer are there.
        wp::Document wieder;
        QVERIFY(wp::load(wieder, wp::save(e->wpDocument())));
        QCOMPARE(wieder.part(wp::Part::FirstFooter)->toPlainText(), QStringLiteral("Schulstempel"));
        QVERIFY(wieder.body()->findBlockByNumber(2).textList());
        if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
            w.grab().save(qEnvironmentVariable("KV_KEEP_PNG") + QStringLiteral("/frmZLWPFormularEdit.png"));
        // No answer is left over, so the three dialogs were really opened.
        QCOMPARE(presenter().pendingAnswers(), 0);
    }

    // Typing "#" after a code: the module replaces the code; an unknown code stays with its "#".
    void kurzcode_data() { addEngineRows(); }
    void kurzcode()
    {
        // Has to come first: it opens the database of this row and resets the shared text-module
        // store, into which the next line puts the one module the test types for.
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("gut"), QStringLiteral("Die Leistungen sind gut."));
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        wp::Editor *ed = w.editor();
        w.show();
        // Keys arrive one by one. When # follows gut, the three letters and the # give way to the
        // stored sentence, and Text: in front of them stays.
        QTest::keyClicks(ed, QStringLiteral("Text: gut#"));
        QVERIFY2(ed->toPlainText().startsWith(QLatin1String("Text: Die Leistungen sind gut.")), qPrintable(ed->toPlainText()));
        QVERIFY(!ed->toPlainText().contains(QLatin1Char('#')));
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        // The code xy is unknown, so # is an ordinary character here and typing goes on behind it.
        QTest::keyClicks(ed, QStringLiteral("Nr. xy#1"));
        QCOMPARE(ed->toPlainText(), QStringLiteral("Nr. xy#1"));
        // Tab types a tab and never toggles italic.
        QTest::keyClick(ed, Qt::Key_Tab);
        QVERIFY(ed->toPlainText().endsWith(QLatin1Char('\t')));
        QVERIFY(!ed->textCursor().charFormat().fontItalic());
        QTest::keyClick(ed, Qt::Key_I, Qt::ControlModifier);
        // currentCharFormat() is the format for the next character typed; nothing has been typed
        // since the shortcut, so the text itself could not show it yet.
        QVERIFY(ed->currentCharFormat().fontItalic());
    }

    void ankreuzfeldKlick()
    {
        CaseFolder dir;
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(schreibe(dir, QStringLiteral("Z.kvz"), vorlage()), QString());
        const wp::ObjectRef ref = wp::textObjects(w.editor()->wpDocument()).first();
        // Sends the signal a left click on the check box would give, so no position on the page
        // has to be worked out.
        Q_EMIT w.editor()->objectClicked(ref, Qt::LeftButton);
        QVERIFY(AnkreuzfeldChecked(wp::textObjects(w.editor()->wpDocument()).first().object));
        QVERIFY(w.editor()->isModified());
    }

    // ------------------------------------------------------------ page painter
    void seitenmaler()
    {
        // Numbers in the document variables may carry a comma or a point. A text that is no number
        // gives the fallback passed as second argument, here 21.
        QCOMPARE(FormularDezimal(QStringLiteral("10,5"), 1), 10.5);
        QCOMPARE(FormularDezimal(QStringLiteral("10.5"), 1), 10.5);
        QCOMPARE(FormularDezimal(QStringLiteral("x"), 21), 21.0);

        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("eins")).paragraph();
        QTextBlockFormat umbruch;
        umbruch.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        wp::Builder(doc).paragraph(umbruch).text(QStringLiteral("zwei"));
        // Semicolons part the values and a comma is the decimal sign. RM4 counts in hundredths of
        // a centimetre, so 100 is the line tested at 1 cm; ADF gives 2 and 4.5 cm, FLZMK the marks
        // at 10.5 and 21 cm.
        doc.setVariable(QStringLiteral("RM4"), QStringLiteral("100;100;100;100"));
        doc.setVariable(QStringLiteral("ADF"), QStringLiteral("2;4,5"));
        doc.setVariable(QStringLiteral("FLZMK"), QStringLiteral("10,5;21"));

        const QImage eins = seite(doc, 0, wp::PaintTarget::Screen);
        // The frame 1 cm inside the left edge, at mid-height.
        const int x = wp::units::cmToPixels(1.0, 96);
        QVERIFY(linieBei(eins, x, eins.height() / 3, dunkel));
        // Four pixels further left lies outside the tolerance of linieBei(), so the line is shown
        // to be at this place and not spread over the margin.
        QVERIFY(!linieBei(eins, x - 4, eins.height() / 3, dunkel));
        // The fold mark at 10.5 cm (read with a comma) between 1 and 1.3 cm, none beside it.
        QVERIFY(linieBei(eins, wp::units::cmToPixels(1.15, 96), wp::units::cmToPixels(10.5, 96), dunkel));
        QVERIFY(!linieBei(eins, wp::units::cmToPixels(1.6, 96), wp::units::cmToPixels(10.5, 96), dunkel));
        // 14.85 cm is half of 29.7 cm, the height of an A4 sheet, and not a value listed in FLZMK.
        QVERIFY(linieBei(eins, wp::units::cmToPixels(0.95, 96), wp::units::cmToPixels(14.85, 96), dunkel));
        // The address field: the top edge of the outline at 2 / 4.5 cm.
        QVERIFY(linieBei(eins, wp::units::cmToPixels(2.0, 96) + 20, wp::units::cmToPixels(4.5, 96), gelb));
        // Only on the first page, never on paper.
        QVERIFY(gelbePunkte(eins) > 0);
        // Page index 1 is the second page. The printer check uses the first page again, so that
        // the target alone makes the difference.
        QCOMPARE(gelbePunkte(seite(doc, 1, wp::PaintTarget::Screen)), 0);
        QCOMPARE(gelbePunkte(seite(doc, 0, wp::PaintTarget::Printer)), 0);
    }

    // ------------------------------------------------------------ palettes
    void katalog()
    {
        // Blanks around the source are ignored. The order of the list is part of the check, since
        // SNR has to come first.
        QCOMPARE(DatenfeldKatalog(QStringLiteral(" schueler ")).first(), QStringLiteral("SNR"));
        QVERIFY(DatenfeldKatalog(QStringLiteral("zeugnis")).contains(QStringLiteral("#HJ1SJ")));
        QVERIFY(DatenfeldKatalog(QStringLiteral("brief")).isEmpty());
        QCOMPARE(DatenfeldName(QStringLiteral("Name"), QStringLiteral("schueler")), QStringLiteral("Name@schueler"));
        // Without a name the source is dropped as well and the plain name Feld is used.
        QCOMPARE(DatenfeldName(QString(), QStringLiteral("schueler")), QStringLiteral("Feld"));
        // Plain letters, digits and the marks in this first list may stand in a field name.
        // Blanks, umlauts, plus, # and comma are refused; datenfeldPalette() tries the same rule
        // at the keyboard.
        for (const QChar c : QStringLiteral("aZ09_-./<>@"))
            QVERIFY(FeldnameZeichenErlaubt(c));
        for (const QChar c : QStringLiteral(" \u00E4\u00DF+#,"))
            QVERIFY(!FeldnameZeichenErlaubt(c));
    }

    void ankreuzSymbole_data()
    {
        QTest::addColumn<QString>("eintrag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("objekt");
        QTest::addColumn<QString>("quelle");
        // A field name is added to the source behind a #: X# and a blank become X# #N, and _Check#
        // becomes _Check##N. Blanks around the name are cut off, as the third row shows. The
        // square in the last row is tried without a name.
        QTest::newRow("x named") << "X oder Leer" << "N" << "ANKREUZFELD" << "X# #N";
        QTest::newRow("check box") << "Check-Box" << "" << "FORMCHECKBOX" << "_Check#";
        QTest::newRow("check box named") << "Check-Box" << " N " << "FORMCHECKBOX" << "_Check##N";
        QTest::newRow("square") << "Ankreuzfeld (Quadrat)" << "" << "ANKREUZFELD" << "_ZLSAKF";
    }
    void ankreuzSymbole()
    {
        QFETCH(QString, eintrag);
        QFETCH(QString, name);
        QFETCH(QString, objekt);
        QFETCH(QString, quelle);
        // Made without a parent, so nothing else deletes it. It is deleted at the end while ed
        // still exists, because aWPT points to ed.
        TfrmWPAnkreuzfeld *p = new TfrmWPAnkreuzfeld(nullptr);
        QCOMPARE(p->cbFormatAKF->currentText(), QStringLiteral("Ankreuzfeld (Quadrat)"));
        p->cbFormatAKF->setCurrentText(eintrag);
        p->eFeldName->setText(name);
        wp::Editor ed;
        p->aWPT = &ed;
        QVERIFY(p->Einfuegen());
        const auto objekte = wp::textObjects(ed.wpDocument());
        QCOMPARE(objekte.size(), 1);
        QCOMPARE(objekte.first().object, (wp::TextObject{objekt, quelle, QStringLiteral("false")}));
        QVERIFY(ed.isModified());
        delete p;
    }

    void datenfeldPalette()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        w.ShowDatenfeld();
        TfrmWPDatenfeld *p = w.datenfeldPalette();
        QVERIFY(p && p->isVisible());
        // The palette opens with schueler as its source, so the name typed next is completed to
        // Name@schueler, in the label first and then in the document.
        QCOMPARE(p->cbDatenquelle->currentText(), QStringLiteral("schueler"));
        p->cbFeldname->setEditText(QStringLiteral("Name"));
        QCOMPARE(p->lbFeldname->text(), QStringLiteral("Name@schueler"));
        QVERIFY(p->Einfuegen());
        // "brief" has no names; a typed one goes with the source.
        p->cbDatenquelle->setEditText(QStringLiteral("brief"));
        QCOMPARE(p->cbFeldname->count(), 0);
        // The box filters while typing: from An re+ the blank and the plus are dropped and Anre is
        // left. The umlaut sent next is dropped too, and de completes it to Anrede.
        QTest::keyClicks(p->cbFeldname->lineEdit(), QStringLiteral("An re+"));
        // The event is built by hand, since keyClicks() works from plain ASCII characters.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("\u00E4"));
        QApplication::sendEvent(p->cbFeldname->lineEdit(), &umlaut);
        QTest::keyClicks(p->cbFeldname->lineEdit(), QStringLiteral("de"));
        QCOMPARE(p->cbFeldname->currentText(), QStringLiteral("Anrede"));
        QVERIFY(p->Einfuegen());
        p->cbFeldname->setEditText(QString());
        QVERIFY(p->Einfuegen());
        QCOMPARE(wp::fieldNames(w.editor()->wpDocument()),
                 (QStringList{QStringLiteral("Name@schueler"), QStringLiteral("Anrede@brief"), QStringLiteral("Feld")}));
        // Data fields are inserted as merged fields; the form-field palette further down makes
        // edit fields instead.
        for (const wp::Range &r : wp::fields(w.editor()->wpDocument()))
            QCOMPARE(r.kind, wp::FieldKind::Merged);

        // Showing another palette closes this one; the form-field palette offers the template's names.
        w.slFormularfelder = {QStringLiteral("Note_DE@zeugnis")};
        w.ShowFormularfeld();
        QVERIFY(!p->isVisible());
        TfrmWPFormularfeld *f = w.formularfeldPalette();
        QCOMPARE(f->cbFeldname->count(), 1);
        QCOMPARE(f->cbFeldname->currentText(), QString());
        QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("btN")), Qt::LeftButton);
        QCOMPARE(f->cbFeldname->currentText(), QStringLiteral("Note_XX@zeugnis"));
        QVERIFY(f->Einfuegen());
        QCOMPARE(wp::fields(w.editor()->wpDocument()).last().kind, wp::FieldKind::Edit);

        // A read-only editor takes nothing.
        const QByteArray vorher = wp::save(w.editor()->wpDocument());
        w.editor()->setReadOnly(true);
        // Both palettes have to refuse. Comparing the saved bytes also catches a change to the
        // document that leaves its text as it was.
        QVERIFY(!f->Einfuegen());
        QVERIFY(!p->Einfuegen());
        QCOMPARE(wp::save(w.editor()->wpDocument()), vorher);
    }

    // ------------------------------------------------------------ grade table
    void notentabelle()
    {
        wp::Document doc;
        QTextCursor c(doc.body());
        TNotentabelleEinstellungen e;
        // One pair to a row is a name column and a grade column, hence two columns in the table.
        e.Paare = 1;
        QTextTable *t = NotentabelleEinfuegen(doc, c, e,
                                              {{QStringLiteral("Deutsch"), QStringLiteral("DE")},
                                               {QStringLiteral("Religion"), QStringLiteral("RE")},
                                               {QStringLiteral("Mathematik"), QStringLiteral("MA")}});
        QCOMPARE(wp::tableName(t), QStringLiteral("NTB"));
        QCOMPARE(t->columns(), 2);
        // Three subjects and a spacer row between neighbours: 3 + 2 = 5. The names therefore stand
        // in rows 0, 2 and 4, and row 1 is empty.
        QCOMPARE(t->rows(), 5);
        // Gives the plain text of a cell. Embedded objects appear in the selected text as a
        // replacement character, which is removed before trimming.
        auto zelle = [](QTextTable *tab, int r, int col) {
            QTextCursor z = tab->cellAt(r, col).firstCursorPosition();
            z.setPosition(tab->cellAt(r, col).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return z.selectedText().remove(QChar::ObjectReplacementCharacter).trimmed();
        };
        QCOMPARE(zelle(t, 0, 0), QStringLiteral("Deutsch"));
        QCOMPARE(zelle(t, 4, 0), QStringLiteral("Mathematik"));
        QCOMPARE(zelle(t, 1, 0), QString());
        bool exakt = false;
        // The spacer has an exact height of 0.2 cm, so that its font cannot stretch it; a subject
        // row is 0.6 cm.
        QCOMPARE(wp::rowHeight(t, 1, &exakt), CmToTwips(0.2));
        QVERIFY(exakt);
        QCOMPARE(wp::rowHeight(t, 0), CmToTwips(0.6));
        // One code yields two things: DE gives the bookmark A_DE and the grade field
        // Note_DE@zeugnis.
        QCOMPARE(wp::bookmarkNames(doc), (QStringList{QStringLiteral("A_DE"), QStringLiteral("A_RE"), QStringLiteral("A_MA")}));
        QCOMPARE(wp::fieldNames(doc), (QStringList{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("Note_RE@zeugnis"),
                                                   QStringLiteral("Note_MA@zeugnis")}));
        for (const wp::Range &r : wp::fields(doc))
            QCOMPARE(r.kind, wp::FieldKind::Edit);
        // The grades' style is shaded by default.
        QVERIFY(doc.style(QStringLiteral("Noten"))->blockFormat.hasProperty(QTextFormat::BackgroundBrush));
        // Table, fields and cell lines survive the native format.
        wp::Document wieder;
        QVERIFY(wp::load(wieder, wp::save(doc)));
        QCOMPARE(wp::tablesNamed(wieder, QStringLiteral("NTB")).size(), 1);
        QCOMPARE(wp::fieldNames(wieder).size(), 3);
    }

    // A form the office builds with both generators, stored and printed to the
    // archival PDF as the cards are: the shading prints as the light grey it shows,
    // the tick table keeps its lines and a narrow column title keeps its words.
    void generatorTabellenImPdf()
    {
        wp::Document form;
        QTextCursor c(form.body());
        TNotentabelleEinstellungen e;
        e.Paare = 1;
        e.Schattierung = 20;
        NotentabelleEinfuegen(form, c, e, {{QStringLiteral("Deutsch"), QStringLiteral("DE")}, {QStringLiteral("Mathematik"), QStringLiteral("MA")}});
        wp::Document ankreuz;
        TAnkreuztabelleEinstellungen a;
        a.Schattierung = 20;
        // A narrow column of 1 cm, to see whether meistens, the longest title, still fits on one
        // line.
        a.BreiteAKF = 1.0;
        TAnkreuztabelleDaten d;
        d.Titel = QStringLiteral("Arbeitsverhalten");
        d.Spaltentitel = {QStringLiteral("immer"), QStringLiteral("meistens"), QStringLiteral("selten"), QStringLiteral("nie")};
        d.Zeilen = {QStringLiteral("arbeitet sorgf\u00E4ltig")};
        AnkreuztabelleBauen(ankreuz, a, d, QStringLiteral("AKTB_AV"));
        wp::Document gespeichert;
        // The checks below work on the reloaded copy, because the cell borders have to survive the
        // file before they can be printed.
        QVERIFY(wp::load(gespeichert, wp::save(ankreuz)));
        QTextTable *t = wp::tablesNamed(gespeichert, QStringLiteral("AKTB_AV")).value(0);
        QVERIFY(t);
        const QTextTableCellFormat feld = t->cellAt(1, 1).format().toTableCellFormat();
        QCOMPARE(feld.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(feld.leftBorder(), 1.0);
        QVERIFY(wp::save(gespeichert).contains("edge-styles=\"3;3;3;3\""));
        // "meistens" fits its 1 cm column in one line
        const QTextBlock titel = t->cellAt(0, 2).firstCursorPosition().block();
        QCOMPARE(titel.text(), QStringLiteral("meistens"));
        // Lines can be counted only after the layout has run. Setting a page size and asking for
        // the size of the document makes that happen; the size itself is not used.
        gespeichert.body()->setPageSize(QSizeF(1000, 1000));
        gespeichert.body()->documentLayout()->documentSize();
        QCOMPARE(titel.layout()->lineCount(), 1);

        QTemporaryDir dir;
        for (wp::Document *doc : {&form, &gespeichert}) {
            wp::Document geladen;
            QVERIFY(wp::load(geladen, wp::save(*doc)));
            wp::PageRenderer seiten(geladen);
            const QString pdf = dir.filePath(doc == &form ? QStringLiteral("noten.pdf") : QStringLiteral("ankreuz.pdf"));
            wp::PdfOptions o;
            o.pdfA = true;
            QString fehler;
            QVERIFY2(wp::writePdf(seiten, pdf, o, &fehler), qPrintable(fehler));
            const QString png = pdf + QStringLiteral("-seite");
            // pdftoppm draws the page in grey at 40 dots per inch; with -singlefile the picture is
            // named png plus .png, without a page number.
            kvtest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"),
                                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, png});
            QImage bild(png + QStringLiteral(".png"));
            QVERIFY(!bild.isNull());
            // The shaded boxes are areas of the 20 % grey (204 on white), not black bars.
            int grau = 0;
            // 20 % grey leaves 80 % of 255, which is 204; four steps either way allow for
            // rounding. At 40 dots per inch a square centimetre has about 248 pixels, so the limit
            // of 400 asks for a little over one and a half of them.
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x)
                    grau += qAbs(qGray(bild.pixel(x, y)) - 204) <= 4;
            QVERIFY2(grau > 400, qPrintable(pdf + QStringLiteral(": ") + QString::number(grau)));
        }
    }

    void notentabelleZweiPaare()
    {
        wp::Document doc;
        QTextCursor c(doc.body());
        TNotentabelleEinstellungen e;
        e.Mittellinie = true;
        e.RahmenNoten = true;
        e.RahmenUnten = true;
        e.Schattierung = 0;
        // An entry is name, code, name, code for the two pairs of a row. The second row has a code
        // without a name on its left side and nothing on its right.
        QTextTable *t = NotentabelleEinfuegen(doc, c, e,
                                              {{QStringLiteral("Deutsch"), QString(), QStringLiteral("Chemie"), QStringLiteral("CH")},
                                               {QString(), QStringLiteral("MA"), QString(), QString()}});
        // Two pairs make six columns: name and grade, two halves of the gap, name and grade again.
        QCOMPARE(t->columns(), 6);
        QCOMPARE(NotentabelleSpalten(e), (QList<double>{4.5, 3.5, 0.5, 0.5, 4.5, 3.5}));
        // A name without code: neither bookmark nor field; a code without name: the field only.
        QCOMPARE(wp::bookmarkNames(doc), (QStringList{QStringLiteral("A_CH")}));
        // MA has no bookmark but a field, and stands after CH because it belongs to the second
        // row.
        QCOMPARE(wp::fieldNames(doc), (QStringList{QStringLiteral("Note_CH@zeugnis"), QStringLiteral("Note_MA@zeugnis")}));
        QVERIFY(t->cellAt(0, 4).firstCursorPosition().block().text().startsWith(QLatin1String("Chemie")));
        // Both frame options: only a bottom line; shading 0: no background.
        const QTextTableCellFormat note = t->cellAt(0, 1).format().toTableCellFormat();
        QCOMPARE(note.bottomBorder(), 1.0);
        QCOMPARE(note.topBorder(), 0.0);
        QVERIFY(!doc.style(QStringLiteral("Noten"))->blockFormat.hasProperty(QTextFormat::BackgroundBrush));
        // The middle line is the right border of column 2, the first half of the gap, and so runs
        // between the two pairs.
        QCOMPARE(t->cellAt(0, 2).format().toTableCellFormat().rightBorder(), 1.0);
        wp::Document wieder;
        QVERIFY(wp::load(wieder, wp::save(doc)));
        QCOMPARE(wp::tables(wieder).first()->cellAt(0, 1).format().toTableCellFormat().bottomBorder(), 1.0);
    }

    void notentabelleDialog()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        // Used for three runs. When the grid is not in the expected state it returns Rejected;
        // nothing is inserted then, and the table counts below fail.
        const auto dialog = [](QDialog *d) {
            auto *g = static_cast<TfrmZLWPTNotentabelleInsert *>(d);
            if (g->sgDaten->rowCount() != 10 || !g->eWidthMittelabstand->isEnabled())
                return int(QDialog::Rejected);
            // With one column of pairs there is no gap, so its width is disabled and the column
            // for the second name is hidden.
            g->eAnzahlSpalten->setValue(1);
            g->eAnzahlFaecher->setValue(3);
            if (g->eWidthMittelabstand->isEnabled() || !g->sgDaten->isColumnHidden(4))
                return int(QDialog::Rejected);
            g->findChild<QPushButton *>(QStringLiteral("btEinfuegen"))->click();
            return g->result();
        };
        presenter().answerDialog(dialog);
        w.Notentabelle();
        QCOMPARE(wp::tablesNamed(w.editor()->wpDocument(), QStringLiteral("NTB")).size(), 1);
        QCOMPARE(wp::fieldNames(w.editor()->wpDocument()).size(), 3);
        QVERIFY(w.editor()->isModified());
        QVERIFY(presenter().problems().isEmpty());

        // The same subjects again: the office is told they are on the form already.
        presenter().answerDialog(dialog);
        // Button 2 gives up, so the form keeps its one table; button 1 in the next round inserts
        // the subjects a second time.
        presenter().answerButton(2);
        w.Notentabelle();
        QCOMPARE(presenter().last().instruction, QStringLiteral("F\u00E4cher schon im Formular"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("DE, RE, MA")));
        QCOMPARE(wp::tables(w.editor()->wpDocument()).size(), 1);
        presenter().answerDialog(dialog);
        presenter().answerButton(1);
        w.Notentabelle();
        QCOMPARE(wp::tables(w.editor()->wpDocument()).size(), 2);
    }

    // ------------------------------------------------------------ check-box table
    void ankreuztabellenName_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("name");
        // The prefix is added unless the name starts with it in capitals: aktb_x therefore becomes
        // AKTB_aktb_x. Blanks give an empty name and not a bare prefix, so the caller can tell
        // that none was entered.
        QTest::newRow("plain") << "Wahl" << "AKTB_Wahl";
        QTest::newRow("prefixed") << "AKTB_Wahl" << "AKTB_Wahl";
        QTest::newRow("lower case") << "aktb_x" << "AKTB_aktb_x";
        QTest::newRow("empty") << "  " << "";
    }
    void ankreuztabellenName()
    {
        QFETCH(QString, eingabe);
        QFETCH(QString, name);
        QCOMPARE(AnkreuztabellenName(eingabe), name);
    }

    void ankreuztabelle()
    {
        TAnkreuztabelleEinstellungen e;
        QCOMPARE(e.Textbreite(), 13.0);
        TAnkreuztabelleDaten d;
        d.Titel = QStringLiteral("Arbeitsverhalten");
        d.Spaltentitel = {QStringLiteral("sehr gut"), QStringLiteral("gut")};
        d.Zeilen = {QStringLiteral("arbeitet sorgf\u00E4ltig")};
        wp::Document doc;
        AnkreuztabelleBauen(doc, e, d, QStringLiteral("AKTB_AV"));
        QTextTable *t = wp::tablesNamed(doc, QStringLiteral("AKTB_AV")).value(0);
        QVERIFY(t);
        // One title row and eight rows for the text, though d names a single one: the number comes
        // from the settings and the rest stay empty.
        QCOMPARE(t->rows(), 9);
        QCOMPARE(t->columns(), 5);
        const auto objekte = wp::textObjects(t);
        // Eight rows times four tick columns are 32 boxes; the title row and the text column have
        // none.
        QCOMPARE(objekte.size(), 32);
        for (const wp::ObjectRef &o : objekte)
            QCOMPARE(o.object, (wp::TextObject{QStringLiteral("ANKREUZFELD"), QStringLiteral("X# "), QStringLiteral("false")}));
        QCOMPARE(t->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Arbeitsverhalten"));
        QCOMPARE(t->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("gut"));
        bool exakt = false;
        QCOMPARE(wp::rowHeight(t, 1, &exakt), CmToTwips(0.8));
        QVERIFY(exakt);
        // Row height 0: rows of flexible height.
        e.Zeilenhoehe = 0;
        e.Zusatztextfeld = QStringLiteral("Text_AV@zeugnis");
        AnkreuztabelleBauen(doc, e, d, QStringLiteral("AKTB_AV"));
        // Fetched anew, because t still points to the table of the first build.
        t = wp::tables(doc).first();
        QCOMPARE(wp::rowHeight(t, 1), 0);
        QCOMPARE(wp::fieldNames(doc), QStringList{QStringLiteral("Text_AV@zeugnis")});

        // The checks: a text column of 0 cm or less, a name the target already has.
        TAnkreuztabelleEinstellungen eng;
        eng.Breite = 4;
        QVERIFY(!AnkreuztabellePruefen(eng, nullptr, QStringLiteral("AKTB_X")).isEmpty());
        QVERIFY(!AnkreuztabellePruefen(e, &doc, QStringLiteral("AKTB_AV")).isEmpty());
        QVERIFY(AnkreuztabellePruefen(e, &doc, QStringLiteral("AKTB_SV")).isEmpty());

        // Clipboard text: one line changes nothing; five lines are a title and four rows.
        TAnkreuztabelleDaten z;
        QVERIFY(!AnkreuztabelleZeilenAusText(QStringLiteral("nur Titel\n"), z));
        // Line ends of either kind are accepted, and the last one does not open a further, empty
        // row.
        QVERIFY(AnkreuztabelleZeilenAusText(QStringLiteral("T\r\na\r\nb\r\nc\r\nd\r\n"), z));
        QCOMPARE(z.Titel, QStringLiteral("T"));
        QCOMPARE(z.Zeilen.size(), 4);
    }

    void ankreuztabelleDialog()
    {
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        // The window stays open after an insertion, so one function can play several. Of the four
        // clicks the first and the third are refused with a message, the second inserts AV and the
        // fourth SV, which makes two messages and two tables.
        presenter().answerDialog([](QDialog *d) {
            auto *g = static_cast<TfrmZLWPTTabelleAnkreuzfelder *>(d);
            g->pgc->setCurrentIndex(2);
            g->btEinfuegen->click(); // no name yet
            g->eTabellenName->setText(QStringLiteral("AV"));
            g->btEinfuegen->click();
            g->btEinfuegen->click(); // the same name again is refused
            g->eTabellenName->setText(QStringLiteral("SV"));
            g->btEinfuegen->click();
            // The first line is the title, so three lines set the number of rows to 2.
            if (!g->ZwischenablageEinfuegen(QStringLiteral("Titel\nz1\nz2")) || g->eAnzahlZeilen->value() != 2)
                return int(QDialog::Rejected);
            g->btSchliessen->click();
            return g->result();
        });
        w.Ankreuztabelle();
        const QStringList boxen = presenter().instructions();
        QCOMPARE(boxen.value(0), QStringLiteral("Tabellenname fehlt"));
        QCOMPARE(boxen.size(), 2);
        QCOMPARE(wp::tablesNamed(w.editor()->wpDocument(), QStringLiteral("AKTB_AV")).size(), 1);
        QCOMPARE(wp::tablesNamed(w.editor()->wpDocument(), QStringLiteral("AKTB_SV")).size(), 1);
        QVERIFY(w.editor()->isModified());
    }

    // The fonts of title row and text: chosen in the font dialog, shown, used by the
    // table and kept in the settings. The preview's own menu edits the table by
    // hand, loads a stored table again, and "Einfügen" keeps what was changed.
    void ankreuztabelleVorschau_data() { addEngineRows(); }
    void ankreuztabelleVorschau()
    {
        KV_TEXTBAU_DB(s);
        TfrmZLWPFormularEdit w;
        w.Vorbereiten(QLatin1String(NeuesFormularKVZ), QString());
        TfrmZLWPTTabelleAnkreuzfelder g;
        g.Vorbereiten(w.editor());
        // Confirmed without a change, the font stays as it was (not the list's first family).
        presenter().answerDialog([](QDialog *d) { return qobject_cast<QFontDialog *>(d) ? int(QDialog::Accepted) : int(QDialog::Rejected); });
        child<QPushButton>(&g, "btFontTitel")->click();
        QCOMPARE(g.lbFontTitel->text(), QStringLiteral("Arial 8"));
        QFont gewaehlt;
        presenter().answerDialog([&gewaehlt](QDialog *d) {
            auto *f = qobject_cast<QFontDialog *>(d);
            if (!f)
                return int(QDialog::Rejected);
            QFont font = f->currentFont();
            font.setPointSize(14);
            f->setCurrentFont(font);
            // Read back after setting, because the dialog can settle on a font that differs from
            // the one asked for.
            gewaehlt = f->currentFont();
            return int(QDialog::Accepted);
        });
        child<QPushButton>(&g, "btFontText")->click();
        QCOMPARE(presenter().shown(Shown::Dialog).constLast().objectName, QStringLiteral("dlgFont"));
        QCOMPARE(gewaehlt.pointSize(), 14);
        QCOMPARE(g.lbFontText->text(), ZLSchriftText(gewaehlt));
        QVERIFY(g.lbFontTitel->text() == QStringLiteral("Arial 8"));
        g.ZwischenablageEinfuegen(QStringLiteral("Arbeitsverhalten\narbeitet sorgf\u00E4ltig\nist p\u00FCnktlich"));
        g.VorschauBauen();
        QTextTable *t = wp::tables(g.wptResult->wpDocument()).value(0);
        QVERIFY(t);
        QTextCursor c = t->cellAt(1, 0).firstCursorPosition();
        // charFormat() describes the character before the cursor, so the cursor has to move past
        // the first letter of the cell.
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().fontPointSize(), 14.0);
        g.EinstellungenSpeichern();
        QVERIFY(gOptions->ReadDBString(QStringLiteral("HM-TabelleAKF"), QStringLiteral("AKF-FNTText"), QString())
                    .contains(gewaehlt.family()));
        {
            // A new window reads the settings just saved. It gets no editor, since it is not going
            // to insert.
            TfrmZLWPTTabelleAnkreuzfelder wieder;
            wieder.Vorbereiten(nullptr);
            QCOMPARE(wieder.lbFontText->text(), ZLSchriftText(gewaehlt));
        }

        // The preview's menu, in its order.
        auto *menu = child<QMenu>(&g, "pmnuVorschau");
        QStringList texte;
        QMenu *tabelle = nullptr;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator())
                texte << a->text();
            if (a->menu())
                tabelle = a->menu();
        }
        QCOMPARE(texte, (QStringList{"Ausschneiden", "Kopieren", "Einf\u00FCgen", "Zeichen...", "Absatz...",
                                     "Rahmen / Schattierung...", "Symbol / Sonderzeichen...", "Tabelle bearbeiten",
                                     "Kopie der aktuellen Tabellenzeile einf\u00FCgen", "Textbaustein bearbeiten...",
                                     "Alles Markieren", "R\u00FCckg\u00E4ngig"}));
        QVERIFY(tabelle);
        texte.clear();
        for (QAction *a : tabelle->actions())
            if (!a->isSeparator())
                texte << a->text();
        QCOMPARE(texte, (QStringList{"Zeile l\u00F6schen", "Spalte l\u00F6schen", "Zelle teilen", "Zellen verbinden",
                                     "Zellen vertikal verbinden", "Tabelleneigenschaften..."}));
        auto eintrag = [menu](const char *name) {
            QAction *a = menu->findChild<QAction *>(QLatin1String(name));
            if (!a)
                qFatal("no entry %s", name);
            return a;
        };
        // A right click into a cell puts the cursor there, so that the table entries act on it.
        QTextCursor ende(g.wptResult->document());
        // The cursor is first moved out of the table, otherwise the right click could not be seen
        // to have moved it in.
        ende.movePosition(QTextCursor::End);
        g.wptResult->setTextCursor(ende);
        QVERIFY(!g.wptResult->textCursor().currentTable());
        const QRect zelle = g.wptResult->cursorRect(t->cellAt(1, 0).firstCursorPosition());
        // Sends the request a right click would give, at the middle of the cell's first cursor
        // position in the coordinates of the view.
        Q_EMIT g.wptResult->customContextMenuRequested(zelle.center());
        QCOMPARE(g.wptResult->textCursor().currentTable(), t);
        menu->hide();
        // In a cell: the table entries are offered; a dialog runs through the presenter.
        g.wptResult->setTextCursor(t->cellAt(1, 0).firstCursorPosition());
        // The enabled state of the entries is checked after this signal, which a menu sends before
        // it opens; sent by hand it does so without a popup.
        Q_EMIT menu->aboutToShow();
        QVERIFY(tabelle->isEnabled() && eintrag("mnuZeileKopieren")->isEnabled());
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        eintrag("mnuRahmen")->trigger();
        QCOMPARE(presenter().shown(Shown::Dialog).constLast().objectName, QStringLiteral("dlgRahmen"));
        eintrag("mnuZeileKopieren")->trigger();
        // Title, two rows and the copy make four. Inserting must take the preview as it stands,
        // since a new build would bring back three.
        QCOMPARE(t->rows(), 4);
        QVERIFY(g.wptResult->isModified());
        // "Einfügen" keeps the row added by hand.
        g.eTabellenName->setText(QStringLiteral("AV"));
        QVERIFY(g.Einfuegen());
        QTextTable *eingefuegt = wp::tablesNamed(w.editor()->wpDocument(), QStringLiteral("AKTB_AV")).value(0);
        QVERIFY(eingefuegt);
        QCOMPARE(eingefuegt->rows(), 4);

        // "Textbaustein bearbeiten...": a stored table comes back into the preview and is inserted again.
        wp::Document gespeichert;
        TAnkreuztabelleEinstellungen e;
        // Five rows and the title give the six that are expected after loading and again after
        // inserting.
        e.Zeilen = 5;
        TAnkreuztabelleDaten d;
        d.Titel = QStringLiteral("Sozialverhalten");
        AnkreuztabelleBauen(gespeichert, e, d, QStringLiteral("AKTB_SV"));
        s.add(QStringLiteral("SV1"), QString::fromUtf8(wp::save(gespeichert)));
        presenter().answerDialog([](QDialog *picker) {
            static_cast<TfrmTBSelect *>(picker)->aTBCode = QStringLiteral("SV1");
            return int(QDialog::Accepted);
        });
        Q_EMIT menu->aboutToShow();
        QVERIFY(eintrag("mnuTextbaustein")->isEnabled());
        eintrag("mnuTextbaustein")->trigger();
        QTextTable *geladen = wp::tablesNamed(g.wptResult->wpDocument(), QStringLiteral("AKTB_SV")).value(0);
        QVERIFY(geladen);
        QCOMPARE(geladen->rows(), 6);
        QCOMPARE(geladen->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Sozialverhalten"));
        g.eTabellenName->setText(QStringLiteral("SV"));
        QVERIFY(g.Einfuegen());
        QTextTable *wiederEingefuegt = wp::tablesNamed(w.editor()->wpDocument(), QStringLiteral("AKTB_SV")).value(0);
        QVERIFY(wiederEingefuegt);
        QCOMPARE(wiederEingefuegt->rows(), 6);
        // A page change builds the preview from the settings again.
        g.pgc->setCurrentIndex(1);
        // Changing away and back rebuilds the preview. Three rows, title and two entries, show
        // that both the row added by hand and the loaded table are gone.
        g.pgc->setCurrentIndex(2);
        QCOMPARE(wp::tables(g.wptResult->wpDocument()).value(0)->rows(), 3);
    }

    // The generators' grid tools: one menu behind the context menu and the tools
    // button; entries to and from the clipboard and a text file.
    void generatorWerkzeuge()
    {
        // Searches by the visible text, as the two dialogs are driven through the same helper. The
        // last return is there for the type of the function, as qFatal() ends the program.
        auto aktion = [](QDialog &d, const QString &text) {
            auto *menu = d.findChild<QMenu *>(QStringLiteral("pmnuTools"));
            for (QAction *a : menu->actions())
                if (a->text() == text)
                    return a;
            qFatal("no entry %s", qPrintable(text));
            return static_cast<QAction *>(nullptr);
        };
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("faecher"));

        TfrmZLWPTNotentabelleInsert noten;
        // Compared as pointers: the button and the dialog share one menu object, so an entry
        // cannot be in one place and missing in the other.
        QCOMPARE(noten.findChild<QPushButton *>(QStringLiteral("btTools"))->menu(), noten.pmnuTools);
        QCOMPARE(noten.sgDaten->contextMenuPolicy(), Qt::CustomContextMenu);
        // Copy: the whole grid, tab-separated; paste at the current cell, rows added as needed.
        aktion(noten, QStringLiteral("Alle Eintr\u00E4ge in Zwischenablage kopieren"))->trigger();
        // A row has five columns: name, code, gap, name, code. The empty gap gives the two tabs in
        // a row.
        QCOMPARE(QApplication::clipboard()->text().split(u'\n').first(), QStringLiteral("Deutsch\tDE\t\tChemie\tCH"));
        noten.eAnzahlFaecher->setValue(3);
        QApplication::clipboard()->setText(QStringLiteral("Sport\tSP\r\nKunst\tKU\r\n"));
        // Two lines pasted at row 2 need rows 2 and 3, one more than the three there are, so the
        // number of subjects grows to 4. The rows above keep their entries.
        noten.sgDaten->setCurrentCell(2, 1);
        aktion(noten, QStringLiteral("Eintr\u00E4ge aus Zwischenablage einf\u00FCgen"))->trigger();
        QCOMPARE(noten.eAnzahlFaecher->value(), 4);
        QCOMPARE(noten.Faecher().at(2).Name1, QStringLiteral("Sport"));
        QCOMPARE(noten.Faecher().at(3).Code1, QStringLiteral("KU"));
        QCOMPARE(noten.Faecher().at(0).Name2, QStringLiteral("Chemie"));
        // Saved as a file and loaded into a fresh dialog: the same grid.
        presenter().answerFile(datei);
        aktion(noten, QStringLiteral("Eintr\u00E4ge in Datei speichern..."))->trigger();
        QCOMPARE(presenter().shown(Shown::SaveFile).constLast().caption, QStringLiteral("Eintr\u00E4ge speichern unter..."));
        TfrmZLWPTNotentabelleInsert wieder;
        // The file was named without an extension when saving; here it is opened under the name
        // with .txt added.
        presenter().answerFile(datei + QStringLiteral(".txt"));
        aktion(wieder, QStringLiteral("Eintr\u00E4ge aus Datei laden..."))->trigger();
        QCOMPARE(presenter().shown(Shown::OpenFile).constLast().caption, QStringLiteral("Datei ausw\u00E4hlen..."));
        // A fresh dialog has more rows than were saved, so its first four are compared.
        QCOMPARE(wieder.Eintraege().mid(0, 4), noten.Eintraege());
        QCOMPARE(wieder.Faecher().at(3).Name1, QStringLiteral("Kunst"));
        // Cancelled dialogs change nothing.
        presenter().answerFile(QString());
        QVERIFY(!wieder.DateiLaden());
        QCOMPARE(wieder.Faecher().at(3).Name1, QStringLiteral("Kunst"));

        TfrmZLWPTTabelleAnkreuzfelder ankreuz;
        ankreuz.Vorbereiten(nullptr);
        QCOMPARE(ankreuz.findChild<QPushButton *>(QStringLiteral("btTools"))->menu(), ankreuz.pmnuTools);
        ankreuz.ZwischenablageEinfuegen(QStringLiteral("Arbeitsverhalten\narbeitet sorgf\u00E4ltig\nist p\u00FCnktlich"));
        presenter().answerFile(datei);
        aktion(ankreuz, QStringLiteral("Eintr\u00E4ge in Datei speichern..."))->trigger();
        QFile f(datei + QStringLiteral(".txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the title and then the rows, in UTF-8 with a carriage return and line
        // feed behind the last line too.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("Arbeitsverhalten\r\narbeitet sorgf\u00E4ltig\r\nist p\u00FCnktlich\r\n"));
        // Loading fills column 1 from the title down, as far as the grid has rows.
        ankreuz.eAnzahlZeilen->setValue(1);
        // The file has three lines and the grid now has room for the title and one row, so the
        // third line is left out and the grid does not grow.
        presenter().answerFile(datei + QStringLiteral(".txt"));
        aktion(ankreuz, QStringLiteral("Eintr\u00E4ge aus Datei laden..."))->trigger();
        QCOMPARE(ankreuz.Daten().Titel, QStringLiteral("Arbeitsverhalten"));
        QCOMPARE(ankreuz.Daten().Zeilen, QStringList{QStringLiteral("arbeitet sorgf\u00E4ltig")});
        // Rows inserted and removed through the menu follow "Anzahl Zeilen".
        ankreuz.sgDaten->setCurrentCell(1, 1);
        aktion(ankreuz, QStringLiteral("Zeile einf\u00FCgen"))->trigger();
        QCOMPARE(ankreuz.eAnzahlZeilen->value(), 2);
        // Inserting at row 1 puts an empty row there and pushes the old one down.
        QCOMPARE(ankreuz.Daten().Zeilen, (QStringList{QString(), QStringLiteral("arbeitet sorgf\u00E4ltig")}));
        aktion(ankreuz, QStringLiteral("Zeile l\u00F6schen"))->trigger();
        QCOMPARE(ankreuz.eAnzahlZeilen->value(), 1);
        // A file that is no text is refused plainly.
        QFile bin(dir.filePath(QStringLiteral("bild.txt")));
        QVERIFY(bin.open(QIODevice::WriteOnly));
        // The length is given because the bytes include zeros, at the first of which a plain
        // string would end.
        bin.write(QByteArray("\x89PNG\0\0\0\x01\x02", 9));
        bin.close();
        presenter().answerFile(bin.fileName());
        QVERIFY(!ankreuz.DateiLaden());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Eintr\u00E4ge nicht geladen"));
        QCOMPARE(ankreuz.Daten().Titel, QStringLiteral("Arbeitsverhalten"));
    }

    // ------------------------------------------------------------ choosers
    void dokumentvorlagen()
    {
        CaseFolder dir;
        wp::Document d;
        wp::Builder(d).text(QStringLiteral("Elternbrief"));
        dir.write(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"), wp::save(d));
        dir.write(QStringLiteral("Dokumentvorlagen/Anpassen/intern.wdv"), wp::save(d));
        dir.write(QStringLiteral("Dokumentvorlagen/Briefe/Einladung.wdv"), wp::save(d));
        QDir().mkpath(dir.file(QStringLiteral("Dokumentvorlagen/Leer")));
        TfrmWPTextFormularsammlung w;
        w.Directory = dir.file(QStringLiteral("Dokumentvorlagen")) + QLatin1Char('/');
        // Checks run while the dialog is open; a mismatch returns Rejected and execute() then
        // gives false.
        presenter().answerDialog([](QDialog *dlg) {
            auto *c = static_cast<TfrmWPTextFormularsammlung *>(dlg);
            QStandardItemModel *m = c->model();
            // Templates first, then folders; "Anpassen" left out.
            if (m->rowCount() != 3 || m->item(0)->text() != u"Elternbrief" || m->item(1)->text() != u"Briefe" ||
                m->item(2)->text() != u"Leer")
                return int(QDialog::Rejected);
            // The first template is selected on opening, which enables OK and shows the preview.
            if (!c->btOK->isEnabled() || c->preview()->isHidden())
                return int(QDialog::Rejected);
            // An empty folder expands to nothing.
            c->ExpandNode(m->item(2));
            if (m->item(2)->rowCount() != 0)
                return int(QDialog::Rejected);
            c->ExpandNode(m->item(1));
            if (m->item(1)->rowCount() != 1 || m->item(1)->child(0)->text() != u"Einladung")
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        });
        QVERIFY(w.execute());
        // Nothing was clicked in the list, so the result is the template selected on opening.
        QCOMPARE(QFileInfo(w.FileName).fileName(), QStringLiteral("Elternbrief.wdv"));

        // "Leeres Blatt" hands back "Neu"; cancelling hands back nothing.
        presenter().answerDialog([](QDialog *dlg) {
            dlg->findChild<QPushButton *>(QStringLiteral("btLeer"))->click();
            return dlg->result();
        });
        QVERIFY(w.execute());
        QCOMPARE(w.FileName, QStringLiteral("Neu"));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!w.execute());
        // The name Neu from the run before must be gone, or the caller could take a cancelled
        // choice for an empty sheet.
        QCOMPARE(w.FileName, QString());
    }

    void listenvorlagen()
    {
        CaseFolder dir;
        dir.write(QStringLiteral("Listen/Klassenlisten/Klassenliste.fr3"), "<report/>");
        dir.write(QStringLiteral("Listen/Klassenlisten/Klassenliste.kvl"), "x");
        // On a file system that tells upper and lower case apart this is a second folder. The
        // listing of the whole tree below has to leave it out like the first.
        dir.write(QStringLiteral("Listen/KLASSENLISTEN/x.skl"), "x");
        QDir().mkpath(dir.file(QStringLiteral("Listen/Leer")));
        TfrmZLFormularAuswahlFR w;
        w.RootDir = dir.file(QStringLiteral("Listen/Klassenlisten"));
        w.Vorbereiten(QString());
        // Both files show the same text because the extension is cut off; the symbol numbers 5 and
        // 6 tell them apart.
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(w.model()->item(0)->text(), QStringLiteral("Klassenliste"));
        QCOMPARE(w.model()->item(1)->text(), QStringLiteral("Klassenliste"));
        QCOMPARE(w.model()->item(0)->data(vorlagenbaum::SymbolRole).toInt(), 5);
        QCOMPARE(w.model()->item(1)->data(vorlagenbaum::SymbolRole).toInt(), 6);
        w.tree()->setCurrentIndex(w.model()->item(1)->index());
        QVERIFY(w.btOK->isEnabled());
        QCOMPARE(w.FileNameRel, QStringLiteral("Klassenliste.kvl"));
        QVERIFY(w.FileName.endsWith(QLatin1String("Klassenlisten/Klassenliste.kvl")));

        // The whole folder: "Klassenlisten" left out; an empty folder holds the note.
        TfrmZLFormularAuswahlFR alle;
        alle.RootDir = dir.file(QStringLiteral("Listen"));
        alle.Vorbereiten(QStringLiteral("Leer"));
        QCOMPARE(alle.model()->rowCount(), 1);
        QCOMPARE(alle.model()->item(0)->child(0)->text(), QStringLiteral("kein Formular installiert"));
        QVERIFY(!alle.btOK->isEnabled());

        // A missing root: a beep, "Fehler 202", an empty tree; cancelling gives nothing.
        TfrmZLFormularAuswahlFR fehlt;
        fehlt.RootDir = dir.file(QStringLiteral("gibtsnicht"));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // The dialog still opens over the empty tree, which is why an answer is queued before the
        // call.
        QVERIFY(!fehlt.Execute(QString(), QStringLiteral("5a")));
        QVERIFY(presenter().last().content.startsWith(QLatin1String("Fehler 202:")));
        QCOMPARE(presenter().shown(Shown::Signal).size(), 1);
        QCOMPARE(fehlt.model()->rowCount(), 0);
        QCOMPARE(fehlt.FileName, QString());
    }

    void bilder()
    {
        // Checks nothing and takes pictures to look at, so it is skipped unless a folder is set.
        if (qEnvironmentVariableIsEmpty("KV_SHOTS"))
            QSKIP("KV_SHOTS not set");
        CaseFolder dir;
        TfrmZLWPFormularEdit w;
        w.pnHinweisZeugnisformulare->setVisible(true);
        w.Vorbereiten(schreibe(dir, QStringLiteral("Z.kvz"), vorlage()), QString());
        w.show();
        QApplication::processEvents();
        shot(&w, "formulareditor");
        w.ShowDatenfeld();
        // Showing the next palette closes this one, so its picture has to be taken first.
        shot(w.datenfeldPalette(), "palette-datenfeld");
        w.ShowFormularfeld();
        shot(w.formularfeldPalette(), "palette-formularfeld");
        w.ShowAnkreuzfeld();
        shot(w.ankreuzfeldPalette(), "palette-ankreuzfeld");
    }
};

KV_TEST_MAIN(TestFormulareditor)
#include "tst_formulareditor.moc"
