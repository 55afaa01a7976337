#pragma once
// Pieces for record grids (QTableView over any model, SQL models included):
// a check-box column that toggles in place, a column of symbols drawn from the
// row's state, and the common look (30 px rows, alternating bands).

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

// True for true, non-zero numbers and the texts "1", "true", "t", "y", "j", "yes", "ja" (any case).
bool isTicked(const QVariant &value);

// Paints a centred check box for the cell's value and toggles it with a click or
// Space, but only when the model lets the cell be edited and the delegate is not
// read-only. Writes back in the kind it read: texts "Y"/"N" stay letters, other
// texts become "1"/"0", everything else a bool.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CheckBoxDelegate(QObject *parent = nullptr);

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Paints just the box, centred in rect (shared with the string grid and its printing).
    static void paintBox(QPainter *painter, const QRect &rect, bool ticked, bool enabled, const QWidget *widget);
    static QVariant toggled(const QVariant &value);

private:
    bool m_readOnly = false;
};

// One picture in a symbol cell: x >= 0 is the distance from the cell's left edge,
// x < 0 places the picture's left edge -x pixels before the right edge.
struct CellSymbol {
    QIcon icon;
    int x = 1;
};

// Paints the symbols that the source gives for a cell (16 x 16, vertically centred).
class SymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Source = std::function<QList<CellSymbol>(const QModelIndex &)>;
    explicit SymbolDelegate(Source source, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override;

private:
    Source m_source;
};

// The look of the program's record grids: 30 px rows, 24 px header, alternating
// bands, whole-row selection, no editing by typing, vertical scroll bar only;
// stretchColumn (when >= 0) takes the remaining width.
void setupRecordGrid(QTableView *view, int stretchColumn = -1);

}  // namespace ui
