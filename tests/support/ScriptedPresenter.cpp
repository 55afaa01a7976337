/*
 * Stands in for the user in tests: each request is logged in m_shown, and those needing an answer
 * take it from one queue shared by all kinds. Only the head of that queue is looked at, so a test
 * must queue answers in the order the program will ask. A request that finds the wrong kind there
 * gets the cancel value and a note in m_unanswered. Actions from whileShown wait in a separate
 * list, matched by instruction text. problems() reports what was left over or missing on either
 * side.
 */
#include "support/ScriptedPresenter.h"

#include <QDialog>
#include <QPrinter>
#include <QTest>

namespace kvtest {

void ScriptedPresenter::answerButton(int button)
{
    m_answers.append({Button, button, {}, {}});
}

void ScriptedPresenter::answerButton(int button, const std::function<void()> &meanwhile)
{
    // The wrapper's 0 is discarded: showMessage runs the script only for its effect and returns
    // the button number stored beside it.
    m_answers.append({Button, button, {}, [meanwhile](QDialog *) {
                          meanwhile();
                          return 0;
                      }});
}

void ScriptedPresenter::whileShown(const QString &instruction, const std::function<void()> &meanwhile)
{
    m_whileShown.append({instruction, meanwhile});
}

void ScriptedPresenter::answerFile(const QString &path)
{
    m_answers.append({File, 0, {path}, {}});
}

void ScriptedPresenter::answerFiles(const QStringList &paths)
{
    m_answers.append({Files, 0, paths, {}});
}

void ScriptedPresenter::answerPrinter(bool accept)
{
    m_answers.append({PrinterChoice, accept ? 1 : 0, {}, {}});
}

void ScriptedPresenter::answerPrinterFile(const QString &pdfPath)
{
    m_answers.append({PrinterChoice, 1, {pdfPath}, {}});
}

void ScriptedPresenter::answerDialog(DialogScript script)
{
    m_answers.append({DialogRun, 0, {}, std::move(script)});
}

void ScriptedPresenter::answerCheckBox(bool checked)
{
    m_answers.append({CheckBox, checked ? 1 : 0, {}, {}});
}

QStringList ScriptedPresenter::instructions() const
{
    QStringList result;
    for (const Shown &s : m_shown)
        if (s.kind == Shown::Message)
            result.append(s.instruction);
    return result;
}

QList<Shown> ScriptedPresenter::shown(Shown::Kind kind) const
{
    QList<Shown> result;
    for (const Shown &s : m_shown)
        if (s.kind == kind)
            result.append(s);
    return result;
}

const Shown &ScriptedPresenter::last() const
{
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it)
        if (it->kind == Shown::Message)
            return *it;
    // qFail records the failure but does not leave this function, so a reference that outlives the
    // call is still needed. One into m_shown holds only until the list next changes.
    static const Shown none;
    QTest::qFail("no message was shown", __FILE__, __LINE__);
    return none;
}

QStringList ScriptedPresenter::problems() const
{
    QStringList result = m_unanswered;
    // The kind is printed as its position in AnswerKind, counted from 0: a leftover printer answer
    // reads "kind 3".
    for (const Answer &a : m_answers)
        result << QStringLiteral("answer of kind %1 was never asked for").arg(int(a.kind));
    for (const auto &w : m_whileShown)
        result << QStringLiteral("message \"%1\" was never shown").arg(w.first);
    return result;
}

void ScriptedPresenter::clear()
{
    m_answers.clear();
    m_whileShown.clear();
    m_shown.clear();
    m_unanswered.clear();
}

bool ScriptedPresenter::take(AnswerKind kind, Answer &out, const QString &what)
{
    // A mismatch leaves the head in place. With a file answer queued before a button answer, a
    // message box gets nothing, and the file answer keeps blocking until a file dialog asks.
    if (!m_answers.isEmpty() && m_answers.first().kind == kind) {
        out = m_answers.takeFirst();
        return true;
    }
    m_unanswered << QStringLiteral("no answer queued for %1").arg(what);
    return false;
}

int ScriptedPresenter::showMessage(QWidget *, ui::MessageRequest &request)
{
    Shown s;
    s.kind = Shown::Message;
    s.title = request.title;
    s.instruction = request.instruction;
    s.content = request.content;
    s.icon = request.icon;
    s.buttons = request.buttons;
    s.defaultButton = request.defaultButton;
    s.commandLinks = request.commandLinks;
    m_shown.append(s);
    // Each message uses up at most one entry, the oldest for its instruction. It is removed before
    // it runs, so a message shown from inside the action cannot trigger it again; the break
    // matters because the list may have changed by then.
    for (int i = 0; i < m_whileShown.size(); ++i) {
        if (m_whileShown.at(i).first == request.instruction) {
            m_whileShown.takeAt(i).second();
            break;
        }
    }
    // A check box answer has to be queued ahead of the same message's button answer. Without one
    // the box keeps the state the program gave it, and no problem is noted.
    if (!request.checkBoxText.isEmpty() && !m_answers.isEmpty() && m_answers.first().kind == CheckBox)
        request.checkBoxChecked = m_answers.takeFirst().number != 0;
    // Such a message takes nothing from the queue, so a button answer meant for it stays there for
    // the next request.
    if (request.buttons.isEmpty())
        return 1;  // the single OK button
    Answer a;
    if (!take(Button, a, QStringLiteral("message \"%1\"").arg(request.instruction)))
        return 0;
    // The answer has already left the queue, so requests made by the action see the answers queued
    // after it.
    if (a.script)
        a.script(nullptr);
    return a.number;
}

// Open, save and folder dialogs all draw on the same File answers; only the logged kind tells
// which one the program used.
QString ScriptedPresenter::fileAnswer(Shown::Kind kind, const ui::FileRequest &request)
{
    Shown s;
    s.kind = kind;
    s.caption = request.caption;
    s.content = request.filter;
    s.title = request.directory;
    m_shown.append(s);
    Answer a;
    if (!take(File, a, QStringLiteral("file dialog \"%1\"").arg(request.caption)))
        return {};
    return a.paths.value(0);
}

QString ScriptedPresenter::openFileName(QWidget *, const ui::FileRequest &request)
{
    return fileAnswer(Shown::OpenFile, request);
}

QStringList ScriptedPresenter::openFileNames(QWidget *, const ui::FileRequest &request)
{
    Shown s;
    s.kind = Shown::OpenFiles;
    s.caption = request.caption;
    s.content = request.filter;
    m_shown.append(s);
    Answer a;
    if (!take(Files, a, QStringLiteral("file dialog \"%1\"").arg(request.caption)))
        return {};
    return a.paths;
}

QString ScriptedPresenter::saveFileName(QWidget *, const ui::FileRequest &request)
{
    return fileAnswer(Shown::SaveFile, request);
}

QString ScriptedPresenter::existingDirectory(QWidget *, const ui::FileRequest &request)
{
    return fileAnswer(Shown::Directory, request);
}

bool ScriptedPresenter::choosePrinter(QWidget *, QPrinter *printer)
{
    Shown s;
    s.kind = Shown::Printer;
    m_shown.append(s);
    Answer a;
    if (!take(PrinterChoice, a, QStringLiteral("printer choice")))
        return false;
    // Acceptance without a path leaves the printer's settings as the program passed them in.
    if (a.number != 0 && !a.paths.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(a.paths.first());
    }
    return a.number != 0;
}

int ScriptedPresenter::execDialog(QDialog *dialog)
{
    Shown s;
    s.kind = Shown::Dialog;
    s.caption = dialog->windowTitle();
    s.objectName = dialog->objectName();
    m_shown.append(s);
    Answer a;
    // Without a script the window is never shown and counts as cancelled.
    if (!take(DialogRun, a, QStringLiteral("window %1").arg(dialog->objectName())))
        return QDialog::Rejected;
    // Shown like a real modal window, so that set-up done on showing runs; the
    // script may close it through its own buttons or just return a result code.
    dialog->show();
    const int result = a.script(dialog);
    // Still visible means the script only returned a code, so the window is closed with it. If the
    // script closed the window itself, the window's own result wins: after accept(), a script
    // returning 0 still yields Accepted.
    if (dialog->isVisible()) {
        dialog->done(result);
        return result;
    }
    return dialog->result();
}

// Expects no answer, so it is only logged.
void ScriptedPresenter::signal(const QString &soundName)
{
    Shown s;
    s.kind = Shown::Signal;
    s.caption = soundName;
    m_shown.append(s);
}

}  // namespace kvtest
