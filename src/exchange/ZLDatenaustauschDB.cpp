/*
 * Describes the tables of an exchange file, creates and opens such files, and holds the row writes
 * and turn-taking that imports use on the school database. The table list is built once; the SQL
 * for creating tables, the conversion of values and the check of a foreign file all draw on it. A
 * new file is filled under a temporary name and reaches its target only through Fertigstellen.
 * Writes to school rows can be tied to the values read earlier, so another machine's change shows
 * up as a row not written. New pupils and a new database identifier are made under one shared lock
 * key.
 */
#include "exchange/ZLDatenaustauschDB.h"

#include "core/DataRecords.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"
#include "platform/db/Maintenance.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchuleHelpers.h"

#include <algorithm>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>

namespace {

using Spalten = QList<TAustauschSpalte>;

// "Name TYP, Name TYP, ..." into columns; keeps the lists below readable.
Spalten spalten(const char *liste)
{
    Spalten out;
    // Every comma separates columns, so a type with a comma of its own, such as NUMERIC(8,2),
    // would be torn in two here.
    for (const QString &teil : QString::fromLatin1(liste).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = teil.trimmed();
        // Only the first blank divides name and type: "Nummer INTEGER" gives "Nummer" and
        // "INTEGER". An entry without a blank would get its whole text as both, because left(-1)
        // returns the full string.
        const int blank = t.indexOf(QLatin1Char(' '));
        out.append({t.left(blank), t.mid(blank + 1).trimmed()});
    }
    return out;
}

// Gives one block of contact columns whose names start with p: "EB1" yields EB1Kategorie,
// EB1Anrede and so on. Both blocks of the pupil table come from this one list, so a column added
// here appears in both.
Spalten eb(const char *p)
{
    const QString s = QString::fromLatin1(p);
    Spalten out;
    const char *const namen[][2] = {{"Kategorie", "VARCHAR(2)"}, {"Anrede", "VARCHAR(8)"},
                                    {"Name", "VARCHAR(40)"},     {"Vorname", "VARCHAR(40)"},
                                    {"Strasse", "VARCHAR(40)"},  {"Ort", "VARCHAR(40)"},
                                    {"Telefon", "VARCHAR(20)"},  {"Telefon2", "VARCHAR(20)"},
                                    {"Fax", "VARCHAR(20)"},      {"EMail", "VARCHAR(40)"}};
    for (const auto &n : namen)
        out.append({s + QLatin1String(n[0]), QLatin1String(n[1])});
    return out;
}

// Builds the table list in the order in which AustauschTabellen hands out the names. The second
// value of an entry is AutoIncrement, the optional fourth the columns of its index. ID is missing
// from the lists because CreateSQL puts it in front itself.
QList<TAustauschTabelle> bauen()
{
    QList<TAustauschTabelle> t;
    t.append(
        {QStringLiteral("Einstellungen"), true,
         spalten("ParentID INTEGER, Nr INTEGER, Kategorie VARCHAR(40), Name VARCHAR(150), Typ INTEGER, POS "
                 "INTEGER, "
                 "Statistik INTEGER, Aktiv BOOLEAN, Standard BOOLEAN, Feldname VARCHAR(60), VS VARCHAR(250), "
                 "VI BIGINT, VB BOOLEAN, VF FLOAT, VD DATE, VT TIME, VDT TIMESTAMP, VTXT TEXT, VBLB BLOB")});
    // Put together in pieces so that the two contact blocks stand between the personal and the
    // school columns.
    Spalten schueler = spalten(
        "GUID VARCHAR(80), Status INT, SNR INTEGER, PIDCode VARCHAR(80), M BOOLEAN, Name VARCHAR(60), "
        "Vorname VARCHAR(60), Rufname VARCHAR(60), Geschlecht VARCHAR(1), Geburtsdatum DATE, Geburtsort "
        "VARCHAR(80), "
        "Religion VARCHAR(6), Staat VARCHAR(5), Staat2 VARCHAR(5), Strasse VARCHAR(80), PLZ VARCHAR(10), "
        "Ort VARCHAR(80), Ortsteil VARCHAR(80), Telefon VARCHAR(40), Telefon2 VARCHAR(40), Telefon3 "
        "VARCHAR(40), "
        "Fax VARCHAR(40), EMail VARCHAR(80)");
    schueler += eb("EB1");
    schueler += eb("EB2");
    schueler += spalten(
        "Einschuljahr INT, Einschuldatum Date, Einschulschule VARCHAR(100), Zugangdatum DATE, Zugangstufe "
        "INT, "
        "Zugangschule VARCHAR(100), Abgangdatum DATE, Abgangstufe INT, Abgangschule VARCHAR(100), "
        "Wiederholungen VARCHAR(25), Abschluss VARCHAR(6), Schulempfehlung VARCHAR(8), "
        "SchulempfehlungSchule VARCHAR(40), SchulempfehlungDatum DATE, SchulempfehlungSJ VARCHAR(10), "
        "SchulempfehlungText TEXT, Schulform VARCHAR(10), Profil VARCHAR(16), ProfilNr INT, Stufe INT, "
        "Klasse VARCHAR(25), Gruppe VARCHAR(25), Klassenlehrer VARCHAR(40), Betreuer VARCHAR(40), NV "
        "BOOLEAN, "
        "MIK BOOLEAN, MHBG BOOLEAN, MKiga BOOLEAN, MVorklasse BOOLEAN, MRueckstellung BOOLEAN, "
        "MFahrschueler BOOLEAN, Ausbildungsberuf VARCHAR(60), Ausbildungsbetrieb VARCHAR(60), "
        "FaecherlisteID INTEGER, Religionsunterricht VARCHAR(4), Muttersprache VARCHAR(6), "
        "Fremdsprachen VARCHAR(20), WPF VARCHAR(25), WF VARCHAR(25), AG VARCHAR(25), FU VARCHAR(25), "
        "Ganztagsangebote VARCHAR(60), KursDE VARCHAR(6), KursMA VARCHAR(6), KursFS1 VARCHAR(6), "
        "KursFS2 VARCHAR(6), KursNW VARCHAR(6), Bemerkung TEXT, Bild BLOB");
    t.append({QStringLiteral("Schueler"), true, schueler});
    t.append(
        {QStringLiteral("Notensammlung"), true,
         spalten(
             "SID INTEGER, SNR INTEGER, SNAME VARCHAR(60), SVORNAME VARCHAR(60), SGESCHLECHT VARCHAR(1), "
             "SGEBDATUM DATE, SGEBORT VARCHAR(60), Nummer INTEGER, SJ INTEGER, HJ INTEGER, "
             "FachKZ VARCHAR(25), FachName VARCHAR(150), Note VARCHAR(40), Note_I INTEGER, Kurs VARCHAR(4), "
             "Anmerkung VARCHAR(4), Text BLOB, Art INTEGER, Lehrer VARCHAR(6), Block INTEGER, "
             "Wertung INTEGER, Datum DATE")});
    t.append(
        {QStringLiteral("Zeugnisse"), true,
         spalten(
             "SID INTEGER, SNAME VARCHAR(60), SVORNAME VARCHAR(60), SGESCHLECHT VARCHAR(1), SGEBDATUM DATE, "
             "SGEBORT VARCHAR(60), SNR INTEGER, Geschlecht VARCHAR(1), GUID VARCHAR(50), SJ INTEGER, "
             "HJ INTEGER, Ausstellungsdatum DATE, Bundesland VARCHAR(4), Schulform VARCHAR(10), "
             "Stufe INTEGER, Klasse VARCHAR(25), Abschluss VARCHAR(6), Formular VARCHAR(80), "
             "Formulartyp VARCHAR(6), Zeugnisdaten BLOB")});
    t.append(
        {QStringLiteral("Dokumente"), true,
         spalten("SID INTEGER, SNAME VARCHAR(60), SVORNAME VARCHAR(60), SGEBDATUM DATE, GUID VARCHAR(50), "
                 "Status INTEGER, SJ INTEGER, HJ INTEGER, DatumE DATE, DatumB DATE, DatumV DATE, "
                 "Bezeichnung VARCHAR(100), Kategorie VARCHAR(25), Typ VARCHAR(6), Bearbeiter VARCHAR(10), "
                 "Daten BLOB, Bemerkung TEXT, Ersteller VARCHAR(100)")});
    // The one table here with a fourth value: its rows get an index over the pupil's columns,
    // which IndexSQL turns into a statement.
    t.append(
        {QStringLiteral("Fehlzeiten"), true,
         spalten(
             "SID INTEGER, SNAME VARCHAR(60), SVORNAME VARCHAR(60), SGEBDATUM DATE, Datum DATE, "
             "FTG_E INTEGER, FTG_UE INTEGER, FST_E INTEGER, FST_UE INTEGER, VSP_E INTEGER, VSP_UE INTEGER, "
             "Grund_K VARCHAR(2), Grund_T VARCHAR(200)"),
         QStringLiteral("SID, SNAME, SVORNAME, SGEBDATUM")});
    // Without AUTOINCREMENT the ID is still assigned by SQLite, but the highest number may be
    // given again after its row was deleted.
    t.append(
        {QStringLiteral("TB"), false,
         spalten("SammlungID INTEGER, GruppeID INTEGER, Nummer INTEGER, KZ VARCHAR(100), CODE VARCHAR(100), "
                 "Fachbereich VARCHAR(100), Format VARCHAR(8), Wertung INTEGER, Text TEXT")});
    t.append(
        {QStringLiteral("Formulare"), true,
         spalten("FormularNr INTEGER, Kategorie VARCHAR(25), Gruppe VARCHAR(100), GruppeID INTEGER, "
                 "Name VARCHAR(100), TYP VARCHAR(8), Formular BLOB, Bemerkung TEXT, Vorschrift VARCHAR(100), "
                 "Aktiv BOOLEAN, Standard BOOLEAN, POS INT, Erstellungsdatum DATE, Ersteller VARCHAR(100), "
                 "Schulform VARCHAR(10), Land VARCHAR(6)")});
    t.append(
        {QStringLiteral("Faecher"), false,
         spalten(
             "Nummer INTEGER, Name VARCHAR(45), Bezeichnung VARCHAR(150), Bemerkung TEXT, Auswahldaten TEXT, "
             "Gruppe VARCHAR(16), Feldart INTEGER, MTextfeld Boolean, MNotenfeld Boolean, "
             "MAnkreuzfeld Boolean, MEpochalfach Boolean, MKurse Boolean, Kursbezeichnungen VARCHAR(40), "
             "Wertung Integer, W1 Integer, W2 Integer, W3 Integer, Dauer NUMERIC, Wochenstunden NUMERIC, "
             "Block Integer, Art INTEGER, SJ INTEGER, HJ INTEGER, Bundesland VARCHAR(16), "
             "Schulform VARCHAR(16), Stufen Integer, StufeV Integer, StufeB Integer, "
             "Datenfeld VARCHAR(150), Textbausteinkategorie VARCHAR(150), Aktiv Boolean, Pos INTEGER")});
    return t;
}

const QList<TAustauschTabelle> &tabellen()
{
    // Built on first use and kept until the program ends, so the pointers that AustauschTabelle
    // and Spalte return into it stay valid.
    static const QList<TAustauschTabelle> t = bauen();
    return t;
}

} // namespace

// ID comes first in each table, then the columns in list order. For TB this gives "CREATE TABLE IF
// NOT EXISTS TB (ID INTEGER PRIMARY KEY, SammlungID INTEGER, ...)". An existing table of that name
// is left as it is, even with other columns.
QString TAustauschTabelle::CreateSQL() const
{
    QStringList teile{QStringLiteral("ID INTEGER PRIMARY KEY") +
                      (AutoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString())};
    for (const TAustauschSpalte &s : Spalten)
        teile << s.Name + QLatin1Char(' ') + s.Typ;
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + Name + QStringLiteral(" (") +
           teile.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// For Fehlzeiten the result is "CREATE INDEX IF NOT EXISTS ixFehlzeitenReihe ON Fehlzeiten (SID,
// SNAME, SVORNAME, SGEBDATUM)". A table without Reihenfolge gives an empty text, which the caller
// has to skip rather than execute.
QString TAustauschTabelle::IndexSQL() const
{
    if (Reihenfolge.isEmpty())
        return QString();
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ix") + Name + QStringLiteral("Reihe ON ") + Name +
           QStringLiteral(" (") + Reihenfolge + QLatin1Char(')');
}

// Finds a column whatever its case, as SQL does. ID gives nullptr because it is not in the list;
// AustauschZeileEinfuegen therefore treats it separately. The pointer lives as long as the table
// object.
const TAustauschSpalte *TAustauschTabelle::Spalte(const QString &name) const
{
    for (const TAustauschSpalte &s : Spalten)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The lookup ignores case and gives nullptr for a name that is no exchange table, so the caller
// must test the result before using it.
const TAustauschTabelle *AustauschTabelle(const QString &name)
{
    for (const TAustauschTabelle &t : tabellen())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList AustauschTabellen()
{
    QStringList out;
    for (const TAustauschTabelle &t : tabellen())
        out << t.Name;
    return out;
}

// Brings a value into the form its column type expects. Text, BLOB, date and time columns keep a
// missing value as a typed NULL, while BOOLEAN becomes false and number columns become 0. The
// length in VARCHAR(n) is not applied: longer text passes uncut.
QVariant AustauschWert(const QVariant &value, const QString &typ)
{
    // The column lists mix spellings such as "Date", "Boolean" and "INTEGER"; without this the
    // comparisons below would miss some of them and treat the column as a whole number.
    const QString t = typ.toUpper();
    if (t.startsWith(QLatin1String("VARCHAR")) || t == QLatin1String("TEXT")) {
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::QString));
        // Memo columns kept as bytes in the school database hold UTF-8 text.
        return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                       : value.toString();
    }
    if (t == QLatin1String("BLOB")) {
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::QByteArray));
        // The reverse of the text case: text meant for a BLOB column is stored as its UTF-8 bytes,
        // so reading it back through a text column gives the same characters.
        return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    }
    if (t == QLatin1String("DATE")) {
        const QDate d = AustauschDatum(value);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    if (t == QLatin1String("TIME")) {
        QTime z = value.toTime();
        // Text that the variant's own conversion does not accept gets a second try as an ISO time;
        // what fails both becomes NULL rather than midnight.
        if (!z.isValid())
            z = QTime::fromString(value.toString(), Qt::ISODate);
        return z.isValid() ? QVariant(z) : QVariant(QMetaType(QMetaType::QTime));
    }
    if (t == QLatin1String("TIMESTAMP")) {
        QDateTime z = value.toDateTime();
        if (!z.isValid())
            z = QDateTime::fromString(value.toString(), Qt::ISODate);
        // A moment on or before 31 December 1899 counts as no value: 1899-12-30 becomes NULL,
        // 1900-01-01 stays.
        return z.isValid() && z.date() > QDate(1899, 12, 31) ? QVariant(z)
                                                             : QVariant(QMetaType(QMetaType::QDateTime));
    }
    // NULL turns into false, so a BOOLEAN column converted here holds no third state.
    if (t == QLatin1String("BOOLEAN"))
        return QVariant(!value.isNull() && value.toBool());
    if (t == QLatin1String("FLOAT") || t == QLatin1String("NUMERIC"))
        return QVariant(value.isNull() ? 0.0 : value.toDouble());
    // Whole-number columns: a number with a fraction keeps it (absences travel unrounded).
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return QVariant(qint64(0));
    // Floating values must be handled before toLongLong, which would round them: 3.0 becomes the
    // whole number 3, while 2.5 stays 2.5.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        return d == std::floor(d) ? QVariant(qint64(d)) : QVariant(d);
    }
    // What is left is mostly text or whole numbers. "12" passes as 12 here; "2.5" fails this step,
    // is read as a double below and stays 2.5; "abc" fails both and becomes 0.
    bool ganz = false;
    const qint64 n = value.toLongLong(&ganz);
    if (ganz)
        return QVariant(n);
    bool zahl = false;
    const double d = value.toDouble(&zahl);
    if (!zahl)
        return QVariant(qint64(0));
    return d == double(qint64(d)) ? QVariant(qint64(d)) : QVariant(d);
}

// Builds one condition from all values, such as "(... AND ...)", and adds them to p under G_
// names: column Klasse is bound as :G_Klasse beside the :Klasse of the SET part. What p already
// holds stays. Column names go into the SQL as text, only the values are bound. Without any values
// the result would be "()", which is no valid condition, so callers must rule that out first.
QString SchulZeileHaelt(db::Connection &schule, const db::Params &werte, db::Params &p)
{
    // The comparison has placeholders of its own: a name bound twice in one
    // statement is not reliable in every driver.
    QStringList gleich;
    for (auto it = werte.cbegin(); it != werte.cend(); ++it) {
        gleich << schule.dialect().sameValue(it.key(), QStringLiteral(":G_") + it.key());
        p.insert(QStringLiteral("G_") + it.key(), it.value());
    }
    return QLatin1Char('(') + gleich.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

namespace {

// UPDATE of werte over row id, only where the row's columns of bedingung hold
// those values (NULL-safe); negiert: only where they do not all hold them; an
// empty bedingung: whatever the row holds. Returns the rows written.
int schulZeileAendern(db::Connection &schule, const QString &tabelle, const db::Params &werte, qint64 id,
                      const db::Params &bedingung, bool negiert)
{
    // p starts with the new values, whose placeholders carry the plain column names; the row id
    // and the condition's values join it below under names of their own.
    QStringList sets;
    db::Params p = werte;
    for (auto it = werte.cbegin(); it != werte.cend(); ++it)
        sets << it.key() + QStringLiteral("=:") + it.key();
    // Named ZLID so that a column ID among the values to be written cannot take the same
    // placeholder.
    p.insert(QStringLiteral("ZLID"), id);
    // On the school file "OR FAIL": the row's constraints are checked before it is
    // written, so one row fails as whole as by default, and the engine keeps no copy of
    // the pages the statement changes, which inside a read's savepoint it would hold in
    // memory for every row until the savepoint ends.
    const bool datei = schule.engine() == db::Engine::SQLite;
    const QString gesetzt = sets.join(QLatin1Char(','));
    // Handled before the condition is built, because an empty set of values would yield "()" in
    // the WHERE clause.
    if (bedingung.isEmpty()) {
        if (datei)
            return schule.exec(QStringLiteral("UPDATE OR FAIL ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                                   QStringLiteral(" WHERE ID=:ZLID"),
                               p);
        return schule.exec(QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                               QStringLiteral(" WHERE ID=:ZLID"),
                           p);
    }
    // This also puts the condition's values into p, so it has to run before the statement is
    // executed.
    const QString haelt = SchulZeileHaelt(schule, bedingung, p);
    // Skips a row that already holds everything: with Klasse 4a and Stufe 4 in both places no row
    // is written, with Stufe 3 in the row it is. The NULL-safe comparison matters here, since NOT
    // applied to an unknown result would leave the row out as well.
    if (negiert) {
        if (datei)
            return schule.exec(QStringLiteral("UPDATE OR FAIL ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                                   QStringLiteral(" WHERE ID=:ZLID AND NOT ") + haelt,
                               p);
        return schule.exec(QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                               QStringLiteral(" WHERE ID=:ZLID AND NOT ") + haelt,
                           p);
    }
    if (datei)
        return schule.exec(QStringLiteral("UPDATE OR FAIL ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                               QStringLiteral(" WHERE ID=:ZLID AND ") + haelt,
                           p);
    return schule.exec(QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + gesetzt +
                           QStringLiteral(" WHERE ID=:ZLID AND ") + haelt,
                       p);
}

// The one key under which reads of pupils from files take turns.
constexpr qint64 kSchuelerEinlesen = 0x4B56'5343'484C'4549; // "KVSCHLEI"

} // namespace

// Waits for the shared turn in short tries and asks weiter after each failed one, so a caller can
// give up or keep its window alive. When the first try succeeds, weiter is not called at all.
// After true an exclusive transaction is open that the caller must take over with std::adopt_lock;
// after false there is none.
bool SchuelerEinlesenBeginnen(db::Connection &schule, const std::function<bool()> &weiter)
{
    while (!schule.tryBeginExclusive(kSchuelerEinlesen, 250))
        if (!weiter())
            return false;
    return true;
}

// Repeats the search for a pupil under the shared turn before he may be created. No value means
// weiter ended the wait. A match or an uncertain result comes back with zug empty. Only when
// nobody fits does zug hold the open transaction, in which the caller inserts the pupil and then
// commits.
std::optional<TSchuelerTreffer> NeuenSchuelerPruefen(db::Connection &schule, TSchuelerZuordnung &zuordnung,
                                                     const std::function<TSchuelerTreffer()> &suchen,
                                                     const std::function<bool()> &weiter,
                                                     std::optional<db::Transaction> &zug)
{
    // A transaction still held from before must end first: emplace below would destroy it only
    // after the new one has begun on the same connection.
    zug.reset();
    if (!SchuelerEinlesenBeginnen(schule, weiter))
        return std::nullopt;
    zug.emplace(schule, std::adopt_lock);
    // The lookup takes in what was added since it was filled, and only then is the search run
    // again. In the other order, a pupil whom another machine has just made would be created a
    // second time.
    zuordnung.Nachladen(schule);
    const TSchuelerTreffer t = suchen();
    // No pupil will be made in these cases, so the turn is given back at once instead of holding
    // up the other machines.
    if (t.gefunden() || t.art == TSchuelerTreffer::Unsicher)
        zug.reset();
    return t;
}

// The limit in milliseconds, returned by reference so that it can be changed. It is read anew at
// each question, so a change also applies to waits already under way.
qint64 &WartenOhneFensterMs()
{
    static qint64 ms = 30'000;
    return ms;
}

// Gives a question for waiting without a window: true until the limit has passed. The clock starts
// with the first question, not when the function is made, so work done before a wait costs
// nothing. It does not start again: several waits that share one function object share the 30
// seconds, and once it says false it goes on doing so.
std::function<bool()> WartenOhneFenster()
{
    return [seit = std::optional<QElapsedTimer>()]() mutable {
        if (!seit) {
            seit.emplace();
            seit->start();
        }
        return seit->elapsed() < WartenOhneFensterMs();
    };
}

// A negative id inserts and returns the new row's id; any other updates that row and returns the
// id unchanged. The returned id therefore does not tell whether a row was written. Use
// SchulZeileErsetzen where the caller must know that.
qint64 SchulZeileSchreiben(db::Connection &schule, const QString &tabelle, const db::Params &werte, qint64 id)
{
    const QStringList namen = werte.keys();
    if (id >= 0) {
        // Files often carry rows the school holds unchanged (earlier half-years'
        // cards): rewriting them would only churn the indexes and the journal.
        schulZeileAendern(schule, tabelle, werte, id, werte, true);
        // The same values serve as new content and as negated condition above, so the row is
        // written only when at least one column differs.
        return id;
    }
    // Names and placeholders both come from the same key list in the same order, which keeps each
    // value with its column.
    QStringList marken;
    for (const QString &n : namen)
        marken << QLatin1Char(':') + n;
    return schule.insert(QStringLiteral("INSERT INTO ") + tabelle + QStringLiteral(" (") + namen.join(QLatin1Char(',')) +
                             QStringLiteral(") VALUES (") + marken.join(QLatin1Char(',')) + QLatin1Char(')'),
                         werte);
}

// Writes the row whatever it holds, without the comparison that SchulZeileSchreiben makes and
// without reporting whether the row was there. It suits a caller that has already made sure of the
// row's state.
void SchulZeileGehaltenSchreiben(db::Connection &schule, const QString &tabelle, const db::Params &werte, qint64 id)
{
    schulZeileAendern(schule, tabelle, werte, id, {}, false);
}

// Inserts one row into the exchange file, converting each value to its column's type, and returns
// what the insert gives back. A name the table does not have throws before anything is written, so
// a misspelt column cannot silently lose its data.
qint64 AustauschZeileEinfuegen(db::Connection &datei, const TAustauschTabelle &tabelle,
                               const db::Params &werte)
{
    QStringList namen, marken;
    db::Params p;
    for (auto it = werte.cbegin(); it != werte.cend(); ++it) {
        // ID is no entry of the table's column list, yet rows may bring their own, so it gets a
        // stand-alone description here.
        static const TAustauschSpalte id{QStringLiteral("ID"), QStringLiteral("INTEGER")};
        const TAustauschSpalte *s =
            it.key().compare(id.Name, Qt::CaseInsensitive) == 0 ? &id : tabelle.Spalte(it.key());
        if (!s)
            throw db::Error(db::ErrorCode::General,
                            QStringLiteral("Unbekannte Spalte %1.%2").arg(tabelle.Name, it.key()));
        // The spelling of the table is used for column, placeholder and parameter alike; the
        // caller's may differ in case, and then placeholder and parameter would not match.
        namen << s->Name;
        marken << QLatin1Char(':') + s->Name;
        // QVariant() asks for NULL; a typed value, even a null one, takes the column's form.
        p.insert(s->Name, it.value().isValid() ? AustauschWert(it.value(), s->Typ) : QVariant());
    }
    return datei.insert(QStringLiteral("INSERT INTO ") + tabelle.Name + QStringLiteral(" (") +
                            namen.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                            marken.join(QLatin1Char(',')) + QLatin1Char(')'),
                        p);
}

// Writes only if the row still holds what was read earlier. If gelesen says Klasse 4a and another
// machine has since saved 4b, no row matches and the answer is Geaendert. With an empty gelesen
// there is nothing to compare and any existing row is overwritten.
TZeileErsetzt SchulZeileErsetzen(db::Connection &schule, const QString &tabelle, qint64 id, const db::Params &gelesen,
                                 const db::Params &werte)
{
    if (schulZeileAendern(schule, tabelle, werte, id, gelesen, false) == 1)
        return TZeileErsetzt::Ersetzt;
    // No row written can mean two things; looking for the bare id tells a changed row from a
    // deleted one.
    return schule.firstRow(QStringLiteral("SELECT ID FROM ") + tabelle + QStringLiteral(" WHERE ID=:ID"),
                           {{QStringLiteral("ID"), id}})
               ? TZeileErsetzt::Geaendert
               : TZeileErsetzt::Geloescht;
}

// Picks the listed columns out of a record. A column the record lacks is left out rather than
// added as NULL, so a later write or comparison does not mistake it for an empty value. The lookup
// ignores case, and the key keeps the spelling of the list.
db::Params SpaltenNachNamen(const QSqlRecord &zeile, const QStringList &spaltenListe)
{
    db::Params p;
    for (const QString &s : spaltenListe) {
        const int i = zeile.indexOf(s);
        if (i >= 0)
            p.insert(s, zeile.value(i));
    }
    return p;
}

namespace {

// Copies of this target that a writer which died left half-written: named as this
// writer names its own (".<name>.<8 hex digits>.part" and the engine's files
// beside it) and untouched for longer than a live writer pauses. A file that only
// looks alike, another target's copy or a link stays.
void alteTeilkopienEntfernen(const QFileInfo &ziel)
{
    // For a target Export.db this fits the rest of ".Export.db.0a1b2c3d.part" and of
    // ".Export.db.0a1b2c3d.part-journal". Capital hex digits or a longer ending do not match.
    static const QRegularExpression eigene(QStringLiteral("^[0-9a-f]{8}\\.part(-journal|-wal|-shm)?$"));
    const QString anfang = QLatin1Char('.') + ziel.fileName() + QLatin1Char('.');
    const QDir ordner(ziel.absolutePath());
    // Ten minutes back, in UTC so that a change of the clock to or from summer time does not shift
    // the limit.
    const QDateTime grenze = QDateTime::currentDateTimeUtc().addSecs(-600);
    for (const QFileInfo &teil : ordner.entryInfoList({anfang + QStringLiteral("*.part*")},
                                                      QDir::Files | QDir::Hidden | QDir::System)) {
        // The wildcard in the listing is only a first filter: a target name containing * or ?
        // would act as a pattern there. The beginning is therefore compared again literally before
        // anything is removed.
        if (teil.isSymLink() || !teil.fileName().startsWith(anfang) ||
            !eigene.match(teil.fileName().mid(anfang.size())).hasMatch() || teil.lastModified().toUTC() > grenze)
            continue;
        os::removeOwnRegularFile(teil.filePath());
    }
}

} // namespace

TAustauschDateiNeu::TAustauschDateiNeu(const QString &ziel, const QString &kennwort)
{
    // Left-over copies go before the new one is made, so this run's own file is not among those
    // looked at.
    alteTeilkopienEntfernen(QFileInfo(ziel));
    // The engine writes the file and its journal only inside a folder of the user's
    // alone beside the target, into a file made there.
    FTeil = std::make_unique<os::PartialFile>(ziel);
    if (!FTeil->isValid())
        // Its own German sentence: a refused folder is no error of the engine.
        throw db::Error(db::ErrorCode::General, FTeil->errorString());
    // An empty password means an unencrypted file. Either way the connection works on the partial
    // file, so an earlier file at the target stays untouched while the new one is being filled.
    if (kennwort.isEmpty())
        FDB = db::Connection::openPlainFile(FTeil->fileName());
    else
        FDB = db::Connection::openFile(FTeil->fileName(), db::KeyRequest{{kennwort}, {}});
}

// An object that goes without Fertigstellen has committed nothing to the target.
TAustauschDateiNeu::~TAustauschDateiNeu()
{
    // Closed before its folder goes.
    FDB.reset();
}

// Ends the writing and moves the file to its target; false with the reason in fehler when that
// fails. The connection is gone afterwards in both cases, so all rows must be written and
// committed before this call.
bool TAustauschDateiNeu::Fertigstellen(QString *fehler)
{
    // The engine has to let go of the file first: only then is its content complete on its side,
    // and Windows does not normally let an open database file be renamed.
    FDB.reset();
    // Marks the moment when the file is finished but not yet at its target.
    os::killPoint("austauschdatei.fertig");
    return FTeil->commit(os::PartialFile::Existing::ReplaceOwn, fehler);
}

// Decides by the last suffix alone, in any case: "Zeugnis.KVZ" passes, "Zeugnis.kvz.zip" and a
// name without a suffix do not. The content is not looked at.
bool IstAustauschVorlage(const QString &dateiname)
{
    static const QStringList endungen = {QStringLiteral("kvz"), QStringLiteral("wdv"), QStringLiteral("wdt"),
                                         QStringLiteral("rtf"), QStringLiteral("fr3"), QStringLiteral("bmp"),
                                         QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return endungen.contains(QFileInfo(dateiname).suffix().toLower());
}

// Opens a file from outside and checks its schema and sizes before a caller reads any row. Each
// failed check leaves by exception, and the connection closes with its pointer. The negative cache
// size counts in KiB, so the cache is limited to 8 MiB.
std::unique_ptr<db::Connection> AustauschDateiOeffnen(const QString &datei, const QString &kennwort)
{
    if (!QFileInfo(datei).isFile())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Datei nicht gefunden: %1").arg(datei));
    std::unique_ptr<db::Connection> c =
        kennwort.isEmpty() ? db::Connection::openPlainFile(datei, true)
                           : db::Connection::openFile(datei, db::KeyRequest{{kennwort}, {}}, true);
    // A file from outside may carry triggers or views that would run on reading.
    db::checkForeignSchema(*c, AustauschTabellen());
    db::checkForeignSizes(*c, AustauschTabellen());
    // The file is read once, a batch of rows at a time: a small page cache serves
    // that as well as the school's large one and leaves its memory to the school.
    c->exec(QStringLiteral("PRAGMA cache_size = -8192"));
    return c;
}

namespace {

// Together these two find the row with the database's identifier. If either changed, an identifier
// already given would no longer be found and the database would get another one.
const QString kKennungKategorie = QStringLiteral("DATEI");
const QString kKennungName = QStringLiteral("DatenbankGUID");

QString kennungLesen(db::Connection &schule)
{
    // The first row counts, so that two machines that gave one at the same
    // time agree on it.
    const std::optional<QSqlRecord> r =
        schule.firstRow(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie=:K AND Name=:N ORDER BY ID"),
                        {{QStringLiteral("K"), kKennungKategorie}, {QStringLiteral("N"), kKennungName}});
    // A missing row, NULL and blanks all come back as an empty text, which DatenbankKennung takes
    // as "none given yet".
    return r ? r->value(0).toString().trimmed() : QString();
}

} // namespace

// Returns the identifier of the school database and, with anlegen, makes one when there is none.
// It reads first without a lock, since that is enough once an identifier exists; only for making
// one does it take the turn, read again, insert and read back.
QString DatenbankKennung(db::Connection &schule, bool anlegen)
{
    // Without the settings table there is no place to keep an identifier, so the result is empty
    // even with anlegen.
    if (!schule.tableExists(QStringLiteral("Einstellungen")))
        return QString();
    QString kennung = kennungLesen(schule);
    if (!kennung.isEmpty() || !anlegen)
        return kennung;
    if (DatenbankKennungNachDemLesen())
        DatenbankKennungNachDemLesen()();
    // Two machines giving one at the same moment take turns, as reads of pupils do:
    // the second then reads the first one's. Without the turn in time, the insert
    // below still gives none where another machine's is kept already.
    const bool zug = schule.tryBeginExclusive(kSchuelerEinlesen, 10000);
    // Declared outside the block so that the transaction, if the turn was obtained, lasts over the
    // insert and the second reading until the commit at the end.
    std::optional<db::Transaction> imZug;
    if (zug) {
        imZug.emplace(schule, std::adopt_lock);
        // The value read above is from before the turn; another machine may have stored its
        // identifier while this one was waiting.
        kennung = kennungLesen(schule);
        if (!kennung.isEmpty()) {
            // Nothing was written, but the commit ends the transaction and with it the turn.
            imZug->commit();
            return kennung;
        }
    }
    // Another machine may have given one since: that one stays the only one.
    schule.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, Typ, VS) SELECT :K, :N, 0, :V WHERE NOT EXISTS "
                               "(SELECT 1 FROM Einstellungen WHERE Kategorie=:K2 AND Name=:N2)"),
                {{QStringLiteral("K"), kKennungKategorie},
                 {QStringLiteral("N"), kKennungName},
                 {QStringLiteral("K2"), kKennungKategorie},
                 {QStringLiteral("N2"), kKennungName},
                 {QStringLiteral("V"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
    // Read back instead of returning the new GUID: if the insert found a row already there, the
    // identifier kept in the database is the other machine's.
    kennung = kennungLesen(schule);
    if (imZug)
        imZug->commit();
    return kennung;
}

// A place for a function to be run between the first reading and the wait for the turn, where
// another machine's step can be played. It is empty at first and is then skipped; whoever sets it
// has to clear it again, as it holds for the whole program.
std::function<void()> &DatenbankKennungNachDemLesen()
{
    static std::function<void()> nachDemLesen;
    return nachDemLesen;
}

QString AustauschGelernteGuidsName()
{
    return QStringLiteral("SchuelerGUIDs");
}

// Finds the school year a file comes from, as its first calendar year, or 0 when the file does not
// say. The file's info text counts first, the stored setting of the school only after it.
int AustauschDateiSchuljahr(db::Connection &datei)
{
    if (!datei.tableExists(QStringLiteral("Einstellungen")))
        return 0;
    // "Schuljahr: 2024/2025 1. Halbjahr"
    static const QRegularExpression zeile(QStringLiteral("^Schuljahr: *(\\d{4})\\b"),
                                          QRegularExpression::MultilineOption);
    const std::optional<QSqlRecord> info = datei.firstRow(
        QStringLiteral("SELECT VTXT FROM Einstellungen WHERE UPPER(Kategorie)='DATEI' AND Name='Dateiinfo' ORDER BY ID"));
    // The line may stand anywhere in the text, as ^ matches at each line start: "Schuljahr:
    // 2024/2025 1. Halbjahr" gives 2024. Without the row an empty text is searched, which matches
    // nothing and leads on to the setting.
    if (const QRegularExpressionMatch m = zeile.match(info ? info->value(0).toString() : QString()); m.hasMatch())
        return m.captured(1).toInt();
    const std::optional<QSqlRecord> schule = datei.firstRow(
        QStringLiteral("SELECT VS FROM Einstellungen WHERE UPPER(Kategorie)='SCHULE' AND Name='Schuljahr' ORDER BY ID"));
    // A negative result for a year that cannot be read is raised to 0, so callers have one value
    // for "unknown".
    return schule ? std::max(0, SchuljahrToJahr(schule->value(0).toString().trimmed())) : 0;
}

namespace {

// Takes the columns of class and leaving out of werte; those that differ from
// hier, as "Klasse 4a (hier <AB>)".
QStringList jahresdatenLassen(db::Params &werte, const db::Params &hier)
{
    // The first name is the column, the second the word shown to the user. The order here is also
    // the order in the message.
    static const std::pair<const char *, const char *> jahresdaten[] = {
        {"Schulform", "Schulform"},     {"Stufe", "Stufe"},
        {"Klasse", "Klasse"},           {"Gruppe", "Gruppe"},
        {"Klassenlehrer", "Klassenlehrer"}, {"Betreuer", "Betreuer"},
        {"NV", "nicht versetzt"},       {"Abgangdatum", "Abgangsdatum"},
        {"Abgangschule", "Abgangsschule"}, {"Abschluss", "Abschluss"}};
    // A flag is shown as one on both sides: an unset one is "nein".
    const auto zeigen = [](const QVariant &v, bool flagge) {
        if (flagge)
            return v.toBool() ? QStringLiteral("ja") : QStringLiteral("nein");
        // NULL and blank text look the same to the user, so the message has no gap where a value
        // is missing.
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return QStringLiteral("leer");
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return v.toString().trimmed();
    };
    // The differences have to be worked out before the loop, which takes the columns out of werte
    // one after the other.
    const db::Params anders = GeaenderteWerte(hier, werte);
    QStringList gelassen;
    for (const auto &[spalte, was] : jahresdaten) {
        const QString s = QLatin1String(spalte);
        if (anders.contains(s)) {
            // The file's value decides whether this is a flag; the school's may be a number or
            // NULL and is then still shown as "ja" or "nein".
            const bool flagge = werte.value(s).typeId() == QMetaType::Bool;
            gelassen << QString::fromUtf8(was) + QLatin1Char(' ') + zeigen(werte.value(s), flagge) +
                            QStringLiteral(" (hier ") + zeigen(hier.value(s), flagge) + QLatin1Char(')');
        }
        // Removed whether it differs or not, so the caller's write leaves all of these columns
        // alone; only real differences are named.
        werte.remove(s);
    }
    return gelassen;
}

} // namespace

// Takes the year-bound columns out of werte and returns the sentence for the user, for example
// ending in "nicht übernommen: Klasse 4a (hier 5a)". It does not compare school years itself: the
// caller decides that the file is from another year. An empty text means that nothing differed,
// but the columns are gone from werte all the same.
QString JahresdatenLassen(db::Params &werte, const db::Params &hier, int dateiJahr)
{
    const QStringList gelassen = jahresdatenLassen(werte, hier);
    if (gelassen.isEmpty())
        return QString();
    return QStringLiteral("Datei aus dem Schuljahr ") + JahrToSchuljahr(dateiJahr) +
           QStringLiteral(", nicht übernommen: ") + gelassen.join(QStringLiteral(", "));
}

// Protects a pupil who has left here, marked by the class "<AB>", from being put back into a class
// by a file. For other pupils, or when the record has no Klasse column, werte stays unchanged and
// the text is empty.
QString AbgaengerKlasseLassen(db::Params &werte, const QSqlRecord &hier)
{
    if (hier.indexOf(QStringLiteral("Klasse")) < 0 ||
        hier.value(QStringLiteral("Klasse")).toString().trimmed() != QLatin1String("<AB>"))
        return QString();
    // The comparison covers just the columns that werte would write, so hier must have been read
    // with them; one it lacks is shown as "leer".
    const QStringList gelassen = jahresdatenLassen(werte, SpaltenNachNamen(hier, werte.keys()));
    if (gelassen.isEmpty())
        return QString();
    return QStringLiteral("Abgänger hier, nicht übernommen: ") + gelassen.join(QStringLiteral(", "));
}

// Moves the GUIDs that belong to a pupil here to the front before GelernteGuidsAus reads the list,
// so they come first if it returns fewer than it was given. With only c known, "a b c" is passed
// on as "c a b"; if two come back, uebrig is 1.
QStringList GelernteGuidsHierZuerst(const QString &text, const TSchuelerZuordnung &hier, int *uebrig)
{
    QStringList alle = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The stable form keeps the file's order within both groups, so the same file gives the same
    // result each time.
    std::stable_partition(alle.begin(), alle.end(), [&](const QString &g) { return hier.GuidVorhanden(g); });
    const QStringList gelesen = GelernteGuidsAus(alle.join(QLatin1Char(' ')));
    if (uebrig)
        *uebrig = int(alle.size() - gelesen.size());
    return gelesen;
}

// Reads the identifier that a file carries of the database it came from. It stands in VTXT here,
// whereas the school database keeps its own in VS of another row. Empty when the file has no
// settings table, no such row or no value in it.
QString AustauschDateiKennung(db::Connection &datei)
{
    if (!datei.tableExists(QStringLiteral("Einstellungen")))
        return QString();
    // Beside the name of the "Datenbank" row, where readers that do not know it
    // never look.
    const std::optional<QSqlRecord> r = datei.firstRow(
        QStringLiteral("SELECT VTXT FROM Einstellungen WHERE UPPER(Kategorie)='DATEI' AND Name='Datenbank' ORDER BY ID"));
    return r ? r->value(0).toString().trimmed() : QString();
}
