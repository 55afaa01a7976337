#pragma once
// The Windows-1252 code page ("ANSI"), which the program's older text files,
// exchange partners and spreadsheet CSV files use.

#include <QByteArray>
#include <QString>

namespace formats {

// Characters the code page cannot hold become "?" and clear *lossless.
QByteArray toWindows1252(const QString &text, bool *lossless = nullptr);
QString fromWindows1252(const QByteArray &data);
// Code page 850 (DOS Western Europe), which dBase tables of German schools use.
QByteArray toCodepage850(const QString &text, bool *lossless = nullptr);
QString fromCodepage850(const QByteArray &data);

// A text file's bytes: Windows-1252 when the code page holds every character,
// else UTF-8 with a byte-order mark, so that no letter is lost.
QByteArray toWindows1252OrUtf8(const QString &text);

// Text of an older file: UTF-8 (a byte-order mark dropped) when the bytes are valid
// UTF-8, else Windows-1252.
QString fromUtf8OrWindows1252(const QByteArray &data);

}  // namespace formats
