/*
 * Supplies main window tests with schools to open: databases with the program's tables, generated
 * pupils and report cards, and a data link that opens and closes them. SchoolStore turns a
 * school's name into a database file or a test server database, and FileDataLink holds the one
 * connection open at a time. The link's state is mirrored in the global gProg, where DBOpen
 * follows the connection and FDataBase keeps the last name even after closing.
 */
#include "app/MainWindowFixture.h"

#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Schema.h"

#include <QDir>

namespace kvtest {

void createMainWindowTables(db::Connection &c)
{
    for (const db::TableDef &t : AllTableDefinitions())
        db::createTable(c, t);
}

// Values derive from the row number alone, so equal arguments give equal schools. classes must be
// at least 1, as it is the divisor for k.
void fillSyntheticSchool(db::Connection &c, int pupils, int classes)
{
    static const char *names[] = {"Müller",  "Schmidt",    "Schneider", "Fischer",  "Weber",    "Meyer",
                                  "Wagner",  "Becker",     "Schulz",    "Hoffmann", "Schäfer",  "Koch",
                                  "Bauer",   "Richter",    "Klein",     "Wolf",     "Schröder", "Neumann",
                                  "Schwarz", "Zimmermann", "Braun",     "Krüger",   "Hofmann",  "Hartmann"};
    static const char *girls[] = {"Anna", "Emma",   "Lena",  "Mia",  "Sophie",
                                  "Lea",  "Hannah", "Marie", "Jana", "Özlem"};
    static const char *boys[] = {"Ben",  "Paul", "Jonas", "Elias", "Leon",
                                 "Finn", "Noah", "Luis",  "Felix", "Lukas"};
    db::Transaction tx(c);
    for (int i = 0; i < pupils; ++i) {
        // Four parallel classes per year: k = 6 gives Stufe 5 + 1 = 6 and letter c, so "6c". From
        // k = 32 on the names repeat, beginning with "5a".
        const int k = i % classes;
        const int stufe = 5 + (k / 4) % 8;
        // The first leaver is row 96. Leavers keep their Stufe; only the class becomes "<AB>".
        const bool leaver = i % 97 == 96;
        const QString klasse = leaver ? QStringLiteral("<AB>") : QString::number(stufe) + QChar(u'a' + k % 4);
        const bool girl = i % 2 == 0;
        // 7 and 24 share no factor, so 24 successive pupils get 24 different surnames.
        const QString name = QString::fromUtf8(names[(i * 7) % 24]);
        const QString vorname = QString::fromUtf8(girl ? girls[i % 10] : boys[i % 10]);
        // Days stop at 28 so that the date is valid in every month; Stufe 5 gives birth year 2013.
        const QDate birth(2024 - stufe - 6, 1 + i % 12, 1 + i % 28);
        const QString geschlecht = girl ? QStringLiteral("W") : QStringLiteral("M");
        const qint64 id = c.insert(
            QStringLiteral(
                "INSERT INTO Schueler (SNR, M, MLock, Name, Vorname, Geschlecht, Geburtsdatum, Schulform, "
                "Stufe, Klasse, "
                "NV, Schulempfehlung) VALUES (:snr, 0, :lock, :n, :v, :g, :b, 'GY', :st, :k, :nv, :se)"),
            {{QStringLiteral("snr"), 1000 + i},
             {QStringLiteral("lock"), i % 31 == 0},
             {QStringLiteral("n"), name},
             {QStringLiteral("v"), vorname},
             {QStringLiteral("g"), geschlecht},
             {QStringLiteral("b"), birth},
             {QStringLiteral("st"), stufe},
             {QStringLiteral("k"), klasse},
             {QStringLiteral("nv"), i % 53 == 0},
             {QStringLiteral("se"), stufe == 5 ? QStringLiteral("GY") : QString()}});
        // Two report cards per pupil, tied to the row by the id the insert returned; only the
        // first half-year's is marked as printed.
        for (int hj = 1; hj <= 2; ++hj)
            c.exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, SchuelerNr, Name, Vorname, Geschlecht, "
                                  "Geburtsdatum, Schuljahr, "
                                  "Halbjahr, Schulform, Stufe, Klasse, Formulartyp, MDruck, MLock, M) VALUES "
                                  "(:id, :snr, :n, :v, :g, "
                                  ":b, '2023/2024', :hj, 'GY', :st, :k, 'KVZ', :druck, 0, 0)"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("snr"), QString::number(1000 + i)},
                    {QStringLiteral("n"), name},
                    {QStringLiteral("v"), vorname},
                    {QStringLiteral("g"), geschlecht},
                    {QStringLiteral("b"), birth},
                    {QStringLiteral("hj"), hj},
                    {QStringLiteral("st"), stufe},
                    {QStringLiteral("k"), klasse},
                    {QStringLiteral("druck"), hj == 1}});
    }
    tx.commit();
}

SchoolStore::SchoolStore(const QString &dataDir, bool server) : m_dataDir(dataDir), m_server(server) {}

SchoolStore::~SchoolStore() = default;

std::unique_ptr<db::Connection> SchoolStore::open(const QString &name)
{
    std::unique_ptr<db::Connection> c;
    if (m_server) {
        // A server database is made at the first open of a name and kept in the map, so reopening
        // that name finds the earlier data.
        auto &database = m_databases[name];
        if (!database)
            database = std::make_unique<PgTestDatabase>();
        c = db::Connection::openServer(database->login());
    } else {
        const QString folder = QDir(m_dataDir).filePath(name);
        QDir().mkpath(folder);
        c = db::Connection::openPlainFile(QDir(folder).filePath(QStringLiteral("Schuldaten.db")));
    }
    // Runs at reopening too, so it relies on createTable coping with tables that already exist.
    createMainWindowTables(*c);
    return c;
}

QString SchoolStore::serverDatabase(const QString &name) const
{
    // Looks up with find, since asking for a name must not add an entry.
    const auto it = m_databases.find(name);
    return it == m_databases.end() ? QString() : it->second->name();
}

// The store must outlive the link. Year and half-year match the first report card
// fillSyntheticSchool writes.
FileDataLink::FileDataLink(SchoolStore &store) : m_store(store)
{
    schoolData.schulname1 = QStringLiteral("Gymnasium am Stadtpark");
    schoolData.bundeslandName = QStringLiteral("Niedersachsen");
    schoolData.schuljahr = QStringLiteral("2023/2024");
    schoolData.halbjahr = 1;
    schoolData.zeugnisausgabe = QDate(2024, 1, 31);
}

FileDataLink::~FileDataLink() = default;

// Drops the old connection and flag first, so DBOpen stays false if opening throws. name may refer
// to gProg->FDataBase itself, so that must not be cleared before the end.
bool FileDataLink::openFolder(const QString &name)
{
    m_db.reset();
    gProg->DBOpen = false;
    m_db = m_store.open(name);
    m_open = name;
    gProg->FDataBase = name;
    gProg->DBOpen = true;
    return true;
}

// An unset chooser or an empty name counts as cancelling: the current school stays open, and the
// result tells whether there is one.
bool FileDataLink::select()
{
    const QString name = chooser ? chooser() : QString();
    if (name.isEmpty())
        return m_db != nullptr;
    close();
    return openFolder(name);
}

// Works after close(), which leaves FDataBase alone, but not after forget().
bool FileDataLink::openLast()
{
    return !gProg->FDataBase.isEmpty() && openFolder(gProg->FDataBase);
}

void FileDataLink::close()
{
    m_db.reset();
    m_open.clear();
    gProg->DBOpen = false;
}

// Writes no backup: counts the call and returns the answer the test has set.
bool FileDataLink::autoBackup()
{
    ++backupAnswers;
    return backupResult;
}

void FileDataLink::forget()
{
    gProg->FDataBase.clear();
    gProg->FAFileName.clear();
    gProg->PWAdminTMP.clear();
}

void FileDataLink::fillSwitches(TMainViewInput &in) const
{
    in.datenaustauschAus = switches.datenaustauschAus;
    in.schulempfehlungAus = switches.schulempfehlungAus;
    in.fehlzeitenVWAus = switches.fehlzeitenVWAus;
    in.formularBearbeitenAus = switches.formularBearbeitenAus;
    in.notensammlungAus = switches.notensammlungAus;
    in.schuelerRO = switches.schuelerRO;
}

// Same folder as SchoolStore::open uses, with a closing slash; empty on the server, where no
// folder exists.
QString FileDataLink::databaseFolder() const
{
    return m_store.server() ? QString() : QDir(m_store.dataDir()).filePath(m_open) + QLatin1Char('/');
}

QString FileDataLink::serverAddress() const
{
    return m_store.server() ? PgTestServer::login().host : QString();
}

QString FileDataLink::serverDatabase() const
{
    return m_store.serverDatabase(m_open);
}

QString FileDataLink::pupilOrderBy() const
{
    // Stufe sorts before Klasse because, as text, "10a" would come before "5a". An unknown or
    // empty index falls through to ID.
    if (index == QLatin1String("ixKlasse"))
        return QStringLiteral("Stufe, Klasse, Name, Vorname");
    if (index == QLatin1String("ixName"))
        return QStringLiteral("Name, Vorname");
    if (index == QLatin1String("ixGeschlecht"))
        return QStringLiteral("Geschlecht, Name, Vorname");
    if (index == QLatin1String("ixSchuelerNr"))
        return QStringLiteral("SNR");
    return QStringLiteral("ID");
}

} // namespace kvtest
