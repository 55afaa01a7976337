/*
 * Shows the outcome of an import in a modal dialog, a message above a list of protocol lines.
 * Execute builds the dialog on the stack, fills it through Fuellen and runs it, so the dialog ends
 * with the call.
 */
#include "exchange/fImportMessage.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmImportMessage::TfrmImportMessage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportMessage"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenimport"), QStringLiteral("lbTitel"), 1.3, this));
    lbMeldung = new QLabel(this);
    lbMeldung->setObjectName(QStringLiteral("lbMeldung"));
    // Keeps text with characters such as < from being taken for markup, which the label would
    // otherwise detect by itself.
    lbMeldung->setTextFormat(Qt::PlainText);
    lbMeldung->setWordWrap(true);
    haupt->addWidget(lbMeldung);
    // A refusal names who the row could be and what to do: every line whole.
    lbProtokoll = ZLProtokollListe(QStringLiteral("lbProtokoll"), this);
    haupt->addWidget(lbProtokoll, 1);
    auto *unten = new QHBoxLayout;
    unten->addStretch();
    QPushButton *ok = ZLButton(QStringLiteral("OK"), QStringLiteral("btOK"), this);
    unten->addWidget(ok);
    haupt->addLayout(unten);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 480);
}

void TfrmImportMessage::Fuellen(const QString &meldung, const QStringList &protokoll)
{
    // Works on a copy because replace changes the string in place. "A\rB" becomes two lines.
    lbMeldung->setText(QString(meldung).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // A second call replaces the protocol instead of adding to it.
    lbProtokoll->clear();
    lbProtokoll->addItems(protokoll);
}

void TfrmImportMessage::Execute(QWidget *owner, const QString &meldung, const QStringList &protokoll,
                                const QString &titel)
{
    TfrmImportMessage w(owner);
    if (!titel.isEmpty())
        w.setWindowTitle(titel);
    w.Fuellen(meldung, protokoll);
    ui::Presenter::instance().execDialog(&w);
}
