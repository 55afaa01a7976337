/*
 * Asks for the old and the new name of a group of text modules and hands both to the caller; the
 * collection itself is not changed here. execute fills the widgets from gTextbausteine and runs
 * the dialog, check keeps the OK button in step with the two inputs, and a click on that button
 * stores the trimmed names in BezeichnungAlt and BezeichnungNeu, which the caller reads after
 * execute has returned true.
 */
#include "reportcards/fBereichRename.h"

#include "core/ZLDialogParts.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool BereichRenameMoeglich(const QString &alt, const QString &neu)
{
    return alt != QLatin1String("<alle>") && !neu.isEmpty() && neu != alt;
}

TfrmBereichRename::TfrmBereichRename(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBereichRename"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *layout = new QVBoxLayout(this);
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    layout->addWidget(lbTitel);
    auto *form = new QFormLayout;
    eBezeichnungAlt = new QComboBox(this);
    eBezeichnungAlt->setObjectName(QStringLiteral("eBezeichnungAlt"));
    eBezeichnungAlt->setEditable(true);
    form->addRow(QStringLiteral("Alte Bezeichnung"), eBezeichnungAlt);
    eBezeichnungNeu = new QLineEdit(this);
    eBezeichnungNeu->setObjectName(QStringLiteral("eBezeichnungNeu"));
    form->addRow(QStringLiteral("Neue Bezeichnung"), eBezeichnungNeu);
    layout->addLayout(form);
    btOK = ZLButton(QString::fromUtf8("Ausführen"), QStringLiteral("btOK"), this);
    btCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this);
    ZLButtonRow(layout, {btOK, btCancel});
    connect(btOK, &QPushButton::clicked, this, [this] {
        BezeichnungAlt = eBezeichnungAlt->currentText().trimmed();
        BezeichnungNeu = eBezeichnungNeu->text().trimmed();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(eBezeichnungNeu, &QLineEdit::textChanged, this, &TfrmBereichRename::check);
    connect(eBezeichnungAlt, &QComboBox::currentTextChanged, this, &TfrmBereichRename::check);
    // activated reports only a choice made by the user, so setCurrentText in execute does not come
    // here. Emptying a filled new name runs check through textChanged and disables the button.
    connect(eBezeichnungAlt, qOverload<int>(&QComboBox::activated), this, [this] {
        eBezeichnungNeu->clear();
        eBezeichnungNeu->setFocus();
    });
}

void TfrmBereichRename::check()
{
    btOK->setEnabled(BereichRenameMoeglich(eBezeichnungAlt->currentText(), eBezeichnungNeu->text()));
}

bool TfrmBereichRename::execute(const QString &ABezeichnungAlt)
{
    lbTitel->setText(gTextbausteine->Gruppenbezeichnung + QStringLiteral(" umbenennen"));
    eBezeichnungAlt->clear();
    eBezeichnungAlt->addItems(gTextbausteine->Bereiche);
    // The box is editable, so a name missing from Bereiche still appears as its text.
    eBezeichnungAlt->setCurrentText(ABezeichnungAlt);
    eBezeichnungNeu->clear();
    eBezeichnungNeu->setFocus();
    // Called directly because the setters signal only a changed text: when clear() finds the field
    // already empty, textChanged stays silent.
    check();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}
