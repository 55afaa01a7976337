// The sample school's cards of every class, made with each sample template and
// printed to PDF, read as finished report cards.
// The templates and the checks of a finished card: MustervorlagenFixture.h.

#include "reportcards/MustervorlagenFixture.h"

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "grades/ZLFaecherlisten.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/ZLZensurenuebersicht.h"
#include "grades/fFehlzeiten.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurenuebersicht.h"
#include "platform/ui/StringGrid.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "platform/wp/Tables.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMuster.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/fWPFeldPaletten.h"
#include "support/PdfPruefung.h"
#include "support/PdfText.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"
#include "support/TestApp.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextTable>
#include <QSet>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>

using namespace kvtest;
using namespace mustervorlagen;

class TestMustervorlagenDrucken : public MustervorlagenTest {
    Q_OBJECT

private Q_SLOTS:
    // The sample school's cards of every class, made with each sample template and
    // written to PDF: the school, the half-year, the subjects, conduct and absences
    // are there, nothing reads unfinished, and each card fits its page also with the
    // longest signature words the creation window proposes.
    void musterschuleDrucken_data()
    {
        addEngineRows();
    }
    void musterschuleDrucken()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where(), QStringLiteral("Musterschule"));
        QVERIFY(s.isOpen());
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        // No class teacher named and no signature word set: the creation's own, longest words.
        s.db().exec(QStringLiteral("UPDATE Schueler SET Klassenlehrer = NULL"));
        s.db().exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = 'ZEUGNIS' AND Name = 'UnterschriftSL'"));
        LoadSchuldaten();
        QCOMPARE(gSchule->schulname1, QStringLiteral("Grundschule am Lindenhof"));
        // The absence entry offers the sample school's reasons of absence.
        {
            TfrmFehlzeiten f(s.db());
            QVERIFY(f.Vorbereiten(s.db().scalar(QStringLiteral("SELECT MIN(ID) FROM Schueler")).toInt()));
            const QComboBox *grund = f.findChild<QComboBox *>(QStringLiteral("eGrundKZ"));
            QStringList eintraege;
            for (int i = 0; i < grund->count(); ++i)
                eintraege << grund->itemText(i);
            QCOMPARE(eintraege, (QStringList{"<unbekannt>", "K=krank", "U=beurlaubt", "S=sonstiges"}));
        }
        const QString schuljahr = gSchule->Schuljahr;
        const int halbjahr = gSchule->Halbjahr;
        const QString halbjahrWorte = QStringLiteral("Schuljahr ") + schuljahr + QStringLiteral(" – ") +
                                      (halbjahr == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2.")) +
                                      QStringLiteral(" Halbjahr");
        UserSettings.DruckPSJ = true;
        UserSettings.ExportPDFDir.clear();
        QStringList klassen;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT DISTINCT Klasse FROM Schueler ORDER BY Klasse")); q.next();)
            klassen << q.value(0).toString();
        QCOMPARE(klassen.size(), 4);
        const QString seiten = qEnvironmentVariable("KV_RENDER_DIR", QDir::currentPath() + QStringLiteral("/muster-seiten"));
        QDir().mkpath(seiten);
        const QStringList vorlagen = musterVorlagen();
        ShellHooks shell = Shell();
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        const auto zurueck = qScopeGuard([&shell] { Shell() = shell; });
        for (const QString &vorlage : vorlagen) {
            const QString name = QFileInfo(vorlage).completeBaseName();
            const TMusterZeugnisseErgebnis erg = MusterZeugnisseAnlegen(s.db(), vorlage);
            QCOMPARE(erg.Fehler, 0);
            QCOMPARE(erg.Angelegt, 24 * 2 - (halbjahr == 1 ? 6 : 0)); // no first-grader's card from before school
            for (const QString &klasse : klassen) {
                TfrmPrintZeugnis w(s.db());
                w.Vorbereiten(schuljahr, halbjahr, klasse, -1, QString());
                const QString datei = QDir(seiten).filePath(name + QLatin1Char(' ') + klasse + QStringLiteral(".pdf"));
                QFile::remove(datei);
                presenter().answerFile(datei);
                QCOMPARE(w.btPDFClick().size(), 6);
                QVERIFY2(pdfPages(datei) == 6, qPrintable(name + QLatin1Char(' ') + klasse + QStringLiteral(": ") +
                                                          QString::number(pdfPages(datei)) + QStringLiteral(" Seiten")));
                // In reading order: a table's columns side by side would read as doubled words.
                const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), datei, QStringLiteral("-")});
                const QString zeilen = pdfText(datei);
                const QString was = name + QLatin1Char(' ') + klasse;
                QVERIFY2(text.contains(QStringLiteral("Grundschule am Lindenhof")), qPrintable(was));
                if (!name.contains(QLatin1String("Abschluss")))
                    QVERIFY2(text.contains(halbjahrWorte), qPrintable(was + QLatin1Char('\n') + text.left(600)));
                QVERIFY2(text.contains(QStringLiteral("Deutsch")), qPrintable(was));
                // The verbal cards of the first two levels: their competence tables ticked, one box a row.
                if (name.contains(QLatin1String("Verbal")) && klassen.indexOf(klasse) < 2)
                    QVERIFY2(text.count(QChar(0x2612)) == 6 * 6, qPrintable(was));
                static const QRegularExpression kuerzel(QStringLiteral(R"(\b(DE|MA|SU|EN|RE|KU|MU|SP|WE)\b)"));
                QVERIFY2(!kuerzel.match(text).hasMatch(), qPrintable(was + QStringLiteral(": ") + kuerzel.match(text).captured(0)));
                // English, which the school keeps as its first foreign language, shows its grade.
                static const QRegularExpression englisch(QStringLiteral(
                    R"(Englisch\s+(([EG]|-/-)\s+)?([1-6][+-]?|sehr gut|gut|befriedigend|ausreichend|mangelhaft|ungenügend)\s)"));
                if (!name.contains(QLatin1String("Verbal")))
                    QVERIFY2(zeilen.count(englisch) == 6, qPrintable(was + QLatin1Char('\n') + zeilen));
                // A certificate not yet decided leaves the line to fill in.
                if (name.contains(QLatin1String("Abschluss")))
                    QVERIFY2(QRegularExpression(QStringLiteral("Zuerkannter Abschluss:\\s+___")).match(zeilen).hasMatch(),
                             qPrintable(was + QLatin1Char('\n') + zeilen));
                const QStringList m = maengel(text) + pdfTextImRand(datei, QMarginsF(kDruckrandMm, kDruckrandMm, kDruckrandMm, kDruckrandMm));
                QVERIFY2(m.isEmpty(), qPrintable(was + QLatin1Char('\n') + m.join(u'\n')));
                // Each pupil's conduct text and absence days as entered.
                db::Rows q = s.db().query(
                    QStringLiteral("SELECT s.Vorname, n.Note FROM Schueler s JOIN Notensammlung n ON n.SchuelerID = s.ID "
                                   "WHERE s.Klasse = :K AND n.FachKZ = 'FTG' AND n.SJ = :SJ AND n.HJ = :HJ"),
                    {{QStringLiteral("K"), klasse}, {QStringLiteral("SJ"), schuljahr.left(4).toInt()},
                     {QStringLiteral("HJ"), halbjahr}});
                int schueler = 0;
                while (q.next()) {
                    ++schueler;
                    const QString vorname = q.value(0).toString();
                    if (!name.contains(QLatin1String("Abschluss")) && !name.contains(QLatin1String("BBS"))) {
                        QVERIFY2(text.contains(QStringLiteral("Das Arbeitsverhalten von ") + vorname), qPrintable(was + vorname));
                        QVERIFY2(text.contains(QStringLiteral("Das Sozialverhalten von ") + vorname), qPrintable(was + vorname));
                        const QRegularExpression tage(QStringLiteral("Versäumte Unterrichtstage:\\s+") + q.value(1).toString() +
                                                      QStringLiteral("\\s"));
                        QVERIFY2(tage.match(zeilen).hasMatch(), qPrintable(was + vorname));
                    }
                }
                QCOMPARE(schueler, 6);
                // One page of each template, of a class it is meant for (the verbal card: level 2).
                if (klasse == (name.contains(QLatin1String("Verbal")) ? klassen.at(1) : klassen.last()))
                    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("1"), QStringLiteral("-singlefile"), datei,
                                                         QDir(seiten).filePath(name + QLatin1Char(' ') + klasse)});
            }
        }
    }
};

KV_TEST_MAIN(TestMustervorlagenDrucken)
#include "tst_mustervorlagen_drucken.moc"
