/*
 * Shows one pupil's grades by half-year for a conference, next to personal data and a presentation
 * view, and pages through a list of pupils. Vorbereiten fills the choices and the id list;
 * SchuelerZeigen then loads pupil FSID into the global gSchueler and the cards into the grid
 * through FUebersicht. Paging, searching, locking and adjusting the table all come back to
 * SchuelerZeigen, and SaveCheck runs before them because a reload replaces edited cells. Edits
 * travel from the grid to FUebersicht and raise FDataChanged, which lasts until a save, a discard
 * or a reload.
 */
#include "grades/fZensurenuebersicht.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLRTFMessageWPT.h"
#include "grades/ZLNotenzellen.h"
#include "grades/ZLZensurenPraesentation.h"
#include "grades/fZensurentabelleAnpassen.h"
#include "grades/fZensurentabelleDialoge.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ScrollRow.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/fSchueler_Suchen.h"
#include "reportcards/fZeugnisDialoge.h"

#include <QApplication>
#include <optional>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>

// This and the beamer zoom carry the view from one opening of the window to the next: Vorbereiten
// reads them, and execute writes them back only when FClosingOk is set.
bool gZensurenuebersichtNotenAusblenden = false;
int gZensurenuebersichtBeamerZoom = 0;

namespace {
const QColor kRot(0xFF, 0x00, 0x00);

// Plain text is forced because QLabel would otherwise guess the format, and a name or remark
// containing markup characters would be interpreted instead of shown. It also lets the line breaks
// in the birth and parent texts work as they are.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Runs a step with the hourglass; its error goes into a box with that title.
template <typename F> void mitFehlerbox(QWidget *owner, const QString &titel, F &&schritt)
{
    // The step stops where it throws, and the program goes on after the box. A step therefore has
    // to leave the window usable by itself, as SchuelerZeigen does with its scope guard.
    try {
        schritt();
    } catch (const std::exception &e) {
        ShowMessageDialog(owner, titel, MsgText(FehlerText(e)), QStringLiteral("W"));
    }
}
} // namespace

// One set of callbacks shared by all windows of this class, created on first use. A callback may
// be unset, so each call tests it first, and SchuelerZeigen disables the matching button.
TfrmZensurenuebersicht::Services &TfrmZensurenuebersicht::services()
{
    static Services s;
    return s;
}

// Builds the widgets and connections but loads no pupil; that is left to Vorbereiten. Order
// matters in one place: FUebersicht works on the grid's model, so it is created after sg, and the
// slots and callbacks below use it without testing for null.
TfrmZensurenuebersicht::TfrmZensurenuebersicht(db::Connection &c, QWidget *parent) :
    TfrmNotengitter(QStringLiteral("frmZensurenuebersicht"), QStringLiteral("Zensurenübersicht für Konferenz"), parent),
    FDB(c)
{
    QVBoxLayout *lay = FLayout;

    // The top panel: name and navigation.
    pnTop = new QFrame(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    // At least the height of the labels; the pupil's row may need its scroll bar below them.
    pnTop->setMinimumHeight(40);
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(6, 2, 6, 2);
    lbGruppe = label(pnTop, "lbGruppe");
    lbName = label(pnTop, "lbName");
    QFont gross = lbName->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.4);
    gross.setBold(true);
    lbName->setFont(gross);
    lbSNRTop = label(pnTop, "lbSNRTop");
    imLock = label(pnTop, "imLock");
    imLock->setPixmap(FSymbolGesperrt.pixmap(24, 24));
    imLock->setToolTip(QStringLiteral("Gesperrt"));
    btPrior = knopf(pnTop, "btPrior", QStringLiteral("<"));
    btPrior->setToolTip(QStringLiteral("Vorheriger Schüler (Bild-Auf)"));
    btNext = knopf(pnTop, "btNext", QStringLiteral(">"));
    btNext->setToolTip(QStringLiteral("Nächster Schüler (Bild-Ab)"));
    btSearch = knopf(pnTop, "btSearch", QStringLiteral("Suchen"));
    btSearch->setToolTip(QStringLiteral("Schüler suchen (F7)"));
    cbNotenAusblenden = new QCheckBox(QStringLiteral("Noten bei Schülerwechsel ausblenden"), pnTop);
    cbNotenAusblenden->setObjectName(QStringLiteral("cbNotenAusblenden"));
    cbNotenAusblenden->setFocusPolicy(Qt::NoFocus);
    btZeugnisBearbeiten = knopf(pnTop, "btZeugnisBearbeiten", QStringLiteral(" Zeugnisformular"));
    btNotizen = knopf(pnTop, "btNotizen", QStringLiteral(" Notizen"));
    // On a narrow screen the pupil's row scrolls sideways; the commands stay in sight.
    auto *zeile = new ui::ScrollRow(pnTop);
    zeile->setObjectName(QStringLiteral("pnSchueler"));
    for (QWidget *w : std::initializer_list<QWidget *>{lbGruppe, lbName, lbSNRTop, imLock})
        zeile->row()->addWidget(w);
    zeile->row()->addStretch();
    top->addWidget(zeile, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{cbNotenAusblenden, btZeugnisBearbeiten, btNotizen, btSearch,
                                                        btPrior, btNext})
        top->addWidget(w);
    lay->addWidget(pnTop);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    lay->addWidget(pcMain, 1);

    // Tab "Schüler": personal data and photo.
    tsSchueler = new QWidget;
    tsSchueler->setObjectName(QStringLiteral("tsSchueler"));
    auto *schueler = new QHBoxLayout(tsSchueler);
    auto *daten = new QFormLayout;
    lbNameVorname = label(tsSchueler, "lbNameVorname");
    lbNameVorname->setFont(gross);
    lbKlasseStufe = label(tsSchueler, "lbKlasseStufe");
    lbGeburt = label(tsSchueler, "lbGeburt");
    lbKlassenlehrer = label(tsSchueler, "lbKlassenlehrer");
    lbErziehungsberechtigte = label(tsSchueler, "lbErziehungsberechtigte");
    lbSNR = label(tsSchueler, "lbSNR");
    daten->addRow(lbNameVorname);
    daten->addRow(QStringLiteral("Klasse:"), lbKlasseStufe);
    daten->addRow(QStringLiteral("Geboren:"), lbGeburt);
    daten->addRow(QStringLiteral("Klassenlehrer:"), lbKlassenlehrer);
    daten->addRow(QStringLiteral("Erziehungsberechtigte:"), lbErziehungsberechtigte);
    daten->addRow(QStringLiteral("Schülernummer:"), lbSNR);
    btZensurenuebersicht = knopf(tsSchueler, "btZensurenuebersicht", QStringLiteral(" Zensurenübersicht"));
    daten->addRow(btZensurenuebersicht);
    schueler->addLayout(daten, 1);
    Bild = label(tsSchueler, "Bild");
    Bild->setFixedSize(240, 300);
    Bild->setAlignment(Qt::AlignTop | Qt::AlignRight);
    schueler->addWidget(Bild, 0, Qt::AlignTop);
    pcMain->addTab(tsSchueler, QStringLiteral("Schüler"));

    // Tab "Zensurenübersicht": the grid and its commands.
    tsZensuren = new QWidget;
    tsZensuren->setObjectName(QStringLiteral("tsZensuren"));
    auto *zensuren = new QVBoxLayout(tsZensuren);
    zensuren->setContentsMargins(0, 0, 0, 0);
    pnTabelle = new QWidget(tsZensuren);
    pnTabelle->setObjectName(QStringLiteral("pnTabelle"));
    auto *tabelle = new QVBoxLayout(pnTabelle);
    tabelle->setContentsMargins(4, 4, 4, 4);
    auto *leiste = new QHBoxLayout;
    btFachauswahl = knopf(pnTabelle, "btFachauswahl", QStringLiteral("Tabelle anpassen"));
    btSave = knopf(pnTabelle, "btSave", QStringLiteral("Zensuren speichern"));
    btPrint = knopf(pnTabelle, "btPrint", QStringLiteral("Drucken"));
    cbNV = new QCheckBox(QStringLiteral(" NV"), pnTabelle);
    cbNV->setObjectName(QStringLiteral("cbNV"));
    cbNV->setToolTip(QStringLiteral("Nicht versetzt"));
    cbNV->setFocusPolicy(Qt::NoFocus);
    cbAbschluss = new QComboBox(pnTabelle);
    cbAbschluss->setObjectName(QStringLiteral("cbAbschluss"));
    cbAbschluss->setToolTip(QStringLiteral("Abschluss"));
    cbAbschluss->setFocusPolicy(Qt::NoFocus);
    cbAbschluss->setMinimumWidth(90);
    tbZoom = zoomRegler(pnTabelle);
    for (QWidget *w : std::initializer_list<QWidget *>{btFachauswahl, btSave, btPrint})
        leiste->addWidget(w);
    leiste->addStretch();
    leiste->addWidget(cbNV);
    leiste->addWidget(new QLabel(QStringLiteral("Abschluss:"), pnTabelle));
    leiste->addWidget(cbAbschluss);
    leiste->addWidget(tbZoom);
    tabelle->addLayout(leiste);
    sg = new ui::StringGrid(pnTabelle);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    tabelle->addWidget(sg, 1);
    pbFortschritt = ZLHiddenProgress(tabelle, QStringLiteral("pbFortschritt"), pnTabelle);
    zensuren->addWidget(pnTabelle, 1);
    // The hint shares its tab with pnTabelle. SchuelerZeigen shows exactly one of the two,
    // depending on whether cards were loaded.
    pnHinweis = new QLabel(tsZensuren);
    pnHinweis->setObjectName(QStringLiteral("pnHinweis"));
    pnHinweis->setAlignment(Qt::AlignCenter);
    pnHinweis->setText(QStringLiteral("Noch kein Zeugnis vorhanden\r\n\r\n(Zeugnisse anlegen über \"Zeugnisse>Neu\")"));
    pnHinweis->hide();
    zensuren->addWidget(pnHinweis, 1);
    pcMain->addTab(tsZensuren, QStringLiteral("Zensurenübersicht"));

    // The presentation tab has no caption of its own.
    FPraesentation = new TZensurenPraesentation;
    tsPraesentation = FPraesentation;
    tsPraesentation->setObjectName(QStringLiteral("tsPraesentation"));
    // No caption: a picture and a tooltip say what it holds.
    const int praesentationTab = pcMain->addTab(tsPraesentation, ui::themeIcon(QStringLiteral("video-display")), QString());
    pcMain->setTabToolTip(praesentationTab, QStringLiteral("Bildschirmpräsentation für die Zensurenkonferenz"));

    pnBottom = new QFrame(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    auto *unten = new QHBoxLayout(pnBottom);
    btHilfe = knopf(pnBottom, "btHilfe", QStringLiteral(" Hilfe"));
    btTools = knopf(pnBottom, "btTools", QStringLiteral("Anzeige anpassen"));
    btClose = knopf(pnBottom, "btClose", QStringLiteral("Schließen"));
    unten->addWidget(btHilfe);
    unten->addWidget(btTools);
    unten->addStretch();
    unten->addWidget(btClose);
    lay->addWidget(pnBottom);

    FUebersicht = std::make_unique<TZensurenuebersicht>(FDB, sg->grid());
    ui::StringGridModel *m = sg->grid();
    m->setEditCallback([this](int row, int col) { return !readOnly() && FUebersicht->IstEditierbar(row, col); });
    // On screen the cell text passes through unchanged. For printing, the Leerfeld placeholder
    // becomes blank and a grade goes through NotenzelleDruckText together with the scale of its
    // row, since the same text can be judged differently on another scale.
    m->setDisplayCallback([this](int row, int col, const QString &text, bool printing) {
        if (!printing)
            return text;
        if (text == TZensurenuebersicht::Leerfeld)
            return QString();
        return istNotenzelle(row, col) ? NotenzelleDruckText({text, FUebersicht->Skala(row)}) : text;
    });
    // The branches run from general to special, and a later one overwrites what an earlier one
    // set. A KopfKuerzel cell in a middle row, for instance, first gets the Midlight background
    // and ends with ToolTipBase. Row 0 receives only alignment and font size.
    m->setColorCallback([this](int row, int col, bool printing, ui::StringGridModel::Colors &colors) {
        TZensurenuebersicht &u = *FUebersicht;
        if (col >= TZensurenuebersicht::SchulformSpalte)
            colors.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        colors.pointSize = 10;
        if (row == 0)
            return;
        if (u.IstAktuell(row)) {
            colors.bold = true;
            if (col <= TZensurenuebersicht::HalbjahrSpalte && !printing)
                colors.text = kRot;
        }
        // Symbols mark rows that can be opened as a card, so they are left out on paper, in the
        // NoVorschau mode and for an empty cell. A locked pupil puts the lock on each such card.
        if (col == TZensurenuebersicht::HalbjahrSpalte && !printing && !NoVorschau && u.IstKartenzeile(row) &&
            !sg->grid()->cell(row, col).isEmpty()) {
            colors.symbols << FSymbolZeugnis;
            if (u.SchuelerGesperrt() || u.IstKarteGesperrt(row))
                colors.symbols << FSymbolGesperrt;
        }
        if (col < TZensurenuebersicht::ErsteSchluesselSpalte)
            return;
        const int kopf = u.Kopf(col);
        const QString text = sg->grid()->cell(row, col);
        if (kopf == TZensurenuebersicht::KopfNote && u.IstKartenzeile(row)) {
            TNotenzellenFarben regeln;
            regeln.Notenstufen = UserSettings.ZTBNotenstufenFarbe;
            regeln.Sprung = UserSettings.ZTBZensurensprung;
            // The row below supplies the earlier grade that the jump colouring compares with.
            // Below the last card there is none, so the text is blank; Skala is still asked for
            // row + 1 and has to accept such a row.
            const QString vorher = u.IstKartenzeile(row + 1) ? sg->grid()->cell(row + 1, col) : QString();
            NotenzelleFaerben({text, u.Skala(row)}, {vorher, u.Skala(row + 1)}, printing, regeln, colors);
        }
        if (u.IstMittelzeile(row) || kopf == TZensurenuebersicht::KopfDurchschnitt)
            colors.background = QApplication::palette().color(QPalette::Midlight);
        if (kopf == TZensurenuebersicht::KopfKuerzel)
            colors.background = QApplication::palette().color(QPalette::ToolTipBase);
        else if (kopf == TZensurenuebersicht::KopfFehlzeit)
            colors.background = Qt::white;
    });
    connect(m, &ui::StringGridModel::cellEdited, this, [this](int row, int col) {
        FUebersicht->ZelleGeaendert(row, col);
        setDataChanged(true);
    });
    connect(sg, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) {
        const int row = sg->currentGridRow();
        if (FUebersicht->IstKartenzeile(row))
            ZeugnisOeffnen(FUebersicht->ZeugnisID(row));
    });
    connect(sg->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        // Header sections count from 0 below the fixed rows, while the grid's own rows include
        // them: with one fixed row, section 0 is grid row 1.
        const int row = section + sg->grid()->fixedRows();
        if (FUebersicht->IstKartenzeile(row))
            ZeugnisOeffnen(FUebersicht->ZeugnisID(row));
    });

    FGridMenu = new QMenu(this);
    QAction *sperren = FGridMenu->addAction(QStringLiteral("Zeugnis sperren/freigeben"), this,
                                            &TfrmZensurenuebersicht::ZeugnisSperren);
    sperren->setObjectName(QStringLiteral("mnuZeugnisSperren"));
    connect(sg, &QWidget::customContextMenuRequested, this, [this, sperren](const QPoint &pos) {
        // Evaluated at each opening of the menu, because the lock state changes with the pupil.
        // ZeugnisSperren tests the same conditions again.
        sperren->setEnabled(!FUebersicht->SchuelerGesperrt() && !readOnly());
        FGridMenu->exec(sg->viewport()->mapToGlobal(pos));
    });
    FPrintMenu = new QMenu(this);
    FPrintMenu->addAction(QStringLiteral("Zensurenübersicht drucken"), this, &TfrmZensurenuebersicht::Drucken);
    FPrintMenu->addAction(QStringLiteral("Zensurentabelle in Windows-Zwischenablage kopieren"), this,
                          &TfrmZensurenuebersicht::ExportClipboard);
    FPrintMenu->addAction(QStringLiteral("Zensurentabelle als Excel-Tabelle speichern (*.xlsx)"), this,
                          &TfrmZensurenuebersicht::ExportXLS);
    btPrint->setMenu(FPrintMenu);

    connect(btPrior, &QPushButton::clicked, this, &TfrmZensurenuebersicht::Vorheriger);
    connect(btNext, &QPushButton::clicked, this, &TfrmZensurenuebersicht::Naechster);
    connect(btSearch, &QPushButton::clicked, this, &TfrmZensurenuebersicht::Suchen);
    connect(btSave, &QPushButton::clicked, this, &TfrmZensurenuebersicht::btSaveClick);
    connect(btFachauswahl, &QPushButton::clicked, this, &TfrmZensurenuebersicht::TabelleAnpassen);
    connect(btClose, &QPushButton::clicked, this, &TfrmZensurenuebersicht::schliessen);
    connect(btHilfe, &QPushButton::clicked, this, [] {
        ShowRTFMessage(QStringLiteral("RFT_InfoZensurenuebersichtKonferenz"), QStringLiteral(" Hilfe"));
    });
    connect(btZensurenuebersicht, &QPushButton::clicked, this, [this] { pcMain->setCurrentWidget(tsZensuren); });
    connect(btZeugnisBearbeiten, &QPushButton::clicked, this, [this] { ZeugnisOeffnen(FUebersicht->AktuelleZID()); });
    connect(btNotizen, &QPushButton::clicked, this, [this] {
        if (services().Notizen)
            services().Notizen(this, FSID);
    });
    // clicked and activated fire for the user's own actions only, not for setChecked or
    // setCurrentIndex. SchuelerZeigen can therefore fill both controls without writing to the
    // database; toggled or currentIndexChanged would start a write at every change of pupil.
    connect(cbNV, &QCheckBox::clicked, this, &TfrmZensurenuebersicht::NVGeklickt);
    connect(cbAbschluss, &QComboBox::activated, this, &TfrmZensurenuebersicht::AbschlussGewaehlt);
    connect(tbZoom, &QSlider::valueChanged, this, &TfrmZensurenuebersicht::LayoutTabelle);
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmZensurenuebersicht::tabGewechselt);
    connect(btTools, &QPushButton::clicked, this, [this] {
        FPraesentation->Menu()->exec(btTools->mapToGlobal(QPoint(0, btTools->height())));
    });
    connect(FPraesentation, &TZensurenPraesentation::vollbildGeaendert, this, [this](bool an) {
        // Leaving full screen returns to the normal window; closing is Esc's job.
        if (an)
            showFullScreen();
        else
            showNormal();
        pnBottom->setVisible(!an);
    });
    connect(FPraesentation, &TZensurenPraesentation::vorlageGeaendert, this, [this] { praesentationZeigen(); });

    // The keys work in every tab, the full-screen view included.
    const QList<QPair<int, void (TfrmZensurenuebersicht::*)()>> tasten = {
        {Qt::Key_F8, &TfrmZensurenuebersicht::schliessen},
        {Qt::Key_F7, &TfrmZensurenuebersicht::Suchen},
        {Qt::Key_PageDown, &TfrmZensurenuebersicht::Naechster},
        {Qt::Key_PageUp, &TfrmZensurenuebersicht::Vorheriger}};
    for (const auto &[taste, befehl] : tasten) {
        // A shortcut of the window works whichever child has the focus, so paging does not depend
        // on the buttons, which the presentation view squeezes out of sight.
        auto *kurz = new QShortcut(QKeySequence(taste), this);
        connect(kurz, &QShortcut::activated, this, befehl);
    }

    resize(1100, 720);
}

TfrmZensurenuebersicht::~TfrmZensurenuebersicht() = default;

bool TfrmZensurenuebersicht::readOnly() const
{
    return (gProg && gProg->ReadOnly) || FDB.isReadOnly();
}

// Judges the pupil and the current card only. Older cards have locks of their own, which show as a
// symbol in their row and do not count here.
bool TfrmZensurenuebersicht::gesperrt() const
{
    return FUebersicht->SchuelerGesperrt() || FUebersicht->AktuelleKarteGesperrt();
}

// Turns the window into a view of a single pupil; call it before execute. Hiding btSearch does
// double duty: SchuelerZeigen, schritt and Suchen ask whether it is visible, so the paging and
// search keys go dead along with the buttons.
void TfrmZensurenuebersicht::AlsZeugnisUebersicht()
{
    pcMain->setCurrentWidget(tsZensuren);
    NoVorschau = true;
    for (QWidget *w : std::initializer_list<QWidget *>{btNext, btPrior, btSearch, cbNotenAusblenden})
        w->hide();
}

void TfrmZensurenuebersicht::Vorbereiten(int ASchuelerID, const QList<int> &ids)
{
    lbGruppe->setText(gSchule ? gSchule->Gruppenbezeichnung : QString());
    cbNotenAusblenden->setChecked(gZensurenuebersichtNotenAusblenden);
    btZeugnisBearbeiten->setVisible(!NoVorschau);
    // A school starts with the subjects its grade table shows, so every grade of its cards is on the grid.
    if (UserSettings.Zensurenuebersicht.isEmpty())
        UserSettings.Zensurenuebersicht = StandardSpaltenliste(gSchule ? gSchule->bundesland : QString());
    cbAbschluss->clear();
    QStringList codes;
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZ(codes, QStringLiteral("ABSCHLUSS"), QStringLiteral("<Kein Leerstring>"));
    // The blank entry makes it possible to remove a qualification and gives a pupil without one
    // something to match.
    cbAbschluss->addItem(QString());
    cbAbschluss->addItems(codes);
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZ(FKurse, QStringLiteral("KURS"), QStringLiteral("<Kein Leerstring>"));
    FKurse << QString();
    FIDs = ids;
    FSID = ASchuelerID;
    FPraesentation->setBeamerZoom(gZensurenuebersichtBeamerZoom);
    mitFehlerbox(this, QStringLiteral("Fehler beim Laden des Formulars"), [this] { FPraesentation->VorlageLaden(); });
    // LayoutTabelle hangs on the slider and would run here before a pupil is in the grid.
    // SchuelerZeigen calls it once the cells are filled.
    tbZoom->blockSignals(true);
    tbZoom->setValue(UserSettings.ZensurenuebersichtZoom);
    tbZoom->blockSignals(false);
    SchuelerZeigen();
}

bool TfrmZensurenuebersicht::execute(int ASchuelerID, const QString &Fach, const QList<int> &ids)
{
    Q_UNUSED(Fach);
    Vorbereiten(ASchuelerID, ids);
    // Cleared before the window runs, so that a leftover true from an earlier run is not taken for
    // an answer to this one.
    FClosingOk = false;
    ui::Presenter::instance().execDialog(this);
    // The table zoom is kept however the window was closed, unlike the two settings below.
    UserSettings.ZensurenuebersichtZoom = tbZoom->value();
    if (FClosingOk) {
        gZensurenuebersichtNotenAusblenden = cbNotenAusblenden->isChecked();
        gZensurenuebersichtBeamerZoom = FPraesentation->BeamerZoom();
    }
    return FClosingOk;
}

// Reloads everything for FSID and ends with FDataChanged cleared, so callers settle unsaved edits
// through SaveCheck first. The lock state and the current card come from FUebersicht, which is why
// sperrzustand and the cursor position follow Laden.
void TfrmZensurenuebersicht::SchuelerZeigen()
{
    for (QWidget *w : std::initializer_list<QWidget *>{btNext, btPrior, btClose})
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sg->setUpdatesEnabled(false);
    // Whatever fails on the way, the window stays usable.
    auto wiederherstellen = qScopeGuard([this] {
        // The grid's update flag doubles as the sign that the hourglass is still on. The normal
        // path has already undone both, and a second restoreOverrideCursor would take away a
        // cursor set by someone else. Only an early exit by exception finds updates still off.
        if (!sg->updatesEnabled()) {
            sg->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
        for (QWidget *w : std::initializer_list<QWidget *>{btNext, btPrior, btClose})
            w->setEnabled(true);
    });

    LoadSchueler(FSID, FDB);
    const TZLSchueler &s = *gSchueler;
    if (s.ID > 0)
        FSID = s.ID;
    lbName->setText(s.Name + QStringLiteral(", ") + s.Vorname + QStringLiteral("    ") + s.Klasse);
    lbNameVorname->setText(s.Name + QStringLiteral(", ") + s.Vorname);
    lbKlasseStufe->setText(s.Klasse + QStringLiteral("  ") + s.Schulform + QStringLiteral(" [") +
                           QString::number(s.Stufe) + QLatin1Char(']'));
    lbGeburt->setText(DateToStrDef(s.Geburtsdatum, QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" in ") +
                      s.Geburtsort + QStringLiteral("\r\nAlter: ") + AgeInYears(QDate::currentDate(), s.Geburtsdatum) +
                      QStringLiteral(" Jahre"));
    lbKlassenlehrer->setText(s.Klassenlehrer);
    lbErziehungsberechtigte->setText(QStringList{s.EB1Anrede, s.EB1Vorname, s.EB1Name}.join(QLatin1Char(' ')) +
                                     QStringLiteral("\r\n") +
                                     QStringList{s.EB2Anrede, s.EB2Vorname, s.EB2Name}.join(QLatin1Char(' ')));
    lbSNR->setText(IntToStrOrDefault(s.SNR, QString()));
    lbSNRTop->setText(lbSNR->text());
    cbNV->setChecked(s.NV);
    // A code missing from the list leaves the box without a selection instead of showing a wrong
    // entry. An empty Abschluss finds the blank entry at index 0.
    cbAbschluss->setCurrentIndex(cbAbschluss->findText(s.Abschluss) >= 0 ? cbAbschluss->findText(s.Abschluss) : -1);
    fotoLaden();

    // The grid.
    TDurchschnittsOptionen opt;
    // The options are passed again for each pupil and before Laden, so settings changed since the
    // last load take effect here.
    opt.D = UserSettings.ZensurenuebersichtD;
    opt.D1D2D3 = UserSettings.ZensurenuebersichtD1D2D3;
    opt.DGS1 = UserSettings.ZensurenuebersichtDGS1;
    opt.DX = UserSettings.ZensurenuebersichtDX;
    FUebersicht->SetDurchschnittsOptionen(opt);
    FUebersicht->SetHalbjahr(gSchule ? gSchule->Schuljahr : QString(), gSchule ? gSchule->Halbjahr : 1);
    FUebersicht->SetFormat(gSchule ? gSchule->bundesland : QString(), DatabaseSettings.AVSVStufenFormat);
    QString fehler;
    // Two kinds of trouble come back: false means the cards could not be read and leads to the
    // repair advice, while true with a text in fehler is a message about data that is still shown.
    const bool ok = FUebersicht->Laden(FSID, UserSettings.Zensurenuebersicht, s.MLocked, &fehler);
    // Both are undone before a message box can open, since the box blocks and the grid behind it
    // would stay unpainted under an hourglass.
    sg->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!ok)
        DatenfehlerMelden(this, QStringLiteral("Datenfehler (LN10)"));
    else if (!fehler.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Fehler LNWP2"), MsgText(fehler), QStringLiteral("W"));
    // Every key column takes typing; courses offer the school's course codes.
    for (int col = TZensurenuebersicht::ErsteSchluesselSpalte; col < FUebersicht->ErsteDurchschnittsSpalte(); ++col) {
        if (FUebersicht->Kopf(col) == TZensurenuebersicht::KopfKurs)
            sg->grid()->setColumnEditor(col, ui::StringGridModel::Editor::EditableCombo, FKurse);
        else
            sg->grid()->setColumnEditor(col, ui::StringGridModel::Editor::Line);
    }
    const bool karten = ok && FUebersicht->Zeugnisanzahl() > 0;
    pnTabelle->setVisible(karten);
    pnHinweis->setVisible(!karten);
    pcMain->setTabVisible(pcMain->indexOf(tsPraesentation), karten);
    btZeugnisBearbeiten->setVisible(!NoVorschau && karten);
    btZeugnisBearbeiten->setEnabled(bool(services().Zeugnis));
    btNotizen->setEnabled(bool(services().Notizen));
    praesentationZeigen();
    LayoutTabelle();
    sperrzustand();
    setDataChanged(false);
    knoepfeAnpassen();
    // With FIDs 7, 9, 12 and pupil 9, pos is 1 and both arrows show; pupil 12 gives pos 2 and
    // hides the forward arrow. A pupil found by searching may not be in the list: pos is -1 and
    // both are hidden.
    const int pos = int(FIDs.indexOf(FSID));
    btPrior->setVisible(btSearch->isVisibleTo(this) && pos > 0);
    btNext->setVisible(btSearch->isVisibleTo(this) && pos >= 0 && pos < FIDs.size() - 1);
    if (karten && FUebersicht->AktuelleZID() > 0) {
        const int row = FUebersicht->ZeileVonZID(FUebersicht->AktuelleZID());
        sg->setCurrentCell(row, TZensurenuebersicht::ErsteSchluesselSpalte);
    }
}

void TfrmZensurenuebersicht::fotoLaden()
{
    // A pupil without photo shows none: never the previous pupil's.
    Bild->clear();
    Bild->hide();
    QImage foto;
    try {
        const QByteArray blob =
            FDB.scalar(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:SID"), {{QStringLiteral("SID"), FSID}})
                .toByteArray();
        // No data and data that cannot be decoded both leave foto null and end in the same way,
        // without a picture.
        if (!blob.isEmpty())
            foto = QImage::fromData(blob);
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Das Foto wird nicht angezeigt."));
        foto = QImage();
    }
    // Passed on even when null, so that the presentation drops the previous pupil's picture too.
    FPraesentation->SetFoto(foto);
    if (foto.isNull())
        return;
    // Scaled to fit the fixed 240 by 300 box without distortion: a photo of 480 by 800 shrinks by
    // 0.375 to 180 by 300.
    Bild->setPixmap(QPixmap::fromImage(foto.scaled(Bild->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Bild->show();
}

// Covers the controls outside the grid. Whether a cell takes typing is decided cell by cell in the
// edit callback, so a lock needs no work on the grid here.
void TfrmZensurenuebersicht::sperrzustand()
{
    const bool zu = gesperrt();
    imLock->setVisible(zu);
    btSave->setEnabled(!zu && !readOnly());
    cbAbschluss->setEnabled(!zu && !readOnly());
    cbNV->setEnabled(!zu && !readOnly());
}

// Draws only while its tab is in front, which spares the work at each change of pupil. Nothing is
// missed, because tabGewechselt calls it again when the tab comes forward.
void TfrmZensurenuebersicht::praesentationZeigen()
{
    if (pcMain->currentWidget() != tsPraesentation)
        return;
    TPraesentationsDaten d;
    d.Schueler = gSchueler;
    d.Schule = gSchule;
    d.Zeugnis = &FUebersicht->ZeugnisDaten();
    mitFehlerbox(this, QStringLiteral("Fehler beim Laden des Formulars"), [this, &d] { FPraesentation->Zeigen(d); });
}

// Keeps the flag and its orange signal in the top panel together; setting FDataChanged directly
// would leave the colour wrong.
void TfrmZensurenuebersicht::setDataChanged(bool changed)
{
    FDataChanged = changed;
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, changed ? QColor(0xFF, 0x80, 0x00) : QApplication::palette().color(QPalette::Window));
    pnTop->setAutoFillBackground(changed);
    pnTop->setPalette(pal);
}

void TfrmZensurenuebersicht::knoepfeAnpassen()
{
    const QWidget *tab = pcMain->currentWidget();
    const bool zensuren = tab == tsZensuren;
    const bool praesentation = tab == tsPraesentation;
    btFachauswahl->setVisible(zensuren);
    btTools->setVisible(praesentation);
    btHilfe->setVisible(!praesentation);
    // The panel is flattened to height 0 and not hidden. Hiding it would make
    // btSearch->isVisibleTo(this) false, and paging and searching by key would stop working in the
    // presentation view.
    pnTop->setFixedHeight(praesentation ? 0 : 40);
}

void TfrmZensurenuebersicht::tabGewechselt(int index)
{
    if (index == FTabIndex)
        return;
    // The tab has already changed when the signal arrives, so a refused SaveCheck has to switch
    // back. FTabIndex still names the last accepted tab, and the blocker keeps the way back from
    // raising the signal again.
    if (!SaveCheck()) {
        const QSignalBlocker block(pcMain);
        pcMain->setCurrentIndex(FTabIndex);
        return;
    }
    FTabIndex = index;
    knoepfeAnpassen();
    praesentationZeigen();
}

bool TfrmZensurenuebersicht::SaveCheck()
{
    // True means the caller may go on. The open editor is committed first, because its text
    // reaches FDataChanged only through cellEdited; testing the flag earlier would miss the cell
    // being typed.
    sg->commitEdit();
    if (!FDataChanged || readOnly())
        return true;
    TfrmZeugnisSpeichern prompt(this);
    prompt.bt1->setText(QStringLiteral("Daten speichern"));
    prompt.bt0->setText(QStringLiteral("Nicht speichern"));
    bool verwerfen = false;
    // Anything but 1 from Execute leaves open whether the user chose "Nicht speichern" or just
    // closed the box. Only this button sets verwerfen, and only then are the edits given up.
    connect(prompt.bt0, &QPushButton::clicked, &prompt, [&verwerfen] { verwerfen = true; });
    const TZLSchueler &s = *gSchueler;
    const QString karte = sg->grid()->cell(FUebersicht->ZeileVonZID(FUebersicht->AktuelleZID()),
                                           TZensurenuebersicht::HalbjahrSpalte);
    const int antwort = prompt.Execute(QStringLiteral("Daten speichern"),
                                       QStringLiteral("Zeugnis ") + QString::number(gSchule ? gSchule->Halbjahr : 0) +
                                           QStringLiteral(". Halbjahr ") + (gSchule ? gSchule->Schuljahr : karte) +
                                           QStringLiteral("\r\nfür ") + s.Vorname + QLatin1Char(' ') + s.Name);
    // btSaveClick reports nothing back, so the flag tells the outcome: it is still set after a
    // failed save or on a locked card, and the caller's action stops.
    if (antwort == 1) {
        btSaveClick();
        return !FDataChanged;
    }
    if (verwerfen) {
        setDataChanged(false);
        return true;
    }
    // Closed without an answer: the edits stay and the action stops.
    return false;
}

void TfrmZensurenuebersicht::btSaveClick()
{
    if (readOnly()) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    sg->commitEdit();
    if (gesperrt())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Off while saving, so that no new edit, table change or closing can start in between. They
    // come back on before the outcome is examined, in the failing case too.
    for (QWidget *w : std::initializer_list<QWidget *>{btFachauswahl, btClose, sg})
        w->setEnabled(false);
    QString fehler;
    // std::nullopt passes no qualification at all. That differs from an empty text, which
    // AbschlussGewaehlt passes when the user picks the blank entry.
    const bool ok = FUebersicht->Speichern(std::nullopt, UserSettings.DNotenAnzeige, &fehler);
    for (QWidget *w : std::initializer_list<QWidget *>{btFachauswahl, btClose, sg})
        w->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowPlainMessage(fehler);
        return;
    }
    setDataChanged(false);
    praesentationZeigen();
}

void TfrmZensurenuebersicht::NVGeklickt(bool on)
{
    if (readOnly() || gesperrt()) {
        // The box has already flipped when clicked arrives, so !on is the state to return to.
        cbNV->setChecked(!on);
        if (readOnly())
            ShowPlainMessage(
                QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    // The value shown so far goes along as the loaded one, so that the write can notice a change
    // made elsewhere. gSchueler is updated only after success and thus stays the right comparison
    // for the next click.
    if (!schuelerSchreiben(QStringLiteral("NV"), gSchueler ? gSchueler->NV : !on, on)) {
        const QSignalBlocker block(cbNV);
        cbNV->setChecked(!on);
        return;
    }
    if (gSchueler)
        gSchueler->NV = on;
    QApplication::beep();
}

// Writes one column of pupil FSID, given the value the window loaded and the new one. Both a
// database error and a conflict are reported here, so on false the caller only has to reset its
// control. The commit happens only if the row was really written.
bool TfrmZensurenuebersicht::schuelerSchreiben(const QString &spalte, const QVariant &geladen, const QVariant &neu)
{
    // Another machine may have locked or deleted the pupil since the window showed him.
    TSatzErgebnis e;
    try {
        db::Transaction t(FDB);
        e = SatzSchreiben(FDB, QStringLiteral("Schueler"), FSID, {{spalte, geladen}}, {{spalte, neu}});
        if (e.geschrieben())
            t.commit();
    } catch (const db::Error &fehler) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Daten"), MsgText(fehler.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    if (!e.geschrieben()) {
        SatzKonfliktMelden(this, e);
        return false;
    }
    return true;
}

void TfrmZensurenuebersicht::AbschlussGewaehlt(int index)
{
    const QString code = cbAbschluss->itemText(index);
    const QString vorher = gSchueler ? gSchueler->Abschluss : QString();
    auto zurueck = [&] {
        const QSignalBlocker block(cbAbschluss);
        cbAbschluss->setCurrentIndex(cbAbschluss->findText(vorher));
    };
    if (readOnly()) {
        zurueck();
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    if (gesperrt()) {
        zurueck();
        return;
    }
    // Saving the card below also takes in edited cells, so the one still open in its editor is
    // committed first.
    sg->commitEdit();
    // The pupil's row stores the short code, while the card gets the matching designation. Without
    // a code or without options the designation is empty.
    const QString bezeichnung =
        code.isEmpty() || !gOptions ? QString() : gOptions->GetBezeichnungFromName(QStringLiteral("ABSCHLUSS"), code);
    QString fehler;
    // The card and the pupil's row change together or not at all.
    std::optional<db::Transaction> t;
    try {
        t.emplace(FDB);
    } catch (const db::Error &e) {
        zurueck();
        ShowPlainMessage(e.message());
        return;
    }
    // The pupil's row comes first because its conflict check can refuse the whole action before
    // the card is touched.
    if (!schuelerSchreiben(QStringLiteral("Abschluss"), vorher, code)) {
        zurueck();
        return;
    }
    if (!FUebersicht->Speichern(bezeichnung, UserSettings.DNotenAnzeige, &fehler)) {
        zurueck();
        ShowPlainMessage(fehler);
        return;
    }
    try {
        t->commit();
    } catch (const db::Error &e) {
        zurueck();
        ShowPlainMessage(e.message());
        return;
    }
    if (gSchueler)
        gSchueler->Abschluss = code;
    // The flag follows the number of cells FUebersicht still counts as changed, instead of being
    // cleared outright.
    setDataChanged(FUebersicht->AnzahlGeaendert() > 0);
    praesentationZeigen();
    QApplication::beep();
}

void TfrmZensurenuebersicht::Naechster()
{
    schritt(1);
}

void TfrmZensurenuebersicht::Vorheriger()
{
    schritt(-1);
}

void TfrmZensurenuebersicht::schritt(int richtung)
{
    if (!btSearch->isVisibleTo(this))
        return;
    const int pos = int(FIDs.indexOf(FSID));
    // Stops at both ends without wrapping: with three ids and pos 2, a step of 1 would give 3 and
    // is refused. A pupil outside the list has pos -1 and cannot page at all.
    if (pos < 0 || pos + richtung < 0 || pos + richtung >= FIDs.size())
        return;
    sg->commitEdit();
    if (!SaveCheck())
        return;
    // Leaves the grades before the next pupil is loaded, so that the new grades do not appear
    // unasked. The tab change runs SaveCheck again, which passes because the edits were settled
    // just above.
    if (cbNotenAusblenden->isChecked())
        pcMain->setCurrentWidget(tsSchueler);
    FSID = FIDs.at(pos + richtung);
    mitFehlerbox(this, QStringLiteral("Fehler beim Schülerwechsel"), [this] { SchuelerZeigen(); });
}

void TfrmZensurenuebersicht::Suchen()
{
    if (!btSearch->isVisibleTo(this) || !SaveCheck())
        return;
    if (cbNotenAusblenden->isChecked())
        pcMain->setCurrentWidget(tsSchueler);
    const int id = TfrmSchuelerSuchen::Execute(this);
    // A negative id means nobody was chosen, and the current pupil stays. The id found need not be
    // in FIDs; the window then shows the pupil without arrows.
    if (id < 0)
        return;
    FSID = id;
    mitFehlerbox(this, QStringLiteral("Fehler beim Schülerwechsel"), [this] { SchuelerZeigen(); });
}

void TfrmZensurenuebersicht::ZeugnisOeffnen(int zid)
{
    // Single gate for the double clicks and the button, which may pass a row without a card.
    // SaveCheck stands last, so the user is asked to save only if a form will really open.
    if (NoVorschau || zid <= 0 || !services().Zeugnis || !SaveCheck())
        return;
    services().Zeugnis(this, zid);
    // The form may have changed the card, so the grid is read again instead of keeping its old
    // cells.
    SchuelerZeigen();
}

void TfrmZensurenuebersicht::ZeugnisSperren()
{
    if (FUebersicht->SchuelerGesperrt() || readOnly())
        return;
    const int zid = FUebersicht->ZeugnisID(sg->currentGridRow());
    if (zid <= 0 || (gProg && !gProg->CheckPWAdmin()) || !SaveCheck())
        return;
    // The state on display goes to DSZLock along with the card, and the wanted state is its
    // opposite: a card seen as locked is to be released. If another machine was faster, the result
    // says so, and the reload below shows the state now stored.
    const bool gesehen = FUebersicht->IstKarteGesperrt(sg->currentGridRow());
    const TSperrErgebnis e = DSZLock(FDB, QStringLiteral("Zeugnisse"), zid, gesehen);
    if (e != TSperrErgebnis::Gesetzt)
        ShowMessageDialog(this, QStringLiteral("Zeugnis sperren/freigeben"),
                          SperrErgebnisText(QStringLiteral("Zeugnisse"), !gesehen, e), QStringLiteral("I"));
    SchuelerZeigen();
}

void TfrmZensurenuebersicht::TabelleAnpassen()
{
    if ((gProg && !gProg->CheckPWAdmin()) || !SaveCheck())
        return;
    TfrmZensurenuebersichtAnpassen dialog(this);
    // The dialog's outcome is not asked for; the reload picks up whatever the settings now say.
    dialog.execute();
    SchuelerZeigen();
}

void TfrmZensurenuebersicht::LayoutTabelle()
{
    ui::StringGridModel *m = sg->grid();
    zoomSetzen(sg, tbZoom->value());
    if (m->gridCols() <= 2)
        return;
    // Measured at 10 points because the colour callback draws every cell in that size.
    QFont f = sg->font();
    f.setPointSize(10);
    const QFontMetrics fm(f);
    for (int col = 0; col < m->gridCols(); ++col) {
        // Key columns start from the line height and ignore the heading row, so a long key does
        // not widen a column of short grades. With a line height of 15 the minimum is 27; a text
        // 40 wide needs 56, and one 300 wide would need 316 but stops at 260.
        int w = col >= TZensurenuebersicht::ErsteSchluesselSpalte ? fm.height() + 12 : 30;
        for (int row = col >= TZensurenuebersicht::ErsteSchluesselSpalte ? 1 : 0; row < m->gridRows(); ++row)
            w = qMax(w, fm.horizontalAdvance(m->cell(row, col)) + 16);
        sg->setGridColumnWidth(col, qMin(w, 260));
    }
    // Width 0 puts the id out of sight while the column keeps its index, which the other columns'
    // numbers depend on.
    sg->setGridColumnWidth(TZensurenuebersicht::IDSpalte, 0);
    // Room beyond the text, since the colour callback places up to two symbols in this column.
    sg->setGridColumnWidth(TZensurenuebersicht::HalbjahrSpalte,
                           sg->gridColumnWidth(TZensurenuebersicht::HalbjahrSpalte) + 20 + 40);
    sg->setGridColumnWidth(TZensurenuebersicht::SchulformSpalte,
                           sg->gridColumnWidth(TZensurenuebersicht::SchulformSpalte) + 20);
    const TDurchschnittsOptionen &o = FUebersicht->DurchschnittsOptionen();
    // One flag for each average column, in column order: D governs the first, D1D2D3 the next
    // three, DGS1 three more and DX the last three. With only D switched on, the nine columns from
    // d0 + 1 get width 0.
    const bool an[TZensurenuebersicht::AnzDurchschnitte] = {o.D, o.D1D2D3, o.D1D2D3, o.D1D2D3, o.DGS1,
                                                           o.DGS1, o.DGS1, o.DX, o.DX, o.DX};
    const int d0 = FUebersicht->ErsteDurchschnittsSpalte();
    for (int i = 0; i < TZensurenuebersicht::AnzDurchschnitte && d0 + i < m->gridCols(); ++i)
        if (!an[i])
            sg->setGridColumnWidth(d0 + i, 0);
}

void TfrmZensurenuebersicht::Drucken()
{
    if (!SaveCheck())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!druckerWaehlen(&printer, sg->grid()->gridCols()))
        return;
    // Columns of width 0 are formally hidden for the print and remembered, so that exactly these
    // are shown again afterwards. An early return between the two loops would leave them hidden.
    QList<int> versteckt;
    for (int col = 0; col < sg->grid()->gridCols(); ++col)
        if (sg->gridColumnWidth(col) == 0) {
            sg->setGridColumnHidden(col, true);
            versteckt << col;
        }
    // A slip stored before grades were checked prints marked; the title says what the mark means.
    bool markiert = false;
    // Uses the same test as the display callback, and the first rejected grade ends the search.
    for (int row = 1; row < sg->grid()->gridRows() && !markiert; ++row)
        for (int col = 0; col < sg->grid()->gridCols() && !markiert; ++col)
            markiert = istNotenzelle(row, col) && NotenzelleAbgelehnt({sg->grid()->cell(row, col), FUebersicht->Skala(row)});
    ui::GridPrint print(sg);
    const TZLSchueler &s = *gSchueler;
    print.setTitle(QStringLiteral("Zeugnisnoten:  ") + s.Name + QStringLiteral(", ") + s.Vorname +
                   QStringLiteral("   geb. ") + DateToStrDef(s.Geburtsdatum, QStringLiteral("dd.MM.yyyy")) +
                   (markiert ? QStringLiteral("   ") + kNoteAbgelehntLegende : QString()));
    QString fehler;
    const bool ok = print.print(&printer, &fehler);
    for (int col : std::as_const(versteckt))
        sg->setGridColumnHidden(col, false);
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Fehler"),
                          QStringLiteral("Die Zensurenübersicht konnte nicht gedruckt werden.<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
}

// The cheap tests on row and column come first, so Kopf and IstKartenzeile are asked only about
// cells in the key area. The display callback and Drucken share this rule, which keeps the printed
// marks and the legend in the title consistent.
bool TfrmZensurenuebersicht::istNotenzelle(int row, int col) const
{
    return row > 0 && col >= TZensurenuebersicht::ErsteSchluesselSpalte &&
           FUebersicht->Kopf(col) == TZensurenuebersicht::KopfNote && FUebersicht->IstKartenzeile(row);
}

void TfrmZensurenuebersicht::ExportClipboard()
{
    // Brings the cell still being typed into the export. No save prompt is needed, because
    // exporting reloads nothing.
    sg->commitEdit();
    inZwischenablage(FUebersicht->Zeilen(false),
                     QStringLiteral("Die komplette Zensurentabelle wurde in die Windows-Zwischenablage kopiert.<br><br>"
                                    "Sie können die Daten jetzt in anderen Tabellenkalkulationsprogrammen über STRG+V "
                                    "einfügen."));
}

QString TfrmZensurenuebersicht::TabellenDateiname() const
{
    const TZLSchueler *s = gSchueler;
    // Names can contain characters a file name must not have, so the whole suggestion is cleaned.
    // Name X and Vorname Y give "Zensurenübersicht X Y.xlsx" before that.
    return MakeValidFileName(QStringLiteral("Zensurenübersicht ") + (s ? s->Name : QString()) + QLatin1Char(' ') +
                                 (s ? s->Vorname : QString()) + QStringLiteral(".xlsx"),
                             false);
}

void TfrmZensurenuebersicht::ExportXLS()
{
    sg->commitEdit();
    alsExcelSpeichern(QStringLiteral("Zensurenübersicht speichern unter..."), TabellenDateiname(),
                      QStringLiteral("Zensurentabelle"), FUebersicht->Zeilen(true));
}
