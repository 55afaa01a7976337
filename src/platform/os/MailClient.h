#pragma once
// Hands one e-mail to the user's mail program: subject, text, one recipient and
// at most one attachment. The user checks and sends it there. On the desktop
// the hand-over runs "xdg-email"; tests install a launcher of their own.

#include <QString>
#include <QStringList>
#include <functional>

namespace os {

struct MailMessage {
    QString subject;
    QString body;
    QString recipient;   // address; empty: the user fills it in
    QString attachment;  // path of an existing file; empty: none
};

// Runs the hand-over program with its arguments and answers its exit code;
// -1 when it cannot be started.
using MailLauncher = std::function<int(const QString &program, const QStringList &arguments)>;
MailLauncher &mailLauncher();

// The program and the arguments for a message.
QString mailProgram();
QStringList mailArguments(const MailMessage &message);

// 0 when the mail program took the message; -1 when there is none; otherwise
// the hand-over's error code.
int sendMail(const MailMessage &message);

}  // namespace os
