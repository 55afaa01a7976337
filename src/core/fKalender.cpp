/*
 * Shows a frameless month calendar as a modal date picker. The caller sets a day with SetDate,
 * runs the dialog and reads Date when it was accepted. Key presses reach handleKey either through
 * the event filter on the calendar and its day table or through keyPressEvent, so the same rules
 * hold wherever the focus is.
 */
#include "core/fKalender.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

TfrmKalender::TfrmKalender(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmKalender"));
    Kalender = new QCalendarWidget(this);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    Kalender->setFirstDayOfWeek(Qt::Monday);
    Kalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    Kalender->setGridVisible(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Kalender);
    setStyleSheet(QStringLiteral("QDialog#frmKalender { border: 1px solid #000080; }"));

    // A double click (or Enter) on a day confirms it.
    connect(Kalender, &QCalendarWidget::activated, this, &QDialog::accept);
    // The window sees every key before the calendar's day table does.
    if (auto *view = Kalender->findChild<QTableView *>())
        view->installEventFilter(this);
    Kalender->installEventFilter(this);
}

void TfrmKalender::SetDate(const QDate &date)
{
    Kalender->setSelectedDate(date);
}

QDate TfrmKalender::Date() const
{
    return Kalender->selectedDate();
}

void TfrmKalender::showEvent(QShowEvent *event)
{
    // The size must be final before the move, because rect().center() depends on it: a 200x180
    // dialog over an 800x600 owner starts at offset 300,210.
    adjustSize();
    if (QWidget *owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    QDialog::showEvent(event);
}

bool TfrmKalender::eventFilter(QObject *watched, QEvent *event)
{
    // True swallows the key; false lets it go on to the calendar, which then moves the selection.
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void TfrmKalender::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

bool TfrmKalender::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;  // moving in the calendar
    // A modifier pressed alone must not fall into the default branch, or it would close the dialog
    // with a confirmation.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return false;
    default:
        accept();
        return true;
    }
}
