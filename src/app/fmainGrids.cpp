/*
 * Loads table rows into the two record grids and keeps them in step with the class choice boxes. A
 * class choice becomes a condition with bound values, the model joins it with its fields and order
 * into one SELECT, and reload() copies the result into memory, from which the views paint. The
 * setters for connection, condition and order read nothing, so a reload() must follow them. Row
 * numbers do not survive a reload, so RefreshDBGrids finds the current rows again by record ID.
 * Ticking column M is the one edit, and it reaches the database before the copy in memory.
 */
#include "app/fmainGrids.h"

#include "app/fmain.h"
#include "core/ZLProg.h"
#include "platform/ui/Icons.h"

#include "core/DataRecords.h"
#include "platform/ui/GridDelegates.h"
#include "records/fGruppen.h"

#include <QDate>
#include <QComboBox>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QMimeData>
#include <QSqlQuery>
#include <algorithm>

// Builds two lists: m_fields, the columns to SELECT, and m_fieldOfColumn, which maps a grid column
// to its position in them. For the pupil grid the fields start ID, M, Name, Vorname, SNR, so the
// grid columns M, Name and SNR map to 1, 2 and 4.
TRecordGridModel::TRecordGridModel(const QString &table, const QList<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(RecordTable(table)), m_columns(columns)
{
    // ID has to stay at position 0, because idAt() and rowOfId() read the first value of a row
    // without looking it up.
    m_fields << QStringLiteral("ID");
    for (const Column &c : m_columns) {
        // The symbol column has no field. It maps to -1, so data() returns nothing for it and its
        // delegate draws from other fields.
        if (c.field.isEmpty()) {
            m_fieldOfColumn << -1;
            continue;
        }
        // A field already selected is reused: the report-card grid's own ID column maps to
        // position 0 and is not selected twice.
        if (!m_fields.contains(c.field))
            m_fields << c.field;
        m_fieldOfColumn << int(m_fields.indexOf(c.field));
        if (c.kind == Kind::NameVorname && !m_fields.contains(QStringLiteral("Vorname")))
            m_fields << QStringLiteral("Vorname");
    }
    // The symbol column looks these flags up by name, so they are selected even when no grid
    // column shows them. MDruck is asked for only from table Zeugnisse.
    for (const char *extra : {"MLock", "NV", "MDruck"})
        if (!m_fields.contains(QLatin1String(extra)) &&
            (m_table == QLatin1String("Zeugnisse") || qstrcmp(extra, "MDruck") != 0))
            m_fields << QLatin1String(extra);
    for (const QString &f : std::as_const(m_fields))
        db::Dialect::identifier(f); // fixed names only
}

// Returns a grid column, which is not the position in m_fields: Vorname is selected but has no
// column, so it gives -1.
int TRecordGridModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field)
            return i;
    return -1;
}

// Stores the pointer without taking ownership. Rows already read stay visible until the next
// reload().
void TRecordGridModel::setConnection(db::Connection *connection)
{
    m_connection = connection;
}

// The placeholders in the condition and the names in params must match, as ":Klasse" and "Klasse"
// do. An empty condition selects every row.
void TRecordGridModel::setCondition(const QString &where, const db::Params &params)
{
    m_where = where;
    m_params = params;
}

void TRecordGridModel::setOrderBy(const QString &orderBy)
{
    m_orderBy = orderBy;
}

// With the class choice "5a" and the order "Name" the pupil list gets "SELECT ID, M, Name, ...
// FROM Schueler WHERE Klasse = :Klasse ORDER BY Name, ID". The class itself stays in m_params and
// never enters the text.
QString TRecordGridModel::selectSql() const
{
    QString sql = QStringLiteral("SELECT ") + m_fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    // ID as the last sort key gives pupils of equal name a fixed order, so they do not swap places
    // between reloads.
    sql += QStringLiteral(" ORDER BY ") + (m_orderBy.isEmpty() ? QStringLiteral("ID") : m_orderBy + QStringLiteral(", ID"));
    return sql;
}

void TRecordGridModel::reload()
{
    // The rows are collected aside first. If the query throws, the old rows stay and no model
    // reset has been started that would be left without its end.
    QVector<QVector<QVariant>> rows;
    if (m_connection) {
        db::Rows q = m_connection->query(selectSql(), m_params);
        const int n = int(m_fields.size());
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            rows << std::move(row);
        }
    }
    // A reset makes the views drop their current index and selection, so callers that want to keep
    // the row must remember its ID beforehand.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TRecordGridModel::idAt(int row) const
{
    // Accepts any row number, including the -1 of a view without a current index, and answers -1
    // when there is no such row.
    return row >= 0 && row < m_rows.size() ? m_rows[row][0].toInt() : -1;
}

int TRecordGridModel::rowOfId(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i][0].toInt() == id)
            return i;
    return -1;
}

// Works for every selected field, whether or not a grid column shows it. An unknown field or row
// gives an invalid QVariant, which reads as an empty text or 0.
QVariant TRecordGridModel::value(int row, const QString &field) const
{
    const int f = int(m_fields.indexOf(field));
    if (row < 0 || row >= m_rows.size() || f < 0)
        return {};
    return m_rows[row][f];
}

int TRecordGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TRecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TRecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Column &c = m_columns[index.column()];
    const int f = m_fieldOfColumn[index.column()];
    if (f < 0)
        return {};
    const QVariant &v = m_rows[index.row()][f];
    // Tick columns answer with a bool for display and editing alike; the check box delegate set in
    // buildGrid() paints it.
    if (c.kind == Kind::Check) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ui::isTicked(v);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (c.kind) {
    case Kind::Date: {
        // A stored 2010-03-07 shows as "07.03.2010"; a missing or unreadable date shows as an
        // empty cell.
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case Kind::NameVorname: {
        const QString vorname = value(index.row(), QStringLiteral("Vorname")).toString();
        return v.toString() + QStringLiteral(", ") + vorname;
    }
    case Kind::Nummer:
        return v.toInt() > 0 ? v : QVariant();
    default:
        return v;
    }
}

QVariant TRecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return {};
    // A column without a heading of its own is headed by its field ("M", "Stufe").
    const Column &c = m_columns[section];
    return c.header.isEmpty() ? c.field : c.header;
}

void TRecordGridModel::setHeaderText(int column, const QString &text)
{
    // An unchanged text returns early, so the views are not told to repaint the header for
    // nothing.
    if (column < 0 || column >= m_columns.size() || m_columns[column].header == text)
        return;
    m_columns[column].header = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// setData() relies on these flags: taking the editable flag away here also blocks the write to the
// database.
Qt::ItemFlags TRecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_writable && m_columns[index.column()].field == QLatin1String("M"))
        f |= Qt::ItemIsEditable;
    if (dragsPupils())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

bool TRecordGridModel::dragsPupils() const
{
    return m_table == QLatin1String("Schueler");
}

QStringList TRecordGridModel::mimeTypes() const
{
    return dragsPupils() ? QStringList{QString::fromLatin1(kPupilMimeType)} : QStringList();
}

Qt::DropActions TRecordGridModel::supportedDragActions() const
{
    // Dragging copies, so a drop elsewhere never asks this list to remove the pupil's row.
    return dragsPupils() ? Qt::CopyAction : Qt::IgnoreAction;
}

// Writes the pupil IDs as decimal numbers, each ended by a line feed: rows with the IDs 12 and 7
// give "12\n7\n". The caller owns the returned object; nullptr means there is nothing to drag.
QMimeData *TRecordGridModel::mimeData(const QModelIndexList &indexes) const
{
    if (!dragsPupils())
        return nullptr;
    // The pupils of the dragged rows, each once, in grid order.
    QList<int> rows;
    // The view passes one index per selected cell, so a fully selected row arrives once for each
    // of its columns.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QByteArray ids;
    for (int row : std::as_const(rows)) {
        const int id = idAt(row);
        if (id > 0)
            ids += QByteArray::number(id) + '\n';
    }
    if (ids.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kPupilMimeType), ids);
    return data;
}

// Writes the mark through DSSetMark and touches the copy in memory only when exactly one record
// was changed. On false the cell keeps its old value.
bool TRecordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_connection)
        return false;
    const bool mark = ui::isTicked(value);
    if (DSSetMark(*m_connection, m_table, idAt(index.row()), mark) != 1)
        return false;
    m_rows[index.row()][m_fieldOfColumn[index.column()]] = mark;
    Q_EMIT dataChanged(index, index);
    return true;
}

// The order matters to other code: the symbol column must be last, where buildGrid() puts its
// delegate, and Name must be column 1, which the window makes current when it restores a row.
// Columns of width 0 are hidden but still selected.
QList<TRecordGridModel::Column> SchuelerGridColumns()
{
    using K = TRecordGridModel::Kind;
    return {
        {QStringLiteral("M"), QString(), 32, K::Check},
        {QStringLiteral("Name"), QStringLiteral("Name, Vorname"), 328, K::NameVorname},
        {QStringLiteral("SNR"), QStringLiteral("SNR"), 70, K::Nummer},
        {QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtstag"), 85, K::Date},
        {QStringLiteral("Geschlecht"), QStringLiteral("G"), 32, K::Text},
        {QStringLiteral("Schulform"), QStringLiteral("SF"), 70, K::Text},
        {QStringLiteral("Stufe"), QString(), 41, K::Text},
        {QStringLiteral("Klasse"), QStringLiteral("Klasse"), 85, K::Text},
        {QStringLiteral("NV"), QString(), 0, K::Check},
        {QStringLiteral("Schulempfehlung"), QStringLiteral("SE"), 45, K::Text},
        {QStringLiteral("Abschluss"), QString(), 63, K::Text},
        {QStringLiteral("MLock"), QString(), 0, K::Check},
        {QString(), QStringLiteral("BM"), 36, K::Symbols},
    };
}

// Follows the same layout rules as the pupil columns: Name at 1, symbols last. The hidden ID
// column keeps the report card's ID reachable as a column.
QList<TRecordGridModel::Column> ZeugnisGridColumns()
{
    using K = TRecordGridModel::Kind;
    return {
        {QStringLiteral("M"), QString(), 32, K::Check},
        {QStringLiteral("Name"), QStringLiteral("Zeugnis für (Name, Vorname)"), 277, K::NameVorname},
        {QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtstag"), 85, K::Date},
        {QStringLiteral("Geschlecht"), QStringLiteral("G"), 28, K::Text},
        {QStringLiteral("SchuelerNr"), QStringLiteral("SNR"), 69, K::Nummer},
        {QStringLiteral("ID"), QStringLiteral("ZID"), 0, K::Text},
        {QStringLiteral("Schuljahr"), QStringLiteral("Schuljahr"), 75, K::Text},
        {QStringLiteral("Halbjahr"), QStringLiteral("HJ"), 29, K::Text},
        {QStringLiteral("Schulform"), QStringLiteral("SF"), 65, K::Text},
        {QStringLiteral("Stufe"), QString(), 44, K::Text},
        {QStringLiteral("Klasse"), QStringLiteral("Klasse"), 65, K::Text},
        {QStringLiteral("Formulartyp"), QString(), 0, K::Text},
        {QStringLiteral("MLock"), QString(), 0, K::Check},
        {QStringLiteral("MDruck"), QStringLiteral("MDruck"), 0, K::Check},
        {QString(), QStringLiteral("BM"), 36, K::Symbols},
    };
}

// Sets condition and order but reads nothing; the caller runs reload(). Without a connection the
// order is built with no dialect.
void SetZeugnisAuswahl(TRecordGridModel &model, const QString &schuljahr, int halbjahr, const QString &klasse,
                       const QString &indexSetting)
{
    const TSQLCondition w = ZeugnisAuswahlCondition(schuljahr, halbjahr, klasse);
    model.setCondition(w.sql, w.params);
    model.setOrderBy(ZeugnisAuswahlOrder(indexSetting, model.connection() ? &model.connection()->dialect() : nullptr).orderBy);
}

TKlassenFilter KlassenFilter(const QString &choice)
{
    if (choice.isEmpty())
        return {};
    // In SQL a comparison with NULL is not true, so without COALESCE the pupils whose Klasse is
    // NULL would vanish from the list.
    if (choice == kKlassenwahlAlle)
        return {QStringLiteral("COALESCE(Klasse, '') <> :KlasseAB"),
                {{QStringLiteral("KlasseAB"), QStringLiteral("<AB>")}}};
    if (choice == kKlassenwahlMarkiert)
        return {QStringLiteral("M = 1"), {}};
    // Any other text is taken as a class name: "7b" gives "Klasse = :Klasse" with "7b" bound. A
    // class called "<M>" could not be chosen, as the fixed entries are tested first.
    return {QStringLiteral("Klasse = :Klasse"), {{QStringLiteral("Klasse"), choice}}};
}

// ------------------------------------------------------------------ the main window's grids

QTableView *TfrmMain::buildGrid(const QString &name, TRecordGridModel *model)
{
    // Wires one view to its model. FZeugnisse must already be set when the report-card grid is
    // built, because comparing with it decides the symbols and the command of a double click.
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setModel(model);
    const auto &cols = model->gridColumns();
    int nameColumn = model->columnOf(QStringLiteral("Name"));
    ui::setupRecordGrid(grid, nameColumn);
    auto *checks = new ui::CheckBoxDelegate(grid);
    for (int i = 0; i < cols.size(); ++i) {
        // The name column's width is not applied here; that column is handed to setupRecordGrid()
        // instead.
        if (cols[i].width == 0)
            grid->setColumnHidden(i, true);
        else if (i != nameColumn)
            grid->setColumnWidth(i, cols[i].width);
        if (cols[i].kind == TRecordGridModel::Kind::Check)
            grid->setItemDelegateForColumn(i, checks);
    }
    const bool reportCards = model == FZeugnisse;
    // The symbols are looked up at each painting, so a changed lock or print flag shows after a
    // reload without touching the delegate. The model must live as long as the grid.
    auto *symbols = new ui::SymbolDelegate(
        [model, reportCards](const QModelIndex &index) {
            QList<ui::CellSymbol> list;
            if (ui::isTicked(model->value(index.row(), QStringLiteral("MLock"))))
                list << ui::CellSymbol{ui::themeIcon(QStringLiteral("object-locked")), 1};
            const QString second = reportCards ? QStringLiteral("MDruck") : QStringLiteral("NV");
            if (ui::isTicked(model->value(index.row(), second)))
                list << ui::CellSymbol{ui::themeIcon(reportCards ? QStringLiteral("document-print")
                                                                 : QStringLiteral("emblem-important")),
                                       reportCards ? -18 : -17};
            return list;
        },
        grid);
    // Set after the loop and by position, so a column added behind the symbol column would get
    // this delegate instead.
    grid->setItemDelegateForColumn(int(cols.size()) - 1, symbols);
    // Double click or Enter opens the pupil's data window or the report card.
    connect(grid, &QAbstractItemView::activated, this, [this, reportCards] {
        runCommand(reportCards ? QStringLiteral("acZeugnis") : QStringLiteral("acDatenblatt"));
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // FMarkMenu is read when the menu is requested, so it may be created after the grid. The point
    // is in viewport coordinates, hence the mapping through the viewport.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &p) { FMarkMenu->popup(grid->viewport()->mapToGlobal(p)); });
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

bool TfrmMain::isSchuelerSheet() const
{
    return FPages->currentWidget() && FPages->currentWidget()->objectName() == QLatin1String("tbsSchueler");
}

// The class shown in the choice box of the open sheet. Any sheet but the report cards answers with
// the pupil box, whereas currentModel() falls back to the report cards.
QString TfrmMain::GezeigteKlasse() const
{
    if (!FLink || !FLink->connection())
        return QString();
    const bool zeugnisse = FPages->currentWidget() && FPages->currentWidget()->objectName() == QLatin1String("tbsZeugnis");
    return (zeugnisse ? FKlasseZeugnis : FKlasseSchueler)->currentText();
}

TRecordGridModel *TfrmMain::currentModel() const
{
    return isSchuelerSheet() ? FSchueler : FZeugnisse;
}

QTableView *TfrmMain::currentGrid() const
{
    return isSchuelerSheet() ? FGridSchueler : FGridZeugnisse;
}

// Takes the connection anew each time, so the list empties itself once the school is closed. The
// class comes from FKlassenFilter, not from the box.
void TfrmMain::reloadSchueler()
{
    const TKlassenFilter f = KlassenFilter(FKlassenFilter);
    FSchueler->setConnection(FLink ? FLink->connection() : nullptr);
    FSchueler->setCondition(f.where, f.params);
    FSchueler->setOrderBy(FLink ? FLink->pupilOrderBy() : QString());
    FSchueler->reload();
}

void TfrmMain::reloadZeugnisse()
{
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    FZeugnisse->setConnection(c);
    // Without a connection the old condition may stay, since reload() then yields no rows anyway.
    if (c) {
        const TMainDataLink::School s = FLink->school();
        SetZeugnisAuswahl(*FZeugnisse, s.schuljahr, s.halbjahr, FKlasseZeugnis->currentText(), FLink->indexSetting());
    }
    FZeugnisse->reload();
}

int TfrmMain::ListZeugnisse()
{
    reloadZeugnisse();
    return FZeugnisse->rowCount();
}

void TfrmMain::RefreshDBGrids()
{
    if (gProg && gProg->DBOpen) {
        // Remember the IDs before reading again: a pupil with ID 42 in row 3 may be in row 5
        // afterwards, or filtered out, in which case no row is made current.
        const int schueler = FSchueler->idAt(FGridSchueler->currentIndex().row());
        const int zeugnis = FZeugnisse->idAt(FGridZeugnisse->currentIndex().row());
        reloadSchueler();
        reloadZeugnisse();
        // Keep the current rows.
        if (int row = FSchueler->rowOfId(schueler); row >= 0)
            FGridSchueler->setCurrentIndex(FSchueler->index(row, 1));
        if (int row = FZeugnisse->rowOfId(zeugnis); row >= 0)
            FGridZeugnisse->setCurrentIndex(FZeugnisse->index(row, 1));
    }
    update();
}

// Refills both class boxes from the database. With reset the pupil box goes back to "<Alle>"; the
// report-card box keeps its class whenever it still exists.
void TfrmMain::FillKlassenListen(bool reset)
{
    if (!gProg || gProg->FDataBase.isEmpty())
        return;
    db::Connection *c = FLink ? FLink->connection() : nullptr;
    if (!c)
        return;
    auto fill = [](QComboBox *box, const QStringList &classes, bool keep) {
        const QString previous = box->currentText();
        // Clearing and refilling would otherwise fire the box's change signals and reload the
        // grids with passing values.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(QStringList{kKlassenwahlAlle, kKlassenwahlMarkiert} + classes);
        const int found = keep ? box->findText(previous) : -1;
        // With the entries <Alle>, <M>, 5a, 5b a previous "5b" is found at 3 and kept. If 5b is
        // gone, findText gives -1 and the box falls back to entry 0.
        box->setCurrentIndex(found >= 1 ? found : 0);
    };
    try {
        QStringList classes;
        db::Rows q =
            c->query(QStringLiteral(
                         "SELECT Klasse FROM Schueler WHERE COALESCE(Klasse, '') <> '' GROUP BY Klasse ORDER BY ") +
                     c->dialect().germanOrder(QStringLiteral("Klasse")));
        while (q.next())
            classes << q.value(0).toString();
        fill(FKlasseSchueler, classes, !reset);
    } catch (const db::Error &e) {
        // After an error the pupil box keeps its former entries, and the report-card box is still
        // filled.
        ShowPlainMessage(e.message());
    }
    const TMainDataLink::School s = FLink->school();
    // Read before the refill, since fill() may change the text and the comparison below needs the
    // old one.
    const QString zeugnisKlasse = FKlasseZeugnis->currentText();
    fill(FKlasseZeugnis, SetKlassenMitZeugnis(*c, s.schuljahr, s.halbjahr), true);
    // A box whose class is gone now reads "<Alle>": its grid must show the same, never
    // the pupils of a class the box no longer offers.
    bool neu = false;
    // An empty filter means an unfiltered list and is left alone, although the box then reads
    // "<Alle>".
    if (FKlasseSchueler->currentText() != FKlassenFilter && !FKlassenFilter.isEmpty()) {
        FKlassenFilter = FKlasseSchueler->currentText();
        reloadSchueler();
        neu = true;
    }
    if (FKlasseZeugnis->currentText() != zeugnisKlasse) {
        reloadZeugnisse();
        neu = true;
    }
    if (neu)
        RefreshView();
}

void TfrmMain::SetKlassenFilter(const QString &choice)
{
    // Stored even without an open school, so the next reloadSchueler() uses it.
    FKlassenFilter = choice;
    if (FLink && FLink->connection()) {
        FGridSchueler->setUpdatesEnabled(false);
        reloadSchueler();
        FGridSchueler->setUpdatesEnabled(true);
    }
    if (isSchuelerSheet() && FGridSchueler->isVisible())
        FGridSchueler->setFocus();
    RefreshView();
}

// Restores the choices of an earlier session or view. The class comes first, because the pupil can
// be found only among the rows that class has loaded. A class no longer in its box leaves that
// choice as it is.
void TfrmMain::wiederherstellen(const QString &klasse, const QString &zeugnisKlasse, int schueler)
{
    if (!FLink || !FLink->connection())
        return;
    const int k = FKlasseSchueler->findText(klasse);
    if (k >= 0) {
        const QSignalBlocker block(FKlasseSchueler);
        FKlasseSchueler->setCurrentIndex(k);
        // The box's signals are blocked, so the filter has to be set by hand.
        SetKlassenFilter(klasse);
    }
    const int z = FKlasseZeugnis->findText(zeugnisKlasse);
    if (z >= 0 && z != FKlasseZeugnis->currentIndex()) {
        const QSignalBlocker block(FKlasseZeugnis);
        FKlasseZeugnis->setCurrentIndex(z);
        reloadZeugnisse();
    }
    const int row = schueler > 0 ? FSchueler->rowOfId(schueler) : -1;
    if (row >= 0)
        FGridSchueler->setCurrentIndex(FSchueler->index(row, 1));
}
