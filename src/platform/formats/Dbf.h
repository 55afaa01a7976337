#pragma once
// dBase tables (".dbf") with their memo file (".dbt"): written as dBase IV in
// code page 850 (language driver 16, German), read in the dBase III and IV
// layouts. Values travel as texts. Files are outside input: every length and
// offset is checked, and a damaged file is refused with a reason.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace formats {

struct DbfField {
    QString name;   // up to ten characters
    char type = 'C'; // 'C' character, 'N' number, 'L' logical, 'M' memo, 'D' date (yyyyMMdd)
    int length = 10; // set by the writer for 'L' (1), 'M' (10) and 'D' (8)
    int decimals = 0;
};

struct DbfTable {
    QList<DbfField> fields;
    // One row per record, one value per field: texts trimmed, logicals "T" or "F"
    // (empty when unset), numbers as written. Deleted records are left out on reading.
    QList<QStringList> rows;
    // The index of a field by name, without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;
    // The row's value of the first named field the table has (names without
    // regard to case); empty when it has none, and *found says which.
    QString firstValue(const QStringList &row, std::initializer_list<const char *> names, bool *found = nullptr) const;
};

// The code page of the texts: as the table's language driver says (Windows-1252
// when it names that code page, else the OEM code page 850), or forced.
enum class DbfCodepage { FromFile, Oem850, Windows1252 };

struct DbfLimits {
    int records = 1000000;
    qint64 memoBytes = 16 * 1024 * 1024; // one memo
    DbfCodepage codepage = DbfCodepage::FromFile;
};

// Reads the table and, for memo fields, the ".dbt" beside it (same name, any
// case of the extension). False (table empty, reason in error) when the file
// cannot be read or is damaged.
bool readDbf(const QString &path, DbfTable &table, QString *error = nullptr, const DbfLimits &limits = DbfLimits());

// Writes the table (and a ".dbt" when it has memo fields) atomically, in code
// page 850 or Windows-1252 with the matching language driver. Field names
// longer than ten characters are cut; texts longer than their field are cut.
// Characters the code page cannot hold become "?" and set *lossless false.
bool writeDbf(const QString &path, const DbfTable &table, QString *error = nullptr, bool *lossless = nullptr,
              DbfCodepage codepage = DbfCodepage::Oem850);

// The code page that holds every text of the table: 850 when it does, else
// Windows-1252 when that does, else 850 with the rows whose letters it cannot
// hold in *lossyRows (indexes into table.rows).
DbfCodepage dbfCodepageFor(const DbfTable &table, QList<int> *lossyRows = nullptr);

// The memo file that belongs to a table file: "x.dbf" -> "x.dbt".
QString dbfMemoPath(const QString &dbfPath);

} // namespace formats
