#pragma once
// The synthetic school every benchmark measures, in two sizes: the present school
// (60 classes of 25 pupils, two half-years of report cards, grades and absences) and
// the same school with ten school years of history (30,000 report cards,
// grade-collection rows and absences in every half-year). The report cards are real
// documents made from the sample templates of their levels. The quick mode keeps the
// shapes but shrinks the school to 4 classes of 10 pupils.

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "reportcards/ZLMusterZeugnisse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

// The start options of a program whose program file and user settings lie in `home`.
inline TZLStartOptions startOptions(const QString &home)
{
    TZLStartOptions options;
    options.programFile = QDir(home).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home).filePath(QStringLiteral("benutzer.ini"));
    return options;
}

// The program's globals and data module in a temporary home, as the program starts
// them; the backup offer on closing a school is off (benchmarks close schools often).
class ProgramHome {
public:
    ProgramHome()
    {
        m_globals = std::make_unique<TZLGlobals>(startOptions(m_dir.path()));
        gProg->AutoBackup = false;
        m_dataDir = QDir(m_dir.path()).filePath(QStringLiteral("Daten"));
        gProg->FDataDir = m_dataDir;
        ZLMainBodySteps().createDataModule();
    }
    QString path() const { return m_dir.path(); }
    QString dataDir() const { return m_dataDir; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TZLGlobals> m_globals;
    QString m_dataDir;
};

enum class SchoolSize { Present, TenYears };

inline const char *sizeName(SchoolSize size)
{
    return size == SchoolSize::Present ? "two half-years" : "ten school years";
}

// `klassen` above 0 sets the number of classes (the memory benchmark's smaller school).
inline TMusterschuleGroesse schoolShape(SchoolSize size, bool quick, int klassen = 0)
{
    TMusterschuleGroesse g;
    g.Klassen = klassen > 0 ? klassen : quick ? 4 : 60;
    g.SchuelerJeKlasse = quick ? 10 : 25;
    g.NotenJeHalbjahr = 12;
    g.FehltageJeSchueler = 10;
    g.Zeugnisbytes = 0;  // the real documents come afterwards
    g.Zeugnistexte = false;
    if (size == SchoolSize::Present) {
        g.Halbjahre = 2;
    } else {
        g.Halbjahre = 20;
        g.FehltageJedesHalbjahr = true;
        g.GanzeHistorie = true;
    }
    return g;
}

// What a school database holds, counted.
struct SchoolCount {
    int pupils = 0, cards = 0, schoolYears = 0, grades = 0, absences = 0, cardKB = 0;
};

inline SchoolCount countSchool(db::Connection &c)
{
    SchoolCount n;
    n.pupils = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt();
    n.cards = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt();
    n.schoolYears = c.scalar(QStringLiteral("SELECT COUNT(DISTINCT Schuljahr) FROM Zeugnisse")).toInt();
    n.grades = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung")).toInt();
    n.absences = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten")).toInt();
    n.cardKB = c.scalar(QStringLiteral("SELECT AVG(LENGTH(Zeugnisdaten)) FROM Zeugnisse")).toInt() / 1000;
    return n;
}

// Creates the school database "<data folder>/<name>" and returns its file; prints
// what it holds, as counted in it. `klassen` above 0 sets the number of classes.
inline QString createSyntheticSchool(const QString &name, SchoolSize size = SchoolSize::Present, bool quick = false,
                                     int klassen = 0)
{
    const QString folder = gProg->DataDir() + name;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(TdmData::DatabaseFileName());
    const TMusterschuleGroesse g = schoolShape(size, quick, klassen);
    QElapsedTimer gen;
    gen.start();
    SchoolCount n;
    {
        auto c = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
        FillMusterschule(*c, g);
        const TMusterZeugnisseErgebnis cards = MusterZeugnisseJeStufe(*c);
        if (cards.Fehler > 0 || cards.Angelegt == 0) {
            std::fprintf(stderr, "making the report cards failed (%d made, %d failed)\n", cards.Angelegt, cards.Fehler);
            std::exit(1);
        }
        n = countSchool(*c);
    }
    std::printf("%s: generated %d pupils, %d report cards of %d KB in %d school years, %d grades, %d absences in %.1f s "
                "(%.0f MB)\n",
                sizeName(size), n.pupils, n.cards, n.cardKB, n.schoolYears, n.grades, n.absences, gen.elapsed() / 1000.0,
                QFileInfo(file).size() / 1e6);
    std::fflush(stdout);
    return file;
}

}  // namespace bench
