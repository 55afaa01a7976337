#pragma once
// A small spreadsheet writer for ".xlsx" files: one sheet of texts, column
// widths fitted to their contents, row heights where asked.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace formats {

class SheetWriter {
public:
    explicit SheetWriter(const QString &sheetName = QStringLiteral("Tabelle1"));

    // Rows and columns count from 0; cells left out stay empty.
    void setCell(int row, int col, const QString &text);
    void setRow(int row, const QStringList &cells);
    QString cell(int row, int col) const;
    int rowCount() const { return int(m_rows.size()); }
    // Height in points (the library's unit) of one row; others fit their text.
    void setRowHeight(int row, double points);
    // Cells of these columns (from 0) holding a "dd.MM.yyyy" date are written as
    // dates in that format, so that the sheet can sort and count them.
    void setDateColumns(const QList<int> &columns) { m_dateColumns = columns; }

    // Writes the sheet; false with the reason in error (German, for the user).
    bool save(const QString &fileName, QString *error = nullptr) const;

private:
    QString m_sheetName;
    QList<QStringList> m_rows;
    QHash<int, double> m_heights;
    QList<int> m_dateColumns;
};

}  // namespace formats
