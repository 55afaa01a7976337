// The statements behind the everyday views (the main window's report-card sheet and
// class choice, the pupil window's lists, absence sums) run through the engine's query plan on
// a small school with ten half-years of history, on both engines, with and
// without planner statistics: a view that shows one half-year, class or pupil
// must seek its rows in the report-card, absence and document tables, never read
// such a table whole; a class's grade collection seeks its pupils' entries, not the
// whole school's half-year. The internal indexes that make this so are added to an
// existing database by opening and by the repair, without touching a row.

#include "app/fmainGrids.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "lists/FormularPrint.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "records/fSchuelerdaten.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

using kvtest::SchoolDatabase;

namespace {

const QDate kStichtag(2026, 3, 2);

// A statement of a view, the values it is run with, and the tables it must seek in.
struct ViewStatement {
    QString view;
    QString sql;
    db::Params params;
    QStringList sought;
    // Where set: the column every seek of the first sought table must search by.
    QString by;
};

// 24 pupils in 4 classes, ten half-years of report cards, grades and absences.
void fillSmallSchool(db::Connection &c)
{
    TMusterschuleGroesse g;
    g.Klassen = 4;
    g.SchuelerJeKlasse = 6;
    g.Halbjahre = 10;
    g.Zeugnisbytes = 200;
    g.NotenJeHalbjahr = 3;
    g.FehltageJeSchueler = 2;
    g.FehltageJedesHalbjahr = true;
    g.Stichtag = kStichtag;
    FillMusterschule(c, g);
    // Some documents of every pupil, so the document table has the shape of a school's.
    db::Transaction t(c);
    db::Rows pupils = c.query(QStringLiteral("SELECT ID FROM Schueler"));
    while (pupils.next())
        for (int i = 0; i < 3; ++i)
            c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Kategorie, Typ, Bezeichnung, DatumE) "
                                  "VALUES (:P, 'Notiz', 'NOTIZ', 'Notiz', :D)"),
                   {{QStringLiteral("P"), pupils.value(0)}, {QStringLiteral("D"), kStichtag.addDays(-7 * i)}});
    t.commit();
}

QList<ViewStatement> viewStatements(db::Connection &c)
{
    const auto [sj, hj] = SchuljahrHalbjahrOf(kStichtag);
    const int pupil = c.scalar(QStringLiteral("SELECT MIN(ID) FROM Schueler")).toInt();
    const QString klasse = c.scalar(QStringLiteral("SELECT MIN(Klasse) FROM Schueler")).toString();
    const QString zeugnisse = QStringLiteral("Zeugnisse");
    QList<ViewStatement> list;

    // The main window's report-card sheet for each class choice and index setting;
    // one class is sought by its class, not found by walking the half-year's cards.
    TRecordGridModel cards(zeugnisse, ZeugnisGridColumns());
    cards.setConnection(&c);
    const std::pair<const char *, const char *> choices[] = {
        {"<Alle>", ""}, {"<Alle>", "ixName"}, {"<M>", ""}, {"", ""}, {"class", ""}, {"class", "ixGeschlecht"}, {"class", "ixSchuelerNr"}};
    for (const auto &[choice, index] : choices) {
        const bool oneClass = qstrcmp(choice, "class") == 0;
        const QString k = oneClass ? klasse : QString::fromLatin1(choice);
        SetZeugnisAuswahl(cards, sj, hj, k, QString::fromLatin1(index));
        list << ViewStatement{QStringLiteral("report-card sheet '%1' %2").arg(k, QLatin1String(index)), cards.selectSql(),
                              cards.params(), {zeugnisse}, oneClass ? QStringLiteral("Klasse") : QString()};
    }
    list << ViewStatement{QStringLiteral("classes with report cards"), KlassenMitZeugnisSql(),
                          {{QStringLiteral("Schuljahr"), sj}, {QStringLiteral("Halbjahr"), hj}}, {zeugnisse}};

    // (The pupil sheet reads table Schueler, one row per pupil: no history to keep out.)

    // One pupil: report cards, absences of a half-year, their sums, documents.
    const db::Params range{{QStringLiteral("SID"), pupil},
                           {QStringLiteral("ADatum"), kStichtag.addMonths(-6)},
                           {QStringLiteral("EDatum"), kStichtag}};
    list << ViewStatement{QStringLiteral("report cards of a pupil"), SchuelerZeugnisseSql(), {{QStringLiteral("SID"), pupil}}, {zeugnisse}};
    list << ViewStatement{QStringLiteral("absences of a pupil"), SchuelerFehlzeitenSql(), range, {QStringLiteral("Fehlzeiten")}};
    list << ViewStatement{QStringLiteral("absence sums of a pupil"), FehlzeitenSummeSql(), range, {QStringLiteral("Fehlzeiten")}};
    list << ViewStatement{QStringLiteral("documents of a pupil"), SchuelerDokumenteSql(), {{QStringLiteral("PID"), pupil}},
                          {QStringLiteral("Dokumente")}};

    // A class's grade collection, all subjects and one: sought by its pupils, never
    // through the whole school's half-year.
    const int jahr = sj.left(4).toInt();
    for (const TListQuery &q : {SqlNotensammlungSchueler(jahr, hj, QString(), -1, klasse, QString(), 0),
                                SqlNotensammlungEinzelfach(jahr, hj, QStringLiteral("DE"), klasse, QString(), 0)})
        list << ViewStatement{QStringLiteral("grade collection of a class"), q.sql(c.dialect()), q.params(),
                              {QStringLiteral("Notensammlung")}, QStringLiteral("SchuelerID")};
    return list;
}

// The statement with its values written in (the server cannot prepare an EXPLAIN).
QString withLiterals(QString sql, const db::Params &params)
{
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QVariant v = params.value(m.captured(1), params.value(QLatin1Char(':') + m.captured(1)));
        QString literal;
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            literal = QString::number(v.toLongLong());
        else if (v.typeId() == QMetaType::QDate)
            literal = QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
        else
            literal = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        out += sql.mid(from, m.capturedStart() - from) + literal;
        from = m.capturedEnd();
    }
    return out + sql.mid(from);
}

// How the plan reads each table: "seek" (an index searched by a condition) or "scan",
// and under "<table> by" the condition of each index search in it.
using Access = QMultiMap<QString, QString>;

void collectServerNodes(const QJsonObject &node, Access &access, QStringList &lines)
{
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    const QString relation = node.value(QStringLiteral("Relation Name")).toString();
    if (!relation.isEmpty()) {
        // A bitmap heap scan reads only what its index condition found.
        const bool seek = node.contains(QStringLiteral("Index Cond")) || type == QLatin1String("Bitmap Heap Scan");
        access.insert(relation.toLower(), seek ? QStringLiteral("seek") : QStringLiteral("scan"));
        access.insert(relation.toLower() + QStringLiteral(" by"), node.value(QStringLiteral("Index Cond")).toString() +
                                                                     node.value(QStringLiteral("Recheck Cond")).toString());
        lines << type + QStringLiteral(" on ") + relation + QLatin1Char(' ') +
                     node.value(QStringLiteral("Index Name")).toString() + QLatin1Char(' ') +
                     node.value(QStringLiteral("Index Cond")).toString();
    }
    for (const QJsonValue &child : node.value(QStringLiteral("Plans")).toArray())
        collectServerNodes(child.toObject(), access, lines);
}

Access planOf(db::Connection &c, const ViewStatement &s, QStringList &lines)
{
    Access access;
    if (c.engine() == db::Engine::SQLite) {
        static const QRegularExpression step(QStringLiteral("^(SCAN|SEARCH)( TABLE)? (\\w+)"));
        static const QRegularExpression index(QStringLiteral("USING .*INDEX \\w+ \\((.*)\\)"));
        db::Rows q = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
        while (q.next()) {
            const QString detail = q.value(3).toString();
            lines << detail;
            const QRegularExpressionMatch m = step.match(detail);
            if (!m.hasMatch())
                continue;
            access.insert(m.captured(3).toLower(), m.captured(1) == QLatin1String("SEARCH") ? QStringLiteral("seek")
                                                                                              : QStringLiteral("scan"));
            access.insert(m.captured(3).toLower() + QStringLiteral(" by"), index.match(detail).captured(1));
        }
        return access;
    }
    const QString json = c.scalar(QStringLiteral("EXPLAIN (FORMAT JSON) ") + withLiterals(s.sql, s.params)).toString();
    const QJsonArray plans = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &p : plans)
        collectServerNodes(p.toObject().value(QStringLiteral("Plan")).toObject(), access, lines);
    return access;
}

// The views whose plan reads a table they filter whole, each with its plan.
// A view that names a column must search the table by it in every seek; on SQLite
// only, whose choice follows its rules: the server's follows its cost guesses, which
// on a table this small favour any index (its plan at a school's size: bench_school).
QStringList viewsThatScan(db::Connection &c)
{
    const bool byColumn = c.engine() == db::Engine::SQLite;
    if (c.engine() == db::Engine::PostgreSQL) {
        // A table of a few hundred rows is cheapest read whole; what matters is
        // whether an index could serve the view at all.
        c.exec(QStringLiteral("SET enable_seqscan = off"));
    }
    QStringList failures;
    for (const ViewStatement &s : viewStatements(c)) {
        QStringList lines;
        const Access access = planOf(c, s, lines);
        for (const QString &table : s.sought) {
            const QStringList how = access.values(table.toLower());
            const QStringList by = access.values(table.toLower() + QStringLiteral(" by"));
            const bool otherWay = !s.by.isEmpty() && byColumn && table == s.sought.constFirst() &&
                                  std::any_of(by.cbegin(), by.cend(), [&](const QString &cond) {
                                      return !cond.contains(s.by, Qt::CaseInsensitive);
                                  });
            if (how.isEmpty() || how.contains(QStringLiteral("scan")) || otherWay)
                failures << s.view + QStringLiteral(" reads ") + table + QStringLiteral(": ") + lines.join(QStringLiteral(" | ")) +
                                QStringLiteral("\n    ") + s.sql;
        }
    }
    return failures;
}

// A connection of its own to the (closed) school database.
std::unique_ptr<db::Connection> raw(const SchoolDatabase &school)
{
    if (school.where() == SchoolDatabase::Where::Server)
        return db::Connection::openServer(DBConnection.Login());
    return db::Connection::openFile(school.folder() + QStringLiteral("/Schuldaten.db"), db::KeyRequest{{gProg->DefaultPW}, {}});
}

// The internal indexes: those the table scripts add to the indexes an older version created.
const QStringList kInternal = {QStringLiteral("Zeugnisse_ixHalbjahrSchueler"), QStringLiteral("Zeugnisse_ixHalbjahrKlasseSchueler"),
                               QStringLiteral("Notensammlung_ixSchuelerHalbjahr"), QStringLiteral("Notensammlung_ixHalbjahrFach"),
                               QStringLiteral("Fehlzeiten_ixSchuelerDatum"), QStringLiteral("Dokumente_ixPIDDatum")};

// Every row of the history tables, as text.
QStringList rowsOf(db::Connection &c)
{
    QStringList rows;
    const char *const queries[] = {
        "SELECT ID, SchuelerID, Schuljahr, Halbjahr, Klasse, Name, Zeugnisdaten FROM Zeugnisse ORDER BY ID",
        "SELECT ID, SchuelerID, SJ, HJ, FachKZ, Note FROM Notensammlung ORDER BY ID",
        "SELECT ID, SchuelerID, Datum, FTG_E FROM Fehlzeiten ORDER BY ID",
        "SELECT ID, Name, Vorname, Klasse FROM Schueler ORDER BY ID"};
    for (const char *sql : queries) {
        db::Rows q = c.query(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void dropInternalIndexes(db::Connection &c)
{
    for (const QString &index : kInternal)
        c.exec(QStringLiteral("DROP INDEX %1").arg(index));
}

QStringList missing(db::Connection &c)
{
    QStringList list;
    for (const QString &index : kInternal) {
        if (!c.indexExists(index))
            list << index;
    }
    return list;
}

}  // namespace

class TestViewPlans : public QObject {
    Q_OBJECT

private slots:
    void init() { kvtest::presenter().clear(); }

    void viewsSeekTheirRows_data() { kvtest::addEngineRows(); }
    void viewsSeekTheirRows()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        fillSmallSchool(c);
        QStringList failures = viewsThatScan(c);
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("without statistics:\n") + failures.join(QLatin1Char('\n'))));
        // Statistics must not turn a seek into a walk through the whole table in index order.
        db::analyseTables(c, {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse"), QStringLiteral("Notensammlung"),
                              QStringLiteral("Fehlzeiten"), QStringLiteral("Dokumente")});
        failures = viewsThatScan(c);
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("with statistics:\n") + failures.join(QLatin1Char('\n'))));
    }

    // The guard itself: a view of one half-year without the index it needs is caught.
    void guardCatchesAScan_data() { kvtest::addEngineRows(); }
    void guardCatchesAScan()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        db::Connection &c = school.db();
        fillSmallSchool(c);
        for (const char *index : {"Zeugnisse_ixHalbjahrSchueler", "Zeugnisse_ixHalbjahrKlasseSchueler", "Zeugnisse_ixSchuljahr",
                                  "Zeugnisse_ixHalbjahr"})
            c.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
        const QStringList failures = viewsThatScan(c);
        QVERIFY2(failures.join(QLatin1Char('\n')).contains(QStringLiteral("classes with report cards reads Zeugnisse")),
                 qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void openingAndRepairAddIndexes_data() { kvtest::addEngineRows(); }
    void openingAndRepairAddIndexes()
    {
        KV_ENGINE_ROW();
        SchoolDatabase school(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(school.isOpen());
        QCOMPARE(missing(school.db()), QStringList());
        fillSmallSchool(school.db());
        const QStringList before = rowsOf(school.db());
        QVERIFY(before.size() > 700);
        school.close();

        // A database of the previous version: the same tables without the internal indexes.
        dropInternalIndexes(*raw(school));
        QVERIFY(school.reopen());
        QCOMPARE(missing(school.db()), QStringList());
        QCOMPARE(rowsOf(school.db()), before);
        school.close();

        // The repair adds them too.
        dropInternalIndexes(*raw(school));
        QVERIFY(dmData->DBRepair(school.folder()));
        {
            auto c = raw(school);
            QCOMPARE(missing(*c), QStringList());
            QCOMPARE(rowsOf(*c), before);
        }
        QVERIFY(school.reopen());
        const QStringList errors = [] {
            QStringList list;
            for (const kvtest::Shown &s : kvtest::presenter().shown(kvtest::Shown::Message))
                if (s.instruction.contains(QStringLiteral("Datenbankfehler")))
                    list << s.instruction + QLatin1Char(' ') + s.content;
            return list;
        }();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestViewPlans)
#include "tst_viewplans.moc"
