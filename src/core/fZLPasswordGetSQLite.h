#pragma once
// Asks for the password of an encrypted file.

#include "core/fZLPasswordBase.h"

#include <optional>

class TfrmZLPasswordGetSQLite : public TZLPasswordPrompt {
    Q_OBJECT
public:
    explicit TfrmZLPasswordGetSQLite(QWidget *parent = nullptr);
    // The typed password (possibly empty) on "Weiter"; nothing when cancelled.
    std::optional<QString> execute(const QString &programName, const QString &file);
};
