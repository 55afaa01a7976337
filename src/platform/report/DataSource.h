#pragma once
// Rows that a master band iterates. The program fills one per list: over a
// query, or in memory. Rows are addressed by index so the engine can step back
// (a group footer is laid out with the last row of its group current).

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/db/Fwd.h"

namespace report {

class DataSource {
public:
    explicit DataSource(const QString &name) : m_name(name) {}
    virtual ~DataSource();

    QString name() const { return m_name; }

    // Makes row `row` current; false when there is no such row.
    virtual bool seek(int row) = 0;
    int currentRow() const { return m_row; }
    // Column value of the current row; an invalid QVariant when the column is missing.
    virtual QVariant value(const QString &column) const = 0;
    // The same by position in columns(): reading whole rows looks no name up.
    virtual QVariant valueAt(int column) const = 0;
    virtual bool hasColumn(const QString &column) const = 0;
    virtual QStringList columns() const = 0;

protected:
    // Column names compare without regard to case; a list reads many values per
    // row from tables of a hundred columns, so names are looked up in a hash.
    class ColumnIndex {
    public:
        void assign(const QStringList &columns);
        int indexOf(const QString &column) const;
        const QStringList &names() const { return m_names; }

    private:
        QStringList m_names;
        QHash<QString, int> m_index; // exact and lower-case spellings
    };
    int m_row = -1;

private:
    QString m_name;
};

// A table held in memory: column names and rows of values.
class MemoryDataSource : public DataSource {
public:
    MemoryDataSource(const QString &name, const QStringList &columns);
    void addRow(const QVariantList &values);
    int rowCount() const { return int(m_rows.size()); }

    bool seek(int row) override;
    QVariant value(const QString &column) const override;
    QVariant valueAt(int column) const override;
    bool hasColumn(const QString &column) const override;
    QStringList columns() const override { return m_columns.names(); }

private:
    ColumnIndex m_columns;
    QList<QVariantList> m_rows;
};

// Rows of an executed query (not owned). Rows are read once, as the engine
// reaches them, so forward-only queries work too; when the query is executed
// again (say with the next class), the rows are read anew.
class SqlDataSource : public DataSource {
public:
    SqlDataSource(const QString &name, db::Rows *query);

    bool seek(int row) override;
    QVariant value(const QString &column) const override;
    QVariant valueAt(int column) const override;
    bool hasColumn(const QString &column) const override;
    QStringList columns() const override;
    // Re-reads the query from its first row (after it was executed anew).
    void reset();

private:
    db::Rows *m_query;
    ColumnIndex m_columns;  // of the rows read so far
    QList<QVariantList> m_rows;
    bool m_exhausted = false;
    bool m_started = false;
};

} // namespace report
