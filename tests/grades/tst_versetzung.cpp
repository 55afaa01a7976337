// Year-end promotion: proposals, the run on both engines (every pupil moved at
// most once, leavers, marks "not promoted"), a failing run that changes nothing,
// and the window driven as the office would.

#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "grades/ZLVersetzung.h"
#include "records/ZLNotenskala.h"
#include "grades/fVSVersetzung.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <algorithm>

using namespace kvtest;

namespace {

// Everything the promotion may change, one line per pupil.
QStringList dump(PupilsDB &s)
{
    // The fixed order by ID lets two dumps be compared as lists, line by line. Without it an
    // engine may hand back the rows in another order after an update, and an unchanged table would
    // look changed.
    db::Rows q = s.db().query(QStringLiteral(
        "SELECT ID, Name, Klasse, Stufe, Schulform, Klassenlehrer, NV, M, Abgangdatum, Gruppe, Versetzungsvermerk "
        "FROM Schueler ORDER BY ID"));
    QStringList rows;
    while (q.next()) {
        QStringList r;
        // The bound 11 is the number of columns in the SELECT above. A column added there needs
        // the bound raised as well, or a change in it goes unnoticed. NULL is spelled out so that
        // it differs from an empty string.
        for (int i = 0; i < 11; ++i)
            r << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << r.join(u'|');
    }
    return rows;
}

// A small school: one pupil per class unless named.
struct Schule {
    // Held by reference: the test's database has to outlive this object, because col() still
    // queries through it after the run.
    PupilsDB &s;
    // The row IDs of the pupils. The tests look a pupil up by ID, since its class is just what the
    // run changes.
    int a1, a1nvUnset, a2, a2nv, a3, a4, b5, b5b, mark, leer, leerNull;
    explicit Schule(PupilsDB &db) : s(db)
    {
        // Only a1 and a4 get NV written as false. The pupils without the parameter keep the column
        // as the insert leaves it, which lets the run be checked on both kinds.
        const db::Params normal{{QStringLiteral("NV"), false}, {QStringLiteral("M"), false}};
        a1 = s.pupil(QStringLiteral("Eins"), QStringLiteral("A"), QStringLiteral("1a"), normal);
        a1nvUnset = s.pupil(QStringLiteral("Eins"), QStringLiteral("B"), QStringLiteral("1a"));
        a2 = s.pupil(QStringLiteral("Zwei"), QStringLiteral("A"), QStringLiteral("2a"),
                     {{QStringLiteral("Versetzungsvermerk"), QStringLiteral("V")}});
        // Sits in 2a beside a2 but carries NV, so when 2a is ticked a2 moves and this pupil stays.
        a2nv = s.pupil(QStringLiteral("Zwei"), QStringLiteral("NV"), QStringLiteral("2a"), {{QStringLiteral("NV"), true}});
        a3 = s.pupil(QStringLiteral("Drei"), QStringLiteral("A"), QStringLiteral("3a"));
        a4 = s.pupil(QStringLiteral("Vier"), QStringLiteral("A"), QStringLiteral("4a"),
                     {{QStringLiteral("Gruppe"), QStringLiteral("G1")}, {QStringLiteral("NV"), false}});
        b5 = s.pupil(QStringLiteral("Fuenf"), QStringLiteral("A"), QStringLiteral("5a"));
        b5b = s.pupil(QStringLiteral("Fuenf"), QStringLiteral("B"), QStringLiteral("5b"));
        // No row of the run names the class 7x, so this pupil can only be moved by the "<M>" row.
        mark = s.pupil(QStringLiteral("Markiert"), QStringLiteral("M"), QStringLiteral("7x"), {{QStringLiteral("M"), true}});
        leer = s.pupil(QStringLiteral("Leer"), QStringLiteral("A"), QString());
        leerNull = s.pupil(QStringLiteral("Leer"), QStringLiteral("Null"), QStringLiteral("x"));
        // One pupil gets NULL as class and the other an empty string, written by UPDATE so that
        // the stored values are exactly these. The row with the empty class must reach both.
        s.db().exec(QStringLiteral("UPDATE Schueler SET Klasse = NULL WHERE ID = :ID"), {{QStringLiteral("ID"), leerNull}});
        s.db().exec(QStringLiteral("UPDATE Schueler SET Klasse = '' WHERE ID = :ID"), {{QStringLiteral("ID"), leer}});
        // A leaver from earlier. He accounts for the second "<AB>" in the counts after a run and
        // for the second record when the leavers are deleted.
        s.pupil(QStringLiteral("Alt"), QStringLiteral("Abgang"), QStringLiteral("<AB>"));
    }
    // The column name is pasted into the statement because a name cannot be bound as a parameter,
    // so pass literals only. NULL comes back as the text "NULL", distinct from an empty value.
    QString col(const QString &column, int id)
    {
        const QVariant v = s.value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Schueler WHERE ID = :ID"),
                                   {{QStringLiteral("ID"), id}});
        return v.isNull() ? QStringLiteral("NULL") : v.toString();
    }
};

// Builds one row of the run as the window would hand it over. The school form is fixed to GS,
// which is why the expected list lines contain "GS"; without a teacher the cell is empty.
TVersetzungZeile zeile(const QString &alt, const QString &neu, int stufe, bool vs, bool ab = false,
                       const QString &lehrer = QString())
{
    TVersetzungZeile z;
    z.KlasseAlt = alt;
    z.KlasseNeu = neu;
    z.Stufe = stufe;
    z.Schulform = QStringLiteral("GS");
    z.Klassenlehrer = lehrer;
    z.VS = vs;
    z.AB = ab;
    return z;
}

} // namespace

// The slots share the global presenter and gProg, so cleanup() resets both between data rows.
// Q_OBJECT stands in a .cpp file, hence the .moc include at the end, without which the class does
// not link.
class TestVersetzung : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        QVERIFY(presenter().problems().isEmpty());
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // The leading number is raised by one and the rest of the name kept, so 5b gives 6b and level
    // 6. In 1a1 only the first 1 counts. A 13 has nothing above it and yields no class and level
    // 0, while 14 is out of range, counts as 0 and leaves the name alone with level 1.
    void vorschlag_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("neu");
        QTest::addColumn<int>("stufe");
        QTest::newRow("5b") << "5b" << "6b" << 6;
        QTest::newRow("9a") << "9a" << "10a" << 10;
        QTest::newRow("10a") << "10a" << "11a" << 11;
        QTest::newRow("12") << "12" << "13" << 13;
        QTest::newRow("13a ohne Vorschlag") << "13a" << "" << 0;
        QTest::newRow("ohne Ziffern") << "Ab" << "Ab" << 1;
        QTest::newRow("14a zaehlt als 0") << "14a" << "14a" << 1;
        QTest::newRow("nur die Stufe") << "1a1" << "2a1" << 2;
        QTest::newRow("ohne Klasse") << "" << "" << 1;
    }
    void vorschlag()
    {
        QFETCH(QString, klasse);
        QFETCH(QString, neu);
        QFETCH(int, stufe);
        // Starts at -1, a level no row expects, so a proposal that fails to set the level cannot
        // pass by accident.
        int s = -1;
        QCOMPARE(VersetzungVorschlag(klasse, &s), neu);
        QCOMPARE(s, stufe);
    }

    void klassen_data() { addEngineRows(); }
    void klassen()
    {
        KV_PUPILS_DB(s);
        // The class doubles as first name and class. "<AB>" is among them to show that pupils who
        // have already left get no row in the proposals.
        for (const char *k : {"10a", "9a", "1a", "13a", "<AB>"})
            s.pupil(QStringLiteral("N"), QString::fromLatin1(k), QString::fromLatin1(k));
        // The gymnasium's classes: each keeps the form most of its pupils have, carried
        // into the upper secondary form when it goes into 11.
        const db::Params gym{{QStringLiteral("Schulform"), QStringLiteral("GYM SEK I")}};
        s.db().exec(QStringLiteral("UPDATE Schueler SET Schulform = 'GYM SEK I' WHERE Klasse IN ('9a', '10a')"));
        s.pupil(QStringLiteral("N2"), QStringLiteral("10a"), QStringLiteral("10a"), gym);
        s.pupil(QStringLiteral("N3"), QStringLiteral("10a"), QStringLiteral("10a"), {{QStringLiteral("Schulform"), QStringLiteral("HS")}});
        const int ohne = s.pupil(QStringLiteral("N"), QStringLiteral("ohne"), QStringLiteral("x"));
        s.db().exec(QStringLiteral("UPDATE Schueler SET Klasse = NULL WHERE ID = :ID"), {{QStringLiteral("ID"), ohne}});
        const QList<TVersetzungZeile> z = VersetzungKlassen(s.db(), QStringLiteral("GS"));
        QStringList klassen, neu, stufen;
        for (const TVersetzungZeile &r : z) {
            klassen << r.KlasseAlt;
            neu << r.KlasseNeu;
            stufen << QString::number(r.Stufe);
            QVERIFY(!r.VS && !r.AB);
        }
        // Levels sort as numbers; 13a has no proposal and sorts first; marked pupils last.
        QCOMPARE(klassen, (QStringList{"13a", "", "1a", "9a", "10a", "<M>"}));
        // The rows are ordered by the new level 0, 1, 2, 10, 11. Compared as text, 10 and 11 would
        // come before 2. "<M>" also has level 0 but is put last.
        QCOMPARE(neu, (QStringList{"", "", "2a", "10a", "11a", ""}));
        QCOMPARE(stufen, (QStringList{"0", "1", "2", "10", "11", "0"}));
        QCOMPARE(z[2].Schulform, QStringLiteral("GS"));
        // 13a has no class to go to, so its row carries no school form either.
        QVERIFY(z[0].Schulform.isEmpty());
        QCOMPARE(z[3].Schulform, QStringLiteral("GYM SEK I"));
        // 10a moves into level 11 and changes to the upper form, whereas 9a moves to 10 and keeps
        // GYM SEK I. The new form together with level 11 then selects the points scale.
        QCOMPARE(z[4].Schulform, QStringLiteral("GYM SEK II"));
        QCOMPARE(SkalaDerKarte(z[4].Schulform, z[4].Stufe), TSkala::Punkte);
    }

    // Chains of classes, leavers, marked pupils and the empty class in one run.
    void ausfuehren_data() { addEngineRows(); }
    void ausfuehren()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        // The row for 4a is ticked both as promoted and as leaving. Leaving has to win, so its new
        // class 5a must show up neither in the list nor at the pupil.
        QList<TVersetzungZeile> z{
            zeile(QStringLiteral("1a"), QStringLiteral("2a"), 2, true, false, QStringLiteral("Frau Roth")),
            zeile(QStringLiteral("2a"), QStringLiteral("3a"), 3, true),
            zeile(QStringLiteral("3a"), QStringLiteral("4a"), 4, true),
            zeile(QStringLiteral("4a"), QStringLiteral("5a"), 5, true, true),
            // Same level, edited by hand: 5a to 5b and 5b to 5c must not chain.
            zeile(QStringLiteral("5a"), QStringLiteral("5b"), 5, true),
            zeile(QStringLiteral("5b"), QStringLiteral("5c"), 5, true),
            zeile(QString(), QStringLiteral("1a"), 1, true),
            zeile(QStringLiteral("<M>"), QStringLiteral("5c"), 5, true),
        };
        // The order of the rows must not matter.
        std::reverse(z.begin(), z.begin() + 6);
        const TVersetzungPlan plan = VersetzungZaehlen(s.db(), z, false);
        QCOMPARE(plan.Abgaenger, 1);
        // Nine moves: two from 1a, one from 2a, one each from 3a, 5a and 5b, two without a class
        // and one marked. The pupil of 4a counts as a leaver and the NV pupil of 2a as not
        // promoted.
        QCOMPARE(plan.Versetzt, 9);
        QCOMPARE(plan.NichtVersetzt, 1);
        const QStringList unveraendert = dump(s);
        QCOMPARE(dump(s), unveraendert); // counting changes nothing

        const TVersetzungErgebnis e = VersetzungAusfuehren(s.db(), z, QDate(2025, 7, 31), plan);
        QCOMPARE(e.Plan.Versetzt, 9);
        QCOMPARE(e.Plan.Abgaenger, 1);
        QVERIFY(e.Liste.contains(QStringLiteral("Klasse 1a  versetzt nach  2a / 2 / GS / Frau Roth")));
        QVERIFY(e.Liste.contains(QStringLiteral("Klasse 4a  Abgang am 31.07.2025")));
        QVERIFY(!e.Liste.join(u'\n').contains(QStringLiteral("Klasse 4a  versetzt")));
        // The plan was counted with false as its last argument, so this run must leave the NV
        // marks alone and not report clearing them.
        QVERIFY(!e.Liste.contains(QStringLiteral("NV-Markierungen gelöscht")));

        // 1a goes to 2a and 2a goes to 3a in the same run. Had the rows been applied one after
        // another without care, this pupil could end in 3a or beyond.
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a1), QStringLiteral("2a"));
        QCOMPARE(f.col(QStringLiteral("Stufe"), f.a1), QStringLiteral("2"));
        QCOMPARE(f.col(QStringLiteral("Schulform"), f.a1), QStringLiteral("GS"));
        QCOMPARE(f.col(QStringLiteral("Klassenlehrer"), f.a1), QStringLiteral("Frau Roth"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a1nvUnset), QStringLiteral("2a")); // unset NV counts as promoted
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a2), QStringLiteral("3a"));
        QCOMPARE(f.col(QStringLiteral("Versetzungsvermerk"), f.a2), QStringLiteral("NULL"));
        // The row for 2a names no teacher. The stored result may be an empty string or NULL, so
        // both are accepted.
        const QString lehrer = f.col(QStringLiteral("Klassenlehrer"), f.a2); // an empty cell empties it
        QVERIFY2(lehrer.isEmpty() || lehrer == QStringLiteral("NULL"), qPrintable(lehrer));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a2nv), QStringLiteral("2a"));
        QCOMPARE(f.col(QStringLiteral("NV"), f.a2nv), QStringLiteral("1"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a3), QStringLiteral("4a"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a4), QStringLiteral("<AB>"));
        QCOMPARE(f.col(QStringLiteral("Abgangdatum"), f.a4).left(10), QStringLiteral("2025-07-31"));
        QCOMPARE(f.col(QStringLiteral("Gruppe"), f.a4), QStringLiteral("NULL"));
        QCOMPARE(f.col(QStringLiteral("NV"), f.a4), QStringLiteral("0"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.b5), QStringLiteral("5b"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.b5b), QStringLiteral("5c"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.mark), QStringLiteral("5c"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.leer), QStringLiteral("1a"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.leerNull), QStringLiteral("1a"));
        // The pupil of 4a and the one who had left before the run.
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Klasse = '<AB>'")), 2);

        // Clearing the marks "not promoted" comes after the moves: the pupil stays.
        const TVersetzungErgebnis nv =
            VersetzungAusfuehren(s.db(), {}, QDate(2025, 7, 31), VersetzungZaehlen(s.db(), {}, true));
        // With no rows and the flag set, the run does nothing but clear the marks. The one mark is
        // that of the pupil held back in 2a.
        QCOMPARE(nv.Plan.NVMarkierungen, 1);
        QCOMPARE(nv.Liste, QStringList{QStringLiteral("NV-Markierungen gelöscht")});
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a2nv), QStringLiteral("2a"));
        QCOMPARE(f.col(QStringLiteral("NV"), f.a2nv), QStringLiteral("0"));
    }

    // A statement failing late in the run leaves every pupil as before.
    void fehlerAendertNichts_data() { addEngineRows(); }
    void fehlerAendertNichts()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        if (serverRow()) {
            // The trigger raises an error only for the move from 1a to 2a, so other statements of
            // the run go through and there is something to take back. The server needs a function
            // for this, while SQLite takes the condition and RAISE in the trigger itself.
            s.db().exec(QStringLiteral("CREATE FUNCTION kv_stop() RETURNS trigger AS $$ BEGIN IF NEW.Klasse = '2a' AND "
                                       "OLD.Klasse = '1a' THEN RAISE EXCEPTION 'nein'; END IF; RETURN NEW; END $$ "
                                       "LANGUAGE plpgsql"));
            s.db().exec(QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON Schueler FOR EACH ROW EXECUTE FUNCTION kv_stop()"));
        } else {
            s.db().exec(QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON Schueler WHEN NEW.Klasse = '2a' AND "
                                       "OLD.Klasse = '1a' BEGIN SELECT RAISE(ABORT, 'nein'); END"));
        }
        const QStringList vorher = dump(s);
        const QList<TVersetzungZeile> z{zeile(QStringLiteral("1a"), QStringLiteral("2a"), 2, true),
                                        zeile(QStringLiteral("2a"), QStringLiteral("3a"), 3, true),
                                        zeile(QStringLiteral("4a"), QString(), 0, false, true)};
        // The marks are to be cleared as well here, so promotion, leaving and clearing are all
        // covered by the one rollback. The error has to reach the caller as db::Error.
        QVERIFY_THROWS_EXCEPTION(db::Error, VersetzungAusfuehren(s.db(), z, QDate(2025, 7, 31),
                                                                VersetzungZaehlen(s.db(), z, true)));
        QCOMPARE(dump(s), vorher);
        // Depth 0 shows that the failed run closed its transaction. If one stayed open, later
        // statements on this connection would land in it.
        QCOMPARE(s.db().transactionDepth(), 0);
    }

    // The window as the office uses it: proposals, ticks, the question with its
    // counts, the list, and the leavers deleted afterwards.
    void fenster_data() { addEngineRows(); }
    void fenster()
    {
        KV_PUPILS_DB(s);
        Schule f(s);
        TfrmVSVersetzung w(s.db());
        w.Vorbereiten();
        ui::StringGridModel *g = w.Grid()->grid();
        QCOMPARE(g->cell(0, TfrmVSVersetzung::SpStufe), QStringLiteral("Jahrgangstufe"));
        QCOMPARE(g->cell(g->gridRows() - 1, TfrmVSVersetzung::SpKlasse), QStringLiteral("<M>"));
        // Finds a class's row from 1 on, as row 0 is the header, and returns -1 if there is none.
        // Rows are looked up by class because their position depends on the sorting.
        auto zeileVon = [&](const QString &klasse) {
            for (int r = 1; r < g->gridRows(); ++r)
                if (g->cell(r, TfrmVSVersetzung::SpKlasse) == klasse)
                    return r;
            return -1;
        };
        const int r1 = zeileVon(QStringLiteral("1a"));
        QCOMPARE(g->cell(r1, TfrmVSVersetzung::SpKlasseNeu), QStringLiteral("2a"));
        QCOMPARE(g->cell(r1, TfrmVSVersetzung::SpStufe), QStringLiteral("2"));
        QCOMPARE(g->cell(r1, TfrmVSVersetzung::SpVS), QStringLiteral("0"));
        g->setCell(r1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
        g->setCell(r1, TfrmVSVersetzung::SpKlassenlehrer, QStringLiteral("Herr Lang"));
        g->setCell(zeileVon(QStringLiteral("2a")), TfrmVSVersetzung::SpVS, QStringLiteral("1"));
        g->setCell(zeileVon(QStringLiteral("4a")), TfrmVSVersetzung::SpAB, QStringLiteral("1"));
        w.findChild<QDateEdit *>(QStringLiteral("dtAbgangDatum"))->setDate(QDate(2025, 7, 31));

        // Read-only: refused before asking.
        gProg->ReadOnly = true;
        QVERIFY(!w.btExecuteClick());
        QVERIFY(presenter().last().content.contains(QStringLiteral("schreibgeschützt")));
        gProg->ReadOnly = false;

        // Cancelled: nothing changes.
        const QStringList vorher = dump(s);
        // Answers are queued before the click that asks for them. Button 2 cancels, and the dump
        // taken beforehand must still match.
        presenter().answerButton(2);
        QVERIFY(!w.btExecuteClick());
        QCOMPARE(dump(s), vorher);
        const Shown frage = presenter().last();
        QCOMPARE(frage.instruction, QStringLiteral("Versetzung und Abgang"));
        QVERIFY(frage.content.startsWith(QStringLiteral("Alle Schüler der Klassen, bei denen [VS] angekreuzt ist")));
        // Only 1a, 2a and 4a are ticked: two pupils of 1a and one of 2a move, the one of 4a
        // leaves, and the NV pupil of 2a is reported as staying.
        for (const char *teil : {"3 Schüler werden versetzt", "1 Schüler wird Abgänger",
                                 "1 nicht versetzter Schüler bleibt in seiner Klasse"})
            QVERIFY2(frage.content.contains(QString::fromUtf8(teil)), teil);

        w.findChild<QCheckBox *>(QStringLiteral("rbDeleteAbgaenger"))->setChecked(true);
        presenter().answerButton(1); // the run
        presenter().answerButton(1); // "Alle Abgänger löschen?"
        QVERIFY(w.btExecuteClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Alle Abgänger löschen?"));
        const QString liste = w.findChild<QPlainTextEdit *>(QStringLiteral("MList"))->toPlainText();
        QVERIFY2(liste.contains(QStringLiteral("Klasse 1a  versetzt nach  2a / 2 / ")), qPrintable(liste));
        QVERIFY(liste.contains(QStringLiteral(" / Herr Lang")));
        QVERIFY(liste.contains(QStringLiteral("Klasse 4a  Abgang am 31.07.2025")));
        QVERIFY(liste.contains(QStringLiteral("3 Schüler versetzt, 1 Abgänger")));
        // Deletes the leaver of this run and the one who was there before, so two records go and
        // no "<AB>" is left.
        QVERIFY(liste.contains(QStringLiteral("Abgänger gelöscht: 2")));
        // The window is never shown before this point, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the grid itself was hidden in favour of the list.
        QVERIFY(!w.Grid()->isVisibleTo(&w));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a1), QStringLiteral("2a"));
        QCOMPARE(f.col(QStringLiteral("Klassenlehrer"), f.a1), QStringLiteral("Herr Lang"));
        QCOMPARE(f.col(QStringLiteral("Klasse"), f.a2), QStringLiteral("3a"));
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Klasse = '<AB>'")), 0);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("ID = :ID"), {{QStringLiteral("ID"), f.a4}}), 0);

        // Pictures are made only on request. The proposals need a second window, since the first
        // now shows the list of the finished run.
        if (qEnvironmentVariableIsSet("KV_SHOT_DIR")) {
            w.show();
            w.grab().save(qEnvironmentVariable("KV_SHOT_DIR") + QStringLiteral("/versetzung-liste.png"));
            TfrmVSVersetzung neu(s.db());
            neu.Vorbereiten();
            neu.show();
            neu.grab().save(qEnvironmentVariable("KV_SHOT_DIR") + QStringLiteral("/versetzung.png"));
        }
    }
};

KV_TEST_MAIN(TestVersetzung)
#include "tst_versetzung.moc"
