/*
 * Collects the cells of one sheet in memory and writes them with the libxlsxwriter library only
 * when asked to save. Saving opens a workbook in a scratch folder beside the target, fills it, and
 * moves it into place once the library has closed it without error. Until that move nothing is
 * written to the target itself, so a save given up halfway leaves an existing file as it was. The
 * workbook object owns both the library's handle and the folder, and its destructor clears up
 * after any early return.
 */
#include "platform/formats/SheetWriter.h"
#include "platform/os/PrivateFiles.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace formats {

namespace {
// Names the file without its folder and adds the reason, if there is one, after a blank. Returns
// false so that callers can pass it straight on.
bool fail(QString *error, const QString &fileName, const QString &reason = QString())
{
    if (error) {
        *error = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(QFileInfo(fileName).fileName());
        if (!reason.isEmpty())
            *error += QLatin1Char(' ') + reason;
    }
    return false;
}
}  // namespace

SheetWriter::SheetWriter(const QString &sheetName) : m_sheetName(sheetName) {}

void SheetWriter::setCell(int row, int col, const QString &text)
{
    // A negative index is ignored without a word; any other grows the grid with empty cells, and a
    // later text replaces an earlier one.
    if (row < 0 || col < 0)
        return;
    while (m_rows.size() <= row)
        m_rows.append(QStringList());
    QStringList &line = m_rows[row];
    while (line.size() <= col)
        line.append(QString());
    line[col] = text;
}

// Replaces only as many cells as are given: a longer row set before keeps its tail.
void SheetWriter::setRow(int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        setCell(row, c, cells.at(c));
    // An empty list still makes the row exist, so that rowCount() counts it. In a row already
    // filled this blanks the first cell.
    if (cells.isEmpty() && row >= 0)
        setCell(row, 0, QString());
}

// Gives an empty text for a place outside the grid.
QString SheetWriter::cell(int row, int col) const
{
    return m_rows.value(row).value(col);
}

void SheetWriter::setRowHeight(int row, double points)
{
    m_heights[row] = points;
}

bool SheetWriter::save(const QString &fileName, QString *error) const
{
    ScratchWorkbook workbook(fileName);
    lxw_workbook *book = workbook.book();
    if (!book)
        return fail(error, fileName, workbook.error());
    // Sheet names may not hold []:*?/\ and are at most 31 characters long.
    QString name = m_sheetName;
    for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, QLatin1Char(' '));
    // Cut first and trimmed after, so that a blank at the cut does not end the name. A name of
    // nothing but forbidden characters is blank by now and falls back to the default.
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Tabelle1");
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    QList<int> widths;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList &line = m_rows.at(r);
        for (int c = 0; c < line.size(); ++c) {
            const QString &text = line.at(c);
            if (widths.size() <= c)
                widths.resize(c + 1);
            // The longest text of each column in characters, taken before empty cells are skipped,
            // so that a column of empty cells has an entry too.
            widths[c] = qMax(widths.at(c), int(text.size()));
            if (text.isEmpty())
                continue;
            // Only a real date in a listed column is written as one; "31.02.2024" or a heading
            // there goes out as text.
            const QDate date = m_dateColumns.contains(c) ? QDate::fromString(text, QStringLiteral("dd.MM.yyyy")) : QDate();
            if (date.isValid()) {
                lxw_datetime value{date.year(), date.month(), date.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &value, dateFormat);
            } else {
                // A literal "_xHHHH_" would be read back as the character it names:
                // its underscore is written as "_x005F_".
                static const QRegularExpression code(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
                QString escaped = text;
                // The lookahead leaves the rest of the code unread, so codes that share an
                // underscore are both found: "_x000D_x000A_" becomes "_x005F_x000D_x005F_x000A_",
                // which reads back as it was.
                escaped.replace(code, QStringLiteral("_x005F_"));
                const lxw_error rc = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                            escaped.toUtf8().constData(), nullptr);
                if (rc != LXW_NO_ERROR) {
                    // Row and column are given counted from 1, as the user sees them.
                    return fail(error, fileName,
                                QStringLiteral("Zelle %1 in Zeile %2: %3")
                                    .arg(c + 1)
                                    .arg(r + 1)
                                    .arg(QString::fromUtf8(lxw_strerror(rc))));
                }
            }
        }
    }
    // Ten characters give 10 * 1.1 + 1 = 12. An empty column would get 1 and is raised to 2; 100
    // characters would give 111 and are held at 80.
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(2.0, widths.at(c) * 1.1 + 1, 80.0), nullptr);
    for (auto it = m_heights.cbegin(); it != m_heights.cend(); ++it)
        worksheet_set_row(sheet, lxw_row_t(it.key()), it.value(), nullptr);
    if (!workbook.finish())
        return fail(error, fileName, workbook.error());
    return true;
}

namespace {
// The name inside the scratch folder, used both to create the file and to move it out.
const QString kOut = QStringLiteral("out.xlsx");
}

ScratchWorkbook::ScratchWorkbook(const QString &target) : m_target(target), m_folder(os::makeScratchDirBeside(target))
{
    // Leaves the book null, which save() and finish() take as failure.
    if (!m_folder->isValid()) {
        m_error = m_folder->errorString();
        return;
    }
    const QByteArray path = QFile::encodeName(m_folder->filePath(kOut));
    // A member, because the options take a bare pointer into it that must outlast this
    // constructor.
    m_scratch = QFile::encodeName(m_folder->path());
    lxw_workbook_options options{};
    options.tmpdir = m_scratch.data();
    // Written without the private writer: the library writes into the private
    // scratch folder through its handle's name, and the finished file goes out whole.
    m_book = workbook_new_opt(path.constData(), &options);
}

ScratchWorkbook::~ScratchWorkbook()
{
    // A workbook given up is closed into the scratch folder, which goes with it.
    if (m_book)
        workbook_close(m_book);
}

bool ScratchWorkbook::finish()
{
    if (!m_book)
        return false;
    const lxw_error rc = workbook_close(m_book);
    // The library frees the workbook on closing, even when that fails. Clearing the pointer keeps
    // the destructor from closing it twice and makes a second finish() return false.
    m_book = nullptr;
    if (rc != LXW_NO_ERROR) {
        m_error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return m_folder->moveOut(kOut, m_target, os::PartialFile::Existing::ReplaceOwn, {}, &m_error);
}

}  // namespace formats
