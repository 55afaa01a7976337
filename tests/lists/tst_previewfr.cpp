// The list preview: which list a template makes, the rows it prints, the values
// it answers, and what the user does with the prepared pages.

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "lists/fFREditTextfeld.h"
#include "lists/fZLPreviewFR.h"
#include "platform/report/DataSource.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "platform/ui/Shots.h"
#include "support/TestApp.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextCursor>
#include <QToolButton>

using namespace kvtest;

namespace {

// A list template with the given master band and one text per expression.
QByteArray listTemplate(const QString &band, const QStringList &expressions, const QString &extraBand = QString())
{
    // The texts are named Memo0, Memo1 and so on by their index in expressions; the tests pass
    // these names to texts() to read back what one expression printed.
    QString objects;
    double x = 0;
    // Each text is 44 wide and the next starts 45 further on, so three expressions sit at x 0, 45
    // and 90 without touching. Escaping keeps an expression with < or & from breaking the XML.
    for (int i = 0; i < expressions.size(); ++i, x += 45)
        objects += QStringLiteral("<text name=\"Memo%1\" x=\"%2\" y=\"0\" width=\"44\" height=\"5\" size=\"9\">%3</text>")
                       .arg(i)
                       .arg(x)
                       .arg(expressions.at(i).toHtmlEscaped());
    QString bands;
    // The extra band has no texts and goes in front of the main one, so a template can hold two
    // master bands and a test can see which of them decides.
    if (!extraBand.isEmpty())
        bands += QStringLiteral("<band kind=\"masterData\" name=\"%1\" height=\"5\"/>").arg(extraBand);
    // Both values go into a single arg() call, which replaces them in one pass. With chained
    // calls, a %2 inside the first value would be taken for a place marker.
    bands += QStringLiteral("<band kind=\"masterData\" name=\"%1\" height=\"6\">%2</band>").arg(band, objects);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\">"
                          "<page name=\"Seite1\">%1<band kind=\"pageFooter\" name=\"Fuss\" height=\"6\">"
                          "<text name=\"MemoSeite\" x=\"0\" y=\"0\" width=\"60\" height=\"5\">Seite [PAGE#]</text>"
                          "</band></page></report>")
        .arg(bands)
        .toUtf8();
}

// Returns the path it was given, or an empty string if the file can't be opened, so a caller can
// nest it in other calls. The QFile closes as it goes out of scope, so the template is completely
// on disk before anyone loads it.
QString writeTemplate(const QString &path, const QByteArray &xml)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(xml);
    return path;
}

// The texts of the prepared pages, page by page.
QStringList texts(const report::PreparedReport &r, const QString &objectName)
{
    // Empty texts are kept as well. The list therefore has one entry per printed object of that
    // name, and its size and positions can be matched with the rows of the list.
    QStringList out;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedObject &o : p.objects)
            if (o.name == objectName)
                out << o.text;
    return out;
}

// A report card's document with the given merge fields.
QString reportCard(const QList<QPair<QString, QString>> &fields, const QString &kzvs = QString())
{
    wp::Document doc;
    QTextCursor c(doc.body());
    // Each field is inserted at the cursor and followed by a space, which keeps neighbouring
    // fields apart in the running text.
    for (const auto &f : fields) {
        wp::insertField(c, f.first, f.second);
        c.insertText(QStringLiteral(" "));
    }
    // The variable is only set when a value is given, so a card made without one has no KZ_VS at
    // all. gradeList() passes VS1 here and reads it back through Zeugnis.KZ_BM.
    if (!kzvs.isEmpty())
        doc.setVariable(QStringLiteral("KZ_VS"), kzvs);
    return QString::fromUtf8(wp::writeNative(doc));
}

// Stores one card and returns the new row's ID. Name and Vorname are copied from the pupil's row
// by the INSERT ... SELECT, so the pupil must exist first: an unknown pid selects no row and
// inserts nothing. Stufe is fixed at 5; a test that needs another level updates the row
// afterwards.
int addReportCard(PupilsDB &s, int pid, const QString &schuljahr, int halbjahr, const QString &klasse,
                  const QString &document)
{
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, Stufe, Name, Vorname, "
                       "Formulartyp, Zeugnisdaten) SELECT ID, :SJ, :HJ, :K, 5, Name, Vorname, 'KVZ', :D "
                       "FROM Schueler WHERE ID = :P"),
        {{QStringLiteral("SJ"), schuljahr},
         {QStringLiteral("HJ"), halbjahr},
         {QStringLiteral("K"), klasse},
         {QStringLiteral("D"), document},
         {QStringLiteral("P"), pid}}));
}

// Asks the window for one expression the way a report would. The variant goes in holding current,
// so a handler that leaves it alone hands current back, and given tells whether the expression was
// answered at all. The two together separate "answered but unchanged" from "not answered".
QVariant ask(TfrmPreviewFR &w, const QString &expression, const QVariant &current = QString(), bool *given = nullptr)
{
    QVariant v = current;
    const bool ok = w.frxReport1GetValue(expression, v);
    if (given)
        *given = ok;
    return v;
}

} // namespace

// The tests drive the preview window without a user. Answers to dialogs, file choices and messages
// are registered with presenter() before the call that needs them, and a dialog callback does its
// checks while the window is still open. What was shown is read from the presenter afterwards.
class TestPreviewFR : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starts every data row with an empty record, because several tests count the dialogs shown or
    // look at the last message.
    void init() { presenter().clear(); }
    // Runs after every data row and fails it if the presenter has noted a problem, with all
    // problems joined into the failure text, even when the test body itself passed.
    void cleanup() { QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n'))); }

    // The master band's name decides the kind of list.
    void listKind_data()
    {
        // band is the main band and extra an optional one placed before it. withNotenlisten is
        // handed to BindMasterBand(), and art is the expected FormularArt as a number.
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("withNotenlisten");
        QTest::addColumn<int>("art");
        QTest::newRow("Kalender") << "Kalender" << "" << true << int(faGebkalender);
        // A band name that stands for no list isn't an error: the template counts as a plain form.
        QTest::newRow("unknown band") << "Irgendwas" << "" << true << int(faFormular);
        // Both bands name a known list. Zeugnisse comes first in the template, and the result is
        // the grade list, not the class list that Schueler alone gives.
        QTest::newRow("Zeugnisse before Schueler") << "Schueler" << "Zeugnisse" << true << int(faZensurenliste);
        QTest::newRow("Fehlzeiten") << "Fehlzeiten" << "" << true << int(faFehlzeiten);
        QTest::newRow("Gruppen") << "Gruppen" << "" << true << int(faKlassenliste);
        // This row and the next use the same template and differ only in the flag: with true the
        // band makes a grade list of its own kind, with false it falls back to a plain form.
        QTest::newRow("Notenliste, one list") << "Notenliste" << "" << true << int(faNotenliste);
        QTest::newRow("Notenliste, every class") << "Notenliste" << "" << false << int(faFormular);
    }
    void listKind()
    {
        QFETCH(QString, band);
        QFETCH(QString, extra);
        QFETCH(bool, withNotenlisten);
        QFETCH(int, art);
        ProgramGlobals globals;
        const QString file = writeTemplate(globals.folder().file(QStringLiteral("t.fr3")),
                                           listTemplate(band, {QStringLiteral("x")}, extra));
        TfrmPreviewFR w;
        // The template has to be loaded before BindMasterBand(), which picks the kind from the
        // bands it finds there.
        QVERIFY(w.LoadTemplate(file, QString()));
        w.BindMasterBand(withNotenlisten);
        QCOMPARE(int(w.FormularArt), art);
    }

    void missingTemplateIsSaid()
    {
        ProgramGlobals globals;
        TfrmPreviewFR w;
        // fehlt.fr3 is never written, so execute() has nothing to load and has to report that
        // itself.
        w.execute(QStringLiteral("Formular "), globals.folder().file(QStringLiteral("fehlt.fr3")), nullptr,
                  QStringLiteral("FR3_GibtEsNicht"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht gefunden"));
        // The message must come instead of the preview: no window with empty pages may open behind
        // it.
        QVERIFY(presenter().shown(Shown::Dialog).isEmpty());
    }

    // A class list over a query: rows, status bar, page deletion and PDF.
    void classListPages_data() { addEngineRows(); }
    void classListPages()
    {
        KV_PUPILS_DB(school);
        // Seventy rows are enough to fill more than one page, which the deletion below needs. The
        // numbers are padded to two digits so that sorting by text gives the counting order;
        // unpadded, Name10 would come before Name2.
        for (int i = 0; i < 70; ++i)
            school.pupil(QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Vorname"),
                         QStringLiteral("5a"));
        const QString file = writeTemplate(school.folder().file(QStringLiteral("Klassenliste.fr3")),
                                           listTemplate(QStringLiteral("Schueler"),
                                                        {QStringLiteral("[Schueler.Name]"), QStringLiteral("[Datum]")}));
        // The data source is built on the address of q, so q is declared first and has to outlive
        // both the source and the execute() call.
        db::Rows q = school.db().query(QStringLiteral("SELECT * FROM Schueler ORDER BY Name"));
        report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
        const QString pdf = school.folder().file(QStringLiteral("liste.pdf"));
        // The callback is registered before execute() because it has to work on the open window.
        // Each failing stage returns its own negative number, so the result tells which stage
        // broke; 1 is the normal accepted end.
        presenter().answerDialog([&](QDialog *d) {
            // The window is declared only after this callback, so it is reached through the dialog
            // pointer. The cast holds because the preview is the one dialog that execute() opens
            // here.
            auto &w = *static_cast<TfrmPreviewFR *>(d);
            const report::PreparedReport &r = w.Report().prepared();
            const QStringList names = texts(r, QStringLiteral("Memo0"));
            if (names.size() != 70 || names.first() != QLatin1String("Name00") || names.last() != QLatin1String("Name69"))
                return -4;
            // The page count is taken before any page is deleted; the status text is compared with
            // it, for example " 2  Seiten" with its leading blank and two blanks in the middle.
            const int pages = r.pageCount();
            d->resize(1000, 700);
            kvtest::saveShot(d, QStringLiteral("listpreview"));
            auto *status = d->findChild<QLabel *>(QStringLiteral("lbSeiten"));
            auto *formular = d->findChild<QLabel *>(QStringLiteral("lbFormular"));
            auto *del = d->findChild<QAction *>(QStringLiteral("pmnuDeletePage"));
            // With several pages the delete action is enabled and the active page has a red frame.
            // Further down, with one page left, the action is disabled and the frame is dark blue.
            if (pages < 2 || status->text() != QStringLiteral(" %1  Seiten").arg(pages) || !del->isEnabled() ||
                formular->text() != QLatin1String("Formular:  Klassenliste.fr3") ||
                w.Preview()->activeFrameColor() != QColor(Qt::red))
                return -1;
            // DeleteCurrentPage() returns false once it refuses to delete, which ends the loop.
            // The checks after it show that it stops at one page and never empties the report.
            while (w.DeleteCurrentPage()) {
            }
            if (status->text() != QLatin1String(" 1  Seite") || del->isEnabled() ||
                w.Preview()->activeFrameColor() != QColor(0, 0, 128))
                return -2;
            // The PDF is written, then the window closes by itself.
            presenter().answerFile(pdf);
            // The click runs the whole export before it returns: it asks for the file, gets the
            // path registered just above, writes the PDF and accepts the dialog. That is why the
            // result can be read on the next line.
            d->findChild<QPushButton *>(QStringLiteral("btPDF"))->click();
            return d->result() == QDialog::Accepted ? 1 : -3;
        });
        TfrmPreviewFR w;
        w.execute(QStringLiteral("Formular "), file, &rows, QString());
        // The kind was found from the Schueler band during execute() and can still be read after
        // the window has closed.
        QCOMPARE(int(w.FormularArt), int(faKlassenliste));
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 1);
        QVERIFY(QFile::exists(pdf));
        QVERIFY(presenter().shown(Shown::SaveFile).first().caption.contains(QLatin1String("PDF")));
    }

    // A cancelled file dialog leaves the preview open.
    void pdfCancelledKeepsWindow()
    {
        ProgramGlobals globals;
        // The template has only a title band and no master band, so it can be run with no data
        // source at all.
        const QString file = writeTemplate(
            globals.folder().file(QStringLiteral("f.fr3")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"S\">"
            "<band kind=\"reportTitle\" name=\"Titel\" height=\"20\"><text name=\"MemoJahr\" x=\"0\" y=\"0\" "
            "width=\"60\" height=\"10\">[Jahr] [Schule.Schulname1]</text></band></page></report>");
        presenter().answerDialog([&](QDialog *d) {
            // An empty file name is how the presenter plays a cancelled file dialog.
            presenter().answerFile(QString());
            d->findChild<QPushButton *>(QStringLiteral("btPDF"))->click();
            // The || binds tighter than the ?:, so 7 is returned when the window is still visible
            // or at least not accepted, and -1 only when it closed as if the PDF had been written.
            return d->isVisible() || d->result() != QDialog::Accepted ? 7 : -1;
        });
        TfrmPreviewFR w;
        w.execute(QString(), file, nullptr, QString());
        // Exactly one request: the cancelled dialog really was shown, and it wasn't offered a
        // second time.
        QCOMPARE(presenter().shown(Shown::SaveFile).size(), 1);
    }

    // Check boxes of one group act like radio buttons; texts are edited on the page.
    void clicksOnPreparedObjects()
    {
        ProgramGlobals globals;
        // CB1 to CB3 share tag 5 and form one group, with CB3 checked at the start. CB4 is checked
        // too but has no tag, so it belongs to no group. The text holds a line break, which
        // matters for the editor check below.
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report version=\"1\"><page name=\"S\">"
            "<band kind=\"reportTitle\" name=\"Titel\" height=\"20\">"
            "<checkbox name=\"CB1\" x=\"0\" y=\"0\" width=\"5\" height=\"5\" tag=\"5\"/>"
            "<checkbox name=\"CB2\" x=\"10\" y=\"0\" width=\"5\" height=\"5\" tag=\"5\"/>"
            "<checkbox name=\"CB3\" x=\"20\" y=\"0\" width=\"5\" height=\"5\" tag=\"5\" checked=\"true\"/>"
            "<checkbox name=\"CB4\" x=\"30\" y=\"0\" width=\"5\" height=\"5\" checked=\"true\"/>"
            "<text name=\"MemoName\" x=\"0\" y=\"8\" width=\"60\" height=\"10\">a\nb</text>"
            "</band></page></report>";
        const QString file = writeTemplate(globals.folder().file(QStringLiteral("c.fr3")), xml);
        TfrmPreviewFR w;
        // The steps are called one by one in place of execute(), in the order load, bind, prepare,
        // show, so that clicks can be sent to prepared pages without a modal window.
        QVERIFY(w.LoadTemplate(file, QString()));
        w.BindMasterBand(true);
        QVERIFY(w.PreparePages(false));
        w.Preview()->setReport(&w.Report().prepared());
        // A reference into the prepared report, not a copy, so the checks below see what each
        // click changes.
        const report::PreparedPage &page = w.Report().prepared().pages.first();
        // ObjectClicked() wants positions, not names. A missing name gives -1, which is no valid
        // index for at(), so only names from the template above may be asked for.
        auto index = [&](const char *name) {
            for (int i = 0; i < page.objects.size(); ++i)
                if (page.objects.at(i).name == QLatin1String(name))
                    return i;
            return -1;
        };
        auto checked = [&](const char *name) { return page.objects.at(index(name)).checked; };
        // CB2 goes on and CB3, the checked one of the same group, goes off, while CB1 stays off.
        w.ObjectClicked(0, index("CB2"), Qt::NoModifier);
        QVERIFY(!checked("CB1"));
        QVERIFY(checked("CB2"));
        QVERIFY(!checked("CB3"));
        // Without a tag the box simply toggles: it was checked, so the click clears it, and no
        // other box takes over.
        w.ObjectClicked(0, index("CB4"), Qt::NoModifier);
        QVERIFY(!checked("CB4"));

        // A plain click on a text does nothing; with Ctrl it opens the editor.
        w.ObjectClicked(0, index("MemoName"), Qt::NoModifier);
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 0);
        QString title, memo;
        // Title and text are copied out while the editor is open, since it can't be relied on
        // after the call. The new text is set before the accepted result is returned, as a user
        // would type and then confirm.
        presenter().answerDialog([&](QDialog *d) {
            auto *e = static_cast<TfrmFREditTextfeld *>(d);
            title = e->lbTitle->text();
            memo = e->eMemo->toPlainText();
            e->eMemo->setPlainText(QStringLiteral("geändert"));
            return int(QDialog::Accepted);
        });
        w.ObjectClicked(0, index("MemoName"), Qt::ControlModifier);
        // The object is called MemoName in the template, but the editor's title shows it as MName.
        QCOMPARE(title, QStringLiteral("Textfeld:  MName"));
        // The line break between a and b is gone by the time the text reaches the editor.
        QCOMPARE(memo, QStringLiteral("ab"));
        QCOMPARE(page.objects.at(index("MemoName")).text, QStringLiteral("geändert"));

        // The edit mode says what it does once switched on.
        w.findChild<QToolButton *>(QStringLiteral("btTextEdit"))->setChecked(true);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Ausdruck anpassen"));
    }

    // Values of the catalogue that come from the print selection, the program and the rows.
    void catalogue_data()
    {
        // Every expression is asked with "alt" already in the value. Where "alt" is also expected,
        // the value must be left alone, and given then tells whether the expression still counts
        // as answered.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("given");
        QTest::newRow("Auswahl.Halbjahr both") << "Auswahl.Halbjahr" << "1+2" << true;
        QTest::newRow("Auswahl.klasse any case") << "Auswahl.klasse" << "5a" << true;
        QTest::newRow("ZListe.Titel") << "ZListe.Titel" << "[Testschule]" << true;
        // An unknown name in the ZListe group counts as answered but leaves the value as it was.
        // An unknown Fehlzeiten name further down is answered too, but with an empty text.
        QTest::newRow("ZListe unknown keeps") << "ZListe.xyz" << "alt" << true;
        QTest::newRow("PDatei") << "PDatei" << "Testschule" << true;
        QTest::newRow("PDatenbank") << "PDatenbank" << "Testschule" << true;
        QTest::newRow("plain unknown") << "Irgendwas" << "alt" << false;
        QTest::newRow("Fehlzeiten unknown") << "Fehlzeiten.xyz" << "" << true;
        QTest::newRow("Fehlzeiten.name any case") << "Fehlzeiten.name" << "Meier" << true;
        // The row holds 2.0 in FTGE and 0.5 in FTGUE; the sum 2.5 prints with a decimal comma.
        QTest::newRow("Fehlzeiten.FTG halves") << "Fehlzeiten.FTG" << "2,5" << true;
        QTest::newRow("Fehlzeiten.Datum") << "Fehlzeiten.Datum" << "Mo 03.03.2025" << true;
        // Note comes first, then a line break, then Text and FachName with four blanks between
        // them. Kurs is empty in this row and adds nothing.
        QTest::newRow("Notensammlung.Daten") << "Notensammlung.Daten" << "2\ngut    Deutsch" << true;
        // The row stores only the starting year, 2019; the second half is that year plus one.
        QTest::newRow("Notensammlung.Schuljahr") << "Notensammlung.Schuljahr" << "2019/2020" << true;
        QTest::newRow("Dokument.Text of a WDT") << "Dokument.Text" << "(WDT)" << true;
        QTest::newRow("GebKalender.Monatname") << "GebKalender.Monatname" << "März" << true;
        // The true flags MTextfeld and MAnkreuzfeld show as T and A; MNotenfeld is false and adds
        // no letter.
        QTest::newRow("Fach.Feldart") << "Fach.Feldart" << "T A" << true;
        // The part before the dot must match in case, so this isn't answered. The part after it
        // may differ, as Auswahl.klasse and Fehlzeiten.name show.
        QTest::newRow("lower-case group") << "schueler.Name" << "alt" << false;
    }
    void catalogue()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QFETCH(bool, given);
        ProgramGlobals globals;
        // One name serves three expressions: PDatei and PDatenbank give it plainly, ZListe.Titel
        // puts it in square brackets.
        gProg->FDataBase = QStringLiteral("Testschule");
        // 3 stands for both half-years together, which Auswahl.Halbjahr prints as 1+2.
        PrintSelection.Halbjahr = 3;
        PrintSelection.Klasse = QStringLiteral("5a");
        // One row serves all groups of the catalogue. The values in addRow() are matched to these
        // fourteen columns by position, so a new column needs its value at the same place.
        report::MemoryDataSource row(QStringLiteral("QYPrint"),
                                     {QStringLiteral("Name"), QStringLiteral("FTGE"), QStringLiteral("FTGUE"),
                                      QStringLiteral("Datum"), QStringLiteral("Note"), QStringLiteral("Kurs"),
                                      QStringLiteral("Text"), QStringLiteral("FachName"), QStringLiteral("SJ"),
                                      QStringLiteral("Typ"), QStringLiteral("Geburtsdatum"),
                                      QStringLiteral("MTextfeld"), QStringLiteral("MNotenfeld"),
                                      QStringLiteral("MAnkreuzfeld")});
        row.addRow({QStringLiteral("Meier"), 2.0, 0.5, QDate(2025, 3, 3), QStringLiteral("2"), QString(),
                    QStringLiteral("gut"), QStringLiteral("Deutsch"), 2019, QStringLiteral("WDT"), QDate(2014, 3, 9),
                    true, false, true});
        row.seek(0);
        TfrmPreviewFR w;
        // The row is handed to the window directly, after seek(0) has put it on its first record;
        // no template is loaded and no page prepared.
        w.FTable = &row;
        bool ok = false;
        // The comparison is made on the formatted text, not on the raw variant, so numbers are
        // checked as a reader sees them. ok is filled during this line and may only be read after
        // it.
        QCOMPARE(report::Report::formatValue(ask(w, expression, QStringLiteral("alt"), &ok)), expected);
        QCOMPARE(ok, given);
    }

    // A grade list loads each row's report card: grades, courses, subject codes,
    // the document's variable and a pupil's name once for consecutive cards.
    void gradeList_data() { addEngineRows(); }
    void gradeList()
    {
        KV_PUPILS_DB(school);
        // Two code tables used in opposite directions: KursBZ_MA turns the card's code E into its
        // long name, while FachKZ_WPF1 turns the long name Französisch back into FR.
        gOptions->WriteDBString(QStringLiteral("KURS"), QStringLiteral("E"), QStringLiteral("Erweiterungskurs"));
        gOptions->WriteDBString(QStringLiteral("WPF"), QStringLiteral("FR"), QStringLiteral("Französisch"));
        const int anna = school.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        const int ben = school.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
        // All three cards have the same content, so differences between the printed rows can only
        // come from the pupil, the year and the half-year. "Feld" is the one name without the
        // @zeugnis ending, and its value must not be found.
        const QString card = reportCard({{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2-")},
                                         {QStringLiteral("Note_EN@zeugnis"), QStringLiteral("befriedigend")},
                                         {QStringLiteral("Note_MA@zeugnis"), QStringLiteral("---")},
                                         {QStringLiteral("Kurs_MA@zeugnis"), QStringLiteral("E")},
                                         {QStringLiteral("Fach_WPF1@zeugnis"), QStringLiteral("Französisch")},
                                         {QStringLiteral("FTG@zeugnis"), QStringLiteral("3")},
                                         {QStringLiteral("FTGUE@zeugnis"), QStringLiteral("0")},
                                         {QStringLiteral("Feld"), QStringLiteral("nie")}},
                                        QStringLiteral("VS1"));
        addReportCard(school, anna, QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), card);
        addReportCard(school, anna, QStringLiteral("2023/2024"), 2, QStringLiteral("4a"), card);
        addReportCard(school, ben, QStringLiteral("2024/2025"), 1, QStringLiteral("5a"), card);
        const QString file = writeTemplate(
            school.folder().file(QStringLiteral("Zensuren.fr3")),
            listTemplate(QStringLiteral("Zeugnisse"),
                         {QStringLiteral("[Schueler.NameVorname]"), QStringLiteral("[Zeugnis.Note_DE]"),
                          QStringLiteral("[Zeugnis.Note_EN]|[Zeugnis.Note_MA]|[Zeugnis.KursBZ_MA]"),
                          QStringLiteral("[Zeugnis.FachKZ_WPF1]|[Zeugnis.KZ_BM]|[Zeugnis.HalbjahrKZ]|[Zeugnis.Feld]"),
                          QStringLiteral("[Zeugnis.FTG]|[Zeugnis.FTGUE]")}));
        // Sorting by name puts Anna's two cards next to each other, newest first. The name is left
        // out only for consecutive cards of one pupil, so the order is part of what is tested.
        db::Rows q = school.db().query(
            QStringLiteral("SELECT * FROM Zeugnisse ORDER BY Name, Schuljahr DESC, Halbjahr DESC"));
        report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
        presenter().answerDialog([](QDialog *) { return 1; });
        TfrmPreviewFR w;
        w.execute(QString(), file, &rows, QString());
        QCOMPARE(int(w.FormularArt), int(faZensurenliste));
        const report::PreparedReport &r = w.Report().prepared();
        const QStringList names = texts(r, QStringLiteral("Memo0"));
        QCOMPARE(names.size(), 3);
        QVERIFY(names.at(0).contains(QLatin1String("Albers")));
        QCOMPARE(names.at(1), QString()); // Anna's second report card
        QVERIFY(names.at(2).contains(QLatin1String("Brandt")));
        QCOMPARE(texts(r, QStringLiteral("Memo1")), QStringList(3, QStringLiteral("2-")));
        // "befriedigend" prints as its first two letters, the placeholder --- as nothing, and the
        // course code E as the text stored under KURS.
        QCOMPARE(texts(r, QStringLiteral("Memo2")).first(), QStringLiteral("be||Erweiterungskurs"));
        // HalbjahrKZ is built from the first year and the half-year, so 2024/2025 with 1 gives
        // 2024-1. The trailing bar shows that Zeugnis.Feld came out empty.
        QCOMPARE(texts(r, QStringLiteral("Memo3")),
                 (QStringList{QStringLiteral("FR|VS1|2024-1|"), QStringLiteral("FR|VS1|2023-2|"),
                              QStringLiteral("FR|VS1|2024-1|")}));
        // An absence count of 0 prints as the card prints it; only a grade's 0 is a placeholder.
        QCOMPARE(texts(r, QStringLiteral("Memo4")).first(), QStringLiteral("3|0"));
    }

    // A grade list reads each card on its own scale (school form and level): a
    // points card's average in points, 0 points shown as a grade, the grade counts in
    // grade steps; on a 1-6 card "0" holds a place and shows empty. A value between
    // two grades prints whole, and a slip or a value the card's scale cannot hold
    // prints whole and marked, never cut to its first characters.
    void gradeListByScale_data() { addEngineRows(); }
    void gradeListByScale()
    {
        KV_PUPILS_DB(school);
        // Both settings are global and are fixed here, so that the expected figures don't depend
        // on what they held before.
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        // de is what the card holds for Note_DE, gedruckt what the list prints, schnitt the
        // average and vieren the count of grade 4. For Albers 9+8+10+6+5+4 is 42, over six marks
        // 7,0. For Brandt the 13 is left out: 3+2+6+5+4 is 20, over five marks 4,0. Keep the rows
        // in alphabetical order, because the query sorts by name.
        const struct {
            const char *name, *form;
            int stufe;
            const char *de, *gedruckt, *schnitt, *vieren;
        } faelle[] = {
            {"Albers", "GYM SEK II", 12, "9", "9", "7,0", "3"},
            {"Brandt", "GS", 4, "13", "13 (?)", "4,0", "1"},
            {"Cordes", "GS", 4, "2-3", "2-3", "3,7", "1"},
            {"Dietz", "GS", 4, "52", "52 (?)", "4,0", "1"},
            {"Ebert", "GS", 4, "5 2", "5 2 (?)", "4,0", "1"},
            {"Franke", "GYM SEK II", 12, "0", "0", "5,5", "3"},
            {"Gerdes", "GS", 4, "0", "", "4,0", "1"},
            {"Hahn", "GYM SEK II", 12, "2-", "2- (?)", "6,6", "3"},
            {"Ilse", "GYM SEK I", 11, "9", "9", "7,0", "3"},
        };
        for (const auto &f : faelle) {
            const int pid = school.pupil(QLatin1String(f.name), QStringLiteral("Kim"), QStringLiteral("11a"));
            const bool punkte = QLatin1String(f.form).startsWith(QLatin1String("GYM"));
            // The other five marks suit the card's scale. On points, 6, 5 and 4 all belong to
            // grade 4, hence a count of 3; on the 1-6 scale only the single 4 does, hence 1.
            const QStringList andere = punkte ? QStringList{"8", "10", "6", "5", "4"} : QStringList{"3", "2", "6", "5", "4"};
            const QString card = reportCard({{QStringLiteral("Note_DE@zeugnis"), QString::fromLatin1(f.de)},
                                             {QStringLiteral("Note_MA@zeugnis"), andere.at(0)},
                                             {QStringLiteral("Note_EN@zeugnis"), andere.at(1)},
                                             {QStringLiteral("Note_KU@zeugnis"), andere.at(2)},
                                             {QStringLiteral("Note_MU@zeugnis"), andere.at(3)},
                                             {QStringLiteral("Note_SP@zeugnis"), andere.at(4)}});
            const int zid = addReportCard(school, pid, QStringLiteral("2024/2025"), 1, QStringLiteral("11a"), card);
            school.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = :F, Stufe = :S WHERE ID = :Z"),
                             {{QStringLiteral("F"), QLatin1String(f.form)},
                              {QStringLiteral("S"), f.stufe},
                              {QStringLiteral("Z"), zid}});
        }
        const QString file = writeTemplate(
            school.folder().file(QStringLiteral("Zensuren.fr3")),
            listTemplate(QStringLiteral("Zeugnisse"), {QStringLiteral("[Zeugnis.Note_DE]"),
                                                       QStringLiteral("[Zeugnis.Notendurchschnitt]"),
                                                       QStringLiteral("[Zeugnis.NotenAnzahl4]")}));
        db::Rows q = school.db().query(QStringLiteral("SELECT * FROM Zeugnisse ORDER BY Name"));
        report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
        presenter().answerDialog([](QDialog *) { return 1; });
        TfrmPreviewFR w;
        w.execute(QString(), file, &rows, QString());
        const report::PreparedReport &r = w.Report().prepared();
        QStringList noten, schnitte, vieren;
        // The expected columns come from the same table that filled the database, so a new case
        // needs only one new line there.
        for (const auto &f : faelle) {
            noten << QString::fromLatin1(f.gedruckt);
            schnitte << QString::fromLatin1(f.schnitt);
            vieren << QString::fromLatin1(f.vieren);
        }
        QCOMPARE(texts(r, QStringLiteral("Memo0")), noten);
        QCOMPARE(texts(r, QStringLiteral("Memo1")), schnitte);
        QCOMPARE(texts(r, QStringLiteral("Memo2")), vieren);
    }

    // One report per class; the leavers' class is never listed; a grade list of
    // an earlier half-year iterates the classes of that half-year.
    void everyClass_data() { addEngineRows(); }
    void everyClass()
    {
        KV_PUPILS_DB(school);
        // The ID is kept because Anna gets a card from an earlier year further down; the other two
        // pupils only supply classes.
        const int a = school.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        school.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5b"));
        school.pupil(QStringLiteral("Cordes"), QStringLiteral("Carl"), QStringLiteral("<AB>"));
        const QString klassenliste = writeTemplate(
            school.folder().file(QStringLiteral("K.fr3")),
            listTemplate(QStringLiteral("Schueler"), {QStringLiteral("[Schueler.Name]"), QStringLiteral("[Auswahl.Klasse]")}));
        presenter().answerDialog([](QDialog *) { return 1; });
        {
            // The window lives in its own block, so it is gone before the print selection changes
            // and a second one is opened.
            TfrmPreviewFR w;
            w.executeListeAlleKlassen(QString(), klassenliste, QString(), 0, QStringLiteral("Klassenliste"));
            QCOMPARE(w.FKlassen, (QStringList{QStringLiteral("5a"), QStringLiteral("5b")}));
            QCOMPARE(texts(w.Report().prepared(), QStringLiteral("Memo0")),
                     (QStringList{QStringLiteral("Albers"), QStringLiteral("Brandt")}));
            // Two pupils would easily fit on one page. Two pages show that each class gets a
            // report of its own, joined into one preview.
            QCOMPARE(w.Report().prepared().pageCount(), 2);
        }
        // Report cards only in the earlier half-year, in class 4a.
        addReportCard(school, a, QStringLiteral("2023/2024"), 2, QStringLiteral("4a"), reportCard({}));
        // The selection must be set before the run, as it names the half-year whose classes are
        // listed. Anna is in 5a now and only her old card says 4a, so 4a can't have come from the
        // pupils table.
        PrintSelection.Schuljahr = QStringLiteral("2023/2024");
        PrintSelection.Halbjahr = 2;
        const QString zensuren = writeTemplate(school.folder().file(QStringLiteral("Z.fr3")),
                                               listTemplate(QStringLiteral("Zeugnisse"), {QStringLiteral("[Zeugnis.Klasse]")}));
        presenter().answerDialog([](QDialog *) { return 1; });
        TfrmPreviewFR w;
        w.executeListeAlleKlassen(QString(), zensuren, QString(), 2, QStringLiteral("Zensurenliste"));
        QCOMPARE(w.FKlassen, QStringList{QStringLiteral("4a")});
        QCOMPARE(texts(w.Report().prepared(), QStringLiteral("Memo0")), QStringList{QStringLiteral("4a")});
        QVERIFY(w.FehlerKlassen().isEmpty());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated moc code must be included after the
// class definition.
KV_TEST_MAIN(TestPreviewFR)
#include "tst_previewfr.moc"
