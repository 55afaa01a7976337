// The program's date field takes a date typed by keyboard as typed, whichever way
// the focus came in and whatever the field showed before.

#include "platform/ui/DateEdit.h"
#include "support/TestApp.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// A window with a line before the date field; the date field is reached by Tab, a
// date typed into it and the field left by Tab again.
QDate typeAfterTab(ui::DateEdit *date, QWidget &window, const QString &typed)
{
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(date);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return {};
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    if (!date->hasFocus())
        return {};
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return date->date();
}
}  // namespace

class TestDateEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedAfterTab_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        const QDate dez(2026, 12, 15);
        QTest::newRow("full date over December") << dez << "31.01.2027" << QDate(2027, 1, 31);
        QTest::newRow("month behind a full day") << dez << "01.08.2026" << QDate(2026, 8, 1);
        QTest::newRow("short parts") << dez << "1.8.2026" << QDate(2026, 8, 1);
        QTest::newRow("digits only") << dez << "31012027" << QDate(2027, 1, 31);
        QTest::newRow("commas") << dez << "1,8,2026" << QDate(2026, 8, 1);
        QTest::newRow("day 31 in a short month") << QDate(2026, 11, 15) << "31.01.2027" << QDate(2027, 1, 31);
        QTest::newRow("day 30 in February") << QDate(2027, 2, 10) << "30.01.2027" << QDate(2027, 1, 30);
    }
    void typedAfterTab()
    {
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QWidget window;
        ui::DateEdit *date = ui::newDateEdit(QStringLiteral("eDatum"), &window, before);
        QCOMPARE(typeAfterTab(date, window, typed), expected);
        QCOMPARE(date->text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // A field that shows "no date" (a blank special text) takes a typed date too.
    void typedIntoEmptyField()
    {
        QWidget window;
        ui::DateEdit *date = ui::newDateEdit(QStringLiteral("eDatum"), &window);
        date->setMinimumDate(QDate(1900, 1, 1));
        date->setSpecialValueText(QStringLiteral(" "));
        date->setDate(QDate(1900, 1, 1));
        QCOMPARE(typeAfterTab(date, window, QStringLiteral("24.06.2027")), QDate(2027, 6, 24));
    }
};

KV_TEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
