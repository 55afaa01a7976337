/*
 * Runs the loading and saving of the program settings, and the creation of the template folders,
 * against real files in a folder of the test's own. The tests mostly follow one path: build
 * ProgramGlobals, write benutzer.ini or setup.ini, call LoadProgSettings, then compare the globals
 * UserSettings, SoundOn and gProg. The saving tests go on through SaveProgSettings and read the
 * file again. Because the state is global, the order counts: files must be in place before the
 * load, and memory must be reset before a reload can prove anything.
 */
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/report/Template.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "support/ProgramGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// A file that can't be opened and an empty file both give an empty array, so a comparison with
// expected content fails for either.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the value as plain text, so a test sees how it was written and not only what it converts
// to. A missing key gives an empty string.
QString iniValue(const QString &file, const QString &key)
{
    QSettings s(file, QSettings::IniFormat);
    return s.value(key).toString();
}

} // namespace

class TestProgini : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows. Settings or messages
    // left by the previous run would otherwise spoil the comparisons and the message counts.
    void init()
    {
        UserSettings = TUserSettings();
        kvtest::presenter().clear();
    }

    void freshUserGetsTheDefaults()
    {
        kvtest::ProgramGlobals globals;
        QVERIFY(LoadProgSettings());
        // Comparing with a new TUserSettings shows that loading changed nothing; the literal
        // values after it also catch a change of the defaults themselves, which this line would
        // let pass.
        QCOMPARE(UserSettings, TUserSettings());
        QCOMPARE(UserSettings.Textbausteinsammlung, 1);
        QCOMPARE(UserSettings.SGNotizenFontSize, 11);
        QCOMPARE(UserSettings.RahmenAbstand, 8);
        QCOMPARE(UserSettings.DNotenAnzeige, QStringLiteral("D"));
        QCOMPARE(UserSettings.Auswahlformular, QStringLiteral("F3b Schullaufbahnempfehlung.wdv"));
        QVERIFY(gProg->AutoBackup);
        QVERIFY(!gProg->AutoUpdateCheck);
        QVERIFY(SoundOn);
        QVERIFY(gProg->DataDirCode.isEmpty());
        // DataDir() carries a trailing delimiter, so the default folder needs one too before the
        // two can be equal.
        QCOMPARE(gProg->DataDir(), IncludePathDelimiter(gProg->DefaultDataDir()));
        QVERIFY(QFileInfo(gProg->DataDir()).isDir());
        QCOMPARE(gProg->FADir, gProg->DataDir());
    }

    void settingsSurviveARestart()
    {
        kvtest::ProgramGlobals globals;
        // Fixes today as 5 March 2024, the date expected below both in DatumLastProgStart and in
        // the stored DatumLS.
        kvtest::FixedClock clock(QDate(2024, 3, 5));
        QVERIFY(LoadProgSettings());
        TUserSettings changed;
        changed.ZLSDBSVR = true;
        changed.ZensurentabelleZoom = 3;
        changed.ZensurenuebersichtD = false;
        changed.ZensurenuebersichtDX = true;
        changed.ZensurenuebersichtEmpfehlung = false;
        changed.FilterFormulare = QStringLiteral("Grundschule, Klasse 4");
        changed.DNotenAnzeige = QStringLiteral("D1");
        changed.IndexSchueler = QStringLiteral("ixGeschlecht");
        changed.Textbausteinsammlung = 4;
        changed.Rechtschreibpruefung = true;
        changed.RahmenBreite = 6;
        changed.Zensurenuebersicht = QStringLiteral("Klasse:5a;Halbjahr:2");
        changed.Auswahlformular = QStringLiteral("Eigene Empfehlung.wdv");
        changed.Formularkopf = true;
        UserSettings = changed;
        SoundOn = false;
        gProg->ProgFarbID = 2;
        gProg->AutoBackup = false;
        gProg->AutoUpdateCheck = true;
        gProg->DatumLastUpdateCheck = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
        QVERIFY(SaveProgSettings());

        // Memory is set to values other than the saved ones, for example ProgFarbID from 2 to 0.
        // What matches after the next load can then only have come from the file.
        UserSettings = TUserSettings();
        SoundOn = true;
        gProg->ProgFarbID = 0;
        gProg->AutoBackup = true;
        gProg->AutoUpdateCheck = false;
        gProg->DatumLastUpdateCheck = QDateTime();
        QVERIFY(LoadProgSettings());
        QCOMPARE(UserSettings, changed);
        QVERIFY(!SoundOn);
        QCOMPARE(gProg->ProgFarbID, 2);
        QVERIFY(!gProg->AutoBackup);
        QVERIFY(gProg->AutoUpdateCheck);
        QCOMPARE(gProg->DatumLastUpdateCheck.date(), QDate(2024, 2, 1));
        // The test never sets this date; it follows the clock and not the values changed above.
        QCOMPARE(gProg->DatumLastProgStart.date(), QDate(2024, 3, 5));

        // Stored as an ini file writes them: Booleans as 1/0, dates as dd.mm.yyyy,
        // the conference-overview switches with a capital U.
        const QString file = globals.userSettingsFile();
        // The raw text matters here: "0" and "05.03.2024" are checked as strings, since a typed
        // read would also accept other spellings of the same value.
        QCOMPARE(iniValue(file, QStringLiteral("Programm/ZensurenUebersichtD")), QStringLiteral("0"));
        QCOMPARE(iniValue(file, QStringLiteral("Programm/DatumLS")), QStringLiteral("05.03.2024"));
        QCOMPARE(iniValue(file, QStringLiteral("Programm/Sound")), QStringLiteral("0"));
        // Read only here: never written.
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("Programm/Werkzeugleiste")));
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("Datei/ExportPDFDir")));
    }

    void keysAreFoundWhateverTheirCase()
    {
        kvtest::ProgramGlobals globals;
        // The section and two keys differ in case from the names the program writes. Each value
        // also differs from its default or from the other key, such as font size 14 instead of 11,
        // so a key that was not found would show.
        globals.folder().write(
            QStringLiteral("benutzer.ini"),
            "[programm]\nzensurenuebersichtd=0\nZENSURENUEBERSICHTDX=1\nSGNotizenFontSize=14\n");
        QVERIFY(LoadProgSettings());
        QVERIFY(!UserSettings.ZensurenuebersichtD);
        QVERIFY(UserSettings.ZensurenuebersichtDX);
        QCOMPARE(UserSettings.SGNotizenFontSize, 14);
        QVERIFY(SaveProgSettings());
        // One spelling per key after the save.
        QSettings s(globals.userSettingsFile(), QSettings::IniFormat);
        const QStringList all = s.allKeys();
        // QSettings treats ini keys as case-sensitive, so an old "zensurenuebersichtd" could
        // remain beside the newly written key. Counting without regard to case must find just one.
        QCOMPARE(std::count_if(all.cbegin(), all.cend(),
                               [](const QString &k) {
                                   return k.compare(QStringLiteral("Programm/ZensurenUebersichtD"),
                                                    Qt::CaseInsensitive) == 0;
                               }),
                 1);
        QVERIFY(all.contains(QStringLiteral("Programm/ZensurenUebersichtD")));
        // Back to the defaults, so that this load has to find the values under the spelling
        // written by the save.
        UserSettings = TUserSettings();
        QVERIFY(LoadProgSettings());
        QVERIFY(!UserSettings.ZensurenuebersichtD);
        QVERIFY(UserSettings.ZensurenuebersichtDX);
    }

    void loadingRules_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("zensurentabelle");
        QTest::addColumn<bool>("absatz");
        QTest::addColumn<int>("rahmenAbstand");
        // A value starting with "Zeugnis:" comes back empty, while the "Klasse:5a" of the next row
        // is kept. The 8 at the end is the default of RahmenAbstand, as no row but the last stores
        // a usable number.
        QTest::newRow("grade-table setting of a report card is dropped")
            << QByteArray("[Zeugnis]\nZensurentabelle=Zeugnis:abc\n") << QString() << false << 8;
        QTest::newRow("other grade-table settings survive")
            << QByteArray("[Zeugnis]\nZensurentabelle=Klasse:5a\n") << QStringLiteral("Klasse:5a") << false
            << 8;
        QTest::newRow("Absatz is never taken over")
            << QByteArray("[Zeugnis]\nAbsatz=1\n") << QString() << false << 8;
        // "viel" is no number, so RahmenAbstand stays 8 instead of becoming 0; the unreadable line
        // after it must not disturb the load either.
        QTest::newRow("garbage keeps the defaults")
            << QByteArray("[Zeugnis]\nRahmenAbstand=viel\nAbsatz=ja\n\x01\x02garbage\n") << QString() << false
            << 8;
        QTest::newRow("stored integer")
            << QByteArray("[Zeugnis]\nRahmenAbstand=12\n") << QString() << false << 12;
    }
    void loadingRules()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, zensurentabelle);
        QFETCH(bool, absatz);
        QFETCH(int, rahmenAbstand);
        kvtest::ProgramGlobals globals;
        globals.folder().write(QStringLiteral("benutzer.ini"), stored);
        // The result of the load is not checked here; the rows only fix which values the fields
        // have afterwards.
        LoadProgSettings();
        QCOMPARE(UserSettings.Zensurentabelle, zensurentabelle);
        QCOMPARE(UserSettings.Absatz, absatz);
        QCOMPARE(UserSettings.RahmenAbstand, rahmenAbstand);
    }

    void dataFolderResolution_data()
    {
        QTest::addColumn<QByteArray>("datei");    // [Datei] lines; %1 = case folder
        QTest::addColumn<QByteArray>("setupIni"); // %1 = case folder
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dataDir"); // %1 = case folder; empty: the default folder
        // Each row gives the stored choice, the setup file, the folder code after loading and the
        // folder that results. An empty last column stands for the default folder.
        QTest::newRow("standard") << QByteArray("DO=S\n") << QByteArray() << "S" << QString();
        QTest::newRow("chosen folder")
            << QByteArray("DO=A\nDatenordnerA=%1/gewaehlt\n") << QByteArray() << "A"
            << "%1/gewaehlt/";
        QTest::newRow("older key of the chosen folder")
            << QByteArray("DO=A\nDatenordner=%1/alt\n") << QByteArray() << "A"
            << "%1/alt/";
        // The code stays "A" even though the default folder is used: choice and resolved folder
        // are separate results.
        QTest::newRow("chosen code without a folder")
            << QByteArray("DO=A\n") << QByteArray() << "A" << QString();
        // The stored code E does not survive: with a forced folder the code after loading is "A".
        QTest::newRow("setup.ini forces its folder")
            << QByteArray("DO=E\n") << QByteArray("[SETUP]\nDatenordnerVorgabe=%1/vorgabe\n") << "A"
            << "%1/vorgabe/";
        // All three sources name a folder here, so the row fixes the precedence: the common folder
        // comes before the forced one and the chosen one.
        QTest::newRow("existing common folder wins")
            << QByteArray("DO=A\nDatenordnerA=%1/gewaehlt\n")
            << QByteArray("[SETUP]\nDatenordnerVorgabe=%1/vorgabe\nDatenordnerF=%1/gemeinsam\n") << "A"
            << "%1/gemeinsam/";
        QTest::newRow("missing common folder is ignored")
            << QByteArray("DO=S\n") << QByteArray("[SETUP]\nDatenordnerF=%1/fehlt\n") << "S" << QString();
        // The length is passed because the data starts with a zero byte; without it the
        // constructor would stop there and the row would test an empty file.
        QTest::newRow("garbage setup.ini")
            << QByteArray("DO=S\n") << QByteArray("\x00\xff[SETUP\n=\n", 10) << "S" << QString();
        QTest::newRow("program folder") << QByteArray("DO=P\n") << QByteArray() << "P"
                                        << "%1/Daten/";
        // datei.txt is created as a plain file, so no folder can be made below it. The code
        // remains "A" while the default folder is used.
        QTest::newRow("folder that cannot be made falls back")
            << QByteArray("DO=A\nDatenordnerA=%1/datei.txt/unter\n") << QByteArray() << "A" << QString();
    }
    void dataFolderResolution()
    {
        QFETCH(QByteArray, datei);
        QFETCH(QByteArray, setupIni);
        QFETCH(QString, code);
        QFETCH(QString, dataDir);
        kvtest::CaseFolder scratch;
        kvtest::ProgramGlobals globals(QByteArray(), QByteArray("[x]\n"));
        const QByteArray root = globals.folder().path().toUtf8();
        globals.folder().write(QStringLiteral("datei.txt"), "kein Ordner");
        // Only the common folder is made beforehand. The chosen and the forced folder don't exist
        // yet, so the isDir check below also shows that loading creates them.
        QDir().mkpath(globals.folder().file(QStringLiteral("gemeinsam")));
        // The placeholder is replaced in a copy, because datei is searched again at the end. With
        // the case folder /tmp/x, "DatenordnerA=%1/alt" would be stored as
        // "DatenordnerA=/tmp/x/alt".
        globals.folder().write(QStringLiteral("benutzer.ini"),
                               "[Datei]\n" + QByteArray(datei).replace("%1", root));
        globals.folder().write(QStringLiteral("setup.ini"), QByteArray(setupIni).replace("%1", root));
        LoadProgSettings();
        QCOMPARE(gProg->DataDirCode, code);
        // The default folder is asked for only after loading, and the other rows get the case
        // folder's path in place of %1.
        const QString expected = dataDir.isEmpty() ? IncludePathDelimiter(gProg->DefaultDataDir())
                                                   : dataDir.arg(globals.folder().path());
        QCOMPARE(gProg->DataDir(), expected);
        QVERIFY(QFileInfo(gProg->DataDir()).isDir());
        // True only for the row whose folder cannot be made: the user gets exactly one message
        // about it.
        if (datei.contains("datei.txt")) {
            QCOMPARE(kvtest::presenter().messageCount(), 1);
            // The user's choice stays stored.
            QVERIFY(gProg->FDataDirA.endsWith(QStringLiteral("datei.txt/unter/")));
        }
    }

    void lastDatabaseMustExistInTheDataFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing") << "Schule"
                                  << "Schule";
        QTest::newRow("missing") << "Alt"
                                 << "";
        // This folder does exist, one level above the data folder, so the name is refused for its
        // place and not for being missing.
        QTest::newRow("outside the data folder") << "../Schule"
                                                 << "";
    }
    void lastDatabaseMustExistInTheDataFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        kvtest::ProgramGlobals globals;
        // Two folders named Schule are made, one inside the data folder and one beside it. The
        // first lets the "existing" row succeed, the second is the target of "../Schule".
        const QString data = globals.folder().file(QStringLiteral("daten"));
        QDir().mkpath(data + QStringLiteral("/Schule"));
        QDir().mkpath(globals.folder().file(QStringLiteral("Schule")));
        globals.folder().write(
            QStringLiteral("benutzer.ini"),
            QStringLiteral("[Datei]\nDO=A\nDatenordnerA=%1\nDatenbank=%2\n").arg(data, stored).toUtf8());
        LoadProgSettings();
        QCOMPARE(gProg->FDataBase, expected);
    }

    void portableCopyKeepsItsSettingsBesideTheProgram()
    {
        // The setup text goes in through the constructor, since the portable flag is already
        // expected before any settings are loaded.
        kvtest::ProgramGlobals globals(QByteArray(), QByteArray("[SETUP]\nPV=1\n"));
        QVERIFY(gProg->PPortableVersion);
        // DO=E and the backup folder are settings that a portable copy must not act on: after
        // loading, the code is "P" and the backup folder is empty. The database and the font size
        // are still taken over.
        globals.folder().write(
            QStringLiteral("benutzer.ini"),
            "[Datei]\nDO=E\nBackupordner=/somewhere\nDatenbank=Klasse5\n[Programm]\nSGNotizenFontSize=9\n");
        // The last database is kept only if its folder exists, so Klasse5 has to be there before
        // the load.
        QDir().mkpath(globals.folder().file(QStringLiteral("Daten/Klasse5")));
        LoadProgSettings();
        QCOMPARE(gProg->DataDirCode, QStringLiteral("P"));
        QCOMPARE(gProg->DataDir(), globals.folder().file(QStringLiteral("Daten/")));
        QVERIFY(gProg->BackupDir().isEmpty());
        QCOMPARE(gProg->FDataBase, QStringLiteral("Klasse5"));
        QCOMPARE(UserSettings.SGNotizenFontSize, 9);
        // Saving must write the database name yet leave DO and Backupordner as they were in the
        // file, although the values in memory now differ.
        QVERIFY(SaveProgSettings());
        QSettings s(globals.userSettingsFile(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Datei/Datenbank")).toString(), QStringLiteral("Klasse5"));
        // Keys of the user's own store are not carried onto the stick.
        QCOMPARE(s.value(QStringLiteral("Datei/DO")).toString(), QStringLiteral("E"));
        QCOMPARE(s.value(QStringLiteral("Datei/Backupordner")).toString(), QStringLiteral("/somewhere"));
    }

    void templateFoldersAreCreatedAndFilled()
    {
        kvtest::ProgramGlobals globals;
        const QString dir = globals.folder().file(QStringLiteral("Schule/Formulare/"));
        // Neither Schule nor Formulare exists yet, so the call has to create the parent folders as
        // well.
        gProg->FTemplateDir = dir;
        QVERIFY(CreateVorlagenOrdner());
        for (const char *folder : {"Eigene Zeugnisformulare", "Zeugnis", "Klassenlisten", "Dokumentvorlagen",
                                   "Schullaufbahnempfehlung", "Bildschirmpraesentation Konferenz"})
            QVERIFY2(QFileInfo(dir + QString::fromUtf8(folder)).isDir(), folder);
        QCOMPARE(kvtest::presenter().messageCount(), 0);

        // The samples are real documents and list templates of the program.
        QStringList files;
        // The paths found are relative to dir and use forward slashes; the lookups below and the
        // joining of dir + f depend on both.
        FindFilesRecursive(dir, QStringLiteral("*.*"), files, true);
        QVERIFY(files.contains(QStringLiteral("Schullaufbahnempfehlung/F3b Schullaufbahnempfehlung.wdv")));
        QVERIFY(files.contains(QStringLiteral("Dokumentvorlagen/Briefe/Elternbrief.wdv")));
        int documents = 0;
        int lists = 0;
        // The extension decides the reader: .fr3 is loaded as a list template, everything else as
        // a document. A sample of any other kind would therefore fail here.
        for (const QString &f : std::as_const(files)) {
            if (f.endsWith(QStringLiteral(".fr3"))) {
                report::Template t;
                QVERIFY2(t.load(dir + f), qPrintable(f));
                ++lists;
            } else {
                wp::Document doc;
                QVERIFY2(wp::loadFile(doc, dir + f), qPrintable(f));
                ++documents;
            }
        }
        // Lower bounds, so that the loop cannot pass by having found hardly any files.
        QVERIFY(lists >= 3);
        QVERIFY(documents >= 5);

        // A second opening: user edits stay, a deleted sample report card comes
        // back, a non-empty list folder is left alone, an empty one is refilled.
        const QString sample = dir + QStringLiteral("Musterzeugnisse/Muster Jahreszeugnis.kvz");
        const QString deleted = dir + QStringLiteral("Musterzeugnisse/Muster Halbjahreszeugnis.kvz");
        QVERIFY(QFileInfo::exists(sample));
        // WriteOnly truncates the file, so the sample then holds nothing but the new text and is
        // no longer a valid document. Restoring it would be noticed by the byte comparison below.
        QFile edit(sample);
        QVERIFY(edit.open(QIODevice::WriteOnly));
        edit.write("geändert");
        edit.close();
        QVERIFY(QFile::remove(deleted));
        // The folder is emptied of its samples and given a single file of the user's. Dotand
        // dot-dot aside, that one file is what makes it count as non-empty.
        QVERIFY(DeleteFolderTree(dir + QStringLiteral("Klassenlisten")));
        QDir().mkpath(dir + QStringLiteral("Klassenlisten"));
        globals.folder().write(QStringLiteral("Schule/Formulare/Klassenlisten/Eigene.fr3"), "eigene");
        // Removed and made again without content, which is the state in which the samples have to
        // return, including the Briefe subfolder.
        QVERIFY(DeleteFolderTree(dir + QStringLiteral("Dokumentvorlagen")));
        QDir().mkpath(dir + QStringLiteral("Dokumentvorlagen"));

        QVERIFY(CreateVorlagenOrdner());
        QCOMPARE(readFile(sample), QByteArray("geändert"));
        QVERIFY(QFileInfo::exists(deleted));
        // The whole list of files is compared: a sample added beside Eigene.fr3 would break the
        // test just as the loss of that file would.
        QCOMPARE(QDir(dir + QStringLiteral("Klassenlisten")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Eigene.fr3")});
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("Dokumentvorlagen/Briefe/Elternbrief.wdv")));
    }

    void templateFolderThatCannotBeWrittenIsReported()
    {
        kvtest::ProgramGlobals globals;
        // A plain file takes the name of the parent folder, so Schule/Formulare cannot be created
        // on any platform or with any user rights. The call must return false and show one
        // message, not one for each folder.
        globals.folder().write(QStringLiteral("Schule"), "eine Datei, kein Ordner");
        gProg->FTemplateDir = globals.folder().file(QStringLiteral("Schule/Formulare/"));
        QVERIFY(!CreateVorlagenOrdner());
        QCOMPARE(kvtest::presenter().messageCount(), 1);
    }
};

KV_TEST_MAIN(TestProgini)
#include "tst_progini.moc"
