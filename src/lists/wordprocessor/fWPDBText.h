#pragma once
// The built-in word processor: letters, reports and any other printed matter,
// written for one pupil at a time. The pupil's data fill the merge fields; a
// finished text goes into the pupil's document collection or into a file.

#include "lists/wordprocessor/WPMerge.h"
#include "reportcards/fWPFeldPaletten.h"

#include <QDialog>
#include <memory>
#include <QList>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TZLDokumente;

// The pupils the window steps through: the main window's pupil list, whose
// cursor follows the pupil shown.
struct WPPupilTable {
    QList<int> ids;  // in the list's order
    int row = -1;    // the current row
    std::function<void(int id)> follow;  // moves the list's cursor to that pupil

    bool active() const { return !ids.isEmpty(); }
    int currentId() const { return row >= 0 && row < ids.size() ? ids.at(row) : -1; }
    bool atStart() const { return row <= 0; }
    bool atEnd() const { return row >= ids.size() - 1; }
    // Moves to the row of that pupil; false when the list does not hold it.
    bool locate(int id);
    void moveTo(int newRow);
    // One row on or back, unless the list ends there.
    void step(bool forward);
};

// The letterhead heads the first page of a new text (kept for the program's run).
bool &WPTFormularkopf();

enum class TViewMode { vmNormal, vmFormular, vmEdit };

class TfrmWPDBText : public QDialog {
    Q_OBJECT
public:
    // What the window reaches above its own folder; set at start-up.
    struct Services {
        // The main window's pupil list; unset: the one pupil the window opens for.
        std::function<WPPupilTable()> PupilTable;
        // The template chooser: a file of the folder (or "Neu") and the letterhead flag.
        std::function<bool(QWidget *owner, const QString &folder, QString &file, bool &letterhead)>
            TemplateChooser;
        // Printing of the pages without a dialog on the default printer of the system.
        std::function<bool(QPrinter &printer)> DefaultPrinter;
    };
    static Services &services();

    explicit TfrmWPDBText(TZLDokumente &documents, QWidget *owner = nullptr);
    ~TfrmWPDBText() override;

    // Runs the window modally for pupil aPID, a stored document aDID (-1: none) and
    // a template or file (empty: none). True when it closed with OK.
    bool execute(int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID);
    // Everything execute does before the modal loop.
    void prepare(int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID);

    void LoadFile(const QString &aFileName);
    void LoadPupil(int aPID);
    void MergeFields();
    void GotoFirstField();
    // Offers to store a changed text; false: the caller must not go on.
    bool AskSaveChanges();
    void RefreshDocumentTabs(int aPID);
    void UpdateView();
    void UpdateStatus();
    void SetView(TViewMode Value);
    TViewMode view() const { return FView; }
    // The stored letterhead becomes the header of the first page.
    bool ApplyLetterhead();

    // Commands.
    void MovePupil(bool forward);   // "vorheriger Schüler" / "nächster Schüler"
    void SelectPupil();             // "Schüler auswählen"
    bool SaveToCollection();        // "Dokument in Dokumentensammlung speichern..."
    void OpenFromCollection();      // "Dokument aus Dokumentensammlung öffnen..."
    void NewText();                 // "&Neu"
    void ReloadTemplate();          // right click on "Formular"
    void OpenTextFile();            // "Text öf&fnen..."
    bool SaveText();                // "Text &speichern"
    bool SaveTextAs();              // "Text speichern &unter..."
    bool ExportPDF();               // "Als PDF speichern..."
    void Print();                   // "&Drucken..."
    void InsertTextField(const QString &name);
    // "Datei...": the chosen file follows the text as a new section; false when
    // nothing was inserted.
    bool InsertFileAsSection();
    bool InsertFileAsSection(const QString &fileName);
    // "&Suchen..." and "Ersetzen...": the find dialog, with replacing when asked for.
    void FindReplace(bool replace);
    // The word before the cursor replaced by what it stands for ("#").
    bool ExpandWord();
    // The field palettes beside the window: "Datenfeld...", "Formularfeld...",
    // "Ankreuzfelder..."; CloseFieldPalettes closes those that are open.
    void ShowDataFieldPalette();
    // Fills the data fields with the current pupil's values, the cursor kept (after an insert).
    void FelderDesSchuelersZeigen();
    void ShowFormFieldPalette();
    void ShowCheckBoxPalette();
    void CloseFieldPalettes();
    // "Textblock-Auswahlfeld": a place that a click fills from the text-module table.
    void InsertTextBlockField();
    // "Auswahltext...": a text whose click offers a list of choices.
    void InsertChoiceText();
    // "Textbausteine einfügen..." (F12): a module chosen by its code replaces the selection.
    void InsertTextModule();
    // "Markierten Text als Textbaustein speichern": "Formatierter Textblock..." or
    // "Nur Text..."; behind the administrator password. False when nothing was stored.
    bool SaveSelectionAsTextModule(bool formatted);
    // The text's context menu, built for the position (tests look into it).
    QMenu *textMenu();

    // The text-module area of a field: "Text_Mathe" -> "MA".
    static QString TextModuleArea(const QString &AFieldName);

    int docId() const { return FDocID; }
    // The letter with its fields as written, for merging every pupil from it.
    std::unique_ptr<wp::Document> writtenLetter() const;
    int pupilId() const { return FPID; }
    QString templateFile() const { return ASelFileName; }
    QString statusPanel(int index) const;
    WPPupilTable &pupilTable() { return FTable; }
    TZLDokumente &documents() { return FDocs; }
    // The editor's text as stored in the collection (our native format).
    QByteArray nativeText() const;
    // Loads a stored document into the editor; false (editor empty) when unreadable.
    bool loadStoredDocument(int aDID);

    wp::Editor *wpt1 = nullptr;
    QStatusBar *wpStatus = nullptr;
    QLabel *wpPanels[6] = {};
    QTabBar *tabDok = nullptr;
    QLabel *lbName = nullptr;
    QWidget *pnlTop;
    QToolButton *btPrior, *btNext, *btSchuelerAuswahl, *btFormular, *btDokOeffnen, *btDokSpeichern,
        *btTextbausteine, *btZoomSeite, *btZoomBreite, *btZoom100, *btFelder, *btFormularmodus, *btDrucken,
        *btPDF;
    QMenuBar *menu;
    QAction *acNeu, *acOeffnen, *acSpeichern, *acSpeichernUnter, *acDokOeffnen, *acDokSpeichern, *acBeenden,
        *acDrucken, *acPDF, *acMailText, *acMailAnlage, *acMailPDF, *acEinfuegen, *acAllesMarkieren,
        *acNormal, *acLayout, *acWerkzeugleiste, *acStatuszeile, *acTextbausteine, *acRechtschreibung, *acSuchen,
        *acErsetzen, *acKopfFusszeile, *acNummerierung;
    QAction *acLineale = nullptr; // "Lineale anzeigen"
    QMenu *mnuEinfuegen;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildTopPanel();
    void emptyEditor();
    void tabClicked(int index);
    void afterTemplateLoaded();
    void objectClicked(const wp::ObjectRef &ref, Qt::MouseButton button);
    void insertModuleText(const QString &text);

    TZLDokumente &FDocs;
    TViewMode FView = TViewMode::vmNormal;
    QString FTemplateDir;
    int FDocID = -1;
    WPWrittenFields FWritten;
    int FPID = -1;
    bool FOnlySinglePID = false;
    QString ASelFileName;
    WPPupilTable FTable;
    QString FOpenDir, FSaveDir;
    bool FTabSync = false;
    TWPFeldPaletten FPaletten;
    QMenu *pmText = nullptr;
};

// The folder of the document templates, with a trailing delimiter.
QString WPTemplateFolder();
// Asks for a template of the folder; AFileName becomes the chosen file ("Neu"
// for a blank sheet) or empty when cancelled.
void SelectDocumentTemplate(QWidget *AOwner, const QString &ADirectory, QString &AFileName);
// The one entry into the word processor.
void OpenWPDBText(QWidget *AOwner, int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID);
