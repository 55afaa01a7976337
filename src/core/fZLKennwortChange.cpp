/*
 * Asks for a new password in two fields and releases it only when both hold the same text. Each
 * edit runs checkInput, which switches btOK, and execute reads that button state again after the
 * dialog closes.
 */
#include "core/fZLKennwortChange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmZLKennwortChange::TfrmZLKennwortChange(QWidget *parent)
    : TZLPasswordWindow(QStringLiteral("frmZLKennwortChange"), tr("Kennwort ändern"), QString(),
                        tr(" Kennwort ändern "), parent)
{
    lbLine->setObjectName(QStringLiteral("lbDataBase"));
    edPassword = addPasswordField(QStringLiteral("edPassword"), tr("Neues Kennwort"));
    edPasswordWDH = addPasswordField(QStringLiteral("edPasswordWDH"), tr("Neues Kennwort   (Wiederholung)"));
    btOK->setText(tr("Speichern"));
    btOK->setEnabled(false);
    connect(edPassword, &QLineEdit::textChanged, this, &TfrmZLKennwortChange::checkInput);
    connect(edPasswordWDH, &QLineEdit::textChanged, this, &TfrmZLKennwortChange::checkInput);
}

void TfrmZLKennwortChange::checkInput()
{
    // Two empty fields match but do not count; "abc" and "abd" keep the button off.
    btOK->setEnabled(!edPassword->text().isEmpty() && edPassword->text() == edPasswordWDH->text());
}

QString TfrmZLKennwortChange::execute(const QString &title, const QString &dataBase, const QString &programName)
{
    setWindowTitle(QLatin1Char(' ') + programName);
    if (!title.isEmpty())
        lbTitle->setText(title);
    lbLine->setText(dataBase);
    edPasswordWDH->clear();
    // Clearing a field that is already empty emits no textChanged, so the button state is set here
    // by hand.
    checkInput();
    const bool ok = runModal(edPassword) == QDialog::Accepted && btOK->isEnabled();
    const QString typed = ok ? edPassword->text() : QString();
    edPassword->clear();
    edPasswordWDH->clear();
    return typed;
}
