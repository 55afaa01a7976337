#pragma once
// A grid of texts with fixed (frozen) header rows and columns, like the program's
// list and table windows use. All coordinates of the public API are grid
// coordinates (row, column) that include the fixed rows and columns: row 0 is
// the first header row when there is one. The Qt model behind it exposes only
// the data cells; the fixed cells are painted by the grid's own headers.

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <functional>

namespace ui {

class StringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { MarkRole = Qt::UserRole + 1 };
    // Combo offers its choices only; EditableCombo offers them and takes any text.
    enum class Editor { None, Line, Combo, Check, EditableCombo };
    struct Colors {
        QColor background;  // invalid: the default
        QColor text;
        bool bold = false;
        Qt::Alignment alignment = {};  // empty: the default (left, vertically centred)
        qreal pointSize = 0;           // 0: the grid's font size
        // Small symbols at the right edge of a fixed cell, the first one rightmost.
        QList<QIcon> symbols;
    };
    // Called for every cell painted on screen (printing false) or paper (printing true);
    // the colours come in with the defaults (marked cells, fixed cells) and may be changed.
    using ColorCallback = std::function<void(int row, int col, bool printing, Colors &colors)>;
    // Whether a data cell whose column has an editor may be edited now.
    using EditCallback = std::function<bool(int row, int col)>;
    // The text shown for a cell on screen or paper (the stored text stays).
    using DisplayCallback = std::function<QString(int row, int col, const QString &text, bool printing)>;
    // Whether a data row is a row of its own (see setEntryRowCallback).
    using RowCallback = std::function<bool(int row)>;

    explicit StringGridModel(QObject *parent = nullptr);

    // Size in grid cells, fixed cells included. Existing texts are kept.
    void setGridSize(int rows, int cols);
    int gridRows() const { return int(m_cells.size()); }
    int gridCols() const { return m_cols; }
    void setFixed(int rows, int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    QStringList rowCells(int row) const;
    void setRowCells(int row, const QStringList &cells);  // missing cells become empty
    void insertGridRow(int row);  // a data row; row == gridRows() appends
    void removeGridRow(int row);
    // Removes every data row, keeping the fixed rows.
    void clearDataRows();

    // A cell's mark is a number; 0 is unmarked. Marked cells get the mark colour
    // unless their mark is a plain tag (setMarkValue with coloured false).
    bool mark(int row, int col) const;
    void setMark(int row, int col, bool marked);
    int markValue(int row, int col) const;
    void setMarkValue(int row, int col, int value, bool coloured = false);
    void clearMarks();

    // How a data column is edited; None (the default) leaves it read-only.
    // Check columns hold "1" (ticked) or "0".
    void setColumnEditor(int col, Editor editor, const QStringList &choices = {});
    Editor columnEditor(int col) const;
    QStringList columnChoices(int col) const;
    // A button at the right end of a Line column's editor (a help, say); clicked
    // is called when it is pressed. The button's action carries the name.
    void setColumnButton(int col, const QString &name, const QString &hint, std::function<void()> clicked);
    struct ColumnButton {
        QString name;
        QString hint;
        std::function<void()> clicked;
    };
    ColumnButton columnButton(int col) const;

    // Texts of a fixed row drawn turned by 90 degrees (reading upwards).
    void setFixedRowRotated(int row, bool rotated);
    bool isFixedRowRotated(int row) const;

    void setColorCallback(ColorCallback callback);
    Colors cellColors(int row, int col, bool printing) const;
    void setEditCallback(EditCallback callback) { m_editable = std::move(callback); }
    bool isCellEditable(int row, int col) const;
    // Rows that stand for a record of their own (a pupil's card) as against rows shown
    // under one of them (the half-year before). Up, Down, Enter and pasted lines go from
    // one such row to the next; unset, every data row is one.
    void setEntryRowCallback(RowCallback callback) { m_entryRow = std::move(callback); }
    bool isEntryRow(int row) const;
    void setDisplayCallback(DisplayCallback callback);
    QString displayText(int row, int col, bool printing) const;

    QModelIndex cellIndex(int row, int col) const;  // invalid for fixed cells
    int gridRow(const QModelIndex &index) const { return index.row() + m_fixedRows; }
    int gridCol(const QModelIndex &index) const { return index.column() + m_fixedCols; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A cell was changed by the user (editor, check box, paste), not by setCell.
    void cellEdited(int row, int col);
    // The fixed layout changed (sizes, rotation, colours): the grid lays out its headers.
    void fixedChanged();
    // The text of a fixed cell changed: the grid repaints its headers.
    void fixedTextChanged(int row, int col);

private:
    struct Cell {
        QString text;
        int mark = 0;
        bool colouredMark = false;
    };
    struct ColumnEdit {
        Editor editor = Editor::None;
        QStringList choices;
        ColumnButton button;
    };
    bool valid(int row, int col) const { return row >= 0 && col >= 0 && row < gridRows() && col < m_cols; }
    void announce(int row, int col, const QList<int> &roles);

    QList<QList<Cell>> m_cells;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    QHash<int, ColumnEdit> m_edits;
    QSet<int> m_rotatedRows;
    ColorCallback m_colors;
    EditCallback m_editable;
    RowCallback m_entryRow;
    DisplayCallback m_display;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);

    StringGridModel *grid() const { return m_model; }
    using QTableView::edit;

    // Widths of grid columns (fixed ones included) and heights of fixed rows, in pixels.
    void setGridColumnWidth(int col, int width);
    void setGridColumnWidths(const QHash<int, int> &widths);  // by grid column, laid out once
    int gridColumnWidth(int col) const;
    void setFixedRowHeight(int row, int height);
    int fixedRowHeight(int row) const;  // rotated rows grow to their longest text
    void setDefaultRowHeight(int height);
    int defaultRowHeight() const { return m_rowHeight; }

    // Hides a data column (fixed columns always show).
    void setGridColumnHidden(int col, bool hidden);
    bool isGridColumnHidden(int col) const;
    // Hides a data row (height 0); printing leaves it out too.
    void setGridRowHidden(int row, bool hidden);
    bool isGridRowHidden(int row) const;

    // Enter (also when it commits an edit) moves the cursor this many entry rows down; 0: Enter does not move.
    void setEnterStep(int rows) { m_enterStep = rows; }
    // Scales the grid's font and row heights; 1 is the normal size.
    void setZoom(qreal factor);
    qreal zoom() const { return m_zoom; }

    // Commits and closes an open cell editor (before saving or printing).
    void commitEdit();

    int currentGridRow() const;  // -1 without a current cell
    int currentGridCol() const;
    void setCurrentCell(int row, int col);

    // Clipboard as tab-separated text: the rectangle around the selected cells
    // (hidden columns left out); paste starts at the current cell, puts line after
    // line into the entry rows that follow (hidden ones left out) and fills only
    // editable cells; a line that meets a row that takes nothing is used up there,
    // so no value moves on to the next record. Returns the number of cells changed;
    // refused counts the values not put in (read-only cells, beyond the grid).
    QString selectedText() const;
    void copyToClipboard() const;
    int pasteText(const QString &text, int *refused = nullptr);
    int pasteFromClipboard(int *refused = nullptr);

    // A typed key that the cell does not take: a beep and entryRefused, so the key
    // is never lost without a sign. The grid calls it for cells of edited columns.
    void refuseEntry(int row, int col);

Q_SIGNALS:
    void entryRefused(int row, int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void relayout();
    void moveByEnter();
    // The next visible entry row from row in direction step (+1 down, -1 up); -1 when none.
    int nextEntryRow(int row, int step) const;
    void repaintFixed(int row);
    friend class GridHeader;

    StringGridModel *m_model;
    QHash<int, int> m_colWidths;  // by grid column
    QSet<int> m_hiddenCols;       // grid columns
    QHash<int, int> m_fixedRowHeights;
    int m_rowHeight = 24;
    int m_enterStep = 0;
    QPersistentModelIndex m_editIndex;  // the cell whose editor is open
    qreal m_zoom = 1;
    QFont m_baseFont;
    QWidget *m_corner = nullptr;
};

// Tab-separated text: cells with tabs, line breaks or quotes are quoted, quotes doubled.
QString toTabText(const QList<QStringList> &rows);
QList<QStringList> fromTabText(const QString &text);

}  // namespace ui
