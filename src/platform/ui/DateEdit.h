#pragma once
// The program's date field: "dd.MM.yyyy" with a calendar to drop down, and a
// typed date taken as typed. Qt's date field edits one part at a time from where
// the cursor stands, so a date typed after a click lands in the year, a day 31
// is bent to the shown month and a second date typed over the first mixes with
// it. Here the digits and separators typed are held as typed and shown as they
// come; the date is taken once they make a whole date, or on Enter or leaving
// the field. A day alone, or a day and month, keep the shown month and year.
// What is no date leaves the field's date as it was.

#include <QDate>
#include <QDateEdit>

namespace ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date a typed text stands for, with the month and year of shown where the
    // text leaves them out ("3", "3.9", "0309"); invalid when the text is no date.
    static QDate typedDate(const QString &typed, const QDate &shown);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Ends a typing: a typed date becomes the field's date; the field then shows its date.
    void takeTypedDate();
    void showTyped();
    QString m_typed;  // digits and separators typed since the last date was taken
};

// Every date field of the program comes from here.
DateEdit *newDateEdit(const QString &objectName, QWidget *parent, const QDate &date = QDate());

}  // namespace ui
