/*
 * Tests the subject list from three sides: loading the sample list into the table Faecher, reading
 * subjects back as list entries or single records, and editing them in the grid dialog. The sample
 * list ties a subject's position to its line number, and the editor ties it to the grid row, so
 * many checks compare Pos. Grid row 0 is the header, which is why subjects start at row 1. Tests
 * of the dialog call LoadGrid before they touch cells, and SaveGrid or closing the dialog writes
 * the cells back. The functions ending in _data repeat their test for each engine.
 */
#include "PupilsDB.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLFaecher.h"
#include "records/fDLGFaecher.h"

#include <QAction>
#include <QPushButton>

using namespace kvtest;

class TestFaecher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Answers and messages are held by a shared presenter; an answer left over from one test could
    // otherwise be given to a question in the next.
    void cleanup() { presenter().clear(); }

    void vorgabeFillsTable_data() { addEngineRows(); }
    void vorgabeFillsTable()
    {
        KV_PUPILS_DB(s);
        // The lines are the reference for the rest of the test: the load must report as many
        // subjects as there are lines.
        const QStringList lines = FaecherVorgabeLines(QStringLiteral("TXT_VorgabeFAECHER"));
        QCOMPARE(lines.size(), 89);
        QCOMPARE(lines.at(40), QStringLiteral("Deutsch;Kommunikation/Deutsch (Textfeld);T;TEXT"));
        QCOMPARE(LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER")), lines.size());
        // Templates name these fields: each code has its subject, at its line.
        const QList<QPair<const char *, int>> codes = {
            {"RE", 5},  {"LS", 3},   {"RS", 4},   {"TE", 23},   {"WE", 25},         {"HS", 30},
            {"LF5", 81}, {"LF6", 82}, {"AVSV", 72}, {"Beurteilung", 74}, {"VSPUE", 89}};
        // Compares by code and not by row order, so a line that was inserted or dropped in the
        // sample list shows up as a shifted position here.
        for (const auto &[code, pos] : codes)
            QCOMPARE(s.value(QStringLiteral("SELECT Pos FROM Faecher WHERE Name=:N"), {{QStringLiteral("N"), QLatin1String(code)}})
                         .toInt(),
                     pos);
        // Chemistry's course letters stand in a sixth field: no courses.
        QCOMPARE(s.value(QStringLiteral("SELECT MKurse FROM Faecher WHERE Name='CH'")).toBool(), false);
        // An empty group name counts the subjects of every group; a name, as in FEHLZEITEN below,
        // limits the count to that group.
        QCOMPARE(CountFaecher(s.db(), QString()), lines.size());
        // Loading marks no subject as active. fillListe() shows what that means for the selection
        // list: with none active, all are offered.
        QCOMPARE(s.count(QStringLiteral("Faecher"), QStringLiteral("Aktiv=1")), 0);
        // Positions follow the line numbers; courses set the course flag.
        QCOMPARE(s.value(QStringLiteral("SELECT Pos FROM Faecher WHERE Name='DE'")).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT Kursbezeichnungen FROM Faecher WHERE Name='DE'")).toString(),
                 QStringLiteral("G,E"));
        QCOMPARE(s.value(QStringLiteral("SELECT MKurse FROM Faecher WHERE Name='DE'")).toBool(), true);
        QCOMPARE(s.value(QStringLiteral("SELECT MKurse FROM Faecher WHERE Name='FR'")).toBool(), false);
        QCOMPARE(s.value(QStringLiteral("SELECT MTextfeld FROM Faecher WHERE Name='Deutsch'")).toBool(),
                 true);
        QCOMPARE(s.value(QStringLiteral("SELECT Gruppe FROM Faecher WHERE Name='Deutsch'")).toString(),
                 QStringLiteral("TEXT"));
        QVERIFY(CountFaecher(s.db(), QStringLiteral("FEHLZEITEN")) == 6);
        // Loading again replaces, never adds.
        LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER"));
        QCOMPARE(CountFaecher(s.db(), QString()), lines.size());
        // A name that is no known list gives -1, not 0, and the check after it shows that the
        // existing subjects were not deleted before the name was found to be wrong.
        QCOMPARE(LoadFaecherVorgabe(s.db(), QStringLiteral("../etc/passwd")), -1);
        QCOMPARE(CountFaecher(s.db(), QString()), lines.size());
    }

    // A subject the database refuses is left out, the rest of the list loads (on the
    // server a failed insert would otherwise void the whole load).
    void vorgabeSkipsARefusedSubject_data() { addEngineRows(); }
    void vorgabeSkipsARefusedSubject()
    {
        KV_PUPILS_DB(s);
        // "Deutsch>Lesen" labels both LS (line 3) and Lesen (line 53).
        s.db().exec(QStringLiteral("CREATE UNIQUE INDEX ixTestEindeutig ON Faecher (Bezeichnung)"));
        // 89 lines less the one refused. The return value counts subjects stored, not lines read.
        QCOMPARE(LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER")), 88);
        QCOMPARE(CountFaecher(s.db(), QString()), 88);
        QCOMPARE(s.count(QStringLiteral("Faecher"), QStringLiteral("Name='LS'")), 1);
        QCOMPARE(s.count(QStringLiteral("Faecher"), QStringLiteral("Name='Lesen'")), 0);
        QCOMPARE(s.value(QStringLiteral("SELECT Pos FROM Faecher WHERE Name='Schreiben'")).toInt(), 54);
        // A skipped subject is not reported to the user; a caller can notice it by comparing the
        // returned count with the number of lines.
        QCOMPARE(presenter().messageCount(), 0);
    }

    void fillListe_data() { addEngineRows(); }
    void fillListe()
    {
        KV_PUPILS_DB(s);
        QList<TFachEintrag> list;
        // With an empty table the call returns false and does not even add the prompt entry, so
        // callers must not rely on entry 0 being there.
        QVERIFY(!FillFaecherListe(s.db(), list, QStringLiteral("<Fach auswählen>")));
        QVERIFY(list.isEmpty());
        // Takes the group as an empty text, not NULL, when a subject has none; the values are
        // bound, so labels need no quoting.
        auto add = [&](const char *n, const char *b, const char *g, int pos, bool aktiv) {
            s.db().exec(
                QStringLiteral(
                    "INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos, Aktiv) VALUES (:N,:B,:G,:P,:A)"),
                {{QStringLiteral("N"), QLatin1String(n)},
                 {QStringLiteral("B"), QLatin1String(b)},
                 {QStringLiteral("G"), QLatin1String(g)},
                 {QStringLiteral("P"), pos},
                 {QStringLiteral("A"), aktiv}});
        };
        add("DE", "Deutsch", "PF", 1, false);
        add("FTG", "Fehltage", "FEHLZEITEN", 2, false);
        add("KU", "KU", "", 3, false);
        // None of the three subjects is active, and in that case the list offers all of them.
        QVERIFY(FillFaecherListe(s.db(), list, QStringLiteral("<Fach auswählen>")));
        QStringList texts;
        for (const auto &e : list)
            texts << e.Text;
        // The texts show three forms: code, label and group; no group shown for FEHLZEITEN; and a
        // subject whose label equals its code, which is written once, followed by its empty group
        // in brackets.
        QCOMPARE(texts, (QStringList{QStringLiteral("<Fach auswählen>"), QStringLiteral("DE = Deutsch [PF]"),
                                     QStringLiteral("FTG = Fehltage"), QStringLiteral("KU []")}));
        // One active subject is enough to switch the list over: DE, FTG and KU disappear and MA
        // stays.
        add("MA", "Mathematik", "PF", 4, true);
        QVERIFY(FillFaecherListe(s.db(), list, QString()));
        // Two entries, since a leading entry stands before MA even though the prompt text is
        // empty. Subjects thus keep starting at index 1.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).Text, QStringLiteral("MA = Mathematik [PF]"));
    }

    void loadFachAndCodes_data() { addEngineRows(); }
    void loadFachAndCodes()
    {
        KV_PUPILS_DB(s);
        LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER"));
        // The doubled quote is SQL for a single one; the stored code is O'Neil.
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('O''Neil', 'Quote')"));
        TZLFach f;
        // With ID 0 the subject is looked up by its code, and upper or lower case makes no
        // difference: "de" finds DE.
        QVERIFY(LoadFach(s.db(), f, 0, QStringLiteral("de")));
        QCOMPARE(f.Name, QStringLiteral("DE"));
        QCOMPARE(f.Kursbezeichnungen, QStringLiteral("G,E"));
        QVERIFY(f.MNotenfeld);
        // A quote inside the code must reach the database as data. Pasted into the statement as it
        // is, it would end the SQL text early.
        QVERIFY(LoadFach(s.db(), f, 0, QStringLiteral("o'neil")));
        QCOMPARE(f.Bezeichnung, QStringLiteral("Quote"));
        // A code that does not exist is no failure: the call still returns true. The ID of 0 is
        // what tells the caller, and the record is emptied so that nothing of the subject loaded
        // before remains.
        QVERIFY(LoadFach(s.db(), f, 0, QStringLiteral("nichtda")));
        QCOMPARE(f.ID, 0);
        QVERIFY(f.Name.isEmpty());
        // Some field names map to a different code, here one with a colon; a name without a
        // mapping comes back unchanged.
        QCOMPARE(FachKZFromName(QStringLiteral("RaumForm")), QStringLiteral("MA:RF"));
        QCOMPARE(FachKZFromName(QStringLiteral("Foo")), QStringLiteral("Foo"));
    }

    void editorSaveKeepsHiddenColumns_data() { addEngineRows(); }
    void editorSaveKeepsHiddenColumns()
    {
        KV_PUPILS_DB(s);
        // Bemerkung, W1 and MEpochalfach are the columns this test watches: they are filled here,
        // are not edited through the grid below, and must survive the save.
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos, Bemerkung, W1, "
                                   "Wochenstunden, MEpochalfach) "
                                   "VALUES ('DE','Deutsch','PF',1,'Kernfach',3,4.5,1)"));
        s.db().exec(QStringLiteral(
            "INSERT INTO Faecher (Name, Bezeichnung, Gruppe, Pos) VALUES ('XX','Weg','PF',2)"));
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        auto *g = w.grid()->grid();
        // The header plus two subjects.
        QCOMPARE(g->gridRows(), 3);
        QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("DE"));
        // Row 2 loses its code, a new row 3 gets one with a decimal weight.
        g->setCell(2, TfrmDLGFaecher::ColKZ, QString());
        g->insertGridRow(3);
        // The cells are given in column order from column 0. The weight uses a decimal comma, as a
        // user would type it.
        g->setRowCells(3, {QString(), QStringLiteral("MA"), QStringLiteral("Mathematik"),
                           QStringLiteral("PF"), QStringLiteral("1"), QStringLiteral("0"),
                           QStringLiteral("1,5"), QString(), QStringLiteral("A,B")});
        g->setCell(1, TfrmDLGFaecher::ColBez, QStringLiteral("Deutsch neu"));
        w.setActive(1, true);
        QVERIFY(w.SaveGrid());
        // A row without a code counts as deleted, so XX is gone and MA has taken its place: still
        // two subjects.
        QCOMPARE(s.count(QStringLiteral("Faecher")), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT Bemerkung FROM Faecher WHERE Name='DE'")).toString(),
                 QStringLiteral("Kernfach"));
        // The old values could not be here if the save emptied the table and inserted the grid's
        // rows afresh, as the grid does not supply them.
        QCOMPARE(s.value(QStringLiteral("SELECT W1 FROM Faecher WHERE Name='DE'")).toInt(), 3);
        QCOMPARE(s.value(QStringLiteral("SELECT MEpochalfach FROM Faecher WHERE Name='DE'")).toBool(), true);
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE Name='DE'")).toString(),
                 QStringLiteral("Deutsch neu"));
        QCOMPARE(s.value(QStringLiteral("SELECT Aktiv FROM Faecher WHERE Name='DE'")).toBool(), true);
        // The position is the grid row, 3, although row 2 was dropped in the same save; gaps are
        // allowed.
        QCOMPARE(s.value(QStringLiteral("SELECT Pos FROM Faecher WHERE Name='MA'")).toInt(), 3);
        QCOMPARE(s.value(QStringLiteral("SELECT Wertung FROM Faecher WHERE Name='MA'")).toInt(), 1);
        // The flag follows from the course entry "A,B"; the test never sets it itself.
        QCOMPARE(s.value(QStringLiteral("SELECT MKurse FROM Faecher WHERE Name='MA'")).toBool(), true);
    }

    // The code and course columns carry their help at the edit's right end.
    void editorHilfen()
    {
        PupilsDB s;
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Pos) VALUES ('DE','Deutsch',1)"));
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        auto *g = w.grid()->grid();
        const struct {
            int col;
            const char *knopf;
            QString titel, text;
        } hilfen[] = {{TfrmDLGFaecher::ColKZ, "btHilfeFachkuerzel", QStringLiteral("Fachkürzel"),
                       QStringLiteral("Datenfeld im Formular:   Note_DE")},
                      {TfrmDLGFaecher::ColKurse, "btHilfeKurse", QStringLiteral("Fachleistungskurse"),
                       QStringLiteral("Eintrag:  A,B,C      (A-,B-,C-Kurs)")}};
        for (const auto &h : hilfen) {
            // The help action is looked up below the grid once an editor is open for the cell. The
            // editor must therefore be opened first, and it is closed again before the next column
            // has its turn.
            w.grid()->openPersistentEditor(g->cellIndex(1, h.col));
            auto *knopf = w.grid()->findChild<QAction *>(QLatin1String(h.knopf));
            // Names the missing action in the test log and stops before the null pointer would be
            // used.
            QVERIFY2(knopf, h.knopf);
            knopf->trigger();
            QCOMPARE(presenter().last().instruction, h.titel);
            QVERIFY(presenter().last().content.contains(h.text));
            w.grid()->closePersistentEditor(g->cellIndex(1, h.col));
        }
    }

    void editorSaveFailureChangesNothing()
    {
        PupilsDB s;
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Pos) VALUES ('DE','Deutsch',1)"));
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        w.grid()->grid()->setCell(1, TfrmDLGFaecher::ColBez, QStringLiteral("Geändert"));
        // The trigger stops updates but not inserts. DE fails while the new row MA could be
        // stored, which shows whether the save is undone as a whole.
        s.db().exec(QStringLiteral(
            "CREATE TRIGGER stop BEFORE UPDATE ON Faecher BEGIN SELECT RAISE(ABORT, 'nein'); END"));
        w.AddRow();
        w.grid()->grid()->setCell(2, TfrmDLGFaecher::ColKZ, QStringLiteral("MA"));
        QVERIFY(!w.SaveGrid());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler beim Speichern der Fächerliste"));
        // Still one subject: the insert of MA must not remain when the update of DE fails.
        QCOMPARE(s.count(QStringLiteral("Faecher")), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM Faecher")).toString(),
                 QStringLiteral("Deutsch"));
        // The change mark has to survive the failure, or closing would discard the edits without
        // asking.
        QVERIFY(w.modified());
        // Closing tries again; after the failure is said the user may stay or leave unsaved.
        w.show();
        // Drops the message of the first attempt, so that the list compared below holds what
        // closing the dialog produced.
        presenter().clear();
        // Answers are queued before the call that asks. Button 2 keeps the dialog open here,
        // button 1 further down leaves without saving.
        presenter().answerButton(2);
        w.reject();
        QVERIFY(w.isVisible());
        QCOMPARE(presenter().instructions(), (QStringList{QStringLiteral("Fehler beim Speichern der Fächerliste"),
                                                          QStringLiteral("Fächerliste nicht gespeichert")}));
        presenter().answerButton(1);
        // Leaving through accept() goes the same way as reject(): it tries to save, fails, and
        // then closes on the answer.
        w.accept();
        QVERIFY(!w.isVisible());
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM Faecher")).toString(),
                 QStringLiteral("Deutsch"));
    }

    void editorCommands()
    {
        PupilsDB s;
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        auto *g = w.grid()->grid();
        QCOMPARE(g->gridRows(), 2); // one empty row for an empty table
        // Delete on the only row empties it.
        g->setCell(1, TfrmDLGFaecher::ColKZ, QStringLiteral("DE"));
        // DeleteRow works on the current row, so the cell has to be chosen first.
        w.grid()->setCurrentCell(1, 1);
        w.DeleteRow();
        QCOMPARE(g->gridRows(), 2);
        QVERIFY(g->cell(1, TfrmDLGFaecher::ColKZ).isEmpty());
        // Template fields: DE once as grade field, Bemerkungen as text field, known codes untouched.
        g->setCell(1, TfrmDLGFaecher::ColKZ, QStringLiteral("MA"));
        // Of six names two are taken. Note_DE gives DE and Text_DE repeats that code;
        // Text_Bemerkungen gives Bemerkungen; MA is in the grid already; Name@schueler is no
        // subject field, and Note_@zeugnis has no code.
        const int added = w.AddFromFieldNames(
            {QStringLiteral("Note_DE@zeugnis"), QStringLiteral("Text_DE@zeugnis"),
             QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Note_MA@zeugnis"),
             QStringLiteral("Name@schueler"), QStringLiteral("Note_@zeugnis")});
        QCOMPARE(added, 2);
        // New rows follow the existing one, so DE is in row 2. As a grade field it gets the group
        // PF, while the text field in row 3 gets TEXT.
        QCOMPARE(g->rowCells(2).mid(1, 6),
                 (QStringList{QStringLiteral("DE"), QStringLiteral("Note DE"), QStringLiteral("PF"),
                              QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
        QCOMPARE(g->cell(3, TfrmDLGFaecher::ColGruppe), QStringLiteral("TEXT"));
        w.setActive(3, true);
        // Sorting by code gives Bemerkungen, DE, MA. The active mark was set on row 3 and must
        // move to row 1 with its subject.
        w.SortBy(TfrmDLGFaecher::ColKZ);
        QCOMPARE(g->cell(1, TfrmDLGFaecher::ColKZ), QStringLiteral("Bemerkungen"));
        QVERIFY(w.isActive(1));
        // Reset from the sample list after the question.
        presenter().answerButton(1);
        w.LoadVorgabe();
        QVERIFY(g->gridRows() > 60);
        QVERIFY(w.modified());
        // The close box saves a changed grid.
        w.grid()->grid()->setCell(1, TfrmDLGFaecher::ColBez, QStringLiteral("Deutsch!"));
        w.reject();
        // The save went through reject() without a call to SaveGrid, and it stored the reset list
        // along with this edit.
        QCOMPARE(s.value(QStringLiteral("SELECT Bezeichnung FROM Faecher WHERE Name='DE'")).toString(),
                 QStringLiteral("Deutsch!"));
    }

    void renders()
    {
        PupilsDB s;
        LoadFaecherVorgabe(s.db(), QStringLiteral("TXT_VorgabeFAECHER"));
        TfrmDLGFaecher w(s.db());
        w.LoadGrid();
        w.setActive(1, true);
        w.show();
        // The dialog is shown and searched in any case; the picture is an extra for runs that set
        // the variable.
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/faecher.png"));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btClose")));
    }
};

KV_TEST_MAIN(TestFaecher)
#include "tst_faecher.moc"
