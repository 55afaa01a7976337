#pragma once
// The database helper routines every part of the program shares, the connection
// variables through which the database chooser names the database to open, and
// the login window of the database server.

#include "platform/db/Connection.h"
#include "platform/db/Schema.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ui/WidgetsFwd.h"

// Which database the next TdmData::DBOpen opens.
struct TDBConnection {
    QString Kind = QStringLiteral("L");  // "L" local folder in the data folder, "R" database server
    QString Server = QStringLiteral("127.0.0.1");
    int Port = 5432;
    QString DataBase;  // server database, or the chosen folder name
    QString User;
    QString Password;  // in memory only
    bool StorePassword = false;  // keep the password in the desktop keychain
    QString SslMode = QStringLiteral("require");  // "require" or "verify-full"
    QString SslRootCert;  // for "verify-full": the certificate that signed the server's

    void Clear();
    db::ServerLogin Login() const;
};
extern TDBConnection DBConnection;

inline constexpr int DefaultServerPort = 5432;

// "R" while the open school database is on the server, else "L".
QString SessionKind();
// True when the connection has the table (names compared without regard to case).
bool TableExistsUni(db::Connection &connection, const QString &table);
// The table definitions of a built-in table script ("SQL_DBISAM_CreateTBSchueler", ...).
QList<db::TableDef> TableScript(const QString &resourceName);
// Every table the program defines, in creation order.
QList<db::TableDef> AllTableDefinitions();
const db::TableDef *TableDefinition(const QString &table);
// Creates the missing tables of a built-in script on the open school database; throws db::Error.
void ExecSQLResource(const QString &resourceName);
// The same on another connection; true, or throws.
bool ExecSQLResourceUni(const QString &resourceName, db::Connection &connection);
// Text of a built-in resource (default lists, scripts); empty when there is none.
QString LoadDBResourceText(const QString &resourceName);

// Result for an unencrypted file, the typed password, or this marker when cancelled.
inline const char *const CancelPassword = "***Cancel***";
QString OpenSQLiteWithPassword(const QString &fileName);

// Distinct values of a column of the open school database, sorted; table and
// column must be of the program's schema. firstEntry "<kein Leerstring>" adds none.
bool DistinctFieldValues(const QString &table, const QString &column, QStringList &list, const QString &firstEntry,
                         bool keepEmpty);

// Server login: section "DB" of the user store (the program ini in a portable copy).
// The password lives only in the desktop keychain when one runs; otherwise it is
// asked at each connection and never written.
void LoadDBServerLogin(const QString &defaultName, const QString &defaultUser);
void SaveDBServerLogin();
bool ShowDBServerLogin();
// False in tests and where no keychain service can be reached.
bool KeychainAvailable();
// The desktop keychain that keeps the server password between runs; tests put a fake
// in its place.
struct TServerPasswordStore {
    std::function<bool()> available;
    std::function<std::optional<QString>(const QString &key)> read;
    std::function<void(const QString &key, const QString &password)> write;
    std::function<void(const QString &key)> remove;
};
TServerPasswordStore &ServerPasswordStore();

class TfrmZLDBServerLoginDaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLDBServerLoginDaten(QWidget *parent = nullptr);
    // Fills the fields from DBConnection, shows the window; on "Speichern" takes the fields back.
    bool execute();
    // Takes the fields into DBConnection (what "Speichern" does).
    void takeFields();
    // "Speichern": closes the window, unless the verifying mode lacks a certificate file
    // it can read (said, the window stays). True when it closed.
    bool btSpeichernClick();
    void systemChanged(int index);
    // Enables the certificate field for the verifying mode and says what the mode does.
    void sslModeChanged(int index);

    QComboBox *cbSystem;
    QLabel *lbSystem;
    QWidget *pnLogin;
    QLineEdit *eServer;
    QLineEdit *ePort;
    QLineEdit *eDatenbank;
    QLineEdit *eBenutzer;
    QLineEdit *ePasswort;
    QComboBox *cbSSLModus;
    QLabel *lbSSLModus;
    QLineEdit *eZertifikat;
    QPushButton *btZertifikat;
    QCheckBox *cbxPasswortSpeichern;  // shown only where a keychain runs
    QPushButton *btSpeichern;
    QPushButton *btAbbrechen;
};
