/*
 * Builds the common frame of the password windows and runs it modally. Derived windows add their
 * masked fields with addPasswordField, set the texts and then call runModal, which places the
 * window, empties the given field and returns the dialog result. TZLPasswordPrompt is the variant
 * with one field, and its ask turns that result into an optional. The callers of runModal read the
 * typed text afterwards and clear the field themselves.
 */
#include "core/fZLPasswordBase.h"

#include "core/ZLDialogParts.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TZLPasswordWindow::TZLPasswordWindow(const QString &objectName, const QString &title, const QString &explanation,
                                     const QString &section, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnMain"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *picture = ZLPictureLabel(ZLPasswordIcon(this), 48, QStringLiteral("imgSchloss"), panel);
    lbTitle = ZLTitleLabel(title, QStringLiteral("lbTitle"), 1.2, panel);
    lbText = new QLabel(explanation, panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setTextFormat(Qt::PlainText);
    lbText->setWordWrap(true);
    lbText->setVisible(!explanation.isEmpty());

    FSection = new QGroupBox(section, panel);
    FSection->setObjectName(QStringLiteral("gbSection"));
    FFields = new QFormLayout(FSection);
    FFields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lbLine = new QLabel(FSection);
    lbLine->setObjectName(QStringLiteral("lbLine"));
    lbLine->setTextFormat(Qt::PlainText);
    // A single widget in addRow spans both columns. Being added here, the line stays above the
    // password fields that derived constructors append later.
    FFields->addRow(lbLine);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lbTitle);
    texts->addWidget(lbText);
    texts->addSpacing(6);
    texts->addWidget(FSection);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(picture);
    panelLayout->addLayout(texts, 1);

    btOK = new QPushButton(tr("Weiter"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(tr("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

// The fields appear in the order of the calls. FSection is the parent and deletes the field, so
// callers keep only a plain pointer.
QLineEdit *TZLPasswordWindow::addPasswordField(const QString &objectName, const QString &label)
{
    auto *edit = new QLineEdit(FSection);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    FFields->addRow(label, edit);
    return edit;
}

int TZLPasswordWindow::runModal(QLineEdit *focus)
{
    lbLine->setVisible(!lbLine->text().isEmpty());  // an empty line takes no room
    // The size must be settled before the move, which uses half of it. With the active window's
    // centre at (800, 500) and this window 460 by 300, rect().center() is (229, 149) and the top
    // left corner goes to (571, 351).
    adjustSize();
    if (QWidget *main = QApplication::activeWindow(); main && main != this)
        move(main->geometry().center() - rect().center());
    focus->clear();
    focus->setFocus();
    return ui::Presenter::instance().execDialog(this);
}

TZLPasswordPrompt::TZLPasswordPrompt(const QString &objectName, const QString &title, const QString &explanation,
                                     const QString &section, const QString &lineName, QWidget *parent)
    : TZLPasswordWindow(objectName, title, explanation, section, parent)
{
    lbLine->setObjectName(lineName);
    edPassword = addPasswordField(QStringLiteral("edPassword"), tr("Kennwort"));
}

std::optional<QString> TZLPasswordPrompt::ask(const QString &programName, const QString &line)
{
    setWindowTitle(programName);
    lbLine->setText(line);
    const bool ok = runModal(edPassword) == QDialog::Accepted;
    const QString typed = edPassword->text();
    edPassword->clear();
    // An empty optional means cancelled, while a confirmed empty field comes back as an empty
    // string; callers can tell the two apart.
    if (!ok)
        return std::nullopt;
    return typed;
}
