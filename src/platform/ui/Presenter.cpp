#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ui {

namespace {
QtPresenter g_defaultPresenter;
Presenter *g_presenter = nullptr;

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: break;
    }
    return QMessageBox::Information;
}
}  // namespace

Presenter::~Presenter() = default;

Presenter &Presenter::instance()
{
    return g_presenter ? *g_presenter : g_defaultPresenter;
}

void Presenter::install(Presenter *presenter)
{
    g_presenter = presenter;
}

QString messageContentToRichText(const QString &content)
{
    // QLabel's rich text already understands <b>, <i>, <br> and <a href>;
    // plain line breaks become <br> so that texts built with "\n" look right.
    QString html = content;
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

int QtPresenter::showMessage(QWidget *owner, MessageRequest &request)
{
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setIcon(toQt(request.icon));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b>%1</b>").arg(request.instruction.toHtmlEscaped()));
    box.setInformativeText(messageContentToRichText(request.content));
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setOpenExternalLinks(true);
    QCheckBox *check = nullptr;
    if (!request.checkBoxText.isEmpty()) {
        check = new QCheckBox(request.checkBoxText, &box);
        check->setChecked(request.checkBoxChecked);
        box.setCheckBox(check);
    }
    QList<QAbstractButton *> buttons;
    if (request.buttons.isEmpty()) {
        buttons << box.addButton(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        for (int i = 0; i < request.buttons.size(); ++i) {
            auto *button = box.addButton(request.buttons.at(i), QMessageBox::ActionRole);
            buttons << button;
            if (request.defaultButton == i + 1)
                box.setDefaultButton(button);
        }
    }
    box.exec();
    if (check)
        request.checkBoxChecked = check->isChecked();
    const int index = buttons.indexOf(box.clickedButton());
    return index < 0 ? 0 : index + 1;
}

QString QtPresenter::openFileName(QWidget *owner, const FileRequest &request)
{
    return QFileDialog::getOpenFileName(owner, request.caption, request.directory, request.filter);
}

QStringList QtPresenter::openFileNames(QWidget *owner, const FileRequest &request)
{
    return QFileDialog::getOpenFileNames(owner, request.caption, request.directory, request.filter);
}

QString QtPresenter::saveFileName(QWidget *owner, const FileRequest &request)
{
    return QFileDialog::getSaveFileName(owner, request.caption, request.directory, request.filter);
}

QString QtPresenter::existingDirectory(QWidget *owner, const FileRequest &request)
{
    return QFileDialog::getExistingDirectory(owner, request.caption, request.directory);
}

bool QtPresenter::choosePrinter(QWidget *owner, QPrinter *printer)
{
    QPrintDialog dialog(printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

int QtPresenter::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

void QtPresenter::signal(const QString &)
{
    QApplication::beep();
}

}  // namespace ui
