#pragma once
// Small text and date helpers shared by the record units.

#include <QDate>
#include <QString>
#include <QStringList>

namespace records {

// Both parts joined by the separator when both are non-empty, else the non-empty one.
QString joinNonEmpty(const QString &a, const QString &b, const QString &sep);
// The n-th (1-based) part of text split at sep; empty when there are fewer parts.
QString getToken(const QString &text, int n, QChar sep = QLatin1Char(','));
// Lower-cases only the ASCII letters A to Z; umlauts and "ß" stay as they are.
QString asciiLower(const QString &text);
// "Part before the first '/'" for the first form, "part after it" for the other;
// the whole text when it holds no '/'.
QString beforeSlash(const QString &text);
QString afterSlash(const QString &text);

// "dd.MM.yyyy", empty for an invalid (unset) date.
QString dateText(const QDate &date);
// German month name, whatever the system locale ("Januar" .. "Dezember").
QString germanMonthName(int month);
// "d. MMMM yyyy" with the German month name, empty for an invalid date.
QString longDateText(const QDate &date);
// Whole years from birth to the given day; -1 when birth is unset or later.
int wholeYears(const QDate &birth, const QDate &at);
// School year of a day: "2023/2024" for 1 Aug 2023 .. 31 Jul 2024.
QString schuljahrFromDate(const QDate &day);
// 2 for February to July, else 1.
int halbjahrFromDate(const QDate &day);
// A whole number from the start of the text (after trimming), the whole text
// when it is a number; 0 when it does not start with a digit.
int leadingNumber(const QString &text, bool *ok = nullptr);

}  // namespace records
