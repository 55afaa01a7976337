#pragma once
// The ".tbs" text-module stream: a sequence of tagged values (strings and
// integers, little-endian) between the header "Textbausteine - V1" and the
// trailer "ENDE".

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

class QIODevice;
struct TZLTextbaustein;

// A stream that is not a readable ".tbs" stream; what() is a German message.
class TBSFormatError : public std::runtime_error {
public:
    explicit TBSFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

namespace tbs {

QByteArray encodeString(const QString &text);
QByteArray encodeInt(qint32 value);
// Throw TBSFormatError on an unknown tag or a value running past the end.
QString readString(QIODevice &in);
qint32 readInt(QIODevice &in);
// Code, text, Fachbereich, then rating and the two group values.
QByteArray encodeModule(const TZLTextbaustein &module);

// The header string every stream starts with.
inline QString header() { return QStringLiteral("Textbausteine - V1"); }

// Writes the whole stream; modules of Fachbereich "*DEL*" are left out.
void write(QIODevice &out, const QList<TZLTextbaustein> &modules);
// Reads the whole stream. A wrong header throws WrongHeader; anything else unreadable TBSFormatError.
class WrongHeader : public TBSFormatError {
public:
    WrongHeader() : TBSFormatError(QStringLiteral("Ungültiges Format der Textbausteindatei")) {}
};
QList<TZLTextbaustein> read(QIODevice &in);

}  // namespace tbs
