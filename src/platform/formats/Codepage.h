#pragma once
// The Windows-1252 code page ("ANSI"), which the program's older text files,
// exchange partners and spreadsheet CSV files use.

#include <QByteArray>
#include <QString>

namespace formats {

// Characters the code page cannot hold become "?" and clear *lossless.
QByteArray toWindows1252(const QString &text, bool *lossless = nullptr);
QString fromWindows1252(const QByteArray &data);

}  // namespace formats
