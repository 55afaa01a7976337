#pragma once
// Asks for a new password twice.

#include "core/fZLPasswordBase.h"

class TfrmZLKennwortChange : public TZLPasswordWindow {
    Q_OBJECT
public:
    explicit TfrmZLKennwortChange(QWidget *parent = nullptr);
    // The new password on "Speichern", else an empty text.
    QString execute(const QString &title, const QString &dataBase, const QString &programName);

private:
    void checkInput();
    QLineEdit *edPassword;
    QLineEdit *edPasswordWDH;
};
