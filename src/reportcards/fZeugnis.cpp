/*
 * Runs the window in which one report card is viewed, edited, saved and walked through a class.
 * Loading reads a row of Zeugnisse into the shared gZeugnis, its pupil into gSchueler and its
 * document into the editor; the field list is then rebuilt from that document, and from list,
 * locks and settings comes the lock state that decides which commands are offered. Changing cards
 * and closing first pass CheckSave, which stores or drops pending edits. Saving hands over
 * FGeladen, the bytes as they were loaded, beside the new ones, so a load must come before a save
 * and a successful save renews that copy. Header data goes from document to gZeugnis to a dialog
 * and back into the document, and reaches the database with the next save.
 */
#include "reportcards/fZeugnis.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLEinstellungen.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ScrollRow.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Spelling.h"
#include "platform/wp/Tables.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnisDialoge.h"
#include "reportcards/fZeugnisdaten.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

// Shared by the whole program and put back to false in the constructor of each card window, so a
// value set while one window was open does not carry over into the next.
bool gFormularschutzAus = false;

// The library is static: its resources are registered by name before first use.
static void initZeugnisResources()
{
    // Q_INIT_RESOURCE declares a function of the global namespace and so cannot stand inside a
    // namespace; that is why this helper is a static function outside the anonymous one below.
    Q_INIT_RESOURCE(kv_zeugnis);
}

namespace {
QPushButton *knopf(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    return ZLButton(text, QLatin1String(name), parent, hint);
}
} // namespace

// The name of the field whose content holds pos, or an empty string outside of fields. Both ends
// count: with content from 10 to 15, position 15, the cursor right behind the last character,
// still belongs to the field, and 16 no longer does.
QString ZeugnisFeldAn(QTextDocument *text, int pos)
{
    for (const wp::Range &r : wp::ranges(text, wp::RangeType::Field)) {
        if (pos >= r.contentStart() && pos <= r.contentEnd())
            return r.name;
        // Needs the ranges in ascending order of their start: once a field begins behind pos, no
        // later one can hold it.
        if (r.start > pos)
            break;
    }
    return {};
}

namespace {
// The editor's page-width zoom follows from its size, which the layouts give it only
// when the window shows. Given before the card is loaded (the caller has placed and
// sized the window), the card is laid out once, at its zoom, and not again when the
// window shows.
void editorGroesseSetzen(QWidget *fenster, wp::Editor *editor)
{
    // Polished first: the style's frames and margins are part of the sizes.
    fenster->ensurePolished();
    // activate() carries out a pending layout at once instead of waiting for the event loop, so
    // the splitter has its final size before it is asked to share it out.
    if (fenster->layout())
        fenster->layout()->activate();
    // Passes the splitter's new size on to its panes; the step after this one needs the pane's
    // contents rectangle to be right.
    if (auto *split = fenster->findChild<QSplitter *>(QStringLiteral("Splitter1")))
        split->refresh();
    // The editor lies in a layout of its own inside the splitter's pane. Setting that layout's
    // geometry directly sizes the editor without waiting for the pane's resize event.
    if (QWidget *mitte = editor->parentWidget(); mitte && mitte->layout())
        mitte->layout()->setGeometry(mitte->contentsRect());
    // The zoom of that size while the editor is still empty.
    editor->setZoomMode(editor->zoomMode());
}
} // namespace

TfrmZeugnis::Services &TfrmZeugnis::services()
{
    // One set of callbacks for the whole process, created on first use. Some may stay empty: the
    // buttons for notes, grade overview and grade collection are shown only when their callback is
    // set, and the notes handler tests its own again before the call.
    static Services s;
    return s;
}

TfrmZeugnis::TfrmZeugnis(db::Connection &c, QWidget *owner) : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("frmZeugnis"));
    setWindowTitle(QStringLiteral("Zeugnis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    gFormularschutzAus = false;
    // The comma expression registers the resources once per process, when the first window is
    // built, however many windows follow.
    static const bool registriert = (initZeugnisResources(), true);
    Q_UNUSED(registriert);
    aufbauen();
    resize(1000, 760);
}

// The child widgets are deleted by the base class destructor, when this class's own members are
// already gone. A slot run by the editor at that point would work on destroyed members, so its
// connections to the window are cut here.
TfrmZeugnis::~TfrmZeugnis()
{
    // The editor still moves its cursor while it is taken down: nothing of the window answers any more.
    wpt1->disconnect(this);
}

wp::Editor *TfrmZeugnis::editor() const
{
    return wpt1;
}

// Creates the widgets from top to bottom and connects them afterwards. Which of them show is not
// settled here but in Vorbereiten, navigationZeigen and UpdateLockState, so a new button that
// depends on the card's state also needs its line in UpdateLockState.
void TfrmZeugnis::aufbauen()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Top panel: the pupil, walking, archive note, view.
    auto *top = new QHBoxLayout;
    btPrior = knopf(this, "btPrior", QStringLiteral("<"), QStringLiteral("vorheriges Zeugnis"));
    btNext = knopf(this, "btNext", QStringLiteral(">"), QStringLiteral("n\u00E4chstes Zeugnis"));
    btSIDAuswahl = knopf(this, "btSIDAuswahl", QStringLiteral("Zeugnis ausw\u00E4hlen"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    // Names come from the database; as plain text, characters such as < or & appear as they were
    // typed and are not read as markup.
    lbName->setTextFormat(Qt::PlainText);
    QFont f = lbName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbName->setFont(f);
    // The lock symbol the lists show, not a character most fonts lack.
    imLock = new QLabel(this);
    imLock->setPixmap(ui::themeIcon(QStringLiteral("object-locked")).pixmap(20, 20));
    imLock->setObjectName(QStringLiteral("imLock"));
    imLock->setToolTip(QStringLiteral("Sch\u00FCler gesperrt - Daten k\u00F6nnen nicht ver\u00E4ndert werden"));
    lbArchiv = new QLabel(this);
    lbArchiv->setObjectName(QStringLiteral("lbArchiv"));
    lbArchiv->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    btShowFelder = knopf(this, "btShowFelder", QStringLiteral("Felder"), QStringLiteral("Datenfelder anzeigen"));
    btShowFelder->setCheckable(true);
    btFormularschutz = knopf(this, "btFormularschutz", QStringLiteral("Formularschutz"),
                             QStringLiteral("Formularschutz ein-/ausschalten"));
    btFormularschutz->setCheckable(true);
    btZoom100 = knopf(this, "btZoom100", QStringLiteral("100%"), QStringLiteral("Zoom 100%"));
    btZoomSeitenbreite = knopf(this, "btZoomSeitenbreite", QStringLiteral("Seitenbreite"), QStringLiteral("Zoom Seitenbreite"));
    btZoomGanzeSeite = knopf(this, "btZoomGanzeSeite", QStringLiteral("Ganze Seite"), QStringLiteral("Zoom ganze Seite"));
    // On a narrow screen the pupil's row scrolls sideways; the view buttons stay in sight.
    auto *schueler = new ui::ScrollRow(this);
    schueler->setObjectName(QStringLiteral("pnSchueler"));
    // The list needs one common element type, and btPrior is a button while lbName is a label,
    // hence the casts to QWidget.
    for (QWidget *wdg : {static_cast<QWidget *>(btPrior), static_cast<QWidget *>(btNext),
                         static_cast<QWidget *>(btSIDAuswahl), static_cast<QWidget *>(lbName),
                         static_cast<QWidget *>(imLock), static_cast<QWidget *>(lbArchiv)})
        schueler->row()->addWidget(wdg);
    schueler->row()->addStretch();
    top->addWidget(schueler, 1);
    for (QPushButton *b : {btShowFelder, btFormularschutz, btZoom100, btZoomSeitenbreite, btZoomGanzeSeite})
        top->addWidget(b);
    layout->addLayout(top);

    // Middle: field list beside the editor, half-year tabs under it.
    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    pnFeldliste = new QWidget(split);
    pnFeldliste->setObjectName(QStringLiteral("pnFeldliste"));
    // A width of its own: the list's scroll bar, which comes with the first card,
    // does not take its room from the editor (which would change its zoom).
    pnFeldliste->setMinimumWidth(120);
    auto *fl = new QVBoxLayout(pnFeldliste);
    fl->setContentsMargins(0, 0, 0, 0);
    lbxFeldliste = new QListWidget(pnFeldliste);
    lbxFeldliste->setObjectName(QStringLiteral("lbxFeldliste"));
    lbxFeldliste->setContextMenuPolicy(Qt::CustomContextMenu);
    fl->addWidget(lbxFeldliste);
    lbTBSammlung = new QLabel(pnFeldliste);
    lbTBSammlung->setObjectName(QStringLiteral("lbTBSammlung"));
    fl->addWidget(lbTBSammlung);
    auto *mitte = new QWidget(split);
    auto *ml = new QVBoxLayout(mitte);
    ml->setContentsMargins(0, 0, 0, 0);
    wpt1 = new TZeugnisEditor(this, mitte);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    wpt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wpt1->setContextMenuPolicy(Qt::CustomContextMenu);
    ml->addWidget(wpt1, 1);
    tabHJ = new QTabBar(mitte);
    tabHJ->setObjectName(QStringLiteral("tabHJ"));
    tabHJ->setShape(QTabBar::RoundedSouth);
    ml->addWidget(tabHJ);
    split->addWidget(pnFeldliste);
    split->addWidget(mitte);
    // Index 1 is the editor's pane, added after the field list. Only it has a stretch factor, so
    // extra width goes to the card and the list keeps its own.
    split->setStretchFactor(1, 1);
    // The two sizes add up to the 1000 pixels the constructor gives the window; at another width
    // the splitter uses them as relative weights.
    split->setSizes({150, 850});
    layout->addWidget(split, 1);
    auto *werkzeuge = new ui::ScrollRow(this);
    pnWerkzeugleiste = new QWidget(werkzeuge);
    pnWerkzeugleiste->setObjectName(QStringLiteral("pnWerkzeugleiste"));
    schnelleingabeAufbauen(pnWerkzeugleiste);
    werkzeuge->row()->addWidget(pnWerkzeugleiste);
    layout->addWidget(werkzeuge);

    // Bottom panel: card commands left, output and closing right.
    auto *bottom = new QHBoxLayout;
    btFormular = knopf(this, "btFormular", QStringLiteral("Formular"),
                       QStringLiteral("Zeugnisformular f\u00FCr den aktuellen Sch\u00FCler neu anlegen"));
    btZeugnisDelete = knopf(this, "btZeugnisDelete", QStringLiteral("L\u00F6schen"), QStringLiteral("aktuelles Zeugnis l\u00F6schen"));
    btUebernehmen = knopf(this, "btUebernehmen", QStringLiteral("\u00DCbernehmen"),
                          QStringLiteral("Zeugniseintr\u00E4ge aus dem vorherigen Halbjahr \u00FCbernehmen"));
    btImportNotensammlung = knopf(this, "btImportNotensammlung", QStringLiteral("Notensammlung"),
                                  QStringLiteral("Fachnoten aus Notensammlung einlesen"));
    btZeugnisdaten = knopf(this, "btZeugnisdaten", QStringLiteral("Kopf-/Fu\u00DFteil \u00E4ndern"));
    btTextbausteine = knopf(this, "btTextbausteine", QStringLiteral("Textbausteine"));
    btAlleZeugnisse = knopf(this, "btAlleZeugnisse", QStringLiteral("Alle Zeugnisse"),
                            QStringLiteral("Eintrag in alle Zeugnisse der Klasse einf\u00FCgen"));
    btZensurenuebersicht = knopf(this, "btZensurenuebersicht", QStringLiteral("Zensuren\u00FCbersicht"));
    btNotiz = knopf(this, "btNotiz", QStringLiteral("Notizen"));
    pnDurchschnitt = new QWidget(this);
    pnDurchschnitt->setObjectName(QStringLiteral("pnDurchschnitt"));
    auto *dl = new QHBoxLayout(pnDurchschnitt);
    dl->setContentsMargins(6, 0, 6, 0);
    lbDurchschnittsnote = new QLabel(pnDurchschnitt);
    lbDurchschnittsnote->setObjectName(QStringLiteral("lbDurchschnittsnote"));
    lbDurchschnittsnote->setToolTip(QStringLiteral("Anzeige Durchschnittsnoten anpassen"));
    dl->addWidget(lbDurchschnittsnote);
    btHilfsfunktionen = knopf(this, "btHilfsfunktionen", QStringLiteral("Hilfsfunktionen"));
    btPrint = knopf(this, "btPrint", QStringLiteral("Drucken"), QStringLiteral("Zeugnis drucken"));
    btPDF = knopf(this, "btPDF", QStringLiteral("PDF"));
    btSpeichern = knopf(this, "btSpeichern", QStringLiteral("Speichern"));
    btClose = knopf(this, "btClose", QStringLiteral("Schlie\u00DFen"));
    // The card commands scroll sideways where the window is narrow; printing, saving
    // and closing stay in sight on every screen.
    auto *befehle = new ui::ScrollRow(this);
    befehle->setObjectName(QStringLiteral("pnBefehle"));
    for (QPushButton *b : {btFormular, btZeugnisDelete, btUebernehmen, btImportNotensammlung, btZeugnisdaten,
                           btTextbausteine, btAlleZeugnisse, btZensurenuebersicht, btNotiz})
        befehle->row()->addWidget(b);
    befehle->row()->addWidget(pnDurchschnitt);
    befehle->row()->addStretch();
    bottom->addWidget(befehle, 1);
    for (QPushButton *b : {btHilfsfunktionen, btPrint, btPDF, btSpeichern, btClose})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    connect(btAlleZeugnisse, &QPushButton::clicked, this, [this] { EintragAlleZeugnisse(); });
    connect(btZensurenuebersicht, &QPushButton::clicked, this, [this] { Zensurenuebersicht(); });
    connect(btNotiz, &QPushButton::clicked, this, [this] {
        // FSID is -1 while no card is loaded, and notes belong to a pupil, so nothing opens then.
        if (services().Notizen && FSID >= 0)
            services().Notizen(this, FSID);
    });
    // The button has two uses: a click shows the text modules, a right click opens their table,
    // the latter only after CheckPWAdmin has agreed.
    btTextbausteine->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btTextbausteine, &QPushButton::clicked, this, [this] { TextbausteineZeigen(); });
    connect(btTextbausteine, &QWidget::customContextMenuRequested, this, [this] {
        if (gProg && gProg->CheckPWAdmin() && gTextbausteine)
            gTextbausteine->ShowTBTable(this);
    });
    connect(btImportNotensammlung, &QPushButton::clicked, this, [this] { NotensammlungUebernehmen(); });
    lbName->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbName, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { anredenMenueZeigen(lbName->mapToGlobal(p)); });

    pmnuPrint = new QMenu(this);
    pmnuPrint->setObjectName(QStringLiteral("pmnuPrint"));
    pMenueText = new QMenu(this);
    pMenueText->setObjectName(QStringLiteral("pMenueText"));

    // Keyboard walk through a class: Tab stays inside the form, so the window has its own keys.
    auto taste = [this](const QKeySequence &k, QPushButton *b) {
        auto *s = new QShortcut(k, this);
        // The key goes through the button's own click and only while that button is visible and
        // enabled. Alt+Right on the last card therefore does nothing, because navigationZeigen has
        // hidden btNext.
        connect(s, &QShortcut::activated, b, [b] {
            if (b->isVisible() && b->isEnabled())
                b->click();
        });
        b->setToolTip(b->toolTip() + QStringLiteral(" (") + k.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    };
    taste(QKeySequence(Qt::ALT | Qt::Key_Left), btPrior);
    taste(QKeySequence(Qt::ALT | Qt::Key_Right), btNext);
    taste(QKeySequence(Qt::CTRL | Qt::Key_S), btSpeichern);
    connect(btPrior, &QPushButton::clicked, this, [this] { Vorheriges(); });
    connect(btNext, &QPushButton::clicked, this, [this] { Naechstes(); });
    connect(btSIDAuswahl, &QPushButton::clicked, this, [this] { ZeugnisAuswaehlen(); });
    // tabBarClicked comes from mouse clicks only, so selecting a tab in code while the tabs are
    // filled loads no card. It also reports clicks beside the tabs, with index -1, which
    // TabWechseln turns away.
    connect(tabHJ, &QTabBar::tabBarClicked, this, [this](int i) { TabWechseln(i); });
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (wpt1->isReadOnly()) {
            ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgesch\u00FCtzt. Zeugnis kann nicht gespeichert werden."));
            return;
        }
        SaveZeugnis();
    });
    // accept() ends in done(), so closing with this button asks about unsaved edits first.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btZeugnisdaten, &QPushButton::clicked, this, [this] { btZeugnisdatenClick(); });
    connect(btFormular, &QPushButton::clicked, this, [this] { FormularNeu(); });
    connect(btZeugnisDelete, &QPushButton::clicked, this, [this] {
        if (FLocked)
            return;
        TfrmZeugnisDatenLoeschen dialog(this);
        // The dialog starts with the field the cursor is in, given without its suffix:
        // Klasse@zeugnis is passed as Klasse. A negative answer means that nothing is to be
        // deleted.
        const int auswahl = dialog.Execute(wpt1->feldAmCursor().section(QLatin1Char('@'), 0, 0));
        if (auswahl >= 0)
            ZeugnisDatenLoeschen(auswahl);
    });
    connect(btUebernehmen, &QPushButton::clicked, this, [this] {
        if (FLocked || FSID < 0)
            return;
        TfrmZeugnisVorzeugnisUebernehmen dialog(FDB, this);
        // As with deleting, the bare key of the cursor's field is offered. Year and half-year of
        // the source card are read from the dialog object after it closes, so it must outlive the
        // call.
        const int auswahl = dialog.Execute(FSID, wpt1->feldAmCursor().section(QLatin1Char('@'), 0, 0));
        if (auswahl >= 0)
            VorzeugnisUebernehmen(dialog.Schuljahr, dialog.Halbjahr, auswahl);
    });
    connect(btFormularschutz, &QPushButton::clicked, this, [this] { FormularschutzUmschalten(); });
    connect(btShowFelder, &QPushButton::clicked, this, [this] { FeldmarkenUmschalten(); });
    // Whole page needs no scroll bars, page width only the vertical one (always there,
    // so that the zoom does not change when the pages grow taller than the view).
    auto zoom = [this](wp::Editor::ZoomMode mode, Qt::ScrollBarPolicy h, Qt::ScrollBarPolicy v) {
        // A percentage needs its number and goes through setZoom; the other two modes are worked
        // out from the size of the view.
        if (mode == wp::Editor::ZoomMode::Percent)
            wpt1->setZoom(100);
        else
            wpt1->setZoomMode(mode);
        wpt1->setHorizontalScrollBarPolicy(h);
        wpt1->setVerticalScrollBarPolicy(v);
        // The typing goes on in the text, not on the button.
        if (wpt1->focusPolicy() != Qt::NoFocus)
            wpt1->setFocus();
    };
    connect(btZoom100, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::Percent, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded); });
    connect(btZoomSeitenbreite, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::PageWidth, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn); });
    connect(btZoomGanzeSeite, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::WholePage, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff); });
    connect(btPDF, &QPushButton::clicked, this, [this] { ZeugnisAlsDatei(); });
    connect(btPrint, &QPushButton::clicked, this, [this] { druckmenueZeigen(); });
    connect(btHilfsfunktionen, &QPushButton::clicked, this, [this] {
        // Opens the same menu as a right click in the card, 100 pixels to the left of and 40 above
        // the button's top left corner, since the button stands at the lower edge of the window.
        kontextmenueZeigen(btHilfsfunktionen->mapToGlobal(QPoint(-100, -40)));
    });
    connect(wpt1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { kontextmenueZeigen(wpt1->mapToGlobal(p)); });
    connect(lbxFeldliste, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { feldlisteKlick(item->text()); });
    connect(lbxFeldliste, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Feldliste in Zwischenablage kopieren"), this, [this] { FeldlisteKopieren(); });
        QAction *umbenennen = menu.addAction(QStringLiteral("Datenfeld umbenennen"), this, [this] {
            const QListWidgetItem *item = lbxFeldliste->currentItem();
            if (!item)
                return;
            // The list shows bare keys, while the document's fields carry kZeugnis behind them.
            // The full name is put together again here, because FeldUmbenennen is given full names
            // on both sides.
            const QString alt = item->text() + kZeugnis;
            if (const auto neu = ZLTextFrage(this, QStringLiteral("Feld umbenennen: ") + alt, QStringLiteral("Neuer Feldname"), alt))
                FeldUmbenennen(alt, *neu);
        });
        // The entry stays visible but grey on a locked card or without a current item, so the menu
        // looks the same each time.
        umbenennen->setEnabled(!FLocked && lbxFeldliste->currentItem());
        menu.exec(lbxFeldliste->mapToGlobal(p));
    });
    connect(wpt1, &QTextEdit::cursorPositionChanged, this, [this] { aktuellesFeldPruefen(); });
    connect(wpt1, &wp::Editor::objectClicked, this, [this](const wp::ObjectRef &ref, Qt::MouseButton button) {
        // A click with either button on a header object opens the header dialog, as long as the
        // card is neither archived nor locked. Choosing a text block takes the left button, which
        // leaves the right one to the context menu.
        if (IstKopfdatenObjekt(ref.object.name) && !FLockState.ArchivOderGesperrt)
            btZeugnisdatenClick();
        else if (button == Qt::LeftButton && ref.object.name == QLatin1String("TEXTBLOCKAUSWAHLFELD"))
            TextblockAuswahl(ref);
    });
    // CheckSave asks only about a modified document, so a value picked from a choice list has to
    // count as an edit.
    connect(wpt1, &wp::Editor::choiceChosen, this, [this](const QString &) { wpt1->setModified(true); });
    // A QLabel has no clicked signal; the window watches the label's events instead.
    lbDurchschnittsnote->installEventFilter(this);

    // Check boxes: ANKREUZFELD toggles between true and false, other boxes keep their form.
    wpt1->setCheckBoxNames({});
    connect(wpt1, &wp::Editor::objectClicked, this, [this](const wp::ObjectRef &ref, Qt::MouseButton button) {
        static const QStringList boxen = {QStringLiteral("ANKREUZFELD"), QStringLiteral("FORMCHECKBOX"),
                                          QStringLiteral("CHECKBOX")};
        // The right button is left to the context menu, and objects with other names belong to the
        // handler above, which listens to the same signal.
        if (button == Qt::RightButton || !boxen.contains(ref.object.name, Qt::CaseInsensitive))
            return;
        // The click arrives as an object event and not as typing, so the write protection has to
        // be asked for here explicitly: database, card and editor in turn.
        if ((gProg && gProg->ReadOnly) || FLocked || wpt1->isReadOnly())
            return;
        wp::setObjectParameter(ref, AnkreuzfeldUmschalten(ref.object.name, ref.object.parameter));
        // The box is a single character of the document. A new parameter changes no text, so the
        // layout is told to work out this one position again.
        ref.text->markContentsDirty(ref.position, 1);
        wpt1->setModified(true);
        wpt1->viewport()->update();
    });

    ZeugnisAnsicht(*wpt1, [this](const wp::PagePaintInfo &info) { Seitenanzeige(info); });
    wpt1->setTypographicQuotes(true);
    wpt1->setShowMarks(false, UserSettings.WPT_SPC);
    // Spell checking while typing when a German dictionary is installed; the
    // dictionary is read once the window shows, so the card appears at once.
    // The choice made in the settings dialog holds for every card window of the run.
    QTimer::singleShot(0, this, [this] { wpt1->setSpellChecking(wp::spellOptions().whileTyping); });
}

// --- opening and walking

void TfrmZeugnis::Vorbereiten(int azid, const QList<int> &ids)
{
    // Brings the window to the point where it can be shown; execute() then only runs the dialog.
    // The editor must have its size before the load, and the load must be over before the walking
    // buttons are set.
    FPageIndexZeugnisdaten = 0;
    pnDurchschnitt->setVisible(UserSettings.DNotenImFormular);
    btImportNotensammlung->setVisible(!DatabaseSettings.NotensammlungAUS && bool(services().NotensammlungEinfuegen));
    btZensurenuebersicht->setVisible(bool(services().Zensurenuebersicht));
    btNotiz->setVisible(bool(services().Notizen));
    FZeugniskopf = gOptions ? gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"),
                                                  QString())
                            : QString();
    FIDs = ids;
    FEinzelzeugnis = ids.isEmpty();
    // Three cases, shown with the ids 4, 7 and 9: azid 7 gives index 1 and walking in both
    // directions, azid -1 starts at index 0 with card 4, and azid 12 is not in the list, so card
    // 12 is shown alone without walking. An empty list also means a single card.
    FIndex = ids.indexOf(azid);
    if (FIndex < 0 && !ids.isEmpty() && azid < 0)
        FIndex = 0;
    if (FIndex < 0 && !ids.isEmpty())
        FEinzelzeugnis = true; // a card outside the selection is shown alone
    FZID = FIndex >= 0 ? FIDs.at(FIndex) : azid;
    editorGroesseSetzen(this, wpt1);
    try {
        LoadZeugnis(FZID, false);
        FillHalbjahrTabs();
    } catch (const std::exception &e) {
        // ladenIntern catches errors of its own query; what arrives here comes from the steps
        // after it, such as the query for the tabs. With both ids at -1 the window stands for no
        // card, while FSuchZID still knows which one was asked for.
        FZID = FSID = -1;
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(FehlerText(e)), QStringLiteral("W"));
        // Sets the status to fls_Leer, from which the UpdateLockState call after it derives the
        // buttons; the other way round they would still fit the failed card.
        ShowInfoZeugnis();
        UpdateLockState();
    }
    navigationZeigen();
}

bool TfrmZeugnis::execute(int azid, const QList<int> &ids)
{
    Vorbereiten(azid, ids);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmZeugnis::navigationZeigen()
{
    // The ends of the list hide their button: of three cards, index 0 shows only "next", index 2
    // only "previous" and index 1 both.
    btPrior->setVisible(!FEinzelzeugnis && FIndex > 0);
    btNext->setVisible(!FEinzelzeugnis && FIndex >= 0 && FIndex < FIDs.size() - 1);
    btSIDAuswahl->setVisible(!FEinzelzeugnis);
}

// Moves to a place in FIDs and loads the card there. False means the position is unchanged,
// because the index lies outside the list or pending edits could not be stored. True is returned
// even after a failed load, since the window has moved on by then. Vorheriges at the first card
// passes -1 and Naechstes at the last passes the list's size, and the range check stops both.
bool TfrmZeugnis::ladeIndex(int index)
{
    if (index < 0 || index >= FIDs.size())
        return false;
    if (!CheckSave())
        return false;
    // Changed only after CheckSave has agreed: that call may still save the old card, and a
    // refusal must leave position and card together.
    FIndex = index;
    FZID = FIDs.at(index);
    try {
        LoadZeugnis(FZID, true);
        FillHalbjahrTabs();
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(FehlerText(e)), QStringLiteral("W"));
    }
    navigationZeigen();
    return true;
}

bool TfrmZeugnis::Vorheriges()
{
    return !FEinzelzeugnis && ladeIndex(FIndex - 1);
}

bool TfrmZeugnis::Naechstes()
{
    return !FEinzelzeugnis && ladeIndex(FIndex + 1);
}

bool TfrmZeugnis::ZeugnisAuswaehlen()
{
    // Edits are settled before the list opens, so they may already be stored or dropped when the
    // user then cancels the choice.
    if (FEinzelzeugnis || !CheckSave())
        return false;
    TfrmZeugnisAuswahl auswahl(FDB, FIDs, this);
    const QRect g = geometry();
    // Lies over the left edge of this window and a little shorter, but never under 200 pixels: a
    // height of 760 gives 755, a height of 150 gives 200.
    auswahl.setGeometry(g.left() + 5, g.top(), 320, qMax(200, g.height() - 5));
    if (!auswahl.execute(FIndex))
        return false;
    const int index = auswahl.Index();
    // Choosing the card already on show counts as no change and does not load it again.
    if (index < 0 || index >= FIDs.size() || FIDs.at(index) == FZID)
        return false;
    // ladeIndex calls CheckSave once more; after the call above the document is no longer
    // modified, so no second question appears.
    return ladeIndex(index);
}

void TfrmZeugnis::TabWechseln(int index)
{
    // Tabs and slZeugnisliste are filled side by side, so a tab's index is also the index of its
    // card's ID. FIndex is left alone here: after a look at another half-year, walking goes on
    // from the same pupil's place in the list.
    if (index < 0 || index >= slZeugnisliste.size() || !CheckSave())
        return;
    bool ok = false;
    const int zid = slZeugnisliste.at(index).toInt(&ok);
    try {
        LoadZeugnis(ok ? zid : -1, true);
    } catch (const std::exception &) {
        // The information document shows what went wrong.
    }
}

// --- loading

void TfrmZeugnis::LoadZeugnis(int zid, bool mitWarten)
{
    if (mitWarten && gProg)
        gProg->ShowWaitInfo(QStringLiteral("Zeugnis wird geladen"));
    // Takes the waiting message down in its destructor, so it also disappears when loading throws.
    struct Warten {
        bool an;
        ~Warten()
        {
            if (an && gProg)
                gProg->HideWaitInfo();
        }
    } warten{mitWarten};
    ladenIntern(zid);
}

TSkala TfrmZeugnis::kartenSkala()
{
    // The grading scale follows from the card's school form and level, so it has to be asked for
    // again whenever either may have changed, as after the header dialog.
    return gZeugnis ? SkalaDerKarte(gZeugnis->Schulform, gZeugnis->Stufe) : TSkala::Noten;
}

void TfrmZeugnis::ladenIntern(int zid)
{
    // Kept apart from FZID, which is -1 until a row has been found: the information document, the
    // error messages and the reload after discarded edits need the requested ID.
    FSuchZID = zid;
    // Everything left of the previous card is cleared before the query. If the load stops halfway,
    // the window then holds no card at all, not a mixture of the new ID with the old content.
    FZID = FSID = -1;
    FFormularStatus = TFormularStatus::fls_Leer;
    FGeladen.clear();
    FSchuelerGeladen = false;
    FKVZ = true;
    lbDurchschnittsnote->clear();
    wpt1->wpDocument().clear();
    lbxFeldliste->clear();
    if (gZeugnis)
        gZeugnis->Clear();
    if (gSchueler)
        gSchueler->Clear();

    std::optional<TZeugnisZeile> zeile;
    QString fehler;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT * FROM Zeugnisse WHERE ID=:ZID"), {{QStringLiteral("ZID"), zid}});
        if (q.next()) {
            auto wert = [&q](const char *n) { return q.value(QLatin1String(n)); };
            // Set from the row and not from the parameter, so a valid FZID proves that the card
            // was found.
            FZID = wert("ID").toInt();
            FSID = wert("SchuelerID").toInt();
            FSchuelerGeladen = LoadSchueler(FSID, FDB);
            TZLZeugnis &z = *gZeugnis;
            z.ZID = FZID;
            z.SID = FSID;
            z.SchuelerID = FSID;
            z.MLocked = wert("MLock").toInt() != 0;
            z.PIDCode = wert("SchuelerNr").toString();
            z.Name = wert("Name").toString();
            z.Vorname = wert("Vorname").toString();
            z.Geschlecht = wert("Geschlecht").toString().left(1);
            z.Geburtsdatum = wert("Geburtsdatum").toDate();
            z.Schuljahr = wert("Schuljahr").toString();
            z.Halbjahr = wert("Halbjahr").toInt();
            z.Bundesland = wert("Bundesland").toString();
            z.Schulform = wert("Schulform").toString();
            z.Stufe = wert("Stufe").toInt();
            z.Klasse = wert("Klasse").toString();
            z.Ausstellungsdatum = wert("Ausstellungsdatum").toDate();
            z.Formular = wert("Formular").toString();
            // Put into capitals so that the comparison with KVZ further down does not depend on
            // how the type was stored.
            z.Formulartyp = wert("Formulartyp").toString().toUpper();
            // Year and half-year must both match the school's: a card of the same year but the
            // other half-year already belongs to the archive. Without school data each card counts
            // as archived.
            const bool aktuell = gSchule && z.Schuljahr == gSchule->Schuljahr && z.Halbjahr == gSchule->Halbjahr;
            FFormularStatus = aktuell ? TFormularStatus::fls_Aktuell : TFormularStatus::fls_Archiv;
            FKVZ = z.Formulartyp == QLatin1String("KVZ");
            // Only the documents of KVZ cards are read. For another type the editor stays empty,
            // which ends in the information document below.
            if (FKVZ) {
                const QByteArray daten = wert("Zeugnisdaten").toByteArray();
                // Read with the view detached: a laid-out document would follow every
                // insertion with layout, which made opening many times slower than reading.
                bool geladen = false;
                // The cursor's field is looked at once, after the field list has placed it.
                const QSignalBlocker still(wpt1);
                wpt1->loadWith([&](wp::Document &doc) {
                    geladen = ZeugnisDokumentLaden(doc, daten, &fehler);
                    return geladen;
                });
                if (geladen) {
                    // Kept only when the document could be read. SaveZeugnis passes these bytes on
                    // so that a card changed at another workstation in the meantime can be told
                    // from an untouched one.
                    FGeladen = daten;
                    z.ZeugnisArt = wpt1->wpDocument().variable(QStringLiteral("ZGA"));
                    // The legend under the grades as paper will show it for this card's scale.
                    NotenstufenSetzen(wpt1->wpDocument(), kartenSkala());
                }
            }
        }
    } catch (const std::exception &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Das Zeugnis wird nicht angezeigt."));
        // An error may come after the document was filled. Emptying it leads into the branch
        // below, so a half-loaded card is not left on show.
        wpt1->wpDocument().clear();
    }

    // An empty document is the common sign of failure: no such row, another form type, unreadable
    // data or a lost connection all end here.
    if (wpt1->wpDocument().isEmpty()) {
        ShowInfoZeugnis();
        setWindowTitle(ZeugnisFehlerCaption(gProg && gProg->ReadOnly));
    } else {
        const TZLZeugnis &z = *gZeugnis;
        setWindowTitle(ZeugnisCaption(z.Halbjahr, z.Schuljahr, z.Stufe, gProg && gProg->ReadOnly));
        DurchschnittsLabelAuffrischen();
    }
    const TZLZeugnis &z = *gZeugnis;
    QString name = z.Name;
    // The comma appears only between two names that both exist, so a missing first name leaves no
    // comma hanging before the class.
    if (!z.Name.isEmpty() && !z.Vorname.isEmpty())
        name += QStringLiteral(", ");
    lbName->setText(name + z.Vorname + QStringLiteral("   ") + z.Klasse);
    // Also moves the cursor into a field and works out the lock state, so it has to follow the
    // choice between card and information document.
    FillFeldliste();
    SetCurrentField(wpt1->feldAmCursor());
    UpdateFormularschutz();
    wpt1->refreshPages();
    // Comes last because the steps before it write into the document, the legend for example.
    // Without it CheckSave would ask about a card nobody has touched.
    wpt1->setModified(false);
}

void TfrmZeugnis::ShowInfoZeugnis()
{
    wp::Document &doc = wpt1->wpDocument();
    doc.clear();
    if (LoadResourceDocument(doc, QStringLiteral("TX_InfoZeugnis"))) {
        // The requested ID, not FZID, which is -1 when the row was not found.
        FieldSetText(doc, QStringLiteral("ZID@zeugnis"), QString::number(FSuchZID));
        FieldSetText(doc, QStringLiteral("SNF@hinweis"),
                     gSchueler ? gSchueler->Vorname + QLatin1Char(' ') + gSchueler->Name : QString());
        FieldSetText(doc, QStringLiteral("Schuljahr@schule"), gSchule ? gSchule->Schuljahr : QString());
        FieldSetText(doc, QStringLiteral("Halbjahr@schule"), gSchule ? QString::number(gSchule->Halbjahr) : QString());
    }
    wpt1->refreshPages();
    // Lock and empty status go together: SaveZeugnis refuses a card with status fls_Leer, so this
    // text cannot be stored in place of a report card.
    FLocked = true;
    FFormularStatus = TFormularStatus::fls_Leer;
    wpt1->setModified(false);
    wpt1->setFocus();
}

void TfrmZeugnis::ShowArchivHinweis()
{
    ShowMessageDialog(
        this, QStringLiteral("Dieses Zeugnis kann nicht ge\u00E4ndert werden"),
        QStringLiteral("Zeugnisse vergangener Halbjahre befinden sich im Zeugnis-Archiv und k\u00F6nnen nur noch "
                       "angezeigt und gedruckt, aber nicht mehr ver\u00E4ndert werden.<br><br>Eingaben sind immer nur "
                       "in Zeugnisse des aktuellen Halbjahrs m\u00F6glich.<br><br>(Falls Sie alte Zeugnisse \u00E4ndern "
                       "m\u00FCssen, k\u00F6nnen Sie unter <i>Schule>Schuldaten</i> das aktuelle Halbjahr entprechend "
                       "umstellen.)"),
        QStringLiteral("I"));
}

// Rebuilds the list from the document, places the cursor and has the lock state worked out anew;
// it returns whether there are fields to fill in. It has to run after each exchange of the
// document, because the lock state counts the entries of this list.
bool TfrmZeugnis::FillFeldliste()
{
    lbxFeldliste->clear();
    wp::Document &doc = wpt1->wpDocument();
    for (const QString &name : wp::fieldNames(doc)) {
        const QString key = name.section(QLatin1Char('@'), 0, 0);
        // A field may stand in the document several times; the exact search lets its key into the
        // list only once.
        if (istFormularfeld(key) && lbxFeldliste->findItems(key, Qt::MatchExactly).isEmpty())
            lbxFeldliste->addItem(key);
    }
    const bool felder = lbxFeldliste->count() > 0;
    {
        // The cursor's field is looked at once, where the cursor ends up.
        const QSignalBlocker still(wpt1);
        QTextCursor c(wpt1->document());
        // The start of the text is the fallback position for a document without a matching field.
        c.movePosition(QTextCursor::Start);
        wpt1->setTextCursor(c);
        if (felder) {
            const QList<QListWidgetItem *> treffer = lbxFeldliste->findItems(FBereich, Qt::MatchExactly);
            // When this card lacks the last used field, the first entry takes its place.
            QListWidgetItem *item = treffer.isEmpty() ? lbxFeldliste->item(0) : treffer.first();
            lbxFeldliste->setCurrentItem(item);
            // The cursor goes into the field of the last used kind, so the next pupil starts there.
            for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
                // Stops at the first occurrence, so with a repeated field the cursor lands in the
                // topmost one.
                if (r.name == item->text() + kZeugnis) {
                    QTextCursor fc(wpt1->document());
                    fc.setPosition(r.contentStart());
                    wpt1->setTextCursor(fc);
                    break;
                }
            }
        }
    }
    // Makes up for the signals held back above, once and with the final position. It has to stand
    // outside the inner block: while the blocker lives, this signal would be swallowed too.
    Q_EMIT wpt1->cursorPositionChanged();
    FLocked = !felder;
    // With the empty status there is no stored card behind the text, so it stays locked even if
    // its document holds form fields.
    if (FFormularStatus == TFormularStatus::fls_Leer)
        FLocked = true;
    // Sets FLocked from the full set of rules, among them the number of list entries, and
    // therefore comes after the list has been filled and before the focus is decided.
    UpdateLockState();
    // Typing goes into the card's field, never into a button of the window.
    if (!FLocked)
        wpt1->setFocus();
    return felder;
}

void TfrmZeugnis::UpdateLockState()
{
    // Works in three steps: gather the facts about database, card, pupil and settings, let the
    // free function decide, then apply the answer to the widgets. Rules belong in that function;
    // here the answer is only spread over the controls.
    TZeugnisLockEingabe e;
    e.ReadOnlyDB = gProg && gProg->ReadOnly;
    // Without a loaded card the archive and lock marks count as unset, and e.Leer alone describes
    // the state.
    const bool geladen = FFormularStatus != TFormularStatus::fls_Leer;
    e.Archiv = geladen && FFormularStatus == TFormularStatus::fls_Archiv;
    e.SchuelerGesperrt = geladen && gSchueler && gSchueler->MLocked;
    e.ZeugnisGesperrt = geladen && gZeugnis && gZeugnis->MLocked;
    e.KVZ = FKVZ;
    e.Einzelzeugnis = FEinzelzeugnis;
    e.Leer = !geladen;
    e.KeineFelder = lbxFeldliste->count() == 0;
    e.FormularschutzAUS = UserSettings.FormularschutzAUS;
    e.Werkzeugleiste = UserSettings.Werkzeugleiste;
    // The leading :: is needed: without it the name would find this method itself, which takes no
    // argument.
    FLockState = ::UpdateLockState(e);
    const TZeugnisLockState &s = FLockState;
    FLocked = s.Locked;
    wpt1->setReadOnly(s.EditorReadOnly);
    // A locked card takes no focus, neither by click nor by Tab. The zoom buttons ask for this
    // policy before they hand the focus back to the text.
    wpt1->setFocusPolicy(FLocked ? Qt::NoFocus : Qt::StrongFocus);
    lbTBSammlung->setText(QStringLiteral("Textbausteinsammlung  [%1]").arg(gTextbausteine ? gTextbausteine->ASammlungID : 1));
    btShowFelder->setVisible(s.Feldmarken);
    btFormularschutz->setVisible(s.Feldmarken);
    // The button is being hidden, and a hidden toggle must not stay pressed, since the user could
    // no longer release it.
    if (!s.Feldmarken)
        btFormularschutz->setChecked(false);
    btUebernehmen->setVisible(s.Uebernehmen);
    btFormular->setVisible(s.Formular);
    btSpeichern->setVisible(s.Speichern);
    btZeugnisDelete->setVisible(s.Loeschen);
    btZeugnisdaten->setVisible(s.Kopfdaten);
    btTextbausteine->setVisible(s.Textbausteine);
    btTextbausteine->setEnabled(bool(gTextbausteine));
    pnWerkzeugleiste->setVisible(s.Schnelleingabe && gTextbausteine);
    // Needs all three: a card that may take over data, the setting that does not switch the grade
    // collection off, and a callback to do the work.
    btImportNotensammlung->setVisible(s.Uebernehmen && !DatabaseSettings.NotensammlungAUS &&
                                      bool(services().NotensammlungEinfuegen));
    btHilfsfunktionen->setVisible(s.Hilfsfunktionen);
    pnFeldliste->setVisible(s.Feldliste);
    btPrint->setVisible(s.Drucken);
    btPDF->setVisible(s.PDF);
    lbArchiv->setText(s.Archivtext);
    lbArchiv->setVisible(!s.Archivtext.isEmpty());
    imLock->setVisible(s.LockBild);
    btAlleZeugnisse->setVisible(s.Navigation);
    btZensurenuebersicht->setVisible(s.Navigation && bool(services().Zensurenuebersicht));
    // Only hides. Showing the buttons again is left to navigationZeigen, which knows the position
    // in the list.
    if (!s.Navigation) {
        btPrior->hide();
        btNext->hide();
        btSIDAuswahl->hide();
    }
    wpt1->setContextMenuPolicy(s.Kontextmenue ? Qt::CustomContextMenu : Qt::NoContextMenu);
    if (gProg && gProg->ReadOnly)
        btClose->setFocus();
}

void TfrmZeugnis::FillHalbjahrTabs()
{
    while (tabHJ->count() > 0)
        tabHJ->removeTab(0);
    slZeugnisliste.clear();
    // Without a pupil there are no cards to list, and the user may have chosen to hide earlier
    // ones; in both cases the emptied bar disappears.
    if (UserSettings.VorzeugnisseVerbergenF || FSID < 0) {
        tabHJ->hide();
        return;
    }
    db::Rows q = FDB.query(QStringLiteral("SELECT ID, Schuljahr, Halbjahr, Schulform, Stufe, Klasse "
                                           "FROM Zeugnisse WHERE SchuelerID=:SID "
                                           "ORDER BY Schuljahr DESC ,Halbjahr DESC"),
                            {{QStringLiteral("SID"), FSID}});
    // Built in the same form as the tab texts below, year, hyphen and number of the half-year, so
    // that a plain comparison finds the current one.
    const QString aktuell = gSchule ? gSchule->Schuljahr + QLatin1Char('-') + QString::number(gSchule->Halbjahr) : QString();
    const QSignalBlocker block(tabHJ);
    while (q.next()) {
        const QString text = q.value(1).toString() + QLatin1Char('-') + q.value(2).toString();
        const int i = tabHJ->addTab(text);
        // Appended together with the tab, which keeps both indexes equal; TabWechseln relies on
        // that.
        slZeugnisliste << q.value(0).toString();
        // Selects the school's current half-year. A pupil without a card for it keeps the first
        // tab, which the descending order makes the newest.
        if (text == aktuell)
            tabHJ->setCurrentIndex(i);
    }
    tabHJ->setVisible(tabHJ->count() > 0);
    // Filled before the window first shows, the bar does not tell the layout its
    // new height by itself: it would stay squeezed to nothing.
    tabHJ->updateGeometry();
}

// --- saving

bool TfrmZeugnis::CheckSave()
{
    // True means that the caller may leave the card, false that it has to stay because the edits
    // could not be saved. Where nothing can be stored, on a read-only database or in a read-only
    // editor, the answer is true without a question.
    if (!wpt1->isModified() || (gProg && gProg->ReadOnly) || wpt1->isReadOnly())
        return true;
    TfrmZeugnisSpeichern frage(this);
    const TZLZeugnis &z = *gZeugnis;
    const int antwort = frage.Execute(QStringLiteral("Zeugnis speichern"),
                                      QStringLiteral("Zeugnis %1. Halbjahr %2").arg(z.Halbjahr).arg(z.Schuljahr) +
                                          QStringLiteral("\r\nf\u00FCr ") + z.Vorname + QLatin1Char(' ') + z.Name);
    // Only the answer 1 saves; any other goes on to the reload below.
    if (antwort == 1)
        return SaveZeugnis();
    // Discarded: show the stored card again, so printing or a later save never takes the edits.
    const QString bereich = FBereich;
    // Reloading moves the cursor and may change the remembered field, so it is kept aside and put
    // back for the next card.
    try {
        LoadZeugnis(FSuchZID, false);
    } catch (const std::exception &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Das gespeicherte Zeugnis wird nicht wieder angezeigt."));
    }
    FBereich = bereich;
    return true;
}

bool TfrmZeugnis::SaveZeugnis()
{
    // The checks come first, then the pupil is read again, the averages go into the document, and
    // only then is it turned into bytes and written. A refusal returns false and leaves the text
    // in the window, which CheckSave passes on to whoever wanted to leave the card.
    if ((FZID < 0 && FSID < 0) || FFormularStatus == TFormularStatus::fls_Leer) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler: ZS1"), QStringLiteral("Zeugnis kann nicht gespeichert werden."),
                          QStringLiteral("W"));
        // There is no card these edits could be stored in. Were the document still marked as
        // modified, CheckSave would fail again at each attempt and the window could not be closed.
        wpt1->setModified(false);
        return false;
    }
    // Text put into a field without a key (pasted, a text module) reaches its twins too.
    GleicheFelderAngleichen(wpt1->feldAmCursor());
    // Nothing is stored over a locked or archived card or on a read-only database.
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgesch\u00FCtzt. Zeugnis kann nicht gespeichert werden."));
        return false;
    }
    if (FLockState.ArchivOderGesperrt || !FKVZ) {
        ShowArchivHinweis();
        return false;
    }
    // Always returns false, so a refusal can be told and returned in a single statement. The edits
    // stay and the document remains modified.
    auto nichtGespeichert = [this](const QString &grund) {
        ShowMessageDialog(this, QStringLiteral("Zeugnis nicht gespeichert"),
                          grund + QStringLiteral("<br><br>Ihre Eingaben sind nicht verloren: sie bleiben im "
                                                 "Zeugnisfenster, bis Sie das Fenster schlie\u00DFen oder ein anderes "
                                                 "Zeugnis laden."),
                          QStringLiteral("W"));
        return false;
    };
    // The row takes the pupil's master data: a pupil that cannot be read never blanks it.
    // A broken connection reads no pupil either: that is not a missing pupil.
    int schueler = 0;
    // The count is asked for separately so that a missing pupil, an unreadable one and a broken
    // connection each get their own message.
    try {
        schueler = FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID = :SID"), {{QStringLiteral("SID"), FSID}})
                       .toInt();
    } catch (const db::Error &e) {
        return nichtGespeichert(MsgText(e.message()));
    }
    if (schueler == 0)
        return nichtGespeichert(QStringLiteral("Der Sch\u00FCler (SID %1) dieses Zeugnisses wurde in der Datenbank nicht "
                                               "gefunden. Das Zeugnis kann nicht gespeichert werden.")
                                    .arg(FSID));
    // Refreshes gSchueler from the database: the row written below takes name, sex and date of
    // birth from it, including changes made since the card was opened.
    if (!LoadSchueler(FSID, FDB)) // its reason is said by the reader
        return nichtGespeichert(QStringLiteral("Die Sch\u00FClerdaten (SID %1) konnten nicht gelesen werden.").arg(FSID));
    QString text;
    // Has to come before the document is turned into bytes, otherwise the stored card would hold
    // the averages from before the last grade changes.
    FormularDNotenSetzen(wpt1->wpDocument(), kartenSkala(), UserSettings.DNotenAnzeige, text);
    lbDurchschnittsnote->setText(text);
    QString fehler;
    const QByteArray daten = ZeugnisDokumentDaten(wpt1->wpDocument(), &fehler);
    // A document that yields no data stops the save here, so an empty value never replaces the
    // stored card.
    if (daten.isEmpty())
        return nichtGespeichert(MsgText(fehler));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs one restore. The destructor sees to it
    // on each of the many ways out below.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    try {
        // Identity comes from the pupil, everything that describes the card from the card itself:
        // after a change of class, an already written card keeps the class it was made for.
        const TZLSchueler &s = *gSchueler;
        const TZLZeugnis &z = *gZeugnis;
        // The row takes the pupil's identity from his master data; GUID, marks, lock and number stay.
        const db::Params kopf{{QStringLiteral("SchuelerID"), FSID},
                              {QStringLiteral("Name"), s.Name},
                              {QStringLiteral("Vorname"), s.Vorname},
                              {QStringLiteral("Geschlecht"), s.Geschlecht.left(1)},
                              {QStringLiteral("Geburtsdatum"), s.Geburtsdatum}, // an invalid date is stored as NULL
                              {QStringLiteral("Bundesland"), z.Bundesland},
                              {QStringLiteral("Schulform"), z.Schulform},
                              {QStringLiteral("Stufe"), z.Stufe},
                              {QStringLiteral("Klasse"), z.Klasse},
                              {QStringLiteral("Schuljahr"), z.Schuljahr},
                              {QStringLiteral("Halbjahr"), z.Halbjahr},
                              {QStringLiteral("Ausstellungsdatum"), z.Ausstellungsdatum},
                              {QStringLiteral("Formular"), z.Formular},
                              {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}};
        // Only over the card as it was loaded, only while neither it nor its pupil has been locked
        // since, and only with grades the school's scale knows.
        TZeugnisRepository karten(FDB);
        const TKartenSchreibErgebnis e = karten.schreiben(FZID, FGeladen, daten, kopf);
        const QString karte = MsgText(ZeugnisBenennung(z.Name + QStringLiteral(", ") + z.Vorname, z.Schuljahr, z.Halbjahr));
        switch (e.status) {
        // The only result that goes on past the switch; the others return with a message of their
        // own.
        case TKarteSchreiben::Geschrieben: break;
        case TKarteSchreiben::Fehlt:
            return nichtGespeichert(QStringLiteral("Das Zeugnis (") + karte +
                                    QStringLiteral(") wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht."));
        case TKarteSchreiben::Geaendert:
            return nichtGespeichert(QStringLiteral("Das Zeugnis (") + karte +
                                    QStringLiteral(") wurde inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert. Laden "
                                                   "Sie es neu, um die gespeicherte Fassung zu sehen."));
        case TKarteSchreiben::ZeugnisGesperrt:
            return nichtGespeichert(QStringLiteral("Das Zeugnis (") + karte +
                                    QStringLiteral(") wurde inzwischen an einem anderen Arbeitsplatz gesperrt und kann "
                                                   "nicht mehr ge\u00E4ndert werden."));
        case TKarteSchreiben::SchuelerGesperrt:
            return nichtGespeichert(QStringLiteral("Der Sch\u00FCler %1 wurde inzwischen an einem anderen Arbeitsplatz "
                                                   "gesperrt; seine Zeugnisse k\u00F6nnen nicht mehr ge\u00E4ndert werden.")
                                        .arg(MsgText(z.Vorname + QLatin1Char(' ') + z.Name)));
        case TKarteSchreiben::Ungueltig:
            // The teacher lands on the grade to mend, marked behind the message.
            if (!karten.abgelehnteNotenfelder().isEmpty())
                notenfeldMarkieren(karten.abgelehnteNotenfelder().first(), QString());
            // The message is shown as HTML, where a plain newline would not start a new line.
            return nichtGespeichert(MsgText(e.Grund).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        }
    } catch (const db::Error &e) {
        // The advice to repair the database fits only damaged data. Other database errors, a lost
        // connection for instance, are shown with their own text and the note that the edits are
        // kept.
        if (e.code() != db::ErrorCode::Damaged)
            return nichtGespeichert(MsgText(e.message()));
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler: ZS3"),
                          QStringLiteral("Das Zeugnis konnte nicht richtig gespeichert werden.<BR><BR>F\u00FChren Sie die "
                                         "Datenbank-Reparaturfunktion \"Datei>Datensicherung>Reparieren\" aus und "
                                         "versuchen Sie es anschlie\u00DFend erneut.<BR><BR>L\u00F6schen Sie das "
                                         "besch\u00E4digte Zeugnis und legen Sie es dann neu an."),
                          QStringLiteral("W"));
        return false;
    } catch (const std::exception &e) {
        return nichtGespeichert(MsgText(FehlerText(e)));
    }
    // What was just written becomes the new basis for comparison. Without this, a second save from
    // the same window would still carry the old bytes and look like a change made at another
    // workstation.
    FGeladen = daten;
    wpt1->setModified(false);
    FFormularStatus = TFormularStatus::fls_Aktuell;
    wpt1->viewport()->update();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return true;
}

// accept() and reject() both end here, so this one check covers closing with the button as well as
// with Esc.
void TfrmZeugnis::done(int result)
{
    // Edits that could not be stored keep the window open.
    if (!CheckSave())
        return;
    QDialog::done(result);
}

void TfrmZeugnis::keyPressEvent(QKeyEvent *event)
{
    // Key events reach the window when the focused widget has not used them. Other keys go on to
    // QDialog, which handles Esc and Enter.
    if (event->key() == Qt::Key_F9) {
        DurchschnitteSetzen(false);
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- header data

void TfrmZeugnis::kopfdatenVorbelegen(TfrmZeugnisdaten &dialog)
{
    // The card's own fields come first, and school data or today's date only fill gaps. The values
    // pass through the shared gZeugnis, from which kopfdatenSchreiben later takes them back into
    // the document.
    const wp::Document &doc = wpt1->wpDocument();
    auto feld = [&doc](const char *key) {
        return wp::fieldText(doc, QLatin1String(key) + kZeugnis).value_or(QString());
    };
    // Takes the first valid date of three: the field, the given school date, today. A 31st of
    // February in the field is no valid date and gives way to the school's.
    auto datum = [&](const char *key, const QDate &sonst) {
        const QDate d = QDate::fromString(feld(key).trimmed(), QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? d : (sonst.isValid() ? sonst : QDate::currentDate());
    };
    TZLZeugnis &z = *gZeugnis;
    const QString klasse = feld("Klasse");
    // An empty class field does not wipe the class read from the database row.
    if (!klasse.isEmpty())
        z.Klasse = klasse;
    z.Konferenzdatum = datum("Konferenzdatum", gSchule ? gSchule->DatZeugniskonferenz : QDate());
    z.Ausstellungsdatum = datum("Ausstellungsdatum", gSchule ? gSchule->DatZeugnisausgabe : QDate());
    z.Ausstellungsort = feld("Ausstellungsort");
    if (z.Ausstellungsort.isEmpty() && gSchule)
        z.Ausstellungsort = gSchule->ort;
    z.UnterschriftKL = feld("UnterschriftKL");
    z.UnterschriftSL = feld("UnterschriftSL");
    z.Unterrichtsbeginn = feld("Unterrichtsbeginn");
    z.Elternsprechtag = feld("Elternsprechtag");
    // Keeps "nothing entered" apart from zero: "3" gives 3, "0" gives 0, and an empty or
    // non-numeric field gives -1. kopfdatenSchreiben turns -1 back into an empty field.
    auto zahl = [&](const char *key) {
        bool ok = false;
        const int n = feld(key).trimmed().toInt(&ok);
        return ok ? n : -1;
    };
    z.FTG = zahl("FTG");
    z.FTGUE = zahl("FTGUE");
    z.FST = zahl("FST");
    z.FSTUE = zahl("FSTUE");
    z.VSP = zahl("VSP");
    z.VSPUE = zahl("VSPUE");
    // Comes last, when gZeugnis holds the complete set of values.
    dialog.Fuellen();
}

void TfrmZeugnis::kopfdatenSchreiben(TfrmZeugnisdaten &dialog)
{
    // Goes from the shared objects into the document and changes nothing in the database. Some
    // values are written under several field names, because templates name the same thing
    // differently. The order matters for the absence counts, where a later loop clears what an
    // earlier one has written.
    wp::Document &doc = wpt1->wpDocument();
    const TZLSchule &schule = *gSchule;
    const TZLSchueler &s = *gSchueler;
    const TZLZeugnis &z = *gZeugnis;
    const QString lf = QStringLiteral("\n");
    auto setzen = [&doc](const QString &feld, const QString &text) { FieldSetText(doc, feld, text); };
    for (const char *k : {"Schulname1", "Schulname2", "Schulname3", "PLZ", "Ort", "Ortsteil", "Strasse", "Telefon"})
        setzen(QLatin1String(k) + QStringLiteral("@schule"), schule.GetFieldText(QLatin1String(k), QString(), lf));
    for (const char *k : {"Name", "Vorname", "Geburtsdatum", "Geburtsort", "Kreis", "Gruppe", "Klasse", "Schwerpunkt",
                          "Bildungsgang", "Ausbildungsberuf", "DerDieSchuelerIn", "derdieSchuelerIn"})
        setzen(QLatin1String(k) + QStringLiteral("@schueler"), s.GetFieldText(QLatin1String(k), QString(), lf));
    const QString bz = s.GetFieldText(QStringLiteral("Schulform_BZ"), QString(), lf);
    setzen(QStringLiteral("SchulformB@schueler"), bz);
    setzen(QStringLiteral("Schulform_BZ@schueler"), bz);
    if (auto *e = dialog.findChild<QLineEdit *>(QStringLiteral("eSchulbesuchsjahr")))
        setzen(QStringLiteral("Schulbesuchsjahr@schueler"), e->text());
    const QString derDie = s.GetFieldText(QStringLiteral("DerDieSchuelerIn"), QString(), lf);
    // Names of older templates, spelled as they were stored.
    setzen(QString::fromUtf8("Der Sch\xEF\xBF\xBDler/Die Sch\xEF\xBF\xBDlerin@schueler"), derDie);
    setzen(QString::fromUtf8("Der Sch\xC3\x83\xC2\xBCler/Die Sch\xC3\x83\xC2\xBClerin@schueler"), derDie);
    for (const char *k : {"Ausstellungsort", "Ausstellungsdatum", "Konferenzdatum", "VersetzungsvermerkKZ",
                          "UnterschriftKL", "UnterschriftSL", "Unterrichtsbeginn", "Elternsprechtag", "Schulform", "Stufe"})
        setzen(QLatin1String(k) + kZeugnis, z.GetFieldText(QLatin1String(k), QString(), lf));
    // The pupil's record holds a short name for the leaving certificate; the document gets its
    // full designation, once as it is and once in capitals.
    const QString abschluss = GetBezeichnungFromName(QStringLiteral("ABSCHLUSS"), s.Abschluss);
    setzen(QStringLiteral("Abschluss@zeugnis"), abschluss);
    setzen(QStringLiteral("AbschlussGB@zeugnis"), abschluss.toUpper());
    const QString zbz = z.GetFieldText(QStringLiteral("Schulform_BZ"), QString(), lf);
    setzen(QStringLiteral("Schulform_BZ@zeugnis"), zbz);
    setzen(QStringLiteral("Schulform_B@zeugnis"), zbz);
    setzen(QStringLiteral("Schulzweig@zeugnis"), z.GetFieldText(QStringLiteral("Schulzweig"), QString(), lf));
    const QString klasse = z.GetFieldText(QStringLiteral("Klasse"), QString(), lf);
    setzen(QStringLiteral("Klasse@zeugnis"), klasse);
    setzen(QStringLiteral("KlasseBezeichnung@zeugnis"), klasse);
    // VSP has no entry with E: only days and lessons have an excused count here.
    const std::pair<const char *, int> anzahlen[] = {{"FTG", z.FTG},   {"FTGE", z.FTGE}, {"FTGUE", z.FTGUE},
                                                     {"FST", z.FST},   {"FSTE", z.FSTE}, {"FSTUE", z.FSTUE},
                                                     {"VSP", z.VSP},   {"VSPUE", z.VSPUE}};
    for (const auto &[code, n] : anzahlen) {
        const QString c = QLatin1String(code);
        // A negative count stands for "no entry" and leaves the field blank, whereas 0 is written
        // out as "0". The field with TX_ in front takes the matching unit, so FTG is paired with
        // TX_FTG.
        setzen(c + kZeugnis, n < 0 ? QString() : QString::number(n));
        setzen(QStringLiteral("TX_") + c + kZeugnis, FehlzeitEinheit(c, n));
    }
    auto leer = [&dialog](const char *name) {
        const auto *e = dialog.findChild<QLineEdit *>(QLatin1String(name));
        // False as well when the dialog has no such input, so a missing control clears nothing.
        return e && e->text().trimmed().isEmpty();
    };
    // What the dialog left empty stays empty; the excused count with both of its parts.
    for (const char *art : {"FTG", "FST", "VSP"}) {
        const QString a = QLatin1String(art);
        // The temporary string lives until the end of the full statement, so the pointer from
        // qPrintable is valid during the call but must not be kept.
        const bool gesamt = leer(qPrintable(QStringLiteral("e") + a));
        const bool ue = leer(qPrintable(QStringLiteral("e") + a + QStringLiteral("UE")));
        if (gesamt)
            setzen(a + kZeugnis, QString());
        if (ue)
            setzen(a + QStringLiteral("UE") + kZeugnis, QString());
        // With eFTG empty and 2 in eFTGUE, only FTG is cleared and FTGE stays; once both inputs
        // are empty, FTGE goes too. VSP is left out because it has no such field.
        if (gesamt && ue && a != QLatin1String("VSP"))
            setzen(a + QStringLiteral("E") + kZeugnis, QString());
    }
    // Without a code the remark already in the card stays untouched. With one, the text module is
    // looked up once and written under each of the three names.
    if (gTextbausteine && !z.VersetzungsvermerkKZ.isEmpty()) {
        const QString vermerk = gTextbausteine->GetTBFromCode(z.VersetzungsvermerkKZ);
        for (const char *k : {"Text_Versetzungsvermerk", "Versetzungsvermerk", "Versetzungsbemerkung"})
            setzen(QLatin1String(k) + kZeugnis, vermerk);
    }
    // A new school form or level may bring another scale, and its legend.
    NotenstufenSetzen(doc, kartenSkala());
}

void TfrmZeugnis::btZeugnisdatenClick()
{
    if ((gProg && gProg->ReadOnly) || FZID < 0)
        return;
    // Unlike the read-only case above, an archived or locked card gets an explanation, because the
    // user can do something about it.
    if (FLockState.ArchivOderGesperrt) {
        ShowArchivHinweis();
        return;
    }
    // The dialog and the fields written afterwards use the pupil's master data, which may have
    // been changed since the card was loaded.
    LoadSchueler(FSID, FDB);
    TfrmZeugnisdaten dialog(FDB, *wpt1, this);
    // Gives the dialog the card as it was loaded, the same bytes SaveZeugnis uses for its
    // comparison.
    dialog.Gelesen = FGeladen;
    // The index is brought into the range 0 to 3 before it is cast to a page: -1 becomes 0 and 7
    // becomes 3.
    dialog.SetSeite(TfrmZeugnisdaten::Seite(qBound(0, FPageIndexZeugnisdaten, 3)));
    kopfdatenVorbelegen(dialog);
    if (dialog.execute()) {
        try {
            kopfdatenSchreiben(dialog);
            FillFeldliste();
            wpt1->refreshPages();
            // The new header data so far exists only in the window; marked as modified, it is
            // offered for saving when the user leaves the card.
            wpt1->setModified(true);
        } catch (const std::exception &) {
            ShowMessageDialog(this, QStringLiteral("Fehler"), QStringLiteral("Zeugnisdaten konnten nicht ge\u00E4ndert werden"),
                              QStringLiteral("W"));
        }
    }
    // A move refused for a grade: the cursor goes to that grade.
    if (!dialog.AbgelehnteNotenfelder.isEmpty())
        notenfeldMarkieren(dialog.AbgelehnteNotenfelder.first(), QString());
    // The card then belongs to another half-year, so status, locks and title have to be read anew.
    // The tabs are rebuilt as well, because their texts carry the half-year.
    if (dialog.MHalbjahrwechsel) {
        LoadZeugnis(gZeugnis->ZID > 0 ? gZeugnis->ZID : FSuchZID, true);
        FillHalbjahrTabs();
    }
}

QString TfrmZeugnis::NameLabelText() const
{
    return lbName->text();
}

bool TfrmZeugnis::LoadDocZwischenzeugnis(const QByteArray &text)
{
    // Replaces the text of the open card with another document. It is read into a separate
    // document first and passed to the editor only when that has worked; false means the card was
    // locked or the text could not be taken over.
    if (FLocked)
        return false;
    wp::Document neu;
    QString fehler;
    // A document that cannot be read leaves the card as it was.
    if (!ZeugnisDokumentLaden(neu, text, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis laden"), MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    // Saved again in the editor's native format, so the editor receives the document as it was
    // read and not the raw input.
    if (!wpt1->loadData(wp::save(neu), wp::Format::Native, &fehler))
        return false;
    dokumentGewechselt();
    return true;
}

void TfrmZeugnis::dokumentGewechselt()
{
    // The same follow-up as after a load, but it ends with the document marked as modified,
    // because the new text is not stored yet. FGeladen keeps the old bytes: they still describe
    // what the database holds, and the next save compares against them.
    FillFeldliste();
    UpdateFormularschutz();
    DurchschnittsLabelAuffrischen();
    wpt1->refreshPages();
    wpt1->setModified(true);
}
