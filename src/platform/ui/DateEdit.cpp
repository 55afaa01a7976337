#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace ui {

namespace {
bool isSeparator(const QString &text)
{
    return text.size() == 1 && QStringView(u".,/- ").contains(text.at(0));
}

// A date with all its parts typed: four digits of the year, or eight digits.
bool wholeDate(const QString &typed)
{
    const QStringList parts = typed.split(QLatin1Char('.'));
    return (parts.size() == 3 && parts[2].size() == 4) || (parts.size() == 1 && typed.size() == 8);
}
}  // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

QDate DateEdit::typedDate(const QString &typed, const QDate &shown)
{
    const QDate base = shown.isValid() ? shown : QDate::currentDate();
    QStringList parts = typed.split(QLatin1Char('.'));
    if (!parts.isEmpty() && parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast();  // "3.9." as "3.9"
    if (parts.size() == 1) {
        // Digits alone: DD, DDMM, DDMMYY or DDMMYYYY.
        const QString &d = parts[0];
        if (d.size() == 1 || d.size() == 2)
            parts = {d};
        else if (d.size() == 4 || d.size() == 6 || d.size() == 8)
            parts = d.size() == 4 ? QStringList{d.left(2), d.mid(2)} : QStringList{d.left(2), d.mid(2, 2), d.mid(4)};
        else
            return {};
    }
    if (parts.size() > 3)
        return {};
    for (const QString &p : std::as_const(parts))
        if (p.isEmpty() || p.size() > (&p == &parts.last() && parts.size() == 3 ? 4 : 2))
            return {};
    const int day = parts[0].toInt();
    const int month = parts.size() > 1 ? parts[1].toInt() : base.month();
    int year = base.year();
    if (parts.size() == 3) {
        year = parts[2].toInt();
        if (parts[2].size() <= 2)
            year += 2000;
        else if (parts[2].size() != 4)
            return {};
    }
    return QDate(year, month, day);
}

void DateEdit::showTyped()
{
    // Shown as typed: the field's own parser would bend a part on its way.
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(m_typed);
}

void DateEdit::takeTypedDate()
{
    if (m_typed.isEmpty())
        return;
    const QString typed = m_typed;
    m_typed.clear();
    // A field that shows "no date" gives today's month and year to a day alone.
    const bool none = !specialValueText().isEmpty() && date() == minimumDate();
    const QDate d = typedDate(typed, none ? QDate::currentDate() : date());
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
        if (d != date()) {
            setDate(d);
            return;
        }
    } else {
        QApplication::beep();
    }
    // The field shows its date again.
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const QString text = plain ? event->text() : QString();
    const bool digit = text.size() == 1 && text.at(0).isDigit();
    if (digit || (isSeparator(text) && !m_typed.isEmpty())) {
        m_typed += digit ? text : QStringLiteral(".");
        showTyped();
        if (wholeDate(m_typed)) {
            takeTypedDate();
            // As after typing the year into the field's own parts: Tab now leaves it.
            setCurrentSection(sectionAt(sectionCount() - 1));
        }
        event->accept();
        return;
    }
    if (!m_typed.isEmpty() && event->key() == Qt::Key_Backspace && plain) {
        m_typed.chop(1);
        if (m_typed.isEmpty())
            lineEdit()->setText(textFromDateTime(dateTime()));
        else
            showTyped();
        event->accept();
        return;
    }
    if (isSeparator(text)) {
        // Outside a typing a separator moves on to the next part, like the full stop.
        QKeyEvent stop(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."));
        QDateEdit::keyPressEvent(&stop);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt)
        return QDateEdit::keyPressEvent(event);
    // Enter, arrows, Tab and the like end a typing first.
    takeTypedDate();
    QDateEdit::keyPressEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    takeTypedDate();
    QDateEdit::mousePressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_typed.clear();
    QDateEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    takeTypedDate();
    QDateEdit::focusOutEvent(event);
}

DateEdit *newDateEdit(const QString &objectName, QWidget *parent, const QDate &date)
{
    auto *e = new DateEdit(parent);
    e->setObjectName(objectName);
    if (date.isValid())
        e->setDate(date);
    return e;
}

}  // namespace ui
