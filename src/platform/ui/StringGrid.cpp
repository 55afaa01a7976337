/*
 * Shows and edits a table of strings whose leading rows and columns can be fixed. The model keeps
 * every cell under grid coordinates that count the fixed ones; the table view sees only the rest,
 * so a view index is the grid number minus the fixed count. Fixed cells are painted by the headers
 * and the corner button, which follow fixedChanged and fixedTextChanged. What the user types,
 * picks or pastes goes through setData, which checks it and emits cellEdited, while setCell stores
 * without either. The view keeps widths, heights and hidden columns, and relayout applies them.
 */
#include "platform/ui/StringGrid.h"
#include "platform/ui/GridDelegates.h"
#include "platform/ui/GridPaint_p.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSet>

namespace ui {

// ---------------------------------------------------------------------------
// Painting helpers

QString gridpaint::drawText(QPainter *painter, const QRectF &rect, const QString &text, bool rotated,
                            Qt::Alignment align, bool fit)
{
    // The return value is the text as drawn: compared with the input it tells a caller whether the
    // text was cut short. A rotated text is drawn and returned whole.
    if (text.isEmpty())
        return text;
    painter->save();
    QString shown = text;
    if (rotated) {
        // Turn the cell so that its bottom edge becomes the text's left edge.
        painter->translate(rect.left(), rect.bottom());
        // After this turn x runs up the cell and y to the right, so width and height change
        // places: a cell 20 wide and 80 high gives the text 72 by 20, with 4 free at both ends.
        painter->rotate(-90);
        const QRectF turned(4, 0, rect.height() - 8, rect.width());
        painter->drawText(turned, int(Qt::AlignLeft | Qt::AlignVCenter), text);
    } else {
        QRectF inner = rect.adjusted(4, 1, -4, -1);
        if (fit && !text.contains(QLatin1Char('\n'))) {
            const QFontMetricsF normal(painter->font(), painter->device());
            QFont f = painter->font();
            // A font is sized in pixels or in points, and the other size reads -1; the steps below
            // must scale the one in use.
            const bool pixel = f.pixelSize() > 0;
            const qreal groesse = pixel ? f.pixelSize() : f.pointSizeF();
            // Tries the full size first, then 90 %, 80 % and so on down to half, each taken from
            // the original size. A text 100 wide in a cell of 75 passes 90 and 80 and stops at 70.
            for (qreal teil = 0.9; teil >= 0.5 && QFontMetricsF(f, painter->device()).horizontalAdvance(text) > inner.width();
                 teil -= 0.1) {
                if (pixel)
                    f.setPixelSize(std::max(1, qRound(groesse * teil)));
                else
                    f.setPointSizeF(groesse * teil);
            }
            painter->setFont(f);
            // Centred in its cell, a smaller text would stand higher than the other
            // cells of its row: lowered by half what it lost above the baseline over
            // what it lost below, it stands on their line.
            const QFontMetricsF klein(f, painter->device());
            // With ascent 12 and descent 4 against 9 and 3 the shift is (8 - 6) / 2 = 1 downwards.
            inner.translate(0, ((normal.ascent() - normal.descent()) - (klein.ascent() - klein.descent())) / 2);
        }
        // A text too wide even at half size is cut here, and so is one that was not to be shrunk.
        shown = fit ? QFontMetricsF(painter->font(), painter->device()).elidedText(text, Qt::ElideRight, inner.width())
                    : painter->fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width()));
        painter->drawText(inner, int(align | Qt::AlignVCenter) & ~int(Qt::AlignTop | Qt::AlignBottom), shown);
    }
    painter->restore();
    return shown;
}

QRectF gridpaint::drawSymbols(QPainter *painter, const QRectF &rect, const QList<QIcon> &symbols)
{
    // A cell less than 6 high leaves a size below 4: no symbols are drawn and the text keeps the
    // whole cell.
    const qreal size = std::min<qreal>(16, rect.height() - 2);
    if (symbols.isEmpty() || size < 4)
        return rect;
    // From the right edge leftwards, the first symbol outermost. In a cell 100 wide two symbols of
    // 16 move the edge from 98 to 80 and 62, and the text gets the 62 left over.
    qreal right = rect.right() - 2;
    for (const QIcon &symbol : symbols) {
        const QRectF box(right - size, rect.center().y() - size / 2, size, size);
        symbol.paint(painter, box.toAlignedRect());
        right -= size + 2;
    }
    return QRectF(rect.left(), rect.top(), std::max<qreal>(0, right - rect.left()), rect.height());
}

void gridpaint::drawCheck(QPainter *painter, const QRectF &rect, bool ticked, qreal size)
{
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter->save();
    painter->setBrush(Qt::white);
    painter->setPen(QPen(QColor(0x50, 0x5a, 0x66), size / 12));
    painter->drawRect(box);
    if (ticked) {
        painter->setPen(QPen(QColor(0x10, 0x20, 0x30), size / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[3] = {box.topLeft() + QPointF(size * 0.22, size * 0.52),
                                 box.topLeft() + QPointF(size * 0.42, size * 0.74),
                                 box.topLeft() + QPointF(size * 0.78, size * 0.28)};
        painter->drawPolyline(tick, 3);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------
// Model

StringGridModel::StringGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void StringGridModel::setGridSize(int rows, int cols)
{
    // The grid cannot become smaller than its fixed part, which keeps rowCount() and columnCount()
    // from going negative.
    rows = std::max(rows, m_fixedRows);
    cols = std::max(cols, m_fixedCols);
    // A new column count touches every row, so the model is reset and the view loses its current
    // cell and selection. A change of rows alone is reported as rows added or removed at the end,
    // and the view keeps both for the rows that stay.
    if (cols != m_cols) {
        beginResetModel();
        m_cols = cols;
        // Existing rows are widened or cut first, then missing rows are added, then surplus ones
        // dropped; all rows end with cols cells.
        for (auto &row : m_cells)
            row.resize(cols);
        while (gridRows() < rows)
            m_cells.append(QList<Cell>(cols));
        m_cells.resize(rows);
        endResetModel();
        Q_EMIT fixedChanged();
        return;
    }
    if (rows > gridRows()) {
        // The arguments are view rows, first and last included, and must be worked out before
        // m_cells grows. From 3 to 5 grid rows with one fixed row, view rows 2 and 3 are new.
        beginInsertRows({}, gridRows() - m_fixedRows, rows - 1 - m_fixedRows);
        while (gridRows() < rows)
            m_cells.append(QList<Cell>(m_cols));
        endInsertRows();
    } else if (rows < gridRows()) {
        beginRemoveRows({}, rows - m_fixedRows, gridRows() - 1 - m_fixedRows);
        m_cells.resize(rows);
        endRemoveRows();
    }
}

void StringGridModel::setFixed(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // Every view index shifts with the fixed counts, so only a reset describes the change. The
    // grid grows if it is smaller than the new fixed part; it is not cut.
    beginResetModel();
    m_fixedRows = rows;
    m_fixedCols = cols;
    if (cols > m_cols) {
        m_cols = cols;
        for (auto &row : m_cells)
            row.resize(cols);
    }
    while (gridRows() < rows)
        m_cells.append(QList<Cell>(m_cols));
    endResetModel();
    Q_EMIT fixedChanged();
}

QString StringGridModel::cell(int row, int col) const
{
    return valid(row, col) ? m_cells[row][col].text : QString();
}

void StringGridModel::announce(int row, int col, const QList<int> &roles)
{
    // A fixed cell has no model index. Above the data it belongs to a section of the horizontal
    // header, beside it to one of the vertical header; a corner cell belongs to neither and is
    // reported by fixedTextChanged alone.
    if (isFixedCell(row, col)) {
        if (row < m_fixedRows && col >= m_fixedCols)
            Q_EMIT headerDataChanged(Qt::Horizontal, col - m_fixedCols, col - m_fixedCols);
        if (col < m_fixedCols && row >= m_fixedRows)
            Q_EMIT headerDataChanged(Qt::Vertical, row - m_fixedRows, row - m_fixedRows);
        Q_EMIT fixedTextChanged(row, col);
        return;
    }
    const QModelIndex i = cellIndex(row, col);
    Q_EMIT dataChanged(i, i, roles);
}

void StringGridModel::setCell(int row, int col, const QString &text)
{
    // Rows and columns out of range are ignored, and an unchanged text sends no signal. The cell
    // need not be editable: this is the way for the program, not the user.
    if (!valid(row, col) || m_cells[row][col].text == text)
        return;
    m_cells[row][col].text = text;
    announce(row, col, {Qt::DisplayRole, Qt::EditRole});
}

QStringList StringGridModel::rowCells(int row) const
{
    QStringList texts;
    if (row < 0 || row >= gridRows())
        return texts;
    for (const Cell &c : m_cells[row])
        texts << c.text;
    return texts;
}

void StringGridModel::setRowCells(int row, const QStringList &cells)
{
    if (row < 0 || row >= gridRows())
        return;
    // value() gives an empty text past the end of the list, so a short list clears the remaining
    // cells and surplus texts are dropped.
    for (int col = 0; col < m_cols; ++col)
        m_cells[row][col].text = cells.value(col);
    // One signal covers the whole row; fixedTextChanged names column 0 in place of the row's
    // cells.
    if (row < m_fixedRows) {
        if (m_cols > m_fixedCols)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_cols - m_fixedCols - 1);
        Q_EMIT fixedTextChanged(row, 0);
        return;
    }
    if (m_fixedCols > 0) {
        Q_EMIT headerDataChanged(Qt::Vertical, row - m_fixedRows, row - m_fixedRows);
        Q_EMIT fixedTextChanged(row, 0);
    }
    if (m_cols > m_fixedCols)
        Q_EMIT dataChanged(cellIndex(row, m_fixedCols), cellIndex(row, m_cols - 1), {Qt::DisplayRole, Qt::EditRole});
}

void StringGridModel::insertGridRow(int row)
{
    // A row number inside the fixed part inserts the first data row, one past the end appends.
    row = std::clamp(row, m_fixedRows, gridRows());
    beginInsertRows({}, row - m_fixedRows, row - m_fixedRows);
    m_cells.insert(row, QList<Cell>(m_cols));
    endInsertRows();
}

void StringGridModel::removeGridRow(int row)
{
    if (row < m_fixedRows || row >= gridRows())
        return;
    beginRemoveRows({}, row - m_fixedRows, row - m_fixedRows);
    m_cells.removeAt(row);
    endRemoveRows();
}

void StringGridModel::clearDataRows()
{
    setGridSize(m_fixedRows, m_cols);
}

bool StringGridModel::mark(int row, int col) const
{
    return valid(row, col) && m_cells[row][col].mark != 0;
}

void StringGridModel::setMark(int row, int col, bool marked)
{
    // A plain mark is the value 1 with colour; setMarkValue can also store other numbers and leave
    // the cell uncoloured.
    setMarkValue(row, col, marked ? 1 : 0, true);
}

int StringGridModel::markValue(int row, int col) const
{
    return valid(row, col) ? m_cells[row][col].mark : 0;
}

void StringGridModel::setMarkValue(int row, int col, int value, bool coloured)
{
    if (!valid(row, col))
        return;
    Cell &c = m_cells[row][col];
    // Value 0 counts as uncoloured whatever the caller passes, so clearing a mark also takes its
    // colour away and clearing twice sends no second signal.
    if (c.mark == value && c.colouredMark == (coloured && value != 0))
        return;
    c.mark = value;
    c.colouredMark = coloured && value != 0;
    announce(row, col, {MarkRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

void StringGridModel::clearMarks()
{
    for (int row = 0; row < gridRows(); ++row)
        for (int col = 0; col < m_cols; ++col)
            setMarkValue(row, col, 0);
}

bool StringGridModel::isCellEditable(int row, int col) const
{
    // The column must have an editor; the callback can then refuse single cells. flags, setData
    // and pasteText follow this answer.
    if (!valid(row, col) || isFixedCell(row, col) || columnEditor(col) == Editor::None)
        return false;
    return !m_editable || m_editable(row, col);
}

bool StringGridModel::isEntryRow(int row) const
{
    if (row < m_fixedRows || row >= gridRows())
        return false;
    // Without a callback every data row takes entries. Cursor moves, the Enter step and pasting
    // look for rows accepted here.
    return !m_entryRow || m_entryRow(row);
}

void StringGridModel::setDisplayCallback(DisplayCallback callback)
{
    m_display = std::move(callback);
    // An empty table has no last cell to name. Fixed cells show the callback's text as well, hence
    // fixedChanged too.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    Q_EMIT fixedChanged();
}

QString StringGridModel::displayText(int row, int col, bool printing) const
{
    const QString text = cell(row, col);
    // The callback changes what is shown or printed; the stored text stays, and editing and
    // copying work on that.
    return m_display ? m_display(row, col, text, printing) : text;
}

void StringGridModel::setColumnButton(int col, const QString &name, const QString &hint, std::function<void()> clicked)
{
    // Keeps the editor and choices of the column. No signal is needed because the button is read
    // when an editor opens.
    m_edits[col].button = ColumnButton{name, hint, std::move(clicked)};
}

StringGridModel::ColumnButton StringGridModel::columnButton(int col) const
{
    return m_edits.value(col).button;
}

void StringGridModel::setColumnEditor(int col, Editor editor, const QStringList &choices)
{
    // The button is carried over, so setColumnEditor and setColumnButton can be called in either
    // order.
    m_edits[col] = ColumnEdit{editor, choices, m_edits.value(col).button};
    if (rowCount() > 0 && col >= m_fixedCols && col < m_cols)
        Q_EMIT dataChanged(cellIndex(m_fixedRows, col), cellIndex(gridRows() - 1, col));
}

StringGridModel::Editor StringGridModel::columnEditor(int col) const
{
    return m_edits.value(col).editor;
}

QStringList StringGridModel::columnChoices(int col) const
{
    return m_edits.value(col).choices;
}

void StringGridModel::setFixedRowRotated(int row, bool rotated)
{
    if (rotated)
        m_rotatedRows.insert(row);
    else
        m_rotatedRows.remove(row);
    Q_EMIT fixedChanged();
}

bool StringGridModel::isFixedRowRotated(int row) const
{
    // A row may be noted as rotated before it is fixed; it counts only while it is.
    return row < m_fixedRows && m_rotatedRows.contains(row);
}

void StringGridModel::setColorCallback(ColorCallback callback)
{
    m_colors = std::move(callback);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole});
    Q_EMIT fixedChanged();
}

StringGridModel::Colors StringGridModel::cellColors(int row, int col, bool printing) const
{
    // Three layers, the later ones winning: defaults for fixed or printed cells, the mark's
    // background, then the callback, which gets the result so far and may change it.
    Colors colors;
    if (isFixedCell(row, col)) {
        colors.background = gridpaint::kFixedBack;
        colors.text = gridpaint::kFixedText;
    } else if (printing) {
        colors.background = Qt::white;
        colors.text = Qt::black;
    }
    if (valid(row, col) && m_cells[row][col].colouredMark)
        colors.background = gridpaint::kMarkBack;
    if (m_colors)
        m_colors(row, col, printing, colors);
    return colors;
}

QModelIndex StringGridModel::cellIndex(int row, int col) const
{
    if (isFixedCell(row, col) || !valid(row, col))
        return {};
    return index(row - m_fixedRows, col - m_fixedCols);
}

int StringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : gridRows() - m_fixedRows;
}

int StringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols - m_fixedCols;
}

QVariant StringGridModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes of other models and those out of range before m_cells is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = gridRow(index);
    const int col = gridCol(index);
    const Cell &c = m_cells[row][col];
    switch (role) {
    case Qt::DisplayRole:
        return columnEditor(col) == Editor::Check ? QVariant() : QVariant(displayText(row, col, false));
    case Qt::EditRole:
        return c.text;
    case Qt::BackgroundRole: {
        const QColor back = cellColors(row, col, false).background;
        return back.isValid() ? QVariant(QBrush(back)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor text = cellColors(row, col, false).text;
        return text.isValid() ? QVariant(QBrush(text)) : QVariant();
    }
    case Qt::FontRole: {
        const Colors colors = cellColors(row, col, false);
        // Only set when the callback asks for something: the delegate fills what this font leaves
        // open, such as the family, from the view's font.
        if (!colors.bold && colors.pointSize <= 0)
            return {};
        QFont font;
        font.setBold(colors.bold);
        if (colors.pointSize > 0)
            font.setPointSizeF(colors.pointSize);
        return font;
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment align = cellColors(row, col, false).alignment;
        return align ? QVariant(int(align)) : QVariant();
    }
    case MarkRole:
        return c.mark;
    default:
        return {};
    }
}

bool StringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Editors and pasteText both end here, so the checks hold for either. True also covers a text
    // that was already there; cellEdited is emitted only for a real change.
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = gridRow(index);
    const int col = gridCol(index);
    QString text = value.toString();
    if (!isCellEditable(row, col))
        return false;
    switch (columnEditor(col)) {
    case Editor::None:
        return false;
    case Editor::Check:
        // Whatever came in is stored as 1 or 0, so a check column holds one form however the value
        // was written.
        text = isTicked(value) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Editor::Combo:
        if (!text.isEmpty() && !columnChoices(col).contains(text))
            return false;
        break;
    case Editor::Line:
    case Editor::EditableCombo: break;
    }
    if (m_cells[row][col].text != text) {
        m_cells[row][col].text = text;
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        Q_EMIT cellEdited(row, col);
    }
    return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isCellEditable(gridRow(index), gridCol(index)))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    QStringList parts;
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount())
            return {};
        for (int r = 0; r < m_fixedRows; ++r)
            parts << cell(r, section + m_fixedCols);
    } else {
        if (section >= rowCount())
            return {};
        if (m_fixedCols == 0)
            return section + 1;
        for (int c = 0; c < m_fixedCols; ++c)
            parts << cell(section + m_fixedRows, c);
    }
    // Empty parts go first, so that no double spaces arise: Length, an empty text and mm give
    // Length mm.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------
// Headers: they paint the fixed rows (horizontal) and fixed columns (vertical).

class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, StringGrid *grid) : QHeaderView(orientation, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionsMovable(false);
    }

    // The header's depth is the sum of the fixed rows' heights (or the fixed
    // columns' widths); the table reads nothing else of it. The base class would
    // measure the text of every section again after each change of a width, which
    // cost more than the rest of laying out a wide grid.
    QSize sizeHint() const override
    {
        // A rotated row's height still depends on its texts, through fixedRowHeight; repaintFixed
        // has the table measure again when they change.
        const StringGridModel *m = m_grid->grid();
        if (orientation() == Qt::Horizontal) {
            int h = 0;
            for (int r = 0; r < m->fixedRows(); ++r)
                h += m_grid->fixedRowHeight(r);
            return {defaultSectionSize(), h};
        }
        int w = 0;
        for (int c = 0; c < m->fixedCols(); ++c)
            w += m_grid->gridColumnWidth(c);
        return {w, defaultSectionSize()};
    }

    // Paints the fixed cells of one section; also used for the corner.
    static void paintCell(QPainter *p, const StringGrid *grid, const QRect &rect, int row, int col)
    {
        // Order matters: the background first, then the lines on it, then the symbols, which take
        // their room at the right before the text gets what is left.
        const StringGridModel *m = grid->grid();
        const StringGridModel::Colors colors = m->cellColors(row, col, false);
        p->save();
        p->fillRect(rect, colors.background.isValid() ? colors.background : gridpaint::kFixedBack);
        p->setPen(gridpaint::kLine);
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->setPen(colors.text.isValid() ? colors.text : gridpaint::kFixedText);
        if (colors.pointSize > 0 || colors.bold) {
            QFont font = p->font();
            if (colors.pointSize > 0)
                font.setPointSizeF(colors.pointSize);
            font.setBold(colors.bold);
            p->setFont(font);
        }
        const QRectF textRect = gridpaint::drawSymbols(p, QRectF(rect), colors.symbols);
        gridpaint::drawText(p, textRect, m->displayText(row, col, false), m->isFixedRowRotated(row),
                            colors.alignment ? colors.alignment : Qt::AlignLeft | Qt::AlignVCenter);
        p->restore();
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        const StringGridModel *m = m_grid->grid();
        p->save();
        // fixedRowHeight measures rotated texts with the header's font, so they must be painted
        // with it.
        p->setFont(font());
        if (orientation() == Qt::Horizontal) {
            int y = rect.top();
            for (int r = 0; r < m->fixedRows(); ++r) {
                const int h = m_grid->fixedRowHeight(r);
                paintCell(p, m_grid, QRect(rect.left(), y, rect.width(), h), r, logicalIndex + m->fixedCols());
                y += h;
            }
        } else {
            int x = rect.left();
            for (int c = 0; c < m->fixedCols(); ++c) {
                const int w = m_grid->gridColumnWidth(c);
                paintCell(p, m_grid, QRect(x, rect.top(), w, rect.height()), logicalIndex + m->fixedRows(), c);
                x += w;
            }
        }
        p->restore();
    }

private:
    StringGrid *m_grid;
};

// ---------------------------------------------------------------------------
// Delegate: per-column editors, check boxes.

namespace {

// Picks the editor by column. Check columns go to CheckBoxDelegate; the others call
// QStyledItemDelegate directly and bypass it.
class StringGridDelegate : public CheckBoxDelegate {
public:
    using CheckBoxDelegate::CheckBoxDelegate;

    static StringGridModel::Editor editorOf(const QModelIndex &index)
    {
        // An index of some other model counts as having no editor; createEditor relies on that,
        // since it uses its cast pointer only for the other kinds.
        auto *m = qobject_cast<const StringGridModel *>(index.model());
        return m ? m->columnEditor(m->gridCol(index)) : StringGridModel::Editor::None;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (editorOf(index) == StringGridModel::Editor::Check)
            CheckBoxDelegate::paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *m = static_cast<const StringGridModel *>(index.model());
        switch (editorOf(index)) {
        case StringGridModel::Editor::Line: {
            auto *edit = new QLineEdit(parent);
            edit->setFrame(false);
            if (const StringGridModel::ColumnButton knopf = m->columnButton(m->gridCol(index)); knopf.clicked) {
                QAction *a = edit->addAction(QIcon::fromTheme(QStringLiteral("help-about")), QLineEdit::TrailingPosition);
                a->setObjectName(knopf.name);
                a->setToolTip(knopf.hint);
                connect(a, &QAction::triggered, edit, knopf.clicked);
            }
            return edit;
        }
        case StringGridModel::Editor::Combo:
        case StringGridModel::Editor::EditableCombo: {
            auto *combo = new QComboBox(parent);
            combo->addItems(m->columnChoices(m->gridCol(index)));
            combo->setEditable(editorOf(index) == StringGridModel::Editor::EditableCombo);
            combo->setFrame(false);
            // Picking a choice is the whole edit.
            auto *self = const_cast<StringGridDelegate *>(this);
            // activated comes only from the user, not from setCurrentIndex in setEditorData. The
            // commit must come first, while the combo box still holds the choice; closing without
            // a hint keeps closeEditor below from taking it for Enter.
            connect(combo, &QComboBox::activated, self, [self, combo] {
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo);
            });
            return combo;
        }
        case StringGridModel::Editor::Check:
        case StringGridModel::Editor::None: break;
        }
        Q_UNUSED(option);
        return nullptr;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // A text that is not among the choices gives index -1; an editable box then gets it
            // back as its edit text.
            combo->setCurrentIndex(combo->findText(text));
            if (combo->isEditable())
                combo->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (editorOf(index) == StringGridModel::Editor::Check)
            return CheckBoxDelegate::editorEvent(event, model, option, index);
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// View

StringGrid::StringGrid(QWidget *parent) : QTableView(parent), m_model(new StringGridModel(this))
{
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(m_model);
    setItemDelegate(new StringGridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #dde3ea; }"));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(0xcf, 0xe2, 0xf6));
    pal.setColor(QPalette::HighlightedText, QColor(0x10, 0x20, 0x30));
    setPalette(pal);

    // The corner button is of a private Qt class, so it is found by its class name. eventFilter
    // then paints the fixed cells into it.
    for (QAbstractButton *button : findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (button->metaObject()->className() == QByteArray("QTableCornerButton")) {
            m_corner = button;
            m_corner->installEventFilter(this);
        }

    connect(m_model, &StringGridModel::fixedChanged, this, &StringGrid::relayout);
    connect(m_model, &StringGridModel::fixedTextChanged, this, [this](int row, int) { repaintFixed(row); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &StringGrid::relayout);
    relayout();
}

void StringGrid::relayout()
{
    horizontalHeader()->setVisible(m_model->fixedRows() > 0);
    verticalHeader()->setVisible(m_model->fixedCols() > 0);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // Widths and hidden columns are stored by grid column, so a setting stays with its column when
    // the fixed count changes: column 3 is section 2 with one fixed column and section 1 with two.
    for (int col = m_model->fixedCols(); col < m_model->gridCols(); ++col) {
        const int section = col - m_model->fixedCols();
        if (m_colWidths.contains(col))
            setColumnWidth(section, m_colWidths.value(col));
        setColumnHidden(section, m_hiddenCols.contains(col));
    }
    updateGeometries();
    repaintFixed(-1);
}

void StringGrid::repaintFixed(int row)
{
    // Only a rotated row's height depends on its texts: the header's depth is
    // measured again; widths and hidden columns stay as they are.
    if (m_model->isFixedRowRotated(row))
        updateGeometries();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (m_corner)
        m_corner->update();
}

void StringGrid::setGridColumnWidth(int col, int width)
{
    m_colWidths[col] = width;
    relayout();
}

void StringGrid::setGridColumnWidths(const QHash<int, int> &widths)
{
    // Merges with the widths set before, the new ones winning, and lays out once for the whole
    // set.
    m_colWidths.insert(widths);
    relayout();
}

int StringGrid::gridColumnWidth(int col) const
{
    // A fixed column has no section, so its width comes from the stored value or 64. The others
    // ask the header and so include what the user dragged.
    if (col < m_model->fixedCols())
        return m_colWidths.value(col, 64);
    return columnWidth(col - m_model->fixedCols());
}

void StringGrid::setFixedRowHeight(int row, int height)
{
    m_fixedRowHeights[row] = height;
    relayout();
}

int StringGrid::fixedRowHeight(int row) const
{
    int height = m_fixedRowHeights.value(row, m_rowHeight);
    // A turned text needs its length as height: with a set height of 24 and a longest text of 70
    // the row becomes 82 high. Of the 12 added, 8 are the margins drawText leaves.
    if (m_model->isFixedRowRotated(row)) {
        const QFontMetrics fm(horizontalHeader()->font());
        for (int col = 0; col < m_model->gridCols(); ++col)
            height = std::max(height, fm.horizontalAdvance(m_model->cell(row, col)) + 12);
    }
    return height;
}

void StringGrid::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    relayout();
}

void StringGrid::setGridColumnHidden(int col, bool hidden)
{
    if (col < m_model->fixedCols())
        return;  // fixed columns always show
    if (hidden)
        m_hiddenCols.insert(col);
    else
        m_hiddenCols.remove(col);
    relayout();
}

bool StringGrid::isGridColumnHidden(int col) const
{
    return m_hiddenCols.contains(col) && col >= m_model->fixedCols();
}

void StringGrid::setGridRowHidden(int row, bool hidden)
{
    // Row hiding is kept by the table alone; relayout does not set it again as it does for
    // columns.
    if (row >= m_model->fixedRows())
        setRowHidden(row - m_model->fixedRows(), hidden);
}

bool StringGrid::isGridRowHidden(int row) const
{
    return row >= m_model->fixedRows() && isRowHidden(row - m_model->fixedRows());
}

void StringGrid::setZoom(qreal factor)
{
    if (factor <= 0)
        factor = 1;
    // The unscaled font is saved when the zoom leaves 1, and scaling starts from it each time: 10
    // pt goes to 15 at 1.5 and then to 20 at 2, not 30.
    if (m_zoom == 1 && factor != 1)
        m_baseFont = font();
    const QFont base = m_zoom == 1 ? font() : m_baseFont;
    m_zoom = factor;
    QFont f = base;
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        f.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    setFont(f);
    horizontalHeader()->setFont(f);
    verticalHeader()->setFont(f);
    setDefaultRowHeight(qMax(8, QFontMetrics(f).height() + 8));
}

int StringGrid::nextEntryRow(int row, int step) const
{
    // Starts beside row, so row itself is not returned, and skips hidden rows. A step of 0 would
    // not end.
    for (int r = row + step; r >= m_model->fixedRows() && r < m_model->gridRows(); r += step)
        if (m_model->isEntryRow(r) && !isGridRowHidden(r))
            return r;
    return -1;
}

void StringGrid::moveByEnter()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    int row = m_model->gridRow(current);
    // Near the end of the grid the cursor goes as far as there are entry rows: with a step of 3
    // and one row left it moves by one.
    for (int i = 0; i < m_enterStep; ++i) {
        const int next = nextEntryRow(row, 1);
        if (next < 0)
            break;
        row = next;
    }
    if (row != m_model->gridRow(current))
        setCurrentCell(row, m_model->gridCol(current));
}

QModelIndex StringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    if (!target.isValid() || m_model->isEntryRow(m_model->gridRow(target)))
        return target;
    // A row shown under another one is passed over in the direction of the move,
    // or, at the end of the grid, the way back.
    const bool upwards = cursorAction == MoveUp || cursorAction == MovePageUp || cursorAction == MovePrevious ||
                         cursorAction == MoveHome;
    // Down from row 4 onto a passed-over row 5 goes on to 6. With no entry row below, the search
    // turns round and finds 4 again, so the cursor stays.
    const int row = m_model->gridRow(target);
    int entry = nextEntryRow(row, upwards ? -1 : 1);
    if (entry < 0)
        entry = nextEntryRow(row, upwards ? 1 : -1);
    if (entry < 0)
        return currentIndex();
    return m_model->cellIndex(entry, m_model->gridCol(target));
}

bool StringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    // closeEditor compares this with the current cell to tell Enter from a move elsewhere.
    if (opened)
        m_editIndex = index;
    return opened;
}

void StringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate closes with SubmitModelCache when Enter committed the edit; the view
    // closes with the same hint when the cursor went to another row (arrow key, click),
    // and then the cursor is already where it belongs.
    const bool byEnter = hint == QAbstractItemDelegate::SubmitModelCache && m_enterStep > 0 &&
                         m_editIndex.isValid() && m_editIndex == currentIndex();
    m_editIndex = QPersistentModelIndex();
    // With NoHint the base class just closes the editor, and the step follows once it is gone.
    // With m_enterStep 0 Enter keeps the table's own handling.
    QTableView::closeEditor(editor, byEnter ? QAbstractItemDelegate::NoHint : hint);
    if (byEnter)
        moveByEnter();
}

void StringGrid::commitEdit()
{
    if (state() != EditingState)
        return;
    // For the cell being edited indexWidget returns its editor. Closing goes past the override
    // above, so the cursor stays where it is.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int StringGrid::currentGridRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_model->gridRow(i) : -1;
}

int StringGrid::currentGridCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_model->gridCol(i) : -1;
}

void StringGrid::setCurrentCell(int row, int col)
{
    setCurrentIndex(m_model->cellIndex(row, col));
}

QString StringGrid::selectedText() const
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    if (cells.isEmpty())
        return {};
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex &i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QList<QStringList> rows;
    // Copies the rectangle around the selection as stored text, hidden columns left out, so that
    // pasteText can put it back into the same visible columns.
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = left; c <= right; ++c)
            if (!isColumnHidden(c))
                line << m_model->index(r, c).data(Qt::EditRole).toString();
        rows << line;
    }
    return toTabText(rows);
}

void StringGrid::copyToClipboard() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

int StringGrid::pasteText(const QString &text, int *refused)
{
    // The return value counts cells whose text changed, notPut those that found no place or were
    // refused; a cell that already had the text counts in neither.
    int notPut = 0;
    int changed = 0;
    const QModelIndex start = currentIndex();
    const QList<QStringList> rows = fromTabText(text);
    const int startRow = start.isValid() ? m_model->gridRow(start) : -1;
    // A start outside the entry rows refuses the whole text rather than looking for another row.
    if (!start.isValid() || !m_model->isEntryRow(startRow)) {
        for (const QStringList &line : rows)
            notPut += int(line.size());
        if (refused)
            *refused = notPut;
        if (start.isValid() && !rows.isEmpty())
            refuseEntry(startRow, m_model->gridCol(start));
        return 0;
    }
    QList<int> columns;  // visible columns from the current one to the right
    for (int c = start.column(); c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            columns << c;
    int row = startRow;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &line = rows.at(r);
        // The first line goes into the current row, the others into the entry rows after it. With
        // two entry rows left below, four lines of 2 cells fill three rows and add 2 to notPut;
        // once at -1 the row stays there.
        if (r > 0)
            row = row < 0 ? -1 : nextEntryRow(row, 1);
        if (row < 0) {
            notPut += int(line.size());
            continue;
        }
        for (int k = 0; k < line.size(); ++k) {
            if (k >= columns.size()) {
                ++notPut;
                continue;
            }
            const QModelIndex target = m_model->cellIndex(row, m_model->fixedCols() + columns.at(k));
            if (!(target.flags() & Qt::ItemIsEditable)) {
                ++notPut;
                continue;
            }
            // Compared by what is stored afterwards, since setData may rewrite the text and also
            // returns true when nothing changes.
            const QString before = target.data(Qt::EditRole).toString();
            if (!m_model->setData(target, line.at(k)))
                ++notPut;
            else if (target.data(Qt::EditRole).toString() != before)
                ++changed;
        }
    }
    if (refused)
        *refused = notPut;
    return changed;
}

int StringGrid::pasteFromClipboard(int *refused)
{
    return pasteText(QApplication::clipboard()->text(), refused);
}

void StringGrid::refuseEntry(int row, int col)
{
    QApplication::beep();
    Q_EMIT entryRefused(row, col);
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    // The order counts: copy, paste and the Enter step come before the check for refused keys, and
    // what none of them takes goes to the table.
    if (event == QKeySequence::Copy) {
        copyToClipboard();
        event->accept();
        return;
    }
    if (event == QKeySequence::Paste) {
        int refused = 0;
        pasteFromClipboard(&refused);
        if (refused > 0)
            QApplication::beep();
        event->accept();
        return;
    }
    // While an editor is open Enter ends the edit and closeEditor makes the step.
    if (m_enterStep > 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        moveByEnter();
        event->accept();
        return;
    }
    // A key typed on a cell of an edited column that this cell refuses would otherwise
    // jump to a row beginning with that letter, and the next key would land there.
    const QModelIndex current = currentIndex();
    const QString typed = event->text();
    // Keys with Ctrl, Alt or Meta are left to shortcuts. A column without any editor keeps the
    // table's search by first letter.
    if (state() != EditingState && current.isValid() && !typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        m_model->columnEditor(m_model->gridCol(current)) != StringGridModel::Editor::None &&
        !(current.flags() & Qt::ItemIsEditable)) {
        refuseEntry(m_model->gridRow(current), m_model->gridCol(current));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool StringGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The headers do not reach the corner where fixed rows and columns cross, so its cells are
    // painted here with the same heights and widths. Returning true keeps the button from painting
    // over them.
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter p(m_corner);
        p.setFont(horizontalHeader()->font());
        int y = 0;
        for (int r = 0; r < m_model->fixedRows(); ++r) {
            const int h = fixedRowHeight(r);
            int x = 0;
            for (int c = 0; c < m_model->fixedCols(); ++c) {
                const int w = gridColumnWidth(c);
                GridHeader::paintCell(&p, this, QRect(x, y, w, h), r, c);
                x += w;
            }
            y += h;
        }
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Tab-separated text

QString toTabText(const QList<QStringList> &rows)
{
    QStringList lines;
    // A cell with a tab, a line break or a quote is put in quotes and its own quotes are doubled:
    // a"b becomes "a""b". fromTabText reads the same form.
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
                cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('"'))) {
                QString quoted = cell;
                quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
                cells << QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                cells << cell;
            }
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QList<QStringList> fromTabText(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // quoted is true between an opening quote and its closing one, where tabs and line breaks
    // belong to the cell. cellStarted is true from the first character or opening quote of a cell.
    bool quoted = false;
    bool cellStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += ch;
            }
            continue;
        }
        // A quote opens a quoted part only at the start of a cell; in 5"x it is an ordinary
        // character.
        if (ch == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (ch == QLatin1Char('\t')) {
            row << cell;
            cell.clear();
            cellStarted = false;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // CR LF counts as one line break, CR or LF alone as well.
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            cellStarted = false;
        } else {
            cell += ch;
            cellStarted = true;
        }
    }
    // A text that ends with a line break adds no empty row, while one that ends with a tab gets an
    // empty last cell.
    if (cellStarted || !row.isEmpty())  // a last line without its line break
        rows << (row << cell);
    return rows;
}

}  // namespace ui
