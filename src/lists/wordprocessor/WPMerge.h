#pragma once
// How word-processor texts answer their merge fields: the pupil, the school,
// the report card, the letter and the school-career recommendation.

#include <QHash>
#include <QString>
#include <functional>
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

// A letter's merge fields as written, before any pupil was merged into it. Each
// merge (the next pupil in a window, every page of a serial run) starts from
// these texts, so a field whose rule keeps the written text when a pupil has no
// value never shows the previous pupil's value.
class WPWrittenFields {
public:
    using Merge = std::function<int(wp::Document &)>;
    // Merges into doc from the written texts. A field not showing what the last
    // merge put there (a letter just loaded, a field the user typed in) is taken
    // as written first.
    int merge(wp::Document &doc, const Merge &fill);
    // Puts the written texts back into the fields of doc (a copy of the merged
    // letter) that still show the last merge's values.
    void restore(wp::Document &doc) const;

private:
    QHash<QString, QString> FWritten; // field name -> text as written
    QHash<QString, QString> FMerged;  // field name -> text after the last merge
};
