// The USB stick: a copy for class 5a made into a temporary folder (program
// files, settings, the encrypted class database), changed there, and read back
// through the start dialog; every class at once; the refusals.

#include "core/Data.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/fUSBStickProgramm.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "platform/db/Schema.h"
#include "platform/os/VolumeWatcher.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/AnderesKonto.h"
#include "support/CrashedLock.h"
#include "support/FileModes.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTemporaryDir>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace kvtest;

namespace {

os::FakeVolumeWatcher *gFake = nullptr;

int zeugnis(PupilsDB &s, int sid, const QString &schuljahr, int hj, const QString &klasse, const QByteArray &doc)
{
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Geburtsdatum, Schuljahr, Halbjahr, Klasse, "
                       "Formulartyp, Zeugnisdaten) SELECT ID, Name, Vorname, Geburtsdatum, :SJ, :HJ, :K, 'KVZ', :D "
                       "FROM Schueler WHERE ID=:S"),
        {{QStringLiteral("SJ"), schuljahr},
         {QStringLiteral("HJ"), hj},
         {QStringLiteral("K"), klasse},
         {QStringLiteral("D"), doc},
         {QStringLiteral("S"), sid}}));
}

QStringList eintraege(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestUSBStick : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        os::VolumeWatcherFactory() = [] {
            auto w = std::make_unique<os::FakeVolumeWatcher>();
            gFake = w.get();
            return std::unique_ptr<os::VolumeWatcher>(std::move(w));
        };
    }
    void cleanup()
    {
        QCOMPARE(presenter().problems(), QStringList());
        QCOMPARE(presenter().pendingAnswers(), 0);
        presenter().clear();
        ExtraDBPassword.clear();
        ExtraDBPasswordFor.clear();
    }

    // A stick's report card reaches its pupil or nobody: the stick's pupil row
    // knows the birth date, the card's copy does not.
    // a: the pupil was deleted here, a namesake of another birth date has a card
    //    (in another class and level, the dates far apart: another child);
    // b: the pupil and that namesake are both here;
    // c: the pupil is here with the name in other letter case and Unicode form;
    // d: the stick has no birth date, two namesakes are here.
    void namensgleiche_data()
    {
        addEngineRows({QStringLiteral("a gelöscht"), QStringLiteral("b beide da"), QStringLiteral("c Schreibweise"),
                       QStringLiteral("d ohne Datum")});
    }
    void namensgleiche()
    {
        QFETCH(QString, fall);
        const QChar f = fall.at(0);
        KV_PUPILS_DB(s);
        const QString name = QStringLiteral("Öztürk"), vorname = QStringLiteral("Ümit");
        QTemporaryDir dir;
        auto stick = db::Connection::openPlainFile(dir.filePath(QStringLiteral("Schuldaten.db")));
        for (const db::TableDef &t : AllTableDefinitions())
            db::createTable(*stick, t);
        stick->exec(QStringLiteral("INSERT INTO Schueler (ID, Name, Vorname, Geburtsdatum) VALUES (40, :N, :V, :G)"),
                    {{QStringLiteral("N"), name},
                     {QStringLiteral("V"), vorname},
                     {QStringLiteral("G"), f == u'd' ? QVariant() : QVariant(QDate(2015, 3, 1))}});
        stick->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                   "Formulartyp, Zeugnisdaten) VALUES (40, :N, :V, '2019/2020', 2, '5a', 'KVZ', 'Stick')"),
                    {{QStringLiteral("N"), name}, {QStringLiteral("V"), vorname}});
        const QList<QSqlRecord> z = USBStickZeugnisse(*stick);
        QCOMPARE(z.size(), 1);

        const auto [a, vetter] = s.namesakes(f, QStringLiteral("5a"), QStringLiteral("6b"));
        const int zA = a > 0 ? zeugnis(s, a, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"), "eigen") : -1;
        const int zVetter = vetter > 0 ? zeugnis(s, vetter, QStringLiteral("2019/2020"), 2, QStringLiteral("6b"), "eigen") : -1;
        const int schueler = s.count(QStringLiteral("Schueler"));

        TZeugnisdateiImport im(s.db());
        im.USBStick = true;
        im.Einlesen(z, {0});
        const auto daten = [&s](int id) {
            return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), id}})
                .toByteArray();
        };
        const bool erwartetA = f == u'b' || f == u'c';
        QCOMPARE(s.count(QStringLiteral("Schueler")), schueler);
        QCOMPARE(s.count(QStringLiteral("Zeugnisse")), (a > 0 ? 1 : 0) + (vetter > 0 ? 1 : 0));
        if (zVetter > 0)
            QCOMPARE(daten(zVetter), QByteArray("eigen"));
        if (zA > 0)
            QCOMPARE(daten(zA), erwartetA ? QByteArray("Stick") : QByteArray("eigen"));
        QCOMPARE(im.AnzEditZeugnis, erwartetA ? 1 : 0);
        if (f == u'a')
            QCOMPARE(im.slMessage.value(1), QStringLiteral("  - Schüler in eigener Datenbank nicht vorhanden (Schüler "
                                                           "nicht eingelesen: vielleicht Öztürk, Ümit (6b, geb. "
                                                           "06.06.2016) – bitte prüfen; ist es dasselbe Kind, bitte Namen "
                                                           "und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei geschrieben wurde, so "
                                                           "schreiben wie hier und die Datei noch einmal einlesen; ist es "
                                                           "ein anderes Kind, bitte im Schülerfenster mit „Neu“ anlegen "
                                                           "und noch einmal einlesen)"));
        if (f == u'd')
            QCOMPARE(im.slMessage.value(1), QStringLiteral("  - Schüler in eigener Datenbank nicht vorhanden (Schüler "
                                                           "nicht eindeutig: 2 Schüler dieses Namens, Geburtsdatum "
                                                           "fehlt)"));
    }

    void stickHinUndZurueck_data() { addEngineRows(); }
    void stickHinUndZurueck()
    {
        KV_PUPILS_DB(s);
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                                 {{QStringLiteral("Geburtsdatum"), QDate(2009, 3, 1)}});
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
        const int carl = s.pupil(QStringLiteral("Claus"), QStringLiteral("Carl"), QStringLiteral("6b"));
        const int annaJetzt = zeugnis(s, anna, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"), "Anna alt");
        zeugnis(s, anna, QStringLiteral("2018/2019"), 2, QStringLiteral("4a"), "Anna Vorjahr");
        zeugnis(s, ben, QStringLiteral("2019/2020"), 2, QStringLiteral("5a"), "Ben");
        zeugnis(s, carl, QStringLiteral("2019/2020"), 2, QStringLiteral("6b"), "Carl");

        CaseFolder programm;
        const QString exe = programm.write(QStringLiteral("bin/klarventa"), "programm");
        programm.write(QStringLiteral("bin/libkvhilfe.so.1"), "lib");
        programm.write(QStringLiteral("bin/plugins/platforms/libplatt.so"), "plugin");
        programm.write(QStringLiteral("bin/notizen.txt"), "bleibt");
        // The program runs on the stick as it runs here.
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QTemporaryDir stick;

        TfrmUSBStickProgrammExport w(s.db());
        w.FProgrammDatei = exe;
        w.Vorbereiten();
        QCOMPARE(eintraege(w.cbKlasse),
                 (QStringList{QStringLiteral("5a"), QStringLiteral("6b"), QStringLiteral("<Alle Klassen>")}));
        QCOMPARE(w.rbZeugnisseAktuell->text(), QStringLiteral("Zeugnisse SJ 2019/2020"));
        QVERIFY(w.eUSBStickPasswort->echoMode() == QLineEdit::Password);
        QVERIFY(!w.cbProgramm->isEnabled());
        // A stick with pupils' data needs its password.
        QVERIFY(!w.btnOKClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Hinweis Datenschutz"));
        w.eUSBStickPasswort->setText(QStringLiteral("St1ck'\""));
        w.eUSBStickPasswortWiederholung->setText(QStringLiteral("St1ck'\""));
        // A cancelled folder choice writes nothing.
        presenter().answerFile(QString());
        QVERIFY(!w.btnOKClick());
        presenter().answerFile(stick.path());
        QVERIFY(w.btnOKClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("USB-Stick-Programm erstellt"));

        const QString prog = stick.filePath(QStringLiteral("ZLS Klarventa 7"));
        QVERIFY(QFileInfo(prog + QStringLiteral("/klarventa")).isFile());
#ifndef Q_OS_WIN
        QCOMPARE(kvtest::modeOf(prog + QStringLiteral("/klarventa")), 0700);
        QCOMPARE(kvtest::modeOf(prog + QStringLiteral("/libkvhilfe.so.1")), 0600);
#endif
        QVERIFY(QFileInfo(prog + QStringLiteral("/libkvhilfe.so.1")).isFile());
        QVERIFY(QFileInfo(prog + QStringLiteral("/plugins/platforms/libplatt.so")).isFile());
        QVERIFY(!QFileInfo::exists(prog + QStringLiteral("/notizen.txt")));
        QCOMPARE(QSettings(prog + QStringLiteral("/setup.ini"), QSettings::IniFormat).value(QStringLiteral("SETUP/PV")).toInt(),
                 1);
        QCOMPARE(QSettings(prog + QStringLiteral("/klarventa.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("Zeugnis/AVSVStufenFormat"))
                     .toInt(),
                 3);

        // The stick database: class 5a, this year's report cards of class 5a, encrypted.
        const QString dbOrdner = TUSBStickExport::DatenbankOrdner(prog);
        const QString datei = dbOrdner + QStringLiteral("/Schuldaten.db");
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Connection::openFile(datei, db::KeyRequest{{QStringLiteral("falsch")}, {}}, true));
        {
            auto c = db::Connection::openFile(datei, db::KeyRequest{{QStringLiteral("St1ck'\"")}, {}});
            QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 2);
            QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse")).toInt(), 2);
            const db::TableStamp stamp = db::readStamp(*c, QStringLiteral("Zeugnisse"));
            QVERIFY(stamp.valid && stamp.major == 7 && stamp.minor == 5);
            QVERIFY(c->indexExists(QStringLiteral("Zeugnisse_ixSchueler")));
            // The class teacher fills Anna's card and adds one for a new pupil; one of another half-year.
            c->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE SchuelerID=:S"),
                    {{QStringLiteral("D"), QByteArray("Anna fertig")}, {QStringLiteral("S"), anna}});
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Geschlecht, Geburtsdatum, Geburtsort, "
                                   "Schuljahr, Halbjahr, Klasse, Formulartyp, Zeugnisdaten) VALUES (9999, 'Neu', 'Nina', "
                                   "'W', '2009-09-09', 'Celle', '2019/2020', 2, '5a', 'KVZ', 'Nina')"));
            c->exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                   "Formulartyp) VALUES (9998, 'Alt', 'Otto', '2018/2019', 1, '4a', 'KVZ')"));
        }

        // The same place again: refused, nothing written.
        presenter().answerFile(stick.path());
        QVERIFY(!w.btnOKClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("USB-Stick-Programm bereits vorhanden"));

        // At home a second Ben has come: the stick's card still reaches the Ben it
        // left with, whose ID the stick carries.
        s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5b"));
        // Another run of the program: the stick's password is asked.
        ExtraDBPassword.clear();
        ExtraDBPasswordFor.clear();

        TfrmUSBStickProgramm start(s.db());
        presenter().answerFile(stick.path());
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(QStringLiteral("St1ck'\""));
            return int(QDialog::Accepted);
        });
        QStringList haken;
        QString summe;
        QStringList protokoll;
        presenter().answerDialog([&haken](QDialog *d) {
            auto *im = qobject_cast<TfrmUSBStickProgrammImport *>(d);
            ui::StringGridModel *g = im->sgZeugnisse->grid();
            for (int r = 1; r < g->gridRows(); ++r)
                haken << g->cell(r, TfrmZeugnisDateiEinlesen::SpName) + QLatin1Char('=') +
                             g->cell(r, TfrmZeugnisDateiEinlesen::SpM);
            im->btEinlesen->click();
            return int(QDialog::Rejected);
        });
        presenter().answerButton(1);
        presenter().answerDialog([&summe, &protokoll](QDialog *d) {
            summe = d->findChild<QLabel *>(QStringLiteral("lbMeldung"))->text();
            const auto *l = d->findChild<QListWidget *>(QStringLiteral("lbProtokoll"));
            for (int i = 0; i < l->count(); ++i)
                protokoll << l->item(i)->text();
            return int(QDialog::Accepted);
        });
        QVERIFY(start.btEinlesenClick());
        QCOMPARE(haken, (QStringList{QStringLiteral("Albers, Anna=1"), QStringLiteral("Brandt, Ben=1"),
                                     QStringLiteral("Neu, Nina=1"), QStringLiteral("Alt, Otto=0")}));
        QCOMPARE(summe, QStringLiteral("Zeugnisse eingefügt: 1\nZeugnisse aktualisiert: 2"));
        QCOMPARE(protokoll, (QStringList{QStringLiteral("Albers, Anna geb. 01.03.2009:"),
                                         QStringLiteral("  - Zeugnis 2019/2020-2 aktualisiert"),
                                         QStringLiteral("Brandt, Ben geb. 30.12.1899:"),
                                         QStringLiteral("  - Zeugnis 2019/2020-2 aktualisiert"),
                                         QStringLiteral("Neu, Nina geb. 09.09.2009:"),
                                         QStringLiteral("  - Zeugnis 2019/2020-2 neu eingefügt")}));
        QCOMPARE(s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:i"), {{QStringLiteral("i"), annaJetzt}})
                     .toByteArray(),
                 QByteArray("Anna fertig"));
        QCOMPARE(s.value(QStringLiteral("SELECT Geburtsort FROM Schueler WHERE Name='Neu'")).toString(),
                 QStringLiteral("Celle"));
        QCOMPARE(s.value(QStringLiteral("SELECT Geschlecht FROM Schueler WHERE Name='Neu'")).toString(),
                 QStringLiteral("W"));
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Alt'")), 0);

        // A folder without a stick database.
        QTemporaryDir leer;
        presenter().answerFile(leer.path());
        QVERIFY(!start.btEinlesenClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Keine Daten gefunden"));
        QVERIFY(presenter().last().content.startsWith(QStringLiteral("<b>")));

        // Drives: another one only changes the label.
        start.show();
        gFake->arrive(QStringLiteral("/media/stick"));
        QCOMPARE(start.lbUSBDrive->text(), QStringLiteral("Laufwerk /media/stick eingelegt"));
        gFake->remove(QStringLiteral("/media/stick"));
        QCOMPARE(start.lbUSBDrive->text(), QStringLiteral("Laufwerk /media/stick entfernt"));
        QVERIFY(start.isVisible());
    }

    // A stick database that carries a trigger is not read: it would run in the
    // stick's file, and the home school stays as it was.
    // A stick is written under a hidden name and named when complete: one that
    // failed halfway leaves nothing that looks finished, so the next write to that
    // place goes; what an earlier run left unfinished (its mark inside) is replaced;
    // a folder of the user's that only looks alike stays and is named.
    void halbfertigerStick()
    {
        KV_PUPILS_DB(s);
        gSchule->Schuljahr = QStringLiteral("2019/2020");
        gSchule->Halbjahr = 2;
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        CaseFolder programm;
        const QString exe = programm.write(QStringLiteral("bin/klarventa"), "programm");
        QTemporaryDir stick;
        const QString fertig = stick.filePath(QStringLiteral("ZLS Klarventa 7"));
        const QString unfertig = stick.filePath(QStringLiteral(".ZLS Klarventa 7.unfertig"));
        const auto schreiben = [&](const QString &kennwort) {
            TUSBStickExport ex(s.db());
            ex.ProgrammDatei = exe;
            ex.Optionen.Kennwort = kennwort;
            const bool ok = ex.CreateUSBStickProgram(stick.path(), QStringLiteral("5a"));
            return ok ? QString() : ex.Fehler.join(QLatin1Char('\n'));
        };
        // Fails after the program files were written: no password for the pupils' data.
        QVERIFY(!schreiben(QString()).isEmpty());
        QVERIFY(!QFileInfo::exists(fertig));
        QVERIFY(!QFileInfo::exists(unfertig));
        // A run that died left its unfinished copy.
        QVERIFY(makeMarkedFolder(unfertig) && QDir().mkpath(unfertig + QStringLiteral("/Daten")));
        QFile marke(unfertig + QStringLiteral("/.klarventa-unfertig"));
        QVERIFY(marke.open(QIODevice::WriteOnly));
        marke.close();
        QCOMPARE(schreiben(QStringLiteral("St1ck")), QString());
        QVERIFY(QFileInfo(fertig + QStringLiteral("/klarventa")).isFile());
        QVERIFY(QFileInfo(TUSBStickExport::DatenbankOrdner(fertig) + QStringLiteral("/Schuldaten.db")).isFile());
        QVERIFY(!QFileInfo::exists(fertig + QStringLiteral("/.klarventa-unfertig")));
        QVERIFY(!QFileInfo::exists(unfertig));
        QCOMPARE(ExtraDBPasswordFor, TUSBStickExport::DatenbankOrdner(fertig));
        // The user's look-alike without the mark stays.
        QTemporaryDir zweiter;
        const QString fremd = zweiter.filePath(QStringLiteral(".ZLS Klarventa 7.unfertig"));
        QVERIFY(QDir().mkpath(fremd));
        QFile eigenes(fremd + QStringLiteral("/Notizen.txt"));
        QVERIFY(eigenes.open(QIODevice::WriteOnly));
        eigenes.close();
        TUSBStickExport ex(s.db());
        ex.ProgrammDatei = exe;
        ex.Optionen.Kennwort = QStringLiteral("St1ck");
        QVERIFY(!ex.CreateUSBStickProgram(zweiter.path(), QStringLiteral("5a")));
        QVERIFY2(ex.Fehler.join(u' ').contains(QStringLiteral(".ZLS Klarventa 7.unfertig")), qPrintable(ex.Fehler.join(u' ')));
        QVERIFY(QFileInfo::exists(fremd + QStringLiteral("/Notizen.txt")));
    }

    // What stands at the unfinished folder's name goes only when it is the user's own
    // folder that a run of the program left: empty (killed before its mark) or
    // marked by a run that has ended. A folder of the user's renamed to that name
    // is no such folder, whatever stick mark it holds. A run still going on keeps its folder; a link
    // or another account's folder (whose sub-folder leads into the user's private
    // folder) is refused, and the user's files stay.
    void unfertigerOrdnerNurEigener_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("geschrieben");
        QTest::newRow("eigener, vor der Marke abgebrochen") << "leer" << true;
        QTest::newRow("eigener, Lauf beendet") << "beendet" << true;
        QTest::newRow("eigener, Lauf läuft noch") << "laufend" << false;
        QTest::newRow("Ordner des Benutzers mit Marke, umbenannt") << "umbenannt" << false;
        QTest::newRow("Verweis auf den privaten Ordner") << "verweis" << false;
        QTest::newRow("Ordner eines anderen Kontos") << "fremd" << false;
    }
    void unfertigerOrdnerNurEigener()
    {
        QFETCH(QString, fall);
        QFETCH(bool, geschrieben);
        if (fall == QLatin1String("fremd"))
            KV_REQUIRE_ANDERES_KONTO();
        KV_PUPILS_DB(s);
        CaseFolder programm;
        const QString exe = programm.write(QStringLiteral("bin/klarventa"), "programm");
        for (int i = 0; i < 20; ++i)
            QVERIFY(QFileInfo(programm.write(QStringLiteral("privat/Brief %1.txt").arg(i), "Eigene Datei")).isFile());
        const QString privatOrdner = programm.file(QStringLiteral("privat"));
        QTemporaryDir stick;
        const QString fertig = stick.filePath(QStringLiteral("ZLS Klarventa 7"));
        const QString unfertig = stick.filePath(QStringLiteral(".ZLS Klarventa 7.unfertig"));
        const QString marke = unfertig + QStringLiteral("/.klarventa-unfertig");
        if (fall == QLatin1String("leer")) {
            QVERIFY(QDir().mkdir(unfertig));
        } else if (fall == QLatin1String("beendet") || fall == QLatin1String("laufend") ||
                   fall == QLatin1String("umbenannt")) {
            if (fall != QLatin1String("umbenannt"))
                QVERIFY(makeMarkedFolder(unfertig));
            QVERIFY(QDir().mkpath(unfertig + QStringLiteral("/Daten")));
            QVERIFY(os::writePrivateFile(marke, (fall == QLatin1String("laufend") ? os::scratchMark()
                                                                                  : crashedScratchMark())
                                                    .toLatin1()));
        } else if (fall == QLatin1String("verweis")) {
            QVERIFY(QFile::link(privatOrdner, unfertig));
        } else {
            QVERIFY(fremderOrdner(unfertig));
            QVERIFY(fremdeDatei(marke, crashedScratchMark().toLatin1()));
            QVERIFY(fremderVerweis(unfertig + QStringLiteral("/Daten"), privatOrdner));
        }
        TUSBStickExport ex(s.db());
        ex.ProgrammDatei = exe;
        ex.Optionen.Kennwort = QStringLiteral("St1ck");
        QCOMPARE(ex.CreateUSBStickProgram(stick.path(), QStringLiteral("5a")), geschrieben);
        QCOMPARE(QDir(privatOrdner).entryList(QDir::Files).size(), 20);
        if (geschrieben) {
            QVERIFY2(ex.Fehler.isEmpty(), qPrintable(ex.Fehler.join(u'\n')));
            QVERIFY(QFileInfo(fertig + QStringLiteral("/klarventa")).isFile());
            QVERIFY(!QFileInfo::exists(unfertig));
            return;
        }
        QVERIFY2(ex.Fehler.join(u' ').contains(QStringLiteral(".ZLS Klarventa 7.unfertig")),
                 qPrintable(ex.Fehler.join(u' ')));
        QVERIFY(!QFileInfo::exists(fertig));
        QVERIFY(QFileInfo(unfertig).isSymLink() || QFileInfo(marke).isFile());
    }

    // On a stick another account shares (without the sticky bit), that account
    // renames the unfinished folder away the moment it is made and puts a link to
    // a private folder of the user's in its place. Nothing lands in the user's
    // folder (not the settings with the school's database name, not the
    // templates), no finished folder is named, the failure is said, and the folder
    // where it went is left empty.
    void gehaltenerOrdnerWirdNieVerfolgt()
    {
#ifdef Q_OS_WIN
        QSKIP("Unix owners and links");
#else
        KV_REQUIRE_ANDERES_KONTO();
        KV_PUPILS_DB(s);
        const Umask umask;
        CaseFolder programm;
        const QString exe = programm.write(QStringLiteral("bin/klarventa"), "programm");
        for (int i = 0; i < 5; ++i)
            QVERIFY(QFileInfo(programm.write(QStringLiteral("privat/Brief %1.txt").arg(i), "Eigene Datei")).isFile());
        const QString privatOrdner = programm.file(QStringLiteral("privat"));
        const QStringList briefe = QDir(privatOrdner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QTemporaryDir stick;
        QVERIFY(QFile::setPermissions(stick.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const QString weg = stick.filePath(QStringLiteral(".fremd-weg"));
        int getauscht = 0;
        os::setScratchFolderWatcher([&](const QString &ordner) {
            if (QFileInfo(ordner).fileName() != QLatin1String(".ZLS Klarventa 7.unfertig"))
                return;
            QVERIFY(::setegid(AnderesKontoUid) == 0 && ::seteuid(AnderesKontoUid) == 0);
            if (::rename(QFile::encodeName(ordner).constData(), QFile::encodeName(weg).constData()) == 0 &&
                QFile::link(privatOrdner, ordner))
                ++getauscht;
            QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
        });
        const auto ohneWaechter = qScopeGuard([] { os::setScratchFolderWatcher({}); });
        TUSBStickExport ex(s.db());
        ex.ProgrammDatei = exe;
        QVERIFY(!ex.CreateUSBStickProgram(stick.path(), QString()));
        QCOMPARE(getauscht, 1);
        QVERIFY2(ex.Fehler.join(u' ').contains(QStringLiteral("Arbeitsordner")), qPrintable(ex.Fehler.join(u' ')));
        QCOMPARE(QDir(privatOrdner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), briefe);
        QVERIFY(!QFileInfo::exists(stick.filePath(QStringLiteral("ZLS Klarventa 7"))));
        QCOMPARE(QDir(weg).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
#endif
    }

    void stickMitTriggerWirdNichtGelesen_data() { addEngineRows(); }
    void stickMitTriggerWirdNichtGelesen()
    {
        KV_PUPILS_DB(s);
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        QTemporaryDir stick;
        {
            auto c = db::Connection::openFile(stick.filePath(TdmData::DatabaseFileName()),
                                              db::KeyRequest{{gProg->DefaultPW}, {}});
            c->exec(QStringLiteral("CREATE TABLE Zeugnisse (ID INTEGER PRIMARY KEY, SchuelerID INTEGER, Name TEXT)"));
            c->exec(QStringLiteral("CREATE TRIGGER weg AFTER UPDATE ON Zeugnisse BEGIN DELETE FROM Zeugnisse; END"));
        }
        ExtraDBPassword = gProg->DefaultPW;
        ExtraDBPasswordFor = stick.path();
        TfrmUSBStickProgrammImport im(s.db());
        QVERIFY(!im.Vorbereiten(stick.path()));
        QCOMPARE(presenter().last().content,
                 QStringLiteral("Die Datenbank auf dem USB-Stick wird nicht verwendet: sie enthält einen Trigger „weg“."));
        QCOMPARE(s.count(QStringLiteral("Schueler")), 1);
    }

    // Every class into its own folder on the desktop; leavers are left out; a
    // second run finds the old folder and writes nothing.
    void alleKlassen_data() { addEngineRows(); }
    void alleKlassen()
    {
        KV_PUPILS_DB(s);
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("6/1"));
        s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("<AB>"));
        CaseFolder programm;
        QTemporaryDir desktop;
        TfrmUSBStickProgrammExport w(s.db());
        w.FProgrammDatei = programm.write(QStringLiteral("bin/klarventa"), "programm");
        w.FDesktopDir = desktop.path();
        w.Vorbereiten();
        w.eUSBStickPasswort->setText(QStringLiteral("k"));
        w.eUSBStickPasswortWiederholung->setText(QStringLiteral("k"));
        QVERIFY(w.btExportAlleKlassenClick());
        QDir ordner(desktop.filePath(QStringLiteral("KV7-USB-Sticks")));
        const QStringList klassen = ordner.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(klassen.size(), 2);
        QVERIFY(klassen.contains(QStringLiteral("5a")));
        for (const QString &k : klassen)
            QVERIFY(QFileInfo(ordner.filePath(k + QStringLiteral("/ZLS Klarventa 7/setup.ini"))).isFile());
        QVERIFY(!w.btExportAlleKlassenClick());
        QCOMPARE(presenter().last().instruction, QStringLiteral("USB-Stick-Programme bereits vorhanden"));
    }
};

KV_TEST_MAIN(TestUSBStick)
#include "tst_usbstick.moc"
