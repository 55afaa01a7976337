#pragma once
// "Formular bearbeiten": the template editor. Report-card templates (".kvz"),
// list templates (".kvl", ".skl"), document templates and RTF, HTML and text
// files are edited here with the whole document open to change; the program's
// own tools insert fields, check boxes, choices, bookmarks, tables and document
// variables, and the page painter shows what the variables ask for.

#include "platform/wp/Formats.h"
#include "reportcards/fWPFeldPaletten.h"

#include <QDialog>
#include <QStringList>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TFormularEditorWidget;

// The file name a new, empty report-card template goes by until it is saved.
extern const char NeuesFormularKVZ[]; // "Neues Formular KVZ"

// --- file types
// The format a template is written in, by the file's extension (any letter case):
// ".rtf" RTF, ".htm"/".html" HTML, ".txt" Windows-1252 text, every other the native format.
wp::Format FormularSpeicherformat(const QString &fileName);
// The filter of the save dialog that matches a file's extension (1 ".wdt" and any
// other, 2 ".wdv", 3 ".rtf", 4 ".txt", 5 ".html"/".htm", 6 ".kvz", 7 ".kvl", 8 ".skl").
int FormularSpeicherfilter(const QString &fileName);
// The extension (without dot) a filter adds to a name typed without one.
QString FormularStandardendung(int filter);
// "&Linie": empties the cursor's paragraph and puts after it a paragraph holding a
// full-width line (indent 0) and an empty paragraph, where the cursor goes.
void InsertHorizontalLine(wp::Editor &editor);
// "Briefkopf bearbeiten...": behind the administrator password, the letterhead
// editor 20 pixels right of and below the owner's top left corner.
void EditLetterhead(QWidget *owner);
// "Vorlagen bearbeiten...": behind the administrator password, the chooser on the
// ".wdv" templates of a folder of the template folder, then the template editor.
// With `wait` a wait window covers the editor's start.
void EditDocumentTemplates(QWidget *owner, const QString &subfolder, bool wait = false);
extern const char FormularSpeicherFilterText[];
extern const char FormularOeffnenFilterText[];

// The form-field names of a template (body, headers, footers; in document order,
// repeats kept): the fields whose names start with "Text_", "Note_", "Fach_" or "Kurs_".
QStringList FormularfelderAusDokument(const wp::Document &doc);

// --- the editor's page painter
// A decimal number written with "," or "."; the default when it is none.
double FormularDezimal(const QString &text, double vorgabe);
struct TFormularSeitenmaler {
    QString Dokumentordner; // folder of the open file ("HG" pictures are looked for there first)
    QString Bilderordner;   // the template-picture folder
    bool Druckbereich = true;
    // Background, frames, fold marks; on screen also the address field, the
    // regulation note, the leaving-certificate mark and the printable area.
    void paint(const wp::PagePaintInfo &info) const;
};

class TfrmZLWPFormularEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPFormularEdit(QWidget *parent = nullptr);
    ~TfrmZLWPFormularEdit() override;

    // Opens the file (or an empty template for NeuesFormularKVZ) and shows the
    // window modally. ATemplateDir is the dialogs' start folder (empty: the
    // template folder). True only when the window was closed with OK, which no
    // command does: callers ignore it.
    bool execute(const QString &aFile, const QString &ATemplateDir);
    // The steps of execute without showing (tests, benchmark).
    void Vorbereiten(const QString &aFile, const QString &ATemplateDir);

    // --- state
    QString FTemplateDir;
    QStringList slFormularfelder;
    QString FileName() const;
    wp::Editor *editor() const;
    QWidget *pnHinweisZeugnisformulare = nullptr;

    // --- commands
    // False when the file is missing (said) or unreadable (editor left empty).
    bool LadeFormular(const QString &path);
    void RefreshView();
    // "Formular &speichern"; false when nothing was written.
    bool Speichern();
    // "Formular speichern &unter..."; false when cancelled or failed.
    bool SpeichernUnter();
    // Writes the document to the file in the format of its extension; a failure is
    // said and the document stays modified.
    bool SpeichernAls(const QString &path);
    // Button "Speichern": asks replace or new name when the file exists.
    bool SpeichernMitFrage();
    // The save question before new, open and close; true: go on.
    bool Speicherfrage();
    void NeuesFormular();
    bool Oeffnen();
    // "Datei...": the file appended as a new section at the end.
    bool DateiEinfuegen(const QString &path);
    // Inserts an automatic text field ("PAGE", "NUMPAGES", ...).
    void TextfeldEinfuegen(const QString &name);
    bool FachanmerkungEinfuegen(const QString &code);
    void TextmarkeEinfuegen(const QString &name);
    void TextblockAuswahlfeldEinfuegen();
    void SeitenwechselEinfuegen();
    void LinieEinfuegen();
    void FormatierungEntfernen();
    // "#" typed: the word before the cursor as a text-module code. False (nothing
    // changed, "#" goes in as typed) when there is no word or no such module.
    bool Kurzcode();
    bool MarkierungAlsTextbaustein(bool formatiert);
    void Vorschau();
    // "Tabelle mit Zensurenfeldern einfügen...".
    void Notentabelle();
    // "Tabelle mit Ankreuzfeldern einfügen...".
    void Ankreuztabelle();
    void ShowDatenfeld();
    void ShowFormularfeld();
    void ShowAnkreuzfeld();
    void StatusAuffrischen();
    void Seitenmaler(const wp::PagePaintInfo &info) const;
    // The editor's context menu, as it opens at the cursor.
    void KontextmenueFuellen(QMenu &m);
    // The palettes, once created (tests).
    TfrmWPDatenfeld *datenfeldPalette() const { return FPaletten.datenfeldPalette(); }
    TfrmWPFormularfeld *formularfeldPalette() const { return FPaletten.formularfeldPalette(); }
    TfrmWPAnkreuzfeld *ankreuzfeldPalette() const { return FPaletten.ankreuzfeldPalette(); }

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TFormularEditorWidget;
    void aufbauen();
    void menuesAufbauen(QMenuBar *bar);
    void palettenSchliessen();
    void objektGeklickt(const wp::ObjectRef &ref, Qt::MouseButton button);
    void nachEinfuegen();
    QString bilderordner() const;
    bool schliessenPruefen();

    TFormularEditorWidget *wpt1;
    QLabel *lbSeite, *lbWoerter, *lbKontext;
    QPushButton *btVorschau, *btSpeichern, *btHilfe, *btDatenfeld, *btFormularfeld, *btAnkreuz, *btNoten, *btSchriften,
        *btZoom100, *btZoomSeitenbreite, *btZoomGanzeSeite, *btHinweis;
    QAction *mnuGitterlinien;
    TWPFeldPaletten FPaletten;
    bool FSchliessenGeprueft = false;
};
