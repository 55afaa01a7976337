#pragma once
// The controls every preview window puts around its PreviewWidget: the zoom
// buttons of the tool row, the status bar with the page count and a note, and
// the page state (frame colour, page deletion) that follows the page count.
// Each window keeps its own texts and object names; these only do the wiring.

#include <QString>

#include "platform/report/Fwd.h"

class QAbstractButton;
class QAction;
class QLabel;
class QStatusBar;
class QWidget;

namespace report {

// 100 %, page width and whole page.
void connectZoomButtons(PreviewWidget *preview, QAbstractButton *zoom100, QAbstractButton *pageWidth,
                        QAbstractButton *wholePage);

// The page count left, a note filling the rest of the bar.
struct PreviewStatusBar {
    QStatusBar *bar = nullptr;
    QLabel *pages = nullptr;
    QLabel *note = nullptr;
};
PreviewStatusBar makePreviewStatusBar(QWidget *window, const QString &barName, const QString &pagesName,
                                      const QString &noteName);

// A run of one page is framed dark blue, a longer one red, so a teacher sees at
// a glance that more than one page will print; the current page can be deleted
// only while another one is left.
void showPageState(PreviewWidget *preview, int pages, QAction *deletePage);

// Deletes the current page unless it is the only one; false when nothing was deleted.
bool deleteCurrentPageButLast(PreviewWidget *preview);

} // namespace report
