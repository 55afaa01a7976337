/*
 * Keeps the login for the network database and provides the table definitions the program creates
 * its databases from. The login lives in the global DBConnection: LoadDBServerLogin fills it from
 * the settings and the keychain, the dialog edits it, and SaveDBServerLogin writes it back. The
 * password goes only to the keychain, under a key made of server, port and user. Table scripts are
 * read from built-in resources, parsed once and then used for creating tables and for checking
 * table and column names.
 */
#include "core/fZLDBServerLoginDaten.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLPasswordGetSQLite.h"
#include "platform/ui/Presenter.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <qt6keychain/keychain.h>

// Shared by loading, saving, the dialog and keychainKey. Whoever changes server, port or user here
// also changes the keychain entry that the next save or load works with.
TDBConnection DBConnection;

// Puts every field back to its default by assigning a fresh object, so a field added later is
// reset too. The key remembered for the stored password is separate and is not touched.
void TDBConnection::Clear()
{
    *this = TDBConnection();
}

// Copies only what a connection needs. Kind and StorePassword stay behind, as they concern the
// program and not the server.
db::ServerLogin TDBConnection::Login() const
{
    db::ServerLogin l;
    l.host = Server;
    l.port = Port;
    l.database = DataBase;
    l.user = User;
    l.password = Password;
    l.sslMode = SslMode;
    l.sslRootCert = SslRootCert;
    return l;
}

// Judges by the connection that is open now, not by DBConnection.Kind: "R" for PostgreSQL, "L" for
// any other engine and also when nothing is open.
QString SessionKind()
{
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    return c && c->engine() == db::Engine::PostgreSQL ? QStringLiteral("R") : QStringLiteral("L");
}

bool TableExistsUni(db::Connection &connection, const QString &table)
{
    return connection.tableExists(table);
}

namespace {

// The built-in table scripts by the names the program uses for them.
const QHash<QString, QString> &scriptFiles()
{
    // Built at the first call and kept, so the reference handed out stays valid. The keys also
    // decide what counts as a table script: TableScript refuses names that are not listed here.
    static const QHash<QString, QString> files = {
        {QStringLiteral("SQL_DBISAM_CreateTBFehlzeiten"), QStringLiteral(":/db/Fehlzeiten.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTBZeugnisse"), QStringLiteral(":/db/Zeugnisse.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTBNotensammlung"), QStringLiteral(":/db/Notensammlung.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTBSchueler"), QStringLiteral(":/db/Schueler.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTBGruppen"), QStringLiteral(":/db/Gruppen.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"), QStringLiteral(":/db/Einstellungen.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTables_Textbau"), QStringLiteral(":/db/Textbausteine.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTables_Formulare"), QStringLiteral(":/db/Formulare.kvs")},
        {QStringLiteral("SQL_DBISAM_CreateTables_Dokumente"), QStringLiteral(":/db/Dokumente.kvs")},
    };
    return files;
}

}  // namespace

// Q_INIT_RESOURCE declares a function at global scope and does not work inside a namespace, so
// this function stands outside the unnamed one. It must run before the first access to the paths
// under :/db.
static void initResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(kv_db);
        done = true;
    }
}

// A name from scriptFiles leads to its .kvs file; any other name is looked up as a text, so
// "Muster" becomes :/vorgaben/Muster.txt. A resource that cannot be opened gives an empty text,
// which callers cannot tell from an empty file.
QString LoadDBResourceText(const QString &resourceName)
{
    initResources();
    QString path = scriptFiles().value(resourceName);
    if (path.isEmpty())
        path = QStringLiteral(":/vorgaben/%1.txt").arg(resourceName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Parses a script on first use and answers later calls from the cache. An error is thrown before
// anything is cached, so a failed name is tried again at the next call.
QList<db::TableDef> TableScript(const QString &resourceName)
{
    static QHash<QString, QList<db::TableDef>> cache;
    auto it = cache.constFind(resourceName);
    if (it != cache.constEnd())
        return *it;
    const QString text = LoadDBResourceText(resourceName);
    // The second test is needed because LoadDBResourceText also finds plain texts; those must not
    // reach the parser as table scripts.
    if (text.isEmpty() || !scriptFiles().contains(resourceName))
        throw db::Error(db::ErrorCode::General, QStringLiteral("Tabellenskript %1 fehlt").arg(resourceName));
    const QList<db::TableDef> tables = db::parseTableScript(text);
    cache.insert(resourceName, tables);
    return tables;
}

// The fixed array gives the tables a stable order, which the hash in scriptFiles does not have. A
// new script has to be entered in both places, otherwise TableDefinition will not know its tables.
QList<db::TableDef> AllTableDefinitions()
{
    static const char *const order[] = {"SQL_DBISAM_CreateTBFehlzeiten", "SQL_DBISAM_CreateTBZeugnisse",
                                        "SQL_DBISAM_CreateTBNotensammlung", "SQL_DBISAM_CreateTBSchueler",
                                        "SQL_DBISAM_CreateTBGruppen", "SQL_DBISAM_CreateTables_Einstellungen",
                                        "SQL_DBISAM_CreateTables_Textbau", "SQL_DBISAM_CreateTables_Formulare",
                                        "SQL_DBISAM_CreateTables_Dokumente"};
    QList<db::TableDef> all;
    for (const char *name : order)
        all << TableScript(QString::fromLatin1(name));
    return all;
}

// Looks a table up without regard to case and gives nullptr for an unknown one. The pointer refers
// to a static list and stays valid for the run of the program. If building the list throws, the
// next call builds it again.
const db::TableDef *TableDefinition(const QString &table)
{
    static const QList<db::TableDef> all = AllTableDefinitions();
    for (const db::TableDef &t : all) {
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool ExecSQLResourceUni(const QString &resourceName, db::Connection &connection)
{
    // Every table of the script is checked on its own.
    db::Transaction tx(connection);
    // The commit below is reached only when every table of the script went through. Failures leave
    // this function as exceptions; the return value is true whenever it returns.
    for (const db::TableDef &t : TableScript(resourceName))
        db::createTable(connection, t);
    tx.commit();
    return true;
}

// The same for the connection that is open now. Without one it throws, so callers need no check of
// their own but must expect db::Error.
void ExecSQLResource(const QString &resourceName)
{
    if (!dmData || !dmData->Connection())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Keine Datenbank geöffnet."));
    ExecSQLResourceUni(resourceName, *dmData->Connection());
}

// Tries the file without a key first and asks for a password only when that fails. The result is
// empty for a plain file, the typed password otherwise, or CancelPassword when the dialog was
// cancelled. Callers have to compare with CancelPassword before they use the result as a key.
QString OpenSQLiteWithPassword(const QString &fileName)
{
    try {
        db::Connection::openPlainFile(fileName, true);
        return QString();
    } catch (const db::Error &) {
        // encrypted, or not readable without a key: the caller opens it with the answer
    }
    TfrmZLPasswordGetSQLite dialog(QApplication::activeWindow());
    const std::optional<QString> typed = dialog.execute(gProg->PName, fileName);
    return typed ? *typed : QString::fromLatin1(CancelPassword);
}

// Collects the different values of one column in sorted order, for example for a selection box.
// The list is emptied before the checks, so it holds no old entries when an exception leaves the
// function. NULL and empty text both count as empty and are left out unless keepEmpty is set.
bool DistinctFieldValues(const QString &table, const QString &column, QStringList &list, const QString &firstEntry,
                         bool keepEmpty)
{
    list.clear();
    const db::TableDef *def = TableDefinition(table);
    // Table and column names cannot be bound as SQL parameters and go into the statement as text.
    // They must therefore be found in the table definitions, and the spelling used below is the
    // one from there, not the caller's.
    if (!def || !def->column(column))
        throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Spalte %1.%2").arg(table, column));
    db::Connection &c = dmData->DB();
    const db::ColumnDef *columnDef = def->column(column);
    const QString col = columnDef->name;
    // Only text sorts by German rules; the server refuses a collation on numbers and dates.
    const bool text = columnDef->type == db::ColumnType::VarChar || columnDef->type == db::ColumnType::Memo;
    db::Rows q = c.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %3")
                              .arg(col, def->name, text ? c.dialect().germanOrder(col) : col));
    QStringList values;
    while (q.next()) {
        // An empty number column reads as NULL, never as "0".
        const QVariant raw = q.value(0);
        const QString v = raw.isNull() ? QString() : raw.toString();
        // GROUP BY already removes equal values, but NULL and an empty text are two groups that
        // both arrive here as an empty string; contains() keeps only one of them.
        if ((!v.isEmpty() || keepEmpty) && !values.contains(v))
            values << v;
    }
    // The special text "<kein Leerstring>" switches the extra first entry off. With "Alle" as
    // firstEntry, the values 5a and 5b become Alle, 5a, 5b. An entry that is already among the
    // values stays at its sorted place and is not moved to the front.
    if (firstEntry != QLatin1String("<kein Leerstring>") && !values.contains(firstEntry))
        values.prepend(firstEntry);
    list = values;
    return true;
}

// ---------------------------------------------------------------- stored login

namespace {

// The portable version keeps its settings in the program's own ini file, whose folder is created
// first if needed; otherwise the user settings are used. Load and save both go through here and so
// meet the same place.
std::unique_ptr<QSettings> loginStore()
{
    if (gProg->PPortableVersion) {
        ForceDirectoriesSafe(QFileInfo(gProg->ProgIniFile()).absolutePath());
        return std::make_unique<QSettings>(gProg->ProgIniFile(), QSettings::IniFormat);
    }
    return gProg->OpenUserSettings();
}

QString keychainKey()
{
    return QStringLiteral("DB/%1:%2/%3").arg(DBConnection.Server).arg(DBConnection.Port).arg(DBConnection.User);
}

QString keychainService()
{
    return gProg->PName;
}

// The key whose password was last read or written: a changed server or user leaves no
// password behind under the old key.
QString g_storedKey;

// Decides whether passwords can be kept at all. In Qt's test mode the answer is no, so test runs
// leave the user's real keychain alone.
bool desktopKeychainRuns()
{
    if (QStandardPaths::isTestModeEnabled())
        return false;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // Elsewhere the keychain is reached over the D-Bus session bus. Only the presence of its
    // address is checked; whether a keychain service answers shows when a job runs.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
#endif
}

// Runs a keychain job to its end.
void runJob(QKeychain::Job &job, const QString &key)
{
    // The job lives on the caller's stack. By default it would delete itself after finishing,
    // which must not happen to a stack object, and the caller still reads its result.
    job.setAutoDelete(false);
    job.setKey(key);
    // Turns the asynchronous job into a blocking call. The signal is connected before the start so
    // that it cannot be missed. Other events are still handled while the loop waits, for instance
    // when the desktop asks the user to unlock the keychain.
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

TServerPasswordStore desktopKeychain()
{
    TServerPasswordStore store;
    store.available = desktopKeychainRuns;
    store.read = [](const QString &key) -> std::optional<QString> {
        QKeychain::ReadPasswordJob job(keychainService());
        runJob(job, key);
        // A missing entry and a real failure look alike to the caller: both give no value, and the
        // login then starts without a password.
        if (job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    };
    // Errors of writing and removing are not passed on. Removing an entry that does not exist
    // therefore needs no check beforehand, which SaveDBServerLogin relies on.
    store.write = [](const QString &key, const QString &password) {
        QKeychain::WritePasswordJob job(keychainService());
        job.setTextData(password);
        runJob(job, key);
    };
    store.remove = [](const QString &key) {
        QKeychain::DeletePasswordJob job(keychainService());
        runJob(job, key);
    };
    return store;
}

}  // namespace

// Hands out a changeable reference, so the functions of the store can be replaced, and every later
// load or save then uses the replacement. The store is built at the first call.
TServerPasswordStore &ServerPasswordStore()
{
    static TServerPasswordStore store = desktopKeychain();
    return store;
}

bool KeychainAvailable()
{
    // A store without an availability function counts as not available; the first test keeps the
    // empty function from being called.
    return ServerPasswordStore().available && ServerPasswordStore().available();
}

// Fills DBConnection completely, so nothing of an earlier login remains. The default names are
// used only where the settings hold no database or user.
void LoadDBServerLogin(const QString &defaultName, const QString &defaultUser)
{
    DBConnection.Kind = QStringLiteral("R");
    auto s = loginStore();
    s->beginGroup(QStringLiteral("DB"));
    DBConnection.Server = s->value(QStringLiteral("DBServer"), QStringLiteral("127.0.0.1")).toString();
    bool ok = false;
    // The port is parsed from text so that unusable content can be told apart: "5433" gives 5433,
    // while an empty entry, "abc" or "0" gives DefaultServerPort.
    const int port = s->value(QStringLiteral("DBServerPort")).toString().toInt(&ok);
    DBConnection.Port = ok && port > 0 ? port : DefaultServerPort;
    DBConnection.DataBase = s->value(QStringLiteral("DBName")).toString();
    DBConnection.User = s->value(QStringLiteral("DBUser")).toString();
    // A mode stored by an earlier version ("prefer") becomes the encrypted default; a
    // server not yet set up here is proposed with its certificate checked.
    const bool neu = !s->contains(QStringLiteral("DBServer"));
    DBConnection.SslMode = neu || s->value(QStringLiteral("DBSSLMode")).toString() == QLatin1String("verify-full")
        ? QStringLiteral("verify-full")
        : QStringLiteral("require");
    DBConnection.SslRootCert = s->value(QStringLiteral("DBSSLRootCert")).toString();
    s->endGroup();
    if (DBConnection.DataBase.isEmpty())
        DBConnection.DataBase = defaultName;
    if (DBConnection.User.isEmpty())
        DBConnection.User = defaultUser;
    // Cleared before the keychain is asked. Without a stored entry the password of the previous
    // login would otherwise stay in place for a different server or user.
    DBConnection.Password.clear();
    DBConnection.StorePassword = false;
    if (KeychainAvailable()) {
        // Has to come after the defaults above, because the key contains the final user name. A
        // password that is found also ticks the storing option, so saving again keeps it.
        if (const std::optional<QString> stored = ServerPasswordStore().read(keychainKey())) {
            DBConnection.Password = *stored;
            DBConnection.StorePassword = true;
            g_storedKey = keychainKey();
        }
    }
}

// Writes DBConnection to the settings and brings the keychain into line with it. The dialog does
// not call this itself; accepting it changes only the values in memory.
void SaveDBServerLogin()
{
    auto s = loginStore();
    s->beginGroup(QStringLiteral("DB"));
    s->setValue(QStringLiteral("DBServer"), DBConnection.Server);
    s->setValue(QStringLiteral("DBServerPort"), QString::number(DBConnection.Port));
    s->setValue(QStringLiteral("DBName"), DBConnection.DataBase);
    s->setValue(QStringLiteral("DBUser"), DBConnection.User);
    s->setValue(QStringLiteral("DBSSLMode"), DBConnection.SslMode);
    s->setValue(QStringLiteral("DBSSLRootCert"), DBConnection.SslRootCert);
    s->remove(QStringLiteral("DBPassword"));  // never kept in the settings
    s->endGroup();
    os::syncPrivate(*s);
    // Without a keychain the work ends here: the other values are saved, the password is stored
    // nowhere.
    if (!KeychainAvailable())
        return;
    TServerPasswordStore &store = ServerPasswordStore();
    const QString key = keychainKey();
    // After a change from server A to server B the entry for A is deleted, as nothing would refer
    // to it any more. With the same key the entry is simply overwritten or removed below.
    if (!g_storedKey.isEmpty() && g_storedKey != key)
        store.remove(g_storedKey);
    // Set again only when a password is really written, so the variable names an existing entry or
    // is empty.
    g_storedKey.clear();
    // Storing unticked (or no password): a password kept earlier goes too.
    if (DBConnection.StorePassword && !DBConnection.Password.isEmpty()) {
        store.write(key, DBConnection.Password);
        g_storedKey = key;
    } else {
        store.remove(key);
    }
}

// ---------------------------------------------------------------- login window

TfrmZLDBServerLoginDaten::TfrmZLDBServerLoginDaten(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLDBServerLoginDaten"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = ui::ownRichLabel(QStringLiteral("<b>Zugangsdaten zur Netzwerkdatenbank</b>"), this);
    heading->setObjectName(QStringLiteral("lbHeading"));
    layout->addWidget(heading);
    cbSystem = new QComboBox(this);
    cbSystem->setObjectName(QStringLiteral("cbSystem"));
    // PostgreSQL is the server of this program; the other kinds are listed but not usable.
    cbSystem->addItems({QStringLiteral("PostgreSQL"), QStringLiteral("Firebird"), QStringLiteral("MySQL")});
    layout->addWidget(cbSystem);
    lbSystem = new QLabel(this);
    lbSystem->setObjectName(QStringLiteral("lbSystem"));
    layout->addWidget(lbSystem);
    pnLogin = new QWidget(this);
    pnLogin->setObjectName(QStringLiteral("pnLogin"));
    auto *form = new QFormLayout(pnLogin);
    // Creates a text field with its object name and label row in one step. Rows appear in the
    // order of the calls, which therefore fixes the order in the form.
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(pnLogin);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
        return e;
    };
    eServer = edit("eServer", QStringLiteral("Datenbankserver"));
    eServer->setToolTip(QStringLiteral("IP-Adresse Datenbankserver"));
    ePort = edit("ePort", QStringLiteral("Port"));
    eDatenbank = edit("eDatenbank", QStringLiteral("Datenbankname"));
    eBenutzer = edit("eBenutzer", QStringLiteral("Benutzername"));
    ePasswort = edit("ePasswort", QStringLiteral("Passwort"));
    ePasswort->setEchoMode(QLineEdit::Password);
    cbxPasswortSpeichern = new QCheckBox(QStringLiteral(" Passwort speichern"), pnLogin);
    cbxPasswortSpeichern->setObjectName(QStringLiteral("cbxPasswortSpeichern"));
    cbxPasswortSpeichern->setToolTip(QStringLiteral("Das Passwort wird im Schlüsselbund des Desktops gespeichert."));
    form->addRow(QString(), cbxPasswortSpeichern);
    // Without a keychain the option is hidden and the tooltip tells that the password will be
    // asked for. takeFields tests the same condition, so a hidden tick has no effect.
    if (!KeychainAvailable()) {
        ePasswort->setToolTip(QStringLiteral("Das Passwort wird nicht gespeichert und bei jeder Verbindung abgefragt."));
        cbxPasswortSpeichern->hide();
    }
    cbSSLModus = new QComboBox(pnLogin);
    cbSSLModus->setObjectName(QStringLiteral("cbSSLModus"));
    // The mode itself is kept as item data and the visible text is only for the user, so the
    // wording can change without touching stored settings. The first entry is the one execute
    // falls back to for an unknown mode.
    cbSSLModus->addItem(QStringLiteral("Verschlüsselt (TLS)"), QStringLiteral("require"));
    cbSSLModus->addItem(QStringLiteral("Verschlüsselt, Serverzertifikat prüfen"), QStringLiteral("verify-full"));
    form->addRow(QStringLiteral("Verbindung"), cbSSLModus);
    auto *certRow = new QHBoxLayout;
    eZertifikat = new QLineEdit(pnLogin);
    eZertifikat->setObjectName(QStringLiteral("eZertifikat"));
    eZertifikat->setToolTip(QStringLiteral("Zertifikat der Stelle, die das Zertifikat des Datenbankservers ausgestellt hat"));
    btZertifikat = new QPushButton(QStringLiteral("..."), pnLogin);
    btZertifikat->setObjectName(QStringLiteral("btZertifikat"));
    // Return after the password saves the login; it never opens the file chooser.
    btZertifikat->setAutoDefault(false);
    certRow->addWidget(eZertifikat, 1);
    certRow->addWidget(btZertifikat);
    form->addRow(QStringLiteral("Zertifikatsdatei"), certRow);
    lbSSLModus = new QLabel(pnLogin);
    lbSSLModus->setObjectName(QStringLiteral("lbSSLModus"));
    lbSSLModus->setWordWrap(true);
    form->addRow(QString(), lbSSLModus);
    connect(cbSSLModus, &QComboBox::currentIndexChanged, this, &TfrmZLDBServerLoginDaten::sslModeChanged);
    connect(btZertifikat, &QPushButton::clicked, this, [this] {
        ui::FileRequest request{QStringLiteral("Zertifikatsdatei auswählen"), eZertifikat->text(),
                                QStringLiteral("Zertifikate (*.crt *.pem *.cer);;Alle Dateien (*)")};
        const QString file = ui::Presenter::instance().openFileName(this, request);
        // Cancelling the file dialog gives an empty name, and the path entered before then stays.
        if (!file.isEmpty())
            eZertifikat->setText(QDir::toNativeSeparators(file));
    });
    layout->addWidget(pnLogin);
    btSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    btSpeichern->setObjectName(QStringLiteral("btSpeichern"));
    btSpeichern->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    ZLButtonRow(layout, {btSpeichern, btAbbrechen});
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmZLDBServerLoginDaten::btSpeichernClick);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbSystem, &QComboBox::currentIndexChanged, this, &TfrmZLDBServerLoginDaten::systemChanged);
    // The signals were connected after the boxes had been filled, so neither handler has run yet.
    // The direct calls set the first state, and they stand at the end because the handlers use the
    // buttons, the label and the panel created above.
    systemChanged(0);
    sslModeChanged(0);
}

// Only the first entry can be used. For the others the login fields disappear and saving is
// disabled, which leaves cancelling or choosing another system.
void TfrmZLDBServerLoginDaten::systemChanged(int index)
{
    lbSystem->setText(cbSystem->itemText(index));
    pnLogin->setVisible(index == 0);
    btSpeichern->setEnabled(index == 0);
}

void TfrmZLDBServerLoginDaten::sslModeChanged(int index)
{
    const bool verify = cbSSLModus->itemData(index).toString() == QLatin1String("verify-full");
    // The file field is only disabled, not emptied, when checking is switched off. A path entered
    // earlier is there again after switching back, and takeFields stores it in either mode.
    eZertifikat->setEnabled(verify);
    btZertifikat->setEnabled(verify);
    lbSSLModus->setText(verify ? QStringLiteral("SSL-Modus verify-full: die Verbindung ist verschlüsselt und das "
                                                "Zertifikat des Servers wird mit der Zertifikatsdatei und dem "
                                                "Servernamen geprüft.")
                               : QStringLiteral("SSL-Modus require: die Verbindung ist verschlüsselt; das Zertifikat "
                                                "des Servers wird nicht geprüft. Bietet der Server keine "
                                                "Verschlüsselung an, wird keine Verbindung aufgebaut. Das Passwort "
                                                "wird nur mit Kanalbindung (SCRAM-SHA-256) verwendet, nie im Klartext "
                                                "gesendet."));
}

// Checks the certificate file before accepting, but only for verify-full, since the other mode
// does not use it. An empty path also fails the isFile test and gets its own message. The result
// tells whether the dialog was accepted; after false it stays open with the focus in the file
// field.
bool TfrmZLDBServerLoginDaten::btSpeichernClick()
{
    const QString datei = eZertifikat->text().trimmed();
    if (cbSystem->currentIndex() == 0 && cbSSLModus->currentData().toString() == QLatin1String("verify-full") &&
        !(QFileInfo(datei).isFile() && QFileInfo(datei).isReadable())) {
        // The server cannot be checked without the certificate: no connection would come about.
        ShowMessageDialog(this, QStringLiteral("Zertifikatsdatei fehlt"),
                          (datei.isEmpty() ? QStringLiteral("Es ist keine Zertifikatsdatei angegeben.")
                                           : QStringLiteral("Die Zertifikatsdatei <b>") + MsgText(datei) +
                                                 QStringLiteral("</b> gibt es nicht oder sie ist nicht lesbar.")) +
                              QStringLiteral("<br><br>Mit \"Verschl\u00FCsselt, Serverzertifikat pr\u00FCfen\" wird das "
                                             "Zertifikat des Datenbankservers mit dieser Datei gepr\u00FCft. Bitte geben "
                                             "Sie unter \"Zertifikatsdatei\" das Zertifikat der Stelle an, die das "
                                             "Zertifikat des Datenbankservers ausgestellt hat."),
                          QStringLiteral("W"));
        eZertifikat->setFocus();
        return false;
    }
    accept();
    return true;
}

// The only place where the dialog writes to DBConnection. The remembered keychain key is left
// alone, so SaveDBServerLogin can still see that server, port or user changed and remove the old
// entry.
void TfrmZLDBServerLoginDaten::takeFields()
{
    DBConnection.Kind = QStringLiteral("R");
    DBConnection.Server = eServer->text().trimmed();
    bool ok = false;
    const int port = ePort->text().trimmed().toInt(&ok);
    // Accepts 1 to 65535. An entry such as 70000, 0 or "abc" is replaced by DefaultServerPort
    // without a message.
    DBConnection.Port = ok && port > 0 && port < 65536 ? port : DefaultServerPort;
    DBConnection.DataBase = eDatenbank->text().trimmed();
    DBConnection.User = eBenutzer->text().trimmed();
    // Unlike the other fields the password is not trimmed, because spaces at its ends may belong
    // to it.
    DBConnection.Password = ePasswort->text();
    DBConnection.SslMode = cbSSLModus->currentData().toString();
    DBConnection.SslRootCert = eZertifikat->text().trimmed();
    DBConnection.StorePassword = KeychainAvailable() && cbxPasswortSpeichern->isChecked();
}

// Shows the current DBConnection and takes the fields over only after acceptance, so cancelling
// leaves the login unchanged. LoadDBServerLogin should have run before if the stored values are to
// appear.
bool TfrmZLDBServerLoginDaten::execute()
{
    setWindowTitle(QLatin1Char(' ') + gProg->PName);
    eServer->setText(DBConnection.Server);
    ePort->setText(QString::number(DBConnection.Port));
    eDatenbank->setText(DBConnection.DataBase);
    eBenutzer->setText(DBConnection.User);
    ePasswort->setText(DBConnection.Password);
    // findData gives -1 for a mode that is not in the list; qMax turns that into 0, the entry for
    // "require", so the box is never without a selection.
    cbSSLModus->setCurrentIndex(qMax(0, cbSSLModus->findData(DBConnection.SslMode)));
    eZertifikat->setText(DBConnection.SslRootCert);
    // Called directly because setCurrentIndex sends no signal when the index stays the same, and
    // the hint and the file field must fit the mode in that case too.
    sslModeChanged(cbSSLModus->currentIndex());
    cbxPasswortSpeichern->setChecked(DBConnection.StorePassword);
    // The second test keeps a login from being taken over when a system other than PostgreSQL is
    // selected, however the dialog came to be accepted.
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted || cbSystem->currentIndex() != 0)
        return false;
    takeFields();
    return true;
}

// True means that DBConnection holds the new values. They are not yet saved or used for a
// connection; both remain with the caller.
bool ShowDBServerLogin()
{
    TfrmZLDBServerLoginDaten dialog(nullptr);
    return dialog.execute();
}
