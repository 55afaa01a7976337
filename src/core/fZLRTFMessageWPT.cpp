/*
 * Shows a built-in HTML page in a modal dialog and prints it on request. ShowRTFMessage first
 * makes sure the page can be found, then execute has Load fill the text browser and runs the
 * dialog through the presenter. Printing works on the document the browser holds at that moment,
 * so a page must have been loaded before.
 */
#include "core/fZLRTFMessageWPT.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/PrinterFile.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

TfrmZLRTFMessageWPT::TfrmZLRTFMessageWPT(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLRTFMessageWPT"));
    setWindowTitle(tr(" Hinweis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    wpt1 = new QTextBrowser(this);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    wpt1->setOpenExternalLinks(false);
    // With this off, a click on a link leaves the loaded page in place instead of navigating away
    // from it.
    wpt1->setOpenLinks(false);
    wpt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wpt1->document()->setDocumentMargin(24);

    auto *btPrint = new QPushButton(this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setFlat(true);
    // The second argument is used when the icon theme has no "document-print", so the button,
    // which has no text, still shows an icon.
    btPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_DialogSaveButton)));
    btPrint->setToolTip(tr("Hilfethema drucken"));
    connect(btPrint, &QPushButton::clicked, this, &TfrmZLRTFMessageWPT::Print);
    auto *btClose = new QPushButton(tr(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrint);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wpt1, 1);
    layout->addLayout(buttons);
    resize(720, 640);
}

bool TfrmZLRTFMessageWPT::Load(const QString &resName, const QString &title)
{
    QString caption = title.isEmpty() ? windowTitle() : title;
    setWindowTitle(ZLProgName() + QStringLiteral(" - ") + caption);
    // Emptied before the lookup, so a failed load leaves a blank browser and not the previous
    // page.
    wpt1->clear();
    const QString path = FindDataResource(resName);
    QFile page(path);
    if (path.isEmpty() || !page.open(QIODevice::ReadOnly))
        return false;
    // The bytes are decoded here as UTF-8, so a charset named inside the HTML has no effect; pages
    // have to be stored as UTF-8.
    wpt1->setHtml(QString::fromUtf8(page.readAll()));
    return true;
}

bool TfrmZLRTFMessageWPT::execute(const QString &resName, const QString &title)
{
    if (!Load(resName, title))
        return false;
    wpt1->setFocus();
    // Esc closes the window like " Schließen".
    const int result = ui::Presenter::instance().execDialog(this);
    wpt1->clear();
    return result == QDialog::Accepted;
}

void TfrmZLRTFMessageWPT::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Esc and execute would then return false; accepting makes the key
    // count like the close button.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmZLRTFMessageWPT::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ZLS Text"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!ui::Presenter::instance().choosePrinter(this, &printer))
        return;
    ui::PrinterFile datei(&printer);
    // Printing is skipped when the printer file is not ok, but finish still runs, and its result
    // alone decides whether the error message appears.
    if (datei.ok())
        wpt1->document()->print(&printer);
    if (!datei.finish(true, -1))
        ShowMessageDialog(this, QStringLiteral("Fehler beim Drucken"), MsgText(datei.errorString()), QStringLiteral("W"));
}

bool ShowRTFMessage(const QString &resName, const QString &title)
{
    TfrmZLRTFMessageWPT window(QApplication::activeWindow());
    // Checked here because execute reports a missing page only by its return value, without
    // telling the user.
    if (FindDataResource(resName).isEmpty()) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler"),
                          QStringLiteral("Das Hilfethema ") + MsgText(resName) + QStringLiteral(" wurde nicht gefunden."),
                          QStringLiteral("E"));
        return false;
    }
    window.execute(resName, title);
    return true;
}
