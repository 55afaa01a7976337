#pragma once
// The stops every changing command of the pupil windows passes.

#include "platform/ui/WidgetsFwd.h"

// The read-only stop: false (with the plain message) when the database is read-only.
bool ZLNotReadOnly();
// The read-only stop, then the administrator gate; false when either refuses.
bool ZLMayChange();

#include <QString>
#include <functional>
// Leaving a record whose typing is not saved: asks "Speichern" / "Nicht speichern".
// True when the window may go on: the save ran (speichern() true) or the user
// chose not to save (verwerfen() then drops the typing). False when the save was
// refused (conflict, lock, lost connection: speichern() has said why and kept
// the typing) or the question was closed: the window stays on the record.
bool ZLAenderungenSichern(QWidget *owner, const QString &instruction, const QString &content, int defaultButton,
                          const std::function<bool()> &speichern, const std::function<void()> &verwerfen);

// The school's word for a class ("Klasse", "Gruppe", "Lerngruppe").
QString ZLGruppenwort();

// The bottom row of a dialog: a stretch, then the confirming and the cancelling
// button (accept / reject); the confirming button comes back through `ok`.
QHBoxLayout *ZLDialogButtons(QDialog *dialog, const char *okName, const QString &okText,
                             const char *cancelName, const QString &cancelText, QPushButton **ok = nullptr);
