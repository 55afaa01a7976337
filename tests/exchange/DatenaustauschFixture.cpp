/*
 * Builds the data for tests of the exchange file and measures what reading one changes. One group
 * of helpers puts pupils, report cards and grades into a PupilsDB, and klasseMitNoten turns such a
 * school into a file on disk. The other group looks at the result: fields of a stored card, single
 * numbers, log lines, and the grade rows written between two calls of schreibstand. The rows
 * inserted here belong to the first half-year of 2024/2025, which halbjahr sets in the global
 * gSchule.
 */
#include "exchange/DatenaustauschFixture.h"

#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "grades/ZLNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>

using namespace kvtest;

namespace datenaustausch {

// The wait window of a read is gone once the read ends, stopped or not.
bool warteFensterOffen()
{
    // Qt lists hidden top-level windows too, so the name alone is not enough and visibility is
    // checked as well.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmZLWaitInfo") && w->isVisible())
            return true;
    return false;
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets the test programs link to it.
const QString kZ = QStringLiteral("@zeugnis");

SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

// Only the German grade is up to the caller. The empty text and the empty second grade show
// whether a read filled them or left them alone.
QByteArray karte(const QString &note)
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), note).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Note_MA@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("FTG@zeugnis"), QStringLiteral("0")).paragraph();
    return wp::save(doc);
}

// "<fehlt>" keeps a field that is not in the card apart from one that is there but empty.
QString feld(const QByteArray &daten, const QString &name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}

// Writes the row by SQL, past the program's own saving code, and returns its new ID. Class, year
// and half-year are fixed and must stay in step with halbjahr and note.
int zeugnis(PupilsDB &s, int sid, const QString &name, const QString &vorname, const QByteArray &daten,
            bool gesperrt)
{
    return int(s.db().insert(
        QStringLiteral(
            "INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp,"
            " Zeugnisdaten, Ausstellungsdatum, MLock, MDruck) VALUES (:P, :N, :V, '3a', '2024/2025', 1, "
            "'KVZ',"
            " :D, :A, :L, :M)"),
        {{QStringLiteral("P"), sid},
         {QStringLiteral("N"), name},
         {QStringLiteral("V"), vorname},
         {QStringLiteral("D"), daten},
         {QStringLiteral("A"), QDate(2025, 1, 31)},
         {QStringLiteral("L"), gesperrt},
         {QStringLiteral("M"), true}}));
}

// SJ holds the starting year as a number, so 2024 here stands for the "2024/2025" of the cards.
void note(PupilsDB &s, int sid, const char *kz, const char *n)
{
    s.db().exec(
        QStringLiteral(
            "INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:S, 2024, 1, :K, :N)"),
        {{QStringLiteral("S"), sid},
         {QStringLiteral("K"), QString::fromUtf8(kz)},
         {QStringLiteral("N"), QString::fromUtf8(n)}});
}

db::Params geb(int y, int m, int d)
{
    return {{QStringLiteral("Geburtsdatum"), QDate(y, m, d)}};
}

void halbjahr()
{
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
}

// A null result reads as 0, so it looks the same as a count of nothing.
int zahl(db::Connection &c, const QString &sql, const db::Params &p)
{
    return c.scalar(sql, p).toInt();
}

// An exchange file (password "k") with pupils "Kim <name>" of class 3a, born on
// consecutive days, each given his grades by noten.
bool klasseMitNoten(const QString &pfad, std::initializer_list<const char *> namen,
                    const std::function<void(PupilsDB &, int)> &noten)
{
    // This school is separate from the one the test reads into, and it ends with the function; the
    // file at pfad is what remains.
    PupilsDB a(where());
    halbjahr();
    // Becomes the day in March 2015: the first name is born on the 1st, the second on the 2nd.
    // More than 31 names would run into invalid dates.
    int tag = 1;
    for (const char *name : namen)
        noten(a, a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("3a"), geb(2015, 3, tag++)));
    TDatenaustauschExport ex(a.db());
    ex.FKlasse = QStringLiteral("<Alle>");
    ex.Teile.Schuelerdaten = ex.Teile.Einzelnoten = true;
    return ex.WriteExchangeFile(pfad, QStringLiteral("k"));
}

bool dreiMitNoten(const QString &pfad)
{
    return klasseMitNoten(pfad, {"Albers", "Brandt", "Celik"}, [](PupilsDB &a, int id) { note(a, id, "DE", "2"); });
}

// What tells which rows of the grade collection were written: on the server each
// row's version, in a file the engine's count of the rows it changed.
QHash<QString, qint64> schreibstand(db::Connection &c)
{
    QHash<QString, qint64> stand;
    if (c.engine() == db::Engine::PostgreSQL) {
        // In PostgreSQL xmin is the transaction that wrote the current version of a row, so it
        // changes on an update even when the values stay the same.
        for (db::Rows q = c.query(QStringLiteral("SELECT ID, xmin::text FROM Notensammlung")); q.next();)
            stand.insert(q.value(0).toString(), q.value(1).toLongLong());
    } else {
        // SQLite counts changed rows per connection and over all tables. Both states must
        // therefore come from the same connection, with no writes to other tables in between. The
        // empty key marks this kind of state.
        stand.insert(QString(), c.scalar(QStringLiteral("SELECT total_changes()")).toLongLong());
    }
    return stand;
}

// The rows written between two states.
int geschrieben(const QHash<QString, qint64> &vorher, const QHash<QString, qint64> &nachher)
{
    if (nachher.contains(QString()))
        return int(nachher.value(QString()) - vorher.value(QString()));
    int n = 0;
    // A row missing from the earlier state gets -1, which no xmin equals, so new rows count as
    // written. Deleted rows are not seen, since the loop runs over the later state.
    for (auto it = nachher.cbegin(); it != nachher.cend(); ++it)
        if (vorher.value(it.key(), -1) != it.value())
            ++n;
    return n;
}

bool enthaelt(const QStringList &log, const QString &teil)
{
    for (const QString &z : log)
        if (z.contains(teil))
            return true;
    return false;
}

void AustauschTest::cleanup()
{
    // Qt Test calls this after every test function and data row, so a leftover scripted answer
    // cannot reach the next one.
    presenter().clear();
}

} // namespace datenaustausch
