/*
 * Prints, exports to PDF and mails the text of the editor window: as it stands, as a serial letter
 * merged for the chosen pupils, or as one pupil's stored texts led by a personal data sheet.
 * Except where the editor prints its own text, WPRenderer lays a document out and the pages go to
 * PdfTarget or DefaultPrinting. Merging works on the pupil currently loaded, a program-wide state,
 * so the serial runs load one pupil after another and reload the starting pupil at the end.
 * WPPrint opens the dialog and prints after it has closed, while PDF export runs inside the open
 * dialog. The mail commands write an attachment to the private folder before they call the mail
 * program.
 */
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/WPMerge.h"
#include "lists/wordprocessor/WPPagePaint.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "platform/db/Connection.h"
#include "platform/os/MailClient.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// The fixed name stands in while gProg is not set, so titles, PDF metadata and the mail signature
// have a name even then.
QString programName()
{
    return gProg ? gProg->PName : QStringLiteral("Klarventa");
}

// PdfTarget takes the default, so the PDF files written through it ask for PDF/A.
wp::PdfOptions pdfOptions(bool pdfA = true)
{
    wp::PdfOptions options;
    options.creator = programName();
    options.pdfA = pdfA;
    return options;
}

// A PDF file written beside its target by the private writer and put in place
// only when complete, so a failed or cancelled export leaves an earlier file as it was.
class PdfTarget {
public:
    // Only the name is kept here. The order is begin(), then writer() for the documents, then
    // finish(); leaving out finish() is how a cancelled export drops its output.
    explicit PdfTarget(const QString &file) : m_file(file) {}
    bool begin(QString *error) { return m_writer.begin(m_file, pdfOptions(), error); }
    wp::PdfWriter &writer() { return m_writer; }
    bool finish(QString *error) { return m_writer.finish(error); }

private:
    QString m_file;
    wp::PdfWriter m_writer;
};

// The text is shown as markup, so the file name and the error pass through MsgText before they are
// set between the tags. An empty error drops the last paragraph.
void pdfFailed(QWidget *owner, const QString &file, const QString &error)
{
    ShowMessageDialog(owner, QStringLiteral("PDF-Datei nicht gespeichert"),
                      QStringLiteral("Die Datei <b>") + MsgText(file) +
                          QStringLiteral("</b> konnte nicht geschrieben werden.") +
                          (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                      QStringLiteral("E"));
}

// Printing on the default printer without a dialog: either one job for all
// documents or one job per document.
class DefaultPrinting {
public:
    // With oneJob the caller must end with finish(), which closes the shared job. Without it each
    // add() prints a complete job of its own and finish() has nothing left to do.
    DefaultPrinting(QWidget *owner, bool oneJob, const QString &title) : m_owner(owner), m_oneJob(oneJob), m_title(title)
    {
    }
    // False means that the run should stop. The user has been told by then, so callers return
    // without a message of their own.
    bool add(wp::PageRenderer &pages)
    {
        QString error;
        if (m_oneJob) {
            // The printer and the job are made on the first document, so a run in which no pupil
            // could be merged opens neither.
            if (!m_job) {
                m_printer = newPrinter();
                if (!m_printer)
                    return false;
                m_job = std::make_unique<wp::PrintJob>(*m_printer, m_title);
            }
            if (m_job->addDocument(pages, wp::PrintOptions{m_title, 1, {}}, &error))
                return true;
        } else {
            // A fresh printer per document keeps the jobs independent: three documents give three
            // printers and three jobs.
            std::unique_ptr<QPrinter> printer = newPrinter();
            if (!printer)
                return false;
            if (wp::print(pages, *printer, wp::PrintOptions{m_title, 1, {}}, &error)) {
                ++m_jobs;
                return true;
            }
        }
        failed(error);
        return false;
    }
    bool finish()
    {
        // There is no job when documents are printed singly or when none was added. Both count as
        // success.
        if (!m_job)
            return true;
        QString error;
        const bool ok = m_job->finish(&error);
        // The job is released as soon as it has ended, so a second finish() does nothing and a
        // later add() would begin a new job.
        m_job.reset();
        ++m_jobs;
        if (!ok)
            failed(error);
        return ok;
    }
    int jobs() const { return m_jobs; }

private:
    // Returns a printer ready for use, or null when there is none. The ok flag comes from the
    // DefaultPrinter service if one is set, otherwise from the system's default printer.
    std::unique_ptr<QPrinter> newPrinter()
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const auto &choose = TfrmWPDBText::services().DefaultPrinter;
        bool ok;
        if (choose) {
            ok = choose(*printer);
        } else {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            ok = !info.isNull();
            if (ok)
                printer->setPrinterName(info.printerName());
        }
        if (ok)
            return printer;
        if (!m_told)
            ShowMessageDialog(m_owner, QStringLiteral("Kein Drucker"),
                              QStringLiteral("Auf diesem Computer ist kein Standarddrucker eingerichtet."),
                              QStringLiteral("W"));
        m_told = true;
        return nullptr;
    }
    // Shares m_told with newPrinter(), so one run shows at most one message, whichever error comes
    // first.
    void failed(const QString &error)
    {
        if (m_told)
            return;
        m_told = true;
        ShowMessageDialog(m_owner, QStringLiteral("Fehler beim Drucken"), MsgText(error), QStringLiteral("E"));
    }

    QWidget *m_owner;
    bool m_oneJob;
    QString m_title;
    // Must stay declared before m_job: members are destroyed in reverse order, and the job was
    // built on this printer, so the job has to go first.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<wp::PrintJob> m_job;
    int m_jobs = 0;
    bool m_told = false;
};

// The stored texts of a pupil: number and type, newest first.
QList<QPair<int, QString>> storedDocuments(TZLDokumente &docs, int pid, const QStringList &types)
{
    // One named placeholder is made per type and the values are bound, never written into the SQL.
    // WDT, WDV and NOTIZ give "IN (:T0,:T1,:T2)" with T0 to T2 as parameters. The list must not be
    // empty, or the IN clause would have no members. Callers catch the exceptions of a failed
    // query.
    QStringList marks;
    db::Params params{{QStringLiteral("PID"), pid}};
    for (int i = 0; i < types.size(); ++i) {
        marks << QStringLiteral(":T%1").arg(i);
        params.insert(QStringLiteral("T%1").arg(i), types.at(i));
    }
    QList<QPair<int, QString>> out;
    // The ID breaks ties between texts of the same date, so the order is the same on each run.
    db::Rows q = docs.DB().query(QStringLiteral("SELECT d.ID, d.Typ FROM Dokumente d WHERE (d.PID=:PID) AND d.Typ IN (") +
                                      marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY d.DatumE DESC, d.ID DESC"),
                                  params);
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

// A stored text as a document; a note without a text document becomes its plain text.
bool storedDocument(TZLDokumente &docs, int id, wp::Document &doc)
{
    // An empty text counts as unreadable and leaves doc untouched. Callers pass a new document for
    // each text, so nothing of the previous one can remain.
    const QString text = docs.GetDocAsString(id);
    if (text.isEmpty())
        return false;
    const QByteArray data = text.toUtf8();
    if (wp::isRichText(data))
        return wp::load(doc, data, wp::Format::Auto);
    return wp::load(doc, data, wp::Format::Utf8);
}

// Builds the sheet for the pupil who is loaded at the moment, as WPMergeFields is given no pupil.
// A caller that adds the stored texts of a pupil must have that same pupil loaded.
std::unique_ptr<wp::Document> personalSheet(TfrmWPDBText &window)
{
    auto doc = std::make_unique<wp::Document>();
    BuildPersonalbogen(*doc);
    if (WPTFormularkopf() && gOptions) {
        const QString stored =
            gOptions->ReadDBBLB(QStringLiteral("BRIEFKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
        wp::Document head;
        // The stored letterhead replaces the first header only if it exists and can be read;
        // otherwise the sheet keeps the header it was built with.
        if (!stored.isEmpty() && wp::load(head, stored.toUtf8(), wp::Format::Auto))
            doc->replacePart(wp::Part::FirstHeader, head);
    }
    Q_UNUSED(window);
    // Merging comes last, so that it sees the document with the letterhead already in place.
    WPMergeFields(*doc);
    return doc;
}

// The merge step of the serial runs. It changes the loaded pupil for the whole program, so whoever
// starts a run must load the earlier pupil again. False means that the pupil could not be loaded
// and is to be left out.
bool mergeForPupil(wp::Document &doc, int id)
{
    if (!LoadSchueler(id))
        return false;
    WPMergeFields(doc);
    return true;
}

// Closes the mail bodies. Without school data only an empty line and the program name with its
// version in brackets remain. Lines are joined with CR LF, as in the bodies it is added to.
QString senderBlock()
{
    QStringList lines;
    if (gSchule)
        lines << gSchule->schulname1 << gSchule->schulname2 << gSchule->schulname3 << gSchule->strasse
              << gSchule->plz + QLatin1Char(' ') + gSchule->ort << gSchule->email;
    lines << QString() << QLatin1Char('[') + programName() + QLatin1Char(' ') + (gProg ? gProg->PVersion : QString()) +
                              QLatin1Char(']');
    return lines.join(QStringLiteral("\r\n"));
}

bool askMail(QWidget *owner, const QString &title, const QString &question)
{
    ui::MessageRequest r;
    r.title = title;
    // The line breaks are put in after MsgText, because the tags must reach the dialog as markup.
    // "\r\r" in a question becomes two breaks, which is one blank line.
    r.content = MsgText(question).replace(QLatin1String("\r"), QLatin1String("<br>"));
    r.icon = ui::Icon::Question;
    r.buttons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
    r.defaultButton = 1;
    // Buttons count from 1 in the order given, so 1 is "Ja", which is also the default. Any other
    // result, such as a closed dialog, counts as no.
    return ui::Presenter::instance().showMessage(owner, r) == 1;
}

// A file name of its own in the private temporary folder: nothing there is overwritten.
// Without that folder there is none: the shared temporary folder is no place for a letter.
QString uniqueAttachment(const QString &baseName, const QString &suffix)
{
    // Gives back only a free path and creates nothing; the caller writes the file. An empty result
    // means that the user has already been told, so callers simply stop.
    const QString folder = ZLRunDir();
    if (folder.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Der temporäre Ordner des Programms fehlt. Die Anlage kann nicht angelegt werden."));
        return QString();
    }
    QString base = MakeValidFileName(baseName, false);
    if (base.isEmpty())
        base = QStringLiteral("Dokument");
    QString path = QDir(folder).filePath(base + QLatin1Char('.') + suffix);
    // Counts up until a name is free: if "Brief.txt" exists the next tries are "Brief (2).txt" and
    // "Brief (3).txt".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(base + QStringLiteral(" (%1).").arg(n) + suffix);
    return path;
}

// The address comes from the loaded pupil and is empty when there is none.
QString recipient()
{
    return gSchueler ? gSchueler->EMail.trimmed() : QString();
}

// Only plain addresses go to the mail program (several, or with the family's name,
// as the field holds them): a part with more in it (an attachment, an option) is
// refused before anything is handed over.
bool recipientOk(QWidget *owner, const QString &address)
{
    // The check fills this list with the parts it rejects, so that the message can name just
    // those. If it names none, the whole field is shown.
    QStringList unsendable;
    if (os::isSendableMailField(address, &unsendable))
        return true;
    ShowMessageDialog(owner, QStringLiteral("Ungültige E-Mail-Adresse"),
                      QStringLiteral("Die E-Mail-Adresse <b>") + MsgText(unsendable.isEmpty() ? address : unsendable.join(QStringLiteral("; "))) +
                          QStringLiteral("</b> ist keine einfache Adresse (z. B. name@example.org). Bitte "
                                         "korrigieren Sie sie in den Schülerdaten.<br><br>Es wurde keine E-Mail "
                                         "erstellt."),
                      QStringLiteral("W"));
    return false;
}

// The common last step of the three mail commands; the file must already exist. The address is
// checked first, so a refused one never reaches the mail program.
void mailWithAttachment(QWidget *owner, const QString &file, const QString &body)
{
    if (!recipientOk(owner, recipient()))
        return;
    const int code = os::sendMail({QStringLiteral("Post aus dem Schulbüro"), body, recipient(), file});
    if (code == 0)
        return;
    // The mail program did not take the file: it can still be saved and attached by hand.
    const int choice = ShowChoiceDialog(
        owner, QStringLiteral("Fehler beim Sendern der E-Mail (") + QString::number(code) + QLatin1Char('.'),
        QStringLiteral("Die Datei <b>") + MsgText(QFileInfo(file).fileName()) +
            QStringLiteral("</b> konnte dem E-Mail-Programm nicht als Anlage übergeben werden."),
        QStringLiteral("Datei speichern unter...|Abbrechen"));
    // Choice 1 is the first entry, saving under another name. Any other answer ends the command
    // and leaves the attachment in the private folder.
    if (choice != 1)
        return;
    // Proposes the documents folder with the attachment's own name, and a filter made from its
    // suffix: "Brief.txt" gives "*.txt".
    const QString target = ui::Presenter::instance().saveFileName(
        owner, {QStringLiteral("Speichern unter"), JoinPath(GetMyDocumentsDir(), QFileInfo(file).fileName()),
                QStringLiteral("*.") + QFileInfo(file).suffix()});
    if (target.isEmpty())
        return;
    QFile::remove(target);
    if (!os::copyPrivateFile(file, target))
        ShowMessageDialog(owner, QStringLiteral("Fehler beim Speichern der Datei"), MsgText(target), QStringLiteral("E"));
}

} // namespace

// ------------------------------------------------------------------ rendering

bool WPSerialPdf(QWidget *owner, const wp::Document &source, const QList<int> &ids, const WPPupilMerge &merge,
                 const WPRenderFunction &render, const QString &file, const std::function<bool()> &step)
{
    // Writes one PDF with the merged letters in the order of ids. The merge and render functions
    // are passed in, so the loop knows nothing of how a pupil is loaded or a page painted. A
    // result of false means an error already reported, or a cancel by step, which stays silent.
    PdfTarget target(file);
    QString error;
    if (!target.begin(&error)) {
        pdfFailed(owner, file, error);
        return false;
    }
    for (int id : ids) {
        // Every pupil's page is merged from the letter as written, never from
        // the previous pupil's copy.
        auto letter = WPCopy(source);
        // A pupil who cannot be merged gets no pages, but step still runs for him, so a progress
        // bar set to ids.size() reaches its end. The renderer is a temporary that lives until
        // addDocument returns, and the letter outlives it.
        if (merge(*letter, id))
            target.writer().addDocument(*render(*letter));
        // Returning without finish() is what leaves an earlier file of that name as it was.
        if (step && !step())
            return false;
    }
    if (!target.finish(&error)) {
        pdfFailed(owner, file, error);
        return false;
    }
    return true;
}

bool WPSerialPrint(QWidget *owner, const wp::Document &source, const QList<int> &ids, const WPPupilMerge &merge,
                   const WPRenderFunction &render, bool oneJob, const QString &title)
{
    // The guard gives the cursor back on each way out, including the early return after a printer
    // error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    DefaultPrinting printing(owner, oneJob, title);
    for (int id : ids) {
        // As in WPSerialPdf, each pupil gets a new copy: once merged, the fields of a letter hold
        // one pupil's data. There is no step function here, so the run cannot be cancelled between
        // letters.
        auto letter = WPCopy(source);
        if (!merge(*letter, id))
            continue;
        // The first failure ends the run, so a missing printer is not tried again for the
        // remaining pupils.
        if (!printing.add(*render(*letter)))
            return false;
    }
    return printing.finish();
}

// Supplies the text of fields at the time a page is painted. The page number fields return
// nullopt, which leaves them to the renderer; the rest go through AutoFieldText.
wp::ObjectTextFunction WPObjectText()
{
    return [](const wp::Document &doc, const wp::TextObject &object,
              const wp::PageContext &page) -> std::optional<wp::ObjectDisplay> {
        if (object.name == QLatin1String("PAGE") || object.name == QLatin1String("NUMPAGES") ||
            object.name == QLatin1String("NEXTPAGE"))
            return std::nullopt;
        TAutoFieldContext context;
        // page.page counts from 0 and the field context from 1, so the first page is passed on as
        // 1.
        context.Page = page.page + 1;
        context.PageCount = page.pageCount;
        wp::ObjectDisplay display;
        // The field's source text is the starting value and is shown if AutoFieldText leaves it
        // unchanged.
        display.text = object.source;
        AutoFieldText(doc, object, context, display.text, &display.background);
        return display;
    };
}

// The one place where pages for printing and PDF get their page hook and field texts, so both
// outputs look alike. Callers here keep doc alive for as long as they use the renderer.
std::unique_ptr<wp::PageRenderer> WPRenderer(const wp::Document &doc)
{
    auto pages = std::make_unique<wp::PageRenderer>(doc);
    pages->setPageHook(WPPagePainter());
    pages->setObjectText(WPObjectText());
    return pages;
}

// Copies by saving to the native format in memory and loading that again, so the two documents
// share nothing and merging the copy leaves the letter alone. The file name is carried over
// separately, since the bytes are loaded without one.
std::unique_ptr<wp::Document> WPCopy(const wp::Document &doc)
{
    auto copy = std::make_unique<wp::Document>();
    wp::load(*copy, wp::save(doc, wp::Format::Native), wp::Format::Native);
    copy->setFileName(doc.fileName());
    return copy;
}

QString WPAskPdfFile(QWidget *owner, const QString &proposedName)
{
    QString file = ui::Presenter::instance().saveFileName(
        owner, {QStringLiteral("Dokument speichern unter..."), JoinPath(GetMyDocumentsDir(), proposedName),
                QStringLiteral("PDF-Datei (*.pdf)")});
    // A name typed without a suffix gets one: "Akte" becomes "Akte.pdf", while "Akte.pdf" stays as
    // it is. An empty name means that the user cancelled and must stay empty, as callers test for
    // that.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    return file;
}

bool WPWritePdf(QWidget *owner, const wp::Document &doc, const QString &file)
{
    // Success is reported only after finish() has put the file in place. A failed begin() and a
    // failed finish() both fall through to the one message at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    auto pages = WPRenderer(doc);
    QString error;
    PdfTarget target(file);
    if (target.begin(&error)) {
        target.writer().addDocument(*pages);
        if (target.finish(&error))
            return true;
    }
    pdfFailed(owner, file, error);
    return false;
}

// Does nothing when no openUrl handler is set; the exported file is still there, it is just not
// shown.
void WPOpenFile(const QString &file)
{
    if (Shell().openUrl)
        OpenDocument(file);
}

// Replaces the whole content of doc with the blank sheet. The fields are only placed here;
// personalSheet() merges them afterwards.
void BuildPersonalbogen(wp::Document &doc)
{
    doc.clear();
    // This is a copy of the settings, so the changes count only once setPageSetup() is called.
    // Values not named here stay as they are.
    wp::PageSetup page = doc.pageSetup();
    page.marginLeft = page.marginRight = 1440;
    page.headerDistance = page.footerDistance = 567;
    doc.setPageSetup(page);
    wp::Builder b(doc);
    QTextCharFormat title;
    title.setFontPointSize(16);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat normal;
    normal.setFontPointSize(10);
    QTextCharFormat label = normal;
    label.setForeground(QColor(0x44, 0x44, 0x44));
    b.field(QStringLiteral("Schulname@schule")).paragraph();
    b.text(QStringLiteral("Schülerakte"), title).paragraph();
    b.text(QStringLiteral("Stand: "), label).field(QStringLiteral("Datum")).paragraph();
    b.paragraph();
    // Each row is a visible label and the name of its field. "@schueler" is added when the table
    // is built, so {"Schülernummer", "SNR"} shows the field "SNR@schueler".
    const char *const rows[][2] = {
        {"Name", "Name"},
        {"Vorname", "Vorname"},
        {"Geschlecht", "Geschlecht"},
        {"Schülernummer", "SNR"},
        {"Geburtsdatum", "Geburtsdatum"},
        {"Geburtsort", "Geburtsort"},
        {"Religion", "Religion"},
        {"Erziehungsberechtigte", "EB"},
        {"Anschrift", "Anschrift"},
        {"Staatsangehörigkeit", "Staat"},
        {"Telefon", "Telefon"},
        {"E-Mail", "E-Mail"},
        {"Zugang am", "Zugangdatum"},
        {"Zugang von", "Zugangschule"},
        {"Einschulung", "Einschuldatum"},
        {"Schulempfehlung", "Schulempfehlung"},
        {"Fremdsprachen", "Fremdsprachen"},
        {"Muttersprache", "Muttersprache"},
        {"Wahlfach", "WF"},
        {"Religionskurs", "Relikurs"},
        {"Wahlpflichtfach", "WPF"},
        {"Arbeitsgemeinschaft", "AG"},
        {"Förderunterricht", "FU"},
        {"Wiederholungen", "Wiederholungen"},
        {"Abgang am", "Abgangdatum"},
        {"Abgang an", "Abgangschule"},
        {"Abschluss", "Abschluss"},
    };
    // The row count comes from the array, so a new line on the sheet needs only a new entry there.
    b.table(int(std::size(rows)), 2, QStringLiteral("Personalbogen"));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        // The literals hold umlauts as UTF-8 bytes, hence fromUtf8 and not a Latin-1 conversion.
        b.cell(i, 0).text(QString::fromUtf8(rows[i][0]), label);
        b.cell(i, 1).text(QString(), normal).field(QString::fromUtf8(rows[i][1]) + QStringLiteral("@schueler"));
    }
    b.endTable();
    // Building the sheet is not an edit by the user, so the document must not appear changed.
    doc.setModified(false);
}

// ------------------------------------------------------------------ print command

void WPPrint(TfrmWPDBText &window)
{
    wp::Editor &editor = *window.wpt1;
    if (editor.wpDocument().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Das Dokument enthält keinen Inhalt"));
        return;
    }
    // The view marks are switched off before printing and stay off while the dialog is open. The
    // guard brings them back on each return, also after a cancel.
    const wp::ViewMarks marks = editor.viewMarks();
    editor.setViewMarks(wp::ViewMarks());
    const auto restore = qScopeGuard([&] { editor.setViewMarks(marks); });
    const wp::PrintOptions options{QStringLiteral("ZLS Text Dokument"), 1, {}};
    // Without an active pupil table there is nothing to choose from, so the text is printed at
    // once, with no dialog.
    if (!window.pupilTable().active()) {
        editor.print(options);
        return;
    }
    TfrmWPDBTextPrint dialog(window);
    // False after a cancel and also after a PDF export, as both close the dialog as rejected.
    if (!dialog.execute())
        return;
    // The dialog object outlives its window on the screen, so its buttons can still be read here.
    // The choice that remains for the last branch is the serial letter.
    if (dialog.rbAktuell->isChecked())
        editor.print(options);
    else if (dialog.rbAkteKomplett->isChecked())
        PrintAllDocuments(window, window.pupilId(), dialog.cbPrintjob->isChecked());
    else
        dialog.PrintSerial(dialog.cbPrintjob->isChecked());
}

bool PrintAllDocuments(TfrmWPDBText &window, int aPID, bool aOnePrintJob)
{
    // Prints the personal sheet and then the pupil's WDT texts, newest first. aPID must be the
    // loaded pupil, because the sheet is merged from the loaded data while the texts are looked up
    // by aPID.
    QList<QPair<int, QString>> docs;
    try {
        docs = storedDocuments(window.documents(), aPID, {QStringLiteral("WDT")});
    } catch (const std::exception &e) {
        ShowMessageDialog(&window, QStringLiteral("Fehler bei Auswahl der Dokumente"), MsgText(FehlerText(e)),
                          QStringLiteral("I"));
        return false;
    }
    // Checked before the sheet is built: a pupil without stored texts gets no print at all, not
    // even the sheet.
    if (docs.isEmpty()) {
        ShowMessageDialog(&window, QStringLiteral("Keine Dokumente vorhanden"),
                          QStringLiteral("In der Dokumentensammlung sind keine passenden Dokumente vorhanden"),
                          QStringLiteral("I"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The pupil's texts go through documents of their own: the window's text stays.
    DefaultPrinting printing(&window, aOnePrintJob, QStringLiteral("ZLS Text"));
    auto sheet = personalSheet(window);
    if (!printing.add(*WPRenderer(*sheet)))
        return false;
    for (const auto &d : docs) {
        wp::Document doc;
        // A text that cannot be loaded is passed over and the others are still printed.
        if (!storedDocument(window.documents(), d.first, doc))
            continue;
        if (!printing.add(*WPRenderer(doc)))
            return false;
    }
    return printing.finish();
}

// ------------------------------------------------------------------ e-mail

void WPMailText(TfrmWPDBText &window)
{
    if (!askMail(&window, QStringLiteral("ZLS Text"),
                 QStringLiteral("Möchten Sie den Text als E-Mail verschicken ?\r\rAuf dem Computer müssen ein "
                                "Internetzugang und ein Standard-E-Mail-Programm vorhanden sein.")))
        return;
    // The letter travels as an attachment: a mail body is handed over on a command
    // line, which every account of the computer can read.
    // Its name and the body are fixed: neither tells whom the letter is for.
    QString text = window.wpt1->wpDocument().body()->toPlainText().remove(QChar::ObjectReplacementCharacter);
    // toPlainText() separates lines with a bare LF; the text file gets CR LF.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString file = uniqueAttachment(QStringLiteral("Brief"), QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    QString error;
    if (!os::writePrivateFile(file, text.toUtf8(), &error)) {
        ShowMessageDialog(&window, QStringLiteral("Fehler beim Speichern der Datei"), MsgText(error), QStringLiteral("W"));
        return;
    }
    // The name is read back from the path, because it may have become "Brief (2).txt" and the mail
    // must name the file that is really attached.
    const QString body = QStringLiteral("Hier kommt ein Text aus dem Schulbüro.\r\nIn der Anlage zu dieser E-Mail finden "
                                        "Sie die Datei \"") +
                         QFileInfo(file).fileName() + QStringLiteral("\"\r\n\r\n") + QStringLiteral("Absender:") +
                         QStringLiteral("\r\n\r\n") + senderBlock();
    mailWithAttachment(&window, file, body);
}

void WPMailAttachment(TfrmWPDBText &window)
{
    if (!askMail(&window, QStringLiteral("ZLS Wendora"),
                 QStringLiteral("Möchten Sie das ZLS Text-Dokument als E-Mail-Anlage verschicken ?\r\rAuf dem Computer "
                                "müssen ein Internetzugang und ein Standard-E-Mail-Programm vorhanden sein. Der "
                                "Empfänger benötigt ebenfalls das Programm ZLS Text.")))
        return;
    wp::Document &doc = window.wpt1->wpDocument();
    const QString own = doc.fileName();
    // The attachment is named after the document: "Einladung.v2.wdt" keeps the base
    // "Einladung.v2", since only the last suffix is cut. A text never saved has no name and gets
    // the fixed one.
    const QString file = uniqueAttachment(own.isEmpty() ? QStringLiteral("wendora") : QFileInfo(own).completeBaseName(),
                                          QStringLiteral("wdt"));
    if (file.isEmpty())
        return;
    // A copy is saved, so whatever saving changes in a document, such as its file name, does not
    // reach the one in the editor.
    auto copy = WPCopy(doc);
    QString error;
    if (!wp::saveFile(*copy, file, wp::Format::Native, &error)) {
        ShowPlainMessage(QStringLiteral("Fehler beim Speichern der Datei"));
        return;
    }
    window.UpdateView();
    const QString body = QStringLiteral("Hier kommt ein ZLS Text-Dokument.\r\nIn der Anlage zu dieser E-Mail finden Sie "
                                        "die Datei \"") +
                         QFileInfo(file).fileName() + QStringLiteral("\"\r\n\r\n") +
                         QStringLiteral("Zum Lesen von WDT-Dateien benötigen Sie das Programm") + QStringLiteral("\r\n") +
                         QStringLiteral("ZLS Text: ") + QString::fromLatin1(kvversion::MakerWebUrl) + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("Absender:") + QStringLiteral("\r\n\r\n") + senderBlock();
    mailWithAttachment(&window, file, body);
}

void WPMailPDF(TfrmWPDBText &window)
{
    if (!askMail(&window, QStringLiteral("ZLS Text"),
                 QStringLiteral("Möchten Sie den Text in eine PDF-Datei umwandeln und diese als E-Mail-Anlage "
                                "verschicken ?\r\rAuf dem Computer müssen ein Internetzugang und ein "
                                "Standard-E-Mail-Programm vorhanden sein.")))
        return;
    wp::Document &doc = window.wpt1->wpDocument();
    const QString own = doc.fileName();
    const QString file = uniqueAttachment(own.isEmpty() ? QStringLiteral("wendora") : QFileInfo(own).completeBaseName(),
                                          QStringLiteral("pdf"));
    // The order matters: no path means no export, and the file is looked for only after a
    // successful one. WPWritePdf and uniqueAttachment report their own errors, so nothing is said
    // here.
    if (file.isEmpty() || !WPWritePdf(&window, doc, file) || !QFileInfo(file).isFile())
        return;
    const QString body = QStringLiteral("Hier kommt ein PDF-Dokument.\r\nIn der Anlage zu dieser E-Mail finden Sie die "
                                        "Datei \"") +
                         QFileInfo(file).fileName() + QStringLiteral("\"\r\n\r\n") + QStringLiteral("Absender:") +
                         QStringLiteral("\r\n\r\n") + senderBlock();
    mailWithAttachment(&window, file, body);
}

// ------------------------------------------------------------------ print dialog

WPPrintChoiceParts WPBuildPrintChoice(QDialog *dialog, const QList<QWidget *> &rows, const char *printName,
                                      const char *cancelName)
{
    // Lays out the rows in the given order, then the progress bar and the buttons. The widgets
    // belong to the dialog through Qt's parent relation, so the returned pointers are only for
    // use, not for deleting. No signals are connected here; that is left to the caller.
    WPPrintChoiceParts parts;
    parts.progress = ZLHiddenProgress(nullptr, QStringLiteral("pgBar"), dialog);
    parts.print = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral(" Drucken"), dialog);
    parts.print->setObjectName(QLatin1String(printName));
    // Makes Enter in the dialog start printing.
    parts.print->setDefault(true);
    parts.cancel = new QPushButton(QStringLiteral(" Abbrechen"), dialog);
    parts.cancel->setObjectName(QLatin1String(cancelName));
    parts.pdf = new QPushButton(QIcon::fromTheme(QStringLiteral("application-pdf")), QStringLiteral("PDF"), dialog);
    parts.pdf->setObjectName(QStringLiteral("btPDF"));
    auto *lay = new QVBoxLayout(dialog);
    for (QWidget *row : rows)
        lay->addWidget(row);
    lay->addWidget(parts.progress);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(parts.pdf);
    buttons->addStretch(1);
    buttons->addWidget(parts.print);
    buttons->addWidget(parts.cancel);
    lay->addLayout(buttons);
    return parts;
}

TfrmWPDBTextPrint::TfrmWPDBTextPrint(TfrmWPDBText &window) : QDialog(&window), FWindow(window)
{
    setObjectName(QStringLiteral("frmWPDBTextPrint"));
    lbTitel = new QLabel(QStringLiteral("Drucken"), this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont f = lbTitel->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    lbTitel->setFont(f);
    auto *auswahl = new QLabel(QStringLiteral("Schülerauswahl im Hauptfenster"), this);
    rbAktuell = new QRadioButton(QStringLiteral(" Aktuelles Dokument"), this);
    rbAktuell->setObjectName(QStringLiteral("rbAktuell"));
    rbAktuell->setChecked(true);
    rbSeriendruck = new QRadioButton(this);
    rbSeriendruck->setObjectName(QStringLiteral("rbSeriendruck"));
    rbAkteKomplett = new QRadioButton(this);
    rbAkteKomplett->setObjectName(QStringLiteral("rbAkteKomplett"));
    cbPrintjob = new QCheckBox(QStringLiteral(" zu einem Druckauftrag zusammenfassen"), this);
    cbPrintjob->setObjectName(QStringLiteral("cbPrintjob"));
    cbPrintjob->setToolTip(QStringLiteral("Alle Einzelformulare zusammenfassen und als ein Druckauftrag zum Drucker "
                                          "senden.\r\n\r\nEntfernen Sie diese Markierung, bei Problem mit Ihrem Drucker."));
    // Joining jobs makes no sense for a single document. It is hidden by hand because rbAktuell
    // was checked before the connection below existed, so no signal has done it.
    cbPrintjob->setVisible(false);
    connect(rbAktuell, &QRadioButton::toggled, this, [this](bool on) { cbPrintjob->setVisible(!on); });
    const WPPrintChoiceParts parts = WPBuildPrintChoice(
        this, {lbTitel, auswahl, rbAktuell, rbSeriendruck, rbAkteKomplett, cbPrintjob}, "btDrucken", "btAbbrechen");
    pgBar = parts.progress;
    btDrucken = parts.print;
    btAbbrechen = parts.cancel;
    btPDF = parts.pdf;
    connect(btDrucken, &QPushButton::clicked, this, &QDialog::accept);
    // Connected to the reject() of this class, which during an export only asks for a stop.
    connect(btAbbrechen, &QPushButton::clicked, this, &TfrmWPDBTextPrint::reject);
    connect(btPDF, &QPushButton::clicked, this, &TfrmWPDBTextPrint::btPDFClick);

    const WPPupilTable &table = window.pupilTable();
    // A negative id means that no pupil is loaded. The serial letter and the complete file are
    // then greyed out and only the current document can be chosen.
    const bool pupil = window.pupilId() >= 0;
    rbSeriendruck->setEnabled(pupil);
    rbAkteKomplett->setEnabled(pupil);
    // gSchueler may be null, so both names fall back to empty text. For Eva Muster the label ends
    // in "E. Muster".
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    rbAkteKomplett->setText(QStringLiteral(" Alle Dokumente ") + vorname.left(1) + QStringLiteral(". ") +
                            (gSchueler ? gSchueler->Name : QString()));
    rbSeriendruck->setText(QStringLiteral(" Seriendruck - Dokument für alle ") + QString::number(table.ids.size()) +
                           QStringLiteral(" Schüler"));
}

TfrmWPDBTextPrint::~TfrmWPDBTextPrint() = default;

bool TfrmWPDBTextPrint::execute()
{
    // Shows the dialog and waits. True only when "Drucken" was pressed; the caller then reads the
    // radio buttons and does the printing.
    setWindowTitle(programName() + QStringLiteral(" - Textverarbeitung"));
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmWPDBTextPrint::reject()
{
    // While an export runs, "Abbrechen" stops it.
    if (FBusy) {
        // Only sets the flag; the export loop sees it at its next step() and unwinds by itself.
        // Closing here would end the dialog under a running loop. Escape also arrives here, as
        // QDialog calls reject() for it.
        FCancel = true;
        return;
    }
    QDialog::reject();
}

// Calls must come in pairs, because Qt keeps override cursors on a stack and each busy(true)
// pushes one. "Abbrechen" stays enabled on purpose: it is the way to stop an export.
void TfrmWPDBTextPrint::busy(bool on)
{
    FBusy = on;
    // Cleared at the start too, so that a cancel of an earlier run cannot stop the next one.
    FCancel = false;
    btDrucken->setEnabled(!on);
    btPDF->setEnabled(!on);
    pgBar->setVisible(on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TfrmWPDBTextPrint::step()
{
    pgBar->setValue(pgBar->value() + 1);
    // Without this the click on "Abbrechen" would wait until the loop is over and FCancel could
    // not change. The print and PDF buttons are disabled by busy(), so a click handled here starts
    // no second export.
    QApplication::processEvents();
    return !FCancel;
}

QString TfrmWPDBTextPrint::proposedPdfName() const
{
    // For the complete file the name holds the pupil and the id, for example "Dokumente Muster,
    // Eva [SID 12].pdf", so that pupils of the same name get different proposals.
    if (rbAkteKomplett->isChecked() && gSchueler)
        return QStringLiteral("Dokumente ") +
               MakeValidFileName(gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname, false) +
               QStringLiteral(" [SID ") + QString::number(FWindow.pupilId()) + QStringLiteral("].pdf");
    // A serial letter is named after its template.
    const QString base = QFileInfo(FWindow.templateFile()).completeBaseName();
    // A template called "neu", in any mix of case, gives no useful name. Then, as for the current
    // document, only the pattern "*.pdf" is proposed.
    if (rbSeriendruck->isChecked() && !base.isEmpty() && base.toUpper() != QLatin1String("NEU"))
        return MakeValidFileName(base, false) + QStringLiteral(".pdf");
    return QStringLiteral("*.pdf");
}

void TfrmWPDBTextPrint::btPDFClick()
{
    const QString file = WPAskPdfFile(this, proposedPdfName());
    // Cancelling the file dialog leaves the print dialog open, so another choice can still be
    // made.
    if (file.isEmpty())
        return;
    bool ok;
    // The export methods report their own errors and return true only when the file is complete,
    // so ok alone decides whether it is opened.
    if (rbAkteKomplett->isChecked())
        ok = ExportPDFAllDocuments(file);
    else if (rbSeriendruck->isChecked())
        ok = ExportPDFSerial(file);
    else
        ok = ExportPDFCurrent(file);
    if (ok)
        WPOpenFile(file);
    // The dialog closes as cancelled: the caller prints nothing.
    QDialog::reject();
}

bool TfrmWPDBTextPrint::ExportPDFCurrent(const QString &aFileName)
{
    // The pages are made from a copy, so laying them out does not touch the text in the editor.
    // There is no loop here and therefore no progress bar or cancel.
    auto copy = WPCopy(FWindow.wpt1->wpDocument());
    return WPWritePdf(this, *copy, aFileName);
}

bool TfrmWPDBTextPrint::ExportPDFSerial(const QString &aFileName)
{
    const WPPupilTable &table = FWindow.pupilTable();
    if (table.ids.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Keine Schüler ausgewählt"),
                          QStringLiteral("Im Hauptfenster sind keine Schüler ausgewählt. Es wurde keine PDF-Datei "
                                         "geschrieben."),
                          QStringLiteral("I"));
        return false;
    }
    busy(true);
    // Remembered before the run, since mergeForPupil loads one pupil after another. A negative id
    // means that none was loaded, and then none is loaded again.
    const int start = FWindow.pupilId();
    // The letter ends on the pupil it started from.
    const auto restore = qScopeGuard([this, start] {
        if (start >= 0)
            LoadSchueler(start);
        busy(false);
    });
    pgBar->setRange(0, int(table.ids.size()));
    pgBar->setValue(0);
    // The result of writtenLetter() lives until this whole call has returned, so the reference
    // stays valid for all pupils. The lambda ties the loop to the progress bar and to "Abbrechen".
    return WPSerialPdf(this, *FWindow.writtenLetter(), table.ids, mergeForPupil, &WPRenderer, aFileName,
                       [this] { return step(); });
}

bool TfrmWPDBTextPrint::ExportPDFAllDocuments(const QString &aFileName)
{
    // Collects more types than PrintAllDocuments: WDV texts and notes are included here as well.
    QList<QPair<int, QString>> docs;
    try {
        docs = storedDocuments(FWindow.documents(), FWindow.pupilId(),
                               {QStringLiteral("WDT"), QStringLiteral("WDV"), QStringLiteral("NOTIZ")});
    } catch (const std::exception &e) {
        // A lost connection gets its own message; only when the error is of another kind is the
        // collection said to be unreadable and the repair function suggested.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Es wurde keine PDF-Datei geschrieben.")))
            ShowPlainMessage(QStringLiteral("Fehler 301: Dokumentensammlung konnte nicht gelesen werden.\r\nBitte führen "
                                            "Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."));
        return false;
    }
    if (docs.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Es sind keine Dokumente in der Dokumentensammlung enthalten"));
        return false;
    }
    busy(true);
    // Set right after busy(true), so that the returns below for errors and for a cancel enable the
    // buttons and restore the cursor.
    const auto restore = qScopeGuard([this] { busy(false); });
    PdfTarget target(aFileName);
    QString error;
    if (!target.begin(&error)) {
        pdfFailed(this, aFileName, error);
        return false;
    }
    auto sheet = personalSheet(FWindow);
    target.writer().addDocument(*WPRenderer(*sheet));
    // The range counts only the stored texts. The personal sheet is already added and has no step
    // of its own, so with 5 texts the bar runs from 0 to 5.
    pgBar->setRange(0, int(docs.size()));
    pgBar->setValue(0);
    // Numbers of the texts that could not be loaded. They do not stop the export but are named at
    // the end, so the user knows what the file lacks.
    QStringList unreadable;
    for (const auto &d : docs) {
        wp::Document doc;
        if (storedDocument(FWindow.documents(), d.first, doc))
            target.writer().addDocument(*WPRenderer(doc));
        else
            unreadable << QString::number(d.first);
        // Leaves before finish(), so a cancelled export puts no file in place, and says nothing,
        // as the user asked for it.
        if (!step())
            return false;
    }
    if (!target.finish(&error)) {
        pdfFailed(this, aFileName, error);
        return false;
    }
    // Shown only once the file is in place. The export still counts as a success and the file is
    // opened.
    if (!unreadable.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Dokumente nicht lesbar"),
                          QStringLiteral("Diese Dokumente der Dokumentensammlung konnten nicht gelesen werden und "
                                         "fehlen in der PDF-Datei: ") +
                              unreadable.join(QStringLiteral(", ")),
                          QStringLiteral("I"));
    return true;
}

bool TfrmWPDBTextPrint::PrintSerial(bool aOnePrintJob)
{
    // Called by WPPrint after the dialog has closed, so it uses neither busy() nor the progress
    // bar. With no pupils chosen it prints nothing and shows no message.
    const WPPupilTable &table = FWindow.pupilTable();
    if (table.ids.isEmpty())
        return false;
    const int start = FWindow.pupilId();
    // Runs after the last letter or after a printer error, so the window is back on its pupil in
    // both cases.
    const auto restore = qScopeGuard([start] {
        if (start >= 0)
            LoadSchueler(start);
    });
    return WPSerialPrint(this, *FWindow.writtenLetter(), table.ids, mergeForPupil, &WPRenderer, aOnePrintJob,
                         QStringLiteral("ZLS Text"));
}
