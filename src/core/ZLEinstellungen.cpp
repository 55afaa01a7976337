/*
 * Keeps settings and pick lists in the table Einstellungen, where Kategorie and Name address a row
 * and the value lies in a column for its type, such as VS for strings. The typed writers and
 * readers pass their column to write() and read(). VorabLesen loads whole categories into FVorab,
 * from which read() and GetIDFromName then answer; write() and the Delete methods clear it. Pick
 * lists use the same table, with Name as the code, VS as the label and POS as the order. Methods
 * that ask gate() do nothing without an open database; the others need one from their caller.
 */
#include "core/ZLEinstellungen.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

// Starts out null and must be assigned before the settings are reached through it.
TZLOptions *gOptions = nullptr;

// Pairs a category with the text resource that holds its default entries, for
// FillEmptyDefaultLists. The resource name cannot be derived from the category: NKZ takes its
// entries from TXT_VorgabeNOTENKUERZEL.
const TVorgabeListe VorgabeListen[12] = {
    {"STAAT", "TXT_VorgabeSTAAT"},         {"KONFESSION", "TXT_VorgabeKONFESSION"},
    {"RE", "TXT_VorgabeRE"},               {"PF", "TXT_VorgabePF"},
    {"FS", "TXT_VorgabeFS"},               {"HS", "TXT_VorgabeHS"},
    {"KURS", "TXT_VorgabeKURS"},           {"PROFIL", "TXT_VorgabePROFIL"},
    {"SCHULFORM", "TXT_VorgabeSCHULFORM"}, {"ABSCHLUSS", "TXT_VorgabeABSCHLUSS"},
    {"NKZ", "TXT_VorgabeNOTENKUERZEL"},    {"FACHGRUPPE", "TXT_VorgabeFACHGRUPPE"},
};

namespace {

// Meant for plain ASCII names: a literal with umlauts in a UTF-8 source would come out garbled
// here, so such texts use QStringLiteral.
QString k(const char *s)
{
    return QString::fromLatin1(s);
}

// The two keys must match the placeholders :Kategorie and :Name in the statements that receive
// them.
db::Params keyParams(const QString &kategorie, const QString &name)
{
    return {{k("Kategorie"), kategorie}, {k("Name"), name}};
}

}  // namespace

TZLOptions::TZLOptions() = default;
TZLOptions::~TZLOptions() = default;

// The order of the tests matters, since each pointer is checked before it is used. While this is
// false, read() reports nothing found, so the typed readers return their defaults, and write()
// drops the value without a message.
bool TZLOptions::gate() const
{
    return gProg && gProg->DBOpen && dmData && dmData->Connection();
}

bool TZLOptions::Setup()
{
    ExecSQLResource(k("SQL_DBISAM_CreateTables_Einstellungen"));
    return true;
}

// Saves one value by looking up its row, then updating that row or inserting a new one. slot goes
// into the SQL text as a column name, so it must be a fixed name from the code; the value itself
// travels as a parameter. prefix only marks the message: WriteDBInteger failing for "Druck" and
// "Rand" because no row was affected reports "I: Daten konnten nicht gespeichert werden (Druck :
// Rand)".
void TZLOptions::write(const QString &prefix, const QString &AKategorie, const QString &AName, int typ, const char *slot,
                       const QVariant &value, const QString &fileName, bool withFileName)
{
    if (!gate())
        return;
    // The depth is read before tx opens its own transaction, because it has to tell of an outer
    // one.
    db::Connection &c = dmData->DB();
    // Inside a larger change its owner reports, once, and the whole change rolls back;
    // a message per failing setting would only repeat it.
    const bool partOfLargerChange = c.transactionDepth() > 0;
    // This must come before GetIDFromName, which would otherwise answer from the preloaded rows
    // and could give the ID of a row that is gone by now. Later reads then fetch the new value
    // from the database.
    FVorab.clear();
    try {
        // Lookup and save share one transaction, and commit() is reached only after the number of
        // affected rows has been checked.
        db::Transaction tx(c);
        const int id = GetIDFromName(AKategorie, AName);
        db::Params p = keyParams(AKategorie, AName);
        p.insert(k("Typ"), typ);
        p.insert(k("V"), value);
        QString extra, extraValue, extraSet;
        if (withFileName) {
            p.insert(k("VSName"), fileName);
            extra = k(", VS");
            extraValue = k(", :VSName");
            extraSet = k(", VS = :VSName");
        }
        int affected = 0;
        // A negative ID means there is no such row yet. The file name parts are empty unless
        // withFileName is set; with it, the column list for a blob ends in "TYP, VBLB, VS" and the
        // values in ":Typ, :V, :VSName".
        if (id < 0) {
            affected = c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, %1%2) VALUES (:Kategorie, :Name, :Typ, :V%3)")
                                  .arg(QLatin1String(slot), extra, extraValue),
                              p);
        } else {
            p.insert(k("ID"), id);
            affected = c.exec(QStringLiteral("UPDATE Einstellungen SET Kategorie = :Kategorie, Name = :Name, TYP = :Typ, %1 = :V%2 WHERE ID = :ID")
                                  .arg(QLatin1String(slot), extraSet),
                              p);
        }
        // A row deleted meanwhile by another machine must not pass as saved.
        if (affected < 1)
            throw db::Error(db::ErrorCode::General, prefix + QStringLiteral(": Daten konnten nicht gespeichert werden (") +
                                                        AKategorie + QStringLiteral(" : ") + AName + QLatin1Char(')'));
        tx.commit();
    } catch (const db::Error &e) {
        // Swallowing the error here would let the outer transaction commit with this setting
        // missing.
        if (partOfLargerChange)
            throw;
        ShowPlainMessage(e.message());
    }
}

// Fetches one column of one setting. found tells a stored row from a missing one, and the typed
// readers choose between value and default by it. A row whose column was never filled still counts
// as found, so the default is not used for it.
QVariant TZLOptions::read(const QString &AKategorie, const QString &AName, const char *slot, bool *found)
{
    *found = false;
    if (!gate())
        return {};
    // A preloaded category was read whole, so a name missing there is missing in the table and
    // needs no query. A column that was not preloaded, such as VBLB, falls through to the query
    // below.
    if (const auto kategorie = FVorab.constFind(AKategorie); kategorie != FVorab.cend()) {
        const auto zeile = kategorie->constFind(AName);
        if (zeile == kategorie->cend())
            return {};
        if (const auto wert = zeile->constFind(QByteArray(slot)); wert != zeile->cend()) {
            *found = true;
            return *wert;
        }
    }
    // If a name occurs twice, the lowest ID counts. GetIDFromName and VorabLesen sort the same
    // way, so reading and updating meet the same row.
    db::Rows q = dmData->DB().query(QStringLiteral("SELECT %1 FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name ORDER BY ID")
                                         .arg(QLatin1String(slot)),
                                     keyParams(AKategorie, AName));
    if (!q.next())
        return {};
    *found = true;
    return q.value(0);
}

// Replaces the earlier preloaded values with those of the given categories, at one query per
// category instead of one per setting. Saving or deleting a setting in any category drops them
// all, so reads should be grouped before writes to gain from it.
TZLOptions::Vorab TZLOptions::VorabLesen(const QStringList &AKategorien)
{
    FVorab.clear();
    if (!gate())
        return Vorab(*this);
    // Blobs stay out: they are read one at a time where they are needed.
    static const char *const kSlots[] = {"ID", "VS", "VI", "VB", "VF", "VDT", "VTXT"};
    QStringList spalten;
    for (const char *slot : kSlots)
        spalten << QLatin1String(slot);
    for (const QString &kategorie : AKategorien) {
        // The entry is created even when the query finds no rows. That empty entry is what lets
        // read() answer "not found" without asking the database.
        QHash<QString, QHash<QByteArray, QVariant>> &namen = FVorab[kategorie];
        db::Rows q = dmData->DB().query(
            QStringLiteral("SELECT Name, %1 FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY ID")
                .arg(spalten.join(QStringLiteral(", "))),
            {{k("Kategorie"), kategorie}});
        while (q.next()) {
            const QString name = q.value(0).toString();
            // The first row of a name counts, as for a single read.
            if (namen.contains(name))
                continue;
            QHash<QByteArray, QVariant> &werte = namen[name];
            // Column 0 holds Name, so slot i lies in column i + 1: "ID" (i = 0) comes from column
            // 1 and "VI" (i = 2) from column 3.
            for (int i = 0; i < int(std::size(kSlots)); ++i)
                werte.insert(QByteArray(kSlots[i]), q.value(i + 1));
        }
    }
    return Vorab(*this);
}

// The typed writers differ in three things that belong together: message prefix, TYP number and
// column. The reader of the same type must name the same column; otherwise it would find the row
// but not the value.
void TZLOptions::WriteDBString(const QString &AKategorie, const QString &AName, const QString &AValue)
{
    write(k("S"), AKategorie, AName, 0, "VS", AValue);
}
void TZLOptions::WriteDBInteger(const QString &AKategorie, const QString &AName, int AValue)
{
    write(k("I"), AKategorie, AName, 1, "VI", AValue);
}
void TZLOptions::WriteDBBool(const QString &AKategorie, const QString &AName, bool AValue)
{
    write(k("B"), AKategorie, AName, 2, "VB", AValue);
}
void TZLOptions::WriteDBFloat(const QString &AKategorie, const QString &AName, double AValue)
{
    write(k("F"), AKategorie, AName, 3, "VF", AValue);
}
void TZLOptions::WriteDBDateTime(const QString &AKategorie, const QString &AName, const QDateTime &AValue)
{
    write(k("DT"), AKategorie, AName, 4, "VDT", AValue);
}
void TZLOptions::WriteDBTXT(const QString &AKategorie, const QString &AName, const QString &AValue)
{
    write(k("TXT"), AKategorie, AName, 6, "VTXT", AValue);
}
// The text is stored as UTF-8, and ReadDBBLB decodes it the same way. WriteDBBytes uses the same
// number and column but stores its bytes unchanged.
void TZLOptions::WriteDBBLB(const QString &AKategorie, const QString &AName, const QString &AValue)
{
    write(k("BLB"), AKategorie, AName, 7, "VBLB", AValue.toUtf8());
}
void TZLOptions::WriteDBBytes(const QString &AKategorie, const QString &AName, const QByteArray &AValue)
{
    write(k("BLB"), AKategorie, AName, 7, "VBLB", AValue);
}

void TZLOptions::WriteDBFileToBLB(const QString &AKategorie, const QString &AName, const QString &AFileName)
{
    QFile f(AFileName);
    // A null value of the byte array type: when the file cannot be opened, the row is still
    // written, with the file's name but without content.
    QVariant bytes{QMetaType(QMetaType::QByteArray)};
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // The name goes into VS without its directory; ReadDBBLBToFile later takes the extension from
    // there.
    write(k("FILE"), AKategorie, AName, 7, "VBLB", bytes, QFileInfo(AFileName).fileName(), true);
}

QString TZLOptions::ReadDBString(const QString &AKategorie, const QString &AName, const QString &ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VS", &found);
    return found ? v.toString() : ADefaultValue;
}
int TZLOptions::ReadDBInteger(const QString &AKategorie, const QString &AName, int ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VI", &found);
    return found ? v.toInt() : ADefaultValue;
}
bool TZLOptions::ReadDBBool(const QString &AKategorie, const QString &AName, bool ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VB", &found);
    // Going through toInt accepts a column delivered as a number as well as a real boolean, since
    // true converts to 1.
    return found ? v.toInt() != 0 : ADefaultValue;
}
double TZLOptions::ReadDBFloat(const QString &AKategorie, const QString &AName, double ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VF", &found);
    return found ? v.toDouble() : ADefaultValue;
}
QDateTime TZLOptions::ReadDBDateTime(const QString &AKategorie, const QString &AName, const QDateTime &ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VDT", &found);
    return found ? v.toDateTime() : ADefaultValue;
}
QString TZLOptions::ReadDBTXT(const QString &AKategorie, const QString &AName, const QString &ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VTXT", &found);
    return found ? v.toString() : ADefaultValue;
}
QString TZLOptions::ReadDBBLB(const QString &AKategorie, const QString &AName, const QString &ADefaultValue)
{
    bool found = false;
    const QVariant v = read(AKategorie, AName, "VBLB", &found);
    return found ? QString::fromUtf8(v.toByteArray()) : ADefaultValue;
}
// There is no default here: a missing setting and one stored without bytes both give an empty
// array.
QByteArray TZLOptions::ReadDBBytes(const QString &AKategorie, const QString &AName)
{
    bool found = false;
    return read(AKategorie, AName, "VBLB", &found).toByteArray();
}

// Writes a stored blob to a file in ADirName and returns its full path, or an empty string when
// any step fails. AFileName supplies the base name and the stored name the extension: "Logo.bmp"
// with "bild.png" stored gives "Logo.png". An empty AFileName takes both from the stored name.
QString TZLOptions::ReadDBBLBToFile(const QString &AKategorie, const QString &AName, const QString &AFileName,
                                    const QString &ADirName)
{
    if (!gate())
        return QString();
    db::Rows q = dmData->DB().query(
        QStringLiteral("SELECT VS, VBLB FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name ORDER BY ID"),
        keyParams(AKategorie, AName));
    if (!q.next())
        return QString();
    // The stored name may come from an exchange file: keep a plain base name and a short extension only.
    static const QRegularExpression safeExt(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    // Backslashes are turned round so that a Windows path is split on every platform:
    // "C:\bilder\logo.png" gives the base "logo" and the extension "png".
    const QFileInfo stored(q.value(0).toString().replace(QLatin1Char('\\'), QLatin1Char('/')));
    QString ext = stored.suffix();
    // A refused extension is not replaced: "backup" has six letters, so the file is written
    // without any.
    if (!safeExt.match(ext).hasMatch())
        ext.clear();
    QString base = QFileInfo(AFileName).completeBaseName();
    if (AFileName.isEmpty())
        base = stored.completeBaseName();
    // Path separators and the characters Windows forbids go first, leading dots after them,
    // because removing a character can bring a dot to the front: the base "*.plan" becomes ".plan"
    // and then "plan". If nothing is left, the method gives up before it creates a directory.
    base.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")));
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        return QString();
    QDir dir(ADirName);
    if (!dir.exists() && !ForceDirectoriesSafe(ADirName))
        return QString();
    const QString path = dir.absoluteFilePath(ext.isEmpty() ? base : base + QLatin1Char('.') + ext);
    os::PrivateFile out(path);
    const QByteArray bytes = q.value(1).toByteArray();
    // A short write counts as a failure, and the path is returned only once commit() has
    // succeeded.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QString();
    return path;
}

// Returns -1 when there is no row, which write() takes as the sign to insert. A preloaded category
// is answered from FVorab alone; otherwise the database must be open, as gate() is not asked.
int TZLOptions::GetIDFromName(const QString &AKategorie, const QString &AName)
{
    if (const auto kategorie = FVorab.constFind(AKategorie); kategorie != FVorab.cend()) {
        const auto zeile = kategorie->constFind(AName);
        return zeile == kategorie->cend() ? -1 : zeile->value(QByteArrayLiteral("ID"), -1).toInt();
    }
    return dmData->DB()
        .scalar(QStringLiteral("SELECT ID FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name ORDER BY ID"),
                keyParams(AKategorie, AName), -1)
        .toInt();
}

// Removes every row with this key, duplicates included. The result is true even if there was none.
bool TZLOptions::DeleteEinstellung(const QString &AKategorie, const QString &AName)
{
    FVorab.clear();
    dmData->DB().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name"),
                      keyParams(AKategorie, AName));
    return true;
}

// The marker "<ALLE>" empties the whole table, settings and pick lists alike. The result is the
// number of deleted rows.
int TZLOptions::DeleteEinstellungenKategorie(const QString &AKategorie)
{
    FVorab.clear();
    if (AKategorie == QLatin1String("<ALLE>"))
        return dmData->DB().exec(QStringLiteral("DELETE FROM Einstellungen"));
    return dmData->DB().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"),
                             {{k("Kategorie"), AKategorie}});
}

int TZLOptions::CountEinstellungenKategorie(const QString &AKategorie)
{
    if (AKategorie == QLatin1String("<ALLE>"))
        return dmData->DB().scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Einstellungen"), {}, 0).toInt();
    // Both sides are put in upper case, so rows filed under "Staat" count for "STAAT" too.
    return dmData->DB()
        .scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Einstellungen WHERE UPPER(Kategorie) = :Kategorie"),
                {{k("Kategorie"), AKategorie.toUpper()}}, 0)
        .toInt();
}

// Turns a code into its label. A code without a row is returned as it is, so a display still has
// something to show.
QString TZLOptions::GetBezeichnungFromName(const QString &AKategorie, const QString &AName)
{
    const QVariant v = dmData->DB().scalar(
        QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = :Kategorie AND Name = :Name ORDER BY POS, ID"),
        keyParams(AKategorie, AName));
    return v.isValid() ? v.toString() : AName;
}

// The way back from label to code. If two codes share a label, the lower POS wins, then the name,
// so the result need not be the code the label came from.
QString TZLOptions::GetNameFromBezeichnung(const QString &AKategorie, const QString &ABezeichnung)
{
    const QVariant v = dmData->DB().scalar(
        QStringLiteral("SELECT Name FROM Einstellungen WHERE Kategorie = :Kategorie AND VS = :VS ORDER BY POS, Name"),
        {{k("Kategorie"), AKategorie}, {k("VS"), ABezeichnung}});
    return v.isValid() ? v.toString() : ABezeichnung;
}

namespace {

// Callers fetch by column number: 1 is the code, 2 the label. Entries with the same POS follow in
// German alphabetical order, as the database dialect expresses it.
db::Rows listQuery(const QString &kategorie)
{
    return dmData->DB().query(
        QStringLiteral("SELECT POS, Name, VS FROM Einstellungen WHERE Kategorie = :Kategorie ORDER BY POS, ") +
            dmData->DB().dialect().germanOrder(QStringLiteral("Name")),
        {{k("Kategorie"), kategorie}});
}

}  // namespace

bool TZLOptions::AuswahldatenSetStringsKZ(QStringList &AStrings, const QString &AKategorie, const QString &ALeerString)
{
    AStrings.clear();
    db::Rows q = listQuery(AKategorie);
    while (q.next())
        AStrings << q.value(1).toString();
    // "<Kein Leerstring>" is a marker for adding no extra entry. Any other text is put in front
    // unless the list already contains it.
    if (ALeerString != QLatin1String("<Kein Leerstring>") && !AStrings.contains(ALeerString))
        AStrings.prepend(ALeerString);
    return true;
}

// The labels come in the same order as the codes of AuswahldatenSetStringsKZ. Where that method
// put an extra entry in front, its indexes are one ahead of these.
bool TZLOptions::AuswahldatenSetStringsName(QStringList &AStrings, const QString &AKategorie, const QString &)
{
    AStrings.clear();
    db::Rows q = listQuery(AKategorie);
    while (q.next())
        AStrings << q.value(2).toString();
    return true;
}

// Gives lines such as "EV=evangelisch", the form that AuswahldatenImportFromStringList takes apart
// again.
bool TZLOptions::AuswahldatenSetStringsKZName(QStringList &AStrings, const QString &AKategorie, const QString &)
{
    AStrings.clear();
    db::Rows q = listQuery(AKategorie);
    while (q.next())
        AStrings << q.value(1).toString() + QLatin1Char('=') + q.value(2).toString();
    return true;
}

// Splits "ev;evangelisch;3" into the code "ev", the label "evangelisch" and the number 3. Missing
// fields become empty, and a third field that is no number becomes 0. The results are set even
// when the line is refused with false.
bool TZLOptions::ParseListLine(const QString &line, int maxLengthKZ, QString *code, QString *label, int *statistik)
{
    const QStringList fields = line.split(QLatin1Char(';'));
    *code = fields.value(0).trimmed();
    if (maxLengthKZ > 0)
        *code = code->left(maxLengthKZ);
    *label = fields.value(1).trimmed();
    *statistik = fields.value(2).trimmed().toInt();
    // A label that repeats the code counts as none, and the line is refused. The code has been
    // shortened by now: with maxLengthKZ 2, "eva;ev" is refused as well.
    if (*label == *code)
        label->clear();
    return !code->isEmpty() && !label->isEmpty();
}

void TZLOptions::AuswahldatenImportFromResTXT(const QString &AResName, const QString &AKategorie, int AMaxLengthKZ)
{
    const QString text = LoadDBResourceText(AResName);
    // Checked before anything is deleted, so a missing resource leaves the present entries in
    // place.
    if (text.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Vorgabeliste %1 fehlt").arg(AResName));
    db::Connection &c = dmData->DB();
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"), {{k("Kategorie"), AKategorie}});
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (int i = 0; i < lines.size(); ++i) {
        QString code, label;
        int statistik = 0;
        if (!ParseListLine(lines.at(i), AMaxLengthKZ, &code, &label, &statistik))
            continue;
        // An entry the database refuses is skipped; the list and the opening go on.
        db::Savepoint entry(c);
        // On some database systems a failed statement blocks the rest of its transaction until it
        // is rolled back to a savepoint, so catching the error alone would not be enough.
        try {
            c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, POS) "
                                  "VALUES (:Kategorie, :Name, :VS, :Aktiv, :Statistik, :Pos)"),
                   {{k("Kategorie"), AKategorie}, {k("Name"), code}, {k("VS"), label}, {k("Aktiv"), true},
                    {k("Statistik"), statistik}, {k("Pos"), i}});
            entry.release();
        } catch (const db::Error &) {
        }
    }
    tx.commit();
}

// Replaces a category with "code=label" lines. Unlike the import from a resource, it keeps entries
// without a label, and an entry the database refuses ends the whole import.
void TZLOptions::AuswahldatenImportFromStringList(const QStringList &AStringList, const QString &AKategorie,
                                                  int AMaxLengthKZ)
{
    gProg->ShowWaitInfo(QStringLiteral("Auswahldaten einfügen ") + AKategorie);
    try {
        db::Connection &c = dmData->DB();
        db::Transaction tx(c);
        // Runs inside tx, so the old entries and the new ones are exchanged in one transaction.
        DeleteEinstellungenKategorie(AKategorie);
        for (int i = 0; i < AStringList.size(); ++i) {
            QString code = AStringList.at(i).section(QLatin1Char('='), 0, 0).trimmed();
            if (AMaxLengthKZ > 0)
                code = code.left(AMaxLengthKZ);
            // Only the part up to a second equals sign is taken: "EV=evangelisch=x" gives
            // "evangelisch". A line without any equals sign is a code with an empty label.
            QString label = AStringList.at(i).section(QLatin1Char('='), 1, 1).trimmed();
            if (label == code)
                label.clear();
            if (code.isEmpty())
                continue;
            c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, POS) "
                                  "VALUES (:Kategorie, :Name, :VS, :Aktiv, 0, :Pos)"),
                   {{k("Kategorie"), AKategorie}, {k("Name"), code}, {k("VS"), label}, {k("Aktiv"), true}, {k("Pos"), i}});
        }
        tx.commit();
    } catch (...) {
        // The wait notice has to go on this way out too, whatever was thrown; the error itself
        // still reaches the caller.
        gProg->HideWaitInfo();
        throw;
    }
    gProg->HideWaitInfo();
}

void TZLOptions::FillEmptyDefaultLists()
{
    // The categories that hold entries, in one pass over the settings (done at every opening).
    QSet<QString> gefuellt;
    // q ends with the loop, before the imports change the table it reads from.
    for (db::Rows q = dmData->DB().query(QStringLiteral("SELECT DISTINCT UPPER(Kategorie) FROM Einstellungen")); q.next();)
        gefuellt.insert(q.value(0).toString());
    for (const TVorgabeListe &l : VorgabeListen) {
        const QString kategorie = QString::fromLatin1(l.Kategorie);
        // One row is enough for a category to be left alone, so edited lists stay as they are,
        // while a list emptied completely is filled again. The 0 leaves the codes at full length.
        // A missing resource throws, and the lists after it are then not filled.
        if (!gefuellt.contains(kategorie.toUpper()))
            AuswahldatenImportFromResTXT(QString::fromLatin1(l.Resource), kategorie, 0);
    }
}
