// The word processor on a school database: letters stepped through a class,
// stored in and reopened from the document collection, files in every format,
// serial PDF and print jobs, all documents behind the personal sheet, e-mail
// hand-over and the painting of page marks.

#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumenteEintrag.h"
#include "lists/wordprocessor/WPPagePaint.h"
#include "lists/wordprocessor/fSTextReport.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/os/MailClient.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Units.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZeugniskopf.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/fZLWPFormularEdit.h"
#include "reportcards/fWPFeldPaletten.h"
#include "support/FileModes.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextList>
#include <QMenu>
#include <QToolButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace kvtest;

namespace {

// The date behind FixedClock in storeInCollection and statusPanels. Its day and month have one
// digit each, so the expected "5.2.2024" also shows that the status panel writes them without
// leading zeros.
const QDate kHeute(2024, 2, 5);

// The tests address pupils by index: 0 is Anna, 1 is Ben, 2 is Łukasz. The order is the order of
// insertion in klasse(), and it is also the order of the pages in the serial runs, so a new pupil
// belongs at the end.
struct Klasse {
    QList<int> ids;  // Anna Adler, Ben Berg, Łukasz Nowak
};

// Puts three pupils into class 5a of the given database. Anna alone gets an e-mail address, which
// mail() expects as the recipient. The Ł of the third pupil carries a letter outside Latin-1
// through the merge, the PDF text and the collection.
Klasse klasse(PupilsDB &s)
{
    Klasse k;
    k.ids << s.pupil(QStringLiteral("Adler"), QStringLiteral("Anna"), QStringLiteral("5a"),
                     {{QStringLiteral("EMail"), QStringLiteral("adler@example.org")}});
    k.ids << s.pupil(QStringLiteral("Berg"), QStringLiteral("Ben"), QStringLiteral("5a"));
    k.ids << s.pupil(QStringLiteral("Nowak"), QStringLiteral("Łukasz"), QStringLiteral("5a"));
    return k;
}

// The parents' letter template: a greeting with the pupil's names.
QString vorlage(PupilsDB &s, const QString &name = QStringLiteral("Elternbrief.wdv"))
{
    // Two paragraphs, two fields. Merged for Anna they read "Liebe Eltern von Anna Adler," and
    // "der Wandertag ist am Freitag.", five words each, which gives the 10 words and 2 lines that
    // statusPanels expects. Changing the wording means changing those numbers too.
    wp::Document doc;
    wp::Builder(doc)
        .text(QStringLiteral("Liebe Eltern von "))
        .field(QStringLiteral("Vorname@schueler"))
        .text(QStringLiteral(" "))
        .field(QStringLiteral("Name@schueler"))
        .text(QStringLiteral(","))
        .paragraph()
        .text(QStringLiteral("der Wandertag ist am Freitag."));
    // The base name of this file comes back in other tests: a stored letter is called
    // "Elternbrief" and the proposed serial PDF "Elternbrief.pdf".
    const QString path = s.folder().file(name);
    // QVERIFY leaves its function with a plain return, which a function with a result cannot take,
    // so the helpers stop the whole run with qFatal when the preparation fails.
    if (!wp::saveFile(doc, path))
        qFatal("template not written");
    return path;
}

// The window's pupil table: the class in order, with the cursor moves recorded.
struct Tabelle {
    // The pupil ids the window passed to the follow function, in the order of the calls. A step
    // through the class must leave the new pupil's id at the end.
    QList<int> followed;
    // Sets the static service from which the window gets its pupil table; row is the index of the
    // starting pupil in ids. Install it before prepare(), as the tests do, so that the window
    // finds the class when it is set up.
    void install(const QList<int> &ids, int row)
    {
        // ids and row are captured by value, so each call hands out a fresh table and a window
        // that clears its own copy leaves the next one untouched. The follow function keeps a
        // pointer to this object, which therefore has to stay at its address while a window can
        // still call it.
        TfrmWPDBText::services().PupilTable = [this, ids, row] {
            WPPupilTable t;
            t.ids = ids;
            t.row = row;
            t.follow = [this](int id) { followed << id; };
            return t;
        };
    }
    // The service outlives the test function, so it is taken back here; otherwise the next test
    // would call a function whose captured object is gone.
    ~Tabelle() { TfrmWPDBText::services().PupilTable = nullptr; }
};

// Jobs on the default printer go into numbered PDF files of the folder, named in jobs.
void druckInPdfs(QStringList &jobs, const CaseFolder &folder)
{
    // Both parameters are captured by reference: list and folder must live until the last print of
    // the test. The service itself stays set after the helper returns, and cleanup() takes it
    // back.
    TfrmWPDBText::services().DefaultPrinter = [&jobs, &folder](QPrinter &printer) {
        // The size is read before the new name is appended, so the first job is job0.pdf and
        // jobs[n] is the file of job n. A test can count the jobs by the length of the list.
        jobs << folder.file(QStringLiteral("job%1.pdf").arg(jobs.size()));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(jobs.last());
        return true;
    };
}

// The main window's pupil list as the form window sees it, while the object lives.
struct Formularliste {
    // The counterpart of Tabelle for TfrmSTextReport, which has its own service. The table gets no
    // follow function, so cursor moves of the form window are not recorded here.
    Formularliste(const QList<int> &ids, int row)
    {
        TfrmSTextReport::services().PupilTable = [ids, row] {
            WPPupilTable t;
            t.ids = ids;
            t.row = row;
            return t;
        };
    }
    ~Formularliste() { TfrmSTextReport::services().PupilTable = nullptr; }
    // A copy would clear the shared service in its destructor while the first object still counts
    // on it, so copying is ruled out.
    Formularliste(const Formularliste &) = delete;
    Formularliste &operator=(const Formularliste &) = delete;
};

// The plain text of the letter without the U+FFFC characters that stand for pictures and other
// embedded objects, so that comparisons see words alone. Paragraphs are separated by a line feed,
// as in "Birne\nBirnebaum".
QString body(wp::Editor *editor)
{
    return editor->wpDocument().body()->toPlainText().remove(QChar::ObjectReplacementCharacter);
}

QString body(TfrmWPDBText &w)
{
    return body(w.wpt1);
}

// Types at the start of the text (the cursor starts inside the first field).
void typeAtStart(TfrmWPDBText &w, const QString &text)
{
    // A QTextCursor made from the document is independent of the editor's own cursor. It has to be
    // handed over with setTextCursor before insertText, or the text would go to wherever the
    // editor's cursor stood. The insertion also marks the letter as changed, which the save
    // questions in the tests depend on.
    QTextCursor c(w.wpt1->document());
    c.movePosition(QTextCursor::Start);
    w.wpt1->setTextCursor(c);
    if (!w.wpt1->insertText(text))
        qFatal("text not typed");
}

// Lays down the answer for a dialog that opens later, so it has to be called before the action.
// The dialog is accepted with the values it came up with, or rejected when save is false. A dialog
// of another type stops the run, because an answer given to the wrong dialog would make the
// following checks meaningless.
void documentDialog(bool save = true)
{
    presenter().answerDialog([save](QDialog *d) {
        if (!qobject_cast<TfrmDokumenteEintrag *>(d))
            qFatal("not the document dialog");
        return save ? QDialog::Accepted : QDialog::Rejected;
    });
}

// Stores a document straight through gDokumente, without window or dialog, so that allDocuments
// can choose the dates. With -1 in place of an id, two calls give two documents.
int storeText(PupilsDB &s, int pid, const QString &text, const QDate &datum)
{
    wp::Document doc;
    wp::Builder(doc).text(text);
    return gDokumente->SaveWDT(-1, pid, datum, QString::fromUtf8(wp::save(doc)), QStringLiteral("Brief"), QString(),
                               QString(), 0);
    Q_UNUSED(s);
}

// Looks at the pixel and its eight neighbours, which absorbs the rounding from centimetres to
// pixels: at 150 dpi a centimetre is about 59 pixels, so the tolerance is under 0.02 cm. Points
// outside the image are skipped, which permits checks right at the page edge. One dark pixel is
// enough.
bool dark(const QImage &image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && qGray(image.pixel(p)) < 128)
                return true;
        }
    return false;
}

// Samples every second pixel of every second row, about a quarter of the image, so the result is
// good for "none", "some" or a rough threshold and not for an exact area. match is a plain
// function pointer: the lambdas passed in must not capture anything.
int countColour(const QImage &image, bool (*match)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace

// Each test builds its own database or folder and its own window, but the shell hooks, the printer
// service, the mail launcher, the presenter and the global options are shared by the process.
// init() and cleanup() handle the common ones; a test that changes another global has to put it
// back itself.
class TestWPDBText : public QObject {
    Q_OBJECT
    ShellHooks m_shell;
    // The addresses that would have been opened on the desktop. init() empties the list, so its
    // size counts the openings of the current test.
    QStringList m_opened;

private Q_SLOTS:
    void init()
    {
        // The hooks are copied before openUrl is replaced below; the other way round, cleanup()
        // would put the test's own function back. The replacement reports success, so callers
        // carry on as if the file had been opened.
        m_shell = Shell();
        m_opened.clear();
        Shell().openUrl = [this](const QString &url) {
            m_opened << url;
            return true;
        };
    }
    // Qt Test runs this after a failed test as well. The hooks go back first, because a failing
    // QVERIFY2 returns at once and would leave them set for the next test. The problems are read
    // before clear() empties the presenter.
    void cleanup()
    {
        Shell() = m_shell;
        TfrmWPDBText::services().DefaultPrinter = nullptr;
        os::mailLauncher() = nullptr;
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
    }

    // A letter stepped through the class: the fields follow the pupil, typed text stays,
    // the main list's cursor follows, and a change is offered for storing first.
    void letterThroughClass_data() { addEngineRows(); }
    // The three steps differ in what the window has to do: fill the fields for Anna, move on
    // unchanged to Ben, then move on with a typed sentence to Łukasz, which brings up the save
    // question.
    void letterThroughClass()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        Tabelle tabelle;
        tabelle.install(k.ids, 0);
        TfrmWPDBText w(*gDokumente);
        // The -1 stands for "no stored document", and docId() gives the same value for a new text.
        // The last argument is false where a test steps through the class or prints a series; with
        // true the button for the next pupil is not shown, as closingAsksFirst checks.
        w.prepare(k.ids[0], -1, vorlage(s), false);
        QVERIFY(body(w).startsWith(QStringLiteral("Liebe Eltern von Anna Adler,")));
        // Filling in the fields must not count as a change. If it did, each step to another pupil
        // would ask whether to store a letter nobody has touched.
        QVERIFY(!w.wpt1->isModified());
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - Textverarbeitung [neuer Text]")));

        w.MovePupil(true);  // unchanged: no question
        QCOMPARE(presenter().messageCount(), 0);
        QVERIFY(body(w).startsWith(QStringLiteral("Liebe Eltern von Ben Berg,")));

        // The sentence goes behind the last paragraph, outside the fields, so merging the next
        // pupil must leave it alone.
        QTextCursor c(w.wpt1->document());
        c.movePosition(QTextCursor::End);
        w.wpt1->setTextCursor(c);
        QVERIFY(w.wpt1->insertText(QStringLiteral(" Bitte Regenjacke mitgeben.")));
        presenter().answerButton(3);  // "Nicht speichern"
        w.MovePupil(true);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Geändertes Dokument speichern?"));
        QVERIFY(body(w).startsWith(QStringLiteral("Liebe Eltern von Łukasz Nowak,")));
        // "Nicht speichern" skips the storing but does not throw the text away: the sentence typed
        // while Ben was shown is now in Łukasz's letter.
        QVERIFY(body(w).endsWith(QStringLiteral("Bitte Regenjacke mitgeben.")));
        // Three things must agree after a step: the main list was told the new id, the next button
        // is off because row 2 is the last, and the global gSchueler holds the pupil whose letter
        // is shown.
        QCOMPARE(tabelle.followed.last(), k.ids[2]);
        QVERIFY(!w.btNext->isEnabled());
        QCOMPARE(gSchueler->ID, k.ids[2]);
    }

    // Storing: a new row named after the template; storing again replaces or adds.
    // A cancelled document dialog stores nothing and keeps the text marked as changed.
    void storeInCollection_data() { addEngineRows(); }
    // The answers are queued in the order in which the window asks. A first store needs the
    // document dialog alone; once the text has a document id, the question "replace or add" comes
    // before that dialog.
    void storeInCollection()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        const Klasse k = klasse(s);
        Tabelle tabelle;
        tabelle.install(k.ids, 0);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), false);

        documentDialog();
        QVERIFY(w.SaveToCollection());
        const int id = w.docId();
        QVERIFY(id > 0);
        // Read directly from the table, not through the window, so the check holds even if title
        // and status bar merely repeat what the window believes.
        QCOMPARE(s.value(QStringLiteral("SELECT Typ FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}}).toString(),
                 QStringLiteral("WDT"));
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM Dokumente WHERE ID=:I"), {{QStringLiteral("I"), id}})
                     .toString(),
                 QStringLiteral("Elternbrief"));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("[Dokumentensammlung: Dokument %1]").arg(id)));
        QCOMPARE(w.statusPanel(4), QStringLiteral("DocID: %1").arg(id));
        // The collection now has one document, yet there are two tabs; the current one carries the
        // new id as its caption.
        QCOMPARE(w.tabDok->count(), 2);
        QCOMPARE(w.tabDok->tabText(w.tabDok->currentIndex()), QString::number(id));

        typeAtStart(w, QStringLiteral("Nachtrag "));
        presenter().answerButton(1);  // "Vorhandenes Dokument ersetzen"
        documentDialog();
        QVERIFY(w.SaveToCollection());
        // Replacing keeps both the id and the number of rows. The stored text is read back as
        // well, since an unchanged row would pass the first two checks.
        QCOMPARE(w.docId(), id);
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 1);
        QVERIFY(gDokumente->GetDocAsString(id).contains(QStringLiteral("Nachtrag")));

        typeAtStart(w, QStringLiteral("Zweite Fassung "));
        presenter().answerButton(2);  // "Als neues Dokument speichern"
        documentDialog(false);        // ... and then cancelled
        // The false result matters to callers such as reject(): a cancelled dialog has to count as
        // "not stored". The text is still marked as changed, so the same store can be repeated
        // below without typing again.
        QVERIFY(!w.SaveToCollection());
        QVERIFY(w.wpt1->isModified());
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 1);

        presenter().answerButton(2);
        documentDialog();
        QVERIFY(w.SaveToCollection());
        // Adding gives the window the id of the new row, so a later store would work on the second
        // document and leave the first one as it is.
        QVERIFY(w.docId() != id);
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 2);
        QVERIFY(!w.wpt1->isModified());

        // A stored document belongs to its pupil: the next pupil starts empty.
        w.MovePupil(true);
        // Compare letterThroughClass, where an unstored letter goes along to the next pupil. Here
        // the text was stored for Anna, so Ben gets an empty page and the id is back at -1.
        QCOMPARE(w.docId(), -1);
        QVERIFY(w.wpt1->wpDocument().isEmpty());
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - Textverarbeitung [neuer Text]")));

        // Reopened from the collection through the chooser, newest first.
        w.MovePupil(false);
        // The chooser is accepted without a selection being made, so the document that opens is
        // the one preselected. An id above the first one and the text "Zweite Fassung" show that
        // it is the newer of the two.
        presenter().answerDialog([](QDialog *) { return QDialog::Accepted; });
        w.OpenFromCollection();
        QVERIFY(w.docId() > id);
        QVERIFY(body(w).contains(QStringLiteral("Zweite Fassung")));
    }

    // The save question lets the caller go on only when the text is safe.
    void closingAsksFirst_data() { addEngineRows(); }
    // Each reject() is tried with another answer to the same question. The window may close when
    // the user gives up the text, and must stay when the user cancels at either level.
    void closingAsksFirst()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        QVERIFY(!w.btNext->isVisibleTo(&w));
        // The window has to be visible first, because isVisible() is how the test tells a refused
        // close from a completed one.
        w.show();
        typeAtStart(w, QStringLiteral("Neu: "));

        presenter().answerButton(4);  // "Abbrechen"
        w.reject();
        QVERIFY(w.isVisible());
        presenter().answerButton(1);  // into the collection, but the document dialog is cancelled
        documentDialog(false);
        // Two answers are used up here: the choice of the collection, then the cancelled document
        // dialog. Choosing to store is not enough to close; the store must also have succeeded.
        w.reject();
        QVERIFY(w.isVisible());
        QVERIFY(w.wpt1->isModified());
        presenter().answerButton(3);  // "Nicht speichern"
        w.reject();
        QVERIFY(!w.isVisible());
    }

    void missingTemplate_data() { addEngineRows(); }
    void missingTemplate()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        // "Neu" in place of a path asks for an empty text. It is not looked up as a file, so no
        // message about a missing form may appear. Several tests below use it to start from a
        // blank page.
        w.prepare(k.ids[0], -1, QStringLiteral("Neu"), false);
        QCOMPARE(presenter().messageCount(), 0);
        QVERIFY(w.wpt1->wpDocument().isEmpty());
        // The angle brackets are deliberate: the message is marked-up text with the path in bold,
        // so the name has to pass through MsgText to show up as written instead of being read as a
        // tag.
        w.LoadFile(s.folder().file(QStringLiteral("<X>.wdv")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht vorhanden"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("<b>") + MsgText(s.folder().file(QStringLiteral("<X>.wdv"))) +
                                                    QStringLiteral("</b>")));
    }

    // Every format of the save dialog is written and read back; ".pdf" writes a PDF.
    void fileFormats_data()
    {
        // Column "name" is what the save dialog returns, "start" the first bytes expected in the
        // file. The capital extension in the first row shows that the format is found regardless
        // of letter case.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("rtf") << "brief.RTF" << QByteArray("{\\rtf");
        QTest::newRow("html") << "brief.htm" << QByteArray("<!DOCTYPE");
        // The text starts with the Ü typed in the test. In Windows-1252 that is the single byte
        // DC; in UTF-8 it would be the two bytes C3 9C, so this row also pins down the encoding.
        QTest::newRow("text") << "brief.txt" << QByteArray("\xDC Liebe Eltern von Anna Adler,"); // Windows-1252
        QTest::newRow("native") << "brief.zlsdoc" << QByteArray(wp::NativeSignature);
        QTest::newRow("template") << "brief.wdv" << QByteArray(wp::NativeSignature);
    }
    void fileFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        // A letter outside ASCII at the very beginning puts the encoding into the first bytes,
        // where the comparison with "start" sees it.
        typeAtStart(w, QStringLiteral("Ü "));
        const QString file = s.folder().file(name);
        presenter().answerFile(file);
        QVERIFY(w.SaveTextAs());
        QVERIFY(!w.wpt1->isModified());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Leading white space is ignored, so what is checked is the format's own opening and not
        // any blank lines before it.
        QVERIFY2(f.readAll().trimmed().startsWith(start), qPrintable(name));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("[") + name + QStringLiteral("]")));

        // "Text speichern" writes the same file again in its format.
        typeAtStart(w, QStringLiteral("X"));
        // No file name is queued for this call: SaveText has to use the file and format chosen
        // before. The X typed in front of the Ü then turns up as "XÜ Liebe Eltern" when the file
        // is reopened, which proves that the second save reached the disk.
        QVERIFY(w.SaveText());
        presenter().answerFile(file);
        w.OpenTextFile();
        QVERIFY(body(w).contains(QStringLiteral("XÜ Liebe Eltern von Anna Adler,")));
        // A text opened from a file is not a document of the collection, so storing it there later
        // would make a new row.
        QCOMPARE(w.docId(), -1);

        presenter().answerFile(s.folder().file(QStringLiteral("brief.pdf")));
        typeAtStart(w, QStringLiteral("Y"));
        QVERIFY(w.SaveTextAs());
        // Writing a PDF through the save dialog counts as saving too; afterwards the window no
        // longer regards the letter as changed.
        QVERIFY(!w.wpt1->isModified());
        QCOMPARE(pdfPages(s.folder().file(QStringLiteral("brief.pdf"))), 1);
        // Where it went is said.
        QCOMPARE(presenter().last().instruction, QStringLiteral("PDF-Datei gespeichert"));
        QVERIFY(presenter().last().content.contains(QDir::toNativeSeparators(s.folder().file(QStringLiteral("brief.pdf")))));
    }

    // "Neuer Abschnitt", "Datei..." and F6 through the window's own actions: a file
    // follows the text as a section of its own paper; an unreadable one changes nothing.
    void sectionsFileAndSingleCell()
    {
        // The steps build on each other: the section counts are given relative to sectionsBefore,
        // and the failed insertion in the middle must leave both text and count as the first
        // insertion left them.
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        const QString before = body(w);
        const int sectionsBefore = int(w.wpt1->wpDocument().sections().size());

        wp::Document anhang;
        wp::Builder(anhang).text(QStringLiteral("Anhang quer"));
        // pageSetup() is taken into a local copy, so the landscape flag has no effect until
        // setPageSetup() hands it back below.
        wp::PageSetup quer = anhang.pageSetup();
        quer.landscape = true;
        anhang.setPageSetup(quer);
        const QString file = s.folder().file(QStringLiteral("anhang.wdt"));
        QVERIFY(wp::saveFile(anhang, file));
        // Cleared just before the insertion, so that the isModified() check after it can be due to
        // the inserted file alone.
        w.wpt1->setModified(false);
        presenter().answerFile(file);
        w.findChild<QAction *>(QStringLiteral("acDateiEinfuegen"))->trigger();
        QCOMPARE(presenter().shown(kvtest::Shown::OpenFile).last().caption, QStringLiteral("Dokument einfügen"));
        QVERIFY(w.wpt1->isModified());
        QVERIFY(body(w).startsWith(before));
        QVERIFY(body(w).endsWith(QStringLiteral("Anhang quer")));
        const auto sections = w.wpt1->wpDocument().sections();
        QCOMPARE(int(sections.size()), sectionsBefore + 1);
        QVERIFY(sections.last().page.landscape);
        auto pages = w.wpt1->createRenderer();
        // A4 in twips, 1440 to the inch: 297 mm give 16838 and 210 mm give 11906. The larger
        // number comes first because the section is landscape. Pages count from 0, so pageCount()
        // - 1 is the last page, where the inserted section must be.
        QCOMPARE(pages->paperTwips(pages->pageCount() - 1), QSize(16838, 11906));
        QCOMPARE(pages->locate(QStringLiteral("Anhang quer")).page, pages->pageCount() - 1);

        // a file that cannot be read is said plainly and nothing changes
        const QString text = body(w);
        QFile kaputt(s.folder().file(QStringLiteral("kaputt.wdt")));
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        // The signature is right but the markup breaks off inside an open run. The file is thus
        // recognised as native and fails later, while its content is read, which is the case where
        // a half-loaded text could slip into the letter.
        kaputt.write(QByteArray(wp::NativeSignature) + "<kvwp version=\"1\"><part kind=\"body\"><p><r>x");
        kaputt.close();
        w.wpt1->setModified(false);
        presenter().answerFile(kaputt.fileName());
        QVERIFY(!w.InsertFileAsSection());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Datei nicht lesbar"));
        QCOMPARE(body(w), text);
        QVERIFY(!w.wpt1->isModified());

        // "Neuer Abschnitt" at the cursor
        QTextCursor c(w.wpt1->document());
        c.movePosition(QTextCursor::End);
        w.wpt1->setTextCursor(c);
        w.findChild<QAction *>(QStringLiteral("acNeuerAbschnitt"))->trigger();
        // One section came from the inserted file and one from this action; the unreadable file
        // added none.
        QCOMPARE(int(w.wpt1->wpDocument().sections().size()), sectionsBefore + 2);

        // "Lineale anzeigen" shows and hides the rulers; form mode hides them
        QAction *lineale = w.findChild<QAction *>(QStringLiteral("acLineale"));
        // ShowRulers belongs to the global view options, so this is a precondition on the state
        // earlier tests left. The two triggers below switch it off and on again, which leaves it
        // as found.
        QVERIFY(WPTAnsichtOptionen.ShowRulers);
        QVERIFY(lineale->isChecked() && w.wpt1->rulersVisible());
        lineale->trigger();
        QVERIFY(!WPTAnsichtOptionen.ShowRulers && !lineale->isChecked() && !w.wpt1->rulersVisible());
        lineale->trigger();
        QVERIFY(w.wpt1->rulersVisible());
        // Form mode hides the rulers without the option being switched, and that is why they are
        // back as soon as the normal view returns.
        w.SetView(TViewMode::vmFormular);
        QVERIFY(!w.wpt1->rulersVisible());
        w.SetView(TViewMode::vmNormal);
        QVERIFY(w.wpt1->rulersVisible());

        // F6 switches single-cell resizing on and off
        QAction *f6 = w.findChild<QAction *>(QStringLiteral("acEinzelneZelle"));
        QCOMPARE(f6->shortcut(), QKeySequence(Qt::Key_F6));
        QVERIFY(!w.wpt1->resizeSingleCell());
        f6->trigger();
        QVERIFY(w.wpt1->resizeSingleCell());
        f6->trigger();
        QVERIFY(!w.wpt1->resizeSingleCell());
    }

    // Checks the panels of an unstored letter. The clock has to be fixed before the window is
    // made, since panel 0 shows the current date.
    void statusPanels()
    {
        PupilsDB s;
        FixedClock clock(kHeute);
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        QCOMPARE(w.statusPanel(0), QStringLiteral("5.2.2024"));
        QCOMPARE(w.statusPanel(1), QStringLiteral("TX"));
        QCOMPARE(w.statusPanel(2), QStringLiteral(" Seite 1 von 1"));
        // The merged names count as words: "Liebe Eltern von Anna Adler," has five and "der
        // Wandertag ist am Freitag." has five, together 10 in 2 lines. Unmerged fields would give
        // another number.
        QCOMPARE(w.statusPanel(3), QStringLiteral(" Wörter: 10     Zeilen: 2"));
        QCOMPARE(w.statusPanel(4), QString());
        // Switching to form mode changes the mode panel from TX to FM and turns off commands that
        // reach beyond the edit fields, such as selecting everything and the insert menu.
        w.SetView(TViewMode::vmFormular);
        QCOMPARE(w.statusPanel(1), QStringLiteral("FM"));
        QVERIFY(!w.acAllesMarkieren->isEnabled());
        QVERIFY(!w.mnuEinfuegen->isEnabled());
    }

    // Find and replace, numbering and the header/footer manager from the window's menus.
    void editingCommands()
    {
        // The commands are triggered as window actions, with the dialog of each answered in
        // advance. The answers work on the dialog's own controls by object name, so renaming a
        // control breaks the lookup here.
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        QTest::keyClicks(w.wpt1, QStringLiteral("Apfel"));
        QTest::keyClick(w.wpt1, Qt::Key_Return);
        QTest::keyClicks(w.wpt1, QStringLiteral("Apfelbaum"));
        w.wpt1->setModified(false);
        // The replacing happens on the button click, while the dialog is open. Closing it with
        // Rejected afterwards must not undo anything, as the check for "Birne" below shows.
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eSuchen"))->setText(QStringLiteral("Apfel"));
            d->findChild<QLineEdit *>(QStringLiteral("eErsetzen"))->setText(QStringLiteral("Birne"));
            d->findChild<QPushButton *>(QStringLiteral("btAlleErsetzen"))->click();
            return int(QDialog::Rejected);
        });
        w.acErsetzen->trigger();
        // Both paragraphs changed, the second in the middle of a compound: "Apfelbaum" became
        // "Birnebaum". The search therefore does not stop at whole words unless asked to.
        QCOMPARE(body(w), QStringLiteral("Birne\nBirnebaum"));
        QVERIFY(w.wpt1->isModified());

        QTextCursor c(w.wpt1->document());
        // A fresh cursor stands at position 0 with its anchor there; moving it to the end while
        // keeping the anchor selects both paragraphs, so both become items of the list.
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        w.wpt1->setTextCursor(c);
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QListWidget *>(QStringLiteral("lbArt"))->setCurrentRow(4);
            return int(QDialog::Accepted);
        });
        w.acNummerierung->trigger();
        const QTextBlock second = w.wpt1->document()->begin().next();
        QVERIFY(second.textList());
        // The number is asked for on the second paragraph, because "2." shows that both belong to
        // one list. Two separate lists would each start again at "1.".
        QCOMPARE(second.textList()->itemText(second), QStringLiteral("2."));

        presenter().answerDialog([](QDialog *d) {
            // Row 1 of the list is the area that comes back as wp::Part::Header below. It is
            // ticked and then filled through the dialog's own editor; the letter gets the text
            // when the dialog is accepted.
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lbBereiche"));
            list->item(1)->setCheckState(Qt::Checked);
            d->findChild<wp::Editor *>(QStringLiteral("wptBereich"))->insertText(QStringLiteral("Obstliste"));
            return int(QDialog::Accepted);
        });
        w.acKopfFusszeile->trigger();
        QVERIFY(w.wpt1->wpDocument().part(wp::Part::Header));
        QCOMPARE(w.wpt1->wpDocument().part(wp::Part::Header)->toPlainText(), QStringLiteral("Obstliste"));
        // With KV_KEEP_PNG set to a folder, a picture of the window is kept there for looking at.
        // Without the variable nothing is written, and the test result does not depend on it.
        if (qEnvironmentVariableIsSet("KV_KEEP_PNG"))
            w.grab().save(qEnvironmentVariable("KV_KEEP_PNG") + QStringLiteral("/frmWPDBText.png"));

        // In form mode only edit fields change: the manager is off, replacing finds nothing to change.
        w.SetView(TViewMode::vmFormular);
        QVERIFY(!w.acKopfFusszeile->isEnabled());
        QVERIFY(w.acErsetzen->isEnabled());
        // An answer left over would mean that one of the three dialogs did not open, so this
        // confirms that each command really went through its dialog.
        QCOMPARE(presenter().pendingAnswers(), 0);
        w.wpt1->setModified(false);
    }

    // "frei verschiebbar auf Seite einfügen": the picture's top edge on the cursor's line.
    void pagePictureAtCursor()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        // A fixed size and a shown window give the editor a real layout; the positions of lines
        // and the pixels compared below depend on it.
        w.resize(1000, 800);
        w.show();
        QTest::keyClicks(w.wpt1, QStringLiteral("Erste Zeile"));
        QTest::keyClick(w.wpt1, Qt::Key_Return);
        QTest::keyClicks(w.wpt1, QStringLiteral("Zweite Zeile"));
        QTest::keyClick(w.wpt1, Qt::Key_Return);
        QTest::keyClicks(w.wpt1, QStringLiteral("Dritte Zeile"));
        QTextCursor c(w.wpt1->document()->findBlockByNumber(1));
        w.wpt1->setTextCursor(c);
        const int anchor = c.position();
        // Measured before the picture goes in, because its anchor changes the line. Subtracting
        // the top of the page makes the value independent of how the page lies in the viewport; it
        // is added again for the comparison with the screen.
        const int expected = w.wpt1->cursorRect(c).top() - w.wpt1->pageRect(0).top();
        QImage red(50, 50, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString file = s.folder().file(QStringLiteral("rot.png"));
        QVERIFY(red.save(file));
        presenter().answerFile(file);
        w.findChild<QAction *>(QStringLiteral("acBildFrei"))->trigger();
        QTextCursor at(w.wpt1->document());
        at.setPosition(anchor);
        // The picture hangs on one character at the old cursor position. charFormat() describes
        // the character before the cursor, so the cursor has to stand one further to read the
        // format of that anchor.
        at.setPosition(anchor + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = at.charFormat();
        QCOMPARE(f.objectType(), int(wp::PagePictureObject));
        // The position is kept in twips and turned into screen pixels, 1440 twips to the inch: at
        // 96 dpi, 720 twips are 48 pixels. The two pixels of tolerance below cover the rounding on
        // both sides.
        const double top = f.doubleProperty(wp::PagePictureYProperty) * w.wpt1->screenDpi() / 1440.0;
        QVERIFY2(qAbs(top - expected) <= 2.0, qPrintable(QStringLiteral("picture %1, line %2").arg(top).arg(expected)));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.wpt1->viewport()->grab().toImage();
        int rot = -1;
        // Searches row by row from the top and stops at the first red pixel, so rot is the upper
        // edge of the picture. It stays at -1 when nothing red was painted.
        for (int y = 0; y < shot.height() && rot < 0; ++y)
            for (int x = 0; x < shot.width() && rot < 0; ++x)
                if (qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 80)
                    rot = y;
        // on screen too: the picture's first row is the line's top
        QVERIFY2(qAbs(rot - (expected + w.wpt1->pageRect(0).top())) <= 2, qPrintable(QString::number(rot)));
    }

    // "&Linie": the cursor's paragraph emptied, a line paragraph and an empty one after it.
    void insertLine()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        QTest::keyClicks(w.wpt1, QStringLiteral("Oben"));
        QTest::keyClick(w.wpt1, Qt::Key_Return);
        QTest::keyClicks(w.wpt1, QStringLiteral("Weg damit"));
        // Puts the cursor inside the word instead of at its end. That way the test tells "the
        // whole paragraph is emptied" from "the text behind the cursor is removed".
        QTest::keyClick(w.wpt1, Qt::Key_Left);
        w.wpt1->setModified(false);
        QAction *linie = w.findChild<QAction *>(QStringLiteral("acLinie"));
        QCOMPARE(linie->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        linie->trigger();
        // Qt keeps a horizontal rule as a property of an otherwise empty paragraph. Text alone
        // cannot tell the line from the blank paragraphs around it, so the block format is asked.
        const auto ruler = [](const QTextBlock &b) {
            return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        };
        QTextDocument *text = w.wpt1->document();
        // Two paragraphs became four: "Oben", the emptied one, the line and a new empty one. The
        // cursor ends in the last, so typing goes on below the line.
        QCOMPARE(text->blockCount(), 4);
        QCOMPARE(text->findBlockByNumber(0).text(), QStringLiteral("Oben"));
        QVERIFY(text->findBlockByNumber(1).text().isEmpty() && !ruler(text->findBlockByNumber(1)));
        QVERIFY(text->findBlockByNumber(2).text().isEmpty() && ruler(text->findBlockByNumber(2)));
        QCOMPARE(text->findBlockByNumber(2).blockFormat().indent(), 0);
        QVERIFY(text->findBlockByNumber(3).text().isEmpty() && !ruler(text->findBlockByNumber(3)));
        QCOMPARE(w.wpt1->textCursor().blockNumber(), 3);
        QVERIFY(w.wpt1->isModified());
        // The line survives storing.
        wp::Document back;
        // nativeText() is what would be stored. Loading it into a separate document checks the
        // format itself and not the state still held by the editor.
        QVERIFY(wp::load(back, w.nativeText(), wp::Format::Native));
        QVERIFY(ruler(back.body()->findBlockByNumber(2)));
        w.wpt1->setModified(false);
    }

    // "E&xtras": letterhead and templates behind the administrator password, the
    // view options applied to the open text.
    void extrasMenu()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        // A known position, so that the offset of the letterhead window can be checked: from (100,
        // 80) it has to appear at (120, 100).
        w.move(100, 80);
        auto trigger = [&w](const char *name) { w.findChild<QAction *>(QLatin1String(name))->trigger(); };

        // A wrong or missing password opens nothing.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        // The administrator password is global. The guard clears it even when a check fails in
        // between, so that later tests do not run into a password question.
        const auto noPassword = qScopeGuard([] { gProg->PWAdmin.clear(); });
        for (const char *entry : {"acBriefkopfBearbeiten", "acVorlagenBearbeiten"}) {
            // One answer is queued per entry, and it is spent on the password question. An editor
            // opening after the refusal would be a second dialog with no answer laid down for it.
            presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
            trigger(entry);
            QCOMPARE(presenter().pendingAnswers(), 0);
        }
        // With no password set there is no question, so the next queued answer goes straight to
        // the letterhead window.
        gProg->PWAdmin.clear();

        QPoint placed;
        presenter().answerDialog([&placed](QDialog *d) {
            // placed is set for the expected dialog type alone. Had another dialog come up, it
            // would still be (0, 0) and the comparison below would fail.
            if (qobject_cast<TfrmWPTextBriefkopf *>(d))
                placed = d->pos();
            return int(QDialog::Rejected);
        });
        trigger("acBriefkopfBearbeiten");
        QCOMPARE(presenter().pendingAnswers(), 0);
        QCOMPARE(placed, w.pos() + QPoint(20, 20));  // pos(): the frame's corner

        QVERIFY(QDir().mkpath(WPTemplateFolder()));
        const QString file = WPTemplateFolder() + QStringLiteral("Elternabend.wdv");
        wp::Document vorlage;
        wp::Builder(vorlage).text(QStringLiteral("Einladung"));
        QVERIFY(wp::saveFile(vorlage, file));
        // The chooser is accepted if it is set up for letter templates: no checkbox for the form
        // head, extension wdv, the template folder as directory. Otherwise it is rejected, and the
        // name compared at the end stays empty.
        presenter().answerDialog([&file](QDialog *d) {
            auto *chooser = qobject_cast<TfrmWPTextFormularsammlung *>(d);
            if (!chooser || chooser->cbFormularkopf->isVisibleTo(chooser) || chooser->FileExtension != u"wdv" ||
                QDir(chooser->Directory) != QDir(WPTemplateFolder()))
                return int(QDialog::Rejected);
            chooser->FileName = file;
            return int(QDialog::Accepted);
        });
        QString edited;
        presenter().answerDialog([&edited](QDialog *d) {
            if (auto *editor = qobject_cast<TfrmZLWPFormularEdit *>(d))
                edited = editor->FileName();
            return int(QDialog::Rejected);
        });
        // One trigger uses up both queued answers in turn: first the chooser, which supplies the
        // file name, then the form editor, which must have opened that file.
        trigger("acVorlagenBearbeiten");
        QCOMPARE(presenter().pendingAnswers(), 0);
        QCOMPARE(edited, file);

        // The view options: field markers on, straight quotes; kept for the run.
        const TWPTAnsichtOptionen before = WPTAnsichtOptionen;
        // The options are a global that the other tests read as well. The copy is captured by
        // value and written back on every way out of the function, including a failed check.
        const auto restore = qScopeGuard([before] { WPTAnsichtOptionen = before; });
        QVERIFY(!w.wpt1->viewMarks().fields);
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QCheckBox *>(QStringLiteral("cbShowFields"))->setChecked(true);
            d->findChild<QCheckBox *>(QStringLiteral("cbKorrektAnfuehrungszeichen"))->setChecked(false);
            return int(QDialog::Accepted);
        });
        // Accepting the dialog has to reach three places: the global options, the marks and quotes
        // of the open text, and the toolbar button. How the text is shown is no change to it, so
        // the letter stays unmodified.
        trigger("acAnpassen");
        QVERIFY(WPTAnsichtOptionen.ShowFields);
        QVERIFY(w.wpt1->viewMarks().fields);
        QVERIFY(w.btFelder->isChecked());
        QVERIFY(!w.wpt1->typographicQuotes());
        QVERIFY(!w.wpt1->isModified());
    }

    // The field palettes open one at a time beside the window; a text-block field and
    // the context menu; a selection goes into the text-module store.
    void palettesAndModules()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        // QVERIFY2 inside a lambda returns from the lambda alone. It marks the test as failed and
        // avoids calling trigger() on a null pointer, while the test function itself goes on.
        auto trigger = [&w](const char *name) {
            QAction *a = w.findChild<QAction *>(QLatin1String(name));
            QVERIFY2(a, name);
            a->trigger();
        };
        // A palette that has not been created yet and one that is hidden both count as not shown,
        // so the checks do not depend on when the window makes its palettes.
        auto shown = [&w](const char *name) {
            auto *p = w.findChild<QDialog *>(QLatin1String(name));
            return p && p->isVisible();
        };
        trigger("acDatenfeld");
        QVERIFY(shown("frmWPDatenfeld"));
        // A data field put into the letter shows the current pupil's value at once,
        // the cursor behind it for the next word.
        auto *palette = w.findChild<TfrmWPDatenfeld *>(QStringLiteral("frmWPDatenfeld"));
        palette->cbDatenquelle->setCurrentText(QStringLiteral("schueler"));
        palette->cbFeldname->setCurrentText(QStringLiteral("Name"));
        palette->btEinfuegen->click();
        QCOMPARE(body(w), QStringLiteral("Nowak"));
        QVERIFY(w.wpt1->insertText(QStringLiteral(" ist")));
        QCOMPARE(body(w), QStringLiteral("Nowak ist"));
        trigger("acFormularfeld");
        QVERIFY(!shown("frmWPDatenfeld"));
        QVERIFY(shown("frmWPFormularfeld"));
        QVERIFY(w.findChild<QToolButton *>(QStringLiteral("btFelder"))->isChecked());
        trigger("acAnkreuzfelder");
        QVERIFY(!shown("frmWPFormularfeld"));
        QVERIFY(shown("frmWPAnkreuzfeld"));

        trigger("acTextblockAuswahlfeld");
        // The block is looked for as an object of the document and not in the text, since body()
        // strips the characters that stand for objects.
        const auto objects = wp::textObjects(w.wpt1->wpDocument());
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects.first().object.name, QStringLiteral("TEXTBLOCKAUSWAHLFELD"));
        QVERIFY(w.wpt1->isModified());

        // The context menu: table properties only in a table, "Alles Markieren" not in form mode.
        QMenu *menu = w.textMenu();
        QVERIFY(!menu->findChild<QAction *>(QStringLiteral("pmTabelleneigenschaften"))->isVisible());
        QVERIFY(menu->findChild<QAction *>(QStringLiteral("pmAllesMarkieren"))->isVisible());
        w.SetView(TViewMode::vmFormular);
        // textMenu() is asked again after the change of mode instead of using the menu pointer
        // from above, because the visibility of the entries is set for the moment of the call.
        QVERIFY(!w.textMenu()->findChild<QAction *>(QStringLiteral("pmAllesMarkieren"))->isVisible());
        w.SetView(TViewMode::vmNormal);

        // Storing a selection as a module: without a selection the user is told.
        QVERIFY(gTextbausteine);
        QVERIFY(!w.SaveSelectionAsTextModule(false));
        QCOMPARE(presenter().last().content, QStringLiteral("Bitte zunächst den gewünschten Text mit der Maus markieren"));
        {
            // only the module's text, without the name inserted above
            QTextCursor leer = w.wpt1->textCursor();
            leer.select(QTextCursor::Document);
            leer.removeSelectedText();
            w.wpt1->setTextCursor(leer);
        }
        // The blanks around the words are part of the test: the selection includes them, but the
        // module is stored as "fleißig und hilfsbereit" without them.
        w.wpt1->insertText(QStringLiteral("  fleißig und hilfsbereit  "));
        w.wpt1->selectAll();
        // The short code is typed into the dialog and its own OK button clicked, so the dialog's
        // own checks decide. result() passes on what came of that instead of forcing an accept.
        presenter().answerDialog([](QDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("edCode")), QStringLiteral("FH1"));
            d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return d->result();
        });
        QVERIFY(w.SaveSelectionAsTextModule(false));
        QCOMPARE(s.value(QStringLiteral("SELECT Text FROM Textbausteine WHERE KZ='FH1'")).toString(),
                 QStringLiteral("fleißig und hilfsbereit"));
        // Marked as unchanged so that closing asks no question. The open palette belongs to the
        // window and has to disappear with it, which the last check confirms.
        w.wpt1->setModified(false);
        w.reject();
        QVERIFY(!shown("frmWPAnkreuzfeld"));
    }

    // "#" replaces the word before it; an unknown word stays as typed.
    void hashExpansion()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[2], -1, QStringLiteral("Neu"), true);
        // The "#" itself never stays. "vn#" becomes the pupil's name followed by a blank, so the
        // next word can be typed at once: "vn#mit" gives "Łukasz Nowak mit". "xyz#" leaves "xyz"
        // without an added blank.
        QTest::keyClicks(w.wpt1, QStringLiteral("Heute kam vn#mit xyz#"));
        QCOMPARE(body(w), QStringLiteral("Heute kam Łukasz Nowak mit xyz"));
        // The area comes from the part of the field name behind the first underscore. "Schreiben"
        // has its own code, "Note_Deutsch" is cut to the five letters "Deuts", "Text_Bio_x" ends
        // at the second underscore, and a name without an underscore has no area.
        QCOMPARE(TfrmWPDBText::TextModuleArea(QStringLiteral("Text_Schreiben")), QStringLiteral("DE:SR"));
        QCOMPARE(TfrmWPDBText::TextModuleArea(QStringLiteral("Note_Deutsch")), QStringLiteral("Deuts"));
        QCOMPARE(TfrmWPDBText::TextModuleArea(QStringLiteral("Text_Bio_x")), QStringLiteral("Bio"));
        QCOMPARE(TfrmWPDBText::TextModuleArea(QStringLiteral("Bemerkung")), QString());
    }

    // The serial PDF: one letter per pupil, each with its own names; the window stays on its pupil.
    void serialPdf_data() { addEngineRows(); }
    void serialPdf()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        Tabelle tabelle;
        // Starts on row 1, Ben, in the middle of the class. A run that ended on its first or last
        // pupil instead of returning to the starting one would be noticed below.
        tabelle.install(k.ids, 1);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[1], -1, vorlage(s), false);
        TfrmWPDBTextPrint dialog(w);
        dialog.rbSeriendruck->setChecked(true);
        QCOMPARE(dialog.rbSeriendruck->text(), QStringLiteral(" Seriendruck - Dokument für alle 3 Schüler"));
        QCOMPARE(dialog.proposedPdfName(), QStringLiteral("Elternbrief.pdf"));
        const QString file = s.folder().file(QStringLiteral("serie.pdf"));
        QVERIFY(dialog.ExportPDFSerial(file));
        QCOMPARE(pdfPages(file), 3);
        // Pages count from 1 in the PDF helpers, so page 1 belongs to ids[0] and page 3 to ids[2].
        // Checking both ends shows that order and names follow the list.
        QVERIFY(pdfText(file, 1).contains(QStringLiteral("Anna Adler")));
        QVERIFY(pdfText(file, 3).contains(QStringLiteral("Łukasz Nowak")));
        QCOMPARE(gSchueler->ID, k.ids[1]);
        QVERIFY(body(w).contains(QStringLiteral("Ben Berg")));

        // Through the dialog's button: the file opens, nothing is printed.
        presenter().answerFile(s.folder().file(QStringLiteral("knopf.pdf")));
        // This way the dialog asks for the file name itself and opens the result through
        // Shell().openUrl, which init() diverted into m_opened. It then closes with Rejected, so
        // the caller does not go on to print.
        dialog.btPDFClick();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Without pupils no file is written.
        w.pupilTable().ids.clear();
        const QString none = s.folder().file(QStringLiteral("leer.pdf"));
        QVERIFY(!dialog.ExportPDFSerial(none));
        QVERIFY(!QFile::exists(none));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Schüler ausgewählt"));
    }

    // Every pupil's letter is merged from the letter as written: the fields that keep
    // their written text when the pupil has no value ("Schulbesuchsjahr@schueler",
    // "Text_Abgangsdatum@zeugnis") show that text for Ben between Anna and Cem, who
    // have one, on every road: the word-processor window's serial PDF, serial print
    // and next-pupil step, and the form window's the same three. The form window
    // reads the pupil's columns only, so its school year stays as written for all.
    void serialOwnValues_data()
    {
        // The names of the rows are evaluated in the test: the prefix "formular" picks the form
        // window, and the ending "pdf", "druck" or "weiter" picks the road. A new row has to keep
        // to this pattern.
        addEngineRows({QStringLiteral("pdf"), QStringLiteral("druck"), QStringLiteral("weiter"),
                       QStringLiteral("formular pdf"), QStringLiteral("formular druck"),
                       QStringLiteral("formular weiter")});
    }
    void serialOwnValues()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        // The year of schooling is counted from the start of this school year: enrolled in 2019,
        // Anna is in year 2024 - 2019 + 1 = 6; Cem, enrolled in 2021, is in year 4.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        QList<int> ids;
        // Pupils of its own instead of klasse(), because enrolment year and leaving date matter
        // here. Ben has neither and stands between two who have both, so a value left over from a
        // neighbour would show up in his letter.
        ids << s.pupil(QStringLiteral("Adler"), QStringLiteral("Anna"), QStringLiteral("5a"),
                       {{QStringLiteral("Einschuljahr"), 2019}, {QStringLiteral("Abgangdatum"), QDate(2025, 7, 15)}});
        ids << s.pupil(QStringLiteral("Berg"), QStringLiteral("Ben"), QStringLiteral("5a"));
        ids << s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("5a"),
                       {{QStringLiteral("Einschuljahr"), 2021}, {QStringLiteral("Abgangdatum"), QDate(2025, 2, 1)}});
        const bool formular = fall.startsWith(QLatin1String("formular"));
        // The main window shows Anna; her card answers the card's fields.
        QVERIFY(LoadSchueler(ids[0]));
        wp::Document doc;
        // The second argument of field() is the text written in the field: "offen" for the year,
        // nothing for the leaving date. The full stop behind the last field makes an empty value
        // visible as "Abgang .".
        wp::Builder(doc)
            .field(QStringLiteral("Vorname@schueler"))
            .text(QStringLiteral(" im Schulbesuchsjahr "))
            .field(QStringLiteral("Schulbesuchsjahr@schueler"), QStringLiteral("offen"))
            .text(QStringLiteral(", Abgang "))
            .field(QStringLiteral("Text_Abgangsdatum@zeugnis"), QString())
            .text(QStringLiteral("."));
        const QStringList erwartet =
            formular ? QStringList{QStringLiteral("Anna im Schulbesuchsjahr offen, Abgang 15.07.2025."),
                                   QStringLiteral("Ben im Schulbesuchsjahr offen, Abgang ."),
                                   QStringLiteral("Cem im Schulbesuchsjahr offen, Abgang 01.02.2025.")}
                     : QStringList{QStringLiteral("Anna im Schulbesuchsjahr 6, Abgang 15.07.2025."),
                                   QStringLiteral("Ben im Schulbesuchsjahr offen, Abgang ."),
                                   QStringLiteral("Cem im Schulbesuchsjahr 4, Abgang 01.02.2025.")};
        // Puts the pages of all files into one list, so a single PDF of three pages and three jobs
        // of one page compare with the same expectation. simplified() evens out the line breaks
        // that PDF text extraction brings in.
        const auto seiten = [](const QStringList &pdfs) {
            QStringList out;
            for (const QString &pdf : pdfs)
                for (int i = 1; i <= pdfPages(pdf); ++i)
                    out << pdfText(pdf, i).simplified();
            return out;
        };
        QStringList jobs;
        druckInPdfs(jobs, s.folder());
        const QString pdf = s.folder().file(QStringLiteral("serie.pdf"));
        wp::Editor *editor = nullptr;
        // The two windows have different methods for the same three roads. These functions hide
        // the difference, so that the checks at the end are written once for both.
        std::function<void(bool)> weiter;
        std::function<bool()> serienPdf, serienDruck;
        std::unique_ptr<TfrmWPDBText> w;
        std::unique_ptr<TfrmWPDBTextPrint> dialog;
        std::unique_ptr<TfrmSTextReport> f;
        std::unique_ptr<TfrmSTextReportPrint> fDialog;
        Tabelle tabelle;
        const Formularliste liste(ids, 0);
        if (formular) {
            QDir().mkpath(TfrmSTextReport::FormFolder());
            const QString vorlagePfad = TfrmSTextReport::FormFolder() + QStringLiteral("Jahr.wdv");
            QVERIFY(wp::saveFile(doc, vorlagePfad));
            f = std::make_unique<TfrmSTextReport>(s.db());
            f->prepare(vorlagePfad, 0);
            fDialog = std::make_unique<TfrmSTextReportPrint>(*f);
            editor = f->wpt1;
            weiter = [&f](bool vor) { f->MovePupil(vor); };
            serienPdf = [&] { return fDialog->ExportPDFAll(pdf); };
            // The false asks for one job per pupil instead of one for all; seiten() joins the
            // files again.
            serienDruck = [&] { return fDialog->PrintAll(false); };
        } else {
            const QString vorlagePfad = s.folder().file(QStringLiteral("Jahr.wdv"));
            QVERIFY(wp::saveFile(doc, vorlagePfad));
            tabelle.install(ids, 0);
            w = std::make_unique<TfrmWPDBText>(*gDokumente);
            w->prepare(ids[0], -1, vorlagePfad, false);
            dialog = std::make_unique<TfrmWPDBTextPrint>(*w);
            editor = w->wpt1;
            weiter = [&w](bool vor) { w->MovePupil(vor); };
            serienPdf = [&] { return dialog->ExportPDFSerial(pdf); };
            serienDruck = [&] { return dialog->PrintSerial(false); };
        }
        // The starting point is checked first: Anna's letter is already merged in the window, so
        // her values are there to be carried over by mistake.
        QCOMPARE(body(editor), erwartet[0]);
        if (fall.endsWith(QLatin1String("weiter"))) {
            weiter(true);
            QCOMPARE(body(editor), erwartet[1]);
            weiter(true);
            QCOMPARE(body(editor), erwartet[2]);
            // Going back to Ben approaches him from the other side. His letter has to come out the
            // same after Cem as it did after Anna.
            weiter(false);
            QCOMPARE(body(editor), erwartet[1]);
        } else if (fall.endsWith(QLatin1String("pdf"))) {
            QVERIFY(serienPdf());
            QCOMPARE(seiten({pdf}), erwartet);
        } else {
            QVERIFY(serienDruck());
            QCOMPARE(seiten(jobs), erwartet);
        }
        // The main window's pupil is his own again after a serial run or a form.
        if (formular || !fall.endsWith(QLatin1String("weiter")))
            QCOMPARE(gSchueler->ID, ids[0]);
    }

    // Serial print on the default printer: one job, or one job per pupil.
    void serialPrintJobs()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        Tabelle tabelle;
        tabelle.install(k.ids, 0);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), false);
        QStringList jobs;
        druckInPdfs(jobs, s.folder());
        TfrmWPDBTextPrint dialog(w);
        // With true the class becomes one job of three pages. With false each pupil gets a job, so
        // the list grows from 1 to 1 + 3 = 4 names and jobs[3] is the last pupil's letter.
        QVERIFY(dialog.PrintSerial(true));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(pdfPages(jobs[0]), 3);
        QVERIFY(dialog.PrintSerial(false));
        QCOMPARE(jobs.size(), 4);
        QVERIFY(pdfText(jobs[3]).contains(QStringLiteral("Łukasz Nowak")));
        QCOMPARE(gSchueler->ID, k.ids[0]);
    }

    // All documents: the personal sheet first, then the texts; the PDF also takes templates and notes.
    void allDocuments_data() { addEngineRows(); }
    void allDocuments()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        TfrmWPDBTextPrint dialog(w);
        dialog.rbAkteKomplett->setChecked(true);
        QCOMPARE(dialog.rbAkteKomplett->text(), QStringLiteral(" Alle Dokumente A. Adler"));
        QCOMPARE(dialog.proposedPdfName(), QStringLiteral("Dokumente Adler, Anna [SID %1].pdf").arg(k.ids[0]));

        // The personal sheet alone is no reason to print: a pupil without stored documents gets a
        // message, and the PDF road must not leave a file behind either.
        QVERIFY(!PrintAllDocuments(w, k.ids[0], true));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Dokumente vorhanden"));
        const QString none = s.folder().file(QStringLiteral("keine.pdf"));
        QVERIFY(!dialog.ExportPDFAllDocuments(none));
        QVERIFY(!QFile::exists(none));

        storeText(s, k.ids[0], QStringLiteral("Erster Brief"), QDate(2023, 9, 1));
        storeText(s, k.ids[0], QStringLiteral("Zweiter Brief"), QDate(2024, 1, 10));
        gDokumente->SaveNotiz(-1, k.ids[0], QStringLiteral("Notiz"), QStringLiteral("Telefonat mit der Mutter"),
                              QString(), QDate(2023, 11, 1), QDate(), 0);
        const QString file = s.folder().file(QStringLiteral("akte.pdf"));
        QVERIFY(dialog.ExportPDFAllDocuments(file));
        // Four pages: the personal sheet, then the documents from the newest to the oldest, that
        // is the letter of January 2024, the note of November 2023 and the letter of September
        // 2023.
        QCOMPARE(pdfPages(file), 4);
        QVERIFY(pdfText(file, 1).contains(QStringLiteral("Schülerakte")));
        QVERIFY(pdfText(file, 1).contains(QStringLiteral("Adler")));
        QVERIFY(pdfText(file, 2).contains(QStringLiteral("Zweiter Brief")));
        QVERIFY(pdfText(file, 3).contains(QStringLiteral("Telefonat")));

        QString job;
        // Its own printer function instead of druckInPdfs, as one job is expected and its name is
        // enough. It captures by reference, so job can be read after the printing.
        TfrmWPDBText::services().DefaultPrinter = [&](QPrinter &printer) {
            job = s.folder().file(QStringLiteral("druck.pdf"));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(job);
            return true;
        };
        const QString before = body(w);
        QVERIFY(PrintAllDocuments(w, k.ids[0], true));
        QCOMPARE(pdfPages(job), 3);  // the note is not printed
        // Printing the stored documents must not load them into the open letter; the window shows
        // the same text as before.
        QCOMPARE(body(w), before);
    }

    // Mails go to the mail program with subject, text, recipient and an attachment of its own name.
    void mail()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        TfrmWPDBText w(*gDokumente);
        w.prepare(k.ids[0], -1, vorlage(s), true);
        QList<QStringList> calls;
        int code = 0;
        // Stands in for starting the mail program: it records program and arguments in one list,
        // the program at index 0, and returns code. code is captured by reference, so setting it
        // further down makes the later calls fail.
        os::mailLauncher() = [&](const QString &program, const QStringList &args) {
            calls << (QStringList{program} + args);
            return code;
        };
        presenter().answerButton(1);
        WPMailText(w);
        QCOMPARE(calls.size(), 1);
        // One mailto address built by the program, every part encoded.
        const QUrl uri(calls[0].last(), QUrl::StrictMode);
        QCOMPARE(uri.scheme(), QStringLiteral("mailto"));
        QCOMPARE(uri.path(), QStringLiteral("adler@example.org"));
        const QUrlQuery teile(uri);
        QCOMPARE(teile.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Post aus dem Schulbüro"));
        // The letter travels as the user's own attachment, never on the command line
        // that every account can read; the body is the same for every pupil.
        const QString body = teile.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        QVERIFY2(!calls[0].join(u' ').contains(QStringLiteral("Anna")), qPrintable(calls[0].join(u' ')));
        QVERIFY(body.startsWith(QStringLiteral("Hier kommt ein Text aus dem Schulbüro.")));
        // The path of the attachment is the argument right behind "--attach". Index 0 is the
        // program, so a found option has an index above 0 and a missing one gives -1.
        const int brief = calls[0].indexOf(QStringLiteral("--attach"));
        QVERIFY(brief > 0);
        QCOMPARE(QFileInfo(calls[0].at(brief + 1)).fileName(), QStringLiteral("Brief.txt"));
#ifndef Q_OS_WIN
        // Read and write for the owner and nothing for group or others, since the letter names a
        // pupil. Windows has no such mode bits, hence the condition around it.
        QCOMPARE(kvtest::modeOf(calls[0].at(brief + 1)), 0600);
#endif
        QFile anlage(calls[0].at(brief + 1));
        QVERIFY(anlage.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(anlage.readAll()).contains(QStringLiteral("Liebe Eltern von Anna Adler")));

        // An earlier attachment of the same name stays.
        QDir().mkpath(gProg->TMPDir);
        // This is a name the PDF attachment might take. The file is filled with known bytes, so
        // the test can tell whether the second mail chose another name or wrote over it.
        const QString earlier = QDir(gProg->TMPDir).filePath(QStringLiteral("wendora.pdf"));
        QFile e(earlier);
        QVERIFY(e.open(QIODevice::WriteOnly) && e.write("alt") == 3);
        e.close();
        presenter().answerButton(1);
        WPMailPDF(w);
        const int attach = calls[1].indexOf(QStringLiteral("--attach"));
        QVERIFY(attach > 0);
        const QString file = calls[1].at(attach + 1);
        QVERIFY(file != earlier);
        QCOMPARE(pdfPages(file), 1);
        QFile again(earlier);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("alt"));

        // The mail program refuses: the file can be saved instead.
        code = 3;
        presenter().answerButton(1);  // yes, send
        presenter().answerButton(1);  // "Datei speichern unter..."
        presenter().answerFile(s.folder().file(QStringLiteral("anlage.wdt")));
        WPMailAttachment(w);
        QCOMPARE(calls.size(), 3);
        QVERIFY(presenter().last().instruction.startsWith(QStringLiteral("Fehler beim Sendern der E-Mail (3")));
        QVERIFY(QFile::exists(s.folder().file(QStringLiteral("anlage.wdt"))));

        // The second button declines the question, so the launcher must not be called and the
        // count stays at 3.
        presenter().answerButton(2);  // no
        WPMailText(w);
        QCOMPARE(calls.size(), 3);
    }

    // The serial forms: the form filled per pupil from the list, one PDF for all of them.
    // " Formulare bearbeiten": the chosen form is edited and saved, then shown merged again.
    void editForms()
    {
        PupilsDB s;
        const Klasse k = klasse(s);
        QDir().mkpath(TfrmSTextReport::FormFolder());
        wp::Document form;
        wp::Builder(form).text(QStringLiteral("Empfehlung für ")).field(QStringLiteral("Vorname@schueler"));
        const QString file = TfrmSTextReport::FormFolder() + QStringLiteral("Bearbeiten.wdv");
        QVERIFY(wp::saveFile(form, file));
        // Row 1 is Ben, so the expected text at the end shows that the edited form was merged for
        // the list's current pupil and not simply for the first one.
        const Formularliste liste(k.ids, 1);
        TfrmSTextReport w(s.db());
        // An empty path names no form; the window then starts with the first entry of its list.
        w.prepare(QString(), 0);
        QCOMPARE(w.cbFormularauswahl->currentIndex(), 0);
        auto *button = w.findChild<QPushButton *>(QStringLiteral("btFormularEdit"));
        QVERIFY(button->isEnabled());
        presenter().answerDialog([&file](QDialog *d) {
            auto *chooser = qobject_cast<TfrmWPTextFormularsammlung *>(d);
            if (!chooser || chooser->cbFormularkopf->isVisibleTo(chooser))
                return int(QDialog::Rejected);
            chooser->FileName = file;
            return int(QDialog::Accepted);
        });
        presenter().answerDialog([&file](QDialog *d) {
            auto *editor = qobject_cast<TfrmZLWPFormularEdit *>(d);
            if (!editor || editor->FileName() != file)
                return int(QDialog::Rejected);
            // A new cursor stands at the start of the form, so the word goes in front of the text
            // and outside the field.
            QTextCursor c(editor->editor()->document());
            editor->editor()->setTextCursor(c);
            editor->editor()->insertText(QStringLiteral("Geänderte "));
            // The form is written to its own file here, and the editor then closes with Rejected.
            // The form window therefore has to reload the file whatever the editor's result was,
            // or the added word would be missing below.
            editor->SpeichernAls(file);
            return int(QDialog::Rejected);
        });
        button->click();
        QCOMPARE(presenter().pendingAnswers(), 0);
        QCOMPARE(w.cbFormularauswahl->currentText(), QStringLiteral("Bearbeiten.wdv"));
        QCOMPARE(body(w.wpt1), QStringLiteral("Geänderte Empfehlung für Ben"));
    }

    void serialForms_data() { addEngineRows(); }
    void serialForms()
    {
        KV_PUPILS_DB(s);
        const Klasse k = klasse(s);
        // The greeting field is composed from the parent's columns. With "Herr" and "Adler" it has
        // to read "Sehr geehrter Herr Adler"; the first name does not appear in it.
        s.db().exec(QStringLiteral("UPDATE Schueler SET EB1Anrede='Herr', EB1Name='Adler', EB1Vorname='Karl' WHERE ID=:I"),
                    {{QStringLiteral("I"), k.ids[0]}});
        QDir().mkpath(TfrmSTextReport::FormFolder() + QStringLiteral("Empfehlung"));
        wp::Document form;
        wp::Builder(form)
            .field(QStringLiteral("AnredeEB@schueler"))
            .paragraph()
            .text(QStringLiteral("Empfehlung für "))
            .field(QStringLiteral("Vorname@schueler"));
        const QString file = TfrmSTextReport::FormFolder() + QStringLiteral("Empfehlung/F3b Test.wdv");
        QVERIFY(wp::saveFile(form, file));
        const Formularliste liste(k.ids, 0);
        TfrmSTextReport w(s.db());
        w.prepare(file, 0);
        // The list shows forms by their path below the form folder, with a forward slash between
        // folder and file. The proposed PDF name further down keeps just the base name.
        QCOMPARE(w.cbFormularauswahl->currentText(), QStringLiteral("Empfehlung/F3b Test.wdv"));
        QVERIFY(body(w.wpt1).startsWith(QStringLiteral("Sehr geehrter Herr Adler\nEmpfehlung für Anna")));
        w.MovePupil(true);
        QVERIFY(body(w.wpt1).contains(QStringLiteral("Empfehlung für Ben")));

        UserSettings.Auswahlformular = QStringLiteral("Empfehlung/F3b Test.wdv");
        TfrmSTextReportPrint dialog(w);
        QCOMPARE(dialog.rbAll->text(), QStringLiteral("Seriendruck für alle 3 Schüler"));
        QCOMPARE(dialog.proposedPdfName(), QStringLiteral("F3b Test.pdf"));
        const QString all = s.folder().file(QStringLiteral("alle.pdf"));
        QVERIFY(dialog.ExportPDFAll(all));
        QCOMPARE(pdfPages(all), 3);
        QVERIFY(pdfText(all, 3).contains(QStringLiteral("Łukasz")));
        // The current pupil's PDF keeps what was typed.
        QTextCursor c(w.wpt1->document());
        c.movePosition(QTextCursor::End);
        w.wpt1->setTextCursor(c);
        w.wpt1->insertText(QStringLiteral(" (Nachtrag)"));
        const QString one = s.folder().file(QStringLiteral("einer.pdf"));
        QVERIFY(dialog.ExportPDFCurrent(one));
        QCOMPARE(pdfPages(one), 1);
        QVERIFY(pdfText(one).contains(QStringLiteral("Nachtrag")));
        QVERIFY(w.currentRow().value(QStringLiteral("ID")).toInt() == k.ids[1]);

        w.pupilTable().ids.clear();
        QVERIFY(!dialog.ExportPDFAll(s.folder().file(QStringLiteral("leer.pdf"))));
        QVERIFY(!QFile::exists(s.folder().file(QStringLiteral("leer.pdf"))));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Schüler ausgewählt"));
    }

    // The shipped recommendation letter for the sample school's fourth class: dated, every
    // date and school of its sentences there, signed with the head's name, with the slip it
    // asks back; where the school has not set a date yet, a line to fill in instead of a gap.
    void musterbrief_data() { addEngineRows(); }
    void musterbrief()
    {
        KV_PUPILS_DB(s);
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        const QString vorlagen = gProg->FTemplateDir;
        // FTemplateDir is global, so the value is saved first and a guard puts it back on every
        // way out. The redirection has to come before CreateVorlagenOrdner(), which then sets up
        // the shipped forms in the test's own folder.
        gProg->FTemplateDir = s.folder().file(QStringLiteral("Formulare/"));
        const auto zurueck = qScopeGuard([vorlagen] { gProg->FTemplateDir = vorlagen; });
        QVERIFY(CreateVorlagenOrdner());
        const QString brief = TfrmSTextReport::FormFolder() + QStringLiteral("F3b Schullaufbahnempfehlung.wdv");
        QVERIFY2(QFile::exists(brief), qPrintable(brief));
        QList<int> ids;
        // The loop takes the ids of the fourth class in ascending order. The sample school has six
        // such pupils, hence the six pages expected in each PDF.
        for (db::Rows q = s.db().query(QStringLiteral("SELECT ID FROM Schueler WHERE Stufe = 4 ORDER BY ID")); q.next();)
            ids << q.value(0).toInt();
        QCOMPARE(ids.size(), 6);
        const Formularliste liste(ids, 0);
        // Half sentences: a word that wants a date or a name followed by nothing.
        static const QRegularExpression luecke(
            QStringLiteral(R"((?<!\w)(den|bis zum|am|vom) (an der|zurück|folgende|Schullaufbahnempfehlung)\b|Schule: Bitte|Schulform: (Aufnehmende|Schule))"));
        // The pass with dates has to come first, because the second deletes them from the same
        // database. Window, dialog and file are made anew in each pass, so nothing of the first is
        // reused.
        for (const bool ohneTermine : {false, true}) {
            if (ohneTermine) {
                // The dates come from two places, the settings and the pupils, and both are
                // emptied. LoadSchuldaten() is needed after that, as the school data had been
                // loaded before the deletion.
                s.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = 'SLE'"));
                s.db().exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungDatum = NULL"));
                LoadSchuldaten();
            }
            TfrmSTextReport w(s.db());
            w.prepare(brief, 0);
            TfrmSTextReportPrint dialog(w);
            const QString pdf = s.folder().file(ohneTermine ? QStringLiteral("ohne.pdf") : QStringLiteral("F3b.pdf"));
            QVERIFY(dialog.ExportPDFAll(pdf));
            QCOMPARE(pdfPages(pdf), 6);
            for (int seite = 1; seite <= 6; ++seite) {
                const QString text = pdfText(pdf, seite);
                // Matched on the simplified text, since a line break in the PDF could hide a gap.
                // "bis zum zurück" matches because the date between the words is missing; "bis zum
                // 14.02.2025 zurück" does not.
                const QRegularExpressionMatch m = luecke.match(text.simplified());
                QVERIFY2(!m.hasMatch(), qPrintable(m.captured(0) + QStringLiteral("\n") + text));
                QVERIFY2(text.contains(QStringLiteral("Dr. Ute Sommer")), qPrintable(text));
                QVERIFY(text.contains(QStringLiteral("Rückmeldung an die Grundschule am Lindenhof")));
                if (ohneTermine) {
                    QVERIFY(text.contains(QStringLiteral("Musterstadt, den __________")));
                } else {
                    QVERIFY(QRegularExpression(QStringLiteral(R"(Musterstadt, den \d\d\.\d\d\.\d{4})")).match(text).hasMatch());
                    QVERIFY(QRegularExpression(QStringLiteral(R"(Schule der empfohlenen Schulform: \S)")).match(text).hasMatch());
                }
                // The form recommended, as a school form is named ("Gymnasium", never "Gymnasiums").
                static const QRegularExpression schulform(
                    QStringLiteral(R"(Empfohlene Schulform: (Hauptschule|Realschule|Gymnasium|Gesamtschule|Oberschule)\s*\n)"));
                // Uses the text with its line breaks: the name of the school form has to be
                // followed by the end of the line, so "Gymnasiums" or an empty entry does not
                // match.
                QVERIFY2(schulform.match(text).hasMatch(), qPrintable(text));
            }
        }
    }

    // Run on the whole school, the recommendation letter goes to the pupils who have a
    // recommendation; a form that prints none goes to every pupil of the list.
    void empfehlungsbriefNurMitEmpfehlung_data() { addEngineRows(); }
    void empfehlungsbriefNurMitEmpfehlung()
    {
        KV_PUPILS_DB(s);
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        const QString vorlagen = gProg->FTemplateDir;
        gProg->FTemplateDir = s.folder().file(QStringLiteral("Formulare/"));
        const auto zurueck = qScopeGuard([vorlagen] { gProg->FTemplateDir = vorlagen; });
        QVERIFY(CreateVorlagenOrdner());
        QList<int> alle, mit;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT ID, Schulempfehlung FROM Schueler ORDER BY ID")); q.next();) {
            alle << q.value(0).toInt();
            // A recommendation of blanks counts as none, the same distinction the window has to
            // make for its table.
            if (!q.value(1).toString().trimmed().isEmpty())
                mit << q.value(0).toInt();
        }
        // The sample data must contain pupils of both kinds; otherwise leaving some out could not
        // be told from taking everyone.
        QVERIFY(mit.size() > 1 && mit.size() < alle.size());
        const Formularliste liste(alle, 0);
        TfrmSTextReport w(s.db());
        w.prepare(TfrmSTextReport::FormFolder() + QStringLiteral("F3b Schullaufbahnempfehlung.wdv"), 0);
        // The list was installed with all pupils, but preparing the window with this form narrows
        // its table. The order of the list is kept, and the current row moves to the first pupil
        // left in it.
        QCOMPARE(w.pupilTable().ids, mit);
        QCOMPARE(w.wpPanels[2]->text(), QString::number(alle.size() - mit.size()) +
                                            QStringLiteral(" Schüler ohne Schullaufbahnempfehlung ausgelassen"));
        QCOMPARE(w.currentRow().value(QStringLiteral("ID")).toInt(), mit.first());
        TfrmSTextReportPrint dialog(w);
        const QString pdf = s.folder().file(QStringLiteral("F3b.pdf"));
        QVERIFY(dialog.ExportPDFAll(pdf));
        QCOMPARE(pdfPages(pdf), mit.size());
        // Another form of the folder: every pupil again.
        w.LoadTemplate(vorlage(s));
        QCOMPARE(w.pupilTable().ids, alle);
        QVERIFY(w.wpPanels[2]->text().isEmpty());
    }

    // Page marks: at their places on paper; the screen-only marks never on paper.
    void pagePainting()
    {
        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("Text"));
        // Two positions in centimetres separated by a semicolon, one with a decimal comma and one
        // with a point. Both spellings have to be read, as the marks checked at 8.7 and 19.2 cm
        // show.
        SetRTFVariable(doc, QStringLiteral("FLZMK"), QStringLiteral("8,7;19.2"));
        SetRTFVariable(doc, QStringLiteral("RM4"), QStringLiteral("0;0;0;0"));
        SetRTFVariable(doc, QStringLiteral("ADF"), QStringLiteral("2;4,5"));
        auto pages = WPRenderer(doc);
        const int dpi = 150;
        const QImage paper = pages->renderPage(0, dpi, wp::PaintTarget::Pdf);
        // Turns centimetres into pixels of the rendered page: 8.7 cm at 150 dpi are 8.7 / 2.54 *
        // 150, about 514. The resolution has to be the one given to renderPage().
        const auto px = [dpi](double cm) { return wp::units::cmToPixels(cm, dpi); };
        QVERIFY(dark(paper, px(1.15), px(8.7)));
        QVERIFY(dark(paper, px(1.15), px(19.2)));
        // A place between the two marks stays empty, which shows that marks appear where the
        // variable puts them and that the strip is not dark all the way down.
        QVERIFY(!dark(paper, px(1.15), px(10.5)));
        // 14.85 cm is half the height of an A4 page of 29.7 cm, a mark of its own beside those
        // listed in the variable.
        QVERIFY(dark(paper, px(0.95), px(14.85)));
        QVERIFY(dark(paper, 1, paper.height() / 2));                 // frame on the page edge
        // One row short of the edge is enough, because dark() also looks at the neighbouring
        // pixels and so reaches the last row.
        QVERIFY(dark(paper, paper.width() / 2, paper.height() - 2));
        // White paper is bright in red and green as well, so the limit on blue is what separates
        // yellow from it.
        const auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 180; };
        QCOMPARE(countColour(paper, yellow), 0);
        const QImage screen = pages->renderPage(0, dpi, wp::PaintTarget::Screen);
        QVERIFY(countColour(screen, yellow) > 0);

        // An empty text: hints on screen, a blank page on paper.
        wp::Document empty;
        auto blank = WPRenderer(empty);
        const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
        QVERIFY(countColour(blank->renderPage(0, 96, wp::PaintTarget::Screen), red) > 0);
        QCOMPARE(countColour(blank->renderPage(0, 96, wp::PaintTarget::Pdf), red), 0);
    }

    // The background picture: a bare name beside the document, in any letter case.
    void backgroundPicture()
    {
        CaseFolder folder;
        QImage logo(20, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(folder.file(QStringLiteral("Logo.png"))));
        wp::Document doc;
        wp::Builder(doc).text(QStringLiteral("Text"));
        // The document is not written to disk; its file name alone tells the renderer in which
        // folder to look for the picture.
        doc.setFileName(folder.file(QStringLiteral("brief.wdt")));
        const auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; };
        // The folder part "../" has to be dropped and the letter case ignored, so that this entry
        // finds Logo.png beside the document.
        SetRTFVariable(doc, QStringLiteral("HG"), QStringLiteral("../LOGO.PNG;100;100;300;300"));
        // countColour() looks at about every fourth pixel, so more than 100 hits stand for a blue
        // area of some 400 pixels, too much for a stray dot.
        QVERIFY(countColour(WPRenderer(doc)->renderPage(0, 96, wp::PaintTarget::Pdf), blue) > 100);
        // Just the case may differ, not the extension: logo.gif does not exist beside the
        // document, so the page is painted without a picture.
        SetRTFVariable(doc, QStringLiteral("HG"), QStringLiteral("logo.gif;100;100;300;300"));
        QCOMPARE(countColour(WPRenderer(doc)->renderPage(0, 96, wp::PaintTarget::Pdf), blue), 0);
    }
};

KV_TEST_MAIN(TestWPDBText)
#include "tst_wpdbtext.moc"
