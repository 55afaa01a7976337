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
enum class Eingang { Tab, Klick, Doppelklick };

// Enters the field as a teacher does: by Tab from the line before, by a click
// at the end of its text or by a double click on the day; then types each piece,
// noting what the field shows after every keystroke, and leaves by Tab.
struct Getippt {
    QDate date;
    QStringList shown;
};
Getippt typeAfter(Eingang eingang, ui::DateEdit *date, QWidget &window, const QStringList &pieces)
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
    QLineEdit *line = date->findChild<QLineEdit *>();
    const QPoint ende(line->width() - 4, line->height() / 2);
    const QPoint tag(line->fontMetrics().horizontalAdvance(QStringLiteral("1")) + 2, line->height() / 2);
    switch (eingang) {
    case Eingang::Tab:
        QTest::keyClick(first, Qt::Key_Tab);
        break;
    case Eingang::Klick:
        QTest::mouseClick(line, Qt::LeftButton, {}, ende);
        break;
    case Eingang::Doppelklick:
        QTest::mouseClick(line, Qt::LeftButton, {}, tag);
        QTest::mouseDClick(line, Qt::LeftButton, {}, tag);
        break;
    }
    if (!date->hasFocus())
        return {};
    Getippt out;
    for (const QString &piece : pieces) {
        // A piece that begins with a double click selects the day again first.
        QString rest = piece;
        if (rest.startsWith(QLatin1Char('|'))) {
            QTest::mouseDClick(line, Qt::LeftButton, {}, tag);
            rest.remove(0, 1);
        }
        QTest::keyClicks(QApplication::focusWidget(), rest);
        out.shown << line->text();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    out.date = date->date();
    return out;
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

    // However the field was entered, a typed date is taken as typed, it shows what
    // was typed on the way, and a second date typed over the first replaces it.
    void typedAfterEntering_data()
    {
        QTest::addColumn<int>("eingang");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QDate>("expected");
        const struct {
            const char *name;
            Eingang eingang;
        } wege[] = {{"Tab", Eingang::Tab}, {"click", Eingang::Klick}, {"double click", Eingang::Doppelklick}};
        for (const auto &w : wege) {
            const QByteArray n(w.name);
            QTest::newRow(n + ", whole date") << int(w.eingang) << QStringList{QStringLiteral("31.08.2027")}
                                               << QStringList{QStringLiteral("31.08.2027")} << QDate(2027, 8, 31);
            QTest::newRow(n + ", shown on the way")
                << int(w.eingang) << QStringList{QStringLiteral("1"), QStringLiteral("5.0"), QStringLiteral("1.20")}
                << QStringList{QStringLiteral("1"), QStringLiteral("15.0"), QStringLiteral("15.01.20")}
                << QDate(2020, 1, 15);
            QTest::newRow(n + ", corrected")
                << int(w.eingang) << QStringList{QStringLiteral("15.01.2027"), QStringLiteral("|31.08.2026")}
                << QStringList{QStringLiteral("15.01.2027"), QStringLiteral("31.08.2026")} << QDate(2026, 8, 31);
            QTest::newRow(n + ", day alone") << int(w.eingang) << QStringList{QStringLiteral("3")}
                                              << QStringList{QStringLiteral("3")} << QDate(2026, 12, 3);
        }
    }
    void typedAfterEntering()
    {
        QFETCH(int, eingang);
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, shown);
        QFETCH(QDate, expected);
        QWidget window;
        ui::DateEdit *date = ui::newDateEdit(QStringLiteral("eDatum"), &window, QDate(2026, 12, 15));
        const Getippt g = typeAfter(Eingang(eingang), date, window, pieces);
        QCOMPARE(g.shown, shown);
        QCOMPARE(g.date, expected);
        QCOMPARE(date->text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // A text that is no date leaves the date as it was.
    void noDateKeepsDate()
    {
        QWidget window;
        ui::DateEdit *date = ui::newDateEdit(QStringLiteral("eDatum"), &window, QDate(2026, 12, 15));
        const Getippt g = typeAfter(Eingang::Klick, date, window, {QStringLiteral("45.13.2026")});
        QCOMPARE(g.date, QDate(2026, 12, 15));
        QCOMPARE(date->text(), QStringLiteral("15.12.2026"));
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
