/*
 * Edits a class's grades in one grid, current rows beside those of the previous half-year, and
 * writes them back to the report cards. Vorbereiten sets the half-year and choice lists, then
 * laden has TZensurentabelle read the cards into the grid's model, and LayoutTabelle sizes the
 * result; it has to follow each laden. FDataChanged tells whether entries are unsaved: edits raise
 * it, btSaveClick works it out anew, and commands that read the table again go through SaveCheck
 * first, since laden drops what is in the cells. The constructor's callbacks let the grid ask the
 * table what may be edited and how a cell looks.
 */
#include "grades/fZensurentabelle.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "grades/ZLNotenzellen.h"
#include "grades/fZensurenentwicklung.h"
#include "grades/fZensurentabelleAnpassen.h"
#include "grades/fZensurentabelleDialoge.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ScrollRow.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/ZLZeugnisDruck.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

// Read by laden and LayoutTabelle when they set the visibility of the button row, so a change
// takes effect with the next call of either.
bool gZensurentabelleToolsAusblenden = false;

namespace {
const QColor kGrau(0x80, 0x80, 0x80);
const QColor kAktiveZeile(0xFB, 0xF9, 0x97);
}  // namespace

// A hook for printing the list of a single subject, empty until other code assigns it. The
// constructor reads it once to enable the menu entry, so it has to be assigned before the window
// is created.
TfrmZensurentabelle::TEinzelfachDruck &TfrmZensurentabelle::EinzelfachDruck()
{
    static TEinzelfachDruck druck;
    return druck;
}

TfrmZensurentabelle::TfrmZensurentabelle(db::Connection &c, QWidget *parent) :
    TfrmNotengitter(QStringLiteral("frmZensurentabelle"), QStringLiteral("Zensurenliste"), parent), FDB(c)
{
    QVBoxLayout *lay = FLayout;

    pnTop = new QFrame(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    auto *top = new QVBoxLayout(pnTop);
    auto *titel = new QHBoxLayout;
    lbSchuljahr = new QLabel(pnTop);
    lbSchuljahr->setObjectName(QStringLiteral("lbSchuljahr"));
    QFont gross = lbSchuljahr->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.3);
    gross.setBold(true);
    lbSchuljahr->setFont(gross);
    lbSpalteAktuell = new QLabel(pnTop);
    lbSpalteAktuell->setObjectName(QStringLiteral("lbSpalteAktuell"));
    lbSpalteAktuell->setFont(gross);
    lbStatus = new QLabel(pnTop);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    titel->addWidget(lbSchuljahr);
    titel->addStretch();
    titel->addWidget(lbSpalteAktuell);
    titel->addStretch();
    titel->addWidget(lbStatus);
    top->addLayout(titel);
    lbSkala = new QLabel(pnTop);
    lbSkala->setObjectName(QStringLiteral("lbSkala"));
    lbSkala->setWordWrap(true);
    // The program's own sentences with the form escaped, and the link that asks.
    ui::markOwnRichText(lbSkala);
    lbSkala->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
    lbSkala->hide();
    // The doubt is settled where it is shown: the link asks the school for its scale.
    connect(lbSkala, &QLabel::linkActivated, this, [this] { SkalaFestlegen(); });
    top->addWidget(lbSkala);

    // The table's commands scroll sideways where the window is narrow; the zoom and
    // closing stay in sight.
    auto *befehle = new ui::ScrollRow(pnTop);
    befehle->setObjectName(QStringLiteral("pnBefehle"));
    auto *leiste = new QHBoxLayout;
    btTabelleAnpassen = knopf(pnTop, "btTabelleAnpassen", QStringLiteral("Tabelle anpassen"));
    btSave = knopf(pnTop, "btSave", QStringLiteral("Speichern"));
    btPrint = knopf(pnTop, "btPrint", QStringLiteral("Drucken"));
    btDelete = knopf(pnTop, "btDelete", QStringLiteral("Daten löschen"));
    btUebernehmen = knopf(pnTop, "btUebernehmen", QStringLiteral("Vorzensuren übernehmen"));
    btFillSpalte = knopf(pnTop, "btFillSpalte", QStringLiteral("Alle"));
    btTools = knopf(pnTop, "btTools", QStringLiteral("Zusatzfunktionen"));
    btStatistik = knopf(pnTop, "btStatistik", QStringLiteral("Statistik"));
    btVorschauZeugnis = knopf(pnTop, "btVorschauZeugnis", QStringLiteral("Zeugnis anzeigen"));
    btClose = knopf(pnTop, "btClose", QStringLiteral("Schließen"));
    cbVorzensurenZeigen = new QCheckBox(QStringLiteral(" Vorzensur anzeigen"), pnTop);
    cbVorzensurenZeigen->setObjectName(QStringLiteral("cbVorzensurenZeigen"));
    cbVorzensurenZeigen->setFocusPolicy(Qt::NoFocus);
    tbZoom = zoomRegler(pnTop);
    // The casts give the braced list one element type; with different pointer types the loop could
    // not deduce it.
    for (QWidget *w : {static_cast<QWidget *>(btTabelleAnpassen), static_cast<QWidget *>(btSave),
                       static_cast<QWidget *>(btPrint), static_cast<QWidget *>(btDelete),
                       static_cast<QWidget *>(btUebernehmen), static_cast<QWidget *>(btFillSpalte),
                       static_cast<QWidget *>(btTools), static_cast<QWidget *>(btStatistik),
                       static_cast<QWidget *>(btVorschauZeugnis)})
        befehle->row()->addWidget(w);
    befehle->row()->addStretch();
    leiste->addWidget(befehle, 1);
    leiste->addWidget(cbVorzensurenZeigen);
    leiste->addWidget(tbZoom);
    leiste->addWidget(btClose);
    top->addLayout(leiste);
    lay->addWidget(pnTop);

    pnTools = new QWidget(this);
    pnTools->setObjectName(QStringLiteral("pnTools"));
    auto *tools = new QHBoxLayout(pnTools);
    tools->setContentsMargins(6, 3, 6, 3);
    // A button's caption is also the value NotenKnopf enters. The event filter takes the mouse
    // press, because clicked is not sent for the right button, which has a meaning of its own
    // here.
    for (int i = 1; i <= 6; ++i) {
        auto *b = knopf(pnTools, "", QString::number(i));
        b->setObjectName(QStringLiteral("btNote%1").arg(i));
        b->setFixedWidth(36);
        b->installEventFilter(this);
        FNotenKnoepfe << b;
        tools->addWidget(b);
    }
    tools->addSpacing(18);
    // Captions to start with; codeKnoepfeBeschriften replaces them as far as the "NKZ" list has
    // entries.
    const QStringList entwurf{QStringLiteral("NE"), QStringLiteral("TG"), QStringLiteral("NT"), QStringLiteral("ME"),
                              QStringLiteral("BF"), QStringLiteral("SB"), QStringLiteral("*)")};
    for (int i = 1; i <= 7; ++i) {
        auto *b = knopf(pnTools, "", entwurf.at(i - 1));
        b->setObjectName(QStringLiteral("btNotenKZ%1").arg(i));
        b->setMinimumWidth(36);
        b->installEventFilter(this);
        FCodeKnoepfe << b;
        tools->addWidget(b);
    }
    tools->addStretch();
    pbFortschritt = new QProgressBar(pnTools);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    pbFortschritt->setMaximumWidth(220);
    pbFortschritt->hide();
    tools->addWidget(pbFortschritt);
    lay->addWidget(pnTools);

    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setEnterStep(1);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    sg->installEventFilter(this);
    lay->addWidget(sg, 1);
    pnMessage = new QLabel(this);
    pnMessage->setObjectName(QStringLiteral("pnMessage"));
    pnMessage->setAlignment(Qt::AlignCenter);
    pnMessage->hide();
    lay->addWidget(pnMessage, 1);

    // The table works on the same model the view shows, and the callbacks below use it, so it has
    // to exist before they are set.
    FTabelle = std::make_unique<TZensurentabelle>(FDB, sg->grid());
    ui::StringGridModel *m = sg->grid();

    // Asked anew for a cell, not stored: the answer changes with the database's write protection
    // and with what the table holds.
    m->setEditCallback([this](int row, int col) { return !readOnly() && FTabelle->IstEditierbar(row, col); });
    // The previous half-year's rows are shown only: keys and pasted lines pass them over.
    m->setEntryRowCallback([this](int row) { return FTabelle->IstAktuell(row); });
    // The screen shows the cell's text as it is. On paper the placeholder for a missing subject
    // becomes blank, and grade cells pass through NotenzelleDruckText with the scale of their row.
    m->setDisplayCallback([this](int row, int col, const QString &text, bool printing) {
        if (!printing)
            return text;
        if (text == TZensurentabelle::Leerfeld)
            return QString();
        return row > 0 && FTabelle->IstSchluesselSpalte(col) && FTabelle->Art(col) == TSpaltenArt::Note
                   ? NotenzelleDruckText({text, FTabelle->Skala(row)})
                   : text;
    });
    // The order of the exits matters: header, then previous half-year, then the active row, and at
    // last the grade colours, which may still change what was set before them.
    m->setColorCallback([this](int row, int col, bool printing, ui::StringGridModel::Colors &colors) {
        if (col >= TZensurentabelle::ErsteSchluesselSpalte)
            colors.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        if (row == 0) {
            colors.pointSize = printing ? 7 : 8;
            return;
        }
        // Symbols are drawn on screen and where a name stands; the lock is added behind the card
        // symbol.
        if (col == TZensurentabelle::NameSpalte && !printing && !sg->grid()->cell(row, col).isEmpty()) {
            colors.symbols << FSymbolZeugnis;
            if (FTabelle->IstGesperrt(row))
                colors.symbols << FSymbolGesperrt;
        }
        // Rows of the previous half-year turn grey and leave here, so they get neither the active
        // row's colour nor the grade colours.
        if (!FTabelle->IstAktuell(row)) {
            colors.text = kGrau;
            if (!printing)
                colors.background = QApplication::palette().color(QPalette::Button);
            return;
        }
        if (FMarkAZeile && !printing && row == sg->currentGridRow() && col >= TZensurentabelle::NameSpalte)
            colors.background = kAktiveZeile;
        if (!FTabelle->IstSchluesselSpalte(col) || FTabelle->Art(col) != TSpaltenArt::Note)
            return;
        const ui::StringGridModel *grid = sg->grid();
        TNotenzellenFarben regeln;
        regeln.Notenstufen = UserSettings.ZTBNotenstufenFarbe;
        // On paper the jump mark needs the previous grades switched on as well, because without
        // them the reader would have nothing to compare it with.
        regeln.Sprung = printing ? UserSettings.ZTBVorzensur && UserSettings.ZTBZensurensprung
                                 : UserSettings.ZTBZensurensprung;
        regeln.Fett = true;
        // The row below is passed as the earlier grade. Each of the two goes with its own scale,
        // since the rows may differ in it.
        NotenzelleFaerben({grid->cell(row, col), FTabelle->Skala(row)},
                          {grid->cell(row + 1, col), FTabelle->Skala(row + 1)}, printing, regeln, colors);
    });

    // An entry makes an earlier message in the status label, such as a refused entry, out of date,
    // so it is cleared too.
    connect(m, &ui::StringGridModel::cellEdited, this, [this] {
        setDataChanged(true);
        lbStatus->clear();
    });
    connect(sg, &ui::StringGrid::entryRefused, this, &TfrmZensurentabelle::eingabeAbgelehnt);
    // With the active row coloured, a move changes two whole rows, the one left and the one
    // reached, so the full viewport is repainted.
    connect(sg->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        aktuelleSpalteGeaendert();
        if (FMarkAZeile)
            sg->viewport()->update();
    });
    connect(sg, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        leerfeldGeklickt(sg->grid()->gridRow(index), sg->grid()->gridCol(index));
    });
    // The header counts from 0 without the fixed rows: with one fixed row, section 0 is grid row
    // 1. The cell is set first because the preview button's handler works on the current row.
    connect(sg->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        const int row = section + sg->grid()->fixedRows();
        if (FTabelle->IstAktuell(row)) {
            sg->setCurrentCell(row, qMax(aktuelleSpalte(), TZensurentabelle::ErsteSchluesselSpalte));
            btVorschauZeugnis->click();
        }
    });

    FPrintMenu = new QMenu(this);
    FPrintMenu->addAction(QStringLiteral("Zensurentabelle drucken"), this, &TfrmZensurentabelle::Drucken);
    QAction *einzelfach = FPrintMenu->addAction(QStringLiteral("Zensurenliste für aktuelles Fach drucken"), this, [this] {
        const int col = aktuelleSpalte();
        if (EinzelfachDruck() && FTabelle->IstSchluesselSpalte(col))
            EinzelfachDruck()(FTabelle->Schuljahr(), FTabelle->Halbjahr(), FKlasse, FTabelle->Schluessel(col));
    });
    einzelfach->setObjectName(QStringLiteral("mnuZensurenlisteEinzelfach"));
    // Decided once, while the window is being built; the action itself tests the hook again before
    // calling it.
    einzelfach->setEnabled(bool(EinzelfachDruck()));
    FPrintMenu->addAction(QStringLiteral("Zensurentabelle als Excel-Tabelle speichern..."), this,
                          &TfrmZensurentabelle::ExportXLS);
    btPrint->setMenu(FPrintMenu);
    FToolsMenu = new QMenu(this);
    FToolsMenu->addAction(QStringLiteral("Eintrag für alle Schüler..."), this, &TfrmZensurentabelle::FillSpalte);
    FToolsMenu->addAction(QStringLiteral("Vorzensuren übernehmen"), this, &TfrmZensurentabelle::VornotenUebernehmen);
    FToolsMenu->addAction(QStringLiteral("Notenzusatz an Noten anfügen..."), this,
                          &TfrmZensurentabelle::ZusatzAnfuegen);
    FToolsMenu->addAction(QStringLiteral("Daten löschen"), this, &TfrmZensurentabelle::DatenLoeschen);
    FToolsMenu->addSeparator();
    FToolsMenu->addAction(QStringLiteral("Daten aus Windows-Zwischenablage importieren"), this,
                          &TfrmZensurentabelle::ImportClipboard);
    FToolsMenu->addAction(QStringLiteral("Daten in Windows-Zwischenablage kopieren"), this,
                          &TfrmZensurentabelle::ExportClipboard);
    FToolsMenu->addAction(QStringLiteral("Zensurentabelle als Excel-Tabelle (*.xls) speichern"), this,
                          &TfrmZensurentabelle::ExportXLS);
    FToolsMenu->addSeparator();
    FToolsMenu->addAction(QStringLiteral("Spaltenbreiten anpassen..."), this, &TfrmZensurentabelle::LayoutTabelle);
    btTools->setMenu(FToolsMenu);
    // The context menu consists mostly of commands that write, so it does not open on a read-only
    // database.
    connect(sg, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!readOnly())
            FToolsMenu->exec(sg->viewport()->mapToGlobal(pos));
    });

    connect(btSave, &QPushButton::clicked, this, &TfrmZensurentabelle::btSaveClick);
    connect(btClose, &QPushButton::clicked, this, &TfrmZensurentabelle::schliessen);
    connect(btDelete, &QPushButton::clicked, this, &TfrmZensurentabelle::DatenLoeschen);
    connect(btUebernehmen, &QPushButton::clicked, this, &TfrmZensurentabelle::VornotenUebernehmen);
    connect(btFillSpalte, &QPushButton::clicked, this, &TfrmZensurentabelle::FillSpalte);
    connect(btTabelleAnpassen, &QPushButton::clicked, this, &TfrmZensurentabelle::btTabelleAnpassenClick);
    // The preview is asked for by card ID, not from the cells, so open changes are settled by
    // SaveCheck first.
    connect(btVorschauZeugnis, &QPushButton::clicked, this, [this] {
        const int row = aktuelleZeile();
        if (!FTabelle->IstAktuell(row) || !SaveCheck())
            return;
        PreviewZeugnisID(FDB, FTabelle->ZeugnisID(row), sg->grid()->cell(row, TZensurentabelle::NameSpalte), QString());
    });
    connect(btStatistik, &QPushButton::clicked, this, &TfrmZensurentabelle::Statistik);
    auto *f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(f8, &QShortcut::activated, this, &TfrmZensurentabelle::Statistik);
    // clicked comes from the user's action, not from setChecked. That lets Vorbereiten set the
    // box, and VorzensurenZeigen put it back, without loading the table again.
    connect(cbVorzensurenZeigen, &QCheckBox::clicked, this, &TfrmZensurentabelle::VorzensurenZeigen);
    connect(tbZoom, &QSlider::valueChanged, this, &TfrmZensurentabelle::LayoutTabelle);

    resize(1100, 700);
}

TfrmZensurentabelle::~TfrmZensurentabelle()
{
    // The grid and an editor still open in it outlive the table by a moment: what they
    // do while going (an editor's focus leaving) must not reach the table any more.
    ui::StringGridModel *m = sg->grid();
    disconnect(m, nullptr, this, nullptr);
    disconnect(sg, nullptr, this, nullptr);
    disconnect(sg->selectionModel(), nullptr, this, nullptr);
    disconnect(sg->verticalHeader(), nullptr, this, nullptr);
    // disconnect ends signal connections but does not reach these function objects. They hold this
    // and use FTabelle, so they are emptied separately.
    m->setEditCallback({});
    m->setEntryRowCallback({});
    m->setColorCallback({});
    m->setDisplayCallback({});
}

// Without a gProg object the database counts as writable.
bool TfrmZensurentabelle::readOnly() const
{
    return gProg && gProg->ReadOnly;
}

int TfrmZensurentabelle::aktuelleZeile() const
{
    return sg->currentGridRow();
}

int TfrmZensurentabelle::aktuelleSpalte() const
{
    return sg->currentGridCol();
}

// Returns false when laden fails, and execute then does not show the window. A class without
// report cards is no failure: the window opens with a message in place of the grid.
bool TfrmZensurentabelle::Vorbereiten(const QString &aKlasse)
{
    FKlasse = aKlasse;
    ListenAuswahl.Klasse = aKlasse;
    // Without a school object the title and the table work with an empty school year and the first
    // half-year.
    const QString schuljahr = gSchule ? gSchule->Schuljahr : QString();
    const int halbjahr = gSchule ? gSchule->Halbjahr : 1;
    setWindowTitle(QStringLiteral("Zensurentabelle - Klasse") +
                   (readOnly() ? QStringLiteral("  (schreibgeschützt)") : QString()));
    QString titel = QStringLiteral("Zensurentabelle ") + schuljahr + QStringLiteral("  ") + QString::number(halbjahr) +
                    QStringLiteral(". Halbjahr");
    if (!aKlasse.isEmpty())
        titel += QStringLiteral("   ") + (gSchule ? gSchule->Gruppenbezeichnung : QString()) + QLatin1Char(' ') + aKlasse;
    lbSchuljahr->setText(titel);
    cbVorzensurenZeigen->setChecked(UserSettings.ZTBVorzensur);
    FMarkAZeile = gOptions ? gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("ZTBMarkAZeile"), false) : false;
    FEinzelfachSpeichern = DatabaseSettings.ZTBEinzelfachSpeichern;
    const QString ohne = QStringLiteral("<Kein Leerstring>");
    // The lists must be filled before laden, because editorenSetzen hands them to the columns'
    // editors at its end.
    if (gOptions) {
        gOptions->AuswahldatenSetStringsKZ(ZTBKurse, QStringLiteral("KURS"), ohne);
        const QList<QPair<QStringList *, const char *>> listen = {
            {&ZTBFaecherWPF, "WPF"}, {&ZTBFaecherWF, "WF"}, {&ZTBFaecherFS, "FS"}, {&ZTBFaecherHS, "HS"},
            {&ZTBFaecherRE, "RE"},   {&ZTBFaecherAG, "AG"}, {&ZTBFaecherFU, "FU"}};
        for (const auto &[liste, kategorie] : listen)
            gOptions->AuswahldatenSetStringsName(*liste, QLatin1String(kategorie), ohne);
    }
    codeKnoepfeBeschriften();
    // An empty column list would make laden hide the grid, so the default for the school's state
    // steps in, or the one for an empty state name when there is no school.
    if (UserSettings.Zensurentabelle.isEmpty())
        UserSettings.Zensurentabelle = StandardSpaltenliste(gSchule ? gSchule->bundesland : QString());
    // Has to come before laden, which gives the table the class and the options but no half-year.
    FTabelle->SetHalbjahr(schuljahr, halbjahr);
    if (!laden())
        return false;
    // setValue would run LayoutTabelle through the slider's signal; it is blocked because the call
    // below does that once in any case, even when the value stays the same.
    tbZoom->blockSignals(true);
    tbZoom->setValue(UserSettings.ZensurentabelleZoom);
    tbZoom->blockSignals(false);
    LayoutTabelle();
    // The first cell exists only if there is a row below the header and a key column; otherwise no
    // cell is chosen.
    if (sg->grid()->gridRows() > 1 && sg->grid()->gridCols() > TZensurentabelle::ErsteSchluesselSpalte)
        sg->setCurrentCell(1, TZensurentabelle::ErsteSchluesselSpalte);
    // Called directly because the grid sends no change when no cell was set, and the label and the
    // two buttons still have to be brought in line.
    aktuelleSpalteGeaendert();
    return true;
}

// The zoom is kept whichever way the window closes. The result is FClosingOk, reset to false
// before the window opens.
bool TfrmZensurentabelle::execute(const QString &aKlasse, const QString &Fach)
{
    Q_UNUSED(Fach);
    if (!Vorbereiten(aKlasse))
        return false;
    sg->setFocus();
    FClosingOk = false;
    ui::Presenter::instance().execDialog(this);
    UserSettings.ZensurentabelleZoom = tbZoom->value();
    return FClosingOk;
}

void TfrmZensurentabelle::codeKnoepfeBeschriften()
{
    if (!gOptions)
        return;
    QStringList codes, hinweise;
    gOptions->AuswahldatenSetStringsKZ(codes, QStringLiteral("NKZ"), QStringLiteral("<Kein Leerstring>"));
    gOptions->AuswahldatenSetStringsKZName(hinweise, QStringLiteral("NKZ"), QStringLiteral("<Kein Leerstring>"));
    // Goes by position and stops at the shorter list: with four codes, buttons 1 to 4 are renamed
    // and 5 to 7 keep their captions. A missing hint gives an empty tool tip.
    for (int i = 0; i < FCodeKnoepfe.size() && i < codes.size(); ++i) {
        FCodeKnoepfe.at(i)->setText(codes.at(i));
        FCodeKnoepfe.at(i)->setToolTip(hinweise.value(i));
    }
}

// Reads the class anew and drops whatever stands in the cells, so callers with possible changes
// ask SaveCheck beforehand. False means that the table could not be loaded; messages about single
// cards and a class without cards still return true.
bool TfrmZensurentabelle::laden()
{
    // The window keeps its own copy of the column list as loaded; a later change in UserSettings
    // shows after the next call.
    FSpaltenliste = UserSettings.Zensurentabelle;
    lbStatus->setText(QStringLiteral("Zensuren laden..."));
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Zeugnisse werden eingelesen"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbFortschritt->show();
    TZensurentabelleOptionen opt;
    opt.Vorzensur = UserSettings.ZTBVorzensur;
    opt.Zensurensprung = UserSettings.ZTBZensurensprung;
    opt.IndexSchueler = UserSettings.IndexSchueler;
    opt.DNotenAnzeige = UserSettings.DNotenAnzeige;
    opt.VorzensurenLesen = [this] { lbStatus->setText(QStringLiteral("Vorzensuren laden...")); };
    QStringList fehler;
    FTabelle->SetSpaltenliste(FSpaltenliste);
    const bool ok = FTabelle->Laden(FKlasse, opt, &fehler, [this](int done, int total) {
        pbFortschritt->setMaximum(total);
        pbFortschritt->setValue(done);
        return true;
    });
    // Progress bar, wait cursor and wait window are taken away before the first message can open,
    // so the user does not answer a dialog under a wait cursor.
    pbFortschritt->hide();
    QApplication::restoreOverrideCursor();
    if (gProg)
        gProg->HideWaitInfo();
    lbStatus->clear();
    // One sentence for each scale still in doubt, with the link that leads to SkalaFestlegen; with
    // none, the label is hidden.
    QStringList saetze;
    for (const TOffeneSkala &o : FTabelle->OffeneSkalen())
        saetze << MsgText(o.Satz);
    lbSkala->setText(saetze.join(QStringLiteral("<br>")) +
                     QStringLiteral(" <a href=\"skala\" style=\"color: #C00000\">Notenskala festlegen \u2026</a>"));
    lbSkala->setVisible(!saetze.isEmpty());
    if (!ok) {
        DatenfehlerMelden(this, QStringLiteral("Datenfehler (320)"));
        return false;
    }
    // These messages do not stop the loading; the table is shown with what could be read.
    if (!fehler.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Datenfehler"), MsgText(fehler.join(QLatin1Char('\n'))).replace(
                                                                   QLatin1String("\n"), QLatin1String("<br>")),
                          QStringLiteral("I"));
    // The grid needs columns as well as cards. Grid and message trade places, and the message
    // stays blank when it is the column list that is empty.
    const bool zeigen = !FSpaltenliste.isEmpty() && FTabelle->Zeugnisanzahl() > 0;
    sg->setVisible(zeigen);
    pnMessage->setVisible(!zeigen);
    pnMessage->setText(FSpaltenliste.isEmpty()
                           ? QString()
                           : QStringLiteral("Für die ausgewählte Klasse existieren noch keine Zeugnisse\r\nfür das "
                                            "aktuelle Halbjahr.\r\n\r\nBitte legen Sie zunächst neue Zeugnisse an."));
    // Buttons that change data also need write access; printing, statistics, preview and the
    // column dialog need only a visible table.
    const bool schreiben = zeigen && !readOnly();
    for (QWidget *w : {static_cast<QWidget *>(btSave), static_cast<QWidget *>(btDelete),
                       static_cast<QWidget *>(btUebernehmen), static_cast<QWidget *>(btTools),
                       static_cast<QWidget *>(btFillSpalte)})
        w->setVisible(schreiben);
    pnTools->setVisible(schreiben && !gZensurentabelleToolsAusblenden);
    for (QWidget *w : {static_cast<QWidget *>(btTabelleAnpassen), static_cast<QWidget *>(btPrint),
                       static_cast<QWidget *>(btStatistik), static_cast<QWidget *>(btVorschauZeugnis)})
        w->setVisible(zeigen);
    editorenSetzen();
    // The cells now match what was read, so an earlier "changed" state must not survive the load.
    setDataChanged(false);
    return true;
}

// Run after each load, because the columns may have changed and an editor belongs to a column
// number, not to a key.
void TfrmZensurentabelle::editorenSetzen()
{
    ui::StringGridModel *m = sg->grid();
    for (int col = TZensurentabelle::ErsteSchluesselSpalte; col < m->gridCols(); ++col) {
        const QString key = FTabelle->Schluessel(col);
        switch (FTabelle->Art(col)) {
        case TSpaltenArt::Kurs:
            m->setColumnEditor(col, ui::StringGridModel::Editor::EditableCombo, ZTBKurse);
            break;
        case TSpaltenArt::Fach: {
            const QList<QPair<const char *, const QStringList *>> listen = {
                {"F-WPF", &ZTBFaecherWPF}, {"F-WF", &ZTBFaecherWF}, {"F-FS", &ZTBFaecherFS}, {"F-HS", &ZTBFaecherHS},
                {"F-RE", &ZTBFaecherRE},   {"F-AG", &ZTBFaecherAG}, {"F-FU", &ZTBFaecherFU}};
            QStringList auswahl;
            // The first prefix contained in the key decides: a key "F-WPF1" gets the list
            // ZTBFaecherWPF. A key that contains none of them is left with just the empty choice.
            for (const auto &[prefix, liste] : listen)
                if (key.contains(QLatin1String(prefix))) {
                    auswahl = *liste;
                    break;
                }
            // The empty choice lets the user take a subject out of the cell again.
            auswahl << QString();
            m->setColumnEditor(col, ui::StringGridModel::Editor::EditableCombo, auswahl);
            break;
        }
        default: m->setColumnEditor(col, ui::StringGridModel::Editor::Line);
        }
    }
}

void TfrmZensurentabelle::LayoutTabelle()
{
    ui::StringGridModel *m = sg->grid();
    // isVisibleTo looks at what laden set for the grid, even while the window itself is not yet on
    // screen, where isVisible would still be false.
    pnTools->setVisible(sg->isVisibleTo(this) && !readOnly() && !gZensurentabelleToolsAusblenden);
    if (m->gridCols() <= TZensurentabelle::NameSpalte || m->gridRows() < 1)
        return;
    // The zoom comes before measuring, because the widths below are worked out from the grid's
    // font.
    zoomSetzen(sg, tbZoom->value());
    const QFontMetrics fm(sg->font());
    QHash<int, int> breiten;
    // The columns left of the name serve the table's own bookkeeping, such as the row mark in
    // column 0, and get width 0 instead of being removed, so column numbers stay valid.
    for (int col = 0; col < TZensurentabelle::NameSpalte; ++col)
        breiten.insert(col, 0);
    int name = 60;
    // The widest name counts, but at least 60: a name 100 pixels wide gives 112, and with the 35
    // added below the column becomes 147.
    for (int row = 1; row < m->gridRows(); ++row)
        name = qMax(name, fm.horizontalAdvance(m->cell(row, TZensurentabelle::NameSpalte)) + 12);
    breiten.insert(TZensurentabelle::NameSpalte, name + 35);
    for (int col = TZensurentabelle::ErsteSchluesselSpalte; col < m->gridCols(); ++col) {
        int w = fm.height() + 12;  // the rotated header
        for (int row = 1; row < m->gridRows(); ++row)
            w = qMax(w, fm.horizontalAdvance(m->cell(row, col)) + 16);
        // Long texts are capped. With a font height of 15 the least width is 27; a text of 40
        // gives 56, and one of 300 would give 316 and is cut to 260.
        breiten.insert(col, qMin(w, 260));
    }
    sg->setGridColumnWidths(breiten);
    // Rows without a name belong to the previous half-year. They are hidden, not removed, so the
    // fixed row step in NotenKnopf still leads from pupil to pupil.
    for (int row = 1; row < m->gridRows(); ++row)
        sg->setGridRowHidden(row, !UserSettings.ZTBVorzensur && m->cell(row, TZensurentabelle::NameSpalte).isEmpty());
    lbSpalteAktuell->setVisible(pnTop->width() > 800);
}

// The one place in this code that sets the flag, so colour, save button and flag stay together:
// orange and enabled with unsaved changes, blue and disabled without.
void TfrmZensurentabelle::setDataChanged(bool changed)
{
    FDataChanged = changed;
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, changed ? QColor(0xFF, 0x80, 0x00) : QColor(0x00, 0x80, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnTop->setPalette(pal);
    btSave->setEnabled(changed);
}

void TfrmZensurentabelle::aktuelleSpalteGeaendert()
{
    const int row = aktuelleZeile();
    lbSpalteAktuell->setText(SpaltenInWorten(FTabelle->Schluessel(aktuelleSpalte())));
    // Preview and statistics work on a current card, so both buttons vanish on previous rows and
    // while the grid is hidden.
    const bool aktuell = FTabelle->IstAktuell(row) && sg->isVisibleTo(this);
    btVorschauZeugnis->setVisible(aktuell);
    btStatistik->setVisible(aktuell);
}

void TfrmZensurentabelle::leerfeldGeklickt(int row, int col)
{
    // Placeholders in rows of the previous half-year stay silent, since nothing can be entered
    // there anyway.
    if (!FTabelle->IstLeerfeld(row, col) || !FTabelle->IstAktuell(row))
        return;
    ShowMessageDialog(this, QStringLiteral("Fach nicht vorhanden"),
                      QStringLiteral("Hinweis:   (") + TZensurentabelle::Leerfeld + QStringLiteral(")<br><br>") +
                          QStringLiteral("Das angeklickte Fach <b>") + MsgText(FTabelle->Schluessel(col)) +
                          QStringLiteral("</b> ist im aktuellen Zeugnisformular") + QStringLiteral(" von ") +
                          MsgText(sg->grid()->cell(row, TZensurentabelle::NameSpalte)) +
                          QStringLiteral(" nicht enthalten und kann daher keine Note bekommen.<br><br>") +
                          QStringLiteral("Kontrollieren Sie das betreffende Zeugnis im Zeugnisfenster (Ansicht>Zeugnis)") +
                          QStringLiteral(" und wählen Sie ggf. das richtige Formular aus."),
                      QStringLiteral("I"));
}

bool TfrmZensurentabelle::eventFilter(QObject *watched, QEvent *event)
{
    // Stands before the paste check, so that pasting into a read-only database also ends with this
    // message.
    if (watched == sg && event->type() == QEvent::KeyPress && readOnly()) {
        ShowMessageDialog(this, QStringLiteral("Daten schreibgeschützt"),
                          QStringLiteral("Die Datenbankdatei ist schreibgeschützt.<br>br>Dateneingaben sind in diesem "
                                         "Zustand nicht möglich."),
                          QStringLiteral("I"));
        return true;
    }
    // Taken from the view so that pasting runs through Einfuegen with its password check and its
    // count of refused cells.
    if (watched == sg && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        Einfuegen();
        return true;
    }
    if (watched == sg && event->type() == QEvent::KeyPress && !sg->indexWidget(sg->currentIndex())) {
        // Typing on a cell that takes no entry neither edits nor jumps to a matching row,
        // and says so: the teacher must not type on believing the grade went in.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without printable text, such as arrows, and combinations with Ctrl, Alt or Meta
        // pass on to the grid; a letter or digit on a locked cell is stopped.
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            !sg->grid()->isCellEditable(aktuelleZeile(), aktuelleSpalte())) {
            sg->refuseEntry(aktuelleZeile(), aktuelleSpalte());
            return true;
        }
    }
    // Returning true keeps the press from the button, which therefore sends no clicked of its own;
    // NotenKnopf does the whole work for either mouse button.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && (FNotenKnoepfe.contains(button) || FCodeKnoepfe.contains(button))) {
            NotenKnopf(button, static_cast<QMouseEvent *>(event)->button());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The first reason that fits is shown, from the row down to the cell: a missing subject on a
// locked card is reported as a locked card, because choosing another form would not open it for
// entries.
void TfrmZensurentabelle::eingabeAbgelehnt(int row, int col)
{
    QString grund;
    if (!FTabelle->IstAktuell(row))
        grund = QStringLiteral("Vorzensur: keine Eingabe möglich");
    else if (FTabelle->IstGesperrt(row))
        grund = QStringLiteral("Zeugnis gesperrt (") + sg->grid()->cell(row, TZensurentabelle::NameSpalte) +
                QStringLiteral("): keine Eingabe möglich");
    else if (FTabelle->IstLeerfeld(row, col))
        grund = QStringLiteral("Fach ") + FTabelle->Schluessel(col) +
                QStringLiteral(" ist im Zeugnisformular nicht enthalten: keine Eingabe möglich");
    else
        grund = QStringLiteral("In dieser Spalte ist keine Eingabe möglich");
    lbStatus->setText(grund);
}

int TfrmZensurentabelle::Einfuegen()
{
    if (readOnly())
        return 0;
    // Goes the same way as a refused key, so the status label gives the reason.
    if (!FTabelle->IstAktuell(aktuelleZeile())) {
        sg->refuseEntry(aktuelleZeile(), aktuelleSpalte());
        return 0;
    }
    if (gProg && !gProg->CheckPWAdmin())
        return 0;
    // An editor still open hands over its text first; if it closed later, it could write that text
    // over a pasted cell.
    sg->commitEdit();
    int abgelehnt = 0;
    const int n = sg->pasteFromClipboard(&abgelehnt);
    QString status = QStringLiteral("%1 Einträge eingefügt").arg(n);
    // Pasting does not stop at cells that take no entry. They are counted, and the beep draws
    // attention to the number in the status label.
    if (abgelehnt > 0) {
        status += QStringLiteral(", %1 nicht eingefügt (gesperrtes Zeugnis, Fach nicht vorhanden oder außerhalb "
                                 "der Tabelle)")
                      .arg(abgelehnt);
        QApplication::beep();
    }
    lbStatus->setText(status);
    return n;
}

void TfrmZensurentabelle::NotenKnopf(QAbstractButton *button, Qt::MouseButton mouse)
{
    const bool code = FCodeKnoepfe.contains(static_cast<QPushButton *>(button));
    // The right button on a code opens the list of codes for editing and enters nothing; the
    // captions are read again afterwards because the list may have changed.
    if (code && mouse == Qt::RightButton) {
        if (gProg && !gProg->CheckPWAdmin())
            return;
        DLGAuswahldatenEdit(QStringLiteral("NKZ"), QStringLiteral("Notenkürzel"));
        codeKnoepfeBeschriften();
        return;
    }
    const int row = aktuelleZeile();
    const int col = aktuelleSpalte();
    // The buttons bypass the grid's own editing, so write protection, previous rows and locked
    // cards are checked here again.
    if (readOnly() || !FTabelle->IstAktuell(row) || FTabelle->IstGesperrt(row))
        return;
    sg->commitEdit();
    if (FTabelle->KnopfEintragen(row, col, button->text()))
        setDataChanged(true);
    // Rows per pupil. With one previous row the step is 2, and the selection goes from row 1 to
    // row 3, past the hidden or grey row between.
    const int schritt = TZensurentabelle::AnzVorzensuren + 1;
    if (mouse == Qt::LeftButton) {
        // With three pupils at two rows each the grid has 7 rows: from row 3 (3 < 5) it goes on to
        // 5, and from row 5 it stays, as no further pupil follows.
        if (row < sg->grid()->gridRows() - schritt)
            sg->setCurrentCell(row + schritt, col);
    } else if (mouse == Qt::RightButton && !code && col + 1 < sg->grid()->gridCols()) {
        // The left button works down a subject, the right one along a pupil's row, up to the last
        // column.
        sg->setCurrentCell(row, col + 1);
    }
}

void TfrmZensurentabelle::FillSpalte()
{
    if (sg->grid()->gridRows() <= 1 || readOnly())
        return;
    sg->commitEdit();
    const int col = aktuelleSpalte();
    if (!FTabelle->IstSchluesselSpalte(col))
        return;
    TfrmEintragAlleDaten dlg(this);
    // The dialog starts with the current cell's text. An empty answer ends the command, so a
    // column cannot be emptied this way; DatenLoeschen does that.
    const QString text = dlg.execute(FTabelle->Schluessel(col), sg->grid()->cell(aktuelleZeile(), col));
    if (text.isEmpty())
        return;
    if (ShowQuestionDialog(this, QStringLiteral("Inhalt in alle Zeugnisse eintragen"),
                           QStringLiteral("Der eingetragene Inhalt wird bei allen Schülern in die Zeugnisse "
                                          "eingetragen.<br><br><b>Achtung:<br>Dieser Vorgang kann nicht rückgängig "
                                          "gemacht werden. Bereits vorhandene Einträge werden dadurch gelöscht.</b>"),
                           QStringLiteral("Für alle eintragen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // The count decides about the "changed" state: if no cell took the text, there is nothing to
    // save.
    if (FTabelle->SpalteFuellen(col, text) > 0)
        setDataChanged(true);
}

void TfrmZensurentabelle::VornotenUebernehmen()
{
    if (readOnly() || (gProg && !gProg->CheckPWAdmin()))
        return;
    mitZusatzzeichen(true);
}

void TfrmZensurentabelle::ZusatzAnfuegen()
{
    if (readOnly())
        return;
    mitZusatzzeichen(false);
}

// Shared by taking over the previous grades and by adding a suffix; the flag picks the dialog's
// form and the table's method. Both change cells in the grid, which reach the cards when the table
// is saved.
void TfrmZensurentabelle::mitZusatzzeichen(bool vornoten)
{
    if (FTabelle->Zeugnisanzahl() == 0)
        return;
    sg->commitEdit();
    const int col = aktuelleSpalte();
    if (!FTabelle->IstSchluesselSpalte(col))
        return;
    TfrmZensurenlisteZusatz dlg(vornoten ? TfrmZensurenlisteZusatz::Art::NotenUebernehmen
                                         : TfrmZensurenlisteZusatz::Art::AddNotenZusatz,
                                this);
    if (!dlg.execute(FTabelle->Schluessel(col), AZusatzzeichen))
        return;
    const int geaendert = vornoten ? FTabelle->VornotenUebernehmen(col, AZusatzzeichen)
                                   : FTabelle->ZusatzAnfuegen(col, AZusatzzeichen);
    if (geaendert > 0)
        setDataChanged(true);
}

void TfrmZensurentabelle::DatenLoeschen()
{
    if (readOnly() || (gProg && !gProg->CheckPWAdmin()) || FTabelle->Zeugnisanzahl() == 0)
        return;
    sg->commitEdit();
    const int row = aktuelleZeile();
    const int col = aktuelleSpalte();
    const QString key = FTabelle->Schluessel(col);
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Daten löschen"),
        QStringLiteral("Bitte wählen Sie, welche Daten gelöscht werden sollen.<br><br>Achtung:<br>Wenn Sie das komplette "
                       "Zeugnis löschen, verschwindet das gesamte Zeugnisformular des betreffenden Schülers. Sie müssen "
                       "in diesem Fall das Zeugnis neu anlegen (Zeugnisse>Neu)."),
        QStringLiteral("Alle Einträge in Spalte \"") + key +
            QStringLiteral("\"|Alle Zensuren des aktuellen Schülers|Das komplette Zeugnis des aktuellen Schülers|Abbrechen"));
    // Choices 1 and 2 empty cells in the grid and can still be dropped by not saving. Choice 3
    // deletes the card from the database at once; any other answer does nothing.
    if (wahl == 1) {
        if (FTabelle->SpalteLeeren(col) > 0)
            setDataChanged(true);
    } else if (wahl == 2) {
        if (FTabelle->ZeileLeeren(row) > 0)
            setDataChanged(true);
    } else if (wahl == 3) {
        if (!FTabelle->IstAktuell(row) || FTabelle->IstGesperrt(row))
            return;
        // Fixed before any dialog opens; reading, deleting and the messages below all use this
        // number.
        const int zid = FTabelle->ZeugnisID(row);
        // The table is read anew afterwards: other rows' changes are saved or let go first.
        if (!SaveCheck())
            return;
        // The card as it stands when the question is asked: what another machine
        // changes or locks while the user answers is not deleted unseen.
        const auto fehler = [&](const db::Error &e) {
            ShowMessageDialog(this, QStringLiteral("Fehler beim Löschen von Zeugnis ") + QString::number(zid),
                              MsgText(e.message()), QStringLiteral("W"));
        };
        std::optional<QSqlRecord> karte;
        // Starts as "no longer there" with the matching reason. This stands when the query finds
        // no row, because then no question is asked and no deletion is tried.
        TKartenSchreibErgebnis weg{TKarteSchreiben::Fehlt, ZeugnisAnderswoGeloescht()};
        bool gelesen = true;
        try {
            karte = FDB.firstRow(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID"),
                                 {{QStringLiteral("ZID"), zid}});
        } catch (const db::Error &e) {
            fehler(e);
            gelesen = false;
            // The database's own message was already shown, so the closing message must not add
            // the "deleted elsewhere" reason, which would be wrong here.
            weg.Grund.clear();
        }
        if (gelesen && karte) {
            if (ShowQuestionDialog(this, QStringLiteral("Zeugnis löschen"),
                                   QStringLiteral("Möchten Sie das Zeugnis für \"") +
                                       MsgText(sg->grid()->cell(row, TZensurentabelle::NameSpalte)) +
                                       QStringLiteral("\" komplett löschen?<br><br>Zeugnis: ZID ") + QString::number(zid),
                                   QStringLiteral("Zeugnis löschen"), QStringLiteral("Abbrechen")) != 1)
                return;
            try {
                weg = ZeugnisLoeschenWennUnveraendert(FDB, zid, karte->value(0).toByteArray());
            } catch (const db::Error &e) {
                fehler(e);
                weg.Grund.clear();
            }
        }
        if (!weg.geschrieben())
            ShowMessageDialog(this, QStringLiteral("Fehler"),
                              QStringLiteral("Zeugnis ZID ") + QString::number(zid) +
                                  QStringLiteral(" konnte nicht gelöscht werden.") +
                                  (weg.Grund.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(weg.Grund)),
                              QStringLiteral("I"));
        // Read again after a failure too: the card may be gone or changed by another machine, and
        // the table should show what is there now.
        laden();
        LayoutTabelle();
    }
}

void TfrmZensurentabelle::ImportClipboard()
{
    if (readOnly() || (gProg && !gProg->CheckPWAdmin()))
        return;
    sg->commitEdit();
    TfrmZensurenImportClipboard dlg(this);
    // The dialog writes into the table and returns a count; the cards themselves change when the
    // table is saved.
    if (dlg.ExecuteImport(*FTabelle) > 0)
        setDataChanged(true);
}

void TfrmZensurentabelle::ExportClipboard()
{
    // Copying changes no card, so it needs neither write access nor the password; the open editor
    // is closed so that its text goes along.
    sg->commitEdit();
    inZwischenablage(FTabelle->KopierZeilen(),
                     QStringLiteral("Die komplette Zensurentabelle wurde in die Windows-Zwischenablage kopiert.<br><br>"
                                    "Sie können die Daten jetzt in Tabellenkalkulationsprogrammen über STRG+V einfügen."));
}

QString TfrmZensurentabelle::TabellenDateiname() const
{
    return MakeValidFileName(QStringLiteral("Zensurentabelle ") + FTabelle->Schuljahr() + QStringLiteral(" Klasse ") +
                                 ListenAuswahl.Klasse + QStringLiteral(".xlsx"),
                             false);
}

void TfrmZensurentabelle::ExportXLS()
{
    sg->commitEdit();
    alsExcelSpeichern(QStringLiteral("Zensuren speichern unter..."), TabellenDateiname(),
                      QStringLiteral("Zeugnisnoten ") + QString::number(FTabelle->Halbjahr()) + QStringLiteral(" HJ."),
                      FTabelle->TabellenZeilen(UserSettings.ZTBVorzensur), 26.25 /* 35 pixels */);
}

void TfrmZensurentabelle::Drucken()
{
    sg->commitEdit();
    // A slip typed and not yet saved ("52") would reach the paper as a grade: the
    // table is printed once it is corrected.
    const TNotenskala skala = TNotenskala::derSchule(FDB);
    QStringList abgelehnt;
    ui::StringGridModel *grid = sg->grid();
    for (int row = 0; row < grid->gridRows(); ++row)
        for (int col = 0; col < grid->gridCols(); ++col) {
            // Cells not changed since loading are passed over: a bad grade already stored does not
            // block printing but is marked on paper further down.
            if (!FTabelle->IstGeaendert(row, col))
                continue;
            const QString note = FTabelle->Zelle(row, col);
            // Checked against the scale of the row, since cards in one table may use different
            // ones. All refused grades are collected, so the user sees them in one message.
            if (!skala.kennt(FTabelle->Schluessel(col), note, FTabelle->Skala(row)))
                abgelehnt << NoteUnbekanntText(skala, note, FTabelle->Schluessel(col),
                                               FTabelle->Zelle(row, TZensurentabelle::NameSpalte),
                                               FTabelle->Schuljahr().left(4).toInt(),
                                               FTabelle->Halbjahr(), FTabelle->Skala(row));
        }
    if (!abgelehnt.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Zensurentabelle nicht gedruckt"),
                          QStringLiteral("Die Zensurentabelle wird nicht gedruckt, bis die Note korrigiert ist:<br><br>") +
                              MsgText(abgelehnt.join(QLatin1Char('\n'))).replace(QLatin1String("\n"), QLatin1String("<br>")),
                          QStringLiteral("W"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!druckerWaehlen(&printer, sg->grid()->gridCols()))
        return;
    // A slip stored before grades were checked prints marked; the title says what the mark means.
    bool markiert = false;
    // Both loop conditions end the search at the first refused grade; one is enough to add the
    // legend to the title.
    for (int row = 1; row < grid->gridRows() && !markiert; ++row)
        for (int col = 0; col < grid->gridCols() && !markiert; ++col)
            markiert = FTabelle->IstSchluesselSpalte(col) && FTabelle->Art(col) == TSpaltenArt::Note &&
                       NotenzelleAbgelehnt({grid->cell(row, col), FTabelle->Skala(row)});
    ui::GridPrint print(sg);
    print.setTitle(QStringLiteral("Zensurentabelle - Klasse ") + FKlasse + QStringLiteral("   ") +
                   QString::number(FTabelle->Halbjahr()) + QStringLiteral(". Halbjahr ") + FTabelle->Schuljahr() +
                   (markiert ? QStringLiteral("   ") + kNoteAbgelehntLegende : QString()));
    QString fehler;
    if (!print.print(&printer, &fehler))
        ShowMessageDialog(this, QStringLiteral("Fehler"),
                          QStringLiteral("Die Zensurentabelle konnte nicht gedruckt werden.<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
}

void TfrmZensurentabelle::btSaveClick()
{
    if (readOnly()) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    sg->commitEdit();
    const int col = aktuelleSpalte();
    // 1 saves the current column, -1 cancels, and any other answer saves everything; 2 is what
    // applies when the option to ask is off.
    int antwort = 2;
    if (FEinzelfachSpeichern) {
        TfrmZensurentabelleSpeichern prompt(this);
        antwort = prompt.Execute(FTabelle->Schluessel(col));
    }
    if (antwort == -1)
        return;
    // Here -1 stands for all columns. Answer 1 on a column without a key also ends up there.
    const int spalte = antwort == 1 && FTabelle->IstSchluesselSpalte(col) ? col : -1;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Zeugnisse speichern"));
    // Locked during the run so that no click or entry changes the table while it is being written.
    for (QWidget *w : {static_cast<QWidget *>(btTabelleAnpassen), static_cast<QWidget *>(btSave),
                       static_cast<QWidget *>(btPrint), static_cast<QWidget *>(btClose), static_cast<QWidget *>(sg)})
        w->setEnabled(false);
    pbFortschritt->show();
    const auto speichern = [&] {
        return FTabelle->Speichern(spalte, UserSettings.DNotenAnzeige, [this](int done, int total) {
            pbFortschritt->setMaximum(total);
            pbFortschritt->setValue(done);
            return true;
        });
    };
    const TZensurenSpeicherErgebnis erg = speichern();
    pbFortschritt->hide();
    // btSave is missing from this list on purpose of order: setDataChanged below decides whether
    // it is enabled again.
    for (QWidget *w : {static_cast<QWidget *>(btTabelleAnpassen), static_cast<QWidget *>(btPrint),
                       static_cast<QWidget *>(btClose), static_cast<QWidget *>(sg)})
        w->setEnabled(true);
    if (gProg)
        gProg->HideWaitInfo();
    QApplication::restoreOverrideCursor();
    // Cells that were not written (another column, a failed card) keep the table changed.
    setDataChanged(FTabelle->AnzahlGeaendert() > 0);
    lbStatus->setText(CountText(erg.Gespeichert, QStringLiteral("Zeugnis gespeichert"),
                                QStringLiteral("Zeugnisse gespeichert")));
    if (erg.Fehler.isEmpty() && erg.Gesperrt.isEmpty() && erg.Geloescht.isEmpty() && erg.Verschoben.isEmpty()) {
        // Nothing was written and nothing went wrong. If the flag is still set, the changes lie in
        // other columns, which the text points out.
        if (erg.Gespeichert == 0 && !erg.Abgebrochen)
            ShowMessageDialog(this, QStringLiteral("Nichts gespeichert"),
                              FDataChanged ? QStringLiteral("In der gewählten Spalte wurde nichts geändert; die Änderungen "
                                                            "in anderen Spalten sind noch nicht gespeichert. Wählen Sie "
                                                            "\"Alle Fächer speichern\", um sie zu speichern.")
                                           : QStringLiteral("Die Zensurentabelle enthält keine ungespeicherten Einträge."),
                              QStringLiteral("I"));
        return;
    }
    // The line breaks are put in after MsgText, so that they reach the dialog as breaks and are
    // not handled as part of the text.
    auto zeilen = [](const QStringList &liste) {
        return MsgText(liste.join(QLatin1Char('\n'))).replace(QLatin1String("\n"), QLatin1String("<br>"));
    };
    QString text = QStringLiteral("Gespeichert: %1, nicht gespeichert: %2")
                       .arg(CountText(erg.Gespeichert, QStringLiteral("Zeugnis"), QStringLiteral("Zeugnisse")))
                       .arg(erg.NichtGespeichert);
    if (!erg.Gesperrt.isEmpty())
        text += QStringLiteral("<br><br>Diese Zeugnisse wurden inzwischen gesperrt und nicht gespeichert; ihre "
                               "Einträge bleiben in der Tabelle ungespeichert:<br>") +
                zeilen(erg.Gesperrt);
    if (!erg.Geloescht.isEmpty())
        text += QStringLiteral("<br><br>Diese Zeugnisse wurden inzwischen an einem anderen Arbeitsplatz gel\u00F6scht; ihre "
                               "Eintr\u00E4ge bleiben in der Tabelle ungespeichert:<br>") +
                zeilen(erg.Geloescht);
    if (!erg.Verschoben.isEmpty())
        text += QStringLiteral("<br><br>Diese Zeugnisse wurden inzwischen an einem anderen Arbeitsplatz in ein anderes "
                               "Halbjahr verschoben und nicht gespeichert; ihre Eintr\u00E4ge bleiben in der Tabelle "
                               "ungespeichert:<br>") +
                zeilen(erg.Verschoben);
    if (!erg.Fehler.isEmpty())
        text += QStringLiteral("<br><br>") + zeilen(erg.Fehler);
    // Errors take the title first. The one about locked cards needs locked cards and no moved
    // ones; deleted cards beside locked ones do not change it.
    ShowMessageDialog(this,
                      !erg.Fehler.isEmpty()                                 ? QStringLiteral("Fehler beim Speichern")
                      : erg.Gesperrt.isEmpty() || !erg.Verschoben.isEmpty() ? QStringLiteral("Zeugnisse nicht gespeichert")
                                                                             : QStringLiteral("Gesperrte Zeugnisse nicht gespeichert"),
                      text, QStringLiteral("I"));
}

// Returns true when the caller may go on: nothing was changed, everything was saved, or the user
// gave the changes up. Commands that load the table again or read from the database ask here
// first.
bool TfrmZensurentabelle::SaveCheck()
{
    sg->commitEdit();
    if (!FDataChanged || readOnly())
        return true;
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Zensurentabelle speíchern"),
        QStringLiteral("Die Einträge in der Zensurentabelle wurden geändert.<BR><BR>Klicken Sie auf \"Daten Speichern\", "
                       "wenn Sie die Änderungen in die Zeugnisformulare übernehmen möchten."),
        QStringLiteral("Daten speichern|Ohne Speichern weiter|Abbrechen"));
    if (wahl == 1) {
        btSaveClick();
        // Going on only when nothing is left unsaved.
        return !FDataChanged;
    }
    if (wahl == 2) {
        // This clears the flag and does not put the cells back; a caller that runs laden
        // afterwards replaces them.
        setDataChanged(false);
        return true;
    }
    return false;
}

void TfrmZensurentabelle::SkalaFestlegen()
{
    if (FTabelle->OffeneSkalen().isEmpty() || !SaveCheck())
        return;
    bool gesagt = false;
    // The list is copied, so the loop does not depend on the table's own list while dialogs are
    // open. The call stands left of the ||, so each open scale is asked about even after an
    // earlier one was answered.
    for (const TOffeneSkala &o : QList<TOffeneSkala>(FTabelle->OffeneSkalen()))
        gesagt = SkalaErfragenUndNennen(this, FDB, o.Schulform, o.Stufe) || gesagt;
    // The cards read on the scale just said: colours, averages and checks anew.
    if (gesagt) {
        laden();
        LayoutTabelle();
    }
}

void TfrmZensurentabelle::btTabelleAnpassenClick()
{
    if ((gProg && !gProg->CheckPWAdmin()) || !SaveCheck())
        return;
    TfrmZensurentabelleAnpassen dialog(this);
    if (!dialog.execute())
        return;
    // laden takes the column list from UserSettings again, and widths, hidden rows and code
    // captions then have to be set up for the new columns.
    laden();
    LayoutTabelle();
    codeKnoepfeBeschriften();
}

void TfrmZensurentabelle::Statistik()
{
    const int row = aktuelleZeile();
    // The history in the next window is read from the database, so changes are settled first;
    // otherwise a grade just typed would be missing there.
    if (!SaveCheck() || !FTabelle->IstAktuell(row))
        return;
    QString fach = sg->grid()->cell(0, aktuelleSpalte());
    // A column without a header offers no subject, so the one chosen last in the statistics window
    // is used; before its first use that is empty as well.
    if (fach.isEmpty())
        fach = TfrmZensurenentwicklung::LetztesFach();
    TfrmZensurenentwicklung window(FDB, this);
    // The window gets the live grid, not a copy. That holds because it is modal and ends with this
    // method, before the grid can go.
    window.execute(sg->grid(), FTabelle->SchuelerID(row), fach);
}

void TfrmZensurentabelle::VorzensurenZeigen(bool on)
{
    if (!SaveCheck()) {
        // The user cancelled or saving left something open, so the box goes back to the state that
        // matches the table on view.
        cbVorzensurenZeigen->setChecked(!on);
        return;
    }
    // Set before loading because laden passes it to the table as an option, and LayoutTabelle uses
    // it to decide which rows are hidden.
    UserSettings.ZTBVorzensur = on;
    laden();
    LayoutTabelle();
}
