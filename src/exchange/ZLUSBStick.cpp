#include "exchange/ZLUSBStick.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "records/ZLSchule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kProgrammOrdner = QStringLiteral("ZLS Klarventa 7");

// An unfinished stick folder this program may take away: one that proves itself
// made by the program (its mark for that very folder, decided on its handle),
// and whose run has ended: without the stick's own mark (a run that died before
// writing it), or with the mark of a run that has ended (an empty one: a run
// that died while writing it). A run still going on, on this computer or
// another, keeps its folder for half a day.
bool eigenerUnfertigerOrdner(const os::FolderFacts &ordner)
{
    if (!ordner.provenOwn)
        return false;
    if (!ordner.hasMark)
        return true;
    const QString marke = QString::fromLatin1(ordner.mark).trimmed();
    return marke.isEmpty() || os::isAbandonedMark(marke) ||
           (marke != os::scratchMark() && ordner.modifiedSecsAgo > 12 * 3600);
}

// Copies a folder with its files and sub-folders (links left out); the failures into
// fehler. The program's own folders keep what may run runnable.
void ordnerKopieren(const QString &von, const QString &nach, QStringList &fehler, bool programm = false)
{
    if (!QFileInfo(von).isDir())
        return;
    if (!QDir().mkpath(nach)) {
        fehler << QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(nach));
        return;
    }
    QDirIterator it(von, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const QString ziel = nach + QLatin1Char('/') + QDir(von).relativeFilePath(info.absoluteFilePath());
        if (info.isDir()) {
            QDir().mkpath(ziel);
        } else if (!QDir().mkpath(QFileInfo(ziel).absolutePath()) ||
                   !(programm ? os::copyProgramFile(info.absoluteFilePath(), ziel)
                              : os::copyPrivateFile(info.absoluteFilePath(), ziel))) {
            fehler << QStringLiteral("Die Datei %1 kann nicht kopiert werden.")
                          .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
        }
    }
}

// A program file: it stays runnable on the stick.
bool dateiKopieren(const QString &von, const QString &nach, QStringList &fehler)
{
    QFile::remove(nach);
    if (os::copyProgramFile(von, nach))
        return true;
    fehler << QStringLiteral("Die Datei %1 kann nicht kopiert werden.").arg(QDir::toNativeSeparators(von));
    return false;
}

// Copies the rows of a table chosen by from/where (with bound values) into the
// same table of the stick database; the program's columns the source has, the
// record numbers unchanged.
int zeilenKopieren(db::Connection &von, db::Connection &nach, const QString &tabelle, const QString &alias,
                   const QString &from, const QString &where, const db::Params &p)
{
    const db::TableDef *def = TableDefinition(tabelle);
    if (!def || !TableExistsUni(von, tabelle))
        return 0;
    const QStringList vorhanden = von.columns(tabelle);
    QStringList spalten, auswahl, marken;
    for (const db::ColumnDef &c : def->columns) {
        if (!vorhanden.contains(c.name, Qt::CaseInsensitive))
            continue;
        marken << QStringLiteral(":p%1").arg(spalten.size());
        spalten << c.name;
        auswahl << alias + QLatin1Char('.') + c.name;
    }
    db::Rows q = von.query(QStringLiteral("SELECT ") + auswahl.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                from + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                            p);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(def->name, spalten.join(QLatin1Char(',')), marken.join(QLatin1Char(',')));
    int n = 0;
    while (q.next()) {
        db::Params werte;
        for (int i = 0; i < spalten.size(); ++i)
            werte.insert(QStringLiteral("p%1").arg(i), q.value(i));
        nach.exec(sql, werte);
        ++n;
    }
    return n;
}

} // namespace

TUSBStickExport::TUSBStickExport(db::Connection &schule) : FSchule(schule)
{
    ProgrammDatei = QCoreApplication::applicationFilePath();
}

QString TUSBStickExport::DatenbankOrdner(const QString &programmOrdner)
{
    return programmOrdner + QStringLiteral("/Daten/") + (gProg ? gProg->FAFileName : QString());
}

bool TUSBStickExport::programmDateien(const QString &target, const QString &programmOrdner)
{
    const QFileInfo exe(ProgrammDatei);
    if (!exe.isFile()) {
        Fehler << QStringLiteral("Die Programmdatei %1 fehlt.").arg(QDir::toNativeSeparators(ProgrammDatei));
        return false;
    }
    const int vorher = int(Fehler.size());
    dateiKopieren(exe.absoluteFilePath(), programmOrdner + QLatin1Char('/') + exe.fileName(), Fehler);
    // What lies beside the program: its libraries, the starter, the modules and
    // the text-module files; plug-in and library folders with their content.
    const QDir dir = exe.absoluteDir();
    const QStringList muster = {QStringLiteral("*.so"), QStringLiteral("*.so.*"), QStringLiteral("*.dll"),
                                QStringLiteral("*.adm"), QStringLiteral("*.tbs"), QStringLiteral("qt.conf")};
    for (const QFileInfo &f : dir.entryInfoList(muster, QDir::Files | QDir::NoSymLinks))
        dateiKopieren(f.absoluteFilePath(), programmOrdner + QLatin1Char('/') + f.fileName(), Fehler);
    for (const QString &unter : {QStringLiteral("plugins"), QStringLiteral("lib"), QStringLiteral("translations")})
        ordnerKopieren(dir.filePath(unter), programmOrdner + QLatin1Char('/') + unter, Fehler, true);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("Start_Klarventa*")}, QDir::Files | QDir::NoSymLinks))
        dateiKopieren(f.absoluteFilePath(), target + QLatin1Char('/') + f.fileName(), Fehler);

    if (gProg) {
        ordnerKopieren(gProg->DataDir() + QStringLiteral("Hilfe"), programmOrdner + QStringLiteral("/Hilfe"), Fehler);
        QStringList vorlagen = {QStringLiteral("Klassenlisten"), QStringLiteral("Schullaufbahnempfehlung"),
                                QStringLiteral("Bildschirmpraesentation Konferenz")};
        if (Optionen.EigeneFormulare)
            vorlagen << QStringLiteral("Eigene Zeugnisformulare");
        if (Optionen.Formularsammlung)
            vorlagen << QStringLiteral("Zeugnis ") + (gSchule ? gSchule->bundesland : QString())
                     << QStringLiteral("Dokumentvorlagen");
        for (const QString &v : std::as_const(vorlagen))
            ordnerKopieren(gProg->TemplateDir() + v, programmOrdner + QStringLiteral("/Daten/Formulare/") + v, Fehler);
    }
    return Fehler.size() == vorher;
}

bool TUSBStickExport::iniDateien(const QString &programmOrdner)
{
    {
        QSettings setup(programmOrdner + QStringLiteral("/setup.ini"), QSettings::IniFormat);
        setup.setValue(QStringLiteral("SETUP/PV"), 1);
        setup.sync();
        if (setup.status() != QSettings::NoError) {
            Fehler << QStringLiteral("Die Datei setup.ini kann nicht geschrieben werden.");
            return false;
        }
    }
    // The portable copy reads the ini named after its program file.
    const QString name = QFileInfo(ProgrammDatei).completeBaseName();
    QSettings ini(programmOrdner + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("Klarventa") : name) +
                      QStringLiteral(".ini"),
                  QSettings::IniFormat);
    const TUserSettings &u = UserSettings;
    const TDatabaseSettings &d = DatabaseSettings;
    const QList<QPair<const char *, QVariant>> werte = {
        {"Datei/Datenbank", gProg ? gProg->FAFileName : QString()},
        {"Programm/Datumsformat", d.Datumsformat},
        {"Programm/FormularBMNoten", u.FormularBMNoten},
        {"Programm/DNotenAnzeige", u.DNotenAnzeige},
        {"Programm/ZensurenUebersichtD", u.ZensurenuebersichtD},
        {"Programm/ZensurenUebersichtD1D2D3", u.ZensurenuebersichtD1D2D3},
        {"Programm/ZensurenUebersichtDGS1", u.ZensurenuebersichtDGS1},
        {"Programm/ZensurenUebersichtEmpfehlung", u.ZensurenuebersichtEmpfehlung},
        {"Programm/FilterFormulare", u.FilterFormulare},
        {"Programm/ZFFeldauswahl", u.ZFFeldauswahl},
        {"Zeugnis/AVSVStufenFormat", d.AVSVStufenFormat},
        {"Zeugnis/Rechtschreibprüfung", u.Rechtschreibpruefung},
        {"Zeugnis/EntwertungLeerfelder", d.EntwertungLeerfelder},
        {"Zeugnis/Entwertungszeichen", d.Entwertungszeichen},
        {"Zeugnis/NotenAlsText", d.NotenAlsText},
        {"Zeugnis/NotenAlsTextABZeugnis", d.NotenAlsTextABZeugnis},
        {"Zeugnis/ATextEndeZeichen", d.ATextEndeZeichen},
        {"Zeugnis/ATextEndeZeichenStr", d.ATextEndeZeichenStr},
        {"Zeugnis/Noten56Markieren", u.Noten56Markieren},
        {"Zeugnis/ZensurensprungMarkieren", u.ZensurensprungMarkieren},
        {"Zeugnis/Rahmen", u.Rahmen},
        {"Zeugnis/RahmenAbstand", u.RahmenAbstand},
        {"Zeugnis/RahmenBreite", u.RahmenBreite},
        {"Zeugnis/EigenerZeugniskopf", d.EigenerZeugniskopf},
        {"Zeugnis/OhneZeugniskopfSpeichern", d.OhneZeugniskopfSpeichern},
        {"Zeugnis/HintergrundbildX", d.HintergrundbildX},
        {"Zeugnis/HintergrundbildY", d.HintergrundbildY},
        {"Zeugnis/HintergrundbildB", d.HintergrundbildB},
        {"Zeugnis/HintergrundbildH", d.HintergrundbildH},
        {"Zeugnis/HintergrundbildBildschirm", u.HintergrundbildBildschirm},
        {"Zeugnis/Zensurentabelle", u.Zensurentabelle},
        {"Zeugnis/Zensurenuebersicht", u.Zensurenuebersicht},
        {"Zeugnis/Zensurenexport", u.Zensurenexport},
        {"Zeugnis/MarkAktuellesFeld", u.MarkAktuellesFeld},
        {"SLE/Auswahlformular", u.Auswahlformular},
        {"SLE/Formularkopf", u.Formularkopf},
    };
    for (const auto &[schluessel, wert] : werte)
        ini.setValue(QString::fromUtf8(schluessel), wert);
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        Fehler << QStringLiteral("Die Programmeinstellungen können nicht geschrieben werden.");
        return false;
    }
    return true;
}

bool TUSBStickExport::CreateUSBStickProgram(const QString &target, const QString &klasse)
{
    Fehler.clear();
    const QString programmOrdner = target + QLatin1Char('/') + kProgrammOrdner;
    if (QFileInfo::exists(programmOrdner)) {
        Fehler << QStringLiteral("Am ausgewählten Ort existiert bereits ein Ordner \"%1\".").arg(kProgrammOrdner);
        return false;
    }
    // Written under a hidden name beside its place and named only when complete: a
    // stick pulled or a program that died leaves no folder that looks finished.
    const QString entstehend = target + QStringLiteral("/.") + kProgrammOrdner + QStringLiteral(".unfertig");
    const QString markenName = QStringLiteral(".klarventa-unfertig");
    const QFileInfo alt(entstehend);
    if ((alt.exists() || alt.isSymLink()) && !os::removeOwnFolder(entstehend, eigenerUnfertigerOrdner, markenName)) {
        Fehler << QStringLiteral("Am ausgewählten Ort existiert bereits ein Ordner \"%1\", der nicht von diesem "
                                 "Programm angelegt wurde; er wird nicht entfernt.")
                      .arg(alt.fileName());
        return false;
    }
    // The folder is made here and now (never one that stands there already) and
    // held: everything below it is written through its handle, so that a link
    // another account swaps in for its name leads nothing elsewhere. A run that
    // dies leaves it marked as the program's; its own mark names this run.
    os::ScratchFolder ordner(programmOrdner, alt.fileName());
    if (!ordner.isValid()) {
        Fehler << QStringLiteral("Datenbank kann im ausgewählten Ordner nicht erstellt werden.") << ordner.errorString();
        return false;
    }
    os::killPoint("usbstick.angelegt");
    const QString gehalten = ordner.path();
    QFile marke;
    const bool markiert = ordner.createFile(markenName, marke, QIODevice::WriteOnly) &&
                          marke.write(os::scratchMark().toLatin1()) > 0 && marke.flush();
    marke.close();
    if (!markiert || !QDir().mkpath(DatenbankOrdner(gehalten)) ||
        !QDir().mkpath(gehalten + QStringLiteral("/Daten/Formulare"))) {
        Fehler << QStringLiteral("Datenbank kann im ausgewählten Ordner nicht erstellt werden.");
        return false;
    }
    if (OnSchritt)
        OnSchritt(QStringLiteral("USB-Stickprogramm für ") + (gSchule ? gSchule->Gruppenbezeichnung : QString()) +
                  QLatin1Char(' ') + klasse + QStringLiteral(" wird erzeugt"));
    programmDateien(target, gehalten);
    if (Optionen.DatenCopy && !klasse.isEmpty())
        CopyUSBStickData(gehalten, klasse);
    iniDateien(gehalten);
    if (!Fehler.isEmpty())
        return false;
    // The stick's own mark goes first: a stop before the folder is named leaves a
    // complete copy under the hidden name that the program's mark still proves its
    // own, which the next write takes away.
    QString warum;
    if (!ordner.removeFile(markenName) || !ordner.moveInto(programmOrdner, &warum)) {
        Fehler << (warum.isEmpty() ? QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(kProgrammOrdner)
                                   : warum);
        return false;
    }
    os::killPoint("usbstick.benannt");
    // The stick's key belongs to the folder under its final name.
    if (ExtraDBPasswordFor == DatenbankOrdner(gehalten))
        ExtraDBPasswordFor = DatenbankOrdner(programmOrdner);
    return true;
}

bool TUSBStickExport::CopyUSBStickData(const QString &programmOrdner, const QString &klasse)
{
    if (Optionen.Kennwort.isEmpty()) {
        // A stick leaves the school: its pupils' data is never written unencrypted.
        Fehler << QStringLiteral("Ohne USB-Stick-Kennwort werden keine Schülerdaten auf den Stick kopiert.");
        return false;
    }
    if (OnSchritt)
        OnSchritt(QStringLiteral("Daten werden kopiert"));
    const QString ordner = DatenbankOrdner(programmOrdner);
    const QString datei = ordner + QLatin1Char('/') + TdmData::DatabaseFileName();
    if (QFileInfo::exists(datei)) {
        Fehler << QStringLiteral("Auf dem Stick existiert bereits eine Datenbank.");
        return false;
    }
    // The stick's key is offered for its own folder only, for the rest of this run.
    ExtraDBPassword = Optionen.Kennwort;
    ExtraDBPasswordFor = ordner;
    const QString schuljahr = gSchule ? gSchule->Schuljahr : QString();
    struct Teil {
        const char *tabelle, *alias, *from, *where, *fehler;
    };
    const Teil teile[] = {
        {"Schueler", "s", "Schueler s", "s.Klasse=:Klasse", "Fehler beim Kopieren der Schülerdaten"},
        Optionen.AlleVorzeugnisse
            ? Teil{"Zeugnisse", "z", "Zeugnisse z, Schueler s", "s.Klasse=:Klasse AND z.SchuelerID=s.ID",
                   "Fehler beim Kopieren der Zeugnisse"}
            : Teil{"Zeugnisse", "z", "Zeugnisse z", "z.Schuljahr=:Schuljahr AND z.Klasse=:Klasse",
                   "Fehler beim Kopieren der Zeugnisse"},
        {"Einstellungen", "e", "Einstellungen e", "e.Kategorie<>:Datei AND e.Kategorie<>:Protokoll",
         "Fehler beim Kopieren der Schuldaten"},
        {"Textbausteine", "t", "Textbausteine t", "", "Fehler beim Kopieren der Textbausteine"},
        {"Faecher", "f", "Faecher f", "", "Fehler beim Kopieren der Fächerliste"},
        {"Formulare", "f", "Formulare f", "", "Fehler beim Kopieren der Formularsammlung"},
        {"Dokumente", "d", "Dokumente d, Schueler s", "s.Klasse=:Klasse AND d.PID=s.ID",
         "Fehler beim Kopieren der Dokumentensammlung"},
        {"Fehlzeiten", "f", "Fehlzeiten f, Schueler s", "s.Klasse=:Klasse AND f.SchuelerID=s.ID",
         "Fehler beim Kopieren der Fehlzeiten"},
    };
    const int vorher = int(Fehler.size());
    try {
        std::unique_ptr<db::Connection> stick =
            db::Connection::openFile(datei, db::KeyRequest{{Optionen.Kennwort}, {}});
        // A complete school database of this version: every table with its
        // indexes and version stamp, so that the copy opens like any school.
        for (const db::TableDef &t : AllTableDefinitions())
            db::createTable(*stick, t);
        for (const Teil &t : teile) {
            const QString where = QLatin1String(t.where);
            db::Params p;
            if (where.contains(QLatin1String(":Klasse")))
                p.insert(QStringLiteral("Klasse"), klasse);
            if (where.contains(QLatin1String(":Schuljahr")))
                p.insert(QStringLiteral("Schuljahr"), schuljahr);
            if (where.contains(QLatin1String(":Datei"))) {
                p.insert(QStringLiteral("Datei"), QStringLiteral("DATEI"));
                p.insert(QStringLiteral("Protokoll"), QStringLiteral("PROTOKOLL"));
            }
            try {
                db::Transaction tr(*stick);
                zeilenKopieren(FSchule, *stick, QLatin1String(t.tabelle), QLatin1String(t.alias),
                               QLatin1String(t.from), where, p);
                tr.commit();
            } catch (const db::Error &e) {
                Fehler << QLatin1String(t.fehler) + QStringLiteral(": ") + e.message();
            }
        }
    } catch (const db::Error &e) {
        Fehler << QStringLiteral("Fehler beim Erstellen der Datenbank auf dem USB-Stick: ") + e.message();
    }
    return Fehler.size() == vorher;
}

QString USBStickDatenbankOrdner(const QString &gewaehlt, const QString &dbName)
{
    const QDir g(gewaehlt);
    for (const QString &kandidat : {g.filePath(kProgrammOrdner + QStringLiteral("/Daten/") + dbName),
                                    g.filePath(QStringLiteral("Daten/") + dbName), g.filePath(dbName)})
        if (!dbName.isEmpty() && QFileInfo(kandidat).isDir())
            return kandidat;
    return g.absolutePath();
}

std::unique_ptr<db::Connection> USBStickOeffnen(const QString &ordner, const std::function<QStringList(int)> &frage,
                                                QString *grund)
{
    const QString datei = QDir(ordner).filePath(TdmData::DatabaseFileName());
    if (!QFileInfo(datei).isFile())
        return nullptr;
    db::KeyRequest keys;
    if (!ExtraDBPasswordFor.isEmpty() && QDir::cleanPath(ExtraDBPasswordFor) == QDir::cleanPath(ordner))
        keys.candidates << ExtraDBPassword;
    keys.prompt = frage;
    try {
        std::unique_ptr<db::Connection> c = db::Connection::openFile(datei, keys, true);
        // The stick was on another computer: its file is read only when it holds
        // nothing the engine would run by itself.
        if (const QString problem = TdmData::SchoolFileProblem(*c); !problem.isEmpty()) {
            if (grund)
                *grund = QStringLiteral("Die Datenbank auf dem USB-Stick wird nicht verwendet: ") + problem + QLatin1Char('.');
            return nullptr;
        }
        if (!c->tableExists(QStringLiteral("Zeugnisse")))
            return nullptr;
        return c;
    } catch (const db::Error &) {
        return nullptr;
    }
}

QList<QSqlRecord> USBStickZeugnisse(db::Connection &stick)
{
    QList<QSqlRecord> out;
    // The stick's own pupil rows name the pupils; a card's copy may lack the birth date.
    QHash<qint64, QSqlRecord> schueler;
    bool mitGuid = false;
    if (stick.tableExists(QStringLiteral("Schueler"))) {
        mitGuid = stick.columns(QStringLiteral("Schueler")).contains(QStringLiteral("GUID"), Qt::CaseInsensitive);
        db::Rows s = stick.query(
            QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, Geschlecht, Geburtsort, Klasse, Stufe, SNR") +
            (mitGuid ? QStringLiteral(", GUID") : QString()) + QStringLiteral(" FROM Schueler"));
        while (s.next())
            schueler.insert(s.value(0).toLongLong(), s.record());
    }
    db::Rows q = stick.query(QStringLiteral("SELECT * FROM Zeugnisse ORDER BY ID"));
    int n = 0;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QSqlRecord z;
        auto dazu = [&z](const QString &name, const QVariant &wert) {
            QSqlField f(name, wert.metaType());
            f.setValue(wert);
            z.append(f);
        };
        for (int i = 0; i < r.count(); ++i)
            dazu(QStringLiteral("ZG_") + r.fieldName(i), r.value(i));
        dazu(QStringLiteral("ID"), r.value(QStringLiteral("SchuelerID")));
        const auto p = schueler.constFind(r.value(QStringLiteral("SchuelerID")).toLongLong());
        const QSqlRecord &quelle = p != schueler.constEnd() ? *p : r;
        for (const char *s : {"Name", "Vorname", "Geburtsdatum", "Geschlecht", "Geburtsort"})
            dazu(QLatin1String(s), quelle.value(QLatin1String(s)));
        // What else the pupil row says, so that a namesake here is not taken by name alone.
        if (p != schueler.constEnd())
            for (const char *s : {"Klasse", "Stufe", "SNR"})
                dazu(QLatin1String(s), p->value(QLatin1String(s)));
        if (p != schueler.constEnd() && mitGuid)
            dazu(QStringLiteral("GUID"), p->value(QStringLiteral("GUID")));
        dazu(QStringLiteral("ZG_Zeile"), n++);
        out.append(z);
    }
    return out;
}
