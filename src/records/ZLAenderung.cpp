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
    return ZLNotReadOnly() && (!gProg || gProg->CheckPWAdmin());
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
