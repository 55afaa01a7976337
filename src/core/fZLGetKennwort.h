#pragma once
// Password prompt for the administrator and program passwords.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLGetKennwort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLGetKennwort(QWidget *parent = nullptr);
    // The typed password when confirmed with OK, else an empty text.
    QString execute(const QString &aTitel, const QString &aText);

private:
    QLabel *lbTitel;
    QLabel *lbText;
    QLineEdit *ePW;
};
