// The word processor's texts and files: the pupil's document collection, new
// texts from templates, files opened, appended and saved, and PDF and print.

#include "lists/wordprocessor/fWPDBText.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/fWPDBTextChooser.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchueler.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTabBar>

namespace {
// The save format of a file name: by its extension.
wp::Format formatForFile(const QString &fileName)
{
    // The comparison ignores case, and anything unknown falls back to the native format:
    // "Brief.HTML" is written as HTML, "Liste.kvz" or a name without an extension natively. PDF
    // has no case here, so callers must branch off before.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("RTF"))
        return wp::Format::Rtf;
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
        return wp::Format::Html;
    if (ext == QLatin1String("TXT"))
        return wp::Format::Ansi;
    return wp::Format::Native;
}

const QString kSaveFilter = QStringLiteral(
    "Wendora-Dokument (*.wdt);;Wendora-Dokumentvorlage (*.wdv);;ZLS Text-Dokument (*.zlsdoc);;"
    "Rich-Text-Format (*.rtf);;Nur Text (*.txt);;Webseite (*.html);;Klarventa-Zeugnisformular (*.kvz);;"
    "Klarventa-Zeugnisliste (*.kvl);;Klarventa-Klassenliste (*.skl);;PDF-Datei (*.pdf)");

} // namespace

// True only when the text was really stored. An empty pupil list, an empty text, a cancelled
// choice and a failed save all give false, and the text then stays marked as changed.
bool TfrmWPDBText::SaveToCollection()
{
    if (!FTable.active())
        return false;
    if (wpt1->wpDocument().isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Aktuelles Dokument ist leer"),
                          QStringLiteral("Bitte schreiben Sie vor dem Speichern zunächst den Text."),
                          QStringLiteral("I"));
        return false;
    }
    // The numbers follow the order of the captions below: 1 replaces, 2 stores a new document. A
    // text not yet linked to a stored document skips the question and is stored as new.
    int choice = 2;
    if (FDocID >= 0) {
        choice = ShowChoiceDialog(
            this, QStringLiteral("Dokument in Dokumentensammlung speichern?"),
            QStringLiteral("<b>Dokumentensammlung: ") + MsgText(gSchueler ? gSchueler->Name : QString()) +
                QStringLiteral("</b><br><br>") + QStringLiteral("Sie können das vorhanden Dokument <b>DocID ") +
                QString::number(FDocID) + QStringLiteral("</b> ersetzen oder eine neues Dokument anlegen."),
            QStringLiteral("Vorhandenes Dokument ersetzen|Als neues Dokument speichern|Abbrechen"));
        if (choice != 1 && choice != 2)
            return false;
    }
    QString bezeichnung;
    // The suggested title of a new document is the file name up to its first dot,
    // "Brief.Eltern.wdt" giving "Brief". The text's own file goes before the template. A text from
    // the collection suggests its stored title, even when it is saved as a new document.
    if (FDocID < 0) {
        const QString file = wpt1->wpDocument().fileName().isEmpty() ? ASelFileName : wpt1->wpDocument().fileName();
        bezeichnung = QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0);
    } else {
        bezeichnung = FDocs.GetBezeichnungFromDID(FDocID);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard sits inside the lambda, so the wait cursor ends as soon as SaveDocDLG returns,
    // before the tabs are refreshed.
    const int result = [&] {
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        return FDocs.SaveDocDLG(this, choice == 1 ? FDocID : -1, FPID, QStringLiteral("WDT"),
                                QString::fromUtf8(nativeText()), QString(), bezeichnung, lbName->text());
    }();
    const bool stored = result > 0;
    // After saving as new, FDocID points to the new document, so the next save offers to replace
    // that one and not the old one.
    if (stored) {
        FDocID = result;
        wpt1->setModified(false);
    }
    RefreshDocumentTabs(FPID);
    UpdateView();
    return stored;
}

void TfrmWPDBText::OpenFromCollection()
{
    // Choosing a document replaces the editor's text, so pending changes have to be settled before
    // anything else happens.
    if (!AskSaveChanges() || !FTable.active())
        return;
    if (tabDok->count() > 0) {
        FTabSync = true;
        tabDok->setCurrentIndex(0);
        FTabSync = false;
    }
    TfrmDokumentensammlungPID chooser(FDocs, this);
    FDocID = chooser.execute(FPID, QStringLiteral("Dokumente [Text]: ") + (gSchueler ? gSchueler->Name : QString()) +
                                       QLatin1Char(' ') + (gSchueler ? gSchueler->Vorname : QString()));
    // Documents can be deleted in the chooser even if it is then cancelled, so the tabs are
    // refreshed whatever was chosen.
    if (chooser.MDokChanged)
        RefreshDocumentTabs(FPID);
    if (FDocID >= 0) {
        loadStoredDocument(FDocID);
        GotoFirstField();
        RefreshDocumentTabs(FPID);
    }
    UpdateView();
}

// ------------------------------------------------------------------ texts and files

void TfrmWPDBText::afterTemplateLoaded()
{
    // The letterhead goes in before the merge, so that the merge runs on the complete text.
    if (WPTFormularkopf())
        ApplyLetterhead();
    MergeFields();
    // Without a file name SaveText falls back to SaveTextAs. If the name stayed, saving a letter
    // would overwrite its template.
    wpt1->wpDocument().setFileName(QString());
    // Comes after the letterhead and the merge, so that these changes made by the program do not
    // count as the user's.
    wpt1->setModified(false);
    wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage);
    acLayout->setChecked(true);
    acNormal->setChecked(false);
}

void TfrmWPDBText::NewText()
{
    if (!AskSaveChanges())
        return;
    QString file;
    SelectDocumentTemplate(this, FTemplateDir, file);
    // An empty name means the chooser was cancelled; the current text and its link to the
    // collection then stay as they are.
    if (!file.isEmpty()) {
        // A new text belongs to no stored document. With the old number kept, SaveToCollection
        // would offer to replace a document this text did not come from.
        FDocID = -1;
        LoadFile(file);
        ASelFileName = file;
        afterTemplateLoaded();
    }
    UpdateView();
}

// Starts over from the template last chosen, and does nothing if there is none. FDocID is left
// alone, so a text linked to a stored document stays linked. The guard keeps the wait cursor until
// UpdateView has finished.
void TfrmWPDBText::ReloadTemplate()
{
    if (ASelFileName.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    LoadFile(ASelFileName);
    afterTemplateLoaded();
    UpdateView();
}

void TfrmWPDBText::OpenTextFile()
{
    if (!AskSaveChanges())
        return;
    const QString file = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Öffnen"), FOpenDir.isEmpty() ? GetMyDocumentsDir() : FOpenDir,
               QStringLiteral("Alle Wendora-Dokumente (*.wdt *.wdv *.kvz *.kvl *.skl);;"
                              "Wendora-Dokument (*.wdt);;Wendora-Dokumentvorlage (*.wdv);;"
                              "ZLS Text-Dokument (*.zlsdoc);;Rich-Text-Format (*.rtf);;Nur Text (*.txt);;"
                              "Webseite (*.htm *.html);;Klarventa-Formular (*.kvz *.kvl *.skl);;Alle Dateien (*)")});
    if (!file.isEmpty()) {
        // The text now comes from a file, so its link to the collection ends. Unlike a template,
        // it gets neither a letterhead nor a merge here.
        FDocID = -1;
        LoadFile(file);
        // The text keeps its file: "Text speichern" writes it back there.
        wpt1->wpDocument().setFileName(file);
        GotoFirstField();
        FOpenDir = QFileInfo(file).absolutePath();
    }
    // Save dialogs for a text without a file of its own then start in the folder last opened from.
    FSaveDir = FOpenDir;
    UpdateView();
}

bool TfrmWPDBText::InsertFileAsSection()
{
    const QString file = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Dokument einfügen"), FOpenDir.isEmpty() ? GetMyDocumentsDir() : FOpenDir,
               QStringLiteral("Wendora-Dokument (*.wdt);;Wendora-Dokumentvorlage (*.wdv);;"
                              "Rich-Text-Format (*.rtf);;Nur Text (*.txt);;Webseite (*.htm *.html);;"
                              "Klarventa-Formular (*.kvz *.kvl *.skl);;Alle Dateien (*)")});
    if (file.isEmpty())
        return false;
    return InsertFileAsSection(file);
}

bool TfrmWPDBText::InsertFileAsSection(const QString &fileName)
{
    // The view is brought up to date however the insertion ends.
    const auto finally = qScopeGuard([this] { UpdateView(); });
    wp::Document other;
    QString error;
    // The file is read into a separate document first, so an unreadable one leaves the editor's
    // text untouched.
    if (!wp::loadFile(other, fileName, wp::Format::Auto, &error)) {
        ShowMessageDialog(this, QStringLiteral("Datei nicht lesbar"),
                          QStringLiteral("Die Datei <br><br><b>") + MsgText(fileName) +
                              QStringLiteral("</b><br><br>konnte nicht gelesen werden.") +
                              (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                          QStringLiteral("I"));
        return false;
    }
    wpt1->wpDocument().appendSection(other);
    wpt1->refreshPages();
    wpt1->setModified(true);
    return true;
}

namespace {

// Only writes and reports; the document's file name and the modified flag are left to the callers,
// which change them only on success.
bool writeDocument(QWidget *owner, wp::Document &doc, const QString &file)
{
    QString error;
    // Success takes both a good result from saveFile and a file that exists afterwards. A message
    // that comes with success in the plain text format is no failure: it leads to the notice about
    // replaced characters.
    if (wp::saveFile(doc, file, formatForFile(file), &error) && QFileInfo(file).isFile()) {
        if (!error.isEmpty() && formatForFile(file) == wp::Format::Ansi)
            ShowMessageDialog(owner, QStringLiteral("Text gespeichert"),
                              QStringLiteral("Zeichen, die es im Format „Nur Text“ nicht gibt, wurden durch "
                                             "„?“ ersetzt."),
                              QStringLiteral("I"));
        return true;
    }
    ShowMessageDialog(owner, QStringLiteral("Fehler beim Speichern der Datei"),
                      QStringLiteral("Die Datei <b>") + MsgText(file) + QStringLiteral("</b> wurde nicht gespeichert.") +
                          (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                      QStringLiteral("E"));
    return false;
}

} // namespace

// Writes back only to a file that still exists. A text fresh from a template, or one whose file
// has been removed meanwhile, goes through SaveTextAs.
bool TfrmWPDBText::SaveText()
{
    const QString file = wpt1->wpDocument().fileName();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return SaveTextAs();
    if (!writeDocument(this, wpt1->wpDocument(), file))
        return false;
    wpt1->wpDocument().setFileName(file);
    wpt1->setModified(false);
    UpdateView();
    return true;
}

bool TfrmWPDBText::SaveTextAs()
{
    if (wpt1->wpDocument().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Das Dokument enthält keinen Inhalt"));
        return false;
    }
    // The dialog starts at the text's own file if that exists, otherwise in the last save folder,
    // and failing that in the template folder. An FSaveDir that is still empty is no folder and so
    // falls through to the template folder.
    const QString current = wpt1->wpDocument().fileName();
    const QString start =
        !current.isEmpty() && QFileInfo(current).isFile()
            ? current
            : JoinPath(QFileInfo(FSaveDir).isDir() ? FSaveDir : (gProg ? gProg->TemplateDir() : QString()),
                       QStringLiteral("*.wdt"));
    QString file = ui::Presenter::instance().saveFileName(this, {QStringLiteral("Speichern unter"), start, kSaveFilter});
    if (file.isEmpty())
        return false;
    // The extension decides the format, so a missing one is added: "Brief" typed while "Alt.rtf"
    // is open becomes "Brief.rtf", and without a current extension "Brief.wdt".
    if (QFileInfo(file).suffix().isEmpty())
        file += QFileInfo(current).suffix().isEmpty() ? QStringLiteral(".wdt")
                                                      : QLatin1Char('.') + QFileInfo(current).suffix();
    bool ok;
    // A PDF is an output and not the text's file. The file name is left unchanged, so SaveText
    // goes on writing to the editable document.
    if (QFileInfo(file).suffix().toUpper() == QLatin1String("PDF")) {
        ok = WPWritePdf(this, wpt1->wpDocument(), file);
        if (ok)
            ShowPdfWritten(this, file);
    } else {
        ok = writeDocument(this, wpt1->wpDocument(), file);
        if (ok)
            wpt1->wpDocument().setFileName(file);
    }
    if (ok) {
        wpt1->setModified(false);
        FSaveDir = QFileInfo(file).absolutePath();
    }
    UpdateView();
    return ok;
}

// False stands for an empty text, a cancelled dialog and a failed write alike. The text's own file
// name is not changed.
bool TfrmWPDBText::ExportPDF()
{
    if (wpt1->wpDocument().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Das Dokument enthält keinen Inhalt"));
        return false;
    }
    const QString current = wpt1->wpDocument().fileName();
    // Suggests the name of the text's file, or else of its template, cut at the last dot:
    // "Brief.Eltern.wdt" becomes "Brief.Eltern.pdf". Without either name the suggestion is
    // "*.pdf".
    const QString base = current.isEmpty() ? QFileInfo(ASelFileName).completeBaseName() : QFileInfo(current).completeBaseName();
    QString file = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Speichern unter"),
               JoinPath(current.isEmpty() ? (FSaveDir.isEmpty() ? GetMyDocumentsDir() : FSaveDir)
                                          : QFileInfo(current).absolutePath(),
                        (base.isEmpty() ? QStringLiteral("*") : base) + QStringLiteral(".pdf")),
               QStringLiteral("PDF-Datei (*.pdf)")});
    bool ok = false;
    if (!file.isEmpty()) {
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        ok = WPWritePdf(this, wpt1->wpDocument(), file);
        if (ok) {
            wpt1->setModified(false);
            // Both folders move to the place of the PDF, so later open dialogs start there too.
            FSaveDir = QFileInfo(file).absolutePath();
            FOpenDir = FSaveDir;
            ShowPdfWritten(this, file);
            WPOpenFile(file);
        }
    }
    UpdateView();
    return ok;
}

// The pages are refreshed whatever comes of the printing, a cancelled one included.
void TfrmWPDBText::Print()
{
    WPPrint(*this);
    wpt1->refreshPages();
}
