#pragma once
// The program's date field: "dd.MM.yyyy" with a calendar to drop down, and a
// typed date taken as typed. Qt's date field moves on to the next part by itself
// once a part is full ("31" of the day), so the "." typed next would skip the
// month; here a separator right after such a move is taken as the move itself,
// and a whole date typed in one go is the date, also where a part on its way did
// not fit (day 31 typed while the field still shows November).

#include <QDate>
#include <QDateEdit>

namespace ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void takeTypedDate();
    bool m_movedOn = false;  // the last digit filled its part and moved on
    QString m_typed;         // digits and separators typed since entering the field
};

// Every date field of the program comes from here.
DateEdit *newDateEdit(const QString &objectName, QWidget *parent, const QDate &date = QDate());

}  // namespace ui
