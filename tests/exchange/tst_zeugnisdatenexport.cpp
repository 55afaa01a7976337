// Grades and texts read out of report cards and written in every export format,
// read back where the formats allow it.

#include "core/ZLFiles.h"
#include "exchange/ZLNotenbuchdatei.h"
#include "exchange/ZLZeugnisdatenExport.h"
#include "exchange/fExportZeugnisdaten.h"
#include "platform/db/Connection.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/TextDecode.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/FileModes.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace kvtest;

namespace {

// Returns a saved report card as bytes, the form stored in Zeugnisse.Zeugnisdaten. Only the German
// text varies. The other fields are fixed, and the tests count on them: each readable card yields
// five entries, which is where the 10 data rows for two pupils come from. Adding or reordering a
// field here shifts the row indexes used in formate().
QByteArray karte(const QString &deText)
{
    wp::Document doc;
    wp::Builder b(doc);
    // Grade, course and the bookmark A_DE share the suffix DE, so the reader merges them into one
    // entry. The bookmark's text "*" ends up as the remark.
    b.field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"))
        .field(QStringLiteral("Kurs_DE@zeugnis"), QStringLiteral("E"))
        .bookmark(QStringLiteral("A_DE"), QStringLiteral("*"))
        .paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), deText).paragraph();
    // The elective carries its subject name in a field of its own. It reaches the entry as
    // WahlfachName beside the grade 1.
    b.field(QStringLiteral("Fach_WP@zeugnis"), QStringLiteral("Informatik"))
        .field(QStringLiteral("Note_WP@zeugnis"), QStringLiteral("1"))
        .paragraph();
    // An empty grade: no entry for MA is expected in eintraege(), yet the XML export still lists
    // the field as "Note_MA=".
    b.field(QStringLiteral("Note_MA@zeugnis"), QString()).paragraph();
    // FTG is empty and gives no entry. FTGUE and FST have counts, which are expected in the Note
    // member of their entries.
    b.field(QStringLiteral("FTG@zeugnis"), QString()).field(QStringLiteral("FTGUE@zeugnis"), QStringLiteral("4"));
    b.field(QStringLiteral("FST@zeugnis"), QStringLiteral("3")).paragraph();
    return wp::save(doc);
}

// Flattens an entry so that a whole list can be compared at once, and a failure shows every
// member. Empty members stay visible as adjacent bars: a grade 2 in course E with remark "*" reads
// "DE|2|E|*||".
QString eintragText(const TZeugnisdatenEintrag &e)
{
    return QStringList{e.FachKZ, e.Note, e.Kurs, e.Anmerkung, e.Text, e.WahlfachName}.join(QLatin1Char('|'));
}

// A text line split at ";" outside double quotes, quotes undone.
QStringList felder(const QString &zeile)
{
    // Starts with one empty field, so an empty line gives one field and "a;" gives two. The column
    // count is therefore the number of separators plus one.
    QStringList out{QString()};
    bool inQuotes = false;
    for (int i = 0; i < zeile.size(); ++i) {
        const QChar c = zeile[i];
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one literal quote. The extra increment
            // skips its partner, which would otherwise end the quoted part. The field "sagt
            // ""ja""" comes back as sagt "ja".
            if (inQuotes && i + 1 < zeile.size() && zeile[i + 1] == QLatin1Char('"')) {
                out.last() += c;
                ++i;
            } else {
                // A single quote only switches the state and is not kept, so a separator in "Bad;
                // Ort" stays part of the field.
                inQuotes = !inQuotes;
            }
        } else if (c == QLatin1Char(';') && !inQuotes) {
            out << QString();
        } else {
            out.last() += c;
        }
    }
    return out;
}

// Two pupils of 7a with report cards of 2019/2020-1, one card of another year,
// the school in that half-year.
struct Schule {
    // Record ids of the two pupils, kept for adding further cards and for querying the grade-book
    // file.
    int meier, ohm;
    explicit Schule(PupilsDB &s)
    {
        // The window takes its preselected year and half-year from this global object, so the
        // fixture has to be built before Vorbereiten() is called.
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 1;
        // Meier has every master data field filled, so his rows can be checked column by column.
        // Ohm covers the missing and awkward values.
        meier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                        {{QStringLiteral("SNR"), 12},
                         {QStringLiteral("Geburtsdatum"), QDate(2012, 5, 3)},
                         {QStringLiteral("Geburtsort"), QStringLiteral("Ulm")},
                         {QStringLiteral("Geschlecht"), QStringLiteral("m")}});
        // No birth date, a place with the separator, a text with quotes.
        ohm = s.pupil(QStringLiteral("Ohm"), QStringLiteral("Eva"), QStringLiteral("7a"),
                      {{QStringLiteral("Geburtsort"), QStringLiteral("Bad; Ort")}});
        // Only this card is marked, so the class entry "<M>" must find exactly one. The 2018/2019
        // card below shows up only when the year is not restricted.
        zeugnis(s, meier, QStringLiteral("2019/2020"), 1, karte(QStringLiteral("gut")), true);
        zeugnis(s, ohm, QStringLiteral("2019/2020"), 1, karte(QStringLiteral("sagt \"ja\"")), false);
        zeugnis(s, meier, QStringLiteral("2018/2019"), 2, karte(QStringLiteral("alt")), false);
    }
    // Inserts one card, always with class 7a and the issue date 31 January 2020. It is static so
    // that tests can add cards for pupils of their own, and daten may be any bytes, including ones
    // that are not a document.
    static void zeugnis(PupilsDB &s, int sid, const QString &sj, int hj, const QByteArray &daten, bool markiert)
    {
        // The card's own name columns hold only 'x' and 'y'. The exports are expected to show
        // Meier and Ohm, so a export that took names from this table instead of the pupil's record
        // would fail.
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schulform, Stufe, "
                                   "Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten, Ausstellungsdatum, M) VALUES "
                                   "(:S, 'x', 'y', '7a', 'RS', 7, :J, :H, 'KVZ', :D, :A, :M)"),
                    {{QStringLiteral("S"), sid},
                     {QStringLiteral("J"), sj},
                     {QStringLiteral("H"), hj},
                     {QStringLiteral("D"), daten},
                     {QStringLiteral("A"), QDate(2020, 1, 31)},
                     {QStringLiteral("M"), markiert}});
    }
};

} // namespace

// Qt Test runs each slot as a test of its own, and a slot with a matching _data slot once per row.
// Each test builds its own database, and files go to a temporary directory that disappears with
// it. The scripted presenter is shared by all tests: answers are queued before the action that
// asks for them, and messages are checked afterwards.
class TestZeugnisdatenExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and data row, so that unused answers and old messages do not leak into
    // the next one.
    void cleanup() { presenter().clear(); }

    // Grade with course, remark and elective name, the text as an entry of its own,
    // absences with a count; empty fields give nothing.
    void eintraege()
    {
        wp::Document doc;
        // The card is saved and loaded again, so the entries are read from a document that went
        // through the file format, as in a real export.
        QVERIFY(wp::load(doc, karte(QStringLiteral("gut"))));
        QStringList ist;
        for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc))
            ist << eintragText(e);
        // The order matters too: the German text follows directly after the German grade. The
        // exports keep this order, and formate() addresses rows by it.
        QCOMPARE(ist, (QStringList{QStringLiteral("DE|2|E|*||"), QStringLiteral("DE||||gut|"),
                                   QStringLiteral("WP|1||||Informatik"), QStringLiteral("FTGUE|4||||"),
                                   QStringLiteral("FST|3||||")}));
    }

    void dateivorschlag_data()
    {
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("endung");
        QTest::addColumn<QString>("name");
        // The slash of the year becomes "-", and the angle brackets of the special class entries
        // become square ones, as neither belongs in a file name.
        QTest::newRow("markiert") << QStringLiteral("2019/2020") << QStringLiteral("<M>") << QStringLiteral("txt")
                                  << QStringLiteral("Zeugnisdaten 2019-2020-1_[M].txt");
        // A dBase file gets a fixed short name, whatever year and class are chosen.
        QTest::newRow("dbase") << QStringLiteral("2019/2020") << QStringLiteral("7a") << QStringLiteral("dbf")
                               << QStringLiteral("zgdaten.dbf");
        // With no year chosen its place stays empty and only "-1" for the half-year remains. The
        // ending xls is turned into xlsx already in the suggestion.
        QTest::newRow("excel") << QString() << QStringLiteral("<alle>") << QStringLiteral("xls")
                               << QStringLiteral("Zeugnisdaten -1_[alle].xlsx");
        // In a class name, slash, colon and backslash each become "_", unlike the slash in the
        // year: "5/1:b\c" gives "5_1_b_c".
        QTest::newRow("zeichen") << QStringLiteral("2019/2020") << QStringLiteral("5/1:b\\c") << QStringLiteral("xml")
                                 << QStringLiteral("Zeugnisdaten 2019-2020-1_5_1_b_c.xml");
    }
    void dateivorschlag()
    {
        QFETCH(QString, schuljahr);
        QFETCH(QString, klasse);
        QFETCH(QString, endung);
        PupilsDB s;
        // No cards are selected first, so the suggestion has to come from the three filter members
        // and the ending alone.
        TZeugnisdatenExport e(s.db());
        e.ASchuljahr = schuljahr;
        e.AHalbjahr = 1;
        e.AKlasse = klasse;
        QTEST(e.Dateivorschlag(endung), "name");
    }

    // The lists of the window choose the report cards; values are bound.
    void auswahl_data() { addEngineRows(); }
    void auswahl()
    {
        KV_PUPILS_DB(s);
        Schule k(s);
        // A leaver with a card in the same half-year. Together with the card without class below,
        // the table now holds five cards, four of them in 2019/2020-1.
        const int abgang = s.pupil(QStringLiteral("Alt"), QStringLiteral("Udo"), QStringLiteral("<AB>"));
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Klasse, Schuljahr, Halbjahr, Formulartyp) "
                                   "VALUES (:S, '<AB>', '2019/2020', 1, 'KVZ')"),
                    {{QStringLiteral("S"), abgang}});
        // A second card for Ohm in the same half-year, this time with an empty class. It makes the
        // empty class entry distinguishable from "<alle>".
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Klasse, Schuljahr, Halbjahr, Formulartyp) "
                                   "VALUES (:S, '', '2019/2020', 1, 'KVZ')"),
                    {{QStringLiteral("S"), k.ohm}});
        TfrmExportZeugnisdaten w(s.db());
        w.Vorbereiten(QString());
        QCOMPARE(w.cbSchuljahr->currentText(), QStringLiteral("2019/2020"));
        QCOMPARE(w.cbHalbjahr->currentText(), QStringLiteral("1. Halbjahr"));
        QCOMPARE(w.cbKlasse->currentText(), QStringLiteral("<alle>"));
        QCOMPARE(w.cbExportformat->currentText(), QStringLiteral("ZLS Notenbuchdatei (*.zlsnb)"));
        // All but the leavers, the card without class included.
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("3 Zeugnisse"));
        const struct {
            // The expected counts within 2019/2020-1: one marked, one leaver, one without class,
            // and two in 7a. The last row leaves 7a selected, which the checks after the loop
            // build on.
            const char *klasse;
            int anzahl;
        } faelle[] = {{"<M>", 1}, {"<AB>", 1}, {"", 1}, {"7a", 2}};
        for (const auto &f : faelle) {
            // The empty entry, the report cards without class, is the third.
            w.cbKlasse->setCurrentIndex(*f.klasse ? w.cbKlasse->findText(QString::fromLatin1(f.klasse)) : 2);
            QVERIFY2(w.SelectZeugnisse() == f.anzahl, f.klasse);
        }
        // The first entries lift the limits on year and half-year. With 7a still chosen, Meier's
        // 2018/2019 card joins the two current ones, making three.
        w.cbSchuljahr->setCurrentIndex(0);
        w.cbHalbjahr->setCurrentIndex(0);
        QCOMPARE(w.SelectZeugnisse(), 3);
        // The first class entry adds the card without class, making four. The leaver's card stays
        // out here as well.
        w.cbKlasse->setCurrentIndex(0);
        QCOMPARE(w.SelectZeugnisse(), 4);
        QVERIFY(w.btSave->isEnabled());
        // No class chosen at all must select nothing and not fall back to all cards. The save
        // button follows the count.
        w.cbKlasse->setCurrentIndex(-1);
        QCOMPARE(w.SelectZeugnisse(), 0);
        QVERIFY(!w.btSave->isEnabled());
        TZeugnisdatenExport e(s.db());
        // The quote characters must be compared as part of a class name. Pasted into the statement
        // they would make the condition true for every card, so the expected count is 0.
        e.AKlasse = QStringLiteral("7a' OR '1'='1");
        QCOMPARE(e.SelectZeugnisse(), 0);
    }

    // Every format through the window's button, read back.
    void formate_data() { addEngineRows(); }
    void formate()
    {
        // Declared first, so it is set up before any file is written and, as locals are destroyed
        // in reverse order, released last. The check at the end of the test depends on it.
        kvtest::Umask umask;
        KV_PUPILS_DB(s);
        Schule k(s);
        QTemporaryDir dir;
        TfrmExportZeugnisdaten w(s.db());
        w.Vorbereiten(QStringLiteral("7a"));
        // The year and half-year preset by Vorbereiten() leave out Meier's older card, so each
        // format below gets two cards with five entries each.
        QCOMPARE(w.SelectZeugnisse(), 2);
        // The success message, and for the text files the note that their layout
        // has no column for the text assessments, naming the pupils whose texts stay out.
        auto speichern = [&](int format, const QString &name) {
            // One export through the save button. Clearing first means the comparison sees only
            // the messages of this run, and it is exact: an additional message fails just as a
            // missing one does. The file answer must be queued after the clear and before the
            // click. Formats 3 and 4 are TXT and CSV.
            w.cbExportformat->setCurrentIndex(format);
            presenter().clear();
            presenter().answerFile(dir.filePath(name));
            const bool ok = w.btSaveClick();
            QStringList erwartet{QStringLiteral("Datenexport ausgeführt")};
            if (format == 3 || format == 4)
                erwartet << QStringLiteral("Textbeurteilungen nicht exportiert");
            return ok && presenter().instructions() == erwartet;
        };

        // Text: the header, sixteen columns on every line, Windows-1252.
        QVERIFY(speichern(3, QStringLiteral("noten.txt")));
        QFile txt(dir.filePath(QStringLiteral("noten.txt")));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        // Every line ends with CR LF, so splitting leaves an empty last piece, which is dropped to
        // keep the line count right.
        const QStringList zeilen = formats::fromWindows1252(txt.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(zeilen.first(), TZeugnisdatenExport::TextKopf());
        // One header line plus five entries for each of two pupils, 11 in all. The text entry
        // keeps its line although its text has no column.
        QCOMPARE(zeilen.size(), 1 + 2 * 5);
        for (const QString &z : zeilen)
            QCOMPARE(felder(z).size(), 16);
        QCOMPARE(felder(zeilen[1]).mid(0, 8),
                 (QStringList{QStringLiteral("12"), QStringLiteral("Meier"), QStringLiteral("Tom"),
                              QStringLiteral("m"), QStringLiteral("03.05.2012"), QStringLiteral("Ulm"),
                              QStringLiteral("2019/2020"), QStringLiteral("1")}));
        // Columns 11 to 15 hold the subject, an empty field for DE, then grade, course and remark.
        // In the spreadsheet course and grade come the other way round.
        QCOMPARE(felder(zeilen[1]).mid(11), (QStringList{QStringLiteral("DE"), QString(), QStringLiteral("2"),
                                                          QStringLiteral("E"), QStringLiteral("*")}));
        const QStringList ohm = felder(zeilen[6]);
        QCOMPARE(ohm[1], QStringLiteral("Ohm"));
        QCOMPARE(ohm[4], QString());
        QCOMPARE(ohm[5], QStringLiteral("Bad; Ort"));
        // The first message names the kind of file and the last one lists the pupils, so both ends
        // of the message list are checked.
        QVERIFY(presenter().shown(Shown::Message).first().content.startsWith(QLatin1String("Eine TXT-Datei")));
        QVERIFY(presenter().last().content.endsWith(QLatin1String("Meier, Tom, Ohm, Eva")));
        QVERIFY(speichern(4, QStringLiteral("noten.csv")));
        QVERIFY(presenter().shown(Shown::Message).first().content.startsWith(QLatin1String("Eine CSV-Datei")));

        // dBase with its memo file: texts in the memo, the school year as text.
        QVERIFY(speichern(0, QStringLiteral("zgdaten.dbf")));
        formats::DbfTable t;
        QString fehler;
        QVERIFY2(formats::readDbf(dir.filePath(QStringLiteral("zgdaten.dbf")), t, &fehler), qPrintable(fehler));
        // The memo file is written next to the table under the same base name, and the texts can
        // be read back only when both are there.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zgdaten.dbt"))));
        QCOMPARE(t.rows.size(), 10);
        // Table rows have no header line, unlike the text file and the sheet: row 0 is Meier's
        // German grade, row 1 his German text, row 2 the elective.
        const QStringList text = t.rows[1];
        QCOMPARE(text[t.fieldIndex(QStringLiteral("FACHKZ"))], QStringLiteral("DE"));
        QCOMPARE(text[t.fieldIndex(QStringLiteral("TEXT"))], QStringLiteral("gut"));
        QCOMPARE(text[t.fieldIndex(QStringLiteral("SJ"))], QStringLiteral("2019/2020"));
        QCOMPARE(text[t.fieldIndex(QStringLiteral("GEBDATUM"))], QStringLiteral("20120503"));
        QCOMPARE(t.rows[2][t.fieldIndex(QStringLiteral("FACHNAME"))], QStringLiteral("Informatik"));

        // Spreadsheet: ".xls" becomes ".xlsx", the sheet "Schülerdaten".
        QVERIFY(speichern(2, QStringLiteral("noten.xls")));
        formats::SheetRows blatt;
        QVERIFY2(formats::readSheet(dir.filePath(QStringLiteral("noten.xlsx")), QStringLiteral("Schülerdaten"), blatt,
                                    &fehler),
                 qPrintable(fehler));
        // Eleven rows again, header included. The 17 columns are one more than in the text file,
        // with the text in the last, index 16.
        QCOMPARE(blatt.size(), 11);
        QCOMPARE(blatt[0].size(), 17);
        QCOMPARE(blatt[2].value(16), QStringLiteral("gut"));
        QCOMPARE(blatt[1].value(14), QStringLiteral("2"));
        // Course is at index 13 and grade at 14. Swapped columns would go unnoticed if only one of
        // them were checked.
        QCOMPARE(blatt[1].value(13), QStringLiteral("E"));

        // XML: every field of the subjects under its name, the card's own half-year.
        QVERIFY(speichern(1, QStringLiteral("noten.xml")));
        QFile xml(dir.filePath(QStringLiteral("noten.xml")));
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader r(&xml);
        QStringList faecher;
        QString pgc;
        int karten = 0;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (r.name() == QLatin1String("PGC"))
                pgc = r.readElementText();
            else if (r.name() == QLatin1String("Zeugnis")) {
                ++karten;
                QCOMPARE(r.attributes().value(QLatin1String("SJ")).toString(), QStringLiteral("2019/2020"));
            } else if (r.name() == QLatin1String("Fach") && karten == 1) {
                const QString f = r.attributes().value(QLatin1String("F")).toString();
                faecher << f + QLatin1Char('=') + r.readElementText();
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        QCOMPARE(pgc, QStringLiteral("ZLSZGD"));
        QCOMPARE(karten, 2);
        // The XML carries the raw fields, not the merged entries: the empty Note_MA is present,
        // and the elective's name and grade are two separate elements.
        QCOMPARE(faecher, (QStringList{QStringLiteral("Note_DE=2"), QStringLiteral("Kurs_DE=E"),
                                       QStringLiteral("Text_DE=gut"), QStringLiteral("Fach_WP=Informatik"),
                                       QStringLiteral("Note_WP=1"), QStringLiteral("Note_MA=")}));

        // Grade-book file: one grade row per entry, pupils once, the password typed twice.
        w.cbExportformat->setCurrentIndex(5);
        presenter().answerFile(dir.filePath(QStringLiteral("noten.zlsnb")));
        presenter().answerDialog([](QDialog *d) {
            // The fields are found by their object names. Renaming one in the dialog makes
            // findChild() return null and crashes the test here.
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("pw"));
            d->findChild<QLineEdit *>(QStringLiteral("edPasswordWDH"))->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        });
        QVERIFY(w.btSaveClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Datenexport ausgeführt"));
        // Opened with the password typed into the dialog, which shows that the file was really
        // written with it.
        std::unique_ptr<db::Connection> nb = OpenGradeBookFile(dir.filePath(QStringLiteral("noten.zlsnb")), QStringLiteral("pw"));
        // Two pupils against ten grade rows: a pupil is stored once, however many entries the card
        // has.
        QCOMPARE(nb->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 2);
        QCOMPARE(nb->scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung")).toInt(), 10);
        // Ordering by ID returns the rows as they were inserted, so the grade comes before the
        // text for the same subject.
        db::Rows q = nb->query(QStringLiteral("SELECT SJ, HJ, Note, Kurs, Anmerkung, Text, Datum FROM Notensammlung "
                                               "WHERE SID=:S AND FachKZ='DE' ORDER BY ID"),
                                {{QStringLiteral("S"), k.meier}});
        QVERIFY(q.next());
        // The year is stored as a number, the first half of "2019/2020". The date is the card's
        // issue date in ISO form.
        QCOMPARE(q.value(0).toInt(), 2019);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("E"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("*"));
        // Values that do not exist are stored as NULL, not as an empty string: the grade row has
        // no text, and the text row further down has no grade.
        QVERIFY(q.value(5).isNull());
        QCOMPARE(q.value(6).toString(), QStringLiteral("2020-01-31"));
        QVERIFY(q.next());
        QCOMPARE(q.value(5).toString(), QStringLiteral("gut"));
        QVERIFY(q.value(2).isNull());
        // Covers the XML run and the grade-book run, since the presenter was last cleared before
        // the XML export.
        QVERIFY(presenter().problems().isEmpty());
        // Every kind is the user's alone, whatever the session's umask.
        QCOMPARE(kvtest::filesOpenToOthers(dir.path()), QStringList());
    }

    // A cancelled password writes no grade-book file; an unknown extension says so.
    void ohneKennwort()
    {
        PupilsDB s;
        Schule k(s);
        QTemporaryDir dir;
        TfrmExportZeugnisdaten w(s.db());
        w.Vorbereiten(QString());
        // The format list is left as Vorbereiten() set it, which is the grade-book file, so saving
        // brings up the password dialog. Rejecting it must stop the export.
        presenter().answerFile(dir.filePath(QStringLiteral("x.zlsnb")));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!w.btSaveClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dateikennwort fehlt"));
        // The format list is unchanged from the first attempt, so it is the file's ending that
        // leads to the refusal.
        presenter().answerFile(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(!w.btSaveClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Datenexport nicht möglich"));
        // Checked once for both attempts: neither may leave even an empty or partial file behind.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A card that cannot be read is named after the run instead of vanishing; a
    // cancelled run leaves no file.
    // Letters a code page cannot hold: the dBase table names the pupils whose
    // letters became "?", the text file keeps them (UTF-8) and reads back whole.
    void zeichensatz()
    {
        PupilsDB s;
        Schule k(s);
        // The dotless i and the s with cedilla are the letters that the dBase code page lacks. The
        // text "zügig" brings in an umlaut as well.
        const int ayse = s.pupil(QStringLiteral("Yılmaz"), QStringLiteral("Ayşe"), QStringLiteral("7a"));
        Schule::zeugnis(s, ayse, QStringLiteral("2019/2020"), 1, karte(QStringLiteral("zügig")), false);
        QTemporaryDir dir;
        TZeugnisdatenExport e(s.db());
        e.ASchuljahr = QStringLiteral("2019/2020");
        e.AKlasse = QStringLiteral("7a");
        // Meier, Ohm and Yılmaz. Meier's 2018/2019 card is kept out by the year.
        QCOMPARE(e.SelectZeugnisse(), 3);
        QVERIFY(e.ExportDBF(dir.filePath(QStringLiteral("z.dbf"))));
        // Only the pupil concerned is listed, in the form "Name, Vorname". The umlauts do not put
        // anyone else on the list.
        QCOMPARE(e.Ersetzt, QStringList{QStringLiteral("Yılmaz, Ayşe")});
        QVERIFY(e.ExportText(dir.filePath(QStringLiteral("z.txt"))));
        // The same object is used for both exports, so this also shows that the list starts afresh
        // with each run and does not carry over the names from the dBase file.
        QCOMPARE(e.Ersetzt, QStringList());
        QFile txt(dir.filePath(QStringLiteral("z.txt")));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        // decodeText() is used here, not the Windows-1252 conversion of formate(), because these
        // names make the export write UTF-8.
        const QString text = formats::decodeText(txt.readAll());
        QVERIFY(text.contains(QStringLiteral(";Yılmaz;Ayşe;")));
        QVERIFY(text.contains(QStringLiteral(";Meier;Tom;")));

        // Through the window: the names are said after the file is written.
        TfrmExportZeugnisdaten w(s.db());
        w.Vorbereiten(QStringLiteral("7a"));
        w.cbExportformat->setCurrentIndex(0);
        presenter().answerFile(dir.filePath(QStringLiteral("zgdaten.dbf")));
        QVERIFY(w.btSaveClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeichen ersetzt"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Yılmaz, Ayşe")));
    }

    // The first half exports with one unreadable card in the selection, the second cancels every
    // kind of export shortly before its end.
    void unlesbarUndAbbruch()
    {
        PupilsDB s;
        Schule k(s);
        const int kaputt = s.pupil(QStringLiteral("Zorn"), QStringLiteral("Kai"), QStringLiteral("7a"));
        // These bytes are no document, so loading the card fails, while the row itself is still
        // selected and counted.
        Schule::zeugnis(s, kaputt, QStringLiteral("2019/2020"), 1, QByteArray("kein Dokument"), false);
        QTemporaryDir dir;
        TfrmExportZeugnisdaten w(s.db());
        w.Vorbereiten(QStringLiteral("7a"));
        w.cbExportformat->setCurrentIndex(3);
        presenter().answerFile(dir.filePath(QStringLiteral("n.txt")));
        // One unreadable card does not make the export fail: the others are written and the click
        // reports success. The messages come in a fixed order, with the unreadable cards named
        // before the note on the texts.
        QVERIFY(w.btSaveClick());
        QCOMPARE(presenter().instructions(),
                 (QStringList{QStringLiteral("Datenexport ausgeführt"), QStringLiteral("Zeugnisse nicht lesbar"),
                              QStringLiteral("Textbeurteilungen nicht exportiert")}));
        QVERIFY(presenter().shown(Shown::Message).at(1).content.contains(QLatin1String("Zorn, Kai")));

        TZeugnisdatenExport e(s.db());
        e.ASchuljahr = QStringLiteral("2019/2020");
        e.AKlasse = QStringLiteral("7a");
        QCOMPARE(e.SelectZeugnisse(), 3);
        int gesehen = 0;
        // Returning false cancels the run. With three cards the callback answers true for 0 and 1
        // and false at 2, as 2 < 2 no longer holds, so the export stops when most of its work is
        // done.
        e.Fortschritt = [&gesehen](int fertig, int gesamt) {
            gesehen = fertig;
            return fertig < gesamt - 1;
        };
        for (const QString &name : {QStringLiteral("a.xml"), QStringLiteral("a.txt"), QStringLiteral("a.dbf")}) {
            const QString pfad = dir.filePath(name);
            // Picks the export by the file's ending, with dBase as the remaining case.
            const bool ok = name.endsWith(QLatin1String("xml")) ? e.ExportXML(pfad)
                            : name.endsWith(QLatin1String("txt")) ? e.ExportText(pfad)
                                                                  : e.ExportDBF(pfad);
            QVERIFY(!ok);
            // The run must stop at the very step where the callback said no; going on would raise
            // the value to 3.
            QCOMPARE(gesehen, 2);
            QVERIFY(!QFile::exists(pfad));
        }
        // The callback is still set on e, so this run is cancelled too. The method is called
        // directly, without the window, so the password is passed in and no dialog appears.
        QVERIFY(!e.WriteGradeBookFile(dir.filePath(QStringLiteral("a.zlsnb")), QStringLiteral("pw")).Ok);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.zlsnb"))));
    }
};

// The generated .moc is included below because the Q_OBJECT class is defined in this source file
// and not in a header; without it the meta-object code would be missing at link time.
KV_TEST_MAIN(TestZeugnisdatenExport)
#include "tst_zeugnisdatenexport.moc"
