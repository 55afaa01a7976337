// Database settings through a real school database and its reopening.

#include "app/Wiring.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "support/SchoolDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using kvtest::SchoolDatabase;

// Most tests spoil the global settings or reset them to defaults, load from a database and compare
// the whole structure, so a field that is not loaded shows up. Reading happens either by calling
// LoadDBSettings or by reopening the school with a wired data module.
class TestDBSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        kvtest::presenter().clear();
        // The settings are globals and would carry over from one test to the next. SoundOn and the
        // values in gProg are not reset here, so a test that depends on them sets them itself.
        UserSettings = TUserSettings();
        DatabaseSettings = TDatabaseSettings();
    }
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void withoutDatabaseEveryValueIsItsDefault()
    {
        kvtest::ProgramGlobals globals;
        // Values other than the defaults are set first; otherwise a LoadDBSettings that did
        // nothing without a database would pass.
        DatabaseSettings.AVSVStufenFormat = 1;
        DatabaseSettings.HintergrundbildDatei = QStringLiteral("/x.png");
        SoundOn = false;
        LoadDBSettings();
        QCOMPARE(DatabaseSettings, TDatabaseSettings());
        QVERIFY(SoundOn);
    }

    void freshDatabaseYieldsTheDefaults_data() { kvtest::addEngineRows(); }
    void freshDatabaseYieldsTheDefaults()
    {
        KV_ENGINE_ROW();
        // The data row decides the engine, so the same body runs on a local file and on a server.
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(s.isOpen());
        DatabaseSettings.Entwertungszeichen = QStringLiteral("x");
        LoadDBSettings();
        QCOMPARE(DatabaseSettings, TDatabaseSettings());
        // The literal values pin the defaults themselves. The comparison above would still pass if
        // a default changed, since both sides would change together.
        QCOMPARE(DatabaseSettings.AVSVStufenFormat, 3);
        QCOMPARE(DatabaseSettings.EntwertungszeichenNote, QStringLiteral("- / -"));
        QCOMPARE(DatabaseSettings.ATextEndeZeichenStr, QStringLiteral("\u2022/\u2022"));
        QVERIFY(DatabaseSettings.HintergrundbildDatei.isEmpty());
    }

    void settingsSurviveAReopening_data() { kvtest::addEngineRows(); }
    void settingsSurviveAReopening()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(kvtest::serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QVERIFY(s.isOpen());
        // Needed for the reopening below: no LoadDBSettings is called there, so the wired data
        // module has to load the settings when the database opens.
        WireDataModule(*dmData);
        TDatabaseSettings changed;
        // The values differ from the defaults, for example 1 instead of 3 for AVSVStufenFormat, so
        // a field lost on the way cannot pass by chance.
        changed.DatenaustauschAUS = true;
        changed.SchuelerRO = true;
        changed.Datumsformat = QStringLiteral("d. mmmm yyyy");
        changed.ZTBEinzelfachSpeichern = false;
        changed.AVSVStufenFormat = 1;
        changed.Entwertungszeichen = QStringLiteral("***");
        changed.ATextEndeZeichenStr = QStringLiteral("//");
        changed.HintergrundbildH = 120;
        DatabaseSettings = changed;
        SoundOn = false;
        gProg->ProgFarbID = 3;
        UserSettings.Werkzeugleiste = false;
        gProg->PWAdmin = QStringLiteral("geheim");
        SaveDBSettings();

        // Stored as a salted hash only.
        const QString stored =
            gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString());
        QVERIFY(zlpassword::IsPasswordHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("geheim")));
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("geheim"), stored));

        // Everything saved is overwritten in memory, so the values compared after reopening can
        // only come from the database.
        DatabaseSettings = TDatabaseSettings();
        SoundOn = true;
        gProg->ProgFarbID = 0;
        UserSettings.Werkzeugleiste = true;
        gProg->PWAdmin.clear();
        s.close();
        QVERIFY(s.reopen());
        QCOMPARE(DatabaseSettings, changed);
        QVERIFY(!SoundOn);
        QCOMPARE(gProg->ProgFarbID, 3);
        QVERIFY(!UserSettings.Werkzeugleiste);
        // After loading, PWAdmin holds the stored hash and no longer the clear text that was set
        // before saving.
        QCOMPARE(gProg->PWAdmin, stored);
        // The default passed is a null date, so a date that is not null proves that saving wrote
        // one.
        QVERIFY(!gOptions->ReadDBDateTime(QStringLiteral("DATEI"), QStringLiteral("Datum"), QDateTime())
                     .isNull());
    }

    void passwordFileValueStandsUntilTheDatabaseNamesOne()
    {
        const QString fileHash = zlpassword::HashPassword(QStringLiteral("datei"), 1000);
        SchoolDatabase s;
        QVERIFY(s.isOpen());
        // The file has to be in place before LoadDBSettings, which takes the password hash from it
        // as long as the database has no entry of its own.
        s.caseFolder().write(QStringLiteral("klarventa.zll"),
                             "[Lizenz]\nPWAdmin=" + fileHash.toUtf8() + "\n");
        LoadDBSettings();
        QCOMPARE(gProg->PWAdmin, fileHash);
        // An empty entry still counts as an entry: it overrides the hash from the file and leaves
        // no password, which differs from having no entry at all.
        gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString());
        LoadDBSettings();
        QVERIFY(gProg->PWAdmin.isEmpty());
    }

    void backgroundPictureIsCopiedToTheTemporaryFolder()
    {
        SchoolDatabase s;
        QVERIFY(s.isOpen());
        LoadDBSettings();
        QVERIFY(DatabaseSettings.HintergrundbildDatei.isEmpty());
        // The content is plain text and no real picture, so the copy has to be made byte for byte
        // without decoding it.
        const QString picture = s.caseFolder().write(QStringLiteral("logo.png"), "PNG-Daten");
        gOptions->WriteDBFileToBLB(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"), picture);
        // Storing the picture alone changes nothing in memory; this second load writes the copy
        // and sets its path.
        LoadDBSettings();
        QCOMPARE(DatabaseSettings.HintergrundbildDatei,
                 QDir(gProg->TMPDir).absoluteFilePath(QStringLiteral("ZLS_KV7_Hintergrundbild.png")));
        QFile copy(DatabaseSettings.HintergrundbildDatei);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("PNG-Daten"));
    }

    void openingFillsTheTemplateFolders()
    {
        SchoolDatabase s;
        // The fixture opened the database before the module was wired, so it is closed and
        // reopened to run the opening steps with the wiring in place.
        WireDataModule(*dmData);
        s.close();
        QVERIFY(s.reopen());
        const QString dir = gProg->TemplateDir();
        // The names are appended directly, so TemplateDir() has to end with a separator.
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("Klassenlisten/Telefonliste.fr3")));
        QVERIFY(QFileInfo::exists(dir +
                                  QStringLiteral("Schullaufbahnempfehlung/F3b Schullaufbahnempfehlung.wdv")));
        // For the folder of the school's own forms only its existence as a directory is required;
        // it may be empty.
        QVERIFY(QFileInfo(dir + QStringLiteral("Eigene Zeugnisformulare")).isDir());
    }
};

KV_TEST_MAIN(TestDBSettings)
#include "tst_dbsettings.moc"
