#pragma once
// Database failures: the engine's own text plus a program-level code. One
// mapping table (Error.cpp) turns driver errors of both engines into these codes.

#include <QString>
#include <exception>

class QSqlError;

namespace db {

enum class Engine { SQLite, PostgreSQL };

enum class ErrorCode {
    General,             // anything not listed below: the engine's own text is shown
    AccessDenied,        // file or server refuses access (11013)
    NoServer,            // server not reachable, database missing on it (11280)
    TooManyConnections,  // server connection limit reached (11282)
    WrongLogin,          // user name or password refused by the server (11287)
    WrongKey,            // encrypted file: no key fits (10498)
    RecordLocked,        // row locked by another user (10258)
    TableLocked,         // table or file locked by another user (10241)
    RecordChanged,       // row changed by another user meanwhile (8708)
    DuplicateKey,        // unique key violated (9729)
    Damaged,             // file is not a database or is corrupt
    ReadOnly,            // the database can only be read
    NoCipher,            // the SQLite library in use cannot decrypt
    NewerVersion,        // written by a newer program
    ConnectionLost,      // server connection broke during work
    Cancelled,           // the user cancelled a prompt
    DiskFull,            // no room left on the disk (or the file's size limit reached)
    IoError,             // the disk failed to read or write the file
    TransactionLost,     // the engine ended the open transaction: nothing of it is kept
};

// Why the server could not be reached or entered, as far as its answer tells:
// each cause has its German sentence; the engine's own text stays a detail.
enum class ServerCause {
    None,             // not told: the engine's text is given as the detail
    Unreachable,      // nothing answers at that name and port
    Certificate,      // the certificate file to check the server with is missing, unreadable or does not fit
    CertificateName,  // the server's certificate is made out to another name
    ChannelBinding,   // the server offers no login bound to the encrypted channel
    DatabaseMissing,  // the server has no database of that name
    WrongLogin,       // user name or password refused
    NoTls,            // the server offers no encrypted connection
};

class Error : public std::exception {
public:
    Error(ErrorCode code, const QString &engineText, const QString &statement = {});

    // Classifies a driver error through the mapping table.
    static Error fromSql(Engine engine, const QSqlError &error, const QString &statement = {});

    ErrorCode code() const { return m_code; }
    // The numeric code the program's messages are keyed on (11013, 11280, ...); 0 for General.
    int engineCode() const;
    // The driver's own text.
    QString engineText() const { return m_engineText; }
    QString statement() const { return m_statement; }
    // Why the server could not be reached or entered (read from the engine's text
    // through the mapping table); None for every other failure.
    ServerCause serverCause() const;
    // The German text shown to the user for this failure.
    QString message() const;
    const char *what() const noexcept override;

private:
    ErrorCode m_code;
    QString m_engineText;
    QString m_statement;
    mutable QByteArray m_what;
};

// The German sentence of a cause; empty for None.
QString NoServerSentence(ServerCause cause);

// Classification of a driver error without building an Error.
ErrorCode classify(Engine engine, const QString &nativeCode, const QString &text);

}  // namespace db
