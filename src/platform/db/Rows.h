#pragma once
// Reading rows the same way on both engines.
//
// Rows holds the whole result of a query, read before the caller sees its first
// row. The server driver streams a forward-only result row by row and ends it when
// another statement runs on the connection, so a caller that runs a statement
// while it walks rows would silently lose the rest; with the rows held, any
// statement may run inside the loop. A read that breaks off (a damaged file, a
// lost connection) throws db::Error instead of looking like the end of the table.
//
// Cursor streams where a result is too large to hold (copying whole tables). While
// it is open, its connection refuses every other statement, so nothing can cut it
// off. A cursor never outlives its connection.

#include "platform/db/Error.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/db/Fwd.h"

namespace db {

class Rows {
public:
    Rows() = default;

    // Steps like QSqlQuery: positioned before the first row at first.
    bool next();
    bool previous();
    bool first();
    bool last();
    bool seek(int index);
    bool isValid() const { return m_at >= 0 && m_at < m_rows.size(); }
    int at() const;  // row index, or QSql::BeforeFirstRow / QSql::AfterLastRow
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool isActive() const { return m_active; }
    bool isSelect() const { return !m_columns.isEmpty(); }

    // Values of the current row; an invalid QVariant when off the rows or the
    // column is missing.
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    bool isNull(int column) const { return value(column).isNull(); }
    bool isNull(const QString &column) const { return value(column).isNull(); }
    // The columns with the current row's values (only the columns when off the rows).
    QSqlRecord record() const;
    int columnCount() const { return int(m_columns.count()); }
    // Drops the rows; the result is no longer active.
    void finish() { *this = Rows(); }

    // Reads every row of an executed query; throws when the read breaks off. A
    // query on a database other than this program's (no engine) fails as General.
    static Rows readAll(QSqlQuery &query, const QString &sql, std::optional<Engine> engine);

private:
    QSqlRecord m_columns;
    QList<QVariantList> m_rows;
    int m_at = -1;  // -1 before the first row, size() after the last
    bool m_active = false;
};

class Cursor {
public:
    Cursor(Cursor &&other) noexcept;
    Cursor &operator=(Cursor &&) = delete;
    Cursor(const Cursor &) = delete;
    ~Cursor();

    // False after the last row, which gives the connection back; throws when the
    // read breaks off.
    bool next();
    QVariant value(int column) const { return m_query.value(column); }
    QVariant value(const QString &column) const { return m_query.value(column); }
    QSqlRecord record() const { return m_query.record(); }
    // Ends the read early and gives the connection back.
    void close();

private:
    friend class Connection;
    Cursor(Connection &connection, QSqlQuery query, const QString &sql);

    Connection *m_connection;
    QSqlQuery m_query;
    QString m_sql;
};

// The error of a read that ended before the last row, if the driver reports one.
// The key of an encrypted file fitted when it was opened: a page that does not
// decrypt later is damage, not a wrong key.
void failIfBrokenOff(const QSqlQuery &query, std::optional<Engine> engine, const QString &sql);

}  // namespace db
