/*
 * Turns a stored document's type into a picture in two steps, type to index and index to themed
 * icon, and draws it in grid cells. The delegate runs both steps at each paint, so a changed type
 * shows at the next repaint.
 */
#include "records/ZLRecordsRes.h"

#include "platform/ui/Icons.h"
#include "platform/ui/StringGrid.h"

#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>
#include <iterator>

void InitRecordsResources()
{
    // The macro declares a function, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(kv_records);
}

int DokumentIcon(const QString &aTyp)
{
    const QString typ = aTyp.trimmed().toUpper();
    if (typ.isEmpty())
        return -1;
    if (typ == QLatin1String("DOC") || typ == QLatin1String("DOCX"))
        return 1;
    if (typ == QLatin1String("XLS") || typ == QLatin1String("XLSX"))
        return 2;
    if (typ == QLatin1String("PDF"))
        return 4;
    if (QStringList{QStringLiteral("BMP"), QStringLiteral("TIF"), QStringLiteral("JPG"), QStringLiteral("JPEG"),
                    QStringLiteral("PNG")}
            .contains(typ))
        return 5;
    if (typ == QLatin1String("NOTIZ"))
        return 6;
    return 0;
}

QIcon DokumentTypSymbol(int index)
{
    // The position is the index DokumentIcon returns. Slot 3 is never returned, but it keeps
    // "application-pdf" at 4.
    static const char *const names[] = {"text-plain", "x-office-document", "x-office-spreadsheet", "text-plain",
                                        "application-pdf", "image-x-generic", "knotes"};
    if (index < 0 || index >= int(std::size(names)))
        return QIcon();
    const QIcon icon = ui::themeIcon(QLatin1String(names[index]));
    return icon.isNull() ? ui::themeIcon(QStringLiteral("text-plain")) : icon;
}

namespace {

class TypIconDelegate : public QStyledItemDelegate {
public:
    TypIconDelegate(ui::StringGridModel *grid, int typCol, QObject *parent)
        : QStyledItemDelegate(parent), m_grid(grid), m_typCol(typCol)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The normal cell is painted first, or its background would cover the icon.
        QStyledItemDelegate::paint(painter, option, index);
        // The view's row is mapped to the grid's row before the type is read.
        const QIcon icon = DokumentTypSymbol(DokumentIcon(m_grid->cell(m_grid->gridRow(index), m_typCol)));
        if (!icon.isNull())
            icon.paint(painter, QRect(option.rect.right() - 20, option.rect.top() + 4, 16, 16));
    }

private:
    // Not owned; it must outlive the delegate.
    ui::StringGridModel *m_grid;
    int m_typCol;
};

} // namespace

QStyledItemDelegate *DokumentTypDelegate(ui::StringGridModel *grid, int typCol, QObject *parent)
{
    return new TypIconDelegate(grid, typCol, parent);
}
