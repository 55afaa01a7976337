// The quick-entry grid: typing with carry-forward and checks, pasting, the
// spreadsheet round trip, and writing with the exact key only.

#include "core/ZLDatum.h"
#include "exchange/fSchuelerImportTabelle.h"
#include "platform/formats/Zip.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace kvtest;

namespace {
// Types like a user: the item is placed in the table before its text is set, because setText on an
// item that belongs to a table makes the table report the change, and the form's checks can answer
// that. The table owns the new item.
void tippen(QTableWidget *sg, int r, int c, const QString &text)
{
    QTableWidgetItem *i = sg->item(r, c);
    if (!i) {
        i = new QTableWidgetItem;
        sg->setItem(r, c, i);
    }
    i->setText(text);
}
// A cell that never got an item reads as empty text, so the comparisons below treat "no item" and
// "empty item" as the same.
QString zelle(QTableWidget *sg, int r, int c)
{
    return sg->item(r, c) ? sg->item(r, c)->text() : QString();
}
} // namespace

// Each test makes its own pupils database and a grid on it, but the scripted presenter is shared.
// An answer therefore has to be set before the call that asks the question, and the last message
// read before the presenter is cleared.
class TestSchuelerImportTabelle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each data row as well as after each plain test. The problems are
    // compared before clear(), so a complaint is charged to the row that caused it.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    // The last row pins the fallback: "x" names neither sex, yet the cell is expected to turn to
    // "W" instead of keeping the typed text, unlike an unreadable birth date.
    void tippenUndPruefen_data()
    {
        QTest::addColumn<QString>("geschlecht");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("w") << "w" << "W";
        QTest::newRow("junge") << "junge" << "M";
        QTest::newRow("x") << "x" << "W";
    }
    void tippenUndPruefen()
    {
        QFETCH(QString, geschlecht);
        QFETCH(QString, erwartet);
        KV_PUPILS_DB(s);
        TfrmSchuelerImportTabelle w(s.db());
        QCOMPARE(w.sg->rowCount(), 499);
        // The tests address columns by number: 2 is the class, 3 the name, 4 the first name, 5 the
        // sex and 6 the birth date. Moving a column means changing these numbers and the tables
        // further down.
        QCOMPARE(w.sg->horizontalHeaderItem(5)->text(), QStringLiteral("Geschlecht *\n(m oder w)"));
        // The class is typed in row 0 alone. Typing a name in rows 1 and 2 has to fill their class
        // cells, so the class must be there before the names.
        tippen(w.sg, 0, 2, QStringLiteral("5a"));
        tippen(w.sg, 1, 3, QStringLiteral("Meier"));
        tippen(w.sg, 2, 3, QStringLiteral("Berg"));
        QCOMPARE(zelle(w.sg, 1, 2), QStringLiteral("5a"));
        QCOMPARE(zelle(w.sg, 2, 2), QStringLiteral("5a"));
        tippen(w.sg, 1, 5, geschlecht);
        QCOMPARE(zelle(w.sg, 1, 5), erwartet);
        // A date typed without a year takes it from this global. "0105" is read as day 01 and
        // month 05, and with 2014 set here becomes 01.05.2014. Setting it first keeps the result
        // independent of the day the test runs.
        LastInputDate = QDate(2014, 3, 12);
        tippen(w.sg, 1, 6, QStringLiteral("0105"));
        QCOMPARE(zelle(w.sg, 1, 6), QStringLiteral("01.05.2014"));
        // A text that names no date stays, so that the row is named when it is left out.
        tippen(w.sg, 2, 6, QStringLiteral("kein Datum"));
        QCOMPARE(zelle(w.sg, 2, 6), QStringLiteral("kein Datum"));
    }

    // The birth date forms the pupil lists bring; a year alone or a day and
    // month that may be either way round are not read and the row is named.
    void datumsformen_data()
    {
        // An empty "erwartet" stands for a date that is not read. The readable forms all mean 4
        // March 2015, which lets the test compare the stored value with one fixed date.
        // "31.02.2015" has a proper form but names no day of the calendar.
        QTest::addColumn<QString>("getippt");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("Punkte") << "04.03.2015" << "04.03.2015";
        QTest::newRow("kurz") << "4.3.15" << "04.03.2015";
        QTest::newRow("ISO") << "2015-03-04" << "04.03.2015";
        QTest::newRow("Ziffern") << "04032015" << "04.03.2015";
        QTest::newRow("Schraegstriche") << "04/03/2015" << "";
        QTest::newRow("Jahr allein") << "2015" << "";
        QTest::newRow("31. Februar") << "31.02.2015" << "";
    }
    // Follows one date text through typing, pasting and import. An unreadable text must stay in
    // the cell as it was typed, because the report quotes it.
    void datumsformen()
    {
        QFETCH(QString, getippt);
        QFETCH(QString, erwartet);
        KV_PUPILS_DB(s);
        TfrmSchuelerImportTabelle w(s.db());
        // Typed and pasted alike.
        tippen(w.sg, 0, 6, getippt);
        QCOMPARE(zelle(w.sg, 0, 6), erwartet.isEmpty() ? getippt : erwartet);
        // Empties the typed cell again, so that the pasted row is the one the import has to judge.
        tippen(w.sg, 0, 6, QString());
        // Pasting starts at the current cell. From row 1, column 0, the seven tab-separated fields
        // land in columns 0 to 6, with the date in column 6.
        w.sg->setCurrentCell(1, 0);
        w.Einfuegen(QStringLiteral("GS\t1\t1a\tNeu\tNina\tw\t%1\n").arg(getippt));
        QCOMPARE(zelle(w.sg, 1, 6), erwartet.isEmpty() ? getippt : erwartet);
        // Set ahead of the click, since the import asks within the call. Button 1 goes ahead;
        // button 2 declines, as uebernehmen() shows.
        presenter().answerButton(1);
        w.btnImportClick();
        const QString text = presenter().last().content;
        if (erwartet.isEmpty()) {
            QCOMPARE(s.count(QStringLiteral("Schueler")), 0);
            // The report counts rows from 1, so grid row 1 is "Zeile 2". For the text "2015" the
            // expected words are: Zeile 2 (Neu, Nina): Geburtsdatum „2015“ nicht lesbar.
            QVERIFY2(text.contains(QStringLiteral("Zeile 2 (Neu, Nina): Geburtsdatum „%1“ nicht lesbar").arg(getippt)),
                     qPrintable(text));
        } else {
            QCOMPARE(s.value(QStringLiteral("SELECT Geburtsdatum FROM Schueler")).toDate(), QDate(2015, 3, 4));
            QVERIFY2(!text.contains(QStringLiteral("Nicht übernommen")), qPrintable(text));
        }
        presenter().clear();
    }

    // Takes two pupils from the clipboard into the grid, out to a workbook and into a second grid,
    // then tries two files that must be refused.
    void einfuegenUndTabelle()
    {
        KV_PUPILS_DB(s);
        TfrmSchuelerImportTabelle w(s.db());
        w.sg->setCurrentCell(0, 0);
        // The names hold letters outside Latin-1 ("ş"), and the two dates are written differently,
        // so both the text encoding and the date reading are put to the test by one paste.
        QApplication::clipboard()->setText(QStringLiteral("G\t1\t1a\tÖz\tAyşe\tw\t3.4.2018\n"
                                                          "G\t1\t1a\tLenz\tLea\tm\t2018-05-06\n"));
        presenter().answerButton(1);
        QVERIFY(w.btImportClipboardClick());
        QCOMPARE(zelle(w.sg, 0, 4), QStringLiteral("Ayşe"));
        QCOMPARE(zelle(w.sg, 0, 6), QStringLiteral("03.04.2018"));
        QCOMPARE(zelle(w.sg, 1, 5), QStringLiteral("M"));
        // Copying gives the checked values and not the pasted ones: "w" comes out as "W" and
        // "3.4.2018" as "03.04.2018". The closing tab shows that the further columns follow even
        // when they are empty.
        QVERIFY(w.KopierText().startsWith(QStringLiteral("G\t1\t1a\tÖz\tAyşe\tW\t03.04.2018\t")));

        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Schülertabelle.xlsx"));
        QVERIFY(w.SaveSheet(pfad));
        // A fresh form does the loading, so a value that matches can only have come from the
        // workbook.
        TfrmSchuelerImportTabelle v(s.db());
        QVERIFY(v.LoadSheet(pfad));
        for (int c = 0; c < w.sg->columnCount(); ++c)
            QCOMPARE(v.sg->horizontalHeaderItem(c)->text(), w.sg->horizontalHeaderItem(c)->text());
        // Rows 0 and 1 hold the pasted pupils; row 2 is empty and shows that loading adds nothing
        // after them.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < w.sg->columnCount(); ++c)
                QCOMPARE(zelle(v.sg, r, c), zelle(w.sg, r, c));
        const QString kaputt = dir.filePath(QStringLiteral("kaputt.xlsx"));
        QFile f(kaputt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first four bytes are the signature a ZIP archive, and so an .xlsx, starts with, but
        // no archive follows. The file cannot be turned down by its first bytes alone.
        f.write("PK\x03\x04 nichts");
        f.close();
        QVERIFY(!v.LoadSheet(kaputt));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten konnten nicht eingelesen werden"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("kaputt.xlsx")));
        // The reason is said: a spreadsheet of another kind is no Excel workbook.
        const QString ods = dir.filePath(QStringLiteral("liste.ods"));
        {
            // This archive is complete and properly closed, so the refusal has to come from what
            // it contains. The writer is closed before LoadSheet opens the same path.
            formats::ZipWriter zip;
            QVERIFY(zip.create(ods));
            zip.addData(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
            zip.addData(QStringLiteral("content.xml"), "<office:document-content/>");
            QVERIFY(zip.close());
        }
        QVERIFY(!v.LoadSheet(ods));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("keine Excel")), qPrintable(presenter().last().content));
    }

    void uebernehmen_data() { addEngineRows(); }
    // Three grid rows meet three outcomes: Tom has the exact key and is updated, Lea is one digit
    // of the year away from a stored pupil and is reported, and the third row has no birth date
    // and is left out.
    void uebernehmen()
    {
        KV_PUPILS_DB(s);
        // Stored as "Meier, Tom" and typed as "MEIER, tom": with the same birth date, letter case
        // must not keep the two apart.
        const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("4a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2012, 1, 1)},
                                 {QStringLiteral("GUID"), QStringLiteral("{T}")},
                                 {QStringLiteral("Strasse"), QStringLiteral("Alt 1")}});
        const int lea = s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("4a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2012, 5, 5)}});
        TfrmSchuelerImportTabelle w(s.db());
        // The lists follow the grid's columns from 0 and end at different lengths; cells past the
        // end are never touched. In Tom's row "12" is column 10 (SNR) and "Celle" column 13 (Ort),
        // while the street in column 11 is empty.
        const QStringList zeilen[] = {
            {"", "5", "5a", "MEIER", "tom", "m", "01.01.2012", "", "", "", "12", "", "", "Celle"},
            {"", "5", "5a", "Lenz", "Lea", "w", "05.05.2013"},
            {"", "", "5a", "Ohne", "Datum", "m", ""}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < zeilen[r].size(); ++c)
                tippen(w.sg, r, c, zeilen[r].at(c));
        // Declining first must return false and write nothing. The grid keeps its rows, so the
        // second click imports the same data without typing it again.
        presenter().answerButton(2);
        QVERIFY(!w.btnImportClick());
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        presenter().answerButton(1);
        QVERIFY(w.btnImportClick());
        QCOMPARE(w.Eingefuegt(), 0);
        QCOMPARE(w.Aktualisiert(), 1);
        QVERIFY(presenter().last().content.startsWith(QStringLiteral("Schüler eingefügt: 0<br>Schüler aktualisiert: 1")));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Lenz, Lea (05.05.2013): Schüler nicht eingelesen: "
                                                                    "vielleicht Lenz, Lea (4a, geb. 05.05.2012) – bitte "
                                                                    "prüfen")),
                 qPrintable(presenter().last().content));
        const db::Params id{{QStringLiteral("ID"), tom}};
        // An unchanged GUID shows that Tom's record was updated in place and not replaced by a new
        // one.
        QCOMPARE(s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("{T}"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("5a"));
        // The grid left the street empty: Tom keeps his.
        QCOMPARE(s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE ID=:ID"), id).toString(), QStringLiteral("Alt 1"));
        // The report names the pupil as the grid writes him, not as the database does.
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Schüler aktualisiert: 1 (MEIER, tom (01.01.2012))")),
                 qPrintable(presenter().last().content));
        QVERIFY2(presenter().last().content.contains(QStringLiteral("Zeile 3 (Ohne, Datum): Geburtsdatum fehlt – nicht "
                                                                    "übernommen")),
                 qPrintable(presenter().last().content));
        QCOMPARE(s.value(QStringLiteral("SELECT SNR FROM Schueler WHERE ID=:ID"), id).toInt(), 12);
        // Lea with the other birth date stays as she was, and the grid's Lea, who
        // may be she with a date corrected (one digit apart, though in another
        // level), is named instead of made twice.
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), lea}}).toString(),
                 QStringLiteral("4a"));
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Lenz'")), 1);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Ohne'")), 0);
    }

    // Each column of the grid: an empty cell keeps what the pupil has, a
    // filled one changes it (Ida is typed with the required cells only, Kai
    // with every cell).
    void leereZelleBehaelt_data() { addEngineRows(); }
    void leereZelleBehaelt()
    {
        // One optional column: its number in the grid, its database field, the value stored
        // beforehand and the one typed for Kai.
        struct Spalte {
            int c;
            const char *feld, *alt, *neu;
        };
        // Columns 3 to 6 are missing because they are the required ones, typed for both pupils.
        // "alt" and "neu" differ in each entry, so a lost change shows as well as an unwanted one.
        const Spalte spalten[] = {{0, "Schulform", "GS", "HS"},      {1, "Stufe", "4", "5"},
                                  {2, "Klasse", "4a", "5b"},          {7, "Geburtsort", "Celle", "Bonn"},
                                  {8, "Staat", "DE", "TR"},           {9, "Religion", "EV", "RK"},
                                  {10, "SNR", "12", "34"},            {11, "Strasse", "Alt 1", "Neu 2"},
                                  {12, "PLZ", "29221", "53111"},      {13, "Ort", "Celle", "Bonn"},
                                  {14, "Telefon", "05141 1", "0228 2"}, {15, "Fax", "05141 9", "0228 9"},
                                  {16, "EMail", "a@x.de", "b@y.de"}};
        KV_PUPILS_DB(s);
        db::Params werte{{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 2)}, {QStringLiteral("Geschlecht"), QStringLiteral("W")}};
        // The class is skipped because s.pupil() takes it as an argument of its own.
        for (const Spalte &sp : spalten)
            if (qstrcmp(sp.feld, "Klasse") != 0)
                werte.insert(QLatin1String(sp.feld), QString::fromLatin1(sp.alt));
        const int ida = s.pupil(QStringLiteral("Berg"), QStringLiteral("Ida"), QStringLiteral("4a"), werte);
        // Replaces the date in the same set of values, so Kai starts out like Ida apart from name
        // and birth date.
        werte.insert(QStringLiteral("Geburtsdatum"), QDate(2012, 3, 3));
        const int kai = s.pupil(QStringLiteral("Kern"), QStringLiteral("Kai"), QStringLiteral("4a"), werte);
        // Lea is not in the grid. She makes the expected count 3, with two pupils updated and none
        // added.
        s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("4a"), {{QStringLiteral("Geburtsdatum"), QDate(2012, 4, 4)}});
        TfrmSchuelerImportTabelle w(s.db());
        const QStringList idaZeile{"", "", "", "Berg", "Ida", "w", "02.02.2012"};
        for (int c = 0; c < idaZeile.size(); ++c)
            tippen(w.sg, 0, c, idaZeile.at(c));
        const QStringList kaiZeile{"", "", "", "Kern", "Kai", "m", "03.03.2012"};
        // Starts at the name, leaving columns 0 to 2 to the loop below. Ida's cells above are
        // empty there, so there is nothing to carry forward into Kai's row.
        for (int c = 3; c < kaiZeile.size(); ++c)
            tippen(w.sg, 1, c, kaiZeile.at(c));
        for (const Spalte &sp : spalten)
            tippen(w.sg, 1, sp.c, QString::fromLatin1(sp.neu));
        presenter().answerButton(1);
        QVERIFY(w.btnImportClick());
        QCOMPARE(w.Aktualisiert(), 2);
        QCOMPARE(w.Eingefuegt(), 0);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
        // Both pupils are read through the same query and compared as text, which lets one
        // comparison serve number fields such as Stufe as well as text fields.
        for (const Spalte &sp : spalten) {
            const QString sql = QStringLiteral("SELECT %1 FROM Schueler WHERE ID=:ID").arg(QLatin1String(sp.feld));
            QCOMPARE(s.value(sql, {{QStringLiteral("ID"), ida}}).toString(), QString::fromLatin1(sp.alt));
            QCOMPARE(s.value(sql, {{QStringLiteral("ID"), kai}}).toString(), QString::fromLatin1(sp.neu));
        }
        // The sex is not in the table above, so it is checked apart: Kai was stored with "W" and
        // typed with "m", and the grid's value wins.
        QCOMPARE(s.value(QStringLiteral("SELECT Geschlecht FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), kai}}).toString(),
                 QStringLiteral("M"));
        QVERIFY2(presenter().last().content.startsWith(
                     QStringLiteral("Schüler eingefügt: 0<br>Schüler aktualisiert: 2 (Berg, Ida (02.02.2012); Kern, Kai (03.03.2012))")),
                 qPrintable(presenter().last().content));
        presenter().clear();
    }

    // The grid finds its pupils as every road in does: a locked pupil stays as
    // he is, a name stored in another Unicode form or letter case is the same
    // child, a namesake without birth date is not guessed.
    void gesperrtUndSchreibweise_data() { addEngineRows(); }
    // Again one outcome for each row: Kai is found but locked, Ümit is found in spite of the
    // spelling and updated, and Rita is reported as not clear because the stored namesake has no
    // birth date to compare.
    void gesperrtUndSchreibweise()
    {
        KV_PUPILS_DB(s);
        // Name and birth date match the grid exactly, so the lock is all that can keep Kai from
        // being updated.
        const int kai = s.pupil(QStringLiteral("Kern"), QStringLiteral("Kai"), QStringLiteral("4a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2012, 1, 1)},
                                 {QStringLiteral("Strasse"), QStringLiteral("Alt 1")},
                                 {QStringLiteral("Ort"), QStringLiteral("Celle")},
                                 {QStringLiteral("MLock"), true}});
        // In form D an "Ö" is stored as "O" followed by a combining mark, while the grid's
        // "Öztürk" uses the single character. The surname is in capitals too, so a plain text
        // comparison would miss him twice over.
        const int uemit = s.pupil(QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D),
                                  QStringLiteral("Ümit").normalized(QString::NormalizationForm_D), QStringLiteral("4a"),
                                  {{QStringLiteral("Geburtsdatum"), QDate(2012, 3, 3)}});
        s.pupil(QStringLiteral("Rot"), QStringLiteral("Rita"), QStringLiteral("4a"), {});
        TfrmSchuelerImportTabelle w(s.db());
        const QStringList zeilen[] = {
            {"", "5", "5a", "Kern", "Kai", "m", "01.01.2012", "", "", "", "", "Neu 2", "", "Bonn"},
            {"", "5", "5a", "Öztürk", "Ümit", "m", "03.03.2012", "", "", "", "", "Weg 3"},
            {"", "5", "5a", "Rot", "Rita", "w", "04.04.2012"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < zeilen[r].size(); ++c)
                tippen(w.sg, r, c, zeilen[r].at(c));
        presenter().answerButton(1);
        QVERIFY(w.btnImportClick());
        QCOMPARE(w.Aktualisiert(), 1);
        QCOMPARE(w.Eingefuegt(), 0);
        const QString text = presenter().last().content;
        QVERIFY2(text.contains(QStringLiteral("Gesperrt, nicht geändert: 1 (Kern, Kai (01.01.2012))")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Rot, Rita (04.04.2012): Schüler nicht eindeutig")), qPrintable(text));
        // Class, street and town all differ between the database and Kai's grid row, so a write to
        // any of the three would show. The record is dereferenced directly because Kai was created
        // above.
        const QSqlRecord k = *s.db().firstRow(QStringLiteral("SELECT Klasse, Strasse, Ort FROM Schueler WHERE ID=:ID"),
                                              {{QStringLiteral("ID"), kai}});
        QCOMPARE(QStringList({k.value(0).toString(), k.value(1).toString(), k.value(2).toString()}),
                 QStringList({QStringLiteral("4a"), QStringLiteral("Alt 1"), QStringLiteral("Celle")}));
        // Still three pupils: neither Ümit's other spelling nor the unclear Rita may lead to a new
        // record.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 3);
        QCOMPARE(s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), uemit}})
                     .toString(),
                 QStringLiteral("Weg 3"));
        presenter().clear();
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// .moc has to be included here, after the class.
KV_TEST_MAIN(TestSchuelerImportTabelle)
#include "tst_schuelerimporttabelle.moc"
