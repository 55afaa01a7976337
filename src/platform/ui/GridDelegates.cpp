/*
 * Draws and toggles check boxes in table cells, paints rows of small icons in others, and gives
 * record tables their common look. Both delegates let the style draw the empty cell first, so
 * selection and row colours stay, and then paint their own content on top. A tick is read, drawn
 * and flipped through the same pair of functions, isTicked() and toggled(), so what the user sees
 * and what goes back to the model agree.
 */
#include "platform/ui/GridDelegates.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace ui {

bool isTicked(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Text needs its own test because QVariant::toBool() takes nearly any non-empty text as true,
    // even "N". Here whatever is not listed counts as unticked: the text "2" is false, while the
    // number 2 is true below.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("t") ||
               text == QLatin1String("y") || text == QLatin1String("j") || text == QLatin1String("yes") ||
               text == QLatin1String("ja");
    }
    return value.toBool();
}

// ---------------------------------------------------------------------------

CheckBoxDelegate::CheckBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void CheckBoxDelegate::paintBox(QPainter *painter, const QRect &rect, bool ticked, bool enabled, const QWidget *widget)
{
    // Without a widget the application's style supplies the look and the box size.
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.state = (ticked ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    // Centres the box: an indicator 16 wide in a cell 30 wide starts 7 pixels from the left edge.
    box.rect = QRect(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// Returns the opposite state in the form the column already uses, so a text column keeps holding
// text. "n" becomes "Y", "ja" becomes "0" and then "1", and empty text becomes "1". Values that
// are not QString, including an invalid one, yield a bool.
QVariant CheckBoxDelegate::toggled(const QVariant &value)
{
    const bool next = !isTicked(value);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
            return next ? QStringLiteral("Y") : QStringLiteral("N");
        return next ? QStringLiteral("1") : QStringLiteral("0");
    }
    return next;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    // A model that also supplies a check state would otherwise get a second box from the style.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // Uses the conditions under which editorEvent() accepts input, so a box that cannot be toggled
    // is drawn disabled.
    const bool enabled = !m_readOnly && (index.flags() & Qt::ItemIsEditable) && (option.state & QStyle::State_Enabled);
    paintBox(painter, option.rect, isTicked(index.data(Qt::EditRole)), enabled, opt.widget);
}

QWidget *CheckBoxDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;  // toggled in place
}

// Toggles the cell straight in the model, without an editor. Returning false leaves the event to
// the view, for example to select the row.
bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const Qt::ItemFlags flags = index.flags();
    if (m_readOnly || !(flags & Qt::ItemIsEditable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The whole cell reacts, not just the box; a button released outside the cell changes
        // nothing.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true;  // each release toggles; the double click itself adds nothing
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // Reads the edit role, as paint() does. The model has the last word: when it refuses the
    // value, the result is false and the tick stays.
    return model->setData(index, toggled(index.data(Qt::EditRole)), Qt::EditRole);
}

// ---------------------------------------------------------------------------

SymbolDelegate::SymbolDelegate(Source source, QObject *parent) : QStyledItemDelegate(parent), m_source(std::move(source))
{
}

void SymbolDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // Without a source the cell stays an empty background.
    if (!m_source)
        return;
    const QRect r = option.rect;
    const int top = r.top() + (r.height() - 16) / 2;
    for (const CellSymbol &symbol : m_source(index)) {
        // A negative x counts from the right edge. QRect::right() is the last pixel inside, hence
        // the + 1: in a cell from 0 to 99, x = -20 puts the icon at 80 to 95.
        const int left = symbol.x >= 0 ? r.left() + symbol.x : r.right() + 1 + symbol.x;
        symbol.icon.paint(painter, QRect(left, top, 16, 16));
    }
}

QWidget *SymbolDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No editor opens over the symbols, whatever edit triggers the view has.
    return nullptr;
}

// ---------------------------------------------------------------------------

void setupRecordGrid(QTableView *view, int stretchColumn)
{
    view->setAlternatingRowColors(true);
    // palette() returns a copy, so the changed colours take effect only through setPalette()
    // below.
    QPalette pal = view->palette();
    pal.setColor(QPalette::AlternateBase, QColor(0xf1, 0xf5, 0xf9));
    pal.setColor(QPalette::Highlight, QColor(0xcf, 0xe2, 0xf6));
    pal.setColor(QPalette::HighlightedText, QColor(0x10, 0x20, 0x30));
    view->setPalette(pal);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops the view from opening editors; CheckBoxDelegate still toggles, since it works through
    // editorEvent().
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setWordWrap(false);
    view->setShowGrid(true);
    view->setStyleSheet(QStringLiteral("QTableView { gridline-color: #dde3ea; }"));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows of 30 pixels leave 7 above and below a symbol of 16.
    view->verticalHeader()->setDefaultSectionSize(30);
    view->verticalHeader()->setMinimumSectionSize(30);
    view->horizontalHeader()->setFixedHeight(24);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A negative number means no stretching column. Otherwise the column must already exist in the
    // header, so the view needs its model set before this call.
    if (stretchColumn >= 0)
        view->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
}

}  // namespace ui
