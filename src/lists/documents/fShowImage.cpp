/*
 * Shows the pages of an image stream in a dialog, one at a time and scaled to the window.
 * LoadPages() fills FScanMultiImage and the tabs, showPage() turns a tab index into FPage, and
 * fit() draws that page again after each change of page or size. execute() loads before it shows
 * anything and reports whether Escape closed the dialog.
 */
#include "lists/documents/fShowImage.h"

#include "platform/ui/Presenter.h"

#include <QEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

TfrmShowImage::TfrmShowImage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowImage"));
    setWindowTitle(QStringLiteral(" Dokument"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    tabSeiten = new QTabBar(this);
    tabSeiten->setObjectName(QStringLiteral("tabSeiten"));
    tabSeiten->hide();
    ImageEn = new QLabel(this);
    ImageEn->setObjectName(QStringLiteral("ImageEn"));
    ImageEn->setAlignment(Qt::AlignCenter);
    ImageEn->setMinimumSize(1, 1);
    // Without this and the tiny minimum size, the label would ask for the size of its pixmap and
    // the window could not be made smaller than the page.
    ImageEn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImageEn->setStyleSheet(QStringLiteral("background: #808080;"));
    ImageEn->installEventFilter(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabSeiten);
    layout->addWidget(ImageEn, 1);
    layout->addWidget(StatusBar);
    resize(800, 900);
    connect(tabSeiten, &QTabBar::currentChanged, this, &TfrmShowImage::showPage);
}

// Replaces the earlier pages and returns the new count. Reading stops at the first page that
// cannot be decoded; those before it are kept.
int TfrmShowImage::LoadPages(QIODevice &aStream)
{
    FScanMultiImage.clear();
    QImageReader reader(&aStream);
    reader.setAutoTransform(true);
    do {
        const QImage page = reader.read();
        if (page.isNull())
            break;
        FScanMultiImage << page;
    } while (reader.jumpToNextImage());
    // Removing tabs can still trigger showPage(), which checks the index against the new list.
    while (tabSeiten->count() > 0)
        tabSeiten->removeTab(0);
    if (FScanMultiImage.size() > 1) {
        // Adding the first tab would emit currentChanged; the page is shown once, by the call
        // below.
        const QSignalBlocker block(tabSeiten);
        for (int i = 0; i < FScanMultiImage.size(); ++i)
            tabSeiten->addTab(QStringLiteral("Seite ") + QString::number(i + 1));
        tabSeiten->setCurrentIndex(0);
    }
    tabSeiten->setVisible(FScanMultiImage.size() > 1);
    showPage(FScanMultiImage.isEmpty() ? -1 : 0);
    return PageCount();
}

bool TfrmShowImage::execute(const QString &aTitle, QIODevice &aStream)
{
    setWindowTitle(aTitle);
    if (LoadPages(aStream) == 0)
        return false;
    // Reset for each run, so false means either no readable page or a close by other means than
    // Escape.
    FEscape = false;
    ui::Presenter::instance().execDialog(this);
    return FEscape;
}

void TfrmShowImage::showPage(int index)
{
    FPage = index >= 0 && index < FScanMultiImage.size() ? index : -1;
    fit();
}

void TfrmShowImage::fit()
{
    if (FPage < 0) {
        ImageEn->clear();
        return;
    }
    const QSize area = ImageEn->size().expandedTo(QSize(1, 1));
    // Scales from the stored page, not the last pixmap, so repeated resizing costs no quality. A
    // 2000 x 3000 page in an 800 x 900 area becomes 600 x 900.
    ImageEn->setPixmap(QPixmap::fromImage(
        FScanMultiImage.at(FPage).scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmShowImage::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void TfrmShowImage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Set before reject(), since execute() reads it once the dialog has ended.
        FEscape = true;
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        toggleFullScreen();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmShowImage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fit();
}

bool TfrmShowImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImageEn && event->type() == QEvent::MouseButtonDblClick) {
        toggleFullScreen();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
