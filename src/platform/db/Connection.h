#pragma once
// One open database: an SQLCipher file (the embedded school database and every
// other single-file database) or a PostgreSQL database on a server.
// Every statement goes through exec()/query() with values bound by name;
// failures throw db::Error carrying the statement and the driver's text.

#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace db {

using Params = QVariantMap;  // ":Name" (or "Name") -> value

// Keys to try on an encrypted file, in order. When none fits, prompt() is asked
// for more candidates; an empty answer means the user cancelled.
struct KeyRequest {
    QStringList candidates;
    std::function<QStringList(int attempt)> prompt;
    // A new (missing or empty) file is encrypted with the first candidate.
};

struct ServerLogin {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // libpq sslmode: only encrypted modes are used ("require", "verify-ca",
    // "verify-full"); any other value connects as "require". "require" checks no
    // certificate and therefore logs in only with channel binding.
    QString sslMode = QStringLiteral("require");
    // Certificate of the authority that signed the server's certificate, for the
    // verifying modes; empty: libpq's default file.
    QString sslRootCert;
    int connectTimeoutSeconds = 10;
};

class Connection {
public:
    // Opens (creating when missing) an SQLite file; throws WrongKey when no key fits
    // and the prompt was cancelled, NoCipher when the library cannot decrypt.
    static std::unique_ptr<Connection> openFile(const QString &path, const KeyRequest &keys, bool readOnly = false);
    // An unencrypted SQLite file (text-module files, staging databases).
    static std::unique_ptr<Connection> openPlainFile(const QString &path, bool readOnly = false);
    static std::unique_ptr<Connection> openServer(const ServerLogin &login);
    // After the server connection broke: connects again with the login it was
    // opened with, outside any transaction; throws when the server cannot be
    // reached. Only for server connections.
    void reconnect();

    // Asked when a server connection is found broken outside any transaction
    // (the first statement of a load or a save, a transaction's BEGIN): true once
    // it is connected again, and the statement then runs once more, so the work
    // goes on as if nothing had happened. A change that may have reached the
    // server is not run twice, and inside a transaction nothing can be run again:
    // there the loss passes to the caller as ConnectionLost. Unset: every loss
    // passes to the caller.
    using LostHandler = std::function<bool(Connection &)>;
    void setLostHandler(LostHandler handler) { m_lostHandler = std::move(handler); }

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return m_dialect.engine(); }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }
    QString filePath() const { return m_path; }  // SQLite only
    bool isReadOnly() const { return m_readOnly; }
    bool isEncrypted() const { return !m_key.isEmpty(); }

    // Runs one statement; returns the number of affected rows.
    int exec(const QString &sql, const Params &params = {});
    // Runs a query and reads all its rows; the result is positioned before the
    // first row. Other statements may run while the rows are walked. Throws when
    // the read breaks off.
    Rows query(const QString &sql, const Params &params = {});
    // Streams the rows of a query too large to hold. Until the cursor has passed
    // its last row or is closed, every other statement on this connection throws.
    Cursor stream(const QString &sql, const Params &params = {});
    // First column of the first row, or the default when there is no row.
    QVariant scalar(const QString &sql, const Params &params = {}, const QVariant &defaultValue = {});
    // The first row of a query (all its columns), or none; for lookups run row by row.
    std::optional<QSqlRecord> firstRow(const QString &sql, const Params &params = {});
    // Runs an INSERT and returns the new row's ID.
    qint64 insert(const QString &sql, const Params &params = {});
    // Runs several statements separated by ";" (outside quotes and comments).
    void execScript(const QString &script);
    static QStringList splitScript(const QString &script);

    QStringList tables();  // names as the engine stores them
    bool tableExists(const QString &table);
    QStringList columns(const QString &table);
    // The same, kept until this connection changes a table's form, reconnects or
    // meets an error: for a statement run per row that names its columns.
    const QStringList &keptColumns(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    bool indexExists(const QString &index);

    // Changes the file key (SQLite). The new key must not be empty.
    void rekey(const QString &newKey);
    // The key the file was opened with; kept while the connection is open, for backups.
    QString key() const { return m_key; }

    // Transactions nest: only the outermost commits; a rollback anywhere rolls back all.
    // The engine may end a transaction by itself (a full disk, an I/O error, lack of
    // memory, a lost server; on the server also a failed statement outside any
    // savepoint): after every failure inside a transaction the engine is asked
    // whether it still stands. Once it does not, every later statement, savepoint
    // and nested transaction of it throws TransactionLost, and so does every commit
    // up to the outermost, so that nothing is kept by halves.
    void begin();
    // Begins a transaction as the only one, among the connections to the database
    // that ask for the same key, until it ends: on PostgreSQL a transaction-level
    // advisory lock on key, on SQLite the file's write lock taken at once (it serves
    // every key). What the transaction reads afterwards holds all that the others
    // committed. Waits up to waitMs while another one holds it, then returns false
    // with nothing begun. Inside an open transaction on SQLite it joins that one as
    // begin() does.
    bool tryBeginExclusive(qint64 key, int waitMs);
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    bool transactionLost() const { return m_lost.has_value(); }

    // The SQLite handle (sqlite3*), for backups and collations; nullptr on PostgreSQL.
    void *sqliteHandle() const;
    // SQLCipher version, empty when the library cannot encrypt.
    QString cipherVersion();
    // The engine and its version as shown to the user ("SQLite 3.15.2, SQLCipher
    // 3.4.1", "PostgreSQL 15.8").
    QString engineVersion();
    // What a failed server login says when the server offers no encryption.
    static QString NoTlsMessage();
    // What a server login says when other logins of the server (roles; PUBLIC for
    // every login) may add functions to the schema public.
    static QString OpenPublicSchemaMessage(const QStringList &roles = {QStringLiteral("PUBLIC")});

    // A value as it is stored: Booleans as 0/1, dates and times as ISO text.
    static QVariant storable(const QVariant &value);

private:
    friend class Cursor;
    // True when the statement that failed may run again: the handler connected anew
    // and the statement cannot have been carried out before the loss.
    bool offerReconnect(const Error &e, bool mayHaveRun);
    Connection(Engine engine, const QString &name);
    void endStream() { m_streaming = false; }
    void refuseWhileStreaming(const QString &sql) const;
    QSqlQuery prepared(const QString &sql, const Params &params);
    // Runs a statement kept prepared for the connection (row changes, and row lookups
    // that name their columns).
    struct Outcome {
        int rows = -1;
        QVariant id;
        std::optional<QSqlRecord> first;
        Rows all;
    };
    enum class Want { Rows, Id, FirstRow, All };
    Outcome preparedOnce(const QString &sql, const Params &params, Want want);
    // holders: the ":name" of each parameter in order, as a kept statement spelt them.
    void bind(QSqlQuery &q, const Params &params, const QStringList *holders = nullptr) const;
    void forgetStatements();
    void sessionSettings();
    [[noreturn]] void fail(const QSqlError &error, const QString &sql) const;
    // Runs one statement of the public API; a failure inside a transaction asks the
    // engine whether the transaction still stands.
    template <class Run> auto guarded(const QString &sql, Run &&run) -> decltype(run());
    void refuseWhenLost(const QString &sql) const;
    void noteFailure(const Error &cause);
    bool engineInTransaction() const;
    // begin(); immediate: on SQLite with the write lock, false while another holds it.
    bool beginTransaction(bool immediate);
    friend class Savepoint;
    void openSavepoint();
    void closeSavepoint(bool keep);
    bool tryKey(const QString &key);
    void openHandle(bool readOnly);

    Dialect m_dialect;
    QString m_name;
    QString m_path;
    QString m_key;
    bool m_readOnly = false;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    int m_savepoints = 0;        // savepoints open in the transaction
    std::optional<Error> m_lost;  // why the engine ended the open transaction
    bool m_streaming = false;  // a Cursor is reading
    // Changing statements with parameters, kept prepared: rows written one by one
    // (imports, exchange files) run the same statement thousands of times. Keyed
    // by the text and the parameter names, so each use binds the same names.
    struct Kept {
        QSqlQuery query;
        QStringList holders; // ":name" of each parameter, in the order of the key
    };
    QHash<QString, Kept> m_statements;
    QHash<QString, QStringList> m_columns; // keptColumns() by table, lower case
    LostHandler m_lostHandler;
    bool m_askingLost = false;
};

// RAII guard: begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    // Takes over the transaction the connection just began (tryBeginExclusive).
    Transaction(Connection &connection, std::adopt_lock_t);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

// One step inside a transaction that may fail on its own, leaving the rest of the
// change intact: on PostgreSQL a failed statement otherwise aborts the whole
// transaction. Rolls back to its start on destruction unless released.
// Throws when no transaction is open or the open one was lost.
class Savepoint {
public:
    explicit Savepoint(Connection &connection);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release();

private:
    Connection &m_connection;
    bool m_done = false;
};

// A change that goes back alone: a transaction of its own, or inside a caller's
// transaction a savepoint, so that its failure leaves the caller's other work.
class Step {
public:
    explicit Step(Connection &connection)
    {
        if (connection.transactionDepth() > 0)
            m_savepoint.emplace(connection);
        else
            m_transaction.emplace(connection);
    }
    void commit()
    {
        if (m_savepoint)
            m_savepoint->release();
        else
            m_transaction->commit();
    }

private:
    std::optional<Transaction> m_transaction;
    std::optional<Savepoint> m_savepoint;
};

// Registers the German collation "DE" on an SQLite handle (done for every opened file).
void registerGermanCollation(void *sqliteHandle);

}  // namespace db
