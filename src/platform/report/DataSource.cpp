/*
 * Keeps rows addressable by index, so that a caller can step back to a row it has already passed.
 * One source holds rows added in memory; the other pulls them from a query on demand and keeps a
 * copy of what it read. Both resolve names through the same column index and then read by
 * position. A caller has to seek() successfully before values can be read; a failed seek() to a
 * missing row leaves the current row as it was.
 */
#include "platform/report/DataSource.h"

#include "platform/db/Rows.h"

namespace report {

DataSource::~DataSource() = default;

void DataSource::ColumnIndex::assign(const QStringList &columns)
{
    m_names = columns;
    m_index.clear();
    m_index.reserve(columns.size() * 2);
    // The first of two equal names wins, as in a query's record.
    for (int i = int(columns.size()) - 1; i >= 0; --i) {
        // Filling from the back lets earlier columns overwrite later ones. With "Name" at 0 and
        // "NAME" at 1, "name" ends at 0, while the exact spelling "NAME" still finds 1.
        m_index.insert(columns.at(i), i);
        m_index.insert(columns.at(i).toLower(), i);
    }
}

int DataSource::ColumnIndex::indexOf(const QString &column) const
{
    const auto exact = m_index.constFind(column);
    if (exact != m_index.cend())
        return exact.value();
    return m_index.value(column.toLower(), -1);
}

MemoryDataSource::MemoryDataSource(const QString &name, const QStringList &columns) : DataSource(name)
{
    m_columns.assign(columns);
}

void MemoryDataSource::addRow(const QVariantList &values)
{
    QVariantList row = values;
    // Short rows are padded, so a column without a value reads as empty text and not as missing.
    while (row.size() < m_columns.names().size())
        row << QVariant();
    m_rows << row;
}

bool MemoryDataSource::seek(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    m_row = row;
    return true;
}

QVariant MemoryDataSource::value(const QString &column) const
{
    return valueAt(m_columns.indexOf(column));
}

QVariant MemoryDataSource::valueAt(int column) const
{
    if (column < 0 || m_row < 0 || m_row >= m_rows.size() || column >= m_rows.at(m_row).size())
        return QVariant();
    const QVariant v = m_rows.at(m_row).at(column);
    // A present column with a NULL value is an empty value, not a missing one.
    return v.isValid() ? v : QVariant(QString());
}

bool MemoryDataSource::hasColumn(const QString &column) const
{
    return m_columns.indexOf(column) >= 0;
}

SqlDataSource::SqlDataSource(const QString &name, db::Rows *query) : DataSource(name), m_query(query) {}

void SqlDataSource::reset()
{
    // The column names stay until the next seek() assigns them again, which m_started = false
    // brings about.
    m_rows.clear();
    m_exhausted = false;
    m_started = false;
    m_row = -1;
}

bool SqlDataSource::seek(int row)
{
    if (row < 0 || !m_query)
        return false;
    // A query that failed or was closed has no rows; one executed anew since the
    // last read (one query per class) starts over.
    if (!m_query->isActive()) {
        reset();
        return false;
    }
    if (m_started && m_query->at() == QSql::BeforeFirstRow)
        reset();
    if (!m_started) {
        // Must come before m_started is set: from then on columns() answers from this very index
        // and no longer from the query.
        m_columns.assign(columns());
        m_started = true;
        if (!m_query->isActive() || !m_query->isSelect())
            m_exhausted = true;
    }
    const int count = int(m_columns.names().size());
    // Fetches only as far as needed: with three rows held, seek(5) calls next() up to three times.
    while (!m_exhausted && row >= m_rows.size()) {
        if (m_query->next()) {
            QVariantList values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values << m_query->value(i);
            m_rows << values;
        } else {
            m_exhausted = true;
        }
    }
    if (row >= m_rows.size())
        return false;
    m_row = row;
    return true;
}

QVariant SqlDataSource::value(const QString &column) const
{
    return valueAt(m_columns.indexOf(column));
}

QVariant SqlDataSource::valueAt(int column) const
{
    if (column < 0 || m_row < 0 || m_row >= m_rows.size() || column >= m_rows.at(m_row).size())
        return QVariant();
    const QVariant v = m_rows.at(m_row).at(column);
    return v.isNull() ? QVariant(QString()) : v;
}

bool SqlDataSource::hasColumn(const QString &column) const
{
    // Before the first seek() the index is still empty, so the query's record is asked.
    if (m_started)
        return m_columns.indexOf(column) >= 0;
    return columns().contains(column, Qt::CaseInsensitive);
}

QStringList SqlDataSource::columns() const
{
    if (m_started)
        return m_columns.names();
    QStringList names;
    const QSqlRecord r = m_query ? m_query->record() : QSqlRecord();
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

} // namespace report
