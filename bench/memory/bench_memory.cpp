// The peak memory of the whole-school jobs that walk every row of a school: writing
// the whole school into one exchange file (every part, every report card), reading
// that file back into a copy of the school whose newest half-year's cards and grades
// were changed (what a teacher's file brings), and writing the latest half-year's report cards of every class
// into one PDF through the print window. Each job runs in a process of its own, on
// a school of ten years' history at three sizes (15, 60 and 240 classes of 25
// pupils; in the quick mode 1, 4 and 16 classes of 10), and its peak resident set
// is printed with the database engine's share of it. Goal: under 150 MB at 1,500
// pupils, and each four-times school within 1.2 times the one before. From 60
// classes on the engine's page caches are full in every job, and its share counts
// as it is; from 15 to 60 it is left out, as a job on the smallest school may not
// fill them.
//
//   bench_memory [--quick]

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "records/ZLSchule.h"
#include "reportcards/fPrintZeugnis.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <sqlite3.h>

#include "../BenchExchange.h"
#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

namespace {

const char *const kJobArgument = "--job";
const QString kKennwort = QStringLiteral("Bench-Kennwort");

// The peak resident set of this process in MB (0 where /proc is missing).
double peakMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Answers the print window's save dialog with the class file.
class DruckPresenter : public bench::UnattendedPresenter {
public:
    QString file;
    QString saveFileName(QWidget *, const ui::FileRequest &) override { return file; }
};

// The latest half-year's report cards of every class into one PDF, as the print
// window writes them. True when every card is in the file.
bool klassenPdf(db::Connection &c, const QString &datei)
{
    TfrmPrintZeugnis w(c);
    w.Vorbereiten(gSchule->Schuljahr, gSchule->Halbjahr, QStringLiteral("<Alle>"), -1, QString());
    w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"))->setChecked(false);
    w.AlleAnkreuzen(true);
    int karten = 0, fehler = 0;
    for (const TDruckErgebnis &e : w.btPDFClick()) {
        ++karten;
        fehler += !e.OK;
    }
    std::fprintf(stderr, "class PDF of %d report cards (%d failed): %.1f MB\n", karten, fehler,
                 QFileInfo(datei).size() / 1e6);
    return karten > 0 && fehler == 0 && QFileInfo(datei).size() > 0;
}

// One job in this process: "schreiben" writes the school's whole exchange file,
// "lesen" reads it into the school's changed copy ("<school>Geaendert"), "drucken"
// writes the class PDF of the whole school; prints "peak <MB>".
int job(const QString &was, const QString &dataDir, const QString &schule)
{
    DruckPresenter presenter;
    // Nothing is opened in a viewer.
    Shell().openUrl = [](const QString &) { return true; };
    Shell().startDetached = [](const QString &, const QStringList &) { return true; };
    QTemporaryDir home;
    TZLGlobals globals(bench::startOptions(home.path()));
    if (!globals.ok())
        return 1;
    gProg->AutoBackup = false;
    gProg->FDataDir = dataDir;
    ZLMainBodySteps().createDataModule();
    gProg->FAFileName = was == QLatin1String("lesen") ? schule + QStringLiteral("Geaendert") : schule;
    gProg->FDataBase.clear();
    dmData->DBOpen();
    if (!gProg->DBOpen)
        return 1;
    db::Connection &c = dmData->DB();
    // The newest half-year; the job's own start holds nothing per card.
    db::Rows q = c.query(
        QStringLiteral("SELECT Schuljahr, Halbjahr FROM Zeugnisse ORDER BY Schuljahr DESC, Halbjahr DESC LIMIT 1"));
    if (q.next()) {
        gSchule->Schuljahr = q.value(0).toString();
        gSchule->Halbjahr = q.value(1).toInt();
    }
    q.finish();
    const QString datei = QDir(dataDir).filePath(schule + QStringLiteral(".kvdat"));
    bool ok = false;
    if (was == QLatin1String("schreiben")) {
        ok = bench::writeExchangeFile(c, datei, kKennwort);
    } else if (was == QLatin1String("drucken")) {
        presenter.file = QDir(dataDir).filePath(schule + QStringLiteral(".pdf"));
        ok = klassenPdf(c, presenter.file);
    } else {
        int uebernommen = 0;
        ok = bench::readExchangeFile(c, datei, kKennwort, &uebernommen);
        std::printf("rows taken %d\n", uebernommen);
    }
    // The database engine's own memory, its page cache above all, which fills up
    // to a fixed size as the job reads the school.
    std::printf("engine %.1f\n", sqlite3_memory_highwater(0) / (1024.0 * 1024.0));
    std::printf("peak %.1f\n", peakMB());
    std::fflush(stdout);
    dmData->DBClose();
    return ok && presenter.problems() == 0 ? 0 : 1;
}

// A job's peak resident set and the database engine's highest use in it, in MB.
struct Peak {
    double mb = -1;
    double engine = 0;
};

// Runs a job in a process of its own; its peak mb is -1 (said on stderr) when it failed.
Peak peakOf(const QString &was, const QString &dataDir, const QString &schule)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kJobArgument), was, dataDir, schule});
    if (!p.waitForFinished(1800000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    const auto figure = [&out](const QByteArray &name) {
        const int at = out.indexOf(name + ' ');
        return at < 0 ? -1.0 : out.mid(at + name.size() + 1).split('\n').value(0).toDouble();
    };
    Peak peak{figure("peak"), figure("engine")};
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || peak.mb < 0) {
        std::fprintf(stderr, "the job \"%s\" on \"%s\" failed (exit %d): %s\n", qPrintable(was), qPrintable(schule),
                     p.exitCode(), out.constData());
        peak.mb = -1;
    }
    return peak;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kJobArgument) == 0)
        return job(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    const bench::Options o = bench::options(argc, argv);
    bench::UnattendedPresenter presenter;
    const bench::ProgramHome home;

    // Three sizes, each four times the one before: 375, 1,500 and 6,000 pupils.
    const struct {
        const char *name;
        int klassen;
    } groessen[] = {{"Klein", o.quick ? 1 : 15}, {"Gross", o.quick ? 4 : 60}, {"Riesig", o.quick ? 16 : 240}};
    QStringList schulen;
    for (const auto &g : groessen)
        schulen << bench::createSyntheticSchool(QString::fromLatin1(g.name), bench::SchoolSize::TenYears, o.quick, g.klassen);
    std::printf("\n");
    bool ok = true;
    for (const auto &[was, name] : {std::pair{"schreiben", "peak memory, whole-school exchange file written"},
                                    std::pair{"lesen", "peak memory, whole-school exchange file read into a changed copy"},
                                    std::pair{"drucken", "peak memory, class PDF of the whole school"}}) {
        const QByteArray n(name);
        Peak peaks[3];
        bool alle = true;
        for (int i = 0; i < 3; ++i) {
            // The read goes into a fresh copy whose newest half-year was changed.
            const QString kopie = gProg->DataDir() + QString::fromLatin1(groessen[i].name) + QStringLiteral("Geaendert");
            if (qstrcmp(was, "lesen") == 0 &&
                (!QDir().mkpath(kopie) || !bench::makeChangedCopy(schulen.at(i), QDir(kopie).filePath(TdmData::DatabaseFileName())))) {
                alle = false;
                break;
            }
            peaks[i] = peakOf(QString::fromLatin1(was), home.dataDir(), QString::fromLatin1(groessen[i].name));
            alle = alle && peaks[i].mb >= 0;
        }
        if (!alle) {
            ok = false;
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const QByteArray what = n + ", " + QByteArray::number(groessen[i].klassen) + " classes";
            // The goal in MB is the 1,500 pupils'.
            if (i == 1)
                bench::limit(what.constData(), peaks[i].mb, "MB", 150);
            else
                bench::line(what.constData(), (bench::fixed(peaks[i].mb, 1) + " MB").constData());
        }
        bench::line("  of it the database engine's (its page caches have a fixed size)",
                    (bench::fixed(peaks[0].engine, 1) + " / " + bench::fixed(peaks[1].engine, 1) + " / " +
                     bench::fixed(peaks[2].engine, 1) + " MB")
                        .constData());
        for (int i = 1; i < 3; ++i) {
            const Peak &a = peaks[i - 1], &b = peaks[i];
            const QByteArray von = QByteArray::number(groessen[i].klassen) + " / " +
                                   QByteArray::number(groessen[i - 1].klassen) + " classes";
            const QByteArray inAll = "  four times the school, in all, " + von;
            const QByteArray without = "  four times the school, without the database engine's, " + von;
            const double ohneA = a.mb - a.engine, ohneB = b.mb - b.engine;
            const double all = a.mb > 0 ? b.mb / a.mb : 0.0, ohne = ohneA > 0 ? ohneB / ohneA : 0.0;
            // A page cache still filling in the smallest school is no growth with the
            // school; once it is full, whatever the engine holds beyond it is.
            if (i == 1) {
                bench::line(inAll.constData(), (bench::fixed(all, 2) + " x").constData());
                bench::ratio(without.constData(), ohne, 1.2);
            } else {
                bench::ratio(inAll.constData(), all, 1.2);
                bench::line(without.constData(), (bench::fixed(ohne, 2) + " x").constData());
            }
        }
    }
    if (presenter.problems() > 0)
        ok = false;
    return bench::exitCode(ok);
}
