#include "core/fZLPasswordGetSQLite.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

TfrmZLPasswordGetSQLite::TfrmZLPasswordGetSQLite(QWidget *parent)
    : TZLPasswordWindow(QStringLiteral("frmZLPasswordGetSQLite"), tr("Dateikennwort"),
                        tr("Bitte geben Sie zum Öffnen der Datei das \"Dateikennwort\" ein, das beim Speichern der "
                           "Datei vergeben wurde."),
                        tr(" Datei öffnen "), parent)
{
    lbLine->setObjectName(QStringLiteral("lbFileName"));
    edPassword = addPasswordField(QStringLiteral("edPassword"), tr("Kennwort"));
}

std::optional<QString> TfrmZLPasswordGetSQLite::execute(const QString &programName, const QString &file)
{
    setWindowTitle(programName);
    lbLine->setText(QFileInfo(file).fileName());
    const bool ok = runModal(edPassword) == QDialog::Accepted;
    const QString typed = edPassword->text();
    edPassword->clear();
    if (!ok)
        return std::nullopt;
    return typed;
}
