/*
 * Shows the entries of one category as a check list and returns the ticked codes as one
 * comma-separated string. Load fills the grid and ticks the preset codes, SetTicked and TickAll
 * change ticks, and Result reads them back from the grid, which is the only place they are kept.
 * FAnzahl, set by Load, bounds the row loops and must match the grid. FLoading is held while code
 * changes cells, because the grid reports this through the same signal as a click on a check box.
 */
#include "core/fDLGAuswahldatenDBSelect.h"

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "core/fZLAuswahldatenDBPrint.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds the widgets only; execute sets the category and the mode before Load reads the entries.
TfrmDLGAuswahldatenDBSelect::TfrmDLGAuswahldatenDBSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGAuswahldatenDBSelect"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    sg = new QTableWidget(0, 3, this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->horizontalHeader()->hide();
    sg->verticalHeader()->hide();
    sg->setColumnWidth(0, 20);
    sg->setColumnWidth(1, 70);
    sg->horizontalHeader()->setStretchLastSection(true);
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->verticalHeader()->setDefaultSectionSize(22);
    sg->setShowGrid(false);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click has already changed the box when this runs. Passing it through SetTicked unticks the
    // other rows in single choice and repaints the row.
    connect(sg, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (FLoading || item->column() != 0)
            return;
        SetTicked(item->row(), item->checkState() == Qt::Checked);
    });
    // Ticks the row and closes as OK. With multiple choice the ticks already set stay and are
    // returned too.
    connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (!FMehrfachauswahl)
            TickAll(false);
        SetTicked(row, true);
        accept();
    });

    pmListe = new QMenu(this);
    pmListe->setObjectName(QStringLiteral("pmListe"));
    QAction *edit = pmListe->addAction(QStringLiteral("Liste bearbeiten..."));
    edit->setObjectName(QStringLiteral("acBearbeiten"));
    connect(edit, &QAction::triggered, this, &TfrmDLGAuswahldatenDBSelect::EditList);
    acDrucken = pmListe->addAction(QStringLiteral("Liste drucken"));
    acDrucken->setObjectName(QStringLiteral("acDrucken"));
    connect(acDrucken, &QAction::triggered, this, &TfrmDLGAuswahldatenDBSelect::PrintList);
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmListe->popup(sg->viewport()->mapToGlobal(pos)); });

    btAlle = new QPushButton(QStringLiteral("alle"), this);
    btAlle->setObjectName(QStringLiteral("btAlle"));
    // Keeps Enter with the OK button, which is the default.
    btAlle->setAutoDefault(false);
    connect(btAlle, &QPushButton::clicked, this, [this] { TickAll(true); });
    btKein = new QPushButton(QStringLiteral("kein"), this);
    btKein->setObjectName(QStringLiteral("btKein"));
    btKein->setAutoDefault(false);
    connect(btKein, &QPushButton::clicked, this, [this] { TickAll(false); });
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAlle);
    buttons->addWidget(btKein);
    buttons->addStretch();
    buttons->addWidget(btOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sg, 1);
    layout->addLayout(buttons);
    resize(360, 420);
}

bool TfrmDLGAuswahldatenDBSelect::execute(const QString &AKategorie, const QString &AVorgabeKZ,
                                          QString &result, bool AMehrfachauswahl)
{
    // Set before anything is shown, so a cancelled window leaves the preset in result.
    result = AVorgabeKZ;
    FKategorie = AKategorie;
    FVorgabeKZ = AVorgabeKZ;
    FMehrfachauswahl = AMehrfachauswahl;
    // Ticking all makes no sense in single choice; the button for none stays usable.
    btAlle->setEnabled(FMehrfachauswahl);
    Load();
    if (QWidget *active = QApplication::activeWindow(); active && active != this) {
        // Centred across the active window, 40 pixels below its top: with left 100, width 1000 and
        // an own width of 360, x is 100 + 640 / 2 = 420.
        const QRect r = active->frameGeometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + 40);
    }
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    result = Result();
    return true;
}

// Takes the ticks from FVorgabeKZ each time, so a reload goes back to the preset codes.
void TfrmDLGAuswahldatenDBSelect::Load()
{
    setWindowTitle(QStringLiteral("Auswahl ") + FKategorie + QStringLiteral("  (Bitte ankreuzen)"));
    FLoading = true;
    sg->setRowCount(0);
    // The order of the columns matters: Name and VS are read by index 1 and 2 below, which are
    // also their grid columns.
    db::Rows q = dmData->DB().query(
        QStringLiteral("SELECT POS, Name, VS FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY POS, ") +
            dmData->DB().dialect().germanOrder(QStringLiteral("Name")),
        {{QStringLiteral(":Kategorie"), FKategorie}});
    while (q.next()) {
        const int row = sg->rowCount();
        sg->insertRow(row);
        auto *box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
        sg->setItem(row, 0, box);
        for (int c = 1; c <= 2; ++c) {
            auto *item = new QTableWidgetItem(q.value(c).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            sg->setItem(row, c, item);
        }
    }
    FAnzahl = sg->rowCount();
    // Codes are compared exactly and without trimming: "A, B" splits into "A" and " B", and the
    // second does not match the code B.
    const QStringList preset = FVorgabeKZ.split(QLatin1Char(','));
    for (int row = 0; row < FAnzahl; ++row) {
        if (preset.contains(sg->item(row, 1)->text()))
            sg->item(row, 0)->setCheckState(Qt::Checked);
        // Painting changes the items as well, so it has to happen before FLoading is released.
        paintRow(row);
    }
    FLoading = false;
    btAlle->setVisible(FAnzahl > 0);
    btKein->setVisible(FAnzahl > 0);
    acDrucken->setEnabled(FAnzahl > 0);
    if (FAnzahl > 0) {
        sg->setCurrentCell(0, 1);
        sg->scrollToTop();
    }
}

// A row outside the grid has no item and counts as not ticked.
bool TfrmDLGAuswahldatenDBSelect::Ticked(int row) const
{
    const QTableWidgetItem *box = sg->item(row, 0);
    return box && box->checkState() == Qt::Checked;
}

// In single choice, ticking row 3 while row 1 is ticked clears row 1 first. Unticking is allowed
// in both modes, so the list can end up with no tick at all. Rows out of range are ignored.
void TfrmDLGAuswahldatenDBSelect::SetTicked(int row, bool ticked)
{
    if (row < 0 || row >= FAnzahl)
        return;
    // Each setCheckState below would otherwise call the itemChanged handler, which calls this
    // method again.
    FLoading = true;
    if (ticked && !FMehrfachauswahl) {
        for (int r = 0; r < FAnzahl; ++r) {
            if (r != row && Ticked(r)) {
                sg->item(r, 0)->setCheckState(Qt::Unchecked);
                paintRow(r);
            }
        }
    }
    sg->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    paintRow(row);
    FLoading = false;
}

// Does not look at the choice mode itself; in single choice the button that ticks all is disabled.
void TfrmDLGAuswahldatenDBSelect::TickAll(bool ticked)
{
    FLoading = true;
    for (int r = 0; r < FAnzahl; ++r) {
        sg->item(r, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        paintRow(r);
    }
    FLoading = false;
}

// Shows a ticked row bold on yellow; the empty brush gives the normal background back. Callers
// hold FLoading, since each change here is reported as a changed item.
void TfrmDLGAuswahldatenDBSelect::paintRow(int row)
{
    const bool ticked = Ticked(row);
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem *item = sg->item(row, c);
        item->setBackground(ticked ? QBrush(Qt::yellow) : QBrush());
        QFont f = item->font();
        f.setBold(ticked);
        item->setFont(f);
    }
}

// "{EMPTY}" lets the caller tell a list without entries from a list in which nothing was ticked.
// The codes come in list order and not in preset order: the preset "C,A" on rows A, B, C gives
// "A,C".
QString TfrmDLGAuswahldatenDBSelect::Result() const
{
    if (FAnzahl == 0)
        return QStringLiteral("{EMPTY}");
    QStringList codes;
    for (int r = 0; r < FAnzahl; ++r) {
        if (Ticked(r))
            codes.append(sg->item(r, 1)->text());
    }
    // A preset with several codes can tick several rows even in single choice; the topmost one is
    // taken.
    if (!FMehrfachauswahl && codes.size() > 1)
        codes = codes.mid(0, 1);
    return codes.join(QLatin1Char(','));
}

// The list is read again however the editor was closed, as it saves changes in each case.
void TfrmDLGAuswahldatenDBSelect::EditList()
{
    if (!gProg->CheckPWAdmin())
        return;
    DLGAuswahldatenEdit(FKategorie, FKategorie);
    Load();
}

void TfrmDLGAuswahldatenDBSelect::PrintList()
{
    // Checked here as well as by the disabled menu entry, because the method can be called
    // directly.
    if (FAnzahl > 0)
        AuswahldatenPrint(FKategorie);
}

QString DLGAuswahldatenToString(const QString &AKategorie, const QString &AVorgabeKZ, bool AMehrfachauswahl)
{
    QString result = AVorgabeKZ;
    TfrmDLGAuswahldatenDBSelect form(QApplication::activeWindow());
    // The return value is not needed: after a cancel, result still holds the preset.
    form.execute(AKategorie, AVorgabeKZ, result, AMehrfachauswahl);
    return result;
}
