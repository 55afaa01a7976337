// The program's file writers as another account of the computer and a failing
// disk meet them. While each writer writes, a watcher reads the folder: no file
// in it may be open to others at any moment, not only the finished one. And
// when a write fails (a full disk, a lock held by a running program, a lock that
// cannot be written, a full temporary folder), the message names that cause.
//
// Full and read-only disks are small memory file systems laid over a folder,
// which needs the right to mount (test machines run as root).

#include "app/ZLFormularArchiv.h"
#include "core/Data.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeugnisdatei.h"
#include "grades/fUebersichtschulempfehlungen.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurenuebersicht.h"
#include "reportcards/fPrintZeugnis.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumentScan.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/os/Scanner.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/WorkLock.h"
#include "platform/report/Output.h"
#include "platform/report/Prepared.h"
#include "platform/report/Template.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "core/Progini.h"
#include "records/PupilsDB.h"
#include "support/CommitFault.h"
#include "support/FileModes.h"
#include "support/ScriptedPresenter.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStorageInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kvtest;

namespace {

// Bytes that no compression makes smaller: the writers take a while over them.
QByteArray rauschen(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator gen(4711);
    for (int i = 0; i < bytes; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

bool schreiben(const QString &pfad, const QByteArray &inhalt)
{
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

#ifdef Q_OS_LINUX
// Reads a folder on every change in it (and every millisecond besides) while a
// writer works, and notes every file in it that others may read or write.
class Ordnerwache {
public:
    explicit Ordnerwache(const QString &ordner) : m_ordner(QFile::encodeName(ordner))
    {
        m_thread = std::thread([this] { wachen(); });
    }
    ~Ordnerwache() { anhalten(); }
    Ordnerwache(const Ordnerwache &) = delete;
    Ordnerwache &operator=(const Ordnerwache &) = delete;

    void anhalten()
    {
        m_halt = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Files and folders seen open to others, with their modes.
    QStringList offen()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return QStringList(m_offen.cbegin(), m_offen.cend());
    }
    // Reads the folder now, from the writer's own thread (at a point where it is
    // known to be writing).
    void jetzt() { lesen(); }
    // Every name of a file or folder seen.
    QSet<QString> gesehen()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_gesehen;
    }

private:
    void lesen()
    {
        DIR *dir = ::opendir(m_ordner.constData());
        if (!dir)
            return;
        while (const dirent *e = ::readdir(dir)) {
            struct stat st {};
            // Files, and the folders a writer writes its copy in.
            if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0 ||
                ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
                continue;
            const QString name = QFile::decodeName(e->d_name);
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_gesehen.insert(name);
            // A lock names a process and a computer, nothing of a pupil.
            if ((st.st_mode & 077) && !name.endsWith(QLatin1String(".lock")))
                m_offen.insert(name + QStringLiteral(" (0%1)").arg(st.st_mode & 0777, 0, 8));
        }
        ::closedir(dir);
    }
    void wachen()
    {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd, m_ordner.constData(),
                            IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE);
        char puffer[4096];
        while (!m_halt) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 1);
            while (::read(fd, puffer, sizeof puffer) > 0) {
            }
            lesen();
        }
        lesen();
        ::close(fd);
    }

    QByteArray m_ordner;
    std::atomic<bool> m_halt{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QSet<QString> m_offen;
    QSet<QString> m_gesehen;
};
#endif

// A run of the program for the test's length, as another workplace's writer
// would be: a process of the program's name (a lock names its program, and one
// whose process has another name is taken for a stale one).
struct LaufendesProgramm {
    QTemporaryDir ordner;
    QProcess p;
    LaufendesProgramm()
    {
        const QString programm = ordner.filePath(os::ownLockProgram());
        QFile::copy(QStringLiteral("/bin/sleep"), programm);
        QFile::setPermissions(programm, QFile::ReadOwner | QFile::ExeOwner);
        p.start(programm, {QStringLiteral("120")});
        p.waitForStarted();
    }
    ~LaufendesProgramm()
    {
        p.kill();
        p.waitForFinished();
    }
    // The program's lock on path, as that process holds it.
    bool sperrt(const QString &pfad) const
    {
        QFile lock(os::workLockFile(pfad));
        const QByteArray text = QByteArray::number(p.processId()) + '\n' + os::ownLockProgram().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
        return lock.open(QIODevice::WriteOnly) && lock.write(text) == text.size();
    }
};

QString letzteMeldung()
{
    if (presenter().shown(Shown::Message).isEmpty())
        return QString();
    const Shown &m = presenter().last();
    return m.instruction + QLatin1Char('\n') + m.content;
}

// A template archive with one template.
QString formulararchiv(const QString &ordner)
{
    const QString zip = QDir(ordner).filePath(QStringLiteral("Sammlung.zip"));
    formats::ZipWriter w;
    if (!w.create(zip) || !w.addData(QStringLiteral("Zeugnis NI/Test.kvz"), QByteArray(4000, 'z')) || !w.close())
        qFatal("template archive not written");
    return zip;
}

// Report cards of three pupils, one with a card far larger than a small disk.
void karten(PupilsDB &s, int groesse)
{
    for (const char *name : {"Albers", "Brandt", "Celik"}) {
        const int id = s.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"));
        s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Klasse, "
                                     "Stufe, Formulartyp, GUID, Zeugnisdaten) VALUES (:S, :N, 'Kim', '2019/2020', 2, "
                                     "'5a', 5, 'KVZ', :G, :D)"),
                      {{QStringLiteral("S"), id},
                       {QStringLiteral("N"), QString::fromLatin1(name)},
                       {QStringLiteral("G"), QStringLiteral("{K-%1}").arg(id)},
                       {QStringLiteral("D"), qstrcmp(name, "Brandt") == 0 ? rauschen(groesse) : QByteArray("Karte")}});
    }
}

TZeugnisdateiAuswahl alleKarten()
{
    TZeugnisdateiAuswahl a;
    a.Schuljahr = QStringLiteral("2019/2020");
    a.Halbjahr = 2;
    a.Klasse = QStringLiteral("<Alle>");
    return a;
}

// The scan window with a picture far larger than a small disk, saved through
// "Bild speichern unter..." to the file.
QString scanbildSpeichern(const QString &datei)
{
    os::FakeScanner scanner;
    TfrmDokumentScan w(*gDokumente, scanner);
    QImage bild(1600, 1600, QImage::Format_RGB888);
    const QByteArray r = rauschen(int(bild.sizeInBytes()));
    memcpy(bild.bits(), r.constData(), size_t(r.size()));
    w.ImageEnView1->setImage(bild);
    presenter().clear();
    presenter().answerFile(datei);
    w.findChild<QAction *>(QStringLiteral("pmnuBildSpeichern"))->trigger();
    return letzteMeldung();
}

// A list as the list engine prepares it: pages of a picture no compression makes smaller.
report::PreparedReport druckliste(int seiten)
{
    static const report::Object stil = [] {
        report::Object o;
        o.kind = report::ObjectKind::Picture;
        return o;
    }();
    QImage bild(500, 500, QImage::Format_RGB888);
    const QByteArray r = rauschen(int(bild.sizeInBytes()));
    memcpy(bild.bits(), r.constData(), size_t(r.size()));
    report::PreparedReport liste;
    for (int i = 0; i < seiten; ++i) {
        report::PreparedObject o;
        o.kind = report::ObjectKind::Picture;
        o.style = &stil;
        o.rect = QRectF(20, 20, 170, 170);
        o.image = bild;
        liste.pages << report::PreparedPage{QSizeF(210, 297), {o}};
    }
    return liste;
}

// The pupils of a grade table or overview, printed through the grid printer on a
// printer that prints into the file. Empty when printed, else the reason.
QString tabelleDrucken(const QString &datei)
{
    ui::StringGrid grid;
    grid.grid()->setGridSize(400, 4);
    grid.grid()->setFixed(1, 0);
    for (int r = 1; r < 400; ++r)
        for (int c = 0; c < 4; ++c)
            grid.grid()->setCell(r, c, QStringLiteral("Schüler %1 Telefon 0%2").arg(r).arg(r * 7919 + c));
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(datei);
    QString fehler;
    return ui::GridPrint(&grid).print(&drucker, &fehler) ? QString() : fehler + QStringLiteral(" ");
}

// A list printed through the print dialog into the file. Empty when printed,
// else what was said.
QString listeDrucken(const QString &datei, int seiten)
{
    QPrinter drucker(QPrinter::HighResolution);
    presenter().answerPrinterFile(datei);
    return report::print(druckliste(seiten), nullptr, &drucker) ? QString() : letzteMeldung() + QStringLiteral(" ");
}

// A document of several pages of text, printed through the word processor's print
// job on a printer that prints into the file. Empty when printed, else the reason.
QString dokumentDrucken(const QString &datei)
{
    wp::Document doc;
    wp::Builder b(doc);
    for (int i = 0; i < 400; ++i)
        b.text(QStringLiteral("Zeile %1 des Berichts über Schüler %2 mit Telefon 0%3").arg(i).arg(i * 7).arg(i * 7919))
            .paragraph();
    wp::PageRenderer seiten(doc);
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(datei);
    QString fehler;
    return wp::print(seiten, drucker, wp::PrintOptions{QStringLiteral("Bericht"), 1, {}}, &fehler)
               ? QString()
               : fehler + QStringLiteral(" ");
}

// A class of pupils with a card each, grades in German and mathematics.
void klasseMitKarten(PupilsDB &s)
{
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    gSchule->bundesland = QStringLiteral("NI");
    gProg->ReadOnly = false;
    UserSettings.Zensurentabelle = QStringLiteral("DE,MA");
    UserSettings.ZTBVorzensur = false;
    UserSettings.IndexSchueler.clear();
    for (int i = 0; i < 30; ++i) {
        const int id = s.pupil(QStringLiteral("Schüler%1").arg(i), QStringLiteral("Kim"), QStringLiteral("7a"));
        wp::Document doc;
        wp::Builder b(doc);
        b.field(QStringLiteral("Note_DE@zeugnis"), QString::number(1 + i % 6)).paragraph();
        b.field(QStringLiteral("Note_MA@zeugnis"), QString::number(1 + (i + 2) % 6)).paragraph();
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, "
                                   "Zeugnisdaten, Klasse, Name, Vorname, Schulform, Stufe) VALUES (:P, '2024/2025', 1, "
                                   "'KVZ', 'Test.kvz', :D, '7a', :N, 'Kim', 'OBS', 7)"),
                    {{QStringLiteral("P"), id},
                     {QStringLiteral("D"), wp::save(doc)},
                     {QStringLiteral("N"), QStringLiteral("Schüler%1").arg(i)}});
    }
}

// Fills a disk but for a few bytes, so that a writer starts and finds no room halfway.
void fastVoll(const QString &ordner, qint64 rest)
{
    QFile f(QDir(ordner).filePath(QStringLiteral(".fuellung")));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (QStorageInfo(ordner).bytesAvailable() > rest + block.size() && f.write(block) == block.size())
        f.flush();
}

} // namespace

class TestDateischreiber : public QObject {
    Q_OBJECT

private slots:
    void init() { presenter().clear(); }

    // Every writer of a file with pupils' data, watched while it writes: no file
    // of the folder is open to others at any moment. Where the writer lets the
    // test in while it writes, the folder is read there too, and the unfinished
    // copy must have been seen, or nothing was watched.
    void privatWaehrendDesSchreibens_data()
    {
        QTest::addColumn<QString>("schreiber");
        for (const char *s : {"ZIP-Sicherung", "Zeugnisdatei", "Formularsammlung", "Austauschdatei",
                              "Datenbanksicherung", "Scanbild", "Einstellungen", "Liste gedruckt", "Tabelle gedruckt"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void privatWaehrendDesSchreibens()
    {
#ifndef Q_OS_LINUX
        QSKIP("watches folders through inotify");
#else
        QFETCH(QString, schreiber);
        const Umask umask;
        PupilsDB s;
        karten(s, 8 << 20);
        QTemporaryDir ziel;
        const QString ordner = ziel.path();
        QString datei;
        bool ok = false;
        bool mittendrin = false; // the folder was also read while the writer wrote
        Ordnerwache wache(ordner);
        if (schreiber == QLatin1String("ZIP-Sicherung")) {
            QVERIFY(schreiben(QDir(s.school().folder()).filePath(QStringLiteral("Anlage.pdf")), rauschen(6 << 20)));
            datei = QDir(ordner).filePath(QStringLiteral("KV7_Testschule.zip"));
            const TZLBackupResult r = ZLWriteBackupZip(s.school().dataDir(), s.school().name(), datei,
                                                       QStringLiteral("Klarventa 7"), [&](int) {
                                                           wache.jetzt();
                                                           return true;
                                                       });
            ok = r.ok;
            mittendrin = true;
        } else if (schreiber == QLatin1String("Zeugnisdatei")) {
            datei = QDir(ordner).filePath(QStringLiteral("5a.kvx"));
            QString fehler;
            ok = ZeugnisdateiSchreiben(s.db(), alleKarten(), datei, QStringLiteral("k"), {}, &fehler) == 3;
        } else if (schreiber == QLatin1String("Formularsammlung")) {
            QTemporaryDir vorlagen;
            QVERIFY(schreiben(vorlagen.filePath(QStringLiteral("Eigene Zeugnisformulare/Bild.bmp")), rauschen(6 << 20)));
            QVERIFY(schreiben(vorlagen.filePath(QStringLiteral("Eigene Zeugnisformulare/Logo.bmp")), rauschen(6 << 20)));
            datei = QDir(ordner).filePath(QStringLiteral("KV7 Formularsammlung.zip"));
            formats::ZipWriter zip;
            ok = zip.create(datei) && zip.addFolder(vorlagen.path(), QString()) == 2 && zip.close();
        } else if (schreiber == QLatin1String("Austauschdatei")) {
            datei = QDir(ordner).filePath(QStringLiteral("Austausch.kvd"));
            TAustauschDateiNeu neu(datei, QStringLiteral("k"));
            neu.DB().exec(QStringLiteral("CREATE TABLE Daten (B BLOB)"));
            neu.DB().exec(QStringLiteral("INSERT INTO Daten VALUES (:b)"), {{QStringLiteral("b"), rauschen(6 << 20)}});
            wache.jetzt();
            ok = neu.Fertigstellen();
            mittendrin = true;
        } else if (schreiber == QLatin1String("Datenbanksicherung")) {
            gProg->SetBackupDir(ordner);
            datei = dmData->DataBaseBackup();
            ok = !datei.isEmpty();
        } else if (schreiber == QLatin1String("Einstellungen")) {
            // New settings files one after another: none is open to others for an instant.
            ok = true;
            for (int i = 0; i < 300 && ok; ++i) {
                datei = QDir(ordner).filePath(QStringLiteral("Einstellungen %1.ini").arg(i));
                QSettings einstellungen(datei, QSettings::IniFormat);
                einstellungen.setValue(QStringLiteral("Schule/Klassen"), QString(2000, u'x'));
                ok = os::syncPrivate(einstellungen);
            }
        } else if (schreiber == QLatin1String("Liste gedruckt")) {
            datei = QDir(ordner).filePath(QStringLiteral("Adressliste.pdf"));
            const QString fehler = listeDrucken(datei, 6);
            ok = fehler.isEmpty();
            QVERIFY2(ok, qPrintable(fehler));
        } else if (schreiber == QLatin1String("Tabelle gedruckt")) {
            datei = QDir(ordner).filePath(QStringLiteral("Zensurentabelle.pdf"));
            const QString fehler = tabelleDrucken(datei);
            ok = fehler.isEmpty();
            QVERIFY2(ok, qPrintable(fehler));
        } else {
            datei = QDir(ordner).filePath(QStringLiteral("Seite.png"));
            ok = scanbildSpeichern(datei).isEmpty();
        }
        wache.anhalten();
        QVERIFY2(ok && QFileInfo(datei).isFile(), qPrintable(letzteMeldung()));
        QVERIFY2(wache.offen().isEmpty(), qPrintable(wache.offen().join(u'\n')));
        QSet<QString> unfertig = wache.gesehen();
        unfertig.remove(QFileInfo(datei).fileName());
        QVERIFY2(!mittendrin || !unfertig.isEmpty(), "the watcher saw no copy being written");
        QCOMPARE(modeOf(datei), 0600);
#endif
    }

    // Every road that prints into a file, on a disk that fills halfway through the
    // printing or is full from the start: the earlier file stays whole, nothing
    // half-written is left, and what the user reads names the full disk, not a
    // printer that broke off.
    void druckwegNenntVollenDatentraeger_data()
    {
        QStringList faelle;
        for (const char *weg : {"Liste", "Tabelle", "Dokument", "Zensurentabelle", "Zensurenübersicht", "Schulempfehlungen",
                                "Zeugnis-PDF"})
            for (const char *platte : {"halb voll", "ganz voll"})
                faelle << QString::fromUtf8(weg) + u' ' + QLatin1String(platte);
        // A pupil's few cards fit into what the half-full disk leaves.
        faelle << QStringLiteral("Alle-Zeugnisse ganz voll");
        addEngineRows(faelle);
    }
    void druckwegNenntVollenDatentraeger()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        {
            const KleinerDatentraeger probe(64);
            if (!probe.ok())
                QSKIP("a small disk needs the right to mount");
        }
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        klasseMitKarten(s);
        QTemporaryDir arbeit;
        const QString ordner = arbeit.filePath(QStringLiteral("Druck"));
        QVERIFY(QDir().mkpath(ordner));
        const KleinerDatentraeger platte(256, ordner);
        const QString datei = QDir(ordner).filePath(QStringLiteral("Druck.pdf"));
        QVERIFY(schreiben(datei, "%PDF-1.4 der Druck von gestern"));
        if (fall.endsWith(QLatin1String("ganz voll")))
            platte.fuellen();
        else
            fastVoll(ordner, 8 << 10);
        const QString weg = fall.section(u' ', 0, 0);
        presenter().clear();
        QString meldung;
        if (weg == QLatin1String("Liste")) {
            meldung = listeDrucken(datei, 2);
        } else if (weg == QLatin1String("Tabelle")) {
            meldung = tabelleDrucken(datei);
        } else if (weg == QLatin1String("Dokument")) {
            meldung = dokumentDrucken(datei);
        } else if (weg == QLatin1String("Zensurentabelle")) {
            TfrmZensurentabelle w(s.db());
            QVERIFY(w.Vorbereiten(QStringLiteral("7a")));
            presenter().answerPrinterFile(datei);
            w.Drucken();
            meldung = letzteMeldung();
        } else if (weg == QStringLiteral("Zensurenübersicht")) {
            const int sid = s.value(QStringLiteral("SELECT MIN(ID) FROM Schueler")).toInt();
            TfrmZensurenuebersicht w(s.db());
            w.Vorbereiten(sid, {sid});
            presenter().answerPrinterFile(datei);
            w.Drucken();
            meldung = letzteMeldung();
        } else if (weg == QLatin1String("Zeugnis-PDF")) {
            // The card window's PDF: the same writer as every PDF of documents.
            wp::Document doc;
            wp::Builder b(doc);
            const QByteArray text = rauschen(64 << 10).toHex();
            for (int i = 0; i < text.size(); i += 90)
                b.text(QString::fromLatin1(text.mid(i, 90))).paragraph();
            wp::PageRenderer seiten(doc);
            QVERIFY(!wp::writePdf(seiten, datei, wp::PdfOptions{}, &meldung));
        } else if (weg == QLatin1String("Alle-Zeugnisse")) {
            TfrmPrintZeugnis w(s.db());
            presenter().answerFile(datei);
            QVERIFY(!w.PDFAlleZeugnisseSchueler(s.value(QStringLiteral("SELECT MIN(SchuelerID) FROM Zeugnisse")).toInt()));
            meldung = letzteMeldung();
        } else if (weg == QLatin1String("Schulempfehlungen")) {
            TfrmUebersichtschulempfehlungen w(s.db());
            w.Vorbereiten();
            presenter().answerPrinterFile(datei);
            QVERIFY(!w.DruckeTabelle(false));
            meldung = letzteMeldung();
        } else {
            QFAIL(qPrintable(fall));
        }
        QVERIFY2(meldung.contains(QStringLiteral("nicht genug Platz frei")), qPrintable(meldung));
        QVERIFY2(!meldung.contains(QStringLiteral("abgebrochen")) && !meldung.contains(QStringLiteral("angesprochen")),
                 qPrintable(meldung));
        QFile alt(datei);
        QVERIFY(alt.open(QIODevice::ReadOnly));
        QCOMPARE(alt.readAll(), QByteArray("%PDF-1.4 der Druck von gestern"));
        QStringList dateien = QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
        dateien.removeAll(QStringLiteral(".fuellung"));
        QCOMPARE(dateien, QStringList{QStringLiteral("Druck.pdf")});
    }

    // What a failing write says, writer by writer: the cause it really had.
    void ursacheGenannt_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("genannt");
        QTest::addColumn<QString>("nicht");
        const QString voll = QStringLiteral("nicht genug Platz frei");
        const QString anderer = QStringLiteral("an einem anderen Arbeitsplatz");
        QTest::newRow("Formulare Datenträger voll") << "Formulare voll" << voll << anderer;
        QTest::newRow("Formulare Sperre nicht schreibbar")
            << "Formulare schreibgeschützt" << QStringLiteral("kann nicht geschrieben werden") << anderer;
        QTest::newRow("Formulare Sperre eines laufenden Programms") << "Formulare gesperrt" << anderer << voll;
        QTest::newRow("Formulare temporärer Ordner voll") << "Formulare Temp voll" << voll << anderer;
        QTest::newRow("Rücksicherung Datenträger voll") << "Rücksicherung voll" << voll << QString();
        QTest::newRow("Rücksicherung Sperre nicht schreibbar")
            << "Rücksicherung schreibgeschützt" << QStringLiteral("kann nicht geschrieben werden") << voll;
        QTest::newRow("Rücksicherung Sperre eines laufenden Programms")
            << "Rücksicherung gesperrt" << QStringLiteral("von einem anderen Programmlauf") << voll;
        QTest::newRow("Datenbanksicherung Datenträger voll")
            << "Datenbanksicherung voll" << voll << QStringLiteral("database or disk is full");
        QTest::newRow("Datenbanksicherung Ordner nicht schreibbar")
            << "Datenbanksicherung schreibgeschützt" << QStringLiteral("schreibgeschützten Datenträger")
            << QStringLiteral("Datenbankfehler");
        QTest::newRow("ZIP-Rücksicherung Datenträger voll") << "ZIP-Rücksicherung voll" << voll << "Unknown error";
        QTest::newRow("ZIP-Sicherung Datenträger voll") << "ZIP-Sicherung voll" << voll << "No space";
        QTest::newRow("Zeugnisdatei Datenträger voll") << "Zeugnisdatei voll" << voll << "No space";
        QTest::newRow("Zeugnisdatei temporärer Ordner voll") << "Zeugnisdatei Temp voll" << voll << "No space";
        QTest::newRow("Scanbild Datenträger voll") << "Scanbild voll" << voll << QString();
        QTest::newRow("Liste gedruckt Datenträger voll") << "Liste voll" << voll << QString();
        QTest::newRow("Tabelle gedruckt Datenträger voll") << "Tabelle voll" << voll << QString();
    }
    void ursacheGenannt()
    {
        QFETCH(QString, fall);
        QFETCH(QString, genannt);
        QFETCH(QString, nicht);
        {
            const KleinerDatentraeger probe(64);
            if (!probe.ok())
                QSKIP("a small disk needs the right to mount");
        }
        PupilsDB s;
        QTemporaryDir arbeit;
        QString meldung;
        const bool nurLesen = fall.endsWith(QStringLiteral("schreibgeschützt"));
        // A disk of 256 KB over the folder; the template archive is small enough
        // for that, so its disks are filled to the last byte.
        const auto platte = [&](const QString &ort, int kb = 256) {
            auto d = std::make_unique<KleinerDatentraeger>(kb, ort, nurLesen);
            if (fall.startsWith(QLatin1String("Formulare")) && fall.endsWith(QLatin1String(" voll")))
                d->fuellen();
            return d;
        };
        if (fall.startsWith(QLatin1String("Formulare"))) {
            const QString zip = formulararchiv(arbeit.path());
            const QString vorlagen = arbeit.filePath(QStringLiteral("Formulare"));
            QVERIFY(QDir().mkpath(vorlagen));
            std::unique_ptr<KleinerDatentraeger> d;
            const LaufendesProgramm anderes;
            if (fall == QLatin1String("Formulare gesperrt"))
                QVERIFY(anderes.sperrt(QDir(vorlagen).filePath(QStringLiteral(".kv-formulare-neu"))));
            else if (fall == QLatin1String("Formulare Temp voll"))
                d = platte(gProg->TMPDir, 64);
            else
                d = platte(vorlagen, 64);
            meldung = ZLInstallFormularArchiv(zip, vorlagen, false, QString()).errorString;
        } else if (fall.startsWith(QStringLiteral("Rücksicherung"))) {
            karten(s, 1 << 20);
            gProg->SetBackupDir(arbeit.filePath(QStringLiteral("Sicherung")));
            const QString bkp = dmData->DataBaseBackup();
            QVERIFY(QFileInfo(bkp).isFile());
            const QString ordner = s.school().folder();
            s.school().close();
            const LaufendesProgramm anderes;
            // The school's folder hidden under a disk of its own: the restore makes the database anew there.
            const auto d = platte(ordner, fall == QStringLiteral("Rücksicherung gesperrt") ? 8192 : 256);
            if (fall == QStringLiteral("Rücksicherung gesperrt"))
                QVERIFY(anderes.sperrt(QDir(ordner).filePath(TdmData::DatabaseFileName()) + QStringLiteral(".restore")));
            presenter().clear();
            QVERIFY(!dmData->DataBaseRestore(bkp));
            meldung = letzteMeldung();
            QVERIFY2(meldung.contains(QStringLiteral("Fehler beim Wiederherstellen der Datenbank")), qPrintable(meldung));
            QVERIFY(!QFileInfo::exists(QDir(ordner).filePath(TdmData::DatabaseFileName())));
        } else if (fall.startsWith(QLatin1String("Datenbanksicherung"))) {
            karten(s, 1 << 20);
            const QString ordner = arbeit.filePath(QStringLiteral("Sicherung"));
            QVERIFY(QDir().mkpath(ordner));
            gProg->SetBackupDir(ordner);
            const auto d = platte(ordner);
            presenter().clear();
            QVERIFY(dmData->DataBaseBackup().isEmpty());
            meldung = letzteMeldung();
            QVERIFY2(meldung.contains(QStringLiteral("Automatische Datenbanksicherung konnte nicht angelegt werden.")),
                     qPrintable(meldung));
        } else if (fall.startsWith(QLatin1String("ZIP-"))) {
            QVERIFY(schreiben(QDir(s.school().folder()).filePath(QStringLiteral("Anlage.pdf")), rauschen(1 << 20)));
            const QString zip = arbeit.filePath(QStringLiteral("KV7_Testschule.zip"));
            if (fall == QLatin1String("ZIP-Sicherung voll")) {
                const QString ordner = arbeit.filePath(QStringLiteral("Sicherung"));
                QVERIFY(QDir().mkpath(ordner));
                const auto d = platte(ordner);
                const TZLBackupResult r = ZLWriteBackupZip(s.school().dataDir(), s.school().name(),
                                                           QDir(ordner).filePath(QStringLiteral("KV7_Testschule.zip")),
                                                           QStringLiteral("Klarventa 7"));
                QVERIFY(!r.ok);
                meldung = r.errorString;
                // Nothing half-written is left on the disk.
                QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden), QStringList());
            } else {
                QVERIFY(ZLWriteBackupZip(s.school().dataDir(), s.school().name(), zip, QStringLiteral("Klarventa 7")).ok);
                const QString daten = arbeit.filePath(QStringLiteral("Daten"));
                QVERIFY(QDir().mkpath(daten));
                const auto d = platte(daten);
                const TZLRestoreResult r = ZLRestoreBackupZip(zip, daten, s.school().name());
                QVERIFY(!r.ok);
                meldung = r.errorString;
            }
        } else if (fall.startsWith(QLatin1String("Zeugnisdatei"))) {
            karten(s, 1 << 20);
            const QString ordner = arbeit.filePath(QStringLiteral("Ziel"));
            QVERIFY(QDir().mkpath(ordner));
            const QByteArray tmp = qgetenv("TMPDIR");
            const auto zurueck = qScopeGuard([&] { qputenv("TMPDIR", tmp); });
            const bool temp = fall == QLatin1String("Zeugnisdatei Temp voll");
            QVERIFY(QDir().mkpath(arbeit.filePath(QStringLiteral("tmp"))));
            const auto d = platte(temp ? arbeit.filePath(QStringLiteral("tmp")) : ordner);
            if (temp)
                qputenv("TMPDIR", QFile::encodeName(d->path()));
            QString fehler;
            QCOMPARE(ZeugnisdateiSchreiben(s.db(), alleKarten(), QDir(ordner).filePath(QStringLiteral("5a.kvx")),
                                           QStringLiteral("k"), {}, &fehler),
                     -1);
            meldung = fehler;
        } else if (fall == QLatin1String("Scanbild voll")) {
            const QString ordner = arbeit.filePath(QStringLiteral("Bilder"));
            QVERIFY(QDir().mkpath(ordner));
            const auto d = platte(ordner);
            meldung = scanbildSpeichern(QDir(ordner).filePath(QStringLiteral("Seite.png")));
            QVERIFY(!QFileInfo::exists(QDir(ordner).filePath(QStringLiteral("Seite.png"))));
        } else if (fall == QLatin1String("Liste voll") || fall == QLatin1String("Tabelle voll")) {
            // The printer finds no room halfway: the earlier file stays whole, nothing half-written is left.
            const QString ordner = arbeit.filePath(QStringLiteral("Listen"));
            QVERIFY(QDir().mkpath(ordner));
            const auto d = platte(ordner);
            const QString datei = QDir(ordner).filePath(QStringLiteral("Liste.pdf"));
            QVERIFY(schreiben(datei, "%PDF-1.4 die Liste von gestern"));
            fastVoll(ordner, 16 << 10);
            meldung = fall == QLatin1String("Liste voll") ? listeDrucken(datei, 2) : tabelleDrucken(datei);
            QVERIFY2(!meldung.isEmpty(), "printed on a full disk");
            QFile alt(datei);
            QVERIFY(alt.open(QIODevice::ReadOnly));
            QCOMPARE(alt.readAll(), QByteArray("%PDF-1.4 die Liste von gestern"));
            QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral(".fuellung"), QStringLiteral("Liste.pdf")}));
        } else {
            QFAIL(qPrintable(fall));
        }
        QVERIFY2(meldung.contains(genannt), qPrintable(meldung));
        QVERIFY2(nicht.isEmpty() || !meldung.contains(nicht), qPrintable(meldung));
    }
};

KV_TEST_MAIN(TestDateischreiber)
#include "tst_dateischreiber.moc"
