// The sheets of the main window's page control (start page, pupil list,
// report-card selection, school overview, help) and its status bar.
#include "app/fmain.h"

#include "app/fmainGrids.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/RichHint.h"
#include "platform/ui/StatusPanel.h"
#include "platform/ui/PlainText.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The object name is more than decoration: buildSheets and the school sheet fetch widgets again
// with findChild, so a renamed label or button is no longer found there. Without the text argument
// the label starts out blank.
QLabel *label(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Leaving out the icon argument gives a button with text only, at the style's own icon size. The
// parent owns the button, so callers may drop the returned pointer.
QPushButton *flatButton(QWidget *parent, const QString &name, const QString &text,
                        const QString &icon = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        b->setIcon(ui::themeIcon(icon));
        b->setIconSize(QSize(22, 22));
    }
    return b;
}

// A sheet whose top is a title band; the band's row takes the title and the class choice.
struct TTitledSheet {
    // The parts of one sheet as plain pointers; the struct owns nothing. The title frame and both
    // layouts hang below page, so deleting page deletes them too.
    QWidget *page;
    QVBoxLayout *col;
    QFrame *title;
    QHBoxLayout *row;
};

// The title frame is a child of page but is not placed in col yet. The caller has to do that, and
// the order of its col->addWidget calls is the order on screen from top to bottom. The page has no
// parent until buildSheets adds it to FPages.
TTitledSheet titledSheet(const QString &pageName, const QString &titleName)
{
    auto *page = new QWidget;
    page->setObjectName(pageName);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *title = new QFrame(page);
    title->setObjectName(titleName);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(12, 6, 10, 6);
    return {page, col, title, row};
}

// The class choice of a sheet's title band, in bold.
QComboBox *classChoice(QWidget *parent, const QString &name, const QString &tip)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(140);
    // A copy of the widget's font is changed and set again, so family and size stay as they were
    // and only the weight differs.
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setToolTip(tip);
    return box;
}

} // namespace

// Builds the page from a centred frame between two stretches. The spare height is split 2 to 3, so
// with 500 pixels left over, 200 go above the frame and 300 below, and it sits a little above the
// middle.
QWidget *TfrmMain::buildStartPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsStart"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(2);
    auto *pnStart = new QFrame(page);
    pnStart->setObjectName(QStringLiteral("pnStartseite"));
    auto *col = new QVBoxLayout(pnStart);
    col->setSpacing(14);
    auto *im = new QLabel(pnStart);
    im->setObjectName(QStringLiteral("ImStartseite"));
    im->setPixmap(ui::themeIcon(QStringLiteral("institution")).pixmap(72, 72));
    im->setAlignment(Qt::AlignCenter);
    im->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form has to watch the picture's mouse events through
    // its event filter.
    im->installEventFilter(this);
    col->addWidget(im);
    // gProg may still be null here; the title then comes from ZLProgName() instead of the program
    // object.
    auto *title = label(pnStart, QStringLiteral("lbStartTitel"), gProg ? gProg->PName : ZLProgName());
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *choose = new QPushButton(ui::themeIcon(QStringLiteral("document-open")),
                                   QStringLiteral("  Schule auswählen"), pnStart);
    choose->setObjectName(QStringLiteral("btDBAuswahl"));
    choose->setDefault(true);
    connect(choose, &QPushButton::clicked, this, &TfrmMain::acDBSelectExecute);
    col->addWidget(choose, 0, Qt::AlignHCenter);

    auto *last = new QFrame(pnStart);
    last->setObjectName(QStringLiteral("pnLastFile"));
    last->setCursor(Qt::PointingHandCursor);
    last->setMinimumWidth(320);
    auto *row = new QHBoxLayout(last);
    auto *lastIcon = new QLabel(last);
    lastIcon->setObjectName(QStringLiteral("imLasftFileOpen"));
    lastIcon->setPixmap(ui::themeIcon(QStringLiteral("document-open-recent")).pixmap(22, 22));
    row->addWidget(lastIcon);
    auto *lastLabel = label(last, QStringLiteral("lbLastFileName"));
    lastLabel->setToolTip(QStringLiteral("Zuletzt verwendete Schule öffnen"));
    row->addWidget(lastLabel, 1);
    // Qt delivers a mouse event first to the innermost widget under the pointer, so the filter
    // sits on the frame and on both children. The casts give the braced list one common element
    // type, without which the loop would not compile.
    for (QWidget *w :
         {static_cast<QWidget *>(last), static_cast<QWidget *>(lastIcon), static_cast<QWidget *>(lastLabel)})
        w->installEventFilter(this);
    col->addWidget(last, 0, Qt::AlignHCenter);
    outer->addWidget(pnStart, 0, Qt::AlignHCenter);
    outer->addStretch(3);
    return page;
}

// Fills the title band from left to right: the heading, a stretch that pushes the rest to the
// right edge, then the class choice. The grid over FSchueler goes below the band.
QWidget *TfrmMain::buildSchuelerSheet()
{
    const auto [page, col, title, row] =
        titledSheet(QStringLiteral("tbsSchueler"), QStringLiteral("pnTitelSchueler"));
    row->addWidget(label(title, QStringLiteral("lbTitelSchueler"), QStringLiteral("Schüler")));
    row->addStretch(1);
    row->addWidget(label(title, QStringLiteral("lbKlasseSchueler"), QStringLiteral("Klasse ")));
    FKlasseSchueler = classChoice(
        title, QStringLiteral("cbKlasseSchueler"),
        QStringLiteral("Schüler auswählen\n\nM = alle markierten Schüler\n       (Spalte [M] angekreuzt)\n\n"
                       "AB = alle abgegangenen Schüler\n         (Klasse = <AB>)"));
    // QComboBox emits activated only when the user picks an entry, not when code changes the
    // current index. Refilling or presetting the box therefore does not run SetKlassenFilter,
    // while picking the same class again does.
    connect(FKlasseSchueler, &QComboBox::activated, this,
            [this] { SetKlassenFilter(FKlasseSchueler->currentText()); });
    row->addWidget(FKlasseSchueler);
    col->addWidget(title);
    FGridSchueler = buildGrid(QStringLiteral("dbgDaten"), FSchueler);
    // Selected pupils are dragged into the groups window.
    FGridSchueler->setDragEnabled(true);
    // DragOnly also makes the grid refuse drops, so nothing can be dropped back onto the pupil
    // list.
    FGridSchueler->setDragDropMode(QAbstractItemView::DragOnly);
    // A Qt item view clears or removes the dragged rows after a drag that ends as a move.
    // Proposing a copy keeps the pupils in this list.
    FGridSchueler->setDefaultDropAction(Qt::CopyAction);
    col->addWidget(FGridSchueler, 1);
    // Keeps the title at the top while the grid is hidden (no pupils yet).
    col->addStretch(0);
    return page;
}

// Stacks four parts below each other: title band, hint bar, the panel for the case without report
// cards, and the grid. Only the hint bar is hidden here.
QWidget *TfrmMain::buildZeugnisSheet()
{
    const auto [page, col, title, row] =
        titledSheet(QStringLiteral("tbsZeugnis"), QStringLiteral("pnTitelZeugnis"));
    row->addWidget(label(title, QStringLiteral("lbTitelZeugnisse")));
    row->addStretch(1);
    auto *halbjahr = flatButton(title, QStringLiteral("btZeugnisHalbjahr"),
                                QStringLiteral("Halbjahr wechseln"), QStringLiteral("view-calendar-holiday"));
    halbjahr->setToolTip(QStringLiteral(
        "Aktuelles Halbjahr auswählen\n\nDie Datenbank enthält die Zeugnisses aller Schuljahre.\n"
        "Angezeigt werden immer die Zeugnisse des aktuellen Halbjahres."));
    // The same command also sits behind btKeinZeugnisSchuldaten further down and
    // btSchuleSchuldaten on the school sheet, so a changed command name has to be changed in all
    // three places.
    bindCommand(halbjahr, QStringLiteral("acSchuldaten"));
    row->addWidget(halbjahr);
    row->addSpacing(12);
    row->addWidget(label(title, QStringLiteral("lbKlasseZeugnis"), QStringLiteral("Klasse ")));
    FKlasseZeugnis = classChoice(
        title, QStringLiteral("cbKlasseZeugnis"),
        QStringLiteral(
            "Zeugnisse auswählen\n\nM = alle markierten Zeugnisse \n       (Spalte [M] angekreuzt)"));
    connect(FKlasseZeugnis, &QComboBox::activated, this, &TfrmMain::cbKlasseZeugnisClick);
    row->addWidget(FKlasseZeugnis);
    col->addWidget(title);

    auto *hint = new QFrame(page);
    hint->setObjectName(QStringLiteral("pnHinweisZeugnisAnzahl"));
    auto *hintRow = new QHBoxLayout(hint);
    auto *hintPicture = new QLabel(hint);
    hintPicture->setObjectName(QStringLiteral("imHinweisZeugnisAnzahl"));
    hintPicture->setPixmap(ui::themeIcon(QStringLiteral("document-new")).pixmap(32, 32));
    hintRow->addWidget(hintPicture);
    QLabel *hintText = label(hint, QStringLiteral("lbHinweisZeugnisseAnzahl"));
    hintRow->addWidget(hintText, 1);
    // A click on the hint creates the missing report cards.
    for (QWidget *clickable : {static_cast<QWidget *>(hintPicture), static_cast<QWidget *>(hintText)}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    // The selector names the frame's own id, so the background rule applies to this frame and not
    // to the picture and text inside it.
    hint->setStyleSheet(QStringLiteral("#pnHinweisZeugnisAnzahl { background: #fff4c2; }"));
    hint->hide();
    col->addWidget(hint);

    auto *none = new QFrame(page);
    none->setObjectName(QStringLiteral("pnKeinZeugnis"));
    auto *noneCol = new QVBoxLayout(none);
    noneCol->setContentsMargins(40, 30, 40, 30);
    noneCol->setSpacing(12);
    noneCol->addWidget(label(none, QStringLiteral("lbZeugnisTitel")));
    auto *text = label(
        none, QStringLiteral("lbKeinZeugnisText"),
        QStringLiteral(
            "Vor dem Zeugnisschreiben müssen die Zeugnisse für das aktuelle Halbjahr angelegt werden.\n"
            "Dabei werden die Zeugnisformulare für die einzelnen Schüler festgelegt.\n\n"
            "Wählen Sie zunächst das richtige Halbjahr aus und klicken Sie dann\n"
            "auf \"[+] Zeugnisse anlegen\", um Zeugnisse klassenweise oder für einzelne Schüler "
            "anzulegen.\n\n"
            "Die Schüler müssen vorher im Bereich \"Schüler\" eingetragen sein. Bitte kontrollieren Sie vor "
            "dem Anlegen der Zeugnisse, ob die Schülerdaten vollständig sind und alle den richtigen Klassen "
            "zugeordnet sind. (Nach Schuljahreswechsel Versetzung ausführen und neue Schüler einfügen)"));
    // Word wrap and the maximum width work together: long paragraphs break at 720 pixels at the
    // latest, while the line breaks written in the text are kept.
    text->setWordWrap(true);
    text->setMaximumWidth(720);
    noneCol->addWidget(text);
    // One row per step button. An empty command means that the button runs no command but switches
    // to the pupil sheet, as step 2 does; steps 1 and 3 pass their command to bindCommand.
    const struct {
        const char *step, *name, *text, *icon, *command;
    } steps[] = {{"1.", "btKeinZeugnisSchuldaten", " Aktuelles Halbjahr auswählen", "view-calendar-holiday",
                  "acSchuldaten"},
                 {"2.", "btKeinZeugnisSchuelerdaten", "Schülerdaten eingeben/ändern", "system-users", ""},
                 {"3.", "btKeinZeugnisNeueZeugnisseAnlegen", "Neue Zeugnisse anlegen", "document-new",
                  "btZeugnisNeuKlasse"}};
    for (const auto &s : steps) {
        auto *stepRow = new QHBoxLayout;
        stepRow->addWidget(new QLabel(QLatin1String(s.step), none));
        // The caption contains umlauts and must be read as UTF-8; read as Latin-1, the two bytes
        // of "ü" would become two wrong characters. The object and icon names are plain ASCII,
        // where both readings agree.
        auto *b = flatButton(none, QLatin1String(s.name), QString::fromUtf8(s.text), QLatin1String(s.icon));
        // Tests the first character, so the field must be an empty string and never a null
        // pointer.
        if (*s.command) {
            bindCommand(b, QString::fromLatin1(s.command));
        } else {
            connect(b, &QPushButton::clicked, this, [this] { FRibbon->setCurrentPage(mainpage::Schueler); });
        }
        stepRow->addWidget(b);
        stepRow->addStretch(1);
        // The step row has no parent until this call, which hands it to noneCol. Its widgets
        // already belong to the panel.
        noneCol->addLayout(stepRow);
    }
    noneCol->addStretch(1);
    col->addWidget(none, 1);
    // Grid and panel both have stretch factor 1, so they would share the free height equally if
    // both were visible at once.
    FGridZeugnisse = buildGrid(QStringLiteral("dbgZeugnisse"), FZeugnisse);
    col->addWidget(FGridZeugnisse, 1);
    return page;
}

// Creates the buttons from a table first and attaches their actions afterwards by looking them up
// by name. The four labels at the top start without text.
QWidget *TfrmMain::buildSchuleSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsSchule"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(40, 30, 40, 30);
    col->setSpacing(6);
    col->addWidget(label(page, QStringLiteral("lbSchulname")));
    col->addWidget(label(page, QStringLiteral("lbSchuleLand")));
    col->addSpacing(8);
    col->addWidget(label(page, QStringLiteral("lbSchuljahr")));
    col->addWidget(label(page, QStringLiteral("lbZeugnisausgabe")));
    col->addSpacing(24);
    // The names here must match the findChild calls below exactly: a lookup that finds nothing
    // returns a null pointer, and the results are used directly.
    const struct {
        const char *name, *text, *icon;
    } buttons[] = {{"btSchuleSchuldaten", " 1.  Schuldaten anpassen   ", "institution"},
                   {"btSchuleSchueler", " 2.  Schülerdaten eingeben", "system-users"},
                   {"btSchuleZeugnisse", " 3.  Zeugnisse schreiben     ", "document-preview"},
                   {"btSchuleHilfe", "Hilfe", "help-whatsthis"},
                   {"btNotensammlung", "Notensammlung Fachlehrer", "financial-list"}};
    for (const auto &b : buttons) {
        auto *button =
            flatButton(page, QLatin1String(b.name), QString::fromUtf8(b.text), QLatin1String(b.icon));
        col->addWidget(button, 0, Qt::AlignLeft);
    }
    auto *schuldaten = page->findChild<QPushButton *>(QStringLiteral("btSchuleSchuldaten"));
    schuldaten->setToolTip(
        QStringLiteral("1. Schritt: \nAllgemeine Schuldaten eingeben\nund aktuelles Halbjahr festlegen"));
    bindCommand(schuldaten, QStringLiteral("acSchuldaten"));
    connect(page->findChild<QPushButton *>(QStringLiteral("btSchuleSchueler")), &QPushButton::clicked, this,
            [this] { FRibbon->setCurrentPage(mainpage::Schueler); });
    connect(page->findChild<QPushButton *>(QStringLiteral("btSchuleZeugnisse")), &QPushButton::clicked, this,
            [this] { FRibbon->setCurrentPage(mainpage::Zeugnis); });
    // For these two buttons the command has the same name as the button itself, so one string
    // serves both the lookup and the binding.
    for (const char *n : {"btSchuleHilfe", "btNotensammlung"})
        bindCommand(page->findChild<QPushButton *>(QLatin1String(n)), QString::fromLatin1(n));
    page->findChild<QPushButton *>(QStringLiteral("btNotensammlung"))
        ->setToolTip(QStringLiteral("Noteneingabe Fachlehrer"));
    col->addStretch(1);
    return page;
}

// Captions stand in column 0 and values or buttons in column 1, which takes the spare width. Row 6
// holds no widget and takes the spare height, which keeps the filled rows at the top.
QWidget *TfrmMain::buildHilfeSheet()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsHilfe"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Datenbank:"), page), 0, 0);
    auto *db = label(page, QStringLiteral("lbHilfeDatenbank"));
    // Lets the user mark the database text with the mouse in order to copy it.
    db->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(db, 0, 1);
    grid->addWidget(label(page, QStringLiteral("lbHilfeProgVersion")), 1, 1);
    grid->addWidget(label(page, QStringLiteral("lbHilfeOSName")), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("1. Hilfe bei Fehlern:"), page), 4, 0);
    auto *backup =
        flatButton(page, QStringLiteral("btHilfeDatensicherung"),
                   QStringLiteral("Daten sichern / reparieren"), QStringLiteral("document-save-all"));
    bindCommand(backup, QStringLiteral("acBackup"));
    grid->addWidget(backup, 4, 1, Qt::AlignLeft);
    auto *site =
        label(page, QStringLiteral("lbZLSHilfeseite"),
              QStringLiteral("<a href=\"%1\">%2</a>").arg(ZLHelpSiteUrl(), QUrl(ZLHelpSiteUrl()).host()));
    ui::markOwnRichText(site);
    // With external links enabled, QLabel would open the address itself and not emit
    // linkActivated, and the handler below would never run.
    site->setOpenExternalLinks(false);
    // gProg is checked at the moment of the click, and without it the click does nothing. The page
    // part is appended with no separator, so the address from ZLHelpSiteUrl() has to end in a
    // slash.
    connect(site, &QLabel::linkActivated, this, [](const QString &url) {
        if (gProg)
            gProg->StartURL(url + QStringLiteral("index.php?action=show&cat=2"));
    });
    grid->addWidget(site, 5, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
    return page;
}

// The order of the calls fixes the page indexes: starting from an empty FPages, the start page is
// 0, pupils 1, report cards 2, school 3, tbsNotensammlung 4 and help 5. A sheet inserted in
// between shifts all later ones.
void TfrmMain::buildSheets()
{
    FPages->addWidget(buildStartPage());
    FPages->addWidget(buildSchuelerSheet());
    FPages->addWidget(buildZeugnisSheet());
    FPages->addWidget(buildSchuleSheet());
    // Added as a bare widget without layout or content; it keeps index 4 occupied, in front of the
    // help sheet.
    auto *noten = new QWidget;
    noten->setObjectName(QStringLiteral("tbsNotensammlung"));
    FPages->addWidget(noten);
    FPages->addWidget(buildHilfeSheet());
    // The search starts at the form, so it can find these labels only after their sheets have been
    // added above. Each name must exist, because the result is used without a null check.
    for (const char *n : {"lbSchulname", "lbSchuljahr", "lbZeugnisausgabe", "lbSchuleLand", "lbTitelSchueler",
                          "lbTitelZeugnisse"})
        findChild<QLabel *>(QLatin1String(n))->installEventFilter(this);
}

void TfrmMain::buildStatusBar()
{
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // The position in this table is the panel's index in FPanels and the number in its object
    // name, StatusPanel0 to StatusPanel4. The loop below counts to 5, so a change in the number of
    // rows needs the same change there.
    const struct {
        ui::StatusPanel::Kind kind;
        int width;
        Qt::Alignment align;
    } panels[] = {{ui::StatusPanel::Kind::Label, 80, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Label, 100, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Button, 100, Qt::AlignCenter},
                  {ui::StatusPanel::Kind::Button, 300, Qt::AlignLeft | Qt::AlignVCenter},
                  {ui::StatusPanel::Kind::Label, 50, Qt::AlignRight | Qt::AlignVCenter}};
    for (int i = 0; i < 5; ++i) {
        FPanels[i] =
            new ui::StatusPanel(QStringLiteral("StatusPanel%1").arg(i), panels[i].kind, panels[i].width, bar);
        FPanels[i]->setAlignment(panels[i].align);
        FPanels[i]->addTo(bar);
        // Only the panels 2 and 3 are buttons. The lambda copies i, so each one reports its own
        // index, for example statusPanelClicked(3) for the wide panel, even though the loop has
        // long ended by then.
        if (panels[i].kind == ui::StatusPanel::Kind::Button)
            connect(FPanels[i], &ui::StatusPanel::clicked, this, [this, i] { statusPanelClicked(i); });
    }
    ui::setRichHint(FPanels[3], QStringLiteral("Schüler sortiert nach..."),
                    {QStringLiteral("Anklicken, um Schülerreihenfolge zu ändern")});
}
