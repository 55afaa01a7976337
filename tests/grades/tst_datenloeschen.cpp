// The deletion centre: each deletion with its counts and log line on both
// engines, "Alle Daten" all or nothing, and the windows answered through the
// scripted presenter.

#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "grades/ZLDatenLoeschen.h"
#include "grades/fDatenLoeschen.h"
#include "lists/documents/ZLDokument.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace kvtest;

namespace {

// Two classes of the current half-year, an older half-year, leavers of 2019,
// 2021 and without a date, each pupil with grades, absences, documents and a group.
struct Schule {
    PupilsDB &s;
    // Pupil IDs in the order they are inserted: a is in 5a and has a value in NV, EB1Name and WPF,
    // b and m are in 5b with m marked, and the last three carry the leaver class <AB>. abOhne
    // comes last, which alleDaten relies on when it compares a new ID with it.
    int a, b, m, ab2019, ab2021, abOhne;
    // Seeds six pupils with two report cards, three grade entries, one absence, one document and
    // one group row each. That gives 6, 12, 18, 6, 6 and 6 rows, and the expected numbers in the
    // tests derive from these, so a change here shifts them.
    explicit Schule(PupilsDB &db) : s(db)
    {
        // The windows get their half-year from this global and not from the database. fenster
        // expects the label "Schuljahr 2024/2025  1. Halbjahr" and FSJ 2024 from these two values.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        a = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                    {{QStringLiteral("NV"), true}, {QStringLiteral("EB1Name"), QStringLiteral("Albers")},
                     {QStringLiteral("WPF"), QStringLiteral("IF")}});
        b = s.pupil(QStringLiteral("Berg"), QStringLiteral("Ben"), QStringLiteral("5b"));
        m = s.pupil(QStringLiteral("Mark"), QStringLiteral("Mia"), QStringLiteral("5b"), {{QStringLiteral("M"), true}});
        ab2019 = s.pupil(QStringLiteral("Alt"), QStringLiteral("Otto"), QStringLiteral("<AB>"),
                         {{QStringLiteral("Abgangdatum"), QDate(2019, 7, 31)}});
        ab2021 = s.pupil(QStringLiteral("Neu"), QStringLiteral("Nina"), QStringLiteral("<AB>"),
                         {{QStringLiteral("Abgangdatum"), QDate(2021, 7, 31)}});
        abOhne = s.pupil(QStringLiteral("Ohne"), QStringLiteral("Olaf"), QStringLiteral("<AB>"));
        // Each pupil gets data in 2024/2025 first half-year and in 2023/2024 second half-year, so
        // that a deletion ignoring the half-year would show up as a wrong count.
        for (int id : {a, b, m, ab2019, ab2021, abOhne}) {
            zeugnis(id, QStringLiteral("2024/2025"), 1);
            zeugnis(id, QStringLiteral("2023/2024"), 2);
            // Two subjects in the current half-year and, below, one in the older one: 6 x 3 = 18
            // entries, of which 12 belong to 2024/1 and 6 to 2023/2.
            for (const char *fach : {"DE", "MA"})
                s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ) VALUES (2024, 1, :P, :F)"),
                            {{QStringLiteral("P"), id}, {QStringLiteral("F"), QString::fromLatin1(fach)}});
            s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ) VALUES (2023, 2, :P, 'DE')"),
                        {{QStringLiteral("P"), id}});
            s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum) VALUES (:P, :D)"),
                        {{QStringLiteral("P"), id}, {QStringLiteral("D"), QDate(2025, 3, 1)}});
            s.db().exec(QStringLiteral("INSERT INTO Dokumente (PID, DatumE) VALUES (:P, :D)"),
                        {{QStringLiteral("P"), id}, {QStringLiteral("D"), QDate(2025, 3, 1)}});
            s.db().exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (1, :P)"), {{QStringLiteral("P"), id}});
        }
        // Marks both cards of Mia, the old one too. The class "<M>" must still find just one card,
        // because the half-year limits the selection as well.
        s.db().exec(QStringLiteral("UPDATE Zeugnisse SET M = 1 WHERE SchuelerID = :P"), {{QStringLiteral("P"), m}});
    }
    // Adds one report card and returns its ID. Name and class are copied from the pupil's row as
    // it stands now, so the pupil must exist already and a leaver's card carries the class <AB>.
    int zeugnis(int sid, const QString &sj, int hj)
    {
        db::Rows q = s.db().query(QStringLiteral("SELECT Name, Vorname, Klasse FROM Schueler WHERE ID = :ID"),
                                   {{QStringLiteral("ID"), sid}});
        // The query result stands before its first row, so next() has to run before the values are
        // read below.
        q.next();
        return int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                                                "VALUES (:S, :N, :V, :K, :SJ, :HJ)"),
                                 {{QStringLiteral("S"), sid},
                                  {QStringLiteral("N"), q.value(0)},
                                  {QStringLiteral("V"), q.value(1)},
                                  {QStringLiteral("K"), q.value(2)},
                                  {QStringLiteral("SJ"), sj},
                                  {QStringLiteral("HJ"), hj}}));
    }
    // Rows of every table that belong to the pupil.
    int reste(int sid)
    {
        // The sum covers five tables; a freshly seeded pupil gives 1 + 2 + 1 + 1 + 1 = 6 and a
        // fully deleted one 0. Notensammlung is not part of it: its entries outlast the pupil, as
        // the count of 18 in fenster shows after Anna is deleted.
        const db::Params p{{QStringLiteral("P"), sid}};
        return s.count(QStringLiteral("Schueler"), QStringLiteral("ID = :P"), p) +
               s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID = :P"), p) +
               s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID = :P"), p) +
               s.count(QStringLiteral("Dokumente"), QStringLiteral("PID = :P"), p) +
               s.count(QStringLiteral("PGruppen_MB"), QStringLiteral("PID = :P"), p);
    }
    // Returns the texts of the deletion log, which lives in Einstellungen under the category
    // PROTOKOLL. Sorting by ID gives the order of writing, so tests can compare the whole sequence
    // and notice a surplus line as well as a lacking one.
    QStringList protokoll()
    {
        db::Rows q = s.db().query(QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = 'PROTOKOLL' ORDER BY ID"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString();
        return l;
    }
    // Row counts of six tables in a fixed order, as text, so that one comparison of two lists
    // shows whether any table gained or lost rows. A fresh fixture gives 6, 12, 18, 6, 6, 6.
    QStringList dump()
    {
        QStringList d;
        for (const char *t : {"Schueler", "Zeugnisse", "Notensammlung", "Dokumente", "Fehlzeiten", "PGruppen_MB"})
            d << QString::number(s.count(QLatin1String(t)));
        return d;
    }
};

// Makes every row deletion on the given table fail, to test that a deletion rolls back. The
// trigger fires per row, so the table must hold at least one row that the tested deletion reaches.
// The table name is joined into the SQL because identifiers cannot be bound as parameters.
void stopTrigger(PupilsDB &s, const QString &tabelle)
{
    // PostgreSQL needs a separate trigger function, while SQLite takes the body inside the
    // trigger. The function is created without OR REPLACE and stays when the trigger is dropped,
    // so call this once per database.
    if (serverRow()) {
        s.db().exec(QStringLiteral("CREATE FUNCTION kv_stop() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'nein'; END $$ "
                                   "LANGUAGE plpgsql"));
        s.db().exec(QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON ") + tabelle +
                    QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION kv_stop()"));
    } else {
        s.db().exec(QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON ") + tabelle +
                    QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'nein'); END"));
    }
}

// Finds a child widget by type and object name at any depth. A name that does not exist ends the
// whole test run with a message, so callers can use the result without a null check.
template <class T> T *kind(QWidget &w, const char *name)
{
    T *t = w.findChild<T *>(QLatin1String(name));
    if (!t)
        qFatal("%s fehlt", name);
    return t;
}

} // namespace

// Each test runs once per engine row and builds its own database and Schule, so no test depends on
// rows left by another. The state that does outlive a test sits in globals, which cleanup()
// resets.
class TestDatenLoeschen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every data row, also after a failed one, and puts back the globals the next row
    // would otherwise inherit.
    void cleanup()
    {
        // Problems the presenter has collected count as a failure here even if the test's own
        // checks passed. They have to be read before clear() is called.
        QVERIFY(presenter().problems().isEmpty());
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
        // The tests install lambdas that refer to their own local variables. Left in place they
        // would point to objects that no longer exist, and the documents button would be enabled
        // in tests that expect it disabled.
        DokumenteZeitraumLoeschen() = {};
    }

    void loeschungen_data() { addEngineRows(); }
    void loeschungen()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        // Report cards of the half-year: all classes, nothing of other half-years.
        const auto karten = [&](const QString &klasse) {
            // The deletion gets both the condition and the IDs that were counted for the question.
            // Here the IDs are read directly before the call, so nothing can differ and the result
            // is the plain number of cards.
            return LoeschenZeugnisseKlasse(s.db(), QStringLiteral("2024/2025"), 1, klasse,
                                           ZeugnisseDerKlasse(s.db(), QStringLiteral("2024/2025"), 1, klasse))
                .Geloescht;
        };
        // Mia has two marked cards, but only one of them belongs to 2024/2025, first half-year.
        QCOMPARE(ZeugnisseDerKlasse(s.db(), QStringLiteral("2024/2025"), 1, QStringLiteral("<M>")).size(), 1);
        QCOMPARE(karten(QStringLiteral("5a")), 1);
        // Six cards of the half-year minus Anna's, deleted one line above, leave 5. The six cards
        // of 2023/2024 must remain.
        QCOMPARE(karten(LoeschAlle), 5);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 6);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("Schuljahr = '2024/2025'")), 0);

        // The grade collection of the half-year, one subject and then all.
        // Listed by the names a teacher reads: the subject list's (in any letter case),
        // else the entries' own, the code only where none is known.
        s.db().exec(QStringLiteral("DELETE FROM Faecher"));
        // The subject list is emptied first, so that DE is the only code with a name in it. The
        // lower-case 'de' checks that the lookup ignores letter case.
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('de', 'Deutsch')"));
        // F-WPF1 brings its own name and XY has none. Together with DE and MA this covers the
        // three sources of a name: the subject list, the entry itself and finally the code.
        for (const char *code : {"F-WPF1", "XY"})
            s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, FachName) VALUES (2024, 1, :P, :F, :N)"),
                        {{QStringLiteral("P"), f.a},
                         {QStringLiteral("F"), QString::fromLatin1(code)},
                         {QStringLiteral("N"), code == QByteArray("XY") ? QVariant(QString()) : QVariant(QStringLiteral("Informatik"))}});
        QStringList faecher;
        for (const TNotensammlungFach &fach : NotensammlungFaecher(s.db(), 2024, 1))
            faecher << fach.kz + QLatin1Char('=') + fach.name;
        // One line per subject code although DE and MA have six entries each, in the order of the
        // code. MA appears under its code because its entries were seeded without a name and the
        // subject list no longer knows it.
        QCOMPARE(faecher, (QStringList{"DE=Deutsch", "F-WPF1=Informatik", "MA=MA", "XY=XY"}));
        const auto noten = [&](const QString &fach) {
            return LoeschenNotensammlung(s.db(), 2024, 1, fach, NotensammlungEintraege(s.db(), 2024, 1, fach)).Geloescht;
        };
        QCOMPARE(noten(QStringLiteral("MA")), 6);
        // A null subject stands for all subjects of the half-year: six DE entries plus F-WPF1 and
        // XY make 8, since MA is gone already. The six entries of 2023/2 stay.
        QCOMPARE(noten(QString()), 8);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 6);

        // Leavers up to 2020: those of 2019 and the one without a date, with everything.
        QCOMPARE(AbgaengerOhneDatum(s.db()), QStringList{QStringLiteral("Olaf Ohne")});
        // The year is an upper limit and includes leavers without a date. Otto (2019) and Olaf (no
        // date) qualify, Nina (2021) does not.
        QCOMPARE(Abgaenger(s.db(), 2020), (QList<int>{f.ab2019, f.abOhne}));
        QCOMPARE(LoeschenAbgaenger(s.db(), 2020, QStringLiteral("2020"), Abgaenger(s.db(), 2020)).Geloescht, 2);
        // Both sums must be zero, so the pupils' cards, absences, documents and group rows went
        // along with their Schueler rows.
        QCOMPARE(f.reste(f.ab2019) + f.reste(f.abOhne), 0);
        QVERIFY(f.reste(f.ab2021) > 0);

        // Marked pupils, then one pupil.
        QCOMPARE(LoeschenSchuelerKlasse(s.db(), QStringLiteral("<M>"), SchuelerDerKlasse(s.db(), QStringLiteral("<M>"))).Geloescht, 1);
        QCOMPARE(f.reste(f.m), 0);
        QCOMPARE(LoeschenSchueler(s.db(), f.b, QStringLiteral("Ben Berg")), 1);
        // Deleting a pupil who no longer exists is no error and returns 0. It still writes a log
        // line, which is why Ben Berg appears twice in the list below.
        QCOMPARE(LoeschenSchueler(s.db(), f.b, QStringLiteral("Ben Berg")), 0); // gone already

        // Columns of all pupils.
        QCOMPARE(LoeschenNVMarkierungen(s.db(), SchuelerMitNVMarkierung(s.db())).Geloescht, 1);
        QCOMPARE(LoeschenErziehungsberechtigte(s.db(), SchuelerMitErziehungsberechtigten(s.db())).Geloescht, 1);
        QCOMPARE(LoeschenFaecherzuordnungen(s.db(), SchuelerMitFaecherzuordnungen(s.db())).Geloescht, 1);
        // The cleared columns must hold NULL, not an empty text. Anna's row itself has to survive,
        // as only its columns are cleared.
        QVERIFY(s.value(QStringLiteral("SELECT EB1Name FROM Schueler WHERE ID = :ID"), {{QStringLiteral("ID"), f.a}}).isNull());
        QVERIFY(s.value(QStringLiteral("SELECT WPF FROM Schueler WHERE ID = :ID"), {{QStringLiteral("ID"), f.a}}).isNull());

        // One line per call, in the order of the calls above. The line for all subjects ends after
        // the blank, because the subject passed in was null.
        QCOMPARE(f.protokoll(), (QStringList{"Löschen - Alle Zeugnisse 5a", "Löschen - Alle Zeugnisse <Alle>",
                                             "Löschen - Notensammlung MA", "Löschen - Notensammlung ",
                                             "Löschen - Abgänger 2020", "Löschen - Alle Schüler <M>",
                                             "Löschen - Schüler Ben Berg", "Löschen - Schüler Ben Berg",
                                             "Löschen - Alle NV-Markierungen", "Löschen - Alle Erziehungsberechtigten",
                                             "Löschen - Alle Fächerzuordnungen"}));
    }

    // A big set goes 500 rows to a statement, in one transaction: the rows changed or
    // added after the question, in either statement's part, stay and are counted.
    void grosseMenge_data() { addEngineRows(); }
    // Checks the split into blocks and the comparison with the counted IDs across the block
    // border: 768 asked entries form one block of 500 and one of 268.
    void grosseMenge()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        // 18 rows become 2304, 768 of them German of 2024/1: each copy under pupil numbers
        // of its own, as the table holds one entry per pupil, half-year and subject.
        for (int i = 0; i < 7; ++i)
            s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ) "
                                       "SELECT SJ, HJ, SchuelerID + :D, FachKZ FROM Notensammlung"),
                        {{QStringLiteral("D"), (1 << i) * 100000}});
        // The state at the time of the question. All changes below happen after it and must not be
        // picked up by the deletion.
        const QList<int> gefragt = NotensammlungEintraege(s.db(), 2024, 1, QStringLiteral("DE"));
        QCOMPARE(gefragt.size(), 768);
        // Position 10 falls into the first block (0 to 499) and position 600 into the second (500
        // to 767), so both statements have to skip a changed row.
        for (int i : {10, 600})
            s.db().exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = 'XY' WHERE ID = :ID"),
                        {{QStringLiteral("ID"), gefragt.at(i)}});
        // An entry that meets the condition but was not among the counted IDs. It must stay and be
        // reported as added later.
        s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ) VALUES (2024, 1, :P, 'DE')"),
                    {{QStringLiteral("P"), 99999}});
        QList<QPair<int, int>> schritte;
        // The callback is invoked once after each block with the number of entries handled and the
        // total.
        const TSchuelerLoeschung l = LoeschenNotensammlung(s.db(), 2024, 1, QStringLiteral("DE"), gefragt,
                                                           [&](int done, int total) { schritte.append({done, total}); });
        // 768 asked entries minus the two changed ones.
        QCOMPARE(l.Geloescht, 766);
        // Progress counts the asked entries, not the deleted ones: the last step says 768 of 768
        // although only 766 rows were deleted.
        QCOMPARE(schritte, (QList<QPair<int, int>>{{500, 768}, {768, 768}}));
        QCOMPARE(SchuelerLoeschungGeblieben(l),
                 (QStringList{"Am anderen Arbeitsplatz geändert, nicht gelöscht: 2 Einträge der Notensammlung.",
                              "Erst nach der Frage hinzugekommen, nicht gelöscht: 1 Eintrag der Notensammlung."}));
        // The single DE entry left for 2024 is the one added after the question; DE entries of
        // 2023 do not count here.
        QCOMPARE(s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ = 'DE' AND SJ = 2024")), 1);
        QCOMPARE(s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ = 'XY'")), 2);
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 2304 - 766 + 1);
    }

    // Another machine adds a card of the class or of the pupil, a grade, an absence or a
    // value of a cleared column while the question stands, or moves a counted card or
    // grade out of it: the click deletes exactly what the question counted, the rest
    // stays and the result names it (cards and pupils by name, rows by their number).
    void loeschenWasGezaehlt_data()
    {
        // The case name is the table's selection, optionally followed by a blank and "verschoben".
        // The first word picks the branch below, the suffix whether a counted row is moved away
        // instead of a new one being added.
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("datenloeschen")},
                                 {QStringLiteral("zeugnisseklasse"), QStringLiteral("zeugnisseklasse verschoben"),
                                  QStringLiteral("zeugnisseschueler"), QStringLiteral("notensammlung"),
                                  QStringLiteral("notensammlung verschoben"), QStringLiteral("notensammlungalle"),
                                  QStringLiteral("fehlzeiten"), QStringLiteral("dokumente"), QStringLiteral("faecherzuordnungen"),
                                  QStringLiteral("nv"), QStringLiteral("erziehungsberechtigte")});
    }
    // Each case sets up four things: the table, the IDs the question should count, the other
    // machine's action and the expected report text. The common part then opens the matching
    // window, lets the action run while the question is open and compares the rows afterwards.
    void loeschenWasGezaehlt()
    {
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        Schule f(s);
        // A second connection to the same database plays the other machine. Changes under test go
        // through it, while s.db() belongs to the window.
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(s.db());
        const QString art = fall.section(u' ', 0, 0);
        const bool verschoben = fall.endsWith(QLatin1String("verschoben"));
        // Reads the first column of a query as a list of integers. It uses the window's own
        // connection.
        const auto lesen = [&](const QString &sql) {
            QList<int> l;
            db::Rows q = s.db().query(sql);
            while (q.next())
                l << q.value(0).toInt();
            return l;
        };
        // The other machine's row, and the table, condition and IDs the question counts by.
        const auto neueZeile = [&](const QString &sql, const db::Params &p) { return int(b->insert(sql, p)); };
        const auto aendern = [&](const QString &sql, int id) { b->exec(sql, {{QStringLiteral("I"), id}}); };
        const QString hinzu = QStringLiteral("Erst nach der Frage hinzugekommen, nicht gelöscht: ");
        const QString anders = QStringLiteral("Am anderen Arbeitsplatz geändert, nicht gelöscht: ");
        QString tabelle = QStringLiteral("Zeugnisse"), spalte;
        QList<int> gezaehlt;
        // The lambdas take this by reference and for added rows fill it only when they run, so its
        // value is not known until the question has been answered.
        int geblieben = 0; // the row the other machine added or moved out
        std::function<void()> anderer;
        QString bericht;
        // Inserts a card for the current half-year as the other machine would. Name and class are
        // passed in because the card keeps its own copies of them.
        const auto karte = [&](int sid, const char *vorname, const char *name, const char *klasse) {
            return neueZeile(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr) "
                                            "VALUES (:P, :N, :V, :K, '2024/2025', 1)"),
                             {{QStringLiteral("P"), sid}, {QStringLiteral("N"), QString::fromUtf8(name)},
                              {QStringLiteral("V"), QString::fromUtf8(vorname)}, {QStringLiteral("K"), QString::fromUtf8(klasse)}});
        };
        const auto note = [&](int sid) {
            return neueZeile(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ) VALUES (2024, 1, :P, 'DE')"),
                             {{QStringLiteral("P"), sid}});
        };
        if (art == QLatin1String("zeugnisseklasse")) {
            // Ben's and Mia's cards. The half-year is enough as a condition here, since the
            // fixture's only first half-year is 2024/2025.
            gezaehlt = lesen(QStringLiteral("SELECT ID FROM Zeugnisse WHERE Klasse = '5b' AND Halbjahr = 1 ORDER BY ID"));
            if (verschoben) {
                // The first of the two counted cards is Ben's. It leaves the class for 5c, so only
                // Mia's is deleted, and the report names Ben with his new class.
                geblieben = gezaehlt.first();
                anderer = [&] { aendern(QStringLiteral("UPDATE Zeugnisse SET Klasse = '5c' WHERE ID = :I"), geblieben); };
                bericht = anders + QStringLiteral("Ben Berg (5c)");
            } else {
                anderer = [&] { geblieben = karte(f.b, "Ben", "Berg", "5b"); };
                bericht = hinzu + QStringLiteral("Ben Berg (5b)");
            }
        } else if (art == QLatin1String("zeugnisseschueler")) {
            // Both of Anna's cards, the current and the older one, since this button covers all
            // half-years of the pupil.
            gezaehlt = lesen(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID = %1 ORDER BY ID").arg(f.a));
            anderer = [&] { geblieben = karte(f.a, "Anna", "Albers", "5a"); };
            bericht = hinzu + QStringLiteral("Anna Albers (5a)");
        } else if (art.startsWith(QLatin1String("notensammlung"))) {
            // The three grade cases share this branch. One subject counts 6 entries (DE of
            // 2024/1), all subjects count the whole table with 18.
            tabelle = QStringLiteral("Notensammlung");
            const bool alle = art == QLatin1String("notensammlungalle");
            gezaehlt = lesen(alle ? QStringLiteral("SELECT ID FROM Notensammlung ORDER BY ID")
                                  : QStringLiteral("SELECT ID FROM Notensammlung WHERE SJ = 2024 AND HJ = 1 AND FachKZ = 'DE' "
                                                   "ORDER BY ID"));
            if (verschoben) {
                // The last counted entry changes its subject to EN, which the pupil does not have
                // yet, so it no longer meets the condition and must stay.
                geblieben = gezaehlt.last();
                anderer = [&] { aendern(QStringLiteral("UPDATE Notensammlung SET FachKZ = 'EN' WHERE ID = :I"), geblieben); };
                bericht = anders + QStringLiteral("1 Eintrag der Notensammlung.");
            } else {
                // Pupils without German of 2024/1 yet: one entry per pupil, half-year and subject.
                const int nora = s.pupil(QStringLiteral("Neu"), QStringLiteral("Nora"), QStringLiteral("5a"));
                const int nils = s.pupil(QStringLiteral("Neu"), QStringLiteral("Nils"), QStringLiteral("5b"));
                // nora and nils are captured by value because they go out of scope at the end of
                // this block, before the presenter calls the lambda. The other captured variables
                // live until the end of the test.
                anderer = [&, nora, nils] {
                    geblieben = note(nora);
                    note(nils);
                };
                bericht = hinzu + QStringLiteral("2 Einträge der Notensammlung.");
            }
        } else if (art == QLatin1String("dokumente")) {
            // One of the range's end day too: both days are whole.
            s.db().exec(QStringLiteral("INSERT INTO Dokumente (PID, DatumE) VALUES (:P, :D)"),
                        {{QStringLiteral("P"), f.a}, {QStringLiteral("D"), QDate(2025, 3, 31)}});
            // Seven documents are expected: six of 1 March and the one of 31 March inserted above,
            // the first and last day of the range chosen below.
            tabelle = QStringLiteral("Dokumente");
            gezaehlt = lesen(QStringLiteral("SELECT ID FROM Dokumente ORDER BY ID"));
            anderer = [&] {
                geblieben = neueZeile(QStringLiteral("INSERT INTO Dokumente (PID, DatumE) VALUES (:P, :D)"),
                                      {{QStringLiteral("P"), f.b}, {QStringLiteral("D"), QDate(2025, 3, 3)}});
            };
            bericht = hinzu + QStringLiteral("1 Eintrag der Dokumentensammlung.");
        } else if (art == QLatin1String("fehlzeiten")) {
            tabelle = QStringLiteral("Fehlzeiten");
            // All six absences lie on 1 March 2025, the first day of the range, so the whole table
            // is counted.
            gezaehlt = lesen(QStringLiteral("SELECT ID FROM Fehlzeiten ORDER BY ID"));
            anderer = [&] {
                geblieben = neueZeile(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum) VALUES (:P, :D)"),
                                      {{QStringLiteral("P"), f.b}, {QStringLiteral("D"), QDate(2025, 3, 3)}});
            };
            bericht = hinzu + QStringLiteral("1 Fehlzeiten-Eintrag.");
        } else {
            // Anna has a value when asked; Ben gets one meanwhile.
            tabelle = QStringLiteral("Schueler");
            // The column name is kept in spalte because it is also needed for the update and for
            // the checks at the end. A non-empty spalte marks the cases that clear a column
            // instead of deleting rows.
            spalte = art == QLatin1String("nv") ? QStringLiteral("NV")
                     : art == QLatin1String("faecherzuordnungen") ? QStringLiteral("WPF")
                                                                   : QStringLiteral("EB1Name");
            gezaehlt = {f.a};
            geblieben = f.b;
            // Ben gets a value of his own in the column. NV needs a truth value; for the two text
            // columns any text that is not NULL will do.
            anderer = [&] {
                b->exec(QStringLiteral("UPDATE Schueler SET %1 = :W WHERE ID = :I").arg(spalte),
                        {{QStringLiteral("W"), spalte == QLatin1String("NV") ? QVariant(true) : QVariant(QStringLiteral("IF"))},
                         {QStringLiteral("I"), f.b}});
            };
            bericht = hinzu + QStringLiteral("Ben Berg (5b)");
        }

        // Every row the question did not count, and that no other machine moved, stays.
        const QList<int> vorher = lesen(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(tabelle));
        TZLDokumente dokumente;
        dokumente.Database = [&s] { return &s.db(); };
        // The document window reaches its data only through these two functions. They have to be
        // set before the window is built, because without them its delete button is disabled, and
        // they refer to the local dokumente, which must outlive the window.
        DokumenteZeitraumLoeschen().Lesen = [&](const QDate &v, const QDate &bis) { return dokumente.IDsZeitraum(v, bis); };
        DokumenteZeitraumLoeschen().Loeschen = [&](const QDate &v, const QDate &bis, const QList<int> &g) {
            return dokumente.DeleteZeitraum(v, bis, g);
        };
        // Queues the answer "button 1" together with the other machine's action. The action thus
        // falls between counting and deleting, which is the moment this test is about.
        presenter().answerButton(1, anderer);
        if (art == QLatin1String("fehlzeiten") || art == QLatin1String("dokumente")) {
            std::unique_ptr<TfrmZeitraumLoeschen> zeitraum;
            if (art == QLatin1String("dokumente"))
                zeitraum = std::make_unique<TfrmDokumenteLoeschen>(s.db());
            else
                zeitraum = std::make_unique<TfrmFehlzeitenLoeschen>(s.db());
            TfrmZeitraumLoeschen &w = *zeitraum;
            kind<QDateEdit>(w, "eDatumVon")->setDate(QDate(2025, 3, 1));
            kind<QDateEdit>(w, "eDatumBis")->setDate(QDate(2025, 3, 31));
            // The full count is returned, since in the range cases the other machine only adds a
            // row and changes none of the counted ones.
            QCOMPARE(w.btLoeschenClick(), int(gezaehlt.size()));
        } else {
            const int zid = lesen(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID = %1 AND Halbjahr = 1").arg(f.a)).first();
            TfrmDatenLoeschen w(s.db());
            // The three values are the list of pupil IDs, the position of the current pupil in it
            // (Anna) and the ID of the current report card.
            w.SetAuswahl({{f.a, f.b, f.m}, 0, zid});
            w.Vorbereiten(tabelle == QLatin1String("Schueler") ? QStringLiteral("Schueler") : QStringLiteral("Zeugnis"),
                          QString());
            // Setting the index from code does not make a QComboBox emit activated(), which Qt
            // sends only for a choice by the user, so the signal is emitted by hand.
            const auto waehlen = [&](const char *box, const QString &text) {
                auto *cb = kind<QComboBox>(w, box);
                cb->setCurrentIndex(cb->findText(text));
                Q_EMIT cb->activated(cb->currentIndex());
            };
            bool geloescht = false;
            if (art == QLatin1String("zeugnisseklasse")) {
                waehlen("cbKlassen", QStringLiteral("5b"));
                geloescht = w.btDelZeugnisKlasseClick();
            } else if (art == QLatin1String("zeugnisseschueler")) {
                geloescht = w.btDelZeugnisSchuelerAlleClick();
            } else if (art == QLatin1String("notensammlung")) {
                // The subject is chosen and asked for by its name.
                s.db().exec(QStringLiteral("DELETE FROM Faecher"));
                s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('DE', 'Deutsch')"));
                // Called a second time so that the subject box is filled again from the subject
                // list changed just before. Otherwise "Deutsch" might not be found.
                w.Vorbereiten(QStringLiteral("Zeugnis"), QString());
                waehlen("cbNotenauswahl", QStringLiteral("Deutsch"));
                geloescht = w.btDelNotensammlungClick();
                QVERIFY2(presenter().shown(Shown::Message).first().content.contains(QStringLiteral("(Fach Deutsch)")),
                         qPrintable(presenter().shown(Shown::Message).first().content));
            } else if (art == QLatin1String("notensammlungalle")) {
                geloescht = w.btDELNotensammlungAlleClick();
            } else if (art == QLatin1String("faecherzuordnungen")) {
                geloescht = w.btDelFacherzuordnungenClick();
            } else if (art == QLatin1String("nv")) {
                geloescht = w.btDelNVMarkierungenClick();
            } else {
                geloescht = w.btDelEBClick();
            }
            QVERIFY(geloescht);
        }
        // Proves that the question was really asked. If the answer were still waiting, the other
        // machine's action would not have run and the checks below would mean nothing.
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QList<Shown> gezeigt = presenter().shown(Shown::Message);
        QCOMPARE(gezeigt.size(), 2); // the question and the result
        const QString zahl = QString::number(gezaehlt.size());
        // The question must state the number counted before the change. It uses the singular or
        // plural verb for deleted rows and "Betroffen: " for pupils whose column is cleared.
        QVERIFY2(gezeigt.first().content.contains(
                     (gezaehlt.size() == 1 ? QStringLiteral("Gelöscht wird ") : QStringLiteral("Gelöscht werden ")) + zahl) ||
                     gezeigt.first().content.contains(QStringLiteral("Betroffen: ") + zahl),
                 qPrintable(gezeigt.first().content));
        QVERIFY2(gezeigt.last().content.contains(bericht), qPrintable(gezeigt.last().content));
        // Only one of the two reports may appear: a moved row must not also be listed as added,
        // nor the other way round.
        QCOMPARE(gezeigt.last().content.count(QStringLiteral("nicht gelöscht")), 1);
        // For added rows this holds only if the other machine's insert ran and returned an ID.
        QVERIFY(geblieben > 0);
        if (!spalte.isEmpty()) {
            // Anna's value is gone, Ben's entered meanwhile stays.
            const auto wert = [&](int id) {
                return s.value(QStringLiteral("SELECT %1 FROM Schueler WHERE ID = :ID").arg(spalte), {{QStringLiteral("ID"), id}});
            };
            // A cleared NV may read as false or NULL, the text columns must be NULL.
            QVERIFY(spalte == QLatin1String("NV") ? !wert(f.a).toBool() : wert(f.a).isNull());
            QVERIFY(spalte == QLatin1String("NV") ? wert(f.b).toBool() : !wert(f.b).isNull());
            QCOMPARE(s.count(QStringLiteral("Schueler")), 6);
            // The row checks below expect the counted IDs to be gone. Here they are pupils, who
            // all stay.
            return;
        }
        const QList<int> da = lesen(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(tabelle));
        QVERIFY(da.contains(geblieben));
        // A counted row may exist only if it is the one moved away. With two cards counted and
        // Ben's moved, his is still there and Mia's is not; in the cases with an added row every
        // counted row is gone.
        for (int id : gezaehlt)
            QVERIFY2(da.contains(id) == (id == geblieben), qPrintable(QString::number(id)));
        // The opposite direction: a row that existed before and was not counted must still be
        // there, so the deletion did not reach beyond its condition.
        for (int id : vorher)
            QVERIFY2(gezaehlt.contains(id) || da.contains(id), qPrintable(QString::number(id)));
    }

    // Absences of a range: both days whole; the log keeps every line of one second.
    void zeitraumUndProtokoll_data() { addEngineRows(); }
    void zeitraumUndProtokoll()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum) VALUES (:P, :D)"),
                    {{QStringLiteral("P"), f.a}, {QStringLiteral("D"), QDate(2025, 3, 3)}});
        s.db().exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum) VALUES (:P, :D)"),
                    {{QStringLiteral("P"), f.a}, {QStringLiteral("D"), QDate(2025, 3, 4)}});
        // Of the absences on 1, 3 and 4 March only the one on the 3rd lies within 2 to 3 March, so
        // the end day is included.
        QCOMPARE(FehlzeitenImZeitraum(s.db(), QDate(2025, 3, 2), QDate(2025, 3, 3)).size(), 1);
        // A range whose start and end are the same day still covers that day: all six seeded
        // absences of 1 March go, those of the 3rd and 4th stay.
        QCOMPARE(LoeschenFehlzeitenZeitraum(s.db(), QDate(2025, 3, 1), QDate(2025, 3, 1),
                                            FehlzeitenImZeitraum(s.db(), QDate(2025, 3, 1), QDate(2025, 3, 1)))
                     .Geloescht,
                 6);
        QCOMPARE(s.count(QStringLiteral("Fehlzeiten")), 2);

        // A fixed time makes the three log entries collide on purpose. The key is the time to the
        // second, and repeats get " #2" and " #3" so that no line replaces an earlier one.
        const QDateTime t(QDate(2025, 8, 1), QTime(10, 15, 7));
        QCOMPARE(LoeschProtokoll(s.db(), QStringLiteral("eins"), t), QStringLiteral("2025-08-01 10:15:07"));
        QCOMPARE(LoeschProtokoll(s.db(), QStringLiteral("zwei"), t), QStringLiteral("2025-08-01 10:15:07 #2"));
        QCOMPARE(LoeschProtokoll(s.db(), QStringLiteral("drei"), t), QStringLiteral("2025-08-01 10:15:07 #3"));
        // The first log line is skipped because it comes from the absence deletion above.
        QCOMPARE(f.protokoll().mid(1), (QStringList{"eins", "zwei", "drei"}));
    }

    // Everything or nothing; ids of deleted pupils are never given again.
    void alleDaten_data() { addEngineRows(); }
    void alleDaten()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        const QStringList vorher = f.dump();
        stopTrigger(s, QStringLiteral("Fehlzeiten"));
        // The deletion fails at Fehlzeiten. Whatever was deleted from other tables by then has to
        // come back, and no log line may remain.
        QVERIFY_THROWS_EXCEPTION(db::Error, LoeschenAlleDaten(s.db()));
        QCOMPARE(f.dump(), vorher);
        QVERIFY(f.protokoll().isEmpty());
        // PostgreSQL needs the table name to drop a trigger, SQLite does not accept it.
        s.db().exec(QStringLiteral("DROP TRIGGER stop") + (serverRow() ? QStringLiteral(" ON Fehlzeiten") : QString()));

        // The result holds the number of rows removed per table: 6 x 2 cards and 6 x 3 grade
        // entries. PGruppen_MB is emptied too, which the dump below checks.
        const TAlleDatenAnzahl a = LoeschenAlleDaten(s.db());
        QCOMPARE(a.Schueler, 6);
        QCOMPARE(a.Zeugnisse, 12);
        QCOMPARE(a.Notensammlung, 18);
        QCOMPARE(a.Dokumente, 6);
        QCOMPARE(a.Fehlzeiten, 6);
        QCOMPARE(f.dump(), (QStringList{"0", "0", "0", "0", "0", "0"}));
        // The log is stored in Einstellungen and survives the deletion, and it holds a single line
        // because the failed attempt left none.
        QCOMPARE(f.protokoll(), QStringList{QStringLiteral("Löschen - Alle Daten")});
        const int neu = s.pupil(QStringLiteral("Neu"), QStringLiteral("Nora"), QStringLiteral("5a"));
        // abOhne was inserted last and had the highest ID. An ID counter that restarted with the
        // emptied table would give a smaller number here.
        QVERIFY2(neu > f.abOhne, qPrintable(QString::number(neu)));
    }

    // The window: questions word for word with counts, targets read again, the typed sentence.
    void fenster_data() { addEngineRows(); }
    // Walks through one window in a fixed order. The steps build on each other: Anna's card and
    // then Anna herself are deleted, so later counts are one pupil lower and the log at the end
    // lists only what was really carried out.
    void fenster()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        const int zid = int(s.value(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID = :P AND Halbjahr = 1"),
                                    {{QStringLiteral("P"), f.a}})
                                .toInt());
        TfrmDatenLoeschen w(s.db());
        w.SetAuswahl({{f.a, f.b, f.m}, 0, zid});
        w.Vorbereiten(QStringLiteral("Schueler"), QString());
        // "Schueler" opens the second tab; the tab index starts at 0.
        QCOMPARE(kind<QTabWidget>(w, "pgc")->currentIndex(), 1);
        QCOMPARE(kind<QLabel>(w, "lbSchuljahr")->text(), QStringLiteral("Schuljahr 2024/2025  1. Halbjahr"));
        QCOMPARE(w.FSJ, 2024);
        QCOMPARE(w.FSchuelerName_S, QStringLiteral("Anna Albers"));
        QCOMPARE(w.FSchuelerName, QStringLiteral("Anna Albers"));
        auto *cbAbgang = kind<QComboBox>(w, "cbAbgangdatum");
        QCOMPARE(cbAbgang->currentText(), QStringLiteral("<Alle>"));
        // The years start with the latest: 2021 comes directly after "<Alle>", although 2019 is in
        // the list too.
        QCOMPARE(cbAbgang->itemText(1), QStringLiteral("2021"));
        // These buttons lack their target at the start: no class or subject is chosen, the
        // sentence is not typed and no functions for documents are installed.
        for (const char *name : {"btDelZeugnisKlasse", "btDelNotensammlung", "btDelSchuelerKlasse", "btAllesLoeschen",
                                 "btDokumentensammlung"})
            QVERIFY2(!kind<QPushButton>(w, name)->isEnabled(), name);

        // The current report card: asked, deleted, logged, then no target any more.
        presenter().answerButton(1);
        QVERIFY(w.btDelZeugnisSchuelerAktuellClick());
        // The first message is the question, the last one the result. The texts are compared
        // literally, including the spelling "Zeugniss".
        const Shown frage = presenter().shown(Shown::Message).first();
        QCOMPARE(frage.instruction, QStringLiteral("Aktuelles Zeugnis löschen"));
        QVERIFY(frage.content.startsWith(QStringLiteral("Das aktuelle Zeugniss von Anna Albers wird komplett")));
        QVERIFY(frage.content.contains(QStringLiteral("Normalerweise sollten alte Zeugnisse")));
        QVERIFY(frage.content.contains(QStringLiteral("Gelöscht wird 1 Zeugnis.")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gelöscht"));
        // -1 stands for no current report card. Its button goes off, while the button for all
        // cards stays on because Anna still has the one from 2023/2024.
        QCOMPARE(w.FZID, -1);
        QVERIFY(!kind<QPushButton>(w, "btDelZeugnisSchuelerAktuell")->isEnabled());
        QVERIFY(kind<QPushButton>(w, "btDelZeugnisSchuelerAlle")->isEnabled());
        QCOMPARE(kind<QLabel>(w, "lbZeugnisseAlle")->text(), QStringLiteral("Alle Zeugnisse Anna Albers"));

        // Leavers up to 2020: the one without a date is named.
        cbAbgang->setCurrentIndex(cbAbgang->findText(QStringLiteral("2019")));
        // Button 2 declines. The click must then return false and delete nothing, which the check
        // on Olaf's rows confirms.
        presenter().answerButton(2);
        QVERIFY(!w.btDELSchuelerAbgangClick());
        QVERIFY(presenter().last().content.startsWith(
            QStringLiteral("<B>Klasse = AB</B><BR><B>Abgangsjahr = 2019 oder früher</B><BR><BR>Berücksichtigt wird das "
                           "unter \"Schüler>Schülerdaten>Unterricht\" eingetragene Abgangsdatum<BR><BR>")));
        // Otto (2019) and Olaf, who has no date and is therefore counted for every year limit.
        QVERIFY(presenter().last().content.contains(QStringLiteral("Gelöscht werden 2 Abgänger: ")));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Olaf Ohne")));
        QCOMPARE(f.reste(f.abOhne) > 0, true);

        // The current pupil: the next one in the list becomes current.
        presenter().answerButton(1);
        QVERIFY(w.btDELSchuelerAktuellClick());
        QCOMPARE(f.reste(f.a), 0);
        // With Anna gone the selection moves on to Ben, the next ID in the list given to
        // SetAuswahl, and the label follows.
        QCOMPARE(w.FSchuelerName_S, QStringLiteral("Ben Berg"));
        QCOMPARE(kind<QLabel>(w, "lbSchuelerAktuell")->text(), QStringLiteral("Ben Berg"));

        // Read-only: refused before asking.
        gProg->ReadOnly = true;
        // No answer is queued, since the refusal comes before any question.
        QVERIFY(!w.btDelNVMarkierungenClick());
        QVERIFY(presenter().last().content.contains(QStringLiteral("schreibgeschützt")));
        gProg->ReadOnly = false;

        // A failing deletion says so with the engine's message and changes nothing.
        stopTrigger(s, QStringLiteral("Notensammlung"));
        presenter().answerButton(1);
        QVERIFY(!w.btDELNotensammlungAlleClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler beim Löschen der Notensammlung"));
        QVERIFY(presenter().last().content.startsWith(QStringLiteral("Es wurde nichts gelöscht.")));
        // Still the full 18, Anna's three entries included: deleting a pupil does not touch
        // Notensammlung, and the failed deletion was rolled back.
        QCOMPARE(s.count(QStringLiteral("Notensammlung")), 18);

        // The sentence must be typed exactly; pressing empties the field.
        auto *e = kind<QLineEdit>(w, "eAllesLoeschen");
        auto *bt = kind<QPushButton>(w, "btAllesLoeschen");
        // The right words in lower case are not enough to enable the button.
        e->setText(QStringLiteral("ich will alles löschen"));
        QVERIFY(!bt->isEnabled());
        e->setText(QStringLiteral("ICH WILL ALLES LÖSCHEN"));
        QVERIFY(bt->isEnabled());
        presenter().answerButton(2);
        // The field is emptied even though the question is declined, so the sentence must be typed
        // anew for the next attempt.
        QVERIFY(!w.btAllesLoeschenClick());
        QVERIFY(e->text().isEmpty());
        QVERIFY(!bt->isEnabled());
        // Six pupils minus Anna, who was deleted above.
        QVERIFY(presenter().last().content.contains(QStringLiteral("Gelöscht werden: 5 Schüler")));
        // Confirmed, everything goes; only the box's own beep, no "signal".
        s.db().exec(serverRow() ? QStringLiteral("DROP TRIGGER stop ON Notensammlung") : QStringLiteral("DROP TRIGGER stop"));
        // The trigger had to be dropped first, because it would also stop this deletion at
        // Notensammlung.
        e->setText(QStringLiteral("ICH WILL ALLES LÖSCHEN"));
        presenter().answerButton(1);
        QVERIFY(w.btAllesLoeschenClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gelöscht"));
        QCOMPARE(presenter().shown(Shown::Signal).last().caption, QString());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);

        // Declined, refused and failed deletions leave no line: leavers, NV marks and the grade
        // collection are absent here.
        QCOMPARE(f.protokoll(), (QStringList{"Löschen - Zeugnis Anna Albers", "Löschen - Schüler Anna Albers",
                                             "Löschen - Alle Daten"}));

        // Saves a picture of each of the three tabs if the environment variable names a folder.
        // Normal runs skip this, and no check depends on it.
        if (qEnvironmentVariableIsSet("KV_SHOT_DIR")) {
            w.show();
            for (int i = 0; i < 3; ++i) {
                kind<QTabWidget>(w, "pgc")->setCurrentIndex(i);
                w.grab().save(qEnvironmentVariable("KV_SHOT_DIR") + QStringLiteral("/datenloeschen%1.png").arg(i));
            }
        }
    }

    // The range dialogs: absences through the database, documents only through the store.
    void zeitraumFenster_data() { addEngineRows(); }
    void zeitraumFenster()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        TfrmFehlzeitenLoeschen w(s.db());
        // The range typed by keyboard, into today's dates, "bis" reached by Tab.
        w.show();
        QApplication::setActiveWindow(&w);
        // The focus widget is only available while the window is active, so the key presses below
        // have to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        kind<QDateEdit>(w, "eDatumVon")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28.02.2025"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A single Tab must lead from the finished first date to the second one.
        QCOMPARE(QApplication::focusWidget(), kind<QDateEdit>(w, "eDatumBis"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01.03.2025"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(kind<QDateEdit>(w, "eDatumVon")->date(), QDate(2025, 2, 28));
        QCOMPARE(kind<QDateEdit>(w, "eDatumBis")->date(), QDate(2025, 3, 1));
        // Leaves the absences of the three leavers, all on 1 March 2025. They count only because
        // the last day of the range is included.
        s.db().exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE SchuelerID IN (:A, :B, :C)"),
                    {{QStringLiteral("A"), f.a}, {QStringLiteral("B"), f.b}, {QStringLiteral("C"), f.m}});
        presenter().answerButton(1);
        QCOMPARE(w.btLoeschenClick(), 3);
        QCOMPARE(presenter().shown(Shown::Message).first().instruction, QStringLiteral("Alle Fehlzeiten löschen"));
        QVERIFY(presenter().shown(Shown::Message).first().content.contains(QStringLiteral("in die Fehlzeitenverwaltung")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten gelöscht"));
        QCOMPARE(presenter().last().content, QStringLiteral("3 Fehlzeiten wurden gelöscht."));
        QCOMPARE(f.protokoll(), QStringList{QStringLiteral("Löschen - Fehlzeiten 28.02.2025 bis 01.03.2025")});

        TfrmDokumenteLoeschen ohne(s.db());
        // Built before the functions are set, so this window has no way to delete documents and
        // keeps its button disabled.
        QVERIFY(!kind<QPushButton>(ohne, "btLoeschen")->isEnabled());
        QDate von, bis;
        DokumenteZeitraumLoeschen().Lesen = [&](const QDate &v, const QDate &b) {
            von = v;
            bis = b;
            return QList<int>{1, 2, 3};
        };
        // Returns the number of IDs handed over, which shows that the window passes on the list it
        // has counted.
        DokumenteZeitraumLoeschen().Loeschen = [&](const QDate &, const QDate &, const QList<int> &g) {
            TSchuelerLoeschung l;
            l.Geloescht = int(g.size());
            return l;
        };
        TfrmDokumenteLoeschen d(s.db());
        presenter().answerButton(1);
        QCOMPARE(d.btLoeschenClick(), 3);
        // The dates were not touched, so the range starts at today's date by default.
        QCOMPARE(von, QDate::currentDate());
        QCOMPARE(presenter().last().content, QStringLiteral("3 Dokumente wurden gelöscht"));
    }
};

KV_TEST_MAIN(TestDatenLoeschen)
#include "tst_datenloeschen.moc"
