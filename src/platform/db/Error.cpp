/*
 * Turns failures of both database engines into one program-level code and a German text for the
 * user. Driver errors enter through Error::fromSql(), which joins the driver's two texts and lets
 * classify() search kRules, first by native code and then by text fragment. The resulting Error
 * keeps only the code, the text and the statement. Everything else is worked out on demand from
 * these: serverCause() searches the same table again with the stored text, and message() builds
 * its sentence from code and cause. The order of the rows in kRules therefore decides both
 * results.
 */
#include "platform/db/Error.h"

#include <QSqlError>

namespace db {

namespace {

// The one mapping table: engine, native code (SQLite: primary result code;
// PostgreSQL: SQLSTATE or its class), or a text fragment for failures that
// come without a code (libpq connection errors, English and German texts).
struct Rule {
    Engine engine;
    const char *code;  // empty: match by text
    const char *text;  // empty: match by code
    ErrorCode result;
    // Only serverCause() reads this; classify() looks at the result alone. A row that leaves it at
    // None can decide the code but is passed over when the cause is sought.
    ServerCause cause = ServerCause::None;  // for a text rule: what the server's answer tells
};

// The first matching row wins, so a narrow fragment has to stand before a wider one. libpq opens
// many failures with "connection to server at ...", which is why that fragment comes near the end:
// a text that goes on with "Connection refused" meets the Unreachable row first, and only a text
// with no known reason reaches the general row without a cause. A new text row belongs above those
// two.
const Rule kRules[] = {
    // SQLite primary result codes
    {Engine::SQLite, "3", "", ErrorCode::AccessDenied},    // SQLITE_PERM
    {Engine::SQLite, "5", "", ErrorCode::TableLocked},     // SQLITE_BUSY
    {Engine::SQLite, "6", "", ErrorCode::TableLocked},     // SQLITE_LOCKED
    {Engine::SQLite, "8", "", ErrorCode::ReadOnly},        // SQLITE_READONLY
    {Engine::SQLite, "10", "", ErrorCode::IoError},        // SQLITE_IOERR
    {Engine::SQLite, "11", "", ErrorCode::Damaged},        // SQLITE_CORRUPT
    {Engine::SQLite, "13", "", ErrorCode::DiskFull},       // SQLITE_FULL
    {Engine::SQLite, "14", "", ErrorCode::AccessDenied},   // SQLITE_CANTOPEN
    {Engine::SQLite, "23", "", ErrorCode::AccessDenied},   // SQLITE_AUTH
    {Engine::SQLite, "26", "", ErrorCode::WrongKey},       // SQLITE_NOTADB: wrong key or no database
    // A failed commit comes without the engine's code, with its text.
    {Engine::SQLite, "", "database or disk is full", ErrorCode::DiskFull},
    {Engine::SQLite, "", "disk I/O error", ErrorCode::IoError},
    {Engine::SQLite, "", "UNIQUE constraint failed", ErrorCode::DuplicateKey},
    {Engine::SQLite, "", "PRIMARY KEY must be unique", ErrorCode::DuplicateKey},
    // PostgreSQL SQLSTATEs
    {Engine::PostgreSQL, "28P01", "", ErrorCode::WrongLogin},
    {Engine::PostgreSQL, "28000", "", ErrorCode::WrongLogin},
    {Engine::PostgreSQL, "53300", "", ErrorCode::TooManyConnections},
    {Engine::PostgreSQL, "3D000", "", ErrorCode::NoServer},
    {Engine::PostgreSQL, "42501", "", ErrorCode::AccessDenied},
    {Engine::PostgreSQL, "55P03", "", ErrorCode::RecordLocked},
    {Engine::PostgreSQL, "40001", "", ErrorCode::RecordChanged},
    {Engine::PostgreSQL, "40P01", "", ErrorCode::TableLocked},
    {Engine::PostgreSQL, "23505", "", ErrorCode::DuplicateKey},
    {Engine::PostgreSQL, "53100", "", ErrorCode::DiskFull},
    {Engine::PostgreSQL, "58030", "", ErrorCode::IoError},
    {Engine::PostgreSQL, "57P01", "", ErrorCode::ConnectionLost},
    {Engine::PostgreSQL, "08", "", ErrorCode::ConnectionLost},  // class 08: connection exception
    // libpq connection failures carry no SQLSTATE. The certificate rows come first:
    // their texts also say "does not exist" and "connection to server".
    {Engine::PostgreSQL, "", "does not match host name", ErrorCode::NoServer, ServerCause::CertificateName},
    {Engine::PostgreSQL, "", "Hostnamen", ErrorCode::NoServer, ServerCause::CertificateName},
    {Engine::PostgreSQL, "", "certificate", ErrorCode::NoServer, ServerCause::Certificate},
    {Engine::PostgreSQL, "", "Zertifikat", ErrorCode::NoServer, ServerCause::Certificate},
    {Engine::PostgreSQL, "", "keine verschl\u00FCsselte Verbindung", ErrorCode::NoServer, ServerCause::NoTls},
    {Engine::PostgreSQL, "", "channel binding", ErrorCode::NoServer, ServerCause::ChannelBinding},
    {Engine::PostgreSQL, "", "Kanalbindung", ErrorCode::NoServer, ServerCause::ChannelBinding},
    {Engine::PostgreSQL, "", "too many connections", ErrorCode::TooManyConnections},
    {Engine::PostgreSQL, "", "zu viele Verbindungen", ErrorCode::TooManyConnections},
    {Engine::PostgreSQL, "", "remaining connection slots", ErrorCode::TooManyConnections},
    {Engine::PostgreSQL, "", "password authentication failed", ErrorCode::WrongLogin, ServerCause::WrongLogin},
    {Engine::PostgreSQL, "", "Passwort-Authentifizierung", ErrorCode::WrongLogin, ServerCause::WrongLogin},
    {Engine::PostgreSQL, "", "no password supplied", ErrorCode::WrongLogin, ServerCause::WrongLogin},
    {Engine::PostgreSQL, "", "kein Passwort angegeben", ErrorCode::WrongLogin, ServerCause::WrongLogin},
    {Engine::PostgreSQL, "", "role \"", ErrorCode::WrongLogin, ServerCause::WrongLogin},  // role "x" does not exist
    {Engine::PostgreSQL, "", "Rolle »", ErrorCode::WrongLogin, ServerCause::WrongLogin},
    {Engine::PostgreSQL, "", "database \"", ErrorCode::NoServer, ServerCause::DatabaseMissing},  // database "x" does not exist
    {Engine::PostgreSQL, "", "Datenbank »", ErrorCode::NoServer, ServerCause::DatabaseMissing},
    {Engine::PostgreSQL, "", "permission denied", ErrorCode::AccessDenied},
    {Engine::PostgreSQL, "", "keine Berechtigung", ErrorCode::AccessDenied},
    {Engine::PostgreSQL, "", "no pg_hba.conf entry", ErrorCode::AccessDenied},
    {Engine::PostgreSQL, "", "server closed the connection", ErrorCode::ConnectionLost},
    {Engine::PostgreSQL, "", "no connection to the server", ErrorCode::ConnectionLost},
    {Engine::PostgreSQL, "", "terminating connection", ErrorCode::ConnectionLost},
    {Engine::PostgreSQL, "", "could not connect", ErrorCode::NoServer, ServerCause::Unreachable},
    {Engine::PostgreSQL, "", "could not translate host name", ErrorCode::NoServer, ServerCause::Unreachable},
    {Engine::PostgreSQL, "", "timeout expired", ErrorCode::NoServer, ServerCause::Unreachable},
    {Engine::PostgreSQL, "", "Connection refused", ErrorCode::NoServer, ServerCause::Unreachable},
    {Engine::PostgreSQL, "", "Verbindung verweigert", ErrorCode::NoServer, ServerCause::Unreachable},
    {Engine::PostgreSQL, "", "connection to server", ErrorCode::NoServer},
    {Engine::PostgreSQL, "", "Verbindung zum Server", ErrorCode::NoServer},
};

// Brings a native code into the form the table uses. SQLite's extended codes are cut down to the
// primary one: 778 (a failed write) is 3 * 256 + 10, so it becomes "10" and finds the IoError row.
// PostgreSQL's SQLSTATEs pass unchanged, as they may hold letters and leading zeros.
QString nativePrimary(Engine engine, const QString &nativeCode)
{
    if (engine != Engine::SQLite)
        return nativeCode;
    // An empty or non-numeric code must not turn into "0": it is handed back as it came, so that
    // classify() still sees an empty code and goes on to the text rules.
    bool ok = false;
    const int value = nativeCode.toInt(&ok);
    return ok ? QString::number(value & 0xff) : nativeCode;  // extended codes carry the primary one in the low byte
}

}  // namespace

// Makes two passes over the whole table, so a code row further down still beats a text row further
// up. The second pass also serves errors whose code has no row. A violated unique key in SQLite
// comes with 2067, which is reduced to 19; no row has 19, and the text "UNIQUE constraint failed"
// then gives DuplicateKey.
ErrorCode classify(Engine engine, const QString &nativeCode, const QString &text)
{
    const QString code = nativePrimary(engine, nativeCode);
    // A code decides first; text rules serve errors without one (and SQLite's constraint texts).
    for (const Rule &rule : kRules) {
        if (rule.engine != engine || !*rule.code || code.isEmpty())
            continue;
        const QLatin1String ruleCode(rule.code);
        // A two-character PostgreSQL code stands for a whole class: "08006" begins with "08" and
        // counts as ConnectionLost. SQLite is kept out of the prefix match because its codes are
        // plain numbers; otherwise 100 or 101 would match the row for "10".
        if (code == ruleCode || (ruleCode.size() == 2 && engine == Engine::PostgreSQL && code.startsWith(ruleCode)))
            return rule.result;
    }
    for (const Rule &rule : kRules) {
        // The fragments are read as UTF-8 because some of the German ones hold umlauts or
        // guillemets. Rows that match by code have an empty text and must be skipped here, since
        // every text contains the empty string.
        if (rule.engine == engine && *rule.text && text.contains(QString::fromUtf8(rule.text), Qt::CaseInsensitive))
            return rule.result;
    }
    // An unlisted failure is no error of its own: General makes message() show the engine's text
    // unchanged.
    return ErrorCode::General;
}

// Takes the code as given and classifies nothing. Program code also raises errors this way, with a
// German sentence of its own in place of the engine's text; message() then shows that sentence
// alone (General), inside a longer one (such as Damaged), or not at all (such as AccessDenied).
Error::Error(ErrorCode code, const QString &engineText, const QString &statement)
    : m_code(code), m_engineText(engineText), m_statement(statement)
{
}

// The joined text is used both for classifying and for display, so a fragment may match in either
// part. The statement is kept for what() and statement(); message() does not show it to the user.
Error Error::fromSql(Engine engine, const QSqlError &error, const QString &statement)
{
    QString text = error.databaseText();
    // The driver's text goes in front unless the database text already contains it. "Unable to
    // fetch row" and "disk I/O error" become "Unable to fetch row: disk I/O error"; if one of the
    // two is empty, the other stands alone without a colon.
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = text.isEmpty() ? error.driverText() : error.driverText() + QStringLiteral(": ") + text;
    return Error(classify(engine, error.nativeErrorCode(), text), text.trimmed(), statement);
}

// The cause is found by text even where the code came from an SQLSTATE. With 3D000 the first pass
// of classify() gives NoServer, and the words database "x" in the stored text then lead to
// DatabaseMissing here. The engine is not stored in the Error and not compared; the rows that
// carry a cause are all PostgreSQL's.
ServerCause Error::serverCause() const
{
    // Fragments such as "certificate" or "role \"" can turn up in the text of quite different
    // failures, so other codes never get as far as the search.
    if (m_code != ErrorCode::NoServer && m_code != ErrorCode::WrongLogin)
        return ServerCause::None;
    for (const Rule &rule : kRules)
        if (rule.cause != ServerCause::None && m_engineText.contains(QString::fromUtf8(rule.text), Qt::CaseInsensitive))
            return rule.cause;
    return ServerCause::None;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a cause is added.
QString NoServerSentence(ServerCause cause)
{
    switch (cause) {
    case ServerCause::Unreachable:
        return QStringLiteral("Der Datenbankserver antwortet nicht: Er l\u00E4uft nicht, ist unter dem angegebenen "
                              "Namen und Port nicht erreichbar, oder das Netzwerk l\u00E4sst die Verbindung nicht zu.");
    case ServerCause::Certificate:
        return QStringLiteral("Das Zertifikat des Datenbankservers kann nicht gepr\u00FCft werden: die Zertifikatsdatei "
                              "fehlt, ist nicht lesbar oder passt nicht zum Zertifikat des Servers.");
    case ServerCause::CertificateName:
        return QStringLiteral("Das Zertifikat des Datenbankservers ist auf einen anderen Namen ausgestellt als den "
                              "Servernamen in den Zugangsdaten.");
    case ServerCause::ChannelBinding:
        return QStringLiteral("Der Datenbankserver bietet keine sichere Anmeldung an (SCRAM-SHA-256 mit Kanalbindung); "
                              "das Passwort wird deshalb nicht gesendet.");
    case ServerCause::DatabaseMissing:
        return QStringLiteral("Die Datenbank gibt es auf dem Datenbankserver nicht.");
    case ServerCause::WrongLogin:
        return QStringLiteral("Benutzername oder Passwort wurden vom Datenbankserver abgelehnt.");
    case ServerCause::NoTls:
        return QStringLiteral("Der Datenbankserver bietet keine verschl\u00FCsselte Verbindung (TLS/SSL) an. Ohne "
                              "Verschl\u00FCsselung werden keine Sch\u00FClerdaten \u00FCber das Netzwerk \u00FCbertragen. "
                              "Bitte lassen Sie auf dem Datenbankserver SSL einschalten.");
    // The empty result is a signal: message() then appends the engine's own text as the technical
    // detail.
    case ServerCause::None:
        break;
    }
    return QString();
}

// Codes without a number, such as Damaged, ReadOnly or DiskFull, give 0 just as General does. To
// tell those apart, use code().
int Error::engineCode() const
{
    switch (m_code) {
    case ErrorCode::AccessDenied: return 11013;
    case ErrorCode::NoServer: return 11280;
    case ErrorCode::TooManyConnections: return 11282;
    case ErrorCode::WrongLogin: return 11287;
    case ErrorCode::WrongKey: return 10498;
    case ErrorCode::RecordLocked: return 10258;
    case ErrorCode::TableLocked: return 10241;
    case ErrorCode::RecordChanged: return 8708;
    case ErrorCode::DuplicateKey: return 9729;
    default: return 0;
    }
}

// Several sentences take in m_engineText: NoServer without a known cause, Damaged, NewerVersion,
// TransactionLost and General. Whoever raises one of these codes directly should pass a text that
// reads well in that place.
QString Error::message() const
{
    switch (m_code) {
    case ErrorCode::AccessDenied:
        return QStringLiteral("Datenbankfehler - Zugriff verweigert");
    case ErrorCode::NoServer: {
        // The cause in German; the engine's text only where it tells no known cause.
        const QString satz = NoServerSentence(serverCause());
        return QStringLiteral("Keine Verbindung zum Datenbankserver möglich. Bitte Zugangsdaten und "
                              "Netzwerkverbindung kontrollieren.<br><br>") +
               (satz.isEmpty() ? QStringLiteral("Technische Angabe: ") + m_engineText : satz);
    }
    case ErrorCode::TooManyConnections:
        return QStringLiteral("Max. zulässige Anzahl gleichzeitiger Verbindungen zum Datenbankserver überschritten. "
                              "Bitte warten Sie bis andere Anwender Verbindungen freigeben.");
    case ErrorCode::WrongLogin:
        // The server refuses a wrong password, an unknown user and a user not let into
        // this database alike: name everything in the login that can be behind it. Plain
        // text: boxes escape it and logs take it as it is.
        return QStringLiteral("Zugangsdaten ungültig. Bitte prüfen Sie in den Zugangsdaten Benutzername und Passwort "
                              "(Groß- und Kleinschreibung beachten) und ob Datenbankserver, Port und Datenbankname "
                              "die Ihrer Schule sind.");
    case ErrorCode::WrongKey:
        return QStringLiteral("Zugangskennwort ungültig");
    case ErrorCode::RecordLocked:
        return QStringLiteral("Der Datensatz ist zur Zeit gesperrt. Möchten Sie es erneut versuchen.");
    case ErrorCode::TableLocked:
        return QStringLiteral("Die Tabelle ist zur Zeit gesperrt. Möchten Sie es erneut versuchen.");
    case ErrorCode::RecordChanged:
        return QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert. Die Daten werden jetzt aktualisiert.");
    case ErrorCode::DuplicateKey:
        return QStringLiteral("Datenbankfehler: Doppelter Eintrag in Schlüsselfeld!\rEin Datensatz mit diesem Eintrag ist "
                              "bereits vorhanden.\rBitte ändern Sie die Daten und speichern Sie erneut.");
    case ErrorCode::Damaged:
        return QStringLiteral("Die Datenbankdatei ist beschädigt oder keine Datenbank (") + m_engineText + QLatin1Char(')');
    case ErrorCode::ReadOnly:
        return QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich.");
    case ErrorCode::NoCipher:
        return QStringLiteral("Verschlüsselte Datenbanken können nicht geöffnet werden: die eingebundene "
                              "SQLite-Bibliothek unterstützt keine Verschlüsselung.");
    case ErrorCode::NewerVersion:
        // The text lands inside the parentheses, so a short detail fits here and a full sentence
        // does not.
        return QStringLiteral("Die Datenbank wurde mit einer neueren Programmversion angelegt (") + m_engineText
               + QStringLiteral(") und kann mit dieser Version nicht geöffnet werden.");
    case ErrorCode::ConnectionLost:
        return QStringLiteral("Verbindung zum Datenbankserver unterbrochen");
    case ErrorCode::Cancelled:
        return QStringLiteral("Abgebrochen");
    case ErrorCode::DiskFull:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
    case ErrorCode::IoError:
        return QStringLiteral("Datenbankfehler - Der Datenträger meldet einen Lese- oder Schreibfehler. Bitte prüfen "
                              "Sie den Datenträger (bei einem Netzlaufwerk auch die Verbindung) und versuchen Sie "
                              "es erneut.");
    case ErrorCode::TransactionLost:
        return QStringLiteral("Die Datenbank hat die Änderung abgebrochen und ganz zurückgenommen; nichts davon "
                              "wurde gespeichert. Grund: ") + m_engineText;
    case ErrorCode::General:
        break;
    }
    return m_engineText;
}

// Builds the text at the first call, as in "disk I/O error [DELETE FROM x]", and keeps it in
// m_what, because the returned pointer needs storage that outlives the call. It stays valid as
// long as this Error does. The brackets are left out when there is no statement.
const char *Error::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = (m_engineText + (m_statement.isEmpty() ? QString() : QStringLiteral(" [") + m_statement + QLatin1Char(']'))).toUtf8();
    return m_what.constData();
}

}  // namespace db
