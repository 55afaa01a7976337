#include "core/ZLPresenter.h"

#include "core/ZLFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QIcon iconFor(ui::Icon icon, QStyle *style)
{
    switch (icon) {
    case ui::Icon::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case ui::Icon::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case ui::Icon::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case ui::Icon::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case ui::Icon::None: break;
    }
    return QIcon();
}

}  // namespace

int TZLPresenter::showMessage(QWidget *owner, ui::MessageRequest &request)
{
    if (!request.commandLinks || request.buttons.isEmpty())
        return QtPresenter::showMessage(owner, request);

    // Task-dialog look: icon, bold instruction, content, one command link per button.
    QDialog box(owner ? owner : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("dlgTask"));
    box.setWindowTitle(request.title);
    box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *icon = new QLabel(&box);
    icon->setPixmap(iconFor(request.icon, box.style()).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    auto *instruction = new QLabel(request.instruction, &box);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);
    QFont big = instruction->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    instruction->setFont(big);
    instruction->setStyleSheet(QStringLiteral("color: #1a3d8f;"));
    auto *content = new QLabel(ui::messageContentToRichText(request.content), &box);
    content->setTextFormat(Qt::RichText);
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextBrowserInteraction);
    content->setOpenExternalLinks(true);
    content->setVisible(!request.content.isEmpty());

    auto *texts = new QVBoxLayout;
    texts->addWidget(instruction);
    texts->addWidget(content);
    int pressed = 0;
    for (int i = 0; i < request.buttons.size(); ++i) {
        auto *link = new QCommandLinkButton(request.buttons.at(i), &box);
        link->setObjectName(QStringLiteral("btChoice%1").arg(i + 1));
        if (request.defaultButton == i + 1) {
            link->setDefault(true);
            link->setFocus();
        } else {
            link->setAutoDefault(false);
        }
        QObject::connect(link, &QCommandLinkButton::clicked, &box, [&box, &pressed, i] {
            pressed = i + 1;
            box.accept();
        });
        texts->addWidget(link);
    }
    QCheckBox *check = nullptr;
    if (!request.checkBoxText.isEmpty()) {
        check = new QCheckBox(request.checkBoxText, &box);
        check->setChecked(request.checkBoxChecked);
        texts->addWidget(check);
    }
    auto *layout = new QHBoxLayout(&box);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    box.setMinimumWidth(460);
    box.exec();
    if (check)
        request.checkBoxChecked = check->isChecked();
    return pressed;
}

void TZLPresenter::signal(const QString &soundName)
{
    const QString path = FindSoundResource(soundName);
    if (path.isEmpty()) {
        QApplication::beep();
        return;
    }
    static QSoundEffect *effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(qApp);
    effect->setSource(QUrl(QStringLiteral("qrc") + path));
    effect->play();
}
