#pragma once
// A small spreadsheet writer for ".xlsx" files: one sheet of texts, column
// widths fitted to their contents, row heights where asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct lxw_workbook;

namespace os {
class ScratchFolder;
}

namespace formats {

// An ".xlsx" workbook of the spreadsheet library, written into a private scratch
// folder beside its target (the library's own scratch files there too, never in
// the shared temporary folder) and moved in place whole by finish().
class ScratchWorkbook {
public:
    explicit ScratchWorkbook(const QString &target);
    ~ScratchWorkbook();
    ScratchWorkbook(const ScratchWorkbook &) = delete;
    ScratchWorkbook &operator=(const ScratchWorkbook &) = delete;

    // The open workbook; null when it could not be made (the reason, if known, in error()).
    lxw_workbook *book() const { return m_book; }
    QString error() const { return m_error; }
    // Closes the workbook and moves the file onto the target; false with the reason in error().
    bool finish();

private:
    QString m_target;
    std::unique_ptr<os::ScratchFolder> m_folder;
    QByteArray m_scratch;
    lxw_workbook *m_book = nullptr;
    QString m_error;
};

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
