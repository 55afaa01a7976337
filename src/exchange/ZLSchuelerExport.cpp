/*
 * Writes a chosen set of pupils from the school database to one file; the file's extension picks
 * the format: exchange database, dBase, XML, semicolon text or spreadsheet. Schreiben chooses the
 * writer, and each writer has laden read the complete pupil rows before it creates its target. It
 * then takes the rows one by one, asks abbrechen before each, and turns columns into values with
 * the small helpers below. The constant lists decide which columns a format carries and in what
 * order. A target is completed only after the last row, and Ok is set last, so a cancelled or
 * failed run never reports success.
 */
#include "exchange/ZLSchuelerExport.h"
#include "platform/os/PrivateFiles.h"

#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Connection.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/SheetWriter.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

// The columns of the pupil exchange file after ID, with their type words.
const char *const kAustauschSpalten =
    "GUID VARCHAR(80)|SIDCode VARCHAR(80)|SNR INTEGER|Status INT|M BOOLEAN|Name VARCHAR(60)|Vorname VARCHAR(60)|"
    "Rufname VARCHAR(60)|Geschlecht VARCHAR(1)|Geburtsdatum DATE|Geburtsort VARCHAR(80)|Religion VARCHAR(6)|"
    "Staat VARCHAR(5)|Staat2 VARCHAR(5)|Strasse VARCHAR(80)|PLZ VARCHAR(10)|Ort VARCHAR(80)|Ortsteil VARCHAR(80)|"
    "Telefon VARCHAR(40)|Telefon2 VARCHAR(40)|Telefon3 VARCHAR(40)|Fax VARCHAR(40)|EMail VARCHAR(80)|"
    "EB1Kategorie VARCHAR(20)|EB1Anrede VARCHAR(8)|EB1Name VARCHAR(40)|EB1Vorname VARCHAR(60)|EB1Geschlecht VARCHAR(1)|"
    "EB1Geburtsdatum DATE|EB1Strasse VARCHAR(80)|EB1Ort VARCHAR(80)|EB1Telefon VARCHAR(20)|EB1Telefon2 VARCHAR(20)|"
    "EB1Fax VARCHAR(20)|EB1EMail VARCHAR(40)|EB2Kategorie VARCHAR(20)|EB2Anrede VARCHAR(8)|EB2Name VARCHAR(60)|"
    "EB2Vorname VARCHAR(60)|EB2Geschlecht VARCHAR(1)|EB2Geburtsdatum DATE|EB2Strasse VARCHAR(80)|EB2Ort VARCHAR(80)|"
    "EB2Telefon VARCHAR(20)|EB2Telefon2 VARCHAR(20)|EB2Fax VARCHAR(20)|EB2EMail VARCHAR(40)|Einschuljahr INT|"
    "Einschuldatum Date|Einschulschule VARCHAR(40)|Zugangdatum DATE|Zugangstufe INT|Zugangschule VARCHAR(40)|"
    "Abgangdatum DATE|Abgangstufe INT|Abgangschule VARCHAR(40)|Wiederholungen VARCHAR(25)|Abschluss VARCHAR(6)|"
    "Schulempfehlung VARCHAR(8)|SchulempfehlungSchule VARCHAR(40)|SchulempfehlungDatum DATE|"
    "SchulempfehlungSJ VARCHAR(10)|SchulempfehlungText TEXT|Schulform VARCHAR(16)|Profil VARCHAR(16)|ProfilNr INT|"
    "Stufe INT|Klasse VARCHAR(25)|Gruppe VARCHAR(25)|Klassenlehrer VARCHAR(40)|Betreuer VARCHAR(40)|NV BOOLEAN|"
    "MIK BOOLEAN|MHBG BOOLEAN|MKiga BOOLEAN|MVorklasse BOOLEAN|MRueckstellung BOOLEAN|MFahrschueler BOOLEAN|"
    "OEPNV VARCHAR(40)|Linie VARCHAR(100)|Haltestelle VARCHAR(100)|Ausbildungsberuf VARCHAR(60)|"
    "Ausbildungsbetrieb VARCHAR(60)|FaecherlisteID INTEGER|Religionsunterricht VARCHAR(4)|Muttersprache VARCHAR(6)|"
    "Fremdsprachen VARCHAR(20)|WPF VARCHAR(25)|WF VARCHAR(25)|AG VARCHAR(25)|FU VARCHAR(25)|"
    "Ganztagsangebote VARCHAR(60)|KursDE VARCHAR(6)|KursMA VARCHAR(6)|KursFS1 VARCHAR(6)|KursFS2 VARCHAR(6)|"
    "KursNW VARCHAR(6)|Lernmittelpaket INTEGER|LMA_Zahlbetrag INTEGER|LMA_Entgelt MONEY|LMA_Anmeldung BOOLEAN|"
    "LMA_Bezahlt BOOLEAN|Kontoinhaber VARCHAR(80)|Bank VARCHAR(60)|IBAN VARCHAR(30)|BIC VARCHAR(15)|Bemerkung TEXT|"
    "Bild BLOB|Zusatzdaten TEXT|Zeugnisformular VARCHAR(200)";

// The columns copied from the pupil table; the others stay empty.
const char *const kAustauschKopie =
    "GUID SIDCode SNR Name Vorname Rufname Geschlecht Geburtsdatum Geburtsort Religion Staat Staat2 Strasse PLZ Ort "
    "Ortsteil Telefon Telefon2 Telefon3 Fax EMail OEPNV Linie Haltestelle EB1Kategorie EB1Anrede EB1Vorname EB1Name "
    "EB1Strasse EB1Ort EB1Telefon EB1Fax EB1EMail EB2Kategorie EB2Anrede EB2Vorname EB2Name EB2Strasse EB2Ort "
    "EB2Telefon EB2Fax EB2EMail Einschuljahr Einschuldatum Einschulschule Zugangdatum Zugangschule Zugangstufe "
    "Abgangdatum Abgangschule Abgangstufe Schulform Stufe Klasse Gruppe Klassenlehrer Betreuer ProfilNr Abschluss "
    "Ausbildungsberuf Ausbildungsbetrieb Muttersprache Fremdsprachen Religionsunterricht WPF WF AG FU Ganztagsangebote "
    "KursDE KursMA KursFS1 KursFS2 KursNW Schulempfehlung SchulempfehlungSchule SchulempfehlungDatum NV MIK MHBG "
    "Lernmittelpaket LMA_Zahlbetrag LMA_Entgelt LMA_Anmeldung LMA_Bezahlt Kontoinhaber Bank IBAN BIC Bemerkung Bild";

// dBase fields: name, type and width ('N' = whole number), and the pupil column.
struct DbfSpalte {
    // Field name in the dBase file; the format allows ten characters at most, hence short forms
    // such as "Einschul_J".
    const char *feld;
    // 'D' and 'N' have branches of their own in SchreibeDBF; every other letter is written as
    // text.
    char typ;
    int breite;
    // Column of the pupil table that fills the field; it may differ from the field name, as
    // "KLehrer" is read from "Klassenlehrer".
    const char *spalte;
};
// The order counts: DBFFelder builds the field list and SchreibeDBF the values of a row by walking
// this same table, so value n belongs to field n. Note that the field "SNR" is filled from the
// pupil's ID here, while the text file and the spreadsheet read the column SNR.
const DbfSpalte kDbf[] = {
    {"SNR", 'C', 6, "ID"},          {"Name", 'C', 40, "Name"},
    {"Vorname", 'C', 40, "Vorname"}, {"Geschlecht", 'C', 1, "Geschlecht"},
    {"Gebdatum", 'D', 8, "Geburtsdatum"}, {"Gebort", 'C', 40, "Geburtsort"},
    {"Staat", 'C', 4, "Staat"},     {"Staat2", 'C', 4, "Staat2"},
    {"Religion", 'C', 4, "Religion"}, {"Schulform", 'C', 6, "Schulform"},
    {"Stufe", 'N', 11, "Stufe"},    {"Klasse", 'C', 16, "Klasse"},
    {"Gruppe", 'C', 20, "Gruppe"},  {"KLehrer", 'C', 20, "Klassenlehrer"},
    {"Einschul_J", 'N', 11, "Einschuljahr"}, {"Zugangdat", 'D', 8, "Zugangdatum"},
    {"Strasse", 'C', 40, "Strasse"}, {"PLZ", 'C', 8, "PLZ"},
    {"Ort", 'C', 40, "Ort"},         {"Ortsteil", 'C', 40, "Ortsteil"},
    {"Telefon", 'C', 40, "Telefon"}, {"Telefon2", 'C', 40, "Telefon2"},
    {"Telefon3", 'C', 40, "Telefon3"}, {"Fax", 'C', 40, "Fax"},
    {"EMail", 'C', 40, "EMail"},     {"EB1Anrede", 'C', 8, "EB1Anrede"},
    {"EB1Name", 'C', 40, "EB1Name"}, {"EB1Vorname", 'C', 40, "EB1Vorname"},
    {"EB1Strasse", 'C', 60, "EB1Strasse"}, {"EB1Ort", 'C', 60, "EB1Ort"},
    {"EB1Telefon", 'C', 40, "EB1Telefon"}, {"EB1EMail", 'C', 60, "EB1EMail"},
    {"EB2Anrede", 'C', 8, "EB2Anrede"}, {"EB2Name", 'C', 40, "EB2Name"},
    {"EB2Vorname", 'C', 40, "EB2Vorname"}, {"EB2Strasse", 'C', 60, "EB2Strasse"},
    {"EB2Ort", 'C', 60, "EB2Ort"},   {"EB2Telefon", 'C', 40, "EB2Telefon"},
    {"EB2EMail", 'C', 60, "EB2EMail"},
};

// Each name serves twice, as the heading in the first line and as the pupil column to read, so
// renaming a heading here would also change what is read.
const char *const kTextSpalten =
    "SNR Name Vorname Geschlecht Geburtsdatum Geburtsort Staat Staat2 Religion Strasse PLZ Ort Ortsteil Telefon "
    "Telefon2 Telefon3 Fax EMail Schulform Stufe Klasse Einschuljahr Zugangdatum Abgangdatum Abschluss Muttersprache "
    "Fremdsprachen Religionsunterricht AG WPF WF EB1Anrede EB1Name EB1Vorname EB2Anrede EB2Name EB2Vorname";
// Columns of kTextSpalten written as dd.MM.yyyy. A date column added above has to be named here
// too, or it goes out in whatever form its value has as text.
const char *const kTextDaten = "Geburtsdatum Zugangdatum Abgangdatum";
// Columns of kTextSpalten that go through zahlText instead of text.
const char *const kTextZahlen = "SNR Stufe Einschuljahr";

// Spreadsheet columns: header and pupil column (empty: the same name).
const char *const kExcel[][2] = {
    {"SNR", ""}, {"Name", ""}, {"Vorname", ""}, {"Geschlecht", ""}, {"Geburtsdatum", ""}, {"Staat", ""},
    {"Staat 2", "Staat2"}, {"Religion", ""}, {"Schulform", ""}, {"Stufe", ""}, {"Klasse", ""}, {"NV", ""},
    {"Strasse", ""}, {"PLZ", ""}, {"Ort", ""}, {"Ortsteil", ""}, {"Telefon", ""}, {"Telefon 2", "Telefon2"},
    {"Telefon 3", "Telefon3"}, {"Fax", ""}, {"E-Mail", "EMail"}, {"Einschuljahr", ""}, {"Einschuldatum", ""},
    {"Zugangdatum", ""}, {"Zugangschule", ""}, {"Abgangdatum", ""}, {"Abgangschule", ""}, {"Schulempfehlung", ""},
    {"Abschluss", ""}, {"Ausbildungsberuf", ""}, {"Klassenlehrer", ""}, {"EB1Anrede", ""}, {"EB1Name", ""},
    {"EB1Vorname", ""}, {"EB1Strasse", ""}, {"EB1Ort", ""}, {"EB1Telefon", ""}, {"EB1EMail", ""}, {"EB2Anrede", ""},
    {"EB2Name", ""}, {"EB2Vorname", ""}, {"EB2Strasse", ""}, {"EB2Ort", ""}, {"EB2Telefon", ""}, {"EB2EMail", ""},
};
// Headings whose cells are written as dates. Geburtsdatum is not in this list because
// SchreibeExcel tests for it separately.
const char *const kExcelDaten = "Einschuldatum Zugangdatum Abgangdatum";

// XML elements after Name, Vorname and Geschlecht; each is written when the
// pupil table has its column. Kind: t text, i integer, b flag, d date, f decimal.
const char *const kXml[][3] = {
    {"Geburtsdatum", "", "d"}, {"Geburtsort", "", "t"}, {"Staat", "", "t"}, {"Staat2", "", "t"},
    {"Religion", "", "t"}, {"PLZ", "", "t"}, {"Ort", "", "t"}, {"Ortsteil", "", "t"}, {"Strasse", "", "t"},
    {"Telefon", "", "t"}, {"Telefon2", "", "t"}, {"Telefon3", "", "t"}, {"Fax", "", "t"}, {"EMail", "", "t"},
    {"OEPNV", "", "t"}, {"Linie", "", "t"}, {"Haltestelle", "", "t"}, {"Schulform", "", "t"}, {"Stufe", "", "i"},
    {"Klasse", "", "t"}, {"Gruppe", "", "t"}, {"Ausbildungsberuf", "", "t"}, {"Ausbildungsbetrieb", "", "t"},
    {"ProfilNr", "", "i"}, {"Einschuldatum", "", "d"}, {"Zugangdatum", "", "d"}, {"Zugangschule", "", "t"},
    {"Abgangdatum", "", "d"}, {"Abgangschule", "", "t"}, {"Abschluss", "", "t"}, {"Schulempfehlung", "", "t"},
    {"Religionsunterricht", "", "t"}, {"Muttersprache", "", "t"}, {"Fremdsprachen", "", "t"}, {"AG", "", "t"},
    {"WPF", "", "t"}, {"WF", "", "t"}, {"Foerderunterricht", "FU", "t"}, {"KursDE", "", "t"}, {"KursMA", "", "t"},
    {"KursFS1", "", "t"}, {"KursFS2", "", "t"}, {"KursNW", "", "t"}, {"Ganztagsangebote", "", "t"},
    {"Klassenlehrer", "", "t"}, {"Betreuer", "", "t"}, {"EB1Kategorie", "", "t"}, {"EB1Anrede", "", "t"},
    {"EB1Name", "", "t"}, {"EB1Vorname", "", "t"}, {"EB1Strasse", "", "t"}, {"EB1Ort", "", "t"},
    {"EB1Telefon", "", "t"}, {"EB1Fax", "", "t"}, {"EB1EMail", "", "t"}, {"EB2Kategorie", "", "t"},
    {"EB2Anrede", "", "t"}, {"EB2Name", "", "t"}, {"EB2Vorname", "", "t"}, {"EB2Strasse", "", "t"},
    {"EB2Ort", "", "t"}, {"EB2Telefon", "", "t"}, {"EB2Fax", "", "t"}, {"EB2EMail", "", "t"}, {"MAB", "", "b"},
    {"NV", "", "b"}, {"MIK", "", "b"}, {"MHBG", "", "b"}, {"Kontoinhaber", "", "t"}, {"Bank", "", "t"},
    {"IBAN", "", "t"}, {"BIC", "", "t"}, {"Lernmittelpaket", "", "i"}, {"LMA_Zahlbetrag", "", "i"},
    {"LMA_Entgelt", "", "f"}, {"LMA_Anmeldung", "", "b"}, {"LMA_Bezahlt", "", "b"}, {"Bemerkung", "", "t"},
};

// Splits a blank-separated list and keeps its order. Empty parts are skipped, so a doubled blank
// where two string pieces meet does not produce a nameless column.
QStringList woerter(const char *liste)
{
    return QString::fromLatin1(liste).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Tells a column the table lacks from one that is merely empty; wert gives a null value for both.
// The XML writer needs the difference to leave an element out.
bool hat(const QSqlRecord &r, const QString &spalte)
{
    return r.indexOf(spalte) >= 0;
}

// The lookup ignores case, as QSqlRecord::indexOf does. A missing column gives an invalid
// QVariant, which the helpers below treat like NULL, so an export also works on a pupil table
// without some of the columns.
QVariant wert(const QSqlRecord &r, const QString &spalte)
{
    const int i = r.indexOf(spalte);
    return i >= 0 ? r.value(i) : QVariant();
}

// Texts of the pupil table; memo columns kept as bytes hold UTF-8.
QString text(const QSqlRecord &r, const QString &spalte)
{
    // A missing column and NULL both end as an empty string, so callers need no check of their
    // own.
    const QVariant v = wert(r, spalte);
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// The result can be an invalid date; every caller tests isValid and writes its own format's form
// of "no date".
QDate datum(const QSqlRecord &r, const QString &spalte)
{
    return AustauschDatum(wert(r, spalte));
}

// The label "Name, Vorname" under which a pupil appears in the progress call and in the result's
// lists of failed, replaced or cleaned rows.
QString name(const QSqlRecord &r)
{
    return text(r, QStringLiteral("Name")) + QStringLiteral(", ") + text(r, QStringLiteral("Vorname"));
}

// A whole number as text; empty when the column is empty.
QString zahlText(const QSqlRecord &r, const QString &spalte)
{
    // Numbers are normalised, other content is kept: the text "007" becomes "7", while "7a" cannot
    // be converted and is returned trimmed instead of turning into 0.
    const QVariant v = wert(r, spalte);
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return {};
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? QString::number(n) : v.toString().trimmed();
}

// Ok is left alone here; a writer sets it only on its last lines, after the file has been
// completed.
TSchuelerExportErgebnis fehler(const QString &grund)
{
    TSchuelerExportErgebnis e;
    e.Fehler = grund;
    return e;
}

// Cancelling is marked by a flag of its own and carries no error text, so the caller can tell it
// from a failure.
TSchuelerExportErgebnis abgebrochen()
{
    TSchuelerExportErgebnis e;
    e.Abgebrochen = true;
    return e;
}

// A text of the semicolon file: quotes and separators removed, one line, trimmed.
QString textFeld(QString t)
{
    // The file has no quoting, so a semicolon left in a text would shift all later fields of the
    // line, and a line break would split the record. Example: the text a;b, CR LF, c becomes "ab",
    // two blanks and "c", since CR and LF are each replaced by one blank. Trimming comes last so
    // that blanks made from breaks at the ends go as well.
    t.remove(QLatin1Char('"'));
    t.remove(QLatin1Char(';'));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.trimmed();
}

} // namespace

// ---------------------------------------------------------------- formats

TSchuelerExportFormat SchuelerExportFormat(const QString &datei)
{
    // Only the part after the last dot counts, in any case: "Klasse.5a.Csv" gives CSV. A name
    // without an extension gives an empty suffix and ends at Keins.
    const QString e = QFileInfo(datei).suffix().toUpper();
    if (e == QLatin1String("ZLSDAT") || e == QLatin1String("DB") || e == QLatin1String("SQLITE") ||
        e == QLatin1String("DB3"))
        return TSchuelerExportFormat::Austausch;
    if (e == QLatin1String("DBF"))
        return TSchuelerExportFormat::DBase;
    if (e == QLatin1String("XML"))
        return TSchuelerExportFormat::XML;
    if (e == QLatin1String("TXT") || e == QLatin1String("CSV"))
        return TSchuelerExportFormat::Text;
    if (e == QLatin1String("XLS") || e == QLatin1String("XLSX"))
        return TSchuelerExportFormat::Excel;
    return TSchuelerExportFormat::Keins;
}

QString SchuelerExportZiel(const QString &datei)
{
    // "Liste.xls" becomes "Liste.xlsx", while "Liste.xlsx" stays as it is. SchreibeExcel saves
    // under this name, so a check for an existing file has to use it as well and not the name
    // typed in.
    if (QFileInfo(datei).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return datei + QLatin1Char('x');
    return datei;
}

bool SchuelerExportMitKennwort(const QString &datei)
{
    // True for one of the four exchange extensions only; DB, SQLITE and DB3 take the same writer
    // but need no password.
    return QFileInfo(datei).suffix().compare(QLatin1String("zlsdat"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- layouts

const TAustauschTabelle &TSchuelerExport::AustauschLayout()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const TAustauschTabelle t = [] {
        TAustauschTabelle out;
        out.Name = QStringLiteral("Schueler");
        out.AutoIncrement = false;
        for (const QString &s : QString::fromLatin1(kAustauschSpalten).split(QLatin1Char('|'))) {
            // Split at the first blank only: "Name VARCHAR(60)" gives the name "Name" and the type
            // "VARCHAR(60)". ID is not part of the layout; AustauschCreateSQL adds it.
            const qsizetype blank = s.indexOf(QLatin1Char(' '));
            out.Spalten.append({s.left(blank), s.mid(blank + 1)});
        }
        return out;
    }();
    return t;
}

QString TSchuelerExport::AustauschCreateSQL()
{
    // ID stands first as INTEGER PRIMARY KEY, which SQLite numbers itself when a row is inserted
    // without one. The other columns follow in layout order, giving "ID" INTEGER PRIMARY KEY,
    // "GUID" VARCHAR(80) and so on. The table name must match the layout's Name, because rows are
    // inserted by way of that layout.
    QStringList teile{QStringLiteral("\"ID\" INTEGER PRIMARY KEY")};
    for (const TAustauschSpalte &s : AustauschLayout().Spalten)
        teile << QLatin1Char('"') + s.Name + QStringLiteral("\" ") + s.Typ;
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"Schueler\" (") + teile.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Every name here also occurs in kAustauschSpalten, and a new one must be added there too, since
// the table is created from that list. ID is not among them: the pupil's database ID is not handed
// over as a value, SNR is.
QStringList TSchuelerExport::AustauschKopierSpalten()
{
    return woerter(kAustauschKopie);
}

QList<formats::DbfField> TSchuelerExport::DBFFelder()
{
    // Built from kDbf on every call; changing the table changes the file's structure and the row
    // values together.
    QList<formats::DbfField> out;
    for (const DbfSpalte &s : kDbf) {
        formats::DbfField f;
        f.name = QLatin1String(s.feld);
        f.type = s.typ;
        f.length = s.breite;
        out << f;
    }
    return out;
}

QStringList TSchuelerExport::TextSpalten()
{
    return woerter(kTextSpalten);
}

QStringList TSchuelerExport::ExcelKopf()
{
    // Headings only, in table order; SchreibeExcel fills its cells from the same table, so the
    // columns line up.
    QStringList out;
    for (const auto &s : kExcel)
        out << QLatin1String(s[0]);
    return out;
}

// ---------------------------------------------------------------- reading the pupils

TSchuelerExport::TSchuelerExport(db::Connection &schule, const QList<int> &ids) : FSchule(schule), FIDs(ids)
{
}

// Returns the rows in the order of FIDs, or sorted by name when asked. An ID without a row in the
// table is left out silently, so the result can be shorter than FIDs; an empty FIDs gives an empty
// list without any query. A db::Error passes through to Schreiben.
QList<QSqlRecord> TSchuelerExport::laden(bool nachName)
{
    QHash<int, QSqlRecord> zeilen;
    // Limits the bound values of one statement, as databases accept only so many. 900 IDs make
    // three queries, with 400, 400 and 100 values.
    constexpr int Block = 400;
    for (int start = 0; start < FIDs.size(); start += Block) {
        QStringList marken;
        db::Params p;
        for (int i = start; i < qMin(start + Block, int(FIDs.size())); ++i) {
            // The marker numbers start again with each block: in the second one, index 400 is
            // bound as i0. Names thus stay within i0 to i399.
            const QString n = QStringLiteral("i%1").arg(i - start);
            marken << QLatin1Char(':') + n;
            p.insert(n, FIDs.at(i));
        }
        db::Rows q = FSchule.query(
            QStringLiteral("SELECT * FROM Schueler WHERE ID IN (") + marken.join(QLatin1Char(',')) + QLatin1Char(')'), p);
        // The rows of an IN query come in no promised order, so they are collected by ID first and
        // put in order afterwards.
        while (q.next())
            zeilen.insert(q.value(QStringLiteral("ID")).toInt(), q.record());
    }
    QList<QSqlRecord> out;
    QList<int> gesehen;
    for (int id : FIDs) {
        auto it = zeilen.constFind(id);
        // An ID that FIDs names twice is exported once, at its first position.
        if (it != zeilen.constEnd() && !gesehen.contains(id)) {
            out << it.value();
            gesehen << id;
        }
    }
    // Name decides and Vorname breaks ties; pupils equal in both keep the order of FIDs because
    // the sort is stable. QString::compare goes by character codes, not by the rules of a
    // language.
    if (nachName)
        std::stable_sort(out.begin(), out.end(), [](const QSqlRecord &a, const QSqlRecord &b) {
            const int n = QString::compare(text(a, QStringLiteral("Name")), text(b, QStringLiteral("Name")));
            return n != 0 ? n < 0
                          : QString::compare(text(a, QStringLiteral("Vorname")), text(b, QStringLiteral("Vorname"))) < 0;
        });
    return out;
}

// Called before a row is written, so the count passed is that of the pupils already dealt with: 0
// for the first one. Without a callback nothing is reported and the export cannot be cancelled. A
// true result from the callback means stop.
bool TSchuelerExport::abbrechen(int fertig, const QSqlRecord &zeile)
{
    return Fortschritt && Fortschritt(fertig, name(zeile));
}

// ---------------------------------------------------------------- writers

TSchuelerExportErgebnis TSchuelerExport::Schreiben(const QString &datei, const QString &kennwort)
{
    // Every writer lets a db::Error from laden through to the handler below, which therefore
    // speaks of reading. Errors of the newly created exchange database are caught inside its own
    // writer and get other messages.
    try {
        switch (SchuelerExportFormat(datei)) {
        case TSchuelerExportFormat::Austausch:
            return SchreibeAustauschdatei(datei, kennwort);
        case TSchuelerExportFormat::DBase:
            return SchreibeDBF(datei);
        case TSchuelerExportFormat::XML:
            return SchreibeXML(datei);
        case TSchuelerExportFormat::Text:
            return SchreibeText(datei);
        case TSchuelerExportFormat::Excel:
            return SchreibeExcel(datei);
        case TSchuelerExportFormat::Keins:
            // An unknown extension leaves the switch and reaches the message after the handler; no
            // file has been touched by then.
            break;
        }
    } catch (const db::Error &e) {
        return fehler(QStringLiteral("Die Schülerdaten können nicht gelesen werden: ") + e.message());
    }
    return fehler(QStringLiteral("Das Dateiformat \"%1\" wird nicht unterstützt.").arg(QFileInfo(datei).suffix()));
}

TSchuelerExportErgebnis TSchuelerExport::SchreibeAustauschdatei(const QString &datei, const QString &kennwort)
{
    // Tested before the pupils are read or a file is created, so a refusal leaves nothing behind.
    if (SchuelerExportMitKennwort(datei) && kennwort.isEmpty())
        return fehler(QStringLiteral("Eine ZLS Datenaustauschdatei wird nur verschlüsselt gespeichert: bitte geben Sie "
                                     "ein Dateikennwort ein."));
    // Stands outside the try below on purpose: a failure to read the school database must not be
    // reported as a failure to create the file.
    const QList<QSqlRecord> zeilen = laden(false);
    TSchuelerExportErgebnis e;
    try {
        // Only the ".zlsdat" is encrypted; the other names stay plain databases for other programs.
        TAustauschDateiNeu neu(datei, SchuelerExportMitKennwort(datei) ? kennwort : QString());
        // A handler of its own, so that a failing CREATE TABLE gets its own message rather than
        // the general one at the end of the outer try.
        try {
            neu.DB().exec(AustauschCreateSQL());
        } catch (const db::Error &) {
            return fehler(QStringLiteral("Fehler beim Erzeugen der Tabelle Export Schueler "));
        }
        const QStringList kopie = AustauschKopierSpalten();
        {
            // One transaction spans all rows. Its block ends before Fertigstellen is called, so
            // the transaction object is gone by the time the file is finished.
            db::Transaction t(neu.DB());
            for (int i = 0; i < zeilen.size(); ++i) {
                const QSqlRecord &z = zeilen.at(i);
                // Leaves before commit and before Fertigstellen, so a cancelled run never gets as
                // far as finishing the file.
                if (abbrechen(i, z))
                    return abgebrochen();
                db::Params werte;
                // Only columns that hold a value are passed on; NULL is treated like a missing
                // column.
                for (const QString &s : kopie) {
                    // Columns the pupil table lacks stay empty.
                    const int k = z.indexOf(s);
                    if (k >= 0 && !z.value(k).isNull())
                        werte.insert(s, z.value(k));
                }
                // A savepoint for each row keeps one refused row from costing the others: it is
                // noted in Fehlzeilen with the database's message and the loop goes on.
                db::Savepoint sp(neu.DB());
                try {
                    AustauschZeileEinfuegen(neu.DB(), AustauschLayout(), werte);
                    sp.release();
                    // Counted only once the insert and the release have both succeeded, so
                    // Geschrieben and the entries of Fehlzeilen add up to the rows read.
                    ++e.Geschrieben;
                } catch (const db::Error &err) {
                    e.Fehlzeilen << name(z) + QStringLiteral(": ") + err.message();
                }
            }
            t.commit();
        }
        QString grund;
        // Must follow the commit, since the finished file is to hold all the rows.
        if (!neu.Fertigstellen(&grund))
            return fehler(QStringLiteral("Die Datei kann nicht gespeichert werden: ") + grund);
    } catch (const db::Error &err) {
        return fehler(QStringLiteral("Die Datei kann nicht angelegt werden: ") + err.message());
    }
    // Ok means that the file was completed, not that every pupil is in it; the caller has to look
    // at Fehlzeilen as well.
    e.Ok = true;
    e.Datei = datei;
    return e;
}

TSchuelerExportErgebnis TSchuelerExport::SchreibeDBF(const QString &datei)
{
    // The whole table is gathered in memory and written in one call at the end, so cancelling in
    // the loop leaves an existing file of that name as it was.
    const QList<QSqlRecord> zeilen = laden(false);
    formats::DbfTable t;
    t.fields = DBFFelder();
    for (int i = 0; i < zeilen.size(); ++i) {
        const QSqlRecord &z = zeilen.at(i);
        if (abbrechen(i, z))
            return abgebrochen();
        QStringList werte;
        for (const DbfSpalte &s : kDbf) {
            const QString spalte = QLatin1String(s.spalte);
            if (s.typ == 'D') {
                // No date: blanks, the empty date of the format.
                const QDate d = datum(z, spalte);
                // 5 March 2012 is written as "20120305", the eight characters that the date fields
                // in kDbf provide for.
                werte << (d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString());
            } else if (s.typ == 'N') {
                const QString n = zahlText(z, spalte);
                // An empty number goes out as 0, so a reader of the dBase file cannot tell a
                // missing Stufe or Einschuljahr from a zero.
                werte << (n.isEmpty() ? QStringLiteral("0") : n);
            } else {
                werte << text(z, spalte);
            }
        }
        t.rows << werte;
    }
    QString grund;
    QList<int> ersetzt;
    // The code page is chosen from the finished table, so this has to come after the loop.
    const formats::DbfCodepage seite = formats::dbfCodepageFor(t, &ersetzt);
    if (!formats::writeDbf(datei, t, &grund, nullptr, seite))
        return fehler(QStringLiteral("Fehler beim Anlegen der DBF-Datei") +
                      (grund.isEmpty() ? QString() : QStringLiteral(": ") + grund));
    TSchuelerExportErgebnis e;
    // The numbers in ersetzt are used as indexes into zeilen. That holds because the loop adds
    // exactly one table row per pupil; skipping a pupil there would put wrong names in the list.
    for (int i : ersetzt)
        e.Ersetzt << name(zeilen.at(i));
    e.Ok = true;
    e.Geschrieben = int(t.rows.size());
    e.Datei = datei;
    return e;
}

TSchuelerExportErgebnis TSchuelerExport::SchreibeXML(const QString &datei)
{
    // Read before the file is opened, so a database error does not leave a half-written target.
    const QList<QSqlRecord> zeilen = laden(false);
    os::PrivateFile f(datei);
    if (!f.open(QIODevice::WriteOnly))
        return fehler(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + f.errorString());
    QXmlStreamWriter x(&f);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(2);
    x.writeStartDocument(QStringLiteral("1.0"));
    x.writeStartElement(QStringLiteral("ZLS-Schule"));
    x.writeTextElement(QStringLiteral("Programm"), Programm);
    x.writeTextElement(QStringLiteral("Programmversion"), Version);
    x.writeEmptyElement(QStringLiteral("Schule"));
    x.writeStartElement(QStringLiteral("Schueler"));
    auto datumText = [](const QDate &d) {
        // A missing date is written as 1899-12-30T00:00:00 rather than as an empty element, so
        // every date element holds a complete date and time.
        return (d.isValid() ? d : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral("T00:00:00");
    };
    // XML reads a carriage return before a line feed as nothing: it goes as a
    // character reference, so a remark's CR LF comes back as it left.
    auto textElement = [&x](const QString &name, const QString &wert) {
        // The usual case: without a carriage return the element can be written in one call.
        if (!wert.contains(QLatin1Char('\r'))) {
            x.writeTextElement(name, wert);
            return;
        }
        x.writeStartElement(name);
        // Example: the text a, CR, LF, b splits into "a" and LF with "b". The loop writes "a",
        // then the reference to character 13, then the rest, so there is one reference for each
        // CR, even for one at the very start or end.
        const QStringList teile = wert.split(QLatin1Char('\r'));
        for (qsizetype k = 0; k < teile.size(); ++k) {
            if (k > 0)
                x.writeEntityReference(QStringLiteral("#13"));
            x.writeCharacters(teile.at(k));
        }
        x.writeEndElement();
    };
    TSchuelerExportErgebnis e;
    for (int i = 0; i < zeilen.size(); ++i) {
        const QSqlRecord &z = zeilen.at(i);
        if (abbrechen(i, z)) {
            // The file is already open and partly filled here, unlike in the other writers, so the
            // writing has to be called off explicitly.
            f.cancelWriting();
            return abgebrochen();
        }
        x.writeStartElement(QStringLiteral("Schuelerdaten"));
        x.writeAttribute(QStringLiteral("ID"), zahlText(z, QStringLiteral("ID")));
        // Left out when the table has no such column; when the column is there but empty, the
        // attribute is written empty.
        if (hat(z, QStringLiteral("SNR")))
            x.writeAttribute(QStringLiteral("SNR"), zahlText(z, QStringLiteral("SNR")));
        // These three are written for every pupil, even when empty or missing from the table; the
        // elements of kXml depend on the column being there.
        for (const char *s : {"Name", "Vorname", "Geschlecht"})
            textElement(QLatin1String(s), text(z, QLatin1String(s)));
        for (const auto &el : kXml) {
            const QString element = QLatin1String(el[0]);
            // An empty second entry means that element and column share a name;
            // "Foerderunterricht" is the exception and reads FU.
            const QString spalte = *el[1] ? QLatin1String(el[1]) : element;
            // Only a missing column drops the element. An empty one is still written, with the
            // default of its kind: 0, false, 0.00, the substitute date or an empty text.
            if (!hat(z, spalte))
                continue;
            QString w;
            switch (el[2][0]) {
            case 'd': w = datumText(datum(z, spalte)); break;
            case 'i': w = QString::number(wert(z, spalte).toLongLong()); break;
            case 'b': w = wert(z, spalte).toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
            // Two decimals with a point whatever the system's language: 12.5 becomes "12.50".
            case 'f': w = QString::number(wert(z, spalte).toDouble(), 'f', 2); break;
            default: w = text(z, spalte); break;
            }
            textElement(element, w);
        }
        // No element is written for a pupil without a picture; a missing column gives empty bytes
        // too.
        const QByteArray bild = wert(z, QStringLiteral("Bild")).toByteArray();
        if (!bild.isEmpty()) {
            const QByteArray b64 = bild.toBase64();
            QStringList zeilen76;
            // Lines of 76 characters, as in MIME. A picture of 100 bytes gives 136 Base64
            // characters, hence one line of 76 and one of 60; mid cuts the last piece short by
            // itself.
            for (qsizetype k = 0; k < b64.size(); k += 76)
                zeilen76 << QString::fromLatin1(b64.mid(k, 76));
            x.writeTextElement(QStringLiteral("Bild"), zeilen76.join(QLatin1Char('\n')));
        }
        x.writeEndElement();
        ++e.Geschrieben;
    }
    x.writeEndElement(); // Schueler
    x.writeEndElement(); // ZLS-Schule
    x.writeEndDocument();
    // The writer's error state is asked first: after a failed write commit is not called at all.
    if (x.hasError() || !f.commit())
        return fehler(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + f.errorString());
    e.Ok = true;
    e.Datei = datei;
    return e;
}

TSchuelerExportErgebnis TSchuelerExport::SchreibeText(const QString &datei)
{
    // The only format sorted by name; the others keep the order in which the IDs were given.
    const QList<QSqlRecord> zeilen = laden(true);
    const QStringList spalten = TextSpalten();
    const QStringList daten = woerter(kTextDaten);
    const QStringList zahlen = woerter(kTextZahlen);
    QString inhalt;
    auto zeile = [&inhalt](const QStringList &felder) {
        // Every field is followed by a semicolon, the last one too, so a line ends with a
        // semicolon and CR LF. The heading line takes the same path and has the same number of
        // fields as the rows.
        for (const QString &f : felder)
            inhalt += textFeld(f) + QLatin1Char(';');
        inhalt += QStringLiteral("\r\n");
    };
    zeile(spalten);
    TSchuelerExportErgebnis e;
    for (int i = 0; i < zeilen.size(); ++i) {
        const QSqlRecord &z = zeilen.at(i);
        if (abbrechen(i, z))
            return abgebrochen();
        QStringList felder;
        for (const QString &s : spalten) {
            if (daten.contains(s)) {
                const QDate d = datum(z, s);
                felder << (d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
            } else if (zahlen.contains(s)) {
                felder << zahlText(z, s);
            } else {
                // The comparison below uses the trimmed text, so losing outer blanks alone is not
                // reported. The look at the last entry of Bereinigt keeps a pupil with several
                // cleaned fields from being listed again for each of them.
                felder << text(z, s);
                // The layout has no quoting: what the cleaning takes out is said.
                if (textFeld(felder.last()) != felder.last().trimmed() && (e.Bereinigt.isEmpty() ||
                                                                         e.Bereinigt.last() != name(z)))
                    e.Bereinigt << name(z);
            }
        }
        zeile(felder);
        ++e.Geschrieben;
    }
    // Opened only after all rows are gathered, so cancelling in the loop needs no clean-up of a
    // file.
    os::PrivateFile f(datei);
    const QByteArray bytes = formats::toWindows1252OrUtf8(inhalt);
    // The conditions run in this order and stop at the first failure: a write that stored fewer
    // bytes than given counts as failed, and then commit is not reached.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fehler(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + f.errorString());
    e.Ok = true;
    e.Datei = datei;
    return e;
}

TSchuelerExportErgebnis TSchuelerExport::SchreibeExcel(const QString &datei)
{
    // Taken once and used both for saving and for the result, so Datei names the file really
    // written: "Liste.xlsx" even when "Liste.xls" was asked for.
    const QString ziel = SchuelerExportZiel(datei);
    const QList<QSqlRecord> zeilen = laden(false);
    const QStringList daten = woerter(kExcelDaten);
    formats::SheetWriter blatt(QStringLiteral("Schülerdaten"));
    blatt.setRow(0, ExcelKopf());
    blatt.setRowHeight(0, 35 * 0.75); // 35 pixels at 96 dpi
    TSchuelerExportErgebnis e;
    for (int i = 0; i < zeilen.size(); ++i) {
        const QSqlRecord &z = zeilen.at(i);
        if (abbrechen(i, z))
            return abgebrochen();
        QStringList zellen;
        for (const auto &s : kExcel) {
            const QString kopf = QLatin1String(s[0]);
            // The column name is given only where the heading differs, such as "E-Mail" for EMail;
            // otherwise the heading is the column.
            const QString spalte = *s[1] ? QLatin1String(s[1]) : kopf;
            // The flag is shown as an X or an empty cell; a missing column counts as not set.
            if (kopf == QLatin1String("NV")) {
                zellen << (wert(z, spalte).toBool() ? QStringLiteral("X") : QString());
            } else if (kopf == QLatin1String("Geburtsdatum") || daten.contains(kopf)) {
                const QDate d = datum(z, spalte);
                zellen << (d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
            } else if (kopf == QLatin1String("SNR") || kopf == QLatin1String("Stufe") ||
                       kopf == QLatin1String("Einschuljahr")) {
                zellen << zahlText(z, spalte);
            } else {
                zellen << text(z, spalte);
            }
        }
        // Row 0 holds the headings, so pupil 0 goes to row 1.
        blatt.setRow(i + 1, zellen);
        ++e.Geschrieben;
    }
    QString grund;
    // Nothing is saved before this call, so cancelling in the loop leaves the target alone. The
    // reason is passed on as it comes, without a text of its own in front.
    if (!blatt.save(ziel, &grund))
        return fehler(grund);
    e.Ok = true;
    e.Datei = ziel;
    return e;
}
