#include "app/fmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Klarventa 7"));
    TfrmMain window;
    window.show();
    return app.exec();
}
