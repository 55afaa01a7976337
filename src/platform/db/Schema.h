#pragma once
// Table definitions in one neutral form (text resources), turned into each
// engine's DDL, and the per-table version stamps kept in table ZLTabellen.
//
// Script form, one item a line ("#" starts a comment line):
//   TABLE Schueler 7.5 ZLS Klarventa: Schuelerdaten
//   COLUMN ID AUTOINC
//   COLUMN Name VARCHAR(60)
//   INDEX ixName Name, Vorname
//   UNIQUE ixTB SammlungID, KZ

#include "platform/db/Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/Fwd.h"

namespace db {

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Integer;
    int size = 0;
};

struct IndexDef {
    QString name;  // the program's name ("ixName"); stored as table + "_" + name
    QStringList columns;  // a column, or UPPER(column) for a key that ignores letter case
    bool unique = false;
};

struct TableDef {
    QString name;
    QString description;
    int major = 1;
    int minor = 0;
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;

    const ColumnDef *column(const QString &columnName) const;
    const IndexDef *index(const QString &indexName) const;
    QString createSql(const Dialect &dialect) const;
    QString columnSql(const Dialect &dialect, const ColumnDef &column) const;
    QString indexSql(const IndexDef &index) const;
    // Physical name of one of the table's indexes.
    QString indexName(const QString &programName) const { return name + QLatin1Char('_') + programName; }
    // ORDER BY list of an index of the program ("ixName" -> "Name, Vorname"); with a dialect
    // its text columns sort by German rules, as printed lists do.
    QString orderBy(const QString &programIndexName, const Dialect *dialect = nullptr) const;
};

// Parses a script; throws db::Error on a line it does not understand.
QList<TableDef> parseTableScript(const QString &text);

// Creates the table with its indexes and stamp when it is missing; true when created.
bool createTable(Connection &connection, const TableDef &table);
// Adds missing columns and indexes to an existing table (never narrows or drops); returns added columns.
QStringList upgradeTable(Connection &connection, const TableDef &table);

struct TableStamp {
    bool valid = false;
    int major = 0;
    int minor = 0;
    QString description;
    // (major, minor) compared as a pair
    bool operator<(const TableStamp &other) const { return major != other.major ? major < other.major : minor < other.minor; }
};

TableStamp readStamp(Connection &connection, const QString &table);
void writeStamp(Connection &connection, const QString &table, int major, int minor, const QString &description = {});
void dropStamp(Connection &connection, const QString &table);
inline const char *stampTableName() { return "ZLTabellen"; }

}  // namespace db
