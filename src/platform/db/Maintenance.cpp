/*
 * Moves whole tables between databases of either engine and looks after a database's upkeep.
 * Backup, restore and salvage share one path: findDef() matches a table name with its definition,
 * the table is created in the target, its version stamp is carried over and copyRows() moves the
 * data. A backup is marked by the table ZLSicherung, which writeBackup() adds last and
 * readBackupInfo() demands. The foreign checks look at a file's schema and sizes before its
 * contents are used. Failures leave as db::Error, but integrityCheck() collects them in its list
 * and salvage() counts the rows it loses.
 */
#include "platform/db/Maintenance.h"

#include "platform/db/Connection.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <sqlite3.h>

namespace db {

namespace {

// Ignores case because unquoted names may come back from an engine in another spelling. The
// pointer leads into the caller's list, so it holds only while that list lives unchanged; null
// means the program does not know the table, and the callers pass over it.
const TableDef *findDef(const QList<TableDef> &definitions, const QString &table)
{
    for (const TableDef &d : definitions) {
        if (d.name.compare(table, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

// Finds the spelling the database itself lists. copyRows() needs it for the driver's record()
// lookup, which takes a name and not SQL text and so gets no folding from the SQL parser.
QString actualName(Connection &connection, const QString &table)
{
    for (const QString &t : connection.tables()) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    }
    return QString();
}

// Rows copied with their own IDs do not move a PostgreSQL sequence. Without this step the next
// ordinary insert would be given an ID that is already taken.
void resetIdentity(Connection &connection, const QString &table)
{
    if (connection.engine() != Engine::PostgreSQL || !connection.columnExists(table, QStringLiteral("ID")))
        return;
    // The column 'id' is written in lower case in the calls below because pg_get_serial_sequence()
    // takes the column name literally, and unquoted names are stored in lower case.
    const QString t = Dialect::identifier(table).toLower();
    // A plain ID column without a sequence gives NULL here, and there is nothing to set.
    if (connection.scalar(QStringLiteral("SELECT pg_get_serial_sequence(:t, 'id')"), {{QStringLiteral("t"), t}}).toString().isEmpty())
        return;
    // The third argument says whether the value has been used. With a highest ID of 41 the call is
    // setval(41, true) and the next ID is 42; with an empty table it is setval(1, false) and the
    // next ID is 1.
    connection.query(QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, 'id'), COALESCE(MAX(ID), 1), MAX(ID) IS NOT NULL) "
                                    "FROM %1").arg(t),
                     {{QStringLiteral("t"), t}});
}

}  // namespace

// Deleted rows count too: if IDs up to 10 were given and 8 to 10 are gone, MAX(ID) says 7 but the
// engine's counter still says 10, and 10 is returned. A table that never had a row gives 0.
qint64 highestIdGiven(Connection &connection, const QString &table)
{
    const QString t = Dialect::identifier(table);
    qint64 given = connection.scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(t), {}, 0).toLongLong();
    if (connection.engine() == Engine::PostgreSQL) {
        // An unused sequence already shows a last_value, normally 1, with is_called false. The
        // CASE below turns that into 0, so that an ID not yet given is not reported as given.
        // resetIdentity() leaves an empty table in just this state.
        const QString sequence =
            connection.scalar(QStringLiteral("SELECT pg_get_serial_sequence(:t, 'id')"), {{QStringLiteral("t"), t.toLower()}})
                .toString();
        // The name the engine gave, schema and quotes included.
        if (!sequence.isEmpty())
            given = std::max(given, connection.scalar(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 "
                                                                     "END FROM %1").arg(sequence), {}, 0)
                                        .toLongLong());
    } else if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                                "name='sqlite_sequence'")).toInt() > 0) {
        // Only a table with AUTOINCREMENT keeps its highest number there.
        given = std::max(given, connection.scalar(QStringLiteral("SELECT MAX(seq) FROM sqlite_sequence WHERE "
                                                                 "LOWER(name)=LOWER(:t)"),
                                                  {{QStringLiteral("t"), table}}, 0)
                                    .toLongLong());
    }
    return given;
}

// Copies the columns that both sides have and returns the number of rows. Columns only in the
// source are dropped; columns only in the target get their default. An error or a cancel throws
// before the commit. restoreBackup() calls this with a Transaction already open on the same
// target, so the one opened here must work nested.
qint64 copyRows(Connection &from, Connection &to, const QString &table, const Progress &progress)
{
    const QString t = Dialect::identifier(table);
    const QStringList fromColumns = from.columns(t);
    const QSqlRecord targetRecord = to.database().record(actualName(to, t));
    QStringList common;
    QList<bool> blob;
    for (const QString &c : fromColumns) {
        // QSqlRecord compares field names without regard to case, so the two engines' spellings of
        // a column meet.
        const int i = targetRecord.indexOf(c);
        if (i < 0)
            continue;
        common << Dialect::identifier(c);
        // The target's column type decides what is bound as binary, not the value read: the source
        // may deliver the same data as text.
        blob << (targetRecord.field(i).metaType().id() == QMetaType::QByteArray);
    }
    // Without a shared column the INSERT would have an empty column list, which is not valid SQL.
    if (common.isEmpty())
        return 0;
    // Serves only as the total for the progress display; the loop runs until the stream ends.
    const qint64 total = from.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong();
    Transaction tx(to);
    QSqlQuery insert(to.database());
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(t, common.join(QStringLiteral(", ")),
                                       QStringList(common.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    if (!insert.prepare(insertSql))
        throw Error::fromSql(to.engine(), insert.lastError(), insertSql);
    // Whole tables (report cards with their documents) are too large to hold: streamed.
    Cursor rows = from.stream(QStringLiteral("SELECT %1 FROM %2").arg(common.join(QStringLiteral(", ")), t));
    qint64 done = 0;
    while (rows.next()) {
        for (int i = 0; i < common.size(); ++i) {
            QVariant v = rows.value(i);
            // SQLite can hold text in a column of any type. Such a value goes into a binary column
            // as its UTF-8 bytes.
            if (blob.at(i) && v.typeId() == QMetaType::QString)
                v = v.toString().toUtf8();
            // Bound by position: SELECT list, INSERT list and the blob flags all follow the order
            // of common and must stay in step.
            insert.bindValue(i, Connection::storable(v), blob.at(i) ? QSql::In | QSql::Binary : QSql::In);
        }
        if (!insert.exec())
            throw Error::fromSql(to.engine(), insert.lastError(), insertSql);
        ++done;
        // Asks every 200 rows whether to go on. With 450 rows progress is called at 200 and 400,
        // where false cancels, and once more at 450 after the commit, where the answer no longer
        // matters.
        if (progress && done % 200 == 0 && !progress(done, total))
            throw Error(ErrorCode::Cancelled, QStringLiteral("Abgebrochen"));
    }
    tx.commit();
    // Comes after the commit because PostgreSQL does not take setval() back in a rollback.
    resetIdentity(to, t);
    if (progress)
        progress(done, total);
    return done;
}

// Copies the database page by page with SQLite's backup interface. What the target held before is
// replaced as a whole, and tables, indexes and stamps arrive as they are in the source.
void copyFile(Connection &source, Connection &target)
{
    auto *src = static_cast<sqlite3 *>(source.sqliteHandle());
    auto *dst = static_cast<sqlite3 *>(target.sqliteHandle());
    if (!src || !dst)
        throw Error(ErrorCode::General, QStringLiteral("Dateisicherung nur zwischen SQLite-Dateien möglich."));
    // When the start fails, SQLite leaves the error at the destination connection, so code and
    // text are read from dst.
    sqlite3_backup *backup = sqlite3_backup_init(dst, "main", src, "main");
    if (!backup) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(dst));
        throw Error(classify(Engine::SQLite, QString::number(sqlite3_errcode(dst)), text), text);
    }
    // SQLITE_OK means that pages are left, SQLITE_DONE that the copy is complete. A busy or locked
    // database is no failure here: the same step is tried again after 50 ms. Any other result ends
    // the loop.
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Must run on success and failure alike, since it releases the backup object. The outcome was
    // kept in rc, from which the text below is taken.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errstr(rc));
        throw Error(classify(Engine::SQLite, QString::number(rc), text), text);
    }
}

// Returns the path the backup really got, which may differ from the one asked for; callers have to
// go on with the returned one. The data is written to a partial file first and gets its final name
// only when it is complete.
QString writeBackup(Connection &source, const QString &path, const QString &key, const BackupInfo &info,
                    const QList<TableDef> &definitions, const Progress &progress)
{
    const auto refused = [](const QString &text) { return Error(ErrorCode::AccessDenied, text); };
    // The engine writes the backup and its journal only inside a folder of the user's
    // alone beside the target, into a file made there.
    os::PartialFile partial(path);
    if (!partial.isValid())
        throw Error(ErrorCode::General, partial.errorString());
    QStringList written;
    {
        // The target lives only inside this block, so the database is closed before commitTo()
        // gives the file its name.
        auto target = Connection::openFile(partial.fileName(), KeyRequest{{key}, {}});
        // A page copy is possible only between SQLite files under the same key. For PostgreSQL or
        // a changed key the tables are created anew and copied row by row.
        if (source.engine() == Engine::SQLite && key == source.key()) {
            copyFile(source, *target);
            // The page copy brought every table along, so those not asked for are dropped together
            // with their stamps. The stamp table itself stays, because the remaining tables need
            // it.
            for (const QString &t : target->tables()) {
                if (info.tables.contains(t, Qt::CaseInsensitive)) {
                    written << t;
                } else if (t.compare(QLatin1String(stampTableName()), Qt::CaseInsensitive) != 0) {
                    target->exec(QStringLiteral("DROP TABLE %1").arg(Dialect::identifier(t)));
                    dropStamp(*target, t);
                }
            }
        } else {
            for (const QString &t : info.tables) {
                // A table without a definition or missing in the source is left out without an
                // error. The list in written, and not info.tables, therefore tells what the backup
                // holds.
                const TableDef *def = findDef(definitions, t);
                if (!def || !source.tableExists(t))
                    continue;
                createTable(*target, *def);
                // restoreBackup() reads this stamp from the backup again, so the version of the
                // data travels with it.
                const TableStamp stamp = readStamp(source, t);
                if (stamp.valid)
                    writeStamp(*target, def->name, stamp.major, stamp.minor, stamp.description);
                copyRows(source, *target, def->name, progress);
                written << def->name;
            }
        }
        // Written after all the data: readBackupInfo() refuses a file without this table. The
        // names can be joined with commas because an identifier cannot contain one.
        target->exec(QStringLiteral("CREATE TABLE ZLSicherung (Beschreibung TEXT, Tabellen TEXT, Zeitpunkt TEXT)"));
        target->exec(QStringLiteral("INSERT INTO ZLSicherung (Beschreibung, Tabellen, Zeitpunkt) VALUES (:d, :t, :z)"),
                     {{QStringLiteral("d"), info.description},
                      {QStringLiteral("t"), written.join(QLatin1Char(','))},
                      {QStringLiteral("z"), info.created}});
    }
    os::killPoint("backup.write");
    // The finished file takes a free name: what stands at the chosen one (another
    // account's file, a link) stays, and the backup takes the next name.
    QString base = path;
    // The number goes before the ending: "Schule.bkp" is followed by "Schule_2.bkp". The first
    // attempt uses the path exactly as given, with or without the ending.
    if (base.endsWith(QLatin1String(".bkp"), Qt::CaseInsensitive))
        base.chop(4);
    // After the numbered names, names no one can predict: names planted ahead
    // cannot keep the backup from being made.
    QString error;
    // Attempt 1 is the chosen name, 2 to 100 are numbered and the last ten, 101 to 110, carry a
    // random suffix.
    for (int n = 1; n <= 110; ++n) {
        const QString name = n == 1    ? path
                             : n <= 100 ? base + QStringLiteral("_%1.bkp").arg(n)
                                        : base + QLatin1Char('_') + os::randomNameSuffix() + QStringLiteral(".bkp");
        bool taken = false;
        if (partial.commitTo(name, os::PartialFile::Existing::Keep, &error, &taken))
            return name;
        // Only an occupied name leads to the next attempt. Any other failure, such as a folder
        // that cannot be written to, would meet the next name as well and is reported at once.
        if (!taken)
            throw refused(error);
    }
    throw refused(QStringLiteral("Im Ordner %1 lässt sich kein freier Name für die Datensicherung anlegen: "
                                 "%2 und alle weiteren versuchten Namen sind bereits belegt.")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), QFileInfo(path).fileName()));
}

// Reads only the schema list and returns the first objection as part of a German sentence, or an
// empty string if there is none; checkForeignSchema() puts it after a colon. What is not expressly
// allowed is refused, including entry types unknown here. Triggers would run their own SQL when
// the program writes, and a view can stand where a table is expected.
QString foreignSchemaProblem(Connection &file, const QStringList &knownTables)
{
    if (file.engine() != Engine::SQLite)
        return QString();
    auto known = [&](const QString &table) {
        return knownTables.contains(table, Qt::CaseInsensitive)
            || table.compare(QLatin1String(stampTableName()), Qt::CaseInsensitive) == 0;
    };
    auto problem = [](const QString &what, const QString &name) {
        return QStringLiteral("sie enthält %1 „%2“").arg(what, name);
    };
    db::Rows q = file.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    while (q.next()) {
        const QString type = q.value(0).toString().toLower();
        const QString name = q.value(1).toString();
        const QString table = q.value(2).toString();
        // Names beginning with "sqlite_" are reserved for the engine's own tables, such as
        // sqlite_sequence, which no definition lists.
        const bool internal = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        if (type == QLatin1String("table")) {
            static const QRegularExpression isVirtual(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"),
                                                      QRegularExpression::CaseInsensitiveOption);
            // Tested before the name, so a virtual table is refused even under a known name.
            if (isVirtual.match(q.value(3).toString()).hasMatch())
                return problem(QStringLiteral("eine virtuelle Tabelle"), name);
            if (!internal && !known(name))
                return problem(QStringLiteral("eine unbekannte Tabelle"), name);
        } else if (type == QLatin1String("index")) {
            // The table an index belongs to is judged, not the index's own name: the engine's
            // automatic indexes have names that no definition contains.
            if (!known(table) && !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                return problem(QStringLiteral("einen Index auf einer unbekannten Tabelle"), name);
        } else if (type == QLatin1String("trigger")) {
            return problem(QStringLiteral("einen Trigger"), name);
        } else if (type == QLatin1String("view")) {
            return problem(QStringLiteral("eine Sicht"), name);
        } else {
            return problem(QStringLiteral("einen unbekannten Eintrag"), name);
        }
    }
    return QString();
}

void checkForeignSchema(Connection &file, const QStringList &knownTables)
{
    const QString problem = foreignSchemaProblem(file, knownTables);
    if (!problem.isEmpty())
        throw Error(ErrorCode::Damaged, QStringLiteral("Die Datei %1 wird nicht verwendet: %2.")
                                            .arg(QDir::toNativeSeparators(file.filePath()), problem));
}

// Checks each table in two stages, first the number of rows and then the largest value of each
// column, and returns the first excess as a complete sentence. Tables the file does not have are
// passed over.
QString foreignSizeProblem(Connection &file, const QStringList &tables, const ForeignLimits &limits)
{
    for (const QString &table : tables) {
        if (!file.tableExists(table))
            continue;
        const QString name = Dialect::identifier(table);
        // Counted only up to the limit: a multiplied table is not read to its end.
        const qint64 rows = file.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT %2)")
                                            .arg(name)
                                            .arg(limits.rows + 1))
                                .toLongLong();
        // The count stops one above the limit: with a limit of 1000 it can reach 1001, which is
        // enough to refuse. The true number stays unknown, so the message names the limit.
        if (rows > limits.rows)
            return QStringLiteral("Die Tabelle „%1“ der Datei enthält mehr als %L2 Zeilen, weit mehr als eine Schule "
                                  "hat. Die Datei wird nicht gelesen.")
                .arg(table)
                .arg(limits.rows);
        const QStringList columns = file.columns(table);
        if (columns.isEmpty() || rows == 0)
            continue;
        // One query finds the longest value of every column, and only the lengths reach the
        // program, not the values.
        QStringList lengths;
        for (const QString &column : columns)
            lengths << QStringLiteral("MAX(LENGTH(%1))").arg(Dialect::identifier(column));
        Rows q = file.query(QStringLiteral("SELECT %1 FROM %2").arg(lengths.join(QStringLiteral(", ")), name));
        if (!q.next())
            continue;
        for (int i = 0; i < columns.size(); ++i) {
            // A column holding nothing but NULL gives NULL, which reads as 0 and passes. The shift
            // turns bytes into MB for the message: 52428800 >> 20 is 50.
            if (q.value(i).toLongLong() > limits.cellBytes)
                return QStringLiteral("Ein Wert in der Spalte „%1“ der Tabelle „%2“ ist größer als %3 MB, größer als "
                                      "jedes Zeugnis. Die Datei wird nicht gelesen.")
                    .arg(columns.at(i), table)
                    .arg(limits.cellBytes >> 20);
        }
    }
    return QString();
}

void checkForeignSizes(Connection &file, const QStringList &tables, const ForeignLimits &limits)
{
    const QString problem = foreignSizeProblem(file, tables, limits);
    if (!problem.isEmpty())
        throw Error(ErrorCode::Damaged, problem);
}

// With definitions given, the schema is checked before any table is read; an empty list skips that
// check.
BackupInfo readBackupInfo(Connection &backup, const QList<TableDef> &definitions)
{
    if (!definitions.isEmpty()) {
        // ZLSicherung is added by writeBackup() itself, so it has to be allowed here beside the
        // defined tables.
        QStringList known{QStringLiteral("ZLSicherung")};
        for (const TableDef &def : definitions)
            known << def.name;
        checkForeignSchema(backup, known);
    }
    if (!backup.tableExists(QStringLiteral("ZLSicherung")))
        throw Error(ErrorCode::Damaged, QStringLiteral("Die Datei enthält keine Datensicherung."));
    db::Rows q = backup.query(QStringLiteral("SELECT Beschreibung, Tabellen, Zeitpunkt FROM ZLSicherung"));
    if (!q.next())
        throw Error(ErrorCode::Damaged, QStringLiteral("Die Datei enthält keine Datensicherung."));
    BackupInfo info;
    info.description = q.value(0).toString();
    // Skipping empty parts makes an empty entry an empty list and not a list with one empty name.
    info.tables = q.value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A time that cannot be read gives an invalid QDateTime and no error.
    info.created = QDateTime::fromString(q.value(2).toString(), Qt::ISODate);
    return info;
}

// One transaction spans all tables, so a failure or cancel in a later table also takes back the
// earlier ones. A table that is unknown or not in the backup keeps its present rows.
void restoreBackup(Connection &backup, Connection &target, const QStringList &tables, const QList<TableDef> &definitions,
                   const Progress &progress)
{
    Transaction tx(target);
    for (const QString &t : tables) {
        const TableDef *def = findDef(definitions, t);
        if (!def || !backup.tableExists(t))
            continue;
        if (!createTable(target, *def))
            upgradeTable(target, *def);
        // The old rows must go first, or the restored ones would collide with them on the same
        // IDs.
        target.exec(QStringLiteral("DELETE FROM %1").arg(def->name));
        copyRows(backup, target, def->name, progress);
        const TableStamp stamp = readStamp(backup, def->name);
        if (stamp.valid)
            writeStamp(target, def->name, stamp.major, stamp.minor, stamp.description);
    }
    tx.commit();
    // The restored rows replace the old ones wholesale: their statistics are renewed
    // (a failure here leaves the restore complete).
    try {
        analyseTables(target, tables);
    } catch (const Error &) {
    }
}

// An empty list means that nothing was found. SQLite answers with the single line "ok" or with one
// line per problem. On PostgreSQL each table is counted instead, and the first one that fails ends
// the check with its error as the only entry.
QStringList integrityCheck(Connection &connection)
{
    QStringList problems;
    try {
        if (connection.engine() == Engine::SQLite) {
            db::Rows q = connection.query(QStringLiteral("PRAGMA integrity_check"));
            while (q.next()) {
                const QString line = q.value(0).toString();
                if (line != QLatin1String("ok"))
                    problems << line;
            }
        } else {
            for (const QString &t : connection.tables())
                connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::identifier(t)));
        }
    } catch (const Error &e) {
        problems << e.engineText();
    }
    return problems;
}

// Rescues what is readable from a damaged SQLite file into a new one at targetPath, replacing any
// file there. Each table is first copied in one go; only if that fails is it read row by row.
// Returns how many single rows could not be read or stored.
qint64 salvage(Connection &damaged, const QString &targetPath, const QString &key, const QList<TableDef> &definitions)
{
    QFile::remove(targetPath);
    auto target = Connection::openFile(targetPath, KeyRequest{{key}, {}});
    qint64 lost = 0;
    for (const QString &t : damaged.tables()) {
        const TableDef *def = findDef(definitions, t);
        if (!def)
            continue;
        createTable(*target, *def);
        const TableStamp stamp = readStamp(damaged, t);
        if (stamp.valid)
            writeStamp(*target, def->name, stamp.major, stamp.minor, stamp.description);
        try {
            copyRows(damaged, *target, def->name);
            continue;
        } catch (const Error &) {
            // Makes sure the target table is empty after the failed copy, so that the row loop
            // starts from nothing.
            target->exec(QStringLiteral("DELETE FROM %1").arg(def->name));
        }
        // Row by row: what can be read is kept.
        qint64 maxId = 0;
        try {
            // The highest rowid bounds the loop below. If even that cannot be read, the table
            // stays empty in the target.
            maxId = damaged.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(def->name)).toLongLong();
        } catch (const Error &) {
            continue;
        }
        const QStringList from = damaged.columns(def->name);
        QStringList common;
        for (const QString &c : from) {
            if (def->column(c))
                common << c;
        }
        const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :r").arg(common.join(QStringLiteral(", ")), def->name);
        // Each placeholder is a colon and the column name, and the values are put into p under the
        // same names, so both must come from common.
        QStringList names;
        for (const QString &c : common)
            names << QLatin1Char(':') + c;
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(def->name, common.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        // One transaction for the whole table: committing every row on its own would be very slow
        // in SQLite.
        Transaction tx(*target);
        // Each rowid is fetched by itself, so one unreadable row does not stop the rest. With rows
        // 1, 2 and 5, the queries for 3 and 4 find nothing and count as gaps; only a query or
        // insert that throws adds to lost.
        for (qint64 id = 1; id <= maxId; ++id) {
            try {
                db::Rows q = damaged.query(select, {{QStringLiteral("r"), id}});
                if (!q.next())
                    continue;
                Params p;
                for (int i = 0; i < common.size(); ++i)
                    p.insert(common.at(i), q.value(i));
                target->exec(insert, p);
            } catch (const Error &) {
                ++lost;
            }
        }
        tx.commit();
    }
    return lost;
}

// SQLite rebuilds all indexes with a single command, while PostgreSQL is told table by table.
// Indexes on text depend on the collation's order and must be rebuilt if that order changes.
void rebuildIndexes(Connection &connection)
{
    if (connection.engine() == Engine::SQLite) {
        connection.exec(QStringLiteral("REINDEX"));
        return;
    }
    for (const QString &t : connection.tables())
        connection.exec(QStringLiteral("REINDEX TABLE %1").arg(Dialect::identifier(t)));
}

// Goes by the index's name alone: one that exists under the expected name is left as it is,
// whatever its columns. Returns the short names from the definition, not the full names used in
// the database.
QStringList createMissingIndexes(Connection &connection, const TableDef &table)
{
    QStringList created;
    for (const IndexDef &i : table.indexes) {
        if (connection.indexExists(table.indexName(i.name)))
            continue;
        connection.exec(table.indexSql(i));
        created << i.name;
    }
    return created;
}

// VACUUM is refused inside a transaction on both engines, so none may be open when this is called.
void optimise(Connection &connection)
{
    if (connection.engine() == Engine::SQLite) {
        connection.exec(QStringLiteral("VACUUM"));
        connection.exec(QStringLiteral("ANALYZE"));
        return;
    }
    for (const QString &t : connection.tables())
        connection.exec(QStringLiteral("VACUUM ANALYZE %1").arg(Dialect::identifier(t)));
}

// ANALYZE stores its figures in the database, so a read-only connection is left alone. Missing
// tables are skipped, which lets restoreBackup() pass its whole list.
void analyseTables(Connection &connection, const QStringList &tables)
{
    if (connection.isReadOnly())
        return;
    // A bounded sample per index keeps this quick on a file of many school years
    // (an engine without the limit reads the indexes whole, never the rows).
    if (connection.engine() == Engine::SQLite)
        connection.exec(QStringLiteral("PRAGMA analysis_limit = 1000"));
    for (const QString &t : tables) {
        if (connection.tableExists(t))
            connection.exec(QStringLiteral("ANALYZE %1").arg(Dialect::identifier(t)));
    }
}

void optimiseBeforeClose(Connection &connection)
{
    if (connection.isReadOnly() || connection.engine() != Engine::SQLite)
        return;
    // The limit belongs to the connection and is not stored in the file, so it is set again here;
    // it bounds the work that "optimize" may start on closing.
    connection.exec(QStringLiteral("PRAGMA analysis_limit = 1000"));
    connection.exec(QStringLiteral("PRAGMA optimize"));
}

// Returns the new names of the columns really renamed, in the order of their old names. Everything
// runs in one transaction, so a failure halfway leaves the old table. A second call finds nothing
// to do and returns an empty list.
QStringList renameColumns(Connection &connection, const TableDef &definition, const QMap<QString, QString> &oldToNew)
{
    const QStringList existing = connection.columns(definition.name);
    QMap<QString, QString> todo;
    for (auto it = oldToNew.cbegin(); it != oldToNew.cend(); ++it) {
        // A pair counts only if the old column is there and the new one is not; with both present
        // the rename would clash. The keys are kept in lower case for the lookup during the
        // rebuild.
        if (existing.contains(it.key(), Qt::CaseInsensitive) && !existing.contains(it.value(), Qt::CaseInsensitive))
            todo.insert(Dialect::identifier(it.key()).toLower(), Dialect::identifier(it.value()));
    }
    if (todo.isEmpty())
        return {};
    Transaction tx(connection);
    if (connection.engine() == Engine::PostgreSQL) {
        for (auto it = todo.cbegin(); it != todo.cend(); ++it)
            connection.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(definition.name, it.key(), it.value()));
    } else {
        // The SQLite in use predates RENAME COLUMN: rebuild the table around the new names.
        const QString old = definition.name + QStringLiteral("_kvalt");
        // Indexes without SQL text are the engine's automatic ones. They cannot be dropped singly
        // and go with the old table.
        db::Rows indexes = connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                            "lower(tbl_name) = lower(:t) AND sql IS NOT NULL"),
                                             {{QStringLiteral("t"), definition.name}});
        // The names are collected before the first DROP, since the schema should not change while
        // it is being read. The indexes must go because they would follow the renamed table and
        // keep their names occupied.
        QStringList indexNames;
        while (indexes.next())
            indexNames << indexes.value(0).toString();
        for (const QString &i : indexNames)
            connection.exec(QStringLiteral("DROP INDEX %1").arg(Dialect::identifier(i)));
        connection.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(definition.name, old));
        // Created without indexes, which are added once the rows are in.
        TableDef fresh = definition;
        fresh.indexes.clear();
        connection.exec(fresh.createSql(connection.dialect()));
        db::Rows info = connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(old));
        QStringList into, from;
        QStringList extra;
        while (info.next()) {
            const QString name = info.value(1).toString();
            const QString target = todo.value(name.toLower(), name);
            // A column the definition does not know is added to the new table, so its data
            // survives the rebuild.
            if (!fresh.column(target)) {
                // The old column's type only where it is a plain type name.
                const QString type = info.value(2).toString();
                if (type.contains(QRegularExpression(QStringLiteral("^[A-Za-z0-9() ,]*$"))))
                    extra << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                 .arg(definition.name, Dialect::identifier(target), type);
                else
                    extra << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(definition.name, Dialect::identifier(target));
            }
            // into and from grow in pairs: the value of from's column goes into the column at the
            // same place in into.
            into << Dialect::identifier(target);
            from << Dialect::identifier(name);
        }
        // Has to come before the INSERT, which already names these columns.
        for (const QString &sql : extra)
            connection.exec(sql);
        connection.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                            .arg(definition.name, into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), old));
        connection.exec(QStringLiteral("DROP TABLE %1").arg(old));
        for (const IndexDef &i : definition.indexes)
            connection.exec(definition.indexSql(i));
    }
    tx.commit();
    return todo.values();
}

}  // namespace db
