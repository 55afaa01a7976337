#include "platform/ui/DateEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

namespace {
bool isSeparator(const QString &text)
{
    return text.size() == 1 && QStringView(u".,/- ").contains(text.at(0));
}

// A whole date typed in one go: "31.01.2027", "1.8.26", "31012027"; otherwise invalid.
QDate typedDate(const QString &typed)
{
    int day = 0, month = 0, year = 0;
    const QStringList parts = typed.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() == 3) {
        day = parts[0].toInt();
        month = parts[1].toInt();
        year = parts[2].toInt();
        if (parts[2].size() <= 2)
            year += 2000;
        else if (parts[2].size() != 4)
            return {};
    } else if (parts.size() == 1 && typed.size() == 8) {
        day = typed.left(2).toInt();
        month = typed.mid(2, 2).toInt();
        year = typed.mid(4).toInt();
    } else {
        return {};
    }
    return QDate(year, month, day);
}
}  // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void DateEdit::takeTypedDate()
{
    const QDate d = typedDate(m_typed);
    m_typed.clear();
    if (d.isValid() && d >= minimumDate() && d <= maximumDate() && d != date())
        setDate(d);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const QString text = plain ? event->text() : QString();
    const bool digit = text.size() == 1 && text.at(0).isDigit();
    // What was typed since entering the field, kept so that a whole date comes out as
    // typed even where the field on its way would have bent a part (day 31 in November).
    if (digit)
        m_typed += text;
    else if (isSeparator(text))
        m_typed += QLatin1Char('.');
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        takeTypedDate();
    else if (event->key() != Qt::Key_Shift)
        m_typed = QStringLiteral("x");  // edited by other keys: the field's own value counts
    if (m_movedOn && isSeparator(text)) {
        m_movedOn = false;
        event->accept();
        return;
    }
    if (isSeparator(text) && text != QLatin1String(".")) {
        // "1,8,2026" as "1.8.2026": every separator moves on like the full stop.
        QKeyEvent stop(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."));
        QDateEdit::keyPressEvent(&stop);
        event->accept();
        return;
    }
    // A field that shows "no date" starts a typed date from today, day first.
    if (digit && !specialValueText().isEmpty() && date() == minimumDate()) {
        setDate(QDate::currentDate());
        setSelectedSection(DaySection);
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_movedOn = digit && currentSection() != before;
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_movedOn = false;
    m_typed.clear();
    QDateEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    QDateEdit::focusOutEvent(event);
    takeTypedDate();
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
