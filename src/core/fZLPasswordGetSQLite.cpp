/*
 * Fills the password prompt with the texts for a file and passes its optional answer on unchanged,
 * so cancelling stays distinct from an empty password.
 */
#include "core/fZLPasswordGetSQLite.h"

#include <QFileInfo>

TfrmZLPasswordGetSQLite::TfrmZLPasswordGetSQLite(QWidget *parent)
    : TZLPasswordPrompt(QStringLiteral("frmZLPasswordGetSQLite"), tr("Dateikennwort"),
                        tr("Bitte geben Sie zum Öffnen der Datei das \"Dateikennwort\" ein, das beim Speichern der "
                           "Datei vergeben wurde."),
                        tr(" Datei öffnen "), QStringLiteral("lbFileName"), parent)
{
}

std::optional<QString> TfrmZLPasswordGetSQLite::execute(const QString &programName, const QString &file)
{
    // Only the last part of the path is shown: /a/b/c.db appears as c.db.
    return ask(programName, QFileInfo(file).fileName());
}
