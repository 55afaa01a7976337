/*
 * Builds the HTML of a tool tip from plain title and note texts, escaped so that angle brackets
 * show as typed.
 */
#include "platform/ui/RichHint.h"

#include "platform/ui/PlainText.h"

#include <QWidget>

namespace ui {

QString richHintHtml(const QString &title, const QStringList &notes)
{
    // With nothing to show the result is an empty string, and setToolTip then leaves the widget
    // without a tip.
    if (title.isEmpty() && notes.isEmpty())
        return {};
    QString html = QStringLiteral("<p style=\"margin:2px\">");
    if (!title.isEmpty())
        html += QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
    for (const QString &line : notes)
        html += QStringLiteral("<br>") + line.toHtmlEscaped();
    return html + QStringLiteral("</p>");
}

void setRichHint(QWidget *widget, const QString &title, const QStringList &notes)
{
    widget->setProperty("hintTitle", title);
    widget->setProperty("hintNotes", notes);
    markOwnRichToolTip(widget);
    widget->setToolTip(richHintHtml(title, notes));
}

}  // namespace ui
