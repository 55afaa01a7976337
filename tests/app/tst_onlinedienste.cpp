// Update check, template download and installation, remote support, against a
// local HTTP server.

#include "app/CraftedZip.h"
#include "app/LocalHttpServer.h"
#include "app/ZLFormularArchiv.h"
#include "app/fDownloadFormulare.h"
#include "app/fHilfeFernwartung.h"
#include "app/fUpdates.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "support/CrashedLock.h"
#include "support/CommitFault.h"
#include "support/SchoolDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>

using kvtest::LocalHttpServer;
using kvtest::SchoolDatabase;

namespace {

// The writer works on a file path, so the archive is built in a folder of its own and its bytes
// are read back and returned by value. The callers serve them from the local server or write them
// to a file of their own. Entries keep the order of the list.
QByteArray zipOf(const QList<QPair<QString, QByteArray>> &entries)
{
    kvtest::CaseFolder folder;
    const QString file = folder.file(QStringLiteral("a.zip"));
    formats::ZipWriter zip;
    zip.create(file);
    for (const auto &entry : entries)
        zip.addData(entry.first, entry.second);
    // A ZIP archive ends with its central directory, so the writer has to finish before the file
    // is read back. Bytes read earlier would be no complete archive.
    zip.close();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Gives the saved form of a document whose body is the plain text, the form wp::load reads back.
// The header tests search for this text again after installation, and one of them cuts the bytes
// short to get an unreadable document.
QByteArray documentBytes(const QString &text)
{
    wp::Document doc;
    doc.body()->setPlainText(text);
    return wp::save(doc);
}

// Redirects the program to the local server through its setup file. gProg must already be set, so
// the tests create their SchoolDatabase first. The QSettings object writes the value to disk when
// it is destroyed at the end of this function, before any window reads the setting.
void pointAt(const LocalHttpServer &server)
{
    QSettings setup(gProg->ProgSetupIniFile(), QSettings::IniFormat);
    setup.setValue(QStringLiteral("SETUP/Downloadserver"), server.baseUrl().toString());
}

// Records what the shell would start or open.
struct ShellRecorder {
    // The initialiser copies the current hooks before the body replaces two of them. Both lambdas
    // keep the address of this object, so a recorder must stay where it was created and must not
    // be copied.
    ShellRecorder() : saved(Shell())
    {
        // Returning true reports a successful start, so the calling code takes its success path
        // although no process runs. The argument list is dropped; the tests compare the program
        // path alone.
        Shell().startDetached = [this](const QString &program, const QStringList &) {
            started << program;
            return true;
        };
        Shell().openUrl = [this](const QString &url) {
            opened << url;
            return true;
        };
    }
    // Puts the whole hook table back. This also happens after a failed check, because QVERIFY and
    // QCOMPARE leave the test function by a plain return and the destructors still run.
    ~ShellRecorder() { Shell() = saved; }
    ShellHooks saved;
    QStringList started;
    QStringList opened;
};

} // namespace

// Drives the windows through their public methods and judges them by what the shared presenter
// recorded. A test first prepares the database, the server files and the queued answers, then
// calls the window, and afterwards compares messages, server requests, installed files and stored
// settings. Answers must be queued before the call, since the questions are asked while it runs.
class TestOnlineDienste : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The presenter is shared by all tests, and Qt Test calls init before each data row as well.
    // Clearing it here keeps messages and unused answers of one row out of the next.
    void init() { kvtest::presenter().clear(); }
    void cleanup()
    {
        // Checked after each row, so a problem is reported for the row that caused it. The joined
        // list becomes the failure text.
        QVERIFY2(kvtest::presenter().problems().isEmpty(),
                 qPrintable(kvtest::presenter().problems().join('\n')));
    }

    void listTicksAndButton()
    {
        SchoolDatabase school;
        LocalHttpServer server;
        pointAt(server);
        // The fourth field sets the tick: 1 gives a checked entry, 0 an unchecked one. The second
        // field does not decide it, as tickedDownloadWithHeader shows, where "Fehlt;;F.zip;1" is
        // fetched as ticked with that field empty. The line break at the end must not add a third
        // entry.
        server.setFile(QStringLiteral("/formulare/KV7_Formularliste.txt"),
                       "Grundschule;x;GS.zip;1\r\nOberschule;;OS.zip;0\r\n");
        TfrmDownloadFormulare window;
        QVERIFY(window.LoadFormularliste());
        auto *list = window.findChild<QListWidget *>(QStringLiteral("clbFormulare"));
        auto *download = window.findChild<QPushButton *>(QStringLiteral("btDownloadListe"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(download->isEnabled());
        // This was the single ticked entry, so the button has to go off as soon as the tick
        // changes, without the list being loaded again.
        list->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!download->isEnabled());
        // The number button follows its field.
        auto *nr = window.findChild<QPushButton *>(QStringLiteral("btDownloadNr"));
        QVERIFY(!nr->isEnabled());
        window.findChild<QLineEdit *>(QStringLiteral("edFormularNr"))->setText(QStringLiteral("1"));
        QVERIFY(nr->isEnabled());
    }

    void noList_data()
    {
        // The mode travels as an int, so the enum needs no registration as a meta type; noList
        // casts it back. The first row leaves the server in normal mode without a list file, the
        // second makes it answer with garbage. Both must end in the same message.
        QTest::addColumn<int>("mode");
        QTest::newRow("404") << int(LocalHttpServer::Mode::Normal);
        QTest::newRow("garbage") << int(LocalHttpServer::Mode::Garbage);
    }
    void noList()
    {
        QFETCH(int, mode);
        SchoolDatabase school;
        LocalHttpServer server;
        server.setMode(LocalHttpServer::Mode(mode));
        pointAt(server);
        TfrmDownloadFormulare window;
        // The window itself is not shown: no dialog answer is queued.
        QVERIFY(!window.execute());
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Formulardownload nicht möglich")});
        auto *list = window.findChild<QListWidget *>(QStringLiteral("clbFormulare"));
        // The list shows a placeholder row instead of staying empty. A row count above zero
        // therefore does not mean that there is something to download, and the button has to stay
        // off.
        QCOMPARE(list->item(0)->text(), QStringLiteral("<keine Formularsammlung gefunden>"));
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btDownloadListe"))->isEnabled());
    }

    void downloadByNumber()
    {
        SchoolDatabase school;
        LocalHttpServer server;
        pointAt(server);
        // The file is offered under the second name alone, so the download succeeds just when the
        // program goes on to that name after the first one fails.
        server.setFile(QStringLiteral("/formulare/kv5/KV5_123.zlz"),
                       zipOf({{QStringLiteral("Zeugnisse/GS/Neu.kvz"), "Vorlage"}}));
        TfrmDownloadFormulare window;
        // The blanks around the number must be dropped: " 123 " has to give "123" in both
        // requested names.
        window.findChild<QLineEdit *>(QStringLiteral("edFormularNr"))->setText(QStringLiteral(" 123 "));
        window.DownloadByNumber();
        // The order matters: first the kv name, then the kv5 name. The failed first request must
        // stay silent, because the message list below holds nothing but the success.
        QCOMPARE(server.requests(), (QStringList{QStringLiteral("/formulare/kv/KV_Formulare_123.zip"),
                                                 QStringLiteral("/formulare/kv5/KV5_123.zlz")}));
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Neue Formulare installiert")});
        QFile installed(gProg->TemplateDir() + QStringLiteral("Zeugnisse/GS/Neu.kvz"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), QByteArray("Vorlage"));

        // Both missing: one error for the old name, no success.
        kvtest::presenter().clear();
        window.findChild<QLineEdit *>(QStringLiteral("edFormularNr"))->setText(QStringLiteral("77"));
        window.DownloadByNumber();
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Downloadfehler")});
        QVERIFY(kvtest::presenter().last().content.contains(QStringLiteral("Formular-Nr.  77")));

        // A number that is no plain name never reaches the server.
        kvtest::presenter().clear();
        // The earlier downloads of this test have already left requests on the server, so the
        // count is taken now and compared after the call.
        const int asked = int(server.requests().size());
        window.findChild<QLineEdit *>(QStringLiteral("edFormularNr"))->setText(QStringLiteral("1/../x"));
        window.DownloadByNumber();
        QCOMPARE(int(server.requests().size()), asked);
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Downloadfehler")});
    }

    void craftedArchiveRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("link");
        // Both parent rows end one level above the template folder: "Zeugnisse/../../Boese.kvz"
        // goes down one level and up two, so looking at the start of the name is not enough.
        // "C:/Boese.kvz" is a relative name on Unix but must be refused there too. The link row
        // has a harmless name, so its entry type has to be the reason for refusal.
        QTest::newRow("parent") << "../Boese.kvz" << false;
        QTest::newRow("deeper parent") << "Zeugnisse/../../Boese.kvz" << false;
        QTest::newRow("absolute") << "/tmp/Boese.kvz" << false;
        QTest::newRow("drive") << "C:/Boese.kvz" << false;
        QTest::newRow("link") << "Boese.kvz" << true;
    }
    void craftedArchiveRefused()
    {
        QFETCH(QString, entry);
        QFETCH(bool, link);
        SchoolDatabase school;
        LocalHttpServer server;
        pointAt(server);
        server.setFile(QStringLiteral("/formulare/KV7_Formularliste.txt"), "Boese;;B.zip;1");
        // The harmless entry comes first. An installer that checked each entry just before writing
        // it would already have stored Gut.kvz when it met the bad one, so all entries have to be
        // checked before the first is installed.
        const QByteArray crafted =
            kvtest::craftedZip({{QStringLiteral("Gut.kvz"), "gut"}, {entry, "/etc/passwd", link}});
        // Shows that the archive opens and lists both entries. Without this, a refusal further
        // down could simply mean that the crafted bytes are no readable ZIP, and the test would
        // say nothing about the entry itself.
        formats::ZipReader reader;
        QVERIFY(reader.openData(crafted));
        QCOMPARE(reader.entries().size(), 2);
        server.setFile(QStringLiteral("/formulare/kv/B.zip"), crafted);
        TfrmDownloadFormulare window;
        QVERIFY(window.LoadFormularliste());
        window.DownloadTicked();
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Datei ungültig")});
        // Nothing of it was installed, not even the harmless entry.
        QVERIFY(!QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Gut.kvz")));
        // Both parent rows would land at this path, beside the template folder and outside the
        // folder tested above.
        QVERIFY(!QFileInfo::exists(QDir(gProg->TemplateDir()).filePath(QStringLiteral("../Boese.kvz"))));
    }

    void tickedDownloadWithHeader()
    {
        SchoolDatabase school;
        LocalHttpServer server;
        pointAt(server);
        // Both entries are ticked, but F.zip is not put on the server. One run thus has a
        // successful and a failing download, and the failure must not undo or block the other
        // archive.
        server.setFile(QStringLiteral("/formulare/KV7_Formularliste.txt"),
                       "Grundschule;x;GS.zip;1\r\nFehlt;;F.zip;1");
        server.setFile(
            QStringLiteral("/formulare/kv/GS.zip"),
            zipOf({{QStringLiteral("Zeugniskopf.wdv"), documentBytes(QStringLiteral("Kopf der Schule"))},
                   {QStringLiteral("Briefkopf.wdv"), documentBytes(QStringLiteral("Brief der Schule"))},
                   {QStringLiteral("Zeugnisse/A.kvz"), "A"}}));
        TfrmDownloadFormulare window;
        QVERIFY(window.LoadFormularliste());
        window.DownloadTicked();
        // The first request is the list fetched by LoadFormularliste, so the comparison starts at
        // index 1. GS.zip is fetched before F.zip, yet the error comes first in the messages: the
        // success is reported once, at the end of the run.
        QCOMPARE(server.requests().mid(1), (QStringList{QStringLiteral("/formulare/kv/GS.zip"),
                                                        QStringLiteral("/formulare/kv/F.zip")}));
        // The missing archive is named, the installed one reported.
        QCOMPARE(
            kvtest::presenter().instructions(),
            (QStringList{QStringLiteral("Downloadfehler"), QStringLiteral("Neue Formulare installiert")}));
        QVERIFY(QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Zeugnisse/A.kvz")));
        // The two headers are treated differently. Zeugniskopf.wdv goes to the school's folder and
        // must not appear among the templates, while Briefkopf.wdv is installed there like a
        // template.
        QVERIFY(!QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Zeugniskopf.wdv")));
        QVERIFY(QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Briefkopf.wdv")));
        // The own header is switched on in two places: this value in memory, which the running
        // program uses, and the stored setting read at the end of the test. Both have to change
        // together.
        QVERIFY(DatabaseSettings.EigenerZeugniskopf);
        QVERIFY(QFileInfo::exists(QDir(school.folder()).filePath(QStringLiteral("Zeugniskopf.wdv"))));
        const QString kopf =
            gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
        const QString brief =
            gOptions->ReadDBBLB(QStringLiteral("BRIEFKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
        wp::Document doc;
        // The stored text is loaded as a document again, which shows that the database holds
        // something usable and not merely a string with the right words in it.
        QVERIFY(wp::load(doc, kopf.toUtf8()));
        QVERIFY(doc.body()->toPlainText().contains(QStringLiteral("Kopf der Schule")));
        QVERIFY(wp::load(doc, brief.toUtf8()));
        QVERIFY(doc.body()->toPlainText().contains(QStringLiteral("Brief der Schule")));
        QVERIFY(gOptions->ReadDBBool(QStringLiteral("ZEUGNIS"), QStringLiteral("EigenerZeugniskopf"), false));
    }

    // A report-card header the archive holds but that cannot be read leaves the own
    // header off, says so, and the readable letterhead is still taken.
    void unreadableHeaderChangesNothing()
    {
        SchoolDatabase school;
        kvtest::CaseFolder folder;
        QFile zip(folder.file(QStringLiteral("Kopf.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        // The archive itself is intact; just the first 60 bytes of the header document are packed.
        // The entry can therefore be found and extracted but not loaded as a document.
        zip.write(zipOf({{QStringLiteral("Zeugniskopf.wdv"), documentBytes(QStringLiteral("Kopf")).left(60)},
                         {QStringLiteral("Briefkopf.wdv"), documentBytes(QStringLiteral("Brief der Schule"))},
                         {QStringLiteral("Zeugnisse/A.kvz"), "A"}}));
        zip.close();
        // Called directly instead of through a window, so that the single fields of the result can
        // be checked.
        const TZLFormularArchivResult result =
            ZLInstallFormularArchiv(zip.fileName(), gProg->TemplateDir(), true, school.folder());
        // valid speaks of the archive, not of its whole content. It stays true beside a filled
        // errorString, so a caller has to look at both.
        QVERIFY(result.valid);
        // The letterhead and the template go in; only the unreadable header is left out.
        QCOMPARE(result.written, 2);
        QVERIFY(QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Zeugnisse/A.kvz")));
        QVERIFY(!result.header);
        QVERIFY(result.errorString.contains(QStringLiteral("Zeugniskopf.wdv")));
        // The header must stay off everywhere: in memory, in the stored setting and as a file in
        // the school's folder.
        QVERIFY(!DatabaseSettings.EigenerZeugniskopf);
        QVERIFY(!gOptions->ReadDBBool(QStringLiteral("ZEUGNIS"), QStringLiteral("EigenerZeugniskopf"), false));
        QVERIFY(!QFileInfo::exists(QDir(school.folder()).filePath(QStringLiteral("Zeugniskopf.wdv"))));
        QVERIFY(gOptions->ReadDBBLB(QStringLiteral("BRIEFKOPF-WPT"), QStringLiteral("Standardkopf"), QString())
                    .contains(QStringLiteral("Brief der Schule")));
    }

    // A full disk while the archive is unpacked or its templates are written: the
    // message says the disk is full and names the folder the user knows, never the
    // hidden staging folder or the library's own words.
    void templateArchiveOnFullDisk_data()
    {
        QTest::addColumn<bool>("stagingFull");
        QTest::newRow("temporary folder full") << true;
        QTest::newRow("template folder full") << false;
    }
    void templateArchiveOnFullDisk()
    {
        QFETCH(bool, stagingFull);
        // Declared first and so destroyed last, after the objects that may still use paths on the
        // small disk.
        kvtest::KleinerDatentraeger klein(64);
        if (!klein.ok())
            QSKIP("needs a small disk of its own (mounting a memory file system)");
        SchoolDatabase school;
        kvtest::CaseFolder folder;
        QFile zip(folder.file(QStringLiteral("Gross.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        // The archive lies in the ordinary test folder, so creating it does not touch the small
        // disk. The installation needs room for 2 x 40000 = 80000 bytes, and it meets the shortage
        // while unpacking or while writing the templates.
        zip.write(zipOf({{QStringLiteral("Zeugnisse/A.kvz"), QByteArray(40000, 'a')},
                         {QStringLiteral("Zeugnisse/B.kvz"), QByteArray(40000, 'b')}}));
        zip.close();
        const QString tmpVorher = gProg->TMPDir;
        // TMPDir belongs to the global program object, so it is restored even when a check fails.
        // The guard is declared after the database and therefore runs before the database is torn
        // down.
        const auto zurueck = qScopeGuard([&] { gProg->TMPDir = tmpVorher; });
        if (stagingFull)
            gProg->TMPDir = klein.path();
        // Just one of the two places is on the small disk. With a full staging folder the target
        // is the normal template folder; otherwise staging keeps its usual place and the target is
        // on the small disk.
        const QString ziel = stagingFull ? gProg->TemplateDir() : klein.path() + QStringLiteral("/Formulare");
        // The template the archive would replace stays as it was: the set goes in whole or not at all.
        QVERIFY(QDir().mkpath(ziel + QStringLiteral("/Zeugnisse")));
        QFile alt(ziel + QStringLiteral("/Zeugnisse/A.kvz"));
        QVERIFY(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
        alt.close();
        const TZLFormularArchivResult result = ZLInstallFormularArchiv(zip.fileName(), ziel, true, school.folder());
        // A full disk is not an invalid archive, so the user must not be told that the file is
        // bad.
        QVERIFY(result.valid);
        QVERIFY2(result.errorString.contains(QStringLiteral("nicht genug Platz frei")), qPrintable(result.errorString));
        // The path is compared in the system's own notation, as the message shows it. Expected is
        // the temporary folder the user configured in the first row and the template folder in the
        // second.
        QVERIFY2(result.errorString.contains(QDir::toNativeSeparators(stagingFull ? klein.path() : ziel)),
                 qPrintable(result.errorString));
        // The hyphen matters: the target in the second row ends in "/Formulare" and has to be in
        // the message, while a name beginning with "Formulare-" must not be.
        QVERIFY(!result.errorString.contains(QStringLiteral("Formulare-")));
        QVERIFY(!result.errorString.contains(QStringLiteral("canceled")));
        QCOMPARE(result.written, 0);
        QVERIFY(alt.open(QIODevice::ReadOnly));
        QCOMPARE(alt.readAll(), QByteArray("alt"));
        // Hidden files are listed too, because a leftover work copy whose name starts with a dot
        // would otherwise go unnoticed.
        QCOMPARE(QDir(ziel + QStringLiteral("/Zeugnisse")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("A.kvz")});
        // Nothing the installation prepared is left in the template folder.
        QCOMPARE(QDir(ziel).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // At the start, the half-written copies the program's file writer left in the
    // template folder when it died are removed; a copy being written now, a
    // look-alike of the user's and a link stay.
    void staleWriterCopiesRemovedAtStart()
    {
        SchoolDatabase school;
        kvtest::CaseFolder folder;
        const QString dir = folder.file(QStringLiteral("Formulare"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/Zeugnisse")));
        const QDateTime alt = QDateTime::currentDateTime().addDays(-2);
        // Creates a one-byte file and, if asked, dates it two days back. The byte is flushed
        // before the time is set, since a write left to the closing of the file would set the time
        // to now again.
        const auto datei = [&](const QString &relative, bool veraltet) {
            QFile f(QDir(dir).filePath(relative));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("x") == 1 && f.flush());
            if (veraltet)
                QVERIFY(f.setFileTime(alt, QFileDevice::FileModificationTime));
        };
        // The names test one condition each. The first two match the writer's pattern and are old,
        // so they go. ".kvtmp-frisch" matches as well but is new, ".kvtmp-Notiz.txt" is old but
        // does not match, and A.kvz is an ordinary template; these three stay.
        datei(QStringLiteral("Zeugnisse/.kvtmp-Ab3dE9"), true);
        datei(QStringLiteral(".kvtmp-Zz9zz9"), true);
        datei(QStringLiteral("Zeugnisse/.kvtmp-frisch"), false);
        datei(QStringLiteral("Zeugnisse/.kvtmp-Notiz.txt"), true);
        datei(QStringLiteral("Zeugnisse/A.kvz"), true);
        // Marked with their run: a run that ended goes at once, this run's copy stays.
        const QString totesLauf = QStringLiteral(".kvtmp-") + kvtest::crashedScratchMark() + QStringLiteral("-Qw3rT9");
        const QString dieserLauf = QStringLiteral(".kvtmp-") + os::scratchMark() + QStringLiteral("-Qw3rT9");
        // Both marked copies are new, so age cannot tell them apart. The mark in the name has to
        // decide: the copy of the ended run goes and the one of this run stays.
        datei(QStringLiteral("Zeugnisse/") + totesLauf, false);
        datei(QStringLiteral("Zeugnisse/") + dieserLauf, false);
        // The link has a matching name, but nothing here creates its target. It must be recognised
        // as a link and left alone.
        QVERIFY(QFile::link(folder.file(QStringLiteral("woanders")), dir + QStringLiteral("/.kvtmp-Link12")));
        ZLFormularInstallationBeimStart(dir);
        // QDir::System is needed because Qt lists a link without a target on Unix only with this
        // filter. Without it the link would be absent from the result even though it was kept.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral(".kvtmp-Link12"), QStringLiteral("Zeugnisse")}));
        QStringList bleiben{QStringLiteral(".kvtmp-frisch"), QStringLiteral(".kvtmp-Notiz.txt"), dieserLauf,
                            QStringLiteral("A.kvz")};
        // The place of this run's copy depends on its mark, which differs between runs, so the
        // expected names are sorted instead of being written down in order.
        bleiben.sort();
        QCOMPARE(QDir(dir + QStringLiteral("/Zeugnisse")).entryList(QDir::Files | QDir::Hidden, QDir::Name), bleiben);
        // The cleaning at the start works silently, whether it removes something or not.
        QCOMPARE(kvtest::presenter().messageCount(), 0);
    }

    void templatesFromZipFile()
    {
        SchoolDatabase school;
        kvtest::CaseFolder folder;
        QFile zip(folder.file(QStringLiteral("Sammlung.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write(zipOf({{QStringLiteral("Listen/Klasse.fr3"), "<x/>"}}));
        zip.close();
        TfrmUpdates window;
        // The answers are queued in the order in which the method asks: first the button of the
        // question, then the file of the file dialog.
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerFile(zip.fileName());
        window.FormulareAusZIP();
        QCOMPARE(kvtest::presenter().instructions(),
                 (QStringList{QStringLiteral("Formulare aus Formulardatei einlesen"),
                              QStringLiteral("Formularsammlung eingelesen")}));
        QVERIFY(QFileInfo::exists(gProg->TemplateDir() + QStringLiteral("Listen/Klasse.fr3")));
        // Without a header document the stored headers stay as they were.
        QVERIFY(
            !gOptions->ReadDBBool(QStringLiteral("ZEUGNIS"), QStringLiteral("EigenerZeugniskopf"), false));

        // A second collection replaces the template in one step, with no work file left beside it.
        kvtest::presenter().clear();
        // The archive has the same entry name with other content, so reading the file back tells a
        // real replacement from a template that was left as it was.
        const QString second = folder.write(QStringLiteral("Neu.zip"), zipOf({{QStringLiteral("Listen/Klasse.fr3"), "<y/>"}}));
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerFile(second);
        window.FormulareAusZIP();
        QFile replaced(gProg->TemplateDir() + QStringLiteral("Listen/Klasse.fr3"));
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        QCOMPARE(replaced.readAll(), QByteArray("<y/>"));
        QCOMPARE(QDir(gProg->TemplateDir() + QStringLiteral("Listen")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Klasse.fr3")});

        // A file that is no archive.
        kvtest::presenter().clear();
        const QString text = folder.write(QStringLiteral("kein.zip"), "kein Archiv");
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerFile(text);
        window.FormulareAusZIP();
        // Just the last message is compared, because the question before the file dialog is
        // recorded first.
        QCOMPARE(kvtest::presenter().instructions().last(), QStringLiteral("Datei ungültig"));
    }

    void updateWindowWithoutDatabase()
    {
        // Sets up the program globals without a school database. The three template buttons must
        // then be off and the hint visible, while the program update stays available.
        kvtest::ProgramGlobals globals;
        TfrmUpdates window;
        // Runs while the window is open. It returns -1 without pressing the close button as soon
        // as a control is in the wrong state.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            for (const char *name : {"btFormulareDownload", "btFormulareZIP", "btFormularordner"})
                if (dialog->findChild<QPushButton *>(QLatin1String(name))->isEnabled())
                    return -1;
            if (!dialog->findChild<QPushButton *>(QStringLiteral("btProgUpdate"))->isEnabled() ||
                dialog->findChild<QLabel *>(QStringLiteral("lbHinweis"))->isHidden())
                return -1;
            dialog->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return dialog->result();
        });
        QVERIFY(window.execute());
    }

    void updateCheck()
    {
        SchoolDatabase school;
        LocalHttpServer server;
        pointAt(server);
        ShellRecorder shell;
        TfrmUpdates window;

        // No answer from the server.
        window.ProgUpdate();
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Konnte den Updateserver nicht erreichen")});

        // The installed version is the newest.
        kvtest::presenter().clear();
        // The version comes from the running program, so the case "equal" holds for each build and
        // needs no change when the version number rises.
        server.setFile(QStringLiteral("/updates/KV7_update.inf"),
                       "[Update]\nVersion=" + gProg->PVersion.toLatin1() + "\n");
        window.ProgUpdate();
        QCOMPARE(kvtest::presenter().instructions(),
                 QStringList{QStringLiteral("Keine neue Version verfügbar.")});
        QVERIFY(shell.opened.isEmpty());

        // A newer one: download page after the backup question; nothing is downloaded or run.
        kvtest::presenter().clear();
        server.setFile(QStringLiteral("/updates/KV7_update.inf"), "[Update]\nVersion=99.0\n");
        // Two answers for two questions in a row: the first for the new version, the second for
        // the backup. The messages compared below show the same order.
        kvtest::presenter().answerButton(1);
        kvtest::presenter().answerButton(2);
        window.ProgUpdate();
        QCOMPARE(kvtest::presenter().instructions(),
                 (QStringList{QStringLiteral("Neue Version verfügbar"),
                              QStringLiteral("Datensicherung anlegen?")}));
        QCOMPARE(shell.opened, QStringList{ZLDownloadPageUrl()});
        QVERIFY(shell.started.isEmpty());
        // Three checks ran in this test, yet exactly one entry is in the log category at the end.
        QCOMPARE(gOptions->CountEinstellungenKategorie(QStringLiteral("PROTOKOLL")), 1);
        // The button has to be usable again after the check, so that the user can repeat it in the
        // same window.
        QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btProgUpdate"))->isEnabled());
    }

    void updateFromServerSessionAsksNoBackup()
    {
        // Stands before the database is created, because the test needs a server to connect to.
        KV_REQUIRE_PG();
        SchoolDatabase school(SchoolDatabase::Where::Server);
        QVERIFY(school.isOpen());
        LocalHttpServer server;
        pointAt(server);
        // The file has neither a section line nor a final line break here, unlike in updateCheck,
        // and the version must still be found.
        server.setFile(QStringLiteral("/updates/KV7_update.inf"), "Version=99.0");
        ShellRecorder shell;
        TfrmUpdates window;
        // Just one answer is queued, since the backup question must not come up. The comparison
        // below would show it as a second message.
        kvtest::presenter().answerButton(1);
        window.ProgUpdate();
        QCOMPARE(kvtest::presenter().instructions(), QStringList{QStringLiteral("Neue Version verfügbar")});
        QCOMPARE(shell.opened, QStringList{ZLDownloadPageUrl()});
    }

    void remoteSupport_data()
    {
        QTest::addColumn<QString>("file");  // relative to the folder above the program folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("started");
        const QByteArray script("#!/bin/sh\nexit 0\n");
        QTest::newRow("none") << QString() << QByteArray() << false << false;
        QTest::newRow("program of this system") << "Fernwartung/TeamviewerQS" << script << true << true;
        QTest::newRow("not executable") << "Fernwartung/TeamviewerQS" << script << false << false;
        // The length of 8 is given because the content has zero bytes; without it the QByteArray
        // would end at the first zero, after three bytes.
        QTest::newRow("program of another system")
            << "Fernwartung/TeamviewerQS.exe" << QByteArray("MZ\x90\0\3\0\0\0", 8) << true << false;
        // Name, folder and execute permission are all right in this row, so the content has to be
        // the reason why the file is not started.
        QTest::newRow("executable of another system under our name")
            << "Fernwartung/TeamviewerQS" << QByteArray("MZ\x90\0\3\0\0\0", 8) << true << false;
        // The file is executable and sits in the program folder itself, but the search must be
        // limited to the Fernwartung folder beside it.
        QTest::newRow("outside the Fernwartung folder") << "programm/TeamviewerQS" << script << true << false;
    }

    void remoteSupport()
    {
#ifdef Q_OS_WIN
        QSKIP("file modes and names of this test are those of Unix systems");
#endif
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, started);
        SchoolDatabase school;
        ShellRecorder shell;
        TfrmHilfeFernwartung window;
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("programm")));
        // The path of the program decides where the search begins: with "programm/klarventa" the
        // folder above is the root, so "Fernwartung" is expected directly below it. The program
        // file itself is not created.
        TZLProg installed(root.filePath(QStringLiteral("programm/klarventa")));
        TZLProg *const saved = gProg;
        gProg = &installed;
        // gProg now points to a local object. The guard is declared after that object and so runs
        // before its destruction; the window and the database are also torn down with the old
        // pointer back in place.
        const auto restore = qScopeGuard([saved] { gProg = saved; });
        if (!file.isEmpty()) {
            const QString path = root.filePath(file);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
            out.close();
            // A newly written file has no execute permission on Unix, so the "not executable" row
            // needs no step of its own. The other rows add the permission for the owner.
            if (executable)
                QVERIFY(out.setPermissions(out.permissions() | QFileDevice::ExeOwner));
        }
        window.StartFernwartung();
        if (started) {
            QCOMPARE(shell.started, QStringList{root.filePath(file)});
            QCOMPARE(kvtest::presenter().messageCount(), 0);
        } else {
            QVERIFY(shell.started.isEmpty());
            QCOMPARE(kvtest::presenter().instructions(),
                     QStringList{QStringLiteral("Fernwartungsprogramm nicht gefunden")});
        }
        QVERIFY(shell.opened.isEmpty());  // never handed to the desktop
    }

    void remoteSupportContact()
    {
        SchoolDatabase school;
        TfrmHilfeFernwartung window;
        // The contact fields are stored on OK.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edTelefon"))->setText(QStringLiteral("0351 123"));
            dialog->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return dialog->result();
        });
        QVERIFY(window.execute());
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("HILFE"), QStringLiteral("Telefon"), QString()),
                 QStringLiteral("0351 123"));

        // A database opened read-only shows them and takes no change.
        gProg->ReadOnly = true;
        // Starts as true, so the check below also fails if the dialog function was not called at
        // all.
        bool editable = true;
        kvtest::presenter().answerDialog([&editable](QDialog *dialog) {
            auto *telefon = dialog->findChild<QLineEdit *>(QStringLiteral("edTelefon"));
            editable = !telefon->isReadOnly();
            // A read-only QLineEdit stops typing but still accepts setText. The field therefore
            // holds "0000" when the button is pressed, and saving itself has to be skipped, not
            // just the input.
            telefon->setText(QStringLiteral("0000"));
            dialog->findChild<QPushButton *>(QStringLiteral("btSchliessen"))->click();
            return dialog->result();
        });
        QVERIFY(window.execute());
        gProg->ReadOnly = false;
        QVERIFY(!editable);
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("HILFE"), QStringLiteral("Telefon"), QString()),
                 QStringLiteral("0351 123"));
    }
};

// The moc output is included after the class because a class with Q_OBJECT is defined in this
// source file. Its meta object also gives Qt Test the list of private slots to run.
KV_TEST_MAIN(TestOnlineDienste)
#include "tst_onlinedienste.moc"
