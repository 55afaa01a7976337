/*
 * Keeps labels and tooltips from rendering text as markup, through one event filter on the
 * application object. When a label is polished, the filter makes it plain unless it is marked;
 * when a tooltip is due, it shows text that looks like markup in escaped form and ends the event
 * there. The marks are dynamic properties on the widgets, set by the functions below and read by
 * the filter.
 */
#include "platform/ui/PlainText.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace ui {

namespace {

const char kOwnRichText[] = "kvOwnRichText";
const char kOwnRichToolTip[] = "kvOwnRichToolTip";

// Shows a tooltip that looks like markup as the text it is.
bool showPlainToolTip(QWidget *widget, const QHelpEvent *help, const QString &text, const QRect &area)
{
    // False leaves the event to the normal handling, which shows such text as it is anyway. True
    // ends the event, so that the widget does not show the raw text after this one.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return false;
    QToolTip::showText(help->globalPos(), plainToolTipHtml(text), widget, area, widget->toolTipDuration());
    return true;
}

class PlainTextDefault : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            auto *label = qobject_cast<QLabel *>(watched);
            // The tooltip window is itself a label; what it is given is decided below.
            if (label && !isOwnRichText(label) && !label->inherits("QTipLabel"))
                label->setTextFormat(Qt::PlainText);
            return false;
        }
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const auto *help = static_cast<QHelpEvent *>(event);
        // The rows of a list: the tooltip comes from the row under the mouse.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
            view && view->viewport() == widget) {
            // For a row the mark is looked up on the view, not on the viewport that receives the
            // event.
            if (isOwnRichToolTip(view))
                return false;
            const QModelIndex index = view->indexAt(help->pos());
            return index.isValid() &&
                   showPlainToolTip(widget, help, index.data(Qt::ToolTipRole).toString(), view->visualRect(index));
        }
        if (isOwnRichToolTip(widget))
            return false;
        return showPlainToolTip(widget, help, widget->toolTip(), QRect());
    }
};

}  // namespace

void installPlainTextDefault(QCoreApplication *app)
{
    static const QString name = QStringLiteral("kvPlainTextDefault");
    // The named child of the application is the sign that the filter is in place, so a second call
    // adds nothing.
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new PlainTextDefault(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

void setOwnRichText(QLabel *label, const QString &html)
{
    markOwnRichText(label);
    label->setText(html);
}

QLabel *ownRichLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setOwnRichText(label, html);
    return label;
}

void markOwnRichText(QLabel *label)
{
    // Both steps are needed: the format renders the html, and the mark keeps the filter from
    // setting the label back to plain when it is polished.
    label->setProperty(kOwnRichText, true);
    label->setTextFormat(Qt::RichText);
}

void markOwnRichToolTip(QWidget *widget)
{
    widget->setProperty(kOwnRichToolTip, true);
}

bool isOwnRichText(const QLabel *label)
{
    return label->property(kOwnRichText).toBool();
}

bool isOwnRichToolTip(const QWidget *widget)
{
    return widget->property(kOwnRichToolTip).toBool();
}

QString plainToolTipHtml(const QString &text)
{
    // The result is itself rich text with the special characters escaped, and WhiteSpacePre keeps
    // runs of spaces and line breaks.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

}  // namespace ui
