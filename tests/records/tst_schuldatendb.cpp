/*
 * Runs the school settings, term dates, average-grade lists, pupil queries and the grade window
 * against a real database, first a local one and then a server if there is one. Most cases open
 * the database, change global objects such as gSchule, gZeugnisnoten or DNotenListen, save, and
 * then reload or reopen to see what was really stored. These globals outlive a case, so the cases
 * set or empty what they depend on. The database object itself is dropped after each case.
 */
#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"
#include "records/fZeugnisnotenDX.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

// The same cases on the embedded database and on the database server.
class TestSchuldatenDB : public QObject {
    Q_OBJECT

public:
    explicit TestSchuldatenDB(kvtest::SchoolDatabase::Where where) : m_where(where) {}

private:
    kvtest::SchoolDatabase::Where m_where;
    // Created by oeffnen() and dropped in cleanup(); empty in a case that has not called oeffnen()
    // yet.
    std::unique_ptr<kvtest::SchoolDatabase> m_schule;

    void oeffnen()
    {
        m_schule = std::make_unique<kvtest::SchoolDatabase>(m_where);
        // A failing QVERIFY leaves only this helper: the failure is recorded, but the calling case
        // goes on.
        QVERIFY(m_schule->isOpen());
    }

    int zeilen(const QString &kategorie)
    {
        return m_schule->db()
            .scalar(QStringLiteral("SELECT COUNT(ID) FROM Einstellungen WHERE Kategorie=:K"),
                    {{"K", kategorie}})
            .toInt();
    }

    void schueler(const QString &name, const QString &klasse, const QString &geschlecht, bool markiert)
    {
        m_schule->db().exec(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Geschlecht, M) "
                                           "VALUES (:N, 'x', :K, :G, :M)"),
                            {{"N", name}, {"K", klasse}, {"G", geschlecht}, {"M", markiert}});
    }

private slots:
    void init() { kvtest::presenter().clear(); }
    void cleanup() { m_schule.reset(); }

    void neueSchule()
    {
        oeffnen();
        QCOMPARE(zeilen(QStringLiteral("Schule")), 0); // nothing to store without a new school
        // The defaults are filled while the database is closed because they are picked up on
        // opening. The first opening, without defaults, stored no school rows.
        m_schule->close();
        NewSchoolDefaults.Bundesland = QStringLiteral("BY");
        NewSchoolDefaults.Schulformen = QStringLiteral("GS");
        NewSchoolDefaults.StufeVon = 1;
        NewSchoolDefaults.StufeBis = 13;
        NewSchoolDefaults.Gruppenbezeichnung = QStringLiteral("Klasse");
        NewSchoolDefaults.Schulname = QStringLiteral("<Schulname>");
        QVERIFY(m_schule->reopen());
        // Cleared at once so that the next opening, here or in another case, does not take them
        // for a new school again.
        NewSchoolDefaults.Clear();
        QVERIFY(zeilen(QStringLiteral("Schule")) > 0);
        QCOMPARE(gOptions->ReadDBString("Schule", "Bundesland", ""), QStringLiteral("BY"));
        QCOMPARE(gOptions->ReadDBString("Schule", "Schulformen", ""), QStringLiteral("GS"));
        QCOMPARE(gOptions->ReadDBInteger("Schule", "StufeVon", 0), 1);
        QCOMPARE(gOptions->ReadDBInteger("Schule", "StufeBis", 0), 13);
        QCOMPARE(gOptions->ReadDBString("Schule", "Gruppenbezeichnung", ""), QStringLiteral("Klasse"));
        QCOMPARE(gOptions->ReadDBString("Schule", "Schulname1", ""), QStringLiteral("<Schulname>"));
        // This setting is written along with the school, although no default above names it.
        QCOMPARE(gOptions->ReadDBInteger("Zeugnis", "DNotenFormat", 0), 1);
        // With the defaults gone, the values after this second opening can come only from what was
        // stored.
        m_schule->close();
        QVERIFY(m_schule->reopen());
        QCOMPARE(gSchule->bundesland, QStringLiteral("BY"));
        QCOMPARE(gSchule->schulname1, QStringLiteral("<Schulname>"));
    }

    void roundTripWithLetterLines()
    {
        oeffnen();
        gSchule->schulname1 = QStringLiteral("GS Nord");
        gSchule->schultraeger = QStringLiteral("Stadt");
        gSchule->bezirksregierung = QStringLiteral("RLSB");
        gSchule->LeitungName = QStringLiteral("Frau Rektorin");
        gSchule->LeitungUnterschrift = QStringLiteral("Rektorin");
        gSchule->BriefkopfZ1 = QStringLiteral("Kopf 1");
        gSchule->BriefkopfArt = 2;
        // The line break inside the value must come back unchanged as CR LF from a single setting.
        gSchule->BriefPostanschrift = QStringLiteral("GS Nord\r\nPostfach 1");
        gSchule->SLESchuleGY = QStringLiteral("Gym Mitte");
        gSchule->KontoIBAN = QStringLiteral("DE00");
        gSchule->StufeVon = 5;
        gSchule->StufeBis = 10;
        gZeugnisnoten->DNotenFormat = 2;
        gZeugnisnoten->DNotenBerechnungsmethode = 1;
        SaveSchuldaten();
        // Some settings have a key that differs from the field: schultraeger is kept under
        // "Schulträger" and bezirksregierung under "Aufsichtsbehörde". Changing a key would lose
        // the values of existing databases.
        QCOMPARE(gOptions->ReadDBString("Schule", "Schulträger", ""), QStringLiteral("Stadt"));
        QCOMPARE(gOptions->ReadDBString("Schule", "Aufsichtsbehörde", ""), QStringLiteral("RLSB"));

        m_schule->close();
        // The memory is emptied before reopening, otherwise the comparisons below would pass on
        // leftovers. The two letter fields are cleared by hand, so the check does not depend on
        // Clear() covering them, and the grade format lives in another object.
        gSchule->Clear();
        gSchule->BriefkopfZ1.clear();
        gSchule->BriefPostanschrift.clear();
        gZeugnisnoten->DNotenFormat = 0;
        QVERIFY(m_schule->reopen());
        QCOMPARE(gSchule->schulname1, QStringLiteral("GS Nord"));
        QCOMPARE(gSchule->schultraeger, QStringLiteral("Stadt"));
        QCOMPARE(gSchule->bezirksregierung, QStringLiteral("RLSB"));
        QCOMPARE(gSchule->LeitungUnterschrift, QStringLiteral("Rektorin"));
        QCOMPARE(gSchule->GetFieldText(QStringLiteral("UnterschriftSL"), QString(), QStringLiteral("\n")),
                 QStringLiteral("Rektorin"));
        QCOMPARE(gSchule->BriefkopfZ1, QStringLiteral("Kopf 1"));
        // QCOMPARE needs both sides to have the same type, hence the cast.
        QCOMPARE(int(gSchule->BriefkopfArt), 2);
        QCOMPARE(gSchule->BriefPostanschrift, QStringLiteral("GS Nord\r\nPostfach 1"));
        QCOMPARE(gSchule->SLESchuleGY, QStringLiteral("Gym Mitte"));
        QCOMPARE(gSchule->KontoIBAN, QStringLiteral("DE00"));
        QCOMPARE(gSchule->StufeVon, 5);
        QCOMPARE(gSchule->StufeBis, 10);
        QCOMPARE(gZeugnisnoten->DNotenFormat, 2);
        QCOMPARE(gZeugnisnoten->DNotenBerechnungsmethode, 1);
    }

    void halbjahresTermine()
    {
        oeffnen();
        // Term dates are stored per half-year: year and half-year form the category, here
        // 2024-2025-1.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->DatZeugnisausgabe = QDate(2025, 1, 31);
        gSchule->DatErsterSchultagHJ = QDate(2024, 8, 15);
        gSchule->Elternsprechtag = QStringLiteral("Nov.");
        SaveSchuldaten();
        // Six rows are stored, although only three of the term fields are filled above.
        QCOMPARE(zeilen(QStringLiteral("2024-2025-1")), 6);

        gSchule->Halbjahr = 2;
        // Nothing is stored for the second half-year yet. The report date then comes from the
        // built-in table, and the other fields must be emptied so that values of the first
        // half-year do not carry over.
        LoadSchulTermine(gSchule->Schuljahr, 2);
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2025, 7, 2)); // NI table (repaired state)
        QVERIFY(!gSchule->DatErsterSchultagHJ.isValid());
        QVERIFY(gSchule->Elternsprechtag.isEmpty());
        // Differs from the table's 2 July, so the reload further down shows that a stored date
        // wins over the default.
        gSchule->DatZeugnisausgabe = QDate(2025, 6, 30);
        SaveSchuldaten();

        // Going back and forth proves that saving one half-year left the other untouched.
        gSchule->Halbjahr = 1;
        LoadSchulTermine(gSchule->Schuljahr, 1);
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2025, 1, 31));
        QCOMPARE(gSchule->DatErsterSchultagHJ, QDate(2024, 8, 15));
        QCOMPARE(gSchule->Elternsprechtag, QStringLiteral("Nov."));
        LoadSchulTermine(gSchule->Schuljahr, 2);
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2025, 6, 30));

        // The table entry for NI 2009/2010, second half-year, is empty. Loading then falls back to
        // today, which the fixed clock makes 3 March 2026.
        kvtest::FixedClock clock(QDate(2026, 3, 3));
        gSchule->bundesland = QStringLiteral("NI");
        LoadSchulTermine(QStringLiteral("2009/2010"), 2);
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2026, 3, 3));
    }

    void legacyIni()
    {
        if (m_where == kvtest::SchoolDatabase::Where::Server)
            QSKIP("a server database has no folder of its own");
        oeffnen();
        // The file has to be written while the database is closed, because it is read on opening.
        m_schule->close();
        const QString ini = m_schule->folder() + QStringLiteral("/schule.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[SCHULE]\r\nSchulname1=Alte Schule\r\nBundesland=\r\nSchuljahr=2024/2025\r\nHalbjahr=1\r\n"
            "[TERMINE]\r\nDatZeugnisausgabe=29.01.2025\r\n[Zeugnis]\r\nDNotenFormat=2\r\n");
        file.close();
        QVERIFY(m_schule->reopen());
        QCOMPARE(gSchule->schulname1, QStringLiteral("Alte Schule"));
        QCOMPARE(gSchule->bundesland, QStringLiteral("NI")); // an empty state is repaired
        QCOMPARE(gSchule->DatZeugnisausgabe, QDate(2025, 1, 29));
        QCOMPARE(gZeugnisnoten->DNotenFormat, 2);
        // The value must also have reached the settings table, since later openings rely on that
        // and not on the file.
        QCOMPARE(gOptions->ReadDBString("Schule", "Schulname1", ""), QStringLiteral("Alte Schule"));

        m_schule->close();
        // WriteOnly truncates, so the file now holds nothing but the changed name.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[SCHULE]\r\nSchulname1=Geaendert\r\n");
        file.close();
        QVERIFY(m_schule->reopen());
        QCOMPARE(gSchule->schulname1, QStringLiteral("Alte Schule")); // read only once
    }

    void dnotenListen()
    {
        oeffnen();
        // The list is global and may hold entries of an earlier case, which would spoil the row
        // count below.
        for (QString &l : DNotenListen)
            l.clear();
        DNotenListen[7] = QStringLiteral("DE*2+MA");
        SaveDNotenListen();
        // Empty entries get no row, so one filled entry gives one row. The key ends in the list
        // index: entry 7 is Note_DX7.
        QCOMPARE(zeilen(QStringLiteral("ZNOTENDX")), 1);
        QCOMPARE(gOptions->ReadDBString("ZNOTENDX", "Note_DX7", ""), QStringLiteral("DE*2+MA"));
        // Never saved, so loading must empty it again: entries without a row are reset, not left
        // as they were.
        DNotenListen[3] = QStringLiteral("x");
        LoadDNotenListen();
        QCOMPARE(DNotenListen[7], QStringLiteral("DE*2+MA"));
        QVERIFY(DNotenListen[3].isEmpty());
    }

    void schuelerAnzahlKlasse()
    {
        oeffnen();
        schueler("A", "4a", "W", true);
        schueler("B", "4a", "M", false);
        schueler("C", "4b", "W", false);
        // The class of this pupil is literally "<m>", the same text that asks for marked pupils. A
        // and D are marked, so "<M>" counts 2, and with "W" only A remains. Read as a class name,
        // "<m>" with "W" would count 0.
        schueler("D", "<m>", "M", true);
        // "Mädchen" stands for W, giving A and C. The special names work in either case, and an
        // empty gender does not filter: 4a has A and B.
        QCOMPARE(SchuelerAnzahlKlasse("<ALLE>", "Mädchen"), 2);
        QCOMPARE(SchuelerAnzahlKlasse("<alle>", "<ALLE>"), 4);
        QCOMPARE(SchuelerAnzahlKlasse("4a", "Jungen"), 1);
        QCOMPARE(SchuelerAnzahlKlasse("4a", ""), 2);
        QCOMPARE(SchuelerAnzahlKlasse("<M>", ""), 2);
        QCOMPARE(SchuelerAnzahlKlasse("<m>", "W"), 1);
        // The pupil routines work on the open database without a binding of their own.
        QCOMPARE(SchuelerAnzahl("", 0, "4a"), 2);
        const int id = m_schule->db().scalar(QStringLiteral("SELECT ID FROM Schueler WHERE Name='A'")).toInt();
        QVERIFY(LoadSchueler(id));
        QCOMPARE(gSchueler->Klasse, QStringLiteral("4a"));

        // Dates, flags and times read alike on both engines.
        const int neu = int(m_schule->db().insert(
            QStringLiteral("INSERT INTO Schueler (Name, Vorname, Geburtsdatum) VALUES ('Kurz', 'Udo', :G)"),
            {{QStringLiteral("G"), QDate(2013, 4, 5)}}));
        QVERIFY(neu > 0);
        m_schule->db().exec(
            QStringLiteral("UPDATE Schueler SET Abgangdatum=:A, MFahrschueler=:F, NV=:NV WHERE ID=:ID"),
            {{"A", QDate(2024, 7, 3)}, {"F", true}, {"NV", true}, {"ID", neu}});
        QVERIFY(LoadSchueler(neu));
        QCOMPARE(gSchueler->Geburtsdatum, QDate(2013, 4, 5));
        QCOMPARE(gSchueler->Abgangdatum, QDate(2024, 7, 3));
        QVERIFY(gSchueler->Fahrschueler);
        QVERIFY(gSchueler->NV);
        QVERIFY(SchuelerExists("Kurz", "Udo", QDate(2013, 4, 5)));
        QStringList jahre;
        AbgangsjahreListe(jahre);
        // Only Kurz has a leaving date; pupils without one must not add an empty year.
        QCOMPARE(jahre, QStringList({"2024"}));
    }

    void labelsFromSettings()
    {
        // Has to stand before oeffnen(), as it covers the case where no list can be read.
        QCOMPARE(GetBezeichnungFromName("STAAT", "PL"), QStringLiteral("PL")); // no database: the code
        oeffnen();
        QCOMPARE(GetBezeichnungFromName("STAAT", "PL"), QStringLiteral("Polen"));
        QCOMPARE(StaatKZFromText(QStringLiteral("Polen")), QStringLiteral("PL"));
        // A text that matches no state comes back in capitals instead of being lost.
        QCOMPARE(StaatKZFromText(QStringLiteral("Atlantis")), QStringLiteral("ATLANTIS"));
        // The list may be empty here; if it is filled, it has to contain BF.
        QVERIFY(AuswahlCodes("NKZ").contains(QStringLiteral("BF")) || AuswahlCodes("NKZ").isEmpty());
        gSchueler->Clear();
        gSchueler->Staat = QStringLiteral("PL");
        // Staat_BZ is no stored field of its own: the label is looked up from the code in Staat.
        QCOMPARE(gSchueler->GetFieldText(QStringLiteral("Staat_BZ"), QString(), QStringLiteral("\n")),
                 QStringLiteral("Polen"));
    }

    void fensterSpeichern()
    {
        oeffnen();
        for (QString &l : DNotenListen)
            l.clear();
        DNotenListen[2] = QStringLiteral("EN+FR");
        SaveDNotenListen();
        gZeugnisnoten->DNotenFormat = 2;
        gZeugnisnoten->DNotenBerechnungsmethode = 1;
        // The answer is registered before execute() and plays the user. QCOMPARE cannot be used
        // inside, since it returns without a value where this function must return an int. A wrong
        // starting state therefore returns Rejected and makes the check on execute() fail.
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *grid = d->findChild<QTableWidget *>(QStringLiteral("dgDXNoten"));
            auto *format = d->findChild<QComboBox *>(QStringLiteral("cbDNotenFormat"));
            auto *methode = d->findChild<QComboBox *>(QStringLiteral("cbDNotenBerechnungsmethode"));
            // Opens with the stored settings.
            if (format->currentText() != QLatin1String("2") ||
                methode->currentText() != QLatin1String("Abschneiden") ||
                grid->item(1, 1)->text() != QLatin1String("EN+FR") ||
                grid->item(0, 0)->text() != QLatin1String("DX1"))
                return int(QDialog::Rejected);
            // Grid rows count from 0 and list entries from 1, so row 0 is DNotenListen[1] and row
            // 1 is DNotenListen[2]. The blanks typed here are gone in the stored formula.
            grid->item(0, 1)->setText(QStringLiteral("DE * 2 + MA"));
            // Emptying the cell must delete the stored row. One formula is added and one removed,
            // so the count stays at 1.
            grid->item(1, 1)->setText(QString());
            // Index and value differ for the format, where index 0 means one decimal, but agree
            // for the method, where index 0 is stored as 0.
            format->setCurrentIndex(0);
            methode->setCurrentIndex(0);
            // Clicking the button runs the window's own OK handling, and result() passes on what
            // that decided.
            d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return d->result();
        });
        TfrmZeugnisnotenDX fenster;
        QVERIFY(fenster.execute());
        QCOMPARE(DNotenListen[1], QStringLiteral("DE*2+MA"));
        QCOMPARE(gZeugnisnoten->DNotenFormat, 1);
        QCOMPARE(gZeugnisnoten->DNotenBerechnungsmethode, 0);
        QCOMPARE(zeilen(QStringLiteral("ZNOTENDX")), 1);
        QCOMPARE(gOptions->ReadDBInteger("Zeugnis", "DNotenFormat", 0), 1);
        QCOMPARE(gOptions->ReadDBInteger("Zeugnis", "DNotenBerechnungsmethode", -1), 0);
        // Reloading replaces the list in memory, so the last two checks speak for the database.
        LoadDNotenListen();
        QVERIFY(DNotenListen[2].isEmpty());
        QCOMPARE(DNotenListen[1], QStringLiteral("DE*2+MA"));
    }

    void fensterAbbrechen()
    {
        oeffnen();
        for (QString &l : DNotenListen)
            l.clear();
        DNotenListen[4] = QStringLiteral("DE+MA");
        SaveDNotenListen();
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        kvtest::presenter().answerDialog([](QDialog *d) {
            // Row 3 belongs to DNotenListen[4], the entry saved above. Both edits must be dropped
            // on Cancel, in memory as well as in the settings.
            d->findChild<QTableWidget *>(QStringLiteral("dgDXNoten"))
                ->item(3, 1)
                ->setText(QStringLiteral("KU"));
            d->findChild<QComboBox *>(QStringLiteral("cbDNotenFormat"))->setCurrentIndex(1);
            d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return d->result();
        });
        TfrmZeugnisnotenDX fenster;
        QVERIFY(!fenster.execute());
        QCOMPARE(DNotenListen[4], QStringLiteral("DE+MA"));
        QCOMPARE(gZeugnisnoten->DNotenFormat, 1);
        QCOMPARE(gOptions->ReadDBString("ZNOTENDX", "Note_DX4", ""), QStringLiteral("DE+MA"));
    }

    void fensterAnsicht()
    {
        oeffnen();
        gZeugnisnoten->DNotenFormat = 0; // a value the window does not offer shows one decimal
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        DNotenListen[1] = QStringLiteral("DE*2+MA");
        TfrmZeugnisnotenDX fenster;
        // Fills the window without running it as a dialog, so no scripted answer is needed.
        fenster.Anzeigen();
        QCOMPARE(fenster.findChild<QComboBox *>(QStringLiteral("cbDNotenFormat"))->currentText(),
                 QStringLiteral("1"));
        QCOMPARE(fenster.windowTitle(), QStringLiteral("Durchschnittsnoten"));
        fenster.show();
        // Pictures, one per tab, are written only when a folder is given; the checks above run
        // either way.
        const QString png = qEnvironmentVariable("KV_GRAB_DIR");
        if (!png.isEmpty()) {
            fenster.grab().save(png + QStringLiteral("/frmZeugnisnotenDX.png"));
            fenster.findChild<QTabWidget *>(QStringLiteral("pcDNoten"))->setCurrentIndex(1);
            fenster.grab().save(png + QStringLiteral("/frmZeugnisnotenDX_2.png"));
        }
    }
};

// Written out instead of using the test macro because the same class runs twice, each time with
// another database location.
int main(int argc, char *argv[])
{
    kvtest::prepareProcess();
    QApplication app(argc, argv);
    kvtest::prepareApplication();
    QTEST_SET_MAIN_SOURCE_PATH
    TestSchuldatenDB lokal(kvtest::SchoolDatabase::Where::Local);
    int result = QTest::qExec(&lokal, argc, argv);
    if (kvtest::PgTestServer::available()) {
        TestSchuldatenDB server(kvtest::SchoolDatabase::Where::Server);
        // qExec returns the number of failed cases. Joining the results with OR keeps the exit
        // code nonzero if either run failed.
        result |= QTest::qExec(&server, argc, argv);
    } else if (kvtest::PgTestServer::requiredByCi()) {
        // Where the build requires the server, its absence counts as a failure, so that the server
        // cases cannot drop out unnoticed. Elsewhere a warning is enough and the local result
        // stands.
        qCritical("%s", qPrintable(kvtest::PgTestServer::missingReason()));
        result |= 1;
    } else {
        qWarning("SKIP server cases: %s", qPrintable(kvtest::PgTestServer::missingReason()));
    }
    return result;
}
#include "tst_schuldatendb.moc"
