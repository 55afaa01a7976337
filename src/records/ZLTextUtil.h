#pragma once
// Small text and date helpers shared by the record units.

#include <QDate>
#include <QString>
#include <QStringList>

namespace records {

// Lower-cases only the ASCII letters A to Z; umlauts and "ß" stay as they are.
QString asciiLower(const QString &text);
// "Part before the first '/'" for the first form, "part after it" for the other;
// the whole text when it holds no '/'.
QString beforeSlash(const QString &text);
QString afterSlash(const QString &text);

// "dd.MM.yyyy", empty for an invalid (unset) date.
QString dateText(const QDate &date);
// "d. mmmm yyyy" with the German month name, empty for an invalid date.
QString longDateText(const QDate &date);
// Whole years from birth to the given day; -1 when birth is unset or later.
int wholeYears(const QDate &birth, const QDate &at);
// A whole number from the start of the text (after trimming), the whole text
// when it is a number; 0 when it does not start with a digit.
int leadingNumber(const QString &text, bool *ok = nullptr);

} // namespace records
