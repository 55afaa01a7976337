#pragma once
// Hints with a bold title line and note lines below it; an empty note line
// leaves an empty line. Title and notes stay readable as properties
// "hintTitle" and "hintNotes" (QStringList) of the widget.

#include <QStringList>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

void setRichHint(QWidget *widget, const QString &title, const QStringList &notes = {});
QString richHintHtml(const QString &title, const QStringList &notes);

}  // namespace ui
