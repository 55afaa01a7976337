/*
 * Shows the school-type recommendations of one school year in two grids: the upper one for the
 * whole school, by class or pupil by pupil, the lower one for the receiving schools. Vorbereiten
 * has to run first, because the constructor leaves both combo boxes empty and queries nothing.
 * From then on a change of year or class, or a click on a check box, runs FillTabellen, which
 * picks one of three fill methods by the text in the class box and then refills the lower grid.
 * Printing and copying take the grids as they stand and do not read the database again. The
 * whole-school view also leaves its figures in the global gSLEStatistik, where code outside this
 * window can use them.
 */
#include "grades/fUebersichtschulempfehlungen.h"

#include "grades/ZLSLE.h"
#include "grades/ZLStatistik.h"

#include "core/DataRecords.h"
#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// These two texts are both entries of cbKlassen and the values FillTabellen compares with. An
// entry that matches neither is taken as a class name, so list and comparison must go on sharing
// the constants.
const QString kSchule = QStringLiteral("Schule");
const QString kKlassen = QStringLiteral("Klassen");
const QString kDruckauftrag = QStringLiteral("Tabelle Schullaufbahnempfehlungen");

// Cuts the grid down to its heading row and sets the columns for the coming view. The fill methods
// call it before their query, so if the query throws, no rows of the previous view are left under
// the new headings. Column 0 gets breite0, the others 60.
void kopf(ui::StringGrid *g, const QStringList &spalten, int breite0)
{
    ui::StringGridModel *m = g->grid();
    m->setGridSize(1, int(spalten.size()));
    m->setFixed(1, 0);
    m->setRowCells(0, spalten);
    g->setGridColumnWidth(0, breite0);
    for (int c = 1; c < spalten.size(); ++c)
        g->setGridColumnWidth(c, 60);
}

// Keeps one blank row under the headings when a query finds nothing: with no classes fillKlassen
// asks for 1 row by 9 columns, and this makes it 2 by 9. The column count is taken from the grid,
// so it suits all the views.
void mindestensEineZeile(ui::StringGrid *g)
{
    if (g->grid()->gridRows() < 2)
        g->grid()->setGridSize(2, g->grid()->gridCols());
}

// Builds one of the two grids with the behaviour they share; the parent owns it.
ui::StringGrid *raster(const char *name, QWidget *parent)
{
    auto *g = new ui::StringGrid(parent);
    g->setObjectName(QLatin1String(name));
    // The callback works by column number alone, so it keeps working when kopf changes the number
    // of columns. Column 0 holds names and keeps its default alignment.
    g->grid()->setColorCallback([](int, int col, bool, ui::StringGridModel::Colors &c) {
        if (col > 0)
            c.alignment = Qt::AlignCenter;
    });
    // With this policy a right click emits customContextMenuRequested, which the constructor
    // connects to the print menu; without it that connection would never fire.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}
} // namespace

// One set of hooks for the whole program, created on the first call. They have to be filled before
// a window is constructed, because the constructor reads them once to enable its buttons.
TfrmUebersichtschulempfehlungen::Services &TfrmUebersichtschulempfehlungen::services()
{
    static Services s;
    return s;
}

TfrmUebersichtschulempfehlungen::TfrmUebersichtschulempfehlungen(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUebersichtschulempfehlungen"));
    setWindowTitle(QStringLiteral("Gesamtübersicht Schulempfehlungen"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Empfehlungen zum Übergang in weiterführende Schulen"),
                                  QStringLiteral("lbUeberschrift"), 1.3, this));
    auto *wahl = new QHBoxLayout;
    cbSchuljahr = new QComboBox(this);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbKlassen->setMinimumWidth(100);
    cbAuslaender = new QCheckBox(QStringLiteral(" nur Ausländer"), this);
    cbAuslaender->setObjectName(QStringLiteral("cbAuslaender"));
    cbProzent = new QCheckBox(QStringLiteral(" in Prozent %"), this);
    cbProzent->setObjectName(QStringLiteral("cbProzent"));
    wahl->addWidget(cbSchuljahr);
    wahl->addWidget(cbKlassen);
    wahl->addWidget(cbAuslaender);
    wahl->addWidget(cbProzent);
    wahl->addStretch();
    haupt->addLayout(wahl);
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont f = lbTitel->font();
    f.setBold(true);
    lbTitel->setFont(f);
    haupt->addWidget(lbTitel);
    sg = raster("sg", this);
    haupt->addWidget(sg, 3);
    lbHinweis = new QLabel(QStringLiteral("TR = Trendkonferenz  EW = Elternwunsch  SE = Schulempfehlung  ÜG =  Übergang"),
                           this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    haupt->addWidget(lbHinweis);
    haupt->addWidget(new QLabel(QStringLiteral("Benötigte Plätze bei weiterführenden Schulen"), this));
    sgSchulen = raster("sgSchulen", this);
    haupt->addWidget(sgSchulen, 2);

    auto *unten = new QHBoxLayout;
    btPrint = ZLButton(QStringLiteral("Formulare drucken"), QStringLiteral("btPrint"), this);
    btPrintTabelle = ZLButton(QStringLiteral("Tabelle drucken"), QStringLiteral("btPrintTabelle"), this);
    btSLEOptions = ZLButton(QStringLiteral("Einstellungen"), QStringLiteral("btSLEOptions"), this);
    btHilfe = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("btHilfe"), this);
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    for (QPushButton *b : {btPrint, btPrintTabelle, btSLEOptions, btHilfe})
        unten->addWidget(b);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    pmnuPrint = new QMenu(this);
    pmnuPrint->setObjectName(QStringLiteral("pmnuPrint"));
    // Adds one menu entry with an object name and ties it to a callable. The slot is a generic
    // parameter because each lambda below has a type of its own.
    auto aktion = [this](const char *name, const QString &text, auto slot) {
        QAction *a = pmnuPrint->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    aktion("pmnuPrintTabelle", QStringLiteral("Tabelle Schullaufbahnempfehlungen drucken"), [this] { DruckeTabelle(false); });
    aktion("pmnuPrintTabelleSchulen", QStringLiteral("Tabelle weiterführende Schulen drucken"), [this] { DruckeTabelle(true); });
    aktion("pmnuCopyToClipboard", QStringLiteral("Tabelle Schullaufbahnempfehlungen in Windows-Zwischenablage kopieren"),
           [this] { KopiereTabelle(false); });
    aktion("abelleSchuleninWindowsZwischenablagekopieren1",
           QStringLiteral("Tabelle Schulen in Windows-Zwischenablage kopieren"), [this] { KopiereTabelle(true); });
    // Both grids open the same menu; its entries name their table, so the grid that was clicked
    // decides only the position. That position counts from the viewport of the clicked grid, hence
    // the mapping through g.
    for (ui::StringGrid *g : {sg, sgSchulen})
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &p) { pmnuPrint->popup(g->viewport()->mapToGlobal(p)); });
    connect(btPrintTabelle, &QPushButton::clicked, this,
            [this] { pmnuPrint->popup(mapToGlobal(QPoint(300, 380))); });

    // The button state is settled here once. A hook set while the window is open does not enable
    // its button.
    btPrint->setEnabled(bool(services().Druckzentrale));
    btSLEOptions->setEnabled(bool(services().Einstellungen));
    connect(btPrint, &QPushButton::clicked, this, [this] {
        // The hook is tested again at the click, since it can be emptied while the window is open
        // and calling an empty std::function throws.
        if (services().Druckzentrale)
            services().Druckzentrale(this, QStringLiteral("Schullaufbahnempfehlung"));
    });
    connect(btSLEOptions, &QPushButton::clicked, this, [this] {
        // The order matters: the administrator check runs only if there is a settings window to
        // open and gProg exists.
        if (services().Einstellungen && gProg && gProg->CheckPWAdmin())
            services().Einstellungen(this);
    });
    connect(btHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Übersicht Schullaufbahnempfehlungen"),
            QStringLiteral("<b>Übergang in weiterführende Schulen</b><br><br>In diesem Fenster erhalten Sie eine "
                           "Übersicht über die Schullaufbahnempfehlungen der gesamten Schule oder einzelner Klassen."
                           "<br><br>Die Empfehlungen werden bei den Schülerdaten unter \"Schüler>Empfehlung\" "
                           "eingetragen.<br><br>HS = Hauptschule<br>RS = Realschule<br>GY = Gymnasium<br>"
                           "IGS = Gesamtschule<br>OBS = Oberschule<br>FÖS = Förderschule<br>so = Sonstige<br>"
                           "WH = Wiederholer<br><br>EW = Elternwunsch<br>SE = Schulempfehlung<br>ÜG = Übergang"),
            QStringLiteral("I"));
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // currentIndexChanged also fires when code changes a combo box, which is why Vorbereiten
    // blocks it. The check boxes use clicked, which only a user's click or click() emits; after
    // setChecked the caller has to run FillTabellen itself.
    connect(cbSchuljahr, &QComboBox::currentIndexChanged, this, &TfrmUebersichtschulempfehlungen::FillTabellen);
    connect(cbKlassen, &QComboBox::currentIndexChanged, this, &TfrmUebersichtschulempfehlungen::FillTabellen);
    connect(cbAuslaender, &QCheckBox::clicked, this, &TfrmUebersichtschulempfehlungen::FillTabellen);
    connect(cbProzent, &QCheckBox::clicked, this, &TfrmUebersichtschulempfehlungen::FillTabellen);
    resize(760, 700);
}

// Returns true when the window was left with "Schließen", which is connected to accept; Escape
// rejects the dialog and gives false.
bool TfrmUebersichtschulempfehlungen::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmUebersichtschulempfehlungen::Vorbereiten()
{
    // The two overviews come before the classes, so index 0 is the whole school, and they remain
    // usable when the class list cannot be read.
    QStringList klassen{kSchule, kKlassen};
    try {
        klassen << SchuelerKlassen(FDB);
    } catch (const db::Error &e) {
        // A lost connection is said once here; the table below meets it too and says nothing more.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Empfehlungen werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Fehler: Klassenliste"), MsgText(e.message()), QStringLiteral("W"));
    }
    QStringList jahre;
    // The upper limit moves with the clock: in 2024 the call gets 1999 and 2027.
    SchuljahrListe(jahre, 1999, os::Clock::today().year() + 3, false);
    {
        // Clearing, filling and selecting would each trigger FillTabellen, partly with a
        // half-filled year or class box. The blockers end with this block, and the single call
        // after it fills the grids once.
        const QSignalBlocker b1(cbKlassen), b2(cbSchuljahr);
        cbKlassen->clear();
        cbKlassen->addItems(klassen);
        cbKlassen->setCurrentIndex(0);
        cbSchuljahr->clear();
        cbSchuljahr->addItems(jahre);
        // Without gSchule, or when its year is not in the list, the index is -1 and the first year
        // is selected instead.
        const int i = gSchule ? cbSchuljahr->findText(gSchule->Schuljahr) : -1;
        cbSchuljahr->setCurrentIndex(i < 0 ? 0 : i);
    }
    FillTabellen();
}

void TfrmUebersichtschulempfehlungen::FillTabellen()
{
    const QString sj = cbSchuljahr->currentText();
    lbTitel->setText(QStringLiteral("Schullaufbahnempfehlungen ") + sj);
    const QString modus = cbKlassen->currentText();
    // Override cursors stack, so each way out has to restore exactly once. The error path does it
    // before the message, otherwise the dialog would appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The pupil view takes no percent flag, since its cells hold texts and not counts.
        if (modus == kSchule)
            fillSchule(cbProzent->isChecked());
        else if (modus == kKlassen)
            fillKlassen(cbAuslaender->isChecked(), cbProzent->isChecked());
        else
            fillKlasse(modus, cbAuslaender->isChecked());
        // Depends on the year alone: neither the chosen class nor the two check boxes change the
        // lower grid.
        fillSchulen();
        QApplication::restoreOverrideCursor();
    } catch (const db::Error &e) {
        QApplication::restoreOverrideCursor();
        // The exception may have come right after kopf, when a grid has only its heading row. Both
        // get their blank row before the message opens.
        mindestensEineZeile(sg);
        mindestensEineZeile(sgSchulen);
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Empfehlungen werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Fehler 301"),
                              QStringLiteral("Fehler 301: Daten konnte nicht gelesen werden.<br>") + MsgText(e.message()),
                              QStringLiteral("W"));
    }
}

// Fills nine rows: the headings, four groups, three rows that split the transitions by
// recommendation, and a closing row. The year and the "nur Ausländer" filter are read from the
// controls, only prozent is passed in.
void TfrmUebersichtschulempfehlungen::fillSchule(bool prozent)
{
    kopf(sg, {QStringLiteral("Schulformempfehlungen"), QStringLiteral("Anzahl"), QStringLiteral("HS"),
              QStringLiteral("RS"), QStringLiteral("GY"), QStringLiteral("OBS"), QStringLiteral("IGS"),
              QStringLiteral("so"), QStringLiteral("WH")},
         180);
    lbHinweis->hide();
    TSLEStatistik s;
    CalcSLEStatistik(FDB, cbSchuljahr->currentText(), cbAuslaender->isChecked(), s);
    gSLEStatistik = s; // the lists of group "SLE" print what the overview shows; the record names year and filter
    const std::pair<QString, const TSLEGruppe *> gruppen[] = {{QStringLiteral("Trendkonferenz (TK)"), &s.TR},
                                                              {QStringLiteral("Elternwunsch (EW)"), &s.EW},
                                                              {QStringLiteral("Schulempfehlung"), &s.SE},
                                                              {QStringLiteral("Übergang (ÜG)"), &s.UG}};
    ui::StringGridModel *m = sg->grid();
    m->setGridSize(9, 9);
    int r = 1;
    for (const auto &[titel, g] : gruppen) {
        // The total is handed over as both count and base, so in percent mode it is measured
        // against itself.
        QStringList z{titel, SLEZelle(g->Gesamt, g->Gesamt, prozent)};
        // This order has to match the headings HS, RS, GY, OBS, IGS, so, WH given to kopf above;
        // the cells carry no other link to their column.
        for (int art : {SLE_HS, SLE_RS, SLE_GY, SLE_OBS, SLE_IGS, SLE_SO, SLE_WH})
            z << SLEZelle(g->Art[art], g->Gesamt, prozent);
        m->setRowCells(r++, z);
    }
    const char *const mit[] = {"HS", "RS", "GY"};
    for (int e = 0; e < 3; ++e) {
        QStringList z{QStringLiteral("   ... mit ") + QLatin1String(mit[e]) + QStringLiteral("-Empfehlung"), QString()};
        // The row stands for the recommendation e, the column for the school type of the
        // transition. The base is the number of all transitions, not of those with this
        // recommendation: with 100 transitions and 12 in UG_Empfehlung[SLE_RS][0], the row "mit
        // HS-Empfehlung" shows 12 out of 100 under RS.
        for (int art : {SLE_HS, SLE_RS, SLE_GY})
            z << SLEZelle(s.UG_Empfehlung[art][e], s.UG.Gesamt, prozent);
        m->setRowCells(r++, z);
    }
    m->setRowCells(r, {QStringLiteral("   ... ohne Empfehlung")});
}

// One row per class, with the class's own pupil count as the base: 10 GY in a class of 25 is
// passed as 10 out of 25. The counts follow the order of the headings, so GE lands under IGS.
void TfrmUebersichtschulempfehlungen::fillKlassen(bool auslaender, bool prozent)
{
    kopf(sg, {QStringLiteral("Klasse"), QStringLiteral("Schüler"), QStringLiteral("HS"), QStringLiteral("RS"),
              QStringLiteral("GY"), QStringLiteral("OBS"), QStringLiteral("IGS"), QStringLiteral("so"),
              QStringLiteral("(WH)")},
         100);
    lbHinweis->hide();
    const QList<TSLEKlasse> klassen = SLEKlassen(FDB, cbSchuljahr->currentText(), auslaender);
    ui::StringGridModel *m = sg->grid();
    m->setGridSize(int(klassen.size()) + 1, 9);
    int r = 1;
    for (const TSLEKlasse &k : klassen) {
        QStringList z{QStringLiteral("  ") + k.Klasse, SLEZelle(k.Anzahl, k.Anzahl, prozent)};
        for (int n : {k.HS, k.RS, k.GY, k.OBS, k.GE, k.SO(), k.WH})
            z << SLEZelle(n, k.Anzahl, prozent);
        m->setRowCells(r++, z);
    }
    mindestensEineZeile(sg);
}

// One row per pupil. The last argument of the query is true only if dmData exists and its pupil
// index is ixGeschlecht; without dmData it is false.
void TfrmUebersichtschulempfehlungen::fillKlasse(const QString &klasse, bool auslaender)
{
    kopf(sg, {QStringLiteral("Schüler"), QStringLiteral("TR"), QStringLiteral("EW"), QStringLiteral("Empfehlung"),
              QStringLiteral("ÜG")},
         220);
    // The legend explains the short headings of this view. The other two views hide it, so it has
    // to be shown again here.
    lbHinweis->show();
    const QList<TSLESchueler> schueler =
        SLESchuelerKlasse(FDB, cbSchuljahr->currentText(), klasse, auslaender,
                          dmData && dmData->IndexSchueler == QLatin1String("ixGeschlecht"));
    ui::StringGridModel *m = sg->grid();
    m->setGridSize(int(schueler.size()) + 1, 5);
    int r = 1;
    for (const TSLESchueler &s : schueler)
        m->setRowCells(r++, {s.Name + QStringLiteral(", ") + s.Vorname, s.TR, s.EW, s.Schulempfehlung, s.AM});
    mindestensEineZeile(sg);
}

// The receiving schools are shown as plain counts. The base 0 is passed because no percentage is
// asked for here.
void TfrmUebersichtschulempfehlungen::fillSchulen()
{
    kopf(sgSchulen, {QStringLiteral("Schulname"), QStringLiteral("EW"), QStringLiteral("ÜG")}, 300);
    const QList<TStat_Schulen> schulen = SLESchulen(FDB, cbSchuljahr->currentText());
    ui::StringGridModel *m = sgSchulen->grid();
    m->setGridSize(int(schulen.size()) + 1, 3);
    int r = 1;
    for (const TStat_Schulen &s : schulen)
        m->setRowCells(r++, {s.Schulname, SLEZelle(s.AnzEW, 0, false), SLEZelle(s.AnzAM, 0, false)});
    mindestensEineZeile(sgSchulen);
}

// Returns false both when the user cancels the printer choice and when printing fails; only the
// failure brings a message.
bool TfrmUebersichtschulempfehlungen::DruckeTabelle(bool schulen)
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(kDruckauftrag);
    if (!ui::Presenter::instance().choosePrinter(this, &printer))
        return false;
    ui::GridPrint druck(schulen ? sgSchulen : sg);
    // The title repeats the choice on screen, so a printed class view ends in "(Klassen)" and that
    // of a single class in the class name. The lower grid does not depend on the class box and
    // gets a fixed addition instead.
    druck.setTitle(schulen ? lbTitel->text() + QStringLiteral("   (weiterführende Schulen)")
                           : lbTitel->text() + QStringLiteral("  (") + cbKlassen->currentText() + QLatin1Char(')'));
    QString fehler;
    if (!druck.print(&printer, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Drucken"), MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    return true;
}

// Copies the grid row by row from row 0, so the headings go along, as does the blank row of an
// empty table. The previous content of the clipboard is replaced.
void TfrmUebersichtschulempfehlungen::KopiereTabelle(bool schulen)
{
    const ui::StringGridModel *m = (schulen ? sgSchulen : sg)->grid();
    QList<QStringList> zeilen;
    for (int r = 0; r < m->gridRows(); ++r)
        zeilen << m->rowCells(r);
    QGuiApplication::clipboard()->setText(ui::toTabText(zeilen));
}
