// The pupil photo import: file names read, files listed, pictures stored
// small, and a folder run twice through the window on both engines.

#include "core/ZLEinstellungen.h"
#include "exchange/ZLFotoImport.h"
#include "exchange/fImportFotosSchueler.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Writes a half-transparent test picture with a text entry, in the given format whatever the
// file's suffix says. A failed QVERIFY here leaves only this helper: the test is marked as failed,
// but the calling function runs on.
void bild(const QString &pfad, int breite, int hoehe, const char *format)
{
    QImage b(breite, hoehe, QImage::Format_ARGB32);
    b.fill(QColor(200, 30, 30, 128));
    b.setText(QStringLiteral("Kamera"), QStringLiteral("GEHEIM-123"));
    QVERIFY(b.save(pfad, format));
}

// Writes raw bytes under any name, which makes it possible to have a file with a picture's suffix
// and no picture in it. QFile closes the file when it goes out of scope, so the content is on disk
// once this returns.
void datei(const QString &pfad, const QByteArray &inhalt)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// Copies the list's texts from top to bottom, so one comparison checks wording, number and order
// of the lines together.
QStringList zeilen(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// One file name tried against the fixed set of pupils that matching() creates. The tag is both the
// row's name and the key by which matching() finds the case again, so it has to be unique: with a
// duplicate, the last one would win.
struct Fall {
    QString tag;
    QString datei;
    QString erwartet; // "Name, Vorname" of the pupil who got the picture, or the reason
};
// The list is static, so matching() can keep a pointer to an element after its loop. The expected
// reasons are compared as whole strings; a changed word in the import's message has to be changed
// here as well. The dates in the names depend on the pupils set up in matching(): 05052015 is one
// digit away from Anna's 05.05.2016, while 07072014 differs in day, month and year.
const QList<Fall> &matchingFaelle()
{
    static const QList<Fall> f{
        {QStringLiteral("two first names and date"), QStringLiteral("Meier_Anna Lena_01022015.jpg"),
         QStringLiteral("Meier, Anna Lena")},
        // Anna Lena's date with her call name may be she: named, not guessed.
        {QStringLiteral("call name, her date"), QStringLiteral("Meier_Anna_01022015.jpg"),
         QStringLiteral("Schüler nicht eingelesen: vielleicht Meier, Anna Lena (3b, geb. 01.02.2015) – bitte prüfen; ist "
                        "es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei geschrieben wurde, so "
                        "schreiben wie hier und die Datei noch einmal einlesen; ist es ein anderes Kind, bitte im "
                        "Schülerfenster mit „Neu“ anlegen und noch einmal einlesen")},
        // A namesake whose date is one typing slip away may be she; one of
        // another age is another child, and the photo goes to nobody.
        {QStringLiteral("namesake with other date"), QStringLiteral("Meier_Anna_07072014.jpg"),
         QStringLiteral("kein passender Schüler")},
        {QStringLiteral("namesake, date one slip apart"), QStringLiteral("Meier_Anna_05052015.jpg"),
         QStringLiteral("Schüler nicht eingelesen: vielleicht Meier, Anna (1a, geb. 05.05.2016) – bitte prüfen; ist es "
                        "dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei geschrieben wurde, so "
                        "schreiben wie hier und die Datei noch einmal einlesen; ist es ein anderes Kind, bitte im "
                        "Schülerfenster mit „Neu“ anlegen und noch einmal einlesen")},
        {QStringLiteral("name only"), QStringLiteral("meier anna.jpg"), QStringLiteral("Meier, Anna")},
        {QStringLiteral("impossible date"), QStringLiteral("Meier_Anna_31022016.jpg"),
         QStringLiteral("Geburtsdatum im Dateinamen ungültig")},
        {QStringLiteral("decomposed"), QStringLiteral("Müller_Jö_03032015.jpg").normalized(QString::NormalizationForm_D),
         QStringLiteral("Müller, Jö")},
        {QStringLiteral("upper case"), QStringLiteral("MÜLLER_JÖ.png"), QStringLiteral("Müller, Jö")},
        {QStringLiteral("locked pupil"), QStringLiteral("Zu_Tim_05052015.jpg"), QStringLiteral("Schüler gesperrt")},
        {QStringLiteral("left the school"), QStringLiteral("Weg_Ole.jpg"), QStringLiteral("Weg, Ole")},
    };
    return f;
}

} // namespace

// QtTest runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of its namesake. As the class with Q_OBJECT stands in a .cpp file, the moc output has to be
// included at the end.
class TestFotoImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test row. It fails a row that left problems with the
    // presenter, then empties the presenter so that messages and prepared answers do not reach the
    // next row.
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    // Eight digits are read as day, month, year: 01022010 gives 1 February 2010. The surname ends
    // at the first separator, so "St. Clair_Jo" splits into "St." and "Clair Jo". Digits that form
    // no date still leave the first name, as with 2010 or 01132010, whereas letters such as
    // "abcdefgh" stay part of it.
    void fileName_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<QDate>("datum");
        QTest::newRow("with date") << "Muster_Max_01022010.jpg" << "Muster" << "Max" << QDate(2010, 2, 1);
        QTest::newRow("blank, lower case") << "muster max.png" << "muster" << "max" << QDate();
        QTest::newRow("comma and blank") << "Muster, Max.jpg" << "Muster" << "Max" << QDate();
        QTest::newRow("runs of blanks") << "Muster ,  Max_ 01022010.jpeg" << "Muster" << "Max" << QDate(2010, 2, 1);
        QTest::newRow("year alone") << "Muster_Max_2010.jpg" << "Muster" << "Max" << QDate();
        QTest::newRow("month 13") << "Muster_Max_01132010.jpg" << "Muster" << "Max" << QDate();
        QTest::newRow("letters") << "Muster_Max_abcdefgh.jpg" << "Muster" << "Max abcdefgh" << QDate();
        QTest::newRow("surname only") << "Muster.jpg" << "Muster" << "" << QDate();
        QTest::newRow("dots in the name") << "St. Clair_Jo.png" << "St." << "Clair Jo" << QDate();
        QTest::newRow("two first names") << "Meier_Anna Lena_01022015.jpg" << "Meier" << "Anna Lena" << QDate(2015, 2, 1);
        QTest::newRow("two first names, blanks") << "Meier Anna Lena 01022015.jpg" << "Meier" << "Anna Lena"
                                                 << QDate(2015, 2, 1);
        QTest::newRow("date without separator") << "Meier_Anna01022015.jpg" << "Meier" << "Anna" << QDate(2015, 2, 1);
        QTest::newRow("two first names, no date") << "Meier_Anna_Lena.jpg" << "Meier" << "Anna Lena" << QDate();
    }
    void fileName()
    {
        QFETCH(QString, datei);
        QFETCH(QString, name);
        QFETCH(QString, vorname);
        QFETCH(QDate, datum);
        const TFotoName n = FotoDateiname(datei);
        QCOMPARE(n.Name, name);
        QCOMPARE(n.Vorname, vorname);
        QCOMPARE(n.Geburtsdatum, datum);
        // Only eight digits that are no real date set the flag. The row "year alone" also yields a
        // null date, but must not count as invalid; the import can thus tell a missing date from a
        // wrong one.
        QCOMPARE(n.DatumUngueltig, QByteArray(QTest::currentDataTag()) == "month 13");
    }

    // Which pupil a file's picture reaches, or why none: the whole first name,
    // the date whenever the name holds one, letter case and Unicode form aside,
    // and never a locked pupil.
    void matching_data()
    {
        QStringList faelle;
        for (const Fall &f : matchingFaelle())
            faelle << f.tag;
        // Hands over the tags for the column "fall", which matching() fetches; the test thus runs
        // per engine and case.
        addEngineRows(faelle);
    }
    void matching()
    {
        QFETCH(QString, fall);
        KV_PUPILS_DB(s);
        const Fall *f = nullptr;
        // Looks the case up by its tag, since the row carries only that string. QVERIFY below
        // stops the row if no case has it, before the pointer is used.
        for (const Fall &g : matchingFaelle())
            if (g.tag == fall)
                f = &g;
        QVERIFY(f);
        // Anna and Anna Lena share the surname and the start of the first name, so "meier anna"
        // reaches the right child only if the whole first name is compared.
        s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("1a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2016, 5, 5)}});
        s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna Lena"), QStringLiteral("3b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 2, 1)}});
        s.pupil(QStringLiteral("Müller"), QStringLiteral("Jö"), QStringLiteral("3b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 3)}});
        // Name and date fit the file Zu_Tim_05052015.jpg exactly, so the lock alone can be the
        // reason for refusing it.
        s.pupil(QStringLiteral("Zu"), QStringLiteral("Tim"), QStringLiteral("3b"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 5, 5)}, {QStringLiteral("MLock"), true}});
        // A pupil with a leaving date still gets the picture, and without a birth date the name
        // has to be enough.
        s.pupil(QStringLiteral("Weg"), QStringLiteral("Ole"), QStringLiteral("<AB>"),
                {{QStringLiteral("Abgangdatum"), QDate(2023, 7, 1)}});
        QTemporaryDir dir;
        // The content is JPEG for every case, also for MÜLLER_JÖ.png, which is expected to be
        // stored all the same.
        bild(dir.filePath(f->datei), 30, 40, "JPG");
        TFotoImport imp(s.db(), QStringLiteral("Schueler"));
        QVERIFY(imp.Oeffnen());
        const TFotoImport::Datei e = imp.Importieren(dir.path(), f->datei);
        const bool gespeichert = e.Ergebnis == TFotoImport::Art::Gespeichert;
        // Asks the database who holds a picture instead of relying on the import's own result.
        // Each row starts with no pictures, so at most one pupil should turn up; the count at the
        // end makes sure of it.
        const QString bei = s.value(QStringLiteral("SELECT Name || ', ' || Vorname FROM Schueler WHERE Bild IS NOT NULL"))
                                .toString();
        // One expected text serves both outcomes: a picture stored against expectation shows the
        // pupil's name where the reason should be, and the comparison fails.
        QCOMPARE(gespeichert ? bei : e.Grund, f->erwartet);
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Bild IS NOT NULL")), gespeichert ? 1 : 0);
    }

    // A folder through the window, twice: the right pupils only, namesakes and
    // wrong dates left alone, a broken file listed, the count and the marks.
    void window_data() { addEngineRows(); }
    void window()
    {
        KV_PUPILS_DB(s);
        const int max = s.pupil(QStringLiteral("Muster"), QStringLiteral("Max"), QStringLiteral("4a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2010, 2, 1)}});
        const int lea = s.pupil(QStringLiteral("Berg"), QStringLiteral("Lea"), QStringLiteral("4a"),
                                {{QStringLiteral("Geburtsdatum"), QDate(2011, 3, 3)}});
        // Two pupils with the same name and no birth date: nothing tells them apart, so
        // Zwilling_Ida.jpg must go to neither.
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Ida"), QStringLiteral("3a"));
        s.pupil(QStringLiteral("Zwilling"), QStringLiteral("Ida"), QStringLiteral("3b"));
        const int tom = s.pupil(QStringLiteral("Kaputt"), QStringLiteral("Tom"), QStringLiteral("3a"));
        QTemporaryDir dir;
        bild(dir.filePath(QStringLiteral("Muster_Max_01022010.jpg")), 60, 100, "JPG");
        bild(dir.filePath(QStringLiteral("Muster_Max_02022010.png")), 60, 100, "PNG"); // date does not match
        bild(dir.filePath(QStringLiteral("berg lea.png")), 300, 400, "PNG");
        bild(dir.filePath(QStringLiteral("Berg, Lea.bmp")), 30, 40, "BMP");
        bild(dir.filePath(QStringLiteral("Zwilling_Ida.jpg")), 30, 40, "JPG");
        // Has the name of an existing pupil, so it is the content and not the matching that makes
        // this file fail.
        datei(dir.filePath(QStringLiteral("Kaputt_Tom.jpg")), "kein Bild");

        // Empties the remembered folder before the window is built, so that a path stored by an
        // earlier row, whose temporary directory is gone, plays no part.
        gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("Bilderordner"), QString());
        TfrmImportFotosSchueler w(s.db());
        // The answer has to be registered before execute(), which blocks until the dialog ends;
        // the lambda then plays the user. QVERIFY and QCOMPARE contain a plain return, which does
        // not fit a lambda that returns the dialog's result, hence the small inner lambdas. A
        // failed check leaves only its inner lambda, so the window is still closed with OK.
        presenter().answerDialog([&](QDialog *) {
            [&] {
                QVERIFY(w.btImport->isHidden());
                QVERIFY(w.lbx->isHidden());
            }();
            // Prepared before the click, because the button asks for the folder at once.
            presenter().answerFile(dir.path());
            w.btAuswahlBilderordner->click();
            // The broken file counts too: it is turned down only when it is imported, not when the
            // folder is read.
            [&] { QCOMPARE(w.FFilelist.size(), 6); }();
            [&] { QVERIFY(!w.btImport->isHidden()); }();
            w.btImport->click();
            [&] {
                // Counts stored files, not pupils: both pictures of Lea and one of Max make three,
                // though only two pupils end up with a picture.
                QCOMPARE(w.lbAnzahl->text(), QStringLiteral("3 Bilder importiert"));
                QCOMPARE(zeilen(w.lbx),
                         QStringList({QStringLiteral("Berg, Lea"), QStringLiteral("Berg, Lea !!"),
                                      QStringLiteral("Kaputt_Tom.jpg: nicht gespeichert (Die Datei ist keine lesbare "
                                                     "Bilddatei.)"),
                                      QStringLiteral("Muster, Max 01.02.2010"),
                                      QStringLiteral("Muster_Max_02022010.png: nicht gespeichert (Schüler nicht eingelesen: "
                                                         "vielleicht Muster, Max (4a, geb. 01.02.2010) – bitte prüfen; "
                                                         "ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo "
                                                         "die Datei geschrieben wurde, so schreiben wie hier und die "
                                                         "Datei noch einmal einlesen; ist es ein anderes Kind, bitte im Schülerfenster mit „Neu“ "
                                                         "anlegen und noch einmal einlesen)"),
                                      QStringLiteral("Zwilling_Ida.jpg: nicht gespeichert (Schüler nicht eindeutig: 2 "
                                                     "Schüler dieses Namens, Geburtsdatum fehlt)")}));
                QVERIFY(w.ProgressBar->isHidden());
                QVERIFY(w.dbBild->isHidden());
                QVERIFY(w.btOK->isEnabled());
            }();
            // A second run: the lines of name-only matches are marked.
            w.btImport->click();
            // The count starts anew with each run, while the list grows: 6 and 6 lines make 12.
            // Item 6 is the second run's first line and now carries the mark that item 0 lacked,
            // as Lea already has a picture. Item 9 repeats item 3 without a mark, since the date
            // in the file name confirms Max.
            [&] {
                QCOMPARE(w.FAnzahl, 3);
                QCOMPARE(w.lbx->count(), 12);
                QCOMPARE(w.lbx->item(6)->text(), QStringLiteral("Berg, Lea !!"));
                QCOMPARE(w.lbx->item(9)->text(), QStringLiteral("Muster, Max 01.02.2010"));
            }();
            // Saved after both runs, as a picture in this folder any earlier could have been
            // listed as a seventh file.
            [&] { QVERIFY(w.grab().save(dir.filePath(QStringLiteral("fenster.png")))); }();
            w.btOK->click();
            return w.result();
        });
        QVERIFY(w.execute(QStringLiteral("Schueler")));
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("Bilderordner"), QString()), dir.path());

        // Reads a pupil's stored picture back from the database; without a readable one the result
        // is a null image, which is what the check on Tom relies on.
        auto foto = [&s](int id) {
            QImage b;
            b.loadFromData(s.value(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), id}})
                               .toByteArray(),
                           "JPG");
            return b;
        };
        // The stored height is 200 and the proportions are kept: 60 by 100 doubles to 120 by 200.
        QCOMPARE(foto(max).size(), QSize(120, 200)); // 100 pixels high, scaled up
        QCOMPARE(foto(lea).size(), QSize(150, 200)); // the later file of the two, the bitmap
        QVERIFY(foto(tom).isNull());
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Bild IS NOT NULL")), 2);
    }

    // Escape during a run stops after the current file; the count says so.
    void escapeStops_data() { addEngineRows(); }
    // Calls the window's steps directly, without execute(), in the order they need: first the
    // table, then the folder, then the run.
    void escapeStops()
    {
        KV_PUPILS_DB(s);
        QTemporaryDir dir;
        for (const char *n : {"A", "B", "C"}) {
            s.pupil(QLatin1String(n), QStringLiteral("Kind"), QStringLiteral("1a"));
            bild(dir.filePath(QLatin1String(n) + QStringLiteral("_Kind.png")), 20, 20, "PNG");
        }
        TfrmImportFotosSchueler w(s.db());
        w.Vorbereiten(QStringLiteral("Schueler"));
        w.OrdnerLesen(dir.path());
        // Posted, not sent: the key waits in the event queue until the run handles events, so it
        // arrives during the import and not before it. One of the three files is done by then. The
        // queue takes ownership of the event and deletes it.
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(w.btImportClick(), 1);
        QCOMPARE(w.lbAnzahl->text(), QStringLiteral("1 Bilder importiert"));
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Bild IS NOT NULL")), 1);
        // A stopped run must leave the window usable, so that another one can be started.
        QVERIFY(w.isEnabled() && w.btImport->isEnabled());
    }

    // A table that cannot be opened is said; every file then fails to match.
    void missingTable()
    {
        PupilsDB s;
        TfrmImportFotosSchueler w(s.db());
        // The name holds a second SQL statement. It must fail as a table name with a single
        // message, and the check on the table at the end shows that the second statement was not
        // carried out.
        w.Vorbereiten(QStringLiteral("Schueler; DROP TABLE Schueler"));
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().content, QStringLiteral("Fehler beim Öffnen der Schülertabelle"));
        QVERIFY(s.db().tableExists(QStringLiteral("Schueler")));
    }
};

KV_TEST_MAIN(TestFotoImport)
#include "tst_fotoimport.moc"
