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
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/FindReplace.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pictures.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMarkierung.h"
#include "reportcards/fWPFeldPaletten.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZLWPFormularEdit.h"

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

// The save format of a file name: by its extension.
wp::Format formatForFile(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("RTF"))
        return wp::Format::Rtf;
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
        return wp::Format::Html;
    if (ext == QLatin1String("TXT"))
        return wp::Format::Ansi;
    return wp::Format::Native;
}

int bodyLines(QTextDocument *text)
{
    int lines = 0;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? qMax(1, b.layout()->lineCount()) : 1;
    return lines;
}

const QString kSaveFilter = QStringLiteral(
    "Wendora-Dokument (*.wdt);;Wendora-Dokumentvorlage (*.wdv);;ZLS Text-Dokument (*.zlsdoc);;"
    "Rich-Text-Format (*.rtf);;Nur Text (*.txt);;Webseite (*.html);;Klarventa-Zeugnisformular (*.kvz);;"
    "Klarventa-Zeugnisliste (*.kvl);;Klarventa-Klassenliste (*.skl);;PDF-Datei (*.pdf)");

} // namespace

// ------------------------------------------------------------------ pupil table

bool WPPupilTable::locate(int id)
{
    const int i = ids.indexOf(id);
    if (i < 0)
        return false;
    moveTo(i);
    return true;
}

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
    row = newRow;
    if (follow)
        follow(ids.at(row));
}

bool &WPTFormularkopf()
{
    static bool flag = false;
    return flag;
}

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
    AFileName.clear();
    bool letterhead = WPTFormularkopf();
    if (const auto &chooser = TfrmWPDBText::services().TemplateChooser) {
        QString file;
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
    if (aDID < 0 && !QFileInfo(file).isFile()) {
        SelectDocumentTemplate(AOwner, folder, file);
        if (file.isEmpty())
            return;
    }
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
    connect(wpt1, &wp::Editor::statusChanged, this, &TfrmWPDBText::UpdateStatus);
    connect(wpt1, &wp::Editor::objectClicked, this, &TfrmWPDBText::objectClicked);
    connect(wpt1, &wp::Editor::pictureMenuRequested, this,
            [this](const QPoint &at) { wp::showPictureMenu(this, *wpt1, at); });
    wpt1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wpt1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { textMenu()->popup(wpt1->viewport()->mapToGlobal(at)); });

    buildMenus();
    buildTopPanel();

    tabDok = new QTabBar(this);
    tabDok->setObjectName(QStringLiteral("tabDok"));
    tabDok->setShape(QTabBar::RoundedSouth);
    tabDok->addTab(QStringLiteral("Dokumente"));
    connect(tabDok, &QTabBar::currentChanged, this, &TfrmWPDBText::tabClicked);

    wpStatus = new QStatusBar(this);
    wpStatus->setObjectName(QStringLiteral("wpStatus"));
    wpStatus->setSizeGripEnabled(false);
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

void TfrmWPDBText::buildMenus()
{
    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menu"));
    auto action = [this](QMenu *m, const char *name, const QString &text, const QKeySequence &keys,
                         std::function<void()> run) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        if (run)
            connect(a, &QAction::triggered, this, std::move(run));
        else
            a->setEnabled(false);
        return a;
    };

    QMenu *datei = menu->addMenu(QStringLiteral("&Datei"));
    acNeu = action(datei, "acNeu", QStringLiteral("&Neu"), QKeySequence(QStringLiteral("Ctrl+N")), [this] { NewText(); });
    acOeffnen = action(datei, "acOeffnen", QStringLiteral("Text öf&fnen..."), QKeySequence(QStringLiteral("Ctrl+O")),
                       [this] { OpenTextFile(); });
    acSpeichern = action(datei, "acSpeichern", QStringLiteral("Text &speichern"),
                         QKeySequence(QStringLiteral("Ctrl+S")), [this] { SaveText(); });
    acSpeichernUnter = action(datei, "acSpeichernUnter", QStringLiteral("Text speichern &unter..."), {},
                              [this] { SaveTextAs(); });
    datei->addSeparator();
    acDokOeffnen = action(datei, "acDokOeffnen", QStringLiteral("Dokument aus Dokumentensammlung öffnen..."), {},
                          [this] { OpenFromCollection(); });
    acDokSpeichern = action(datei, "acDokSpeichern", QStringLiteral("Dokument in Dokumentensammlung speichern..."),
                            {}, [this] { SaveToCollection(); });
    datei->addSeparator();
    acDrucken = action(datei, "acDrucken", QStringLiteral("&Drucken..."), QKeySequence(QStringLiteral("Ctrl+P")),
                       [this] { Print(); });
    acPDF = action(datei, "acPDF", QStringLiteral("Als PDF speichern..."), {}, [this] { ExportPDF(); });
    QMenu *senden = datei->addMenu(QStringLiteral("Sen&den"));
    acMailText = action(senden, "acMailText", QStringLiteral("Text als E-Mail"), {},
                        [this] { WPMailText(*this); });
    acMailAnlage = action(senden, "acMailAnlage", QStringLiteral("&Text als E-Mail-Anlage..."), {},
                          [this] { WPMailAttachment(*this); });
    acMailPDF = action(senden, "acMailPDF", QStringLiteral("&PDF als E-Mail-Anlage..."), {},
                       [this] { WPMailPDF(*this); });
    datei->addSeparator();
    acBeenden = action(datei, "acBeenden", QStringLiteral("Textverarbeitung &beenden"), {}, [this] { reject(); });

    // The editor performs these keys itself; the entries show them.
    QMenu *bearbeiten = menu->addMenu(QStringLiteral("&Bearbeiten"));
    action(bearbeiten, "acRueckgaengig", QStringLiteral("&Rückgängig"), QKeySequence(QStringLiteral("Ctrl+Z")),
           [this] { wpt1->undo(); });
    QAction *cut = action(bearbeiten, "acAusschneiden", QStringLiteral("&Ausschneiden"),
                          QKeySequence(QStringLiteral("Ctrl+X")), [this] { wpt1->cut(); });
    QAction *copy = action(bearbeiten, "acKopieren", QStringLiteral("&Kopieren"),
                           QKeySequence(QStringLiteral("Ctrl+C")), [this] { wpt1->copy(); });
    acEinfuegen = action(bearbeiten, "acEinfuegen", QStringLiteral("&Einfügen"),
                         QKeySequence(QStringLiteral("Ctrl+V")), [this] { wpt1->paste(); });
    acAllesMarkieren = action(bearbeiten, "acAllesMarkieren", QStringLiteral("Alles &markieren"),
                              QKeySequence(QStringLiteral("Ctrl+A")), [this] { wpt1->selectAll(); });
    for (QAction *a : bearbeiten->actions())
        a->setShortcutContext(Qt::WidgetShortcut);  // the editor handles the keys
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(wpt1, &QTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(wpt1, &QTextEdit::copyAvailable, copy, &QAction::setEnabled);
    bearbeiten->addSeparator();
    acSuchen = action(bearbeiten, "acSuchen", QStringLiteral("&Suchen..."), QKeySequence(QStringLiteral("Ctrl+F")),
                      [this] { FindReplace(false); });
    acErsetzen = action(bearbeiten, "acErsetzen", QStringLiteral("Ersetzen..."), QKeySequence(QStringLiteral("Ctrl+H")),
                        [this] { FindReplace(true); });

    QMenu *ansicht = menu->addMenu(QStringLiteral("&Ansicht"));
    acNormal = action(ansicht, "acNormal", QStringLiteral("&Normal"), {}, [this] {
        acNormal->setChecked(true);
        acLayout->setChecked(false);
        wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    });
    acLayout = action(ansicht, "acLayout", QStringLiteral("Lay&out"), {}, [this] {
        acLayout->setChecked(true);
        acNormal->setChecked(false);
        wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage);
    });
    acNormal->setCheckable(true);
    acLayout->setCheckable(true);
    acLayout->setChecked(true);
    ansicht->addSeparator();
    acLineale = action(ansicht, "acLineale", QStringLiteral("Lineale anzeigen"), {}, [this] {
        WPTAnsichtOptionen.ShowRulers = !WPTAnsichtOptionen.ShowRulers;
        UpdateView();
    });
    acLineale->setCheckable(true);
    acWerkzeugleiste = action(ansicht, "acWerkzeugleiste", QStringLiteral("Werkzeugleiste anzeigen"), {}, [this] {
        WPTAnsichtOptionen.ShowToolbar = !WPTAnsichtOptionen.ShowToolbar;
        UpdateView();
    });
    acStatuszeile = action(ansicht, "acStatuszeile", QStringLiteral("Statuszeile anzelgen"), {}, [this] {
        WPTAnsichtOptionen.ShowStatusline = !WPTAnsichtOptionen.ShowStatusline;
        UpdateView();
    });
    acWerkzeugleiste->setCheckable(true);
    acStatuszeile->setCheckable(true);
    ansicht->addSeparator();
    acKopfFusszeile = action(ansicht, "acKopfFusszeile", QStringLiteral("Kopfzeile/Fußzeile"), {}, [this] {
        if (wp::headerFooterDialog(this, *wpt1))
            UpdateStatus();
    });
    ansicht->addSeparator();
    const struct {
        const char *name;
        const char *text;
        int zoom;  // -1 page width, -2 whole page
    } zooms[] = {{"acZoomBreite", "Seitenbreite", -1}, {"acZoomSeite", "ganze Seite", -2},
                 {"acZoom75", "75 %", 75},            {"acZoom100", "100 %", 100},
                 {"acZoom200", "200 %", 200}};
    for (const auto &z : zooms) {
        const int zoom = z.zoom;
        action(ansicht, z.name, QString::fromUtf8(z.text), {}, [this, zoom] {
            if (zoom == -1)
                wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth);
            else if (zoom == -2)
                wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage);
            else
                wpt1->setZoom(zoom);
        });
    }

    mnuEinfuegen = menu->addMenu(QStringLiteral("&Einfügen"));
    action(mnuEinfuegen, "acSeitenwechsel", QStringLiteral("Seitenwechsel"), {}, [this] {
        if (!wpt1->insertText(QString(QChar(0x0C))))
            return;
        wpt1->refreshPages();
    });
    action(mnuEinfuegen, "acNeuerAbschnitt", QStringLiteral("Neuer Abschnitt"), {}, [this] {
        if (wpt1->insertSection())
            UpdateStatus();
    });
    action(mnuEinfuegen, "acDateiEinfuegen", QStringLiteral("Datei..."), {}, [this] { InsertFileAsSection(); });
    // F6: a dragged column border changes only the column left of it.
    wp::addResizeSingleCellAction(this, wpt1);
    QMenu *textfeld = mnuEinfuegen->addMenu(QStringLiteral("&Textfeld"));
    const struct {
        const char *text;
        const char *field;
    } felder[] = {{"Seitenzahl (z)", "NUMPAGES"}, {"Seitennummer (n)", "PAGE"}, {"Nächste Seite (n+1)", "NEXTPAGE"},
                  {"Wortzahl", "WORTZAHL"},       {"Dateiname", "DATEINAME"},  {"Uhrzeit", "ZEIT"},
                  {"Datum kurz", "DATUM"},        {"Datum lang", "DATUM_LANG"}, {"Jahr", "JAHR"},
                  {"Monat", "MONAT"},             {"Wochentag", "WOCHENTAG"},  {"Schuljahr", "SCHULJAHR"},
                  {"Halbjahr", "HALBJAHR"},       {"Halbjahr12", "HALBJAHR12"}};
    for (const auto &f : felder) {
        const QString name = QLatin1String(f.field);
        QAction *a = textfeld->addAction(QString::fromUtf8(f.text));
        a->setToolTip(name);
        connect(a, &QAction::triggered, this, [this, name] { InsertTextField(name); });
        if (name == QLatin1String("NEXTPAGE")) {
            QAction *von = textfeld->addAction(QStringLiteral("Seite n von z"));
            connect(von, &QAction::triggered, this, [this] {
                wpt1->insertText(QStringLiteral("Seite "));
                InsertTextField(QStringLiteral("PAGE"));
                wpt1->insertText(QStringLiteral(" von "));
                InsertTextField(QStringLiteral("NUMPAGES"));
            });
        }
    }
    QAction *feld = textfeld->addAction(QStringLiteral("Feld..."));
    connect(feld, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Textfeld einfügen"),
                                                   QStringLiteral("Feldname"), QLineEdit::Normal, QString(), &ok);
        if (ok && !name.isEmpty())
            InsertTextField(name);
    });
    mnuEinfuegen->addSeparator();
    action(mnuEinfuegen, "acDatenfeld", QStringLiteral("Datenfeld..."), {}, [this] { ShowDataFieldPalette(); });
    action(mnuEinfuegen, "acFormularfeld", QStringLiteral("Formularfeld..."), {}, [this] { ShowFormFieldPalette(); });
    action(mnuEinfuegen, "acAnkreuzfelder", QStringLiteral("Ankreuzfelder..."), {}, [this] { ShowCheckBoxPalette(); });
    action(mnuEinfuegen, "acTabelleAnkreuzfelder", QStringLiteral("Tabelle mit Ankreuzfeldern einfügen..."), {}, [this] {
        CloseFieldPalettes();
        ShowTabelleAnkreuzfelder(this, *wpt1);
        UpdateStatus();
    });
    action(mnuEinfuegen, "acTabelleZensuren", QStringLiteral("Tabelle mit Zensurenfeldern einfügen..."), {}, [this] {
        CloseFieldPalettes();
        if (ShowNotentabelleInsert(this, *wpt1))
            UpdateStatus();
    });
    action(mnuEinfuegen, "acTextblockAuswahlfeld", QStringLiteral("Textblock-Auswahlfeld"), {},
           [this] { InsertTextBlockField(); });
    action(mnuEinfuegen, "acAuswahltext", QStringLiteral("Auswahltext..."), {}, [this] { InsertChoiceText(); });
    action(mnuEinfuegen, "acDokumentvariable", QStringLiteral("Dokumentvariable..."), {}, [this] {
        CloseFieldPalettes();
        if (SetRTFVariableDialog(*wpt1))
            wpt1->setModified(true);
    });
    QMenu *bild = mnuEinfuegen->addMenu(QStringLiteral("&Bild..."));
    action(bild, "acBildCursor", QStringLiteral("an aktueller Cursorposition einfügen"), {},
           [this] { wp::insertPictureFile(this, *wpt1, false, FOpenDir); });
    action(bild, "acBildFrei", QStringLiteral("frei verschiebbar auf Seite einfügen"), {},
           [this] { wp::insertPictureFile(this, *wpt1, true, FOpenDir); });
    action(bild, "acBildPosition", QStringLiteral("Bildposition und Textumbruch ändern"), {},
           [this] { wp::showPictureMenu(this, *wpt1, QCursor::pos()); });
    mnuEinfuegen->addSeparator();
    action(mnuEinfuegen, "acBriefkopf", QStringLiteral("Briefkopf..."), {}, [this] {
        if (ApplyLetterhead())
            wpt1->setModified(true);
    });
    action(mnuEinfuegen, "acSymbol", QStringLiteral("Symb&ol / Sonderzeichen..."), {},
           [this] { wp::symbolDialog(this, *wpt1); });
    action(mnuEinfuegen, "acLinie", QStringLiteral("&Linie"), QKeySequence(QStringLiteral("Ctrl+L")), [this] {
        InsertHorizontalLine(*wpt1);
        wpt1->refreshPages();
        wpt1->viewport()->update();
    });

    QMenu *format = menu->addMenu(QStringLiteral("Forma&t"));
    action(format, "acZeichen", QStringLiteral("&Zeichen"), {}, [this] { wp::fontDialog(this, *wpt1); });
    action(format, "acAbsatz", QStringLiteral("&Absatz..."), {}, [this] { wp::paragraphDialog(this, *wpt1); });
    acNummerierung = action(format, "acNummerierung", QStringLiteral("Nummerierung und Aufzählung..."), {},
                            [this] { wp::numberingDialog(this, *wpt1); });
    action(format, "acRahmen", QStringLiteral("&Rahmen und Schattierung..."), {},
           [this] { wp::bordersDialog(this, *wpt1); });
    action(format, "acTabulator", QStringLiteral("Ta&bulator..."), {}, [this] { wp::tabsDialog(this, *wpt1); });
    action(format, "acStilvorlagen", QStringLiteral("Stilvorlagen..."), {}, [this] { wp::stylesDialog(this, *wpt1); });
    action(format, "acSeite", QStringLiteral("&Seite einrichten..."), {}, [this] {
        if (wp::pageSetupDialog(this, *wpt1))
            wpt1->refreshPages();
    });

    QMenu *extras = menu->addMenu(QStringLiteral("E&xtras"));
    acRechtschreibung = action(extras, "acRechtschreibung", QStringLiteral("&Rechtschreibprüfung"),
                               QKeySequence(Qt::Key_F7), [this] {
                                   const bool on = !wpt1->spellChecking();
                                   if (!wpt1->setSpellChecking(on) && on)
                                       ShowMessageDialog(this, QStringLiteral("Rechtschreibprüfung"),
                                                         QStringLiteral("Es ist kein deutsches Wörterbuch installiert."),
                                                         QStringLiteral("I"));
                                   acRechtschreibung->setChecked(wpt1->spellChecking());
                               });
    acRechtschreibung->setCheckable(true);
    QMenu *bausteine = extras->addMenu(QStringLiteral("Textbausteine"));
    action(bausteine, "acTextbausteinEinfuegen", QStringLiteral("Textbausteine einfügen..."), QKeySequence(Qt::Key_F12),
           [this] { InsertTextModule(); })
        ->setEnabled(gTextbausteine != nullptr);
    acTextbausteine = action(bausteine, "acTextbausteine", QStringLiteral("Textbausteine aus Tabelle auswählen..."),
                             QKeySequence(Qt::Key_F11), [this] {
                                 const QString field = wpt1->status().field;
                                 if (gTextbausteine)
                                     gTextbausteine->ABereich = TextModuleArea(field);
                                 ShowTBSelectZeugnis(this, wpt1, field.left(5) == QLatin1String("Note_"));
                             });
    acTextbausteine->setEnabled(gTextbausteine != nullptr);
    action(bausteine, "acTextbausteinsammlung", QStringLiteral("Textbausteinsammlung bearbeiten..."), {}, [] {
        gTextbausteine->ShowTBTable(nullptr);
    })->setEnabled(gTextbausteine != nullptr);
    action(bausteine, "acTextbausteinliste", QStringLiteral("Textbausteinliste drucken..."), {}, [] {
        // The whole list, whatever field the cursor is in.
        gTextbausteine->ABereich.clear();
        gTextbausteine->PrintTBListe();
    })->setEnabled(gTextbausteine != nullptr);
    extras->addSeparator();
    action(extras, "acBriefkopfBearbeiten", QStringLiteral("Briefkopf bearbeiten..."), {}, [this] {
        CloseFieldPalettes();
        EditLetterhead(this);
    });
    action(extras, "acVorlagenBearbeiten", QStringLiteral("Vorlagen bearbeiten..."), {}, [this] {
        CloseFieldPalettes();
        EditDocumentTemplates(this, QStringLiteral("Dokumentvorlagen"));
    });
    action(extras, "acAnpassen", QStringLiteral("Textverarbeitung anpassen..."), {}, [this] {
        CloseFieldPalettes();
        ShowWPTOptions(this, nullptr);
        // Field markers, blanks and paragraph marks as the options now say.
        UpdateView();
    });
}

void TfrmWPDBText::buildTopPanel()
{
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(6, 4, 6, 4);
    auto button = [this](const char *name, const QString &icon, const QString &text, const QString &hint) {
        auto *b = new QToolButton(pnlTop);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon::fromTheme(icon));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btPrior = button("btPrior", QStringLiteral("go-previous"), QString(), QStringLiteral("vorheriger Schüler"));
    btNext = button("btNext", QStringLiteral("go-next"), QString(), QStringLiteral("nächster Schüler"));
    btSchuelerAuswahl = button("btSchuelerAuswahl", QStringLiteral("system-users"), QString(),
                               QStringLiteral("Schüler auswählen"));
    lbName = new QLabel(pnlTop);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont f = lbName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbName->setFont(f);
    lbName->setCursor(Qt::PointingHandCursor);
    lbName->installEventFilter(this);
    btFormular = button("btFormular", QStringLiteral("document-new"), QStringLiteral("Formular"),
                        QStringLiteral("Neues Dokument aus der Formularsammlung (rechte Maustaste: Formular neu laden)"));
    btFormular->installEventFilter(this);
    btDokOeffnen = button("btDokOeffnen", QStringLiteral("document-open"), QString(),
                          QStringLiteral("Vorhandenes Dokument aus Dokumentensammlung öffnen."));
    btDokSpeichern = button("btDokSpeichern", QStringLiteral("document-save"), QString(),
                            QStringLiteral("aktuelles Dokument in Dokumentensammlung speichern"));
    btDrucken = button("btDrucken", QStringLiteral("document-print"), QString(), QStringLiteral("Drucken"));
    btPDF = button("btPDF", QStringLiteral("application-pdf"), QString(), QStringLiteral("Als PDF speichern"));
    btTextbausteine = button("btTextbausteine", QStringLiteral("insert-text"), QString(),
                             QStringLiteral("Textbaue aus Textbausteinliste auswählen (F11-Taste)"));
    btZoomSeite = button("btZoomSeite", QStringLiteral("zoom-fit-best"), QString(), QStringLiteral("Zoom ganze Seite"));
    btZoomBreite = button("btZoomBreite", QStringLiteral("zoom-fit-width"), QString(),
                          QStringLiteral("Zoom Seitenbreite"));
    btZoom100 = button("btZoom100", QStringLiteral("zoom-original"), QString(), QStringLiteral("Zoom 100%"));
    btFelder = button("btFelder", QStringLiteral("code-context"), QString(),
                      QStringLiteral("Einfügepunkte der Datenfelder anzeigen/ausblenden"));
    btFelder->setCheckable(true);
    btFormularmodus = button("btFormularmodus", QStringLiteral("document-edit-sign"), QString(),
                             QStringLiteral("Formularmodus ein/ausschalten"));
    btFormularmodus->setCheckable(true);

    connect(btPrior, &QToolButton::clicked, this, [this] { MovePupil(false); });
    connect(btNext, &QToolButton::clicked, this, [this] { MovePupil(true); });
    connect(btSchuelerAuswahl, &QToolButton::clicked, this, &TfrmWPDBText::SelectPupil);
    connect(btFormular, &QToolButton::clicked, this, &TfrmWPDBText::NewText);
    connect(btDokOeffnen, &QToolButton::clicked, this, &TfrmWPDBText::OpenFromCollection);
    connect(btDokSpeichern, &QToolButton::clicked, this, [this] { SaveToCollection(); });
    connect(btDrucken, &QToolButton::clicked, this, &TfrmWPDBText::Print);
    connect(btPDF, &QToolButton::clicked, this, [this] { ExportPDF(); });
    connect(btTextbausteine, &QToolButton::clicked, acTextbausteine, &QAction::trigger);
    btTextbausteine->setEnabled(acTextbausteine->isEnabled());
    connect(btZoomSeite, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage); });
    connect(btZoomBreite, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth); });
    connect(btZoom100, &QToolButton::clicked, this, [this] { wpt1->setZoom(100); });
    connect(btFelder, &QToolButton::clicked, this, [this] {
        WPTAnsichtOptionen.ShowFields = !WPTAnsichtOptionen.ShowFields;
        UpdateView();
    });
    connect(btFormularmodus, &QToolButton::clicked, this, [this] {
        SetView(FView == TViewMode::vmFormular ? TViewMode::vmNormal : TViewMode::vmFormular);
    });

    row->addWidget(btPrior);
    row->addWidget(btNext);
    row->addWidget(btSchuelerAuswahl);
    row->addSpacing(8);
    row->addWidget(lbName);
    row->addStretch(1);
    row->addWidget(btFormular);
    row->addWidget(btDokOeffnen);
    row->addWidget(btDokSpeichern);
    row->addWidget(btDrucken);
    row->addWidget(btPDF);
    row->addWidget(btTextbausteine);
    row->addSpacing(12);
    row->addWidget(btZoomSeite);
    row->addWidget(btZoomBreite);
    row->addWidget(btZoom100);
    row->addWidget(btFelder);
    row->addWidget(btFormularmodus);
}

// ------------------------------------------------------------------ running

bool TfrmWPDBText::execute(int aPID, int aDID, const QString &aFileName, bool AOnlySinglePID)
{
    gProg->ShowWaitInfo(QStringLiteral("Textverarbeitung wird gestartet"));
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
    if (!FTable.active() && aPID >= 0) {
        FTable = WPPupilTable();
        FTable.ids = {aPID};
        FTable.row = 0;
    }
    if (!FTable.ids.contains(aPID) && aPID >= 0) {
        FTable.ids.append(aPID);
    }
    if (!aFileName.isEmpty()) {
        LoadFile(aFileName);
        if (WPTFormularkopf())
            ApplyLetterhead();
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
    if (!AskSaveChanges())
        return;
    emptyEditor();
    QDialog::done(r);
}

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
    bool ok = !text.isEmpty() && wpt1->loadData(text.toUtf8(), wp::Format::Auto, &error);
    if (!ok) {
        emptyEditor();
        ShowMessageDialog(this, QStringLiteral("Dokument nicht lesbar"),
                          QStringLiteral("Das Dokument <b>") + QString::number(aDID) +
                              QStringLiteral("</b> der Dokumentensammlung konnte nicht gelesen werden.") +
                              (error.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(error)),
                          QStringLiteral("I"));
    }
    wpt1->wpDocument().setFileName(QString());
    wpt1->setModified(false);
    wpt1->refreshPages();
    return ok;
}

QByteArray TfrmWPDBText::nativeText() const
{
    return wp::save(wpt1->wpDocument(), wp::Format::Native);
}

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
    wpt1->wpDocument().replacePart(wp::Part::FirstHeader, head);
    wpt1->refreshPages();
    return true;
}

void TfrmWPDBText::LoadFile(const QString &aFileName)
{
    if (tabDok->count() > 0) {
        FTabSync = true;
        tabDok->setCurrentIndex(0);
        FTabSync = false;
    }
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
    const auto view = qScopeGuard([this] { UpdateView(); });
    LoadSchueler(aPID);
    if (gSchueler)
        lbName->setText(gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname + QStringLiteral("   ") +
                        gSchueler->Klasse);
    MergeFields();
    wpt1->wpDocument().setFileName(QString());
    wpt1->setModified(false);
    RefreshDocumentTabs(aPID);
    FTable.locate(aPID);
}

void TfrmWPDBText::MergeFields()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([this] {
        wpt1->refreshPages();
        wpt1->viewport()->update();
        QApplication::restoreOverrideCursor();
    });
    const bool modified = wpt1->isModified();
    WPMergeFields(wpt1->wpDocument());
    wpt1->setModified(modified);
    Q_UNUSED(restore);
    GotoFirstField();
}

void TfrmWPDBText::GotoFirstField()
{
    QTextCursor c(wpt1->document());
    c.movePosition(QTextCursor::Start);
    wpt1->setTextCursor(c);
    const bool modified = wpt1->isModified();
    wpt1->nextField();
    wpt1->setModified(modified);
    wpt1->ensureCursorVisible();
}

bool TfrmWPDBText::AskSaveChanges()
{
    if (!wpt1->isModified())
        return true;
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
    if (Value == TViewMode::vmFormular)
        WPTAnsichtOptionen.ShowGridlines = false;
    UpdateView();
}

void TfrmWPDBText::UpdateStatus()
{
    if (!wpStatus)
        return;  // still being built
    if (!wpStatus->isVisibleTo(this) && !WPTAnsichtOptionen.ShowStatusline)
        return;
    const wp::Editor::Status s = wpt1->status();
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
    FTable.step(forward);
    btPrior->setEnabled(!FTable.atStart());
    btNext->setEnabled(!FTable.atEnd());
    FPID = FTable.currentId();
    if (FPID < 0) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Schülerwechsel"),
                          QStringLiteral("Der Schüler der Liste ist nicht mehr vorhanden."), QStringLiteral("I"));
        return;
    }
    LoadPupil(FPID);
    // A stored document belongs to its pupil: the next one starts with an empty text.
    if (FDocID >= 0) {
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

// ------------------------------------------------------------------ collection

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
    if (FDocID < 0) {
        const QString file = wpt1->wpDocument().fileName().isEmpty() ? ASelFileName : wpt1->wpDocument().fileName();
        bezeichnung = QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0);
    } else {
        bezeichnung = FDocs.GetBezeichnungFromDID(FDocID);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = [&] {
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        return FDocs.SaveDocDLG(this, choice == 1 ? FDocID : -1, FPID, QStringLiteral("WDT"),
                                QString::fromUtf8(nativeText()), QString(), bezeichnung, lbName->text());
    }();
    const bool stored = result > 0;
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
    if (WPTFormularkopf())
        ApplyLetterhead();
    MergeFields();
    wpt1->wpDocument().setFileName(QString());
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
    if (!file.isEmpty()) {
        FDocID = -1;
        LoadFile(file);
        ASelFileName = file;
        afterTemplateLoaded();
    }
    UpdateView();
}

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
    ui::FileRequest request;
    request.caption = QStringLiteral("Öffnen");
    request.directory = FOpenDir.isEmpty() ? GetMyDocumentsDir() : FOpenDir;
    request.filter = QStringLiteral(
        "Alle Wendora-Dokumente (*.wdt *.wdv *.kvz *.kvl *.skl);;Wendora-Dokument (*.wdt);;"
        "Wendora-Dokumentvorlage (*.wdv);;ZLS Text-Dokument (*.zlsdoc);;Rich-Text-Format (*.rtf);;"
        "Nur Text (*.txt);;Webseite (*.htm *.html);;Klarventa-Formular (*.kvz *.kvl *.skl);;Alle Dateien (*)");
    const QString file = ui::Presenter::instance().openFileName(this, request);
    if (!file.isEmpty()) {
        FDocID = -1;
        LoadFile(file);
        // The text keeps its file: "Text speichern" writes it back there.
        wpt1->wpDocument().setFileName(file);
        GotoFirstField();
        FOpenDir = QFileInfo(file).absolutePath();
    }
    FSaveDir = FOpenDir;
    UpdateView();
}

bool TfrmWPDBText::InsertFileAsSection()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("Dokument einfügen");
    request.directory = FOpenDir.isEmpty() ? GetMyDocumentsDir() : FOpenDir;
    request.filter = QStringLiteral(
        "Wendora-Dokument (*.wdt);;Wendora-Dokumentvorlage (*.wdv);;Rich-Text-Format (*.rtf);;Nur Text (*.txt);;"
        "Webseite (*.htm *.html);;Klarventa-Formular (*.kvz *.kvl *.skl);;Alle Dateien (*)");
    const QString file = ui::Presenter::instance().openFileName(this, request);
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

bool writeDocument(QWidget *owner, wp::Document &doc, const QString &file)
{
    QString error;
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
    ui::FileRequest request;
    request.caption = QStringLiteral("Speichern unter");
    request.filter = kSaveFilter;
    const QString current = wpt1->wpDocument().fileName();
    if (!current.isEmpty() && QFileInfo(current).isFile())
        request.directory = current;
    else
        request.directory = JoinPath(QFileInfo(FSaveDir).isDir() ? FSaveDir : (gProg ? gProg->TemplateDir() : QString()),
                                     QStringLiteral("*.wdt"));
    QString file = ui::Presenter::instance().saveFileName(this, request);
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().isEmpty())
        file += QFileInfo(current).suffix().isEmpty() ? QStringLiteral(".wdt")
                                                      : QLatin1Char('.') + QFileInfo(current).suffix();
    bool ok;
    if (QFileInfo(file).suffix().toUpper() == QLatin1String("PDF")) {
        ok = WPWritePdf(this, wpt1->wpDocument(), file);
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

bool TfrmWPDBText::ExportPDF()
{
    if (wpt1->wpDocument().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Das Dokument enthält keinen Inhalt"));
        return false;
    }
    const QString current = wpt1->wpDocument().fileName();
    ui::FileRequest request;
    request.caption = QStringLiteral("Speichern unter");
    request.filter = QStringLiteral("PDF-Datei (*.pdf)");
    const QString base = current.isEmpty() ? QFileInfo(ASelFileName).completeBaseName() : QFileInfo(current).completeBaseName();
    request.directory = JoinPath(current.isEmpty() ? (FSaveDir.isEmpty() ? GetMyDocumentsDir() : FSaveDir)
                                                   : QFileInfo(current).absolutePath(),
                                 (base.isEmpty() ? QStringLiteral("*") : base) + QStringLiteral(".pdf"));
    QString file = ui::Presenter::instance().saveFileName(this, request);
    bool ok = false;
    if (!file.isEmpty()) {
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        ok = WPWritePdf(this, wpt1->wpDocument(), file);
        if (ok) {
            wpt1->setModified(false);
            FSaveDir = QFileInfo(file).absolutePath();
            FOpenDir = FSaveDir;
            WPOpenFile(file);
        }
    }
    UpdateView();
    return ok;
}

void TfrmWPDBText::Print()
{
    WPPrint(*this);
    wpt1->refreshPages();
}

// ------------------------------------------------------------------ fields and modules

void TfrmWPDBText::CloseFieldPalettes()
{
    FPaletten.schliessen();
}

void TfrmWPDBText::ShowDataFieldPalette()
{
    FPaletten.datenfeld(this, wpt1)->zeigen();
}

void TfrmWPDBText::ShowFormFieldPalette()
{
    CloseFieldPalettes();
    WPTAnsichtOptionen.ShowFields = true;
    UpdateView();
    // The form fields the text has already are offered first.
    QStringList names;
    for (const QString &name : wp::fieldNames(wpt1->wpDocument()))
        for (const char *prefix : {"Text_", "Note_", "Fach_", "Kurs_"})
            if (name.startsWith(QLatin1String(prefix)))
                names.append(name);
    TfrmWPFormularfeld *palette = FPaletten.formularfeld(this, wpt1);
    palette->SetNamen(names);
    palette->zeigen();
}

void TfrmWPDBText::ShowCheckBoxPalette()
{
    wpt1->viewport()->update();
    FPaletten.ankreuzfeld(this, wpt1)->zeigen();
}

void TfrmWPDBText::InsertTextBlockField()
{
    QTextCursor c = wpt1->textCursor();
    wp::insertTextObject(c, wp::TextObject{QStringLiteral("TEXTBLOCKAUSWAHLFELD"), QString(), QString()});
    wpt1->setTextCursor(c);
    wpt1->setModified(true);
    wpt1->refreshPages();
}

void TfrmWPDBText::InsertChoiceText()
{
    CloseFieldPalettes();
    if (InsertAuswahltext(*wpt1)) {
        wpt1->setModified(true);
        wpt1->refreshPages();
    }
}

void TfrmWPDBText::insertModuleText(const QString &text)
{
    if (text.isEmpty())
        return;
    const bool ok = wp::isRichText(text.toUtf8()) ? wpt1->insertFormatted(text.toUtf8()) : wpt1->insertText(text);
    if (ok) {
        wpt1->setModified(true);
        wpt1->refreshPages();
        UpdateStatus();
    }
}

void TfrmWPDBText::InsertTextModule()
{
    if (!gTextbausteine)
        return;
    insertModuleText(gTextbausteine->GetTB().Text);
    wpt1->setFocus();
}

bool TfrmWPDBText::SaveSelectionAsTextModule(bool formatted)
{
    if (!gTextbausteine || !gProg || !gProg->CheckPWAdmin())
        return false;
    const std::optional<QString> text = TBTextAusAuswahl(this, QStringLiteral("Als Textbaustein speichern"), *wpt1, formatted);
    return text && gTextbausteine->DLGTBNewFromText(QString(), *text, QString(), 0, false, this);
}

QMenu *TfrmWPDBText::textMenu()
{
    if (!pmText) {
        pmText = new QMenu(this);
        pmText->setObjectName(QStringLiteral("pmText"));
    }
    pmText->clear();
    auto entry = [this](QMenu *m, const char *name, const QString &text, std::function<void()> run) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            wpt1->viewport()->update();
            UpdateStatus();
        });
        return a;
    };
    const bool selection = wpt1->textCursor().hasSelection();
    entry(pmText, "pmRueckgaengig", QStringLiteral("Rückgängig"), [this] { wpt1->undo(); })
        ->setEnabled(wpt1->document()->isUndoAvailable());
    entry(pmText, "pmAusschneiden", QStringLiteral("Ausschneiden"), [this] { wpt1->cut(); })->setEnabled(selection);
    entry(pmText, "pmKopieren", QStringLiteral("Kopieren"), [this] { wpt1->copy(); })->setEnabled(selection);
    entry(pmText, "pmEinfuegen", QStringLiteral("Einfügen"), [this] { wpt1->paste(); })->setEnabled(wpt1->canPaste());
    entry(pmText, "pmAllesMarkieren", QStringLiteral("Alles Markieren"), [this] { wpt1->selectAll(); })
        ->setVisible(acAllesMarkieren->isEnabled());
    pmText->addSeparator();
    entry(pmText, "pmSymbol", QStringLiteral("Symbol / Sonderzeichen einfügen..."),
          [this] { wp::symbolDialog(this, *wpt1); });
    entry(pmText, "pmTabelleneigenschaften", QStringLiteral("Tabelleneigenschaften..."), [this] {
        if (ShowTabelleneigenschaften(this, *wpt1))
            wpt1->setModified(true);
    })->setVisible(wpt1->textCursor().currentTable() != nullptr);
    pmText->addSeparator();
    QMenu *store = pmText->addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
    store->setObjectName(QStringLiteral("pmTextbaustein"));
    store->setEnabled(gTextbausteine != nullptr);
    entry(store, "pmNurText", QStringLiteral("Nur Text..."), [this] { SaveSelectionAsTextModule(false); });
    entry(store, "pmFormatiert", QStringLiteral("Formatierter Textblock..."), [this] { SaveSelectionAsTextModule(true); });
    return pmText;
}

void TfrmWPDBText::objectClicked(const wp::ObjectRef &ref, Qt::MouseButton button)
{
    UpdateStatus();
    if (button == Qt::RightButton || ref.object.name != QLatin1String("TEXTBLOCKAUSWAHLFELD") || !gTextbausteine)
        return;
    // The chosen text takes the field's place.
    insertModuleText(TBAuswahlfeldWaehlen(*wpt1, ref));
}

void TfrmWPDBText::FindReplace(bool replace)
{
    if (wp::findReplaceDialog(this, *wpt1, replace))
        UpdateStatus();
    wpt1->setFocus();
}

void TfrmWPDBText::InsertTextField(const QString &name)
{
    QTextCursor c = wpt1->textCursor();
    wp::insertTextObject(c, wp::TextObject{name, QString(), QString()});
    wpt1->setTextCursor(c);
    wpt1->setModified(true);
    wpt1->refreshPages();
}

// ------------------------------------------------------------------ keys

QString TfrmWPDBText::TextModuleArea(const QString &AFieldName)
{
    if (AFieldName == QLatin1String("Text_Mathe"))
        return QStringLiteral("MA");
    if (AFieldName == QLatin1String("Text_Schreiben"))
        return QStringLiteral("DE:SR");
    if (AFieldName.startsWith(QLatin1String("Note_")))
        return AFieldName.mid(5, 5);
    if (AFieldName.startsWith(QLatin1String("Text_")))
        return AFieldName.mid(5).section(QLatin1Char('_'), 0, 0);
    return QString();
}

bool TfrmWPDBText::ExpandWord()
{
    QTextCursor c = wpt1->textCursor();
    c.clearSelection();
    const int end = c.position();
    int start = end;
    QTextDocument *text = wpt1->document();
    while (start > 0) {
        const QChar ch = text->characterAt(start - 1);
        if (ch.isSpace() || ch == QChar::ParagraphSeparator || ch == QChar(QChar::LineSeparator) ||
            ch == QChar::ObjectReplacementCharacter)
            break;
        --start;
    }
    const QString word = text->toPlainText().mid(start, end - start);
    if (word.isEmpty())
        return false;
    QString found;
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    const auto filled = [](const QString &placeholder, const QString &direct) {
        return gTextbausteine ? gTextbausteine->TrimTBString(placeholder) : direct;
    };
    if (word == QLatin1String("v"))
        found = filled(QStringLiteral("<Schülervorname> "), vorname + QLatin1Char(' '));
    else if (word == QLatin1String("n"))
        found = filled(QStringLiteral("<Schülername> "), name + QLatin1Char(' '));
    else if (word == QLatin1String("vn"))
        found = filled(QStringLiteral("<Schülervorname> <Schülername> "), vorname + QLatin1Char(' ') + name +
                                                                                QLatin1Char(' '));
    else {
        if (gTextbausteine)
            found = gTextbausteine->GetTBFromCode(word);
        if (found.isEmpty())
            for (const char *liste : {"WPF", "WF", "AG", "HS", "FS", "RE", "FU"}) {
                found = GetBezeichnungFromName(QLatin1String(liste), word);
                if (!found.isEmpty())
                    break;
            }
    }
    // An unknown word stays as it was typed.
    if (found.isEmpty())
        return false;
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    wpt1->setTextCursor(c);
    if (wp::isRichText(found.toUtf8()))
        wpt1->insertFormatted(found.toUtf8());
    else
        wpt1->insertText(found);
    UpdateStatus();
    return true;
}

void TfrmWPDBText::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

bool TfrmWPDBText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wpt1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        static const char *const marks[] = {"++", "+", "o", "!", "!!"};
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            wpt1->insertText(QLatin1String(marks[key->key() - Qt::Key_F1]));
            return true;
        }
        if (key->key() == Qt::Key_Tab && wpt1->textCursor().hasSelection() && FView != TViewMode::vmFormular) {
            QTextCursor c = wpt1->textCursor();
            c.clearSelection();
            wpt1->setTextCursor(c);
        }
        if (key->text() == QLatin1String("#")) {
            ExpandWord();
            return true;
        }
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return)
            QMetaObject::invokeMethod(this, &TfrmWPDBText::UpdateStatus, Qt::QueuedConnection);
    }
    if (watched == wpt1->viewport() && event->type() == QEvent::MouseButtonDblClick && FView == TViewMode::vmFormular)
        return true;
    if (watched == wpt1->viewport() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &TfrmWPDBText::UpdateStatus, Qt::QueuedConnection);
    if (watched == lbName && event->type() == QEvent::MouseButtonRelease) {
        SelectPupil();
        return true;
    }
    if (watched == btFormular && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        ReloadTemplate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
