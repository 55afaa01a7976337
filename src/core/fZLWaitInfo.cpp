#include "core/fZLWaitInfo.h"

#include "core/ZLDialogParts.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TfrmZLWaitInfo::TfrmZLWaitInfo(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmZLWaitInfo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(360, 110);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnInfo"));
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(2);
    panel->setStyleSheet(QStringLiteral("QFrame#pnInfo { background: #ffffe1; border: 2px solid #000080; }"));
    outer->addWidget(panel);

    auto *layout = new QVBoxLayout(panel);
    auto *caption = ZLTitleLabel(tr("Bitte warten!"), QStringLiteral("lbCaption"), 1.3, panel);
    caption->setAlignment(Qt::AlignCenter);
    lbText = new QLabel(QStringLiteral("***"), panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    lbText->setTextFormat(Qt::PlainText);
    lbText->setFixedWidth(330);
    layout->addWidget(caption);
    layout->addWidget(lbText);
}

void TfrmZLWaitInfo::SetText(const QString &text)
{
    lbText->setText(text);
}

QString TfrmZLWaitInfo::Text() const
{
    return lbText->text();
}
