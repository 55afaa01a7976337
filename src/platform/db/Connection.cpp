#include "platform/db/Connection.h"

#include "platform/db/CaseFold.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/KillPoint.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

namespace {

std::atomic<int> g_counter{0};

QString nextName()
{
    return QStringLiteral("kvdb_%1").arg(++g_counter);
}

// Every savepoint bears this one name: the guards nest strictly (each ends before
// the one around it), and both engines take a repeated name as the newest
// savepoint of that name. So a change made row by row runs the same three
// statements for every row, and the file engine keeps them prepared.
const QString &savepointName()
{
    static const QString name = QStringLiteral("kv_sp");
    return name;
}

bool isSavepointStatement(const QString &sql)
{
    static const QString statements[] = {QStringLiteral("SAVEPOINT ") + savepointName(),
                                         QStringLiteral("RELEASE SAVEPOINT ") + savepointName(),
                                         QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName()};
    return std::find(std::begin(statements), std::end(statements), sql) != std::end(statements);
}

sqlite3 *handleOf(const QSqlDatabase &database)
{
    if (!database.isOpen() || !database.driver())
        return nullptr;
    const QVariant v = database.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

int compareGerman(void *collator, int length1, const void *text1, int length2, const void *text2)
{
    const auto *c = static_cast<const QCollator *>(collator);
    return c->compare(QStringView(static_cast<const QChar *>(text1), length1 / 2),
                      QStringView(static_cast<const QChar *>(text2), length2 / 2));
}

void deleteCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

// sqlite3_exec on the handle, returning the result code and the engine text.
int execRaw(sqlite3 *handle, const char *sql, QString *text = nullptr)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &message);
    if (text)
        *text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_free(message);
    return rc;
}

QString readCipherVersion(sqlite3 *handle)
{
    sqlite3_stmt *stmt = nullptr;
    QString version;
    if (sqlite3_prepare_v2(handle, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK) {
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            version = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return version;
}

// The cipher settings of every encrypted file this program writes: those of SQLCipher 3.
void pinCipherSettings(sqlite3 *handle, const QString &version)
{
    if (version.startsWith(QLatin1Char('3'))) {
        execRaw(handle, "PRAGMA kdf_iter = 64000");
        execRaw(handle, "PRAGMA cipher_page_size = 1024");
    } else {
        execRaw(handle, "PRAGMA cipher_compatibility = 3");
    }
}

}  // namespace

void registerGermanCollation(void *sqliteHandle)
{
    auto *collator = new QCollator(QLocale(QLocale::German, QLocale::Germany));
    collator->setCaseSensitivity(Qt::CaseSensitive);
    sqlite3_create_collation_v2(static_cast<sqlite3 *>(sqliteHandle), "DE", SQLITE_UTF16_ALIGNED, collator,
                                compareGerman, deleteCollator);
}

Connection::Connection(Engine engine, const QString &name) : m_dialect(engine), m_name(name) {}

Connection::~Connection()
{
    forgetStatements();
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        if (database.isOpen()) {
            if (m_depth > 0)
                database.rollback();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void *Connection::sqliteHandle() const
{
    return handleOf(database());
}

void Connection::openHandle(bool readOnly)
{
    QSqlDatabase database = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!database.isValid())
        throw Error(ErrorCode::General, QStringLiteral("Der Datenbanktreiber QSQLITE fehlt."));
    forgetStatements();
    database.close();
    database.setDatabaseName(m_path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    database.setConnectOptions(options);
    if (!database.open())
        throw Error::fromSql(Engine::SQLite, database.lastError(), m_path);
}

bool Connection::tryKey(const QString &key)
{
    openHandle(m_readOnly);
    sqlite3 *handle = handleOf(database());
    if (!handle)
        throw Error(ErrorCode::General, QStringLiteral("Kein Zugriff auf die SQLite-Verbindung."));
    if (!key.isEmpty()) {
        const QString version = readCipherVersion(handle);
        if (version.isEmpty()) {
            database().close();
            throw Error(ErrorCode::NoCipher, m_path);
        }
        const QByteArray bytes = key.toUtf8();
        sqlite3_key(handle, bytes.constData(), int(bytes.size()));
        pinCipherSettings(handle, version);
    }
    QString text;
    const int rc = execRaw(handle, "SELECT count(*) FROM sqlite_master", &text);
    if (rc == SQLITE_OK) {
        m_key = key;
        if (sqlite3_db_readonly(handle, "main") == 1)
            m_readOnly = true;
        // Encrypted pages are small and each read from disk is decrypted again: a
        // page cache of 32 MB keeps the pages a copy of a whole school re-reads.
        execRaw(handle, "PRAGMA cache_size = -32768");
        registerGermanCollation(handle);
        registerCaseFolding(handle);
        return true;
    }
    database().close();
    if ((rc & 0xff) == SQLITE_NOTADB)
        return false;
    throw Error(classify(Engine::SQLite, QString::number(rc), text), text, m_path);
}

std::unique_ptr<Connection> Connection::openFile(const QString &path, const KeyRequest &keys, bool readOnly)
{
    std::unique_ptr<Connection> c(new Connection(Engine::SQLite, nextName()));
    c->m_path = path;
    c->m_readOnly = readOnly;
    const QFileInfo info(path);
    if (readOnly && !info.exists())
        throw Error(ErrorCode::AccessDenied, QStringLiteral("Datei nicht gefunden: %1").arg(path));
    if (!info.absoluteDir().exists())
        throw Error(ErrorCode::AccessDenied, QStringLiteral("Ordner nicht gefunden: %1").arg(info.absolutePath()));
    // The engine opens its journal beside the file by name, through a link, and
    // rolls a journal it finds back into the file: what another account put under
    // those names (in a folder it may write) refuses the file. The program's own
    // writers keep their files in private folders, where nobody can.
    if (!readOnly) {
        for (const char *suffix : {"-journal", "-wal", "-shm"}) {
            const QString companion = path + QLatin1String(suffix);
            const QFileInfo there(companion);
            if ((there.exists() || there.isSymLink()) && !os::isOwnRegularFile(companion))
                throw Error(ErrorCode::AccessDenied,
                            QStringLiteral("Die Datei %1 wird nicht geöffnet: neben ihr liegt %2, eine Verknüpfung "
                                           "oder die Datei eines anderen Benutzers.")
                                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(companion)));
        }
    }
    const bool isNew = !info.exists();
    // A new file is the user's alone before the engine writes its first page:
    // one the engine made itself would be open to others until it is narrowed.
    if (isNew && !readOnly)
        os::createEmptyPrivateFile(path);
    QStringList tried;
    auto attempt = [&](const QString &key) {
        if (tried.contains(key))
            return false;
        tried << key;
        if (!c->tryKey(key))
            return false;
        // SQLite gives its journal files the database file's mode; a file of the
        // user's made before private modes came is narrowed as well.
        if (isNew)
            os::makePrivateFile(path);
        else if (!readOnly)
            os::keepOwnPrivate(path);
        return true;
    };
    for (const QString &key : keys.candidates) {
        if (attempt(key))
            return c;
    }
    for (int round = 1; keys.prompt; ++round) {
        const QStringList more = keys.prompt(round);
        if (more.isEmpty())
            break;
        for (const QString &key : more) {
            if (!key.isEmpty() && attempt(key))
                return c;
        }
    }
    throw Error(ErrorCode::WrongKey, QStringLiteral("Kein passendes Kennwort für %1").arg(path));
}

std::unique_ptr<Connection> Connection::openPlainFile(const QString &path, bool readOnly)
{
    return openFile(path, KeyRequest{{QString()}, {}}, readOnly);
}

std::unique_ptr<Connection> Connection::openServer(const ServerLogin &login)
{
    std::unique_ptr<Connection> c(new Connection(Engine::PostgreSQL, nextName()));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c->m_name);
    if (!database.isValid())
        throw Error(ErrorCode::General, QStringLiteral("Der Datenbanktreiber QPSQL fehlt."));
    database.setHostName(login.host);
    database.setPort(login.port);
    database.setDatabaseName(login.database);
    database.setUserName(login.user);
    database.setPassword(login.password);
    // Pupils' data never crosses the network in the clear: no mode that falls back
    // to a plain connection.
    static const QStringList sslModes = {QStringLiteral("require"), QStringLiteral("verify-ca"),
                                         QStringLiteral("verify-full")};
    const QString sslMode = sslModes.contains(login.sslMode) ? login.sslMode : QStringLiteral("require");
    QString options = QStringLiteral("sslmode=%1;connect_timeout=%2;keepalives=1;keepalives_idle=60;"
                                     "application_name=Klarventa")
                          .arg(sslMode)
                          .arg(qMax(1, login.connectTimeoutSeconds));
    // An unchecked certificate proves nothing about the server: the login must then
    // bind itself to this encrypted channel (SCRAM-SHA-256-PLUS), so the server shows
    // it knows the password's verifier and the password itself never leaves; a server
    // that asks for it in plain text or as MD5 gets nothing. A checked certificate
    // proves the server, which may then ask for the login its way.
    if (sslMode == QLatin1String("require"))
        options += QStringLiteral(";channel_binding=require");
    if (sslMode != QLatin1String("require") && !login.sslRootCert.isEmpty()) {
        // The driver turns ";" into the separator of options: such a name cannot be passed safely.
        if (login.sslRootCert.contains(QLatin1Char(';')))
            throw Error(ErrorCode::General,
                        QStringLiteral("Der Name der Zertifikatsdatei darf kein Semikolon enthalten: %1").arg(login.sslRootCert));
        QString quoted = QDir::toNativeSeparators(login.sslRootCert);
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        options += QStringLiteral(";sslrootcert='%1'").arg(quoted);
    }
    database.setConnectOptions(options);
    if (!database.open()) {
        const Error error = Error::fromSql(Engine::PostgreSQL, database.lastError(), QString());
        if (error.engineText().contains(QLatin1String("does not support SSL"), Qt::CaseInsensitive)
            || error.engineText().contains(QStringLiteral("unterstützt kein SSL"), Qt::CaseInsensitive))
            throw Error(ErrorCode::NoServer, NoTlsMessage());
        throw error;
    }
    c->sessionSettings();
    return c;
}

void Connection::sessionSettings()
{
    // Messages and dates the same whatever the server's defaults.
    exec(QStringLiteral("SET client_min_messages TO warning"));
    exec(QStringLiteral("SET DateStyle TO ISO, YMD"));
    // The school's tables are those of the public schema: a schema named after the
    // login, which another account of the server may have made, is never searched.
    // The system's own functions come first without being named (they are searched
    // before the path), but among the functions and operators of every schema
    // searched the server takes the one whose argument types fit a call best: one
    // that another login put in public (lower(varchar) for LOWER(Name)) would win
    // and run with the school's rights. A public schema that any other login may
    // add to (the school's own login and the database's owner apart; a superuser
    // may do anything anyway) is therefore not used.
    exec(QStringLiteral("SET search_path TO public"));
    QStringList others;
    if (scalar(QStringLiteral("SELECT pg_catalog.has_schema_privilege('public', 'public', 'CREATE')")).toBool())
        throw Error(ErrorCode::General, OpenPublicSchemaMessage());
    Rows roles = query(QStringLiteral(
        "SELECT r.rolname FROM pg_catalog.pg_roles r, pg_catalog.pg_database d "
        "WHERE d.datname = pg_catalog.current_database() AND NOT r.rolsuper "
        "AND r.oid <> d.datdba AND r.rolname <> 'pg_database_owner' AND r.rolname <> current_user "
        "AND pg_catalog.has_schema_privilege(r.oid, 'public', 'CREATE') ORDER BY r.rolname"));
    while (roles.next())
        others << roles.value(0).toString();
    if (!others.isEmpty())
        throw Error(ErrorCode::General, OpenPublicSchemaMessage(others));
}

void Connection::reconnect()
{
    if (engine() != Engine::PostgreSQL)
        throw Error(ErrorCode::General, QStringLiteral("Nur eine Serververbindung kann neu aufgebaut werden."));
    if (m_streaming)
        throw Error(ErrorCode::General, QStringLiteral("Während Zeilen gelesen werden, kann nicht neu verbunden werden."));
    if (m_depth > 0)
        throw Error(ErrorCode::General, QStringLiteral("Innerhalb einer Transaktion kann nicht neu verbunden werden."));
    forgetStatements();
    QSqlDatabase database = this->database();
    database.close();
    if (!database.open())
        throw Error::fromSql(Engine::PostgreSQL, database.lastError(), QString());
    sessionSettings();
}

QVariant Connection::storable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(value.toBool() ? 1 : 0);
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                            : QVariant(QMetaType(QMetaType::QString));
    }
    default:
        return value;
    }
}

namespace {

// The connection's database, or the reason it cannot be used: once the server
// has dropped the connection the driver closes it, and everything afterwards
// (a statement, a new transaction, a commit) says that the server is gone, in
// the words shown to the user also by savers that log the engine's text.
QSqlDatabase offen(QSqlDatabase db, Engine engine, const QString &sql)
{
    if (!db.isOpen() && engine == Engine::PostgreSQL)
        throw Error(ErrorCode::ConnectionLost, QStringLiteral("Verbindung zum Datenbankserver unterbrochen"), sql);
    if (!db.isOpen())
        throw Error(ErrorCode::General, QStringLiteral("Die Datenbank ist nicht geöffnet."), sql);
    return db;
}

} // namespace

void Connection::fail(const QSqlError &error, const QString &sql) const
{
    throw Error::fromSql(engine(), error, sql);
}

void Connection::refuseWhileStreaming(const QString &sql) const
{
    if (m_streaming)
        throw Error(ErrorCode::General,
                    QStringLiteral("Während Zeilen gelesen werden, kann keine weitere Anweisung ausgeführt werden."), sql);
}

QSqlQuery Connection::prepared(const QString &sql, const Params &params)
{
    refuseWhileStreaming(sql);
    QSqlQuery q(offen(database(), engine(), sql));
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        // Unprepared: the server driver cannot prepare DDL and SET statements.
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    bind(q, params);
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

void Connection::bind(QSqlQuery &q, const Params &params, const QStringList *holders) const
{
    qsizetype i = 0;
    for (auto it = params.cbegin(); it != params.cend(); ++it, ++i) {
        // A kept statement binds the same names in the same order every time: spelt once.
        const QString name = holders                                 ? holders->at(i)
                             : it.key().startsWith(QLatin1Char(':')) ? it.key()
                                                                     : QLatin1Char(':') + it.key();
        q.bindValue(name, storable(it.value()), it.value().typeId() == QMetaType::QByteArray ? QSql::In | QSql::Binary : QSql::In);
    }
}

Connection::Outcome Connection::preparedOnce(const QString &sql, const Params &params, Want want)
{
    refuseWhileStreaming(sql);
    QString key;
    key.reserve(sql.size() + params.size() * 16);
    key += sql;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        key += QChar(0);
        key += it.key();
    }
    auto it = m_statements.find(key);
    if (it == m_statements.end()) {
        const QSqlDatabase db = offen(database(), engine(), sql);
        // A handful of statements repeat; a long run of different ones starts afresh.
        if (m_statements.size() >= 64)
            forgetStatements();
        Kept k{QSqlQuery(db), {}};
        k.query.setForwardOnly(true);
        if (!k.query.prepare(sql))
            fail(k.query.lastError(), sql);
        for (auto p = params.cbegin(); p != params.cend(); ++p)
            k.holders << (p.key().startsWith(QLatin1Char(':')) ? p.key() : QLatin1Char(':') + p.key());
        it = m_statements.insert(key, k);
    }
    QSqlQuery &q = it->query;
    bind(q, params, &it->holders);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        m_statements.erase(it);
        // The table may have changed its columns under a statement that names them.
        m_columns.clear();
        fail(error, sql);
    }
    Outcome out;
    if (want == Want::All) {
        try {
            out.all = Rows::readAll(q, sql, engine());
        } catch (const Error &) {
            q.finish();
            m_statements.erase(it);
            throw;
        }
    } else if (want == Want::FirstRow) {
        if (q.next()) {
            out.first = q.record();
        } else {
            try {
                failIfBrokenOff(q, engine(), sql);
            } catch (const Error &) {
                q.finish();
                m_statements.erase(it);
                throw;
            }
        }
    } else {
        out.rows = q.numRowsAffected();
        if (want == Want::Id)
            out.id = q.lastInsertId();
    }
    // Reset, so that a kept statement holds no read lock or result between uses.
    q.finish();
    return out;
}

void Connection::forgetStatements()
{
    for (Kept &k : m_statements)
        k.query.finish();
    m_statements.clear();
    m_columns.clear();
}

namespace {

// Statements that change rows and return none: a kept one can never meet a table
// whose columns changed under it.
bool changesRows(const QString &sql)
{
    const QString start = sql.trimmed().left(7).toUpper();
    return start.startsWith(QLatin1String("INSERT")) || start.startsWith(QLatin1String("UPDATE")) ||
           start.startsWith(QLatin1String("DELETE")) || start.startsWith(QLatin1String("REPLACE"));
}

// Statements that change the form of tables.
bool changesForm(const QString &sql)
{
    const QString start = sql.trimmed().left(6).toUpper();
    return start.startsWith(QLatin1String("ALTER")) || start.startsWith(QLatin1String("CREATE")) ||
           start.startsWith(QLatin1String("DROP"));
}

} // namespace

bool Connection::offerReconnect(const Error &e, bool mayHaveRun)
{
    if (e.code() != ErrorCode::ConnectionLost || engine() != Engine::PostgreSQL || !m_lostHandler ||
        m_askingLost || m_depth > 0 || m_streaming)
        return false;
    m_askingLost = true;
    bool again = false;
    try {
        again = m_lostHandler(*this);
    } catch (...) {
        m_askingLost = false;
        throw;
    }
    m_askingLost = false;
    // A change that reached a server which then went away may have been kept:
    // it is not run twice; the caller hears of the loss and the connection stands again.
    return again && !mayHaveRun;
}

template <class Run>
auto Connection::guarded(const QString &sql, Run &&run) -> decltype(run())
{
    refuseWhenLost(sql);
    for (;;) {
        // A change never reached the server when the connection was closed already
        // or the server ended the session before taking it.
        // Only asked where a loss may be offered for reconnecting: the lookup is not free.
        const bool wasOpen = !m_lostHandler || engine() != Engine::PostgreSQL || database().isOpen();
        try {
            return run();
        } catch (const Error &e) {
            noteFailure(e);
            const bool refused = !wasOpen ||
                                 e.engineText().contains(QLatin1String("terminating connection"), Qt::CaseInsensitive);
            if (!offerReconnect(e, changesRows(sql) && !refused))
                throw;
        }
    }
}

int Connection::exec(const QString &sql, const Params &params)
{
    if (!m_columns.isEmpty() && changesForm(sql))
        m_columns.clear();
    return guarded(sql, [&] {
        if (!params.isEmpty() && changesRows(sql))
            return preparedOnce(sql, params, Want::Rows).rows;
        // The server cannot prepare savepoint statements; they go as text there.
        if (params.isEmpty() && engine() == Engine::SQLite && isSavepointStatement(sql))
            return preparedOnce(sql, params, Want::Rows).rows;
        QSqlQuery q = prepared(sql, params);
        return q.numRowsAffected();
    });
}

Rows Connection::query(const QString &sql, const Params &params)
{
    return guarded(sql, [&] {
        // A lookup repeated per pupil or per group is parsed once; the same rule
        // as for firstRow() keeps "*" out.
        if (!params.isEmpty() && engine() == Engine::SQLite && !sql.contains(QLatin1Char('*')))
            return preparedOnce(sql, params, Want::All).all;
        QSqlQuery q = prepared(sql, params);
        return Rows::readAll(q, sql, engine());
    });
}

Cursor Connection::stream(const QString &sql, const Params &params)
{
    return guarded(sql, [&] {
        QSqlQuery q = prepared(sql, params);
        m_streaming = true;
        return Cursor(*this, std::move(q), sql);
    });
}

std::optional<QSqlRecord> Connection::firstRow(const QString &sql, const Params &params)
{
    return guarded(sql, [&]() -> std::optional<QSqlRecord> {
        // Kept only on SQLite and only with named columns: the server refuses a kept
        // query whose table changed its columns, and the SQLite driver keeps the column
        // count of the first preparation, which "*" would change after a new column.
        if (!params.isEmpty() && engine() == Engine::SQLite && !sql.contains(QLatin1Char('*')))
            return preparedOnce(sql, params, Want::FirstRow).first;
        QSqlQuery q = prepared(sql, params);
        if (q.next())
            return q.record();
        failIfBrokenOff(q, engine(), sql);
        return std::nullopt;
    });
}

QVariant Connection::scalar(const QString &sql, const Params &params, const QVariant &defaultValue)
{
    return guarded(sql, [&] {
        if (!params.isEmpty() && engine() == Engine::SQLite && !sql.contains(QLatin1Char('*'))) {
            const std::optional<QSqlRecord> r = preparedOnce(sql, params, Want::FirstRow).first;
            return r ? r->value(0) : defaultValue;
        }
        QSqlQuery q = prepared(sql, params);
        if (q.next())
            return q.value(0);
        failIfBrokenOff(q, engine(), sql);
        return defaultValue;
    });
}

qint64 Connection::insert(const QString &sql, const Params &params)
{
    return guarded(sql, [&]() -> qint64 {
        if (!params.isEmpty() && changesRows(sql)) {
            const QVariant id = preparedOnce(sql, params, Want::Id).id;
            return id.isValid() ? id.toLongLong() : -1;
        }
        QSqlQuery q = prepared(sql, params);
        const QVariant id = q.lastInsertId();
        return id.isValid() ? id.toLongLong() : -1;
    });
}

QStringList Connection::splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    QChar quote;
    bool lineComment = false;
    bool blockComment = false;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < script.size() ? script.at(i + 1) : QChar();
        if (lineComment) {
            if (c == u'\n')
                lineComment = false;
            continue;
        }
        if (blockComment) {
            if (c == u'*' && next == u'/') {
                blockComment = false;
                ++i;
            }
            continue;
        }
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'-' && next == u'-') {
            lineComment = true;
            continue;
        }
        if (c == u'/' && next == u'*') {
            blockComment = true;
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
            continue;
        }
        if (c == u';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void Connection::execScript(const QString &script)
{
    for (const QString &statement : splitScript(script))
        exec(statement);
}

QStringList Connection::tables()
{
    Rows q = query(engine() == Engine::PostgreSQL
                            ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                             "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name")
                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite_%' ORDER BY name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool Connection::tableExists(const QString &table)
{
    return tables().contains(table, Qt::CaseInsensitive);
}

QStringList Connection::columns(const QString &table)
{
    QStringList names;
    if (engine() == Engine::PostgreSQL) {
        Rows q = query(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                           "current_schema() AND table_name = :t ORDER BY ordinal_position"),
                            {{QStringLiteral("t"), table.toLower()}});
        while (q.next())
            names << q.value(0).toString();
    } else {
        Rows q = query(QStringLiteral("PRAGMA table_info(%1)").arg(Dialect::identifier(table)));
        while (q.next())
            names << q.value(1).toString();
    }
    return names;
}

const QStringList &Connection::keptColumns(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_columns.constFind(key);
    if (it == m_columns.cend())
        it = m_columns.insert(key, columns(table));
    return *it;
}

bool Connection::columnExists(const QString &table, const QString &column)
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

bool Connection::indexExists(const QString &index)
{
    const QString sql = engine() == Engine::PostgreSQL
                            ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND "
                                             "lower(indexname) = lower(:n)")
                            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(:n)");
    return scalar(sql, {{QStringLiteral("n"), index}}).isValid();
}

namespace {

// Why a file cannot take a change: in the user's words where the cause is known.
QString whyNotWritten(const QString &path, int rc, const QString &engineText)
{
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("Der Ordner %1 ist schreibgeschützt; dort kann nichts geändert werden.").arg(folder);
    if (!file.isWritable())
        return QStringLiteral("Die Datei %1 ist schreibgeschützt.").arg(QDir::toNativeSeparators(path));
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm oder an einem anderen Rechner "
                              "verwendet. Bitte schließen Sie sie dort und versuchen Sie es erneut.");
    const QStorageInfo disk(file.absolutePath());
    if (primary == SQLITE_FULL || (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < file.size()))
        return QStringLiteral("Auf dem Datenträger (%1) ist nicht genug Platz frei.").arg(folder);
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)
        return QStringLiteral("Im Ordner %1 kann nicht geschrieben werden.").arg(folder);
    return engineText.isEmpty() ? QStringLiteral("Die Datei konnte nicht geschrieben werden.") : engineText;
}

}  // namespace

void Connection::rekey(const QString &newKey)
{
    sqlite3 *handle = static_cast<sqlite3 *>(sqliteHandle());
    if (!handle || newKey.isEmpty() || m_key.isEmpty())
        throw Error(ErrorCode::General, QStringLiteral("Das Kennwort dieser Datenbank kann nicht geändert werden."));
    if (m_depth > 0)
        throw Error(ErrorCode::General, QStringLiteral("Kennwortänderung während einer Transaktion."));
    if (m_readOnly)
        throw Error(ErrorCode::General, whyNotWritten(m_path, SQLITE_READONLY, QString()));
    forgetStatements();
    const QString oldKey = m_key;

    // The engine reports success even where it had to roll the new key back (no
    // room for its journal, a folder it cannot write, a reader in the way). So the
    // file is asked first whether it takes a change at all, for a reason to give,
    // and is read back with the new key afterwards, which alone says it worked.
    // Writing page one needs the journal: a folder that refuses it fails here.
    const QByteArray touch =
        "PRAGMA user_version = " + QByteArray::number(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    forgetStatements();
    sqlite3_busy_timeout(handle, 1000);
    QString text;
    int rc = execRaw(handle, "BEGIN EXCLUSIVE", &text);
    if (rc == SQLITE_OK) {
        rc = execRaw(handle, touch.constData(), &text);
        execRaw(handle, "ROLLBACK");
    }
    sqlite3_busy_timeout(handle, 5000);
    if (rc != SQLITE_OK)
        throw Error(ErrorCode::General, whyNotWritten(m_path, rc, text), m_path);

    const QByteArray bytes = newKey.toUtf8();
    os::killPoint("rekey.before");
    rc = sqlite3_rekey(handle, bytes.constData(), int(bytes.size()));
    text = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    os::killPoint("rekey.after");

    bool newKeyHolds = false;
    try {
        auto check = openFile(m_path, KeyRequest{{newKey}, {}}, true);
        newKeyHolds = check->scalar(QStringLiteral("PRAGMA quick_check")).toString() == QLatin1String("ok");
    } catch (const Error &) {
        newKeyHolds = false;
    }
    // This connection reads with the key the file really has from here on.
    const QString holding = newKeyHolds ? newKey : oldKey;
    bool reopened = false;
    try {
        reopened = tryKey(holding);
    } catch (const Error &) {
        reopened = false;
    }
    if (!reopened)
        throw Error(ErrorCode::Damaged,
                    QStringLiteral("Nach der Kennwortänderung lässt sich die Datenbank nicht mehr öffnen."), m_path);
    if (!newKeyHolds) {
        if (text.isEmpty())
            text = QStringLiteral("Die Datei konnte nicht vollständig neu geschrieben werden (Datenträger voll oder "
                                  "von einem anderen Programm gesperrt).");
        throw Error(ErrorCode::General, whyNotWritten(m_path, rc, text), m_path);
    }
}

QString Connection::OpenPublicSchemaMessage(const QStringList &roles)
{
    if (roles == QStringList{QStringLiteral("PUBLIC")})
        return QStringLiteral("Im Schema „public“ der Datenbank darf jede Anmeldung des Datenbankservers Funktionen "
                              "anlegen. Solche Funktionen liefen mit den Rechten der Schule; die Datenbank wird deshalb "
                              "nicht verwendet. Bitte lassen Sie auf dem Datenbankserver dieses Recht entziehen "
                              "(REVOKE CREATE ON SCHEMA public FROM PUBLIC).");
    return QStringLiteral("Im Schema „public“ der Datenbank dürfen außer der Anmeldung der Schule und dem Eigentümer "
                          "der Datenbank auch diese Anmeldungen des Datenbankservers Funktionen anlegen: %1. Solche "
                          "Funktionen liefen mit den Rechten der Schule; die Datenbank wird deshalb nicht verwendet. "
                          "Bitte lassen Sie auf dem Datenbankserver dieses Recht entziehen "
                          "(REVOKE CREATE ON SCHEMA public FROM %2).")
        .arg(roles.join(QStringLiteral(", ")), roles.join(QStringLiteral(", ")));
}

QString Connection::NoTlsMessage()
{
    return NoServerSentence(ServerCause::NoTls);
}

QString Connection::engineVersion()
{
    if (engine() == Engine::PostgreSQL) {
        try {
            return QStringLiteral("PostgreSQL ") + scalar(QStringLiteral("SHOW server_version")).toString();
        } catch (const Error &) {
            return QStringLiteral("PostgreSQL");
        }
    }
    QString text = QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
    const QString cipher = cipherVersion();
    if (!cipher.isEmpty())
        text += QStringLiteral(", SQLCipher ") + cipher;
    return text;
}

QString Connection::cipherVersion()
{
    sqlite3 *handle = static_cast<sqlite3 *>(sqliteHandle());
    return handle ? readCipherVersion(handle) : QString();
}

void Connection::refuseWhenLost(const QString &sql) const
{
    if (m_depth > 0 && m_lost)
        throw Error(m_lost->code(), m_lost->engineText(), sql);
}

bool Connection::engineInTransaction() const
{
    const QSqlDatabase db = database();
    if (engine() == Engine::SQLite) {
        sqlite3 *handle = handleOf(db);
        return handle && sqlite3_get_autocommit(handle) == 0;
    }
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant v = db.driver()->handle();
    // The driver names libpq's handle by its struct ("pg_conn*").
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *handle = *static_cast<PGconn *const *>(v.constData());
    if (!handle || PQstatus(handle) != CONNECTION_OK)
        return false;
    switch (PQtransactionStatus(handle)) {
    case PQTRANS_ACTIVE:
    case PQTRANS_INTRANS:
        return true;
    case PQTRANS_INERROR:
        // Aborted: only a rollback to a savepoint brings it back.
        return m_savepoints > 0;
    default:
        return false;
    }
}

void Connection::noteFailure(const Error &cause)
{
    if (m_depth <= 0 || m_lost)
        return;
    // A full or failing disk ends the change on every engine: the server keeps the
    // transaction open, but what follows would find no room (or no sound disk)
    // either, and what came before must not be kept without it.
    if (cause.code() != ErrorCode::DiskFull && cause.code() != ErrorCode::IoError && engineInTransaction())
        return;
    // The reason in the user's words where it is known; a lost server stays a lost
    // server, so that the program closes the database as it does for one.
    QString reason = cause.message();
    if (engine() == Engine::SQLite && cause.code() == ErrorCode::DiskFull)
        reason = whyNotWritten(m_path, SQLITE_FULL, cause.engineText());
    if (reason.isEmpty())
        reason = cause.engineText();
    const bool serverGone = cause.code() == ErrorCode::ConnectionLost || cause.code() == ErrorCode::NoServer;
    m_lost.emplace(serverGone ? ErrorCode::ConnectionLost : ErrorCode::TransactionLost, reason, cause.statement());
}

void Connection::begin()
{
    beginTransaction(false);
}

bool Connection::beginTransaction(bool immediate)
{
    refuseWhileStreaming(QStringLiteral("BEGIN"));
    refuseWhenLost(QStringLiteral("BEGIN"));
    if (m_depth == 0) {
        m_rollbackOnly = false;
        m_lost.reset();
        m_savepoints = 0;
        // Nothing has run yet: a connection found lost here is offered for
        // reconnecting and the transaction begins on the new one.
        for (;;) {
            try {
                QSqlDatabase db = offen(database(), engine(), QStringLiteral("BEGIN"));
                if (immediate && engine() == Engine::SQLite) {
                    QString text;
                    const int rc = execRaw(handleOf(db), "BEGIN IMMEDIATE", &text);
                    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
                        return false;
                    if (rc != SQLITE_OK)
                        throw Error(classify(Engine::SQLite, QString::number(rc), text), text,
                                    QStringLiteral("BEGIN IMMEDIATE"));
                } else if (!db.transaction()) {
                    fail(db.lastError(), QStringLiteral("BEGIN"));
                }
                break;
            } catch (const Error &e) {
                if (!offerReconnect(e, false))
                    throw;
            }
        }
    }
    ++m_depth;
    return true;
}

bool Connection::tryBeginExclusive(qint64 key, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    if (engine() == Engine::SQLite) {
        if (m_depth > 0) {
            begin();
            return true;
        }
        // The engine waits for the lock itself, as long as its busy timeout says.
        sqlite3 *handle = handleOf(database());
        int before = -1;
        if (handle) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(handle, "PRAGMA busy_timeout", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                before = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
            sqlite3_busy_timeout(handle, std::max(waitMs, 0));
        }
        const auto restore = qScopeGuard([&] {
            if (handle && before >= 0)
                sqlite3_busy_timeout(handle, before);
        });
        return beginTransaction(true);
    }
    const bool outermost = m_depth == 0;
    if (outermost)
        begin();
    try {
        for (;;) {
            if (scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(:Key)"), {{QStringLiteral("Key"), key}}).toBool()) {
                if (!outermost)
                    begin();
                return true;
            }
            const qint64 left = waitMs - clock.elapsed();
            if (left <= 0)
                break;
            QThread::msleep(ulong(std::min<qint64>(left, 50)));
        }
    } catch (const Error &) {
        if (outermost)
            rollback();
        throw;
    }
    if (outermost)
        rollback();
    return false;
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw Error(ErrorCode::General, QStringLiteral("COMMIT ohne Transaktion"));
    if (--m_depth > 0) {
        refuseWhenLost(QStringLiteral("COMMIT"));
        return;
    }
    if (m_lost) {
        const Error lost(m_lost->code(), m_lost->engineText(), QStringLiteral("COMMIT"));
        // The server keeps an aborted transaction open until it is rolled back.
        if (engineInTransaction() || engine() == Engine::PostgreSQL)
            database().rollback();
        m_lost.reset();
        m_rollbackOnly = false;
        throw lost;
    }
    refuseWhileStreaming(QStringLiteral("COMMIT"));
    QSqlDatabase db = offen(database(), engine(), QStringLiteral("COMMIT"));
    if (m_rollbackOnly) {
        db.rollback();
        m_rollbackOnly = false;
        throw Error(ErrorCode::General, QStringLiteral("Die Transaktion wurde zurückgesetzt."));
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        fail(error, QStringLiteral("COMMIT"));
    }
}

void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    if (!m_lost || engineInTransaction() || engine() == Engine::PostgreSQL)
        database().rollback();
    m_lost.reset();
    m_rollbackOnly = false;
}

void Connection::openSavepoint()
{
    if (m_depth <= 0)
        throw Error(ErrorCode::General, QStringLiteral("SAVEPOINT ohne Transaktion"));
    exec(QStringLiteral("SAVEPOINT ") + savepointName());
    ++m_savepoints;
}

void Connection::closeSavepoint(bool keep)
{
    const QString &name = savepointName();
    if (keep) {
        // A failed release leaves the savepoint open, for its guard to roll back to.
        exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
        --m_savepoints;
        return;
    }
    try {
        if (!m_lost) {
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
            exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
        }
    } catch (const Error &) {
        // The connection is gone or the transaction lost; the enclosing commit says so.
    }
    --m_savepoints;
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::Transaction(Connection &connection, std::adopt_lock_t) : m_connection(connection) {}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_connection.commit();
}

Savepoint::Savepoint(Connection &connection) : m_connection(connection)
{
    m_connection.openSavepoint();
}

Savepoint::~Savepoint()
{
    if (!m_done)
        m_connection.closeSavepoint(false);
}

void Savepoint::release()
{
    m_connection.closeSavepoint(true);
    m_done = true;
}

}  // namespace db
