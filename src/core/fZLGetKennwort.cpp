/*
 * Shows a modal prompt with a masked field and hands the typed password back as a plain string.
 * The constructor builds the widgets once, and execute sets the texts, runs the dialog through
 * ui::Presenter and empties the field on both sides of the run.
 */
#include "core/fZLGetKennwort.h"

#include "core/ZLDialogParts.h"
#include "platform/ui/Presenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmZLGetKennwort::TfrmZLGetKennwort(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLGetKennwort"));
    setWindowTitle(tr("Bitte Kennwort eingeben"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *icon = ZLPictureLabel(ZLPasswordIcon(this), 48, QStringLiteral("imgSchloss"), this);
    lbTitel = ZLTitleLabel(tr("Administratorkennwort"), QStringLiteral("lbTitel"), 1.2, this);

    lbText = new QLabel(tr("Die gewünschte Funktion ist nur für Personen mit entsprechender Berechtigung "
                           "verfügbar. Bitte geben Sie das gültige Kennwort ein."),
                        this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setTextFormat(Qt::PlainText);
    lbText->setWordWrap(true);

    ePW = new QLineEdit(this);
    ePW->setObjectName(QStringLiteral("ePW"));
    ePW->setEchoMode(QLineEdit::Password);

    auto *btOK = new QPushButton(tr("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));

    auto *text = new QVBoxLayout;
    text->addWidget(lbTitel);
    text->addWidget(lbText);
    text->addSpacing(8);
    text->addWidget(ePW);
    ZLBildMitTexten(this, icon, text, btOK);
    setFixedWidth(420);
}

QString TfrmZLGetKennwort::execute(const QString &aTitel, const QString &aText)
{
    lbTitel->setText(aTitel);
    // An empty aText leaves the label as it is, which on a first call is the text from the
    // constructor.
    if (!aText.isEmpty())
        lbText->setText(aText);
    ePW->clear();
    ePW->setFocus();
    const int result = ui::Presenter::instance().execDialog(this);
    // The text is read before the field is cleared. Cancelling and confirming an empty field both
    // give an empty string, so a caller cannot tell them apart.
    const QString typed = result == QDialog::Accepted ? ePW->text() : QString();
    ePW->clear();
    return typed;
}
