#include "reportcards/fZeugnis.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/DataRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Tables.h"
#include "records/Formulardaten.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnisDialoge.h"
#include "reportcards/fEintragAlleText.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fZeugnisdaten.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QTextBlock>
#include <QTextTable>
#include <QTimer>
#include <QVBoxLayout>

bool gFormularschutzAus = false;

// The library is static: its resources are registered by name before first use.
static void initZeugnisResources()
{
    Q_INIT_RESOURCE(kv_zeugnis);
}

namespace {
const QString kZeugnis = QStringLiteral("@zeugnis");

bool istFormularfeld(const QString &key)
{
    return key.startsWith(QLatin1String("Note_")) || key.startsWith(QLatin1String("Text_")) ||
           key.startsWith(QLatin1String("Fach_")) || key.startsWith(QLatin1String("Kurs_"));
}

// Keys that change the text (typing, deleting, pasting, line breaks).
bool aendertText(const QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString t = e->text();
    return !t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && t.at(0).isPrint();
}


// A one-line question through the presenter; nullopt when cancelled.
std::optional<QString> frageText(QWidget *owner, const QString &titel, const QString &frage, const QString &vorgabe)
{
    QInputDialog d(owner);
    d.setObjectName(QStringLiteral("dlgEingabe"));
    d.setWindowTitle(titel);
    d.setLabelText(frage);
    d.setTextValue(vorgabe);
    if (ui::Presenter::instance().execDialog(&d) != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

QPushButton *knopf(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    return ZLButton(text, QLatin1String(name), parent, hint);
}
} // namespace

QString ZeugnisFeldAn(QTextDocument *text, int pos)
{
    for (const wp::Range &r : wp::ranges(text, wp::RangeType::Field)) {
        if (pos >= r.contentStart() && pos <= r.contentEnd())
            return r.name;
        if (r.start > pos)
            break;
    }
    return {};
}

TfrmZeugnis::Services &TfrmZeugnis::services()
{
    static Services s;
    return s;
}

TfrmZeugnis::TfrmZeugnis(db::Connection &c, QWidget *owner) : QDialog(owner), FDB(c)
{
    setObjectName(QStringLiteral("frmZeugnis"));
    setWindowTitle(QStringLiteral("Zeugnis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    gFormularschutzAus = false;
    static const bool registriert = (initZeugnisResources(), true);
    Q_UNUSED(registriert);
    aufbauen();
    resize(1000, 760);
}

TfrmZeugnis::~TfrmZeugnis() = default;

wp::Editor *TfrmZeugnis::editor() const
{
    return wpt1;
}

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
    QFont f = lbName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbName->setFont(f);
    imLock = new QLabel(QStringLiteral("\U0001F512"), this);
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
    for (QWidget *wdg : {static_cast<QWidget *>(btPrior), static_cast<QWidget *>(btNext),
                         static_cast<QWidget *>(btSIDAuswahl), static_cast<QWidget *>(lbName),
                         static_cast<QWidget *>(imLock), static_cast<QWidget *>(lbArchiv)})
        top->addWidget(wdg);
    top->addStretch();
    for (QPushButton *b : {btShowFelder, btFormularschutz, btZoom100, btZoomSeitenbreite, btZoomGanzeSeite})
        top->addWidget(b);
    layout->addLayout(top);

    // Middle: field list beside the editor, half-year tabs under it.
    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    pnFeldliste = new QWidget(split);
    pnFeldliste->setObjectName(QStringLiteral("pnFeldliste"));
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
    split->setStretchFactor(1, 1);
    split->setSizes({150, 850});
    layout->addWidget(split, 1);
    pnWerkzeugleiste = new QWidget(this);
    pnWerkzeugleiste->setObjectName(QStringLiteral("pnWerkzeugleiste"));
    schnelleingabeAufbauen(pnWerkzeugleiste);
    layout->addWidget(pnWerkzeugleiste);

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
    for (QPushButton *b : {btFormular, btZeugnisDelete, btUebernehmen, btImportNotensammlung, btZeugnisdaten,
                           btTextbausteine, btAlleZeugnisse, btZensurenuebersicht, btNotiz})
        bottom->addWidget(b);
    bottom->addWidget(pnDurchschnitt);
    bottom->addStretch();
    for (QPushButton *b : {btHilfsfunktionen, btPrint, btPDF, btSpeichern, btClose})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    connect(btAlleZeugnisse, &QPushButton::clicked, this, [this] { EintragAlleZeugnisse(); });
    connect(btZensurenuebersicht, &QPushButton::clicked, this, [this] { Zensurenuebersicht(); });
    connect(btNotiz, &QPushButton::clicked, this, [this] {
        if (services().Notizen && FSID >= 0)
            services().Notizen(this, FSID);
    });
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
    connect(tabHJ, &QTabBar::tabBarClicked, this, [this](int i) { TabWechseln(i); });
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (wpt1->isReadOnly()) {
            ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgesch\u00FCtzt. Zeugnis kann nicht gespeichert werden."));
            return;
        }
        SaveZeugnis();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btZeugnisdaten, &QPushButton::clicked, this, [this] { btZeugnisdatenClick(); });
    connect(btFormular, &QPushButton::clicked, this, [this] { FormularNeu(); });
    connect(btZeugnisDelete, &QPushButton::clicked, this, [this] {
        if (FLocked)
            return;
        TfrmZeugnisDatenLoeschen dialog(this);
        const int auswahl = dialog.Execute(wpt1->feldAmCursor().section(QLatin1Char('@'), 0, 0));
        if (auswahl >= 0)
            ZeugnisDatenLoeschen(auswahl);
    });
    connect(btUebernehmen, &QPushButton::clicked, this, [this] {
        if (FLocked || FSID < 0)
            return;
        TfrmZeugnisVorzeugnisUebernehmen dialog(FDB, this);
        const int auswahl = dialog.Execute(FSID, wpt1->feldAmCursor().section(QLatin1Char('@'), 0, 0));
        if (auswahl >= 0)
            VorzeugnisUebernehmen(dialog.Schuljahr, dialog.Halbjahr, auswahl);
    });
    connect(btFormularschutz, &QPushButton::clicked, this, [this] { FormularschutzUmschalten(); });
    connect(btShowFelder, &QPushButton::clicked, this, [this] { FeldmarkenUmschalten(); });
    // Whole page needs no scroll bars, page width only the vertical one.
    auto zoom = [this](wp::Editor::ZoomMode mode, Qt::ScrollBarPolicy h, Qt::ScrollBarPolicy v) {
        if (mode == wp::Editor::ZoomMode::Percent)
            wpt1->setZoom(100);
        else
            wpt1->setZoomMode(mode);
        wpt1->setHorizontalScrollBarPolicy(h);
        wpt1->setVerticalScrollBarPolicy(v);
    };
    connect(btZoom100, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::Percent, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded); });
    connect(btZoomSeitenbreite, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::PageWidth, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded); });
    connect(btZoomGanzeSeite, &QPushButton::clicked, this,
            [zoom] { zoom(wp::Editor::ZoomMode::WholePage, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff); });
    connect(btPDF, &QPushButton::clicked, this, [this] { ZeugnisAlsDatei(); });
    connect(btPrint, &QPushButton::clicked, this, [this] { druckmenueZeigen(); });
    connect(btHilfsfunktionen, &QPushButton::clicked, this, [this] {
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
            const QString alt = item->text() + kZeugnis;
            if (const auto neu = frageText(this, QStringLiteral("Feld umbenennen: ") + alt, QStringLiteral("Neuer Feldname"), alt))
                FeldUmbenennen(alt, *neu);
        });
        umbenennen->setEnabled(!FLocked && lbxFeldliste->currentItem());
        menu.exec(lbxFeldliste->mapToGlobal(p));
    });
    connect(wpt1, &QTextEdit::cursorPositionChanged, this, [this] { aktuellesFeldPruefen(); });
    connect(wpt1, &wp::Editor::objectClicked, this, [this](const wp::ObjectRef &ref, Qt::MouseButton button) {
        if (IstKopfdatenObjekt(ref.object.name) && !FLockState.ArchivOderGesperrt)
            btZeugnisdatenClick();
        else if (button == Qt::LeftButton && ref.object.name == QLatin1String("TEXTBLOCKAUSWAHLFELD"))
            TextblockAuswahl(ref);
    });
    connect(wpt1, &wp::Editor::choiceChosen, this, [this](const QString &) { wpt1->setModified(true); });
    lbDurchschnittsnote->installEventFilter(this);

    // Check boxes: ANKREUZFELD toggles between true and false, other boxes keep their form.
    wpt1->setCheckBoxNames({});
    connect(wpt1, &wp::Editor::objectClicked, this, [this](const wp::ObjectRef &ref, Qt::MouseButton button) {
        static const QStringList boxen = {QStringLiteral("ANKREUZFELD"), QStringLiteral("FORMCHECKBOX"),
                                          QStringLiteral("CHECKBOX")};
        if (button == Qt::RightButton || !boxen.contains(ref.object.name, Qt::CaseInsensitive))
            return;
        if ((gProg && gProg->ReadOnly) || FLocked || wpt1->isReadOnly())
            return;
        wp::setObjectParameter(ref, AnkreuzfeldUmschalten(ref.object.name, ref.object.parameter));
        ref.text->markContentsDirty(ref.position, 1);
        wpt1->setModified(true);
        wpt1->viewport()->update();
    });

    wpt1->setPageHook([this](const wp::PagePaintInfo &info) { Seitenanzeige(info); });
    wpt1->setTypographicQuotes(true);
    wpt1->setShowMarks(false, UserSettings.WPT_SPC);
    // Spell checking while typing when a German dictionary is installed; the
    // dictionary is read once the window shows, so the card appears at once.
    QTimer::singleShot(0, this, [this] { wpt1->setSpellChecking(true); });
}

// --- opening and walking

void TfrmZeugnis::Vorbereiten(int azid, const QList<int> &ids)
{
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
    FIndex = ids.indexOf(azid);
    if (FIndex < 0 && !ids.isEmpty() && azid < 0)
        FIndex = 0;
    if (FIndex < 0 && !ids.isEmpty())
        FEinzelzeugnis = true; // a card outside the selection is shown alone
    FZID = FIndex >= 0 ? FIDs.at(FIndex) : azid;
    try {
        LoadZeugnis(FZID, false);
        FillHalbjahrTabs();
    } catch (const std::exception &e) {
        FZID = FSID = -1;
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(QString::fromUtf8(e.what())), QStringLiteral("W"));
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
    btPrior->setVisible(!FEinzelzeugnis && FIndex > 0);
    btNext->setVisible(!FEinzelzeugnis && FIndex >= 0 && FIndex < FIDs.size() - 1);
    btSIDAuswahl->setVisible(!FEinzelzeugnis);
}

bool TfrmZeugnis::ladeIndex(int index)
{
    if (index < 0 || index >= FIDs.size())
        return false;
    if (!CheckSave())
        return false;
    FIndex = index;
    FZID = FIDs.at(index);
    try {
        LoadZeugnis(FZID, true);
        FillHalbjahrTabs();
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(QString::fromUtf8(e.what())), QStringLiteral("W"));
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
    if (FEinzelzeugnis || !CheckSave())
        return false;
    TfrmZeugnisAuswahl auswahl(FDB, FIDs, this);
    const QRect g = geometry();
    auswahl.setGeometry(g.left() + 5, g.top(), 320, qMax(200, g.height() - 5));
    if (!auswahl.execute(FIndex))
        return false;
    const int index = auswahl.Index();
    if (index < 0 || index >= FIDs.size() || FIDs.at(index) == FZID)
        return false;
    return ladeIndex(index);
}

void TfrmZeugnis::TabWechseln(int index)
{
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

void TfrmZeugnis::ladenIntern(int zid)
{
    FSuchZID = zid;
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
            z.Formulartyp = wert("Formulartyp").toString().toUpper();
            const bool aktuell = gSchule && z.Schuljahr == gSchule->Schuljahr && z.Halbjahr == gSchule->Halbjahr;
            FFormularStatus = aktuell ? TFormularStatus::fls_Aktuell : TFormularStatus::fls_Archiv;
            FKVZ = z.Formulartyp == QLatin1String("KVZ");
            if (FKVZ) {
                const QByteArray daten = wert("Zeugnisdaten").toByteArray();
                // Read with the view detached: a laid-out document would follow every
                // insertion with layout, which made opening many times slower than reading.
                bool geladen = false;
                wpt1->loadWith([&](wp::Document &doc) {
                    geladen = ZeugnisDokumentLaden(doc, daten, &fehler);
                    return geladen;
                });
                if (geladen) {
                    FGeladen = daten;
                    z.ZeugnisArt = wpt1->wpDocument().variable(QStringLiteral("ZGA"));
                }
            }
        }
    } catch (const std::exception &) {
        wpt1->wpDocument().clear();
    }

    if (wpt1->wpDocument().isEmpty()) {
        ShowInfoZeugnis();
        setWindowTitle(ZeugnisFehlerCaption(zid, gProg && gProg->ReadOnly));
    } else {
        const TZLZeugnis &z = *gZeugnis;
        setWindowTitle(ZeugnisCaption(z.Halbjahr, z.Schuljahr, z.Stufe, FZID, FSID, gProg && gProg->ReadOnly));
        DurchschnittsLabelAuffrischen();
    }
    const TZLZeugnis &z = *gZeugnis;
    QString name = z.Name;
    if (!z.Name.isEmpty() && !z.Vorname.isEmpty())
        name += QStringLiteral(", ");
    lbName->setText(name + z.Vorname + QStringLiteral("   ") + z.Klasse);
    FillFeldliste();
    SetCurrentField(wpt1->feldAmCursor());
    UpdateFormularschutz();
    wpt1->refreshPages();
    wpt1->setModified(false);
}

void TfrmZeugnis::ShowInfoZeugnis()
{
    wp::Document &doc = wpt1->wpDocument();
    doc.clear();
    if (LoadResourceDocument(doc, QStringLiteral("TX_InfoZeugnis"))) {
        FieldSetText(doc, QStringLiteral("ZID@zeugnis"), QString::number(FSuchZID));
        FieldSetText(doc, QStringLiteral("SNF@hinweis"),
                     gSchueler ? gSchueler->Vorname + QLatin1Char(' ') + gSchueler->Name : QString());
        FieldSetText(doc, QStringLiteral("Schuljahr@schule"), gSchule ? gSchule->Schuljahr : QString());
        FieldSetText(doc, QStringLiteral("Halbjahr@schule"), gSchule ? QString::number(gSchule->Halbjahr) : QString());
    }
    wpt1->refreshPages();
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

bool TfrmZeugnis::FillFeldliste()
{
    lbxFeldliste->clear();
    wp::Document &doc = wpt1->wpDocument();
    for (const QString &name : wp::fieldNames(doc)) {
        const QString key = name.section(QLatin1Char('@'), 0, 0);
        if (istFormularfeld(key) && lbxFeldliste->findItems(key, Qt::MatchExactly).isEmpty())
            lbxFeldliste->addItem(key);
    }
    QTextCursor c(wpt1->document());
    c.movePosition(QTextCursor::Start);
    wpt1->setTextCursor(c);
    const bool felder = lbxFeldliste->count() > 0;
    if (felder) {
        const QList<QListWidgetItem *> treffer = lbxFeldliste->findItems(FBereich, Qt::MatchExactly);
        QListWidgetItem *item = treffer.isEmpty() ? lbxFeldliste->item(0) : treffer.first();
        lbxFeldliste->setCurrentItem(item);
        // The cursor goes into the field of the last used kind, so the next pupil starts there.
        for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
            if (r.name == item->text() + kZeugnis) {
                QTextCursor fc(wpt1->document());
                fc.setPosition(r.contentStart());
                wpt1->setTextCursor(fc);
                break;
            }
        }
    }
    FLocked = !felder;
    if (FFormularStatus == TFormularStatus::fls_Leer)
        FLocked = true;
    UpdateLockState();
    // Typing goes into the card's field, never into a button of the window.
    if (!FLocked)
        wpt1->setFocus();
    return felder;
}

void TfrmZeugnis::UpdateLockState()
{
    TZeugnisLockEingabe e;
    e.ReadOnlyDB = gProg && gProg->ReadOnly;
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
    FLockState = ::UpdateLockState(e);
    const TZeugnisLockState &s = FLockState;
    FLocked = s.Locked;
    wpt1->setReadOnly(s.EditorReadOnly);
    wpt1->setFocusPolicy(FLocked ? Qt::NoFocus : Qt::StrongFocus);
    lbTBSammlung->setText(QStringLiteral("Textbausteinsammlung  [%1]").arg(gTextbausteine ? gTextbausteine->ASammlungID : 1));
    btShowFelder->setVisible(s.Feldmarken);
    btFormularschutz->setVisible(s.Feldmarken);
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
    if (UserSettings.VorzeugnisseVerbergenF || FSID < 0) {
        tabHJ->hide();
        return;
    }
    db::Rows q = FDB.query(QStringLiteral("SELECT ID, Schuljahr, Halbjahr, Schulform, Stufe, Klasse "
                                           "FROM Zeugnisse WHERE SchuelerID=:SID "
                                           "ORDER BY Schuljahr DESC ,Halbjahr DESC"),
                            {{QStringLiteral("SID"), FSID}});
    const QString aktuell = gSchule ? gSchule->Schuljahr + QLatin1Char('-') + QString::number(gSchule->Halbjahr) : QString();
    const QSignalBlocker block(tabHJ);
    while (q.next()) {
        const QString text = q.value(1).toString() + QLatin1Char('-') + q.value(2).toString();
        const int i = tabHJ->addTab(text);
        slZeugnisliste << q.value(0).toString();
        if (text == aktuell)
            tabHJ->setCurrentIndex(i);
    }
    tabHJ->setVisible(tabHJ->count() > 0);
}

// --- saving

bool TfrmZeugnis::CheckSave()
{
    if (!wpt1->isModified() || (gProg && gProg->ReadOnly) || wpt1->isReadOnly())
        return true;
    TfrmZeugnisSpeichern frage(this);
    const TZLZeugnis &z = *gZeugnis;
    const int antwort = frage.Execute(QStringLiteral("Zeugnis speichern"),
                                      QStringLiteral("Zeugnis %1. Halbjahr %2").arg(z.Halbjahr).arg(z.Schuljahr) +
                                          QStringLiteral("\r\nf\u00FCr ") + z.Vorname + QLatin1Char(' ') + z.Name);
    if (antwort == 1)
        return SaveZeugnis();
    // Discarded: show the stored card again, so printing or a later save never takes the edits.
    const QString bereich = FBereich;
    try {
        LoadZeugnis(FSuchZID, false);
    } catch (const std::exception &) {
    }
    FBereich = bereich;
    return true;
}

bool TfrmZeugnis::SaveZeugnis()
{
    if ((FZID < 0 && FSID < 0) || FFormularStatus == TFormularStatus::fls_Leer) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler: ZS1"), QStringLiteral("Zeugnis kann nicht gespeichert werden."),
                          QStringLiteral("W"));
        wpt1->setModified(false);
        return false;
    }
    // Nothing is stored over a locked or archived card or on a read-only database.
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgesch\u00FCtzt. Zeugnis kann nicht gespeichert werden."));
        return false;
    }
    if (FLockState.ArchivOderGesperrt || !FKVZ) {
        ShowArchivHinweis();
        return false;
    }
    auto nichtGespeichert = [this](const QString &grund) {
        ShowMessageDialog(this, QStringLiteral("Zeugnis nicht gespeichert"),
                          grund + QStringLiteral("<br><br>Ihre Eingaben sind nicht verloren: sie bleiben im "
                                                 "Zeugnisfenster, bis Sie das Fenster schlie\u00DFen oder ein anderes "
                                                 "Zeugnis laden."),
                          QStringLiteral("W"));
        return false;
    };
    // The row takes the pupil's master data: a pupil that cannot be read never blanks it.
    if (!LoadSchueler(FSID, FDB))
        return nichtGespeichert(QStringLiteral("Der Sch\u00FCler (SID %1) dieses Zeugnisses wurde in der Datenbank nicht "
                                               "gefunden. Das Zeugnis kann nicht gespeichert werden.")
                                    .arg(FSID));
    QString text;
    FormularDNotenSetzen(wpt1->wpDocument(), UserSettings.DNotenAnzeige, text);
    lbDurchschnittsnote->setText(text);
    QString fehler;
    const QByteArray daten = ZeugnisDokumentDaten(wpt1->wpDocument(), &fehler);
    if (daten.isEmpty())
        return nichtGespeichert(MsgText(fehler));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    try {
        db::Transaction t(FDB);
        // The row must still hold the card as it was loaded: another machine's save is never overwritten.
        const bool server = FDB.engine() == db::Engine::PostgreSQL;
        db::Rows q = FDB.query(server ? QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:ZID FOR UPDATE")
                                       : QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:ZID"),
                                {{QStringLiteral("ZID"), FZID}});
        if (!q.next())
            return nichtGespeichert(QStringLiteral("Das Zeugnis (ZID %1) ist in der Datenbank nicht mehr vorhanden; "
                                                   "es wurde inzwischen gel\u00F6scht.")
                                        .arg(FZID));
        if (q.value(0).toByteArray() != FGeladen)
            return nichtGespeichert(QStringLiteral("Das Zeugnis (ZID %1) wurde inzwischen an einem anderen Arbeitsplatz "
                                                   "ge\u00E4ndert. Laden Sie es neu, um die gespeicherte Fassung zu sehen.")
                                        .arg(FZID));
        q.finish();
        const TZLSchueler &s = *gSchueler;
        const TZLZeugnis &z = *gZeugnis;
        const int rows = FDB.exec(
            QStringLiteral("UPDATE Zeugnisse SET\n  SchuelerID=:SchuelerID\n, Name=:Name\n, Vorname=:Vorname\n"
                           ", Geschlecht=:Geschlecht\n, Geburtsdatum=:Geburtsdatum\n, Bundesland=:Bundesland\n"
                           ", Schulform=:Schulform\n, Stufe=:Stufe\n, Klasse=:Klasse\n, Schuljahr=:Schuljahr\n"
                           ", Halbjahr=:Halbjahr\n, Ausstellungsdatum=:Ausstellungsdatum\n, Formular=:Formular\n"
                           ", Formulartyp=:Formulartyp\n, Zeugnisdaten=:Zeugnisdaten\nWHERE ID=:ZID"),
            {{QStringLiteral("ZID"), FZID},
             {QStringLiteral("SchuelerID"), FSID},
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
             {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")},
             {QStringLiteral("Zeugnisdaten"), daten}});
        if (rows != 1)
            return nichtGespeichert(QStringLiteral("Das Zeugnis (ZID %1) wurde nicht gefunden.").arg(FZID));
        t.commit();
    } catch (const std::exception &) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler: ZS3"),
                          QStringLiteral("Das Zeugnis konnte nicht richtig gespeichert werden.<BR><BR>F\u00FChren Sie die "
                                         "Datenbank-Reparaturfunktion \"Datei>Datensicherung>Reparieren\" aus und "
                                         "versuchen Sie es anschlie\u00DFend erneut.<BR><BR>L\u00F6schen Sie das "
                                         "besch\u00E4digte Zeugnis und legen Sie es dann neu an."),
                          QStringLiteral("W"));
        return false;
    }
    FGeladen = daten;
    wpt1->setModified(false);
    FFormularStatus = TFormularStatus::fls_Aktuell;
    wpt1->viewport()->update();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return true;
}

void TfrmZeugnis::done(int result)
{
    // Edits that could not be stored keep the window open.
    if (!CheckSave())
        return;
    QDialog::done(result);
}

void TfrmZeugnis::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F9) {
        DurchschnitteSetzen(false);
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- header data

void TfrmZeugnis::kopfdatenVorbelegen(TfrmZeugnisdaten &dialog)
{
    const wp::Document &doc = wpt1->wpDocument();
    auto feld = [&doc](const char *key) {
        return wp::fieldText(doc, QLatin1String(key) + kZeugnis).value_or(QString());
    };
    auto datum = [&](const char *key, const QDate &sonst) {
        const QDate d = QDate::fromString(feld(key).trimmed(), QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? d : (sonst.isValid() ? sonst : QDate::currentDate());
    };
    TZLZeugnis &z = *gZeugnis;
    const QString klasse = feld("Klasse");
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
    dialog.Fuellen();
}

void TfrmZeugnis::kopfdatenSchreiben(TfrmZeugnisdaten &dialog)
{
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
    const std::pair<const char *, int> anzahlen[] = {{"FTG", z.FTG},   {"FTGE", z.FTGE}, {"FTGUE", z.FTGUE},
                                                     {"FST", z.FST},   {"FSTE", z.FSTE}, {"FSTUE", z.FSTUE},
                                                     {"VSP", z.VSP},   {"VSPUE", z.VSPUE}};
    for (const auto &[code, n] : anzahlen) {
        const QString c = QLatin1String(code);
        setzen(c + kZeugnis, n < 0 ? QString() : QString::number(n));
        setzen(QStringLiteral("TX_") + c + kZeugnis, FehlzeitEinheit(c, n));
    }
    auto leer = [&dialog](const char *name) {
        const auto *e = dialog.findChild<QLineEdit *>(QLatin1String(name));
        return e && e->text().trimmed().isEmpty();
    };
    // What the dialog left empty stays empty; the excused count with both of its parts.
    for (const char *art : {"FTG", "FST", "VSP"}) {
        const QString a = QLatin1String(art);
        const bool gesamt = leer(qPrintable(QStringLiteral("e") + a));
        const bool ue = leer(qPrintable(QStringLiteral("e") + a + QStringLiteral("UE")));
        if (gesamt)
            setzen(a + kZeugnis, QString());
        if (ue)
            setzen(a + QStringLiteral("UE") + kZeugnis, QString());
        if (gesamt && ue && a != QLatin1String("VSP"))
            setzen(a + QStringLiteral("E") + kZeugnis, QString());
    }
    if (gTextbausteine && !z.VersetzungsvermerkKZ.isEmpty()) {
        const QString vermerk = gTextbausteine->GetTBFromCode(z.VersetzungsvermerkKZ);
        for (const char *k : {"Text_Versetzungsvermerk", "Versetzungsvermerk", "Versetzungsbemerkung"})
            setzen(QLatin1String(k) + kZeugnis, vermerk);
    }
}

void TfrmZeugnis::btZeugnisdatenClick()
{
    if ((gProg && gProg->ReadOnly) || FZID < 0)
        return;
    if (FLockState.ArchivOderGesperrt) {
        ShowArchivHinweis();
        return;
    }
    LoadSchueler(FSID, FDB);
    TfrmZeugnisdaten dialog(FDB, *wpt1, this);
    dialog.SetSeite(TfrmZeugnisdaten::Seite(qBound(0, FPageIndexZeugnisdaten, 3)));
    kopfdatenVorbelegen(dialog);
    if (dialog.execute()) {
        try {
            kopfdatenSchreiben(dialog);
            FillFeldliste();
            wpt1->refreshPages();
            wpt1->setModified(true);
        } catch (const std::exception &) {
            ShowMessageDialog(this, QStringLiteral("Fehler"), QStringLiteral("Zeugnisdaten konnten nicht ge\u00E4ndert werden"),
                              QStringLiteral("W"));
        }
    }
    if (dialog.MHalbjahrwechsel) {
        LoadZeugnis(gZeugnis->ZID > 0 ? gZeugnis->ZID : FSuchZID, true);
        FillHalbjahrTabs();
    }
}

// --- editing

void TfrmZeugnis::aktuellesFeldPruefen()
{
    const QString feld = wpt1->feldAmCursor();
    // The field that holds the cursor is marked light yellow.
    QList<QTextEdit::ExtraSelection> marke;
    if (UserSettings.MarkAktuellesFeld && !feld.isEmpty()) {
        const int pos = wpt1->textCursor().position();
        for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
            if (pos >= r.contentStart() && pos <= r.contentEnd()) {
                QTextEdit::ExtraSelection sel;
                sel.cursor = QTextCursor(wpt1->document());
                sel.cursor.setPosition(r.start);
                sel.cursor.setPosition(r.end + 1, QTextCursor::KeepAnchor);
                sel.format.setBackground(QColor(255, 255, 160));
                marke << sel;
                break;
            }
        }
    }
    wpt1->setExtraSelections(marke);
    const QString key = feld.section(QLatin1Char('@'), 0, 0);
    // The text modules offered follow the field: its area for a text field, none otherwise.
    if (gTextbausteine && !feld.isEmpty())
        gTextbausteine->ABereich = key.startsWith(QLatin1String("Text_")) ? TBBereichFromField(key) : QString();
    if (btAnmerkungFach1HJ)
        btAnmerkungFach1HJ->setEnabled(!feld.isEmpty() && !key.startsWith(QLatin1String("Text_")));
    if (feld.isEmpty() || key == FBereich)
        return;
    if (istFormularfeld(key)) {
        FBereich = key;
        const QList<QListWidgetItem *> treffer = lbxFeldliste->findItems(key, Qt::MatchExactly);
        if (!treffer.isEmpty()) {
            const QSignalBlocker block(lbxFeldliste);
            lbxFeldliste->setCurrentItem(treffer.first());
        }
    }
    SetCurrentField(feld);
}

void TfrmZeugnis::SetCurrentField(const QString &feldname)
{
    Q_UNUSED(feldname);
    // Paragraphs inside fields are decided per key press (Enter in a text field).
}

void TfrmZeugnis::feldlisteKlick(const QString &key)
{
    for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
        if (r.name == key + kZeugnis) {
            QTextCursor c(wpt1->document());
            c.setPosition(r.contentStart());
            wpt1->setTextCursor(c);
            wpt1->ensureCursorVisible();
            wpt1->setFocus();
            FBereich = key;
            SetCurrentField(r.name);
            return;
        }
    }
}

void TfrmZeugnis::UpdateFormularschutz()
{
    if (FLockState.ArchivOderGesperrt)
        gFormularschutzAus = false;
    else if (UserSettings.FormularschutzAUS)
        gFormularschutzAus = true;
    const bool aus = gFormularschutzAus;
    wpt1->setFormProtection(!aus);
    wp::ViewMarks m = wpt1->viewMarks();
    m.fields = aus || btShowFelder->isChecked();
    wpt1->setViewMarks(m);
    btFormularschutz->setChecked(aus);
    wpt1->viewport()->update();
}

void TfrmZeugnis::FormularschutzUmschalten()
{
    if (FLockState.ArchivOderGesperrt || FLocked) {
        btFormularschutz->setChecked(false);
        return;
    }
    gFormularschutzAus = !gFormularschutzAus;
    const bool dauerhaft = UserSettings.FormularschutzAUS;
    const bool aus = gFormularschutzAus;
    wpt1->setFormProtection(!aus);
    wp::ViewMarks m = wpt1->viewMarks();
    m.fields = aus || btShowFelder->isChecked();
    wpt1->setViewMarks(m);
    btFormularschutz->setChecked(aus);
    wpt1->viewport()->update();
    const QString hinweis =
        QStringLiteral("<BR><BR>Wenn Sie versehentlich die roten Datenfelder l\u00F6schen, erscheinen die Daten nicht mehr in ");
    const QString formular = QStringLiteral("<BR><BR>(Falls Sie das Zeugnisformular beim Bearbeiten besch\u00E4digt haben, "
                                            "k\u00F6nnen Sie es durch Klick auf den Schalter \"Formular\" links unten neu "
                                            "anlegen.)");
    if (dauerhaft) {
        ShowMessageDialog(this, QStringLiteral("Formularschutz dauerhaft AUS"),
                          QStringLiteral("Der Formularschutz ist dauerhaft abgeschaltet. Sie k\u00F6nnen damit das "
                                         "komplette Zeugnisformular auch au\u00DFerhalb der Noten- und Textfelder frei "
                                         "bearbeiten.") +
                              hinweis + QStringLiteral("Zensurentabellen oder Zensurenlisten.") + formular +
                              QStringLiteral("<BR><BR>Unter \"Schule>Einstellungen>Programm\" k\u00F6nnen Sie den "
                                             "Formularschutz wieder einschalten."),
                          QStringLiteral("I"));
    } else if (aus) {
        ShowMessageDialog(this, QStringLiteral("Formularschutz AUS"),
                          QStringLiteral("Der Formularschutz ist vor\u00FCbergehend abgeschaltet. Sie k\u00F6nnen jetzt "
                                         "das komplette Zeugnisformular auch au\u00DFerhalb der Noten- und Textfelder "
                                         "frei bearbeiten.<BR><BR>Diese M\u00F6glichkeit sollte nur in "
                                         "Ausnahmef\u00E4llen verwendet werden.") +
                              hinweis + QStringLiteral(" Zensurentabellen oder Zensurenlisten.") + formular,
                          QStringLiteral("I"));
    }
}

void TfrmZeugnis::FeldmarkenUmschalten()
{
    const bool zeigen = btShowFelder->isChecked();
    gFormularschutzAus = false;
    wpt1->setFormProtection(true);
    btFormularschutz->setChecked(false);
    wp::ViewMarks m = wpt1->viewMarks();
    m.fields = zeigen;
    wpt1->setViewMarks(m);
    wpt1->viewport()->update();
}

bool TfrmZeugnis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbDurchschnittsnote && event->type() == QEvent::MouseButtonPress) {
        DurchschnittsAuswahl();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmZeugnis::DurchschnittsAuswahl()
{
    const auto auswahl = frageText(this, QStringLiteral("Anzeige Durchschnittsnoten anpassen"),
                                   QStringLiteral("Ausgew\u00E4hlte Durchschnittsnoten durch Komma getrennt (z.B. "
                                                  "D,D1,D2,DGS1,DGS2,DX1,DLF..)"),
                                   UserSettings.DNotenAnzeige);
    if (!auswahl)
        return;
    UserSettings.DNotenAnzeige = *auswahl;
    DurchschnitteSetzen(true);
    if (FLocked)
        DurchschnittsLabelAuffrischen();
}

QString TfrmZeugnis::Durchschnittstext() const
{
    return lbDurchschnittsnote->text();
}

void TfrmZeugnis::DurchschnittsLabelAuffrischen()
{
    QString text;
    FormularDNotenText(wpt1->wpDocument(), UserSettings.DNotenAnzeige, text);
    lbDurchschnittsnote->setText(text);
}

void TfrmZeugnis::DurchschnitteSetzen(bool labelAuffrischen)
{
    if (FLocked || wpt1->isReadOnly())
        return;
    QString text;
    // Average fields change as part of the keystroke: the undo step stays one.
    QTextCursor block(wpt1->document());
    block.joinPreviousEditBlock();
    FormularDNotenSetzen(wpt1->wpDocument(), UserSettings.DNotenAnzeige, text);
    block.endEditBlock();
    if (labelAuffrischen)
        lbDurchschnittsnote->setText(text);
}

bool TfrmZeugnis::TasteVorher(QKeyEvent *event)
{
    const bool aendernd = aendertText(event) || (event->key() == Qt::Key_Return && (event->modifiers() & Qt::ControlModifier));
    if (gProg && gProg->ReadOnly && aendernd) {
        wpt1->setTextCursor(QTextCursor(wpt1->textCursor().block()));
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgesch\u00FCtzt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Eingaben oder "
                                         "\u00C4nderungen sind in diesem Zustand nicht m\u00F6glich."),
                          QStringLiteral("I"));
        return true;
    }
    if (FLockState.ArchivOderGesperrt && aendernd) {
        ShowArchivHinweis();
        return true;
    }
    if (FLocked && aendernd)
        return true;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return true;
    if (key == Qt::Key_F9) {
        DurchschnitteSetzen(false);
        return true;
    }
    const QString feld = wpt1->feldAmCursor();
    const bool textfeld = feld.startsWith(QLatin1String("Text_"));
    // Text modules and quick inserts.
    switch (key) {
    case Qt::Key_F11:
        if (textfeld)
            wpt1->setModified(true);
        TextbausteineZeigen();
        return true;
    case Qt::Key_F12:
        TBCodeDialog();
        return true;
    case Qt::Key_F3:
        Kurzcode(true);
        return true;
    case Qt::Key_F5:
        if (textfeld && gSchueler)
            TextTippen(gSchueler->Vorname + QLatin1Char(' '));
        return true;
    case Qt::Key_F6:
        TextTippen(QStringLiteral("\u2022/\u2022"));
        return true;
    default:
        break;
    }
    if (event->text() == QLatin1String("#") && !feld.isEmpty()) {
        Kurzcode(false);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        if (textfeld && wpt1->canEditHere()) {
            QTextCursor c = wpt1->textCursor();
            QTextBlockFormat f = c.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.insertBlock(f);
            wpt1->setModified(true);
        }
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty() && wpt1->insertText(text))
            wpt1->setModified(true);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && textfeld && UserSettings.Absatz && wpt1->canEditHere()) {
        wpt1->textCursor().insertBlock();
        wpt1->setModified(true);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        wpt1->nextField(key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

void TfrmZeugnis::TasteNachher(QKeyEvent *event, const QString &feldVorher)
{
    // The averages follow the text as it is after the key.
    if (aendertText(event) && FeldMitDurchschnitt(feldVorher))
        DurchschnitteSetzen(true);
}

void TfrmZeugnis::DoppelKlick()
{
    if (FLockState.ArchivOderGesperrt) {
        ShowArchivHinweis();
        return;
    }
    if (!wpt1->kopfFussFeld.isEmpty())
        btZeugnisdatenClick();
}

void TfrmZeugnis::FeldlisteKopieren()
{
    QStringList keys;
    for (int i = 0; i < lbxFeldliste->count(); ++i)
        keys << lbxFeldliste->item(i)->text();
    QApplication::clipboard()->setText(FeldlisteAlsSpalten(keys));
    ShowMessageDialog(this, QStringLiteral("Datenfelder"),
                      QStringLiteral("Eine Liste der Datenfelder wurde in die Windows-Zwischenablage kopiert."),
                      QStringLiteral("I"));
}

void TfrmZeugnis::FeldUmbenennen(const QString &alt, const QString &neu)
{
    if (FLocked || neu.trimmed().isEmpty() || neu == alt)
        return;
    if (wp::renameField(wpt1->wpDocument(), alt, neu) > 0) {
        wpt1->setModified(true);
        FillFeldliste();
        wpt1->viewport()->update();
    }
}

bool TfrmZeugnis::TextfelderSchriftgroesse(int delta)
{
    wp::Document &doc = wpt1->wpDocument();
    const wp::Style *vorhanden = doc.style(QStringLiteral("Textfelder"));
    if (!vorhanden) {
        ShowPlainMessage(QStringLiteral("Funktion im ausgew\u00E4hlten Zeugnisformular nicht verf\u00FCgbar"));
        return false;
    }
    wp::Style stil = *vorhanden;
    const qreal alt = stil.charFormat.fontPointSize() > 0 ? stil.charFormat.fontPointSize() : 10;
    const qreal neu = qMax<qreal>(6, alt + delta);
    stil.charFormat.setFontPointSize(neu);
    doc.setStyle(stil);
    QTextCharFormat groesse;
    groesse.setFontPointSize(neu);
    QTextCursor c(doc.body());
    c.beginEditBlock();
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().stringProperty(wp::StyleNameProperty) != stil.name)
            continue;
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.mergeCharFormat(groesse);
    }
    c.endEditBlock();
    wpt1->setModified(true);
    wpt1->refreshPages();
    return true;
}

void TfrmZeugnis::kontextmenueZeigen(const QPoint &globalPos)
{
    if (gProg && gProg->ReadOnly)
        return;
    QMenu &m = *pMenueText;
    m.clear();
    const bool frei = !FLocked;
    auto eintrag = [&m](const QString &text, bool an, auto &&slot) {
        QAction *a = m.addAction(text);
        a->setEnabled(an);
        QObject::connect(a, &QAction::triggered, a, slot);
        return a;
    };
    eintrag(QStringLiteral("R\u00FCckg\u00E4ngig"), frei, [this] { wpt1->undo(); });
    eintrag(QStringLiteral("Ausschneiden"), frei, [this] {
        if (wpt1->canEditHere())
            wpt1->cut();
    });
    eintrag(QStringLiteral("Kopieren"), true, [this] { wpt1->copy(); });
    eintrag(QStringLiteral("Kopieren gesamtes Feld"), true, [this] {
        const QString feld = wpt1->feldAmCursor();
        const QString text = feld.isEmpty() ? QString() : wp::fieldText(wpt1->wpDocument(), feld).value_or(QString());
        if (text.isEmpty())
            return;
        QApplication::clipboard()->setText(text);
        if (gTextbausteine)
            gTextbausteine->ListeLetzteBausteineAdd(text);
        ui::Presenter::instance().signal(QString());
    });
    eintrag(QStringLiteral("Einf\u00FCgen"), frei, [this] {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty() && wpt1->insertText(text))
            wpt1->setModified(true);
    });
    m.addSeparator();
    eintrag(QStringLiteral("Seitenwechsel einf\u00FCgen"), frei, [this] {
        if (!wpt1->feldAmCursor().startsWith(QLatin1String("Text_")) || !wpt1->canEditHere())
            return;
        QTextCursor c = wpt1->textCursor();
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
        wpt1->setModified(true);
    });
    eintrag(QStringLiteral("Symbol / Sonderzeichen einf\u00FCgen..."), frei, [this] { wp::symbolDialog(this, *wpt1); });
    eintrag(QStringLiteral("Rechtschreibpr\u00FCfung"), frei && wpt1->spellChecking(), [this] { wpt1->setSpellChecking(true); });
    m.addSeparator();
    eintrag(QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder -1"), frei, [this] { TextfelderSchriftgroesse(-1); });
    eintrag(QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder +1"), frei, [this] { TextfelderSchriftgroesse(1); });
    eintrag(QStringLiteral("Schriftart..."), frei, [this] { wp::fontDialog(this, *wpt1); });
    eintrag(QStringLiteral("Absatzeigenschaften..."), frei, [this] { wp::paragraphDialog(this, *wpt1); });
    eintrag(QStringLiteral("Rahmen und Schattierung..."), frei, [this] { wp::bordersDialog(this, *wpt1); });
    eintrag(QStringLiteral("Stilvorlagen bearbeiten (Schriftarten)..."), frei, [this] { wp::stylesDialog(this, *wpt1); });
    eintrag(QStringLiteral("Eigene Formatierung entfernen"), frei, [this] {
        QTextCursor c = wpt1->textCursor();
        if (!c.hasSelection())
            c.select(QTextCursor::BlockUnderCursor);
        c.setCharFormat(QTextCharFormat());
        wpt1->setModified(true);
    });
    eintrag(QStringLiteral("Seitenr\u00E4nder \u00E4ndern..."), frei, [this] {
        if (wp::pageSetupDialog(this, *wpt1))
            wpt1->refreshPages();
    });
    const bool tabelle = frei && wpt1->textCursor().currentTable();
    QMenu *tab = m.addMenu(QStringLiteral("Tabellen bearbeiten"));
    tab->setEnabled(tabelle);
    tab->addAction(QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"), this, [this] {
        if (TabellenzeileKopieren(this, wpt1->textCursor()))
            wpt1->setModified(true);
    });
    tab->addAction(QStringLiteral("Tabelle an Cursoposition trennen"), this, [this] {
        if (TabelleTrennen(this, wpt1->textCursor()))
            wpt1->setModified(true);
    });
    tab->addAction(QStringLiteral("Tabelleneingenschaften..."), this, [this] { ShowTabelleneigenschaften(this, *wpt1); });
    m.addSeparator();
    {
        // Subject-note markers belong to grade fields, not to text fields.
        const QString feld = wpt1->feldAmCursor();
        const bool notenfeld = frei && !feld.isEmpty() && !feld.startsWith(QLatin1String("Text_"));
        eintrag(QStringLiteral("Anmerkung *1) Note aus 1. Halbjahr"), notenfeld, [this] { AnmerkungFach(1); });
        eintrag(QStringLiteral("Anmerkung *2) Note aus 2. Halbjahr"), notenfeld, [this] { AnmerkungFach(2); });
        eintrag(QStringLiteral("Anmerkung *)"), notenfeld, [this] { AnmerkungFach(3); });
        eintrag(QStringLiteral("Anmerkung l\u00F6schen"), notenfeld, [this] { AnmerkungFach(4); });
        QMenu *alsTB = m.addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
        alsTB->setEnabled(bool(gTextbausteine));
        alsTB->addAction(QStringLiteral("Nur Text..."), this, [this] { MarkierungAlsTextbaustein(false); });
        alsTB->addAction(QStringLiteral("Formatierter Textblock..."), this, [this] { MarkierungAlsTextbaustein(true); });
    }
    m.addSeparator();
    eintrag(QStringLiteral("Formularschutz ein-/ausschalten"), frei, [this] { FormularschutzUmschalten(); });
    eintrag(QStringLiteral("Datei an Zeugnis anf\u00FCgen..."), frei, [this] {
        ui::FileRequest r;
        r.caption = QStringLiteral("Dokument einf\u00FCgen");
        r.directory = FAnfuegenOrdner.isEmpty() && gProg ? gProg->TemplateDir() + QStringLiteral("/Dokumentvorlagen")
                                                         : FAnfuegenOrdner;
        r.filter = QStringLiteral("ZLS Dokumente (*.wdt *.wdv *.kvz *.txt *.rtf *.zlsdoc);;Wendora-Dokument (*.wdt);;"
                                  "Wendora-Dokumentvorlage (*.wdv);;Rich-Text-Format (*.rtf);;Nur Text (*.txt)");
        const QString datei = ui::Presenter::instance().openFileName(this, r);
        if (datei.isEmpty())
            return;
        FAnfuegenOrdner = QFileInfo(datei).absolutePath();
        DateiAnfuegen(datei);
    });
    eintrag(QStringLiteral("Zeugnis als Datei speichern..."), FFormularStatus != TFormularStatus::fls_Leer,
            [this] { ZeugnisAlsDatei(); });
    QAction *zw = eintrag(QStringLiteral("Zwischenzeugnis..."), frei && bool(services().Zwischenzeugnis) && FSID >= 0, [this] {
        if (wpt1->isModified() && !SaveZeugnis())
            return;
        services().Zwischenzeugnis(*this, FSID);
    });
    zw->setObjectName(QStringLiteral("pmnuZwischenzeugnis"));
    if (!FEinzelzeugnis && services().Zensurenuebersicht)
        eintrag(QStringLiteral("Zensuren\u00FCbersicht"), FSID >= 0, [this] { Zensurenuebersicht(); })
            ->setObjectName(QStringLiteral("pmnuZensurenuebersicht"));
    m.popup(globalPos);
}

// --- commands on the whole card

bool TfrmZeugnis::EintragAlleZeugnisse()
{
    if (FEinzelzeugnis || !gZeugnis || !CheckSave())
        return false;
    TfrmEintragAlleText dialog(FDB, this);
    if (!FBereich.isEmpty())
        dialog.SetFeldname(FBereich);
    // The card's own fields and remark bookmarks join the choice of fields.
    QStringList namen;
    for (int i = 0; i < lbxFeldliste->count(); ++i)
        namen << lbxFeldliste->item(i)->text();
    for (const QString &marke : wp::bookmarkNames(wpt1->wpDocument()))
        if (marke.startsWith(QLatin1String("A_")) && !namen.contains(marke))
            namen << marke;
    dialog.FeldnamenHinzufuegen(namen);
    if (!dialog.Execute(gZeugnis->Klasse, false))
        return false;
    neuLaden();
    return true;
}

void TfrmZeugnis::Zensurenuebersicht()
{
    if (FEinzelzeugnis || FSID < 0 || !services().Zensurenuebersicht || !CheckSave())
        return;
    services().Zensurenuebersicht(this, FSID);
    // Grades changed in the overview show in the card.
    neuLaden();
}

void TfrmZeugnis::neuLaden()
{
    const QString bereich = FBereich;
    try {
        LoadZeugnis(FZID, true);
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(QString::fromUtf8(e.what())), QStringLiteral("W"));
    }
    FBereich = bereich;
}

void TfrmZeugnis::ZeugnisDatenLoeschen(int auswahl)
{
    if (FLocked || auswahl < 0)
        return;
    wp::Document &doc = wpt1->wpDocument();
    QTextCursor block(wpt1->document());
    block.beginEditBlock();
    if (auswahl == 0) {
        const QString feld = wpt1->feldAmCursor();
        if (!feld.isEmpty())
            FieldSetText(doc, feld, QString());
    } else {
        for (int i = 0; i < lbxFeldliste->count() && auswahl < 4; ++i) {
            const QString key = lbxFeldliste->item(i)->text();
            if (auswahl == 1 || (auswahl == 2 && key.contains(QLatin1String("Note_"))) ||
                (auswahl == 3 && key.contains(QLatin1String("Text_"))))
                FieldSetText(doc, key + kZeugnis, QString());
        }
        if (auswahl == 1 || auswahl == 4)
            TabellenAnkreuzfelderSetzen(doc, false);
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
}

bool TfrmZeugnis::VorzeugnisUebernehmen(const QString &schuljahr, int halbjahr, int auswahl)
{
    if (FLocked || auswahl < 0)
        return false;
    TFormularDaten carrier;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT * FROM Zeugnisse WHERE SchuelerID=:SID AND Schuljahr=:Schuljahr "
                                               "AND Halbjahr=:Halbjahr"),
                                {{QStringLiteral("SID"), FSID},
                                 {QStringLiteral("Schuljahr"), schuljahr},
                                 {QStringLiteral("Halbjahr"), halbjahr}});
        if (!q.next()) {
            ShowMessageDialog(this, QStringLiteral("Daten\u00FCbernahme aus Vorhalbjahr nicht m\u00F6glich"),
                              QStringLiteral("Es k\u00F6nnen keine Zensuren- und Texte aus dem %1. Halbjahr %2 "
                                             "\u00FCbernommen werden, da kein entsprechendes Zeugnis in der Datenbank "
                                             "vorhanden ist.")
                                  .arg(halbjahr)
                                  .arg(MsgText(schuljahr)),
                              QStringLiteral("I"));
            return false;
        }
        wp::Document frueher;
        if (q.value(QStringLiteral("Formulartyp")).toString().toUpper() == QLatin1String("KVZ"))
            ZeugnisDokumentLaden(frueher, q.value(QStringLiteral("Zeugnisdaten")).toByteArray());
        if (!frueher.isEmpty())
            ZeugnisDatenLesen(frueher, carrier);
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler bei Daten\u00FCbernahme"), MsgText(QString::fromUtf8(e.what())),
                          QStringLiteral("W"));
        return false;
    }
    wp::Document &doc = wpt1->wpDocument();
    auto passt = [auswahl](const QString &key) {
        const bool note = key.startsWith(QLatin1String("Note_")) || key.startsWith(QLatin1String("Fach_")) ||
                          key.startsWith(QLatin1String("Kurs_"));
        const bool text = key.startsWith(QLatin1String("Text_"));
        return (auswahl == 1 && (note || text)) || (auswahl == 2 && note) || (auswahl == 3 && text);
    };
    QTextCursor block(wpt1->document());
    block.beginEditBlock();
    if (auswahl == 0) {
        // The field at the cursor takes the earlier entry, also an empty one; a
        // field the earlier card does not have keeps what it holds.
        const QString feld = wpt1->feldAmCursor();
        const QString key = feld.section(QLatin1Char('@'), 0, 0);
        for (const TFormularDatenfeld &e : carrier.Items) {
            if (!feld.isEmpty() && e.Name == key) {
                FieldSetText(doc, feld, e.Data);
                break;
            }
        }
    } else {
        if (auswahl == 1 || auswahl == 4)
            AnkreuzTabellenSchreiben(doc, carrier);
        for (const TFormularDatenfeld &e : carrier.Items)
            if (passt(e.Name) && !e.Data.isEmpty())
                FieldSetText(doc, e.Name + kZeugnis, e.Data);
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QString());
    return true;
}

namespace {
QString zeugnisKnoten()
{
    const QString land = gSchule ? gSchule->bundesland : QString();
    if (land == QLatin1String("A"))
        return QStringLiteral("Zeugnis \u00D6sterreich");
    if (land == QLatin1String("CH"))
        return QStringLiteral("Zeugnis Schweiz");
    return QStringLiteral("Zeugnis ") + land;
}

bool istDatum(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy")).isValid();
}
} // namespace

QString TfrmZeugnis::AltesFormular() const
{
    const QString name = gZeugnis ? gZeugnis->Formular.trimmed() : QString();
    // The name comes from the row (exchange files can set it): a plain file name only.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String(".") || !gProg)
        return {};
    const QDir ordner(gProg->TemplateDir() + QStringLiteral("/Zeugnis ") + (gSchule ? gSchule->bundesland : QString()));
    const QFileInfo datei(ordner.filePath(name));
    if (!datei.isFile())
        return {};
    const QString echt = datei.canonicalFilePath();
    const QString basis = ordner.canonicalPath();
    return !basis.isEmpty() && echt.startsWith(basis + QLatin1Char('/')) ? echt : QString();
}

bool TfrmZeugnis::FormularNeu()
{
    if (FLockState.ArchivOderGesperrt || (gProg && gProg->ReadOnly))
        return false;
    const TZLZeugnis &z = *gZeugnis;
    if (FFormularStatus == TFormularStatus::fls_Leer) {
        ShowMessageDialog(this, QStringLiteral("Zeugnis fehlerhaft (ZL2)"),
                          QStringLiteral("Das Zeugnis f\u00FCr ") + MsgText(z.Vorname + QLatin1Char(' ') + z.Name) +
                              QStringLiteral(" ist besch\u00E4digt oder nicht vorhanden.<br><br>Bitte f\u00FChren Sie die im "
                                             "Programm eingebaute Datenbank-Reparaturfunktion \"Datei>Datensicherung>"
                                             "Reparieren\" aus und legen Sie danach das Zeugnis \u00FCber \"Zeugnisse>Neu\" "
                                             "neu an."),
                          QStringLiteral("W"));
        return false;
    }
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Zeugnisformular neu anlegen"),
        QStringLiteral("<B>F\u00FCr ") + MsgText(z.Vorname + QLatin1Char(' ') + z.Name) +
            QStringLiteral(" existiert bereits ein Zeugnis f\u00FCr das aktuelle Halbjahr. M\u00F6chten Sie dieses neu "
                           "anlegen?</B><BR><BR>Das alte Zeugnis wird gel\u00F6scht und ein neues Zeugnis mit dem neuen "
                           "Formular angelegt.<BR><BR>Inhalte von Noten-, Text- und Ankreuzfeldern, die sowohl im alten als "
                           "auch im neuen Formular vorhanden sind, werden \u00FCbernommen, alle anderen Eintragungen gehen "
                           "verloren.<BR><BR>Altes Formular:<br>") +
            MsgText(z.Formular),
        QStringLiteral("Neues Zeugnisformular ausw\u00E4hlen|Altes Formular neu anlegen|Abbrechen"));
    QString vorlage;
    if (wahl == 2)
        vorlage = AltesFormular();
    if ((wahl == 1 || wahl == 2) && vorlage.isEmpty())
        vorlage = ZeugnisformularAuswaehlen(this, gProg ? gProg->TemplateDir() : QString(), zeugnisKnoten(), QString());
    if (vorlage.isEmpty())
        return false;
    return FormularNeuAnlegen(vorlage);
}

bool TfrmZeugnis::FormularNeuAnlegen(const QString &vorlage)
{
    if (!QFileInfo(vorlage).isFile()) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Die ausgew\u00E4hlte Formulardatei wurde in der Formularsammlung nicht gefunden. "
                                         "Kontrollieren Sie den Dateinamen oder w\u00E4hlen Sie ein anderes Formular "
                                         "aus.<br><br>Formulardatei:<br><br>") +
                              MsgText(vorlage),
                          QStringLiteral("W"));
        return false;
    }
    wp::Document neu;
    QString fehler;
    if (!wp::loadFile(neu, vorlage, wp::Format::Auto, &fehler) || neu.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Das Zeugnisformular kann nicht gelesen werden:<br><br>") + MsgText(vorlage) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    LoadSchueler(FSID, FDB);
    const TZLSchueler &s = *gSchueler;
    TZLZeugnis &z = *gZeugnis;
    if (gSchule) {
        z.Schuljahr = gSchule->Schuljahr;
        z.Halbjahr = gSchule->Halbjahr;
        z.Bundesland = gSchule->bundesland;
        z.Konferenzdatum = gSchule->DatZeugniskonferenz;
        z.Ausstellungsdatum = gSchule->DatZeugnisausgabe;
        z.Ausstellungsort = gSchule->ort;
        z.Unterrichtsbeginn = gSchule->Unterrichtsbeginn;
        z.Elternsprechtag = gSchule->Elternsprechtag;
    }
    z.Klasse = s.Klasse;
    z.Schulform = s.Schulform;
    z.Stufe = s.Stufe;
    z.Formular = QFileInfo(vorlage).fileName();

    // What the old card holds: grades, texts, check-box tables and the header entries.
    const wp::Document &alt = wpt1->wpDocument();
    TFormularDaten gelesen, carrier;
    {
        wp::Document kopie;
        wp::load(kopie, wp::save(alt), wp::Format::Native);
        ZeugnisDatenLesen(kopie, gelesen);
    }
    static const char *const mitnehmen[] = {"Note_", "Text_", "Fach_", "Kurs_", "FTG", "FST", "VSP",
                                            "Versetzungsvermerk", "AKTB_"};
    for (const TFormularDatenfeld &e : gelesen.Items)
        for (const char *p : mitnehmen)
            if (e.Name.startsWith(QLatin1String(p))) {
                carrier.Items.push_back(e);
                break;
            }
    auto altText = [&alt](const char *key) {
        return wp::fieldText(alt, QLatin1String(key) + kZeugnis).value_or(QString()).trimmed();
    };
    if (istDatum(altText("Konferenzdatum")))
        z.Konferenzdatum = QDate::fromString(altText("Konferenzdatum"), QStringLiteral("dd.MM.yyyy"));
    if (istDatum(altText("Ausstellungsdatum")))
        z.Ausstellungsdatum = QDate::fromString(altText("Ausstellungsdatum"), QStringLiteral("dd.MM.yyyy"));
    const std::pair<const char *, QString *> kopf[] = {{"Ausstellungsort", &z.Ausstellungsort},
                                                       {"UnterschriftKL", &z.UnterschriftKL},
                                                       {"UnterschriftSL", &z.UnterschriftSL},
                                                       {"Unterrichtsbeginn", &z.Unterrichtsbeginn},
                                                       {"Elternsprechtag", &z.Elternsprechtag}};
    for (const auto &[key, ziel] : kopf)
        if (!altText(key).isEmpty())
            *ziel = altText(key);

    const bool hatEN = wp::fieldExists(neu, QStringLiteral("Note_EN@zeugnis"));
    if (DatabaseSettings.OhneZeugniskopfSpeichern)
        ZeugniskopfEinsetzen(neu, TZeugniskopfArt::BeimDruck);
    else if (DatabaseSettings.EigenerZeugniskopf && !FZeugniskopf.isEmpty())
        ZeugniskopfEinsetzen(neu, TZeugniskopfArt::Eigener, FZeugniskopf);
    neu.setVariable(QStringLiteral("Filename"), z.Formular);
    z.ZeugnisArt = neu.variable(QStringLiteral("ZGA"));
    ZeugnisDatenUebernehmen(neu, carrier, [&s, hatEN](const QString &daten, const QString &) {
        return MergeFeldAusSchuelerdaten(s, hatEN, daten);
    });
    const QString abschluss = AbschlussBezeichnung(s.Abschluss);
    FieldSetText(neu, QStringLiteral("Abschluss@zeugnis"), abschluss);
    FieldSetText(neu, QStringLiteral("AbschlussGB@zeugnis"), abschluss.toUpper());
    if (gOptions)
        LernfelderEinfuegen(neu, s, gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString()));

    if (!wpt1->loadData(wp::save(neu), wp::Format::Native, &fehler))
        return false;
    FFormularStatus = TFormularStatus::fls_Neu;
    FillFeldliste();
    UpdateFormularschutz();
    DurchschnittsLabelAuffrischen();
    wpt1->refreshPages();
    wpt1->setModified(true);
    return true;
}

bool TfrmZeugnis::NotensammlungUebernehmen()
{
    if (FLocked || FSID < 0 || !gSchule || !services().NotensammlungEinfuegen)
        return false;
    if (frmTBSelectZeugnis)
        frmTBSelectZeugnis->close();
    const int sj = SchuljahrZahl(gSchule->Schuljahr);
    const int hj = gSchule->Halbjahr;
    TfrmNotenInEinzelzeugnis dialog(FDB, this);
    if (!dialog.execute(FSID, sj, hj))
        return false;
    QTextCursor block(wpt1->document());
    block.beginEditBlock();
    try {
        services().NotensammlungEinfuegen(FDB, wpt1->wpDocument(), FSID, sj, hj);
    } catch (const std::exception &) {
        block.endEditBlock();
        ShowMessageDialog(this, QStringLiteral("Datenfehler 301"),
                          QStringLiteral("Noten konnten nicht aus der Notensammlung gelesen werden.<BR><BR>Bitte "
                                         "f\u00FChren Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                          QStringLiteral("I"));
        return false;
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->viewport()->update();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return true;
}

bool TfrmZeugnis::DateiAnfuegen(const QString &fileName)
{
    if (FLocked)
        return false;
    wp::Document anhang;
    QString fehler;
    bool ok;
    if (QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        // Plain text: UTF-8 when it says so with a byte-order mark, else the Windows code page.
        QFile f(fileName);
        ok = f.open(QIODevice::ReadOnly);
        QByteArray daten = ok ? f.readAll() : QByteArray();
        const bool utf8 = daten.startsWith("\xEF\xBB\xBF");
        if (utf8)
            daten.remove(0, 3);
        ok = ok && wp::load(anhang, daten, utf8 ? wp::Format::Utf8 : wp::Format::Ansi, &fehler);
        if (!f.isOpen())
            fehler = f.errorString();
    } else {
        ok = wp::loadFile(anhang, fileName, wp::Format::Auto, &fehler);
    }
    if (!ok || anhang.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Dokument einf\u00FCgen"),
                          QStringLiteral("Die Datei konnte nicht gelesen werden:<br>") + MsgText(fileName) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    ZeugnisDatenFuellen(anhang, TFormularDaten(), {});
    wpt1->wpDocument().append(anhang);
    wpt1->refreshPages();
    wpt1->setModified(true);
    FillFeldliste();
    return true;
}

// --- output

namespace {
// The card as it leaves the window: the own header where it is put in only for
// printing, then the print rules. The window's document stays unchanged.
std::unique_ptr<wp::Document> druckfassung(const wp::Document &doc, const QString &zeugniskopf)
{
    auto out = std::make_unique<wp::Document>();
    wp::load(*out, wp::save(doc), wp::Format::Native);
    if (DatabaseSettings.OhneZeugniskopfSpeichern && !zeugniskopf.isEmpty())
        ZeugniskopfEinsetzen(*out, TZeugniskopfArt::Eigener, zeugniskopf);
    DruckregelnAnwenden(*out, TDruckregeln::Aktuell(out.get()));
    return out;
}
} // namespace

bool TfrmZeugnis::SaveToPDF(const QString &fileName, bool autoLaunch, QString *error)
{
    std::unique_ptr<wp::Document> doc = druckfassung(wpt1->wpDocument(), FZeugniskopf);
    wp::PageRenderer pages(*doc);
    pages.setPageHook([this](const wp::PagePaintInfo &info) { Seitenanzeige(info); });
    wp::PdfOptions o;
    o.title = QStringLiteral("Zeugnis");
    o.creator = ZLProgName();
    o.pdfA = true;
    QString fehler;
    const bool ok = wp::writePdf(pages, fileName, o, &fehler);
    if (error)
        *error = fehler;
    if (ok && autoLaunch)
        StartProgram(fileName);
    return ok;
}

bool TfrmZeugnis::SpeichernAls(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    QString fehler;
    bool ok;
    if (ext == QLatin1String("PDF")) {
        ok = SaveToPDF(fileName, true, &fehler);
    } else {
        wp::Format format = wp::Format::Native;
        if (ext == QLatin1String("RTF"))
            format = wp::Format::Rtf;
        else if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
            format = wp::Format::Html;
        else if (ext == QLatin1String("TXT"))
            format = wp::Format::Ansi;
        ok = wp::saveFile(wpt1->wpDocument(), fileName, format, &fehler);
        // "?" for characters outside the code page is said, the file is written all the same.
        if (ok && !fehler.isEmpty())
            ShowMessageDialog(this, QStringLiteral("Zeugnis speichern"), MsgText(fehler), QStringLiteral("I"));
    }
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Zeugnis speichern"),
                          QStringLiteral("Die Datei konnte nicht geschrieben werden:<br>") + MsgText(fileName) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
    return ok;
}

void TfrmZeugnis::ZeugnisAlsDatei()
{
    if (FFormularStatus == TFormularStatus::fls_Leer)
        return;
    const TZLZeugnis &z = *gZeugnis;
    QString ordner = FLetzterOrdner.isEmpty() ? QDir::homePath() : FLetzterOrdner;
    ui::FileRequest r;
    r.caption = QStringLiteral("Zeugnis speichern unter...");
    r.directory = ordner + QLatin1Char('/') + ZeugnisDateiname(z.Schuljahr, z.Halbjahr, z.Name, z.Vorname) +
                  QStringLiteral(".pdf");
    r.filter = QStringLiteral("PDF-Datei (*.pdf);;ZLS Text Dokument (*.zlsdoc);;Wendora-Dokument (*.wdt);;"
                              "ZLS Klarventa Zeugnisformular (*.kvz);;Rich-Text-Format (*.rtf)");
    QString datei = ui::Presenter::instance().saveFileName(this, r);
    if (datei.isEmpty())
        return;
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".pdf");
    FLetzterOrdner = QFileInfo(datei).absolutePath();
    SpeichernAls(datei);
}

void TfrmZeugnis::druckmenueZeigen()
{
    QMenu &m = *pmnuPrint;
    m.clear();
    m.addAction(QStringLiteral("Zeugnis drucken"), this, [this] { ZeugnisDrucken(); });
    auto &svc = services();
    QAction *zw = m.addAction(QStringLiteral("Zwischenzeugnis/Zweitausfertigung drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZeugnisseStapel(this, gSchule->Schuljahr, gSchule->Halbjahr, gSchueler->Klasse,
                                        QStringLiteral("Zwischenzeugnis"), FZID);
    });
    QAction *alle = m.addAction(QStringLiteral("Alle Zeugnisse der Klasse drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZeugnisseStapel(this, gSchule->Schuljahr, gSchule->Halbjahr, gSchueler->Klasse, QString(), -1);
    });
    QAction *fach = m.addAction(QStringLiteral("Liste mit Zeugniseintr\u00E4gen f\u00FCr aktuelles Fach drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZensurenlisteEinzelfach(this, gZeugnis->Schuljahr, gZeugnis->Halbjahr, gZeugnis->Klasse, FBereich);
    });
    QAction *listen = m.addAction(QStringLiteral("Zensurenlisten drucken..."), this, [this] {
        if (!CheckSave())
            return;
        services().Zensurenlisten(this);
        LoadZeugnis(FSuchZID, true);
    });
    zw->setEnabled(bool(svc.PrintZeugnisseStapel) && gSchule && gSchueler);
    alle->setEnabled(bool(svc.PrintZeugnisseStapel) && gSchule && gSchueler);
    fach->setEnabled(bool(svc.PrintZensurenlisteEinzelfach) && !FBereich.isEmpty());
    listen->setEnabled(bool(svc.Zensurenlisten));
    m.popup(btPrint->mapToGlobal(QPoint(0, 0)));
}

bool TfrmZeugnis::ZeugnisDrucken()
{
    if (FFormularStatus == TFormularStatus::fls_Leer || !CheckSave())
        return false;
    std::unique_ptr<wp::Document> doc = druckfassung(wpt1->wpDocument(), FZeugniskopf);
    wp::PageRenderer pages(*doc);
    pages.setPageHook([this](const wp::PagePaintInfo &info) { Seitenanzeige(info); });
    wp::PrintOptions o;
    o.jobTitle = QStringLiteral("Zeugnis");
    const bool ok = wp::printWithDialog(this, pages, o);
    if (ok && FZID >= 0) {
        try {
            ZeugnisSetPrintMarkierung(FDB, FZID, true);
        } catch (const std::exception &e) {
            ShowMessageDialog(this, QStringLiteral("Druckmarkierung"), MsgText(QString::fromUtf8(e.what())),
                              QStringLiteral("W"));
        }
    }
    return ok;
}

void TfrmZeugnis::Seitenanzeige(const wp::PagePaintInfo &info) const
{
    TSeitenmaler::Aktuell(QString(), QString()).paint(info);
    if (!info.isScreen())
        return;
    QPainter &p = *info.painter;
    p.save();
    const QRect r = info.pageRect;
    auto schrift = [&](double cm) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(qMax(1, int(cm / 2.54 * info.yRes)));
        p.setFont(f);
    };
    auto px = [&](double cm) { return int(cm / 2.54 * info.xRes); };
    auto py = [&](double cm) { return int(cm / 2.54 * info.yRes); };
    if (gFormularschutzAus) {
        if (!UserSettings.FormularschutzAUS)
            p.fillRect(QRect(r.left(), r.top(), r.width(), py(0.5)), QColor(255, 255, 0));
        schrift(0.4);
        p.setPen(Qt::red);
        p.drawText(QPoint(r.right() - px(4), r.top() + py(0.4)), QStringLiteral("Formularschutz AUS"));
    }
    if (FZID >= 0) {
        schrift(0.3);
        p.setPen(Qt::gray);
        p.drawText(QPoint(r.right() - px(3), r.bottom() - py(0.5)), QStringLiteral("ZID %1 SID %2").arg(FZID).arg(FSID));
    }
    if (info.document) {
        const QString vorschrift = info.document->variable(QStringLiteral("Vorschrift"));
        const QString datei = info.document->variable(QStringLiteral("Filename"));
        if (!vorschrift.isEmpty() || !datei.isEmpty()) {
            schrift(0.25);
            p.setPen(QColor(0, 128, 0));
            p.drawText(QPoint(r.left() + px(0.2), r.bottom() - py(0.5)),
                       vorschrift + QStringLiteral(" - ") + datei.section(QLatin1Char('.'), 0, 0));
        }
    }
    if (FFormularStatus == TFormularStatus::fls_Neu) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), py(0.8)), Qt::red);
        schrift(0.4);
        p.setPen(Qt::white);
        p.drawText(QPoint(r.left() + px(0.2), r.top() + py(0.2) + py(0.4)),
                   QStringLiteral("Neues Zeugnis (noch nicht gespeichert)"));
    }
    DruckbereichZeichnen(info);
    if (DatabaseSettings.AVSVStufenFormat > 0 && info.document) {
        const QString av = VerhaltenToNote(QStringLiteral("AV"),
                                           wp::fieldText(*info.document, QStringLiteral("Text_Arbeitsverhalten@zeugnis")).value_or(QString()),
                                           DatabaseSettings.AVSVStufenFormat);
        const QString sv = VerhaltenToNote(QStringLiteral("SV"),
                                           wp::fieldText(*info.document, QStringLiteral("Text_Sozialverhalten@zeugnis")).value_or(QString()),
                                           DatabaseSettings.AVSVStufenFormat);
        if (!av.isEmpty() || !sv.isEmpty()) {
            schrift(0.4);
            p.setPen(Qt::red);
            p.drawText(QPoint(r.right() - px(2.8), r.top() + py(0.2) + py(0.4)),
                       QStringLiteral("AV: ") + av + QStringLiteral("  SV: ") + sv);
        }
    }
    p.restore();
}

QString TfrmZeugnis::NameLabelText() const
{
    return lbName->text();
}

bool TfrmZeugnis::LoadDocZwischenzeugnis(const QByteArray &text)
{
    if (FLocked)
        return false;
    wp::Document neu;
    QString fehler;
    // A document that cannot be read leaves the card as it was.
    if (!ZeugnisDokumentLaden(neu, text, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis laden"), MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    if (!wpt1->loadData(wp::save(neu), wp::Format::Native, &fehler))
        return false;
    FillFeldliste();
    UpdateFormularschutz();
    DurchschnittsLabelAuffrischen();
    wpt1->refreshPages();
    wpt1->setModified(true);
    return true;
}
