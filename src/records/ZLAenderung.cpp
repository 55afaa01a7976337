/*
 * Holds the checks a command makes before it changes data, the question about unsaved typing, and
 * two small helpers for dialog texts and buttons. The checks show their message or ask for the
 * administrator themselves, so a caller only has to stop on false.
 */
#include "records/ZLAenderung.h"

#include "core/ZLProg.h"
#include "records/ZLSchule.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

bool ZLNotReadOnly()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    return true;
}

bool ZLMayChange()
{
    // The order matters: on a read-only database the administrator check is not reached. Without
    // gProg both checks pass.
    return ZLNotReadOnly() && (!gProg || gProg->CheckPWAdmin());
}

bool ZLAenderungenSichern(QWidget *owner, const QString &instruction, const QString &content, int defaultButton,
                          const std::function<bool()> &speichern, const std::function<void()> &verwerfen)
{
    switch (ShowQuestionDialog(owner, instruction, content, QStringLiteral("Speichern"),
                               QStringLiteral("Nicht speichern"), QString(), defaultButton)) {
    case 1:
        return speichern();
    case 2:
        verwerfen();
        return true;
    // Any other answer counts as staying: neither callback runs.
    default:
        return false;
    }
}

QString ZLGruppenwort()
{
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        return gSchule->Gruppenbezeichnung;
    return QStringLiteral("Klasse");
}

QHBoxLayout *ZLDialogButtons(QDialog *dialog, const char *okName, const QString &okText,
                             const char *cancelName, const QString &cancelText, QPushButton **ok)
{
    // The row is created without a parent, so the caller must add it to a layout; the buttons
    // belong to the dialog.
    auto *row = new QHBoxLayout;
    auto *btOK = new QPushButton(okText, dialog);
    btOK->setObjectName(QLatin1String(okName));
    auto *btCancel = new QPushButton(cancelText, dialog);
    btCancel->setObjectName(QLatin1String(cancelName));
    row->addStretch();
    row->addWidget(btOK);
    row->addWidget(btCancel);
    QObject::connect(btOK, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(btCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (ok)
        *ok = btOK;
    return row;
}
