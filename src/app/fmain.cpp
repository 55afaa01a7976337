#include "app/fmain.h"

#include "app/ZLProg.h"

#include <QCloseEvent>
#include <QLabel>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kvversion::ApplicationTitle));
    auto *page = new QLabel(ZLProgName(), this);
    page->setObjectName(QStringLiteral("lbStartseite"));
    page->setAlignment(Qt::AlignCenter);
    setCentralWidget(page);
    resize(1100, 720);
    RestoreWindowPlacement(this, TZLProg::WindowPlacementKey());
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    SaveWindowPlacement(this, TZLProg::WindowPlacementKey());
    event->accept();
}
