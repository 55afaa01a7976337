#include "app/fmain.h"

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Klarventa 7"));
    resize(1100, 720);
}
