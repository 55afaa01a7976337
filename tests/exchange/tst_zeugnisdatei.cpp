// Report-card files: the class window writes a class's report cards into an
// encrypted ".kvx" file, a second school reads it back through the chooser;
// the pupil matching, replacing and lock rules of the merge; files that are
// not report-card files, damaged ones and older versions.

#include "core/Data.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/fDatenaustauschKlassendatei.h"
#include "exchange/fExportZeugnisseSchueler.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "platform/formats/Zip.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/CommitFault.h"
#include "support/Mutations.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QSqlField>

using namespace kvtest;

namespace {

// The wait window of a read is gone once the read ends, stopped or not.
bool warteFensterOffen()
{
    // The window is looked for by object name among all top-level widgets, because the test holds
    // no pointer to it: it is opened inside the read. A widget that still exists but is hidden
    // does not count as open, so a window waiting for its deletion does not fail the check.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmZLWaitInfo") && w->isVisible())
            return true;
    return false;
}

// One text covers two causes, unusable data and a wrong password. The tests compare it as a whole,
// so a read that fails for either cause has to give exactly this sentence; other failures, such as
// a full temporary folder or an older version, are told apart by not being equal to it.
const QString kUngueltig = QStringLiteral(
    "Die ausgewählte Zeugnisdatei enthält keine gültigen Daten, oder das eingegebene Kennwort ist ungültig.");

// Puts one report card for pupil `sid` straight into the table and returns the new row's ID, which
// the tests later use in "WHERE ID=:i". Name and first name are copied from the pupil row, so the
// pupil must exist first. The birth date is not copied: a card made here has none unless the
// caller passes it in `extra`.
int zeugnis(PupilsDB &s, int sid, const QString &schuljahr, int hj, const QString &klasse, db::Params extra = {})
{
    const QVariant name = s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), sid}});
    const QVariant vorname =
        s.value(QStringLiteral("SELECT Vorname FROM Schueler WHERE ID=:i"), {{QStringLiteral("i"), sid}});
    extra.insert(QStringLiteral("SchuelerID"), sid);
    extra.insert(QStringLiteral("Name"), name);
    extra.insert(QStringLiteral("Vorname"), vorname);
    extra.insert(QStringLiteral("Schuljahr"), schuljahr);
    extra.insert(QStringLiteral("Halbjahr"), hj);
    extra.insert(QStringLiteral("Klasse"), klasse);
    // The level is the first character of the class as a number: "5a" gives 5. A class that does
    // not start with a digit gives 0, since toInt() returns 0 when it fails.
    extra.insert(QStringLiteral("Stufe"), klasse.left(1).toInt());
    extra.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
    // GUID and document are the two fields a caller may set himself; the defaults step in when the
    // key is absent. Pupil 1 with the second half of 2019/2020 gets "{G-1-2019/2020-2}", so each
    // combination of pupil, year and half has its own GUID.
    if (!extra.contains(QStringLiteral("GUID")))
        extra.insert(QStringLiteral("GUID"), QStringLiteral("{G-%1-%2-%3}").arg(sid).arg(schuljahr).arg(hj));
    // The default document names its pupil and half-year, for example "Zeugnis Brandt
    // 2019/2020-2", so a test can tell from the stored bytes whose card arrived. It is UTF-8,
    // which matters for names with umlauts: the expected value has to be encoded the same way.
    if (!extra.contains(QStringLiteral("Zeugnisdaten")))
        extra.insert(QStringLiteral("Zeugnisdaten"),
                     QStringLiteral("Zeugnis %1 %2-%3").arg(name.toString(), schuljahr).arg(hj).toUtf8());
    // The column list and the placeholders come from the same key list in the same order, so each
    // ":Name" stands under its column. Fields a test adds through `extra` therefore need no change
    // here. The column names become part of the statement, while the values are bound.
    QStringList cols = extra.keys(), marks;
    for (const QString &c : cols)
        marks << QLatin1Char(':') + c;
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), extra));
}

// The texts are returned in the order of the box, so a comparison with a list checks the sorting
// and the place of entries such as "<Alle>" as well as their presence.
QStringList eintraege(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The password prompt answered with this text.
void kennwortGeben(const QString &k)
{
    // The answer is stored now and runs when the dialog opens, long after this function has
    // returned; that is why the text is captured by value. It must be set up before the click that
    // leads to the prompt, in the order in which the windows appear.
    presenter().answerDialog([k](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(k);
        return int(QDialog::Accepted);
    });
}

// The chooser answered: the rows whose name cell starts with one of `ohne` are unticked.
void auswahlGeben(const QStringList &ohne = {}, QStringList *zeilen = nullptr)
{
    // `ohne` is copied into the answer, but `zeilen` is a pointer that is written to when the
    // chooser opens. The caller's list has to live until then. Passing nullptr leaves the rows
    // unrecorded.
    presenter().answerDialog([ohne, zeilen](QDialog *d) {
        auto *w = qobject_cast<TfrmZeugnisDateiEinlesen *>(d);
        ui::StringGridModel *g = w->sgZeugnisse->grid();
        // Grid row 0 holds the headings, so data starts at row 1: grid row r shows record r - 1 of
        // the file.
        for (int r = 1; r < g->gridRows(); ++r) {
            // The row is noted as "name|birth date|card" before any tick is changed. A pupil
            // without a birth date leaves nothing between the bars, as in "Brandt, Ben||2019/2020
            // 2. HJ  Kl.5a".
            if (zeilen)
                *zeilen << g->cell(r, TfrmZeugnisDateiEinlesen::SpName) + QLatin1Char('|') +
                               g->cell(r, TfrmZeugnisDateiEinlesen::SpGeb) + QLatin1Char('|') +
                               g->cell(r, TfrmZeugnisDateiEinlesen::SpZeugnis);
            for (const QString &n : ohne)
                if (g->cell(r, TfrmZeugnisDateiEinlesen::SpName).startsWith(n))
                    g->setCell(r, TfrmZeugnisDateiEinlesen::SpM, QStringLiteral("0"));
        }
        return int(QDialog::Accepted);
    });
}

// The closing message: its summary and protocol.
void meldungLesen(QString *summe, QStringList *protokoll)
{
    // Both targets are written when the dialog opens and must outlive it. The summary is
    // overwritten, but the protocol lines are appended, so a caller who uses the same list for a
    // second read has to clear it first.
    presenter().answerDialog([summe, protokoll](QDialog *d) {
        *summe = d->findChild<QLabel *>(QStringLiteral("lbMeldung"))->text();
        const auto *l = d->findChild<QListWidget *>(QStringLiteral("lbProtokoll"));
        for (int i = 0; i < l->count(); ++i)
            *protokoll << l->item(i)->text();
        return int(QDialog::Accepted);
    });
}

// Writes a file of the given selection straight through the file service.
QString schreiben(PupilsDB &s, const QString &pfad, const QString &kennwort, const QString &klasse = QStringLiteral("<Alle>"))
{
    // Writes the second half of 2019/2020, all classes unless one is given. An empty result means
    // success; a failure gives the service's message, or "?" when it gave none, so a failed write
    // cannot pass as an empty string. Only a negative return counts as failure, the other values
    // being the number of cards written.
    TZeugnisdateiAuswahl a;
    a.Schuljahr = QStringLiteral("2019/2020");
    a.Halbjahr = 2;
    a.Klasse = klasse;
    QString fehler;
    if (ZeugnisdateiSchreiben(s.db(), a, pfad, kennwort, {}, &fehler) < 0)
        return fehler.isEmpty() ? QStringLiteral("?") : fehler;
    return QString();
}

// Reads the file with a fixed password and without any window. A failed read and a file without
// rows both give an empty list, so callers check the size before they use a row. For a plain file
// the callback still returns a value, an empty text, and not an empty optional.
QList<QSqlRecord> lesen(const QString &pfad, const QString &kennwort = QString())
{
    const auto z = ZeugnisdateiLesen(pfad, [kennwort]() -> std::optional<QString> { return kennwort; });
    return z ? *z : QList<QSqlRecord>();
}

// The import takes the ticked rows as positions in the list read from the file. This ticks them
// all: three records give {0, 1, 2}, and an empty list gives an empty set.
QSet<int> alle(const QList<QSqlRecord> &z)
{
    QSet<int> s;
    for (int i = 0; i < z.size(); ++i)
        s.insert(i);
    return s;
}

} // namespace

// Each test makes its own school database, writes a file from it, and reads that file into a
// school that is either a fresh one or the same one emptied. The "_data" functions with
// addEngineRows repeat a test for the database engines and, where names are given, for each named
// case. Windows are answered in advance through the presenter, so a test never waits for a user.
class TestZeugnisdatei : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test row. An answer left over means that an expected window
    // never opened, which no comparison inside the test would notice. Clearing the presenter keeps
    // the messages of one row from showing up as the last message of the next.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        QCOMPARE(presenter().pendingAnswers(), 0);
        presenter().clear();
    }

    // The office writes class 5a through the window; a second school reads
    // the file through the window, the chooser and the closing message.
    void klassendateiInZweiteSchule_data() { addEngineRows(); }
    void klassendateiInZweiteSchule()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("5a.kvx"));
        {
            // The writing school lives in a block of its own and ends with it; `dir` lies outside,
            // so the file is all that reaches the second school, which is opened further down
            // under the same name `s`.
            KV_PUPILS_DB(s);
            gSchule->Schuljahr = QStringLiteral("2019/2020");
            gSchule->Halbjahr = 2;
            const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                                     {{QStringLiteral("Geburtsdatum"), QDate(2009, 3, 1)},
                                      {QStringLiteral("Strasse"), QStringLiteral("Lindenweg 3")},
                                      {QStringLiteral("Schulempfehlung"), QStringLiteral("GY")}});
            const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
            const int carl = s.pupil(QStringLiteral("Claus"), QStringLiteral("Carl"), QStringLiteral("6b"));
            // Three cards belong to 2019/2020-2: Anna and Ben in 5a and Carl in 6b. Anna's is the
            // only marked one, which gives "<M>" a count of 1 later on. Her older card from 4a
            // brings a second school year into the year box.
            zeugnis(s, anna, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"), {{QStringLiteral("M"), true}});
            zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            zeugnis(s, carl, QStringLiteral("2019/2020"), 2, QStringLiteral("6b"));
            zeugnis(s, anna, QStringLiteral("2018/2019"), 2, QStringLiteral("4a"));
            // A pupil without any card. His class 7c must be missing from the class box, which
            // lists the classes that have cards in the chosen year, not those that have pupils.
            s.pupil(QStringLiteral("Ohne"), QStringLiteral("Zeugnis"), QStringLiteral("7c"));

            TfrmDatenaustauschKlassendatei w(s.db());
            // A year without report cards: the current year is added, the oldest chosen.
            w.Vorbereiten(QStringLiteral("2030/2031"), 2, QStringLiteral("5a"));
            QCOMPARE(eintraege(w.cbSchuljahrZeugnisdatei),
                     (QStringList{QStringLiteral("2018/2019"), QStringLiteral("2019/2020")}));
            QCOMPARE(w.cbSchuljahrZeugnisdatei->currentText(), QStringLiteral("2018/2019"));
            // Choosing the year refills the class box and the count without a further call. The
            // older class 4a is not offered for 2019/2020, and with "<Alle>" the three cards of
            // Anna, Ben and Carl are counted.
            w.cbSchuljahrZeugnisdatei->setCurrentIndex(1);
            QCOMPARE(eintraege(w.cbKlasseZeugnisdatei), (QStringList{QStringLiteral("<Alle>"), QStringLiteral("<M>"),
                                                                     QStringLiteral("5a"), QStringLiteral("6b")}));
            QCOMPARE(w.lbAnzahlZeugnisse->text(), QStringLiteral("3  Zeugnisse vorhanden"));
            // Index 0 is the first half-year, for which no card was made. The label then turns
            // into a hint instead of showing a zero, and the export button is switched off.
            w.cbHalbjahrZeugnisdatei->setCurrentIndex(0);
            QCOMPARE(w.lbAnzahlZeugnisse->text(),
                     QStringLiteral("Keine Zeugnisse vorhanden - Bitte zunächst Zeugnisse für diese Klasse anlegen"));
            QVERIFY(!w.btExportZeugnisdatei->isEnabled());
            w.Vorbereiten(QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            QCOMPARE(w.cbKlasseZeugnisdatei->currentText(), QStringLiteral("5a"));
            QCOMPARE(w.lbAnzahlZeugnisse->text(), QStringLiteral("2  Zeugnisse vorhanden"));
            // The mark looked at here is that of the card: only Anna's was inserted with M set, so
            // the class box entry "<M>" leaves one card of the three.
            w.cbKlasseZeugnisdatei->setCurrentText(QStringLiteral("<M>"));
            QCOMPARE(w.lbAnzahlZeugnisse->text(), QStringLiteral("1  Zeugnisse vorhanden"));

            // No password, then two that differ: nothing is written.
            QVERIFY(!w.WriteReportCardFile());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Hinweis Datenschutz"));
            w.ePasswort->setText(QStringLiteral("geheim"));
            // The two passwords differ only in the case of the last letter, so this also shows
            // that the comparison minds upper and lower case.
            w.ePasswortWiederholung->setText(QStringLiteral("geheiM"));
            QVERIFY(!w.WriteReportCardFile());
            w.ePasswortWiederholung->setText(QStringLiteral("geheim"));
            // The proposed name of "<M>"; a cancelled save dialog writes nothing.
            presenter().answerFile(QString());
            QVERIFY(!w.WriteReportCardFile());
            // The presenter keeps the proposed path as the title of the save dialog. The name is
            // built from the start year and the half, 2019/2020 and 2 giving "S2019-2", and the
            // angle brackets of "<M>", which Windows does not allow in file names, appear as
            // square ones.
            QVERIFY(presenter().shown(Shown::SaveFile).last().title.endsWith(QStringLiteral("/KV7_S2019-2_[M].kvx")));

            // From here on the file is really written, for class 5a alone: it holds Anna and Ben,
            // and Carl's card of the same half-year stays out. The reading school's two rows rest
            // on this choice.
            w.cbKlasseZeugnisdatei->setCurrentText(QStringLiteral("5a"));
            presenter().answerFile(pfad);
            QVERIFY(w.WriteReportCardFile());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisdatei wurde gespeichert"));
            QVERIFY(presenter().last().content.contains(QStringLiteral("5a.kvx")));
        }
        // The archive: the comment, one encrypted table entry at its root.
        {
            // No password is given to the reader here: the archive's comment and its entry names
            // can be read without one, and only the entry's content is encrypted.
            formats::ZipReader zip;
            QVERIFY(zip.open(pfad));
            QCOMPARE(zip.comment(), QStringLiteral("KVX_Zeugnisse"));
            const QList<formats::ZipEntry> e = zip.entries();
            QCOMPARE(e.size(), 1);
            QCOMPARE(e.first().name, QStringLiteral("KVX_Zeugnisse.db"));
            QVERIFY(e.first().encrypted);
        }

        KV_PUPILS_DB(s);
        // The file is read in its own half-year, so the card's class speaks for Ben.
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        // Ben is there already (his card of 2019/2020-2 is replaced, keeping its GUID and marks).
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
        // The card's GUID, its print mark and its document each carry a value that differs from
        // the file's. After the read the first two must still be there and only the document must
        // have changed, which tells a replacement in place from a delete followed by an insert.
        const int alt = zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"),
                                {{QStringLiteral("GUID"), QStringLiteral("{EIGEN}")},
                                 {QStringLiteral("MDruck"), true},
                                 {QStringLiteral("Zeugnisdaten"), QByteArray("alt")}});
        TfrmDatenaustauschKlassendatei w(s.db());
        w.Vorbereiten(QStringLiteral("2019/2020"), 2, QString());
        QCOMPARE(w.lbAnzahlZeugnisse->text(), QStringLiteral("1  Zeugnisse vorhanden"));

        // A wrong password: the box, nothing changed.
        presenter().answerFile(pfad);
        // Only the file and the password are answered for this attempt. The read has to end at the
        // password; if it went on, the chooser would open without an answer.
        kennwortGeben(QStringLiteral("falsch"));
        QVERIFY(!w.btImportClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Einlesen nicht möglich"));
        QCOMPARE(presenter().last().content, kUngueltig);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);

        presenter().answerFile(pfad);
        kennwortGeben(QStringLiteral("geheim"));
        QStringList zeilen;
        // The whole read, from the file choice to the closing message, runs inside one
        // btImportClick call. All answers must therefore be waiting before the click: file,
        // password, chooser and closing message.
        auswahlGeben({}, &zeilen);
        QString summe;
        QStringList protokoll;
        meldungLesen(&summe, &protokoll);
        QVERIFY(w.btImportClick());
        QCOMPARE(zeilen, (QStringList{QStringLiteral("Albers, Anna|01.03.2009|2019/2020   2. HJ  Kl.5a"),
                                      QStringLiteral("Brandt, Ben||2019/2020   2. HJ  Kl.5a")}));
        // Anna is unknown here and is made together with her card, which gives one pupil and one
        // card inserted. Ben is found and his card replaced, which gives one card updated. No
        // pupil counts as updated, because Ben's own row was not changed.
        QCOMPARE(summe, QStringLiteral("Schüler eingefügt: 1\nSchüler aktualisiert: 0\nZeugnisse eingefügt: 1\n"
                                       "Zeugnisse aktualisiert: 1"));
        // The protocol groups its lines under the pupil. Ben has no birth date, and the protocol
        // prints the missing date as 30.12.1899, while the chooser leaves the cell empty.
        QCOMPARE(protokoll, (QStringList{QStringLiteral("Albers, Anna geb. 01.03.2009:"),
                                         QStringLiteral("  - Schüler neu eingefügt"),
                                         QStringLiteral("  - Zeugnis 2019/2020-2 neu eingefügt"),
                                         QStringLiteral("Brandt, Ben geb. 30.12.1899:"),
                                         QStringLiteral("  - Zeugnis 2019/2020-2 aktualisiert")}));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT Strasse FROM Schueler WHERE Name='Albers'")).toString(),
                 QStringLiteral("Lindenweg 3"));
        QCOMPARE(s.value(QStringLiteral("SELECT Klasse FROM Schueler WHERE Name='Albers'")).toString(),
                 QStringLiteral("5a"));
        // One card for Ben means the file's card did not land beside his own. The queries that
        // follow ask by the old row ID, so they also prove that the row itself survived the read.
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:i"), {{QStringLiteral("i"), ben}}), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT GUID FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), alt}}).toString(),
                 QStringLiteral("{EIGEN}"));
        QVERIFY(s.value(QStringLiteral("SELECT MDruck FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), alt}}).toBool());
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), alt}})
                     .toByteArray(),
                 QByteArray("Zeugnis Brandt 2019/2020-2"));
        // A card that is new here gets a GUID of its own. The value it must differ from is the one
        // the helper gave Anna's card in the writing school, where she was the first pupil made.
        const QString neuGuid =
            s.value(QStringLiteral("SELECT z.GUID FROM Zeugnisse z, Schueler p WHERE p.ID=z.SchuelerID AND p.Name='Albers'"))
                .toString();
        QVERIFY(!neuGuid.isEmpty() && neuGuid != QStringLiteral("{G-1-2019/2020-2}"));
        // The window counts the card the read added.
        QCOMPARE(w.lbAnzahlZeugnisse->text(), QStringLiteral("2  Zeugnisse vorhanden"));

        // The same file read twice: the report cards count as replaced, no second pupil.
        presenter().answerFile(pfad);
        kennwortGeben(QStringLiteral("geheim"));
        auswahlGeben();
        // meldungLesen appends protocol lines, so the list is emptied before it is used again. On
        // this second read both pupils and both cards are already here, which turns the counts
        // into no inserts and two updates.
        summe.clear();
        protokoll.clear();
        meldungLesen(&summe, &protokoll);
        QVERIFY(w.btImportClick());
        QCOMPARE(summe, QStringLiteral("Schüler eingefügt: 0\nSchüler aktualisiert: 0\nZeugnisse eingefügt: 0\n"
                                       "Zeugnisse aktualisiert: 2"));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 2);
    }

    // A read stopped by the user after some pupils: nothing of it stays, not the
    // pupils made nor the cards replaced, and the message says so.
    void abbruch_data() { addEngineRows({QStringLiteral("2"), QStringLiteral("4")}); }
    void abbruch()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("k.kvx"));
        {
            KV_PUPILS_DB(a);
            // Four children: one first name and birth date for all would make
            // the others a surname corrected of Albers here.
            for (const auto &[name, vorname] : {std::pair{"Albers", "Kim"}, {"Brandt", "Ben"}, {"Celik", "Cem"},
                                                {"Dahl", "Dora"}}) {
                const int id = a.pupil(QString::fromLatin1(name), QString::fromLatin1(vorname), QStringLiteral("5a"),
                                       {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
                zeugnis(a, id, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            }
            QCOMPARE(schreiben(a, pfad, QString()), QString());
        }
        KV_PUPILS_DB(s);
        // This is the file's Kim Albers with the same name and birth date, in another class.
        // Because the read finds him, it has a card to replace, so the stop has to undo a change
        // to an existing row as well as the new pupils.
        const int albers = s.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("6a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
        const int alt = zeugnis(s, albers, QStringLiteral("2019/2020"), 2, QStringLiteral("6a"),
                                {{QStringLiteral("Zeugnisdaten"), QByteArray("alt")}});
        TfrmDatenaustauschKlassendatei w(s.db());
        w.Vorbereiten(QStringLiteral("2019/2020"), 2, QString());
        presenter().answerFile(pfad);
        auswahlGeben();
        QString summe;
        QStringList protokoll;
        QString titel;
        // This answer is written out because it also notes the window's title, which meldungLesen
        // does not. It may capture by reference, since the click that opens the dialog happens
        // inside this function.
        presenter().answerDialog([&](QDialog *d) {
            titel = d->windowTitle();
            summe = d->findChild<QLabel *>(QStringLiteral("lbMeldung"))->text();
            return int(QDialog::Accepted);
        });
        // The case name, "2" or "4", is the number after which the stop comes. It is set right
        // before the click, so it meets this read and not the writing of the file. One stop uses
        // it up: the second read below runs to its end without anything being reset.
        TZLFortschritt::TestAbbruchNach(fall.toInt());
        w.btImportClick();
        QCOMPARE(titel, QStringLiteral("Datenimport abgebrochen"));
        QCOMPARE(summe, ZLAbgebrochenText());
        // The school must look as it did before the click: one pupil, one card, and the card's
        // document still "alt". Counting the rows alone would miss a replaced card that was not
        // put back.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), alt}})
                     .toByteArray(),
                 QByteArray("alt"));
        QVERIFY(!warteFensterOffen());

        // Read again without a stop, the same file arrives whole.
        presenter().answerFile(pfad);
        auswahlGeben();
        meldungLesen(&summe, &protokoll);
        QVERIFY(w.btImportClick());
        // Kim is found and the other three are made, which gives four pupils. His card is replaced
        // and three are added, which gives four cards. That the counts come out exactly so also
        // shows that the stopped read left nothing behind.
        QCOMPARE(s.count(QStringLiteral("Schueler")), 4);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 4);
    }

    // When the read's change cannot be kept as a whole (the engine refuses the
    // commit), nothing stays and the message says no data were taken; an
    // address that is no plain one never arrives with a pupil.
    void verloreneAenderung_data() { addEngineRows(); }
    void verloreneAenderung()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("v.kvx"));
        // Mail text with more in it than an address. Both pupils of the file carry it, so the
        // search for the exact text at the end has to find two rows, which shows that it was
        // neither shortened nor dropped.
        const QString boese = QStringLiteral("mailto:e@example.org?bcc=f@example.net&attach=/etc/hostname");
        {
            KV_PUPILS_DB(a);
            for (const char *name : {"Albers", "Brandt"}) {
                const int id = a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"),
                                       {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)},
                                        {QStringLiteral("EMail"), boese}});
                zeugnis(a, id, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            }
            QCOMPARE(schreiben(a, pfad, QString()), QString());
        }
        // The rows are read once, outside both database blocks. The failing import and the working
        // one get the same records, so the difference in their results comes from the commit
        // alone.
        const QList<QSqlRecord> z = lesen(pfad);
        {
            KV_PUPILS_DB(s);
            s.pupil(QStringLiteral("Albers"), QStringLiteral("Kim"), QStringLiteral("6a"),
                    {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
            // The fault is set on this connection after the pupil has been added, so that the
            // fixture itself is kept. The second half of the test opens a new database, on which
            // the fault was never set.
            commitScheitertNach(s.db(), QStringLiteral("Zeugnisse"));
            TZeugnisdateiImport im(s.db());
            im.Einlesen(z, alle(z));
            QVERIFY(im.NichtGespeichert);
            QCOMPARE(im.Zusammenfassung(), ZLNichtGespeichertText());
            QCOMPARE(im.Ueberschrift(), QStringLiteral("Datenimport fehlgeschlagen"));
            // With the change rolled back the counters have to fall back too; otherwise the
            // summary would report rows that are not there. Adding the four lets one comparison
            // cover them all.
            QCOMPARE(im.AnzInsertSchueler + im.AnzInsertZeugnis + im.AnzEditZeugnis + im.AnzFehler, 0);
            QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
            QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 0);
        }
        KV_PUPILS_DB(s);
        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        // This school starts empty, so both children of the file are made. In the first half Kim
        // Albers was already here and could have been found.
        QCOMPARE(im.AnzInsertSchueler, 2);
        // An address is text: it arrives as written and is refused only when a mail is handed off.
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("EMail=:m"), {{QStringLiteral("m"), boese}}), 2);
    }

    // A school database that can only be read says so once, in German, and
    // nothing of the file is counted as read.
    void schreibgeschuetzteSchule()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("s.kvx"));
        // The database has to be a local file, because the test opens the same file a second time
        // further down. That is also why this test has no rows for the engines.
        kvtest::PupilsDB a(kvtest::SchoolDatabase::Where::Local);
        for (const char *name : {"Albers", "Brandt"}) {
            const int id = a.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"),
                                   {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
            zeugnis(a, id, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        }
        QCOMPARE(schreiben(a, pfad, QString()), QString());
        // After the file is written the school is emptied, cards before pupils. The import then
        // has to insert everything, and its first write meets the read-only connection.
        a.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        a.db().exec(QStringLiteral("DELETE FROM Schueler"));
        const QList<QSqlRecord> z = lesen(pfad);
        // A second connection to the same file with the same key; the final `true` opens it for
        // reading only. The first connection stays open, and the last check counts the pupils
        // through it.
        auto nurLesen = db::Connection::openFile(a.db().filePath(), db::KeyRequest{{a.db().key()}, {}}, true);
        TZeugnisdateiImport im(*nurLesen);
        im.Einlesen(z, alle(z));
        QVERIFY(im.NichtGespeichert);
        // Although two pupils are in the file, the protocol has exactly two entries: the general
        // sentence and the reason. An import that carried on with the second pupil would repeat
        // itself and make the list longer.
        QCOMPARE(im.slMessage, (QStringList{ZLNichtGespeichertText(), db::Error(db::ErrorCode::ReadOnly, QString()).message()}));
        QCOMPARE(a.count(QStringLiteral("Schueler")), 0);
    }

    // The merge's rules on a small fixture: namesakes, locks, unticked rows,
    // several report cards of one pupil.
    void zusammenfuehren_data() { addEngineRows(); }
    void zusammenfuehren()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvx"));
        {
            KV_PUPILS_DB(s);
            // Three children, each for one rule of the merge: Tom with a namesake of another age
            // in the reading school, Lea with a locked card there, and Ida without a birth date,
            // so that only her name is left to go by.
            const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("5a"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)}});
            const int lea = s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("5a"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
            const int ida = s.pupil(QStringLiteral("Iden"), QStringLiteral("Ida"), QStringLiteral("5a"));
            zeugnis(s, tom, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            zeugnis(s, lea, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            zeugnis(s, ida, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
            // Written without a password: plain files are read too.
            QCOMPARE(schreiben(s, pfad, QString()), QString());
        }
        const QList<QSqlRecord> z = lesen(pfad);
        QCOMPARE(z.size(), 3);

        KV_PUPILS_DB(s);
        // Tom's namesake of another age in another class is another child:
        // neither his card goes there nor is a second Tom made beside him.
        const int andererTom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("9c"),
                                       {{QStringLiteral("Geburtsdatum"), QDate(2005, 1, 1)}});
        // Lea is there, her report card of that half-year locked.
        const int lea = s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("6a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2011, 5, 5)}});
        // The locked card has a document of its own, "fest", so the test can see that the read
        // left the content alone and did not merely count the card as locked.
        const int gesperrt = zeugnis(s, lea, QStringLiteral("2019/2020"), 2, QStringLiteral("6a"),
                                     {{QStringLiteral("MLock"), true}, {QStringLiteral("Zeugnisdaten"), QByteArray("fest")}});
        // Ida has no birth date in the file; two Idas here: neither is taken.
        s.pupil(QStringLiteral("Iden"), QStringLiteral("Ida"), QStringLiteral("1a"));
        s.pupil(QStringLiteral("Iden"), QStringLiteral("Ida"), QStringLiteral("2a"));

        // Nothing ticked: nothing at all happens.
        TZeugnisdateiImport leer(s.db());
        // The rows are all there but none is ticked. The import must not touch the database and
        // must not write a protocol line either. It uses an importer of its own, so the counters
        // of the real run start fresh.
        leer.Einlesen(z, {});
        QCOMPARE(s.count(QStringLiteral("Schueler")), 4);
        QVERIFY(leer.slMessage.isEmpty());

        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        QCOMPARE(im.AnzInsertSchueler, 0);
        // The three rows of the file are accounted for: Tom and Ida are refused and Lea's card is
        // locked, 2 + 1 = 3. Nothing is inserted and nothing updated.
        QCOMPARE(im.AnzNichtVorhanden, 2); // Tom and Ida refused
        QCOMPARE(im.AnzInsertZeugnis, 0);
        QCOMPARE(im.AnzEditZeugnis, 0);
        QCOMPARE(im.AnzGesperrt, 1);
        // The line about locked cards is joined with "\r", unlike the four counts of the summary,
        // which are separated by "\n". The comparison includes that character, so a change of the
        // separator shows up here.
        QVERIFY(im.Zusammenfassung().contains(QStringLiteral("\rGesperrte Zeugnisse (nicht ersetzt): 1")));
        // The refusal says what the other roads say, both ways.
        QVERIFY2(im.slMessage.contains(QStringLiteral("  - Schüler in eigener Datenbank nicht vorhanden (Schüler nicht "
                                                      "eingelesen: vielleicht Meier, Tom (9c, geb. 01.01.2005) – bitte "
                                                      "prüfen; ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, "
                                                      "wo die Datei geschrieben wurde, so schreiben wie hier und die "
                                                      "Datei noch einmal einlesen; ist es ein anderes Kind, bitte im "
                                                      "Schülerfenster mit „Neu“ anlegen und noch einmal einlesen; "
                                                      "Klasse 5a)")),
                 qPrintable(im.slMessage.join(QLatin1Char('\n'))));
        QVERIFY(im.slMessage.contains(QStringLiteral("  - Zeugnis 2019/2020-2 gesperrt - nicht ersetzt")));
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), gesperrt}})
                     .toByteArray(),
                 QByteArray("fest"));
        // Refusing means two things, and both are checked: the other Tom gets no card, and neither
        // a second Meier nor a third Iden is made for the card to hang on.
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:i"), {{QStringLiteral("i"), andererTom}}), 0);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Meier'")), 1);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Iden'")), 2);
    }

    // A pupil's report cards reach that pupil or nobody; the file's pupil columns
    // know the birth date, the card's copy does not.
    // a: the pupil was deleted here, a namesake of another birth date has a card
    //    (in another class and level, the dates far apart: another child);
    // b: the pupil and that namesake are both here;
    // c: the pupil is here with the name in other letter case and Unicode form;
    // d: the file has no birth date, two namesakes are here.
    void namensgleiche_data()
    {
        addEngineRows({QStringLiteral("a gelöscht"), QStringLiteral("b beide da"), QStringLiteral("c Schreibweise"),
                       QStringLiteral("d ohne Datum")});
    }
    void namensgleiche()
    {
        QFETCH(QString, fall);
        // Only the first letter of the case name steers the test; the words after it are there to
        // make the test log readable.
        const QChar f = fall.at(0);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("n.kvx"));
        // The umlauts in both names matter for case c, where the pupil here is written in other
        // letter case and Unicode form. A comparison byte by byte would take the two spellings for
        // different names.
        const QString name = QStringLiteral("Öztürk"), vorname = QStringLiteral("Ümit");
        const db::Params gebA{{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}};
        {
            KV_PUPILS_DB(s);
            const int a = s.pupil(name, vorname, QStringLiteral("5a"), f == u'd' ? db::Params() : gebA);
            zeugnis(s, a, QStringLiteral("2019/2020"), 2, QStringLiteral("5a")); // its copy without the date
            QCOMPARE(schreiben(s, pfad, QString()), QString());
        }
        const QList<QSqlRecord> z = lesen(pfad);
        QCOMPARE(z.size(), 1);

        KV_PUPILS_DB(s);
        // Sets up the pupils of the case: `a` is the child of the file, `vetter` the namesake. An
        // ID of 0 or less says that this one is not here in the case, which is why the lines below
        // test for `> 0` before they make or check a card.
        const auto [a, vetter] = s.namesakes(f, QStringLiteral("5a"), QStringLiteral("6b"));
        const db::Params eigen{{QStringLiteral("Zeugnisdaten"), QByteArray("eigen")}};
        const int zA = a > 0 ? zeugnis(s, a, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"), eigen) : -1;
        const int zVetter = vetter > 0 ? zeugnis(s, vetter, QStringLiteral("2019/2020"), 2, QStringLiteral("6b"), eigen) : -1;
        // The number is taken before the import and not written down as a constant, so the check
        // that no pupil was added holds in each case, however many pupils it starts with.
        const int schueler = s.count(QStringLiteral("Schueler"));

        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        const auto daten = [&s](int id) {
            return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), id}})
                .toByteArray();
        };
        QCOMPARE(s.count(QStringLiteral("Schueler")), schueler); // never a second pupil of the name
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), (a > 0 ? 1 : 0) + (vetter > 0 ? 1 : 0));
        if (zVetter > 0)
            QCOMPARE(daten(zVetter), QByteArray("eigen"));
        // Only b and c lead to the pupil: in b the birth date picks him out of two, and in c the
        // name matches in spite of its spelling. In a he is gone and only the other child is left;
        // in d nothing decides between two. The counters below follow from this: one row is either
        // updated or refused.
        const bool erwartetA = f == u'b' || f == u'c';
        QCOMPARE(im.AnzEditZeugnis, erwartetA ? 1 : 0);
        QCOMPARE(im.AnzNichtVorhanden, erwartetA ? 0 : 1);
        if (erwartetA)
            QCOMPARE(daten(zA), QStringLiteral("Zeugnis Öztürk 2019/2020-2").toUtf8());
        else if (zA > 0)
            QCOMPARE(daten(zA), QByteArray("eigen"));
        // A namesake of another age: refused as the other roads refuse, both ways said.
        const QString grund = f == u'a' ? QStringLiteral("Schüler nicht eingelesen: vielleicht Öztürk, Ümit (6b, geb. "
                                                         "06.06.2016) – bitte prüfen; ist es dasselbe Kind, bitte Namen "
                                                         "und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei geschrieben wurde, so "
                                                         "schreiben wie hier und die Datei noch einmal einlesen; ist es "
                                                         "ein anderes Kind, bitte im Schülerfenster mit „Neu“ anlegen "
                                                         "und noch einmal einlesen; Klasse 5a")
                                        : QStringLiteral("Schüler nicht eindeutig: 2 Schüler dieses Namens, "
                                                         "Geburtsdatum fehlt; Klasse 5a");
        // In a refused case the protocol must consist of the heading and one reason and nothing
        // else. Case d has no birth date in the file, so its heading shows 30.12.1899.
        if (!erwartetA)
            QCOMPARE(im.slMessage,
                     (QStringList{f == u'a' ? QStringLiteral("Öztürk, Ümit geb. 01.03.2015:")
                                            : QStringLiteral("Öztürk, Ümit geb. 30.12.1899:"),
                                  QStringLiteral("  - Schüler in eigener Datenbank nicht vorhanden (") + grund +
                                      QLatin1Char(')')}));
    }

    // The GUIDs the writer had learned for a pupil: of a long list this
    // school's own name for him is tried first, so that Ben, whose birth date
    // was corrected here, still gets his card.
    void gelernteGuidsHierZuerst_data() { addEngineRows(); }
    void gelernteGuidsHierZuerst()
    {
        // GUIDs are made in upper case with braces. The one that belongs to this school is put
        // into the list in lower case below, so finding it also needs a comparison that ignores
        // case.
        const auto guid = [] { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); };
        const QString hier = guid();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("g.kvx"));
        {
            KV_PUPILS_DB(s);
            const int ben = s.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                    {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 2)}});
            zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("3a"));
            QCOMPARE(schreiben(s, pfad, QString()), QString());
        }
        QList<QSqlRecord> z = lesen(pfad);
        QCOMPARE(z.size(), 1);
        // Another database's file: its own GUID for him, and twenty it learned, his here the last.
        QStringList gelernt;
        // Nineteen foreign GUIDs come first and the one known here comes last, as the twentieth.
        // Code that looks only at the beginning of the list, or gives up after a few entries,
        // would miss Ben.
        for (int i = 0; i < 19; ++i)
            gelernt << guid();
        gelernt << hier.toLower();
        // The column is added when the file just written does not have it. Setting a value under a
        // field name that the record lacks would do nothing, and the test would then run without
        // its list.
        if (z[0].indexOf(QStringLiteral("GUIDs")) < 0)
            z[0].append(QSqlField(QStringLiteral("GUIDs"), QMetaType(QMetaType::QString)));
        z[0].setValue(QStringLiteral("GUIDs"), gelernt.join(QLatin1Char(' ')));
        // The pupil's main GUID is replaced by one nobody here knows. Together with the birth
        // date, which is one day off in this school, that leaves the learned list as the sure way
        // to Ben.
        z[0].setValue(QStringLiteral("GUID"), guid());

        KV_PUPILS_DB(s);
        const int ben = s.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 3)}, {QStringLiteral("GUID"), hier}});
        const int karte = zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("3a"),
                                  {{QStringLiteral("Zeugnisdaten"), QByteArray("eigen")}});
        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        // One updated card means Ben was found. On failure the protocol is printed, as it holds
        // the reason for a refusal. The checks after it make sure that no second Ben was made and
        // that his own document "eigen" is gone.
        QVERIFY2(im.AnzEditZeugnis == 1, qPrintable(im.slMessage.join(QLatin1Char('\n'))));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
        QVERIFY(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), karte}})
                    .toByteArray() != QByteArray("eigen"));
    }

    // The class's file goes from the office to the class teacher's own
    // database and back: the pupil made there keeps the office's GUID, so the
    // teacher's file finds him at the office after his name was corrected
    // there, under another ID than the teacher's.
    void ueberDenKlassenlehrer_data() { addEngineRows(); }
    void ueberDenKlassenlehrer()
    {
        QTemporaryDir dir;
        KV_PUPILS_DB(s);
        // Writes the cards of class 3a and reads the file straight back, here in place of the
        // helper of the same name outside the class. Unless exactly one card was written it
        // returns an empty list, which the size check after each call catches.
        const auto schreiben = [&](const QString &datei) {
            TZeugnisdateiAuswahl a;
            a.Schuljahr = QStringLiteral("2019/2020");
            a.Halbjahr = 2;
            a.Klasse = QStringLiteral("3a");
            const QString pfad = dir.filePath(datei);
            return ZeugnisdateiSchreiben(s.db(), a, pfad, QStringLiteral("k")) == 1 ? lesen(pfad, QStringLiteral("k"))
                                                                                    : QList<QSqlRecord>();
        };
        // One database plays the office and the teacher in turn, and emptying it stands for moving
        // to the other place. Cards go before pupils, so that no card is left pointing to a pupil
        // who is gone.
        const auto leeren = [&] {
            for (const char *t : {"Zeugnisse", "Schueler"})
                s.db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        };
        // The GUID and the birth date are what Ben keeps throughout the test. They are used for
        // his first row at the office and again for the corrected one, while the surname and the
        // row ID change.
        const db::Params ben{{QStringLiteral("GUID"), QStringLiteral("{BEN}")},
                             {QStringLiteral("Geburtsdatum"), QDate(2011, 2, 2)}};
        // The office.
        zeugnis(s, s.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"), ben),
                QStringLiteral("2019/2020"), 2, QStringLiteral("3a"),
                {{QStringLiteral("Zeugnisdaten"), QByteArray("leer")}});
        const QList<QSqlRecord> hin = schreiben(QStringLiteral("hin.kvx"));
        QCOMPARE(hin.size(), 1);

        // The class teacher's database: other pupils, other IDs.
        leeren();
        s.pupil(QStringLiteral("Adler"), QStringLiteral("Ada"), QStringLiteral("3a"));
        s.pupil(QStringLiteral("Adler"), QStringLiteral("Alf"), QStringLiteral("3a"));
        TZeugnisdateiImport lehrer(s.db());
        lehrer.Einlesen(hin, {0});
        QCOMPARE(lehrer.AnzInsertSchueler, 1);
        // The pupil made from the file must take over the office's GUID. If he were given a new
        // one, the file sent back would not lead to the renamed pupil by GUID at the end of the
        // test.
        QCOMPARE(s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE Name='Bauer'")).toString(),
                 QStringLiteral("{BEN}"));
        // The statement has no condition because the teacher's database holds a single card at
        // this point: Ada and Alf were made without any. It stands for the teacher filling in the
        // card.
        s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D"),
                    {{QStringLiteral("D"), QByteArray("ausgefüllt")}});
        const QList<QSqlRecord> zurueck = schreiben(QStringLiteral("zurueck.kvx"));
        QCOMPARE(zurueck.size(), 1);

        // The office again, where "Bauer" was corrected to "Baur".
        leeren();
        // Five pupils are made first so that Ben comes to stand under a different number than in
        // the teacher's database. A match by row ID would then miss him or hit somebody else.
        for (int i = 0; i < 5; ++i)
            s.pupil(QStringLiteral("Vorher"), QString::number(i), QStringLiteral("1a"));
        const int baur = s.pupil(QStringLiteral("Baur"), QStringLiteral("Ben"), QStringLiteral("3a"), ben);
        const int karte = zeugnis(s, baur, QStringLiteral("2019/2020"), 2, QStringLiteral("3a"),
                                  {{QStringLiteral("Zeugnisdaten"), QByteArray("leer")}});
        TZeugnisdateiImport buero(s.db());
        buero.Einlesen(zurueck, {0});
        // The surname in the file is still "Bauer" while the pupil here is called "Baur". No
        // insert and six pupils, the five and Baur, show that he was recognised; the document
        // changing from "leer" to "ausgefüllt" shows that the card reached his row.
        QCOMPARE(buero.AnzInsertSchueler, 0);
        QCOMPARE(buero.AnzEditZeugnis, 1);
        QCOMPARE(s.count(QStringLiteral("Schueler")), 6);
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), karte}})
                     .toByteArray(),
                 QByteArray("ausgefüllt"));
    }

    // One pupil with two report cards: only the ticked one comes in; the
    // preview shows the row's own document.
    // A text of the file longer than its column here is cut to the column, the
    // same on every engine, and said in one sentence naming the row and the
    // column; the class's other rows are taken as they are.
    void zuLangeTexte_data() { addEngineRows(); }
    void zuLangeTexte()
    {
        KV_ENGINE_ROW();
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvx"));
        KV_PUPILS_DB(s);
        QList<int> ids;
        for (const char *name : {"Albers", "Berg", "Cramer"}) {
            ids << s.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"));
            zeugnis(s, ids.last(), QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        }
        // The selection names the pupils by ID and leaves year, half-year and class unset. The
        // cards of these pupils are then taken, which is one for each of the three.
        TZeugnisdateiAuswahl a;
        a.SchuelerIDs = ids;
        QVERIFY(ZeugnisdateiSchreiben(s.db(), a, pfad, QStringLiteral("k")) == 3);
        QList<QSqlRecord> z = lesen(pfad, QStringLiteral("k"));
        QCOMPARE(z.size(), 3);
        // With cards and pupils gone the import has to insert all of them, so the long texts meet
        // the pupil table and the card table alike.
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        s.db().exec(QStringLiteral("DELETE FROM Schueler"));
        // The second row's surname and the third row's class are far too long.
        const QString lang = QString(100, QLatin1Char('x'));
        for (QSqlRecord &r : z) {
            // Makes a value far too long by adding 100 letters: "Berg" becomes 104 characters and
            // "5a" becomes 102. The start stays readable, so the row can still be recognised. A
            // column the record does not have is passed over.
            const auto setzen = [&](const char *spalte, const QString &wert) {
                if (r.indexOf(QLatin1String(spalte)) >= 0)
                    r.setValue(QLatin1String(spalte), wert + lang);
            };
            // The plain column belongs to the pupil and the one with "ZG_" to the card. Berg's
            // name is lengthened in both, Cramer's class only on the card. The second comparison
            // below reads the name again, but the lengthened "Berg" cannot match "Cramer".
            if (r.value(QStringLiteral("ZG_Name")).toString() == QLatin1String("Berg")) {
                setzen("Name", QStringLiteral("Berg"));
                setzen("ZG_Name", QStringLiteral("Berg"));
            }
            if (r.value(QStringLiteral("ZG_Name")).toString() == QLatin1String("Cramer"))
                setzen("ZG_Klasse", QStringLiteral("5a"));
        }
        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        const QString log = im.slMessage.join(QLatin1Char('\n'));
        QVERIFY2(s.count(QStringLiteral("Schueler")) == 3, qPrintable(log));
        QCOMPARE(im.AnzInsertZeugnis, 3);
        // The two tables have name columns of different width, 40 for the card and 60 for the
        // pupil. The same text of 104 characters is therefore cut twice, each time to its own
        // column and not to the shorter of the two.
        QCOMPARE(s.value(QStringLiteral("SELECT MAX(LENGTH(Name)) FROM Zeugnisse")).toInt(), 40);
        QCOMPARE(s.value(QStringLiteral("SELECT MAX(LENGTH(Name)) FROM Schueler")).toInt(), 60);
        // Albers and Berg keep "5a". Cramer's class was cut from the long text and no longer
        // equals it, so he is the one missing from the count.
        QCOMPARE(s.value(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Klasse='5a'")).toInt(), 2);
        const QStringList saetze = im.slMessage.filter(QStringLiteral("gekürzt, die dort Platz haben."));
        // Each cut once: the surname for the pupil and for the card, whose column is
        // narrower, the class once for both.
        QVERIFY2(saetze.size() == 3, qPrintable(log));
        QCOMPARE(saetze.filter(QStringLiteral("Spalte \"Name\" wurde auf die 60 Zeichen")).size(), 1);
        QCOMPARE(saetze.filter(QStringLiteral("Spalte \"Name\" wurde auf die 40 Zeichen")).size(), 1);
        QCOMPARE(saetze.filter(QStringLiteral("Spalte \"Klasse\"")).size(), 1);
        QVERIFY2(!log.contains(QLatin1String("too long")), qPrintable(log));
        // Each sentence names the row the chooser shows it in.
        for (const QString &satz : saetze) {
            // The sentence itself tells which child it must be about: the name was made too long
            // for Berg and the class for Cramer.
            const QString wer = satz.contains(QLatin1String("Name")) ? QStringLiteral("Berg") : QStringLiteral("Cramer");
            // The expected row number comes from the record's own ZG_Zeile, which counts from 0,
            // while the chooser counts from 1. The name is compared by its beginning because
            // Berg's was lengthened. If no record fitted, -1 would stay and the search for "Zeile
            // -1:" would fail the test.
            int zeile = -1;
            for (const QSqlRecord &r : std::as_const(z))
                if (r.value(QStringLiteral("ZG_Name")).toString().startsWith(wer))
                    zeile = r.value(QStringLiteral("ZG_Zeile")).toInt() + 1;
            QVERIFY2(satz.contains(QStringLiteral("Zeile %1:").arg(zeile)), qPrintable(satz));
        }
    }

    // Two cards of the same pupil make the row number the only thing that tells them apart, which
    // is what the choice in the window and the import have to agree on.
    void einzelneZeilen_data() { addEngineRows(); }
    void einzelneZeilen()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvx"));
        KV_PUPILS_DB(s);
        // Every pupil of the program has a GUID: it brings the cards home to him.
        const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("5a"),
                                {{QStringLiteral("GUID"), QStringLiteral("{TOM}")}});
        zeugnis(s, tom, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        zeugnis(s, tom, QStringLiteral("2019/2020"), 1, QStringLiteral("5a"));
        TZeugnisdateiAuswahl a;
        a.SchuelerIDs = {tom};
        QCOMPARE(ZeugnisdateiAnzahl(s.db(), a), 2);
        QVERIFY(ZeugnisdateiSchreiben(s.db(), a, pfad, QStringLiteral("k")) == 2);
        const QList<QSqlRecord> z = lesen(pfad, QStringLiteral("k"));
        QCOMPARE(z.size(), 2);
        // Only the cards are deleted. Tom stays, so the import has a pupil to hang the chosen card
        // on and does not need to make one.
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));

        TfrmZeugnisDateiEinlesen w;
        w.Fuellen(z);
        // Auswahl returns the positions of the ticked records as text, counted from 0. After
        // filling, every row is ticked.
        QCOMPARE(w.Auswahl(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        w.btKein->click();
        QVERIFY(w.Auswahl().isEmpty());
        w.btAlle->click();
        // Grid row 1 is the first data row and so record 0. With its tick taken away "1" remains,
        // which shows that the result gives positions in the file and not grid rows.
        w.sgZeugnisse->grid()->setCell(1, TfrmZeugnisDateiEinlesen::SpM, QStringLiteral("0"));
        QCOMPARE(w.Auswahl(), QStringList{QStringLiteral("1")});

        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, {1});
        QCOMPARE(im.AnzInsertZeugnis, 1);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), 1);
        // The half-year expected is taken from the second record itself. The test therefore does
        // not depend on the order in which the two cards were written to the file.
        const QString zeile2 = z.at(1).value(QStringLiteral("ZG_Halbjahr")).toString();
        QCOMPARE(s.value(QStringLiteral("SELECT Halbjahr FROM Zeugnisse")).toString(), zeile2);

        // A row without a document has no preview.
        TfrmZeugnisDateiEinlesen leer;
        leer.Fuellen({});
        // Even without records the grid keeps two rows, the headings and one blank row. The
        // preview has to cope with that blank row being there and answer false.
        QCOMPARE(leer.sgZeugnisse->grid()->gridRows(), 2);
        QVERIFY(!leer.Vorschau());
    }

    // One number names one child: a row of another child under Ben's number
    // (or under his number with another birth date or GUID) puts nothing on
    // Ben and makes nobody; both are named. Anna's cards come in.
    void eineNummerZweiKinder_data()
    {
        // The first three cases turn the row into another child, each by one feature. The last one
        // only swaps the first names and has to be taken as the same child.
        addEngineRows({QStringLiteral("Name"), QStringLiteral("Geburtsdatum"), QStringLiteral("GUID"),
                       QStringLiteral("Namensteile vertauscht")});
    }
    void eineNummerZweiKinder()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("f.kvx"));
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben Luca"), QStringLiteral("5a"),
                                {{QStringLiteral("GUID"), QStringLiteral("{BEN}")},
                                 {QStringLiteral("Geburtsdatum"), QDate(2012, 2, 2)}});
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                                 {{QStringLiteral("GUID"), QStringLiteral("{ANNA}")},
                                  {QStringLiteral("Geburtsdatum"), QDate(2012, 3, 3)}});
        // Ben has two cards and Anna one. Two rows under Ben's number are needed for them to
        // contradict each other, and Anna shows that the refusal stays with the number concerned.
        zeugnis(s, ben, QStringLiteral("2019/2020"), 1, QStringLiteral("5a"));
        zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        zeugnis(s, anna, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        TZeugnisdateiAuswahl a;
        a.SchuelerIDs = {ben, anna};
        QCOMPARE(ZeugnisdateiSchreiben(s.db(), a, pfad, QStringLiteral("k")), 3);
        QList<QSqlRecord> z = lesen(pfad, QStringLiteral("k"));
        QCOMPARE(z.size(), 3);
        // The pupils stay and only the cards go, so Ben and Anna can be found again. A pupil count
        // other than 2 at the end would mean that the changed row had made somebody.
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        // Ben's second card, changed as the case says.
        QSqlRecord *zweite = nullptr;
        // The row is found by pupil number and half-year, not by its position. `zweite` points
        // into `z`, so no record may be added to or removed from the list while the pointer is in
        // use.
        for (QSqlRecord &r : z)
            if (r.value(QStringLiteral("ID")).toInt() == ben && r.value(QStringLiteral("ZG_Halbjahr")).toInt() == 2)
                zweite = &r;
        QVERIFY(zweite);
        // A value is written to the pupil's column and to the card's copy with "ZG_", as far as
        // the record has them, so that the row contradicts Ben's other row and not itself.
        const auto setzen = [&](const char *spalte, const QVariant &v) {
            for (const QString &c : {QString::fromLatin1(spalte), QStringLiteral("ZG_") + QLatin1String(spalte)})
                if (zweite->indexOf(c) >= 0)
                    zweite->setValue(c, v);
        };
        bool anders = true;
        if (fall == QLatin1String("Name")) {
            setzen("Name", QStringLiteral("Neu"));
            setzen("Vorname", QStringLiteral("Dora"));
        } else if (fall == QLatin1String("Geburtsdatum")) {
            setzen("Geburtsdatum", QDate(2013, 4, 4));
        } else if (fall == QLatin1String("GUID")) {
            // The GUID is set directly and not through `setzen`, so that only the plain GUID
            // column changes and a column with "ZG_" in front is left as it was.
            zweite->setValue(QStringLiteral("GUID"), QStringLiteral("{ANDERS}"));
        } else {
            // The same name, its parts in another order: the same child.
            setzen("Vorname", QStringLiteral("Luca Ben"));
            anders = false;
        }
        TZeugnisdateiImport im(s.db());
        im.Einlesen(z, alle(z));
        const QString log = im.slMessage.join(QLatin1Char('\n'));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 2);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:S"), {{QStringLiteral("S"), anna}}), 1);
        // When the rows contradict each other, Ben's first card is refused too, although nothing
        // in it was changed: under a number that names two children neither row can be trusted to
        // be his. With swapped first names both cards come in.
        QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID=:S"), {{QStringLiteral("S"), ben}}),
                 anders ? 0 : 2);
        if (anders) {
            QVERIFY2(log.contains(QStringLiteral("Schüler nicht eingelesen: unter derselben Schüler-Nummer %1 stehen in "
                                                 "der Datei Brandt, Ben Luca (geb. 02.02.2012) und ")
                                      .arg(ben)),
                     qPrintable(log));
            // Both rows under Ben's number count as refused, not just the changed one, which
            // agrees with the zero cards he has in these cases.
            QCOMPARE(im.AnzNichtVorhanden, 2);
        }
    }

    // Report cards for the next school: every year of the chosen pupils, the
    // extras beside them, everything encrypted; the choices offered again.
    // The proposed name of the file for other schools is a plain file name, whatever
    // the class is called (quotes, wildcards, a bar, a right-to-left mark).
    void fuerAndereSchulenDateiname_data() { addEngineRows(); }
    void fuerAndereSchulenDateiname()
    {
        KV_PUPILS_DB(s);
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        // The class holds characters that do not belong in a file name: a quote, an asterisk, a
        // bar and U+202E, which makes the text after it show from right to left. With that last
        // one left in, the end of the name would be displayed differently from what it is.
        const QString klasse = QStringLiteral("5\"a*|") + QChar(0x202E) + QStringLiteral("xvk.exe");
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), klasse);
        zeugnis(s, anna, QStringLiteral("2019/2020"), 2, klasse);
        TfrmExportZeugnisseSchueler w(s.db());
        w.Vorbereiten(QString());
        w.cbKlassen->setCurrentText(klasse);
        presenter().answerDialog([](QDialog *d) {
            auto *c = qobject_cast<TfrmZeugnisDateiSpeichern *>(d);
            // If another dialog opens than the one meant, -1 is returned before its fields are
            // touched, and the export does not go through as expected. The cast also gives access
            // to the window's own fields.
            if (!c)
                return -1;
            c->eDateikennwort->setText(QStringLiteral("geheim"));
            c->eDateikennwortWiederholung->setText(QStringLiteral("geheim"));
            // The window's button is clicked and its result handed on, instead of simply returning
            // Accepted. The window's own handling of the password pair runs that way.
            c->btWeiter->click();
            return c->result();
        });
        presenter().answerFile(QString());
        QVERIFY(!w.WriteReportCardFileForSchools());
        const QString vorschlag = QFileInfo(presenter().shown(Shown::SaveFile).last().title).fileName();
        // The quote, the asterisk, the bar and the direction mark are dropped without a
        // substitute, which leaves "5axvk.exe". The ending ".kvx" is added after it, so the file
        // does not end in the ".exe" of the class name.
        QCOMPARE(vorschlag, QStringLiteral("KV7_S2019-2_5axvk.exe.kvx"));
    }

    void fuerAndereSchulen_data() { addEngineRows(); }
    void fuerAndereSchulen()
    {
        KV_PUPILS_DB(s);
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        // Here the mark is set on the pupil and not on a card, unlike in the test of the class
        // window. This window's "<M>" goes by the pupil's mark, as the last step of the test shows
        // by taking it away.
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"),
                                 {{QStringLiteral("M"), true},
                                  {QStringLiteral("Abgangdatum"), QDate(2020, 7, 15)},
                                  {QStringLiteral("Abgangschule"), QStringLiteral("Gymnasium Nord")}});
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"));
        zeugnis(s, anna, QStringLiteral("2018/2019"), 2, QStringLiteral("3a"));
        zeugnis(s, anna, QStringLiteral("2019/2020"), 2, QStringLiteral("4a"));
        zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("4a"));
        // A form of the school's own is placed under the template folder, so that the choice to
        // send the forms along has something to pack. The file is closed before the export, so
        // that its bytes have reached the disk.
        const QString formulare = gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare/Grundschule");
        QVERIFY(QDir().mkpath(formulare));
        QFile form(formulare + QStringLiteral("/Eigenes.kvz"));
        QVERIFY(form.open(QIODevice::WriteOnly));
        form.write("Formular");
        form.close();

        TfrmExportZeugnisseSchueler w(s.db());
        w.Vorbereiten(QString());
        // The list has 4a but not 3a, although Anna has a card from 3a: this window goes by the
        // class the pupils are in now. The class window, in contrast, lists the classes of the
        // cards.
        QCOMPARE(eintraege(w.cbKlassen),
                 (QStringList{QStringLiteral("<M>"), QStringLiteral("<alle>"), QStringLiteral("4a")}));
        QCOMPARE(eintraege(w.cbAbgangsdatum), (QStringList{QStringLiteral("<alle>"), QStringLiteral("15.07.2020")}));
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("Klasse <M>:   2 Zeugnisse"));
        w.cbKlassen->setCurrentText(QStringLiteral("4a"));
        // The class chooses the pupils and then all their cards count, whatever class these are
        // from: Anna's from 3a and 4a and Ben's one make 3. The leaving date chosen next belongs
        // to Anna alone and leaves her 2.
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("Klasse 4a:   3 Zeugnisse"));
        w.cbAbgangsdatum->setCurrentIndex(1);
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("Klasse 4a:   2 Zeugnisse"));
        w.cbAbgangsschule->setCurrentText(QStringLiteral("<alle>"));
        w.cbKlassen->setCurrentText(QStringLiteral("<M>"));

        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("anna.kvx"));
        QStringList zeilen;
        bool verdeckt = false;
        presenter().answerDialog([&zeilen, &verdeckt](QDialog *d) {
            auto *c = qobject_cast<TfrmZeugnisDateiSpeichern *>(d);
            if (!c)
                return -1;
            ui::StringGridModel *g = c->sgZeugnisse->grid();
            for (int r = 1; r < g->gridRows(); ++r)
                zeilen << g->cell(r, TfrmZeugnisDateiEinlesen::SpName) + QLatin1Char('|') +
                              g->cell(r, TfrmZeugnisDateiEinlesen::SpZeugnis);
            // The echo mode is noted while the dialog is open and checked after the export,
            // because the dialog may no longer exist by then.
            verdeckt = c->eDateikennwort->echoMode() == QLineEdit::Password;
            c->eDateikennwort->setText(QStringLiteral("geheim"));
            c->eDateikennwortWiederholung->setText(QStringLiteral("geheim"));
            c->cbSchuldaten->setChecked(true);
            c->cbFormulare->setChecked(true);
            c->btWeiter->click();
            return c->result();
        });
        presenter().answerFile(pfad);
        QVERIFY(w.WriteReportCardFileForSchools());
        QVERIFY(verdeckt);
        QCOMPARE(zeilen, (QStringList{QStringLiteral("Albers, Anna|2018/2019   2. HJ   Kl. 3a"),
                                      QStringLiteral("Albers, Anna|2019/2020   2. HJ   Kl. 4a")}));
        // The year and half in the name are those set for the school, while the file also holds a
        // card from the year before. "<M>" becomes a plain "M" in this window, where the class
        // window writes "[M]".
        QVERIFY(presenter().shown(Shown::SaveFile).last().title.endsWith(QStringLiteral("/KV7_S2019-2_M.kvx")));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisdatei gespeichert"));
        {
            formats::ZipReader zip;
            QVERIFY(zip.open(pfad));
            QStringList namen;
            for (const formats::ZipEntry &e : zip.entries()) {
                namen << e.name;
                // Each file in the archive has to be encrypted, the extras as much as the table.
                // Entries for folders are excused, as they have no content to encrypt.
                QVERIFY2(e.encrypted || e.isDir, qPrintable(e.name));
            }
            QVERIFY(namen.contains(QStringLiteral("KVX_Zeugnisse.db")));
            QVERIFY(namen.contains(QStringLiteral("Schuldaten.xml")));
            QVERIFY(namen.contains(QStringLiteral("Eigene Zeugnisformulare/Grundschule/Eigenes.kvz")));
            // The text modules were the one extra not ticked, so their file must be missing. This
            // shows that the ticks decide what is packed, and not merely what happens to be there.
            QVERIFY(!namen.contains(QStringLiteral("textbausteine.tbs")));
        }
        // The school record was written for the file only.
        QVERIFY(!QFileInfo::exists(dmData->GetDBDir() + QStringLiteral("/Schuldaten.xml")));
        const QList<QSqlRecord> z = lesen(pfad, QStringLiteral("geheim"));
        QCOMPARE(z.size(), 2);
        // Both rows carry the same pupil ID, so a reader can see that the cards of two years
        // belong to one child.
        QCOMPARE(z.at(0).value(QStringLiteral("ID")), z.at(1).value(QStringLiteral("ID")));

        // The next export offers the same password and extras; cancelled, nothing is written.
        bool vorbelegt = false;
        presenter().answerDialog([&vorbelegt](QDialog *d) {
            auto *c = qobject_cast<TfrmZeugnisDateiSpeichern *>(d);
            vorbelegt = c->eDateikennwort->text() == QLatin1String("geheim") && c->cbSchuldaten->isChecked() &&
                        c->cbFormulare->isChecked() && !c->cbTextbausteine->isChecked();
            return int(QDialog::Rejected);
        });
        QVERIFY(!w.WriteReportCardFileForSchools());
        QVERIFY(vorbelegt);

        // No marked pupil: nothing to export.
        s.db().exec(QStringLiteral("UPDATE Schueler SET M=:m"), {{QStringLiteral("m"), false}});
        QCOMPARE(w.AnzahlZeigen(), 0);
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("Klasse <M>:   0 Zeugnisse"));
        QVERIFY(!w.btSave->isEnabled());
    }

    // Files that are no report-card files: the box, the database untouched.
    void ungueltigeDateien_data()
    {
        QTest::addColumn<QString>("art");
        QTest::newRow("kein ZIP") << QStringLiteral("text");
        QTest::newRow("fremder Kommentar, verschlüsselt") << QStringLiteral("kommentar");
        QTest::newRow("ohne Tabelle") << QStringLiteral("ohneTabelle");
        QTest::newRow("Eintrag mit Pfad") << QStringLiteral("pfad");
        QTest::newRow("Tabelle kaputt") << QStringLiteral("kaputt");
        QTest::newRow("Trigger in der Datei") << QStringLiteral("trigger");
    }
    void ungueltigeDateien()
    {
        QFETCH(QString, art);
        CaseFolder f;
        const QString pfad = f.file(QStringLiteral("x.kvx"));
        bool gefragt = false;
        if (art == QLatin1String("text")) {
            f.write(QStringLiteral("x.kvx"), "kein Archiv");
        } else {
            // Only the opening words of an SQLite file with no database behind them. This is the
            // content of all the archives here except the one for the trigger case, which gets a
            // real database.
            QByteArray tabelle = "SQLite format 3";
            // A database that opens and has the expected table, plus another table with a trigger
            // on it. It must be refused although its report-card table has nothing wrong with it.
            // The connection is closed at the end of the inner block, before the file's bytes are
            // read.
            if (art == QLatin1String("trigger")) {
                const QString db = f.file(QStringLiteral("t.db"));
                {
                    auto c = db::Connection::openPlainFile(db);
                    c->exec(QStringLiteral("CREATE TABLE KVX_Zeugnisse (ZG_Schuljahr TEXT, ZG_Halbjahr INTEGER, "
                                           "ID INTEGER, Name TEXT, Vorname TEXT)"));
                    c->exec(QStringLiteral("CREATE TABLE Anders (x)"));
                    // One statement: the script splitter would cut the trigger body at its ";".
                    c->exec(QStringLiteral("CREATE TRIGGER t AFTER INSERT ON Anders BEGIN SELECT 1; END"));
                }
                QFile in(db);
                QVERIFY(in.open(QIODevice::ReadOnly));
                tabelle = in.readAll();
            }
            formats::ZipWriter w;
            QVERIFY(w.create(pfad));
            // One thing is off in each case: here the archive's comment, below the name or folder
            // of the entry, or else the content. The password is set before the entry is added, so
            // that the entry is encrypted.
            w.setComment(art == QLatin1String("kommentar") ? QStringLiteral("X") : QStringLiteral("KVX_Zeugnisse"));
            w.setPassword(QStringLiteral("k"));
            const QString eintrag = art == QLatin1String("ohneTabelle") ? QStringLiteral("andere.db")
                                    : art == QLatin1String("pfad")      ? QStringLiteral("x/KVX_Zeugnisse.db")
                                                                        : QStringLiteral("KVX_Zeugnisse.db");
            QVERIFY(w.addData(eintrag, tabelle));
            QVERIFY(w.close());
        }
        QString fehler;
        const auto z = ZeugnisdateiLesen(
            pfad,
            [&gefragt]() -> std::optional<QString> {
                gefragt = true;
                return QStringLiteral("k");
            },
            &fehler);
        QVERIFY(!z);
        QCOMPARE(fehler, kUngueltig);
        // An encrypted archive asks for the password first, whatever its comment.
        QCOMPARE(gefragt, art != QLatin1String("text"));
    }

    // A sound file while the temporary folder is full: the message says so, and
    // not that the file or its password were wrong.
    void volleTempOrdner()
    {
        kvtest::KleinerDatentraeger klein(96);
        // Where the small disk cannot be set up the test is skipped and not failed, since this
        // depends on the rights of the machine it runs on.
        if (!klein.ok())
            QSKIP("needs a small disk of its own (mounting a memory file system)");
        CaseFolder f;
        const QString pfad = f.file(QStringLiteral("gross.kvx"));
        {
            const QString db = f.file(QStringLiteral("t.db"));
            {
                auto c = db::Connection::openPlainFile(db);
                c->exec(QStringLiteral("CREATE TABLE KVX_Zeugnisse (ZG_Schuljahr TEXT, ZG_Halbjahr INTEGER, "
                                       "ID INTEGER, Name TEXT, Vorname TEXT, Zeugnisdaten BLOB)"));
                // Four documents of 60000 bytes make 240000 bytes before anything else, enough for
                // unpacking to run out of room on the small disk. Each is filled with a letter of
                // its own, from "a" to "d".
                for (int i = 0; i < 4; ++i)
                    c->exec(QStringLiteral("INSERT INTO KVX_Zeugnisse VALUES ('2019/2020', 2, :I, 'Meier', 'Tom', :D)"),
                            {{QStringLiteral("I"), i}, {QStringLiteral("D"), QByteArray(60000, char('a' + i))}});
            }
            QFile in(db);
            QVERIFY(in.open(QIODevice::ReadOnly));
            formats::ZipWriter w;
            QVERIFY(w.create(pfad));
            w.setComment(QStringLiteral("KVX_Zeugnisse"));
            w.setPassword(QStringLiteral("k"));
            QVERIFY(w.addData(QStringLiteral("KVX_Zeugnisse.db"), in.readAll()));
            QVERIFY(w.close());
        }
        QCOMPARE(lesen(pfad, QStringLiteral("k")).size(), 4);  // sound while there is room
        // Qt takes the temporary folder from TMPDIR on Unix systems, so pointing it at the small
        // disk moves the unpacking there. The old value is kept to be put back.
        const QByteArray tmpVorher = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(klein.path()));
        QString fehler;
        const auto z = ZeugnisdateiLesen(pfad, [] { return std::optional<QString>(QStringLiteral("k")); }, &fehler);
        // The variable is restored before any check, since a failed check leaves the function at
        // once and later tests would go on working on the small disk. An unset variable is removed
        // again and not set to an empty text.
        if (tmpVorher.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpVorher);
        QVERIFY(!z);
        QVERIFY2(fehler.contains(QStringLiteral("nicht genug Platz frei")), qPrintable(fehler));
        QVERIFY(fehler.contains(QDir::toNativeSeparators(klein.path())));
        QVERIFY(fehler != kUngueltig);
    }

    // Older versions: recognised by their comment and refused with a message;
    // a cancelled password prompt ends a read without any box.
    void aeltereVersionenUndAbbruch_data() { addEngineRows(); }
    void aeltereVersionenUndAbbruch()
    {
        KV_PUPILS_DB(s);
        CaseFolder f;
        // Builds a small archive without a password, with the given file name and comment. The
        // content is of no interest, because older files are to be recognised without reading it.
        auto archiv = [&f](const QString &name, const QString &kommentar) {
            formats::ZipWriter w;
            w.create(f.file(name));
            w.setComment(kommentar);
            w.addData(QStringLiteral("a.dat"), "x");
            w.close();
            return f.file(name);
        };
        TfrmDatenaustauschKlassendatei w(s.db());
        w.Vorbereiten(QStringLiteral("2019/2020"), 1, QString());
        struct Fall {
            QString datei;
            bool erkannt;
        };
        // The file's ending and the comment have to agree: ".kv6" with "KV6_Zeugnisse" is known as
        // an older version, but ".kv6" with the comment of KV5 is not. The last entry is no
        // archive at all and so has no comment to go by.
        const QList<Fall> faelle = {{archiv(QStringLiteral("a.kv6"), QStringLiteral("KV6_Zeugnisse")), true},
                                    {archiv(QStringLiteral("b.kv5"), QStringLiteral("KV5_Zeugnisse")), true},
                                    {archiv(QStringLiteral("c.kv6"), QStringLiteral("KV5_Zeugnisse")), false},
                                    {f.write(QStringLiteral("d.kv6"), "kein Archiv"), false}};
        for (const Fall &fall : faelle) {
            presenter().answerFile(fall.datei);
            QVERIFY(!w.btImportClick());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Einlesen nicht möglich"));
            // Both sides are truth values: a known older version must give some other text than
            // the general one, and an unknown file must give exactly the general one.
            QCOMPARE(presenter().last().content == kUngueltig, !fall.erkannt);
            // The buttons have to be usable again after every refusal. The loop needs this as
            // well, since it goes through all four files in the same window.
            QVERIFY(w.btImportZeugnisdatei->isEnabled() && w.btClose->isEnabled());
        }
        QCOMPARE(s.count(QStringLiteral("Schueler")), 0);

        // This file carries the right comment and is encrypted, so the read gets as far as the
        // password prompt. Its content is no database, but cancelling comes before anyone looks at
        // that.
        formats::ZipWriter zw;
        QVERIFY(zw.create(f.file(QStringLiteral("e.kvx"))));
        zw.setComment(QStringLiteral("KVX_Zeugnisse"));
        zw.setPassword(QStringLiteral("k"));
        zw.addData(QStringLiteral("KVX_Zeugnisse.db"), "x");
        QVERIFY(zw.close());
        // The messages are counted before and after, because the last message is still the one
        // from the loop and would not show whether a new one had come.
        const int vorher = presenter().messageCount();
        presenter().answerFile(f.file(QStringLiteral("e.kvx")));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!w.btImportClick());
        QCOMPARE(presenter().messageCount(), vorher);
    }

    // Damaged report-card files: no crash, no rows, or rows that merge without harm.
    void beschaedigteDateien_data() { addEngineRows(); }
    void beschaedigteDateien()
    {
        KV_PUPILS_DB(s);
        const int tom = s.pupil(QStringLiteral("Meier"), QStringLiteral("Tom"), QStringLiteral("5a"));
        zeugnis(s, tom, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"));
        CaseFolder f;
        const QString seed = f.file(QStringLiteral("seed.kvx"));
        QCOMPARE(schreiben(s, seed, QString()), QString());
        QFile in(seed);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // The seed was written from this school, which is then emptied. A damaged file that can
        // still be read therefore has to insert its pupil at first and is not simply matched to
        // the one it came from.
        s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        s.db().exec(QStringLiteral("DELETE FROM Schueler"));
        // The list gives the mutator pieces that mean something in these files, such as the marks
        // of ZIP records, the archive's comment and the opening words of SQLite, so that the
        // changes also reach deeper than a first look at the file.
        Mutator mutator(in.readAll(), {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "KVX_Zeugnisse", "SQLite format 3",
                                       QByteArray("\xff\xff\xff\xff", 4)});
        Watchdog watchdog(std::chrono::seconds(60));
        const QString ziel = f.file(QStringLiteral("m.kvx"));
        // Each round overwrites the same file, and Truncate keeps a shorter variant from ending in
        // the remains of the one before. The watchdog is armed with the number of the round, so
        // that a hang can be traced to the variant that caused it.
        for (int i = 0; i < 120; ++i) {
            QFile out(ziel);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(mutator.next());
            out.close();
            watchdog.arm(QStringLiteral("report-card file mutation %1").arg(i));
            QString fehler;
            const auto z = ZeugnisdateiLesen(ziel, [] { return std::optional<QString>(QString()); }, &fehler);
            // The school is not emptied between rounds, so a pupil or card from an earlier one may
            // be found again and be updated instead of inserted. Which counter goes up is
            // therefore left open, and only the sum is compared with the number of rows.
            if (z) {
                TZeugnisdateiImport im(s.db());
                im.Einlesen(*z, alle(*z));
                // Every row is counted once, a card refused for an uncertain pupil too.
                QCOMPARE(im.AnzInsertZeugnis + im.AnzEditZeugnis + im.AnzGesperrt + im.AnzFehler + im.AnzNichtVorhanden,
                         int(z->size()));
            } else {
                // A variant that cannot be read must end in the general message. Any other text
                // would mean that the damage had been taken for something else, such as a full
                // disk.
                QCOMPARE(fehler, kUngueltig);
            }
            watchdog.disarm();
        }
    }
};

// The generated file is included after this line because the class with Q_OBJECT is defined in
// this source file and not in a header; the moc code needs the full class before it.
KV_TEST_MAIN(TestZeugnisdatei)
#include "tst_zeugnisdatei.moc"
