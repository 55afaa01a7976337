// The grade-book file: its tables exactly as declared, the password, rows
// copied once even from joins, settings that never leave the school, and a
// file that is complete or not there at all.

#include "core/ZLFiles.h"
#include "exchange/ZLNotenbuchdatei.h"
#include "exchange/fExportZLSNotenbuchdatei.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"
#include "platform/db/Connection.h"
#include "records/PupilsDB.h"

#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Runs a query that yields one value and reads it as an int. QVariant::toInt turns a null or
// unreadable value into 0, so a check against 0 proves something only for queries like COUNT(*),
// which return a number even for an empty table.
int zahl(db::Connection &c, const QString &sql, const db::Params &p = {})
{
    return c.scalar(sql, p).toInt();
}

// Adds one settings row with the fixed value 'x'. The category is what matters to the callers: it
// decides whether the row may be copied into a grade-book file.
void einstellung(PupilsDB &s, const char *kategorie, const char *name)
{
    s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES (:K, :N, 'x')"),
                {{QStringLiteral("K"), QString::fromUtf8(kategorie)}, {QStringLiteral("N"), QString::fromUtf8(name)}});
}

// Two calls for the same pupil with different half-years give two cards, and so two rows for that
// pupil in a join over SchuelerID.
int zeugnis(PupilsDB &s, int sid, const QString &schuljahr, int hj)
{
    // The report card's own Name and Klasse differ from the pupil's: the join must keep the pupil's.
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp)"
                       " VALUES (:S, 'Zeugnisname', 'Z', '9z', :J, :H, 'KVZ')"),
        {{QStringLiteral("S"), sid}, {QStringLiteral("J"), schuljahr}, {QStringLiteral("H"), hj}}));
}

// Two classes, a marked pupil and a leaver, in the school's half-year 2019/2020-2.
struct Klassen {
    // IDs of the three pupils. Tests prove that the leaver is missing by comparing whole ID lists,
    // so abgang is never looked up by itself.
    int meier, anders, abgang;
    // Works on the global gSchule, which must exist by then; callers build their PupilsDB first.
    // Meier, Anders and Alt are inserted in this order, and the expected lists, sorted by ID, rely
    // on it.
    explicit Klassen(PupilsDB &s)
    {
        // The window reads these two: "2019/2020" and 2 become FSJ 2019 and FHJ 2, and the class
        // files carry "2019-2" in their names.
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        meier = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"), {{QStringLiteral("M"), true}});
        anders = s.pupil(QStringLiteral("Anders"), QStringLiteral("Ina"), QStringLiteral("7b"));
        abgang = s.pupil(QStringLiteral("Alt"), QStringLiteral("Udo"), QStringLiteral("<AB>"));
    }
};

// Fills both password fields. The first field alone already makes the save buttons appear; that
// the two agree is checked at the click.
void kennwort(TfrmExportZLSNotenbuchdatei &w, const QString &k, const QString &wiederholung)
{
    w.eKennwort->setText(k);
    w.eKennwortWiederholung->setText(wiederholung);
}

// Opens the file with the password "pw", so callers must have written it with that one. A missing
// or refused file ends in a db::Error instead of an empty list, and the sorting makes the result
// independent of the order in which rows were copied.
QList<int> schuelerIDs(const QString &pfad)
{
    std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("pw"));
    db::Rows q = c->query(QStringLiteral("SELECT ID FROM Schueler ORDER BY ID"));
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

} // namespace

// Slots with an addEngineRows data function run once for each of its rows and take their database
// from KV_PUPILS_DB. The others that need pupils build a PupilsDB themselves and run once.
class TestNotenbuchdatei : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every slot and every data row, so scripted answers left unused and
    // messages recorded by one run cannot leak into the next.
    void cleanup() { presenter().clear(); }

    // The schema as the grade-book app expects it: seven tables, four indexes, the
    // declared type words kept (TXT, MONEY); and only the typed password opens it.
    void schemaUndKennwort()
    {
        // Declared before the connections, so it is destroyed after them: the folder is removed
        // once the files in it are closed.
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("a.zlsnb"));
        {
            // The inner block ends the creating connection before the file is opened again, so the
            // later checks see what reached the disk.
            std::unique_ptr<db::Connection> c = CreateGradeBookFile(pfad, QStringLiteral("geheim"));
            // SQLite keeps tables of its own, such as sqlite_sequence for AUTOINCREMENT columns;
            // the LIKE leaves them out of the comparison.
            db::Rows q = c->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                                  "LIKE 'sqlite%' ORDER BY name"));
            QStringList tabellen;
            while (q.next())
                tabellen << q.value(0).toString();
            // NotenbuchTabellen has an order of its own, so it is sorted to match the ORDER BY
            // above before the two lists are compared.
            QStringList erwartet = NotenbuchTabellen();
            erwartet.sort();
            QCOMPARE(tabellen, erwartet);
            // Passing the name as the message makes a failure say which of the four indexes is
            // absent.
            for (const char *ix : {"ixNoten", "ixName", "ixKZ", "ixDocPID"})
                QVERIFY2(c->indexExists(QString::fromLatin1(ix)), ix);
            // SQLite accepts any word as a column type and keeps the text of CREATE TABLE in
            // sqlite_master. The stored statement is therefore where the declared words TXT and
            // MONEY can still be seen.
            const QString sql = c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Notensammlung'"))
                                    .toString();
            QVERIFY2(sql.contains(QLatin1String("Text TXT")), qPrintable(sql));
            QVERIFY(c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Einstellungen'"))
                        .toString()
                        .contains(QLatin1String("VC MONEY")));
        }
        // Differs from the real password in one capital letter, so the key must be case-sensitive.
        QVERIFY_THROWS_EXCEPTION(db::Error, OpenGradeBookFile(pfad, QStringLiteral("Geheim")));
        // Opening without a key need not fail by itself; the first read does. tables() stands
        // inside the checked expression so that an exception from either call counts.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Connection::openPlainFile(pfad, true)->tables());
        // After the refused attempts the right password still opens the file, and its grade table
        // is there and empty.
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("geheim"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung")), 0);
        // An empty password is refused when the file is created, not only when it is opened.
        QVERIFY_THROWS_EXCEPTION(db::Error, CreateGradeBookFile(dir.filePath(QStringLiteral("b.zlsnb")), QString()));
    }

    // A selection without pupils still gives a whole file; the settings of the
    // program, its files and its log stay at school.
    void leereAuswahl_data() { addEngineRows(); }
    // The class asked for does not exist, so both selections return no rows, while subjects, text
    // modules and the permitted settings must be copied all the same.
    void leereAuswahl()
    {
        KV_PUPILS_DB(s);
        s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung) VALUES ('DE', 'Deutsch')"));
        s.db().exec(QStringLiteral("INSERT INTO Textbausteine (KZ, Text) VALUES ('ZZ9', 'arbeitet gut')"));
        // One setting for each of the three categories that stay behind and one, SCHULFORM, that
        // has to travel; without the last, a copy that dropped every setting would pass.
        einstellung(s, "PROGRAMM", "ExportOrdner");
        einstellung(s, "DATEI", "PWAdmin");
        einstellung(s, "PROTOKOLL", "Start");
        einstellung(s, "SCHULFORM", "Testform");
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("leer.zlsnb"));
        // The selection consists of two statements and the values bound to them. One entry in
        // Werte serves the :K of both statements.
        TNotenbuchAuswahl a;
        a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler WHERE Klasse=:K");
        a.DokumenteSQL =
            QStringLiteral("SELECT * FROM Dokumente JOIN Schueler ON Dokumente.PID=Schueler.ID WHERE Klasse=:K");
        a.Werte.insert(QStringLiteral("K"), QStringLiteral("gibt es nicht"));
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), NotenbuchSchritte(s.db(), a));
        // On failure this prints the step that failed and the database's error text.
        QVERIFY2(e.Ok, qPrintable(e.Anweisung + QLatin1Char(' ') + e.Text));
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("pw"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Schueler")), 0);
        // Compared with the school's own count instead of 1, which also holds if the database
        // already has subjects besides the one inserted here.
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Faecher")), s.count(QStringLiteral("Faecher")));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Textbausteine WHERE KZ='ZZ9' AND Text='arbeitet gut'")),
                 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie='SCHULFORM' AND Name='Testform'")),
                 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie IN ('PROGRAMM', 'DATEI', "
                                         "'PROTOKOLL')")),
                 0);
        // Subjects and text modules keep the school database's IDs.
        QCOMPARE(c->scalar(QStringLiteral("SELECT ID FROM Textbausteine WHERE KZ='ZZ9'")).toInt(),
                 s.value(QStringLiteral("SELECT ID FROM Textbausteine WHERE KZ='ZZ9'")).toInt());
    }

    // A pupil with two report cards in a join is stored once, with the pupil's own
    // values where both tables have a column of that name; the document once too.
    void joinEinmal_data() { addEngineRows(); }
    void joinEinmal()
    {
        KV_PUPILS_DB(s);
        // The birth date, the umlauts and the mark are read back below to show how a date,
        // non-ASCII text and a boolean arrive in the file.
        const int sid = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("7a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2012, 5, 3)},
                                 {QStringLiteral("Bemerkung"), QStringLiteral("Grüße")},
                                 {QStringLiteral("M"), true}});
        // Has no report card, so the join leaves her out; the count of 1 below covers her as well
        // as the doubled Meier.
        s.pupil(QStringLiteral("Anders"), QStringLiteral("Ina"), QStringLiteral("7b"));
        zeugnis(s, sid, QStringLiteral("2019/2020"), 1);
        zeugnis(s, sid, QStringLiteral("2019/2020"), 2);
        s.db().exec(QStringLiteral("INSERT INTO Dokumente (PID, Bezeichnung) VALUES (:P, 'Brief')"),
                    {{QStringLiteral("P"), sid}});
        TNotenbuchAuswahl a;
        const QString bedingung = QStringLiteral(" WHERE Zeugnisse.Schuljahr=:J");
        // SELECT * over this join returns Name and Klasse twice, once from the pupil and once from
        // the card, and the whole row once per card: two rows for one pupil.
        a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler JOIN Zeugnisse ON Schueler.ID=Zeugnisse.SchuelerID") +
                        bedingung;
        // The document is doubled in the same way, since its pupil has two cards in the year.
        a.DokumenteSQL =
            QStringLiteral("SELECT * FROM Dokumente JOIN Zeugnisse ON Dokumente.PID=Zeugnisse.SchuelerID") + bedingung;
        a.Werte.insert(QStringLiteral("J"), QStringLiteral("2019/2020"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("j.zlsnb"));
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), NotenbuchSchritte(s.db(), a));
        QVERIFY2(e.Ok, qPrintable(e.Anweisung + QLatin1Char(' ') + e.Text));
        std::unique_ptr<db::Connection> c = OpenGradeBookFile(pfad, QStringLiteral("pw"));
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Schueler")), 1);
        db::Rows q = c->query(QStringLiteral("SELECT ID, Name, Klasse, Geburtsdatum, Bemerkung, M FROM Schueler"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), sid);
        // The card says 'Zeugnisname' and '9z'; seeing 'Meier' and '7a' here proves that the
        // pupil's columns won.
        QCOMPARE(q.value(1).toString(), QStringLiteral("Meier"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("7a"));
        // The date is stored as ISO text, year first.
        QCOMPARE(q.value(3).toString(), QStringLiteral("2012-05-03"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Grüße"));
        QCOMPARE(q.value(5).toInt(), 1);
        QCOMPARE(zahl(*c, QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE PID=:P AND Bezeichnung='Brief'"),
                      {{QStringLiteral("P"), sid}}),
                 1);
    }

    // A step that fails leaves no file behind and an older file of the name untouched.
    void fehlschlagOhneDatei()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("alt.zlsnb"));
        {
            // The three bytes are no database, so any attempt to open or rewrite the old file in
            // place would show. The block closes the file before the writer runs.
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        bool zweiterLief = false;
        // A step is a name and a function working on the new file's connection. The first one
        // stores a row and then fails on a table that does not exist, so the failure comes when
        // the file already has content.
        const QList<TNotenbuchSchritt> schritte{
            {QStringLiteral("eins"),
             [](db::Connection &d) {
                 d.exec(QStringLiteral("INSERT INTO Faecher (ID, Name) VALUES (1, 'DE')"));
                 d.exec(QStringLiteral("INSERT INTO Gibtsnicht VALUES (1)"));
             }},
            {QStringLiteral("zwei"), [&zweiterLief](db::Connection &) { zweiterLief = true; }}};
        const TNotenbuchErgebnis e = NotenbuchdateiSchreiben(pfad, QStringLiteral("pw"), schritte);
        QVERIFY(!e.Ok);
        // The result names the failing step, and the flag shows that the steps after it were not
        // run.
        QCOMPARE(e.Anweisung, QStringLiteral("eins"));
        QVERIFY(!e.Text.isEmpty());
        QVERIFY(!zweiterLief);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alt"));
        // Hidden files are listed too, so a temporary file left beside the old one would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("alt.zlsnb")});

        // The parent folder is missing, so the failure comes before any step. Anweisung then holds
        // a fixed sentence with the path in place of a step's name.
        const QString nirgends = dir.filePath(QStringLiteral("fehlt/x.zlsnb"));
        const TNotenbuchErgebnis f2 = NotenbuchdateiSchreiben(nirgends, QStringLiteral("pw"), {});
        QVERIFY(!f2.Ok);
        QCOMPARE(f2.Anweisung, QStringLiteral("Fehler beim Anlegen der Datei \"") + nirgends + QLatin1Char('"'));
        // Here an empty password comes back as a result that is not Ok; CreateGradeBookFile throws
        // for it instead.
        QVERIFY(!NotenbuchdateiSchreiben(dir.filePath(QStringLiteral("o.zlsnb")), QString(), {}).Ok);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.zlsnb"))));
    }

    // The save buttons follow the password and the count at once.
    void knoepfe_data() { addEngineRows(); }
    void knoepfe()
    {
        KV_PUPILS_DB(s);
        Klassen k(s);
        TfrmExportZLSNotenbuchdatei w(s.db());
        w.Vorbereiten();
        QCOMPARE(w.cbSchuelerKlasse->itemText(0), QStringLiteral("<Alle>"));
        QCOMPARE(w.cbSchuelerKlasse->itemText(1), QStringLiteral("<M>"));
        QCOMPARE(w.FSJ, 2019);
        QCOMPARE(w.FHJ, 2);
        // isHidden is asked because the window is never shown: isVisible would be false for every
        // widget and prove nothing.
        QVERIFY(w.btSpeichern->isHidden());
        QVERIFY(w.btSpeichernAlleKlassen->isHidden());
        QVERIFY(w.lbKennwortHinweis->styleSheet().contains(QLatin1String("red")));
        // The repetition is still empty, and yet both buttons appear: their visibility depends on
        // the first field, not on a match.
        w.eKennwort->setText(QStringLiteral("x"));
        QVERIFY(!w.btSpeichern->isHidden());
        QVERIFY(!w.btSpeichernAlleKlassen->isHidden());
        QVERIFY(w.lbKennwortHinweis->styleSheet().contains(QLatin1String("black")));
        w.cbSchuelerKlasse->setCurrentText(QStringLiteral("<M>"));
        QCOMPARE(w.lbAnzahlSchueler->text(), QStringLiteral("1 Schüler"));
        // Changing the database does not reach the window by itself; AuswahlLesen has to read the
        // selection again. With no pupil left the single-file button goes, while the button for
        // all classes stays, as it does not depend on this selection.
        s.db().exec(QStringLiteral("UPDATE Schueler SET M=:F"), {{QStringLiteral("F"), false}});
        w.AuswahlLesen();
        QVERIFY(w.btSpeichern->isHidden());
        QVERIFY(!w.btSpeichernAlleKlassen->isHidden());
        w.eKennwort->clear();
        QVERIFY(w.btSpeichernAlleKlassen->isHidden());
    }

    // One file for the marked pupils; a class value with a quote is only a value.
    void einzeldatei_data() { addEngineRows(); }
    void einzeldatei()
    {
        KV_PUPILS_DB(s);
        Klassen k(s);
        // The apostrophe would end the string literal if the class were pasted into the SQL text.
        // Exporting exactly this pupil shows that it is bound as a value.
        const int zitat = s.pupil(QStringLiteral("Ohm"), QStringLiteral("Eva"), QStringLiteral("7'c"));
        QTemporaryDir dir;
        TfrmExportZLSNotenbuchdatei w(s.db());
        w.Vorbereiten();
        kennwort(w, QStringLiteral("pw"), QStringLiteral("pw"));
        w.cbSchuelerKlasse->setCurrentText(QStringLiteral("<M>"));
        // Answered without an extension; the window adds ".zlsnb", as the message and the file
        // read below confirm.
        presenter().answerFile(dir.filePath(QStringLiteral("markiert")));
        QVERIFY(w.btSpeichernClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten exportiert"));
        QVERIFY(presenter().last().content.contains(QLatin1String("markiert.zlsnb")));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The folder of the chosen file is remembered for the next export.
        QCOMPARE(w.FExportOrdner, QDir(dir.path()).absolutePath());
        QCOMPARE(schuelerIDs(dir.filePath(QStringLiteral("markiert.zlsnb"))), QList<int>{k.meier});
        {
            // The subject teacher's app opens the file with the same key and fills the grade table.
            std::unique_ptr<db::Connection> app = db::Connection::openFile(
                dir.filePath(QStringLiteral("markiert.zlsnb")), db::KeyRequest{{QStringLiteral("pw")}, {}});
            // SID is the pupil's ID inside the file; the join further down finds Meier's name
            // again through it.
            app->exec(QStringLiteral("INSERT INTO Notensammlung (SID, SJ, HJ, FachKZ, Note, Text) VALUES "
                                     "(:S, 2019, 2, 'DE', '2', 'liest gern')"),
                      {{QStringLiteral("S"), k.meier}});
        }
        {
            // A trigger in a returned file is refused; a table of the app's own is not.
            std::unique_ptr<db::Connection> app = db::Connection::openFile(
                dir.filePath(QStringLiteral("markiert.zlsnb")), db::KeyRequest{{QStringLiteral("pw")}, {}});
            app->exec(QStringLiteral("CREATE TABLE AppInfo (Version TEXT)"));
            app->exec(QStringLiteral("CREATE TABLE t2 (x TEXT)"));
            // The trigger would delete pupils as soon as anything was inserted into t2. Its mere
            // presence is enough for the refusal; it never has to fire.
            app->exec(QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t2 BEGIN DELETE FROM Schueler; END"));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, OpenGradeBookFile(dir.filePath(QStringLiteral("markiert.zlsnb")),
                                                              QStringLiteral("pw")));
        {
            std::unique_ptr<db::Connection> app = db::Connection::openFile(
                dir.filePath(QStringLiteral("markiert.zlsnb")), db::KeyRequest{{QStringLiteral("pw")}, {}});
            app->exec(QStringLiteral("DROP TRIGGER tr"));
        }
        // With the trigger dropped the file opens again although AppInfo and t2 are still in it,
        // so it was the trigger and not the extra tables that was refused.
        std::unique_ptr<db::Connection> zurueck =
            OpenGradeBookFile(dir.filePath(QStringLiteral("markiert.zlsnb")), QStringLiteral("pw"));
        QCOMPARE(zurueck->scalar(QStringLiteral("SELECT s.Name FROM Notensammlung n JOIN Schueler s ON n.SID=s.ID "
                                                "WHERE n.Text='liest gern'"))
                     .toString(),
                 QStringLiteral("Meier"));

        // The same window is used for a second and a third export; neither its accepted result nor
        // the earlier choice may disturb them.
        w.cbSchuelerKlasse->setCurrentText(QStringLiteral("7'c"));
        presenter().answerFile(dir.filePath(QStringLiteral("c.zlsnb")));
        QVERIFY(w.btSpeichernClick());
        QCOMPARE(schuelerIDs(dir.filePath(QStringLiteral("c.zlsnb"))), QList<int>{zitat});

        // "<Alle>" leaves the leavers out.
        w.cbSchuelerKlasse->setCurrentIndex(0);
        presenter().answerFile(dir.filePath(QStringLiteral("alle.zlsnb")));
        QVERIFY(w.btSpeichernClick());
        QCOMPARE(schuelerIDs(dir.filePath(QStringLiteral("alle.zlsnb"))), (QList<int>{k.meier, k.anders, zitat}));
        QVERIFY(presenter().problems().isEmpty());
    }

    // Passwords that differ, or none, write nothing.
    void kennwortFalsch()
    {
        QTemporaryDir dir;
        PupilsDB s;
        Klassen k(s);
        TfrmExportZLSNotenbuchdatei w(s.db());
        w.Vorbereiten();
        kennwort(w, QStringLiteral("pw"), QStringLiteral("wp"));
        // A file name is ready, so if the check were skipped the export would go through and the
        // folder would not be empty at the end.
        presenter().answerFile(dir.filePath(QStringLiteral("x.zlsnb")));
        QVERIFY(!w.btSpeichernClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Hinweis Datenschutz"));
        kennwort(w, QString(), QString());
        // Calls the writer directly, without the button's comparison of the two fields: it must
        // refuse an empty password on its own.
        w.FFileName = dir.filePath(QStringLiteral("y.zlsnb"));
        QVERIFY(!w.WriteGradeBookFileMasterData());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dateikennwort fehlt"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // One file per class on the desktop, none for the leavers; afterwards the single
    // file again holds what the lists show.
    void alleKlassen_data() { addEngineRows(); }
    void alleKlassen()
    {
        KV_PUPILS_DB(s);
        Klassen k(s);
        QTemporaryDir desktop;
        QStringList geoeffnet;
        // The replacement records the folder that would be opened and reports success, so no file
        // manager starts during the test.
        const auto vorher = Shell().openUrl;
        Shell().openUrl = [&geoeffnet](const QString &url) {
            geoeffnet << url;
            return true;
        };
        // QVERIFY and QCOMPARE leave the slot at the first failure. The guard restores the real
        // function even then, before geoeffnet, which the replacement refers to, is destroyed.
        const auto zurueck = qScopeGuard([vorher] { Shell().openUrl = vorher; });
        TfrmExportZLSNotenbuchdatei w(s.db());
        w.Vorbereiten();
        // Points the export at a temporary folder, so the real desktop stays untouched.
        w.FDesktopDir = desktop.path();
        kennwort(w, QStringLiteral("pw"), QStringLiteral("pw"));
        // The choice "<M>" must not narrow the run over all classes, and it must still be in force
        // afterwards, when the single file is written.
        w.cbSchuelerKlasse->setCurrentText(QStringLiteral("<M>"));
        presenter().answerButton(1);
        QVERIFY(w.btSpeichernAlleKlassenClick());
        const QDir ordner(desktop.filePath(QStringLiteral("KV7-Notenbuchdateien")));
        // There is a file for 7a and for 7b but none for "<AB>", the leavers' class. entryList
        // sorts by name, which fixes the order compared.
        QCOMPARE(ordner.entryList(QDir::Files),
                 (QStringList{QStringLiteral("Zeugnisnoten 2019-2 Klasse 7a.zlsnb"),
                              QStringLiteral("Zeugnisnoten 2019-2 Klasse 7b.zlsnb")}));
        QCOMPARE(schuelerIDs(ordner.filePath(QStringLiteral("Zeugnisnoten 2019-2 Klasse 7b.zlsnb"))),
                 QList<int>{k.anders});
        QCOMPARE(presenter().last().instruction, QStringLiteral("Notenbuchdateien für alle Klassen"));
        QCOMPARE(geoeffnet.size(), 1);
        // Unlike the single export, this run does not close the dialog as accepted.
        QVERIFY(w.result() != int(QDialog::Accepted));

        presenter().answerFile(desktop.filePath(QStringLiteral("danach.zlsnb")));
        QVERIFY(w.btSpeichernClick());
        QCOMPARE(schuelerIDs(desktop.filePath(QStringLiteral("danach.zlsnb"))), QList<int>{k.meier});

        // "Abbrechen" at the question writes nothing.
        presenter().answerButton(2);
        // The folder opened earlier is still the one call recorded, so the cancelled run did not
        // get as far as showing its result.
        QVERIFY(!w.btSpeichernAlleKlassenClick());
        QCOMPARE(geoeffnet.size(), 1);
    }

    // A class whose file cannot be put in place is named; the run does not claim success.
    void alleKlassenFehler()
    {
        PupilsDB s;
        Klassen k(s);
        QTemporaryDir desktop;
        const QDir ordner(desktop.filePath(QStringLiteral("KV7-Notenbuchdateien")));
        // Creates a folder under the very name of 7b's file, with another folder inside. It can
        // neither be overwritten by a file nor removed as an empty directory, so this one class
        // fails on every platform.
        QVERIFY(ordner.mkpath(QStringLiteral("Zeugnisnoten 2019-2 Klasse 7b.zlsnb/besetzt")));
        const auto vorher = Shell().openUrl;
        Shell().openUrl = [](const QString &) { return true; };
        const auto zurueck = qScopeGuard([vorher] { Shell().openUrl = vorher; });
        TfrmExportZLSNotenbuchdatei w(s.db());
        w.Vorbereiten();
        w.FDesktopDir = desktop.path();
        kennwort(w, QStringLiteral("pw"), QStringLiteral("pw"));
        presenter().answerButton(1);
        QVERIFY(!w.btSpeichernAlleKlassenClick());
        // Three messages in order: the question, the failure of 7b, and the closing report, which
        // shares its title with the question. One failure does not stop the run.
        QCOMPARE(presenter().instructions(),
                 (QStringList{QStringLiteral("ZLS Notenbuchdateien für alle Klassen"),
                              QStringLiteral("Fehler beim Export der Notenbuchdatei 7b"),
                              QStringLiteral("ZLS Notenbuchdateien für alle Klassen")}));
        QVERIFY(presenter().last().content.contains(QLatin1String("7b")));
        QCOMPARE(presenter().last().icon, ui::Icon::Warning);
        QCOMPARE(schuelerIDs(ordner.filePath(QStringLiteral("Zeugnisnoten 2019-2 Klasse 7a.zlsnb"))),
                 QList<int>{k.meier});
        // No temporary file of the failed class is left, hidden ones included. The folder blocking
        // 7b is not listed, because the filter asks for files.
        QCOMPARE(ordner.entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Zeugnisnoten 2019-2 Klasse 7a.zlsnb")});
    }

    void klassenDateiname_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("name");
        QTest::newRow("7a") << QStringLiteral("7a") << QStringLiteral("Zeugnisnoten 2019-2 Klasse 7a.zlsnb");
        // The slash becomes a hyphen and the colon, question mark and asterisk are dropped, so
        // "5/1:?*" turns into "5-1".
        QTest::newRow("zeichen") << QStringLiteral("5/1:?*") << QStringLiteral("Zeugnisnoten 2019-2 Klasse 5-1.zlsnb");
        // Angle brackets become square ones, which file systems accept.
        QTest::newRow("markiert") << QStringLiteral("<M>") << QStringLiteral("Zeugnisnoten 2019-2 Klasse [M].zlsnb");
        QTest::newRow("umlaut") << QStringLiteral("Bär") << QStringLiteral("Zeugnisnoten 2019-2 Klasse Bär.zlsnb");
    }
    // The name is made by a static method from year, half-year and class, so neither a window nor
    // a database is needed.
    void klassenDateiname()
    {
        QFETCH(QString, klasse);
        QTEST(TfrmExportZLSNotenbuchdatei::KlassenDateiname(2019, 2, klasse), "name");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so moc's output has to be included here,
// after the class.
KV_TEST_MAIN(TestNotenbuchdatei)
#include "tst_notenbuchdatei.moc"
