#pragma once
// The program's application object: every exception that escapes an event
// handler is caught in notify() and handed to the installed handler (the main
// window's AppException), so no exception crosses Qt's event loop.

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// What the program shows for an uncaught exception, and whether the database
// must be closed afterwards (only connection and login failures: a single
// failed statement leaves the session open).
struct TAppErrorBox {
    bool databaseError = false; // title "Datenbankfehler", else "Fehler"
    QString title;
    QString content;
    bool closeDatabase = false;
    // The server connection broke: it can be made again, so windows that still
    // hold typing keep the school open.
    bool connectionLost = false;
};

TAppErrorBox ClassifyException(std::exception_ptr error);

class KvApplication : public QApplication {
    Q_OBJECT
public:
    using Handler = std::function<void(std::exception_ptr)>;

    KvApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The handler for exceptions that reached the event loop; without one a
    // plain "Fehler" box is shown.
    static void setExceptionHandler(Handler handler);
    // Routes an exception as notify() does (for code outside an event, e.g. start-up steps).
    static void handleException(std::exception_ptr error);
};
