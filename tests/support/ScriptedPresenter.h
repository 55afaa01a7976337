#pragma once
// A presenter for tests: records everything the program shows and answers
// questions, file dialogs, printer choices and modal windows from a queue.

#include "platform/ui/Presenter.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace kvtest {

struct Shown {
    enum Kind { Message, OpenFile, OpenFiles, SaveFile, Directory, Printer, Dialog, Signal };
    Kind kind = Message;
    QString title;
    QString instruction;
    QString content;
    ui::Icon icon = ui::Icon::None;
    QStringList buttons;
    int defaultButton = 0;
    bool commandLinks = false;
    QString caption;     // file dialogs: caption; dialogs: window title; signals: sound name
    QString objectName;  // dialogs: the window's objectName
};

class ScriptedPresenter : public ui::Presenter {
public:
    using DialogScript = std::function<int(QDialog *)>;

    // Queue answers, consumed in order by the next matching request.
    void answerButton(int button);                 // message boxes with buttons: 1-based, 0 = closed
    // The same, running meanwhile while the box is shown (another machine acting, say).
    void answerButton(int button, const std::function<void()> &meanwhile);
    void answerFile(const QString &path);          // open, save or folder dialog ("" = cancel)
    void answerFiles(const QStringList &paths);
    void answerPrinter(bool accept);
    void answerPrinterFile(const QString &pdfPath); // the printer choice accepted, printing into a PDF
    void answerDialog(DialogScript script);        // modal windows: fill in, return a result code
    void answerCheckBox(bool checked);             // state of the next message's check box
    // Runs meanwhile while the next message with that instruction stands, with
    // buttons or without (another account acting while a notice is read, say).
    void whileShown(const QString &instruction, const std::function<void()> &meanwhile);

    const QList<Shown> &shown() const { return m_shown; }
    QList<Shown> shown(Shown::Kind kind) const;
    const Shown &last() const;  // the last message shown; fails the test when none
    int messageCount() const { return shown(Shown::Message).size(); }
    // The instructions of the messages shown, in order.
    QStringList instructions() const;
    // Requests that found no queued answer, and answers left over: both are test errors.
    QStringList problems() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    int showMessage(QWidget *owner, ui::MessageRequest &request) override;
    QString openFileName(QWidget *owner, const ui::FileRequest &request) override;
    QStringList openFileNames(QWidget *owner, const ui::FileRequest &request) override;
    QString saveFileName(QWidget *owner, const ui::FileRequest &request) override;
    QString existingDirectory(QWidget *owner, const ui::FileRequest &request) override;
    bool choosePrinter(QWidget *owner, QPrinter *printer) override;
    int execDialog(QDialog *dialog) override;
    void signal(const QString &soundName) override;

private:
    enum AnswerKind { Button, File, Files, PrinterChoice, DialogRun, CheckBox };
    struct Answer {
        AnswerKind kind;
        int number = 0;
        QStringList paths;
        DialogScript script;
    };
    bool take(AnswerKind kind, Answer &out, const QString &what);
    QString fileAnswer(Shown::Kind kind, const ui::FileRequest &request);

    QList<Answer> m_answers;
    QList<QPair<QString, std::function<void()>>> m_whileShown;
    QList<Shown> m_shown;
    QStringList m_unanswered;
};

// The presenter installed by the test main; every test case starts with it cleared.
ScriptedPresenter &presenter();

}  // namespace kvtest
