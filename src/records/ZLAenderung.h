#pragma once
// The stops every changing command of the pupil windows passes.

#include "platform/ui/WidgetsFwd.h"

// The read-only stop: false (with the plain message) when the database is read-only.
bool ZLNotReadOnly();
// The read-only stop, then the administrator gate; false when either refuses.
bool ZLMayChange();

#include <QString>
// The school's word for a class ("Klasse", "Gruppe", "Lerngruppe").
QString ZLGruppenwort();

// The bottom row of a dialog: a stretch, then the confirming and the cancelling
// button (accept / reject); the confirming button comes back through `ok`.
QHBoxLayout *ZLDialogButtons(QDialog *dialog, const char *okName, const QString &okText,
                             const char *cancelName, const QString &cancelText, QPushButton **ok = nullptr);
