// Text-module files: the ".tbs" stream, the SQLite ".zltbs" file, dBase and
// spreadsheet tables and the ";"-separated text file, with the merge rules of
// their import.

#include "reportcards/ZLTextbau.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "reportcards/ZLSQLiteExport.h"
#include "reportcards/ZLTextbauTBS.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Shows the progress of an export in the wait window, now and then.
void progress(int row, const QString &code)
{
    // With a counter that starts at 0 the code is shown for rows 0, 50, 100 and so on; without a
    // gProg object the call does nothing.
    if (gProg && row % 50 == 0)
        gProg->WaitInfoSetText(QStringLiteral("Textbaustein ") + code);
}

// Looks the column up by name on each call. A column the result lacks reads as an empty string,
// which toInt() turns into 0, so the importers and exporters need no check of their own for
// missing columns.
QString valueOf(const db::Rows &q, const QString &column)
{
    const int i = q.record().indexOf(column);
    return i < 0 ? QString() : q.value(i).toString();
}

}  // namespace

// Common last step of the four importers, which hand over modules with collection, group and
// Fachbereich already settled. Returns the number of different rows stored, which can be smaller
// than the number of modules in the list.
int TZLTextbausteine::storeImported(const QList<TZLTextbaustein> &modules)
{
    // One transaction for the whole file: a failing row leaves the collection as it was.
    int n = 0;
    // Both lists speak of one import only, so they are emptied before the first module is looked
    // at; ZuLang is filled again in the loop below.
    NichtUebernommen.clear();
    ZuLang.clear();
    // Declared before the merge index and the progress object, so on an exception those two are
    // destroyed first and the transaction last.
    db::Transaction tx(DB());
    const MergeIndexScope merge(*this);
    TZLFortschritt lauf(QStringLiteral("Textbausteine importieren"), modules.size());
    // Codes match without regard to letter case, so two modules of the file that
    // differ only in case end in one row: the count is of the rows stored.
    QSet<int> gespeichert;
    // A text longer than its column holds is never stored, on every engine alike:
    // the module is left out and named in one sentence, the others are stored.
    const db::TableDef *def = TableDefinition(QStringLiteral("Textbausteine"));
    // Gives the column's size if the value is too long for it and 0 if it fits. A missing table
    // definition, an unknown column, another type than VarChar or a size of 0 all mean no limit.
    // For a size of 40, a value of 41 characters gives 40 and one of exactly 40 gives 0.
    const auto zuLang = [def](const char *spalte, const QString &wert) {
        const db::ColumnDef *c = def ? def->column(QLatin1String(spalte)) : nullptr;
        return c && c->type == db::ColumnType::VarChar && c->size > 0 && wert.size() > c->size ? c->size : 0;
    };
    int nummer = 0;
    // Each module is copied, because the list is const and SammlungID may be changed further down.
    for (TZLTextbaustein m : modules) {
        // A stop takes the whole file back with the transaction.
        if (!lauf.Schritt())
            throw db::Error(db::ErrorCode::Cancelled, QStringLiteral("Abgebrochen"));
        // Counted before the check for an empty text, so a skipped module keeps its place: after
        // an empty second module the next one is still number 3 in a message.
        ++nummer;
        if (m.Text.isEmpty())
            continue;
        // The pointers lead into the local copy m and are valid for this pass of the loop only.
        // The names are those of the database columns and also appear in the message to the user.
        const std::pair<const char *, const QString *> felder[] = {
            {"KZ", &m.Code}, {"Fachbereich", &m.Bereich}, {"Format", &m.Format}};
        // Stops at the first field that is too long, so a module with several such fields still
        // gives a single sentence in ZuLang.
        const auto *lang = std::find_if(std::begin(felder), std::end(felder),
                                        [&](const auto &f) { return zuLang(f.first, *f.second) > 0; });
        if (lang != std::end(felder)) {
            ZuLang << QStringLiteral("Textbaustein %1 der Datei wurde nicht eingelesen, weil der Eintrag in der Spalte "
                                     "\"%2\" länger ist als die %3 Zeichen, die dort Platz haben.")
                          .arg(nummer)
                          .arg(QLatin1String(lang->first))
                          .arg(zuLang(lang->first, *lang->second));
            continue;
        }
        // Has to come before findForMerge, which searches within the collection given by this
        // number.
        if (m.SammlungID <= 0)
            m.SammlungID = 1;
        // findForMerge gets collection, code and text, and its result tells storeRecord which row
        // the module belongs to. A negative id is not counted, and the loop goes on with the next
        // module.
        if (const int id = storeRecord(m, findForMerge(m.SammlungID, m.Code, m.Text)); id >= 0)
            gespeichert.insert(id);
    }
    n = int(gespeichert.size());
    // Nothing after this line can fail any more; an exception thrown earlier leaves the block
    // without a commit.
    tx.commit();
    return n;
}

// Reads a module stream and stores it in one collection. A file that does not exist gives 0, while
// one that cannot be opened throws TBSFormatError. The collection and group come from the
// arguments alone; the Fachbereich of the stream stays unless the caller passes one.
int TZLTextbausteine::ImportTBS(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    QFile file(aFilename);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        throw TBSFormatError(QStringLiteral("Die Datei kann nicht gelesen werden: ") + file.errorString());
    // The whole stream is read before anything is stored: a broken file stores nothing.
    QList<TZLTextbaustein> modules = tbs::read(file);
    for (TZLTextbaustein &m : modules) {
        if (!aFachbereich.isEmpty())
            m.Bereich = aFachbereich;
        // Unlike the SQLite and dBase imports, no number from the file is considered: an argument
        // of 0 puts the modules into collection 1 and into group 0.
        m.SammlungID = aSammlungID > 0 ? aSammlungID : 1;
        m.GruppeID = aGruppeID > 0 ? aGruppeID : 0;
        m.GruppeVon = m.GruppeBis = 0;
    }
    return storeImported(modules);
}

// Reads the table "Textbausteine" of another SQLite file. A cancelled password, a rejected file or
// a missing table ends in 0 before storeImported is reached, so the own database is not changed by
// it.
int TZLTextbausteine::ImportSQLite(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    if (!QFileInfo::exists(aFilename))
        return 0;
    std::unique_ptr<db::Connection> file;
    // The answer has three forms: the cancel marker, an empty string for a file to be opened
    // without a key, or the password. The marker is compared first, so that it never reaches the
    // opening code as if it were a password.
    const QString password = OpenSQLiteWithPassword(aFilename);
    if (password == QLatin1String(CancelPassword))
        return 0;
    if (password.isEmpty())
        file = db::Connection::openPlainFile(aFilename, true);
    else
        file = db::Connection::openFile(aFilename, db::KeyRequest{{password}, {}}, true);
    // A file from outside: nothing in it may run on reading, and a text-module
    // collection far beyond any school's is not read.
    QString problem = db::foreignSchemaProblem(*file, file->tables());
    // The size is looked at only if the schema gave no problem, and both checks come before the
    // SELECT. A schema problem is wrapped into a sentence here, while the size problem is shown as
    // it was returned. The shift is done in qint64 and yields 8388608.
    problem = problem.isEmpty()
                  ? db::foreignSizeProblem(*file, {QStringLiteral("Textbausteine")}, {500'000, qint64(8) << 20})
                  : QStringLiteral("Die Datei wird nicht gelesen: ") + problem + QLatin1Char('.');
    if (!problem.isEmpty()) {
        ShowMessageDialog(nullptr, QStringLiteral("Einlesen nicht möglich"), MsgText(problem), QStringLiteral("W"));
        return 0;
    }
    if (!file->tableExists(QStringLiteral("Textbausteine"))) {
        ShowMessageDialog(nullptr, QStringLiteral("Hinweis"),
                          QStringLiteral("Die Datei \"") + MsgText(aFilename) +
                              QStringLiteral("\" enthält keine verwendbaren Textbausteine."),
                          QStringLiteral("I"));
        return 0;
    }
    // All columns are requested instead of a list of names, so a file without, for example,
    // "Format" can still be read: valueOf then returns an empty string.
    db::Rows rows = file->query(QStringLiteral("SELECT * FROM Textbausteine"));
    QList<TZLTextbaustein> modules;
    while (rows.next()) {
        TZLTextbaustein m;
        m.Text = valueOf(rows, QStringLiteral("Text"));
        // Only the text is required here. A row without a code is kept, unlike in the dBase and
        // spreadsheet imports.
        if (m.Text.isEmpty())
            continue;
        m.Code = valueOf(rows, QStringLiteral("KZ"));
        m.Format = valueOf(rows, QStringLiteral("Format"));
        m.Wertung = valueOf(rows, QStringLiteral("Wertung")).toInt();
        // The argument goes before the row's own number, and 1 is the last resort. With argument 2
        // a row of collection 3 goes to 2; with argument 0 it stays in 3; with argument 0 and an
        // empty value it goes to 1.
        m.SammlungID = aSammlungID > 0 ? aSammlungID : valueOf(rows, QStringLiteral("SammlungID")).toInt();
        if (m.SammlungID <= 0)
            m.SammlungID = 1;
        // The same precedence as for the collection, but without a last resort: a row without a
        // group keeps 0.
        m.GruppeID = aGruppeID > 0 ? aGruppeID : valueOf(rows, QStringLiteral("GruppeID")).toInt();
        m.Bereich = !aFachbereich.isEmpty() ? aFachbereich : valueOf(rows, QStringLiteral("Fachbereich"));
        modules << m;
    }
    return storeImported(modules);
}

// Reads a dBase table whose columns are found by name, so their order in the file does not matter.
// A missing file gives 0; an unreadable one, or one without the two required fields, throws before
// anything is stored.
int TZLTextbausteine::ImportDBF(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    if (!QFileInfo::exists(aFilename))
        return 0;
    formats::DbfTable table;
    QString error;
    if (!formats::readDbf(aFilename, table, &error))
        throw TBSFormatError(error);
    // Field names fit ten characters; files written by other programs use the long names.
    auto spalte = [&table](std::initializer_list<const char *> namen) {
        // The names are tried in the order given and the first one present wins. The second names
        // "Sammlung", "Gruppe" and "Fachbereic" are the ones ExportDBF writes, so its files can be
        // read back.
        for (const char *n : namen) {
            const int i = table.fieldIndex(QLatin1String(n));
            if (i >= 0)
                return i;
        }
        return -1;
    };
    const int kz = spalte({"KZ"});
    const int text = spalte({"Text"});
    const int sammlung = spalte({"SammlungID", "Sammlung"});
    const int gruppe = spalte({"GruppeID", "Gruppe"});
    const int bereich = spalte({"Fachbereich", "Fachbereic"});
    const int wertung = spalte({"Wertung"});
    // The other fields may be missing: their index stays -1, and wert turns that into an empty
    // string.
    if (kz < 0 || text < 0)
        throw TBSFormatError(QStringLiteral("Die Tabelle hat keine Felder \"KZ\" und \"Text\"."));
    QList<TZLTextbaustein> modules;
    for (const QStringList &row : std::as_const(table.rows)) {
        // QStringList::value returns an empty string for a position past the end, so a row with
        // fewer cells than the header does no harm.
        auto wert = [&row](int i) { return i < 0 ? QString() : row.value(i); };
        TZLTextbaustein m;
        m.Text = wert(text);
        m.Code = wert(kz);
        if (m.Text.isEmpty() || m.Code.isEmpty())
            continue;
        m.Wertung = wert(wertung).toInt();
        // An empty or non-numeric cell converts to 0, which the next check raises to collection 1.
        m.SammlungID = aSammlungID > 0 ? aSammlungID : wert(sammlung).toInt();
        if (m.SammlungID <= 0)
            m.SammlungID = 1;
        m.GruppeID = aGruppeID > 0 ? aGruppeID : wert(gruppe).toInt();
        m.Bereich = !aFachbereich.isEmpty() ? aFachbereich : wert(bereich);
        modules << m;
    }
    return storeImported(modules);
}

// Reads the sheet "Textbausteine", the name ExportXLS writes too. Collection and group are not
// looked for in the sheet; they come from the arguments, with 1 and 0 as the values for "not
// given".
int TZLTextbausteine::ImportXLS(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    if (!QFileInfo::exists(aFilename))
        return 0;
    formats::SheetRows rows;
    QString error;
    if (!formats::readSheet(aFilename, QStringLiteral("Textbausteine"), rows, &error))
        throw TBSFormatError(error);
    // Each column by its exact header; of two equal headers the rightmost counts.
    auto spalte = [&rows](const char *name) {
        // For an empty sheet value(0) is an empty list, so each column comes out as -1 and the
        // check for "KZ" and "Text" throws, where at(0) would have no element to return. The
        // comparison minds letter case: "Kz" is not found.
        const QStringList kopf = rows.value(0);
        for (int i = int(kopf.size()) - 1; i >= 0; --i)
            if (kopf.at(i).trimmed() == QLatin1String(name))
                return i;
        return -1;
    };
    const int kz = spalte("KZ");
    const int text = spalte("Text");
    const int bereich = spalte("Fachbereich");
    const int wertung = spalte("Wertung");
    if (kz < 0 || text < 0)
        throw TBSFormatError(QStringLiteral("Die Tabelle \"Textbausteine\" hat keine Spalten \"KZ\" und \"Text\"."));
    QList<TZLTextbaustein> modules;
    // Row 0 holds the headers, so the modules start at row 1.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        auto wert = [&row](int i) { return i < 0 ? QString() : row.value(i).trimmed(); };
        TZLTextbaustein m;
        m.Code = wert(kz);
        m.Text = wert(text);
        // The cells were trimmed before, so a code or text of blanks only counts as empty and the
        // row is left out.
        if (m.Code.isEmpty() || m.Text.isEmpty())
            continue;
        m.Wertung = wert(wertung).toInt(); // not a number: 0
        m.SammlungID = aSammlungID > 0 ? aSammlungID : 1;
        m.GruppeID = aGruppeID > 0 ? aGruppeID : 0;
        m.Bereich = !aFachbereich.isEmpty() ? aFachbereich : wert(bereich);
        modules << m;
    }
    return storeImported(modules);
}

// ------------------------------------------------------------------ export

int TZLTextbausteine::ExportTo(const QString &file, const Auswahl &auswahl, QStringList *notInAnsi)
{
    // The exporters walk this result once, from its start. The file type follows from the suffix
    // in capitals, so "a.tbs" and "a.TBS" are treated alike, and a suffix not named below, or
    // none, leads to the SQLite file. Only the CSV and dBase writers get notInAnsi, since they
    // convert to an 8-bit code page.
    db::Rows rows = ModulListe(auswahl);
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == QLatin1String("TBS"))
        return ExportTBS(rows, file);
    if (ext == QLatin1String("CSV") || ext == QLatin1String("TXT"))
        return ExportCSV(rows, file, notInAnsi);
    if (ext == QLatin1String("DBF"))
        return ExportDBF(rows, file, notInAnsi);
    if (ext == QLatin1String("XLSX") || ext == QLatin1String("XLS"))
        return ExportXLS(rows, file);
    return ExportSQLite(rows, file);
}

namespace {

// Turns a failed commit into the exception the exporters also use for their other errors, so a
// caller never gets a count for a file that was not completed.
void commitSaveFile(os::PrivateFile &out)
{
    if (!out.commit())
        throw TBSFormatError(out.errorString());
}

}  // namespace

// Collects all rows before the file is touched, so an empty selection returns 0 and creates
// neither folder nor file. Collection, group and format are not set on the modules written.
int TZLTextbausteine::ExportTBS(db::Rows &rows, const QString &file)
{
    QList<TZLTextbaustein> modules;
    while (rows.next()) {
        TZLTextbaustein m;
        m.Code = valueOf(rows, QStringLiteral("KZ"));
        m.Text = valueOf(rows, QStringLiteral("Text"));
        m.Bereich = valueOf(rows, QStringLiteral("Fachbereich"));
        m.Wertung = valueOf(rows, QStringLiteral("Wertung")).toInt();
        modules << m;
    }
    if (modules.isEmpty())
        return 0;
    QDir().mkpath(QFileInfo(file).absolutePath());
    os::PrivateFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw TBSFormatError(out.errorString());
    tbs::write(out, modules);
    commitSaveFile(out);
    // Modules whose Fachbereich is "*DEL*" are written like the others but not counted: three
    // modules with one of them give 2.
    int n = 0;
    for (const TZLTextbaustein &m : modules)
        n += m.Bereich == QLatin1String("*DEL*") ? 0 : 1;
    return n;
}

// Writes the rows through a callback that receives the open target connection. The callback counts
// in n, which it holds by reference, and the count is returned only if the helper reports success.
// The table is created even if the selection is empty.
int TZLTextbausteine::ExportSQLite(db::Rows &rows, const QString &file)
{
    int n = 0;
    const bool ersetzt = ZLSQLiteExportSchreiben(file, [&](db::Connection &out) {
        out.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"Textbausteine\" (\"ID\" INTEGER PRIMARY KEY, \"M\" BOOLEAN, "
            "\"SammlungID\" INTEGER, \"GruppeID\" INTEGER, \"Nummer\" INTEGER, \"Fachbereich\" VARCHAR(100), "
            "\"Text\" TEXT, \"KZ\" VARCHAR(40), \"Format\" VARCHAR(8), \"Wertung\" INTEGER)"));
        while (rows.next()) {
            progress(n, valueOf(rows, QStringLiteral("KZ")));
            // "ID" and "M" are left out on purpose of the column list: SQLite assigns a new ID to
            // an INTEGER PRIMARY KEY, and "M" stays NULL. The IDs of the school database therefore
            // do not appear in the file.
            out.exec(QStringLiteral("INSERT INTO \"Textbausteine\" (\"SammlungID\", \"GruppeID\", \"Nummer\", \"KZ\", "
                                    "\"Text\", \"Format\", \"Fachbereich\", \"Wertung\") VALUES (:SammlungID, "
                                    ":GruppeID, :Nummer, :KZ, :Text, :Format, :Fachbereich, :Wertung)"),
                     {{QStringLiteral("SammlungID"), valueOf(rows, QStringLiteral("SammlungID")).toInt()},
                      {QStringLiteral("GruppeID"), valueOf(rows, QStringLiteral("GruppeID")).toInt()},
                      {QStringLiteral("Nummer"), valueOf(rows, QStringLiteral("Nummer")).toInt()},
                      {QStringLiteral("KZ"), valueOf(rows, QStringLiteral("KZ"))},
                      {QStringLiteral("Text"), valueOf(rows, QStringLiteral("Text"))},
                      {QStringLiteral("Format"), valueOf(rows, QStringLiteral("Format"))},
                      {QStringLiteral("Fachbereich"), valueOf(rows, QStringLiteral("Fachbereich"))},
                      {QStringLiteral("Wertung"), valueOf(rows, QStringLiteral("Wertung")).toInt()}});
            ++n;
        }
    });
    if (!ersetzt)
        throw TBSFormatError(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + file);
    return n;
}

// Writes four columns in Windows-1252. An empty selection still produces a file with the header
// line, and the header is not part of the returned count.
int TZLTextbausteine::ExportCSV(db::Rows &rows, const QString &file, QStringList *notInAnsi)
{
    // Values are written without quotes, so a separator inside one would shift the columns: "a;b"
    // becomes "a,b".
    auto cell = [](QString v) {
        v.replace(QLatin1Char(';'), QLatin1Char(','));
        // A line break inside a value would split the row: it is written as "#", the program's own line break.
        v.replace(QStringLiteral("\r\n"), QStringLiteral("#"));
        // Only single breaks are left by now, because the pair was replaced first. "x\r\ny" thus
        // becomes "x#y"; in the other order it would become "x##y".
        v.replace(QLatin1Char('\r'), QLatin1Char('#'));
        v.replace(QLatin1Char('\n'), QLatin1Char('#'));
        return v;
    };
    QStringList lines{QString::fromUtf8("Kürzel;Text;Gruppe;Wertung")};
    int n = 0;
    while (rows.next()) {
        const QString code = valueOf(rows, QStringLiteral("KZ"));
        const QString line = QStringList{cell(code), cell(valueOf(rows, QStringLiteral("Text"))),
                                         cell(valueOf(rows, QStringLiteral("Fachbereich"))),
                                         QString::number(valueOf(rows, QStringLiteral("Wertung")).toInt())}
                                 .join(QLatin1Char(';'));
        bool lossless = true;
        // The converted bytes are dropped here, only the flag is of interest. Testing line by line
        // lets the code of the module be named; the row is written in either case, and the
        // conversion that counts is done on the whole text below.
        formats::toWindows1252(line, &lossless);
        if (!lossless && notInAnsi)
            *notInAnsi << code;
        lines << line;
        ++n;
    }
    os::PrivateFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw TBSFormatError(out.errorString());
    out.write(formats::toWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    commitSaveFile(out);
    return n;
}

// Collects the whole table in memory and writes it in one go; without rows it returns 0 and no
// file is made.
int TZLTextbausteine::ExportDBF(db::Rows &rows, const QString &file, QStringList *notInAnsi)
{
    formats::DbfTable table;
    // Names fit the ten characters of the format; the code is as wide as in the school database.
    table.fields = {{QStringLiteral("M"), 'L', 1, 0},           {QStringLiteral("Sammlung"), 'N', 11, 0},
                    {QStringLiteral("Gruppe"), 'N', 11, 0},     {QStringLiteral("Nummer"), 'N', 11, 0},
                    {QStringLiteral("Fachbereic"), 'C', 100, 0}, {QStringLiteral("KZ"), 'C', 40, 0},
                    {QStringLiteral("Wertung"), 'N', 11, 0},    {QStringLiteral("Titel"), 'C', 200, 0},
                    {QStringLiteral("Text"), 'M', 10, 0}};
    while (rows.next()) {
        const QString code = valueOf(rows, QStringLiteral("KZ"));
        const QString text = valueOf(rows, QStringLiteral("Text"));
        const QString bereich = valueOf(rows, QStringLiteral("Fachbereich"));
        bool lossless = true;
        // One test covers the three text fields, so a module is listed at most once. The code page
        // is 850 here, not the Windows-1252 of the CSV file, so the two exports can report
        // different modules for the same selection.
        formats::toCodepage850(code + bereich + text, &lossless);
        if (!lossless && notInAnsi)
            *notInAnsi << code;
        const QVariant mark = rows.value(rows.record().indexOf(QStringLiteral("M")));
        // The values must stand in the order of table.fields, nine of each; the link between them
        // is the position alone. "Titel" is left empty for each row.
        table.rows << QStringList{mark.toBool() ? QStringLiteral("T") : QStringLiteral("F"),
                                  QString::number(valueOf(rows, QStringLiteral("SammlungID")).toInt()),
                                  QString::number(valueOf(rows, QStringLiteral("GruppeID")).toInt()),
                                  QString::number(valueOf(rows, QStringLiteral("Nummer")).toInt()),
                                  bereich,
                                  code,
                                  QString::number(valueOf(rows, QStringLiteral("Wertung")).toInt()),
                                  QString(),
                                  text};
        // Called after the row was appended, so the wait window first changes at the 50th row.
        progress(int(table.rows.size()), code);
    }
    if (table.rows.isEmpty())
        return 0;
    QString error;
    if (!formats::writeDbf(file, table, &error))
        throw TBSFormatError(QStringLiteral("Fehler beim Anlegen der DBF-Datei: ") + error);
    return int(table.rows.size());
}

// Writes the headers that ImportXLS looks for, then one row for each module.
int TZLTextbausteine::ExportXLS(db::Rows &rows, const QString &file)
{
    formats::SheetRows sheet;
    sheet << QStringList{QStringLiteral("KZ"), QStringLiteral("Text"), QStringLiteral("Fachbereich"),
                         QStringLiteral("Wertung")};
    while (rows.next())
        sheet << QStringList{valueOf(rows, QStringLiteral("KZ")), valueOf(rows, QStringLiteral("Text")),
                             valueOf(rows, QStringLiteral("Fachbereich")),
                             QString::number(valueOf(rows, QStringLiteral("Wertung")).toInt())};
    // The header alone makes a size of 1, so less than 2 means no modules. With three modules the
    // size is 4 and the result 3.
    if (sheet.size() < 2)
        return 0;
    QString error;
    if (!formats::writeSheet(file, QStringLiteral("Textbausteine"), sheet, {}, &error))
        throw TBSFormatError(error);
    return int(sheet.size() - 1);
}
