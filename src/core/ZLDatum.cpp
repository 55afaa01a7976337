/*
 * Turns typed text into dates, formats dates as text, and works out ages, weeks, months, school
 * years and half-years. Typed input runs from DateFieldInput through StrToDateInput, which handles
 * the shorthand itself and passes dotted text on to StrToDateDef and ParseGermanDateTime. Two
 * globals are shared: DateFormatText, the default display format, and LastInputDate, which
 * StrToDateInput both reads and moves, so the result of a shorthand entry depends on the entries
 * before it. An invalid QDate passes through most functions as an empty text or another invalid
 * date.
 */
#include "core/ZLDatum.h"

#include "core/ZLProg.h"
#include "core/fKalender.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>

QString DateFormatText;
QDate LastInputDate;

// Both globals have a fallback where they are read: DateToStrDef replaces an empty format and
// StrToDateInput replaces an invalid last date with today.
void InitDateHelpers()
{
    DateFormatText = QStringLiteral("dd.mm.yyyy");
    LastInputDate = os::Clock::today();
}

void FinalizeDateHelpers()
{
    DateFormatText.clear();
}

namespace {

// Two-digit years fall into the hundred years around today.
int expandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // With today in 2025 the threshold is 1975: "80" becomes 1980, while "24" first becomes 1924,
    // lies below the threshold and ends as 2024. Years of three or four digits are taken as typed.
    const int threshold = os::Clock::today().year() - 50;
    int full = threshold / 100 * 100 + year;
    if (full < threshold)
        full += 100;
    return full;
}

}  // namespace

QDateTime ParseGermanDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,4})?)?(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return QDateTime();
    int year = os::Clock::today().year();
    // The year group is empty both for "14.12" and for "14.12.", so both take the current year.
    if (m.capturedLength(3) > 0)
        year = expandYear(m.captured(3).toInt(), int(m.capturedLength(3)));
    // The pattern checks only the number of digits; QDate is what refuses 31.2. or month 13.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid() || year < 1)
        return QDateTime();
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        // Without typed seconds the sixth group is empty and toInt() gives 0. A time such as 25:00
        // makes the whole text invalid, not just the time.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

bool IsDateTimeText(const QString &text)
{
    return ParseGermanDateTime(text).isValid();
}

// Walks through the format in runs of the same letter, ignoring case, so "MM" is the month too and
// minutes need "n". The moment must hold a valid date for the name codes, since dayOfWeek() and
// month() index the tables after subtracting 1.
QString FormatDateText(const QDateTime &moment, const QString &format)
{
    static const char *const months[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                                         "August", "September", "Oktober", "November", "Dezember"};
    static const char *const days[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    const QDate d = moment.date();
    const QTime t = moment.time();
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote that is never closed keeps the rest of the format as literal text.
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lower)
            ++run;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (lower == QLatin1Char('d')) {
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += two(d.day());
            else if (run == 3) out += QString::fromUtf8(days[d.dayOfWeek() - 1]).left(2);
            else out += QString::fromUtf8(days[d.dayOfWeek() - 1]);
        } else if (lower == QLatin1Char('m')) {
            if (run == 1) out += QString::number(d.month());
            else if (run == 2) out += two(d.month());
            else if (run == 3) out += QString::fromUtf8(months[d.month() - 1]).left(3);
            else out += QString::fromUtf8(months[d.month() - 1]);
        } else if (lower == QLatin1Char('y')) {
            out += run <= 2 ? two(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            out += run == 1 ? QString::number(t.hour()) : two(t.hour());
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(t.minute()) : two(t.minute());
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(t.second()) : two(t.second());
        } else {
            // Separators and unknown letters are copied with their original case.
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString DateToStrDef(const QDate &date, const QString &format)
{
    if (!date.isValid())
        return QString();
    QString f = format;
    if (f.isEmpty())
        f = DateFormatText.isEmpty() ? QStringLiteral("dd.mm.yyyy") : DateFormatText;
    return FormatDateText(QDateTime(date, QTime(0, 0)), f);
}

QDate StrToDateDef(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return QDate();
    // Year-first text is turned round for the German parser: "2024-03-15" becomes "15.03.2024".
    if (s.size() == 10 && s.indexOf(QLatin1Char('-')) > 0) {
        const QStringList parts = s.split(QLatin1Char('-'));
        if (parts.size() == 3)
            s = parts.at(2) + QLatin1Char('.') + parts.at(1) + QLatin1Char('.') + parts.at(0);
    }
    // Any bare positive number counts as a year here, so "14" would be 1 January of the year 14.
    // StrToDateInput therefore sends only text with a dot this way.
    bool isNumber = false;
    const int year = s.toInt(&isNumber);
    if (isNumber && year > 0)
        return QDate(year, 1, 1);
    return ParseGermanDateTime(s).date();
}

namespace {
// A day and month typed without a year in the year that puts them within the
// period (the nearest to the year they would take otherwise when it spans
// several); otherwise the date they would take.
QDate imZeitraum(int day, int month, const QDate &date, const QDate &von, const QDate &bis)
{
    if (!von.isValid() || !bis.isValid() || (date.isValid() && date >= von && date <= bis))
        return date;
    // The typed date can be invalid and still find a year: 29.2. typed in 2025 for the period
    // 1.8.2023 to 31.7.2024 gives 29.2.2024.
    const int bisher = date.isValid() ? date.year() : von.year();
    QDate best;
    for (int year = von.year(); year <= bis.year(); ++year) {
        const QDate d(year, month, day);
        // The strict comparison keeps the earlier year when two are equally near.
        if (d.isValid() && d >= von && d <= bis &&
            (!best.isValid() || std::abs(year - bisher) < std::abs(best.year() - bisher)))
            best = d;
    }
    return best.isValid() ? best : date;
}
} // namespace

QDate StrToDateInput(const QString &text, const QDate &von, const QDate &bis)
{
    QString s = text;
    // A comma counts as a dot, so "14,12" can be typed on the number pad.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    const QDate last = LastInputDate.isValid() ? LastInputDate : os::Clock::today();
    QDate result;
    // A day and month typed without a year.
    int tag = 0, monat = 0;
    if (s.contains(QLatin1Char('.'))) {
        static const QRegularExpression tagMonat(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.?\\s*$"));
        const QRegularExpressionMatch m = tagMonat.match(s);
        if (m.hasMatch()) {
            tag = m.captured(1).toInt();
            monat = m.captured(2).toInt();
        }
        if (IsDateTimeText(s))
            result = StrToDateDef(s);
    } else if (s == QLatin1String(" ") || s == QLatin1String("0")) {
        result = last;
    } else if (s == QLatin1String("+")) {
        result = last.addDays(1);
    } else if (s == QLatin1String("-")) {
        result = last.addDays(-1);
    } else if (s.size() == 2 || s.size() == 4 || s.size() == 6 || s.size() == 8) {
        auto part = [&s](int from, int length) {
            bool ok = false;
            const QString p = s.mid(from, length);
            // toInt() alone would accept a sign or blanks, such as "+5"; only ASCII digits may
            // count. 0 marks a part as unusable.
            const bool digits = std::all_of(p.cbegin(), p.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
            const int v = p.toInt(&ok);
            return digits && ok ? v : 0;
        };
        const int day = part(0, 2);
        // Missing parts come from the last date: after 3.5.2024, "14" gives 14.5.2024 and "1412"
        // gives 14.12.2024.
        const int month = s.size() >= 4 ? part(2, 2) : last.month();
        int year = last.year();
        if (s.size() == 6)
            year = part(4, 2) == 0 ? 0 : 2000 + part(4, 2);
        else if (s.size() == 8)
            year = part(4, 4);
        if (day > 0 && month > 0 && year > 0)
            result = QDate(year, month, day);
        if (s.size() <= 4) {
            tag = day;
            monat = month;
        }
    }
    // Runs for an invalid result too, because another year of the period may have that day.
    // Entries typed with a year leave tag and monat at 0 and are not moved.
    if (tag > 0 && monat > 0)
        result = imZeitraum(tag, monat, result, von, bis);
    // Only a valid date becomes the new base, so a mistyped entry doesn't disturb the next "+",
    // and repeated "+" moves on day by day.
    if (result.isValid())
        LastInputDate = result;
    return result.isValid() ? result : QDate();
}

std::optional<QDate> DateFieldInput(const QString &text)
{
    // Trimming comes first, so a single blank means "no date" here, although StrToDateInput reads
    // it as the last date.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QDate();
    const QDate d = StrToDateInput(s);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString AgeInYears(const QDate &reference, const QDate &birth)
{
    if (!reference.isValid() || !birth.isValid())
        return QString();
    // Counting from the day before birth adds one day: from 15.3.2021 to 15.3.2022 it makes 366
    // days instead of 365, and 366 / 365.25 rounds down to 1, not 0. The absolute value keeps the
    // age from being negative when the dates are swapped.
    const qint64 days = std::llabs(birth.addDays(-1).daysTo(reference));
    return QString::number(qint64(std::floor(double(days) / 365.25)));
}

QString AgeInYear(const QDate &birth, int year)
{
    if (!birth.isValid())
        return QString();
    if (year == 0)
        year = os::Clock::today().year();
    QDate birthday(year, birth.month(), birth.day());
    // Born on 29 February: in other years the birthday is over with 28 February.
    const QDate dayAfter = birthday.isValid() ? birthday.addDays(1) : QDate(year, 3, 1);
    if (!dayAfter.isValid())
        return QString();
    // Measured to the day after the birthday for the same reason: born 29.2.2012, the year 2013
    // gives 366 days up to 1.3.2013, hence 1.
    const qint64 days = birth.daysTo(dayAfter);
    return QString::number(qint64(std::trunc(double(days) / 365.25)));
}

QString DatePlusYearsText(const QDate &date, int years)
{
    if (!date.isValid() || years <= 0)
        return QString();
    // 29 February plus years that end in a year without that day gives an empty text.
    const QDate later(date.year() + years, date.month(), date.day());
    return later.isValid() ? later.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate WeekStart(const QDate &date)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days.
    return date.isValid() ? date.addDays(1 - date.dayOfWeek()) : QDate();
}

QDate WeekEnd(const QDate &date)
{
    return date.isValid() ? date.addDays(7 - date.dayOfWeek()) : QDate();
}

QDate FirstOfYear(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), 1, 1) : QDate();
}

QDate FirstOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate LastOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), date.daysInMonth()) : QDate();
}

QString SchuljahrFromDate(const QDate &date, const QString &separator)
{
    if (!date.isValid())
        return QString();
    // 31.7.2024 still belongs to 2023/2024, 1.8.2024 opens 2024/2025.
    const int first = date.month() >= 8 ? date.year() : date.year() - 1;
    return QString::number(first) + separator + QString::number(first + 1);
}

int SchuljahrStartYear(const QString &schuljahr)
{
    bool ok = false;
    // Reads the first four characters, so "2024/2025" gives 2024 and "24/25" gives 0.
    const int year = schuljahr.left(4).toInt(&ok);
    return ok ? year : 0;
}

int HalbjahrFromDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    // January counts to the first half-year, together with August to December; 0 stands for no
    // date.
    return date.month() >= 2 && date.month() <= 7 ? 2 : 1;
}

QDate SchuljahrBegin(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    return QDate(date.month() >= 8 ? date.year() : date.year() - 1, 8, 1);
}

QDate SchuljahrEnd(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    return QDate(date.month() >= 8 ? date.year() + 1 : date.year(), 7, 31);
}

QDate HalbjahrBegin(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    // January must be tested before the other months up to July: 10.1.2025 lies in the half-year
    // that began on 1.8.2024.
    if (date.month() == 1)
        return QDate(date.year() - 1, 8, 1);
    if (date.month() <= 7)
        return QDate(date.year(), 2, 1);
    return QDate(date.year(), 8, 1);
}

QDate HalbjahrEnd(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    if (date.month() == 1)
        return QDate(date.year(), 1, 31);
    if (date.month() <= 7)
        return QDate(date.year(), 7, 31);
    // August to December end in the next calendar year: 5.10.2024 gives 31.1.2025.
    return QDate(date.year() + 1, 1, 31);
}

std::optional<QDate> SelectDate(QWidget *owner, const QDate &date)
{
    TfrmKalender dialog(owner);
    dialog.SetDate(date.isValid() ? date : os::Clock::today());
    if (ui::Presenter::instance().execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Date();
}
