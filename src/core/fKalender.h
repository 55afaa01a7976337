#pragma once
// The small calendar dialog behind SelectDate.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmKalender : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKalender(QWidget *parent = nullptr);
    void SetDate(const QDate &date);
    QDate Date() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Esc cancels; moving keys move in the calendar; any other key confirms.
    bool handleKey(QKeyEvent *event);
    QCalendarWidget *Kalender;
};
