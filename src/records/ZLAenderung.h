#pragma once
// The stops every changing command of the pupil windows passes.

class QWidget;

// The read-only stop: false (with the plain message) when the database is read-only.
bool ZLNotReadOnly();
// The read-only stop, then the administrator gate; false when either refuses.
bool ZLMayChange();

#include <QString>
// The school's word for a class ("Klasse", "Gruppe", "Lerngruppe").
QString ZLGruppenwort();
