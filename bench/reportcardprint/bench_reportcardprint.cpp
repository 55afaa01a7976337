// Times a class's report cards leaving the program, through the print window:
//  - 30 two-page lower-secondary cards into one PDF (goal: about 0.3 s on two cores,
//    judged as < 300 ms; within 1.3x of bare PDF painting of the same stored
//    documents; at least 50x faster than LibreOffice headless converting the same
//    cards written as RTF by the word-processor layer, all of them in one soffice
//    call with a fresh profile warmed by one conversion, timed in turns with the
//    class PDF; skipped when LibreOffice is not installed);
//  - the same cards as one file per card (goal: within 1.3x of one file);
//  - one text into all 30 cards (goal: within 3x of loading and storing the 30
//    cards through the repository).
//
//   bench_reportcardprint [runs] [--quick]     (default 5; each job is timed in turns with its
//   baseline and the median of the runs' own ratios is printed; the quick mode prints
//   3 cards once and leaves LibreOffice out, whose start alone takes seconds)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fEintragAlleText.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "../BenchMachine.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

using bench::report;

namespace {
// Answers the save dialog with a fixed file and the confirming questions with their first button.
class Presenter : public bench::UnattendedPresenter {
public:
    QString file;
    QString saveFileName(QWidget *, const ui::FileRequest &) override { return file; }
    int showMessage(QWidget *owner, ui::MessageRequest &request) override
    {
        if (request.buttons.size() > 1)
            return 1;
        if (request.icon == ui::Icon::Information)
            return 0;
        return UnattendedPresenter::showMessage(owner, request);
    }
};

// LibreOffice headless converting files to PDF into `outDir`, in one call.
struct Office {
    QString program;  // soffice, or empty when LibreOffice is not installed
    QString profile;  // the fresh user profile of this run, as a file URL

    bool convert(const QStringList &files, const QString &outDir, QString *error) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, QStringList{QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=") + profile,
                                     QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir} +
                             files);
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
            *error = QStringLiteral("%1 did not end within 10 minutes").arg(program);
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QStringLiteral("%1 ended with exit code %2: %3")
                         .arg(program)
                         .arg(p.exitCode())
                         .arg(QString::fromLocal8Bit(p.readAll()).trimmed());
            return false;
        }
        for (const QString &file : files) {
            const QString pdf = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
            if (!QFileInfo(pdf).isFile()) {
                *error = QStringLiteral("%1 wrote no %2: %3").arg(program, pdf, QString::fromLocal8Bit(p.readAll()).trimmed());
                return false;
            }
        }
        return true;
    }
};

// The pages of a PDF file by pdfinfo; -1 when it cannot tell.
int pdfPages(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(60000))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options o = bench::options(argc, argv);
    const bench::Machine maschine;
    const int runs = o.runs(5);
    const int anzahl = o.quick ? 3 : 30;
    Presenter presenter;
    ui::Presenter::install(&presenter);
    // Nothing is opened in a viewer.
    Shell().openUrl = [](const QString &) { return true; };
    Shell().startDetached = [](const QString &, const QStringList &) { return true; };

    QTemporaryDir home;
    TZLStartOptions options;
    options.programFile = QDir(home.path()).filePath(QStringLiteral("klarventa"));
    options.userSettingsFile = QDir(home.path()).filePath(QStringLiteral("benutzer.ini"));
    TZLGlobals globals(options);
    gProg->AutoBackup = false;
    gProg->FDataDir = QDir(home.path()).filePath(QStringLiteral("Daten"));
    ZLMainBodySteps().createDataModule();
    gProg->FAFileName = QStringLiteral("Druckschule");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();
    const QString vorlage =
        QStringLiteral(KV_MUSTERZEUGNISSE_DIR) + QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz");
    QFile f(vorlage);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample template missing: %s\n", qPrintable(vorlage));
        return 1;
    }
    const QByteArray vorlageDaten = f.readAll();

    // A class of 30 with their cards, each with a remark long enough for a second page.
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    gSchule->bundesland = QStringLiteral("NI");
    TZeugnisAnlegenDaten d;
    d.Schuljahr = gSchule->Schuljahr;
    d.Halbjahr = 1;
    d.Bundesland = QStringLiteral("NI");
    d.Zeugnisformular = vorlage;
    d.Ausstellungsort = QStringLiteral("Hannover");
    d.Ausstellungsdatum = QDate(2025, 1, 31);
    TZeugnisRepository repo(c);
    QList<int> zids;
    for (int i = 0; i < anzahl; ++i) {
        const int sid = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Stufe, Geschlecht, SNR) "
                                                    "VALUES (:N, :V, '7a', 7, 'W', :S)"),
                                     {{QStringLiteral("N"), QStringLiteral("Name%1").arg(i)},
                                      {QStringLiteral("V"), QStringLiteral("Vorname%1").arg(i)},
                                      {QStringLiteral("S"), i + 1}}));
        const TAnlegeErgebnis e = ZeugnisAnlegen(c, d, vorlageDaten, sid);
        if (e.Status != TAnlegeStatus::Angelegt) {
            std::fprintf(stderr, "creation failed: %s\n", qPrintable(e.Meldung));
            return 1;
        }
        wp::Document doc;
        const QByteArray gelesen = repo.loadById(e.ZID)->Zeugnisdaten;
        ZeugnisDokumentLaden(doc, gelesen);
        FieldSetText(doc, QStringLiteral("Text_Bemerkungen@zeugnis"),
                     QStringLiteral("Sie arbeitet im Unterricht aufmerksam und zuverl\u00E4ssig mit. ").repeated(45));
        repo.schreiben(e.ZID, gelesen, doc);
        zids << e.ZID;
    }
    int kartenSeiten = 0;
    {
        wp::Document doc;
        ZeugnisDokumentLaden(doc, repo.loadById(zids.first())->Zeugnisdaten);
        wp::PageRenderer pages(doc);
        kartenSeiten = pages.pageCount();
        std::printf("%d cards of %d pages each\n", anzahl, kartenSeiten);
    }

    QTemporaryDir out;
    UserSettings.ExportPDFDir = out.filePath(QStringLiteral("einzeln"));
    QDir().mkpath(UserSettings.ExportPDFDir);
    presenter.file = out.filePath(QStringLiteral("klasse.pdf"));
    TfrmPrintZeugnis w(c);
    w.Vorbereiten(gSchule->Schuljahr, 1, QStringLiteral("7a"), -1, QString());
    int fehler = 0;
    QCheckBox *einzeln = w.findChild<QCheckBox *>(QStringLiteral("cbPDFEinzel"));
    const auto drucken = [&] {
        for (const TDruckErgebnis &e : w.btPDFClick())
            fehler += !e.OK;
    };
    const auto eineDatei = [&] {
        einzeln->setChecked(false);
        w.AlleAnkreuzen(true);
    };
    const auto jeKarteDatei = [&] {
        einzeln->setChecked(true);
        w.AlleAnkreuzen(true);
    };

    QList<QByteArray> gespeichert;
    for (int zid : std::as_const(zids))
        gespeichert << repo.loadDocumentData(zid);
    const auto roh = [&] {
        wp::PdfWriter writer;
        writer.begin(out.filePath(QStringLiteral("roh.pdf")), wp::PdfOptions{QStringLiteral("Zeugnis"), QStringLiteral("Klarventa"), true, 1200});
        for (const QByteArray &daten : std::as_const(gespeichert)) {
            wp::Document doc;
            wp::load(doc, daten);
            wp::PageRenderer pages(doc);
            writer.addDocument(pages);
        }
        writer.finish();
    };
    // One untimed round of each first (fonts, the window's first run), then the jobs in turns
    // with their baselines, so that load from elsewhere on the machine falls on both alike.
    eineDatei();
    drucken();
    roh();
    const bench::Paired klasse = bench::pairedMedianMs(runs, drucken, roh, eineDatei);
    bench::target("one PDF file for the class, through the print window", klasse.a, 300);
    maschine.print(w.PdfSpuren());
    report("bare PDF painting of the same stored cards", klasse.b);
    const bench::Paired jeKarte = bench::pairedMedianMs(runs, drucken, drucken, jeKarteDatei, eineDatei);
    report("one PDF file per card", jeKarte.a);
    report("one PDF file for the class (in turns with the above)", jeKarte.b);

    bench::ratio("one PDF / bare painting", klasse.ratio, 1.3);
    bench::ratio("file per card / one PDF", jeKarte.ratio, 1.3);

    // LibreOffice converting the same cards, written as RTF, one file per card.
    bool ok = true;
    Office office;
    office.program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.program.isEmpty())
        office.program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (o.quick) {
        std::printf("quick mode: the comparison with LibreOffice is skipped\n");
    } else if (office.program.isEmpty()) {
        std::printf("LibreOffice (soffice) is not installed: the comparison with it is skipped\n");
    } else {
        QStringList rtf;
        QDir().mkpath(out.filePath(QStringLiteral("rtf")));
        for (int i = 0; i < gespeichert.size(); ++i) {
            wp::Document doc;
            wp::load(doc, gespeichert.at(i));
            rtf << out.filePath(QStringLiteral("rtf/Zeugnis%1.rtf").arg(i + 1, 2, 10, QLatin1Char('0')));
            QFile file(rtf.last());
            const QByteArray data = wp::save(doc, wp::Format::Rtf);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(rtf.last()));
                return 1;
            }
        }
        QTemporaryDir profile;
        office.profile = QUrl::fromLocalFile(profile.path()).toString();
        QString error;
        // The fresh profile is set up by a first conversion, untimed.
        ok = office.convert({rtf.first()}, out.filePath(QStringLiteral("warm")), &error);
        // LibreOffice and the class PDF in turns, so that load from elsewhere falls on both
        // alike; each conversion writes into a folder of its own.
        int lauf = 0;
        QString officeOrdner;
        const bench::Paired vergleich = bench::pairedMedianMs(
            ok ? runs : 0,
            [&] {
                if (ok && !office.convert(rtf, officeOrdner, &error))
                    ok = false;
            },
            drucken, [&] { officeOrdner = out.filePath(QStringLiteral("office%1").arg(++lauf)); }, eineDatei);
        if (!ok) {
            std::fprintf(stderr, "LibreOffice failed: %s\n", qPrintable(error));
        } else {
            const int klassenSeiten = pdfPages(presenter.file);
            std::printf("LibreOffice converted %lld RTF cards (the first has %d pages; the class PDF %d pages)\n",
                        qlonglong(rtf.size()), pdfPages(QDir(officeOrdner).filePath(QStringLiteral("Zeugnis01.pdf"))),
                        klassenSeiten);
            // Both sides print the same cards: a class PDF short of their pages compares unlike work.
            if (klassenSeiten >= 0 && klassenSeiten != anzahl * kartenSeiten) {
                std::fprintf(stderr, "the class PDF has %d pages, not the %d of the cards LibreOffice converted\n",
                             klassenSeiten, anzahl * kartenSeiten);
                ok = false;
            }
            report(qPrintable(QStringLiteral("LibreOffice headless, %1 RTF cards to PDF in one call").arg(rtf.size())),
                   vergleich.a);
            report("one PDF file for the class (in turns with LibreOffice)", vergleich.b);
            bench::ratioAtLeast("LibreOffice / one PDF for the class", vergleich.ratio, 50);
            maschine.print(w.PdfSpuren());
        }
    }
    // The text goes into the cards last: the jobs above, LibreOffice's included,
    // print the same two-page cards.
    TfrmEintragAlleText e(c);
    e.Vorbereiten(QStringLiteral("7a"), true);
    e.SetFeldname(QStringLiteral("Text_Bemerkungen"));
    e.findChild<QPlainTextEdit *>(QStringLiteral("eText"))->setPlainText(QStringLiteral("<Sch\u00FClervorname> war flei\u00DFig."));
    const bench::Paired eintrag = bench::pairedMedianMs(
        runs,
        [&] {
            for (const TStapelErgebnis &r : e.btAusfuehrenClick())
                fehler += r.Status != TStapelStatus::Geaendert;
        },
        [&] {
            for (int zid : std::as_const(zids)) {
                wp::Document doc;
                const QByteArray gelesen = repo.loadById(zid)->Zeugnisdaten;
                ZeugnisDokumentLaden(doc, gelesen);
                repo.schreiben(zid, gelesen, doc);
            }
        });
    report("one text into all cards", eintrag.a);
    report("loading and storing the cards through the repository", eintrag.b);

    bench::ratio("one text into all / load and store", eintrag.ratio, 3);
    dmData->DBClose();
    if (fehler > 0 || presenter.problems() > 0) {
        std::fprintf(stderr, "%d cards failed, %d warnings\n", fehler, presenter.problems());
        ok = false;
    }
    return bench::exitCode(ok);
}
