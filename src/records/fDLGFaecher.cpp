/*
 * Lets the user edit the school's subject list in a grid and writes it back to the table Faecher.
 * Row 0 carries the headings and data starts at row 1; the grid is the working copy, and edits
 * reach the table when SaveGrid runs. LoadGrid also keeps the values as read in FGeladen, keyed by
 * ID, and SaveGrid hands them over together with the current rows so that the two can be compared.
 * Actions that change the list set FModified, and done() uses it to decide whether closing has to
 * save. The constructor builds the window without reading data; execute() loads the list and shows
 * it.
 */
#include "records/fDLGFaecher.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLFaecher.h"
#include "records/ZLWPT.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Both hooks are static and shared by all instances. While one is empty, execute() disables its
// menu entry, and the code behind the entry tests it again before calling.
std::function<QString(QWidget *)> TfrmDLGFaecher::TemplateChooser;
std::function<void(QWidget *)> TfrmDLGFaecher::PrintFaecherliste;

namespace {
const QStringList kGruppen = {QStringLiteral("PF"),   QStringLiteral("FS"),        QStringLiteral("WPF"),
                              QStringLiteral("WF"),   QStringLiteral("AG"),        QStringLiteral("FU"),
                              QStringLiteral("LF"),   QStringLiteral("TEXT"),      QStringLiteral("DATEN"),
                              QStringLiteral("INFO"), QStringLiteral("FEHLZEITEN")};
// Background of the name cell in rows that carry the yellow star.
const QColor kActive(255, 240, 120);

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}
} // namespace

// Creates widgets, menu and connections but touches no table. The widgets get this dialog as
// parent, so Qt deletes them with it.
TfrmDLGFaecher::TfrmDLGFaecher(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDLGFaecher"));
    setWindowTitle(QStringLiteral("Fächerliste bearbeiten"));
    resize(760, 560);
    auto *v = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    lbTitel2 = new QLabel(this);
    lbTitel2->setObjectName(QStringLiteral("lbTitel2"));
    auto *info = ZLTextLabel(
        QStringLiteral(
            "Tragen Sie in diese Liste alle Fächer ein, die an Ihrer Schule unterrichtet werden. Durch "
            "Markieren mit dem gelben Stern, können Sie ihre aktuell benötigten Fächer auswählen.\n"
            "N = Notenfeld   T = Textfeld\n"
            "Gruppe:  PF (Pflichtfach)  WF (Wahlfach)  WPF (Wahlpflichtfach)  FS (Fremdsprache)  FU "
            "(Förderunterricht)  AG (AG) "),
        QString(), this);
    v->addWidget(lbTitel);
    v->addWidget(lbTitel2);
    v->addWidget(info);

    sgFaecher = new ui::StringGrid(this);
    sgFaecher->setObjectName(QStringLiteral("sgFaecher"));
    FModel = sgFaecher->grid();
    v->addWidget(sgFaecher, 1);

    auto *bottom = new QHBoxLayout;
    auto *btAdd = button(this, "btAdd", QStringLiteral("+"),
                         QStringLiteral("Neuen Eintrag unterhalb der aktuellen Zeile einfügen"));
    auto *btDelete =
        button(this, "btDelete", QStringLiteral("-"), QStringLiteral("Aktuellen Eintrag löschen"));
    auto *btMark = button(this, "btMark", QStringLiteral("★"), QStringLiteral("Fach markieren"));
    auto *btTools =
        button(this, "btTools", QStringLiteral("..."), QStringLiteral("Zusätzliche Funktionen aufrufen"));
    auto *btClose = button(this, "btClose", QStringLiteral("Schließen"), QString());
    for (QPushButton *b : {btAdd, btDelete, btMark, btTools})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(btClose);
    v->addLayout(bottom);

    FToolsMenu = new QMenu(this);
    FToolsMenu->setObjectName(QStringLiteral("pmnuTools"));
    // The slot parameter is auto because each lambda has its own type. The action is returned so
    // that the two entries that depend on a hook can be kept and switched in execute().
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *a = FToolsMenu->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add("acMusterliste", QStringLiteral("Musterfächerliste laden"), [this] { LoadVorgabe(); });
    acVorlage = add("acAusZeugnisformular", QStringLiteral("Fächer aus Zeugnisformular übernehmen..."),
                    [this] { FaecherAusZeugnisformular(); });
    FToolsMenu->addSeparator();
    add("acSortKZ", QStringLiteral("Liste sortieren nach Kürzel"), [this] { SortBy(ColKZ); });
    add("acSortBez", QStringLiteral("Liste sortieren nach Bezeichnung"), [this] { SortBy(ColBez); });
    add("acMarkAus", QStringLiteral("Alle Markierungen (gelber Stern) entfernen"), [this] { ClearMarks(); });
    add("acListeLoeschen", QStringLiteral("Komplette Liste löschen"), [this] { ClearList(); });
    FToolsMenu->addSeparator();
    // Saves first, because the print function receives just the window and not the rows. If saving
    // fails or stays incomplete, nothing is printed.
    acDrucken = add("acDrucken", QStringLiteral("Fächerliste drucken"), [this] {
        if (SaveGrid() && PrintFaecherliste)
            PrintFaecherliste(this);
    });

    connect(btAdd, &QPushButton::clicked, this, &TfrmDLGFaecher::AddRow);
    connect(btDelete, &QPushButton::clicked, this, &TfrmDLGFaecher::DeleteRow);
    connect(btMark, &QPushButton::clicked, this, &TfrmDLGFaecher::ToggleMark);
    connect(btTools, &QPushButton::clicked, this, [this, btTools] {
        // The menu opens above the button: its own height is subtracted, since the button sits at
        // the lower edge of the window.
        FToolsMenu->popup(btTools->mapToGlobal(QPoint(0, -FToolsMenu->sizeHint().height())));
    });
    // accept() ends in done(), so this button needs no saving code of its own.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // FLoading keeps cell changes made while LoadGrid fills the grid from counting as edits by the
    // user.
    connect(FModel, &ui::StringGridModel::cellEdited, this, [this] {
        if (!FLoading)
            FModified = true;
    });
    // Looks at the mark each time a cell is coloured, so no colour has to be stored or updated
    // when the mark changes. Heading rows are left out.
    FModel->setColorCallback([this](int row, int col, bool, ui::StringGridModel::Colors &colors) {
        if (col == ColBez && row >= FModel->fixedRows() && isActive(row))
            colors.background = kActive;
    });
    setupGrid();
}

// The order of the texts must follow the Col constants, because cells are filled by position here
// and in LoadGrid but read by constant elsewhere. Called again wherever the grid is resized.
void TfrmDLGFaecher::setHeaders()
{
    FModel->setRowCells(0, {QStringLiteral("-"), QStringLiteral("Kürzel"), QStringLiteral("Bezeichnung"),
                            QStringLiteral("Gruppe"), QStringLiteral("Note"), QStringLiteral("Text"),
                            QStringLiteral("GW"), QStringLiteral("Block"), QStringLiteral("Kurse"),
                            QStringLiteral("Datenfeld"), QStringLiteral("ID")});
}

void TfrmDLGFaecher::setupGrid()
{
    // One row means headings only; LoadGrid adds the data rows.
    FModel->setGridSize(1, ColCount);
    FModel->setFixed(1, 1);
    setHeaders();
    using E = ui::StringGridModel::Editor;
    // ColID gets no editor. Its value links a row to its record and is set by the code alone.
    for (int col : {ColKZ, ColBez, ColGW, ColBlock, ColKurse, ColDatenfeld})
        FModel->setColumnEditor(col, E::Line);
    FModel->setColumnEditor(ColGruppe, E::Combo, kGruppen);
    FModel->setColumnButton(ColKZ, QStringLiteral("btHilfeFachkuerzel"), QStringLiteral("Fachkürzel"), [this] {
        ShowMessageDialog(this, QStringLiteral("Fachkürzel"),
                          QStringLiteral("Jedes Fach muss ein eindeutiges Namenskürzel erhalten.<br><br>Die Kürzel können "
                                         "Sie selbst festlegen. Sie müssen allerdings mit den Namen übereinstimmen, die "
                                         "als Datenfelder in Listen und Zeugnisformularen verwendet werden.<br><br>"
                                         "<u>Beispiel:</u><br><br>Kürzel:  DE  (=Note Deutsch)<br>Datenfeld im "
                                         "Formular:   Note_DE<br><br>Kürzel:  Bemerkungen  (=Textfeld Bemerkungen)<br>"
                                         "Datenfeld im Formular:   Text_Bemerkungen"),
                          QStringLiteral("I"));
    });
    FModel->setColumnButton(ColKurse, QStringLiteral("btHilfeKurse"), QStringLiteral("Fachleistungskurse"), [this] {
        ShowMessageDialog(this, QStringLiteral("Fachleistungskurse"),
                          QStringLiteral("Falls das Fach in Fachleistungskursen unterrichtet wird,tragen Sie hier bitte "
                                         "die möglichen Kurse durch Komma getrennt ein.<br><br><u>Beispiel:</u><br><br>"
                                         "Eintrag:  A,B,C      (A-,B-,C-Kurs)"),
                          QStringLiteral("I"));
    });
    // Check cells hold the texts "1" and "0"; zeilenWerte compares with exactly "1".
    FModel->setColumnEditor(ColNote, E::Check);
    FModel->setColumnEditor(ColText, E::Check);
    const QList<QPair<int, int>> widths = {{ColFix, 15},  {ColKZ, 120},  {ColBez, 240}, {ColGruppe, 90},
                                           {ColNote, 45}, {ColText, 45}, {ColGW, 40},   {ColKurse, 80}};
    for (const auto &[col, w] : widths)
        sgFaecher->setGridColumnWidth(col, w);
    // Hidden, not dropped: Block and Datenfeld are loaded and written back unchanged, and ID is
    // needed to recognise the record when saving.
    for (int col : {ColBlock, ColDatenfeld, ColID})
        sgFaecher->setGridColumnHidden(col, true);
}

// The star is a mark on the name cell, not a text in the row. Code that moves or empties a row's
// cells has to treat the mark separately, as SortBy and DeleteRow do.
bool TfrmDLGFaecher::isActive(int row) const
{
    return FModel->mark(row, ColBez);
}

void TfrmDLGFaecher::setActive(int row, bool active)
{
    FModel->setMark(row, ColBez, active);
}

// Fills empty check cells with "0" and leaves existing values alone, so it can be called on a row
// that already has data.
void TfrmDLGFaecher::prepareRow(int row)
{
    for (int col : {ColNote, ColText})
        if (FModel->cell(row, col).isEmpty())
            FModel->setCell(row, col, QStringLiteral("0"));
}

bool TfrmDLGFaecher::execute()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbTitel->setText(QStringLiteral("Fächerliste bearbeiten"));
    lbTitel2->clear();
    FKategorie.clear();
    // Checked on each start, because the hooks can be set after the dialog object was created.
    acVorlage->setEnabled(bool(TemplateChooser));
    acDrucken->setEnabled(bool(PrintFaecherliste));
    LoadGrid();
    // True means that the window was accepted. It does not say that the list was stored, since the
    // user may have chosen to leave without saving.
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Button, Escape key and close box all pass through here. The conditions are tested from left to
// right: without a change there is no save, and without a failed save there is no question.
// Returning before QDialog::done keeps the window open with its contents.
void TfrmDLGFaecher::done(int r)
{
    // The close box saves too: only a change decides. When the save fails (a lost or
    // read-only database) the user may still leave, knowingly without saving.
    if (FModified && !SaveGrid() &&
        ShowQuestionDialog(this, QStringLiteral("Fächerliste nicht gespeichert"),
                           QStringLiteral("Die Änderungen an der Fächerliste konnten nicht gespeichert werden. "
                                          "Möchten Sie das Fenster ohne Speichern schließen?"),
                           QStringLiteral("Ohne Speichern schließen"), QStringLiteral("Zurück zur Liste")) != 1)
        return;
    QDialog::done(r);
}

void TfrmDLGFaecher::LoadGrid()
{
    // Stays set until the end of the method, so that neither the rows nor the spare row below
    // count as edits.
    FLoading = true;
    FModel->setGridSize(1, ColCount);
    setHeaders();
    // Must be emptied along with the grid; old entries would otherwise stand for records that are
    // no longer shown.
    FGeladen.clear();
    try {
        // Pos decides the order, and the name in German sorting decides between records with the
        // same Pos.
        db::Rows q = FDB.query(QStringLiteral("SELECT * FROM Faecher ORDER BY Pos, ") + FDB.dialect().germanOrder(QStringLiteral("Name")));
        while (q.next()) {
            // The row count before inserting is the index of the new last row: with headings only
            // it is 1, so the first record lands in row 1.
            const int r = FModel->gridRows();
            FModel->insertGridRow(r);
            FModel->setRowCells(
                r,
                {QString(), q.value(QStringLiteral("Name")).toString(),
                 q.value(QStringLiteral("Bezeichnung")).toString(),
                 q.value(QStringLiteral("Gruppe")).toString(),
                 q.value(QStringLiteral("MNotenfeld")).toBool() ? QStringLiteral("1") : QStringLiteral("0"),
                 q.value(QStringLiteral("MTextfeld")).toBool() ? QStringLiteral("1") : QStringLiteral("0"),
                 q.value(QStringLiteral("Wertung")).toString(), q.value(QStringLiteral("Block")).toString(),
                 q.value(QStringLiteral("Kursbezeichnungen")).toString(),
                 q.value(QStringLiteral("Datenfeld")).toString(), q.value(QStringLiteral("ID")).toString()});
            setActive(r, q.value(QStringLiteral("Aktiv")).toBool());
            // The snapshot comes from the same zeilenWerte that SaveGrid uses, so an untouched row
            // in the same place yields the same values again. It must be taken after setActive,
            // because the mark is one of those values. roh keeps the column contents as the table
            // delivered them, for example a Pos that differs from the row number.
            TZeileGeladen g{q.value(QStringLiteral("Name")).toString(), zeilenWerte(r), {}};
            for (auto it = g.werte.cbegin(); it != g.werte.cend(); ++it)
                g.roh.insert(it.key(), q.value(it.key()));
            FGeladen.insert(q.value(QStringLiteral("ID")).toInt(), g);
        }
    } catch (const db::Error &e) {
        // The method goes on after the message, so the grid still gets its minimum row and the
        // flags are reset.
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Fächerliste"), MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
    }
    // At least one data row always remains, because setCurrentCell below and the editing actions
    // expect row 1 to exist.
    if (FModel->gridRows() < 2)
        FModel->insertGridRow(1);
    prepareRow(FModel->gridRows() - 1);
    sgFaecher->setCurrentCell(1, ColKZ);
    sgFaecher->setFocus();
    // Both flags are reset last. Callers that want the freshly loaded list to count as changed
    // must set FModified afterwards, as LoadVorgabe does.
    FLoading = false;
    FModified = false;
}

bool TfrmDLGFaecher::SaveGrid()
{
    // The placeholders carry the names of the keys from zeilenWerte, plus two that are added at
    // the insert. A new key there needs its column and placeholder here.
    const QString insert = QStringLiteral(
        "INSERT INTO Faecher (Nummer, Name, Bezeichnung, Bemerkung, Auswahldaten, Gruppe, MTextfeld, "
        "MNotenfeld, "
        "MAnkreuzfeld, MEpochalfach, MKurse, Kursbezeichnungen, Wertung, Block, Art, Stufen, StufeV, StufeB, "
        "Datenfeld, Textbausteinkategorie, Aktiv, Pos) VALUES (0, :Name, :Bezeichnung, '', '', :Gruppe, "
        ":MTextfeld, "
        ":MNotenfeld, :MAnkreuzfeld, :MEpochalfach, :MKurse, :Kursbezeichnungen, :Wertung, :Block, 0, 0, 0, "
        "0, "
        ":Datenfeld, '', :Aktiv, :Pos)");
    // Maps a position in zeilen back to its grid row, since rows without a code are skipped. With
    // row 2 of three left blank, reihen is {1, 3} and position 1 means row 3.
    QList<int> reihen;
    QList<TGridZeile> zeilen;
    for (int r = 1; r < FModel->gridRows(); ++r) {
        const QString code = FModel->cell(r, ColKZ).trimmed();
        if (code.isEmpty())
            continue;
        reihen << r;
        // An empty ID cell turns into 0, which is how a row not yet stored is told from a loaded
        // one.
        zeilen << TGridZeile{FModel->cell(r, ColID).toInt(), code, zeilenWerte(r)};
    }
    TGridSpeicherung s;
    try {
        // The whole list is written in one transaction. A database error jumps to the handler
        // before commit(), which is why the message there can say that nothing was changed.
        db::Transaction t(FDB);
        s = GridZeilenSpeichern(FDB, QStringLiteral("Faecher"), zeilen, FGeladen, {QStringLiteral("Pos")},
                                [&](int i) {
            if (gProg)
                gProg->ShowWaitInfo(QStringLiteral("Fach ") + zeilen.at(i).name);
            // Works on a copy, so the two values the grid does not offer stay out of zeilen, which
            // is used again after the commit.
            db::Params p = zeilen.at(i).werte;
            p.insert(QStringLiteral("MAnkreuzfeld"), false);
            p.insert(QStringLiteral("MEpochalfach"), false);
            return int(FDB.insert(insert, p));
        });
        t.commit();
    } catch (const db::Error &e) {
        // The wait display goes first on this path too, before the message box opens.
        if (gProg)
            gProg->HideWaitInfo();
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Fächerliste"),
                          QStringLiteral("Die Fächerliste wurde nicht geändert.<br><br>") +
                              MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    if (gProg)
        gProg->HideWaitInfo();
    // Has its own handler because the data is already committed here: an error now concerns the
    // reading back and must not be reported as a failed save.
    try {
        GridGeladenNeu(FDB, QStringLiteral("Faecher"), zeilen, s, FGeladen);
    } catch (const db::Error &) {
        // Stored, but not read back: the list is read anew rather than compared with guesses.
        LoadGrid();
        // Leaves at once, because LoadGrid has rebuilt the rows and the indexes in reihen no
        // longer fit. FModified was already reset there.
        return s.vollstaendig();
    }
    // Deleted on another machine and unchanged here: the row leaves the list (from the bottom up).
    for (int i = zeilen.size() - 1; i >= 0; --i) {
        // Going from the bottom keeps the smaller indexes valid: with rows 2 and 5 to remove, 5
        // goes first and 2 is still the right row. The remaining rows get their ID written back,
        // so that a newly inserted subject is recognised as stored at the next save; an ID of 0 or
        // less leaves the cell empty.
        if (s.folge.at(i) == TZeileFolge::AnderswoGeloescht)
            FModel->removeGridRow(reihen.at(i));
        else
            FModel->setCell(reihen.at(i), ColID, s.ids.at(i) > 0 ? QString::number(s.ids.at(i)) : QString());
    }
    // Restores the rule from LoadGrid if the loop has removed the last data row.
    if (FModel->gridRows() < 2) {
        FModel->insertGridRow(1);
        prepareRow(1);
    }
    GridSpeicherungMelden(this, s);
    // FModified stays set when not everything was stored, so closing the window tries again.
    if (!s.vollstaendig())
        return false;
    FModified = false;
    return true;
}

// Turns a grid row into column values. The keys are column names of Faecher: LoadGrid reads the
// raw values under them and the insert uses them as placeholders.
QVariantMap TfrmDLGFaecher::zeilenWerte(int r) const
{
    // An empty or non-numeric weight counts as 1, while a typed 0 stays 0. toInt alone gives 0 in
    // both cases, hence the flag.
    bool ok = false;
    int wertung = FModel->cell(r, ColGW).trimmed().toInt(&ok);
    if (!ok)
        wertung = 1;
    // MKurse is not entered by the user but follows from this text: "A,B" sets it, a blank cell
    // clears it.
    const QString kurse = FModel->cell(r, ColKurse).trimmed();
    // Pos is the grid row itself, so inserting, deleting or sorting also changes the stored
    // position of other subjects. Gaps left by skipped blank rows do no harm to the order.
    return {{QStringLiteral("Name"), FModel->cell(r, ColKZ).trimmed()},
            {QStringLiteral("Bezeichnung"), FModel->cell(r, ColBez).trimmed()},
            {QStringLiteral("Gruppe"), FModel->cell(r, ColGruppe)},
            {QStringLiteral("MTextfeld"), FModel->cell(r, ColText) == QLatin1String("1")},
            {QStringLiteral("MNotenfeld"), FModel->cell(r, ColNote) == QLatin1String("1")},
            {QStringLiteral("MKurse"), !kurse.isEmpty()},
            {QStringLiteral("Kursbezeichnungen"), kurse},
            {QStringLiteral("Wertung"), wertung},
            {QStringLiteral("Block"), FModel->cell(r, ColBlock).trimmed().toInt()},
            {QStringLiteral("Datenfeld"), FModel->cell(r, ColDatenfeld)},
            {QStringLiteral("Aktiv"), isActive(r)},
            {QStringLiteral("Pos"), r}};
}

void TfrmDLGFaecher::AddRow()
{
    // The new row goes below the current one, and below row 1 if the headings or nothing is
    // current. The minimum with the row count limits the position to appending.
    const int r = std::max(1, sgFaecher->currentGridRow()) + 1;
    FModel->insertGridRow(std::min(r, FModel->gridRows()));
    // The count is read again after the insert. With four rows and row 3 current, r is 4, the grid
    // grows to five rows and the new one is row 4.
    const int at = std::min(r, FModel->gridRows() - 1);
    prepareRow(at);
    sgFaecher->setCurrentCell(at, ColKZ);
    FModified = true;
}

void TfrmDLGFaecher::DeleteRow()
{
    const int r = sgFaecher->currentGridRow();
    // Covers the heading row as well as the case that no cell is current.
    if (r < 1)
        return;
    // Two rows are the headings and one subject. That last subject is emptied instead of removed,
    // including its star, so that the grid keeps a row to type in.
    if (FModel->gridRows() <= 2) {
        FModel->setRowCells(r, {});
        setActive(r, false);
        prepareRow(r);
    } else {
        FModel->removeGridRow(r);
    }
    // The table is not touched yet. FGeladen still holds the record, so at the next save it is
    // handed over without a matching row.
    FModified = true;
}

void TfrmDLGFaecher::ToggleMark()
{
    const int r = sgFaecher->currentGridRow();
    if (r < 1)
        return;
    // The star is no typed cell text, so the change is recorded in FModified directly.
    setActive(r, !isActive(r));
    FModified = true;
}

// Sorting changes the stored order too, since zeilenWerte takes Pos from the row number.
void TfrmDLGFaecher::SortBy(int col)
{
    // The star has to travel with its row; the ID does so by itself because it is one of the
    // cells.
    struct Row {
        QStringList cells;
        bool active;
    };
    QList<Row> rows;
    for (int r = 1; r < FModel->gridRows(); ++r)
        rows.append({FModel->rowCells(r), isActive(r)});
    // Equal entries keep their present order. Sorting by name and then by code therefore leaves
    // subjects with the same code in name order.
    std::stable_sort(rows.begin(), rows.end(), [col](const Row &a, const Row &b) {
        return db::compareGerman(a.cells.value(col), b.cells.value(col)) < 0;
    });
    // Index 0 of the sorted list belongs in grid row 1, below the headings.
    for (int i = 0; i < rows.size(); ++i) {
        FModel->setRowCells(i + 1, rows.at(i).cells);
        setActive(i + 1, rows.at(i).active);
    }
    FModified = true;
}

void TfrmDLGFaecher::ClearMarks()
{
    for (int r = 1; r < FModel->gridRows(); ++r)
        setActive(r, false);
    FModified = true;
}

void TfrmDLGFaecher::ClearList()
{
    // Any answer other than the first button leaves the list as it is.
    if (ShowQuestionDialog(this, QStringLiteral("Auswahldaten"),
                           QStringLiteral("Möchten Sie die komplette Liste löschen?"), QStringLiteral("Ja"),
                           QStringLiteral("Nein")) != 1)
        return;
    // Keeps the headings and one row. What the resize leaves in row 1 is cleared explicitly, the
    // star included, because it is not part of the cell texts.
    FModel->setGridSize(2, ColCount);
    FModel->setRowCells(1, {});
    setActive(1, false);
    prepareRow(1);
    setHeaders();
    FModified = true;
}

void TfrmDLGFaecher::LoadVorgabe()
{
    if (ShowQuestionDialog(
            this, QStringLiteral("Auswahldaten"),
            QStringLiteral("Möchten Sie die eigene Liste löschen und die Musterfächerliste laden?"),
            QStringLiteral("Ja"), QStringLiteral("Nein")) != 1)
        return;
    // A negative result leaves the grid with its current contents, unsaved edits included.
    if (LoadFaecherVorgabe(FDB, QStringLiteral("TXT_VorgabeFAECHER")) < 0)
        return;
    // Reads the table again, so edits not yet saved are replaced by the rows found there.
    LoadGrid();
    // Must follow LoadGrid, which resets the flag; set before it, the mark would be lost and
    // closing would not save.
    FModified = true;
}

// Appends subjects for the field names of a form and returns how many rows were filled. Names that
// are no subject fields, or whose code is already listed, are passed over.
int TfrmDLGFaecher::AddFromFieldNames(const QStringList &names)
{
    int added = 0;
    for (const QString &full : names) {
        // Cuts off the scope behind the "@": "Note_DE@x" is treated as "Note_DE".
        const QString name = full.section(QLatin1Char('@'), 0, 0);
        QString code, label, gruppe;
        bool note = false;
        // Both prefixes are five characters long, hence mid(5). "Note_DE" gives code "DE", label
        // "Note DE" and group PF; "Text_DE" gives the same code with group TEXT.
        if (name.startsWith(QLatin1String("Note_"))) {
            code = name.mid(5);
            label = QStringLiteral("Note ") + code;
            gruppe = QStringLiteral("PF");
            note = true;
        } else if (name.startsWith(QLatin1String("Text_"))) {
            code = name.mid(5);
            label = QStringLiteral("Text ") + code;
            gruppe = QStringLiteral("TEXT");
        }
        // True for names with neither prefix and for a bare "Note_" or "Text_".
        if (code.isEmpty())
            continue;
        // The comparison respects letter case. Rows added in this run are found as well, so of
        // "Note_DE" and "Text_DE" in one form the first one wins.
        bool exists = false;
        for (int r = 0; r < FModel->gridRows() && !exists; ++r)
            exists = FModel->cell(r, ColKZ) == code;
        if (exists)
            continue;
        // A current row without a code is filled, otherwise a row is inserted below it. As the new
        // row then becomes the current one, the next subject follows beneath and the order of the
        // names is kept.
        int r = std::max(1, sgFaecher->currentGridRow());
        if (!FModel->cell(r, ColKZ).isEmpty()) {
            FModel->insertGridRow(r + 1);
            ++r;
        }
        // Note and text are opposites here, and the weight starts at 1. No ID is given, so the row
        // counts as new when saving.
        FModel->setRowCells(r,
                            {QString(), code, label, gruppe, note ? QStringLiteral("1") : QStringLiteral("0"),
                             note ? QStringLiteral("0") : QStringLiteral("1"), QStringLiteral("1")});
        // A reused blank row may still carry a star from before.
        setActive(r, false);
        sgFaecher->setCurrentCell(r, ColKZ);
        FModified = true;
        ++added;
    }
    ui::Presenter::instance().signal(QString());
    return added;
}

void TfrmDLGFaecher::FaecherAusZeugnisformular()
{
    if (!TemplateChooser)
        return;
    const QString file = TemplateChooser(this);
    // An empty name means that no form was chosen; this ends without a message.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QStringList names;
    // A count of 0 is reported as an unreadable form, and the grid stays unchanged.
    if (FileFieldNames(file, names) == 0) {
        ShowMessageDialog(this, QStringLiteral("Zeugnisformular kann nicht gelesen werden"), MsgText(file),
                          QStringLiteral("W"));
        return;
    }
    AddFromFieldNames(names);
}
