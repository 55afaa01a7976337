#pragma once
// How word-processor texts answer their merge fields: the pupil, the school,
// the report card, the letter and the school-career recommendation.

#include <QString>
#include <optional>

#include "platform/wp/Fwd.h"

class QDate;

// The school the school data name for a recommended school type; empty for others.
QString RecommendedSchoolName(const QString &ACode);
// The name of a recommended school form as a sentence uses it ("GY" -> "Gymnasium");
// empty for codes that name none ("--", "UK", "OE").
QString RecommendedSchoolForm(const QString &ACode);
// "Die Klassenkonferenz schlägt den Besuch ... vor. *" for a recommended school type.
QString RecommendationSentence(const QString &ACode);

// "Musterstadt, den 28.05.2027" above a letter; a line to fill in for a town or date not set.
QString OrtDatumZeile(const QString &ort, const QString &datum);

// German day and month names, whatever the system's language.
QString GermanDayName(const QDate &date);
QString GermanMonthName(int month);

// The new text of one field, given its name and its current plain text; nullopt
// keeps the field as it is (with its formatting). Scopes and names compare exactly.
std::optional<QString> WPMergeFieldText(const QString &fieldName, const QString &currentText);

// Fills every merge field of the document anew (protection plays no part in the
// document model). Returns how many fields got a new text.
int WPMergeFields(wp::Document &doc);
