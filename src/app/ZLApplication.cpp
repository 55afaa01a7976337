#include "app/ZLApplication.h"

#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/TaskDialog.h"

namespace {
KvApplication::Handler &handlerSlot()
{
    static KvApplication::Handler handler;
    return handler;
}
bool gHandling = false;
} // namespace

TAppErrorBox ClassifyException(std::exception_ptr error)
{
    TAppErrorBox box;
    box.title = QStringLiteral("Fehler");
    try {
        std::rethrow_exception(error);
    } catch (const db::Error &e) {
        box.databaseError = true;
        box.title = QStringLiteral("Datenbankfehler");
        box.content = e.message();
        switch (e.code()) {
        case db::ErrorCode::AccessDenied:
        case db::ErrorCode::IoError:
        case db::ErrorCode::NoServer:
        case db::ErrorCode::TooManyConnections:
        case db::ErrorCode::WrongLogin:
        case db::ErrorCode::WrongKey:
        case db::ErrorCode::ConnectionLost:
        case db::ErrorCode::NoCipher:
            box.closeDatabase = true;
            box.connectionLost = e.code() == db::ErrorCode::ConnectionLost;
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        box.content = QString::fromUtf8(e.what());
    } catch (...) {
        box.content = QStringLiteral("Unbekannter Fehler");
    }
    return box;
}

KvApplication::KvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The program's windows are laid out for Arial 9 pt; on Linux its metric twin stands in.
    QFont font(QStringLiteral("Arial"), 9);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Names, classes and file names show as written, never as markup.
    ui::installPlainTextDefault(this);
}

bool KvApplication::notify(QObject *receiver, QEvent *event)
{
    // A new key or click of the user: a lost connection he declined to restore is offered
    // again. Answering a box the program shows is no new step: a load that says why its
    // list stays empty must not ask once more for its next read. The platform hands every
    // key and click to the native window first and then to the widget under it; only the
    // widget tells whose window it is, so the step is judged there and the window's
    // delivery is not counted at all.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        const auto *w = qobject_cast<QWidget *>(receiver);
        if (w && !qobject_cast<ui::TaskDialog *>(w->window()))
            VerbindungVerlorenNeuFragen();
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
    }
    return false;
}

void KvApplication::setExceptionHandler(Handler handler)
{
    handlerSlot() = std::move(handler);
}

void KvApplication::handleException(std::exception_ptr error)
{
    // A failure while the handler shows its box must not recurse into it.
    if (gHandling) {
        qWarning("Fehler während der Fehlerbehandlung: %s", qPrintable(ClassifyException(error).content));
        return;
    }
    gHandling = true;
    try {
        if (handlerSlot()) {
            handlerSlot()(error);
        } else {
            const TAppErrorBox box = ClassifyException(error);
            ShowMessageDialog(nullptr, box.title, MsgText(box.content), QStringLiteral("W"));
        }
    } catch (...) {
        qWarning("Fehler in der Fehlerbehandlung");
    }
    gHandling = false;
}
