// Every writer that takes a folder the user chose, on the disks a school writes
// to besides its own: a stick (exFAT: every folder shows 0755, chmod is ignored,
// no hard links, no symbolic links) and a share mounted with fixed modes. On
// both, each file is written whole (read back after), an older file of the name
// is replaced only by a whole one, and nothing hidden is left behind. The same
// for the roads that make or replace a school's files in a data folder kept
// there (the sample school, a new school and its repair, its backup, a restore,
// templates from a file).
//
// The disks are real file systems mounted for this program (support/Stick.h),
// which needs root and FUSE; elsewhere the rows skip with the reason.

#include "app/ZLFormularArchiv.h"
#include "core/Data.h"
#include "core/ZLDatensicherung.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatei.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/os/PrivateFiles.h"
#include "platform/report/Output.h"
#include "platform/report/Prepared.h"
#include "platform/report/Template.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fPrintZeugnis.h"
#include "support/CommitFault.h"
#include "support/CrashedLock.h"
#include "support/PdfText.h"
#include "support/ScriptedPresenter.h"
#include "support/Stick.h"

#include <QDirIterator>
#include <QPrinter>
#include <QTest>

#include <memory>

using namespace kvtest;

namespace {

const QByteArray Alt = "die Datei von gestern";

bool schreiben(const QString &pfad, const QByteArray &inhalt)
{
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

QByteArray lesen(const QString &pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every hidden entry below folder (the program's work folders, copies, marks).
QStringList versteckte(const QString &ordner)
{
    QStringList gefunden;
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        if (it.fileName().startsWith(QLatin1Char('.')))
            gefunden << QDir(ordner).relativeFilePath(pfad);
    }
    return gefunden;
}

QString letzteMeldung()
{
    const QList<Shown> meldungen = presenter().shown(Shown::Message);
    if (meldungen.isEmpty())
        return QString();
    return meldungen.last().instruction + QLatin1Char('\n') + meldungen.last().content;
}

// A class of three pupils, each with a report card the card printer can print.
void klasseMitKarten(PupilsDB &s)
{
    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    for (const char *name : {"Albers", "Brandt", "Celik"}) {
        const int id = s.pupil(QString::fromLatin1(name), QStringLiteral("Kim"), QStringLiteral("5a"));
        wp::Document doc;
        wp::Builder b(doc);
        b.text(QStringLiteral("Zeugnis von ") + QString::fromLatin1(name)).paragraph();
        s.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Formular, "
                                   "Zeugnisdaten, Klasse, Name, Vorname, Schulform, Stufe, GUID) VALUES (:P, "
                                   "'2024/2025', 1, 'KVZ', 'Test.kvz', :D, '5a', :N, 'Kim', 'OBS', 5, :G)"),
                    {{QStringLiteral("P"), id},
                     {QStringLiteral("D"), wp::save(doc)},
                     {QStringLiteral("N"), QString::fromLatin1(name)},
                     {QStringLiteral("G"), QStringLiteral("{K-%1}").arg(id)}});
    }
}

// A list of two pages as the list engine prepares it.
report::PreparedReport liste()
{
    static const report::Object stil = [] {
        report::Object o;
        o.kind = report::ObjectKind::Text;
        return o;
    }();
    report::PreparedReport l;
    for (int i = 0; i < 2; ++i) {
        report::PreparedObject o;
        o.kind = report::ObjectKind::Text;
        o.style = &stil;
        o.rect = QRectF(20, 20, 170, 20);
        o.text = QStringLiteral("Adressliste Seite %1").arg(i + 1);
        l.pages << report::PreparedPage{QSizeF(210, 297), {o}};
    }
    return l;
}

bool oeffnet(const QString &datei, const QString &kennwort, const QString &tabelle, qint64 *zeilen = nullptr)
{
    try {
        auto c = db::Connection::openFile(datei, db::KeyRequest{{kennwort}, {}}, true);
        if (zeilen)
            *zeilen = c->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabelle).toLongLong();
        return c->tableExists(tabelle);
    } catch (const db::Error &e) {
        qWarning("%s: %s", qPrintable(datei), qPrintable(e.engineText()));
        return false;
    }
}

// The roads of a school's data folder: the school is made there (or a backup of
// it restored), so a school kept on a server has none.
const QStringList DatenordnerWege{QStringLiteral("Musterschule"), QStringLiteral("Neue Schule"),
                                  QStringLiteral("Rücksicherung")};

}  // namespace

class TestSticks : public QObject {
    Q_OBJECT

    std::unique_ptr<Stick> m_exfat;
    std::unique_ptr<Stick> m_freigabe;
    int m_fall = 0;

    const Stick &platte(const QString &name) const
    {
        return name == QLatin1String("exFAT") ? *m_exfat : *m_freigabe;
    }

private slots:
    void initTestCase()
    {
        m_exfat = std::make_unique<Stick>(Stick::Art::ExFat);
        m_freigabe = std::make_unique<Stick>(Stick::Art::Freigabe);
        if (!m_exfat->ok())
            qWarning("no exFAT stick: %s", qPrintable(m_exfat->warum()));
        if (!m_freigabe->ok())
            qWarning("no share: %s", qPrintable(m_freigabe->warum()));
    }
    void cleanupTestCase()
    {
        m_exfat.reset();
        m_freigabe.reset();
    }
    void init() { presenter().clear(); }

    // Each writer onto each disk, over an older file of the name: the new file is
    // whole (read back as what it is), nothing hidden is left in the folder.
    void jederSchreiberSchreibtGanz_data()
    {
        // Every road onto every disk from a school kept locally; the writers that
        // read the school also from one kept on the server, onto the stick (the
        // disk and the engine meet nowhere else).
        const QStringList ausDerSchule{QStringLiteral("Austauschdatei"), QStringLiteral("Zeugnisdatei"),
                                       QStringLiteral("Stickprogramm"), QStringLiteral("Textbausteine"),
                                       QStringLiteral("Liste als PDF"), QStringLiteral("Zeugnisse als PDF"),
                                       QStringLiteral("Datenbanksicherung"), QStringLiteral("ZIP-Sicherung"),
                                       QStringLiteral("Sicherung im Datenordner")};
        const QStringList wege = ausDerSchule + DatenordnerWege + QStringList{QStringLiteral("Formulare aus Datei")};
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fall");
        for (const QString &weg : wege)
            for (const char *disk : {"exFAT", "Freigabe"})
                QTest::newRow(qPrintable(weg + QStringLiteral(" auf ") + QLatin1String(disk) + QStringLiteral(" sqlite")))
                    << QStringLiteral("sqlite") << weg + QStringLiteral(" auf ") + QLatin1String(disk);
        if (!PgTestServer::available() && !PgTestServer::requiredByCi()) {
            qInfo("SKIP postgres rows: %s", qPrintable(PgTestServer::missingReason()));
            return;
        }
        for (const QString &weg : ausDerSchule)
            QTest::newRow(qPrintable(weg + QStringLiteral(" auf exFAT postgres")))
                << QStringLiteral("postgres") << weg + QStringLiteral(" auf exFAT");
    }
    void jederSchreiberSchreibtGanz()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const QString weg = fall.section(QStringLiteral(" auf "), 0, 0);
        const Stick &disk = platte(fall.section(QStringLiteral(" auf "), 1));
        if (!disk.ok())
            QSKIP(qPrintable(disk.warum()));
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        klasseMitKarten(s);
        const QString ordner = disk.ordner(QStringLiteral("Fall %1").arg(++m_fall));
        const QString alterDatenordner = gProg->FDataDir;
        const auto zurueck = qScopeGuard([&] {
            gProg->FDataDir = alterDatenordner;
            gProg->SetBackupDir(QString());
        });
        QString meldung;
        if (weg == QLatin1String("Austauschdatei")) {
            const QString datei = QDir(ordner).filePath(QStringLiteral("Austausch.kvd"));
            QVERIFY(schreiben(datei, Alt));
            TAustauschDateiNeu neu(datei, QStringLiteral("k"));
            neu.DB().exec(QStringLiteral("CREATE TABLE Daten (B TEXT)"));
            neu.DB().exec(QStringLiteral("INSERT INTO Daten VALUES ('Albers')"));
            QString fehler;
            QVERIFY2(neu.Fertigstellen(&fehler), qPrintable(fehler));
            qint64 zeilen = 0;
            QVERIFY(oeffnet(datei, QStringLiteral("k"), QStringLiteral("Daten"), &zeilen));
            QCOMPARE(zeilen, 1);
        } else if (weg == QLatin1String("Zeugnisdatei")) {
            const QString datei = QDir(ordner).filePath(QStringLiteral("5a.kvx"));
            QVERIFY(schreiben(datei, Alt));
            TZeugnisdateiAuswahl a;
            a.Schuljahr = QStringLiteral("2024/2025");
            a.Halbjahr = 1;
            a.Klasse = QStringLiteral("5a");
            QString fehler;
            QCOMPARE(ZeugnisdateiSchreiben(s.db(), a, datei, QStringLiteral("k"), {}, &fehler), 3);
            const auto gelesen = ZeugnisdateiLesen(datei, [] { return std::optional<QString>(QStringLiteral("k")); }, &fehler);
            QVERIFY2(gelesen && gelesen->size() == 3, qPrintable(fehler));
        } else if (weg == QLatin1String("Stickprogramm")) {
            CaseFolder programm;
            TUSBStickExport ex(s.db());
            ex.ProgrammDatei = programm.write(QStringLiteral("bin/klarventa"), "programm");
            ex.Optionen.Kennwort = QStringLiteral("St1ck");
            QVERIFY2(ex.CreateUSBStickProgram(ordner, QStringLiteral("5a")), qPrintable(ex.Fehler.join(u'\n')));
            const QString fertig = QDir(ordner).filePath(QStringLiteral("ZLS Klarventa 7"));
            QCOMPARE(lesen(fertig + QStringLiteral("/klarventa")), QByteArray("programm"));
            qint64 zeilen = 0;
            QVERIFY(oeffnet(TUSBStickExport::DatenbankOrdner(fertig) + QLatin1Char('/') + TdmData::DatabaseFileName(),
                            QStringLiteral("St1ck"), QStringLiteral("Schueler"), &zeilen));
            QCOMPARE(zeilen, 3);
        } else if (weg == QLatin1String("Textbausteine")) {
            s.db().exec(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, Format, "
                                       "Wertung) VALUES (1, 0, 0, 'Deutsch', 'ZWA1', 'arbeitet sehr gut mit.', '', 0)"));
            const QString datei = QDir(ordner).filePath(QStringLiteral("Bausteine.tbs"));
            QVERIFY(schreiben(datei, Alt));
            QVERIFY(gTextbausteine->ExportTo(datei, {}) >= 1);
            QVERIFY(lesen(datei).contains("arbeitet sehr gut mit."));
        } else if (weg == QLatin1String("Liste als PDF")) {
            const QString datei = QDir(ordner).filePath(QStringLiteral("Adressliste.pdf"));
            QVERIFY(schreiben(datei, Alt));
            QPrinter drucker(QPrinter::HighResolution);
            presenter().answerPrinterFile(datei);
            QVERIFY2(report::print(liste(), nullptr, &drucker), qPrintable(letzteMeldung()));
            QCOMPARE(pdfPages(datei), 2);
        } else if (weg == QLatin1String("Zeugnisse als PDF")) {
            const QString datei = QDir(ordner).filePath(QStringLiteral("Albers.pdf"));
            QVERIFY(schreiben(datei, Alt));
            TfrmPrintZeugnis w(s.db());
            presenter().answerFile(datei);
            w.PDFAlleZeugnisseSchueler(s.value(QStringLiteral("SELECT MIN(SchuelerID) FROM Zeugnisse")).toInt());
            QVERIFY2(pdfText(datei).contains(QStringLiteral("Zeugnis von")), qPrintable(letzteMeldung()));
        } else if (weg == QLatin1String("Datenbanksicherung") || weg == QLatin1String("Sicherung im Datenordner")) {
            if (weg == QLatin1String("Datenbanksicherung")) {
                gProg->SetBackupDir(ordner);
            } else {
                gProg->FDataDir = ordner;
                gProg->SetBackupDir(QString());
            }
            const QString bkp = dmData->DataBaseBackup();
            QVERIFY2(!bkp.isEmpty(), qPrintable(letzteMeldung()));
            QVERIFY(bkp.startsWith(ordner));
            presenter().clear();
            // Read back through the restore, which checks every table's rows.
            gProg->FDataDir = disk.ordner(QStringLiteral("Fall %1/Zurück").arg(m_fall));
            QVERIFY2(dmData->DataBaseRestore(bkp), qPrintable(letzteMeldung()));
        } else if (weg == QLatin1String("ZIP-Sicherung")) {
            // The school's folder holds its documents (and, kept locally, its database).
            QVERIFY(schreiben(QDir(s.school().folder()).filePath(QStringLiteral("Anlage.pdf")), "%PDF-1.4 Anlage"));
            const QString zip = QDir(ordner).filePath(QStringLiteral("KV7_Testschule.zip"));
            QVERIFY(schreiben(zip, Alt));
            const TZLBackupResult r =
                ZLWriteBackupZip(s.school().dataDir(), s.school().name(), zip, QStringLiteral("Klarventa 7"));
            QVERIFY2(r.ok, qPrintable(r.errorString));
            QCOMPARE(ZLCheckBackupZip(zip).dataBaseName, s.school().name());
        } else if (weg == QLatin1String("Musterschule")) {
            gProg->FDataDir = ordner;
            dmData->DBCreateMusterdaten();
            QCOMPARE(letzteMeldung(), QString());
            QVERIFY(oeffnet(QDir(ordner).filePath(QStringLiteral("Musterschule/") + TdmData::DatabaseFileName()),
                            gProg->DefaultPW, QStringLiteral("Schueler")));
        } else if (weg == QLatin1String("Neue Schule")) {
            s.school().close();
            gProg->FDataDir = ordner;
            gProg->FDataBase = QStringLiteral("Neue Schule");
            gProg->FAFileName = gProg->FDataBase;
            dmData->DBOpen();
            QVERIFY2(gProg->DBOpen, qPrintable(letzteMeldung()));
            const QString kennwort = dmData->Connection()->key();
            dmData->DBClose();
            // Then damaged and repaired there: the readable rows copied into a new
            // file that replaces it whole, the damaged one kept beside.
            const QString schule = QDir(ordner).filePath(QStringLiteral("Neue Schule"));
            const QString datei = schule + QLatin1Char('/') + TdmData::DatabaseFileName();
            QVERIFY(tabelleZerstoeren(datei, kennwort, QStringLiteral("Textbausteine")));
            QVERIFY2(dmData->DBRepair(schule), qPrintable(letzteMeldung()));
            QVERIFY(oeffnet(datei, kennwort, QStringLiteral("Textbausteine")));
            QCOMPARE(QDir(schule).entryList({TdmData::DatabaseFileName() + QStringLiteral(".beschaedigt-*")}).size(), 1);
        } else if (weg == QStringLiteral("Rücksicherung")) {
            // Restored into the data folder twice: made, then replaced whole.
            gProg->SetBackupDir(s.folder().file(QStringLiteral("Sicherung")));
            const QString bkp = dmData->DataBaseBackup();
            QVERIFY(!bkp.isEmpty());
            gProg->FDataDir = ordner;
            QVERIFY2(dmData->DataBaseRestore(bkp), qPrintable(letzteMeldung()));
            presenter().answerButton(1);
            QVERIFY2(dmData->DataBaseRestore(bkp), qPrintable(letzteMeldung()));
            qint64 zeilen = 0;
            QVERIFY(oeffnet(QDir(ordner).filePath(s.school().name() + QLatin1Char('/') + TdmData::DatabaseFileName()),
                            dmData->Connection()->key(), QStringLiteral("Schueler"), &zeilen));
            QCOMPARE(zeilen, 3);
        } else if (weg == QLatin1String("Formulare aus Datei")) {
            const QString zip = s.folder().file(QStringLiteral("Sammlung.zip"));
            formats::ZipWriter w;
            QVERIFY(w.create(zip) && w.addData(QStringLiteral("Zeugnis NI/Test.kvz"), QByteArray(4000, 'z')) && w.close());
            const QString vorlagen = QDir(ordner).filePath(QStringLiteral("Formulare"));
            QVERIFY(schreiben(vorlagen + QStringLiteral("/Zeugnis NI/Test.kvz"), Alt));
            const TZLFormularArchivResult r = ZLInstallFormularArchiv(zip, vorlagen, false, QString());
            QVERIFY2(r.errorString.isEmpty(), qPrintable(r.errorString));
            QCOMPARE(lesen(vorlagen + QStringLiteral("/Zeugnis NI/Test.kvz")), QByteArray(4000, 'z'));
        } else {
            QFAIL(qPrintable(weg));
        }
        QCOMPARE(versteckte(ordner), QStringList());
    }

    // Where no file can be made at all, the writer says why in the words of the
    // teacher who chose the folder, and what to do.
    void keineDateiMoeglichSagtWarum_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("warum");
        QTest::newRow("schreibgeschützter Datenträger") << "schreibgeschützt" << "schreibgeschützten Datenträger";
        QTest::newRow("Stick abgezogen") << "fehlt" << "gibt es nicht (mehr)";
    }
    void keineDateiMoeglichSagtWarum()
    {
        QFETCH(QString, fall);
        QFETCH(QString, warum);
        QTemporaryDir arbeit;
        QString ordner = arbeit.filePath(QStringLiteral("Stick"));
        QVERIFY(QDir().mkpath(ordner));
        std::unique_ptr<KleinerDatentraeger> platte;
        if (fall == QStringLiteral("schreibgeschützt")) {
            platte = std::make_unique<KleinerDatentraeger>(64, ordner, true);
            if (!platte->ok())
                QSKIP("a read-only disk needs the right to mount");
        } else {
            ordner = arbeit.filePath(QStringLiteral("Stick/abgezogen"));
        }
        QString fehler;
        QVERIFY(!os::writePrivateFile(QDir(ordner).filePath(QStringLiteral("Liste.pdf")), "%PDF-1.4", &fehler));
        QVERIFY2(fehler.contains(warum) && fehler.contains(QStringLiteral("Bitte wählen Sie einen anderen Ordner.")),
                 qPrintable(fehler));
        QVERIFY2(!fehler.contains(QStringLiteral("privater Arbeitsordner")), qPrintable(fehler));
    }

    // A run that died on the stick left its work folder, which on such a disk
    // proves nothing: the next write takes away only the files under the names a
    // writer gives its files, never enters a folder in it, and removes the folder
    // only when nothing else was left in it.
    void totenLaufAufDemStickAufraeumen()
    {
        if (!m_exfat->ok())
            QSKIP(qPrintable(m_exfat->warum()));
        const QString ordner = m_exfat->ordner(QStringLiteral("Toter Lauf"));
        const QString tot = QStringLiteral("/.kvdir-") + crashedScratchMark();
        const QString nurEigenes = ordner + tot + QStringLiteral("-Ab12Cd");
        const QString mitFremdem = ordner + tot + QStringLiteral("-Ef34Gh");
        for (const QString &d : {nurEigenes, mitFremdem}) {
            QVERIFY(schreiben(d + QStringLiteral("/.kvtmp-") + crashedScratchMark() + QStringLiteral("-Qw3rT9"), "Noten"));
            QVERIFY(schreiben(d + QStringLiteral("/Austausch.kvd.part"), "Noten"));
            QVERIFY(schreiben(d + QStringLiteral("/Austausch.kvd.part-journal"), "Noten"));
        }
        QVERIFY(schreiben(mitFremdem + QStringLiteral("/Notizen.txt"), "eigene Notizen"));
        QVERIFY(schreiben(mitFremdem + QStringLiteral("/Unterordner/Austausch.kvd.part"), "eigene Datei"));
        QString fehler;
        QVERIFY2(os::writePrivateFile(QDir(ordner).filePath(QStringLiteral("Liste.pdf")), "%PDF-1.4", &fehler),
                 qPrintable(fehler));
        QVERIFY(!QFileInfo::exists(nurEigenes));
        QCOMPARE(QDir(mitFremdem).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("Notizen.txt"), QStringLiteral("Unterordner")}));
        QCOMPARE(lesen(mitFremdem + QStringLiteral("/Unterordner/Austausch.kvd.part")), QByteArray("eigene Datei"));
    }

    // A write that fails on the stick (it is full): the older file stays as it
    // was, and nothing hidden is left.
    void volleStickLaesstAltesGanz()
    {
        if (!m_exfat->ok())
            QSKIP(qPrintable(m_exfat->warum()));
        const QString ordner = m_exfat->ordner(QStringLiteral("Voll"));
        const QString datei = QDir(ordner).filePath(QStringLiteral("Liste.pdf"));
        QVERIFY(schreiben(datei, Alt));
        QString fehler;
        QVERIFY(!os::writePrivateFile(datei, QByteArray(80 << 20, 'x'), &fehler));
        QVERIFY2(fehler.contains(QStringLiteral("nicht genug Platz frei")), qPrintable(fehler));
        QCOMPARE(lesen(datei), Alt);
        QCOMPARE(versteckte(ordner), QStringList());
    }
};

KV_TEST_MAIN(TestSticks)
#include "tst_sticks.moc"
