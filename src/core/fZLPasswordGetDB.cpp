#include "core/fZLPasswordGetDB.h"

#include <QLabel>
#include <QLineEdit>

TfrmZLPasswordGetDB::TfrmZLPasswordGetDB(QWidget *parent)
    : TZLPasswordWindow(QStringLiteral("frmZLPasswordGetDB"), tr("Datenbankkennwort"),
                        tr("Bitte geben Sie zum Öffnen der Datenbank das \"Datenbankkennwort\" ein, das zum Schutz "
                           "der Daten vergeben wurde."),
                        tr(" Datenbank öffnen "), parent)
{
    lbLine->setObjectName(QStringLiteral("lbDataBase"));
    edPassword = addPasswordField(QStringLiteral("edPassword"), tr("Kennwort"));
}

QString TfrmZLPasswordGetDB::execute(const QString &programName, const QString &dataBase)
{
    setWindowTitle(programName);
    lbLine->setText(tr("Datenbank: ") + dataBase);
    const bool ok = runModal(edPassword) == QDialog::Accepted;
    const QString typed = ok ? edPassword->text() : QString();
    edPassword->clear();
    return typed;
}
