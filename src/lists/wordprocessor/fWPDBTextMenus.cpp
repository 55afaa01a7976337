// The word processor's menus, built once: file, edit, view, insert, format,
// table and extras, and the tool bar above the text.

#include "lists/wordprocessor/fWPDBText.h"

#include "core/ZLProg.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Pictures.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fZLWPFormularEdit.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

// Fills the window's menu bar and, in buildTopPanel, the tool bar above the text; nearly all
// entries and buttons are thin triggers that call a method of this window, a dialog function or
// the editor wpt1. The editor must exist before buildMenus runs, because its signals are connected
// here, and buildMenus must run before buildTopPanel, because one button forwards to the action
// acTextbausteine. View switches share the global WPTAnsichtOptionen: a handler flips a flag there
// and then calls UpdateView. The text module entries share gTextbausteine, and whether they are
// enabled is settled once, while the menus are built.
void TfrmWPDBText::buildMenus()
{
    // The bar is a child of this window and is deleted with it, but it is not put into a layout
    // here.
    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menu"));
    // Common path for menu entries: it creates the action in the given menu, which owns it, and
    // returns it so that the caller can keep it in a member or chain further calls such as
    // setEnabled.
    auto action = [this](QMenu *m, const char *name, const QString &text, const QKeySequence &keys,
                         std::function<void()> run) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        // An entry passed {} for its keys has an empty sequence and so gets no shortcut.
        if (!keys.isEmpty())
            a->setShortcut(keys);
        // An entry without a handler stays visible but greyed out. Otherwise this window is the
        // context object of the connection, so Qt drops the connection when the window is
        // destroyed and the captured this is not used afterwards.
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
    // This loop must stay after the editing entries and before Suchen and Ersetzen are added. It
    // touches only the actions already in the menu, so Ctrl+F and Ctrl+H keep the default context
    // and work across the whole window, while Ctrl+Z, X, C, V and A are left to the editor.
    for (QAction *a : bearbeiten->actions())
        a->setShortcutContext(Qt::WidgetShortcut);  // the editor handles the keys
    // QTextEdit emits copyAvailable only when a selection appears or disappears, so both entries
    // need their starting state set by hand. From then on the signal's bool goes straight into
    // setEnabled.
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(wpt1, &QTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(wpt1, &QTextEdit::copyAvailable, copy, &QAction::setEnabled);
    bearbeiten->addSeparator();
    // Both entries open the same FindReplace; the argument chooses between searching only (false)
    // and replacing (true).
    acSuchen = action(bearbeiten, "acSuchen", QStringLiteral("&Suchen..."), QKeySequence(QStringLiteral("Ctrl+F")),
                      [this] { FindReplace(false); });
    acErsetzen = action(bearbeiten, "acErsetzen", QStringLiteral("Ersetzen..."), QKeySequence(QStringLiteral("Ctrl+H")),
                        [this] { FindReplace(true); });

    QMenu *ansicht = menu->addMenu(QStringLiteral("&Ansicht"));
    // The handler refers to acLayout, which is assigned only further down. That works because the
    // lambda captures this and reads the member when the entry is triggered, not when it is built.
    acNormal = action(ansicht, "acNormal", QStringLiteral("&Normal"), {}, [this] {
        // A checkable action toggles its own tick before triggered arrives, so choosing the entry
        // that is already ticked would clear it. Setting both ticks explicitly keeps exactly one
        // of the pair on after either handler.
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
    // setChecked does not emit triggered, so this shows the starting tick without running the
    // handler or changing the zoom. It follows setCheckable because only a checkable action can be
    // ticked.
    acLayout->setChecked(true);
    ansicht->addSeparator();
    // The handler flips the stored option rather than reading the tick. Since it hangs on
    // triggered and not on toggled, code that merely sets the tick does not flip the option again.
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
    // The status is refreshed only when the dialog returns true.
    acKopfFusszeile = action(ansicht, "acKopfFusszeile", QStringLiteral("Kopfzeile/Fußzeile"), {}, [this] {
        if (wp::headerFooterDialog(this, *wpt1))
            UpdateStatus();
    });
    ansicht->addSeparator();
    // Zoom entries as a table: positive values are percentages, negative ones select a zoom mode,
    // so a new percentage needs only another row.
    const struct {
        const char *name;
        const char *text;
        int zoom;  // -1 page width, -2 whole page
    } zooms[] = {{"acZoomBreite", "Seitenbreite", -1}, {"acZoomSeite", "ganze Seite", -2},
                 {"acZoom75", "75 %", 75},            {"acZoom100", "100 %", 100},
                 {"acZoom200", "200 %", 200}};
    for (const auto &z : zooms) {
        // The number is copied so that the lambda holds its own value; the table is local and is
        // gone when the menu is used.
        const int zoom = z.zoom;
        action(ansicht, z.name, QString::fromUtf8(z.text), {}, [this, zoom] {
            // The two markers must be tested before setZoom. For example, -2 selects WholePage,
            // while 75 matches neither marker and reaches setZoom(75).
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
        // 0x0C is the form feed character, which stands for the page break in the text. If the
        // editor does not accept the insertion, the pages are left as they are; otherwise they are
        // laid out again.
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
    // Each row pairs the visible label with the field name handed to InsertTextField. The labels
    // contain umlauts and are therefore read as UTF-8, whereas the field names are plain ASCII and
    // must stay so for QLatin1String.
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
        // These entries are added directly instead of through the action helper, so they have no
        // object name by which they could be found.
        QAction *a = textfeld->addAction(QString::fromUtf8(f.text));
        a->setToolTip(name);
        connect(a, &QAction::triggered, this, [this, name] { InsertTextField(name); });
        // The combined entry is slipped in right after the NEXTPAGE row, which makes it the fourth
        // in the submenu. Moving that row moves this entry along with it.
        if (name == QLatin1String("NEXTPAGE")) {
            QAction *von = textfeld->addAction(QStringLiteral("Seite n von z"));
            connect(von, &QAction::triggered, this, [this] {
                // Four insertions one after the other build the phrase, so their order is the
                // reading order: with page number 2 and a page count of 5 the text reads "Seite 2
                // von 5".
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
        // Cancelling leaves ok false, and confirming an empty box gives an empty name; neither
        // inserts anything. Any other name is passed on as typed, without being compared with the
        // table above.
        if (ok && !name.isEmpty())
            InsertTextField(name);
    });
    mnuEinfuegen->addSeparator();
    action(mnuEinfuegen, "acDatenfeld", QStringLiteral("Datenfeld..."), {}, [this] { ShowDataFieldPalette(); });
    action(mnuEinfuegen, "acFormularfeld", QStringLiteral("Formularfeld..."), {}, [this] { ShowFormFieldPalette(); });
    action(mnuEinfuegen, "acAnkreuzfelder", QStringLiteral("Ankreuzfelder..."), {}, [this] { ShowCheckBoxPalette(); });
    action(mnuEinfuegen, "acTabelleAnkreuzfelder", QStringLiteral("Tabelle mit Ankreuzfeldern einfügen..."), {}, [this] {
        // Field palettes are closed before this dialog opens, as in the other entries here that
        // begin with the same call.
        CloseFieldPalettes();
        ShowTabelleAnkreuzfelder(this, *wpt1);
        UpdateStatus();
    });
    action(mnuEinfuegen, "acTabelleZensuren", QStringLiteral("Tabelle mit Zensurenfeldern einfügen..."), {}, [this] {
        CloseFieldPalettes();
        // The status is refreshed only if the function reports true, unlike the check box table
        // above, where it is refreshed in any case.
        if (ShowNotentabelleInsert(this, *wpt1))
            UpdateStatus();
    });
    action(mnuEinfuegen, "acTextblockAuswahlfeld", QStringLiteral("Textblock-Auswahlfeld"), {},
           [this] { InsertTextBlockField(); });
    action(mnuEinfuegen, "acAuswahltext", QStringLiteral("Auswahltext..."), {}, [this] { InsertChoiceText(); });
    action(mnuEinfuegen, "acDokumentvariable", QStringLiteral("Dokumentvariable..."), {}, [this] {
        CloseFieldPalettes();
        // The modified flag is set by hand when the dialog returns true; a false result leaves the
        // flag as it was, so an unchanged text does not become a changed one.
        if (SetRTFVariableDialog(*wpt1))
            wpt1->setModified(true);
    });
    QMenu *bild = mnuEinfuegen->addMenu(QStringLiteral("&Bild..."));
    // The picture entries for the cursor position and for free placement call the same function
    // and pass the same FOpenDir; only the bool differs, false for the cursor position and true
    // for a movable picture.
    action(bild, "acBildCursor", QStringLiteral("an aktueller Cursorposition einfügen"), {},
           [this] { wp::insertPictureFile(this, *wpt1, false, FOpenDir); });
    action(bild, "acBildFrei", QStringLiteral("frei verschiebbar auf Seite einfügen"), {},
           [this] { wp::insertPictureFile(this, *wpt1, true, FOpenDir); });
    // The mouse position is read when the entry is chosen, in screen coordinates, so the picture
    // menu opens where the pointer is at that moment.
    action(bild, "acBildPosition", QStringLiteral("Bildposition und Textumbruch ändern"), {},
           [this] { wp::showPictureMenu(this, *wpt1, QCursor::pos()); });
    mnuEinfuegen->addSeparator();
    action(mnuEinfuegen, "acBriefkopf", QStringLiteral("Briefkopf..."), {}, [this] {
        if (ApplyLetterhead())
            wpt1->setModified(true);
    });
    action(mnuEinfuegen, "acSymbol", QStringLiteral("Symb&ol / Sonderzeichen..."), {},
           [this] { wp::symbolDialog(this, *wpt1); });
    // After the line is inserted the page layout is refreshed first and the repaint requested
    // second. The repaint goes to the viewport because a QTextEdit, being a scroll area, draws its
    // text there and not on the outer widget.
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
    // Page setup is the one entry in this menu that refreshes the pages itself, because paper size
    // and margins decide where pages break. It does so only when the dialog returns true.
    action(format, "acSeite", QStringLiteral("&Seite einrichten..."), {}, [this] {
        if (wp::pageSetupDialog(this, *wpt1))
            wpt1->refreshPages();
    });

    QMenu *extras = menu->addMenu(QStringLiteral("E&xtras"));
    acRechtschreibung = action(extras, "acRechtschreibung", QStringLiteral("&Rechtschreibprüfung"),
                               QKeySequence(Qt::Key_F7), [this] {
                                   // The wanted state comes from the editor and not from the tick,
                                   // which Qt has already toggled by now. The message appears only
                                   // when switching on fails; a failure while switching off stays
                                   // silent.
                                   const bool on = !wpt1->spellChecking();
                                   if (!wpt1->setSpellChecking(on) && on)
                                       ShowMessageDialog(this, QStringLiteral("Rechtschreibprüfung"),
                                                         QStringLiteral("Es ist kein deutsches Wörterbuch installiert."),
                                                         QStringLiteral("I"));
                                   // The tick is set to what the editor reports. If switching on
                                   // fails and the editor still reports false, the tick that Qt
                                   // had just set is taken away again.
                                   acRechtschreibung->setChecked(wpt1->spellChecking());
                               });
    acRechtschreibung->setCheckable(true);
    QMenu *bausteine = extras->addMenu(QStringLiteral("Textbausteine"));
    // Without a text module collection the entry is disabled, and its key with it, since a
    // disabled action does not react to its shortcut. The pointer is tested only now, so a
    // collection created later does not enable the entry by itself.
    action(bausteine, "acTextbausteinEinfuegen", QStringLiteral("Textbausteine einfügen..."), QKeySequence(Qt::Key_F12),
           [this] { InsertTextModule(); })
        ->setEnabled(gTextbausteine != nullptr);
    acTextbausteine = action(bausteine, "acTextbausteine", QStringLiteral("Textbausteine aus Tabelle auswählen..."),
                             QKeySequence(Qt::Key_F11), [this] {
                                 // The field at the cursor steers the selection: its name
                                 // determines the area of the collection and whether the dialog is
                                 // opened for a grade field. A field called "Note_Deutsch" has
                                 // "Note_" as its first five characters and passes true; "Name"
                                 // passes false.
                                 const QString field = wpt1->status().field;
                                 if (gTextbausteine)
                                     gTextbausteine->ABereich = TextModuleArea(field);
                                 ShowTBSelectZeugnis(this, wpt1, field.left(5) == QLatin1String("Note_"));
                             });
    acTextbausteine->setEnabled(gTextbausteine != nullptr);
    // The handler uses gTextbausteine without testing it and relies on the entry being disabled
    // when the pointer was null at build time. The collection must therefore outlive this menu.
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

// Builds the bar in three steps: create the buttons and the name label, connect them, then place
// them in the row. Placement follows the addWidget calls at the end, not the order of creation.
// The panel is a child of the window but is not added to an outer layout here.
void TfrmWPDBText::buildTopPanel()
{
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(6, 4, 6, 4);
    // Common path for the buttons: the icon comes from the desktop theme by name, and the panel
    // owns the button.
    auto button = [this](const char *name, const QString &icon, const QString &text, const QString &hint) {
        auto *b = new QToolButton(pnlTop);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon::fromTheme(icon));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        // The text decides the style: an empty one gives a button with only an icon, explained by
        // its tooltip, while "Formular" is shown beside its icon.
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btPrior = button("btPrior", QStringLiteral("go-previous"), QString(), QStringLiteral("vorheriger Schüler"));
    btNext = button("btNext", QStringLiteral("go-next"), QString(), QStringLiteral("nächster Schüler"));
    btSchuelerAuswahl = button("btSchuelerAuswahl", QStringLiteral("system-users"), QString(),
                               QStringLiteral("Schüler auswählen"));
    lbName = new QLabel(pnlTop);
    lbName->setObjectName(QStringLiteral("lbName"));
    // Plain text is forced because QLabel otherwise guesses the format and would interpret a name
    // that looks like markup instead of showing it literally.
    lbName->setTextFormat(Qt::PlainText);
    // font() yields a copy to work on, so nothing changes until setFont. The size is relative to
    // the label's own font: 10 points become 12.
    QFont f = lbName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbName->setFont(f);
    lbName->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so mouse events on the name reach the window through its
    // event filter; the hand cursor marks the label as clickable.
    lbName->installEventFilter(this);
    btFormular = button("btFormular", QStringLiteral("document-new"), QStringLiteral("Formular"),
                        QStringLiteral("Neues Dokument aus der Formularsammlung (rechte Maustaste: Formular neu laden)"));
    // clicked reports only the left button, so the right click promised in the tooltip has to come
    // through the event filter.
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

    // The argument is the direction, false for back and true for forward. The lambdas supply it so
    // that the checked flag carried by clicked is not taken for the direction.
    connect(btPrior, &QToolButton::clicked, this, [this] { MovePupil(false); });
    connect(btNext, &QToolButton::clicked, this, [this] { MovePupil(true); });
    connect(btSchuelerAuswahl, &QToolButton::clicked, this, &TfrmWPDBText::SelectPupil);
    connect(btFormular, &QToolButton::clicked, this, &TfrmWPDBText::NewText);
    connect(btDokOeffnen, &QToolButton::clicked, this, &TfrmWPDBText::OpenFromCollection);
    connect(btDokSpeichern, &QToolButton::clicked, this, [this] { SaveToCollection(); });
    connect(btDrucken, &QToolButton::clicked, this, &TfrmWPDBText::Print);
    connect(btPDF, &QToolButton::clicked, this, [this] { ExportPDF(); });
    // The button triggers the menu action instead of repeating its handler, so area and grade
    // field are worked out in one place. The action must already exist here.
    connect(btTextbausteine, &QToolButton::clicked, acTextbausteine, &QAction::trigger);
    // The state is copied once. Code that enables or disables the action later must do the same
    // for the button.
    btTextbausteine->setEnabled(acTextbausteine->isEnabled());
    connect(btZoomSeite, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage); });
    connect(btZoomBreite, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth); });
    connect(btZoom100, &QToolButton::clicked, this, [this] { wpt1->setZoom(100); });
    connect(btFelder, &QToolButton::clicked, this, [this] {
        // The click has already toggled the button itself; the handler flips the stored option
        // separately and lets UpdateView apply it.
        WPTAnsichtOptionen.ShowFields = !WPTAnsichtOptionen.ShowFields;
        UpdateView();
    });
    connect(btFormularmodus, &QToolButton::clicked, this, [this] {
        // The current view decides, not the button's pressed state: from vmFormular it goes back
        // to vmNormal, and from any other view it goes to vmFormular.
        SetView(FView == TViewMode::vmFormular ? TViewMode::vmNormal : TViewMode::vmFormular);
    });

    row->addWidget(btPrior);
    row->addWidget(btNext);
    row->addWidget(btSchuelerAuswahl);
    row->addSpacing(8);
    row->addWidget(lbName);
    // The stretch takes up the spare width, which keeps the pupil controls and the name on the
    // left and pushes the buttons that follow to the right edge.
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

