/*
 * Hands the result of an executed query to its reader in two ways. readAll copies it into a Rows,
 * whose position m_at then moves without touching the query again. A Cursor keeps the query and
 * fetches one row per next(); end of rows, failure and destruction all lead to close(), which
 * releases the connection. Both paths call failIfBrokenOff once the query yields no further row,
 * since QSqlQuery::next() returns false for the end and for an error alike.
 */
#include "platform/db/Rows.h"

#include "platform/db/Connection.h"

#include <QSqlError>

namespace db {

void failIfBrokenOff(const QSqlQuery &query, std::optional<Engine> engine, const QString &sql)
{
    const QSqlError error = query.lastError();
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return;
    if (!engine)
        throw Error(ErrorCode::General, error.text(), sql);
    Error e = Error::fromSql(*engine, error, sql);
    if (e.code() == ErrorCode::WrongKey)
        throw Error(ErrorCode::Damaged, e.engineText(), sql);
    throw e;
}

Rows Rows::readAll(QSqlQuery &query, const QString &sql, std::optional<Engine> engine)
{
    Rows rows;
    rows.m_active = query.isActive();
    rows.m_columns = query.record();
    const int count = int(rows.m_columns.count());
    // A statement without result columns has nothing to fetch; the query is left unfinished for
    // the caller.
    if (count == 0)
        return rows;
    while (query.next()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << query.value(i);
        rows.m_rows << std::move(values);
    }
    // Must come before finish(), which clears the query's last error.
    failIfBrokenOff(query, engine, sql);
    query.finish();
    // Values hold their own copies; the column list keeps only names and types.
    rows.m_columns.clearValues();
    return rows;
}

int Rows::at() const
{
    if (m_at < 0)
        return QSql::BeforeFirstRow;
    if (m_at >= m_rows.size())
        return QSql::AfterLastRow;
    return m_at;
}

bool Rows::next()
{
    // Stops one past the end: with 3 rows m_at ends at 3 however often this is called, and
    // previous() then returns to row 2.
    if (m_at < m_rows.size())
        ++m_at;
    return isValid();
}

bool Rows::previous()
{
    if (m_at >= 0)
        --m_at;
    return isValid();
}

bool Rows::first()
{
    return seek(0);
}

bool Rows::last()
{
    return seek(size() - 1);
}

bool Rows::seek(int index)
{
    if (index < 0 || index >= m_rows.size()) {
        // On an empty result first() lands after the last row, last() before the first.
        m_at = index < 0 ? -1 : int(m_rows.size());
        return false;
    }
    m_at = index;
    return true;
}

QVariant Rows::value(int column) const
{
    if (!isValid() || column < 0)
        return {};
    const QVariantList &row = m_rows.at(m_at);
    return column < row.size() ? row.at(column) : QVariant();
}

QVariant Rows::value(const QString &column) const
{
    return value(m_columns.indexOf(column));
}

QSqlRecord Rows::record() const
{
    QSqlRecord r = m_columns;
    if (isValid()) {
        const QVariantList &row = m_rows.at(m_at);
        for (int i = 0; i < row.size(); ++i)
            r.setValue(i, row.at(i));
    }
    return r;
}

Cursor::Cursor(Connection &connection, QSqlQuery query, const QString &sql)
    : m_connection(&connection), m_query(std::move(query)), m_sql(sql)
{
}

Cursor::Cursor(Cursor &&other) noexcept
    : m_connection(other.m_connection), m_query(std::move(other.m_query)), m_sql(std::move(other.m_sql))
{
    // Without a connection, close() on the moved-from cursor does nothing, so the stream ends only
    // once.
    other.m_connection = nullptr;
}

Cursor::~Cursor()
{
    close();
}

bool Cursor::next()
{
    if (!m_connection)
        return false;
    if (m_query.next())
        return true;
    const Engine engine = m_connection->engine();
    try {
        failIfBrokenOff(m_query, engine, m_sql);
    } catch (const Error &e) {
        // close() clears m_connection, so the pointer is kept to report the failure after the
        // stream has ended.
        Connection *connection = m_connection;
        close();
        connection->noteFailure(e);
        throw;
    } catch (...) {
        close();
        throw;
    }
    close();
    return false;
}

void Cursor::close()
{
    if (!m_connection)
        return;
    m_connection->endStream();
    m_connection = nullptr;
    m_query.finish();
}

}  // namespace db
