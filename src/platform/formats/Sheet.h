#pragma once
// Spreadsheet files as a grid of texts: .xlsx written and read, .xls (the older
// binary format) read. Dates come back as "dd.MM.yyyy". Files are outside
// input: sizes are capped and a damaged file is refused with a reason.

#include <QList>
#include <QString>
#include <QStringList>

namespace formats {

using SheetRows = QList<QStringList>; // rows of cells; rows may differ in length

struct SheetLimits {
    int rows = 100000;
    int columns = 1000;
    // A cell holds at most as many letters as a spreadsheet cell may; a longer
    // text is kept cut to one letter more, so that whoever reads it sees that it
    // was too long without holding all of it.
    int cellChars = 32767;
    // All cells together, so that one long text in many cells cannot fill the memory.
    qint64 totalChars = 50'000'000;
};

// Reads the named sheet (empty: the first one) of an .xlsx or .xls file, told
// apart by content. False (rows empty, reason in error) when the file cannot be
// read, has no such sheet or exceeds the limits.
bool readSheet(const QString &path, const QString &sheetName, SheetRows &rows, QString *error = nullptr,
               const SheetLimits &limits = SheetLimits());

// The same, the sheet name compared without regard to case; a workbook without
// a sheet of that name gives its first sheet.
bool readSheetOrFirst(const QString &path, const QString &sheetName, SheetRows &rows, QString *error = nullptr,
                      const SheetLimits &limits = SheetLimits());

// Writes the rows as one sheet of an .xlsx file. Cells listed in dateColumns
// (from 0) that hold a "dd.MM.yyyy" date are written as dates in that format,
// everything else as text.
bool writeSheet(const QString &path, const QString &sheetName, const SheetRows &rows,
                const QList<int> &dateColumns = {}, QString *error = nullptr);

// The serial day number of spreadsheets (1900 system) as a date.
QString SheetSerialDate(double serial);

} // namespace formats
