#pragma once
// Asks for the password of a school database.

#include "core/fZLPasswordBase.h"

class TfrmZLPasswordGetDB : public TZLPasswordPrompt {
    Q_OBJECT
public:
    explicit TfrmZLPasswordGetDB(QWidget *parent = nullptr);
    // The typed password on OK, else an empty text.
    QString execute(const QString &programName, const QString &dataBase);
};
