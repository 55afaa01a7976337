// Times the school database on a synthetic school (1,500 pupils in 60 classes,
// report cards of two half-years with their documents, grade-collection rows,
// absences): creating a new school database, opening the school to the ready
// state against a bare open that reads the same rows, and a full pupil listing.
//
//   bench_school [runs]     (default 5; the median of the runs is printed)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "../BenchSchool.h"
#include "../BenchTiming.h"

namespace {

using bench::medianMs;
using bench::report;

const char *const kTables[] = {"Schueler", "Zeugnisse", "Notensammlung", "Faecher", "Fehlzeiten",
                               "PGruppen", "PGruppen_MB", "Einstellungen", "Dokumente"};

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    gProg->FDataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();

    // 1. A new school database: the tables alone, then the whole first opening.
    int n = 0;
    const double schema = medianMs(runs, {}, [&] {
        auto c = db::Connection::openFile(QDir(home.path()).filePath(QStringLiteral("schema%1.db").arg(++n)),
                                          db::KeyRequest{{gProg->DefaultPW}, {}});
        db::Transaction tx(*c);
        for (const db::TableDef &t : AllTableDefinitions())
            db::createTable(*c, t);
        tx.commit();
    });
    report("schema of a new school database (tables, indexes, stamps)", schema, "(target < 300)");
    const double firstOpen = medianMs(runs, [&] { dmData->DBClose(); }, [&] {
        gProg->FAFileName = QStringLiteral("Neu%1").arg(++n);
        gProg->FDataBase.clear();
        dmData->DBOpen();
        if (!gProg->DBOpen)
            std::fprintf(stderr, "opening a new school failed\n");
    });
    report("first opening of a new school (with the default lists)", firstOpen);
    dmData->DBClose();

    // 2. The synthetic school.
    const QString file = bench::createSyntheticSchool(QStringLiteral("Grossschule"));
    // The first opening fills the default lists; measure the openings after it.
    gProg->FAFileName = QStringLiteral("Grossschule");
    dmData->DBOpen();
    if (!gProg->DBOpen) {
        std::fprintf(stderr, "opening failed\n");
        return 1;
    }
    dmData->DBClose();

    const double bare = medianMs(runs, {}, [&] {
        auto c = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
        for (const char *t : kTables)
            c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
    });
    report("bare SQLCipher open counting the same tables", bare);
    const double open = medianMs(runs, [&] { dmData->DBClose(); }, [&] {
        gProg->FAFileName = QStringLiteral("Grossschule");
        gProg->FDataBase.clear();
        dmData->DBOpen();
        if (!gProg->DBOpen)
            std::fprintf(stderr, "opening failed\n");
    });
    report("opening the school to the ready state", open, "(target < 500)");
    std::printf("%-58s %9.1f x  (target < 5)\n", "ratio opening / bare open", open / bare);

    qint64 rows = 0;
    const double listing = medianMs(runs, {}, [&] {
        db::Connection &c = dmData->DB();
        QSqlQuery q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse, Stufe, Geburtsdatum FROM Schueler ORDER BY ") +
                              c.dialect().germanOrder(QStringLiteral("Klasse")) + QStringLiteral(", ") +
                              c.dialect().germanOrder(QStringLiteral("Name")) + QStringLiteral(", Vorname"));
        rows = 0;
        while (q.next())
            ++rows;
    });
    std::printf("%-58s %9.1f ms (%lld rows)\n", "full pupil listing, German order", listing, static_cast<long long>(rows));
    const double cards = medianMs(runs, {}, [&] {
        db::Connection &c = dmData->DB();
        const auto [sj, hj] = SchuljahrHalbjahrOf(QDate::currentDate());
        QSqlQuery q = c.query(QStringLiteral("SELECT ID, SchuelerID, Name, Vorname, Klasse FROM Zeugnisse WHERE Schuljahr = :sj AND "
                                             "Halbjahr = :hj ORDER BY ") + dmData->ZeugnisOrderBy,
                              {{QStringLiteral("sj"), sj}, {QStringLiteral("hj"), hj}});
        rows = 0;
        while (q.next())
            ++rows;
    });
    std::printf("%-58s %9.1f ms (%lld rows)\n", "report cards of the current half-year", cards, static_cast<long long>(rows));
    dmData->DBClose();

    // 3. The same school on the database server, when one is named (KV_TEST_PG_*, see scripts/test-servers.sh).
    if (!qEnvironmentVariableIsEmpty("KV_TEST_PG_HOST")) {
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
        }
        std::printf("copied the school to the server in %.1f s\n", copy.elapsed() / 1000.0);
        DBConnection.Kind = QStringLiteral("R");
        DBConnection.Server = login.host;
        DBConnection.Port = login.port;
        DBConnection.DataBase = name;
        DBConnection.User = login.user;
        DBConnection.Password = login.password;
        DBConnection.SslMode = login.sslMode;
        const double serverOpen = medianMs(runs, [&] { dmData->DBClose(); }, [&] {
            dmData->DBOpen();
            if (!gProg->DBOpen)
                std::fprintf(stderr, "opening on the server failed\n");
        });
        report("server: opening the school to the ready state", serverOpen, "(target < 500)");
        const double serverListing = medianMs(runs, {}, [&] {
            db::Connection &c = dmData->DB();
            QSqlQuery q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse, Stufe, Geburtsdatum FROM Schueler ORDER BY ") +
                                  c.dialect().germanOrder(QStringLiteral("Klasse")) + QStringLiteral(", ") +
                                  c.dialect().germanOrder(QStringLiteral("Name")) + QStringLiteral(", Vorname"));
            rows = 0;
            while (q.next())
                ++rows;
        });
        std::printf("%-58s %9.1f ms (%lld rows)\n", "server: full pupil listing, German order", serverListing,
                    static_cast<long long>(rows));
        dmData->DBClose();
        DBConnection.Clear();
        login.database = qEnvironmentVariable("KV_TEST_PG_DATABASE");
        db::Connection::openServer(login)->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
    }
    ZLMainBodySteps().freeDataModule();
    return 0;
}
