/*
 * Turns a message into command-line arguments, with the mail itself packed into one mailto URI,
 * and passes them to a replaceable launcher. sendMail() checks the recipient field first, because
 * mailtoUri() leaves out the parts that are no plain address without reporting them. The launcher
 * is a single static object handed out by reference, so assigning to it changes every later send.
 */
#include "platform/os/MailClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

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
    // A crash has no usable exit code and counts as 1, like the timeout above; -1 stays reserved
    // for a program that did not start.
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

bool isPlainMailAddress(const QString &address)
{
    // Ends in \z because $ would also match before a trailing line break. The domain needs at
    // least one dot, so "a@b" fails.
    static const QRegularExpression plain(
        QStringLiteral("^[\\p{L}\\p{N}_+'][\\p{L}\\p{N}._+'-]*@"
                       "(?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?\\.)+[\\p{L}]{2,}\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return address.size() <= 254 && !address.contains(QLatin1String("..")) && plain.match(address).hasMatch();
}

QStringList mailAddresses(const QString &field, QStringList *unsendable)
{
    static const QRegularExpression named(QStringLiteral("^[^<>]*<([^<>]*)>$"));
    QStringList addresses;
    for (const QString &raw : field.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const QRegularExpressionMatch match = named.match(part);
        const QString address = match.hasMatch() ? match.captured(1).trimmed() : part;
        if (isPlainMailAddress(address))
            addresses << address;
        else if (unsendable)
            *unsendable << part;
    }
    return addresses;
}

bool isSendableMailField(const QString &field, QStringList *unsendable)
{
    if (field.trimmed().isEmpty())
        return true;
    QStringList bad;
    const bool any = !mailAddresses(field, &bad).isEmpty();
    if (unsendable)
        *unsendable = bad;
    // A field of separators only, such as ";", has no bad part but no address either, so both
    // conditions are needed.
    return any && bad.isEmpty();
}

QString mailtoUri(const MailMessage &message)
{
    auto encoded = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QStringList query;
    if (!message.subject.isEmpty())
        query << QStringLiteral("subject=") + encoded(message.subject);
    if (!message.body.isEmpty()) {
        // Line breaks of a mail body travel as CR LF.
        QString body = message.body;
        // CR LF shrinks to LF first; otherwise its CR and LF would each become a break and
        // "a\r\nb" would gain an empty line.
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        query << QStringLiteral("body=") + encoded(body);
    }
    QStringList recipients;
    // Only "@" is exempt from encoding, so a "+" in an address travels as %2B.
    for (const QString &address : mailAddresses(message.recipient))
        recipients << QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
    QString uri = QStringLiteral("mailto:") + recipients.join(QLatin1Char(','));
    if (!query.isEmpty())
        uri += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return uri;
}

QStringList mailArguments(const MailMessage &message)
{
    QStringList args{QStringLiteral("--utf8")};
    // The program's own file, as an absolute path: never taken for an option.
    if (!message.attachment.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(message.attachment).absoluteFilePath();
    // One argument the program built: the hand-over adds nothing from the record.
    args << mailtoUri(message);
    return args;
}

int sendMail(const MailMessage &message)
{
    // Every part of the field is a plain address, or nothing is handed over.
    if (!isSendableMailField(message.recipient))
        return kMailInvalidRecipient;
    // An empty std::function throws when called, so a cleared launcher is answered like a missing
    // mail program.
    const MailLauncher &launch = mailLauncher();
    if (!launch)
        return -1;
    return launch(mailProgram(), mailArguments(message));
}

}  // namespace os
