#include "core/fZLPInfo.h"

#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfrmZLPInfoFRM::TfrmZLPInfoFRM(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLPInfoFRM"));
    setWindowTitle(tr(" Infos zum Programm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *icon = ZLPictureLabel(QApplication::windowIcon(), 64, QStringLiteral("imgIcon"), this);
    lbTitle = ZLTitleLabel(QString(), QStringLiteral("lbTitle"), 1.5, this);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setTextFormat(Qt::PlainText);
    lbWeb = new QLabel(QString::fromLatin1(kvversion::MakerWebAddress), this);
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    lbWeb->setTextFormat(Qt::PlainText);
    lbWeb->setStyleSheet(QStringLiteral("color: #000080; text-decoration: underline;"));
    lbWeb->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the box watches the label's events itself; without this
    // call the address would look like a link and do nothing.
    lbWeb->installEventFilter(this);
    auto *maker = new QLabel(QString::fromLatin1(kvversion::Maker), this);
    maker->setObjectName(QStringLiteral("lbMaker"));
    lbCopyright = new QLabel(this);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    lbCopyright->setTextFormat(Qt::PlainText);

    auto *btOK = new QPushButton(tr("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setToolTip(tr("Fenster schließen"));

    auto *texts = new QVBoxLayout;
    texts->addWidget(lbTitle);
    texts->addWidget(lbVersion);
    texts->addSpacing(10);
    texts->addWidget(lbWeb);
    texts->addWidget(maker);
    texts->addWidget(lbCopyright);
    ZLBildMitTexten(this, icon, texts, btOK, 12);
    setMinimumWidth(380);
}

void TfrmZLPInfoFRM::Prepare(const QString &aTitle)
{
    lbTitle->setText(aTitle.isEmpty() ? ZLProgName() : aTitle);
    QString version = QStringLiteral("Version ") + (gProg ? gProg->PVersion : QString());
    if (gProg && gProg->PPortableVersion)
        version += QStringLiteral(" (P)");
    lbVersion->setText(version);
    lbCopyright->setText(gProg ? gProg->PCopyright : QString());
}

void TfrmZLPInfoFRM::Execute(const QString &aTitle)
{
    Prepare(aTitle);
    ui::Presenter::instance().execDialog(this);
}

bool TfrmZLPInfoFRM::eventFilter(QObject *watched, QEvent *event)
{
    // The release ends a click, with whichever mouse button, and opens the address. Returning true
    // stops the label from handling the event as well, while other events go on to QDialog.
    if (watched == lbWeb && event->type() == QEvent::MouseButtonRelease) {
        lbWeb->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
        OpenUrl(QString::fromLatin1(kvversion::MakerWebUrl));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
