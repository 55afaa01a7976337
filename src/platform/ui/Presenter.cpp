/*
 * Sends messages, file and printer choices and modal dialogs to one presenter that can be
 * exchanged at run time. Without an installed one, instance() gives a QtPresenter that lives as
 * long as the program and passes requests on to TaskDialog and Qt. showNotice() asks for the
 * instance at each call, so a change applies from the next notice on.
 */
#include "platform/ui/Presenter.h"
#include "platform/ui/TaskDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {

namespace {
QtPresenter g_defaultPresenter;
Presenter *g_presenter = nullptr;

}  // namespace

Presenter::~Presenter() = default;

Presenter &Presenter::instance()
{
    return g_presenter ? *g_presenter : g_defaultPresenter;
}

void Presenter::install(Presenter *presenter)
{
    // Only the pointer is kept: the presenter has to outlive its installation, so install nullptr
    // or another one before destroying it.
    g_presenter = presenter;
}

void showNotice(QWidget *owner, const QString &title, const QString &instruction, const QString &content, Icon icon)
{
    MessageRequest request{title, instruction, content, icon};
    Presenter::instance().showMessage(owner, request);
}

QString messageContentToRichText(const QString &content)
{
    // QLabel's rich text already understands <b>, <i>, <br> and <a href>;
    // plain line breaks become <br> so that texts built with "\n" look right.
    QString html = content;
    // The pair goes first; replacing the line feed alone would leave a stray carriage return
    // before each break.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

int QtPresenter::showMessage(QWidget *owner, MessageRequest &request)
{
    return TaskDialog::run(owner, request);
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
    // The dialog works on the caller's printer, so the accepted settings are found there
    // afterwards.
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
