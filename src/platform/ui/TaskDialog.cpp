#include "platform/ui/TaskDialog.h"
#include "platform/ui/Icons.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {

QIcon iconFor(Icon kind, const QStyle *style)
{
    ensureIconTheme();
    switch (kind) {
    case Icon::Warning:
        return QIcon::fromTheme(QStringLiteral("dialog-warning"), style->standardIcon(QStyle::SP_MessageBoxWarning));
    case Icon::Error:
        return QIcon::fromTheme(QStringLiteral("dialog-error"), style->standardIcon(QStyle::SP_MessageBoxCritical));
    case Icon::Question:
        return QIcon::fromTheme(QStringLiteral("dialog-question"), style->standardIcon(QStyle::SP_MessageBoxQuestion));
    case Icon::Information:
        return QIcon::fromTheme(QStringLiteral("dialog-information"),
                                style->standardIcon(QStyle::SP_MessageBoxInformation));
    case Icon::None: break;
    }
    return {};
}

// Width of the text column: as wide as the longest line needs, within calm limits.
int textColumnWidth(const QString &instructionHtml, const QString &contentHtml, const QFont &big, const QFont &body)
{
    QTextDocument doc;
    doc.setDefaultFont(big);
    doc.setHtml(instructionHtml);
    qreal ideal = doc.idealWidth();
    doc.setDefaultFont(body);
    doc.setHtml(contentHtml);
    ideal = std::max(ideal, doc.idealWidth());
    return std::clamp(int(ideal) + 8, 300, 520);
}

// A command link that shows its keyboard focus: the style draws none for these flat buttons.
class FocusLink : public QCommandLinkButton {
public:
    using QCommandLinkButton::QCommandLinkButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QCommandLinkButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
};

// The button a caption of cancel or refusal names; with a lone button that one; else 0.
int cancelButtonFor(const QStringList &captions)
{
    if (captions.size() == 1)
        return 1;
    static const QStringList cancelWords{QStringLiteral("abbrechen"), QStringLiteral("nein"), QStringLiteral("zurück"),
                                         QStringLiteral("cancel")};
    for (int i = 0; i < captions.size(); ++i) {
        QString first = captions.at(i).section(QLatin1Char('\n'), 0, 0);
        first.remove(QLatin1Char('&'));
        first = first.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        if (cancelWords.contains(first))
            return i + 1;
    }
    return 0;
}

}  // namespace

TaskDialog::TaskDialog(const MessageRequest &request, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgTask"));
    setWindowTitle(request.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Main area: white, icon on the left, texts and command links on the right.
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("pnTaskMain"));
    main->setAutoFillBackground(true);
    QPalette pal = main->palette();
    pal.setColor(QPalette::Window, Qt::white);
    main->setPalette(pal);
    auto *mainRow = new QHBoxLayout(main);
    mainRow->setContentsMargins(18, 18, 22, 18);
    mainRow->setSpacing(14);

    const QIcon icon = iconFor(request.icon, style());
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(main);
        iconLabel->setObjectName(QStringLiteral("lbIcon"));
        iconLabel->setPixmap(icon.pixmap(QSize(36, 36), devicePixelRatio()));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        mainRow->addWidget(iconLabel, 0, Qt::AlignTop);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(10);
    mainRow->addLayout(texts, 1);

    QFont bigFont = font();
    bigFont.setPointSizeF(bigFont.pointSizeF() * 1.3);
    bigFont.setBold(true);
    const QString instructionHtml = request.instruction.toHtmlEscaped();
    const QString contentHtml = messageContentToRichText(request.content);
    const int width = textColumnWidth(instructionHtml, contentHtml, bigFont, font());

    auto *instruction = new QLabel(main);
    instruction->setObjectName(QStringLiteral("lbInstruction"));
    instruction->setTextFormat(Qt::PlainText);
    instruction->setText(request.instruction);
    instruction->setFont(bigFont);
    instruction->setWordWrap(true);
    instruction->setFixedWidth(width);
    instruction->setStyleSheet(QStringLiteral("color: #1d3f6e;"));
    instruction->setVisible(!request.instruction.isEmpty());
    texts->addWidget(instruction);

    auto *content = new QLabel(main);
    content->setObjectName(QStringLiteral("lbContent"));
    setOwnRichText(content, contentHtml);
    content->setWordWrap(true);
    content->setFixedWidth(width);
    content->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links open with the mouse; Tab goes round the answers only, where the focus is seen.
    content->setFocusPolicy(Qt::NoFocus);
    content->setOpenExternalLinks(false);
    // A link that came in with data (a file or a record) is shown, never opened.
    connect(content, &QLabel::linkActivated, this, [allowed = request.links](const QString &link) {
        // Not through the guarded helpers: only an address the program itself put in the message.
        if (allowed.contains(link))
            QDesktopServices::openUrl(QUrl(link));
    });
    content->setVisible(!request.content.isEmpty());
    // Content taller than the screen allows (a long list of names) scrolls, so that
    // the answers stay on the screen.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int maxHeight = screen ? std::max(150, screen->availableGeometry().height() * 11 / 20) : 550;
    if (!request.content.isEmpty() && content->heightForWidth(width) > maxHeight) {
        auto *scroll = new QScrollArea(main);
        scroll->setObjectName(QStringLiteral("saContent"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setWidget(content);
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width(), maxHeight);
        texts->addWidget(scroll);
    } else {
        texts->addWidget(content);
    }

    const QStringList captions = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    const bool links = request.commandLinks && !request.buttons.isEmpty();
    QVBoxLayout *linkColumn = nullptr;
    if (links) {
        linkColumn = new QVBoxLayout;
        linkColumn->setSpacing(2);
        linkColumn->setContentsMargins(0, 6, 0, 0);
        texts->addLayout(linkColumn);
    }
    texts->addStretch(1);
    outer->addWidget(main);

    // Footer: light grey, check box on the left, push buttons on the right.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("pnTaskFooter"));
    footer->setAutoFillBackground(true);
    pal = footer->palette();
    pal.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf5));
    footer->setPalette(pal);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 10, 14, 10);
    footerRow->setSpacing(8);

    if (!request.checkBoxText.isEmpty()) {
        m_check = new QCheckBox(request.checkBoxText, footer);
        m_check->setObjectName(QStringLiteral("cbTaskCheck"));
        m_check->setChecked(request.checkBoxChecked);
        footerRow->addWidget(m_check);
    }
    footerRow->addStretch(1);

    m_default = request.defaultButton >= 1 && request.defaultButton <= captions.size() ? request.defaultButton : 1;
    m_cancel = request.cancelButton < 0 ? cancelButtonFor(captions) : std::min<int>(request.cancelButton, captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton *button = nullptr;
        if (links) {
            // "Title\nDescription": the first line is the link, the rest its note.
            const QString caption = captions.at(i);
            const int cut = caption.indexOf(QLatin1Char('\n'));
            auto *link = new FocusLink(cut < 0 ? caption : caption.left(cut), main);
            if (cut >= 0)
                link->setDescription(caption.mid(cut + 1));
            link->setMinimumWidth(width);
            linkColumn->addWidget(link);
            button = link;
        } else {
            button = new QPushButton(captions.at(i), footer);
            button->setMinimumWidth(88);
            footerRow->addWidget(button);
        }
        // Every button answers Return while it has the focus; the default one while none has.
        button->setAutoDefault(true);
        button->setDefault(i + 1 == m_default);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setObjectName(QStringLiteral("btTask%1").arg(i + 1));
        connect(button, &QAbstractButton::clicked, this, [this, i] { press(i + 1); });
        m_buttons << button;
    }
    if (links && !m_check)
        delete footer;  // command links need no footer of their own
    else
        outer->addWidget(footer);

    if (QAbstractButton *focus = button(m_default))
        focus->setFocus(Qt::OtherFocusReason);
}

bool TaskDialog::isChecked() const
{
    return m_check && m_check->isChecked();
}

void TaskDialog::press(int number)
{
    m_pressed = number;
    done(number);
}

void TaskDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QAbstractButton *focus = button(m_default))
        focus->setFocus(Qt::ActiveWindowFocusReason);
    // The focus frame is drawn from the start, not only after the first Tab, so a
    // teacher sees which answer Return or Space gives.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void TaskDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_cancel > 0)
            press(m_cancel);
        else
            done(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

int TaskDialog::run(QWidget *owner, MessageRequest &request)
{
    TaskDialog dialog(request, owner ? owner : QApplication::activeWindow());
    dialog.exec();
    if (dialog.m_check)
        request.checkBoxChecked = dialog.m_check->isChecked();
    return dialog.m_pressed;
}

}  // namespace ui
