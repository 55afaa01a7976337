/*
 * Lets the user type a replacement for a single text and reports whether it was confirmed. The
 * dialog stores nothing itself: the text stays in the public eMemo, which a caller fills before
 * execute and reads afterwards if the result is true.
 */
#include "lists/fFREditTextfeld.h"

#include "core/ZLDialogParts.h"
#include "platform/ui/Presenter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmFREditTextfeld::TfrmFREditTextfeld(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFREditTextfeld"));
    setWindowTitle(QStringLiteral(" Angeklickten Text ändern"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lbTitle = new QLabel(QStringLiteral("Neuer Eintrag:"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    eMemo = new QPlainTextEdit(this);
    eMemo->setObjectName(QStringLiteral("eMemo"));
    auto *hinweis = ZLTextLabel(
        QStringLiteral(
            "Diese Änderung gilt nur für den nachfolgenden Druck und wird nicht dauerhaft gespeichert"),
        QStringLiteral("lbHinweis"), this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *btOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    // Return typed inside eMemo still starts a new line, because the text field takes that key
    // before the default button can.
    btOK->setDefault(true);
    QPushButton *btAbbrechen = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addWidget(eMemo, 1);
    layout->addWidget(hinweis);
    layout->addWidget(buttons);
    resize(420, 220);
}

// The caret is placed in the text present at this moment, so eMemo has to be filled beforehand.
// After a cancel the edited text is still in eMemo, and just the result tells the two cases apart.
bool TfrmFREditTextfeld::execute()
{
    eMemo->setFocus();
    eMemo->moveCursor(QTextCursor::End);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}
