#pragma once
// Text files from other programs: the byte-order mark says UTF-8 or UTF-16;
// without one, bytes that are valid UTF-8 are read as such (spreadsheet
// programs save CSV so), everything else as Windows-1252.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

namespace formats {

// Files from outside are read whole; a larger one is refused before it is read,
// with this sentence.
constexpr qint64 MaxForeignFileBytes = 64 * 1024 * 1024;
inline QString foreignFileTooLargeText()
{
    return QStringLiteral("Die Datei ist zu groß.");
}
// What is left of an open file from outside, read whole; nothing (and nothing
// read) when it holds more than MaxForeignFileBytes.
std::optional<QByteArray> readForeignFile(QIODevice &in);

QString decodeText(const QByteArray &data);
// The text's lines, split at CR LF, LF or CR; no empty last line for a final break.
QStringList decodeTextLines(const QByteArray &data);
// The records of a delimited text: fields end at any of the separators or at a
// line break (CR LF, LF or CR) outside double quotes; inside quotes a separator,
// a line break and a doubled quote ("") belong to the value. The quotes around a
// value are not part of it. No empty last record for a final break.
QList<QStringList> delimitedRecords(const QString &text, const QString &separators);

} // namespace formats
