// Text-module files: the ".tbs" stream, the SQLite ".zltbs" file and the
// ";"-separated text file, with the merge rules of their import.

#include "reportcards/ZLTextbau.h"

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/formats/Codepage.h"
#include "reportcards/ZLTextbauTBS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Shows the progress of a file job in the wait window, now and then.
void progress(int row, const QString &code)
{
    if (gProg && row % 50 == 0)
        gProg->WaitInfoSetText(QStringLiteral("Textbaustein ") + code);
}

QString valueOf(const QSqlQuery &q, const QString &column)
{
    const int i = q.record().indexOf(column);
    return i < 0 ? QString() : q.value(i).toString();
}

}  // namespace

int TZLTextbausteine::ImportTBS(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    QFile file(aFilename);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        throw TBSFormatError(QStringLiteral("Die Datei kann nicht gelesen werden: ") + file.errorString());
    // The whole stream is read before anything is stored: a broken file stores nothing.
    const QList<TZLTextbaustein> modules = tbs::read(file);
    int n = 0;
    const TZLTextbaustein saved = ABaustein;
    db::Transaction tx(DB());
    for (const TZLTextbaustein &m : modules) {
        ABaustein.Clear();
        ABaustein.Code = m.Code;
        ABaustein.Text = m.Text;
        ABaustein.Bereich = aFachbereich.isEmpty() ? m.Bereich : aFachbereich;
        ABaustein.Wertung = m.Wertung;
        ABaustein.SammlungID = aSammlungID > 0 ? aSammlungID : 1;
        ABaustein.GruppeID = aGruppeID > 0 ? aGruppeID : 0;
        progress(n, m.Code);
        n += AddTBABaustein();
    }
    tx.commit();
    ABaustein = saved;
    return n;
}

int TZLTextbausteine::ImportSQLite(const QString &aFilename, int aSammlungID, int aGruppeID, const QString &aFachbereich)
{
    if (!QFileInfo::exists(aFilename))
        return 0;
    std::unique_ptr<db::Connection> file;
    const QString password = OpenSQLiteWithPassword(aFilename);
    if (password == QLatin1String(CancelPassword))
        return 0;
    if (password.isEmpty())
        file = db::Connection::openPlainFile(aFilename, true);
    else
        file = db::Connection::openFile(aFilename, db::KeyRequest{{password}, {}}, true);
    if (!file->tableExists(QStringLiteral("Textbausteine"))) {
        ShowMessageDialog(nullptr, QStringLiteral("Hinweis"),
                          QStringLiteral("Die Datei \"") + MsgText(aFilename) +
                              QStringLiteral("\" enthält keine verwendbaren Textbausteine."),
                          QStringLiteral("I"));
        return 0;
    }
    QSqlQuery rows = file->query(QStringLiteral("SELECT * FROM Textbausteine"));
    int n = 0;
    db::Transaction tx(DB());
    while (rows.next()) {
        TZLTextbaustein m;
        m.Text = valueOf(rows, QStringLiteral("Text"));
        if (m.Text.isEmpty())
            continue;
        m.Code = valueOf(rows, QStringLiteral("KZ"));
        m.Format = valueOf(rows, QStringLiteral("Format"));
        m.Wertung = valueOf(rows, QStringLiteral("Wertung")).toInt();
        m.SammlungID = aSammlungID > 0 ? aSammlungID : valueOf(rows, QStringLiteral("SammlungID")).toInt();
        if (m.SammlungID <= 0)
            m.SammlungID = 1;
        m.GruppeID = aGruppeID > 0 ? aGruppeID : valueOf(rows, QStringLiteral("GruppeID")).toInt();
        m.Bereich = !aFachbereich.isEmpty() ? aFachbereich : valueOf(rows, QStringLiteral("Fachbereich"));
        progress(n, m.Code);
        storeRecord(m, findForMerge(m.SammlungID, m.Code, m.Text));
        ++n;
    }
    tx.commit();
    return n;
}

// ------------------------------------------------------------------ export

int TZLTextbausteine::ExportTo(const QString &file, const Auswahl &auswahl, QStringList *notInAnsi)
{
    QSqlQuery rows = ModulListe(auswahl);
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == QLatin1String("TBS"))
        return ExportTBS(rows, file);
    if (ext == QLatin1String("CSV") || ext == QLatin1String("TXT"))
        return ExportCSV(rows, file, notInAnsi);
    return ExportSQLite(rows, file);
}

namespace {

void commitSaveFile(QSaveFile &out)
{
    if (!out.commit())
        throw TBSFormatError(out.errorString());
}

}  // namespace

int TZLTextbausteine::ExportTBS(QSqlQuery &rows, const QString &file)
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
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw TBSFormatError(out.errorString());
    tbs::write(out, modules);
    commitSaveFile(out);
    int n = 0;
    for (const TZLTextbaustein &m : modules)
        n += m.Bereich == QLatin1String("*DEL*") ? 0 : 1;
    return n;
}

int TZLTextbausteine::ExportSQLite(QSqlQuery &rows, const QString &file)
{
    // Written beside the target and moved over it at the end: a failed export leaves no half file.
    const QString temp = file + QStringLiteral(".part");
    QFile::remove(temp);
    int n = 0;
    {
        std::unique_ptr<db::Connection> out = db::Connection::openPlainFile(temp);
        try {
            db::Transaction tx(*out);
            out->exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS \"Textbausteine\" (\"ID\" INTEGER PRIMARY KEY, \"M\" BOOLEAN, "
                "\"SammlungID\" INTEGER, \"GruppeID\" INTEGER, \"Nummer\" INTEGER, \"Fachbereich\" VARCHAR(100), "
                "\"Text\" TEXT, \"KZ\" VARCHAR(40), \"Format\" VARCHAR(8), \"Wertung\" INTEGER)"));
            while (rows.next()) {
                progress(n, valueOf(rows, QStringLiteral("KZ")));
                out->exec(QStringLiteral("INSERT INTO \"Textbausteine\" (\"SammlungID\", \"GruppeID\", \"Nummer\", \"KZ\", "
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
            tx.commit();
        } catch (...) {
            out.reset();
            QFile::remove(temp);
            throw;
        }
    }
    QFile::remove(file);
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        throw TBSFormatError(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + file);
    }
    return n;
}

int TZLTextbausteine::ExportCSV(QSqlQuery &rows, const QString &file, QStringList *notInAnsi)
{
    auto cell = [](QString v) {
        v.replace(QLatin1Char(';'), QLatin1Char(','));
        // A line break inside a value would split the row: it is written as "#", the program's own line break.
        v.replace(QStringLiteral("\r\n"), QStringLiteral("#"));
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
        formats::toWindows1252(line, &lossless);
        if (!lossless && notInAnsi)
            *notInAnsi << code;
        lines << line;
        ++n;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw TBSFormatError(out.errorString());
    out.write(formats::toWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    commitSaveFile(out);
    return n;
}
