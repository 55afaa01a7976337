/*
 * Turns a text script into table definitions, turns those into DDL for the engine behind a
 * Connection, and records a version stamp per table in ZLTabellen. The definitions from
 * parseTableScript go to createTable for a missing table or to upgradeTable for an existing one,
 * and both execute SQL that the TableDef methods compose with the connection's Dialect.
 * createTable also writes the stamp, while upgradeTable leaves it alone, so a caller that upgrades
 * has to call writeStamp for the new version to be recorded.
 */
#include "platform/db/Schema.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace db {

namespace {

// Tries VARCHAR first because it alone carries a size: "varchar(60)" gives size 60, while the
// other types keep size 0. The rest must equal a listed word exactly, so a type followed by
// anything else, such as "INTEGER NOT NULL", throws with the script's line number.
ColumnDef parseColumn(const QString &name, const QString &typeText, int lineNo)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    ColumnDef c;
    c.name = name;
    const QString t = typeText.toUpper();
    const auto m = varchar.match(t);
    if (m.hasMatch()) {
        c.type = ColumnType::VarChar;
        c.size = m.captured(1).toInt();
        return c;
    }
    static const QList<std::pair<const char *, ColumnType>> kinds = {
        {"AUTOINC", ColumnType::AutoInc}, {"GUID", ColumnType::Guid},         {"INTEGER", ColumnType::Integer},
        {"SMALLINT", ColumnType::SmallInt}, {"FLOAT", ColumnType::Float},     {"BOOLEAN", ColumnType::Boolean},
        {"DATE", ColumnType::Date},         {"TIME", ColumnType::Time},       {"TIMESTAMP", ColumnType::Timestamp},
        {"BLOB", ColumnType::Blob},         {"MEMO", ColumnType::Memo},
    };
    for (const auto &[word, type] : kinds) {
        if (t == QLatin1String(word)) {
            c.type = type;
            return c;
        }
    }
    throw Error(ErrorCode::General, QStringLiteral("Tabellenskript Zeile %1: unbekannter Typ %2").arg(lineNo).arg(typeText));
}

}  // namespace

// The pointer leads into this TableDef's own list, so it is valid only until columns changes or
// the table goes away. Null means there is no such column.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const IndexDef *TableDef::index(const QString &indexName) const
{
    for (const IndexDef &i : indexes) {
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &i;
    }
    return nullptr;
}

// Shared by createSql and upgradeTable, so a column added later gets the same type text as one
// created with the table.
QString TableDef::columnSql(const Dialect &dialect, const ColumnDef &c) const
{
    return c.name + QLatin1Char(' ') + dialect.columnType(c.type, c.size);
}

QString TableDef::createSql(const Dialect &dialect) const
{
    QStringList parts;
    for (const ColumnDef &c : columns)
        parts << columnSql(dialect, c);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

// For a table TB, the script line "UNIQUE ixTB SammlungID, KZ" becomes CREATE UNIQUE INDEX IF NOT
// EXISTS TB_ixTB ON TB (SammlungID, KZ). IF NOT EXISTS goes by the name alone: an index whose
// column list changed under the same name is not rebuilt.
QString TableDef::indexSql(const IndexDef &i) const
{
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(i.name), name, i.columns.join(QStringLiteral(", ")));
}

// An unknown index gives an empty string, so the caller must not put "ORDER BY" in front of it
// unchecked.
QString TableDef::orderBy(const QString &programIndexName, const Dialect *dialect) const
{
    const IndexDef *i = index(programIndexName);
    if (!i)
        return QString();
    QStringList terms;
    for (const QString &name : i->columns) {
        // A folded term such as UPPER(Name) is not a column name, so the lookup gives null and the
        // term goes into the list unchanged, even with a dialect.
        const ColumnDef *c = column(name);
        const bool text = c && (c->type == ColumnType::VarChar || c->type == ColumnType::Memo);
        terms << (dialect && text ? dialect->germanOrder(name) : name);
    }
    return terms.join(QStringLiteral(", "));
}

// Works line by line, with each COLUMN, INDEX or UNIQUE line belonging to the latest TABLE.
// Columns must precede the indexes that use them, because index terms are checked against the
// columns read so far. The first bad line throws, and no partial list is returned.
QList<TableDef> parseTableScript(const QString &text)
{
    QList<TableDef> tables;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of a script with Windows line ends.
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString keyword = line.section(QLatin1Char(' '), 0, 0).toUpper();
        const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
        auto bad = [&](const QString &why) {
            return Error(ErrorCode::General, QStringLiteral("Tabellenskript Zeile %1: %2").arg(n + 1).arg(why));
        };
        if (keyword == QLatin1String("TABLE")) {
            TableDef t;
            t.name = rest.section(QLatin1Char(' '), 0, 0);
            // Exactly one blank may stand between name and version; a second one makes this
            // section empty and the line is rejected.
            const QString version = rest.section(QLatin1Char(' '), 1, 1);
            // Both parts are whole numbers, not a decimal fraction: "7.5" gives 7 and 5, "7.10"
            // gives 7 and 10 and is the later version. A plain "7" gives minor 0.
            t.major = version.section(QLatin1Char('.'), 0, 0).toInt();
            t.minor = version.section(QLatin1Char('.'), 1, 1).toInt();
            t.description = rest.section(QLatin1Char(' '), 2).trimmed();
            if (!Dialect::isIdentifier(t.name) || version.isEmpty())
                throw bad(line);
            tables << t;
            continue;
        }
        if (tables.isEmpty())
            throw bad(QStringLiteral("TABLE fehlt"));
        // The reference stays valid for this pass, since tables grows only in the TABLE branch,
        // which has already continued.
        TableDef &t = tables.last();
        if (keyword == QLatin1String("COLUMN")) {
            const QString name = rest.section(QLatin1Char(' '), 0, 0);
            if (!Dialect::isIdentifier(name))
                throw bad(name);
            t.columns << parseColumn(name, rest.section(QLatin1Char(' '), 1).trimmed(), n + 1);
        } else if (keyword == QLatin1String("INDEX") || keyword == QLatin1String("UNIQUE")) {
            IndexDef i;
            i.unique = keyword == QLatin1String("UNIQUE");
            i.name = rest.section(QLatin1Char(' '), 0, 0);
            // A term is a column, or a column folded to upper case (a key that ignores letter
            // case), perhaps without the blanks around it (a key that ignores them too).
            static const QRegularExpression gefaltet(QStringLiteral("^UPPER\\((?:(TRIM)\\((\\w+)\\)|(\\w+))\\)$"),
                                                     QRegularExpression::CaseInsensitiveOption);
            for (const QString &term : rest.section(QLatin1Char(' '), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString c = term.trimmed();
                const QRegularExpressionMatch m = gefaltet.match(c);
                const bool getrimmt = m.hasMatch() && !m.captured(1).isEmpty();
                // For "upper(trim(Name))" groups 1 and 2 hold "trim" and "Name"; for "UPPER(Name)"
                // only group 3 is filled. A term without a match is taken whole as a column name,
                // so any other expression fails the check that follows.
                const QString spalte = !m.hasMatch() ? c : getrimmt ? m.captured(2) : m.captured(3);
                if (!t.column(spalte))
                    throw bad(QStringLiteral("Spalte %1 fehlt").arg(spalte));
                // The term is rebuilt in one fixed spelling, whatever letter case the script used
                // for the functions.
                i.columns << (getrimmt      ? QStringLiteral("UPPER(TRIM(%1))").arg(spalte)
                              : m.hasMatch() ? QStringLiteral("UPPER(%1)").arg(spalte)
                                             : spalte);
            }
            if (!Dialect::isIdentifier(i.name) || i.columns.isEmpty())
                throw bad(line);
            t.indexes << i;
        } else {
            throw bad(line);
        }
    }
    return tables;
}

// Leaves an existing table untouched and returns false, even if its columns differ from the
// definition. Table, indexes and stamp share one transaction, and an exception from any statement
// leaves before the commit. writeStamp opens a Transaction of its own inside this one, so nesting
// has to be possible.
bool createTable(Connection &connection, const TableDef &table)
{
    if (connection.tableExists(table.name))
        return false;
    Transaction tx(connection);
    connection.exec(table.createSql(connection.dialect()));
    for (const IndexDef &i : table.indexes)
        connection.exec(table.indexSql(i));
    writeStamp(connection, table.name, table.major, table.minor, table.description);
    tx.commit();
    return true;
}

// Compares the live columns with the definition and issues one ALTER TABLE per missing column. No
// transaction is opened here; a caller that wants all or nothing has to provide one.
QStringList upgradeTable(Connection &connection, const TableDef &table)
{
    QStringList added;
    const QStringList existing = connection.columns(table.name);
    for (const ColumnDef &c : table.columns) {
        // A missing AUTOINC column is passed over and does not appear in the returned list.
        if (existing.contains(c.name, Qt::CaseInsensitive) || c.type == ColumnType::AutoInc)
            continue;
        connection.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.name, table.columnSql(connection.dialect(), c)));
        added << c.name;
    }
    if (connection.engine() == Engine::PostgreSQL) {
        // Text columns narrower than their definition are widened, never narrowed.
        db::Rows q = connection.query(QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                                      "WHERE table_schema = current_schema() AND table_name = :t AND "
                                                      "character_maximum_length IS NOT NULL"),
                                       {{QStringLiteral("t"), table.name.toLower()}});
        // The statements are collected first and run after the result has been read to its end, so
        // no ALTER runs while the query is still being stepped through. With VARCHAR(60) defined,
        // a live width of 40 is widened and one of 80 stays. A GUID column counts as 38 wide,
        // since its ColumnDef has size 0.
        QStringList widen;
        while (q.next()) {
            const ColumnDef *c = table.column(q.value(0).toString());
            if (c && (c->type == ColumnType::VarChar || c->type == ColumnType::Guid) &&
                q.value(1).toInt() < (c->type == ColumnType::Guid ? 38 : c->size))
                widen << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                             .arg(table.name, c->name, connection.dialect().columnType(c->type, c->size));
        }
        for (const QString &sql : widen)
            connection.exec(sql);
    }
    // Runs after the columns are added, because a new index may name a new column.
    for (const IndexDef &i : table.indexes)
        connection.exec(table.indexSql(i));
    return added;
}

namespace {

void ensureStampTable(Connection &connection)
{
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZLTabellen (Tabelle VARCHAR(63) PRIMARY KEY, "
                                   "Beschreibung VARCHAR(250), Major INTEGER, Minor INTEGER)"));
}

}  // namespace

// An invalid stamp means either that ZLTabellen does not exist or that it has no row for this
// table. Reading never creates the stamp table.
TableStamp readStamp(Connection &connection, const QString &table)
{
    TableStamp s;
    if (!connection.tableExists(QStringLiteral("ZLTabellen")))
        return s;
    db::Rows q = connection.query(QStringLiteral("SELECT Major, Minor, Beschreibung FROM ZLTabellen WHERE Tabelle = :t"),
                                   {{QStringLiteral("t"), table.toLower()}});
    if (q.next()) {
        s.valid = true;
        s.major = q.value(0).toInt();
        s.minor = q.value(1).toInt();
        s.description = q.value(2).toString();
    }
    return s;
}

// Replaces the row by DELETE and INSERT within one transaction, which works whether or not a stamp
// existed. The key is the lower-case table name, as in readStamp and dropStamp, so all three must
// fold it alike.
void writeStamp(Connection &connection, const QString &table, int major, int minor, const QString &description)
{
    ensureStampTable(connection);
    Transaction tx(connection);
    const QString key = table.toLower();
    QString text = description;
    // A null description, the default argument, keeps the stored text, while an empty but non-null
    // one overwrites it. The old text has to be fetched before the DELETE removes its row.
    if (text.isNull())
        text = connection.scalar(QStringLiteral("SELECT Beschreibung FROM ZLTabellen WHERE Tabelle = :t"),
                                 {{QStringLiteral("t"), key}}, QString()).toString();
    connection.exec(QStringLiteral("DELETE FROM ZLTabellen WHERE Tabelle = :t"), {{QStringLiteral("t"), key}});
    connection.exec(QStringLiteral("INSERT INTO ZLTabellen (Tabelle, Beschreibung, Major, Minor) VALUES (:t, :d, :ma, :mi)"),
                    {{QStringLiteral("t"), key}, {QStringLiteral("d"), text}, {QStringLiteral("ma"), major}, {QStringLiteral("mi"), minor}});
    tx.commit();
}

void dropStamp(Connection &connection, const QString &table)
{
    if (connection.tableExists(QStringLiteral("ZLTabellen")))
        connection.exec(QStringLiteral("DELETE FROM ZLTabellen WHERE Tabelle = :t"), {{QStringLiteral("t"), table.toLower()}});
}

}  // namespace db
