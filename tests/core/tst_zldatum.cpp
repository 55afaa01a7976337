/*
 * Checks the date helpers: reading typed dates, school years and half-years, ages, month and week
 * limits, formatting and the calendar dialog. Several helpers depend on shared state, so the tests
 * set it themselves: LastInputDate before a typed date is read, DateFormatText for the default
 * format, and a FixedClock where today matters. Most tests are pairs in which a _data method
 * supplies the rows and the method of the same name checks one row at a time. The dialog is driven
 * by key presses that are handed to the test presenter before SelectDate is called.
 */
#include "core/ZLDatum.h"
#include "core/fKalender.h"
#include "support/TestApp.h"

#include <QCalendarWidget>
#include <QDialog>

namespace {
// Takes the day first, so the rows read like the German dates they stand for; QDate wants the year
// first.
QDate d(int day, int month, int year)
{
    return QDate(year, month, day);
}
}  // namespace

class TestZLDatum : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row, so the presenter and the helpers start afresh and nothing is
    // carried over from the row before.
    void init()
    {
        kvtest::presenter().clear();
        InitDateHelpers();
    }

    void strToDateDef_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year") << "2024" << d(1, 1, 2024);
        QTest::newRow("iso") << "2024-03-15" << d(15, 3, 2024);
        QTest::newRow("german") << "15.03.2024" << d(15, 3, 2024);
        QTest::newRow("short parts") << "5.3.2024" << d(5, 3, 2024);
        // Two-digit years are read with today fixed in 2026: 24 becomes 2024, while 80 in the next
        // row becomes 1980.
        QTest::newRow("two-digit year") << "05.03.24" << d(5, 3, 2024);
        QTest::newRow("old two-digit year") << "05.03.80" << d(5, 3, 1980);
        QTest::newRow("with time") << "15.03.2024 10:30" << d(15, 3, 2024);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("abc") << "abc" << QDate();
        QTest::newRow("impossible") << "31.02.2024" << QDate();
        QTest::newRow("bad iso") << "2024-13-45" << QDate();
        // A bare number is a year here, even a short one. StrToDateInput differs: there two digits
        // are a day.
        QTest::newRow("number is a year") << "15" << d(1, 1, 15);
    }
    void strToDateDef()
    {
        kvtest::FixedClock clock(d(10, 6, 2026));
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(StrToDateDef(text), date);
    }

    void strToDateInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("lastAfter");
        // The last day of a month, so that + has to cross into February. Its year differs from the
        // 2026 of the fixed clock, which shows where a missing year is taken from.
        const QDate last = d(31, 1, 2024);
        QTest::newRow("+") << "+" << d(1, 2, 2024) << d(1, 2, 2024);
        QTest::newRow("-") << "-" << d(30, 1, 2024) << d(30, 1, 2024);
        QTest::newRow("blank") << " " << last << last;
        QTest::newRow("0") << "0" << last << last;
        // Missing parts come from the last date: 05 takes January 2024 from it, and 0503 below
        // takes only the year.
        QTest::newRow("day") << "05" << d(5, 1, 2024) << d(5, 1, 2024);
        QTest::newRow("day month") << "0503" << d(5, 3, 2024) << d(5, 3, 2024);
        QTest::newRow("dd mm yy") << "050324" << d(5, 3, 2024) << d(5, 3, 2024);
        QTest::newRow("dd mm yyyy") << "05032023" << d(5, 3, 2023) << d(5, 3, 2023);
        // A year of 00 is refused and not read as 2000. As with the other refused inputs, the last
        // date stays as it was.
        QTest::newRow("year 00") << "050300" << QDate() << last;
        // The comma counts as a point. Unlike 0503, this form takes its missing year from today,
        // hence 2026 and not 2024.
        QTest::newRow("comma") << "5,3" << d(5, 3, 2026) << d(5, 3, 2026);
        QTest::newRow("full date") << "15.03.2024" << d(15, 3, 2024) << d(15, 3, 2024);
        QTest::newRow("three digits") << "123" << QDate() << last;
        QTest::newRow("day 00") << "00" << QDate() << last;
        // Split as day 31 and month 02, which is no date in any year.
        QTest::newRow("impossible") << "3102" << QDate() << last;
        QTest::newRow("letters") << "ab" << QDate() << last;
        QTest::newRow("empty") << "" << QDate() << last;
        QTest::newRow("bad dotted") << "5.13" << QDate() << last;
    }
    void strToDateInput()
    {
        kvtest::FixedClock clock(d(10, 6, 2026));
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QDate, lastAfter);
        // An accepted input overwrites this variable, so it is set again for each row.
        LastInputDate = d(31, 1, 2024);
        QCOMPARE(StrToDateInput(text), date);
        // Checks the side effect: an accepted date becomes the new last date, and a refused one
        // leaves it alone.
        QCOMPARE(LastInputDate, lastAfter);
    }

    // With the period a window shows (the half-year from August to January), a
    // date typed without its year takes the year that puts it there, whatever the
    // last date (a conference in June of the next year) or today says; a typed
    // year is kept, and a day the period cannot hold keeps the last date's year.
    void strToDateInputInPeriod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // 14 December lies in the period only in 2026. The last date and the clock both say 2027,
        // so this result can only come from the period.
        QTest::newRow("day month") << "1412" << d(14, 12, 2026);
        QTest::newRow("day month in January") << "2001" << d(20, 1, 2027);
        QTest::newRow("dotted day month") << "14.12" << d(14, 12, 2026);
        QTest::newRow("dotted day month with point") << "14,12." << d(14, 12, 2026);
        // A lone day takes month and year from the last date, June 2027, and is not moved into the
        // period.
        QTest::newRow("day of the last month outside") << "14" << d(14, 6, 2027);
        // 3 February 2026 is before the period and 3 February 2027 just after it, so no year fits
        // and that of the last date is used.
        QTest::newRow("month outside") << "0302" << d(3, 2, 2027);
        QTest::newRow("year typed") << "14122027" << d(14, 12, 2027);
        QTest::newRow("short year typed") << "141227" << d(14, 12, 2027);
        QTest::newRow("full date") << "14.12.2027" << d(14, 12, 2027);
        // November has 30 days, so no choice of year can make this a date.
        QTest::newRow("impossible") << "3111" << QDate();
    }
    void strToDateInputInPeriod()
    {
        kvtest::FixedClock clock(d(10, 6, 2027));
        QFETCH(QString, text);
        QFETCH(QDate, date);
        LastInputDate = d(20, 6, 2027);
        QCOMPARE(StrToDateInput(text, d(1, 8, 2026), d(31, 1, 2027)), date);
    }

    void schoolYears_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<QDate>("hjBegin");
        QTest::addColumn<QDate>("hjEnd");
        QTest::addColumn<QDate>("sjBegin");
        QTest::addColumn<QDate>("sjEnd");
        // The rows sit on both sides of the two changes: the school year turns on 1 August and the
        // second half-year starts on 1 February. The last day of July 2024 thus still belongs to
        // 2023/2024.
        QTest::newRow("31 July") << d(31, 7, 2024) << "2023/2024" << 2 << d(1, 2, 2024) << d(31, 7, 2024) << d(1, 8, 2023) << d(31, 7, 2024);
        QTest::newRow("1 August") << d(1, 8, 2024) << "2024/2025" << 1 << d(1, 8, 2024) << d(31, 1, 2025) << d(1, 8, 2024) << d(31, 7, 2025);
        QTest::newRow("31 January") << d(31, 1, 2024) << "2023/2024" << 1 << d(1, 8, 2023) << d(31, 1, 2024) << d(1, 8, 2023) << d(31, 7, 2024);
        QTest::newRow("1 February") << d(1, 2, 2024) << "2023/2024" << 2 << d(1, 2, 2024) << d(31, 7, 2024) << d(1, 8, 2023) << d(31, 7, 2024);
        // A January date belongs to the half-year that began in August of the previous calendar
        // year, so its begin lies in 2023.
        QTest::newRow("15 January") << d(15, 1, 2024) << "2023/2024" << 1 << d(1, 8, 2023) << d(31, 1, 2024) << d(1, 8, 2023) << d(31, 7, 2024);
        QTest::newRow("15 October") << d(15, 10, 2023) << "2023/2024" << 1 << d(1, 8, 2023) << d(31, 1, 2024) << d(1, 8, 2023) << d(31, 7, 2024);
        // An invalid date gives empty text, 0 and invalid dates.
        QTest::newRow("no date") << QDate() << "" << 0 << QDate() << QDate() << QDate() << QDate();
    }
    void schoolYears()
    {
        QFETCH(QDate, date);
        QFETCH(QString, schuljahr);
        QFETCH(int, halbjahr);
        QCOMPARE(SchuljahrFromDate(date, QStringLiteral("/")), schuljahr);
        QCOMPARE(HalbjahrFromDate(date), halbjahr);
        // QTEST fetches the expected value from the named column itself, so these four columns
        // need no QFETCH.
        QTEST(HalbjahrBegin(date), "hjBegin");
        QTEST(HalbjahrEnd(date), "hjEnd");
        QTEST(SchuljahrBegin(date), "sjBegin");
        QTEST(SchuljahrEnd(date), "sjEnd");
        // Reads the start year back out of the text: 2023/2024 gives 2023, and the empty text of
        // the row without a date gives 0.
        QCOMPARE(SchuljahrStartYear(schuljahr), schuljahr.isEmpty() ? 0 : schuljahr.left(4).toInt());
    }

    void ages()
    {
        // Both this pair and the next end one day before the tenth birthday, yet the results
        // differ. The first span has three leap days and 3652 days, the second two leap days and
        // 3651 days. Comparing day and month with the birthday would give 9 for both.
        QCOMPARE(AgeInYears(d(14, 3, 2020), d(15, 3, 2010)), QStringLiteral("10"));
        QCOMPARE(AgeInYears(d(14, 3, 2023), d(15, 3, 2013)), QStringLiteral("9"));
        QCOMPARE(AgeInYears(QDate(), d(1, 1, 2000)), QString());
        QCOMPARE(AgeInYear(d(31, 3, 2015), 2024), QStringLiteral("9"));
        QCOMPARE(AgeInYear(d(30, 3, 2015), 2024), QStringLiteral("9"));
        QCOMPARE(AgeInYear(d(29, 2, 2016), 2023), QStringLiteral("7"));
        QCOMPARE(AgeInYear(QDate(), 2024), QString());
        // A year of 0 stands for the current one, so the clock is fixed in 2024. The birthday in
        // December is still to come on 1 September, but 2024 minus 2014 counts as 10.
        kvtest::FixedClock clock(d(1, 9, 2024));
        QCOMPARE(AgeInYear(d(1, 12, 2014), 0), QStringLiteral("10"));
    }

    void otherHelpers()
    {
        // 29 February 2025 does not exist, and the result is empty instead of moving to a
        // neighbouring day. Four years on, the day exists again.
        QCOMPARE(DatePlusYearsText(d(29, 2, 2024), 1), QString());
        QCOMPARE(DatePlusYearsText(d(29, 2, 2024), 4), QStringLiteral("29.02.2028"));
        // Zero years give empty text too, not the unchanged date.
        QCOMPARE(DatePlusYearsText(d(1, 3, 2024), 0), QString());
        QCOMPARE(DatePlusYearsText(QDate(), 1), QString());
        // Weeks run from Monday to Sunday, so a Sunday goes back six days and not forward to the
        // next one.
        QCOMPARE(WeekStart(d(14, 1, 2024)), d(8, 1, 2024));  // a Sunday
        QCOMPARE(WeekEnd(d(8, 1, 2024)), d(14, 1, 2024));    // a Monday
        QCOMPARE(FirstOfYear(d(15, 5, 2024)), d(1, 1, 2024));
        QCOMPARE(FirstOfMonth(d(15, 5, 2024)), d(1, 5, 2024));
        QCOMPARE(LastOfMonth(d(15, 2, 2024)), d(29, 2, 2024));
        // 2100 is divisible by 100 but not by 400, so it is no leap year.
        QCOMPARE(LastOfMonth(d(15, 2, 2100)), d(28, 2, 2100));
        QCOMPARE(LastOfMonth(d(15, 4, 2024)), d(30, 4, 2024));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << "" << "05.03.2024";
        // Single letters give no leading zero. In these formats mm is the month and nn the minute,
        // whereas in Qt's own formats mm is the minute.
        QTest::newRow("short") << "d.m.yy" << "5.3.24";
        QTest::newRow("long") << "dddd, d. mmmm yyyy" << "Dienstag, 5. März 2024";
        // The quotes keep am as plain text; otherwise its m could be read as the month.
        QTest::newRow("quoted") << "'am' dd.mm." << "am 05.03.";
        QTest::newRow("time") << "dd.mm.yyyy hh:nn" << "05.03.2024 00:00";
    }
    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(DateToStrDef(d(5, 3, 2024), format), text);
    }
    void formatsFollowSetting()
    {
        // The one-argument call takes its format from this global variable.
        DateFormatText = QStringLiteral("yyyy-mm-dd");
        QCOMPARE(DateToStrDef(d(5, 3, 2024)), QStringLiteral("2024-03-05"));
        // Clearing it brings back the default format and also keeps the setting from reaching
        // later tests.
        DateFormatText.clear();
        QCOMPARE(DateToStrDef(d(5, 3, 2024)), QStringLiteral("05.03.2024"));
        QCOMPARE(DateToStrDef(QDate()), QString());
    }

    void selectDate()
    {
        auto &p = kvtest::presenter();
        // Esc cancels.
        p.answerDialog([](QDialog *dialog) {
            QTest::keyClick(dialog->findChild<QCalendarWidget *>(QStringLiteral("Kalender")), Qt::Key_Escape);
            return dialog->result();
        });
        QVERIFY(!SelectDate(nullptr, d(5, 3, 2024)).has_value());

        // Arrow keys move, any other key confirms.
        p.answerDialog([](QDialog *dialog) {
            auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("Kalender"));
            // The keys go to the table of days inside the calendar, which is the part that handles
            // the arrow keys.
            QWidget *days = calendar->findChild<QTableView *>();
            // Right moves one day, from 5 to 6 March, and Down one week, to the 13th. The X then
            // confirms that day.
            QTest::keyClick(days, Qt::Key_Right);
            QTest::keyClick(days, Qt::Key_Down);
            QTest::keyClick(days, Qt::Key_X);
            return dialog->result();
        });
        QCOMPARE(SelectDate(nullptr, d(5, 3, 2024)), std::optional<QDate>(d(13, 3, 2024)));

        // No date: opens at today.
        kvtest::FixedClock clock(d(10, 6, 2026));
        p.answerDialog([](QDialog *dialog) {
            // Return is pressed without moving, so the result shows the day at which the dialog
            // opened.
            QTest::keyClick(dialog->findChild<QCalendarWidget *>(QStringLiteral("Kalender"))->findChild<QTableView *>(),
                            Qt::Key_Return);
            return dialog->result();
        });
        QCOMPARE(SelectDate(nullptr, QDate()), std::optional<QDate>(d(10, 6, 2026)));
        QVERIFY(p.problems().isEmpty());
    }
};

KV_TEST_MAIN(TestZLDatum)
#include "tst_zldatum.moc"
