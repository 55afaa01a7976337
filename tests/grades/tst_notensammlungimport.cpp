// Single marks from a table into the grade collection: paste with date
// shorthand, the take-over with its protocol, spreadsheet files.

#include "core/ZLProg.h"
#include "grades/ZLNotensammlung.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

using namespace kvtest;
using S = TfrmImportNotensammlungEinzelnoten;

// Follows single marks from a pasted table or a spreadsheet file to the stored rows of the grade
// collection. Einfuegen and Einlesen fill the same grid; btUebernehmenClick turns its rows into
// inserts, updates or errors and hands message and protocol to the Ergebnisfenster hook. The hook
// and the presenter outlive a test, so both are reset after each one. The click asks for
// confirmation, so the answer has to be queued on the presenter beforehand.
class TestNotensammlungImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        presenter().clear();
        // The hook set in uebernehmen captures locals by reference; left in place, it would refer
        // to dead objects in the next take-over.
        S::Ergebnisfenster() = nullptr;
    }

    void geburtsdatum_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ergebnis");
        // Six digits are read as day, month and two-digit year: 01, 02, 03 gives 01.02.2003.
        QTest::newRow("Kurzform") << "010203" << "01.02.2003";
        QTest::newRow("Punkte") << "1.2.2003" << "01.02.2003";
        QTest::newRow("ISO") << "2003-02-01" << "01.02.2003";
        // Input that is no date yields an empty string, not the raw text; the take-over then
        // reports the birth date as missing.
        QTest::newRow("Text") << "abc" << "";
        QTest::newRow("Null") << "0" << "";
        QTest::newRow("Plus") << "+" << "";
        // Well formed but not in the calendar: the day is refused, not rolled over into March.
        QTest::newRow("unmoeglich") << "31.02.2003" << "";
    }
    void geburtsdatum()
    {
        QFETCH(QString, eingabe);
        QFETCH(QString, ergebnis);
        QCOMPARE(EinzelnotenGeburtsdatum(eingabe), ergebnis);
    }

    void uebernehmen_data() { addEngineRows(); }
    void uebernehmen()
    {
        KV_PUPILS_DB(s);
        const db::Params geboren{{QStringLiteral("Geburtsdatum"), QDate(2003, 2, 1)}};
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geboren);
        // Same name and birth date in two classes. The pasted table has no class column, so a row
        // for Dora cannot be assigned and has to fail.
        s.pupil(QStringLiteral("Doppelt"), QStringLiteral("Dora"), QStringLiteral("3a"), geboren);
        s.pupil(QStringLiteral("Doppelt"), QStringLiteral("Dora"), QStringLiteral("3b"), geboren);
        TNotensammlungWerte alt;
        alt.Note = QStringLiteral("3");
        alt.Kurs = QStringLiteral("E");
        // Stored as "ma" while the table says "MA": the row counts as an update below only if the
        // code is matched regardless of case.
        TNotensammlungRepository(s.db()).write(anna, 2024, 1, QStringLiteral("ma"), alt);

        S w(s.db());
        // The header line is pasted too and takes grid row 1, so the data lines sit in rows 2 to
        // 8. The first two succeed. The other five fail for one reason each: ambiguous pupil, year
        // written as 2024/2025, no subject code, unreadable birth date, unknown pupil.
        const QString tabelle = QStringLiteral(
            "Name\tVorname\tGeburtsdatum\tSJ\tHJ\tFach\n"
            "Albers\tAnna\t010203\t2024\t1\tDE\tDeutsch\tEEEEE\t2\tliest \"gern\"\n"
            "Albers\tAnna\t01.02.2003\t2024\t1\tMA\t\t\t2-\n"
            "Doppelt\tDora\t01.02.2003\t2024\t1\tDE\t\t\t1\n"
            "Albers\tAnna\t01.02.2003\t2024/2025\t1\tDE\t\t\t1\n"
            "Albers\tAnna\t01.02.2003\t2024\t1\t\t\t\t1\n"
            "Albers\tAnna\tabc\t2024\t1\tDE\t\t\t1\n"
            "Niemand\tNele\t01.02.2003\t2024\t1\tDE\t\t\t1\n");
        QVERIFY(w.Einfuegen(tabelle) > 0);
        ui::StringGridModel *g = w.Grid()->grid();
        QCOMPARE(g->cell(2, S::SpGeburt), QStringLiteral("01.02.2003"));
        QCOMPARE(g->cell(7, S::SpGeburt), QString());

        QString meldung;
        QStringList protokoll;
        S::Ergebnisfenster() = [&](QWidget *, const QString &m, const QStringList &p) {
            meldung = m;
            protokoll = p;
        };
        presenter().answerButton(1);
        const TEinzelnotenErgebnis erg = w.btUebernehmenClick();
        QCOMPARE(erg.Eingefuegt, 1);
        QCOMPARE(erg.Aktualisiert, 1);
        // The header row in the grid counts neither as an error nor as written.
        QCOMPARE(erg.Fehler, 5);
        QCOMPARE(meldung, QStringLiteral("Datenimport aufgef\u00FChrt.\r\rNoten in Notensammlung eingef\u00FCgt: 1\r"
                                         "Noten in Notensammlung aktualisiert: 1\rZeilen nicht \u00FCbernommen: 5"));
        const QString alles = protokoll.join(QLatin1Char('\n'));
        // Each fragment may stand anywhere in the protocol. The shortened course is only a notice:
        // its row is still written, with "EEEE".
        for (const char *teil : {"Anna Albers:", "  - Kurs auf 4 Zeichen gek\u00FCrzt: EEEEE", "  - Note DE neu eingef\u00FCgt",
                                 "  - Note MA aktualisiert", "mehrere Sch\u00FCler", "Schuljahr oder Halbjahr ung\u00FCltig",
                                 "Fach-K\u00FCrzel fehlt", "Geburtsdatum fehlt", "Sch\u00FCler nicht gefunden"})
            QVERIFY2(alles.contains(QString::fromUtf8(teil)), qPrintable(QString::fromUtf8(teil) + QStringLiteral(" in:\n") + alles));
        TNotensammlungRepository repo(s.db());
        const auto de = repo.find(anna, 2024, 1, QStringLiteral("DE"));
        QCOMPARE(de->Kurs, QStringLiteral("EEEE"));
        QCOMPARE(de->Note_I, 2);
        QCOMPARE(de->Text, QStringLiteral("liest \"gern\""));
        const auto ma = repo.find(anna, 2024, 1, QStringLiteral("MA"));
        QCOMPARE(ma->Note, QStringLiteral("2-"));
        // Note_I is a number only for a plain grade: "2" gave 2 above, "2-" gives 0.
        QCOMPARE(ma->Note_I, 0);
        QCOMPARE(ma->Kurs, QStringLiteral("E")); // an empty cell leaves the stored course
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 2);

        // Taken over again: the same rows are updated.
        presenter().answerButton(1);
        // DE exists since the first run, so both good rows are updates now.
        QCOMPARE(w.btUebernehmenClick().Aktualisiert, 2);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 2);
        QVERIFY(presenter().problems().isEmpty());
    }

    void tabellendatei()
    {
        PupilsDB s;
        S w(s.db());
        w.Einfuegen(QStringLiteral("Kov\u00E1cs\tGy\u0151z\u0151\t1.2.2003\t2024\t2\tDE\t\t\t2\n"));
        const QString datei = s.folder().file(QStringLiteral("Einzelnoten.xlsx"));
        QString fehler;
        QVERIFY2(w.SpeichernAls(datei, &fehler), qPrintable(fehler));
        const QStringList vorher = w.Grid()->grid()->rowCells(1);

        // An unreadable file leaves the grid as it was.
        const QString kaputt = s.folder().write(QStringLiteral("kaputt.xls"), QByteArray("kein Excel"));
        QVERIFY(!w.Einlesen(kaputt));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten konnten nicht eingelesen werden."));
        QCOMPARE(w.Grid()->grid()->rowCells(1), vorher);

        w.Grid()->grid()->setRowCells(1, {QStringLiteral("anders")});
        // Row 5 lies beyond the file's single data row. It must come back empty, which shows that
        // reading clears old rows instead of writing over the top ones.
        w.Grid()->grid()->setRowCells(5, {QStringLiteral("weg")});
        QVERIFY(w.Einlesen(datei));
        QCOMPARE(w.Grid()->grid()->rowCells(1), vorher);
        QCOMPARE(w.Grid()->grid()->cell(5, 0), QString());
        QCOMPARE(w.Grid()->grid()->cell(0, 0), QStringLiteral("Name *"));
    }

    // A spreadsheet file read back into the grid and taken over into the
    // collection: the .xlsx this window writes and an old-format .xls (read by
    // another library) with a real date cell and number cells.
    void tabellendateiUebernehmen_data() { addEngineRows(); }
    void tabellendateiUebernehmen()
    {
        KV_PUPILS_DB(s);
        const int pid = s.pupil(QStringLiteral("Gr\u00F6\u00DFer"), QStringLiteral("J\u00FCrgen"), QStringLiteral("3a"),
                                db::Params{{QStringLiteral("Geburtsdatum"), QDate(2003, 2, 1)}});
        S geschrieben(s.db());
        geschrieben.Einfuegen(QStringLiteral("Gr\u00F6\u00DFer\tJ\u00FCrgen\t01.02.2003\t2024\t2\tDE\tDeutsch\t\t2\t"
                                             "\u00FCbt flei\u00DFig Aufs\u00E4tze\n"));
        const QString xlsx = s.folder().file(QStringLiteral("Einzelnoten.xlsx"));
        QString fehler;
        QVERIFY2(geschrieben.SpeichernAls(xlsx, &fehler), qPrintable(fehler));

        // Both files hold the same pupil, term and subject. The first pass inserts the entry and
        // the second finds it already there, so the sum of both counters is compared below, not
        // either one.
        for (const QString &datei : {xlsx, fixture(QStringLiteral("grades/einzelnoten.xls"))}) {
            S w(s.db());
            QVERIFY2(w.Einlesen(datei), qPrintable(datei));
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(0, S::SpGeburt), QStringLiteral("Geburtsdatum *\n(TT.MM.JJJJ)"));
            // The date and number cells of the .xls must arrive as the same text as the .xlsx
            // gives: "01.02.2003" and "2024", without a serial number or decimals.
            QCOMPARE(g->rowCells(1).mid(0, S::SpAnzahl),
                     (QStringList{QStringLiteral("Gr\u00F6\u00DFer"), QStringLiteral("J\u00FCrgen"),
                                  QStringLiteral("01.02.2003"), QStringLiteral("2024"), QStringLiteral("2"),
                                  QStringLiteral("DE"), QStringLiteral("Deutsch"), QString(), QStringLiteral("2"),
                                  QStringLiteral("\u00FCbt flei\u00DFig Aufs\u00E4tze")}));
            S::Ergebnisfenster() = [](QWidget *, const QString &, const QStringList &) {};
            presenter().answerButton(1);
            const TEinzelnotenErgebnis erg = w.btUebernehmenClick();
            QCOMPARE(erg.Fehler, 0);
            QCOMPARE(erg.Eingefuegt + erg.Aktualisiert, 1);
            const auto de = TNotensammlungRepository(s.db()).find(pid, 2024, 2, QStringLiteral("DE"));
            QVERIFY(de);
            QCOMPARE(de->Note, QStringLiteral("2"));
            QCOMPARE(de->Text, QStringLiteral("\u00FCbt flei\u00DFig Aufs\u00E4tze"));
        }
        QVERIFY(presenter().problems().isEmpty());
    }
};

KV_TEST_MAIN(TestNotensammlungImport)
#include "tst_notensammlungimport.moc"
