#pragma once
// Every message, question, choice, file dialog, printer choice and modal window
// of the program goes through one Presenter. The default one shows Qt dialogs;
// tests install a scripted one that records what was shown and answers from a queue.

#include <QString>
#include <QStringList>

#include "platform/ui/WidgetsFwd.h"

namespace ui {

enum class Icon { Information, Warning, Error, Question, None };

struct MessageRequest {
    QString title;        // window title
    QString instruction;  // the bold main line
    QString content;      // rich text: <b>, <i>, <br>, links; data in it escaped
    Icon icon = Icon::Information;
    QStringList buttons;  // empty: a single OK button
    int defaultButton = 0;  // 1-based; 0: the first button
    bool commandLinks = false;  // show the buttons as large command links
    QString checkBoxText;       // optional check box under the content
    bool checkBoxChecked = false;  // in: initial state; out: state on closing
    // The button Esc answers (1-based); 0: Esc closes the box without a button (result 0);
    // -1: the button whose caption says cancel or no ("Abbrechen", "Nein", "Zurück"), a lone
    // button, or else none.
    int cancelButton = -1;
    QStringList links;  // the links the program put into content: only these open
};

struct FileRequest {
    QString caption;
    QString directory;  // start folder or file
    QString filter;     // Qt filter text, e.g. "Zeugnisdateien (*.kvx)"
};

class Presenter {
public:
    virtual ~Presenter();

    // Shows a message box. Returns the 1-based number of the pressed button,
    // or 0 when the box was closed without pressing one.
    virtual int showMessage(QWidget *owner, MessageRequest &request) = 0;

    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(QWidget *owner, const FileRequest &request) = 0;
    virtual QStringList openFileNames(QWidget *owner, const FileRequest &request) = 0;
    virtual QString saveFileName(QWidget *owner, const FileRequest &request) = 0;
    virtual QString existingDirectory(QWidget *owner, const FileRequest &request) = 0;

    // Printer choice; false means cancelled.
    virtual bool choosePrinter(QWidget *owner, QPrinter *printer) = 0;

    // Runs a modal window of the program and returns its QDialog result code.
    virtual int execDialog(QDialog *dialog) = 0;

    // Audible signal: the named sound of the program, or the system beep when empty.
    virtual void signal(const QString &soundName) = 0;

    static Presenter &instance();
    // Installs a presenter (not owned); nullptr restores the default.
    static void install(Presenter *presenter);
};

// The presenter that shows real Qt dialogs.
class QtPresenter : public Presenter {
public:
    int showMessage(QWidget *owner, MessageRequest &request) override;
    QString openFileName(QWidget *owner, const FileRequest &request) override;
    QStringList openFileNames(QWidget *owner, const FileRequest &request) override;
    QString saveFileName(QWidget *owner, const FileRequest &request) override;
    QString existingDirectory(QWidget *owner, const FileRequest &request) override;
    bool choosePrinter(QWidget *owner, QPrinter *printer) override;
    int execDialog(QDialog *dialog) override;
    void signal(const QString &soundName) override;
};

// A box with a single OK button through the installed presenter: for notices and
// warnings that ask nothing. content is rich text like MessageRequest::content.
void showNotice(QWidget *owner, const QString &title, const QString &instruction, const QString &content,
                Icon icon);

// Converts the small markup of message contents (<b>, <i>, <br>, <BR>, links) into
// Qt rich text; other text is kept as it is.
QString messageContentToRichText(const QString &content);

}  // namespace ui
