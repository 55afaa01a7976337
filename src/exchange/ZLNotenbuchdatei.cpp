/*
 * Writes password-protected grade-book files from school database queries and opens such files
 * again. NotenbuchSchritte turns the queries into a list of deferred copy steps;
 * NotenbuchdateiSchreiben creates the tables in a new file, then runs the steps in list order
 * inside one transaction and finishes the file only after the commit. The copy steps go through
 * CopyTableRows, which matches source and target columns by name. Failures travel as db::Error and
 * become a result with a title and a message in NotenbuchdateiSchreiben.
 */
#include "exchange/ZLNotenbuchdatei.h"

#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

// Stays outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void notenbuchRessourcen()
{
    Q_INIT_RESOURCE(kv_notenbuch);
}

namespace {

// Declared types that hold text: a memo of the school database kept as bytes is stored as its text.
bool textSpalte(const QString &typ)
{
    // Declared types are matched in any letter case and with a length, so "Varchar(50)" counts as
    // text; TXT must be the whole type.
    const QString t = typ.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t == QLatin1String("TXT");
}

// The title doubles as the error heading when the step fails: "Fächerliste" gives "Fehler beim
// Export der Fächerliste". The umlauts are why the argument is read as UTF-8.
QString schritt(const char *was)
{
    return QStringLiteral("Fehler beim Export der ") + QString::fromUtf8(was);
}

} // namespace

// Also the list of permitted targets in CopyTableRows, so a new table must be entered here before
// rows can be copied into it.
QStringList NotenbuchTabellen()
{
    return {notenbuch::Schueler,  notenbuch::Notensammlung, notenbuch::Textbausteine, notenbuch::Formulare,
            notenbuch::Faecher, notenbuch::Einstellungen, notenbuch::Dokumente};
}

// Empty when the resource cannot be opened; tabellenAnlegen turns that into an error.
QString NotenbuchScript()
{
    notenbuchRessourcen();
    QFile f(QStringLiteral(":/dbdata/SQL_SQLite_NB_CreateTables"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

namespace {

void tabellenAnlegen(db::Connection &datei)
{
    const QString script = NotenbuchScript();
    if (script.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Das Tabellenskript der Notenbuchdatei fehlt."));
    try {
        // The script brings its own BEGIN TRANSACTION ... COMMIT.
        datei.execScript(script);
    } catch (const db::Error &) {
        // A statement failing midway can leave the script's transaction open. An error of the
        // ROLLBACK itself is swallowed so that the caller gets the first one, which the throw
        // below passes on.
        try {
            datei.exec(QStringLiteral("ROLLBACK"));
        } catch (const db::Error &) {
            // nothing was open any more
        }
        throw;
    }
}

} // namespace

std::unique_ptr<db::Connection> CreateGradeBookFile(const QString &fileName, const QString &kennwort)
{
    // Checked before opening, so an empty password fails without touching the file.
    if (kennwort.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Dateikennwort fehlt"));
    std::unique_ptr<db::Connection> c = db::Connection::openFile(fileName, db::KeyRequest{{kennwort}, {}});
    tabellenAnlegen(*c);
    return c;
}

std::unique_ptr<db::Connection> OpenGradeBookFile(const QString &fileName, const QString &kennwort)
{
    if (!QFileInfo(fileName).isFile())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Datei nicht gefunden: %1").arg(fileName));
    std::unique_ptr<db::Connection> c = db::Connection::openFile(fileName, db::KeyRequest{{kennwort}, {}}, true);
    // A file that came back from outside may carry triggers, views or virtual tables
    // that would run on reading; those are refused. Plain tables the grade-book app
    // keeps for itself are harmless and never read.
    QStringList tabellen = NotenbuchTabellen();
    db::Rows q = c->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    while (q.next())
        tabellen << q.value(0).toString();
    // Ends the read before the checks use the same connection.
    q.finish();
    db::checkForeignSchema(*c, tabellen);
    db::checkForeignSizes(*c, NotenbuchTabellen());
    return c;
}

// The target's columns decide what is copied: a source column unknown there is ignored, a target
// column missing from the source gets NULL. Returns the sum of what the inserts report, 0 for an
// empty selection.
int CopyTableRows(db::Rows &auswahl, db::Connection &datei, const QString &tabelle)
{
    // The table name is joined into the SQL text, where it cannot be bound as a value, so only
    // known names may pass.
    if (!NotenbuchTabellen().contains(tabelle))
        throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Tabelle %1").arg(tabelle));
    struct Spalte {
        QString name;
        bool text;
    };
    QList<Spalte> spalten;
    {
        // Fields 1 and 2 of table_info are the column's name and declared type. The inner block
        // ends this query before the inserts begin.
        db::Rows info = datei.query(QStringLiteral("PRAGMA table_info(") + tabelle + QLatin1Char(')'));
        while (info.next())
            spalten.append({info.value(1).toString(), textSpalte(info.value(2).toString())});
    }
    QStringList namen, marken;
    // Placeholders are numbered, so column names need not be valid parameter names: columns ID and
    // Name give ("ID","Name") VALUES (:p0,:p1).
    for (int i = 0; i < spalten.size(); ++i) {
        namen << QLatin1Char('"') + spalten[i].name + QLatin1Char('"');
        marken << QStringLiteral(":p") + QString::number(i);
    }
    // A repeated ID (a pupil met once per report card of a join) is dropped on purpose.
    const QString sql = QStringLiteral("INSERT OR IGNORE INTO ") + tabelle + QStringLiteral(" (") +
                        namen.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marken.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    int gespeichert = 0;
    // Source position per target column, -1 when absent. Filled from the first row only, since all
    // rows of a query share their columns.
    QList<int> quelle;
    bool erste = true;
    while (auswahl.next()) {
        const QSqlRecord r = auswahl.record();
        if (erste) {
            // QSqlRecord::indexOf takes the first column of a name, without regard to case.
            for (const Spalte &s : std::as_const(spalten))
                quelle << r.indexOf(s.name);
            erste = false;
        }
        db::Params p;
        for (int i = 0; i < spalten.size(); ++i) {
            QVariant v = quelle[i] >= 0 ? r.value(quelle[i]) : QVariant();
            if (v.isNull())
                v = QVariant();
            else if (spalten[i].text && v.typeId() == QMetaType::QByteArray)
                v = QString::fromUtf8(v.toByteArray());
            p.insert(QStringLiteral("p") + QString::number(i), v);
        }
        gespeichert += datei.exec(sql, p);
    }
    return gespeichert;
}

// Reports a db::Error in the result instead of throwing; other exceptions pass through. Anweisung
// names the step that failed, Text carries the database message.
TNotenbuchErgebnis NotenbuchdateiSchreiben(const QString &ziel, const QString &kennwort,
                                           const QList<TNotenbuchSchritt> &schritte)
{
    TNotenbuchErgebnis out;
    const QString anlegen = QStringLiteral("Fehler beim Anlegen der Datei \"") + ziel + QLatin1Char('"');
    if (kennwort.isEmpty()) {
        out.Anweisung = QStringLiteral("Dateikennwort fehlt");
        return out;
    }
    std::unique_ptr<TAustauschDateiNeu> datei;
    try {
        datei = std::make_unique<TAustauschDateiNeu>(ziel, kennwort);
        tabellenAnlegen(datei->DB());
    } catch (const db::Error &e) {
        out.Anweisung = anlegen;
        out.Text = e.message();
        return out; // the temporary file goes with datei
    }
    try {
        // Begins only after the tables exist, because the script runs its own transaction and
        // SQLite does not nest BEGIN.
        db::Transaction tr(datei->DB());
        for (const TNotenbuchSchritt &s : schritte) {
            try {
                s.Ausfuehren(datei->DB());
            } catch (const db::Error &e) {
                out.Anweisung = s.Titel;
                out.Text = e.message();
                return out; // rolled back, and the temporary file removed
            }
            // Handles pending events between steps, while the transaction is still open.
            QCoreApplication::processEvents();
        }
        tr.commit();
    } catch (const db::Error &e) {
        out.Anweisung = anlegen;
        out.Text = e.message();
        return out;
    }
    QString fehler;
    if (!datei->Fertigstellen(&fehler)) {
        out.Anweisung = anlegen;
        out.Text = fehler;
        return out;
    }
    out.Ok = true;
    return out;
}

// Runs no query itself. Each copy step keeps its own SQL and values but only a reference to the
// school connection, which must outlive the returned list.
QList<TNotenbuchSchritt> NotenbuchSchritte(db::Connection &schule, const TNotenbuchAuswahl &auswahl,
                                           const std::function<void(db::Connection &)> &eintraege)
{
    auto kopie = [&schule](const QString &sql, const QVariantMap &werte, const QString &tabelle) {
        return [&schule, sql, werte, tabelle](db::Connection &datei) {
            db::Rows q = schule.query(sql, werte);
            CopyTableRows(q, datei, tabelle);
        };
    };
    QList<TNotenbuchSchritt> out{
        {schritt("Schülerdaten"), kopie(auswahl.SchuelerSQL, auswahl.Werte, notenbuch::Schueler)},
        {schritt("Dokumentensammlung"), kopie(auswahl.DokumenteSQL, auswahl.Werte, notenbuch::Dokumente)}};
    if (eintraege)
        out.append({schritt("Zeugniseinträge"), eintraege});
    out.append({schritt("Fächerliste"), kopie(QStringLiteral("SELECT * FROM Faecher"), {}, notenbuch::Faecher)});
    out.append({schritt("Textbausteinsammlung"),
                kopie(QStringLiteral("SELECT * FROM Textbausteine"), {}, notenbuch::Textbausteine)});
    // NOT IN yields NULL for a row without a Kategorie, so such rows stay out as well.
    out.append({schritt("Einstellungen"),
                kopie(QStringLiteral("SELECT * FROM Einstellungen WHERE Kategorie NOT IN ('PROGRAMM', 'DATEI', "
                                     "'PROTOKOLL')"),
                      {}, notenbuch::Einstellungen)});
    return out;
}

QStringList SchuelerSpaltenWerte(const QString &spalte)
{
    QStringList werte;
    try {
        DistinctFieldValues(QStringLiteral("Schueler"), spalte, werte, QStringLiteral("<kein Leerstring>"), false);
    } catch (const db::Error &) {
        // Drops values already gathered before the failure, so an error gives an empty list rather
        // than part of one.
        werte.clear();
    }
    // A null QString equals an empty one, so this removes both.
    werte.removeAll(QString());
    return werte;
}
