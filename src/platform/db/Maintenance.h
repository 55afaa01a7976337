#pragma once
// Engine maintenance: backup to one encrypted file and restore by table,
// integrity check, re-copy of readable rows, index rebuild, optimisation,
// and column renames that work on every engine version in use.

#include "platform/db/Schema.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"

namespace db {

// Called with the rows done and the total; returning false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct BackupInfo {
    QString description;
    QStringList tables;
    QDateTime created;
};

// Writes the listed tables of the source into a new file at path, encrypted with key
// (an SQLite source is copied page by page through the engine's backup API), and
// returns the file written. A name that is taken is never replaced: the backup
// then takes the next free one beside it ("<path without .bkp>_2.bkp", ...).
QString writeBackup(Connection &source, const QString &path, const QString &key, const BackupInfo &info,
                    const QList<TableDef> &definitions, const Progress &progress = {});
// A file from outside (a restored backup, an exchange or report-card file) may
// carry triggers, views or virtual tables, which the engine runs as soon as the
// file is used. Reads the schema before any other statement and throws (Damaged,
// with the reason) unless it holds only tables of the given names (compared
// without regard to case; the engine's own and the version-stamp table allowed)
// and indexes on them.
void checkForeignSchema(Connection &file, const QStringList &knownTables);
// The same check; the reason ("sie enthält einen Trigger „x“") or empty when the file is sound.
QString foreignSchemaProblem(Connection &file, const QStringList &knownTables);
// Sizes far beyond what any school puts into a file from outside (a file whose
// rows were multiplied thousands of times, cells of many megabytes) would keep a
// reader busy for minutes: such a file is refused before its rows are read.
struct ForeignLimits {
    qint64 rows = 2'000'000;           // in one table: every grade of ten years of a large school
    qint64 cellBytes = qint64(32) << 20; // one value: larger than any report card or document
};
// Why the listed tables of the file are not read (too many rows, too large a
// value); empty when they are within the limits. Missing tables are left out.
QString foreignSizeProblem(Connection &file, const QStringList &tables, const ForeignLimits &limits = {});
// The same, thrown as Error (Damaged) with that reason.
void checkForeignSizes(Connection &file, const QStringList &tables, const ForeignLimits &limits = {});
// The description, table list and time of a backup file; throws when it holds none.
// With definitions, the file's schema is checked against them first (checkForeignSchema).
BackupInfo readBackupInfo(Connection &backup, const QList<TableDef> &definitions = {});
// The highest ID the engine ever gave a row of the table (its sequence), at
// least the highest there now: a number given to a row deleted since is not
// given again. 0 for an empty table that never had a row. Throws Error.
qint64 highestIdGiven(Connection &connection, const QString &table);
// Replaces the rows of each listed table of the target by those of the backup.
void restoreBackup(Connection &backup, Connection &target, const QStringList &tables,
                   const QList<TableDef> &definitions, const Progress &progress = {});

// Copies all rows of one table (the columns both sides have); the target table must exist.
qint64 copyRows(Connection &from, Connection &to, const QString &table, const Progress &progress = {});

// Problems found; empty when the database is sound.
QStringList integrityCheck(Connection &connection);
// Copies every readable row of a damaged file into a new file; returns the rows lost.
qint64 salvage(Connection &damaged, const QString &targetPath, const QString &key, const QList<TableDef> &definitions);
void rebuildIndexes(Connection &connection);
// Creates the indexes of the definition that an existing table lacks (those a newer
// version adds); returns their names. Rows are not touched.
QStringList createMissingIndexes(Connection &connection, const TableDef &table);
void optimise(Connection &connection);
// Planner statistics. analyseTables renews those of the listed tables, cheaply
// (after new indexes, large imports and restores); a login that may not analyse
// a table leaves its statistics as they are. optimiseBeforeClose lets SQLite
// renew what the connection's queries showed to be stale (an engine older than
// the pragma ignores it; the server's own autovacuum keeps them there). Neither
// does anything on a read-only connection.
void analyseTables(Connection &connection, const QStringList &tables);
void optimiseBeforeClose(Connection &connection);

// Renames columns (old -> new) of a table that has the given definition; a column
// whose new name already exists is left alone. Returns the renamed ones.
QStringList renameColumns(Connection &connection, const TableDef &definition, const QMap<QString, QString> &oldToNew);

// Copies the whole SQLite file through the engine's backup API into a target opened with the same key.
void copyFile(Connection &source, Connection &target);

}  // namespace db
