#include "platform/os/MailClient.h"

#include <QProcess>
#include <QStandardPaths>

namespace os {

namespace {

int runProgram(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return -1;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // The composer opens in the mail program; the hand-over itself ends quickly.
    if (!process.waitForFinished(60000))
        return 1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

}  // namespace

MailLauncher &mailLauncher()
{
    static MailLauncher launcher = &runProgram;
    return launcher;
}

QString mailProgram()
{
    return QStringLiteral("xdg-email");
}

QStringList mailArguments(const MailMessage &message)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty()) {
        QString body = message.body;
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        args << QStringLiteral("--body") << body;
    }
    if (!message.attachment.isEmpty())
        args << QStringLiteral("--attach") << message.attachment;
    // A recipient that looks like an option would be taken for one.
    if (!message.recipient.isEmpty() && !message.recipient.startsWith(QLatin1Char('-')))
        args << message.recipient;
    return args;
}

int sendMail(const MailMessage &message)
{
    const MailLauncher &launch = mailLauncher();
    if (!launch)
        return -1;
    return launch(mailProgram(), mailArguments(message));
}

}  // namespace os
