/*
 * Asks for text-module codes in a small modal dialog. While the user types, codeEdited turns
 * separators into "+" and enables OK only for a non-empty field. execute resets the field, runs
 * the dialog and reports whether something was confirmed; the caller then reads the entry through
 * Code.
 */
#include "reportcards/fTBNummer.h"

#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Replaces one character by one, so the length stays the same: "A1, B2" becomes "A1++B2". The
// range 9 to 42 ends just before "+" (43).
QString TBCodeEingabe(const QString &typed)
{
    QString out = typed;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'-' || u == u'.' || u == u'/' || (u >= 9 && u <= 42))
            c = QLatin1Char('+');
    }
    return out;
}

TfrmTBNummer::TfrmTBNummer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTBNummer"));
    setWindowTitle(QStringLiteral("Textbaustein einfügen"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QString::fromUtf8("Bitte Textbaustein-Kürzel eingeben"), this);
    layout->addWidget(prompt);
    edTBCode = new QLineEdit(this);
    edTBCode->setObjectName(QStringLiteral("edTBCode"));
    layout->addWidget(edTBCode);
    lbHinweis = new QLabel(QStringLiteral("(mehrere Textbausteine durch \"+\"  verbinden)"), this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    layout->addWidget(lbHinweis);
    lbSammlungID = new QLabel(this);
    lbSammlungID->setObjectName(QStringLiteral("lbSammlungID"));
    layout->addWidget(lbSammlungID);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edTBCode, &QLineEdit::textEdited, this, &TfrmTBNummer::codeEdited);
    // Return follows the same rule as the button, so an empty field cannot be confirmed.
    connect(edTBCode, &QLineEdit::returnPressed, this, [this] {
        if (btnOK->isEnabled())
            accept();
    });
}

void TfrmTBNummer::codeEdited(const QString &text)
{
    const QString mapped = TBCodeEingabe(text);
    if (mapped != text) {
        // Read before setText moves the cursor to the end. No correction is needed because the
        // mapping keeps the length.
        const int pos = edTBCode->cursorPosition();
        edTBCode->setText(mapped);
        edTBCode->setCursorPosition(pos);
    }
    btnOK->setEnabled(!mapped.isEmpty());
}

bool TfrmTBNummer::execute()
{
    edTBCode->clear();
    edTBCode->setFocus();
    // clear does not fire textEdited, so codeEdited does not run and the button is disabled by
    // hand.
    btnOK->setEnabled(false);
    // Shows number 1 when there is no store object.
    lbSammlungID->setText(QStringLiteral("Bausteinsammlung Nr. ") +
                          QString::number(gTextbausteine ? gTextbausteine->ASammlungID : 1));
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !Code().isEmpty();
}

QString TfrmTBNummer::Code() const
{
    return edTBCode->text();
}

// Lasts for the life of the dialog object, since execute does not restore the hint.
void TfrmTBNummer::HideHinweis()
{
    lbHinweis->clear();
}
