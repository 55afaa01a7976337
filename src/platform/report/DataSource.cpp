#include "platform/report/DataSource.h"

#include <QSqlQuery>

namespace report {

DataSource::~DataSource() = default;

MemoryDataSource::MemoryDataSource(const QString &name, const QStringList &columns)
    : DataSource(name), m_columns(columns)
{
}

void MemoryDataSource::addRow(const QVariantList &values)
{
    QVariantList row = values;
    while (row.size() < m_columns.size())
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

int MemoryDataSource::indexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryDataSource::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0 || m_row < 0 || m_row >= m_rows.size())
        return QVariant();
    const QVariant v = m_rows.at(m_row).at(i);
    // A present column with a NULL value is an empty value, not a missing one.
    return v.isValid() ? v : QVariant(QString());
}

bool MemoryDataSource::hasColumn(const QString &column) const
{
    return indexOf(column) >= 0;
}

SqlDataSource::SqlDataSource(const QString &name, QSqlQuery *query) : DataSource(name), m_query(query) {}

void SqlDataSource::reset()
{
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
        m_started = true;
        if (!m_query->isActive() || !m_query->isSelect())
            m_exhausted = true;
    }
    while (!m_exhausted && row >= m_rows.size()) {
        if (m_query->next())
            m_rows << m_query->record();
        else
            m_exhausted = true;
    }
    if (row >= m_rows.size())
        return false;
    m_row = row;
    return true;
}

QVariant SqlDataSource::value(const QString &column) const
{
    if (m_row < 0 || m_row >= m_rows.size())
        return QVariant();
    const QSqlRecord &r = m_rows.at(m_row);
    const int i = r.indexOf(column);
    if (i < 0)
        return QVariant();
    const QVariant v = r.value(i);
    return v.isNull() ? QVariant(QString()) : v;
}

bool SqlDataSource::hasColumn(const QString &column) const
{
    return columns().contains(column, Qt::CaseInsensitive);
}

QStringList SqlDataSource::columns() const
{
    QStringList names;
    const QSqlRecord r = m_query ? m_query->record() : QSqlRecord();
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

} // namespace report
