// The selection-list editor, the check-list picker and the printed list, driven
// through their widgets on a fresh school database.

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "core/fZLAuswahldatenDBPrint.h"
#include "platform/db/Connection.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "support/Mutations.h"
#include "support/SchoolDatabase.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

using kvtest::SchoolDatabase;

namespace {

// One record of Einstellungen as listRows() reads it back. The members stand in the order of the
// columns in that SELECT, because rows are built by aggregate initialisation.
struct Row {
    QString name, vs;
    int pos = 0;
    int typ = -1;
    bool aktiv = false;
    int statistik = 0;
};

// Reads a category straight from the database, past the forms, so the tests compare what was
// really stored. The order is POS first and Name for equal positions, which lets callers address
// rows by a fixed index.
QList<Row> listRows(db::Connection &c, const QString &kategorie)
{
    QList<Row> rows;
    db::Rows q = c.query(QStringLiteral("SELECT Name, VS, POS, TYP, Aktiv, Statistik FROM Einstellungen "
                                         "WHERE Kategorie = :K ORDER BY POS, Name"),
                          {{QStringLiteral(":K"), kategorie}});
    // Columns are taken by number, so the SELECT list, this line and the members of Row have to
    // change together. POS and TYP are both integers; swapping them would still compile.
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                     q.value(4).toBool(), q.value(5).toInt()});
    return rows;
}

// Replaces the first two columns, code and label, as if the user had typed the whole list.
// setItem() hands each new item to the table and deletes the item that was there, so pointers to
// old cells must not be kept.
void fillGrid(QTableWidget *grid, const QList<QPair<QString, QString>> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows.at(r).first));
        grid->setItem(r, 1, new QTableWidgetItem(rows.at(r).second));
    }
}

// Reads by logical row, not by what the header shows on screen. A cell without an item counts as
// empty text, so the result has one entry per row and can be compared with a list of fixed length.
QStringList gridColumn(QTableWidget *grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

// Puts an entry in place without going through the editor. TYP is not named in the INSERT and is
// left to the database; Aktiv is set to true for each entry made here.
void insertEntry(db::Connection &c, const QString &kategorie, const QString &name, const QString &vs, int pos,
                 int statistik = 0)
{
    c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS, Aktiv, Statistik) VALUES "
                          "(:K, :N, :V, :P, :A, :S)"),
           {{QStringLiteral(":K"), kategorie},
            {QStringLiteral(":N"), name},
            {QStringLiteral(":V"), vs},
            {QStringLiteral(":P"), pos},
            {QStringLiteral(":A"), true},
            {QStringLiteral(":S"), statistik}});
}

} // namespace

// Dialogs, messages and file choices run through kvtest::presenter(), which is shared by the
// tests. An answer has to be given before the call that opens the dialog; the callback then acts
// as the user on the live widgets, and the results are checked after the call returns.
class TestAuswahldaten : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so nothing shown earlier is counted by
    // messageCount() or found by last().
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Runs after each test and data row. A problem noted by the presenter fails the test here,
        // even when its own comparisons all held, and the joined text goes into the failure
        // report.
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join('\n')));
    }

    // ------------------------------------------------------------ editor

    void editorStoresRowsWithTheirGridPosition_data() { kvtest::addEngineRows(); }
    // Follows one edit from the opened dialog to the stored rows. The position stored is the grid
    // row plus one: of four rows the second is dropped, so the others get 1, 3 and 4 and the gap
    // stays.
    void editorStoresRowsWithTheirGridPosition()
    {
        KV_ENGINE_ROW();
        // The data row decides where the school database lives, so the same steps and the same
        // expectations run against the server and the local engine.
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(s.isOpen());
        // Position 0 and statistic number 17 are chosen to tell two things apart: saving renumbers
        // the position to 1, while the statistic number has to survive the changed label.
        insertEntry(s.db(), QStringLiteral("WPF"), QStringLiteral("A"), QStringLiteral("alt"), 0, 17);
        TfrmDLGAuswahldatenDBEdit form;
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *grid = d->findChild<QTableWidget *>(QStringLiteral("sgDaten"));
            // Stops early if the list was not loaded as expected, before any cell is touched.
            // execute() returns false on this path too, so it is the row count checked further
            // down that exposes it.
            if (!grid || grid->rowCount() != 1 || grid->item(0, 0)->text() != QLatin1String("A"))
                return int(QDialog::Rejected);
            grid->item(0, 1)->setText(QStringLiteral("x")); // the row keeps its statistic number
            grid->setCurrentCell(0, 0);
            // Each click on btNeu adds one row, and the code below counts on these landing at
            // index 1, 2 and 3 in turn.
            d->findChild<QToolButton *>(QStringLiteral("btNeu"))->click();
            grid->item(1, 1)->setText(QStringLiteral("y")); // label without code: dropped
            d->findChild<QToolButton *>(QStringLiteral("btNeu"))->click();
            grid->item(2, 0)->setText(QStringLiteral("B"));
            grid->item(2, 1)->setText(QStringLiteral("z"));
            d->findChild<QToolButton *>(QStringLiteral("btNeu"))->click();
            grid->item(3, 0)->setText(QStringLiteral("A")); // a second A is stored too
            // Closed with the window's close box: saved all the same.
            d->close();
            return int(QDialog::Rejected);
        });
        // The return value tells how the dialog was closed, not whether something was saved: it is
        // false here although the rows are in the database afterwards.
        QVERIFY(!form.execute(QStringLiteral("WPF"), QStringLiteral("Wahlpflichtfächer")));
        const QList<Row> rows = listRows(s.db(), QStringLiteral("WPF"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).name, QStringLiteral("A"));
        QCOMPARE(rows.at(0).vs, QStringLiteral("x"));
        QCOMPARE(rows.at(0).pos, 1);
        // Kept from the seeded row. An editor that wrote only code, label and position would lose
        // it.
        QCOMPARE(rows.at(0).statistik, 17);
        QCOMPARE(rows.at(1).name, QStringLiteral("B"));
        QCOMPARE(rows.at(1).pos, 3);
        // A new entry is stored with TYP 0, the type whose VS text the printed list shows, and it
        // is active at once.
        QCOMPARE(rows.at(1).typ, 0);
        QVERIFY(rows.at(1).aktiv);
        QCOMPARE(rows.at(2).name, QStringLiteral("A"));
        QCOMPARE(rows.at(2).pos, 4);
        // Saving on close also resets the change mark, so a later check does not take the stored
        // list for an unsaved one.
        QVERIFY(!form.Modified());
    }

    // One entry the database refuses is left out; the rest of the edit is stored and the
    // gap is said once (on the server a failed insert would otherwise void the whole save).
    void editorSkipsARefusedEntry_data() { kvtest::addEngineRows(); }
    void editorSkipsARefusedEntry()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(s.isOpen());
        // Without this index the table takes the same code twice in a category, as the test above
        // shows. The index makes the second A fail in the database itself rather than in the
        // editor.
        s.db().exec(QStringLiteral("CREATE UNIQUE INDEX ixTestEindeutig ON Einstellungen (Kategorie, Name)"));
        insertEntry(s.db(), QStringLiteral("WF"), QStringLiteral("alt"), QStringLiteral("Alt"), 1);
        TfrmDLGAuswahldatenDBEdit form;
        // Even a dialog that closes at once loads the list and tells the form its category, which
        // Save() needs later. What was shown on the way is cleared so that the message count
        // starts at zero.
        form.execute(QStringLiteral("WF"), QString()); // unanswered dialog: closed at once
        kvtest::presenter().clear();
        // Row 1 is stored as A, row 2 is refused by the index, and row 3 is stored as B with
        // position 3, so a refused row leaves a gap in the numbering just as a dropped one does.
        // The seeded entry "alt" is no longer in the grid and goes away with the save.
        fillGrid(form.Grid(), {{QStringLiteral("A"), QStringLiteral("Chor")},
                               {QStringLiteral("A"), QStringLiteral("doppelt")},
                               {QStringLiteral("B"), QStringLiteral("Theater")}});
        // A skipped entry does not make the save fail: the result is true and the form counts as
        // unmodified, so the message is the only sign of the gap.
        QVERIFY(form.Save());
        const QList<Row> rows = listRows(s.db(), QStringLiteral("WF"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).vs, QStringLiteral("Chor"));
        QCOMPARE(rows.at(1).name, QStringLiteral("B"));
        QCOMPARE(rows.at(1).pos, 3);
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("Ein Eintrag konnte nicht gespeichert werden")));
        QVERIFY(!form.Modified());
    }

    void editorWritesNothingWithoutAnEdit()
    {
        SchoolDatabase s;
        insertEntry(s.db(), QStringLiteral("AG"), QStringLiteral("CH"), QStringLiteral("Chor"), 0);
        // The ID is remembered to tell an untouched record from one that was deleted and written
        // again with the same contents, which a look at name and label could not show.
        const int id =
            s.db().scalar(QStringLiteral("SELECT ID FROM Einstellungen WHERE Kategorie = 'AG'")).toInt();
        TfrmDLGAuswahldatenDBEdit form;
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return d->result();
        });
        // Leaving through btSchliessen gives true, unlike the close box in
        // editorStoresRowsWithTheirGridPosition().
        QVERIFY(form.execute(QStringLiteral("AG"), QStringLiteral("Arbeitsgemeinschaften")));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT ID FROM Einstellungen WHERE Kategorie = 'AG'")).toInt(),
                 id);
    }

    void editorIsBehindTheAdministratorGate()
    {
        SchoolDatabase s;
        // With an administrator password set, DLGAuswahldatenEdit() has to ask for it before the
        // editor opens. The callback answers that prompt with a different word and still confirms
        // it with Accepted, so the refusal must come from the password check and not from a
        // cancelled prompt.
        gProg->PWAdmin = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(QStringLiteral("falsch"));
            return int(QDialog::Accepted);
        });
        QVERIFY(!DLGAuswahldatenEdit(QStringLiteral("AG"), QStringLiteral("Arbeitsgemeinschaften")));
        const QList<kvtest::Shown> dialogs = kvtest::presenter().shown(kvtest::Shown::Dialog);
        // Exactly one dialog, and not the editor, means the prompt was shown and nothing opened
        // behind it. The one message is the answer to the wrong password.
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first().objectName != QLatin1String("frmDLGAuswahldatenDBEdit"));
        QCOMPARE(kvtest::presenter().messageCount(), 1);
    }

    // The steps build on one another: each command works on the grid as the one before it left it,
    // so moving or removing a step changes the rows expected after it.
    void editorCommands()
    {
        SchoolDatabase s;
        TfrmDLGAuswahldatenDBEdit form;
        form.execute(QStringLiteral("LEHRER"), QString()); // unanswered dialog: closed at once
        kvtest::presenter().clear();
        QTableWidget *grid = form.Grid();
        QCOMPARE(grid->rowCount(), 1); // an empty list still offers one row
        // The sample is ordered differently by code and by label, so sorting by one column cannot
        // pass for sorting by the other: AB, BE, MÜ against Becker, Müller, Zander.
        fillGrid(grid, {{QStringLiteral("MÜ"), QStringLiteral("Müller")},
                        {QStringLiteral("AB"), QStringLiteral("Zander")},
                        {QStringLiteral("BE"), QStringLiteral("Becker")}});
        form.SortBy(0);
        QCOMPARE(gridColumn(grid, 0),
                 (QStringList{QStringLiteral("AB"), QStringLiteral("BE"), QStringLiteral("MÜ")}));
        form.SortBy(1);
        QCOMPARE(gridColumn(grid, 1),
                 (QStringList{QStringLiteral("Becker"), QStringLiteral("Müller"), QStringLiteral("Zander")}));

        // Dragging a row by its fixed column moves it.
        grid->verticalHeader()->moveSection(2, 0);
        QCOMPARE(gridColumn(grid, 1),
                 (QStringList{QStringLiteral("Zander"), QStringLiteral("Becker"), QStringLiteral("Müller")}));
        QVERIFY(form.Modified());
        QVERIFY(form.Save());
        // The moved row comes back first from the database, because Save() numbers the rows by the
        // new grid order.
        QCOMPARE(listRows(s.db(), QStringLiteral("LEHRER")).at(0).vs, QStringLiteral("Zander"));

        grid->setCurrentCell(1, 0);
        // Removes the row of the current cell, which is Becker after the move.
        form.DeleteRow();
        QCOMPARE(gridColumn(grid, 1), (QStringList{QStringLiteral("Zander"), QStringLiteral("Müller")}));

        // DeleteAll() asks before it deletes, so the answer has to be waiting before the call. The
        // second button leaves both rows in place.
        kvtest::presenter().answerButton(2); // "Nein"
        form.DeleteAll();
        QCOMPARE(grid->rowCount(), 2);
        kvtest::presenter().answerButton(1); // "Ja"
        form.DeleteAll();
        QCOMPARE(kvtest::presenter().last().content,
                 QStringLiteral("Möchten Sie die komplette Liste löschen?"));
        // Clearing the list leaves one empty row with its cells in place, just as an empty
        // category is loaded, so there is still somewhere to type.
        QCOMPARE(grid->rowCount(), 1);
        grid->item(0, 0)->setText(QStringLiteral("X"));
        form.DeleteRow(); // the only row: emptied, not removed
        QCOMPARE(grid->rowCount(), 1);
        QVERIFY(grid->item(0, 0)->text().isEmpty());
    }

    // ------------------------------------------------------------ CSV import

    void csvLines_data()
    {
        // Each data row isolates one rule of the reader. Codes and labels are expected as two
        // lists of equal length, paired by index.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("labels");
        // The quotes belong to the file format and must not end up in the code or the label.
        QTest::newRow("quoted") << QByteArray("\"A\",\"Alpha\"") << QStringList{"A"} << QStringList{"Alpha"};
        QTest::newRow("tab") << QByteArray("A\tAlpha\r\n") << QStringList{"A"} << QStringList{"Alpha"};
        // A line without a separator is left out, but one usable line is enough for the file to be
        // accepted. If no line has a separator, the whole file is refused, as the data rows of the
        // next test show.
        QTest::newRow("code alone skipped")
            << QByteArray("A\nB;Beta") << QStringList{"B"} << QStringList{"Beta"};
        // A comma separates fields even where a semicolon has already done so. "B;Beta, Gamma"
        // therefore falls into three fields, and the third is ignored.
        QTest::newRow("comma cuts the label")
            << QByteArray("B;Beta, Gamma") << QStringList{"B"} << QStringList{"Beta"};
        // The single byte F6 followed by "s" is not valid UTF-8, so the reader has to fall back to
        // Windows-1252, where it is "ö".
        QTest::newRow("windows-1252")
            << QByteArray("FR;Franz\xF6sisch\r\nGR;Griechisch") << QStringList{"FR", "GR"}
            << QStringList{QStringLiteral("Französisch"), "Griechisch"};
        // The same word in UTF-8 without a byte order mark has to be recognised from its bytes;
        // read as Windows-1252 the "ö" would turn into two wrong characters.
        QTest::newRow("utf-8 without mark") << QByteArray("FR;Französisch") << QStringList{"FR"}
                                            << QStringList{QStringLiteral("Französisch")};
        // The literal is split after the mark because a hex escape takes in as many hex digits as
        // follow, and the "A" would be read as part of it. The mark itself must not become part of
        // the first code.
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF"
                                                       "A;Äpfel")
                                         << QStringList{"A"} << QStringList{QStringLiteral("Äpfel")};
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE"
                                              "A\0;\0\xC4\0\n\0",
                                              12)
                                << QStringList{"A"} << QStringList{QStringLiteral("Ä")};
    }
    void csvLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, labels);
        QList<TfrmDLGAuswahldatenDBEdit::Eintrag> entries;
        QString error;
        // ParseCSV() is static and works on bytes alone, so these cases need neither a form nor a
        // database. On failure its error text becomes the test's message.
        QVERIFY2(TfrmDLGAuswahldatenDBEdit::ParseCSV(data, entries, &error), qPrintable(error));
        QStringList gotCodes, gotLabels;
        for (const auto &e : entries) {
            gotCodes << e.Kuerzel;
            gotLabels << e.Bezeichnung;
        }
        QCOMPARE(gotCodes, codes);
        QCOMPARE(gotLabels, labels);
    }

    void csvFilesThatAreNoListLeaveTheListAsItWas_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The length is given because the data contains zero bytes; without it QByteArray would
        // stop at the first one and the case would lose its tail.
        QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x00\x14", 7);
        QTest::newRow("empty") << QByteArray();
        // Readable text, but no line yields both a code and a label, so there is nothing to
        // replace the list with.
        QTest::newRow("no separator") << QByteArray("Alpha\nBeta\n");
    }
    // A refused file must leave no trace in three places: the grid, the change mark and the
    // database.
    void csvFilesThatAreNoListLeaveTheListAsItWas()
    {
        QFETCH(QByteArray, data);
        SchoolDatabase s;
        insertEntry(s.db(), QStringLiteral("FU"), QStringLiteral("LRS"),
                    QStringLiteral("Lese-Rechtschreib-Förderung"), 0);
        const QString file = s.caseFolder().write(QStringLiteral("liste.csv"), data);
        TfrmDLGAuswahldatenDBEdit form;
        // The import is started through its action while the dialog is open, the way a user would
        // do it. The file is named just before trigger(), since the import asks for it during that
        // call.
        kvtest::presenter().answerDialog([&](QDialog *d) {
            auto *import = d->findChild<QAction *>(QStringLiteral("acImportCSV"));
            kvtest::presenter().answerFile(file);
            import->trigger();
            return int(QDialog::Rejected);
        });
        form.execute(QStringLiteral("FU"), QStringLiteral("Förderunterricht"));
        QCOMPARE(gridColumn(form.Grid(), 0), QStringList{QStringLiteral("LRS")});
        QVERIFY(!form.Modified());
        QCOMPARE(listRows(s.db(), QStringLiteral("FU")).size(), 1);
        // The instructions first, then the plain message on the file.
        QCOMPARE(kvtest::presenter().messageCount(), 2);
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Message).first().instruction,
                 QStringLiteral("Listeneinträge aus CSV-/TXT-Datei"));
    }

    void csvImportReplacesTheList()
    {
        SchoolDatabase s;
        insertEntry(s.db(), QStringLiteral("FU"), QStringLiteral("LRS"), QStringLiteral("alt"), 0);
        const QString file =
            s.caseFolder().write(QStringLiteral("liste.txt"), "M;Mathe-Förderung\nD;Deutsch-Förderung\n");
        TfrmDLGAuswahldatenDBEdit form;
        // Loads the category and its old entry into the form, which stays usable after the dialog
        // has closed. ImportCSV() can then be called directly.
        form.execute(QStringLiteral("FU"), QString());
        kvtest::presenter().clear();
        kvtest::presenter().answerFile(file);
        form.ImportCSV();
        QCOMPARE(gridColumn(form.Grid(), 0), (QStringList{QStringLiteral("M"), QStringLiteral("D")}));
        // The import changes only the grid and marks the form as modified. The database follows
        // with Save(), after which two records remain and the old LRS entry is gone.
        QVERIFY(form.Modified());
        QVERIFY(form.Save());
        QCOMPARE(listRows(s.db(), QStringLiteral("FU")).size(), 2);
    }

    // Damaged selection-list files: each import ends in time and either replaces
    // the list with what the file holds or is refused and leaves it as it was;
    // whatever got in is stored on either engine.
    void csvMutations_data() { kvtest::addEngineRows(); }
    void csvMutations()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(s.isOpen());
        insertEntry(s.db(), QStringLiteral("FU"), QStringLiteral("LRS"), QStringLiteral("Lese-Rechtschreib-Förderung"), 0);
        // One form serves all rounds, so each import starts from whatever the previous one left in
        // the grid, not from a fresh list.
        TfrmDLGAuswahldatenDBEdit form;
        form.execute(QStringLiteral("FU"), QString());
        // The starting file mixes semicolon, quoted comma and tab lines with a Windows-1252 byte.
        // The pieces handed over with it are separators, quotes, line ends, byte order marks, a
        // zero byte and an overlong line with a code of 300 and a label of 2000 characters. The
        // zero byte is built by count, because a plain "\0" literal would give an empty array.
        kvtest::Mutator mutator("M;Mathe-F\xf6rderung\r\n\"D\",\"Deutsch\"\r\nE\tEnglisch 2\r\nLRS;Lesen\r\n",
                                {";", ",", "\t", "\"", "\r\n", "\n", "\r", "\xef\xbb\xbf", "\xff\xfe", QByteArray(1, '\0'),
                                 QByteArray(300, 'K') + ";" + QByteArray(2000, 'B')});
        // Armed anew for each import and disarmed right after it, so the limit applies to a single
        // file and the label names the round that hung.
        kvtest::Watchdog watchdog(std::chrono::seconds(30));
        int imported = 0, refused = 0;
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = mutator.next();
            const QString file = s.caseFolder().write(QStringLiteral("liste%1.csv").arg(i), data);
            // Codes and labels together, taken before the import, are what a refused file has to
            // leave unchanged.
            const QStringList before = gridColumn(form.Grid(), 0) + gridColumn(form.Grid(), 1);
            kvtest::presenter().clear();
            kvtest::presenter().answerFile(file);
            watchdog.arm(QStringLiteral("CSV mutation %1").arg(i));
            form.ImportCSV();
            watchdog.disarm();
            QList<TfrmDLGAuswahldatenDBEdit::Eintrag> entries;
            QString error;
            // The same bytes are parsed a second time on their own, and the outcome decides what
            // the grid must show: the parsed codes in file order, or the old contents.
            if (TfrmDLGAuswahldatenDBEdit::ParseCSV(data, entries, &error)) {
                ++imported;
                QStringList codes;
                for (const auto &e : std::as_const(entries))
                    codes << e.Kuerzel;
                QCOMPARE(gridColumn(form.Grid(), 0), codes);
            } else {
                ++refused;
                // A refusal has to hand back no partial entries and has to give a reason.
                QVERIFY(entries.isEmpty() && !error.isEmpty());
                QCOMPARE(gridColumn(form.Grid(), 0) + gridColumn(form.Grid(), 1), before);
            }
            // Saves in rounds 49, 99 and so on up to 299, six times in all. Often enough to send
            // damaged text to the database without paying for a save in each round.
            if (i % 50 == 49) {
                QVERIFY2(form.Save(), qPrintable(QStringLiteral("mutation %1").arg(i)));
                // Equal counts mean that no imported row was dropped or refused while saving.
                QCOMPARE(listRows(s.db(), QStringLiteral("FU")).size(), form.Grid()->rowCount());
            }
        }
        // Keeps the loop meaningful: if all files were accepted, or all refused, one of the two
        // branches above would never have been checked.
        QVERIFY(imported > 0 && refused > 0);
    }

    // ------------------------------------------------------------ picker

    void pickerResults_data()
    {
        // The KURS list of a fresh school database holds A, B and G in rows 0 to 2; the expected
        // results rest on that.
        QTest::addColumn<QString>("kategorie");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QList<int>>("clicks"); // rows ticked one after the other
        QTest::addColumn<QString>("ticked");    // codes ticked after loading
        QTest::addColumn<QString>("result");
        // X is not in the list, so it gets no tick and is gone from the result once the dialog is
        // confirmed.
        QTest::newRow("preset ticks known codes") << "KURS"
                                                  << "B,X" << true << QList<int>{} << "B"
                                                  << "B";
        QTest::newRow("several") << "KURS"
                                 << "" << true << QList<int>{0, 2} << ""
                                 << "A,G";
        // Ticking row 2 takes the tick off row 0, so only G is left, where the same clicks with
        // multiple choice give "A,G".
        QTest::newRow("single choice keeps the last") << "KURS"
                                                      << "" << false << QList<int>{0, 2} << ""
                                                      << "G";
        // A list without entries returns the marker {EMPTY} instead of an empty string or the
        // preset, so callers can tell it from "nothing chosen".
        QTest::newRow("empty list") << "WPF"
                                    << "X" << true << QList<int>{} << ""
                                    << "{EMPTY}";
    }
    void pickerResults()
    {
        QFETCH(QString, kategorie);
        QFETCH(QString, preset);
        QFETCH(bool, multiple);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, ticked);
        QFETCH(QString, result);
        SchoolDatabase s;
        TfrmDLGAuswahldatenDBSelect form;
        // Filled inside the callback and compared after it. QCOMPARE leaves its function with a
        // plain return on failure, which does not fit a lambda that returns int.
        QString tickedAfterLoad;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            auto *grid = d->findChild<QTableWidget *>(QStringLiteral("sg"));
            QStringList codes;
            // Column 0 carries the tick box and column 1 the code. This runs before any click, so
            // it records what the preset alone has ticked.
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->checkState() == Qt::Checked)
                    codes << grid->item(r, 1)->text();
            tickedAfterLoad = codes.join(QLatin1Char(','));
            for (int row : clicks) // a click on the box
                grid->item(row, 0)->setCheckState(Qt::Checked);
            d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            return d->result();
        });
        QString out;
        QVERIFY(form.execute(kategorie, preset, out, multiple));
        QCOMPARE(tickedAfterLoad, ticked);
        QCOMPARE(out, result);
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Auswahl ") + kategorie + QStringLiteral("  (Bitte ankreuzen)"));
        if (!clicks.isEmpty()) {
            // Ticked rows are painted on yellow in bold.
            const int last = clicks.last();
            QCOMPARE(form.Grid()->item(last, 2)->background().color(), QColor(Qt::yellow));
            QVERIFY(form.Grid()->item(last, 2)->font().bold());
        }
    }

    void pickerCancelKeepsThePreset()
    {
        SchoolDatabase s;
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("btAlle"))->click();
            d->reject();
            return d->result();
        });
        // Every box was ticked before the dialog was rejected, yet the preset comes back whole,
        // including the X that a confirmed dialog would have dropped.
        QCOMPARE(DLGAuswahldatenToString(QStringLiteral("KURS"), QStringLiteral("B,X"), true),
                 QStringLiteral("B,X"));
        kvtest::presenter().answerDialog([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("btAlle"))->click();
            d->accept();
            return d->result();
        });
        // The same ticks, now accepted, give all codes in list order, joined by commas without
        // blanks.
        QCOMPARE(DLGAuswahldatenToString(QStringLiteral("KURS"), QString(), true), QStringLiteral("A,B,G"));
    }

    void pickerDoubleClickInSingleModeTakesThatRow()
    {
        SchoolDatabase s;
        TfrmDLGAuswahldatenDBSelect form;
        kvtest::presenter().answerDialog([](QDialog *d) {
            auto *grid = d->findChild<QTableWidget *>(QStringLiteral("sg"));
            // Emitting the signal stands for a double click on the second row. No button is
            // pressed afterwards: the handler itself has to replace the preset A with B and close
            // the dialog as accepted.
            Q_EMIT grid->cellDoubleClicked(1, 2);
            return d->result();
        });
        QString out;
        QVERIFY(form.execute(QStringLiteral("KURS"), QStringLiteral("A"), out, false));
        QCOMPARE(out, QStringLiteral("B"));
    }

    // ------------------------------------------------------------ printed list

    void printVariables_data()
    {
        QTest::addColumn<int>("typ");
        // TYP decides which of these five values is printed: 0 and 7 take VS, 1 takes VI, 2 VB, 3
        // VF and 4 VDT. The other values in a row are left empty or zero, so picking the wrong
        // column shows up.
        QTest::addColumn<QVariantList>("values"); // VS, VI, VB, VF, VDT
        QTest::addColumn<QString>("expected");
        // An invalid date must print as empty text and not as some default day.
        const QDateTime noDate;
        QTest::newRow("text") << 0 << QVariantList{"Text", 0, false, 0.0, noDate} << "Text";
        QTest::newRow("integer") << 1 << QVariantList{"", 42, false, 0.0, noDate} << "42";
        // A boolean prints as a cross or as nothing, not as a word.
        QTest::newRow("true") << 2 << QVariantList{"", 0, true, 0.0, noDate} << "X";
        QTest::newRow("false") << 2 << QVariantList{"", 0, false, 0.0, noDate} << "";
        QTest::newRow("float") << 3 << QVariantList{"", 0, false, 2.5, noDate} << "2.5";
        QTest::newRow("no date") << 4 << QVariantList{"", 0, false, 0.0, noDate} << "";
        QTest::newRow("date") << 4
                              << QVariantList{"", 0, false, 0.0, QDateTime(QDate(2024, 3, 1), QTime(0, 0))}
                              << "01.03.2024";
        // For TYP 6 only the mark X is printed; the row has no text in any of its values.
        QTest::newRow("memo") << 6 << QVariantList{"", 0, false, 0.0, noDate} << "X";
        QTest::newRow("blob") << 7 << QVariantList{"bild.png", 0, false, 0.0, noDate} << "bild.png";
    }
    void printVariables()
    {
        QFETCH(int, typ);
        QFETCH(QVariantList, values);
        QFETCH(QString, expected);
        kvtest::ProgramGlobals globals;
        report::MemoryDataSource rows(
            QStringLiteral("Einstellungen"),
            {"Kategorie", "Name", "TYP", "VS", "VI", "VB", "VF", "VDT", "Bezeichnung"});
        // Three leading fields, the five values and the closing Bezeichnung make up the nine
        // columns declared above. Bezeichnung gets the raw VS, so in the integer case it is empty
        // while "42" is expected: the printed text has to be worked out from TYP, not read from
        // that column.
        rows.addRow(QVariantList{"ZEUGNIS", "Schalter", typ} + values + QVariantList{values.first()});
        TfrmZLAuswahldatenDBPrint form;
        QVERIFY(form.Prepare(&rows));
        // Variable() reads the current row of the source, so the source is set back to its first
        // row after Prepare() has used it.
        rows.seek(0);
        QCOMPARE(form.Variable(QStringLiteral("Einstellungen.Bezeichnung")), expected);
        QCOMPARE(form.Variable(QStringLiteral("Einstellungen.Name")), QStringLiteral("Schalter"));
        // The source name is matched with its exact case. A wrong source, an unknown column and an
        // unknown variable all give an empty string instead of an error.
        QCOMPARE(form.Variable(QStringLiteral("einstellungen.Name")), QString());
        QCOMPARE(form.Variable(QStringLiteral("Einstellungen.Foo")), QString());
        QCOMPARE(form.Variable(QStringLiteral("titel")), QStringLiteral("Einstellungen ") + gProg->PName);
        QCOMPARE(form.Variable(QStringLiteral("Unbekannt")), QString());
    }

    void printedListComesOutOfTheListEngine()
    {
        SchoolDatabase s;
        // Puts an entry into the DATEI category so that the checks below can show that neither the
        // category nor the stored value reaches the printed list.
        gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"),
                                QStringLiteral("pbkdf2-sha256$1$x$y"));
        // 150 entries are enough to run over several pages. The numbers are padded to three
        // digits, L000 to L149, so that sorting by text and by number agree.
        for (int i = 0; i < 150; ++i)
            insertEntry(s.db(), QStringLiteral("LEHRER"),
                        QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("Lehrkraft %1").arg(i), i);
        const QString pdf = s.caseFolder().file(QStringLiteral("Einstellungen.pdf"));
        QString opened;
        // Shell().openUrl is shared by the whole program. It is replaced for the export so that no
        // viewer starts and the address can be examined, and it is put back after the call for the
        // tests that follow.
        const auto keep = Shell().openUrl;
        Shell().openUrl = [&](const QString &url) {
            opened = url;
            return true;
        };
        QString pages, entries, csv;
        kvtest::presenter().answerDialog([&](QDialog *d) {
            pages = d->findChild<QLabel *>(QStringLiteral("lbSeiten"))->text();
            entries = d->findChild<QLabel *>(QStringLiteral("lbEintraege"))->text();
            // The cast relies on AuswahldatenPrint() opening this form and no other dialog first.
            auto *form = static_cast<TfrmZLAuswahldatenDBPrint *>(d);
            // The prepared pages are turned into CSV because their text can be searched that way,
            // which the finished PDF does not easily allow.
            csv = QString::fromLatin1(report::toCsv(form->Report().prepared()));
            kvtest::presenter().answerFile(pdf);
            d->findChild<QPushButton *>(QStringLiteral("btPDF"))->click();
            return d->result();
        });
        // An empty category stands for all lists, with DATEI left out.
        QVERIFY(AuswahldatenPrint(QString()));
        Shell().openUrl = keep;
        QVERIFY(pages.endsWith(QStringLiteral(" Seiten")));
        QVERIFY(pages.split(QLatin1Char(' ')).first().toInt() >= 3);
        // Counts with the same exclusion as the list, whatever the case of the category name, so
        // the label is checked against the database and not against a fixed number that would
        // change with the default entries.
        const int count = s.db()
                              .scalar(QStringLiteral(
                                  "SELECT COUNT(*) FROM Einstellungen WHERE UPPER(Kategorie) <> 'DATEI'"))
                              .toInt();
        QCOMPARE(entries, QString::number(count) + QStringLiteral(" Einträge"));
        QVERIFY(csv.contains(QStringLiteral("Lehrkraft 149")));
        QVERIFY(csv.contains(QStringLiteral("KURS")));
        QVERIFY(!csv.contains(QStringLiteral("DATEI")));
        QVERIFY(!csv.contains(QStringLiteral("pbkdf2")));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        // The viewer gets a private copy of the file written, under the same name.
        const QString gezeigt = QUrl(opened).toLocalFile();
        QCOMPARE(QFileInfo(gezeigt).fileName(), QFileInfo(pdf).fileName());
        QFile kopie(gezeigt);
        QVERIFY(kopie.open(QIODevice::ReadOnly));
        // Five bytes were already read for the check of the header, so the file is wound back;
        // otherwise the comparison would start in the middle.
        QVERIFY(file.seek(0));
        QCOMPARE(kopie.readAll(), file.readAll());

        // One list on one page.
        kvtest::presenter().answerDialog([&](QDialog *d) {
            pages = d->findChild<QLabel *>(QStringLiteral("lbSeiten"))->text();
            entries = d->findChild<QLabel *>(QStringLiteral("lbEintraege"))->text();
            return int(QDialog::Rejected);
        });
        // With a single page the label must use the singular "Seite". The three entries are the A,
        // B and G of the fresh KURS list.
        QVERIFY(AuswahldatenPrint(QStringLiteral("KURS")));
        QCOMPARE(pages, QStringLiteral("1 Seite"));
        QCOMPARE(entries, QStringLiteral("3 Einträge"));
    }

    void deletingAPreparedPage()
    {
        kvtest::ProgramGlobals globals;
        report::MemoryDataSource rows(
            QStringLiteral("Einstellungen"),
            {"Kategorie", "Name", "TYP", "VS", "VI", "VB", "VF", "VDT", "Bezeichnung"});
        // 120 equal rows of nine values each, in column order, give more than one page, so one is
        // still left after the deletion.
        for (int i = 0; i < 120; ++i)
            rows.addRow({"LISTE", QString::number(i), 0, "x", 0, false, 0.0, QDateTime(), "x"});
        TfrmZLAuswahldatenDBPrint form;
        QVERIFY(form.Prepare(&rows));
        const int before = form.Report().prepared().pageCount();
        QVERIFY(before > 1);
        // Works on the prepared pages only; the rows in the source stay as they are, and Prepare()
        // is not run again.
        QVERIFY(form.DeleteCurrentPage());
        QCOMPARE(form.Report().prepared().pageCount(), before - 1);
        // The label has to follow the deletion. The expected text covers both forms, since two
        // pages before leave "1 Seite" and three leave "2 Seiten".
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lbSeiten"))->text(),
                 QString::number(before - 1) +
                     (before - 1 == 1 ? QStringLiteral(" Seite") : QStringLiteral(" Seiten")));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code generated by moc has to be included at
// the end, after the class is known; without it the program would not link.
KV_TEST_MAIN(TestAuswahldaten)
#include "tst_auswahldaten.moc"
