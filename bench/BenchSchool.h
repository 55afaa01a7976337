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
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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
    g.NotenJeHalbjahr = 9;  // one row per subject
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

// What a changed copy differs in from the school it was copied from.
enum class Change {
    // The newest half-year's report cards and grades, as a teacher's file brings them.
    CurrentHalfYear,
    // Every row an exchange file of the whole school brings: each pupil's row, every
    // report card and grade of every half-year, and every absence.
    EveryRow,
};

// Changes the copy's rows (see Change): each card's first grade (its first text
// where it has none), every grade of the grade collection one step on; for
// EveryRow also each grade row's subject name, each pupil's town and each
// absence from excused to unexcused (the same kind of entry, with its reason).
// Returns the cards changed; -1 when a card could not be read or written.
inline int changeRows(db::Connection &c, Change change = Change::CurrentHalfYear)
{
    const bool alle = change == Change::EveryRow;
    QString schuljahr;
    int halbjahr = 0, jahr = 0;
    {
        db::Rows q = c.query(QStringLiteral("SELECT Schuljahr, Halbjahr, SJ FROM Zeugnisse ORDER BY Schuljahr DESC, Halbjahr DESC"));
        if (!q.next())
            return 0;
        schuljahr = q.value(0).toString();
        halbjahr = q.value(1).toInt();
        jahr = q.value(2).toInt();
    }
    const QString nurHalbjahr = alle ? QString() : QStringLiteral(" WHERE Schuljahr=:SJ AND Halbjahr=:HJ");
    const db::Params halbjahrWerte = alle ? db::Params{}
                                          : db::Params{{QStringLiteral("SJ"), schuljahr}, {QStringLiteral("HJ"), halbjahr}};
    QList<std::pair<qint64, QByteArray>> karten;
    for (db::Rows q = c.query(QStringLiteral("SELECT ID, Zeugnisdaten FROM Zeugnisse") + nurHalbjahr, halbjahrWerte);
         q.next();)
        karten.append({q.value(0).toLongLong(), q.value(1).toByteArray()});
    db::Transaction tx(c);
    for (const auto &[id, daten] : std::as_const(karten)) {
        wp::Document doc;
        if (!ZeugnisDokumentLaden(doc, daten))
            return -1;
        QString feld;
        for (const QString &name : wp::fieldNames(doc)) {
            if (name.startsWith(QLatin1String("Note_"))) {
                feld = name;
                break;
            }
            if (feld.isEmpty() && name.startsWith(QLatin1String("Text_")))
                feld = name;
        }
        if (feld.isEmpty())
            return -1;
        const QString jetzt = wp::fieldText(doc, feld).value_or(QString());
        FieldSetText(doc, feld, feld.startsWith(QLatin1String("Note_")) ? (jetzt == u"2" ? QStringLiteral("3") : QStringLiteral("2"))
                                                                         : jetzt + QStringLiteral(" Sie hat sich verbessert."));
        const QByteArray neu = ZeugnisDokumentDaten(doc);
        if (neu.isEmpty())
            return -1;
        c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:ID"), {{QStringLiteral("D"), neu}, {QStringLiteral("ID"), id}});
    }
    // Every grade one step on (1 to 2, ..., 5 to 1); rows without a grade stay, or
    // for every row carry another subject name.
    if (alle) {
        c.exec(QStringLiteral("UPDATE Notensammlung SET Note_I = Note_I % 5 + 1, Note = CAST(Note_I % 5 + 1 AS TEXT) "
                              "WHERE Note_I BETWEEN 1 AND 5"));
        c.exec(QStringLiteral("UPDATE Notensammlung SET FachName = FachName || ' (alt)'"));
        c.exec(QStringLiteral("UPDATE Schueler SET Ort = 'Altdorf'"));
        c.exec(QStringLiteral("UPDATE Fehlzeiten SET FTG_E = FTG_UE, FTG_UE = FTG_E, FST_E = FST_UE, FST_UE = FST_E, "
                              "VSP_E = VSP_UE, VSP_UE = VSP_E, Grund_K = 'A', Grund_T = 'anders erfasst'"));
    } else {
        c.exec(QStringLiteral("UPDATE Notensammlung SET Note_I = Note_I % 5 + 1, Note = CAST(Note_I % 5 + 1 AS TEXT) "
                              "WHERE SJ=:J AND HJ=:HJ AND Note_I BETWEEN 1 AND 5"),
               {{QStringLiteral("J"), jahr}, {QStringLiteral("HJ"), halbjahr}});
    }
    tx.commit();
    return int(karten.size());
}

// Copies the school file `from` to `to` (an existing `to` goes first) and waits
// until the copy is on the disk; false (said on stderr) when it failed. A copy made
// untimed before a timed run must not be paid for in that run: the first commit
// into the copy waits for every page of it the system still holds unwritten.
inline bool copyToDisk(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile f(to);
    if (!QFile::copy(from, to) || !f.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "copying %s failed\n", qPrintable(from));
        return false;
    }
#ifdef Q_OS_WIN
    const bool synced = _commit(f.handle()) == 0;
#else
    const bool synced = ::fsync(f.handle()) == 0;
#endif
    if (!synced)
        std::fprintf(stderr, "the copy %s did not reach the disk\n", qPrintable(to));
    return synced;
}

// A copy of the school file `from` whose rows were changed (changeRows), written
// to `to`; false (said on stderr) when it failed.
inline bool makeChangedCopy(const QString &from, const QString &to, Change change = Change::CurrentHalfYear)
{
    if (!copyToDisk(from, to))
        return false;
    auto c = db::Connection::openFile(to, db::KeyRequest{{gProg->DefaultPW}, {}});
    const int karten = changeRows(*c, change);
    if (karten <= 0) {
        std::fprintf(stderr, "changing the cards of %s failed\n", qPrintable(to));
        return false;
    }
    return true;
}

}  // namespace bench
