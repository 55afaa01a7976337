#include "core/ZLDialogParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

QLabel *ZLTitleLabel(const QString &text, const QString &objectName, qreal scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QLabel *ZLPictureLabel(const QIcon &icon, int size, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setPixmap(icon.pixmap(size, size));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

QIcon ZLPasswordIcon(QWidget *widget)
{
    return QIcon::fromTheme(QStringLiteral("dialog-password"),
                            widget->style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

QPushButton *ZLButton(const QString &text, const QString &objectName, QWidget *parent, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    return button;
}

QLabel *ZLTextLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

QCheckBox *ZLCheckBox(const QString &text, const QString &objectName, QWidget *parent, bool checked)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

void ZLButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
}

QTabWidget *ZLPages(QBoxLayout *layout, QWidget *parent)
{
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(QStringLiteral("pgc"));
    pages->tabBar()->hide();
    layout->addWidget(pages, 1);
    return pages;
}

QWidget *ZLPage(QTabWidget *pages, const QString &objectName, const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    pages->addTab(page, title);
    return page;
}
