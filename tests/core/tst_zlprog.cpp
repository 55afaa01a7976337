/*
 * Runs the program object TZLProg, the password hash functions and the message, question and
 * status routines without a person at the screen. Tests that need a program object build a
 * ProgFixture, which writes the input files to a private folder, initialises the object and
 * publishes it as gProg. Dialogs and messages go to kvtest::presenter(): a test queues an answer
 * first, then makes the call that opens the dialog, then reads back what was shown. The presenter,
 * SoundOn and gMessageText are shared by the tests, so init() resets them and cleanup() fails a
 * test whose presenter recorded problems.
 */
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "core/fZLWaitInfo.h"
#include "support/TestApp.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

namespace {

// A program object whose program file lies in a private folder.
struct ProgFixture {
    // Declared before prog and therefore destroyed after it, so the folder object still exists
    // while the program object is torn down.
    kvtest::CaseFolder folder;
    std::unique_ptr<TZLProg> prog;

    // An empty array means that the file is not created at all, not that an empty one is written.
    // The order matters: the files must be in place before Initialize() runs, because tests check
    // PPortableVersion straight after construction.
    explicit ProgFixture(const QByteArray &setupIni = QByteArray(), const QByteArray &passwordFile = QByteArray())
    {
        if (!setupIni.isEmpty())
            folder.write(QStringLiteral("setup.ini"), setupIni);
        if (!passwordFile.isEmpty())
            folder.write(QStringLiteral("klarventa.zll"), passwordFile);
        // Only the folder and the base name of this path matter; the fixture creates no file
        // called klarventa. The names klarventa.zll and klarventa.ini are derived from it.
        prog = std::make_unique<TZLProg>(folder.file(QStringLiteral("klarventa")));
        // Set before Initialize(), so the private user.ini is already in force when it runs.
        prog->SetUserSettingsFile(folder.file(QStringLiteral("user.ini")));
        prog->Initialize();
        // The free routines such as ShowStatusNotice() take no program object and reach this one
        // through gProg. A second fixture takes over the pointer, and the end of either one clears
        // it.
        gProg = prog.get();
    }
    ~ProgFixture()
    {
        // The destructor body runs before the members are destroyed, so gProg does not point to a
        // dead object.
        gProg = nullptr;
    }
};

// Queues the reply to a password dialog that has not opened yet, so it must be called before the
// check that opens it. The text is filled in even when ok is false, which lets a test show that a
// rejected dialog does not count although its text is right.
void answerPassword(const QString &typed, bool ok = true)
{
    // Captured by value, because the callback runs after this function has returned.
    kvtest::presenter().answerDialog([typed, ok](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(typed);
        return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data supplies the rows
// for the slot of the same name, and init() and cleanup() run around each row.
class TestZLProg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed check leaves its test function at once. sounds() could then leave SoundOn false, so
    // the reset is done here and not at the end of the tests.
    void init()
    {
        kvtest::presenter().clear();
        SoundOn = true;
        gMessageText.clear();
    }
    void cleanup()
    {
        QVERIFY2(kvtest::presenter().problems().isEmpty(), qPrintable(kvtest::presenter().problems().join('\n')));
    }

    // The fixture has no setup.ini, so the copy must count as installed, not portable. With the
    // separators checked here and two decimals, an amount of 1234.5 reads 1.234,50, and the empty
    // currency string adds no symbol.
    void identityAndFormatAfterInitialisation()
    {
        ProgFixture f;
        QCOMPARE(f.prog->PName, QStringLiteral("ZLS Klarventa 7"));
        QCOMPARE(f.prog->PVersion, QStringLiteral("7.6.6.0"));
        QCOMPARE(f.prog->PCode, QStringLiteral("KLARVENT7"));
        QCOMPARE(f.prog->RegKeyUser, QStringLiteral("Software\\Zelbo Software\\ZLS Klarventa 7"));
        QVERIFY(!f.prog->PPortableVersion);
        QVERIFY(!f.prog->ReadOnly);
        QCOMPARE(gFormatSettings.DecimalSeparator, QLatin1Char(','));
        QCOMPARE(gFormatSettings.ThousandSeparator, QLatin1Char('.'));
        QCOMPARE(gFormatSettings.DateSeparator, QLatin1Char('.'));
        QCOMPARE(gFormatSettings.TimeSeparator, QLatin1Char(':'));
        QCOMPARE(gFormatSettings.ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(gFormatSettings.CurrencyDecimals, 2);
        QVERIFY(gFormatSettings.CurrencyString.isEmpty());
    }

    // Two program objects with the same program path stand for two runs at the same time. Each
    // needs its own temporary folder, or the first to finish would delete the files of the other.
    void temporaryFolderIsPrivateUniqueAndRemoved()
    {
        ProgFixture a;
        // Built without a fixture, so that it shares the program folder of the first object and
        // gProg stays as it is.
        TZLProg second(a.folder.file(QStringLiteral("klarventa")));
        second.Initialize();
        const QString dir = a.prog->TMPDir;
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(dir != second.TMPDir);
        // TMPDir must not be the system's temporary folder itself, since RemoveTempDir() deletes
        // the whole folder.
        QVERIFY(QFileInfo(dir).absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        // The mask keeps three permission bits, and all of them must be off. Owner rights are not
        // compared.
        QCOMPARE(QFile::permissions(dir) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        a.folder.write(QStringLiteral("x"), "x");
        // A file inside makes the folder non-empty, so a plain directory removal would fail. The
        // temporary QFile closes at the end of the statement and leaves no open handle behind.
        QFile(dir + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
        QVERIFY(a.prog->RemoveTempDir());
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(QFileInfo(second.TMPDir).isDir());  // the other run keeps its folder
    }

    // The folder getters add a missing final slash, so callers can append a name directly:
    // "/srv/daten" becomes "/srv/daten/", and the image folder "/srv/daten/_Bilder/". An unset
    // folder stays empty and does not turn into "/", which would be the root.
    void folders()
    {
        ProgFixture f;
        const QString prog = f.folder.path() + QLatin1Char('/');
        QCOMPARE(f.prog->ProgDir(), prog);
        QCOMPARE(f.prog->PasswordFile(), prog + QStringLiteral("klarventa.zll"));
        QCOMPARE(f.prog->ProgIniFile(), prog + QStringLiteral("klarventa.ini"));
        QCOMPARE(f.prog->DefDataDir(), prog + QStringLiteral("Daten/"));
        QVERIFY(f.prog->DataDir().isEmpty());
        f.prog->FDataDir = QStringLiteral("/srv/daten");
        QCOMPARE(f.prog->DataDir(), QStringLiteral("/srv/daten/"));
        QCOMPARE(f.prog->DefaultImgDir(), QStringLiteral("/srv/daten/_Bilder/"));
        // Without its own setting the image folder is derived from the template folder, giving
        // "/X/Bilder/". Once FTemplateImageDir is set it wins and is used as it stands, without
        // "Bilder/" added.
        f.prog->FTemplateDir = QStringLiteral("/X");
        QCOMPARE(f.prog->TemplateImageDir(), QStringLiteral("/X/Bilder/"));
        f.prog->FTemplateImageDir = QStringLiteral("/Y");
        QCOMPARE(f.prog->TemplateImageDir(), QStringLiteral("/Y/"));
        f.prog->SetBackupDir(QString());
        QVERIFY(f.prog->BackupDir().isEmpty());
        f.prog->SetBackupDir(QStringLiteral("/b"));
        QCOMPARE(f.prog->BackupDir(), QStringLiteral("/b/"));
        // Only the end is compared, because the start depends on the machine and the account.
        QVERIFY(f.prog->DefaultDataDir().endsWith(QStringLiteral("/Zelbo Software/ZLS Klarventa 7/")));

        // This test does not create the nested folder itself; it must exist after
        // CheckDataDir(true).
        f.prog->FDataDir = f.folder.file(QStringLiteral("neu/daten"));
        QVERIFY(f.prog->CheckDataDir(true));
        QVERIFY(QFileInfo(f.prog->DataDir()).isDir());
    }

    // A portable copy keeps its settings and data beside the program. Each name given to
    // TrimIniFileName() therefore ends at the program's own ini file, even the full path
    // "/x/y.ini", which an installed copy would not redirect.
    void portableCopy()
    {
        ProgFixture f("[SETUP]\nPV=1\nDatenordnerF=/gemeinsam\n");
        QVERIFY(f.prog->PPortableVersion);
        const QString ini = f.prog->ProgIniFile();
        for (const char *name : {"", "prog", "commonappdata", "Prog", "/x/y.ini"})
            QCOMPARE(f.prog->TrimIniFileName(QString::fromLatin1(name)), ini);
        QCOMPARE(f.prog->DefaultDataDir(), f.prog->ProgDir() + QStringLiteral("Daten/"));
        QCOMPARE(f.prog->DataDirCommon(), QStringLiteral("/gemeinsam"));
    }

    // setup.ini comes from the installer and the administrator: its values are read
    // exactly as written, its keys without regard to case.
    void setupIniReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("common");
        // An unquoted comma is part of the path. A reader such as QSettings would split the value
        // into a list at that point.
        QTest::newRow("comma") << QByteArray("[SETUP]\r\nPV=1\r\nDatenordnerF=/daten/Schule, Verwaltung\r\n") << true
                               << "/daten/Schule, Verwaltung";
        // In the file the value is \\server\Daten\KV7. Backslashes must not be taken as escape
        // characters, or network paths would be damaged.
        QTest::newRow("backslash") << QByteArray("[setup]\npv=1\nDatenordnerF=\\\\server\\Daten\\KV7\n") << true
                                   << "\\\\server\\Daten\\KV7";
        // Blanks around the equals sign are dropped, and a missing DatenordnerF gives an empty
        // common folder.
        QTest::newRow("key case") << QByteArray("[Setup]\nPv = 1\n") << true << "";
        // The common folder is read whether or not the copy is portable.
        QTest::newRow("not portable") << QByteArray("[SETUP]\nPV=0\nDatenordnerF=/x\n") << false << "/x";
    }
    void setupIniReadAsWritten()
    {
        QFETCH(QByteArray, ini);
        ProgFixture f(ini);
        QTEST(f.prog->PPortableVersion, "portable");
        QTEST(f.prog->DataDirCommon(), "common");
    }

    // For an installed copy an empty name leads to the settings in the application data folder,
    // while "prog" and "commonappdata" are keywords. Keywords are matched with regard to case, so
    // "Prog" counts as an ordinary file name and comes back unchanged.
    void trimIniFileName()
    {
        ProgFixture f;
        QCOMPARE(f.prog->TrimIniFileName(QString()),
                 GetAppDataDir() + QStringLiteral("/Zelbo Software/ZLS Klarventa 7/klarventa.ini"));
        QCOMPARE(f.prog->TrimIniFileName(QStringLiteral("prog")), f.prog->ProgIniFile());
        QCOMPARE(f.prog->TrimIniFileName(QStringLiteral("Prog")), QStringLiteral("Prog"));
        QVERIFY(f.prog->TrimIniFileName(QStringLiteral("commonappdata"))
                    .endsWith(QStringLiteral("/Zelbo Software/ZLS Klarventa 7/klarventa.ini")));
        const QString own = f.folder.file(QStringLiteral("sub/eigen.ini"));
        // The value holds a comma and must come back in one piece, not as a list.
        QVERIFY(f.prog->INIWriteString(own, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("Wert, mit Komma")));
        QCOMPARE(f.prog->INIReadString(own, QStringLiteral("A"), QStringLiteral("k"), QString()),
                 QStringLiteral("Wert, mit Komma"));
        QCOMPARE(f.prog->INIReadString(own, QStringLiteral("A"), QStringLiteral("fehlt"), QStringLiteral("d")),
                 QStringLiteral("d"));
    }

    void passwordHashes()
    {
        // The low count keeps the test quick and also makes this a weaker hash, which
        // NeedsRehash() has to report further down.
        const QString stored = zlpassword::HashPassword(QStringLiteral("geheim"), 1000);
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        // Because of the salt, two hashes of one password differ. Stored entries can therefore be
        // checked only through VerifyPassword(), not by comparing strings.
        QVERIFY(stored != zlpassword::HashPassword(QStringLiteral("geheim"), 1000));  // salted
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("geheim"), stored));
        QVERIFY(!zlpassword::VerifyPassword(QStringLiteral("Geheim"), stored));
        QVERIFY(!zlpassword::VerifyPassword(QString(), stored));
        // An entry without the hash prefix is compared as clear text. One that has the prefix but
        // cannot be parsed must not fall back to this rule, or typing the stored text itself would
        // open it.
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("alt"), QStringLiteral("alt")));  // old clear entry
        QVERIFY(!zlpassword::VerifyPassword(QStringLiteral("alt"), QStringLiteral("alt2")));
        // Both texts are equal here, yet an empty entry must not be opened by an empty password.
        QVERIFY(!zlpassword::VerifyPassword(QString(), QString()));
        // New hashes get the full count; clear entries and weaker hashes are to be replaced.
        QVERIFY(zlpassword::HashPassword(QStringLiteral("x")).startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
        QVERIFY(!zlpassword::NeedsRehash(zlpassword::HashPassword(QStringLiteral("x"))));
        QVERIFY(zlpassword::NeedsRehash(stored));
        QVERIFY(zlpassword::NeedsRehash(QStringLiteral("alt")));
        // With no password set there is nothing to replace.
        QVERIFY(!zlpassword::NeedsRehash(QString()));
        // Damaged hashes never match, not even their own text.
        for (const char *bad : {"pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$1000$$AAAA", "pbkdf2-sha256$1000$AAAA",
                                "pbkdf2-sha256$0$AAAA$AAAA", "pbkdf2-sha256$1000$!!$AAAA"})
            QVERIFY(!zlpassword::VerifyPassword(QString::fromLatin1(bad), QString::fromLatin1(bad)));
    }

    void passwordFileIsRead()
    {
        const QString hash = zlpassword::HashPassword(QStringLiteral("prog"), 1000);
        // Section and key are written in other case than elsewhere and must still be found. The
        // value starts after the first equals sign, so the semicolon and the second equals sign
        // belong to the password.
        ProgFixture f("", "[lizenz]\r\npwadmin = Gehe;im=1\r\nPWProg=" + hash.toLatin1() + "\r\n");
        f.prog->PWLoad();
        QCOMPARE(f.prog->PWAdmin, QStringLiteral("Gehe;im=1"));
        QCOMPARE(f.prog->PWProg, hash);

        // Without a password file both entries are empty, and CheckPWProg() succeeds without
        // opening a dialog.
        ProgFixture none;
        none.prog->PWLoad();
        QVERIFY(none.prog->PWAdmin.isEmpty());
        QVERIFY(none.prog->PWProg.isEmpty());
        QVERIFY(none.prog->CheckPWProg());
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).size(), 0);
    }

    // PWLoad() is not called here, so the entry has to get from the file to the check without the
    // caller's help.
    void checkPWProg()
    {
        const QString hash = zlpassword::HashPassword(QStringLiteral("Start"), 1000);
        ProgFixture f("", "[Lizenz]\nPWProg=" + hash.toLatin1() + "\n");
        auto &p = kvtest::presenter();
        answerPassword(QStringLiteral("Start"));
        QVERIFY(f.prog->CheckPWProg());
        QCOMPARE(p.messageCount(), 0);
        const auto dialogs = p.shown(kvtest::Shown::Dialog);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().objectName, QStringLiteral("frmZLGetKennwort"));
        QCOMPARE(dialogs.first().caption, QStringLiteral("Bitte Kennwort eingeben"));

        // The earlier success is not remembered: the program password is asked for on each call,
        // unlike the administrator password.
        answerPassword(QStringLiteral("falsch"));
        QVERIFY(!f.prog->CheckPWProg());
        QCOMPARE(p.last().content, QStringLiteral("Sie haben ein ungültiges Kennwort eingegeben<br>"
                                                  "und dürfen das Programm nicht verwenden."));
        QCOMPARE(p.last().icon, ui::Icon::None);
    }

    // An entry stored by an earlier version (clear text or a weaker hash) still
    // opens, and the next correct entry replaces it by a full-strength hash in the
    // password file, leaving the file's other lines as they were.
    void oldPasswordsAreUpgraded_data()
    {
        QTest::addColumn<QString>("key");
        // Chooses what the file holds at the start: a hash with count 1000 when true, the clear
        // password when false.
        QTest::addColumn<bool>("hashed");
        QTest::newRow("program password, weaker hash") << "PWProg" << true;
        QTest::newRow("program password, clear entry") << "PWProg" << false;
        QTest::newRow("administrator password, weaker hash") << "PWAdmin" << true;
        QTest::newRow("administrator password, clear entry") << "PWAdmin" << false;
    }
    void oldPasswordsAreUpgraded()
    {
        QFETCH(QString, key);
        QFETCH(bool, hashed);
        const QString old = hashed ? zlpassword::HashPassword(QStringLiteral("Start"), 1000) : QStringLiteral("Start");
        // Everything here must survive the rewrite byte for byte: a comment with a byte that is
        // not valid UTF-8, the line ends, and a key of the same name in another section, which
        // must not be mistaken for the one in [Lizenz].
        const QByteArray other = "; Kommentar \xe4\r\n[Andere]\r\nPWProg=bleibt\r\n";
        ProgFixture f("", other + "[Lizenz]\r\n" + key.toLatin1() + "=" + old.toLatin1() + "\r\nWeiter=1\r\n");
        f.prog->PWLoad();
        answerPassword(QStringLiteral("Start"));
        QVERIFY(key == QLatin1String("PWProg") ? f.prog->CheckPWProg() : f.prog->CheckPWAdmin());
        const QString now = key == QLatin1String("PWProg") ? f.prog->PWProg : f.prog->PWAdmin;
        QVERIFY(now.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
        QVERIFY(zlpassword::VerifyPassword(QStringLiteral("Start"), now));
        QFile file(f.prog->PasswordFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the whole file, so only the one value may differ. The line after it shows that
        // nothing behind the entry is lost either.
        QCOMPARE(file.readAll(), other + "[Lizenz]\r\n" + key.toLatin1() + "=" + now.toLatin1() + "\r\nWeiter=1\r\n");
        // A wrong entry changes nothing.
        f.prog->PWAdminTMP.clear();
        // The kept administrator entry was cleared just before, since it would let CheckPWAdmin()
        // succeed without a dialog and this answer would go unused.
        answerPassword(QStringLiteral("falsch"));
        QVERIFY(key == QLatin1String("PWProg") ? !f.prog->CheckPWProg() : !f.prog->CheckPWAdmin());
        // Loads the file again, so the comparison covers what is stored on disk and not just the
        // value in memory.
        f.prog->PWLoad();
        QCOMPARE(key == QLatin1String("PWProg") ? f.prog->PWProg : f.prog->PWAdmin, now);
    }

    void checkPWAdmin_data()
    {
        QTest::addColumn<bool>("hashed");
        QTest::newRow("hash") << true;
        QTest::newRow("clear entry of an old file") << false;
    }
    // Follows one administrator session: no password set, a correct entry, a repeat without
    // prompt, then a wrong entry and a cancelled dialog. PWAdminTMP holds the last entry, and
    // clearing it locks the session again.
    void checkPWAdmin()
    {
        QFETCH(bool, hashed);
        ProgFixture f;
        auto &p = kvtest::presenter();
        QVERIFY(f.prog->CheckPWAdmin());  // no administrator password: no prompt
        QCOMPARE(p.shown(kvtest::Shown::Dialog).size(), 0);

        f.prog->PWAdmin = hashed ? zlpassword::HashPassword(QStringLiteral("abc"), 1000) : QStringLiteral("abc");
        bool titleSeen = false;
        // A callback of its own instead of answerPassword(), because the title can only be read
        // while the dialog exists. Capturing by reference works here, as the dialog opens before
        // this function ends.
        p.answerDialog([&titleSeen](QDialog *d) {
            titleSeen = d->findChild<QLabel *>(QStringLiteral("lbTitel"))->text() == QStringLiteral("Administratorkennwort");
            d->findChild<QLineEdit *>(QStringLiteral("ePW"))->setText(QStringLiteral("abc"));
            return int(QDialog::Accepted);
        });
        QVERIFY(f.prog->CheckPWAdmin());
        QVERIFY(titleSeen);
        QVERIFY(f.prog->CheckPWAdmin());  // unlocked: no second prompt
        QCOMPARE(p.shown(kvtest::Shown::Dialog).size(), 1);

        f.prog->PWAdminTMP.clear();  // administrator session ended
        answerPassword(QStringLiteral("x"));
        QVERIFY(!f.prog->CheckPWAdmin());
        QCOMPARE(p.last().instruction, QStringLiteral("Kennwort ungültig"));
        QCOMPARE(p.last().icon, ui::Icon::Warning);
        QCOMPARE(f.prog->PWAdminTMP, QStringLiteral("x"));  // the wrong entry stays: next command asks again

        // The password is right but the dialog is rejected, so the check must fail. The kept "x"
        // does not unlock anything, so the dialog does open.
        answerPassword(QStringLiteral("abc"), false);  // closed with the close box
        QVERIFY(!f.prog->CheckPWAdmin());
        // One message came from the wrong entry and one from the closed dialog. The three dialogs
        // are the correct, the wrong and the cancelled one.
        QCOMPARE(p.messageCount(), 2);
        QCOMPARE(p.shown(kvtest::Shown::Dialog).size(), 3);
    }

    // The marker <AB> is shown as [AB] by all three routines, at each place where it occurs.
    // Shortening the first word to DB is done by ShowMessageDialog() alone.
    void messageContent_data()
    {
        QTest::addColumn<int>("routine");  // 0 message, 1 question, 2 choice
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("message") << 0 << "DBISAM Fehler <AB>" << "DB Fehler [AB]";
        QTest::newRow("question") << 1 << "DBISAM Fehler <AB>" << "DBISAM Fehler [AB]";
        QTest::newRow("choice") << 2 << "DBISAM <AB> und <AB>" << "DBISAM [AB] und [AB]";
        // Text passed through MsgText() is shown literally: its ampersand and tags arrive as
        // entities, while the marker still ends up as [AB].
        QTest::newRow("escaped data") << 0 << MsgText("Klasse <AB> & <b>x</b>") << "Klasse [AB] &amp; &lt;b&gt;x&lt;/b&gt;";
    }
    void messageContent()
    {
        QFETCH(int, routine);
        QFETCH(QString, content);
        QFETCH(QString, shown);
        ProgFixture f;
        auto &p = kvtest::presenter();
        if (routine == 0) {
            ShowMessageDialog(nullptr, QStringLiteral("Titel"), content, QStringLiteral("I"));
        } else if (routine == 1) {
            p.answerButton(1);
            QCOMPARE(ShowQuestionDialog(nullptr, QStringLiteral("Titel"), content, QStringLiteral("A"), QStringLiteral("B")), 1);
        } else {
            p.answerButton(1);
            QCOMPARE(ShowChoiceDialog(nullptr, QStringLiteral("Titel"), content, QStringLiteral("A|B")), 1);
        }
        QCOMPARE(p.last().content, shown);
        // The window title is the program's name. The caller's title argument becomes the
        // instruction line instead.
        QCOMPARE(p.last().title, QStringLiteral("ZLS Klarventa 7"));
        QCOMPARE(p.last().instruction, QStringLiteral("Titel"));
    }

    void messageIcons_data()
    {
        QTest::addColumn<QString>("kind");
        // Stored as int, so the enumeration need not be registered as a meta type for the data
        // table.
        QTest::addColumn<int>("icon");
        QTest::newRow("E") << "E" << int(ui::Icon::Error);
        QTest::newRow("W") << "W" << int(ui::Icon::Warning);
        QTest::newRow("I") << "I" << int(ui::Icon::Information);
        QTest::newRow("Info") << "Info" << int(ui::Icon::Information);
        QTest::newRow("empty") << "" << int(ui::Icon::Information);
        // Letters are matched with regard to case, and a kind that is not recognised falls back to
        // the information icon.
        QTest::newRow("w is not W") << "w" << int(ui::Icon::Information);
    }
    // There is no fixture here, so the message must also work while gProg is null.
    void messageIcons()
    {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        ShowMessageDialog(nullptr, QStringLiteral("x"), QString(), kind);
        QCOMPARE(int(kvtest::presenter().last().icon), icon);
        QVERIFY(kvtest::presenter().last().buttons.isEmpty());  // a single OK
    }

    // Buttons are numbered from 1 in the order given, and 0 means that the dialog was closed
    // without a choice. Callers have to handle 0 as a case of its own.
    void questionAndChoice()
    {
        auto &p = kvtest::presenter();
        p.answerButton(2);
        QCOMPARE(ShowQuestionDialog(nullptr, QStringLiteral("Frage"), QString(), QStringLiteral("Weiter"),
                                    QStringLiteral("Abbrechen")),
                 2);
        QCOMPARE(p.last().icon, ui::Icon::Question);
        QCOMPARE(p.last().buttons, (QStringList{QStringLiteral("Weiter"), QStringLiteral("Abbrechen")}));
        QCOMPARE(p.last().defaultButton, 2);  // Enter gives 2
        QVERIFY(p.last().commandLinks);

        // Closing gives 0 and not the default button 2, so a caller can tell it from pressing
        // Enter.
        p.answerButton(0);  // closed without a button
        QCOMPARE(ShowQuestionDialog(nullptr, QStringLiteral("Frage"), QString(), QStringLiteral("Ohne Datensicherung weiter"),
                                    QStringLiteral("Datensicherung anlegen")),
                 0);

        p.answerButton(3);
        QCOMPARE(ShowChoiceDialog(nullptr, QStringLiteral("Speichern?"), QString(),
                                  QStringLiteral("Daten speichern|Ohne Speichern weiter|Abbrechen")),
                 3);
        // The options are split at each "|", and the text of the chosen one, here the third, is
        // left in gMessageText.
        QCOMPARE(gMessageText, QStringLiteral("Abbrechen"));
        QCOMPARE(p.last().buttons.size(), 3);
        // Unlike a question, a choice has no default button.
        QCOMPARE(p.last().defaultButton, 0);
        QCOMPARE(p.last().icon, ui::Icon::Question);
        p.answerButton(0);
        QCOMPARE(ShowChoiceDialog(nullptr, QStringLiteral("x"), QString(), QStringLiteral("A|B")), 0);
    }

    // The number of signals stays at 1 after the first message, which shows that the two later
    // calls add none.
    void sounds()
    {
        auto &p = kvtest::presenter();
        ShowMessageDialog(nullptr, QStringLiteral("x"), QString());
        QCOMPARE(p.shown(kvtest::Shown::Signal).size(), 1);
        QVERIFY(p.shown(kvtest::Shown::Signal).last().caption.isEmpty());  // default beep

        SoundOn = false;
        ShowMessageDialog(nullptr, QStringLiteral("x"), QString(), QString(), QStringLiteral("signal"));
        QCOMPARE(p.shown(kvtest::Shown::Signal).size(), 1);  // neither sound nor beep
        SoundOn = true;
        // An unknown sound name stays silent. The default beep belongs to an empty name and does
        // not stand in for a missing sound.
        ShowMessageDialog(nullptr, QStringLiteral("x"), QString(), QString(), QStringLiteral("unbekannt"));
        QCOMPARE(p.shown(kvtest::Shown::Signal).size(), 1);
    }

    void statusNotices()
    {
        ProgFixture f;
        // The angle brackets show that the folder is escaped before it enters the message:
        // "/daten/<x>" must appear as "/daten/&lt;x&gt;/", with the final slash added by
        // DataDir().
        f.prog->FDataDir = QStringLiteral("/daten/<x>");
        auto &p = kvtest::presenter();
        ShowStatusNotice(510);
        QCOMPARE(p.last().instruction, QStringLiteral("Kennwort ungültig"));
        QCOMPARE(p.last().icon, ui::Icon::Warning);
        QVERIFY(p.shown(kvtest::Shown::Signal).last().caption.isEmpty());

        ShowStatusNotice(500, QStringLiteral("/home/a/x.kvx"));
        QCOMPARE(p.last().instruction, QStringLiteral("Hinweis \"Programm starten\""));
        QVERIFY(p.last().content.startsWith(
            QStringLiteral("Sie haben ZLS Klarventa 7 durch Doppelklick auf die Datei \"/home/a/x.kvx\" gestartet.")));

        ShowStatusNotice(201);
        QVERIFY(p.last().content.startsWith(QStringLiteral("Der ausgewählte Datenordner \"/daten/&lt;x&gt;/\"")));
        // These numbers must all have a text. The last two arguments may be null when the caller
        // wants only the answer whether a notice exists.
        for (int n : {100, 110, 111, 112, 120, 130, 200, 400})
            QVERIFY(StatusNoticeText(n, QString(), nullptr, nullptr));

        // An unknown number shows nothing but still closes the wait window and resets the cursor.
        const int before = p.messageCount();
        f.prog->ShowWaitInfo(QStringLiteral("Lange Arbeit"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors form a stack in Qt. With two on it, a single restore would leave one
        // behind, so the notice has to remove them all.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowStatusNotice(999);
        QCOMPARE(p.messageCount(), before);
        QVERIFY(!f.prog->WaitInfo());
        QVERIFY(!QApplication::overrideCursor());
    }

    void waitWindow()
    {
        ProgFixture f;
        QVERIFY(!f.prog->WaitInfo());
        f.prog->WaitInfoSetText(QStringLiteral("ohne Fenster"));  // nothing happens
        QVERIFY(!f.prog->WaitInfo());
        f.prog->ShowWaitInfo(QStringLiteral("Daten aktualisieren"));
        // A QPointer turns null when the window is destroyed, so the test can follow its lifetime
        // without owning it.
        QPointer<TfrmZLWaitInfo> window = f.prog->WaitInfo();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->objectName(), QStringLiteral("frmZLWaitInfo"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lbText"))->text(), QStringLiteral("Daten aktualisieren"));
        // A second call reuses the open window and does not stack another above it.
        f.prog->ShowWaitInfo(QStringLiteral("Schritt 2"));
        QCOMPARE(f.prog->WaitInfo(), window.data());  // only one exists
        f.prog->WaitInfoSetText(QStringLiteral("Schritt 3"));
        QCOMPARE(window->Text(), QStringLiteral("Schritt 3"));

        // A message hides the wait window first.
        ShowMessageDialog(nullptr, QStringLiteral("x"), QString());
        // WaitInfo() is null at once, but the window itself may be deleted only later by the event
        // loop. QTRY_VERIFY keeps that loop running until the pointer is null.
        QVERIFY(!f.prog->WaitInfo());
        QTRY_VERIFY(!window);

        // Closed some other way, it is gone too.
        f.prog->ShowWaitInfo(QStringLiteral("a"));
        window = f.prog->WaitInfo();
        // Closes the window without HideWaitInfo(). The program object must notice this, or
        // WaitInfo() would return a pointer to a deleted window.
        window->close();
        QTRY_VERIFY(!window);
        QVERIFY(!f.prog->WaitInfo());
        // With no window open there is nothing to hide, and the call must simply return.
        f.prog->HideWaitInfo();
    }
};

// The test class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included
// after it; without that its meta-object code would be missing at link time.
KV_TEST_MAIN(TestZLProg)
#include "tst_zlprog.moc"
