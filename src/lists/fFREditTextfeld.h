#pragma once
// " Angeklickten Text ändern": a new text for one text of the prepared pages
// of the list preview; the change lives only in the pages about to be printed.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmFREditTextfeld : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFREditTextfeld(QWidget *parent = nullptr);
    // Shows the dialog with the caret after the last character; true for OK.
    bool execute();

    QPlainTextEdit *eMemo;
    QLabel *lbTitle;
};
