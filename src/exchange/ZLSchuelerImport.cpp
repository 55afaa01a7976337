/*
 * Reads pupil lists from SQLite, XML, text, spreadsheet and dBase files into a staging table, and
 * takes the staged rows over into the school's Schueler table one at a time. Lesen picks the
 * reader by the file's extension; each reader turns a source row into a map keyed by staging
 * column names and hands it to speichern. MergeImportedSchueler later loads one staged row by its
 * ID, looks the pupil up in the school and either inserts him or writes the fields that differ.
 * Staging and pupil columns meet by name alone, so a renamed column must change in the column list
 * and the readers together. The lookup is kept between calls, so a pupil added from one row is
 * known to the next; once a run has been stopped, later calls only count.
 */
#include "exchange/ZLSchuelerImport.h"

#include "exchange/ZLDatenaustauschDB.h"

#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/TextDecode.h"
#include "platform/formats/XmlBounds.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLSchuelerDB.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>
#include <QXmlStreamReader>

// Shared by name with code outside the readers; NeueSchuelerImportStaging creates the staging
// under it.
const QString SchuelerImportTabelle = QStringLiteral("ZLS_Import_Schuelerdaten");

namespace {

// Limits on what a file from outside may hold.
constexpr int MaxXmlTiefe = formats::MaxXmlDepth;
// Counts every start tag of the document, so a flat file with endless siblings is stopped too,
// which the depth limit alone would let through.
constexpr int MaxXmlElemente = 2000000;
// Measured on the decoded picture. The XML reader checks it on the Base64 text before decoding,
// where the same picture is a third longer.
constexpr qint64 MaxBildBytes = 8 * 1024 * 1024;
// No pupil list is this wide; a spreadsheet is refused at the same width.
constexpr int MaxTextSpalten = 1000;

// One "name type" entry per column, parted by "|"; StagingSpalten turns the text into the column
// list. M and MImport are the row's state, set when it is taken over, and ID_Quelle holds the
// pupil's ID in the source. A column reaches a pupil only when Schueler has one of the same name,
// so an entry that exists here alone is staged and then ignored.
const char *const kSpalten =
    "ID INTEGER PRIMARY KEY AUTOINCREMENT|M BOOLEAN|MAB BOOLEAN|MImport BOOLEAN|ID_Quelle INTEGER|GUID VARCHAR(80)|"
    "SIDCode VARCHAR(80)|PIDCode VARCHAR(80)|SNR INTEGER|Status INT|"
    "Name VARCHAR(60)|Vorname VARCHAR(60)|Rufname VARCHAR(60)|Geschlecht VARCHAR(1)|Geburtsdatum DATE|Jahrgang INTEGER|"
    "Geburtsort VARCHAR(80)|Herkunftsland VARCHAR(80)|Religion VARCHAR(6)|Staat VARCHAR(5)|Staat2 VARCHAR(5)|"
    "Strasse VARCHAR(80)|PLZ VARCHAR(10)|Ort VARCHAR(80)|Ortsteil VARCHAR(80)|Telefon VARCHAR(40)|Telefon2 VARCHAR(40)|"
    "Telefon3 VARCHAR(40)|Fax VARCHAR(40)|EMail VARCHAR(80)|"
    "EB1Kategorie VARCHAR(20)|EB1Anrede VARCHAR(16)|EB1Name VARCHAR(60)|EB1Vorname VARCHAR(60)|EB1Geschlecht VARCHAR(1)|"
    "EB1Geburtsdatum DATE|EB1Strasse VARCHAR(80)|EB1Ort VARCHAR(80)|EB1Telefon VARCHAR(20)|EB1Telefon2 VARCHAR(20)|"
    "EB1Fax VARCHAR(20)|EB1EMail VARCHAR(40)|"
    "EB2Kategorie VARCHAR(20)|EB2Anrede VARCHAR(16)|EB2Name VARCHAR(60)|EB2Vorname VARCHAR(60)|EB2Geschlecht VARCHAR(1)|"
    "EB2Geburtsdatum DATE|EB2Strasse VARCHAR(80)|EB2Ort VARCHAR(80)|EB2Telefon VARCHAR(20)|EB2Telefon2 VARCHAR(20)|"
    "EB2Fax VARCHAR(20)|EB2EMail VARCHAR(40)|"
    "Einschuljahr INT|Einschuldatum DATE|Einschulschule VARCHAR(40)|Zugangdatum DATE|Zugangstufe INT|"
    "Zugangschule VARCHAR(40)|Abgangdatum DATE|Abgangstufe INT|Abgangschule VARCHAR(40)|Wiederholungen VARCHAR(25)|"
    "Abschluss VARCHAR(6)|Schulempfehlung VARCHAR(8)|SchulempfehlungSchule VARCHAR(40)|SchulempfehlungDatum DATE|"
    "SchulempfehlungSJ VARCHAR(10)|"
    "Schulform VARCHAR(16)|Profil VARCHAR(16)|ProfilNr INT|Stufe INT|Klasse VARCHAR(25)|Gruppe VARCHAR(25)|"
    "Klassenlehrer VARCHAR(40)|Betreuer VARCHAR(40)|"
    "NV BOOLEAN|MIK BOOLEAN|MHBG BOOLEAN|MKiga BOOLEAN|MVorklasse BOOLEAN|MRueckstellung BOOLEAN|MFahrschueler BOOLEAN|"
    "MFotoerlaubnis BOOLEAN|"
    "OEPNV VARCHAR(40)|Linie VARCHAR(100)|Haltestelle VARCHAR(100)|Ausbildungsberuf VARCHAR(60)|"
    "Ausbildungsbetrieb VARCHAR(60)|FaecherlisteID INTEGER|Religionsunterricht VARCHAR(6)|Muttersprache VARCHAR(6)|"
    "Fremdsprachen VARCHAR(20)|WPF VARCHAR(25)|WF VARCHAR(25)|AG VARCHAR(25)|FU VARCHAR(25)|Ganztagsangebote VARCHAR(60)|"
    "KursDE VARCHAR(6)|KursMA VARCHAR(6)|KursFS1 VARCHAR(6)|KursFS2 VARCHAR(6)|KursNW VARCHAR(6)|"
    "Lernmittelpaket INTEGER|LMA_Zahlbetrag INTEGER|LMA_EMGrund INTEGER|LMA_Anmeldung BOOLEAN|LMA_Bezahlt BOOLEAN|"
    "Kontoinhaber VARCHAR(80)|Bank VARCHAR(80)|IBAN VARCHAR(80)|BIC VARCHAR(80)|"
    "Bemerkung TEXT|Bild BLOB|Zusatzdaten TEXT|Zeugnisformular VARCHAR(200)";

// The columns the file readers copy by name, in their order.
const char *const kKopierSpalten =
    "GUID SNR SIDCode PIDCode Name Vorname Rufname Geschlecht Geburtsdatum Geburtsort Staat Staat2 Religion Strasse PLZ "
    "Ort Ortsteil Telefon Telefon2 Telefon3 EMail Fax OEPNV Haltestelle Linie Bemerkung Zusatzdaten Bild Schulform Stufe "
    "Klasse Gruppe ProfilNr Profil Einschuljahr Einschuldatum Einschulschule Zugangdatum Zugangschule Zugangstufe "
    "Abgangdatum Abgangschule Abgangstufe Wiederholungen Schulempfehlung Abschluss Ausbildungsberuf Ausbildungsbetrieb "
    "MAB MIK MHBG MVorklasse MRueckstellung MFahrschueler NV Klassenlehrer Betreuer Religionsunterricht Fremdsprachen "
    "Muttersprache WPF WF AG FU Ganztagsangebote EB1Kategorie EB1Anrede EB1Name EB1Vorname EB1Strasse EB1Ort EB1Telefon "
    "EB1Fax EB1EMail EB2Kategorie EB2Anrede EB2Name EB2Vorname EB2Strasse EB2Ort EB2Telefon EB2Fax EB2EMail "
    "Lernmittelpaket LMA_Zahlbetrag LMA_EMGrund LMA_Anmeldung LMA_Bezahlt Kontoinhaber Bank IBAN BIC Zeugnisformular";


// The alias lists hold letters such as "ß" and "ö" in UTF-8. Going through QLatin1String would
// split each into two characters, and "Straße" in a header would no longer match.
QString S(const char *t)
{
    return QString::fromUtf8(t);
}

// A date after 31.12.1899, else invalid.
QDate gueltig(const QDate &d)
{
    // The border day itself is refused: 31.12.1899 gives an invalid date, 01.01.1900 passes.
    return d.isValid() && d > QDate(1899, 12, 31) ? d : QDate();
}

// A birth date for the staging: the day read, or the file's own text when it
// names no day at all ("31.02.2013"), so that it shows as unreadable instead of
// as missing; nothing for an empty text or a day up to 31.12.1899.
QVariant geburtstag(const QString &roh, const QDate &gelesen)
{
    // The caller has already applied its own lower limit, so a valid day is taken without a
    // further test.
    if (gelesen.isValid())
        return gelesen;
    const QString t = roh.trimmed();
    // A text that does name a day was refused by the caller's limit and counts as missing:
    // "1899-12-31" gives an empty value. The ISO test looks at ten characters, so a time after the
    // date does not make the text unreadable.
    if (t.isEmpty() || StrToDateDef(t).isValid() || QDate::fromString(t.left(10), Qt::ISODate).isValid())
        return {};
    // Staged as text in a date column on purpose: MergeImportedSchueler recognises it there and
    // refuses the row with a message of its own.
    return t;
}

// The whole trimmed text must be a number: " 7 " gives 7, while "7a" and an empty text give sonst.
// Callers for whom 0 is a real value pass -1 to tell the two apart.
int ganzzahl(const QString &text, int sonst = 0)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : sonst;
}

// Joins the parts of a telephone number, so "0561 12345" becomes "0561-12345". Each blank is
// replaced by itself, so two blanks give two hyphens.
QString bindestriche(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1Char('-'));
}

// The pupil number of a file: a whole number of 0 or above as SNR, the text as the codes.
void schuelerNummer(db::Params &z, const QString &snr)
{
    // SNR is a number column, the codes are text. "0042" gives SNR 42 but keeps "0042" as code;
    // "A17" gives no SNR and only the codes; "-3" likewise stays out of SNR. An empty text stages
    // nothing, which leaves a pupil's present number alone at the takeover.
    bool ok = false;
    const int n = snr.toInt(&ok);
    if (ok && n >= 0)
        z.insert(QStringLiteral("SNR"), n);
    if (!snr.isEmpty()) {
        z.insert(QStringLiteral("SIDCode"), snr);
        z.insert(QStringLiteral("PIDCode"), snr);
    }
}

// ---------------------------------------------------------------- small XML tree

struct XmlKnoten {
    QString name;
    // One value per name; an attribute is looked up by its exact spelling.
    QHash<QString, QString> attr;
    // Collects the character data directly inside the element, including the line breaks and
    // indentation between its children. That is why t() trims it.
    QString text;
    // Held by value in document order, with repeated names kept, so lists of pupils, contacts or
    // courses are walked here instead of through kind().
    QList<XmlKnoten> kinder;

    // Returns the first child of that name, or null. The pointer leads into this node's own list,
    // so it holds only while the tree exists and the list is not changed.
    const XmlKnoten *kind(const QString &n) const
    {
        for (const XmlKnoten &k : kinder)
            if (k.name == n)
                return &k;
        return nullptr;
    }
    // A missing element and an empty one both give an empty text. Where the difference matters,
    // callers ask kind() first.
    QString t(const QString &n) const
    {
        const XmlKnoten *k = kind(n);
        return k ? k->text.trimmed() : QString();
    }
    // Follows one name per level and gives up with null at the first level that is missing. It
    // takes the first child of each name and does not try a second branch: with two "adressen"
    // elements only the first is searched.
    const XmlKnoten *pfad(const QStringList &teile) const
    {
        const XmlKnoten *k = this;
        for (const QString &p : teile) {
            k = k->kind(p);
            if (!k)
                return nullptr;
        }
        return k;
    }
};

// Reads the whole document with bounded depth and size; throws on broken XML.
XmlKnoten xmlLaden(const QByteArray &daten)
{
    // The parser walks the bytes once while stapel holds the chain of open elements, the innermost
    // last. Start tags push, end tags pop, and text goes to the top.
    QXmlStreamReader x(daten);
    x.setNamespaceProcessing(false);
    XmlKnoten wurzel;
    // These pointers lead into the kinder lists of their parents. They stay valid because a list
    // grows only while its owner is on top, when none of its children is open; a reallocation
    // therefore moves closed nodes alone.
    QList<XmlKnoten *> stapel;
    int elemente = 0;
    bool hatWurzel = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // Tested before the node is created, so the tree never grows past either limit. The
            // depth limit also bounds the recursion when the nested nodes are destroyed.
            if (++elemente > MaxXmlElemente || stapel.size() >= MaxXmlTiefe)
                throw TLeseFehler{QStringLiteral("Die XML-Datei ist zu groß oder zu tief verschachtelt.")};
            XmlKnoten *ziel;
            if (stapel.isEmpty()) {
                // A second element outside the root would otherwise overwrite the tree already
                // read.
                if (hatWurzel)
                    throw TLeseFehler{QStringLiteral("Die XML-Datei ist beschädigt.")};
                hatWurzel = true;
                ziel = &wurzel;
            } else {
                stapel.last()->kinder.append(XmlKnoten());
                // Taken after the append, since growing the list may move its elements.
                ziel = &stapel.last()->kinder.last();
            }
            ziel->name = x.name().toString();
            for (const QXmlStreamAttribute &a : x.attributes())
                ziel->attr.insert(a.name().toString(), a.value().toString());
            stapel.append(ziel);
        } else if (x.isEndElement()) {
            stapel.removeLast();
        } else if (x.isCharacters() && !stapel.isEmpty()) {
            // Appended rather than assigned, because the parser may deliver one text in several
            // pieces, for example around a child element or an entity.
            stapel.last()->text += x.text();
        }
    }
    // atEnd() is also true after an error, so the loop ends the same way for broken and for
    // complete input; only here are they told apart. A document without a root is refused as well,
    // and no half-read tree is handed on.
    if (x.hasError() || !hatWurzel)
        throw TLeseFehler{QStringLiteral("Die XML-Datei ist beschädigt: ") +
                     (x.hasError() ? x.errorString() : QStringLiteral("kein Inhalt"))};
    return wurzel;
}

// Whatever is not one of the three words counts as false, an empty text included. The caller
// therefore checks first that the element exists, or a missing flag would clear the pupil's.
bool xmlBool(const QString &t)
{
    const QString s = t.trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("ja");
}

QDate xmlDatum(const QString &t)
{
    const QString s = t.trimmed();
    // Ten characters cut off a time part: "2013-05-04T00:00:00" is read as 4 May 2013. Only when
    // that fails does the whole text go through StrToDateDef for the other ways of writing a date.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = StrToDateDef(s);
    return gueltig(d);
}

} // namespace

QList<TStagingSpalte> SchuelerImportSpalten()
{
    return StagingSpalten(kSpalten);
}

// Hands the caller an empty staging of its own. Name, Vorname and Geburtsdatum are also the three
// values without which MergeImportedSchueler refuses a row.
std::unique_ptr<TImportStaging> NeueSchuelerImportStaging()
{
    return std::make_unique<TImportStaging>(SchuelerImportTabelle, QStringLiteral("ZLS_KV7_Import_Schuelerdaten.db"),
                                            SchuelerImportSpalten(),
                                            QStringList{QStringLiteral("Name"), QStringLiteral("Vorname"),
                                                        QStringLiteral("Geburtsdatum")});
}

// ---------------------------------------------------------------- reading

TSchuelerLeser::TSchuelerLeser(TImportStaging &staging) : TImportLeser(staging, QStringLiteral("Schülerdaten"))
{
}

// Must name the same extensions as the branches in Lesen: one listed only here would pass this
// test and then end in the message about an unsupported format.
bool TSchuelerLeser::ErweiterungBekannt(const QString &datei)
{
    static const QStringList bekannt{QStringLiteral("ZLSDAT"), QStringLiteral("KV7DAT"), QStringLiteral("ZLSNB"),
                                     QStringLiteral("DB"),     QStringLiteral("SQLITE"), QStringLiteral("XML"),
                                     QStringLiteral("TXT"),    QStringLiteral("CSV"),    QStringLiteral("XLS"),
                                     QStringLiteral("XLSX"),   QStringLiteral("DBF")};
    return bekannt.contains(QFileInfo(datei).suffix().toUpper());
}

// Goes by the extension alone, in any letter case, and does not look into the file. A file with
// the wrong ending therefore reaches the wrong reader, which has to refuse it.
TLeseErgebnis TSchuelerLeser::Lesen(const QString &datei)
{
    const QString e = QFileInfo(datei).suffix().toUpper();
    if (e == QLatin1String("ZLSDAT") || e == QLatin1String("KV7DAT") || e == QLatin1String("ZLSNB") ||
        e == QLatin1String("DB") || e == QLatin1String("SQLITE"))
        return ReadSchuelerFromSQLite(datei);
    if (e == QLatin1String("XML"))
        return ReadSchuelerFromXML(datei);
    if (e == QLatin1String("TXT") || e == QLatin1String("CSV"))
        return ReadSchuelerFromText(datei);
    if (e == QLatin1String("XLS") || e == QLatin1String("XLSX"))
        return ReadSchuelerFromXLS(datei);
    if (e == QLatin1String("DBF"))
        return ReadSchuelerFromDBF(datei);
    // The message is shown as HTML, so the file name is escaped: a name holding "&" or "<" would
    // otherwise break the text.
    TLeseErgebnis r;
    r.Ok = false;
    r.Titel = QStringLiteral("Dateiformat wird nicht unterstützt");
    r.Meldung = QStringLiteral("Die Datei \"%1\" hat keine Endung, die der Schülerimport lesen kann.<br><br>Speichern "
                               "Sie die Liste im Tabellenprogramm als Excel-Datei (.xlsx) oder als CSV-Datei und lesen "
                               "Sie diese ein.")
                    .arg(QFileInfo(datei).fileName().toHtmlEscaped());
    return r;
}

// Tabs count as semicolons and quotation marks are dropped before the split, so one routine serves
// both kinds of file. Quotes do not protect a separator: "a;b" in quotes becomes two cells and
// moves the rest of the line one column on.
QStringList TSchuelerLeser::CSVZellen(const QString &line)
{
    QString zeile = line;
    zeile.replace(QLatin1Char('\t'), QLatin1Char(';'));
    zeile.remove(QLatin1Char('"'));
    return zeile.split(QLatin1Char(';'));
}

// For one alias the leftmost matching column is taken, because the inner loop stops there. The
// outer loop goes on, so a later alias found in the header replaces an earlier one: with
// "Name;Nachname" and both columns present, Nachname is used. The whole heading must match,
// without regard to case; -1 means that no alias occurs.
int TSchuelerLeser::CSVSpalteByAlias(const QStringList &header, const QString &aliases)
{
    int spalte = -1;
    for (const QString &alias : aliases.split(QLatin1Char(';'))) {
        for (int k = 0; k < header.size(); ++k) {
            if (header.at(k).compare(alias, Qt::CaseInsensitive) == 0) {
                spalte = k;
                break;
            }
        }
    }
    return spalte;
}

// Works in three steps: find the header line, map each alias list to a column, then stage each
// line that has a name. A pupil without first name or birth date is staged as well and is refused
// only at the takeover, where the user gets to see the reason.
TLeseErgebnis TSchuelerLeser::ReadSchuelerFromText(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        const QStringList zeilen = formats::decodeTextLines(dateiLesen(datei));
        // A line far wider than any pupil list is refused before it is split.
        const auto breitePruefen = [&](int i) {
            const QString &z = zeilen.at(i);
            // Counting separators costs no memory, unlike the split it guards. A line with 999
            // separators has 1000 cells and passes; one more is refused, and the whole file with
            // it.
            if (z.count(QLatin1Char(';')) + z.count(QLatin1Char('\t')) >= MaxTextSpalten)
                throw TLeseFehler{QStringLiteral("Zeile %1 hat mehr als %2 Spalten; so breit ist keine Schülerliste. "
                                                 "Die Datei ist beschädigt oder keine Schülerliste.")
                                      .arg(i + 1)
                                      .arg(MaxTextSpalten),
                                  {}};
        };
        // The only way to a line's cells, for header and pupils alike, so that no line is split
        // before its width has been checked.
        const auto zellen = [&](int i) {
            breitePruefen(i);
            return CSVZellen(zeilen.at(i));
        };
        const auto kopfAus = [&](int i) {
            QStringList kopf;
            for (const QString &c : zellen(i)) {
                // The first 60 headings are kept; a column beyond them is not found by any alias.
                if (!c.trimmed().isEmpty() && kopf.size() < 60)
                    kopf << c.trimmed();
            }
            return kopf;
        };
        // The name column is what makes a line a header. Headings must match as a whole, so "Name"
        // and "NACHNAME" count, but a title such as "Name der Schule" does not.
        const auto hatNamen = [](const QStringList &kopf) {
            return kopf.contains(QStringLiteral("Name"), Qt::CaseInsensitive) ||
                   kopf.contains(QStringLiteral("Nachname"), Qt::CaseInsensitive);
        };
        if (zeilen.isEmpty())
            throw keineZeilen(datei, QStringLiteral("Die Datei ist leer."));
        // The header is the first line that is not empty, or the first of the top
        // lines below it that names the name column when a title stands above it.
        // A file that begins with an empty line and names no column holds its
        // pupils in the built-in column order.
        int erste = 0;
        // Stops at the last line at the latest, so a file of empty lines leaves erste on a line
        // that exists.
        while (erste + 1 < zeilen.size() && kopfAus(erste).isEmpty())
            ++erste;
        int kopfZeile = erste;
        QStringList kopf = kopfAus(erste);
        for (int i = erste + 1; i < zeilen.size() && i < erste + KopfSuchZeilen && !hatNamen(kopf); ++i) {
            const QStringList k = kopfAus(i);
            if (hatNamen(k)) {
                kopf = k;
                kopfZeile = i;
            }
        }
        // Reached without a name column. Only a file that began with an empty line gets the
        // built-in order; kopfZeile is then 0, so that empty line is the one skipped as header and
        // the first pupil is kept. A filled first line without a name column falls through to the
        // error below.
        if (!hatNamen(kopf) && (erste > 0 || kopf.isEmpty())) {
            kopfZeile = 0;
            kopf = S("SNR;Name;Vorname;Geschlecht;Geburtsdatum;Geburtsort;Staat;Staat2;Religion;Strasse;PLZ;Ort;Ortsteil;"
                     "Telefon;Fax;EMail;Schulform;Stufe;Klasse")
                       .split(QLatin1Char(';'));
        }
        if (!hatNamen(kopf))
            throw keineZeilen(datei, QStringLiteral("In den ersten %1 Zeilen steht keine Spaltenüberschrift \"Name\" "
                                                    "oder \"Nachname\". Die Spaltenüberschriften (Name, Vorname, "
                                                    "Geburtsdatum ...) müssen in einer Zeile über den Schülern stehen.")
                                         .arg(KopfSuchZeilen));
        // Each line is split once, and each alias list is matched against the header
        // once for the whole file: a wide or long file costs one pass over its text.
        QHash<const char *, int> spalten;
        // The key is the address of the literal, not its text, which makes the lookup cheap.
        // Callers must therefore pass string literals, which live as long as the program; a
        // temporary buffer could reuse an address and get another column's number. A list that is
        // not in the header is remembered too, as -1.
        const auto spalteDer = [&](const char *aliases) {
            auto it = spalten.constFind(aliases);
            if (it == spalten.cend())
                it = spalten.insert(aliases, CSVSpalteByAlias(kopf, S(aliases)));
            return *it;
        };
        // Begins at the header line, for which weiter gets -1; the first line below it gets 0.
        // When weiter returns false the lines already staged remain and the rest is not read.
        for (int i = kopfZeile; i < zeilen.size() && weiter(i - kopfZeile - 1); ++i) {
            const QStringList zeile = zellen(i);
            auto v = [&](const char *aliases) {
                const int k = spalteDer(aliases);
                // A line shorter than the header gives empty texts for its missing cells instead
                // of failing.
                return k < 0 ? QString() : zeile.value(k).trimmed();
            };
            const QString name = v("Name;Nachname");
            // Skips the header itself, lines without a name such as blank or total lines, and
            // headings repeated further down, as in lists joined from several pages.
            if (i == kopfZeile || name.isEmpty() || name.toUpper() == QLatin1String("NAME"))
                continue;
            db::Params z;
            auto setz = [&z](const char *spalte, const QVariant &w) { z.insert(QLatin1String(spalte), w); };
            schuelerNummer(z, v("SNR;id"));
            setz("Name", name);
            setz("Vorname", v("Vorname;Rufname"));
            setz("Geschlecht", v("Geschlecht").toUpper());
            const QString gebText = v("Geburtsdatum;Geburtstag;Geboren");
            const QDate geb = StrToDateDef(gebText);
            // Dates up to 9 January 1900 count as missing here: the day is dropped, and since the
            // text does name a day, geburtstag returns nothing. A text that names no day is kept
            // and shows as unreadable.
            setz("Geburtsdatum", geburtstag(gebText, geb.isValid() && geb > QDate(1900, 1, 9) ? geb : QDate()));
            setz("Geburtsort", v("Geburtsort;Geb_Ort"));
            // The file may write a state or confession in words or as a code; the staging holds
            // the code, as the pupil table does.
            setz("Staat", StaatKZFromText(v("Staat;Staatsangehörigkeit;Staatsangehörigkeit (Import/Export-Bez.)")));
            setz("Staat2", StaatKZFromText(v("Staat2")));
            setz("Religion", KonfessionKZFromText(v("Religion;Konfession;Konfession (Import/Export-Bez.)")));
            setz("PLZ", v("PLZ;Postleitzahl"));
            setz("Ort", v("Ort;Ortsname"));
            setz("Ortsteil", v("Ortsteil"));
            setz("Strasse", v("Strasse;Straße"));
            setz("Telefon", v("Telefon;Telefon-Nr."));
            for (const char *c : {"Telefon2", "Telefon3", "Fax", "EMail"})
                setz(c, v(c));
            setz("Schulform", v("Schulform;Schulform1;SGL"));
            // A level below 1 or one that is no number is worked out from the class name instead.
            // The level in the file wins whenever it is usable.
            int stufe = ganzzahl(v("Stufe;Jahrgang"));
            const QString klasse = v("Klasse");
            if (stufe < 1)
                stufe = StufeFromKlasse(klasse);
            setz("Stufe", stufe);
            setz("Klasse", klasse);
            setz("Klassenlehrer", v("Klassenlehrer;Lehrer;KL_LEHRER"));
            setz("EB1Name", v("EB1Name;NAME_M"));
            setz("EB1Vorname", v("EB1Vorname;VORNAME_M"));
            setz("EB2Name", v("EB2Name;NAME_W"));
            setz("EB2Vorname", v("EB2Vorname;VORNAME_W"));
            // The file's salutation wins (our own export writes the mother first); a
            // parent named without one is taken as father (EB1) and mother (EB2).
            const auto anrede = [&](const char *spalte, const char *namensSpalte, const char *sonst) {
                // Looks the parent's name up in z, so the EB1Name and EB2Name entries must have
                // been set before this is called. A parent without a name gets no salutation,
                // which keeps empty parents empty.
                const QString a = v(spalte);
                return a.isEmpty() && !z.value(QLatin1String(namensSpalte)).toString().isEmpty() ? QString::fromLatin1(sonst)
                                                                                                    : a;
            };
            setz("EB1Anrede", anrede("EB1Anrede", "EB1Name", "Herr"));
            setz("EB2Anrede", anrede("EB2Anrede", "EB2Name", "Frau"));
            for (const char *c : {"Abschluss", "Muttersprache", "Fremdsprachen", "Religionsunterricht"})
                setz(c, v(c));
            setz("Einschuljahr", ganzzahl(v("Einschuljahr;Einschulungsjahr")));
            setz("Einschuldatum", StrToDateDef(v("Einschuldatum")));
            setz("Zugangdatum", StrToDateDef(v("Zugangdatum;Aufn_Datum;Aufnahmedatum")));
            setz("Abgangdatum", StrToDateDef(v("Abgangdatum;Abgang_Dat")));
            QString profil = v("Profil");
            const QString schwerpunkt = v("Schwerpunkt;Förderschwerpunkt;Förderschwerpunkt 1;Foerderschwerpunkt_ID");
            // A special-needs focus takes the place of the profile. Texts of more than nine
            // characters are taken for a description and looked up as such; shorter ones are used
            // as the code they already are. If the lookup finds nothing, the description itself is
            // staged and its length is checked at the takeover.
            if (!schwerpunkt.isEmpty()) {
                profil = schwerpunkt;
                if (schwerpunkt.size() > 9) {
                    const QString code = GetNameFromBezeichnung(QStringLiteral("PROFIL"), schwerpunkt);
                    if (!code.isEmpty())
                        profil = code;
                }
            }
            setz("Profil", profil);
            for (const char *c : {"AG", "FU", "WF", "WPF"})
                setz(c, v(c));
            // The line as an editor counts it, from 1. It has to be set before speichern, so that
            // the number belongs to the row being stored.
            FZeile = i + 1;
            speichern(z);
        }
        nichtsGelesenPruefen(datei, QStringLiteral("Keine Zeile unter den Spaltenüberschriften nennt einen Namen."));
    });
}

// Unlike the text reader, g takes one heading per column here, and a row needs name, first name
// and a birth date to be staged. What does not qualify is passed over without a message.
TLeseErgebnis TSchuelerLeser::ReadSchuelerFromXLS(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        tabelleLesen(datei, [&](const Zelle &g) {
            const QDate geb = gueltig(StrToDateDef(g("Geburtsdatum")));
            const QVariant gebWert = geburtstag(g("Geburtsdatum"), geb);
            // An unreadable birth date is a text and so not null: the row is staged and the user
            // sees the problem later. Only a missing date drops the row here.
            if (g("Name").isEmpty() || g("Vorname").isEmpty() || gebWert.isNull())
                return;
            db::Params z;
            auto setz = [&z](const char *spalte, const QVariant &w) { z.insert(QLatin1String(spalte), w); };
            schuelerNummer(z, g("SNR"));
            for (const char *c : {"Name", "Vorname", "Geschlecht"})
                setz(c, g(c));
            setz("Geburtsdatum", gebWert);
            setz("Geburtsort", g("Geburtsort"));
            setz("Staat", StaatKZFromText(g("Staat")));
            setz("Staat2", StaatKZFromText(g("Staat2")));
            setz("Religion", KonfessionKZFromText(g("Religion")));
            for (const char *c : {"PLZ", "Ort", "Ortsteil", "Strasse", "Telefon", "Telefon2", "Telefon3", "Fax", "EMail",
                                  "Schulform"})
                setz(c, g(c));
            int stufe = ganzzahl(g("Stufe"));
            // As with text files, the class name supplies the level when the cell is empty, 0 or
            // no number.
            if (stufe < 1)
                stufe = StufeFromKlasse(g("Klasse"));
            setz("Stufe", stufe);
            setz("Klasse", g("Klasse"));
            for (const char *c : {"Klassenlehrer", "EB1Anrede", "EB1Name", "EB1Vorname", "EB2Anrede", "EB2Name",
                                  "EB2Vorname", "Abschluss", "Muttersprache", "Fremdsprachen", "Religionsunterricht"})
                setz(c, g(c));
            setz("Einschuljahr", ganzzahl(g("Einschuljahr")));
            for (const char *c : {"Einschuldatum", "Zugangdatum", "Abgangdatum"})
                setz(c, StrToDateDef(g(c)));
            for (const char *c : {"Profil", "Schulempfehlung", "Ausbildungsberuf", "AG", "FU", "WF", "WPF"})
                setz(c, g(c));
            speichern(z);
        });
        // A file whose rows were all passed over must not look like a successful import.
        nichtsGelesenPruefen(datei, QStringLiteral("Keine Zeile unter den Spaltenüberschriften nennt Name, Vorname und "
                                                   "ein Geburtsdatum."));
    });
}

// Serves the column names of many programs at once. Each value is asked for under a list of names,
// and a numbered layout, recognised by its FELD1 column, replaces what the named columns gave.
// Values that several blocks may change are kept in local variables and staged only after the last
// of them.
TLeseErgebnis TSchuelerLeser::ReadSchuelerFromDBF(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        if (!QFileInfo(datei).isFile())
            return;
        formats::DbfTable t;
        formats::DbfLimits grenzen;
        // Decides how letters above 127 are read. Byte 0x84 is "ä" in code page 850 but a low
        // quotation mark in Windows-1252, so the wrong choice spoils names and with them the
        // search for the pupil.
        grenzen.codepage = FConvertOEM ? formats::DbfCodepage::Oem850 : formats::DbfCodepage::Windows1252;
        QString fehler;
        if (!formats::readDbf(datei, t, &fehler, grenzen))
            throw TLeseFehler{fehler};
        // Asks whether the column exists, whatever it holds. It separates "the file says nothing",
        // which leaves the pupil's value alone, from "the file says no".
        auto hat = [&t](const char *n) { return t.fieldIndex(QLatin1String(n)) >= 0; };
        for (int k = 0; k < t.rows.size() && weiter(k); ++k) {
            const QStringList &rec = t.rows.at(k);
            // The first of the columns the file has; empty when it has none.
            auto erste = [&](std::initializer_list<const char *> namen, bool *gefunden = nullptr) {
                return t.firstValue(rec, namen, gefunden);
            };
            // The first column that exists decides, even when it is empty or unreadable; later
            // names are not tried. A true date field holds eight digits, so "20130504" is 4 May
            // 2013, while any other field type goes through StrToDateDef.
            auto datum = [&](std::initializer_list<const char *> namen) -> QDate {
                for (const char *n : namen) {
                    const int i = t.fieldIndex(QLatin1String(n));
                    if (i < 0)
                        continue;
                    const QString w = rec.value(i);
                    if (t.fields.at(i).type == 'D')
                        return gueltig(QDate::fromString(w, QStringLiteral("yyyyMMdd")));
                    return gueltig(StrToDateDef(w));
                }
                return {};
            };
            // Only "T" is yes. A blank field, any other letter and a missing column are all false,
            // so code that must not clear a flag asks hat() first.
            auto logisch = [&](const char *n) { return erste({n}) == QLatin1String("T"); };

            QString name = erste({"Name", "Nachname", "ZUNAME", "ZUNAME_S", "FAMILIENNA", "FELD4", "FELD5"});
            const QString praefix = erste({"NAMENSPRAE"});
            // The prefix is part of the stored surname: "von" and "Berg" become "von Berg", the
            // form the pupil search compares later.
            if (!praefix.isEmpty())
                name = praefix + QLatin1Char(' ') + name;
            const QString vorname = erste({"VORNAME", "VORNAME_S", "VORNAME_1", "OFFIZIELLE", "RUFNAME", "FELD6"});
            const QDate geb = datum({"Geburtsdatum", "Gebdatum", "GEBURTSDAT", "GEBURTSTAG", "GEBTAG", "GEBDAT", "Geboren",
                                     "FELD18"});
            bool g = false;
            QString geschlecht = erste({"Geschlecht", "SEX", "GES", "MW"}, &g);
            // The column's presence matters, not its content: an empty gender column is still
            // normalised. Only a file without one falls back to FELD7, where "T" stands for a girl
            // and everything else for a boy.
            if (g)
                geschlecht = NormalizeGender(geschlecht);
            else if (hat("FELD7"))
                geschlecht = logisch("FELD7") ? QStringLiteral("W") : QStringLiteral("M");
            // A missing birth date does not stop a row here; the takeover reports it as
            // incomplete.
            if (name.isEmpty() || vorname.isEmpty())
                continue;

            db::Params z;
            auto setz = [&z](const char *spalte, const QVariant &w) { z.insert(QLatin1String(spalte), w); };
            bool hatSnr = false;
            const QString snr = erste({"SNR", "SCHUELER_N", "SID", "SCHUELERNR"}, &hatSnr);
            if (!snr.isEmpty()) {
                setz("SIDCode", snr);
                setz("PIDCode", snr);
            }
            // -1 marks "no usable number", since 0 is a valid one. SNR is staged only near the end
            // of the row, after FELD1 has had its chance to replace nr.
            int nr = ganzzahl(snr, -1);
            setz("Name", name);
            setz("Vorname", vorname);
            setz("Geschlecht", geschlecht);
            setz("Geburtsdatum", geb);
            setz("Geburtsort", erste({"Geburtsort", "Geb_Ort", "GEBORT"}));
            setz("Staat", StaatKZFromText(erste({"Staat", "STAATSANGE", "STAATSANG", "Nat"})));
            setz("Religion", KonfessionKZFromText(erste({"Konfession", "Konf", "Religion"})));
            setz("Strasse", erste({"Strasse"}));
            setz("PLZ", erste({"PLZ"}));
            setz("Ort", erste({"Ort"}));
            setz("Ortsteil", erste({"Ortsteil", "Teilort"}));
            // The fallback order of the column names is also their rank: the first one the table
            // has supplies the number.
            setz("Telefon", bindestriche(erste({"Telefon", "TELEFON1", "TEL", "TEL1", "TELNR"})));
            setz("Telefon2", bindestriche(erste({"TELMOBIL", "TEL2"})));
            setz("Telefon3", bindestriche(erste({"TELEFON3", "TEL3"})));
            setz("Fax", erste({"FAX"}));
            setz("EMail", erste({"EMAIL", "MAIL"}));
            setz("EB1Anrede", erste({"EB1Anrede", "SORG1_ANRE", "TITEL_W"}));
            setz("EB1Name", erste({"EB1Name", "SORG1_NAME", "NAME_W"}));
            setz("EB1Vorname", erste({"EB1Vorname", "SORG1_VORN", "VORNAME_W"}));
            setz("EB1Strasse", erste({"SORG1_STRA", "EB_STRASSE"}));
            QString ort = erste({"SORG1_ORT", "EB_ORT"});
            bool da = false;
            QString plz = erste({"SORG1_PLZ", "EB_PLZ"}, &da);
            // The parent's postcode has no column of its own in the staging and goes in front of
            // the town: "34117" and "Kassel" give "34117 Kassel". The trim on storing removes the
            // blank left over when either half is empty.
            if (da)
                ort = plz + QLatin1Char(' ') + ort;
            setz("EB1Ort", ort.trimmed());
            QString tel = erste({"EB_TELEFON", "SORG1_TELN"});
            QString vorwahl = erste({"EB_VORWAHL"}, &da);
            // The dialling code is put in front in the same way, and the same flag da is set anew
            // by the call before it, so the order of these lines matters.
            if (da)
                tel = vorwahl + QLatin1Char(' ') + tel;
            setz("EB1Telefon", tel.trimmed());
            setz("EB1Telefon2", erste({"EB_TELEFON2", "SORG1_TELM"}));
            setz("EB1Fax", erste({"EB_TELEFAX"}));
            setz("EB1EMail", erste({"EB_MAIL", "SORG1_EMAI"}));
            setz("EB2Anrede", erste({"EB2Anrede", "TITEL_M", "SORG2_ANRE"}));
            setz("EB2Name", erste({"EB2Name", "NAME_M", "SORG2_NAME"}));
            setz("EB2Vorname", erste({"EB2Vorname", "VORNAME_M", "SORG2_VORN"}));
            setz("EB2Strasse", erste({"SORG2_STRA", "EB2STRASSE"}));
            ort = erste({"SORG2_ORT", "EB2_ORT"});
            plz = erste({"SORG2_PLZ", "EB2_PLZ"}, &da);
            if (da)
                ort = plz + QLatin1Char(' ') + ort;
            setz("EB2Ort", ort.trimmed());
            tel = erste({"SORG2_TELN", "EB2TELEFON"});
            vorwahl = erste({"EB2VORWAHL"}, &da);
            if (da)
                tel = vorwahl + QLatin1Char(' ') + tel;
            setz("EB2Telefon", tel.trimmed());
            setz("EB2Telefon2", erste({"SORG2_TELM", "EB2TELEFON2"}));
            setz("EB2Fax", erste({"EB2TELEFAX"}));
            setz("EB2EMail", erste({"SORG2_EMAI", "EB2_MAIL"}));
            QString schulform = erste({"SCHULFORM"});
            QString klasse = erste({"Klasse", "KLANAME"});
            setz("Gruppe", erste({"GRUPPE"}));
            // "<AB>" is the class that marks a leaver. The status is trusted for this only when
            // RELITEILNA exists too, because a STATUS column alone may mean something else in
            // another program's table.
            if (hat("STATUS") && hat("RELITEILNA") && erste({"STATUS"}).compare(QLatin1String("aktiv"), Qt::CaseInsensitive) != 0)
                klasse = QStringLiteral("<AB>");
            bool hatStufe = false;
            int stufe = ganzzahl(erste({"STUFE", "KLASTUFE"}, &hatStufe));
            // The class name is used only when the table has no level column at all. A column that
            // is present but blank gives 0, which does not replace a level the pupil already has.
            if (!hatStufe)
                stufe = StufeFromKlasse(klasse);
            setz("Abschluss", erste({"ABSCHLUSS"}));
            setz("Muttersprache", SpracheKZFromNummer(erste({"MUTTERSPR", "HSPRACHE"})));
            QString fremd = SpracheKZFromNummer(erste({"FREMDSPR"}));
            setz("Klassenlehrer", erste({"KL_LEHRER"}));
            setz("Betreuer", erste({"BETREUER"}));
            setz("Ausbildungsberuf", erste({"BERUF"}));
            setz("Ausbildungsbetrieb", erste({"BETRIEB"}));
            // One layout gives only the year of entry, from which the first day of that school
            // year is made; otherwise a full date is looked for.
            if (hat("EINSCH_GS"))
                setz("Einschuldatum", SchuljahrBeginFromJahr(erste({"EINSCH_GS"})));
            else
                setz("Einschuldatum", datum({"D_EINSCHUL"}));
            setz("Einschuljahr", ganzzahl(erste({"EINSCHULUN"})));
            setz("Zugangdatum", datum({"AUFN_DATUM", "D_S_EINTR", "ZUGANGAM", "ZUDAT"}));
            setz("Wiederholungen", erste({"WIED_KLASS"}));
            setz("Zugangschule", erste({"VON_SCHULE"}));
            QDate abgang = datum({"ABGANG_DAT", "ABGANGAM", "ABDAT"});
            setz("Abgangschule", erste({"NACH_SCHULE"}));
            setz("Schulempfehlung", erste({"EMPFEHLUNG", "SCHULEMPF", "LAUFBAHNEM"}));
            setz("Linie", erste({"LINIE"}));
            setz("Haltestelle", erste({"HALTESTELL"}));
            // A table with SGL codes its school type by statistics number, and its Religion column
            // is read as the religious instruction attended, in addition to the confession taken
            // above.
            if (hat("SGL")) {
                schulform = SchulformKZFromStatistik(erste({"SGL"}));
                setz("Religionsunterricht", ReliUnterrichtKZFromText(erste({"Religion"})));
            }
            // The numbered layout of another program.
            QString zahlText;
            if (hat("FELD1")) {
                // Replaces the number found under the other names even when FELD1 holds none: nr
                // is then -1 and no SNR is staged. The codes set above are not touched.
                nr = ganzzahl(erste({"FELD1"}), -1);
                if (hat("FELD2"))
                    schulform = SchulformKZFromStatistik(erste({"FELD2"}));
                // Both fields may hold the surname. The later one wins when it is filled, and
                // empty ones leave the name found above.
                for (const char *f : {"FELD4", "FELD5"})
                    if (!erste({f}).isEmpty())
                        setz("Name", erste({f}));
                if (hat("FELD6"))
                    setz("Vorname", erste({"FELD6"}));
                if (hat("FELD8"))
                    stufe = ganzzahl(erste({"FELD8"}));
                if (hat("FELD9"))
                    klasse = erste({"FELD9"});
                if (hat("FELD15"))
                    setz("Telefon", bindestriche(erste({"FELD15"})));
                if (hat("FELD18"))
                    setz("Geburtsdatum", datum({"FELD18"}));
                // Plain copies without conversion. An existing but empty field does stage an empty
                // text, which the takeover then passes over.
                const std::pair<const char *, const char *> einfach[] = {
                    {"FELD19", "Strasse"},   {"FELD20", "PLZ"},        {"FELD21", "Ort"},        {"FELD22", "EB1Name"},
                    {"FELD23", "EB1Vorname"}, {"FELD24", "EB1Anrede"}, {"FELD29", "EB2Name"},    {"FELD30", "EB2Vorname"},
                    {"FELD31", "EB2Anrede"}, {"FELD43", "Klassenlehrer"}};
                for (const auto &[feld, spalte] : einfach)
                    if (hat(feld))
                        setz(spalte, erste({feld}));
                if (hat("FELD37"))
                    abgang = datum({"FELD37"});
                if (hat("FELD39"))
                    fremd = SpracheKZFromNummer(erste({"FELD39"}));
                if (hat("FELD41"))
                    setz("Religionsunterricht", ReliUnterrichtKZFromText(erste({"FELD41"})));
                // Stages only the yes. When the field is not "T" nothing is written, so a mark the
                // pupil already has stays.
                if (logisch("FELD42"))
                    setz("LMA_Anmeldung", true);
                if (logisch("FELD49"))
                    setz("LMA_Bezahlt", true);
                if (!erste({"FELD50"}).isEmpty())
                    zahlText = erste({"FELD50"});
            }
            // Must come after the numbered layout, which may still have changed schulform, klasse,
            // stufe, fremd and abgang.
            setz("Schulform", schulform);
            setz("Klasse", klasse);
            setz("Stufe", stufe);
            setz("Fremdsprachen", fremd);
            setz("Abgangdatum", abgang);
            // Flags, textbook lending and bank data.
            if (hat("FOTO"))
                setz("MFotoerlaubnis", logisch("FOTO"));
            // May turn the flag from the FOTO column to true but never back to false; the travel
            // pass below works the same way.
            if (erste({"J1_FOTO"}) == QLatin1String("Ja"))
                setz("MFotoerlaubnis", true);
            if (hat("FAHRSCH"))
                setz("MFahrschueler", logisch("FAHRSCH"));
            if (erste({"J2_FAHRKAR"}) == QLatin1String("Ja"))
                setz("MFahrschueler", true);
            if (logisch("LMAUSLEIHE") || erste({"J3_BUCHLEI"}) == QLatin1String("Ja"))
                setz("LMA_Anmeldung", true);
            // Takes precedence over the text from FELD50, even when it is empty.
            if (hat("INVNR1"))
                zahlText = erste({"INVNR1"});
            // The two main words may stand anywhere in the text, while the shares below must match
            // exactly. "50%-Zahler" gives 50; an unknown text stages no amount at all.
            if (zahlText.contains(QLatin1String("Vollzahler")))
                setz("LMA_Zahlbetrag", 100);
            else if (zahlText.contains(QLatin1String("Nullzahler")))
                setz("LMA_Zahlbetrag", 0);
            else {
                const std::pair<const char *, int> stufen[] = {
                    {"80%-Zahler", 80}, {"75%-Zahler", 75}, {"50%-Zahler", 50}, {"25%-Zahler", 25}};
                for (const auto &[text, betrag] : stufen)
                    if (zahlText == QLatin1String(text))
                        setz("LMA_Zahlbetrag", betrag);
            }
            setz("Bank", erste({"KTOBANK"}));
            setz("Kontoinhaber", erste({"KTOINHABER"}));
            // Courses and electives.
            const std::pair<const char *, const char *> kurse[] = {
                {"L_KU_MA_FA", "KursMA"}, {"L_KU_EN_FA", "KursFS1"}, {"L_KU_DE_FA", "KursDE"}, {"L_KU_NW_FA", "KursNW"}};
            // Keeps the part before the first hyphen, the course level: "E-Kurs" gives "E". A text
            // without a hyphen is kept whole.
            for (const auto &[feld, spalte] : kurse)
                if (hat(feld))
                    setz(spalte, erste({feld}).section(QLatin1Char('-'), 0, 0));
            // Up to five elective columns become one list: with the first and third filled by "F"
            // and "IN", WPF is "F,IN". If all are empty nothing is staged.
            QStringList wpf;
            for (const char *f : {"WPK1_FACH", "WPK2_FACH", "WPK3_FACH", "WPK4_FACH", "WPK5_FACH"})
                if (!erste({f}).isEmpty())
                    wpf << erste({f});
            if (!wpf.isEmpty())
                setz("WPF", wpf.join(QLatin1Char(',')));
            if (nr >= 0)
                setz("SNR", nr);
            speichern(z);
        }
    });
}

// The root element decides which of two formats is read; any other root gives a message and no
// rows. The whole document is in memory as a tree before the first pupil is staged, so a file that
// breaks off in the middle stages none.
TLeseErgebnis TSchuelerLeser::ReadSchuelerFromXML(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &r) {
        const XmlKnoten wurzel = xmlLaden(dateiLesen(datei));
        if (wurzel.name == QLatin1String("ZLS-Schule")) {
            const XmlKnoten *liste = wurzel.kind(QStringLiteral("Schueler"));
            if (!liste)
                return;
            // Each child of the list is taken as a pupil whatever its element is called; a name is
            // the only condition.
            for (int k = 0; k < liste->kinder.size() && weiter(k); ++k) {
                const XmlKnoten &p = liste->kinder.at(k);
                if (p.t(QStringLiteral("Name")).isEmpty())
                    continue;
                db::Params z;
                auto setz = [&z](const char *spalte, const QVariant &w) { z.insert(QLatin1String(spalte), w); };
                const QString snr = p.attr.value(QStringLiteral("SNR")).trimmed();
                bool ok = false;
                const int n = snr.toInt(&ok);
                if (ok && n >= 0)
                    setz("SNR", n);
                // A negative number is dropped altogether, unlike in the text reader: "-1" stages
                // neither SNR nor codes, "A17" only the codes, "17" all three.
                if (!(ok && n < 0) && !snr.isEmpty()) {
                    setz("SIDCode", snr);
                    setz("PIDCode", snr);
                }
                // The element and the staging column have the same name unless a second one is
                // given. An element the file lacks stages nothing; one that is present but empty
                // stages an empty text.
                auto text = [&](const char *element, const char *spalte = nullptr) {
                    if (p.kind(QLatin1String(element)))
                        setz(spalte ? spalte : element, p.t(QLatin1String(element)));
                };
                // An element that is present but holds no number is staged as 0, which the
                // takeover does not let replace a number already there.
                auto zahl = [&](const char *element, const char *spalte = nullptr) {
                    if (p.kind(QLatin1String(element)))
                        setz(spalte ? spalte : element, ganzzahl(p.t(QLatin1String(element))));
                };
                // Only flags the file holds are staged: a missing one keeps the pupil's.
                auto flag = [&](const char *element, const char *spalte = nullptr) {
                    if (p.kind(QLatin1String(element)))
                        setz(spalte ? spalte : element, xmlBool(p.t(QLatin1String(element))));
                };
                // Used for entry and leaving dates as well as for the birth date. For those, an
                // unreadable text fails to convert at the takeover, is logged there and leaves the
                // pupil's date as it was.
                auto datum = [&](const char *element) {
                    const QString roh = p.t(QLatin1String(element));
                    const QVariant d = geburtstag(roh, xmlDatum(roh));
                    if (!d.isNull())
                        setz(element, d);
                };
                for (const char *e : {"Name", "Vorname", "Rufname", "Geschlecht", "Geburtsort"})
                    text(e);
                datum("Geburtsdatum");
                for (const char *e : {"Staat", "Staat2", "Religion", "Strasse", "PLZ", "Ort", "Ortsteil", "Telefon",
                                      "Telefon2", "Telefon3", "Fax", "EMail", "OEPNV", "Linie", "Haltestelle",
                                      "Bemerkung"})
                    text(e);
                flag("Nichtversetzt", "NV");
                text("Schulform");
                zahl("Stufe");
                text("Klasse");
                text("Gruppe");
                zahl("ProfilNr");
                text("Ausbildungsberuf");
                text("Ausbildungsbetrieb");
                datum("Einschuldatum");
                text("Einschulschule");
                datum("Zugangdatum");
                text("Zugangschule");
                zahl("Zugangstufe");
                datum("Abgangdatum");
                text("Abgangschule");
                zahl("Abgangstufe");
                for (const char *e : {"Abschluss", "Schulempfehlung", "Wiederholungen"})
                    text(e);
                flag("Kindergarten", "MKiga");
                flag("Vorklasse", "MVorklasse");
                flag("Rueckstellung", "MRueckstellung");
                text("Klassenlehrer");
                text("Betreuer");
                flag("MIK");
                flag("MHBG");
                for (const char *e : {"Religionsunterricht", "Muttersprache", "Fremdsprachen", "AG", "WPF", "WF"})
                    text(e);
                text("Foerderunterricht", "FU");
                for (const char *e : {"KursDE", "KursMA", "KursFS1", "KursFS2", "KursNW", "Ganztagsangebote"})
                    text(e);
                for (const char *eb : {"EB1", "EB2"})
                    for (const char *e : {"Kategorie", "Anrede", "Name", "Vorname", "Strasse", "Ort", "Telefon", "Fax",
                                          "EMail"}) {
                        // A named variable, because text() gets a pointer into it; the joined
                        // name, "EB1Name" for example, serves as both element and column.
                        const QByteArray spalte = QByteArray(eb) + e;
                        text(spalte.constData());
                    }
                zahl("Lernmittelpaket");
                zahl("LMAZahlbetrag", "LMA_Zahlbetrag");
                zahl("LMAEMGrund", "LMA_EMGrund");
                flag("LMATeilnahme", "LMA_Anmeldung");
                flag("LMABezahlt", "LMA_Bezahlt");
                for (const char *e : {"Kontoinhaber", "Bank", "IBAN", "BIC"})
                    text(e);
                const QString bild = p.t(QStringLiteral("Bild"));
                // Four Base64 characters carry three bytes. The limit of 8388608 bytes gives
                // 11184810 + 4 = 11184814 characters, and a picture of exactly that size needs
                // 11184812, so it still passes. The test spares the decoding; a picture too large
                // is left out and the pupil is still read.
                if (!bild.isEmpty() && bild.size() < MaxBildBytes * 4 / 3 + 4) {
                    const QByteArray daten = QByteArray::fromBase64(bild.toLatin1());
                    if (!daten.isEmpty())
                        setz("Bild", daten);
                }
                speichern(z);
            }
            return;
        }
        if (wurzel.name == QLatin1String("danis")) {
            for (int k = 0; k < wurzel.kinder.size() && weiter(k); ++k) {
                const XmlKnoten &rec = wurzel.kinder.at(k);
                // Stands in for a missing person element, so that the code below can ask it
                // without a null check. It has to outlive the reference person, which is why it is
                // declared in the loop body.
                const XmlKnoten leer;
                const XmlKnoten &person = rec.kind(QStringLiteral("person")) ? *rec.kind(QStringLiteral("person")) : leer;
                const QString name = person.t(QStringLiteral("nachname"));
                if (name.isEmpty())
                    continue;
                db::Params z;
                auto setz = [&z](const char *spalte, const QVariant &w) { z.insert(QLatin1String(spalte), w); };
                const QString rufname = person.t(QStringLiteral("rufname"));
                QString vorname = person.t(QStringLiteral("vorname"));
                // Falls back from the first name to the list of given names and then to the call
                // name, since a row without a first name would be refused later.
                if (vorname.isEmpty())
                    vorname = person.t(QStringLiteral("vornamen"));
                if (vorname.isEmpty())
                    vorname = rufname;
                setz("Name", name);
                setz("Vorname", vorname);
                setz("Rufname", rufname);
                setz("Geschlecht", GeschlechtFromXML(person.t(QStringLiteral("geschlecht"))));
                const QString gebText = person.t(QStringLiteral("geburtsdatum"));
                const QVariant geb = geburtstag(gebText, xmlDatum(gebText));
                if (!geb.isNull())
                    setz("Geburtsdatum", geb);
                // Only the first address is used. PLZ and Ort come from a nested "ort" element, so
                // a street without a town is staged alone.
                if (const XmlKnoten *a = person.pfad({QStringLiteral("adressen"), QStringLiteral("adresse")})) {
                    setz("Strasse", a->t(QStringLiteral("strasse")));
                    if (const XmlKnoten *o = a->kind(QStringLiteral("ort"))) {
                        setz("PLZ", o->t(QStringLiteral("plz")));
                        setz("Ort", o->t(QStringLiteral("name")));
                    }
                }
                // A pupil may have several numbers of one kind; they are joined with ", " in the
                // order of the file. Contacts without text and kinds not listed here are left out.
                QStringList telefon, mail, fax;
                if (const XmlKnoten *kontakte = person.kind(QStringLiteral("kontakte")))
                    for (const XmlKnoten &c : kontakte->kinder) {
                        const QString typ = c.attr.value(QStringLiteral("typ"));
                        const QString text = c.t(QStringLiteral("text"));
                        if (text.isEmpty())
                            continue;
                        if (typ == QLatin1String("kaTelefon"))
                            telefon << text;
                        else if (typ == QLatin1String("kaEMail"))
                            mail << text;
                        else if (typ == QLatin1String("kaFax"))
                            fax << text;
                    }
                setz("Telefon", telefon.join(QStringLiteral(", ")));
                setz("EMail", mail.join(QStringLiteral(", ")));
                setz("Fax", fax.join(QStringLiteral(", ")));
                // The identification number goes into the two text codes only; no SNR is taken
                // from this format.
                const QString ident = rec.t(QStringLiteral("identnummer"));
                setz("SIDCode", ident);
                setz("PIDCode", ident);
                setz("Geburtsort", rec.t(QStringLiteral("geburtsort")));
                const int einschul = ganzzahl(rec.t(QStringLiteral("ersteinschulJahr")));
                if (einschul > 0)
                    setz("Einschuljahr", einschul);
                const QDate auf = xmlDatum(rec.t(QStringLiteral("aufnahmedatum")));
                if (auf.isValid())
                    setz("Zugangdatum", auf);
                setz("Zugangschule", rec.t(QStringLiteral("vonschule")));
                QString staat;
                // Three sources in falling order of precision: the ISO element's code attribute,
                // the name written in that element, then the plain nationality element. When none
                // gives a code, Staat is not staged and the pupil's stays.
                if (const XmlKnoten *s = rec.kind(QStringLiteral("staatsangehoerigkeitiso"))) {
                    staat = s->attr.value(QStringLiteral("code"));
                    if (staat.isEmpty())
                        staat = StaatKZFromName(s->text.trimmed());
                }
                if (staat.isEmpty())
                    staat = StaatKZFromName(rec.t(QStringLiteral("staatsangehoerigkeit")));
                if (!staat.isEmpty())
                    setz("Staat", staat);
                if (const XmlKnoten *s = rec.kind(QStringLiteral("geburtslandiso")))
                    setz("Herkunftsland", s->attr.value(QStringLiteral("code")));
                setz("Religion", KonfessionKZFromName(rec.t(QStringLiteral("konfession"))));
                setz("Schulempfehlung", EmpfehlungKZFromXML(rec.t(QStringLiteral("empfehlung"))));
                setz("Abschluss", AbschlussKZFromName(rec.t(QStringLiteral("abschluss"))));
                if (const XmlKnoten *v = rec.kind(QStringLiteral("verantwortliche")))
                    for (const XmlKnoten &e : v->kinder) {
                        const XmlKnoten *p = e.kind(QStringLiteral("person"));
                        if (!p)
                            continue;
                        // The salutation and the columns follow from the person's gender:
                        // "gMaennlich" goes to EB1 as father, everything else to EB2 as mother.
                        // The "person" here is the parent's and hides the pupil's map no longer
                        // than this loop.
                        const bool vater = p->t(QStringLiteral("geschlecht")) == QLatin1String("gMaennlich");
                        setz(vater ? "EB1Anrede" : "EB2Anrede", vater ? QStringLiteral("Herr") : QStringLiteral("Frau"));
                        setz(vater ? "EB1Name" : "EB2Name", p->t(QStringLiteral("nachname")));
                        setz(vater ? "EB1Vorname" : "EB2Vorname", p->t(QStringLiteral("rufname")));
                    }
                // Declared per pupil, so that nothing of the pupil before is left over when a
                // record has no entry for the current school year.
                QString schulform, klasse, foerderung;
                int stufe = 0;
                QStringList wpf, wf, ag, sprachen;
                if (const XmlKnoten *j = rec.kind(QStringLiteral("jahrgangsdatenliste")))
                    for (const XmlKnoten &e : j->kinder) {
                        int y = ganzzahl(e.t(QStringLiteral("schulgliederungsbezeichnung")).section(QLatin1Char('/'), 0, 0));
                        // Two-digit years are completed: "13/14" gives 2013, "98/99" gives 1998,
                        // and "2013/14" is kept as 2013. The result is written out as "2013/2014"
                        // to compare it with FSchuljahr, so entries of other years are skipped.
                        y = y < 50 ? 2000 + y : y < 100 ? 1900 + y : y;
                        if (QStringLiteral("%1/%2").arg(y).arg(y + 1) != FSchuljahr)
                            continue;
                        const XmlKnoten *sf = e.kind(QStringLiteral("schulform"));
                        // A missing "kennzahl" becomes -1 instead of 0, so that it is not taken
                        // for a code number 0.
                        schulform = SchulformKZFromNummer(
                            sf && sf->attr.contains(QStringLiteral("kennzahl")) ? ganzzahl(sf->attr.value(QStringLiteral("kennzahl")), -1) : -1);
                        stufe = ganzzahl(e.t(QStringLiteral("jahrgangsstufe")));
                        klasse = e.t(QStringLiteral("gruppenbezeichnung"));
                        foerderung = e.t(QStringLiteral("foerderung"));
                        // The file says "no support" in words; stored as it is, the text would
                        // look like a kind of support.
                        if (foerderung == QStringLiteral("keine Förderung"))
                            foerderung.clear();
                        if (const XmlKnoten *b = e.kind(QStringLiteral("belegungen")))
                            for (const XmlKnoten &beleg : b->kinder) {
                                QString code = beleg.t(QStringLiteral("kurs"));
                                // The course name comes first; the subject's number is the
                                // substitute when the pupil has no named course.
                                if (code.isEmpty())
                                    if (const XmlKnoten *f = beleg.kind(QStringLiteral("fach")))
                                        code = f->attr.value(QStringLiteral("kennzahl"));
                                const QString art = beleg.t(QStringLiteral("belegungsart"));
                                if (art == QLatin1String("baWahlpflicht"))
                                    wpf << code;
                                else if (art == QLatin1String("baWahlfrei"))
                                    wf << code;
                                else if (art == QLatin1String("baAG"))
                                    ag << code;
                                // Independent of the kind above: a second language chosen as a
                                // compulsory elective appears in both WPF and Fremdsprachen.
                                const QString fs = beleg.t(QStringLiteral("fremdsprachentyp"));
                                if (fs == QLatin1String("fstErste") || fs == QLatin1String("fstZweite") ||
                                    fs == QLatin1String("fstDritte"))
                                    sprachen << code;
                            }
                    }
                // Staged even when no entry matched the school year. The values are then empty or
                // 0, and the takeover skips them for a pupil who already has his own.
                setz("Schulform", schulform);
                setz("Stufe", stufe);
                setz("Klasse", klasse);
                setz("FU", foerderung);
                setz("WPF", wpf.join(QLatin1Char(',')));
                setz("WF", wf.join(QLatin1Char(',')));
                setz("AG", ag.join(QLatin1Char(',')));
                setz("Fremdsprachen", sprachen.join(QLatin1Char(',')));
                speichern(z);
            }
            return;
        }
        // Neither root was recognised, so the result is turned into an error by hand; nothing has
        // been staged at this point.
        r.Ok = false;
        r.Titel = QStringLiteral("Datei enthält keine verwendbaren Daten");
        r.Meldung = QStringLiteral("Die ausgewählte XML-Datei enthält keine Daten, die sich einlesen lassen.<br><br>Entweder "
                                   "wird das Format von der Importfunktion nicht unterstützt oder die Datei ist "
                                   "beschädigt. <br><br>") +
                    ZLProgName() +
                    QStringLiteral(" kann Schülerdaten aus XML-Dateien einlesen, die in anderen ZLS-Programmen oder im "
                                   "Schülerverwaltungsprogramm DANIS erzeugt wurden.");
    });
}

// Copies by column name, so the source may have fewer columns, more of them or another order. Name
// and first name are the condition for a row; the call name stands in for a missing first name.
// Also the second half of ReadSchuelerFromSQLite.
TLeseErgebnis TSchuelerLeser::ReadSchuelerFromQuery(db::Rows &q)
{
    return lauf(QString(), [&](TLeseErgebnis &) {
        const QStringList kopieren = QString::fromLatin1(kKopierSpalten).split(QLatin1Char(' '));
        // weiter is asked before the next row is fetched, so a stop costs no further read.
        for (int k = 0; weiter(k) && q.next(); ++k) {
            const QSqlRecord rec = q.record();
            // A column the source lacks gives a null value here instead of a warning from the
            // record.
            auto wert = [&rec](const QString &n) {
                const int i = rec.indexOf(n);
                return i >= 0 ? rec.value(i) : QVariant();
            };
            const QString name = wert(QStringLiteral("Name")).toString().trimmed();
            QString vorname = wert(QStringLiteral("Vorname")).toString().trimmed();
            if (vorname.isEmpty())
                vorname = wert(QStringLiteral("Rufname")).toString().trimmed();
            if (name.isEmpty() || vorname.isEmpty())
                continue;
            db::Params z;
            // Keeps the link to the source row; the staging gives each row an ID of its own.
            if (rec.indexOf(QStringLiteral("ID")) >= 0)
                z.insert(QStringLiteral("ID_Quelle"), wert(QStringLiteral("ID")));
            for (const QString &c : kopieren)
                if (rec.indexOf(c) >= 0)
                    z.insert(c, wert(c));
            // Must follow the copy loop, which has just put in the untrimmed name and possibly an
            // empty first name.
            z.insert(QStringLiteral("Name"), name);
            z.insert(QStringLiteral("Vorname"), vorname);
            if (rec.indexOf(QStringLiteral("Geschlecht")) >= 0 && rec.indexOf(QStringLiteral("Konfession")) >= 0) {
                // The school-administration result names its columns in its own way.
                z.insert(QStringLiteral("Geschlecht"), NormalizeGender(wert(QStringLiteral("Geschlecht")).toString()));
                // In this layout the state and confession are written as names, so the copies made
                // by the loop are replaced by codes. The parents' salutations are derived from the
                // names the loop copied, which is why the block stands after it.
                z.insert(QStringLiteral("Staat"), StaatKZFromName(wert(QStringLiteral("Staat")).toString()));
                z.insert(QStringLiteral("Religion"), KonfessionKZFromName(wert(QStringLiteral("Konfession")).toString()));
                if (!z.value(QStringLiteral("EB1Name")).toString().isEmpty())
                    z.insert(QStringLiteral("EB1Anrede"), QStringLiteral("Herr"));
                if (!z.value(QStringLiteral("EB2Name")).toString().isEmpty())
                    z.insert(QStringLiteral("EB2Anrede"), QStringLiteral("Frau"));
            }
            speichern(z);
        }
    });
}

TLeseErgebnis TSchuelerLeser::ReadSchuelerFromSQLite(const QString &datei)
{
    TLeseErgebnis r;
    // A school has some thousand pupils: far more is no pupil file.
    const std::unique_ptr<db::Connection> quelle = quelleOeffnen(datei, r, {200'000, qint64(32) << 20});
    if (!quelle)
        return r;
    bool hatTabelle = false;
    try {
        // A failing check is treated like a missing table, so a file that is no pupil database
        // ends in the same message for the user.
        hatTabelle = quelle->tableExists(QStringLiteral("Schueler"));
    } catch (const db::Error &) {
    }
    if (!hatTabelle)
        return keineDaten(r, datei, QStringLiteral("Schülerdaten"));
    db::Rows q;
    try {
        q = quelle->query(QStringLiteral("SELECT * FROM Schueler"));
    } catch (const db::Error &) {
        return r;
    }
    r = ReadSchuelerFromQuery(q);
    // The query reader knows no file and runs with an empty name, which leaves two adjacent
    // quotation marks in its message. The file name is put between them here.
    if (!r.Ok && !r.Meldung.isEmpty())
        r.Meldung.replace(QStringLiteral("\"\""), QLatin1Char('"') + QFileInfo(datei).fileName() + QLatin1Char('"'));
    return r;
}

// ---------------------------------------------------------------- taking over

namespace {

// The staging may return a date as a date, as a date with time or as text. Text is accepted only
// in ISO form, so "31.02.2013", staged as unreadable, gives an invalid date here as well.
QDate alsDatum(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return gueltig(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return gueltig(v.toDateTime().date());
    return gueltig(QDate::fromString(v.toString().left(10), Qt::ISODate));
}

// The staged value as the pupil column stores it; invalid when it does not convert.
QVariant alsSpalte(const QVariant &v, const db::ColumnDef *def, bool &ok)
{
    ok = true;
    // Without a column definition the value is treated as text of unlimited length, since there is
    // neither a type nor a size to hold it to.
    const db::ColumnType typ = def ? def->type : db::ColumnType::VarChar;
    switch (typ) {
    case db::ColumnType::Integer:
    case db::ColumnType::SmallInt: {
        // The text must be a whole number: "3" converts, "3.5" and "3a" are reported as not
        // fitting.
        const int n = v.toString().trimmed().toInt(&ok);
        return n;
    }
    case db::ColumnType::Float: {
        const double d = v.toString().trimmed().toDouble(&ok);
        return d;
    }
    case db::ColumnType::Boolean: {
        // Only these four spellings are accepted. Anything else is refused rather than read as
        // false, so an odd text does not clear a flag.
        const QString s = v.toString().trimmed().toLower();
        ok = s == QLatin1String("1") || s == QLatin1String("0") || s == QLatin1String("true") || s == QLatin1String("false");
        return s == QLatin1String("1") || s == QLatin1String("true");
    }
    case db::ColumnType::Date: {
        const QDate d = alsDatum(v);
        ok = d.isValid();
        return d;
    }
    case db::ColumnType::Blob:
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    // The school's database assigns this value itself; a number from a file must not replace it.
    case db::ColumnType::AutoInc:
        ok = false;
        return {};
    default: {
        const QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        // A GUID with braces has 38 characters: 32 digits, 4 hyphens and 2 braces. A text that is
        // too long is refused as a whole, not cut, so with a size of 40 a text of 41 characters
        // leaves the old value in place.
        const int groesse = typ == db::ColumnType::Guid ? 38 : def ? def->size : 0;
        ok = groesse <= 0 || s.size() <= groesse;
        return s;
    }
    }
}

bool gleich(const QVariant &a, const QVariant &b)
{
    // Null and an empty text count as different. Two nulls compare equal below.
    if (a.isNull() != b.isNull())
        return false;
    // Both sides take the form in which they would be stored and are compared as text, so that a
    // value is not taken for changed merely because it arrived in another type.
    return db::Connection::storable(a).toString() == db::Connection::storable(b).toString();
}

} // namespace

// A negative id inserts and returns the new ID; otherwise the row with that ID is updated and the
// same ID comes back. No check is made for a lock or for changes from elsewhere: for a pupil who
// already exists, SchuelerAenderungSchreiben is the way that has one.
qint64 SchuelerZeileSchreiben(db::Connection &schule, const db::Params &werte, qint64 id)
{
    QStringList namen, platz;
    for (auto it = werte.cbegin(); it != werte.cend(); ++it) {
        // The column names go through the dialect's quoting and the values are bound under ":"
        // plus the name, so no value from a file becomes part of the SQL text.
        namen << db::Dialect::identifier(it.key());
        platz << QLatin1Char(':') + it.key();
    }
    db::Transaction t(schule);
    if (id < 0) {
        id = schule.insert(QStringLiteral("INSERT INTO Schueler (%1) VALUES (%2)").arg(namen.join(u','), platz.join(u',')), werte);
    } else if (!werte.isEmpty()) {
        QStringList set;
        for (int i = 0; i < namen.size(); ++i)
            set << namen.at(i) + QLatin1Char('=') + platz.at(i);
        db::Params p = werte;
        // Named so that it does not collide with a column in werte, which is bound in the same
        // statement.
        p.insert(QStringLiteral("ID__"), id);
        schule.exec(QStringLiteral("UPDATE Schueler SET %1 WHERE ID=:ID__").arg(set.join(u',')), p);
    }
    t.commit();
    return id;
}

// Writes only the fields of neu that differ from gelesen, the row as the caller read it. Names
// that gelesen does not have are dropped. The old values of the same fields go along, so that
// SatzSchreiben can tell a change made meanwhile at another workstation; the caller has to act on
// the returned status.
TSatzErgebnis SchuelerAenderungSchreiben(db::Connection &schule, int id, const QSqlRecord &gelesen, const db::Params &neu)
{
    db::Params werte, vorher;
    for (auto it = neu.cbegin(); it != neu.cend(); ++it) {
        const int i = gelesen.indexOf(it.key());
        if (i >= 0 && !gleich(it.value(), gelesen.value(i)))
            werte.insert(it.key(), it.value());
    }
    SchuelerMailTrimmen(werte);
    // Built after the mail fields are trimmed and from the same keys, so that every value to be
    // written has its old value beside it.
    for (auto it = werte.cbegin(); it != werte.cend(); ++it)
        vorher.insert(it.key(), gelesen.value(it.key()));
    db::Transaction schreiben(schule);
    const TSatzErgebnis e = SatzSchreiben(schule, QStringLiteral("Schueler"), id, vorher, werte);
    schreiben.commit();
    return e;
}

TSchuelerUebernahme::TSchuelerUebernahme(db::Connection &schule, TImportStaging &staging)
    : FSchule(schule), FStaging(staging)
{
}

TSchuelerUebernahme::~TSchuelerUebernahme() = default;

// One hook for the whole program, empty by default. The takeover calls it with the pupil's ID
// between reading his row and writing it, the gap in which another workstation may change him. It
// is returned by reference so that a caller can set it.
std::function<void(int sid)> &TSchuelerUebernahme::NachDemLesen()
{
    static std::function<void(int)> nachDemLesen;
    return nachDemLesen;
}

// Handles one staged row from start to end: required values, search for the pupil, merge into a
// copy of his row, then the write. What goes wrong is told by the return value, in most cases with
// a line in Protokoll. The order matters: every refusal comes before the first write, so a refused
// row stays in the staging unmarked.
TSchuelerUebernahme::Ergebnis TSchuelerUebernahme::MergeImportedSchueler(qint64 stagingID)
{
    if (FLaufEnde) {
        // Stopped at the first loss: the rows after it are only counted.
        const QString zeile = QStringLiteral("Nicht erreicht und nicht übernommen: %1 weitere Schüler.").arg(++FNichtErreicht);
        // The first skipped row adds a line and each later one replaces it. After three rows the
        // log ends with a single line that names 3 pupils.
        if (FNichtErreicht == 1)
            Protokoll << zeile;
        else
            Protokoll.last() = zeile;
        return Ergebnis::Fehler;
    }
    const QSqlRecord s = FStaging.Zeile(stagingID);
    if (s.isEmpty())
        return Ergebnis::Fehler;
    // Set together with the pupil's write, so offering the same row twice does not take it over
    // twice.
    if (s.value(QStringLiteral("MImport")).toBool())
        return Ergebnis::SchonUebernommen;
    const QString name = s.value(QStringLiteral("Name")).toString().trimmed();
    const QString vorname = s.value(QStringLiteral("Vorname")).toString().trimmed();
    const QDate geb = alsDatum(s.value(QStringLiteral("Geburtsdatum")));
    const QString gebText = StagingDatumText(s.value(QStringLiteral("Geburtsdatum")));
    const QString wer = QStringLiteral("%1, %2 (%3)").arg(name, vorname, gebText);
    // Tested before the general check below, which would call the date missing although the file
    // did hold something.
    if (!geb.isValid() && gebText.startsWith(QLatin1String("unlesbar"))) {
        Protokoll << wer + QStringLiteral(": Geburtsdatum unlesbar – nicht übernommen.");
        return Ergebnis::Unvollstaendig;
    }
    if (name.isEmpty() || vorname.isEmpty() || !geb.isValid()) {
        Protokoll << wer + QStringLiteral(": Name, Vorname oder Geburtsdatum fehlt – nicht übernommen.");
        return Ergebnis::Unvollstaendig;
    }
    const db::TableDef *def = TableDefinition(SchuelerTabelle);
    try {
        // Made at the first row that needs it and kept for the run; reading all pupils anew for
        // each row would be slow, and the pupils added with Neu would be lost.
        if (!FZuordnung)
            FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
        // Describes who the file means. The call name and gender are there to help the search;
        // name, first name and birth date have been checked above.
        TSchuelerIdentitaet ident;
        ident.Name = name;
        ident.Vorname = vorname;
        ident.Geburtsdatum = geb;
        ident.Rufname = s.value(QStringLiteral("Rufname")).toString().trimmed();
        ident.Geschlecht = s.value(QStringLiteral("Geschlecht")).toString().trimmed();
        const QString dateiGuid = s.value(QStringLiteral("GUID")).toString().trimmed();
        // The class and level the file gives: who he could be here.
        const TSchuelerHinweise hinweise{s.value(QStringLiteral("Klasse")).toString().trimmed(),
                                         s.value(QStringLiteral("Stufe")).toInt()};
        // Kept as a function because the same search may have to run a second time inside
        // NeuenSchuelerPruefen, against a lookup brought up to date.
        const auto suchen = [&] { return FZuordnung->Suchen(ident, hinweise, {0, dateiGuid}); };
        TSchuelerTreffer t = suchen();
        // Another machine may have made him since the lookup was read.
        std::optional<db::Transaction> zug;
        // Only a pupil who seems to be new needs the second look; one found or in doubt is decided
        // already. The call may leave a transaction in zug, which then has to stay open until the
        // insert is done. Without a Weiter callback, waiting is never broken off.
        if (!t.gefunden() && t.art != TSchuelerTreffer::Unsicher) {
            const std::optional<TSchuelerTreffer> jetzt =
                NeuenSchuelerPruefen(FSchule, *FZuordnung, suchen, Weiter ? Weiter : [] { return true; }, zug);
            if (!jetzt) {
                Protokoll << wer + QStringLiteral(": abgebrochen, während ein anderer Arbeitsplatz Schüler anlegte – nicht übernommen.");
                return Ergebnis::Fehler;
            }
            t = *jetzt;
        }
        // Nobody is changed when the search cannot settle on one pupil; the user has to decide.
        // The wording for several equal pupils is special, other reasons are passed on as they
        // are.
        if (t.art == TSchuelerTreffer::Unsicher) {
            Protokoll << wer + (t.Grund == QStringLiteral("Schüler mehrfach vorhanden")
                                    ? QStringLiteral(": mehrere Schüler mit diesem Namen und Geburtsdatum – keiner geändert.")
                                    : QStringLiteral(": ") + t.Grund + QStringLiteral(" – keiner geändert."));
            return Ergebnis::Mehrdeutig;
        }
        // Found by the GUID under another name or birth date: which is right
        // only a person can tell, so his master data stays as it is.
        if (t.Hier) {
            Protokoll << wer + QStringLiteral(": ") + t.UmbenanntText(ident) +
                             QStringLiteral(" – Schülerdaten nicht überschrieben.");
            return Ergebnis::Mehrdeutig;
        }
        if (t.Abgaenger)
            Protokoll << wer + QStringLiteral(": ") + t.RueckkehrText(ident);
        // Holds one ID or none; from here on an empty list means that the pupil is new.
        const QList<qint64> treffer = t.gefunden() ? QList<qint64>{t.ID} : QList<qint64>{};
        const bool neu = treffer.isEmpty();
        QSqlRecord alt;
        if (!neu) {
            // Read fresh, not from the lookup, since these values are later compared with the
            // database to notice changes by others.
            db::Rows a = FSchule.query(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), treffer.first()}});
            if (!a.next())
                return Ergebnis::Fehler;
            // Left unchanged from here on: it is the "as read" side of the comparison and the
            // source of the pupil's own GUID.
            alt = a.record();
            // A locked pupil's entry is not changed by any file.
            if (alt.value(QStringLiteral("MLock")).toBool()) {
                Protokoll << wer + QStringLiteral(": Schüler gesperrt – nicht geändert.");
                return Ergebnis::Gesperrt;
            }
            if (NachDemLesen())
                NachDemLesen()(int(treffer.first()));
        } else {
            // The columns as the engine names them, every value empty.
            alt = FSchule.query(QStringLiteral("SELECT * FROM Schueler WHERE 1=0")).record();
            // The empty result set supplies the column names and the defaults fill it, so a new
            // pupil runs through the same merge as one already there.
            SetSchuelerDefaults(alt);
        }
        // The working copy. Values from the file go into p, while alt keeps what was read.
        QSqlRecord p = alt;
        // A pupil found keeps the name as written here: the file's may differ
        // only in letter case or Unicode form. A new one gets it composed.
        if (neu) {
            p.setValue(QStringLiteral("Name"), name.normalized(QString::NormalizationForm_C));
            p.setValue(QStringLiteral("Vorname"), vorname.normalized(QString::NormalizationForm_C));
        } else if (t.PerRufname) {
            // Typed here with his call name: the register's given names become his first names.
            Protokoll << wer + QStringLiteral(": ist hier %1, %2 (Rufname) – Vornamen aus der Datei übernommen.")
                                   .arg(alt.value(QStringLiteral("Name")).toString(),
                                        alt.value(QStringLiteral("Vorname")).toString());
            p.setValue(QStringLiteral("Vorname"), vorname.normalized(QString::NormalizationForm_C));
        }
        // Set outright, because the search matched or accepted exactly this day.
        p.setValue(QStringLiteral("Geburtsdatum"), geb);
        // Walks the pupil table's columns, not the staging's, so helper columns that exist only in
        // the staging are never carried over.
        for (int i = 0; i < p.count(); ++i) {
            const QString spalte = p.fieldName(i);
            // The ID is the database's own, and both names were settled above; the loop would
            // otherwise put the file's spelling back.
            if (spalte.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ||
                spalte.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 ||
                spalte.compare(QLatin1String("Vorname"), Qt::CaseInsensitive) == 0)
                continue;
            const int si = s.indexOf(spalte);
            // An empty value in the file means "not given". The loop can add or replace values,
            // but it does not clear one.
            if (si < 0 || s.value(si).isNull() || s.value(si).toString().isEmpty())
                continue;
            const db::ColumnDef *c = def ? def->column(spalte) : nullptr;
            if (c && c->type == db::ColumnType::AutoInc)
                continue;
            // Readers stage 0 for a number the file leaves out (level, year of
            // school entry): that erases nothing the pupil has.
            if (!neu && c && (c->type == db::ColumnType::Integer || c->type == db::ColumnType::SmallInt) &&
                s.value(si).toString().trimmed() == QLatin1String("0") && !alt.isNull(i))
                continue;
            // A value that does not fit costs only itself: the old one stays, the log names the
            // column, and the rest of the row is still taken over.
            bool ok = false;
            const QVariant v = alsSpalte(s.value(si), c, ok);
            if (ok)
                p.setValue(i, v);
            else
                Protokoll << wer + QStringLiteral(": Wert \"%1\" für %2 passt nicht – bisheriger Wert bleibt.")
                                       .arg(s.value(si).toString().left(40), spalte);
        }
        // Runs after the merge, since it works on the finished combination of old and new values.
        // The class may come out as "<AB>" although the file gave another, which is checked after
        // the write.
        NormalizeSchuelerRecord(p);
        // A pupil found keeps his own GUID; a new one takes the file's only
        // while no other pupil here has it.
        if (p.indexOf(QStringLiteral("GUID")) >= 0) {
            // An existing pupil gets back his own GUID, which the loop above may have replaced by
            // the file's. For a new one an empty GUID, or one already in use here, is replaced by
            // a fresh one, since later imports find pupils by it.
            if (!neu)
                p.setValue(QStringLiteral("GUID"), alt.value(QStringLiteral("GUID")));
            else if (p.value(QStringLiteral("GUID")).toString().trimmed().isEmpty() ||
                     FZuordnung->GuidVorhanden(p.value(QStringLiteral("GUID")).toString()))
                p.setValue(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        }

        db::Params werte;
        for (int i = 0; i < p.count(); ++i) {
            const QString spalte = p.fieldName(i);
            if (spalte.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                continue;
            // For a new pupil empty columns are left out of the INSERT, so the database applies
            // its own defaults. For an existing one they stay in, so that a value emptied by the
            // normalising is written too.
            if (!neu || !p.isNull(i))
                werte.insert(spalte, p.isNull(i) ? QVariant() : p.value(i));
        }
        // The pupil and the row's state change together.
        db::Transaction st(FStaging.DB());
        // Marked first but committed last: if the pupil cannot be written, st ends without its
        // commit and the row can be offered again.
        FStaging.DB().exec(QStringLiteral("UPDATE %1 SET M=0, MImport=1 WHERE ID=:ID").arg(FStaging.Tabelle()),
                           {{QStringLiteral("ID"), stagingID}});
        if (neu) {
            SchuelerMailTrimmen(werte);
            const qint64 id = SchuelerZeileSchreiben(FSchule, werte, -1);
            // Ends the transaction that NeuenSchuelerPruefen may have left open, only now that the
            // pupil is in the table. The staging row is committed after the school, so a failed
            // insert never leaves a row marked as taken over.
            if (zug)
                zug->commit();
            st.commit();
            // the same pupil twice in the file stays one
            FZuordnung->Neu(int(id), ident, hinweise, p.value(QStringLiteral("GUID")).toString());
            return Ergebnis::Neu;
        }
        // Another machine's save or lock since the read holds, and the row stays to be taken later.
        const TSatzErgebnis e = SchuelerAenderungSchreiben(FSchule, int(treffer.first()), alt, werte);
        switch (e.status) {
        case TSatzSchreiben::Geschrieben:
        // A pupil who already had every value counts as taken over too, and his row is marked as
        // done.
        case TSatzSchreiben::Unveraendert: {
            st.commit();
            // A leaver's leaving date keeps him among the leavers whatever class
            // the file gives: the office must know he did not go back into it.
            const QString klasse = s.value(QStringLiteral("Klasse")).toString().trimmed();
            // A leaver keeps no level either, so the way back names the file's one too.
            if (p.value(QStringLiteral("Klasse")).toString().trimmed() == QLatin1String("<AB>") && !klasse.isEmpty() &&
                klasse != QLatin1String("<AB>")) {
                // A level above 0 is named in the hint; otherwise the text asks for the level
                // without a number.
                const int stufe = s.value(QStringLiteral("Stufe")).toString().trimmed().toInt();
                Protokoll << wer + QStringLiteral(": übernommen, bleibt aber Abgänger (sein Abgangsdatum ist "
                                                  "eingetragen), nicht in Klasse %1 – ist er zurückgekommen, bitte im "
                                                  "Schülerfenster das Datum bei „Abgang“ löschen und %2 eintragen.")
                                       .arg(klasse, stufe > 0 ? QStringLiteral("die Klasse %1 und die Jahrgangsstufe %2")
                                                                    .arg(klasse)
                                                                    .arg(stufe)
                                                              : QStringLiteral("die Klasse %1 und die Jahrgangsstufe")
                                                                    .arg(klasse));
            }
            return Ergebnis::Uebernommen;
        }
        case TSatzSchreiben::Gesperrt:
            Protokoll << wer + QStringLiteral(": Schüler inzwischen an einem anderen Arbeitsplatz gesperrt – nicht geändert.");
            return Ergebnis::Gesperrt;
        // The pupil was there when he was read, so he is not created anew here; the staged row
        // stays open.
        case TSatzSchreiben::Fehlt:
            Protokoll << wer + QStringLiteral(": Schüler inzwischen an einem anderen Arbeitsplatz gelöscht – nicht übernommen.");
            return Ergebnis::Geloescht;
        // Leaves the switch for the message below, which lists the columns changed elsewhere. The
        // commit of st is not reached, so the row keeps its state.
        case TSatzSchreiben::Geaendert:
            break;
        }
        Protokoll << wer + QStringLiteral(": inzwischen an einem anderen Arbeitsplatz geändert (") +
                         e.Spalten.join(QStringLiteral(", ")) + QStringLiteral(") – nicht überschrieben.");
        return Ergebnis::Geaendert;
    } catch (const db::Error &e) {
        // Two kinds of failure are kept apart. One that concerns the whole run, such as a lost
        // connection, sets FLaufEnde, and the rows after it are counted without touching the
        // database. Any other error costs this pupil alone and the next call goes on as usual.
        if (LaufAbbrechen(e)) {
            // One sentence, not the engine's text; the rows after it are not tried.
            FLaufEnde = true;
            Protokoll << wer + QStringLiteral(": ") +
                             (VerbindungVerloren(e) ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen")
                                                    : e.message()) +
                             QStringLiteral(" – nicht übernommen; die Übernahme wurde angehalten.");
            return Ergebnis::Fehler;
        }
        Protokoll << wer + QStringLiteral(": nicht übernommen (") + e.message() + QLatin1Char(')');
        return Ergebnis::Fehler;
    }
}
