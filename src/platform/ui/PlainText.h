#pragma once
// Text from a record or a file never acts in a window: every label shows its text
// as plain text and every tooltip is shown as plain text, whatever the text looks
// like. Only what the program itself composes as rich text (from escaped parts)
// is marked as such and rendered.
//
// installPlainTextDefault() is called once the application object exists (by the
// program's start-up and by the test harness); from then on every label is made
// plain when it is first polished, that is before it is ever shown.

#include <QString>

class QCoreApplication;
class QLabel;
class QWidget;

namespace ui {

// Makes plain text the default for every label and tooltip of the application.
void installPlainTextDefault(QCoreApplication *app);

// The program's own rich text: the label renders html. Every piece of data in
// html must have been escaped (toHtmlEscaped).
void setOwnRichText(QLabel *label, const QString &html);
// A new label showing the program's own rich text.
QLabel *ownRichLabel(const QString &html, QWidget *parent);
// Marks a label that the program fills with its own rich text later.
void markOwnRichText(QLabel *label);
// Marks a widget whose tooltip the program composes as rich text from escaped parts.
void markOwnRichToolTip(QWidget *widget);

// Whether the label is marked as showing the program's own rich text.
bool isOwnRichText(const QLabel *label);
// Whether the widget's tooltip is marked as the program's own rich text.
bool isOwnRichToolTip(const QWidget *widget);

// How a tooltip text is handed to the tooltip window so that it shows as written.
QString plainToolTipHtml(const QString &text);

}  // namespace ui
