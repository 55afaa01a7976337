/*
 * Ties buttons, a status bar and a delete action to a PreviewWidget. Zoom and current page stay in
 * the widget; the functions here hold no state, and showPageState() works from the page count its
 * caller passes, so it has to be called again after that count changes.
 */
#include "platform/report/PreviewControls.h"

#include "platform/report/PreviewWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QStatusBar>

namespace report {

void connectZoomButtons(PreviewWidget *preview, QAbstractButton *zoom100, QAbstractButton *pageWidth,
                        QAbstractButton *wholePage)
{
    // The widget is the context object of the connections, so they end with it and the captured
    // pointer is not used after its destruction.
    QObject::connect(zoom100, &QAbstractButton::clicked, preview, [preview] { preview->setZoom(1.0); });
    QObject::connect(pageWidth, &QAbstractButton::clicked, preview,
                     [preview] { preview->setZoomMode(PreviewWidget::PageWidth); });
    QObject::connect(wholePage, &QAbstractButton::clicked, preview,
                     [preview] { preview->setZoomMode(PreviewWidget::WholePage); });
}

PreviewStatusBar makePreviewStatusBar(QWidget *window, const QString &barName, const QString &pagesName,
                                      const QString &noteName)
{
    PreviewStatusBar status;
    // The window owns the bar and the bar owns both labels; the returned struct only points to
    // them.
    status.bar = new QStatusBar(window);
    status.bar->setObjectName(barName);
    status.bar->setSizeGripEnabled(false);
    status.pages = new QLabel(status.bar);
    status.pages->setObjectName(pagesName);
    status.note = new QLabel(status.bar);
    status.note->setObjectName(noteName);
    status.bar->addWidget(status.pages);
    status.bar->addWidget(status.note, 1);
    return status;
}

void showPageState(PreviewWidget *preview, int pages, QAction *deletePage)
{
    preview->setActiveFrameColor(pages == 1 ? QColor(0, 0, 128) : QColor(Qt::red));
    deletePage->setEnabled(pages > 1);
}

bool deleteCurrentPageButLast(PreviewWidget *preview)
{
    // The count is tested first, because the widget's deleteCurrentPage() makes no such test
    // itself.
    return preview->pageCount() > 1 && preview->deleteCurrentPage();
}

} // namespace report
