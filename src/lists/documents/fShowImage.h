#pragma once
// The picture viewer of the document collection: every page of a stored picture
// (multi-page TIFF included), one page at a time, fitted to the window.

#include <QDialog>
#include <QImage>
#include <QList>

#include "platform/ui/WidgetsFwd.h"

class QIODevice;

class TfrmShowImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowImage(QWidget *parent = nullptr);
    // Reads every page of the stream and shows the window; false without any page
    // (the window is not shown); true when it was closed with Escape.
    bool execute(const QString &aTitle, QIODevice &aStream);
    // Reads the pages without showing the window; the number of pages.
    int LoadPages(QIODevice &aStream);
    int PageCount() const { return int(FScanMultiImage.size()); }

    QLabel *ImageEn;
    QTabBar *tabSeiten;
    QStatusBar *StatusBar;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index);
    void fit();
    void toggleFullScreen();
    QList<QImage> FScanMultiImage;
    int FPage = -1;
    bool FEscape = false;
};
