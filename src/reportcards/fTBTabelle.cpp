/*
 * Builds the modal table editor for text modules and carries out its commands on the shared store
 * gTextbausteine. The store and the three filter boxes are kept in step in two directions:
 * SetFilter copies the store's filter into the boxes, and TBTableFill copies the boxes back into
 * the store, queries the modules and rebuilds the grid. A command that changes data therefore
 * updates the store first, then calls SetFilter, then TBTableFill; in another order the boxes
 * would overwrite the new filter with the old one. FTBID follows the current grid row and names
 * the module that edit, copy, delete and mark act on.
 */
#include "reportcards/fTBTabelle.h"

#include "core/ZLProg.h"
#include "core/fZLRTFMessageWPT.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauGrid.h"
#include "reportcards/ZLTextbauMuster.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The wait window with its text while the modules are read; closed however the reading ends.
struct TWarten {
    // Meant for a braced scope: the window opens here and closes in the destructor, so a return or
    // an exception closes it too. Without gProg both ends do nothing.
    explicit TWarten(const QString &text)
    {
        if (gProg)
            gProg->ShowWaitInfo(text);
    }
    ~TWarten()
    {
        if (gProg)
            gProg->HideWaitInfo();
    }
    // Copying is ruled out because the copy's destructor would hide the wait window a second time.
    TWarten(const TWarten &) = delete;
    TWarten &operator=(const TWarten &) = delete;
};
} // namespace

namespace {
// The suffix is three characters, two spaces and the star. TBTableFill appends it and
// btTBMarkierenClick appends or cuts it, so both must use this one string.
QString star()
{
    return QStringLiteral("  \u2605");
}

// Returned by reference so that callers can assign to it. The static keeps the last import folder
// for as long as the program runs, across several openings of the dialog.
QString &importFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

// Expects gTextbausteine and gProg to exist already. It creates the widgets, then the connections,
// then applies the read-only state, and loads the data last, because the fill needs the finished
// grid, boxes and status label.
TfrmTBTabelle::TfrmTBTabelle(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTBTabelle"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(700, 250);
    const TZLTextbausteine &tb = *gTextbausteine;
    const QString gruppe = tb.Gruppenbezeichnung;

    auto *layout = new QVBoxLayout(this);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    // The menu owns the action it creates; the object name is set so that the action can be found
    // by name.
    auto action = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *mnuDatei = menuBar->addMenu(QStringLiteral("Datei"));
    mnuImport = mnuDatei->addMenu(QStringLiteral("Textbausteine importieren"));
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    pmnuImportDatei = action(mnuImport, "pmnuImportDatei", QStringLiteral("Textbausteine aus Textbausteindatei importieren..."));
    pmnuImportTabelle = action(mnuImport, "pmnuImportTabelle", QString::fromUtf8("Textbausteine aus Tabelle einfügen..."));
    pmnuImportZLS = action(mnuImport, "pmnuImportZLS", QStringLiteral("Textbausteine aus anderen ZLS-Programmen"));
    pmnuImportMuster = action(mnuImport, "pmnuImportMuster", QStringLiteral("Mustertextbausteinsammlung importieren..."));
    pmnuExport = action(mnuDatei, "pmnuExport", QStringLiteral("Textbausteine exportieren..."));
    pmnuBereichRename = action(mnuDatei, "pmnuBereichRename", gruppe + QStringLiteral(" umbenennen..."));
    pmnuVerschieben = action(mnuDatei, "pmnuVerschieben", QStringLiteral("Textbausteine verschieben..."));
    mnuDelete = mnuDatei->addMenu(QString::fromUtf8("Textbausteine löschen"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    pmnuDeleteSammlung = action(mnuDelete, "pmnuDeleteSammlung", QString::fromUtf8("Komplette Textbausteinsammlung löschen"));
    pmnuDeleteGruppe = action(mnuDelete, "pmnuDeleteGruppe", gruppe + QString::fromUtf8(" löschen..."));
    pmnuDeleteMarkiert = action(mnuDelete, "pmnuDeleteMarkiert", QString::fromUtf8("Alle mit gelbem Stern markierten Bausteine löschen"));
    pmnuPrint = action(mnuDatei, "pmnuPrint", QStringLiteral("Textbausteinliste drucken..."));
    mnuDatei->addSeparator();
    pmnuBeenden = action(mnuDatei, "pmnuBeenden", QStringLiteral("Beenden"));
    mnuBearbeiten = menuBar->addMenu(QStringLiteral("Bearbeiten"));
    mnuBearbeiten->setObjectName(QStringLiteral("mnuBearbeiten"));
    acTBInsert = action(mnuBearbeiten, "acTBInsert", QString::fromUtf8("Neuen Textbaustein einfügen"));
    acTBEdit = action(mnuBearbeiten, "acTBEdit", QString::fromUtf8("Textbaustein ändern"));
    acTBDelete = action(mnuBearbeiten, "acTBDelete", QString::fromUtf8("Textbaustein löschen"));
    acTBDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acTBCopy = action(mnuBearbeiten, "acTBCopy", QStringLiteral("Textbaustein kopieren"));
    QMenu *mnuHilfe = menuBar->addMenu(QStringLiteral("Hilfe"));
    pmnuHilfe = action(mnuHilfe, "pmnuHilfe", QStringLiteral("Hilfe"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Bausteinsammlung "), this));
    cbSammlung = new QComboBox(this);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    cbSammlung->setToolTip(QStringLiteral("Auswahl Bausteinsammlung (Nr)"));
    filters->addWidget(cbSammlung);
    lbBereich = new QLabel(gruppe, this);
    lbBereich->setObjectName(QStringLiteral("lbBereich"));
    filters->addWidget(lbBereich);
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    // Since the user can type here, the box may hold a text that is not in its list. The code
    // therefore reads currentText and not the index.
    cbBereich->setEditable(true);
    cbBereich->setMinimumWidth(140);
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + gruppe);
    filters->addWidget(cbBereich);
    filters->addWidget(new QLabel(QStringLiteral("Wertung"), this));
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    // Entry and index are the same number, 0 to 9. TBTableFill stores the index as the rating and
    // eventFilter sets the index from a digit key, so the entries must keep this order.
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    filters->addWidget(cbTBWertung);
    filters->addStretch();
    layout->addLayout(filters);

    sgTB = new ui::StringGrid(this);
    sgTB->setObjectName(QStringLiteral("sgTB"));
    // Starts with the heading row alone. Row 0 is the heading, so modules begin at row 1 and row
    // checks test for row >= 1.
    sgTB->grid()->setGridSize(1, 5);
    sgTB->grid()->setFixed(1, 0);
    // The two hidden columns are working data: ColID supplies FTBID, and ColM tells
    // btTBMarkierenClick whether the row is marked.
    sgTB->setGridColumnHidden(ColID, true);
    sgTB->setGridColumnHidden(ColM, true);
    // The text takes the room the window gives; code and group keep their contents' width.
    sgTB->horizontalHeader()->setSectionResizeMode(ColText - sgTB->grid()->fixedCols(), QHeaderView::Stretch);
    sgTB->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets eventFilter see the grid's key presses before the grid handles them.
    sgTB->installEventFilter(this);
    // With this policy Qt builds the context menu from the widget's own actions, so the entries
    // share their enabled state with the Bearbeiten menu.
    sgTB->setContextMenuPolicy(Qt::ActionsContextMenu);
    sgTB->addActions({acTBInsert, acTBEdit, acTBDelete, acTBCopy});
    layout->addWidget(sgTB, 1);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btTBNew = button("btTBNew", QStringLiteral(" Neu"));
    btTBEdit = button("btTBEdit", QStringLiteral(" Bearbeiten"));
    btTBCopy = button("btTBCopy", QStringLiteral("Kopieren"));
    btTBDelete = button("btTBDelete", QString::fromUtf8("Löschen"));
    btTBMarkieren = button("btTBMarkieren", QStringLiteral("Textbaustein markieren"));
    buttons->addStretch();
    btPrint = button("btPrint", QStringLiteral("Drucken"));
    layout->addLayout(buttons);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    statusBar->addWidget(lbStatus, 1);
    layout->addWidget(statusBar);

    connect(acTBInsert, &QAction::triggered, this, &TfrmTBTabelle::acTBInsertExecute);
    connect(btTBNew, &QPushButton::clicked, this, &TfrmTBTabelle::acTBInsertExecute);
    connect(acTBEdit, &QAction::triggered, this, &TfrmTBTabelle::acTBEditExecute);
    connect(btTBEdit, &QPushButton::clicked, this, &TfrmTBTabelle::acTBEditExecute);
    connect(acTBCopy, &QAction::triggered, this, &TfrmTBTabelle::acTBCopyExecute);
    connect(btTBCopy, &QPushButton::clicked, this, &TfrmTBTabelle::acTBCopyExecute);
    connect(acTBDelete, &QAction::triggered, this, [this] { acTBDeleteExecute(false); });
    // Holding Ctrl while clicking the button deletes without the question. The menu action and the
    // Delete key pass false and so ask first.
    connect(btTBDelete, &QPushButton::clicked, this, [this] {
        acTBDeleteExecute(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(btTBMarkieren, &QPushButton::clicked, this, &TfrmTBTabelle::btTBMarkierenClick);
    connect(btPrint, &QPushButton::clicked, this, &TfrmTBTabelle::Print);
    connect(pmnuPrint, &QAction::triggered, this, &TfrmTBTabelle::Print);
    connect(pmnuImportDatei, &QAction::triggered, this, &TfrmTBTabelle::ImportDatei);
    connect(pmnuImportMuster, &QAction::triggered, this, &TfrmTBTabelle::ImportMuster);
    connect(pmnuImportTabelle, &QAction::triggered, this, &TfrmTBTabelle::ImportTabelle);
    connect(pmnuImportZLS, &QAction::triggered, this, [this] {
        ShowMessageDialog(this, QStringLiteral("Textbausteine aus anderen ZLS Programmen"),
                          QString::fromUtf8(
                              "Die Programme dieser Reihe verwenden dasselbe Format für Textbausteine.<br><br>Eine "
                              "Textbausteinsammlung wird über \"Datei>Textbausteine>exportieren\" in eine Datei mit der "
                              "Endung \".zltbs\" oder \".tbs\" gespeichert und im anderen Programm über "
                              "\"Datei>Textbausteine importieren\" eingelesen."),
                          QStringLiteral("I"));
    });
    connect(pmnuExport, &QAction::triggered, this, &TfrmTBTabelle::Export);
    connect(pmnuBereichRename, &QAction::triggered, this, &TfrmTBTabelle::BereichRename);
    connect(pmnuVerschieben, &QAction::triggered, this, &TfrmTBTabelle::Verschieben);
    connect(pmnuDeleteSammlung, &QAction::triggered, this, &TfrmTBTabelle::DeleteSammlung);
    connect(pmnuDeleteGruppe, &QAction::triggered, this, &TfrmTBTabelle::DeleteGruppe);
    connect(pmnuDeleteMarkiert, &QAction::triggered, this, &TfrmTBTabelle::DeleteMarkiert);
    connect(pmnuBeenden, &QAction::triggered, this, &QDialog::accept);
    connect(pmnuHilfe, &QAction::triggered, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoTextbausteine"), QStringLiteral(" Hilfe")); });
    // The area box can change without a refill, for instance while the user types, so the state of
    // the group entry is worked out each time the menu opens.
    connect(mnuDelete, &QMenu::aboutToShow, this, &TfrmTBTabelle::UpdateDeleteMenu);
    connect(sgTB, &QAbstractItemView::doubleClicked, this, &TfrmTBTabelle::acTBEditExecute);
    // Keeps FTBID on the current row, or at -1 when no module row is current. The connection
    // belongs to the selection model the grid has now; giving the grid another model later would
    // need a new connection.
    connect(sgTB->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const int row = currentRow();
        FTBID = row >= 1 ? sgTB->grid()->cell(row, ColID).toInt() : -1;
    });
    // Runs on a choice by the user, as activated is not emitted for changes made in code. The
    // number must reach the store before SetFilter, which would otherwise set the box back to the
    // old collection. Text that is not a number counts as collection 1.
    connect(cbSammlung, qOverload<int>(&QComboBox::activated), this, [this] {
        bool ok = false;
        const int n = cbSammlung->currentText().toInt(&ok);
        gTextbausteine->ASammlungID = ok ? n : 1;
        gTextbausteine->SetFachbereiche();
        SetFilter();
        TBTableFill();
    });
    // Area and rating go straight to TBTableFill, which reads the boxes itself. Calling SetFilter
    // first would undo the user's choice with the store's older values.
    connect(cbBereich, qOverload<int>(&QComboBox::activated), this, &TfrmTBTabelle::TBTableFill);
    connect(cbBereich->lineEdit(), &QLineEdit::returnPressed, this, &TfrmTBTabelle::TBTableFill);
    connect(cbTBWertung, qOverload<int>(&QComboBox::activated), this, &TfrmTBTabelle::TBTableFill);

    // Opening.
    setWindowTitle(gProg->ReadOnly ? QStringLiteral("Textbausteine  (schreibgeschützt)")
                                   : QStringLiteral("Textbausteinsammlung bearbeiten"));
    FMusterbausteindatei = gProg->ProgDir() + QStringLiteral("Mustertextbausteine.zltbs");
    // The entry is shown when either source exists: the file in the program folder or the built-in
    // samples. ImportMuster picks between them with the same file test.
    pmnuImportMuster->setVisible(QFileInfo::exists(FMusterbausteindatei) || !MusterTextbausteine().isEmpty());
    if (importFolder().isEmpty())
        importFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Disabling is the visible half of the write protection; the handlers check again when they
    // run. Export and printing stay available because they are not switched off here.
    if (gProg->ReadOnly) {
        for (QWidget *w : std::initializer_list<QWidget *>{btTBNew, btTBEdit, btTBDelete, btTBCopy, btTBMarkieren})
            w->setEnabled(false);
        for (QAction *a : {acTBInsert, acTBEdit, acTBDelete, acTBCopy, pmnuImportDatei, pmnuImportMuster,
                           pmnuImportTabelle, pmnuBereichRename, pmnuVerschieben})
            a->setEnabled(false);
        mnuDelete->setEnabled(false);
        mnuImport->setEnabled(false);
        mnuBearbeiten->setEnabled(false);
    }
    // Collections and areas are loaded before SetFilter because it fills the boxes from these
    // lists.
    TZLTextbausteine &store = *gTextbausteine;
    store.SetSammlungen();
    store.SetFachbereiche();
    {
        const TWarten warten(QStringLiteral("Textbausteinsammlung wird geladen"));
        SetFilter();
        TBTableFill();
    }
}

// The lists are reloaded whatever the result, because changes are saved while the dialog is open
// and not on closing. Beenden accepts and gives true; leaving with Escape gives false.
bool TfrmTBTabelle::execute()
{
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    gTextbausteine->SetSammlungen();
    gTextbausteine->SetFachbereiche();
    return ok;
}

// Writes the store's filter into the boxes without touching the store or the grid. Where a stored
// value has no entry the box falls back to a default, which the following TBTableFill then writes
// into the store.
void TfrmTBTabelle::SetFilter()
{
    const TZLTextbausteine &tb = *gTextbausteine;
    // Clearing and refilling would otherwise send out index changes for half-built lists.
    const QSignalBlocker b1(cbSammlung), b2(cbBereich), b3(cbTBWertung);
    QStringList s = tb.Sammlungen;
    // Collection 1 is offered even when the store does not list it, which matches the fallback to
    // 1 in TBTableFill. The entry goes into the local copy, not into the store's list.
    if (!s.contains(QStringLiteral("1")))
        s.prepend(QStringLiteral("1"));
    cbSammlung->clear();
    cbSammlung->addItems(s);
    // With the entries 1 and 3 and a stored collection 5, indexOf gives -1, the box shows the
    // first entry, and the next TBTableFill sets the store to collection 1.
    const int i = s.indexOf(QString::number(tb.ASammlungID));
    cbSammlung->setCurrentIndex(i < 0 ? 0 : i);
    cbBereich->clear();
    cbBereich->addItem(QStringLiteral("<alle>"));
    cbBereich->addItems(tb.Bereiche);
    // An area that is no longer in the list selects entry 0, "<alle>", so the next fill shows the
    // whole collection instead of an empty table.
    const int b = tb.ABereich.isEmpty() ? -1 : cbBereich->findText(tb.ABereich);
    cbBereich->setCurrentIndex(b < 0 ? 0 : b);
    lbBereich->setStyleSheet(tb.ABereich.isEmpty() ? QString() : QStringLiteral("color: red;"));
    // Keeps the index inside the ten entries: a stored 12 becomes 9, a stored -2 becomes 0.
    cbTBWertung->setCurrentIndex(qBound(0, tb.AWertung, 9));
}

// Takes the filter from the boxes into the store, reads the matching modules, rebuilds the grid
// and leaves a valid current row. Whoever changes the store's filter in code must call SetFilter
// first, or the change is lost here.
void TfrmTBTabelle::TBTableFill()
{
    TZLTextbausteine &tb = *gTextbausteine;
    bool ok = false;
    const int n = cbSammlung->currentText().toInt(&ok);
    tb.ASammlungID = ok ? n : 1;
    // An index of -1, meaning no entry selected, becomes rating 0.
    tb.AWertung = qMax(0, cbTBWertung->currentIndex());
    // An empty ABereich stands for no area filter. The comparison is exact and must match the
    // entry added in SetFilter; other text is taken as the name of an area.
    tb.ABereich = cbBereich->currentText() == QLatin1String("<alle>") ? QString() : cbBereich->currentText();
    // The rows are gathered first because their number is known only after the query has run, and
    // the grid is then sized once.
    QList<QStringList> rows;
    {
        const TWarten warten(QStringLiteral("Textbausteintabelle laden"));
        db::Rows q = tb.ModulListe({tb.ASammlungID, tb.ABereich, tb.AWertung, false});
        const tbgrid::Spalten spalten(q);
        while (q.next()) {
            const tbgrid::Zeile z = tbgrid::zeile(q, spalten, QStringLiteral("  "));
            // The cells must stand in the order of the headings set below and of the Col constants
            // used to read them. A mark is written twice, as the star in the text and as "1" in
            // the last cell.
            rows << QStringList{z.code, z.text + (z.marked ? star() : QString()), z.bereich, QString::number(z.id),
                                z.marked ? QStringLiteral("1") : QStringLiteral("0")};
        }
    }
    ui::StringGridModel *m = sgTB->grid();
    // One row more than there are modules: three modules give four grid rows, with the modules in
    // rows 1 to 3.
    m->setGridSize(1 + int(rows.size()), 5);
    m->setRowCells(0, {QString::fromUtf8("Kürzel"), QStringLiteral("Text"), tb.Gruppenbezeichnung, QStringLiteral("ID"),
                       QStringLiteral("M")});
    for (int i = 0; i < rows.size(); ++i)
        m->setRowCells(i + 1, rows.at(i));
    const int count = int(rows.size());
    lbStatus->setText((count == 1 ? QStringLiteral("1  Textbaustein") : QString::number(count) + QStringLiteral("  Textbausteine")) +
                      QStringLiteral("     [Bausteinsammlung Nr. ") + QString::number(tb.ASammlungID) +
                      QStringLiteral("]   ") + ZLProgName());
    sgTB->resizeColumnToContents(ColKZ);
    sgTB->resizeColumnToContents(ColBereich);
    sgTB->resizeRowsToContents();
    // An empty table is hidden altogether; the status line still reports 0 modules.
    sgTB->setVisible(count > 0);
    updateCommands(count);
    if (count > 0) {
        // Brings the focus back from a filter box, so that the keys handled in eventFilter work
        // straight after a filter change.
        sgTB->setFocus();
        // The module acted on is always the one shown as current, also after a
        // filter left fewer rows than before.
        const int row = currentRow();
        // If row 8 was current and three modules remain, the grid has four rows, currentRow gives
        // -1 and row 1 is selected.
        selectRow(row >= 1 && row < m->gridRows() ? row : 1);
    } else {
        // Drops the ID of a module that is no longer shown.
        FTBID = -1;
    }
}

// Commands on a module need a row and write access, printing needs just a row. Inserting is left
// alone here because it works on an empty table too.
void TfrmTBTabelle::updateCommands(int count)
{
    const bool any = count > 0;
    const bool writable = !gProg->ReadOnly;
    for (QAction *a : {acTBEdit, acTBDelete, acTBCopy})
        a->setEnabled(any && writable);
    for (QWidget *w : std::initializer_list<QWidget *>{btTBEdit, btTBDelete, btTBCopy, btTBMarkieren})
        w->setEnabled(any && writable);
    btPrint->setEnabled(any);
    pmnuPrint->setEnabled(any);
}

// Gives the row in grid counting, where 1 is the first module, or -1 for the heading, for no
// current cell and for a row past the end. Callers can test for row < 1.
int TfrmTBTabelle::currentRow() const
{
    const int row = sgTB->currentGridRow();
    return row >= 1 && row < sgTB->grid()->gridRows() ? row : -1;
}

// A row outside the modules is ignored, so callers may pass the 0 that qMin(row, gridRows() - 1)
// yields for an empty table.
void TfrmTBTabelle::selectRow(int row)
{
    if (row >= 1 && row < sgTB->grid()->gridRows()) {
        sgTB->setCurrentCell(row, ColKZ);
        // Set directly as well, because after a refill the same cell can already be current; Qt
        // then sends no currentChanged although the row now holds another module.
        FTBID = sgTB->grid()->cell(row, ColID).toInt();
    }
}

// Selects the first row with exactly this code. If the filter hides the module, the row chosen by
// TBTableFill stays current.
void TfrmTBTabelle::selectRowOfCode(const QString &code)
{
    for (int r = 1; r < sgTB->grid()->gridRows(); ++r)
        if (sgTB->grid()->cell(r, ColKZ) == code) {
            selectRow(r);
            return;
        }
}

// The order matters: the password check is reached only when the program is not read-only.
bool TfrmTBTabelle::mayChange()
{
    return !gProg->CheckReadOnly(true) && gProg->CheckPWAdmin();
}

// Shared ending of insert and copy. The lists are reloaded before SetFilter copies them into the
// boxes, and the code is looked up last because the fill makes its own selection.
void TfrmTBTabelle::afterSave(const QString &code, bool collectionsChanged)
{
    TZLTextbausteine &tb = *gTextbausteine;
    if (collectionsChanged)
        tb.SetSammlungen();
    tb.SetFachbereiche();
    SetFilter();
    TBTableFill();
    selectRowOfCode(code);
}

// The current module serves as the template: whatever is not cleared below, such as its collection
// and area, is offered for the new one.
void TfrmTBTabelle::acTBInsertExecute()
{
    if (!mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    const int row = currentRow();
    tb.ABausteinLoadID(row >= 1 ? FTBID : -1);
    // Detaches the loaded record from the module it came from, so that it no longer carries that
    // module's ID.
    tb.ABaustein.ID = -1;
    tb.ABaustein.Code.clear();
    tb.ABaustein.Text.clear();
    if (tb.DLGTBEdit(-1, false, this)) {
        // Moves the filter to the collection and area the new module was saved under, so that
        // afterSave shows that part of the table. The rating filter stays as it was.
        tb.ASammlungID = tb.ABaustein.SammlungID;
        tb.ABereich = tb.ABaustein.Bereich;
        afterSave(tb.ABaustein.Code, true);
    }
}

// Works like inserting but keeps code and text. The filter is not moved, so a copy saved to
// another collection does not appear in the table.
void TfrmTBTabelle::acTBCopyExecute()
{
    if (currentRow() < 1 || !mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    tb.ABausteinLoadID(FTBID);
    tb.ABaustein.ID = -1;
    TfrmTBTabelle *self = this;
    if (tb.DLGTBEdit(-99, false, self))
        afterSave(tb.ABaustein.Code, !tb.Sammlungen.contains(QString::number(tb.ABaustein.SammlungID)));
}

void TfrmTBTabelle::acTBEditExecute()
{
    const int row = currentRow();
    if (row < 1 || !mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    tb.ABausteinLoadID(FTBID);
    if (tb.DLGTBEdit(FTBID, false, this)) {
        // Has to be worked out before SetSammlungen runs, since afterwards the list could already
        // contain the new number.
        const bool newCollection = !tb.Sammlungen.contains(QString::number(tb.ABaustein.SammlungID));
        if (newCollection)
            tb.SetSammlungen();
        tb.SetFachbereiche();
        SetFilter();
        TBTableFill();
        // Returns to the position, not to the module, whose code may have changed. If row 5 of 5
        // drops out of the filter, the grid has five rows including the heading and row 4 becomes
        // current.
        selectRow(qMin(row, sgTB->grid()->gridRows() - 1));
    }
}

// The row is noted before deleting because the refill makes its own selection.
void TfrmTBTabelle::acTBDeleteExecute(bool withoutQuestion)
{
    const int row = currentRow();
    if (row < 1 || !mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    const QString code = sgTB->grid()->cell(row, ColKZ);
    // The answer 1 is the delete button; other answers leave the module in place. With
    // withoutQuestion set, the dialog is not opened at all.
    if (!withoutQuestion &&
        ShowQuestionDialog(this, QString::fromUtf8("Textbaustein löschen"),
                           QStringLiteral("Baustein <B>\"") + MsgText(code) + QStringLiteral("\"</B><BR>") +
                               QStringLiteral("wird aus der Bausteinsammlung Nr. ") + QString::number(tb.ASammlungID) +
                               QString::fromUtf8(" gelöscht."),
                           QString::fromUtf8("Textbaustein löschen"), QStringLiteral("Abbrechen")) != 1)
        return;
    tb.DeleteBaustein(FTBID);
    TBTableFill();
    // The module that moved up becomes current. After deleting row 3 of 3 this is row 2; after the
    // last module it is row 0, which selectRow ignores, leaving FTBID at -1.
    selectRow(qMin(row, sgTB->grid()->gridRows() - 1));
}

// Toggles the mark in the store and then changes the two affected cells in place. There is no
// refill, so row and scroll position stay.
void TfrmTBTabelle::btTBMarkierenClick()
{
    const int row = currentRow();
    if (row < 1 || gProg->CheckReadOnly(true))
        return;
    ui::StringGridModel *m = sgTB->grid();
    const bool marked = m->cell(row, ColM) != QLatin1String("1");
    gTextbausteine->BausteinMarkID(FTBID, marked);
    m->setCell(row, ColM, marked ? QStringLiteral("1") : QStringLiteral("0"));
    QString text = m->cell(row, ColText);
    // ColM and the star have to change together. The star is cut off only if the text really ends
    // with it, so no characters of the module's own text are lost.
    if (marked)
        text += star();
    else if (text.endsWith(star()))
        text.chop(star().size());
    m->setCell(row, ColText, text);
}

void TfrmTBTabelle::ImportDatei()
{
    if (!mayChange())
        return;
    const QString file = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Textbausteindatei importieren"), importFolder(), TBImportFilter()});
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // Remembered before the import starts, so the next file dialog opens here however the import
    // ends.
    importFolder() = QFileInfo(file).absolutePath();
    gTextbausteine->ImportFile(file, this);
    SetFilter();
    TBTableFill();
}

void TfrmTBTabelle::ImportMuster()
{
    // The sample import updates modules of the same code: it is a change like any other.
    if (!mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    // An error is shown as a message and does not leave the method. The lists and the table are
    // then reloaded in either case, since modules may have been imported before the error.
    try {
        if (QFileInfo::exists(FMusterbausteindatei)) {
            tb.ImportFile(FMusterbausteindatei, this);
        } else {
            ImportMusterTextbausteine(tb);
        }
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QString::fromUtf8("Fehler Übernahme der Mustertextbausteine"),
                          MsgText(FehlerText(e)), QStringLiteral("I"));
    }
    tb.SetSammlungen();
    tb.SetFachbereiche();
    SetFilter();
    TBTableFill();
}

void TfrmTBTabelle::ImportTabelle()
{
    if (!mayChange())
        return;
    gTextbausteine->DLGImportTabelle(this);
    gTextbausteine->SetFachbereiche();
    SetFilter();
    TBTableFill();
}

// There is no mayChange here: exporting is also offered in read-only mode.
void TfrmTBTabelle::Export()
{
    gTextbausteine->ExportFile(this);
    SetFilter();
    TBTableFill();
}

void TfrmTBTabelle::BereichRename()
{
    if (!mayChange())
        return;
    // The box text is passed on as it stands, which includes "<alle>" when no area is chosen.
    gTextbausteine->DLGBereichRename(cbBereich->currentText(), this);
    SetFilter();
    TBTableFill();
}

void TfrmTBTabelle::Verschieben()
{
    if (!mayChange())
        return;
    const QString title = QStringLiteral("Textbausteine in anderen Fachbereich verschieben");
    if (ShowQuestionDialog(this, title,
                           QString::fromUtf8("<b>Möchten Sie alle mit einem gelben Stern markierten Bausteine einem "
                                             "anderen Fachbereich zuordnen?</b><br><br>Hinweis:<br>In der "
                                             "Textbausteintabelle können Sie beliebige Bausteine durch Klick auf den "
                                             "gelben Stern markieren."),
                           QStringLiteral("Markierte Textbausteine verschieben"), QStringLiteral("Abbrechen")) != 1)
        return;
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(title);
    input.setLabelText(QString::fromUtf8("Neuer Fachbereich (Kürzel)"));
    if (ui::Presenter::instance().execDialog(&input) != QDialog::Accepted)
        return;
    // Spaces around the name are dropped, so "  De " becomes "De"; input made up of spaces ends
    // the command without moving anything.
    const QString neu = input.textValue().trimmed();
    if (neu.isEmpty())
        return;
    gTextbausteine->BausteinMoveFachbereichMark(neu);
    SetFilter();
    TBTableFill();
}

namespace {

// A deletion of modules: the question counts what lesen reads, and loeschen deletes
// those IDs; what another machine marked, added or moved meanwhile stays and is named.
// True when any were deleted.
bool bausteineLoeschen(QWidget *owner, const QString &titel, const QString &text, const QString &knopf,
                      const std::function<QList<int>()> &lesen,
                      const std::function<TSchuelerLoeschung(const QList<int> &)> &loeschen)
{
    // The callbacks capture the parameters by reference, so they may be used only while this call
    // runs. The question appends the count text it is handed to the caller's text, and button 1
    // confirms.
    return GezaehltLoeschen(owner,
                            {"Textbaustein", "Textbausteine", QStringLiteral("Fehler beim Löschen der Textbausteine"),
                             QStringLiteral("Textbausteine gelöscht")},
                            lesen,
                            [&](const QString &anzahl) {
                                return ShowQuestionDialog(owner, titel, text + QStringLiteral("<br><br>") + anzahl, knopf,
                                                          QStringLiteral("Abbrechen")) == 1;
                            },
                            loeschen) > 0;
}

} // namespace

void TfrmTBTabelle::DeleteSammlung()
{
    if (!mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    // A copy of the number, so that counting, question and deletion all refer to the same
    // collection even if the store's filter changes in between.
    const int sammlung = tb.ASammlungID;
    const QString n = QString::number(sammlung);
    bausteineLoeschen(
        this, QString::fromUtf8("Alle Textbausteine löschen"),
        QStringLiteral("<b>Bausteinsammlung Nr. ") + n + QStringLiteral("</b><br><br>") +
            QString::fromUtf8("<b>Durch Ausführen dieser Funktion wird die komplette Bausteinsammlung Nr. ") + n +
            QString::fromUtf8(" gelöscht.</b><br><br>") +
            QString::fromUtf8("Sie können danach neue Bausteine eingeben oder über \"Datei>Textbausteine "
                              "importieren\" Bausteine aus einer Textbausteindatei einlesen.<br><br>") +
            QString::fromUtf8("Wenn Sie die aktuelle Bausteinsammlung erhalten möchten, können Sie diese vorher "
                              "über \"Datei>Textbausteine exportieren\" in eine eigene Textbausteindatei speichern."),
        QString::fromUtf8("Alle Textbausteine löschen"), [&] { return tb.SammlungIDs(sammlung); },
        [&](const QList<int> &gefragt) { return tb.DeleteSammlung(sammlung, gefragt); });
    SetFilter();
    TBTableFill();
}

// Ignores case, so a typed "<Alle>" also counts as no area. DeleteGruppe repeats the test because
// it does not rely on the menu state.
void TfrmTBTabelle::UpdateDeleteMenu()
{
    pmnuDeleteGruppe->setEnabled(!gProg->ReadOnly && cbBereich->currentText().toUpper() != QLatin1String("<ALLE>") &&
                                 !cbBereich->currentText().isEmpty());
}

void TfrmTBTabelle::DeleteGruppe()
{
    const QString bereich = cbBereich->currentText();
    // Without a chosen Fachbereich there is nothing to delete here: never the whole collection.
    if (bereich.isEmpty() || bereich.toUpper() == QLatin1String("<ALLE>") || !mayChange())
        return;
    TZLTextbausteine &tb = *gTextbausteine;
    const int sammlung = tb.ASammlungID;
    bausteineLoeschen(this, QString::fromUtf8("Textbausteingruppe löschen"),
                     QStringLiteral("Alle Textbausteine der Gruppe <B>\"") + MsgText(bereich) +
                         QString::fromUtf8("\"</B> werden gelöscht."),
                     QString::fromUtf8("Textbausteine löschen"), [&] { return tb.FachbereichIDs(sammlung, bereich); },
                     [&](const QList<int> &gefragt) { return tb.DeleteBausteinFachbereich(sammlung, bereich, gefragt); });
    // Clears the area filter so that the table returns to the whole collection. This also happens
    // when the question was cancelled.
    tb.ABereich.clear();
    SetFilter();
    TBTableFill();
}

void TfrmTBTabelle::DeleteMarkiert()
{
    if (!mayChange())
        return;
    // Only the marked modules of the collection on screen.
    TZLTextbausteine &tb = *gTextbausteine;
    // The number is fixed once for reading and deleting. Area and rating are not passed on, and
    // the table is refilled only if something was deleted.
    const int sammlung = tb.ASammlungID;
    if (bausteineLoeschen(this, QString::fromUtf8("Markierte Textbausteine löschen"),
                         QString::fromUtf8("<b>Möchten Sie alle mit einem gelben Stern markierten Bausteine "
                                           "löschen?</b><br><br>Hinweis:<br>In der Textbausteintabelle können Sie "
                                           "beliebige Bausteine durch Klick auf den gelben Stern markieren."),
                         QString::fromUtf8("Textbausteine löschen"), [&] { return tb.MarkierteIDs(sammlung); },
                         [&](const QList<int> &gefragt) { return tb.DeleteBausteinAllMark(sammlung, gefragt); }))
        TBTableFill();
}

void TfrmTBTabelle::Print()
{
    // PrintTBListe receives no arguments, so an area typed but not yet confirmed with Enter has to
    // be put into the store first.
    gTextbausteine->ABereich = cbBereich->currentText() == QLatin1String("<alle>") ? QString() : cbBereich->currentText();
    gTextbausteine->PrintTBListe();
    SetFilter();
    TBTableFill();
}

// Gives the grid its keyboard commands: digits set the rating filter, Delete deletes, a letter
// opens the editor. Returning true keeps the key from the grid, which would otherwise use it for
// its own search.
bool TfrmTBTabelle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
            // The difference of the key codes is the index: Key_7 - Key_0 gives 7. Setting it in
            // code does not emit activated, so the table must be refilled explicitly.
            cbTBWertung->setCurrentIndex(key->key() - Qt::Key_0);
            TBTableFill();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // This route does not depend on the action being enabled; acTBDeleteExecute checks the
            // row and the write permission itself.
            acTBDeleteExecute(false);
            return true;
        }
        const QString t = key->text();
        // Keys such as the arrows produce no text, so the empty test must come before at(0).
        // Combinations with Ctrl or Alt are passed on and stay usable as shortcuts.
        if (!t.isEmpty() && t.at(0).isLetter() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            acTBEditExecute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
