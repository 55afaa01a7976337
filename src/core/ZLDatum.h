#pragma once
// Dates typed by users and stored as "dd.mm.yyyy", and the rules of school years
// (1 August to 31 July) and half-years (August to January, February to July).
// An invalid QDate stands for "no date".

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

// Display format (day "d", month "m", year "y", minutes "n"); the database setting
// "Datumsformat" replaces it.
extern QString DateFormatText;
// The date that shorthand entries count from; follows every entered date.
extern QDate LastInputDate;
void InitDateHelpers();
void FinalizeDateHelpers();

// Reads "d.m.yyyy", "d.m.yy" and "d.m" (current year), each part of one or two
// digits, optionally followed by a time "h:n[:s]". Invalid when it is no such date.
QDateTime ParseGermanDateTime(const QString &text);
bool IsDateTimeText(const QString &text);
// Formats with day/month/year codes d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy
// (German names) and h, hh, n, nn, s, ss; text in quotes is kept.
QString FormatDateText(const QDateTime &moment, const QString &format);
QString DateToStrDef(const QDate &date, const QString &format = QString());
// "2024" gives 1.1.2024, "2024-03-15" and "15.03.2024" give that day; otherwise invalid.
QDate StrToDateDef(const QString &text);
// The shorthand of date fields: blank or "0" the last date, "+"/"-" the next or
// previous day, 2, 4, 6 or 8 digits completed from the last date. Given the period
// a window shows, a date typed without its year ("1412", "14", "14.12") takes the
// year that puts it in that period, where one does.
QDate StrToDateInput(const QString &text, const QDate &von = QDate(), const QDate &bis = QDate());
// What a date field of a record holds once the user typed text into it: no date
// for an empty text (or blanks), else the date the shorthand reads; nullopt when
// the shorthand reads none, never a year typed as digits.
std::optional<QDate> DateFieldInput(const QString &text);

QString AgeInYears(const QDate &reference, const QDate &birth);
// The age reached in that year (0: this year); empty for an invalid birth date.
QString AgeInYear(const QDate &birth, int year);
QString DatePlusYearsText(const QDate &date, int years);
QDate WeekStart(const QDate &date);
QDate WeekEnd(const QDate &date);
QDate FirstOfYear(const QDate &date);
QDate FirstOfMonth(const QDate &date);
QDate LastOfMonth(const QDate &date);
QString SchuljahrFromDate(const QDate &date, const QString &separator);
int SchuljahrStartYear(const QString &schuljahr);
int HalbjahrFromDate(const QDate &date);
QDate SchuljahrBegin(const QDate &date);
QDate SchuljahrEnd(const QDate &date);
QDate HalbjahrBegin(const QDate &date);
QDate HalbjahrEnd(const QDate &date);

// The calendar dialog; the chosen date, or nothing when it was cancelled.
// An invalid date opens the calendar at today.
std::optional<QDate> SelectDate(QWidget *owner, const QDate &date);
