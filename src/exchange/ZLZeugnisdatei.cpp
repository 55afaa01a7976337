#include "exchange/ZLZeugnisdatei.h"

#include "core/DataRecords.h"
#include "core/ZLFiles.h"
#include "core/ZLFortschritt.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/formats/Zip.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/RunFolder.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <utility>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>
#include <optional>

namespace {

// The report card's columns in the file: file name, the school database's
// column, and the type word of the file.
struct KVXSpalte {
    const char *datei;
    const char *schule;
    const char *typ;
};

constexpr KVXSpalte kZeugnisSpalten[] = {
    {"ZG_GUID", "GUID", "VARCHAR(38)"},
    {"ZG_SchuelerID", "SchuelerID", "INTEGER"},
    {"ZG_SchuelerNr", "SchuelerNr", "VARCHAR(20)"},
    {"ZG_Name", "Name", "VARCHAR(40)"},
    {"ZG_Vorname", "Vorname", "VARCHAR(40)"},
    {"ZG_Geschlecht", "Geschlecht", "VARCHAR(1)"},
    {"ZG_Geburtsdatum", "Geburtsdatum", "DATE"},
    {"ZG_Halbjahr", "Halbjahr", "INTEGER"},
    {"ZG_Schuljahr", "Schuljahr", "VARCHAR(9)"},
    {"ZG_Bundesland", "Bundesland", "VARCHAR(4)"},
    {"ZG_Schulform", "Schulform", "VARCHAR(16)"},
    {"ZG_Stufe", "Stufe", "INTEGER"},
    {"ZG_Klasse", "Klasse", "VARCHAR(25)"},
    {"ZG_NV", "NV", "BOOLEAN"},
    {"ZG_Ausstellungsdatum", "Ausstellungsdatum", "DATE"},
    {"ZG_Zeugnisdaten", "Zeugnisdaten", "BLOB"},
    {"ZG_Zeugnisnoten", "Zeugnisnoten", "BLOB"},
    {"ZG_Abschluss", "Abschluss", "VARCHAR(4)"},
    {"ZG_AV", "AV", "VARCHAR(1)"},
    {"ZG_SV", "SV", "VARCHAR(1)"},
    {"ZG_FaecherlisteID", "FaecherlisteID", "INTEGER"},
    {"ZG_Formular", "Formular", "VARCHAR(80)"},
    {"ZG_Formulartyp", "Formulartyp", "VARCHAR(6)"},
    {"ZG_M", "M", "BOOLEAN"},
    {"ZG_MDruck", "MDruck", "BOOLEAN"},
    {"ZG_MChecked", "MChecked", "BOOLEAN"},
    {"ZG_OK", "OK", "BOOLEAN"},
};

// The file columns a reader copies into a report card, without "ZG_".
const char *const kZeugnisUebernahme[] = {
    "Name",           "Vorname",   "Geschlecht", "Geburtsdatum", "Schuljahr",      "Halbjahr",    "Schulform",
    "Stufe",          "Klasse",    "Ausstellungsdatum", "NV",    "Abschluss",      "AV",          "SV",
    "FaecherlisteID", "Formular",  "Formulartyp", "Zeugnisdaten", "Zeugnisnoten"};

// A column type of the program as the type word of a file column.
QString typWort(const db::ColumnDef &c)
{
    switch (c.type) {
    case db::ColumnType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case db::ColumnType::Guid:
        return QStringLiteral("VARCHAR(38)");
    case db::ColumnType::Memo:
        return QStringLiteral("TEXT");
    case db::ColumnType::Boolean:
        return QStringLiteral("BOOLEAN");
    case db::ColumnType::Date:
        return QStringLiteral("DATE");
    case db::ColumnType::Time:
        return QStringLiteral("TIME");
    case db::ColumnType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case db::ColumnType::Blob:
        return QStringLiteral("BLOB");
    case db::ColumnType::Float:
        return QStringLiteral("FLOAT");
    case db::ColumnType::AutoInc:
    case db::ColumnType::Integer:
    case db::ColumnType::SmallInt:
        break;
    }
    return QStringLiteral("INTEGER");
}

QVariant feld(const QSqlRecord &r, const QString &name)
{
    const int i = r.indexOf(name);
    return i >= 0 ? r.value(i) : QVariant();
}

QString text(const QSqlRecord &r, const QString &name)
{
    return feld(r, name).toString().trimmed();
}

// The pupil number of a file row; -1 when it is no number.
int nummer(const QVariant &v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : -1;
}

// The pupil columns the file carries: the reader's list as far as the writing
// database has them, with their type words.
QList<QPair<QString, QString>> schuelerSpalten()
{
    QList<QPair<QString, QString>> out;
    const db::TableDef *def = TableDefinition(QStringLiteral("Schueler"));
    if (!def)
        return out;
    out.append({QStringLiteral("ID"), QStringLiteral("INTEGER")});
    // The pupil's GUID: a file that comes back finds him also under a corrected
    // name, and the ID alone never finds another school's child.
    if (def->column(QStringLiteral("GUID")))
        out.append({QStringLiteral("GUID"), QStringLiteral("VARCHAR(38)")});
    for (const QString &name : KVXSchuelerSpalten())
        if (const db::ColumnDef *c = def->column(name))
            out.append({c->name, typWort(*c)});
    return out;
}

QString ungueltig()
{
    return QStringLiteral("Die ausgewählte Zeugnisdatei enthält keine gültigen Daten, oder das eingegebene "
                          "Kennwort ist ungültig.");
}

// What a report-card file's inner database may hold: its one table and indexes on it.
bool nurDieTabelle(db::Connection &c)
{
    db::Rows q = c.query(QStringLiteral("SELECT type, tbl_name FROM sqlite_master"));
    bool tabelle = false;
    while (q.next()) {
        const QString typ = q.value(0).toString();
        const bool unsere = q.value(1).toString() == QLatin1String(KVXTabelle);
        if (!unsere || (typ != QLatin1String("table") && typ != QLatin1String("index")))
            return false;
        tabelle = tabelle || typ == QLatin1String("table");
    }
    return tabelle;
}

// Every row of a file's table in its order, each with its position "ZG_Zeile".
QList<QSqlRecord> tabellenZeilen(db::Connection &c)
{
    QList<QSqlRecord> zeilen;
    db::Rows q = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(KVXTabelle)));
    int n = 0;
    while (q.next()) {
        QSqlRecord r = q.record();
        QSqlField zeile(QStringLiteral("ZG_Zeile"), QMetaType(QMetaType::Int));
        zeile.setValue(n++);
        r.append(zeile);
        zeilen.append(r);
    }
    return zeilen;
}

} // namespace

const QStringList &KVXSchuelerSpalten()
{
    static const QStringList spalten = {
        QStringLiteral("Gruppe"), QStringLiteral("Name"), QStringLiteral("Vorname"),
        QStringLiteral("Geschlecht"), QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtsort"),
        QStringLiteral("Kreis"), QStringLiteral("Staat"), QStringLiteral("Religion"), QStringLiteral("Strasse"),
        QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Telefon"), QStringLiteral("EMail"),
        QStringLiteral("Fax"), QStringLiteral("EB1Anrede"), QStringLiteral("EB1Vorname"),
        QStringLiteral("EB1Name"), QStringLiteral("EB2Anrede"), QStringLiteral("EB2Vorname"),
        QStringLiteral("EB2Name"), QStringLiteral("Einschuldatum"), QStringLiteral("Zugangdatum"),
        QStringLiteral("Abgangdatum"), QStringLiteral("Abgangschule"), QStringLiteral("Schulempfehlung"),
        QStringLiteral("Schulempfehlung2"), QStringLiteral("SchulempfehlungDatum"),
        QStringLiteral("SchulempfehlungSchule"), QStringLiteral("SchulempfehlungTR"),
        QStringLiteral("SchulempfehlungTRDatum"), QStringLiteral("SchulempfehlungEW"),
        QStringLiteral("SchulempfehlungEWDatum"), QStringLiteral("SchulempfehlungEWSchule"),
        QStringLiteral("SchulempfehlungAM"), QStringLiteral("SchulempfehlungEGDatum"),
        QStringLiteral("SchulempfehlungEGZeit"), QStringLiteral("Abschluss"),
        QStringLiteral("Religionsunterricht"), QStringLiteral("Muttersprache"), QStringLiteral("Fremdsprachen"),
        QStringLiteral("WPF"), QStringLiteral("WF"), QStringLiteral("AGS"), QStringLiteral("FOE"),
        QStringLiteral("Klassenlehrer"), QStringLiteral("Versetzungsvermerk"), QStringLiteral("NV"),
        QStringLiteral("Betreuer"), QStringLiteral("Ausbildungsberuf"), QStringLiteral("Ausbildungsbetrieb"),
        QStringLiteral("MIK"), QStringLiteral("MHBG"), QStringLiteral("Zusatzbemerkungen"),
        QStringLiteral("Telefon2"), QStringLiteral("Telefon3"), QStringLiteral("KursDE"),
        QStringLiteral("KursMA"), QStringLiteral("KursFS1"), QStringLiteral("KursFS2"), QStringLiteral("KursNW"),
        QStringLiteral("Bemerkung"), QStringLiteral("Bild"), QStringLiteral("SchulempfehlungBericht"),
        QStringLiteral("SchulempfehlungSJ")};
    return spalten;
}

QString TZeugnisdateiAuswahl::Bedingung(db::Params &p) const
{
    QStringList teile{QStringLiteral("s.ID=z.SchuelerID")};
    if (!Schuljahr.isEmpty()) {
        teile << QStringLiteral("z.Schuljahr=:Schuljahr");
        p.insert(QStringLiteral("Schuljahr"), Schuljahr);
    }
    if (Halbjahr > 0) {
        teile << QStringLiteral("z.Halbjahr=:Halbjahr");
        p.insert(QStringLiteral("Halbjahr"), Halbjahr);
    }
    if (Abgangdatum.isValid()) {
        teile << QStringLiteral("s.Abgangdatum=:Abgangdatum");
        p.insert(QStringLiteral("Abgangdatum"), Abgangdatum);
    }
    if (!Abgangschule.isEmpty() && Abgangschule != QLatin1String("<alle>")) {
        teile << QStringLiteral("s.Abgangschule=:Abgangschule");
        p.insert(QStringLiteral("Abgangschule"), Abgangschule);
    }
    const QString z = Schuelerweise ? QStringLiteral("s.") : QStringLiteral("z.");
    if (!SchuelerIDs.isEmpty()) {
        QStringList marken;
        for (int i = 0; i < SchuelerIDs.size(); ++i) {
            marken << QStringLiteral(":S%1").arg(i);
            p.insert(QStringLiteral("S%1").arg(i), SchuelerIDs.at(i));
        }
        teile << QStringLiteral("z.SchuelerID IN (") + marken.join(QLatin1Char(',')) + QLatin1Char(')');
    } else if (Klasse.toUpper() == QLatin1String("<M>")) {
        teile << z + QStringLiteral("M=:Mark");
        p.insert(QStringLiteral("Mark"), true);
    } else if (Klasse.toUpper() != QLatin1String("<ALLE>")) {
        teile << z + QStringLiteral("Klasse=:Klasse");
        p.insert(QStringLiteral("Klasse"), Klasse);
    }
    return teile.join(QStringLiteral(" AND "));
}

int ZeugnisdateiAnzahl(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl)
{
    db::Params p;
    const QString wo = auswahl.Bedingung(p);
    return schule.scalar(QStringLiteral("SELECT COUNT(z.ID) FROM Zeugnisse z, Schueler s WHERE ") + wo, p, 0)
        .toInt();
}

TZeugnisdateiNeu::TZeugnisdateiNeu() : FOrdner(std::make_unique<os::RunFolder>(QStringLiteral("kv7-zeugnisdatei")))
{
}

TZeugnisdateiNeu::~TZeugnisdateiNeu() = default;

QString TZeugnisdateiNeu::Ordner() const
{
    return FOrdner->isValid() ? FOrdner->path() : QString();
}

int TZeugnisdateiNeu::TabelleSchreiben(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl, QString *fehler)
{
    if (!FOrdner->isValid()) {
        if (fehler) {
            const QString voll = NoRoomText(os::tempFolder(), 1);
            *fehler = voll.isEmpty() ? FOrdner->errorString()
                                     : QStringLiteral("Die Zeugnisdatei kann nicht geschrieben werden: ") + voll;
        }
        return -1;
    }
    const QString tabellenDatei = Ordner() + QLatin1Char('/') + QLatin1String(KVXEintrag);
    QFile::remove(tabellenDatei);
    int anzahl = 0;
    try {
        // The rows are copied one by one, so that either engine can be the source.
        const QList<QPair<QString, QString>> schueler = schuelerSpalten();
        QStringList ddl, auswahlSpalten, namen, typen;
        for (const KVXSpalte &s : kZeugnisSpalten) {
            ddl << QLatin1String(s.datei) + QLatin1Char(' ') + QLatin1String(s.typ);
            auswahlSpalten << QStringLiteral("z.") + QLatin1String(s.schule);
            namen << QLatin1String(s.datei);
            typen << QLatin1String(s.typ);
        }
        for (const auto &[name, typ] : schueler) {
            ddl << name + QLatin1Char(' ') + typ;
            auswahlSpalten << QStringLiteral("s.") + name;
            namen << name;
            typen << typ;
        }
        // The GUIDs other databases knew a pupil by, filled per row below: the
        // database that gave one of them finds him by it again.
        const int sidSpalte = namen.indexOf(QStringLiteral("ID"));
        const QHash<int, QStringList> gelernt = SchuelerGelernteGuids(schule);
        ddl << QStringLiteral("GUIDs VARCHAR(800)");
        const int gelerntSpalte = int(namen.size());
        namen << QStringLiteral("GUIDs");
        typen << QStringLiteral("VARCHAR(800)");
        // The database's identity on every row, as an exchange file carries it:
        // the file that comes back to it (or a copy of it) is judged as its own.
        QString kennung;
        try {
            kennung = DatenbankKennung(schule, true);
        } catch (const db::Error &) {
            // a database that cannot be written: the file names no identity
        }
        ddl << QStringLiteral("DBKennung VARCHAR(80)");
        const int kennungSpalte = int(namen.size());
        namen << QStringLiteral("DBKennung");
        typen << QStringLiteral("VARCHAR(80)");
        std::unique_ptr<db::Connection> datei = db::Connection::openPlainFile(tabellenDatei);
        datei->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(KVXTabelle), ddl.join(QStringLiteral(", "))));
        QStringList marken;
        for (int i = 0; i < namen.size(); ++i)
            marken << QStringLiteral(":p%1").arg(i);
        const QString einfuegen = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(QLatin1String(KVXTabelle), namen.join(QLatin1Char(',')),
                                           marken.join(QLatin1Char(',')));
        db::Params p;
        const QString wo = auswahl.Bedingung(p);
        db::Rows q = schule.query(QStringLiteral("SELECT ") + auswahlSpalten.join(QLatin1Char(',')) +
                                       QStringLiteral(" FROM Zeugnisse z, Schueler s WHERE ") + wo +
                                       QStringLiteral(" ORDER BY z.Klasse, s.Name, s.Vorname, s.ID, z.Schuljahr, "
                                                      "z.Halbjahr, z.ID"),
                                   p);
        db::Transaction tr(*datei);
        const TNotenskala skala = TNotenskala::derSchule(schule);
        QStringList abgelehnt;
        while (q.next()) {
            db::Params werte;
            for (int i = 0; i < gelerntSpalte; ++i)
                werte.insert(QStringLiteral("p%1").arg(i), AustauschWert(q.value(i), typen.at(i)));
            const QStringList g = gelernt.value(q.value(sidSpalte).toInt());
            werte.insert(QStringLiteral("p%1").arg(gelerntSpalte), g.isEmpty() ? QVariant() : GelernteGuidsText(g));
            werte.insert(QStringLiteral("p%1").arg(kennungSpalte), kennung.isEmpty() ? QVariant() : kennung);
            // A slip among a card's grades leaves in no file.
            const auto wert = [&](const char *spalte) { return q.value(namen.indexOf(QString::fromLatin1(spalte))); };
            abgelehnt << ZeugnisNotenPruefen(skala, SkalaDerKarte(wert("ZG_Schulform").toString(), wert("ZG_Stufe").toInt()),
                                             wert("ZG_Zeugnisdaten").toByteArray(), {},
                                             wert("ZG_Name").toString() + QStringLiteral(", ") + wert("ZG_Vorname").toString(),
                                             SchuljahrZahl(wert("ZG_Schuljahr").toString()), wert("ZG_Halbjahr").toInt());
            datei->exec(einfuegen, werte);
            ++anzahl;
        }
        if (!abgelehnt.isEmpty()) {
            if (fehler)
                *fehler = QStringLiteral("Die Zeugnisdatei wurde nicht geschrieben: ") + abgelehnt.join(QLatin1Char(' '));
            return -1;
        }
        tr.commit();
    } catch (const db::Error &e) {
        if (fehler) {
            // The work folder lies in the temporary folder: a full disk there is named as such.
            const QString voll = NoRoomText(Ordner(), 1);
            if (!voll.isEmpty() || e.code() == db::ErrorCode::DiskFull)
                *fehler = QStringLiteral("Die Zeugnisdatei kann nicht geschrieben werden: ") +
                          (voll.isEmpty() ? QStringLiteral("Im temporären Ordner %1 ist nicht genug Platz frei (der "
                                                           "Datenträger ist voll).")
                                                .arg(QDir::toNativeSeparators(os::tempFolder()))
                                          : voll);
            else if (e.code() == db::ErrorCode::IoError)
                *fehler = e.message();
            else
                *fehler = QStringLiteral("Die Zeugnisse können nicht gelesen oder geschrieben werden: ") + e.message();
        }
        return -1;
    }
    return anzahl;
}

QList<QSqlRecord> TZeugnisdateiNeu::Zeilen() const
{
    QList<QSqlRecord> zeilen;
    try {
        std::unique_ptr<db::Connection> c =
            db::Connection::openPlainFile(Ordner() + QLatin1Char('/') + QLatin1String(KVXEintrag), true);
        zeilen = tabellenZeilen(*c);
    } catch (const db::Error &) {
        zeilen.clear();
    }
    return zeilen;
}

bool TZeugnisdateiNeu::Speichern(const QString &ziel, const QString &kennwort, const QList<TZeugnisdateiExtra> &extras,
                                 QString *fehler)
{
    formats::ZipWriter zip;
    bool ok = zip.create(ziel);
    if (ok) {
        zip.setComment(QLatin1String(KVXKommentar));
        zip.setCompressionLevel(6);
        zip.setPassword(kennwort);
        ok = zip.addFile(QLatin1String(KVXEintrag), Ordner() + QLatin1Char('/') + QLatin1String(KVXEintrag));
    }
    for (const TZeugnisdateiExtra &x : extras) {
        if (!ok)
            break;
        if (QFileInfo(x.Datei).isDir())
            ok = zip.addFolder(x.Datei, x.Eintrag + QLatin1Char('/')) >= 0;
        else
            ok = zip.addFile(x.Eintrag, x.Datei);
    }
    if (!ok || !zip.close()) {
        if (fehler)
            *fehler = zip.errorString();
        zip.discard();
        return false;
    }
    return true;
}

int ZeugnisdateiSchreiben(db::Connection &schule, const TZeugnisdateiAuswahl &auswahl, const QString &ziel,
                          const QString &kennwort, const QList<TZeugnisdateiExtra> &extras, QString *fehler)
{
    TZeugnisdateiNeu neu;
    const int anzahl = neu.TabelleSchreiben(schule, auswahl, fehler);
    if (anzahl < 0 || !neu.Speichern(ziel, kennwort, extras, fehler))
        return -1;
    return anzahl;
}

std::optional<QList<QSqlRecord>> ZeugnisdateiLesen(const QString &datei,
                                                   const std::function<std::optional<QString>()> &kennwortFrage,
                                                   QString *fehler)
{
    if (fehler)
        *fehler = ungueltig();
    formats::ZipReader zip;
    // Report-card files hold documents, not backups: far smaller caps.
    zip.setLimits(formats::ZipLimits::reportCardFiles());
    if (!zip.open(datei))
        return std::nullopt;
    bool gueltig = zip.comment() == QLatin1String(KVXKommentar);
    const QList<formats::ZipEntry> eintraege = zip.entries();
    if (!eintraege.isEmpty() && eintraege.first().encrypted) {
        const std::optional<QString> k = kennwortFrage ? kennwortFrage() : std::nullopt;
        if (!k) {
            if (fehler)
                fehler->clear(); // cancelled: nothing to say
            return std::nullopt;
        }
        zip.setPassword(*k);
        if (!eintraege.first().isDir) {
            bool passt = false;
            zip.read(eintraege.first().name, &passt);
            gueltig = gueltig && passt;
        }
    }
    if (!gueltig)
        return std::nullopt;
    bool ok = false;
    const QByteArray tabelle = zip.read(QLatin1String(KVXEintrag), &ok);
    zip.close();
    if (!ok)
        return std::nullopt;

    os::RunFolder ordner(QStringLiteral("kv7-zeugnisdatei"));
    // A sound file that cannot be unpacked says why: the temporary folder, not the file.
    const auto tempFehler = [&](const QString &systemText) {
        if (!fehler)
            return;
        const QString voll = NoRoomText(os::tempFolder(), tabelle.size());
        *fehler = QStringLiteral("Die Zeugnisdatei kann nicht gelesen werden: ") +
                  (voll.isEmpty() ? QStringLiteral("Im temporären Ordner %1 kann nicht geschrieben werden (%2).")
                                        .arg(QDir::toNativeSeparators(os::tempFolder()), systemText)
                                  : voll);
    };
    if (!ordner.isValid()) {
        tempFehler(ordner.errorString());
        return std::nullopt;
    }
    const QString pfad = ordner.path() + QLatin1Char('/') + QLatin1String(KVXEintrag);
    {
        QString grund;
        if (!os::writePrivateFile(pfad, tabelle, &grund)) {
            tempFehler(grund);
            return std::nullopt;
        }
    }
    os::killPoint("zeugnisdatei.temp");
    QList<QSqlRecord> zeilen;
    try {
        std::unique_ptr<db::Connection> c = db::Connection::openPlainFile(pfad, true);
        if (!nurDieTabelle(*c))
            return std::nullopt;
        // Report cards of a whole school over many years at most, none larger than 32 MB.
        if (const QString zuGross = db::foreignSizeProblem(*c, {QLatin1String(KVXTabelle)}, {200'000, qint64(32) << 20});
            !zuGross.isEmpty()) {
            if (fehler)
                *fehler = zuGross;
            return std::nullopt;
        }
        const QStringList spalten = c->columns(QLatin1String(KVXTabelle));
        for (const char *pflicht : {"ZG_Schuljahr", "ZG_Halbjahr", "ID", "Name", "Vorname"})
            if (!spalten.contains(QLatin1String(pflicht), Qt::CaseInsensitive))
                return std::nullopt;
        zeilen = tabellenZeilen(*c);
    } catch (const db::Error &) {
        return std::nullopt;
    }
    if (fehler)
        fehler->clear();
    return zeilen;
}

QString TZeugnisdateiImport::Kopfzeile(const QSqlRecord &zeile)
{
    const TSchuelerIdentitaet wer = Identitaet(zeile);
    const QDate geb = wer.Geburtsdatum;
    return wer.Name + QStringLiteral(", ") + wer.Vorname +
           QStringLiteral(" geb. ") +
           (geb.isValid() ? geb : QDate(1899, 12, 30)).toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(':');
}

TSchuelerIdentitaet TZeugnisdateiImport::Identitaet(const QSqlRecord &zeile)
{
    // The pupil columns come from the pupil's own row at the source; the card's
    // copy (often made before the birth date was typed) only fills gaps.
    TSchuelerIdentitaet wer =
        SchuelerIdentitaetAus(zeile, QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geschlecht"),
                              QStringLiteral("Geburtsort"), QStringLiteral("Geburtsdatum"));
    wer.Ergaenzen(SchuelerIdentitaetAus(zeile, QStringLiteral("ZG_Name"), QStringLiteral("ZG_Vorname"),
                                        QStringLiteral("ZG_Geschlecht"), QStringLiteral("ZG_Geburtsort"),
                                        QStringLiteral("ZG_Geburtsdatum")));
    return wer;
}

TSchuelerHinweise TZeugnisdateiImport::Hinweise(const QSqlRecord &zeile)
{
    TSchuelerHinweise h;
    h.SNR = std::max(0, nummer(feld(zeile, QStringLiteral("ZG_SchuelerNr"))));
    if (zeile.indexOf(QStringLiteral("Klasse")) >= 0) { // the pupil's own row (a stick)
        h.Klasse = text(zeile, QStringLiteral("Klasse")).trimmed();
        h.Stufe = feld(zeile, QStringLiteral("Stufe")).toInt();
        if (const int snr = nummer(feld(zeile, QStringLiteral("SNR"))); snr > 0)
            h.SNR = snr;
        return h;
    }
    // A card of the current half-year names the pupil's class; older cards the
    // class of their year, which only shows who he could be.
    if (gSchule) {
        const int snr = h.SNR;
        h = TSchuelerHinweise::DerKarte(text(zeile, QStringLiteral("ZG_Klasse")), feld(zeile, QStringLiteral("ZG_Stufe")).toInt(),
                                        text(zeile, QStringLiteral("ZG_Schuljahr")),
                                        feld(zeile, QStringLiteral("ZG_Halbjahr")).toInt(), gSchule->Schuljahr,
                                        gSchule->Halbjahr);
        h.SNR = snr;
    }
    return h;
}

bool TZeugnisdateiImport::eigeneDatei(const QSqlRecord &zeile)
{
    const QString datei = text(zeile, QStringLiteral("DBKennung")).trimmed();
    if (datei.isEmpty())
        return false;
    if (!FKennung)
        FKennung = DatenbankKennung(FSchule, false);
    return datei.compare(*FKennung, Qt::CaseInsensitive) == 0;
}

TSchuelerZuordnung::TDateiZeile TZeugnisdateiImport::dateiZeile(const QSqlRecord &zeile)
{
    if (!FZuordnung)
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
    TSchuelerZuordnung::TDateiZeile z{Identitaet(zeile), Hinweise(zeile), {}};
    z.Hinweise.Noten = true; // every row is a card
    // The pupil's ID and GUID in the database that wrote the file (a stick, or
    // the class's file back from the class teacher), so that a name corrected
    // here while the file was out still finds him; the lookup decides what they
    // are worth. A stick is always this school's; a report-card file may come
    // from anywhere, and is this school's where it carries this database's
    // identity (a copy of it has the same).
    z.Herkunft = {feld(zeile, QStringLiteral("ID")).toLongLong(), text(zeile, QStringLiteral("GUID")),
                  USBStick || eigeneDatei(zeile),
                  GelernteGuidsHierZuerst(text(zeile, QStringLiteral("GUIDs")), *FZuordnung, nullptr)};
    return z;
}

QVariant TZeugnisdateiImport::schulWert(const QSqlRecord &zeile, const QVariant &v, const db::ColumnDef &c)
{
    QVariant w = AustauschWert(v, typWort(c));
    if (c.type == db::ColumnType::VarChar && c.size > 0 && !w.isNull() && w.toString().size() > c.size) {
        w = w.toString().left(c.size);
        const QString satz = QStringLiteral("  - Zeile %1: Der Eintrag in der Spalte \"%2\" wurde auf die %3 Zeichen "
                                    "gekürzt, die dort Platz haben.")
                         .arg(feld(zeile, QStringLiteral("ZG_Zeile")).toInt() + 1) // as the chooser counts them
                         .arg(c.name)
                         .arg(c.size);
        if (!FGekuerzt.contains(satz)) // a cell set twice is said once
            FGekuerzt << satz;
    }
    return w;
}

int TZeugnisdateiImport::MergeFilePupil(const QSqlRecord &zeile, bool &neu, bool &geloescht, QString &grund)
{
    neu = geloescht = false;
    const TSchuelerZuordnung::TDateiZeile z = dateiZeile(zeile);
    const TSchuelerIdentitaet &wer = z.Wer;
    const TSchuelerHinweise &h = z.Hinweise;
    const TSchuelerHerkunft &herkunft = z.Herkunft;
    const TSchuelerTreffer t = FZuordnung->Suchen(wer, h, herkunft);
    // Another machine may have deleted him since the pupils were read: his cards
    // would belong to nobody. Held from here on, he stays until the read is kept.
    if (t.gefunden() && SchuelerHalten(FSchule, t.ID) == TSchuelerStand::Fehlt) {
        geloescht = true;
        return -1;
    }
    // Found here for another database's file: from now on both name him alike.
    FZuordnung->GuidUebernehmen(FSchule, t, herkunft);
    if (t.gefunden()) {
        if (t.Hier)
            grund = QStringLiteral("  - Name hier: ") + t.Hier->Name + QStringLiteral(", ") + t.Hier->Vorname;
        else if (t.Abgaenger)
            grund = QStringLiteral("  - ") + t.RueckkehrText(wer);
        return t.ID;
    }
    // A namesake that is not certainly this child is never given its cards, and
    // no second pupil of the name is made beside it.
    if (t.art != TSchuelerTreffer::NichtVorhanden) {
        grund = t.Grund + (h.Klasse.isEmpty() ? QString() : QStringLiteral("; Klasse ") + h.Klasse);
        return -1;
    }
    if (wer.Name.isEmpty() || wer.Vorname.isEmpty())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Schüler ohne Namen"));
    const db::TableDef *def = TableDefinition(QStringLiteral("Schueler"));
    if (!def)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Schueler"));
    db::Params w;
    auto setzen = [&](const QString &spalte, const QVariant &wert) {
        if (const db::ColumnDef *c = def->column(spalte))
            w.insert(c->name, schulWert(zeile, wert, *c));
    };
    // The pupil keeps the GUID he left his school with (while no pupil here has
    // it), so that the file the class teacher sends back finds him there again.
    const QString guid = herkunft.GUID.trimmed();
    w.insert(QStringLiteral("GUID"), !guid.isEmpty() && !FZuordnung->GuidVorhanden(guid)
                                         ? guid
                                         : QUuid::createUuid().toString().toUpper());
    const int snr = nummer(feld(zeile, QStringLiteral("ZG_SchuelerNr")));
    if (snr >= 0)
        w.insert(QStringLiteral("SNR"), snr);
    for (const char *s : {"Schulform", "Stufe", "Klasse"})
        if (zeile.indexOf(QLatin1String("ZG_") + QLatin1String(s)) >= 0)
            setzen(QLatin1String(s), feld(zeile, QLatin1String("ZG_") + QLatin1String(s)));
    static const QStringList stickSpalten = {QStringLiteral("Name"), QStringLiteral("Vorname"),
                                             QStringLiteral("Geschlecht"), QStringLiteral("Geburtsdatum"),
                                             QStringLiteral("Geburtsort")};
    for (const QString &s : USBStick ? stickSpalten : KVXSchuelerSpalten())
        if (zeile.indexOf(s) >= 0)
            setzen(s, feld(zeile, s));
    setzen(QStringLiteral("Name"), wer.Name);
    setzen(QStringLiteral("Vorname"), wer.Vorname);
    if (wer.Geburtsdatum.isValid())
        setzen(QStringLiteral("Geburtsdatum"), wer.Geburtsdatum);
    SchuelerMailTrimmen(w);
    neu = true;
    const int id = int(SchulZeileSchreiben(FSchule, QStringLiteral("Schueler"), w, -1));
    FZuordnung->Neu(id, wer, h, w.value(QStringLiteral("GUID")).toString());
    return id;
}

namespace {

QString andererLiestText()
{
    return QStringLiteral("An einem anderen Arbeitsplatz werden gerade Schülerdaten eingelesen. Bitte lesen Sie die "
                          "Datei erneut ein, wenn das dort abgeschlossen ist.");
}

} // namespace

std::function<void(int zid)> &TZeugnisdateiImport::NachDemLesen()
{
    static std::function<void(int)> nachDemLesen;
    return nachDemLesen;
}

int TZeugnisdateiImport::MergeFileReportCard(const QSqlRecord &zeile, int schuelerID, bool &ersetzt, QString &grund)
{
    ersetzt = false;
    const QString schuljahr = text(zeile, QStringLiteral("ZG_Schuljahr"));
    const int halbjahr = feld(zeile, QStringLiteral("ZG_Halbjahr")).toInt();
    db::Rows q = FSchule.query(QStringLiteral("SELECT ID, MLock, Zeugnisdaten FROM Zeugnisse WHERE SchuelerID=:SID AND "
                                               "Schuljahr=:SJ AND Halbjahr=:HJ ORDER BY ID"),
                                {{QStringLiteral("SID"), schuelerID},
                                 {QStringLiteral("SJ"), schuljahr},
                                 {QStringLiteral("HJ"), halbjahr}});
    qint64 zid = -1;
    bool gesperrt = false;
    QByteArray gelesen; // the card's document as read: the one the file replaces
    if (q.next()) {
        zid = q.value(0).toLongLong();
        gesperrt = !q.value(1).isNull() && q.value(1).toBool();
        gelesen = q.value(2).toByteArray();
    }
    q.finish();
    // A locked pupil's cards are locked too.
    if (gesperrt || SchuelerGesperrt(FSchule, schuelerID)) {
        grund = QStringLiteral("gesperrt");
        return -1;
    }
    if (zid >= 0 && NachDemLesen())
        NachDemLesen()(int(zid));
    // Only grades this school's scale knows reach a card; a grade the card here
    // already holds stays the teacher's to correct.
    const QStringList unbekannt = ZeugnisNotenPruefen(
        TNotenskala::derSchule(FSchule),
        SkalaDerKarte(feld(zeile, QStringLiteral("ZG_Schulform")).toString(), feld(zeile, QStringLiteral("ZG_Stufe")).toInt()),
        feld(zeile, QStringLiteral("ZG_Zeugnisdaten")).toByteArray(),
        zid >= 0 ? GetZeugnisKVZAsString(FSchule, int(zid)) : QByteArray(), NotenSchueler(FSchule, schuelerID),
        SchuljahrZahl(schuljahr), halbjahr);
    if (!unbekannt.isEmpty())
        throw TNoteUnbekannt(unbekannt.join(QLatin1Char(' ')));
    const db::TableDef *def = TableDefinition(QStringLiteral("Zeugnisse"));
    if (!def)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Zeugnisse"));
    db::Params w{{QStringLiteral("SchuelerID"), schuelerID}, {QStringLiteral("SJ"), SchuljahrZahl(schuljahr)}};
    const int snr = nummer(feld(zeile, QStringLiteral("ZG_SchuelerNr")));
    w.insert(QStringLiteral("SchuelerNr"), snr >= 0 ? QVariant(QString::number(snr))
                                                    : QVariant(QMetaType(QMetaType::QString)));
    for (const char *s : kZeugnisUebernahme) {
        const QString datei = QLatin1String("ZG_") + QLatin1String(s);
        if (zeile.indexOf(datei) >= 0)
            if (const db::ColumnDef *c = def->column(QLatin1String(s)))
                w.insert(c->name, schulWert(zeile, feld(zeile, datei), *c));
    }
    // The card names its pupil as he is written here: a file from before a
    // correction of his name or birth date does not bring the old one back.
    if (const std::optional<QSqlRecord> hier = FSchule.firstRow(
            QStringLiteral("SELECT Name, Vorname, Geburtsdatum FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), schuelerID}})) {
        TSchuelerIdentitaet datei = Identitaet(zeile), schueler;
        schueler.Name = hier->value(0).toString();
        schueler.Vorname = hier->value(1).toString();
        schueler.Geburtsdatum = AustauschDatum(hier->value(2));
        if (SchuelerNamenSchluessel(datei.Name, datei.Vorname) != SchuelerNamenSchluessel(schueler.Name, schueler.Vorname) ||
            (datei.Geburtsdatum.isValid() && schueler.Geburtsdatum.isValid() && datei.Geburtsdatum != schueler.Geburtsdatum)) {
            // The pupil's names may be wider than the card's columns.
            for (int i = 0; i < 3; ++i)
                if (const db::ColumnDef *c = def->column(hier->fieldName(i)))
                    w.insert(c->name, schulWert(zeile, hier->value(i), *c));
        }
    }
    if (zid < 0) {
        w.insert(QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper());
        return int(SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), w, -1));
    }
    // Over the card as read, through the card writer: a lock set or a change
    // saved on another machine since then holds. The columns it does not know
    // follow in the same step, only once the card was written.
    db::Params kopf, rest;
    for (auto it = w.cbegin(); it != w.cend(); ++it)
        if (it.key() != QLatin1String("Zeugnisdaten"))
            (ZeugnisKopfSpalten().contains(it.key()) ? kopf : rest).insert(it.key(), it.value());
    const TKartenSchreibErgebnis e =
        ZeugnisSchreiben(FSchule, int(zid), gelesen,
                         w.contains(QStringLiteral("Zeugnisdaten")) ? w.value(QStringLiteral("Zeugnisdaten")).toByteArray()
                                                                    : gelesen,
                         kopf, true);
    if (!e.geschrieben()) {
        grund = e.gesperrt() ? QStringLiteral("gesperrt")
                             : e.status == TKarteSchreiben::Geaendert
                                 ? QStringLiteral("inzwischen an einem anderen Arbeitsplatz geändert")
                                 : QStringLiteral("inzwischen an einem anderen Arbeitsplatz gelöscht");
        return -1;
    }
    if (!rest.isEmpty())
        SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), rest, zid);
    ersetzt = true;
    return int(zid);
}

void TZeugnisdateiImport::Einlesen(const QList<QSqlRecord> &zeilen, const QSet<int> &auswahl,
                                   const std::function<bool(int)> &fortschritt)
{
    AnzInsertSchueler = AnzEditSchueler = AnzInsertZeugnis = AnzEditZeugnis = AnzGesperrt = AnzFehler = 0;
    AnzNichtVorhanden = AnzGeloescht = 0;
    slMessage.clear();
    FZuordnung.reset(); // the school's pupils as they are now
    // The chosen rows by pupil of the file, in the order the pupils first appear.
    QList<QList<const QSqlRecord *>> gruppen;
    QHash<QString, int> gruppeVon;
    for (const QSqlRecord &r : zeilen) {
        if (!auswahl.contains(feld(r, QStringLiteral("ZG_Zeile")).toInt()))
            continue;
        const QString id = text(r, QStringLiteral("ID"));
        auto it = gruppeVon.constFind(id);
        if (it == gruppeVon.constEnd() || id.isEmpty()) {
            gruppeVon.insert(id, int(gruppen.size()));
            gruppen.append({&r});
        } else {
            gruppen[*it].append(&r);
        }
    }
    // A number names one child: a group whose rows name two children (another
    // name, birth date or GUID under the same number) is refused, both named.
    QHash<int, QString> verschieden;
    for (int g = 0; g < gruppen.size(); ++g) {
        const QSqlRecord &erste = *gruppen.at(g).first();
        const TSchuelerIdentitaet wer = Identitaet(erste);
        for (const QSqlRecord *r : std::as_const(gruppen.at(g))) {
            const TSchuelerIdentitaet anderer = Identitaet(*r);
            if (!AndereKinder(wer, text(erste, QStringLiteral("GUID")), anderer, text(*r, QStringLiteral("GUID"))))
                continue;
            verschieden.insert(g, QStringLiteral("  - ") +
                                      AndereKinderText(feld(erste, QStringLiteral("ID")).toLongLong(), wer, anderer));
            break;
        }
    }
    int erledigt = 0;
    Abgebrochen = NichtGespeichert = false;
    // Nothing of the read stays: no count may say otherwise.
    auto nichtsUebernommen = [this](const QString &grund) {
        FZuordnung.reset(); // pupils made by this read are gone again
        AnzInsertSchueler = AnzEditSchueler = AnzInsertZeugnis = AnzEditZeugnis = AnzGesperrt = AnzFehler = 0;
        AnzNichtVorhanden = AnzGeloescht = 0;
        slMessage = QStringList{Zusammenfassung()};
        if (!grund.isEmpty())
            slMessage << grund;
    };
    // The whole read is one change: a stop takes it all back; a pupil that fails
    // goes back alone.
    std::optional<db::Transaction> ganz;
    try {
        // Looked up only once the reads of other machines are kept, so that a
        // child they made is found and not made twice.
        const std::function<bool()> ohneFenster = WartenOhneFenster();
        if (!SchuelerEinlesenBeginnen(FSchule, [&] { return fortschritt ? fortschritt(0) : ohneFenster(); })) {
            (fortschritt ? Abgebrochen : NichtGespeichert) = true;
            nichtsUebernommen(fortschritt ? QString() : andererLiestText());
            return;
        }
        ganz.emplace(FSchule, std::adopt_lock);
        // The file's chosen pupils before any is written: two that come to one
        // pupil here are both refused.
        QList<TSchuelerZuordnung::TDateiZeile> alle;
        for (int g = 0; g < gruppen.size(); ++g)
            if (!verschieden.contains(g))
                alle << dateiZeile(*gruppen.at(g).first());
        FZuordnung->DateiLesen(alle);
    } catch (const db::Error &e) {
        // A file that cannot be written to, a full disk, a lost server: said in German.
        NichtGespeichert = true;
        nichtsUebernommen(e.message());
        return;
    }
    for (int g = 0; g < gruppen.size(); ++g) {
        const QList<const QSqlRecord *> &gruppe = gruppen.at(g);
        if (fortschritt && !fortschritt(erledigt)) {
            Abgebrochen = true;
            break;
        }
        QStringList zeilenText;
        if (const auto v = verschieden.constFind(g); v != verschieden.cend()) {
            for (const QSqlRecord *r : gruppe)
                zeilenText << Kopfzeile(*r) << *v;
            AnzNichtVorhanden += int(gruppe.size());
            slMessage << zeilenText;
            erledigt += int(gruppe.size());
            continue;
        }
        int neueSchueler = 0, neueZeugnisse = 0, ersetzte = 0, gesperrte = 0, abgelehnte = 0;
        try {
            db::Savepoint tr(FSchule);
            bool neu = false, geloescht = false;
            QString grund;
            FGekuerzt.clear();
            const int sid = MergeFilePupil(*gruppe.first(), neu, geloescht, grund);
            const QStringList schuelerGekuerzt = std::exchange(FGekuerzt, {});
            if (geloescht) {
                for (const QSqlRecord *r : gruppe)
                    zeilenText << Kopfzeile(*r)
                               << QStringLiteral("  - Schüler inzwischen an einem anderen Arbeitsplatz gelöscht - "
                                                 "nicht eingelesen");
                AnzGeloescht += int(gruppe.size());
                slMessage << zeilenText;
                erledigt += int(gruppe.size());
                continue;
            }
            if (sid < 0) {
                for (const QSqlRecord *r : gruppe)
                    zeilenText << Kopfzeile(*r)
                               << QStringLiteral("  - Schüler in eigener Datenbank nicht vorhanden (") + grund +
                                      QLatin1Char(')');
                AnzNichtVorhanden += int(gruppe.size());
                slMessage << zeilenText;
                erledigt += int(gruppe.size());
                continue;
            }
            for (const QSqlRecord *r : gruppe) {
                zeilenText << Kopfzeile(*r);
                if (r == gruppe.first() && !grund.isEmpty())
                    zeilenText << grund; // the pupil found under another name
                if (neu && r == gruppe.first() && !USBStick) {
                    ++neueSchueler;
                    zeilenText << QStringLiteral("  - Schüler neu eingefügt");
                }
                if (r == gruppe.first())
                    zeilenText << schuelerGekuerzt;
                const QString zeugnis = QStringLiteral("  - Zeugnis ") + text(*r, QStringLiteral("ZG_Schuljahr")) +
                                        QLatin1Char('-') + text(*r, QStringLiteral("ZG_Halbjahr"));
                bool vorhanden = false;
                int karte = -1;
                QString nichtErsetzt;
                try {
                    karte = MergeFileReportCard(*r, sid, vorhanden, nichtErsetzt);
                } catch (const TNoteUnbekannt &e) {
                    // Checked before anything of this card is written: the pupil's other cards go on.
                    ++abgelehnte;
                    FGekuerzt.clear();
                    zeilenText << zeugnis + QStringLiteral(" nicht eingelesen: ") + e.message();
                    continue;
                }
                if (karte < 0) {
                    ++gesperrte;
                    zeilenText << zeugnis + QLatin1Char(' ') + nichtErsetzt + QStringLiteral(" - nicht ersetzt");
                } else if (vorhanden) {
                    ++ersetzte;
                    zeilenText << zeugnis + QStringLiteral(" aktualisiert");
                } else {
                    ++neueZeugnisse;
                    zeilenText << zeugnis + QStringLiteral(" neu eingefügt");
                }
                // Said where the card was written, a cell cut for the pupil already once.
                if (karte >= 0)
                    for (const QString &gekuerzt : std::as_const(FGekuerzt))
                        if (!schuelerGekuerzt.contains(gekuerzt))
                            zeilenText << gekuerzt;
                FGekuerzt.clear();
            }
            tr.release();
            AnzInsertSchueler += neueSchueler;
            AnzInsertZeugnis += neueZeugnisse;
            AnzEditZeugnis += ersetzte;
            AnzGesperrt += gesperrte;
            AnzFehler += abgelehnte;
        } catch (const db::Error &e) {
            FZuordnung.reset(); // a pupil made in the rolled-back step is gone again
            zeilenText.clear();
            for (const QSqlRecord *r : gruppe)
                zeilenText << Kopfzeile(*r);
            zeilenText << QStringLiteral("  - Fehler, nicht eingelesen: ") + e.message();
            AnzFehler += int(gruppe.size());
        }
        slMessage << zeilenText;
        erledigt += int(gruppe.size());
    }
    if (Abgebrochen) {
        nichtsUebernommen(QString());
        return; // ganz rolls back
    }
    try {
        os::killPoint("zeugnisdatei.commit");
        ganz->commit();
    } catch (const db::Error &e) {
        NichtGespeichert = true;
        nichtsUebernommen(e.message());
    }
    if (fortschritt)
        fortschritt(erledigt);
}

QString TZeugnisdateiImport::Ueberschrift() const
{
    if (Abgebrochen)
        return QStringLiteral("Datenimport abgebrochen");
    return NichtGespeichert ? QStringLiteral("Datenimport fehlgeschlagen") : QStringLiteral("Datenimport abgeschlossen");
}

QString TZeugnisdateiImport::Zusammenfassung() const
{
    if (Abgebrochen)
        return ZLAbgebrochenText();
    if (NichtGespeichert)
        return ZLNichtGespeichertText();
    QString s = ZaehlerText(!USBStick);
    if (AnzNichtVorhanden > 0)
        s += QStringLiteral("\rNicht eingelesen (Schüler nicht eindeutig): %1").arg(AnzNichtVorhanden);
    if (AnzGeloescht > 0)
        s += QStringLiteral("\rNicht eingelesen (Schüler inzwischen an einem anderen Arbeitsplatz gelöscht): %1")
                 .arg(AnzGeloescht);
    return s;
}
