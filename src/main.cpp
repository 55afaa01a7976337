/*
 * Starts the program, runs its event loop and takes everything down in reverse order. The inner
 * block makes the globals end while the application and the presenter still exist.
 */
#include "app/ZLApplication.h"
#include "app/ZLStartup.h"
#include "app/fmain.h"
#include "core/ZLPresenter.h"
#include "core/ZLProg.h"
#include "platform/ui/Translations.h"


int main(int argc, char *argv[])
{
    KvApplication app(argc, argv);
    if (!ui::installGermanQtTranslations())
        qWarning("Qt-Übersetzungen nicht gefunden: Dateiauswahl und Kontextmenüs bleiben englisch");
    QApplication::setApplicationDisplayName(QString::fromLatin1(kvversion::ApplicationTitle));
    TZLPresenter presenter;
    ui::Presenter::install(&presenter);
    int exitCode = 0;
    {
        TZLGlobals globals;
        if (!globals.ok()) {
            exitCode = 1;  // wrong program password: its message has been shown
        } else {
            auto window = ZLStartMainBody(QCoreApplication::arguments(), TZLProg::ZLIsAdmin());
            if (window) {
                window->show();
                exitCode = QApplication::exec();
            }
            // The window is destroyed before the main body is ended. Both steps also run when no
            // window was made, and the exit code then stays 0.
            window.reset();
            ZLEndMainBody();
        }
    }
    ui::Presenter::install(nullptr);
    return exitCode;
}
