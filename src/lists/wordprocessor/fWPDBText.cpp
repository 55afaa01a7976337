/*
 * Runs a word-processor window for letters about pupils. A template or new page is loaded into the
 * editor, LoadPupil merges one pupil's data into its fields, and stepping through the pupil table
 * repeats that merge on the same text. A document stored in the collection replaces the text
 * instead and has its own tab. FDocID, FPID, FTable and the editor's modified flag are the shared
 * state: a method that replaces the text on a user's action asks through AskSaveChanges first, and
 * UpdateView brings caption, buttons and status line into step afterwards.
 */
#include "lists/wordprocessor/fWPDBText.h"

#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/WPMerge.h"
#include "lists/wordprocessor/WPPagePaint.h"
#include "lists/wordprocessor/fWPDBTextChooser.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pictures.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fVorlagenAuswahl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString programName()
{
    return gProg ? gProg->PName : QStringLiteral("Klarventa");
}

// The page of a new text: A4 portrait, 2.54 cm left and right, header and footer 1 cm from the edge.
void setDefaultPage(wp::Document &doc)
{
    // Sizes are in twips, 1440 to the inch and about 567 to the centimetre, so 11906 is 21 cm.
    // Values not set here, such as the top and bottom margins, stay as the document had them.
    wp::PageSetup page = doc.pageSetup();
    page.paperWidth = 11906;
    page.paperHeight = 16838;
    page.landscape = false;
    page.marginLeft = 1440;
    page.marginRight = 1440;
    page.headerDistance = 567;
    page.footerDistance = 567;
    doc.setPageSetup(page);
}

// Counts lines as laid out, so a paragraph wrapped over three lines adds 3. An empty paragraph, or
// one with no layout yet, still adds 1.
int bodyLines(QTextDocument *text)
{
    int lines = 0;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? qMax(1, b.layout()->lineCount()) : 1;
    return lines;
}
} // namespace

// ------------------------------------------------------------------ pupil table

bool WPPupilTable::locate(int id)
{
    // An unknown id gives false and leaves the current row alone; follow is then not called. With
    // duplicate ids the first one wins.
    const int i = ids.indexOf(id);
    if (i < 0)
        return false;
    moveTo(i);
    return true;
}

// At either end of the list this does nothing, so follow is not called there either.
void WPPupilTable::step(bool forward)
{
    if (forward && !atEnd())
        moveTo(row + 1);
    else if (!forward && !atStart())
        moveTo(row - 1);
}

void WPPupilTable::moveTo(int newRow)
{
    if (newRow < 0 || newRow >= ids.size())
        return;
    // The row is set before follow runs, so a callback that looks at the table already finds the
    // new pupil.
    row = newRow;
    if (follow)
        follow(ids.at(row));
}

// One flag for the whole process, handed out by reference so that callers can write it: whether
// the next template gets the stored letterhead. It starts as false and keeps the last choice while
// the program runs.
bool &WPTFormularkopf()
{
    static bool flag = false;
    return flag;
}

// One shared set of hooks for every window. A hook left unset is tested before use, and the window
// then falls back on its own chooser or a list of one pupil.
TfrmWPDBText::Services &TfrmWPDBText::services()
{
    static Services s;
    return s;
}

// ------------------------------------------------------------------ entry

QString WPTemplateFolder()
{
    return IncludePathDelimiter(JoinPath(gProg ? gProg->TemplateDir() : QString(), QStringLiteral("Dokumentvorlagen")));
}

void SelectDocumentTemplate(QWidget *AOwner, const QString &ADirectory, QString &AFileName)
{
    // Cleared first, so a cancelled choice leaves an empty name; OpenWPDBText takes that as the
    // sign to stop.
    AFileName.clear();
    bool letterhead = WPTFormularkopf();
    if (const auto &chooser = TfrmWPDBText::services().TemplateChooser) {
        QString file;
        // The letterhead choice is kept only together with a chosen file; cancelling leaves the
        // flag as it was.
        if (chooser(AOwner, ADirectory, file, letterhead) && !file.isEmpty()) {
            AFileName = file;
            WPTFormularkopf() = letterhead;
        }
        return;
    }
    TfrmWPTextFormularsammlung chooser(AOwner);
    chooser.Directory = ADirectory;
    chooser.FileExtension = QStringLiteral("wdv");
    chooser.cbFormularkopf->setChecked(letterhead);
    if (!chooser.execute())
        return;
    AFileName = chooser.FileName;
    WPTFormularkopf() = chooser.cbFormularkopf->isChecked();
}

void OpenWPDBText(QWidget *AOwner, int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID)
{
    const QString folder = WPTemplateFolder();
    QString file = aFileName;
    // A stored document (aDID of 0 or more) needs no template, so nothing is asked. Otherwise any
    // name that is not an existing file leads to the chooser.
    if (aDID < 0 && !QFileInfo(file).isFile()) {
        SelectDocumentTemplate(AOwner, folder, file);
        if (file.isEmpty())
            return;
    }
    // The window holds the document collection by reference, so it cannot be built without one.
    if (!gDokumente)
        return;
    TfrmWPDBText window(*gDokumente, AOwner);
    window.execute(aPID, aDID, file, AOnlySinglePID);
}

// ------------------------------------------------------------------ window

TfrmWPDBText::TfrmWPDBText(TZLDokumente &documents, QWidget *owner) : QDialog(owner), FDocs(documents)
{
    setObjectName(QStringLiteral("frmWPDBText"));
    setWindowTitle(QStringLiteral("Text"));
    setMinimumSize(760, 500);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    wpt1 = new wp::Editor(this);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    setDefaultPage(wpt1->wpDocument());
    wpt1->refreshPages();
    wpt1->installEventFilter(this);
    wpt1->viewport()->installEventFilter(this);
    wpt1->setObjectText(WPObjectText());
    wpt1->setPageHook(WPPagePainter());
    // From here on the editor may report a status change before the status bar exists, which is
    // why UpdateStatus tests wpStatus first.
    connect(wpt1, &wp::Editor::statusChanged, this, &TfrmWPDBText::UpdateStatus);
    connect(wpt1, &wp::Editor::objectClicked, this, &TfrmWPDBText::objectClicked);
    connect(wpt1, &wp::Editor::pictureMenuRequested, this,
            [this](const QPoint &at) { wp::showPictureMenu(this, *wpt1, at); });
    wpt1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wpt1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { textMenu()->popup(wpt1->viewport()->mapToGlobal(at)); });

    // Both must run before the layout below, which takes the menu and the top panel they create.
    buildMenus();
    buildTopPanel();

    tabDok = new QTabBar(this);
    tabDok->setObjectName(QStringLiteral("tabDok"));
    tabDok->setShape(QTabBar::RoundedSouth);
    // Tab 0 is permanent and stands for no stored document; the tabs after it carry document ids
    // as their text. It is added before the connect, since adding the first tab already emits
    // currentChanged.
    tabDok->addTab(QStringLiteral("Dokumente"));
    connect(tabDok, &QTabBar::currentChanged, this, &TfrmWPDBText::tabClicked);

    wpStatus = new QStatusBar(this);
    wpStatus->setObjectName(QStringLiteral("wpStatus"));
    wpStatus->setSizeGripEnabled(false);
    // Minimum widths of the panels; 0 sets none. The last panel takes the remaining space through
    // its stretch factor.
    const int widths[6] = {80, 30, 120, 200, 90, 0};
    for (int i = 0; i < 6; ++i) {
        wpPanels[i] = new QLabel(wpStatus);
        wpPanels[i]->setObjectName(QStringLiteral("wpPanel%1").arg(i));
        if (widths[i] > 0)
            wpPanels[i]->setMinimumWidth(widths[i]);
        if (i < 5)
            wpStatus->addWidget(wpPanels[i]);
        else
            wpStatus->addWidget(wpPanels[i], 1);
    }

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->setMenuBar(menu);
    lay->addWidget(pnlTop);
    lay->addWidget(wpt1, 1);
    lay->addWidget(tabDok);
    lay->addWidget(wpStatus);
    resize(1000, 760);
}

TfrmWPDBText::~TfrmWPDBText() = default;

// ------------------------------------------------------------------ running

bool TfrmWPDBText::execute(int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID)
{
    gProg->ShowWaitInfo(QStringLiteral("Textverarbeitung wird gestartet"));
    // All loading happens before the dialog is run, under the wait message, so the window opens
    // with the pupil's text already in it.
    prepare(aPID, aDID, aFileName, AOnlySinglePID);
    gProg->HideWaitInfo();
    setWindowState(windowState() | Qt::WindowMaximized);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmWPDBText::prepare(int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID)
{
    FTemplateDir = WPTemplateFolder();
    FDocID = aDID;
    FPID = aPID;
    FOnlySinglePID = AOnlySinglePID;
    FView = TViewMode::vmNormal;
    if (!AOnlySinglePID && services().PupilTable)
        FTable = services().PupilTable();
    // Without a list the window gets one of its own with a single entry: for aPID 42 the ids are
    // {42} and the row is 0, so step has nowhere to go.
    if (!FTable.active() && aPID >= 0) {
        FTable = WPPupilTable();
        FTable.ids = {aPID};
        FTable.row = 0;
    }
    // A pupil missing from the list is appended at its end. Without this, locate in LoadPupil
    // would fail and the table would stay on a different pupil.
    if (!FTable.ids.contains(aPID) && aPID >= 0) {
        FTable.ids.append(aPID);
    }
    // The template and its letterhead must be in the editor before LoadPupil, which merges into
    // whatever text it finds there.
    if (!aFileName.isEmpty()) {
        LoadFile(aFileName);
        if (WPTFormularkopf())
            ApplyLetterhead();
        // Loading and adding the letterhead are not the user's edits, so they must not trigger the
        // question about saving.
        wpt1->setModified(false);
    }
    if (gZeugnis && gOptions) {
        gZeugnis->UnterschriftSL =
            gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftSL"),
                                   QStringLiteral("Schulleiterin oder Schulleiter"));
        gZeugnis->UnterschriftKL =
            gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftKL"),
                                   QStringLiteral("Klassenlehrerin oder Klassenlehrer"));
    }
    if (gZeugnis && gSchule) {
        gZeugnis->Ausstellungsort = gSchule->ort;
        gZeugnis->Ausstellungsdatum = gSchule->DatZeugnisausgabe;
        gZeugnis->Konferenzdatum = gSchule->DatZeugniskonferenz;
        gZeugnis->Elternsprechtag = gSchule->Elternsprechtag;
        gZeugnis->Unterrichtsbeginn = gSchule->Unterrichtsbeginn;
    }
    // Comes before the stored document, which replaces the merged text and so appears as it was
    // saved. RefreshDocumentTabs inside LoadPupil only marks the tab of FDocID with tabClicked
    // held off, so the document has to be loaded explicitly afterwards.
    LoadPupil(FPID);
    if (FDocID >= 0)
        loadStoredDocument(FDocID);
    const bool navigation = !FOnlySinglePID;
    btPrior->setVisible(navigation);
    btNext->setVisible(navigation);
    btSchuelerAuswahl->setVisible(navigation);
    if (navigation) {
        btPrior->setEnabled(!FTable.atStart());
        btNext->setEnabled(!FTable.atEnd());
    }
    UpdateView();
}

void TfrmWPDBText::done(int r)
{
    // The text-module picker works on this editor: it goes with the window.
    if (frmTBSelectZeugnis && frmTBSelectZeugnis->AWPT == wpt1)
        frmTBSelectZeugnis->close();
    CloseFieldPalettes();
    // Returning without calling QDialog::done keeps the window open, which is how a cancelled or
    // failed save stops the closing.
    if (!AskSaveChanges())
        return;
    emptyEditor();
    QDialog::done(r);
}

// Leaves a blank default page without file name and unmodified. FDocID and the tabs are not
// touched, so a caller leaving a stored document must reset FDocID itself.
void TfrmWPDBText::emptyEditor()
{
    wp::Document &doc = wpt1->wpDocument();
    doc.clear();
    setDefaultPage(doc);
    doc.setFileName(QString());
    wpt1->refreshPages();
    wpt1->setModified(false);
}

bool TfrmWPDBText::loadStoredDocument(int aDID)
{
    const QString text = FDocs.GetDocAsString(aDID);
    QString error;
    // Empty text counts as unreadable. The load is then skipped and error stays empty, so the
    // message appears without a detail line.
    bool ok = !text.isEmpty() && wpt1->loadData(text.toUtf8(), wp::Format::Auto, &error);
    if (!ok) {
        emptyEditor();
        ShowMessageDialog(this, QStringLiteral("Dokument nicht lesbar"),
                          QStringLiteral("Das Dokument <b>") + QString::number(aDID) +
                              QStringLiteral("</b> der Dokumentensammlung konnte nicht gelesen werden.") +
                              (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                          QStringLiteral("I"));
    }
    // A text from the collection has no file of its own; UpdateView names it by FDocID.
    wpt1->wpDocument().setFileName(QString());
    wpt1->setModified(false);
    wpt1->refreshPages();
    return ok;
}

QByteArray TfrmWPDBText::nativeText() const
{
    return wp::save(wpt1->wpDocument(), wp::Format::Native);
}

// Returns false, with the letter unchanged, when there are no settings, no letterhead is stored or
// it cannot be read. Loading into a separate document first is what keeps the letter intact on
// failure.
bool TfrmWPDBText::ApplyLetterhead()
{
    if (!gOptions)
        return false;
    const QString stored =
        gOptions->ReadDBBLB(QStringLiteral("BRIEFKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    if (stored.isEmpty())
        return false;
    wp::Document head;
    if (!wp::load(head, stored.toUtf8(), wp::Format::Auto))
        return false;
    // Only the header of the first page is replaced; body text and other headers stay.
    wpt1->wpDocument().replacePart(wp::Part::FirstHeader, head);
    wpt1->refreshPages();
    return true;
}

void TfrmWPDBText::LoadFile(const QString &aFileName)
{
    if (tabDok->count() > 0) {
        // FTabSync makes tabClicked ignore tab changes made by the program. Without it, going back
        // to tab 0 could ask about saving in the middle of loading.
        FTabSync = true;
        tabDok->setCurrentIndex(0);
        FTabSync = false;
    }
    // Emptied before the file is looked at, so a missing file, or the name "NEU" in any case,
    // leaves a blank page; only "NEU" does so without a message.
    emptyEditor();
    if (QFileInfo(aFileName).isFile()) {
        QString error;
        if (!wpt1->loadFile(aFileName, wp::Format::Auto, &error)) {
            emptyEditor();
            ShowMessageDialog(this, QStringLiteral("Datei nicht lesbar"),
                              QStringLiteral("Die Datei <br><br><b>") + MsgText(aFileName) +
                                  QStringLiteral("</b><br><br>konnte nicht gelesen werden.") +
                                  (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                              QStringLiteral("I"));
        }
        ASelFileName = aFileName;
        wpt1->setModified(false);
        wpt1->refreshPages();
        GotoFirstField();
        UpdateView();
    } else if (aFileName.toUpper() != QLatin1String("NEU")) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Das ausgewählte Formular <br><br><b>") + MsgText(aFileName) +
                              QStringLiteral("</b> <br><br>wurde in der Vorlagensammlung nicht gefunden.<br><br>") +
                              QStringLiteral("Bitte wählen Sie ein anderes Formular oder installieren Sie das "
                                             "Programm neu."),
                          QStringLiteral("I"));
    }
}

void TfrmWPDBText::LoadPupil(int aPID)
{
    if (aPID < 0)
        return;
    // Runs when the method ends, after the tabs and the table row are set, so the view is built
    // from the final state.
    const auto view = qScopeGuard([this] { UpdateView(); });
    // Must precede the label and the merge, which are to show the pupil just loaded.
    LoadSchueler(aPID);
    if (gSchueler)
        lbName->setText(gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname + QStringLiteral("   ") +
                        gSchueler->Klasse);
    MergeFields();
    // The merged letter drops the template's name. With no stored document the caption therefore
    // reads "neuer Text" rather than the name of the template.
    wpt1->wpDocument().setFileName(QString());
    wpt1->setModified(false);
    RefreshDocumentTabs(aPID);
    // Besides setting the row this calls follow, if set, even when the row was already current.
    FTable.locate(aPID);
}

void TfrmWPDBText::MergeFields()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on leaving, after GotoFirstField, so pages are laid out anew with the merged text and
    // the wait cursor is taken back on any way out.
    const auto restore = qScopeGuard([this] {
        wpt1->refreshPages();
        wpt1->viewport()->update();
        QApplication::restoreOverrideCursor();
    });
    // Filling fields is no edit by the user, so the flag is put back to what it was before the
    // merge.
    const bool modified = wpt1->isModified();
    // FWritten goes along with the merge so that the fields as written can be restored later;
    // writtenLetter depends on that.
    FWritten.merge(wpt1->wpDocument(), &WPMergeFields);
    wpt1->setModified(modified);
    Q_UNUSED(restore);
    GotoFirstField();
}

std::unique_ptr<wp::Document> TfrmWPDBText::writtenLetter() const
{
    // Works on a copy: the fields are set back there, while the editor keeps showing the current
    // pupil's text.
    auto letter = WPCopy(wpt1->wpDocument());
    FWritten.restore(*letter);
    return letter;
}

void TfrmWPDBText::GotoFirstField()
{
    QTextCursor c(wpt1->document());
    c.movePosition(QTextCursor::Start);
    wpt1->setTextCursor(c);
    // The flag is saved around the jump, so that moving to a field cannot mark the text as
    // changed.
    const bool modified = wpt1->isModified();
    wpt1->nextField();
    wpt1->setModified(modified);
    wpt1->ensureCursorVisible();
}

// True means the caller may replace or drop the text. An unmodified text gives true without a
// question; a save passes on its own result, so a failed one stops the caller too.
bool TfrmWPDBText::AskSaveChanges()
{
    if (!wpt1->isModified())
        return true;
    // The answer is the button's position counted from 1, in the order of the list below. Changing
    // that order means changing the switch.
    const int choice = ShowChoiceDialog(
        this, QStringLiteral("Geändertes Dokument speichern?"),
        QStringLiteral("Wählen Sie aus, ob Sie das Dokument in der \"Dokumentensammlung\" des Schülers oder als "
                       "einzelne Textdatei speichern möchten."),
        QStringLiteral("In Dokumentensammlung speichern|Als Einzeldatei speichern|Nicht speichern|Abbrechen"));
    // Going on is safe only when the text was stored or the user gave it up.
    switch (choice) {
    case 1:
        return SaveToCollection();
    case 2:
        return SaveText();
    case 3:
        return true;
    default:
        return false;
    }
}

void TfrmWPDBText::RefreshDocumentTabs(int aPID)
{
    // Removing, adding and selecting tabs all emit currentChanged; while the flag is set,
    // tabClicked does not treat that as the user opening a document.
    FTabSync = true;
    const auto sync = qScopeGuard([this] { FTabSync = false; });
    while (tabDok->count() > 1)
        tabDok->removeTab(tabDok->count() - 1);
    if (!FTable.active())
        return;
    db::Rows q = FDocs.DB().query(QStringLiteral("SELECT ID,DatumE FROM Dokumente WHERE PID=:PID AND (Typ=:DocTyp) "
                                                  "ORDER BY DatumE, ID"),
                                   {{QStringLiteral("PID"), aPID}, {QStringLiteral("DocTyp"), QStringLiteral("WDT")}});
    while (q.next())
        tabDok->addTab(QString::number(q.value(0).toInt()));
    tabDok->setVisible(true);
    tabDok->setCurrentIndex(0);
    // If the document open now belongs to this pupil its tab is selected again; otherwise tab 0
    // stays current.
    if (FDocID >= 0)
        for (int i = 1; i < tabDok->count(); ++i)
            if (tabDok->tabText(i) == QString::number(FDocID))
                tabDok->setCurrentIndex(i);
}

void TfrmWPDBText::tabClicked(int index)
{
    if (FTabSync)
        return;
    if (!AskSaveChanges()) {
        // Back to the tab of the text shown.
        FTabSync = true;
        // The bar has already switched when this is called, so a refusal must switch it back. With
        // tabs "Dokumente", "12", "17" and FDocID 17 the loop gives 2; with no stored document
        // nothing matches and 0 remains.
        int back = 0;
        for (int i = 1; i < tabDok->count(); ++i)
            if (tabDok->tabText(i) == QString::number(FDocID))
                back = i;
        tabDok->setCurrentIndex(back);
        FTabSync = false;
        return;
    }
    if (index <= 0)
        return;
    bool ok = false;
    const int id = tabDok->tabText(index).toInt(&ok);
    FDocID = ok ? id : -1;
    if (FDocID >= 0)
        loadStoredDocument(FDocID);
    else
        emptyEditor();
    GotoFirstField();
    UpdateView();
}

// Derives everything visible from FDocID, FTable, FView and the view options, so it can be called
// at any time after a change. In the caption a stored document goes before a file name, and a text
// with neither is a new one.
void TfrmWPDBText::UpdateView()
{
    QString caption = programName() + QStringLiteral(" - Textverarbeitung  [");
    const QString file = wpt1->wpDocument().fileName();
    if (FDocID >= 0)
        caption += QStringLiteral("Dokumentensammlung: Dokument ") + QString::number(FDocID) + QLatin1Char(']');
    else if (!file.isEmpty())
        caption += QFileInfo(file).fileName() + QLatin1Char(']');
    else
        caption = programName() + QStringLiteral(" - Textverarbeitung [neuer Text]");
    setWindowTitle(caption);

    // Without a pupil list there is no one whose collection could be opened or saved to, so those
    // controls and the tabs are hidden.
    const bool active = FTable.active();
    btDokOeffnen->setVisible(active);
    btDokSpeichern->setVisible(active);
    acDokOeffnen->setVisible(active);
    acDokSpeichern->setVisible(active);
    pnlTop->setVisible(true);
    lbName->setVisible(active);
    tabDok->setVisible(active);

    btFelder->setChecked(WPTAnsichtOptionen.ShowFields);
    acWerkzeugleiste->setChecked(WPTAnsichtOptionen.ShowToolbar);
    acLineale->setChecked(WPTAnsichtOptionen.ShowRulers);
    acStatuszeile->setChecked(WPTAnsichtOptionen.ShowStatusline);
    wpStatus->setVisible(WPTAnsichtOptionen.ShowStatusline);
    btFormularmodus->setChecked(FView == TViewMode::vmFormular);

    // Form mode overrides the options for bookmarks, marks and rulers without changing them, so
    // they apply again once the mode is left.
    const bool form = FView == TViewMode::vmFormular;
    wp::ViewMarks marks = wpt1->viewMarks();
    marks.fields = WPTAnsichtOptionen.ShowFields;
    marks.bookmarks = !form && WPTAnsichtOptionen.ShowBookmarks;
    wpt1->setViewMarks(marks);
    wpt1->setShowMarks(!form && WPTAnsichtOptionen.ShowCR, !form && WPTAnsichtOptionen.ShowSPC);
    wpt1->setTypographicQuotes(WPTAnsichtOptionen.KorrektAnfuehrungszeichen);
    wpt1->setFormProtection(form);
    wpt1->setRulersVisible(!form && WPTAnsichtOptionen.ShowRulers);
    mnuEinfuegen->setEnabled(!form);
    acKopfFusszeile->setEnabled(!form);
    acAllesMarkieren->setEnabled(!form);
    acEinfuegen->setEnabled(!form);
    wpPanels[1]->setText(form ? QStringLiteral("FM") : QStringLiteral("TX"));
    wpt1->setFocus();
    wpt1->viewport()->update();
    UpdateStatus();
}

void TfrmWPDBText::SetView(TViewMode Value)
{
    FView = Value;
    // Unlike the overrides in UpdateView this changes the shared option itself, so gridlines stay
    // off after form mode is left.
    if (Value == TViewMode::vmFormular)
        WPTAnsichtOptionen.ShowGridlines = false;
    UpdateView();
}

void TfrmWPDBText::UpdateStatus()
{
    if (!wpStatus)
        return;  // still being built
    // isVisibleTo also holds before the window is shown, so prepare can already fill the panels.
    // With the line switched off, the counting below is skipped.
    if (!wpStatus->isVisibleTo(this) && !WPTAnsichtOptionen.ShowStatusline)
        return;
    const wp::Editor::Status s = wpt1->status();
    // Panel 1 is left out here because UpdateView writes it with the mode, FM or TX.
    wpPanels[0]->setText(os::Clock::today().toString(QStringLiteral("d.M.yyyy")));
    wpPanels[2]->setText(QStringLiteral(" Seite ") + QString::number(s.page) + QStringLiteral(" von ") +
                         QString::number(s.pageCount));
    wpPanels[3]->setText(QStringLiteral(" Wörter: ") + QString::number(s.words) + QStringLiteral("    ") +
                         QStringLiteral(" Zeilen: ") + QString::number(bodyLines(wpt1->document())));
    wpPanels[4]->setText(FDocID >= 0 ? QStringLiteral("DocID: ") + QString::number(FDocID) : QString());
    wpPanels[5]->setText(s.field.isEmpty() ? QString() : QStringLiteral("Cursor in Datenfeld  ") + s.field);
}

QString TfrmWPDBText::statusPanel(int index) const
{
    return index >= 0 && index < 6 ? wpPanels[index]->text() : QString();
}

// ------------------------------------------------------------------ pupils

void TfrmWPDBText::MovePupil(bool forward)
{
    if (!AskSaveChanges())
        return;
    if (!FTable.active())
        return;
    // At the end of the list the row stays, and the same pupil is loaded and merged again below.
    FTable.step(forward);
    btPrior->setEnabled(!FTable.atStart());
    btNext->setEnabled(!FTable.atEnd());
    FPID = FTable.currentId();
    if (FPID < 0) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Schülerwechsel"),
                          QStringLiteral("Der Schüler der Liste ist nicht mehr vorhanden."), QStringLiteral("I"));
        return;
    }
    // A letter from a template stays in the editor and its fields are filled anew; this is how one
    // letter goes through the list.
    LoadPupil(FPID);
    // A stored document belongs to its pupil: the next one starts with an empty text.
    if (FDocID >= 0) {
        // Reset only after LoadPupil; emptying the editor then also removes what was merged into
        // the old document.
        FDocID = -1;
        emptyEditor();
    }
    UpdateView();
}

void TfrmWPDBText::SelectPupil()
{
    if (!AskSaveChanges() || FOnlySinglePID)
        return;
    TfrmAuswahlPID chooser(FDocs.DB(), FTable, this);
    if (!chooser.execute())
        return;
    // The choice comes back as the current row of FTable. Picking the same pupil again loads
    // nothing, so the text stays as it is.
    if (FTable.currentId() != FPID && FTable.currentId() >= 0) {
        FPID = FTable.currentId();
        LoadPupil(FPID);
        if (FDocID >= 0) {
            FDocID = -1;
            emptyEditor();
        }
    }
    btPrior->setEnabled(!FTable.atStart());
    btNext->setEnabled(!FTable.atEnd());
    UpdateView();
}
