/*
 * Fills the one-password prompt with the texts for a database and flattens its optional answer to
 * a plain string, so a caller of execute gets the same empty text for a cancelled prompt and an
 * empty password.
 */
#include "core/fZLPasswordGetDB.h"

TfrmZLPasswordGetDB::TfrmZLPasswordGetDB(QWidget *parent)
    : TZLPasswordPrompt(QStringLiteral("frmZLPasswordGetDB"), tr("Datenbankkennwort"),
                        tr("Bitte geben Sie zum Öffnen der Datenbank das \"Datenbankkennwort\" ein, das zum Schutz "
                           "der Daten vergeben wurde."),
                        tr(" Datenbank öffnen "), QStringLiteral("lbDataBase"), parent)
{
}

QString TfrmZLPasswordGetDB::execute(const QString &programName, const QString &dataBase)
{
    return ask(programName, tr("Datenbank: ") + dataBase).value_or(QString());
}
