/*
 * Edits one category of table Einstellungen in a two-column grid and writes it back in one
 * transaction. The code cell of a row carries the stored ID and the columns not shown as hidden
 * data, so they travel with the row through dragging, sorting and saving. FGeladen keeps the
 * values as read, by ID, and Save hands it over together with the current rows. Code that fills
 * the grid sets FLoading, because the grid reports those changes like typing and would mark the
 * list as modified. The usual path is DLGAuswahldatenEdit, execute, Load, the modal window and
 * then Save if something was changed.
 */
#include "core/fDLGAuswahldatenDBEdit.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLAuswahldatenDBPrint.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Item data role for the hidden values of a row. They sit on the code cell only, so whatever
// replaces that cell must pass them on or the row loses its ID.
constexpr int ExtraRole = Qt::UserRole + 1;
// The stored row's ID, kept in the extra values of its code cell.
const QString kGespeicherteID = QStringLiteral("ID");
// Columns of a list row that the editor does not show but keeps (fixed list).
const char *const KeptColumns[] = {"ParentID", "Nr", "FPOS", "Statistik", "Standard", "Feldname"};
// Save cuts code and label to these lengths; typing and import are not limited by them.
constexpr int MaxKuerzel = 150;
constexpr int MaxBezeichnung = 250;

} // namespace

// Builds the widgets and connections only; the list itself is read by Load, which needs FKategorie
// to be set first.
TfrmDLGAuswahldatenDBEdit::TfrmDLGAuswahldatenDBEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGAuswahldatenDBEdit"));
    setWindowTitle(QStringLiteral("Liste mit Auswahldaten bearbeiten"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    QPalette grey = pnTop->palette();
    grey.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    pnTop->setPalette(grey);
    lbBezeichnung = new QLabel(pnTop);
    lbBezeichnung->setObjectName(QStringLiteral("lbBezeichnung"));
    QFont bold = lbBezeichnung->font();
    bold.setBold(true);
    lbBezeichnung->setFont(bold);
    lbKategorie = new QLabel(pnTop);
    lbKategorie->setObjectName(QStringLiteral("lbKategorie"));
    auto *top = new QHBoxLayout(pnTop);
    top->addWidget(lbBezeichnung, 1);
    top->addWidget(lbKategorie);

    sgDaten = new QTableWidget(1, 2, this);
    sgDaten->setObjectName(QStringLiteral("sgDaten"));
    sgDaten->setHorizontalHeaderLabels({QStringLiteral("Kürzel"), QStringLiteral("Bezeichnung")});
    sgDaten->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    sgDaten->horizontalHeader()->setStretchLastSection(true);
    sgDaten->setColumnWidth(0, 110);
    sgDaten->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    sgDaten->setTabKeyNavigation(true);
    // The narrow fixed column "-": dragging it moves a row.
    QHeaderView *rows = sgDaten->verticalHeader();
    rows->setSectionsMovable(true);
    rows->setDefaultSectionSize(22);
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    sgDaten->installEventFilter(this);
    // The header moves only the view, so the move is undone there and repeated on the items.
    // Dragging A in A, B, C to the end gives from 0 and to 2: the section goes back, row 0 is
    // removed (B, C) and a row is inserted at 2 (B, C, A).
    connect(rows, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // Keep the model in the shown order so that saving needs no mapping.
        QHeaderView *h = sgDaten->verticalHeader();
        // Moving the section back would otherwise emit sectionMoved again and call this handler
        // from within itself.
        const QSignalBlocker block(h);
        h->moveSection(to, from);
        QList<QTableWidgetItem *> items;
        // takeItem hands the items over to the list; left in the grid, they would be deleted by
        // removeRow together with their hidden values.
        for (int c = 0; c < sgDaten->columnCount(); ++c)
            items.append(sgDaten->takeItem(from, c));
        FLoading = true;
        sgDaten->removeRow(from);
        sgDaten->insertRow(to);
        for (int c = 0; c < items.size(); ++c)
            sgDaten->setItem(to, c, items.at(c));
        FLoading = false;
        sgDaten->setCurrentCell(to, 0);
        setModified();
    });
    // Fires for typing as well as for cells set by code; FLoading tells the two apart.
    connect(sgDaten, &QTableWidget::itemChanged, this, [this] {
        if (!FLoading)
            setModified();
    });

    // The buttons are children of the window, which deletes them.
    auto tool = [this](const QString &text, const QString &name, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setMinimumWidth(32);
        return b;
    };
    btNeu = tool(QStringLiteral("+"), QStringLiteral("btNeu"),
                 QStringLiteral("Neuen Eintrag unterhalb der aktuellen Zeile einfügen"));
    btLoeschen =
        tool(QStringLiteral("-"), QStringLiteral("btLoeschen"), QStringLiteral("Aktuellen Eintrag löschen"));
    btExtras = tool(QStringLiteral("..."), QStringLiteral("btExtras"),
                    QStringLiteral("Zusätzliche Funktionen aufrufen"));
    connect(btNeu, &QToolButton::clicked, this, &TfrmDLGAuswahldatenDBEdit::InsertRow);
    connect(btLoeschen, &QToolButton::clicked, this, &TfrmDLGAuswahldatenDBEdit::DeleteRow);

    pmExtras = new QMenu(this);
    pmExtras->setObjectName(QStringLiteral("pmExtras"));
    auto action = [this](const QString &text, const QString &name, auto slot) {
        QAction *a = pmExtras->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("Liste sortieren nach Kürzel"), QStringLiteral("acSortKuerzel"),
           [this] { SortBy(0); });
    action(QStringLiteral("Liste sortieren nach Bezeichnung"), QStringLiteral("acSortBezeichnung"),
           [this] { SortBy(1); });
    pmExtras->addSeparator();
    action(QStringLiteral("Komplette Liste löschen"), QStringLiteral("acListeLoeschen"),
           [this] { DeleteAll(); });
    QAction *vorgabe = pmExtras->addAction(QStringLiteral("Vorgabedaten laden"));
    vorgabe->setObjectName(QStringLiteral("acVorgabedaten"));
    vorgabe->setEnabled(false);
    action(QStringLiteral("Daten aus CSV-Datei importieren..."), QStringLiteral("acImportCSV"),
           [this] { ImportCSV(); });
    pmExtras->addSeparator();
    action(QStringLiteral("Liste drucken"), QStringLiteral("acDrucken"), [this] { PrintList(); });
    btExtras->setMenu(pmExtras);
    btExtras->setPopupMode(QToolButton::InstantPopup);
    // The position comes in viewport coordinates, so it is mapped from the viewport and not from
    // the grid with its headers.
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmExtras->popup(sgDaten->viewport()->mapToGlobal(pos)); });

    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    // Otherwise QDialog could take this button as the one that Enter presses.
    btSchliessen->setAutoDefault(false);
    // The flag has to be set before accept() ends the modal loop, as execute returns it; closing
    // by the window's close box leaves it false.
    connect(btSchliessen, &QPushButton::clicked, this, [this] {
        FClosedByButton = true;
        accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btNeu);
    buttons->addWidget(btLoeschen);
    buttons->addWidget(btExtras);
    buttons->addStretch();
    buttons->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(pnTop);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(sgDaten, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    resize(520, 480);
}

// The result tells only how the window was closed, not whether the save worked. The loop below
// shows the window again only if Save fails with FKonflikt set; after a database error Save has
// shown its message and left FKonflikt false, so the loop ends. An unchanged list is not saved at
// all.
bool TfrmDLGAuswahldatenDBEdit::execute(const QString &AKategorie, const QString &ABezeichung)
{
    FKategorie = AKategorie;
    lbBezeichnung->setText(ABezeichung);
    lbKategorie->setText(AKategorie);
    FClosedByButton = false;
    Load();
    // A save refused for another machine's change shows the list again with the typing in it.
    do
        ui::Presenter::instance().execDialog(this);
    while (FModified && !Save() && FKonflikt);
    return FClosedByButton;
}

// Replaces both cells of an existing row; setItem deletes the items that were there. Without extra
// the row has no stored ID and counts as new in Save. Callers hold FLoading, or the call would
// mark the list as modified.
void TfrmDLGAuswahldatenDBEdit::setRow(int row, const QString &code, const QString &label,
                                       const QVariantMap &extra)
{
    auto *kz = new QTableWidgetItem(code);
    kz->setData(ExtraRole, extra);
    sgDaten->setItem(row, 0, kz);
    sgDaten->setItem(row, 1, new QTableWidgetItem(label));
}

void TfrmDLGAuswahldatenDBEdit::setModified()
{
    FModified = true;
}

// Replaces the grid and FGeladen with the stored list and clears FModified, so typing not yet
// saved is dropped.
void TfrmDLGAuswahldatenDBEdit::Load()
{
    FLoading = true;
    sgDaten->setRowCount(0);
    // Name decides the order among rows with the same POS. All columns are selected because the
    // kept ones are needed as well.
    db::Rows q = dmData->DB().query(
        QStringLiteral("SELECT * FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY POS, ") +
            dmData->DB().dialect().germanOrder(QStringLiteral("Name")),
        {{QStringLiteral(":Kategorie"), FKategorie}});
    FGeladen.clear();
    while (q.next()) {
        QVariantMap extra;
        // A NULL column gets no entry, and an INSERT later made from this row then does not name
        // that column.
        for (const char *column : KeptColumns) {
            const QVariant v = q.value(QString::fromLatin1(column));
            if (!v.isNull())
                extra.insert(QString::fromLatin1(column), v);
        }
        const int id = q.value(QStringLiteral("ID")).toInt();
        // The ID goes with the cell, as the row number changes with each drag, sort or deletion.
        extra.insert(kGespeicherteID, id);
        // Holds the three columns that Save writes, under the same names as there, so that stored
        // and current values can be matched by key.
        TZeileGeladen g;
        g.name = q.value(QStringLiteral("Name")).toString();
        for (const QString &spalte : {QStringLiteral("Name"), QStringLiteral("VS"), QStringLiteral("POS")})
            g.roh.insert(spalte, q.value(spalte));
        g.werte = g.roh;
        FGeladen.insert(id, g);
        const int row = sgDaten->rowCount();
        sgDaten->insertRow(row);
        setRow(row, q.value(QStringLiteral("Name")).toString(), q.value(QStringLiteral("VS")).toString(),
               extra);
    }
    // An empty list still shows one blank row to type into; Save passes over it because it has no
    // code.
    if (sgDaten->rowCount() == 0) {
        sgDaten->insertRow(0);
        setRow(0, QString(), QString());
    }
    sgDaten->setCurrentCell(0, 0);
    sgDaten->setFocus();
    FLoading = false;
    FModified = false;
}

// Works in three stages: collect the rows that have a code, store them in one transaction, then
// bring the grid and FGeladen in line with what was stored. Returns true only if the save was
// complete. FKonflikt marks a save that went through in part, as opposed to a database error,
// after which it stays false.
bool TfrmDLGAuswahldatenDBEdit::Save()
{
    db::Connection &c = dmData->DB();
    FKonflikt = false;
    // reihen holds the grid row for each entry of zeilen, as blank rows are left out. With codes
    // in rows 0 and 2 and a blank row 1, reihen is 0, 2 and the second entry belongs to grid row
    // 2.
    QList<int> reihen;
    QList<TGridZeile> zeilen;
    for (int row = 0; row < sgDaten->rowCount(); ++row) {
        const QTableWidgetItem *kz = sgDaten->item(row, 0);
        const QTableWidgetItem *bz = sgDaten->item(row, 1);
        // A code of blanks only counts as empty, so the row is not handed over even if it has a
        // label or a stored ID.
        const QString code = kz ? kz->text().trimmed() : QString();
        if (code.isEmpty())
            continue;
        reihen << row;
        // An ID of 0 means that the row has none yet. POS follows the grid row and not the count
        // of entries: codes in rows 0 and 2 get POS 1 and 3, a gap that leaves the order intact.
        zeilen << TGridZeile{kz->data(ExtraRole).toMap().value(kGespeicherteID).toInt(), code,
                             {{QStringLiteral("Name"), code.left(MaxKuerzel)},
                              {QStringLiteral("VS"), bz ? bz->text().left(MaxBezeichnung) : QString()},
                              {QStringLiteral("POS"), row + 1}}};
    }
    TGridSpeicherung s;
    try {
        db::Transaction t(c);
        // A deleted row is missing from zeilen while FGeladen still has its ID. The function
        // passed at the end inserts entry i and returns its new ID.
        s = GridZeilenSpeichern(c, QStringLiteral("Einstellungen"), zeilen, FGeladen, {QStringLiteral("POS")},
                                [&](int i) {
            db::Params params = zeilen.at(i).werte;
            // These three values are the same for each inserted entry; only Name, VS and POS come
            // from the visible grid.
            params.insert(QStringLiteral("Kategorie"), FKategorie);
            params.insert(QStringLiteral("TYP"), 0);
            params.insert(QStringLiteral("Aktiv"), true);
            // i counts in zeilen, so the grid row has to be looked up in reihen. The grid must not
            // change its rows before the transaction is over.
            const QVariantMap extra = sgDaten->item(reihen.at(i), 0)->data(ExtraRole).toMap();
            for (const char *column : KeptColumns)
                if (extra.contains(QString::fromLatin1(column)))
                    params.insert(QString::fromLatin1(column), extra.value(QString::fromLatin1(column)));
            // Column names and placeholders are built from one list of keys, so they stay paired
            // however many kept columns the row has.
            QStringList spalten = params.keys();
            QStringList werte;
            for (const QString &sp : std::as_const(spalten))
                werte << QLatin1Char(':') + sp;
            // A single entry that cannot be stored is left out; the rest is kept.
            db::Savepoint entry(c);
            try {
                const int id = int(c.insert(QStringLiteral("INSERT INTO Einstellungen (%1) VALUES (%2)")
                                                .arg(spalten.join(QStringLiteral(", ")), werte.join(QStringLiteral(", "))),
                                            params));
                entry.release();
                return id;
            } catch (const db::Error &) {
                // Id 0: the save's box names the entry; a lost connection fails the whole save and is said there.
                return 0;
            }
        });
        // Nothing in the grid has been changed up to here, so after an error the typed text is
        // still there.
        t.commit();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Die Liste konnte nicht gespeichert werden."),
                          DBErrorContent(e), QStringLiteral("E"));
        return false;
    }
    // The data is committed by now, so an error while reading back must not be reported as a
    // failed save.
    try {
        GridGeladenNeu(c, QStringLiteral("Einstellungen"), zeilen, s, FGeladen);
    } catch (const db::Error &) {
        // Stored, but not read back: the list is read anew rather than compared with guesses.
        Load();
        GridSpeicherungMelden(this, s);
        FKonflikt = !s.vollstaendig();
        return !FKonflikt;
    }
    FLoading = true;
    // Runs from the bottom up because rows are removed on the way. With reihen 0, 2, 3, removing
    // row 2 first would turn row 3 into row 2 and the last entry would point past its row.
    for (int i = zeilen.size() - 1; i >= 0; --i) {
        const int row = reihen.at(i);
        if (s.folge.at(i) == TZeileFolge::AnderswoGeloescht || s.folge.at(i) == TZeileFolge::Uebersprungen) {
            sgDaten->removeRow(row);
            continue;
        }
        QTableWidgetItem *kz = sgDaten->item(row, 0);
        QVariantMap extra = kz->data(ExtraRole).toMap();
        // A row that now has an ID is treated as stored by the next Save; without the entry its ID
        // reads as 0 and it counts as new again.
        if (s.ids.at(i) > 0)
            extra.insert(kGespeicherteID, s.ids.at(i));
        else
            extra.remove(kGespeicherteID);
        kz->setData(ExtraRole, extra);
    }
    // All rows may have been removed above, and the grid keeps at least one row to type into.
    if (sgDaten->rowCount() == 0) {
        sgDaten->insertRow(0);
        setRow(0, QString(), QString());
    }
    FLoading = false;
    GridSpeicherungMelden(this, s);
    // In a conflict FModified stays true, so execute saves again after showing the window once
    // more.
    FKonflikt = !s.vollstaendig();
    if (FKonflikt)
        return false;
    FModified = false;
    return true;
}

// Without a current cell currentRow() is -1, so the new row goes to the top at row 0; otherwise it
// goes below the current one.
void TfrmDLGAuswahldatenDBEdit::InsertRow()
{
    const int row = sgDaten->currentRow() + 1;
    FLoading = true;
    sgDaten->insertRow(row);
    setRow(row, QString(), QString());
    FLoading = false;
    sgDaten->setCurrentCell(row, 0);
    setModified();
}

// Changes the grid only; the stored row is dealt with by the next Save.
void TfrmDLGAuswahldatenDBEdit::DeleteRow()
{
    const int row = sgDaten->currentRow();
    FLoading = true;
    // The last row is blanked instead of removed. setRow also drops its hidden values, so a new
    // code typed there is not taken for the old stored row.
    if (sgDaten->rowCount() <= 1) {
        setRow(0, QString(), QString());
    } else if (row >= 0) {
        sgDaten->removeRow(row);
        // The cursor stays at the same place or moves to the new last row: deleting row 2 of three
        // gives min(2, 1) = 1.
        sgDaten->setCurrentCell(qMin(row, sgDaten->rowCount() - 1), 0);
    }
    FLoading = false;
    setModified();
}

// Sorts copies and writes them back over the grid. The hidden values go along, so a row keeps its
// ID and only its POS changes when it is saved.
void TfrmDLGAuswahldatenDBEdit::SortBy(int column)
{
    struct Row {
        QString code, label;
        QVariantMap extra;
    };
    // The copies are needed because setRow deletes the old items while later rows are still to be
    // read.
    QList<Row> list;
    for (int r = 0; r < sgDaten->rowCount(); ++r) {
        const QTableWidgetItem *kz = sgDaten->item(r, 0);
        const QTableWidgetItem *bz = sgDaten->item(r, 1);
        list.append({kz ? kz->text() : QString(), bz ? bz->text() : QString(),
                     kz ? kz->data(ExtraRole).toMap() : QVariantMap()});
    }
    // Compares by German rules, with digits taken as numbers, so "A2" comes before "A10".
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setNumericMode(true);
    // The stable sort keeps the current order among equal entries: sorting by label and then by
    // code leaves rows with the same code ordered by label.
    std::stable_sort(list.begin(), list.end(), [&](const Row &a, const Row &b) {
        return collator.compare(column == 0 ? a.code : a.label, column == 0 ? b.code : b.label) < 0;
    });
    FLoading = true;
    for (int r = 0; r < list.size(); ++r)
        setRow(r, list.at(r).code, list.at(r).label, list.at(r).extra);
    FLoading = false;
    setModified();
}

void TfrmDLGAuswahldatenDBEdit::DeleteAll()
{
    ui::MessageRequest request;
    request.title = QStringLiteral("Auswahldaten");
    request.content = QStringLiteral("Möchten Sie die komplette Liste löschen?");
    request.icon = ui::Icon::Question;
    request.buttons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
    request.defaultButton = 1;
    // Goes on only with answer 1; any other result leaves the list as it is. Even then the
    // database is not touched before the next Save.
    if (ui::Presenter::instance().showMessage(this, request) != 1)
        return;
    FLoading = true;
    sgDaten->setRowCount(0);
    sgDaten->insertRow(0);
    setRow(0, QString(), QString());
    FLoading = false;
    sgDaten->setCurrentCell(0, 0);
    setModified();
}

namespace {

// Tab is a control character too, so tabs must have been turned into separators before this is
// called.
QString withoutControls(QString text)
{
    text.removeIf([](QChar ch) { return ch.category() == QChar::Other_Control; });
    return text;
}

} // namespace

// Clears entries first and writes error only when it returns false; error must not be null. Fields
// after the second are ignored: the line "A1",Alpha;x becomes A1;Alpha;x and gives code A1 with
// label Alpha. As the quotes are simply dropped, a comma between them separates like any other.
bool TfrmDLGAuswahldatenDBEdit::ParseCSV(const QByteArray &data, QList<Eintrag> &entries, QString *error)
{
    entries.clear();
    bool isText = true;
    const QString text = DecodeTextFile(data, &isText);
    if (!isText) {
        *error = QStringLiteral("Die Datei enthält keinen lesbaren Text.");
        return false;
    }
    // The pair has to come first in the pattern, or a Windows line end would count as two breaks.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (QString line : text.split(lineBreak)) {
        line.replace(QLatin1Char('\t'), QLatin1Char(';'));
        line.replace(QLatin1Char(','), QLatin1Char(';'));
        line.remove(QLatin1Char('"'));
        const QStringList fields = line.split(QLatin1Char(';'));
        // Control characters have no place in a list entry (and a NUL is refused by
        // the database server).
        const QString code = withoutControls(fields.value(0)).trimmed();
        // value(1) gives an empty string if there is no second field, so a line without a
        // separator is skipped below.
        const QString label = withoutControls(fields.value(1)).trimmed();
        if (code.isEmpty() || label.isEmpty())
            continue;
        entries.append({code, label});
    }
    if (entries.isEmpty()) {
        *error = QStringLiteral("Die Datei enthält keine Listeneinträge im Format Kürzel;Bezeichnung.");
        return false;
    }
    return true;
}

// Replaces the whole list and does not add to it. The new rows have no stored ID, so Save takes
// them as new, even where a code was in the list before.
void TfrmDLGAuswahldatenDBEdit::ImportCSV()
{
    ShowMessageDialog(
        this, QStringLiteral("Listeneinträge aus CSV-/TXT-Datei"),
        QStringLiteral("Hier können Sie vorhandene Listeneinträge aus einer CSV-/TXT-Datei einlesen.<br><br>"
                       "Dateiformat: (Kürzel und Bezeichung durch Semikolon getrennt)<br><br>"
                       "Kürzel1;Bezeichnung1<br>Kürzel2;Bezeichnung2<br>Kürzel3;Bezeichnung3<br>..."),
        QStringLiteral("I"));
    const QString file =
        ui::Presenter::instance().openFileName(this, {QStringLiteral("Datendatei auswählen"), FCSVDir,
                                                      QStringLiteral("CSV/TXT-Datendatei (*.txt *.csv)")});
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Remembered for as long as this window object lives, so the next import starts in the same
    // folder.
    FCSVDir = QFileInfo(file).absolutePath();

    // The list is replaced only once the whole file has been read.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowMessageDialog(this, QStringLiteral("Die Datei kann nicht gelesen werden."),
                          MsgText(QDir::toNativeSeparators(file)) + QStringLiteral("<br><br>") +
                              MsgText(in.errorString()),
                          QStringLiteral("E"));
        return;
    }
    QList<Eintrag> entries;
    QString error;
    if (!ParseCSV(in.readAll(), entries, &error)) {
        ShowMessageDialog(this, error, MsgText(QDir::toNativeSeparators(file)), QStringLiteral("W"));
        return;
    }
    FLoading = true;
    // ParseCSV succeeds only with at least one entry, so the grid has a row 0 for the cursor
    // afterwards.
    sgDaten->setRowCount(0);
    for (const Eintrag &e : std::as_const(entries)) {
        const int row = sgDaten->rowCount();
        sgDaten->insertRow(row);
        setRow(row, e.Kuerzel, e.Bezeichnung);
    }
    FLoading = false;
    sgDaten->setCurrentCell(0, 0);
    setModified();
}

// The print call gets only the category and not the grid, so the list is saved first. Nothing is
// printed if the save fails or is incomplete.
void TfrmDLGAuswahldatenDBEdit::PrintList()
{
    if (Save())
        AuswahldatenPrint(FKategorie);
}

// Esc counts like the close button for the result of execute. Left to QDialog, it would close the
// window with the flag still false. Changes are saved in both cases.
void TfrmDLGAuswahldatenDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FClosedByButton = true;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sees the keys sent to the grid before the grid does; returning true keeps them from it.
bool TfrmDLGAuswahldatenDBEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgDaten && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            InsertRow();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteRow();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter moves on to the next cell, row by row.
            const int row = sgDaten->currentRow();
            const int col = sgDaten->currentColumn();
            // From the code Enter goes to the label in the same row, from there to the code in the
            // next row. On the last label it stays put, and the key is still swallowed so that it
            // does not reach the dialog.
            if (col == 0)
                sgDaten->setCurrentCell(qMax(row, 0), 1);
            else if (row + 1 < sgDaten->rowCount())
                sgDaten->setCurrentCell(row + 1, 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The read-only check runs only after the administrator check has passed. False therefore also
// means that the window was not opened.
bool DLGAuswahldatenEdit(const QString &AKategorie, const QString &ABezeichung)
{
    if (!gProg->CheckPWAdmin() || gProg->CheckReadOnly(true))
        return false;
    TfrmDLGAuswahldatenDBEdit form(QApplication::activeWindow());
    return form.execute(AKategorie, ABezeichung);
}
