#pragma once
// Hands one e-mail to the user's mail program: subject, text, one recipient and
// at most one attachment. The user checks and sends it there. On the desktop
// the hand-over runs "xdg-email" with a mailto URI the program builds itself;
// tests install a launcher of their own.

#include <QString>
#include <QStringList>
#include <functional>

namespace os {

struct MailMessage {
    QString subject;
    QString body;
    QString recipient;   // an e-mail field (see mailAddresses); empty: the user fills it in
    QString attachment;  // path of an existing file; empty: none
};

// A plain address, "name@example.org": a local part and a domain of letters,
// digits and ". _ + ' -", nothing a mail program reads as more (no scheme, no
// query, no second address, no display name, no blanks, no leading "-").
bool isPlainMailAddress(const QString &address);

// The addresses of an e-mail field as families keep it: one or more, separated
// by ";" or ",", each a plain address or "Name <address>". The plain addresses
// in their order; the parts that are none go to unsendable as written.
QStringList mailAddresses(const QString &field, QStringList *unsendable = nullptr);
// True when the field is empty or every part of it is an address the hand-off sends.
bool isSendableMailField(const QString &field, QStringList *unsendable = nullptr);

// "mailto:" + the recipient's addresses (each percent-encoded, separated by
// commas) + "?subject=...&body=..." with every part percent-encoded.
QString mailtoUri(const MailMessage &message);

// Runs the hand-over program with its arguments and answers its exit code;
// -1 when it cannot be started.
using MailLauncher = std::function<int(const QString &program, const QStringList &arguments)>;
MailLauncher &mailLauncher();

// The program and the arguments for a message.
QString mailProgram();
QStringList mailArguments(const MailMessage &message);

// Answer of sendMail when a part of the recipient is no plain address: nothing was handed over.
constexpr int kMailInvalidRecipient = -2;

// 0 when the mail program took the message; -1 when there is none;
// kMailInvalidRecipient for a recipient that is no plain address; otherwise the
// hand-over's error code.
int sendMail(const MailMessage &message);

}  // namespace os
