// Times the data-exchange file on the synthetic school, the bench's school and the
// same 1,500 pupils with ten years' history: writing the whole school
// (every table part, all report cards) into one encrypted file, and reading that
// file back into a copy of the school (pupils updated, report cards, grades,
// absences) and into a copy whose newest half-year's cards and grades were changed
// before each run (what a teacher's file brings; a fresh copy per run, untimed and
// on the disk before the run begins), on the bench's school also into a copy where
// every row the file brings differs (pupils, all report cards, grades, absences),
// each against a bare backup of the same tables timed in turns with it
// (goal: within 2x), the copy with every row changed against the engine alone
// writing the same rows (goal: within 1.5x); then the report-card field parts per card (reading a card's entries,
// writing grades into a card, the check for slips among its grades that every card
// passes before it leaves).
//
//   bench_exchange [runs] [--quick]     (default 3 runs; the median is printed)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/db/Connection.h"
#include "platform/db/Maintenance.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <cstdio>
#include <optional>
#include <sqlite3.h>

#include "../BenchExchange.h"
#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

using bench::medianMs;
using bench::report;

const QString kKennwort = QStringLiteral("Bench-Kennwort");

// The engine alone writing what the read writes into the copy with every row
// changed: every row of the tables that differ, as the school the file was written
// from holds them, by ID, through one prepared statement per table in one
// transaction; no comparing, no card documents, nothing the program adds. The read
// is held within 1.5x of it. False when a statement failed.
bool engineWritesRowsAlone(const QString &original, db::Connection &copy)
{
    auto quelle = db::Connection::openFile(original, db::KeyRequest{{gProg->DefaultPW}, {}}, true);
    auto *von = static_cast<sqlite3 *>(quelle->sqliteHandle());
    auto *nach = static_cast<sqlite3 *>(copy.sqliteHandle());
    if (!von || !nach)
        return false;
    db::Transaction tx(copy);
    for (const char *tabelle : {"Schueler", "Zeugnisse", "Notensammlung", "Fehlzeiten"}) {
        QStringList spalten;
        for (db::Rows q = quelle->query(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(tabelle))); q.next();)
            if (q.value(1).toString().compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                spalten << q.value(1).toString();
        QStringList setzen;
        for (int i = 0; i < spalten.size(); ++i)
            setzen << spalten.at(i) + QStringLiteral(" = ?") + QString::number(i + 2);
        const QByteArray lesen =
            QStringLiteral("SELECT ID, %1 FROM %2").arg(spalten.join(QStringLiteral(", ")), QLatin1String(tabelle)).toUtf8();
        const QByteArray schreiben =
            QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?1").arg(QLatin1String(tabelle), setzen.join(QStringLiteral(", "))).toUtf8();
        sqlite3_stmt *r = nullptr, *w = nullptr;
        bool gut = sqlite3_prepare_v2(von, lesen.constData(), -1, &r, nullptr) == SQLITE_OK &&
                   sqlite3_prepare_v2(nach, schreiben.constData(), -1, &w, nullptr) == SQLITE_OK;
        while (gut && sqlite3_step(r) == SQLITE_ROW) {
            for (int i = 0; i <= int(spalten.size()); ++i)
                sqlite3_bind_value(w, i + 1, sqlite3_column_value(r, i));
            gut = sqlite3_step(w) == SQLITE_DONE && sqlite3_changes(nach) == 1;
            sqlite3_reset(w);
        }
        sqlite3_finalize(r);
        sqlite3_finalize(w);
        if (!gut) {
            std::fprintf(stderr, "the engine's own writing of %s failed: %s\n", tabelle, sqlite3_errmsg(nach));
            return false;
        }
    }
    tx.commit();
    return true;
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

// The school year and half-year of the synthetic school's newest report cards.
void aktuellesHalbjahr(db::Connection &c)
{
    db::Rows q = c.query(
        QStringLiteral("SELECT Schuljahr, Halbjahr FROM Zeugnisse ORDER BY Schuljahr DESC, Halbjahr DESC"));
    if (q.next()) {
        gSchule->Schuljahr = q.value(0).toString();
        gSchule->Halbjahr = q.value(1).toInt();
    }
}

// Writes the whole school into an exchange file and reads it back into a copy of
// it, and into a copy whose newest half-year was changed, each against a bare
// backup of the same tables in turns; false when a job failed.
bool timeExchange(bench::SchoolSize size, const bench::Options &o, int runs, const bench::ProgramHome &home)
{
    bool ok = true;
    const QString name = size == bench::SchoolSize::Present ? QStringLiteral("Austausch") : QStringLiteral("Zehnjahre");
    const QString schule = bench::createSyntheticSchool(name, size, o.quick);
    if (!openSchool(name))
        return false;
    db::Connection &c = dmData->DB();
    aktuellesHalbjahr(c);
    const QStringList tabellen = {QStringLiteral("Schueler"),      QStringLiteral("Zeugnisse"),
                                  QStringLiteral("Notensammlung"), QStringLiteral("Fehlzeiten"),
                                  QStringLiteral("Dokumente"),     QStringLiteral("Einstellungen"),
                                  QStringLiteral("Faecher"),       QStringLiteral("Textbausteine")};
    QList<db::TableDef> defs;
    for (const QString &t : tabellen)
        if (const db::TableDef *d = TableDefinition(t))
            defs << *d;
    const QString datei = QDir(home.path()).filePath(name + QStringLiteral(".kvdat"));
    const QString sicherung = QDir(home.path()).filePath(QStringLiteral("Sicherung.db"));

    // 1. Writing: the exchange file and the bare backup of the same tables, in turns.
    const auto backupOf = [&](db::Connection &von) {
        // A backup never takes the name of a file that stands there: each round's goes first.
        QFile::remove(sicherung);
        db::writeBackup(von, sicherung, kKennwort,
                        db::BackupInfo{QStringLiteral("bench"), tabellen, QDateTime::currentDateTime()}, defs);
    };
    int zeilen = 0;
    const bench::Paired schreiben = bench::pairedMedianMs(
        runs, [&] { ok = bench::writeExchangeFile(c, datei, kKennwort, &zeilen) && ok; }, [&] { backupOf(c); });
    std::printf("exchange file: %.1f MB, %d log lines\n", QFileInfo(datei).size() / 1e6, zeilen);

    // 2. Reading into a copy of the school.
    dmData->DBClose();
    const QString kopieOrdner = gProg->DataDir() + name + QStringLiteral("Kopie");
    QDir().mkpath(kopieOrdner);
    const QString kopie = QDir(kopieOrdner).filePath(TdmData::DatabaseFileName());
    if (!bench::copyToDisk(schule, kopie) || !openSchool(name + QStringLiteral("Kopie")))
        return false;
    db::Connection &k = dmData->DB();
    aktuellesHalbjahr(k);
    int uebernommen = 0;
    const bench::Paired lesen = bench::pairedMedianMs(runs, [&] { ok = bench::readExchangeFile(k, datei, kKennwort, &uebernommen) && ok; },
                                                      [&] { backupOf(k); });
    std::printf("read back: %d rows taken\n", uebernommen);
    dmData->DBClose();

    // 3. Reading into a copy whose newest half-year's cards and grades differ from the
    // file's, as a teacher's file brings them: a fresh copy before each run, untimed.
    // On the bench's school also into a copy where every row the file brings differs.
    // Against the bare backup, or (every row changed) against the engine alone
    // writing the same rows into the same fresh copy.
    const auto lesenInGeaenderte = [&](bench::Change change, const QString &art, int *geschrieben) -> std::optional<bench::Paired> {
        const QString geaendert = QDir(home.path()).filePath(name + art + QStringLiteral(".db"));
        if (!bench::makeChangedCopy(schule, geaendert, change))
            return std::nullopt;
        const QString frischName = name + art;
        QDir().mkpath(gProg->DataDir() + frischName);
        const QString frisch = QDir(gProg->DataDir() + frischName).filePath(TdmData::DatabaseFileName());
        const auto frischeKopie = [&] {
            dmData->DBClose();
            if (!bench::copyToDisk(geaendert, frisch) || !openSchool(frischName)) {
                std::fprintf(stderr, "the fresh changed copy did not open\n");
                std::exit(1);
            }
            aktuellesHalbjahr(dmData->DB());
        };
        const auto lesen = [&] { ok = bench::readExchangeFile(dmData->DB(), datei, kKennwort, geschrieben) && ok; };
        const bench::Paired p =
            change == bench::Change::EveryRow
                ? bench::pairedMedianMs(
                      runs, lesen, [&] { ok = engineWritesRowsAlone(schule, dmData->DB()) && ok; }, frischeKopie, frischeKopie)
                : bench::pairedMedianMs(runs, lesen, [&] { backupOf(dmData->DB()); }, frischeKopie);
        dmData->DBClose();
        QFile::remove(geaendert);
        QFile::remove(frisch);
        return p;
    };
    int geschrieben = 0;
    const std::optional<bench::Paired> lesenGeaendert =
        lesenInGeaenderte(bench::Change::CurrentHalfYear, QStringLiteral("Geaendert"), &geschrieben);
    if (!lesenGeaendert)
        return false;
    std::printf("read into the changed copy: %d rows taken\n", geschrieben);
    std::optional<bench::Paired> lesenAlle;
    if (size == bench::SchoolSize::Present) {
        int alle = 0;
        lesenAlle = lesenInGeaenderte(bench::Change::EveryRow, QStringLiteral("Alle"), &alle);
        if (!lesenAlle)
            return false;
        std::printf("read into the copy with every row changed: %d rows taken\n", alle);
    }
    std::printf("\n");
    const QByteArray von = QByteArray(", ") + bench::sizeName(size);
    report(("bare backup of the same tables (writing side)" + von).constData(), schreiben.b);
    report(("writing the exchange file (all table parts)" + von).constData(), schreiben.a);
    bench::ratio(("writing / backup" + von).constData(), schreiben.ratio, 2);
    report(("bare backup of the same tables (reading side)" + von).constData(), lesen.b);
    report(("reading the file into a copy of the school" + von).constData(), lesen.a);
    bench::ratio(("reading / backup" + von).constData(), lesen.ratio, 2);
    report(("bare backup of the same tables (reading into the changed copy)" + von).constData(), lesenGeaendert->b);
    report(("reading the file into a copy with the half-year's cards and grades changed" + von).constData(),
           lesenGeaendert->a);
    bench::ratio(("reading into the changed copy / backup" + von).constData(), lesenGeaendert->ratio, 2);
    if (lesenAlle) {
        report(("the engine alone writing the same rows into the copy with every row changed" + von).constData(),
               lesenAlle->b);
        report(("reading the file into a copy with every row the file brings changed" + von).constData(), lesenAlle->a);
        bench::ratio(("reading into the copy with every row changed / the engine alone" + von).constData(),
                     lesenAlle->ratio, 1.5);
    }
    std::printf("\n");
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const int runs = o.runs(3);
    bench::UnattendedPresenter presenter;
    const bench::ProgramHome home;
    bool ok = true;

    // The bench's school, then the same 1,500 pupils with ten years' history.
    for (const bench::SchoolSize size : {bench::SchoolSize::Present, bench::SchoolSize::TenYears})
        ok = timeExchange(size, o, runs, home) && ok;

    // 3. The report-card field parts, per card.
    // Timed on cards made from the lower-secondary sample template with every grade
    // field filled (the synthetic school's cards are primary ones with fewer fields).
    QList<QByteArray> karten;
    {
        QFile f(QStringLiteral(KV_MUSTERZEUGNISSE_DIR) +
                QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz"));
        wp::Document vorlage;
        QString fehler;
        if (!f.open(QIODevice::ReadOnly) || !ZeugnisDokumentLaden(vorlage, f.readAll(), &fehler)) {
            std::fprintf(stderr, "sample template not loaded: %s %s\n", qPrintable(f.fileName()),
                         qPrintable(fehler));
            return 1;
        }
        // Every grade field of the template gets a grade, as a filled card has.
        QList<TNotensammlungZeile> noten;
        for (const QString &feld : wp::fieldNames(vorlage)) {
            if (!feld.startsWith(QLatin1String("Note_")))
                continue;
            TNotensammlungZeile z;
            z.FachKZ = feld.section(QLatin1Char('@'), 0, 0).mid(5);
            z.Note = QStringLiteral("2");
            noten << z;
        }
        NotensammlungInDokument(vorlage, noten, {});
        const QByteArray karte = ZeugnisDokumentDaten(vorlage);
        for (int i = 0; i < (o.quick ? 5 : 100); ++i)
            karten << karte;
    }
    if (!karten.isEmpty()) {
        int eintraege = 0;
        const double lesenJe = medianMs(runs, {},
                                        [&] {
                                            for (const QByteArray &b : karten) {
                                                wp::Document doc;
                                                ZeugnisDokumentLaden(doc, b);
                                                eintraege += int(ZeugnisEintraegeLesen(doc).size());
                                            }
                                        }) /
                               karten.size();
        const double schreibenJe =
            medianMs(runs, {},
                     [&] {
                         for (const QByteArray &b : karten) {
                             wp::Document doc;
                             ZeugnisDokumentLaden(doc, b);
                             QList<TNotensammlungZeile> noten;
                             for (const TZeugnisEintrag &e : ZeugnisEintraegeLesen(doc)) {
                                 TNotensammlungZeile z;
                                 z.FachKZ = e.FachKZ;
                                 z.Note = e.Werte.Note.value_or(QString());
                                 noten << z;
                             }
                             NotensammlungInDokument(doc, noten, {});
                             ZeugnisDokumentDaten(doc);
                         }
                     }) /
            karten.size();
        const TNotenskala skala;
        int versehen = 0;
        const double pruefenJe = medianMs(runs, {},
                                          [&] {
                                              for (const QByteArray &b : karten)
                                                  versehen += int(ZeugnisNotenPruefen(skala, TSkala::Noten, b, {}, QString(), 0, 0).size());
                                          }) /
                                 karten.size();
        std::printf("\nreport-card fields over %lld cards (%d entries read)\n",
                    static_cast<long long>(karten.size()), eintraege);
        report("reading a card's entries (load, fields)", lesenJe);
        report("writing grades into a card (load, fields, store)", schreibenJe);
        report("checking a card's grades for slips", pruefenJe);
        if (versehen > 0) {
            std::fprintf(stderr, "the sample cards' grades were taken for slips\n");
            ok = false;
        }
        if (eintraege == 0) {
            std::fprintf(stderr, "the sample cards had no entries to read\n");
            ok = false;
        }
    }
    dmData->DBClose();
    if (presenter.problems() > 0) {
        std::fprintf(stderr, "%d error or warning boxes were shown\n", presenter.problems());
        ok = false;
    }
    return bench::exitCode(ok);
}
