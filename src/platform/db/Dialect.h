#pragma once
// The few differences between SQLite and PostgreSQL that the program's SQL meets.
// Table and column names stay unquoted on both engines so they fold alike;
// identifiers that reach SQL text pass isIdentifier() first.

#include "platform/db/Error.h"

#include <QString>
#include <QStringList>

namespace db {

enum class ColumnType { AutoInc, Guid, VarChar, Integer, SmallInt, Float, Boolean, Date, Time, Timestamp, Blob, Memo };

class Dialect {
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    // Column type in DDL; size only for VarChar.
    QString columnType(ColumnType type, int size = 0) const;
    // "year of" a stored date expression as an integer.
    QString yearOf(const QString &expression) const;
    // Booleans are stored as 0/1 on both engines.
    QString boolLiteral(bool value) const { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    // Case-insensitive equality of two expressions.
    QString equalsIgnoreCase(const QString &left, const QString &right) const;
    // Equality in which NULL equals NULL (and nothing else).
    QString sameValue(const QString &left, const QString &right) const;
    // The expression sorted by German rules (umlauts beside their base letters).
    QString germanOrder(const QString &expression) const;
    // An ORDER BY list with the named text columns (bare or after a table alias, any case)
    // sorted by German rules; other terms and terms with a collation of their own stay.
    QString germanOrderBy(const QString &terms,
                          const QStringList &textColumns = {QStringLiteral("Name"), QStringLiteral("Vorname")}) const;
    // Name of the German collation in this engine.
    QString germanCollation() const;

    // True for names that may be written into SQL text: letters (umlauts too), digits, underscore.
    static bool isIdentifier(const QString &name);
    // The identifier as written into SQL; throws for anything else.
    static QString identifier(const QString &name);

    // Typed text inside a LIKE pattern matches itself: "%", "_" and the escape
    // character are escaped with "!", for a pattern compared with likeEscape()
    // after it (" ESCAPE '!'", the same on both engines).
    static QString likeLiteral(const QString &text);
    static QString likeEscape() { return QStringLiteral(" ESCAPE '!'"); }

private:
    Engine m_engine;
};

// Compares two texts by the same German rules as the engines' collation, for lists sorted in memory.
int compareGerman(const QString &left, const QString &right);

}  // namespace db
