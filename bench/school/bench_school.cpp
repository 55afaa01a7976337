// Times the school database on the synthetic school in both sizes (two half-years,
// and ten school years of history): creating a new school database, opening the
// school to its main view's two lists (both sizes in turns) against a bare encrypted
// open that reads the same rows (goal: within 1.2x), the full pupil listing, and the everyday views whose
// cost must follow the rows shown, not the history (goal: the ten-year school within
// 1.2x of the present one): the current half-year's report cards, a class filter
// change, a pupil's report cards (the same pupils in both, timed in turns) and
// absences, a class's grade collection. Then the ten-year school as the previous version left it (without
// the internal indexes): the views without them, and the opening that adds them.
//
//   bench_school [runs] [--quick]     (default 5 runs; the median is printed)

#include "app/ZLStartup.h"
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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

using bench::medianMs;
using bench::report;
using bench::SchoolSize;

// The indexes this version adds for the everyday views.
const char *const kInternalIndexes[] = {"Zeugnisse_ixHalbjahrSchueler", "Zeugnisse_ixHalbjahrKlasseSchueler",
                                        "Notensammlung_ixSchuelerHalbjahr", "Notensammlung_ixHalbjahrFach",
                                        "Fehlzeiten_ixSchuelerDatum", "Dokumente_ixPIDDatum"};

qint64 readAll(db::Rows q)
{
    qint64 rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// The main view's two lists as the main window fills them after opening: every pupil
// but the leavers in the pupil order of the school, and the report cards of the
// current half-year of all classes.
struct MainLists {
    TRecordGridModel pupils{QStringLiteral("Schueler"), SchuelerGridColumns()};
    TRecordGridModel cards{QStringLiteral("Zeugnisse"), ZeugnisGridColumns()};

    void fill(db::Connection &c)
    {
        const TKlassenFilter f = KlassenFilter(QStringLiteral("<Alle>"));
        pupils.setConnection(&c);
        pupils.setCondition(f.where, f.params);
        pupils.setOrderBy(dmData->SchuelerOrderBy);
        pupils.reload();
        const std::pair<QString, int> half = SchuljahrHalbjahrOf(QDate::currentDate());
        cards.setConnection(&c);
        SetZeugnisAuswahl(cards, half.first, half.second, QStringLiteral("<Alle>"), QString());
        cards.reload();
    }
};

// The same rows read by a bare statement, each value touched once.
qint64 readValues(db::Rows q)
{
    qint64 values = 0;
    while (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            values += q.value(i).isValid();
    return values;
}

struct Views {
    double cards = 0;      // the report-card sheet of the current half-year, all classes
    double filter = 0;     // the report-card sheet changed to another class
    double pupilCards = 0; // the report cards of a pupil (pupil window)
    double absences = 0;   // a pupil's absences of the current half-year (pupil window)
    double grades = 0;     // the grade collection of a class and the current half-year
    qint64 cardRows = 0, pupilCardRows = 0;
};

// The everyday views of one school, each run once per call, on the given connection.
class ViewRunner {
public:
    explicit ViewRunner(db::Connection &c) : m_c(c)
    {
        const std::pair<QString, int> half = SchuljahrHalbjahrOf(QDate::currentDate());
        m_sj = half.first;
        m_hj = half.second;
        for (db::Rows q = c.query(QStringLiteral("SELECT DISTINCT Klasse FROM Schueler ORDER BY Klasse")); q.next();)
            m_classes << q.value(0).toString();
        for (db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler ORDER BY ID")); q.next();)
            m_pupils << q.value(0).toInt();
        m_sheet.setConnection(&c);
    }
    qint64 cardRows = 0, pupilCardRows = 0;

    // The report-card sheet of the current half-year, all classes.
    void cards()
    {
        SetZeugnisAuswahl(m_sheet, m_sj, m_hj, QStringLiteral("<Alle>"), QString());
        m_sheet.reload();
        cardRows = m_sheet.rowCount();
    }
    // The report-card sheet changed to another class.
    void filter()
    {
        SetZeugnisAuswahl(m_sheet, m_sj, m_hj, m_classes.at(m_next++ % m_classes.size()), QString());
        m_sheet.reload();
    }
    // The report cards of a pupil (pupil window).
    void pupilCards()
    {
        pupilCardRows = readAll(m_c.query(SchuelerZeugnisseSql(), {{QStringLiteral("SID"), pupil()}}));
    }
    // A pupil's absences of the current half-year (pupil window).
    void absences()
    {
        const QDate today = QDate::currentDate();
        readAll(m_c.query(SchuelerFehlzeitenSql(), {{QStringLiteral("SID"), pupil()},
                                                   {QStringLiteral("ADatum"), today.addMonths(-6)},
                                                   {QStringLiteral("EDatum"), today}}));
    }
    // The grade collection of a class and the current half-year (the class's list of the grade collection).
    void grades()
    {
        const TListQuery q = gradesQuery();
        readAll(m_c.query(q.sql(m_c.dialect()), q.params()));
    }
    TListQuery gradesQuery()
    {
        return SqlNotensammlungSchueler(m_sj.left(4).toInt(), m_hj, QString(), -1, m_classes.at(m_next++ % m_classes.size()),
                                        QString(), 0);
    }
    // How the engine runs a class's grade collection, one step a line.
    QString gradesPlan()
    {
        const TListQuery q = gradesQuery();
        QStringList lines;
        if (m_c.engine() == db::Engine::SQLite) {
            for (db::Rows r = m_c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql(m_c.dialect()), q.params()); r.next();)
                lines << r.value(3).toString();
        } else {
            // The server prepares no EXPLAIN with values to bind: they are written in.
            QString sql = q.sql(m_c.dialect());
            const db::Params p = q.params();
            for (auto it = p.cbegin(); it != p.cend(); ++it) {
                const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
                const QString value = it.value().typeId() == QMetaType::Int ? it.value().toString()
                                                                             : QLatin1Char('\'') + it.value().toString() + QLatin1Char('\'');
                sql.replace(QRegularExpression(QRegularExpression::escape(name) + QStringLiteral("\\b")), value);
            }
            for (db::Rows r = m_c.query(QStringLiteral("EXPLAIN ") + sql); r.next();)
                lines << r.value(0).toString().trimmed();
        }
        return lines.join(QStringLiteral(" | "));
    }

    // How many runs of a view reach every pupil or every class once.
    int pupilCount() const { return int(m_pupils.size()); }
    int classCount() const { return int(m_classes.size()); }

private:
    int pupil() { return m_pupils.at(m_next++ * 37 % m_pupils.size()); }

    db::Connection &m_c;
    QString m_sj;
    int m_hj = 1;
    QStringList m_classes;
    QList<int> m_pupils;
    TRecordGridModel m_sheet{QStringLiteral("Zeugnisse"), ZeugnisGridColumns()};
    int m_next = 0;
};

// How often each view runs, a factor of the runs: the short ones more often. In
// turns, a turn runs a short view for several pupils or classes (`perTurn`), so
// that a turn lasts some milliseconds: a turn of a tenth of a millisecond is a
// single lookup, and its ratio says more about the pages it happened to find cached
// or the interruption it met than about the view.
// Before the turns, a view runs once for each pupil or class it is run for
// (`warmUp`), untimed: the present school's rows of a view fit the page cache
// after a few hundred lookups, the ten-year school's never. Timed from cold, the
// ten-year side would pay for reading its pages from the file in every turn and
// the present side only in the first ones.
struct ViewKind {
    void (ViewRunner::*run)();
    int times;
    int perTurn;
    int (ViewRunner::*warmUp)() const;
    double Views::*figure;
};
const ViewKind kViews[] = {{&ViewRunner::cards, 1, 1, nullptr, &Views::cards},
                           {&ViewRunner::filter, 3, 40, &ViewRunner::classCount, &Views::filter},
                           {&ViewRunner::pupilCards, 5, 40, &ViewRunner::pupilCount, &Views::pupilCards},
                           {&ViewRunner::absences, 5, 50, &ViewRunner::pupilCount, &Views::absences},
                           {&ViewRunner::grades, 3, 3, &ViewRunner::classCount, &Views::grades}};

// The everyday views on the given connection.
Views timeViews(db::Connection &c, int runs)
{
    Views v;
    ViewRunner r(c);
    for (const ViewKind &k : kViews)
        v.*k.figure = medianMs(runs * k.times, {}, [&] { (r.*k.run)(); });
    v.cardRows = r.cardRows;
    v.pupilCardRows = r.pupilCardRows;
    return v;
}

// The everyday views of both sizes timed in turns, view by view, so that load from
// elsewhere on the machine falls on both alike (a: ten years, b: two half-years).
struct ViewsInTurns {
    Views present, tenYears;
    bench::Paired cards, filter, pupilCards, absences, grades;
};

ViewsInTurns timeViewsInTurns(db::Connection &present, db::Connection &tenYears, int runs)
{
    ViewsInTurns t;
    ViewRunner p(present), h(tenYears);
    bench::Paired ViewsInTurns::*paired[] = {&ViewsInTurns::cards, &ViewsInTurns::filter, &ViewsInTurns::pupilCards,
                                             &ViewsInTurns::absences, &ViewsInTurns::grades};
    for (int i = 0; i < int(std::size(kViews)); ++i) {
        const ViewKind &k = kViews[i];
        if (!bench::quickRun())
            for (ViewRunner *r : {&h, &p})
                for (int n = k.warmUp ? (r->*k.warmUp)() : 1; n > 0; --n)
                    (r->*k.run)();
        const bench::Turns turns = bench::quickRun() ? bench::Turns{runs} : bench::Turns{runs * 3, 0, true, k.perTurn};
        const bench::Paired r = bench::pairedMedianMs(turns, [&] { (h.*k.run)(); }, [&] { (p.*k.run)(); });
        t.*paired[i] = r;
        t.tenYears.*k.figure = r.a;
        t.present.*k.figure = r.b;
    }
    t.present.cardRows = p.cardRows;
    t.present.pupilCardRows = p.pupilCardRows;
    t.tenYears.cardRows = h.cardRows;
    t.tenYears.pupilCardRows = h.pupilCardRows;
    std::printf("  plan of a class's grade collection, ten years: %s\n", qPrintable(h.gradesPlan()));
    return t;
}

struct Figures {
    double bare = 0, listing = 0;
    double openRatio = 0;  // opening / bare open, the median of the turns' own ratios
    double schemaCheck = 0;  // the check of a school file for foreign objects, part of the opening
    int pupilRows = 0, cardRows = 0; // the rows of the main view's two lists
    Views views;
};

// The turns of two openings: one untimed turn first (the first to read a file after
// it was written pays for that alone), then three per run in alternating order, as
// an opening is long enough for load from elsewhere to start or stop within a turn.
bench::Turns openingTurns(int runs)
{
    return bench::quickRun() ? bench::Turns{runs} : bench::Turns{runs * 3, 1, true};
}

std::unique_ptr<db::Connection> openRaw(const QString &file)
{
    return db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
}

bool openSchool(const QString &name)
{
    gProg->FAFileName = name;
    gProg->FDataBase.clear();
    dmData->DBOpen();
    if (!gProg->DBOpen)
        std::fprintf(stderr, "opening %s failed\n", qPrintable(name));
    return gProg->DBOpen;
}

// The school opened as the program opens it, up to its main view's two lists.
bool openToLists(const QString &name)
{
    if (!openSchool(name))
        return false;
    MainLists lists;
    lists.fill(dmData->DB());
    return true;
}

Figures measureSchool(const QString &name, SchoolSize size, const bench::Options &o, int runs, bool &ok)
{
    Figures f;
    const QString file = bench::createSyntheticSchool(name, size, o.quick);
    // The first opening fills the default lists; measure the openings after it.
    if (!openSchool(name)) {
        ok = false;
        return f;
    }
    // The statements of the main view's two lists, with their values, for the bare open.
    MainLists shown;
    shown.fill(dmData->DB());
    const QString pupilSql = shown.pupils.selectSql(), cardSql = shown.cards.selectSql();
    const db::Params pupilParams = shown.pupils.params(), cardParams = shown.cards.params();
    f.pupilRows = shown.pupils.rowCount();
    f.cardRows = shown.cards.rowCount();
    dmData->DBClose();
    // The opening and the bare open in turns, so that load from elsewhere falls on both.
    // Each is timed up to its rows read; both close untimed, and neither runs while
    // the other's connection is open.
    std::unique_ptr<db::Connection> bare;
    const auto closeBoth = [&] {
        dmData->DBClose();
        bare.reset();
    };
    const bench::Paired opening = bench::pairedMedianMs(
        openingTurns(runs), [&] { ok = openToLists(name) && ok; },
        [&] {
            bare = openRaw(file);
            readValues(bare->query(pupilSql, pupilParams));
            readValues(bare->query(cardSql, cardParams));
        },
        closeBoth, closeBoth);
    bare.reset();
    // The check and the listing below read the open school.
    if (!openSchool(name))
        ok = false;
    f.bare = opening.b;
    f.openRatio = opening.ratio;
    f.schemaCheck = medianMs(runs, {}, [&] {
        if (!TdmData::SchoolFileProblem(dmData->DB()).isEmpty())
            ok = false;
    });
    f.listing = medianMs(runs, {}, [&] {
        db::Connection &c = dmData->DB();
        readAll(c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse, Stufe, Geburtsdatum FROM Schueler ORDER BY ") +
                        c.dialect().germanOrder(QStringLiteral("Klasse")) + QStringLiteral(", ") +
                        c.dialect().germanOrder(QStringLiteral("Name")) + QStringLiteral(", Vorname")));
    });
    dmData->DBClose();
    return f;
}

// The same pupils in both schools: every 37th pupil of the present school that the
// ten-year school holds under the same ID and name (the synthetic schools are made
// alike, the ten-year one with its history).
QList<int> samePupils(db::Connection &present, db::Connection &tenYears)
{
    QList<int> ids;
    int n = 0;
    for (db::Rows q = present.query(QStringLiteral("SELECT ID, Name, Vorname FROM Schueler ORDER BY ID")); q.next(); ++n) {
        if (n % 37 != 0)
            continue;
        const db::Rows same = tenYears.query(QStringLiteral("SELECT ID FROM Schueler WHERE ID=:ID AND Name=:Name AND Vorname=:Vorname"),
                                             {{QStringLiteral("ID"), q.value(0)},
                                              {QStringLiteral("Name"), q.value(1)},
                                              {QStringLiteral("Vorname"), q.value(2)}});
        if (same.size() == 1)
            ids << q.value(0).toInt();
    }
    return ids;
}

// How the engine runs a pupil's report cards, one step a line: SQLite's query plan,
// or the server's plan for a pupil written in.
QString pupilCardsPlan(db::Connection &c, int pupil)
{
    QStringList lines;
    if (c.engine() == db::Engine::SQLite) {
        for (db::Rows q = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + SchuelerZeugnisseSql(), {{QStringLiteral("SID"), pupil}}); q.next();)
            lines << q.value(3).toString();
    } else {
        const QString sql = SchuelerZeugnisseSql().replace(QStringLiteral(":SID"), QString::number(pupil));
        for (db::Rows q = c.query(QStringLiteral("EXPLAIN ") + sql); q.next();)
            lines << q.value(0).toString().trimmed();
    }
    return lines.join(QStringLiteral(" | "));
}

// A pupil's report cards read in both schools in turns, both open, for the same
// pupils; each turn reads the cards of every one of them and is timed per pupil
// and per card it showed.
struct PupilCards {
    double present = 0, tenYears = 0;               // ms per pupil
    double ratio = 0;                               // ten years / two half-years, the median of the turns' own ratios
    double perCardPresent = 0, perCardTenYears = 0; // ms per card shown
    double perCard = 0;                             // the same per card shown, the median of the turns' own ratios
    qint64 presentCards = 0, tenYearCards = 0;
    int pupils = 0;
};

PupilCards timePupilCards(db::Connection &present, db::Connection &tenYears, int runs)
{
    PupilCards p;
    const QList<int> pupils = samePupils(present, tenYears);
    p.pupils = int(pupils.size());
    if (pupils.isEmpty())
        return p;
    // The cards one turn shows, and the time it took.
    const auto readCards = [&pupils](db::Connection &c, qint64 &cards) {
        cards = 0;
        QElapsedTimer t;
        t.start();
        for (int id : pupils)
            cards += readAll(c.query(SchuelerZeugnisseSql(), {{QStringLiteral("SID"), id}}));
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> perPupil[2], perCard[2], pupilRatio, cardRatio;
    for (int i = 0; i < runs * 5; ++i) {
        const double a = readCards(tenYears, p.tenYearCards);
        const double b = readCards(present, p.presentCards);
        perPupil[0].push_back(a / p.pupils);
        perPupil[1].push_back(b / p.pupils);
        pupilRatio.push_back(b > 0 ? a / b : 0.0);
        const double cardA = p.tenYearCards > 0 ? a / p.tenYearCards : 0.0;
        const double cardB = p.presentCards > 0 ? b / p.presentCards : 0.0;
        perCard[0].push_back(cardA);
        perCard[1].push_back(cardB);
        cardRatio.push_back(cardB > 0 ? cardA / cardB : 0.0);
    }
    p.tenYears = bench::median(perPupil[0]);
    p.present = bench::median(perPupil[1]);
    p.ratio = bench::median(pupilRatio);
    p.perCardTenYears = bench::median(perCard[0]);
    p.perCardPresent = bench::median(perCard[1]);
    p.perCard = bench::median(cardRatio);
    return p;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const int runs = o.runs(5);
    bench::UnattendedPresenter presenter;

    const bench::ProgramHome home;
    bool ok = true;

    // 1. A new school database: the tables alone, then the whole first opening.
    int n = 0;
    const double schema = medianMs(runs, {}, [&] {
        auto c = openRaw(QDir(home.path()).filePath(QStringLiteral("schema%1.db").arg(++n)));
        db::Transaction tx(*c);
        for (const db::TableDef &t : AllTableDefinitions())
            db::createTable(*c, t);
        tx.commit();
    });
    bench::target("schema of a new school database (tables, indexes, stamps)", schema, 300);
    const double firstOpen = medianMs(runs, [&] { dmData->DBClose(); }, [&] {
        ok = openSchool(QStringLiteral("Neu%1").arg(++n)) && ok;
    });
    report("first opening of a new school (with the default lists)", firstOpen);
    dmData->DBClose();

    // 2. The synthetic school in both sizes.
    Figures present = measureSchool(QStringLiteral("Gegenwart"), SchoolSize::Present, o, runs, ok);
    Figures history = measureSchool(QStringLiteral("Zehnjahre"), SchoolSize::TenYears, o, runs, ok);
    // The opening of both sizes in turns, so that load from elsewhere falls on both alike.
    const bench::Paired openings = bench::pairedMedianMs(
        openingTurns(runs), [&] { ok = openToLists(QStringLiteral("Zehnjahre")) && ok; },
        [&] { ok = openToLists(QStringLiteral("Gegenwart")) && ok; }, [&] { dmData->DBClose(); },
        [&] { dmData->DBClose(); });
    dmData->DBClose();
    // The everyday views of both sizes, in turns, both open.
    ViewsInTurns views;
    {
        auto presentDb = openRaw(gProg->DataDir() + QStringLiteral("Gegenwart/") + TdmData::DatabaseFileName());
        auto historyDb = openRaw(gProg->DataDir() + QStringLiteral("Zehnjahre/") + TdmData::DatabaseFileName());
        views = timeViewsInTurns(*presentDb, *historyDb, runs);
        present.views = views.present;
        history.views = views.tenYears;
        for (const Figures *f : {&present, &history})
            std::printf("%s: %lld report cards in the current half-year's sheet, %lld of one pupil\n",
                        bench::sizeName(f == &present ? SchoolSize::Present : SchoolSize::TenYears),
                        static_cast<long long>(f->views.cardRows), static_cast<long long>(f->views.pupilCardRows));
    }
    std::printf("\nthe main view's lists: %d pupils, %d report cards / %d pupils, %d report cards\n", present.pupilRows,
                present.cardRows, history.pupilRows, history.cardRows);
    bench::compare("bare encrypted open reading the lists' rows", present.bare, history.bare);
    bench::compare("opening the school to its main view's lists", openings, 200, 1.2);
    bench::ratio("opening / bare open, two half-years", present.openRatio, 1.2);
    bench::ratio("opening / bare open, ten years", history.openRatio, 1.2);
    bench::compare("school file check within the opening", present.schemaCheck, history.schemaCheck, 5);
    bench::compare("full pupil listing, German order", present.listing, history.listing);
    bench::compare("report cards of the current half-year", views.cards, 0, 1.2);
    bench::compare("report-card class filter change", views.filter, 0, 1.2);
    {
        // The view shows a pupil's whole history, so the ten-year school shows more
        // rows for the same pupil: the same pupils are compared, and the goal is on
        // the time per card shown, measured in each turn.
        auto presentDb = openRaw(gProg->DataDir() + QStringLiteral("Gegenwart/") + TdmData::DatabaseFileName());
        auto historyDb = openRaw(gProg->DataDir() + QStringLiteral("Zehnjahre/") + TdmData::DatabaseFileName());
        const PupilCards cards = timePupilCards(*presentDb, *historyDb, runs);
        if (cards.pupils == 0) {
            std::fprintf(stderr, "no pupil found in both schools\n");
            ok = false;
        }
        std::printf("a pupil's report cards: the same %d pupils, %lld cards / %lld cards in all\n", cards.pupils,
                    static_cast<long long>(cards.presentCards), static_cast<long long>(cards.tenYearCards));
        std::printf("  plan, two half-years: %s\n  plan, ten years: %s\n", qPrintable(pupilCardsPlan(*presentDb, 1)),
                    qPrintable(pupilCardsPlan(*historyDb, 1)));
        bench::line("a pupil's report cards, per pupil, two half-years", (bench::fixed(cards.present, 3) + " ms").constData());
        bench::line("a pupil's report cards, per pupil, ten years", (bench::fixed(cards.tenYears, 3) + " ms").constData());
        bench::line("a pupil's report cards, same pupils, ten years / two half-years",
                    (bench::fixed(cards.ratio, 2) + " x").constData());
        // Ten years show each pupil's whole history: the goal is on each card shown.
        bench::line("a pupil's report cards, per card shown, two half-years",
                    (bench::fixed(cards.perCardPresent * 1000, 1) + " us").constData());
        bench::line("a pupil's report cards, per card shown, ten years",
                    (bench::fixed(cards.perCardTenYears * 1000, 1) + " us").constData());
        bench::ratio("a pupil's report cards, per card shown, ten years / two half-years", cards.perCard, 1.2);
    }
    bench::compare("a pupil's absences of the half-year", views.absences, 0, 1.2);
    bench::compare("grade collection of a class and half-year", views.grades, 0, 1.2);

    // 3. The ten-year school as the previous version left it: the views without the
    // internal indexes, then the opening that adds them.
    {
        const QString file = gProg->DataDir() + QStringLiteral("Zehnjahre/") + TdmData::DatabaseFileName();
        Views without;
        {
            auto c = openRaw(file);
            for (const char *index : kInternalIndexes)
                c->exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
            db::analyseTables(*c, {QStringLiteral("Zeugnisse"), QStringLiteral("Notensammlung"), QStringLiteral("Fehlzeiten")});
            without = timeViews(*c, runs);
        }
        std::printf("\nten school years, with and without the internal indexes\n");
        const auto line = [](const char *what, double with, double wo) {
            const QByteArray name(what);
            report((name + ", with the indexes").constData(), with);
            report((name + ", without").constData(), wo);
            bench::line((name + ", without / with").constData(),
                        (bench::fixed(with > 0 ? wo / with : 0.0, 2) + " x").constData());
        };
        line("report cards of the current half-year", history.views.cards, without.cards);
        line("report-card class filter change", history.views.filter, without.filter);
        line("a pupil's report cards", history.views.pupilCards, without.pupilCards);
        line("a pupil's absences of the half-year", history.views.absences, without.absences);
        line("grade collection of a class and half-year", history.views.grades, without.grades);
        QElapsedTimer t;
        t.start();
        ok = openSchool(QStringLiteral("Zehnjahre")) && ok;
        report("first opening of it, adding the internal indexes", t.nsecsElapsed() / 1e6);
        dmData->DBClose();
        auto c = openRaw(file);
        for (const char *index : kInternalIndexes) {
            if (!c->indexExists(QString::fromLatin1(index))) {
                std::fprintf(stderr, "the opening did not add %s\n", index);
                ok = false;
            }
        }
    }

    // 4. The present school on the database server, when one is named (KV_TEST_PG_*, see scripts/test-servers.sh).
    if (!qEnvironmentVariableIsEmpty("KV_TEST_PG_HOST")) {
        const QString file = gProg->DataDir() + QStringLiteral("Gegenwart/") + TdmData::DatabaseFileName();
        db::ServerLogin login;
        login.host = qEnvironmentVariable("KV_TEST_PG_HOST");
        login.port = qEnvironmentVariableIntValue("KV_TEST_PG_PORT");
        login.user = qEnvironmentVariable("KV_TEST_PG_USER");
        login.password = qEnvironmentVariable("KV_TEST_PG_PASSWORD");
        login.database = qEnvironmentVariable("KV_TEST_PG_DATABASE");
        login.sslMode = QStringLiteral("disable");
        const QString name = QStringLiteral("kvbench_%1").arg(QCoreApplication::applicationPid());
        db::Connection::openServer(login)->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        login.database = name;
        QElapsedTimer copy;
        copy.start();
        {
            auto source = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}}, true);
            auto server = db::Connection::openServer(login);
            for (const db::TableDef &t : AllTableDefinitions()) {
                db::createTable(*server, t);
                db::copyRows(*source, *server, t.name);
            }
            const db::TableStamp stamp = db::readStamp(*source, QStringLiteral("Schueler"));
            db::writeStamp(*server, QStringLiteral("Schueler"), stamp.major, stamp.minor);
            db::analyseTables(*server, {QStringLiteral("Schueler"), QStringLiteral("Zeugnisse"), QStringLiteral("Notensammlung"),
                                        QStringLiteral("Fehlzeiten")});
        }
        std::printf("\ncopied the present school to the server in %.1f s\n", copy.elapsed() / 1000.0);
        DBConnection.Kind = QStringLiteral("R");
        DBConnection.Server = login.host;
        DBConnection.Port = login.port;
        DBConnection.DataBase = name;
        DBConnection.User = login.user;
        DBConnection.Password = login.password;
        DBConnection.SslMode = login.sslMode;
        const double serverOpen = medianMs(runs, [&] { dmData->DBClose(); }, [&] {
            dmData->DBOpen();
            if (!gProg->DBOpen) {
                std::fprintf(stderr, "opening on the server failed\n");
                ok = false;
            }
        });
        bench::target("server: opening the school to the ready state", serverOpen, 500);
        if (gProg->DBOpen) {
            const Views v = timeViews(dmData->DB(), runs);
            report("server: report cards of the current half-year", v.cards);
            report("server: report-card class filter change", v.filter);
            report("server: a pupil's report cards", v.pupilCards);
            std::printf("  plan on the server: %s\n", qPrintable(pupilCardsPlan(dmData->DB(), 1)));
            report("server: grade collection of a class and half-year", v.grades);
            std::printf("  plan on the server: %s\n", qPrintable(ViewRunner(dmData->DB()).gradesPlan()));
        }
        dmData->DBClose();
        DBConnection.Clear();
        login.database = qEnvironmentVariable("KV_TEST_PG_DATABASE");
        db::Connection::openServer(login)->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
    }
    ZLMainBodySteps().freeDataModule();
    if (presenter.problems() > 0) {
        std::fprintf(stderr, "%d error or warning boxes were shown\n", presenter.problems());
        ok = false;
    }
    return bench::exitCode(ok);
}
